/*
 * Finds the operating system's device for a configured port name, tests whether it can be claimed,
 * keeps line settings in an INI file and recovers ports that stop reading. deviceName() builds on
 * systemLocation() to see whether a name exists. The recovery runs from the port's error signal:
 * the handler asks the line for its condition, then queues either a close or a resume on the event
 * loop, and both share one small state with the handler.
 */
#include "SerialDevice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace platform::serial {

namespace {

#ifndef Q_OS_WIN
// The entry of `directory` named `name`, ignoring case; empty when none.
QString matchIgnoringCase(const QString& directory, const QString& name)
{
    // An exact match wins, so names differing only in case stay distinct when both exist.
    if (QFileInfo::exists(directory + u'/' + name))
        return name;
    // Device nodes count as system entries for QDir; without QDir::System the devices would be
    // missing from the list.
    const QStringList entries = QDir(directory).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}
#endif

const QString kGroup = QStringLiteral("ComPort");

const char* const kKeepReadingName = "platform.serial.keepReading";

// True when the open port's line reports a hang-up or an error.
bool lineBroken(const QSerialPort& port)
{
#ifdef Q_OS_WIN
    Q_UNUSED(port);
    return false;
#else
    // The zero timeout only asks and does not wait. Hang-up and error flags come back in revents
    // even though just POLLIN is requested.
    pollfd line{int(port.handle()), POLLIN, 0};
    if (line.fd < 0 || ::poll(&line, 1, 0) < 0)
        return true;
    return (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#endif
}

void resumeIfSilenced(QSerialPort& port)
{
    // Checked anew because this runs from a timer: the port may have been closed or unplugged
    // since the error.
    if (!port.isOpen() || port.error() != QSerialPort::ResourceError || lineBroken(port))
        return;
    // With the error cleared, a second resume already queued finds nothing to do.
    port.clearError();
    // Setting the read buffer size arms the port's read notification again.
    port.setReadBufferSize(port.readBufferSize());
}

} // namespace

QString deviceName(const QString& configuredName)
{
#ifdef Q_OS_WIN
    return configuredName;
#else
    if (configuredName.isEmpty() || QFileInfo::exists(systemLocation(configuredName)))
        return configuredName;
    const bool absolute = configuredName.startsWith(u'/');
    const QStringList parts = configuredName.split(u'/', Qt::SkipEmptyParts);
    QString directory = absolute ? QStringLiteral("") : QStringLiteral("/dev");
    QStringList resolved;
    for (const QString& part : parts) {
        // Each part is sought in the directory matched so far: for "SERIAL/BY-ID" first SERIAL in
        // /dev, then BY-ID in /dev/serial.
        const QString match = matchIgnoringCase(directory.isEmpty() ? QStringLiteral("/") : directory, part);
        if (match.isEmpty())
            return configuredName;
        resolved << match;
        directory += u'/' + match;
    }
    // A relative result stays without "/dev/", which systemLocation() puts in front.
    return absolute ? u'/' + resolved.join(u'/') : resolved.join(u'/');
#endif
}

QString systemLocation(const QString& portName)
{
#ifdef Q_OS_WIN
    // Windows opens COM10 and above only with this prefix; lower numbers accept it too.
    return QStringLiteral("\\\\.\\") + portName;
#else
    if (portName.startsWith(u'/') || portName.startsWith(QLatin1String("./")) || portName.startsWith(QLatin1String("../")))
        return portName;
    // A slash inside the name does not make it a path: "pts/3" becomes "/dev/pts/3".
    return QStringLiteral("/dev/") + portName;
#endif
}

bool testExclusiveOpen(const QString& portName)
{
    if (portName.isEmpty())
        return false;
    const QString device = systemLocation(portName);
#ifdef Q_OS_WIN
    // The share mode 0 makes the open fail while another handle to the port exists.
    HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(device.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
#else
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only a terminal is a serial device; the claim is given back before closing.
    const bool claimed = ::isatty(fd) && ::ioctl(fd, TIOCEXCL) == 0;
    // The exclusive flag belongs to the terminal, not to this descriptor, so it could outlast the
    // close while another process has the device open.
    if (claimed)
        ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return claimed;
#endif
}

QStringList detectionCandidates()
{
    QStringList names;
#ifdef Q_OS_WIN
    for (int i = 1; i <= 20; ++i)
        names << QStringLiteral("COM%1").arg(i);
#else
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        names << info.portName();
    // Sorted as text, so ttyS10 comes before ttyS2. Sorting before the cut makes the choice of 20
    // independent of the order reported.
    std::sort(names.begin(), names.end());
    if (names.size() > 20)
        names.resize(20);
#endif
    return names;
}

bool saveSettings(const QSerialPort& port, const QString& iniFile)
{
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    ini.setValue(QStringLiteral("Port"), port.portName());
    ini.setValue(QStringLiteral("BaudRate"), port.baudRate());
    ini.setValue(QStringLiteral("DataBits"), int(port.dataBits()));
    ini.setValue(QStringLiteral("StopBits"), int(port.stopBits()));
    ini.setValue(QStringLiteral("Parity"), int(port.parity()));
    ini.setValue(QStringLiteral("FlowControl"), int(port.flowControl()));
    ini.endGroup();
    // setValue() only changes memory; the write happens here at the latest, so the status has to
    // be read afterwards.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool loadSettings(QSerialPort& port, const QString& iniFile)
{
    // QSettings treats a missing file as an empty one without an error, hence the separate test.
    if (!QFileInfo::exists(iniFile))
        return false;
    QSettings ini(iniFile, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError || !ini.childGroups().contains(kGroup))
        return false;
    ini.beginGroup(kGroup);
    bool ok = false;
    port.setPortName(ini.value(QStringLiteral("Port"), port.portName()).toString());
    // A missing, unreadable or out-of-range entry leaves that one setting as it was, and the load
    // still succeeds.
    if (const int baud = ini.value(QStringLiteral("BaudRate")).toInt(&ok); ok && baud > 0)
        port.setBaudRate(baud);
    if (const int bits = ini.value(QStringLiteral("DataBits")).toInt(&ok); ok && bits >= 5 && bits <= 8)
        port.setDataBits(QSerialPort::DataBits(bits));
    if (const int stop = ini.value(QStringLiteral("StopBits")).toInt(&ok); ok && stop >= 1 && stop <= 3)
        port.setStopBits(QSerialPort::StopBits(stop));
    // QSerialPort's parity values are 0 and 2 to 5; 1 is not among them.
    if (const int parity = ini.value(QStringLiteral("Parity")).toInt(&ok); ok && parity >= 0 && parity <= 5 && parity != 1)
        port.setParity(QSerialPort::Parity(parity));
    if (const int flow = ini.value(QStringLiteral("FlowControl")).toInt(&ok); ok && flow >= 0 && flow <= 2)
        port.setFlowControl(QSerialPort::FlowControl(flow));
    return true;
}

void keepReadingAfterSpuriousErrors(QSerialPort& port, std::function<void(const QString& reason)> lineLost)
{
    // Marked by a property, not a child: the port's children stay the caller's.
    if (port.property(kKeepReadingName).toBool())
        return;
    port.setProperty(kKeepReadingName, true);
    // A device that fails every read without reporting a hang-up is tried
    // again at most every kMinimumGapMs, not at the event loop's pace.
    constexpr qint64 kMinimumGapMs = 100;
    struct State {
        QElapsedTimer lastResume;
        bool closing = false;
        std::function<void(const QString&)> lineLost;
    };
    // Shared by the handler and the queued timers, so it lives as long as the last of them.
    auto state = std::make_shared<State>();
    state->lineLost = std::move(lineLost);
    // The lambdas hold a plain reference to the port. Naming the port as context as well drops the
    // connection and pending timers when it is destroyed.
    QObject::connect(&port, &QSerialPort::errorOccurred, &port, [&port, state](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
            return;
        // While a close is queued, further errors are ignored, so one break leads to one lineLost
        // call.
        if (!port.isOpen() || state->closing)
            return;
        // Neither closed nor switched on again from inside the port's own
        // read notification: on the next turn of the event loop.
        if (lineBroken(port)) {
            state->closing = true;
            // Taken now, because a later error could replace the text before the timer fires.
            const QString reason = port.errorString();
            QTimer::singleShot(0, &port, [&port, state, reason] {
                // Reset before the test, so a port closed by someone else meanwhile is watched
                // again once reopened.
                state->closing = false;
                if (!port.isOpen())
                    return;
                port.close();
                if (state->lineLost)
                    state->lineLost(reason);
            });
            return;
        }
        if (error != QSerialPort::ResourceError)
            return;
        // A resume 30 ms ago gives a wait of 70 ms; the first one, or one more than 100 ms later,
        // does not wait.
        const qint64 wait =
            state->lastResume.isValid() ? std::max<qint64>(0, kMinimumGapMs - state->lastResume.elapsed()) : 0;
        QTimer::singleShot(int(wait), &port, [&port, state] {
            state->lastResume.start();
            resumeIfSilenced(port);
        });
    });
}

} // namespace platform::serial
