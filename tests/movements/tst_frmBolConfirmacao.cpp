/*
 * Drives the window that confirms the receipt of transferred bags, checking both what it shows and
 * what it writes to BOLSA_MOVIMENTO_BOLSA_ESTOQUE. One database session with its seeded movements
 * serves the whole run, while each test gets a new frame and builds its own window. The window
 * reaches its list through the replaceable exibeModal hook, which lista() uses to read the rows
 * and pick one; other tests load a row directly with CarregaMovimento. Tests change shared rows,
 * so cleanup puts movements from 600 up back to unconfirmed before the next test starts.
 */
#include "movements/frmBolConfirmacao.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "controls/frmListagem.h"
#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include "tests/support/RegisterDriver.h"
#include "tests/transfusion/FixtureTransfusao.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using TestEnv::SessaoDeTeste;

namespace {

using TestEnv::FrameComItens;

// Fixes the module name and key, so a test gives only the letters. Call it before building the
// window, as salvarPedeAlterar does to replace the full set that init grants.
void direitos(const QString &letras)
{
    TestEnv::direitos(QStringLiteral("Confirmação"), frmBolConfirmacao::Chave, letras);
}

} // namespace

/** The confirmation of transferred bags at the blood bank and at an agency:
 *  which rows await receipt, a tick kept across activations, the save and its
 *  right, and the search of confirmed rows. */
class tst_frmBolConfirmacao : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase and cleanupTestCase once, but init and cleanup around every data
    // row, so two rows of one test do not see each other's changes.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void aguardando_data();
    void aguardando();
    void marcaSobreviveAtivacao();
    void salvarPedeAlterar_data();
    void salvarPedeAlterar();
    void confirmadasNoBanco();
    void linhaExcluidaNaoConfirma();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();

private:
    /** The bag row of bolsa in movement 600 or 601 (codes are the database's). */
    int linha(int movimento, int bolsa) const
    {
        // The bag and movement pair must name a single row; the fixtures keep to this by placing a
        // bag at most once in each movement. A null result would come back as 0.
        return mSessao->valor(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? "
                                             "AND BOLSA_ESTOQUE=?"),
                              {movimento, bolsa})
            .toInt();
    }
    /** The labels the awaiting list shows (texts of every row). */
    QStringList lista(int escolha = 0);

    // Members are destroyed in reverse order: window, then frame, then session. cleanup and
    // cleanupTestCase follow the same order explicitly.
    std::unique_ptr<SessaoDeTeste> mSessao;
    std::unique_ptr<FrameComItens> mFrame;
    std::unique_ptr<frmBolConfirmacao> mJanela;
};

void tst_frmBolConfirmacao::initTestCase()
{
    mSessao = std::make_unique<SessaoDeTeste>();
    QVERIFY(FixtureTransfusao::semeia(mSessao->db()));
    // QVERIFY leaves the function at the first statement that fails, and Qt Test then runs none of
    // the tests. The rows of 599 are stored as confirmed and lie below the range cleanup resets,
    // so agency 3 keeps its received bags throughout the run.
    for (const char *sql : {
             "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (42, 'PROPRIO')",
             "INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, AGENCIA) VALUES (2, 2, 3)",
             // 599: an earlier cession to agency 3, received; 600: cession to
             // agency 3; 601: return from agency 3 to the bank of what it
             // received; 602: a reservation at agency 3.
             "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, AGENCIA) VALUES (599, 2, 1, '2024-06-09', 3)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
             "VALUES (0, 599, 2101, -1)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
             "VALUES (0, 599, 1101, -1)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
             "VALUES (0, 599, 2201, -1)",
             "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, AGENCIA) VALUES (600, 2, 1, '2024-06-10', 3)",
             "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, AGENCIA, BANCO_SANGUE) "
             "VALUES (601, 7, 2, '2024-06-10', NULL, 42)",
             "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, AGENCIA, RESERVA) "
             "VALUES (602, 1, 2, '2024-06-10', 3, -1)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
             "VALUES (600, 600, 2001, 0)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
             "VALUES (601, 601, 2101, 0)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
             "VALUES (602, 601, 1101, 0)",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
             "VALUES (603, 602, 2201, 0)",
         })
        QVERIFY(mSessao->executa(QString::fromUtf8(sql)));
    // 42 is the BANCO_SANGUE row inserted above and the destination of movement 601. The two must
    // agree for that return to count as addressed to this bank.
    IniFile::setValue(gConexao->parSist().fileName(), IniKeys::SHT, IniKeys::CodigoBancoSHT, QStringLiteral("42"));
}

