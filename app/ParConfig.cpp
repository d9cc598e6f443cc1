/*
 * Reads and writes settings in one INI file, located by a folder and a file name, and brings that
 * file up to the template built by FileIni. Ler() and Gravar() replace an empty argument with the
 * key, group or value held in the object, and Ler() keeps what it read as that value.
 * VerifyUpdate() creates a file that has no version and rebuilds one from version 1.0.1.
 */
#include "app/ParConfig.h"

#include "app/ConfigMessage.h"
#include "app/FileIni.h"
#include "app/IniKeys.h"
#include "app/SCInitial.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kEmptyFileMessage = QStringLiteral("Arquivo de Configuração não pode ser vazio");

/** The leading whole number of a version part ("10b" gives 10, "x" 0). */
qlonglong leadingNumber(const QString &part)
{
    // isDigit() also accepts digits of other scripts, so the range is cut to ASCII.
    qsizetype n = 0;
    while (n < part.size() && part.at(n).isDigit() && part.at(n).unicode() < 128)
        ++n;
    return n == 0 ? 0 : part.left(n).toLongLong();
}

} // namespace

ParConfig::ParConfig()
    : mPathConf(QCoreApplication::applicationDirPath()),
      mArqConf(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
               + QStringLiteral(".INI"))
{
}

QString ParConfig::fileName() const
{
    return QDir(mPathConf).filePath(mArqConf);
}

bool ParConfig::versionGreater(const QString &a, const QString &b)
{
    // Parts compare as numbers, so "1.0.10" is greater than "1.0.9". A missing part counts as 0:
    // "1.0" and "1.0.0" are equal, and the answer is false both ways.
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? leadingNumber(pa.at(i).trimmed()) : 0;
        const qlonglong y = i < pb.size() ? leadingNumber(pb.at(i).trimmed()) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

QString ParConfig::Ler(const QString &sChave, const QString &sGrupo)
{
    if (mArqConf.isEmpty()) {
        ConfigMessage::show(QMessageBox::Warning, QStringLiteral("Leitura de parâmetros"),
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
        ConfigMessage::show(QMessageBox::Warning, QStringLiteral("Gravação de parâmetros"),
                            kEmptyFileMessage);
        return;
    }
    // An empty sValor writes the held value, which may be the one last read by Ler().
    SCInitial::GravaIni(sValor.isEmpty() ? mValor : sValor, sChave.isEmpty() ? mChave : sChave,
                        sGrupo.isEmpty() ? mGrupo : sGrupo, fileName());
}

bool ParConfig::VerifyUpdate(QString *error)
{
    const QString file = fileName();
    const QString version = SCInitial::LeIni(IniKeys::Version, IniKeys::File, file);
    FileIni ini;
    // With no version to read, the file is written from the template alone and no setting is
    // carried over.
    if (version.isEmpty()) {
        ini.Inicialization();
        return ini.CreateFile(file, error);
    }
    const QString templateVersion = ini.Version().toString();
    if (!versionGreater(templateVersion, version))
        return true;
    ini.Inicialization();
    // Other older versions are left on disk as they are, and that counts as success.
    if (version != QLatin1String("1.0.1"))
        return true;

    // Has to come before the rename below, as the values are read from file under its present
    // name. The keys are trimmed because AddKey pads them.
    for (modelParametro &line : ini.Body()) {
        if (line.Preservar())
            line.setValor(SCInitial::LeIni(line.Chave().trimmed(), line.Grupo(), file));
    }
    const QString old = file + QStringLiteral(".old");
    // QFile::rename does not overwrite, so an earlier .old must go first.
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
