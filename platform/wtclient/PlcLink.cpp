#include "PlcLink.h"

#include "LinkThread.h"
#include "PlcWire.h"

#include <QTcpSocket>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace wtclient {

// One caller's wait for its reply line.
struct PlcLink::Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<QByteArray> reply;

    void finish(std::optional<QByteArray> line)
    {
        {
            std::lock_guard lock(mutex);
            if (finished)
                return;
            finished = true;
            reply = std::move(line);
        }
        done.notify_all();
    }

    std::optional<QByteArray> wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, timeout, [this] { return finished; }))
            return std::nullopt;
        return reply;
    }
};

// What the caller's side and the link thread share. Everything but `lost` is touched on
// the link thread only.
struct PlcLink::Shared {
    std::atomic<bool> lost{false};
    QTcpSocket* socket = nullptr;
    plcwire::LineBuffer buffer;
    std::deque<std::shared_ptr<Pending>> waiting;

    void fail()
    {
        lost = true;
        if (socket) {
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
            socket = nullptr;
        }
        for (const auto& pending : waiting)
            pending->finish(std::nullopt);
        waiting.clear();
    }

    void readLines()
    {
        buffer.append(socket->readAll());
        while (auto line = buffer.next()) {
            if (waiting.empty()) {
                fail(); // a reply nobody asked for: the stream is out of step
                return;
            }
            waiting.front()->finish(std::move(line));
            waiting.pop_front();
        }
        if (buffer.overflowed())
            fail();
    }
};

PlcLink::PlcLink(const LinkThread& thread, std::chrono::milliseconds timeout)
    : m_thread(thread), m_timeout(timeout), m_shared(std::make_shared<Shared>())
{
}

PlcLink::~PlcLink()
{
    close();
}

void PlcLink::close()
{
    m_shared->lost = true;
    m_thread.post([shared = m_shared] { shared->fail(); });
}

bool PlcLink::open(const QString& host, quint16 port)
{
    auto connected = std::make_shared<Pending>();
    QObject* context = m_thread.context();
    m_thread.post([shared = m_shared, connected, context, host, port] {
        if (shared->lost) {
            connected->finish(std::nullopt);
            return;
        }
        auto* socket = new QTcpSocket(context);
        shared->socket = socket;
        QObject::connect(socket, &QTcpSocket::connected, socket,
                         [connected] { connected->finish(QByteArray()); });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [shared] { shared->readLines(); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [shared, connected] {
            connected->finish(std::nullopt);
            shared->fail();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [shared] { shared->fail(); });
        socket->connectToHost(host, port);
    });
    if (!connected->wait(m_timeout)) {
        close();
        return false;
    }
    const auto greeting = call({"HELLO", QByteArray::number(plcwire::kVersion)});
    if (!greeting) {
        close();
        return false;
    }
    return true;
}

std::optional<QList<QByteArray>> PlcLink::call(const QList<QByteArray>& request)
{
    const auto reply = exchange(plcwire::line(request));
    if (!reply)
        return std::nullopt;
    QList<QByteArray> fields = plcwire::fields(*reply);
    if (fields.value(0) != "OK")
        return std::nullopt;
    fields.removeFirst();
    return fields;
}

std::optional<QByteArray> PlcLink::exchange(const QByteArray& line)
{
    if (m_shared->lost)
        return std::nullopt;
    auto pending = std::make_shared<Pending>();
    m_thread.post([shared = m_shared, pending, line] {
        if (!shared->socket || shared->lost) {
            pending->finish(std::nullopt);
            return;
        }
        shared->waiting.push_back(pending);
        shared->socket->write(line);
    });
    auto reply = pending->wait(m_timeout);
    if (!reply) // no answer in time, or the connection is gone: this link is finished
        close();
    return reply;
}

} // namespace wtclient
