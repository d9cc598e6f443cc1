/*
 * Drives the donation processing window against an embedded Firebird database, working its boxes
 * and buttons as a user would and then reading the tables to see what was stored. Before a test or
 * data row, init copies the database into a fresh folder, imports the seeded donations and resets
 * the session globals; cleanup drops the message hook and closes the connection. Message boxes go
 * to a hook that records them in mLog, and responde replaces that hook where a question needs a
 * fixed answer. The expected figures are worked out from the seed rows, so a changed seed shifts
 * the results of several tests.
 */
#include "production/frmProcessamento.h"

#include "tests/release/FakeFrame.h"
#include "tests/support/Digitacao.h"
#include "tests/support/MessageLog.h"
#include "tests/support/OutraEstacao.h"
#include "tests/support/TestEnv.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

/** Donations waiting to be processed, seeded with their collection rows.
 *  1 Simples, 2 Tripla, both "Aguardando Processamento"; 3 Tripla processed
 *  in "Processamento" with every weight; 4 a stem-cell collection, 5 a
 *  platelet apheresis, both processed once; 6 "Encerrada", rejected at
 *  serology (cause 5) with a released component; 7 "Aguardando Sorologia". */
const char *const linhas[] = {
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, NUMERO) VALUES (5, 'ANA', 5)",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, NUMERO) VALUES (6, 'BIA', 6)",
    "INSERT INTO INTERCORRENCIA (CODIGO, DESCRICAO, CAUSA_REJEICAO) VALUES (1, 'DESMAIO', 7)",
    "INSERT INTO INTERCORRENCIA (CODIGO, DESCRICAO, CAUSA_REJEICAO) VALUES (2, 'HEMATOMA', 0)",
    "INSERT INTO OCORRENCIA (CODIGO, DESCRICAO) VALUES (1, 'LIPEMIA')",
    "UPDATE COMPONENTE_SANGUINEO SET PESO_BOLSA_VAZIA=30 WHERE CODIGO=7",
    "UPDATE COMPONENTE_SANGUINEO SET PRAZO_VALIDADE=365 WHERE SIGLA='CPH'",
    "INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (1, 'DOADOR', 45, 9)",
    "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
    "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Simples', 'F1', 'FAB', 'L1', '2024-01-01', "
    "'2030-01-01', 'CPDA-1', 63)",
    "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
    "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (2, 'Tripla', 'F2', 'FAB', 'L2', '2024-01-01', "
    "'2030-01-01', 'CPDA-1', 63)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA, CATEGORIA) "
    "VALUES (1, 1, 202500001, '2025-03-10', 'Aguardando Processamento', 'Simples', 'AU - Autóloga')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA) "
    "VALUES (2, 1, 202500002, '2025-03-10', 'Aguardando Processamento', 'Tripla')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA) "
    "VALUES (3, 1, 202500003, '2025-03-10', 'Processamento', 'Tripla')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA) "
    "VALUES (4, 1, 202500004, '2025-03-10', 'Processamento', 'Stem Cell')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA) "
    "VALUES (5, 1, 202500005, '2025-03-10', 'Processamento', 'Plaquetaferese')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA, CAUSA_REJEICAO, CATEGORIA) "
    "VALUES (6, 1, 202500006, '2025-03-10', 'Encerrada', 'Simples', 5, 'Específica')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA) "
    "VALUES (7, 1, 202500007, '2025-03-10', 'Aguardando Sorologia', 'Tripla')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO, HORA_TERMINO, HOMOGENEIZADOR, "
    "FUNCIONARIO_PUNCAO, FUNCIONARIO_RETIRADA) VALUES (1, '20250000011', 1, 'S1', '08:00', '08:30', 3, 5, 6)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO, HORA_TERMINO, HOMOGENEIZADOR, "
    "FUNCIONARIO_PUNCAO, FUNCIONARIO_RETIRADA) VALUES (2, '20250000022', 2, 'S2', '08:00', '08:30', 3, 5, 6)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO, HORA_TERMINO, HOMOGENEIZADOR, "
    "FUNCIONARIO_PUNCAO, FUNCIONARIO_RETIRADA) VALUES (3, '20250000033', 2, 'S3', '08:00', '08:30', 3, 5, 6)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, HORA_INICIO, HORA_TERMINO, FUNCIONARIO_PUNCAO, "
    "FUNCIONARIO_RETIRADA, CD34_PRE) VALUES (4, '20250000044', 1, '08:00', '10:30', 5, 6, 4.5)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, HORA_INICIO, HORA_TERMINO, FUNCIONARIO_PUNCAO, "
    "FUNCIONARIO_RETIRADA, VOLUME_PRODUZIDO, PLAQUETA_ESTIMADO, TIPO_BOLSA_AFERESE) "
    "VALUES (5, '20250000055', 1, '08:00', '10:30', 5, 6, 250, 3, 'Simples')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO, HORA_TERMINO, HOMOGENEIZADOR, "
    "FUNCIONARIO_PUNCAO, FUNCIONARIO_RETIRADA) VALUES (6, '20250000066', 1, 'S6', '08:00', '08:30', 3, 5, 6)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO, HORA_TERMINO, HOMOGENEIZADOR, "
    "FUNCIONARIO_PUNCAO, FUNCIONARIO_RETIRADA) VALUES (7, '20250000077', 2, 'S7', '08:00', '08:30', 3, 5, 6)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, RESPONSAVEL, RESPONSAVEL_PROCESSAMENTO, SANGUE_TOTAL_PESO, "
    "HEMACIAS_PESO, PLASMA_PESO_PRE, PLASMA_PESO_POS, PLAQUETAS_PESO, PLASMA_TIPO, SANGUE_TOTAL_UDS) "
    "VALUES (3, '2025-03-10', '09:00', 5, 6, 450, 300, 250, 200, 60, 'PFC', 3)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, RESPONSAVEL, RESPONSAVEL_PROCESSAMENTO, SC_PESO, SC_HEMOGLOBINA, "
    "SC_HEMATOCRITO, SANGUE_TOTAL_UDS) VALUES (4, '2025-03-10', '09:00', 5, 6, 100, 10, 30, 0)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, RESPONSAVEL, RESPONSAVEL_PROCESSAMENTO, AFERESE_PESO, PH, "
    "AFERESE_DIVISAO, CONTAGEM_PLAQUETA, SANGUE_TOTAL_UDS) VALUES (5, '2025-03-10', '09:00', 5, 6, 330, 7, "
    "'Simples', '1.250', 1)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, HORA_FINAL, RESPONSAVEL, RESPONSAVEL_PROCESSAMENTO, "
    "SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS) VALUES (6, '2025-03-10', '09:00', '10:00', 5, 6, 450, 1)",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, HORA_FINAL, RESPONSAVEL, RESPONSAVEL_PROCESSAMENTO, "
    "SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS) VALUES (7, '2025-03-10', '09:00', '10:00', 5, 6, 450, 1)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (123, 6, 1, 370, '2025-04-14', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
    "VALUES (1234567, 6, 2, 200, '2025-04-21')",
};

/** Answers the bag question with the texts given, then cancels. */
class Roteiro : public PesquisaBolsaDialogo
{
public:
    // Returning false stands for the user cancelling. Because an empty list cancels, a number that
    // finds nothing cannot keep the search asking for ever: a test that gives one answer cancels
    // at the second question.
    bool pedirNumero(const QString &, QString *texto) override
    {
        // This check has to come before takeFirst, which requires a list that is not empty.
        if (respostas.isEmpty())
            return false;
        *texto = respostas.takeFirst();
        return true;
    }
    // Consumed from the front, one text for each question asked. An empty list from the start is a
    // cancel at the first question.
    QStringList respostas;
};

} // namespace

// Qt Test finds the private slots by reflection and pairs a test with its rows by name: a slot
// ending in _data fills the table that the slot of the same name without the suffix reads through
// QFETCH. Renaming one without the other leaves the test without its rows.
class tst_frmProcessamento : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every test function and again around every data row,
    // so rows of one table share no database changes.
    void init();
    void cleanup();
    void cleanupTestCase();

    void fasesEHistorico();
    void responsaveisRestritos();
    void fechamentoCelulaTronco();
    void fechamentoFalhoNaoFecha();
    void causaConfirmadaEncerra();
    void falhaDeixaBancoETela_data();
    void falhaDeixaBancoETela();
    void rejeitadaMantemCausa();
    void causaDaColetaFica();
    void liberadoNaoExcluido();
    void faseMudadaEmOutraEstacao();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();
    void validaDados_data();
    void validaDados();
    void milharesGravados_data();
    void milharesGravados();
    void horaEmQuatroDigitos();
    void unidadesSeparadasDaLegenda();
    void homogeneizadorDizOQueAceita_data();
    void homogeneizadorDizOQueAceita();
    void aferese();
    void contagemLidaComoGravada();
    void pesoNaoMaiorQueABolsa();
    void autoExcluidaMarcaComponentes();
    void divisaoEComponentes();
    void plasmaDeCadaTipo_data();
    void plasmaDeCadaTipo();
    void umComponentePorUnidade_data();
    void umComponentePorUnidade();
    void estados_data();
    void estados();
    void novo_data();
    void novo();
    void aliquotas();
    void etiquetas();

private:
    // Reads through mCon, the connection the windows under test are also given, and returns a
    // single value. Queries that must compare several rows therefore fold them into one text with
    // LIST over an ordered subquery.
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mCon.scalar(sql, params); }
    // A count rather than a yes or no, so that a history entry written twice by one save fails the
    // test as surely as a missing one.
    int historicos(int doacao, int codigo)
    {
        return valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=? AND HISTORICO=?"),
                     {doacao, codigo}).toInt();
    }
    QString fase(int doacao) { return valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {doacao}).toString(); }
    void direitos(const QString &letras);
    bool responde(QMessageBox::StandardButton botao);

    // Holds the database copy and the files a test prints. Declared before mCon, it is destroyed
    // after it, so the folder outlives the connection at the end of the run. Between tests that
    // order comes from cleanup closing mCon before the next init replaces this pointer and so
    // removes the old folder.
    std::unique_ptr<QTemporaryDir> mDir;
    // One connection object for the whole run, opened by init on a new copy of the database and
    // closed by cleanup.
    DbConnection mCon;
    // The boxes shown since init, oldest first. Tests read last() for the refusal they expect,
    // which requires a log that is not empty; hence the isEmpty checks wherever the text only
    // serves as a failure explanation.
    TestEnv::MessageLog mLog;
    // Stands in for the main window: tests read the enabled state of its menu actions and set the
    // one that allows releasing a closed record. It is rebuilt for each test so that no action
    // state carries over.
    std::unique_ptr<FakeFrame> mFrame;
};

