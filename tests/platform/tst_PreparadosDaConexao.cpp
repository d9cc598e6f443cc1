#include "platform/db/DbConnection.h"
#include "platform/db/LeituraDireta.h"
#include "platform/db/Recordset.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QTest>

/** The statements a desk keeps prepared, when another program changes the
 *  structure they read through the server (an upgrade, an administrator's
 *  isql): the engine lets the change through at once and a kept statement
 *  goes on reading the structure it was prepared on, so one kept longer
 *  than its bound is prepared again before it is used. */
class tst_PreparadosDaConexao : public QObject
{
    Q_OBJECT
    TestEnv::ServidorFirebird mServidor;
    QString mCaminho;
    DbConnection mMesa;

    /** Runs script through the server in an isql process of its own. */
    QString isql(const QString &script) const
    {
        const DbConnectParams p = mServidor.conexao(mCaminho);
        QString saida;
        const int rc = TestEnv::run(QStringLiteral("isql-fb"),
                                    {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), p.user,
                                     QStringLiteral("-password"), p.password, p.host + QLatin1Char(':') + p.path},
                                    &saida, (script + QStringLiteral("\nCOMMIT;\n")).toUtf8());
        return rc == 0 ? QString() : saida;
    }

    /** What the desk reads with sql: the first row's values, or "falha". */
    QString le(const QString &sql)
    {
        // The desk's next action: a new read snapshot.
        mMesa.endReadTransaction();
        const RecordsetPtr rs = mMesa.openRecordset(sql);
        if (!rs)
            return QStringLiteral("falha");
        QStringList valores;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const QVariant v = rs->Fields(i).Value();
            valores << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        return valores.join(QLatin1Char('|'));
    }

private slots:
    void initTestCase()
    {
        ZELBO_INICIA_SERVIDOR(mServidor);
        mCaminho = mServidor.pasta() + QStringLiteral("/Preparados.fdb");
        TestEnv::createDatabase(mCaminho);
        QVERIFY2(mMesa.open(mServidor.conexao(mCaminho)), qPrintable(mMesa.lastError()));
    }

    /** Each change another program makes, read again by a desk whose
     *  statement was kept past its bound: what the desk reads is the new
     *  structure (a column gone is an error, never its old value). */
    void estruturaMudadaPorOutroPrograma_data()
    {
        // Each read names its key (CODIGO), so that a load prepares its text
        // once.
        QTest::addColumn<QString>("cria");
        QTest::addColumn<QString>("leitura");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("muda");
        QTest::addColumn<QString>("depois");
        const QString tabela = QStringLiteral("CREATE TABLE %1 (CODIGO INTEGER NOT NULL PRIMARY KEY, B INTEGER); "
                                              "COMMIT; INSERT INTO %1 VALUES (1, 2);");
        QTest::newRow("column dropped") << tabela.arg(QStringLiteral("T1")) << QStringLiteral("SELECT CODIGO, B FROM T1")
                                        << QStringLiteral("1|2") << QStringLiteral("ALTER TABLE T1 DROP B;")
                                        << QStringLiteral("falha");
        QTest::newRow("column renamed") << tabela.arg(QStringLiteral("T2")) << QStringLiteral("SELECT CODIGO, B FROM T2")
                                        << QStringLiteral("1|2") << QStringLiteral("ALTER TABLE T2 ALTER B TO C;")
                                        << QStringLiteral("falha");
        QTest::newRow("column dropped and added again")
            << tabela.arg(QStringLiteral("T3")) << QStringLiteral("SELECT CODIGO, B FROM T3") << QStringLiteral("1|2")
            << QStringLiteral("ALTER TABLE T3 DROP B; ALTER TABLE T3 ADD B VARCHAR(10); COMMIT; "
                              "UPDATE T3 SET B = 'novo';")
            << QStringLiteral("1|novo");
        QTest::newRow("view redefined")
            << QStringLiteral("CREATE VIEW V1 (CODIGO) AS SELECT 1 FROM RDB$DATABASE;")
            << QStringLiteral("SELECT CODIGO FROM V1") << QStringLiteral("1")
            << QStringLiteral("CREATE OR ALTER VIEW V1 (CODIGO) AS SELECT 2 FROM RDB$DATABASE;") << QStringLiteral("2");
        QTest::newRow("procedure redefined")
            << QStringLiteral("SET TERM ^ ; CREATE PROCEDURE P1 RETURNS (CODIGO INTEGER) AS BEGIN CODIGO = 1; SUSPEND; "
                              "END^ SET TERM ; ^")
            << QStringLiteral("SELECT CODIGO FROM P1") << QStringLiteral("1")
            << QStringLiteral("SET TERM ^ ; ALTER PROCEDURE P1 RETURNS (CODIGO INTEGER) AS BEGIN CODIGO = 2; SUSPEND; "
                              "END^ SET TERM ; ^")
            << QStringLiteral("2");
        QTest::newRow("SELECT * with a column added")
            << tabela.arg(QStringLiteral("T4")) << QStringLiteral("SELECT * FROM T4") << QStringLiteral("1|2")
            << QStringLiteral("ALTER TABLE T4 ADD C INTEGER; COMMIT; UPDATE T4 SET C = 3;") << QStringLiteral("1|2|3");
    }
    void estruturaMudadaPorOutroPrograma()
    {
        QFETCH(QString, cria);
        QFETCH(QString, leitura);
        QFETCH(QString, antes);
        QFETCH(QString, muda);
        QFETCH(QString, depois);
        QString erro = isql(cria);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(le(leitura), antes);
        QCOMPARE(le(leitura), antes); // on the statement the first read kept
        erro = isql(muda);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        PreparadosDaConexao::adiantaRelogio(61 * 1000);
        QCOMPARE(le(leitura), depois);
    }
};

QTEST_GUILESS_MAIN(tst_PreparadosDaConexao)
#include "tst_PreparadosDaConexao.moc"
