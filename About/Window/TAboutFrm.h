#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace vigil {

// The about box: title, picture and OK button; the help text is its hint,
// shown over everything in it but the picture, which has a hint of its own.
class TAboutFrm : public QDialog {
    Q_OBJECT
public:
    static constexpr int HintDisplayTime = 50000;

    explicit TAboutFrm(QWidget* parent = nullptr);

    // The hint as built, lines ended by lone carriage returns.
    const QString& Hint() const { return hint_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Button1Click();

    QFrame* frame_;
    QLabel* title_;
    QLabel* picture_;
    QPushButton* okButton_;
    QString hint_;
};

}  // namespace vigil
