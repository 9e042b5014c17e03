/*
 * Builds the fixed-size about dialog: a sunken frame holding the title and picture, and an OK
 * button below it, all at fixed pixel positions. Each showing runs FormShow through
 * CatchAndReport, which rebuilds hint_ from the help text and sets it as the dialog's tooltip,
 * with carriage returns turned into line feeds. The OK button's click closes the dialog.
 */
#include "About/Window/TAboutFrm.h"

#include "About/HelpText.h"
#include "Common/Window/MessageBoxes.h"
#include "Desktop/TextCodec.h"
#include "Pictures/Pictures.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace vigil {

namespace {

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
    // The hint is taken by value, so hint_ keeps its carriage returns; only the tooltip gets line
    // feeds.
    return hint.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

}  // namespace

TAboutFrm::TAboutFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      frame_(new QFrame(this)), title_(new QLabel(QStringLiteral("Vigil v1.0"), frame_)),
      picture_(new QLabel(frame_)), okButton_(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("About"));
    // 267 by 121 fits the children: the frame spans y 7 to 92 and the button y 98 to 118.
    setFixedSize(267, 121);
    setFont(PixelFont(QStringLiteral("Arial"), QFont::SansSerif, 10));
    // HintDisplayTime is in milliseconds, so the tooltip stays up for 50 seconds.
    setToolTipDuration(HintDisplayTime);

    frame_->setObjectName(QStringLiteral("frame"));
    frame_->setGeometry(7, 7, 254, 85);
    frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame_->setLineWidth(2);

    QFont titleFont = PixelFont(QStringLiteral("Roman"), QFont::Serif, 16);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    title_->setObjectName(QStringLiteral("title"));
    title_->setGeometry(13, 13, 135, 18);
    title_->setFont(titleFont);

    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setGeometry(163, 13, 78, 59);
    picture_->setPixmap(AboutPicture());
    picture_->setScaledContents(true);
    picture_->setToolTip(QStringLiteral("Me, before I started working with networks and systems..."));
    picture_->setToolTipDuration(HintDisplayTime);

    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setGeometry(104, 98, 61, 20);
    connect(okButton_, &QPushButton::clicked, this, &TAboutFrm::Button1Click);
}

void TAboutFrm::showEvent(QShowEvent* event)
{
    // The base class handles the show first; the hint is then rebuilt on every showing, not once
    // at construction.
    QDialog::showEvent(event);
    CatchAndReport([this] { FormShow(); });
}

void TAboutFrm::FormShow()
{
    hint_ = ToQString(HelpText());
    setToolTip(ToolTipText(hint_));
}

void TAboutFrm::Button1Click()
{
    close();
}

}  // namespace vigil
