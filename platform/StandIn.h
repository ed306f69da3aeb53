#pragma once
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <functional>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

// The embedded stand-in of the enterprise database: a directory holding a
// main SQLite file and one file per schema, attached under the schema's name.
namespace platform::standin {

inline constexpr const char* kDriver = "QSQLITE";

// The six enterprise schemas, in the order their scripts run.
const QStringList& schemaNames();

// What one connection remembers between statements, as an Oracle session does.
struct Session {
    QString user;                         // what USER answers
    QChar decimalSeparator = u'.';        // NLS numeric characters
    QChar groupSeparator = u',';
    QHash<QString, QVariant> values;      // package state (current company, ...)
    QHash<QString, qint64> currentValues; // CURRVAL per sequence
    // Tells this connection apart from every other one, in any process: what
    // session-private tables are keyed by (ORA_SESSION_ID()).
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

// Package functions and procedures of the enterprise stand-in register
// themselves through installers, called for every connection opened.
using PackageInstaller = void (*)(sqlite3* db, Session* session);
void addPackageInstaller(PackageInstaller installer);

// Raised by a function to fail the statement with an Oracle-like message.
struct FunctionError {
    QString message;
};

// Arguments of a function call.
class Args {
public:
    Args(int count, sqlite3_value** values) : m_count(count), m_values(values) {}
    int count() const { return m_count; }
    bool isNull(int i) const;
    QVariant value(int i) const;   // null, qint64, double, QString or QByteArray
    QString text(int i) const;
    double number(int i) const;    // text is converted, non-numeric text fails the call
    qint64 integer(int i) const;

private:
    int m_count;
    sqlite3_value** m_values;
};

using ScalarFunction = std::function<QVariant(const Args&, Session&, sqlite3* db)>;
// nArgs -1: any number. A result QVariant of type QString, double, integers,
// QByteArray or null.
// What a function does to the database: a statement that calls one that may
// write runs in a transaction that holds the write lock from its start.
enum class FunctionEffect { MayWrite, ReadsOnly };
void addFunction(sqlite3* db, Session* session, const QString& name, int nArgs,
                 ScalarFunction function, bool deterministic = false,
                 FunctionEffect effect = FunctionEffect::MayWrite);
// True for a function registered as FunctionEffect::ReadsOnly (upper case).
bool readsOnly(const QString& name);

// Whether this connection's commits wait for the disk (the default) or
// only for the operating system; a commit that does not wait may be undone
// by a power cut, never left half-done.
void setCommitsReachDisk(QSqlDatabase& db, bool reachDisk);
// The same for one schema's file only (the one a transaction writes): a
// commit of that schema alone is set, at a seventh of the cost.
void setCommitsReachDisk(QSqlDatabase& db, bool reachDisk, const QString& schema);

// Runs a statement on the connection a function is called on; rows as lists.
QList<QVariantList> runSql(sqlite3* db, const QString& sql, const QVariantList& binds = {});

// The stand-in's clock: the system clock, pinned or offset by the setting
// kept in the database (main.STANDIN_SETTING, CLOCK_PINNED / CLOCK_OFFSET_SECONDS).
QDateTime now(sqlite3* db);
void setSetting(QSqlDatabase& db, const QString& name, const QString& value);
void pinClock(QSqlDatabase& db, const QDateTime& at);          // invalid: unpin
void offsetClock(QSqlDatabase& db, qint64 seconds);

// Opens the database directory under a new connection name and makes it
// answer as the enterprise database for `user`. Throws DatabaseError.
QSqlDatabase open(const QString& directory, const QString& connectionName, const QString& user);

// Attaches the schemas of `directory` to an open connection and installs the
// functions and packages. Throws DatabaseError.
void prepareConnection(QSqlDatabase& db, const QString& directory, const QString& user);

// Builds a fresh database directory from scripts (file or resource paths),
// run in order on one connection. Fails when the directory already holds a
// database. Throws DatabaseError.
void create(const QString& directory, const QStringList& scripts);

// True when `directory` holds a stand-in database (its main file exists).
bool exists(const QString& directory);

// Stores the role's password as a salted hash; SET ROLE checks against it.
void setRolePassword(QSqlDatabase& db, const QString& role, const QString& password);

} // namespace platform::standin
