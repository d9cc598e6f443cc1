/*
 * Checks how SHTWeb::enviarDestino turns a bag movement stored in the database into a JSON body,
 * sends it to a fake server and records the outcome. The seeds are laid once; a test then adds a
 * movement with movimento and its bags with bolsa, sets the module and often the pool, and sends
 * the code of one bag row. The token is the first request and the destination the second, so the
 * body is read at index 1. An accepted send marks the rows with a date and the state's codes,
 * while a refused one leaves them unmarked. init clears movements and marks between tests and
 * scripts an acceptance, which tests of refusals replace.
 */
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/json/Json.h"
#include "sht/SHTWeb.h"
#include "sht/ShtHooks.h"
#include "tests/support/ShtAmbiente.h"

#include <QDate>
#include <QRegularExpression>
#include <QTest>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// Rows come after those they refer to, so keep the order when adding one. The tests pick bags by
// code: 1 and 2 come from donation 1 and share label E1, 3 is the platelet apheresis of donation
// 2, and 4 was received from bank 55 with label R-123. The trigger refuses to mark bag 4 when the
// state's destination code is RECUSA, which poolMarksRefused uses to make an update fail halfway.
const char *const kSementes[] = {
    // Released: typed by 5, signed off by 6 and checked by both, the results
    // recorded with the donations (TestEnv::semeia), the bags in date.
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    "UPDATE AGENCIA SET CODIGO_SHT = '0001' WHERE CODIGO = 1",
    "INSERT INTO AGENCIA (CODIGO, CODIGO_SHT, NOME) VALUES (2, '0002', 'Agencia 2')",
    "INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'SUS', '1 - SUS')",
    "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'Vencida', '07')",
    "INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'Febril', '3')",
    "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (55, 'Outro banco')",
    "UPDATE ANTICORPOS SET CODIGO_SHT = '0' WHERE CODIGO = -4",
    "INSERT INTO ANTICORPOS (CODIGO, NOME, TIPO, CODIGO_SHT) VALUES (1, 'Anti-D', '', '11')",
    "INSERT INTO ANTICORPOS (CODIGO, NOME, TIPO, CODIGO_SHT) VALUES (2, 'Anti-K', '', '12')",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '05' WHERE CODIGO = 11",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = CODIGO WHERE CODIGO IN (2, 3, 4, 5, 6, 7, 8)",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    // O+, as the recipients: its red cells fit them.
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (1, 1, 1, '2024-05-01', 'Encerrada', 'Sangue Total', 11, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA, DIGITADOR, SOROLOGIA_CONFERENTE) "
    "VALUES (2, 1, 2, '2024-05-01', 'Encerrada', 'Plaquetaferese', 5, 6)",
    TestEnv::resultadosDigitados,
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, 'E1')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (2, 'E2')",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, SANGUE_TOTAL_UDS) VALUES (1, '2024-05-01', '10:00', 1)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, SANGUE_TOTAL_UDS) VALUES (2, '2024-05-01', '10:00', 1)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (1, 1, 2, '2030-01-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (2, 1, 3, '2030-01-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (3, 2, 7, '2030-01-01', 5, 6)",
    "INSERT INTO EMPRESTIMO (CODIGO, DATA, DOCUMENTO, BANCO_SANGUE) VALUES (1, '2024-05-01', 'R1', 55)",
    "INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, DATA_COLETA, INICIAIS, SEGMENTO_BOLSA, TIPO_SANGUINEO) "
    "VALUES (1, 1, 'R-123', '2024-04-30', 'AB', 'S1', 11)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, BOLSA_EMPRESTIMO, COMPONENTE_SANGUINEO, VENCIMENTO) VALUES (4, 1, 6, '2030-01-01')",
    "INSERT INTO RECEPTOR (CODIGO, NOME, SEXO, NASCIMENTO, CPF, CNS, TIPO_SANGUINEO) "
    "VALUES (10, 'JOAO', 'Masculino', '2012-05-10', '12345678900', '700', 11)",
    "CREATE EXCEPTION E_MARCA_RECUSADA 'marca recusada'",
    "CREATE TRIGGER T_MARCA_RECUSADA FOR BOLSA_MOVIMENTO_BOLSA_ESTOQUE BEFORE UPDATE AS BEGIN "
    "IF (NEW.WS_CODDESTINO = 'RECUSA' AND NEW.BOLSA_ESTOQUE = 4) THEN EXCEPTION E_MARCA_RECUSADA; END",
    "INSERT INTO RECEPTOR (CODIGO, NOME, NOME_MAE, SEXO, NASCIMENTO, CPF, TIPO_SANGUINEO) "
    "VALUES (11, 'RN DE MARIA', 'MARIA', 'Feminino', '2024-05-01', '999', 11)",
};

