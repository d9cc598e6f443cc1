/*
 * Checks, through Qt Test tables, what the Coleta functions answer for a donation's state: whether
 * the typed fields are accepted, which phase follows a save, and which commands and frames are on.
 * initTestCase first stores one donation whose collection holds label 9 of the current year; the
 * field checks read it through the shared mCon, while the other tests work from their arguments. A
 * slot ending in _data supplies rows, and the slot of the same name fetches them by column name
 * and compares the answer. novaFaseSempreTemQuemGrave ties two functions together by feeding what
 * NovaFase returns back into PodeSalvar.
 */
#include "production/Coleta.h"

#include "controls/CodeBar128Nox.h"
#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Coleta;

namespace {
// The refusal states the rule, for a site that types its labels.
const QString invalida = QStringLiteral(
    "Número Etiqueta Bolsa inválido!\nO número da etiqueta tem 11 dígitos: o ano (4 dígitos, não posterior ao "
    "atual), o número (6 dígitos) e o dígito verificador. Digite os 10 primeiros e pressione \"...\" para "
    "completar o dígito verificador.");

// Builds a label of the current year, so the tables hold in whatever year the tests run. In 2023,
// n = 1 gives 2023 * 1000000 + 1 = 2023000001, and DigitoEtiqueta adds the check digit:
// 20230000018. n has to stay below 1000000, or it would carry into the year.
QString etiquetaDoAno(qint64 n)
{
    return DigitoEtiqueta(qint64(QDate::currentDate().year()) * 1000000 + n);
}
} // namespace

/** The collection's rules as tables: the field check, the phase a save
 *  leads to, the commands and frames by state, the days question. */
