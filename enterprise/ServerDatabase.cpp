/*
 * Sets up and opens the enterprise database on a PostgreSQL server. Provisioning uses two
 * administrator connections: the first, to the server's postgres database, makes the roles and the
 * database; the second, inside that database, adds the extension, builds the schemas as the owner
 * role, stores the role password and grants the station its rights. Later sessions rely on what
 * the build left behind: settings attached to the database, and session-table definitions that
 * prepareConnection runs on each connection it is given. SQL failures surface as DatabaseError,
 * and a connection whose setup fails is removed from Qt's registry before the error goes on.
 */
#include "ServerDatabase.h"

#include "DatabaseError.h"
#include "DeploymentSettings.h"
#include "EnterpriseStandIn.h"
#include "ServerScript.h"
#include "StandIn.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

static void initServerScripts()
{
    // Kept at global scope because the macro declares a function, which inside a namespace would
    // be looked up under the wrong name.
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

// Without values the text goes to the server unprepared, so a '?' in it is left alone. With values
// each '?' is bound in order and the text must be a single statement. The error quotes at most 200
// characters of the SQL, which keeps a long statement from flooding the message.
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

// The statements of a script written for the server, one by one: the driver
// reports only the first statement's failure of a script sent whole. Splits on
// ';' outside quotes, comments and dollar-quoted bodies.
QStringList statementsOf(const QString& script)
{
    QStringList statements;
    QString current;
    // Each turn copies one whole piece, from i to end, so a ';' inside it never reaches the split.
    // In "SELECT 'a;b'; SELECT 1" the quoted text at 7 to 11 is copied at once, and the ';' at 12
    // ends the first statement.
    for (qsizetype i = 0; i < script.size();) {
        const QChar c = script[i];
        qsizetype end = i + 1;
        if (c == u'\'' || c == u'"') {
            end = script.indexOf(c, i + 1);
            // A doubled quote is an escaped one, not the end: in 'it''s' the quote at 3 is
            // followed by another at 4, so the search resumes at 5 and stops at 6. An unclosed
            // quote takes the rest of the script.
            while (end >= 0 && end + 1 < script.size() && script[end + 1] == c)
                end = script.indexOf(c, end + 2);
            end = end < 0 ? script.size() : end + 1;
        } else if (script.mid(i, 2) == u"--") {
            end = script.indexOf(u'\n', i);
            end = end < 0 ? script.size() : end;
        } else if (script.mid(i, 2) == u"/*") {
            end = script.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? script.size() : end + 2;
        } else if (c == u'$') {
            static const QRegularExpression tag(QStringLiteral("\\$[A-Za-z_]*\\$"));
            const auto m = tag.match(script, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            // The body ends at the same tag that opened it, so a $body$ text may contain $$. A '$'
            // that opens no tag, as in $1, is copied alone.
            if (m.hasMatch()) {
                end = script.indexOf(m.captured(), i + m.capturedLength());
                end = end < 0 ? script.size() : end + m.capturedLength();
            }
        } else if (c == u';') {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            ++i;
            continue;
        }
        current += script.mid(i, end - i);
        i = end;
    }
    // The last statement may come without its ';'.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

// Stops at the first failing statement. No transaction is opened here, so the statements before it
// are not rolled back.
void execScript(QSqlDatabase& db, const QString& script)
{
    for (const QString& statement : statementsOf(script))
        exec(db, statement);
}

// Returns the first column only, with NULL as an empty string. Callers also use it as an existence
// test: an empty list means no row matched.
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

// A name the server's statistics show for a connection: letters, digits and
// a few marks only, as it goes into the connection string.
QString applicationNameOption(const QString& name)
{
    // With quotes and ';' replaced, the name cannot end the option it is placed in: "a;b'c"
    // becomes "a_b_c".
    QString plain;
    for (const QChar c : name)
        plain += c.isLetterOrNumber() || QStringLiteral(" _.-#").contains(c) ? c : u'_';
    return QStringLiteral("application_name='%1'").arg(plain.left(63));
}

QSqlDatabase connect(const Address& address, const QString& connectionName,
                     const QString& applicationName = QStringLiteral("korva"))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), connectionName);
    db.setConnectOptions(applicationNameOption(applicationName));
    db.setHostName(address.host);
    // Without a positive port the driver's default applies; parseUri gives -1 when the address
    // names none.
    if (address.port > 0)
        db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.user);
    db.setPassword(address.password);
    if (!db.open()) {
        // The order matters: the message is read while the handle still refers to the connection,
        // and the handle is reset before the name is removed, since Qt expects no copy of it to be
        // alive by then.
        const QString message = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(QStringLiteral("Servidor de banco de dados inacessível: ") + message);
    }
    return db;
}

