/*
 * Rewrites a SQL script into the list of statements to run on the server, in the script's order.
 * serverScript() tokenizes the text, splits it into statements and picks a converter by the first
 * words. Tables, indexes and sequence rows are rebuilt from their tokens, while the rest passes
 * through translateOracleSql(). Some statements are left out on purpose, but one that cannot be
 * converted throws DatabaseError, so a caller never gets a partial list.
 */
#include "ServerScript.h"

#include "DatabaseError.h"
#include "OracleSql.h"
#include "SqlTokens.h"

#include <QRegularExpression>

namespace platform {

namespace {

using namespace sqltokens;

// Marks a table that holds rows per session: createTable() turns it into a temporary table's
// description, and createIndex() skips its indexes.
const QString kSessionSuffix = QStringLiteral("_SESSAO");

QString textOf(const Tokens& t)
{
    QString text;
    for (const Token& tok : t)
        text += tok.text;
    return text;
}

QStringList solidWords(const Tokens& t)
{
    // Identifiers are upper-cased for comparison, and symbols are entries of their own: "create
    // table s.t (" gives CREATE, TABLE, S, ., T, (. Callers count positions on this.
    QStringList words;
    for (const Token& tok : t)
        if (tok.kind != Kind::Space)
            words << (tok.kind == Kind::Ident ? tok.upper() : tok.text);
    return words;
}

QString quoted(const QString& text)
{
    // Doubles each apostrophe, so O'Brien becomes 'O''Brien'.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Whether a statement's first words, past spaces and comments, are CREATE TRIGGER.
bool startsCreateTrigger(const Tokens& t)
{
    QStringList words;
    for (qsizetype i = 0; i < t.size() && words.size() < 2; ++i)
        if (t[i].kind != Kind::Space)
            words << t[i].upper();
    return words == QStringList{QStringLiteral("CREATE"), QStringLiteral("TRIGGER")};
}

// Statements of a script: split on ';' outside literals; a CREATE TRIGGER
// runs to the END of its body (a CASE inside it ends with an END too).
QList<Tokens> statementsOf(const Tokens& tokens)
{
    // Starts with one empty statement, so out.last() is valid from the first token on.
    QList<Tokens> out{Tokens{}};
    int blockDepth = 0;
    for (const Token& tok : tokens) {
        Tokens& current = out.last();
        // Looks at the tokens collected so far, so it turns true only once both words are in the
        // statement.
        const bool trigger = startsCreateTrigger(current);
        if (trigger && (tok.isWord("BEGIN") || tok.isWord("CASE")))
            ++blockDepth;
        else if (trigger && tok.isWord("END"))
            --blockDepth;
        // In "BEGIN ... CASE ... END; END;" the depth goes 1, 2, 1, 0: the first semicolon stays
        // in the trigger and the second ends it.
        if (tok.isSymbol(";") && blockDepth == 0) {
            out.append(Tokens{});
            continue;
        }
        current.append(tok);
    }
    // Drops empty pieces, such as the one after the script's last semicolon.
    QList<Tokens> solid;
    for (const Tokens& statement : out)
        if (!trimmed(statement).isEmpty())
            solid << trimmed(statement);
    return solid;
}

QString serverType(const Token& tok)
{
    // Symbols and numbers pass unchanged, so NUMBER(10,2) becomes numeric(10,2).
    if (tok.kind != Kind::Ident)
        return tok.text;
    const QString word = tok.upper();
    if (word == u"NUMBER")
        return QStringLiteral("numeric");
    if (word == u"VARCHAR2")
        return QStringLiteral("varchar");
    if (word == u"DATE")
        return QStringLiteral("oracle.date");
    if (word == u"CLOB")
        return QStringLiteral("text");
    if (word == u"BLOB")
        return QStringLiteral("bytea");
    return tok.text;
}

// "CREATE TABLE S.T (...)": the table with server types, or for S.NAME_SESSAO
// the description of the session's temporary table NAME.
QString createTable(const Tokens& t)
{
    // value() gives an empty string past the end, so a statement that is too short fails the check
    // below instead of reading out of range.
    const QStringList words = solidWords(t);
    // CREATE TABLE S . T ( ...
    const QString schema = words.value(2);
    const QString table = words.value(4);
    const qsizetype open = [&] {
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i].isSymbol("("))
                return i;
        return qsizetype(-1);
    }();
    if (open < 0 || words.value(3) != u".")
        throw DatabaseError(QStringLiteral("Tabela sem esquema no script: ") + textOf(t).left(80));
    // Runs from the opening parenthesis to the end of the statement, spaces included, so defaults
    // and constraints come along.
    QString columns;
    for (qsizetype i = open; i < t.size(); ++i)
        columns += serverType(t[i]);
    if (!table.endsWith(kSessionSuffix))
        return QStringLiteral("CREATE TABLE %1.%2 %3").arg(schema, table, columns);

