/*
 * Reads print jobs from a named pipe and sends each to a TCP port on the local machine. A socket
 * notifier drives the reading; bytes gather in m_job until the writer closes its end, which is
 * what marks a job as complete, and the job then gets a socket of its own. It all runs on the
 * event loop, so the owning thread has to keep one turning.
 */
#include "PrinterRelay.h"

#include <QEventLoop>
#include <QTimer>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>

#include <cerrno>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PrinterRelay::PrinterRelay(QString pipePath, quint16 printerPort, QObject* parent)
    : QObject(parent), m_path(std::move(pipePath)), m_port(printerPort)
{
}

PrinterRelay::~PrinterRelay()
{
    close();
}

bool PrinterRelay::open(QString& error)
{
    const QByteArray path = QFile::encodeName(m_path);
    // lstat doesn't follow links, and just a FIFO is removed. An ordinary file at that path stays,
    // and mkfifo then fails with a message.
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISFIFO(info.st_mode))
        ::unlink(path.constData());
    if (::mkfifo(path.constData(), 0600) != 0) {
        error = QStringLiteral("cannot make the printer pipe %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    openReadEnd();
    if (m_fd < 0) {
        error = QStringLiteral("cannot open the printer pipe %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

void PrinterRelay::close()
{
    // The notifier goes before its descriptor, since it must not watch a closed one. The m_fd test
    // makes a second call, such as the destructor's, skip this part.
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        if (!m_job.isEmpty())
            forward(std::exchange(m_job, {}));
        ::unlink(QFile::encodeName(m_path).constData());
    }
    // Jobs still on their way get a moment to reach the printer.
    const QDeadlineTimer deadline(3000);
    // Sockets are children of this object until they delete themselves, so an empty list means no
    // job is under way. The nested loop lets them progress.
    while (!findChildren<QTcpSocket*>().isEmpty() && !deadline.hasExpired()) {
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

void PrinterRelay::openReadEnd()
{
    // Non-blocking: a pipe no writer has opened yet reads as "nothing", not
    // as its end, so the notifier stays quiet until the station writes.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PrinterRelay::readAvailable);
}

void PrinterRelay::readAvailable()
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_job.append(buffer, n);
            continue;
        }
        // EAGAIN means the pipe is drained for now while a writer still holds it; the partial job
        // waits in m_job for the next activation.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // The writer closed the port: one job is complete. Reopen, or the
        // pipe would keep reporting its end.
        m_notifier.reset();
        ::close(m_fd);
        m_fd = -1;
        if (!m_job.isEmpty())
            forward(std::exchange(m_job, {}));
        openReadEnd();
        return;
    }
}

void PrinterRelay::forward(const QByteArray& job)
{
    // Counted on handover, before the connection is made, so a job that later fails is in these
    // totals as well as in m_failed.
    ++m_jobs;
    m_labels += int(job.count("^XA"));
    auto* socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::connected, socket, [socket, job] {
        // disconnectFromHost waits until the written bytes are sent before it closes.
        socket->write(job);
        socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, socket, [this, socket](QAbstractSocket::SocketError code) {
        // The printer closing its end isn't a failure; the disconnected signal that follows
        // deletes the socket. A refused connection has no such signal, hence the deletion below.
        if (code == QAbstractSocket::RemoteHostClosedError)
            return;
        ++m_failed;
        socket->deleteLater();
    });
    socket->connectToHost(QStringLiteral("127.0.0.1"), m_port);
}
