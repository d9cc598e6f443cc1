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
    const QString nome = executavel + QStringLiteral(".INI");
    // Windows names ignore letter case: a "Zelbo.ini" beside the program is
    // the file "Zelbo.INI" names.
    const QStringList presentes = QDir(pasta).entryList(QDir::Files);
    if (presentes.contains(nome))
        return nome;
    for (const QString &presente : presentes) {
        if (presente.compare(nome, Qt::CaseInsensitive) == 0)
            return presente;
    }
    return nome;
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

bool ParConfig::VerifyUpdate(QString *error)
{
    const QString file = fileName();
    const QString version = SCInitial::LeIni(IniKeys::Version, IniKeys::File, file);
    FileIni ini;
    if (version.isEmpty()) {
        ini.Inicialization();
        return ini.CreateFile(file, error);
    }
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
    return ini.CreateFile(file, error);
}
