#pragma once
// File times (100 ns since 1601, UTC) and the date-time numbers of the enterprise system
// (days since 30 December 1899, local time, the time as the fraction).
#include "WTClientApi.h"

#include <QDateTime>
#include <QtGlobal>

namespace wtclient {

quint64 fileTimeTicks(const WTFileTime& time);
WTFileTime fileTimeFromTicks(quint64 ticks);
WTFileTime fileTimeFromDateTime(const QDateTime& time);
QDateTime dateTimeFromFileTime(const WTFileTime& time);
// Local time; before 1899-12-30 the day count is negative and the time fraction still
// counts forward, as such date-time numbers do.
double dateNumberFromFileTime(const WTFileTime& time);

} // namespace wtclient
