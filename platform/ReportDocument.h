#pragma once
#include <QDateTime>
#include <QRectF>
#include <QString>

#include "Report.h"
#include "ReportLayout.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace platform::report {

// One production of a report: its before-print hook has run, its print date
// is fixed and its rows are laid out on pages. It keeps its own copy of the
// report, so later changes to the description do not reach it.
class ReportDocument {
public:
    ReportDocument() = default;  // no pages
    explicit ReportDocument(Report& report,
                            const QDateTime& printedAt = QDateTime::currentDateTime());

    int pageCount() const { return int(layout_.pages.size()); }
    QSizeF pageSizePt() const { return layout_.pageSize; }
    const ReportLayout& layout() const { return layout_; }
    const Report& report() const { return report_; }
    const QDateTime& printedAt() const { return printedAt_; }

    // Page `index` (0-based) into `target`, in the painter's coordinates.
    void paintPage(QPainter& painter, int index, const QRectF& target) const;

    // Every page, one device page each; false when the device cannot be painted on.
    bool printTo(QPagedPaintDevice& device) const;

private:
    Report report_;
    QDateTime printedAt_;
    ReportLayout layout_;
};

// Produce the report and write it as a PDF file; false when the file cannot be written.
bool printToPdf(Report& report, const QString& path);

// Produce the report and print it on `printer` (any output format it is set to).
bool print(Report& report, QPrinter& printer);

}  // namespace platform::report
