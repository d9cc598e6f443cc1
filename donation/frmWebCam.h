#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;

/** Where the capture window's pictures come from: a camera, or a stand-in. */
class FonteQuadros
{
public:
    virtual ~FonteQuadros() = default;
    /** Starts delivering frames; false, with Erro(), when there is no camera. */
    virtual bool Conecta() = 0;
    virtual void Desconecta() = 0;
    /** The newest frame; null before the first one arrives. */
    virtual QImage Quadro() = 0;
    virtual QString Erro() const { return {}; }
};

/** The computer's default camera, through Qt Multimedia. */
std::unique_ptr<FonteQuadros> FonteCamera();

/** The photo's picture from a frame: its centre, cut to the photo's
 *  proportions and scaled to its size. */
QImage RecorteFoto(const QImage &quadro, const QSize &tamanho);

/** The donor photo capture: "&Iniciar" starts the camera's preview,
 *  "&Capturar" takes the photo (a 24-bit bitmap of the photo's size, made in
 *  memory), "&Retornar" hands it back, "Ca&ncelar" hands nothing back.
 *  Without a camera the window says so. */
class frmWebCam : public QDialog
{
    Q_OBJECT
public:
    explicit frmWebCam(QWidget *parent = nullptr);
    ~frmWebCam() override;

    /** Makes the frame source at each start; tests put a stand-in here. */
    static std::function<std::unique_ptr<FonteQuadros>()> criaFonte;

    /** True when a photo is handed back. */
    bool Retorno = false;
    /** The bitmap file of the photo taken. */
    QByteArray Foto;

    QLabel *img;
    QPushButton *cmdStart;
    QPushButton *cmdCaptura;
    QPushButton *cmdRetornar;
    QPushButton *cmdCancelar;
    QTimer *tmrMain;

    /** The photo's size on this screen. */
    QSize tamanhoFoto() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void cmdStart_Click();
    void cmdCaptura_Click();
    void cmdRetornar_Click();
    void cmdCancelar_Click();
    void tmrMain_Timer();

private:
    void desconecta();

    std::unique_ptr<FonteQuadros> mFonte;
};
