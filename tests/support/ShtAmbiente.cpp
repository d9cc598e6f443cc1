/*
 * Sets up and tears down the surroundings of a test that talks to the state system: a copied main
 * database, an INI file, the global gConexao opened from that INI, and a fake HTTP server.
 * preparar() comes first, since the database helpers and setIni() all reach through gConexao. The
 * scripting helpers only load answers into the fake server, under the paths that caminhoToken()
 * and api() build.
 */
#include "tests/support/ShtAmbiente.h"

#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/RunState.h"
#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/TestEnv.h"

namespace TestEnv {

// Both connections close here because members are destroyed after this body, and among them are
// the Firebird instance and the folder holding the database.
ShtAmbiente::~ShtAmbiente()
{
    mDono.close();
    if (gConexao) {
        gConexao->Fechar();
        delete gConexao;
        gConexao = nullptr;
    }
}

bool ShtAmbiente::preparar(QString *erro, bool servidor)
{
    if (!mDir.isValid()) {
        if (erro)
            *erro = QStringLiteral("no temporary folder");
        return false;
    }
    // A failed copy ends the program through qFatal instead of returning false. Only the main
    // database is copied, though the INI names others too.
    copyDatabase(QStringLiteral("Zelbo.fdb"), mDir.path());
    // The variable counts as soon as it is set, whatever its value.
    if (servidor || qEnvironmentVariableIsSet("ZELBO_FIREBIRD_SERVIDOR")) {
        if (!ServidorFirebird::disponivel()) {
            if (erro)
                *erro = QStringLiteral("no Firebird server installed (firebird3.0-server)");
            return false;
        }
        mFirebird = std::make_unique<ServidorFirebird>();
        if (!mFirebird->iniciar(erro))
            return false;
    }
    writeIni(mDir.path(), mDir.path(), mFirebird ? mFirebird->host() : QString());
    delete gConexao;
    gConexao = new Conexao;
    gConexao->parSist().setPathConf(mDir.path());
    gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
    if (!gConexao->Abrir(QStringLiteral("Prod"))) {
        if (erro)
            *erro = QStringLiteral("the main database did not open");
        return false;
    }
    gModo = QStringLiteral("Prod");
    const QString base = mServidor.baseUrl();
    for (const auto &[sufixo, id, segredo] :
         {std::tuple{IniKeys::Prod, clientIdProd, secretProd}, std::tuple{IniKeys::Test, clientIdTest, secretTest}}) {
        setIni(IniKeys::ShtClientId + sufixo, QString::fromLatin1(id));
        setIni(IniKeys::ShtClientSecret + sufixo, QString::fromLatin1(segredo));
        setIni(IniKeys::ShtAuthBase + sufixo, base);
        setIni(IniKeys::ShtApiBase + sufixo, base);
    }
    setIni(IniKeys::CodigoBancoSHT, QString::fromLatin1(codigoBanco));
    setIni(IniKeys::CodigoAgenciaSHT, QString::fromLatin1(codigoAgencia));
    setIni(IniKeys::ShtTimeout, QStringLiteral("5"));
    return true;
}

DbConnection &ShtAmbiente::db()
{
    return *gConexao->Ativa();
}

// Writes to the file gConexao was pointed at, so it needs the object preparar() creates.
void ShtAmbiente::setIni(const QString &chave, const QString &valor)
{
    IniFile::setValue(gConexao->parSist().fileName(), IniKeys::SHT, chave, valor);
}

QByteArray ShtAmbiente::caminhoToken()
{
    return "/centralautenticacao/api/v1/token/jwt";
}

QByteArray ShtAmbiente::api(const QByteArray &caminho)
{
    return "/sesa/shtnovo" + caminho;
}

void ShtAmbiente::tokenOk()
{
    // The body becomes {"access_token":"eyTOKEN.abc.123","expires_in":300}.
    mServidor.script(caminhoToken(),
                     FakeShtServer::json(QByteArray(R"({"access_token":")") + token + R"(","expires_in":300})"));
}

void ShtAmbiente::respostasDaEstrada()
{
    tokenOk();
    mServidor.script(api("/doacao/v2/dados"), FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":\"99\"}"));
    mServidor.script(api("/destino/v2/dados"), FakeShtServer::json("{\"codReceptor\":\"R1\",\"codDestino\":\"D1\"}"));
    mServidor.script(api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P7\"]}"));
}

bool ShtAmbiente::exec(const QString &sql, const QVariantList &params, QString *erro)
{
    // mDono keeps the owner's connection open between calls, for the statements the desks' user is
    // refused.
    return mDono.executaNaConexao(db(), sql, params, erro);
}

QVariant ShtAmbiente::valor(const QString &sql, const QVariantList &params)
{
    // A failed query and one without rows both end as the invalid value.
    const RecordsetPtr rs = db().openRecordset(sql, params);
    if (!rs || rs->Eof())
        return {};
    return rs->value(0);
}

} // namespace TestEnv
