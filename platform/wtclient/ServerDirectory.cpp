/*
 * Resolves a server name to a host and port, and supplies the time-out, from environment variables
 * or an INI file. Both sources of addresses end in the same parser, so they accept the same
 * "host:port" form. Settings are read afresh on each lookup, and an unknown name or malformed
 * address gives nothing.
 */
#include "ServerDirectory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

namespace wtclient {
namespace {
constexpr int kDefaultTimeoutMs = 3000;
// Any object of this library tells dladdr which file the library was loaded from.
const char kAnchor = 0;
} // namespace

std::optional<ServerAddress> parseServerAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = trimmed.left(colon).trimmed();
    // "[::1]:5000" splits at its last colon into "[::1]" and 5000; the brackets are then dropped,
    // leaving "::1".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = trimmed.mid(colon + 1).trimmed().toUInt(&ok);
    // The range is checked before narrowing: 70000 would otherwise wrap to port 4464.
    if (!ok || port == 0 || port > 65535 || host.isEmpty())
        return std::nullopt;
    return ServerAddress{host, quint16(port)};
}

std::optional<ServerAddress> findInServerList(const QString& list, const QString& name)
{
    for (const QString& entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        // The first matching name decides, even when its address doesn't parse.
        if (equals > 0 && entry.left(equals).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return parseServerAddress(entry.mid(equals + 1));
    }
    return std::nullopt;
}

ServerDirectory::ServerDirectory(QString iniPath) : m_iniPath(std::move(iniPath)) {}

std::optional<ServerAddress> ServerDirectory::find(const QString& serverName) const
{
    if (serverName.trimmed().isEmpty())
        return std::nullopt;
    // Once set, the variable replaces the INI file entirely; a name it lacks isn't looked up
    // there.
    if (qEnvironmentVariableIsSet("WTCLIENT_SERVERS"))
        return findInServerList(qEnvironmentVariable("WTCLIENT_SERVERS"), serverName);
    if (m_iniPath.isEmpty() || !QFileInfo::exists(m_iniPath))
        return std::nullopt;
    QSettings ini(m_iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("servers"));
    for (const QString& key : ini.childKeys()) {
        if (key.compare(serverName.trimmed(), Qt::CaseInsensitive) == 0)
            return parseServerAddress(ini.value(key).toString());
    }
    return std::nullopt;
}

std::chrono::milliseconds ServerDirectory::timeout() const
{
    bool ok = false;
    int ms = qEnvironmentVariableIntValue("WTCLIENT_TIMEOUT_MS", &ok);
    // The file is consulted only when the variable is no integer. A variable of 0 parses, so the
    // file is skipped and the default applies.
    if (!ok && !m_iniPath.isEmpty() && QFileInfo::exists(m_iniPath))
        ms = QSettings(m_iniPath, QSettings::IniFormat).value(QStringLiteral("client/timeout_ms")).toInt(&ok);
    return std::chrono::milliseconds(ok && ms > 0 ? ms : kDefaultTimeoutMs);
}

QString ServerDirectory::defaultIniPath()
{
    QString folder;
#ifdef Q_OS_UNIX
    Dl_info info{};
    if (dladdr(&kAnchor, &info) && info.dli_fname)
        folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    // The fallback needs an application object, which a host program may not have created; with no
    // folder the path stays empty and the INI file is ignored.
    if (folder.isEmpty() && QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/WTClient.ini");
}

} // namespace wtclient
