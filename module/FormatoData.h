#pragma once
#include <QDate>
#include <QDateTime>
#include <QLocale>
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

// The locale of the session: the one the station runs under. The module's
// language sets the default locale for what the operator sees; numbers the
// station writes and reads back (labels, the weighing loop, recorded
// messages) keep the session's, so a language leaves them as they were.
QLocale LocaleDaSessao();
// Keeps the current default locale as the session's; only the first call counts.
void FixarLocaleDaSessao();

// Numbers written for people and read back by the station (labels, the
// weighing loop) follow one rule: up to 15 significant digits, the decimal
// separator of the session, no group separators. Texts of the line's devices
// and controllers have their own.
QString NumeroParaTexto(double valor);
// The reverse; false when the text is not such a number.
bool TextoParaNumero(const QString& texto, double& valor);

// A value as text: dates as above, numbers with up to 15 significant digits
// and a point as decimal separator, null as "".
QString VariantParaTexto(const QVariant& valor);
