/*
 * Supplies the station's settings, read from one ini file, and creates and stores the role
 * password. The readers keep nothing between calls: they build a new QSettings over settingsFile()
 * each time, so that function decides for all of them which file counts. Environment variables
 * take precedence for the file's path and the role password. A missing entry yields an empty value
 * or a default, not an error.
 */
#include "DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace platform::deployment {

QString settingsFile()
{
    // A variable that is set but empty counts as unset.
    const QString fromEnvironment = qEnvironmentVariable("KORVA_STATION_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Brevanta/ProducaoAutomatica.ini");
}

// While the variable is set it hides the file, so a password saved by storeRolePassword() is not
// the one returned.
QString rolePassword()
{
    const QString fromEnvironment = qEnvironmentVariable("KORVA_ROLE_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QSettings settings(settingsFile(), QSettings::IniFormat);
    return settings.value(QStringLiteral("database/role_password")).toString();
}

QString serverUri()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    return settings.value(QStringLiteral("database/server")).toString().trimmed();
}

QStringList fallbackConnectionParams()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    QStringList params;
    const std::pair<const char*, const char*> keys[] = {
        {"database/server_name", "SERVER NAME"}, {"database/user_name", "USER NAME"}, {"database/password", "PASSWORD"}};
    for (const auto& [key, name] : keys) {
        const QString value = settings.value(QLatin1String(key)).toString();
        // An entry that is present but empty is left out, like a missing one.
        if (!value.isEmpty())
            params << QLatin1String(name) + u'=' + value;
    }
    return params;
}

namespace {

int intSetting(const char* key, int minimum, int maximum, int fallback)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    bool ok = false;
    // A number out of range gives the fallback and is not clamped: 20000 for controller_quiet_ms
    // yields 500, not 10000.
    const int value = settings.value(QLatin1String(key)).toInt(&ok);
    return ok && value >= minimum && value <= maximum ? value : fallback;
}

} // namespace

// Long enough for a real network by default: a text's pieces may come a few
// hundred milliseconds apart.
int controllerQuietMs() { return intSetting("station/controller_quiet_ms", kControllerQuietMinMs, 10000, 500); }

int controllerQueueTexts() { return intSetting("station/controller_queue_texts", 1, 10000, 32); }

int controllerMaxConnections() { return intSetting("station/controller_max_connections", 1, 1000, 16); }

int printerPortTimeoutMs() { return intSetting("station/printer_port_timeout_ms", 100, 60000, 3000); }

bool restartAfterFailure()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    return settings.value(QStringLiteral("station/restart_after_failure"), false).toBool();
}

QString controllerListenAddress()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    return settings.value(QStringLiteral("station/controller_listen_address")).toString().trimmed();
}

QStringList controllerAllowedPeers()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    // QSettings reads a comma-separated value as a list.
    const QVariant value = settings.value(QStringLiteral("station/controller_allowed_peers"));
    // A list is joined again so that one split handles commas and blanks alike: "a, b c" arrives
    // as two items and leaves as three.
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u' ') : value.toString();
    return text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
}

void storeRolePassword(const QString& password)
{
    const QString path = settingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The block ends the settings object before the permissions are set, so that no write of
        // its own comes after them.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("database/role_password"), password);
        settings.sync();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString generateRolePassword()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString password;
    // The system generator draws from the operating system's random source; 29 picks out of 36
    // characters give about 150 bits.
    auto* random = QRandomGenerator::system();
    for (int i = 0; i < 29; ++i)
        password += alphabet.at(int(random->bounded(quint32(alphabet.size()))));
    return password;
}

} // namespace platform::deployment
