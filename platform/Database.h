#pragma once
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QThread>
#include <functional>

namespace platform {

// The host's open database session, handed to the module as a raw handle.
// The record stays owned by the host for as long as the module is attached.
struct HostSession {
    QString driver;          // Qt driver of the host's connection ("QSQLITE", "QOCI")
    QString connectionName;  // the host's open QSqlDatabase, usable on the host's thread
    // Makes a freshly opened connection to the same database usable (for the
    // embedded stand-in: attach the schemas, register functions). May be empty.
    std::function<void(QSqlDatabase&, const QStringList& params)> prepareConnection;
};

// The settings every session of the enterprise's Oracle driver carries
// ("NAME=value"), apart from server, user, password, language and company.
const QStringList& oracleSessionDefaults();

// A named database component ("Data_Base"). Queries find it by name
// (case-insensitively). The thread that adopted the host's handle works on the
// host's connection; every other thread gets a connection of its own, opened
// from the parameter list, on which the after-connect actions run once.
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(const QString& databaseName, QObject* parent = nullptr);
    ~Database() override;

    QString databaseName() const { return m_databaseName; }

    // Connection parameters, "NAME=value" per entry. Changing them is refused
    // while a host handle is adopted.
    QStringList params() const;
    void setParams(const QStringList& params);
    QString paramValue(const QString& name) const;

    HostSession* handle() const;
    // Adopts the host's session (nullptr detaches). The adopting thread works
    // on the host's connection; per-thread connections are reopened.
    void setHandle(HostSession* session);

    // Driver used when the component opens a connection with its own
    // parameters (no adopted handle): a Qt driver name.
    void setDriverName(const QString& driver);

    // Runs on every connection the component opens itself, on the opening
    // thread, after the connection is usable. Queries inside it resolve to
    // that new connection.
    void setAfterConnect(std::function<void()> action);

    // Drops the connections this component opened itself (all threads'
    // connections are reopened on their next use).
    void close();

    // The connection to use on the calling thread. One the server dropped
    // (stopped, restarted, the session ended) is opened again here, with its
    // preparation and after-connect actions, unless a transaction is open on
    // it: the transaction went with it, and its statements must fail, not
    // run on their own on a new connection. Throws DatabaseUnavailable when
    // the database cannot be reached.
    QSqlDatabase connection();

    // Finds a component by database name, ignoring case; nullptr when none.
    static Database* find(const QString& databaseName);

private:
    QSqlDatabase openOwnConnection();
    // The adopted host connection, dropped by the server, opened again as
    // the host opened it, then prepared as the component's own are.
    void reopenHostConnection(QSqlDatabase& db, HostSession* handle);

    const QString m_databaseName;
    const quint64 m_serial;
    mutable QMutex m_mutex;
    QStringList m_params;
    HostSession* m_handle = nullptr;
    QThread* m_adoptingThread = nullptr;
    QString m_driver = QStringLiteral("QOCI");
    std::function<void()> m_afterConnect;
    quint64 m_generation = 0;
};

// One transaction on the calling thread's connection of a database component,
// for writes that stand or fall together. Begun on construction; statements
// the same thread runs through Query until then belong to it; commit() makes
// them durable; going out of scope uncommitted (an exception, an early
// return) rolls them back. On the stand-in the write lock is taken at the
// start (BEGIN IMMEDIATE): a database another connection holds fails here,
// after the busy time-out, before anything was written. Not nestable.
class Transaction {
public:
    // What the transaction writes: data of the enterprise, which its commit
    // waits to see on disk; only rows private to the session (work tables),
    // which end with the session anyway, so that a commit that does not wait
    // for the disk loses nothing a power cut would not; or a record of work
    // done whose loss at a power cut only has the work done again (a label
    // printed twice), so that its commit need not wait for the disk either
    // (a process killed loses nothing: the system has it).
    enum class Writes { Data, SessionRowsOnly, RedoneIfLost };

    // `schema`: the one schema a transaction whose commit does not wait for
    // the disk writes, when the caller knows it (only its setting changes).
    explicit Transaction(const QString& databaseName = QStringLiteral("Data_Base"), Writes writes = Writes::Data,
                         const QString& schema = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();   // throws DatabaseError; the transaction stays open then (and is rolled back)
    bool active() const { return m_active; }

private:
    void rollback() noexcept;

    // The stand-in's commits wait for the disk again.
    void restoreCommitSync() noexcept;

    QSqlDatabase m_db;
    bool m_active = false;
    bool m_commitWithoutSync = false;
    QString m_schema;
};

// A part of the calling thread's open transaction that may fail without
// failing the transaction: on the server, which gives up a whole transaction
// at its first failed statement, the part runs under a savepoint, undone
// when the part fails (the scope ends without release()); elsewhere a failed
// statement undoes only itself and nothing is run. Outside a transaction it
// does nothing.
class Savepoint {
public:
    explicit Savepoint(const QString& databaseName = QStringLiteral("Data_Base"));
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void release();   // the part succeeded; throws DatabaseError

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

// The connection's backend: the embedded stand-in or the PostgreSQL server
// (neither: Oracle).
bool isStandIn(const QSqlDatabase& db);
bool isServer(const QSqlDatabase& db);
// The database's own text of an error, else Qt's.
QString errorText(const QSqlError& error);
// Throws the error of a statement that failed on `db`: DatabaseUnavailable
// when the connection did not outlive it, else DatabaseError.
[[noreturn]] void throwStatementError(const QSqlDatabase& db, const QSqlError& error);
// Runs a statement of the platform's own (BEGIN, COMMIT, SAVEPOINT ...);
// throws DatabaseError with the database's text.
void runControlStatement(QSqlDatabase& db, const QString& command);

// The value a sequence ("SCHEMA.NAME") gives next, read without drawing it
// (on Oracle the first value not yet cached, which is no lower). Throws
// DatabaseError for a sequence the database does not have.
qint64 sequenceNextValue(QSqlDatabase& db, const QString& sequence);

// Moves a sequence ("SCHEMA.NAME") on so that its next value is above
// `value`; one already past it is left alone. For a sequence that fell
// behind the rows numbered from it (a stand-in whose files were not all
// written before a crash).
void moveSequencePast(QSqlDatabase& db, const QString& sequence, qint64 value);

// True while a Transaction is open on this connection.
bool inTransaction(const QSqlDatabase& db);
// A statement of the open transaction failed on the server, which has
// aborted the whole transaction: it can only be rolled back.
void markTransactionFailed(const QSqlDatabase& db);

} // namespace platform
