// Renders the panel icon's four pictures side by side to a PNG, for the
// README: stopped, every host answering, a host failing, an alarm; each at
// the panel's usual 22 pixels over the size of a larger panel.
#include "Pictures/StatusPictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    constexpr int Large = 64, Small = 22, Gap = 24, Margin = 12;
    const vigil::PanelState states[] = {vigil::PanelState::Stopped, vigil::PanelState::Answering,
                                        vigil::PanelState::Failing, vigil::PanelState::Alarm};
    QImage strip(Margin * 2 + 4 * Large + 3 * Gap, Margin * 3 + Large + Small, QImage::Format_ARGB32_Premultiplied);
    strip.fill(QColor(0x3a, 0x3f, 0x46));  // a panel's dark grey
    QPainter painter(&strip);
    for (int i = 0; i < 4; ++i) {
        const QIcon picture = vigil::StatusPicture(states[i]);
        const int left = Margin + i * (Large + Gap);
        painter.drawPixmap(left, Margin, picture.pixmap(Large, Large));
        painter.drawPixmap(left + (Large - Small) / 2, Margin * 2 + Large, picture.pixmap(Small, Small));
    }
    painter.end();
    return strip.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
