/*
 * Draws the grid's cells and tunes its line editor. paint hands every cell to StringGridDrawCell,
 * which picks the colours and draws the text offset by TextLeft and TextTop, wrapping only an
 * address wider than its cell. createEditor commits on each keystroke, and setEditorData skips
 * writing back text the editor already holds, so those commits returning through the model do not
 * disturb typing.
 */
#include "MainForm/Window/GridDelegate.h"

#include "MainForm/Window/MonitorTableModel.h"

#include <QLineEdit>
#include <QPainter>
#include <QTextOption>

namespace vigil {

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    StringGridDrawCell(painter, option, index);
}

void GridDelegate::StringGridDrawCell(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    QColor text = index.data(Qt::ForegroundRole).value<QColor>();
    // The grid's ordinary cell colour is the palette's base (text-area) colour.
    QColor background = option.palette.color(QPalette::Base);
    // Fixed cells keep their colour even when selected, with the model's foreground as text
    // colour.
    if (MonitorTableModel::IsFixedCell(index)) {
        background = FixedCellColor();
    } else if (option.state & QStyle::State_Selected) {
        background = option.palette.color(QPalette::Highlight);
        text = option.palette.color(QPalette::HighlightedText);
    }

    painter->save();
    // The clip keeps long text inside its cell.
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, background);
    painter->setFont(option.font);
    painter->setPen(text);
    const QRect textRect = option.rect.adjusted(TextLeft, TextTop, 0, 0);
    const QString shown = index.data(Qt::DisplayRole).toString();
    if (index.column() == MonitorTable::AddressCol && painter->fontMetrics().horizontalAdvance(shown) > textRect.width()) {
        // An address too long for its cell (an IPv6 one) is shown whole on two lines.
        QTextOption wrap(Qt::AlignLeft | Qt::AlignTop);
        wrap.setWrapMode(QTextOption::WrapAnywhere);
        // The wrapping rectangle keeps only the left offset and starts at the cell's top, leaving
        // room for two lines.
        painter->drawText(QRectF(option.rect.adjusted(TextLeft, 0, 0, 0)), shown, wrap);
    } else {
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
    painter->restore();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // createEditor is const, but the connection needs a non-const receiver that emits
        // commitData.
        auto* self = const_cast<GridDelegate*>(this);
        // textEdited comes only from the user's edits, not from setText, so only typing commits.
        connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
    }
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Writing the text it already shows would move the editor's cursor.
    auto* line = qobject_cast<QLineEdit*>(editor);
    // The editor's text is compared with the model's edit text.
    if (line && line->text() == index.data(Qt::EditRole).toString()) return;
    QStyledItemDelegate::setEditorData(editor, index);
}

}  // namespace vigil
