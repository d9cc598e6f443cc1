/*
 * Checks how a blood component is judged from its stored rows: its status code, the words and
 * colour shown for it, and whether a transfusion, discard, cession, return or release may go
 * ahead. One connection to a fixture database serves the whole run, with "today" pinned, so each
 * expected status can be read off the test tables. clsBolsa answers for lookups and operations
 * while Liberacao gives the release verdict, and several tests put the same component to both
 * because their answers differ on purpose. Tests that write do it inside a transaction on that
 * shared connection and roll it back, so the fixture rows stay as the other tests expect them.
 */
#include "release/ConsultaBolsa.h"
#include "release/Liberacao.h"
#include "release/clsBolsa.h"

#include "tests/release/FixtureBolsas.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs the private slots in the order declared, and a slot named with the suffix _data
// supplies the rows for the test of the same name. emEstoque is private but not a slot, so it is a
// helper and is not run as a test.
class tst_clsBolsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // init and cleanup run around each data row, not just around each test function, so the
    // message log starts afresh for every row.
    void init();
    void cleanup();
    void cleanupTestCase();

    void consultaPorCodigo_data();
    void consultaPorCodigo();
    void consultaPorEtiqueta();
    void consultaNaoEncontra_data();
    void consultaNaoEncontra();
    void verificacoes_data();
    void verificacoes();
    void transfusaoAutologa();
    void devolucaoFracionada();
    void naTransacaoDoChamador();
    void liberacao_data();
    void liberacao();
    void liberacaoEtiqueta();
    void liberacaoPeloUltimoMovimento_data();
    void liberacaoPeloUltimoMovimento();
    void corteContaPelaColeta_data();
    void corteContaPelaColeta();
    void autoExclusaoSemMarca();

private:
    /** Whether the stock view's condition counts component codigo. */
    bool emEstoque(int codigo);

    // Declared before the connection on purpose to keep: members are destroyed in reverse order,
    // so the connection goes before the directory the fixture was given.
    QTemporaryDir mDir;
    DbConnection mCon;
    TestEnv::MessageLog mLog;
};

void tst_clsBolsa::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs against a
    // connection that did not open.
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    // Expiry depends on the current day. With the day pinned, component 103 stays "expired
    // yesterday" whenever the suite is run.
    RegraBolsa::setHoje(FixtureBolsas::hoje);
}

void tst_clsBolsa::init()
{
    mLog.capture();
}

void tst_clsBolsa::cleanup()
{
    mLog.release();
}

void tst_clsBolsa::cleanupTestCase()
{
    mCon.close();
}

void tst_clsBolsa::consultaPorCodigo_data()
{
    // The columns must match the streamed values in order and in exact type. The status is
    // therefore an int, and the test casts Situacao() to int before comparing.
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("situacao");
    QTest::addColumn<QString>("palavra");
    QTest::addColumn<quint32>("cor");
    // Across these rows the colour follows the status: 1 is blue, 7 and 11 are black, and 0, 2, 3,
    // 5, 6, 9 and 10 are red. A new row should fit that pattern unless the rule itself changes.
    QTest::newRow("liberada") << "101" << 1 << "(LIBERADA)" << RegraBolsa::azul;
    QTest::newRow("sem segunda conferencia") << "102" << 11 << "(AGUARDANDO LIBERAÇÃO)" << RegraBolsa::preto;
    // Two checks by one person count as one: 104 gets the same status 11 as 102, which lacks its
    // second check. The two differ in the reason line, which consultaPorEtiqueta compares.
    QTest::newRow("conferida duas vezes pela mesma pessoa") << "104" << 11 << "(AGUARDANDO LIBERAÇÃO)"
                                                            << RegraBolsa::preto;
    QTest::newRow("vencida ontem") << "103" << 6 << "(VENCIDA)" << RegraBolsa::vermelho;
    QTest::newRow("aguardando conferencia") << "201" << 7 << "(AGUARDANDO SOROLOGIA)" << RegraBolsa::preto;
    QTest::newRow("encerrada sem sorologia") << "301" << 7 << "(AGUARDANDO SOROLOGIA)" << RegraBolsa::preto;
    QTest::newRow("rejeitada") << "401" << 9 << "(REJEITADA)" << RegraBolsa::vermelho;
    QTest::newRow("autologa") << "501" << 1 << "(AUTÓLOGA/LIBERADA)" << RegraBolsa::azul;
    QTest::newRow("inutilizada") << "601" << 9 << "(REJEITADA)" << RegraBolsa::vermelho;
    // 701 comes from donation 7, which has no sign-off and no checks and passes because it
    // predates the cut-off. corteContaPelaColeta shows what takes that exemption away.
    QTest::newRow("antes do corte") << "701" << 1 << "(LIBERADA)" << RegraBolsa::azul;
    QTest::newRow("processamento") << "801" << 10 << "(INDISPONÍVEL)" << RegraBolsa::vermelho;
    QTest::newRow("transfundida") << "901" << 3 << "(TRANSFUNDIDA)" << RegraBolsa::vermelho;
    QTest::newRow("reservada") << "902" << 5 << "(RESERVADA)" << RegraBolsa::vermelho;
    QTest::newRow("descartada") << "903" << 0 << "(INUTILIZAÇÃO)" << RegraBolsa::vermelho;
    QTest::newRow("devolvida da transfusao") << "904" << 1 << "(LIBERADA)" << RegraBolsa::azul;
    QTest::newRow("cedida a outra agencia") << "905" << 2 << "(INDISPONÍVEL PARA ESSA AGÊNCIA)"
                                            << RegraBolsa::vermelho;
    QTest::newRow("so o ultimo movimento conta") << "906" << 1 << "(LIBERADA)" << RegraBolsa::azul;
    // A fraction of 907 is still given, yet the lookup keeps the component at status 1. The
    // release verdict for the same component is (TRANSFUSÃO), as liberacao_data expects.
    QTest::newRow("fracionada") << "907" << 1 << "(LIBERADA)" << RegraBolsa::azul;
    QTest::newRow("sem coleta nem tipo") << "1001" << 7 << "(AGUARDANDO SOROLOGIA)" << RegraBolsa::preto;
    QTest::newRow("recebida") << "1101" << 1 << "(LIBERADA)" << RegraBolsa::azul;
    QTest::newRow("recebida vencida") << "1102" << 6 << "(VENCIDA)" << RegraBolsa::vermelho;
    // Blanks around the code are dropped before the lookup, which is why the test compares
    // Codigo() with the trimmed number.
    QTest::newRow("brancos em volta") << " 101 " << 1 << "(LIBERADA)" << RegraBolsa::azul;
}

