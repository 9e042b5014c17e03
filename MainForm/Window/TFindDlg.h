#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vigil {

// The modeless find dialog: only the text to find, "Find Next" and
// "Cancel". Each press of Find Next (or Enter) asks for one search.
class TFindDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFindDlg(QWidget* parent = nullptr);

    QString FindText() const;

    // Opens the dialog, or brings it to the front when it is open.
    void Execute();

signals:
    void find(const QString& text);

private:
    QLineEdit* findEdit_;
    QPushButton* findNextButton_;
};

}  // namespace vigil
