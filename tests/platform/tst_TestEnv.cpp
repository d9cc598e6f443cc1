#include "tests/support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

/** The harness itself: an embedded database made by the test support opens
 *  through Qt's Firebird driver and keeps accented text. */
class tst_TestEnv : public QObject
{
    Q_OBJECT
private slots:
    void createdDatabaseOpensEmbedded()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/t.fdb");
        TestEnv::createDatabase(path, QStringLiteral(
            "CREATE TABLE T (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40));\n"
            "INSERT INTO T VALUES (1, 'São João d''Água');\n"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("t"));
            db.setDatabaseName(path);
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 1")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("São João d'Água"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("t"));
    }
};

QTEST_GUILESS_MAIN(tst_TestEnv)
#include "tst_TestEnv.moc"
