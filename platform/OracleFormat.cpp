/*
 * Turns dates and numbers into text and back, the way Oracle's format masks do. splitDateMask()
 * cuts a date mask into known elements and literal text, and isDateMask(), formatDate() and
 * parseDate() walk that list, so a code added to kDateCodes needs a branch in both formatDate()
 * and parseDate(). Numbers take another path: roundedDigits() yields plain decimal digits, which
 * formatNumber() lays over the mask from the right. Text that cannot be read gives an invalid
 * QDateTime or false.
 */
#include "OracleFormat.h"

#include <QList>
#include <QLocale>
#include <cmath>

namespace platform::oracle {

namespace {

struct Element {
    QString code;   // upper-case element, or empty for literal text
    QString text;   // literal text, or the element as written
};

// The first match wins, so longer codes stand before their own beginnings: with YY ahead of YYYY,
// a four-digit year would split into two YY elements.
const QStringList kDateCodes{QStringLiteral("YYYY"), QStringLiteral("RRRR"), QStringLiteral("HH24"),
                             QStringLiteral("HH12"), QStringLiteral("MONTH"), QStringLiteral("YY"),
                             QStringLiteral("RR"),   QStringLiteral("MM"),    QStringLiteral("MON"),
                             QStringLiteral("MI"),   QStringLiteral("DD"),    QStringLiteral("DY"),
                             QStringLiteral("HH"),   QStringLiteral("SS"),    QStringLiteral("AM"),
                             QStringLiteral("PM"),   QStringLiteral("FM")};

QList<Element> splitDateMask(const QString& mask)
{
    QList<Element> elements;
    qsizetype i = 0;
    while (i < mask.size()) {
        if (mask.at(i) == u'"') {
            const qsizetype end = mask.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? mask.size() : end;
            elements.append({QString(), mask.mid(i + 1, stop - i - 1)});
            i = stop + 1;
            continue;
        }
        bool matched = false;
        for (const QString& code : kDateCodes) {
            if (mask.mid(i, code.size()).compare(code, Qt::CaseInsensitive) == 0) {
                // "MON" must not swallow the start of "MONTH": the list tries longer codes first.
                elements.append({code, mask.mid(i, code.size())});
                i += code.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            elements.append({QString(), QString(mask.at(i))});
            ++i;
        }
    }
    return elements;
}

const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kDays[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

// Applies the case of the mask element to a word ("MON" -> JAN, "Mon" -> Jan).
QString caseLike(const QString& written, const QString& word)
{
    // The last return hands the word back unchanged, which is upper case only because kMonths and
    // kDays are stored that way.
    if (written.size() > 1 && written.at(0).isUpper() && written.at(1).isLower())
        return word.left(1).toUpper() + word.mid(1).toLower();
    if (written.at(0).isLower())
        return word.toLower();
    return word;
}

} // namespace

bool isDateMask(const QString& mask)
{
    // FM alone does not decide, because number masks may start with it too: FM990 has no date
    // element and yields false.
    for (const Element& e : splitDateMask(mask))
        if (!e.code.isEmpty() && e.code != u"FM")
            return true;
    return false;
}

// Needs a valid value, because month and weekday numbers index the name tables directly.
QString formatDate(const QDateTime& value, const QString& mask)
{
    const QDate d = value.date();
    const QTime t = value.time();
    bool fillMode = true; // pad numbers unless FM toggles it off
    QString out;
    auto num = [&](int n, int width) {
        return fillMode ? QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')) : QString::number(n);
    };
    for (const Element& e : splitDateMask(mask)) {
        const QString& c = e.code;
        if (c.isEmpty())
            out += e.text;
        else if (c == u"FM")
            fillMode = !fillMode;
        else if (c == u"YYYY" || c == u"RRRR")
            out += num(d.year(), 4);
        else if (c == u"YY" || c == u"RR")
            out += QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
        else if (c == u"MM")
            out += num(d.month(), 2);
        else if (c == u"MON")
            out += caseLike(e.text, QString::fromLatin1(kMonths[d.month() - 1]).left(3));
        else if (c == u"MONTH") {
            QString name = caseLike(e.text, QString::fromLatin1(kMonths[d.month() - 1]));
            out += fillMode ? name.leftJustified(9) : name;
        } else if (c == u"DD")
            out += num(d.day(), 2);
        else if (c == u"DY")
            out += caseLike(e.text, QString::fromLatin1(kDays[d.dayOfWeek() - 1]));
        else if (c == u"HH24")
            out += num(t.hour(), 2);
        else if (c == u"HH" || c == u"HH12")
            out += num(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2);
        else if (c == u"MI")
            out += num(t.minute(), 2);
        else if (c == u"SS")
            out += num(t.second(), 2);
        else if (c == u"AM" || c == u"PM")
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    }
    return out;
}

QDateTime parseDate(const QString& textIn, const QString& mask, const QDateTime& now)
{
    const QString text = textIn.trimmed();
    // Fields the mask does not name keep these defaults: 10:30 read with HH24:MI gives 10:30 on
    // the first day of now's month.
    int year = now.date().year(), month = now.date().month(), day = 1;
    int hour = 0, minute = 0, second = 0;
    bool pm = false, twelveHour = false;
    qsizetype pos = 0;
    // Takes at most maxDigits digits and moves pos past them, so 5/3/2024 fits DD/MM/YYYY and
    // 05032024 fits DDMMYYYY. Without a digit it returns false and leaves target alone.
    auto readNumber = [&](int maxDigits, int& target) {
        qsizetype start = pos;
        while (pos < text.size() && pos - start < maxDigits && text.at(pos).isDigit())
            ++pos;
        if (pos == start)
            return false;
        target = text.mid(start, pos - start).toInt();
        return true;
    };
    for (const Element& e : splitDateMask(mask)) {
        const QString& c = e.code;
        bool ok = true;
        if (c.isEmpty()) {
            // Oracle is lenient with separators: any punctuation or blank matches.
            for (QChar ch : e.text) {
                // Two unlike separators match, so 05-03 fits DD/MM. A blank in the mask may be
                // absent from the text; another missing literal ends the parse.
                if (pos < text.size() && (text.at(pos) == ch || (!text.at(pos).isLetterOrNumber() && !ch.isLetterOrNumber())))
                    ++pos;
                else if (!ch.isSpace())
                    return {};
            }
            continue;
        }
        if (c == u"FM")
            continue;
        if (c == u"YYYY" || c == u"RRRR")
            ok = readNumber(4, year);
        else if (c == u"YY" || c == u"RR") {
            ok = readNumber(2, year);
            // RR puts 50 to 99 in the 1900s and lower numbers in the 2000s, while YY adds 2000
            // throughout: 99 becomes 1999 under RR and 2099 under YY.
            year += c == u"RR" && year >= 50 ? 1900 : 2000;
        } else if (c == u"MM")
            ok = readNumber(2, month);
        else if (c == u"MON" || c == u"MONTH") {
            ok = false;
            for (int m = 0; m < 12 && !ok; ++m) {
                const QString name = QString::fromLatin1(kMonths[m]);
                // The full name goes first: taking only MAR from MARCH would leave CH for the next
                // element to fail on.
                for (const QString& candidate : {name, name.left(3)})
                    if (text.mid(pos, candidate.size()).compare(candidate, Qt::CaseInsensitive) == 0) {
                        month = m + 1;
                        pos += candidate.size();
                        ok = true;
                        break;
                    }
            }
        } else if (c == u"DD")
            ok = readNumber(2, day);
        else if (c == u"DY") {
            while (pos < text.size() && text.at(pos).isLetter())
                ++pos;
        } else if (c == u"HH24")
            ok = readNumber(2, hour);
        else if (c == u"HH" || c == u"HH12") {
            ok = readNumber(2, hour);
            twelveHour = true;
        } else if (c == u"MI")
            ok = readNumber(2, minute);
        else if (c == u"SS")
            ok = readNumber(2, second);
        else if (c == u"AM" || c == u"PM") {
            pm = text.mid(pos, 2).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
            pos += 2;
        }
        if (!ok)
            return {};
    }
    // Left-over text is a mismatch. parseDefaultDate() relies on this: DD/MM/YYYY must refuse a
    // text that goes on with a time.
    if (pos < text.size())
        return {};
    // Done after the loop, since the marker may stand on either side of the hour: 12 AM gives 0,
    // 12 PM gives 12, 7 PM gives 19. With HH24 the marker changes nothing.
    if (twelveHour)
        hour = (hour % 12) + (pm ? 12 : 0);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QDateTime parseDefaultDate(const QString& text)
{
    static const QStringList masks{QStringLiteral("DD/MM/YYYY HH24:MI:SS"), QStringLiteral("DD/MM/YYYY HH24:MI"),
                                   QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY-MM-DD HH24:MI:SS"),
                                   QStringLiteral("YYYY-MM-DD")};
    // Separators are matched loosely, so try the ISO form only for text that has it.
    const bool iso = text.trimmed().size() >= 5 && text.trimmed().at(4) == u'-';
    for (const QString& mask : masks) {
        if (mask.startsWith(u'Y') != iso)
            continue;
        // All masks here name day, month and year, so the current date passed in does not reach
        // the result.
        const QDateTime value = parseDate(text, mask, QDateTime::currentDateTime());
        if (value.isValid())
            return value;
    }
    return {};
}

namespace {

// The digits of |value| * 10^decimals rounded half away from zero on the
// decimal value the number stands for (its shortest exact text), as Oracle's
// decimal NUMBER rounds: 1.005 to two places is 1.01, not the 1.00 the
// binary double 1.00499999... would give.
QString roundedDigits(double absValue, int decimals)
{
    const QString text = QString::number(absValue, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(u'.');
    const QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // Only the first dropped digit decides. For 1.005 to two places it is the 5, so 100 becomes
    // 101 below.
    const bool roundUp = fraction.size() > decimals && fraction.at(decimals) >= u'5';
    fraction = fraction.left(decimals).leftJustified(decimals, u'0');
    QString digits = whole + fraction;
    if (roundUp) {
        // The carry turns nines into zeros and adds a digit when it passes the front: 9.995 to two
        // places goes from 999 to 1000.
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == u'9'; --i)
            digits[i] = u'0';
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    // Leading zeros go because formatNumber() takes the size for the count of digits to fit: 0.05
    // to two places ends as 5, not 005. Zero keeps a single 0.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits;
}

} // namespace

QString formatNumber(double value, const QString& maskIn, NumericCharacters nls)
{
    QString mask = maskIn.trimmed();
    bool fm = false;
    if (mask.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) {
        fm = true;
        mask = mask.mid(2);
    }
    qsizetype point = -1;
    for (qsizetype i = 0; i < mask.size(); ++i)
        if (mask.at(i) == u'.' || mask.at(i).toUpper() == u'D') {
            point = i;
            break;
        }
    const QString intMask = point < 0 ? mask : mask.left(point);
    const QString fracMask = point < 0 ? QString() : mask.mid(point + 1);
    const int decimals = int(fracMask.size());

    const QString digits = roundedDigits(std::abs(value), decimals);
    // With two decimals, 12345 splits into 123 and 45, while a lone 5 gives no integer digits and
    // the fraction 05.
    QString intDigits = digits.size() > decimals ? digits.left(digits.size() - decimals) : QString();
    QString fracDigits = digits.right(qMin<qsizetype>(decimals, digits.size())).rightJustified(decimals, u'0');
    // Tested on the rounded digits, so that -0.001 under 0.00 prints no minus sign.
    const bool negative = value < 0 && digits != u"0";

    int intSlots = 0;
    qsizetype firstZero = -1;
    for (qsizetype i = 0; i < intMask.size(); ++i)
        if (intMask.at(i) == u'9' || intMask.at(i) == u'0') {
            ++intSlots;
            if (intMask.at(i) == u'0' && firstZero < 0)
                firstZero = i;
        }
    // The loop below runs over the mask and would silently drop digits that have no place. Checked
    // after rounding: 999.5 under 999 becomes 1000 and gives ####.
    if (intDigits.size() > intSlots)
        return QString(maskIn.size() + 1, u'#');
    if (intDigits.isEmpty() && decimals == 0)
        intDigits = QStringLiteral("0");

    // Integer part, right to left over the mask.
    QString intOut;
    // d points at the next digit to place. Once it is below zero, positions from the mask's first
    // 0 onward get a 0 and earlier ones a blank: 5 becomes 005 under 099.
    qsizetype d = intDigits.size() - 1;
    for (qsizetype i = intMask.size() - 1; i >= 0; --i) {
        const QChar m = intMask.at(i).toUpper();
        const bool forced = firstZero >= 0 && i >= firstZero;
        if (m == u'9' || m == u'0') {
            if (d >= 0)
                intOut.prepend(intDigits.at(d--));
            else
                intOut.prepend(forced ? u'0' : u' ');
        } else if (m == u',' || m == u'G') {
            // A group mark needs a digit or forced zero to its left; 12 under 9,999 gets a blank
            // there.
            intOut.prepend(d >= 0 || forced ? nls.group : u' ');
        } else {
            intOut.prepend(intMask.at(i));
        }
    }
    // The sign sits just before the first digit; a blank holds its place otherwise.
    qsizetype firstSolid = 0;
    while (firstSolid < intOut.size() && intOut.at(firstSolid) == u' ')
        ++firstSolid;
    // One character is added whatever the sign, so 12 and -12 under 9999 both take five.
    intOut.insert(firstSolid, negative ? u'-' : u' ');

    QString fracOut;
    if (point >= 0) {
        // A 0 in the mask stops the trimming: 5 gives 5.0 under FM9.09. Under FM9.99 all decimals
        // go but the decimal mark stays.
        if (fm) // FM drops the trailing zeros of optional positions
            while (!fracDigits.isEmpty() && fracDigits.endsWith(u'0') && fracMask.at(fracDigits.size() - 1) == u'9')
                fracDigits.chop(1);
        fracOut = nls.decimal + fracDigits;
    }
    QString out = intOut + fracOut;
    if (fm)
        out = out.trimmed();
    return out;
}

QString numberToText(double value, NumericCharacters nls)
{
    // Must come first: the logarithm below has no int value for these.
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("~");
    // Leaves about 16 significant digits: for 1234.5 the logarithm is about 3.09, so 12 decimals
    // are written. The added 1 keeps it defined for zero.
    QString text = QString::number(value, 'f', 15 - qMax(0, int(std::floor(std::log10(std::abs(value) + 1)))));
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // The zero before the point is dropped: 0.5 becomes .5 and -0.5 becomes -.5. A bare 0 has no
    // point and stays.
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    if (text == u"-0")
        text = QStringLiteral("0");
    // Comes last because the steps above look for a plain point.
    text.replace(u'.', nls.decimal);
    return text;
}

bool textToNumber(const QString& textIn, NumericCharacters nls, double& value)
{
    QString text = textIn.trimmed();
    if (text.isEmpty())
        return false;
    // Group marks are not removed: with a decimal comma, 1.234,5 turns into 1.234.5 and fails.
    if (nls.decimal != u'.')
        text.replace(nls.decimal, u'.');
    bool ok = false;
    // value is overwritten even when the conversion fails, so it counts only if the result is
    // true.
    value = text.toDouble(&ok);
    return ok;
}

} // namespace platform::oracle