void tst_frmBolConfirmacao::init()
{
    // The frame is made before any window, and its mnuArqSalvar action is where the tests read
    // whether saving is offered.
    mFrame = std::make_unique<FrameComItens>(QStringList{"mnuArqSalvar", "botSalvar"});
    mSessao->caixas.clear();
    gUnidade = 1;
    gFuncionario = 5;
    direitos(QStringLiteral("CIAEP"));
}

void tst_frmBolConfirmacao::cleanup()
{
    // The window goes before the frame whose actions it enables and disables.
    mJanela.reset();
    mFrame.reset();
    // The hook is static and would otherwise carry one test's lambda into the next, so the plain
    // exec is put back.
    frmBolConfirmacao::exibeModal = [](QDialog &dlg) { dlg.exec(); };
    gUnidade = 1;
    // Clears the employee along with the tick, since gravaSobreAlterado compares both. Movement
    // 599 is left out on purpose of the range: its rows stay received.
    QVERIFY(mSessao->executa(QStringLiteral(
        "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=0, FUNCIONARIO_CONFIRMACAO=NULL WHERE BOLSA_MOVIMENTO>=600")));
}

void tst_frmBolConfirmacao::cleanupTestCase()
{
    gPermissao.reset();
    mSessao.reset();
}

// Installs a hook that stands in for the user, then builds and activates a window. The hook copies
// the grid's rows and leaves escolha as the pick; with the default 0 nothing is picked and the
// window's Codigo stays -1. The window remains in mJanela for the caller to go on with.
QStringList tst_frmBolConfirmacao::lista(int escolha)
{
    QStringList linhas;
    frmBolConfirmacao::exibeModal = [&](QDialog &d) {
        // The cast holds only because activating an empty window opens the awaiting list. The same
        // hook also receives the search dialog when Abrir is used, so this lambda must not serve
        // that path.
        auto &dlg = static_cast<frmListagem &>(d);
        dlg.Atualiza();
        axgrid *g = dlg.grdLista1;
        // Row 0 holds the headers, so data starts at 1. Columns run from 0 through Cols()
        // inclusive, which lets a label be found wherever it stands in the row.
        for (int r = 1; r <= g->rows(); ++r) {
            QStringList celulas;
            for (int c = 0; c <= g->Cols(); ++c)
                celulas << g->TextMatrix(r, c);
            linhas << celulas.join(QLatin1Char('|'));
        }
        dlg.xCodigo = escolha;
    };
    mJanela = std::make_unique<frmBolConfirmacao>();
    mJanela->show();
    mJanela->aoAtivar();
    return linhas;
}

void tst_frmBolConfirmacao::aguardando_data()
{
    // Movement 601 brings bags 2101 and 1101 to the bank, hence two labels; 1101 is the one that
    // shows 99999999999. Agency 3 expects only bag 2001 of movement 600.
    QTest::addColumn<int>("unidade");
    QTest::addColumn<QStringList>("etiquetas");
    // The bank: the return addressed to its own number, a received bag with
    // its own label; the agency: the cession, never its reservation.
    QTest::newRow("banco") << 1 << QStringList{"20000000022", "99999999999"};
    QTest::newRow("agencia") << 2 << QStringList{"20000000011"};
}

