#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A result a rejecting exam's donation is rejected for.
const char *const kReagente = "E.BLOQUEIA_CARTEIRA<>0 AND UPPER(TRIM(SR.RESULTADO)) NOT IN ('','NR.','NEG','NOR')";

QString sql(const char *texto)
{
    return QString::fromUtf8(texto).replace(QStringLiteral("$REAGENTE"), QLatin1String(kReagente));
}

} // namespace

/** The synthetic data of a large blood bank (zelbo-demo --scale S, the
 *  benchmarks' generator) as its smallest set. */
class tst_DadosSinteticos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    /** The generator hands over a database with nothing left for a read to
     *  collect: its load deletes rows (the stock counts' fill empties the
     *  change rows it wrote) in an attachment that collects no garbage, and
     *  the first read of such a table after it, on a desk, would remove every
     *  deleted row first (seconds at scale 1). Every table is read through;
     *  the engine counts what the reads removed. */
    void nadaParaRecolherDepoisDaCarga()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString banco = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        QString saida;
        const QString gerador = qEnvironmentVariable("ZELBO_BINARY_DIR") + QStringLiteral("/tools/zelbo-demo");
        const int rc = TestEnv::run(gerador, {QStringLiteral("--scale"), QStringLiteral("0.00001"), banco}, &saida);
        QVERIFY2(rc == 0, qPrintable(saida));

        DbConnection con;
        QVERIFY2(con.open(TestEnv::embedded(banco)), qPrintable(con.lastError()));
        const RecordsetPtr tabelas = con.openRecordset(QStringLiteral(
            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_TYPE = 0"));
        QVERIFY2(tabelas, qPrintable(con.lastError()));
        int lidas = 0, linhas = 0;
        for (tabelas->MoveFirst(); !tabelas->Eof(); tabelas->MoveNext()) {
            bool ok = false;
            linhas += con.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabelas->value(0).toString(), {}, &ok).toInt();
            QVERIFY2(ok, qPrintable(con.lastError()));
            ++lidas;
        }
        QVERIFY(lidas > 50);
        QVERIFY(linhas > 300);
        bool ok = false;
        const QVariant recolhidas = con.scalar(
            QStringLiteral("SELECT R.MON$RECORD_PURGES + R.MON$RECORD_EXPUNGES + R.MON$RECORD_BACKOUTS "
                           "FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                           "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
            {}, &ok);
        QVERIFY2(ok, qPrintable(con.lastError()));
        QCOMPARE(recolhidas.toLongLong(), 0);
    }

    /** The serology of a set large enough to hold reactive results, as a
     *  site's would be: each case counts the donations (or rows) that break
     *  what a site's data keeps, and finds none. */
    void sorologiaComoNumSitio_data();
    void sorologiaComoNumSitio();

    /** Most donations pass the serology; a few tenths of a percent per
     *  infectious marker are reactive or inconclusive, as blood banks here
     *  discard for them. */
    void reagentesNumaParcelaReal();

private:
    QVariant valor(const QString &texto)
    {
        bool ok = false;
        const QVariant v = mCon.scalar(texto, {}, &ok);
        if (!ok)
            qWarning("%s: %s", qPrintable(texto), qPrintable(mCon.lastError()));
        return v;
    }

    QTemporaryDir mPasta;
    DbConnection mCon;
};

void tst_DadosSinteticos::initTestCase()
{
    QVERIFY(mPasta.isValid());
    const QString banco = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mPasta.path());
    QString saida;
    const QString gerador = qEnvironmentVariable("ZELBO_BINARY_DIR") + QStringLiteral("/tools/zelbo-demo");
    // 2 000 donors and 6 000 donations: about 5 000 with their serology typed.
    const int rc = TestEnv::run(gerador, {QStringLiteral("--scale"), QStringLiteral("0.002"), banco}, &saida);
    QVERIFY2(rc == 0, qPrintable(saida));
    QVERIFY2(mCon.open(TestEnv::embedded(banco)), qPrintable(mCon.lastError()));
}

