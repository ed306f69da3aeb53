/*
 * Builds, opens and serves an embedded database on SQLite: a main file for the catalogue and
 * settings, plus a file per schema attached to the same connection. create makes the files and
 * runs the scripts; open adds a Qt connection and hands it to prepareConnection, which attaches
 * the schemas, checks them and registers the SQL functions. Those functions reach SQLite through
 * addFunction and are run by callFunction with the connection's Session. Inside the SQL layer
 * errors travel as FunctionError, and opening or creating turns them into DatabaseError. Clock and
 * role passwords are rows of main.STANDIN_SETTING, so they belong to the database and not to one
 * connection.
 */
#include "StandIn.h"

#include "DatabaseError.h"
#include "DateTimeValue.h"
#include "OracleFunctions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#include <chrono>
#include <thread>

namespace platform::standin {

namespace {

// Its presence is what exists() takes as the sign of a database, so create refuses a folder that
// holds it.
const QString kMainFile = QStringLiteral("main.sqlite");

// What the process knows of every stand-in connection: the package
// installers and the functions that only read.
struct Registry {
    // Guards both collections below, which connections on different threads may touch at once.
    QMutex mutex;
    QList<PackageInstaller> installers;
    QSet<QString> readOnlyFunctions;
};

// Built on first use, so it can be called from another file's static initialisation without
// depending on the order of the files.
Registry& registry()
{
    static Registry r;
    return r;
}

// What SQLite keeps as user data for one registered function. The holder is owned by SQLite and
// freed through destroyHolder; the session is borrowed and belongs to the ORA_SESSION registration
// of the same connection.
struct FunctionHolder {
    ScalarFunction function;
    Session* session;
};

// The bridge from SQLite's C call to a ScalarFunction. Exceptions must not unwind through SQLite's
// C frames, so they are caught here and become the error of the running statement. A function that
// calls runSql therefore passes an inner SQL error on to the outer statement.
void callFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* holder = static_cast<FunctionHolder*>(sqlite3_user_data(context));
    QVariant result;
    try {
        result = holder->function(Args(argc, argv), *holder->session, sqlite3_context_db_handle(context));
    } catch (const FunctionError& error) {
        const QByteArray message = error.message.toUtf8();
        sqlite3_result_error(context, message.constData(), int(message.size()));
        return;
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
        return;
    }
    if (result.isNull() || !result.isValid()) {
        sqlite3_result_null(context);
        return;
    }
    switch (result.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(context, result.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_result_int64(context, result.toLongLong());
        break;
    case QMetaType::QByteArray: {
        // The bytes live in a local variable, so SQLITE_TRANSIENT is needed to make SQLite take
        // its own copy before this block ends.
        const QByteArray bytes = result.toByteArray();
        sqlite3_result_blob(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        // Types not listed above are returned as their text. A QVariant holding a null QString
        // does not count as null in the earlier test, hence the second one here.
        const QString text = result.toString();
        if (text.isNull()) { // Oracle: an empty text is NULL
            sqlite3_result_null(context);
            break;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

void destroyHolder(void* p) { delete static_cast<FunctionHolder*>(p); }
void destroySession(void* p) { delete static_cast<Session*>(p); }
// Body of ORA_SESSION. That function is registered for its destructor, which ties the Session's
// life to the connection; calling it from SQL just gives NULL.
void noop(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }

// Borrows the SQLite handle behind a Qt connection. The type name is compared before the cast
// because another driver's handle would be read as a wrong pointer. The handle stays owned by Qt
// and is valid while the connection is open.
sqlite3* handleOf(QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("A conexão não é uma base embutida."));
    sqlite3* raw = *static_cast<sqlite3* const*>(handle.constData());
    if (!raw)
        throw DatabaseError(QStringLiteral("A conexão com a base embutida não está aberta."));
    return raw;
}

// Runs all statements of the text in turn and stops at the first failure; what ran before it stays
// done unless the caller opened a transaction. A non-empty where is put before the message, as in
// "catálogo: ...".
void execRaw(sqlite3* db, const QString& sql, const QString& where)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The text is copied before the message is released; sqlite3_free accepts null.
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw DatabaseError(where.isEmpty() ? text : where + QStringLiteral(": ") + text);
    }
}

QString schemaFile(const QString& directory, const QString& schema)
{
    return QDir(directory).filePath(schema + QStringLiteral(".sqlite"));
}

QString readScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Script da base embutida ilegível: ") + path);
    return QString::fromUtf8(file.readAll());
}

// Can be run again on an existing catalogue: tables are created if missing, and DUAL gets its row
// just when it is empty, so SELECT ... FROM DUAL gives one row and not several.
void createCatalog(sqlite3* db)
{
    execRaw(db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS main.ORA_SEQUENCE ("
                           " SEQUENCE_OWNER TEXT NOT NULL, SEQUENCE_NAME TEXT NOT NULL,"
                           " LAST_NUMBER INTEGER NOT NULL DEFAULT 0, INCREMENT_BY INTEGER NOT NULL DEFAULT 1,"
                           " PRIMARY KEY (SEQUENCE_OWNER, SEQUENCE_NAME));"
                           "CREATE TABLE IF NOT EXISTS main.STANDIN_SETTING ("
                           " NAME TEXT PRIMARY KEY, VALUE TEXT);"
                           "CREATE TABLE IF NOT EXISTS main.DUAL (DUMMY VARCHAR2(1));"
                           "INSERT INTO main.DUAL SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM main.DUAL);"),
            QStringLiteral("catálogo"));
}

// A missing name and a stored NULL both read as an empty text, which callers take as not set.
QString setting(sqlite3* db, const QString& name)
{
    const auto rows = runSql(db, QStringLiteral("SELECT VALUE FROM main.STANDIN_SETTING WHERE NAME = ?"), {name});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

// Setting and checking a password must both come through here: a change in the order of salt and
// password or in the encoding makes stored hashes stop matching.
QString passwordHash(const QString& salt, const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// How long a connection waits for another connection's lock, as the
// enterprise server's sessions do, before the statement fails "locked".
constexpr qint64 kLockWaitMs = 10000;

// Waits for a lock in short sleeps. SQLite's own handler sleeps 1, 2, 5, 10
// ms and longer in turn, so a lock held a few milliseconds (another thread's
// commit) kept the waiter asleep for up to twice as long; short sleeps at
// first, longer ones once the lock is plainly held for a while.
int waitForLock(void*, int attempt)
{
    // SQLite counts attempts from 0 for each new wait, which restarts the clock. The timer is per
    // thread because connections on several threads can wait at the same time.
    thread_local QElapsedTimer waited;
    if (attempt == 0)
        waited.start();
    const qint64 ms = waited.elapsed();
    if (ms >= kLockWaitMs)
        return 0;
    // At 20 ms waited it sleeps 1 ms, at 300 ms it sleeps 10 ms; from 10000 ms on the return of 0
    // above makes SQLite give up with its busy error.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms < 50 ? 1 : 10));
    return 1;
}

} // namespace

const QStringList& schemaNames()
{
    static const QStringList names{QStringLiteral("KORVA"),     QStringLiteral("KORVA_PCP"),
                                   QStringLiteral("KORVA_VEN"), QStringLiteral("KORVA_FIS"),
                                   QStringLiteral("KORVA_PEC"), QStringLiteral("KORVA_MAT")};
    return names;
}

// The synchronous level is held per attached database, so main and each schema are set in turn. In
// WAL mode FULL syncs the log at each commit, while NORMAL leaves that to checkpoints, so a power
// cut may lose the latest commits. The setting lasts for this connection, and SQLite refuses to
// change it inside a transaction.
void setCommitsReachDisk(QSqlDatabase& db, bool reachDisk)
{
    // The same texts for every transaction that asks: built once.
    static const auto pragmas = [](QStringView level) {
        QString text;
        for (const QString& schema : QStringList{QStringLiteral("main")} + schemaNames())
            text += QStringLiteral("PRAGMA %1.synchronous = %2;").arg(schema, level);
        return text;
    };
    static const QString toDisk = pragmas(u"FULL");
    static const QString toSystem = pragmas(u"NORMAL");
    execRaw(handleOf(db), reachDisk ? toDisk : toSystem, {});
}

// Sets the level for one schema, or for main and all schemas when the name is empty.
void setCommitsReachDisk(QSqlDatabase& db, bool reachDisk, const QString& schema)
{
    if (schema.isEmpty()) {
        setCommitsReachDisk(db, reachDisk);
        return;
    }
    // The name becomes part of the SQL text, so nothing outside the known list may pass. Case is
    // ignored, and main itself is refused.
    if (!schemaNames().contains(schema, Qt::CaseInsensitive))
        throw DatabaseError(QStringLiteral("Esquema desconhecido: %1").arg(schema));
    execRaw(handleOf(db), QStringLiteral("PRAGMA %1.synchronous = %2;").arg(schema, reachDisk ? u"FULL" : u"NORMAL"), {});
}

// Adding the same installer twice has no further effect. It reaches connections prepared
// afterwards; those already open are left as they are.
void addPackageInstaller(PackageInstaller installer)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    if (!r.installers.contains(installer))
        r.installers.append(installer);
}

bool Args::isNull(int i) const { return sqlite3_value_type(m_values[i]) == SQLITE_NULL; }

// Keeps the storage class SQLite gives the argument: integers as qint64, reals as double, blobs as
// bytes. NULL becomes an invalid QVariant.
QVariant Args::value(int i) const
{
    switch (sqlite3_value_type(m_values[i])) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_value_int64(m_values[i]));
    case SQLITE_FLOAT:
        return sqlite3_value_double(m_values[i]);
    case SQLITE_TEXT:
        return text(i);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(m_values[i])),
                          sqlite3_value_bytes(m_values[i]));
    default:
        return {};
    }
}

