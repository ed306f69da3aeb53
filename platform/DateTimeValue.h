#pragma once
#include <QDateTime>

// Dates travel as day counts from 30 December 1899 with the time as the
// fraction, the way the enterprise system counts them.
namespace platform {

double dateTimeToDays(const QDateTime& value);
QDateTime daysToDateTime(double days);

} // namespace platform
