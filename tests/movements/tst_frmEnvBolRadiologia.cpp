/*
 * Drives the irradiation dispatch form the way a user would: bags go into its grid, then it is
 * saved, reopened, deleted or printed, and the outcome is read back from the database, the grid
 * and the message boxes. The shared fixture supplies the seeded database, records the messages
 * shown, queues answers to questions and stands in for the frame whose actions the form enables.
 * The seeds are inserted once, while each test starts with no dispatches, full rights and an empty
 * message list. A dispatch must be saved before it has a code, so the tests of removal, deletion
 * and printing save first.
 */
#include "movements/frmEnvBolRadiologia.h"

#include "tests/movements/BaseMovimentos.h"

#include "transfusion/GradeBolsas.h"

#include "controls/axgrid.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>

namespace {

// Bags released before the release checks existed (spared them), a received
// bag, and an expired one.
const char *const kSementes[] = {
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'IRRADIA')",
    "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS) VALUES (1, 'DOADOR', 'DD')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO) "
    "VALUES (1, 1, 1, '2017-01-10', 'Encerrada', 'Voluntário', 0, 11)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, SEGMENTO_BOLSA) VALUES (1, '20170000011', 'SEG-A')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (101, 1, 2, 280, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (102, 1, 3, 200, '2030-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (103, 1, 6, 50, '2017-01-15')",
    "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (1, 'VIZINHO')",
    "INSERT INTO EMPRESTIMO (CODIGO, DATA, DOCUMENTO, BANCO_SANGUE) VALUES (1, '2024-06-01', 'DOC', 1)",
    "INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, DATA_COLETA, INICIAIS, SEGMENTO_BOLSA, "
    "TIPO_SANGUINEO) VALUES (1, 1, '20240000012', '2024-05-30', 'RB', 'SEG-R', 12)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, BOLSA_EMPRESTIMO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
    "VALUES (1101, 1, 2, 300, '2030-01-01')",
};

} // namespace

class tst_frmEnvBolRadiologia : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void gravaReabreEAcrescenta();
    void removeSalvaExigeAlterar();
    void excluiEnvioJaExcluido();
    void listaVazia_data();
    void listaVazia();
    void dataInvalida_data();
    void dataInvalida();
    void folhaEmPdf();
    void impressaoExigeDireito();

private:
    using W = frmEnvBolRadiologia;
    // Shared by all the tests, so whatever one of them changes in it stays changed until init puts
    // it back.
    BaseMovimentos b;
};

void tst_frmEnvBolRadiologia::initTestCase()
{
    QVERIFY(b.abre());
    QStringList sqls;
    // Run in array order, which puts the donor before the donation and the donation before its
    // bags. The texts hold accented letters, hence fromUtf8.
    for (const char *s : kSementes)
        sqls << QString::fromUtf8(s);
    QVERIFY(b.executa(sqls));
}

void tst_frmEnvBolRadiologia::init()
{
    // Only the dispatch table is cleared, yet the tests count BOLSA_RADIOLOGIA from zero: they
    // rely on the bag rows going with their dispatch.
    QVERIFY(b.executa({QStringLiteral("DELETE FROM RADIOLOGIA")}));
    // Rights and employee are global state that some tests narrow or set to zero, so both are set
    // again before each test.
    BaseMovimentos::direitos({QStringLiteral("mnuDadTraBolIrradiacao")});
    gFuncionario = 5;
    b.captura();
}

void tst_frmEnvBolRadiologia::cleanupTestCase()
{
    b.fecha();
}

