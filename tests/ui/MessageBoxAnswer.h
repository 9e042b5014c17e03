#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace vigil::test {

// What a modal message box showed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool seen = false;
};

// Waits for the next modal message box, notes what it shows and presses
// the given button, as a person at the screen would.
inline void AnswerNextBox(SeenBox* seen, QMessageBox::StandardButton answer)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, answer, tries = 0]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && ++tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (!box) return;
        *seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), true};
        box->button(answer)->click();
    });
    timer->start();
}

}  // namespace vigil::test
