/*
 * Brings the program up to date in a chain of three downloads: version file, executable,
 * signature. showEvent starts the first, and downFile_Finished uses mEtapa to tell which file has
 * arrived and starts the next or installs. Two timers bound the wait, one for the version file and
 * one for the whole run. Encerra closes the window and leaves the outcome in gAtualizado, which
 * ExecutaAtualizacao reads to decide whether to start the new executable.
 */
#include "frmUpdate.h"

#include "session/Mensagens.h"
#include "session/FileFetch.h"
#include "platform/Lancador.h"
#include "platform/Versao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

frmUpdate::frmUpdate(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , pbarDownload(new QProgressBar(this))
    , labFile(new QLabel(QStringLiteral("Aguardando o servidor..."), this))
    , labBytes(new QLabel(QStringLiteral("0 / 0 bytes"), this))
    , timSleep(new QTimer(this))
    , downFile(new ctlDownload(this))
    , mLimite(new QTimer(this))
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

    // These three describe the running program; setters called before the window is shown can
    // replace them.
    mUpdate.setAppEXEName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    mUpdate.setProgramDir(QCoreApplication::applicationDirPath());
    mUpdate.setVersion(Versao::current());

    timSleep->setInterval(1000);
    mLimite->setSingleShot(true);
    mLimite->setInterval(kDefaultTimeLimitMs);
    connect(timSleep, &QTimer::timeout, this, &frmUpdate::timSleep_Timer);
    connect(mLimite, &QTimer::timeout, this, &frmUpdate::timLimite_Timer);
    connect(downFile, &ctlDownload::Progress, this, &frmUpdate::downFile_Progress);
    connect(downFile, &ctlDownload::Finished, this, &frmUpdate::downFile_Finished);
}

// Also scales the wait for the version file, which is counted in ticks: at 10 ms it ends after
// about 160 ms.
void frmUpdate::setTickInterval(int ms)
{
    timSleep->setInterval(ms);
}

void frmUpdate::setTimeLimit(int ms)
{
    mLimite->setInterval(ms);
}

QString frmUpdate::urlOf(const QString &name) const
{
    // Trailing slashes of either kind are dropped, so that exactly one stands before the name
    // whether or not the configured path ends in one.
    QString base = mUpdatePath.trimmed();
    while (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\')))
        base.chop(1);
    return base + QLatin1Char('/') + name;
}

void frmUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show of the same window must not start a second update.
    if (mActivated)
        return;
    mActivated = true;
    gAtualizado = false;
    // exec() enters its event loop only after this event, so an early end is queued with a zero
    // timer: closing right here would leave that loop with nothing to end it.
    if (mUpdatePath.trimmed().isEmpty()) {
        // No update source configured for this workstation.
        QTimer::singleShot(0, this, [this] { Encerra(false); });
        return;
    }
    // Nothing is worth fetching when nothing could be verified.
    if (mPublicKey.trimmed().isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            Falha(QStringLiteral("A chave pública de atualização não está configurada "
                                 "(chave UpdatePublicKey da seção Others)."));
        });
        return;
    }
    if (mTempDir.isEmpty())
        mTempDir = AppTemp::folder();
    mEtapa = Etapa::Versao;
    mLimite->start();
    timSleep->start();
    Baixa(QStringLiteral("versaoZelbo.txt"), QDir(mTempDir).filePath(QStringLiteral("versaoZelbo.txt")),
          kMaxVersionBytes);
}

// With no temporary folder nothing is requested. The refusal is reported from the event loop, as
// the first call comes from showEvent, and its text is copied now because downFile may have
// changed it by then.
void frmUpdate::Baixa(const QString &name, const QString &target, qint64 maxBytes)
{
    if (mTempDir.isEmpty() || !downFile->Download(urlOf(name), target, maxBytes)) {
        const QString why = downFile->lastError();
        QTimer::singleShot(0, this, [this, why] {
            Falha(why.isEmpty() ? QStringLiteral("Não foi possível criar a pasta temporária.") : why);
        });
    }
}

void frmUpdate::timLimite_Timer()
{
    // Start-up goes on without the update, whatever is still arriving.
    const QStringList pending = downFile->CurrentDownloads();
    // Works on a copy of the list, since cancelling may change the downloads under way.
    for (const QString &url : pending)
        downFile->CancelDownload(url);
    Encerra(false);
}

void frmUpdate::Falha(const QString &why)
{
    // A failure queued before the window ended must not report or close again. The stage and both
    // timers are settled before the message, because events go on while it is open and a timer
    // could close the window under it.
    if (mEtapa == Etapa::Fim)
        return;
    mEtapa = Etapa::Fim;
    timSleep->stop();
    mLimite->stop();
    Mensagens::show(this, QMessageBox::Information, QStringLiteral("Atualização de versão."),
                    QStringLiteral("Falha de Update do Sistema.\nO sistema continuará normalmente.\n%1").arg(why));
    Encerra(false);
}