QString Args::text(int i) const
{
    if (isNull(i))
        return {};
    // The text is fetched before its length because fetching may convert the value, and the byte
    // count has to be that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(m_values[i]));
    return QString::fromUtf8(text, sqlite3_value_bytes(m_values[i]));
}

double Args::number(int i) const
{
    const int type = sqlite3_value_type(m_values[i]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_value_double(m_values[i]);
    bool ok = false;
    const double value = text(i).trimmed().toDouble(&ok);
    if (!ok)
        throw FunctionError{QStringLiteral("ORA-01722: número inválido")};
    return value;
}

// Drops the fraction towards zero: 7.9 gives 7 and -7.9 gives -7. The value passes through double,
// which is exact for whole numbers up to 2^53.
qint64 Args::integer(int i) const { return qint64(number(i)); }

// Names are stored in upper case by addFunction and compared as given here, so the caller passes
// them in upper case.
bool readsOnly(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.readOnlyFunctions.contains(name);
}

// Registers a function on one connection, while the read-only mark goes into the process-wide
// registry under the name alone. A name must therefore mean the same on each connection that
// registers it. The session must outlive the registration.
void addFunction(sqlite3* db, Session* session, const QString& name, int nArgs, ScalarFunction function,
                 bool deterministic, FunctionEffect effect)
{
    if (effect == FunctionEffect::ReadsOnly) {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        r.readOnlyFunctions.insert(name.toUpper());
    }
    auto* holder = new FunctionHolder{std::move(function), session};
    // The deterministic flag lets SQLite reuse a result for the same arguments, so a function that
    // reads the clock, the session or tables must not claim it.
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    // On failure sqlite calls destroyHolder itself.
    if (sqlite3_create_function_v2(db, name.toUtf8().constData(), nArgs, flags, holder, callFunction, nullptr,
                                   nullptr, destroyHolder)
        != SQLITE_OK)
        throw DatabaseError(QStringLiteral("Função não registrada: ") + name);
}

// Prepares and runs the first statement of the text and returns its rows, held in memory in full.
// Binds fill the ? marks in order. Failures are thrown as FunctionError, so SQL functions can let
// them pass and other callers must expect that type.
QList<QVariantList> runSql(sqlite3* db, const QString& sql, const QVariantList& binds)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw FunctionError{QString::fromUtf8(sqlite3_errmsg(db))};
    // Finalizes the statement on the throwing paths as well; an open one would keep its locks and
    // stop sqlite3_close from closing the connection.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds[i];
        // SQLite numbers parameters from 1, the list from 0. Doubles, Int and LongLong keep a
        // numeric type; other values are bound as text.
        if (v.isNull() || !v.isValid())
            sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        else {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
    }
    QList<QVariantList> rows;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        // A lock still held after the busy handler gave up also ends here, as an error and not as
        // an empty result.
        if (rc != SQLITE_ROW)
            throw FunctionError{QString::fromUtf8(sqlite3_errmsg(db))};
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row << QVariant(qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                  sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_BLOB:
                row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                           sqlite3_column_bytes(stmt, c)));
                break;
            default:
                row << QVariant();
            }
        }
        rows << row;
    }
    return rows;
}

