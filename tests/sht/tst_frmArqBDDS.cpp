/*
 * Drives the donation batch window through its own widgets with Qt Test and checks what comes out.
 * A test inserts donations and old refusals with small helpers, sets the period, clicks a button
 * and, for a run, turns the event loop until the window is no longer sending. Results are read
 * back from the log box, the captured message boxes, the requests the fake server recorded and the
 * rows left in the database. One database and one server serve the whole class, so init() empties
 * the donation tables and restores the default answers before each test. Tests that need other
 * answers reset the server again and script their own.
 */
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/RecordsetListModel.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TravaSemEspera.h"
#include "platform/report/Report.h"
#include "session/Conexao.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "sht/frmArqBDDS.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/MessageLog.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

// Lets a scripted server answer be stored in a QVariant, which the Qt Test data tables need for a
// column of this type. It has to stand at global scope, before the first addColumn or QFETCH that
// uses the type.
Q_DECLARE_METATYPE(FakeShtServer::Response)

namespace {

// Reference rows inserted once and kept by init(). Order matters: the donor names city 10, and the
// trigger names the exception created just before it. Components 2 and 3 get a state code while 4
// is left without one, which the production log test relies on. The trigger makes an update of a
// donation fail when the donor code is RECUSA, so a test can have the server accept a record and
// the database then refuse its marks.
const char *const kSementes[] = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (10, 'CURITIBA', 16, 4106902, 'Ativo')",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '05' WHERE CODIGO = 11",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO, NASCIMENTO, MAE, NACIONALIDADE, PAIS, NATURALIDADE) "
    "VALUES (1, 'MARIA APARECIDA DOS SANTOS PEREIRA DA SILVA', 'Feminino', '1980-03-05', 'ANA', '1 - Brasileira', 1, 10)",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = CODIGO WHERE CODIGO IN (2, 3)",
    "CREATE EXCEPTION E_MARCA_RECUSADA 'marca recusada'",
    "CREATE TRIGGER T_MARCA_RECUSADA FOR DOACAO BEFORE UPDATE AS BEGIN "
    "IF (NEW.WS_CODDOADOR = 'RECUSA') THEN EXCEPTION E_MARCA_RECUSADA; END",
};

// How far a donation has gone. doacao() compares these values with >=, so they must stay in this
// order: a later stage also gets the rows of the stages before it.
enum Etapa { Triagem, Coleta, Sorologia };

} // namespace

/** The donation batch window over a fake state system: its lists, period
 *  checks, buttons, the run (what it sends, stores and logs), two
 *  workstations at once, and the printed listing. */