void tst_clsBolsa::consultaPorCodigo()
{
    QFETCH(QString, codigo);
    QFETCH(int, situacao);
    QFETCH(QString, palavra);
    QFETCH(quint32, cor);
    clsBolsa bolsa(&mCon);
    QVERIFY(bolsa.MatchConsulta(codigo));
    // Situacao() and the other getters are read after the Match call, which is what fills the
    // object.
    QCOMPARE(int(bolsa.Situacao()), situacao);
    // The word follows the code; why it is held, if it is, comes after.
    QVERIFY2(bolsa.Fase().section(QLatin1Char('\n'), 1, 1) == palavra, qPrintable(bolsa.Fase()));
    QCOMPARE(bolsa.CorTexto(), cor);
    // A lookup by component code uses size 34. A lookup by label, which can list several
    // components, uses 28 in consultaPorEtiqueta.
    QCOMPARE(bolsa.Fonte(), quint8(34));
    // The label may be printed for status 1 alone. Even status 11, which lacks just a valid second
    // check, gives false.
    QCOMPARE(bolsa.ImprimirEtiqueta().toBool(), situacao == 1);
    QCOMPARE(bolsa.Codigo(), codigo.trimmed().toInt());
    // A component that is found shows its state in Fase() and raises no message, even when that
    // state is a refusal such as (VENCIDA).
    QVERIFY(mLog.isEmpty());
}

void tst_clsBolsa::consultaPorEtiqueta()
{
    clsBolsa bolsa(&mCon);
    // Eleven digits are taken as a bag label, which covers every component made from the bag, here
    // 101 to 104.
    QVERIFY(bolsa.MatchConsulta(QStringLiteral("10000000011")));
    // Each component adds its name with the code and then its status word. A third line gives the
    // reason where a check is at fault, so 102 and 104 have one, while 101 and 103 do not.
    QCOMPARE(bolsa.Fase(), QStringLiteral("CONCENTRADO DE HEMÁCIAS [101]\n(LIBERADA)\n"
                                          "PLASMA FRESCO CONGELADO [102]\n(AGUARDANDO LIBERAÇÃO)\n"
                                          "2ª conferência da liberação não registrada\n"
                                          "CONCENTRADO DE PLAQUETAS [103]\n(VENCIDA)\n"
                                          "PLASMA NORMAL [104]\n(AGUARDANDO LIBERAÇÃO)\n"
                                          "1ª e 2ª conferências da liberação feitas pelo mesmo funcionário\n"));
    QCOMPARE(bolsa.Fonte(), quint8(28));
    // False although 101, the component the members describe, is released: the listing also holds
    // components that are not.
    QCOMPARE(bolsa.ImprimirEtiqueta().toBool(), false);
    QCOMPARE(bolsa.CorTexto(), RegraBolsa::preto); // the last line's
    // The members describe the first component.
    QCOMPARE(bolsa.Codigo(), 101);
    QCOMPARE(bolsa.EtiquetaBolsa(), QStringLiteral("10000000011"));
    QCOMPARE(bolsa.TipoSanguineo(), QStringLiteral("O - Positivo"));
    QCOMPARE(bolsa.Vencimento(), QStringLiteral("01/07/2024"));
    QCOMPARE(bolsa.DataColeta().toString(), QStringLiteral("01/06/2024"));
    QCOMPARE(bolsa.FkDoacao(), QStringLiteral("1"));
    // -1 stands for "none" here, as it does for the donation of a received bag below.
    QCOMPARE(bolsa.MovimentoCodigo(), -1);
    QCOMPARE(bolsa.Pool(), -1);

    // This bag was received from elsewhere, so it has no donation of its own and FkDoacao() gives
    // "-1" as text.
    clsBolsa recebida(&mCon);
    QVERIFY(recebida.MatchConsulta(QStringLiteral("99999999999")));
    QCOMPARE(recebida.Fonte(), quint8(28));
    QCOMPARE(recebida.FkDoacao(), QStringLiteral("-1"));
}

