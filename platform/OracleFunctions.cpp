/*
 * Gives a SQLite connection functions that carry Oracle's names and behaviour, so that translated
 * Oracle SQL can run there. Each one reads its arguments through Args, takes session state from
 * the Session it was registered with and reports failure by throwing a FunctionError with an ORA-
 * text. Dates travel through SQL as plain numbers of days: a function turns them into a QDateTime,
 * works on that and turns the result back. Text formatting and parsing is left to the functions in
 * platform::oracle. The sequence functions share the session's currentValues, so a CURRVAL depends
 * on an earlier NEXTVAL in the same session.
 */
#include "OracleFunctions.h"

#include "DateTimeValue.h"
#include "OracleFormat.h"

#include <cmath>

namespace platform::standin {

namespace {

oracle::NumericCharacters nlsOf(const Session& s) { return {s.decimalSeparator, s.groupSeparator}; }

// "NLS_NUMERIC_CHARACTERS = ',.'": the decimal, then the group character.
bool nlsNumericCharacters(const QString& parameter, oracle::NumericCharacters& nls)
{
    // The name before '=' is compared without regard to case or surrounding spaces. `nls` is
    // written only at the very end, so a rejected parameter leaves the caller's characters as they
    // were.
    const qsizetype equals = parameter.indexOf(u'=');
    if (equals < 0 || parameter.left(equals).trimmed().compare(QLatin1String("NLS_NUMERIC_CHARACTERS"), Qt::CaseInsensitive) != 0)
        return false;
    QString value = parameter.mid(equals + 1).trimmed();
    // The quotes are optional: ',.' in quotes and the bare two characters give the same result.
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
        value = value.mid(1, value.size() - 2);
    // Exactly two different characters are required, because with the same one for both, a number
    // text could not be read unambiguously.
    if (value.size() != 2 || value.at(0) == value.at(1))
        return false;
    nls = {value.at(0), value.at(1)};
    return true;
}

// Shared by LPAD and RPAD: the result has exactly `length` characters or is NULL. LPAD('7', 3,
// '0') needs two more characters, builds the fill "00" and returns "007".
QString padded(const Args& a, bool left)
{
    if (a.isNull(0) || a.isNull(1))
        return {};
    const qint64 length = a.integer(1);
    if (length <= 0)
        return {};
    const QString text = a.value(0).typeId() == QMetaType::QString ? a.text(0) : a.value(0).toString();
    const QString pad = a.count() > 2 ? a.text(2) : QStringLiteral(" ");
    // A text that is already long enough is cut to its first `length` characters, for LPAD as well
    // as for RPAD.
    if (text.size() >= length)
        return text.left(length);
    // This guard must stay ahead of the loop: an empty pad adds nothing to the fill, and the loop
    // would not end.
    if (pad.isEmpty())
        return {};
    QString fill;
    while (fill.size() < length - text.size())
        fill += pad;
    // A pad of several characters can overshoot. With 'abc', length 5 and pad 'xyz', the fill
    // "xyz" is cut to "xy".
    fill.truncate(length - text.size());
    return left ? fill + text : text + fill;
}

// TRUNC for dates: rebuilds the date-time from the parts down to the unit asked for and sets the
// smaller ones to their first value. With MM, 2024-05-17 14:30 becomes 2024-05-01 00:00. Masks are
// matched without regard to case, and one that no branch knows raises an error.
QVariant truncDate(double days, const QString& format)
{
    const QDateTime value = daysToDateTime(days);
    const QString f = format.toUpper();
    QDateTime result;
    if (f == u"DD" || f == u"DDD" || f == u"J")
        result = QDateTime(value.date(), QTime(0, 0));
    else if (f == u"MM" || f == u"MON" || f == u"MONTH")
        result = QDateTime(QDate(value.date().year(), value.date().month(), 1), QTime(0, 0));
    else if (f == u"YYYY" || f == u"YEAR" || f == u"YY")
        result = QDateTime(QDate(value.date().year(), 1, 1), QTime(0, 0));
    else if (f == u"HH" || f == u"HH24")
        result = QDateTime(value.date(), QTime(value.time().hour(), 0));
    else if (f == u"MI")
        result = QDateTime(value.date(), QTime(value.time().hour(), value.time().minute()));
    else
        throw FunctionError{QStringLiteral("ORA-01898: too many precision specifiers")};
    return dateTimeToDays(result);
}

// Shared by GREATEST and LEAST: a single pass that keeps the best value so far, in its original
// type. One NULL among the arguments makes the whole result NULL.
QVariant extreme(const Args& a, bool greatest)
{
    QVariant best;
    for (int i = 0; i < a.count(); ++i) {
        if (a.isNull(i))
            return {};
        const QVariant v = a.value(i);
        if (i == 0) {
            best = v;
            continue;
        }
        const bool numeric = v.typeId() != QMetaType::QString && best.typeId() != QMetaType::QString;
        // Gives a negative, zero or positive result in both cases. Numbers are compared by value
        // and texts by their characters; a pair with a text on either side is compared as text.
        const int cmp = numeric ? (v.toDouble() < best.toDouble() ? -1 : v.toDouble() > best.toDouble())
                                : QString::compare(v.toString(), best.toString());
        // The comparison is strict, so among equal values the earliest argument is kept.
        if (greatest ? cmp > 0 : cmp < 0)
            best = v;
    }
    return best;
}

} // namespace

void registerOracleFunctions(sqlite3* db, Session* session)
{
    // Registers one function for one argument count. SQLite tells functions apart by name and
    // count, which is why TRUNC or TO_CHAR appear more than once; -1 accepts any count, and the
    // function then checks it itself if it needs a minimum. Pass false for `deterministic` when
    // equal arguments can give different results, as with the clock or a sequence.
    auto add = [&](const char* name, int n, ScalarFunction f, bool deterministic = true) {
        addFunction(db, session, QString::fromLatin1(name), n, std::move(f), deterministic);
    };

    add("ORA_SYSDATE", 0, [](const Args&, Session&, sqlite3* d) -> QVariant { return dateTimeToDays(now(d)); }, false);
    add("ORA_USER", 0, [](const Args&, Session& s, sqlite3*) -> QVariant { return s.user; }, false);
    add("ORA_SESSION_ID", 0, [](const Args&, Session& s, sqlite3*) -> QVariant { return s.id; }, false);

    // Advances a sequence in main.ORA_SEQUENCE and returns the new number. The name comes as
    // "SEQUENCE" or "OWNER.SEQUENCE" and is upper-cased before the lookup.
    add("ORA_NEXTVAL", 1, [](const Args& a, Session& s, sqlite3* d) -> QVariant {
        const QString name = a.text(0).toUpper();
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString owner = dot < 0 ? QString() : name.left(dot);
        const QString sequence = name.mid(dot + 1);
        // Without an owner the second parameter is NULL, which switches the owner filter off, so
        // the sequence is searched in every schema.
        const auto found = runSql(d, QStringLiteral("SELECT SEQUENCE_OWNER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = ?"
                                                    " AND (? IS NULL OR SEQUENCE_OWNER = ?)"),
                                  {sequence, owner.isEmpty() ? QVariant() : owner, owner});
        // An unqualified name that exists under two owners fails here just like an unknown one,
        // rather than advancing an arbitrary sequence.
        if (found.size() != 1)
            throw FunctionError{QStringLiteral("ORA-02289: sequence does not exist")};
        // From here on the owner found in the table is used, so the update and the read address
        // the same single row even when the caller gave no owner.
        const QString realOwner = found.first().value(0).toString();
        // The increment comes before the read, so LAST_NUMBER holds the number last handed out.
        // With LAST_NUMBER 100 and INCREMENT_BY 1, this call returns 101.
        runSql(d, QStringLiteral("UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = LAST_NUMBER + INCREMENT_BY"
                                 " WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"),
               {realOwner, sequence});
        const qint64 value = runSql(d, QStringLiteral("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE"
                                                      " WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"),
                                    {realOwner, sequence})
                                 .first()
                                 .value(0)
                                 .toLongLong();
        // Stored under both spellings, because ORA_CURRVAL looks the name up exactly as the
        // statement wrote it, with or without the owner.
        s.currentValues.insert(realOwner + u'.' + sequence, value);
        s.currentValues.insert(sequence, value);
        return value;
    }, false);
    // Answers from the session alone and does not look at the sequence table, so numbers drawn by
    // other sessions do not show.
    add("ORA_CURRVAL", 1, [](const Args& a, Session& s, sqlite3*) -> QVariant {
        const QString name = a.text(0).toUpper();
        if (!s.currentValues.contains(name))
            throw FunctionError{QStringLiteral("ORA-08002: sequence %1.CURRVAL is not yet defined in this session").arg(name)};
        return s.currentValues.value(name);
    }, false);
    // Acceptance is shown by the absence of an error; the value returned is NULL. An unknown role
    // raises inside checkRolePassword, before this message can apply.
    add("ORA_SET_ROLE", 2, [](const Args& a, Session&, sqlite3* d) -> QVariant {
        if (!checkRolePassword(d, a.text(0), a.text(1)))
            throw FunctionError{QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(a.text(0))};
        return {};
    }, false);

    add("NVL", 2, [](const Args& a, Session&, sqlite3*) { return a.isNull(0) ? a.value(1) : a.value(0); });
    // The second argument is the result for a value and the third the one for NULL: NVL2(NULL,
    // 'a', 'b') gives 'b'.
    add("NVL2", 3, [](const Args& a, Session&, sqlite3*) { return a.isNull(0) ? a.value(2) : a.value(1); });
    add("DECODE", -1, [](const Args& a, Session&, sqlite3*) -> QVariant {
        if (a.count() < 3)
            throw FunctionError{QStringLiteral("ORA-00938: not enough arguments for function")};
        const QVariant subject = a.value(0);
        int i = 1;
        // Walks the search/result pairs. With six arguments i takes 1 and 3 and stops at 5, where
        // no full pair is left; argument 5 is then the default.
        for (; i + 1 < a.count(); i += 2) {
            // A text on either side makes the comparison textual, so the number 1 matches '1' but
            // not '01'. Two non-text values are compared as numbers.
            const QVariant candidate = a.value(i);
            // DECODE treats two NULLs as equal.
            const bool equal = (a.isNull(0) && a.isNull(i))
                               || (!a.isNull(0) && !a.isNull(i)
                                   && (subject.typeId() == QMetaType::QString || candidate.typeId() == QMetaType::QString
                                           ? subject.toString() == candidate.toString()
                                           : subject.toDouble() == candidate.toDouble()));
            if (equal)
                return a.value(i + 1);
        }
        // An argument left over after the pairs is the default; without one, an unmatched subject
        // gives NULL.
        return i < a.count() ? a.value(i) : QVariant();
    });
    add("TRUNC", 1, [](const Args& a, Session&, sqlite3*) -> QVariant {
        if (a.isNull(0))
            return {};
        // Cuts towards zero, not downwards: -2.7 becomes -2.
        return std::trunc(a.number(0));
    });
    add("TRUNC", 2, [](const Args& a, Session&, sqlite3*) -> QVariant {
        if (a.isNull(0) || a.isNull(1))
            return {};
        const QVariant how = a.value(1);
        // The second argument is either a date mask or a number of decimals. A text that starts
        // with neither a digit nor '-' is taken as a mask; '2' or '-1' given as text still counts
        // as decimals.
        if (how.typeId() == QMetaType::QString && !how.toString().trimmed().isEmpty()
            && !how.toString().trimmed().at(0).isDigit() && how.toString().trimmed().at(0) != u'-')
            return truncDate(a.number(0), how.toString().trimmed());
        // TRUNC(1234.567, 2) scales by 100, cuts 123456.7 to 123456 and gives 1234.56. A negative
        // count cuts before the point: TRUNC(1234, -2) gives 1200.
        const double scale = std::pow(10.0, double(a.integer(1)));
        return std::trunc(a.number(0) * scale) / scale;
    });
    add("TO_CHAR", 1, [](const Args& a, Session& s, sqlite3*) -> QVariant {
        if (a.isNull(0))
            return {};
        const QVariant v = a.value(0);
        if (v.typeId() == QMetaType::QString)
            return v;
        return oracle::numberToText(v.toDouble(), nlsOf(s));
    });
    add("TO_CHAR", 2, [](const Args& a, Session& s, sqlite3*) -> QVariant {
        if (a.isNull(0))
            return {};
        const QString mask = a.text(1);
        // A date and a number arrive here in the same numeric form, so the mask alone decides
        // which of the two the value is.
        if (oracle::isDateMask(mask))
            return oracle::formatDate(daysToDateTime(a.number(0)), mask);
        return oracle::formatNumber(a.number(0), mask, nlsOf(s));
    });
    add("TO_CHAR", 3, [](const Args& a, Session& s, sqlite3*) -> QVariant {
        if (a.isNull(0) || a.isNull(1))
            return {};
        const QString mask = a.text(1);
        if (oracle::isDateMask(mask))
            return oracle::formatDate(daysToDateTime(a.number(0)), mask);
        // Starts from the session's characters; the third argument replaces them for this call. A
        // NULL there keeps the session's. With a date mask the third argument is not looked at.
        oracle::NumericCharacters nls = nlsOf(s);
        if (!a.isNull(2) && !nlsNumericCharacters(a.text(2), nls))
            throw FunctionError{QStringLiteral("ORA-12702: invalid NLS parameter string used in SQL function")};
        return oracle::formatNumber(a.number(0), mask, nls);
    });
    auto toDate = [](const Args& a, Session&, sqlite3* d) -> QVariant {
        if (a.isNull(0))
            return {};
        const QVariant v = a.value(0);
        // Dates are numbers between functions, so TO_DATE applied to a date passes it through and
        // ignores the mask.
        if (v.typeId() != QMetaType::QString)
            return v.toDouble(); // already a date
        const QDateTime value = a.count() > 1 && !a.isNull(1) ? oracle::parseDate(v.toString(), a.text(1), now(d))
                                                               : oracle::parseDefaultDate(v.toString());
        // Both parsers report a mismatch through an invalid date-time, so this one test covers
        // them.
        if (!value.isValid())
            throw FunctionError{QStringLiteral("ORA-01861: literal does not match format string")};
        return dateTimeToDays(value);
    };
    // Not deterministic, because parsing with a mask also takes the current time as input.
    add("TO_DATE", 1, toDate, false);
    add("TO_DATE", 2, toDate, false);
    auto toNumber = [](const Args& a, Session& s, sqlite3*) -> QVariant {
        if (a.isNull(0))
            return {};
        const QVariant v = a.value(0);
        if (v.typeId() != QMetaType::QString)
            return v;
        double value = 0;
        QString text = v.toString();
        // textToNumber gets the text without group separators when a mask is given. With ',' as
        // decimal and '.' as group character, '1.234,56' becomes '1234,56'.
        if (a.count() > 1)
            text.remove(s.groupSeparator);
        if (!oracle::textToNumber(text, nlsOf(s), value))
            throw FunctionError{QStringLiteral("ORA-01722: invalid number")};
        return value;
    };
    add("TO_NUMBER", 1, toNumber);
    add("TO_NUMBER", 2, toNumber);
    for (int n : {2, 3}) {
        add("LPAD", n, [](const Args& a, Session&, sqlite3*) -> QVariant { return padded(a, true); });
        add("RPAD", n, [](const Args& a, Session&, sqlite3*) -> QVariant { return padded(a, false); });
    }
    auto substr = [](const Args& a, Session&, sqlite3*) -> QVariant {
        if (a.isNull(0) || a.isNull(1) || (a.count() > 2 && a.isNull(2)))
            return {};
        const QString text = a.value(0).toString();
        qint64 start = a.integer(1);
        if (start == 0)
            start = 1;
        // A negative start counts from the end: for 'ABCDE', -3 becomes 5 - 3 + 1 = 3, so
        // SUBSTR('ABCDE', -3, 2) is 'CD'. A start of -6 becomes 0 and falls to the range check
        // below.
        if (start < 0)
            start = text.size() + start + 1;
        if (start < 1 || start > text.size())
            return {};
        // Without a length the whole text size is used; mid() stops at the end of the text, so an
        // excess does no harm.
        const qint64 length = a.count() > 2 ? a.integer(2) : text.size();
        if (length < 1)
            return {};
        return text.mid(start - 1, length);
    };
    add("SUBSTR", 2, substr);
    add("SUBSTR", 3, substr);
    auto instr = [](const Args& a, Session&, sqlite3*) -> QVariant {
        for (int i = 0; i < a.count(); ++i)
            if (a.isNull(i))
                return {};
        const QString text = a.value(0).toString();
        const QString what = a.value(1).toString();
        const qint64 start = a.count() > 2 ? a.integer(2) : 1;
        const qint64 occurrence = a.count() > 3 ? a.integer(3) : 1;
        if (start == 0 || occurrence < 1)
            return qint64(0);
        qsizetype found = -1;
        if (start > 0) {
            // Positions are 1-based in SQL and 0-based in QString. INSTR('banana', 'an', 1, 2)
            // finds index 1, goes on from 2, finds index 3 and returns 4.
            qsizetype from = start - 1;
            for (qint64 k = 0; k < occurrence; ++k) {
                found = text.indexOf(what, from);
                if (found < 0)
                    break;
                // Moves on by one character rather than by the length of `what`, so overlapping
                // matches count separately.
                from = found + 1;
            }
        } else {
            qsizetype from = text.size() + start;
            for (qint64 k = 0; k < occurrence; ++k) {
                found = text.lastIndexOf(what, from);
                if (found < 0)
                    break;
                from = found - 1;
            }
        }
        // indexOf and lastIndexOf give -1 for no match, so adding 1 yields both the 1-based
        // position and the 0 that means "not found".
        return qint64(found + 1);
    };
    for (int n : {2, 3, 4})
        add("INSTR", n, instr);
    add("UPPER", 1, [](const Args& a, Session&, sqlite3*) -> QVariant {
        return a.isNull(0) ? QVariant() : QVariant(a.value(0).toString().toUpper());
    });
    add("LOWER", 1, [](const Args& a, Session&, sqlite3*) -> QVariant {
        return a.isNull(0) ? QVariant() : QVariant(a.value(0).toString().toLower());
    });
    add("GREATEST", -1, [](const Args& a, Session&, sqlite3*) { return extreme(a, true); });
    add("LEAST", -1, [](const Args& a, Session&, sqlite3*) { return extreme(a, false); });
    add("ADD_MONTHS", 2, [](const Args& a, Session&, sqlite3*) -> QVariant {
        if (a.isNull(0) || a.isNull(1))
            return {};
        const QDateTime value = daysToDateTime(a.number(0));
        QDate date = value.date().addMonths(int(a.integer(1)));
        // addMonths only shortens the day where the target month is too short: 31 January plus one
        // month ends on the last of February. The opposite case needs this step: 28 February 2023
        // plus one month would be 28 March and is moved to 31 March.
        if (value.date().day() == value.date().daysInMonth()) // last day stays last day
            date = QDate(date.year(), date.month(), date.daysInMonth());
        return dateTimeToDays(QDateTime(date, value.time()));
    });
    add("LAST_DAY", 1, [](const Args& a, Session&, sqlite3*) -> QVariant {
        if (a.isNull(0))
            return {};
        const QDateTime value = daysToDateTime(a.number(0));
        const QDate d = value.date();
        // The time of day is kept; only the day changes.
        return dateTimeToDays(QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), value.time()));
    });
    add("MOD", 2, [](const Args& a, Session&, sqlite3*) -> QVariant {
        if (a.isNull(0) || a.isNull(1))
            return {};
        const double m = a.number(1);
        // As in Oracle, a divisor of 0 returns the first argument instead of failing. fmod takes
        // the sign of the first argument, so MOD(-7, 3) is -1.
        return m == 0 ? a.number(0) : std::fmod(a.number(0), m);
    });
    add("SIGN", 1, [](const Args& a, Session&, sqlite3*) -> QVariant {
        if (a.isNull(0))
            return {};
        const double v = a.number(0);
        return qint64(v > 0 ? 1 : v < 0 ? -1 : 0);
    });
    add("CHR", 1, [](const Args& a, Session&, sqlite3*) -> QVariant {
        return a.isNull(0) ? QVariant() : QVariant(QString(QChar(char16_t(a.integer(0)))));
    });
    add("ASCII", 1, [](const Args& a, Session&, sqlite3*) -> QVariant {
        const QString text = a.text(0);
        // An empty text has no first character to read, so it must be caught before at(0).
        return text.isEmpty() ? QVariant() : QVariant(qint64(text.at(0).unicode()));
    });
}

} // namespace platform::standin
