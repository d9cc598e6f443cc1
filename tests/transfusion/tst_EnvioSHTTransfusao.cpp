/*
 * Runs EnvioSHTTransfusao against a scripted local server and a seeded database, then compares the
 * calls the server received, the marks left in the rows and the messages shown. A case picks the
 * unit through gUnidade, inserts the document with documento(), queues the server's answers and
 * lets envia() start the run and wait for its end. Cessions and transfusions go to the same
 * address, so answers have to be scripted in the order in which the run sends. init() empties the
 * document tables and resets the server before a case, while the seeded agencies, people and bags
 * stay for the whole run.
 */
#include "platform/db/DbConnection.h"
#include "session/RunState.h"
#include "tests/support/MessageLog.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"
#include "session/Permissao.h"
#include "transfusion/EnvioSHTTransfusao.h"
#include "transfusion/frmTraBolsa.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// The three bags of donation 1, with components 2, 3 and 4, are the ones documento() attaches by
// their codes 1, 2 and 3. Agencies 1 and 2 each have a CODIGO_SHT, so a case can send as either
// unit and for a document of either agency.
const char *const kSementes[] = {
    // Released: typed by 5, signed off by 6 and checked by both, the results
    // recorded with the donations (TestEnv::semeia), the bags in date.
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    "UPDATE AGENCIA SET CODIGO_SHT = '0001' WHERE CODIGO = 1",
    "INSERT INTO AGENCIA (CODIGO, CODIGO_SHT, NOME) VALUES (2, '0002', 'Agencia 2')",
    "INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, NOME_FANTASIA, CIDADE, AGENCIA) VALUES (2, 2, 'Agencia', 1, 2)",
    "INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'SUS', '1 - SUS')",
    "UPDATE ANTICORPOS SET CODIGO_SHT = '0' WHERE CODIGO = -4",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '05' WHERE CODIGO = 11",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = CODIGO WHERE CODIGO IN (2, 3, 4)",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    // O+, as its recipient: its red cells fit him.
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (1, 1, 1, '2024-05-01', 'Encerrada', 'Sangue Total', 11, 5, 6)",
    TestEnv::resultadosDigitados,
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '123')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (1, 1, 2, '2030-01-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (2, 1, 3, '2030-01-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (3, 1, 4, '2030-01-01', 5, 6)",
    "INSERT INTO RECEPTOR (CODIGO, NOME, SEXO, NASCIMENTO, CPF, CNS, TIPO_SANGUINEO) "
    "VALUES (10, 'JOAO DA SILVA', 'Masculino', '1970-05-10', '12345678900', '700', 11)",
};

// Shared by cessions and transfusions, which is why chamadas() can count both with one comparison
// and why a script for this address does not say which kind of call it answers.
const QByteArray kDestino = "/destino/v2/dados";
// An accepted cession brings an empty codReceptor and an accepted transfusion brings R1.
// cessaoRecusadaSeguraSoSuaTransfusao relies on the difference when it counts the rows whose
// WS_CODRECEPTOR is R1.
const QByteArray kCessaoAceita = "{\"codReceptor\":\"\",\"codDestino\":\"X\"}";
const QByteArray kTransfusaoAceita = "{\"codReceptor\":\"R1\",\"codDestino\":\"X\"}";

// The text goes into the JSON as it is, so it must not hold a double quote or a backslash; an
// apostrophe needs no escape there. For "bolsa A recusada" the body is {"mensagem":["bolsa A
// recusada"]}.
FakeShtServer::Response recusa(const QByteArray &texto)
{
    return FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"" + texto + "\"]}");
}

} // namespace

/** The send of one transfusion document against the local state-system
 *  server, counting its calls: the blood bank's unit and an agency's unit,
 *  single bags and pools, a refused cession that holds back only its own
 *  transfusion, refusals with apostrophes, a run that leaves the window
 *  answering, and two workstations sending one document. */