void tst_frmEnvBolRadiologia::gravaReabreEAcrescenta()
{
    W w;
    // A bag can be entered by its component code, as here, or by its label; entrada returns false
    // when it refuses the bag.
    QVERIFY(w.grade()->entrada(1, QStringLiteral("101")));
    QVERIFY(w.grade()->entrada(2, QStringLiteral("1101")));
    // The same bag again, by its label this time.
    QVERIFY(!w.grade()->entrada(3, QStringLiteral("20170000011")));
    QCOMPARE(b.textos().last(), QStringLiteral("CONCENTRADO DE HEMÁCIAS [20170000011] já incluída"));
    // Starts a new message list; otherwise the refusal just checked would still be there and the
    // save would seem to have complained.
    b.captura();
    w.Salvar();
    QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    const int codigo = w.codigoAtual();
    QVERIFY(codigo > 0);
    // The employee comes from gFuncionario, and the document is filled in by the save, since the
    // test types none.
    QCOMPARE(b.conta(QStringLiteral("RADIOLOGIA"), QStringLiteral("FUNCIONARIO=5 AND DOCUMENTO IS NOT NULL")), 1);
    QCOMPARE(b.conta(QStringLiteral("BOLSA_RADIOLOGIA")), 2);
    QVERIFY(!w.txtDocumento->text().isEmpty());
    QVERIFY(b.frame.acao(QStringLiteral("mnuArqImprimir"))->isEnabled());
    // Reloaded: saved rows, the received bag with its own collection date.
    QCOMPARE(w.axgBolsa->rows(), 3);
    QVERIFY(w.grade()->marca(1) > 0 && w.grade()->marca(2) > 0);
    // The order of the reloaded rows is not assumed. The received bag is found by its label, and
    // its date must be the 2024-05-30 of the loan's bag record, not the 2017-01-10 of the
    // donation.
    int recebida = w.axgBolsa->TextMatrix(1, 1) == QLatin1String("20240000012") ? 1 : 2;
    QCOMPARE(w.axgBolsa->TextMatrix(recebida, 3), QStringLiteral("30/05/2024"));

    // Reopened, one bag more: only that one is written.
    W outra;
    outra.AtualizaDados(codigo);
    QCOMPARE(outra.axgBolsa->rows(), 3);
    // Row 0 is the header and rows 1 and 2 hold the saved bags, so the new one goes in at 3.
    QVERIFY(outra.grade()->entrada(3, QStringLiteral("102")));
    outra.Salvar();
    QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    QCOMPARE(outra.codigoAtual(), codigo);
    // Two bags from the first save and one from the second make three; a save that wrote the
    // reloaded rows again would give five.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_RADIOLOGIA"), QStringLiteral("RADIOLOGIA=%1").arg(codigo)), 3);
    QCOMPARE(b.conta(QStringLiteral("RADIOLOGIA")), 1);
    // Irradiation writes no movement.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE")), 0);
}

void tst_frmEnvBolRadiologia::removeSalvaExigeAlterar()
{
    W w;
    QVERIFY(w.grade()->entrada(1, QStringLiteral("101")));
    w.Salvar();
    QVERIFY(w.codigoAtual() > 0);
    // These letters leave out the A, the right to alter, which removing a saved bag needs. Yes is
    // queued for both attempts, so the right is the only thing that differs between them.
    BaseMovimentos::direitos({QStringLiteral("mnuDadTraBolIrradiacao")}, QStringLiteral("CIEP"));
    b.captura({QMessageBox::Yes});
    // removeAtual works on the current row, so the row is chosen before each attempt.
    w.axgBolsa->setRow(1);
    w.grade()->removeAtual();
    QCOMPARE(b.conta(QStringLiteral("BOLSA_RADIOLOGIA")), 1);
    QCOMPARE(w.axgBolsa->rows(), 2);
    BaseMovimentos::direitos({QStringLiteral("mnuDadTraBolIrradiacao")});
    b.captura({QMessageBox::Yes});
    w.axgBolsa->setRow(1);
    w.grade()->removeAtual();
    // The bag leaves the database at once, without another Salvar, and only the header row
    // remains.
    QCOMPARE(b.conta(QStringLiteral("BOLSA_RADIOLOGIA")), 0);
    QCOMPARE(w.axgBolsa->rows(), 1);
}

void tst_frmEnvBolRadiologia::excluiEnvioJaExcluido()
{
    W w;
    QVERIFY(w.grade()->entrada(1, QStringLiteral("101")));
    w.Salvar();
    const int codigo = w.codigoAtual();
    QVERIFY(codigo > 0);
    // Another workstation deleted the dispatch meanwhile.
    QVERIFY(b.executa({QStringLiteral("DELETE FROM RADIOLOGIA WHERE CODIGO=%1").arg(codigo)}));
    b.captura({QMessageBox::Yes});
    w.Excluir();
    QCOMPARE(b.textos().last(),
             QStringLiteral("O envio não foi encontrado: outra estação pode tê-lo excluído. Nada foi excluído."));
    // A failed deletion leaves the form as it was, with its code, its header and its one bag.
    QCOMPARE(w.codigoAtual(), codigo);
    QCOMPARE(w.axgBolsa->rows(), 2);
}

// Three ways to reach a save with no accepted bag: nothing typed, a code that no seed has, and bag
// 103, which expired on 2017-01-15.
void tst_frmEnvBolRadiologia::listaVazia_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::newRow("nada") << QString();
    QTest::newRow("componente inexistente") << QStringLiteral("999999");
    QTest::newRow("vencida recusada") << QStringLiteral("103");
}

