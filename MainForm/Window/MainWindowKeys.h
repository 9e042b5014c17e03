#pragma once

#include <QObject>

class QAbstractButton;
class QWidget;

namespace vigil {

// The main window's own keys. F5 presses the start/stop button from
// anywhere in the window. The grid keeps Tab for moving between its cells,
// so Ctrl+Tab and Ctrl+Shift+Tab move the focus between the grid and the
// button column, entering the column at the start/stop button.
class MainWindowKeys : public QObject {
    Q_OBJECT
public:
    MainWindowKeys(QWidget* window, QWidget* grid, QAbstractButton* startStop);

private:
    QWidget* grid_;
    QAbstractButton* startStop_;

    void SwitchFocus();
};

}  // namespace vigil