// Ticks 1 to 15 only update the label; the 16th gives up without a message. Progress does not stop
// this count, so the version file must be complete by then, not merely begun.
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
    // Both values go in through one arg() call, so a percent sequence in the URL is not taken for
    // a place marker.
    labFile->setText(QStringLiteral("Arquivo %1 (%2%)").arg(info.url, QLocale().toString(double(percent), 'f', 1)));
    pbarDownload->setValue(int(percent));
    labBytes->setText(QStringLiteral("%1 / %2 bytes").arg(info.bytesRead).arg(info.bytesTotal));
    labBytes->repaint();
}

void frmUpdate::downFile_Finished(const DownloadInfo &info, bool success)
{
    timSleep->stop();
    // A failed download at any stage ends the update without a message.
    if (!success) {
        Encerra(false);
        return;
    }
    // Lies beside the executable, not in the temporary folder. Encerra deletes the same two names,
    // so the suffixes must change together.
    const QString downloaded = mUpdate.ExecutablePath() + QStringLiteral(".download");
    switch (mEtapa) {
    case Etapa::Versao:
        labFile->setText(QStringLiteral("Verificando versão......"));
        {
            const bool nova = mUpdate.NovaVersao(mTempDir);
            // Read once; nothing of it is left behind in the temporary folder.
            QFile::remove(QDir(mTempDir).filePath(QStringLiteral("versaoZelbo.txt")));
            if (!nova) {
                Encerra(false);
                return;
            }
        }
        // From here on only the overall time limit holds.
        mEtapa = Etapa::Executavel;
        Baixa(mUpdate.AppEXEName(), downloaded, mMaxExeBytes);
        return;
    case Etapa::Executavel:
        mEtapa = Etapa::Assinatura;
        Baixa(mUpdate.AppEXEName() + QStringLiteral(".sig"), downloaded + QStringLiteral(".sig"),
              kMaxSignatureBytes);
        return;
    case Etapa::Assinatura: {
        mEtapa = Etapa::Fim;
        QFile sigFile(downloaded + QStringLiteral(".sig"));
        QByteArray signature;
        // If the file cannot be opened the signature stays empty and goes to Instala like that.
        if (sigFile.open(QIODevice::ReadOnly))
            signature = sigFile.readAll();
        sigFile.close();
        sigFile.remove();
        QString error;
        // Stopped before installing, so that the time limit cannot end the window while the
        // failure message is open.
        mLimite->stop();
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

// The common end of every path. Without an update it deletes whatever was downloaded; files that
// were never created do no harm.
void frmUpdate::Encerra(bool atualizado)
{
    timSleep->stop();
    mLimite->stop();
    mEtapa = Etapa::Fim;
    gAtualizado = atualizado;
    if (!atualizado) {
        QFile::remove(mUpdate.ExecutablePath() + QStringLiteral(".download"));
        QFile::remove(mUpdate.ExecutablePath() + QStringLiteral(".download.sig"));
    }
    done(atualizado ? QDialog::Accepted : QDialog::Rejected);
}

bool frmUpdate::IniciaNovaVersao()
{
    // The new version opens the databases itself: it inherits none of ours.
    if (Lancador::iniciaSeparado(mUpdate.ExecutablePath(), QCoreApplication::arguments().mid(1)))
        return true;
    // A broken executable must not stay under the program's name.
    const bool restored = mUpdate.RestauraAnterior();
    gAtualizado = false;
    Mensagens::show(this, QMessageBox::Warning, QStringLiteral("Atualização de versão."),
                    QStringLiteral("A nova versão %1 não pôde ser iniciada.\n%2")
                        .arg(mUpdate.VersaoOferecida(),
                             restored ? QStringLiteral("A versão anterior foi restaurada e continuará em uso.")
                                      : QStringLiteral("A versão anterior continuará em uso.")));
    return false;
}

bool ExecutaAtualizacao(QWidget *parent, const QString &updatePath, const QByteArray &publicKey,
                        const QString &programDir, int maxSizeMB, int timeLimitSeconds)
{
    frmUpdate dlg(parent);
    if (!programDir.isEmpty())
        dlg.setProgramDir(programDir);
    dlg.setUpdatePath(updatePath);
    dlg.setPublicKey(publicKey);
    // Widened before multiplying: 2048 MB is already 2^31 bytes, too much for an int.
    if (maxSizeMB > 0)
        dlg.setMaxExeBytes(qint64(maxSizeMB) * 1024 * 1024);
    if (timeLimitSeconds > 0)
        dlg.setTimeLimit(timeLimitSeconds * 1000);
    dlg.exec();
    // Read instead of exec()'s result. showEvent cleared it, so a window closed in another way
    // counts as no update.
    if (!gAtualizado)
        return false;
    // dlg must still exist here, as its mUpdate holds the path to start and the version to name.
    return dlg.IniciaNovaVersao();
}
