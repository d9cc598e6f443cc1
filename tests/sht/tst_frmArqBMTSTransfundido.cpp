/*
 * Drives the window that sends bag movements to the SHT, with a real database behind it and a
 * scripted HTTP server in front. Fixed seeds are loaded once; init() then empties the movements,
 * bag rows and stored messages before each test or table row, and the test fills them again from a
 * Cenario. A run is started by clicking the send button and goes on in the event loop, so answers
 * must be scripted before the click and results read only once emEnvio() is false. Results are
 * checked in three places: the window's text, the requests the server received and the rows left
 * in the database.
 */
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TravaSemEspera.h"
#include "platform/report/Report.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "sht/frmArqBMTSTransfundido.h"
#include "tests/support/MessageLog.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// Run in order, so a row comes after the rows it refers to: staff and donor before the donation,
// the donation before its bags. The three bags belong to donation 1 and differ in component (2, 3
// and 4). Tests refer to these codes directly: bags 1 to 3, recipient 10, agencies 1 and 2, blood
// bank 55.
const char *const kSementes[] = {
    // Released: typed by 5, signed off by 6 and checked by both, the results
    // recorded with the donations (TestEnv::semeia), the bags in date.
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    "UPDATE AGENCIA SET CODIGO_SHT = '0001' WHERE CODIGO = 1",
    "INSERT INTO AGENCIA (CODIGO, CODIGO_SHT, NOME) VALUES (2, '0002', 'Agencia 2')",
    "INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'SUS', '1 - SUS')",
    "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (55, 'Outro banco')",
    "UPDATE ANTICORPOS SET CODIGO_SHT = '0' WHERE CODIGO = -4",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '05' WHERE CODIGO = 11",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = CODIGO WHERE CODIGO IN (2, 3, 4, 5, 6, 7, 8)",
    "INSERT INTO DESTINO (CODIGO, DESCRICAO, CODIGO_SHT, CODIGO_WSHT) VALUES (8, 'PESQUISA', '02', 7)",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA, DIGITADOR, SOROLOGIA_CONFERENTE) "
    "VALUES (1, 1, 1, '2024-05-01', 'Encerrada', 'Sangue Total', 5, 6)",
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

// Used both to script the answers and to count the requests, so the two cannot drift apart.
const QByteArray kDestino = "/destino/v2/dados";
// The three labels are padded to 19 characters, the length of "Cedencia/Transfusao". The trailing
// blanks are part of the text the log is compared with.
const QString kT = QStringLiteral("Transfusao         ");
const QString kCT = QStringLiteral("Cedencia/Transfusao");
const QString kCD = QStringLiteral("Cedencia/Devolucao ");

// How each scenario is seeded: movements and bag rows (code, movement,
// stock bag, pool).
struct Bolsa
{
    int codigo;
    int movimento;
    int estoque;
    // Null for a bag outside any pool. Bags with the same number form one pool, which the run
    // sends in a single request.
    QVariant pool;
};
struct Movimento
{
    int codigo;
    int destino;
    // Agency 1 is the sending unit itself (gUnidade is 1 here). Another agency, such as 2, makes
    // the run report a cession before the transfusion.
    QVariant agencia;
    QVariant receptor;
};
struct Cenario
{
    // Field order matters in the short initialisers: {1, 1, 2, 10} is movement 1, destination 1,
    // agency 2, recipient 10.
    QList<Movimento> movimentos;
    QList<Bolsa> bolsas;
};

} // namespace

// Lets a Cenario travel through QTest::addColumn and QFETCH, which store values as QVariant. The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Cenario)

/** The transfusion and transfer batch window over a fake state system: the
 *  pending and sent lists, the order and decision rules of the run (pools,
 *  cession then transfusion, failures), duplicates, two workstations, the
 *  agency check and the printed listing. */
