/*
 * Drives the supply-batch windows as a person would and compares the message boxes they raise and
 * the rows they leave in the database. A test opens a window by its menu item, fills it through
 * preenche, calls Salvar, then reads the recorded boxes in caixas and counts rows with lotes. One
 * session, mSessao, serves the whole run: the boxes are cleared before each test, but stored rows
 * stay, so the tests keep apart by using their own codes and batches. The default locale has to be
 * set before that session exists.
 */
#include "app/WindowRegistry.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/db/DbConnection.h"
#include "registers/frmLoteInsumo.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QLocale>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using TestEnv::SessaoDeTeste;

namespace {

// An empty mesAno stands for the default 01/2025, so this helper cannot leave the month box blank.
// bolsaVolumeEMes therefore sets that box itself after calling it.
void preenche(frmLoteInsumo &w, const QString &codigo, const QString &lote, const QString &mesAno = {})
{
    w.txtCampo(0)->setText(codigo);
    // The focus goes to a box before its text changes, so a box is already filled when the focus
    // leaves it for the next one.
    w.txtCampo(1)->setFocus();
    w.txtCampo(1)->setText(QStringLiteral("fabricante teste"));
    w.txtCampo(2)->setFocus();
    w.txtCampo(2)->setText(lote);
    w.txtMesAno->setFocus();
    w.txtMesAno->setText(mesAno.isEmpty() ? QStringLiteral("01/2025") : mesAno);
    w.mskCampo->setFocus();
    w.mskCampo->setText(QStringLiteral("31/12/2027"));
    if (w.tipo() == frmLoteInsumo::Tipo::Bolsa) {
        // findText gives -1 for an unknown text, and index -1 clears the choice, so a list without
        // "Dupla" would only show up later, at the save.
        w.dbcCampo->setCurrentIndex(w.dbcCampo->findText(QStringLiteral("Dupla")));
        w.txtCampo(3)->setText(QStringLiteral("CPDA-1"));
        w.txtCampo(5)->setText(QStringLiteral("63"));
    }
}

} // namespace

/** The five supply-batch registers over a fresh database: one maker's code
 *  and batch stored once (typed checks, another workstation racing), the
 *  month of manufacture in Portuguese whatever the language, the bag's own
 *  checks and the listing. */
class tst_LotesInsumo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The workstation's language is not Portuguese: the month box must
        // not follow it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Comes after setDefault because a default-constructed QLocale keeps the default in force
        // when it was built; one made earlier would still follow the machine's language.
        mSessao = std::make_unique<SessaoDeTeste>();
        WindowRegistry::registerAll();
    }
    void cleanupTestCase()
    {
        // A failed check returns before the test's own close(), so windows may still be open here.
        // They are closed while the session they work on still exists.
        mSessao->frame.area.closeAllSubWindows();
        mSessao.reset();
    }
    // Runs before each data row as well as each test, so a box count of 1 speaks of that row
    // alone.
    void init()
    {
        mSessao->caixas.clear();
        mSessao->resposta = QMessageBox::Yes;
    }

    void duplicadoRecusado_data();
    void duplicadoRecusado();
    void umLoteDeDuasEstacoes();
    void mesAno_data();
    void mesAno();
    void bolsaVolumeEMes_data();
    void bolsaVolumeEMes();
    void listagem();
    void mesGuardadoSemMexer_data();
    void mesGuardadoSemMexer();

private:
    // Gives null when the item opens nothing or a window of another class, so callers check the
    // result before using it. They hold it in a QPointer, which turns null if the window is
    // deleted.
    frmLoteInsumo *abre(const QString &item)
    {
        return dynamic_cast<frmLoteInsumo *>(mSessao->frame.abreJanela(item));
    }
    // A table name cannot be a bound parameter, so it is put into the text; the code and batch are
    // bound, which lets F'9 and L'01 through without quoting.
    int lotes(const QString &tabela, const QString &codigo, const QString &lote) const
    {
        return mSessao
            ->valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FABRICANTE_CODIGO=? AND FABRICANTE_LOTE=?")
                        .arg(tabela),
                    {codigo, lote})
            .toInt();
    }

    // A pointer, so that the session is built in initTestCase after the locale is set and not
    // together with the test object.
    std::unique_ptr<SessaoDeTeste> mSessao;
};