void tst_frmBolConfirmacao::aguardando()
{
    QFETCH(int, unidade);
    QFETCH(QStringList, etiquetas);
    // The unit is set before lista() builds the window, because it decides which side's rows are
    // awaited.
    gUnidade = quint16(unidade);
    const QStringList linhas = lista();
    // The count catches rows that should not be listed, such as the reservation's; the loop below
    // catches expected labels that are absent.
    QCOMPARE(linhas.size(), etiquetas.size());
    for (const QString &e : etiquetas)
        QVERIFY2(linhas.join('\n').contains(e), qPrintable(linhas.join('\n')));
    // No pick: the window stays empty and does not offer the list again.
    QCOMPARE(mJanela->Codigo(), -1);
    QVERIFY(!mFrame->acoes.value(QStringLiteral("mnuArqSalvar"))->isEnabled());
    bool mostrou = false;
    frmBolConfirmacao::exibeModal = [&](QDialog &) { mostrou = true; };
    mJanela->aoAtivar();
    QVERIFY(!mostrou);
}

void tst_frmBolConfirmacao::marcaSobreviveAtivacao()
{
    // The row's code doubles as the pick, so the window must end up loaded with exactly this row.
    const int l = linha(600, 2001);
    lista(l);
    QCOMPARE(mJanela->Codigo(), l);
    QCOMPARE(mJanela->txtCampo[3]->text(), QStringLiteral("20000000011"));
    QVERIFY(!mJanela->chkConfirmacao->isChecked());
    // The row has no confirming employee yet, so the 5 shown here is gFuncionario as init set it.
    QCOMPARE(mJanela->dcbFuncionario->BoundText().toInt(), 5);
    mJanela->chkConfirmacao->setChecked(true);
    // A second activation with a row loaded must not read it again: that would bring back the
    // stored 0 and lose the unsaved tick.
    mJanela->aoAtivar();
    QVERIFY(mJanela->chkConfirmacao->isChecked());
    QVERIFY(mJanela->salva());
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT CONFIRMADO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=600"))
                 .toInt(),
             -1);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT FUNCIONARIO_CONFIRMACAO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                           "BOLSA_MOVIMENTO=600"))
                 .toInt(),
             5);
}

void tst_frmBolConfirmacao::salvarPedeAlterar_data()
{
    QTest::addColumn<QString>("letras");
    QTest::addColumn<bool>("grava");
    QTest::newRow("com A") << "CA" << true;
    // CIEP holds every letter but A, so a refusal can come only from the missing A.
    QTest::newRow("sem A") << "CIEP" << false;
}

void tst_frmBolConfirmacao::salvarPedeAlterar()
{
    QFETCH(QString, letras);
    QFETCH(bool, grava);
    // Starting from a confirmed row makes the untick below a real change: with A the stored value
    // goes from -1 to 0, without it -1 must remain.
    QVERIFY(mSessao->executa(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=-1 WHERE BOLSA_MOVIMENTO=600")));
    direitos(letras);
    mJanela = std::make_unique<frmBolConfirmacao>();
    mJanela->CarregaMovimento(linha(600, 2001));
    QVERIFY(mJanela->chkConfirmacao->isChecked());
    QCOMPARE(mFrame->acoes.value(QStringLiteral("mnuArqSalvar"))->isEnabled(), grava);
    // Unticking needs the right too.
    mJanela->chkConfirmacao->setChecked(false);
    QCOMPARE(mJanela->salva(), grava);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT CONFIRMADO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=600"))
                 .toInt(),
             grava ? 0 : -1);
}

void tst_frmBolConfirmacao::confirmadasNoBanco()
{
    // Confirms rows of all three movements but leaves bag 2101 of 601 pending. At unit 1 the query
    // must therefore drop 600, 602 and the pending bag, leaving one label.
    QVERIFY(mSessao->executa(
        QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=-1 WHERE BOLSA_MOVIMENTO IN (600, 602) "
                       "OR (BOLSA_MOVIMENTO=601 AND BOLSA_ESTOQUE=1101)")));
    mJanela = std::make_unique<frmBolConfirmacao>();
    // Runs the window's own search statement without opening the dialog. Fields count from 0, so
    // value(1) below is the second column.
    const RecordsetPtr rs = mSessao->db().openRecordset(mJanela->sqlConfirmadas());
    QVERIFY(rs);
    QStringList etiquetas;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        etiquetas << rs->value(1).toString();
    // The return to the bank, with the received bag's own label.
    QCOMPARE(etiquetas, QStringList{QStringLiteral("99999999999")});
}

