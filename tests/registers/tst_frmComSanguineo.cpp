/*
 * Drives the blood component register as a user would, then compares the message boxes raised, the
 * window's state and the rows in the database. A test opens the window through the main frame,
 * fills boxes and grid cells with the helpers, saves or deletes, and reads back caixas and the
 * tables. One session and its database serve the whole run: between tests only the recorded boxes
 * and the reply are reset, so stored data carries over and some expected codes depend on the order
 * of the slots. In the grid, row 0 holds the headings and the last row is an empty one for the
 * next pair, so rows() is the number of pairs plus one.
 */
#include "app/WindowRegistry.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "registers/frmComSanguineo.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <utility>

using TestEnv::SessaoDeTeste;

namespace {

/** Chooses a blood type in a grid cell as the user does: the cell's list,
 *  the entry, Enter. */
void escolhe(axgrid *g, int linha, int coluna, const QString &tipo)
{
    // Rows and columns count from 1 for data; column 1 is the recipient's type and column 2 the
    // donor's. A QVERIFY that fails in here returns from this helper only: the test is marked as
    // failed, but the caller goes on with its next step.
    g->EditCell(linha, coluna);
    QListWidget *lista = g->List1();
    QVERIFY(lista->isVisible());
    const QList<QListWidgetItem *> achados = lista->findItems(tipo, Qt::MatchExactly);
    // Must come before first(), which may not be called on an empty list; the type looked for is
    // printed, so a wrong label is easy to tell from a list that did not open.
    QVERIFY2(!achados.isEmpty(), qPrintable(tipo));
    lista->setCurrentItem(achados.first());
    QTest::keyClick(lista, Qt::Key_Return);
    // Enter has to close the list as well as take the entry, or the next EditCell would start with
    // the previous list still open.
    QVERIFY(!lista->isVisible());
}

// Sets boxes 0 to 2 and the compatibility test's choice, which is enough for Salvar to accept a
// new component. The other boxes are left alone, so a test can type into 4, 5, 6 or 8 and know
// that a refusal comes from its own text.
void preenche(frmComSanguineo &w, const QString &descricao, const QString &teste)
{
    w.txtCampo(0)->setText(QStringLiteral("77"));
    w.txtCampo(1)->setText(descricao);
    w.txtCampo(2)->setText(QStringLiteral("30"));
    // An empty teste leaves nothing chosen. findText also gives -1 for a text the combo lacks, so
    // a misspelt choice ends up the same way and shows only when the save is refused.
    w.dcbConclusao->setCurrentIndex(teste.isEmpty() ? -1 : w.dcbConclusao->findText(teste));
}

// Deletes a row through the keyboard, so the grid's own question or refusal takes part. The
// question is answered with the session's resposta, and its text stays in caixas until the test
// clears it.
void teclaDelete(frmComSanguineo &w, int linha)
{
    // The current cell is set before the key is sent, because Delete carries no row of its own and
    // acts on the row the grid is on.
    w.axgCompatibilidade->setRow(linha);
    w.axgCompatibilidade->setCol(1);
    w.axgCompatibilidade->SetFocus();
    QTest::keyClick(w.axgCompatibilidade, Qt::Key_Delete);
}

} // namespace

/** The component register with its compatibility grid, over a fresh
 *  database: pairs added, changed and removed, saved with the component in
 *  one transaction; the code of a new component; the test's choice. */
class tst_frmComSanguineo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The session comes first and the windows are registered after it; abre() finds the
        // register by its menu name, so both must be done before the first test.
        mSessao = std::make_unique<SessaoDeTeste>();
        WindowRegistry::registerAll();
    }
    void cleanupTestCase()
    {
        // A test that stops at a failed check never reaches its w->close(). Windows left that way
        // are closed here while the session they work on still exists.
        mSessao->frame.area.closeAllSubWindows();
        mSessao.reset();
    }
    // Qt Test calls this before each test function and before each row of a data-driven one.
    // Without it a box from an earlier test would break the size checks, and the "No" set in the
    // grid test could leak into later deletions.
    void init()
    {
        mSessao->caixas.clear();
        mSessao->resposta = QMessageBox::Yes;
    }

    void abreNovoComUmaLinhaVazia();
    // Qt Test runs the slots in the order declared here. This test expects code 12 for its
    // component, so it has to stay ahead of the tests that save one and leave it stored.
    void gradeAdicionaAlteraExcluiEGrava();
    void excluidaSemGravarFicaNoBanco();
    void parRecusadoDesfazOComponente();
    void testarCompatibilidadeVazioRecusado();
    // Leaves codes 40, 41 and 42 in the table, so components saved by later tests are numbered
    // above them. Its own figures hold only while no earlier test stores a code greater than 40.
    void codigoNovoEmDuasEstacoes();
    void enterNaDescricaoMaiusculas();
    void semCodigoSHTWebSinalizado();
    void cabecalhosDaCompatibilidade();
    void medidasPossiveis_data();
    void medidasPossiveis();
    void doadoresReposicaoPossiveis_data();
    void doadoresReposicaoPossiveis();
    void gravaSobreAlterado_data();
    void gravaSobreAlterado();