void tst_frmProcessamento::init()
{
    // The folder must exist before the database is copied into it, and it is new for each test,
    // which is what lets tests save, close and delete without undoing anything.
    mDir = std::make_unique<QTemporaryDir>();
    // A failed QVERIFY returns from init at once, and Qt Test then skips the test function, so no
    // test runs on a connection that did not open.
    QVERIFY(mCon.open(TestEnv::embedded(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mDir->path()))));
    // A site's past, as its import records it: the desks record no
    // component already checked.
    QStringList sqls;
    // The seed texts hold accented letters, so they are decoded as UTF-8; the order of the array
    // is kept because later rows refer to earlier ones, as a collection does to its donation and
    // bag.
    for (const char *sql : linhas)
        sqls << QString::fromUtf8(sql);
    QString erro;
    QVERIFY2(TestEnv::importa(mCon, sqls, &erro), qPrintable(erro));
    // Sets the decimal comma and the point for thousands whatever the machine's own locale, since
    // the tests type and expect texts such as "4,5", "1.000" and "291,26".
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // These globals outlive a test, and some tests change them: fasesEHistorico sets gFuncionario
    // to 6 and estados sets gUsuario from its rows. Setting them here puts each test back to the
    // same user, acting as employee 5.
    gUnidade = 1;
    gUsuario = 2;
    gFuncionario = 5;
    // Starts with full rights. A test that needs fewer calls direitos again, which replaces the
    // whole set instead of adding to it.
    direitos(QStringLiteral("ICAEP"));
    mFrame = std::make_unique<FakeFrame>();
    // The print test reads its labels back from this path, inside the temporary folder, so the
    // file goes away with it.
    mFrame->pdf = mDir->filePath(QStringLiteral("etiquetas.pdf"));
    // By default the user may not release a closed record. Tests that need the release button
    // enable this action themselves.
    mFrame->acao(frmProcessamento::itemLibera)->setEnabled(false);
    // Comes last, once the setup has succeeded, so the log starts with what the test itself
    // provokes.
    mLog.capture();
}

void tst_frmProcessamento::cleanup()
{
    // The hook that responde installs captures this object and writes to mLog, so it is taken out
    // before the log is released. The windows are locals of the tests and are already gone by now,
    // which is why the frame and the connection can follow.
    Mensagens::setHook({});
    mLog.release();
    mFrame.reset();
    mCon.close();
}

void tst_frmProcessamento::cleanupTestCase()
{
    // The rights are a global that each init replaces. The last set is freed here, while the
    // application object still exists, and not during static destruction after main.
    gPermissao.reset();
}

// Builds the rights of the one window under test from a string of letters; a letter left out is a
// right refused. For example "ICEP" gives every right but A, the row that estados names as having
// no right to change.
void tst_frmProcessamento::direitos(const QString &letras)
{
    gPermissao = std::make_unique<Permissao>();
    // Add takes its flags by position in the order I, E, C, P, A, which is not the order in which
    // the tests write the letters ("ICAEP"). Looking each letter up makes the order of the string
    // irrelevant, but the order of these arguments is not.
    gPermissao->Add(QStringLiteral("Processamento"), letras.contains(QLatin1Char('I')), letras.contains(QLatin1Char('E')),
                    letras.contains(QLatin1Char('C')), letras.contains(QLatin1Char('P')),
                    letras.contains(QLatin1Char('A')), frmProcessamento::chave);
}

// Answers every question with botao (the log still records it).
bool tst_frmProcessamento::responde(QMessageBox::StandardButton botao)
{
    // Takes the place of the recording hook, so it has to append to mLog itself or later checks on
    // the last message would see nothing new. Only question boxes get botao; information and error
    // boxes get Ok. Calling it again swaps the answer, as causaConfirmadaEncerra does from No to
    // Yes.
    Mensagens::setHook([this, botao](QMessageBox::Icon icon, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons) {
        mLog.append({icon, title, text});
        return icon == QMessageBox::Question ? botao : QMessageBox::Ok;
    });
    // The result is constant and the callers ignore it.
    return true;
}

// Follows donation 1 through its whole life in one window: first save, save with a weight, close,
// refused save, release and late correction. Each stage needs the state the one before it left, so
// the steps cannot be reordered.
void tst_frmProcessamento::fasesEHistorico()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(1));
    // Donation 1 has no PROCESSAMENTO row among the seeds; -1 is how the window reports that, and
    // the processing frame stays locked until the first save creates the row.
    QCOMPARE(w.CodigoProcessamento(), -1);
    QVERIFY(!w.fraProcessamento->isEnabled());
    // Nothing is recorded for this donation yet, so 5 can only come from gFuncionario: the
    // logged-in employee is offered as the one responsible.
    QCOMPARE(w.dcbResponsavelColeta->BoundText().toInt(), 5);

    // First save: the processing row, phase "Processamento", history 1.
    QVERIFY2(w.Grava(), qPrintable(mLog.isEmpty() ? QString() : mLog.last().text));
    QCOMPARE(fase(1), QStringLiteral("Processamento"));
    QCOMPARE(historicos(1, 1), 1);
    QCOMPARE(w.CodigoProcessamento(), 1);
    QVERIFY(w.fraProcessamento->isEnabled());
    // The first load after it records the processing responsible, date and time.
    QCOMPARE(w.dcbResponsavelProcessamento->BoundText().toInt(), 5);
    // Once recorded, the processing date is no longer open to editing.
    QVERIFY(!w.txtDataProcessamento->isEnabled());

    // A later save with the weight: history 4 and the whole blood in stock.
    w.txtCampo[0]->setText(QStringLiteral("450"));
    // The unit count follows the weight when Enter is pressed in the box, so setting the text
    // alone would leave the label unchanged. One weight, whole blood, gives one unit.
    QTest::keyClick(w.txtCampo[0], Qt::Key_Return);
    QCOMPARE(w.lblSangueTotalUDS->text(), QStringLiteral("1"));
    QVERIFY(w.Grava());
    QCOMPARE(fase(1), QStringLiteral("Processamento"));
    QCOMPARE(historicos(1, 4), 1);
    // Kept to compare at the end of the test: saves must update the stock row in place, since a
    // row deleted and inserted again would come back under another code.
    const int sangue = valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=1 AND COMPONENTE_SANGUINEO=1")).toInt();
    QVERIFY(sangue > 0);

    // The close: "Aguardando Sorologia", history 14, the end time.
    responde(QMessageBox::Yes);
    // The close runs through the button because it asks for confirmation first; the hook just
    // installed answers Yes. Without it the close would depend on the default answer of the
    // recording hook.
    w.cmdConferir->click();
    QCOMPARE(fase(1), QStringLiteral("Aguardando Sorologia"));
    QCOMPARE(historicos(1, 14), 1);
    // Remembered because the correction made after the release must leave the original end time as
    // it is.
    const QVariant fim = valor(QStringLiteral("SELECT HORA_FINAL FROM PROCESSAMENTO WHERE DOACAO=1"));
    QVERIFY(!fim.isNull());
    // The closing flag has to fall again after a successful close, or the next ordinary save would
    // be taken as another close.
    QVERIFY(!w.Encerrando());

    // Closed: no save until released; then history 5 by the user's employee.
    QVERIFY(!w.Grava());
    QCOMPARE(historicos(1, 5), 0);
    // The action is changed from outside the window, so AtualizaBotoes must run before the release
    // button can reflect it.
    mFrame->acao(frmProcessamento::itemLibera)->setEnabled(true);
    w.AtualizaBotoes();
    QVERIFY(!w.cmdLiberaGravacao->isHidden());
    // Switched only after the close, so the history entry of the correction can be told apart:
    // employee 5 did the earlier work, and entry 5 must carry 6.
    gFuncionario = 6;
    w.cmdLiberaGravacao->click();
    QVERIFY(w.Grava());
    QCOMPARE(historicos(1, 5), 1);
    QCOMPARE(valor(QStringLiteral("SELECT FUNCIONARIO FROM HISTORICO_DOACAO WHERE DOACAO=1 AND HISTORICO=5")).toInt(), 6);
    QCOMPARE(fase(1), QStringLiteral("Aguardando Sorologia"));
    // The correction returned the donation to no earlier phase and kept the end time of the first
    // close.
    QCOMPARE(valor(QStringLiteral("SELECT HORA_FINAL FROM PROCESSAMENTO WHERE DOACAO=1")), fim);
    // The component kept its code through every save.
    QCOMPARE(valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=1")).toInt(), sangue);
}

// While a donation is processed each responsible picker lists only the
// person recorded; in other phases, and for the next donation, everyone.
void tst_frmProcessamento::responsaveisRestritos()
{
    // What the user sees on opening the box.
    const auto nomes = [](DataCombo *combo) {
        // The list is completed first, as opening the box does; counting before that could see
        // only part of the entries. Blank entries are then skipped, so that an empty choice is not
        // counted as a person.
        combo->completaLista();
        QStringList t;
        for (int i = 0; i < combo->count(); ++i)
            if (!combo->itemText(i).trimmed().isEmpty())
                t << combo->itemText(i);
        return t;
    };
    // Leaves out blank names just as the helper above does, otherwise the two counts could differ
    // by the blank entries.
    const int todos = valor(QStringLiteral("SELECT COUNT(*) FROM FUNCIONARIO WHERE TRIM(NOME)<>''")).toInt();
    // With a single employee, a restricted list and a full one would look the same and the checks
    // below would prove nothing.
    QVERIFY(todos >= 2);
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(3)); // "Processamento": checked by ANA, processed by BIA
    QCOMPARE(nomes(w.dcbResponsavelColeta), QStringList{QStringLiteral("ANA")});
    QCOMPARE(nomes(w.dcbResponsavelProcessamento), QStringList{QStringLiteral("BIA")});
    QCOMPARE(w.dcbResponsavelProcessamento->BoundText().toInt(), 6);

    // The same window goes on to the next donation on purpose: a restriction left over from
    // donation 3 would still show BIA alone in the processing list.
    QVERIFY(w.CarregaDados(1)); // "Aguardando Processamento": the user's ANA preset, nobody processing yet
    QCOMPARE(nomes(w.dcbResponsavelColeta), QStringList{QStringLiteral("ANA")});
    QCOMPARE(nomes(w.dcbResponsavelProcessamento).size(), todos);

    QVERIFY(w.CarregaDados(7)); // "Aguardando Sorologia"
    QCOMPARE(nomes(w.dcbResponsavelColeta).size(), todos);
    QCOMPARE(nomes(w.dcbResponsavelProcessamento).size(), todos);
    // The full list must not cost the recorded choice: employee 5 stays selected.
    QCOMPARE(w.dcbResponsavelColeta->BoundText().toInt(), 5);
}

