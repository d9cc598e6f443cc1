/*
 * Checks a database helper against a real embedded Firebird file built in a temporary folder. One
 * connection is opened before the first test and shared to the end, while the tests make
 * short-lived helpers of their own and, with one exception, lend them that connection. What the
 * helper sent is read from the connection's ExecuteComplete signal, and what the user would have
 * seen from a captured message log. The table goes back to its three base rows before each test,
 * so the row counts expected below hold in whatever order the tests run.
 */
#include "session/Mensagens.h"
#include "session/FBDataProvider.h"
#include "platform/Cp1252.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
using TestEnv::Message;
} // namespace

/** The SQL helper: the texts it sends, how it reports a failed read, how a
 *  failed statement leaves the connection, bound values and transactions. */
class tst_FBDataProvider : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        mPath = mDir.filePath(QStringLiteral("Zelbo.fdb"));
        // Both constraints are used later: a repeated NOME breaks UNIQUE and a repeated CODIGO
        // breaks the primary key, which is how the tests get a statement to fail. Codes 1 to 3 are
        // the base rows; a test that adds rows must use higher codes, or init() will not remove
        // them.
        TestEnv::createDatabase(mPath, QStringLiteral(
            "CREATE TABLE PROFISSAO (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL UNIQUE);\n"
            "INSERT INTO PROFISSAO VALUES (1, 'Pedreiro');\n"
            "INSERT INTO PROFISSAO VALUES (2, 'Médica');\n"
            "INSERT INTO PROFISSAO VALUES (3, 'Professor');\n"));
        QVERIFY2(mConn.open(TestEnv::embedded(mPath)), qPrintable(mConn.lastError()));
    }

    // QtTest calls this before each data row as well as before each plain test, so the messages
    // and rows of one case do not reach the next.
    void init()
    {
        mMessages.capture();
        mConn.Execute(QStringLiteral("DELETE FROM PROFISSAO WHERE CODIGO > 3"));
    }
    // QtTest runs this after a failed test too, so a capture does not outlast its test.
    void cleanup() { mMessages.release(); }

    void cleanupTestCase()
    {
        // Closed here, while the folder holding the database still exists. The INI lies beside the
        // program, outside that folder, so it has to be removed by hand.
        mConn.close();
        QFile::remove(defaultIni());
    }

    void rsOpenSends_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("onlyFields");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("rows");

        QTest::newRow("empty text") << "" << false << "SELECT ' ' FROM RDB$DATABASE " << 1;
        QTest::newRow("empty text, fields only") << "" << true << "SELECT ' ' FROM RDB$DATABASE " << 1;
        // Only the keyword is replaced: "SELECT" becomes "SELECT FIRST 1 SKIP 0 " and the rest
        // keeps its own leading blank, hence the two blanks after the 0. One of the three rows
        // comes back.
        QTest::newRow("fields only")
            << "SELECT NOME FROM PROFISSAO " << true << "SELECT FIRST 1 SKIP 0  NOME FROM PROFISSAO " << 1;
        QTest::newRow("fields only, lower case")
            << "select nome from profissao" << true << "SELECT FIRST 1 SKIP 0  nome from profissao" << 1;
        QTest::newRow("whole query") << "SELECT NOME FROM PROFISSAO " << false << "SELECT NOME FROM PROFISSAO " << 3;
        // A query that already limits itself is left alone, whatever the case of its FIRST, so its
        // own 2 rows come back and not 1.
        QTest::newRow("already FIRST")
            << "SELECT first 2 NOME FROM PROFISSAO" << true << "SELECT first 2 NOME FROM PROFISSAO" << 2;
        // The keyword has to be the very first text: one leading blank is enough to leave the
        // query as it is, and all 3 rows are read.
        QTest::newRow("blank before SELECT")
            << " SELECT NOME FROM PROFISSAO" << true << " SELECT NOME FROM PROFISSAO" << 3;
    }
    void rsOpenSends()
    {
        QFETCH(QString, sql);
        QFETCH(bool, onlyFields);
        QFETCH(QString, sent);
        QFETCH(int, rows);
        FBDataProvider data;
        data.setFBConexao(&mConn);
        // Connected before the read, since a spy records only later signals. Argument 1 of the
        // signal is the statement's text.
        QSignalSpy spy(&mConn, &DbConnection::ExecuteComplete);
        RecordsetPtr rs = data.rsOpen(sql, true, onlyFields);
        QVERIFY2(rs, qPrintable(mMessages.isEmpty() ? QString() : mMessages.constFirst().text));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(1).toString(), sent);
        QCOMPARE(rs->RecordCount(), rows);
        if (sql.isEmpty()) {
            QCOMPARE(rs->FieldCount(), 1);
            // one blank, though a CHAR column may come back padded
            QVERIFY(!rs->value(0).toString().isEmpty());
            QVERIFY(rs->value(0).toString().trimmed().isEmpty());
        }
        QVERIFY(mMessages.isEmpty());
    }

    void failedReadIsShown_data()
    {
        QTest::addColumn<bool>("rewriting");
        QTest::addColumn<QString>("sql");
        // A column the database does not have is told in the user's words,
        // which warn.
        QTest::addColumn<int>("icon");
        // dsOpen sends the empty text as it stands, so the read fails, where rsOpen would put a
        // one-row query in its place.
        QTest::newRow("dsOpen of an empty text") << false << "" << int(QMessageBox::Information);
        QTest::newRow("rsOpen of bad SQL") << true << "SELECT NADA FROM PROFISSAO" << int(QMessageBox::Warning);
        QTest::newRow("dsOpen of bad SQL") << false << "SELECT NOME FROM NENHUMA" << int(QMessageBox::Information);
    }
    void failedReadIsShown()
    {
        QFETCH(bool, rewriting);
        QFETCH(QString, sql);
        QFETCH(int, icon);
        FBDataProvider data;
        data.setFBConexao(&mConn);
        RecordsetPtr rs = rewriting ? data.rsOpen(sql) : data.dsOpen(sql);
        QVERIFY(!rs);
        QCOMPARE(mMessages.size(), 1);
        const Message &m = mMessages.constFirst();
        QCOMPARE(int(m.icon), icon);
        QCOMPARE(m.title, QStringLiteral("Acesso a registros"));
        // The database's description, and no statement: a user has no use for it.
        const QString head = QStringLiteral("Falha de leitura de registros!\n");
        QVERIFY2(m.text.startsWith(head), qPrintable(m.text));
        QVERIFY2(m.text.size() > head.size(), "the database's description follows");
        // The empty statement is let through first because every string contains the empty string,
        // and contains(sql) would fail that row.
        QVERIFY2(!m.text.contains(QLatin1String("SQL=")) && (sql.isEmpty() || !m.text.contains(sql)),
                 qPrintable(m.text));
    }

    void dsOpenNeverRewrites()
    {
        FBDataProvider data;
        data.setFBConexao(&mConn);
        QSignalSpy spy(&mConn, &DbConnection::ExecuteComplete);
        // The same flags make rsOpen cut this query down to one row; here the text goes out
        // unchanged and 3 rows return.
        RecordsetPtr rs = data.dsOpen(QStringLiteral("SELECT NOME FROM PROFISSAO "), true, true);
        QVERIFY(rs);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("SELECT NOME FROM PROFISSAO "));
        QCOMPARE(rs->RecordCount(), 3);
    }

    void readWithoutConnectionIsShown()
    {
        FBDataProvider data;
        QVERIFY(!data.rsOpen(QStringLiteral("SELECT NOME FROM PROFISSAO")));
        // The statement fails without a box, so the single message counted next is the one from
        // rsOpen.
        QVERIFY(!data.rsSQL(QStringLiteral("DELETE FROM PROFISSAO")));
        QCOMPARE(mMessages.size(), 1);
        QCOMPARE(mMessages.constFirst().text,
                 QStringLiteral("Falha de leitura de registros!\nConexão com o banco de dados não está aberta."));
    }

    void failedStatementLeavesNoError()
    {
        FBDataProvider data;
        data.setFBConexao(&mConn);
        QVERIFY(data.rsSQL(QStringLiteral("INSERT INTO PROFISSAO VALUES (4, 'Pintor')")));
        // Code 5 is free, but 'Pintor' was just stored under 4, so UNIQUE refuses it. The caller
        // learns this from the return value alone: no error stays on the connection and no box is
        // shown.
        QVERIFY(!data.rsSQL(QStringLiteral("INSERT INTO PROFISSAO VALUES (5, 'Pintor')")));
        QCOMPARE(mConn.lastError(), QString());
        QVERIFY(mMessages.isEmpty());

        // inside a transaction the failed statement does not spoil the others
        QVERIFY(data.BeginTrans());
        QVERIFY(data.inTransaction());
        QVERIFY(data.rsSQL(QStringLiteral("INSERT INTO PROFISSAO VALUES (6, 'Motorista')")));
        QVERIFY(!data.rsSQL(QStringLiteral("INSERT INTO PROFISSAO VALUES (1, 'Outro')")));
        QVERIFY(data.CommitTrans());
        QVERIFY(!data.inTransaction());
        QCOMPARE(count(QStringLiteral("CODIGO = 6")), 1);
    }

    void rollbackUndoes()
    {
        FBDataProvider data;
        data.setFBConexao(&mConn);
        QVERIFY(data.BeginTrans());
        QVERIFY(data.rsSQL(QStringLiteral("INSERT INTO PROFISSAO VALUES (7, 'Padeiro')")));
        // count() reads through the same connection, so it sees row 7 before any commit; after the
        // rollback the same query gives 0.
        QCOMPARE(count(QStringLiteral("CODIGO = 7")), 1);
        QVERIFY(data.RollbackTrans());
        QVERIFY(!data.inTransaction());
        QCOMPARE(count(QStringLiteral("CODIGO = 7")), 0);
    }

    void rowsAffectedTellWhoWon()
    {
        FBDataProvider data;
        data.setFBConexao(&mConn);
        QVERIFY(data.rsSQL(QStringLiteral("INSERT INTO PROFISSAO VALUES (20, 'Vidraceiro')")));
        QCOMPARE(data.RecordsAffected(), 1);
        // A guarded change: the second workstation finds the row already taken.
        const QString guarded = QStringLiteral("UPDATE PROFISSAO SET NOME = ? WHERE CODIGO = 20 AND NOME = ?");
        QVERIFY(data.rsSQL(guarded, {QStringLiteral("Vidreiro"), QStringLiteral("Vidraceiro")}));
        QCOMPARE(data.RecordsAffected(), 1);
        // The name is 'Vidreiro' by now, so the WHERE matches nothing. The statement still
        // succeeds: only the count of 0, not the return value, tells the caller that it lost.
        QVERIFY(data.rsSQL(guarded, {QStringLiteral("Outro"), QStringLiteral("Vidraceiro")}));
        QCOMPARE(data.RecordsAffected(), 0);
        QVERIFY(!data.rsSQL(QStringLiteral("DELETE FROM NAO_EXISTE")));
        // -1 marks a statement that failed, apart from 0 for one that ran and matched no row.
        QCOMPARE(data.RecordsAffected(), -1);
        QVERIFY(data.rsSQL(QStringLiteral("DELETE FROM PROFISSAO WHERE CODIGO = 20")));
        QCOMPARE(data.RecordsAffected(), 1);
    }

    void boundValues()
    {
        FBDataProvider data;
        data.setFBConexao(&mConn);
        // Pasted into the SQL, the quotes would end the literal early and the rest would be read
        // as SQL; bound, the name is stored and found again whole.
        const QString name = QStringLiteral("D'Ávila ' OR 1=1 --");
        QVERIFY(data.rsSQL(QStringLiteral("INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (?, ?)"), {8, name}));
        RecordsetPtr rs = data.rsOpen(QStringLiteral("SELECT CODIGO FROM PROFISSAO WHERE NOME = ?"),
                                      QVariantList{name});
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->value(0).toInt(), 8);

        QString error;
        // The name is already stored under 8, so UNIQUE refuses it. The description goes to the
        // caller's string, and the connection is again left without an error.
        QVERIFY(!data.rsSQL(QStringLiteral("INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (?, ?)"),
                            {9, name}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(mConn.lastError(), QString());

        // Four rows match (1, 2, 3 and 8), yet one comes back: the fields-only limit works
        // together with bound values.
        rs = data.rsOpen(QStringLiteral("SELECT NOME FROM PROFISSAO WHERE CODIGO > ?"), QVariantList{0}, true);
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 1);
    }

    void ownConnectionOfAGroup()
    {
        // FBConnection reads the INI beside the program, as the program does
        QFile ini(defaultIni());
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Modo picks the [Prod] section, whose Name joined to Directory gives the path of the test
        // database. [Foto] names a file that was never created, so opening that group fails.
        ini.write(Cp1252::encode(QStringLiteral(
            "[System]\r\nModo        =Prod\r\n\r\n"
            "[MainServer]\r\nDirectory      =%1\r\nServer         =\r\nUserPassword   =Kumbarelodi\r\n"
            "Connect        =ODBCFirebird\r\n\r\n[Prod]\r\nName        =Zelbo.fdb\r\n\r\n"
            "[Foto]\r\nName        =Nada.fdb\r\n").arg(mDir.path())));
        ini.close();

        FBDataProvider data;
        data.setFBConexao(&mConn);
        QString error;
        QVERIFY(!data.FBConnection(QStringLiteral("FOTO"), &error));
        QVERIFY(!error.isEmpty());
        // A failed attempt keeps the connection the helper had; only a successful one, as below,
        // replaces it.
        QCOMPARE(data.FBConexao(), &mConn);
        QVERIFY(mMessages.isEmpty());

        DbConnection *own = data.Connection(QString(), &error);
        QVERIFY2(own, qPrintable(error));
        QVERIFY(own != &mConn);
        QCOMPARE(data.FBConexao(), own);
        QCOMPARE(own->params().path, mPath);
        RecordsetPtr rs = data.rsOpen(QStringLiteral("SELECT NOME FROM PROFISSAO WHERE CODIGO = 2"));
        QVERIFY(rs);
        QCOMPARE(rs->value(0).toString(), QStringLiteral("Médica"));
    }

private:
    // completeBaseName() drops only the last suffix, so a program called a.b.exe would give
    // a.b.INI.
    static QString defaultIni()
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/')
            + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".INI");
    }

    // The condition is pasted into the SQL, so pass only fixed text. A failed read gives -1, which
    // cannot be mistaken for an expected 0.
    int count(const QString &where)
    {
        RecordsetPtr rs = mConn.openRecordset(QStringLiteral("SELECT COUNT(*) FROM PROFISSAO WHERE ") + where);
        return rs ? rs->value(0).toInt() : -1;
    }

    // Declared before mConn so that it is destroyed after it: the folder is deleted once the
    // connection is gone.
    QTemporaryDir mDir;
    QString mPath;
    DbConnection mConn;
    TestEnv::MessageLog mMessages;
};

QTEST_MAIN(tst_FBDataProvider)
#include "tst_FBDataProvider.moc"
