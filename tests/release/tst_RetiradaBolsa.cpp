/*
 * Runs claims of blood components against a database in a temporary directory, through two
 * connections that stand for two workstations. A claim is asked for inside an open transaction,
 * and the movement row that really takes the bag is then written separately. Later claims of that
 * bag must be refused whether the row is in the same transaction, was committed before the
 * claimant began, or was committed after the claimant's snapshot was set. The last case is
 * reported as a conflict, the others as the bag's state.
 */
#include "release/RetiradaBolsa.h"
#include "release/clsBolsa.h"

#include "tests/release/FixtureBolsas.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"

#include <QTemporaryDir>
#include <QTest>

/** The claim of a component by a save: the check rerun in the save's
 *  transaction, and two connections racing for one component. */
class tst_RetiradaBolsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void regras_data();
    void regras();
    void semTransacao();
    void veEscritasDaPropriaTransacao();
    void segundaEstacaoDepoisDaPrimeira_data();
    void segundaEstacaoDepoisDaPrimeira();
    void conflitoComTransacaoMaisAntiga();

private:
    /** Writes a transfusion (destino 1) or discard (3) of bag on conexao. */
    static bool movimenta(DbConnection &conexao, int documento, int destino, int bolsa);

    // Declared before the connections, so it is destroyed after them and the directory outlives
    // their use of the database.
    QTemporaryDir mDir;
    DbConnection mCon;
    DbConnection mOutra;
};

void tst_RetiradaBolsa::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    // Opened with the first connection's parameters, so both work on one database; it has to
    // follow the fixture's setup.
    QVERIFY(mOutra.open(mCon.params()));
    RegraBolsa::setHoje(FixtureBolsas::hoje);
}

// Qt Test calls this after every data row too, so a claim left open or a document 100 left by one
// row does not reach the next.
void tst_RetiradaBolsa::cleanup()
{
    // A failed check returns from the test at once and may leave either transaction open. Both are
    // rolled back first, so the deletes do not meet the other connection's uncommitted rows.
    for (DbConnection *c : {&mCon, &mOutra})
        if (c->inTransaction())
            c->RollbackTrans();
    QVERIFY(mCon.Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO>=100")));
    QVERIFY(mCon.Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO>=100")));
}

void tst_RetiradaBolsa::cleanupTestCase()
{
    mOutra.close();
    mCon.close();
}

// Begins no transaction of its own: the caller's decides when the other connection can see the
// rows. The second insert runs only if the first succeeded, and false means that one of them
// failed.
bool tst_RetiradaBolsa::movimenta(DbConnection &conexao, int documento, int destino, int bolsa)
{
    return conexao.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) "
                                          "VALUES (?, ?, 1, 0, '2024-06-10')"),
                           {documento, destino})
           && conexao.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                             "CONFIRMADO) VALUES (?, ?, -1)"),
                              {documento, bolsa});
}

void tst_RetiradaBolsa::regras_data()
{
    QTest::addColumn<int>("regra");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<int>("receptor");
    QTest::addColumn<QString>("fim"); // the refusal's end; empty: taken

    const QDate hoje = FixtureBolsas::hoje;
    QTest::newRow("liberada") << int(RetiradaBolsa::Transfusao) << 101 << hoje << 0 << "";
    // Same bag as the row above, which is accepted on the fixture's day: expiry is judged on the
    // date passed in, here 2 July 2024.
    QTest::newRow("vencida na data da transfusao")
        << int(RetiradaBolsa::Transfusao) << 101 << QDate(2024, 7, 2) << 0 << "(VENCIDA)";
    QTest::newRow("transfundida") << int(RetiradaBolsa::Transfusao) << 901 << hoje << 0 << "(TRANSFUNDIDA)";
    // Bag 501 is refused for patient 72 and accepted for 71. The cession below passes 0 as patient
    // and is accepted, so the patient match does not hold it back.
    QTest::newRow("autologa de outro receptor") << int(RetiradaBolsa::Transfusao) << 501 << hoje << 72 << "(AUTÓLOGA)";
    QTest::newRow("autologa do receptor") << int(RetiradaBolsa::Transfusao) << 501 << hoje << 71 << "";
    QTest::newRow("autologa cedida") << int(RetiradaBolsa::Cedencia) << 501 << hoje << 0 << "";
    // A discard is claimed here with a null date, and expiry does not stop it; an earlier discard
    // still does, as the next row shows.
    QTest::newRow("vencida inutilizada") << int(RetiradaBolsa::Inutilizacao) << 103 << QDate() << 0 << "";
    QTest::newRow("descartada") << int(RetiradaBolsa::Inutilizacao) << 903 << QDate() << 0 << "(INUTILIZAÇÃO)";
    QTest::newRow("inexistente") << int(RetiradaBolsa::Transfusao) << 99999 << hoje << 0 << clsBolsa::msgInexistente;
}

