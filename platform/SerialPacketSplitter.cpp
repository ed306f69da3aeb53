/*
 * Collects received bytes in m_buffer and cuts packets out of them at the start and stop texts. An
 * attached device's readyRead leads through readDevice() to feed(), which can also be called
 * directly. m_inFrame carries over between calls whether the buffer's first byte already belongs
 * to a frame, so new texts or a new device reset both.
 */
#include "SerialPacketSplitter.h"

namespace platform {

SerialPacketSplitter::SerialPacketSplitter(QObject* parent) : QObject(parent) {}

void SerialPacketSplitter::setStartText(const QByteArray& text)
{
    m_start = text;
    reset();
}

void SerialPacketSplitter::setStopText(const QByteArray& text)
{
    m_stop = text;
    reset();
}

void SerialPacketSplitter::reset()
{
    m_buffer.clear();
    m_inFrame = false;
}

void SerialPacketSplitter::attach(QIODevice* device)
{
    if (m_connection)
        disconnect(m_connection);
    m_device = device;
    reset();
    if (device)
        m_connection = connect(device, &QIODevice::readyRead, this, &SerialPacketSplitter::readDevice);
}

void SerialPacketSplitter::readDevice()
{
    if (m_device)
        feed(m_device->readAll());
}

void SerialPacketSplitter::feed(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    if (m_start.isEmpty() && m_stop.isEmpty()) {
        emit packet(data);
        return;
    }
    m_buffer += data;
    for (;;) {
        if (!m_inFrame) {
            if (!m_start.isEmpty()) {
                const qsizetype at = m_buffer.indexOf(m_start);
                // With the start text "ABC", the bytes "xxAB" leave "AB", which a following "C"
                // completes.
                if (at < 0) {
                    // Keep what may be the beginning of a start text split across reads.
                    m_buffer = m_buffer.right(m_start.size() - 1);
                    return;
                }
                m_buffer.remove(0, at + m_start.size());
            }
            m_inFrame = true;
        }
        // The frame ends at the stop text, or without one at the next start text.
        const QByteArray& end = m_stop.isEmpty() ? m_start : m_stop;
        const qsizetype stop = m_buffer.indexOf(end);
        if (!m_stop.isEmpty() && !m_start.isEmpty()) {
            const qsizetype restart = m_buffer.indexOf(m_start);
            // With "<" and ">", "<ab<cd>" yields only "cd". The strict comparison lets the stop
            // win a tie, so equal start and stop texts work.
            if (restart >= 0 && (stop < 0 || restart < stop)) {
                m_buffer.remove(0, restart + m_start.size());
                continue;
            }
        }
        if (stop < 0) {
            // Tested only when no end was found: a complete frame is sent even if it is longer
            // than m_max.
            if (m_buffer.size() > m_max)
                reset();
            return;
        }
        const QByteArray frame = m_buffer.left(stop);
        if (m_stop.isEmpty()) {
            m_buffer.remove(0, stop + m_start.size());   // the next frame has begun
        } else {
            m_buffer.remove(0, stop + m_stop.size());
            m_inFrame = false;
        }
        // Sent after the frame has left the buffer, so a slot that calls reset() drops only the
        // bytes behind it.
        emit packet(frame);
    }
}

} // namespace platform
