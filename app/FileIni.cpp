/*
 * Builds the default INI file in memory and writes it to disk. Inicialization() fills mBody with
 * one entry per line of the file, in file order, and CreateFile() encodes those entries through
 * Cp1252 with CRLF line ends. Between the two calls a caller may change values in the body, as
 * ParConfig::VerifyUpdate does to carry over settings from an older file.
 */
#include "app/FileIni.h"

#include "app/IniKeys.h"
#include "platform/Cp1252.h"

#include <QSaveFile>

namespace {
const QString kVersion = QStringLiteral("1.0.2");
} // namespace

FileIni::FileIni() = default;

QVariant FileIni::Version() const
{
    return QVariant(kVersion);
}

void FileIni::AddParametro(const QString &grupo, const QString &chave, const QString &valor,
                           bool preservar)
{
    mBody.append(modelParametro(grupo, chave, valor, preservar));
}

void FileIni::AddSection(const QString &grupo)
{
    // From the second section on, an entry with neither key nor value goes in front of the header.
    // It is filed under the group of the section it closes, not the one about to start.
    if (!mBody.isEmpty())
        AddParametro(mBody.constLast().Grupo(), QString(), QString(), false);
    AddParametro(grupo, QLatin1Char('[') + grupo + QLatin1Char(']'), QString(), false);
}

void FileIni::AddKey(const QString &grupo, const QString &chave, int width, const QString &valor,
                     bool preservar)
{
    // Pads the key so that the values line up: a key of 4 characters with width 12 gets 8 spaces,
    // and one longer than width is kept whole. The spaces become part of the stored key, so
    // whoever looks it up has to trim it first.
    AddParametro(grupo, chave.leftJustified(width, QLatin1Char(' ')), valor, preservar);
}

void FileIni::Inicialization()
{
    using namespace IniKeys;
    // Makes a repeated call give the same body instead of a doubled one.
    mBody.clear();

    AddSection(File);
    AddKey(File, IniKeys::Version, 7, kVersion);

    AddSection(System);
    // The final true marks a value that VerifyUpdate takes over from the old file; entries without
    // it go back to the defaults given here.
    AddKey(System, OptionsName, 12, QStringLiteral("No"), true);
    AddKey(System, Name, 12, QStringLiteral("ZelboRecepção"), true);
    AddKey(System, ModoOptions, 12, QStringLiteral("Prod(Produção), Test(Teste)"));
    AddKey(System, Modo, 12, QStringLiteral("Prod"));

    AddSection(MainServer);
    AddKey(MainServer, Description, 15, QStringLiteral("Servidor principal"));
    AddKey(MainServer, Directory, 15, QStringLiteral("c:\\zelboservices\\zelbodatabase"));
    AddKey(MainServer, UserName, 15, QStringLiteral("SYSDBA"));
    AddKey(MainServer, Server, 15, QStringLiteral("127.0.0.1"));
    AddKey(MainServer, UserPassword, 15, QStringLiteral("Kumbarelodi"));
    AddKey(MainServer, Connect, 15, QStringLiteral("ODBCFirebird"));
    AddKey(MainServer, ConnectTimeout, 15, QStringLiteral("30"));

    AddSection(Security);
    AddKey(Security, Description, 12, QStringLiteral("Base de dados de usuários"));
    AddKey(Security, Name, 12, QStringLiteral("Kq.fdb"));

    AddSection(Prod);
    AddKey(Prod, Description, 12, QStringLiteral("Base de dados principal"));
    AddKey(Prod, Name, 12, QStringLiteral("Zelbo.fdb"));

    AddSection(Foto);
    AddKey(Foto, Description, 12, QStringLiteral("Base de dados de fotos"));
    AddKey(Foto, Name, 12, QStringLiteral("ZelboFoto.fdb"));

    AddSection(CEP);
    AddKey(CEP, Description, 12, QStringLiteral("Base de dados de CEPs"));
    AddKey(CEP, Name, 12, QStringLiteral("KqCep.fdb"));

    AddSection(Test);
    AddKey(Test, Description, 12, QStringLiteral("Base de dados de Testes"));
    AddKey(Test, Name, 12, QStringLiteral("ZelboTeste.fdb"));

    AddSection(Others);
    AddKey(Others, Description, 15, QStringLiteral("Outras configurações"));
    AddKey(Others, ZelboUrl, 15, QStringLiteral("https://ajuda.zelbo.com.br/zelbo"));
    AddKey(Others, DocumentReport, 15, QStringLiteral("http://127.0.0.1/zelbodocs"));
    AddKey(Others, DelTemp, 15, QStringLiteral("Sim"));
    AddKey(Others, UpdatePath, 15, QStringLiteral("ftp://127.0.0.1"));
    AddKey(Others, ReportPath, 15, QStringLiteral("http://127.0.0.1/zelboreports"));
}

bool FileIni::CreateFile(const QString &sFile, QString *error) const
{
    QByteArray bytes;
    for (const modelParametro &line : mBody) {
        bytes += Cp1252::encode(line.Parametro());
        bytes += "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves the former file as it was.
    QSaveFile f(sFile);
    // Where the folder allows no temporary file, the target is written directly, and a failure can
    // then leave it incomplete.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
