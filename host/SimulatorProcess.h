#pragma once
#include <QObject>
#include <QProcess>
#include <QString>
#include <QHash>
#include <QStringList>

#include <optional>

// One line simulator run as a child process of the host: started from the
// host's own folder, its output read line by line, stopped by its own
// process id, and ended by the system if the host dies first.
class SimulatorProcess : public QObject {
    Q_OBJECT
public:
    SimulatorProcess(QString program, QStringList arguments, QObject* parent = nullptr);
    ~SimulatorProcess() override;

    const QString& program() const { return m_program; }

    // Starts it and waits (up to `timeoutMs`) for an output line starting
    // with `readyLine`; an empty `readyLine` waits for the start only. False
    // with `error` set when it did not start, ended or stayed silent.
    bool start(const QString& readyLine, int timeoutMs, QString& error);
    // Lets it end by itself for up to `graceMs` (it may be finishing its
    // summary), then asks it to end, then kills it.
    void stop(int graceMs = 0);
    // A command on its standard input.
    void send(const QString& command) { m_process.write(command.toUtf8() + '\n'); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }

    // The latest of its recent output lines that starts with `prefix`, without the prefix.
    std::optional<QString> lineAfter(const QString& prefix) const;
    // Counts the lines about one box ("box N ...", "text N ...") holding `text`, from now on.
    void count(const QString& text) { m_counts.insert(text, 0); }
    int counted(const QString& text) const { return m_counts.value(text); }
    const QStringList& errorLines() const { return m_errors; }

signals:
    void line(const QString& text);

private:
    void readOutput();

    QString m_program;
    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;   // the recent ones
    QHash<QString, int> m_counts;
    QStringList m_errors;
};
