#pragma once
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>

// Tabular reports drawn onto pages: a header band (title, logo, column
// titles), one detail row per record and a footer band on every page.
//
// A two-column report whose first column stacks two lines per record:
//
//   platform::report::Report report;
//   report.header.title = QStringLiteral("Tabela de códigos");
//   report.header.logoVisible = true;
//   report.columns = {{QStringLiteral("Código"), 1}, {QStringLiteral("Descrição"), 2}};
//   for (const auto& r : records)
//       report.rows.append({{r.line1, r.line2}, {r.description}});
//   report.footer.text = QStringLiteral("Nome do sistema");
//   report.beforePrint = [this](platform::report::Report& rep) {
//       if (rep.header.logoVisible && !logoLoaded) { logoLoaded = true; rep.header.logo = loadLogo(); }
//   };
//   TF_Preview preview(this);
//   preview.Execute(report);          // or printToPdf(report, path) / print(report, printer)
namespace platform::report {

// One cell: its lines stacked top to bottom, each wrapping within the column.
using ReportCell = QStringList;
// One record: one cell per column.
using ReportRow = QList<ReportCell>;

struct ReportColumn {
    QString title;
    qreal stretch = 1;  // share of the printable width against the other columns
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct ReportHeader {
    QString title;
    QStringList lines;  // under the title (e.g. company, period)
    QImage logo;
    // A visible logo keeps its box even while the image is empty, so the
    // layout does not depend on whether a logo could be loaded.
    bool logoVisible = false;
    qreal logoHeightPt = 36;
};

struct ReportFooter {
    QString text;                                        // fixed text, centred
    QString pageFormat = QStringLiteral("Página %1 de %2");  // %1 page, %2 page count
    QString printedFormat = QStringLiteral("%1");        // %1 print date and time
    QString dateTimeFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");
};

// Font sizes are taken in whole points so that the layout is the same on
// every device and at every zoom.
struct ReportFonts {
    QFont title = boldFont(14);
    QFont headerLines = plainFont(9);
    QFont columnTitles = boldFont(9);
    QFont detail = plainFont(9);
    QFont footer = plainFont(8);

    static QFont plainFont(int points)
    {
        QFont font(QStringLiteral("Sans Serif"));
        font.setPointSize(points);
        return font;
    }
    static QFont boldFont(int points)
    {
        QFont font = plainFont(points);
        font.setBold(true);
        return font;
    }
};

// The description of a report; the caller owns it and its rows.
struct Report {
    QPageSize pageSize{QPageSize::Letter};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{6.35, 6.35, 6.35, 6.35};

    ReportHeader header;
    QList<ReportColumn> columns;
    QList<ReportRow> rows;
    ReportFooter footer;
    ReportFonts fonts;

    // Runs each time the report is produced (previewed, printed), before the
    // pages are laid out: the place to fill what is costly to get (a logo).
    std::function<void(Report&)> beforePrint;

    // Page size in points, with the orientation applied.
    QSizeF pageSizePt() const
    {
        const QSizeF size = pageSize.size(QPageSize::Point);
        return orientation == QPageLayout::Landscape ? size.transposed() : size;
    }
};

}  // namespace platform::report
