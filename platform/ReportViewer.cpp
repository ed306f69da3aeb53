/*
 * Paints one page of a report into a scrollable viewport. produce() lays the report out into
 * document_, and paintEvent() draws the current page from it at a position computed from page
 * size, zoom, margin and scroll bar values. Whatever changes that geometry must call
 * updateScrollBars() before repainting, since the scroll ranges are computed, not observed.
 * currentPage_ counts from 1, and 0 means that no page is shown.
 */
#include "ReportViewer.h"

#include <QPainter>
#include <QScrollBar>

#include "ReportRenderer.h"

#include <algorithm>

namespace platform::report {

namespace {
constexpr qreal pointsPerInch = 72;
}

ReportViewer::ReportViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    horizontalScrollBar()->setSingleStep(scrollStep);
    verticalScrollBar()->setSingleStep(scrollStep);
    // A vertical bar that never comes and goes keeps "page width" steady.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void ReportViewer::setReport(Report* report)
{
    // The old document goes before setCurrentPage(0), so a slot on pageChanged already finds no
    // pages. The new report shows only blank paper until produce() runs.
    report_ = report;
    document_ = ReportDocument();
    produced_ = false;
    setCurrentPage(0);
    updateScrollBars();
    viewport()->update();
}

void ReportViewer::produce()
{
    if (!report_)
        return;
    document_ = ReportDocument(*report_);
    produced_ = true;
    // Set directly, without a signal, so that gotoPage(1) sees a change even when page 1 was
    // already showing and announces the new document.
    currentPage_ = 0;
    updateScrollBars();
    gotoPage(1);
}

bool ReportViewer::print(QPrinter& printer)
{
    // Works from the report, not from document_, so printing needs no earlier produce().
    return report_ && platform::report::print(*report_, printer);
}

void ReportViewer::setZoomSetting(ZoomSetting setting)
{
    zoomSetting_ = setting;
    updateScrollBars();
    viewport()->update();
}

void ReportViewer::setZoomPercentage(int percentage)
{
    zoomPercentage_ = std::max(1, percentage);
    updateScrollBars();
    viewport()->update();
}

qreal ReportViewer::scale() const
{
    const QSizeF page = pageSizePt();
    // The floor of 1 keeps the scale positive in a tiny window: 50 pixels with margins of 30 would
    // give -10.
    const qreal width = std::max(1, viewport()->width() - 2 * deadSpace_);
    const qreal height = std::max(1, viewport()->height() - 2 * deadSpace_);
    switch (zoomSetting_) {
    case ZoomSetting::PageWidth:
        return width / page.width();
    case ZoomSetting::WholePage:
        return std::min(width / page.width(), height / page.height());
    case ZoomSetting::Percentage:
        break;
    }
    // At 96 dpi and 100 percent this is 96 / 72 = 1.33, so a Letter page 612 points wide takes 816
    // pixels.
    return zoomPercentage_ / 100.0 * logicalDpiX() / pointsPerInch;
}

void ReportViewer::setPageColor(const QColor& color)
{
    pageColor_ = color;
    viewport()->update();
}

void ReportViewer::setBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    viewport()->update();
}

void ReportViewer::setDeadSpace(int pixels)
{
    deadSpace_ = std::max(0, pixels);
    updateScrollBars();
    viewport()->update();
}

void ReportViewer::firstPage()
{
    gotoPage(1);
}

void ReportViewer::priorPage()
{
    gotoPage(currentPage_ - 1);
}

void ReportViewer::nextPage()
{
    gotoPage(currentPage_ + 1);
}

void ReportViewer::lastPage()
{
    gotoPage(pageCount());
}

void ReportViewer::gotoPage(int page)
{
    // std::clamp needs a lower bound no greater than the upper one, so an empty document has to
    // leave here.
    if (pageCount() == 0)
        return;
    const int target = std::clamp(page, 1, pageCount());
    // Going past either end clamps to the page already shown, which then keeps its scroll position
    // and sends no signal.
    if (target != currentPage_) {
        setCurrentPage(target);
        scrollToTop();
    }
}

void ReportViewer::scrollBySteps(int horizontal, int vertical)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value()
                                    + horizontal * horizontalScrollBar()->singleStep());
    verticalScrollBar()->setValue(verticalScrollBar()->value()
                                  + vertical * verticalScrollBar()->singleStep());
}

void ReportViewer::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void ReportViewer::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool ReportViewer::atTop() const
{
    // A page that fits has the range 0 to 0, so atTop() and atBottom() are then both true.
    return verticalScrollBar()->value() == verticalScrollBar()->minimum();
}

bool ReportViewer::atBottom() const
{
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

QString ReportViewer::statusText() const
{
    return status_;
}

void ReportViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), backgroundColor_);
    // A 600 pixel page in a 1000 pixel viewport starts at 200; one that does not fit starts at the
    // margin, less the scrolled distance.
    const QSize page = pageSizePixels();
    // A page narrower than the window stays centred.
    const int left = page.width() + 2 * deadSpace_ < viewport()->width()
                         ? (viewport()->width() - page.width()) / 2
                         : deadSpace_ - horizontalScrollBar()->value();
    const QRect pageRect(QPoint(left, deadSpace_ - verticalScrollBar()->value()), page);
    painter.fillRect(pageRect, pageColor_);
    if (produced_)
        document_.paintPage(painter, currentPage_ - 1, pageRect);
}

void ReportViewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Two of the zoom settings take their scale from the viewport, so a resize changes the page
    // size as well as the ranges.
    updateScrollBars();
}

void ReportViewer::scrollContentsBy(int, int)
{
    // paintEvent() reads the scroll bars itself, so a full repaint replaces shifting the pixels.
    viewport()->update();
}

QSizeF ReportViewer::pageSizePt() const
{
    if (produced_)
        return document_.pageSizePt();
    return report_ ? report_->pageSizePt() : QPageSize(QPageSize::Letter).size(QPageSize::Point);
}

QSize ReportViewer::pageSizePixels() const
{
    return (pageSizePt() * scale()).toSize();
}

void ReportViewer::updateScrollBars()
{
    const QSize page = pageSizePixels();
    const QSize viewportSize = viewport()->size();
    // The range is the overhang, margins included: a page of 816 in a viewport of 600 gives 816 +
    // 60 - 600 = 276.
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * deadSpace_ - viewportSize.width()));
    verticalScrollBar()->setRange(0, std::max(0, page.height() + 2 * deadSpace_ - viewportSize.height()));
    horizontalScrollBar()->setPageStep(viewportSize.width());
    verticalScrollBar()->setPageStep(viewportSize.height());
}

void ReportViewer::setCurrentPage(int page)
{
    currentPage_ = page;
    const QString status = page > 0 ? pageNumberText(document_.report(), page, pageCount())
                                    : QString();
    viewport()->update();
    // Sent before status_ is replaced: a slot that calls statusText() here still gets the previous
    // text.
    emit pageChanged(page);
    if (status != status_) {
        status_ = status;
        emit statusChanged(status_);
    }
}

}  // namespace platform::report
