/*
 * Drives the modules window through its own controls and checks each outcome in two places: the
 * window afterwards, and the database read through the separate connection mSeg. A typical test
 * fills the fields, lays out the unit grid with unidades(), calls Salvar() or Excluir(), then
 * compares the message boxes gathered in mSessao->caixas and the links read by unidadesDe(). The
 * database is prepared once and kept for the whole run, so rows left by one test are there for the
 * next, and tests that add modules use names of their own. The box list is emptied before every
 * test.
 */
#include "admin/frmModulo.h"
#include "controls/axgrid.h"
#include "controls/frmSearch.h"
#include "platform/db/DbConnection.h"
#include "session/RunState.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QLineEdit>
#include <QTest>

/** The modules window: a module's units written anew in the module's own
 *  transaction, the grid's Delete key, and the modules that keep the system
 *  administrable. */
class tst_frmModulo : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv::SessaoDeTeste> mSessao;
    // The test's own connection, used to prepare rows and to read what the windows stored. It
    // plays the other workstation too, when a unit disappears behind an open window.
    DbConnection mSeg;

    QVariant valor(const QString &sql, const QVariantList &valores = {})
    {
        return mSeg.scalar(sql, valores);
    }

    // Only the texts of the boxes, so that a test can compare the whole list at once or print it
    // when a save fails unexpectedly.
    QStringList textos() const
    {
        QStringList t;
        for (const auto &c : mSessao->caixas)
            t << c.text;
        return t;
    }

    /** Puts exactly these units in the grid's rows ("" leaves a row empty). */
    static void unidades(frmModulo &w, const QStringList &codigos)
    {
        // Automatic new rows are off while the grid is rebuilt, so it ends with exactly one row
        // per entry of codigos. They come back on at the end, for the steps that follow in the
        // window.
        w.axgSistema->setAutoNewRow(false);
        w.axgSistema->Clear();
        for (int i = 0; i < codigos.size(); ++i)
            w.axgSistema->AddItem(QString());
        // Grid rows count from 1 and the list from 0: codigos[0] goes to row 1. Column 1 holds the
        // unit's code.
        for (int i = 0; i < codigos.size(); ++i)
            w.axgSistema->setTextMatrix(i + 1, 1, codigos[i]);
        w.axgSistema->setAutoNewRow(true);
    }

    // The inner SELECT orders the units before LIST joins them, so units 2 and 1 read "1,2"
    // whichever was stored first. A module without units, or no such module, gives an empty
    // string, since LIST over no rows is null.
    QString unidadesDe(const QString &nome)
    {
        return valor(QStringLiteral("SELECT LIST(MS.SISTEMA, ',') FROM (SELECT MODULO_SISTEMA.SISTEMA FROM MODULO_SISTEMA "
                                    "INNER JOIN MODULO ON MODULO.CODIGO=MODULO_SISTEMA.MODULO WHERE MODULO.NOME=? "
                                    "ORDER BY 1) MS"), {nome}).toString();
    }