private:
    // Opens the register by its menu name. The result is null when the frame returns no window or
    // one of another class, which is why callers check it with QVERIFY before use.
    frmComSanguineo *abre()
    {
        auto *w = dynamic_cast<frmComSanguineo *>(mSessao->frame.abreJanela(QStringLiteral("mnuParProComSanguineo")));
        return w;
    }
    // Counts the pairs stored for a component, not those on the grid; comparing the two shows
    // whether a change has been saved yet.
    int pares(int componente) const
    {
        return mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO=?"),
                              {componente})
            .toInt();
    }
    // Gives a stored pair as recipient code, ">", donor code: recipient A - Positivo with donor O
    // - Positivo reads "21>11". A code no longer in the table gives an empty string, which the
    // tests use as proof of removal.
    QString par(int codigo) const
    {
        return mSessao->valor(QStringLiteral("SELECT TIPO_SANGUINEO_RECEPTOR || '>' || TIPO_SANGUINEO_DOADOR FROM "
                                             "COMPATIBILIDADE_CS WHERE CODIGO=?"),
                              {codigo})
            .toString();
    }

    // Holds the main frame, the database, the recorded boxes and the reply to questions. It is
    // created once and never renewed between tests.
    std::unique_ptr<SessaoDeTeste> mSessao;
};

/** Each column of the compatibility grid says whose blood type it holds,
 *  in one line its width shows whole. */
void tst_frmComSanguineo::cabecalhosDaCompatibilidade()
{
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    axgrid *g = w->axgCompatibilidade;
    QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("Tipo sanguíneo do receptor"));
    QCOMPARE(g->TextMatrix(0, 2), QStringLiteral("Tipo sanguíneo do doador"));
    // The headings must be measured in the grid's fixed-row font; another font would give a
    // different width and make the check meaningless. The margin counts twice, once for each side
    // of the text.
    const QFontMetrics medida(g->FontFixed());
    for (int c : {1, 2})
        QVERIFY2(g->ColWidth(c) >= medida.horizontalAdvance(g->TextMatrix(0, c)) + 2 * axgrid::MargemTexto,
                 qPrintable(g->TextMatrix(0, c)));
    w->close();
}

void tst_frmComSanguineo::abreNovoComUmaLinhaVazia()
{
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    // -1 marks a component that has not been stored yet; a save replaces it with a real code.
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(w->axgCompatibilidade->rows(), 1);
    // Row 1 is the only row and therefore also the empty last one. Delete there must be refused
    // with a notice, not a question, and the row must stay, since without it no pair could be
    // entered.
    teclaDelete(*w, 1);
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(mSessao->caixas.at(0).text, QStringLiteral("A última linha da tabela não pode ser eliminada!"));
    QCOMPARE(w->axgCompatibilidade->rows(), 1);
    w->close();
}

