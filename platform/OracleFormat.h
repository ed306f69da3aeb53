#pragma once
#include <QChar>
#include <QDateTime>
#include <QString>

// Oracle's TO_CHAR / TO_DATE / TO_NUMBER conversions, as pure functions.
namespace platform::oracle {

struct NumericCharacters {
    QChar decimal = u'.';
    QChar group = u',';
};

// Date masks: YYYY YY RRRR RR MM MON MONTH DD DY HH24 HH12 HH MI SS AM PM FM,
// "quoted text" and punctuation.
QString formatDate(const QDateTime& value, const QString& mask);
// Parses `text` with a date mask; an invalid date-time when it does not match.
QDateTime parseDate(const QString& text, const QString& mask, const QDateTime& now);
// Without a mask: dd/mm/yyyy[ hh24:mi[:ss]] or yyyy-mm-dd[ hh24:mi:ss].
QDateTime parseDefaultDate(const QString& text);

// True when the mask is a date mask rather than a number mask.
bool isDateMask(const QString& mask);

// Number masks: 9 0 . , D G FM; "#" fill when the number does not fit.
QString formatNumber(double value, const QString& mask, NumericCharacters nls);
// The mask-less conversion: no trailing zeros, no leading zero before the point.
QString numberToText(double value, NumericCharacters nls);
// TO_NUMBER: false when the text is not a number.
bool textToNumber(const QString& text, NumericCharacters nls, double& value);

} // namespace platform::oracle
