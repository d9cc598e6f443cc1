#include "platform/db/DbConnection.h"
#include "tests/db/PassoDaLiberacao.h"
#include "tests/support/TestEnv.h"

#include <QRegularExpression>
#include <QStandardPaths>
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
    // A later step judges an exam's change in a trigger of its own.
    return TestEnv::isql(caminho, semPassosDaAssinatura() + "DROP TRIGGER ESTOQUE_SOROLOGIA_AIUD;\nSET TERM ^ ;\nEXECUTE BLOCK AS BEGIN\n"
                                  "  IF (EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'ESTOQUE_EXAME_AU')) THEN\n"
                                  "    EXECUTE STATEMENT 'DROP TRIGGER ESTOQUE_EXAME_AU';\nEND^\nSET TERM ; ^\nCOMMIT;\n"
                                      + passo012
                                      + "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '020';\nCOMMIT;\n");
}

/** What Firebird's statistics tool reads from the pages of the database at
 *  caminho about each table: its rows and the old versions kept behind them. */
QString estatisticas(const QString &caminho)
{
    // Debian names the tool fbstat.
    const QString gstat = QStandardPaths::findExecutable(QStringLiteral("fbstat")).isEmpty()
                              ? QStringLiteral("gstat")
                              : QStringLiteral("fbstat");
    QString saida;
    TestEnv::run(gstat, {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-r"), caminho},
                 &saida);
    return saida;
}

const QString kPassoJuizo = QStringLiteral("023-sorologia-julgada-pelo-banco.sql");

/** The database as a site had it before the database judged the results
 *  (step 023 not had): the stock procedure and triggers of step 020, no
 *  trigger keeping results in one form, none of the step's functions. */
QString antesDoJuizo(const QString &caminho)
{
    const QByteArray passo020 =
        TestEnv::readFile(TestEnv::sourceDir() + QStringLiteral("/db/upgrade.d/020-sorologia-reagente.sql"));
    // Nor the later steps' functions over them, and their trigger that
    // refuses a result's control characters.
    return TestEnv::isql(caminho, semPassoDaLiberacao()
                                      + "DROP TRIGGER SOROLOGIA_REAGENTE_FORMA;\n"
                                        "DROP TRIGGER SOROLOGIA_REAGENTE_INVISIVEL;\n"
                                        "DROP TRIGGER ESTOQUE_EXAME_PENDENTE;\nCOMMIT;\n"
                                      + passo020
                                      + "DROP FUNCTION SOROLOGIA_POUPADO;\nDROP FUNCTION SOROLOGIA_ESTADO_DOACAO;\n"
                                        "DROP FUNCTION SOROLOGIA_POUPADA;\n"
                                        "DROP FUNCTION SOROLOGIA_PENDENTE;\nDROP FUNCTION SOROLOGIA_NAO_REALIZADO;\n"
                                        "DROP FUNCTION SOROLOGIA_REJEICAO;\n"
                                        "DROP FUNCTION SOROLOGIA_ESTADO;\nDROP FUNCTION SOROLOGIA_JUIZO;\n"
                                        "DROP FUNCTION SOROLOGIA_FORMA;\nCOMMIT;\n"
                                        "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '023';\nCOMMIT;\n");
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
    void resultadosJulgadosPeloBanco_data();
    void resultadosJulgadosPeloBanco();
    void versoesAntigasLimpas();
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
    QVERIFY(db.open(TestEnv::dono(caminho)));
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
    QVERIFY2(TestEnv::upgradeDatabases(pasta.path(), &saida) == 0, qPrintable(saida));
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

    QVERIFY(db.open(TestEnv::dono(pasta.filePath(QStringLiteral("Zelbo.fdb")))));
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
    QVERIFY2(TestEnv::upgradeDatabases(pasta.path(), &saida) == 0, qPrintable(saida));
    QVERIFY2(!saida.contains(QStringLiteral("sem a marca")), qPrintable(saida));
}

void tst_AtualizacaoReagente::resultadosJulgadosPeloBanco_data()
{
    QTest::addColumn<bool>("sifilisSemPadrao");
    QTest::newRow("painel com padrão") << false;
    QTest::newRow("sífilis sem padrão") << true;
}

// Three donations released by both checks, one red cells bag each, as an
// earlier version left them: anti-HCV "NR." (then read as accepted), "NEG"
// followed by a tab (then read as reactive by the counts), and no row at
// all. The step brings the padded result to its form, recording it, puts
// the padded one's bag back in the counts and holds the bag whose test was
// not done, naming it; no result is typed and no exam changed.
void tst_AtualizacaoReagente::resultadosJulgadosPeloBanco()
{
    QFETCH(bool, sifilisSemPadrao);
    QTemporaryDir pasta;
    const QString caminho = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path());
    const QString falha = antesDoJuizo(caminho);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    DbConnection db;
    QVERIFY(db.open(TestEnv::dono(caminho)));
    QStringList sqls{QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'UM')"),
                     QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'DOIS')"),
                     QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')")};
    for (int d = 1; d <= 3; ++d)
        sqls << QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, "
                               "TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (%1, 1, %1, CURRENT_DATE - 2, "
                               "'Encerrada', 'VO - Voluntário', 0, 21, 5, 6)").arg(d)
             << QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (%1, '2024000001%1')").arg(d)
             << QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, "
                               "CONFERENCIA1, CONFERENCIA2) VALUES (10%1, %1, 2, CURRENT_DATE + 30, 5, 6)").arg(d);
    sqls << QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (1, 4, 'NR.')")
         << QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (2, 4, 'NEG' || "
                           "ASCII_CHAR(9))");
    if (sifilisSemPadrao)
        sqls << QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO = NULL WHERE CODIGO = 6");
    for (const QString &sql : std::as_const(sqls))
        QVERIFY2(db.Execute(sql), qPrintable(sql + QLatin1Char(' ') + db.lastError()));
    // As the earlier counts had them: "NR." in, the padded "NEG" out.
    const QString contadas = QStringLiteral(
        "SELECT LIST(BOLSA_ESTOQUE, ',') FROM (SELECT BOLSA_ESTOQUE FROM ESTOQUE_BOLSA WHERE DATA_DOACAO IS NULL "
        "ORDER BY 1)");
    QCOMPARE(db.scalar(contadas).toString(), QStringLiteral("101,103"));
    db.close();

    QString saida;
    QVERIFY2(TestEnv::upgradeDatabases(pasta.path(), &saida) == 0, qPrintable(saida));
    QVERIFY2(saida.contains(kPassoJuizo), qPrintable(saida));
    QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: 1 resultado de sorologia guardado com tabulação, quebra de "
                                           "linha ou espaço não separável foi trazido à forma única")),
             qPrintable(saida));
    const QString retidos = sifilisSemPadrao
                                ? QStringLiteral("101 (etiqueta 20240000011) exame Anti-HCV não realizado; "
                                                 "102 (etiqueta 20240000012) exame Sífilis não realizado; "
                                                 "103 (etiqueta 20240000013) exame Sífilis não realizado.")
                                : QStringLiteral("101 (etiqueta 20240000011) exame Anti-HCV não realizado.");
    QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: componentes em estoque retidos até que o resultado seja "
                                           "digitado (exame que rejeita a doação não realizado): ")
                            + retidos),
             qPrintable(saida));

    QVERIFY(db.open(TestEnv::dono(pasta.filePath(QStringLiteral("Zelbo.fdb")))));
    QCOMPARE(db.scalar(contadas).toString(), sifilisSemPadrao ? QString() : QStringLiteral("102,103"));
    // Held, still kept: only the cut-off could count them.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA")).toInt(), 3);
    QCOMPARE(db.scalar(QStringLiteral("SELECT LIST(TRIM(RESULTADO), ',') FROM (SELECT RESULTADO FROM "
                                      "SOROLOGIA_REAGENTE WHERE DOACAO IN (1, 2) AND EXAME = 4 ORDER BY DOACAO)"))
                 .toString(),
             QStringLiteral("NR.,NEG"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ANTES || '|' || DEPOIS FROM ATUALIZACAO_VALOR_ALTERADO WHERE PASSO=? "
                                      "AND TABELA='SOROLOGIA_REAGENTE' AND COLUNA='RESULTADO'"),
                       {kPassoJuizo})
                 .toString(),
             QStringLiteral("NEG\t|NEG"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EXAME WHERE RESULTADO_PADRAO IS NULL")).toInt(),
             sifilisSemPadrao ? 1 : 0);
    // From now on a result is written in its form.
    QVERIFY(db.Execute(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO = ' NOR' || ASCII_CHAR(13) || "
                                      "ASCII_CHAR(10) WHERE DOACAO = 1 AND EXAME = 4")));
    // The change took the sign-off away: typed and signed again.
    QString erro;
    QVERIFY2(TestEnv::assinaSorologia(db, 1, 5, 6, QStringLiteral("Encerrada"), &erro), qPrintable(erro));
    QCOMPARE(db.scalar(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO = 1 AND EXAME = 4"))
                 .toString(),
             QStringLiteral("NOR"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT DATA_DOACAO FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE = 101")).isNull(),
             !sifilisSemPadrao);
    db.close();

    // Run again: nothing to do, nothing named.
    QVERIFY2(TestEnv::upgradeDatabases(pasta.path(), &saida) == 0, qPrintable(saida));
    QVERIFY2(!saida.contains(QStringLiteral("retidos")), qPrintable(saida));
}

// A run whose step rewrote rows (300 results stored after a space, brought
// to their form) hands the database back with no old record version left in
// any table for the workstations' saves to meet: neither the step's nor
// those an earlier rewrite left where nothing read them since (300
// donations whose date was corrected), as the engine's statistics, read from
// the pages, show. A run with nothing to do cleans nothing up.
void tst_AtualizacaoReagente::versoesAntigasLimpas()
{
    QTemporaryDir pasta;
    const QString caminho = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path());
    QString falha = antesDoJuizo(caminho);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    // Anti-HCV the site's only exam that rejects: the results the later
    // steps write for the others' defaults are no part of this count.
    falha = TestEnv::isql(caminho, "UPDATE EXAME SET BLOQUEIA_CARTEIRA = 0 WHERE CODIGO <> 4;\n"
                                   "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR');\n"
                                   "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'UM');\n"
                                   "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'DOIS');\n"
                                   "SET TERM ^ ;\n"
                                   "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
                                   "  WHILE (I <= 300) DO BEGIN\n"
                                   "    INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO,\n"
                                   "      TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (:I, 1, :I,\n"
                                   "      CURRENT_DATE - 2, 'Encerrada', 'VO - Voluntário', 0, 21, 5, 6);\n"
                                   "    INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO)\n"
                                   "      VALUES (:I, 4, ' NEG');\n"
                                   "    I = I + 1;\n"
                                   "  END\n"
                                   "END^\n"
                                   "SET TERM ; ^\n"
                                   "COMMIT;\n"
                                   "UPDATE DOACAO SET DATA = DATA - 1;\n"
                                   "COMMIT;\n");
    QVERIFY2(falha.isEmpty(), qPrintable(falha));

    const QString limpando = QStringLiteral("Zelbo.fdb: limpando as versões antigas dos registros que os passos "
                                            "deixaram");
    QString saida;
    QVERIFY2(TestEnv::upgradeDatabases(pasta.path(), &saida) == 0, qPrintable(saida));
    QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: 300 resultados de sorologia guardados com")),
             qPrintable(saida));
    // Each table's rows and the old versions kept behind them.
    const QString versoes = estatisticas(caminho);
    QVERIFY2(versoes.contains(QStringLiteral("SOROLOGIA_REAGENTE (")), qPrintable(versoes));
    QVERIFY2(versoes.count(QStringLiteral("total records: 300\n")) >= 2, qPrintable(versoes));
    QVERIFY2(!versoes.contains(QRegularExpression(QStringLiteral("total versions: [1-9]"))), qPrintable(versoes));
    QVERIFY2(saida.contains(limpando), qPrintable(saida));
    QVERIFY2(saida.contains(QRegularExpression(QStringLiteral("Zelbo.fdb: versões antigas limpas em \\d+,\\d s\\."))),
             qPrintable(saida));

    QVERIFY2(TestEnv::upgradeDatabases(pasta.path(), &saida) == 0, qPrintable(saida));
    QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
    QVERIFY2(!saida.contains(QStringLiteral("versões antigas")), qPrintable(saida));
}

QTEST_GUILESS_MAIN(tst_AtualizacaoReagente)
#include "tst_AtualizacaoReagente.moc"
