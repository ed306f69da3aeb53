#pragma once
#include <QDateTime>
#include <QRectF>

#include "Report.h"
#include "ReportLayout.h"

class QPainter;

namespace platform::report {

// Paints page `index` (0-based) of a laid-out report into `target`, a
// rectangle in the painter's coordinates: any device, any scale. The page's
// paper is left to the caller; `printedAt` is the date the footer shows.
void paintPage(QPainter& painter, const Report& report, const ReportLayout& layout, int index,
               const QDateTime& printedAt, const QRectF& target);

// The footer's texts for one page.
QString pageNumberText(const Report& report, int page, int pageCount);
QString printedText(const Report& report, const QDateTime& printedAt);

}  // namespace platform::report
