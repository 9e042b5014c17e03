/*
 * Draws a host's recent probes as a hint-styled popup. ShowAt copies the outcomes, works out the
 * figures and their text once, then sizes and places the widget and shows it; paintEvent then
 * draws the border, the trend and the text from those copies. Slots are spread over the whole
 * graph width by Capacity, so with fewer outcomes the line starts partway in and ends at the
 * right.
 */
#include "MainForm/Window/TrendTip.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace vigil {
namespace {

QString Milliseconds(double ms)
{
    // One decimal only when the value is not whole: 12.0 gives "12 ms", 12.34 gives "12.3 ms".
    return QString::number(ms, 'f', ms == static_cast<std::uint32_t>(ms) ? 0 : 1) + QStringLiteral(" ms");
}

const QColor FailureColor(220, 0, 0);

}  // namespace

QString TrendFiguresText(const TrendFigures& figures)
{
    const QString answered = QStringLiteral("%1 of %2 answered").arg(figures.answered).arg(figures.probes);
    // Without a median only the count is shown, for example "0 of 5 answered".
    if (!figures.median) return answered;
    return QStringLiteral("min %1, median %2, max %3; %4")
        .arg(Milliseconds(*figures.minimum), Milliseconds(*figures.median), Milliseconds(*figures.maximum), answered);
}

TrendTip::TrendTip(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::BypassGraphicsProxyWidget)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
}

void TrendTip::ShowAt(const RecentOutcomes& outcomes, const QPoint& globalPos)
{
    outcomes_ = outcomes;
    figures_ = outcomes.Figures();
    figuresText_ = TrendFiguresText(figures_);
    const QFontMetrics metrics(font());
    // Width is the wider of the graph and the text plus the side margins; height is the graph, one
    // text line and three margins (top, between and bottom).
    const int width = std::max(GraphWidth, metrics.horizontalAdvance(figuresText_)) + 2 * Margin;
    resize(width, GraphHeight + metrics.height() + 3 * Margin);
    // Just below and right of the pointer; kept inside the screen's right edge, and moved above
    // the pointer when it would pass the bottom.
    QPoint place = globalPos + QPoint(2, 16);
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect room = screen->availableGeometry();
        place.setX(std::min(place.x(), room.right() - this->width()));
        if (place.y() + height() > room.bottom()) place.setY(globalPos.y() - height() - 4);
    }
    move(place);
    show();
    update();
}

QRect TrendTip::GraphArea() const
{
    return {Margin, Margin, width() - 2 * Margin, GraphHeight};
}

int TrendTip::SlotX(int slot) const
{
    const QRect area = GraphArea();
    // Slot 0 is at the area's left edge and slot Capacity-1 at its last pixel; the area widens
    // with wide text, so the slots spread too.
    return area.left() + (area.width() - 1) * slot / (RecentOutcomes::Capacity - 1);
}

void TrendTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    DrawTrend(painter);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(QRect(Margin, GraphArea().bottom() + Margin, width() - 2 * Margin, height()),
                     Qt::AlignLeft | Qt::AlignTop, figuresText_);
}

void TrendTip::DrawTrend(QPainter& painter) const
{
    const QRect area = GraphArea();
    const int count = outcomes_.Count();
    // With 3 outcomes kept, they take the last three slots, so the newest is always at the right
    // edge.
    const int first = RecentOutcomes::Capacity - count;  // the slot of the oldest kept
    // The scale's top is 10% above the largest time and at least 1.1 ms, so the peak stays below
    // the top edge; 0 ms lies on the bottom line.
    const double top = std::max<double>(1, figures_.maximum.value_or(1)) * 1.1;
    auto y = [&](std::uint32_t ms) { return area.bottom() - (area.height() - 1) * (ms / top); };

    QColor grid = palette().color(QPalette::ToolTipText);
    grid.setAlpha(60);
    painter.setPen(grid);
    painter.drawLine(area.bottomLeft(), area.bottomRight());

    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath line;
    bool drawing = false;
    for (int i = 0; i < count; ++i) {
        const ProbeOutcome outcome = outcomes_.At(i);
        const double x = SlotX(first + i);
        if (!outcome.answered) {
            painter.fillRect(QRectF(x - 1, area.top(), 2, area.height()), FailureColor);
            drawing = false;
            continue;
        }
        const QPointF point(x, y(outcome.roundTripTime));
        // A failure ends the current subpath, so the next answer starts a new one with moveTo
        // instead of joining across the red mark.
        drawing ? line.lineTo(point) : line.moveTo(point);
        drawing = true;
    }
    painter.setPen(QPen(palette().color(QPalette::ToolTipText), 1.5));
    painter.drawPath(line);
    // A lone answer between failures would draw no line: a dot shows it.
    for (int i = 0; i < count; ++i)
        if (const ProbeOutcome outcome = outcomes_.At(i); outcome.answered)
            painter.drawPoint(QPointF(SlotX(first + i), y(outcome.roundTripTime)));
}

}  // namespace vigil