void tst_DadosSinteticos::sorologiaComoNumSitio_data()
{
    QTest::addColumn<QString>("falhas");
    // Typed: the donations whose sample reached the laboratory.
    QTest::newRow("digitadas") << sql(
        "SELECT CASE WHEN COUNT(*) > 4000 THEN 0 ELSE 1 END FROM DOACAO WHERE DIGITADOR > 0");
    QTest::newRow("recusada na triagem sem sorologia") << sql(
        "SELECT COUNT(*) FROM DOACAO D INNER JOIN CAUSA_REJEICAO C ON C.CODIGO = D.CAUSA_REJEICAO "
        "WHERE C.GRUPO <> 'Sorologia' AND D.CAUSA_REJEICAO > 0 AND (D.DIGITADOR IS NOT NULL "
        "OR EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE SR WHERE SR.DOACAO = D.CODIGO))");
    QTest::newRow("todas as aceitas depois da sorologia digitadas") << sql(
        "SELECT COUNT(*) FROM DOACAO WHERE CAUSA_REJEICAO = 0 AND DIGITADOR IS NULL "
        "AND FASE IN ('Aguardando conferência', 'Aguardando Envio SHT', 'Encerrada')");
    QTest::newRow("resultado de cada exame que rejeita") << sql(
        "SELECT COUNT(*) FROM DOACAO D CROSS JOIN EXAME E WHERE D.DIGITADOR > 0 AND E.BLOQUEIA_CARTEIRA <> 0 "
        "AND E.SITUACAO = 'Ativo' AND NOT EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE SR WHERE SR.DOACAO = D.CODIGO "
        "AND SR.EXAME = E.CODIGO AND UPPER(TRIM(SR.RESULTADO)) NOT IN ('', 'NR.'))");
    QTest::newRow("resultados só das digitadas") << sql(
        "SELECT COUNT(*) FROM SOROLOGIA_REAGENTE SR INNER JOIN DOACAO D ON D.CODIGO = SR.DOACAO "
        "WHERE D.DIGITADOR IS NULL");
    QTest::newRow("digitador e conferente diferentes") << sql(
        "SELECT COUNT(*) FROM DOACAO WHERE DIGITADOR > 0 AND ((FASE = 'Aguardando conferência' AND "
        "SOROLOGIA_CONFERENTE IS NOT NULL) OR (FASE <> 'Aguardando conferência' AND "
        "(SOROLOGIA_CONFERENTE IS NULL OR SOROLOGIA_CONFERENTE = DIGITADOR)))");
    QTest::newRow("reagente rejeita pela causa do seu exame") << sql(
        "SELECT COUNT(*) FROM DOACAO D WHERE D.DIGITADOR > 0 AND COALESCE((SELECT C.DESCRICAO FROM CAUSA_REJEICAO C "
        "WHERE C.CODIGO = D.CAUSA_REJEICAO AND C.GRUPO = 'Sorologia'), '') IS DISTINCT FROM COALESCE((SELECT FIRST 1 "
        "'Sorologia reagente/inconclusiva: ' || TRIM(E.DESCRICAO) FROM SOROLOGIA_REAGENTE SR INNER JOIN EXAME E ON "
        "E.CODIGO = SR.EXAME WHERE SR.DOACAO = D.CODIGO AND $REAGENTE ORDER BY E.ORDEM, E.CODIGO), '')");
    QTest::newRow("histórico da digitação") << sql(
        "SELECT COUNT(*) FROM DOACAO D WHERE D.DIGITADOR > 0 AND (SELECT COUNT(*) FROM HISTORICO_DOACAO H "
        "WHERE H.DOACAO = D.CODIGO AND H.HISTORICO = 7 AND H.FUNCIONARIO = D.DIGITADOR) <> 1");
    QTest::newRow("histórico da conferência") << sql(
        "SELECT COUNT(*) FROM DOACAO D WHERE D.DIGITADOR > 0 AND (SELECT COUNT(*) FROM HISTORICO_DOACAO H "
        "WHERE H.DOACAO = D.CODIGO AND H.HISTORICO = 9 AND H.FUNCIONARIO = D.SOROLOGIA_CONFERENTE) "
        "<> CASE WHEN D.SOROLOGIA_CONFERENTE > 0 THEN 1 ELSE 0 END");
    QTest::newRow("histórico do envio") << sql(
        "SELECT COUNT(*) FROM DOACAO D WHERE D.DIGITADOR > 0 AND (SELECT COUNT(*) FROM HISTORICO_DOACAO H "
        "WHERE H.DOACAO = D.CODIGO AND H.HISTORICO = 18) <> CASE WHEN D.FASE = 'Encerrada' THEN 1 ELSE 0 END");
    QTest::newRow("histórico antes de agora") << sql(
        "SELECT COUNT(*) FROM HISTORICO_DOACAO H INNER JOIN DOACAO D ON D.CODIGO = H.DOACAO "
        "WHERE H.DATA > CURRENT_TIMESTAMP OR CAST(H.DATA AS DATE) < D.DATA");
    // The components of a donation the serology rejects: never released,
    // transfused or ceded, nor counted in stock; once closed, discarded
    // for it. The discard for it is theirs only.
    QTest::newRow("bolsa de reagente não liberada") << sql(
        "SELECT COUNT(*) FROM BOLSA_ESTOQUE BE INNER JOIN DOACAO D ON D.CODIGO = BE.DOACAO INNER JOIN "
        "CAUSA_REJEICAO C ON C.CODIGO = D.CAUSA_REJEICAO WHERE C.GRUPO = 'Sorologia' AND (BE.CONFERENCIA1 > 0 "
        "OR BE.CONFERENCIA2 > 0 OR EXISTS (SELECT 1 FROM ESTOQUE_BOLSA EB WHERE EB.BOLSA_ESTOQUE = BE.CODIGO))");
    QTest::newRow("bolsa de reagente só inutilizada por ela") << sql(
        "SELECT COUNT(*) FROM BOLSA_ESTOQUE BE INNER JOIN DOACAO D ON D.CODIGO = BE.DOACAO INNER JOIN "
        "CAUSA_REJEICAO C ON C.CODIGO = D.CAUSA_REJEICAO WHERE C.GRUPO = 'Sorologia' AND "
        "((SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M INNER JOIN BOLSA_MOVIMENTO BM ON "
        "BM.CODIGO = M.BOLSA_MOVIMENTO WHERE M.BOLSA_ESTOQUE = BE.CODIGO AND BM.DESTINO = 3 "
        "AND BM.MOTIVO_INUTILIZACAO = 2) <> CASE WHEN D.FASE = 'Encerrada' THEN 1 ELSE 0 END "
        "OR EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M INNER JOIN BOLSA_MOVIMENTO BM ON "
        "BM.CODIGO = M.BOLSA_MOVIMENTO WHERE M.BOLSA_ESTOQUE = BE.CODIGO AND BM.DESTINO <> 3))");
    QTest::newRow("inutilização por sorologia só de reagente") << sql(
        "SELECT COUNT(*) FROM BOLSA_MOVIMENTO BM INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE M ON "
        "M.BOLSA_MOVIMENTO = BM.CODIGO INNER JOIN BOLSA_ESTOQUE BE ON BE.CODIGO = M.BOLSA_ESTOQUE INNER JOIN "
        "DOACAO D ON D.CODIGO = BE.DOACAO WHERE BM.MOTIVO_INUTILIZACAO = 2 AND NOT EXISTS (SELECT 1 FROM "
        "SOROLOGIA_REAGENTE SR INNER JOIN EXAME E ON E.CODIGO = SR.EXAME WHERE SR.DOACAO = D.CODIGO AND $REAGENTE)");
}