void tst_clsBolsa::consultaNaoEncontra_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::newRow("codigo inexistente") << "4242";
    // Input with quotes must end in the ordinary not-found message, neither matching rows nor
    // raising a database error.
    QTest::newRow("aspas") << "1' OR '1'='1";
    QTest::newRow("letras") << "10a";
    // Eleven characters, so it has the length of a label, but the last is not a digit. Length
    // alone must not send it down the label path to a match.
    QTest::newRow("etiqueta com aspas") << "1000000001'";
    QTest::newRow("etiqueta inexistente") << "12345678901";
    // Twelve digits, one more than a label. It must not be cut down to an eleven-digit label that
    // might exist.
    QTest::newRow("longo demais") << "100000000111";
    // Ten digits is too short for a label, and as a component code the number exceeds 2147483647.
    // It must be reported as not found rather than wrap round to some other code.
    QTest::newRow("passa de 32 bits") << "9999999999";
    QTest::newRow("vazio") << "  ";
}

void tst_clsBolsa::consultaNaoEncontra()
{
    QFETCH(QString, entrada);
    clsBolsa bolsa(&mCon);
    QVERIFY(!bolsa.MatchConsulta(entrada));
    // Exactly one message, whatever made the input unusable, and the object keeps its empty state:
    // no text and code -1.
    QCOMPARE(mLog.size(), 1);
    QCOMPARE(mLog.first().title, QStringLiteral("Consulta de Bolsas"));
    QCOMPARE(mLog.first().text, clsBolsa::msgInexistente);
    QCOMPARE(bolsa.Fase(), QString());
    QCOMPARE(bolsa.Codigo(), -1);
}

