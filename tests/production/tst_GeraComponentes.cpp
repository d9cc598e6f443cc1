/*
 * Exercises the rules that turn a donation's weights into stock commands, first in memory and then
 * against a database. Most of the cases build an Entrada with base or aferese, pass it to
 * GeraComponentes with a component register and the donation's existing stock, and compare the
 * resulting commands, or the refusal message, with fixed expectations. The register is a shared
 * constant, so the tests that vary densities or components work on their own copy. The database
 * test calls GravaComponentes inside a transaction that the test itself commits or rolls back, and
 * reads the stock table after the saves to see what remained.
 */
#include "production/GeraComponentes.h"

#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Producao;

// Test columns hold these types as QVariant values, which needs them known to Qt's meta-type
// system; a QList of a declared type then works as a column too. The macro has to stand at global
// scope, outside the namespaces.
Q_DECLARE_METATYPE(Producao::Entrada)
Q_DECLARE_METATYPE(Producao::Estoque)
Q_DECLARE_METATYPE(Producao::Componente)

namespace {

// The seeded register's descriptions and initials, in an order other than
// the codes', as the database may return it.
const QList<Componente> registro = {
    {6, QStringLiteral("CONCENTRADO DE PLAQUETAS"), QStringLiteral("CP"), 1.03, 20, 5},
    {1, QStringLiteral("SANGUE TOTAL"), QStringLiteral("ST"), 1.06, 60, 35},
    {2, QStringLiteral("CONCENTRADO DE HEMÁCIAS"), QStringLiteral("CH"), 1.08, 50, 42},
    {3, QStringLiteral("PLASMA FRESCO CONGELADO"), QStringLiteral("PFC"), 1.026, 30, 365},
    {11, QStringLiteral("PLASMA ISENTO DE CRIOPRECIPITADO"), QStringLiteral("PIC"), 1.026, 30, 365},
    {4, QStringLiteral("PLASMA NORMAL"), QStringLiteral("PC"), 1.026, 30, 1825},
    {5, QStringLiteral("CRIOPRECIPITADO"), QStringLiteral("CRIO"), 1.026, 20, 365},
    {7, QStringLiteral("PLAQUETAS POR AFÉRESE"), QStringLiteral("PQAF"), 1.03, 30, 5},
    {8, QStringLiteral("PLASMA POR AFÉRESE"), QStringLiteral("PLAF"), 1.026, 30, 365},
};

// Gives a donation of 2024-06-01 whose bag expires 214 days later. That date cuts short the plasma
// validities of 365 and 1825 days but leaves those of 5, 35 and 42 days untouched, so the expected
// dates show both cases. The weights stay at Entrada's defaults until a test sets them.
Entrada base(const QString &divisao, int n)
{
    Entrada e;
    e.divisao = divisao;
    e.unidades = n;
    e.dataDoacao = QDate(2024, 6, 1);
    e.vencimentoBolsa = QDate(2025, 1, 1);
    return e;
}

// The weight is that of the whole collection, not of one unit: 330 g in two units gives (330 - 30)
// / 1.03 / 2 = 145.63 mL apiece, with the empty bag taken off once.
Entrada aferese(int n, double peso, const QString &sigla = QStringLiteral("PQAF"))
{
    Entrada e = base(QString(), n);
    e.aferese = true;
    e.aferesePeso = peso;
    e.siglaAferese = sigla;
    return e;
}

// "+comp volume expiry" insert, "~row comp volume expiry" update, "-row" delete.
QStringList texto(const QList<Comando> &comandos)
{
    // The text keeps the order of the commands, so comparing it also checks their sequence:
    // ascending by component code, whatever the order of the register or of the existing stock.
    QStringList l;
    for (const Comando &c : comandos) {
        // Two decimals keep the expected texts readable but hide rounding; volumeSemArredondar
        // covers the unrounded value.
        const QString valores = QStringLiteral("%1 %2 %3")
                                    .arg(c.componente)
                                    .arg(c.volume, 0, 'f', 2)
                                    .arg(c.vencimento.toString(Qt::ISODate));
        if (c.tipo == Comando::Insere)
            l << QLatin1Char('+') + valores;
        else if (c.tipo == Comando::Atualiza)
            l << QStringLiteral("~%1 ").arg(c.estoque) + valores;
        else
            l << QStringLiteral("-%1").arg(c.estoque);
    }
    return l;
}

} // namespace

