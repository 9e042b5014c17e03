/*
 * Checks the program's pictures by rendering them to QImage and counting pixels against
 * thresholds. CountMatching counts the pixels a colour predicate accepts, and LightnessApart
 * counts pixels whose grey values differ by 64 or more. The tests cover the colours of the
 * start/stop arrows, the program icon at several sizes, the four status pictures differing in
 * lightness, the status pictures keeping the program icon's upper-left quarter, and the about
 * picture being fully opaque.
 */
#include "WindowTestMain.h"

#include "Pictures/Pictures.h"
#include "Pictures/StatusPictures.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>

namespace {

// Each accepted pixel adds the bool as 1, so the result is the number of matching pixels.
int CountMatching(const QImage& image, bool (*matches)(QColor))
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += matches(image.pixelColor(x, y));
    return count;
}

bool IsRed(QColor c) { return c.alpha() > 200 && c.red() > 180 && c.green() < 80 && c.blue() < 80; }
// Blue allows more green than red allows, up to 120 against 80.
bool IsBlue(QColor c) { return c.alpha() > 200 && c.blue() > 180 && c.red() < 80 && c.green() < 120; }
bool IsOpaque(QColor c) { return c.alpha() == 255; }

// Pixels whose lightness differs plainly: what a user who sees no hue
// still tells apart.
int LightnessApart(const QImage& a, const QImage& b)
{
    // The loop uses a's size for both images, so b must be at least as large; the 64 threshold is
    // a quarter of the 0–255 grey range.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) >= 64;
    return count;
}

// The four panel states, compared pairwise below.
const vigil::PanelState States[] = {vigil::PanelState::Stopped, vigil::PanelState::Answering,
                                    vigil::PanelState::Failing, vigil::PanelState::Alarm};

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
            // More than half the pixels must be fully opaque, for example more than 128 of 256 at
            // 16 pixels.
            QVERIFY(CountMatching(image, IsOpaque) > side * side / 2);
        }
    }

    void panelPicturesDifferInShapeNotOnlyInColour()
    {
        // Every ordered pair of distinct states is checked at each of the three sizes.
        for (int side : {16, 22, 32}) {
            for (vigil::PanelState a : States)
                for (vigil::PanelState b : States) {
                    if (a == b) continue;
                    const QImage first = vigil::StatusPicture(a).pixmap(side, side).toImage();
                    const QImage second = vigil::StatusPicture(b).pixmap(side, side).toImage();
                    const int apart = LightnessApart(first, second);
                    // At least a twentieth of the pixels must differ in lightness, by integer
                    // division: 12 at 16, 24 at 22 and 51 at 32 pixels.
                    QVERIFY2(apart >= side * side / 20, qPrintable(QStringLiteral("states %1 and %2 at %3 pixels: %4")
                        .arg(int(a)).arg(int(b)).arg(side).arg(apart)));
                }
        }
    }

    void panelPicturesAreTheProgramIconWithABadge()
    {
        const QImage program = vigil::ProgramIcon().pixmap(32, 32).toImage();
        for (vigil::PanelState state : States) {
            const QImage picture = vigil::StatusPicture(state).pixmap(32, 32).toImage();
            // The upper left quarter is the icon's own, greyed when stopped.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // The 16 by 16 loop covers the upper-left quarter of the 32-pixel image; alpha
                    // must always match the program icon's.
                    const QColor shown = picture.pixelColor(x, y), own = program.pixelColor(x, y);
                    QCOMPARE(shown.alpha(), own.alpha());
                    if (state == vigil::PanelState::Stopped)
                        QVERIFY(shown.red() == shown.green() && shown.green() == shown.blue());
                    else
                        QCOMPARE(shown, own);
                }
        }
    }

    void aboutPictureFillsItsWholeArea()
    {
        const QImage image = vigil::AboutPicture().toImage();
        // The about picture has a fixed size, and every one of its 149 × 115 pixels must be fully
        // opaque.
        QCOMPARE(image.size(), QSize(149, 115));
        QCOMPARE(CountMatching(image, IsOpaque), 149 * 115);
    }
};

VIGIL_QT_TEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
