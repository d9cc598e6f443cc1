/*
 * Builds the About dialog in code, with fixed pixel positions, and fills in the program's
 * description and version from MainMod. The layout is made for a normal title first and widened at
 * the end if the text needs more room. The OK button closes the dialog through cmdOK_Click.
 */
#include "app/frmAbout.h"

#include "app/MainMod.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , imgLogo(new QLabel(this))
    , lblTitle(new QLabel(this))
    , lblVersion(new QLabel(this))
    , lblDisclaimer(new QLabel(this))
    , cmdOK(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Sobre"));
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // The selector names the dialog's class, so the gradient is not applied to the labels and the
    // button.
    setStyleSheet(QStringLiteral(
        "frmAbout { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f6fb, stop:1 #c9d3ea); }"));

    imgLogo->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(48, 48));
    imgLogo->setGeometry(12, 12, 48, 48);
    QFont grande = font();
    grande.setPointSize(16);
    grande.setBold(true);
    // The larger font has to be set before the title is measured below, or the width would come
    // out too small.
    lblTitle->setFont(grande);
    lblTitle->setStyleSheet(QStringLiteral("color: #1a3d8f;"));
    lblTitle->setGeometry(72, 12, 340, 30);
    lblVersion->setGeometry(72, 44, 340, 20);
    lblDisclaimer->setFrameShape(QFrame::Box);
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setText(QStringLiteral(
        "Aviso: este programa está protegido pela lei de direitos autorais. A distribuição sem "
        "autorização é crime."));
    lblDisclaimer->setGeometry(12, 80, 300, 52);
    cmdOK->setGeometry(324, 96, 88, 28);
    cmdOK->setDefault(true);
    setFixedSize(424, 144);

    // Enter and Esc close the window as a click does.
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    lblVersion->setText(QStringLiteral("Versão: ") + MainMod::VersaoSemZeros());
    lblTitle->setText(MainMod::DescricaoArquivo());
    // The title is shown whole: the window widens for a long one or a large font.
    const int largura = lblTitle->fontMetrics().horizontalAdvance(lblTitle->text()) + 8;
    if (largura > lblTitle->width()) {
        const int extra = largura - lblTitle->width();
        lblTitle->resize(largura, lblTitle->height());
        cmdOK->move(cmdOK->x() + extra, cmdOK->y());
        setFixedSize(width() + extra, height());
    }
}

void frmAbout::cmdOK_Click()
{
    accept();
}