// Qt Test runs a slot ending in _data before its namesake and then calls the namesake once per
// row, so the column names and types of the two must agree. Each test builds its own entry and
// output list, and none relies on the result of another.
class tst_GeraComponentes : public QObject
{
    Q_OBJECT
private slots:
    void comandos_data();
    void comandos();
    void volumeSemArredondar();
    void falhas_data();
    void falhas();
    void umComponentePorUnidade_data();
    void umComponentePorUnidade();
    void noBanco();

private:
    // Holds the working copy of the database; QTemporaryDir deletes the directory and its contents
    // when the test object is destroyed.
    QTemporaryDir mDir;
};

void tst_GeraComponentes::comandos_data()
{
    QTest::addColumn<Entrada>("entrada");
    QTest::addColumn<QList<Estoque>>("existentes");
    QTest::addColumn<QStringList>("esperado");

    // (450 - 60) / 1.06 = 367.92 mL, and 35 days from 2024-06-01 is 2024-07-06. Stock row 101
    // holds component 2, which a single bag does not yield, so it is deleted.
    Entrada e = base(QStringLiteral("Simples"), 1);
    e.sangueTotal = 450;
    QTest::newRow("simples: só sangue total, o resto sai")
        << e << QList<Estoque>{{101, 2}} << QStringList{"+1 367.92 2024-07-06", "-101"};

    // Whole blood in a divided bag with no red cell weight yet counts as unfinished: the call
    // succeeds with no commands and row 101 is left alone. Only with encerrando set is the whole
    // blood stored, here by updating the row that already holds component 1.
    e = base(QStringLiteral("Dupla"), 1);
    e.sangueTotal = 450;
    QTest::newRow("dupla sem hemácias: nada") << e << QList<Estoque>{{101, 2}} << QStringList{};
    e.encerrando = true;
    QTest::newRow("dupla sem hemácias encerrando: sangue total")
        << e << QList<Estoque>{{101, 1}} << QStringList{"~101 1 367.92 2024-07-06"};

    // (300 - 50) / 1.08 = 231.48 mL, valid for 42 days. With one unit the plasma of row 201 is no
    // longer part of the donation and goes.
    e = base(QStringLiteral("Dupla"), 1);
    e.hemacias = 300;
    QTest::newRow("n=1: só hemácias, plasma sai")
        << e << QList<Estoque>{{201, 3}} << QStringList{"+2 231.48 2024-07-13", "-201"};

    // The type is typed in lower case on purpose: it must still find the component with initials
    // PIC. The volume is (250 - 30) / 1.026 = 214.42 mL, and the 365 days are cut to the bag's
    // expiry.
    e = base(QStringLiteral("Dupla"), 2);
    e.hemacias = 300;
    e.plasmaPre = 250;
    e.plasmaTipo = QStringLiteral("pic");
    QTest::newRow("n=2 PIC, validade limitada pela bolsa")
        << e << QList<Estoque>{} << QStringList{"+2 231.48 2024-07-13", "+11 214.42 2025-01-01"};
    // A stock code is not carried over from one component to another: the PFC is inserted and row
    // 301, a PIC, is deleted.
    e.plasmaTipo = QStringLiteral("PFC");
    QTest::newRow("troca do tipo de plasma")
        << e << QList<Estoque>{{301, 11}} << QStringList{"+2 231.48 2024-07-13", "+3 214.42 2025-01-01", "-301"};
    // Component 4 is described as PLASMA NORMAL, so only its initials can tie it to the type PC.
    e.plasmaTipo = QStringLiteral("PC");
    QTest::newRow("n=2 PC: o plasma normal, pela sigla")
        << e << QList<Estoque>{} << QStringList{"+2 231.48 2024-07-13", "+4 214.42 2025-01-01"};

    // With three units the plasma volume comes from plasmaPos, (200 - 30) / 1.026 = 165.69 mL, and
    // not from the 250 g of plasmaPre, which would give 214.42. Platelets are (60 - 20) / 1.03 =
    // 38.83 mL.
    e = base(QStringLiteral("Tripla"), 3);
    e.hemacias = 300;
    e.plasmaPre = 250;
    e.plasmaPos = 200;
    e.plaquetas = 60;
    e.plasmaTipo = QStringLiteral("PFC");
    QTest::newRow("n=3 plaquetas")
        << e << QList<Estoque>{} << QStringList{"+2 231.48 2024-07-13", "+3 165.69 2025-01-01", "+6 38.83 2024-06-06"};
    // Shortens the platelets alone, from 5 days to 3. The flag stays set for the next row, where
    // the bag expires on 2024-06-03, a day before even those 3 days, and so limits the three
    // components.
    e.validade3Dias = true;
    QTest::newRow("n=3 plaquetas de 3 dias")
        << e << QList<Estoque>{} << QStringList{"+2 231.48 2024-07-13", "+3 165.69 2025-01-01", "+6 38.83 2024-06-04"};
    e.vencimentoBolsa = QDate(2024, 6, 3);
    QTest::newRow("bolsa que vence antes")
        << e << QList<Estoque>{} << QStringList{"+2 231.48 2024-06-03", "+3 165.69 2024-06-03", "+6 38.83 2024-06-03"};

    // Cryoprecipitate takes the place of the platelets, so row 601 is deleted. The deletion stands
    // between components 5 and 11 because commands follow the component codes rather than being
    // grouped by kind.
    e = base(QStringLiteral("Quádrupla"), 3);
    e.hemacias = 300;
    e.plasmaPre = 250;
    e.plasmaPos = 210;
    e.crio = 40;
    e.plasmaTipo = QStringLiteral("PIC");
    QTest::newRow("n=3 crioprecipitado, plaquetas saem")
        << e << QList<Estoque>{{601, 6}}
        << QStringList{"+2 231.48 2024-07-13", "+5 19.49 2025-01-01", "-601", "+11 175.44 2025-01-01"};

    // The existing rows are given with the plasma first, to show that they are matched by
    // component and not by position. Updating in place keeps the stock codes.
    e = base(QStringLiteral("Dupla"), 2);
    e.hemacias = 310;
    e.plasmaPre = 250;
    e.plasmaTipo = QStringLiteral("PFC");
    QTest::newRow("regravação mantém os códigos")
        << e << QList<Estoque>{{402, 3}, {401, 2}} << QStringList{"~401 2 240.74 2024-07-13", "~402 3 214.42 2025-01-01"};

    QTest::newRow("aférese 1 unidade") << aferese(1, 330) << QList<Estoque>{} << QStringList{"+7 291.26 2024-06-06"};
    QTest::newRow("aférese 2 unidades")
        << aferese(2, 330) << QList<Estoque>{} << QStringList{"+7 145.63 2024-06-06", "+7 145.63 2024-06-06"};
    // Both rows hold the same component, so they are reused in ascending code order although 502
    // is listed first. The next two rows change the number of units: a surplus drops the highest
    // code, and a shortage keeps 501 and inserts one more.
    QTest::newRow("aférese regravada mantém os códigos")
        << aferese(2, 330) << QList<Estoque>{{502, 7}, {501, 7}}
        << QStringList{"~501 7 145.63 2024-06-06", "~502 7 145.63 2024-06-06"};
    QTest::newRow("aférese de 2 para 1 unidade")
        << aferese(1, 330) << QList<Estoque>{{501, 7}, {502, 7}} << QStringList{"~501 7 291.26 2024-06-06", "-502"};
    QTest::newRow("aférese de 1 para 2 unidades")
        << aferese(2, 330) << QList<Estoque>{{501, 7}} << QStringList{"~501 7 145.63 2024-06-06", "+7 145.63 2024-06-06"};
    QTest::newRow("aférese de outro componente")
        << aferese(1, 330) << QList<Estoque>{{701, 8}} << QStringList{"+7 291.26 2024-06-06", "-701"};
    QTest::newRow("aférese de plasma")
        << aferese(1, 330, QStringLiteral("PLAF")) << QList<Estoque>{} << QStringList{"+8 292.40 2025-01-01"};
    // Initials that are filled in but match no component succeed with no commands, and even the
    // existing row 701 stays. Empty initials are an error instead, as falhas_data expects.
    QTest::newRow("aférese sem componente no cadastro")
        << aferese(1, 330, QStringLiteral("XYZ")) << QList<Estoque>{{701, 8}} << QStringList{};
}

