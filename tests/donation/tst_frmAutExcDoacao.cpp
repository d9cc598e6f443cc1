/*
 * Drives the self-exclusion window through its grid with simulated keys, then checks the cells,
 * the message boxes and the rows written to the database. The fixture is inserted once, and init
 * undoes what saving changes, so the tests do not depend on one another. A test opens the window
 * with abre, enters labels with digita and reads the outcome with linha, marcadas and
 * inutilizadas. The answer to a confirmation has to be given to captura before the action that
 * asks for it.
 */
#include "controls/axgrid.h"
#include "donation/frmAutExcDoacao.h"
#include "session/Permissao.h"
#include "tests/donation/BaseDoacao.h"

#include <QLineEdit>

namespace {

// Donation 10 has two bags, 100 and 101, while 11 and 12 have one each, 110 and 120. COLETA links
// a label to its donation. Donors come before donations, and donations before the rows that refer
// to them. The expected values in the tests are taken from these rows.
const QStringList fixture = {
    "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS, CODIGO_NR, CODIGO_ANO) VALUES (1, 'ANA BEATRIZ COSTA', 'ABC', 123, 7)",
    "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS, CODIGO_NR, CODIGO_ANO) VALUES (2, 'DANIEL EDUARDO', 'DE', 45678, 24)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE) VALUES (10, 1, '2024-03-05', 'Aguardando Sorologia')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE) VALUES (11, 2, '2024-04-06', 'Encerrada')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE) VALUES (12, 2, '2024-05-07', 'Encerrada')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (10, '2024000011')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (11, '2024000022')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (12, '2024000033')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (100, 10, 2)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (101, 10, 1)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (110, 11, 2)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (120, 12, 2)",
};

// Told both for a label that is not found and for one that is not a number.
const QString Invalida = QStringLiteral("Número da Etiqueta Bolsa inválido ou inexistente!");

} // namespace

/** The self-exclusion register on a fresh database: labels typed in the
 *  grid as a user types them. */
