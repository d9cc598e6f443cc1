/*
 * Exercises GradeBolsas in a small window that supplies its rules as functions: which bag is
 * accepted, which cells it fills and how a saved row is deleted. A case types into the label cell
 * through digita() or loads saved rows through carrega(), then compares cells, row count, marks
 * and message boxes. The mark of a row carries its state: minus the bag code for a bag not yet
 * saved, the plain code for a saved one, 0 for the empty entry row at the end. The database
 * session lives for the whole run, while the window is new for each case.
 */
#include "tests/support/PrimeiroComponente.h"
#include "transfusion/GradeBolsas.h"

#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "release/clsBolsa.h"

#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"
#include "tests/transfusion/FixtureTransfusao.h"

#include "platform/db/DbConnection.h"
#include "session/Conexao.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using TestEnv::SessaoDeTeste;

using TestEnv::PrimeiroComponente;

namespace {

/** A document window with the transfusion grid's rules (document 100). */
class Janela : public QWidget
{
public:
    // Fills in the rules before it makes the GradeBolsas that takes them, and ends with an empty
    // load, so that the window starts with the header and one entry row.
    Janela()
    {
        setWindowTitle(QStringLiteral("Transfusão de Bolsa"));
        axgBolsa = new axgrid(this);
        axgBolsa->setObjectName(QStringLiteral("axgBolsa"));
        auto *l = new QVBoxLayout(this);
        l->addWidget(axgBolsa);
        GradeBolsas::Regras r;
        r.titulo = windowTitle();
        r.fracionada = true;
        // The date is fixed and not today's, so the judgement gets the same date on whatever day
        // the tests run.
        r.aceita = [](clsBolsa &b, const QString &codigo) {
            return b.MatchTransfusao(QStringLiteral("10/06/2024"), codigo, 0);
        };
        // Writes the component, expiry and volume. The label in column 1 is left to GradeBolsas,
        // and column 8 is not touched, so a cross-match result already there outlives a change of
        // bag.
        r.preenche = [this](int linha, const clsBolsa &b) {
            axgBolsa->setTextMatrix(linha, 2, b.ComponenteSanguineo());
            axgBolsa->setTextMatrix(linha, 3, b.Vencimento());
            axgBolsa->setTextMatrix(linha, 7, b.Volume());
        };
        // Gets the positive mark of a saved row, which is the bag code itself. The DELETE goes by
        // bag and document, so all portions of a fractionated bag go in one call. On a refusal the
        // text left in erro is what the user is shown.
        r.excluiSalva = [this](int marca, QString *erro) {
            if (recusaExclusao) {
                *erro = QStringLiteral("Não foi possível excluir a bolsa!");
                return false;
            }
            return gConexao->Ativa()->Execute(
                QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=? AND BOLSA_MOVIMENTO=100"),
                {marca});
        };
        grade = new GradeBolsas(axgBolsa, this, r, this);
        carrega({});
    }

    /** Loads saved rows (bag code and fractionated mark). */
    void carrega(const QList<QPair<int, int>> &salvas)
    {
        // The order matters: the columns are set up and inicia() run before rows are added, and
        // terminaCarga() comes last. With three saved rows the grid ends with four, the last being
        // the entry row.
        axgBolsa->AutoSetup(0, 8, true, true,
                            QStringLiteral("Nº Etiqueta Bolsa|Componente Sanguíneo|Vencimento|Tipo sanguíneo|"
                                           "Beneficiamento|Data Benef.|Vol. Final|Prova Cruzada"));
        grade->inicia();
        for (const auto &s : salvas) {
            // The tab separates the cells, and arg() replaces both places marked %1: 2201 gives
            // the label "salva 2201" and the component "COMP 2201". The returned row number is
            // needed to set the fractionated mark of that same row.
            const int linha = grade->adicionaSalva(QStringLiteral("salva %1\tCOMP %1").arg(s.first), s.first);
            grade->FracionadaLinha()[linha] = qint16(s.second);
        }
        grade->terminaCarga();
    }

    axgrid *axgBolsa;
    GradeBolsas *grade;
    // Read at the moment of each deletion, so a case can switch it on after the window has been
    // built.
    bool recusaExclusao = false;
};

} // namespace

/** The bag grid's rules on a transfusion-like window over a fresh database:
 *  entry by label or code, duplicates and portions, refusals, removal of
 *  saved and unsaved rows, saved rows kept from edits. */
class tst_GradeBolsas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entrada_data();
    void entrada();
    void recusaSobreBolsaNaoSalva_data();
    void recusaSobreBolsaNaoSalva();
    void fracionadas();
    void removeNaoSalvaLevaMarcas();
    void removeSalva_data();
    void removeSalva();
    void ultimaLinha();
    void salvaNaoSeEdita();