class tst_frmArqBMTSTransfundido : public QObject
{
    Q_OBJECT
private slots:
    // Runs once. The globals set here stay in force for all tests, so a test that changes one must
    // put it back, as unitWithoutAgency() does with gUnidade.
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        QVERIFY2(mAmb.semeia(kSementes, &erro), qPrintable(erro));
        mAmb.setIni(QStringLiteral("Timeout"), QStringLiteral("5"));
        gModo = QStringLiteral("Prod");
        gUnidade = 1;
        // Scales the run's pauses to nothing, so the tests do not wait between sends.
        frmArqLote::setEscalaPausas(0);
        // A user who may send.
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Envio"), true, true, true, true, true, QStringLiteral("mnuFerBMTSTransfundidos"));
    }

    // Also runs before each row of decisionTable, so rows cannot see each other's data.
    void init()
    {
        // Rows that refer to others go first: messages name bag rows, and bag rows name movements.
        // The seeded bags, donation and recipient stay.
        for (const char *sql : {"DELETE FROM TEMP_SHT", "DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE",
                                "ALTER SEQUENCE BM_BE_CODIGO_GEN RESTART WITH 0",
                                "DELETE FROM BOLSA_MOVIMENTO"})
            QVERIFY(mAmb.exec(QString::fromLatin1(sql)));
        // contagem() compares exact totals, so the server has to start each test with no requests
        // recorded. The token answer is put in place after the reset.
        mAmb.servidor().reset();
        mAmb.tokenOk();
        mMsgs.capture();
    }
    void cleanup() { mMsgs.release(); }

    void decisionTable_data()
    {
        QTest::addColumn<Cenario>("cenario");
        // Index into optFiltro: 1 sends cessions only, 2 transfusions only. With 0 neither kind is
        // held back in these rows.
        QTest::addColumn<int>("filtro");
        QTest::addColumn<bool>("soErros");
        QTest::addColumn<QList<bool>>("respostas");   // accepted or refused, in order
        // Requests to the destination address, not log lines: a pool of three gives one request
        // and three lines.
        QTest::addColumn<int>("envios");
        QTest::addColumn<QStringList>("log");           // newest first
        QTest::addColumn<QStringList>("recusas");       // TEMP_SHT rows written by the run: "code:text"

        // A failed row names its cause, in the log and in the rows it stamps.
        const QString kErro = QStringLiteral(" - 1 - Erro de envio: recusada pelo SHT: recusado");
        // The movement's agency is the unit's own, so there is no cession step: three bags of pool
        // 500 make one transfusion request.
        const Cenario pool3{{{1, 1, 1, 10}}, {{1, 1, 1, 500}, {2, 1, 2, 500}, {3, 1, 3, 500}}};
        QTest::newRow("pool of three sent once")
            << pool3 << 0 << false << QList<bool>{true} << 1
            << QStringList{kT + " - Sucesso...", kT + " - Sucesso...", kT + " - Sucesso..."} << QStringList{};
        // The refusal is logged for all three bags, while the text beginning with " - " is
        // expected only on rows 2 and 3, those that were not sent themselves.
        QTest::newRow("refused pool stamps its other rows")
            << pool3 << 0 << false << QList<bool>{false} << 1
            << QStringList{kT + kErro, kT + kErro, kT + kErro}
            << QStringList{"2:" + kErro, "3:" + kErro};

        // Agency 2 is not the sending unit, so a single bag takes two requests: first the cession,
        // then the transfusion.
        const Cenario outraAgencia{{{1, 1, 2, 10}}, {{1, 1, 1, {}}}};
        QTest::newRow("cession then transfusion")
            << outraAgencia << 0 << false << QList<bool>{true, true} << 2
            << QStringList{kT + " - Sucesso...", kCT + " - Sucesso..."} << QStringList{};
        // Only one request goes out. The transfusion is logged with the cession's error without
        // being tried, and row 1 is stamped with that text.
        QTest::newRow("refused cession holds its transfusion")
            << outraAgencia << 0 << false << QList<bool>{false} << 1
            << QStringList{kT + kErro, kCT + kErro}
            << QStringList{"1:" + kErro};
        // The cession to agency 2 is a step of a transfusion, so the cessions filter leaves the
        // movement out and the run finds nothing to send.
        QTest::newRow("cessions only")
            << outraAgencia << 1 << false << QList<bool>{true} << 0 << QStringList{} << QStringList{};
        // Two bags with a cession line and a transfusion line each give four log lines, yet the
        // server sees one request.
        QTest::newRow("pooled cession to an agency sends the pool once")
            << Cenario{{{1, 1, 2, 10}}, {{1, 1, 1, 500}, {2, 1, 2, 500}}} << 2 << false << QList<bool>{true} << 1
            << QStringList{kT + " - Sucesso...", kCT + " - Sucesso...", kT + " - Sucesso...", kCT + " - Sucesso..."}
            << QStringList{};

        // Pool 500 is refused and pool 600 accepted, two requests in all. Read from the bottom,
        // the log has two errors for bags 1 and 2, then the success of bag 3.
        QTest::newRow("failed pool does not hold back the next pool")
            << Cenario{{{1, 1, 1, 10}, {2, 1, 1, 10}}, {{1, 1, 1, 500}, {2, 1, 2, 500}, {3, 2, 3, 600}}} << 0 << false
            << QList<bool>{false, true} << 2
            << QStringList{kT + " - Sucesso...", kT + kErro, kT + kErro}
            << QStringList{"2:" + kErro};

        // Destination 5 is a blood bank, with no agency and no recipient. Bag 2 has pool number
        // 700, but in a cession to a bank it still goes as a request of its own, hence two
        // requests.
        const Cenario cedencia{{{1, 5, {}, {}}}, {{1, 1, 1, {}}, {2, 1, 2, 700}}};
        QTest::newRow("cession to a bank, pooled bag sent on its own")
            << cedencia << 1 << false << QList<bool>{true} << 2
            << QStringList{kCD + " - Sucesso...", kCD + " - Sucesso..."} << QStringList{};
        // Each row has two stored messages, so a plain join with TEMP_SHT would give four rows for
        // two bags. Two requests and two log lines show that no bag is repeated.
        QTest::newRow("cession alone, several messages: sent once")
            << cedencia << 1 << true << QList<bool>{true} << 2
            << QStringList{kCD + " - Sucesso...", kCD + " - Sucesso..."} << QStringList{};
        QTest::newRow("transfusions only leave the cession")
            << cedencia << 2 << false << QList<bool>{true} << 0 << QStringList{} << QStringList{};
    }
    // Runs one row of the table: seed, script the answers, click, wait, then compare the log, the
    // number of requests, the stored refusals and the state of the buttons.
    void decisionTable()
    {
        QFETCH(Cenario, cenario);
        QFETCH(int, filtro);
        QFETCH(bool, soErros);
        QFETCH(QList<bool>, respostas);
        QFETCH(int, envios);
        QFETCH(QStringList, log);
        QFETCH(QStringList, recusas);
        semeia(cenario);
        if (soErros) {
            // Every row holds two stored messages.
            for (const Bolsa &b : cenario.bolsas)
                for (const char *m : {"um", "dois"})
                    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO TEMP_SHT (BOLSA_MOVIMENTO_BOLSA_ESTOQUE, MENSAGEM) VALUES (?, ?)"),
                                      {b.codigo, QLatin1String(m)}));
        }
        // Answers are queued in the order the run asks for them. The refused one is a 400 whose
        // "mensagem" text, "recusado", is what ends the expected error line.
        for (bool aceita : respostas)
            mAmb.servidor().script(ShtAmbiente::api(kDestino),
                                   aceita ? FakeShtServer::json("{\"codReceptor\":\"\",\"codDestino\":\"X\"}")
                                          : FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"recusado\"]}"));
        // A transfusion after its accepted cession gets its recipient code.
        mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json("{\"codReceptor\":\"R1\",\"codDestino\":\"X\"}"));

        frmArqBMTSTransfundido w;
        periodo(w);
        w.chkInclusaoTotal->setChecked(soErros);
        w.optFiltro[filtro]->setChecked(true);
        // click() does nothing on a disabled button, and these tests skip the listing step that
        // would enable it.
        w.cmdGravarArquivo->setEnabled(true);
        w.cmdGravarArquivo->click();
        // An empty log means the run found nothing to send. It says so in a message box during the
        // click, so there is no run to wait for.
        if (log.isEmpty()) {
            QCOMPARE(mMsgs.value(0).text, QStringLiteral("Não existem dados para serem exibidos nesta competência!"));
        } else {
            QVERIFY(TestEnv::ate([&w] { return !w.emEnvio(); }));
            QVERIFY2(mMsgs.isEmpty(), qPrintable(mMsgs.value(0).text));
            // Each log line ends with a line break, so splitting the text leaves one empty entry
            // at the end.
            QCOMPARE(w.rtbBDDS->toPlainText().split(QLatin1Char('\n')), log + QStringList{QString()});
            QCOMPARE(w.lblNrRegistros->text(), QString::number(log.size()));
        }
        QCOMPARE(contagem(), envios);
        QStringList gravadas;
        // Only texts beginning with " - " are read. That leaves out the "um" and "dois" seeded
        // above, so the rows compared are those this run stamped.
        const RecordsetPtr rs = mAmb.db().openRecordset(QStringLiteral(
            "SELECT BOLSA_MOVIMENTO_BOLSA_ESTOQUE, MENSAGEM FROM TEMP_SHT WHERE MENSAGEM STARTING WITH ' - ' ORDER BY 1"));
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            gravadas << rs->value(0).toString() + QLatin1Char(':') + rs->value(1).toString();
        QCOMPARE(gravadas, recusas);
        // Whether it sent, failed or found nothing, the run must give all three buttons back.
        QVERIFY(w.cmdGerarBMTS->isEnabled() && w.cmdGerarEnviados->isEnabled() && w.cmdGravarArquivo->isEnabled());
    }

    // Follows one set of movements through the window: listed as pending, printed, sent, then
    // found again in the sent list. The steps build on each other, so their order matters.
    void pendingAndSentLists()
    {
        // One movement of each kind: 1 a transfusion, 2 research, 3 a discard, 4 a cession to a
        // bank. Only 1 and 4 can be sent.
        semeia(Cenario{{{1, 1, 1, 10}, {2, 8, {}, {}}, {3, 3, {}, {}}, {4, 5, {}, {}}},
                       {{1, 1, 1, {}}, {2, 2, 2, {}}, {3, 3, 3, {}}, {4, 4, 3, {}}}});
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO TEMP_SHT (BOLSA_MOVIMENTO_BOLSA_ESTOQUE, MENSAGEM, DATA) "
                                         "VALUES (4, 'sem banco', '2024-05-11')")));
        frmArqBMTSTransfundido w;
        periodo(w);
        w.cmdGerarBMTS->click();
        QVERIFY2(mMsgs.isEmpty(), qPrintable(mMsgs.value(0).text));
        // The seeded label '123' is shown filled with zeros to 11 digits, and the movement date
        // 2024-05-10 as 10/05/2024.
        const QString rotulo = QStringLiteral("10/05/2024 - 00000000123 - ");
        QStringList linhas = w.rtbBDDS->toPlainText().split(QLatin1Char('\n'));
        // Unlike the run's log, this list has no closing line break, so three entries split into
        // exactly three lines of fixed width.
        QCOMPARE(linhas.size(), 3);
        for (const QString &l : linhas)
            QCOMPARE(l.size(), 111);
        // The discard is not listed; the research destination is, and is never sent.
        QVERIFY(linhas[0].startsWith(rotulo + "CEDIDO A BANCO DE SANGUE - "));
        QVERIFY(linhas[1].startsWith(rotulo + "PESQUISA - "));
        QVERIFY(linhas[2].startsWith(rotulo + "TRANSFUSÃO - "));
        QVERIFY(w.cmdGravarArquivo->isEnabled());

        // With the box checked, only rows with a stored message remain: bag row 4, which was given
        // one above.
        w.chkInclusaoTotal->setChecked(true);
        w.cmdGerarBMTS->click();
        QCOMPARE(w.rtbBDDS->toPlainText().split(QLatin1Char('\n')).size(), 1);
        QCOMPARE(w.lblNrRegistros->text(), QStringLiteral("1"));

        // Print: the stored refusal reaches the listing.
        Report r;
        QVERIFY(w.montaRelatorio(r));
        const QString texto = pdfTexto(r);
        for (const char *esperado : {"Listagem de Dados de Transfusões para Envio SHTWeb", "CEDIDO A BANCO DE SANGUE",
                                     "=>2024-05-11-sem banco", "Registros: 1"})
            QVERIFY2(texto.contains(QString::fromUtf8(esperado)), qPrintable(QString::fromUtf8(esperado) + "\n" + texto));
        // Each column's header names its own content: the pending list's destination.
        QVERIFY2(texto.contains(QStringLiteral("Destino")) && texto.contains(QStringLiteral("Recusas do SHT")),
                 qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("Motivo")), qPrintable(texto));

        mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json("{\"codReceptor\":\"R1\",\"codDestino\":\"X\"}"));
        w.chkInclusaoTotal->setChecked(false);
        w.cmdGravarArquivo->click();
        QVERIFY(TestEnv::ate([&w] { return !w.emEnvio(); }));
        // The transfusion and the cession to the bank go out. The research and discard rows keep a
        // null DATA_BMTS, which accounts for the two counted next.
        QCOMPARE(contagem(), 2);
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_BMTS IS NULL")).toInt(), 2);
        mMsgs.clear();
        Report depois;
        // After a run the window shows its log rather than a list, so there is nothing to print:
        // the call returns false and gives one message.
        QVERIFY(!w.montaRelatorio(depois));
        QCOMPARE(mMsgs.size(), 1);

        // The date of this run is offered by a window opened afterwards; the
        // sent list names the recipient, so the cession to a bank is absent.
        mMsgs.clear();
        frmArqBMTSTransfundido outra;
        const QString hoje = QDate::currentDate().toString(QStringLiteral("d/M/yyyy"));
        const auto achados = outra.dlsBMTS->model()->match(outra.dlsBMTS->model()->index(0, 0), Qt::DisplayRole, hoje);
        QCOMPARE(achados.size(), 1);
        outra.dlsBMTS->setCurrentIndex(achados.first());
        outra.cmdGerarEnviados->click();
        QVERIFY2(mMsgs.isEmpty(), qPrintable(mMsgs.value(0).text));
        linhas = outra.rtbBDDS->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(linhas.size(), 1);
        QVERIFY(linhas[0].startsWith(rotulo + "JOAO DA SILVA - "));
        // Rows already sent can be looked at but not sent again from this list.
        QVERIFY(outra.cmdGerarBMTS->isEnabled() && !outra.cmdGravarArquivo->isEnabled());
        // The sent list's third column holds the recipient, and says so.
        Report enviados;
        QVERIFY(outra.montaRelatorio(enviados));
        const QString lista = pdfTexto(enviados);
        QVERIFY2(lista.contains(QStringLiteral("Receptor")) && lista.contains(QStringLiteral("JOAO DA SILVA")),
                 qPrintable(lista));
        QVERIFY2(!lista.contains(QStringLiteral("Destino")) && !lista.contains(QStringLiteral("Motivo")), qPrintable(lista));
    }

    // Two windows work on the same pending rows at the same time, as two workstations would. Each
    // bag or pool must be sent by just one of them.
    void twoConnectionsSendEachPoolOnce()
    {
        semeia(Cenario{{{1, 1, 1, 10}, {2, 1, 1, 10}},
                       {{1, 1, 1, 500}, {2, 1, 2, 500}, {3, 2, 3, {}}, {4, 2, 1, {}}, {5, 2, 2, 800}}});
        mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json("{\"codReceptor\":\"R1\",\"codDestino\":\"X\"}"));
        // The second window needs a connection of its own, or the two would not compete for locks.
        // It is declared before the windows and so outlives b, which holds a pointer to it.
        DbConnection outra;
        QVERIFY(outra.open(mAmb.db().params()));
        frmArqBMTSTransfundido a;
        frmArqBMTSTransfundido b;
        b.setConexao(&outra);
        for (frmArqBMTSTransfundido *w : {&a, &b}) {
            periodo(*w);
            w->cmdGravarArquivo->setEnabled(true);
        }
        // Both clicks return while their runs are still under way, so the runs take turns in the
        // one event loop.
        a.cmdGravarArquivo->click();
        b.cmdGravarArquivo->click();
        QVERIFY(TestEnv::ate([&] { return !a.emEnvio() && !b.emEnvio(); }));
        // Two single bags and two pools.
        QCOMPARE(contagem(), 4);
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_BMTS IS NULL")).toInt(), 0);
    }

    void claimedPoolIsSkipped()
    {
        semeia(Cenario{{{1, 1, 1, 10}}, {{1, 1, 1, 500}, {2, 1, 2, 500}}});
        mAmb.servidor().script(ShtAmbiente::api(kDestino), FakeShtServer::json("{\"codReceptor\":\"R1\",\"codDestino\":\"X\"}"));
        DbConnection outra;
        QVERIFY(outra.open(mAmb.db().params()));
        // Stands for the other workstation. The lock is held until the test ends, under the name
        // the run itself uses for pool 500.
        TravaSemEspera trava;
        QCOMPARE(trava.obtem(outra, QStringLiteral("POOL:500")), TravaSemEspera::Obtida);
        frmArqBMTSTransfundido w;
        periodo(w);
        w.cmdGravarArquivo->setEnabled(true);
        w.cmdGravarArquivo->click();
        QVERIFY(TestEnv::ate([&w] { return !w.emEnvio(); }));
        QCOMPARE(contagem(), 0);
        // Both bags of the pool are reported as being sent elsewhere, although the pool was tried
        // as one.
        QCOMPARE(w.rtbBDDS->toPlainText(), kT + " - 1 - Em envio por outra estação\n" + kT + " - 1 - Em envio por outra estação\n");
        // A pool held by another station is not a refusal, so nothing is stored against its bags
        // and they stay pending.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM TEMP_SHT")).toInt(), 0);
    }

    void unitWithoutAgency()
    {
        semeia(Cenario{{{1, 1, 1, 10}}, {{1, 1, 1, {}}}});
        const qint16 unidade = gUnidade;
        // The seeds set up agencies 1 and 2 only, so unit 7 has no agency code to send under.
        gUnidade = 7;
        frmArqBMTSTransfundido w;
        periodo(w);
        w.cmdGravarArquivo->setEnabled(true);
        w.cmdGravarArquivo->click();
        // Restored before the first check, because a failing QCOMPARE leaves the function at once
        // and would pass unit 7 on to later tests.
        gUnidade = unidade;
        QCOMPARE(mMsgs.size(), 1);
        QCOMPARE(mMsgs[0].title, w.windowTitle());
        QVERIFY(!w.emEnvio());
        QVERIFY(w.cmdGerarBMTS->isEnabled() && w.cmdGerarEnviados->isEnabled() && w.cmdGravarArquivo->isEnabled());
        QCOMPARE(contagem(), 0);
    }

