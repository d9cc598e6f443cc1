#include "platform/db/DbConnection.h"
#include "tests/db/PassoDaLiberacao.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPasso = QStringLiteral("025-resultado-digitado.sql");

using TestEnv::isql;

QByteArray passo(const char *nome)
{
    return TestEnv::readFile(TestEnv::sourceDir() + QStringLiteral("/db/upgrade.d/") + QLatin1String(nome));
}

/** The database as a site had it before an exam's default stopped standing
 *  for a result (steps 025 and 026 not had): a missing row read through the
 *  default, the serology's functions and triggers of steps 023 and 024, no
 *  date on the exams, no conference guard. "" or what isql said. */
QString antesDoPasso(const QString &caminho)
{
    return isql(caminho, semPassoDaLiberacao() + "DROP TRIGGER DOACAO_CONFERENCIA;\nDROP TRIGGER SOROLOGIA_REAGENTE_CONFERENCIA;\n"
                         "DROP TRIGGER DOADOR_CONFERENCIA;\nDROP TRIGGER COLETA_CONFERENCIA;\n"
                         "DROP TRIGGER SOROLOGIA_REAGENTE_INVISIVEL;\nDROP TRIGGER EXAME_EXIGIDO_DESDE;\nCOMMIT;\n"
                         "DROP PROCEDURE SOROLOGIA_MARCA;\nDROP FUNCTION SOROLOGIA_MARCADA;\n"
                         "DROP FUNCTION SOROLOGIA_INVISIVEL;\nDROP EXCEPTION E_SOROLOGIA;\nCOMMIT;\n"
                             + passo("023-sorologia-julgada-pelo-banco.sql") + passo("024-marca-do-exame.sql")
                             + "DROP FUNCTION SOROLOGIA_POUPADO;\nDROP FUNCTION SOROLOGIA_NAO_REALIZADO;\n"
                               "DROP FUNCTION SOROLOGIA_ESTADO_DOACAO;\n"
                               "DROP FUNCTION SOROLOGIA_POUPADA;\nCOMMIT;\n"
                               "ALTER TABLE EXAME DROP EXIGIDO_DESDE;\nCOMMIT;\n"
                               "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '025';\nCOMMIT;\n");
}

/** Each component's judgement, as the database gives it: its donation's
 *  first result that rejects and first exam not done (of a donation whose
 *  serology was typed: one awaiting it is held by its phase), and its place
 *  among the kept ones (absent, counted, or held with its date). */
QString juizos(DbConnection &db)
{
    return db
        .scalar(QStringLiteral(
            "SELECT LIST(BE.CODIGO || ':' || COALESCE(SOROLOGIA_REJEICAO(BE.DOACAO), '-') || '/' "
            "|| IIF(BE.FASE = 'Aguardando Sorologia', '', COALESCE(SOROLOGIA_PENDENTE(BE.DOACAO), '-')) || '/' "
            "|| COALESCE((SELECT IIF(EB.DATA_DOACAO IS NULL, 'contada', 'retida') FROM ESTOQUE_BOLSA EB "
            "WHERE EB.BOLSA_ESTOQUE = BE.CODIGO), 'fora'), ' ') "
            "FROM (SELECT B.CODIGO, B.DOACAO, D.FASE FROM BOLSA_ESTOQUE B INNER JOIN DOACAO D ON D.CODIGO = B.DOACAO "
            "ORDER BY B.CODIGO) BE"))
        .toString();
}

} // namespace

/** The step that makes an exam's default a typing aid, run by db/upgrade on
 *  a site made before it: the donations already typed get, first, the row
 *  of each active rejecting exam the default stood for, each recorded, so
 *  that no component moves; the run names how many. */
class tst_AtualizacaoResultados : public QObject
{
    Q_OBJECT
private slots:
    void padraoGravadoComoDigitado_data();
    void padraoGravadoComoDigitado();
};

void tst_AtualizacaoResultados::padraoGravadoComoDigitado_data()
{
    QTest::addColumn<bool>("sifilisSemPadrao");
    QTest::addColumn<int>("escritos");
    QTest::newRow("painel com padrão") << false << 19;
    // An exam without a default stood for no result: nothing is written of it.
    QTest::newRow("sífilis sem padrão") << true << 16;
}

