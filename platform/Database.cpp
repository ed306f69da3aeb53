#include "Database.h"

#include "DatabaseError.h"
#include "Query.h"
#include "StandIn.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadStorage>
#include <QUuid>

#include <atomic>
#include <vector>

namespace platform {

namespace {

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, Database*>& registry()
{
    static QHash<QString, Database*> components;
    return components;
}

std::atomic<quint64> nextSerial{1};

// Connections a thread opened for itself; removed when the thread ends.
struct ThreadConnections {
    struct Entry {
        quint64 serial;
        quint64 generation;
        QString name;
    };
    std::vector<Entry> entries;

    static void drop(const QString& name)
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    ~ThreadConnections()
    {
        for (const Entry& entry : entries)
            drop(entry.name);
    }
};

// Kept by Qt, not as a thread_local: a QThread's storage goes as the thread
// finishes, before anyone waiting for the thread goes on. A thread_local went
// after that, so a thread waited for at the process's end could still be
// removing its connections while the process destroyed their registry.
QThreadStorage<ThreadConnections> connectionsOfThreads;

ThreadConnections& threadConnections()
{
    return connectionsOfThreads.localData();
}

// Set on a connection's driver when a statement found the connection gone
// (throwStatementError), which then closed it.
constexpr const char* kDroppedProperty = "platform.droppedByServer";

// A connection of the component's own that is closed: the server dropped it
// or it is not trusted any more (Transaction). It is opened again at its next
// use; one with a transaction open stays as it is until the transaction has
// been ended, so that the transaction's later statements fail.
bool toReopen(const QSqlDatabase& db)
{
    return !db.isOpen() && !inTransaction(db);
}

// The host's connection is opened again only when the server dropped it,
// never when the host closed it.
bool hostConnectionToReopen(const QSqlDatabase& db)
{
    return db.isValid() && toReopen(db) && db.driver()->property(kDroppedProperty).toBool();
}

QString unreachable(const QString& detail)
{
    return QStringLiteral("Sem conexão com o banco de dados: ") + detail.trimmed();
}

// Runs a step of making a connection just opened usable (its preparation,
// the after-connect actions). A connection that cannot be made usable is
// one the database cannot be reached on: no statement that wanted it ran.
template <typename Step>
void prepareStep(Step&& step)
{
    try {
        step();
    } catch (const DatabaseUnavailable&) {
        throw;
    } catch (const DatabaseError& error) {
        throw DatabaseUnavailable(unreachable(error.message()));
    }
}

QString valueOf(const QStringList& params, const QString& name)
{
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace

const QStringList& oracleSessionDefaults()
{
    static const QStringList defaults{
        QStringLiteral("NET PROTOCOL=TNS"),     QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SQLQRYMODE=SERVER"),    QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("MAX ROWS=-1"),          QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ROWSET SIZE=20"),       QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),       QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE")};
    return defaults;
}

Database::Database(const QString& databaseName, QObject* parent)
    : QObject(parent), m_databaseName(databaseName), m_serial(nextSerial++)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(databaseName.toUpper(), this);
}

Database::~Database()
{
    QMutexLocker lock(&registryMutex());
    if (registry().value(m_databaseName.toUpper()) == this)
        registry().remove(m_databaseName.toUpper());
}

Database* Database::find(const QString& databaseName)
{
    QMutexLocker lock(&registryMutex());
    return registry().value(databaseName.toUpper());
}

QStringList Database::params() const
{
    QMutexLocker lock(&m_mutex);
    return m_params;
}

void Database::setParams(const QStringList& params)
{
    QMutexLocker lock(&m_mutex);
    if (m_handle)
        throw DatabaseError(QStringLiteral("Os parâmetros de %1 só mudam com a conexão desligada.").arg(m_databaseName));
    m_params = params;
    ++m_generation;
}

QString Database::paramValue(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    return valueOf(m_params, name);
}

HostSession* Database::handle() const
{
    QMutexLocker lock(&m_mutex);
    return m_handle;
}

void Database::setHandle(HostSession* session)
{
    QMutexLocker lock(&m_mutex);
    m_handle = session;
    m_adoptingThread = session ? QThread::currentThread() : nullptr;
    ++m_generation;
}

void Database::setDriverName(const QString& driver)
{
    QMutexLocker lock(&m_mutex);
    m_driver = driver;
}

void Database::setAfterConnect(std::function<void()> action)
{
    QMutexLocker lock(&m_mutex);
    m_afterConnect = std::move(action);
}

void Database::close()
{
    QMutexLocker lock(&m_mutex);
    ++m_generation;
}

QSqlDatabase Database::connection()
{
    quint64 generation = 0;
    HostSession* adopted = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (m_handle && m_adoptingThread == QThread::currentThread())
            adopted = m_handle;
        generation = m_generation;
    }
    if (adopted) {
        QSqlDatabase db = QSqlDatabase::database(adopted->connectionName, false);
        if (hostConnectionToReopen(db))
            reopenHostConnection(db, adopted);
        return db;
    }
    auto& entries = threadConnections().entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->serial != m_serial)
            continue;
        if (it->generation == generation) {
            QSqlDatabase db = QSqlDatabase::database(it->name, false);
            if (!toReopen(db))
                return db;
        }
        ThreadConnections::drop(it->name);
        entries.erase(it);
        break;
    }
    return openOwnConnection();
}