private:
    /** Types texto into the label cell of linha and ends the edit with Enter. */
    void digita(int linha, const QString &texto);
    QStringList mensagens() const;

    std::unique_ptr<SessaoDeTeste> mSessao;
    std::unique_ptr<Janela> mJanela;
    // Installed by its address in initTestCase(), so it has to live as long as the cases do; as a
    // member of the test object it does.
    PrimeiroComponente mDialogo;
};

void tst_GradeBolsas::initTestCase()
{
    mSessao = std::make_unique<SessaoDeTeste>();
    QVERIFY(FixtureTransfusao::semeia(mSessao->db()));
    PesquisaBolsaDialogo::instalar(&mDialogo);
}

// The answer to confirmations is set to Yes again because removeNaoSalvaLevaMarcas leaves it at
// No. The window must be shown, as digita() checks that the cell editor is visible.
void tst_GradeBolsas::init()
{
    mSessao->caixas.clear();
    mSessao->resposta = QMessageBox::Yes;
    mJanela = std::make_unique<Janela>();
    mJanela->show();
}

// The window goes first, so that no grid is still open on a document whose rows are being deleted.
void tst_GradeBolsas::cleanup()
{
    mJanela.reset();
    QVERIFY(mSessao->executa(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO>=100")));
}

// Events are processed before the edit, because an accepted bag opens the next label cell a little
// later and that must not cut into this edit. They are processed again after Enter, so that the
// row is settled when the caller looks at it.
void tst_GradeBolsas::digita(int linha, const QString &texto)
{
    axgrid *g = mJanela->axgBolsa;
    QCoreApplication::processEvents();
    g->EditCell(linha, 1);
    auto *editor = static_cast<QLineEdit *>(g->txtEdit());
    QVERIFY(editor->isVisible());
    editor->setText(texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

QStringList tst_GradeBolsas::mensagens() const
{
    return mSessao->textos();
}

void tst_GradeBolsas::entrada_data()
{
    QTest::addColumn<QString>("antes"); // typed into row 1 first, empty: nothing
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("marca");    // of the row typed last
    QTest::addColumn<QString>("celula");
    QTest::addColumn<QString>("mensagem"); // its end; empty: none
    // Code 2001 and label 20000000011 are the same bag. Whichever is typed, the mark becomes -2001
    // and the cell shows the label.
    QTest::newRow("codigo") << "" << "2001" << -2001 << "20000000011" << "";
    QTest::newRow("etiqueta") << "" << "20000000011" << -2001 << "20000000011" << "";
    QTest::newRow("etiqueta de plasma") << "" << "20000000033" << -2201 << "20000000033" << "";
    QTest::newRow("vencida") << "" << "103" << 0 << "" << "(VENCIDA)";
    QTest::newRow("transfundida") << "" << "901" << 0 << "" << "(TRANSFUNDIDA)";
    QTest::newRow("aguardando sorologia") << "" << "201" << 0 << ""
                                          << "(AGUARDANDO SOROLOGIA)\nConferência da sorologia não registrada";
    // Text that is not a number is dropped without a message, whereas a number that finds no bag,
    // as in the next row, brings one.
    QTest::newRow("nao e numero") << "" << "abc" << 0 << "" << "";
    // The asterisk asks for exactly one message and leaves its wording unchecked.
    QTest::newRow("numero de pool inexistente") << "" << "1234567890" << 0 << "" << "*";
    // The duplicate is recognised by the bag and not by the text, since one entry was by code and
    // the other by label. The message quotes whichever of the two was typed last.
    QTest::newRow("duplicada pela etiqueta") << "2001" << "20000000011" << 0 << ""
                                             << "CONCENTRADO DE HEMÁCIAS [20000000011] já incluída.";
    QTest::newRow("duplicada pelo codigo") << "20000000011" << "2001" << 0 << ""
                                           << "CONCENTRADO DE HEMÁCIAS [2001] já incluída.";
    QTest::newRow("outra bolsa") << "2001" << "2201" << -2201 << "20000000033" << "";
}

void tst_GradeBolsas::entrada()
{
    QFETCH(QString, antes);
    QFETCH(QString, texto);
    QFETCH(int, marca);
    QFETCH(QString, celula);
    QFETCH(QString, mensagem);
    axgrid *g = mJanela->axgBolsa;
    // A text typed beforehand takes row 1 and must be accepted without a message; the text under
    // test then goes into the entry row that appeared at 2.
    int linha = 1;
    if (!antes.isEmpty()) {
        digita(1, antes);
        QVERIFY(mSessao->caixas.isEmpty());
        linha = 2;
    }
    digita(linha, texto);
    QCOMPARE(mJanela->grade->marca(linha), marca);
    QCOMPARE(g->TextMatrix(linha, 1), celula);
    // The message is compared by its end, so the cases need not repeat its opening words.
    if (mensagem.isEmpty())
        QCOMPARE(mensagens(), QStringList());
    else if (mensagem != QLatin1String("*"))
        QVERIFY2(mensagens().size() == 1 && mensagens().first().endsWith(mensagem), qPrintable(mensagens().join('|')));
    else
        QCOMPARE(mensagens().size(), 1);
    // An accepted bag gets a new entry row below it; a refused text leaves
    // the entry row empty, and it stays last.
    QCOMPARE(g->rows(), marca < 0 ? linha + 1 : linha);
    QCOMPARE(mJanela->grade->marca(g->rows()), 0);
    if (marca < 0) {
        QVERIFY(g->TextMatrix(g->rows(), 1).isEmpty());
        // novas() holds row numbers and not bag codes: after a second accepted bag its last entry
        // is 2.
        QCOMPARE(mJanela->grade->novas().last(), linha);
        // The label cell of the next row opens for the next bag.
        QVERIFY(TestEnv::ate([&] { return g->Editing(); }));
        QCOMPARE(g->Row(), linha + 1);
    }
}

void tst_GradeBolsas::recusaSobreBolsaNaoSalva_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("marca");
    QTest::addColumn<QString>("celula");
    QTest::newRow("recusada") << "903" << -2001 << "20000000011";
    QTest::newRow("nao encontrada") << "1234567890" << -2001 << "20000000011";
    QTest::newRow("aceita substitui") << "2201" << -2201 << "20000000033";
}

// Types over a bag that is not saved yet. A refused text must bring back the earlier bag with its
// label, and an accepted one takes its place in the same row. Either way the grid keeps two rows,
// because a replacement adds no further entry row, and the result in column 8 stays.
void tst_GradeBolsas::recusaSobreBolsaNaoSalva()
{
    QFETCH(QString, texto);
    QFETCH(int, marca);
    QFETCH(QString, celula);
    axgrid *g = mJanela->axgBolsa;
    digita(1, QStringLiteral("2001"));
    g->setTextMatrix(1, 8, QStringLiteral("COMPATÍVEL"));
    digita(1, texto);
    QCOMPARE(mJanela->grade->marca(1), marca);
    QCOMPARE(g->TextMatrix(1, 1), celula);
    QCOMPARE(g->TextMatrix(1, 8), QStringLiteral("COMPATÍVEL"));
    QCOMPARE(g->rows(), 2);
}

// The same bag may appear again just when the rows that hold it are marked as fractionated, and
// the new row then takes over the mark. For the third entry, row 1 is marked and hands its mark to
// row 3, then row 2, unmarked, causes the refusal. Row 3 therefore ends with mark 0 but
// fractionated 1.
void tst_GradeBolsas::fracionadas()
{
    axgrid *g = mJanela->axgBolsa;
    GradeBolsas *grade = mJanela->grade;
    digita(1, QStringLiteral("2001"));
    grade->FracionadaLinha()[1] = 1;
    digita(2, QStringLiteral("2001"));
    QCOMPARE(grade->marca(2), -2001);
    QCOMPARE(grade->FracionadaLinha().at(2), qint16(1));
    QCOMPARE(mensagens(), QStringList());
    // A later unmarked portion refuses, yet the mark got from the first stays.
    grade->FracionadaLinha()[2] = 0;
    digita(3, QStringLiteral("2001"));
    QCOMPARE(grade->marca(3), 0);
    QCOMPARE(grade->FracionadaLinha().at(3), qint16(1));
    QCOMPARE(mensagens().size(), 1);
    QCOMPARE(g->rows(), 3);
}

// The per-row lists have to move with the rows. Bag 2201 sits in row 2 with fractionated 1 and
// filter 7; once row 1 is gone, the same values must be found at index 1, and index 2 is the entry
// row again.
void tst_GradeBolsas::removeNaoSalvaLevaMarcas()
{
    axgrid *g = mJanela->axgBolsa;
    GradeBolsas *grade = mJanela->grade;
    digita(1, QStringLiteral("2001"));
    digita(2, QStringLiteral("2201"));
    grade->FracionadaLinha()[2] = 1;
    grade->FiltroLinha()[2] = 7;
    // removeAtual() works on the current row, so the row is chosen first. The single box expected
    // afterwards is the confirmation; an unsaved bag goes without a call to the database.
    g->setRow(1);
    grade->removeAtual();
    QCOMPARE(mSessao->caixas.size(), 1);
    QCOMPARE(mSessao->caixas.first().text,
             QStringLiteral("Deseja realmente excluir a bolsa: \nEtiqueta bolsa: 20000000011\n Componente: "
                            "CONCENTRADO DE HEMÁCIAS!"));
    QCOMPARE(g->rows(), 2);
    QCOMPARE(grade->marca(1), -2201);
    QCOMPARE(grade->marca(2), 0);
    QCOMPARE(grade->FracionadaLinha().at(1), qint16(1));
    QCOMPARE(grade->FiltroLinha().at(1), qint16(7));
    // No: nothing goes.
    mSessao->resposta = QMessageBox::No;
    g->setRow(1);
    grade->removeAtual();
    QCOMPARE(g->rows(), 2);
}

void tst_GradeBolsas::removeSalva_data()
{
    QTest::addColumn<bool>("recusa");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<int>("noBanco");
    // Three saved rows and the entry row make 4. Deleting one portion of 2001 takes the other with
    // it: 4 - 2 = 2 rows in the grid and 3 - 2 = 1 in the database. A refusal leaves 4 and 3.
    QTest::newRow("excluida") << false << 2 << 1;
    QTest::newRow("exclusao recusada") << true << 4 << 3;
}

void tst_GradeBolsas::removeSalva()
{
    QFETCH(bool, recusa);
    QFETCH(int, linhas);
    QFETCH(int, noBanco);
    // Document 100 holds 2201 once and 2001 in two portions.
    QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) "
                                            "VALUES (100, 1, 1, 0, '2024-06-10')")));
    for (int bolsa : {2201, 2001, 2001})
        QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                "BOLSA_ESTOQUE, BENEFICIAMENTO) VALUES (100, ?, 'FRACIONADA')"),
                                 {bolsa}));
    // Mirrors the rows just inserted, because carrega() does not read the database. Both portions
    // of 2001 are marked as fractionated, and row 2 is the first of them.
    mJanela->carrega({{2201, 0}, {2001, 1}, {2001, 1}});
    mJanela->recusaExclusao = recusa;
    axgrid *g = mJanela->axgBolsa;
    g->setRow(2);
    mJanela->grade->removeAtual();
    QCOMPARE(g->rows(), linhas);
    QCOMPARE(mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=100"))
                 .toInt(),
             noBanco);
    QCOMPARE(mJanela->grade->marca(1), 2201);
    if (recusa) {
        // The last message is compared because the confirmation box came before it.
        QCOMPARE(mensagens().last(), QStringLiteral("Não foi possível excluir a bolsa!"));
        QCOMPARE(mJanela->grade->marca(2), 2001);
        QCOMPARE(mJanela->grade->marca(3), 2001);
        QCOMPARE(mJanela->grade->FracionadaLinha().at(3), qint16(1));
    }
    // Holds in both outcomes: the grid must still end with a row that can take the next bag.
    QCOMPARE(mJanela->grade->marca(g->rows()), 0);
}

