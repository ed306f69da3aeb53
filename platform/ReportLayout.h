#pragma once
#include <QList>
#include <QRectF>
#include <QSizeF>

#include "Report.h"

class QFont;

namespace platform::report {

// Page geometry in points, origin at the page's top-left corner.

struct PlacedRow {
    int record = 0;  // index into Report::rows
    QRectF rect;     // the whole row; never split across pages
    QList<QList<qreal>> lineHeights;  // per column, the height of each line of its cell
};

struct PageLayout {
    QRectF header;        // the whole header band above the column titles
    QRectF logo;          // empty when the logo is not visible
    QRectF headerText;    // title and header lines, centred on the page
    QRectF columnTitles;  // repeated on every page
    QRectF body;          // the space the rows share
    QRectF footer;
    QList<PlacedRow> rows;
};

struct ReportLayout {
    QSizeF pageSize;
    QList<qreal> columnEdges;  // left edge of each column, then the right edge of the last
    QList<PageLayout> pages;   // at least one, even without rows
};

// Lays the report's rows onto pages: as many whole rows as fit in each
// page's body, in order. A row taller than the body gets a page of its own
// and is clipped there.
ReportLayout paginate(const Report& report);

// Shared by the paginator and the renderer so both measure the same text.
QFont layoutFont(const QFont& font);
QRectF textBox(const QFont& font, qreal width, const QString& text, int flags);
QList<qreal> cellLineHeights(const QFont& font, qreal width, const ReportCell& cell);

constexpr qreal cellPaddingPt = 2;

}  // namespace platform::report
