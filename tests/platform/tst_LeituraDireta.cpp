#include "platform/db/DbConnection.h"
#include "platform/db/LeituraDireta.h"
#include "platform/db/Recordset.h"
#include "tests/support/TestEnv.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLocale>
#include <QTest>
#include <QThread>

#include <ibase.h>

/** Reads outside a transaction go through one read-only transaction per
 *  connection, not a read-write transaction each: the values, nulls and
 *  errors they give are the driver's, they see what others committed, and a
 *  select that writes still runs. */
class tst_LeituraDireta : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    QString mPath;
    DbConnection a;
    DbConnection b;
    QVariant mIdA;
    QVariant mIdB;
    DbConnection mNumeros;     // on a database db/create made
    DbConnection mNumerosOutra;

    // What the driver itself gives for the first column of sql.
    QVariant peloDriver(const QString &sql, const QVariantList &params = {}, QString *erro = nullptr)
    {
        QSqlQuery q(a.database());
        q.setForwardOnly(true);
        const bool preparada = q.prepare(sql);
        for (const QVariant &p : params)
            q.addBindValue(p);
        if (!preparada || !q.exec() || !q.next()) {
            if (erro)
                *erro = q.lastError().databaseText() + QLatin1Char('|') + q.lastError().nativeErrorCode();
            return QVariant();
        }
        return q.value(0);
    }

    qint64 proximaTransacao()
    {
        return b.scalar(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE")).toLongLong();
    }

private slots:
    void initTestCase()
    {
        mPath = mDir.path() + QStringLiteral("/t.fdb");
        TestEnv::createDatabase(mPath, QStringLiteral(
            "CREATE TABLE T (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), SIGLA CHAR(3), "
            "DIA DATE, MOMENTO TIMESTAMP, HORA TIME, VALOR NUMERIC(9,2), GRANDE NUMERIC(18,4), "
            "PEQUENO NUMERIC(4,1), DUPLO DOUBLE PRECISION, CURTO FLOAT, MINI SMALLINT, BIG BIGINT, "
            "TEXTO BLOB SUB_TYPE TEXT, FOTO BLOB, SIM BOOLEAN);\n"
            "CREATE TABLE LOG_LEITURA (N INTEGER);\n"
            "CREATE TABLE CABE (ID INTEGER NOT NULL PRIMARY KEY, CHAVE INTEGER DEFAULT 0 NOT NULL, DOIS VARCHAR(2), "
            "LATIM VARCHAR(2) CHARACTER SET ISO8859_1, INTEIRO INTEGER, PEQUENO SMALLINT, VALOR NUMERIC(9,2), "
            "GRANDE BIGINT, DIA DATE);\n"
            "INSERT INTO CABE VALUES (0, 0, '', '', 0, 0, 0, 0, NULL);\n"
            "CREATE TABLE VAZIOS (CODIGO INTEGER, NOME VARCHAR(10), DIA DATE, MOMENTO TIMESTAMP, HORA TIME);\n"
            "INSERT INTO VAZIOS VALUES (1, '', '1858-11-17', '1858-11-17 00:00:00', '00:00:00');\n"
            "INSERT INTO VAZIOS (CODIGO) VALUES (2);\n"
            "CREATE SEQUENCE G_LEITURA;\n"
            "SET TERM ^ ;\n"
            "CREATE PROCEDURE ANOTA (N INTEGER) RETURNS (TOTAL INTEGER) AS BEGIN "
            "INSERT INTO LOG_LEITURA VALUES (:N); SELECT COUNT(*) FROM LOG_LEITURA INTO :TOTAL; SUSPEND; END^\n"
            "CREATE PROCEDURE AGORA_DE (N INTEGER) RETURNS (T TIMESTAMP) AS BEGIN T = CURRENT_TIMESTAMP; SUSPEND; END^\n"
            "CREATE PROCEDURE AGORA_SEM RETURNS (T TIMESTAMP) AS BEGIN T = CURRENT_TIMESTAMP; SUSPEND; END^\n"
            "CREATE FUNCTION AGORA RETURNS TIMESTAMP AS BEGIN RETURN LOCALTIMESTAMP; END^\n"
            "SET TERM ; ^\n"
            "CREATE TABLE HORA_CALCULADA (ID INTEGER, T COMPUTED BY (CURRENT_TIMESTAMP));\n"
            "INSERT INTO HORA_CALCULADA (ID) VALUES (1);\n"
            "CREATE VIEW HORA_VISTA (T) AS SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE;\n"
            "CREATE VIEW HORA_DA_FUNCAO (T) AS SELECT AGORA() FROM RDB$DATABASE;\n"
            "INSERT INTO T VALUES (1, 'João D''Ávila', 'AB', '2024-02-29', '2025-01-02 03:04:05.678', "
            "'13:14:15.5', 1234.56, 123456789.1234, -12.3, 0.1, 2.5, -7, 5000000000, "
            "'texto é longo', x'00FF10', TRUE);\n"
            "INSERT INTO T (CODIGO) VALUES (2);\n"));
        QVERIFY(a.open(TestEnv::dono(mPath)));
        QVERIFY(b.open(TestEnv::dono(mPath)));
        mIdA = a.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        mIdB = b.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    }

    /** Turns the event loop until desk holds no transaction on the server,
     *  as a third connection sees it: the moment its reads ended, waited
     *  for instead of guessed. */
    bool leiturasAcabaram(DbConnection &desk)
    {
        DbConnection monitor;
        if (!monitor.open(TestEnv::dono(mPath)))
            return false;
        const QVariant id = &desk == &a ? mIdA : mIdB;
        return TestEnv::ate([&] {
            // A read of its own each time: the monitor's tables are a snapshot per transaction.
            monitor.endReadTransaction();
            return monitor.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = ?"),
                                  {id}).toInt() == 0;
        });
    }

    void valoresComoODriver_data()
    {
        QTest::addColumn<QString>("coluna");
        for (const char *c : {"CODIGO", "NOME", "SIGLA", "DIA", "MOMENTO", "HORA", "VALOR", "GRANDE", "PEQUENO",
                              "DUPLO", "CURTO", "MINI", "BIG", "TEXTO", "FOTO", "SIM", "COUNT(*)", "NOME || '!'",
                              "CAST(NULL AS INTEGER)", "CAST(VALOR AS VARCHAR(20))", "VALOR * 2",
                              "CAST(1 AS CHAR(1) CHARACTER SET OCTETS)"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void valoresComoODriver()
    {
        QFETCH(QString, coluna);
        for (int codigo : {1, 2}) {
            const QString sql = QStringLiteral("SELECT %1 FROM T WHERE CODIGO = ?").arg(coluna);
            if (coluna.startsWith(QLatin1String("COUNT")))
                continue;
            bool ok = false;
            const QVariant direto = a.scalar(sql, {codigo}, &ok);
            QVERIFY2(ok, qPrintable(a.lastError()));
            const QVariant driver = peloDriver(sql, {codigo});
            QCOMPARE(direto.metaType(), driver.metaType());
            QCOMPARE(direto.isNull(), driver.isNull());
            QCOMPARE(direto, driver);
        }
        // The record set reads the same as inside a transaction, where the driver reads.
        const QString sql = QStringLiteral("SELECT %1 FROM T ORDER BY 1").arg(coluna);
        const RecordsetPtr fora = a.openRecordset(sql);
        QVERIFY2(fora, qPrintable(a.lastError()));
        QVERIFY(a.BeginTrans());
        const RecordsetPtr dentro = a.openRecordset(sql);
        QVERIFY(a.RollbackTrans());
        QVERIFY(dentro);
        QCOMPARE(fora->RecordCount(), dentro->RecordCount());
        QCOMPARE(fora->Fields(0).Type(), dentro->Fields(0).Type());
        QCOMPARE(fora->Fields(0).DefinedSize(), dentro->Fields(0).DefinedSize());
        for (fora->MoveFirst(), dentro->MoveFirst(); !fora->Eof(); fora->MoveNext(), dentro->MoveNext())
            QCOMPARE(fora->Fields(0).Value(), dentro->Fields(0).Value());
    }

    // A NUMERIC reads as the number its digits write: 277.78 is 277.78, not
    // 27778 times a hundredth (277.78000000000003, which a book then prints),
    // whatever integer the database keeps it in, outside a transaction and
    // in one.
    void decimalComoEscrito_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("escrito");
        QTest::newRow("277.78 em NUMERIC(9,2)") << "NUMERIC(9,2)" << "277.78";
        QTest::newRow("0.07 em NUMERIC(9,2)") << "NUMERIC(9,2)" << "0.07";
        QTest::newRow("-1.15 em NUMERIC(9,2)") << "NUMERIC(9,2)" << "-1.15";
        QTest::newRow("1234.56 em NUMERIC(9,2)") << "NUMERIC(9,2)" << "1234.56";
        QTest::newRow("0.3 em NUMERIC(4,1)") << "NUMERIC(4,1)" << "0.3";
        QTest::newRow("4.35 em NUMERIC(18,2)") << "NUMERIC(18,2)" << "4.35";
        QTest::newRow("8.2151 em NUMERIC(18,4)") << "NUMERIC(18,4)" << "8.2151";
    }
    void decimalComoEscrito()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, escrito);
        const QString sql = QStringLiteral("SELECT CAST(%1 AS %2) FROM RDB$DATABASE").arg(escrito, tipo);
        const auto comoTexto = [](const QVariant &v) {
            return QLocale::c().toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        };
        bool ok = false;
        const QVariant direto = a.scalar(sql, {}, &ok);
        QVERIFY2(ok, qPrintable(a.lastError()));
        QCOMPARE(comoTexto(direto), escrito);
        for (const bool transacao : {false, true}) {
            if (transacao)
                QVERIFY(a.BeginTrans());
            const RecordsetPtr rs = a.openRecordset(sql);
            if (transacao)
                QVERIFY(a.RollbackTrans());
            QVERIFY2(rs && !rs->Eof(), qPrintable(a.lastError()));
            rs->MoveFirst();
            QCOMPARE(comoTexto(rs->value(0)), escrito);
        }
    }

    void textoComoGuardado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("marca de ordem no início") << QStringLiteral("\uFEFFNEG");
        QTest::newRow("marca de ordem só") << QStringLiteral("\uFEFF");
        QTest::newRow("marca de ordem no fim") << QStringLiteral("NEG\uFEFF");
        QTest::newRow("espaço de largura zero") << QStringLiteral("\u200BNEG");
        QTest::newRow("acentos") << QStringLiteral("Não reagente");
    }

    // Every character stored is read back, a leading byte order mark
    // included: read alone, in a transaction, into a record set, from a
    // text column and a text blob.
    void textoComoGuardado()
    {
        QFETCH(QString, texto);
        QVERIFY2(a.Execute(QStringLiteral("INSERT INTO T (CODIGO, NOME, TEXTO) VALUES (50, ?, ?)"), {texto, texto}),
                 qPrintable(a.lastError()));
        auto apaga = qScopeGuard([&] { a.Execute(QStringLiteral("DELETE FROM T WHERE CODIGO=50")); });
        const QString sql = QStringLiteral("SELECT NOME, TEXTO FROM T WHERE CODIGO=50");
        QCOMPARE(a.scalar(sql).toString(), texto);
        const RecordsetPtr rs = a.openRecordset(sql);
        QVERIFY(rs && !rs->Eof());
        rs->MoveFirst();
        QCOMPARE(rs->value(0).toString(), texto);
        QCOMPARE(rs->value(1).toString(), texto);
        QVERIFY(a.BeginTrans());
        const QVariant naTransacao = a.scalar(sql);
        a.RollbackTrans();
        QCOMPARE(naTransacao.toString(), texto);
    }

    void parametrosDeCadaTipo_data()
    {
        QTest::addColumn<QString>("condicao");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<int>("codigo");
        QTest::newRow("texto acentuado") << "NOME = ?" << QVariant(QStringLiteral("João D'Ávila")) << 1;
        QTest::newRow("char") << "SIGLA = ?" << QVariant(QStringLiteral("AB")) << 1;
        QTest::newRow("inteiro em texto") << "CODIGO = ?" << QVariant(QStringLiteral("1")) << 1;
        QTest::newRow("data") << "DIA = ?" << QVariant(QDate(2024, 2, 29)) << 1;
        QTest::newRow("momento com ms") << "MOMENTO = ?"
                                        << QVariant(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 678))) << 1;
        QTest::newRow("hora") << "HORA = ?" << QVariant(QTime(13, 14, 15, 500)) << 1;
        QTest::newRow("numeric") << "VALOR = ?" << QVariant(1234.56) << 1;
        QTest::newRow("bigint") << "BIG = ?" << QVariant(qlonglong(5000000000)) << 1;
        QTest::newRow("booleano") << "SIM = ?" << QVariant(true) << 1;
        QTest::newRow("nulo") << "CAST(? AS VARCHAR(5)) IS NULL AND NOME IS NULL" << QVariant() << 2;
        QTest::newRow("data em timestamp") << "CAST(MOMENTO AS DATE) = ?" << QVariant(QDate(2025, 1, 2)) << 1;
    }
    void parametrosDeCadaTipo()
    {
        QFETCH(QString, condicao);
        QFETCH(QVariant, valor);
        QFETCH(int, codigo);
        const QString sql = QStringLiteral("SELECT CODIGO FROM T WHERE ") + condicao;
        bool ok = false;
        QCOMPARE(a.scalar(sql, {valor}, &ok), QVariant(codigo));
        QVERIFY2(ok, qPrintable(a.lastError()));
        QCOMPARE(peloDriver(sql, {valor}), QVariant(codigo));
        const RecordsetPtr rs = a.openRecordset(sql, {valor});
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 1);
    }

    // A value Qt's driver binds as NULL (a null text, date or bytes, an
    // invalid time or moment, though the QVariant holding it is not null)
    // is NULL here too: not '', not day zero, not midnight.
    void nulosComoODriver_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("valor");
        const QString onde = QStringLiteral("SELECT LIST(CODIGO) FROM VAZIOS WHERE ");
        QTest::newRow("texto nulo, =") << onde + "NOME = ?" << QVariant(QString());
        QTest::newRow("texto nulo, not distinct") << onde + "NOME IS NOT DISTINCT FROM ?" << QVariant(QString());
        QTest::newRow("texto vazio, =") << onde + "NOME = ?" << QVariant(QStringLiteral(""));
        QTest::newRow("bytes nulos") << onde + "NOME IS NOT DISTINCT FROM ?" << QVariant(QByteArray());
        QTest::newRow("data nula") << onde + "DIA IS NOT DISTINCT FROM ?" << QVariant(QDate());
        QTest::newRow("data nula, =") << onde + "DIA = ?" << QVariant(QDate());
        QTest::newRow("momento nulo") << onde + "MOMENTO IS NOT DISTINCT FROM ?" << QVariant(QDateTime());
        QTest::newRow("momento sem data") << onde + "MOMENTO IS NOT DISTINCT FROM ?"
                                          << QVariant(QDateTime(QDate(), QTime(0, 0)));
        QTest::newRow("hora nula") << onde + "HORA IS NOT DISTINCT FROM ?" << QVariant(QTime());
        QTest::newRow("hora inválida") << onde + "HORA IS NOT DISTINCT FROM ?" << QVariant(QTime(25, 0));
        QTest::newRow("cast de data nula") << "SELECT CAST(? AS DATE) FROM RDB$DATABASE" << QVariant(QDate());
        QTest::newRow("cast de momento nulo") << "SELECT CAST(? AS TIMESTAMP) FROM RDB$DATABASE" << QVariant(QDateTime());
        QTest::newRow("cast de hora nula") << "SELECT CAST(? AS TIME) FROM RDB$DATABASE" << QVariant(QTime());
        QTest::newRow("cast de texto nulo") << "SELECT CAST(? AS VARCHAR(5)) FROM RDB$DATABASE" << QVariant(QString());
        QTest::newRow("texto nulo em inteiro") << "SELECT COALESCE(CAST(? AS INTEGER), -1) FROM RDB$DATABASE"
                                               << QVariant(QString());
    }
    void nulosComoODriver()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, valor);
        // The driver reads inside a transaction of the connection's own.
        QVERIFY(a.BeginTrans());
        bool okDriver = false;
        const QVariant driver = a.scalar(sql, {valor}, &okDriver);
        const QString erroDriver = a.lastError();
        const RecordsetPtr rsDriver = a.openRecordset(sql, {valor});
        QVERIFY(a.RollbackTrans());
        QVERIFY2(okDriver && rsDriver, qPrintable(erroDriver));

        bool ok = false;
        const QVariant direto = a.scalar(sql, {valor}, &ok);
        QVERIFY2(ok, qPrintable(a.lastError()));
        QCOMPARE(direto.isNull(), driver.isNull());
        QCOMPARE(direto, driver);
        const RecordsetPtr rs = a.openRecordset(sql, {valor});
        QVERIFY2(rs, qPrintable(a.lastError()));
        QCOMPARE(rs->RecordCount(), rsDriver->RecordCount());
        if (rs->RecordCount() > 0)
            QCOMPARE(rs->Fields(0).Value(), rsDriver->Fields(0).Value());
    }

    // Values converted to the place they go to give what the driver gives;
    // a text that is no number where one goes is refused instead of read as
    // 0 (valorQueNaoCabe).
    void valoresQueNaoCabem_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<bool>("recusado");
        QTest::newRow("vazio em inteiro") << "SELECT COUNT(*) FROM T WHERE CODIGO = ?" << QVariant(QString()) << false;
        QTest::newRow("letras em inteiro") << "SELECT COUNT(*) FROM T WHERE CODIGO = ?" << QVariant(QStringLiteral("1a"))
                                           << true;
        QTest::newRow("vírgula antes do ponto em numeric") << "SELECT COUNT(*) FROM T WHERE VALOR = ?"
                                                           << QVariant(QStringLiteral("1,234.56")) << true;
        QTest::newRow("ponto em numeric") << "SELECT COUNT(*) FROM T WHERE VALOR = ?"
                                          << QVariant(QStringLiteral("1234.56")) << false;
        QTest::newRow("real em inteiro") << "SELECT COUNT(*) FROM T WHERE CODIGO = ?" << QVariant(1.4) << false;
        QTest::newRow("texto longo") << "SELECT COUNT(*) FROM T WHERE SIGLA = ?" << QVariant(QStringLiteral("ABCDEFGH"))
                                     << true;
        QTest::newRow("acento cortado") << "SELECT COUNT(*) FROM T WHERE SIGLA = ?" << QVariant(QStringLiteral("ÁÉÍÓÚ"))
                                        << true;
        QTest::newRow("data em texto") << "SELECT COUNT(*) FROM T WHERE DIA = ?" << QVariant(QStringLiteral("2024-02-29"))
                                       << false;
        QTest::newRow("número em texto") << "SELECT COUNT(*) FROM T WHERE NOME = ?" << QVariant(12) << false;
    }
    void valoresQueNaoCabem()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, valor);
        QFETCH(bool, recusado);
        QString erroDriver;
        const QVariant driver = peloDriver(sql, {valor}, &erroDriver);
        bool ok = false;
        const QVariant direto = a.scalar(sql, {valor}, &ok);
        if (recusado) {
            QVERIFY(!ok);
            QVERIFY(!a.lastError().isEmpty());
            return;
        }
        QCOMPARE(ok, erroDriver.isEmpty());
        QCOMPARE(direto, driver);
    }

    // A value that does not fit where it goes is refused, saying so, on
    // every path: the save (a statement on its own and in a transaction)
    // stores nothing changed and the read finds nothing it was not asked
    // for (the row of key 0 stands for what a value cut or wrapped round
    // would find). A null is NULL on every path.
    void valorQueNaoCabe_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QVariant>("guardado");
        QTest::addColumn<QString>("recusa"); // part of the message; empty when it fits
        QTest::addColumn<int>("achadas");    // by a read of the column = valor; -1 refused
        const QVariant nada;
        QTest::newRow("três de 3 bytes em VARCHAR(2)") << "DOIS" << QVariant(QStringLiteral("€€€")) << nada << "€€€" << -1;
        QTest::newRow("CJK em VARCHAR(2)") << "DOIS" << QVariant(QStringLiteral("漢字漢")) << nada << "漢字漢" << -1;
        QTest::newRow("dois de 3 bytes em VARCHAR(2)") << "DOIS" << QVariant(QStringLiteral("€€"))
                                                       << QVariant(QStringLiteral("€€")) << "" << 0;
        QTest::newRow("três letras em VARCHAR(2)") << "DOIS" << QVariant(QStringLiteral("abc")) << nada << "abc" << -1;
        QTest::newRow("dois acentos em latim") << "LATIM" << QVariant(QStringLiteral("ÁÉ"))
                                               << QVariant(QStringLiteral("ÁÉ")) << "" << 0;
        QTest::newRow("três acentos em latim") << "LATIM" << QVariant(QStringLiteral("ÁÉÍ")) << nada << "ÁÉÍ" << -1;
        QTest::newRow("3 bilhões em INTEGER") << "INTEIRO" << QVariant(3000000000LL) << nada << "3000000000" << -1;
        QTest::newRow("maior INTEGER") << "INTEIRO" << QVariant(2147483647) << QVariant(2147483647) << "" << 0;
        QTest::newRow("70 mil em SMALLINT") << "PEQUENO" << QVariant(70000) << nada << "70000" << -1;
        QTest::newRow("menor SMALLINT") << "PEQUENO" << QVariant(-32768) << QVariant(-32768) << "" << 0;
        QTest::newRow("10^12 em NUMERIC(9,2)") << "VALOR" << QVariant(1e12) << nada << "1000000000000" << -1;
        QTest::newRow("maior NUMERIC(9,2)") << "VALOR" << QVariant(9999999.99) << QVariant(9999999.99) << "" << 0;
        // Its INTEGER would hold it, but the column declares nine digits.
        QTest::newRow("maior do INTEGER em NUMERIC(9,2)") << "VALOR" << QVariant(21474836.47) << nada << "a 9999999,99"
                                                         << 0;
        QTest::newRow("10^19 em BIGINT") << "GRANDE" << QVariant(1e19) << nada << "10000000000000000000" << -1;
        QTest::newRow("vírgula em NUMERIC") << "VALOR" << QVariant(QStringLiteral("1,5")) << QVariant(1.5) << "" << 0;
        QTest::newRow("ponto depois da vírgula em NUMERIC") << "VALOR" << QVariant(QStringLiteral("1,5.3")) << nada
                                                            << "1,5.3" << -1;
        QTest::newRow("vírgula em INTEGER") << "INTEIRO" << QVariant(QStringLiteral("12,5")) << nada << "12,5" << -1;
        QTest::newRow("letras em INTEGER") << "INTEIRO" << QVariant(QStringLiteral("12a")) << nada << "12a" << -1;
        QTest::newRow("ponto em NUMERIC") << "VALOR" << QVariant(QStringLiteral("12.5")) << QVariant(12.5) << "" << 0;
        QTest::newRow("inteiro em texto") << "INTEIRO" << QVariant(QStringLiteral(" 12 ")) << QVariant(12) << "" << 0;
        QTest::newRow("data do Brasil em texto") << "DIA" << QVariant(QStringLiteral("29/02/2024")) << nada
                                                 << "29/02/2024" << -1;
        QTest::newRow("data ISO em texto") << "DIA" << QVariant(QStringLiteral("2024-02-29"))
                                           << QVariant(QDate(2024, 2, 29)) << "" << 0;
        QTest::newRow("texto nulo em INTEGER") << "INTEIRO" << QVariant(QString()) << QVariant(QMetaType::fromType<int>())
                                               << "" << 0;
        // The column takes no NULL: the database refuses it, naming it.
        QTest::newRow("texto nulo em INTEGER NOT NULL") << "CHAVE" << QVariant(QString()) << nada << "CHAVE" << 0;
    }
    void valorQueNaoCabe()
    {
        QFETCH(QString, coluna);
        QFETCH(QVariant, valor);
        QFETCH(QVariant, guardado);
        QFETCH(QString, recusa);
        QFETCH(int, achadas);
        // Read in the snapshot, in the program's transaction, and in one of
        // its own (where a select that draws a number runs).
        const QString busca = QStringLiteral("SELECT COUNT(*) FROM CABE WHERE %1 = ?").arg(coluna);
        const QString queSorteia = busca + QStringLiteral(" AND GEN_ID(G_LEITURA, 0) >= 0");
        for (const int caminho : {0, 1, 2}) {
            if (caminho == 1)
                QVERIFY(a.BeginTrans());
            bool ok = false;
            const QVariant n = a.scalar(caminho == 2 ? queSorteia : busca, {valor}, &ok);
            if (caminho == 1)
                QVERIFY(a.RollbackTrans());
            if (achadas < 0) {
                QVERIFY2(!ok, qPrintable(n.toString()));
                QVERIFY2(a.lastError().contains(recusa), qPrintable(a.lastError()));
            } else {
                QVERIFY2(ok, qPrintable(a.lastError()));
                QCOMPARE(n.toInt(), achadas);
            }
        }
        const QString insere = QStringLiteral("INSERT INTO CABE (ID, %1) VALUES (?, ?)").arg(coluna);
        for (const int id : {1, 2}) {
            // 1 a statement on its own, 2 one of a transaction.
            if (id == 2)
                QVERIFY(a.BeginTrans());
            const bool gravou = a.Execute(insere, {id, valor});
            const QString erro = a.lastError();
            if (id == 2)
                QVERIFY(gravou ? a.CommitTrans() : a.RollbackTrans());
            if (!recusa.isEmpty()) {
                QVERIFY(!gravou);
                QVERIFY2(erro.contains(recusa), qPrintable(erro));
                QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM CABE WHERE ID = ?"), {id}).toInt(), 0);
            } else {
                QVERIFY2(gravou, qPrintable(erro));
                const QVariant v = b.scalar(QStringLiteral("SELECT %1 FROM CABE WHERE ID = ?").arg(coluna), {id});
                QCOMPARE(v.isNull(), guardado.isNull());
                if (guardado.typeId() == QMetaType::Double)
                    QCOMPARE(v.toDouble(), guardado.toDouble());
                else if (!guardado.isNull())
                    QCOMPARE(v, guardado);
            }
        }
        QVERIFY(a.Execute(QStringLiteral("DELETE FROM CABE WHERE ID > 0")));
    }

    void erroComoODriver()
    {
        for (const QString &sql : {QStringLiteral("SELECT NADA FROM T"), QStringLiteral("SELECT 1/0 FROM T"),
                                   QStringLiteral("SELECT CAST('x' AS INTEGER) FROM T")}) {
            bool ok = true;
            QVERIFY(!a.scalar(sql, {}, &ok).isValid());
            QVERIFY(!ok);
            QString driver;
            peloDriver(sql, {}, &driver);
            QCOMPARE(a.lastError() + QLatin1Char('|') + QString::number(a.lastErrorCode()), driver);
            QVERIFY(!a.openRecordset(sql));
            QCOMPARE(a.lastError() + QLatin1Char('|') + QString::number(a.lastErrorCode()), driver);
            // The connection reads on after a failed read.
            QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
        }
    }

    void umaTransacaoParaAsLeituras()
    {
        // A burst of reads shares one snapshot (the default; a snapshot for
        // each read is the other choice).
        const auto escopo = InstantaneosDeLeitura::escopo();
        InstantaneosDeLeitura::define(InstantaneosDeLeitura::PorRajada);
        const qint64 antes = proximaTransacao();
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO > ?"), {i % 2}).toInt(),
                     i % 2 ? 1 : 2);
            QVERIFY(a.openRecordset(QStringLiteral("SELECT * FROM T")));
        }
        // 40 reads: besides the other connection's read of the monitoring
        // table, a read transaction for each second the loop took (a read
        // transaction of its own for each read would be 40).
        const qint64 novas = proximaTransacao() - antes;
        QVERIFY2(novas <= 10, qPrintable(QString::number(novas)));
        InstantaneosDeLeitura::define(escopo);

        // What another connection commits is seen at the next read.
        QVERIFY(b.Execute(QStringLiteral("INSERT INTO T (CODIGO, NOME) VALUES (3, 'novo')")));
        QCOMPARE(a.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 3")).toString(), QStringLiteral("novo"));
        QVERIFY(b.BeginTrans());
        QVERIFY(b.Execute(QStringLiteral("UPDATE T SET NOME = 'mudado' WHERE CODIGO = 3")));
        QCOMPARE(a.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 3")).toString(), QStringLiteral("novo"));
        QVERIFY(b.CommitTrans());
        QCOMPARE(a.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 3")).toString(), QStringLiteral("mudado"));

        // Inside a transaction of its own, a read sees its uncommitted writes.
        QVERIFY(a.BeginTrans());
        QVERIFY(a.Execute(QStringLiteral("DELETE FROM T WHERE CODIGO = 3")));
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
        QVERIFY(a.CommitTrans());
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
    }

    void oQueOutraEstacaoGravou()
    {
        // Another workstation's commit, which this process hears nothing of.
        const DbConnectParams p = TestEnv::dono(mPath);
        auto outraGrava = [&](const char *sql) {
            QByteArray dpb{1, isc_dpb_version1};
            for (const auto &[item, texto] : {std::pair{char(isc_dpb_user_name), p.user.toUtf8()},
                                               std::pair{char(isc_dpb_password), p.password.toUtf8()}}) {
                dpb += item;
                dpb += char(texto.size());
                dpb += texto;
            }
            ISC_STATUS_ARRAY st{};
            isc_db_handle db = 0;
            isc_tr_handle tr = 0;
            const QByteArray caminho = mPath.toUtf8();
            const bool ok = !isc_attach_database(st, 0, caminho.constData(), &db, short(dpb.size()), dpb.constData())
                            && !isc_start_transaction(st, &tr, 1, &db, 0, nullptr)
                            && !isc_dsql_execute_immediate(st, &db, &tr, 0, sql, SQL_DIALECT_V6, nullptr)
                            && !isc_commit_transaction(st, &tr);
            if (tr)
                isc_rollback_transaction(st, &tr);
            if (db)
                isc_detach_database(st, &db);
            return ok;
        };
        const QString sql = QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 2");
        QVERIFY(a.scalar(sql).isNull());

        // Seen once the desk went back to its event loop (the user's next
        // action)...
        QVERIFY(outraGrava("UPDATE T SET NOME = 'de fora' WHERE CODIGO = 2"));
        QTest::qWait(1);
        QCOMPARE(a.scalar(sql).toString(), QStringLiteral("de fora"));

        // ...or, by a desk that never goes back to it, within a second.
        QVERIFY(outraGrava("UPDATE T SET NOME = 'depois' WHERE CODIGO = 2"));
        QDeadlineTimer prazo(1500);
        while (a.scalar(sql).toString() != QLatin1String("depois") && !prazo.hasExpired())
            QThread::msleep(20);
        QCOMPARE(a.scalar(sql).toString(), QStringLiteral("depois"));

        // A save that found the other's change and gave up leaves the reads
        // after it at least as new as what it found.
        QCOMPARE(a.scalar(sql).toString(), QStringLiteral("depois"));
        QVERIFY(outraGrava("UPDATE T SET NOME = 'achado' WHERE CODIGO = 2"));
        QVERIFY(a.BeginTrans());
        QCOMPARE(a.scalar(sql).toString(), QStringLiteral("achado"));
        QVERIFY(a.RollbackTrans());
        QCOMPARE(a.scalar(sql).toString(), QStringLiteral("achado"));
        QVERIFY(a.Execute(QStringLiteral("UPDATE T SET NOME = NULL WHERE CODIGO = 2")));
    }

    void leituraRepetidaNoInstantaneo()
    {
        // Rows read by a's attachment, as the server counts them.
        const qint64 conexao = a.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
        auto lidasPeloServidor = [&] {
            return b.scalar(QStringLiteral("SELECT R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS A JOIN "
                                           "MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                                           "WHERE A.MON$ATTACHMENT_ID = ?"),
                            {conexao})
                .toLongLong();
        };
        const QString contagem = QStringLiteral("SELECT COUNT(*) FROM T WHERE CODIGO > ?");
        // (Each look at the counters, a statement of b's outside a
        // transaction, ends a's snapshot.)
        QCOMPARE(a.scalar(contagem, {0}).toInt(), 2); // the engine learns the table
        qint64 antes = lidasPeloServidor();
        QCOMPARE(a.scalar(contagem, {0}).toInt(), 2);
        const qint64 umaLeitura = lidasPeloServidor() - antes;
        QVERIFY(umaLeitura >= 2);
        // The same select with the same values, again in one burst: the
        // rows the snapshot gave, without the server.
        antes = lidasPeloServidor();
        for (int i = 0; i < 10; ++i)
            QCOMPARE(a.scalar(contagem, {0}).toInt(), 2);
        QCOMPARE(lidasPeloServidor() - antes, umaLeitura);
        // Other values are another read.
        QCOMPARE(a.scalar(contagem, {1}).toInt(), 1);
        QCOMPARE(a.scalar(contagem, {QVariant()}).toInt(), 0);
        // The first row a scalar read is not all rows.
        const QString todas = QStringLiteral("SELECT CODIGO FROM T ORDER BY CODIGO");
        QCOMPARE(a.scalar(todas).toInt(), 1);
        const RecordsetPtr rs = a.openRecordset(todas);
        QVERIFY2(rs, qPrintable(a.lastError()));
        QCOMPARE(rs->RecordCount(), 2);
        // What the program writes is read at once.
        QVERIFY(a.Execute(QStringLiteral("INSERT INTO T (CODIGO) VALUES (4)")));
        QCOMPARE(a.scalar(contagem, {0}).toInt(), 3);
        QVERIFY(a.Execute(QStringLiteral("DELETE FROM T WHERE CODIGO = 4")));
        QCOMPARE(a.scalar(contagem, {0}).toInt(), 2);
    }

    // The clock is read each time in one burst of reads, also through a
    // procedure, a stored function, a view or a computed column that reads
    // it.
    void relogioACadaLeitura_data()
    {
        QTest::addColumn<QString>("agora");
        QTest::newRow("no select") << "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE";
        QTest::newRow("procedimento") << "SELECT T FROM AGORA_DE /* a hora */ (1)";
        QTest::newRow("procedimento sem parâmetros") << "SELECT T FROM AGORA_SEM";
        QTest::newRow("função") << "SELECT AGORA() FROM RDB$DATABASE";
        QTest::newRow("vista sobre a função") << "SELECT T FROM HORA_DA_FUNCAO";
        QTest::newRow("vista") << "SELECT T FROM HORA_VISTA";
        QTest::newRow("coluna calculada") << "SELECT T FROM HORA_CALCULADA";
    }
    void relogioACadaLeitura()
    {
        QFETCH(QString, agora);
        const QDateTime primeiro = a.scalar(agora).toDateTime();
        QVERIFY(primeiro.isValid());
        QThread::msleep(20);
        QVERIFY2(a.scalar(agora).toDateTime() > primeiro, qPrintable(agora));
    }

    void selectQueEscreve()
    {
        bool ok = false;
        QCOMPARE(a.scalar(QStringLiteral("SELECT TOTAL FROM ANOTA(?)"), {7}, &ok).toInt(), 1);
        QVERIFY2(ok, qPrintable(a.lastError()));
        const RecordsetPtr rs = a.openRecordset(QStringLiteral("SELECT TOTAL FROM ANOTA(8)"));
        QVERIFY2(rs, qPrintable(a.lastError()));
        QCOMPARE(rs->Fields(0).Value().toInt(), 2);
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_LEITURA")).toInt(), 2);
        const qint64 g = a.scalar(QStringLiteral("SELECT GEN_ID(G_LEITURA, 1) FROM RDB$DATABASE")).toLongLong();
        QCOMPARE(a.scalar(QStringLiteral("SELECT NEXT VALUE FOR G_LEITURA FROM RDB$DATABASE")).toLongLong(), g + 1);
        // A statement that is not a select still runs.
        QCOMPARE(a.scalar(QStringLiteral("EXECUTE PROCEDURE ANOTA(9)")).toInt(), 3);
        QCOMPARE(a.scalar(QStringLiteral("UPDATE T SET MINI = 1 WHERE CODIGO = 2 RETURNING MINI")).toInt(), 1);
    }

    // A view, procedure or function whose read draws a number or writes,
    // the schema's own and some made here (a view over one, a function, a
    // procedure that catches the refusal of its write itself): read again
    // and again in one snapshot, outside a transaction, it draws a number
    // each time and writes what it writes, by scalar and by record set.
    void leituraQueNumeraOuEscreve_data()
    {
        QTest::addColumn<QString>("banco"); // "Zelbo": db/create's; "t": this test's
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("escritas"); // what each read adds one to, when it writes
        QTest::newRow("documento de movimento") << "Zelbo" << "SELECT CODIGO FROM BOLSA_MOVIMENTO_CODIGO_DOC" << "";
        QTest::newRow("documento de radiologia") << "Zelbo" << "SELECT CODIGO FROM RADIOLOGIA_CODIGO_DOC" << "";
        QTest::newRow("pool sem parênteses") << "Zelbo" << "SELECT CODIGO FROM BM_BE_CODIGO_POOL" << "";
        QTest::newRow("pool do componente") << "Zelbo" << "SELECT CODIGO FROM BM_BE_CODIGO_POOL('06')" << "";
        QTest::newRow("registro do ano") << "Zelbo" << "SELECT NR FROM DOADOR_REGISTRO_CONTA(70, NULL)"
                                         << "SELECT ULTIMO FROM DOADOR_REGISTRO WHERE ANO = 70";
        QTest::newRow("registro pelo doador") << "Zelbo" << "SELECT REGISTRO FROM DOADOR_REGISTRO_DO(NULL, NULL, 71)"
                                              << "SELECT ULTIMO FROM DOADOR_REGISTRO WHERE ANO = 71";
        QTest::newRow("vista sobre a vista") << "t" << "SELECT N FROM NUMERO_DE_NOVO" << "";
        QTest::newRow("função") << "t" << "SELECT PROXIMO() FROM RDB$DATABASE" << "";
        QTest::newRow("procedimento que cala a recusa") << "t" << "SELECT TOTAL FROM ANOTA_CALADA"
                                                        << "SELECT COUNT(*) FROM ANOTADAS";
        // However it is written, as the engine reads the text.
        QTest::newRow("GEN_ID com comentário") << "t" << "SELECT GEN_ID /* x */ (G_NUMERO, 1) FROM RDB$DATABASE" << "";
        QTest::newRow("NEXT VALUE com comentário") << "t" << "SELECT NEXT /* x */ VALUE FOR G_NUMERO FROM RDB$DATABASE"
                                                   << "";
        QTest::newRow("comentário de linha") << "t" << "SELECT NEXT -- o próximo\n VALUE FOR G_NUMERO FROM RDB$DATABASE"
                                             << "";
        QTest::newRow("GEN_ID entre linhas") << "t" << "SELECT GEN_ID\n(G_NUMERO, 1) FROM RDB$DATABASE" << "";
        // What a package's functions and procedures do.
        QTest::newRow("função de pacote") << "t" << "SELECT PACOTE_NUMERO.PROXIMO() FROM RDB$DATABASE" << "";
        QTest::newRow("procedimento de pacote que numera") << "t" << "SELECT N FROM PACOTE_NUMERO.NUMERA" << "";
        QTest::newRow("procedimento de pacote que escreve") << "t" << "SELECT TOTAL FROM PACOTE_NUMERO.ANOTA"
                                                            << "SELECT COUNT(*) FROM ANOTADAS";
        QTest::newRow("vista sobre função de pacote") << "t" << "SELECT N FROM NUMERO_DO_PACOTE" << "";
        // A computed column that draws one, and what reads it.
        QTest::newRow("coluna calculada") << "t" << "SELECT C FROM CALCULADA" << "";
        QTest::newRow("coluna calculada por função") << "t" << "SELECT P FROM CALCULADA" << "";
        QTest::newRow("vista sobre coluna calculada") << "t" << "SELECT C FROM CALCULADA_VISTA" << "";
        QTest::newRow("função que lê coluna calculada") << "t" << "SELECT LE_CALCULADA() FROM RDB$DATABASE" << "";
    }
    void leituraQueNumeraOuEscreve()
    {
        QFETCH(QString, banco);
        QFETCH(QString, sql);
        QFETCH(QString, escritas);
        if (!mNumeros.isOpen()) {
            // Made by the program once a's reads learned the schema.
            QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
            for (const char *ddl : {
                     "CREATE SEQUENCE G_NUMERO",
                     "CREATE VIEW NUMERO (N) AS SELECT GEN_ID(G_NUMERO, 1) FROM RDB$DATABASE",
                     "CREATE VIEW NUMERO_DE_NOVO (N) AS SELECT N FROM NUMERO",
                     "CREATE FUNCTION PROXIMO RETURNS BIGINT AS BEGIN RETURN NEXT VALUE FOR G_NUMERO; END",
                     "CREATE TABLE ANOTADAS (N INTEGER)",
                     "CREATE PROCEDURE ANOTA_CALADA RETURNS (TOTAL INTEGER) AS BEGIN "
                     "BEGIN INSERT INTO ANOTADAS VALUES (1); WHEN ANY DO TOTAL = -1; END "
                     "SELECT COUNT(*) FROM ANOTADAS INTO TOTAL; SUSPEND; END",
                     "CREATE PACKAGE PACOTE_NUMERO AS BEGIN FUNCTION PROXIMO RETURNS BIGINT; "
                     "PROCEDURE NUMERA RETURNS (N BIGINT); PROCEDURE ANOTA RETURNS (TOTAL INTEGER); END",
                     "CREATE PACKAGE BODY PACOTE_NUMERO AS BEGIN "
                     "FUNCTION PROXIMO RETURNS BIGINT AS BEGIN RETURN GEN_ID(G_NUMERO, 1); END "
                     "PROCEDURE NUMERA RETURNS (N BIGINT) AS BEGIN N = NEXT VALUE FOR G_NUMERO; SUSPEND; END "
                     "PROCEDURE ANOTA RETURNS (TOTAL INTEGER) AS BEGIN INSERT INTO ANOTADAS VALUES (2); "
                     "SELECT COUNT(*) FROM ANOTADAS INTO TOTAL; SUSPEND; END END",
                     "CREATE VIEW NUMERO_DO_PACOTE (N) AS SELECT PACOTE_NUMERO.PROXIMO() FROM RDB$DATABASE",
                     "CREATE TABLE CALCULADA (ID INTEGER, C COMPUTED BY (GEN_ID(G_NUMERO, 1)), "
                     "P COMPUTED BY (PROXIMO()))",
                     "INSERT INTO CALCULADA (ID) VALUES (1)",
                     "CREATE VIEW CALCULADA_VISTA (C) AS SELECT C FROM CALCULADA",
                     "CREATE FUNCTION LE_CALCULADA RETURNS BIGINT AS BEGIN RETURN (SELECT C FROM CALCULADA); END"})
                QVERIFY2(a.Execute(QString::fromLatin1(ddl)), qPrintable(a.lastError()));
            const QString zelbo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mDir.path());
            QVERIFY(mNumeros.open(TestEnv::dono(zelbo)));
            QVERIFY(mNumerosOutra.open(TestEnv::dono(zelbo)));
        }
        DbConnection &c = banco == QLatin1String("t") ? a : mNumeros;
        DbConnection &outra = banco == QLatin1String("t") ? b : mNumerosOutra;
        const qlonglong antes = escritas.isEmpty() ? 0 : outra.scalar(escritas).toLongLong();
        QList<qlonglong> numeros;
        for (int i = 0; i < 2; ++i) {
            bool ok = false;
            numeros << c.scalar(sql, {}, &ok).toLongLong();
            QVERIFY2(ok, qPrintable(c.lastError()));
        }
        const RecordsetPtr rs = c.openRecordset(sql);
        QVERIFY2(rs, qPrintable(c.lastError()));
        numeros << rs->Fields(0).Value().toLongLong();
        QVERIFY2(numeros.at(0) < numeros.at(1) && numeros.at(1) < numeros.at(2),
                 qPrintable(QStringLiteral("%1 %2 %3").arg(numeros.at(0)).arg(numeros.at(1)).arg(numeros.at(2))));
        if (!escritas.isEmpty()) {
            QTest::qWait(1); // another burst of reads
            QCOMPARE(outra.scalar(escritas).toLongLong(), antes + 3);
        }
    }

    void outraConexaoMudaOQueFoiLido()
    {
        // A table read here can still be changed and dropped by another
        // connection (an upgrade while desks are open).
        QVERIFY(b.Execute(QStringLiteral("CREATE TABLE LIDA (X INTEGER)")));
        QVERIFY(b.Execute(QStringLiteral("INSERT INTO LIDA VALUES (1)")));
        QCOMPARE(a.scalar(QStringLiteral("SELECT X FROM LIDA")).toInt(), 1);
        QVERIFY(a.openRecordset(QStringLiteral("SELECT * FROM LIDA")));
        QVERIFY(leiturasAcabaram(a)); // the other desk's idle moment, in which its reads end
        QVERIFY2(b.Execute(QStringLiteral("ALTER TABLE LIDA ADD Y INTEGER")), qPrintable(b.lastError()));
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(Y) FROM LIDA")).toInt(), 0);
        // The connection that read it can change it too.
        QVERIFY2(a.Execute(QStringLiteral("ALTER TABLE LIDA ADD Z INTEGER")), qPrintable(a.lastError()));
        QVERIFY(leiturasAcabaram(a));
        QVERIFY2(b.Execute(QStringLiteral("DROP TABLE LIDA")), qPrintable(b.lastError()));
    }

    void comandoPreparadoUmaVez()
    {
        // A select read again, with other values and in later snapshots,
        // runs the statement its first read prepared: the server holds one
        // of its text for a, between the reads too.
        const qint64 conexao = a.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
        const QString sql = QStringLiteral("SELECT NOME FROM T WHERE CODIGO = ?");
        auto preparados = [&] {
            // (b's look ends a's snapshot: each read below takes a new one.)
            return b.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = ? AND "
                                           "CAST(MON$SQL_TEXT AS VARCHAR(200)) = ?"),
                            {conexao, sql})
                .toInt();
        };
        for (const int codigo : {1, 2, 3, 1}) {
            const QVariant nome = a.scalar(sql, {codigo});
            QCOMPARE(nome.toString(), codigo == 1 ? QStringLiteral("João D'Ávila") : QString());
            QCOMPARE(preparados(), 1);
        }

        // Changes of the structure made on another thread: the statement
        // kept is not run again on the structure it was prepared on.
        QVERIFY(b.Execute(QStringLiteral("CREATE TABLE MUDA (X INTEGER, Y INTEGER)")));
        QVERIFY(b.Execute(QStringLiteral("INSERT INTO MUDA VALUES (1, 2)")));
        auto muda = [&](const QString &ddl) {
            bool mudou = false;
            QThread *outra = QThread::create([&] {
                DbConnection c;
                mudou = c.open(TestEnv::dono(mPath)) && c.Execute(ddl);
            });
            outra->start();
            const bool terminou = outra->wait();
            delete outra;
            return terminou && mudou;
        };
        const QString todas = QStringLiteral("SELECT * FROM MUDA");
        RecordsetPtr rs = a.openRecordset(todas);
        QVERIFY2(rs, qPrintable(a.lastError()));
        QCOMPARE(rs->FieldCount(), 2);
        QVERIFY(muda(QStringLiteral("ALTER TABLE MUDA ADD Z INTEGER")));
        rs = a.openRecordset(todas);
        QVERIFY2(rs, qPrintable(a.lastError()));
        QCOMPARE(rs->FieldCount(), 3);
        const QString y = QStringLiteral("SELECT Y FROM MUDA");
        QCOMPARE(a.scalar(y).toInt(), 2);
        QVERIFY(muda(QStringLiteral("ALTER TABLE MUDA DROP Y")));
        bool ok = true;
        QVERIFY(!a.scalar(y, {}, &ok).isValid());
        QVERIFY(!ok);
        QVERIFY2(a.lastError().contains(QLatin1String("Y")), qPrintable(a.lastError()));
        QVERIFY(b.Execute(QStringLiteral("DROP TABLE MUDA")));
    }

    void chaveOcultaNaSegundaLeitura()
    {
        // A select that leaves out its table's key reads it as a hidden
        // column; the second load of the same select prepares the text with
        // the key at once, and its rows are still written back by their key.
        const QString sql = QStringLiteral("SELECT NOME FROM T WHERE CODIGO = ?");
        for (const QString &nome : {QStringLiteral("primeiro"), QStringLiteral("segundo")}) {
            const RecordsetPtr rs = a.openRecordset(sql, {2});
            QVERIFY2(rs, qPrintable(a.lastError()));
            QCOMPARE(rs->FieldCount(), 1);
            QCOMPARE(rs->RecordCount(), 1);
            rs->MoveFirst();
            QVERIFY(rs->setValue(0, nome));
            QVERIFY(rs->Update());
            QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
            QCOMPARE(b.scalar(QStringLiteral("SELECT NOME FROM T WHERE CODIGO = 2")).toString(), nome);
        }
        QVERIFY(a.Execute(QStringLiteral("UPDATE T SET NOME = NULL WHERE CODIGO = 2")));
    }

    void fechaComLeituraAberta()
    {
        DbConnection c;
        QVERIFY(c.open(TestEnv::dono(mPath)));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
        c.close();
        QVERIFY(!c.isOpen());
        QVERIFY(c.open(TestEnv::dono(mPath)));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
        // Opening again over an open connection replaces it.
        QVERIFY(c.open(TestEnv::dono(mPath)));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_LeituraDireta)
#include "tst_LeituraDireta.moc"
