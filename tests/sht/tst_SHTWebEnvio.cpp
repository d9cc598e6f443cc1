/*
 * Drives the SHT sender end to end against a scripted HTTP server and a seeded database, both held
 * by one shared ShtAmbiente. A test inserts its donation rows through the helpers at the end of
 * the class, scripts an answer per path, creates an SHTWeb and sends. It then compares the
 * requests the server recorded, the marks written to DOACAO, the rows in TEMP_SHT and the notices
 * kept by the SHTWeb object. Settings and gModo must be in place before the SHTWeb is created,
 * because the environment and the consumerId are fixed at that moment. The rows and settings that
 * init() restores do not carry over from one test to the next.
 */
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/json/Json.h"
#include "sht/ReservaEnvio.h"
#include "sht/SHTWeb.h"
#include "tests/support/ShtAmbiente.h"

#include <QDate>
#include <QScopeGuard>
#include <QTest>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

// Lets a scripted answer travel in a QVariant, which is how QTest::addColumn and QFETCH carry the
// "resposta" columns. The macro has to stand at global scope, outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(FakeShtServer::Response)

namespace {

// Run once, in this order, and kept for the whole run, as init() does not delete from these
// tables. The tests rely on the exact pairs: cause 801 becomes state code 1, 809 becomes 9, 812
// becomes 102, while 820 and 821 hold an empty and a blank code. Component 7 is reported as 13 and
// the other listed components under their own number. The exception must exist before the trigger
// that raises it; the trigger makes any update of DOACAO fail when WS_CODDOADOR is RECUSA.
const char *const kSementes[] = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (10, 'CURITIBA', 16, 4106902, 'Ativo')",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '05' WHERE CODIGO = 11",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (801, 'Um', '1', 'Temp', 'Todos')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (809, 'Nove', '9', 'Temp', 'Todos')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (812, 'Cento e dois', '102', 'Temp', 'Todos')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (820, 'Sorologia reagente do "
    "site', '', 'Definitivo', 'Sorologia')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (821, 'Em branco', '  ', "
    "'Definitivo', 'Sorologia')",
    "INSERT INTO PAIS (CODIGO, SIGLA, NOME) VALUES (2, 'ARG', 'ARGENTINA')",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO, NASCIMENTO, MAE, NACIONALIDADE, PAIS, NATURALIDADE) "
    "VALUES (1, 'MARIA D''ÁVILA/SOUZA', 'Feminino', '1980-03-05', 'ANA', '1 - Brasileira', 1, 10)",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO, NASCIMENTO, MAE, PAI, NACIONALIDADE, PAIS, NATURALIDADE, EMAIL) "
    "VALUES (2, 'JUAN PEREZ', 'Masculino', '1990-12-31', 'ROSA', 'JOSE', '2 - Estrangeira', 2, 1, 'juan@x.com')",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = CODIGO WHERE CODIGO IN (2, 3, 4, 5, 6, 8)",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = 13 WHERE CODIGO = 7",
    "CREATE EXCEPTION E_MARCA_RECUSADA 'marca recusada'",
    "CREATE TRIGGER T_MARCA_RECUSADA FOR DOACAO BEFORE UPDATE AS BEGIN "
    "IF (NEW.WS_CODDOADOR = 'RECUSA') THEN EXCEPTION E_MARCA_RECUSADA; END",
};

// The exact body expected for the donation that doacao(1) inserts, key order included. It shows
// the conversions: the document 12.345.678-9 goes as 123456789, 1980-03-05 as 05/03/1980, and Á as
// the six ASCII characters of its escape, while the slash and the apostrophe stay as they are.
// Fields with no value go as empty strings instead of being left out; numBolsa is empty because
// that donation has no COLETA row.
const QString kCorpoBase = QStringLiteral(
    "{\"nomeDoador\":\"MARIA D'\\u00C1VILA/SOUZA\",\"nomeSocial\":\"\",\"sexo\":\"F\",\"dataNascimento\":\"05/03/1980\","
    "\"nomeMae\":\"ANA\",\"nomePai\":\"\",\"rg\":\"123456789\",\"ufRg\":\"PR\",\"orgaoEmissorRg\":\"1\",\"nacionalidade\":\"1\","
    "\"paisOrigem\":\"\",\"municipioNaturalidade\":\"4106902\",\"celular\":\"\",\"telefone\":\"\",\"email\":\"\",\"cep\":\"\",\"uf\":\"\","
    "\"codMunicipio\":\"\",\"logradouro\":\"\",\"numLogradouro\":\"\",\"complemento\":\"\",\"bairro\":\"\",\"cpf\":\"\",\"cns\":\"\","
    "\"ctps\":\"\",\"passaporte\":\"\",\"registroMilitar\":\"\",\"cnh\":\"\",\"rne\":\"\",\"registroClasse\":\"\","
    "\"orgaoEmissorRegistroClasse\":\"\",\"doacao\":{\"bancoSangue\":\"42\",\"dataDoacao\":\"07/03/2024\",\"numBolsa\":\"\","
    "\"numDoacaoIsbt\":\"\",\"tipoSangue\":\"05\",\"motivoTipoSangue\":\"\",\"causaRejeicao\":\"\",\"motivoCausaRejeicao\":\"\","
    "\"tempoImpedimento\":\"\",\"tipoDocumento\":\"1\",\"tipoDoacao\":\"VO\",\"autoExclusao\":\"N\"}}");

} // namespace

/** The sends of donations and productions over a fake state system: the
 *  token, the exact requests, the answers and what each leaves in the
 *  database. */
