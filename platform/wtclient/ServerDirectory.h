#pragma once
// Where an OPC server name lives: the setting WTCLIENT_SERVERS ("Name=host:port;..."),
// else the [servers] group of WTClient.ini beside the library. Names match without case.
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace wtclient {

struct ServerAddress {
    QString host;
    quint16 port = 0;
};

// "host:port" (the last colon splits, so "[::1]:5000" works); nothing for anything else.
std::optional<ServerAddress> parseServerAddress(const QString& text);

// Looks the name up in "Name=host:port;Name2=host:port".
std::optional<ServerAddress> findInServerList(const QString& list, const QString& name);

class ServerDirectory {
public:
    // iniPath: the library's INI file (may not exist).
    explicit ServerDirectory(QString iniPath);

    std::optional<ServerAddress> find(const QString& serverName) const;
    // WTCLIENT_TIMEOUT_MS, else [client] timeout_ms, else 3000: for connecting and for each call.
    std::chrono::milliseconds timeout() const;

    // WTClient.ini in the folder of the loaded library.
    static QString defaultIniPath();

private:
    QString m_iniPath;
};

} // namespace wtclient
