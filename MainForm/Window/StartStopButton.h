#pragma once

#include <QToolButton>

namespace vigil {

// The main window's start/stop button: a picture that stays down while
// monitoring runs. Its accessible name says what a press does next.
class StartStopButton : public QToolButton {
    Q_OBJECT
public:
    explicit StartStopButton(QWidget* parent = nullptr);

protected:
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void NameByState();
};

}  // namespace vigil
