#pragma once
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "FigurasLinha.h"

// What a run of the station did, in plain lines for people and scripts.
struct RunSummary {
    int boxesTaken = 0;              // box messages the station took
    int records = 0;                 // station records written during the run
    int registered = 0;              // of them, boxes registered as production
    QMap<QString, int> refused;      // the others by error code ("ERROR_0005")
    std::optional<int> messagesSent; // box messages the line sent, when watched
    std::optional<int> labels;       // labels the printer stored, when watched
    std::optional<int> labelsSent;   // labels the station sent towards it, when watched
    std::optional<int> replies;      // replies the line got, when watched
    std::optional<int> labelsPending; // labels the station keeps for its printer (none kept: unknown)
    double seconds = 0;
    // The line's figures at the end of the run, as the station window shows them.
    std::optional<FigurasInstantaneo> figures;
    std::optional<int> figuresLine;   // the line they are of; none: every line

    // The highest station record id now, to read the run's records after it.
    static qint64 lastRecord(const QString& databaseName);
    // Whose records a station counts on a database other stations share: its
    // line's, and those of boxes the database does not know (no line) that
    // its user wrote; every record when no line is given.
    struct Scope {
        std::optional<int> line;
        QString user;
    };
    // How many records of `scope` there are.
    static int countRecords(const QString& databaseName, const Scope& scope);
    // Reads the records of `scope` written after `afterRecord`.
    void readRecords(const QString& databaseName, qint64 afterRecord, const Scope& scope);

    // The day's figures of `line` (none: every line) at `now`, read from the
    // records as a station's run restores them.
    void readFigures(const QString& databaseName, std::optional<int> line, const QDateTime& now);

    // The labels the station `terminal` has still to print.
    void readPendingLabels(const QString& databaseName, const QString& terminal);

    // Every box message got its one record.
    bool complete() const;
    QStringList lines() const;
    QStringList figureLines() const;
};