void tst_frmComSanguineo::gradeAdicionaAlteraExcluiEGrava()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    preenche(*w, QStringLiteral("CONCENTRADO TESTE"), QStringLiteral("Sim"));
    axgrid *g = w->axgCompatibilidade;
    // The two lists are read in step: index i makes the pair for grid row i + 1. The grid starts
    // with one row, so it must have added a new empty row after each pair before the loop can edit
    // the next.
    const QStringList receptores = {"O - Positivo", "A - Positivo", "A - Positivo", "AB - Positivo"};
    const QStringList doadores = {"O - Positivo", "O - Positivo", "A - Positivo", "AB - Negativo"};
    for (int i = 0; i < receptores.size(); ++i) {
        escolhe(g, i + 1, 1, receptores.at(i));
        escolhe(g, i + 1, 2, doadores.at(i));
    }
    QCOMPARE(g->rows(), 5);
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    // The first new component of the database follows the eleven shipped.
    const int codigo = w->codigoAtual();
    QCOMPARE(codigo, 12);
    QCOMPARE(s.valor(QStringLiteral("SELECT DESCRICAO FROM COMPONENTE_SANGUINEO WHERE CODIGO=12")).toString(),
             QStringLiteral("CONCENTRADO TESTE"));
    QCOMPARE(pares(codigo), 4);
    // Shown again with the pairs' own codes, and the empty row below.
    QCOMPARE(g->rows(), 5);
    // Keeps the database code of each row in its original order. Rows move up as others are
    // deleted, so later checks find a pair by this code and not by its position.
    QList<int> marcas;
    for (int r = 1; r <= 4; ++r) {
        marcas << g->RowBookmark(r).toInt();
        QVERIFY(marcas.last() > 0);
    }
    QCOMPARE(par(marcas.at(1)), QStringLiteral("21>11"));
    // A bookmark of 0 means the row has no stored pair behind it, as with the empty last row.
    QCOMPARE(g->RowBookmark(5).toInt(), 0);

    // Change the second pair, remove the third (a middle row) and the last.
    escolhe(g, 2, 2, QStringLiteral("O - Negativo"));
    teclaDelete(*w, 3);
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Deseja realmente excluir a compatibilidade? "));
    QCOMPARE(s.caixas.at(0).icon, QMessageBox::Question);
    QCOMPARE(g->rows(), 4);
    // With row 3 gone, the former row 4 moves up and must bring its own bookmark along. If
    // bookmarks stayed with positions, the next delete would remove the wrong pair from the
    // database.
    QCOMPARE(g->RowBookmark(3).toInt(), marcas.at(3));
    QCOMPARE(g->RowBookmark(4).toInt(), 0);
    // Nothing leaves the database before the save.
    QCOMPARE(pares(codigo), 4);
    // Row 3 is now the original fourth pair. Of the four pairs the first two remain, so rows()
    // drops from 4 to 3.
    teclaDelete(*w, 3);
    QCOMPARE(g->rows(), 3);
    QCOMPARE(g->RowBookmark(3).toInt(), 0);
    // "No" keeps the row.
    s.resposta = QMessageBox::No;
    teclaDelete(*w, 1);
    QCOMPARE(g->rows(), 3);
    s.resposta = QMessageBox::Yes;
    // The delete questions are still recorded at this point; they are cleared so that the check
    // after Salvar sees only boxes raised by the save.
    s.caixas.clear();
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(pares(codigo), 2);
    QCOMPARE(par(marcas.at(0)), QStringLiteral("11>11"));
    // Found under its old code, which shows that the changed pair was updated in place and not
    // deleted and inserted anew.
    QCOMPARE(par(marcas.at(1)), QStringLiteral("21>12"));
    QCOMPARE(par(marcas.at(2)), QString());
    QCOMPARE(par(marcas.at(3)), QString());
    QCOMPARE(g->rows(), 3);
    // The save must empty the list of removed pairs, or the next save would try to remove them
    // again.
    QCOMPARE(w->paresExcluidos(), QList<int>());

    // Deleting the component takes its pairs.
    s.caixas.clear();
    w->Excluir();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Deseja realmente excluir a informação?"));
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(pares(codigo), 0);
    w->close();
}

void tst_frmComSanguineo::excluidaSemGravarFicaNoBanco()
{
    SessaoDeTeste &s = *mSessao;
    // The red cells' own pairs in place of those a site starts with.
    QVERIFY(s.executa(QStringLiteral("DELETE FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO=2")));
    QVERIFY(s.executa(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, "
                                     "TIPO_SANGUINEO_DOADOR) VALUES (2, 11, 11)")));
    QVERIFY(s.executa(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, "
                                     "TIPO_SANGUINEO_DOADOR) VALUES (2, 21, 11)")));
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    // Finds the component by the start of its description and loads it; the two pairs inserted
    // above plus the empty row make the three rows expected.
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("CONCENTRADO DE HEM")));
    QCOMPARE(w->codigoAtual(), 2);
    QCOMPARE(w->axgCompatibilidade->rows(), 3);
    teclaDelete(*w, 1);
    QCOMPARE(w->axgCompatibilidade->rows(), 2);
    // The removed pair is only noted in the window. Closing without Salvar drops that note, so
    // both pairs must still be stored at the end.
    QCOMPARE(w->paresExcluidos().size(), 1);
    w->close();
    // Lets the events posted by the close run before the table is read, so that a write made while
    // closing would be noticed.
    QCoreApplication::processEvents();
    QCOMPARE(pares(2), 2);
}

