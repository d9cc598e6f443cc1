/*
 * Runs the record-set layer against a scratch database file, from opening a query to writing edits
 * back. initTestCase builds the schema once; init then gives each test, and each data row of a
 * test, a new connection with the same three people and one phone. Tests edit rows in memory, save
 * them with UpdateBatch and then ask the table itself through scalar or count, so a set that
 * merely looks saved does not pass. Other writers are played by direct Execute calls or by a
 * second connection. The schema is shared by the whole run, so a test that alters it has to put it
 * back.
 */
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

/** The record-set layer against a scratch database: reading, metadata,
 *  navigation, in-memory editing and writing back through UpdateBatch. */
class tst_Recordset : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QString mPath;
    // Replaced by init and dropped by cleanup, so no open transaction or error text passes from
    // one test to the next.
    std::unique_ptr<DbConnection> mConn;

    // Returns -1 when the query fails, so a broken condition cannot pass for a count of 0. It asks
    // through mConn and therefore sees what an open transaction there has written.
    int count(const QString &where = QStringLiteral("1=1"))
    {
        bool ok = false;
        const QVariant v = mConn->scalar(QStringLiteral("SELECT COUNT(*) FROM PESSOA WHERE ") + where, {}, &ok);
        return ok ? v.toInt() : -1;
    }

