/*
 * Writes donation, exam and result rows into a test database and compares what LiberaCarteira
 * answers for a donation number with the expected release. The _data slots list the cases, and Qt
 * runs the matching slot once for each. Donor 1 and staff 5 and 6 are inserted in initTestCase,
 * because the donation rows refer to them. The cases share one open database with no cleanup in
 * between, so each takes its own donation number from mCaso. Rows go in through an Importacao,
 * which is confirmed before the rule is asked.
 */
#include "donation/LiberaCarteira.h"
#include "tests/donation/BaseDoacao.h"

#include <QTest>

namespace {

/** One serology result with its exam's card settings. */
struct Resultado
{
    // Position on the card. Results that share a nonzero position are judged together, while 0 is
    // used for an exam off the card.
    int posicao;
    // True joins this result to the earlier ones at its position with AND, false with OR.
    bool uniaoE;
    // When false, a reactive result does not hold the card back.
    bool bloqueia;
    QString resultado;
};

} // namespace

// Lets QVariant carry the list, which addColumn and QFETCH need for a type of our own.
Q_DECLARE_METATYPE(QList<Resultado>)

/** The card rule over serology rows written for each case. */
class tst_LiberaCarteira : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa({"INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
                               "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
                               "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')"}));
    }
    void cleanupTestCase() { mBase.fecha(); }

    void regra_data()
    {
        QTest::addColumn<QList<Resultado>>("resultados");
        QTest::addColumn<bool>("libera");
        QTest::newRow("no rows") << QList<Resultado>{} << true;
        QTest::newRow("NR.") << QList<Resultado>{{1, false, true, "NR."}} << true;
        QTest::newRow("neg, lower case") << QList<Resultado>{{1, false, true, "neg"}} << true;
        // Surrounding blanks must not matter, just as letter case does not in the row above.
        QTest::newRow("NOR with blanks") << QList<Resultado>{{1, false, true, " NOR "}} << true;
        QTest::newRow("empty") << QList<Resultado>{{1, false, true, ""}} << true;
        // A single letter is not accepted as a short form of a clean result, not even N, so these
        // three refuse the card.
        QTest::newRow("R alone") << QList<Resultado>{{1, false, true, "R"}} << false;
        QTest::newRow("N alone") << QList<Resultado>{{1, false, true, "N"}} << false;
        QTest::newRow("E alone") << QList<Resultado>{{1, false, true, "E"}} << false;
        QTest::newRow("INC") << QList<Resultado>{{1, false, true, "INC"}} << false;
        QTest::newRow("POS") << QList<Resultado>{{1, false, true, "POS"}} << false;
        QTest::newRow("POS, not blocking") << QList<Resultado>{{1, false, false, "POS"}} << true;
        // The second row joins with OR: NEG is clean and REAGENTE is not, and true OR false
        // releases.
        QTest::newRow("OR at one position")
            << QList<Resultado>{{3, false, true, "NEG"}, {3, false, true, "REAGENTE"}} << true;
        // Same results as above, but the second row joins with AND: true AND false refuses.
        QTest::newRow("AND at one position")
            << QList<Resultado>{{3, false, true, "NEG"}, {3, true, true, "REAGENTE"}} << false;
        // An empty result releases when alone, yet it must not carry a reactive one joined to it
        // with AND.
        QTest::newRow("empty restarts the position")
            << QList<Resultado>{{3, false, true, ""}, {3, true, true, "POS"}} << false;
        // Position 1 releases and position 2 does not. One failing position is enough to refuse.
        QTest::newRow("other position fails")
            << QList<Resultado>{{1, false, true, "NEG"}, {2, false, true, "POS"}} << false;
        QTest::newRow("off the card, blocking") << QList<Resultado>{{0, false, true, "POS"}} << false;
        // Both rows have the OR setting that would release at a shared position. At position 0 the
        // results are not joined, so the reactive one refuses, whichever comes first.
        QTest::newRow("off the card, a clean one before a reactive one")
            << QList<Resultado>{{0, false, true, "NEG"}, {0, false, true, "POS"}} << false;
        QTest::newRow("off the card, a reactive one before a clean one")
            << QList<Resultado>{{0, false, true, "POS"}, {0, false, true, "NEG"}} << false;
        QTest::newRow("off the card, not blocking beside a clean one")
            << QList<Resultado>{{0, false, true, "NEG"}, {0, false, false, "POS"}} << true;
    }
    void regra()
    {
        QFETCH(QList<Resultado>, resultados);
        QFETCH(bool, libera);
        // Incremented before use, so the numbers start at 1 and do not repeat between the two
        // tests that insert donations.
        const int doacao = ++mCaso;
        // Typed by one person and checked by another, recorded whole with
        // its results, as a site's import records it.
        TestEnv::Importacao importacao(*mBase.db());
        QVERIFY2(importacao.executa(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, DIGITADOR, "
                                                   "SOROLOGIA_CONFERENTE) VALUES (?, 1, CURRENT_DATE, 'Encerrada', 5, 6)"),
                                    {doacao}),
                 qPrintable(importacao.erro()));
        // Counts from 1 so that ORDEM follows the order of the list, on which the order-dependent
        // cases rely.
        int ordem = 0;
        for (const Resultado &r : resultados) {
            // For donation 3 the second result gets 3 * 100 + 2 = 302. The number is unique while
            // a case has fewer than 100 results, and it also serves as the CODIGO of the result
            // row.
            const int exame = doacao * 100 + ++ordem;
            // True is stored as -1 in UNIAO_TIPO_AND but as 1 in BLOQUEIA_CARTEIRA.
            QVERIFY2(importacao.executa(QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, POSICAO_CARTEIRA, "
                                                       "UNIAO_TIPO_AND, BLOQUEIA_CARTEIRA) VALUES (?, ?, ?, ?, ?)"),
                                        {exame, ordem, r.posicao, r.uniaoE ? -1 : 0, r.bloqueia ? 1 : 0}),
                     qPrintable(importacao.erro()));
            QVERIFY2(importacao.executa(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, "
                                                       "RESULTADO) VALUES (?, ?, ?, ?)"),
                                        {exame, doacao, exame, r.resultado}),
                     qPrintable(importacao.erro()));
        }
        QVERIFY2(importacao.confirma(), qPrintable(importacao.erro()));
        QCOMPARE(LiberaCarteira(doacao), libera);
    }

    // Results count only once a serology was typed and checked by two
    // people: a donation refused at screening or closed before its tests
    // has no results to vouch for, whatever it stores.
    void semSorologiaConferida_data()
    {
        QTest::addColumn<QVariant>("digitador");
        QTest::addColumn<QVariant>("conferente");
        QTest::addColumn<bool>("comResultado");
        QTest::addColumn<bool>("libera");
        // A null QVariant is bound as SQL NULL, so the column holds no person.
        const QVariant nada;
        QTest::newRow("never typed, no rows") << nada << nada << false << false;
        // The stored row is a clean one, so the refusal comes from the missing checker alone.
        QTest::newRow("typed, not checked") << QVariant(5) << nada << true << false;
        QTest::newRow("checked without a typist") << nada << QVariant(6) << false << false;
        // Once both people are recorded, having no result rows does not refuse the card.
        QTest::newRow("checked, no rows") << QVariant(5) << QVariant(6) << false << true;
        QTest::newRow("checked, clean row") << QVariant(5) << QVariant(6) << true << true;
    }
    void semSorologiaConferida()
    {
        QFETCH(QVariant, digitador);
        QFETCH(QVariant, conferente);
        QFETCH(bool, comResultado);
        QFETCH(bool, libera);
        const int doacao = ++mCaso;
        // Recorded whole with its result, as a site's import records it.
        TestEnv::Importacao importacao(*mBase.db());
        QVERIFY2(importacao.executa(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, TIPO_SANGUINEO, "
                                                   "DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (?, 1, CURRENT_DATE, "
                                                   "'Encerrada', 99, ?, ?)"),
                                    {doacao, digitador, conferente}),
                 qPrintable(importacao.erro()));
        if (comResultado) {
            // UNIAO_TIPO_AND is left out: with one result at the position there is nothing to
            // join.
            QVERIFY2(importacao.executa(QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, POSICAO_CARTEIRA, "
                                                       "BLOQUEIA_CARTEIRA) VALUES (?, 1, 1, 1)"),
                                        {doacao * 100}),
                     qPrintable(importacao.erro()));
            QVERIFY2(importacao.executa(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, "
                                                       "RESULTADO) VALUES (?, ?, ?, 'NR.')"),
                                        {doacao * 100, doacao, doacao * 100}),
                     qPrintable(importacao.erro()));
        }
        QVERIFY2(importacao.confirma(), qPrintable(importacao.erro()));
        QCOMPARE(LiberaCarteira(doacao), libera);
        // The results by themselves release in these cases, having either no row or one 'NR.'. A
        // false from LiberaCarteira above is therefore due to the typist and checker.
        QCOMPARE(ResultadosLiberamCarteira(doacao), true);
    }

    // Numbers that belong to no donation must be refused, and not pass as a donation without rows.
    void semDoacao()
    {
        QVERIFY(!LiberaCarteira(0));
        QVERIFY(!LiberaCarteira(-1));
    }

private:
    BaseDoacao mBase;
    // Last donation number used.
    int mCaso = 0;
};

QTEST_MAIN(tst_LiberaCarteira)
#include "tst_LiberaCarteira.moc"