void tst_LotesInsumo::duplicadoRecusado_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("tabela");
    // The whole sentence is given for each register because the ending follows the gender of the
    // noun: cadastrado or cadastrada.
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("anticoagulante") << "mnuParColAntCoagulante" << "ANTI_COAGULANTE" << "Anticoagulante já cadastrado!";
    QTest::newRow("solução") << "mnuParColSolFisiologica" << "SOLUCAO_FISIOLOGICA"
                             << "Solução Fisiológica já cadastrada!";
    QTest::newRow("agulha") << "mnuParColAgulha" << "AGULHA" << "Agulha já cadastrada!";
    QTest::newRow("filtro") << "mnuParTraFiltro" << "FILTRO" << "Filtro já cadastrado!";
    QTest::newRow("bolsa") << "mnuParTriBolsa" << "BOLSA" << "Bolsa já cadastrada!";
}

// The key is the pair of code and batch. F'9 with L'01 is stored once and refused the second time,
// while F'9 with L'02 and F'8 with L'01 both pass.
void tst_LotesInsumo::duplicadoRecusado()
{
    QFETCH(QString, item);
    QFETCH(QString, tabela);
    QFETCH(QString, mensagem);
    SessaoDeTeste &s = *mSessao;
    QPointer<frmLoteInsumo> w = abre(item);
    QVERIFY(w);
    // An apostrophe in the batch is a value like any other.
    const QString lote = QStringLiteral("L'01");
    preenche(*w, QStringLiteral("F'9"), lote);
    w->Salvar();
    // value(0) yields an empty entry when no box was raised, where at(0) would be out of range.
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    // -1 means the window is back on a new record, so the next preenche and Salvar try a second
    // row and do not edit the first.
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(lotes(tabela, QStringLiteral("F'9"), lote), 1);

    preenche(*w, QStringLiteral("F'9"), lote);
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, mensagem);
    QCOMPARE(s.caixas.at(0).icon, QMessageBox::Critical);
    // Still 1: the refused save added nothing.
    QCOMPARE(lotes(tabela, QStringLiteral("F'9"), lote), 1);

    // The same code with another batch, or the batch with another code.
    s.caixas.clear();
    preenche(*w, QStringLiteral("F'9"), QStringLiteral("L'02"));
    w->Salvar();
    preenche(*w, QStringLiteral("F'8"), lote);
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(lotes(tabela, QStringLiteral("F'8"), lote), 1);
    w->close();
}

// Reproduces a race without threads or timing. The second workstation's insert hangs on the signal
// that follows the window's own duplicate query, so the row appears between check and insert. The
// window must then give the same message as for a duplicate its check had found.
void tst_LotesInsumo::umLoteDeDuasEstacoes()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<frmLoteInsumo> w = abre(QStringLiteral("mnuParColAgulha"));
    QVERIFY(w);
    preenche(*w, QStringLiteral("CORRIDA"), QStringLiteral("L-77"));
    // The other workstation stores the same batch right after this one's
    // check found none.
    auto outra = s.outraEstacao();
    // Serves twice: it keeps the insert from being repeated, and it proves afterwards that the
    // race took place.
    bool gravou = false;
    QMetaObject::Connection c = connect(&s.db(), &DbConnection::ExecuteComplete, this,
                                        [&](bool, const QString &sql) {
                                            // The check is recognised by its SQL text. If that
                                            // query stopped using COUNT(*), gravou would stay
                                            // false and the test would fail instead of passing
                                            // without a race.
                                            if (gravou || !sql.contains(QStringLiteral("COUNT(*)")))
                                                return;
                                            gravou = outra->Execute(QStringLiteral(
                                                "INSERT INTO AGULHA (FABRICANTE_CODIGO, FABRICANTE_NOME, "
                                                "FABRICANTE_LOTE, VENCIMENTO) VALUES ('CORRIDA', 'OUTRA', "
                                                "'L-77', '2027-01-01')"));
                                        });
    w->Salvar();
    // Done before any check can leave the function, because the lambda holds references to locals.
    // It also keeps the counting query in lotes from reaching the lambda.
    disconnect(c);
    QVERIFY(gravou);
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Agulha já cadastrada!"));
    QCOMPARE(lotes(QStringLiteral("AGULHA"), QStringLiteral("CORRIDA"), QStringLiteral("L-77")), 1);
    // The window keeps the batch as typed.
    QCOMPARE(w->txtCampo(2)->text(), QStringLiteral("L-77"));
    w->close();
}

