/*
 * Paints a PlotPicture: a centred message instead of the plot when it has one, otherwise outage
 * shading, the scale, the columns' band and median, the loss strip and the time ticks, each layer
 * over the ones before. Each picture column is one pixel column counted from the plot's left edge;
 * times map to x by their share of the range, round-trip times to y by their share of topUs above
 * the loss strip. Wheel and drag input become zoomAsked and panAsked signals, and a pointer
 * without a drag shows the tooltip of the column under it.
 */
#include "Results/Window/GraphPlot.h"

#include "Desktop/TextCodec.h"
#include "Results/RangeFigures.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <QPolygon>

#include <algorithm>
#include <vector>
#include <cmath>

namespace vigil {

GraphPlot::GraphPlot(QWidget* parent) : QWidget(parent)
{
    // Needed so moves without a pressed button reach mouseMoveEvent for the tooltip.
    setMouseTracking(true);
    setMinimumSize(320, 160);
    setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Graph"));
}

void GraphPlot::SetPicture(PlotPicture picture)
{
    picture_ = std::move(picture);
    update();
}

QRect GraphPlot::PlotRect() const
{
    return rect().adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
}

int GraphPlot::PlotWidth() const
{
    return std::max(PlotRect().width(), 1);
}

int GraphPlot::TimeY(std::int64_t us) const
{
    const QRect plot = PlotRect();
    // The loss strip is kept out of the time scale: a 160 px widget gives a 128 px plot and 121
    // usable; with topUs 50,000, 25,000 us lands 60 px below the top.
    const int usable = plot.height() - LossStripHeight - 1;
    const double share = static_cast<double>(std::min(us, picture_.topUs)) / static_cast<double>(picture_.topUs);
    return plot.top() + usable - static_cast<int>(share * usable + 0.5);
}

double GraphPlot::ColumnsTo(std::int64_t ms) const
{
    const TimeRange range = picture_.range;
    if (range.SpanMs() <= 0) return 0;
    // Times outside the range are pinned to the plot's edges.
    const double share = static_cast<double>(ms - range.beginMs) / static_cast<double>(range.SpanMs());
    return std::clamp(share, 0.0, 1.0) * PlotRect().width();
}

int GraphPlot::XOf(std::int64_t ms) const
{
    return PlotRect().left() + static_cast<int>(ColumnsTo(ms) + 0.5);
}

QColor GraphPlot::LossColor(double loss)
{
    // From a pale yellow at the first lost request to full red at 100 %.
    loss = std::clamp(loss, 0.0, 1.0);
    // Loss 0.5 gives green 110, an orange; loss 1 gives pure red.
    return QColor(255, static_cast<int>(220 * (1.0 - loss) + 0.5), 0);
}

QColor GraphPlot::OutageColor()
{
    return QColor(230, 40, 40, 56);
}

QColor GraphPlot::BandColor() const
{
    // A light shade of the highlight over the base, opaque: a plain fill
    // paints far faster than a blended one.
    const QColor base = palette().color(QPalette::Base), highlight = palette().color(QPalette::Highlight);
    // Moves 30 % of the way toward the highlight: base 255 and highlight 0 give 255 - 76 = 179.
    const auto mix = [](int from, int to) { return from + (to - from) * 3 / 10; };
    return QColor(mix(base.red(), highlight.red()), mix(base.green(), highlight.green()),
                  mix(base.blue(), highlight.blue()));
}

QColor GraphPlot::MedianColor() const
{
    return palette().color(QPalette::Highlight).darker(140);
}

void GraphPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Filled here because automatic background filling is off.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QRect plot = PlotRect();
    if (!picture_.message.empty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, ToQString(picture_.message));
        return;
    }
    PaintOutages(painter);
    PaintScale(painter);
    PaintColumns(painter);
    PaintLoss(painter);
    PaintTicks(painter);
}

void GraphPlot::PaintOutages(QPainter& painter) const
{
    const QRect plot = PlotRect();
    for (const OutageRow& outage : picture_.outages) {
        // Every column the outage touches.
        const int left = static_cast<int>(std::floor(ColumnsTo(outage.beganMs)));
        // An outage still open is drawn up to nowMs; floor and ceil plus the one-pixel minimum
        // keep even a brief outage visible.
        const int right = static_cast<int>(std::ceil(ColumnsTo(outage.EndOr(picture_.nowMs))));
        painter.fillRect(QRect(plot.left() + left, plot.top(), std::max(right - left, 1), plot.height()),
                         OutageColor());
    }
}

