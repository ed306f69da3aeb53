/*
 * Works out in points where everything on a page goes, before anything is painted. Column edges
 * and the logo's width are needed first, because titles, header text and cells wrap to widths
 * taken from them. paginate() builds one frame of bands from the measured heights and then stacks
 * the rows into copies of it. The renderer repeats the same fonts, widths and padding, so a change
 * to one of them here has to be made there too.
 */
#include "ReportLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <numeric>
#include <utility>

namespace platform::report {

namespace {

constexpr qreal pointsPerMm = 72.0 / 25.4;
constexpr qreal bandGapPt = 4;
// Rounding in the text metrics must not push a row that fits onto the next page.
constexpr qreal fitTolerancePt = 0.01;

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(layoutFont(font)).height();
}

// Shares the width out by stretch. A negative stretch counts as 0, and when the sum is 0 the
// columns get equal parts. With left 18, width 576 and stretches 1 and 2 the edges are 18, 210 and
// 594.
QList<qreal> columnEdges(const Report& report, qreal left, qreal width)
{
    QList<qreal> edges{left};
    qreal total = 0;
    for (const ReportColumn& column : report.columns)
        total += std::max<qreal>(column.stretch, 0);
    qreal x = left;
    for (const ReportColumn& column : report.columns) {
        const qreal share = total > 0 ? std::max<qreal>(column.stretch, 0) / total
                                      : 1.0 / report.columns.size();
        x += width * share;
        edges.append(x);
    }
    if (report.columns.isEmpty())
        edges.append(left + width);
    // Rounding in the running sum must not leave the last edge beside the right margin.
    edges.last() = left + width;
    return edges;
}

qreal logoWidth(const Report& report, qreal contentWidth)
{
    if (!report.header.logoVisible)
        return 0;
    // Three times as wide as high, up to a quarter of the content: a height of 36 in 576 points
    // gives min(108, 144) = 108. The quarter leaves at least half the width for the text, since as
    // much is kept free on the right.
    return std::min(3 * report.header.logoHeightPt, contentWidth / 4);
}

// The width must be the one headerText gets, or the text would wrap differently when painted.
qreal headerHeight(const Report& report, qreal width)
{
    const ReportHeader& header = report.header;
    qreal text = 0;
    if (!header.title.isEmpty())
        text += textBox(report.fonts.title, width, header.title, Qt::TextWordWrap).height();
    for (const qreal line : cellLineHeights(report.fonts.headerLines, width, header.lines))
        text += line;
    const qreal logo = header.logoVisible ? header.logoHeightPt : 0;
    return std::max(text, logo) + bandGapPt;
}

qreal columnTitlesHeight(const Report& report, const QList<qreal>& edges)
{
    if (report.columns.isEmpty())
        return 0;
    qreal height = lineHeight(report.fonts.columnTitles);
    for (int i = 0; i < report.columns.size(); ++i) {
        const qreal width = edges[i + 1] - edges[i] - 2 * cellPaddingPt;
        height = std::max(height, textBox(report.fonts.columnTitles, width,
                                          report.columns[i].title, Qt::TextWordWrap)
                                      .height());
    }
    return height + 2 * cellPaddingPt;
}

QList<QList<qreal>> rowLineHeights(const Report& report, const ReportRow& row, const QList<qreal>& edges)
{
    QList<QList<qreal>> heights;
    for (int i = 0; i < report.columns.size(); ++i) {
        const qreal width = edges[i + 1] - edges[i] - 2 * cellPaddingPt;
        // value() gives an empty cell when the record has fewer cells than the report has columns.
        heights.append(cellLineHeights(report.fonts.detail, width, row.value(i)));
    }
    return heights;
}

// The tallest cell decides; a record without text still takes one detail line plus padding.
qreal rowHeight(const Report& report, const QList<QList<qreal>>& lineHeights)
{
    qreal height = lineHeight(report.fonts.detail);
    for (const QList<qreal>& lines : lineHeights)
        height = std::max(height, std::accumulate(lines.begin(), lines.end(), qreal(0)));
    return height + 2 * cellPaddingPt;
}

}  // namespace