void tst_GeraComponentes::comandos()
{
    QFETCH(Entrada, entrada);
    QFETCH(QList<Estoque>, existentes);
    QFETCH(QStringList, esperado);
    QList<Comando> saida;
    QString erro;
    QVERIFY2(GeraComponentes(registro, existentes, entrada, &saida, &erro), qPrintable(erro));
    QCOMPARE(texto(saida), esperado);
}

// The volume must leave GeraComponentes at full precision: 390 / 1.06 is compared to 15
// significant digits, which a value rounded to 367.92 would fail. It also shows that a successful
// call accepts a null error pointer.
void tst_GeraComponentes::volumeSemArredondar()
{
    Entrada e = base(QStringLiteral("Simples"), 1);
    e.sangueTotal = 450;
    QList<Comando> saida;
    QVERIFY(GeraComponentes(registro, {}, e, &saida, nullptr));
    QCOMPARE(QString::number(saida.value(0).volume, 'g', 15), QStringLiteral("367.924528301887"));
}

void tst_GeraComponentes::falhas_data()
{
    QTest::addColumn<Entrada>("entrada");
    QTest::addColumn<double>("densidade"); // of the whole blood
    QTest::addColumn<double>("bolsaVazia"); // the whole blood's empty bag, grams
    QTest::addColumn<int>("retirado");     // a component taken out of the register
    QTest::addColumn<QString>("mensagem");
    Entrada e = base(QStringLiteral("Simples"), 1);
    e.sangueTotal = 450;
    // The values must have exactly the column types, hence 0.0 and 60.0 for the doubles and a
    // plain 0 for the int. No register component has code 0, so a 0 in that column removes
    // nothing. Qt stores the literal message as a QString, read as UTF-8.
    QTest::newRow("densidade zero") << e << 0.0 << 60.0 << 0
                                    << "Densidade não cadastrada para o componente!\nSANGUE TOTAL";
    Entrada semData = e;
    semData.dataDoacao = QDate();
    QTest::newRow("sem data da doação") << semData << 1.06 << 60.0 << 0 << "Data da doação não informada!";
    QTest::newRow("aférese sem componente") << aferese(1, 300, QString()) << 1.06 << 60.0 << 0
                                            << "Componente de aférese não cadastrado!";

    // A unit the weights announce that no register component takes is
    // refused, never left out of the stock.
    const auto semComponente = [](const char *unidade) {
        return QStringLiteral("Nenhum componente do cadastro de Componente Sanguíneo corresponde à unidade %1!\nO "
                              "processamento não foi gravado. Acerte a descrição ou a sigla do componente no "
                              "cadastro.")
            .arg(QString::fromUtf8(unidade));
    };
    // With no type the message names the unit just "Plasma"; with "px" it shows the type in upper
    // case.
    e = base(QStringLiteral("Dupla"), 2);
    e.hemacias = 300;
    e.plasmaPre = 250;
    QTest::newRow("plasma sem tipo") << e << 1.06 << 60.0 << 0 << semComponente("Plasma");
    e.plasmaTipo = QStringLiteral("px");
    QTest::newRow("tipo de plasma sem componente") << e << 1.06 << 60.0 << 0 << semComponente("Plasma PX");
    e = base(QStringLiteral("Tripla"), 3);
    e.hemacias = 300;
    e.plasmaPre = 250;
    e.plasmaPos = 200;
    e.plaquetas = 60;
    e.plasmaTipo = QStringLiteral("PFC");
    QTest::newRow("plaquetas sem componente") << e << 1.06 << 60.0 << 6 << semComponente("Concentrado de Plaquetas");
    e = base(QStringLiteral("Simples"), 1);
    e.sangueTotal = 450;
    QTest::newRow("sangue total sem componente") << e << 1.06 << 60.0 << 1 << semComponente("Sangue Total");

    // A volume only from what a component and its bag can be: neither a
    // fraction of a millilitre from a density typed in thousandths, nor
    // below zero from a component no heavier than its empty bag.
    QTest::newRow("densidade de mil e trinta")
        << e << 1030.0 << 60.0 << 0
        << "A densidade do componente SANGUE TOTAL no cadastro de Componente Sanguíneo (1030 g/mL) não é a de um "
           "componente sanguíneo (de 1,000 a 1,150 g/mL)!\nO processamento não foi gravado. Acerte a densidade no "
           "cadastro.";
    // The weights appear in the message with a decimal comma and no thousands separator, as in
    // "29,5" and "90880".
    const QString naoMaior = QStringLiteral(
        "O peso de %1 (%2 g) não é maior que o da bolsa vazia do componente no cadastro de Componente Sanguíneo "
        "(%3 g)!\nO processamento não foi gravado. Confira o peso digitado e o Peso Bolsa Vazia do componente.");
    QTest::newRow("bolsa vazia de 90.880 g") << e << 1.06 << 90880.0 << 0
                                             << naoMaior.arg(QStringLiteral("SANGUE TOTAL"), QStringLiteral("450"),
                                                             QStringLiteral("90880"));
    // Equality is refused too: 450 g in a 450 g bag would leave a volume of zero.
    QTest::newRow("sangue total do peso da bolsa") << e << 1.06 << 450.0 << 0
                                                   << naoMaior.arg(QStringLiteral("SANGUE TOTAL"), QStringLiteral("450"),
                                                                   QStringLiteral("450"));
    // The red cells here are valid, yet the 29.5 g plasma against a 30 g bag refuses the whole
    // donation: falhas expects no commands at all.
    e = base(QStringLiteral("Dupla"), 2);
    e.hemacias = 300;
    e.plasmaPre = 29.5;
    e.plasmaTipo = QStringLiteral("PFC");
    QTest::newRow("plasma mais leve que a bolsa")
        << e << 1.06 << 60.0 << 0
        << naoMaior.arg(QStringLiteral("PLASMA FRESCO CONGELADO"), QStringLiteral("29,5"), QStringLiteral("30"));
    QTest::newRow("aférese do peso da bolsa")
        << aferese(2, 30) << 1.06 << 60.0 << 0
        << naoMaior.arg(QStringLiteral("PLAQUETAS POR AFÉRESE"), QStringLiteral("30"), QStringLiteral("30"));
}

