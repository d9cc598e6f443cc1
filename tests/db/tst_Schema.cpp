/*
 * Qt Test program that checks Firebird databases through SQL, reading the catalogue tables as well
 * as the data. Shared databases are put in one temporary directory and opened once per file by
 * db(), under the file name as connection name. The slots read them through scalar() and exec(),
 * and those that insert rows mostly do so in a transaction they roll back, so the next slot finds
 * the tables as they were. Generators are not rolled back, so numbers keep growing from slot to
 * slot. The upgrade and creation slots work in directories of their own, where a child script runs
 * and consultaArquivo() looks at the file before and after.
 */
#include "controls/FoneCpf.h"
#include "session/SenhaUsuario.h"
#include "tests/support/TestEnv.h"
#include "tst_Schema_tables.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <sodium.h>

/** The databases made by db/create: every table and column the program uses,
 *  the generators, document and pool numbers, triggers, defaults, fixed rows,
 *  what a delete refuses or takes along, and the first administrator. */
class tst_Schema : public QObject
{
    Q_OBJECT

private:
    // Holds the database files that db() opens. It is removed together with the test object, so
    // cleanupTestCase closes the connections first.
    QTemporaryDir mDir;

    // Gives the connection to one of the files in mDir, opening it on the first request and
    // handing out the same connection afterwards. A failed open is only warned about and a closed
    // connection is returned, which is why initTestCase checks isOpen for the four files the slots
    // use.
    QSqlDatabase db(const QString &file)
    {
        // Adding a connection under a name already in use would replace the old one and break
        // queries still running on it, so the existing one is looked up first.
        if (QSqlDatabase::contains(file))
            return QSqlDatabase::database(file);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), file);
        d.setDatabaseName(mDir.path() + QLatin1Char('/') + file);
        d.setUserName(QStringLiteral("SYSDBA"));
        // Text crosses this connection as UTF-8. Checks that compare accented values, such as the
        // 'Impressão%' and 'Não,Sim' rows of fixedRows, depend on it.
        d.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!d.open())
            qWarning("cannot open %s: %s", qPrintable(file), qPrintable(d.lastError().text()));
        return d;
    }

    // Returns the first column of the first row. An invalid QVariant means the statement failed or
    // gave no row, while a NULL in an existing row is still a valid QVariant, so callers test
    // isValid to tell the two apart. The connection is passed by value because a QSqlDatabase is a
    // handle: the copy works on the same connection and the same open transaction.
    static QVariant scalar(QSqlDatabase d, const QString &sql, QString *error = nullptr)
    {
        QSqlQuery q(d);
        if (!q.exec(sql) || !q.next()) {
            // Also reached when the statement ran but gave no row. There is no database error
            // then, so the text may be blank.
            if (error)
                *error = q.lastError().text();
            return {};
        }
        return q.value(0);
    }

    // Runs a statement for its effect and tells whether the database accepted it. Outside a
    // transaction the change is committed at once; inside one it waits for the caller's commit or
    // rollback.
    static bool exec(QSqlDatabase d, const QString &sql, QString *error = nullptr)
    {
        QSqlQuery q(d);
        const bool ok = q.exec(sql);
        // The text is written on failure only. After a success the variable keeps what an earlier
        // call left there, so it means something only next to a false result.
        if (!ok && error)
            *error = q.lastError().text();
        return ok;
    }

    // The environment of this process less the administrator's password. A developer's shell may
    // have the variable set, and the slots that expect db/create to run without a password would
    // then test something else.
    static QProcessEnvironment envWithoutPassword()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ZELBO_ADMIN_PASSWORD"));
        return env;
    }

    // Runs the db/create script on a directory and waits for its end. It returns the script's exit
    // code, or -1 when the script was ended by a signal or crash, and *output receives what it
    // printed. Unless the caller gives an environment, the script runs without a password.
    static int runCreate(const QString &dir, QString *output,
                         const QProcessEnvironment &env = envWithoutPassword())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        // Error messages go to the same text as normal output, since the slots look for refusals
        // and reports alike in one string.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {TestEnv::sourceDir() + QStringLiteral("/db/create"), dir});
        // The script finds its input at the end, so a question it might ask gets no answer and
        // cannot hold up the test.
        p.closeWriteChannel();
        // No time limit: the usual thirty seconds of QProcess could run out while several
        // databases are being made.
        p.waitForFinished(-1);
        *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    /** Runs each statement on the database file in a connection of its own,
     *  answering per statement the first value read, "ok" or "recusado". */
    static QStringList consultaArquivo(const QString &arquivo, const QStringList &sqls, QStringList *erros)
    {
        // One fixed connection name serves each call, which works because the connection is
        // removed before the function returns. Calls therefore must not be nested.
        const QString nome = QStringLiteral("antigo");
        QStringList r;
        {
            // The block ends the life of the handle and of the queries before removeDatabase
            // below. Qt warns that the connection is still in use if a handle is alive at that
            // point.
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
            d.setDatabaseName(arquivo);
            d.setUserName(QStringLiteral("SYSDBA"));
            d.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            // When the file cannot be opened no statement runs and the answer is an empty list.
            // Callers compare with a list of known length or read value(0), so that shows up as a
            // difference and not as a pass.
            if (d.open()) {
                for (const QString &sql : sqls) {
                    // A new query for each statement, outside any explicit transaction: what one
                    // statement changes is committed and seen by the next. The upgrade slots rely
                    // on this when they drop keys and then insert rows those keys would refuse.
                    QSqlQuery q(d);
                    // A SELECT has to give a row to count as successful, so one that finds nothing
                    // answers "recusado" just like a statement the database rejects.
                    const bool ok = q.exec(sql) && (!q.isSelect() || q.next());
                    r << (ok ? (q.isSelect() ? q.value(0).toString() : QStringLiteral("ok")) : QStringLiteral("recusado"));
                    // Texts are added for refused statements alone, so positions in erros do not
                    // match positions in the answer. With one refusal among five statements, erros
                    // has one entry.
                    if (!ok && erros)
                        *erros << q.lastError().text();
                }
                // The file is let go here, before the caller runs db/upgrade on it or opens it
                // again.
                d.close();
            }
        }
        QSqlDatabase::removeDatabase(nome);
        return r;
    }

    /** The databases db/create made in dir whose commits do not wait for the
     *  disk (forced writes off), each with what was read; empty when none. */
    static QStringList semEscritaForcada(const QString &dir)
    {
        // Collects the files that fail the check, so that comparing with an empty list names the
        // offenders in the failure message.
        QStringList r;
        for (const char *f : {"Kq.fdb", "KqCep.fdb", "Zelbo.fdb", "ZelboFoto.fdb", "ZelboTeste.fdb"}) {
            QStringList erros;
            // value(0) gives an empty string when the file could not be opened, so a missing or
            // unreadable database is reported as well instead of being passed over.
            const QString lido = consultaArquivo(dir + QLatin1Char('/') + QString::fromLatin1(f),
                                                 {QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")}, &erros)
                                     .value(0);
            // MON$FORCED_WRITES is 1 when commits are written through to the disk. A main database
            // with the setting off would be listed as "Zelbo.fdb: 0".
            if (lido != QLatin1String("1"))
                r << QString::fromLatin1(f) + QStringLiteral(": ") + lido + erros.join(u' ');
        }
        return r;
    }

private slots:
    // Runs before the other slots. When it fails Qt Test skips them, which is right because they
    // all assume files that could be copied and opened.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        TestEnv::copyAllDatabases(mDir.path());
        // Opening the files here reports a broken one by name at once. ZelboTeste.fdb is not among
        // them, since no slot reads it through db().
        for (const char *f : {"Zelbo.fdb", "Kq.fdb", "ZelboFoto.fdb", "KqCep.fdb"})
            QVERIFY2(db(QString::fromLatin1(f)).isOpen(), f);
    }

    // Closes the connections while mDir still exists, so that its files are free when the
    // directory is removed.
    void cleanupTestCase()
    {
        // connectionNames returns a list of its own, so removing connections inside the loop does
        // not disturb the iteration.
        const QStringList names = QSqlDatabase::connectionNames();
        for (const QString &n : names) {
            // The handle is a temporary that is gone at the end of this statement, leaving none
            // alive when removeDatabase runs.
            QSqlDatabase::database(n).close();
            QSqlDatabase::removeDatabase(n);
        }
    }

    // Makes one test row from each entry of kTables, named after file and table so that a failure
    // points at the table. The columns come as one text with blanks between the names.
    void tableHasItsColumns_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        for (const TableColumns &t : kTables)
            QTest::addRow("%s %s", t.file, t.table)
                << QString::fromLatin1(t.file) << QString::fromLatin1(t.table)
                << QString::fromLatin1(t.columns);
    }

    // Compares the columns in the catalogue with the expected ones as sets, so their order in the
    // table does not matter. Both a column too many and one too few fail.
    void tableHasItsColumns()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QSqlQuery q(db(file));
        // The catalogue keeps names in blank-padded fields; without TRIM a name might come back
        // with trailing blanks and match nothing in the expected set.
        QVERIFY(q.prepare(QStringLiteral(
            "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?")));
        q.addBindValue(table);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QSet<QString> actual;
        while (q.next())
            actual.insert(q.value(0).toString());
        // Skipping empty parts keeps a double blank in the list from becoming an expected column
        // without a name.
        const QStringList wanted = columns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QSet<QString> expected(wanted.begin(), wanted.end());
        // A table that does not exist simply gives no rows. Checking this first reports it as
        // missing instead of as a long difference of columns.
        QVERIFY2(!actual.isEmpty(), "table missing");
        // First the columns the table has beyond the list, then the listed ones it lacks. With A,
        // B, C in the table and "A B D" in the list, the first difference is C and the second is
        // D.
        QCOMPARE(QSet<QString>(actual - expected), QSet<QString>());
        QCOMPARE(QSet<QString>(expected - actual), QSet<QString>());
    }

    // Counts the entries of kTables by file and makes one row for each file. A file that has no
    // entry there gets no row and is not counted.
    void noOtherTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QMap<QString, int> counts;
        // operator[] starts a file's count at 0 when it is first met, so three entries of one file
        // end as 3.
        for (const TableColumns &t : kTables)
            ++counts[QString::fromLatin1(t.file)];
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            QTest::addRow("%s", qPrintable(it.key())) << it.key() << it.value();
    }

    // Completes tableHasItsColumns, which finds missing tables but not additional ones: when the
    // listed tables exist and the totals agree, there is no table beyond the list. A new table
    // therefore needs an entry in kTables.
    void noOtherTables()
    {
        QFETCH(QString, file);
        QFETCH(int, count);
        // Leaves out the system tables by their flag, where NULL counts as user-made, and the
        // views, which have a definition in RDB$VIEW_BLR. A failed query reads as 0 and cannot
        // pass, because each count is at least 1.
        QCOMPARE(scalar(db(file), QStringLiteral(
                     "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                     "AND RDB$VIEW_BLR IS NULL")).toInt(), count);
    }

    // The donor's indexes: one the reception's name search reads down in the
    // order it shows (which also serves a name's beginning), the
    // registration's unique key alone, no plain copy of either.
    void donorIndexes_data()
    {
        // The second column lists the index's columns in key order with commas between them.
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("columns");
        QTest::newRow("name search's order") << "IX_DOADOR_NOME_ORDEM" << "NOME,NASCIMENTO,MAE";
        QTest::newRow("registration's unique key") << "UQ_DOADOR_REGISTRO" << "CODIGO_NR,CODIGO_ANO";
        QTest::newRow("plain registration") << "IX_DOADOR_REGISTRO" << "";
        QTest::newRow("plain name") << "IX_DOADOR_NOME" << "";
    }
    void donorIndexes()
    {
        QFETCH(QString, index);
        QFETCH(QString, columns);
        QSqlQuery q(db(QStringLiteral("Zelbo.fdb")));
        // The position matters as much as the set: an index on NOME, NASCIMENTO, MAE can give rows
        // in that order and serve a search on the beginning of NOME, while the same columns in
        // another order could not do both.
        QVERIFY(q.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? "
                                         "ORDER BY RDB$FIELD_POSITION")));
        q.addBindValue(index);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QStringList segmentos;
        while (q.next())
            segmentos << q.value(0).toString();
        // An index that does not exist has no segments in the catalogue, and joining none gives an
        // empty text. That is how the two plain rows check for absence.
        QCOMPARE(segmentos.join(QLatin1Char(',')), columns);
    }

    // Types where a narrower or different one breaks a statement or a value.
    void columnType_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        // Some widths follow from values used elsewhere in this class. Pool numbers may reach ten
        // digits, such as 9999999999, which an INTEGER ending at 2147483647 cannot hold. A bag
        // label such as 20260000017 fills the eleven characters, and a password hash in
        // libsodium's text form takes at most 127 characters, within the 128 of SENHA. A screening
        // number such as 202600001 still fits an INTEGER.
        const struct { const char *file, *table, *column, *type; } rows[] = {
            {"Zelbo.fdb", "BOLSA_MOVIMENTO_BOLSA_ESTOQUE", "POOL", "BIGINT"},
            {"Zelbo.fdb", "ETIQUETA", "NUMERO_INICIAL", "BIGINT"},
            {"Zelbo.fdb", "ETIQUETA", "NUMERO_FINAL", "BIGINT"},
            {"Zelbo.fdb", "COLETA", "ETIQUETA_BOLSA", "VARCHAR(11)"},
            {"Zelbo.fdb", "BOLSA_EMPRESTIMO", "ETIQUETA_BOLSA", "VARCHAR(11)"},
            {"Zelbo.fdb", "DOACAO", "NUMERO", "INTEGER"},
            {"Zelbo.fdb", "TEMP_SHT", "DATA", "DATE"},
            {"Zelbo.fdb", "HISTORICO_DOACAO", "DATA", "TIMESTAMP"},
            {"Zelbo.fdb", "BOLSA_MOVIMENTO", "HORA_TERMINO", "TIME"},
            {"Zelbo.fdb", "PROCESSAMENTO", "HORA", "TIME"},
            {"Zelbo.fdb", "PROCESSAMENTO", "CONTAGEM_PLAQUETA", "VARCHAR(20)"},
            {"Zelbo.fdb", "DESTINO", "CODIGO_SHT", "VARCHAR(2)"},
            {"Zelbo.fdb", "LIST_SOURCE", "VALOR", "VARCHAR(60)"},
            {"Zelbo.fdb", "BOLSA_ESTOQUE", "VOLUME", "NUMERIC(9,2)"},
            {"Zelbo.fdb", "RECEPTOR", "OBSERVACOES", "BLOB TEXT"},
            {"Zelbo.fdb", "CONFIGURACAO", "SLOGAN", "BLOB BINARY"},
            {"Zelbo.fdb", "FUNCIONARIO", "ASSINATURA", "BLOB BINARY"},
            {"ZelboFoto.fdb", "DOADOR", "FOTO", "BLOB BINARY"},
            {"Kq.fdb", "USUARIO", "SENHA", "VARCHAR(128)"},
            {"Kq.fdb", "SISTEMA", "CODIGO", "SMALLINT"},
            {"Kq.fdb", "NEW_BACKGROUND", "IMAGEM", "BLOB BINARY"},
            {"KqCep.fdb", "LOGRADOURO", "CEP", "CHAR(8)"},
        };
        // Rows are named by table and column without the file, so a column of the same table name
        // in two files would need a different name to be told apart.
        for (const auto &r : rows)
            QTest::addRow("%s.%s", r.table, r.column)
                << QString::fromLatin1(r.file) << QString::fromLatin1(r.table)
                << QString::fromLatin1(r.column) << QString::fromLatin1(r.type);
    }

    // Rebuilds a readable type name from the numeric codes of the catalogue and compares it as
    // text. A code not handled below is shown as its bare number, which makes the failure tell
    // what was found.
    void columnType()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, type);
        QSqlQuery q(db(file));
        // A column's type is not in RDB$RELATION_FIELDS itself: RDB$FIELD_SOURCE names the domain
        // in RDB$FIELDS that holds it. The character length is read instead of the byte length,
        // because in UTF-8 a VARCHAR(11) can occupy up to 44 bytes.
        QVERIFY(q.prepare(QStringLiteral(
            "SELECT F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, "
            "F.RDB$FIELD_PRECISION, F.RDB$CHARACTER_LENGTH "
            "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
            "WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?")));
        q.addBindValue(table);
        q.addBindValue(column);
        // A table or column that does not exist gives no row and fails here, before any type is
        // compared.
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        // Columns of the catalogue that are NULL for a type, such as the precision of a text, read
        // as 0.
        const int t = q.value(0).toInt(), sub = q.value(1).toInt(), scale = q.value(2).toInt();
        const int precision = q.value(3).toInt(), length = q.value(4).toInt();
        QString actual;
        // Firebird stores these exact decimals as integers with a negative scale, so the scale has
        // to be looked at before the plain integer types. NUMERIC(9,2) arrives as type 8,
        // precision 9 and scale -2; without this branch it would be taken for an INTEGER.
        if ((t == 7 || t == 8 || t == 16) && scale < 0)
            actual = QStringLiteral("NUMERIC(%1,%2)").arg(precision).arg(-scale);
        else if (t == 7) actual = QStringLiteral("SMALLINT");
        else if (t == 8) actual = QStringLiteral("INTEGER");
        else if (t == 16) actual = QStringLiteral("BIGINT");
        else if (t == 12) actual = QStringLiteral("DATE");
        else if (t == 13) actual = QStringLiteral("TIME");
        else if (t == 35) actual = QStringLiteral("TIMESTAMP");
        else if (t == 37) actual = QStringLiteral("VARCHAR(%1)").arg(length);
        else if (t == 14) actual = QStringLiteral("CHAR(%1)").arg(length);
        else if (t == 261) actual = sub == 1 ? QStringLiteral("BLOB TEXT") : QStringLiteral("BLOB BINARY");
        else actual = QString::number(t);
        QCOMPARE(actual, type);
    }

    // Every generator the code or the database reads, and the first value it
    // gives in a new database (above the fixed rows).
    void generatorAnswers_data()
    {
        // The accepted range includes atLeast and excludes below.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("generator");
        QTest::addColumn<qlonglong>("atLeast");
        QTest::addColumn<qlonglong>("below");
        // The lower bounds keep a generator above the rows a new database already has. With 151
        // modules the next code is at least 152, with rejection cause 101 seeded it is at least
        // 102, and with blood type 99 at least 100. BOLSA_MOVIMENTO_CODIGO_GEN has to stay below
        // 2012000, where the document numbers begin. Seeding more rows with codes of their own
        // means raising the bound here and the generator in the database.
        const struct { const char *file, *name; qlonglong atLeast, below; } rows[] = {
            {"Zelbo.fdb", "DOADOR_CODIGO_GEN", 1, 1000},
            {"Zelbo.fdb", "DOACAO_CODIGO_GEN", 1, 1000},
            {"Zelbo.fdb", "RECEPTOR_CODIGO_GEN", 2, 1000},
            {"Zelbo.fdb", "BOLSA_MOVIMENTO_CODIGO_GEN", 1, 2012000},
            {"Zelbo.fdb", "BOL_MOV_REA_TRA_CODIGO_GEN", 1, 1000},
            {"Zelbo.fdb", "RADIOLOGIA_CODIGO_GEN", 1, 1000},
            {"Zelbo.fdb", "EMPRESTIMO_CODIGO_GEN", 1, 1000},
            {"Zelbo.fdb", "BM_BE_CODIGO_GEN", 1, 1000},
            {"Zelbo.fdb", "B_MOV_R_TRA_BMBE_GEN", 1, 1000},
            {"Zelbo.fdb", "BOLSA_ESTOQUE_GEN", 1, 1000},
            {"Zelbo.fdb", "AGENCIA_GEN", 2, 1000},
            {"Zelbo.fdb", "CAUSA_REJEICAO_GEN", 102, 1000},
            {"Zelbo.fdb", "CIDADE_GEN", 3, 1000},
            {"Zelbo.fdb", "DESTINO_GEN", 8, 1000},
            {"Zelbo.fdb", "EXAME_GEN", 14, 1000},
            {"Zelbo.fdb", "FUNCIONARIO_GEN", 1, 1000},
            {"Zelbo.fdb", "INTERCORRENCIA_GEN", 1, 1000},
            {"Zelbo.fdb", "OCORRENCIA_GEN", 1, 1000},
            {"Zelbo.fdb", "REACAO_ADVERSA_GEN", 1, 1000},
            {"Zelbo.fdb", "REACAO_TRANSFUSIONAL_GEN", 1, 1000},
            {"Zelbo.fdb", "RESTRICAO_GEN", 30, 1000},
            {"Zelbo.fdb", "TIPO_SANGUINEO_GEN", 100, 1000},
            {"Zelbo.fdb", "ETIQUETA_GEN", 1, 1000},
            {"Zelbo.fdb", "SOROLOGIA_REAGENTE_GEN", 1, 1000},
            {"Zelbo.fdb", "QUESTIONARIO_DOACAO_GEN", 1, 1000},
            {"Zelbo.fdb", "COMPATIBILIDADE_CS_GEN", 1, 1000},
            {"Zelbo.fdb", "COMPONENTE_SANGUINEO_GEN", 11, 1000},
            {"Zelbo.fdb", "AGULHA_GEN", 1, 1000},
            {"Zelbo.fdb", "ANTI_COAGULANTE_GEN", 1, 1000},
            {"Zelbo.fdb", "BOLSA_GEN", 1, 1000},
            {"Zelbo.fdb", "CONVENIO_GEN", 1, 1000},
            {"Zelbo.fdb", "FILTRO_GEN", 1, 1000},
            {"Zelbo.fdb", "GRUPO_QUESTIONARIO_GEN", 1, 1000},
            {"Zelbo.fdb", "INDUSTRIA_RECEPTORA_GEN", 1, 1000},
            {"Zelbo.fdb", "MEDICO_GEN", 1, 1000},
            {"Zelbo.fdb", "MOTIVO_INUTILIZACAO_GEN", 1, 1000},
            {"Zelbo.fdb", "PROFISSAO_GEN", 1, 1000},
            {"Zelbo.fdb", "QUESTIONARIO_GEN", 1, 1000},
            {"Zelbo.fdb", "SOLUCAO_FISIOLOGICA_GEN", 1, 1000},
            {"Kq.fdb", "USUARIO_CODIGO_GEN", 2, 1000},
            {"Kq.fdb", "MODULO_CODIGO_GEN", 152, 1000},
            {"Kq.fdb", "SISTEMA_GEN", 2, 9},
        };
        // Each generator name appears once in the table, so the name alone identifies the test
        // row.
        for (const auto &r : rows)
            QTest::addRow("%s", r.name) << QString::fromLatin1(r.file) << QString::fromLatin1(r.name)
                                        << r.atLeast << r.below;
    }

    // Draws two numbers from the generator. This uses them up for good, since generators stand
    // outside transactions, but no later slot expects an exact first value of one of these.
    void generatorAnswers()
    {
        QFETCH(QString, file);
        QFETCH(QString, generator);
        QFETCH(qlonglong, atLeast);
        QFETCH(qlonglong, below);
        // The names are our own constants; the security window quotes its generator.
        QString error;
        // A quoted name is matched letter by letter, so this also proves that the generator is
        // stored in capitals. The step of 1 moves the generator on and returns the new value.
        const QVariant first = scalar(db(file), QStringLiteral("SELECT GEN_ID(\"%1\", 1) FROM RDB$DATABASE")
                                                    .arg(generator), &error);
        // An invalid answer means the generator does not exist or could not be read, and the
        // database's own message is shown.
        QVERIFY2(first.isValid(), qPrintable(error));
        QVERIFY2(first.toLongLong() >= atLeast && first.toLongLong() < below,
                 qPrintable(first.toString()));
        // The same name without quotes, which Firebird turns into capitals. Both spellings occur
        // in SQL, so both have to work.
        const QVariant second = scalar(db(file), QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE")
                                                     .arg(generator), &error);
        // Exactly one more than the quoted read shows that both spellings reach the same generator
        // and that nothing else moves it.
        QCOMPARE(second.toLongLong(), first.toLongLong() + 1);
    }

    // Each row is a statement that gives a new number when read, with the range it has to fall
    // into; below is excluded.
    void documentNumbersAreNewOnEveryRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qlonglong>("atLeast");
        QTest::addColumn<qlonglong>("below");
        // Transfusion and cession numbers start at 2012000. The keys of discards stay under that
        // figure, as discardKeysStayBelowDocuments checks.
        QTest::newRow("transfusion and cession documents")
            << QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_CODIGO_DOC ") << 2012000LL << 1000000000LL;
        QTest::newRow("irradiation dispatches")
            << QStringLiteral("SELECT CODIGO FROM RADIOLOGIA_CODIGO_DOC") << 1LL << 1000000000LL;
        // The range from 1000000000 up to, but not including, 10000000000 accepts exactly the
        // ten-digit numbers. The three pool rows differ in how the component code is passed: as a
        // number, left out, or as a text with its leading zero.
        QTest::newRow("pool, unquoted component code")
            << QStringLiteral("SELECT CODIGO FROM BM_BE_CODIGO_POOL(6) ") << 1000000000LL << 10000000000LL;
        QTest::newRow("pool, no component code")
            << QStringLiteral("SELECT CODIGO FROM BM_BE_CODIGO_POOL ") << 1000000000LL << 10000000000LL;
        QTest::newRow("pool, component code with its zero")
            << QStringLiteral("SELECT CODIGO FROM BM_BE_CODIGO_POOL('06') ") << 1000000000LL << 10000000000LL;
    }

    // Reads the statement four times and expects growing numbers, also across a rollback. Only
    // growth is asked for, not steps of one, so a gap is allowed but a repeated number is not.
    void documentNumbersAreNewOnEveryRead()
    {
        QFETCH(QString, sql);
        QFETCH(qlonglong, atLeast);
        QFETCH(qlonglong, below);
        QSqlDatabase d = db(QStringLiteral("Zelbo.fdb"));
        QString error;
        const QVariant a = scalar(d, sql, &error);
        QVERIFY2(a.isValid(), qPrintable(error));
        const QVariant b = scalar(d, sql, &error);
        QVERIFY2(b.isValid(), qPrintable(error));
        QVERIFY2(a.toLongLong() >= atLeast && a.toLongLong() < below, qPrintable(a.toString()));
        // Strictly greater: an equal value would mean that two documents could get the same
        // number.
        QVERIFY2(b.toLongLong() > a.toLongLong(), qPrintable(b.toString()));
        // Read inside a transaction that is rolled back: the number is still used up.
        QVERIFY(d.transaction());
        const QVariant c = scalar(d, sql, &error);
        QVERIFY(d.rollback());
        // Were the number taken back by the rollback, this read would return c again. Two users
        // saving at once could then be given one number, even though one of them gave up.
        QVERIFY(scalar(d, sql, &error).toLongLong() > c.toLongLong());
    }

    // Inserts rows the way the program does, leaving out keys, numbers and dates, and reads back
    // what the database put there. The rows of the main database live in one transaction that is
    // rolled back at the end; those of the photo database in another.
    void databaseFillsKeysAndDefaults()
    {
        QSqlDatabase d = db(QStringLiteral("Zelbo.fdb"));
        QString e;
        QVERIFY(d.transaction());
        // The donor gets a code of its own choosing, 700, so that the statements below can refer
        // to it directly.
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (700, 'MARIA')"), &e), qPrintable(e));
        // Two donations that differ in nothing but what the database adds, to show that both the
        // key and the number move on.
        for (int i = 0; i < 2; ++i)
            QVERIFY2(exec(d, QStringLiteral("INSERT INTO DOACAO (DOADOR, DATA, FASE, RECEPTOR) "
                                            "VALUES (700, CURRENT_DATE, 'Aguardando Entrevista', 1)"), &e),
                     qPrintable(e));
        QSqlQuery q(d);
        QVERIFY(q.exec(QStringLiteral("SELECT CODIGO, NUMERO, CAUSA_REJEICAO, ORGAO_EMISSOR FROM DOACAO "
                                      "WHERE DOADOR = 700 ORDER BY CODIGO")));
        QVERIFY(q.next());
        // Kept as the donation to which the collection, stock and history rows below are attached.
        const int firstCode = q.value(0).toInt();
        const qlonglong firstNumber = q.value(1).toLongLong();
        const qlonglong year = QDate::currentDate().year();
        // The screening number is the year followed by five digits, that is year * 100000 plus a
        // serial. For 2026 it has to lie between 202600001 and 202699999.
        QVERIFY2(firstNumber > year * 100000 && firstNumber < (year + 1) * 100000,
                 qPrintable(QString::number(firstNumber)));
        // The cause of rejection and the issuing body were left out of the insert and read as 0,
        // the code of the blank rows that fixedRows checks for.
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 0);
        QVERIFY(q.next());
        // The key need only grow, whereas the screening number has to be the very next one.
        QVERIFY(q.value(0).toInt() > firstCode);
        QCOMPARE(q.value(1).toLongLong(), firstNumber + 1);

        // Collection: a blank label and a rejected batch (0) become NULL.
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, AGULHA) "
                                        "VALUES (%1, '  ', 0, 0)").arg(firstCode), &e), qPrintable(e));
        // The insert gave a label of blanks and 0 for both batches. Stored as such, two
        // collections without a label would clash on the unique label, and 0 would name a batch
        // that does not exist; NULL avoids both.
        QVERIFY(q.exec(QStringLiteral("SELECT ETIQUETA_BOLSA, BOLSA, AGULHA, INTERCORRENCIA, REACAO_ADVERSA "
                                      "FROM COLETA WHERE DOACAO = %1").arg(firstCode)));
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull());
        QVERIFY(q.value(1).isNull());
        QVERIFY(q.value(2).isNull());
        // Intercurrence and adverse reaction are different from the batches: here 0 is kept,
        // because both registers have a row with code 0 meaning none.
        QCOMPARE(q.value(3).toInt(), 0);
        QCOMPARE(q.value(4).toInt(), 0);

        // Movement rows: keys grow with every insert, whatever the insert says.
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO BOLSA_ESTOQUE (DOACAO, COMPONENTE_SANGUINEO) "
                                        "VALUES (%1, 2)").arg(firstCode), &e), qPrintable(e));
        // The key was given by the database, so it is read back. The generator only climbs, so the
        // greatest code is the row just inserted.
        const int stock = scalar(d, QStringLiteral("SELECT MAX(CODIGO) FROM BOLSA_ESTOQUE")).toInt();
        // Destination 3 is a discard, whose key has to be below 2012000; 700 is.
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) "
                                        "VALUES (700, 3, 1)"), &e), qPrintable(e));
        // The key 999999 is given on purpose and has to be ignored. The second insert leaves the
        // key out, and both must draw from the same sequence.
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, "
                                        "BOLSA_ESTOQUE) VALUES (999999, 700, %1)").arg(stock), &e), qPrintable(e));
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                        "BOLSA_ESTOQUE) VALUES (700, %1)").arg(stock), &e), qPrintable(e));
        QVERIFY(q.exec(QStringLiteral("SELECT CODIGO, CONFIRMADO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE "
                                      "WHERE BOLSA_MOVIMENTO = 700 ORDER BY CODIGO")));
        QVERIFY(q.next());
        const int bmbe = q.value(0).toInt();
        // Anything below 999999 shows that the given key was replaced. The second row's key being
        // one higher then shows that both came from the generator.
        QVERIFY(bmbe < 999999);
        QCOMPARE(q.value(1).toInt(), 0);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), bmbe + 1);
        QVERIFY(q.exec(QStringLiteral("SELECT ANTICORPOS, ANTICORPOS2, RESERVA, AMBULATORIAL "
                                      "FROM BOLSA_MOVIMENTO WHERE CODIGO = 700")));
        QVERIFY(q.next());
        // Code -4 is the row of ANTICORPOS that stands for no antibodies, so a movement without a
        // result still names an existing row.
        QCOMPARE(q.value(0).toInt(), -4);
        QCOMPARE(q.value(1).toInt(), -4);
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 0);

        // Rows the code inserts without their date.
        QVERIFY(exec(d, QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) "
                                       "VALUES(3,0,%1)").arg(firstCode), &e));
        QVERIFY(exec(d, QStringLiteral("INSERT INTO TEMP_SHT (MENSAGEM, DOACAO) VALUES ('x', %1)").arg(firstCode)));
        QCOMPARE(scalar(d, QStringLiteral("SELECT CAST(DATA AS DATE) FROM HISTORICO_DOACAO WHERE DOACAO = %1")
                                .arg(firstCode)).toDate(), QDate::currentDate());
        // The text form of a DATE is ten characters, such as 2026-03-09, and fits the cast
        // exactly. A column that carried a time as well would not fit in VARCHAR(10).
        QCOMPARE(scalar(d, QStringLiteral("SELECT CAST(TEMP_SHT.DATA AS VARCHAR(10)) FROM TEMP_SHT "
                                          "WHERE DOACAO = %1").arg(firstCode)).toString(),
                 QDate::currentDate().toString(Qt::ISODate));

        // A unit's settings row takes the unit's code.
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO CONFIGURACAO (SISTEMA, AGENCIA) VALUES (7, 1)"), &e),
                 qPrintable(e));
        // The insert named unit 7 and no code, and the row's code has to become 7 as well instead
        // of coming from a sequence.
        QCOMPARE(scalar(d, QStringLiteral("SELECT CODIGO FROM CONFIGURACAO WHERE SISTEMA = 7")).toInt(), 7);

        // The recipient register and the transfusion window share one sequence.
        const int fromWindow = scalar(d, QStringLiteral("SELECT GEN_ID(RECEPTOR_CODIGO_GEN,1) AS CODIGO "
                                                        "FROM RDB$DATABASE")).toInt();
        // The insert leaves the code out just after a number was drawn by hand from the same
        // generator. Receiving the very next number proves that the two ways of adding a recipient
        // cannot hand out one code twice.
        QVERIFY(exec(d, QStringLiteral("INSERT INTO RECEPTOR (NOME) VALUES ('JOSE')"), &e));
        QCOMPARE(scalar(d, QStringLiteral("SELECT CODIGO FROM RECEPTOR WHERE NOME = 'JOSE'")).toInt(),
                 fromWindow + 1);
        // A recipient without a city gets city 1, the blank placeholder row, so that joins with
        // the city register still find it.
        QCOMPARE(scalar(d, QStringLiteral("SELECT CIDADE FROM RECEPTOR WHERE NOME = 'JOSE'")).toInt(), 1);
        // Takes back the rows, but not the numbers drawn from the generators.
        QVERIFY(d.rollback());

        // Photos: the date is today's on insert and again when a new photo is stored.
        QSqlDatabase f = db(QStringLiteral("ZelboFoto.fdb"));
        // The photo file is a separate database with its own connection, so it needs its own
        // transaction and rollback.
        QVERIFY(f.transaction());
        QVERIFY2(exec(f, QStringLiteral("INSERT INTO DOADOR (CODIGO, FOTO) VALUES (700, X'424D')"), &e), qPrintable(e));
        QCOMPARE(scalar(f, QStringLiteral("SELECT DATA FROM DOADOR WHERE CODIGO = 700")).toDate(),
                 QDate::currentDate());
        // The update sends an old date along with a changed photo. The date must still become
        // today's, so the value sent by the caller cannot make a new photo look old.
        QVERIFY(exec(f, QStringLiteral("UPDATE DOADOR SET DATA = '2001-01-01', FOTO = X'424D00' WHERE CODIGO = 700")));
        QCOMPARE(scalar(f, QStringLiteral("SELECT DATA FROM DOADOR WHERE CODIGO = 700")).toDate(),
                 QDate::currentDate());
        QVERIFY(f.rollback());
    }

    // Puts the counter at a number of last year and inserts two donations. In 2026 the counter
    // stands at 202504321, and the donations have to get 202600001 and 202600002, neither
    // 202504322 nor twice the same number.
    void screeningNumberStartsEachYearAtOne()
    {
        QSqlDatabase d = db(QStringLiteral("Zelbo.fdb"));
        const qlonglong year = QDate::currentDate().year();
        QString e;
        // The counter still stands at last year's numbers.
        QVERIFY2(exec(d, QStringLiteral("SET GENERATOR DOACAO_NUMERO_GEN TO %1").arg((year - 1) * 100000 + 4321), &e),
                 qPrintable(e));
        QVERIFY(d.transaction());
        QVERIFY(exec(d, QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (720, 'ANA')")));
        for (int i = 0; i < 2; ++i)
            QVERIFY2(exec(d, QStringLiteral("INSERT INTO DOACAO (DOADOR, DATA, FASE, RECEPTOR) "
                                            "VALUES (720, CURRENT_DATE, 'Aguardando Entrevista', 1)"), &e),
                     qPrintable(e));
        // Both numbers are read while the rows still exist. The comparisons wait until after the
        // rollback, so that a difference found there does not leave the transaction open for the
        // next slot.
        const QVariant first = scalar(d, QStringLiteral("SELECT MIN(NUMERO) FROM DOACAO WHERE DOADOR = 720"));
        const QVariant last = scalar(d, QStringLiteral("SELECT MAX(NUMERO) FROM DOACAO WHERE DOADOR = 720"));
        QVERIFY(d.rollback());
        QCOMPARE(first.toLongLong(), year * 100000 + 1);
        QCOMPARE(last.toLongLong(), year * 100000 + 2);
    }

    // In each list the statements before the last one must succeed and the last must be refused. A
    // list of one statement clashes with a row the new database already has.
    void uniqueValuesAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("statements");
        // One donor with two donations, so that donor and donation are valid and the repeated
        // label is what is left to object to.
        QTest::newRow("bag label of two collections") << QStringLiteral("Zelbo.fdb") << QStringList{
            QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (710, 'A')"),
            QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) VALUES (710, 710, CURRENT_DATE, 'Encerrada', 1)"),
            QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) VALUES (711, 710, CURRENT_DATE, 'Encerrada', 1)"),
            QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (710, '20260000017')"),
            QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (711, '20260000017')")};
        // The two ranges do not overlap, 2026000001 to 2026000500 and then 2026000501 to
        // 2026000900. The refusal therefore has to come from the request 77 appearing twice.
        QTest::newRow("label range request recorded twice") << QStringLiteral("Zelbo.fdb") << QStringList{
            QStringLiteral("INSERT INTO ETIQUETA (SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                           "VALUES ('77', CURRENT_DATE, 2026000001, 2026000500)"),
            QStringLiteral("INSERT INTO ETIQUETA (SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                           "VALUES ('77', CURRENT_DATE, 2026000501, 2026000900)")};
        QTest::newRow("label number given twice") << QStringLiteral("Zelbo.fdb") << QStringList{
            QStringLiteral("INSERT INTO ETIQUETA_SORTEADA (NUMERO) VALUES (2026000001)"),
            QStringLiteral("INSERT INTO ETIQUETA_SORTEADA (NUMERO) VALUES (2026000001)")};
        // A seeded rule already bears the name PESO. The condition and value do not matter: a
        // variable has one rule.
        QTest::newRow("rule name") << QStringLiteral("Zelbo.fdb") << QStringList{
            QStringLiteral("INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR) VALUES ('PESO', '<', '40')")};
        // The item is written with its trailing blank, as the seeded list of employee situations
        // has it, which is also how the "employee situation key" row of fixedRows asks for it.
        QTest::newRow("value list item") << QStringLiteral("Zelbo.fdb") << QStringList{
            QStringLiteral("INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('SITUACAO ', 'Ativo')")};
        QTest::newRow("module name") << QStringLiteral("Kq.fdb") << QStringList{
            QStringLiteral("INSERT INTO MODULO (NOME) VALUES ('mnuDadDoacao')")};
        // Unit 1 offers the seeded modules from the start, so offering module 1 again is the
        // duplicate.
        QTest::newRow("module offered twice by a unit") << QStringLiteral("Kq.fdb") << QStringList{
            QStringLiteral("INSERT INTO MODULO_SISTEMA (MODULO, SISTEMA) VALUES (1, 1)")};
        // The two rows grant different rights, but a user has one row for a module that carries
        // the rights together. Two rows would leave it open which of them counts.
        QTest::newRow("second rights row of a user for a module") << QStringLiteral("Kq.fdb") << QStringList{
            QStringLiteral("INSERT INTO PERMISSAO (USUARIO, MODULO, CONSULTAR) VALUES (1, 5, 1)"),
            QStringLiteral("INSERT INTO PERMISSAO (USUARIO, MODULO, INCLUIR) VALUES (1, 5, 1)")};
        // The seeded login is admin; Admin must not become a second account beside it.
        QTest::newRow("login differing only in case") << QStringLiteral("Kq.fdb") << QStringList{
            QStringLiteral("INSERT INTO USUARIO (LOGIN, NOME) VALUES ('Admin', 'Outro')")};
        // The administrator is employee 1's active user.
        QTest::newRow("second active user of an employee") << QStringLiteral("Kq.fdb") << QStringList{
            QStringLiteral("INSERT INTO USUARIO (LOGIN, NOME, FUNCIONARIO, SITUACAO) VALUES ('outro', 'Outro', 1, "
                           "'Ativo')")};
    }

    // Plays one list of statements in a transaction. The last one has to fail, and the rollback
    // then removes what the earlier ones left.
    void uniqueValuesAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, statements);
        QSqlDatabase d = db(file);
        QVERIFY(d.transaction());
        QString e;
        // Stops one short of the end. For a list with a single statement the loop does not run at
        // all, and that statement is the one expected to fail.
        for (qsizetype i = 0; i + 1 < statements.size(); ++i)
            QVERIFY2(exec(d, statements.at(i), &e), qPrintable(e));
        QVERIFY(!exec(d, statements.last()));
        QVERIFY(d.rollback());
    }

    // Rows and values that a new database has to hold because code, defaults or keys refer to them
    // by code or by text. Each query is written to give a single value, so that one comparison as
    // text serves counts, codes and whole lists alike.
    void fixedRows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql");
        // Lists are written with commas in the order of the inner query. The ORDER BY sits in a
        // derived table because LIST joins the values as they arrive.
        QTest::addColumn<QString>("expected");
        // In the blood type codes the first digit is the group and the second the factor: 11 is
        // O+, 12 O-, 22 A-, 41 AB+. The pair counts can be worked out by hand. Whole blood needs
        // the same group, with two donor types for each positive recipient and one for each
        // negative: 4 x 2 + 4 x 1 = 12. Red cells give 2 + 1 + 4 + 2 + 4 + 2 + 8 + 4 = 27. Plasma
        // disregards the factor: 2 x (8 + 4 + 4 + 2) = 36.
        const struct { const char *name, *file, *sql, *expected; } rows[] = {
            {"blank rejection cause", "Zelbo.fdb", "SELECT CODIGO_SHT FROM CAUSA_REJEICAO WHERE CODIGO = 0", "00"},
            {"self-exclusion cause", "Zelbo.fdb", "SELECT CODIGO_SHT FROM CAUSA_REJEICAO WHERE CODIGO = 101", "93"},
            // The placeholders name no state: a site's city picker shows none of a state not its own.
            {"blank city", "Zelbo.fdb", "SELECT TRIM(NOME) || SITUACAO || COALESCE(ESTADO, '-') || MUNICIPIO_SHT FROM CIDADE WHERE CODIGO = 1", "Ativo-0"},
            {"foreign city without a state", "Zelbo.fdb", "SELECT COUNT(*) FROM CIDADE WHERE CODIGO = 2 AND ESTADO IS NULL", "1"},
            {"foreign birthplace", "Zelbo.fdb", "SELECT COUNT(*) FROM CIDADE WHERE NOME LIKE '%OUTRAS%' AND SITUACAO = 'Ativo'", "1"},
            {"state 20", "Zelbo.fdb", "SELECT COUNT(*) FROM ESTADO WHERE CODIGO = 20", "1"},
            {"twenty-seven states", "Zelbo.fdb", "SELECT COUNT(DISTINCT SIGLA) FROM ESTADO", "27"},
            {"Brazil", "Zelbo.fdb", "SELECT COUNT(*) FROM PAIS WHERE NOME = 'BRASIL'", "1"},
            {"blood types", "Zelbo.fdb", "SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM TIPO_SANGUINEO ORDER BY CODIGO)", "11,12,21,22,31,32,41,42,99"},
            {"positive types", "Zelbo.fdb", "SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM TIPO_SANGUINEO WHERE FATOR_RH = 'Positivo' ORDER BY CODIGO)", "11,21,31,41"},
            {"not typed", "Zelbo.fdb", "SELECT COUNT(*) FROM TIPO_SANGUINEO WHERE CODIGO = 99 AND GRUPO LIKE 'NR%'", "1"},
            {"no antibodies", "Zelbo.fdb", "SELECT COUNT(*) FROM ANTICORPOS WHERE CODIGO = -4 AND SOBRESCRITO IS NULL AND SUBSCRITO IS NULL", "1"},
            {"no employee", "Zelbo.fdb", "SELECT SITUACAO FROM FUNCIONARIO WHERE CODIGO = 0", "Inativo"},
            {"no issuing body", "Zelbo.fdb", "SELECT COUNT(*) FROM ORGAO_EMISSOR WHERE CODIGO = 0", "1"},
            {"no intercurrence", "Zelbo.fdb", "SELECT CAUSA_REJEICAO FROM INTERCORRENCIA WHERE CODIGO = 0", "0"},
            {"no occurrence", "Zelbo.fdb", "SELECT COUNT(*) FROM OCORRENCIA WHERE CODIGO = 0", "1"},
            {"no adverse reaction", "Zelbo.fdb", "SELECT DESCRICAO FROM REACAO_ADVERSA WHERE CODIGO = 0", "Nenhuma"},
            {"no transfusion reaction 0", "Zelbo.fdb", "SELECT COUNT(*) FROM REACAO_TRANSFUSIONAL", "0"},
            {"no particular recipient", "Zelbo.fdb", "SELECT CIDADE FROM RECEPTOR WHERE CODIGO = 1", "1"},
            {"own agency", "Zelbo.fdb", "SELECT COUNT(*) FROM AGENCIA WHERE CODIGO = 1", "1"},
            {"unit 1 settings", "Zelbo.fdb", "SELECT CODIGO || '/' || AGENCIA FROM CONFIGURACAO WHERE SISTEMA = 1", "1/1"},
            {"first transfusion destination", "Zelbo.fdb", "SELECT FIRST 1 CODIGO FROM DESTINO WHERE CODIGO_SHT = '01' ORDER BY CODIGO", "1"},
            {"consumption destinations", "Zelbo.fdb", "SELECT COUNT(*) FROM DESTINO WHERE CODIGO IN (1, 4) AND CODIGO_SHT = '01'", "2"},
            {"discard destination", "Zelbo.fdb", "SELECT COUNT(*) FROM DESTINO WHERE CODIGO_SHT = '03'", "1"},
            {"cession destinations", "Zelbo.fdb", "SELECT COUNT(*) FROM DESTINO WHERE UPPER(DESCRICAO) LIKE 'CEDIDO%' AND CODIGO_SHT IN ('02', '06')", "3"},
            {"return destination", "Zelbo.fdb", "SELECT COUNT(*) FROM DESTINO WHERE UPPER(DESCRICAO) LIKE 'DEVOL%' AND CODIGO_SHT IN ('02', '06')", "1"},
            {"history codes", "Zelbo.fdb", "SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM HISTORICO ORDER BY CODIGO)", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,16,18,19,20"},
            {"printing history", "Zelbo.fdb", "SELECT COUNT(*) FROM HISTORICO WHERE DESCRICAO LIKE 'Impressão%'", "3"},
            {"irregular antibody exam", "Zelbo.fdb", "SELECT SITUACAO FROM EXAME WHERE CODIGO = 13", "Ativo"},
            // Every exam a new site runs has the list's negative as its default.
            {"serology panel", "Zelbo.fdb", "SELECT LIST(TRIM(DESCRICAO) || ':' || RESULTADO_PADRAO, ',') FROM (SELECT DESCRICAO, RESULTADO_PADRAO FROM EXAME WHERE SITUACAO = 'Ativo' ORDER BY ORDEM)", "HIV 1/2 (Anti-HIV):NEG,HBsAg:NEG,Anti-HBc:NEG,Anti-HCV:NEG,Doença de Chagas:NEG,Sífilis:NEG,HTLV I/II:NEG,Hemoglobina S:NEG,Pesquisa de Anticorpos Irregulares:NEG"},
            {"defaults are of the results list", "Zelbo.fdb", "SELECT COUNT(*) FROM EXAME E WHERE NOT EXISTS (SELECT 1 FROM LIST_SOURCE L WHERE L.ITEM = 'RESULTADOS' AND L.VALOR = E.RESULTADO_PADRAO)", "0"},
            {"administrator's employee", "Zelbo.fdb", "SELECT NOME || '/' || SITUACAO FROM FUNCIONARIO WHERE CODIGO = 1", "Administrador/Ativo"},
            {"new employees after the administrator's", "Zelbo.fdb", "SELECT TRIM(IIF(GEN_ID(FUNCIONARIO_GEN, 0) >= (SELECT MAX(CODIGO) FROM FUNCIONARIO), 'sim', 'não')) FROM RDB$DATABASE", "sim"},
            {"administrator is somebody", "Kq.fdb", "SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO = 1", "1"},
            // The standard ABO/RhD pairs (donor types for a recipient type).
            {"red cells to O+", "Zelbo.fdb", "SELECT LIST(TIPO_SANGUINEO_DOADOR, ',') FROM (SELECT TIPO_SANGUINEO_DOADOR FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO = 2 AND TIPO_SANGUINEO_RECEPTOR = 11 ORDER BY 1)", "11,12"},
            {"red cells to A-", "Zelbo.fdb", "SELECT LIST(TIPO_SANGUINEO_DOADOR, ',') FROM (SELECT TIPO_SANGUINEO_DOADOR FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO = 2 AND TIPO_SANGUINEO_RECEPTOR = 22 ORDER BY 1)", "12,22"},
            {"red cells to AB+", "Zelbo.fdb", "SELECT COUNT(*) FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO = 2 AND TIPO_SANGUINEO_RECEPTOR = 41", "8"},
            {"whole blood to B-", "Zelbo.fdb", "SELECT LIST(TIPO_SANGUINEO_DOADOR, ',') FROM (SELECT TIPO_SANGUINEO_DOADOR FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO = 1 AND TIPO_SANGUINEO_RECEPTOR = 32 ORDER BY 1)", "32"},
            {"fresh plasma to A+", "Zelbo.fdb", "SELECT LIST(TIPO_SANGUINEO_DOADOR, ',') FROM (SELECT TIPO_SANGUINEO_DOADOR FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO = 3 AND TIPO_SANGUINEO_RECEPTOR = 21 ORDER BY 1)", "21,22,41,42"},
            {"platelets to O-", "Zelbo.fdb", "SELECT LIST(TIPO_SANGUINEO_DOADOR, ',') FROM (SELECT TIPO_SANGUINEO_DOADOR FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO = 6 AND TIPO_SANGUINEO_RECEPTOR = 12 ORDER BY 1)", "12,22,32,42"},
            {"components by compatibility", "Zelbo.fdb", "SELECT LIST(COMPONENTE_SANGUINEO || ':' || N, ',') FROM (SELECT COMPONENTE_SANGUINEO, COUNT(*) AS N FROM COMPATIBILIDADE_CS GROUP BY 1 ORDER BY 1)", "1:12,2:27,3:36,4:36,5:36,6:27,7:27,8:36,11:36"},
            {"whole blood", "Zelbo.fdb", "SELECT COUNT(*) FROM COMPONENTE_SANGUINEO WHERE CODIGO_SHT = '01' AND DENSIDADE > 0", "1"},
            {"stem-cell aliquots", "Zelbo.fdb", "SELECT COUNT(*) FROM COMPONENTE_SANGUINEO WHERE SIGLA = 'CPH'", "1"},
            {"each plasma type names a plasma component", "Zelbo.fdb", "SELECT LIST(L.VALOR || ':' || COALESCE(C.CODIGO, 0), ',') FROM (SELECT VALOR FROM LIST_SOURCE WHERE ITEM = 'TIPO_COMPONENTE' ORDER BY VALOR) L LEFT JOIN COMPONENTE_SANGUINEO C ON POSITION('PLASMA' IN C.DESCRICAO) > 0 AND (UPPER(TRIM(C.SIGLA)) = L.VALOR OR POSITION(L.VALOR IN C.DESCRICAO) > 0)", "PC:4,PFC:3,PIC:11"},
            {"value lists", "Zelbo.fdb", "SELECT COUNT(DISTINCT ITEM) FROM LIST_SOURCE", "27"},
            {"yes and no", "Zelbo.fdb", "SELECT LIST(VALOR, ',') FROM (SELECT VALOR FROM LIST_SOURCE WHERE ITEM = 'SIM_NAO' ORDER BY ITEM, VALOR)", "Não,Sim"},
            {"employee situation key", "Zelbo.fdb", "SELECT COUNT(*) FROM LIST_SOURCE WHERE ITEM = 'SITUACAO '", "2"},
            {"cross-match without indeterminate", "Zelbo.fdb", "SELECT COUNT(*) FROM LIST_SOURCE WHERE ITEM = 'RESULTADOS_RECEPTOR' AND NOT VALOR LIKE 'INDETERMINADO'", "3"},
            {"document types", "Zelbo.fdb", "SELECT COUNT(*) FROM LIST_SOURCE WHERE ITEM = 'DOCUMENTO_TIPO' OR ITEM LIKE 'DOCUMENTO_TIPO%'", "7"},
            {"bag kinds", "Zelbo.fdb", "SELECT COUNT(*) FROM LIST_SOURCE WHERE ITEM = 'TIPO_BOLSA' AND VALOR IN ('Simples', 'Dupla', 'Tripla', 'Quádrupla', 'Stem Cell')", "5"},
            {"eligibility rules", "Zelbo.fdb", "SELECT COUNT(*) FROM RESTRICAO R JOIN CAUSA_REJEICAO C ON C.CODIGO = R.CAUSA_REJEICAO WHERE C.CODIGO > 0 AND R.VALOR IS NOT NULL", "29"},
            {"per-sex interval rule", "Zelbo.fdb", "SELECT COUNT(*) FROM RESTRICAO WHERE VARIAVEL LIKE 'MULHER_INTERVALO'", "1"},
            {"main unit, listed by the INI template's name", "Kq.fdb", "SELECT COUNT(*) FROM SISTEMA WHERE CODIGO = 1 AND DESCRICAO <> '' AND NOME = 'ZelboRecepção'", "1"},
            {"administrator", "Kq.fdb", "SELECT LOGIN || '/' || SITUACAO FROM USUARIO WHERE CODIGO = 1", "admin/Ativo"},
            // The splash picture's row, with no stand-in picture: the site stores its own.
            {"splash picture row", "Kq.fdb", "SELECT COUNT(*) FROM NEW_BACKGROUND WHERE IMAGEM IS NULL", "1"},
        };
        // Query and expected text are read as UTF-8, since both contain accented words that have
        // to match what the connection returns.
        for (const auto &r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.file) << QString::fromUtf8(r.sql)
                                  << QString::fromUtf8(r.expected);
    }

    // A query that finds no row fails on isValid with the database's message, so a missing seeded
    // row is not mistaken for an empty value.
    void fixedRows()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QString error;
        const QVariant v = scalar(db(file), sql, &error);
        QVERIFY2(v.isValid(), qPrintable(error));
        QCOMPARE(v.toString(), expected);
    }

    // The municipalities are the IBGE list kept beside db/create, each code
    // with its name, in the state of its abbreviation.
    void municipalitiesAreTheIbgeList()
    {
        // The list is read from the source tree and not from a copy, so a change to the list
        // alone, without the seeded table, makes the slot fail.
        QFile csv(TestEnv::sourceDir() + QStringLiteral("/db/data/municipios-ibge.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly | QIODevice::Text));
        // Checks the heading and at the same time steps over it, so that the loop below starts at
        // the first municipality.
        QVERIFY(csv.readLine().startsWith("codigo_ibge,nome,uf"));
        QStringList esperado;
        // Blank lines, such as one at the end of the file, are not counted. Trimming also removes
        // the line end, which would otherwise stay part of the abbreviation.
        while (!csv.atEnd())
            if (const QString linha = QString::fromUtf8(csv.readLine()).trimmed(); !linha.isEmpty())
                esperado << linha;
        // Guards the list itself: if both file and table were cut short in the same way, comparing
        // them would not show it.
        QCOMPARE(esperado.size(), 5571);
        QSqlQuery q(db(QStringLiteral("Zelbo.fdb")));
        // The LEFT JOIN keeps a municipality whose state is not registered. It appears with an
        // empty abbreviation and fails the comparison, where an inner join would merely drop it.
        // The order by code has to agree with the order of the file, as the two lists are compared
        // line by line.
        QVERIFY2(q.exec(QStringLiteral("SELECT M.CODIGO, M.NOME, E.SIGLA FROM MUNICIPIO_SHT M "
                                       "LEFT JOIN ESTADO E ON E.CODIGO = M.ESTADO ORDER BY M.CODIGO")),
                 qPrintable(q.lastError().text()));
        QStringList lido;
        // Each row is put together in the form of the file, code, name and abbreviation with
        // commas, so that the lines can be compared as they are.
        while (q.next())
            lido << q.value(0).toString() + QLatin1Char(',') + q.value(1).toString() + QLatin1Char(',')
                        + q.value(2).toString();
        QCOMPARE(lido, esperado);
    }

    // Every item of the main window's menus is a module with every default
    // right, offered by unit 1; the hidden items stand for rights.
    void menuItemsAreModulesOfUnit1()
    {
        QSqlDatabase d = db(QStringLiteral("Kq.fdb"));
        // The total is the same in the three counts. If the first is 151 and a filtered one is
        // too, then no module fails the filter. Adding a menu item means changing these figures,
        // the lower bound of MODULO_CODIGO_GEN and the count in createCopiesFromCache.
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM MODULO")).toInt(), 151);
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM MODULO WHERE CONSULTAR = 1 AND INCLUIR = 1 "
                                          "AND ALTERAR = 1 AND EXCLUIR = 1 AND IMPRIMIR = 1 "
                                          "AND NOME STARTING WITH 'mnu'")).toInt(), 151);
        // A unit can offer a module once only, as uniqueValuesAreRefused checks, so 151 joined
        // rows mean 151 different modules offered by unit 1.
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM MODULO M JOIN MODULO_SISTEMA S "
                                          "ON S.MODULO = M.CODIGO AND S.SISTEMA = 1")).toInt(), 151);
        // A sample of ten names looked up exactly. A total alone would not notice a name that is
        // misspelt.
        QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM MODULO WHERE NOME IN ('mnuDadProLibGraResultado', "
                                          "'mnuDadSorLibGraResultado', 'mnuDadLibLibPriConferencia', "
                                          "'mnuParTraAgencia', 'mnuFerManSenha', 'mnuArqCDI', 'mnuArqCEP', "
                                          "'mnuDadLibTraBolsa', 'mnuFerramentas', 'mnuHelpAbout')")).toInt(), 10);
    }

    // Each row gives statements to prepare, one deletion, whether it has to be refused, and a
    // query with the count it must give afterwards. For a refused deletion the query shows that
    // the row is still there; for an accepted one, that the dependent rows went along.
    void deleteRule_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("deletion");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<int>("count");
        // A donor and one donation, both with code 900, shared by several rows as the least that
        // other records can hang on.
        const QStringList donation{
            QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (900, 'JOAO')"),
            QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) "
                           "VALUES (900, 900, CURRENT_DATE, 'Aguardando Entrevista', 1)")};
        // Starts from a copy of the donation and adds a bag in stock, a movement document, the row
        // that joins the two and a message about that row.
        QStringList movement = donation;
        // The database chooses the key of the joining row, whatever the insert says. The message
        // therefore fetches it with a SELECT instead of using a fixed number.
        movement << QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (900, 900, 2)")
                 << QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) VALUES (900, 3, 1)")
                 << QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (900, 900)")
                 << QStringLiteral("INSERT INTO TEMP_SHT (MENSAGEM, BOLSA_MOVIMENTO_BOLSA_ESTOQUE) "
                                   "SELECT 'x', CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO = 900");

        QTest::newRow("donor with a donation stays") << QStringLiteral("Zelbo.fdb") << donation
            << QStringLiteral("DELETE FROM DOADOR WHERE CODIGO = 900") << true
            << QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE DOADOR = 900") << 1;
        // The two subqueries are added together, so the sum is 0 only when neither history nor
        // messages are left. QStringList(donation) makes a copy to extend, leaving the shared list
        // as it is for the rows that follow.
        QTest::newRow("screened donation goes with its history")
            << QStringLiteral("Zelbo.fdb")
            << (QStringList(donation)
                << QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) VALUES(2,0,900)")
                << QStringLiteral("INSERT INTO TEMP_SHT (MENSAGEM, DOACAO) VALUES ('Triagem-x', 900)"))
            << QStringLiteral("DELETE FROM DOACAO WHERE CODIGO = 900") << false
            << QStringLiteral("SELECT (SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO = 900) + "
                              "(SELECT COUNT(*) FROM TEMP_SHT WHERE DOACAO = 900) FROM RDB$DATABASE") << 0;
        // Differs from the row above by a single collection record: once blood has been collected,
        // the donation cannot be deleted any more.
        QTest::newRow("collected donation stays")
            << QStringLiteral("Zelbo.fdb")
            << (QStringList(donation) << QStringLiteral("INSERT INTO COLETA (DOACAO) VALUES (900)"))
            << QStringLiteral("DELETE FROM DOACAO WHERE CODIGO = 900") << true
            << QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE CODIGO = 900") << 1;
        // The donation was inserted without a cause of rejection and so carries 0. That is enough
        // to keep cause 0 from being deleted.
        QTest::newRow("rejection cause in use stays") << QStringLiteral("Zelbo.fdb") << donation
            << QStringLiteral("DELETE FROM CAUSA_REJEICAO WHERE CODIGO = 0") << true
            << QStringLiteral("SELECT COUNT(*) FROM CAUSA_REJEICAO WHERE CODIGO = 0") << 1;
        // The messages are counted without a condition. This works because other slots roll back
        // the messages they insert into this database, so the one made here is the only one.
        QTest::newRow("movement document goes with its bag rows and messages")
            << QStringLiteral("Zelbo.fdb") << movement
            << QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO = 900") << false
            << QStringLiteral("SELECT (SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE = 900) + "
                              "(SELECT COUNT(*) FROM TEMP_SHT) FROM RDB$DATABASE") << 0;
        QTest::newRow("moved component stays") << QStringLiteral("Zelbo.fdb") << movement
            << QStringLiteral("DELETE FROM BOLSA_ESTOQUE WHERE CODIGO = 900") << true
            << QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE CODIGO = 900") << 1;
        // The filter is registered first and then named by an UPDATE, since a movement may not
        // name a filter that does not exist.
        QTest::newRow("filter batch a moved bag names stays")
            << QStringLiteral("Zelbo.fdb")
            << (QStringList(movement)
                << QStringLiteral("INSERT INTO FILTRO (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, "
                                  "VENCIMENTO) VALUES (900, 'F', 'FILTROS', 'L900', '2030-01-01')")
                << QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET FILTRO = 900 WHERE BOLSA_MOVIMENTO = 900"))
            << QStringLiteral("DELETE FROM FILTRO WHERE CODIGO = 900") << true
            << QStringLiteral("SELECT COUNT(*) FROM FILTRO WHERE CODIGO = 900") << 1;
        QTest::newRow("reaction kind a moved bag names stays")
            << QStringLiteral("Zelbo.fdb")
            << (QStringList(movement)
                << QStringLiteral("INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO) VALUES (900, 'FEBRE')")
                << QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET REACAO_TRANSFUSIONAL = 900 "
                                  "WHERE BOLSA_MOVIMENTO = 900"))
            << QStringLiteral("DELETE FROM REACAO_TRANSFUSIONAL WHERE CODIGO = 900") << true
            << QStringLiteral("SELECT COUNT(*) FROM REACAO_TRANSFUSIONAL WHERE CODIGO = 900") << 1;
        // Component 10 has no seeded compatibility pairs, as the "components by compatibility" row
        // of fixedRows shows, so one is added to give the deletion something to take along.
        QTest::newRow("component goes with its compatibility pairs")
            << QStringLiteral("Zelbo.fdb")
            << QStringList{QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO, "
                                          "TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR) VALUES (10, 11, 12)")}
            << QStringLiteral("DELETE FROM COMPONENTE_SANGUINEO WHERE CODIGO = 10") << false
            << QStringLiteral("SELECT COUNT(*) FROM COMPATIBILIDADE_CS WHERE COMPONENTE_SANGUINEO = 10") << 0;
        // Module 1 is seeded and already offered by unit 1, so a right for a new user is all that
        // needs adding. Both kinds of dependent rows have to be gone.
        QTest::newRow("module goes with its units and rights")
            << QStringLiteral("Kq.fdb")
            << QStringList{QStringLiteral("INSERT INTO USUARIO (CODIGO, LOGIN) VALUES (900, 'maria')"),
                           QStringLiteral("INSERT INTO PERMISSAO (USUARIO, MODULO, CONSULTAR) VALUES (900, 1, 1)")}
            << QStringLiteral("DELETE FROM MODULO WHERE CODIGO = 1") << false
            << QStringLiteral("SELECT (SELECT COUNT(*) FROM PERMISSAO WHERE MODULO = 1) + "
                              "(SELECT COUNT(*) FROM MODULO_SISTEMA WHERE MODULO = 1) FROM RDB$DATABASE") << 0;
        QTest::newRow("user goes with its rights")
            << QStringLiteral("Kq.fdb")
            << QStringList{QStringLiteral("INSERT INTO USUARIO (CODIGO, LOGIN) VALUES (900, 'maria')"),
                           QStringLiteral("INSERT INTO PERMISSAO (USUARIO, MODULO, CONSULTAR) VALUES (900, 1, 1)")}
            << QStringLiteral("DELETE FROM USUARIO WHERE CODIGO = 900") << false
            << QStringLiteral("SELECT COUNT(*) FROM PERMISSAO WHERE USUARIO = 900") << 0;
        // Nothing has to be prepared: the seeded offers of unit 1 are enough to hold it.
        QTest::newRow("unit offering modules stays") << QStringLiteral("Kq.fdb") << QStringList()
            << QStringLiteral("DELETE FROM SISTEMA WHERE CODIGO = 1") << true
            << QStringLiteral("SELECT COUNT(*) FROM SISTEMA WHERE CODIGO = 1") << 1;
    }

    // Prepares the rows, tries the deletion, counts what is left and rolls everything back. One
    // slot can thus delete seeded rows, such as module 1, without the next one missing them.
    void deleteRule()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, setup);
        QFETCH(QString, deletion);
        QFETCH(bool, refused);
        QFETCH(QString, remaining);
        QFETCH(int, count);
        QSqlDatabase d = db(file);
        QVERIFY(d.transaction());
        QString e;
        for (const QString &s : setup)
            QVERIFY2(exec(d, s, &e), qPrintable(s + QLatin1String(": ") + e));
        const bool deleted = exec(d, deletion, &e);
        // One of the two has to be true and the other false: refused with a deletion that went
        // through fails, and so does accepted with one that did not.
        QVERIFY2(deleted != refused, qPrintable(e));
        // Read inside the same transaction, where the effect of the deletion is visible. After the
        // rollback the count would describe the state before the setup.
        const QVariant left = scalar(d, remaining, &e);
        QVERIFY(d.rollback());
        QVERIFY2(left.isValid(), qPrintable(e));
        QCOMPARE(left.toInt(), count);
    }

    // The windows write 0 for a bag movement without a filter or reaction:
    // it is kept as no code, which the keys accept; a code the register does
    // not have is refused.
    void movementNamesOnlyRegisteredFilterAndReaction()
    {
        QSqlDatabase d = db(QStringLiteral("Zelbo.fdb"));
        QVERIFY(d.transaction());
        QString e;
        // The last statement writes 0 for both filter and reaction. The movement is a transfusion,
        // destination 1, numbered in the range of the documents.
        for (const char *sql :
             {"INSERT INTO DOADOR (CODIGO, NOME) VALUES (901, 'JOAO')",
              // Released before the program was in use (up to the release
              // cut-off): a transfusion may take its bag.
              "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) VALUES (901, 901, '2017-01-10', 'Encerrada', 1)",
              "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO) VALUES (901, 901, 2, '2099-12-31')",
              "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) VALUES (2012901, 1, 1)",
              "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, FILTRO, "
              "REACAO_TRANSFUSIONAL) VALUES (2012901, 901, 0, 0)"})
            QVERIFY2(exec(d, QString::fromLatin1(sql), &e), qPrintable(e));
        // Counts the row just inserted if both zeros were turned into NULL. A NULL satisfies a
        // foreign key, whereas a stored 0 would have to exist in the register.
        const QVariant nenhum = scalar(d, QStringLiteral(
            "SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO = 2012901 "
            "AND FILTRO IS NULL AND REACAO_TRANSFUSIONAL IS NULL"), &e);
        // Code 777 is in neither register. The two updates are tried apart so that each key is
        // shown to work alone.
        const bool filtroSemCadastro = exec(d, QStringLiteral(
            "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET FILTRO = 777 WHERE BOLSA_MOVIMENTO = 2012901"));
        const bool reacaoSemCadastro = exec(d, QStringLiteral(
            "UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET REACAO_TRANSFUSIONAL = 777 WHERE BOLSA_MOVIMENTO = 2012901"));
        // Results are gathered first and checked after the rollback, so a failed check leaves no
        // transaction open.
        QVERIFY(d.rollback());
        QCOMPARE(nenhum.toInt(), 1);
        QVERIFY(!filtroSemCadastro);
        QVERIFY(!reacaoSemCadastro);
    }

    // Discards take their keys from a generator of their own and documents
    // from 2012000 up: a discard key is never one of the documents'.
    void discardKeysStayBelowDocuments_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<int>("destino");
        QTest::addColumn<bool>("aceito");
        // The two rows at the border fix it exactly: 2011999 is the last key a discard may have,
        // 2012000 the first one refused. Destination 3 is a discard, while 1 and 2, transfusion
        // and cession, may use 2012000.
        QTest::newRow("last discard key") << 2011999 << 3 << true;
        QTest::newRow("discard at the documents' start") << 2012000 << 3 << false;
        QTest::newRow("discard further on") << 5000000 << 3 << false;
        QTest::newRow("transfusion document") << 2012000 << 1 << true;
        QTest::newRow("cession document") << 2012000 << 2 << true;
    }
    void discardKeysStayBelowDocuments()
    {
        QFETCH(int, codigo);
        QFETCH(int, destino);
        QFETCH(bool, aceito);
        QSqlDatabase d = db(QStringLiteral("Zelbo.fdb"));
        QVERIFY(d.transaction());
        QString e;
        // Just the key and the destination vary, so the two together decide whether the row is
        // accepted.
        const bool gravou = exec(d, QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) "
                                                   "VALUES (%1, %2, 1)").arg(codigo).arg(destino), &e);
        QVERIFY(d.rollback());
        QVERIFY2(gravou == aceito, qPrintable(e));
        // A refusal has to bear the message about the numbering of discards. A row rejected for
        // another reason, such as an unknown unit, would otherwise pass as the rule working.
        if (!aceito)
            QVERIFY2(e.contains(QStringLiteral("numeração das inutilizações")), qPrintable(e));
    }

    // A main database made before the keys on the filter and the reaction
    // gets them from db/upgrade, once the codes its movements name exist; the
    // codes that do not are named first. Running it again changes nothing.
    void upgradeAddsKeysOnceCodesAreRight()
    {
        // A directory of its own, because db/upgrade works on a whole directory and the shared
        // files must keep their keys.
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        // Shortens the calls below, which all go to the same file.
        const auto consulta = [&arquivo](const QStringList &sqls, QStringList *erros) {
            return consultaArquivo(arquivo, sqls, erros);
        };
        // As an earlier version made it: no keys, no triggers, 0 for none.
        const QStringList chavesAntes = consulta({QStringLiteral(
            "SELECT LIST(TRIM(C.RDB$CONSTRAINT_NAME)) FROM RDB$RELATION_CONSTRAINTS C INNER JOIN RDB$INDEX_SEGMENTS S "
            "ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = 'BOLSA_MOVIMENTO_BOLSA_ESTOQUE' "
            "AND C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND S.RDB$FIELD_NAME IN ('FILTRO', 'REACAO_TRANSFUSIONAL')")},
                                                 nullptr).value(0).split(QLatin1Char(','));
        // The constraint names are looked up in the catalogue instead of being written here. Two
        // are needed, one for the filter and one for the reaction; if none were found, the split
        // would still give one empty entry and fail this check.
        QCOMPARE(chavesAntes.size(), 2);
        QStringList antes;
        for (const QString &chave : chavesAntes)
            antes << QStringLiteral("ALTER TABLE BOLSA_MOVIMENTO_BOLSA_ESTOQUE DROP CONSTRAINT ") + chave;
        // The triggers go before the exception, because Firebird does not drop an exception that a
        // trigger still uses. Deleting the '004-' entry from ATUALIZACAO_BANCO makes db/upgrade
        // take that step as not yet done. The rows come last, when nothing is left that would turn
        // their zeros into NULL or refuse their codes.
        antes << QStringLiteral("DROP TRIGGER BM_BE_BIU") << QStringLiteral("DROP TRIGGER BOLSA_MOVIMENTO_BI")
              << QStringLiteral("DROP EXCEPTION E_NUMERACAO_INUTILIZACAO")
              << QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME STARTING WITH '004-'")
              << QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'JOAO')")
              // Released before the program was in use (up to the release
              // cut-off): a transfusion may take its bag.
              << QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) "
                                "VALUES (1, 1, '2017-01-10', 'Encerrada', 1)")
              << QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO) VALUES (1, 1, 2, '2099-12-31')")
              << QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) VALUES (2012001, 1, 1)");
        // Three fractions of the bag: it goes out whole only once.
        for (const char *valores : {"0, 0", "7, 5", "9, NULL"})
            antes << QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, FILTRO, "
                                    "REACAO_TRANSFUSIONAL, BENEFICIAMENTO) VALUES (2012001, 1, %1, 'Fracionada')")
                         .arg(QLatin1String(valores));
        QStringList erros;
        // Each preparing statement has to be accepted. A single refusal would leave a database
        // that is not in the old state, and the checks below would mean little.
        QVERIFY2(consulta(antes, &erros) == QStringList(antes.size(), QStringLiteral("ok")),
                 qPrintable(erros.join(QLatin1Char('\n'))));
        // Returns the exit code of the upgrade and stores its output in the given text.
        const auto upgrade = [&dir](QString *saida) { return TestEnv::upgradeDatabases(dir.path(), saida); };
        // Counts the foreign keys on the two columns: 0 in the old state, 2 after a completed
        // upgrade.
        const QString chaves = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS C INNER JOIN RDB$INDEX_SEGMENTS S ON "
            "S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = 'BOLSA_MOVIMENTO_BOLSA_ESTOQUE' "
            "AND C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND S.RDB$FIELD_NAME IN ('FILTRO', 'REACAO_TRANSFUSIONAL')");

        QString saida;
        // The movements still name codes that are not registered, so the upgrade has to stop with
        // an error.
        QVERIFY2(upgrade(&saida) != 0, qPrintable(saida));
        // The rows hold filters 0, 7 and 9 and reactions 0, 5 and NULL. Only 7, 9 and 5 are
        // reported, since 0 and NULL mean none.
        QVERIFY2(saida.contains(QStringLiteral("filtros que não existem: 7, 9"))
                     && saida.contains(QStringLiteral("reações transfusionais que não existem: 5")),
                 qPrintable(saida));
        // The refused run must not have added one key and left out the other.
        QCOMPARE(consulta({chaves}, nullptr), QStringList{QStringLiteral("0")});

        // Registers the reported codes, which is what a site would do before trying again.
        QCOMPARE(consulta({QStringLiteral("INSERT INTO FILTRO (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, "
                                          "FABRICANTE_LOTE, VENCIMENTO) VALUES (7, 'F', 'FILTROS', 'L7', '2030-01-01')"),
                           QStringLiteral("INSERT INTO FILTRO (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, "
                                          "FABRICANTE_LOTE, VENCIMENTO) VALUES (9, 'F', 'FILTROS', 'L9', '2030-01-01')"),
                           QStringLiteral("INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO) VALUES (5, 'FEBRE')")},
                          nullptr),
                 QStringList(3, QStringLiteral("ok")));
        // The second run has to succeed as well, finding the step already done.
        for (int vez = 0; vez < 2; ++vez)
            QVERIFY2(upgrade(&saida) == 0, qPrintable(saida));
        // In order: both keys exist; one row, the one with two zeros, now has NULL in both
        // columns, while the row with filter 9 does not count; the filter and the reaction in use
        // can no longer be deleted; and a discard numbered 2012002 is refused, so the rule on
        // numbering is back too.
        QCOMPARE(consulta({chaves,
                           QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE FILTRO IS NULL "
                                          "AND REACAO_TRANSFUSIONAL IS NULL"),
                           QStringLiteral("DELETE FROM FILTRO WHERE CODIGO = 7"),
                           QStringLiteral("DELETE FROM REACAO_TRANSFUSIONAL WHERE CODIGO = 5"),
                           QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) VALUES (2012002, 3, 1)")},
                          &erros),
                 (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("recusado"),
                              QStringLiteral("recusado"), QStringLiteral("recusado")}));
    }

    // A main database made before a request could be recorded only once gets
    // the key from db/upgrade, once each request has one range left; the
    // requests stored twice are named first. Running it again changes nothing.
    void upgradeMakesLabelRequestsUniqueOnceDuplicatesAreGone()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.path() + QStringLiteral("/Zelbo.fdb");
        // Starts from the schema text of TestEnv instead of a finished database. It still accepts
        // a request twice, which the inserts below need.
        QString antes = TestEnv::mainSchema();
        // Six ranges with codes 11 to 16. Requests 77 and 79 occur twice, 78 and 80 once. Each
        // value fills both the code and the request in the statement.
        for (const char *valores : {"11, '77'", "12, '78'", "13, '77'", "14, '79'", "15, '79'", "16, '80'"})
            antes += QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                                    "VALUES (%1, CURRENT_DATE, 2024000001, 2024000100);\n")
                         .arg(QLatin1String(valores));
        TestEnv::createDatabase(arquivo, antes);
        // Counts the unique keys that contain the request column, 0 before the upgrade and 1 after
        // it.
        const QString chave = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS C INNER JOIN RDB$INDEX_SEGMENTS S ON "
            "S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = 'ETIQUETA' "
            "AND C.RDB$CONSTRAINT_TYPE = 'UNIQUE' AND S.RDB$FIELD_NAME = 'SOLICITACAO'");

        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        // Both ranges of a repeated request are named with their numbers and with how much was
        // taken from them, so that someone can decide which to keep. Request 78 occurs once and
        // must not be mentioned.
        QVERIFY2(saida.contains(QStringLiteral("solicitação 77: faixa 11 (2024000001 a 2024000100, nada tirado), "
                                               "faixa 13 (2024000001 a 2024000100, nada tirado)"))
                     && saida.contains(QStringLiteral("solicitação 79: faixa 14 ("))
                     && saida.contains(QStringLiteral("faixa 15 (")) && !saida.contains(QStringLiteral("solicitação 78")),
                 qPrintable(saida));
        // A refused upgrade leaves the table without the key.
        QCOMPARE(consultaArquivo(arquivo, {chave}, nullptr), QStringList{QStringLiteral("0")});

        // Two ways of clearing a duplicate: range 13 is deleted, and range 15 gets the unused
        // request 81.
        QCOMPARE(consultaArquivo(arquivo,
                                 {QStringLiteral("DELETE FROM ETIQUETA WHERE CODIGO = 13"),
                                  QStringLiteral("UPDATE ETIQUETA SET SOLICITACAO = '81' WHERE CODIGO = 15")},
                                 nullptr),
                 QStringList(2, QStringLiteral("ok")));
        for (int vez = 0; vez < 2; ++vez)
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QStringList erros;
        // Five of the six ranges are left, which shows that the upgrade deleted none by itself. A
        // second range for request 78 is now refused.
        QCOMPARE(consultaArquivo(arquivo,
                                 {chave, QStringLiteral("SELECT COUNT(*) FROM ETIQUETA"),
                                  QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, "
                                                 "NUMERO_FINAL) VALUES (17, '78', CURRENT_DATE, 2024000001, "
                                                 "2024000100)")},
                                 &erros),
                 (QStringList{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("recusado")}));
        // The text names the key, so the refusal comes from it and not from some other fault of
        // the insert.
        QVERIFY2(erros.join(QLatin1Char('\n')).contains(QStringLiteral("UQ_ETIQUETA_SOLICITACAO")),
                 qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // Phones and CPFs stored as they were typed or pasted are brought by
    // db/upgrade to the one form the windows store, where the digits say it
    // beyond doubt; any other text stays. Running it again changes nothing.
    void upgradeBringsNumbersToOneForm()
    {
        // One stored value with the table and column it goes into, and the form it must have after
        // the upgrade.
        struct Caso
        {
            const char *tabela, *coluna, *antes, *depois;
        };
        // The rules can be read from the pairs. Country code 55 and a zero before the area code
        // are dropped, and a number without an area gets empty brackets. In "(9)-9123-4567" the 9
        // is taken as the first digit of a nine-digit number, giving "()-99123-4567". Text with an
        // extension, two numbers, too few digits or another country's code stays untouched. A CPF
        // loses its punctuation if it has eleven digits; with ten digits or a letter it stays.
        const Caso casos[] = {
            {"DOADOR", "FONE_RESIDENCIAL", "84 3201-1234", "(84)-3201-1234"},
            {"DOADOR", "FONE_CELULAR", "84991234567", "(84)-99123-4567"},
            {"DOADOR", "FONE_COMERCIAL", "(84)-912345678", "(84)-91234-5678"},
            {"DOADOR", "FONE_CELULAR", "+55 (84) 99123.4567", "(84)-99123-4567"},
            {"DOADOR", "FONE_RESIDENCIAL", "084 3201 1234", "(84)-3201-1234"},
            {"DOADOR", "FONE_RESIDENCIAL", "3201-1234", "()-3201-1234"},
            {"DOADOR", "FONE_CELULAR", "(9)-9123-4567", "()-99123-4567"},
            {"DOADOR", "FONE_RESIDENCIAL", "(84)-3201-1234", "(84)-3201-1234"},
            {"DOADOR", "FONE_RESIDENCIAL", "3201-1234 ramal 5", "3201-1234 ramal 5"},
            {"DOADOR", "FONE_RESIDENCIAL", "3201-123", "3201-123"},
            {"DOADOR", "FONE_RESIDENCIAL", "3201-1234/3201-5555", "3201-1234/3201-5555"},
            {"DOADOR", "FONE_CELULAR", "+1 212 555 0100", "+1 212 555 0100"},
            {"RECEPTOR", "FONE_CELULAR", "(84) 99123 4567", "(84)-99123-4567"},
            {"RECEPTOR", "CPF", "384.715.209-23", "38471520923"},
            {"RECEPTOR", "CPF", "27190463887", "27190463887"},
            {"RECEPTOR", "CPF", "3847152092", "3847152092"},
            {"RECEPTOR", "CPF", "384.715.209-2X", "384.715.209-2X"},
        };
        // The windows' own rules give the same forms.
        for (const Caso &c : casos) {
            const QString antes = QString::fromUtf8(c.antes);
            // The same table is checked against the functions the windows use. The upgrade script
            // and the program each have their own version of the rule, and this keeps the two from
            // drifting apart.
            QCOMPARE(qstrcmp(c.coluna, "CPF") == 0 ? FoneCpf::cpf(antes) : FoneCpf::fone(antes),
                     QString::fromUtf8(c.depois));
        }
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        // Removing the '011-' entry makes db/upgrade run this step again on a database that was
        // created with it already done.
        QStringList antes{QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME STARTING WITH '011-'")};
        int codigo = 9000;
        // The rows get codes from 9001 up, in the order of the table. The first arg call fills in
        // table and column together, the second puts the code in both places marked %3, and the
        // last inserts the value.
        for (const Caso &c : casos)
            antes << QStringLiteral("INSERT INTO %1 (CODIGO, NOME, %2) VALUES (%3, 'NUMERO %3', '%4')")
                         .arg(QLatin1String(c.tabela), QLatin1String(c.coluna))
                         .arg(++codigo)
                         .arg(QLatin1String(c.antes));
        QStringList erros;
        QVERIFY2(consultaArquivo(arquivo, antes, &erros) == QStringList(antes.size(), QStringLiteral("ok")),
                 qPrintable(erros.join(QLatin1Char('\n'))));
        QString saida;
        // Goes through twice, with the step forced to run both times, to show that values already
        // in the right form are not changed again.
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
            QStringList depois;
            QStringList esperado;
            // Starts the count again so that the codes match those given when the rows were
            // inserted.
            codigo = 9000;
            for (const Caso &c : casos) {
                depois << QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = %3")
                              .arg(QLatin1String(c.coluna), QLatin1String(c.tabela))
                              .arg(++codigo);
                esperado << QString::fromUtf8(c.depois);
            }
            QCOMPARE(consultaArquivo(arquivo, depois, nullptr), esperado);
            // Deletes the entry of the step again after the first run. Otherwise the second run
            // would skip the step, and nothing would be learnt about numbers it has already
            // rewritten.
            if (vez == 0)
                QVERIFY(consultaArquivo(arquivo, {antes.first()}, nullptr) == QStringList{QStringLiteral("ok")});
        }
    }

    // A request is a number: a database holding one request in two forms
    // ("077" and "77") is told which by db/upgrade and left as it was; once
    // one range is left, every request is stored without its leading zeros,
    // whoever writes it, and the unique key holds for both forms.
    void upgradeStoresLabelRequestsAsNumbers()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.path() + QStringLiteral("/Zelbo.fdb");
        QString antes = TestEnv::mainSchema();
        // Ranges 11 and 13 are the same request in two forms. Range 14 has a leading blank as well
        // as zeros, 15 is not a number, and 16 consists of zeros alone.
        for (const char *valores : {"11, '077'", "12, '78'", "13, '77'", "14, ' 0079'", "15, 'A80'", "16, '000'"})
            antes += QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                                    "VALUES (%1, CURRENT_DATE, 2024000001, 2024000100);\n")
                         .arg(QLatin1String(valores));
        TestEnv::createDatabase(arquivo, antes);
        // Gives the ranges as one text of code and request, so that a single comparison shows each
        // stored form, blanks and zeros included.
        const QString pedidos = QStringLiteral(
            "SELECT LIST(S, ' ') FROM (SELECT CODIGO || ':' || SOLICITACAO AS S FROM ETIQUETA ORDER BY CODIGO)");

        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        // Both spellings are quoted as stored, which lets a reader find the two rows. ' 0079' has
        // no second range and is not reported.
        QVERIFY2(saida.contains(QStringLiteral("solicitação 77: faixa 11 \"077\" ("))
                     && saida.contains(QStringLiteral("faixa 13 \"77\" (")) && !saida.contains(QStringLiteral("solicitação 79")),
                 qPrintable(saida));
        // The refused run changed nothing, not even the requests that could have been rewritten
        // without a clash.
        QCOMPARE(consultaArquivo(arquivo, {pedidos}, nullptr),
                 QStringList{QStringLiteral("11:077 12:78 13:77 14: 0079 15:A80 16:000")});

        // Deleting range 13 leaves '077' as the only form of request 77.
        QCOMPARE(consultaArquivo(arquivo, {QStringLiteral("DELETE FROM ETIQUETA WHERE CODIGO = 13")}, nullptr),
                 QStringList{QStringLiteral("ok")});
        for (int vez = 0; vez < 2; ++vez)
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QStringList erros;
        // '077' has become 77, ' 0079' has become 79, 'A80' is kept because it is not a number,
        // and '000' keeps a single 0 instead of becoming empty. Inserting '0078' clashes with 78,
        // and an update to '0081' stores 81. So the zeros are removed on both insert and update,
        // before the key compares.
        QCOMPARE(consultaArquivo(arquivo,
                                 {pedidos,
                                  QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, "
                                                 "NUMERO_FINAL) VALUES (17, '0078', CURRENT_DATE, 2024000101, "
                                                 "2024000200)"),
                                  QStringLiteral("UPDATE ETIQUETA SET SOLICITACAO = '0081' WHERE CODIGO = 15"),
                                  QStringLiteral("SELECT SOLICITACAO FROM ETIQUETA WHERE CODIGO = 15")},
                                 &erros),
                 (QStringList{QStringLiteral("11:77 12:78 14:79 15:A80 16:0"), QStringLiteral("recusado"),
                              QStringLiteral("ok"), QStringLiteral("81")}));
        // The insert of '0078' has to be stopped by the unique key and not by anything else.
        QVERIFY2(erros.join(QLatin1Char('\n')).contains(QStringLiteral("UQ_ETIQUETA_SOLICITACAO")),
                 qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // A main database made with the earlier registers, whose plasma types
    // PIC and PC named no component, gets them from db/upgrade: the seeded
    // "PLASMA NORMAL" takes the initials PC and a PIC component is added
    // after the greatest code. Running it again changes nothing.
    void upgradeGivesEachPlasmaTypeAComponent()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.path() + QStringLiteral("/Zelbo.fdb");
        // Gives the plasma component the initials PN, removes component 11 and adds a component 15
        // that is not plasma, with the generator set to match. The site's own code 15 shows that
        // the new component does not simply take the free code 11.
        const QString antes = TestEnv::mainSchema()
            + QStringLiteral("UPDATE COMPONENTE_SANGUINEO SET SIGLA = 'PN' WHERE CODIGO = 4;\n"
                             "DELETE FROM COMPONENTE_SANGUINEO WHERE CODIGO = 11;\n"
                             "INSERT INTO COMPONENTE_SANGUINEO (CODIGO, DESCRICAO, SIGLA) VALUES (15, 'SANGUE "
                             "RECONSTITUIDO', 'SR');\n"
                             "SET GENERATOR COMPONENTE_SANGUINEO_GEN TO 15;\n");
        TestEnv::createDatabase(arquivo, antes);
        // Pairs each plasma type with a component whose description contains PLASMA and which has
        // the type as its initials or within its description. A type without a partner is listed
        // with nothing after the colon.
        const QString tipos = QStringLiteral(
            "SELECT LIST(L.VALOR || ':' || COALESCE(C.CODIGO || ' ' || C.DESCRICAO, ''), ',') FROM (SELECT VALOR FROM "
            "LIST_SOURCE WHERE ITEM = 'TIPO_COMPONENTE' ORDER BY VALOR) L LEFT JOIN COMPONENTE_SANGUINEO C ON "
            "POSITION('PLASMA' IN C.DESCRICAO) > 0 AND (UPPER(TRIM(C.SIGLA)) = L.VALOR "
            "OR POSITION(L.VALOR IN C.DESCRICAO) > 0)");
        // Confirms the starting point: PFC finds component 3, while PC and PIC find none.
        QCOMPARE(consultaArquivo(arquivo, {tipos}, nullptr), QStringList{QStringLiteral("PC:,PFC:3 PLASMA FRESCO CONGELADO,PIC:")});
        QString saida;
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
            // PC now finds component 4, and PIC the new component 16, one above the greatest code.
            // The total is 12 after both runs, so the second run does not add the component again.
            QCOMPARE(consultaArquivo(arquivo, {tipos, QStringLiteral("SELECT COUNT(*) FROM COMPONENTE_SANGUINEO")},
                                     nullptr),
                     (QStringList{QStringLiteral("PC:4 PLASMA NORMAL,PFC:3 PLASMA FRESCO CONGELADO,PIC:16 PLASMA "
                                                 "ISENTO DE CRIOPRECIPITADO"),
                                  QStringLiteral("12")}));
        }
        // The generator was moved on past 16, so the next component a user adds gets 17 and does
        // not collide with the one the upgrade made.
        QCOMPARE(consultaArquivo(arquivo, {QStringLiteral("SELECT GEN_ID(COMPONENTE_SANGUINEO_GEN, 1) FROM "
                                                          "RDB$DATABASE")},
                                 nullptr),
                 QStringList{QStringLiteral("17")});
    }

    // A donor inserted without a registration gets the next number of its
    // year; one typed is kept and never given again. A reception whose save
    // is still open holds up no other, and a number not saved is skipped.
    void donorRegistrationIsTheYearsNextNumber()
    {
        QSqlDatabase d = db(QStringLiteral("Zelbo.fdb"));
        // A second connection to the same file plays the part of another reception desk. It needs
        // a name of its own, because db() already uses the file name.
        QSqlDatabase outra = QSqlDatabase::cloneDatabase(d, QStringLiteral("Zelbo.fdb, outra"));
        QVERIFY2(outra.open(), qPrintable(outra.lastError().text()));
        // Registrations carry the year in two digits, so 2026 is 26.
        const int ano = QDate::currentDate().year() % 100;
        // Gives number and year as one text, for instance 501.26. It takes the connection as an
        // argument because an uncommitted donor can be seen only on the one that inserted it.
        const auto registro = [](QSqlDatabase c, int codigo) {
            return scalar(c, QStringLiteral("SELECT CODIGO_NR || '.' || CODIGO_ANO FROM DOADOR WHERE CODIGO = %1")
                                 .arg(codigo)).toString();
        };
        QString e;
        // A typed number 500 is committed and so becomes the greatest of the year; the next donor
        // has to get 501.
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) "
                                        "VALUES (730, 'DIGITADO', 500, %1)").arg(ano), &e),
                 qPrintable(e));
        // This insert is deliberately left uncommitted while the other connection goes on working.
        QVERIFY(outra.transaction());
        QVERIFY2(exec(outra, QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (731, 'EM ABERTO')"), &e),
                 qPrintable(e));
        QCOMPARE(registro(outra, 731), QStringLiteral("501.%1").arg(ano));
        // Has to succeed at once, without waiting for the open transaction, and to get 502, since
        // 501 is already given even though nobody else can see it yet.
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (732, 'AO MESMO TEMPO')"), &e),
                 qPrintable(e));
        QCOMPARE(registro(d, 732), QStringLiteral("502.%1").arg(ano));
        // The other desk gives up. Number 501 stays unused.
        QVERIFY(outra.rollback());
        // Year 3 is typed without a number. Each year counts by itself, so the donor becomes 1.3
        // and the current year's sequence is not touched.
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_ANO) VALUES (733, 'ANO DIGITADO', 3)"),
                      &e),
                 qPrintable(e));
        QVERIFY2(exec(d, QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (734, 'DEPOIS')"), &e), qPrintable(e));
        QCOMPARE(registro(d, 730), QStringLiteral("500.%1").arg(ano));
        QCOMPARE(registro(d, 733), QStringLiteral("1.3"));
        // 503 follows 502: neither the rolled back 501 nor the donor of year 3 has an effect on
        // it.
        QCOMPARE(registro(d, 734), QStringLiteral("503.%1").arg(ano));
        outra.close();
        // Lets go of the handle, so that removeDatabase finds the connection unused.
        outra = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("Zelbo.fdb, outra"));
        // These inserts were committed without a surrounding transaction, so the donors are
        // deleted by hand for the sake of later slots.
        QVERIFY(exec(d, QStringLiteral("DELETE FROM DOADOR WHERE CODIGO BETWEEN 730 AND 734")));
    }

    // A main database made before the registrations were given gets them
    // from db/upgrade: each donor without one, numbered in the year of his
    // first donation (this year without one) after the greatest number the
    // year holds. Running it again changes nothing; the next donor follows.
    void upgradeNumbersDonorsWithoutRegistration()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.path() + QStringLiteral("/Zelbo.fdb");
        QString antes = TestEnv::mainSchema();
        // Each donor stands for one case. Donor 2 has a donation of 2010 with a higher code than
        // the one of 2011, so the first has to be found by date. Donor 3 has number 0, which
        // counts as none. Donor 4 has a year but no number, and donor 5 has no donation.
        for (const char *linha :
             {"INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (1, 'SETE', 7, 10)",
              "INSERT INTO DOADOR (CODIGO, NOME) VALUES (2, 'DUAS DOACOES')",
              "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) VALUES (1, 2, '2011-01-01', 'Encerrada', 1)",
              "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) VALUES (2, 2, '2010-05-01', 'Encerrada', 1)",
              "INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR) VALUES (3, 'ZERO', 0)",
              "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, RECEPTOR) VALUES (3, 3, '2010-07-01', 'Encerrada', 1)",
              "INSERT INTO DOADOR (CODIGO, NOME, CODIGO_ANO) VALUES (4, 'ANO DIGITADO', 11)",
              "INSERT INTO DOADOR (CODIGO, NOME) VALUES (5, 'SEM DOACAO')"})
            antes += QString::fromLatin1(linha) + QStringLiteral(";\n");
        TestEnv::createDatabase(arquivo, antes);
        const QString registros = QStringLiteral(
            "SELECT LIST(R, ' ') FROM (SELECT CODIGO || ':' || CODIGO_NR || '.' || CODIGO_ANO AS R FROM DOADOR "
            "ORDER BY CODIGO)");
        const QString ano = QString::number(QDate::currentDate().year() % 100);
        // Donor 1 keeps 7.10. Donors 2 and 3 follow in the year 2010 with 8 and 9, donor 4 starts
        // the year 11 with 1, and donor 5 starts the current year with 1.
        const QString esperado = QStringLiteral("1:7.10 2:8.10 3:9.10 4:1.11 5:1.") + ano;
        QString saida;
        // The second run must leave the numbers as they are, since by then no donor is without
        // one.
        for (int vez = 0; vez < 2; ++vez) {
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
            QCOMPARE(consultaArquivo(arquivo, {registros}, nullptr), QStringList{esperado});
        }
        // The greatest number of the year 10 is now 9, so a new donor of that year gets 10. This
        // shows that the counter of the database follows on from the numbers the upgrade gave.
        QCOMPARE(consultaArquivo(arquivo,
                                 {QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_ANO) VALUES (6, 'NOVO', 10)"),
                                  QStringLiteral("SELECT CODIGO_NR FROM DOADOR WHERE CODIGO = 6")},
                                 nullptr),
                 (QStringList{QStringLiteral("ok"), QStringLiteral("10")}));
    }

    // Checks the administrator's hash both with libsodium directly and through the program's own
    // function, so that db/create and the login agree on how a password is hashed.
    void adminPasswordVerifies()
    {
        // libsodium has to be initialised before use. It answers 1 when that was already done, so
        // only a negative value is an error.
        QVERIFY(sodium_init() >= 0);
        const QByteArray hash = scalar(db(QStringLiteral("Kq.fdb")),
                                       QStringLiteral("SELECT SENHA FROM USUARIO WHERE CODIGO = 1"))
                                    .toString().toLatin1();
        // The hash text states its own method and cost: Argon2id with 65536 KiB of memory, two
        // passes and one lane. Verification reads them from this prefix.
        QVERIFY(hash.startsWith("$argon2id$v=19$m=65536,t=2,p=1$"));
        // Hashed as the program hashes a typed password: trimmed, in capitals.
        const QByteArray right = SenhaUsuario::NormalizaSenha(QString::fromLatin1(TestEnv::adminPassword)).toUtf8();
        QCOMPARE(crypto_pwhash_str_verify(hash.constData(), right.constData(), size_t(right.size())), 0);
        // The same password with leading blanks and in small letters has to be accepted, because
        // ConfereSenha brings it to the normal form first.
        QVERIFY(SenhaUsuario::ConfereSenha(QStringLiteral("  ") + QString::fromLatin1(TestEnv::adminPassword).toLower(),
                                           QString::fromLatin1(hash)));
        const QByteArray wrong = right + "x";
        // One more character is enough to be refused. libsodium answers 0 for a match and -1
        // otherwise.
        QCOMPARE(crypto_pwhash_str_verify(hash.constData(), wrong.constData(), size_t(wrong.size())), -1);
        // The stored text must not contain the password itself.
        QVERIFY(!hash.contains(right));
    }

    // Runs db/create on a directory where one of the databases is missing: it has to make that one
    // and leave the others as they are.
    void createLeavesExistingDatabases()
    {
        QTemporaryDir dir;
        TestEnv::copyAllDatabases(dir.path());
        // The modification times serve as evidence that a file was not written to.
        QMap<QString, QDateTime> before;
        for (const QFileInfo &fi : QDir(dir.path()).entryInfoList(QDir::Files))
            before.insert(fi.fileName(), fi.lastModified());
        // Removed after the times were taken, so the number of files before includes it.
        QFile::remove(dir.path() + QStringLiteral("/ZelboFoto.fdb"));
        QString out;
        // No password at hand: the security database exists, so none is needed.
        QCOMPARE(runCreate(dir.path(), &out), 0);
        QVERIFY2(out.contains(QStringLiteral("bancos criados em")) && out.contains(QStringLiteral("ZelboFoto.fdb")),
                 qPrintable(out));
        // With nothing missing, a further run succeeds and says that nothing was created.
        QVERIFY2(runCreate(dir.path(), &out) == 0 && out.contains(QStringLiteral("nada foi criado")), qPrintable(out));
        const QFileInfoList after = QDir(dir.path()).entryInfoList(QDir::Files);
        // The same number as at the start: the missing file is back and no other file was left
        // beside it.
        QCOMPARE(after.size(), before.size());
        for (const QFileInfo &fi : after) {
            // The recreated file is left out, since its time is bound to differ.
            if (fi.fileName() != QLatin1String("ZelboFoto.fdb"))
                QCOMPARE(fi.lastModified(), before.value(fi.fileName()));
        }
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/ZelboFoto.fdb")));
    }

    // Databases copied from the cache are whole, with an administrator's hash
    // of their own, and their commits wait for the disk, as a site's must
    // (the cache makes them without).
    void createCopiesFromCache()
    {
        // The cache and the target are separate directories. The one for the cache is used only
        // when the environment names none.
        QTemporaryDir cache, dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A cache the test run already uses saves building one here.
        if (!env.contains(QStringLiteral("ZELBO_DB_CACHE")))
            env.insert(QStringLiteral("ZELBO_DB_CACHE"), cache.path());
        // A new security database is made in this run, so the administrator's password has to be
        // at hand.
        env.insert(QStringLiteral("ZELBO_ADMIN_PASSWORD"), QString::fromLatin1(TestEnv::adminPassword));
        QString out;
        QCOMPARE(runCreate(dir.path(), &out, env), 0);
        // Hidden files are listed as well, so that temporary files left behind by the script would
        // also make the comparison fail.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(files, QStringList({"Kq.fdb", "KqCep.fdb", "Zelbo.fdb", "ZelboFoto.fdb", "ZelboTeste.fdb"}));
        QByteArray hash;
        {
            // The block keeps the handle from outliving its use, as removeDatabase follows. The
            // file is opened directly because db() looks in mDir only.
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("cache"));
            d.setDatabaseName(dir.path() + QStringLiteral("/Kq.fdb"));
            d.setUserName(QStringLiteral("SYSDBA"));
            QVERIFY2(d.open(), qPrintable(d.lastError().text()));
            hash = scalar(d, QStringLiteral("SELECT SENHA FROM USUARIO WHERE CODIGO = 1")).toString().toLatin1();
            QCOMPARE(scalar(d, QStringLiteral("SELECT COUNT(*) FROM MODULO_SISTEMA")).toInt(), 151);
            d.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cache"));
        QVERIFY(SenhaUsuario::ConfereSenha(QString::fromLatin1(TestEnv::adminPassword), QString::fromLatin1(hash)));
        // The password is the same in both databases, but each hash has a random salt of its own.
        // Equal hashes would mean that one was stored in the cache and copied.
        QVERIFY(hash != scalar(db(QStringLiteral("Kq.fdb")),
                               QStringLiteral("SELECT SENHA FROM USUARIO WHERE CODIGO = 1")).toString().toLatin1());
        QCOMPARE(semEscritaForcada(dir.path()), QStringList());
    }

    // isql reads the scripts in the locale's character set: a shell with
    // the C locale (a server's, a cron job's) must not drop the accents of
    // the seeded registers or the shipped municipalities. Made so, without
    // the cache, the databases' commits wait for the disk too.
    void createUnderCLocaleKeepsAccents()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = envWithoutPassword();
        // Without a cache the script has to read the SQL texts itself, which is where the
        // character set matters.
        env.remove(QStringLiteral("ZELBO_DB_CACHE"));
        // LC_ALL takes precedence over LANG and the other locale variables, so the C locale
        // applies whatever the shell running the tests has set.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.insert(QStringLiteral("ZELBO_ADMIN_PASSWORD"), QString::fromLatin1(TestEnv::adminPassword));
        QString out;
        QVERIFY2(runCreate(dir.path(), &out, env) == 0, qPrintable(out));
        QStringList erros;
        const QStringList r = consultaArquivo(
            dir.path() + QStringLiteral("/Zelbo.fdb"),
            {QStringLiteral("SELECT VALOR FROM LIST_SOURCE WHERE ITEM = 'CATEGORIA' AND VALOR STARTING WITH 'VO'"),
             QStringLiteral("SELECT NOME FROM MUNICIPIO_SHT WHERE CODIGO = 3550308")},
            &erros);
        // One word from the seeded lists and one from the municipalities, each with an accent that
        // would be lost or garbled if the script were read in the wrong character set.
        QCOMPARE(r, QStringList({QStringLiteral("VO - Voluntário"), QStringLiteral("São Paulo")}));
        QCOMPARE(semEscritaForcada(dir.path()), QStringList());
    }

    // Employee 1, whom admin is linked to, is the person who uses it:
    // db/create names him as told, in both main databases, and owes no
    // warning that he is nobody; without a name (and no terminal to ask on)
    // it refuses, making nothing.
    void createNamesTheAdministrator()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELBO_ADMIN_PASSWORD"), QString::fromLatin1(TestEnv::adminPassword));
        // The variable may be set where the tests run, so it is taken out to bring about the
        // refusal.
        env.remove(QStringLiteral("ZELBO_ADMIN_NOME"));
        QString out;
        QVERIFY(runCreate(dir.path(), &out, env) != 0);
        QVERIFY2(out.contains(QStringLiteral("dê o nome dela em --admin-nome NOME (ou ZELBO_ADMIN_NOME)")),
                 qPrintable(out));
        // The refusal has to come before any file is made. A half-made set would be taken for
        // existing databases by the next run.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // The name has blanks at both ends, two in the middle, an apostrophe and an accent. It has
        // to be stored trimmed, with a single blank between the words, and the apostrophe must not
        // end the SQL text it is put into.
        env.insert(QStringLiteral("ZELBO_ADMIN_NOME"), QStringLiteral("  Maria  d'Ávila "));
        QVERIFY2(runCreate(dir.path(), &out, env) == 0, qPrintable(out));
        // The real database and the one for practice are both made by this run, and both have to
        // bear the name.
        for (const char *banco : {"Zelbo.fdb", "ZelboTeste.fdb"}) {
            QStringList erros;
            // The second query counts the warnings that have not yet been given; with a name
            // supplied there must be none.
            const QStringList r = consultaArquivo(
                dir.path() + QLatin1Char('/') + QLatin1String(banco),
                {QStringLiteral("SELECT NOME FROM FUNCIONARIO WHERE CODIGO = 1"),
                 QStringLiteral("SELECT COUNT(*) FROM AVISO_ADMINISTRADOR WHERE DADO_EM IS NULL")},
                &erros);
            QCOMPARE(r, QStringList({QStringLiteral("Maria d'Ávila"), QStringLiteral("0")}));
        }
    }

    // Uses the default environment of runCreate, which has no password. The script has to fail,
    // name the variable that is missing and leave the directory empty.
    void createRefusesWithoutPassword()
    {
        QTemporaryDir dir;
        QString out;
        QVERIFY(runCreate(dir.path(), &out) != 0);
        QVERIFY2(out.contains(QLatin1String("ZELBO_ADMIN_PASSWORD")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("precisa da senha do administrador")), qPrintable(out));
        // Nothing may be left, hidden files included, so that a later run with a password starts
        // from an empty directory.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

// Supplies a main function with a QCoreApplication, so the tests need no display. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_Schema.moc"
