/*
 * Renders the program's SVG resources into single pixmaps and multi-size icons.
 */
#include "Pictures/Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace vigil {

namespace {

QPixmap Render(const QString& name, QSize size)
{
    QSvgRenderer renderer(QStringLiteral(":/pictures/") + name);
    QPixmap picture(size);
    // The pixmap is filled with transparency first, because a new pixmap's content is undefined
    // and the SVG may not cover all of it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Rendering without bounds stretches the SVG over the whole pixmap.
    renderer.render(&painter);
    return picture;
}

QIcon RenderIcon(const QString& name)
{
    QIcon icon;
    // One pixmap is drawn for each common icon size, so Qt picks a drawn size instead of scaling
    // one.
    for (int side : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(Render(name, QSize(side, side)));
    return icon;
}

}  // namespace

QIcon ProgramIcon()
{
    return RenderIcon(QStringLiteral("vigil.svg"));
}

QIcon StartStopIcon()
{
    return RenderIcon(QStringLiteral("startstop.svg"));
}

QPixmap AboutPicture()
{
    return Render(QStringLiteral("about.svg"), QSize(149, 115));
}

}  // namespace vigil