    // The key column SESSAO goes: a temporary table is the session's own.
    const QString name = table.chopped(kSessionSuffix.size());
    // Removes the first column up to its comma: "(SESSAO numeric NOT NULL, ID numeric)" becomes "(
    // ID numeric)". The types have already been converted at this point.
    static const QRegularExpression key(QStringLiteral("^\\(\\s*SESSAO\\s[^,]*,"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString own = columns;
    if (!own.contains(key))
        throw DatabaseError(QStringLiteral("Tabela de sessão sem a coluna SESSAO à frente: ") + table);
    own.replace(key, QStringLiteral("("));
    // IF NOT EXISTS lets the stored text run again in a session that already has the table.
    const QString ddl = QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 %2").arg(name, own);
    // The script creates no table here; it records the definition under "S.NAME". The definition
    // is quoted as a whole, since it may contain literals itself.
    return QStringLiteral("INSERT INTO public.ora_session_table (name, ddl) VALUES (%1, %2)")
        .arg(quoted(schema + u'.' + name), quoted(ddl));
}

// "CREATE [UNIQUE] INDEX S.I ON T (...)" -> "CREATE [UNIQUE] INDEX I ON S.T (...)".
QString createIndex(const Tokens& t)
{
    Tokens solid;
    for (const Token& tok : t)
        if (tok.kind != Kind::Space)
            solid << tok;
    const qsizetype at = solid[1].isWord("UNIQUE") ? 3 : 2;
    if (solid.size() < at + 5 || !solid[at + 1].isSymbol(".") || !solid[at + 3].isWord("ON"))
        throw DatabaseError(QStringLiteral("Índice inesperado no script: ") + textOf(t).left(80));
    const QString schema = solid[at].text;
    const QString index = solid[at + 2].text;
    const QString table = solid[at + 4].text;
    // The empty text tells serverScript() to add nothing.
    if (table.toUpper().endsWith(kSessionSuffix))
        return {};
    QString rest;
    // Steps through the unfiltered tokens until the table name has been passed, so the column list
    // keeps its own spacing.
    qsizetype i = 0;
    for (qsizetype seen = 0; i < t.size() && seen <= at + 4; ++i)
        if (t[i].kind != Kind::Space)
            ++seen;
    for (; i < t.size(); ++i)
        rest += t[i].text;
    // The server puts an index into its table's schema and accepts none in the index name, so the
    // schema moves to the table.
    return QStringLiteral("CREATE %1INDEX %2 ON %3.%4%5")
        .arg(at == 3 ? QStringLiteral("UNIQUE ") : QString(), index, schema, table, rest);
}

// The string literals of a statement, unquoted, in order.
QStringList literalsOf(const Tokens& t)
{
    QStringList out;
    for (const Token& tok : t)
        if (tok.kind == Kind::String)
            out << tok.text.mid(1, tok.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return out;
}

// INSERT INTO main.ORA_SEQUENCE (owner, name, last, increment) VALUES (...)
QString createSequence(const Tokens& t)
{
    // Relies on the order of the values: owner and name are the two strings, last number and
    // increment the two numbers.
    const QStringList names = literalsOf(t);
    QStringList numbers;
    for (const Token& tok : t)
        if (tok.kind == Kind::Number)
            numbers << tok.text;
    if (names.size() != 2 || numbers.size() != 2)
        throw DatabaseError(QStringLiteral("Sequência inesperada no script: ") + textOf(t).left(120));
    // The row holds the last number used, so 41 with increment 1 gives START WITH 42.
    return QStringLiteral("CREATE SEQUENCE %1.%2 INCREMENT BY %3 START WITH %4")
        .arg(names[0], names[1], numbers[1], QString::number(numbers[0].toLongLong() + 1));
}

// UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = expr WHERE SEQUENCE_OWNER = 'S' AND SEQUENCE_NAME = 'N'
QString moveSequence(const Tokens& t)
{
    // set is the first token after the assignment's equals sign, where the index of the WHERE.
    // Only depth 0 counts, so a subquery such as (SELECT MAX(ID) FROM S.T WHERE X = 1) cannot be
    // mistaken for either.
    qsizetype set = -1, where = -1;
    int depth = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].isSymbol("("))
            ++depth;
        else if (t[i].isSymbol(")"))
            --depth;
        else if (depth == 0 && t[i].isSymbol("=") && set < 0)
            set = i + 1;
        else if (depth == 0 && t[i].isWord("WHERE"))
            where = i;
    }
    // Reads literals from the WHERE on, so strings inside the assigned expression are not taken
    // for names. Without a WHERE the list is empty and the check below throws.
    const QStringList names = literalsOf(t.mid(where < 0 ? t.size() : where));
    if (set < 0 || where < 0 || names.size() != 2)
        throw DatabaseError(QStringLiteral("Sequência inesperada no script: ") + textOf(t).left(120));
    const QString value = textOf(t.mid(set, where - set)).trimmed();
    // The false makes nextval() return the set number itself: a highest value of 41 gives 42 next,
    // and a NULL from an empty table gives 1.
    return QStringLiteral("SELECT setval('%1.%2', CAST(coalesce(%3, 0) + 1 AS bigint), false)").arg(names[0], names[1], value);
}

QString plainStatement(const Tokens& t)
{
    // One statement in must give exactly one out, since the caller adds a single entry for it.
    const SqlTranslation translation = translateOracleSql(textOf(t), SqlTarget{SqlDialect::Server, {}, {}, {}});
    if (!translation.ok() || translation.statements.size() != 1)
        throw DatabaseError(QStringLiteral("Comando do script não traduzido (%1): %2")
                                .arg(translation.error, textOf(t).left(120)));
    const SqlStatement& statement = translation.statements.first();
    // Scripts bind nothing; only literals taken out of the text come back.
    QString text = statement.text;
    // Each literal replaces the first marker still in the text, which relies on the parameters
    // coming in the order of their markers.
    for (const SqlParam& param : statement.params) {
        if (!param.name.isEmpty())
            throw DatabaseError(QStringLiteral("Script com variável :%1").arg(param.name));
        text.replace(text.indexOf(kServerParameter), 1, quoted(param.literal.toString()));
    }
    return text;
}

} // namespace

