#pragma once
// One TCP connection to a PLC tag server, speaking the line protocol of PlcWire.h.
// Every call sends its request and reads its reply on the calling thread, one call at a
// time (a station polls a tag every few milliseconds: a hop through a thread of the
// library's own would cost two thread switches per read). A call blocks at most the
// time-out, the wait for another thread's call included, and may come from any thread.
#include "PlcWire.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace wtclient {

class PlcLink {
public:
    explicit PlcLink(std::chrono::milliseconds timeout);
    // Closes the connection.
    ~PlcLink();
    PlcLink(const PlcLink&) = delete;
    PlcLink& operator=(const PlcLink&) = delete;

    // Connects and greets the server; false when it cannot be reached or is not a tag server.
    // Called once, before the link is shared with other threads.
    bool open(const QString& host, quint16 port);
    // The decoded fields after "OK", or nothing on "ERR", a time-out or a lost connection.
    // After a time-out or a loss the link stays closed and every later call fails at once.
    std::optional<QList<QByteArray>> call(const QList<QByteArray>& request);
    // Ends the connection; a call under way fails at once. Any thread, does not wait.
    void close();

private:
    using Clock = std::chrono::steady_clock;
    std::optional<QByteArray> exchange(const QByteArray& line, Clock::time_point deadline);
    std::optional<QByteArray> exchangeInTurn(const QByteArray& line, Clock::time_point deadline);
    bool connectTo(const QString& host, quint16 port, Clock::time_point deadline);
    bool sendAll(const QByteArray& bytes, Clock::time_point deadline);
    std::optional<QByteArray> receiveLine(Clock::time_point deadline);
    // Waits until the socket is ready for `events` (poll flags) or the deadline passes.
    bool waitFor(short events, Clock::time_point deadline);

    const std::chrono::milliseconds m_timeout;
    // Set by open(), closed by the destructor only: close() from another thread shuts the
    // socket down but never frees the descriptor a call may still be using.
    int m_socket = -1;
    std::atomic<bool> m_lost{false};
    // One request/reply exchange at a time; a call waits for its turn until its deadline.
    // (Not std::timed_mutex: its steady-clock wait is a glibc call ThreadSanitizer misses.)
    std::mutex m_turnMutex;
    std::condition_variable m_turnFree;
    bool m_busy = false;          // under m_turnMutex
    plcwire::LineBuffer m_buffer; // only by the call whose turn it is
};

} // namespace wtclient