void tst_frmComSanguineo::parRecusadoDesfazOComponente()
{
    SessaoDeTeste &s = *mSessao;
    // Inserted before the window opens so that the cell's list can offer it. The entry's label
    // joins group and factor, which gives "NR teste - NR".
    QVERIFY(s.executa(QStringLiteral("INSERT INTO TIPO_SANGUINEO (CODIGO, GRUPO, FATOR_RH) VALUES (50, 'NR teste', 'NR')")));
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    preenche(*w, QStringLiteral("COMPONENTE DESFEITO"), QStringLiteral("Não"));
    escolhe(w->axgCompatibilidade, 1, 1, QStringLiteral("O - Positivo"));
    escolhe(w->axgCompatibilidade, 1, 2, QStringLiteral("NR teste - NR"));
    // Another workstation removes the type meanwhile: the pair is refused.
    QVERIFY(s.executa(QStringLiteral("DELETE FROM TIPO_SANGUINEO WHERE CODIGO=50")));
    // Counted after the type is removed and right before the save, so that any difference
    // afterwards comes from the save alone.
    const int antes = s.valor(QStringLiteral("SELECT COUNT(*) FROM COMPONENTE_SANGUINEO")).toInt();
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Não foi possível incluir a compatibilidade!"));
    // The pair's failure must take the new component with it. An unchanged total, and no row with
    // this description, show that no component was left behind without its pairs.
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM COMPONENTE_SANGUINEO")).toInt(), antes);
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM COMPONENTE_SANGUINEO WHERE DESCRICAO=?"),
                     {QStringLiteral("COMPONENTE DESFEITO")})
                 .toInt(),
             0);
    // The window keeps what was typed, and a corrected save goes through.
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(w->txtCampo(1)->text(), QStringLiteral("COMPONENTE DESFEITO"));
    QCOMPARE(w->axgCompatibilidade->rows(), 2);
    // Only the refused donor is replaced; the recipient chosen before is still in row 1. As the
    // code stayed -1, the second Salvar stores a new component with this one pair.
    escolhe(w->axgCompatibilidade, 1, 2, QStringLiteral("O - Negativo"));
    s.caixas.clear();
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QVERIFY(w->codigoAtual() > 0);
    QCOMPARE(pares(w->codigoAtual()), 1);
    w->close();
}

void tst_frmComSanguineo::testarCompatibilidadeVazioRecusado()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    preenche(*w, QStringLiteral("SEM TESTE"), QString());
    QCOMPARE(w->dcbConclusao->currentIndex(), -1);
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).icon, QMessageBox::Critical);
    // preenche has filled the other boxes, so the missing choice is the one reason for refusal,
    // and the message must name that field.
    QVERIFY(s.caixas.at(0).text.contains(QStringLiteral("Testar Compatibilidade")));
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM COMPONENTE_SANGUINEO WHERE DESCRICAO='SEM TESTE'")).toInt(), 0);
    w->close();
}

void tst_frmComSanguineo::codigoNovoEmDuasEstacoes()
{
    SessaoDeTeste &s = *mSessao;
    // Another workstation stored a component by the greatest code plus one.
    auto outra = s.outraEstacao();
    QVERIFY(outra->Execute(QStringLiteral("INSERT INTO COMPONENTE_SANGUINEO (CODIGO, DESCRICAO, "
                                          "COMPATIBILIDADE_RECEPTOR) VALUES (40, 'OUTRA ESTACAO', 'Não')")));
    // Both windows are open before either saves. A code fixed on opening would be the same in
    // both; the expected 41 and 42 require each save to take the greatest code stored at that
    // moment, 40 and then 41, plus one.
    QPointer<frmComSanguineo> a = abre();
    QPointer<frmComSanguineo> b = abre();
    QVERIFY(a && b);
    preenche(*a, QStringLiteral("ESTACAO A"), QStringLiteral("Não"));
    preenche(*b, QStringLiteral("ESTACAO B"), QStringLiteral("Não"));
    a->Salvar();
    b->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(a->codigoAtual(), 41);
    QCOMPARE(b->codigoAtual(), 42);
    a->close();
    b->close();
}

