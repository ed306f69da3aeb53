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

// Who owns the enterprise database on the server and who works in it.
struct Roles {
    QString owner = QStringLiteral("korva_owner");     // owns every object; never logs in
    QString station = QStringLiteral("korva_station"); // the stations' login
};

// Sets up the enterprise database named by `admin` on a running server,
// connecting as `admin` (a role that may create databases, roles and the
// orafce extension): the owner role and the station login role when missing,
// the database (owned by the owner) when missing, the orafce extension, the
// schemas from the stand-in's scripts written for the server, the package
// functions and the demo data when asked (as the owner, skipped when the
// schemas are there already), and the station role's rights: only what the
// module uses. The station role's password (when given) is sent as a
// SCRAM-SHA-256 verifier, never in clear; the role password of the
// deployment (DeploymentSettings.h) is stored hashed. Running it again keeps
// the data and sets the password and the rights again. Throws
// platform::DatabaseError.
void provision(const Address& admin, const Roles& roles, const QString& stationPassword, bool withDemoData);

// The SCRAM-SHA-256 verifier the server stores for `password`.
QString scramVerifier(const QString& password);

// True when the database holds the enterprise schemas already. Throws
// platform::DatabaseError when the server cannot be reached.
bool hasEnterpriseSchemas(const Address& address);

// What every connection to the server does first: its session's clock zone,
// its session-private tables and the enterprise user it works for (what the
// SQL function USER answers). Throws platform::DatabaseError.
void prepareConnection(QSqlDatabase& db, const QString& enterpriseUser);

// The host's session on the server: opens connection `connectionName` as
// `address`'s login, working for `enterpriseUser`, and fills `session` so the
// module adopts it and opens its own per-thread connections (named
// `applicationName` on the server, for its statistics). Throws
// platform::DatabaseError.
QSqlDatabase openHostSession(const Address& address, const QString& connectionName, const QString& enterpriseUser,
                             platform::HostSession& session,
                             const QString& applicationName = QStringLiteral("korva"));

} // namespace enterprise::server