class tst_frmAutExcDoacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        // The permission entry is registered under the window's own key before the first window is
        // built.
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Auto-exclusão"), true, false, true, false, true, frmAutExcDoacao::Chave);
    }
    void cleanupTestCase()
    {
        gPermissao.reset();
        mBase.fecha();
    }
    void init()
    {
        // Clears the two columns that Salvar writes, because the database is kept from test to
        // test.
        QVERIFY(mBase.executa({"UPDATE DOACAO SET AUTO_EXCLUSAO=NULL", "UPDATE BOLSA_ESTOQUE SET SITUACAO=NULL"}));
        // Leaves no boxes from the previous test, since several tests expect the list to start
        // empty.
        mBase.captura();
    }

    void novaJanelaUmaLinhaEmEdicao()
    {
        frmAutExcDoacao w;
        w.show();
        w.aoAtivar();
        axgrid *g = w.axgAutoExclusao;
        // The heading is row 0 and is not counted by rows(), so a count of 1 means one line to
        // fill in, at row 1.
        QCOMPARE(g->rows(), 1);
        QCOMPARE(g->Cols(), 4);
        QCOMPARE(g->TextMatrix(0, 3), QStringLiteral("Registro Doador"));
        QVERIFY(g->Editing());
        QCOMPARE(g->Row(), 1);
        QCOMPARE(g->Col(), 1);
        // Columns 2 to 4 are filled in from the donation found; the label is what the user types.
        QVERIFY(!g->ColAllowEdit(2));
    }

    void etiquetasEncontradas()
    {
        frmAutExcDoacao w;
        abre(w);
        axgrid *g = w.axgAutoExclusao;
        digita(w, 1, QStringLiteral("2024000011"));
        // CODIGO_NR 123 and CODIGO_ANO 7 show as 123.07, the year padded to two digits. The date
        // is shown day first.
        QCOMPARE(linha(g, 1), QStringList({"2024000011", "ABC", "123.07", "05/03/2024"}));
        // The row's bookmark holds the CODIGO of the donation, which ties the line to its record.
        QCOMPARE(g->RowBookmark(1).toInt(), 10);
        // Completing the last row adds a blank one and moves the editor there.
        QCOMPARE(g->rows(), 2);
        QCOMPARE(g->Row(), 2);
        QVERIFY(g->Editing());
        digita(w, 2, QStringLiteral("2024000022"));
        QCOMPARE(linha(g, 2), QStringList({"2024000022", "DE", "45678.24", "06/04/2024"}));
        QCOMPARE(g->rows(), 3);

        // Editing a middle row moves on to the row below, adding none.
        digita(w, 1, QStringLiteral("2024000033"));
        // The bookmark follows the new label, from donation 10 to 12.
        QCOMPARE(g->RowBookmark(1).toInt(), 12);
        QCOMPARE(g->rows(), 3);
        QCOMPARE(g->Row(), 2);
        QVERIFY(mBase.caixas.isEmpty());
    }

    void etiquetaDesconhecidaLimpaALinha_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::newRow("not found") << "2024999999";
        QTest::newRow("not digits") << "2024' OR 1=1";
    }
    void etiquetaDesconhecidaLimpaALinha()
    {
        QFETCH(QString, etiqueta);
        frmAutExcDoacao w;
        abre(w);
        axgrid *g = w.axgAutoExclusao;
        // A label that is found comes first, so the next one has filled cells and a bookmark to
        // clear.
        digita(w, 1, QStringLiteral("2024000011"));
        digita(w, 1, etiqueta);
        QCOMPARE(mBase.textos(), QStringList{Invalida});
        QCOMPARE(linha(g, 1), QStringList({etiqueta, "", "", ""}));
        QVERIFY(g->RowBookmark(1).isNull());
    }

    void salvaMarcaDoacoesEComponentes()
    {
        frmAutExcDoacao w;
        abre(w);
        digita(w, 1, QStringLiteral("2024000011"));
        digita(w, 2, QStringLiteral("2024000022"));
        mBase.captura({QMessageBox::Yes});
        w.Salvar();
        QCOMPARE(mBase.caixas.size(), 1);
        QCOMPARE(mBase.caixas.at(0).texto, QStringLiteral("Confirma a Autoexclusão das doações da tabela!\r Após a "
                                                          "confirmação não será possível alterar os dados."));
        QCOMPARE(marcadas(), QStringLiteral("10,11"));
        // Both bags of donation 10 and the one of 11 are marked, while 120 stays out because 12
        // was not listed.
        QCOMPARE(inutilizadas(), QStringLiteral("100,101,110"));
        // Two labels and the blank last row: saving does not empty the list, and the blank row
        // does not stop it.
        QCOMPARE(w.axgAutoExclusao->rows(), 3);
    }

    void confirmacaoNegadaNadaGrava()
    {
        frmAutExcDoacao w;
        abre(w);
        digita(w, 1, QStringLiteral("2024000011"));
        mBase.captura({QMessageBox::No});
        w.Salvar();
        QCOMPARE(marcadas(), QString());
    }

    void falhaNaoDeixaNada_data()
    {
        QTest::addColumn<bool>("gatilho");
        QTest::addColumn<QString>("mensagem");
        // The first row is good and the second has no donation. Marks made for the other rows must
        // not remain.
        QTest::newRow("unknown label in the middle")
            << false << "Não foi possível definir autoexclusão para a doação: 2024999999";
        // The donations can be marked, but the bags of the third one refuse the update. That must
        // undo the donations as well.
        QTest::newRow("components refused")
            << true << "Não foi possível inutilizar as bolsas em estoque para a doação: 2024000033";
    }
    void falhaNaoDeixaNada()
    {
        QFETCH(bool, gatilho);
        QFETCH(QString, mensagem);
        // The trigger raises an exception when a bag of donation 12 is updated, and lets the other
        // bags through.
        if (gatilho)
            QVERIFY(mBase.executa({"CREATE EXCEPTION RECUSA_BOLSA 'recusada'",
                                   "CREATE TRIGGER BE_RECUSA FOR BOLSA_ESTOQUE BEFORE UPDATE AS BEGIN "
                                   "IF (NEW.DOACAO = 12) THEN EXCEPTION RECUSA_BOLSA; END"}));
        frmAutExcDoacao w;
        abre(w);
        digita(w, 1, QStringLiteral("2024000011"));
        digita(w, 2, QStringLiteral("2024000022"));
        digita(w, 3, QStringLiteral("2024000033"));
        // Retyped to a label that finds nothing: the row keeps no donation.
        if (!gatilho)
            digita(w, 2, QStringLiteral("2024999999"));
        mBase.captura({QMessageBox::Yes});
        w.Salvar();
        // Dropped before the comparisons, since a failed QCOMPARE leaves the function at once. A
        // trigger left behind would also refuse the update in init and fail the tests that follow.
        // It goes before the exception it uses.
        if (gatilho)
            QVERIFY(mBase.executa({"DROP TRIGGER BE_RECUSA", "DROP EXCEPTION RECUSA_BOLSA"}));
        // Takes the last box, because the confirmation, and in one case the invalid label message,
        // came earlier.
        QCOMPARE(mBase.textos().last(), mensagem);
        QCOMPARE(marcadas(), QString());
        QCOMPARE(inutilizadas(), QString());
        // The three labels and the blank row are still there after the failure.
        QCOMPARE(w.axgAutoExclusao->rows(), 4);
    }

    void soALinhaVaziaNadaFaz()
    {
        frmAutExcDoacao w;
        abre(w);
        w.Salvar();
        // With nothing to save, not even the confirmation is asked.
        QVERIFY(mBase.caixas.isEmpty());
    }

    void excluirLinha()
    {
        frmAutExcDoacao w;
        abre(w);
        axgrid *g = w.axgAutoExclusao;
        digita(w, 1, QStringLiteral("2024000011"));
        digita(w, 2, QStringLiteral("2024000022"));
        digita(w, 3, QStringLiteral("2024000033"));
        // The editor is open on the new blank row. It has to close first so that Delete reaches
        // the grid and not the text being edited.
        fechaEdicao(g);
        g->setRow(2);
        mBase.captura({QMessageBox::No});
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Confirma a exclusão da Bolsa: 2024000022")});
        QCOMPARE(g->rows(), 4);
        mBase.captura({QMessageBox::Yes});
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(g->rows(), 3);
        // The third row moves up, and its bookmark must move with it, or saving would mark the
        // wrong donation.
        QCOMPARE(g->TextMatrix(2, 1), QStringLiteral("2024000033"));
        QCOMPARE(g->RowBookmark(2).toInt(), 12);
        mBase.captura({QMessageBox::Yes});
        w.Salvar();
        // Donation 11 was removed from the list and stays unmarked.
        QCOMPARE(marcadas(), QStringLiteral("10,12"));
    }

    // A list not yet saved survives a visit to another window; New starts
    // a new one.
    void listaSobreviveATrocaDeJanela()
    {
        frmAutExcDoacao w;
        abre(w);
        digita(w, 1, QStringLiteral("2024000011"));
        // A second activation must not start the list over, unlike the first one in abre.
        w.aoAtivar();
        QCOMPARE(w.axgAutoExclusao->TextMatrix(1, 1), QStringLiteral("2024000011"));
        w.Novo();
        QCOMPARE(w.axgAutoExclusao->rows(), 1);
        QCOMPARE(w.axgAutoExclusao->TextMatrix(1, 1), QString());
    }

