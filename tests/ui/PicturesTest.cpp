#include "WindowTestMain.h"

#include "Pictures/Pictures.h"

#include <QApplication>
#include <QTest>

namespace {

int CountMatching(const QImage& image, bool (*matches)(QColor))
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += matches(image.pixelColor(x, y));
    return count;
}

bool IsRed(QColor c) { return c.alpha() > 200 && c.red() > 180 && c.green() < 80 && c.blue() < 80; }
bool IsBlue(QColor c) { return c.alpha() > 200 && c.blue() > 180 && c.red() < 80 && c.green() < 120; }
bool IsOpaque(QColor c) { return c.alpha() == 255; }

}  // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void startStopPictureHasARedAndABlueArrow()
    {
        const QImage image = vigil::StartStopIcon().pixmap(32, 32).toImage();
        QVERIFY(CountMatching(image, IsRed) > 10);
        QVERIFY(CountMatching(image, IsBlue) > 10);
    }

    void programIconIsDrawnAtEverySize()
    {
        for (int side : {16, 32, 64}) {
            const QImage image = vigil::ProgramIcon().pixmap(side, side).toImage();
            QCOMPARE(image.size(), QSize(side, side));
            QVERIFY(CountMatching(image, IsOpaque) > side * side / 2);
        }
    }

    void aboutPictureFillsItsWholeArea()
    {
        const QImage image = vigil::AboutPicture().toImage();
        QCOMPARE(image.size(), QSize(149, 115));
        QCOMPARE(CountMatching(image, IsOpaque), 149 * 115);
    }
};

VIGIL_QT_TEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
