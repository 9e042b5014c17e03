#pragma once

#include "History/HistoryLog.h"

#include <QDialog>

class QPlainTextEdit;

namespace vigil {

// The history window: an editable view of the history log.
class THistoryFrm : public QDialog, private HistoryListener {
    Q_OBJECT
public:
    explicit THistoryFrm(HistoryLog& log, QWidget* parent = nullptr);

    QPlainTextEdit* History() const { return history_; }
    // Shows the window without taking the focus from where the user types,
    // painted at once; a window already shown is only raised.
    void ShowWithoutFocus();
    // Shows the window the ordinary way, active, the memo ready for typing.
    void ShowActive();
    void SetTextRed();

    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    HistoryLog& log_;
    QPlainTextEdit* history_;
    bool updatingView_ = false;

    void TextAppended(std::string_view added) override;
    void TextReplaced() override;
    void MemoEdited();
};

}  // namespace vigil