void GraphPlot::PaintScale(QPainter& painter) const
{
    const QRect plot = PlotRect();
    QColor grid = palette().color(QPalette::Text);
    grid.setAlpha(40);
    for (std::int64_t us = 0; us <= picture_.topUs; us += picture_.stepUs) {
        const int y = TimeY(us);
        painter.setPen(grid);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(palette().color(QPalette::Text));
        // Labels are in milliseconds with up to four significant digits, e.g. 2500 us shows as
        // 2.5.
        const QString label = QString::number(static_cast<double>(us) / 1000.0, 'g', 4);
        painter.drawText(QRect(0, y - 8, LeftMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.save();
    painter.translate(10, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-40, -8, 80, 16), Qt::AlignCenter, QStringLiteral("ms"));
    painter.restore();
}

void GraphPlot::PaintColumns(QPainter& painter) const
{
    // One batch per colour with one-pixel pens: the raster engine's fast
    // path, not its stroker, so a year of columns paints in a millisecond.
    const QRect plot = PlotRect();
    std::vector<QLine> band, spikes;
    // A column without times closes the current median polygon, so the line breaks across gaps; an
    // empty polygon is never followed by another.
    std::vector<QPolygon> medians(1);
    for (int i = 0; i < static_cast<int>(picture_.columns.size()); ++i) {
        const PlotColumn& column = picture_.columns[static_cast<std::size_t>(i)];
        if (!column.HasTimes()) {
            if (!medians.back().isEmpty()) medians.emplace_back();
            continue;
        }
        const int x = ColumnX(i);
        band.emplace_back(x, TimeY(column.minUs), x, TimeY(column.maxUs));
        // Clipped: marked at the top edge.
        if (column.maxUs > picture_.topUs) spikes.emplace_back(x, plot.top(), x, plot.top() + 3);
        medians.back() << QPoint(x, TimeY(column.medianUs));
    }
    painter.setPen(BandColor());
    painter.drawLines(band.data(), static_cast<int>(band.size()));
    painter.setPen(QColor(230, 40, 40));
    painter.drawLines(spikes.data(), static_cast<int>(spikes.size()));
    painter.setPen(MedianColor());
    for (const QPolygon& line : medians) {
        // A lone column between gaps gets a point, since it has no neighbour to join.
        if (line.size() == 1) painter.drawPoint(line.first());
        if (line.size() > 1) painter.drawPolyline(line);
    }
}

void GraphPlot::PaintLoss(QPainter& painter) const
{
    const QRect plot = PlotRect();
    const int top = plot.bottom() - LossStripHeight + 1;
    for (int i = 0; i < static_cast<int>(picture_.columns.size()); ++i) {
        const PlotColumn& column = picture_.columns[static_cast<std::size_t>(i)];
        // Columns that sent nothing or lost nothing leave the strip blank.
        if (column.sent == 0 || column.answered == column.sent) continue;
        painter.fillRect(QRect(ColumnX(i), top, 1, LossStripHeight), LossColor(column.Loss()));
    }
}

void GraphPlot::PaintTicks(QPainter& painter) const
{
    const QRect plot = PlotRect();
    painter.setPen(palette().color(QPalette::Text));
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    for (const TimeTick& tick : picture_.ticks) {
        const int x = XOf(tick.ms);
        // Major ticks are 2 px longer and their labels bold.
        painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + (tick.major ? 6 : 4));
        QFont font = painter.font();
        font.setBold(tick.major);
        painter.setFont(font);
        painter.drawText(QRect(x - 50, plot.bottom() + 5, 100, BottomMargin - 5), Qt::AlignHCenter | Qt::AlignTop,
                         ToQString(tick.label));
    }
}

void GraphPlot::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units; fraction is the pointer's share of the plot width.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const QRect plot = PlotRect();
    emit zoomAsked(steps, (event->position().x() - plot.left()) / std::max(plot.width(), 1));
    event->accept();
}

void GraphPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) dragX_ = static_cast<int>(event->position().x());
}

void GraphPlot::mouseMoveEvent(QMouseEvent* event)
{
    // Without a drag in progress the move only updates the tooltip.
    if (!dragX_) return ShowColumnTip(event->position().toPoint());
    const int x = static_cast<int>(event->position().x());
    if (x == *dragX_) return;
    // Dragging to the right shows earlier times.
    emit panAsked(static_cast<double>(*dragX_ - x) / PlotWidth());
    dragX_ = x;
}

void GraphPlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) dragX_.reset();
}

void GraphPlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Lets the window build a picture for the new PlotWidth.
    emit resized();
}

void GraphPlot::ShowColumnTip(const QPoint& at)
{
    // The column index is the pointer's pixel offset from the plot's left edge.
    const int column = at.x() - PlotRect().left();
    if (!picture_.message.empty() || column < 0 || column >= static_cast<int>(picture_.columns.size()))
        return QToolTip::hideText();
    QToolTip::showText(mapToGlobal(at), ToQString(ColumnTip(picture_.columns[static_cast<std::size_t>(column)])), this);
}

}  // namespace vigil
