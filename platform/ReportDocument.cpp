/*
 * Turns a report description into pages painted on a PDF file or a printer. Construction runs the
 * hook, copies the report and paginates the copy; painting then only reads that result. Both free
 * functions set up a device and send a temporary document through the same page loop.
 */
#include "ReportDocument.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "ReportRenderer.h"

namespace platform::report {

ReportDocument::ReportDocument(Report& report, const QDateTime& printedAt)
    : printedAt_(printedAt)
{
    if (report.beforePrint)
        report.beforePrint(report);
    // Copied after the hook, so what it filled in is both measured and painted.
    report_ = report;
    layout_ = paginate(report_);
}

void ReportDocument::paintPage(QPainter& painter, int index, const QRectF& target) const
{
    platform::report::paintPage(painter, report_, layout_, index, printedAt_, target);
}

bool ReportDocument::printTo(QPagedPaintDevice& device) const
{
    // The report has its own margins: the device's page is used whole. A
    // printer that refuses the page keeps its own, and the report is fitted to it.
    device.setPageLayout(QPageLayout(report_.pageSize, report_.orientation, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // A 612 x 792 page on a 1224 x 1700 device becomes 1224 x 1584, leaving the strip below blank.
    const QSizeF fitted = pageSizePt().scaled(QSizeF(device.width(), device.height()),
                                              Qt::KeepAspectRatio);
    const QRectF target(QPointF(0, 0), fitted);
    for (int index = 0; index < pageCount(); ++index) {
        // begin() has already opened the first page.
        if (index > 0 && !device.newPage())
            return false;
        paintPage(painter, index, target);
    }
    return painter.end();
}

bool printToPdf(Report& report, const QString& path)
{
    QPdfWriter writer(path);
    writer.setTitle(report.header.title);
    writer.setCreator(report.footer.text);
    return ReportDocument(report).printTo(writer);
}

bool print(Report& report, QPrinter& printer)
{
    printer.setFullPage(true);
    if (printer.docName().isEmpty())
        printer.setDocName(report.header.title);
    return ReportDocument(report).printTo(printer);
}

}  // namespace platform::report
