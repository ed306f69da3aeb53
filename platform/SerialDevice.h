#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QSerialPort;

// Serial devices as this machine names them. The module stores port names the
// way the enterprise system does (upper case, "COM3" on Windows terminals);
// these helpers turn them into the operating system's devices.
namespace platform::serial {

// The name to give a QSerialPort for a configured port name. On Windows the
// name is used as it is ("COM3"). On Linux device names are case-sensitive but
// the configured name arrives upper-cased, so a name that does not exist as
// written is matched case-insensitively against the devices, path component
// by path component ("TTYUSB0" -> "ttyUSB0", "/DEV/PTS/3" -> "/dev/pts/3").
// A name without a match is returned unchanged.
QString deviceName(const QString& configuredName);

// The device path of a port name ("\\.\COM12" on Windows, "/dev/ttyS0" on Linux).
QString systemLocation(const QString& portName);

// Opens the device for reading and writing, without sharing, existing devices
// only, and closes it at once: true when that was possible. On Linux the open
// is O_RDWR | O_NOCTTY and the exclusive claim (TIOCEXCL) is released again
// before closing, so the test never leaves the line locked. A port another
// process holds exclusively (as QSerialPort does) fails with EBUSY, except for
// root, whom the kernel lets through.
bool testExclusiveOpen(const QString& portName);

// Where scale detection looks after the configured port. On Windows the names
// "COM1" to "COM20". On Linux there are no COM names: the list is the system's
// serial devices as QSerialPortInfo reports them (ttyS*, ttyUSB*, ttyACM*, ...),
// sorted by name, at most 20 of them. Pseudo-terminals are not listed.
QStringList detectionCandidates();

// Keeps a port reading after a failed read that is not the device's fault,
// and lets go of a device that is gone.
//
// A read that finds no data (the input was purged between the event loop's
// readiness poll and the read, as clear() can do) returns nothing; when the
// thread's last error code happens to be EAGAIN, Qt reports ResourceError and
// stops watching the port, which then stays open and silent. With this
// installed, reading is switched on again on the next turn of the port's
// event loop, without closing the port (which would drop its control lines).
// A port is switched on again at most every 100 ms.
//
// A line that reports a hang-up or an error (a device unplugged, a
// pseudo-terminal whose other side went away) reads nothing ever again, yet
// the event loop would be woken for it without pause: such a port is closed
// on the next turn of its event loop, and `lineLost` (when given) is told
// why. Installing it more than once is harmless (the first callback stays).
void keepReadingAfterSpuriousErrors(QSerialPort& port, std::function<void(const QString& reason)> lineLost = {});

// PORT.INI: a port's name and line settings in an INI file (group "ComPort").
// Saving returns false when the file cannot be written; loading leaves the
// port unchanged when the file or its group is missing and returns false.
bool saveSettings(const QSerialPort& port, const QString& iniFile);
bool loadSettings(QSerialPort& port, const QString& iniFile);

} // namespace platform::serial
