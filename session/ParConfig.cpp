#include "session/ParConfig.h"

#include "session/FileIni.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/SCInitial.h"
#include "platform/Versao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kEmptyFileMessage = QStringLiteral("Arquivo de Configuração não pode ser vazio");

} // namespace

ParConfig::ParConfig()
    : mPathConf(QCoreApplication::applicationDirPath()),
      mArqConf(nomeArquivo(mPathConf, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()))
{
}

QString ParConfig::nomeArquivo(const QString &pasta, const QString &executavel)
{
    const QString nome = executavel + QStringLiteral(".ini");
    const QStringList presentes = QDir(pasta).entryList(QDir::Files, QDir::Unsorted);
    if (presentes.contains(nome))
        return nome;
    // A Windows site's copy may differ in letter case only; of several,
    // always the same one is read.
    QStringList outraCaixa;
    for (const QString &presente : presentes) {
        if (presente.compare(nome, Qt::CaseInsensitive) == 0)
            outraCaixa << presente;
    }
    if (outraCaixa.isEmpty())
        return nome;
    std::sort(outraCaixa.begin(), outraCaixa.end());
    return outraCaixa.constFirst();
}

QString ParConfig::faltaArquivo() const
{
    if (mArqConf.isEmpty() || QFileInfo::exists(fileName()))
        return {};
    return QStringLiteral("O arquivo de configuração %1 não existe.\nO programa lê nele onde estão os bancos de "
                          "dados e não o cria sozinho: escreva-o como no exemplo da seção \"Site set-up\" do "
                          "README.md.")
        .arg(QDir::toNativeSeparators(fileName()));
}

QString ParConfig::fileName() const
{
    return QDir(mPathConf).filePath(mArqConf);
}

QString ParConfig::Ler(const QString &sChave, const QString &sGrupo)
{
    if (mArqConf.isEmpty()) {
        Mensagens::show(nullptr, QMessageBox::Warning, QStringLiteral("Leitura de parâmetros"),
                            kEmptyFileMessage);
        return QString();
    }
    mValor = SCInitial::LeIni(sChave.isEmpty() ? mChave : sChave,
                              sGrupo.isEmpty() ? mGrupo : sGrupo, fileName());
    return mValor;
}

void ParConfig::Gravar(const QString &sValor, const QString &sChave, const QString &sGrupo)
{
    if (mArqConf.isEmpty()) {
        Mensagens::show(nullptr, QMessageBox::Warning, QStringLiteral("Gravação de parâmetros"),
                            kEmptyFileMessage);
        return;
    }
    SCInitial::GravaIni(sValor.isEmpty() ? mValor : sValor, sChave.isEmpty() ? mChave : sChave,
                        sGrupo.isEmpty() ? mGrupo : sGrupo, fileName());
}

namespace {

/** Moves file aside to file + ".old" (replacing an older copy there). */
bool keepAsOld(const QString &file, QString *error)
{
    const QString old = file + QStringLiteral(".old");
    if (QFile::exists(old) && !QFile::remove(old)) {
        if (error)
            *error = QStringLiteral("Não foi possível remover %1").arg(old);
        return false;
    }
    if (!QFile::rename(file, old)) {
        if (error)
            *error = QStringLiteral("Não foi possível renomear %1 para %2").arg(file, old);
        return false;
    }
    return true;
}

/** Writes the template over a file that holds something: the file is kept
 *  as ".old" first, put back when the template cannot be written, and the
 *  user is told where it went (the server, keys and passwords were in it). */
bool replaceKeepingOld(const FileIni &ini, const QString &file, const QString &why, QString *error)
{
    if (!keepAsOld(file, error))
        return false;
    const QString old = file + QStringLiteral(".old");
    if (!ini.CreateFile(file, error)) {
        QFile::remove(file);
        QFile::rename(old, file);
        return false;
    }
    Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Leitura de parâmetros"),
                    QStringLiteral("%1 O arquivo de configuração foi refeito pelo modelo e o anterior "
                                   "foi guardado em %2.")
                        .arg(why, QDir::toNativeSeparators(old)));
    return true;
}

} // namespace

bool ParConfig::VerifyUpdate(QString *error)
{
    const QString file = fileName();
    // A missing file is told by the connection that needs it; a file without
    // a version is the site's own, read as it is. Neither is written.
    if (!QFileInfo::exists(file))
        return true;
    QFile probe(file);
    if (!probe.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível ler %1: %2").arg(file, probe.errorString());
        return false;
    }
    probe.close();
    const QString version = SCInitial::LeIni(IniKeys::Version, IniKeys::File, file);
    if (version.isEmpty())
        return true;
    FileIni ini;
    const QString templateVersion = ini.Version().toString();
    // compared part by part as numbers, so "1.0.10" counts as newer than "1.0.2"
    if (Versao::compare(templateVersion, version) <= 0)
        return true;
    ini.Inicialization();
    if (version != QLatin1String("1.0.1"))
        return true;

    for (modelParametro &line : ini.Body()) {
        if (line.Preservar())
            line.setValor(SCInitial::LeIni(line.Chave().trimmed(), line.Grupo(), file));
    }
    return replaceKeepingOld(ini, file,
                             QStringLiteral("O arquivo %1 era da versão %2 e passou à versão %3.")
                                 .arg(QDir::toNativeSeparators(file), version, templateVersion),
                             error);
}
