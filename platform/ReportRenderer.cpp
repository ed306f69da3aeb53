/*
 * Paints one laid-out page into a rectangle of a painter. paintPage() maps page points onto the
 * target, sets the clip and the pen, and then draws header, column titles, rows and footer at the
 * positions the layout fixed. Row heights are not measured again here, so the report passed in
 * must be the one the layout was made from.
 */
#include "ReportRenderer.h"

#include <QPainter>

namespace platform::report {

namespace {

constexpr qreal rulePt = 0.5;
const QColor rowRuleColor(200, 200, 200);

void paintHeader(QPainter& painter, const Report& report, const PageLayout& page)
{
    const ReportHeader& header = report.header;
    if (!page.logo.isEmpty() && !header.logo.isNull()) {
        // Fits the image into the box by its proportions, against the top-left corner: 200 x 100
        // pixels in a 108 x 36 box are drawn 72 x 36.
        const QSizeF size = QSizeF(header.logo.size()).scaled(page.logo.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(page.logo.topLeft(), size), header.logo);
    }

    QRectF text = page.headerText;
    if (!header.title.isEmpty()) {
        const QFont font = layoutFont(report.fonts.title);
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        const qreal height = textBox(font, text.width(), header.title, flags).height();
        painter.setFont(font);
        painter.drawText(QRectF(text.left(), text.top(), text.width(), height), flags, header.title);
        // The remaining text area now starts below the title, so the header lines stack under it.
        text.setTop(text.top() + height);
    }
    const QFont linesFont = layoutFont(report.fonts.headerLines);
    painter.setFont(linesFont);
    for (const QString& line : header.lines) {
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        // linesFont has already been through layoutFont(); the second pass inside
        // cellLineHeights() keeps its size, so this height equals the one the layout reserved.
        const qreal height = cellLineHeights(linesFont, text.width(), {line}).value(0);
        painter.drawText(QRectF(text.left(), text.top(), text.width(), height), flags, line);
        text.setTop(text.top() + height);
    }
}

void paintColumnTitles(QPainter& painter, const Report& report, const ReportLayout& layout,
                       const PageLayout& page)
{
    // Without columns the band is 0 high, and neither titles nor rules are drawn.
    if (page.columnTitles.isEmpty())
        return;
    painter.setFont(layoutFont(report.fonts.columnTitles));
    for (int i = 0; i < report.columns.size(); ++i) {
        const ReportColumn& column = report.columns[i];
        const QRectF cell(layout.columnEdges[i], page.columnTitles.top(),
                          layout.columnEdges[i + 1] - layout.columnEdges[i],
                          page.columnTitles.height());
        painter.drawText(cell.adjusted(cellPaddingPt, cellPaddingPt, -cellPaddingPt, -cellPaddingPt),
                         int(column.alignment) | Qt::AlignVCenter | Qt::TextWordWrap, column.title);
    }
    painter.drawLine(page.columnTitles.topLeft(), page.columnTitles.topRight());
    painter.drawLine(page.columnTitles.bottomLeft(), page.columnTitles.bottomRight());
}

void paintRows(QPainter& painter, const Report& report, const ReportLayout& layout,
               const PageLayout& page)
{
    const QFont font = layoutFont(report.fonts.detail);
    painter.save();
    // Only a row taller than the whole body reaches past it.
    painter.setClipRect(page.body, Qt::IntersectClip);
    painter.setFont(font);
    for (const PlacedRow& placed : page.rows) {
        const ReportRow& row = report.rows[placed.record];
        for (int i = 0; i < report.columns.size(); ++i) {
            const qreal left = layout.columnEdges[i] + cellPaddingPt;
            const qreal width = layout.columnEdges[i + 1] - layout.columnEdges[i] - 2 * cellPaddingPt;
            const int flags = int(report.columns[i].alignment) | Qt::AlignTop | Qt::TextWordWrap;
            // A short record gives an empty cell here just as in the layout, so the cell and its
            // heights have the same number of lines.
            const ReportCell cell = row.value(i);
            const QList<qreal>& heights = placed.lineHeights[i];
            qreal y = placed.rect.top() + cellPaddingPt;
            for (int line = 0; line < cell.size(); ++line) {
                painter.drawText(QRectF(left, y, width, heights[line]), flags, cell[line]);
                y += heights[line];
            }
        }
        // The grey pen must be undone before the next row, whose text uses the page's black pen.
        painter.save();
        painter.setPen(QPen(rowRuleColor, rulePt));
        painter.drawLine(placed.rect.bottomLeft(), placed.rect.bottomRight());
        painter.restore();
    }
    painter.restore();
}

void paintFooter(QPainter& painter, const Report& report, const ReportLayout& layout, int index,
                 const QDateTime& printedAt)
{
    const QRectF footer = layout.pages[index].footer;
    painter.drawLine(footer.topLeft(), footer.topRight());
    painter.setFont(layoutFont(report.fonts.footer));
    // The band is one text line plus padding above and below; not taking off the bottom padding
    // gives the text a little spare room.
    const QRectF text = footer.adjusted(cellPaddingPt, cellPaddingPt, -cellPaddingPt, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop,
                     pageNumberText(report, index + 1, int(layout.pages.size())));
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, report.footer.text);
    painter.drawText(text, Qt::AlignRight | Qt::AlignTop, printedText(report, printedAt));
}

}  // namespace

QString pageNumberText(const Report& report, int page, int pageCount)
{
    // arg() replaces the lowest-numbered marker left, so the page goes in before the count: for
    // page 2 of 5, "Página %1 de %2" becomes "Página 2 de %2" and then "Página 2 de 5".
    return report.footer.pageFormat.arg(page).arg(pageCount);
}

QString printedText(const Report& report, const QDateTime& printedAt)
{
    return report.footer.printedFormat.arg(printedAt.toString(report.footer.dateTimeFormat));
}

void paintPage(QPainter& painter, const Report& report, const ReportLayout& layout, int index,
               const QDateTime& printedAt, const QRectF& target)
{
    // An empty page size would make the scale below divide by zero.
    if (index < 0 || index >= layout.pages.size() || layout.pageSize.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    // From here on one unit is one page point: a 612 x 792 page in a 1224 x 1584 target is scaled
    // by 2. The two factors are independent, so a target of other proportions stretches the page.
    painter.scale(target.width() / layout.pageSize.width(), target.height() / layout.pageSize.height());
    painter.setClipRect(QRectF(QPointF(0, 0), layout.pageSize), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(QPen(Qt::black, rulePt));

    const PageLayout& page = layout.pages[index];
    paintHeader(painter, report, page);
    paintColumnTitles(painter, report, layout, page);
    paintRows(painter, report, layout, page);
    paintFooter(painter, report, layout, index, printedAt);
    painter.restore();
}

}  // namespace platform::report
