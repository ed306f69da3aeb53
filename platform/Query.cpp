#include "Query.h"

#include "Database.h"
#include "ColunasData.h"
#include "DateTimeValue.h"
#include "OracleSql.h"
#include "StandIn.h"

#include <QCoreApplication>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace platform {

namespace {

// Names a server connection knows, read once per connection like the
// stand-in's functions: the package routines of the enterprise schemas
// (schema and routine joined by "__") and the session-private tables.
QStringList cachedNames(QSqlDatabase& db, const char* property, const QString& sql)
{
    QSqlDriver* driver = db.driver();
    const QVariant cached = driver->property(property);
    if (cached.isValid())
        return cached.toStringList();
    QStringList names;
    QSqlQuery q(db);
    if (q.exec(sql))
        while (q.next())
            names << q.value(0).toString();
    std::sort(names.begin(), names.end());
    driver->setProperty(property, names);
    return names;
}

QStringList serverRoutinesOf(QSqlDatabase& db)
{
    return cachedNames(db, "server.routines",
                       QStringLiteral("SELECT DISTINCT upper(n.nspname || '__' || p.proname) FROM pg_proc p "
                                      "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname LIKE 'korva%'"));
}

QStringList serverSessionTablesOf(QSqlDatabase& db)
{
    return cachedNames(db, "server.sessionTables", QStringLiteral("SELECT upper(name) FROM public.ora_session_table"));
}

// What the server gets for a bound value: dates as the wall-clock time they
// show (Oracle dates have no time zone), numbers as their exact text, empty
// text as NULL.
QVariant serverValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                        : QVariant(QMetaType::fromType<QString>());
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")))
                                    : QVariant(QMetaType::fromType<QString>());
    case QMetaType::Bool:
        return QVariant(QStringLiteral("%1").arg(v.toBool() ? 1 : 0));
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QVariant(v.toString());
    case QMetaType::QString: {
        // The server's texts cannot hold NUL characters: they are left out.
        QString text = v.toString();
        text.remove(QChar(0));
        return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
    }
    default:
        return v;
    }
}

// A value as the server's driver writes it into a statement's text.
QString serverLiteral(const QSqlDatabase& db, const QVariant& value)
{
    if (!value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull()))
        return QStringLiteral("NULL");
    QSqlField field(QString(), value.metaType());
    field.setValue(value);
    return db.driver()->formatValue(field);
}

// A sorted list of names read once per connection by `read` and kept on its
// driver under `property`. A QStringList, because the driver may outlive the
// code that put the value there (an unloaded module).
template <typename Read>
QStringList namesOnDriver(QSqlDatabase& db, const char* property, Read read)
{
    QSqlDriver* driver = db.driver();
    const QVariant cached = driver->property(property);
    if (cached.isValid())
        return cached.toStringList();
    QStringList names = read();
    std::sort(names.begin(), names.end());
    driver->setProperty(property, names);
    return names;
}

// Names of the functions a stand-in connection knows.
QStringList functionsOf(QSqlDatabase& db)
{
    return namesOnDriver(db, "standin.functions", [&db] {
        QStringList names;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT DISTINCT upper(name) FROM pragma_function_list")))
            while (q.next())
                names << q.value(0).toString();
        return names;
    });
}

// A short key for a sorted list of names, kept on the connection's driver
// beside the list it stands for.
QString namesKey(QSqlDatabase& db, const char* property, const QStringList& names)
{
    QSqlDriver* driver = db.driver();
    const QVariant cached = driver->property(property);
    if (cached.isValid())
        return cached.toString();
    const QString key = QStringLiteral("%1:%2").arg(names.size()).arg(qHash(names));
    driver->setProperty(property, key);
    return key;
}