void tst_frmProcessamento::fechamentoCelulaTronco()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(4));
    // Donation 4 was seeded with bag type 'Stem Cell', which the window reports as collection type
    // 2.
    QCOMPARE(w.TipoColeta(), 2);
    responde(QMessageBox::Yes);
    // The collection row holds 4.5 in CD34_PRE. Emptying its box makes the first close fail, and
    // the refusal must leave the phase untouched even though the question is answered Yes.
    w.txtCampo[12]->clear();
    w.cmdConferir->click();
    QCOMPARE(mLog.last().text, QStringLiteral("Células CD34 com valor não informado!"));
    QCOMPARE(fase(4), QStringLiteral("Processamento"));
    w.txtCampo[12]->setText(QStringLiteral("4,5"));
    // Second attempt in the same window, now with the value filled in. This kind of collection
    // goes straight to "Encerrada" and does not pass through "Aguardando Sorologia" as donation 1
    // does.
    w.cmdConferir->click();
    QCOMPARE(fase(4), QStringLiteral("Encerrada"));
    QCOMPARE(historicos(4, 14), 1);
    // Closing makes no component by itself here; for this collection the stock rows come from the
    // aliquots entered one by one, as aliquotas shows.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=4")).toInt(), 0);
}

void tst_frmProcessamento::fechamentoFalhoNaoFecha()
{
    // Creating exceptions and triggers changes the schema, so it is done as the database owner and
    // not through the rights of the ordinary connection.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("CREATE EXCEPTION E_FALHA 'falha forçada'")));
    // Makes any insert into the history table fail, which breaks the close part of the way
    // through. The whole close must then be undone, the phase included.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("CREATE TRIGGER T_FALHA FOR HISTORICO_DOACAO ACTIVE BEFORE INSERT "
                                                   "POSITION 9 AS BEGIN EXCEPTION E_FALHA; END")));
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(3));
    responde(QMessageBox::Yes);
    w.cmdConferir->click();
    QCOMPARE(fase(3), QStringLiteral("Processamento"));
    // The flag must be cleared on the failure path as well. Left set, it would turn the plain save
    // further down into a close.
    QVERIFY(!w.Encerrando());
    // A later plain save is a plain save, not the close that failed.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("DROP TRIGGER T_FALHA")));
    // With the trigger gone, this save writes history 4 and no history 14, and the end time stays
    // null: nothing of the failed close was remembered.
    QVERIFY(w.Grava());
    QCOMPARE(fase(3), QStringLiteral("Processamento"));
    QCOMPARE(historicos(3, 4), 1);
    QCOMPARE(historicos(3, 14), 0);
    QVERIFY(valor(QStringLiteral("SELECT HORA_FINAL FROM PROCESSAMENTO WHERE DOACAO=3")).isNull());
    // The saved weights produced the triple bag's components.
    QCOMPARE(valor(QStringLiteral("SELECT LIST(COMPONENTE_SANGUINEO) FROM (SELECT COMPONENTE_SANGUINEO FROM "
                                  "BOLSA_ESTOQUE WHERE DOACAO=3 ORDER BY COMPONENTE_SANGUINEO)")).toString(),
             QStringLiteral("2,3,6"));
}

void tst_frmProcessamento::causaConfirmadaEncerra()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(3));
    // Intercurrence 1 carries rejection cause 7 in the seeds and intercurrence 2 carries 0, so
    // choosing between them switches the rejection on and off.
    w.dcbIntercorrencia->setBoundText(1);
    responde(QMessageBox::No);
    // Answering No abandons the save as a whole; it does not save the donation without the cause.
    QVERIFY(!w.Grava());
    QCOMPARE(fase(3), QStringLiteral("Processamento"));
    QVERIFY(mLog.last().text.startsWith(QStringLiteral("Coleta com a seguinte intercorrência:\n")));
    responde(QMessageBox::Yes);
    // The same save with Yes stores cause 7 and ends the donation at once, without the close
    // button, and records the ordinary history 4 of a later save.
    QVERIFY(w.Grava());
    QCOMPARE(fase(3), QStringLiteral("Encerrada"));
    QCOMPARE(valor(QStringLiteral("SELECT CAUSA_REJEICAO FROM DOACAO WHERE CODIGO=3")).toInt(), 7);
    QCOMPARE(historicos(3, 4), 1);
    // The intercurrence withdrawn: the cause it had set goes, the phase stays.
    w.dcbIntercorrencia->setBoundText(2);
    // Contrast with causaDaColetaFica: here processing itself had set the cause, so withdrawing
    // the intercurrence brings it back to 0. The donation stays "Encerrada" all the same.
    QVERIFY(w.Grava());
    QCOMPARE(valor(QStringLiteral("SELECT CAUSA_REJEICAO FROM DOACAO WHERE CODIGO=3")).toInt(), 0);
}

void tst_frmProcessamento::falhaDeixaBancoETela_data()
{
    // Each row names the table whose insert is made to fail, so the same save breaks at a
    // different step each time: the processing row, the history or the stock.
    QTest::addColumn<QString>("tabela");
    QTest::newRow("gravação do processamento") << "PROCESSAMENTO";
    QTest::newRow("histórico") << "HISTORICO_DOACAO";
    QTest::newRow("estoque") << "BOLSA_ESTOQUE";
}

void tst_frmProcessamento::falhaDeixaBancoETela()
{
    QFETCH(QString, tabela);
    // The exception is created apart from the trigger, which can only raise one that already
    // exists.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("CREATE EXCEPTION E_FALHA 'falha forçada'")));
    QString erro;
    // The table name is put into the text with arg because a DDL statement cannot take it as a
    // parameter.
    QVERIFY2(TestEnv::comoDono(mCon,
                               QStringLiteral("CREATE TRIGGER T_FALHA FOR %1 ACTIVE BEFORE INSERT POSITION 9 AS "
                                              "BEGIN EXCEPTION E_FALHA; END")
                                   .arg(tabela),
                               {}, &erro),
             qPrintable(erro));
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(1));
    // These three values give the save something to write in each place: a weight for the
    // processing row, a unit for the stock and a segment for the collection. If the stock had
    // nothing to store, the "estoque" row would not fail at all.
    w.txtCampo[0]->setText(QStringLiteral("450"));
    // Set directly, since no Enter is sent to the weight box and the label would otherwise not
    // follow the 450.
    w.lblSangueTotalUDS->setText(QStringLiteral("1"));
    w.txtSegmentoBolsa->setText(QStringLiteral("S1-novo"));
    QVERIFY(!w.Grava());
    // The wording depends on which step failed, so any of the three messages is accepted; what
    // matters is that the user is told.
    QVERIFY(mLog.last().text.contains(QStringLiteral("falha forçada"))
            || mLog.last().text == QStringLiteral("Não foi possível registrar o histórico!")
            || mLog.last().text.startsWith(QStringLiteral("Não foi possível registrar bolsas no estoque! ")));
    // From here on the database must look as if the save had never started, whichever step failed.
    // The history count covers the whole table, which works because the seeds put nothing in it.
    QCOMPARE(fase(1), QStringLiteral("Aguardando Processamento"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PROCESSAMENTO WHERE DOACAO=1")).toInt(), 0);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO")).toInt(), 0);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=1")).toInt(), 0);
    // The collection's segment was changed on screen and is stored in another table than the
    // processing, so the old 'S1' shows that the rollback covers that update too.
    QCOMPARE(valor(QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=1")).toString(), QStringLiteral("S1"));
    // On screen the opposite holds for what was typed: the phase label keeps the stored phase,
    // while the boxes keep the user's entries so they need not be typed again.
    QCOMPARE(w.lblFase->text(), QStringLiteral("Aguardando Processamento"));
    QCOMPARE(w.txtSegmentoBolsa->text(), QStringLiteral("S1-novo"));
    QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("450"));
    // Once the fault is gone the same window saves.
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("DROP TRIGGER T_FALHA")));
    // No reload comes first: the window must not have marked its values as saved, nor taken the
    // processing row as existing, during the failed attempt.
    QVERIFY(w.Grava());
    QCOMPARE(fase(1), QStringLiteral("Processamento"));
    QCOMPARE(valor(QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=1")).toString(), QStringLiteral("S1-novo"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=1")).toInt(), 1);
}

void tst_frmProcessamento::rejeitadaMantemCausa()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(6));
    // Donation 6 already carries cause 5, so the save goes through without responde; the loop
    // below then looks through the recorded boxes for a question.
    QVERIFY(w.Grava());
    QCOMPARE(valor(QStringLiteral("SELECT CAUSA_REJEICAO FROM DOACAO WHERE CODIGO=6")).toInt(), 5);
    QCOMPARE(fase(6), QStringLiteral("Encerrada"));
    // No question about a cause the donation already had.
    for (const TestEnv::Message &m : std::as_const(mLog))
        QVERIFY(m.icon != QMessageBox::Question);
}

void tst_frmProcessamento::causaDaColetaFica()
{
    // Donation 9 was closed at collection through a fainting (cause 7) and
    // reported so; processing never saved it.
    for (const char *sql :
         {"INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA, CAUSA_REJEICAO) "
          "VALUES (9, 1, 202500009, '2025-03-10', 'Encerrada', 'Simples', 7)",
          "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO, HORA_TERMINO, "
          "HOMOGENEIZADOR, FUNCIONARIO_PUNCAO, FUNCIONARIO_RETIRADA, INTERCORRENCIA) "
          "VALUES (9, '20250000099', 1, 'S9', '08:00', '08:30', 3, 5, 6, 1)"})
        QVERIFY2(mCon.Execute(QString::fromUtf8(sql)), qPrintable(mCon.lastError()));
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(9));
    // Cause 7 comes from the donation row, stored before processing touched it. That origin is
    // what sets this case apart from causaConfirmadaEncerra, where clearing the intercurrence
    // clears the cause.
    QCOMPARE(w.dcbCausaRejeicao->BoundText().toInt(), 7);
    // The intercurrence cleared here: the collection's cause stays, on screen
    // and in the database, through this save and the next.
    w.dcbIntercorrencia->setBoundText(2);
    w.txtCampo[0]->setText(QStringLiteral("450"));
    responde(QMessageBox::Yes);
    // The second pass starts from what the first one left on screen and in the tables. A cause
    // wrongly taken for processing's own after the first save would be dropped only then.
    for (int vez = 0; vez < 2; ++vez) {
        QVERIFY2(w.Grava(), qPrintable(mLog.isEmpty() ? QString() : mLog.last().text));
        QCOMPARE(valor(QStringLiteral("SELECT CAUSA_REJEICAO FROM DOACAO WHERE CODIGO=9")).toInt(), 7);
        QCOMPARE(fase(9), QStringLiteral("Encerrada"));
        QCOMPARE(w.dcbCausaRejeicao->BoundText().toInt(), 7);
    }
}