QFont layoutFont(const QFont& font)
{
    // Pixel sizes in page points: metrics no longer depend on the screen,
    // and the painter's scale does the rest.
    QFont result(font);
    // pointSizeF() is -1 for a font set in pixels, so a font that has already been through here
    // keeps its size when passed again.
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
    result.setPixelSize(std::max(1, qRound(points)));
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

QRectF textBox(const QFont& font, qreal width, const QString& text, int flags)
{
    const QFontMetricsF metrics(layoutFont(font));
    // The height is large enough not to limit wrapped text. The width stays at 1 or more because
    // padding can use up a narrow column.
    return metrics.boundingRect(QRectF(0, 0, std::max<qreal>(width, 1), 1e6), flags, text);
}

QList<qreal> cellLineHeights(const QFont& font, qreal width, const ReportCell& cell)
{
    const qreal single = lineHeight(font);
    QList<qreal> heights;
    for (const QString& line : cell)
        heights.append(std::max(single, textBox(font, width, line, Qt::TextWordWrap).height()));
    return heights;
}

ReportLayout paginate(const Report& report)
{
    ReportLayout layout;
    layout.pageSize = report.pageSizePt();
    const QMarginsF& mm = report.marginsMm;
    const QRectF content = QRectF(QPointF(0, 0), layout.pageSize)
                               .marginsRemoved(QMarginsF(mm.left() * pointsPerMm,
                                                         mm.top() * pointsPerMm,
                                                         mm.right() * pointsPerMm,
                                                         mm.bottom() * pointsPerMm));
    layout.columnEdges = columnEdges(report, content.left(), content.width());

    // Every page has the same bands; only the rows differ.
    PageLayout frame;
    // The text keeps clear of the logo on both sides so that it stays centred on the page.
    const qreal logo = logoWidth(report, content.width());
    const qreal textWidth = content.width() - 2 * logo;
    frame.header = QRectF(content.left(), content.top(), content.width(),
                          headerHeight(report, textWidth));
    if (report.header.logoVisible)
        frame.logo = QRectF(content.left(), content.top(), logo, report.header.logoHeightPt);
    frame.headerText = QRectF(content.left() + logo, content.top(), textWidth,
                              frame.header.height() - bandGapPt);
    frame.columnTitles = QRectF(content.left(), frame.header.bottom(), content.width(),
                                columnTitlesHeight(report, layout.columnEdges));
    const qreal footerHeight = lineHeight(report.fonts.footer) + 2 * cellPaddingPt;
    frame.footer = QRectF(content.left(), content.bottom() - footerHeight, content.width(),
                          footerHeight);
    // Tall bands can use up the page; the body is then 0 high, not negative.
    frame.body = QRectF(content.left(), frame.columnTitles.bottom(), content.width(),
                        std::max<qreal>(0, frame.footer.top() - frame.columnTitles.bottom()));

    layout.pages.append(frame);
    qreal y = frame.body.top();
    for (int record = 0; record < report.rows.size(); ++record) {
        QList<QList<qreal>> lineHeights = rowLineHeights(report, report.rows[record], layout.columnEdges);
        const qreal height = rowHeight(report, lineHeights);
        // The first row of a page is placed whatever its height; otherwise a row taller than the
        // body would leave an empty page before it. With a body from 100 to 700 and rows 250 high,
        // two rows land at 100 and 350, and the third, which would end at 850, goes to 100 on the
        // next page.
        if (!layout.pages.last().rows.isEmpty()
            && y + height > frame.body.bottom() + fitTolerancePt) {
            layout.pages.append(frame);
            y = frame.body.top();
        }
        layout.pages.last().rows.append(
            {record, QRectF(content.left(), y, content.width(), height), std::move(lineHeights)});
        y += height;
    }
    return layout;
}

}  // namespace platform::report
