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

// The database could not be reached: a connection could not be opened, or
// it was lost under a statement, whose effect is then not known (a commit
// the server made may have lost its answer on the way). The connection is
// opened again at its next use outside a transaction.
class DatabaseUnavailable : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace platform