void Database::reopenHostConnection(QSqlDatabase& db, HostSession* handle)
{
    QStringList params;
    std::function<void()> afterConnect;
    {
        QMutexLocker lock(&m_mutex);
        params = m_params;
        afterConnect = m_afterConnect;
    }
    if (!db.open())
        throw DatabaseUnavailable(unreachable(db.lastError().text()));
    // Half prepared, it would serve statements without its session's
    // settings: closed again, so that the next use tries again.
    db.driver()->setProperty(kDroppedProperty, false);
    try {
        if (handle->prepareConnection)
            prepareStep([&] { handle->prepareConnection(db, params); });
        if (afterConnect)
            prepareStep(afterConnect);
    } catch (...) {
        db.driver()->setProperty(kDroppedProperty, true);
        db.close();
        throw;
    }
    qWarning().noquote() << "Conexão com o banco de dados reaberta:" << m_databaseName;
}

QSqlDatabase Database::openOwnConnection()
{
    HostSession* handle;
    QStringList params;
    QString driver;
    std::function<void()> afterConnect;
    quint64 generation;
    {
        QMutexLocker lock(&m_mutex);
        handle = m_handle;
        params = m_params;
        driver = m_driver;
        afterConnect = m_afterConnect;
        generation = m_generation;
    }
    const QString name = QStringLiteral("%1#%2").arg(m_databaseName, QUuid::createUuid().toString(QUuid::Id128));
    QSqlDatabase db;
    if (handle) {
        // Same database as the host's session, a connection of this thread's own.
        db = QSqlDatabase::cloneDatabase(handle->connectionName, name);
    } else {
        db = QSqlDatabase::addDatabase(driver, name);
        db.setDatabaseName(valueOf(params, QStringLiteral("SERVER NAME")));
    }
    // A host session's login is the host's; the parameters' user is then the
    // user the session works for, which the session's preparation applies.
    if (!handle) {
        const QString user = valueOf(params, QStringLiteral("USER NAME"));
        if (!user.isEmpty())
            db.setUserName(user);
        const QString password = valueOf(params, QStringLiteral("PASSWORD"));
        if (!password.isEmpty())
            db.setPassword(password);
    }
    if (!db.open()) {
        const QString message = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DatabaseUnavailable(unreachable(message));
    }
    if (handle && handle->prepareConnection) {
        try {
            prepareStep([&] { handle->prepareConnection(db, params); });
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
    }
    // Registered before the after-connect actions, so their queries land
    // here; a connection whose actions failed is not kept half prepared.
    threadConnections().entries.push_back({m_serial, generation, name});
    if (afterConnect) {
        try {
            prepareStep(afterConnect);
        } catch (...) {
            std::erase_if(threadConnections().entries, [&](const auto& entry) { return entry.name == name; });
            db = QSqlDatabase();
            ThreadConnections::drop(name);
            throw;
        }
    }
    return db;
}

namespace {

constexpr const char* kTransactionProperty = "platform.transaction";
constexpr const char* kFailedProperty = "platform.transactionFailed";

} // namespace

bool isStandIn(const QSqlDatabase& db) { return db.driverName() == QLatin1String(standin::kDriver); }
bool isServer(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QPSQL"); }

QString errorText(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.text().trimmed() : database;
}

namespace {

// The server ended the session (shut down, restarting, the session ended by
// an administrator) or the link to it failed: the connection is gone, even
// while the driver has not noticed yet.
bool sessionEndedByServer(const QSqlDatabase& db, const QSqlError& error)
{
    if (!isServer(db))
        return false;
    const QString code = error.nativeErrorCode();
    return code.startsWith(u"08") || code == u"57P01" || code == u"57P02" || code == u"57P03";
}

} // namespace

void throwStatementError(const QSqlDatabase& db, const QSqlError& error)
{
    if (db.isOpen() && !sessionEndedByServer(db, error))
        throw DatabaseError(errorText(error));
    // Closed, so that its next use outside a transaction opens it again.
    QSqlDatabase gone(db);
    if (gone.driver())
        gone.driver()->setProperty(kDroppedProperty, true);
    gone.close();
    throw DatabaseUnavailable(QStringLiteral("Conexão com o banco de dados perdida: ") + errorText(error));
}

void runControlStatement(QSqlDatabase& db, const QString& command)
{
    QSqlQuery q(db);
    if (!q.exec(command))
        throwStatementError(db, q.lastError());
}

namespace {

// The parts of a sequence's name, which is written into statements: a plain
// schema.name only.
QStringList sequenceParts(const QString& sequence)
{
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_$#]*\\.[A-Z][A-Z0-9_$#]*$"));
    if (!nome.match(sequence.toUpper()).hasMatch())
        throw DatabaseError(QStringLiteral("Nome de sequência inválido: %1").arg(sequence));
    return sequence.toUpper().split(u'.');
}

} // namespace

qint64 sequenceNextValue(QSqlDatabase& db, const QString& sequence)
{
    const QStringList parts = sequenceParts(sequence);
    QSqlQuery q(db);
    if (isStandIn(db)) {
        q.prepare(QStringLiteral("SELECT LAST_NUMBER + INCREMENT_BY FROM main.ORA_SEQUENCE "
                                 "WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"));
        q.addBindValue(parts[0]);
        q.addBindValue(parts[1]);
    } else if (isServer(db)) {
        q.prepare(QStringLiteral("SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM %1")
                      .arg(parts.join(u'.').toLower()));
    } else {
        q.prepare(QStringLiteral("SELECT LAST_NUMBER FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"));
        q.addBindValue(parts[0]);
        q.addBindValue(parts[1]);
    }
    if (!q.exec())
        throwStatementError(db, q.lastError());
    if (!q.next())
        throw DatabaseError(QStringLiteral("Sequência inexistente: %1").arg(sequence));
    return q.value(0).toLongLong();
}

void moveSequencePast(QSqlDatabase& db, const QString& sequence, qint64 value)
{
    const QStringList parts = sequenceParts(sequence);
    QSqlQuery q(db);
    if (isStandIn(db)) {
        q.prepare(QStringLiteral("UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = ? "
                                 "WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ? AND LAST_NUMBER < ?"));
        q.addBindValue(value);
        q.addBindValue(parts[0]);
        q.addBindValue(parts[1]);
        q.addBindValue(value);
    } else if (isServer(db)) {
        // setval(v) makes the next value v + 1; a sequence already past v keeps its place.
        const QString servidor = parts.join(u'.').toLower();
        q.prepare(QStringLiteral("SELECT setval('%1', GREATEST(%2, last_value)) FROM %1").arg(servidor).arg(value));
    } else {
        // Oracle 18c and later restart a sequence at a given value.
        q.prepare(QStringLiteral("ALTER SEQUENCE %1 RESTART START WITH %2").arg(parts.join(u'.')).arg(value + 1));
    }
    if (!q.exec())
        throwStatementError(db, q.lastError());
}

bool inTransaction(const QSqlDatabase& db)
{
    return db.isValid() && db.driver() && db.driver()->property(kTransactionProperty).toBool();
}

void markTransactionFailed(const QSqlDatabase& db)
{
    if (inTransaction(db))
        db.driver()->setProperty(kFailedProperty, true);
}

Transaction::Transaction(const QString& databaseName, Writes writes, const QString& schema) : m_schema(schema)
{
    Database* database = Database::find(databaseName);
    if (!database)
        throw DatabaseError(QStringLiteral("Banco de dados '%1' não encontrado").arg(databaseName));
    m_db = database->connection();
    if (!m_db.isValid() || !m_db.isOpen())
        throw DatabaseUnavailable(QStringLiteral("Banco de dados '%1' sem conexão").arg(databaseName));
    if (inTransaction(m_db))
        throw DatabaseError(QStringLiteral("Transação já aberta nesta conexão"));
    noteStatementRunByThisThread();
    if (isStandIn(m_db)) {
        // Rows private to the session: the commit need not wait for the
        // disk (on the server such tables are temporary ones, kept out of
        // its log already). SQLite takes the setting only between
        // transactions.
        if (writes != Writes::Data) {
            standin::setCommitsReachDisk(m_db, false, m_schema);
            m_commitWithoutSync = true;
        }
        // The write lock at once: waiting for it (busy time-out) or failing
        // happens before the first write, never half-way.
        try {
            runControlStatement(m_db, QStringLiteral("BEGIN IMMEDIATE"));
        } catch (...) {
            restoreCommitSync();
            throw;
        }
    } else if (isServer(m_db)) {
        runControlStatement(m_db, QStringLiteral("BEGIN"));
        // Session rows live in temporary tables, kept out of the server's log already.
        if (writes == Writes::RedoneIfLost) {
            try {
                runControlStatement(m_db, QStringLiteral("SET LOCAL synchronous_commit TO OFF"));
            } catch (...) {
                QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
                throw;
            }
        }
    } else if (!m_db.transaction()) {
        // Oracle: the driver stops committing each statement until commit.
        throw DatabaseError(m_db.lastError().text().trimmed());
    }
    m_active = true;
    m_db.driver()->setProperty(kTransactionProperty, true);
    m_db.driver()->setProperty(kFailedProperty, false);
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

void Transaction::commit()
{
    if (!m_active)
        throw DatabaseError(QStringLiteral("Nenhuma transação aberta"));
    if (m_db.driver()->property(kFailedProperty).toBool())
        throw DatabaseError(QStringLiteral("Transação não gravada: um de seus comandos falhou"));
    noteStatementRunByThisThread();
    if (isStandIn(m_db) || isServer(m_db))
        runControlStatement(m_db, QStringLiteral("COMMIT"));
    else if (!m_db.commit())
        throw DatabaseError(m_db.lastError().text().trimmed());
    m_active = false;
    m_db.driver()->setProperty(kTransactionProperty, false);
    restoreCommitSync();
}

void Transaction::restoreCommitSync() noexcept
{
    if (!m_commitWithoutSync || !m_db.isOpen())
        return;
    m_commitWithoutSync = false;
    try {
        standin::setCommitsReachDisk(m_db, true, m_schema);
    } catch (...) {
        // A connection that cannot be set back is not trusted with data: closed.
        m_db.close();
    }
}

void Transaction::rollback() noexcept
{
    m_active = false;
    // Cleared first: a connection closed and opened again keeps its driver.
    if (m_db.driver())
        m_db.driver()->setProperty(kTransactionProperty, false);
    if (!m_db.isOpen())
        return;
    // Nothing may leave a destructor: a rollback that fails (the connection
    // gone) leaves nothing committed either.
    if (isStandIn(m_db) || isServer(m_db))
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    else
        m_db.rollback();
    restoreCommitSync();
}

Savepoint::Savepoint(const QString& databaseName)
{
    Database* database = Database::find(databaseName);
    if (!database)
        return;
    m_db = database->connection();
    if (!isServer(m_db) || !inTransaction(m_db) || m_db.driver()->property(kFailedProperty).toBool())
        return;
    runControlStatement(m_db, QStringLiteral("SAVEPOINT platform_part"));
    m_active = true;
}

Savepoint::~Savepoint()
{
    if (!m_active || !m_db.isOpen())
        return;
    // Back to where the part began: the transaction goes on, as if the
    // part's failed statement had undone only itself.
    QSqlQuery rollback(m_db);
    if (rollback.exec(QStringLiteral("ROLLBACK TO SAVEPOINT platform_part")))
        m_db.driver()->setProperty(kFailedProperty, false);
    rollback.exec(QStringLiteral("RELEASE SAVEPOINT platform_part"));
}

void Savepoint::release()
{
    if (!m_active)
        return;
    if (m_db.driver()->property(kFailedProperty).toBool())
        throw DatabaseError(QStringLiteral("Transação não gravada: um de seus comandos falhou"));
    m_active = false;
    runControlStatement(m_db, QStringLiteral("RELEASE SAVEPOINT platform_part"));
}

} // namespace platform