// Donation 1 released, only its anti-HCV typed; 2 rejected by HBsAg with its
// cause; 3 typed, awaiting its conference; 4 awaiting its serology; 5
// refused at the interview. The run writes the default's row of every
// active rejecting exam missing in the typed ones (1, 2 and 3), none in 4 or
// 5, each kept in ATUALIZACAO_VALOR_ALTERADO, and every component is judged
// as before, also when judged again from scratch.
void tst_AtualizacaoResultados::padraoGravadoComoDigitado()
{
    QFETCH(bool, sifilisSemPadrao);
    QFETCH(int, escritos);
    QTemporaryDir pasta;
    const QString caminho = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path());
    const QString falha = antesDoPasso(caminho);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    DbConnection db;
    QVERIFY(db.open(TestEnv::dono(caminho)));
    QStringList sqls{QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'UM')"),
                     QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'DOIS')"),
                     QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')")};
    const char *const fases[] = {"'Encerrada', 5, 6", "'Encerrada', 5, 6", "'Aguardando conferência', 5, NULL",
                                 "'Aguardando Sorologia', NULL, NULL", "'Encerrada', NULL, NULL"};
    for (int d = 1; d <= 5; ++d) {
        sqls << QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, DIGITADOR, "
                               "SOROLOGIA_CONFERENTE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO) VALUES (%1, 1, %1, "
                               "CURRENT_DATE - 2, %2, 'VO - Voluntário', 0, 21)")
                    .arg(d)
                    .arg(QLatin1String(fases[d - 1]));
        if (d == 5)
            continue;
        sqls << QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (%1, '2024000001%1')").arg(d)
             << QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, "
                               "CONFERENCIA1, CONFERENCIA2) VALUES (10%1, %1, 2, CURRENT_DATE + 30, %2)")
                    .arg(d)
                    .arg(d <= 2 ? QStringLiteral("5, 6") : QStringLiteral("NULL, NULL"));
    }
    sqls << QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (1, 4, 'NEG')")
         << QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (2, 2, 'POS')")
         << QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO = (SELECT CODIGO FROM CAUSA_REJEICAO WHERE DESCRICAO = "
                           "'Sorologia reagente/inconclusiva: HBsAg') WHERE CODIGO = 2");
    if (sifilisSemPadrao)
        sqls << QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO = NULL WHERE CODIGO = 6");
    for (const QString &sql : std::as_const(sqls))
        QVERIFY2(db.Execute(sql), qPrintable(sql + QLatin1Char(' ') + db.lastError()));
    const QString antes = juizos(db);
    QVERIFY2(antes.startsWith(sifilisSemPadrao ? QStringLiteral("101:-/6/retida") : QStringLiteral("101:-/-/contada")),
             qPrintable(antes));
    db.close();

    QString saida;
    QVERIFY2(TestEnv::upgradeDatabases(pasta.path(), &saida) == 0, qPrintable(saida));
    QVERIFY2(saida.contains(kPasso), qPrintable(saida));
    QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: %1 resultados de exames que rejeitam a doação, antes lidos do "
                                           "resultado padrão, foram gravados")
                                .arg(escritos)),
             qPrintable(saida));

    QVERIFY(db.open(TestEnv::dono(caminho)));
    QCOMPARE(juizos(db), antes);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_VALOR_ALTERADO WHERE PASSO=? "
                                      "AND TABELA='SOROLOGIA_REAGENTE' AND COLUNA='CODIGO' AND ANTES IS NULL"),
                       {kPasso})
                 .toInt(),
             escritos);
    // Typed donations hold a row of every active exam that rejects (but one
    // without a default); the others none.
    const QString linhas = QStringLiteral(
        "SELECT LIST(DOACAO || ':' || N, ',') FROM (SELECT D.CODIGO AS DOACAO, (SELECT COUNT(*) FROM "
        "SOROLOGIA_REAGENTE SR INNER JOIN EXAME E ON E.CODIGO = SR.EXAME WHERE SR.DOACAO = D.CODIGO AND "
        "E.BLOQUEIA_CARTEIRA <> 0) AS N FROM DOACAO D ORDER BY D.CODIGO)");
    QCOMPARE(db.scalar(linhas).toString(),
             sifilisSemPadrao ? QStringLiteral("1:6,2:6,3:6,4:0,5:0") : QStringLiteral("1:7,2:7,3:7,4:0,5:0"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=1 AND EXAME=1"))
                 .toString(),
             QStringLiteral("NEG"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT DEPOIS FROM ATUALIZACAO_VALOR_ALTERADO A INNER JOIN SOROLOGIA_REAGENTE SR "
                                      "ON SR.CODIGO = A.CHAVE WHERE A.PASSO=? AND SR.DOACAO=1 AND SR.EXAME=1"),
                       {kPasso})
                 .toString(),
             QStringLiteral("Doação 1, exame 1: NEG"));
    // Judged again from scratch, no component moves either.
    QVERIFY(db.Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE B INTEGER; BEGIN FOR SELECT CODIGO FROM BOLSA_ESTOQUE "
                                      "INTO :B DO EXECUTE PROCEDURE ESTOQUE_AVALIA(:B); END")));
    QCOMPARE(juizos(db), antes);
    // A default changed now moves nothing: the rows are what was typed.
    QVERIFY(db.Execute(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO = 'NR.' WHERE CODIGO = 4")));
    QCOMPARE(juizos(db), antes);
    db.close();

    // Run again: nothing to do, nothing named.
    QVERIFY2(TestEnv::upgradeDatabases(pasta.path(), &saida) == 0, qPrintable(saida));
    QVERIFY2(!saida.contains(QStringLiteral("antes lidos do resultado padrão")), qPrintable(saida));
}

QTEST_GUILESS_MAIN(tst_AtualizacaoResultados)
#include "tst_AtualizacaoResultados.moc"