void tst_GeraComponentes::falhas()
{
    QFETCH(Entrada, entrada);
    QFETCH(double, densidade);
    QFETCH(double, bolsaVazia);
    QFETCH(QString, mensagem);
    QFETCH(int, retirado);
    // The changes go by position, where index 1 is SANGUE TOTAL, so they must come before
    // removeIf: taking out component 6, which is first, would shift the whole blood to index 0.
    QList<Componente> r = registro;
    r[1].densidade = densidade;
    r[1].pesoBolsaVazia = bolsaVazia;
    r.removeIf([retirado](const Componente &c) { return c.codigo == retirado; });
    QList<Comando> saida;
    QString erro;
    QVERIFY(!GeraComponentes(r, {}, entrada, &saida, &erro));
    QCOMPARE(erro, mensagem);
    QVERIFY(saida.isEmpty());
}

// A unit several register components take is stored as the one that is the
// unit's own (its description is the unit's name, in any case and spacing;
// a plasma's, its initials are the type): a site's derived components
// (washed, irradiated, pooled…) do not stop the processing. With none of
// them its own, or two equally so, it would be stored twice: refused, naming
// them. While the unit is not announced nothing changes.
void tst_GeraComponentes::umComponentePorUnidade_data()
{
    QTest::addColumn<Entrada>("entrada");
    QTest::addColumn<QList<Componente>>("acrescidos");
    QTest::addColumn<int>("retirado");
    QTest::addColumn<QString>("mensagem");     // empty: saved
    QTest::addColumn<QStringList>("inseridos"); // the components stored
    const auto duas = [](const char *unidade, const char *nomes) {
        return QStringLiteral("A unidade %1 corresponde a mais de um componente do cadastro de Componente Sanguíneo "
                              "(%2)!\nO processamento não foi gravado. Acerte a descrição ou a sigla dos componentes "
                              "no cadastro para que um só corresponda à unidade.")
            .arg(QString::fromUtf8(unidade), QString::fromUtf8(nomes));
    };
    // Density and bag weight are the same for every added component and lie within the accepted
    // limits, so a row fails only because of how its components match the unit.
    const auto comp = [](int codigo, const char *descricao, const char *sigla) {
        return Componente{codigo, QString::fromUtf8(descricao), QString::fromUtf8(sigla), 1.03, 30, 5};
    };
    using L = QList<Componente>;
    using S = QStringList;
    Entrada e = base(QStringLiteral("Simples"), 1);
    e.sangueTotal = 450;
    QTest::newRow("whole blood and irradiated whole blood")
        << e << L{comp(20, "SANGUE TOTAL IRRADIADO", "STI")} << 0 << QString() << S{"1"};

    Entrada dupla = base(QStringLiteral("Dupla"), 2);
    dupla.hemacias = 300;
    dupla.plasmaPre = 250;
    dupla.plasmaTipo = QStringLiteral("PFC");
    QTest::newRow("red cells: the unit's own alone") << dupla << L{} << 0 << QString() << S{"2", "3"};
    QTest::newRow("red cells: own and washed")
        << dupla << L{comp(20, "CONCENTRADO DE HEMÁCIAS LAVADAS", "CHL")} << 0 << QString() << S{"2", "3"};
    QTest::newRow("red cells: own, irradiated and filtered")
        << dupla
        << L{comp(20, "CONCENTRADO DE HEMÁCIAS IRRADIADAS", "CHI"),
             comp(21, "CONCENTRADO DE HEMÁCIAS FILTRADAS", "CHF")}
        << 0 << QString() << S{"2", "3"};
    // With component 2 removed, a single derived component is enough to take the red cells, though
    // its description is not the unit's name. The result is in code order, so 3 comes before 20.
    QTest::newRow("red cells: derived only, the one that takes them")
        << dupla << L{comp(20, "CONCENTRADO DE HEMÁCIAS LAVADAS", "CHL")} << 2 << QString() << S{"3", "20"};
    QTest::newRow("red cells: own after the derived, in the register's case")
        << dupla << L{comp(12, "CONCENTRADO DE HEMÁCIAS LAVADAS", "CHL"), comp(20, "Concentrado de HEMÁCIAS", "CH")}
        << 2 << QString() << S{"3", "20"};
    QTest::newRow("red cells: derived ones, none the unit's own")
        << dupla
        << L{comp(12, "CONCENTRADO DE HEMÁCIAS LAVADAS", "CHL"), comp(20, "CONCENTRADO DE HEMÁCIAS IRRADIADAS", "CHI")}
        << 2 << duas("Concentrado de Hemácias",
                     "12 - CONCENTRADO DE HEMÁCIAS LAVADAS, 20 - CONCENTRADO DE HEMÁCIAS IRRADIADAS")
        << S{};
    // The doubled space is deliberate: spacing is ignored when matching, so 2 and 20 tie. The
    // message quotes the descriptions as registered and leaves out component 21, which is not the
    // unit's own.
    QTest::newRow("red cells: two equally the unit's own")
        << dupla << L{comp(20, "CONCENTRADO  DE HEMÁCIAS", "CH2"), comp(21, "CONCENTRADO DE HEMÁCIAS LAVADAS", "CHL")}
        << 0 << duas("Concentrado de Hemácias", "2 - CONCENTRADO DE HEMÁCIAS, 20 - CONCENTRADO  DE HEMÁCIAS")
        << S{};
    QTest::newRow("plasma: own initials and an irradiated one named by them")
        << dupla << L{comp(20, "PLASMA PFC IRRADIADO", "PFCI")} << 0 << QString() << S{"2", "3"};

    e = base(QStringLiteral("Tripla"), 3);
    e.hemacias = 300;
    e.plasmaPre = 250;
    e.plasmaTipo = QStringLiteral("PC");
    e.plaquetas = 60;
    QTest::newRow("platelets and a pool") << e << L{comp(20, "POOL DE PLAQUETAS", "POOL")} << 0 << QString()
                                          << S{"2", "4", "6"};
    QTest::newRow("plasma: two equally by initials")
        << e << L{comp(20, "PLASMA COMUM", "PC")} << 0
        << duas("Plasma PC", "4 - PLASMA NORMAL, 20 - PLASMA COMUM") << S{};
    Entrada crio = e;
    crio.plaquetas = 0;
    crio.crio = 40;
    QTest::newRow("cryoprecipitate and a pooled one")
        << crio << L{comp(20, "CRIOPRECIPITADO DE POOL", "CRP")} << 0 << QString() << S{"2", "4", "5"};
    // The crio copy was taken earlier and is not affected. Without platelets the pool component
    // claims nothing, so its existing stock row is expected to be deleted.
    e.plaquetas = 0;
    QTest::newRow("platelets not announced") << e << L{comp(20, "POOL DE PLAQUETAS", "POOL")} << 0 << QString()
                                             << S{"2", "4"};
}

