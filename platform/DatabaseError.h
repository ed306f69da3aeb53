#pragma once
#include <QString>
#include <stdexcept>

namespace platform {

// A failing statement or connection; what() carries the database's own message.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace platform