// A pinned time wins over the offset. With neither set, the empty offset reads as 0 and the
// system's local time is returned; an offset of 3600 puts it one hour ahead.
QDateTime now(sqlite3* db)
{
    const QString pinned = setting(db, QStringLiteral("CLOCK_PINNED"));
    if (!pinned.isEmpty())
        return QDateTime::fromString(pinned, Qt::ISODateWithMs);
    const qint64 offset = setting(db, QStringLiteral("CLOCK_OFFSET_SECONDS")).toLongLong();
    return QDateTime::currentDateTime().addSecs(offset);
}

// NAME is the primary key, so an existing row is replaced and no second one appears. A failure
// arrives as FunctionError from runSql.
void setSetting(QSqlDatabase& db, const QString& name, const QString& value)
{
    runSql(handleOf(db), QStringLiteral("INSERT OR REPLACE INTO main.STANDIN_SETTING (NAME, VALUE) VALUES (?, ?)"),
           {name, value});
}

// An invalid date stores an empty value, which now() reads as not pinned, so the clock runs again
// with its offset.
void pinClock(QSqlDatabase& db, const QDateTime& at)
{
    setSetting(db, QStringLiteral("CLOCK_PINNED"), at.isValid() ? at.toString(Qt::ISODateWithMs) : QString());
}

