/*
 * Exercises DbConnection on a real Firebird database: mostly the embedded engine on a file in a
 * temporary directory, and a server only for the login and restart tests. The tests share that
 * file, and each one that changes table T leaves it with its two original rows, because others
 * count them. What was written is read back through scalar, and a second connection shows what
 * other users would see. The restart test has a database and a server of its own, and also lets
 * events run so that the message about the lost connection is shown.
 */
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Mensagens.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

/** Connections: opening and its errors, statements, transactions and their
 *  end hooks, the completion signal, and a server that restarted. */
class tst_DbConnection : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // The database used by all the tests but the restart one, made once in initTestCase.
    QString mPath;

    // Tries Firebird's usual port for up to one second. It shows only that something listens
    // there, not that a login would work.
    static bool serverRunning()
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), 3050);
        return s.waitForConnected(1000);
    }

private slots:
    void initTestCase()
    {
        mPath = mDir.path() + QStringLiteral("/conn.fdb");
        TestEnv::createDatabase(mPath, QStringLiteral(
            "CREATE TABLE T (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(100));\n"
            "INSERT INTO T VALUES (1, 'um');\n"
            "INSERT INTO T VALUES (2, 'dois');\n"));
    }

    void opensEmbeddedWithUniqueConnections()
    {
        DbConnection a;
        DbConnection b;
        QVERIFY2(a.open(TestEnv::embedded(mPath)), qPrintable(a.lastError()));
        QVERIFY2(b.open(TestEnv::embedded(mPath)), qPrintable(b.lastError()));
        QVERIFY(a.isOpen() && b.isOpen());
        // Qt keeps its connections by name, and adding one under a name in use replaces the
        // earlier, so two open objects need different names.
        QVERIFY(a.database().connectionName() != b.database().connectionName());
        QCOMPARE(a.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = ?"), {2}).toString(),
                 QStringLiteral("dois"));
        // Asks the engine which character set this very attachment uses. The system table pads its
        // names with blanks, hence the TRIM.
        QCOMPARE(a.scalar(QStringLiteral(
                     "SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C "
                     "ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
                     "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                     .toString(), QStringLiteral("UTF8"));
        // Closing one connection must not disturb the other, although both are on the same file.
        a.close();
        QVERIFY(!a.isOpen());
        QVERIFY(b.isOpen());
    }

    void failedOpenKeepsOldConnectionAndHidesPassword()
    {
        DbConnection conn;
        QVERIFY(conn.open(TestEnv::embedded(mPath)));
        // The password is also used as a folder name, so an error text that quotes the path would
        // reveal it too; lastError must hide it there as well.
        DbConnectParams bad = TestEnv::embedded(mDir.path() + QStringLiteral("/Segredo-9876/none.fdb"));
        bad.password = QStringLiteral("Segredo-9876");
        QVERIFY(!conn.open(bad));
        QVERIFY(!conn.lastError().isEmpty());
        QVERIFY2(!conn.lastError().contains(bad.password), qPrintable(conn.lastError()));
        // The general heading for a failed open must not appear in the text that the user gets.
        QVERIFY2(!conn.lastError().contains(QStringLiteral("Error opening database")), qPrintable(conn.lastError()));
        QVERIFY(conn.isOpen());
        // Parameters and attachment are both still the old ones, and the query proves that the
        // connection works, not merely that it says it is open.
        QCOMPARE(conn.params().path, mPath);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
    }

    // An embedded connection does not go through a server's login, so this needs a running server
    // and is skipped where none answers.
    void serverLoginErrorHidesPassword()
    {
        if (!serverRunning())
            QSKIP("no Firebird server on 127.0.0.1");
        DbConnection conn;
        DbConnectParams p;
        p.host = QStringLiteral("127.0.0.1");
        p.path = mPath;
        p.user = QStringLiteral("NOBODY");
        p.password = QStringLiteral("Wr0ng-Pass");
        p.connectTimeout = 5;
        QVERIFY(!conn.open(p));
        QVERIFY(!conn.lastError().isEmpty());
        QVERIFY2(!conn.lastError().contains(p.password), qPrintable(conn.lastError()));
    }

    void connectTimeoutStopsWaiting()
    {
        // A port that accepts nothing: the probe fails instead of hanging.
        QTcpServer server;
        // The system picks a free port, and closing the listener leaves a number on which nobody
        // answers.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        server.close();
        DbConnection conn;
        DbConnectParams p;
        // Firebird takes a port other than its usual one after a slash in the host name.
        p.host = QStringLiteral("127.0.0.1/%1").arg(port);
        p.path = mPath;
        p.password = QStringLiteral("Wr0ng-Pass");
        p.connectTimeout = 2;
        QVERIFY(!conn.open(p));
        QVERIFY(!conn.isOpen());
        QVERIFY(!conn.lastError().isEmpty());
        QVERIFY(!conn.lastError().contains(p.password));
    }

    void executeBindsAndCountsRows()
    {
        DbConnection conn;
        QVERIFY(conn.open(TestEnv::embedded(mPath)));
        // Starts at a value that no row count can have, so a count left unset would be noticed.
        int rows = -1;
        // The accents test the character set in both directions, and the apostrophe would end the
        // literal early if the value were pasted into the SQL instead of bound.
        const QString name = QStringLiteral("São João d'Água");
        QVERIFY(conn.Execute(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {3, name}, &rows));
        QCOMPARE(rows, 1);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 3")).toString(), name);
        QVERIFY(conn.Execute(QStringLiteral("UPDATE T SET NOME = NOME WHERE CODIGO > ?"), {0}, &rows));
        // Codes 1, 2 and 3 are all above 0; a row set to its own value still counts as affected.
        QCOMPARE(rows, 3);
        QVERIFY(conn.Execute(QStringLiteral("DELETE FROM T WHERE CODIGO = ?"), {99}, &rows));
        // Matching no row is a success with a count of 0, not an error.
        QCOMPARE(rows, 0);
        QVERIFY(conn.Execute(QStringLiteral("DELETE FROM T WHERE CODIGO = ?"), {3}, &rows));
        QCOMPARE(rows, 1);

        // Code 1 is taken. The error must begin with the engine's own sentence, with no driver
        // text before it, and carry a code.
        QVERIFY(!conn.Execute(QStringLiteral("INSERT INTO T VALUES (1, 'dup')")));
        QVERIFY2(conn.lastError().startsWith(QStringLiteral("violation of PRIMARY or UNIQUE KEY")),
                 qPrintable(conn.lastError()));
        QVERIFY(conn.lastErrorCode() != 0);

        // Too few values would be bound as garbage, too many ignored: refused.
        QVERIFY(!conn.Execute(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {5}));
        QVERIFY(!conn.lastError().isEmpty());
        // The question mark inside quotes is text, so there is one placeholder for two values and
        // the statement is refused.
        QVERIFY(!conn.Execute(QStringLiteral("UPDATE T SET NOME = '?' WHERE CODIGO = ?"), {1, 2}));
        // Of four question marks only the one after CODIGO = is a placeholder; those in the
        // literal and in both comments are passed over, so one value is right. The line break ends
        // the last comment.
        QVERIFY(conn.Execute(QStringLiteral("UPDATE T SET NOME = 'um?' /* ? */ WHERE CODIGO = ? -- ?\n"), {1}));
        QVERIFY(!conn.openRecordset(QStringLiteral("SELECT * FROM T WHERE CODIGO = ?")));
        // Exactly one row has the new name: the accepted update reached its row, and the refused
        // one before it changed nothing.
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE NOME = 'um?'")).toInt(), 1);
        QVERIFY(conn.Execute(QStringLiteral("UPDATE T SET NOME = 'um' WHERE CODIGO = 1")));

        // An invalid value alone is ambiguous, and ok settles it: code 42 does not exist, so there
        // is no row but no error, while the unknown column NADA is a failure.
        bool ok = true;
        QVERIFY(!conn.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 42"), {}, &ok).isValid());
        QVERIFY(ok);
        QVERIFY(!conn.scalar(QStringLiteral("SELECT NADA FROM T"), {}, &ok).isValid());
        QVERIFY(!ok);
    }

    void executeCompleteRaisedBeforeReturn()
    {
        DbConnection conn;
        QVERIFY(conn.open(TestEnv::embedded(mPath)));
        QStringList events;
        // Handler and test write to the same list, so the order of the entries shows whether the
        // signal came before the call returned.
        connect(&conn, &DbConnection::ExecuteComplete, this, [&](bool ok, const QString &sql) {
            events << QStringLiteral("%1 %2").arg(ok ? QStringLiteral("ok") : QStringLiteral("fail"), sql);
        });
        conn.Execute(QStringLiteral("UPDATE T SET NOME = NOME"));
        events << QStringLiteral("returned");
        // NADA is no table; a failed statement must raise the signal too, with ok false.
        conn.Execute(QStringLiteral("UPDATE NADA SET X = 1"));
        events << QStringLiteral("returned");
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM T"));
        events << QStringLiteral("returned");
        QVERIFY(rs);
        // Requery runs the recordset's SELECT again and so raises the signal a second time with
        // the same text.
        QVERIFY(rs->Requery());
        events << QStringLiteral("returned");
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM T"));
        events << QStringLiteral("returned");
        QCOMPARE(events, (QStringList{
            QStringLiteral("ok UPDATE T SET NOME = NOME"), QStringLiteral("returned"),
            QStringLiteral("fail UPDATE NADA SET X = 1"), QStringLiteral("returned"),
            QStringLiteral("ok SELECT * FROM T"), QStringLiteral("returned"),
            QStringLiteral("ok SELECT * FROM T"), QStringLiteral("returned"),
            QStringLiteral("ok SELECT COUNT(*) FROM T"), QStringLiteral("returned")}));
    }

    void transactionsAreNotNestedAndCallHooks()
    {
        DbConnection conn;
        DbConnection other;
        QVERIFY(conn.open(TestEnv::embedded(mPath)));
        QVERIFY(other.open(TestEnv::embedded(mPath)));
        QList<bool> ends;
        conn.onTransactionEnd([&](bool committed) { ends << committed; }); // none open: at once
        QCOMPARE(ends, QList<bool>{true});

        QVERIFY(conn.BeginTrans());
        QVERIFY(conn.inTransaction());
        // A second begin is refused with an error and leaves the first transaction open, as the
        // insert and rollback below depend on it.
        QVERIFY(!conn.BeginTrans());
        QVERIFY(!conn.lastError().isEmpty());
        conn.onTransactionEnd([&](bool committed) { ends << committed; });
        QVERIFY(conn.Execute(QStringLiteral("INSERT INTO T VALUES (7, 'sete')")));
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO = 7")).toInt(), 1);
        // Others do not see it before the commit.
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO = 7")).toInt(), 0);
        QVERIFY(conn.RollbackTrans());
        // The hook runs with false on a rollback, and the one registered earlier is not called
        // again: a hook serves one ending only.
        QCOMPARE(ends, (QList<bool>{true, false}));
        QVERIFY(!conn.inTransaction());
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO = 7")).toInt(), 0);

        QVERIFY(conn.BeginTrans());
        // Has to be registered anew for this transaction, since the rollback used up the previous
        // one.
        conn.onTransactionEnd([&](bool committed) { ends << committed; });
        QVERIFY(conn.Execute(QStringLiteral("INSERT INTO T VALUES (7, 'sete')")));
        QVERIFY(conn.CommitTrans());
        QCOMPARE(ends, (QList<bool>{true, false, true}));
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO = 7")).toInt(), 1);
        // With no transaction open, commit and rollback both report failure instead of passing
        // silently.
        QVERIFY(!conn.CommitTrans());
        QVERIFY(!conn.RollbackTrans());

        // The transaction is the connection's own, not the driver's: a plain
        // Qt query runs in one of the driver's and does not see its writes.
        QVERIFY(conn.BeginTrans());
        QVERIFY(conn.Execute(QStringLiteral("DELETE FROM T WHERE CODIGO = 7")));
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO = 7")).toInt(), 0);
        {
            // Scoped so that the plain query is gone before the commit. It still finds the row,
            // because the delete is not committed yet.
            QSqlQuery q(conn.database());
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO = 7")) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        // This commit also brings T back to the two rows that the other tests expect.
        QVERIFY(conn.CommitTrans());
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO = 7")).toInt(), 0);
    }

    void closeRollsBackOpenTransaction()
    {
        {
            DbConnection conn;
            QVERIFY(conn.open(TestEnv::embedded(mPath)));
            bool rolledBack = false;
            QVERIFY(conn.BeginTrans());
            conn.onTransactionEnd([&](bool committed) { rolledBack = !committed; });
            QVERIFY(conn.Execute(QStringLiteral("INSERT INTO T VALUES (8, 'oito')")));
            // Closing with a transaction open ends it as a rollback: the hook gets false, and
            // afterwards the connection refuses statements.
            conn.close();
            QVERIFY(rolledBack);
            QVERIFY(!conn.Execute(QStringLiteral("SELECT 1 FROM RDB$DATABASE")));
        }
        // A new connection looks for row 8, so the answer comes from what was really stored.
        DbConnection conn;
        QVERIFY(conn.open(TestEnv::embedded(mPath)));
        QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO = 8")).toInt(), 0);
    }

    /** The server restarted under a transaction: the transaction went with
     *  its attachment and is not carried on in a new one (its next statement
     *  and its commit fail, nothing of it is written); the user's next
     *  action attaches again, and its transaction goes through. */
    void servidorReiniciadoNaoLevaATransacao()
    {
        // A server of the test's own, since it is about to be restarted.
        TestEnv::ServidorFirebird servidor;
        ZELBO_INICIA_SERVIDOR(servidor);
        const QString caminho = servidor.pasta() + QStringLiteral("/Reinicio.fdb");
        TestEnv::createDatabase(caminho, QStringLiteral("CREATE TABLE T (CODIGO INTEGER NOT NULL PRIMARY KEY);\n"));
        DbConnection conn;
        QVERIFY2(conn.open(servidor.conexao(caminho)), qPrintable(conn.lastError()));
        QVERIFY(conn.BeginTrans());
        QVERIFY(conn.Execute(QStringLiteral("INSERT INTO T VALUES (1)")));
        QString erro;
        QVERIFY2(servidor.reiniciar(&erro), qPrintable(erro));
        // The first statement after the restart is what reveals the loss: it fails and perdida
        // becomes true.
        QVERIFY(!conn.Execute(QStringLiteral("INSERT INTO T VALUES (2)")));
        QVERIFY(conn.perdida());
        // The commit fails but still ends the transaction, so a later BeginTrans is not refused as
        // nested.
        QVERIFY(!conn.CommitTrans());
        QVERIFY(!conn.inTransaction());

        // The action's end tells its user, once, that the connection was
        // lost (the program's messages are linked into every test).
        QStringList caixas;
        // Takes the place of the message box and answers Ok, so nothing waits for a click. It must
        // be in place before events are processed, because that is when the message appears.
        Mensagens::setHook([&caixas](QMessageBox::Icon, const QString &, const QString &texto,
                                     QMessageBox::StandardButtons) {
            caixas << texto;
            return QMessageBox::Ok;
        });
        // A failing check returns from the test at once, so the hook is removed by a guard; it
        // refers to caixas, which lives only as long as this function.
        const auto semGancho = qScopeGuard([] { Mensagens::setHook({}); });
        QCoreApplication::processEvents();
        QCOMPARE(caixas.size(), 1);
        QVERIFY2(caixas.constFirst().contains(QStringLiteral("A conexão com o banco de dados foi perdida")),
                 qPrintable(caixas.constFirst()));
        // No open is called in between: beginning the next transaction is enough to attach again.
        QVERIFY2(conn.BeginTrans(), qPrintable(conn.lastError()));
        QVERIFY2(conn.Execute(QStringLiteral("INSERT INTO T VALUES (3)")), qPrintable(conn.lastError()));
        QVERIFY2(conn.CommitTrans(), qPrintable(conn.lastError()));
        DbConnection outra;
        QVERIFY2(outra.open(servidor.conexao(caminho)), qPrintable(outra.lastError()));
        // LIST joins all the codes in the table. A bare 3 means that neither the 1 inserted before
        // the restart nor the 2 refused after it was stored.
        QCOMPARE(outra.scalar(QStringLiteral("SELECT LIST(CODIGO) FROM T")).toString(), QStringLiteral("3"));
    }
};

// Without windows a core application is enough, and it still provides the event loop that the
// restart test needs.
QTEST_GUILESS_MAIN(tst_DbConnection)
#include "tst_DbConnection.moc"
