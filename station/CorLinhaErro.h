#pragma once
#include <QColor>
#include <QVariant>

// How the grid colours a station record by its message.
namespace cores {

// "Erros gerais": every error code but 5.
inline const QColor ERROR_9999(255, 117, 117);
// "Caixa já utilizada": error code 5.
inline const QColor ERROR_0005(255, 255, 128);

// The error code of a message: when the trimmed text holds "ERROR" anywhere,
// the integer at its characters 7 to 10 (0 when they are not a number);
// otherwise 0.
int CodigoErro(const QString& mensagem);

// The background of a record's row; invalid (default colours) for a null
// message or a code outside 1 to 9999.
QColor CorLinha(const QVariant& mensagem);

} // namespace cores