// The offset is stored even while the clock is pinned, but now() uses it once the pin is gone.
// Negative seconds set the clock back.
void offsetClock(QSqlDatabase& db, qint64 seconds)
{
    setSetting(db, QStringLiteral("CLOCK_OFFSET_SECONDS"), QString::number(seconds));
}

void setRolePassword(QSqlDatabase& db, const QString& role, const QString& password)
{
    // The salt is drawn anew at each call and written in hexadecimal, so it cannot contain the $
    // that separates it from the hash in the stored value.
    const QString salt = QString::number(QRandomGenerator::system()->generate64(), 16);
    setSetting(db, QStringLiteral("ROLE_PASSWORD:") + role.toUpper(), salt + u'$' + passwordHash(salt, password));
}

// Tells a wrong password, which returns false, from a role without a stored one, which throws
// ORA-01924. The role is put in upper case both here and when stored, so its case does not matter.
bool checkRolePassword(sqlite3* db, const QString& role, const QString& password)
{
    const QString stored = setting(db, QStringLiteral("ROLE_PASSWORD:") + role.toUpper());
    const qsizetype dollar = stored.indexOf(u'$');
    if (dollar < 0)
        throw FunctionError{QStringLiteral("ORA-01924: role '%1' not granted or does not exist").arg(role)};
    return passwordHash(stored.left(dollar), password) == stored.mid(dollar + 1);
}

// Looks at the main file alone; missing schema files are reported by prepareConnection.
bool exists(const QString& directory)
{
    return QFileInfo::exists(QDir(directory).filePath(kMainFile));
}

// Makes an open connection usable: checks the files, attaches the schemas, applies the
// connection's settings, then registers session and functions. On an exception the connection is
// left partly prepared, and the caller has to close it, as open does.
void prepareConnection(QSqlDatabase& db, const QString& directory, const QString& user)
{
    sqlite3* raw = handleOf(db);
    // Checked before attaching because ATTACH creates a missing file, and an empty schema would
    // then pass for a real one.
    for (const QString& schema : schemaNames())
        if (!QFileInfo::exists(schemaFile(directory, schema)))
            throw DatabaseError(QStringLiteral("Base embutida incompleta: falta o esquema %1 em %2").arg(schema, directory));
    try {
        for (const QString& schema : schemaNames()) {
            // Schemas already attached are skipped, since attaching a name twice is an error.
            const auto attached = runSql(
                raw, QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = ? COLLATE NOCASE"), {schema});
            if (attached.isEmpty())
                runSql(raw, QStringLiteral("ATTACH DATABASE ? AS ") + schema, {schemaFile(directory, schema)});
        }
        // A connection has one busy handler, so this replaces the timeout that open asked for;
        // that timeout still covers the attaching above.
        sqlite3_busy_handler(raw, waitForLock, nullptr);
        // LIKE tells upper from lower case, as on the enterprise server.
        execRaw(raw, QStringLiteral("PRAGMA case_sensitive_like = ON"), {});
        // A double-quoted name is a name, as on the enterprise server: one
        // that is no column fails instead of reading as a text literal.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        // Reading each schema's catalogue tells a damaged file at once.
        for (const QString& schema : schemaNames())
            runSql(raw, QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(schema));
        // This table comes from createCatalog, so its absence shows that the main file was not
        // completely built.
        runSql(raw, QStringLiteral("SELECT count(*) FROM main.ORA_SEQUENCE"));
    } catch (const FunctionError& error) {
        throw DatabaseError(QStringLiteral("Base embutida danificada em %1: %2").arg(directory, error.message));
    } catch (const DatabaseError& error) {
        throw DatabaseError(QStringLiteral("Base embutida danificada em %1: %2").arg(directory, error.message()));
    }

    // Ownership passes to SQLite with the registration below, which calls destroySession even if
    // it fails. Registering it before the other functions means that the session is freed with the
    // connection if one of those fails.
    auto* session = new Session;
    session->user = user.toUpper();
    if (sqlite3_create_function_v2(raw, "ORA_SESSION", 0, SQLITE_UTF8, session, noop, nullptr, nullptr,
                                   destroySession)
        != SQLITE_OK)
        throw DatabaseError(QStringLiteral("Sessão da base embutida não criada"));
    registerOracleFunctions(raw, session);
    // Installers run on a copy, after the lock is released: one that registers a ReadsOnly
    // function makes addFunction lock the same mutex, which is not recursive and would block for
    // good.
    QList<PackageInstaller> copy;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        copy = r.installers;
    }
    for (PackageInstaller install : copy)
        install(raw, session);
}

