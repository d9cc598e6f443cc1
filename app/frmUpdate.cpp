#include "frmUpdate.h"

#include "session/Mensagens.h"
#include "platform/Versao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString defaultTempDir()
{
    const QByteArray temp = qgetenv("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(temp);
}
} // namespace

frmUpdate::frmUpdate(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , pbarDownload(new QProgressBar(this))
    , labFile(new QLabel(QStringLiteral("Aguardando o servidor..."), this))
    , labBytes(new QLabel(QStringLiteral("0 / 0 bytes"), this))
    , timSleep(new QTimer(this))
    , downFile(new ctlDownload(this))
    , mTempDir(defaultTempDir())
{
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(QStringLiteral("Atualizando o sistema"));
    setWindowIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    pbarDownload->setObjectName(QStringLiteral("pbarDownload"));
    labFile->setObjectName(QStringLiteral("labFile"));
    labBytes->setObjectName(QStringLiteral("labBytes"));
    labBytes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timSleep->setObjectName(QStringLiteral("timSleep"));
    downFile->setObjectName(QStringLiteral("downFile"));
    pbarDownload->setRange(0, 100);
    pbarDownload->setValue(0);
    pbarDownload->setTextVisible(false);
    pbarDownload->setMaximumHeight(8);

    auto *labels = new QHBoxLayout;
    labels->addWidget(labFile, 1);
    labels->addWidget(labBytes);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(pbarDownload);
    layout->addLayout(labels);
    setFixedSize(460, 48);

    mUpdate.setAppEXEName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    mUpdate.setProgramDir(QCoreApplication::applicationDirPath());
    mUpdate.setVersion(Versao::current());

    timSleep->setInterval(1000);
    connect(timSleep, &QTimer::timeout, this, &frmUpdate::timSleep_Timer);
    connect(downFile, &ctlDownload::Progress, this, &frmUpdate::downFile_Progress);
    connect(downFile, &ctlDownload::Finished, this, &frmUpdate::downFile_Finished);
}

void frmUpdate::setTickInterval(int ms)
{
    timSleep->setInterval(ms);
}

QString frmUpdate::urlOf(const QString &name) const
{
    QString base = mUpdatePath.trimmed();
    while (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\')))
        base.chop(1);
    return base + QLatin1Char('/') + name;
}

void frmUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (mActivated)
        return;
    mActivated = true;
    gAtualizado = false;
    if (mUpdatePath.trimmed().isEmpty()) {
        // No update source configured for this workstation.
        QTimer::singleShot(0, this, [this] { Encerra(false); });
        return;
    }
    mEtapa = Etapa::Versao;
    downFile->Download(urlOf(QStringLiteral("versaoZelbo.txt")),
                       QDir(mTempDir).filePath(QStringLiteral("versaoZelbo.txt")));
    timSleep->start();
}

void frmUpdate::timSleep_Timer()
{
    ++mTicks;
    if (mTicks <= 15) {
        labFile->setText(QStringLiteral("Aguardando o servidor... %1s").arg(mTicks));
        return;
    }
    timSleep->stop();
    downFile->CancelDownload(urlOf(QStringLiteral("versaoZelbo.txt")));
    Encerra(false);
}

void frmUpdate::downFile_Progress(const DownloadInfo &info, float percent)
{
    labFile->setText(QStringLiteral("Arquivo %1 (%2%)").arg(info.url, QLocale().toString(double(percent), 'f', 1)));
    pbarDownload->setValue(int(percent));
    labBytes->setText(QStringLiteral("%1 / %2 bytes").arg(info.bytesRead).arg(info.bytesTotal));
    labBytes->repaint();
}

void frmUpdate::downFile_Finished(const DownloadInfo &info, bool success)
{
    timSleep->stop();
    if (!success) {
        Encerra(false);
        return;
    }
    const QString downloaded = mUpdate.ExecutablePath() + QStringLiteral(".download");
    switch (mEtapa) {
    case Etapa::Versao:
        labFile->setText(QStringLiteral("Verificando versão......"));
        if (!mUpdate.NovaVersao(mTempDir)) {
            Encerra(false);
            return;
        }
        // No time limit from here on: the executable may be large.
        mEtapa = Etapa::Executavel;
        downFile->Download(urlOf(mUpdate.AppEXEName()), downloaded);
        return;
    case Etapa::Executavel:
        mEtapa = Etapa::Assinatura;
        downFile->Download(urlOf(mUpdate.AppEXEName() + QStringLiteral(".sig")),
                           downloaded + QStringLiteral(".sig"));
        return;
    case Etapa::Assinatura: {
        mEtapa = Etapa::Fim;
        QFile sigFile(downloaded + QStringLiteral(".sig"));
        QByteArray signature;
        if (sigFile.open(QIODevice::ReadOnly))
            signature = sigFile.readAll();
        sigFile.close();
        sigFile.remove();
        QString error;
        if (!mUpdate.Instala(downloaded, signature, mPublicKey, &error)) {
            Mensagens::show(this, QMessageBox::Information, QStringLiteral("Atualização de versão."),
                            QStringLiteral("Falha de Update do Sistema.\nO sistema continuará normalmente.\n"
                                           "A versão %1 não foi instalada: %2")
                                .arg(mUpdate.VersaoOferecida(), error));
            Encerra(false);
            return;
        }
        Encerra(true);
        return;
    }
    case Etapa::Fim:
        return;
    }
    Q_UNUSED(info);
}

void frmUpdate::Encerra(bool atualizado)
{
    gAtualizado = atualizado;
    if (!atualizado)
        QFile::remove(mUpdate.ExecutablePath() + QStringLiteral(".download"));
    done(atualizado ? QDialog::Accepted : QDialog::Rejected);
}

bool ExecutaAtualizacao(QWidget *parent, const QString &updatePath, const QByteArray &publicKey,
                        const QString &programDir)
{
    frmUpdate dlg(parent);
    if (!programDir.isEmpty())
        dlg.setProgramDir(programDir);
    dlg.setUpdatePath(updatePath);
    dlg.setPublicKey(publicKey);
    dlg.exec();
    if (!gAtualizado)
        return false;
    return QProcess::startDetached(dlg.update().ExecutablePath(), QCoreApplication::arguments().mid(1));
}
