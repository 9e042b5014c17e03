#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <vector>

namespace vigil::test {

// What a modal message box showed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool seen = false;
};

inline SeenBox Seen(const QMessageBox& box)
{
    return {box.windowTitle(), box.text(), box.icon(), box.standardButtons(), true};
}

// Waits for the next modal message box, notes what it shows and presses
// the given button, as a person at the screen would; whenShown runs while
// the box is up, before the button is pressed.
inline void AnswerNextBox(SeenBox* seen, QMessageBox::StandardButton answer, std::function<void()> whenShown = {})
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, answer, whenShown, tries = 0]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && ++tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (!box) return;
        *seen = Seen(*box);
        if (whenShown) whenShown();
        box->button(answer)->click();
    });
    timer->start();
}

// Presses OK on every modal message box shown while it lives (an error
// box has no other button), noting each.
class EveryBoxAnswered {
public:
    EveryBoxAnswered()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen_.push_back(Seen(*box));
                if (auto* ok = box->button(QMessageBox::Ok)) ok->click();
            }
        });
        timer_.start(10);
    }
    const std::vector<SeenBox>& Boxes() const { return seen_; }

private:
    QTimer timer_;
    std::vector<SeenBox> seen_;
};

}  // namespace vigil::test