class tst_EnvioSHTTransfusao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        QVERIFY2(mAmb.semeia(kSementes, &erro), qPrintable(erro));
        mAmb.setIni(QStringLiteral("Timeout"), QStringLiteral("5"));
        gModo = QStringLiteral("Prod");
        // The scale is static and so holds for every sender in the process. At 0 the cases do not
        // wait between calls; janelaRespondeDuranteOEnvio raises it to 1 for its own run and puts
        // it back.
        EnvioSHTTransfusao::setEscalaPausas(0);
        // The cases expect this title on the message boxes, which shows that the sender takes it
        // from the window it is given.
        mJanela.setWindowTitle(QStringLiteral("Transfusão de Bolsa"));
    }
    void init()
    {
        // Goes from child to parent: TEMP_SHT points to the document's bag rows, and those point
        // to the document. The seeded rows are left alone.
        for (const char *sql : {"DELETE FROM TEMP_SHT", "DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE",
                                "DELETE FROM BOLSA_MOVIMENTO"})
            QVERIFY(mAmb.exec(QString::fromLatin1(sql)));
        // The token answer is set after the reset, so that the reset cannot take it away. The
        // second half of cessaoRecusadaSeguraSoSuaTransfusao repeats the same pair in the same
        // order.
        mAmb.servidor().reset();
        mAmb.tokenOk();
        mMsgs.capture();
        // A global, so it is put back before each case; those that send as an agency's unit set 2
        // themselves before they start the sender.
        gUnidade = 1;
    }
    void cleanup() { mMsgs.release(); }

    void casos_data();
    void casos();
    void cessaoRecusadaSeguraSoSuaTransfusao();
    void apostrofoNaRecusa();
    void nadaAEnviar();
    void janelaRespondeDuranteOEnvio();
    void duasEstacoesEnviamUmaVez();
    void peloBotaoDaJanela();

private:
    /** Document 2012001 of agencia with the three bags (pool: all in it). */
    void documento(int agencia, const QVariant &pool = {})
    {
        QString erro;
        QVERIFY2(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, HORA_TERMINO, DESTINO, RECEPTOR, "
                                          "AGENCIA, CONVENIO, PAI, RESERVA, SISTEMA) VALUES (2012001, '2024-05-10', "
                                          "'09:30', 1, 10, ?, 1, 'Negativo', 0, 1)"),
                           {agencia}, &erro),
                 qPrintable(erro));
        // With the default empty QVariant, POOL is NULL and the three rows are single bags. A
        // number is written to all three rows and makes them one pool, which goes out as one call
        // instead of three.
        for (int bolsa : {1, 2, 3})
            QVERIFY2(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                              "POOL) VALUES (2012001, ?, ?)"),
                               {bolsa, pool}, &erro),
                     qPrintable(erro));
    }
    // Requests to other addresses, such as the one for the token, are left out. The count runs on
    // from the last reset of the server, so a case with several clicks has to compare it with a
    // running total.
    int chamadas()
    {
        int n = 0;
        for (const auto &r : mAmb.servidor().requests())
            n += r.path() == ShtAmbiente::api(kDestino) ? 1 : 0;
        return n;
    }
    /** Runs one send to its end; answers whether it started. */
    bool envia(EnvioSHTTransfusao &envio)
    {
        if (!envio.inicia(2012001))
            return false;
        // The result is that of the wait, so true means that the run has both started and ended.
        // The wait also keeps the event loop turning, which the sender needs to make progress.
        return TestEnv::ate([&envio] { return !envio.emAndamento(); });
    }
    // Counts the rows still without a finished transfusion. A row with a date but a blank receiver
    // code counts too, as an accepted cession alone brings an empty code. A NULL code makes the
    // comparison unknown in SQL, so such a row counts through its missing DATA_BMTS. No document
    // filter is needed, because init() leaves the table empty.
    int pendentes()
    {
        return mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_BMTS IS NULL "
                                         "OR TRIM(WS_CODRECEPTOR)=''"))
            .toInt();
    }

    ShtAmbiente mAmb;
    TestEnv::MessageLog mMsgs;
    QWidget mJanela;
};

