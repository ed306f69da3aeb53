#pragma once
// One TCP connection to a PLC tag server, speaking the line protocol of PlcWire.h.
// Every call blocks until its reply or the time-out and may come from any thread;
// concurrent calls are answered in the order they were sent.
#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace wtclient {

class LinkThread;

class PlcLink {
public:
    PlcLink(const LinkThread& thread, std::chrono::milliseconds timeout);
    // Closes the connection (on the link thread; the call does not wait).
    ~PlcLink();
    PlcLink(const PlcLink&) = delete;
    PlcLink& operator=(const PlcLink&) = delete;

    // Connects and greets the server; false when it cannot be reached or is not a tag server.
    bool open(const QString& host, quint16 port);
    // The decoded fields after "OK", or nothing on "ERR", a time-out or a lost connection.
    // After a time-out or a loss the link stays closed and every later call fails at once.
    std::optional<QList<QByteArray>> call(const QList<QByteArray>& request);
    void close();

private:
    struct Shared;
    struct Pending;
    std::optional<QByteArray> exchange(const QByteArray& line);

    const LinkThread& m_thread;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<Shared> m_shared;
};

} // namespace wtclient