private:
    // Writes the movements first, as the bag rows refer to them. All are dated 2024-05-10, inside
    // the range periodo() sets.
    void semeia(const Cenario &c)
    {
        QString erro;
        for (const Movimento &m : c.movimentos)
            QVERIFY2(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, HORA_TERMINO, DESTINO, RECEPTOR, AGENCIA, "
                                              "CONVENIO, BANCO_SANGUE, PAI, RESERVA, SISTEMA) "
                                              "VALUES (?, '2024-05-10', '09:30', ?, ?, ?, 1, ?, 'Negativo', 0, 1)"),
                               {m.codigo, m.destino, m.receptor, m.agencia, m.destino == 5 ? QVariant(55) : QVariant()}, &erro),
                     qPrintable(erro));
        for (const Bolsa &b : c.bolsas)
            QVERIFY2(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL) "
                                              "VALUES (?, ?, ?, ?)"),
                               {b.codigo, b.movimento, b.estoque, b.pool}, &erro),
                     qPrintable(erro));
    }

    // Takes the base class, so it works on any of the batch windows. Without these dates the
    // seeded movements might fall outside the period.
    static void periodo(frmArqLote &w)
    {
        w.mskDataInicial->setText(QStringLiteral("01/05/2024"));
        w.mskDataFinal->setText(QStringLiteral("31/05/2024"));
    }

    int contagem()
    {
        int n = 0;
        // Requests to other addresses, such as the one for the token, are left out of the count.
        for (const auto &r : mAmb.servidor().requests())
            n += r.path() == ShtAmbiente::api(kDestino) ? 1 : 0;
        return n;
    }

    // Exports the report and reads it back as text, keeping the column layout. It needs the
    // pdftotext program. If the export fails, the error text is returned instead, so the caller's
    // check fails and prints the reason.
    static QString pdfTexto(Report &r)
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
        if (!r.exportPdf(pdf))
            return r.errorString();
        QString out;
        TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out);
        return out;
    }

    // One environment serves the whole class, so what a test writes to the database stays until
    // init() removes it.
    ShtAmbiente mAmb;
    TestEnv::MessageLog mMsgs;
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(tst_frmArqBMTSTransfundido)
#include "tst_frmArqBMTSTransfundido.moc"
