/*
 * Asks a modal Yes/No question: Enter takes Yes, and Escape gives No, so only Yes returns true.
 */
#include "Common/Window/YesNoBox.h"

#include <QMessageBox>

namespace vigil {

bool AskYesNo(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace vigil
