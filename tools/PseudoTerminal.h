#pragma once
#include <QByteArray>
#include <QString>

// A pseudo-terminal pair standing in for a serial cable: the device side is
// the master, the station opens the slave as its serial port. The slave stays
// open here too (raw mode), so the line keeps working while the station
// closes and reopens its port.
class PseudoTerminal {
public:
    PseudoTerminal();   // throws std::runtime_error when no pair can be made
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The path the station opens ("/dev/pts/N").
    const QString& slavePath() const { return m_slavePath; }
    int masterDescriptor() const { return m_master; }

    // Sends bytes to the station; false when they could not all be written
    // (nobody reads and the line's buffer is full).
    bool write(const QByteArray& data);
    // What the station wrote, without waiting.
    QByteArray readAvailable();

    // A symbolic link to the slave under a fixed name (replaced if present),
    // removed again with the pair.
    bool link(const QString& path);

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_link;
};
