/*
 * Runs clsDataSource, clsDataSourceAsync and DataAsync against copies of the test databases, which
 * the sources find through an INI file in a temporary folder. initTestCase prepares that folder
 * once, and a test that queries first points its own source at it with pointAtTestIni. A message
 * hook stays installed for the whole run and writes to two logs that init empties before each
 * test, so both the wording of messages and their order relative to events can be checked.
 * Synchronous sources are checked right after the call, the asynchronous ones after waiting for
 * their completion signal.
 */
#include "session/Mensagens.h"
#include "controls/DataAsync.h"
#include "controls/DataCombo.h"
#include "controls/clsDataSource.h"
#include "tests/support/TestEnv.h"

#include <QSignalSpy>
#include <QTest>

/** Data sources with their own connection: the completion event arrives,
 *  labelled, before the query call returns; the asynchronous ones hand their
 *  rows over once. */
class tst_clsDataSource : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    QStringList mMessages;
    // Order log: the first line of each message plus what a test adds from its own signal handler,
    // so the interleaving can be compared as one list.
    QStringList mEvents;

    template<class T>
    void pointAtTestIni(T &source)
    {
        // Has to run before the first query, because the source finds its database through this
        // INI file.
        source.config().ParSist().setPathConf(mDir.path());
        source.config().ParSist().setArqConf(QStringLiteral("Zelbo.ini"));
    }