void tst_EnvioSHTTransfusao::casos_data()
{
    QTest::addColumn<int>("unidade");
    QTest::addColumn<int>("agencia");
    QTest::addColumn<bool>("pool");
    QTest::addColumn<int>("cessoes");    ///< cession answers scripted first
    QTest::addColumn<QList<int>>("porClique"); ///< calls of each click
    // The bank sends a cession and a transfusion for each of the three bags: 3 + 3 = 6 calls. In
    // the next two rows the cessions fall away and 3 calls remain.
    QTest::newRow("banco, outra agência: seis relatos") << 1 << 2 << false << 3 << QList<int>{6};
    QTest::newRow("banco, agência própria: sem cessão") << 1 << 1 << false << 0 << QList<int>{3};
    QTest::newRow("unidade de agência: só transfusões") << 2 << 2 << false << 0 << QList<int>{3};
    QTest::newRow("pool na agência: uma chamada") << 2 << 2 << true << 0 << QList<int>{1};
    // The first click sends just the pool's cession and the second its transfusion. The list holds
    // the calls of each click, so the running total goes 1, then 2.
    QTest::newRow("pool de outra agência no banco: dois cliques") << 1 << 2 << true << 1 << QList<int>{1, 1};
}

// Runs one row of the table click by click with the same sender, then tries one click more. What a
// click sends depends on what the earlier ones left in the database, so the rows must not be reset
// between clicks.
void tst_EnvioSHTTransfusao::casos()
{
    QFETCH(int, unidade);
    QFETCH(int, agencia);
    QFETCH(bool, pool);
    QFETCH(int, cessoes);
    QFETCH(QList<int>, porClique);
    gUnidade = qint16(unidade);
    documento(agencia, pool ? QVariant(qlonglong(1000000500)) : QVariant());
    // Cession answers go in first because the run sends the cessions before the transfusions. For
    // the first row that makes three cession answers followed by the transfusion answer.
    for (int i = 0; i < cessoes; ++i)
        mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json(kCessaoAceita));
    // Scripted once although up to three transfusions follow: the last answer serves for the
    // remaining calls too.
    mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json(kTransfusaoAceita));
    QProgressBar barra;
    barra.setVisible(false);
    EnvioSHTTransfusao envio(&mJanela, &barra);
    QList<bool> recarregou;
    // Collects the flag of each terminado signal. The later comparison with a list of true values
    // checks the flag and also that the signal came exactly once per click.
    connect(&envio, &EnvioSHTTransfusao::terminado, this, [&recarregou](bool r) { recarregou << r; });
    int total = 0;
    for (int n : porClique) {
        QVERIFY(envia(envio));
        total += n;
        QCOMPARE(chamadas(), total);
        QVERIFY(!barra.isVisible());
        QCOMPARE(barra.value(), barra.maximum());
    }
    // Has to come before the extra click below, which adds the first message of the case; a run in
    // which everything is accepted shows none.
    QVERIFY2(mMsgs.isEmpty(), qPrintable(mMsgs.value(0).text));
    QCOMPARE(recarregou, QList<bool>(porClique.size(), true));
    QCOMPARE(pendentes(), 0);
    // Everything accepted: a further click finds nothing.
    QVERIFY(!envio.inicia(2012001));
    QCOMPARE(mMsgs.value(0).text, QStringLiteral("Não existem dados para serem enviados!"));
    QCOMPARE(mMsgs.value(0).title, QStringLiteral("Transfusão de Bolsa"));
    // The start that was turned down must not have reached the server, so the total is the same as
    // after the last click.
    QCOMPARE(chamadas(), total);
}