private slots:
    // PESSOA_BI gives a key only when none was supplied, so fixed and generated codes can be
    // mixed. FONE_AI writes its log row before it raises the exception, which means a refused
    // phone has already touched FONE_LOG and the undo of that write can be checked. SET TERM
    // changes the statement terminator, so the semicolons inside a trigger body do not end the
    // CREATE TRIGGER.
    void initTestCase()
    {
        mPath = mDir.path() + QStringLiteral("/rs.fdb");
        TestEnv::createDatabase(mPath, QStringLiteral(
            "CREATE GENERATOR PESSOA_GEN;\n"
            "CREATE TABLE PESSOA (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(100) NOT NULL,\n"
            "  SIGLA CHAR(2), NASCIMENTO DATE, PESO NUMERIC(9,2), FOTO BLOB SUB_TYPE BINARY,\n"
            "  OBS BLOB SUB_TYPE TEXT, SITUACAO VARCHAR(10) DEFAULT 'Ativo', CRIADO TIMESTAMP,\n"
            "  CONSTRAINT UQ_PESSOA_NOME UNIQUE (NOME));\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER PESSOA_BI FOR PESSOA ACTIVE BEFORE INSERT POSITION 0 AS\n"
            "BEGIN IF (NEW.CODIGO IS NULL) THEN NEW.CODIGO = GEN_ID(PESSOA_GEN, 1); END^\n"
            "SET TERM ; ^\n"
            "CREATE TABLE FONE (CODIGO INTEGER NOT NULL PRIMARY KEY, PESSOA INTEGER REFERENCES PESSOA(CODIGO),\n"
            "  NUMERO VARCHAR(20));\n"
            "CREATE TABLE COLETA (DOACAO INTEGER NOT NULL, VOLUME INTEGER);\n"
            "CREATE TABLE DOCUMENTO (CODIGO INTEGER NOT NULL PRIMARY KEY, ORGAO INTEGER DEFAULT 0 NOT NULL,\n"
            "  NUMERO VARCHAR(20));\n"
            "CREATE TABLE FONE_LOG (FONE INTEGER);\n"
            "CREATE EXCEPTION FONE_RECUSADO 'fone recusado';\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER FONE_AI FOR FONE ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS\n"
            "BEGIN INSERT INTO FONE_LOG VALUES (NEW.CODIGO);\n"
            "  IF (NEW.NUMERO = 'recusado') THEN EXCEPTION FONE_RECUSADO; END^\n"
            "SET TERM ; ^\n"));
    }

    // Qt Test calls this before each data row as well as before each plain test. FONE is emptied
    // before PESSOA because its rows refer to people. FONE_LOG is not emptied, so a test that uses
    // it has to compare with a count taken beforehand.
    void init()
    {
        mConn = std::make_unique<DbConnection>();
        QVERIFY2(mConn->open(TestEnv::embedded(mPath)), qPrintable(mConn->lastError()));
        QVERIFY(mConn->Execute(QStringLiteral("DELETE FROM FONE")));
        QVERIFY(mConn->Execute(QStringLiteral("DELETE FROM PESSOA")));
        QVERIFY(mConn->Execute(QStringLiteral("DELETE FROM COLETA")));
        QVERIFY(mConn->Execute(QStringLiteral("DELETE FROM DOCUMENTO")));
        {
            // A sequence is set by its owner only.
            DbConnection dono;
            QVERIFY2(dono.open(TestEnv::dono(mPath)), qPrintable(dono.lastError()));
            // With the sequence at 100, the first key the trigger generates in a test is 101.
            QVERIFY(dono.Execute(QStringLiteral("SET GENERATOR PESSOA_GEN TO 100")));
        }
        // The gaps matter to the tests: Bruno has no birth date, and Carla has neither SIGLA nor
        // PESO. SITUACAO is left out of the INSERT so that its default, 'Ativo', applies, and OBS
        // and FOTO stay NULL.
        const QVariantList rows[] = {
            {1, QStringLiteral("Ana"), QStringLiteral("SP"), QDate(1980, 5, 17), 61.5},
            {2, QStringLiteral("Bruno"), QStringLiteral("RJ"), QVariant(), 80.25},
            {3, QStringLiteral("Carla"), QVariant(), QDate(2001, 1, 2), QVariant()},
        };
        for (const QVariantList &r : rows)
            QVERIFY2(mConn->Execute(QStringLiteral("INSERT INTO PESSOA (CODIGO, NOME, SIGLA, NASCIMENTO, PESO) "
                                                   "VALUES (?, ?, ?, ?, ?)"), r),
                     qPrintable(mConn->lastError()));
        // The phone belongs to Ana, so the foreign key protects her row, while Bruno and Carla can
        // be deleted by the tests.
        QVERIFY(mConn->Execute(QStringLiteral("INSERT INTO FONE VALUES (10, 1, '1111')")));
    }

    void cleanup() { mConn.reset(); }

    // With the guard on, a row's column written back over a value another
    // connection stored since the set read it refuses the whole save,
    // naming the field; a column written only elsewhere, or given the same
    // value on both sides, is no conflict.
    void guardaDoLido_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("coluna");
        // An invalid QVariant has two meanings in this table: in this column it makes the other
        // connection store NULL, in the next one it means that the set makes no edit.
        QTest::addColumn<QVariant>("outra");
        QTest::addColumn<QVariant>("nosso"); // invalid: the set leaves the column alone
        QTest::addColumn<bool>("recusa");
        QTest::newRow("text on both") << 1 << "NOME" << QVariant("Ana Maria") << QVariant("Ana Paula") << true;
        QTest::newRow("text elsewhere only") << 1 << "NOME" << QVariant("Ana Maria") << QVariant() << false;
        QTest::newRow("same text on both") << 1 << "NOME" << QVariant("Ana Maria") << QVariant("Ana Maria") << false;
        QTest::newRow("char") << 1 << "SIGLA" << QVariant("MG") << QVariant("PR") << true;
        QTest::newRow("date") << 1 << "NASCIMENTO" << QVariant(QDate(1980, 5, 18)) << QVariant(QDate(1980, 5, 19))
                              << true;
        QTest::newRow("numeric") << 1 << "PESO" << QVariant(62.0) << QVariant(63.5) << true;
        // Carla's PESO was NULL when read. NULL counts as a value read, so the 70 stored since
        // then is a conflict like any other.
        QTest::newRow("from null") << 3 << "PESO" << QVariant(70) << QVariant(71) << true;
        QTest::newRow("to null") << 1 << "PESO" << QVariant() << QVariant(64) << true;
        QTest::newRow("memo") << 1 << "OBS" << QVariant("dela") << QVariant("minha") << true;
    }
    // The order of steps makes the conflict: the set reads the row, a second connection changes it
    // and closes, and only then does the set edit and save. Were the other write done first, the
    // set would read the new value and find nothing changed.
    void guardaDoLido()
    {
        QFETCH(int, codigo);
        QFETCH(QString, coluna);
        QFETCH(QVariant, outra);
        QFETCH(QVariant, nosso);
        QFETCH(bool, recusa);
        auto rs = mConn->openRecordset(
            QStringLiteral("SELECT CODIGO, NOME, SIGLA, NASCIMENTO, PESO, OBS, SITUACAO FROM PESSOA WHERE CODIGO=?"),
            {codigo});
        QVERIFY(rs && !rs->Eof());
        rs->setGuardaLido(true);
        DbConnection estacao;
        QVERIFY(estacao.open(TestEnv::embedded(mPath)));
        QVERIFY2(estacao.Execute(QStringLiteral("UPDATE PESSOA SET %1 = ? WHERE CODIGO = ?").arg(coluna), {outra, codigo}),
                 qPrintable(estacao.lastError()));
        estacao.close();
        if (nosso.isValid())
            QVERIFY(rs->setValue(coluna, nosso));
        // Edited in every case, so there is something to save even where coluna is left alone. Its
        // stored value afterwards tells whether the save as a whole went through or was refused.
        QVERIFY(rs->setValue(QStringLiteral("SITUACAO"), QStringLiteral("Inativo")));
        QVERIFY(mConn->BeginTrans());
        const bool ok = rs->UpdateBatch();
        // Commits after a refusal too. If the refused batch had left SITUACAO written in the
        // transaction, this commit would keep it and the check for 'Ativo' below would fail.
        QVERIFY(mConn->CommitTrans());
        const QString situacao =
            mConn->scalar(QStringLiteral("SELECT SITUACAO FROM PESSOA WHERE CODIGO=?"), {codigo}).toString();
        if (recusa) {
            QVERIFY(!ok);
            QCOMPARE(rs->alteradosDesdeALeitura(), QStringList{coluna});
            QVERIFY2(rs->lastError().contains(QLatin1Char('"') + coluna + QLatin1Char('"')), qPrintable(rs->lastError()));
            QCOMPARE(situacao, QStringLiteral("Ativo"));
            // The set keeps the user's values for a save after a reload.
            QCOMPARE(rs->value(QStringLiteral("SITUACAO")).toString(), QStringLiteral("Inativo"));
        } else {
            QVERIFY2(ok, qPrintable(rs->lastError()));
            QVERIFY(rs->alteradosDesdeALeitura().isEmpty());
            QCOMPARE(situacao, QStringLiteral("Inativo"));
        }
        // The other connection's value is what remains in every case: the save was refused, did
        // not touch the column, or wrote the same value.
        const QVariant guardado =
            mConn->scalar(QStringLiteral("SELECT %1 FROM PESSOA WHERE CODIGO=?").arg(coluna), {codigo});
        QCOMPARE(guardado.isNull(), outra.isNull());
        // Compared as text so that the int 70 from the data table matches the number read back
        // from a NUMERIC column. The trim drops any padding of the CHAR column.
        if (!outra.isNull())
            QCOMPARE(guardado.toString().trimmed(), outra.toString());
    }

    // What a guarded save wrote is held as the table keeps it (a trigger
    // may set it otherwise), so the next save of it from the same set is
    // no conflict; the whole row read is compared on demand.
    void guardaDoLidoSegueOGuardado()
    {
        QVERIFY(TestEnv::comoDono(*mConn, QStringLiteral("CREATE TRIGGER PESSOA_SIGLA FOR PESSOA ACTIVE BEFORE UPDATE AS "
                                                         "BEGIN NEW.SIGLA = UPPER(NEW.SIGLA); END")));
        // Drops the trigger even when a failed check leaves the function early. Left in place, it
        // would go on changing SIGLA on each update made by later tests.
        auto solta = qScopeGuard([&] { TestEnv::comoDono(*mConn, QStringLiteral("DROP TRIGGER PESSOA_SIGLA")); });
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NOME, SIGLA, PESO FROM PESSOA WHERE CODIGO=1"));
        QVERIFY(rs && !rs->Eof());
        rs->setGuardaLido(true);
        // The set writes "pr" and the trigger stores "PR", which the set must then hold as the
        // value read. If it still remembered "pr", the second save, of "mg", would find "PR" in
        // the table and take it for someone else's change.
        QVERIFY(rs->setValue(QStringLiteral("SIGLA"), QStringLiteral("pr")));
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        QCOMPARE(rs->value(QStringLiteral("SIGLA")).toString(), QStringLiteral("PR"));
        QVERIFY(rs->setValue(QStringLiteral("SIGLA"), QStringLiteral("mg")));
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT TRIM(SIGLA) FROM PESSOA WHERE CODIGO=1")).toString(),
                 QStringLiteral("MG"));

        QVERIFY(mConn->BeginTrans());
        QVERIFY2(rs->confereLinhaLida(), qPrintable(rs->lastError()));
        QVERIFY(mConn->CommitTrans());
        DbConnection estacao;
        QVERIFY(estacao.open(TestEnv::embedded(mPath)));
        QVERIFY(estacao.Execute(QStringLiteral("UPDATE PESSOA SET PESO = 70 WHERE CODIGO = 1")));
        estacao.close();
        // NOME is the column edited, yet the check names PESO, which the other connection moved
        // from 61.5 to 70. confereLinhaLida looks at the whole row read, whereas a guarded save is
        // concerned with the columns it writes back.
        QVERIFY(rs->setValue(QStringLiteral("NOME"), QStringLiteral("Ana Paula")));
        QVERIFY(mConn->BeginTrans());
        QVERIFY(!rs->confereLinhaLida());
        QVERIFY(mConn->RollbackTrans());
        QCOMPARE(rs->alteradosDesdeALeitura(), QStringList{QStringLiteral("PESO")});
    }

    // One query brings together a renamed column, plain columns of several types, both kinds of
    // blob, a cast and a computed value, so their metadata can be compared side by side.
    void readsRowsAndMetadata()
    {
        auto rs = mConn->openRecordset(QStringLiteral(
            "SELECT CODIGO, NOME AS \"nomePessoa\", SIGLA, NASCIMENTO, PESO, OBS, FOTO, "
            "CAST(NOME AS VARCHAR(30)) AS CURTO, CODIGO * 2 AS DOBRO FROM PESSOA ORDER BY CODIGO"));
        QVERIFY2(rs, qPrintable(mConn->lastError()));
        QCOMPARE(rs->RecordCount(), 3);
        QCOMPARE(rs->FieldCount(), 9);

        // The quoted alias keeps its mixed case in Name(), while the lookup by name ignores case.
        // BaseColumn still gives the table's own name, which differs from the alias.
        QCOMPARE(rs->Fields(1).Name(), QStringLiteral("nomePessoa"));
        QCOMPARE(rs->Fields(QStringLiteral("NOMEPESSOA")).index(), 1);
        QCOMPARE(rs->Fields(1).BaseTable(), QStringLiteral("PESSOA"));
        QCOMPARE(rs->Fields(1).BaseColumn(), QStringLiteral("NOME"));
        QCOMPARE(rs->Fields(1).Type(), int(FieldTypes::adVarChar));
        QCOMPARE(rs->Fields(1).DefinedSize(), 100);
        QCOMPARE(rs->Fields(QStringLiteral("SIGLA")).Type(), int(FieldTypes::adChar));
        QCOMPARE(rs->Fields(QStringLiteral("SIGLA")).DefinedSize(), 2);
        // The size comes from the cast, 30, and not from the 100 of the column beneath it.
        QCOMPARE(rs->Fields(QStringLiteral("CURTO")).DefinedSize(), 30);
        QCOMPARE(rs->Fields(QStringLiteral("CODIGO")).Type(), int(FieldTypes::adInteger));
        QCOMPARE(rs->Fields(QStringLiteral("NASCIMENTO")).Type(), int(FieldTypes::adDBDate));
        QCOMPARE(rs->Fields(QStringLiteral("PESO")).Type(), int(FieldTypes::adNumeric));
        QCOMPARE(rs->Fields(QStringLiteral("PESO")).NumericScale(), 2);
        QCOMPARE(rs->Fields(QStringLiteral("OBS")).Type(), int(FieldTypes::adLongVarChar));
        QCOMPARE(rs->Fields(QStringLiteral("FOTO")).Type(), int(FieldTypes::adLongVarBinary));
        // A computed column has no table or column behind it, and both names come back empty.
        QVERIFY(rs->Fields(QStringLiteral("DOBRO")).BaseTable().isEmpty());
        QVERIFY(rs->Fields(QStringLiteral("DOBRO")).BaseColumn().isEmpty());
        // An unknown name gives an invalid field object or the index -1, so a caller can test for
        // it before use.
        QVERIFY(!rs->Fields(QStringLiteral("NAO_EXISTE")).isValid());
        QCOMPARE(rs->fieldIndex(QStringLiteral("nao_existe")), -1);

        QCOMPARE(rs->value(0).toInt(), 1);
        QCOMPARE(rs->value(QStringLiteral("nomepessoa")).toString(), QStringLiteral("Ana"));
        QCOMPARE(rs->value(QStringLiteral("NASCIMENTO")).toDate(), QDate(1980, 5, 17));
        QCOMPARE(rs->value(QStringLiteral("PESO")).toDouble(), 61.5);
        QCOMPARE(rs->value(QStringLiteral("DOBRO")).toInt(), 2);
        QCOMPARE(rs->value(QStringLiteral("SIGLA")).toString(), QStringLiteral("SP"));
        QVERIFY(rs->Fields(QStringLiteral("OBS")).isNull());
        QCOMPARE(rs->Fields(QStringLiteral("OBS")).toString(), QString());
        // Carla's row holds the NULLs for a CHAR and a NUMERIC column.
        rs->MoveLast();
        QVERIFY(rs->Fields(QStringLiteral("SIGLA")).isNull());
        QVERIFY(rs->Fields(QStringLiteral("PESO")).isNull());
    }

    // Positions count from 1. The walk leaves the cursor past the last row, where the position is
    // 0, and the steps after it depend on that place.
    void navigation()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO FROM PESSOA ORDER BY CODIGO"));
        QVERIFY(rs);
        QVERIFY(!rs->Bof() && !rs->Eof());
        QCOMPARE(rs->AbsolutePosition(), 1);
        QList<int> seen;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            seen << rs->value(0).toInt();
        QCOMPARE(seen, (QList<int>{1, 2, 3}));
        QCOMPARE(rs->AbsolutePosition(), 0);
        // From past the end, one step back lands on the last row, not on the one before it.
        rs->MovePrevious();
        QCOMPARE(rs->value(0).toInt(), 3);
        // Three steps from row 3 pass rows 2 and 1 and end before the first row. Reading there
        // gives an invalid value, and setting a position brings the cursor back into the set.
        rs->MovePrevious();
        rs->MovePrevious();
        rs->MovePrevious();
        QVERIFY(rs->Bof());
        QVERIFY(!rs->value(0).isValid());
        rs->setAbsolutePosition(2);
        QCOMPARE(rs->value(0).toInt(), 2);
        const auto mark = rs->bookmark();
        rs->MoveFirst();
        QVERIFY(rs->setBookmark(mark));
        QCOMPARE(rs->value(0).toInt(), 2);

        // A CHAR value made of a single space has to stay a space, not shrink to an empty text.
        // RDB$DATABASE is a system table with one row, which makes it handy for selecting a
        // constant.
        auto blank = mConn->openRecordset(QStringLiteral("SELECT ' ' FROM RDB$DATABASE"));
        QVERIFY(blank);
        QCOMPARE(blank->value(0).toString(), QStringLiteral(" "));
        QCOMPARE(blank->Fields(0).DefinedSize(), 1);

        // With no rows the cursor is before the first and past the last at once, but the columns
        // are still described.
        auto empty = mConn->openRecordset(QStringLiteral("SELECT CODIGO FROM PESSOA WHERE CODIGO < 0"));
        QVERIFY(empty);
        QCOMPARE(empty->RecordCount(), 0);
        QVERIFY(empty->Bof() && empty->Eof());
        QCOMPARE(empty->FieldCount(), 1);
    }

    void find_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<int>("expected"); // CODIGO found, 0 = EOF
        QTest::newRow("number") << QStringLiteral("CODIGO=2") << 2;
        QTest::newRow("lower-case column") << QStringLiteral("codigo = 3") << 3;
        // The row stored is 'Carla', so text is matched without regard to case.
        QTest::newRow("quoted text") << QStringLiteral("NOME='carla'") << 3;
        QTest::newRow("char padding") << QStringLiteral("SIGLA='RJ'") << 2;
        QTest::newRow("missing") << QStringLiteral("CODIGO=99") << 0;
        // A column the set does not have counts as not found: Find returns false and the cursor
        // ends past the last row.
        QTest::newRow("unknown column") << QStringLiteral("XYZ=1") << 0;
    }

    void find()
    {
        QFETCH(QString, criterion);
        QFETCH(int, expected);
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NOME, SIGLA FROM PESSOA ORDER BY CODIGO"));
        QVERIFY(rs);
        // Starting on row 3 makes the direction visible: a search going on from the current row
        // would miss CODIGO=2.
        rs->MoveLast(); // Find searches from the first row
        QCOMPARE(rs->Find(criterion), expected != 0);
        if (expected)
            QCOMPARE(rs->value(0).toInt(), expected);
        else
            QVERIFY(rs->Eof());
    }

    // A clone has a cursor of its own over the same rows. Moving one leaves the other where it
    // was, but an edit or a cancel made through either is seen by both.
    void cloneHasOwnCursorAndSharesRows()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NOME FROM PESSOA ORDER BY CODIGO"));
        QVERIFY(rs);
        auto copy = rs->Clone();
        copy->MoveLast();
        QCOMPARE(rs->value(0).toInt(), 1);
        QCOMPARE(copy->value(0).toInt(), 3);
        QVERIFY(copy->setValue(QStringLiteral("NOME"), QStringLiteral("Carla Maria")));
        rs->MoveLast();
        QCOMPARE(rs->value(1).toString(), QStringLiteral("Carla Maria"));
        QVERIFY(rs->hasPendingChanges());
        // Called on the original, it also takes back the edit that was made through the clone.
        rs->CancelBatch();
        QCOMPARE(copy->value(1).toString(), QStringLiteral("Carla"));
    }

    // Requery runs the same statement with the parameter it was opened with, here 2. Rows 2 and 3
    // become 2, 3 and 4, and the cursor returns to the first.
    void requery()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO FROM PESSOA WHERE CODIGO >= ? ORDER BY CODIGO"),
                                       {2});
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 2);
        // Placed on row 3 before the requery, so the checks can tell that both its rows and its
        // cursor are left alone.
        auto copy = rs->Clone();
        copy->MoveLast();
        QVERIFY(mConn->Execute(QStringLiteral("INSERT INTO PESSOA (CODIGO, NOME) VALUES (4, 'Davi')")));
        QVERIFY(rs->Requery());
        QCOMPARE(rs->RecordCount(), 3);
        QCOMPARE(rs->AbsolutePosition(), 1);
        // A clone keeps the rows it was showing.
        QCOMPARE(copy->RecordCount(), 2);
        QCOMPARE(copy->value(0).toInt(), 3);

        // The column exists just long enough to open a set on it. Once it is dropped the same
        // statement can no longer run, which gives a requery that is bound to fail.
        QVERIFY(TestEnv::comoDono(*mConn, QStringLiteral("ALTER TABLE FONE ADD EXTRA INTEGER")));
        auto gone = mConn->openRecordset(QStringLiteral("SELECT EXTRA FROM FONE"));
        QVERIFY(gone);
        QVERIFY(TestEnv::comoDono(*mConn, QStringLiteral("ALTER TABLE FONE DROP EXTRA")));
        QVERIFY(!gone->Requery());
        QVERIFY(!gone->lastError().isEmpty());
        QCOMPARE(gone->FieldCount(), 1); // the old rows stay
    }

    void failedOpenIsNullWithText()
    {
        // The spy has to exist before the query runs, or it would miss the signal. A failed open
        // reports exactly once, with false as its first argument.
        QSignalSpy spy(mConn.get(), &DbConnection::ExecuteComplete);
        auto rs = mConn->openRecordset(QStringLiteral("SELECT NADA FROM PESSOA"));
        QVERIFY(!rs);
        QVERIFY(mConn->lastError().contains(QStringLiteral("NADA")));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
    }

    // The query matches no row on purpose: an empty set still knows its table and columns, which
    // is enough to add a row. With the sequence at 100 the new key is 101, and it has to appear in
    // the set without a second query.
    void addNewReturnsGeneratedKeyAndFiresDefaults()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NOME, SITUACAO FROM PESSOA WHERE CODIGO = -1"));
        QVERIFY(rs);
        rs->AddNew();
        QVERIFY(rs->isNewRow());
        // The accents test the text encoding, and the apostrophe would break a statement that
        // pasted the value into its SQL.
        const QString name = QStringLiteral("São João d'Água");
        QVERIFY(rs->setValue(QStringLiteral("NOME"), name));
        QVERIFY(rs->Update());
        QVERIFY(rs->UpdateBatch());
        QCOMPARE(rs->value(QStringLiteral("CODIGO")).toInt(), 101);
        QVERIFY(!rs->isNewRow());
        QVERIFY(!rs->hasPendingChanges());
        // Only NOME was named: the default and the trigger filled the rest.
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT SITUACAO FROM PESSOA WHERE CODIGO = 101")).toString(),
                 QStringLiteral("Ativo"));
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT NOME FROM PESSOA WHERE CODIGO = 101")).toString(), name);
        QCOMPARE(count(QStringLiteral("NOME = 'São João d''Água'")), 1);

        // Edited again, the row is now updated, not inserted a second time.
        QVERIFY(rs->setValue(QStringLiteral("SITUACAO"), QStringLiteral("Inativo")));
        QVERIFY(rs->UpdateBatch());
        // The three people from init plus the one added; a second insert would have made five.
        QCOMPARE(count(), 4);
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT SITUACAO FROM PESSOA WHERE CODIGO = 101")).toString(),
                 QStringLiteral("Inativo"));
    }

    // A column that takes no NULL left empty: a new row takes its default
    // (a code's "none"), a row that exists is not emptied, nor given a 0.
    void columnTakingNoNullLeftEmpty()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, ORGAO, NUMERO FROM DOCUMENTO WHERE CODIGO = -1"));
        QVERIFY(rs);
        rs->AddNew();
        QVERIFY(rs->setValue(QStringLiteral("CODIGO"), 1));
        // Set to empty on purpose, unlike a column never touched. The insert must still let the
        // default, 0, apply instead of sending a NULL that the column would refuse.
        QVERIFY(rs->setValue(QStringLiteral("ORGAO"), QVariant()));
        QVERIFY(rs->setValue(QStringLiteral("NUMERO"), QStringLiteral("123")));
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        const QString orgao = QStringLiteral("SELECT ORGAO FROM DOCUMENTO WHERE CODIGO = 1");
        QCOMPARE(mConn->scalar(orgao), QVariant(0));
        QVERIFY(rs->setValue(QStringLiteral("ORGAO"), 3));
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        // The same empty value on a row that already exists is an error that names the column, and
        // the 3 stored just before stays.
        QVERIFY(rs->setValue(QStringLiteral("ORGAO"), QVariant()));
        QVERIFY(!rs->UpdateBatch());
        QVERIFY2(rs->lastError().contains(QLatin1String("ORGAO")), qPrintable(rs->lastError()));
        QCOMPARE(mConn->scalar(orgao), QVariant(3));
    }

    // The set still holds the PESO it read, 61.5, when the table already has 70. An update that
    // wrote all the columns back would restore the old weight, so just the edited ones may be
    // sent.
    void updateWritesOnlyChangedColumns()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NOME, PESO FROM PESSOA ORDER BY CODIGO"));
        QVERIFY(rs);
        // Another writer changes PESO meanwhile; our update of NOME must not undo it.
        QVERIFY(mConn->Execute(QStringLiteral("UPDATE PESSOA SET PESO = 70 WHERE CODIGO = 1")));
        QVERIFY(rs->setValue(QStringLiteral("NOME"), QStringLiteral("Ana Paula")));
        QVERIFY(rs->isRowChanged());
        QVERIFY(rs->UpdateBatch());
        QVERIFY(!rs->isRowChanged());
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT PESO FROM PESSOA WHERE CODIGO = 1")).toDouble(), 70.0);
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT NOME FROM PESSOA WHERE CODIGO = 1")).toString(),
                 QStringLiteral("Ana Paula"));

        // A row deleted by someone else: zero rows updated is a failure.
        QVERIFY(mConn->Execute(QStringLiteral("DELETE FROM PESSOA WHERE CODIGO = 2")));
        // Moves to Bruno's row, which the set still holds although the table no longer has it. The
        // UPDATE itself runs without an SQL error there, so the failure has to be recognised from
        // the number of rows it changed.
        rs->MoveNext();
        QVERIFY(rs->setValue(QStringLiteral("NOME"), QStringLiteral("Bruno Lima")));
        QVERIFY(!rs->UpdateBatch());
        QVERIFY(!rs->lastError().isEmpty());
        QVERIFY(rs->isRowChanged()); // still pending, the edit kept
        QCOMPARE(rs->value(QStringLiteral("NOME")).toString(), QStringLiteral("Bruno Lima"));
    }

    // Texts are read the way users type them: comma or point for decimals, day before month,
    // spaces around a number ignored. So "02/03/1990" is 2 March, and "31/02/1990" is refused
    // because no such day exists, not moved into March.
    void valuesTakeTheFieldType_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored"); // invalid = refused
        QTest::newRow("decimal comma") << "PESO" << QVariant(QStringLiteral("72,5")) << QVariant(72.5);
        QTest::newRow("decimal point") << "PESO" << QVariant(QStringLiteral("72.25")) << QVariant(72.25);
        QTest::newRow("date dd/MM/yyyy") << "NASCIMENTO" << QVariant(QStringLiteral("02/03/1990"))
                                        << QVariant(QDate(1990, 3, 2));
        QTest::newRow("date from date-time") << "NASCIMENTO" << QVariant(QDateTime(QDate(1990, 3, 2), QTime(10, 0)))
                                            << QVariant(QDate(1990, 3, 2));
        QTest::newRow("number text") << "CODIGO" << QVariant(QStringLiteral(" 7 ")) << QVariant(7);
        QTest::newRow("not a number") << "CODIGO" << QVariant(QStringLiteral("sete")) << QVariant();
        QTest::newRow("not a date") << "NASCIMENTO" << QVariant(QStringLiteral("31/02/1990")) << QVariant();
    }

    void valuesTakeTheFieldType()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NASCIMENTO, PESO FROM PESSOA WHERE CODIGO = 3"));
        QVERIFY(rs);
        // Kept so that a refused value can be shown to leave the field as it was.
        const QVariant before = rs->value(field);
        QCOMPARE(rs->setValue(field, input), stored.isValid());
        if (!stored.isValid()) {
            QCOMPARE(rs->value(field), before);
            QVERIFY(!rs->lastError().isEmpty());
            return;
        }
        QCOMPARE(rs->value(field), stored);
        // CODIGO is the key of the row, so its case ends with the value in memory; the steps below
        // would save it and then empty it.
        if (field == QLatin1String("CODIGO"))
            return;
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT %1 FROM PESSOA WHERE CODIGO = 3").arg(field)), stored);

        // An empty text clears a non-text field to NULL.
        QVERIFY(rs->setValue(field, QString()));
        QVERIFY(rs->value(field).isNull());
    }

    // Covers the three ways back: CancelBatch for all pending changes, CancelUpdate for the
    // current row, and none once UpdateBatch has written the deletion.
    void deleteAndCancel()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NOME FROM PESSOA ORDER BY CODIGO"));
        QVERIFY(rs);
        rs->MoveNext();
        const auto mark = rs->bookmark();
        QVERIFY(rs->Delete());
        // The deleted row leaves the count at once, before anything is saved.
        QCOMPARE(rs->RecordCount(), 2);
        // The next row after the deletion is row 3; it must not be skipped just because row 2 is
        // gone.
        rs->MoveNext();
        QCOMPARE(rs->value(0).toInt(), 3);
        // A bookmark to a deleted row is refused but not lost: it works again once CancelBatch has
        // brought the row back.
        QVERIFY(!rs->setBookmark(mark));
        rs->CancelBatch();
        QCOMPARE(rs->RecordCount(), 3);
        QVERIFY(rs->setBookmark(mark));
        QCOMPARE(rs->value(0).toInt(), 2);

        // CancelUpdate drops the current edit and a row just added.
        QVERIFY(rs->setValue(1, QStringLiteral("Outro")));
        rs->CancelUpdate();
        QCOMPARE(rs->value(1).toString(), QStringLiteral("Bruno"));
        QVERIFY(!rs->hasPendingChanges());
        rs->AddNew();
        rs->setValue(1, QStringLiteral("Novo"));
        rs->CancelUpdate();
        QCOMPARE(rs->RecordCount(), 3);
        // Dropping the added row puts the cursor back on the row it stood on before AddNew, here
        // Bruno's.
        QCOMPARE(rs->value(0).toInt(), 2);

        // Bruno has no phone, so the foreign key lets this deletion through.
        QVERIFY(rs->Delete());
        QVERIFY(rs->UpdateBatch());
        QCOMPARE(count(), 2);
        QCOMPARE(rs->RecordCount(), 2);
    }

    void blobsRoundTrip()
    {
        // The size is above 65,535 bytes, the longest single segment a Firebird blob can take, so
        // the data has to be written and read in pieces.
        QByteArray picture(70000, '\0');
        // Since 7 and 256 share no factor, the pattern runs through all 256 byte values before it
        // repeats. A zero byte that cut the data short, or a text conversion on the way, would
        // therefore show.
        for (int i = 0; i < picture.size(); ++i)
            picture[i] = char(i * 7 % 256);
        const QString memo = QStringLiteral("Linha 1 com acentuação\nLinha 2 d'Água ção\n") + QString(5000, QLatin1Char('x'));
        {
            auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, FOTO, OBS FROM PESSOA WHERE CODIGO = 1"));
            QVERIFY(rs);
            QVERIFY(rs->setValue(QStringLiteral("FOTO"), picture));
            QVERIFY(rs->setValue(QStringLiteral("OBS"), memo));
            QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        }
        // A new set, opened after the first is gone, so the values come from the database and not
        // from the memory of the set that wrote them.
        auto rs = mConn->openRecordset(QStringLiteral("SELECT FOTO, OBS FROM PESSOA WHERE CODIGO = 1"));
        QVERIFY(rs);
        QCOMPARE(rs->Fields(0).toBytes(), picture);
        QCOMPARE(rs->Fields(0).ActualSize(), picture.size());
        // A text blob arrives as a string, already decoded, and not as raw bytes like the picture.
        QCOMPARE(rs->value(1).typeId(), int(QMetaType::QString));
        QCOMPARE(rs->value(1).toString(), memo);
    }

    // Makes one change of each kind, saves them inside a transaction and rolls it back. The set
    // has to follow the rollback: rows it had marked as saved become pending again, or the retry
    // would write nothing.
    void transactionRollbackThenRetry()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NOME FROM PESSOA ORDER BY CODIGO"));
        QVERIFY(rs);
        QVERIFY(rs->setValue(1, QStringLiteral("Ana Maria")));     // row 1 changed
        rs->MoveLast();
        QVERIFY(rs->Delete());                                     // row 3 deleted
        rs->AddNew();
        QVERIFY(rs->setValue(1, QStringLiteral("Eva")));           // new row
        // Follows the new row through the save, the rollback and the retry, while its key goes
        // from none to 101, back to none and then to 102.
        const auto newRow = rs->bookmark();

        QVERIFY(mConn->BeginTrans());
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        // The save leaves the cursor on the new row, now carrying its generated key.
        QCOMPARE(rs->value(0).toInt(), 101);
        // Reads inside the transaction see its writes.
        QCOMPARE(count(), 3);
        QCOMPARE(count(QStringLiteral("NOME = 'Eva'")), 1);
        // Edited again in the same transaction: an update of the inserted row.
        QVERIFY(!rs->isNewRow());
        // This second edit exists only after the first save. The rollback has to keep it too, so
        // the row ends as "Eva Maria" and not as the "Eva" that was first inserted.
        QVERIFY(rs->setValue(1, QStringLiteral("Eva Maria")));
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        QCOMPARE(count(QStringLiteral("NOME LIKE 'Eva%'")), 1);
        QVERIFY(mConn->RollbackTrans());
        QCOMPARE(count(), 3);
        QCOMPARE(count(QStringLiteral("NOME LIKE 'Eva%'")), 0);

        // Every row is as before the save, with the user's edits.
        QVERIFY(rs->hasPendingChanges());
        QVERIFY(rs->setBookmark(newRow));
        QVERIFY(rs->isNewRow());
        // Key 101 came from an insert that was undone, so it has to go; keeping it would make the
        // row look as if it were in the table.
        QVERIFY(rs->value(0).isNull());
        QCOMPARE(rs->value(1).toString(), QStringLiteral("Eva Maria"));
        // Ana, Bruno and Eva. Carla stays hidden because her deletion is pending again.
        QCOMPARE(rs->RecordCount(), 3);
        rs->MoveFirst();
        QVERIFY(rs->isRowChanged());
        QCOMPARE(rs->value(1).toString(), QStringLiteral("Ana Maria"));

        // The retry writes all of it again, the new row as an insert.
        QVERIFY(mConn->BeginTrans());
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        QVERIFY(mConn->CommitTrans());
        QVERIFY(!rs->hasPendingChanges());
        QCOMPARE(count(), 3);
        QCOMPARE(count(QStringLiteral("NOME = 'Eva Maria'")), 1);
        QCOMPARE(count(QStringLiteral("NOME = 'Ana Maria'")), 1);
        QCOMPARE(count(QStringLiteral("CODIGO = 3")), 0);
        QVERIFY(rs->setBookmark(newRow));
        // A sequence is not rolled back with the transaction: 101 was used up by the first
        // attempt, and the retry gets 102.
        QCOMPARE(rs->value(0).toInt(), 102);
    }

    // The batch holds one good update and one insert that breaks the unique name. The good one
    // must not survive alone, whether or not the caller has a transaction open.
    void failingWriteLeavesNothingHalfWritten()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NOME FROM PESSOA ORDER BY CODIGO"));
        QVERIFY(rs);
        QVERIFY(rs->setValue(1, QStringLiteral("Ana B")));
        rs->AddNew();
        QVERIFY(rs->setValue(1, QStringLiteral("Bruno"))); // unique violation

        // Outside a transaction: nothing written at all.
        QVERIFY(!rs->UpdateBatch());
        QVERIFY2(rs->lastError().contains(QStringLiteral("UQ_PESSOA_NOME")), qPrintable(rs->lastError()));
        // The connection reports the same text as the set, so a caller may read either one.
        QCOMPARE(mConn->lastError(), rs->lastError());
        QCOMPARE(count(QStringLiteral("NOME = 'Ana B'")), 0);
        // The save needs a transaction of its own when the caller has none, and it must not leave
        // that one open after failing.
        QVERIFY(!mConn->inTransaction());

        // Inside one: the batch's own writes are undone, earlier ones stay,
        // and the caller's rollback is clean.
        QVERIFY(mConn->BeginTrans());
        // Written by the caller before the batch. It must outlast the batch's failure and
        // disappear only with the caller's own rollback.
        QVERIFY(mConn->Execute(QStringLiteral("UPDATE PESSOA SET PESO = 1 WHERE CODIGO = 3")));
        QVERIFY(!rs->UpdateBatch());
        QCOMPARE(count(QStringLiteral("NOME = 'Ana B'")), 0);
        QCOMPARE(count(QStringLiteral("PESO = 1")), 1);
        QVERIFY(mConn->RollbackTrans());
        QCOMPARE(count(QStringLiteral("PESO = 1")), 0);

        // A text longer than its column is refused, never cut.
        QVERIFY(rs->setValue(1, QString(101, QLatin1Char('x'))));
        QVERIFY(!rs->UpdateBatch());
        QVERIFY2(rs->lastError().contains(QStringLiteral("100")), qPrintable(rs->lastError()));

        // Fixed by the user, the retry succeeds.
        QVERIFY(rs->isNewRow());
        // The cursor is still on the new row after three failed saves, so correcting the name is
        // all the retry needs.
        QVERIFY(rs->setValue(1, QStringLiteral("Bruna")));
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        QCOMPARE(count(QStringLiteral("NOME IN ('Ana B', 'Bruna')")), 2);
    }

    /** A batch of one row inside the caller's transaction is one statement:
     *  when it fails, what it and its triggers wrote is undone, what the
     *  transaction wrote before stays, and the transaction goes on. */
    void oneRowRefusedInsideATransaction_data()
    {
        QTest::addColumn<bool>("nova");
        QTest::newRow("changed row") << false;
        QTest::newRow("new row") << true;
    }
    // The trigger logs the phone and then raises its exception for the number 'recusado'. An
    // unchanged log count therefore proves that the trigger's write was undone along with the row.
    void oneRowRefusedInsideATransaction()
    {
        QFETCH(bool, nova);
        auto rs = mConn->openRecordset(QStringLiteral("SELECT CODIGO, PESSOA, NUMERO FROM FONE WHERE CODIGO = 10"));
        QVERIFY(rs && !rs->Eof());
        if (nova) {
            // The new phone belongs to Bruno and has a free key, so the number is the only reason
            // for its refusal.
            rs->AddNew();
            QVERIFY(rs->setValue(0, 11));
            QVERIFY(rs->setValue(1, 2));
        }
        QVERIFY(rs->setValue(2, QStringLiteral("recusado")));
        // Counts through the same connection, so inside the transaction it would see a log row
        // that had been left behind.
        auto logs = [this] { return mConn->scalar(QStringLiteral("SELECT COUNT(*) FROM FONE_LOG")).toInt(); };
        const int antes = logs();
        QVERIFY(mConn->BeginTrans());
        QVERIFY(mConn->Execute(QStringLiteral("UPDATE PESSOA SET PESO = 1 WHERE CODIGO = 3")));
        QVERIFY(!rs->UpdateBatch());
        QVERIFY2(rs->lastError().contains(QStringLiteral("FONE_RECUSADO")), qPrintable(rs->lastError()));
        QCOMPARE(logs(), antes);
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT COUNT(*) FROM FONE WHERE NUMERO = 'recusado'")).toInt(), 0);
        // The user's edit is still there to fix, and the transaction goes on.
        QCOMPARE(rs->value(2).toString(), QStringLiteral("recusado"));
        QVERIFY(rs->setValue(2, QStringLiteral("2222")));
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        QVERIFY(mConn->CommitTrans());
        QCOMPARE(count(QStringLiteral("PESO = 1")), 1);
        // The log grows by exactly one, from the accepted save; the refused attempt adds nothing
        // even after the commit.
        QCOMPARE(logs(), antes + 1);
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT COUNT(*) FROM FONE WHERE NUMERO = '2222'")).toInt(), 1);
    }

    // A row can be updated only if its key is known, yet the caller did not select it. The set
    // reads the key along with the query and keeps it out of FieldCount and the lookup by name, so
    // callers see just the columns they asked for.
    void keyLeftOutIsReadHidden()
    {
        auto rs = mConn->openRecordset(QStringLiteral("SELECT FIRST 1 SKIP 0 p.NOME FROM PESSOA p WHERE p.CODIGO = ?"), {2});
        QVERIFY2(rs, qPrintable(mConn->lastError()));
        QCOMPARE(rs->FieldCount(), 1);
        QVERIFY(!rs->Fields(QStringLiteral("CODIGO")).isValid());
        QVERIFY(rs->setValue(0, QStringLiteral("Bruno Souza")));
        QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
        QCOMPARE(count(QStringLiteral("CODIGO = 2 AND NOME = 'Bruno Souza'")), 1);

        // A table without a declared key: the window names it.
        QVERIFY(mConn->Execute(QStringLiteral("INSERT INTO COLETA VALUES (5, 400)")));
        // DOACAO identifies the row but is neither selected here nor declared as a key, and the
        // save still has to reach the row where it is 5.
        auto col = mConn->openRecordset(QStringLiteral("SELECT VOLUME FROM COLETA"));
        QVERIFY(col);
        QCOMPARE(col->FieldCount(), 1);
        QVERIFY(col->setValue(0, 450));
        QVERIFY2(col->UpdateBatch(), qPrintable(col->lastError()));
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT VOLUME FROM COLETA WHERE DOACAO = 5")).toInt(), 450);
    }

    // Reading the key along means finding the right place in the SQL text, so the rows vary what
    // can mislead that search: letter case, aliases, quotes, and a FROM that is not the main one.
    void hiddenKeyForms_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("writable");
        QTest::newRow("lower case") << QStringLiteral("select nome from pessoa where codigo = 2") << 1 << true;
        QTest::newRow("alias with AS") << QStringLiteral("SELECT x.NOME FROM PESSOA AS x WHERE x.CODIGO = 2") << 1 << true;
        QTest::newRow("quoted table") << QStringLiteral("SELECT NOME FROM \"PESSOA\" WHERE CODIGO = 2") << 1 << true;
        // The inner FROM comes first in the text but names FONE; the table to write is PESSOA.
        QTest::newRow("sub-select column")
            << QStringLiteral("SELECT NOME, (SELECT COUNT(*) FROM FONE F WHERE F.PESSOA = P.CODIGO) AS N "
                              "FROM PESSOA P WHERE P.CODIGO = 2") << 2 << true;
        QTest::newRow("FROM in a comment and a literal")
            << QStringLiteral("SELECT NOME /* FROM FONE */, 'FROM' AS W FROM PESSOA WHERE CODIGO = 2") << 2 << true;
        // Adding the key to a DISTINCT query could change which rows come back, so such a set can
        // be read but not saved.
        QTest::newRow("distinct") << QStringLiteral("SELECT DISTINCT NOME FROM PESSOA WHERE CODIGO = 2") << 1 << false;
    }

    void hiddenKeyForms()
    {
        QFETCH(QString, sql);
        QFETCH(int, fields);
        QFETCH(bool, writable);
        auto rs = mConn->openRecordset(sql);
        QVERIFY2(rs, qPrintable(mConn->lastError()));
        QCOMPARE(rs->FieldCount(), fields);
        QCOMPARE(rs->RecordCount(), 1);
        // The edit is accepted in memory in every case; what differs is whether UpdateBatch can
        // write it.
        QVERIFY(rs->setValue(QStringLiteral("NOME"), QStringLiteral("Bruno Reis")));
        QCOMPARE(rs->UpdateBatch(), writable);
        QCOMPARE(count(QStringLiteral("NOME = 'Bruno Reis'")), writable ? 1 : 0);
    }

    // Without a single table behind it, a set can be edited in memory but not saved until
    // setUpdateTable names the table. Even then that table's key has to be among the columns.
    void joinedAndReadOnlySetsAreNotWritten()
    {
        auto rs = mConn->openRecordset(QStringLiteral(
            "SELECT PESSOA.CODIGO, PESSOA.NOME, FONE.NUMERO FROM PESSOA JOIN FONE ON FONE.PESSOA = PESSOA.CODIGO"));
        QVERIFY(rs);
        QVERIFY(rs->updateTable().isEmpty());
        QVERIFY(rs->setValue(QStringLiteral("NUMERO"), QStringLiteral("2222"))); // in memory
        QCOMPARE(rs->value(QStringLiteral("NUMERO")).toString(), QStringLiteral("2222"));
        QVERIFY(!rs->UpdateBatch());
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT NUMERO FROM FONE")).toString(), QStringLiteral("1111"));

        // Told its table, it writes that table's columns only.
        rs->setUpdateTable(QStringLiteral("fone"), {QStringLiteral("codigo")});
        // The CODIGO in this set is Ana's, 1, while her phone has the key 10. Taking it for FONE's
        // key because the names match would address the wrong phone.
        QVERIFY(!rs->UpdateBatch()); // FONE's key is not among the columns
        auto fone = mConn->openRecordset(QStringLiteral(
            "SELECT FONE.CODIGO, FONE.NUMERO, PESSOA.NOME FROM FONE JOIN PESSOA ON FONE.PESSOA = PESSOA.CODIGO"));
        QVERIFY(fone);
        fone->setUpdateTable(QStringLiteral("FONE"));
        QVERIFY(fone->setValue(QStringLiteral("NUMERO"), QStringLiteral("3333")));
        // NOME comes from PESSOA, so the save leaves it out without failing, and the person's name
        // stays as it was.
        QVERIFY(fone->setValue(QStringLiteral("NOME"), QStringLiteral("ignorado")));
        QVERIFY2(fone->UpdateBatch(), qPrintable(fone->lastError()));
        QCOMPARE(mConn->scalar(QStringLiteral("SELECT NUMERO FROM FONE")).toString(), QStringLiteral("3333"));
        QCOMPARE(count(QStringLiteral("NOME = 'ignorado'")), 0);

        auto ro = mConn->openRecordset(QStringLiteral("SELECT CODIGO, NOME FROM PESSOA"));
        QVERIFY(ro);
        ro->setReadOnly(true);
        // A read-only set refuses the edit itself, not just the save, and so never has pending
        // changes.
        QVERIFY(!ro->setValue(1, QStringLiteral("x")));
        QVERIFY(!ro->Delete());
        QVERIFY(!ro->hasPendingChanges());
    }

    // A set built from a list of columns has no query or table behind it, yet it converts values,
    // checks sizes and moves its cursor like one that was read.
    void programBuiltSet()
    {
        auto rs = Recordset::create({{QStringLiteral("CODIGO"), FieldTypes::adInteger, 0},
                                     {QStringLiteral("Nome"), FieldTypes::adVarChar, 5},
                                     {QStringLiteral("DATA"), FieldTypes::adDBDate, 0}});
        QCOMPARE(rs->FieldCount(), 3);
        QCOMPARE(rs->RecordCount(), 0);
        QVERIFY(rs->Eof() && rs->Bof());
        QCOMPARE(rs->Fields(QStringLiteral("NOME")).DefinedSize(), 5);
        rs->AddNew();
        // The text "7" is converted to the type of the column, as the check for Int below shows.
        QVERIFY(rs->setValue(QStringLiteral("codigo"), QStringLiteral("7")));
        QCOMPARE(rs->value(0).typeId(), int(QMetaType::Int));
        QVERIFY(rs->setValue(1, QStringLiteral("Maria")));
        // "Maria" fills the five characters exactly and "Mariana" has seven. The refusal comes at
        // once and the earlier value stays.
        QVERIFY(!rs->setValue(1, QStringLiteral("Mariana"))); // overflow
        QCOMPARE(rs->value(1).toString(), QStringLiteral("Maria"));
        QVERIFY(!rs->lastError().isEmpty());
        QVERIFY(rs->setValue(QStringLiteral("DATA"), QStringLiteral("17/05/2024")));
        QCOMPARE(rs->value(2).toDate(), QDate(2024, 5, 17));
        QVERIFY(!rs->setValue(QStringLiteral("CODIGO"), QStringLiteral("abc")));
        QVERIFY(rs->Update());
        rs->AddNew();
        rs->setValue(0, 8);
        QCOMPARE(rs->RecordCount(), 2);
        QCOMPARE(rs->AbsolutePosition(), 2);
        // There is nowhere to write, so the call succeeds and simply settles the rows: nothing is
        // pending afterwards.
        QVERIFY(rs->UpdateBatch());
        QVERIFY(!rs->hasPendingChanges());
        rs->MoveFirst();
        QVERIFY(rs->Delete());
        QCOMPARE(rs->RecordCount(), 1);
        // With the first row deleted, the row holding 8 moves up from position 2 to 1, since
        // positions count only the rows still present.
        rs->MoveNext();
        QCOMPARE(rs->value(0).toInt(), 8);
        QCOMPARE(rs->AbsolutePosition(), 1);
    }
};

// The record-set layer needs an event loop object but no windows, so the guiless main lets the
// test run without a display.
QTEST_GUILESS_MAIN(tst_Recordset)
#include "tst_Recordset.moc"