class tst_Coleta : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the tests, and a failure here keeps them from running. The
    // rows stay in the copy for the whole class: validaDados and etiquetaGravadaNaoProcurada both
    // depend on label 9 being taken.
    void initTestCase()
    {
        TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mDir.path());
        QVERIFY(mCon.open(TestEnv::embedded(mDir.filePath(QStringLiteral("Zelbo.fdb")))));
        // The donor goes in before the donation that names it, and the donation before its
        // collection. The number 202300007, the date and the donor's name come back in the refusal
        // expected by the row "label of another collection", so a change here has to be made there
        // too.
        for (const char *sql :
             {"INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'MARIA SOUZA')",
              "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE) VALUES (1, 1, 202300007, '2023-05-04', "
              "'Aguardando Processamento')"})
            QVERIFY2(mCon.Execute(QLatin1String(sql)), qPrintable(mCon.lastError()));
        QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, ?)"),
                             {etiquetaDoAno(9)}));
    }

    // Qt Test matches the streamed values to the columns by position and type, so a new column
    // needs a value at the same place in every row. An empty mensagem means the fields are
    // accepted; otherwise it is the exact text of the refusal.
    void validaDados_data()
    {
        QTest::addColumn<QString>("fase");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("causa");
        QTest::addColumn<QString>("hemato");
        QTest::addColumn<QString>("hemoglobina");
        QTest::addColumn<QString>("plaquetas");
        QTest::addColumn<bool>("quadroBolsa");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("segmento");
        QTest::addColumn<int>("agulha");
        QTest::addColumn<QString>("mensagem");

        const QString ag = AguardandoColeta;
        // Label 1 is on no collection, so rows using it pass the lookup that label 9 fails.
        const QString boa = etiquetaDoAno(1);
        // Hematocrit 120, no label, no segment and no needle would each be open to refusal, yet a
        // cause other than 0 lets them through.
        QTest::newRow("cause chosen: no check") << ag << "Tripla" << 50 << "120" << "" << "" << true << "" << ""
                                                << 0 << "";
        // The upper limit depends on the phase: 100 is still accepted in Hematócrito, while the
        // next row expects the same text refused in Aguardando Coleta, where the range ends at
        // 99,99.
        QTest::newRow("100 in Hematócrito") << Hematocrito << "Tripla" << 0 << "100" << "" << "" << false << ""
                                            << "" << 0 << "";
        QTest::newRow("100 elsewhere") << ag << "Tripla" << 0 << "100" << "" << "" << true << boa << "S1" << 0
                                       << "Hematócrito com valor incorreto: \"100\" foi lido como 100 %, fora de 0 "
                                          "a 99,99 %. Confira o valor digitado.";
        // The refusal names the range and how the text was read.
        QTest::newRow("450 in Hematócrito") << Hematocrito << "Tripla" << 0 << "450" << "" << "" << false << ""
                                            << "" << 0
                                            << "Hematócrito com valor incorreto: \"450\" foi lido como 450 %, fora "
                                               "de 0 a 100 %. Confira o valor digitado.";
        // The dot is read as a thousands separator and the comma as the decimal one, so "5.500,0"
        // becomes 5500, not 5,5.
        QTest::newRow("thousands in Hematócrito") << Hematocrito << "Tripla" << 0 << "5.500,0" << "" << "" << false
                                                  << "" << "" << 0
                                                  << "Hematócrito com valor incorreto: \"5.500,0\" foi lido como "
                                                     "5500 %, fora de 0 a 100 %. Confira o valor digitado.";
        QTest::newRow("negative in Hematócrito") << Hematocrito << "Tripla" << 0 << "-4,5" << "" << "" << false
                                                 << "" << "" << 0
                                                 << "Hematócrito com valor incorreto: \"-4,5\" foi lido como -4,5 %, "
                                                    "fora de 0 a 100 %. Confira o valor digitado.";
        // A single space counts as empty here.
        QTest::newRow("Hematócrito, both empty") << Hematocrito << "Tripla" << 0 << " " << "" << "" << false << ""
                                                 << "" << 0 << "Hematócrito ou Hemoglobina deve ser preenchido!";
        // The same empty fields refused in Hematócrito are accepted one phase earlier; novaFase
        // expects a save with nothing typed to lead on to Hematócrito.
        QTest::newRow("Aguardando Hematócrito, both empty") << AguardandoHematocrito << "Tripla" << 0 << "" << ""
                                                            << "" << false << "" << "" << 0 << "";
        // Hemoglobin 13 satisfies the rule that one of the two values be filled, which leaves the
        // missing platelets as the reason for refusal. The next row has the same values with
        // plasma apheresis and passes.
        QTest::newRow("platelet apheresis without platelets")
            << Hematocrito << "Plaquetaferese" << 0 << "" << "13" << "" << false << "" << "" << 0
            << "Plaquetas deve ser preenchido!";
        QTest::newRow("plasma apheresis: no platelet check")
            << Hematocrito << "Plasmaferese" << 0 << "" << "13" << "" << false << "" << "" << 0 << "";
        QTest::newRow("bag frame off: nothing of the bag") << Processamento << "Tripla" << 0 << "40" << "" << ""
                                                           << false << "" << "" << 0 << "";
        // Adding 1 modulo 10 gives a different digit and keeps the length at 11: 20230000018
        // becomes 20230000019, and a final 9 would become 0.
        QTest::newRow("wrong check digit") << ag << "Tripla" << 0 << "40" << "" << "" << true
                                           << boa.left(10) + QString::number((boa.right(1).toInt() + 1) % 10) << "S1"
                                           << 0 << invalida;
        // The check digit is right for this number, so the refusal comes from the year alone.
        QTest::newRow("next year's label") << ag << "Tripla" << 0 << "40" << "" << "" << true
                                           << DigitoEtiqueta(qint64(QDate::currentDate().year() + 1) * 1000000 + 1)
                                           << "S1" << 0 << invalida;
        QTest::newRow("ten digits, no check digit") << ag << "Tripla" << 0 << "40" << "" << "" << true
                                                    << boa.left(10) << "S1" << 0 << invalida;
        QTest::newRow("empty label") << ag << "Tripla" << 0 << "40" << "" << "" << true << "" << "S1" << 0
                                     << invalida;
        // Neither the form of the label nor the empty segment matters for a stem cell bag; the
        // needle is filled here.
        QTest::newRow("stem cell: any label") << ag << "Stem Cell" << 0 << "40" << "" << "" << true << "123"
                                              << "" << 7 << "";
        QTest::newRow("no segment, whole blood") << ag << "Tripla" << 0 << "40" << "" << "" << true << boa << " "
                                                 << 0 << "Segmento inválido!";
        // Needle 0 is refused for apheresis but accepted for whole blood in "all well". The empty
        // segment does not bring up the segment's message, as it does for whole blood.
        QTest::newRow("apheresis without needle") << ag << "Plaquetaferese" << 0 << "40" << "" << "" << true << boa
                                                  << "" << 0 << "Agulha não selecionado!";
        QTest::newRow("label of another collection")
            << ag << "Tripla" << 0 << "40" << "" << "" << true << etiquetaDoAno(9) << "S1" << 0
            << "Número Etiqueta Bolsa já utilizada!\nRemova primeiro o número da etiqueta bolsa da doação abaixo.\n"
               "Triagem: 202300007 - Data da doação: 04/05/2023\nDoador: MARIA SOUZA";
        // The baseline for the bag rows: label, segment and hematocrit are good, so a whole blood
        // row that differs in one value shows the effect of that value.
        QTest::newRow("all well") << ag << "Tripla" << 0 << "40" << "" << "" << true << boa << "S1" << 0 << "";
    }

    // Turns a row into a Campos and compares the whole message. etiquetaGravada is not set, so the
    // label counts as changed and is looked up in the database.
    void validaDados()
    {
        QFETCH(QString, fase);
        QFETCH(QString, tipo);
        QFETCH(int, causa);
        QFETCH(QString, hemato);
        QFETCH(QString, hemoglobina);
        QFETCH(QString, plaquetas);
        QFETCH(bool, quadroBolsa);
        QFETCH(QString, etiqueta);
        QFETCH(QString, segmento);
        QFETCH(int, agulha);
        QFETCH(QString, mensagem);
        Campos c;
        c.fase = fase;
        c.tipoBolsa = tipo;
        c.causa = causa;
        c.hematocrito = hemato;
        c.hemoglobinaPre = hemoglobina;
        c.plaquetaPre = plaquetas;
        c.quadroBolsa = quadroBolsa;
        // Manufacturer, lot and the first two supplies are the same for all rows, so they cannot
        // cause a row's refusal; the needle in insumo[2] is the supply that varies.
        c.fabricanteCodigo = QStringLiteral("F1");
        c.fabricanteLote = QStringLiteral("L1");
        c.etiqueta = etiqueta;
        c.segmento = segmento;
        c.insumo[0] = 1;
        c.insumo[1] = 1;
        c.insumo[2] = agulha;
        QCOMPARE(ValidaDados(c, mCon), mensagem);
    }

    // The label unchanged since the load (or just drawn) is not looked up.
    void etiquetaGravadaNaoProcurada()
    {
        Campos c;
        c.fase = AguardandoProcessamento;
        c.tipoBolsa = QStringLiteral("Tripla");
        c.quadroBolsa = true;
        c.fabricanteCodigo = c.fabricanteLote = c.segmento = QStringLiteral("X");
        // Label 9 belongs to the stored donation, so a lookup would refuse it as already used.
        // Having it equal in both fields is what makes the empty message prove that the lookup was
        // skipped.
        c.etiqueta = c.etiquetaGravada = etiquetaDoAno(9);
        QCOMPARE(ValidaDados(c, mCon), QString());
    }

    // The rows fix the order of the decisions: a cause closes the donation whatever else is
    // filled, then missing values lead to Hematócrito even with a label, and last the label
    // chooses between Aguardando Processamento and Aguardando Coleta. Stem cells pass over the
    // step on values, so for them the label decides at once.
    void novaFase_data()
    {
        QTest::addColumn<bool>("causa");
        QTest::addColumn<bool>("valores");
        QTest::addColumn<bool>("etiqueta");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("fase");
        QTest::newRow("cause") << true << true << true << "Tripla" << Encerrada;
        QTest::newRow("nothing typed") << false << false << true << "Tripla" << Hematocrito;
        QTest::newRow("hematocrit, no label") << false << true << false << "Tripla" << AguardandoColeta;
        QTest::newRow("hematocrit and label") << false << true << true << "Tripla" << AguardandoProcessamento;
        QTest::newRow("apheresis, nothing typed") << false << false << false << "Plaquetaferese" << Hematocrito;
        QTest::newRow("stem cell, nothing typed, label") << false << false << true << "Stem Cell"
                                                         << AguardandoProcessamento;
        QTest::newRow("stem cell, nothing typed, no label") << false << false << false << "Stem Cell"
                                                            << AguardandoColeta;
        QTest::newRow("stem cell, cause") << true << false << true << "Stem Cell" << Encerrada;
    }
    void novaFase()
    {
        QFETCH(bool, causa);
        QFETCH(bool, valores);
        QFETCH(bool, etiqueta);
        QFETCH(QString, tipo);
        QFETCH(QString, fase);
        QCOMPARE(NovaFase(causa, valores, etiqueta, tipo), fase);
    }

    // Whatever a save the collection accepts records, the donation lands in
    // a phase that some window saves for its kind: the collection itself,
    // the processing ("Aguardando Processamento") or none needed (closed).
    void novaFaseSempreTemQuemGrave()
    {
        const QString fases[] = {AguardandoHematocrito, Hematocrito, AguardandoColeta, FaseColeta,
                                 AguardandoProcessamento};
        // The null string stands for a donation without a bag type.
        const QString tipos[] = {QStringLiteral("Tripla"), QStringLiteral("Plaquetaferese"),
                                 QStringLiteral("Plasmaferese"), StemCell, QString()};
        for (const QString &fase : fases)
            for (const QString &tipo : tipos) {
                // States in which the collection cannot save are skipped, since no new phase can
                // come out of them.
                if (!PodeSalvar(fase, tipo, QString()))
                    continue;
                // The three low bits run through the 8 combinations of cause, values and label.
                // For example, bits = 6 is binary 110: no cause, values and label given, which for
                // "Tripla" leads to Aguardando Processamento.
                for (int bits = 0; bits < 8; ++bits) {
                    const QString nova = NovaFase(bits & 1, bits & 2, bits & 4, tipo);
                    QVERIFY2(nova == Encerrada || nova == AguardandoProcessamento || PodeSalvar(nova, tipo, QString()),
                             qPrintable(fase + QLatin1String(" / ") + tipo + QLatin1String(" -> ") + nova));
                }
            }
    }

    // A marcador of -1 means there is no collection row, and 5 is just a row that exists.
    // Comparing the rows shows that whole blood can be saved without a row, while deleting needs
    // one.
    void comandos_data()
    {
        QTest::addColumn<QString>("fase");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("marcador");
        QTest::addColumn<bool>("temEtiqueta");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("esperado"); // salvar excluir imprimir, as 0/1

        QTest::newRow("AgHem whole blood, no row") << AguardandoHematocrito << "Tripla" << -1 << false << "" << "100";
        QTest::newRow("AgHem whole blood, row, no label") << AguardandoHematocrito << "Tripla" << 5 << false << ""
                                                          << "110";
        // Stem cells cannot be saved in either of these two phases, but printing is on in
        // Aguardando Hematócrito and off in Hematócrito.
        QTest::newRow("AgHem stem cell, no row") << AguardandoHematocrito << "Stem Cell" << -1 << false << ""
                                                 << "001";
        QTest::newRow("Hematócrito stem cell, no row") << Hematocrito << "Stem Cell" << -1 << false << "" << "000";
        QTest::newRow("AgProc with label") << AguardandoProcessamento << "Tripla" << 5 << true << "" << "111";
        QTest::newRow("Processamento: nothing") << Processamento << "Tripla" << 5 << true << "" << "001";
        QTest::newRow("Encerrada, Coleta cause") << Encerrada << "Tripla" << 5 << false << "Coleta" << "110";
        QTest::newRow("Encerrada, Todos cause, no row") << Encerrada << "Tripla" << -1 << false << "Todos" << "100";
        QTest::newRow("Encerrada, Triagem cause") << Encerrada << "Tripla" << 5 << false << "Triagem" << "010";
        QTest::newRow("Encerrada, Sorologia cause") << Encerrada << "Tripla" << 5 << false << "Sorologia" << "000";
        QTest::newRow("Encerrada, no group") << Encerrada << "Tripla" << 5 << false << "" << "000";
        QTest::newRow("Aguardando Sorologia") << QStringLiteral("Aguardando Sorologia") << "Tripla" << 5 << true
                                              << "" << "001";
    }
    void comandos()
    {
        QFETCH(QString, fase);
        QFETCH(QString, tipo);
        QFETCH(int, marcador);
        QFETCH(bool, temEtiqueta);
        QFETCH(QString, grupo);
        QFETCH(QString, esperado);
        const Comandos c = EstadoComandos(true, fase, tipo, marcador, temEtiqueta, grupo);
        // Writes the three flags as digits, so "110" reads as save and delete on, print off, and a
        // failure shows the whole state at once.
        QCOMPARE(QStringLiteral("%1%2%3").arg(int(c.salvar)).arg(int(c.excluir)).arg(int(c.imprimir)), esperado);
        QVERIFY(c.historico && c.doacao && c.novo && c.abrir);
        // With the first argument false, the same state must turn these five commands off,
        // whatever the other arguments say. novo and abrir are left out of this check.
        const Comandos vazio = EstadoComandos(false, fase, tipo, marcador, temEtiqueta, grupo);
        QVERIFY(!vazio.salvar && !vazio.excluir && !vazio.imprimir && !vazio.historico && !vazio.doacao);
    }

    // Hematocrit and conclusion are on together in the open phases. The pre-apheresis frame is on
    // for apheresis and stem cells, the bag frame from Aguardando Coleta on, and supplies where
    // both of those are on: "10101" for whole blood against "11111" for stem cells.
    void quadros_data()
    {
        QTest::addColumn<QString>("fase");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("esperado"); // hematocrito preAferese bolsa insumos conclusao
        QTest::newRow("AgHem whole blood") << AguardandoHematocrito << "Tripla" << "10001";
        QTest::newRow("Hematócrito apheresis") << Hematocrito << "Plaquetaferese" << "11001";
        QTest::newRow("AgColeta whole blood") << AguardandoColeta << "Tripla" << "10101";
        QTest::newRow("Coleta stem cell") << FaseColeta << "Stem Cell" << "11111";
        QTest::newRow("AgProc apheresis") << AguardandoProcessamento << "Plasmaferese" << "11111";
        QTest::newRow("Processamento") << Processamento << "Tripla" << "00000";
        QTest::newRow("Encerrada") << Encerrada << "Tripla" << "00000";
    }
    void quadros()
    {
        QFETCH(QString, fase);
        QFETCH(QString, tipo);
        QFETCH(QString, esperado);
        const Quadros q = HabilitaQuadros(true, fase, tipo);
        QCOMPARE(QStringLiteral("%1%2%3%4%5")
                     .arg(int(q.hematocrito))
                     .arg(int(q.preAferese))
                     .arg(int(q.bolsa))
                     .arg(int(q.insumos))
                     .arg(int(q.conclusao)),
                 esperado);
    }

    // The days are asked for a temporary refusal unless its code is 9 or 102. Leading zeros do not
    // count, so "09" behaves as "9", and a missing code still asks.
    void dias_data()
    {
        QTest::addColumn<QString>("tempo");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("pede");
        QTest::newRow("temporary, code 7") << "Temporário" << "07" << true;
        QTest::newRow("temporary, code 9") << "Temporário" << "9" << false;
        QTest::newRow("temporary, code 09") << "Temporário" << "09" << false;
        QTest::newRow("temporary, code 102") << "Temporário" << "102" << false;
        QTest::newRow("temporary, no code") << "Temporário" << "" << true;
        QTest::newRow("definitive") << "Definitivo" << "7" << false;
    }
    void dias()
    {
        QFETCH(QString, tempo);
        QFETCH(QString, codigo);
        QFETCH(bool, pede);
        QCOMPARE(PedeDias(tempo, codigo), pede);
    }

    // Code 9, with or without a leading zero, gives the text numbered 2, while the other codes
    // tried give the text numbered 9. The code and the number in the text are separate numberings.
    void tipagem_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("tipagem");
        QTest::newRow("9") << "9" << "2 - Material insuficiente";
        QTest::newRow("09") << "09" << "2 - Material insuficiente";
        QTest::newRow("00") << "00" << "9 - Doação não realizada";
        QTest::newRow("7") << "7" << "9 - Doação não realizada";
    }
    void tipagem()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, tipagem);
        QCOMPARE(TipagemNr(codigo), tipagem);
    }

    // The result is 0 for whole blood, 1 for apheresis and 2 for stem cells; an empty type counts
    // as apheresis, not as whole blood.
    void tipoBolsa()
    {
        QCOMPARE(TipoBolsa(QStringLiteral("Plaquetaferese")), 1);
        QCOMPARE(TipoBolsa(QString()), 1);
        QCOMPARE(TipoBolsa(QStringLiteral("Stem Cell")), 2);
        QCOMPARE(TipoBolsa(QStringLiteral("Tripla")), 0);
    }

private:
    // Members are destroyed in reverse order, so declaring the directory first lets the connection
    // go before the folder holding its database is removed.
    QTemporaryDir mDir;
    DbConnection mCon;
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_Coleta)
#include "tst_Coleta.moc"
