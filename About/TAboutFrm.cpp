/*
 * Builds the fixed-size about dialog: the constructor places a sunken frame holding the title and
 * picture, and an OK button, at fixed pixel positions. Each time the dialog is shown, showEvent
 * calls FormShow, which fetches the help text into hint_ and sets it as the dialog's tooltip, with
 * carriage returns turned into line feeds. The OK button's click closes the dialog.
 */
#include "About/TAboutFrm.h"

#include "About/HelpText.h"
#include "Pictures/Pictures.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace vigil {

namespace {

// Sizes are given in pixels to match the fixed pixel geometry; the style hint picks a fallback
// family of that kind when the named one is missing.
QFont PixelFont(const QString& family, QFont::StyleHint fallback, int pixels)
{
    QFont font(family);
    font.setStyleHint(fallback);
    font.setPixelSize(pixels);
    return font;
}

// Qt's tooltips break lines at line feeds only.
QString ToolTipText(QString hint)
{
    // hint is a copy, so hint_ keeps its carriage returns while the tooltip gets line feeds.
    return hint.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

}  // namespace

TAboutFrm::TAboutFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Panel1(new QFrame(this)), Label3(new QLabel(QStringLiteral("Vigil v1.0"), Panel1)),
      Image1(new QLabel(Panel1)), Button1(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(267, 121);
    setFont(PixelFont(QStringLiteral("Arial"), QFont::SansSerif, 10));
    setToolTipDuration(HintDisplayTime);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(7, 7, 254, 85);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);

    QFont titleFont = PixelFont(QStringLiteral("Roman"), QFont::Serif, 16);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(13, 13, 135, 18);
    Label3->setFont(titleFont);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(163, 13, 78, 59);
    Image1->setPixmap(AboutPicture());
    Image1->setScaledContents(true);
    // The picture has a tooltip of its own, so the help text does not show over it.
    Image1->setToolTip(QStringLiteral("Me, before I started working with networks and systems..."));
    Image1->setToolTipDuration(HintDisplayTime);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(104, 98, 61, 20);
    connect(Button1, &QPushButton::clicked, this, &TAboutFrm::Button1Click);
}

void TAboutFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAboutFrm::FormShow()
{
    hint_ = QString::fromLatin1(HelpText());
    setToolTip(ToolTipText(hint_));
}

void TAboutFrm::Button1Click()
{
    close();
}

}  // namespace vigil
