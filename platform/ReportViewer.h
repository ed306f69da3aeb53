#pragma once
#include <QAbstractScrollArea>
#include <QColor>

#include "ReportDocument.h"

class QPrinter;

namespace platform::report {

// Shows one page of a produced report at a time, with zoom, page
// navigation and scrolling within the page.
class ReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    // Pixels one scroll step moves.
    static constexpr int scrollStep = 20;

    explicit ReportViewer(QWidget* parent = nullptr);

    // The report to show (not owned); it is produced by produce().
    void setReport(Report* report);
    Report* report() const { return report_; }

    // Runs the report (its before-print hook, the layout) and shows page 1.
    void produce();
    bool isProduced() const { return produced_; }
    const ReportDocument& document() const { return document_; }

    // Produces the report anew on `printer`; false when it cannot be printed.
    bool print(QPrinter& printer);

    void setZoomSetting(ZoomSetting setting);
    ZoomSetting zoomSetting() const { return zoomSetting_; }
    void setZoomPercentage(int percentage);
    int zoomPercentage() const { return zoomPercentage_; }
    // Screen pixels per page point at the current zoom.
    qreal scale() const;

    void setPageColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    void setDeadSpace(int pixels);  // around the page

    int currentPage() const { return currentPage_; }  // 1-based; 0 without pages
    int pageCount() const { return document_.pageCount(); }
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int page);  // clamped to the report's pages; shows the page's top

    void scrollBySteps(int horizontal, int vertical);
    void scrollToTop();
    void scrollToBottom();
    bool atTop() const;
    bool atBottom() const;

    QString statusText() const;

signals:
    void pageChanged(int page);
    void statusChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF pageSizePt() const;
    QSize pageSizePixels() const;
    void updateScrollBars();
    void setCurrentPage(int page);

    Report* report_ = nullptr;
    ReportDocument document_;
    bool produced_ = false;
    int currentPage_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int zoomPercentage_ = 100;
    QColor pageColor_ = Qt::white;
    QColor backgroundColor_ = Qt::gray;
    int deadSpace_ = 30;
    QString status_;
};

}  // namespace platform::report
