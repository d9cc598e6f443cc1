#include "release/ConsultaBolsa.h"
#include "release/Liberacao.h"
#include "release/clsBolsa.h"
#include "release/frmEstoque.h"

#include "tests/release/FixtureBolsas.h"
#include "tests/support/ContagemEstoque.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class tst_frmEstoque : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nivel_data();
    void nivel();
    void consumo();
    void periodo();
    void tabela();
    void visual();
    void concordancia();
    void mantidaIgualDireta_data();
    void mantidaIgualDireta();
    void atualizacao();

private:
    QTemporaryDir mDir;
    DbConnection mCon;
    TestEnv::MessageLog mLog;
};


void tst_frmEstoque::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    RegraBolsa::setHoje(FixtureBolsas::hoje);
}

void tst_frmEstoque::init()
{
    mLog.capture();
}

void tst_frmEstoque::cleanup()
{
    QVERIFY(mLog.isEmpty());
    mLog.release();
}

void tst_frmEstoque::nivel_data()
{
    QTest::addColumn<int>("estoque");
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("s");
    QTest::addColumn<int>("nivel");
    QTest::newRow("sem consumo, com estoque") << 1 << 0.0 << 0.0 << 1;
    QTest::newRow("sem consumo, sem estoque") << 0 << 0.0 << 0.0 << 3;
    QTest::newRow("estoque igual a m, s > 0") << 2 << 2.0 << 0.5 << 2;
    QTest::newRow("estoque igual a m, s = 0") << 2 << 2.0 << 0.0 << 3;
    QTest::newRow("acima de m") << 3 << 2.0 << 0.5 << 1;
    QTest::newRow("igual a m - s") << 1 << 2.0 << 1.0 << 3;
}

void tst_frmEstoque::nivel()
{
    QFETCH(int, estoque);
    QFETCH(double, m);
    QFETCH(double, s);
    QFETCH(int, nivel);
    QCOMPARE(frmEstoque::Nivel(estoque, m, s), nivel);
}

void tst_frmEstoque::consumo()
{
    // Two months of six: the mean divides by 6 and the empty months count 0.
    double m = 0, s = 0;
    frmEstoque::ConsumoSemanal({30, 6}, &m, &s);
    QCOMPARE(m, 7.0 / 30.0 * 6.0);
    const double quadrados = 24.0 * 24.0 + 0.0 + 4 * 36.0;
    QCOMPARE(s, 7.0 / 30.0 * std::sqrt(quadrados / 6.0));
    frmEstoque::ConsumoSemanal({}, &m, &s);
    QCOMPARE(m, 0.0);
    QCOMPARE(s, 0.0);
}

void tst_frmEstoque::periodo()
{
    QDate inicio, fim;
    frmEstoque::Periodo(QDate(2024, 6, 10), &inicio, &fim);
    QCOMPARE(inicio, QDate(2023, 12, 1));
    QCOMPARE(fim, QDate(2024, 5, 31));
    frmEstoque::Periodo(QDate(2024, 3, 31), &inicio, &fim);
    QCOMPARE(inicio, QDate(2023, 9, 1));
    QCOMPARE(fim, QDate(2024, 2, 29));
}

void tst_frmEstoque::tabela()
{
    frmEstoque janela(nullptr, &mCon);
    janela.TipoVisual = false;
    janela.AtualizaEstoque();
    QCOMPARE(janela.windowTitle(), QStringLiteral("Estoque de Hemocomponentes"));
    QVERIFY(!janela.fraEstoque->isVisibleTo(&janela));
    QVERIFY(janela.fraTabela->isVisibleTo(&janela));
    QCOMPARE(janela.timAtualiza->interval(), 60000);
    QTableWidget *g = janela.dbgEstoque;
    // A row for each of the eleven seeded components.
    QCOMPARE(g->rowCount(), 11);
    QCOMPARE(g->horizontalHeaderItem(2)->text(), QStringLiteral("O pos"));
    QMap<QString, int> celulas;
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 2; c < g->columnCount(); ++c)
            if (g->item(r, c)->text() != QLatin1String("0"))
                celulas.insert(g->item(r, 0)->text() + QLatin1Char('/') + g->horizontalHeaderItem(c)->text(),
                               g->item(r, c)->text().toInt());
    // 101 and the received 1101 (O+), 701 before the cut-off (A+), the autologous 501 (A-), and, back
    // at the blood bank, 904 from the ward, 906 from agency 3 and what was not given of 907 (O+).
    const QMap<QString, int> esperado = {
        {"2/O pos", 2}, {"2/A pos", 1}, {"3/A neg", 1}, {"5/O pos", 1}, {"7/O pos", 1}, {"8/O pos", 1}};
    QCOMPARE(celulas, esperado);
}