void tst_DadosSinteticos::sorologiaComoNumSitio()
{
    QFETCH(QString, falhas);
    const QVariant n = valor(falhas);
    QVERIFY(n.isValid());
    QCOMPARE(n.toLongLong(), 0);
}

void tst_DadosSinteticos::reagentesNumaParcelaReal()
{
    const double digitadas = valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE DIGITADOR > 0")).toDouble();
    QVERIFY(digitadas > 4000);
    const auto parcela = [&](const char *texto) { return valor(sql(texto)).toDouble() / digitadas; };
    // Rejected by their serology: a few in a hundred, each a reactive or
    // an inconclusive one.
    const double rejeitadas = parcela(
        "SELECT COUNT(*) FROM DOACAO D WHERE EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE SR INNER JOIN EXAME E ON "
        "E.CODIGO = SR.EXAME WHERE SR.DOACAO = D.CODIGO AND $REAGENTE)");
    QVERIFY2(rejeitadas > 0.01 && rejeitadas < 0.08, qPrintable(QString::number(rejeitadas)));
    for (const char *resultado : {"POS", "INC"}) {
        const double n = valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE SR INNER JOIN EXAME E ON "
                                              "E.CODIGO = SR.EXAME WHERE E.BLOQUEIA_CARTEIRA <> 0 AND SR.RESULTADO = '")
                               + QLatin1String(resultado) + QLatin1Char('\'')).toDouble();
        QVERIFY2(n > 0, resultado);
    }
    // No marker beyond a few tenths of a percent but anti-HBc, the most
    // common, near one percent; and not one left without any.
    const RecordsetPtr exames = mCon.openRecordset(sql(
        "SELECT TRIM(E.DESCRICAO), (SELECT COUNT(*) FROM SOROLOGIA_REAGENTE SR WHERE SR.EXAME = E.CODIGO AND "
        "$REAGENTE) FROM EXAME E WHERE E.BLOQUEIA_CARTEIRA <> 0 AND E.SITUACAO = 'Ativo'"));
    QVERIFY2(exames, qPrintable(mCon.lastError()));
    int marcadores = 0;
    for (exames->MoveFirst(); !exames->Eof(); exames->MoveNext()) {
        ++marcadores;
        const double p = exames->value(1).toDouble() / digitadas;
        QVERIFY2(p > 0 && p < 0.02, qPrintable(exames->value(0).toString() + QLatin1Char(' ') + QString::number(p)));
    }
    QCOMPARE(marcadores, 7);
}

QTEST_MAIN(tst_DadosSinteticos)
#include "tst_DadosSinteticos.moc"