// A quoted name keeps its case, so it must match the stored name exactly. An inner quote is
// doubled: a"b becomes "a""b".
QString identifier(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void build(QSqlDatabase& db, const QString& database, bool withDemoData)
{
    initServerScripts();
    // orafce's functions answer before PostgreSQL's own, as on Oracle; an
    // unqualified name finds the enterprise schemas' objects, as Oracle's
    // public synonyms do (and the stand-in's attached schemas); dates are
    // written and read day first.
    const QString settings = QStringLiteral("search_path = oracle, pg_catalog, public, ")
                             + platform::standin::schemaNames().join(QStringLiteral(", ")).toLower();
    // ALTER DATABASE reaches only sessions that start later, so the same settings are set again
    // below for this one, which goes on to run the scripts.
    exec(db, QStringLiteral("ALTER DATABASE %1 SET %2").arg(identifier(database), settings));
    exec(db, QStringLiteral("ALTER DATABASE %1 SET datestyle = 'ISO, DMY'").arg(identifier(database)));
    exec(db, QStringLiteral("SET ") + settings);
    exec(db, QStringLiteral("SET datestyle = 'ISO, DMY'"));
    // The names are left unquoted, so the server folds them to lower case, as in the search path
    // above and in the korva_pcp checks elsewhere.
    for (const QString& schema : platform::standin::schemaNames())
        exec(db, QStringLiteral("CREATE SCHEMA ") + schema);
    execScript(db, readResource(QStringLiteral(":/enterprise/sql/server/catalog.sql")));

    QStringList scripts = schemaScripts();
    if (withDemoData)
        scripts += demoScripts();
    // packages.sql runs after the schema scripts: just before the demo script if there is one,
    // otherwise after the loop. The demo script is known by its file name, so renaming it without
    // changing this test would leave the packages out of a demo build.
    for (const QString& script : scripts) {
        if (script.endsWith(QLatin1String("demo.sql")))
            execScript(db, readResource(QStringLiteral(":/enterprise/sql/server/packages.sql")));
        for (const QString& statement : platform::serverScript(readResource(script)))
            exec(db, statement);
    }
    if (!withDemoData)
        execScript(db, readResource(QStringLiteral(":/enterprise/sql/server/packages.sql")));
}

// The station role may read and write the enterprise tables, take sequence
// numbers and call the package functions; it deletes only what the station
// removes itself (printed labels, its session's parameters). It cannot
// create, alter or drop anything, nor read the stored role passwords.
void grantStationRights(QSqlDatabase& db, const Roles& roles)
{
    const QString station = identifier(roles.station);
    const QString owner = identifier(roles.owner);
    for (const QString& schema : platform::standin::schemaNames()) {
        exec(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, station));
        exec(db, QStringLiteral("GRANT SELECT, INSERT, UPDATE ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, station));
        exec(db, QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, station));
        // PostgreSQL lets PUBLIC execute new routines by default, so that right is withdrawn
        // before the station gets its own.
        exec(db, QStringLiteral("REVOKE EXECUTE ON ALL ROUTINES IN SCHEMA %1 FROM PUBLIC").arg(schema));
        exec(db, QStringLiteral("GRANT EXECUTE ON ALL ROUTINES IN SCHEMA %1 TO %2").arg(schema, station));
        // What the owner adds later (a newer script) is the station's alike.
        exec(db, QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT SELECT, INSERT, UPDATE ON TABLES TO %3")
                     .arg(owner, schema, station));
        exec(db, QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO %3")
                     .arg(owner, schema, station));
    }
    exec(db, QStringLiteral("GRANT DELETE ON KORVA_PCP.ETIQUETA_PENDENTE, KORVA.KORVA_SESSION TO %1").arg(station));
    // prepareConnection reads ora_session_table with the session's own rights, so without this
    // grant a station session could not be prepared.
    exec(db, QStringLiteral("GRANT SELECT ON public.ora_setting, public.ora_session_table TO %1").arg(station));
}

void storeRolePassword(QSqlDatabase& db, const QString& role, const QString& password)
{
    // The stored form is salt$hash. The salt is a random 64-bit number in hex, so it cannot
    // contain '$', and the hash covers the salt followed by the password.
    const QString salt = QString::number(QRandomGenerator::system()->generate64(), 16);
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
    // The upper-case role name is the key. Provisioning again replaces the row, with a new salt
    // even when the password is unchanged.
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
    // The path "/korva" loses its slash here. An address without a path gives an empty name, which
    // is refused below.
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

// Computing the verifier on this side means the ALTER ROLE statement carries no plain password.
// The salt is random, so two calls with the same password give different results.
QString scramVerifier(const QString& password)
{
    // RFC 5802 / 7677, as the server's own client tools write it.
    constexpr int iterations = 4096;
    QByteArray salt(16, Qt::Uninitialized);
    // The generator fills whole 32-bit values, four of them for 16 bytes, so the salt's length
    // must stay a multiple of four.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                         reinterpret_cast<quint32*>(salt.data() + salt.size()));
    const QByteArray salted = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.normalized(QString::NormalizationForm_KC).toUtf8(), salt, iterations, 32);
    auto hmac = [&](const char* text) {
        return QMessageAuthenticationCode::hash(QByteArray(text), salted, QCryptographicHash::Sha256);
    };
    // The client key is stored only as a hash, while the server key goes in as computed.
    const QByteArray storedKey = QCryptographicHash::hash(hmac("Client Key"), QCryptographicHash::Sha256);
    const QByteArray serverKey = hmac("Server Key");
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

namespace {

// Runs `work` on a connection to `address`, closed and removed afterwards.
template <typename Work>
void withConnection(const Address& address, const QString& purpose, Work work)
{
    // The random part keeps names distinct, so connections with the same purpose can exist side by
    // side.
    const QString name = purpose + u'#' + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = connect(address, name);
        // An exception would skip the removal at the end, so the handler resets the handle and
        // removes the name itself. On the normal path the closing brace ends the handle first.
        try {
            work(db);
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

// For statements such as ALTER ROLE, which accept no bound values. An inner quote is doubled.
QString literal(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A role created when missing; two provisionings at once may both try.
void createRole(QSqlDatabase& db, const QString& role, const QString& attributes)
{
    // CREATE ROLE has no IF NOT EXISTS, so the block swallows the duplicate error instead. A role
    // that already exists keeps its attributes, whatever is passed here.
    exec(db, QStringLiteral("DO $$ BEGIN CREATE ROLE %1 %2; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                 .arg(identifier(role), attributes));
}

} // namespace

void provision(const Address& admin, const Roles& roles, const QString& stationPassword, bool withDemoData)
{
    // The station role loses its superuser and role-creating rights below, and the owner role owns
    // all that is built. Sharing a role would therefore strip the administrator or make the
    // station the owner of the schemas.
    if (roles.station.compare(admin.user, Qt::CaseInsensitive) == 0 || roles.station == roles.owner
        || roles.owner.compare(admin.user, Qt::CaseInsensitive) == 0)
        throw DatabaseError(QStringLiteral("O administrador, o dono e a estação precisam de papéis distintos: ")
                            + QStringList{admin.user, roles.owner, roles.station}.join(QStringLiteral(", ")));
    // The target database may not exist yet, so the first connection goes to the server's postgres
    // database.
    Address server = admin;
    server.database = QStringLiteral("postgres");
    withConnection(server, QStringLiteral("provision"), [&](QSqlDatabase& db) {
        createRole(db, roles.owner, QStringLiteral("NOLOGIN"));
        createRole(db, roles.station, QStringLiteral("LOGIN"));
        // Applied on each run, because createRole leaves an existing role as it was.
        exec(db, QStringLiteral("ALTER ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS")
                     .arg(identifier(roles.station)));
        // An empty password leaves the role's current one in place.
        if (!stationPassword.isEmpty())
            exec(db, QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(identifier(roles.station), literal(scramVerifier(stationPassword))));
        QSqlQuery exists(db);
        exists.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
        exists.addBindValue(admin.database);
        if (!exists.exec())
            throw DatabaseError(exists.lastError().databaseText().trimmed());
        // CREATE DATABASE has no IF NOT EXISTS either, hence the query first. A database made
        // beforehand is kept, and its access rights are still set below.
        if (!exists.next())
            exec(db, QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(identifier(admin.database), identifier(roles.owner)));
        // Only the roles that work in it reach the database.
        exec(db, QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(identifier(admin.database)));
        exec(db, QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2")
                     .arg(identifier(admin.database), identifier(roles.station)));
    });
    // Extensions and schemas belong to a single database, so this part needs a connection to the
    // target itself. The extension and the parameter grant come before SET ROLE, while the session
    // still acts as the administrator.
    withConnection(admin, QStringLiteral("provision"), [&](QSqlDatabase& db) {
        if (column(db, QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = 'orafce'")).isEmpty())
            exec(db, QStringLiteral("CREATE EXTENSION orafce"));
        // The role check keeps a refused password out of the server's log.
        exec(db, QStringLiteral("GRANT SET ON PARAMETER log_min_error_statement TO ") + identifier(roles.owner));
        // Everything else is the owner's: built as the owner, in a database
        // of its own (an empty one made beforehand passes to it).
        const bool built = !column(db, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'korva_pcp'")).isEmpty();
        // The schema korva_pcp marks a database as built. Later runs skip the change of owner and
        // the build, so withDemoData has no effect on them, while the password and the rights
        // below are renewed.
        if (!built)
            exec(db, QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(identifier(admin.database), identifier(roles.owner)));
        // The owner role is created without login, so the administrator's session takes it on.
        // Objects created from here on belong to it, which the default privileges in
        // grantStationRights depend on.
        exec(db, QStringLiteral("SET ROLE ") + identifier(roles.owner));
        if (!built)
            build(db, admin.database, withDemoData);
        QString password = platform::deployment::rolePassword();
        // An existing deployment password is reused; only when there is none is one generated and
        // stored, so that later runs find the same one.
        if (password.isEmpty()) {
            password = platform::deployment::generateRolePassword();
            platform::deployment::storeRolePassword(password);
        }
        storeRolePassword(db, QStringLiteral("KORVA_USER"), password);
        // Must follow the build: a grant on all tables of a schema covers only those that exist at
        // that moment.
        grantStationRights(db, roles);
        exec(db, QStringLiteral("RESET ROLE"));
    });
}

// False means the server answered but the schema is absent. A failed connection or query throws
// instead.
bool hasEnterpriseSchemas(const Address& address)
{
    bool found = false;
    withConnection(address, QStringLiteral("probe"), [&](QSqlDatabase& db) {
        found = !column(db, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'korva_pcp'")).isEmpty();
    });
    return found;
}

void prepareConnection(QSqlDatabase& db, const QString& enterpriseUser)
{
    // set_config is used because SET takes no bound values. Its last argument, false, makes the
    // value last for the whole session rather than one transaction.
    exec(db, QStringLiteral("SELECT set_config('korva.usuario', ?, false)"), {enterpriseUser.toUpper()});
    // Oracle dates carry no zone: the server's clock reads in this machine's.
    exec(db, QStringLiteral("SET TIME ZONE '%1'")
                 .arg(QString::fromLatin1(QTimeZone::systemTimeZoneId()).replace(u'\'', QString())));
    // Session tables exist only in the connection that creates them, so their stored definitions
    // are run again on each one. Joined with ';' they go to the server in a single call.
    QStringList statements = column(db, QStringLiteral("SELECT ddl FROM public.ora_session_table ORDER BY name"));
    if (!statements.isEmpty())
        exec(db, statements.join(QStringLiteral(";\n")));
}

QSqlDatabase openHostSession(const Address& address, const QString& connectionName, const QString& enterpriseUser,
                             platform::HostSession& session, const QString& applicationName)
{
    QSqlDatabase db = connect(address, connectionName, applicationName);
    // The connection is already registered under the caller's name, so a failed preparation must
    // remove it before the error goes on.
    try {
        prepareConnection(db, enterpriseUser);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    session.driver = QLatin1String(kDriver);
    session.connectionName = connectionName;
    // The user is captured by value because the callback is kept in the session after this call
    // returns.
    session.prepareConnection = [enterpriseUser](QSqlDatabase& connection, const QStringList& params) {
        QString named;
        // The prefix is 10 characters long, so "USER NAME=ana" gives "ana". If several lines
        // match, the last one counts; an empty value falls back to the session's user.
        for (const QString& param : params)
            if (param.startsWith(QLatin1String("USER NAME=")))
                named = param.mid(10).trimmed();
        prepareConnection(connection, named.isEmpty() ? enterpriseUser : named);
    };
    return db;
}

} // namespace enterprise::server
