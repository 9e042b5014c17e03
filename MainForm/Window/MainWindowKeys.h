#pragma once

#include <QObject>

class QAbstractButton;
class QShortcut;
class QWidget;

namespace vigil {

// The main window's own keys. F5 presses the start/stop button from
// anywhere in the window; Esc silences the alarm while monitoring (stopped,
// it is the cell editor's, which drops the text typed); Shift+F10 opens the
// table's context menu on the current row, as the context-menu key does. The grid keeps Tab for moving between its cells,
// so Ctrl+Tab and Ctrl+Shift+Tab move the focus between the grid and the
// button column, entering the column at the start/stop button.
class MainWindowKeys : public QObject {
    Q_OBJECT
public:
    MainWindowKeys(QWidget* window, QWidget* grid, QAbstractButton* startStop);

    void SetRunning(bool running);

signals:
    void silenceChosen();
    void hostMenuChosen();

private:
    QWidget* grid_;
    QAbstractButton* startStop_;
    QShortcut* silence_;

    void SwitchFocus();
};

}  // namespace vigil