QStringList serverScript(const QString& standInScript)
{
    Tokens tokens;
    QString error;
    if (!tokenize(standInScript, tokens, error))
        throw DatabaseError(QStringLiteral("Script ilegível: ") + error);
    QStringList out;
    for (const Tokens& statement : statementsOf(tokens)) {
        // Only the leading words decide, so 12 tokens, spaces included, are enough; mid() copes
        // with shorter statements.
        const QStringList words = solidWords(statement.mid(0, 12));
        const QString first = words.value(0), second = words.value(1);
        QString text;
        if (first == u"CREATE" && second == u"TRIGGER") {
            continue; // the stand-in's emulation of session-private tables
        } else if (first == u"CREATE" && second == u"VIEW") {
            // Views that refer to the session id are left out, like the triggers above.
            if (textOf(statement).contains(QLatin1String("ORA_SESSION_ID"), Qt::CaseInsensitive))
                continue;
            text = plainStatement(statement);
        } else if (first == u"CREATE" && second == u"TABLE") {
            text = createTable(statement);
        } else if (first == u"CREATE" && (second == u"INDEX" || (second == u"UNIQUE" && words.value(2) == u"INDEX"))) {
            text = createIndex(statement);
        } else if (first == u"INSERT" && words.mid(2, 3).join(QString()) == u"MAIN.ORA_SEQUENCE") {
            // The words compared are MAIN, the dot and ORA_SEQUENCE. They start at 2 after INSERT
            // INTO, but at 1 after UPDATE.
            text = createSequence(statement);
        } else if (first == u"UPDATE" && words.mid(1, 3).join(QString()) == u"MAIN.ORA_SEQUENCE") {
            text = moveSequence(statement);
        } else {
            text = plainStatement(statement);
        }
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

} // namespace platform
