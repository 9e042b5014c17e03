#pragma once

#include <QStyledItemDelegate>

namespace vigil {

// Draws the monitor grid's cells and edits them in place. The editor hands
// every keystroke to the table at once, so that the table always holds
// what the user sees, as the blanking of address-less rows expects.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int TextLeft = 3;
    static constexpr int TextTop = 2;
    static QColor FixedCellColor() { return QColor(0, 255, 255); }

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    static void StringGridDrawCell(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index);
};

}  // namespace vigil
