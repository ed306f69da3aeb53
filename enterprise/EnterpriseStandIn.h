#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "Database.h"

// The enterprise database stand-in: its scripts, its package bodies and the
// host-side opening of a stand-in database.
namespace enterprise {

// Registers the package functions and procedures with the stand-in, once per
// process copy of the platform layer. Idempotent.
void installPackages();

// Schema scripts, in the order they run (Qt resource paths).
QStringList schemaScripts();
// Demo data scripts (Qt resource paths).
QStringList demoScripts();

// Creates a database directory with the schemas only, or with the demo data
// too. The role password (see DeploymentSettings.h) is stored hashed. Throws
// platform::DatabaseError.
void createDatabase(const QString& directory, bool withDemoData);

// The host's session on a stand-in directory: opens connection
// `connectionName` for `user` and fills `session` so the module can adopt it
// and open its own per-thread connections. Throws platform::DatabaseError.
QSqlDatabase openHostSession(const QString& directory, const QString& connectionName,
                             const QString& user, platform::HostSession& session);

} // namespace enterprise
