#pragma once
#include "PrinterRelay.h"
#include "SimulatorProcess.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

// A simulated production line around the station, for demonstrations: the
// demo database gets fresh pre-labels and a demo terminal whose label printer
// is the printer simulator; the line's controller simulator sends a mix of
// good boxes and faults. Only the host does this, never the module.
class DemoLine : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString vendor = QStringLiteral("veltrisca"); // "veltrisca", "quelmark", "mirel" or "serial"
        int boxes = 1800;          // an hour at the default pace
        int intervalMs = 2000;     // pause between boxes
        int printerPort = 0;       // the label printer simulator's; 0: chosen by the system
        QString folder;            // job files, pipe and box list
    };

    // The terminal the demo station runs as: a copy of `sourceTerminal`'s
    // parameters with the simulated printer.
    static inline const QString kTerminal = QStringLiteral("ESTACAO-SIMULADA");

    DemoLine(Settings settings, QObject* parent = nullptr);
    ~DemoLine() override;

    static bool knownVendor(const QString& vendor);
    // The demo database's line of the vendor.
    int lineId() const;

    // Prepares the database through the host's own connection, then starts
    // the printer and the line. False with `error` set (naming the port when
    // one is taken) when anything could not start.
    bool start(const QString& databaseName, const QString& sourceTerminal, QString& error);
    // Ends the simulators; the printer pipe last, once the module is gone.
    void stopLine();
    void stopPrinter();

    int boxesSent() const;
    int repliesReceived() const;     // replies the controller got (-1: the vendor's link has none to count)
    // ZPL labels (^XA) in the jobs the printer stored during this run, as it
    // reported them; what the station sent it is labelsSent.
    int labelsPrinted() const { return m_labelsStored; }
    int labelsSent() const { return m_relay ? m_relay->labels() : 0; }
    int printerJobs() const { return m_jobsStored; }
    QString jobFolder() const;
    // The simulators started, by program name and process id.
    QList<std::pair<QString, qint64>> processes() const;

private:
    struct Box;
    QList<Box> planBoxes(qint64 firstPreLabel) const;
    void prepareDatabase(const QString& databaseName, const QList<Box>& boxes, const QString& sourceTerminal);
    bool writeBoxFile(const QList<Box>& boxes, QString& error) const;
    bool startPrinter(QString& error);
    void countStoredJob(const QString& printerLine);
    void waitForPrinter(int timeoutMs);
    bool startController(QString& error);
    bool startSerialDevices(QString& error);
    void feedSerialBox();

    Settings m_settings;
    QString m_database;
    std::unique_ptr<SimulatorProcess> m_printer;
    std::unique_ptr<SimulatorProcess> m_controller; // the line's controller, or the code reader
    std::unique_ptr<SimulatorProcess> m_scale;
    // Without a controller the host plays the line: each box is a weight on
    // the scale, then its code at the reader.
    QTimer m_feeder;
    QStringList m_codes;
    QList<int> m_grams;
    int m_fed = 0;
    std::unique_ptr<PrinterRelay> m_relay;
    int m_jobsStored = 0;
    int m_labelsStored = 0;
};
