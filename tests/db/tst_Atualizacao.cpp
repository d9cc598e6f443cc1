#include "session/AtualizacaoBanco.h"
#include "tests/db/AtualizacaoTeste.h"
#include "tests/support/ContagemEstoque.h"

#include <QTemporaryDir>
#include <QTest>

/** db/upgrade on a main database an earlier version made, on this machine:
 *  a step that stops names what to fix and is recorded, a step missing from
 *  the record runs again with those after it, and a database a newer
 *  version upgraded or another program holds is left alone. */
class tst_Atualizacao : public QObject, private AtualizacaoTeste
{
    Q_OBJECT

private slots:
    // The municipalities' step adds the rows of the IBGE list a site's table
    // lacks and leaves every row it holds as it is, a code of its own and a
    // name it typed included.
    void municipiosDoSiteFicam()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            for (const char *sql : {"DELETE FROM MUNICIPIO_SHT WHERE ESTADO = 13",
                                    "INSERT INTO MUNICIPIO_SHT (CODIGO, NOME, ESTADO) VALUES (3106200, 'BH DO SITE', 13)",
                                    "INSERT INTO MUNICIPIO_SHT (CODIGO, NOME, ESTADO) VALUES (77, 'CODIGO PROPRIO', 20)",
                                    "UPDATE MUNICIPIO_SHT SET NOME = 'NATAL' WHERE CODIGO = 2408102",
                                    "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '016-municipios-sht.sql'"})
                QVERIFY2(db.Execute(QString::fromUtf8(sql)), qPrintable(db.lastError()));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("016-municipios-sht.sql")), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(arquivo)));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM MUNICIPIO_SHT")), 5572);
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM MUNICIPIO_SHT WHERE ESTADO = 13")), 853);
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIST(NOME, '|') FROM (SELECT NOME FROM MUNICIPIO_SHT "
                                          "WHERE CODIGO IN (77, 2408102, 3106200) ORDER BY CODIGO)"))
                     .toString(),
                 QStringLiteral("CODIGO PROPRIO|NATAL|BH DO SITE"));
    }

    // Step 004 finds many movement codes missing from both registers: it
    // names the first of each list, the first movements by document and bag,
    // and how many more there are, says once what to do, records where it
    // stopped and why (the program says it at its start); once db/upgrade
    // --limpar-codigos took the codes out, the run finishes and clears the
    // record.
    void codigosQueFaltamDemais()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        const QString passo = QStringLiteral("004-chaves-filtro-reacao.sql");
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            // As an earlier version made it: no keys on the filter and the reaction.
            const RecordsetPtr chaves = db.openRecordset(QStringLiteral(
                "SELECT TRIM(C.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS C INNER JOIN RDB$INDEX_SEGMENTS S "
                "ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = 'BOLSA_MOVIMENTO_BOLSA_ESTOQUE' "
                "AND C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND S.RDB$FIELD_NAME IN ('FILTRO', 'REACAO_TRANSFUSIONAL')"));
            QVERIFY(chaves);
            QStringList nomes;
            for (chaves->MoveFirst(); !chaves->Eof(); chaves->MoveNext())
                nomes << chaves->value(0).toString();
            QCOMPARE(nomes.size(), 2);
            for (const QString &nome : nomes)
                QVERIFY(db.Execute(QStringLiteral("ALTER TABLE BOLSA_MOVIMENTO_BOLSA_ESTOQUE DROP CONSTRAINT ") + nome));
            // A bag released before the program was in use (up to the
            // release cut-off), which a transfusion may take.
            for (const char *sql :
                 {"DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '004-'", "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'JOAO')",
                  "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) VALUES (1, 1, '2017-01-10', 'Encerrada', 1)",
                  "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO) VALUES (1, 1, 2, '2099-12-31')",
                  "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) VALUES (2012001, 1, 1)",
                  // 150 filters 1001… and 150 reactions 2001… that no register row names, on
                  // 150 fractions of the bag (it goes out whole only once).
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 150) DO BEGIN "
                  "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, FILTRO, "
                  "REACAO_TRANSFUSIONAL, BENEFICIAMENTO) VALUES (2012001, 1, 1000 + :I, 2000 + :I, 'Fracionada'); "
                  "I = I + 1; END END"})
                QVERIFY2(db.Execute(QString::fromUtf8(sql)), qPrintable(db.lastError()));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        for (const char *texto :
             {"parou no passo 004-chaves-filtro-reacao.sql", "filtros que não existem: 1001, 1002, 1003,",
              " 1009, 1010 e mais 140 (documento 2012001, bolsa ", ", filtro 1001; documento 2012001, bolsa ",
              ", filtro 1003 e mais 147 bolsas movimentadas).", "reações transfusionais que não existem: 2001, 2002,",
              " 2009, 2010 e mais 140 (documento 2012001, bolsa ", ", reação 2003 e mais 147 bolsas movimentadas).",
              "Cadastre cada código que falta", "db/upgrade --limpar-codigos"})
            QVERIFY2(saida.contains(QString::fromUtf8(texto)), qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("1011")) && !saida.contains(QStringLiteral("truncation")),
                 qPrintable(saida));
        // What to do is said once.
        QVERIFY2(saida.count(QStringLiteral("db/upgrade de novo")) == 1, qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(arquivo)));
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIST(TRIM(NOME)) FROM ATUALIZACAO_PARADA")).toString(), passo);
        const QString motivo = db.scalar(QStringLiteral("SELECT MOTIVO FROM ATUALIZACAO_PARADA")).toString();
        QVERIFY2(motivo.contains(QStringLiteral("2010 e mais 140 (")) && motivo.endsWith(QStringLiteral("de novo.")),
                 qPrintable(motivo));
        db.close();

        // The fix db/upgrade offers: the codes that name nothing are taken out.
        QVERIFY2(TestEnv::run(QStringLiteral("bash"),
                              {TestEnv::sourceDir() + QStringLiteral("/db/upgrade"), QStringLiteral("--limpar-codigos"),
                               dir.path()},
                              &saida)
                     == 0,
                 qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("tirados dos movimentos de bolsa 150 códigos de filtro e 150 de reação")),
                 qPrintable(saida));
        QVERIFY(db.open(TestEnv::dono(arquivo)));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO = "
                                          "2012001 AND FILTRO IS NULL AND REACAO_TRANSFUSIONAL IS NULL")),
                 150);
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_PARADA")), 0);
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
    }

    // A database that has a step this version does not know was upgraded
    // by a newer one: db/upgrade says so and runs nothing on it.
    void bancoMaisNovoFicaComoEsta()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        const QString ultimo = passos().constLast();
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {ultimo}));
            QVERIFY(db.Execute(QStringLiteral("INSERT INTO ATUALIZACAO_BANCO (NOME, DATA) "
                                              "VALUES ('999-passo-futuro.sql', CURRENT_TIMESTAMP)")));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("999-passo-futuro.sql")) && saida.contains(QStringLiteral("versão mais nova")),
                 qPrintable(saida));
        QVERIFY2(!saida.contains(ultimo), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(arquivo)));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
    }

    // A step missing from the record before steps that are recorded (its
    // row deleted by hand) runs again with every step after it, in order:
    // the procedures end as the last step left them, not as the missing
    // one makes them, and the counts kept equal the direct statements'.
    void lacunaNoRegistro()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        QString antes;
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            QVERIFY2(semeia(db), qPrintable(db.lastError()));
            antes = fontes(db);
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passos().constFirst()}));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        for (const QString &passo : passos())
            QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: ") + passo), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(arquivo)));
        QCOMPARE(fontes(db), antes);
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QCOMPARE(AtualizacaoBanco::pendencia(db), QString());
        const QString diferenca = ContagemEstoque::diferenca(db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    }

    // A row of the record that names no step as written (typed by hand in
    // capitals, or without the extension) is read alike by db/upgrade and
    // by the program: both name it as a step this version does not know,
    // and db/upgrade runs nothing.
    void registroEscritoAMao_data()
    {
        QTest::addColumn<QString>("passo");
        QTest::addColumn<QString>("escrito");
        QTest::newRow("capitals") << passos().constFirst() << passos().constFirst().toUpper();
        QTest::newRow("no extension") << passos().constLast() << passos().constLast().chopped(4);
    }

    void registroEscritoAMao()
    {
        QFETCH(QString, passo);
        QFETCH(QString, escrito);
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            QVERIFY(db.Execute(QStringLiteral("UPDATE ATUALIZACAO_BANCO SET NOME = ? WHERE NOME = ?"), {escrito, passo}));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("passo %1, que esta versão não conhece").arg(escrito)), qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("Zelbo.fdb: ") + passo), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(arquivo)));
        const QString programa = AtualizacaoBanco::pendencia(db);
        QVERIFY2(programa.contains(QStringLiteral("passo %1, que esta versão não conhece").arg(escrito)),
                 qPrintable(programa));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passo}).toInt(), 0);
    }

    // A local database another program holds (here this test's own engine)
    // is named as held, in Portuguese, with what to do, not with the
    // engine's words; and nothing is recorded.
    void bancoAbertoPorOutroPrograma()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(arquivo)));
        QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passos().constLast()}));
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb está aberto por outro programa"))
                     && saida.contains(QStringLiteral("Feche o programa ou espere")),
                 qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("I/O error")) && !saida.contains(QStringLiteral("engine instance")),
                 qPrintable(saida));
        QCOMPARE(conta(db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_PARADA")), 0);
    }

    // Steps 007 and 008 find many label requests stored more than once (as
    // written, or as "077" and "77"): each names as many requests as fit,
    // each with its ranges and how far labels were drawn from them, and how
    // many more requests there are; what to do is said once.
    void solicitacoesRepetidasDemais_data()
    {
        QTest::addColumn<QString>("passo");
        QTest::addColumn<QString>("outraForma");
        QTest::newRow("007") << QStringLiteral("007-solicitacao-de-etiqueta-unica.sql") << QStringLiteral("%1");
        QTest::newRow("008") << QStringLiteral("008-solicitacao-de-etiqueta-numero.sql") << QStringLiteral("0%1");
    }

    void solicitacoesRepetidasDemais()
    {
        QFETCH(QString, passo);
        QFETCH(QString, outraForma);
        QTemporaryDir dir;
        QString script = TestEnv::mainSchema();
        // 60 requests, each stored twice: the first range drawn from up to
        // its 42nd label, the second never drawn from.
        script += QStringLiteral(
                      "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 160) DO BEGIN "
                      "INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL, ULTIMO_NUMERO) "
                      "VALUES (:I * 2, :I, CURRENT_DATE, 2024000001 + :I * 100, 2024000100 + :I * 100, "
                      "2024000042 + :I * 100); "
                      "INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                      "VALUES (:I * 2 + 1, '%1', CURRENT_DATE, 2025000001 + :I * 100, 2025000100 + :I * 100); "
                      "I = I + 1; END END^\nSET TERM ; ^\nCOMMIT;\n")
                      .arg(outraForma.arg(QStringLiteral("' || :I || '")));
        TestEnv::createDatabase(dir.filePath(QStringLiteral("Zelbo.fdb")), script);
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("parou no passo ") + passo), qPrintable(saida));
        const int nomeadas = int(saida.count(QStringLiteral("solicitação 1")));
        QVERIFY2(nomeadas >= 3, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral(" e mais %1 solicitações. Em cada solicitação").arg(60 - nomeadas)),
                 qPrintable(saida));
        // 008 shows each range's request as it was typed.
        const bool comoDigitada = outraForma != QStringLiteral("%1");
        QVERIFY2(saida.contains(QStringLiteral("solicitação 100: faixa 200%1 (2024010001 a 2024010100, tirados até "
                                               "2024010042), faixa 201%2 (2025010001 a 2025010100, nada tirado)")
                                    .arg(comoDigitada ? QStringLiteral(" \"100\"") : QString(),
                                         comoDigitada ? QStringLiteral(" \"0100\"") : QString())),
                 qPrintable(saida));
        QVERIFY2(saida.count(QStringLiteral("db/upgrade de novo")) == 1 && !saida.contains(QStringLiteral("truncation")),
                 qPrintable(saida));
    }
};

QTEST_GUILESS_MAIN(tst_Atualizacao)
#include "tst_Atualizacao.moc"