void tst_frmProcessamento::liberadoNaoExcluido()
{
    // Donation 6 ("Simples") holds a released whole blood (123) and red cells
    // (1234567): a save with red cells keeps red cells only, so the released
    // whole blood would go. The save stops instead.
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(6));
    // Bag 123 has both CONFERENCIA columns filled, which makes it released; 1234567 has neither. A
    // weight for the red cells is what asks the save to replace the whole blood.
    w.txtCampo[1]->setText(QStringLiteral("300"));
    QVERIFY(!w.Grava());
    // The second line names the component that blocked the save, so the user knows which bag is
    // meant.
    QCOMPARE(mLog.last().text, QStringLiteral("Não foi possível registrar bolsas no estoque! \nSANGUE TOTAL"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=6")).toInt(), 2);
    // The refusal comes after other parts of the save may have been written, so the empty history
    // table shows that they went back with it.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO")).toInt(), 0);
}

void tst_frmProcessamento::faseMudadaEmOutraEstacao()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(1));
    // Changes the phase behind the window's back, after the load. The save has to compare the
    // stored phase with the one it loaded, or it would move a closed donation back to
    // "Processamento".
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE DOACAO SET FASE='Encerrada' WHERE CODIGO=1")));
    QVERIFY(!w.Grava());
    QVERIFY(mLog.last().text.contains(QStringLiteral("alterada em outra estação")));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PROCESSAMENTO WHERE DOACAO=1")).toInt(), 0);
}

// The processing loaded, another workstation stored a value of the
// collection or of the processing, then the save: a box the person changed
// too is refused by name and nothing is written; a collection's value the
// person left alone keeps the other's; a weight stored since is refused
// though the person left it alone, since the components' volumes are worked
// out from every weight the window shows.
void tst_frmProcessamento::gravaSobreAlterado_data()
{
    // What is typed in the segment box of this window; empty means the person left it alone.
    QTest::addColumn<QString>("segmento");
    QTest::addColumn<QString>("outra");
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("esperado");
    // The caption of the refused box as the message quotes it; empty means the save must go
    // through.
    QTest::addColumn<QString>("recusa");
    QTest::newRow("segmento nas duas") << "S8" << "UPDATE COLETA SET SEGMENTO_BOLSA='S9' WHERE DOACAO=3"
                                       << "SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=3" << "S9" << "\"Segmento\"";
    // The seed is S3 and the other station writes S9. This window never touched the box, so its
    // save must not write the old S3 back over it.
    QTest::newRow("segmento só na outra") << "" << "UPDATE COLETA SET SEGMENTO_BOLSA='S9' WHERE DOACAO=3"
                                          << "SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=3" << "S9" << "";
    // The stored weight goes from 250 to 260 while the screen still shows 250. The person changed
    // nothing there, yet the save is refused, since volumes worked out from 250 would not match
    // the stored weight.
    QTest::newRow("peso só na outra") << "" << "UPDATE PROCESSAMENTO SET PLASMA_PESO_PRE=260 WHERE DOACAO=3"
                                      << "SELECT PLASMA_PESO_PRE FROM PROCESSAMENTO WHERE DOACAO=3" << "260"
                                      << "\"Peso Pré (g)\"";
}

void tst_frmProcessamento::gravaSobreAlterado()
{
    QFETCH(QString, segmento);
    QFETCH(QString, outra);
    QFETCH(QString, consulta);
    QFETCH(QString, esperado);
    QFETCH(QString, recusa);
    responde(QMessageBox::Yes);
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(3));
    // Taken before either side saves. The seeds hold no stock for donation 3, so on a refusal the
    // list must still be empty.
    const QVariant volumes =
        valor(QStringLiteral("SELECT LIST(VOLUME, '|') FROM (SELECT VOLUME FROM BOLSA_ESTOQUE WHERE DOACAO=3 ORDER BY CODIGO)"));
    QString erro;
    // Handed the connection parameters and not mCon itself, so the change is made from outside the
    // window's own connection, as another workstation would make it.
    QVERIFY2(TestEnv::gravaDeOutraEstacao(mCon.params(), {outra}, &erro), qPrintable(erro));
    if (!segmento.isEmpty())
        w.txtSegmentoBolsa->setText(segmento);
    // The seed is 3. This harmless change is the marker for the whole save: 4 afterwards means it
    // went through, 3 means that nothing was written, not even the boxes that had no conflict.
    w.txtHomogeneizador->setText(QStringLiteral("4"));
    const bool gravou = w.Grava();
    const int homogeneizador = valor(QStringLiteral("SELECT HOMOGENEIZADOR FROM COLETA WHERE DOACAO=3")).toInt();
    if (recusa.isEmpty()) {
        QVERIFY2(gravou && mLog.isEmpty(), qPrintable(mLog.isEmpty() ? QString() : mLog.last().text));
        QCOMPARE(homogeneizador, 4);
    } else {
        QVERIFY(!gravou);
        // One refusal, one box: the save must stop at the conflict and not go on to report further
        // errors.
        QCOMPARE(mLog.size(), 1);
        QVERIFY2(mLog.last().text.contains(recusa) && mLog.last().text.contains(QStringLiteral("alterado em outra estação")),
                 qPrintable(mLog.last().text));
        QCOMPARE(homogeneizador, 3);
        QCOMPARE(valor(QStringLiteral("SELECT LIST(VOLUME, '|') FROM (SELECT VOLUME FROM BOLSA_ESTOQUE WHERE DOACAO=3 "
                                      "ORDER BY CODIGO)")),
                 volumes);
    }
    // In each row the other station's value is the one left in the table, whether the save was
    // refused or not.
    QCOMPARE(valor(consulta).toString(), esperado);
}

void tst_frmProcessamento::validaDados_data()
{
    QTest::addColumn<int>("doacao");
    // The object name of the box to change, with the index in brackets for a box that belongs to
    // an array; empty changes nothing.
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensagem"); // empty: passes
    // The baseline: the seeded donation passes as it is, so a refusal in another row comes from
    // the one box that row changes.
    QTest::newRow("tudo certo") << 3 << "" << "" << "";
    // Start is 08:00 for these donations. Ending at 09:00 is 60 minutes and still passes, 09:01 is
    // 61 and does not, and an end equal to the start is refused as well.
    QTest::newRow("60 minutos") << 3 << "txtHoraTermino" << "09:00" << "";
    QTest::newRow("61 minutos") << 3 << "txtHoraTermino" << "09:01" << "Intervalo de tempo da coleta está incorreto!";
    QTest::newRow("término igual") << 3 << "txtHoraTermino" << "08:00" << "Intervalo de tempo da coleta está incorreto!";
    // The limit of 60 minutes does not hold for apheresis: 08:00 to 10:30 is 150 minutes and
    // passes.
    QTest::newRow("aférese 2h30") << 5 << "txtHoraTermino" << "10:30" << "";
    // Four digits without a colon must be judged as the time they stand for, with the same limit:
    // 0900 passes and 0901 does not.
    QTest::newRow("60 minutos em dígitos") << 3 << "txtHoraTermino" << "0900" << "";
    QTest::newRow("61 minutos em dígitos") << 3 << "txtHoraTermino" << "0901"
                                           << "Intervalo de tempo da coleta está incorreto!";
    QTest::newRow("sem segmento") << 3 << "txtSegmentoBolsa" << "" << "Segmento não pode ser vazio!";
    QTest::newRow("aférese sem segmento") << 5 << "txtSegmentoBolsa" << "" << "";
    // The upper limit is 999 g inclusive; 999,01 is already too much, so the check must compare
    // the decimals and not a rounded figure.
    QTest::newRow("999 g") << 3 << "txtCampo(0)" << "999" << "";
    QTest::newRow("999,01 g") << 3 << "txtCampo(0)" << "999,01" << "Peso do Sangue Total inválido!";
    QTest::newRow("1000 g") << 3 << "txtCampo(0)" << "1000" << "Peso do Sangue Total inválido!";
    // The point separates thousands, so this is 1000 g. Read as a decimal point it would be 1 g
    // and pass.
    QTest::newRow("1.000 g") << 3 << "txtCampo(0)" << "1.000" << "Peso do Sangue Total inválido!";
    // Donation 3 has 450 g of whole blood. The red cells may weigh as much as that but not more,
    // so 450 passes and 451 is refused.
    QTest::newRow("hemácias iguais ao total") << 3 << "txtCampo(1)" << "450" << "";
    QTest::newRow("hemácias acima do total") << 3 << "txtCampo(1)" << "451" << "Peso de Hemácias inválido!";
    // A thousand or one? Refused, as the save would refuse it, never judged as 1 g.
    QTest::newRow("zero à frente de milhares") << 3 << "txtCampo(1)" << "01.000" << "Peso de Hemácias inválido!";
    // The seeded 60 g of platelets are still there, and with them the plasma weight after
    // separation cannot be left out.
    QTest::newRow("plaquetas sem plasma pós") << 3 << "txtCampo(3)" << "" << "Peso Pós do Plasma inválido!";
    // The range takes 14 itself but not 14,01, and leaves out 0, as the rows below show.
    QTest::newRow("pH 14") << 5 << "txtCampo(7)" << "14" << "";
    QTest::newRow("pH 14,01") << 5 << "txtCampo(7)" << "14,01" << "pH com valor inválido!";
    // Spaces alone count as empty and get the message for a missing value, not the one for a wrong
    // value.
    QTest::newRow("pH em branco") << 5 << "txtCampo(7)" << "  " << "pH não pode ser vazio!";
    QTest::newRow("pH zero") << 5 << "txtCampo(7)" << "0" << "pH com valor inválido!";
    QTest::newRow("hemoglobina") << 4 << "txtCampo(10)" << "0" << "Hemoglobina com valor inválido";
}

