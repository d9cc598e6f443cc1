/*
 * Composes the default INI file in memory and writes it out. Inicialization fills mBody through
 * AddSection and AddKey, which both end in AddParametro, and CreateFile turns each entry into one
 * line in the order added. Call Inicialization before CreateFile, or add entries by hand;
 * otherwise there are no lines to write.
 */
#include "session/FileIni.h"

#include "session/IniKeys.h"
#include "platform/IniFile.h"
#include "platform/Versao.h"

namespace {
// Computed once during static initialization and shared by Version and the version key written to
// the file.
const QString kVersion = Versao::programa();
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
    // An entry with empty key and value separates this section from the one before and belongs to
    // that earlier group. The first section gets none, which also keeps constLast off an empty
    // list.
    if (!mBody.isEmpty())
        AddParametro(mBody.constLast().Grupo(), QString(), QString(), false);
    AddParametro(grupo, QLatin1Char('[') + grupo + QLatin1Char(']'), QString(), false);
}

void FileIni::AddKey(const QString &grupo, const QString &chave, int width, const QString &valor,
                     bool preservar)
{
    // Pads the key so that what follows starts in the same column: a 4-letter key at width 12 gets
    // 8 spaces. A key longer than width is kept whole, not cut.
    AddParametro(grupo, chave.leftJustified(width, QLatin1Char(' ')), valor, preservar);
}

void FileIni::Inicialization()
{
    using namespace IniKeys;
    // Without this a second call would append every section again.
    mBody.clear();

    AddSection(File);
    AddKey(File, IniKeys::Version, 7, kVersion);

    AddSection(System);
    AddKey(System, OptionsName, 12, QStringLiteral("No"), true);
    AddKey(System, Name, 12, QStringLiteral("ZelboRecepção"), true);
    AddKey(System, ModoOptions, 12, QStringLiteral("Prod(Produção), Test(Teste)"));
    // Names the group Config::strConexao opens when it is given no key.
    AddKey(System, Modo, 12, QStringLiteral("Prod"));

    AddSection(MainServer);
    AddKey(MainServer, Description, 15, QStringLiteral("Servidor principal"));
    AddKey(MainServer, Directory, 15, QStringLiteral("c:\\zelboservices\\zelbodatabase"));
    AddKey(MainServer, UserName, 15, QStringLiteral("SYSDBA"));
    AddKey(MainServer, Server, 15, QStringLiteral("127.0.0.1"));
    AddKey(MainServer, UserPassword, 15, QStringLiteral("Kumbarelodi"));
    // Config::build refuses a group whose Connect is anything but this exact text.
    AddKey(MainServer, Connect, 15, QStringLiteral("ODBCFirebird"));
    // In seconds, within the 0 to 3600 that Config accepts. No StatementTimeout is written, so
    // Config's default of 60 applies.
    AddKey(MainServer, ConnectTimeout, 15, QStringLiteral("30"));

    // The database groups: what each holds and its file's name.
    const struct
    {
        QString grupo;
        QString descricao;
        QString arquivo;
    } bases[] = {
        {Security, QStringLiteral("Base de dados de usuários"), QStringLiteral("Kq.fdb")},
        {Prod, QStringLiteral("Base de dados principal"), QStringLiteral("Zelbo.fdb")},
        {Foto, QStringLiteral("Base de dados de fotos"), QStringLiteral("ZelboFoto.fdb")},
        {CEP, QStringLiteral("Base de dados de CEPs"), QStringLiteral("KqCep.fdb")},
        {Test, QStringLiteral("Base de dados de Testes"), QStringLiteral("ZelboTeste.fdb")},
    };
    // These groups carry just a description and a file name; Config::build takes the keys they
    // lack from MainServer. For Zelbo.fdb, directory and name join into
    // c:\zelboservices\zelbodatabase\Zelbo.fdb on server 127.0.0.1.
    for (const auto &base : bases) {
        AddSection(base.grupo);
        AddKey(base.grupo, Description, 12, base.descricao);
        AddKey(base.grupo, Name, 12, base.arquivo);
    }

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
    QStringList lines;
    for (const modelParametro &line : mBody)
        lines << line.Parametro();
    // The outcome and any error text are those of IniFile::writeLines; mBody is left as it was, so
    // the call can be repeated.
    return IniFile::writeLines(sFile, lines, error);
}