// Every check against components of each status: accepted, or the refusal text.
void tst_clsBolsa::verificacoes_data()
{
    QTest::addColumn<QString>("verificacao");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("erro");
    // 101 has no refusal word because it is refused just by the reaction check, whose text is
    // fixed below. The null pointer is therefore not read in any of the rows built here.
    const struct { const char *cod; const char *palavra; } casos[] = {
        {"101", nullptr}, {"102", "(AGUARDANDO LIBERAÇÃO)\n2ª conferência da liberação não registrada"},
        {"103", "(VENCIDA)"}, {"201", "(AGUARDANDO SOROLOGIA)\nConferência da sorologia não registrada"},
        {"401", "(REJEITADA)"}, {"901", "(TRANSFUNDIDA)"},
        {"902", "(RESERVADA)"}, {"903", "(INUTILIZAÇÃO)"}, {"905", "(INDISPONÍVEL PARA ESSA AGÊNCIA)"},
    };
    // A refusal opens with the component's name and code, so the names must equal those stored in
    // the fixture.
    const QMap<QString, QString> descricao = {
        {"101", "CONCENTRADO DE HEMÁCIAS"}, {"102", "PLASMA FRESCO CONGELADO"}, {"103", "CONCENTRADO DE PLAQUETAS"},
        {"201", "CONCENTRADO DE HEMÁCIAS"}, {"401", "CONCENTRADO DE HEMÁCIAS"}, {"901", "CONCENTRADO DE HEMÁCIAS"},
        {"902", "PLASMA FRESCO CONGELADO"}, {"903", "PLASMA NORMAL"}, {"905", "CONCENTRADO DE PLAQUETAS"},
    };
    // accepted codes per check
    const QMap<QString, QList<int>> aceitos = {
        {"transfusao", {1}}, {"inutilizacao", {1, 6, 8, 9, 11}}, {"cedencia", {1, 8}}, {"reacao", {3}},
    };
    // The status of each component, which must agree with consultaPorCodigo_data. It is looked up
    // in the accepted list: 102 has status 11, so the discard takes it while transfusion and
    // cession refuse it.
    const QMap<QString, int> codigoDe = {{"101", 1}, {"102", 11}, {"103", 6}, {"201", 7}, {"401", 9},
                                         {"901", 3}, {"902", 5}, {"903", 0}, {"905", 2}};
    // Four checks against nine components give 36 rows, named after both, such as "cedencia 905".
    for (auto v = aceitos.cbegin(); v != aceitos.cend(); ++v)
        for (const auto &c : casos) {
            const QString cod = QString::fromLatin1(c.cod);
            // Left empty when the check accepts the component. verificacoes() reads an empty text
            // as "accepted".
            QString erro;
            // For transfusion of 103, status 6 is not in {1}, so the text is "CONCENTRADO DE
            // PLAQUETAS [103]" and then "(VENCIDA)". The reaction check answers that no
            // transfusion exists, except for 902, 903 and 905, which keep their own status word.
            if (!v.value().contains(codigoDe.value(cod)))
                erro = descricao.value(cod) + QStringLiteral(" [") + cod + QStringLiteral("]\n")
                       + ((v.key() == QLatin1String("reacao") && cod != QLatin1String("902")
                           && cod != QLatin1String("903") && cod != QLatin1String("905"))
                              ? QStringLiteral("(NÃO EXISTE TRANSFUSÃO)")
                              : QString::fromUtf8(c.palavra));
            QTest::newRow(qPrintable(v.key() + QLatin1Char(' ') + cod)) << v.key() << cod << erro;
        }
    // With no component found there is no name or code to put in front, so the message stands
    // alone.
    QTest::newRow("transfusao codigo com letras") << "transfusao" << "10x" << clsBolsa::msgInexistente;
    QTest::newRow("inutilizacao inexistente") << "inutilizacao" << "4242" << clsBolsa::msgInexistente;
}

void tst_clsBolsa::verificacoes()
{
    QFETCH(QString, verificacao);
    QFETCH(QString, codigo);
    QFETCH(QString, erro);
    clsBolsa bolsa(&mCon);
    bool aceito = false;
    if (verificacao == QLatin1String("transfusao"))
        aceito = bolsa.MatchTransfusao(QStringLiteral("10/06/2024"), codigo, 0);
    else if (verificacao == QLatin1String("inutilizacao"))
        aceito = bolsa.MatchInutilizacao(codigo);
    else if (verificacao == QLatin1String("cedencia"))
        aceito = bolsa.MatchCedencia(QStringLiteral("10/06/2024"), codigo);
    else
        aceito = bolsa.MatchReacaoTransfusional(codigo);
    // These checks hand the refusal back in msgErro() and leave showing it to the caller, so the
    // message log must stay empty. MatchConsulta, by contrast, reports a failed lookup itself.
    QCOMPARE(bolsa.msgErro(), erro);
    QCOMPARE(aceito, erro.isEmpty());
    QVERIFY(mLog.isEmpty());
}

void tst_clsBolsa::transfusaoAutologa()
{
    {
        clsBolsa bolsa(&mCon);
        // The third argument decides for autologous component 501: 71 is accepted, while 72 below
        // is refused with (AUTÓLOGA). Other tests pass 0 with components that are not autologous.
        QVERIFY(bolsa.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("501"), 71));
    }
    {
        clsBolsa bolsa(&mCon);
        QVERIFY(!bolsa.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("501"), 72));
        QVERIFY(bolsa.msgErro().endsWith(QStringLiteral("(AUTÓLOGA)")));
    }
    {   // expires on 01/07/2024: accepted the day before, refused the day after
        clsBolsa antes(&mCon);
        QVERIFY(antes.MatchTransfusao(QStringLiteral("30/06/2024"), QStringLiteral("101"), 0));
        clsBolsa depois(&mCon);
        // Expiry is judged on the transfusion date passed in, not on the pinned today: the same
        // component passed for 30/06/2024 just above.
        QVERIFY(!depois.MatchTransfusao(QStringLiteral("02/07/2024"), QStringLiteral("101"), 0));
        QVERIFY(depois.msgErro().endsWith(QStringLiteral("(VENCIDA)")));
        clsBolsa semData(&mCon);
        // 31 February does not exist. A date that cannot be read must refuse the component, not
        // skip the expiry check.
        QVERIFY(!semData.MatchTransfusao(QStringLiteral("31/02/2024"), QStringLiteral("101"), 0));
    }
}