// Returns a ready connection or throws with the connection name removed again, so that a later
// attempt can use the name.
QSqlDatabase open(const QString& directory, const QString& connectionName, const QString& user)
{
    if (!exists(directory))
        throw DatabaseError(QStringLiteral("Base embutida não encontrada em %1").arg(directory));
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), connectionName);
    db.setDatabaseName(QDir(directory).filePath(kMainFile));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QString message = db.lastError().text();
        // Qt wants no QSqlDatabase object still referring to the connection when it is removed, so
        // the local one is emptied first; the message was read before that.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(QStringLiteral("Base embutida não abriu em %1: %2").arg(directory, message));
    }
    try {
        prepareConnection(db, directory, user);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    return db;
}

// Builds a new database from the scripts, run in list order, so a later script may use what an
// earlier one made. It works on SQLite directly and leaves no Qt connection behind. Package
// installers are not run here, so scripts can count on the functions of registerOracleFunctions
// but not on those of packages.
void create(const QString& directory, const QStringList& scripts)
{
    if (exists(directory))
        throw DatabaseError(QStringLiteral("Já existe uma base embutida em %1").arg(directory));
    if (!QDir().mkpath(directory))
        throw DatabaseError(QStringLiteral("Pasta da base embutida não criada: %1").arg(directory));

    sqlite3* raw = nullptr;
    const QString mainPath = QDir(directory).filePath(kMainFile);
    if (sqlite3_open(mainPath.toUtf8().constData(), &raw) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(raw);
        throw DatabaseError(QStringLiteral("Base embutida não criada em %1").arg(directory));
    }
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(raw, sqlite3_close);
    // Without removing the main file, exists() would find the remains of a failed build and the
    // next create would be refused.
    auto cleanUp = [&] {
        QFile::remove(mainPath);
        for (const QString& schema : schemaNames())
            QFile::remove(schemaFile(directory, schema));
    };
    try {
        execRaw(raw, QStringLiteral("PRAGMA journal_mode = WAL"), {});
        execRaw(raw, QStringLiteral("PRAGMA synchronous = OFF"), {}); // a half-built database is thrown away anyway
        for (const QString& schema : schemaNames()) {
            // Here, unlike in prepareConnection, ATTACH is meant to create the file. The WAL mode
            // is kept in the file itself, so later connections find it set.
            runSql(raw, QStringLiteral("ATTACH DATABASE ? AS ") + schema, {schemaFile(directory, schema)});
            runSql(raw, QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(schema));
        }
        createCatalog(raw);
        auto* session = new Session; // owned by the connection once registered
        if (sqlite3_create_function_v2(raw, "ORA_SESSION", 0, SQLITE_UTF8, session, noop, nullptr, nullptr,
                                       destroySession)
            != SQLITE_OK)
            throw DatabaseError(QStringLiteral("Sessão da base embutida não criada"));
        registerOracleFunctions(raw, session);
        for (const QString& script : scripts) {
            // Each script gets a transaction of its own and must hold no BEGIN or COMMIT, as
            // SQLite does not nest them. The script's path goes along as the prefix of error
            // messages.
            execRaw(raw, QStringLiteral("BEGIN"), script);
            execRaw(raw, readScript(script), script);
            execRaw(raw, QStringLiteral("COMMIT"), script);
        }
    } catch (const FunctionError& error) {
        cleanUp();
        throw DatabaseError(error.message);
    } catch (...) {
        cleanUp();
        throw;
    }
}

} // namespace platform::standin
