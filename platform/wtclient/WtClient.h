#pragma once
// The state behind the library's entry points: connections to tag servers, their groups
// and items. Thread-safe; every call blocks at most the configured time-out.
#include "ServerDirectory.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace wtclient {

class PlcLink;

struct ItemReading {
    enum class Type { Empty, Integer, Text };
    Type type = Type::Empty;
    int32_t number = 0;
    QString text;
    quint64 fileTime = 0;
    uint32_t quality = 0;
};

class WtClient {
public:
    explicit WtClient(ServerDirectory directory);
    ~WtClient();

    // The library's one instance, created on first use, ended when the library unloads.
    static WtClient& instance();

    // A new connection handle, or -1. machine (if not empty) replaces the host of the server.
    int32_t connect(const QByteArray& machine, const QByteArray& server);
    // A new group handle, or 0 for an unknown connection.
    int32_t addGroup(int32_t connection);
    int32_t itemCount(int32_t connection);
    std::optional<QByteArray> itemName(int32_t connection, int32_t index);
    // The item handle, or 0 when the server does not know the name.
    int32_t addItem(int32_t connection, int32_t group, const QByteArray& name);
    std::optional<ItemReading> read(int32_t connection, int32_t group, int32_t item);
    bool write(int32_t connection, int32_t group, int32_t item, const QString& value);
    void removeItem(int32_t connection, int32_t group, int32_t item);
    void removeGroup(int32_t connection, int32_t group);
    void disconnect(int32_t connection);

private:
    struct Connection {
        std::unique_ptr<PlcLink> link;
        std::map<int32_t, std::set<int32_t>> groups; // under m_mutex
    };
    std::shared_ptr<Connection> find(int32_t connection);
    // The connection, when the group is one of it (and the item, unless 0, one of the group).
    std::shared_ptr<Connection> findItem(int32_t connection, int32_t group, int32_t item);

    ServerDirectory m_directory;
    std::mutex m_mutex;
    std::map<int32_t, std::shared_ptr<Connection>> m_connections;
    int32_t m_nextConnection = 1;
    int32_t m_nextGroup = 1;
};

} // namespace wtclient
