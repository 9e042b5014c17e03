/*
 * Builds the modeless find dialog and turns each press of Find Next into one find signal carrying
 * the box's current text; the owning window does the search. Execute only raises the dialog and
 * focuses the box, so the typed text is kept between openings.
 */
#include "MainForm/Window/TFindDlg.h"

#include "Common/Window/WindowFront.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vigil {

TFindDlg::TFindDlg(QWidget* parent)
    : QDialog(parent), findEdit_(new QLineEdit(this)),
      findNextButton_(new QPushButton(QStringLiteral("&Find Next"), this))
{
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    label->setBuddy(findEdit_);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    findNextButton_->setDefault(true);
    // The button starts off and the textChanged handler keeps it off while the box is empty, so an
    // empty search is never signalled.
    findNextButton_->setEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(findEdit_, 0, 1);
    layout->addWidget(findNextButton_, 0, 2);
    layout->addWidget(cancelButton, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(findEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { findNextButton_->setEnabled(!text.isEmpty()); });
    connect(findNextButton_, &QPushButton::clicked, this, [this] { emit find(FindText()); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDlg::FindText() const
{
    return findEdit_->text();
}

void TFindDlg::Execute()
{
    BringToFront(*this);
    findEdit_->setFocus();
}

}  // namespace vigil