void tst_frmProcessamento::aferese()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(5));
    // 330 g, empty bag 30 g, density 1.03; 1.250 thousand platelets.
    QCOMPARE(w.labVolumeAferese->text(), QStringLiteral("291,26"));
    // The figures fit volume times count divided by 100 000: 291,26 × 1250 / 100 000 = 3,64. The
    // seeded count '1.250' has to be read as 1250 for this, since 1,25 would show as 0,00.
    QCOMPARE(w.labContagemAferese->text(), QStringLiteral("3,64"));
    w.dcbAfeDivisao->setCurrentText(QStringLiteral("Dupla"));
    // Choosing the division is enough to update the units; no Enter is needed as it is for the
    // weights.
    QCOMPARE(w.lblSangueTotalUDS->text(), QStringLiteral("2"));
    QVERIFY(w.Grava());
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=5 AND COMPONENTE_SANGUINEO=7")).toInt(), 2);
    // Taken between two identical saves. The second must find the two bags it already made and
    // keep them, not replace them by others with new codes.
    const QVariant codigos = valor(QStringLiteral("SELECT LIST(CODIGO) FROM BOLSA_ESTOQUE WHERE DOACAO=5"));
    QVERIFY(w.Grava());
    QCOMPARE(valor(QStringLiteral("SELECT LIST(CODIGO) FROM BOLSA_ESTOQUE WHERE DOACAO=5")), codigos);
}

// The platelet count is read as its box stores it: "250.5" is two hundred
// and fifty and a half thousand, not 2505.
void tst_frmProcessamento::contagemLidaComoGravada()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(5));
    TestEnv::digita(w.txtCampo[8], QStringLiteral("250.5"));
    // By the same sum, 250,5 × 291,26 / 100 000 = 0,73. Had the point been dropped as a thousands
    // separator, 2505 would give 7,30.
    QTest::keyClick(w.txtCampo[8], Qt::Key_Return);
    // 250.5 thousand platelets in 291,26 ml.
    QCOMPARE(w.labContagemAferese->text(), QStringLiteral("0,73"));
    QVERIFY2(w.Grava(), qPrintable(mLog.isEmpty() ? QString() : mLog.last().text));
    // Compared as text, because the column keeps the count as it was typed, point included.
    QCOMPARE(valor(QStringLiteral("SELECT CONTAGEM_PLAQUETA FROM PROCESSAMENTO WHERE DOACAO=5")).toString(),
             QStringLiteral("250.5"));
}

// A component no heavier than its empty bag would be stored with no
// volume, or below zero: the save refuses it, naming both weights, and
// nothing of it is kept.
void tst_frmProcessamento::pesoNaoMaiorQueABolsa()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(5));
    // The seeds set PESO_BOLSA_VAZIA to 30 for component 7, so this is the boundary itself: (30 -
    // 30) / 1,03 gives 0 ml. The refusal must cover equality and not only a lighter component.
    TestEnv::digita(w.txtCampo[6], QStringLiteral("30"));
    QTest::keyClick(w.txtCampo[6], Qt::Key_Return);
    QVERIFY(!w.Grava());
    QCOMPARE(mLog.last().text, QStringLiteral("O peso de PLAQUETAS POR AFÉRESE (30 g) não é maior que o da bolsa vazia do "
                                              "componente no cadastro de Componente Sanguíneo (30 g)!\nO processamento "
                                              "não foi gravado. Confira o peso digitado e o Peso Bolsa Vazia do "
                                              "componente."));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=5")).toInt(), 0);
    // The 30 typed must not reach the processing row either; the seeded 330 g is still stored.
    QCOMPARE(valor(QStringLiteral("SELECT AFERESE_PESO FROM PROCESSAMENTO WHERE DOACAO=5")).toDouble(), 330.0);
}

// Donations self-excluded before processing: every component made for them
// is unusable from the start, and nothing on screen says why.
void tst_frmProcessamento::autoExcluidaMarcaComponentes()
{
    // Done before any window loads these donations, so the mark must follow from what the save
    // reads and not from something the user does.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO='Sim' WHERE CODIGO IN (4, 5)")));
    {
        frmProcessamento w(nullptr, &mCon);
        QVERIFY(w.CarregaDados(5));
        // Divided in two, the apheresis gives two stock rows; with the one aliquot entered for
        // donation 4 in the next block, three are expected in all.
        w.dcbAfeDivisao->setCurrentText(QStringLiteral("Dupla"));
        QVERIFY(w.Grava());
    }
    {
        frmProcessamento w(nullptr, &mCon);
        QVERIFY(w.CarregaDados(4));
        const QStringList valores{QStringLiteral("0,50"), QStringLiteral("100"), QStringLiteral("110"),
                                  QStringLiteral("2")};
        // The four boxes make up one aliquot, which cmdOk stores at once without a save of the
        // whole window. That is a second way for components to be created, and it must set the
        // mark as well.
        for (int i = 0; i < 4; ++i)
            w.txtSTValor[i]->setText(valores.at(i));
        w.cmdOk->click();
    }
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO IN (4, 5)")).toInt(), 3);
    // Same count as above with the condition added, so none of the three escaped the mark.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO IN (4, 5) AND "
                                  "SITUACAO='Inutilizado'")).toInt(),
             3);
    // Others' components stay as they were.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE SITUACAO IS NOT NULL AND "
                                  "DOACAO NOT IN (4, 5)")).toInt(),
             0);
    // "xclus" occurs in the word for exclusion whatever its capital letter and stops before the
    // accented part, so one search covers the different spellings.
    for (const TestEnv::Message &caixa : std::as_const(mLog))
        QVERIFY2(!caixa.text.contains(QStringLiteral("xclus"), Qt::CaseInsensitive), qPrintable(caixa.text));
}

void tst_frmProcessamento::validaDados()
{
    QFETCH(int, doacao);
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QString, mensagem);
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(doacao));
    if (!campo.isEmpty()) {
        // Boxes are found by object name, and the check after it stops a mistyped name in a row
        // from crashing the test.
        auto *e = w.findChild<QLineEdit *>(campo);
        QVERIFY(e);
        e->setText(texto);
    }
    // ValidaDados is called directly, with no save, and setText does not emit editingFinished. It
    // therefore has to judge the raw text, such as "0900", before any box has reformatted it.
    QCOMPARE(w.ValidaDados(), mensagem.isEmpty());
    if (!mensagem.isEmpty())
        QCOMPARE(mLog.last().text, mensagem);
}

// "1.000" typed is a thousand, in a bound box and in an aliquot's volumes
// alike.
void tst_frmProcessamento::milharesGravados_data()
{
    QTest::addColumn<int>("doacao");
    QTest::addColumn<QString>("caixa"); // an aliquot's box is entered with cmdOk
    QTest::addColumn<QString>("consulta");
    // Goes the way of a box tied to a column, read and stored by Grava.
    QTest::newRow("Volume Produzido") << 5 << "txtVolProduzido"
                                      << "SELECT VOLUME_PRODUZIDO FROM COLETA WHERE DOACAO=5";
    // Goes the other way, through the aliquot entry and cmdOk, which has its own reading of
    // numbers. MAX picks the value without knowing the new row's code, as the aliquot is the only
    // one of the donation.
    QTest::newRow("Células CD34") << 4 << "txtSTValor(3)"
                                  << "SELECT MAX(CELULAS_CD34) FROM BOLSA_ESTOQUE WHERE DOACAO=4";
}

void tst_frmProcessamento::milharesGravados()
{
    QFETCH(int, doacao);
    QFETCH(QString, caixa);
    QFETCH(QString, consulta);
    Mensagens::setHook({}); // any box fails the test at once
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(doacao));
    auto *e = w.findChild<QLineEdit *>(caixa);
    QVERIFY(e);
    // The other three boxes of the aliquot need valid volumes first, or the entry would be refused
    // before the count under test is read.
    if (caixa.startsWith(QLatin1String("txtSTValor"))) {
        const QStringList volumes{QStringLiteral("0,50"), QStringLiteral("100"), QStringLiteral("110")};
        for (int i = 0; i < 3; ++i)
            w.txtSTValor[i]->setText(volumes.at(i));
        e->setText(QStringLiteral("1.000"));
        w.cmdOk->click();
    } else {
        e->setText(QStringLiteral("1.000"));
        QVERIFY(w.Grava());
    }
    QCOMPARE(valor(consulta).toDouble(), 1000.0);
}

// Every hour box shows its form while empty; four digits typed are hours
// and minutes, shown so as the box is left and saved as that time.
void tst_frmProcessamento::horaEmQuatroDigitos()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(3));
    for (QLineEdit *caixa : {w.txtHoraInicio, w.txtHoraTermino, w.txtHoraProcessamento, w.txtHoraFinal})
        QCOMPARE(caixa->placeholderText(), QStringLiteral("hh:mm"));
    // Focus and selection come first, so that the digits replace the loaded time instead of being
    // added to it.
    w.txtHoraTermino->setFocus();
    w.txtHoraTermino->selectAll();
    TestEnv::digita(w.txtHoraTermino, QStringLiteral("0830"), TestEnv::Entrada::Digitada);
    // Emitted by hand to stand for leaving the box; this is the moment when "0830" becomes
    // "08:30".
    emit w.txtHoraTermino->editingFinished();
    QCOMPARE(w.txtHoraTermino->text(), QStringLiteral("08:30"));
    QVERIFY2(w.Grava(), qPrintable(mLog.isEmpty() ? QString() : mLog.last().text));
    // Turns the stored time into one number, 8 × 100 + 30 = 830, which avoids depending on how a
    // time column is written as text.
    QCOMPARE(valor(QStringLiteral("SELECT EXTRACT(HOUR FROM HORA_TERMINO) * 100 + EXTRACT(MINUTE FROM HORA_TERMINO) "
                                  "FROM COLETA WHERE DOACAO=3")).toInt(),
             830);
}

void tst_frmProcessamento::homogeneizadorDizOQueAceita_data()
{
    // What is typed, which may differ from what the box lets in; the next column holds what is
    // left on screen.
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<QString>("mensagem"); // empty: passes
    QTest::newRow("um algarismo") << "7" << "7" << "";
    QTest::newRow("dois") << "12" << "12" << "";
    // The third digit is dropped without a message, so 123 leaves 12, which is valid.
    QTest::newRow("três: o terceiro não entra") << "123" << "12" << "";
    QTest::newRow("letras não entram") << "a1b" << "1" << "";
    QTest::newRow("sinal não entra") << "-3" << "3" << "";
    // Zero can be typed, since the box limits only characters and length; the range from 1 is
    // enforced later by ValidaDados.
    QTest::newRow("zero") << "0" << "0" << "Homogeneizador inválido!";
}

