/*
 * Drives SHTWeb's two queries against a fake HTTP server and checks both what is sent and what is
 * made of the answers. A test scripts an answer for a path, calls getImpedidos or getNumeroSUS,
 * then looks at the recordset or range, the notices in Avisos and the requests the server kept. A
 * token request comes before the query, so init scripts a good token and the failure tests replace
 * it. The log hook collects entries in mLog, which must stay empty unless the echo is on.
 */
#include "session/RunState.h"
#include "sht/SHTWeb.h"
#include "sht/ShtHooks.h"
#include "tests/support/ShtAmbiente.h"

#include <QTest>
#include <QUrlQuery>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

Q_DECLARE_METATYPE(FakeShtServer::Response)

namespace {

const QByteArray kImpedidos = ShtAmbiente::api("/doacao/v2/doadoresImpedidos");

// Flattens a recordset to one text per row, fields parted by bars: birth date, name, deferral
// date, situation, bank and, with comDetalhes, the details text. A null recordset gives "<null>",
// which keeps a failed query apart from an empty answer, whose list is empty.
QStringList linhas(const RecordsetPtr &rs, bool comDetalhes = false)
{
    QStringList out;
    if (!rs)
        return {QStringLiteral("<null>")};
    // The loop leaves the recordset at its end, so a caller that reads a field afterwards must
    // call MoveFirst again.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList c;
        for (int i = 0; i < (comDetalhes ? 6 : 5); ++i)
            c.append(rs->value(i).toString());
        out.append(c.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

/** The two queries: deferred donors (a table from the answer) and the SUS
 *  number range. */
class tst_SHTWebConsulta : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    }

    // User 2 is not the administrator of the echo cases, so the tests that keep this value expect
    // no echo. The reset drops the requests of the previous test; the token answer has to be
    // scripted again after it.
    void init()
    {
        mAmb.servidor().reset();
        mAmb.tokenOk();
        gUsuario = 2;
        mLog.clear();
        ShtHooks::setLog([this](const QString &entrada) { mLog.append(entrada); });
    }
    // The hook holds a lambda that captures this object, so it is taken out after each test.
    void cleanup() { ShtHooks::setLog({}); }

    void deferredAnswers_data()
    {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QStringList>("tabela");

        const QByteArray ana = "{\"nomeDoador\":\"ANA\",\"dataNascimento\":\"05/03/1980\",\"dataImpedimento\":\"01/01/2025\","
                               "\"situacao\":\"Temporário\",\"codSituacao\":\"2\",\"bancoImpedimento\":\"HEMEPAR\"}";
        QTest::newRow("one person object") << ana << QStringList{QStringLiteral("05/03/1980|ANA|01/01/2025|Temporário|HEMEPAR")};
        // BIA's deferral date and situation are null and her bank is absent; both kinds of gap
        // become empty fields, hence the three bars at the end of her row.
        QTest::newRow("list of two")
            << "[" + ana + ",{\"nomeDoador\":\"BIA\",\"dataNascimento\":\"01/01/1990\",\"dataImpedimento\":null,\"situacao\":null}]"
            << QStringList{QStringLiteral("05/03/1980|ANA|01/01/2025|Temporário|HEMEPAR"),
                           QStringLiteral("01/01/1990|BIA|||")};
        // A message instead of a person still makes a row: the text goes to the name field, and
        // the test below finds it in the details too.
        QTest::newRow("message object")
            << QByteArray("{\"mensagensRetorno\":[\"Nenhum doador encontrado\"]}")
            << QStringList{QStringLiteral("|Nenhum doador encontrado|||")};
        // Only a JSON null is emptied. The letters "null" inside a name must survive, which a
        // plain text replacement over the answer would break.
        QTest::newRow("null inside a name stays")
            << QByteArray("[{\"nomeDoador\":\"MARIA nullina\",\"dataNascimento\":null}]")
            << QStringList{QStringLiteral("|MARIA nullina|||")};
        QTest::newRow("nobody found") << QByteArray("[]") << QStringList();
        QTest::newRow("empty alert lists add nothing")
            << QByteArray("{\"nomeDoador\":\"C\",\"alertasGerais\":[],\"alertasSangueTotal\":null,\"alertasAferese\":[]}")
            << QStringList{QStringLiteral("|C|||")};
        // An answer that is no JSON, or a list without objects, gives a null recordset and one
        // notice, unlike "[]", which gives an empty table and none.
        QTest::newRow("not JSON") << QByteArray("<html>") << QStringList{QStringLiteral("<null>")};
        QTest::newRow("list of texts") << QByteArray("[\"a\"]") << QStringList{QStringLiteral("<null>")};
    }
    void deferredAnswers()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QStringList, tabela);
        mAmb.servidor().script(kImpedidos, FakeShtServer::json(resposta));
        SHTWeb w;
        const RecordsetPtr rs = w.getImpedidos(QStringLiteral("05/03/1980"), QStringLiteral("F"), QStringLiteral("ANA"), false);
        QCOMPARE(linhas(rs), tabela);
        // A notice is expected exactly when no recordset came back.
        QCOMPARE(w.Avisos().size(), rs ? 0 : 1);
        if (rs && resposta.startsWith("{\"mensagensRetorno")) {
            rs->MoveFirst();
            QCOMPARE(rs->value(5).toString(), QStringLiteral("Nenhum doador encontrado"));
        }
    }

    // The details text is compared whole, so line breaks and label order count. The whole blood
    // list repeats its heading for each entry, while the apheresis list prints the heading once
    // and then each component. An entry without alerts still leaves its empty line, as after
    // 05/05/2024.
    void deferredDetails()
    {
        mAmb.servidor().script(kImpedidos, FakeShtServer::json(
            "{\"nomeDoador\":\"ANA\",\"tipoSangue\":\"O+\",\"nomeSocial\":null,\"sexo\":\"F\",\"dataNascimento\":\"05/03/1980\","
            "\"naturalidade\":\"CURITIBA\",\"nomeMae\":\"BIA\",\"documentos\":\"RG 1\",\"dataUltimaDoacao\":\"01/01/2024\","
            "\"bancoUltimaDoacao\":\"HEMEPAR\",\"dataImpedimento\":\"02/02/2024\",\"bancoImpedimento\":\"HEMEPAR\","
            "\"codSituacao\":\"2\",\"situacao\":\"Temporário\","
            "\"alertasGerais\":{\"dataLiberacao\":\"03/03/2024\",\"alertas\":[\"A1\",\"A2\"]},"
            "\"alertasSangueTotal\":[{\"dataLiberacao\":\"04/04/2024\",\"alertas\":[\"S1\"]},{\"dataLiberacao\":\"05/05/2024\",\"alertas\":[]}],"
            "\"alertasAferese\":[{\"componente\":\"PLAQ\",\"dataLiberacao\":\"06/06/2024\",\"alertas\":[\"F1\"]},"
            "{\"componente\":\"PLAS\",\"dataLiberacao\":\"07/07/2024\",\"alertas\":[\"F2\",\"F3\"]}]}"));
        SHTWeb w;
        const RecordsetPtr rs = w.getImpedidos(QStringLiteral("05/03/1980"), QStringLiteral("F"), QStringLiteral("ANA"), false);
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->value(5).toString(), QStringLiteral(
            "Doador: ANA\nTipo sanguíneo: O+\nNome Social: \nSexo: F\nNascimento: 05/03/1980\nNaturalidade: CURITIBA\n"
            "Mãe: BIA\nDocumentos: RG 1\nData última doação: 01/01/2024\nBanco última doação: HEMEPAR\n"
            "Data Impedimento: 02/02/2024\nBanco Impedimento: HEMEPAR\nTipo Impedimento: 2 - Temporário\n"
            "\nAlertas Gerais: \nData Liberação: 03/03/2024\nA1,A2\n"
            "\nAlertas Sangue Total: \nData Liberação: 04/04/2024\nS1\n"
            "\nAlertas Sangue Total: \nData Liberação: 05/05/2024\n\n"
            "\nAlertas Aférese: \nComponente: PLAQ\nData Liberação: 06/06/2024\nF1\n"
            "Componente: PLAS\nData Liberação: 07/07/2024\nF2,F3\n"));

        mAmb.servidor().reset();
        mAmb.tokenOk();
        // Apheresis alerts given as a single object, not a list, come out in another order:
        // release date first, then component. The birth date "x" is no date and does not stop the
        // answer from being read.
        mAmb.servidor().script(kImpedidos, FakeShtServer::json(
            "{\"nomeDoador\":\"ANA\",\"dataNascimento\":\"x\",\"alertasAferese\":{\"componente\":\"PLAQ\",\"dataLiberacao\":\"06/06/2024\",\"alertas\":[\"F1\"]}}"));
        // The SHTWeb is a temporary, gone at the end of this statement; the recordset must remain
        // readable without it.
        const RecordsetPtr um = SHTWeb().getImpedidos(QStringLiteral("05/03/1980"), QStringLiteral("F"), QStringLiteral("ANA"), false);
        QVERIFY(um);
        QVERIFY(um->value(5).toString().endsWith(
            QStringLiteral("\nAlertas Aférese: \nData Liberação: 06/06/2024\nComponente: PLAQ\nF1\n")));
    }

    void deferredRequest_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("usarAno");
        QTest::addColumn<QStringList>("itens");

        QTest::newRow("birth date") << "ANA" << false
                                    << QStringList{"nomeDoador=ANA", "sexo=F", "dataNascimento=05/03/1980",
                                                   "scope=shtnovo.ws.consultar shtnovo.ws.banco"};
        // With usarAno only the year of 05/03/1980 is sent, as anoNascimento=1980, and it takes
        // the place of dataNascimento.
        QTest::newRow("birth year") << "ANA" << true
                                    << QStringList{"nomeDoador=ANA", "sexo=F", "anoNascimento=1980",
                                                   "scope=shtnovo.ws.consultar shtnovo.ws.banco"};
        // The outer blanks are trimmed and the rest must arrive intact. Unescaped, the & would
        // begin a new item and the # would end the query.
        QTest::newRow("name with & # % and outer blanks")
            << QStringLiteral("  D'ÁVILA & FILHOS #1 %=x  ") << false
            << QStringList{QStringLiteral("nomeDoador=D'ÁVILA & FILHOS #1 %=x"), "sexo=F", "dataNascimento=05/03/1980",
                           "scope=shtnovo.ws.consultar shtnovo.ws.banco"};
    }
    void deferredRequest()
    {
        QFETCH(QString, nome);
        QFETCH(bool, usarAno);
        QFETCH(QStringList, itens);
        mAmb.servidor().script(kImpedidos, FakeShtServer::json("[]"));
        SHTWeb w;
        QVERIFY(w.getImpedidos(QStringLiteral("05/03/1980"), QStringLiteral("F"), nome, usarAno));
        // Two requests are expected, in this order: the token, then the query that carries it.
        const auto reqs = mAmb.servidor().requests();
        QCOMPARE(reqs.size(), 2);
        // Compared undecoded, so the blank between the two scopes must travel as %20.
        QCOMPARE(reqs[0].target, QByteArray("/centralautenticacao/api/v1/token/jwt"
                                            "?grant_type=client_credentials&scope=shtnovo.ws.consultar%20shtnovo.ws.banco"));
        QCOMPARE(reqs[1].method, QByteArray("GET"));
        QCOMPARE(reqs[1].path(), kImpedidos);
        QStringList recebidos;
        // Takes what follows the first question mark and decodes it. queryItems keeps the order of
        // the items, so the comparison below fixes their order as well as their values.
        const QUrlQuery query(QString::fromUtf8(reqs[1].target.mid(reqs[1].target.indexOf('?') + 1)));
        for (const auto &[chave, valor] : query.queryItems(QUrl::FullyDecoded))
            recebidos.append(chave + QLatin1Char('=') + valor);
        QCOMPARE(recebidos, itens);
        QCOMPARE(reqs[1].header("Authorization"), QByteArray("Bearer ") + ShtAmbiente::token);
        QCOMPARE(reqs[1].header("consumerId"), QByteArray("VCPINRSAXLR"));
        QVERIFY(reqs[1].header("Content-Type").isEmpty());
        QVERIFY(reqs[1].body.isEmpty());
    }

    // The raw answer is echoed only when both conditions hold: user 1 and messages switched on.
    // Each of the other two rows lacks one of them.
    void deferredEcho_data()
    {
        QTest::addColumn<int>("usuario");
        QTest::addColumn<bool>("mensagem");
        QTest::addColumn<bool>("eco");
        QTest::newRow("administrator with messages") << 1 << true << true;
        QTest::newRow("other user with messages") << 2 << true << false;
        QTest::newRow("administrator without messages") << 1 << false << false;
    }
    void deferredEcho()
    {
        QFETCH(int, usuario);
        QFETCH(bool, mensagem);
        QFETCH(bool, eco);
        const QByteArray resposta = "{\"mensagensRetorno\":[\"Nada\"]}";
        mAmb.servidor().script(kImpedidos, FakeShtServer::json(resposta));
        gUsuario = usuario;
        SHTWeb w;
        w.setMensagem(mensagem);
        QVERIFY(w.getImpedidos(QStringLiteral("05/03/1980"), QStringLiteral("F"), QStringLiteral("ANA"), false));
        // One expected list serves both places: the echo goes to the log and to the notices with
        // the same text.
        const QStringList esperado = eco ? QStringList{QString::fromUtf8(resposta)} : QStringList();
        QCOMPARE(mLog, esperado);
        QStringList avisos;
        for (const auto &a : w.Avisos())
            avisos.append(a.texto);
        QCOMPARE(avisos, esperado);
    }

    // The two failures look different to the caller. Without a token the answer is a table whose
    // single row carries the error; with a token but a failed query it is a null recordset and a
    // notice.
    void deferredFailures()
    {
        mAmb.servidor().reset();
        mAmb.servidor().script(ShtAmbiente::caminhoToken(), FakeShtServer::status(401, "Unauthorized"));
        SHTWeb semToken;
        QCOMPARE(linhas(semToken.getImpedidos(QStringLiteral("05/03/1980"), QStringLiteral("F"), QStringLiteral("ANA"), false), true),
                 QStringList{QStringLiteral("|Erro de acesso ao SHT||||Verifique o acesso à internet! Tente novamente!")});
        // Only the token was asked for; the query is not sent after a refusal.
        QCOMPARE(mAmb.servidor().requests().size(), 1);

        mAmb.servidor().reset();
        mAmb.tokenOk();
        mAmb.servidor().script(kImpedidos, FakeShtServer::status(500, "Internal Server Error"));
        SHTWeb w;
        QVERIFY(!w.getImpedidos(QStringLiteral("05/03/1980"), QStringLiteral("F"), QStringLiteral("ANA"), false));
        QCOMPARE(w.Avisos().size(), 1);
        QCOMPARE(w.Avisos()[0].titulo, QStringLiteral("Atualização de dados da Bolsa"));
        QCOMPARE(w.Avisos()[0].texto, QStringLiteral("Não foi possível fazer a pesquisa! Por favor tente mais tarde!\n"
                                                     "500:\r\nInternal Server Error"));
    }

    void susRange_data()
    {
        QTest::addColumn<FakeShtServer::Response>("resposta");
        QTest::addColumn<bool>("obtida");
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("aviso");

        // The first number has fourteen digits as text and keeps the first ten, 1234567890. The
        // second comes as a JSON number and is taken as text all the same.
        QTest::newRow("cut to ten") << FakeShtServer::json("{\"numInicial\":\"12345678901234\",\"numFinal\":1234567899}")
                                    << true << "1234567890" << "1234567899" << "";
        // A missing member still counts as obtained; its end of the range is just empty, not left
        // at "old".
        QTest::newRow("missing member") << FakeShtServer::json("{\"numInicial\":\"1000000000\"}") << true
                                        << "1000000000" << "" << "";
        // The state's reason may be a text or a list of texts; both follow the fixed first line of
        // the notice.
        QTest::newRow("refused")
            << FakeShtServer::status(404, "Not Found", "{\"mensagem\":\"Solicitação inexistente\"}") << false << "old"
            << "old" << QStringLiteral("Solicitação da Faixa do SUS inválida no sistema SHT!\nSolicitação inexistente");
        QTest::newRow("refused with a list")
            << FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"Vencida\"]}") << false << "old" << "old"
            << QStringLiteral("Solicitação da Faixa do SUS inválida no sistema SHT!\nVencida");
    }
    void susRange()
    {
        QFETCH(FakeShtServer::Response, resposta);
        QFETCH(bool, obtida);
        QFETCH(QString, inicial);
        QFETCH(QString, final);
        QFETCH(QString, aviso);
        // A range obtained before stays when the next request fails.
        mAmb.servidor().script(ShtAmbiente::api("/numeroSus/v2/faixa"),
                               FakeShtServer::json("{\"numInicial\":\"old\",\"numFinal\":\"old\"}"));
        // The path is scripted twice and answered in that order: "old" goes to the request for 0,
        // this answer to the one for 77.
        mAmb.servidor().script(ShtAmbiente::api("/numeroSus/v2/faixa"), resposta);
        SHTWeb w;
        w.setModulo(QStringLiteral("faixa"));
        QVERIFY(w.getNumeroSUS(QStringLiteral("0")));
        QCOMPARE(w.getNumeroSUS(QStringLiteral("77")), obtida);
        QCOMPARE(w.SUSInicial(), inicial);
        QCOMPARE(w.SUSFinal(), final);
        QCOMPARE(w.Avisos().size(), aviso.isEmpty() ? 0 : 1);
        if (!aviso.isEmpty()) {
            QCOMPARE(w.Avisos()[0].texto, aviso);
            QCOMPARE(w.Avisos()[0].titulo, QStringLiteral("Checagem no SHT"));
        }
        // Index 3 is the second range request, because each call asks for its own token: token,
        // range, token, range. With fewer requests value() gives an empty one and the comparisons
        // fail without a crash.
        const auto req = mAmb.servidor().requests().value(3);
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.target, QByteArray("/sesa/shtnovo/numeroSus/v2/faixa?bancoSangue=42&codSolicitacao=77"
                                        "&scope=shtnovo.ws.consultar%20shtnovo.ws.banco"));
        QCOMPARE(req.header("consumerId"), QByteArray("VCPINRSAXLR"));
        QVERIFY(req.header("Content-Type").isEmpty());
        QVERIFY(mLog.isEmpty());
    }

    // A refused token leaves two notices, in the order of the steps: first the token's own with
    // its code, then the range's, which ends after the line break as there is no reason from the
    // state.
    void susRangeWithoutToken()
    {
        mAmb.servidor().reset();
        mAmb.servidor().script(ShtAmbiente::caminhoToken(), FakeShtServer::status(403, "Forbidden"));
        SHTWeb w;
        w.setModulo(QStringLiteral("faixa"));
        QVERIFY(!w.getNumeroSUS(QStringLiteral("77")));
        QCOMPARE(w.Avisos().size(), 2);
        QCOMPARE(w.Avisos()[0].texto, QStringLiteral("Não foi possível obter chave(token) de acesso!\nCódigo: 403\n"));
        QCOMPARE(w.Avisos()[1].texto, QStringLiteral("Solicitação da Faixa do SUS inválida no sistema SHT!\n"));
    }

private:
    ShtAmbiente mAmb;
    QStringList mLog;
};

QTEST_MAIN(tst_SHTWebConsulta)
#include "tst_SHTWebConsulta.moc"
