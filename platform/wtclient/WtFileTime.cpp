#include "WtFileTime.h"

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
    const QDateTime local = dateTimeFromFileTime(time).toLocalTime();
    const double days = double(QDate(1899, 12, 30).daysTo(local.date()));
    const double fraction = local.time().msecsSinceStartOfDay() / kMsecsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace wtclient