private slots:
    void initTestCase()
    {
        TestEnv::copyAllDatabases(mDir.path());
        TestEnv::writeIni(mDir.path(), mDir.path());
        // Answering Ok at once keeps a failing query from blocking the run on a modal box.
        Mensagens::setHook([this](QMessageBox::Icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons) {
            mMessages << title + QLatin1Char('|') + text;
            // Keeps the text before the first line break, so details such as the "Id: ..." line
            // stay out of the order log but remain in mMessages.
            mEvents << QStringLiteral("message:") + text.section(QLatin1Char('\n'), 0, 0);
            return QMessageBox::Ok;
        });
    }

    void init()
    {
        mMessages.clear();
        mEvents.clear();
    }

    void emptyMemberAnswersNothing()
    {
        clsDataSource ds;
        pointAtTestIni(ds);
        ds.setId(QStringLiteral("antes"));
        QSignalSpy spy(&ds, &clsDataSource::ExecuteComplete);
        // An empty member is turned away early: the result is null and the label "User" does not
        // replace the Id set before.
        QVERIFY(!ds.Recordset(QString(), QStringLiteral("User")));
        QCOMPARE(ds.Id(), QStringLiteral("antes"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(mMessages.isEmpty());
    }

    void completionComesBeforeTheCallReturns()
    {
        clsDataSource ds;
        pointAtTestIni(ds);
        bool returned = false;
        QString seenId;
        float seenStatus = 0;
        // -1 stands for no event or a null recordset, which keeps both apart from a result with 0
        // rows.
        int seenRows = -1;
        connect(&ds, &clsDataSource::ExecuteComplete, this,
                [&](const QString &id, float status, const RecordsetPtr &rs) {
            // Still false only while Recordset is running. The macro returns from the lambda
            // alone, but the failure is recorded for the test.
            QVERIFY(!returned);
            seenId = id;
            seenStatus = status;
            seenRows = rs ? rs->RecordCount() : -1;
        });
        RecordsetPtr rs = ds.Recordset(QStringLiteral("SELECT CODIGO, DESCRICAO FROM SISTEMA"), QStringLiteral("User"));
        returned = true;
        QVERIFY(rs);
        QCOMPARE(seenId, QStringLiteral("User"));
        QCOMPARE(seenStatus, 1.0f);
        QVERIFY(seenRows >= 1);
        QCOMPARE(rs->RecordCount(), seenRows);
        QVERIFY(mMessages.isEmpty());
    }

    void changingModoReopensOnTheOtherGroup()
    {
        clsDataSource ds;
        pointAtTestIni(ds);
        QVERIFY(ds.Recordset(QStringLiteral("SISTEMA"), QStringLiteral("a")));
        QVERIFY(ds.connection().isOpen());
        // Switching the mode closes the open connection; the next Recordset call opens it again on
        // the new group.
        ds.setModo(QStringLiteral("Prod"));
        QVERIFY(!ds.connection().isOpen());
        RecordsetPtr rs = ds.Recordset(QStringLiteral("cidade"), QStringLiteral("b"));
        QVERIFY2(rs, qPrintable(mMessages.join(QLatin1Char('\n'))));
        QCOMPARE(rs->Fields(1).Name(), QStringLiteral("CIDADE"));
        // An empty mode is ignored, so "Prod" stays in force.
        ds.setModo(QString());
        QCOMPARE(ds.Modo(), QStringLiteral("Prod"));
    }

    void lowerCaseSelectIsATableNameAndFails()
    {
        clsDataSource ds;
        pointAtTestIni(ds);
        QList<float> statuses;
        connect(&ds, &clsDataSource::ExecuteComplete, this,
                [&](const QString &, float status, const RecordsetPtr &) {
            statuses << status;
            mEvents << QStringLiteral("event");
        });
        // The text is taken as a table name and wrapped as "SELECT * FROM select codigo from
        // sistema", which is not valid SQL, so the query fails.
        QVERIFY(!ds.Recordset(QStringLiteral("select codigo from sistema"), QStringLiteral("Unidades")));
        QCOMPARE(statuses.size(), 1);
        QVERIFY(statuses.first() != 1.0f);
        // On failure the event falls between two messages: a handler runs after the general access
        // message but before the one that carries the Id.
        QCOMPARE(mEvents, (QStringList{QStringLiteral("message:Falha no acesso aos dados!"),
                                       QStringLiteral("event"),
                                       QStringLiteral("message:Falha de obtenção de registros!")}));
        QVERIFY(mMessages.last().contains(QStringLiteral("Id: Unidades")));
    }

    void buildsSourceSql_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("sql");
        // Names with their own rule get a fixed column list and order, and case does not matter:
        // "uf" reads ESTADO. The comparison is exact, so trailing spaces in the expected text
        // count.
        QTest::newRow("UF") << "uf" << "SELECT CODIGO, SIGLA FROM ESTADO Order By SIGLA ";
        QTest::newRow("FUNCIONARIO") << "FUNCIONARIO" << "SELECT CODIGO, NOME FROM FUNCIONARIO Order By NOME ASC ";
        QTest::newRow("ORGAO_EMISSOR_SIGLA") << "ORGAO_EMISSOR_SIGLA" << "SELECT CODIGO, SIGLA FROM ORGAO_EMISSOR Order By SIGLA ASC";
        QTest::newRow("SELECT as written") << "SELECT IMAGEM FROM NEW_BACKGROUND" << "SELECT IMAGEM FROM NEW_BACKGROUND";
        // A member with no rule of its own falls through to "SELECT * FROM" plus the name.
        QTest::newRow("lower-case select is a table") << "select 1" << "SELECT * FROM select 1";
    }

    void buildsSourceSql()
    {
        QFETCH(QString, member);
        QFETCH(QString, sql);
        QCOMPARE(clsDataSource::BuildSourceSql(member), sql);
    }

    void boundComboGetsACopy()
    {
        clsDataSource ds;
        pointAtTestIni(ds);
        // The combo passes just a member, so the event has to take its label from the Id set here.
        ds.setId(QStringLiteral("Unidades"));
        QStringList ids;
        connect(&ds, &clsDataSource::ExecuteComplete, this,
                [&](const QString &id, float, const RecordsetPtr &) { ids << id; });
        DataCombo combo;
        combo.setRowSource(&ds, QStringLiteral("SELECT CODIGO,DESCRICAO,NOME FROM SISTEMA ORDER BY DESCRICAO"));
        combo.setListField(QStringLiteral("DESCRICAO"));
        combo.setBoundColumn(QStringLiteral("CODIGO"));
        QVERIFY(combo.count() >= 1);
        // A single entry shows that binding ran the query once and that setting the list and bound
        // columns did not run it again.
        QCOMPARE(ids, QStringList{QStringLiteral("Unidades")});
    }

    void asyncSourceHandsItsRowsOverOnce()
    {
        clsDataSourceAsync ds;
        pointAtTestIni(ds);
        DataCombo combo;
        QSignalSpy done(&ds, &clsDataSourceAsync::ExecuteComplete);
        ds.RecordsetAsync(QStringLiteral("SELECT CODIGO, DESCRICAO FROM SISTEMA"), QStringLiteral("Async"));
        combo.setRowSource(&ds, QStringLiteral("SELECT CODIGO, DESCRICAO FROM SISTEMA"));
        QCOMPARE(combo.count(), 0); // still running
        QVERIFY(TestEnv::ate([&] { return done.count() > 0; }));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().at(0).toString(), QStringLiteral("Async"));
        QCOMPARE(done.first().at(1).toFloat(), 1.0f);
        QVERIFY(combo.count() >= 1);       // asked again on completion and got the rows
        // The combo has already collected the rows, so nothing is waiting and a further request
        // gets null.
        QVERIFY(!ds.EndProcessing());
        QVERIFY(!ds.SolicitaDataMember(QStringLiteral("X"))); // once only
    }

    void dataAsyncEndProcessing()
    {
        DataAsync source;
        pointAtTestIni(source);
        source.setDataMember(QStringLiteral("TIPO_SANGUINEO"));
        QSignalSpy ok(&source, &DataAsync::SucessProcessing);
        source.Refresh(QStringLiteral("Prod"));
        QVERIFY(TestEnv::ate([&] { return ok.count() > 0; }));
        QCOMPARE(ok.count(), 1);
        // True means finished rows are waiting. SolicitaDataMember hands them over, after which
        // the same call answers false.
        QVERIFY(source.EndProcessing());
        RecordsetPtr rows = source.SolicitaDataMember(QStringLiteral("TIPO_SANGUINEO"));
        QVERIFY(rows);
        QCOMPARE(rows->RecordCount(), 9);
        QVERIFY(!source.EndProcessing());
        QCOMPARE(source.sqlOrderBy(), QStringLiteral("TIPO_SANGUINEO.GRUPO ASC, TIPO_SANGUINEO.FATOR_RH ASC "));
    }
};

// The class sits in a .cpp file, so the moc output must be included below it for its meta-object
// code to be compiled.
QTEST_MAIN(tst_clsDataSource)
#include "tst_clsDataSource.moc"
