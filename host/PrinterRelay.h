#pragma once
#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

// The demo terminal's label printer port: a named pipe the station writes
// each label to (open, write, close, as to any port named as a file). Every
// such job goes on to the network label printer on 127.0.0.1 as one raw TCP
// connection, as a print server would pass it.
class PrinterRelay : public QObject {
    Q_OBJECT
public:
    PrinterRelay(QString pipePath, quint16 printerPort, QObject* parent = nullptr);
    ~PrinterRelay() override;

    // Makes the pipe (replacing one a killed run left) and starts reading.
    bool open(QString& error);
    // Stops reading and removes the pipe; a job half read goes on as it is.
    void close();

    const QString& pipePath() const { return m_path; }
    int jobs() const { return m_jobs; }
    int labels() const { return m_labels; }       // ZPL labels (^XA) passed on
    int failedJobs() const { return m_failed; }   // the printer refused or dropped them

private:
    void openReadEnd();
    void readAvailable();
    void forward(const QByteArray& job);

    QString m_path;
    quint16 m_port;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_job;
    int m_jobs = 0;
    int m_labels = 0;
    int m_failed = 0;
};