void tst_frmComSanguineo::enterNaDescricaoMaiusculas()
{
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    w->txtCampo(1)->setFocus();
    w->txtCampo(1)->setText(QStringLiteral("plasma comum"));
    // Enter is what turns the text to capitals; setText alone leaves it in small letters.
    QTest::keyClick(w->txtCampo(1), Qt::Key_Return);
    QCOMPARE(w->txtCampo(1)->text(), QStringLiteral("PLASMA COMUM"));
    // Leaving the box another way keeps the text as typed.
    w->txtCampo(3)->setFocus();
    w->txtCampo(3)->setText(QStringLiteral("geladeira"));
    w->txtCampo(4)->setFocus();
    QCOMPARE(w->txtCampo(3)->text(), QStringLiteral("geladeira"));
    w->close();
}

// A component without a state code is never reported in a production: the
// register says so while that code is empty.
void tst_frmComSanguineo::semCodigoSHTWebSinalizado()
{
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    // Looked up by object name, so renaming the label in the form makes this null and stops the
    // test at the next line.
    auto *aviso = w->findChild<QLabel *>(QStringLiteral("lblSemCodigoSHTW"));
    QVERIFY(aviso);
    preenche(*w, QStringLiteral("PLASMA SEM CODIGO"), QStringLiteral("Não"));
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QVERIFY(w->codigoAtual() > 0);
    // isVisibleTo tells whether the label would show if the window did, so the result does not
    // depend on the window really being on screen.
    QVERIFY(aviso->isVisibleTo(w));
    QVERIFY2(aviso->text().contains(QStringLiteral("SHT")), qPrintable(aviso->text()));
    // Box 8 holds the state code. The notice must vanish as soon as the text is set, before any
    // save, and stay hidden after the component is stored again.
    w->txtCampo(8)->setText(QStringLiteral("4"));
    QVERIFY(!aviso->isVisibleTo(w));
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QVERIFY(!aviso->isVisibleTo(w));
    w->close();
}

/** A density and an empty-bag weight are taken only where a blood component
 *  and a bag can have them (1,000 to 1,150 g/mL; 0 to 200 g), as typed in
 *  their boxes: "1.030" is a thousand and thirty, refused with the reading
 *  named, and nothing is stored. An empty box stays allowed. */
void tst_frmComSanguineo::medidasPossiveis_data()
{
    QTest::addColumn<QString>("densidade");
    QTest::addColumn<QString>("bolsaVazia");
    QTest::addColumn<QString>("recusa"); // the box's text; empty: saved
    QTest::addColumn<QString>("densidadeGuardada");
    QTest::addColumn<QString>("bolsaGuardada");
    // Each message keeps a %1 for the text as typed. Where that text was read as another number,
    // the argument also carries the reading, as in "1.030, lido como 1030 g/mL".
    const QString densidade = QStringLiteral(
        "A Densidade (g/mL) informada (%1) não é a de um componente sanguíneo: informe de 1,000 a 1,150 g/mL, ou "
        "deixe vazio!");
    const QString bolsa = QStringLiteral(
        "O Peso Bolsa Vazia (g) informado (%1) não é o de uma bolsa: informe de 0 a 200 g (0 quando os pesos são "
        "tomados com a balança tarada na bolsa), ou deixe vazio!");
    // The comma is the decimal sign here. The expected values are the database's text for the
    // columns: three decimals for the density and two for the weight.
    QTest::newRow("densidade com vírgula") << "1,030" << "30" << "" << "1.030" << "30.00";
    // A point followed by two digits is taken as a decimal point, so "1.05" is stored as 1.050.
    // Followed by exactly three digits it separates thousands, so "1.030" in the next row becomes
    // 1030 and is refused.
    QTest::newRow("densidade com ponto e duas casas") << "1.05" << "" << "" << "1.050" << "";
    QTest::newRow("mil e trinta") << "1.030" << "30" << densidade.arg(QStringLiteral("1.030, lido como 1030 g/mL"))
                                  << "" << "";
    QTest::newRow("999.999") << "999.999" << "30" << densidade.arg(QStringLiteral("999.999, lido como 999999 g/mL"))
                             << "" << "";
    // No reading is added to the message, because 0,9 is the number the user typed; it is simply
    // below 1,000.
    QTest::newRow("mais leve que a água") << "0,9" << "30" << densidade.arg(QStringLiteral("0,9")) << "" << "";
    QTest::newRow("mais densa que as hemácias") << "1,2" << "30" << densidade.arg(QStringLiteral("1,2")) << "" << "";
    QTest::newRow("densidade zero") << "0" << "" << densidade.arg(QStringLiteral("0")) << "" << "";
    // Both columns stay NULL, which the query shows as empty text. That differs from the bag
    // weight of 0 further down, which is a real value and is stored as 0.00.
    QTest::newRow("sem densidade nem bolsa") << "" << "" << "" << "" << "";
    QTest::newRow("bolsa de 90.880 g") << "1,053" << "90.880" << bolsa.arg(QStringLiteral("90.880, lido como 90880 g"))
                                       << "" << "";
    QTest::newRow("bolsa de 250 g") << "1,053" << "250" << bolsa.arg(QStringLiteral("250")) << "" << "";
    QTest::newRow("bolsa negativa") << "1,053" << "-5" << bolsa.arg(QStringLiteral("-5")) << "" << "";
    QTest::newRow("balança tarada na bolsa") << "1,053" << "0" << "" << "1.053" << "0.00";
    // Both values sit exactly on their upper limits, 1,150 and 200, and must be accepted: the
    // ranges include their ends.
    QTest::newRow("bolsa de 200 g") << "1,15" << "200" << "" << "1.150" << "200.00";
}

