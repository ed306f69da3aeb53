#pragma once
#include <QString>
#include <QStringList>

// Settings of a deployment that must not live in the code.
namespace platform::deployment {

// The password of the database role the module enables after connecting.
// Read from the environment variable KORVA_ROLE_PASSWORD, else from the
// deployment file (settingsFile(), [database] role_password). Empty when unset.
QString rolePassword();

// The connection a database component opens with its own parameters (when it
// has not adopted the host's session): "SERVER NAME=", "USER NAME=" and
// "PASSWORD=" lines from the deployment file ([database] server_name,
// user_name, password), only those that are set.
QStringList fallbackConnectionParams();

// The database server the stations of this deployment share, as a URI
// (postgresql://...): [database] server of the deployment file; empty when
// the station runs on the embedded stand-in.
QString serverUri();

// Stores the role password in the deployment file (readable by its owner only).
void storeRolePassword(const QString& password);

// A fresh password of 29 upper-case letters and digits.
QString generateRolePassword();

// How long a line controller's link must stay quiet before a text it sent
// without a line end (and not shaped as a whole box message) counts as
// complete: [station] controller_quiet_ms of the deployment file, 500 ms when
// unset or not a number from kControllerQuietMinMs to 10000.
constexpr int kControllerQuietMinMs = 500;
int controllerQuietMs();

// How many complete texts one controller connection may have waiting to be
// taken: [station] controller_queue_texts, 32 when unset or not a number
// from 1 to 10000. More are dropped.
int controllerQueueTexts();

// How many controller connections the station's server keeps at once:
// [station] controller_max_connections, 16 when unset or not a number from 1
// to 1000. A new one beyond that closes the one idle longest.
int controllerMaxConnections();

// The address the station's controller server listens on: [station]
// controller_listen_address, every interface when unset or not an address.
QString controllerListenAddress();

// Whether a run that ended on a failure (the database, a device) is started
// again by itself, after a pause that grows while the failures go on:
// [station] restart_after_failure (true or false, default false).
bool restartAfterFailure();

// The controller addresses allowed to connect: [station]
// controller_allowed_peers, separated by commas or spaces; empty allows any.
QStringList controllerAllowedPeers();

// How long a label may take to reach a printer port (open and write) before
// it counts as not printed: [station] printer_port_timeout_ms, 3000 ms when
// unset or not a number from 100 to 60000.
int printerPortTimeoutMs();

// The deployment file: $KORVA_STATION_SETTINGS, else
// <user config dir>/Brevanta/ProducaoAutomatica.ini
QString settingsFile();

} // namespace platform::deployment