void tst_frmBolConfirmacao::linhaExcluidaNaoConfirma()
{
    // Uses a movement of its own, since the test deletes it and the shared ones must survive for
    // the other tests.
    QVERIFY(mSessao->executa(QStringLiteral(
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, AGENCIA) VALUES (610, 2, 1, '2024-06-10', 3)")));
    QVERIFY(mSessao->executa(QStringLiteral(
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) VALUES (610, 701, 0)")));
    const int l = linha(610, 701);
    mJanela = std::make_unique<frmBolConfirmacao>();
    mJanela->CarregaMovimento(l);
    QCOMPARE(mJanela->Codigo(), l);
    mJanela->chkConfirmacao->setChecked(true);
    // The cession took the bag off its document on another workstation.
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=610")));
    // Emptied here so that the single box counted below can only come from the save.
    mSessao->caixas.clear();
    QVERIFY(!mJanela->salva());
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(mSessao->caixas.first().text,
             QStringLiteral("A bolsa não foi encontrada: outra estação pode tê-la retirado do documento. Nada foi "
                            "gravado."));
    // The window keeps what the user did.
    QCOMPARE(mJanela->Codigo(), l);
    QVERIFY(mJanela->chkConfirmacao->isChecked());
}

// The row loaded, another workstation confirmed or undid its receipt, then
// Salvar: a tick the person left alone is not written back, and one the
// person gave as the other did keeps who confirmed it.
void tst_frmBolConfirmacao::gravaSobreAlterado_data()
{
    QTest::addColumn<bool>("confirmadaAntes");
    QTest::addColumn<bool>("marcada"); // the tick as the person leaves it
    QTest::addColumn<QString>("outra");
    QTest::addColumn<QString>("esperado"); // CONFIRMADO/FUNCIONARIO_CONFIRMACAO
    // Loaded as -1/6, then set to 0 and NULL elsewhere. The tick is still on but was not touched,
    // so saving must leave 0 and no employee.
    QTest::newRow("desfeita na outra") << true << true
                                       << "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=0, "
                                          "FUNCIONARIO_CONFIRMACAO=NULL WHERE BOLSA_MOVIMENTO=600"
                                       << "0/";
    // Loaded unconfirmed, then confirmed elsewhere by employee 6. The person here, employee 5,
    // ticks it as well, and 6 must stay on record.
    QTest::newRow("confirmada nas duas") << false << true
                                         << "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=-1, "
                                            "FUNCIONARIO_CONFIRMACAO=6 WHERE BOLSA_MOVIMENTO=600"
                                         << "-1/6";
}

void tst_frmBolConfirmacao::gravaSobreAlterado()
{
    QFETCH(bool, confirmadaAntes);
    QFETCH(bool, marcada);
    QFETCH(QString, outra);
    QFETCH(QString, esperado);
    if (confirmadaAntes)
        QVERIFY(mSessao->executa(QStringLiteral(
            "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=-1, FUNCIONARIO_CONFIRMACAO=6 WHERE BOLSA_MOVIMENTO=600")));
    mJanela = std::make_unique<frmBolConfirmacao>();
    mJanela->CarregaMovimento(linha(600, 2001));
    QCOMPARE(mJanela->chkConfirmacao->isChecked(), confirmadaAntes);
    // The change goes through a second connection and must come after CarregaMovimento, so that
    // the window still holds the old state when it saves.
    const auto estacao = mSessao->outraEstacao();
    QVERIFY2(estacao->Execute(outra), qPrintable(estacao->lastError()));
    estacao->close();
    mJanela->chkConfirmacao->setChecked(marcada);
    QVERIFY2(mJanela->salva(), qPrintable(mSessao->caixas.value(0).text));
    // Neither case is an error for the user: the save succeeds without showing a box.
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    // COALESCE is needed because joining a NULL employee would make the whole text NULL; with it
    // an undone receipt reads as 0/.
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT CONFIRMADO || '/' || COALESCE(FUNCIONARIO_CONFIRMACAO, '') FROM "
                                           "BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=600"))
                 .toString(),
             esperado);
}

QTEST_MAIN(tst_frmBolConfirmacao)
#include "tst_frmBolConfirmacao.moc"