void tst_frmComSanguineo::medidasPossiveis()
{
    QFETCH(QString, densidade);
    QFETCH(QString, bolsaVazia);
    QFETCH(QString, recusa);
    QFETCH(QString, densidadeGuardada);
    QFETCH(QString, bolsaGuardada);
    SessaoDeTeste &s = *mSessao;
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    // The row's tag goes into the description so that the queries below find this row's component
    // and no other, since components saved by earlier rows remain in the table. The same cut to 40
    // characters is used in the box and in the queries.
    const QString descricao = QStringLiteral("MEDIDAS ") + QString::fromUtf8(QTest::currentDataTag()).toUpper();
    preenche(*w, descricao.left(40), QStringLiteral("Não"));
    // Box 4 takes the density and box 6 the bag weight. Text is typed key by key, as a user would,
    // and an empty string sends no key, which leaves the box empty.
    for (const auto &[caixa, texto] : {std::pair{w->txtCampo(4), densidade}, std::pair{w->txtCampo(6), bolsaVazia}}) {
        caixa->setFocus();
        QTest::keyClicks(caixa, texto);
    }
    w->Salvar();
    // Reads both columns in one string, such as "1.050|" for a density without a bag weight.
    // COALESCE is needed because joining a NULL would make the whole result NULL.
    const QString guardados = QStringLiteral(
        "SELECT COALESCE(CAST(DENSIDADE AS VARCHAR(20)), '') || '|' || COALESCE(CAST(PESO_BOLSA_VAZIA AS VARCHAR(20)), "
        "'') FROM COMPONENTE_SANGUINEO WHERE DESCRICAO=?");
    if (!recusa.isEmpty()) {
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(s.caixas.at(0).icon, QMessageBox::Critical);
        QCOMPARE(s.caixas.at(0).text, recusa);
        QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM COMPONENTE_SANGUINEO WHERE DESCRICAO=?"),
                         {descricao.left(40)})
                     .toInt(),
                 0);
        QCOMPARE(w->codigoAtual(), -1);
    } else {
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
        QCOMPARE(s.valor(guardados, {descricao.left(40)}).toString(), densidadeGuardada + QLatin1Char('|') + bolsaGuardada);
    }
    w->close();
}

// The replacement donors a recipient's family is asked for each bag of the
// component: a few, never a thousand typed as "1.000".
void tst_frmComSanguineo::doadoresReposicaoPossiveis_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("recusa"); // part of the only box; empty: saved
    QTest::addColumn<QString>("guardado");
    // The allowed range is 0 to 10, so the rows try both ends, 10 and 0, and the first value
    // beyond each, 11 and -1.
    const QString fora = QStringLiteral("O Nº de Doadores de Reposição informado (%1) não é o que se pede por uma bolsa do "
                                        "componente: informe de 0 a 10 doadores, ou deixe vazio!");
    QTest::newRow("dois") << "2" << "" << "2";
    QTest::newRow("nenhum") << "0" << "" << "0";
    QTest::newRow("dez") << "10" << "" << "10";
    QTest::newRow("vazio") << "" << "" << "";
    QTest::newRow("onze") << "11" << fora.arg(QStringLiteral("11")) << "";
    QTest::newRow("mil") << "1.000" << fora.arg(QStringLiteral("1.000, lido como 1000")) << "";
    QTest::newRow("negativo") << "-1" << fora.arg(QStringLiteral("-1")) << "";
    // With a leading zero the point could mark thousands or decimals, so "01.000" may be 1000 or
    // 1. It is refused with a message of its own and not with the one for the range.
    QTest::newRow("mil ou um") << "01.000" << "\"01.000\", pode ser lido de dois modos, 1000 ou 1" << "";
}

