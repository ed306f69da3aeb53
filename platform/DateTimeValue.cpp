/*
 * Converts a QDateTime to a fractional day count and back, going through Julian day numbers and
 * keeping the time to the millisecond.
 */
#include "DateTimeValue.h"

#include <cmath>

namespace platform {

namespace {
constexpr qint64 kMsecsPerDay = 86400000;
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
} // namespace

double dateTimeToDays(const QDateTime& value)
{
    const qint64 day = value.date().toJulianDay() - kEpochJulianDay;
    return double(day) + double(value.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
}

QDateTime daysToDateTime(double days)
{
    // floor() keeps the time part positive before the epoch: -0.25 splits into -1 and 0.75, which
    // is 18:00 on 29 December 1899.
    double whole = std::floor(days);
    qint64 msecs = std::llround((days - whole) * double(kMsecsPerDay));
    if (msecs >= kMsecsPerDay) { // rounding reached the next midnight
        whole += 1;
        msecs -= kMsecsPerDay;
    }
    const QDate date = QDate::fromJulianDay(kEpochJulianDay + qint64(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace platform
