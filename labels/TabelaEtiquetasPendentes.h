#pragma once
#include <QList>
#include <QString>

#include "TEtiqueta.h"

// The labels a station has still to print, kept in the enterprise database
// beside the records they belong to: a label is written in the same commit
// as its station record (a box and its label stand or fall together) and
// deleted once its printer took it. Every call runs on the calling thread's
// connection to the named database, inside its open transaction if it has
// one; database errors are thrown (platform::DatabaseError).
namespace etiquetas_pendentes {

struct Pendente {
    qint64 idRegistro = 0;   // the station record the label belongs to (its key)
    QString numeroCaixa;      // the box's number, for the operator and the log
    TEtiqueta pedido;
};

// Whether the database has the table (one created before it had none keeps
// its labels in memory only). Any other failure to read it answers true.
bool TabelaExiste(const QString& banco = QStringLiteral("Data_Base"));
void Gravar(const QString& terminal, const Pendente& etiqueta, const QString& banco = QStringLiteral("Data_Base"));
// The station's labels, oldest record first; the rows whose request cannot
// be read apart, with the reason.
struct Lidas {
    QList<Pendente> etiquetas;
    QList<std::pair<qint64, QString>> ilegiveis;
};
Lidas Ler(const QString& terminal, const QString& banco = QStringLiteral("Data_Base"));
// Its own commit, which does not wait for the disk (see Excluir's note).
void Excluir(qint64 idRegistro, const QString& banco = QStringLiteral("Data_Base"));
int Contar(const QString& terminal, const QString& banco = QStringLiteral("Data_Base"));

} // namespace etiquetas_pendentes
