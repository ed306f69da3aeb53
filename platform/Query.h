#pragma once
#include "DatabaseError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSqlDatabase;

namespace platform {

// One column of the current row, read the way the module needs it.
class Field {
public:
    Field() = default;
    Field(QString name, QVariant value) : m_name(std::move(name)), m_value(std::move(value)) {}

    const QString& name() const { return m_name; }
    bool isNull() const { return m_value.isNull(); }
    const QVariant& value() const { return m_value; }
    QString asString() const;        // null gives ""
    double asFloat() const;          // null or not numeric gives 0
    qint32 asInteger() const;        // null or not numeric gives 0
    QDateTime asDateTime() const;    // dates and day counts; null gives an invalid date-time

private:
    QString m_name;
    QVariant m_value;
};

struct PreparedStatement;

// The stand-in statement a query ran last, kept prepared for its next run:
// planning a statement costs more than running it. A copy of a query starts
// without one (a copy may run on another thread's connection).
class PreparedSlot {
public:
    PreparedSlot();
    ~PreparedSlot();
    PreparedSlot(const PreparedSlot&);
    PreparedSlot& operator=(const PreparedSlot&);
    PreparedSlot(PreparedSlot&&) noexcept;
    PreparedSlot& operator=(PreparedSlot&&) noexcept;

    std::unique_ptr<PreparedStatement> statement;
};

// A statement on a named database component ("Data_Base"), Oracle SQL with
// named bind variables (":name"). On the embedded stand-in the text is
// translated; on Oracle it passes unchanged. Results are read on open (all of
// them unless limited), so the query can be walked forwards and backwards.
class Query {
public:
    explicit Query(QString databaseName = QStringLiteral("Data_Base"));

    void setSql(const QString& sql);
    void addLine(const QString& line);     // appends a line to the statement text
    const QString& sql() const { return m_sql; }

    // Binds by name, ignoring case and a leading ':'. QDateTime binds a date.
    void bind(const QString& name, const QVariant& value);
    void clearBinds() { m_binds.clear(); }
    QVariant boundValue(const QString& name) const;

    // The rows are read once per connection and kept on it: opening the
    // same text with the same binds again on that connection reads them
    // from there, without a round trip. For what stays the same while a
    // connection lasts (a label layout, a terminal's printer), with few
    // distinct binds.
    void keepRowsForConnection() { m_keepRows = true; }

    void open();      // runs a statement that returns rows; throws DatabaseError
    void execSql();   // runs a statement without rows; throws DatabaseError
    void close();
    bool isOpen() const { return m_open; }

    // Navigation over the fetched rows.
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool eof() const { return m_row >= m_rows.size(); }
    bool bof() const { return m_row <= 0; }
    void first() { m_row = 0; }
    void next() { if (m_row < m_rows.size()) ++m_row; }
    void prior() { if (m_row > 0) --m_row; }
    void last() { m_row = m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1; }
    int recordCount() const { return int(m_rows.size()); }
    int recNo() const { return m_row; }
    void setRecNo(int row) { m_row = qBound(0, row, int(m_rows.size())); }

    int rowsAffected() const { return m_rowsAffected; }

    // At most this many rows are read on open (0: all of them); moreRows()
    // tells whether the statement had more. The statement is finished after
    // reading either way: no read is left open on the connection.
    void setRowLimit(int rows) { m_rowLimit = qMax(0, rows); }
    int rowLimit() const { return m_rowLimit; }
    bool moreRows() const { return m_moreRows; }

    const QStringList& fieldNames() const { return m_columns; }
    bool hasField(const QString& name) const;
    // The named column of the current row; throws DatabaseError when the
    // column does not exist. Past the last row every field reads null.
    Field fieldByName(const QString& name) const;
    Field field(int index) const;

    // All rows as read, for models and reports.
    const QList<QVariantList>& rows() const { return m_rows; }

private:
    void run(bool wantRows);
    QString keptRowsKey() const;
    bool openKeptRows(QSqlDatabase& db);
    void keepRows(QSqlDatabase& db);

    QString m_databaseName;
    QString m_sql;
    QHash<QString, QVariant> m_binds;   // upper-case names
    QStringList m_columns;
    QHash<QString, int> m_columnIndex;  // upper-case names
    QList<QVariantList> m_rows;
    int m_row = 0;
    int m_rowsAffected = -1;
    int m_rowLimit = 0;
    bool m_moreRows = false;
    bool m_open = false;
    bool m_keepRows = false;
    PreparedSlot m_prepared;
};

// Every connection's kept rows are read again on their next open (a
// station's run starts: what changed while it was stopped applies). Any thread.
void forgetKeptRows();

// Statements the calling thread has run through Query (open or execSql),
// for measurements.
quint64 statementsRunByThisThread();
// Counts a statement the platform runs itself (a transaction's begin and end).
void noteStatementRunByThisThread();

} // namespace platform