// The unit is 1 and the document belongs to agency 2, so each bag needs its cession before its
// transfusion. The first answer refuses bag A, the next two accept B and C, and the last serves
// both transfusions: 3 + 2 = 5 calls.
void tst_EnvioSHTTransfusao::cessaoRecusadaSeguraSoSuaTransfusao()
{
    documento(2);
    auto &s = mAmb.servidor();
    s.script(ShtAmbiente::api(kDestino), recusa("bolsa A recusada"));
    s.script(ShtAmbiente::api(kDestino), FakeShtServer::json(kCessaoAceita));
    s.script(ShtAmbiente::api(kDestino), FakeShtServer::json(kCessaoAceita));
    s.script(ShtAmbiente::api(kDestino), FakeShtServer::json(kTransfusaoAceita));
    // The progress bar is optional; a null pointer has to be accepted by the sender.
    EnvioSHTTransfusao envio(&mJanela, nullptr);
    QVERIFY(envia(envio));
    // Cessions of A, B and C, then the transfusions of B and C only.
    QCOMPARE(chamadas(), 5);
    // The code of the document's row for bag 1, not of the bag itself; TEMP_SHT refers to that
    // row. The bag is A because the first cession answer went to it.
    const int a = mAmb.valor(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=1")).toInt();
    QVERIFY(mAmb.valor(QStringLiteral("SELECT WS_CODRECEPTOR FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?"), {a})
                .isNull());
    QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE WS_CODRECEPTOR='R1'"))
                 .toInt(),
             2);
    QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM TEMP_SHT WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE=? AND "
                                       "MENSAGEM=' - Erro de envio'"),
                        {a})
                 .toInt(),
             1);
    // The stored messages of the document close the run.
    QVERIFY(!mMsgs.isEmpty());
    // The closing message holds both entries, the server's own text for the refused cession and
    // the general error of the transfusion held back.
    QVERIFY2(mMsgs.last().text.contains(QStringLiteral("bolsa A recusada")), qPrintable(mMsgs.last().text));
    QVERIFY(mMsgs.last().text.contains(QStringLiteral("- Erro de envio")));
    QCOMPARE(mMsgs.last().title, QStringLiteral("Transfusão de Bolsa"));

    // The next click sends A's cession and then its transfusion.
    mMsgs.clear();
    // Also forgets the five earlier calls, so the 2 below are A's cession and transfusion alone. B
    // and C, already accepted, are not sent again, and the same sender object can be started a
    // second time.
    s.reset();
    mAmb.tokenOk();
    s.script(ShtAmbiente::api(kDestino), FakeShtServer::json(kCessaoAceita));
    s.script(ShtAmbiente::api(kDestino), FakeShtServer::json(kTransfusaoAceita));
    QVERIFY(envia(envio));
    QCOMPARE(chamadas(), 2);
    QCOMPARE(pendentes(), 0);
}

// The pool of three rows makes one call, and its refusal is stored in three rows: one with the
// server's text and two with the general error. The apostrophe must survive both the storing and
// the message box.
void tst_EnvioSHTTransfusao::apostrofoNaRecusa()
{
    gUnidade = 2;
    documento(2, qlonglong(1000000600));
    mAmb.servidor().script(ShtAmbiente::api(kDestino), recusa("bolsa d'agua sem etiqueta"));
    EnvioSHTTransfusao envio(&mJanela, nullptr);
    QVERIFY(envia(envio));
    QCOMPARE(chamadas(), 1);
    // The doubled apostrophe is the SQL form of a single one, so the search is for d'agua.
    // CONTAINING finds the text anywhere in the stored message.
    QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM TEMP_SHT WHERE MENSAGEM CONTAINING 'd''agua sem etiqueta'"))
                 .toInt(),
             1);
    // The pool's other rows get the run's error.
    QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM TEMP_SHT WHERE MENSAGEM=' - Erro de envio'")).toInt(), 2);
    QVERIFY(mMsgs.last().text.contains(QStringLiteral("d'agua sem etiqueta")));
}

// Bags with a return date are not sent. With all three returned, inicia() answers false after one
// message, and neither a call nor the terminado signal follows; a caller must not wait for that
// signal after a false start.
void tst_EnvioSHTTransfusao::nadaAEnviar()
{
    documento(2);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_DEVOLUCAO = '2024-05-11'")));
    EnvioSHTTransfusao envio(&mJanela, nullptr);
    bool terminou = false;
    connect(&envio, &EnvioSHTTransfusao::terminado, this, [&terminou] { terminou = true; });
    QVERIFY(!envio.inicia(2012001));
    QCOMPARE(mMsgs.size(), 1);
    QCOMPARE(mMsgs.at(0).text, QStringLiteral("Não existem dados para serem enviados!"));
    QVERIFY(!terminou);
    QCOMPARE(chamadas(), 0);
}