void tst_LotesInsumo::mesAno_data()
{
    QTest::addColumn<QString>("digitado");
    // An invalid date marks an entry that must be refused. Valid ones fall on day 1, as only month
    // and year are typed: 3/2024 becomes 2024-03-01 and is shown as mar/2024.
    QTest::addColumn<QDate>("gravado");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("número") << "03/2024" << QDate(2024, 3, 1) << "mar/2024";
    QTest::newRow("número sem zero") << "3/2024" << QDate(2024, 3, 1) << "mar/2024";
    QTest::newRow("abreviatura") << "fev/2023" << QDate(2023, 2, 1) << "fev/2023";
    QTest::newRow("abreviatura com ponto") << "Ago./2022" << QDate(2022, 8, 1) << "ago/2022";
    QTest::newRow("nome") << "dezembro/2021" << QDate(2021, 12, 1) << "dez/2021";
    QTest::newRow("março sem cedilha") << "MARCO-2020" << QDate(2020, 3, 1) << "mar/2020";
    QTest::newRow("ano com dois dígitos") << "out/24" << QDate(2024, 10, 1) << "out/2024";
    QTest::newRow("mês 13") << "13/2024" << QDate() << QString();
    // Refused although the default locale is US English, while the Portuguese "fev" above is
    // accepted.
    QTest::newRow("mês inglês") << "feb/2024" << QDate() << QString();
    QTest::newRow("sem ano") << "mai" << QDate() << QString();
}

void tst_LotesInsumo::mesAno()
{
    QFETCH(QString, digitado);
    QFETCH(QDate, gravado);
    QFETCH(QString, mostrado);
    SessaoDeTeste &s = *mSessao;
    QPointer<frmLoteInsumo> w = abre(QStringLiteral("mnuParColSolFisiologica"));
    QVERIFY(w);
    // Rows stay in the table between data rows and the code is always MESANO, so the counter gives
    // each one its own batch, MES 1, MES 2 and so on. With a constant batch the second valid entry
    // would be refused as a duplicate.
    static int linha = 0;
    const QString lote = QStringLiteral("MES %1").arg(++linha);
    preenche(*w, QStringLiteral("MESANO"), lote, digitado);
    w->Salvar();
    if (!gravado.isValid()) {
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(s.caixas.at(0).text, QStringLiteral("Mês/Ano de fabricação inválido!"));
        QCOMPARE(lotes(QStringLiteral("SOLUCAO_FISIOLOGICA"), QStringLiteral("MESANO"), lote), 0);
        w->close();
        return;
    }
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(s.valor(QStringLiteral("SELECT FABRICANTE_DATA FROM SOLUCAO_FISIOLOGICA WHERE FABRICANTE_LOTE=?"), {lote})
                 .toDate(),
             gravado);
    // Loads the row again, so the text compared next is made from the stored date and is not what
    // was typed: dezembro/2021 comes back as dez/2021.
    QVERIFY(TestEnv::pesquisa(*w, lote));
    QCOMPARE(w->txtMesAno->text(), mostrado);
    w->close();
}

void tst_LotesInsumo::bolsaVolumeEMes_data()
{
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("mesAno");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("volume zero") << "0" << "01/2025" << "Volume de Anti-coagulante da Bolsa não pode ser vazio!";
    QTest::newRow("volume texto") << "abc" << "01/2025" << "Volume de Anti-coagulante da Bolsa não pode ser vazio!";
    // The single space is trimmed to an empty box in the test.
    QTest::newRow("mês vazio") << "63" << " " << "Mês/Ano de fabricação inválido!";
    // The comma is the decimal sign even under the US English locale: 63,5 must be stored as 63.5.
    // An empty message means the save is accepted.
    QTest::newRow("aceita") << "63,5" << "jan/2025" << "";
}

void tst_LotesInsumo::bolsaVolumeEMes()
{
    QFETCH(QString, volume);
    QFETCH(QString, mesAno);
    QFETCH(QString, mensagem);
    SessaoDeTeste &s = *mSessao;
    QPointer<frmLoteInsumo> w = abre(QStringLiteral("mnuParTriBolsa"));
    QVERIFY(w);
    const QString lote = QStringLiteral("BOLSA ") + QString::fromLatin1(QTest::currentDataTag());
    preenche(*w, QStringLiteral("BOLSA"), lote);
    // Overwrites the valid 63 and 01/2025 that preenche has just entered, so a single value is
    // wrong in each refused row.
    w->txtCampo(5)->setText(volume);
    w->txtMesAno->setText(mesAno.trimmed());
    w->Salvar();
    if (mensagem.isEmpty()) {
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
        QCOMPARE(s.valor(QStringLiteral("SELECT ANTI_COAGULANTE_VOLUME FROM BOLSA WHERE FABRICANTE_LOTE=?"), {lote})
                     .toDouble(),
                 63.5);
    } else {
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(s.caixas.at(0).text, mensagem);
        QCOMPARE(lotes(QStringLiteral("BOLSA"), QStringLiteral("BOLSA"), lote), 0);
    }
    w->close();
}