// The homogeniser box says what it takes (the mixer's number, 1 to 99) and
// takes nothing else.
void tst_frmProcessamento::homogeneizadorDizOQueAceita()
{
    QFETCH(QString, teclas);
    QFETCH(QString, mostrado);
    QFETCH(QString, mensagem);
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(3));
    QCOMPARE(w.txtHomogeneizador->placeholderText(), QStringLiteral("1 a 99"));
    QVERIFY(w.txtHomogeneizador->toolTip().contains(QStringLiteral("1 a 99")));
    // Sent as typed input because setText ignores a line edit's validator and would let letters
    // and signs through.
    TestEnv::digita(w.txtHomogeneizador, teclas, TestEnv::Entrada::Digitada);
    QCOMPARE(w.txtHomogeneizador->text(), mostrado);
    QCOMPARE(w.ValidaDados(), mensagem.isEmpty());
    if (!mensagem.isEmpty())
        QCOMPARE(mLog.last().text, mensagem);
}

void tst_frmProcessamento::divisaoEComponentes()
{
    // Changes the bag that collection 3 refers to, while the donation's own TIPO_BOLSA stays
    // 'Tripla'. The result "Dupla" below shows that the division is taken from the bag.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA SET TIPO='Dupla' WHERE CODIGO=2")));
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(3));
    QCOMPARE(w.DivisaoBolsa(), QStringLiteral("Dupla"));
    // A double bag yields red cells and plasma, so the plasma frame is open while platelets are
    // locked, down to the weight box itself.
    QVERIFY(w.fraPlasma->isEnabled());
    QVERIFY(!w.fraPlaquetas->isEnabled());
    QVERIFY(!w.txtCampo[3]->isEnabled());
    // Read at the load only: ticked, the next load takes the bag as triple.
    w.chkBolsaTripla->setChecked(true);
    // Ticking the box changes nothing for the donation on screen; only the reload below applies
    // it.
    QCOMPARE(w.DivisaoBolsa(), QStringLiteral("Dupla"));
    QVERIFY(w.CarregaDados(3));
    QCOMPARE(w.DivisaoBolsa(), QStringLiteral("Tripla"));
    QVERIFY(w.fraPlaquetas->isEnabled());
    QVERIFY(w.fraCrioprecipitado->isEnabled());

    // Platelets or cryoprecipitate, never both.
    w.txtCampo[4]->setText(QStringLiteral("60"));
    QVERIFY(!w.fraCrioprecipitado->isEnabled());
    w.txtCampo[4]->clear();
    // Clearing the platelet weight opens both frames again. Without that, a weight typed in the
    // wrong one could not be moved to the other.
    QVERIFY(w.fraCrioprecipitado->isEnabled() && w.fraPlaquetas->isEnabled());
    w.txtCampo[5]->setText(QStringLiteral("40"));
    QVERIFY(!w.fraPlaquetas->isEnabled());
    // Units follow the weights on Enter.
    QTest::keyClick(w.txtCampo[5], Qt::Key_Return);
    // Red cells, plasma and cryoprecipitate make three units.
    QCOMPARE(w.lblSangueTotalUDS->text(), QStringLiteral("3"));
}

// On the registers db/create seeds, closing a triple bag stores every unit
// the window counts, whichever plasma type of the list is chosen. A unit no
// register component takes refuses the close, naming it: nothing is stored
// and the processing stays open.
void tst_frmProcessamento::plasmaDeCadaTipo_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("crio");
    QTest::addColumn<QString>("cadastro"); // a change of the register first
    // The component codes expected in stock, in ascending order. Left null, it means that the
    // close must be refused.
    QTest::addColumn<QString>("componentes");
    QTest::newRow("PFC") << "PFC" << false << QString() << "2,3,6";
    // Cryoprecipitate takes the place of platelets, so component 11 stands where the other rows
    // have 6.
    QTest::newRow("PIC, with cryoprecipitate") << "PIC" << true << QString() << "2,5,11";
    // Plasma is matched by its SIGLA. With component 3 renamed to 'PF', nothing answers to PFC
    // although three units are announced.
    QTest::newRow("PC") << "PC" << false << QString() << "2,4,6";
    QTest::newRow("a type no component names")
        << "PFC" << false << "UPDATE COMPONENTE_SANGUINEO SET SIGLA='PF' WHERE CODIGO=3" << QString();
    // Platelets are matched by description, so changing the wording of component 6 leaves that
    // unit without a component.
    QTest::newRow("no platelet component")
        << "PFC" << false << "UPDATE COMPONENTE_SANGUINEO SET DESCRICAO='CONCENTRADO PLAQUETARIO' WHERE CODIGO=6"
        << QString();
}

void tst_frmProcessamento::plasmaDeCadaTipo()
{
    QFETCH(QString, tipo);
    QFETCH(bool, crio);
    QFETCH(QString, cadastro);
    QFETCH(QString, componentes);
    // The register is changed before the window exists, so the window has no chance to have read
    // the old names.
    if (!cadastro.isEmpty())
        QVERIFY2(mCon.Execute(cadastro), qPrintable(mCon.lastError()));
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(3));
    w.dcbPlasmaTipo->setBoundText(tipo);
    // The seeds give donation 3 platelets of 60 g. They are cleared first because the two products
    // exclude each other and the cryoprecipitate frame stays locked until then.
    if (crio) {
        w.txtCampo[4]->clear();
        w.txtCampo[5]->setText(QStringLiteral("40"));
    }
    // Enter goes to the box that holds the weight, which makes the window count the units again.
    QTest::keyClick(w.txtCampo[crio ? 5 : 4], Qt::Key_Return);
    QCOMPARE(w.lblSangueTotalUDS->text(), QStringLiteral("3"));
    responde(QMessageBox::Yes);
    w.cmdConferir->click();
    const QString guardados = valor(QStringLiteral("SELECT LIST(C, ',') FROM (SELECT COMPONENTE_SANGUINEO AS C FROM "
                                                   "BOLSA_ESTOQUE WHERE DOACAO=3 ORDER BY 1)"))
                                  .toString();
    // On success the stored rows must match the count announced on screen: three codes, and 3 in
    // SANGUE_TOTAL_UDS.
    if (!componentes.isEmpty()) {
        QCOMPARE(guardados, componentes);
        QCOMPARE(fase(3), QStringLiteral("Aguardando Sorologia"));
        QCOMPARE(valor(QStringLiteral("SELECT SANGUE_TOTAL_UDS FROM PROCESSAMENTO WHERE DOACAO=3")).toInt(), 3);
        return;
    }
    // The unit the message must name follows from the register row that was altered: component 3
    // is the plasma, and the other case is the platelets.
    const QString unidade = cadastro.contains(QLatin1String("CODIGO=3")) ? QStringLiteral("Plasma PFC")
                                                                         : QStringLiteral("Concentrado de Plaquetas");
    QVERIFY(!mLog.isEmpty());
    QCOMPARE(mLog.last().text, QStringLiteral("Nenhum componente do cadastro de Componente Sanguíneo corresponde à "
                                              "unidade %1!\nO processamento não foi gravado. Acerte a descrição ou "
                                              "a sigla do componente no cadastro.")
                                   .arg(unidade));
    // LIST over no rows gives null, which reads as an empty text: not even the units that did have
    // a component were stored.
    QCOMPARE(guardados, QString());
    QCOMPARE(fase(3), QStringLiteral("Processamento"));
    QVERIFY(valor(QStringLiteral("SELECT HORA_FINAL FROM PROCESSAMENTO WHERE DOACAO=3")).isNull());
    QVERIFY(!w.Encerrando());
}

// Each unit the weights announce is one bag in stock. A component a site
// registers beside the seeded one that takes the same unit equally would
// store the unit twice: the save is refused naming both and the register,
// and leaves the processing and its stock as they were. Once the register
// names one component, the same window saves. One the site makes later from
// the unit (washed red cells) leaves the unit to the seeded one: it saves.
void tst_frmProcessamento::umComponentePorUnidade_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("cadastro");
    QTest::addColumn<QString>("unidade");
    // The components the refusal must list, as code and description; empty means that the new
    // component is no rival and the save goes through.
    QTest::addColumn<QString>("nomes");
    // The correction to the register that leaves one component for the unit.
    QTest::addColumn<QString>("acerto");
    QTest::addColumn<QString>("componentes");
    // The new component always gets code 12; the four places are its description, shelf life,
    // density and SIGLA, in that order.
    const QString insere = QStringLiteral(
        "INSERT INTO COMPONENTE_SANGUINEO (CODIGO, CODIGO_SHT, DESCRICAO, PRAZO_VALIDADE, DENSIDADE, SIGLA) "
        "VALUES (12, '12', '%1', %2, %3, '%4')");
    // Both components carry SIGLA 'PC', so the plasma unit fits 4 and 12 alike. Renaming the
    // second to 'PCO' settles it.
    QTest::newRow("a common plasma beside the normal one, both PC")
        << "PC" << insere.arg(QStringLiteral("PLASMA COMUM"), QStringLiteral("1825"), QStringLiteral("1.026"),
                              QStringLiteral("PC"))
        << "Plasma PC" << "4 - PLASMA NORMAL, 12 - PLASMA COMUM"
        << "UPDATE COMPONENTE_SANGUINEO SET SIGLA='PCO' WHERE CODIGO=12" << "2,4,6";
    // The description differs from the seeded one in capitals only and the SIGLA is another, so
    // the rivalry shows that descriptions are compared without regard to case.
    QTest::newRow("red cells registered twice")
        << "PFC" << insere.arg(QStringLiteral("Concentrado de HEMÁCIAS"), QStringLiteral("42"),
                               QStringLiteral("1.080"), QStringLiteral("CH2"))
        << "Concentrado de Hemácias" << "2 - CONCENTRADO DE HEMÁCIAS, 12 - Concentrado de HEMÁCIAS"
        << "UPDATE COMPONENTE_SANGUINEO SET DESCRICAO='CH LAVADO' WHERE CODIGO=12" << "2,3,6";
    // This description begins with the full name of the red cells but goes on. It must not count
    // as a match, or registering a derived product would block every save with red cells.
    QTest::newRow("washed red cells beside the red cells")
        << "PFC" << insere.arg(QStringLiteral("CONCENTRADO DE HEMÁCIAS LAVADAS"), QStringLiteral("1"),
                               QStringLiteral("1.080"), QStringLiteral("CHL"))
        << "Concentrado de Hemácias" << QString() << QString() << "2,3,6";
}