void tst_clsBolsa::devolucaoFracionada()
{
    // Two fractions given; the user picks the returned one.
    clsBolsa bolsa(&mCon);
    QString vista;
    // The callback stands in for the selection window. It receives the query that would list the
    // fractions and returns the chosen code, and it keeps the query in vista so the next lines can
    // look at what was offered.
    bolsa.setEscolhaFracao([&vista](const QString &sql) { vista = sql; return 9; });
    // Fraction 9 has already come back, so choosing it is refused, yet MovimentoCodigo() still
    // tells which one was chosen. Fraction 8 is still out and is accepted below.
    QVERIFY(!bolsa.MatchDevolucaoTransfusao(QStringLiteral("907")));
    QVERIFY(vista.contains(QStringLiteral("IN (9,8)")));
    QCOMPARE(bolsa.msgErro(), QStringLiteral("PLASMA POR AFÉRESE [907]\n(DEVOLVIDO DA TRANSFUSÃO)"));
    QCOMPARE(bolsa.MovimentoCodigo(), 9);

    clsBolsa outra(&mCon);
    outra.setEscolhaFracao([](const QString &) { return 8; });
    QVERIFY(outra.MatchDevolucaoTransfusao(QStringLiteral("907")));
    QCOMPARE(outra.MovimentoCodigo(), 8);

    clsBolsa cancelada(&mCon);
    // Zero means the user closed the selection without choosing. It gets its own message instead
    // of being looked up as a code.
    cancelada.setEscolhaFracao([](const QString &) { return 0; });
    QVERIFY(!cancelada.MatchDevolucaoTransfusao(QStringLiteral("907")));
    QCOMPARE(cancelada.msgErro(), QStringLiteral("Pesquisa de Bolsas Fracionadas Cancelada pelo usuário!"));

    clsBolsa transfundida(&mCon);
    // 901 was given whole, so there is nothing to choose and no callback has to be set.
    QVERIFY(transfundida.MatchDevolucaoTransfusao(QStringLiteral("901")));
    clsBolsa nunca(&mCon);
    QVERIFY(!nunca.MatchDevolucaoTransfusao(QStringLiteral("101")));
    QVERIFY(nunca.msgErro().endsWith(QStringLiteral("(NÃO TRANSFUNDIDO)")));
    clsBolsa devolvida(&mCon);
    QVERIFY(devolvida.MatchDevolucaoTransfusao(QStringLiteral("906"))); // a confirmed return

    // Ceded to a blood bank, its receipt not confirmed.
    QVERIFY(mCon.BeginTrans());
    // A failing QVERIFY leaves the function at once. The guard still rolls back then, so movement
    // 60 cannot reach later tests through the shared connection.
    const auto desfaz = qScopeGuard([this] { mCon.RollbackTrans(); });
    // The movement goes in before the row that ties component 101 to it, since that row refers to
    // it by code 60.
    QVERIFY2(mCon.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES "
                                         "(60, 5, 1, 0, '2024-06-10')")),
             qPrintable(mCon.lastError()));
    QVERIFY2(mCon.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                         "CONFIRMADO) VALUES (60, 101, 0)")),
             qPrintable(mCon.lastError()));
    clsBolsa cedida(&mCon);
    QVERIFY(!cedida.MatchDevolucaoTransfusao(QStringLiteral("101")));
    QCOMPARE(cedida.msgErro(), QStringLiteral("Essa Bolsa tem uma Cedência/Devolução não confirmada!"));
}

void tst_clsBolsa::naTransacaoDoChamador()
{
    // A save reruns the check inside its transaction and sees its own writes.
    QVERIFY(mCon.BeginTrans());
    // Ties 101 to transfusion 1 with no return date, which makes it a given component. The check
    // runs on the same connection, so it sees the uncommitted row and reports status 3.
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, "
                                        "BOLSA_ESTOQUE) VALUES (50, 1, 101)")));
    clsBolsa dentro(&mCon);
    QVERIFY(!dentro.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("101"), 0));
    QCOMPARE(int(dentro.Situacao()), 3);
    QVERIFY(mCon.RollbackTrans());
    // A new object after the rollback accepts 101 again, which shows that the status is read from
    // the database for each check.
    clsBolsa depois(&mCon);
    QVERIFY(depois.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("101"), 0));
}