private:
    // Shows the window and activates it, which prepares the first row for typing.
    static void abre(frmAutExcDoacao &w)
    {
        w.show();
        w.aoAtivar();
    }
    /** Types a label into row linha's first cell and presses Enter. */
    static void digita(frmAutExcDoacao &w, int linha, const QString &etiqueta)
    {
        axgrid *g = w.axgAutoExclusao;
        // Lets pending events finish, so that none of them moves the cell or closes the editor
        // opened next.
        QCoreApplication::processEvents();
        g->EditCell(linha, 1);
        auto *editor = qobject_cast<QLineEdit *>(g->txtEdit());
        // A failure here returns from this helper alone. The test is marked as failed, but its
        // next lines still run.
        QVERIFY(editor && g->Editing());
        editor->setText(etiqueta);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets anything queued by Enter run before the caller reads the grid.
        QCoreApplication::processEvents();
    }
    static void fechaEdicao(axgrid *g)
    {
        if (g->Editing())
            QTest::keyClick(g->txtEdit(), Qt::Key_Escape);
    }
    // Returns the four data cells of row r, from label to date; column 0 is left out.
    static QStringList linha(axgrid *g, int r)
    {
        QStringList l;
        for (int c = 1; c <= 4; ++c)
            l << g->TextMatrix(r, c);
        return l;
    }
    // The inner query sorts by CODIGO, so the text can be compared directly, as in 10,11. With no
    // marked donation LIST gives NULL, which becomes an empty string.
    QString marcadas()
    {
        return mBase.valor(QStringLiteral("SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM DOACAO WHERE "
                                          "AUTO_EXCLUSAO='Sim' ORDER BY CODIGO)")).toString();
    }
    // Same form as marcadas, for the bags taken out of stock.
    QString inutilizadas()
    {
        return mBase.valor(QStringLiteral("SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM BOLSA_ESTOQUE WHERE "
                                          "SITUACAO='Inutilizado' ORDER BY CODIGO)")).toString();
    }

    BaseDoacao mBase;
};

QTEST_MAIN(tst_frmAutExcDoacao)
#include "tst_frmAutExcDoacao.moc"
