/*
 * Runs the modal window that previews a live picture and keeps one frame as the donor's photo
 * bitmap. Starting builds a source through criaFonte and connects it, then the timer polls it and
 * paints each frame it gets. Capturing stores the cut picture in Foto and lets the source go.
 * mFonte is set only between a start and the next desconecta(), so the handlers test it before
 * use. Retorno and Foto carry the result to the caller.
 */
#include "donation/frmWebCam.h"

#include "donation/cDIBSection.h"
#include "session/Mensagens.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

std::function<std::unique_ptr<FonteQuadros>()> frmWebCam::criaFonte = [] { return FonteCamera(); };

// Scales until the frame covers the whole target, then cuts the overhang evenly from both sides. A
// 640x480 frame for a 120x160 photo becomes 213x160, and the cut starts at x = (213 - 120) / 2 =
// 46, y = 0. A null frame or an empty size gives a null image.
QImage RecorteFoto(const QImage &quadro, const QSize &tamanho)
{
    if (quadro.isNull() || tamanho.isEmpty())
        return {};
    // The donor sits in the middle of the picture: keep the centre.
    const QImage escalado = quadro.scaled(tamanho, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return escalado.copy((escalado.width() - tamanho.width()) / 2, (escalado.height() - tamanho.height()) / 2,
                         tamanho.width(), tamanho.height());
}

frmWebCam::frmWebCam(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      img(new QLabel(this)),
      cmdStart(new QPushButton(QStringLiteral("&Iniciar"), this)),
      cmdCaptura(new QPushButton(QStringLiteral("&Capturar"), this)),
      cmdRetornar(new QPushButton(QStringLiteral("&Retornar"), this)),
      cmdCancelar(new QPushButton(QStringLiteral("Ca&ncelar"), this)),
      tmrMain(new QTimer(this))
{
    setObjectName(QStringLiteral("frmWebCam"));
    setWindowTitle(QStringLiteral("Captura de Foto"));
    setModal(true);
    img->setObjectName(QStringLiteral("img"));
    img->setFixedSize(tamanhoFoto());
    img->setAutoFillBackground(true);
    img->setBackgroundRole(QPalette::Window);
    img->setFrameShape(QFrame::Box);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdCaptura->setObjectName(QStringLiteral("cmdCaptura"));
    cmdRetornar->setObjectName(QStringLiteral("cmdRetornar"));
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    tmrMain->setObjectName(QStringLiteral("tmrMain"));
    // The preview asks for a frame every 100 ms, so at most ten a second are scaled and painted,
    // however fast the source is.
    tmrMain->setInterval(100);
    cmdCaptura->setEnabled(false);
    cmdRetornar->setEnabled(false);

    auto *botoes = new QVBoxLayout;
    for (QPushButton *b : {cmdStart, cmdCaptura, cmdRetornar, cmdCancelar})
        botoes->addWidget(b);
    botoes->addStretch();
    auto *grade = new QGridLayout(this);
    grade->addLayout(botoes, 0, 0);
    grade->addWidget(img, 0, 1);
    grade->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdStart, &QPushButton::clicked, this, &frmWebCam::cmdStart_Click);
    connect(cmdCaptura, &QPushButton::clicked, this, &frmWebCam::cmdCaptura_Click);
    connect(cmdRetornar, &QPushButton::clicked, this, &frmWebCam::cmdRetornar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmWebCam::cmdCancelar_Click);
    connect(tmrMain, &QTimer::timeout, this, &frmWebCam::tmrMain_Timer);
}

frmWebCam::~frmWebCam()
{
    desconecta();
}

QSize frmWebCam::tamanhoFoto() const
{
    return TamanhoFoto(logicalDpiX(), logicalDpiY());
}

// Stops the timer before the source goes, and may be called again when nothing is connected.
void frmWebCam::desconecta()
{
    tmrMain->stop();
    if (mFonte)
        mFonte->Desconecta();
    mFonte.reset();
}

void frmWebCam::cmdStart_Click()
{
    cmdStart->setEnabled(false);
    cmdCaptura->setEnabled(true);
    cmdRetornar->setEnabled(false);
    // The old source is released before the next is made, so the two never compete for the same
    // camera.
    desconecta();
    mFonte = criaFonte ? criaFonte() : nullptr;
    if (!mFonte || !mFonte->Conecta()) {
        // The text is copied now because it belongs to the source, which the next statement
        // destroys.
        const QString erro = mFonte && !mFonte->Erro().isEmpty()
                                 ? mFonte->Erro()
                                 : QStringLiteral("Nenhuma câmera foi encontrada neste computador.");
        mFonte.reset();
        cmdStart->setEnabled(true);
        cmdCaptura->setEnabled(false);
        // A photo from an earlier capture survives a failed restart and can still be returned.
        cmdRetornar->setEnabled(!Foto.isEmpty());
        Mensagens::show(this, QMessageBox::Information, windowTitle(), erro);
        return;
    }
    tmrMain->start();
}

void frmWebCam::tmrMain_Timer()
{
    // A frame not yet there leaves the preview as it was.
    const QImage quadro = mFonte ? mFonte->Quadro() : QImage();
    if (!quadro.isNull())
        img->setPixmap(QPixmap::fromImage(RecorteFoto(quadro, img->size())));
}

void frmWebCam::cmdCaptura_Click()
{
    const QImage quadro = mFonte ? mFonte->Quadro() : QImage();
    // Returning here leaves the timer and the buttons as they were, so the user can simply press
    // again.
    if (quadro.isNull()) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("A câmera ainda não enviou nenhuma imagem. Tente novamente."));
        return;
    }
    cmdStart->setEnabled(true);
    cmdCaptura->setEnabled(false);
    cmdRetornar->setEnabled(true);
    tmrMain->stop();
    const QSize tamanho = tamanhoFoto();
    const QImage foto = RecorteFoto(quadro, tamanho);
    img->setPixmap(QPixmap::fromImage(foto));
    cDIBSection dib;
    if (dib.Create(tamanho.width(), tamanho.height())) {
        dib.LoadPictureBlt(foto, 0, 0, tamanho.width(), tamanho.height());
        Foto = dib.SavePicture();
    }
    desconecta();
}

// No desconecta() is needed: the button is enabled only after a capture or a failed start, and
// both leave no source behind.
void frmWebCam::cmdRetornar_Click()
{
    Retorno = true;
    accept();
}

// Foto keeps its bytes, so the caller must go by Retorno.
void frmWebCam::cmdCancelar_Click()
{
    desconecta();
    Retorno = false;
    reject();
}

void frmWebCam::closeEvent(QCloseEvent *event)
{
    desconecta();
    QDialog::closeEvent(event);
}