void tst_clsBolsa::liberacao_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("veredito");
    QTest::addColumn<bool>("liberavel");
    QTest::newRow("liberada") << "101" << "(LIBERADA)" << true;
    // The release verdict passes over a missing second check, which the lookup reports as status
    // 11. Otherwise a component could not reach the step that completes its checks.
    QTest::newRow("sem segunda conferencia") << "102" << "(LIBERADA)" << true;
    QTest::newRow("vencida") << "103" << "(VENCIDA)" << false;
    QTest::newRow("aguardando conferencia") << "201"
                                            << "(AGUARDANDO SOROLOGIA)\nConferência da sorologia não registrada"
                                            << false;
    QTest::newRow("encerrada sem sorologia") << "301"
                                             << "(AGUARDANDO SOROLOGIA)\nConferência da sorologia não registrada"
                                             << false;
    QTest::newRow("rejeitada") << "401" << "(REJEITADA)" << false;
    // The verdict is neither (LIBERADA) nor (REJEITADA), yet the component may be released. The
    // boolean column is needed because the word alone does not settle it.
    QTest::newRow("autologa rejeitada") << "501" << "(AUTÓLOGA)" << true;
    QTest::newRow("inutilizada") << "601" << "(REJEITADA)" << false;
    QTest::newRow("antes do corte") << "701" << "(LIBERADA)" << true;
    QTest::newRow("processamento") << "801" << "(AGUARDANDO SOROLOGIA)\nSorologia não digitada" << false;
    // Given and reserved components share one verdict here, while the lookup tells them apart as
    // statuses 3 and 5.
    QTest::newRow("transfundida") << "901" << "(TRANSFUSÃO)" << false;
    QTest::newRow("reservada") << "902" << "(TRANSFUSÃO)" << false;
    QTest::newRow("descartada") << "903" << "(INUTILIZAÇÃO)" << false;
    QTest::newRow("devolvida") << "904" << "(LIBERADA)" << true;
    QTest::newRow("cedida a outra agencia") << "905" << "(CEDIDO À AGÊNCIA)" << false;
    // One fraction came back, the other is still given.
    QTest::newRow("fracionada") << "907" << "(TRANSFUSÃO)" << false;
    // clsBolsa gives 906 status 1, but the release verdict looks at its return to a blood bank and
    // stops it.
    QTest::newRow("devolvida a banco de sangue") << "906" << "(DEVOLUÇÃO A BANCO DE SANGUE)" << false;
}

void tst_clsBolsa::liberacao()
{
    QFETCH(QString, codigo);
    QFETCH(QString, veredito);
    QFETCH(bool, liberavel);
    Liberacao lib(&mCon);
    QVERIFY(lib.Processa(codigo));
    // Starting the comparison at the closing bracket of the code makes the verdict the whole
    // remainder, so an unexpected extra reason line fails the test.
    QVERIFY2(lib.Fase().endsWith(QStringLiteral("]\n") + veredito + QLatin1Char('\n')), qPrintable(lib.Fase()));
    // pkCodigo() carries the component that may be released, or -1, so a caller can test it
    // without reading the text.
    QCOMPARE(lib.pkCodigo(), liberavel ? codigo.toInt() : -1);
    QVERIFY(mLog.isEmpty());
}

void tst_clsBolsa::liberacaoEtiqueta()
{
    Liberacao lib(&mCon);
    QVERIFY(lib.Processa(QStringLiteral("10000000011")));
    QCOMPARE(lib.Fonte(), quint8(28));
    // Of the four components just 103, which has expired, is not releasable, and a later
    // releasable one replaces an earlier one.
    QCOMPARE(lib.pkCodigo(), 104); // the last releasable one
    QCOMPARE(lib.GrupoABO(), QStringLiteral("O - Positivo"));
    QCOMPARE(lib.EtiquetaBolsa(), QStringLiteral("10000000011"));
    QCOMPARE(lib.CorTexto(), RegraBolsa::preto);

    // The first two inputs are a received bag and one of its kind that clsBolsa does find. The
    // release step treats them as nonexistent, just like unreadable input.
    for (const QString &entrada : {QStringLiteral("99999999999"), QStringLiteral("1101"), QStringLiteral("1' OR 1=1")}) {
        // Capturing again empties the log, so the count of one holds for each input and not for
        // the whole loop.
        mLog.capture();
        Liberacao recebida(&mCon);
        QVERIFY(!recebida.Processa(entrada));
        QCOMPARE(mLog.size(), 1);
        QCOMPARE(mLog.first().title, Liberacao::titulo);
        QCOMPARE(mLog.first().text, Liberacao::msgInexistente);
    }
}

bool tst_clsBolsa::emEstoque(int codigo)
{
    // Values bind by position. The stock condition brings its own placeholders first, so codigo
    // must come last in both the text and the list. The left joins keep components that have no
    // donation or no loan.
    return mCon.scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE BE LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
                                      "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE ")
                           + ConsultaBolsa::condicaoEmEstoque() + QStringLiteral(" AND BE.CODIGO=?"),
                       ConsultaBolsa::valoresEmEstoque() + QVariantList{codigo})
               .toInt()
           == 1;
}

