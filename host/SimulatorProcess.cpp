/*
 * Runs one child program and turns its standard output into trimmed lines. readOutput stores each
 * line, updates the counters and then emits it; start and lineAfter look lines up in that same
 * store. start blocks in a local event loop until the awaited line, the child's end or the
 * timeout, and stops the child on failure. The destructor also goes through stop, so destroying a
 * running child can block for some seconds.
 */
#include "SimulatorProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

SimulatorProcess::SimulatorProcess(QString program, QStringList arguments, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments))
{
    m_process.setProgram(QCoreApplication::applicationDirPath() + QLatin1Char('/') + m_program);
    m_process.setArguments(m_arguments);
    // A host that dies without stopping its simulators takes them along.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SimulatorProcess::readOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
        for (const QByteArray& l : m_process.readAllStandardError().split('\n'))
            if (!l.trimmed().isEmpty())
                m_errors << QString::fromUtf8(l.trimmed());
    });
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

bool SimulatorProcess::start(const QString& readyLine, int timeoutMs, QString& error)
{
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        error = QStringLiteral("%1 did not start: %2").arg(m_program, m_process.errorString());
        return false;
    }
    if (readyLine.isEmpty())
        return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &SimulatorProcess::line, &loop, [&](const QString& text) {
        if (text.startsWith(readyLine))
            loop.quit();
    });
    connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    // The line may already have been read while waiting for the start; its signal would not come
    // again, and the loop would then run until the timeout.
    if (!lineAfter(readyLine))
        loop.exec();
    // Three events can end the loop, so the stored lines decide the result, not the event.
    if (lineAfter(readyLine))
        return true;
    // Gives a failing child a moment to exit, so that its last error text and the "ended" wording
    // are right.
    m_process.waitForFinished(200);
    m_errors << QString::fromUtf8(m_process.readAllStandardError()).trimmed();
    m_errors.removeAll(QString());
    error = QStringLiteral("%1 %2%3")
                .arg(m_program, running() ? QStringLiteral("did not get ready") : QStringLiteral("ended"),
                     m_errors.isEmpty() ? QString() : QStringLiteral(": ") + m_errors.join(QStringLiteral("; ")));
    stop();
    return false;
}

void SimulatorProcess::stop(int graceMs)
{
    if (!running())
        return;
    // Zero skips this wait; a negative value must not reach waitForFinished, which would take it
    // as no time limit.
    if (graceMs > 0 && m_process.waitForFinished(graceMs))
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    readOutput();
}

std::optional<QString> SimulatorProcess::lineAfter(const QString& prefix) const
{
    // Searches newest first: with "port 1" and then "port 2" stored, the prefix "port " gives "2".
    for (auto l = m_lines.crbegin(); l != m_lines.crend(); ++l)
        if (l->startsWith(prefix))
            return l->mid(prefix.size());
    return std::nullopt;
}

void SimulatorProcess::readOutput()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // An unfinished line stays in m_pending: "box 1 o" emits nothing until "k\n" arrives. Decoding
    // only whole lines also keeps split UTF-8 characters intact.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString text = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        m_lines << text;
        if (m_lines.size() > 200)
            m_lines.removeFirst();
        // Only the simulators' lines about one box or text count, not their summaries.
        const bool isItemLine = text.startsWith(QLatin1String("box ")) || text.startsWith(QLatin1String("text "));
        for (auto c = m_counts.begin(); c != m_counts.end(); ++c)
            c.value() += isItemLine && text.contains(c.key()) ? 1 : 0;
        emit line(text);
    }
}