void tst_LotesInsumo::listagem()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<frmLoteInsumo> w = abre(QStringLiteral("mnuParTraFiltro"));
    QVERIFY(w);
    // Qt sends focus events only within an active window, and the boxes are about to be filled by
    // moving the focus.
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    // Every text box of the filter register is stored in capitals.
    preenche(*w, QStringLiteral("flt-1"), QStringLiteral("lote azul"));
    // Takes the focus out of the expiry box, the last one preenche fills for a filter.
    w->txtCampo(0)->setFocus();
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(lotes(QStringLiteral("FILTRO"), QStringLiteral("FLT-1"), QStringLiteral("LOTE AZUL")), 1);
    const QString texto = TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/filtros.pdf"));
    QVERIFY2(texto.contains(QStringLiteral("Lista de Filtros")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("Lote - Fabricante")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("Cód. Fab.")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("LOTE AZUL - FABRICANTE TESTE")), qPrintable(texto));
    w->close();
}

/** The month box shows only the month: a save keeps the day stored unless
 *  its person typed another month, and keeps the month another desk stored
 *  meanwhile, which the window then shows. */
void tst_LotesInsumo::mesGuardadoSemMexer_data()
{
    QTest::addColumn<QDate>("deOutra");  // stored by another desk after the load
    QTest::addColumn<QString>("digitado"); // typed here; empty: left as shown
    QTest::addColumn<QDate>("gravado");
    QTest::addColumn<QString>("mostrado");
    // Day 15 is the witness: a month read again from the box would be stored as day 1, as the
    // third row shows.
    QTest::newRow("nada digitado") << QDate() << "" << QDate(2024, 3, 15) << "mar/2024";
    QTest::newRow("o mesmo mês digitado") << QDate() << "03/2024" << QDate(2024, 3, 15) << "mar/2024";
    QTest::newRow("outro mês digitado") << QDate() << "05/2024" << QDate(2024, 5, 1) << "mai/2024";
    QTest::newRow("outra estação mudou o mês") << QDate(2024, 6, 20) << "" << QDate(2024, 6, 20) << "jun/2024";
}

void tst_LotesInsumo::mesGuardadoSemMexer()
{
    QFETCH(QDate, deOutra);
    QFETCH(QString, digitado);
    QFETCH(QDate, gravado);
    QFETCH(QString, mostrado);
    SessaoDeTeste &s = *mSessao;
    QVERIFY(s.executa(QStringLiteral(
        "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
        "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (990, 'Dupla', 'B-990', 'FABRICA', 'L-990', "
        "'2024-03-15', '2030-01-01', 'CPDA-1', 63)")));
    // Runs on any way out, a failed check included, so the next data row can insert code 990
    // again.
    const auto limpa = qScopeGuard([&] { s.executa(QStringLiteral("DELETE FROM BOLSA WHERE CODIGO=990")); });
    QPointer<frmLoteInsumo> w = abre(QStringLiteral("mnuParTriBolsa"));
    QVERIFY(w);
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("L-990")));
    QCOMPARE(w->codigoAtual(), 990);
    QCOMPARE(w->txtMesAno->text(), QStringLiteral("mar/2024"));
    if (deOutra.isValid()) {
        auto outra = s.outraEstacao();
        // Made after the load, so the window still shows mar/2024 while the table already holds
        // June.
        QVERIFY(outra->Execute(QStringLiteral("UPDATE BOLSA SET FABRICANTE_DATA=? WHERE CODIGO=990"), {deOutra}));
    }
    // Something else changed here, the month box gone through.
    w->txtMesAno->setFocus();
    if (!digitado.isEmpty())
        w->txtMesAno->setText(digitado);
    // Gives the save a real change to write, so the month is judged in a save that does update the
    // row.
    w->txtCampo(3)->setFocus();
    w->txtCampo(3)->setText(QStringLiteral("CPD"));
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(s.valor(QStringLiteral("SELECT FABRICANTE_DATA FROM BOLSA WHERE CODIGO=990")).toDate(), gravado);
    QCOMPARE(s.valor(QStringLiteral("SELECT ANTI_COAGULANTE FROM BOLSA WHERE CODIGO=990")).toString(),
             QStringLiteral("CPD"));
    QCOMPARE(w->txtMesAno->text(), mostrado);
    w->close();
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output is included here, after the
// declaration.
QTEST_MAIN(tst_LotesInsumo)
#include "tst_LotesInsumo.moc"