class tst_SHTWebEnvio : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test and runs none of them if it fails. The
    // environment has to be prepared first, since the seeds run against the database it sets up.
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        QVERIFY2(mAmb.semeia(kSementes, &erro), qPrintable(erro));
    }

    // QtTest calls this before each test function and again before each row of a data-driven one,
    // so every row starts without donations, answers or recorded requests.
    void init()
    {
        // The rows that refer to a donation go first and DOACAO last, so that no delete leaves a
        // COLETA, PROCESSAMENTO or BOLSA_ESTOQUE row pointing at a donation that is gone.
        for (const char *sql : {"DELETE FROM TEMP_SHT", "DELETE FROM BOLSA_ESTOQUE", "DELETE FROM PROCESSAMENTO",
                                "DELETE FROM COLETA", "DELETE FROM DOACAO"})
            QVERIFY(mAmb.exec(QString::fromLatin1(sql)));
        mAmb.servidor().reset();
        // These undo what single tests change: transportFailures() lowers the time-out,
        // tokenFailures() points the address at a closed port and environmentFixedAtCreation()
        // switches gModo. A test that changes another setting has to put it back itself or add it
        // here.
        mAmb.setIni(QStringLiteral("Timeout"), QStringLiteral("5"));
        mAmb.setIni(QStringLiteral("AuthBaseProd"), mAmb.servidor().baseUrl());
        gModo = QStringLiteral("Prod");
    }

    // Follows one accepted send from the two requests to the three columns it fills. The later
    // tests check only their own difference from this one.
    void tokenAndDonationRequests()
    {
        doacao(1);
        mAmb.tokenOk();
        // The donation code comes as a JSON number and the donor code as a string, so this also
        // shows that a number is accepted and is stored as the text "9".
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                               FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":9}"));
        SHTWeb w;
        w.setModulo(QStringLiteral("Triagem"));
        QVERIFY(w.enviarDoacao(1));
        QVERIFY(w.Retorno());
        QVERIFY(w.Avisos().isEmpty());

        // The token request must come first, because its answer supplies the Bearer value that the
        // donation request carries.
        const auto reqs = mAmb.servidor().requests();
        QCOMPARE(reqs.size(), 2);
        QCOMPARE(reqs[0].method, QByteArray("POST"));
        // The grant and the scopes travel in the query string, with the space between the two
        // scopes written as %20, and the body stays empty. The donation request repeats the same
        // query after its own path.
        QCOMPARE(reqs[0].target, QByteArray("/centralautenticacao/api/v1/token/jwt"
                                            "?grant_type=client_credentials&scope=shtnovo.ws.enviar%20shtnovo.ws.banco"));
        QCOMPARE(ordem(reqs[0]), QByteArrayList({"Content-Type", "Authorization"}));
        QCOMPARE(reqs[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // HTTP Basic authentication: the client id, a colon and the secret are joined first and
        // then encoded as one Base64 text. Encoding the two parts separately would give a
        // different value.
        QCOMPARE(reqs[0].header("Authorization"),
                 "Basic " + QByteArray(ShtAmbiente::clientIdProd).append(':').append(ShtAmbiente::secretProd).toBase64());
        QVERIFY(reqs[0].body.isEmpty());

        QCOMPARE(reqs[1].method, QByteArray("POST"));
        QCOMPARE(reqs[1].target, QByteArray("/sesa/shtnovo/doacao/v2/dados"
                                            "?grant_type=client_credentials&scope=shtnovo.ws.enviar%20shtnovo.ws.banco"));
        QCOMPARE(ordem(reqs[1]), QByteArrayList({"Content-Type", "Authorization", "consumerId"}));
        QCOMPARE(reqs[1].header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(reqs[1].header("Authorization"), QByteArray("Bearer ") + ShtAmbiente::token);
        QCOMPARE(reqs[1].header("consumerId"), QByteArray("VCPINRSAXLR"));
        // Both sides are cut at the commas so that a mismatch reports the index of the first
        // differing field instead of two long strings. Order still counts, as the lists are
        // compared item by item.
        QCOMPARE(QString::fromUtf8(reqs[1].body).split(QLatin1Char(',')), kCorpoBase.split(QLatin1Char(',')));

        // An accepted donation is marked with the day of the send, not with the donation's own
        // date of 2024-03-07, and with both codes from the answer.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO = 1")).toDate(), QDate::currentDate());
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT WS_CODDOADOR FROM DOACAO WHERE CODIGO = 1")).toString(), QStringLiteral("D1"));
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT WS_CODDOACAO FROM DOACAO WHERE CODIGO = 1")).toString(), QStringLiteral("9"));
    }

    // The setting is OUTRO only while the object is created and is cleared before the send.
    // Finding OUTRO in the request shows that the value is taken at creation. The donation path
    // has no scripted answer here, so the result of the send is not looked at.
    void consumerIdFromSettings()
    {
        doacao(1);
        mAmb.tokenOk();
        mAmb.setIni(QStringLiteral("consumerId"), QStringLiteral("OUTRO"));
        SHTWeb w;
        mAmb.setIni(QStringLiteral("consumerId"), QString());
        w.enviarDoacao(1);
        // Index 1 is the donation request, after the token at 0. value() gives an empty request
        // when there are fewer, so a send that stopped early fails the comparison instead of
        // reading past the end of the list.
        QCOMPARE(mAmb.servidor().requests().value(1).header("consumerId"), QByteArray("OUTRO"));
    }

    // gModo is Test only while the object is created. The send happens after it is back to Prod
    // and must still use the test credentials, so a change of mode cannot split one object's work
    // between two environments.
    void environmentFixedAtCreation()
    {
        doacao(1);
        mAmb.tokenOk();
        gModo = QStringLiteral("Test");
        SHTWeb w;
        gModo = QStringLiteral("Prod");
        QVERIFY(w.ambienteTeste());
        w.enviarDoacao(1);
        QCOMPARE(mAmb.servidor().requests().value(0).header("Authorization"),
                 "Basic " + QByteArray(ShtAmbiente::clientIdTest).append(':').append(ShtAmbiente::secretTest).toBase64());
        // A new object created after the switch follows the current mode, which shows that the
        // environment belongs to each object and is not kept from the first one.
        QVERIFY(!SHTWeb().ambienteTeste());
    }

    // Each row makes the token request fail in another way. An empty "aviso" means that no notice
    // may appear; the test runs with error display off, so the rows with a text are failures that
    // are shown all the same.
    void tokenFailures_data()
    {
        QTest::addColumn<FakeShtServer::Response>("resposta");
        QTest::addColumn<bool>("inalcancavel");
        QTest::addColumn<QString>("aviso");

        const QString caixa = QStringLiteral("Não foi possível obter chave(token) de acesso!\nCódigo: %1\n");
        QTest::newRow("200 without token") << FakeShtServer::json("{\"expires_in\":1}") << false << QString();
        // The body holds a valid token but is not JSON. It must be refused, so the token has to be
        // read from a parsed object and not searched for in the text.
        QTest::newRow("200 not json, token inside")
            << FakeShtServer::json(QByteArray("access_token=") + ShtAmbiente::token) << false << caixa.arg(200);
        // Once the JSON is parsed, the escapes become a real carriage return and line feed. Placed
        // in the Authorization header, such a value would end that line and start a header of its
        // own, so the whole token is refused although the status is 200.
        QTest::newRow("token with a line break")
            << FakeShtServer::json("{\"access_token\":\"abc\\r\\nX-Injected: 1\"}") << false << caixa.arg(200);
        QTest::newRow("401 with body")
            << FakeShtServer::status(401, "Unauthorized", "{\"error\":\"invalid_client\"}") << false << caixa.arg(401);
        QTest::newRow("500 without body") << FakeShtServer::status(500, "Internal Server Error") << false << caixa.arg(500);
        // The empty response only fills the column: with "inalcancavel" true the client is sent to
        // another address and never reaches the fake server. The notice then carries an error text
        // where the other rows have the HTTP status.
        QTest::newRow("unreachable") << FakeShtServer::Response() << true << caixa.arg(QStringLiteral("Error 7"));
    }
    void tokenFailures()
    {
        QFETCH(FakeShtServer::Response, resposta);
        QFETCH(bool, inalcancavel);
        QFETCH(QString, aviso);
        doacao(1);
        mAmb.servidor().script(ShtAmbiente::caminhoToken(), resposta);
        // Changed after init() has set the working address and before the object is created. The
        // next init() restores it.
        if (inalcancavel)
            mAmb.setIni(QStringLiteral("AuthBaseProd"), QStringLiteral("http://127.0.0.1:1"));
        SHTWeb w;
        w.setVerErros(false);
        QVERIFY(!w.enviarDoacao(1));
        QVERIFY(!w.Retorno());
        QCOMPARE(textos(w), aviso.isEmpty() ? QStringList() : QStringList{aviso});
        // Without a token the donation must not leave, so the token path is the only one allowed.
        // In the unreachable row nothing was recorded and the loop has nothing to check.
        for (const auto &r : mAmb.servidor().requests())
            QCOMPARE(r.path(), ShtAmbiente::caminhoToken());
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM TEMP_SHT")).toInt(), 0);
        semSegredos(w);
    }

    // "linha" is the row expected in TEMP_SHT and "aviso" the start of the single notice; empty
    // means none. A refusal that carries a message is stored as module, hyphen, message, so with
    // module Coleta the text "Token *** expirado" becomes "Coleta-Token *** expirado".
    void donationAnswers_data()
    {
        QTest::addColumn<FakeShtServer::Response>("resposta");
        QTest::addColumn<bool>("verErros");
        QTest::addColumn<bool>("aceita");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("aviso");

        QTest::newRow("accepted") << FakeShtServer::json("{\"codDoador\":\"D9\",\"codDoacao\":\"A9\"}") << true << true
                                  << "" << "";
        // Only the first entry of "mensagem" is used, and its apostrophe is dropped: "Doador d'ela
        // inválido" is stored and shown as "Doador dela inválido". The notice appears even with
        // error display off.
        QTest::newRow("refused with message, errors off")
            << FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"Doador d'ela inválido\",\"outra\"]}")
            << false << false << QStringLiteral("Coleta-Doador dela inválido")
            << QStringLiteral("6: Não foi possível enviar dados da DOACÃO!\nDoador dela inválido");
        // The answer repeats the access token, which must be replaced by *** both in the notice
        // and in the stored row, since TEMP_SHT outlives the send.
        QTest::newRow("refusal echoing the token")
            << FakeShtServer::status(401, "Unauthorized", QByteArray("{\"mensagem\":[\"Token ") + ShtAmbiente::token + " expirado\"]}")
            << true << false << QStringLiteral("Coleta-Token *** expirado")
            << QStringLiteral("6: Não foi possível enviar dados da DOACÃO!\nToken *** expirado");
        QTest::newRow("non-200 without message")
            << FakeShtServer::status(500, "Internal Server Error") << true << false << ""
            << QStringLiteral("1: Falha no envio da doação: \n\r\nInternal Server Error");
        // Differs from the row above in having error display off: with no message to pass on,
        // nothing is shown or stored, and the false result is the only sign of the failure.
        QTest::newRow("non-200 without message, errors off")
            << FakeShtServer::status(503, "Service Unavailable", "busy") << false << false << "" << "";
        // The state system accepts, but the donor code RECUSA sets off the seeded trigger and the
        // update is rolled back. The send must then count as failed, with DATA_BDDS still null,
        // although the request was answered with 200.
        QTest::newRow("marks refused by the database")
            << FakeShtServer::json("{\"codDoador\":\"RECUSA\",\"codDoacao\":\"A9\"}") << false << false << ""
            << QStringLiteral("7: Não foi possível atualizar dados no SHT!");
    }
    void donationAnswers()
    {
        QFETCH(FakeShtServer::Response, resposta);
        QFETCH(bool, verErros);
        QFETCH(bool, aceita);
        QFETCH(QString, linha);
        QFETCH(QString, aviso);
        doacao(1);
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"), resposta);
        SHTWeb w;
        w.setModulo(QStringLiteral("Coleta"));
        w.setVerErros(verErros);
        QCOMPARE(w.enviarDoacao(1), aceita);
        QCOMPARE(w.Retorno(), aceita);
        // The mark and the result have to agree: DATA_BDDS is filled exactly when the send
        // returned true. A mark left by a failed send would make the donation look delivered.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO = 1")).isNull(), !aceita);
        QCOMPARE(mensagensTemp(), linha.isEmpty() ? QStringList() : QStringList{linha});
        const QStringList avisos = textos(w);
        QCOMPARE(avisos.size(), aviso.isEmpty() ? 0 : 1);
        // Only the beginning is compared, so a notice may go on with further detail after the
        // expected text.
        if (!aviso.isEmpty())
            QVERIFY2(avisos.first().startsWith(aviso), qPrintable(avisos.first()));
        semSegredos(w);
    }

    // Only an object with both codes is the state's acceptance: any other
    // answer of 200 leaves the donation unsent, with the reason shown.
    void acceptedOnlyWithBothCodes_data()
    {
        // Each body arrives with status 200, so the refusal can rest on the content alone. The
        // rows cover text that is not JSON, the wrong outer type, a missing code, and codes that
        // are null, empty or not a plain value.
        QTest::addColumn<QByteArray>("corpo");
        QTest::newRow("maintenance page") << QByteArray("<html><body>Em manuten\xc3\xa7\xc3\xa3o</body></html>");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("only the donor") << QByteArray("{\"codDoador\":\"D1\"}");
        QTest::newRow("null code") << QByteArray("{\"codDoador\":\"D1\",\"codDoacao\":null}");
        QTest::newRow("code is an object") << QByteArray("{\"codDoador\":{},\"codDoacao\":\"A1\"}");
        QTest::newRow("code is a list") << QByteArray("{\"codDoador\":\"D1\",\"codDoacao\":[\"A1\"]}");
        QTest::newRow("code is a boolean") << QByteArray("{\"codDoador\":true,\"codDoacao\":\"A1\"}");
        QTest::newRow("empty codes") << QByteArray("{\"codDoador\":\"\",\"codDoacao\":\"\"}");
    }
    // A refused 200 is not treated like a refusal with a message: it leaves no row in TEMP_SHT,
    // shows one notice naming codDoacao, and keeps its reason in motivoFalha(). Both columns must
    // stay null, including in the rows where one of the two codes was good.
    void acceptedOnlyWithBothCodes()
    {
        QFETCH(QByteArray, corpo);
        doacao(1);
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"), FakeShtServer::json(corpo));
        SHTWeb w;
        w.setModulo(QStringLiteral("Coleta"));
        QVERIFY(!w.enviarDoacao(1));
        QVERIFY(!w.Retorno());
        QVERIFY(mAmb.valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO = 1")).isNull());
        QVERIFY(mAmb.valor(QStringLiteral("SELECT WS_CODDOACAO FROM DOACAO WHERE CODIGO = 1")).isNull());
        QCOMPARE(mensagensTemp(), QStringList());
        const QStringList avisos = textos(w);
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos.first().contains(QLatin1String("codDoacao")), qPrintable(avisos.first()));
        QVERIFY(!w.motivoFalha().isEmpty());
    }

    // For a production the code comes inside a list, so a row can fail on the outer object, on an
    // empty list or on the type of the first entry.
    void productionAcceptedOnlyWithACode_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::newRow("maintenance page") << QByteArray("<html>manutencao</html>");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("empty list") << QByteArray("{\"codProducao\":[]}");
        QTest::newRow("code is a boolean") << QByteArray("{\"codProducao\":[true]}");
        QTest::newRow("code is an object") << QByteArray("{\"codProducao\":[{\"a\":1}]}");
        QTest::newRow("code is null") << QByteArray("{\"codProducao\":[null]}");
    }
    // Component 2 with a label and a processing row gives the send something to report. Without it
    // no request would go out and the scripted answer would not be tested. The outcome of
    // enviarProducao() is read from Retorno().
    void productionAcceptedOnlyWithACode()
    {
        QFETCH(QByteArray, corpo);
        doacao(1);
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '1234567890')")));
        processamento(1, QString());
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (1, 1, 2)")));
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json(corpo));
        SHTWeb w;
        w.enviarProducao(1);
        QVERIFY(!w.Retorno());
        QVERIFY(mAmb.valor(QStringLiteral("SELECT WS_CODPRODUCAO FROM DOACAO WHERE CODIGO = 1")).isNull());
        QCOMPARE(textos(w).size(), 1);
        QVERIFY2(textos(w).first().contains(QLatin1String("codProducao")), qPrintable(textos(w).first()));
    }

    // Whatever ends a send, its message says why after the send's label.
    void failuresNameTheirReason_data()
    {
        // "motivo" is the word the reason must contain. When the answer is an object, the missing
        // or unusable field is named; a list has no fields, so there only "token" is expected.
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("token is a number") << QByteArray("{\"access_token\":12345}") << "access_token";
        QTest::newRow("token is an object") << QByteArray("{\"access_token\":{\"v\":\"x\"}}") << "access_token";
        QTest::newRow("token is null") << QByteArray("{\"access_token\":null}") << "access_token";
        QTest::newRow("no token") << QByteArray("{\"expires_in\":1}") << "access_token";
        QTest::newRow("token answer is a list") << QByteArray("[\"eyTOKEN\"]") << "token";
    }
    // Unlike tokenFailures(), this leaves error display at its default, so the donation's own
    // notice is added at the end of the list.
    void failuresNameTheirReason()
    {
        QFETCH(QByteArray, token);
        QFETCH(QString, motivo);
        doacao(1);
        mAmb.servidor().script(ShtAmbiente::caminhoToken(), FakeShtServer::json(token));
        // The donation path is ready to accept. If a bad token were let through, the send would
        // succeed and the first check would fail, so the result cannot come from a missing answer.
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"), FakeShtServer::json("{\"codDoador\":\"D\",\"codDoacao\":\"A\"}"));
        SHTWeb w;
        QVERIFY(!w.enviarDoacao(1));
        for (const auto &r : mAmb.servidor().requests())
            QCOMPARE(r.path(), ShtAmbiente::caminhoToken());
        const QStringList avisos = textos(w);
        QVERIFY(!avisos.isEmpty());
        const QString rotulo = QStringLiteral("1: Falha no envio da doação: \n");
        QVERIFY2(avisos.last().startsWith(rotulo), qPrintable(avisos.last()));
        // The label is cut off before the search, so a notice that consists of the label alone,
        // with no reason after it, does not pass.
        const QString razao = avisos.last().mid(rotulo.size()).trimmed();
        QVERIFY2(razao.contains(motivo), qPrintable(avisos.last()));
        QVERIFY(w.semToken());
        QVERIFY2(w.motivoFalha().contains(QLatin1String("token")), qPrintable(w.motivoFalha()));
        semSegredos(w);
    }

    // All three rows break the exchange itself, so there is no HTTP status to judge. The token
    // request works, which places the failure in the donation request.
    void transportFailures_data()
    {
        QTest::addColumn<FakeShtServer::Response>("resposta");
        QTest::newRow("garbage") << FakeShtServer::garbage();
        QTest::newRow("closed connection") << FakeShtServer::closed();
        QTest::newRow("stall past the time-out") << FakeShtServer::stall();
    }
    void transportFailures()
    {
        QFETCH(FakeShtServer::Response, resposta);
        doacao(1);
        mAmb.tokenOk();
        // Lowered from the 5 set by init() so that the stalled connection is given up sooner. The
        // other two rows end without waiting for it.
        mAmb.setIni(QStringLiteral("Timeout"), QStringLiteral("1"));
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"), resposta);
        SHTWeb w;
        w.setModulo(QStringLiteral("Coleta"));
        QVERIFY(!w.enviarDoacao(1));
        QVERIFY(!w.Retorno());
        QCOMPARE(mensagensTemp(), QStringList());
        const QStringList avisos = textos(w);
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos.first().startsWith(QStringLiteral("1: Falha no envio da doação: \n")), qPrintable(avisos.first()));
    }

    // The body's values by donation: "key=value" of the donor object, or
    // "doacao.key=value"; "componentesAferese" holds its JSON or "-" when absent.
    void donationBody_data()
    {
        // "causa" 0 means no rejection cause, an empty "etiqueta" means no COLETA row, and
        // "componente" 0 means neither a processing row nor a bag. An empty "esperado" means that
        // the send has to stop before any request.
        QTest::addColumn<int>("doador");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<int>("causa");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("autoExclusao");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<int>("componente");
        QTest::addColumn<QString>("esperado");

        const QString rg = QStringLiteral("1 - RG");
        QTest::newRow("identity card keeps state and issuer")
            << 1 << "VO" << 0 << rg << "Não" << "" << 0
            << "rg=123456789;ufRg=PR;orgaoEmissorRg=1;passaporte=;doacao.causaRejeicao=";
        // The leading number of the document type decides which field receives the number. For 3
        // it goes to passaporte and the three identity card fields are emptied, although the
        // donation still holds an issuer and a state.
        QTest::newRow("passport") << 1 << "VO" << 0 << "3 - Passaporte" << "Não" << "" << 0
                                  << "passaporte=123456789;rg=;ufRg=;orgaoEmissorRg=;orgaoEmissorRegistroClasse=";
        // Here the issuer moves along with the number, to orgaoEmissorRegistroClasse, instead of
        // staying in orgaoEmissorRg.
        QTest::newRow("class register") << 1 << "VO" << 0 << "7 - Registro de classe" << "Não" << "" << 0
                                        << "registroClasse=123456789;orgaoEmissorRegistroClasse=1;rg=;ufRg=;orgaoEmissorRg=";
        QTest::newRow("cause kept") << 1 << "VO" << 101 << rg << "Não" << "" << 0 << "doacao.causaRejeicao=93";
        // The same cause 101 that gives 93 in the row above is sent empty once the donor has
        // excluded himself; autoExclusao says S instead.
        QTest::newRow("self-exclusion hides the cause")
            << 1 << "VO" << 101 << rg << "Sim" << "" << 0 << "doacao.causaRejeicao=;doacao.autoExclusao=S";
        // Donor 2 has a birthplace on record, yet the municipality is sent empty and the country's
        // SIGLA takes its place. Donor 1, a Brazilian, is the reverse: a municipality and an empty
        // paisOrigem.
        QTest::newRow("foreign donor") << 2 << "VO" << 0 << rg << "Não" << "" << 0
                                       << "paisOrigem=ARG;municipioNaturalidade=;email=juan@x.com;nomePai=JOSE;"
                                          "sexo=M;dataNascimento=31/12/1990;nacionalidade=2";
        // Component 7 goes out under its seeded code 13, and it carries "N" in convalescente. The
        // next row uses component 8, which keeps its own number and leaves that field empty.
        QTest::newRow("apheresis, code 13")
            << 1 << "AF - Aférese" << 0 << rg << "Não" << "1234567890" << 7
            << "doacao.numBolsa=1234567890;componentesAferese=[{\"codComponente\":\"13\",\"convalescente\":\"N\",\"tipoBolsa\":\"D\"}]";
        QTest::newRow("apheresis AD, other code")
            << 1 << "AD - Aférese dupla" << 0 << rg << "Não" << "1234567890" << 8
            << "componentesAferese=[{\"codComponente\":\"8\",\"convalescente\":\"\",\"tipoBolsa\":\"D\"}]";
        // The rule follows the state code, not the site's number: causes 809 and 812 carry the
        // codes 9 and 102 and drop the component list, while 801 carries 1 and keeps it.
        QTest::newRow("apheresis rejected 9") << 1 << "AF" << 809 << rg << "Não" << "1234567890" << 7 << "componentesAferese=-";
        QTest::newRow("apheresis rejected 102") << 1 << "AF" << 812 << rg << "Não" << "1234567890" << 7 << "componentesAferese=-";
        QTest::newRow("apheresis rejected 1 still reports")
            << 1 << "AF" << 801 << rg << "Não" << "1234567890" << 7
            << "doacao.causaRejeicao=1;componentesAferese=[{\"codComponente\":\"13\",\"convalescente\":\"N\",\"tipoBolsa\":\"D\"}]";
        // A bag exists but no COLETA row does, so there is no label. The donation is still sent,
        // only without the component list, in contrast to the row further down that has a label
        // but no component and fails.
        QTest::newRow("apheresis without collection") << 1 << "AF" << 0 << rg << "Não" << "" << 7
                                                      << "doacao.numBolsa=;componentesAferese=-";
        QTest::newRow("whole blood with label") << 1 << "VO" << 0 << rg << "Não" << "1234567890" << 2
                                                << "componentesAferese=-";
        QTest::newRow("empty category with label") << 1 << "" << 0 << rg << "Não" << "1234567890" << 2
                                                   << "doacao.tipoDoacao=;componentesAferese=-";
        QTest::newRow("apheresis without component fails") << 1 << "AF" << 0 << rg << "Não" << "1234567890" << 0 << "";
        // The type is read from the start of the text, so "0 - Nenhum" counts as 0 and a bare "8"
        // as 8. Neither is accepted, nor is an empty type, and the donation is not sent.
        QTest::newRow("document type 0 fails") << 1 << "VO" << 0 << "0 - Nenhum" << "Não" << "" << 0 << "";
        QTest::newRow("document type 8 fails") << 1 << "VO" << 0 << "8" << "Não" << "" << 0 << "";
        QTest::newRow("empty document type fails") << 1 << "VO" << 0 << "" << "Não" << "" << 0 << "";
    }
    void donationBody()
    {
        QFETCH(int, doador);
        QFETCH(QString, categoria);
        QFETCH(int, causa);
        QFETCH(QString, documento);
        QFETCH(QString, autoExclusao);
        QFETCH(QString, etiqueta);
        QFETCH(int, componente);
        QFETCH(QString, esperado);
        doacao(1, doador, categoria, causa, documento, autoExclusao);
        if (!etiqueta.isEmpty())
            QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, ?)"), {etiqueta}));
        // The processing row goes in before the bag, since a bag in stock comes out of a processed
        // donation. Rows with component 0 have neither.
        if (componente > 0) {
            processamento(1, QString());
            QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (1, 1, ?)"),
                              {componente}));
        }
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"), FakeShtServer::json("{\"codDoador\":\"1\",\"codDoacao\":\"2\"}"));
        SHTWeb w;
        w.setVerErros(false);
        const bool enviou = w.enviarDoacao(1);
        // A donation that cannot be described correctly is stopped while its body is built, so not
        // even a token has been asked for.
        if (esperado.isEmpty()) {
            QVERIFY(!enviou);
            QVERIFY(mAmb.servidor().requests().isEmpty());
            return;
        }
        QVERIFY(enviou);
        const JsonValue corpo = Json::parse(QString::fromUtf8(mAmb.servidor().requests().value(1).body));
        const JsonValue doacaoJson = corpo.value(QStringLiteral("doacao"));
        // Takes "doacao.numBolsa=1234567890" apart into the key before the first equals sign and
        // everything after it, so a value may contain further equals signs but no semicolon, which
        // separates the pairs.
        for (const QString &par : esperado.split(QLatin1Char(';'))) {
            const QString chave = par.section(QLatin1Char('='), 0, 0);
            const QString valor = par.section(QLatin1Char('='), 1);
            if (chave == QLatin1String("componentesAferese")) {
                const JsonValue lista = doacaoJson.value(chave);
                // A missing list and an empty one both count as "-". Otherwise the list is written
                // back to JSON and compared as text, so the order of its keys matters.
                QCOMPARE(lista.isEmpty() ? QStringLiteral("-") : Json::write(lista), valor);
            } else if (chave.startsWith(QLatin1String("doacao."))) {
                // Dropping the 7 characters of "doacao." leaves the key within the nested object.
                // The second check demands a JSON string, as text() alone would not tell the
                // number 93 from the string "93".
                QCOMPARE(doacaoJson.value(chave.mid(7)).text(), valor);
                QVERIFY(doacaoJson.value(chave.mid(7)).isString());
            } else {
                QCOMPARE(corpo.value(chave).text(), valor);
                QVERIFY(corpo.value(chave).isString());
            }
        }
    }

    // A donation rejected for a cause whose state code the site has not set
    // is not sent as rejected for nothing: the send stops, naming the cause
    // to fill in. The donor's own self-exclusion sends no cause at all.
    void causeWithoutStateCode_data()
    {
        // Cause 820 has an empty code and 821 only blanks, and both must count as not set. The
        // third row reuses 820 with self-exclusion, where the missing code no longer matters.
        QTest::addColumn<int>("causa");
        QTest::addColumn<QString>("autoExclusao");
        QTest::addColumn<QString>("nomeada"); // empty: sent
        QTest::newRow("empty") << 820 << "Não" << "Sorologia reagente do site";
        QTest::newRow("blanks") << 821 << "Não" << "Em branco";
        QTest::newRow("self-exclusion sends no cause") << 820 << "Sim" << "";
    }
    void causeWithoutStateCode()
    {
        QFETCH(int, causa);
        QFETCH(QString, autoExclusao);
        QFETCH(QString, nomeada);
        doacao(1, 1, QStringLiteral("VO - Voluntária"), causa, QStringLiteral("1 - RG"), autoExclusao);
        mAmb.tokenOk();
        // An acceptance is ready for every row, so a donation sent without its cause would succeed
        // and be caught by the checks below.
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                               FakeShtServer::json("{\"codDoador\":\"1\",\"codDoacao\":\"2\"}"));
        SHTWeb w;
        const bool enviou = w.enviarDoacao(1);
        if (nomeada.isEmpty()) {
            QVERIFY(enviou);
            return;
        }
        QVERIFY(!enviou);
        // Only the donation path is forbidden: this test does not care whether a token was
        // requested before the missing code stopped the send.
        for (const FakeShtServer::Request &r : mAmb.servidor().requests())
            QVERIFY2(r.path() != ShtAmbiente::api("/doacao/v2/dados"), "the donation went to the state system");
        const QStringList avisos = textos(w);
        QCOMPARE(avisos.size(), 1);
        // The notice must name the cause by its description, which the user can recognise, and the
        // menu path where its code is filled in.
        QVERIFY2(avisos.first().contains(QStringLiteral("\"%1\" da doação não tem Código SHT").arg(nomeada))
                     && avisos.first().contains(QStringLiteral("Parâmetros > Doação > Causa Rejeição")),
                 qPrintable(avisos.first()));
    }

    void messageShowsBodyBeforeSending()
    {
        doacao(1);
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"), FakeShtServer::json("{\"codDoador\":\"1\",\"codDoacao\":\"2\"}"));
        SHTWeb w;
        // Starts at -1 so that a callback that never runs differs from one that runs before any
        // request. The callback notes how many requests the server had when the notice was shown;
        // 0 means that even the token had not been requested yet.
        int pedidosAoMostrar = -1;
        w.setAvisar([&](const SHTWeb::Aviso &) { pedidosAoMostrar = int(mAmb.servidor().requests().size()); });
        w.setMensagem(true);
        QVERIFY(w.enviarDoacao(1));
        QCOMPARE(textos(w), QStringList{kCorpoBase});
        QCOMPARE(w.Avisos().first().icone, QMessageBox::NoIcon);
        QCOMPARE(pedidosAoMostrar, 0);
    }

    // Production: the components by bag kind, in the order they were made.
    void productionBody_data()
    {
        // The column is a QVariant so that a null kind can be bound as a database null, apart from
        // the empty string. Both must behave as whole blood.
        QTest::addColumn<QVariant>("tipoBolsa");
        QTest::addColumn<QString>("componentes");

        // The test inserts bags 13, 11, 10, 12 and 14 with components 5, 2, 1, 3 and 6. Sorted by
        // bag code the components are 1, 2, 3, 5, 6, and without 1 and 6 the body holds 2, 3, 5.
        const QString tres = QStringLiteral(
            "[{\"codComponente\":\"2\",\"convalescente\":\"\",\"dtHrProducao\":\"07/03/2024 14:05:09\"},"
            "{\"codComponente\":\"3\",\"convalescente\":\"\",\"dtHrProducao\":\"07/03/2024 14:05:09\"},"
            "{\"codComponente\":\"5\",\"convalescente\":\"N\",\"dtHrProducao\":\"07/03/2024 14:05:09\"}]");
        QTest::newRow("whole blood") << QVariant(QStringLiteral("Sangue Total")) << tres;
        QTest::newRow("empty kind is whole blood") << QVariant(QString()) << tres;
        QTest::newRow("null kind") << QVariant() << tres;
        // With the same five bags, this kind reports a single entry: the first reportable one in
        // bag order, component 2. Component 1 comes earlier but does not count as the first.
        QTest::newRow("platelet apheresis sends the first")
            << QVariant(QStringLiteral("Plaquetaferese"))
            << "[{\"codComponente\":\"2\",\"convalescente\":\"\",\"dtHrProducao\":\"07/03/2024 14:05:09\"}]";
    }
    void productionBody()
    {
        QFETCH(QVariant, tipoBolsa);
        QFETCH(QString, componentes);
        doacao(1);
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET TIPO_BOLSA = ? WHERE CODIGO = 1"), {tipoBolsa}));
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '1234567890')")));
        processamento(1, QString());
        // Inserted out of order: the send orders them; 1 and 6 are never reported.
        for (const auto &[codigo, comp] : {std::pair{13, 5}, {11, 2}, {10, 1}, {12, 3}, {14, 6}})
            QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (?, 1, ?)"),
                              {codigo, comp}));
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P1\",\"P2\"]}"));
        SHTWeb w;
        w.enviarProducao(1);
        QVERIFY(w.Retorno());
        const auto reqs = mAmb.servidor().requests();
        QCOMPARE(reqs.size(), 2);
        QCOMPARE(reqs[1].target, QByteArray("/sesa/shtnovo/producao/v2/dados"
                                            "?grant_type=client_credentials&scope=shtnovo.ws.enviar%20shtnovo.ws.banco"));
        QCOMPARE(QString::fromUtf8(reqs[1].body),
                 QStringLiteral("{\"codBanco\":\"42\",\"producao\":[{\"numBolsa\":\"1234567890\",\"componentes\":") + componentes
                     + QStringLiteral("}]}"));
        // The answer lists P1 and P2, but the column holds one code, the first.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT WS_CODPRODUCAO FROM DOACAO WHERE CODIGO = 1")).toString(), QStringLiteral("P1"));
    }

    // Bags that give nothing to report are a success and not a failure: no request goes out, not
    // even for a token, and WS_CODPRODUCAO is filled with 999999 in place of a code from the state
    // system. producaoSemEnvio() lets a caller tell this case from a real delivery.
    void productionWithNothingToReport()
    {
        doacao(1);
        processamento(1, QString());
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (1, 1, 1)")));
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (2, 1, 6)")));
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (3, 1, 9)")));
        SHTWeb w;
        w.enviarProducao(1);
        QVERIFY(w.Retorno());
        QVERIFY(mAmb.servidor().requests().isEmpty());
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT WS_CODPRODUCAO FROM DOACAO WHERE CODIGO = 1")).toString(),
                 QStringLiteral("999999"));
        // Components 1 and 6 are never reported; 9 has no state code: it is named.
        QVERIFY(w.producaoSemEnvio());
        QCOMPARE(w.componentesSemCodigo(), QStringList{QStringLiteral("CÉLULAS PROGENITORAS HEMATOPOÉTICAS")});
    }

    // A component without a code does not hold back the others: component 2 is sent and 9 is
    // named. producaoSemEnvio() is false here because a request did go out.
    void productionNamesComponentsWithoutCode()
    {
        doacao(1);
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '1234567890')")));
        processamento(1, QString());
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (1, 1, 2)")));
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (2, 1, 9)")));
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P1\"]}"));
        SHTWeb w;
        w.enviarProducao(1);
        QVERIFY(w.Retorno());
        QVERIFY(!w.producaoSemEnvio());
        QCOMPARE(w.componentesSemCodigo(), QStringList{QStringLiteral("CÉLULAS PROGENITORAS HEMATOPOÉTICAS")});
    }

    // With error display off, a refused production shows no notice, whereas a refused donation in
    // donationAnswers() shows one. TEMP_SHT is then the only place where the message can be read,
    // and here its apostrophe is kept: "Sorologia-Bolsa d'outro banco".
    void productionRefusedSilently()
    {
        doacao(1);
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '1234567890')")));
        processamento(1, QString());
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (1, 1, 2)")));
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"),
                               FakeShtServer::status(422, "Unprocessable", "{\"mensagem\":[\"Bolsa d'outro banco\"]}"));
        SHTWeb w;
        w.setModulo(QStringLiteral("Sorologia"));
        w.setVerErros(false);
        w.enviarProducao(1);
        QVERIFY(!w.Retorno());
        QVERIFY(w.Avisos().isEmpty());
        QCOMPARE(mensagensTemp(), QStringList{QStringLiteral("Sorologia-Bolsa d'outro banco")});
        QVERIFY(mAmb.valor(QStringLiteral("SELECT WS_CODPRODUCAO FROM DOACAO WHERE CODIGO = 1")).isNull());
    }

    // One object performs both sends, and each asks for its own token, so four requests are
    // expected. Retorno() is read after the second call and therefore speaks for the production.
    void serologySendsDonationThenProduction()
    {
        doacao(1);
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '1234567890')")));
        processamento(1, QString());
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (1, 1, 2)")));
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"), FakeShtServer::json("{\"codDoador\":\"1\",\"codDoacao\":\"2\"}"));
        mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"77\"]}"));
        SHTWeb w;
        w.setModulo(QStringLiteral("Sorologia"));
        QVERIFY(w.enviarDoacao(1));
        w.enviarProducao(1);
        QVERIFY(w.Retorno());
        QList<QByteArray> caminhos;
        for (const auto &r : mAmb.servidor().requests())
            caminhos.append(r.path());
        QCOMPARE(caminhos, QByteArrayList({ShtAmbiente::caminhoToken(), ShtAmbiente::api("/doacao/v2/dados"),
                                           ShtAmbiente::caminhoToken(), ShtAmbiente::api("/producao/v2/dados")}));
    }

    // The serology's send marks the donation and its production in one
    // transaction: each commit is a write to disk the desk waits for.
    void serologyMarksBothInOneTransaction()
    {
        doacao(1);
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '1234567890')")));
        processamento(1, QString());
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (1, 1, 2)")));
        // Which transaction wrote each mark.
        QString erro;
        // The table has to exist before the trigger that writes to it. The empty parameter list is
        // passed only to reach the error argument.
        QVERIFY2(mAmb.exec(QStringLiteral("CREATE TABLE MARCA_ESCRITA (TRANSACAO BIGINT, COLUNA VARCHAR(20))"), {}, &erro),
                 qPrintable(erro));
        // The table stays, emptied: the program's attachment keeps the
        // trigger it compiled over it, and the owner's drop would wait on it.
        const auto limpa = qScopeGuard([this] {
            mAmb.exec(QStringLiteral("DROP TRIGGER MARCA_ESCRITA_DOACAO"));
            mAmb.exec(QStringLiteral("DELETE FROM MARCA_ESCRITA"));
        });
        // Both marks start as null, and in SQL a plain comparison with null is not true, so IS
        // DISTINCT FROM is needed to notice the change from null to a value. Each column logs its
        // own row with the transaction that wrote it.
        QVERIFY2(mAmb.exec(QStringLiteral(
                     "CREATE TRIGGER MARCA_ESCRITA_DOACAO FOR DOACAO AFTER UPDATE AS BEGIN "
                     "IF (NEW.DATA_BDDS IS DISTINCT FROM OLD.DATA_BDDS) THEN "
                     "INSERT INTO MARCA_ESCRITA VALUES (CURRENT_TRANSACTION, 'DATA_BDDS'); "
                     "IF (NEW.WS_CODPRODUCAO IS DISTINCT FROM OLD.WS_CODPRODUCAO) THEN "
                     "INSERT INTO MARCA_ESCRITA VALUES (CURRENT_TRANSACTION, 'WS_CODPRODUCAO'); END"),
                           {}, &erro),
                 qPrintable(erro));
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"), FakeShtServer::json("{\"codDoador\":\"1\",\"codDoacao\":\"2\"}"));
        mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"77\"]}"));
        SHTWeb w;
        w.setModulo(QStringLiteral("Sorologia"));
        bool aceito = false;
        // The send goes through ReservaEnvio here, because the shared transaction spans the
        // donation and the production and is not visible in a single SHTWeb call.
        QCOMPARE(ReservaEnvio::enviaDoacao(w, mAmb.db(), 1, true, &aceito), ReservaEnvio::Resultado::Livre);
        QVERIFY(aceito);
        QVERIFY(!mAmb.db().inTransaction());
        // Both marks must be there before the transactions are counted: with only one mark logged,
        // the count of distinct transactions below would be 1 as well and prove nothing.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT LIST(COLUNA, ',') FROM (SELECT COLUNA FROM MARCA_ESCRITA ORDER BY 1)")).toString(),
                 QStringLiteral("DATA_BDDS,WS_CODPRODUCAO"));
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(DISTINCT TRANSACAO) FROM MARCA_ESCRITA")).toInt(), 1);
    }

    // The rows cover the padding and the conversion to bytes. Four bytes leave one over and end in
    // two equals signs, five leave two over and end in one. The letter ç is the single Latin-1
    // byte E7, which gives 5w==, whereas € has no Latin-1 byte and is encoded as a question mark,
    // 3F, which gives Pw==.
    void base64_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("base64");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one byte over") << "abcd" << "YWJjZA==";
        QTest::newRow("two bytes over") << "abcde" << "YWJjZGU=";
        QTest::newRow("latin-1 byte") << QStringLiteral("ç") << "5w==";
        QTest::newRow("beyond latin-1 is ?") << QStringLiteral("€") << "Pw==";
    }
    void base64()
    {
        QFETCH(QString, texto);
        QFETCH(QString, base64);
        QCOMPARE(SHTWeb::Base64EncodeText(texto), base64);
    }

