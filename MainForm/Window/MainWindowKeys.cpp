/*
 * Installs window-wide shortcuts. F5 clicks the start/stop button. Esc emits silenceChosen, but
 * only after SetRunning(true). Shift+F10 emits hostMenuChosen. Three Ctrl+Tab forms toggle the
 * focus between the grid and the start/stop button.
 */
#include "MainForm/Window/MainWindowKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcut>

namespace vigil {

MainWindowKeys::MainWindowKeys(QWidget* window, QWidget* grid, QAbstractButton* startStop)
    : QObject(window), grid_(grid), startStop_(startStop)
{
    connect(new QShortcut(QKeySequence(Qt::Key_F5), window), &QShortcut::activated, startStop_, &QAbstractButton::click);
    // Kept as a member because SetRunning switches it. It starts disabled, so while stopped Esc
    // reaches the cell editor.
    silence_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    silence_->setEnabled(false);
    connect(silence_, &QShortcut::activated, this, &MainWindowKeys::silenceChosen);
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), window), &QShortcut::activated, this,
            &MainWindowKeys::hostMenuChosen);
    // Both Shift forms are bound, since Qt may report Shift+Tab as Backtab.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)})
        connect(new QShortcut(keys, window), &QShortcut::activated, this, &MainWindowKeys::SwitchFocus);
}

void MainWindowKeys::SetRunning(bool running)
{
    silence_->setEnabled(running);
}

void MainWindowKeys::SwitchFocus()
{
    const QWidget* focus = QApplication::focusWidget();
    // A focus inside the grid, such as its open cell editor, counts as in the grid. Every one of
    // the three shortcuts toggles, whichever direction its keys suggest.
    const bool inGrid = focus && (focus == grid_ || grid_->isAncestorOf(focus));
    if (inGrid)
        startStop_->setFocus(Qt::TabFocusReason);
    else
        grid_->setFocus(Qt::BacktabFocusReason);
}

}  // namespace vigil
