/*
 * Shows the history log in an editable memo and keeps the two in step both ways. As the log's
 * listener, the dialog copies each append or replacement into the memo. Each edit the user makes
 * goes back to the log through SetText. updatingView_ is raised while the memo is filled from the
 * log, so that those changes are not sent back. A show made by the program trims the log to its
 * shown lines; Close only hides the window, and Clear asks before emptying the log.
 */
#include "History/Window/THistoryFrm.h"

#include "Common/Window/MessageBoxes.h"
#include "Desktop/TextCodec.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace vigil {
namespace {

// The memo shows line ends as single line feeds.
QString ForMemo(std::string_view bytes)
{
    QString text = ToQString(bytes);
    // The log stores CR LF; the memo gets one LF per line end, and SetText turns each back into CR
    // LF when the user's edit returns to the log.
    text.replace("\r\n", "\n");
    return text;
}

}  // namespace

THistoryFrm::THistoryFrm(HistoryLog& log, QWidget* parent)
    : QDialog(parent), log_(log), history_(new QPlainTextEdit(this))
{
    setWindowTitle("History");
    setFixedSize(488, 240);
    history_->setGeometry(8, 8, 473, 185);
    history_->setLineWrapMode(QPlainTextEdit::NoWrap);
    history_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    history_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    history_->setToolTip("If you like, you can add remarks...");
    // textChanged also fires when TextAppended or TextReplaced fill the memo; MemoEdited drops
    // those through updatingView_.
    connect(history_, &QPlainTextEdit::textChanged, this, &THistoryFrm::MemoEdited);

    const struct { const char* caption; int left; void (THistoryFrm::*handler)(); } buttons[] = {
        {"&Close", 160, &THistoryFrm::Button1Click}, {"&Clear", 264, &THistoryFrm::Button2Click}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.caption, this);
        button->setGeometry(b.left, 208, 75, 25);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.handler);
    }

    log_.SetListener(this);
    // Fills the memo with the text the log already has; afterwards it changes only when the log
    // announces a change.
    TextReplaced();
}

void THistoryFrm::ShowWithoutFocus()
{
    if (!isVisible()) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    raise();
    repaint();
}

void THistoryFrm::ShowActive()
{
    show();
    raise();
    activateWindow();
    history_->setFocus();
}

void THistoryFrm::SetTextRed()
{
    QPalette palette = history_->palette();
    palette.setColor(QPalette::Text, Qt::red);
    history_->setPalette(palette);
}

void THistoryFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show sent by the window system is spontaneous and keeps the log whole. The trim announces
    // TextReplaced, which reloads the memo.
    if (!event->spontaneous()) CatchAndReport([this] { log_.TrimToShownLines(); });
}

void THistoryFrm::Button1Click()
{
    hide();
}

void THistoryFrm::Button2Click()
{
    CatchAndReport([this] {
        log_.AskAndClear([this](const std::string& question) { return AskYesNo(this, ToQString(question)); });
    });
}

void THistoryFrm::TextAppended(std::string_view added)
{
    // The rollback lowers updatingView_ on every return, the early one included.
    QScopedValueRollback guard(updatingView_, true);
    // The user's cursor and view stay where the user types a remark.
    const bool typingElsewhere = history_->hasFocus() && !history_->textCursor().atEnd();
    QTextCursor end(history_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(ForMemo(added));
    // The text went in through a separate cursor, so returning here leaves the user's cursor and
    // scroll position untouched.
    if (typingElsewhere) return;
    history_->setTextCursor(end);
    history_->ensureCursorVisible();
}

void THistoryFrm::TextReplaced()
{
    QScopedValueRollback guard(updatingView_, true);
    history_->setPlainText(ForMemo(log_.Text()));
}

void THistoryFrm::MemoEdited()
{
    if (updatingView_) return;
    CatchAndReport([this] { log_.SetText(ToUtf8(history_->toPlainText())); });
}

}  // namespace vigil
