#include "app/frmNewAbout.h"

#include "app/MainMod.h"
#include "controls/clsDataSource.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace {

// Converts at 15 twips to the pixel (96 dpi). Adding 7 first makes the integer division round to
// the nearest for lengths of zero or more: px(250) is 257 / 15 = 17, px(100) is 107 / 15 = 7.
int px(int twips)
{
    return (twips + 7) / 15;
}

} // namespace

frmNewAbout::frmNewAbout(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , Imagem(new QLabel(this))
    , imgBackground(new QLabel(Imagem))
    , imgSlogan(new QLabel(this))
    , lblTitle(new QLabel(this))
    , lblVersion(new QLabel(this))
    , lblAviso(new QLabel(this))
    , picOrigem(new QLabel(this))
    , picDestino(new QLabel(this))
    , mFonte(new clsDataSource(this))
{
    setObjectName(QStringLiteral("frmNewAbout"));
    setWindowTitle(QStringLiteral("Sobre"));
    Imagem->setObjectName(QStringLiteral("Imagem"));
    imgBackground->setObjectName(QStringLiteral("imgBackground"));
    imgSlogan->setObjectName(QStringLiteral("imgSlogan"));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    picOrigem->setObjectName(QStringLiteral("picOrigem"));
    picDestino->setObjectName(QStringLiteral("picDestino"));
    picOrigem->hide();
    picDestino->hide();
    imgBackground->setScaledContents(true);
    setStyleSheet(QStringLiteral("frmNewAbout { background: black; }"));

    QScreen *tela = QGuiApplication::primaryScreen();
    const QRect area = tela ? tela->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(area);
    // Imagem runs 17 pixels past the bottom edge, where the window cuts it off.
    Imagem->setGeometry(0, 0, width(), height() + px(250));
    imgBackground->setGeometry(0, 0, Imagem->width(), Imagem->height());

    imgSlogan->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(48, 48));
    imgSlogan->setGeometry(px(300), px(300), 48, 48);
    QFont grande = font();
    grande.setPointSize(20);
    grande.setBold(true);
    lblTitle->setFont(grande);
    lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    // Starts at x = 80 and is 100 narrower than the window, which leaves 20 free on the right, as
    // much as the icon has on its left.
    lblTitle->setGeometry(px(300) + 60, px(300), width() - px(600) - 60, 48);
    lblVersion->setStyleSheet(QStringLiteral("color: white;"));
    lblVersion->setGeometry(px(300) + 60, px(300) + 52, width() / 2, 24);

    lblAviso->setText(QStringLiteral(
        "Este programa está protegido pela lei de direitos autorais. A distribuição sem "
        "autorização é crime."));
    lblAviso->setStyleSheet(QStringLiteral("color: white;"));
    lblAviso->setAlignment(Qt::AlignCenter);
    lblAviso->setWordWrap(true);
    lblAviso->resize(width(), 40);
    lblAviso->move(0, height() - lblAviso->height() - px(100));

    Form_Load();
}

void frmNewAbout::Form_Load()
{
    lblVersion->setText(QStringLiteral("Versão ") + MainMod::VersaoSemZeros());
    lblTitle->setText(MainMod::NomeProduto() + QStringLiteral(": ") + MainMod::DescricaoArquivo());

    MainMod::usaIniDoPrograma(mFonte->config().ParSist());
    const RecordsetPtr rs = mFonte->Recordset(QStringLiteral("SELECT IMAGEM FROM NEW_BACKGROUND"),
                                              QStringLiteral("IMAGEM"));
    // mOrigem stays null without a recordset, a row or a readable image; the texts then stand on
    // plain black.
    if (rs) {
        rs->MoveFirst();
        if (!rs->Eof())
            mOrigem.loadFromData(rs->value(QStringLiteral("IMAGEM")).toByteArray());
    }
    imgBackground->setPixmap(mOrigem);
    picOrigem->setPixmap(mOrigem);
    picOrigem->adjustSize();

    // The scaled copy is ready as soon as the picture is, so that a window
    // never shown (offscreen) still hands it over.
    Form_Activate();
}

void frmNewAbout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Form_Activate();
}

void frmNewAbout::Form_Activate()
{
    if (mAtivado || mOrigem.isNull())
        return;
    mAtivado = true;
    // A 1000 x 500 picture gives a 950 x 400 copy. b, the frame on both sides, is added to the
    // label's size only, so that the frame takes nothing from the picture.
    const int b = picOrigem->frameWidth() * 2;
    const int largura = b + qRound((mOrigem.width()) * 0.95);
    const int altura = b + qRound((mOrigem.height()) * 0.8);
    QPixmap destino(largura - b, altura - b);
    // A new pixmap holds undefined pixels, which would show through the transparent parts of a
    // picture.
    destino.fill(Qt::transparent);
    QPainter pintor(&destino);
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    pintor.drawPixmap(destino.rect(), mOrigem);
    pintor.end();
    mDestino = destino;
    picDestino->resize(largura, altura);
    picDestino->setPixmap(mDestino);
}
