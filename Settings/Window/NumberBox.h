#pragma once

#include "Settings/NumberStep.h"

#include <QWidget>

class QLineEdit;

namespace vigil {

// An edit box with up and down arrows. The box keeps whatever is typed;
// the arrows and the Up and Down keys step the number in it within range.
class NumberBox : public QWidget {
    Q_OBJECT
public:
    NumberBox(NumberRange range, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* Edit() const { return edit_; }
    void Step(int step);
    // The name and description that assistive technology reads for the box.
    void SetAccessibleText(const QString& name, const QString& description);

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumberRange range_;
    QLineEdit* edit_;
};

}  // namespace vigil
