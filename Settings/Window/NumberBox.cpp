/*
 * A compact number entry made of a line edit and two auto-repeating arrow buttons, side by side in
 * a fixed 54 x 21 widget. The arrows, and the Up and Down keys caught by an event filter on the
 * edit, all go through Step. Step hands the edit's text, the direction and the box's range to
 * StepNumberText and writes the result back. The edit's textChanged is forwarded as the box's own
 * signal, so typed and stepped changes reach listeners the same way.
 */
#include "Settings/Window/NumberBox.h"

#include "Desktop/TextCodec.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace vigil {
namespace {

QToolButton* Arrow(QWidget* parent, Qt::ArrowType type, int top)
{
    auto* arrow = new QToolButton(parent);
    arrow->setArrowType(type);
    // Right of the 39-pixel edit; the down arrow's top of 10 makes the two 11-pixel arrows overlap
    // by one pixel inside the 21-pixel height.
    arrow->setGeometry(39, top, 15, 11);
    // Clicking an arrow leaves keyboard focus in the edit, so typing can go on.
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setAutoRepeat(true);
    return arrow;
}

}  // namespace

NumberBox::NumberBox(NumberRange range, QWidget* parent)
    : QWidget(parent), range_(range), edit_(new QLineEdit(this))
{
    edit_->setGeometry(0, 0, 39, 21);
    connect(edit_, &QLineEdit::textChanged, this, &NumberBox::textChanged);
    edit_->installEventFilter(this);
    connect(Arrow(this, Qt::UpArrow, 0), &QToolButton::clicked, this, [this] { Step(+1); });
    connect(Arrow(this, Qt::DownArrow, 10), &QToolButton::clicked, this, [this] { Step(-1); });
    setFixedSize(54, 21);
}

QString NumberBox::text() const
{
    return edit_->text();
}

void NumberBox::setText(const QString& text)
{
    // Equal text is not set again, so no textChanged is emitted and the cursor stays where it is.
    if (edit_->text() != text) edit_->setText(text);
}

void NumberBox::Step(int step)
{
    const std::string stepped = StepNumberText(ToUtf8(edit_->text()), step, range_);
    setText(ToQString(stepped));
}

void NumberBox::SetAccessibleText(const QString& name, const QString& description)
{
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(edit_)}) {
        widget->setAccessibleName(name);
        widget->setAccessibleDescription(description);
    }
}

bool NumberBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            // The key is consumed, so the edit does not also handle it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vigil