// Translations by source text: a station runs the same few dozen texts for
// every box, and translating one costs as much as running it. The key holds
// the names the translation looked up, so two databases with different
// routines never share an entry. Bounded: when full it starts again.
class TranslationCache {
public:
    template <typename Translate>
    SqlTranslation get(const QString& names, const QString& sql, Translate translate)
    {
        const QString key = names + QChar(0) + sql;
        {
            QMutexLocker lock(&m_mutex);
            const auto it = m_entries.constFind(key);
            if (it != m_entries.constEnd())
                return *it;
        }
        SqlTranslation translation = translate();
        QMutexLocker lock(&m_mutex);
        if (m_entries.size() >= kMaxEntries)
            m_entries.clear();
        m_entries.insert(key, translation);
        return translation;
    }

private:
    static constexpr qsizetype kMaxEntries = 1000;
    QMutex m_mutex;
    QHash<QString, SqlTranslation> m_entries;
};

TranslationCache& translationCache()
{
    static TranslationCache cache;
    return cache;
}

// What the stand-in stores for a bound value: dates as day counts, empty text as NULL.
QVariant standInValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(dateTimeToDays(v.toDateTime())) : QVariant();
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(dateTimeToDays(QDateTime(v.toDate(), QTime(0, 0)))) : QVariant();
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QString:
        return v.toString().isEmpty() ? QVariant(QString()) : v;
    default:
        return v;
    }
}

// The declared type of a result column (upper case); empty for an expression.
QByteArray declaredType(const QSqlQuery& q, int column)
{
    const QVariant handle = q.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return {};
    auto* stmt = *static_cast<sqlite3_stmt* const*>(handle.constData());
    const char* declared = stmt ? sqlite3_column_decltype(stmt, column) : nullptr;
    return declared ? QByteArray(declared).toUpper() : QByteArray();
}

bool isDateType(const QByteArray& type) { return type.startsWith("DATE") || type.startsWith("TIMESTAMP"); }

// The column names the stand-in declares as dates in every table and view
// that has them.
QStringList dateColumnsOf(QSqlDatabase& db)
{
    return namesOnDriver(db, "standin.dateColumns", [&db] {
        QHash<QString, bool> allDates;
        QSqlQuery schemas(db);
        QStringList schemaNames;
        if (schemas.exec(QStringLiteral("SELECT name FROM pragma_database_list")))
            while (schemas.next())
                schemaNames << schemas.value(0).toString();
        for (const QString& schema : std::as_const(schemaNames)) {
            QSqlQuery columns(db);
            const QString quoted = QLatin1Char('"') + QString(schema).replace(u'"', QLatin1String("\"\"")) + QLatin1Char('"');
            if (!columns.exec(QStringLiteral("SELECT upper(p.name), upper(p.type) FROM %1.sqlite_master m, pragma_table_info(m.name, '%2') p"
                                             " WHERE m.type IN ('table', 'view')")
                                  .arg(quoted, QString(schema).replace(u'\'', QLatin1String("''")))))
                continue;
            while (columns.next()) {
                const QString name = columns.value(0).toString();
                const bool date = isDateType(columns.value(1).toString().toLatin1());
                const auto known = allDates.constFind(name);
                allDates.insert(name, known == allDates.constEnd() ? date : *known && date);
            }
        }
        QStringList names;
        for (auto it = allDates.cbegin(); it != allDates.cend(); ++it)
            if (it.value())
                names << it.key();
        return names;
    });
}

// Whether a select item that is an expression gives a date, from what its
// text says and the values bound to the statement.
bool isDateExpression(const FonteData& source, const QHash<QString, QVariant>& binds, QSqlDatabase& db)
{
    switch (source.tipo) {
    case FonteData::Tipo::Data:
        return true;
    case FonteData::Tipo::Bind: {
        const int type = binds.value(source.nome).typeId();
        return type == QMetaType::QDateTime || type == QMetaType::QDate;
    }
    case FonteData::Tipo::Coluna: {
        const QStringList dateColumns = dateColumnsOf(db);
        return std::binary_search(dateColumns.cbegin(), dateColumns.cend(), source.nome);
    }
    case FonteData::Tipo::Nenhuma:
        break;
    }
    return false;
}