void tst_frmEstoque::visual()
{
    frmEstoque janela(nullptr, &mCon);
    janela.TipoVisual = true;
    janela.AtualizaEstoque();
    QCOMPARE(janela.windowTitle(), QStringLiteral("Estoque de Hemocomponentes Considerando o Consumo Semanal"));
    QVERIFY(janela.fraEstoque->isVisibleTo(&janela));
    QCOMPARE(janela.picEstoque.value(11)->property("estoque").toInt(), 5);
    QCOMPARE(janela.picEstoque.value(11)->property("nivel").toInt(), 1);
    QCOMPARE(janela.picEstoque.value(21)->property("nivel").toInt(), 1);
    QCOMPARE(janela.picEstoque.value(12)->property("nivel").toInt(), 3);
    QVERIFY(!janela.picEstoque.value(12)->pixmap().isNull());
}

// The component status, the release status and both stock views tell the
// same story for every component of the fixture.
void tst_frmEstoque::concordancia()
{
    RecordsetPtr todos = mCon.openRecordset(QStringLiteral(
        "SELECT BE.CODIGO, BE.COMPONENTE_SANGUINEO, COALESCE(D.TIPO_SANGUINEO, BEM.TIPO_SANGUINEO), "
        "(SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE M.BOLSA_ESTOQUE=BE.CODIGO), BE.DOACAO, "
        // lent or returned elsewhere last, or a fraction still given
        "(SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M JOIN BOLSA_MOVIMENTO MV ON MV.CODIGO=M.BOLSA_MOVIMENTO "
        " JOIN DESTINO ON DESTINO.CODIGO=MV.DESTINO WHERE M.BOLSA_ESTOQUE=BE.CODIGO AND ((DESTINO.CODIGO_SHT='06' "
        " AND M.CODIGO=(SELECT MAX(X.CODIGO) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE X WHERE X.BOLSA_ESTOQUE=BE.CODIGO)) "
        " OR (UPPER(M.BENEFICIAMENTO) CONTAINING 'FRACIONADA' AND M.DATA_DEVOLUCAO IS NULL))) "
        "FROM BOLSA_ESTOQUE BE LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
        "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO"));
    QVERIFY(todos);
    QMap<QPair<int, int>, int> esperado;
    QMap<int, int> porTipo;
    for (todos->MoveFirst(); !todos->Eof(); todos->MoveNext()) {
        const QString codigo = todos->value(0).toString();
        clsBolsa bolsa(&mCon);
        QVERIFY(bolsa.MatchConsulta(codigo));
        const int fase = bolsa.Situacao();
        // What the blood bank can issue, moved before or not.
        if (fase == LIBERADA) {
            ++esperado[{todos->value(1).toInt(), todos->value(2).toInt()}];
            ++porTipo[todos->value(2).toInt()];
        }
        if (todos->value(4).isNull())
            continue; // received bags are not released here
        Liberacao lib(&mCon);
        QVERIFY(lib.Processa(codigo));
        const bool liberavel = lib.pkCodigo() == codigo.toInt();
        // Releasable exactly when the status is released or awaiting the
        // checks, save that the conference never releases a bag lent or
        // returned elsewhere, or with a fraction still given, which the
        // status judges by its donation.
        const bool foraDaConferencia = todos->value(5).toInt() > 0;
        QVERIFY2(liberavel == (!foraDaConferencia && (fase == LIBERADA || fase == AGUARDANDO_LIBERACAO)),
                 qPrintable(codigo));
    }

    frmEstoque tabela(nullptr, &mCon);
    tabela.TipoVisual = false;
    tabela.AtualizaEstoque();
    for (int r = 0; r < tabela.dbgEstoque->rowCount(); ++r)
        for (int t = 0; t < frmEstoque::tipos.size(); ++t) {
            const int componente = tabela.dbgEstoque->item(r, 0)->text().toInt();
            QCOMPARE(tabela.dbgEstoque->item(r, 2 + t)->text().toInt(),
                     esperado.value({componente, frmEstoque::tipos[t]}));
        }
    frmEstoque visual(nullptr, &mCon);
    visual.AtualizaEstoque();
    for (int tipo : frmEstoque::tipos)
        QCOMPARE(visual.picEstoque.value(tipo)->property("estoque").toInt(), porTipo.value(tipo));
}