// The released red cells 101 given (transfusion 1) in ways the conference
// must tell apart: its verdict, and what the status lets it become.
void tst_clsBolsa::liberacaoPeloUltimoMovimento_data()
{
    // QVariant columns let a row pass SQL NULL, which a date or text column could not express.
    QTest::addColumn<QVariant>("beneficiamento");
    QTest::addColumn<QVariant>("devolucao");
    QTest::addColumn<QVariant>("confirmado");
    QTest::addColumn<QString>("veredito");
    QTest::addColumn<int>("situacao");
    const QVariant nada;
    const QVariant devolvida(QDate(2024, 5, 16));
    // A fraction given and not returned stops the release but leaves status 1, as with 907. In
    // these rows -1 means confirmed and 0 not confirmed.
    QTest::newRow("fracao dada") << QVariant("Fracionada") << nada << QVariant(-1) << "(TRANSFUSÃO)" << 1;
    // A return that still awaits confirmation has its own status, 12, which blocks transfusion
    // until the confirmation is stored.
    QTest::newRow("devolvida sem confirmacao")
        << nada << devolvida << QVariant(0) << "(DEVOLUÇÃO NÃO CONFIRMADA)" << 12;
    QTest::newRow("devolvida confirmada") << nada << devolvida << QVariant(-1) << "(LIBERADA)" << 1;
    QTest::newRow("fracao devolvida sem confirmacao")
        << QVariant("Fracionada") << devolvida << QVariant(0) << "(DEVOLUÇÃO NÃO CONFIRMADA)" << 12;
}

void tst_clsBolsa::liberacaoPeloUltimoMovimento()
{
    QFETCH(QVariant, beneficiamento);
    QFETCH(QVariant, devolucao);
    QFETCH(QVariant, confirmado);
    QFETCH(QString, veredito);
    QFETCH(int, situacao);
    QVERIFY(mCon.BeginTrans());
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, "
                                        "BOLSA_ESTOQUE, BENEFICIAMENTO, DATA_DEVOLUCAO, CONFIRMADO) "
                                        "VALUES (60, 1, 101, ?, ?, ?)"),
                         {beneficiamento, devolucao, confirmado}));
    Liberacao lib(&mCon);
    const bool processou = lib.Processa(QStringLiteral("101"));
    const QString fase = lib.Fase();
    const int pk = lib.pkCodigo();
    clsBolsa bolsa(&mCon);
    const bool aceita = bolsa.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("101"), 0);
    const int obtida = bolsa.Situacao();
    // Back here, confirmed or not, it may still be discarded.
    clsBolsa descarte(&mCon);
    const bool descartavel = descarte.MatchInutilizacao(QStringLiteral("101"));
    // The results are kept in variables and compared after the rollback. A failing comparison
    // returns at once and would otherwise leave movement row 60 in an open transaction.
    QVERIFY(mCon.RollbackTrans());
    QVERIFY(processou);
    QCOMPARE(fase, QStringLiteral("CONCENTRADO DE HEMÁCIAS [101]\n") + veredito + QLatin1Char('\n'));
    // Of the verdicts used here just (LIBERADA) hands the code on.
    QCOMPARE(pk, veredito == QLatin1String("(LIBERADA)") ? 101 : -1);
    QCOMPARE(obtida, situacao);
    QCOMPARE(aceita, situacao == 1);
    QCOMPARE(descartavel, true);
    QVERIFY(mLog.isEmpty());
}

// Donation 7 is dated before the cut-off and has neither sign-off nor
// checks: spared only while no collection of it was recorded after the
// cut-off. A collection recorded on or before the cut-off (a history
// written with an earlier date) shows the program in use then: the
// database takes the cut-off back to the day before it.
void tst_clsBolsa::corteContaPelaColeta_data()
{
    QTest::addColumn<int>("doacao");
    QTest::addColumn<int>("historico");
    QTest::addColumn<QVariant>("registro");
    QTest::addColumn<int>("situacao");
    QTest::addColumn<QString>("veredito");
    const QString retida = QStringLiteral("(AGUARDANDO SOROLOGIA)\nSorologia não digitada");
    // The collection of 10/01/2017 moves the cut-off to 09/01/2017. That same collection then lies
    // after the cut-off, so donation 7 loses its exemption.
    QTest::newRow("coletada antes do corte") << 7 << 8 << QVariant(QDateTime(QDate(2017, 1, 10), QTime(9, 0))) << 7
                                             << retida;
    QTest::newRow("processada antes do corte") << 7 << 1 << QVariant(QDateTime(QDate(2017, 1, 11), QTime(9, 0)))
                                               << 7 << retida;
    // Here the history belongs to donation 9. The cut-off moves to 01/05/2017, which donation 7
    // still predates, so its component stays released.
    QTest::newRow("outra coletada antes do corte, depois dela")
        << 9 << 8 << QVariant(QDateTime(QDate(2017, 5, 2), QTime(9, 0))) << 1 << "(LIBERADA)";
    // A null time means the server's present one. The cut-off does not move, but donation 7 now
    // has a collection recorded after it and is held.
    QTest::newRow("coletada hoje") << 7 << 8 << QVariant() << 7 << retida;
    QTest::newRow("processada hoje") << 7 << 1 << QVariant() << 7 << retida;
}