void tst_RetiradaBolsa::regras()
{
    QFETCH(int, regra);
    QFETCH(int, codigo);
    QFETCH(QDate, data);
    QFETCH(int, receptor);
    QFETCH(QString, fim);
    QVERIFY(mCon.BeginTrans());
    RetiradaBolsa retirada(mCon);
    const bool tomada = retirada.retira(codigo, RetiradaBolsa::Regra(regra), data, receptor);
    // The message is compared before the result, so a failing row prints the refusal's text
    // instead of a bare true or false.
    if (fim.isEmpty())
        QCOMPARE(retirada.msgErro(), QString());
    else
        QVERIFY2(retirada.msgErro().endsWith(fim), qPrintable(retirada.msgErro()));
    QCOMPARE(tomada, fim.isEmpty());
    // Holds for the refused rows as well: a refusal by rule must not be reported as a conflict.
    QVERIFY(!retirada.conflito());
}

void tst_RetiradaBolsa::semTransacao()
{
    RetiradaBolsa retirada(mCon);
    // The same bag and day pass in the "liberada" row, so the missing transaction is the only
    // difference.
    QVERIFY(!retirada.retira(101, RetiradaBolsa::Transfusao, FixtureBolsas::hoje));
    QVERIFY(!retirada.msgErro().isEmpty());
}

void tst_RetiradaBolsa::veEscritasDaPropriaTransacao()
{
    QVERIFY(mCon.BeginTrans());
    RetiradaBolsa retirada(mCon);
    QVERIFY2(retirada.retira(101, RetiradaBolsa::Transfusao, FixtureBolsas::hoje), qPrintable(retirada.msgErro()));
    QVERIFY(movimenta(mCon, 100, 1, 101));
    // A second claim of the same bag in the same save sees the row just written.
    QVERIFY(!retirada.retira(101, RetiradaBolsa::Transfusao, FixtureBolsas::hoje));
    QVERIFY(retirada.msgErro().endsWith(QStringLiteral("(TRANSFUNDIDA)")));
}

void tst_RetiradaBolsa::segundaEstacaoDepoisDaPrimeira_data()
{
    QTest::addColumn<int>("destino");
    QTest::addColumn<bool>("comRetirada"); // the first workstation claims too
    QTest::addColumn<QString>("fim");
    QTest::newRow("transfundida pela outra") << 1 << true << "(TRANSFUNDIDA)";
    QTest::newRow("descartada pela outra") << 3 << true << "(INUTILIZAÇÃO)";
    // Here the first workstation writes its movement without claiming, and the second must still
    // be refused because of the row alone.
    QTest::newRow("descartada sem retirada") << 3 << false << "(INUTILIZAÇÃO)";
}

void tst_RetiradaBolsa::segundaEstacaoDepoisDaPrimeira()
{
    QFETCH(int, destino);
    QFETCH(bool, comRetirada);
    QFETCH(QString, fim);
    // Both entered bag 101 while it was released; the other saves first.
    QVERIFY(mOutra.BeginTrans());
    if (comRetirada) {
        RetiradaBolsa primeira(mOutra);
        QVERIFY(primeira.retira(101, destino == 1 ? RetiradaBolsa::Transfusao : RetiradaBolsa::Inutilizacao,
                                FixtureBolsas::hoje));
    }
    QVERIFY(movimenta(mOutra, 100, destino, 101));
    QVERIFY(mOutra.CommitTrans());

    // Begun only after the other's commit, so the new movement is visible and the refusal names
    // the bag's state.
    QVERIFY(mCon.BeginTrans());
    RetiradaBolsa segunda(mCon);
    QVERIFY(!segunda.retira(101, RetiradaBolsa::Transfusao, FixtureBolsas::hoje));
    QVERIFY2(segunda.msgErro().endsWith(fim), qPrintable(segunda.msgErro()));
    QVERIFY(mCon.RollbackTrans());
    // The single row left is the one the other connection committed.
    QCOMPARE(mCon.scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=101"))
                 .toInt(),
             1);
}

void tst_RetiradaBolsa::conflitoComTransacaoMaisAntiga()
{
    // This save began before the other committed its claim: its snapshot
    // cannot see the other's row, and the lock refuses instead.
    QVERIFY(mCon.BeginTrans());
    // Running a query here makes sure this transaction is really under way before the other
    // connection starts.
    QVERIFY(mCon.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE")).isValid());
    QVERIFY(mOutra.BeginTrans());
    RetiradaBolsa primeira(mOutra);
    QVERIFY(primeira.retira(101, RetiradaBolsa::Transfusao, FixtureBolsas::hoje));
    QVERIFY(movimenta(mOutra, 100, 1, 101));
    QVERIFY(mOutra.CommitTrans());

    RetiradaBolsa segunda(mCon);
    QVERIFY(!segunda.retira(101, RetiradaBolsa::Transfusao, FixtureBolsas::hoje));
    // The flag and the exact text tell this refusal from one by rule, which would end in a state
    // such as "(TRANSFUNDIDA)".
    QVERIFY(segunda.conflito());
    QCOMPARE(segunda.msgErro(), RetiradaBolsa::textoConflito(101));
}

QTEST_MAIN(tst_RetiradaBolsa)
#include "tst_RetiradaBolsa.moc"