private:
    // Inserts the donation that the tests vary, with defaults that produce kCorpoBase. Only the
    // arguments change; the date, document number, issuer, state and blood type are fixed, and the
    // expected bodies depend on them. A failed insert marks the test as failed but returns only
    // from this helper, so the calling test goes on.
    void doacao(int codigo, int doador = 1, const QString &categoria = QStringLiteral("VO - Voluntária"), int causa = 0,
                const QString &documento = QStringLiteral("1 - RG"), const QString &autoExclusao = QStringLiteral("Não"))
    {
        QString erro;
        QVERIFY2(mAmb.exec(QStringLiteral(
                     "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, "
                     "ORGAO_EMISSOR, DOCUMENTO_ESTADO, FASE, CAUSA_REJEICAO, AUTO_EXCLUSAO, TIPO_SANGUINEO) "
                     "VALUES (?, ?, ?, '2024-03-07', ?, ?, '12.345.678-9', 1, 16, 'Encerrada', ?, ?, 11)"),
                     {codigo, doador, codigo, categoria, documento, causa, autoExclusao}, &erro),
                 qPrintable(erro));
    }

    // Gives the donation its processing row. The fixed date and time are what productionBody()
    // expects back as dtHrProducao, 07/03/2024 14:05:09, so changing them here means changing that
    // text too.
    void processamento(int doacao, const QString &tipo)
    {
        Q_UNUSED(tipo);
        QString erro;
        QVERIFY2(mAmb.exec(QStringLiteral("INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, AFERESE_DIVISAO, SANGUE_TOTAL_UDS) "
                                          "VALUES (?, '2024-03-07', '14:05:09', 'Dupla', 1)"),
                           {doacao}, &erro),
                 qPrintable(erro));
    }

    // Keeps just the headers the sender sets on purpose, in the order given by headerNames(), so
    // that headers added by the HTTP layer do not disturb the comparison. The names are matched
    // with their exact case.
    static QByteArrayList ordem(const FakeShtServer::Request &r)
    {
        QByteArrayList nossos;
        for (const QByteArray &nome : r.headerNames()) {
            if (nome == "Content-Type" || nome == "Authorization" || nome == "consumerId")
                nossos.append(nome);
        }
        return nossos;
    }

    // The notice texts in the order they were raised, which lets a test compare the whole list or
    // look at the last one.
    static QStringList textos(const SHTWeb &w)
    {
        QStringList t;
        for (const auto &a : w.Avisos())
            t.append(a.texto);
        return t;
    }

    // Reads the stored messages without an ORDER BY, which is enough while a test expects at most
    // one row. If the recordset does not open, the result is an empty list.
    QStringList mensagensTemp()
    {
        QStringList linhas;
        const RecordsetPtr rs = mAmb.db().openRecordset(QStringLiteral("SELECT MENSAGEM FROM TEMP_SHT"));
        for (; rs && !rs->Eof(); rs->MoveNext())
            linhas.append(rs->value(0).toString());
        return linhas;
    }

    // Looks for the token and both secrets in the title as well as the text of every notice. The
    // secrets of both environments are checked, whichever one the object was created for.
    static void semSegredos(const SHTWeb &w)
    {
        for (const auto &a : w.Avisos()) {
            for (const char *segredo : {ShtAmbiente::token, ShtAmbiente::secretProd, ShtAmbiente::secretTest}) {
                QVERIFY2(!a.texto.contains(QLatin1String(segredo)), qPrintable(a.texto));
                QVERIFY(!a.titulo.contains(QLatin1String(segredo)));
            }
        }
    }

    // Owns the server and the database for the whole run. It is prepared once in initTestCase(),
    // so whatever a test leaves outside the reach of init() is seen by the next one.
    ShtAmbiente mAmb;
};

// Supplies main() and the application object that the tests run under. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_SHTWebEnvio)
#include "tst_SHTWebEnvio.moc"
