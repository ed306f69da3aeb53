#pragma once
#include <QList>
#include <QString>

// The words of an Oracle SQL text, as every dialect of the statement layer
// reads them: literals, quoted names, binds and comments are told apart once.
namespace platform::sqltokens {

enum class Kind { Ident, Quoted, String, Number, Bind, Symbol, Space };

struct Token {
    Kind kind;
    QString text;
    QString upper() const { return text.toUpper(); }
    bool is(Kind k, const char* word) const
    {
        return kind == k && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isWord(const char* word) const { return is(Kind::Ident, word); }
    bool isSymbol(const char* symbol) const { return is(Kind::Symbol, symbol); }
};

using Tokens = QList<Token>;

// Splits the text into tokens; comments become blanks. Returns false on an
// unterminated literal or comment.
bool tokenize(const QString& sql, Tokens& out, QString& error);

// Index of the first token at or after i that is not a blank.
qsizetype nextSolid(const Tokens& t, qsizetype i);
// The tokens without leading and trailing blanks.
Tokens trimmed(const Tokens& t);
// A name as the database stores it: quoted names as written, others upper case.
QString unquote(const Token& t);

} // namespace platform::sqltokens