void tst_frmComSanguineo::doadoresReposicaoPossiveis()
{
    QFETCH(QString, digitado);
    QFETCH(QString, recusa);
    QFETCH(QString, guardado);
    SessaoDeTeste &s = *mSessao;
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    const QString descricao =
        (QStringLiteral("REPOSICAO ") + QString::fromUtf8(QTest::currentDataTag()).toUpper()).left(40);
    preenche(*w, descricao, QStringLiteral("Não"));
    // Box 5 is the number of replacement donors.
    QLineEdit *caixa = w->txtCampo(5);
    caixa->setFocus();
    QTest::keyClicks(caixa, digitado);
    w->Salvar();
    const int gravados =
        s.valor(QStringLiteral("SELECT COUNT(*) FROM COMPONENTE_SANGUINEO WHERE DESCRICAO=?"), {descricao}).toInt();
    if (!recusa.isEmpty()) {
        QCOMPARE(s.caixas.size(), 1);
        // Checks for a part of the message, as the ambiguous row gives only a fragment of its
        // text; the measures test compares the whole text instead.
        QVERIFY2(s.caixas.at(0).text.contains(recusa), qPrintable(s.caixas.at(0).text));
        QCOMPARE(gravados, 0);
    } else {
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
        // Cast to text so that an empty box, stored as NULL, reads as "" and stays apart from a
        // typed 0, which reads as "0".
        QCOMPARE(s.valor(QStringLiteral("SELECT COALESCE(CAST(DOADOR_REPOSICAO AS VARCHAR(10)), '') FROM "
                                        "COMPONENTE_SANGUINEO WHERE DESCRICAO=?"),
                         {descricao})
                     .toString(),
                 guardado);
    }
    w->close();
}

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file. The test
// functions after this line still run, since they are declared as slots in the class.
QTEST_MAIN(tst_frmComSanguineo)
#include "tst_frmComSanguineo.moc"

/** Two workstations with the red cells' pairs loaded: the other corrects,
 *  or removes, the first pair. A save here that did not touch it keeps the
 *  other's pair and shows it; one that changed or removed it is refused,
 *  naming its row, and writes nothing. */
void tst_frmComSanguineo::gravaSobreAlterado_data()
{
    QTest::addColumn<QString>("outra");  // on the first pair, %1 its code; empty: nothing
    QTest::addColumn<QString>("aqui");   // "": nothing; "doador": its donor O-; "excluir"; "descricao"
    QTest::addColumn<QString>("recusa"); // the only box; empty: saved
    QTest::addColumn<QString>("primeiro"); // the first pair stored after; "": none
    // The first pair starts as "11>11". This sets its donor to 21, so "11>21" afterwards means the
    // other workstation's change survived, while "11>12" means this window's did.
    const QString mudar = QStringLiteral("UPDATE COMPATIBILIDADE_CS SET TIPO_SANGUINEO_DOADOR=21 WHERE CODIGO=%1");
    const QString apagar = QStringLiteral("DELETE FROM COMPATIBILIDADE_CS WHERE CODIGO=%1");
    const QString abra = QStringLiteral("\nAbra o registro novamente para ver o que está gravado antes de gravar.");
    QTest::newRow("nada mudado em outra estação") << "" << "doador" << "" << "11>12";
    QTest::newRow("corrigido lá, nada aqui") << mudar << "" << "" << "11>21";
    QTest::newRow("corrigido lá, descrição aqui") << mudar << "descricao" << "" << "11>21";
    QTest::newRow("corrigido lá, mudado aqui")
        << mudar << "doador"
        << QStringLiteral("O campo \"Tipo sanguíneo do doador na linha 1\" foi alterado em outra estação de trabalho "
                          "depois que esta janela o carregou, e nada foi gravado.")
            + abra
        << "11>21";
    // The pair is named by the types this window loaded, with donor O - Positivo, and not by the
    // donor the other workstation has stored since.
    QTest::newRow("corrigido lá, excluído aqui")
        << mudar << "excluir"
        << QStringLiteral("A compatibilidade excluída (receptor O - Positivo, doador O - Positivo) foi alterada em "
                          "outra estação de trabalho depois que esta janela a carregou, e nada foi gravado.")
            + abra
        << "11>21";
    // The description is edited here, so the save has the component to write. The pair deleted
    // elsewhere must not come back with it.
    QTest::newRow("excluído lá, nada aqui") << apagar << "descricao" << "" << "";
    // Both sides wanted the same result, so there is no conflict to report and the save goes
    // through.
    QTest::newRow("excluído lá e aqui") << apagar << "excluir" << "" << "";
    QTest::newRow("excluído lá, mudado aqui")
        << apagar << "doador"
        << QStringLiteral("A compatibilidade da linha 1 foi excluída em outra estação de trabalho depois que esta "
                          "janela a carregou, e nada foi gravado.")
            + abra
        << "";
}

