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
 *  signature, verifies and installs it. */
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
    void setTempDir(const QString &dir) { mTempDir = dir; }
    /** 1000 ms; tests shorten it. */
    void setTickInterval(int ms);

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
    QString urlOf(const QString &name) const;

    Update mUpdate;
    QString mUpdatePath;
    QByteArray mPublicKey;
    QString mTempDir;
    int mTicks = 0;
    bool mActivated = false;
    Etapa mEtapa = Etapa::Versao;
};

/** Runs the update window modally with the program's own settings and, when
 *  it installed a newer executable, starts it. True when the caller must end. */
bool ExecutaAtualizacao(QWidget *parent, const QString &updatePath, const QByteArray &publicKey,
                        const QString &programDir = {});
