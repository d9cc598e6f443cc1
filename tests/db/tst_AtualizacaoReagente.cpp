#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPasso = QStringLiteral("020-sorologia-reagente.sql");

/** The kept stock's judgement as a site had it before the step (none of
 *  the step's triggers, the procedure of step 012, the step not had), made
 *  by isql on the database at caminho; "" or what isql said. */
QString antesDoPasso(const QString &caminho)
{
    const QByteArray passo012 =
        TestEnv::readFile(TestEnv::sourceDir() + QStringLiteral("/db/upgrade.d/012-estoque-busca-da-coleta.sql"));
    const QByteArray script = "CONNECT '" + caminho.toUtf8() + "' USER 'SYSDBA';\n"
                              "DROP TRIGGER ESTOQUE_SOROLOGIA_AIUD;\nDROP TRIGGER ESTOQUE_EXAME_AU;\nCOMMIT;\n"
                              + passo012 + "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '020';\nCOMMIT;\n";
    QString saida;
    const int rc = TestEnv::run(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"),
                                QStringLiteral("-ch"), QStringLiteral("UTF8")}, &saida, script);
    return rc == 0 ? QString() : saida;
}

// A donation released by both checks, one red cells bag in stock, and a
// positive HBsAg (exam 2) stored before the rule.
const char *const kDoacao[] = {
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'UM')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'DOIS')",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (1, 1, 1, CURRENT_DATE - 2, 'Encerrada', 'VO - Voluntário', 0, 21, 5, 6)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '20240000011')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (101, 1, 2, CURRENT_DATE + 30, 5, 6)",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (1, 2, 'POS')",
};

} // namespace

/** The step that makes a reactive result reject its donation, run by
 *  db/upgrade on a site made before it: which of the site's exams reject is
 *  the site's to say, so the run names the active exams without the mark
 *  and the components in stock whose donation holds a reactive result,
 *  changing no exam; those of a marked exam leave the kept stock counts. */
class tst_AtualizacaoReagente : public QObject
{
    Q_OBJECT
private slots:
    void siteAntigo_data();
    void siteAntigo();
};

void tst_AtualizacaoReagente::siteAntigo_data()
{
    QTest::addColumn<bool>("marcado");
    QTest::newRow("HBsAg sem a marca") << false;
    QTest::newRow("HBsAg marcado pelo site") << true;
}

void tst_AtualizacaoReagente::siteAntigo()
{
    QFETCH(bool, marcado);
    QTemporaryDir pasta;
    const QString caminho = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path());
    const QString falha = antesDoPasso(caminho);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    DbConnection db;
    QVERIFY(db.open(TestEnv::embedded(caminho)));
    // The site's own marks: none, or HBsAg's alone.
    QStringList sqls;
    sqls << QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA = NULL")
         << (marcado ? QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA = -1 WHERE CODIGO = 2") : QString());
    for (const char *sql : kDoacao)
        sqls << QString::fromUtf8(sql);
    for (const QString &sql : std::as_const(sqls))
        if (!sql.isEmpty())
            QVERIFY2(db.Execute(sql), qPrintable(sql + QLatin1Char(' ') + db.lastError()));
    // Before the step the bag counts as stock.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=101")).toInt(), 1);
    db.close();

    QString saida;
    QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
    QVERIFY2(saida.contains(kPasso), qPrintable(saida));
    const QString semMarca = marcado ? QStringLiteral("1 HIV 1/2 (Anti-HIV), 3 Anti-HBc")
                                     : QStringLiteral("1 HIV 1/2 (Anti-HIV), 2 HBsAg, 3 Anti-HBc");
    QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: exames ativos sem a marca \"Resultado positivo/alterado "
                                           "bloqueia a emissão\"")),
             qPrintable(saida));
    QVERIFY2(saida.contains(semMarca), qPrintable(saida));
    QVERIFY2(saida.contains(QStringLiteral("componentes em estoque cuja doação tem resultado reagente ou "
                                           "inconclusivo: 101 (etiqueta 20240000011) HBsAg: POS ")
                            + (marcado ? QStringLiteral("(rejeitado).") : QStringLiteral("(exame sem a marca)."))),
             qPrintable(saida));

    QVERIFY(db.open(TestEnv::embedded(pasta.filePath(QStringLiteral("Zelbo.fdb")))));
    // No exam was marked by the run; the marked one took the bag out.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EXAME WHERE BLOQUEIA_CARTEIRA IS NOT NULL")).toInt(),
             marcado ? 1 : 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=101")).toInt(),
             marcado ? 0 : 1);
    // Marking it now is enough: the bag leaves the counts at once.
    QVERIFY(db.Execute(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA = -1 WHERE CODIGO = 2")));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=101")).toInt(), 0);
    db.close();

    // Run again: nothing to do, nothing named.
    QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
    QVERIFY2(!saida.contains(QStringLiteral("sem a marca")), qPrintable(saida));
}

QTEST_GUILESS_MAIN(tst_AtualizacaoReagente)
#include "tst_AtualizacaoReagente.moc"