void tst_frmComSanguineo::gravaSobreAlterado()
{
    QFETCH(QString, outra);
    QFETCH(QString, aqui);
    QFETCH(QString, recusa);
    QFETCH(QString, primeiro);
    SessaoDeTeste &s = *mSessao;
    // Earlier rows change or delete these pairs, so each row starts again from the same two: 11>11
    // and 21>11.
    QVERIFY(s.executa(QStringLiteral("DELETE FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO=2")));
    QVERIFY(s.executa(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, "
                                     "TIPO_SANGUINEO_DOADOR) VALUES (2, 11, 11)")));
    QVERIFY(s.executa(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, "
                                     "TIPO_SANGUINEO_DOADOR) VALUES (2, 21, 11)")));
    // The lowest code belongs to the pair inserted first, which is also the one expected in grid
    // row 1. The second pair is later looked up as codigo + 1, so the two inserts must get
    // consecutive codes.
    const int codigo =
        s.valor(QStringLiteral("SELECT MIN(CODIGO) FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO=2")).toInt();
    const QString descricao = s.valor(QStringLiteral("SELECT DESCRICAO FROM COMPONENTE_SANGUINEO WHERE CODIGO=2")).toString();
    QPointer<frmComSanguineo> w = abre();
    QVERIFY(w);
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("CONCENTRADO DE HEM")));
    QCOMPARE(w->axgCompatibilidade->rows(), 3);
    // The other workstation writes after this window has loaded the pairs and before it saves;
    // done earlier, the window would load the changed pair and find no conflict.
    if (!outra.isEmpty()) {
        const auto estacao = s.outraEstacao();
        QVERIFY2(estacao->Execute(outra.arg(codigo)), qPrintable(estacao->lastError()));
    }
    if (aqui == QLatin1String("doador")) {
        escolhe(w->axgCompatibilidade, 1, 2, QStringLiteral("O - Negativo"));
    } else if (aqui == QLatin1String("excluir")) {
        teclaDelete(*w, 1);
        // Removes the delete question from the record, leaving only what Salvar raises for the
        // checks below.
        s.caixas.clear();
    } else if (aqui == QLatin1String("descricao")) {
        w->txtCampo(1)->setText(descricao.trimmed() + QStringLiteral(" X"));
    }
    w->Salvar();
    if (recusa.isEmpty()) {
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    } else {
        // Comparing the whole list also proves that the refusal was the only box shown.
        QCOMPARE(s.textos(), QStringList{recusa});
        QCOMPARE(s.valor(QStringLiteral("SELECT DESCRICAO FROM COMPONENTE_SANGUINEO WHERE CODIGO=2")).toString(),
                 descricao);
    }
    QCOMPARE(par(codigo), primeiro);
    // The second pair is never touched on either side, so it must come through a save or a refusal
    // unchanged.
    QCOMPARE(par(codigo + 1), QStringLiteral("21>11"));
    if (recusa.isEmpty()) {
        // Shown as stored: the other workstation's pair, or none.
        axgrid *g = w->axgCompatibilidade;
        QCOMPARE(g->rows(), pares(2) + 1);
        // For these cells TextMatrix gives the type's code and not its label, so the joined text
        // has the same form as par(), for example "11>21". With the first pair deleted there is
        // nothing to compare.
        if (!primeiro.isEmpty())
            QCOMPARE(g->TextMatrix(1, 1) + QLatin1Char('>') + g->TextMatrix(1, 2), primeiro);
    }
    // Puts back the description changed by the "descricao" rows, so that the next row starts from
    // the same component.
    QVERIFY(s.executa(QStringLiteral("UPDATE COMPONENTE_SANGUINEO SET DESCRICAO=? WHERE CODIGO=2"), {descricao}));
    w->close();
}
