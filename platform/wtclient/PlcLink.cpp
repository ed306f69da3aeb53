/*
 * Carries one request line at a time to a tag server over a non-blocking TCP socket and hands back
 * its decoded reply. A call encodes its fields, waits for its turn, sends, then polls and reads
 * until the buffer yields a line; one deadline, set at the start, is passed through all these
 * steps. Threads share the socket, the turn flag and the lost flag. Failure to get a turn, send or
 * read exactly one line marks the link lost for good, so a late reply can't be taken for the
 * answer to a later request.
 */
#include "PlcLink.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wtclient {

PlcLink::PlcLink(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

PlcLink::~PlcLink()
{
    // No lock is taken here, so calls on other threads must have ended: once freed, the descriptor
    // number can be reused by the system.
    if (m_socket >= 0)
        ::close(m_socket);
}

void PlcLink::close()
{
    m_lost = true;
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR); // wakes a call waiting for its reply
}

bool PlcLink::open(const QString& host, quint16 port)
{
    // Connecting and greeting share this deadline; the greeting gets only what connecting left
    // over.
    const auto deadline = Clock::now() + m_timeout;
    if (!connectTo(host, port, deadline)
        || !exchange(plcwire::line({"HELLO", QByteArray::number(plcwire::kVersion)}), deadline)) {
        close();
        return false;
    }
    return true;
}

bool PlcLink::connectTo(const QString& host, quint16 port, Clock::time_point deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (port == 0 || ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    // Tries the resolved addresses in turn until one connects. The member is set before the
    // connection succeeds because waitFor() polls it, and goes back to -1 on failure so that the
    // loop continues.
    for (const addrinfo* address = found; address && m_socket < 0; address = address->ai_next) {
        const int socket = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    address->ai_protocol);
        if (socket < 0)
            continue;
        m_socket = socket;
        int error = 0;
        socklen_t size = sizeof error;
        // A non-blocking connect normally reports EINPROGRESS. Becoming writable only means the
        // attempt has ended; SO_ERROR tells whether it succeeded.
        if (::connect(socket, address->ai_addr, address->ai_addrlen) != 0
            && (errno != EINPROGRESS || !waitFor(POLLOUT, deadline)
                || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)) {
            ::close(socket);
            m_socket = -1;
        }
    }
    ::freeaddrinfo(found);
    if (m_socket < 0)
        return false;
    // Requests are single short lines, each waiting for its reply: send them at once.
    const int on = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

std::optional<QList<QByteArray>> PlcLink::call(const QList<QByteArray>& request)
{
    const auto reply = exchange(plcwire::line(request), Clock::now() + m_timeout);
    if (!reply)
        return std::nullopt;
    QList<QByteArray> fields = plcwire::fields(*reply);
    // A reply other than "OK" fails this call but leaves the link usable, as the stream is still
    // in step.
    if (fields.value(0) != "OK")
        return std::nullopt;
    fields.removeFirst();
    return fields;
}

std::optional<QByteArray> PlcLink::exchange(const QByteArray& line, Clock::time_point deadline)
{
    if (m_lost)
        return std::nullopt;
    {
        std::unique_lock turn(m_turnMutex);
        // Waiting uses up the call's own time: with a 3000 ms time-out, 1000 ms spent here leaves
        // 2000 ms for the exchange.
        if (!m_turnFree.wait_until(turn, deadline, [this] { return !m_busy; })) {
            close(); // another call held the link for the whole time-out
            return std::nullopt;
        }
        m_busy = true;
    }
    auto reply = exchangeInTurn(line, deadline);
    {
        std::lock_guard turn(m_turnMutex);
        m_busy = false;
    }
    m_turnFree.notify_one();
    return reply;
}

std::optional<QByteArray> PlcLink::exchangeInTurn(const QByteArray& line, Clock::time_point deadline)
{
    // Checked again because the link may have been lost while this call waited for its turn.
    if (!m_lost && sendAll(line, deadline)) {
        auto reply = receiveLine(deadline);
        if (reply && m_buffer.empty())
            return reply;
    }
    // No answer in time, the connection gone, or more than the one reply line (the stream
    // is out of step): this link is finished.
    close();
    return std::nullopt;
}

bool PlcLink::sendAll(const QByteArray& bytes, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count > 0)
            sent += count;
        else if (count < 0 && errno == EINTR)
            continue;
        else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT, deadline))
                return false;
        } else
            return false;
    }
    return true;
}

std::optional<QByteArray> PlcLink::receiveLine(Clock::time_point deadline)
{
    char chunk[1024];
    for (;;) {
        if (auto line = m_buffer.next())
            return line;
        // Tested after next(), which is what detects an overlong line.
        if (m_buffer.overflowed() || !waitFor(POLLIN, deadline))
            return std::nullopt;
        const ssize_t count = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (count > 0)
            m_buffer.append(QByteArray(chunk, qsizetype(count)));
        else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return std::nullopt; // closed by the server, or broken
    }
}

bool PlcLink::waitFor(short events, Clock::time_point deadline)
{
    for (;;) {
        // Rounded up so that a remaining 0.4 ms polls for 1 ms instead of spinning with zero
        // waits. The clamp below matters too: poll() takes a negative time-out as endless.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{m_socket, events, 0};
        const int ready = ::poll(&watched, 1, int(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready > 0)
            return true; // readiness, a hang-up or an error: the next send or receive tells
        if (ready == 0 && left.count() <= 0)
            return false;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace wtclient
