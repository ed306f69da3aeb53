#pragma once
#include "Database.h"

#include <QString>
#include <QStringList>

// What the host does with its own session before it loads the module.
namespace host {

// The connection parameters of the host's session, "NAME=value" each; the
// password parameter comes from the environment (KORVA_DB_PASSWORD).
QStringList sessionParameters(const QString& directory, const QString& user, int language, int company);

// Leaves the parameters for the module as "*BDE*" rows of korva.korva_session,
// numbered in order. Runs on the host's database component `databaseName`.
void leaveSessionParameters(const QString& databaseName, const QStringList& parameters);

// Counts the "*BDE*" rows still waiting.
int pendingSessionParameters(const QString& databaseName);

} // namespace host