void tst_frmProcessamento::umComponentePorUnidade()
{
    QFETCH(QString, tipo);
    QFETCH(QString, cadastro);
    QFETCH(QString, unidade);
    QFETCH(QString, nomes);
    QFETCH(QString, acerto);
    QFETCH(QString, componentes);
    // One text holding code, component, volume and expiry of each bag, so a single comparison
    // notices a row added, removed, renumbered or altered.
    const auto estoque = [this] {
        return valor(QStringLiteral("SELECT LIST(L, ';') FROM (SELECT CODIGO || ':' || COMPONENTE_SANGUINEO || ':' "
                                    "|| VOLUME || ':' || VENCIMENTO AS L FROM BOLSA_ESTOQUE WHERE DOACAO=3 "
                                    "ORDER BY CODIGO)"))
            .toString();
    };
    const auto guardados = [this] {
        return valor(QStringLiteral("SELECT LIST(C, ',') FROM (SELECT COMPONENTE_SANGUINEO AS C FROM "
                                    "BOLSA_ESTOQUE WHERE DOACAO=3 ORDER BY 1)"))
            .toString();
    };
    // The two weights this test changes later, as stored; a refused save must leave this text as
    // it was.
    const auto pesos = [this] {
        return valor(QStringLiteral("SELECT HEMACIAS_PESO || ':' || PLASMA_PESO_POS FROM PROCESSAMENTO "
                                    "WHERE DOACAO=3"))
            .toString();
    };
    // Counts the entries of any kind, because a refused save may leave none.
    const auto todosHistoricos = [this] {
        return valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=3")).toInt();
    };

    // Stored once on the seeded register: one component per unit.
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(3));
    w.dcbPlasmaTipo->setBoundText(tipo);
    // A normal save first, so that the refusal below has existing stock to protect, which is more
    // telling than an empty table.
    QVERIFY2(w.Grava(), qPrintable(mLog.isEmpty() ? QString() : mLog.last().text));
    QCOMPARE(guardados(), componentes);
    const QString antes = estoque();
    const QString pesosAntes = pesos();
    const int historicosAntes = todosHistoricos();

    // The site's component: one taking the unit equally refuses the next save
    // with new weights whole.
    QVERIFY2(mCon.Execute(cadastro), qPrintable(mCon.lastError()));
    // Loaded again after the register change, so the new component is there for this window from
    // the load on.
    QVERIFY(w.CarregaDados(3));
    // Red cells go from 300 to 310 and plasma from 200 to 210. With unchanged weights, an
    // untouched stock would not show whether the save had been refused.
    w.txtCampo[1]->setText(QStringLiteral("310"));
    w.txtCampo[3]->setText(QStringLiteral("210"));
    // Emptied so that the last message checked below can only come from the next save.
    mLog.clear();
    if (!nomes.isEmpty()) {
        QVERIFY(!w.Grava());
        QVERIFY(!mLog.isEmpty());
        QCOMPARE(mLog.last().text, QStringLiteral("A unidade %1 corresponde a mais de um componente do cadastro de "
                                                  "Componente Sanguíneo (%2)!\nO processamento não foi gravado. "
                                                  "Acerte a descrição ou a sigla dos componentes no cadastro para que "
                                                  "um só corresponda à unidade.")
                                       .arg(unidade, nomes));
        QCOMPARE(estoque(), antes);
        QCOMPARE(pesos(), pesosAntes);
        QCOMPARE(todosHistoricos(), historicosAntes);
        QCOMPARE(fase(3), QStringLiteral("Processamento"));
        // The close is refused alike and leaves the processing open.
        responde(QMessageBox::Yes);
        // The close reaches the save by another path, so it has to meet the same check.
        w.cmdConferir->click();
        QCOMPARE(estoque(), antes);
        QCOMPARE(fase(3), QStringLiteral("Processamento"));
        QVERIFY(valor(QStringLiteral("SELECT HORA_FINAL FROM PROCESSAMENTO WHERE DOACAO=3")).isNull());
        // The register made right.
        QVERIFY2(mCon.Execute(acerto), qPrintable(mCon.lastError()));
    }

    // The same typing saves, one row per unit, the rows keeping their codes.
    QVERIFY2(w.Grava(), qPrintable(mLog.isEmpty() ? QString() : mLog.last().text));
    // Reached in the refused rows after the correction, with no reload and no retyping, and
    // directly in the row without a rival.
    QCOMPARE(guardados(), componentes);
    QCOMPARE(valor(QStringLiteral("SELECT HEMACIAS_PESO FROM PROCESSAMENTO WHERE DOACAO=3")).toDouble(), 310.0);
    QStringList codigos;
    // The code is the part before the first colon of each entry, the way estoque builds it.
    for (const QString &linha : antes.split(QLatin1Char(';')))
        codigos << linha.section(QLatin1Char(':'), 0, 0);
    // The codes must match those of the first save although volumes changed: bags already labelled
    // keep their numbers.
    QCOMPARE(valor(QStringLiteral("SELECT LIST(C, ';') FROM (SELECT CODIGO AS C FROM BOLSA_ESTOQUE WHERE DOACAO=3 "
                                  "ORDER BY CODIGO)"))
                 .toString(),
             codigos.join(QLatin1Char(';')));
}

void tst_frmProcessamento::estados_data()
{
    QTest::addColumn<int>("doacao");
    // Becomes gUsuario; the one row with user 1 is the administrator.
    QTest::addColumn<int>("usuario");
    QTest::addColumn<QString>("letras");
    // Whether the frame's release action is enabled, which decides if the release button may show.
    QTest::addColumn<bool>("libera");
    // One digit for each item in the order given, 1 for available. "1101000" for donation 1 reads:
    // save, close and collection are open, the release button is hidden, and processing,
    // components and printing are locked.
    QTest::addColumn<QString>("esperado"); // salvar conferir libera coleta processamento componentes imprimir
    QTest::newRow("nada carregado") << 0 << 2 << "ICAEP" << false << "0000000";
    QTest::newRow("nada carregado, com liberação") << 0 << 2 << "ICAEP" << true << "0010000";
    QTest::newRow("aguardando processamento") << 1 << 2 << "ICAEP" << false << "1101000";
    // Without the right to change, the save and the close fall away while the collection frame
    // stays enabled.
    QTest::newRow("sem direito de alterar") << 1 << 2 << "ICEP" << false << "0001000";
    QTest::newRow("processamento, tripla") << 3 << 2 << "ICAEP" << false << "1101111";
    QTest::newRow("processamento, sem imprimir") << 3 << 2 << "ICAE" << false << "1101110";
    QTest::newRow("aguardando sorologia") << 7 << 2 << "ICAEP" << false << "0000111";
    // Compared with the row above, the release button and the collection open up, but the save
    // stays locked, as nothing has been released yet.
    QTest::newRow("aguardando sorologia, administrador") << 7 << 1 << "ICAEP" << true << "0011111";
    QTest::newRow("encerrada") << 6 << 2 << "ICAEP" << false << "1101101";
    QTest::newRow("célula-tronco") << 4 << 2 << "ICAEP" << false << "1101100";
    QTest::newRow("aférese") << 5 << 2 << "ICAEP" << false << "1101111";
}

void tst_frmProcessamento::estados()
{
    QFETCH(int, doacao);
    QFETCH(int, usuario);
    QFETCH(QString, letras);
    QFETCH(bool, libera);
    QFETCH(QString, esperado);
    gUsuario = usuario;
    direitos(letras);
    // User, rights and this action are all set before the window is built, so it starts out with
    // them.
    mFrame->acao(frmProcessamento::itemLibera)->setEnabled(libera);
    frmProcessamento w(nullptr, &mCon);
    // Donation 0 stands for a window opened with nothing loaded.
    if (doacao > 0)
        QVERIFY(w.CarregaDados(doacao));
    // Called by hand because the window is not shown here; the frame's menu is checked right after
    // it.
    w.aoAtivar();
    const auto b = [](bool v) { return v ? QLatin1Char('1') : QLatin1Char('0'); };
    QString real;
    real += b(mFrame->acao(QStringLiteral("mnuArqSalvar"))->isEnabled());
    real += b(w.cmdConferir->isEnabled());
    real += b(!w.cmdLiberaGravacao->isHidden());
    real += b(w.fraColeta->isEnabled());
    real += b(w.fraProcessamento->isEnabled());
    // Two frames share this digit, since the components frame and the one for stem cells and
    // apheresis serve different kinds of collection.
    real += b(w.fraComponentes->isEnabled() || w.fraSCAferese->isEnabled());
    real += b(mFrame->acao(QStringLiteral("mnuArqImprimir"))->isEnabled());
    QCOMPARE(real, esperado);
    QVERIFY(!mFrame->acao(QStringLiteral("mnuArqExcluir"))->isEnabled());
    QCOMPARE(mFrame->acao(QStringLiteral("mnuArqNovo"))->isEnabled(), letras.contains(QLatin1Char('I')));
}

void tst_frmProcessamento::novo_data()
{
    QTest::addColumn<QStringList>("respostas");
    QTest::addColumn<int>("doacao");
    QTest::newRow("etiqueta") << QStringList{"20250000022"} << 2;
    // The label of donation 3 is 20250000033; the two digits read before it must be ignored.
    QTest::newRow("etiqueta lida com prefixo") << QStringList{"9920250000033"} << 3;
    QTest::newRow("número da triagem") << QStringList{"202500005"} << 5;
    // A short number is looked up as a stock code: 123 is a bag of donation 6.
    QTest::newRow("código do componente") << QStringList{"123"} << 6;
    // The pool number leads to its donation through the bag recorded with it, 1234567, which
    // belongs to donation 6.
    QTest::newRow("pool") << QStringList{"1000000001"} << 6;
    // Bag 555 exists in stock but came in through a loan and has no donation to process, so the
    // search must end with nothing loaded.
    QTest::newRow("bolsa recebida") << QStringList{"555"} << -1;
    QTest::newRow("cancelado") << QStringList{} << -1;
    QTest::newRow("zeros") << QStringList{"0000000000"} << -1;
}

void tst_frmProcessamento::novo()
{
    QFETCH(QStringList, respostas);
    // The donation the window must end up with, or -1 for none.
    QFETCH(int, doacao);
    // Donation 6's bag, rejected, discarded with its pool.
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) "
                                        "VALUES (1, 3, 1, 0, '2025-03-20')")));
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL) "
                                        "VALUES (1, 1234567, 1000000001)")));
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (1, 'VIZINHO')")));
    // The loan, its bag and the stock row are inserted in this order because each refers to the
    // one before it.
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO EMPRESTIMO (CODIGO, DATA, DOCUMENTO, BANCO_SANGUE) "
                                        "VALUES (1, '2025-03-01', 'DOC', 1)")));
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, DATA_COLETA, "
                                        "INICIAIS, SEGMENTO_BOLSA, TIPO_SANGUINEO) VALUES (1, 1, '99999999999', "
                                        "'2025-03-01', 'AB', 'S1', 11)")));
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, BOLSA_EMPRESTIMO, COMPONENTE_SANGUINEO, "
                                        "VENCIMENTO) VALUES (555, 1, 2, '2025-04-01')")));
    Roteiro roteiro;
    roteiro.respostas = respostas;
    // The installed dialog is a global pointer to a local object. The former one is put back
    // straight after the search, so nothing can reach roteiro once the test has ended.
    PesquisaBolsaDialogo *antes = PesquisaBolsaDialogo::instalar(&roteiro);
    frmProcessamento w(nullptr, &mCon);
    w.Novo();
    PesquisaBolsaDialogo::instalar(antes);
    QCOMPARE(w.CodigoDoacao(), doacao);
    if (doacao < 0) {
        // With no donation the window must be back in its blank state, with saving locked, and not
        // show part of a record.
        QCOMPARE(w.lblFase->text(), QStringLiteral("Aguardando..."));
        QVERIFY(!mFrame->acao(QStringLiteral("mnuArqSalvar"))->isEnabled());
    }
}

