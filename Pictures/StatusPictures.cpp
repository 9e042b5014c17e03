/*
 * Draws the panel's status icons: the program icon at each size, greyed when stopped, with a state
 * badge painted over its lower right. Picture scales the painter so that shapes and glyphs are
 * given on one 64-unit grid whatever the side. It then draws BadgeShape, filled with BadgeColour
 * and outlined in white, with DrawGlyph on top. StatusPicture gathers the seven sizes into one
 * icon.
 */
#include "Pictures/StatusPictures.h"

#include "Pictures/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace vigil {
namespace {

// The badge is drawn on a 64-unit square, the program icon's own grid.
constexpr qreal Grid = 64;
const QColor Outline(Qt::white);

QPainterPath BadgeShape(PanelState state)
{
    QPainterPath path;
    switch (state) {
    case PanelState::Stopped: path.addRoundedRect(QRectF(31, 31, 31, 31), 3, 3); break;
    case PanelState::Answering: path.addEllipse(QRectF(29, 29, 34, 34)); break;
    case PanelState::Failing: path.addPolygon(QPolygonF({{46, 26}, {63, 61}, {29, 61}})); break;
    case PanelState::Alarm: path.addPolygon(QPolygonF({{46, 27}, {64, 45}, {46, 63}, {28, 45}})); break;
    }
    // Closes the triangle and diamond, which addPolygon leaves open, so the outline gets a mitered
    // corner where the last point meets the first. The rect and ellipse are already closed.
    path.closeSubpath();
    return path;
}

QColor BadgeColour(PanelState state)
{
    switch (state) {
    case PanelState::Stopped: return QColor(0x60, 0x60, 0x60);
    case PanelState::Answering: return QColor(0x24, 0x8f, 0x3c);
    case PanelState::Failing: return QColor(0xf2, 0xb1, 0x00);
    case PanelState::Alarm: return QColor(0xd3, 0x1f, 0x1f);
    }
    // Reached only for a value outside the enum.
    return {};
}

// The glyph inside the badge: a stop square, a check mark, or "!".
void DrawGlyph(QPainter& painter, PanelState state)
{
    // Dark ink is used on the yellow failing badge, white ink on the others.
    const QColor ink = state == PanelState::Failing ? QColor(0x20, 0x18, 0x00) : QColor(Qt::white);
    QPen pen(ink, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (state) {
    case PanelState::Stopped:
        // The stop square is filled rather than stroked.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRect(QRectF(40, 40, 13, 13));
        break;
    case PanelState::Answering: painter.drawPolyline(QPolygonF({{37, 46}, {43, 52}, {55, 38}})); break;
    case PanelState::Failing:
    case PanelState::Alarm: {
        // The stem of the "!" starts at 36 inside the diamond and at 39 inside the triangle.
        const qreal top = state == PanelState::Failing ? 39 : 36;
        painter.drawLine(QPointF(46, top), QPointF(46, 49));
        // With the 5-unit pen and round cap, this point draws as the dot of the "!".
        painter.drawPoint(QPointF(46, 56));
        break;
    }
    }
}

// The icon at one size; stopped, its colours give way to grey.
QPixmap ProgramPicture(const QIcon& program, PanelState state, int side)
{
    // Converting to ARGB32 lets pixel and setPixel work on plain 32-bit values that keep alpha.
    QImage image = program.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    if (state == PanelState::Stopped)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // The grey is lifted into the range 96 to 181: qGray 0 gives 96, and 255 gives 96
                // + 85 = 181. Alpha is kept, so the icon's outline stays as it was.
                const int grey = 96 + qGray(pixel) / 3;
                image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(pixel)));
            }
    return QPixmap::fromImage(image);
}

QPixmap Picture(const QIcon& program, PanelState state, int side)
{
    QPixmap picture = ProgramPicture(program, state, side);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // E.g. at side 16 the scale is 0.25, so the 31-unit stop square comes out about 8 pixels wide.
    painter.scale(side / Grid, side / Grid);
    const QPainterPath badge = BadgeShape(state);
    painter.setPen(QPen(Outline, 3.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(BadgeColour(state));
    painter.drawPath(badge);
    DrawGlyph(painter, state);
    return picture;
}

}  // namespace

QIcon StatusPicture(PanelState state)
{
    const QIcon program = ProgramIcon();
    QIcon icon;
    // These are the same sizes as the program icon's.
    for (int side : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(Picture(program, state, side));
    return icon;
}

}  // namespace vigil