// Compared as text, so member order and the "True" and "False" strings are part of the contract.
// Database codes appear here in their CODIGO_SHT form: blood type 11 as 05, reaction 1 as 3,
// antibodies 1 and 2 as 11 and 12. JOAO has no mother's name stored, hence NAO INFORMADO.
const QString kTransfusao = QStringLiteral(
    "{\"dataHoraDestino\":\"10/05/2024 09:30:00\",\"codAgencia\":\"0001\",\"destino\":\"1\",\"houveReacao\":\"True\","
    "\"houvePai\":\"True\",\"vinculoPaciente\":\"1\",\"motivoInutilizacao\":\"\",\"codBancoCedencia\":\"\",\"codAgenciaCedencia\":\"\","
    "\"ufCedencia\":\"\",\"servicoOutroEstado\":\"\",\"exsanguineo\":\"False\",\"aliquotagem\":\"False\",\"pediatrico\":\"False\","
    "\"pool\":\"False\",\"receptor\":{\"tipoReceptor\":\"1\",\"nomeMae\":\"NAO INFORMADO\",\"nomeReceptor\":\"JOAO\",\"sexo\":\"M\","
    "\"dataNascimento\":\"10/05/2012\",\"cpf\":\"12345678900\",\"cns\":\"700\",\"tipoSangue\":\"05\"},"
    "\"bolsas\":[{\"numBolsa\":\"E1\",\"codComponente\":\"2\",\"lavado\":\"True\",\"irradiado\":\"True\",\"filtrado\":\"False\","
    "\"rejuvenescido\":\"False\"}],\"reacoes\":[{\"codReacao\":\"3\"}],\"anticorpos\":[{\"codAnticorpo\":\"11\"},{\"codAnticorpo\":\"12\"}]}");

} // namespace

/** The destination send over a fake state system: the four kinds of
 *  destination, pools, the aliquot and paediatric rules, refusals and the
 *  log of the exchange. */
