/*
 * Cuts SQL text into typed tokens in one left-to-right pass and offers small helpers for walking
 * the result. The first character, at times with the one after it, picks the branch, and each
 * branch consumes its whole token before the loop goes on. White space and comments both come out
 * as Space tokens, several of which may follow one another, so callers step over them with
 * nextSolid or trimmed. Names keep their written case until unquote folds them.
 */
#include "SqlTokens.h"

namespace platform::sqltokens {

namespace {

// A digit, $ or # can continue a name but not start one, so 2A splits into the number 2 and the
// name A.
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

} // namespace

// Tokens are appended to out without clearing it, and on failure those read so far stay there;
// error is set just when the result is false.
bool tokenize(const QString& sql, Tokens& out, QString& error)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            qsizetype j = i;
            while (j < n && sql.at(j).isSpace())
                ++j;
            out.append({Kind::Space, QStringLiteral(" ")});
            i = j;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            // Stops at the line break without consuming it, so the next turn adds a further Space
            // token for it.
            while (i < n && sql.at(i) != u'\n')
                ++i;
            out.append({Kind::Space, QStringLiteral(" ")});
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) {
                error = QStringLiteral("comentário sem fim");
                return false;
            }
            i = end + 2;
            out.append({Kind::Space, QStringLiteral(" ")});
        } else if (c == u'\'') {
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n) {
                    error = QStringLiteral("texto literal sem fim");
                    return false;
                }
                // A doubled quote stands for one quote inside the literal: 'D''AGUA' stays a
                // single token. The token text keeps the outer quotes and the doubling as written.
                if (sql.at(j) == u'\'') {
                    if (j + 1 < n && sql.at(j + 1) == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.append({Kind::String, sql.mid(i, j - i + 1)});
            i = j + 1;
        } else if (c == u'"') {
            const qsizetype end = sql.indexOf(u'"', i + 1);
            if (end < 0) {
                error = QStringLiteral("nome entre aspas sem fim");
                return false;
            }
            out.append({Kind::Quoted, sql.mid(i, end - i + 1)});
            i = end + 1;
        } else if (c == u':' && i + 1 < n && isIdentPart(sql.at(i + 1))) {
            // The token holds the name without its colon: :COD gives COD. In := the = cannot be
            // part of a name, so that pair falls through to the symbols.
            qsizetype j = i + 1;
            while (j < n && isIdentPart(sql.at(j)))
                ++j;
            out.append({Kind::Bind, sql.mid(i + 1, j - i - 1)});
            i = j;
        } else if (isIdentStart(c)) {
            qsizetype j = i;
            while (j < n && isIdentPart(sql.at(j)))
                ++j;
            out.append({Kind::Ident, sql.mid(i, j - i)});
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql.at(i + 1).isDigit())) {
            qsizetype j = i;
            while (j < n && (sql.at(j).isDigit() || sql.at(j) == u'.'))
                ++j;
            // The exponent is taken when a digit follows it: 1e-3 is one number, while 1em gives
            // the number 1 and the name em.
            if (j < n && (sql.at(j) == u'e' || sql.at(j) == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (sql.at(k) == u'+' || sql.at(k) == u'-'))
                    ++k;
                if (k < n && sql.at(k).isDigit()) {
                    j = k;
                    while (j < n && sql.at(j).isDigit())
                        ++j;
                }
            }
            out.append({Kind::Number, sql.mid(i, j - i)});
            i = j;
        } else {
            static const char* twoChar[] = {"||", "<=", ">=", "<>", "!=", ":=", "=>"};
            QString symbol(c);
            if (i + 1 < n) {
                const QString pair = sql.mid(i, 2);
                for (const char* candidate : twoChar)
                    if (pair == QLatin1String(candidate))
                        symbol = pair;
            }
            out.append({Kind::Symbol, symbol});
            i += symbol.size();
        }
    }
    return true;
}

qsizetype nextSolid(const Tokens& t, qsizetype i)
{
    while (i < t.size() && t[i].kind == Kind::Space)
        ++i;
    return i;
}

// A list of nothing but blanks gives an empty list, since both ends meet.
Tokens trimmed(const Tokens& t)
{
    qsizetype b = 0, e = t.size();
    while (b < e && t[b].kind == Kind::Space)
        ++b;
    while (e > b && t[e - 1].kind == Kind::Space)
        --e;
    return t.mid(b, e - b);
}

// "Ab" in quotes gives Ab; a bare ab gives AB.
QString unquote(const Token& t)
{
    return t.kind == Kind::Quoted ? t.text.mid(1, t.text.size() - 2) : t.text.toUpper();
}


} // namespace platform::sqltokens
