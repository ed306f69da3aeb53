#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Translation of the module's Oracle SQL into what the embedded stand-in
// (SQLite) or the database server (PostgreSQL with the orafce extension)
// runs. Pure text work: no database needed.
namespace platform {

struct SqlParam {
    QString name;          // upper-case bind name, or empty for a literal
    QVariant literal;      // value bound in place of a literal taken out of the text
};

// Marks a parameter's place in server text; the caller writes the
// placeholder there, typed after the value it binds (see serverPlaceholder).
inline constexpr QChar kServerParameter = QChar(0x1);

struct SqlStatement {
    QString text;              // stand-in text with '?' placeholders; server text with kServerParameter marks
    QList<SqlParam> params;    // one per '?', in order
    bool returnsRows = false;
};

struct SqlTranslation {
    QList<SqlStatement> statements;
    bool atomic = false;          // run all statements in one immediate transaction
    QSet<QString> quotedNames;    // identifiers written in double quotes (kept as written)
    QString error;                // the construct that cannot be translated
    bool ok() const { return error.isEmpty(); }
};

// Tells whether a function (upper-case, schema parts joined by "__") exists.
using FunctionLookup = std::function<bool(const QString&)>;

// Joined name of a stand-in package routine: "KORVA.PKG_KORVA.GET_EMPRESA" -> "KORVA__PKG_KORVA__GET_EMPRESA".
QString standInRoutineName(const QStringList& parts);

enum class SqlDialect { StandIn, Server };

struct SqlTarget {
    SqlDialect dialect = SqlDialect::StandIn;
    FunctionLookup isFunction;       // package routines the database holds (joined names)
    FunctionLookup isSessionTable;   // server: "SCHEMA.NAME" of a session-private table
    FunctionLookup readsOnly;        // stand-in: package routines that never write (joined names)
};

SqlTranslation translateOracleSql(const QString& sql, const FunctionLookup& isFunction);
SqlTranslation translateOracleSql(const QString& sql, const SqlTarget& target);

// The server's name of a package routine: "KORVA.PKG_KORVA.GET_EMPRESA" ->
// "KORVA.PKG_KORVA__GET_EMPRESA" (PostgreSQL has no packages).
QString serverRoutineName(const QStringList& parts);

// The server placeholder for a bound value: typed for numbers and dates
// (Oracle converts them implicitly; PostgreSQL needs to know), untyped for
// texts, which take the type their place asks for. A null is written as
// NULL in the text (typed when its type is known) and bound as nothing:
// an untyped parameter would leave its type undecided.
QString serverPlaceholder(const QVariant& value);

// The bind variables of a statement, as written and without the colon, in
// the order in which they first occur (names compared ignoring case). Names
// inside literals and comments are not binds. Empty for an unreadable text.
QStringList bindNames(const QString& sql);

} // namespace platform