// Ordinary changes one after another, each in its own transaction: the
// counts kept by the database equal the direct statements' after every one,
// before and after the change rows are folded.
void tst_frmEstoque::mantidaIgualDireta_data()
{
    QTest::addColumn<QStringList>("comandos");
    QTest::addColumn<bool>("dono"); // an import's, as the desks may not write it
    QTest::addRow("transfusão") << QStringList{
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (60, 1, 1, 0, '2024-05-12')",
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (0, 60, 101)"} << false;
    // Re-dated while its bag's donation is still signed: a document's new
    // day judges its bags again.
    QTest::addRow("data do documento") << QStringList{"UPDATE BOLSA_MOVIMENTO SET DATA='2024-01-20' WHERE CODIGO=60"} << false;
    QTest::addRow("inutilização") << QStringList{
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (61, 3, 1, 0, '2024-06-05')",
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (0, 61, 301)"} << false;
    QTest::addRow("tipo da doação") << QStringList{"UPDATE DOACAO SET TIPO_SANGUINEO=21 WHERE CODIGO=1"} << false;
    QTest::addRow("movimento excluído")
        << QStringList{"DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=61"} << false;
    QTest::addRow("destino do documento") << QStringList{"UPDATE BOLSA_MOVIMENTO SET DESTINO=4 WHERE CODIGO=3"} << false;
    QTest::addRow("componente trocado de documento")
        << QStringList{"UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET BOLSA_MOVIMENTO=60 WHERE CODIGO=3"} << false;
    QTest::addRow("documento excluído") << QStringList{"DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=60"} << false;
    QTest::addRow("novo componente") << QStringList{
        "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
        "VALUES (1201, 9, 2, '2024-08-01', 5, 6)"} << true;
    QTest::addRow("segunda conferência") << QStringList{"UPDATE BOLSA_ESTOQUE SET CONFERENCIA2=6 WHERE CODIGO=102"} << false;
    QTest::addRow("sorologia conferida") << QStringList{"UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6 WHERE CODIGO=3"} << false;
    QTest::addRow("doação reaberta") << QStringList{"UPDATE DOACAO SET FASE='Aguardando Sorologia' WHERE CODIGO=9"} << false;
    QTest::addRow("rejeição") << QStringList{"UPDATE DOACAO SET CAUSA_REJEICAO=101 WHERE CODIGO=1"} << false;
    QTest::addRow("tipo da bolsa recebida")
        << QStringList{"UPDATE BOLSA_EMPRESTIMO SET TIPO_SANGUINEO=21 WHERE CODIGO=1"} << false;
    QTest::addRow("componente excluído") << QStringList{"DELETE FROM BOLSA_ESTOQUE WHERE CODIGO=1201"} << false;
    QTest::addRow("vencimento") << QStringList{"UPDATE BOLSA_ESTOQUE SET VENCIMENTO='2024-06-09' WHERE CODIGO=501"} << false;
    // A collected donation's date is fixed: it moves only without its
    // collection row, which only the owner deletes once processed.
    QTest::addRow("data da doação após o corte")
        << QStringList{"DELETE FROM COLETA WHERE DOACAO=7", "UPDATE DOACAO SET DATA='2018-01-10' WHERE CODIGO=7",
                       "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (7, '10000000077')"} << true;
    QTest::addRow("descartado pela situação")
        << QStringList{"UPDATE BOLSA_ESTOQUE SET SITUACAO='Inutilizado' WHERE CODIGO=1101"} << false;
}

void tst_frmEstoque::mantidaIgualDireta()
{
    QFETCH(QStringList, comandos);
    QFETCH(bool, dono);
    if (dono) {
        QString erro;
        QVERIFY2(TestEnv::importa(mCon, comandos, &erro), qPrintable(erro));
    } else {
        QVERIFY(mCon.BeginTrans());
        for (const QString &sql : comandos)
            QVERIFY2(mCon.Execute(sql), qPrintable(mCon.lastError()));
        QVERIFY(mCon.CommitTrans());
    }
    QString diferenca = ContagemEstoque::diferenca(mCon);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    frmEstoque::Consolida(mCon);
    QCOMPARE(mCon.openRecordset(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_MUDANCA"))->value(0).toInt(), 0);
    diferenca = ContagemEstoque::diferenca(mCon);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

// A database made before the counts were kept gets them, filled from its
// rows, when db/upgrade brings it up to date.
void tst_frmEstoque::atualizacao()
{
    QTemporaryDir dir;
    QString script = TestEnv::mainSchema()
                     + QStringLiteral("ALTER TABLE BOLSA_ESTOQUE DROP CONSTRAINT CK_BOLSA_ESTOQUE_CONFERENCIAS;\nCOMMIT;\n");
    for (const char *sql : FixtureBolsas::linhas)
        script += QString::fromUtf8(sql) + QStringLiteral(";\n");
    const QString path = dir.path() + QStringLiteral("/Zelbo.fdb");
    TestEnv::createDatabase(path, script + QStringLiteral("COMMIT;\n"));
    QString saida;
    QCOMPARE(TestEnv::upgradeDatabases(dir.path(), &saida), 0);
    DbConnection con;
    QVERIFY(con.open(TestEnv::embedded(path)));
    QVERIFY(con.openRecordset(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_CONTAGEM"))->value(0).toInt() > 0);
    QString diferenca = ContagemEstoque::diferenca(con);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    // A second run finds nothing to do and leaves the counts as they are.
    con.close();
    QCOMPARE(TestEnv::upgradeDatabases(dir.path(), &saida), 0);
    QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
    QVERIFY(con.open(TestEnv::embedded(path)));
    diferenca = ContagemEstoque::diferenca(con);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

QTEST_MAIN(tst_frmEstoque)
#include "tst_frmEstoque.moc"