class tst_SHTWebDestino : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        QVERIFY2(mAmb.semeia(kSementes, &erro), qPrintable(erro));
    }

    // Puts back what the tests change. Bag rows are deleted before the movements they point to.
    // The units are altered by aliquot and the birth date of recipient 10 by paediatric; either
    // change left behind would alter the bodies other tests expect.
    void init()
    {
        for (const char *sql : {"DELETE FROM TEMP_SHT", "DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE",
                                "DELETE FROM BOLSA_MOVIMENTO",
                                "UPDATE PROCESSAMENTO SET SANGUE_TOTAL_UDS = 1",
                                "UPDATE RECEPTOR SET NASCIMENTO = '2012-05-10' WHERE CODIGO = 10"})
            QVERIFY(mAmb.exec(QString::fromLatin1(sql)));
        mAmb.servidor().reset();
        mAmb.tokenOk();
        // The default answer holds both codes, so a send is accepted unless the test resets the
        // server and scripts something else.
        mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                               FakeShtServer::json("{\"codReceptor\":\"R1\",\"codDestino\":\"X1\"}"));
        mLog.clear();
        ShtHooks::setLog([this](const QString &entrada) { mLog.append(entrada); });
    }
    // The log lambda captures this object, so it must not outlive the test.
    void cleanup() { ShtHooks::setLog({}); }

    void transfusion()
    {
        // Destination 1 for recipient 10, with agency 1, covenant 1, a positive screen and
        // antibodies 1 and 2; the two empty arguments are the discard reason and the bank, which a
        // transfusion does not have.
        movimento(1, 1, 10, 1, 1, {}, {}, QStringLiteral("Positivo"), 1, 2);
        // The treatments are one free text, in mixed case and any order: "Irradiada, lavada" must
        // set irradiado and lavado to True and leave filtrado and rejuvenescido False.
        const int b1 = bolsa(1, 1, {}, QStringLiteral("Irradiada, lavada"), 1);
        SHTWeb w;
        w.setModulo(QStringLiteral("Transfusao"));
        w.setPool(QString());
        w.enviarDestino(b1);
        QVERIFY(w.Retorno());
        QVERIFY(w.Avisos().isEmpty());
        const auto reqs = mAmb.servidor().requests();
        QCOMPARE(reqs.size(), 2);
        // The two requests name different scopes: banco when asking for the token, agencia when
        // sending the destination.
        QCOMPARE(reqs[0].target, QByteArray("/centralautenticacao/api/v1/token/jwt"
                                            "?grant_type=client_credentials&scope=shtnovo.ws.banco"));
        QCOMPARE(reqs[1].target, QByteArray("/sesa/shtnovo/destino/v2/dados"
                                            "?grant_type=client_credentials&scope=shtnovo.ws.agencia"));
        QCOMPARE(QString::fromUtf8(reqs[1].body), kTransfusao);
        // The date is the mark that a row was sent; the codes beside it come from the server's
        // answer, R1 and X1. The second select needs no filter, since the test has a single row.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO = ?"), {b1}).toDate(),
                 QDate::currentDate());
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT WS_CODRECEPTOR || '/' || WS_CODDESTINO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE")).toString(),
                 QStringLiteral("R1/X1"));
        QVERIFY(mLog.isEmpty());
    }

    // The stored destination is not the number that is sent: 2 goes out as "4", 5 as "3" and 3 as
    // "2". The members that do not apply to a kind are still present, but empty.
    void otherModes_data()
    {
        QTest::addColumn<QString>("modulo");
        QTest::addColumn<int>("destino");
        QTest::addColumn<QVariant>("agencia");
        QTest::addColumn<int>("estoque");
        QTest::addColumn<QString>("pool");
        QTest::addColumn<QString>("esperado");

        const QString vazios = QStringLiteral("\"ufCedencia\":\"\",\"servicoOutroEstado\":\"\",\"exsanguineo\":\"False\",");
        // The receiving agency 2 goes out by its state code, 0002, in codAgenciaCedencia. This bag
        // has the four treatment flags as "False", while the cession and the discard below leave
        // them empty.
        QTest::newRow("transfer to an agency")
            << "Cedencia/Transfusao" << 2 << QVariant(2) << 2 << ""
            << QStringLiteral("{\"dataHoraDestino\":\"10/05/2024 09:30:00\",\"codAgencia\":\"0001\",\"destino\":\"4\","
                              "\"houveReacao\":\"\",\"houvePai\":\"\",\"vinculoPaciente\":\"\",\"motivoInutilizacao\":\"\","
                              "\"codBancoCedencia\":\"\",\"codAgenciaCedencia\":\"0002\",")
                   + vazios
                   + "\"aliquotagem\":\"False\",\"pediatrico\":\"False\",\"pool\":\"False\",\"receptor\":{},"
                     "\"bolsas\":[{\"numBolsa\":\"E1\",\"codComponente\":\"3\",\"lavado\":\"False\",\"irradiado\":\"False\","
                     "\"filtrado\":\"False\",\"rejuvenescido\":\"False\"}],\"reacoes\":[],\"anticorpos\":[]}";
        // A received bag has no collection here, so its number is the loan's label, R-123. The
        // pool text "False" must give the same body value as an empty one.
        QTest::newRow("cession to a bank, received bag")
            << "Cedencia/Devolucao" << 5 << QVariant() << 4 << "False"
            << QStringLiteral("{\"dataHoraDestino\":\"10/05/2024 09:30:00\",\"codAgencia\":\"0001\",\"destino\":\"3\","
                              "\"houveReacao\":\"\",\"houvePai\":\"\",\"vinculoPaciente\":\"\",\"motivoInutilizacao\":\"\","
                              "\"codBancoCedencia\":\"55\",\"codAgenciaCedencia\":\"\",")
                   + vazios
                   + "\"aliquotagem\":\"False\",\"pediatrico\":\"False\",\"pool\":\"False\",\"receptor\":{},"
                     "\"bolsas\":[{\"numBolsa\":\"R-123\",\"codComponente\":\"6\",\"lavado\":\"\",\"irradiado\":\"\","
                     "\"filtrado\":\"\",\"rejuvenescido\":\"\"}],\"reacoes\":[],\"anticorpos\":[]}";
        // The pool text "True" alone sets the member: the bag row has no pool number, and just
        // this one bag is listed.
        QTest::newRow("discard in a pool")
            << "Inutilizacao" << 3 << QVariant() << 1 << "True"
            << QStringLiteral("{\"dataHoraDestino\":\"10/05/2024 09:30:00\",\"codAgencia\":\"4242\",\"destino\":\"2\","
                              "\"houveReacao\":\"\",\"houvePai\":\"\",\"vinculoPaciente\":\"\",\"motivoInutilizacao\":\"07\","
                              "\"codBancoCedencia\":\"\",\"codAgenciaCedencia\":\"\",")
                   + vazios
                   + "\"aliquotagem\":\"False\",\"pediatrico\":\"False\",\"pool\":\"True\",\"receptor\":{},"
                     "\"bolsas\":[{\"numBolsa\":\"E1\",\"codComponente\":\"2\",\"lavado\":\"\",\"irradiado\":\"\","
                     "\"filtrado\":\"\",\"rejuvenescido\":\"\"}],\"reacoes\":[],\"anticorpos\":[]}";
    }
    void otherModes()
    {
        QFETCH(QString, modulo);
        QFETCH(int, destino);
        QFETCH(QVariant, agencia);
        QFETCH(int, estoque);
        QFETCH(QString, pool);
        QFETCH(QString, esperado);
        // The discard reason is stored only for the discard and the bank only for destination 5,
        // so each row has just the links its kind uses.
        movimento(1, destino, {}, agencia, {}, modulo == QLatin1String("Inutilizacao") ? QVariant(1) : QVariant(),
                  destino == 5 ? QVariant(55) : QVariant(), {}, -4, -4);
        const int b1 = bolsa(1, estoque, {}, QString(), {});
        SHTWeb w;
        w.setModulo(modulo);
        w.setPool(pool);
        // The agency is given with quotes around it; they must not reach the body, where 0001 is
        // expected bare.
        w.setAgencia(QStringLiteral("'0001'"));
        w.enviarDestino(b1);
        QVERIFY2(w.Retorno(), qPrintable(avisos(w)));
        // Index 0 is the token. If nothing was sent, value() gives an empty request and the
        // comparison fails without a crash.
        QCOMPARE(QString::fromUtf8(mAmb.servidor().requests().value(1).body), esperado);
    }

    void pool_data()
    {
        QTest::addColumn<bool>("aceita");
        QTest::newRow("accepted marks the whole pool") << true;
        QTest::newRow("refused names the one row") << false;
    }
    // Four rows share the movement, but only three are in pool 500. Sending the code of the first
    // must carry all three bags and leave the fourth, bag 3, out of both the body and the marks.
    void pool()
    {
        QFETCH(bool, aceita);
        movimento(1, 1, 10, 1, 1, {}, {}, QStringLiteral("Negativo"), -4, -4);
        const int b1 = bolsa(1, 1, 500, QString(), 1);
        bolsa(1, 2, 500, QString(), {});
        bolsa(1, 4, 500, QString(), {});
        bolsa(1, 3, {}, QString(), {});
        // The reset drops the acceptance scripted by init, which would otherwise answer first. The
        // apostrophe in the reason must be stored as it is; it would break a statement built by
        // joining quoted text.
        if (!aceita) {
            mAmb.servidor().reset();
            mAmb.tokenOk();
            mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                                   FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"Pool d'ele recusado\"]}"));
        }
        SHTWeb w;
        w.setModulo(QStringLiteral("Transfusao"));
        w.setPool(QStringLiteral("500"));
        // With errors not shown, the refusal must be found in TEMP_SHT alone; the end of the test
        // checks that no notice was added.
        w.setVerErros(false);
        w.enviarDestino(b1);
        QCOMPARE(w.Retorno(), aceita);
        const JsonValue corpo = Json::parse(QString::fromUtf8(mAmb.servidor().requests().value(1).body));
        QCOMPARE(corpo.value(QStringLiteral("pool")).text(), QStringLiteral("True"));
        // The first row carries reaction 1, yet the pool's body is expected to report none, here
        // and in the list of reactions.
        QCOMPARE(corpo.value(QStringLiteral("houveReacao")).text(), QStringLiteral("False"));
        QCOMPARE(Json::write(corpo.value(QStringLiteral("reacoes"))), QStringLiteral("[]"));
        QCOMPARE(Json::write(corpo.value(QStringLiteral("anticorpos"))), QStringLiteral("[]"));
        QStringList etiquetas;
        const JsonValue bolsas = corpo.value(QStringLiteral("bolsas"));
        for (int i = 0; i < bolsas.size(); ++i)
            etiquetas.append(bolsas.at(i).value(QStringLiteral("numBolsa")).text());
        // Bags 1 and 2 are two components of the same donation, so the label E1 appears twice.
        QCOMPARE(etiquetas, QStringList({QStringLiteral("E1"), QStringLiteral("E1"), QStringLiteral("R-123")}));
        // All or nothing: three marks when accepted, with the row outside the pool still unmarked,
        // and none when refused.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_BMTS IS NOT NULL")).toInt(),
                 aceita ? 3 : 0);
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM TEMP_SHT")).toInt(), aceita ? 0 : 1);
        if (!aceita) {
            // The refusal is filed under the one row that was sent, not under each bag of the
            // pool, with the module's name before the state's reason.
            QCOMPARE(mAmb.valor(QStringLiteral("SELECT MENSAGEM FROM TEMP_SHT WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE = ?"), {b1}).toString(),
                     QStringLiteral("Transfusao - Pool d'ele recusado"));
            QVERIFY(w.Avisos().isEmpty());
        }
    }

    void poolMarksRefused()
    {
        // One bag of the pool cannot be marked: none of them is.
        movimento(1, 1, 10, 1, 1, {}, {}, QStringLiteral("Negativo"), -4, -4);
        const int b1 = bolsa(1, 1, 500, QString(), {});
        bolsa(1, 2, 500, QString(), {});
        bolsa(1, 4, 500, QString(), {});
        mAmb.servidor().reset();
        mAmb.tokenOk();
        // The state accepts here, but its destination code sets off the trigger on bag 4, so the
        // failure happens while the database is being updated.
        mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                               FakeShtServer::json("{\"codReceptor\":\"R1\",\"codDestino\":\"RECUSA\"}"));
        SHTWeb w;
        w.setModulo(QStringLiteral("Transfusao"));
        w.setPool(QStringLiteral("500"));
        w.enviarDestino(b1);
        QVERIFY(!w.Retorno());
        QCOMPARE(avisos(w), QStringLiteral("3: Não foi possível atualizar dados no SHT!"));
        // Marks already made on bags 1 and 2 must be undone with the failed one; a pool marked in
        // part would count as sent for some of its bags only.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_BMTS IS NOT NULL")).toInt(), 0);
    }

    // Only an object with the two codes is the state's acceptance (the
    // recipient's may be empty: a discard has none); nothing is marked else.
    void acceptedOnlyWithBothCodes_data()
    {
        // These bodies are served by json(), as the accepted ones are, so the content has to
        // decide and not the HTTP status. The last two rows have both members, but one of them is
        // an object or a list instead of a plain value.
        QTest::addColumn<QByteArray>("corpo");
        QTest::newRow("maintenance page") << QByteArray("<html><body>Manutencao</body></html>");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("no recipient member") << QByteArray("{\"codDestino\":\"X1\"}");
        QTest::newRow("null destination") << QByteArray("{\"codReceptor\":\"R1\",\"codDestino\":null}");
        QTest::newRow("empty destination") << QByteArray("{\"codReceptor\":\"R1\",\"codDestino\":\"\"}");
        QTest::newRow("destination is an object") << QByteArray("{\"codReceptor\":\"R1\",\"codDestino\":{}}");
        QTest::newRow("recipient is a list") << QByteArray("{\"codReceptor\":[],\"codDestino\":\"X1\"}");
    }
    void acceptedOnlyWithBothCodes()
    {
        QFETCH(QByteArray, corpo);
        movimento(1, 1, 10, 1, 1, {}, {}, QStringLiteral("Negativo"), -4, -4);
        const int b1 = bolsa(1, 1, {}, QString(), {});
        mAmb.servidor().reset();
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"), FakeShtServer::json(corpo));
        SHTWeb w;
        w.setModulo(QStringLiteral("Transfusao"));
        w.setPool(QString());
        w.enviarDestino(b1);
        QVERIFY(!w.Retorno());
        // The row must keep its empty date: a page that merely arrived is not taken as an
        // acceptance.
        QVERIFY(mAmb.valor(QStringLiteral("SELECT DATA_BMTS FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO = ?"), {b1}).isNull());
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM TEMP_SHT")).toInt(), 0);
        QCOMPARE(w.Avisos().size(), 1);
        // The notice has to name the code that was looked for, and motivoFalha must give a reason
        // as well, so the caller can tell why the bag is still unsent.
        QVERIFY2(avisos(w).contains(QLatin1String("codDestino")), qPrintable(avisos(w)));
        QVERIFY(!w.motivoFalha().isEmpty());
    }

    // Two things make an aliquot: a treatment text that says the bag was split, or a platelet
    // apheresis with more than one unit. Units alone do not do it for whole blood, nor for a
    // received bag.
    void aliquot_data()
    {
        QTest::addColumn<int>("estoque");
        QTest::addColumn<QString>("beneficiamento");
        QTest::addColumn<int>("unidades");
        QTest::addColumn<QString>("pool");
        QTest::addColumn<QString>("aliquotagem");
        QTest::addColumn<QString>("poolEnviado");

        // Splitting wins over the pool: the bag is in pool 500 but goes out with aliquotagem
        // "True" and pool "False". The apheresis of one unit further down is no aliquot, so its
        // pool is sent as "True".
        QTest::newRow("split bag, any case, in a pool") << 1 << "Fracionada" << 1 << "500" << "True" << "False";
        QTest::newRow("platelet apheresis of two units") << 3 << "" << 2 << "" << "True" << "False";
        QTest::newRow("platelet apheresis of one unit") << 3 << "" << 1 << "" << "False" << "False";
        QTest::newRow("platelet apheresis of one unit in a pool") << 3 << "" << 1 << "500" << "False" << "True";
        QTest::newRow("whole blood of two units") << 1 << "" << 2 << "" << "False" << "False";
        QTest::newRow("received bag") << 4 << "" << 2 << "" << "False" << "False";
    }
    void aliquot()
    {
        QFETCH(int, estoque);
        QFETCH(QString, beneficiamento);
        QFETCH(int, unidades);
        QFETCH(QString, pool);
        QFETCH(QString, aliquotagem);
        QFETCH(QString, poolEnviado);
        // Changes all processing rows, whichever donation the bag comes from, so whole blood is
        // tried with two units too. init sets them back to 1.
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE PROCESSAMENTO SET SANGUE_TOTAL_UDS = ?"), {unidades}));
        movimento(1, 1, 10, 1, 1, {}, {}, QString(), -4, -4);
        const int b1 = bolsa(1, estoque, pool.isEmpty() ? QVariant() : QVariant(pool.toLongLong()), beneficiamento, {});
        // The same row is sent under both modules, and the rule must not depend on which. The
        // reset drops the destination's answer and none is scripted again; only the request body
        // matters here, so Retorno is not checked.
        for (const auto &modulo : {QStringLiteral("Transfusao"), QStringLiteral("Cedencia/Transfusao")}) {
            mAmb.servidor().reset();
            mAmb.tokenOk();
            SHTWeb w;
            w.setModulo(modulo);
            w.setPool(pool);
            w.setVerErros(false);
            w.enviarDestino(b1);
            const JsonValue corpo = Json::parse(QString::fromUtf8(mAmb.servidor().requests().value(1).body));
            QCOMPARE(corpo.value(QStringLiteral("aliquotagem")).text(), aliquotagem);
            QCOMPARE(corpo.value(QStringLiteral("pool")).text(), poolEnviado);
        }
    }

    // The age is taken on the movement's date, 10/05/2024, not today's. Born 10/05/2012, the
    // recipient turns twelve that day and is no longer paediatric; born a day later, he is still
    // eleven and is.
    void paediatric_data()
    {
        QTest::addColumn<int>("receptor");
        QTest::addColumn<QString>("nascimento");
        QTest::addColumn<QString>("pediatrico");
        QTest::addColumn<QString>("receptorJson");

        QTest::newRow("twelfth birthday that day") << 10 << "2012-05-10" << "False" << "";
        QTest::newRow("twelve tomorrow") << 10 << "2012-05-11" << "True" << "";
        QTest::newRow("adult") << 10 << "1950-01-31" << "False" << "";
        // The newborn goes out as tipoReceptor 2 with the mother's name. Recipient 11 has a CPF
        // stored, 999, but the expected cpf is empty.
        QTest::newRow("newborn")
            << 11 << "2024-05-01" << "True"
            << "{\"tipoReceptor\":\"2\",\"nomeMae\":\"MARIA\",\"nomeReceptor\":\"RN DE MARIA\",\"sexo\":\"F\","
               "\"dataNascimento\":\"01/05/2024\",\"cpf\":\"\",\"cns\":\"\",\"tipoSangue\":\"05\"}";
    }
    void paediatric()
    {
        QFETCH(int, receptor);
        QFETCH(QString, nascimento);
        QFETCH(QString, pediatrico);
        QFETCH(QString, receptorJson);
        // init restores only recipient 10. The newborn's row writes the same date the seeds gave
        // recipient 11, so nothing has to be put back there.
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE RECEPTOR SET NASCIMENTO = ? WHERE CODIGO = ?"),
                          {QDate::fromString(nascimento, Qt::ISODate), receptor}));
        movimento(1, 1, receptor, 1, 1, {}, {}, QString(), -4, -4);
        const int b1 = bolsa(1, 1, {}, QString(), {});
        SHTWeb w;
        w.setModulo(QStringLiteral("Transfusao"));
        w.setPool(QString());
        w.enviarDestino(b1);
        const JsonValue corpo = Json::parse(QString::fromUtf8(mAmb.servidor().requests().value(1).body));
        QCOMPARE(corpo.value(QStringLiteral("pediatrico")).text(), pediatrico);
        // The recipient object is compared only where the data row gives one; the other rows are
        // about the age alone.
        if (!receptorJson.isEmpty())
            QCOMPARE(Json::write(corpo.value(QStringLiteral("receptor")), false), receptorJson);
    }

    // An antibody is sent once even when both fields hold it. Entry -4, whose CODIGO_SHT is '0' in
    // the seeds, is never listed, and a negative screen empties the list although antibodies 1 and
    // 2 are stored.
    void antibodies_data()
    {
        QTest::addColumn<QString>("pai");
        QTest::addColumn<int>("primeiro");
        QTest::addColumn<int>("segundo");
        QTest::addColumn<QString>("lista");
        QTest::newRow("two different") << "Positivo" << 1 << 2 << "[{\"codAnticorpo\":\"11\"},{\"codAnticorpo\":\"12\"}]";
        QTest::newRow("the same twice") << "Positivo" << 2 << 2 << "[{\"codAnticorpo\":\"12\"}]";
        QTest::newRow("preset entries") << "Positivo" << -4 << -4 << "[]";
        QTest::newRow("negative screen") << "Negativo" << 1 << 2 << "[]";
    }
    void antibodies()
    {
        QFETCH(QString, pai);
        QFETCH(int, primeiro);
        QFETCH(int, segundo);
        QFETCH(QString, lista);
        movimento(1, 1, 10, 1, 1, {}, {}, pai, primeiro, segundo);
        const int b1 = bolsa(1, 1, {}, QString(), {});
        SHTWeb w;
        w.setModulo(QStringLiteral("Transfusao"));
        w.setPool(QString());
        w.enviarDestino(b1);
        const JsonValue corpo = Json::parse(QString::fromUtf8(mAmb.servidor().requests().value(1).body));
        QCOMPARE(Json::write(corpo.value(QStringLiteral("anticorpos"))), lista);
        // houvePai follows the stored screen text, so "Positivo" with only preset entries still
        // says True beside an empty list.
        QCOMPARE(corpo.value(QStringLiteral("houvePai")).text(),
                 pai.startsWith(QLatin1Char('P')) ? QStringLiteral("True") : QStringLiteral("False"));
    }

    // With messages on, an exchange leaves two log entries: the body with its start time before
    // sending, then the end time with the status and the raw answer.
    void logWhenMessagesOn()
    {
        movimento(1, 3, {}, {}, {}, 1, {}, QString(), -4, -4);
        const int b1 = bolsa(1, 1, {}, QString(), {});
        mAmb.servidor().reset();
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                               FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"x\"]}"));
        SHTWeb w;
        w.setModulo(QStringLiteral("Inutilizacao"));
        w.setMensagem(true);
        w.enviarDestino(b1);
        const QString corpo = QString::fromUtf8(mAmb.servidor().requests().value(1).body);
        QCOMPARE(mLog.size(), 2);
        // The captured text must equal the body that was really sent. The dot is allowed to match
        // line breaks, so a body with several lines would still be captured whole.
        QVERIFY2(QRegularExpression(QStringLiteral("^\n\r\nInicio: \\d\\d:\\d\\d:\\d\\d\n\r(.*)\n\r$"),
                                    QRegularExpression::DotMatchesEverythingOption)
                     .match(mLog[0]).captured(1) == corpo,
                 qPrintable(mLog[0]));
        QVERIFY2(QRegularExpression(QStringLiteral("^Termino: \\d\\d:\\d\\d:\\d\\d\n400:\r\n\\{\"mensagem\":\\[\"x\"\\]\\}$"))
                     .match(mLog[1]).hasMatch(),
                 qPrintable(mLog[1]));
        // The body is shown before sending, then the refusal.
        QCOMPARE(w.Avisos().size(), 2);
        QCOMPARE(w.Avisos()[0].texto, corpo);
        // The notice shows only the reason taken out of the answer, x, while the log entry above
        // keeps the JSON as received.
        QCOMPARE(w.Avisos()[1].texto, QStringLiteral("2: Não foi possível enviar dados do DESTINO!\nx"));
        QCOMPARE(w.Avisos()[1].titulo, QStringLiteral("Envio de Destino de dados da Bolsa"));
    }

    // Both cases must stop before the network is touched: a module that is none of the known
    // kinds, and a recipient whose birth date is null.
    void failuresBeforeSending_data()
    {
        QTest::addColumn<QString>("modulo");
        QTest::addColumn<int>("receptor");
        QTest::newRow("unknown kind") << "Outro" << 10;
        QTest::newRow("recipient without birth date") << "Transfusao" << 12;
    }
    void failuresBeforeSending()
    {
        QFETCH(QString, modulo);
        QFETCH(int, receptor);
        // init does not delete recipients, so on the second data row recipient 12 is already
        // there. That is why the result of this insert is not checked.
        mAmb.exec(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO) VALUES (12, 'SEM DATA', 11)"));
        movimento(1, 1, receptor, 1, 1, {}, {}, QString(), -4, -4);
        const int b1 = bolsa(1, 1, {}, QString(), {});
        SHTWeb w;
        w.setModulo(modulo);
        w.setPool(QString());
        w.enviarDestino(b1);
        QVERIFY(!w.Retorno());
        // Not even the token was requested, so the checks come before the first contact with the
        // server.
        QVERIFY(mAmb.servidor().requests().isEmpty());
        QCOMPARE(w.Avisos().size(), 1);
    }