void tst_GeraComponentes::umComponentePorUnidade()
{
    QFETCH(Entrada, entrada);
    QFETCH(QList<Componente>, acrescidos);
    QFETCH(int, retirado);
    QFETCH(QString, mensagem);
    QFETCH(QStringList, inseridos);
    QList<Componente> r = registro;
    r.removeIf([retirado](const Componente &c) { return c.codigo == retirado; });
    r.append(acrescidos);
    // A derived component the donation was stored with earlier goes.
    QList<Estoque> existentes;
    // The codes start at 900 to tell stock rows from components: component 20 is stored as row
    // 920.
    for (const Componente &c : std::as_const(acrescidos))
        existentes.append({900 + c.codigo, c.codigo});
    QList<Comando> saida;
    QString erro;
    const bool ok = GeraComponentes(r, existentes, entrada, &saida, &erro);
    if (!mensagem.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(erro, mensagem);
        QVERIFY(saida.isEmpty());
        return;
    }
    QVERIFY2(ok, qPrintable(erro));
    QStringList guardados, excluidos;
    // An added component that is chosen already has a stock row, so it comes back as an update and
    // not an insert; the two kinds are therefore collected together.
    for (const Comando &c : std::as_const(saida)) {
        if (c.tipo == Comando::Exclui)
            excluidos << QString::number(c.componente);
        else
            guardados << QString::number(c.componente);
    }
    QCOMPARE(guardados, inseridos);
    // An added component must be deleted exactly when it is not stored, so none is left behind and
    // none is both kept and removed.
    for (const Componente &c : std::as_const(acrescidos))
        QCOMPARE(excluidos.contains(QString::number(c.codigo)), !inseridos.contains(QString::number(c.codigo)));
}