private slots:
    void initTestCase()
    {
        // The session comes first: its directory is where the database opened on the next line
        // lies.
        mSessao = std::make_unique<TestEnv::SessaoDeTeste>();
        QVERIFY2(mSeg.open(TestEnv::embedded(mSessao->dir() + QStringLiteral("/Kq.fdb"))), qPrintable(mSeg.lastError()));
        // Tests move modules between units 1 and 2. Unit 1 is used without being inserted here, so
        // the database must already bring it.
        QVERIFY(mSeg.Execute(QStringLiteral("INSERT INTO SISTEMA (CODIGO, NOME) VALUES (2, 'Agencia')")));
    }

    // Qt Test runs this before every test function and every data row, so a count of boxes covers
    // one row only.
    void init()
    {
        mSessao->caixas.clear();
    }

    void novoModuloSemDireitosComUmaLinhaVazia()
    {
        frmModulo w;
        // -1 is the code of a window with no stored module loaded.
        QCOMPARE(w.codigoAtual(), -1);
        for (QCheckBox *c : w.chkCampo)
            QCOMPARE(c->checkState(), Qt::Unchecked);
        QCOMPARE(w.axgSistema->rows(), 1);
        QVERIFY(w.axgSistema->TextMatrix(1, 1).isEmpty());
    }

    void unidadesReescritas()
    {
        frmModulo w;
        w.txtCampo(0)->setText(QStringLiteral("mnuTeste"));
        w.txtCampo(1)->setText(QStringLiteral("Teste"));
        w.chkCampo[0]->setChecked(true);
        // The empty last row is no unit and does not stop the save; only 1 and 2 are stored. An
        // empty row above a filled one is refused, as linhaRecusadaDesfazOModulo() shows.
        unidades(w, {QStringLiteral("1"), QStringLiteral("2"), QString()});
        w.Salvar();
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos().join(QLatin1Char('\n'))));
        // Saving a new module leaves the window ready for another one, at -1. Saving a loaded
        // module, further down, keeps it loaded.
        QCOMPARE(w.codigoAtual(), -1);
        QCOMPARE(unidadesDe(QStringLiteral("mnuTeste")), QStringLiteral("1,2"));
        // Consult is ticked and include is not: 1 + 0 = 1. A null in either column would make the
        // sum null, read as 0, and fail here.
        QCOMPARE(valor(QStringLiteral("SELECT CONSULTAR + INCLUIR FROM MODULO WHERE NOME='mnuTeste'")).toInt(), 1);

        QVERIFY(TestEnv::pesquisa(w, QStringLiteral("mnuTeste"), 1));
        // The units read and an empty row for the next one.
        QCOMPARE(w.axgSistema->rows(), 3);
        QCOMPARE(w.axgSistema->TextMatrix(2, 1), QStringLiteral("2"));
        // The Delete key takes the current row out of the grid at once.
        w.axgSistema->setRow(2);
        w.axgSistema->setFocus();
        QTest::keyClick(w.axgSistema, Qt::Key_Delete);
        QCOMPARE(w.axgSistema->rows(), 2);
        w.Salvar();
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos().join(QLatin1Char('\n'))));
        QVERIFY(w.codigoAtual() > 0);
        QCOMPARE(unidadesDe(QStringLiteral("mnuTeste")), QStringLiteral("1"));
    }

    void linhaRecusadaDesfazOModulo_data()
    {
        QTest::addColumn<QStringList>("grade");
        QTest::newRow("empty row in the middle") << QStringList{QString(), QStringLiteral("1"), QString()};
        QTest::newRow("unit deleted meanwhile") << QStringList{QStringLiteral("1"), QStringLiteral("3")};
        QTest::newRow("unit twice") << QStringList{QStringLiteral("1"), QStringLiteral("1")};
    }

    void linhaRecusadaDesfazOModulo()
    {
        QFETCH(QStringList, grade);
        // The data tag without its blanks makes the name unique per row: "unit twice" gives
        // "mnuRecusadounittwice". The corrected save at the end stores the module, so a shared
        // name would spoil the count of 0 in the next row.
        const QString nome = QStringLiteral("mnuRecusado") + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '));
        // Unit 3 exists while the window is built and is gone before the save. Deleting it also
        // lets the next data row insert the same code again.
        QVERIFY(mSeg.Execute(QStringLiteral("INSERT INTO SISTEMA (CODIGO, NOME) VALUES (3, 'Efemera')")));
        frmModulo w;
        QVERIFY(mSeg.Execute(QStringLiteral("DELETE FROM SISTEMA WHERE CODIGO=3")));
        w.txtCampo(0)->setText(nome);
        unidades(w, grade);
        w.Salvar();
        QCOMPARE(textos(), QStringList{QStringLiteral("Não foi possível incluir os sistemas!")});
        // No module row may remain when one of its units is refused: module and units are stored
        // together or not at all.
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM MODULO WHERE NOME=?"), {nome}).toInt(), 0);
        // The record stays for a corrected save.
        QCOMPARE(w.txtCampo(0)->text(), nome);
        // Only the grid is filled again; the name still in the window is what the second save
        // uses.
        unidades(w, {QStringLiteral("1")});
        w.Salvar();
        QCOMPARE(unidadesDe(nome), QStringLiteral("1"));
    }

    void modulosProtegidos_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("acao");
        for (const char *nome : {"mnuFerramentas", "mnuFerManSenha", "mnuFerModSistema"})
            for (const char *acao : {"delete", "rename", "unlink unit 1"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(nome), QLatin1String(acao))))
                    << QString::fromLatin1(nome) << QString::fromLatin1(acao);
        // The administrator's rights on the modules window are its defaults.
        for (const char *letra : {"C", "I", "A", "E"})
            QTest::newRow(qPrintable(QStringLiteral("mnuFerModSistema without its default %1").arg(QLatin1String(letra))))
                << "mnuFerModSistema" << QStringLiteral("untick %1").arg(QLatin1String(letra));
    }

    void modulosProtegidos()
    {
        QFETCH(QString, nome);
        QFETCH(QString, acao);
        frmModulo w;
        QVERIFY(TestEnv::pesquisa(w, nome, 1));
        QCOMPARE(w.txtCampo(0)->text(), nome);
        // The code is noted before the action, so the module can be found afterwards even if its
        // name had changed or the window had let go of it.
        const int codigo = w.codigoAtual();
        if (acao == QLatin1String("delete")) {
            w.Excluir();
        } else {
            // For the "untick" rows the last letter of acao picks the box by its place in "CIAE":
            // "untick A" gives index 2, so chkCampo[2] is cleared.
            if (acao == QLatin1String("rename"))
                w.txtCampo(0)->setText(nome + QStringLiteral("X"));
            else if (acao == QLatin1String("unlink unit 1"))
                unidades(w, {QStringLiteral("2")});
            else
                w.chkCampo[size_t(QStringLiteral("CIAE").indexOf(acao.back()))]->setChecked(false);
            w.Salvar();
        }
        QCOMPARE(mSessao->caixas.size(), 1);
        QVERIFY2(mSessao->caixas.first().text.contains(nome), qPrintable(mSessao->caixas.first().text));
        QCOMPARE(valor(QStringLiteral("SELECT NOME FROM MODULO WHERE CODIGO=?"), {codigo}).toString(), nome);
        QCOMPARE(unidadesDe(nome), QStringLiteral("1"));
        QVERIFY(valor(QStringLiteral("SELECT CONSULTAR FROM MODULO WHERE CODIGO=?"), {codigo}).toInt() != 0);
        // The product is nonzero only when all three rights are; a single 0 or null brings it to
        // 0.
        if (nome == QLatin1String("mnuFerModSistema"))
            QVERIFY(valor(QStringLiteral("SELECT INCLUIR * ALTERAR * EXCLUIR FROM MODULO WHERE CODIGO=?"),
                          {codigo}).toInt() != 0);
    }

    /** The search widens the description column by 40 percent. */
    void pesquisaAlargaDescricao()
    {
        const QString sql = QStringLiteral(
            "SELECT MODULO.CODIGO, MODULO.NOME AS \"Nome\", MODULO.DESCRICAO AS \"Descrição\" FROM MODULO");
        // The same query and search key are first shown in a plain search, to have the width
        // before widening. Column 2 is the description, after the code and the name.
        int simples = 0;
        {
            frmSearch dlg;
            dlg.setCon(&mSeg);
            QVERIFY(dlg.setSQL(sql));
            dlg.txtChave->setText(QStringLiteral("mnuFer"));
            dlg.cboCampo->setCurrentIndex(1);
            QVERIFY(dlg.Procurar());
            simples = dlg.grdResultado->columnWidth(2);
        }
        // With a plain width of 0, a search that never opened would also measure 0 and pass the
        // final comparison.
        QVERIFY(simples > 0);
        int alargada = 0;
        frmModulo w;
        // Set up before Abrir(), which does not return while its search is open. The callback
        // works inside that search and must close it with cancel; if another window is active,
        // alargada stays 0 and the test fails.
        const ProximoModal aoAbrir([&] {
            auto *dlg = qobject_cast<frmSearch *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->txtChave->setText(QStringLiteral("mnuFer"));
            dlg->cboCampo->setCurrentIndex(1);
            dlg->cmdPesquisar->click();
            alargada = dlg->grdResultado->columnWidth(2);
            dlg->cmdCancelar->click();
        });
        w.Abrir();
        // Two pixels either way are allowed for rounding: a plain width of 150 accepts 208 to 212.
        QVERIFY2(qAbs(alargada - simples * 1.4) <= 2, qPrintable(QStringLiteral("%1 / %2").arg(alargada).arg(simples)));
    }

    // The counterpart of modulosProtegidos(): an ordinary module may leave unit 1 and lose its
    // consult right without any box.
    void outroModuloSaiDaUnidade1()
    {
        frmModulo w;
        QVERIFY(TestEnv::pesquisa(w, QStringLiteral("mnuHelpAbout"), 1));
        unidades(w, {QStringLiteral("2")});
        w.chkCampo[0]->setChecked(false);
        w.Salvar();
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos().join(QLatin1Char('\n'))));
        QCOMPARE(unidadesDe(QStringLiteral("mnuHelpAbout")), QStringLiteral("2"));
    }

    /** Two workstations with one module loaded, each window on a connection
     *  of its own: the other saves its units first. A save here writes only
     *  the units added or removed here, and then shows the module's units
     *  as stored, the other's included. */
    void gravaSobreAlterado_data()
    {
        QTest::addColumn<QStringList>("outra"); // the other's grid; none: it does not save
        QTest::addColumn<QStringList>("aqui");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("nada mudado lá") << QStringList() << QStringList{"1", "2"} << "1,2";
        QTest::newRow("acrescentada lá, nada aqui") << QStringList{"1", "2"} << QStringList{"1"} << "1,2";
        // Both windows start from unit 1. The other removes it, and this one, still showing 1,
        // adds 2. Only the 2 is a change made here, so 1 is not written back and "2" remains.
        QTest::newRow("retirada lá, outra acrescentada aqui") << QStringList{""} << QStringList{"1", "2"} << "2";
        QTest::newRow("retirada lá e aqui") << QStringList{""} << QStringList{"2"} << "2";
    }

    void gravaSobreAlterado()
    {
        QFETCH(QStringList, outra);
        QFETCH(QStringList, aqui);
        QFETCH(QString, esperado);
        // Modules stay in the database after each data row, so a counter gives every row a name of
        // its own.
        static int vez = 0;
        const QString nome = QStringLiteral("mnuDuasEstacoes%1").arg(++vez);
        QVERIFY(mSeg.Execute(QStringLiteral("INSERT INTO MODULO (CODIGO, NOME, DESCRICAO, CONSULTAR, INCLUIR, ALTERAR, "
                                            "EXCLUIR, IMPRIMIR) VALUES (GEN_ID(MODULO_CODIGO_GEN, 1), ?, 'Duas', 0, 0, "
                                            "0, 0, 0)"),
                             {nome}));
        QVERIFY(mSeg.Execute(QStringLiteral("INSERT INTO MODULO_SISTEMA (MODULO, SISTEMA) SELECT CODIGO, 1 FROM MODULO "
                                            "WHERE NOME=?"),
                             {nome}));
        frmModulo la;
        frmModulo w;
        // Both windows must load the module before either saves; otherwise the second would
        // already start from the first one's units.
        QVERIFY(TestEnv::pesquisa(la, nome, 1));
        QVERIFY(TestEnv::pesquisa(w, nome, 1));
        // An empty list means the other window does not save, while a list holding one empty
        // string means it saves with no units. That list already ends in an empty row and goes in
        // as it is; the others get one added.
        if (!outra.isEmpty()) {
            // The empty row below; alone: no unit at all.
            unidades(la, outra.constLast().isEmpty() ? outra : outra + QStringList{QString()});
            la.Salvar();
            QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos().join(QLatin1Char('\n'))));
        }
        unidades(w, aqui + QStringList{QString()});
        w.txtCampo(1)->setText(QStringLiteral("Duas estações"));
        w.Salvar();
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos().join(QLatin1Char('\n'))));
        QCOMPARE(unidadesDe(nome), esperado);
        QStringList naGrade;
        for (int r = 1; r <= w.axgSistema->rows(); ++r)
            if (!w.axgSistema->TextMatrix(r, 1).isEmpty())
                naGrade << w.axgSistema->TextMatrix(r, 1);
        // The grid may show the units in another order than unidadesDe(), so the codes are sorted
        // before the two are compared.
        naGrade.sort();
        QCOMPARE(naGrade.join(QLatin1Char(',')), esperado);
    }
};

QTEST_MAIN(tst_frmModulo)
#include "tst_frmModulo.moc"