private:
    // Joins the notices so that one comparison covers text and number: a second, unexpected notice
    // would show up after a bar.
    static QString avisos(const SHTWeb &w)
    {
        QStringList t;
        for (const auto &a : w.Avisos())
            t.append(a.texto);
        return t.join(QLatin1String(" | "));
    }

    void movimento(int codigo, int destino, const QVariant &receptor, const QVariant &agencia, const QVariant &convenio,
                   const QVariant &motivo, const QVariant &banco, const QString &pai, int anticorpos, int anticorpos2)
    {
        QString erro;
        // Date and time are fixed at 2024-05-10 09:30, and the expected bodies and the ages in
        // paediatric rest on them. A failed QVERIFY2 returns only from this helper; the test that
        // called it carries on, already marked as failed.
        QVERIFY2(mAmb.exec(QStringLiteral(
                     "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, HORA_TERMINO, DESTINO, RECEPTOR, AGENCIA, CONVENIO, "
                     "MOTIVO_INUTILIZACAO, BANCO_SANGUE, PAI, ANTICORPOS, ANTICORPOS2, SISTEMA) "
                     "VALUES (?, '2024-05-10', '09:30', ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                     {codigo, destino, receptor, agencia, convenio, motivo, banco, pai, anticorpos, anticorpos2}, &erro),
                 qPrintable(erro));
    }

    // The database numbers the bag rows itself; answers the new row's code.
    int bolsa(int movimento, int estoque, const QVariant &pool, const QString &beneficiamento, const QVariant &reacao)
    {
        QString erro;
        // QVERIFY2 cannot be used here, because its bare return does not fit a method that returns
        // a value; a failed insert is only written as a warning.
        if (!mAmb.exec(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL, "
                                      "BENEFICIAMENTO, REACAO_TRANSFUSIONAL) VALUES (?, ?, ?, ?, ?)"),
                       {movimento, estoque, pool, beneficiamento, reacao}, &erro))
            qWarning("%s", qPrintable(erro));
        // The highest code is the newest row as long as the numbers rise. After a failed insert it
        // is an older row's code, or 0 when the table is empty.
        return mAmb.valor(QStringLiteral("SELECT MAX(CODIGO) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE")).toInt();
    }

    ShtAmbiente mAmb;
    QStringList mLog;
};

QTEST_MAIN(tst_SHTWebDestino)
#include "tst_SHTWebDestino.moc"