void tst_GeraComponentes::noBanco()
{
    DbConnection con;
    QVERIFY(con.open(TestEnv::embedded(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mDir.path()))));
    // The rows go in before those that refer to them: the donor before the donation, and the bag
    // and the donation before the collection that joins them.
    const char *const linhas[] = {
        "UPDATE COMPONENTE_SANGUINEO SET PESO_BOLSA_VAZIA=50 WHERE CODIGO=2",
        "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'UM')",
        "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'DOIS')",
        "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
        "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
        "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Dupla', 'F1', 'FAB', 'L1', '2024-01-01', "
        "'2024-06-20', 'CPDA-1', 63)",
        "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (1, 1, 1, '2024-06-01', 'Processamento')",
        "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA) VALUES (1, '20240000011', 1)",
    };
    for (const char *sql : linhas)
        QVERIFY2(con.Execute(QString::fromUtf8(sql)), qPrintable(con.lastError()));

    Entrada e = base(QStringLiteral("Dupla"), 2);
    e.hemacias = 300;
    e.plasmaPre = 250;
    e.plasmaTipo = QStringLiteral("PFC");
    // The transaction belongs to the caller, so a refused save is undone here. The later checks
    // for an unchanged stock depend on this rollback.
    const auto grava = [&](const Entrada &entrada, QString *erro) {
        con.BeginTrans();
        const bool ok = GravaComponentes(con, 1, entrada, erro);
        if (ok)
            con.CommitTrans();
        else
            con.RollbackTrans();
        return ok;
    };
    // Writes a row as "code:component volume expiry". Ordering by code puts the red cells at index
    // 0 and the plasma at index 1, which the checks below rely on.
    const auto estoque = [&] {
        QStringList l;
        RecordsetPtr rs = con.openRecordset(QStringLiteral(
            "SELECT CODIGO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO FROM BOLSA_ESTOQUE WHERE DOACAO=1 ORDER BY CODIGO"));
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            l << QStringLiteral("%1:%2 %3 %4").arg(rs->value(0).toInt()).arg(rs->value(1).toInt())
                     .arg(rs->value(2).toDouble(), 0, 'f', 2).arg(rs->value(3).toDate().toString(Qt::ISODate));
        return l;
    };
    QString erro;
    QVERIFY2(grava(e, &erro), qPrintable(erro));
    const QStringList primeira = estoque();
    QCOMPARE(primeira.size(), 2);
    // The expiry is that of the BOLSA row, 2024-06-20, not the 2025-01-01 that base puts in the
    // entry. The plasma is 250 / 1.026 = 243.66 mL, with nothing taken off for an empty bag, as
    // only component 2 is given a bag weight here.
    QVERIFY2(primeira.at(0).endsWith(QLatin1String(":2 231.48 2024-06-20")), qPrintable(primeira.at(0)));
    QVERIFY2(primeira.at(1).endsWith(QLatin1String(":3 243.66 2024-06-20")), qPrintable(primeira.at(1)));

    // A corrected weight keeps the codes.
    e.hemacias = 310;
    QVERIFY2(grava(e, &erro), qPrintable(erro));
    const QStringList segunda = estoque();
    QCOMPARE(segunda.size(), 2);
    // The first space-separated part is "code:component", so this compares the stock code while
    // leaving the volume free to change.
    QCOMPARE(segunda.at(0).section(QLatin1Char(' '), 0, 0), primeira.at(0).section(QLatin1Char(' '), 0, 0));
    QVERIFY(segunda.at(0).contains(QLatin1String("240.74")));

    // A released plasma is not deleted: the save stops and nothing changes.
    const int plasma = segunda.at(1).section(QLatin1Char(':'), 0, 0).toInt();
    QVERIFY(con.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=5, CONFERENCIA2=6 WHERE CODIGO=?"),
                        {plasma}));
    // One unit asks for the plasma to be deleted, and 290 g would also move the red cells to
    // 222.22 mL. An unchanged stock thus shows that the red cell update was dropped along with the
    // deletion.
    Entrada so = e;
    so.unidades = 1;
    so.hemacias = 290;
    QVERIFY(!grava(so, &erro));
    QCOMPARE(erro, QStringLiteral("Não foi possível registrar bolsas no estoque! \nPLASMA FRESCO CONGELADO"));
    QCOMPARE(estoque(), segunda);

    // Nor one that moved.
    QVERIFY(con.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=NULL, CONFERENCIA2=NULL")));
    QVERIFY(con.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) "
                                       "VALUES (1, 3, 1, 0, '2024-06-05')")));
    QVERIFY(con.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) "
                                       "VALUES (1, ?)"), {plasma}));
    QVERIFY(!grava(so, &erro));
    QCOMPARE(estoque(), segunda);

    // Without the movement the plasma goes.
    QVERIFY(con.Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE")));
    QVERIFY2(grava(so, &erro), qPrintable(erro));
    QCOMPARE(estoque().size(), 1);
    // Closes the database before mDir removes the directory that holds it.
    con.close();
}

// Runs the tests under a QCoreApplication, with no display needed. The .moc include below is
// required because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_GeraComponentes)
#include "tst_GeraComponentes.moc"