// The current row is the empty entry row, and the key goes to the grid itself, which needs the
// focus. The refusal must come alone, without a confirmation before it, and both rows stay.
void tst_GradeBolsas::ultimaLinha()
{
    axgrid *g = mJanela->axgBolsa;
    digita(1, QStringLiteral("2001"));
    mSessao->caixas.clear();
    g->setRow(g->rows());
    g->SetFocus();
    QTest::keyClick(g, Qt::Key_Delete);
    QCOMPARE(mensagens(), QStringList{QStringLiteral("A última linha da tabela não pode ser eliminada!")});
    QCOMPARE(g->rows(), 2);
}

void tst_GradeBolsas::salvaNaoSeEdita()
{
    mJanela->carrega({{2201, 0}});
    axgrid *g = mJanela->axgBolsa;
    // Tries the label column and one other, since a saved row is closed to edits as a whole. The
    // messages are cleared on each pass, so that the comparison finds exactly one. The refused
    // cell still becomes the current one.
    for (int coluna : {1, 3}) {
        mSessao->caixas.clear();
        g->EditCell(1, coluna);
        QVERIFY(!g->Editing());
        QCOMPARE(mensagens(), QStringList{QStringLiteral("Não é possível alterar os dados dessa bolsa!\n"
                                                         "Você deve removê-la pressionando DELETE e inserir a "
                                                         "bolsa desejada!")});
        QCOMPARE(g->Row(), 1);
        QCOMPARE(g->Col(), coluna);
    }
    // The entry row below still takes bags.
    mSessao->caixas.clear();
    digita(2, QStringLiteral("2001"));
    QCOMPARE(mJanela->grade->marca(2), -2001);
    QCOMPARE(mJanela->grade->novas(), QList<int>{2});
    QCOMPARE(mJanela->grade->salvas(), QList<int>{1});
}

QTEST_MAIN(tst_GradeBolsas)
#include "tst_GradeBolsas.moc"
