/*
 * Checks the rights list kept by Permissao: which modules it holds and which letters each one
 * grants. Each test builds its own list through Add, then reads it back by position, by name or
 * through Verifica, so no test depends on another's data. Together they fix the rules callers rely
 * on: positions count from 1, names match whatever their case, and Verifica grants only when every
 * letter asked for is held.
 */
#include "session/Permissao.h"

#include <QtTest>

class tst_Permissao : public QObject
{
    Q_OBJECT

private slots:
    void novoModulo();
    // Qt Test pairs this slot with verifica() by the _data suffix and runs that test once per row.
    void verifica_data();
    void verifica();
    void itemPorPosicaoENome();
    void nomeRepetidoRecusado();
    void remove();
};

void tst_Permissao::novoModulo()
{
    Modulo m;
    QVERIFY(m.Nome().isEmpty());
    QVERIFY(m.Descricao().isEmpty());
    QVERIFY(!m.Alterar() && !m.Imprimir() && !m.Consultar() && !m.Excluir() && !m.Incluir());
}

void tst_Permissao::verifica_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<QStringList>("letras");
    QTest::addColumn<bool>("esperado");

    // Module "mnuSoI" holds "I" only; "mnuCP" holds "C" and "P"; "mnuTudo" all five.
    QTest::newRow("I alone granted") << "mnuSoI" << QStringList{"I"} << true;
    QTest::newRow("C not granted") << "mnuSoI" << QStringList{"C"} << false;
    QTest::newRow("C and P") << "mnuCP" << QStringList{"C", "P"} << true;
    QTest::newRow("C and I, I missing") << "mnuCP" << QStringList{"C", "I"} << false;
    // C is held, yet it must not make up for the missing A before it.
    QTest::newRow("missing first stops") << "mnuCP" << QStringList{"A", "C"} << false;
    QTest::newRow("letter outside the five") << "mnuTudo" << QStringList{"C", "X"} << false;
    QTest::newRow("lower case is not a right") << "mnuTudo" << QStringList{"c"} << false;
    QTest::newRow("all five") << "mnuTudo" << QStringList{"C", "I", "A", "E", "P"} << true;
    // Asking for nothing is refused even where all five rights are held, so finding no missing
    // letter is not enough to grant.
    QTest::newRow("empty list") << "mnuTudo" << QStringList{} << false;
    QTest::newRow("name in other case") << "MNUTUDO" << QStringList{"E"} << true;
    QTest::newRow("module not held") << "mnuOutro" << QStringList{"C"} << false;
    QTest::newRow("empty name") << "" << QStringList{"C"} << false;
}

void tst_Permissao::verifica()
{
    QFETCH(QString, modulo);
    QFETCH(QStringList, letras);
    QFETCH(bool, esperado);

    // Rebuilt for each row, so the table's rows can run in any order or alone.
    Permissao p;
    //       descricao  incluir excluir consultar imprimir alterar
    p.Add("So inclui", true, false, false, false, false, "mnuSoI");
    p.Add("Consulta e imprime", false, false, true, true, false, "mnuCP");
    p.Add("Tudo", true, true, true, true, true, "mnuTudo");
    QCOMPARE(p.Verifica(modulo, letras), esperado);
}

void tst_Permissao::itemPorPosicaoENome()
{
    Permissao p;
    Modulo *a = p.Add("Primeiro", false, false, true, false, false, "mnuA");
    Modulo *b = p.Add("Segundo", true, true, false, true, true, "mnuB");
    QVERIFY(a && b);
    QCOMPARE(p.Count(), 2);
    QCOMPARE(p.item(1), a);
    QCOMPARE(p.item(2), b);
    QCOMPARE(p.item(QStringLiteral("mnub")), b);
    // With two modules the valid positions are 1 and 2; both neighbours, 0 and 3, give null.
    QVERIFY(!p.item(0));
    QVERIFY(!p.item(3));
    QVERIFY(!p.item(QStringLiteral("mnuC")));

    QCOMPARE(b->Nome(), QStringLiteral("mnuB"));
    QCOMPARE(b->Descricao(), QStringLiteral("Segundo"));
    QVERIFY(b->Incluir() && b->Excluir() && !b->Consultar() && b->Imprimir() && b->Alterar());

    // Callers change flags through item(), and Verifica sees the change.
    p.item(QStringLiteral("mnuB"))->setConsultar(true);
    QVERIFY(p.Verifica(QStringLiteral("mnuB"), {QStringLiteral("C")}));

    // A module without a name is reachable by position only.
    Modulo *semNome = p.Add("Sem nome", false, false, true, false, false);
    QVERIFY(semNome);
    QCOMPARE(p.item(3), semNome);
    // The unnamed module does hold C, so a refusal here shows that an empty name never matches it.
    QVERIFY(!p.Verifica(QString(), {QStringLiteral("C")}));
}

void tst_Permissao::nomeRepetidoRecusado()
{
    Permissao p;
    Modulo *primeiro = p.Add("Um", false, false, true, false, false, "mnuX");
    QVERIFY(!p.Add("Dois", true, true, true, true, true, "MNUX"));
    QCOMPARE(p.Count(), 1);
    QCOMPARE(p.item(QStringLiteral("mnuX")), primeiro);
    QVERIFY(!p.Verifica(QStringLiteral("mnuX"), {QStringLiteral("I")}));
}

void tst_Permissao::remove()
{
    Permissao p;
    p.Add("A", false, false, true, false, false, "mnuA");
    p.Add("B", false, false, true, false, false, "mnuB");
    p.Add("C", false, false, true, false, false, "mnuC");
    // Removal closes the gap: A, B, C becomes A, C, which moves mnuC from position 3 to 2, and
    // removing position 1 then moves it to 1.
    QVERIFY(p.Remove(QStringLiteral("MNUB")));
    QCOMPARE(p.Count(), 2);
    QCOMPARE(p.item(2)->Nome(), QStringLiteral("mnuC"));
    QVERIFY(p.Remove(1));
    QCOMPARE(p.item(1)->Nome(), QStringLiteral("mnuC"));
    QVERIFY(!p.Remove(QStringLiteral("mnuA")));
    // One module is left, so position 5 is out of range and must report false.
    QVERIFY(!p.Remove(5));
    QVERIFY(!p.Verifica(QStringLiteral("mnuB"), {QStringLiteral("C")}));
}

QTEST_GUILESS_MAIN(tst_Permissao)
#include "tst_Permissao.moc"