void tst_clsBolsa::corteContaPelaColeta()
{
    QFETCH(int, doacao);
    QFETCH(int, historico);
    QFETCH(QVariant, registro);
    QFETCH(int, situacao);
    QFETCH(QString, veredito);
    // The history stands for one an import brought, dated as it came: a
    // desk's is dated by the server.
    TestEnv::DatasImportadas importadas(mCon);
    QVERIFY(importadas.ok());
    QVERIFY(mCon.BeginTrans());
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) "
                                        "VALUES (?, 5, ?, COALESCE(?, CURRENT_TIMESTAMP))"),
                         {historico, doacao, registro}));
    // Read inside the transaction, because the inserted history may just have moved the cut-off
    // and the rollback takes that back.
    const QDate corte = mCon.scalar(QStringLiteral("SELECT DATA FROM CORTE_LIBERACAO")).toDate();
    clsBolsa bolsa(&mCon);
    const bool aceita = bolsa.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("701"), 0);
    const int obtida = bolsa.Situacao();
    Liberacao lib(&mCon);
    const bool processou = lib.Processa(QStringLiteral("701"));
    const QString fase = lib.Fase();
    const bool estoque = emEstoque(701);
    QVERIFY(mCon.RollbackTrans());
    // A history of 10/01/2017 must give 09/01/2017, the day before it. With no time given the
    // fixture's 26/09/2017 must stand.
    QCOMPARE(corte, registro.isNull() ? QDate(2017, 9, 26) : registro.toDate().addDays(-1));
    QCOMPARE(obtida, situacao);
    QCOMPARE(aceita, situacao == 1);
    QVERIFY(processou);
    QVERIFY2(fase.endsWith(QStringLiteral("]\n") + veredito + QLatin1Char('\n')), qPrintable(fase));
    // The stock condition is separate SQL and must agree with clsBolsa: a component counts as
    // stock exactly when its status is 1.
    QCOMPARE(estoque, situacao == 1);
    QVERIFY(mLog.isEmpty());
}

// A donation self-excluded after processing, before anyone marked its
// components: none of them may be used.
void tst_clsBolsa::autoExclusaoSemMarca()
{
    // Shows that 101 counts as stock beforehand, so its absence later is due to the
    // self-exclusion.
    QVERIFY(emEstoque(101));
    QVERIFY(mCon.BeginTrans());
    // Changes the donation alone and leaves the component's row untouched. The rejection must
    // therefore come from reading the donation at check time.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO='Sim' WHERE CODIGO=1")));
    clsBolsa transfusao(&mCon);
    const bool transfundivel = transfusao.MatchTransfusao(QStringLiteral("10/06/2024"), QStringLiteral("101"), 0);
    const QString erro = transfusao.msgErro();
    clsBolsa cedencia(&mCon);
    const bool cedivel = cedencia.MatchCedencia(QStringLiteral("10/06/2024"), QStringLiteral("101"));
    clsBolsa descarte(&mCon);
    const bool descartavel = descarte.MatchInutilizacao(QStringLiteral("101"));
    Liberacao lib(&mCon);
    QVERIFY(lib.Processa(QStringLiteral("101")));
    const QString fase = lib.Fase();
    const int pk = lib.pkCodigo();
    const bool estoque = emEstoque(101);
    QVERIFY(mCon.RollbackTrans());
    QVERIFY(!transfundivel);
    QCOMPARE(erro, QStringLiteral("CONCENTRADO DE HEMÁCIAS [101]\n(REJEITADA)"));
    QVERIFY(!cedivel);
    // Rejection must not block the discard, which is the way such a component leaves the stock.
    QVERIFY(descartavel);
    QCOMPARE(fase, QStringLiteral("CONCENTRADO DE HEMÁCIAS [101]\n(REJEITADA)\n"));
    QCOMPARE(pk, -1);
    QVERIFY(!estoque);
    QVERIFY(mLog.isEmpty());
}

QTEST_MAIN(tst_clsBolsa)
#include "tst_clsBolsa.moc"
