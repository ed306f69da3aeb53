#include "EnterpriseStandIn.h"

#include "DatabaseError.h"
#include "DeploymentSettings.h"
#include "Packages.h"
#include "StandIn.h"

#include <QDir>
#include <QUuid>

// The scripts live in this static library's resources, which need
// registering by hand.
static void initScripts()
{
    // The macro has to be expanded outside any namespace, hence this function at global scope.
    Q_INIT_RESOURCE(enterprise);
}

namespace enterprise {

namespace {

QString paramValue(const QStringList& params, const QString& name)
{
    // The first matching line wins and only its first '=' separates: "USER NAME=a=b" gives "a=b".
    for (const QString& line : params)
        if (line.section(u'=', 0, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.section(u'=', 1);
    return {};
}

} // namespace

void installPackages()
{
    platform::standin::addPackageInstaller(&packages::install);
}

QStringList schemaScripts()
{
    QStringList scripts;
    for (const QString& schema : platform::standin::schemaNames())
        scripts << QStringLiteral(":/enterprise/sql/schema/%1.sql").arg(schema);
    return scripts;
}

QStringList demoScripts()
{
    return {QStringLiteral(":/enterprise/sql/demo/demo.sql")};
}

void createDatabase(const QString& directory, bool withDemoData)
{
    installPackages();
    initScripts();
    QStringList scripts = schemaScripts();
    if (withDemoData)
        scripts += demoScripts();
    platform::standin::create(directory, scripts);

    // The role's password comes from the deployment; a new deployment gets one.
    QString password = platform::deployment::rolePassword();
    if (password.isEmpty()) {
        password = platform::deployment::generateRolePassword();
        platform::deployment::storeRolePassword(password);
    }
    const QString name = QStringLiteral("create#") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // The block ends the handle's life before removeDatabase, which expects no copy in use.
        QSqlDatabase db = platform::standin::open(directory, name, QStringLiteral("KORVA"));
        platform::standin::setRolePassword(db, QStringLiteral("KORVA_USER"), password);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase openHostSession(const QString& directory, const QString& connectionName, const QString& user,
                             platform::HostSession& session)
{
    installPackages();
    QSqlDatabase db = platform::standin::open(directory, connectionName, user);
    session.driver = QLatin1String(platform::standin::kDriver);
    session.connectionName = connectionName;
    const QString absolute = QDir(directory).absolutePath();
    // Captures copies because the callback outlives this call; the absolute path survives a change
    // of working directory.
    session.prepareConnection = [absolute, user](QSqlDatabase& connection, const QStringList& params) {
        const QString named = paramValue(params, QStringLiteral("USER NAME"));
        platform::standin::prepareConnection(connection, absolute, named.isEmpty() ? user : named);
    };
    return db;
}

} // namespace enterprise
