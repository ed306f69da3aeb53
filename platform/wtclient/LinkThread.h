#pragma once
// The thread on which every socket of the library lives. A QTcpSocket belongs to the thread
// that created it, and the station calls the library from two threads (its window and its
// reading thread), so calls hand their work to this thread and wait for the result.
#include <QObject>
#include <QThread>

namespace wtclient {

class LinkThread {
public:
    LinkThread();
    // Stops the thread; objects still parented to context() are deleted on it.
    ~LinkThread();
    LinkThread(const LinkThread&) = delete;
    LinkThread& operator=(const LinkThread&) = delete;

    // Parent for the sockets and receiver of the queued work.
    QObject* context() const { return m_context; }

    // Runs the function on the link thread, later; it must not block.
    template <typename Function>
    void post(Function&& function) const
    {
        QMetaObject::invokeMethod(m_context, std::forward<Function>(function), Qt::QueuedConnection);
    }

private:
    QThread m_thread;
    QObject* m_context;
};

} // namespace wtclient
