/*
 * Turns lists of raw byte fields into protocol lines and back, and cuts received bytes into lines.
 * Encoding escapes spaces and line ends inside a field, so "A B" travels as "A%20B" and the
 * separators stay unambiguous.
 */
#include "PlcWire.h"

namespace plcwire {
namespace {
// Kept readable on the wire: tag names such as MESA.DADOS[7] stay as they are.
const QByteArray kPlain = QByteArrayLiteral("[]:/()#$!*+,;=@");
} // namespace

QByteArray encodeField(const QByteArray& raw)
{
    return raw.toPercentEncoding(kPlain);
}

QByteArray decodeField(const QByteArray& encoded)
{
    return QByteArray::fromPercentEncoding(encoded);
}

QByteArray line(const QList<QByteArray>& fields)
{
    QByteArray out;
    for (const QByteArray& field : fields) {
        if (!out.isEmpty())
            out += ' ';
        out += encodeField(field);
    }
    return out + '\n';
}

QList<QByteArray> fields(const QByteArray& line)
{
    QList<QByteArray> out;
    // Split before decoding, or an encoded space would break its field in two.
    for (const QByteArray& part : line.split(' '))
        out.append(decodeField(part));
    return out;
}

void LineBuffer::append(const QByteArray& bytes)
{
    if (!m_overflowed)
        m_pending += bytes;
}

std::optional<QByteArray> LineBuffer::next()
{
    if (m_overflowed)
        return std::nullopt;
    const qsizetype end = m_pending.indexOf('\n');
    // Applies to unfinished lines too, so a peer that never ends its line can't grow the buffer
    // without limit; 4096 bytes pass, 4097 don't.
    if ((end < 0 ? m_pending.size() : end) > kMaxLine) {
        m_overflowed = true;
        m_pending.clear();
        return std::nullopt;
    }
    if (end < 0)
        return std::nullopt;
    QByteArray result = m_pending.left(end);
    m_pending.remove(0, end + 1);
    if (result.endsWith('\r'))
        result.chop(1);
    return result;
}

} // namespace plcwire
