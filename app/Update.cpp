/*
 * Checks which version is on offer and swaps the program file for a downloaded one. NovaVersao
 * stores the offered version in mOffered, and Instala needs it there, because the signature is
 * verified over that version together with the file's hash. Instala first copies the current
 * program to PreviousPath, from where RestauraAnterior can move it back. Program folder, program
 * name and running version must be set beforehand.
 */
#include "Update.h"

#include "session/Mensagens.h"
#include "platform/Assinatura.h"
#include "platform/Versao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

QString Update::ExecutablePath() const
{
    return QDir(mProgramDir).filePath(mAppEXEName);
}

QString Update::PreviousPath() const
{
    return QDir(mProgramDir).filePath(mAppEXEName + QStringLiteral("old"));
}

bool Update::NovaVersao(const QString &mPathOrigem)
{
    // Drops the offer of an earlier check first, so a check that ends early leaves no old version
    // for Instala to use.
    mOffered.clear();
    const QString path = QDir(mPathOrigem).filePath(QStringLiteral("versao%1.txt").arg(mAppEXEName));
    if (!QFile::exists(path))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Mensagens::show(nullptr, QMessageBox::NoIcon, QStringLiteral("Verificação de nova versão"),
                        QStringLiteral("Não foi possível verificar nova versão!\n%1").arg(f.errorString()));
        return false;
    }
    const QString first = QString::fromUtf8(f.readLine()).trimmed();
    // Only numbers can be ordered: "abc" or "1.0.0-rc1" must not pass for newer.
    if (first.isEmpty() || !Versao::valida(first))
        return false;
    // Kept even when it is not newer: with 1.9 running and 1.9 on offer the result is false, yet
    // mOffered holds 1.9.
    mOffered = first;
    return Versao::compare(mVersion, first) < 0;
}

bool Update::Instala(const QString &downloaded, const QByteArray &signature,
                     const QByteArray &publicKey, QString *error)
{
    auto fail = [&](const QString &why) {
        QFile::remove(downloaded);
        if (error)
            *error = why;
        return false;
    };
    if (publicKey.trimmed().isEmpty())
        return fail(QStringLiteral("A chave pública de atualização não está configurada "
                                   "(chave UpdatePublicKey da seção Others)."));
    const QFileInfo received(downloaded);
    if (!received.isFile() || received.size() == 0)
        return fail(QStringLiteral("O arquivo recebido está vazio."));
    const QByteArray hash = Assinatura::sha256Arquivo(downloaded);
    if (hash.isEmpty())
        return fail(QStringLiteral("Não foi possível ler o arquivo recebido."));
    // The signature binds the executable to the version it is offered as.
    if (!Versao::valida(mOffered)
        || !Assinatura::verify(Assinatura::conteudoVersao(mOffered, hash), signature, publicKey))
        return fail(QStringLiteral("A assinatura da nova versão não confere."));

    // The text grows with each step, so on failure its last line names the step that failed.
    QString steps = QStringLiteral("Passo 1 - Apagando versão antigo...");
    const QString exe = ExecutablePath();
    const QString previous = PreviousPath();
    // QFile::copy does not overwrite, so the older copy has to go before the current program can
    // be saved under that name.
    if (QFile::exists(previous) && !QFile::remove(previous))
        return fail(steps);
    steps += QStringLiteral("\n2 - Guardando versão atual...");
    // A copy, not a rename: the program name must never be left empty.
    if (QFile::exists(exe) && !QFile::copy(exe, previous))
        return fail(steps);
    steps += QStringLiteral("\n3 - Instalando nova versão...");
    // Done before the rename, so that the run bit is set by the time the file takes the program's
    // name.
    QFile::setPermissions(downloaded, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                          | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // rename(2) replaces the running executable atomically; QFile::rename would refuse.
    if (std::rename(QFile::encodeName(downloaded).constData(), QFile::encodeName(exe).constData()) != 0)
        return fail(steps);
    return true;
}

bool Update::RestauraAnterior()
{
    if (!QFile::exists(PreviousPath()))
        return false;
    // This moves the kept copy instead of duplicating it, so a second call finds no previous file
    // and returns false.
    return std::rename(QFile::encodeName(PreviousPath()).constData(),
                       QFile::encodeName(ExecutablePath()).constData()) == 0;
}