void tst_frmEnvBolRadiologia::listaVazia()
{
    QFETCH(QString, digitado);
    W w;
    if (!digitado.isEmpty()) {
        // The text is placed in the cell as well as offered to entrada: whatever a refusal leaves
        // in the grid, the save must not count it as a bag.
        w.axgBolsa->setTextMatrix(1, 1, digitado);
        QVERIFY(!w.grade()->entrada(1, digitado));
    }
    // Drops the message of the refused entry, so that the comparison below sees what the save
    // alone says.
    b.captura();
    w.Salvar();
    QCOMPARE(b.textos(), QStringList{QStringLiteral("A lista de bolsas está vazia!")});
    QCOMPARE(b.conta(QStringLiteral("RADIOLOGIA")), 0);
}

// The dispatch's date is named as the dispatch's, not as a transfusion's.
void tst_frmEnvBolRadiologia::dataInvalida_data()
{
    QTest::addColumn<QString>("data");
    QTest::newRow("impossível") << QStringLiteral("31/02/2024");
    QTest::newRow("apagada") << QString();
}

void tst_frmEnvBolRadiologia::dataInvalida()
{
    QFETCH(QString, data);
    W w;
    // With a valid bag in the list, the date is the only reason left for the save to be refused.
    QVERIFY(w.grade()->entrada(1, QStringLiteral("101")));
    w.txtData->setText(data);
    b.captura();
    w.Salvar();
    QCOMPARE(b.textos(), QStringList{QStringLiteral("Data de envio inválida!")});
    QCOMPARE(b.conta(QStringLiteral("RADIOLOGIA")), 0);
}

void tst_frmEnvBolRadiologia::folhaEmPdf()
{
    // A dispatch by a user without an employee code still has its sheet.
    gFuncionario = 0;
    W w;
    QVERIFY(w.grade()->entrada(1, QStringLiteral("101")));
    QVERIFY(w.grade()->entrada(2, QStringLiteral("1101")));
    w.Salvar();
    QVERIFY(w.codigoAtual() > 0);
    b.frame.pdf = b.amb.pasta() + QStringLiteral("/radiologia.pdf");
    // Removes the sheet of an earlier run, so the text read below can only come from this one.
    QFile::remove(b.frame.pdf);
    w.Imprimir(true);
    QVERIFY2(b.caixas.isEmpty(), qPrintable(b.textos().join(QLatin1Char('|'))));
    QString texto;
    // The dash makes pdftotext write to standard output, which ends up in texto; the tool must be
    // installed where the test runs.
    TestEnv::run(QStringLiteral("pdftotext"), {b.frame.pdf, QStringLiteral("-")}, &texto);
    // The initials and segment of the bank's own bag come from the donor and the collection, those
    // of the received bag from its loan record; the sheet must show both kinds.
    for (const char *esperado : {"CONTROLE DE ENVIO DE HEMOCOMPONENTES PARA IRRADIAÇÃO", "20170000011", "DD", "SEG-A",
                                 "20240000012", "RB", "SEG-R", "O-Positivo"})
        QVERIFY2(texto.contains(QString::fromUtf8(esperado)), qPrintable(QString::fromUtf8(esperado) + "\n" + texto));
}

void tst_frmEnvBolRadiologia::impressaoExigeDireito()
{
    W w;
    QVERIFY(w.grade()->entrada(1, QStringLiteral("101")));
    w.Salvar();
    // Every letter but the P, the right to print, taken away after the save; aoAtivar then makes
    // the form set its actions again.
    BaseMovimentos::direitos({QStringLiteral("mnuDadTraBolIrradiacao")}, QStringLiteral("CIAE"));
    w.aoAtivar();
    QVERIFY(!b.frame.acao(QStringLiteral("mnuArqImprimir"))->isEnabled());
    QVERIFY(!b.frame.acao(QStringLiteral("botVisualizar"))->isEnabled());
    b.frame.pdf = b.amb.pasta() + QStringLiteral("/sem-direito.pdf");
    QFile::remove(b.frame.pdf);
    // Called directly, past the disabled actions: the method itself must also refuse, and so no
    // file appears.
    w.Imprimir(true);
    QVERIFY(!QFile::exists(b.frame.pdf));
}

QTEST_MAIN(tst_frmEnvBolRadiologia)
#include "tst_frmEnvBolRadiologia.moc"
