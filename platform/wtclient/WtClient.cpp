/*
 * Turns the numeric handles of the callers into requests to tag servers. A connection is opened
 * first and filed under a new handle; groups and items are added below it, and reads and writes
 * check that chain of handles before they send anything. m_mutex guards the connection map, the
 * groups and the counters, but is released before a request goes out, so a slow server does not
 * hold the lock against other connections. The shared pointer from find or findItem keeps a
 * connection alive during a request, even when disconnect drops it meanwhile.
 */
#include "WtClient.h"

#include "PlcLink.h"

namespace wtclient {

WtClient::WtClient(ServerDirectory directory) : m_directory(std::move(directory)) {}

WtClient::~WtClient() = default;

WtClient& WtClient::instance()
{
    // The language runs this initialisation once even when several threads arrive together, so the
    // ini path is taken on the first call only.
    static WtClient client{ServerDirectory(ServerDirectory::defaultIniPath())};
    return client;
}

std::shared_ptr<WtClient::Connection> WtClient::find(int32_t connection)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_connections.find(connection);
    return it == m_connections.end() ? nullptr : it->second;
}

std::shared_ptr<WtClient::Connection> WtClient::findItem(int32_t connection, int32_t group, int32_t item)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return nullptr;
    const auto items = it->second->groups.find(group);
    // Group handles come from one counter for all connections, so a handle of another connection
    // fails here: if connection 1 received group 1 and connection 2 group 2, the pair (2, 1) finds
    // nothing.
    if (items == it->second->groups.end() || (item != 0 && !items->second.contains(item)))
        return nullptr;
    return it->second;
}

int32_t WtClient::connect(const QByteArray& machine, const QByteArray& server)
{
    auto address = m_directory.find(QString::fromLatin1(server));
    if (!address)
        return -1;
    if (!machine.trimmed().isEmpty())
        address->host = QString::fromLatin1(machine.trimmed());
    auto created = std::make_shared<Connection>();
    created->link = std::make_unique<PlcLink>(m_directory.timeout());
    // Opened before the lock is taken, because this may wait for the network; a failure uses up no
    // handle.
    if (!created->link->open(address->host, address->port))
        return -1;
    std::lock_guard lock(m_mutex);
    const int32_t handle = m_nextConnection++;
    m_connections.emplace(handle, std::move(created));
    return handle;
}

int32_t WtClient::addGroup(int32_t connection)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return 0;
    const int32_t handle = m_nextGroup++;
    // The index operator inserts an empty set, which makes the group known to findItem before it
    // has items.
    it->second->groups[handle];
    return handle;
}

int32_t WtClient::itemCount(int32_t connection)
{
    const auto found = find(connection);
    if (!found)
        return 0;
    const auto reply = found->link->call({"COUNT"});
    bool ok = false;
    // An empty reply gives an empty text for value(0), which toInt refuses, so ok stays false and
    // the count is 0.
    const int count = reply ? reply->value(0).toInt(&ok) : 0;
    return ok && count > 0 ? count : 0;
}

std::optional<QByteArray> WtClient::itemName(int32_t connection, int32_t index)
{
    const auto found = find(connection);
    if (!found || index < 0)
        return std::nullopt;
    const auto reply = found->link->call({"NAME", QByteArray::number(index)});
    if (!reply || reply->isEmpty())
        return std::nullopt;
    return reply->first();
}

int32_t WtClient::addItem(int32_t connection, int32_t group, const QByteArray& name)
{
    const auto found = findItem(connection, group, 0);
    if (!found)
        return 0;
    const auto reply = found->link->call({"ADD", name});
    bool ok = false;
    const int32_t item = reply ? reply->value(0).toInt(&ok) : 0;
    if (!ok || item <= 0)
        return 0;
    std::lock_guard lock(m_mutex);
    // Recorded only after the server gave a positive handle; findItem checks later reads, writes
    // and removals against this set.
    found->groups[group].insert(item);
    return item;
}

std::optional<ItemReading> WtClient::read(int32_t connection, int32_t group, int32_t item)
{
    const auto found = findItem(connection, group, item);
    if (!found)
        return std::nullopt;
    const auto reply = found->link->call({"READ", QByteArray::number(item)});
    if (!reply || reply->size() < 3)
        return std::nullopt;
    ItemReading reading;
    bool qualityOk = false;
    bool timeOk = false;
    reading.quality = reply->at(0).toUInt(&qualityOk);
    reading.fileTime = reply->at(1).toULongLong(&timeOk);
    if (!qualityOk || !timeOk)
        return std::nullopt;
    const QByteArray& type = reply->at(2);
    const QByteArray value = reply->value(3);
    if (type == "I4") {
        bool ok = false;
        // A missing value field arrives as an empty text, which fails here for I4 but is accepted
        // as an empty text for STR.
        reading.number = value.toInt(&ok);
        if (!ok)
            return std::nullopt;
        reading.type = ItemReading::Type::Integer;
    } else if (type == "STR") {
        reading.type = ItemReading::Type::Text;
        reading.text = QString::fromUtf8(value);
    } else if (type != "EMPTY") {
        return std::nullopt;
    }
    return reading;
}

bool WtClient::write(int32_t connection, int32_t group, int32_t item, const QString& value)
{
    const auto found = findItem(connection, group, item);
    return found && found->link->call({"WRITE", QByteArray::number(item), value.toUtf8()});
}

void WtClient::removeItem(int32_t connection, int32_t group, int32_t item)
{
    const auto found = findItem(connection, group, item);
    if (!found)
        return;
    {
        std::lock_guard lock(m_mutex);
        found->groups[group].erase(item);
    }
    found->link->call({"REMOVE", QByteArray::number(item)});
}

void WtClient::removeGroup(int32_t connection, int32_t group)
{
    const auto found = findItem(connection, group, 0);
    if (!found)
        return;
    std::set<int32_t> items;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock so that the requests below can run without it.
        items = std::move(found->groups[group]);
        found->groups.erase(group);
    }
    for (const int32_t item : items)
        found->link->call({"REMOVE", QByteArray::number(item)});
}

void WtClient::disconnect(int32_t connection)
{
    std::shared_ptr<Connection> removed;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_connections.find(connection);
        if (it == m_connections.end())
            return;
        removed = std::move(it->second);
        m_connections.erase(it);
    }
    // The handle is already gone from the map, so no new call can find this connection while it
    // closes.
    removed->link->close();
}

} // namespace wtclient