// What the select items of a text are, as far as dates go; read once per text.
QList<FonteData> dateSourcesOf(const QString& sql)
{
    static QMutex mutex;
    static QHash<QString, QList<FonteData>> cache;
    QMutexLocker lock(&mutex);
    const auto found = cache.constFind(sql);
    if (found != cache.constEnd())
        return *found;
    if (cache.size() > 4096)
        cache.clear();
    return *cache.insert(sql, fontesDataSelecao(sql));
}

} // namespace

QString Field::asString() const
{
    if (m_value.isNull())
        return {};
    if (m_value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = m_value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    if (m_value.typeId() == QMetaType::Double) {
        const double d = m_value.toDouble();
        return QString::number(d, 'g', 15);
    }
    return m_value.toString();
}

double Field::asFloat() const
{
    if (m_value.typeId() == QMetaType::QDateTime)
        return dateTimeToDays(m_value.toDateTime());
    bool ok = false;
    const double d = m_value.toDouble(&ok);
    return ok ? d : 0.0;
}

qint32 Field::asInteger() const
{
    bool ok = false;
    const double d = m_value.toDouble(&ok);
    return ok ? qint32(d) : 0;
}

QDateTime Field::asDateTime() const
{
    if (m_value.isNull())
        return {};
    if (m_value.typeId() == QMetaType::QDateTime || m_value.typeId() == QMetaType::QDate)
        return m_value.toDateTime();
    bool ok = false;
    const double days = m_value.toDouble(&ok);
    return ok ? daysToDateTime(days) : QDateTime();
}

struct PreparedStatement {
    QString connection;
    QString text;
    QSqlQuery query;

    // Still prepared on this connection: a connection closed since has
    // finalised its statements.
    bool matches(const QSqlDatabase& db, const QString& statementText) const
    {
        if (connection != db.connectionName() || text != statementText || query.driver() != db.driver()
            || !query.result())
            return false;
        const QVariant handle = query.result()->handle();
        return qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0
               && *static_cast<sqlite3_stmt* const*>(handle.constData()) != nullptr;
    }
};

PreparedSlot::PreparedSlot() = default;
PreparedSlot::~PreparedSlot() = default;
PreparedSlot::PreparedSlot(const PreparedSlot&) {}
PreparedSlot& PreparedSlot::operator=(const PreparedSlot& other)
{
    if (this != &other)
        statement.reset();
    return *this;
}
PreparedSlot::PreparedSlot(PreparedSlot&&) noexcept = default;
PreparedSlot& PreparedSlot::operator=(PreparedSlot&&) noexcept = default;

Query::Query(QString databaseName) : m_databaseName(std::move(databaseName)) {}

void Query::setSql(const QString& sql)
{
    close();
    m_sql = sql;
}

void Query::addLine(const QString& line)
{
    close();
    if (!m_sql.isEmpty())
        m_sql += u'\n';
    m_sql += line;
}

void Query::bind(const QString& name, const QVariant& value)
{
    QString key = name.toUpper();
    if (key.startsWith(u':'))
        key.remove(0, 1);
    m_binds.insert(key, value);
}

QVariant Query::boundValue(const QString& name) const
{
    QString key = name.toUpper();
    if (key.startsWith(u':'))
        key.remove(0, 1);
    return m_binds.value(key);
}

void Query::open() { run(true); }
void Query::execSql() { run(false); }

void Query::close()
{
    m_open = false;
    m_moreRows = false;
    m_rows.clear();
    m_columns.clear();
    m_columnIndex.clear();
    m_row = 0;
}

bool Query::hasField(const QString& name) const { return m_columnIndex.contains(name.toUpper()); }

Field Query::fieldByName(const QString& name) const
{
    const auto it = m_columnIndex.constFind(name.toUpper());
    if (it == m_columnIndex.constEnd())
        throw DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return field(*it);
}

Field Query::field(int index) const
{
    if (index < 0 || index >= m_columns.size())
        throw DatabaseError(QStringLiteral("Campo %1 não encontrado").arg(index));
    const QVariant value = m_row < m_rows.size() ? m_rows[m_row].value(index) : QVariant();
    return Field(m_columns[index], value);
}

namespace {
thread_local quint64 statementsOfThread = 0;
}

quint64 statementsRunByThisThread()
{
    return statementsOfThread;
}

void noteStatementRunByThisThread()
{
    ++statementsOfThread;
}

namespace {
// The driver's properties that hold a connection's kept rows (a QVariantHash
// of Qt's own types, as the driver may outlive the module that put them
// there) and the round of forgetKeptRows they belong to.
constexpr const char* kKeptRowsProperty = "platform.keptRows";
constexpr const char* kKeptRoundProperty = "platform.keptRowsRound";
std::atomic<qulonglong> keptRowsRound{0};
} // namespace

void forgetKeptRows()
{
    ++keptRowsRound;
}

QString Query::keptRowsKey() const
{
    QStringList names = m_binds.keys();
    std::sort(names.begin(), names.end());
    QString key = m_sql;
    for (const QString& name : names) {
        const QVariant& value = m_binds.value(name);
        key += u'\x1f' + name + u'=' + QString::number(value.typeId()) + u':';
        if (value.isNull())
            key += u'\x1e';
        else if (value.typeId() == QMetaType::QDateTime)
            key += value.toDateTime().toString(Qt::ISODateWithMs);
        else
            key += value.toString();
    }
    return key;
}

bool Query::openKeptRows(QSqlDatabase& db)
{
    QSqlDriver* driver = db.driver();
    const qulonglong round = keptRowsRound.load();
    if (driver->property(kKeptRoundProperty).toULongLong() != round) {
        driver->setProperty(kKeptRowsProperty, QVariantHash());
        driver->setProperty(kKeptRoundProperty, round);
        return false;
    }
    const QVariant kept = driver->property(kKeptRowsProperty).toHash().value(keptRowsKey());
    if (!kept.isValid())
        return false;
    const QVariantList parts = kept.toList();
    m_columns = parts.value(0).toStringList();
    for (int c = 0; c < m_columns.size(); ++c)
        m_columnIndex.insert(m_columns[c].toUpper(), c);
    for (const QVariant& row : parts.value(1).toList())
        m_rows << row.toList();
    m_moreRows = parts.value(2).toBool();
    m_open = true;
    return true;
}

void Query::keepRows(QSqlDatabase& db)
{
    QVariantList rows;
    rows.reserve(m_rows.size());
    for (const QVariantList& row : std::as_const(m_rows))
        rows << QVariant(row);
    QVariantHash kept = db.driver()->property(kKeptRowsProperty).toHash();
    kept.insert(keptRowsKey(), QVariantList{QVariant(m_columns), QVariant(rows), QVariant(m_moreRows)});
    db.driver()->setProperty(kKeptRowsProperty, kept);
}

void Query::run(bool wantRows)
{
    close();
    Database* database = Database::find(m_databaseName);
    if (!database)
        throw DatabaseError(QStringLiteral("Banco de dados '%1' não encontrado").arg(m_databaseName));
    QSqlDatabase db = database->connection();
    if (!db.isValid() || !db.isOpen())
        throw DatabaseUnavailable(QStringLiteral("Banco de dados '%1' sem conexão").arg(m_databaseName));
    const bool kept = wantRows && m_keepRows;
    if (kept && openKeptRows(db))
        return;
    ++statementsOfThread;

    QList<SqlStatement> statements;
    QSet<QString> quotedNames;
    bool atomic = false;
    const bool standIn = isStandIn(db);
    const bool server = isServer(db);
    if (server) {
        const QStringList routines = serverRoutinesOf(db);
        const QStringList sessionTables = serverSessionTablesOf(db);
        SqlTarget target{SqlDialect::Server,
                         [&](const QString& name) { return std::binary_search(routines.begin(), routines.end(), name); },
                         [&](const QString& name) {
                             return std::binary_search(sessionTables.begin(), sessionTables.end(), name);
                         },
                         {}};
        const QString names = u'P' + namesKey(db, "server.routinesKey", routines) + u'/'
                              + namesKey(db, "server.sessionTablesKey", sessionTables);
        SqlTranslation translation =
            translationCache().get(names, m_sql, [&] { return translateOracleSql(m_sql, target); });
        if (!translation.ok())
            throw DatabaseError(QStringLiteral("Comando não suportado pelo servidor: %1").arg(translation.error));
        statements = translation.statements;
        quotedNames = translation.quotedNames;
        atomic = translation.atomic;
    } else if (standIn) {
        const QStringList functions = functionsOf(db);
        SqlTranslation translation =
            translationCache().get(u'S' + namesKey(db, "standin.functionsKey", functions), m_sql, [&] {
                return translateOracleSql(
                    m_sql, SqlTarget{SqlDialect::StandIn,
                                     [&](const QString& name) {
                                         return std::binary_search(functions.begin(), functions.end(), name);
                                     },
                                     {}, [](const QString& name) { return standin::readsOnly(name); }});
            });
        if (!translation.ok())
            throw DatabaseError(QStringLiteral("Comando não suportado pela base embutida: %1").arg(translation.error));
        statements = translation.statements;
        quotedNames = translation.quotedNames;
        atomic = translation.atomic;
    } else {
        // Oracle takes the text as written; only the bind names are needed.
        SqlTranslation names = translationCache().get(QStringLiteral("O"), m_sql, [&] {
            return translateOracleSql(m_sql, [](const QString&) { return false; });
        });
        SqlStatement statement{m_sql, names.statements.value(0).params, true};
        statements << statement;
    }

    auto transaction = [&](const char* command) { runControlStatement(db, QLatin1String(command)); };
    // Inside a transaction of the caller's (Transaction) the statements of
    // one translation stand or fall together through a savepoint: a second
    // BEGIN would fail, and a COMMIT would end the caller's transaction early.
    const bool nested = atomic && inTransaction(db);
    if (nested)
        transaction("SAVEPOINT platform_statement");
    else if (atomic)
        transaction(server ? "BEGIN" : "BEGIN IMMEDIATE");
    try {
        for (qsizetype s = 0; s < statements.size(); ++s) {
            const SqlStatement& statement = statements[s];
            // A single stand-in statement keeps its preparation for the next
            // run of the same text, on a worker thread's own connection only:
            // a kept statement belongs to its connection's thread and must
            // be freed there, and the user-interface thread's queries are
            // handed to the runs, which free them on theirs.
            const bool keep = standIn && statements.size() == 1 && QCoreApplication::instance()
                              && QThread::currentThread() != QCoreApplication::instance()->thread();
            const bool prepared = keep && m_prepared.statement && m_prepared.statement->matches(db, statement.text);
            std::optional<QSqlQuery> own;
            if (keep && !prepared)
                m_prepared.statement.reset(new PreparedStatement{db.connectionName(), statement.text, QSqlQuery(db)});
            else if (!keep)
                own.emplace(db);
            QSqlQuery& q = keep ? m_prepared.statement->query : *own;
            q.setForwardOnly(true);
            // A kept statement is reset once read, so it holds no read open.
            const auto finish = qScopeGuard([&] {
                if (keep)
                    q.finish();
            });
            QVariantList values;
            for (const SqlParam& param : statement.params) {
                if (param.name.isEmpty())
                    values << param.literal;
                else if (!m_binds.contains(param.name))
                    throw DatabaseError(QStringLiteral("ORA-01008: not all variables bound (%1)").arg(param.name));
                else
                    values << m_binds.value(param.name);
            }
            QString text = statement.text;
            if (server) {
                // Each mark becomes a placeholder typed after its value, with
                // the value written in as the driver quotes it. Qt's driver
                // would send the same literals in an EXECUTE between a PREPARE
                // and a DEALLOCATE of its own: three round trips instead of one.
                qsizetype at = 0;
                for (const QVariant& value : values) {
                    at = text.indexOf(kServerParameter, at);
                    QString placeholder = serverPlaceholder(value);
                    if (!value.isNull() && value.isValid())
                        placeholder.replace(u'?', serverLiteral(db, serverValue(value)));
                    text.replace(at, 1, placeholder);
                    at += placeholder.size();
                }
                if (!q.exec(text))
                    throwStatementError(db, q.lastError());
            } else {
                if (!prepared && !q.prepare(text))
                    throwStatementError(db, q.lastError());
                QSet<QString> bound;
                for (qsizetype p = 0; p < statement.params.size(); ++p) {
                    const SqlParam& param = statement.params[p];
                    const QVariant& value = values[p];
                    if (standIn) {
                        // By position: a kept statement's values are replaced, not added to.
                        q.bindValue(int(p), param.name.isEmpty() ? value : standInValue(value));
                        continue;
                    }
                    if (param.name.isEmpty()) {
                        q.addBindValue(value);
                        continue;
                    }
                    if (!bound.contains(param.name)) {
                        bound.insert(param.name);
                        q.bindValue(u':' + param.name, value);
                    }
                }
                if (!q.exec())
                    throwStatementError(db, q.lastError());
            }
            m_rowsAffected = q.numRowsAffected();
            const bool last = s == statements.size() - 1;
            if (!last || !(wantRows || statement.returnsRows) || !q.isSelect())
                continue;

            const QSqlRecord record = q.record();
            QList<bool> dateColumn;
            QList<FonteData> dateSources;   // read when an item is an expression
            for (int c = 0; c < record.count(); ++c) {
                QString name = record.fieldName(c);
                if (!quotedNames.contains(name))
                    name = name.toUpper();
                // Repeated names are told apart the way the database layer does: NAME, NAME_1, ...
                QString unique = name;
                for (int k = 1; m_columnIndex.contains(unique.toUpper()); ++k)
                    unique = name + u'_' + QString::number(k);
                m_columnIndex.insert(unique.toUpper(), c);
                m_columns << unique;
                // A date is a date wherever it comes from: a column declared
                // as one, or an expression whose text makes it one.
                bool date = false;
                if (standIn) {
                    const QByteArray declared = declaredType(q, c);
                    date = isDateType(declared);
                    if (declared.isEmpty()) {
                        if (dateSources.isEmpty())
                            dateSources = dateSourcesOf(m_sql);
                        date = dateSources.size() == record.count() && isDateExpression(dateSources[c], m_binds, db);
                    }
                }
                dateColumn << date;
            }
            while (q.next()) {
                if (m_rowLimit > 0 && m_rows.size() >= m_rowLimit) {
                    m_moreRows = true;
                    break;
                }
                QVariantList row;
                row.reserve(record.count());
                for (int c = 0; c < record.count(); ++c) {
                    if (q.isNull(c))
                        row << QVariant();
                    else if (dateColumn[c] && q.value(c).typeId() != QMetaType::QString)
                        row << QVariant(daysToDateTime(q.value(c).toDouble()));
                    else
                        row << q.value(c);
                }
                m_rows << row;
            }
            m_open = true;
        }
        if (nested)
            transaction("RELEASE SAVEPOINT platform_statement");
        else if (atomic)
            transaction("COMMIT");
    } catch (...) {
        if (nested) {
            // Back to where the statement began; the caller's transaction goes on.
            QSqlQuery rollback(db);
            rollback.exec(QStringLiteral("ROLLBACK TO SAVEPOINT platform_statement"));
            rollback.exec(QStringLiteral("RELEASE SAVEPOINT platform_statement"));
        } else if (atomic) {
            QSqlQuery rollback(db);
            rollback.exec(QStringLiteral("ROLLBACK"));
        } else if (server && inTransaction(db)) {
            // The server gives up the whole transaction on a failed statement
            // (the stand-in and Oracle undo only the statement): it must not
            // be committed as if the caller had handled the failure.
            markTransactionFailed(db);
        }
        close();
        throw;
    }
    if (wantRows && !m_open)
        throw DatabaseError(QStringLiteral("O comando não devolve registros"));
    if (kept)
        keepRows(db);
}

} // namespace platform
