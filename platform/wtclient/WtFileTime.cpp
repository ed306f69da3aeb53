#include "WtFileTime.h"

#include <ctime>

namespace wtclient {
namespace {
// File-time ticks from 1601-01-01 to 1970-01-01.
constexpr qint64 kUnixEpochTicks = 116444736000000000LL;
constexpr qint64 kTicksPerMsec = 10000;
constexpr double kMsecsPerDay = 86400000.0;
} // namespace

quint64 fileTimeTicks(const WTFileTime& time)
{
    return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

WTFileTime fileTimeFromTicks(quint64 ticks)
{
    return WTFileTime{uint32_t(ticks & 0xFFFFFFFFu), uint32_t(ticks >> 32)};
}

WTFileTime fileTimeFromDateTime(const QDateTime& time)
{
    const qint64 ticks = time.toMSecsSinceEpoch() * kTicksPerMsec + kUnixEpochTicks;
    return fileTimeFromTicks(ticks < 0 ? 0 : quint64(ticks));
}

QDateTime dateTimeFromFileTime(const WTFileTime& time)
{
    // Divide first: a file time's range exceeds what milliseconds times 10^4 can hold.
    const auto msecs = qint64(fileTimeTicks(time) / kTicksPerMsec) - kUnixEpochTicks / kTicksPerMsec;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

double dateNumberFromFileTime(const WTFileTime& time)
{
    const QDateTime utc = dateTimeFromFileTime(time);
    QDate date;
    qint64 msecsOfDay = 0;
#ifndef Q_OS_WIN
    // Through localtime_r, which reads the zone once, and without a local
    // QDateTime: a polling station converts every read's time stamp, and Qt's
    // local-time arithmetic looks the zone file up again each time.
    const qint64 msecs = utc.toMSecsSinceEpoch();
    const time_t seconds = time_t(msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000);
    tm partes{};
    if (localtime_r(&seconds, &partes)) {
        date = QDate(partes.tm_year + 1900, partes.tm_mon + 1, partes.tm_mday);
        msecsOfDay = ((partes.tm_hour * 60LL + partes.tm_min) * 60 + partes.tm_sec) * 1000 + (msecs - qint64(seconds) * 1000);
    }
#endif
    if (!date.isValid()) {
        const QDateTime local = utc.toLocalTime();
        date = local.date();
        msecsOfDay = local.time().msecsSinceStartOfDay();
    }
    const double days = double(QDate(1899, 12, 30).daysTo(date));
    const double fraction = double(msecsOfDay) / kMsecsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace wtclient
