#include "controls/Binder.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/TestEnv.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <limits>

/** A window with one labelled box bound to a record set's field, as a
 *  data window has it. */
struct CaixaLigada
{
    QWidget janela;
    QLineEdit *caixa = new QLineEdit(&janela);
    Binder binder;

    CaixaLigada(const QString &legenda, const QString &campo, const RecordsetPtr &rs)
    {
        auto *layout = new QFormLayout(&janela);
        layout->addRow(legenda, caixa);
        binder.liga(caixa, campo);
        binder.setRecordset(rs);
    }
};

/** One rule of what fits in a column, on every way a value is written: a
 *  statement's values read and saved (on its own and in a transaction), a
 *  statement run outside a transaction that is no plain insert or update
 *  (which the driver ran), a record set's field, and a box bound to one.
 *  A value at the edge of its type is stored exactly or refused in
 *  Portuguese, never wrapped round, and a NUMERIC/DECIMAL takes no more
 *  digits than it declares, its largest value named; a real number is
 *  rounded as the engine rounds it, half away from zero. */
class tst_CabeNaColuna : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    DbConnection mDb;
    DbConnection mOutra; // reads what was stored
    int mId = 0;

    // The stored value, as the engine writes it in a text; null for NULL.
    QVariant guardado(const QString &coluna, int id)
    {
        return mOutra.scalar(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM VALOR WHERE ID = ?").arg(coluna),
                             {id});
    }
    QString tipoDe(const QString &coluna)
    {
        return mOutra
            .scalar(QStringLiteral("SELECT TRIM(T.TIPO) FROM TIPOS T WHERE T.COLUNA = ?"), {coluna})
            .toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        const QString path = mDir.path() + QStringLiteral("/cabe.fdb");
        TestEnv::createDatabase(path, QStringLiteral(
            "CREATE DOMAIN DENSIDADE_G AS NUMERIC(6,3);\n"
            "CREATE TABLE VALOR (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, P SMALLINT, B BIGINT, "
            "N2 NUMERIC(9,2), N4 NUMERIC(18,4), N1 NUMERIC(18,1), L BOOLEAN, T VARCHAR(10), D DATE, M BLOB SUB_TYPE TEXT, "
            "R DOUBLE PRECISION, D63 NUMERIC(6,3), N42 NUMERIC(4,2), E51 DECIMAL(5,1), DD DENSIDADE_G, "
            "DIA DATE NOT NULL, QTD INTEGER DEFAULT 0 NOT NULL);\n"
            "CREATE TABLE TIPOS (COLUNA VARCHAR(5), TIPO VARCHAR(20));\n"
            "INSERT INTO TIPOS VALUES ('I', 'INTEGER');\n"
            "INSERT INTO TIPOS VALUES ('P', 'SMALLINT');\n"
            "INSERT INTO TIPOS VALUES ('B', 'BIGINT');\n"
            "INSERT INTO TIPOS VALUES ('N2', 'NUMERIC(9,2)');\n"
            "INSERT INTO TIPOS VALUES ('N4', 'NUMERIC(18,4)');\n"
            "INSERT INTO TIPOS VALUES ('N1', 'NUMERIC(18,1)');\n"
            "INSERT INTO TIPOS VALUES ('L', 'BOOLEAN');\n"
            "INSERT INTO TIPOS VALUES ('T', 'VARCHAR(10)');\n"
            "INSERT INTO TIPOS VALUES ('D', 'DATE');\n"
            "INSERT INTO TIPOS VALUES ('M', 'BLOB');\n"
            "INSERT INTO TIPOS VALUES ('R', 'DOUBLE PRECISION');\n"
            "INSERT INTO TIPOS VALUES ('D63', 'NUMERIC(6,3)');\n"
            "INSERT INTO TIPOS VALUES ('N42', 'NUMERIC(4,2)');\n"
            "INSERT INTO TIPOS VALUES ('E51', 'DECIMAL(5,1)');\n"
            "INSERT INTO TIPOS VALUES ('DD', 'DENSIDADE_G');\n"));
        QVERIFY2(mDb.open(TestEnv::embedded(path)), qPrintable(mDb.lastError()));
        QVERIFY2(mOutra.open(TestEnv::embedded(path)), qPrintable(mOutra.lastError()));
    }

    void umaRegraEmCadaCaminho_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QVariant>("esperado"); // as CAST(... AS VARCHAR) gives it; null: NULL
        QTest::addColumn<QString>("recusa");    // part of every path's message; empty: stored
        // Whether a read comparing the column with the value refuses it too
        // (a number its storage cannot hold, a text that is no number); one
        // beyond the digits the column declares is refused where it is
        // stored, and a read finds it nowhere.
        QTest::addColumn<bool>("tambemNaLeitura");
        const QVariant nulo;
        auto texto = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
        // A NUMERIC(18,4) is kept in a BIGINT, which holds a digit more
        // than it declares: its edge is the declared one.
        QTest::newRow("maior NUMERIC(18,4)") << "N4" << texto("99999999999999.9999")
                                             << texto("99999999999999.9999") << "" << true;
        QTest::newRow("menor NUMERIC(18,4)") << "N4" << texto("-99999999999999.9999")
                                             << texto("-99999999999999.9999") << "" << true;
        QTest::newRow("maior do BIGINT em NUMERIC(18,4)") << "N4" << texto("922337203685477.5807") << nulo
                                                         << "a 99999999999999,9999" << false;
        QTest::newRow("além do maior NUMERIC(18,4)") << "N4" << texto("922337203685477.5808") << nulo
                                                     << "fora do intervalo" << true;
        QTest::newRow("além do menor NUMERIC(18,4)") << "N4" << texto("-922337203685477.5809") << nulo
                                                     << "fora do intervalo" << true;
        QTest::newRow("maior NUMERIC(18,1)") << "N1" << texto("99999999999999999.9")
                                             << texto("99999999999999999.9") << "" << true;
        QTest::newRow("maior do BIGINT em NUMERIC(18,1)") << "N1" << texto("922337203685477580.7") << nulo
                                                         << "a 99999999999999999,9" << false;
        QTest::newRow("além do maior NUMERIC(18,1)") << "N1" << texto("922337203685477580.9") << nulo
                                                     << "fora do intervalo" << true;
        QTest::newRow("BIGINT além do maior em texto") << "B" << texto("9223372036854775808") << nulo
                                                       << "fora do intervalo" << true;
        QTest::newRow("maior BIGINT em texto") << "B" << texto("9223372036854775807")
                                               << texto("9223372036854775807") << "" << true;
        QTest::newRow("maior sem sinal em BIGINT")
            << "B" << QVariant(std::numeric_limits<quint64>::max()) << nulo << "fora do intervalo" << true;
        QTest::newRow("1e19 em BIGINT") << "B" << QVariant(1e19) << nulo << "fora do intervalo" << true;
        QTest::newRow("70 mil em SMALLINT") << "P" << texto("70000") << nulo << "fora do intervalo" << true;
        QTest::newRow("casas demais em texto") << "N2" << texto("12,345") << nulo << "casas decimais" << true;
        QTest::newRow("expoente com vírgula") << "N2" << texto("1,5e2") << nulo << "não é um número" << true;
        QTest::newRow("letras em INTEGER") << "I" << texto("12a") << nulo << "não é um número" << true;
        QTest::newRow("-2,5 em INTEGER") << "I" << QVariant(-2.5) << texto("-3") << "" << true;
        QTest::newRow("2,5 em INTEGER") << "I" << QVariant(2.5) << texto("3") << "" << true;
        QTest::newRow("-0,125 em NUMERIC(9,2)") << "N2" << QVariant(-0.125) << texto("-0.13") << "" << true;
        QTest::newRow("0,125 em NUMERIC(9,2)") << "N2" << QVariant(0.125) << texto("0.13") << "" << true;
        // As the engine rounds a real number written so: the double nearest
        // to each is a little less than it.
        QTest::newRow("0,285 em NUMERIC(9,2)") << "N2" << QVariant(0.285) << texto("0.29") << "" << true;
        QTest::newRow("1,005 em NUMERIC(9,2)") << "N2" << QVariant(1.005) << texto("1.01") << "" << true;
        QTest::newRow("-1,005 em NUMERIC(9,2)") << "N2" << QVariant(-1.005) << texto("-1.01") << "" << true;
        QTest::newRow("12,345 em NUMERIC(9,2)") << "N2" << QVariant(12.345) << texto("12.35") << "" << true;
        QTest::newRow("vazio em NUMERIC") << "N2" << texto("") << nulo << "" << true;
        QTest::newRow("brancos em INTEGER") << "I" << texto("   ") << nulo << "" << true;
        QTest::newRow("N em BOOLEAN") << "L" << texto("N") << texto("FALSE") << "" << true;
        QTest::newRow("F em BOOLEAN") << "L" << texto("F") << texto("FALSE") << "" << true;
        QTest::newRow("não em BOOLEAN") << "L" << texto("não") << texto("FALSE") << "" << true;
        QTest::newRow("S em BOOLEAN") << "L" << texto("S") << texto("TRUE") << "" << true;
        QTest::newRow("talvez em BOOLEAN") << "L" << texto("talvez") << nulo << "não é sim nem não" << true;
        QTest::newRow("dez caracteres, um fora do plano básico")
            << "T" << texto("abcdefghi😀") << texto("abcdefghi😀") << "" << true;
        QTest::newRow("onze caracteres") << "T" << texto("abcdefghij😀") << nulo << "caracteres" << true;
        QTest::newRow("data nula") << "D" << QVariant(QDate()) << nulo << "" << true;
        // No answer, as a window gives it for a text it could not tell.
        QTest::newRow("texto nulo") << "T" << QVariant(QString()) << nulo << "" << true;
        // A typed number, in the Brazilian form (points group the thousands
        // before the comma, three digits each) or the plain one; anything
        // else is refused quoting what was typed, never read in part.
        QTest::newRow("milhares e vírgula") << "N4" << texto("1.234,5") << texto("1234.5000") << "" << true;
        QTest::newRow("vírgula") << "N2" << texto("472,5") << texto("472.50") << "" << true;
        QTest::newRow("ponto") << "N2" << texto("472.5") << texto("472.50") << "" << true;
        QTest::newRow("milhões e vírgula") << "B" << texto("-1.234.567,0") << texto("-1234567") << "" << true;
        // Without a comma, points each followed by three digits group the
        // thousands; a point followed by other than three digits, or after
        // a group no thousands start with, is the decimal point.
        QTest::newRow("mil") << "I" << texto("1.000") << texto("1000") << "" << true;
        QTest::newRow("menos mil") << "I" << texto("-1.000") << texto("-1000") << "" << true;
        QTest::newRow("mil e quinhentos em NUMERIC(9,2)") << "N2" << texto("1.500") << texto("1500.00") << "" << true;
        QTest::newRow("doze mil em NUMERIC(9,2)") << "N2" << texto("12.345") << texto("12345.00") << "" << true;
        QTest::newRow("duzentos e cinquenta mil") << "N2" << texto("250.000") << texto("250000.00") << "" << true;
        QTest::newRow("três dígitos depois do ponto são milhares") << "N4" << texto("1.234") << texto("1234.0000")
                                                                 << "" << true;
        QTest::newRow("um milhão") << "B" << texto("1.000.000") << texto("1000000") << "" << true;
        QTest::newRow("milhões sem vírgula") << "B" << texto("1.234.567") << texto("1234567") << "" << true;
        QTest::newRow("mil em DOUBLE") << "R" << texto("1.000") << texto("1000.000000000000") << "" << true;
        QTest::newRow("setenta mil em SMALLINT") << "P" << texto("70.000") << nulo << "fora do intervalo" << true;
        QTest::newRow("ponto e quatro casas") << "N4" << texto("1.2345") << texto("1.2345") << "" << true;
        QTest::newRow("zero antes do ponto") << "N4" << texto("0.125") << texto("0.1250") << "" << true;
        QTest::newRow("quatro dígitos antes do ponto") << "N4" << texto("1234.567") << texto("1234.5670") << "" << true;
        QTest::newRow("grupo de dois depois dos milhares") << "B" << texto("1.000.00") << nulo << "1.000.00" << true;
        QTest::newRow("grupo de quatro depois dos milhares") << "N4" << texto("1.000.0000") << nulo << "1.000.0000" << true;
        // A real number the program holds keeps its point as the decimal one.
        QTest::newRow("real de três casas em NUMERIC(18,4)") << "N4" << QVariant(1.234) << texto("1.2340") << "" << true;
        QTest::newRow("vírgula antes do ponto") << "N4" << texto("1,234.5") << nulo << "1,234.5" << true;
        QTest::newRow("ponto depois da vírgula") << "N2" << texto("12,5.3") << nulo << "12,5.3" << true;
        QTest::newRow("ponto depois da vírgula, 3 casas") << "N4" << texto("12,5.3") << nulo << "12,5.3" << true;
        QTest::newRow("grupo de dois antes da vírgula") << "N4" << texto("1.23,5") << nulo << "1.23,5" << true;
        QTest::newRow("grupo de quatro antes da vírgula") << "N4" << texto("1.2345,5") << nulo << "1.2345,5" << true;
        QTest::newRow("vírgula em DOUBLE") << "R" << texto("1,234") << texto("1.234000000000000") << "" << true;
        QTest::newRow("milhares e vírgula em DOUBLE") << "R" << texto("1.234,5") << texto("1234.500000000000") << "" << true;
        QTest::newRow("ponto em DOUBLE") << "R" << texto("472.5") << texto("472.5000000000000") << "" << true;
        QTest::newRow("vírgula antes do ponto em DOUBLE") << "R" << texto("1,234.5") << nulo << "1,234.5" << true;
        QTest::newRow("expoente em DOUBLE") << "R" << texto("1.5e2") << nulo << "1.5e2" << true;
        // A leading zero before a point and three digits could be a
        // thousand or one: refused, never read one way or the other.
        QTest::newRow("zero à frente de milhares") << "N2" << texto("01.000") << nulo << "01.000" << true;
        QTest::newRow("zero à frente de doze e meio") << "N4" << texto("012.500") << nulo << "012.500" << true;
        QTest::newRow("zeros à frente de milhares") << "N4" << texto("0001.000") << nulo << "0001.000" << true;
        QTest::newRow("zero à frente de duas casas") << "N2" << texto("01.50") << texto("1.50") << "" << true;
        // The refusal says both readings, for the user to type the one meant.
        const QString milOuUm = QStringLiteral("pode ser lido de dois modos, 1000 ou 1");
        QTest::newRow("mil ou um") << "I" << texto("01.000") << nulo << milOuUm << true;
        QTest::newRow("doze mil e quinhentos ou doze e meio")
            << "N4" << texto("012.500") << nulo << "pode ser lido de dois modos, 12500 ou 12,5" << true;
        QTest::newRow("mil ou um em DOUBLE") << "R" << texto("01.000") << nulo << milOuUm << true;
        // A NUMERIC or DECIMAL takes no more digits than it declares, though
        // its storage would hold them; a column that declares none keeps to
        // its storage.
        QTest::newRow("densidade de mil e trinta") << "D63" << texto("1.030") << nulo << "a 999,999" << false;
        QTest::newRow("999.999 são milhares em NUMERIC(6,3)") << "D63" << texto("999.999") << nulo << "a 999,999"
                                                             << false;
        QTest::newRow("maior NUMERIC(6,3)") << "D63" << texto("999,999") << texto("999.999") << "" << true;
        QTest::newRow("menor NUMERIC(6,3)") << "D63" << texto("-999,999") << texto("-999.999") << "" << true;
        QTest::newRow("menos mil em NUMERIC(6,3)") << "D63" << texto("-1.000") << nulo << "de -999,999" << false;
        QTest::newRow("inteiro mil em NUMERIC(6,3)") << "D63" << QVariant(1000) << nulo << "a 999,999" << false;
        QTest::newRow("real 1030 em NUMERIC(6,3)") << "D63" << QVariant(1030.0) << nulo << "a 999,999" << false;
        QTest::newRow("real arredondado a mil em NUMERIC(6,3)") << "D63" << QVariant(999.9995) << nulo << "a 999,999"
                                                               << false;
        QTest::newRow("vinte milhões em NUMERIC(9,2)") << "N2" << texto("20.000.000") << nulo << "a 9999999,99"
                                                      << false;
        QTest::newRow("maior NUMERIC(9,2)") << "N2" << texto("9.999.999,99") << texto("9999999.99") << "" << true;
        QTest::newRow("cem em NUMERIC(4,2)") << "N42" << texto("100") << nulo << "a 99,99" << false;
        QTest::newRow("maior NUMERIC(4,2)") << "N42" << texto("99,99") << texto("99.99") << "" << true;
        QTest::newRow("dez mil em DECIMAL(5,1)") << "E51" << texto("10.000") << nulo << "a 9999,9" << false;
        QTest::newRow("maior DECIMAL(5,1)") << "E51" << texto("9.999,9") << texto("9999.9") << "" << true;
        QTest::newRow("mil e trinta num domínio NUMERIC(6,3)") << "DD" << texto("1.030") << nulo << "a 999,999"
                                                              << false;
        QTest::newRow("maior do domínio NUMERIC(6,3)") << "DD" << texto("999,999") << texto("999.999") << "" << true;
        QTest::newRow("maior INTEGER, que não declara dígitos") << "I" << texto("2.147.483.647")
                                                                << texto("2147483647") << "" << true;
    }
    void umaRegraEmCadaCaminho()
    {
        QFETCH(QString, coluna);
        QFETCH(QVariant, valor);
        QFETCH(QVariant, esperado);
        QFETCH(QString, recusa);
        QFETCH(bool, tambemNaLeitura);
        const QString tipo = tipoDe(coluna);
        QVERIFY(!tipo.isEmpty());
        const QDate dia(2024, 2, 29);
        auto confere = [&](const char *caminho, bool gravou, const QString &erro, int id) {
            const QString onde = QString::fromLatin1(caminho) + QStringLiteral(": ") + erro;
            if (!recusa.isEmpty()) {
                QVERIFY2(!gravou, qPrintable(onde + QStringLiteral(" / gravado: ") + guardado(coluna, id).toString()));
                QVERIFY2(erro.contains(recusa), qPrintable(onde));
                return;
            }
            QVERIFY2(gravou, qPrintable(onde));
            const QVariant v = guardado(coluna, id);
            QVERIFY2(v.isNull() == esperado.isNull(), qPrintable(onde + QStringLiteral(" / ") + v.toString()));
            if (!esperado.isNull())
                QVERIFY2(v.toString() == esperado.toString(), qPrintable(onde + QStringLiteral(" / ") + v.toString()));
        };
        const QString insere = QStringLiteral("INSERT INTO VALOR (ID, DIA, %1) VALUES (?, ?, ?)").arg(coluna);

        // A statement on its own, and one of a transaction.
        int id = ++mId;
        bool gravou = mDb.Execute(insere, {id, dia, valor});
        confere("instrução", gravou, mDb.lastError(), id);
        if (gravou && recusa.isEmpty()) {
            // Read with the same value, it finds what was stored.
            bool ok = false;
            const QVariant n = mDb.scalar(
                QStringLiteral("SELECT COUNT(*) FROM VALOR WHERE ID = ? AND %1 IS NOT DISTINCT FROM ?").arg(coluna),
                {id, valor}, &ok);
            QVERIFY2(ok, qPrintable(mDb.lastError()));
            QCOMPARE(n.toInt(), 1);
        } else if (!recusa.isEmpty()) {
            bool ok = !tambemNaLeitura;
            const QVariant n =
                mDb.scalar(QStringLiteral("SELECT COUNT(*) FROM VALOR WHERE %1 = ?").arg(coluna), {valor}, &ok);
            if (tambemNaLeitura) {
                QVERIFY(!ok);
                QVERIFY2(mDb.lastError().contains(recusa), qPrintable(mDb.lastError()));
            } else {
                QVERIFY2(ok, qPrintable(mDb.lastError()));
                QCOMPARE(n.toInt(), 0);
            }
        }
        id = ++mId;
        QVERIFY(mDb.BeginTrans());
        gravou = mDb.Execute(insere, {id, dia, valor});
        const QString erroNaTransacao = mDb.lastError();
        QVERIFY(gravou ? mDb.CommitTrans() : mDb.RollbackTrans());
        confere("transação", gravou, erroNaTransacao, id);

        // A block, which is no plain insert, outside a transaction.
        id = ++mId;
        gravou = mDb.Execute(QStringLiteral("EXECUTE BLOCK (ID INTEGER = ?, V %1 = ?) AS BEGIN "
                                            "INSERT INTO VALOR (ID, DIA, %2) VALUES (:ID, CURRENT_DATE, :V); END")
                                 .arg(tipo, coluna),
                             {id, valor});
        confere("bloco", gravou, mDb.lastError(), id);

        // A record set's new row.
        id = ++mId;
        {
            const RecordsetPtr rs = mDb.openRecordset(
                QStringLiteral("SELECT ID, DIA, %1 FROM VALOR WHERE ID = 0").arg(coluna));
            QVERIFY2(rs, qPrintable(mDb.lastError()));
            rs->AddNew();
            QVERIFY(rs->setValue(QStringLiteral("ID"), id));
            QVERIFY(rs->setValue(QStringLiteral("DIA"), dia));
            gravou = rs->setValue(coluna, valor) && rs->UpdateBatch();
            confere("conjunto de registros", gravou, rs->lastError(), id);
        }

        // A box bound to the field, which the user types in.
        if (valor.typeId() != QMetaType::QString)
            return;
        id = ++mId;
        QVERIFY(mDb.Execute(QStringLiteral("INSERT INTO VALOR (ID, DIA) VALUES (?, ?)"), {id, dia}));
        const RecordsetPtr rs =
            mDb.openRecordset(QStringLiteral("SELECT ID, %1 FROM VALOR WHERE ID = ?").arg(coluna), {id});
        QVERIFY2(rs, qPrintable(mDb.lastError()));
        CaixaLigada ligada(QStringLiteral("Valor:"), coluna, rs);
        QVERIFY(ligada.binder.carrega());
        QLineEdit *caixa = ligada.caixa;
        Binder &binder = ligada.binder;
        caixa->setText(valor.toString());
        QString erro;
        gravou = binder.grava(&erro);
        if (gravou) {
            gravou = rs->UpdateBatch();
            erro = rs->lastError();
        } else {
            QVERIFY2(erro.contains(QStringLiteral("Valor")), qPrintable(erro)); // names the box
        }
        confere("caixa", gravou, erro, id);
    }

    // A memo emptied is an empty text, as a VARCHAR is, in a record set's
    // field and in the box bound to it; not NULL. A null text is no text.
    void memoEsvaziadoFicaTexto()
    {
        const int id = ++mId;
        QVERIFY(mDb.Execute(QStringLiteral("INSERT INTO VALOR (ID, DIA, M) VALUES (?, CURRENT_DATE, 'nota')"), {id}));
        for (const QString &vazio : {QString(), QStringLiteral(""), QStringLiteral("   ")}) {
            const RecordsetPtr rs = mDb.openRecordset(QStringLiteral("SELECT ID, M FROM VALOR WHERE ID = ?"), {id});
            QVERIFY2(rs, qPrintable(mDb.lastError()));
            QVERIFY(rs->setValue(QStringLiteral("M"), vazio) && rs->UpdateBatch());
            const QVariant v = guardado(QStringLiteral("M"), id);
            QVERIFY2(v.isNull() == vazio.isNull() && v.toString().trimmed().isEmpty(),
                     qPrintable(QStringLiteral("[") + vazio + ']'));
            QVERIFY(mDb.Execute(QStringLiteral("UPDATE VALOR SET M = 'nota' WHERE ID = ?"), {id}));
        }
        const RecordsetPtr rs = mDb.openRecordset(QStringLiteral("SELECT ID, M FROM VALOR WHERE ID = ?"), {id});
        QVERIFY2(rs, qPrintable(mDb.lastError()));
        CaixaLigada ligada(QStringLiteral("Nota:"), QStringLiteral("M"), rs);
        QVERIFY(ligada.binder.carrega());
        QLineEdit *caixa = ligada.caixa;
        Binder &binder = ligada.binder;
        QCOMPARE(caixa->text(), QStringLiteral("nota"));
        caixa->clear();
        QString erro;
        QVERIFY2(binder.grava(&erro) && rs->UpdateBatch(), qPrintable(erro + rs->lastError()));
        const QVariant v = guardado(QStringLiteral("M"), id);
        QVERIFY(!v.isNull() && v.toString().isEmpty());
    }

    // A column that takes no NULL left empty: refused in Portuguese, naming
    // the box where a window has one, before the engine's English.
    void vazioOndeNaoCabeNulo()
    {
        const int id = ++mId;
        {
            const RecordsetPtr rs = mDb.openRecordset(QStringLiteral("SELECT ID, DIA, QTD FROM VALOR WHERE ID = 0"));
            QVERIFY2(rs, qPrintable(mDb.lastError()));
            rs->AddNew();
            QVERIFY(rs->setValue(QStringLiteral("ID"), id));
            QVERIFY(!rs->UpdateBatch());
            QCOMPARE(rs->lastError(), QStringLiteral("O campo DIA não pode ficar vazio."));
            // One with a default takes it.
            QVERIFY(rs->setValue(QStringLiteral("DIA"), QDate(2024, 1, 1)));
            QVERIFY2(rs->UpdateBatch(), qPrintable(rs->lastError()));
            QCOMPARE(guardado(QStringLiteral("QTD"), id).toString(), QStringLiteral("0"));
        }
        const RecordsetPtr rs = mDb.openRecordset(QStringLiteral("SELECT ID, DIA FROM VALOR WHERE ID = ?"), {id});
        QVERIFY2(rs, qPrintable(mDb.lastError()));
        CaixaLigada ligada(QStringLiteral("Data da coleta:"), QStringLiteral("DIA"), rs);
        QVERIFY(ligada.binder.carrega());
        QLineEdit *caixa = ligada.caixa;
        Binder &binder = ligada.binder;
        caixa->clear();
        QString erro;
        QVERIFY(!binder.grava(&erro));
        QCOMPARE(erro, QStringLiteral("O campo Data da coleta não pode ficar vazio."));
        QCOMPARE(binder.controleComErro(), caixa);
        QCOMPARE(guardado(QStringLiteral("DIA"), id).toString(), QStringLiteral("2024-01-01"));
    }
};

QTEST_MAIN(tst_CabeNaColuna)
#include "tst_CabeNaColuna.moc"
