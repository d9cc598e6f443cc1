#pragma once

#include <QByteArray>
#include <QString>

/** Version check and installation of a downloaded executable. The new file
 *  replaces the running one only after its signature verifies, and by an
 *  atomic rename, so the program folder always holds a whole executable. */
class Update
{
public:
    void setVersion(const QString &version) { mVersion = version; }
    QString Version() const { return mVersion; }
    void setAppEXEName(const QString &name) { mAppEXEName = name; }
    QString AppEXEName() const { return mAppEXEName; }
    /** Folder of the running executable. */
    void setProgramDir(const QString &dir) { mProgramDir = dir; }
    QString ProgramDir() const { return mProgramDir; }
    bool Updated() const { return false; }

    /** True when mPathOrigem/versao<AppEXEName>.txt names a version strictly
     *  newer than the running one (compared part by part as numbers); a
     *  version that is not made of numbers is never newer. */
    bool NovaVersao(const QString &mPathOrigem);
    /** The version read by the last NovaVersao. */
    QString VersaoOferecida() const { return mOffered; }

    /** Installs downloaded (the new executable, a file beside the running
     *  one) when signature verifies with publicKey over the offered version
     *  and the file's SHA-256 (Assinatura::conteudoVersao): the running executable is
     *  kept as <AppEXEName>old, the new one gets the run bit and takes the
     *  program's name. On failure nothing changes but downloaded is removed;
     *  error says why (in Portuguese, for the user). */
    bool Instala(const QString &downloaded, const QByteArray &signature,
                 const QByteArray &publicKey, QString *error);

    /** Puts the previous executable back under the program's name (after
     *  the installed one failed to start). */
    bool RestauraAnterior();

    QString ExecutablePath() const;
    QString PreviousPath() const;

private:
    QString mVersion;
    QString mAppEXEName;
    QString mProgramDir;
    QString mOffered;
};