void tst_frmProcessamento::aliquotas()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(4));
    QCOMPARE(w.axgBolsa->rows(), 0);
    // A total of zero is shown without a digit before the comma.
    QCOMPARE(w.labTotais[0]->text(), QStringLiteral(",00"));
    // Fills the four boxes in order and confirms, which either stores one aliquot or shows one
    // refusal.
    const auto entra = [&](const QStringList &v) {
        for (int i = 0; i < 4; ++i)
            w.txtSTValor[i]->setText(v.at(i));
        w.cmdOk->click();
    };
    // A text that is not a number is refused by the box's own message.
    entra({"12x", "100", "110", "2"});
    QCOMPARE(mLog.last().text, QStringLiteral("Volume de DMSO inválido!"));
    // A volume of zero is refused as well as a text that is no number; box 0 is the DMSO volume
    // and box 1 the collection volume, as the two messages tell.
    entra({"0,50", "0", "110", "2"});
    QCOMPARE(mLog.last().text, QStringLiteral("Volume de Coleta inválido!"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=4")).toInt(), 0);

    // Comma and point both serve as the decimal mark here: "110,5" and "2.5" are accepted alike.
    entra({"0,50", "100", "110,5", "2.5"});
    entra({"12,50", "90", "100", "1"});
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=4")).toInt(), 2);
    // Each aliquot counts as a unit in the processing row straight away; the seed had 0 and no
    // Grava is called.
    QCOMPARE(valor(QStringLiteral("SELECT SANGUE_TOTAL_UDS FROM PROCESSAMENTO WHERE DOACAO=4")).toInt(), 2);
    QCOMPARE(w.lblSangueTotalUDS->text(), QStringLiteral("2"));
    QCOMPARE(valor(QStringLiteral("SELECT MIN(VOLUME_DMSO) FROM BOLSA_ESTOQUE WHERE DOACAO=4")).toDouble(), 0.5);
    // The seeds give the component with SIGLA 'CPH' a shelf life of 365 days: 10 March 2025 plus
    // 365 days is 10 March 2026.
    QCOMPARE(valor(QStringLiteral("SELECT MIN(VENCIMENTO) FROM BOLSA_ESTOQUE WHERE DOACAO=4")).toDate(),
             QDate(2026, 3, 10));
    // 0,50 + 12,50 = 13,00 in the first column, and 110,50 + 100 = 210,50 in the third.
    QCOMPARE(w.labTotais[0]->text(), QStringLiteral("13,00"));
    QCOMPARE(w.labTotais[2]->text(), QStringLiteral("210,50"));

    // Change the first one: its volumes, not its expiry.
    const int primeira = valor(QStringLiteral("SELECT MIN(CODIGO) FROM BOLSA_ESTOQUE WHERE DOACAO=4")).toInt();
    // Rows are counted from 1 and the first holds the lowest code. The click is emitted by hand
    // because setting the row does not stand for the user choosing it.
    w.axgBolsa->setRow(1);
    emit w.axgBolsa->Click();
    // From here cmdOk changes this aliquot instead of adding one, which is why the count below
    // must still be 2.
    QCOMPARE(w.CodigoAliquota(), primeira);
    QCOMPARE(w.txtSTValor[0]->text(), QStringLiteral("0,50"));
    w.txtSTValor[0]->setText(QStringLiteral("1,5"));
    w.cmdOk->click();
    QCOMPARE(valor(QStringLiteral("SELECT VOLUME_DMSO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {primeira}).toDouble(), 1.5);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=4")).toInt(), 2);
    // Back to -1 after the change, so that the next entry is a new aliquot and does not overwrite
    // this one.
    QCOMPARE(w.CodigoAliquota(), -1);

    // A released aliquot is not deleted; another one is.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=5, CONFERENCIA2=6 WHERE CODIGO=?"),
                         {primeira}));
    // Deleting asks for confirmation; with Yes given, only the release can be what keeps the first
    // aliquot.
    responde(QMessageBox::Yes);
    w.axgBolsa->setRow(1);
    emit w.axgBolsa->Click();
    w.cmdExcluir->click();
    QCOMPARE(mLog.last().text, QStringLiteral("Não foi possível excluir a bolsa!"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=4")).toInt(), 2);
    w.axgBolsa->setRow(2);
    emit w.axgBolsa->Click();
    w.cmdExcluir->click();
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=4")).toInt(), 1);
    // The unit count goes down with the deletion, as it went up with each entry.
    QCOMPARE(valor(QStringLiteral("SELECT SANGUE_TOTAL_UDS FROM PROCESSAMENTO WHERE DOACAO=4")).toInt(), 1);
    QCOMPARE(w.axgBolsa->rows(), 1);
}

void tst_frmProcessamento::etiquetas()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(6));
    w.Imprimir(true);
    QVERIFY2(QFile::exists(mFrame->pdf), qPrintable(mLog.isEmpty() ? QString() : mLog.last().text));
    QString texto;
    // The option keeps the words of a line together as printed, which the search for the
    // registration and the category on one line needs.
    QCOMPARE(TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), mFrame->pdf, QStringLiteral("-")},
                          &texto), 0);
    // The registration joins the donor's CODIGO_NR 45 and CODIGO_ANO 9, the latter filled to two
    // digits, and the category is printed in capitals.
    QVERIFY2(texto.contains(QStringLiteral("Registro: 45.09 - Categoria: ESPECÍFICA")), qPrintable(texto));
    // The expiry of bag 123, seeded as 2025-04-14, in the Brazilian order of day and month.
    QVERIFY(texto.contains(QStringLiteral("14/04/2025")));
    QVERIFY(texto.contains(QStringLiteral("SANGUE TOTAL")));
    QVERIFY(texto.contains(QStringLiteral("CPDA-1")));
    const QString base = mDir->filePath(QStringLiteral("pagina"));
    // The bar code reader works on pictures, so the pages are first drawn at 300 dots per inch.
    QCOMPARE(TestEnv::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"),
                                                       QStringLiteral("-png"), mFrame->pdf, base}), 0);
    QStringList lidos;
    // Sorted by name to keep the order of the pages, on which the comparison of the codes below
    // relies.
    const QStringList paginas = QDir(mDir->path()).entryList({QStringLiteral("pagina*.png")}, QDir::Files, QDir::Name);
    // One page for each of the two components donation 6 has in stock.
    QCOMPARE(paginas.size(), 2);
    for (const QString &p : paginas) {
        QString saida;
        QCOMPARE(TestEnv::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                          mDir->filePath(p)}, &saida), 0);
        lidos << saida.trimmed().split(QLatin1Char('\n')).last();
    }
    // Codes shorter than six digits are filled with zeros, so 123 becomes 000123, while 1234567 is
    // longer and stays as it is.
    QCOMPARE(lidos, (QStringList{QStringLiteral("000123"), QStringLiteral("1234567")}));

    // Without a category of those two, only the registration.
    QVERIFY(mCon.Execute(QStringLiteral("UPDATE DOACAO SET CATEGORIA='' WHERE CODIGO=6")));
    // Removed so that the next reading cannot succeed on the earlier file. The window is not
    // loaded again, so the changed category has to be read at printing time.
    QFile::remove(mFrame->pdf);
    w.Imprimir(true);
    QCOMPARE(TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &texto), 0);
    QVERIFY(texto.contains(QStringLiteral("Registro: 45.09")));
    QVERIFY(!texto.contains(QStringLiteral("Categoria")));

    // A donation without stock components prints nothing.
    QVERIFY(w.CarregaDados(2));
    // The seeds give donation 2 no stock rows.
    w.Imprimir(false);
    QCOMPARE(mLog.last().text, QStringLiteral("Não existem dados para a impressão!"));
}

/** The units produced read as a value in a box of its own, apart from the
 *  caption that follows on the line ("Ocorrências"), not run into it. */
void tst_frmProcessamento::unidadesSeparadasDaLegenda()
{
    frmProcessamento w(nullptr, &mCon);
    QVERIFY(w.CarregaDados(1));
    w.lblSangueTotalUDS->setText(QStringLiteral("1"));
    // A fixed size makes the distances measured below independent of the default size of the
    // window.
    w.resize(1366, 700);
    w.show();
    // The layout places the labels for good only once the window is shown, so positions read
    // before that would mean nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QLabel *ocorrencias = nullptr;
    for (QLabel *l : w.fraProcessamento->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("Ocorrências"))
            ocorrencias = l;
    // Should the caption be reworded, the test stops here instead of following a null pointer.
    QVERIFY(ocorrencias);
    // Hides the helper method of the same name for the rest of this test.
    QLabel *valor = w.lblSangueTotalUDS;
    QVERIFY(valor->frameShape() != QFrame::NoFrame);
    // Both labels are measured in the coordinates of the window, because their own positions are
    // relative to parents that may differ.
    const QRect caixa(valor->mapTo(&w, QPoint(0, 0)), valor->size());
    const int legenda = ocorrencias->mapTo(&w, QPoint(0, 0)).x();
    // QRect::right() is the last pixel inside the box. A box ending at 139 therefore needs the
    // caption to start at 145 or later, which leaves five pixels free between them.
    QVERIFY2(legenda - caixa.right() >= 6,
             qPrintable(QStringLiteral("box ends at %1, caption starts at %2").arg(caixa.right()).arg(legenda)));
    // Room for two digits inside the frame, counted on both sides, so that a count of ten or more
    // would not be cut off.
    QVERIFY(caixa.width() >= valor->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 2 * valor->frameWidth());
}

// Makes a main with a full QApplication, which widgets require. The moc output is included below
// because the class with Q_OBJECT is declared in a .cpp and not in a header.
QTEST_MAIN(tst_frmProcessamento)
#include "tst_frmProcessamento.moc"