// A timer of 50 ms ticks beside the run and counts its ticks while the run is going. Three calls
// have two pauses between them, about 1000 ms in all, which gives some 20 ticks; a sender that
// blocked the event loop would give next to none. The limit of 5 leaves room for a slow machine.
void tst_EnvioSHTTransfusao::janelaRespondeDuranteOEnvio()
{
    gUnidade = 2;
    documento(2);
    mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json(kTransfusaoAceita));
    EnvioSHTTransfusao::setEscalaPausas(1);
    EnvioSHTTransfusao envio(&mJanela, nullptr);
    int ticsDuranteOEnvio = 0;
    QTimer relogio;
    connect(&relogio, &QTimer::timeout, this, [&] { ticsDuranteOEnvio += envio.emAndamento() ? 1 : 0; });
    relogio.start(50);
    const bool ok = envia(envio);
    // Put back before the result is checked, since a failing QVERIFY leaves the function at once
    // and the later cases would then run with real pauses.
    EnvioSHTTransfusao::setEscalaPausas(0);
    QVERIFY(ok);
    QCOMPARE(chamadas(), 3);
    // Two pauses of half a second passed with the event loop running.
    QVERIFY2(ticsDuranteOEnvio >= 5, qPrintable(QString::number(ticsDuranteOEnvio)));
}

// Both senders work on the same document, each over its own database connection as two
// workstations would. Without an agreement between them through the database the server would get
// up to 12 calls instead of 6.
void tst_EnvioSHTTransfusao::duasEstacoesEnviamUmaVez()
{
    gUnidade = 1;
    documento(2);
    mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json(kCessaoAceita));
    mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json(kCessaoAceita));
    mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json(kCessaoAceita));
    mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json(kTransfusaoAceita));
    DbConnection outra;
    QVERIFY(outra.open(mAmb.db().params()));
    EnvioSHTTransfusao a(&mJanela, nullptr);
    EnvioSHTTransfusao b(&mJanela, nullptr);
    // Keeps b off the connection that a uses; with a shared one the two runs would not be separate
    // as seen by the database.
    b.setConexao(&outra);
    // Both starts come before the wait, and both must answer true, so each run begins while the
    // document still has something to send.
    QVERIFY(a.inicia(2012001));
    QVERIFY(b.inicia(2012001));
    QVERIFY(TestEnv::ate([&] { return !a.emAndamento() && !b.emAndamento(); }));
    // Three cessions and three transfusions, each once.
    QCOMPARE(chamadas(), 6);
    QCOMPARE(pendentes(), 0);
}

// Goes through the real window: the button must start the sender, show the bar during the run, and
// reload the document at the end. The inner block destroys the window before gPermissao is
// released.
void tst_EnvioSHTTransfusao::peloBotaoDaJanela()
{
    gUnidade = 2;
    documento(2);
    mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json(kTransfusaoAceita));
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(frmTraBolsa::Chave, true, true, true, true, true, frmTraBolsa::Chave);
    {
        frmTraBolsa janela;
        janela.CarregaDados(2012001, 10);
        QVERIFY(janela.cmdEnviar->isEnabled());
        auto *barra = janela.findChild<QProgressBar *>(QStringLiteral("pbarEnviar"));
        QVERIFY(barra);
        auto *envio = janela.findChild<EnvioSHTTransfusao *>();
        QVERIFY(envio);
        janela.cmdEnviar->click();
        QVERIFY(envio->emAndamento());
        // isHidden() is asked instead of isVisible() because the window itself is not shown here,
        // and a child of a window that is not shown does not count as visible.
        QVERIFY(!barra->isHidden());
        QVERIFY(TestEnv::ate([envio] { return !envio->emAndamento(); }));
        QVERIFY(barra->isHidden());
        QCOMPARE(chamadas(), 3);
        // Reloaded: nothing is left to send.
        QVERIFY(!janela.cmdEnviar->isEnabled());
    }
    gPermissao.reset();
}

QTEST_MAIN(tst_EnvioSHTTransfusao)
#include "tst_EnvioSHTTransfusao.moc"
