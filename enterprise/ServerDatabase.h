#pragma once
#include <QSqlDatabase>
#include <QString>

#include "Database.h"

// The enterprise database on a database server (PostgreSQL with the orafce
// extension), built from the same scripts as the stand-in: for several
// stations sharing one database.
namespace enterprise::server {

inline constexpr const char* kDriver = "QPSQL";

// Where the server is and who connects.
struct Address {
    QString host;       // host name, or the folder of the server's Unix socket
    int port = -1;      // -1: the driver's default
    QString database;
    QString user;
    QString password;
};

// postgresql://[user[:password]@][host][:port]/database[?host=/socket/folder]
// (postgres:// alike). False, with `error` set, for anything else.
bool parseUri(const QString& uri, Address& address, QString& error);

// Builds the enterprise database in the (empty) database `admin` names,
// connecting as its owner: the orafce extension, the schemas from the
// stand-in's scripts written for the server, the package functions, the
// demo data when asked, login roles for the database users the data names,
// and the role password (see DeploymentSettings.h), stored hashed. Throws
// platform::DatabaseError.
void createDatabase(const Address& admin, bool withDemoData);

// True when the database holds the enterprise schemas already. Throws
// platform::DatabaseError when the server cannot be reached.
bool hasEnterpriseSchemas(const Address& address);

// What every connection to the server does first: its session's clock zone
// and its session-private tables. Throws platform::DatabaseError.
void prepareConnection(QSqlDatabase& db);

// The host's session on the server: opens connection `connectionName` and
// fills `session` so the module adopts it and opens its own per-thread
// connections. Throws platform::DatabaseError.
QSqlDatabase openHostSession(const Address& address, const QString& connectionName,
                             platform::HostSession& session);

} // namespace enterprise::server
