#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// The module's own format settings for turning dates into text, set when the
// module is loaded; independent of the host's locale.

// The short date format, written the way the enterprise system writes it
// ("dd/mm/yyyy": in a date-only format "mm" is the month).
QString FormatoDataCurta();
void DefinirFormatoDataCurta(const QString& formato);

// A date in the short date format.
QString DataParaTexto(const QDate& data);
// The short date, followed by " hh:mm:ss" when the time is not midnight.
QString DataHoraParaTexto(const QDateTime& dataHora);
// Parses a short date, optionally followed by a time ("hh:mm" or "hh:mm:ss");
// invalid when the text does not fit.
QDateTime TextoParaDataHora(const QString& texto);

// Numbers written for people and read back by the station (labels, the
// weighing loop) follow one rule: up to 15 significant digits, the decimal
// separator of the session (the locale the station runs under), no group
// separators. Texts of the line's devices and controllers have their own.
QString NumeroParaTexto(double valor);
// The reverse; false when the text is not such a number.
bool TextoParaNumero(const QString& texto, double& valor);

// A value as text: dates as above, numbers with up to 15 significant digits
// and a point as decimal separator, null as "".
QString VariantParaTexto(const QVariant& valor);
