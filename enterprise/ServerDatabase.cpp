#include "ServerDatabase.h"

#include "DatabaseError.h"
#include "DeploymentSettings.h"
#include "EnterpriseStandIn.h"
#include "ServerScript.h"
#include "StandIn.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

static void initServerScripts()
{
    Q_INIT_RESOURCE(enterprise);
}

namespace enterprise::server {

namespace {

using platform::DatabaseError;

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Script do servidor ilegível: ") + path);
    return QString::fromUtf8(file.readAll());
}

void exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql); // may hold several statements
    } else {
        ok = q.prepare(sql);
        for (const QVariant& value : values)
            q.addBindValue(value);
        ok = ok && q.exec();
    }
    if (!ok)
        throw DatabaseError(q.lastError().databaseText().trimmed() + QStringLiteral(" [") + sql.left(200)
                            + u']');
}

QStringList column(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().databaseText().trimmed());
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

QSqlDatabase connect(const Address& address, const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), connectionName);
    db.setHostName(address.host);
    if (address.port > 0)
        db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.user);
    db.setPassword(address.password);
    if (!db.open()) {
        const QString message = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(QStringLiteral("Servidor de banco de dados inacessível: ") + message);
    }
    return db;
}

QString identifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void build(QSqlDatabase& db, const QString& database, bool withDemoData)
{
    initServerScripts();
    exec(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS orafce"));
    // orafce's functions answer before PostgreSQL's own, as on Oracle; an
    // unqualified name finds the enterprise schemas' objects, as Oracle's
    // public synonyms do (and the stand-in's attached schemas); dates are
    // written and read day first.
    const QString settings = QStringLiteral("search_path = oracle, pg_catalog, public, ")
                             + platform::standin::schemaNames().join(QStringLiteral(", ")).toLower();
    exec(db, QStringLiteral("ALTER DATABASE %1 SET %2").arg(identifier(database), settings));
    exec(db, QStringLiteral("ALTER DATABASE %1 SET datestyle = 'ISO, DMY'").arg(identifier(database)));
    exec(db, QStringLiteral("SET ") + settings);
    exec(db, QStringLiteral("SET datestyle = 'ISO, DMY'"));
    for (const QString& schema : platform::standin::schemaNames())
        exec(db, QStringLiteral("CREATE SCHEMA ") + schema);
    exec(db, readResource(QStringLiteral(":/enterprise/sql/server/catalog.sql")));

    QStringList scripts = schemaScripts();
    if (withDemoData)
        scripts += demoScripts();
    for (const QString& script : scripts) {
        if (script.endsWith(QLatin1String("demo.sql")))
            exec(db, readResource(QStringLiteral(":/enterprise/sql/server/packages.sql")));
        for (const QString& statement : platform::serverScript(readResource(script)))
            exec(db, statement);
    }
    if (!withDemoData)
        exec(db, readResource(QStringLiteral(":/enterprise/sql/server/packages.sql")));

    // The database users the data names log in; every user works on every
    // schema, as the enterprise role grants.
    QStringList users = column(db, QStringLiteral("SELECT DISTINCT usuario FROM korva.empresas_permitidas "
                                                  "UNION SELECT DISTINCT usuario FROM korva_pcp.usuario_linha_producao"));
    users << QStringLiteral("KORVA");
    for (const QString& user : users)
        exec(db, QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                     .arg(identifier(user)));
    for (const QString& schema : platform::standin::schemaNames()) {
        exec(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(schema));
        exec(db, QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA %1 TO PUBLIC").arg(schema));
        exec(db, QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA %1 TO PUBLIC").arg(schema));
    }
}

void storeRolePassword(QSqlDatabase& db, const QString& role, const QString& password)
{
    const QString salt = QString::number(QRandomGenerator::system()->generate64(), 16);
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
    exec(db, QStringLiteral("INSERT INTO public.ora_role_password (role, password) VALUES (?, ?) "
                            "ON CONFLICT (role) DO UPDATE SET password = EXCLUDED.password"),
         {role.toUpper(), salt + u'$' + hash});
}

} // namespace

bool parseUri(const QString& uri, Address& address, QString& error)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"postgresql" && url.scheme() != u"postgres")) {
        error = QStringLiteral("endereço do servidor inválido (postgresql://usuário@servidor/banco): ") + uri;
        return false;
    }
    Address parsed;
    parsed.host = url.host();
    parsed.port = url.port(-1);
    parsed.database = url.path().mid(1);
    parsed.user = url.userName(QUrl::FullyDecoded);
    parsed.password = url.password(QUrl::FullyDecoded);
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("host")))
        parsed.host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("user")))
        parsed.user = query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    if (parsed.database.isEmpty() || parsed.database.contains(u'/')) {
        error = QStringLiteral("o endereço do servidor não diz o banco: ") + uri;
        return false;
    }
    address = parsed;
    return true;
}

void createDatabase(const Address& admin, bool withDemoData)
{
    const QString name = QStringLiteral("create#") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = connect(admin, name);
        try {
            build(db, admin.database, withDemoData);
            QString password = platform::deployment::rolePassword();
            if (password.isEmpty()) {
                password = platform::deployment::generateRolePassword();
                platform::deployment::storeRolePassword(password);
            }
            storeRolePassword(db, QStringLiteral("KORVA_USER"), password);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool hasEnterpriseSchemas(const Address& address)
{
    const QString name = QStringLiteral("probe#") + QUuid::createUuid().toString(QUuid::Id128);
    bool found = false;
    {
        QSqlDatabase db = connect(address, name);
        found = !column(db, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'korva_pcp'")).isEmpty();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

void prepareConnection(QSqlDatabase& db)
{
    // Oracle dates carry no zone: the server's clock reads in this machine's.
    exec(db, QStringLiteral("SET TIME ZONE '%1'")
                 .arg(QString::fromLatin1(QTimeZone::systemTimeZoneId()).replace(u'\'', QString())));
    QStringList statements = column(db, QStringLiteral("SELECT ddl FROM public.ora_session_table ORDER BY name"));
    if (!statements.isEmpty())
        exec(db, statements.join(QStringLiteral(";\n")));
}

QSqlDatabase openHostSession(const Address& address, const QString& connectionName, platform::HostSession& session)
{
    QSqlDatabase db = connect(address, connectionName);
    try {
        prepareConnection(db);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    session.driver = QLatin1String(kDriver);
    session.connectionName = connectionName;
    session.prepareConnection = [](QSqlDatabase& connection, const QStringList&) { prepareConnection(connection); };
    return db;
}

} // namespace enterprise::server