class tst_frmArqBDDS : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests; if a check in here fails, Qt Test runs none of them. The mode,
    // the permission and the pause scale set here are global to the program, so a test that
    // changes one must put it back.
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        QVERIFY2(mAmb.semeia(kSementes, &erro), qPrintable(erro));
        mAmb.setIni(QStringLiteral("Timeout"), QStringLiteral("5"));
        gModo = QStringLiteral("Prod");
        // With a scale of 0 the pauses between records take no time. Only the closing test needs a
        // real pause, and it sets the scale back to 0 afterwards.
        frmArqLote::setEscalaPausas(0);
        // A user who may send.
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Envio"), true, true, true, true, true, QStringLiteral("mnuFerArqBDDS"));
    }

    // Qt Test calls this before each test function and again before each data row, so rows of the
    // same table do not see each other's donations.
    void init()
    {
        // Rows that refer to a donation go first and the donations last. The donor, city,
        // component and trigger seeds are left alone.
        for (const char *sql : {"DELETE FROM TEMP_SHT", "DELETE FROM BOLSA_ESTOQUE", "DELETE FROM PROCESSAMENTO",
                                "DELETE FROM COLETA", "DELETE FROM DOACAO"})
            QVERIFY(mAmb.exec(QString::fromLatin1(sql)));
        // The reset comes before the scripts, as it would otherwise drop them. By default the
        // token is granted, a donation gets the codes D1 and 9, and a production gets P1.
        mAmb.servidor().reset();
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                               FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":\"9\"}"));
        mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P1\"]}"));
        // Boxes are recorded from here until cleanup(), so a test can compare their number, title
        // and text.
        mMsgs.capture();
    }
    void cleanup() { mMsgs.release(); }

    // Both rows use the same seven donations and differ only in the check box. Donation 2 has two
    // refusals and so takes two lines, which is why four pending donations give five lines in the
    // full list.
    void pendingList_data()
    {
        QTest::addColumn<bool>("soComErros");
        QTest::addColumn<QStringList>("linhas");
        QTest::newRow("only with errors")
            << true << QStringList{"02/05/24 2 recusa A", "02/05/24 2 recusa B", "03/05/24 4 sem producao"};
        QTest::newRow("all pending")
            << false
            << QStringList{"01/05/24 1 Não enviado", "02/05/24 2 recusa A", "02/05/24 2 recusa B",
                           "02/05/24 3 Não enviado", "03/05/24 4 sem producao"};
    }
    void pendingList()
    {
        QFETCH(bool, soComErros);
        QFETCH(QStringList, linhas);
        doacao(1, "2024-05-01", Triagem);
        doacao(2, "2024-05-02", Coleta);
        doacao(3, "2024-05-02", Sorologia);
        // Sent as a donation on 10 May but with no production code, so it is still pending for its
        // production and must be listed.
        doacao(4, "2024-05-03", Sorologia, true);
        doacao(5, "2024-05-03", Sorologia, true, "P9");  // wholly sent
        doacao(6, "2024-06-03", Triagem);                // outside the period
        doacao(7, "2024-05-03", Triagem);
        // Donation 7 lies inside the period and was never sent, but its phase is not 'Encerrada',
        // so it must stay out of both lists.
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET FASE = 'Aguardando Sorologia' WHERE CODIGO = 7")));
        recusa(2, "recusa A");
        recusa(2, "recusa B");
        recusa(4, "sem producao");

        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.chkInclusaoTotal->setChecked(soComErros);
        w.cmdGerar->click();
        QVERIFY2(mMsgs.isEmpty(), qPrintable(mMsgs.value(0).text));
        QCOMPARE(w.rtbBDDS->toPlainText().split(QLatin1Char('\n')), linhas);
        // The label counts lines, not donations: 5 for the full list and 3 for the one with errors
        // only.
        QCOMPARE(w.lblNrRegistros->text(), QString::number(linhas.size()));
        QVERIFY(w.cmdGerar->isEnabled() && w.cmdBDDS->isEnabled() && w.cmdGravarArquivo->isEnabled());
        // Listing must work from the database alone, without even asking for a token.
        QVERIFY(mAmb.servidor().requests().isEmpty());
    }

    // The impossible date is complete but is not in the calendar, so it must fail as an empty one
    // does. In the last row the period is valid, but the only donation is dated a day later,
    // 02/05/2024, so the search itself comes back empty.
    void periodChecks_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("no initial date") << "" << "01/05/2024" << "Data inicial inválida!";
        QTest::newRow("impossible initial date") << "31/02/2024" << "01/05/2024" << "Data inicial inválida!";
        QTest::newRow("no final date") << "01/05/2024" << "" << "Data final inválida!";
        QTest::newRow("initial after final") << "02/05/2024" << "01/05/2024" << "Intervalo de datas inválido!";
        QTest::newRow("one day, nothing pending")
            << "01/05/2024" << "01/05/2024" << "Não existem dados para serem exibidos nesta competência!";
    }
    void periodChecks()
    {
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(QString, mensagem);
        doacao(1, "2024-05-02", Triagem);
        // The list button and the send button must apply the same checks, so each row is tried
        // once with each, in a fresh window.
        for (bool envio : {false, true}) {
            frmArqBDDS w;
            w.mskDataInicial->setText(inicio);
            w.mskDataFinal->setText(fim);
            mMsgs.clear();
            // QAbstractButton::click() does nothing on a disabled button. Enabling the send button
            // by hand makes sure the click reaches the handler, and also gives the later check
            // that it ends disabled something to prove.
            w.cmdGravarArquivo->setEnabled(true);
            (envio ? w.cmdGravarArquivo : w.cmdGerar)->click();
            QCOMPARE(mMsgs.size(), 1);
            QCOMPARE(mMsgs[0].text, mensagem);
            QCOMPARE(mMsgs[0].title, w.windowTitle());
            QCOMPARE(mMsgs[0].icon, QMessageBox::Information);
            // Both end as an error: lists enabled, the send left disabled.
            QVERIFY(w.cmdGerar->isEnabled() && w.cmdBDDS->isEnabled());
            QVERIFY(!w.cmdGravarArquivo->isEnabled());
            QVERIFY(!w.emEnvio());
        }
        QVERIFY(mAmb.servidor().requests().isEmpty());
    }

    // Of five donations, 1 to 4 are pending. Donations 1, 2 and 3 need the donation request, while
    // 3 and 4 need the production request, since 4 was already sent as a donation and 5 has both
    // marks. That gives 3 and 2 requests for 4 records.
    void runSendsEachPendingDonationOnce()
    {
        doacao(1, "2024-05-01", Triagem);
        doacao(2, "2024-05-02", Coleta);
        doacao(3, "2024-05-02", Sorologia);
        doacao(4, "2024-05-03", Sorologia, true);
        doacao(5, "2024-05-03", Sorologia, true, "P9");
        recusa(2, "velha");
        recusa(4, "velha");
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.cmdGravarArquivo->setEnabled(true);
        QVERIFY(roda(w));
        QCOMPARE(contagem("/doacao/v2/dados"), 3);
        QCOMPARE(contagem("/producao/v2/dados"), 2);
        // The newest line is on top, so the log reads 4, 3, 2, 1. Each line ends with a line
        // break, so the split yields an empty last item.
        QCOMPARE(w.rtbBDDS->toPlainText().split(QLatin1Char('\n')),
                 QStringList({"Sorologia- Sucesso...", "Sorologia- Sucesso...", "Coleta   - Sucesso...",
                              "Triagem  - Sucesso...", ""}));
        QCOMPARE(w.lblNrRegistros->text(), QStringLiteral("4/4"));
        // The old refusals of donations 2 and 4 must be gone once those records are sent.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM TEMP_SHT")).toInt(), 0);
        // Counts donations that still lack a mark: a send date for each of them, and a production
        // code for those from 3 up, which reached the last stage.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE DATA_BDDS IS NULL "
                                           "OR (CODIGO > 2 AND WS_CODPRODUCAO IS NULL)")).toInt(),
                 0);
        QVERIFY(w.cmdGerar->isEnabled() && w.cmdBDDS->isEnabled() && w.cmdGravarArquivo->isEnabled());
        // A second run finds nothing left.
        mMsgs.clear();
        // No need to enable the button here: the finished run left it enabled. Finding nothing to
        // send is what disables it.
        w.cmdGravarArquivo->click();
        QCOMPARE(mMsgs.value(0).text, QStringLiteral("Não existem dados para serem exibidos nesta competência!"));
        QVERIFY(!w.cmdGravarArquivo->isEnabled());
    }

    // Donation 3 needs both requests. When the first is refused the second must not go out, and
    // the stored message must replace the earlier one instead of joining it.
    void refusalIsStoredAndStopsTheProduction()
    {
        doacao(3, "2024-05-02", Sorologia);
        recusa(3, "velha");
        // Drops the default answers set by init(), so the donation path has only the refusal.
        mAmb.servidor().reset();
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                               FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"Doador sem RG\"]}"));
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.cmdGravarArquivo->setEnabled(true);
        QVERIFY(roda(w));
        QCOMPARE(contagem("/doacao/v2/dados"), 1);
        QCOMPARE(contagem("/producao/v2/dados"), 0);
        QCOMPARE(w.rtbBDDS->toPlainText(),
                 QStringLiteral("Sorologia- Erro de envio: recusada pelo SHT: Doador sem RG\n"));
        // LIST joins the messages of all rows of the donation into one text, so a leftover old row
        // would show up here as well.
        const QString msgs = mAmb.valor(QStringLiteral("SELECT LIST(MENSAGEM, '|') FROM TEMP_SHT WHERE DOACAO = 3")).toString();
        QVERIFY2(msgs.contains(QLatin1String("Doador sem RG")) && !msgs.contains(QLatin1String("velha")), qPrintable(msgs));
        // Still pending, with the new refusal in the list.
        w.cmdGerar->click();
        QVERIFY2(w.rtbBDDS->toPlainText().contains(QLatin1String("Doador sem RG")), qPrintable(w.rtbBDDS->toPlainText()));
    }

    // With "Mensagens ativas" off the boxes the client always shows still
    // show, and each log line says why its record was not sent.
    void failuresShowAndNameTheirCause_data()
    {
        QTest::addColumn<FakeShtServer::Response>("resposta");
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<QString>("linha");
        QTest::newRow("refused") << FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"Doador sem RG\"]}")
                                 << QStringLiteral("6: Não foi possível enviar dados da DOACÃO!\nDoador sem RG")
                                 << QStringLiteral("Coleta   - Erro de envio: recusada pelo SHT: Doador sem RG");
        // The donor code RECUSA in the answer fires the seeded trigger when the marks are written,
        // so the send succeeds and the update fails.
        QTest::newRow("accepted, marks not written")
            << FakeShtServer::json("{\"codDoador\":\"RECUSA\",\"codDoacao\":\"9\"}")
            << QStringLiteral("7: Não foi possível atualizar dados no SHT!\n")
            << QStringLiteral("Coleta   - Erro de envio: aceita pelo SHT, mas as marcas de envio não foram gravadas");
        QTest::newRow("server error") << FakeShtServer::status(500, "Internal Server Error") << QString()
                                      << QStringLiteral("Coleta   - Erro de envio: Falha no envio da doação: 500: Internal Server Error");
        QTest::newRow("maintenance page") << FakeShtServer::json("<html>manutencao</html>") << QString()
                                          << QStringLiteral("Coleta   - Erro de envio: Resposta do SHT sem os códigos");
    }
    void failuresShowAndNameTheirCause()
    {
        QFETCH(FakeShtServer::Response, resposta);
        QFETCH(QString, caixa);
        QFETCH(QString, linha);
        doacao(2, "2024-05-02", Coleta);
        mAmb.servidor().reset();
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"), resposta);
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.cmdGravarArquivo->setEnabled(true);
        QVERIFY(roda(w));
        // The count is checked before mMsgs[0] is read, because a failed comparison leaves the
        // test and so the index is never out of range.
        QCOMPARE(mMsgs.size(), caixa.isEmpty() ? 0 : 1);
        if (!caixa.isEmpty())
            QVERIFY2(mMsgs[0].text.startsWith(caixa), qPrintable(mMsgs[0].text));
        const QString log = w.rtbBDDS->toPlainText();
        QVERIFY2(log.startsWith(linha), qPrintable(log));
        // One line break means one log line for the one record, whatever went wrong.
        QCOMPARE(log.count(QLatin1Char('\n')), 1);
        // The send date must stay empty in all four cases, including the one the server accepted,
        // so the donation remains pending.
        QVERIFY(mAmb.valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO = 2")).isNull());
    }

    // Without a token no other record could be sent either, so the run must stop at the first. Of
    // three donations, one is tried, the label stays at 1/3 and all three keep an empty send date.
    void tokenFailureEndsTheRun()
    {
        for (int i = 1; i <= 3; ++i)
            doacao(i, "2024-05-01", Triagem);
        mAmb.servidor().reset();
        mAmb.servidor().script(ShtAmbiente::caminhoToken(),
                               FakeShtServer::status(401, "Unauthorized", "{\"error\":\"invalid_client\"}"));
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.cmdGravarArquivo->setEnabled(true);
        QVERIFY(roda(w));
        // The single request is the refused token request; no donation is posted and no second
        // token is asked for.
        QCOMPARE(mAmb.servidor().requests().size(), 1);
        QCOMPARE(mMsgs.size(), 1);
        QCOMPARE(mMsgs[0].title, QStringLiteral("Acesso ao sistema SHT"));
        QCOMPARE(mMsgs[0].text, QStringLiteral("Não foi possível obter chave(token) de acesso!\nCódigo: 401\n"));
        const QStringList linhas = w.rtbBDDS->toPlainText().split(QLatin1Char('\n'));
        // The three items are the interruption notice on top, the line of the one record tried,
        // and the empty text after the last line break.
        QCOMPARE(linhas.size(), 3);
        QVERIFY2(linhas[0].startsWith(QLatin1String("Envio interrompido")), qPrintable(linhas[0]));
        QVERIFY2(linhas[1].startsWith(QLatin1String("Triagem  - Erro de envio: ")) && linhas[1].contains(QLatin1String("token"))
                     && linhas[1].contains(QLatin1String("401")),
                 qPrintable(linhas[1]));
        QCOMPARE(w.lblNrRegistros->text(), QStringLiteral("1/3"));
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE DATA_BDDS IS NULL")).toInt(), 3);
        QVERIFY(w.cmdGerar->isEnabled() && w.cmdBDDS->isEnabled() && w.cmdGravarArquivo->isEnabled());
    }

    // A production with nothing to report is marked so without a request;
    // the log names the components that lack a state code.
    void productionLogNamesComponentsWithoutCode_data()
    {
        QTest::addColumn<int>("componente");
        QTest::addColumn<int>("pedidos");
        QTest::addColumn<QString>("linha");
        QTest::newRow("none has a code") << 0 << 0
                                         << QStringLiteral("Sorologia- Sucesso... produção marcada 999999 sem envio; "
                                                           "componentes sem código SHTWeb: PLASMA NORMAL");
        QTest::newRow("one has a code") << 2 << 1
                                        << QStringLiteral("Sorologia- Sucesso... componentes sem código SHTWeb, não "
                                                          "enviados: PLASMA NORMAL");
    }
    void productionLogNamesComponentsWithoutCode()
    {
        QFETCH(int, componente);
        QFETCH(int, pedidos);
        QFETCH(QString, linha);
        // Already sent as a donation, so only the production is left to do and the log line speaks
        // of nothing else.
        doacao(3, "2024-05-02", Sorologia, true);
        // doacao() creates the bag with component 2, which has a state code. Changing it to 4
        // leaves the donation with no component that can be reported.
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE BOLSA_ESTOQUE SET COMPONENTE_SANGUINEO = 4 WHERE DOACAO = 3")));
        // The second row adds a bag with component 2 beside the one with 4, so a request goes out
        // and the log names only the component left behind. Code 31 avoids 30, the code doacao()
        // gave the first bag.
        if (componente > 0)
            QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (31, 3, ?)"),
                              {componente}));
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.cmdGravarArquivo->setEnabled(true);
        QVERIFY(roda(w));
        QCOMPARE(contagem("/producao/v2/dados"), pedidos);
        QCOMPARE(w.rtbBDDS->toPlainText(), linha + QLatin1Char('\n'));
    }

    // Each step puts its line on top of the log: the lines already there are
    // never taken out and written again.
    void logAddsEachLineOnTop()
    {
        for (int i = 1; i <= 6; ++i)
            doacao(i, "2024-05-01", Triagem);
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.cmdGravarArquivo->setEnabled(true);
        w.cmdGravarArquivo->click();
        // click() returns while the run is still going, which leaves time to connect to the
        // document before the loop below lets it continue.
        QVERIFY(w.emEnvio());
        int removidos = 0;
        // The second argument of contentsChange is the number of characters removed at that
        // change. Adding them up shows a rewrite of the log even when the final text is the same.
        connect(w.rtbBDDS->document(), &QTextDocument::contentsChange, this,
                [&removidos](int, int retirados, int) { removidos += retirados; });
        QVERIFY(TestEnv::ate([&w] { return !w.emEnvio(); }));
        QCOMPARE(w.rtbBDDS->toPlainText(), QStringLiteral("Triagem  - Sucesso...\n").repeated(6));
        // Allows one removed character for each of the six lines. Rewriting the log would go far
        // beyond that: a line has 22 characters with its break, so the second record alone would
        // remove 22.
        QVERIFY2(removidos <= 6, qPrintable(QString::number(removidos)));
    }

    // Checks the list of send dates, the box shown when none is chosen, and the lines of a chosen
    // date.
    void sentListByDate()
    {
        doacao(1, "2024-05-01", Triagem);
        doacao(2, "2024-05-02", Sorologia, true, "P2");
        // Has no WHERE, so it marks the two donations that exist at this point. Donation 3 is
        // inserted afterwards and gets another date, so it must not appear in the list for
        // 20/05/2024.
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET DATA_BDDS = '2024-05-20', WS_CODDOACAO = 'W' || CODIGO")));
        doacao(3, "2024-05-02", Triagem);
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET DATA_BDDS = '2024-04-02' WHERE CODIGO = 3")));
        frmArqBDDS w;
        // Newest first, the never-sent donations as an empty entry.
        QCOMPARE(datas(w), QStringList({"20/05/2024", "02/04/2024"}));

        mMsgs.clear();
        w.cmdBDDS->click();
        QCOMPARE(mMsgs.value(0).text, QStringLiteral("Data não selecionada!"));
        // Asking for a list without choosing a date leaves the send button enabled. Showing a sent
        // list, checked at the end, disables it, as those records are not to be sent.
        QVERIFY(w.cmdGravarArquivo->isEnabled());

        escolhe(w, QStringLiteral("20/05/2024"));
        w.cmdBDDS->click();
        // The donor's name is cut to 36 characters, so the seeded one ends in the middle of a
        // word, followed by the separating space.
        const QString nome = QStringLiteral("MARIA APARECIDA DOS SANTOS PEREIRA D ");
        QCOMPARE(w.rtbBDDS->toPlainText().split(QLatin1Char('\n')),
                 QStringList({"01/05/24 99999999999 1 " + nome + "W1 ", "02/05/24 00000000002 2 " + nome + "W2 P2"}));
        QVERIFY(w.cmdGerar->isEnabled() && w.cmdBDDS->isEnabled() && !w.cmdGravarArquivo->isEnabled());
    }

    void lockedOrAlreadySentIsSkipped()
    {
        doacao(1, "2024-05-01", Triagem);
        doacao(2, "2024-05-02", Triagem);
        DbConnection outra;
        // A second connection to the same database plays the other workstation.
        QVERIFY(outra.open(mAmb.db().params()));
        // Another workstation is sending donation 1 right now.
        TravaSemEspera trava;
        // Uses the same key the window is expected to ask for, DOACAO: followed by the donation's
        // code. Changing the form of the key in one place only would let both sides send the
        // record.
        QCOMPARE(trava.obtem(outra, QStringLiteral("DOACAO:1")), TravaSemEspera::Obtida);
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.cmdGravarArquivo->setEnabled(true);
        QVERIFY(roda(w));
        // Only donation 2 goes out. Donation 1 is handled first, so its line ends up below, and it
        // stays unmarked.
        QCOMPARE(contagem("/doacao/v2/dados"), 1);
        QCOMPARE(w.rtbBDDS->toPlainText(),
                 QStringLiteral("Triagem  - Sucesso...\nTriagem  - Em envio por outra estação\n"));
        QVERIFY(mAmb.valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO = 1")).isNull());
        // It lets go without sending: the next run sends it.
        trava.libera();
        // The first run left the send button enabled, so the window can simply run again. Only
        // donation 1 is still pending, which brings the total to 2 requests.
        QVERIFY(roda(w));
        QCOMPARE(contagem("/doacao/v2/dados"), 2);
    }

    // Two windows, each on its own connection, start on the same six donations. Each one logs all
    // six, twelve lines together: six successes and six found already sent. Only donations 3 and 6
    // reach the last stage, hence two productions.
    void twoConnectionsSendEachDonationOnce()
    {
        for (int i = 1; i <= 6; ++i)
            doacao(i, "2024-05-01", i % 3 == 0 ? Sorologia : Triagem);
        DbConnection outra;
        QVERIFY(outra.open(mAmb.db().params()));
        frmArqBDDS a;
        frmArqBDDS b;
        // Window a keeps the default connection. b is declared after outra, so it is destroyed
        // before the connection it uses.
        b.setConexao(&outra);
        for (frmArqBDDS *w : {&a, &b}) {
            periodo(*w, "01/05/2024", "31/05/2024");
            w->cmdGravarArquivo->setEnabled(true);
        }
        a.cmdGravarArquivo->click();
        b.cmdGravarArquivo->click();
        QVERIFY(TestEnv::ate([&] { return !a.emEnvio() && !b.emEnvio(); }));
        QCOMPARE(contagem("/doacao/v2/dados"), 6);
        QCOMPARE(contagem("/producao/v2/dados"), 2);
        const QString logs = a.rtbBDDS->toPlainText() + b.rtbBDDS->toPlainText();
        QCOMPARE(logs.count(QLatin1String("Sucesso")), 6);
        QCOMPARE(logs.count(QStringLiteral("Já enviado")), 6);
    }

    void closingEndsTheRunAfterTheCurrentRecord()
    {
        for (int i = 1; i <= 3; ++i)
            doacao(i, "2024-05-01", Triagem);
        // Real pauses are needed here: the window has to be caught between the first record and
        // the second.
        frmArqLote::setEscalaPausas(1);
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.cmdGravarArquivo->setEnabled(true);
        w.cmdGravarArquivo->click();
        // The window stays alive during the pause that follows a send.
        const bool umEnviado = TestEnv::ate([&w] { return w.lblNrRegistros->text() == QLatin1String("1/3"); },
                                              [&w] { return w.emEnvio(); });
        // Put back before the checks, since a failing QVERIFY returns at once and would leave the
        // later tests running with real pauses.
        frmArqLote::setEscalaPausas(0);
        QVERIFY(umEnviado);
        QVERIFY(w.emEnvio());
        QVERIFY(!w.cmdGerar->isEnabled() && !w.cmdBDDS->isEnabled() && !w.cmdGravarArquivo->isEnabled());
        QVERIFY(!w.oferece(DocCommand::Imprimir));
        // Connected before close(), so that an end signalled during the call is counted. The run
        // must already be over when close() returns, with the signal sent exactly once.
        QSignalSpy fim(&w, &frmArqLote::envioTerminado);
        w.close();
        QVERIFY(!w.emEnvio());
        QCOMPARE(fim.size(), 1);
        // Turns the event loop a little longer, so that a step still waiting in a timer would show
        // as a second request.
        QTest::qWait(50);
        QCOMPARE(contagem("/doacao/v2/dados"), 1);
        QVERIFY(w.oferece(DocCommand::Imprimir));
    }

    void printedListing()
    {
        doacao(1, "2024-05-01", Triagem);
        doacao(2, "2024-05-02", Coleta);
        recusa(2, "Etiqueta repetida");
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        {
            Report r;
            // Nothing has been listed yet, so the report is refused with one box. The inner block
            // keeps this report apart from the one filled below.
            QVERIFY(!w.montaRelatorio(r));
            QCOMPARE(mMsgs.size(), 1);
        }
        w.chkInclusaoTotal->setChecked(false);
        w.cmdGerar->click();
        Report r;
        QVERIFY(w.montaRelatorio(r));
        const QString texto = pdfTexto(r);
        for (const char *esperado : {"Listagem de Dados de Doações para Envio SHTWeb", "Período: 01/05/2024 a 31/05/2024",
                                     "MARIA APARECIDA", "Etiqueta repetida", "Não enviado", "Triagem", "Coleta",
                                     "01/05/2024", "Registros: 2"})
            QVERIFY2(texto.contains(QString::fromUtf8(esperado)), qPrintable(QString::fromUtf8(esperado) + "\n" + texto));

        // A run replaces the list: nothing left to print.
        w.cmdGravarArquivo->click();
        // The click above works without enabling the button by hand because the successful listing
        // enabled it.
        QVERIFY(TestEnv::ate([&] { return !w.emEnvio(); }));
        mMsgs.clear();
        Report depois;
        QVERIFY(!w.montaRelatorio(depois));
        QCOMPARE(mMsgs.size(), 1);
    }

    /** The listing says what it lists, read back from the page: the period
     *  the list was read for (the boxes emptied since) or the send date it
     *  was read for, the birth date as a date, the sex apart from the name. */
    void printedListingSaysWhatItLists_data()
    {
        QTest::addColumn<bool>("enviados");
        QTest::addColumn<QString>("cabecalho");
        QTest::newRow("pending, boxes emptied after") << false << "Período: 01/05/2024 a 31/05/2024";
        QTest::newRow("sent on a date") << true << "Enviados em 20/05/2024";
    }
    void printedListingSaysWhatItLists()
    {
        QFETCH(bool, enviados);
        QFETCH(QString, cabecalho);
        doacao(1, "2024-05-01", Triagem);
        if (enviados)
            QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET DATA_BDDS = '2024-05-20'")));
        frmArqBDDS w;
        if (enviados) {
            escolhe(w, QStringLiteral("20/05/2024"));
            w.cmdBDDS->click();
        } else {
            // Typed key by key, as a user would, so that the digits pass through the input mask,
            // which puts in the slashes.
            QTest::keyClicks(w.mskDataInicial, QStringLiteral("01052024"));
            QTest::keyClicks(w.mskDataFinal, QStringLiteral("31052024"));
            w.chkInclusaoTotal->setChecked(false);
            w.cmdGerar->click();
            // Emptied after the list is read: the heading must come from the period that was
            // searched, not from what the boxes hold when printing.
            w.mskDataInicial->clear();
            w.mskDataFinal->clear();
        }
        QCOMPARE(mMsgs.size(), 0);
        Report r;
        QVERIFY(w.montaRelatorio(r));
        const QString texto = pdfTexto(r);
        QVERIFY2(texto.contains(cabecalho), qPrintable(texto));
        // Blank mask positions in the text would mean that the emptied boxes were printed.
        QVERIFY2(!texto.contains(QLatin1String("__/")), qPrintable(texto));
        // The birth date must come without a time, which a date converted as a timestamp would
        // show as 00:00.
        QVERIFY2(texto.contains(QLatin1String("05/03/1980")) && !texto.contains(QLatin1String("00:00")), qPrintable(texto));
        // Needs at least one space or line break between the sex and the name, so it fails if the
        // two columns run together.
        QVERIFY2(texto.contains(QRegularExpression(QStringLiteral("Feminino\\s+MARIA"))), qPrintable(texto));
    }

    /** Imprimir asks for the program's printer, the one Arquivo > Configurar
     *  Impressora sets, and prints there. */
    void printGoesToTheProgramsPrinter()
    {
        doacao(1, "2024-05-01", Triagem);
        FakeFrame frame;
        QTemporaryDir dir;
        // Set before printing, as it is the path the printed page is read from below.
        frame.pdf = dir.filePath(QStringLiteral("lista.pdf"));
        frmArqBDDS w;
        periodo(w, "01/05/2024", "31/05/2024");
        w.chkInclusaoTotal->setChecked(false);
        w.cmdGerar->click();
        QCOMPARE(mMsgs.size(), 0);
        int outrosDialogos = 0;
        QTimer vigia;
        // A print dialog opened by the window itself would be modal and hold up the test. The
        // timer looks every 10 ms, counts such a dialog and rejects it, so the test fails on the
        // count instead of hanging.
        connect(&vigia, &QTimer::timeout, this, [&] {
            if (auto *dialogo = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
                ++outrosDialogos;
                dialogo->reject();
            }
        });
        vigia.start(10);
        w.Imprimir(true);
        QCOMPARE(outrosDialogos, 0);
        // The frame's own dialog must have been asked for exactly once.
        QCOMPARE(frame.dialogos, 1);
        QString texto;
        TestEnv::run(QStringLiteral("pdftotext"), {frame.pdf, QStringLiteral("-")}, &texto);
        QVERIFY2(texto.contains(QLatin1String("MARIA APARECIDA")), qPrintable(texto));
    }

private:
    // Inserts a donation with the rows its stage needs. codigo is also the donation's number and
    // its bag label; enviada sets the send date to 10/05/2024, and a null producao leaves the
    // production code NULL. A QVERIFY that fails in here marks the test as failed but returns only
    // from this helper, so the caller goes on.
    void doacao(int codigo, const char *data, Etapa etapa, bool enviada = false, const char *producao = nullptr)
    {
        QString erro;
        QVERIFY2(mAmb.exec(QStringLiteral(
                     "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, "
                     "ORGAO_EMISSOR, DOCUMENTO_ESTADO, FASE, CAUSA_REJEICAO, AUTO_EXCLUSAO, TIPO_SANGUINEO, DATA_BDDS, "
                     "WS_CODPRODUCAO) VALUES (?, 1, ?, ?, 'VO - Voluntária', '1 - RG', '12.345.678-9', 1, 16, 'Encerrada', "
                     "0, 'Não', 11, ?, ?)"),
                     {codigo, codigo, QDate::fromString(QLatin1String(data), Qt::ISODate),
                      enviada ? QVariant(QDate(2024, 5, 10)) : QVariant(),
                      producao ? QVariant(QString::fromLatin1(producao)) : QVariant()},
                     &erro),
                 qPrintable(erro));
        if (etapa >= Coleta)
            QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (?, ?)"),
                              {codigo, QString::number(codigo)}));
        if (etapa >= Sorologia) {
            QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, AFERESE_DIVISAO, SANGUE_TOTAL_UDS) "
                                             "VALUES (?, ?, '14:05:09', 'Dupla', 1)"),
                              {codigo, QDate::fromString(QLatin1String(data), Qt::ISODate)}));
            // The bag's code is ten times the donation's, so donation 3 gets bag 30 and the codes
            // in between are free for tests that add bags.
            QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (?, ?, 2)"),
                              {codigo * 10, codigo}));
        }
    }

    // Stores one earlier refusal. Calling it twice for a donation gives two rows, and so two lines
    // in the pending list.
    void recusa(int doacao, const char *texto)
    {
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO TEMP_SHT (DOACAO, MENSAGEM) VALUES (?, ?)"),
                          {doacao, QString::fromUtf8(texto)}));
    }

    static void periodo(frmArqLote &w, const char *inicio, const char *fim)
    {
        w.mskDataInicial->setText(QLatin1String(inicio));
        w.mskDataFinal->setText(QLatin1String(fim));
    }

    // Starts a run and waits for its end. Returns false if no run is going after the click, as
    // with a disabled button, a bad period or nothing to send, so callers need not check that it
    // started.
    static bool roda(frmArqLote &w)
    {
        w.cmdGravarArquivo->click();
        return w.emEnvio() && TestEnv::ate([&w] { return !w.emEnvio(); });
    }

    // Exports the report and reads its text back. If the export fails, its error text is returned
    // instead, so the caller's check fails and prints the cause.
    static QString pdfTexto(Report &r)
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
        if (!r.exportPdf(pdf))
            return r.errorString();
        QString out;
        // The -layout option keeps the columns of a row side by side, which the check of sex next
        // to name depends on. The final dash sends the text to standard output.
        TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out);
        return out;
    }

    // Counts recorded requests whose path is exactly this one, so token requests are left out. It
    // counts since the last server reset, so a second run adds to the first.
    int contagem(const QByteArray &caminho)
    {
        int n = 0;
        for (const auto &r : mAmb.servidor().requests())
            n += r.path() == ShtAmbiente::api(caminho) ? 1 : 0;
        return n;
    }

    static QStringList datas(frmArqBDDS &w)
    {
        QStringList d;
        for (int i = 0; i < w.dlsBDDS->model()->rowCount(); ++i)
            d.append(w.dlsBDDS->model()->index(i, 0).data().toString());
        // Empty entries are dropped, so callers compare only real dates, in the order the list
        // shows them.
        d.removeAll(QString());
        return d;
    }

    static void escolhe(frmArqBDDS &w, const QString &data)
    {
        // By default match() returns at most one hit and compares the start of the text, so a full
        // date finds its own entry.
        const auto achados = w.dlsBDDS->model()->match(w.dlsBDDS->model()->index(0, 0), Qt::DisplayRole, data);
        QVERIFY(!achados.isEmpty());
        w.dlsBDDS->setCurrentIndex(achados.first());
    }

    // Shared by all tests, with its database and server; what one test leaves there lasts until
    // the next init().
    ShtAmbiente mAmb;
    TestEnv::MessageLog mMsgs;
};

// Creates the QApplication the widgets need and runs the tests. The class is declared in a .cpp,
// so the moc output has to be included below it.
QTEST_MAIN(tst_frmArqBDDS)
#include "tst_frmArqBDDS.moc"
