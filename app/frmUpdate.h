#pragma once

#include "session/RunState.h"
#include "app/Update.h"
#include "app/ctlDownload.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;


/** The update window shown modally at every start: fetches the version file,
 *  and when it offers a newer version fetches the executable and its
 *  signature, verifies and installs it. Every file has a size cap and the
 *  whole update a time limit, after which the start-up goes on. */
class frmUpdate : public QDialog
{
    Q_OBJECT
public:
    explicit frmUpdate(QWidget *parent = nullptr);

    /** Key UpdatePath of section Others: where versaoZelbo.txt, the executable
     *  and its .sig are published. Empty means no update source. */
    void setUpdatePath(const QString &path) { mUpdatePath = path; }
    /** Key UpdatePublicKey of section Others (base64 Ed25519 key). */
    void setPublicKey(const QByteArray &key) { mPublicKey = key; }
    void setProgramDir(const QString &dir) { mUpdate.setProgramDir(dir); }
    void setAppEXEName(const QString &name) { mUpdate.setAppEXEName(name); }
    void setVersion(const QString &version) { mUpdate.setVersion(version); }
    /** Where the version file is fetched to; the program's private
     *  temporary folder unless set. */
    void setTempDir(const QString &dir) { mTempDir = dir; }
    /** 1000 ms; tests shorten it. */
    void setTickInterval(int ms);
    /** Largest executable accepted (key UpdateMaxSize, in MB). */
    void setMaxExeBytes(qint64 bytes) { mMaxExeBytes = bytes; }
    /** Time the whole update may take (key UpdateTimeLimit, in seconds). */
    void setTimeLimit(int ms);

    /** After an installed update: starts the new executable. When it cannot
     *  start, says so, puts the previous executable back under the program's
     *  name and clears gAtualizado, so this (previous) program goes on.
     *  True when the new one started. */
    bool IniciaNovaVersao();

    static constexpr qint64 kMaxVersionBytes = 8 * 1024;
    static constexpr qint64 kMaxSignatureBytes = 4 * 1024;
    static constexpr qint64 kDefaultMaxExeBytes = 200LL * 1024 * 1024;
    static constexpr int kDefaultTimeLimitMs = 300 * 1000;

    Update &update() { return mUpdate; }

    QProgressBar *pbarDownload;
    QLabel *labFile;
    QLabel *labBytes;
    QTimer *timSleep;
    ctlDownload *downFile;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void timSleep_Timer();
    void downFile_Progress(const DownloadInfo &info, float percent);
    void downFile_Finished(const DownloadInfo &info, bool success);

private:
    enum class Etapa { Versao, Executavel, Assinatura, Fim };
    void Encerra(bool atualizado);
    /** Tells why the update stopped and closes without it. */
    void Falha(const QString &why);
    /** Starts a download; a refused one is a failed step. */
    void Baixa(const QString &name, const QString &target, qint64 maxBytes);
    void timLimite_Timer();
    QString urlOf(const QString &name) const;

    Update mUpdate;
    QString mUpdatePath;
    QByteArray mPublicKey;
    QString mTempDir;
    qint64 mMaxExeBytes = kDefaultMaxExeBytes;
    QTimer *mLimite;
    int mTicks = 0;
    bool mActivated = false;
    Etapa mEtapa = Etapa::Versao;
};

/** Runs the update window modally with the program's own settings and, when
 *  it installed a newer executable, starts it. True when the caller must end.
 *  maxSizeMB and timeLimitSeconds of 0 take the defaults. */
bool ExecutaAtualizacao(QWidget *parent, const QString &updatePath, const QByteArray &publicKey,
                        const QString &programDir = {}, int maxSizeMB = 0, int timeLimitSeconds = 0);
