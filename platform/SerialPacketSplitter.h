#pragma once
#include <QByteArray>
#include <QObject>
#include <QIODevice>
#include <QPointer>

namespace platform {

// Cuts a serial byte stream into packets by a start text and a stop text, as
// code readers and scales frame their data. One packet per complete frame,
// without the start and stop texts; a frame split across reads is put back
// together. The rules by what is set:
//   start and stop: the text between a start and the next stop (bytes before
//                   the start are dropped; a new start before the stop
//                   restarts the frame, the broken one is dropped);
//   stop only:      the text up to each stop;
//   start only:     the text between one start and the next;
//   neither:        each chunk as it was read.
// A frame that grows past the maximum size without ending is dropped, so a
// flood without a stop text never grows the buffer without bound.
class SerialPacketSplitter : public QObject {
    Q_OBJECT
public:
    explicit SerialPacketSplitter(QObject* parent = nullptr);

    void setStartText(const QByteArray& text);
    void setStopText(const QByteArray& text);
    QByteArray startText() const { return m_start; }
    QByteArray stopText() const { return m_stop; }
    void setMaxBufferSize(qsizetype bytes) { m_max = qMax<qsizetype>(1, bytes); }

    // Takes its data from the device's reads from now on (nullptr: from no device).
    void attach(QIODevice* device);
    QIODevice* device() const { return m_device; }

    // The splitting itself: feeds received bytes, emits the packets they complete.
    void feed(const QByteArray& data);
    // Forgets a partial frame.
    void reset();

    // A packet as text: serial devices send single-byte characters.
    static QString text(const QByteArray& packet) { return QString::fromLatin1(packet); }

signals:
    void packet(const QByteArray& data);

private:
    void readDevice();

    QByteArray m_start;
    QByteArray m_stop;
    QByteArray m_buffer;
    bool m_inFrame = false;   // m_buffer holds the frame after a start text
    qsizetype m_max = 4096;
    QPointer<QIODevice> m_device;
    QMetaObject::Connection m_connection;
};

} // namespace platform
