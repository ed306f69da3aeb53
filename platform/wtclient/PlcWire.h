#pragma once
// The line protocol between our WTClient library and the PLC tag server (see README.md):
// one request line, one reply line, fields separated by single spaces, names and values
// percent-encoded so that any byte can travel.
#include <QByteArray>
#include <QList>
#include <optional>

namespace plcwire {

inline constexpr int kVersion = 1;
// Longer lines are a broken peer: the reader gives up on the connection.
inline constexpr qsizetype kMaxLine = 4096;

QByteArray encodeField(const QByteArray& raw);
QByteArray decodeField(const QByteArray& encoded);

// A request or reply from encoded fields; fields are raw bytes, encoded here.
QByteArray line(const QList<QByteArray>& fields);
// The decoded fields of a line (without its end).
QList<QByteArray> fields(const QByteArray& line);

// Cuts a byte stream into lines ending in "\n" (a "\r" before it is dropped).
class LineBuffer {
public:
    void append(const QByteArray& bytes);
    // The next complete line, if any.
    std::optional<QByteArray> next();
    // A line grew past kMaxLine: the stream is no longer trusted.
    bool overflowed() const { return m_overflowed; }
    // Nothing held back: no line, not even part of one.
    bool empty() const { return m_pending.isEmpty(); }

private:
    QByteArray m_pending;
    bool m_overflowed = false;
};

} // namespace plcwire
