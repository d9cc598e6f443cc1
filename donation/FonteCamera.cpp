// The camera behind the photo capture window: the only user of Qt Multimedia.
#include "donation/frmWebCam.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// Frames are pushed by the sink into mUltimo and pulled by Quadro(), so the caller reads at its
// own pace, gets the latest frame and misses those in between; until the first one arrives it gets
// a null QImage.
class FonteCameraQt : public FonteQuadros
{
public:
    ~FonteCameraQt() override { Desconecta(); }

    bool Conecta() override
    {
        // Starting from the disconnected state keeps a second call from adding another
        // videoFrameChanged connection.
        Desconecta();
        const QCameraDevice dispositivo = QMediaDevices::defaultVideoInput();
        if (dispositivo.isNull()) {
            mErro = QStringLiteral("Nenhuma câmera foi encontrada neste computador.");
            return false;
        }
        mCamera = std::make_unique<QCamera>(dispositivo);
        mSessao.setCamera(mCamera.get());
        mSessao.setVideoSink(&mSink);
        // The sink is sender and context alike, which lets Desconecta() drop this connection by
        // naming mSink alone.
        QObject::connect(&mSink, &QVideoSink::videoFrameChanged, &mSink,
                         [this](const QVideoFrame &quadro) { mUltimo = quadro; });
        mCamera->start();
        if (mCamera->error() != QCamera::NoError) {
            mErro = QStringLiteral("Não foi possível ligar a câmera: ") + mCamera->errorString();
            // mErro is left untouched by this, so Erro() still has the message.
            Desconecta();
            return false;
        }
        return true;
    }

    void Desconecta() override
    {
        QObject::disconnect(&mSink, nullptr, &mSink, nullptr);
        if (mCamera)
            mCamera->stop();
        // The session holds a plain pointer, so it lets go before reset() destroys the camera.
        mSessao.setCamera(nullptr);
        mCamera.reset();
        // Otherwise Quadro() would keep returning the last picture after disconnection.
        mUltimo = QVideoFrame();
    }

    QImage Quadro() override { return mUltimo.isValid() ? mUltimo.toImage() : QImage(); }
    QString Erro() const override { return mErro; }

private:
    QMediaCaptureSession mSessao;
    QVideoSink mSink;
    std::unique_ptr<QCamera> mCamera;
    QVideoFrame mUltimo;
    QString mErro;
};

} // namespace

std::unique_ptr<FonteQuadros> FonteCamera()
{
    return std::make_unique<FonteCameraQt>();
}
