/*
 * Checks the report queries and the windows that print them, on one database copy that
 * initTestCase seeds and all the tests share. One group of tests builds a Consulta from a menu
 * key, a book or a listing, runs it through ExecucaoRelatorio and compares its rows as text. The
 * other drives a window through imprime(): the hook set in init() turns the output into a PDF,
 * read back as text, and mLog holds the messages shown instead. As the data is shared, a test that
 * adds or changes rows either puts them back or keeps to a month of its own (May and June 2010).
 * The globals set in initTestCase must stand before a query or a window is used.
 */
#include "session/Conexao.h"
#include "session/FileFetch.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "reports/Estatisticas.h"
#include "reports/ExecucaoRelatorio.h"
#include "reports/frmEstIntDatas.h"
#include "reports/frmLisIntDatas.h"
#include "reports/frmLivro2.h"
#include "app/frmMain.h"
#include "platform/report/Report.h"
#include "tests/controls/BaseDeTeste.h"
#include "tests/reports/tst_Relatorios_seed.h"
#include "tests/support/FakeShtServer.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>


namespace {

// The period most cases ask for. The seed's donations expected below fall on 1 March, 15 March and
// 2 April 2010, so one period covers two months and one case can show both groupings.
const QDate Marco(2010, 3, 1);
const QDate Abril(2010, 4, 30);

/** Rows as "a|b|c" texts (dates as yyyy-MM-dd, numbers plain). */
QStringList linhas(const RecordsetPtr &rs)
{
    // A null recordset (the statement failed) gives the one row "<no rows>", while a statement
    // that ran and found nothing gives an empty list. todasExecutam relies on that difference.
    QStringList out;
    if (!rs)
        return {QStringLiteral("<no rows>")};
    // Rewinds first, so the same recordset can be read again after an earlier loop ran it to its
    // end.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList cols;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            // A null keeps its place as an empty text, so a row has as many parts as the query has
            // fields. A double is cut to two decimals, which is how a volume comes out as
            // "388.53".
            const QVariant v = rs->value(i);
            if (v.isNull())
                cols << QString();
            else if (v.typeId() == QMetaType::QDate)
                cols << v.toDate().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::Double)
                cols << QString::number(v.toDouble(), 'f', 2);
            else
                cols << v.toString().trimmed();
        }
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

/** A cell without blanks; a list aggregate's items sorted (its order is the engine's). */
QString normaliza(const QVariant &v)
{
    // Milliseconds are kept, so ten o'clock on 2 March reads "2010-03-02T10:00:00.000", the form
    // the expected texts use.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODateWithMs);
    // Blanks go before the split, so "PFC, CH, CRIO" becomes "CH,CRIO,PFC". They go from names
    // too: the cases expect "CARLACONFERE" and "JOAOSILVA". A null ends as an empty text, and any
    // text with commas has its parts reordered, not just an aggregate.
    QStringList partes = v.toString().remove(QLatin1Char(' ')).split(QLatin1Char(','));
    partes.sort();
    return partes.join(QLatin1Char(','));
}

} // namespace

/** The statistics, record books and listings against a seeded database:
 *  every statement runs on Firebird 3 and gives the expected rows, and the
 *  windows print them through their layouts (read back from PDF). */
class tst_Relatorios : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls these by name: the first two once around the whole run, init and cleanup
    // around each test and each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending,
    // which then runs once per row. The tests run in the order declared here, on the same
    // database, so a row left behind is seen by the tests after it.
    void estatisticas_data();
    void estatisticas();
    void todasExecutam();
    void mesesEmOrdem_data();
    void mesesEmOrdem();
    void janelaEstatisticaEmbutida();
    void arquivosDeLayout_data();
    void arquivosDeLayout();
    void livros_data();
    void livros();
    void livroDeLiberacaoSoConferidas();
    void livroDeTransfusaoSoTransfusoes();
    void livroDeTransfusaoPai_data();
    void livroDeTransfusaoPai();
    void janelaLivro();
    void opcoesDoLivroPelasAgencias();
    void listagens_data();
    void listagens();
    void ranking_data();
    void ranking();
    void fecharDescartaResultado();
    void abrirSegueNovo();

private:
    QStringList roda(const Consulta &c);
    QString imprime(frmPeriodo &w, const QString &de, const QString &ate, bool *impresso = nullptr);

    // Holds the database copies, the ini and the printed PDF. Declared first, so it is destroyed
    // last, after the connection to the databases in it.
    QTemporaryDir mDir;
    // Owner of the connection; gConexao is a plain pointer to the same object and must not outlive
    // it.
    std::unique_ptr<Conexao> mConexao;
    std::unique_ptr<frmMain> mFrame;
    // Serves the layout files (the fetch blocks the GUI thread: the server has its own).
    TestEnv::FakeShtServer mServidor;
    // The messages raised during one test. Tests check that it is empty after a good print, or
    // compare its text after a refused one.
    TestEnv::MessageLog mLog;
    // Path of the last printed PDF. Empty means that nothing has been printed since it was last
    // cleared, and imprime() decides by it.
    QString mPdf;
    // Caption the output was given at the last print.
    QString mTitulo;
};

void tst_Relatorios::initTestCase()
{
    // Order matters from here on: the databases are copied and the ini written first, the
    // parameters are read from that ini, and Abrir comes only after the connection has them.
    QCoreApplication::setApplicationName(QStringLiteral("Zelbo"));
    QVERIFY(mDir.isValid());
    TestEnv::copyAllDatabases(mDir.path());
    const QString ini = TestEnv::writeIni(mDir.path(), mDir.path());
    mConexao = std::make_unique<Conexao>();
    mConexao->setParSist(BaseDeTeste::parDoIni(ini));
    QVERIFY(mConexao->Abrir(QStringLiteral("Prod")));
    // The seed is a site's past, recorded as its import does: its
    // histories and checks keep their dates, its donations go back before
    // the release cut-off.
    QStringList semente;
    // The statements hold accented text in UTF-8, so they are converted as such before the import
    // runs them as one list.
    for (const char *sql : kSemente)
        semente << QString::fromUtf8(sql);
    QString erroDaSemente;
    QVERIFY2(TestEnv::importa(*mConexao->Ativa(), semente, &erroDaSemente), qPrintable(erroDaSemente));
    // Set once the seed is in, and before the main window is built. The helpers and several tests
    // reach the database through gConexao and not through mConexao.
    gConexao = mConexao.get();
    // The unit the windows work for, and the name they print as operator:
    // janelaEstatisticaEmbutida looks for "Operador Teste" in its PDF.
    gUnidade = 1;
    gUsuarioNome = QStringLiteral("Operador Teste");

    // Scripts a 200 answer with the given body for one path. Paths not scripted are what the
    // failing rows of arquivosDeLayout count on.
    const auto serve = [this](const QByteArray &caminho, const QByteArray &corpo) {
        mServidor.script(caminho, TestEnv::FakeShtServer::status(200, "OK", corpo));
    };
    const QDir files(TestEnv::sourceDir() + QStringLiteral("/layouts/files"));
    // Each real layout of the source tree is served under /layouts/, so the test prints with the
    // files as they are and a layout added there needs no change here.
    for (const QString &f : files.entryList({QStringLiteral("*.rpt")}))
        serve("/layouts/" + f.toUtf8(), TestEnv::readFile(files.filePath(f)));
    serve("/html/crpEstTipBolsa.rpt", "<!DOCTYPE html>\n<html><body>login</body></html>\n");
    serve("/lixo/crpEstTipBolsa.rpt", "isto nao e um layout\n");
    mFrame = std::make_unique<frmMain>();
}

void tst_Relatorios::cleanupTestCase()
{
    // The main window goes first, while the connection is still there; then the global is cleared
    // before the object it points to is destroyed, so that nothing is left with a dangling
    // pointer.
    mFrame.reset();
    gConexao = nullptr;
    mConexao.reset();
    // arquivosDeLayout leaves a downloaded layout in the program's temporary folder, which is
    // outside mDir and so is not removed with it.
    AppTemp::cleanUp();
}

void tst_Relatorios::init()
{
    // Messages are collected from here to cleanup(), so what a test finds in mLog is its own.
    mLog.capture();
    // Without this a test that prints nothing would still see the path of the test before it and
    // read an old PDF.
    mPdf.clear();
    mTitulo.clear();
    // Stands in for the printer or the preview. Each print writes the same file, so a second print
    // in one test replaces the first. The QVERIFY returns from the lambda alone: a failed export
    // is recorded as a failure, but the test that printed goes on.
    SaidaRelatorio::setHook([this](Report &r, bool, QWidget *, const QString &legenda) {
        mTitulo = legenda;
        mPdf = mDir.filePath(QStringLiteral("saida.pdf"));
        QVERIFY(r.exportPdf(mPdf));
    });
}

void tst_Relatorios::cleanup()
{
    // Both hooks are static and would live on into the next test. The answer that ranking()
    // installs refers to that function's locals, which are gone by now, so it must not be called
    // again.
    SaidaRelatorio::setHook({});
    frmLisIntDatas::setPergunta({});
    mLog.release();
}

// Runs a query and gives its rows as text. A failure puts the error and the SQL in the test's
// output and comes back as "<no rows>", so that the comparison in the caller fails with the reason
// beside it.
QStringList tst_Relatorios::roda(const Consulta &c)
{
    QString erro;
    RecordsetPtr rs = ExecucaoRelatorio::executa(*gConexao->Ativa(), c, &erro);
    if (!rs)
        qWarning().noquote() << erro << '\n' << c.sql;
    return linhas(rs);
}

/** Prints the window over the period and answers the PDF's text. */
QString tst_Relatorios::imprime(frmPeriodo &w, const QString &de, const QString &ate, bool *impresso)
{
    // The two dates go in as the user would type them, day/month/year.
    w.mskDataInicial->setText(de);
    w.mskDataFinal->setText(ate);
    // The spy is connected before the run starts, so the end is noticed even when the window
    // signals it before Imprimir returns.
    QSignalSpy fim(&w, &frmPeriodo::execucaoConcluida);
    w.Imprimir(false);
    // The query runs apart from the GUI thread, so the end has to be awaited. If it does not come,
    // the answer is "<no end>" and the caller's flag keeps the value it had.
    if (!TestEnv::ate([&] { return !fim.isEmpty(); }))
        return QStringLiteral("<no end>");
    // Tells "nothing was printed" from "a PDF without text", since both give an empty answer. mPdf
    // is not cleared in here: a caller that prints again and expects no output clears it first.
    if (impresso)
        *impresso = !mPdf.isEmpty();
    if (mPdf.isEmpty())
        return {};
    QString out;
    // The option -layout keeps the cells of a printed line on one text line, which ranking() needs
    // to compare whole lines; the last "-" sends the text to the standard output. The pdftotext
    // program must be on the machine that runs the tests.
    TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), mPdf, QStringLiteral("-")}, &out);
    return out;
}

void tst_Relatorios::estatisticas_data()
{
    // The menu key names the statistic, mensal asks for months instead of days, and each expected
    // text is a row as linhas() writes it. Their order here is free, because the test sorts both
    // sides.
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<bool>("mensal");
    QTest::addColumn<QStringList>("esperado");

    QTest::newRow("gender, done and not done") << "mnuFerEstColGenDoadores" << false
        << QStringList{"2010-03-01|1|0|0|1", "2010-03-15|0|0|1|0", "2010-04-02|1|0|0|0"};
    // The same data by month: the March rows 1|0|0|1 and 0|0|1|0 add up to 1|0|1|1, and the single
    // April row keeps its counts.
    QTest::newRow("gender per month") << "mnuFerEstColGenDoadores" << true
        << QStringList{"3/2010|1|0|1|1", "4/2010|1|0|0|0"};
    QTest::newRow("ages 29 and 30") << "mnuFerEstColIdaDoador" << false
        << QStringList{"2010-03-01|1|0|0|1", "2010-03-15|0|0|1|0", "2010-04-02|0|1|0|0"};
    // No "Nenhuma" row: intercurrence 0 is none; an unused one still counts all collections.
    QTest::newRow("intercurrences") << "mnuFerEstColIntercorrencias" << false
        << QStringList{"Fluxo interrompido|2010-03-01|2|0|0", "Fluxo interrompido|2010-04-02|0|1|0",
                       "Fluxo interrompido|2010-04-02|1|0|0", "Hematoma|2010-03-01|0|0|1",
                       "Hematoma|2010-03-01|2|0|0", "Hematoma|2010-04-02|1|0|0", "Sem uso|2010-03-01|2|0|0",
                       "Sem uso|2010-04-02|1|0|0"};
    // April gives "Desmaio" two rows, 0|1|0 and 1|0|0. They are expected apart and not added into
    // 1|1|0.
    QTest::newRow("adverse reactions per month") << "mnuFerEstColReaAdversas" << true
        << QStringList{"Desmaio|3/2010|2|0|0", "Desmaio|4/2010|0|1|0", "Desmaio|4/2010|1|0|0"};
    // A row with a zero count belongs to the result. By month the 0 of 1 March and the 1 of 15
    // March merge into "Outras|3/2010|Masculino|1", while April keeps its 0.
    QTest::newRow("unfit, Outras") << "mnuFerEstColInaDoacao" << false
        << QStringList{"Anemia|2010-03-01|Feminino|1", "Outras|2010-03-01|Masculino|0",
                       "Outras|2010-03-15|Masculino|1", "Outras|2010-04-02|Masculino|0"};
    QTest::newRow("unfit per month (file)") << "mnuFerEstColInaDoacao" << true
        << QStringList{"Anemia|3/2010|Feminino|1", "Outras|3/2010|Masculino|1", "Outras|4/2010|Masculino|0"};
    // A null classification is not "SIM".
    QTest::newRow("interviewer") << "mnuFerEstTriReiEnfermeira" << true
        << QStringList{"ANA ENTREVISTA|3/2010|3|1", "ANA ENTREVISTA|4/2010|1|1"};
    QTest::newRow("phlebotomist") << "mnuFerEstColFluIntFlebotomista" << false
        << QStringList{"BRUNO FLEBO|2010-03-01|2|0", "BRUNO FLEBO|2010-04-02|1|1"};
    // Asked by month, this one still answers by day: its expected rows carry whole dates.
    QTest::newRow("kind of donation") << "mnuFerEstColTipDoacao" << true
        << QStringList{"HEMOCENTRO DE TESTE LTDA|2010-03-01|1|0|0|1|0|0",
                       "HEMOCENTRO DE TESTE LTDA|2010-03-15|0|0|0|1|0|0",
                       "HEMOCENTRO DE TESTE LTDA|2010-04-02|0|0|0|0|1|0"};
    QTest::newRow("bag type") << "mnuFerEstColTipBolsa" << true << QStringList{"Tripla|3/2010|2", "Tripla|4/2010|1"};
    // The sums are doubles, compared after linhas() has rounded them to two decimals.
    QTest::newRow("HEMOMIX:07 and 12") << "mnuFerEstColVolHomogeneizador" << false
        << QStringList{"HEMOMIX:07|2010-03-01|388.53", "HEMOMIX:12|2010-04-02|483.49"};
    QTest::newRow("produced") << "mnuFerEstProHemProduzidos" << true
        << QStringList{"CONCENTRADO DE HEMÁCIAS|3/2010|1", "CONCENTRADO DE HEMÁCIAS|4/2010|1",
                       "CONCENTRADO DE PLAQUETAS|4/2010|1", "CRIOPRECIPITADO|3/2010|1",
                       "CRIOPRECIPITADO|4/2010|1", "PLASMA FRESCO CONGELADO|3/2010|1",
                       "PLASMA FRESCO CONGELADO|4/2010|1", "PLASMA ISENTO DE CRIO|3/2010|1",
                       "PLASMA NORMAL|3/2010|1"};
    // No date column here: the rows are component, reason and count over the whole period.
    QTest::newRow("discarded") << "mnuFerEstProHemInutilizados" << false
        << QStringList{"CONCENTRADO DE HEMÁCIAS|Sorologia reagente|1", "CRIOPRECIPITADO|Sorologia reagente|1",
                       "PLASMA FRESCO CONGELADO|Sorologia reagente|1"};
    QTest::newRow("employees") << "mnuFerEstProProFuncionario" << false << QStringList{"CARLA CONFERE|2010-03-02|1"};
    QTest::newRow("blood types, 99 left out") << "mnuFerEstImuTipSanguinea" << false
        << QStringList{"A - Positivo|2010-03-01|1", "O - Positivo|2010-03-01|1", "O - Positivo|2010-04-02|1"};
    // The class is part of the text, so a bag counted on the wrong side of a limit changes the
    // row's name as well as its count. Fresh frozen plasma from 150 ml and normal plasma below it
    // are the two sides of one limit.
    QTest::newRow("plasma classes 40/140/150") << "mnuFerEstProUniPlasmas" << false
        << QStringList{"CRIOPRECIPITADO 10 A 40ml|2010-03-02|1", "CRIOPRECIPITADO 10 A 40ml|2010-04-03|1",
                       "PLASMA FRESCO CONGELADO >= 150ml|2010-03-02|1", "PLASMA FRESCO CONGELADO >= 150ml|2010-04-03|1",
                       "PLASMA ISENTO DE CRIO >= 140ml|2010-03-02|1", "PLASMA NORMAL < 150ml|2010-03-02|1"};
}

void tst_Relatorios::estatisticas()
{
    QFETCH(QString, modulo);
    QFETCH(bool, mensal);
    QFETCH(QStringList, esperado);
    // An unknown key gives null, caught here so that a misspelt menu key fails on its own and does
    // not crash the next line.
    const Estatistica *e = Estatisticas::busca(modulo);
    QVERIFY(e);
    QStringList obtido = roda(Estatisticas::consulta(*e, mensal, Marco, Abril, 1));
    // Sorted on both sides, so this test says nothing about the order of the rows; mesesEmOrdem
    // covers that.
    obtido.sort();
    esperado.sort();
    QCOMPARE(obtido, esperado);
}

void tst_Relatorios::todasExecutam()
{
    // Covers the statistics that have no expected rows above, in both groupings. Only the running
    // of the statement is checked: an empty result passes, since value(0) of an empty list is an
    // empty text, and an SQL error fails by its "<no rows>".
    for (const Estatistica *e : Estatisticas::todas())
        for (bool mensal : {false, true}) {
            const QStringList r = roda(Estatisticas::consulta(*e, mensal, Marco, Abril, 1));
            QVERIFY2(r.value(0) != QStringLiteral("<no rows>"), qPrintable(e->modulo));
        }
}

void tst_Relatorios::mesesEmOrdem_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<QStringList>("esperado");
    // Months picked so that text order and time order differ: sorted as text they would run
    // 1/2026, 10/2025, 10/2026, 11/2025.
    const QStringList meses{"10/2025", "11/2025", "1/2026", "10/2026"};
    // Donations in each month, in the same positions as the months. October 2025 has two, from the
    // two October days that the test inserts.
    const QList<int> doacoes{2, 1, 1, 1};
    QStringList genero, bolsa, entrevistador, intercorrencias;
    for (int i = 0; i < meses.size(); ++i) {
        genero << QStringLiteral("%1|%2|0|0|0").arg(meses[i]).arg(doacoes[i]);
        bolsa << QStringLiteral("Tripla|%1|%2").arg(meses[i]).arg(doacoes[i]);
        // Both counts are the same because each inserted donation is classified "Sim". One arg()
        // call fills every %2 at once.
        entrevistador << QStringLiteral("ANA ENTREVISTA|%1|%2|%2").arg(meses[i]).arg(doacoes[i]);
    }
    // The name leads and the months run in order inside it. All three names get the full counts,
    // although the inserted collections have intercurrence 0.
    for (const char *nome : {"Fluxo interrompido", "Hematoma", "Sem uso"})
        for (int i = 0; i < meses.size(); ++i)
            intercorrencias << QStringLiteral("%1|%2|%3|0|0").arg(QString::fromUtf8(nome), meses[i]).arg(doacoes[i]);
    QTest::newRow("month first") << "mnuFerEstColGenDoadores" << genero;
    QTest::newRow("month after a name") << "mnuFerEstTriReiEnfermeira" << entrevistador;
    QTest::newRow("layout file") << "mnuFerEstColTipBolsa" << bolsa;
    QTest::newRow("two selects joined") << "mnuFerEstColIntercorrencias" << intercorrencias;
}

/** Grouped by month, the rows run in the order of time, each month written
 *  as a month ("10/2025"), never as a day. */
void tst_Relatorios::mesesEmOrdem()
{
    QFETCH(QString, modulo);
    QFETCH(QStringList, esperado);
    DbConnection &db = *mConexao->Ativa();
    // Set up before the first insert, so the rows go even when a check ends the function halfway.
    // It is needed between data rows too, as each one inserts the same codes 11 to 15. The
    // collections go first because they refer to the donations.
    const auto apaga = qScopeGuard([&db] {
        db.Execute(QStringLiteral("DELETE FROM COLETA WHERE DOACAO BETWEEN 11 AND 15"));
        db.Execute(QStringLiteral("DELETE FROM DOACAO WHERE CODIGO BETWEEN 11 AND 15"));
    });
    // Deliberately out of time order, so rows returned in the order of insertion would fail. The
    // dates are years after the other tests' periods.
    const QList<QDate> dias{QDate(2026, 10, 5), QDate(2025, 11, 5), QDate(2026, 1, 5), QDate(2025, 10, 20),
                            QDate(2025, 10, 5)};
    for (int i = 0; i < dias.size(); ++i) {
        // The donations get codes 11 to 15, and from these the numbers 111 to 115 and the bag
        // labels 2011 to 2015.
        const int codigo = 11 + i;
        QVERIFY2(db.Execute(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, IDADE, "
                                           "CAUSA_REJEICAO, PRIMEIRA_VEZ, CATEGORIA, ENTREVISTADOR, "
                                           "CLASSIFICACAO_TRIAGEM, TIPO_SANGUINEO, ENVIAR_CARTEIRA, AUTO_EXCLUSAO, "
                                           "CONCLUSAO_TRIAGEM) VALUES (?, 1, ?, ?, 'Encerrada', 35, 0, 'Não', "
                                           "'VO - Voluntário', 1, 'Sim', 11, 'Não', 'Não', 'Sim')"),
                            {codigo, 100 + codigo, dias[i]}),
                 qPrintable(db.lastError()));
        QVERIFY2(db.Execute(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, SEGMENTO_BOLSA, BOLSA, "
                                           "INTERCORRENCIA, REACAO_ADVERSA, HOMOGENEIZADOR, FUNCIONARIO_PUNCAO, "
                                           "FUNCIONARIO_RETIRADA) VALUES (?, ?, 'S', 1, 0, 0, 7, 2, 2)"),
                            {codigo, QString::number(2000 + codigo)}),
                 qPrintable(db.lastError()));
    }
    const Estatistica *e = Estatisticas::busca(modulo);
    QVERIFY(e);
    // Compared without sorting, unlike estatisticas(): the order is what is being tested. The
    // period runs over the turn of the year, where ordering by month number alone would put 1/2026
    // first.
    QCOMPARE(roda(Estatisticas::consulta(*e, true, QDate(2025, 10, 1), QDate(2026, 12, 31), 1)), esperado);
}

void tst_Relatorios::janelaEstatisticaEmbutida()
{
    frmEstIntDatas w;
    w.setGuardaPosicao(false);
    w.setModulo(QStringLiteral("mnuFerEstColGenDoadores"));
    // One window prints three times: by month, by day over March alone, and over a period without
    // data.
    w.chkMes->setChecked(true);
    const QString texto = imprime(w, QStringLiteral("01/03/2010"), QStringLiteral("30/04/2010"));
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    QCOMPARE(mTitulo, QStringLiteral("Estatística: GÊNERO DOS DOADORES"));
    for (const char *parte : {"HEMOCENTRO DE TESTE LTDA", "Período de 01/03/2010 a 30/04/2010", "Agrupado por mês",
                              "3/2010", "4/2010", "Operador Teste"})
        QVERIFY2(texto.contains(QString::fromUtf8(parte)), parte);

    w.chkMes->setChecked(false);
    // The period now ends in March, so the April date must be gone from the text. Had this print
    // not happened, the first PDF would be read again and its "Agrupado por mês" would fail the
    // next check.
    const QString simples = imprime(w, QStringLiteral("01/03/2010"), QStringLiteral("31/03/2010"));
    QVERIFY(!simples.contains(QStringLiteral("Agrupado por mês")));
    QVERIFY(simples.contains(QStringLiteral("01/03/2010")));
    QVERIFY(!simples.contains(QStringLiteral("02/04/2010")));

    // Needed because the two prints above left a path here; the check below is about the third run
    // alone.
    mPdf.clear();
    imprime(w, QStringLiteral("01/01/2011"), QStringLiteral("31/01/2011"));
    QVERIFY(mPdf.isEmpty());
    QCOMPARE(mLog.last().text, QStringLiteral("Não existem dados para o período selecionado!"));
}

void tst_Relatorios::arquivosDeLayout_data()
{
    // The base is the folder part of the address from which the layouts are fetched; the flag says
    // whether a PDF must come out.
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("impresso");
    QTest::newRow("served") << "layouts" << true;
    QTest::newRow("404") << "nada" << false;
    QTest::newRow("HTML page") << "html" << false;
    QTest::newRow("not a layout") << "lixo" << false;
}

void tst_Relatorios::arquivosDeLayout()
{
    QFETCH(QString, base);
    QFETCH(bool, impresso);
    // The server's port is known only at run time. The setting is global and keeps its value after
    // the test, so each row writes its own.
    gReportPath = QStringLiteral("http://127.0.0.1:%1/%2").arg(mServidor.port()).arg(base);
    frmEstIntDatas w;
    w.setGuardaPosicao(false);
    w.setModulo(QStringLiteral("mnuFerEstColTipBolsa"));
    // Grouping by month selects the layout crpEstTipBolResumido.rpt, the file name that the checks
    // below look for.
    w.chkMes->setChecked(true);
    bool saiu = false;
    const QString texto = imprime(w, QStringLiteral("01/03/2010"), QStringLiteral("30/04/2010"), &saiu);
    QCOMPARE(saiu, impresso);
    if (impresso) {
        QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
        QVERIFY(texto.contains(QStringLiteral("Tripla")));
        QVERIFY(texto.contains(QStringLiteral("4/2010")));
        // The month must print as "4/2010"; "1/4/2010" would mean that the first day of the month
        // was printed as a date.
        QVERIFY(!texto.contains(QStringLiteral("1/4/2010")));
        QVERIFY(texto.contains(QStringLiteral("Estatística: TIPO DE BOLSA COLETADA")));
        QVERIFY(QFile::exists(QDir(AppTemp::folder()).filePath(QStringLiteral("crpEstTipBolResumido.rpt"))));
    } else {
        QVERIFY(!mLog.isEmpty());
        QCOMPARE(mLog.last().text,
                 QStringLiteral("Não foi possível fazer download do arquivo: crpEstTipBolResumido.rpt"));
        // A failed fetch must leave no file behind, and that includes a copy from an earlier
        // fetch, such as the one the first row left in the same folder.
        QVERIFY(!QFile::exists(QDir(AppTemp::folder()).filePath(QStringLiteral("crpEstTipBolResumido.rpt"))));
    }
}

void tst_Relatorios::livros_data()
{
    // The book and its option choose the query; coluna is the field compared, counted from 0. One
    // text is expected for each row, in the order the query gives them.
    QTest::addColumn<QString>("livro");
    QTest::addColumn<int>("opcao");
    QTest::addColumn<int>("coluna");
    QTest::addColumn<QStringList>("esperado");

    // Column lists of one column per row keep the cases readable.
    QTest::newRow("collection: every donation, no collection included") << "Coleta" << 1 << 3
        << QStringList{"1001", "1002", "", "1004"};
    QTest::newRow("processing without employees") << "Processamento" << 1 << 18
        << QStringList{"CARLACONFERE", ""};
    QTest::newRow("release needs both checks") << "Liberacao" << 1 << 6 << QStringList{"14"};
    QTest::newRow("three components in one discard") << "Inutilizado" << 1 << 11 << QStringList{"CH,CRIO,PFC"};
    QTest::newRow("transfusion option 1: agency 1 and above 5, NR.AA") << "Transfusão" << 1 << 21
        << QStringList{"55.09"};
    QTest::newRow("transfusion option 2: negative return and received bag") << "Transfusão" << 2 << 23
        << QStringList{"9001", "1001"};
    // An empty list is a real expectation here. It cannot pass by way of a broken statement,
    // because the test checks the recordset before it reads the rows.
    QTest::newRow("transfusion option 3: none") << "Transfusão" << 3 << 23 << QStringList{};
    QTest::newRow("transfusion option 5: agency 4 in no option") << "Transfusão" << 5 << 23 << QStringList{};
}

void tst_Relatorios::livros()
{
    QFETCH(QString, livro);
    QFETCH(int, opcao);
    QFETCH(int, coluna);
    QFETCH(QStringList, esperado);
    // The query is built without a window, so the book's SQL is tested apart from its printing.
    const Consulta c = frmLivro2::MontaSQL(livro, opcao, Marco, Abril);
    QString erro;
    RecordsetPtr rs = ExecucaoRelatorio::executa(*gConexao->Ativa(), c, &erro);
    QVERIFY2(rs, qPrintable(erro + QLatin1Char('\n') + c.sql));
    QStringList obtido;
    // The rows stay in the query's order, while the items inside a cell are sorted by normaliza(),
    // so a book that changes its order fails here.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        obtido << normaliza(rs->value(coluna));
    QCOMPARE(obtido, esperado);
}

// A bag whose check dates were written without its checkers (as an old
// demo did) was never checked: the release book of its day leaves it out.
void tst_Relatorios::livroDeLiberacaoSoConferidas()
{
    DbConnection &db = *mConexao->Ativa();
    // Bag 16 lies in the same period as the release case of livros(), so it is taken out again,
    // also when a check fails.
    const auto volta = qScopeGuard([&db] { db.Execute(QStringLiteral("DELETE FROM BOLSA_ESTOQUE WHERE CODIGO=16")); });
    // A site's past, as its import records it.
    QString passado;
    QVERIFY2(TestEnv::importa(db,
                              {QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, "
                                              "CONFERENCIA1, DATA_CONFERENCIA1, CONFERENCIA2, DATA_CONFERENCIA2, "
                                              "VENCIMENTO) VALUES (16, 1, 6, 50, 0, '2010-03-03', 0, '2010-03-03', "
                                              "'2010-12-31')")},
                              &passado),
             qPrintable(passado));
    const Consulta c = frmLivro2::MontaSQL(QStringLiteral("Liberacao"), 1, Marco, Abril);
    QString erro;
    RecordsetPtr rs = ExecucaoRelatorio::executa(db, c, &erro);
    QVERIFY2(rs, qPrintable(erro + QLatin1Char('\n') + c.sql));
    QStringList obtido;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        obtido << normaliza(rs->value(6));
    // Bag 16 has a volume of 50 and both check dates, but 0 for both checkers. The result must be
    // the same single "14" as without it.
    QCOMPARE(obtido, QStringList{QStringLiteral("14")});
}

// May 2010, apart from the other cases: every kind of movement of a bag,
// each carrying an agency as the demo's documents do. The book lists the two
// bags given to a recipient, one of them with no physician, and nothing else.
void tst_Relatorios::livroDeTransfusaoSoTransfusoes()
{
    // The order follows the references: donor, donation and collection, then the bags, the loan
    // and its bags, and for each movement the link to its bag last. Nothing removes these rows
    // afterwards, which is why they have a month to themselves.
    const char *const maio[] = {
        "INSERT INTO DOADOR (CODIGO, NOME, SEXO, CODIGO_NR, CODIGO_ANO, INICIAIS) VALUES (4, 'ROSA MAIO', 'Feminino', "
        "88, 2010, 'RM')",
        "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, IDADE, CAUSA_REJEICAO, PRIMEIRA_VEZ, CATEGORIA, "
        "ENTREVISTADOR, CLASSIFICACAO_TRIAGEM, TIPO_SANGUINEO, ENVIAR_CARTEIRA, AUTO_EXCLUSAO, CONCLUSAO_TRIAGEM) "
        "VALUES (5, 4, 105, '2010-05-02', 'Encerrada', 35, 0, 'Não', 'VO - Voluntário', 1, 'Sim', 11, 'Não', 'Não', "
        "'Sim')",
        "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, SEGMENTO_BOLSA, BOLSA, INTERCORRENCIA, REACAO_ADVERSA) "
        "VALUES (5, '1005', 'S5', 1, 0, 0)",
        // In date on their movements' days (the donation, before the release
        // cut-off, released without the checks).
        "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
        "VALUES (51, 5, 2, 280, '2010-12-31')",
        "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
        "VALUES (52, 5, 3, 200, '2010-12-31')",
        "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME) VALUES (53, 5, 5, 30)",
        "INSERT INTO EMPRESTIMO (CODIGO, DATA, DOCUMENTO, BANCO_SANGUE) VALUES (2, '2010-05-03', 'D2', 1)",
        "INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, DATA_COLETA, INICIAIS, SEGMENTO_BOLSA, "
        "TIPO_SANGUINEO) VALUES (2, 2, '9002', '2010-05-01', 'AB', 'E2', 11)",
        "INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, DATA_COLETA, INICIAIS, SEGMENTO_BOLSA, "
        "TIPO_SANGUINEO) VALUES (3, 2, '9003', '2010-05-01', 'CD', 'E3', 11)",
        "INSERT INTO BOLSA_ESTOQUE (CODIGO, BOLSA_EMPRESTIMO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
        "VALUES (92, 2, 2, 290, '2010-06-30')",
        "INSERT INTO BOLSA_ESTOQUE (CODIGO, BOLSA_EMPRESTIMO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
        "VALUES (93, 3, 2, 290, '2010-06-30')",
        "INSERT INTO MEDICO (CODIGO, NOME) VALUES (1, 'DRA MAIO')",
        // A transfusion of an own bag, with its physician.
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DATA_TERMINO, DESTINO, SISTEMA, AGENCIA, RECEPTOR, MEDICO, "
        "RESPONSAVEL, RESERVA) VALUES (701, '2010-05-05', '2010-05-05', 1, 1, 1, 2, 1, 3, 0)",
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (701, 51)",
        // A discard.
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, SISTEMA, AGENCIA, MOTIVO_INUTILIZACAO, RESERVA) "
        "VALUES (702, '2010-05-06', 3, 1, 1, 1, 0)",
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (702, 53)",
        // A cession to another agency.
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, SISTEMA, AGENCIA, RESERVA) "
        "VALUES (703, '2010-05-07', 2, 1, 6, 0)",
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (703, 52)",
        // A received bag returned to its blood bank.
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, SISTEMA, AGENCIA, BANCO_SANGUE, RESERVA) "
        "VALUES (704, '2010-05-08', 7, 1, 1, 1, 0)",
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (704, 93)",
        // A transfusion of a received bag without a physician.
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DATA_TERMINO, DESTINO, SISTEMA, AGENCIA, RECEPTOR, RESERVA) "
        "VALUES (705, '2010-05-09', '2010-05-09', 1, 1, 1, 2, 0)",
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (705, 92)",
    };
    // A site's past, as its import records it.
    QStringList passado;
    for (const char *sql : maio)
        passado << QString::fromUtf8(sql);
    QString erroDoPassado;
    QVERIFY2(TestEnv::importa(*mConexao->Ativa(), passado, &erroDoPassado), qPrintable(erroDoPassado));

    // Option 1 covers agency 1, the one carried by both transfusions, the discard and the return.
    // The discard and the return are therefore left out for what they are, not for their agency.
    const Consulta c = frmLivro2::MontaSQL(QStringLiteral("Transfusão"), 1, QDate(2010, 5, 1), QDate(2010, 5, 31));
    QString erro;
    RecordsetPtr rs = ExecucaoRelatorio::executa(*gConexao->Ativa(), c, &erro);
    QVERIFY2(rs, qPrintable(erro + QLatin1Char('\n') + c.sql));
    // Label, patient and physician of each row.
    QStringList obtido;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        obtido << rs->value(23).toString().trimmed() + QLatin1Char('|') + rs->value(3).toString().trimmed()
                      + QLatin1Char('|') + rs->value(7).toString().trimmed();
    // Of the five movements 701 to 705 two remain: 701 with its physician, and 705 with an empty
    // last part, since a missing physician must not drop the row.
    QCOMPARE(obtido, (QStringList{"1005|PACIENTE UM|DRA MAIO", "9002|PACIENTE UM|"}));
    // The received bag's antibody screen is its service's: nothing the
    // program recorded, so nothing printed (nor the own bag's, never typed).
    QStringList pai;
    // Second pass over the same recordset, possible because MoveFirst goes back to the start;
    // field 26 is the antibody screen.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        pai << rs->value(23).toString().trimmed() + QLatin1Char('|') + rs->value(26).toString().trimmed();
    QCOMPARE(pai, (QStringList{"1005|", "9002|"}));
}

// June 2010: the transfusion book prints the donor's irregular antibody
// screen as the bag label reads it, from the exam whose report legend is
// PAI (db/create's 13, or a site's own): the result stored, else a test not
// done where the serology was typed (whatever the exam's default), and
// nothing otherwise.
void tst_Relatorios::livroDeTransfusaoPai_data()
{
    QTest::addColumn<QVariant>("padrao");    // exam 13's default result
    QTest::addColumn<QVariant>("resultado"); // the donation's stored result
    QTest::addColumn<QString>("impresso");
    QTest::addColumn<QVariant>("digitador"); // who typed the serology
    QTest::addColumn<int>("pai");            // the exam whose report legend is PAI
    QTest::addColumn<int>("guardado");       // the exam the result is stored for
    // An empty QVariant stands for "no value" in each of the three columns that can lack one.
    const QVariant nenhum;
    const QVariant digitou(1);
    QTest::newRow("sem padrão, sem resultado") << nenhum << nenhum << "NÃO REALIZADO" << digitou << 13 << 13;
    QTest::newRow("padrão, sem resultado") << QVariant(QStringLiteral("NEG")) << nenhum << "NÃO REALIZADO" << digitou
                                           << 13 << 13;
    // The stored result has a blank at its end; the test trims what it reads, so "POS" is
    // expected.
    QTest::newRow("sem padrão, positivo") << nenhum << QVariant(QStringLiteral("POS ")) << "POS" << digitou << 13 << 13;
    QTest::newRow("padrão, positivo") << QVariant(QStringLiteral("NEG")) << QVariant(QStringLiteral("POS "))
                                      << "POS" << digitou << 13 << 13;
    // A serology never typed has no screen to print.
    QTest::newRow("padrão, sorologia não digitada") << QVariant(QStringLiteral("NEG")) << nenhum << "" << nenhum
                                                    << 13 << 13;
    // The site's own screen: its result, never exam 13's.
    QTest::newRow("PAI da unidade, positivo") << nenhum << QVariant(QStringLiteral("POS")) << "POS" << digitou << 31
                                              << 31;
    // The legend is on exam 31 but the result is stored for exam 13, so the book must not pick it
    // up and gives the text for a test not done.
    QTest::newRow("PAI da unidade, resultado só no 13") << nenhum << QVariant(QStringLiteral("POS"))
                                                        << "NÃO REALIZADO" << digitou << 31 << 13;
}

void tst_Relatorios::livroDeTransfusaoPai()
{
    QFETCH(QVariant, padrao);
    QFETCH(QVariant, resultado);
    QFETCH(QString, impresso);
    QFETCH(QVariant, digitador);
    QFETCH(int, pai);
    QFETCH(int, guardado);
    DbConnection &db = *mConexao->Ativa();
    // Puts exam 13 back as the other rows and tests expect it and removes exam 31, its results
    // first because they refer to it. Being declared before importacao, it runs after that object
    // has been destroyed.
    const auto padraoDoSite = qScopeGuard([&db] {
        db.Execute(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='NEG', LEGENDA_LAUDO='PAI' WHERE CODIGO=13"));
        db.Execute(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE EXAME=31"));
        db.Execute(QStringLiteral("DELETE FROM EXAME WHERE CODIGO=31"));
    });
    // For a screen of the site's own, exam 31 takes the legend and exam 13 loses it, so that one
    // exam alone carries PAI while the book is read.
    if (pai != 13) {
        QVERIFY2(db.Execute(QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, LEGENDA_LAUDO, CAMPO_LAUDO, "
                                           "SITUACAO) VALUES (?, 31, 'PAI em gel', 'PAI', 'PAI', 'Ativo')"),
                            {pai}),
                 qPrintable(db.lastError()));
        QVERIFY(db.Execute(QStringLiteral("UPDATE EXAME SET LEGENDA_LAUDO=NULL WHERE CODIGO=13")));
    }
    // A site's past (a donation of 2010), as its import records it.
    TestEnv::Importacao importacao(db);
    // Runs again for each data row, so the statements must bear repetition: the rows with a code
    // of their own are updated or inserted, and the link and the results are deleted first.
    // Without the last delete, a "POS" from one row would show in the next.
    for (const char *sql : {
             "UPDATE OR INSERT INTO DOADOR (CODIGO, NOME, SEXO, CODIGO_NR, CODIGO_ANO, INICIAIS) VALUES (60, "
             "'LIA JUNHO', 'Feminino', 60, 10, 'LJ') MATCHING (CODIGO)",
             "UPDATE OR INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, IDADE, CAUSA_REJEICAO, CATEGORIA, "
             "TIPO_SANGUINEO) VALUES (60, 60, 160, '2010-06-02', 'Encerrada', 35, 0, 'VO - Voluntário', 11) "
             "MATCHING (CODIGO)",
             "UPDATE OR INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, SEGMENTO_BOLSA, BOLSA, INTERCORRENCIA, "
             "REACAO_ADVERSA) VALUES (60, '1060', 'S60', 1, 0, 0) MATCHING (DOACAO)",
             "UPDATE OR INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) VALUES (601, 60, "
             "2, 280, '2010-12-31') MATCHING (CODIGO)",
             "UPDATE OR INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DATA_TERMINO, DESTINO, SISTEMA, AGENCIA, RECEPTOR, "
             "RESERVA) VALUES (860, '2010-06-05', '2010-06-05', 1, 1, 1, 2, 0) MATCHING (CODIGO)",
             "DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=860",
             "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (860, 601)",
             "DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=60"})
        QVERIFY2(importacao.executa(QString::fromUtf8(sql)), qPrintable(importacao.erro()));
    QVERIFY2(importacao.executa(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO=? WHERE CODIGO=13"), {padrao}),
             qPrintable(importacao.erro()));
    QVERIFY2(importacao.executa(QStringLiteral("UPDATE DOACAO SET DIGITADOR=? WHERE CODIGO=60"), {digitador}),
             qPrintable(importacao.erro()));
    // "No result" means no row at all in the table, not a row with an empty result.
    if (!resultado.isNull())
        QVERIFY2(importacao.executa(
                     QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (60, ?, ?)"),
                     {guardado, resultado}),
                 qPrintable(importacao.erro()));
    // The import has to be confirmed before the book's query is run.
    QVERIFY2(importacao.confirma(), qPrintable(importacao.erro()));
    const Consulta c = frmLivro2::MontaSQL(QStringLiteral("Transfusão"), 1, QDate(2010, 6, 1), QDate(2010, 6, 30));
    QString erro;
    RecordsetPtr rs = ExecucaoRelatorio::executa(*gConexao->Ativa(), c, &erro);
    QVERIFY2(rs, qPrintable(erro + QLatin1Char('\n') + c.sql));
    QStringList obtido;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        obtido << rs->value(23).toString().trimmed() + QLatin1Char('|') + rs->value(26).toString().trimmed();
    // One row, the label and the screen: "1060|POS" where a result counts, "1060|" where the
    // serology was not typed.
    QCOMPARE(obtido, QStringList{QStringLiteral("1060|") + impresso});
}

void tst_Relatorios::janelaLivro()
{
    // Destination book: a component without a movement keeps a date column.
    const Consulta c = frmLivro2::MontaSQL(QStringLiteral("Destino de Componente"), 1, Marco, Abril);
    QString erro;
    RecordsetPtr rs = ExecucaoRelatorio::executa(*gConexao->Ativa(), c, &erro);
    QVERIFY2(rs, qPrintable(erro));
    QStringList destinos;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const QVariant data = rs->value(3);
        QVERIFY(data.isNull() || data.typeId() == QMetaType::QDate);
        // Label, destination and detail together, because a label alone does not identify a row:
        // 1001 appears once as free for use and once as reserved for a patient.
        destinos << rs->value(1).toString() + QLatin1Char(':') + rs->value(5).toString() + QLatin1Char(':')
                        + rs->value(6).toString();
    }
    QVERIFY2(destinos.contains(QStringLiteral("1001:Liberado para uso:")), qPrintable(destinos.join(u',')));
    QVERIFY2(destinos.contains(QStringLiteral("1001:Reserva:PACIENTE UM")), qPrintable(destinos.join(u',')));
    QVERIFY(destinos.contains(QStringLiteral("1004:INUTILIZAÇÃO:Sorologia reagente")));
    QVERIFY(destinos.contains(QStringLiteral("9001:TRANSFUSÃO:PACIENTE UM")));

    frmLivro2 w;
    w.setGuardaPosicao(false);
    w.setWindowTitle(QStringLiteral("Livro de Transfusão"));
    w.setLivro(QStringLiteral("Transfusão"));
    // The buttons are kept by option number, so 2 is the option and not a position. It is clicked
    // and not merely checked, as a user would do it, and opcao() must follow.
    w.optLivro.value(2)->click();
    QCOMPARE(w.opcao(), 2);
    const QString texto = imprime(w, QStringLiteral("01/03/2010"), QStringLiteral("30/04/2010"));
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    QCOMPARE(mTitulo, QStringLiteral("Livro de Transfusão"));
    // The book prints under the name its menu gives it.
    QVERIFY2(texto.contains(QStringLiteral("Livro de Transfusão")) && !texto.contains(QStringLiteral("Transfusões")),
             qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("9001")));
    QVERIFY(texto.contains(QStringLiteral("HEMOCENTRO DE TESTE LTDA")));
    // A heading with nothing under it is left out (the transfusion typed no
    // direct Coombs nor antibody); a volume carries its unit.
    for (const char *vazio : {"Coombs D.:", "Id. Anticorpo:"})
        QVERIFY2(!texto.contains(QLatin1String(vazio)), qPrintable(texto));
    static const QRegularExpression volume(QStringLiteral("Volume:\\s+[\\d.,]+ mL"));
    // Both sides must agree: no volume heading at all, or one followed by a number and its unit,
    // as in "Volume:  280 mL". A heading without the unit gives true against false and fails.
    QVERIFY2(texto.contains(QStringLiteral("Volume:")) == texto.contains(volume), qPrintable(texto));

    // The first print left its path here; the period without data must leave it empty and give the
    // book's own message, which differs from the one of the statistics.
    mPdf.clear();
    imprime(w, QStringLiteral("01/01/2011"), QStringLiteral("31/01/2011"));
    QVERIFY(mPdf.isEmpty());
    QCOMPARE(mLog.last().text, QStringLiteral("Não existem dados para serem apresentados!"));
}

// The transfusion book's options name the agencies of the register, the
// unit's own by the unit's name; an agency the register lacks is left out.
void tst_Relatorios::opcoesDoLivroPelasAgencias()
{
    // The register is changed before the window is built, so that its options are made from the
    // new names.
    QVERIFY(mConexao->Ativa()->Execute(QStringLiteral("UPDATE AGENCIA SET NOME='Hemonúcleo Central' WHERE CODIGO=1")));
    QVERIFY(mConexao->Ativa()->Execute(QStringLiteral("INSERT INTO AGENCIA (CODIGO, NOME) VALUES (5, 'Santa Casa')")));
    frmLivro2 w;
    w.setGuardaPosicao(false);
    w.setLivro(QStringLiteral("Transfusão"));
    QStringList legendas;
    // Walks the buttons in the order of their option numbers; as_const keeps the loop from
    // detaching the shared container.
    for (QRadioButton *opcao : std::as_const(w.optLivro))
        legendas << opcao->text();
    // The register is put back before the comparisons, since a failed QCOMPARE leaves the function
    // at once and the listings after it would run on changed data.
    QVERIFY(mConexao->Ativa()->Execute(QStringLiteral("DELETE FROM AGENCIA WHERE CODIGO=5")));
    QVERIFY(mConexao->Ativa()->Execute(QStringLiteral("UPDATE AGENCIA SET NOME='Banco de Sangue' WHERE CODIGO=1")));
    // Option 1 shows the unit's name although its agency was just renamed to "Hemonúcleo Central",
    // and option 5 is there only because its agency was inserted above.
    QCOMPARE(w.optLivro.keys(), (QList<int>{1, 2, 5}));
    QCOMPARE(legendas, (QStringList{"HEMO TESTE e demais agências", "Hospital Dois", "Santa Casa"}));
}

void tst_Relatorios::listagens_data()
{
    // The listing's menu key, the unit it is asked for, the field compared (from 0) and one text
    // per row, in any order.
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<int>("unidade");
    QTest::addColumn<int>("coluna");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("adverse reactions") << "mnuFerLisReaAdversas" << 1 << 9 << QStringList{"JOAOSILVA"};
    QTest::newRow("card printed twice, one never") << "mnuFerLisCarPendentes" << 1 << 10
        << QStringList{"2010-03-02T10:00:00.000", "2010-03-05T10:00:00.000", ""};
    // The first cell joins two donations of one donor. The engine may give them in either order
    // and with blanks, which normaliza() evens out before the comparison.
    QTest::newRow("frequency LIST") << "mnuFerLisFreDoacoes" << 1 << 10
        << QStringList{"101(1/3/2010),103(15/3/2010)", "104(2/4/2010)", "102(1/3/2010)"};
    // Unit 7 has no settings, so field 1 is empty, but the three rows of the case above must still
    // come: missing settings may not empty the listing.
    QTest::newRow("unit without settings row") << "mnuFerLisFreDoacoes" << 7 << 1
        << QStringList{"", "", ""};
    QTest::newRow("self-exclusion without collection") << "mnuFerLisAutoexclusao" << 1 << 5
        << QStringList{"1002", "1001", "", "1004"};
}

void tst_Relatorios::listagens()
{
    QFETCH(QString, modulo);
    QFETCH(int, unidade);
    QFETCH(int, coluna);
    QFETCH(QStringList, esperado);
    const Consulta c = frmLisIntDatas::MontaSQL(modulo, Marco, Abril, unidade);
    QString erro;
    RecordsetPtr rs = ExecucaoRelatorio::executa(*gConexao->Ativa(), c, &erro);
    QVERIFY2(rs, qPrintable(erro + QLatin1Char('\n') + c.sql));
    QStringList obtido;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        obtido << normaliza(rs->value(coluna));
    }
    // The order of a listing is not tested here, only its contents.
    obtido.sort();
    esperado.sort();
    QCOMPARE(obtido, esperado);
}

void tst_Relatorios::ranking_data()
{
    // The answer typed at the question, whether the question is cancelled, and the lines expected
    // in the PDF; no lines means that nothing may be printed.
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<bool>("cancela");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QString>("recusa"); // what the window says of a refused quantity
    // Namesakes are two lines, told apart by their registrations; the donor
    // with more closed donations first.
    const QString recusa = QStringLiteral("Quantidade de doadores inválida! Digite um número inteiro de 1 a 32767.");
    QTest::newRow("20") << "20" << false << QStringList{"1234.19 JOAO SILVA 1", "55.09 JOAO SILVA 1"} << QString();
    // A quantity of 1 keeps the first of the two namesakes, so this row also fixes which of them
    // leads.
    QTest::newRow("1") << "1" << false << QStringList{"1234.19 JOAO SILVA 1"} << QString();
    // 0 and 40000 lie on either side of the accepted range of 1 to 32767, and "abc" is no number
    // at all; all three get the same message.
    QTest::newRow("0 is refused") << "0" << false << QStringList{} << recusa;
    QTest::newRow("40000 is refused") << "40000" << false << QStringList{} << recusa;
    QTest::newRow("text is refused") << "abc" << false << QStringList{} << recusa;
    QTest::newRow("cancel prints nothing") << "20" << true << QStringList{} << QString();
}

void tst_Relatorios::ranking()
{
    QFETCH(QString, resposta);
    QFETCH(bool, cancela);
    // This local hides the helper linhas() for the rest of the function.
    QFETCH(QStringList, linhas);
    QFETCH(QString, recusa);
    QString prompt;
    // Takes the place of the question box. On entry r holds the suggested answer, kept in prompt
    // for the check below, and on return the typed one; false means that the user cancelled. It
    // refers to locals, so cleanup() takes it out again.
    frmLisIntDatas::setPergunta([&](const QString &titulo, const QString &p, QString &r) {
        prompt = titulo + QLatin1Char('/') + p + QLatin1Char('/') + r;
        r = resposta;
        return !cancela;
    });
    frmLisIntDatas w;
    w.setGuardaPosicao(false);
    w.setModulo(QStringLiteral("mnuFerLisRanDoadores"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Listagem de Classificação de Doadores"));
    bool saiu = false;
    const QString texto = imprime(w, QStringLiteral("01/03/2010"), QStringLiteral("30/04/2010"), &saiu);
    // The last part, 20, is the suggestion the window offers. The check holds for the refused and
    // the cancelled rows too: the question must have been asked.
    QCOMPARE(prompt, QStringLiteral("Classificação de Doadores/Digite a Quantidade de Doadores a ser listada/20"));
    QCOMPARE(saiu, !linhas.isEmpty());
    // Cancelling expects an empty message as well, so giving up must be silent, while a refused
    // quantity must give exactly one message.
    if (recusa.isEmpty()) {
        QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    } else {
        QCOMPARE(mLog.size(), 1);
        QCOMPARE(mLog.first().text, recusa);
    }
    if (saiu) {
        QStringList achadas;
        for (QString l : texto.split(QLatin1Char('\n'))) {
            // The layout's runs of blanks become single ones, which makes a line comparable as
            // "1234.19 JOAO SILVA 1": registration, name and donations.
            l = l.simplified();
            // The second name is in no expected list. It is looked for so that, if she were
            // printed, she would turn up as one line too many.
            if (l.contains(QStringLiteral("JOAO SILVA")) || l.contains(QStringLiteral("MARIA SOUZA")))
                achadas << l;
        }
        QCOMPARE(achadas, linhas);
        QVERIFY2(texto.contains(QStringLiteral("Nº")) && texto.contains(QStringLiteral("Doações")), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Nome do Doador")));
        QVERIFY(texto.contains(QStringLiteral("Registro")));
        QVERIFY(!texto.contains(QStringLiteral("Código")));
    }
}

void tst_Relatorios::fecharDescartaResultado()
{
    // Made with new because closing deletes it; the pointer must not be used after close().
    auto *w = new frmEstIntDatas;
    w->setGuardaPosicao(false);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModulo(QStringLiteral("mnuFerEstColGenDoadores"));
    w->show();
    w->mskDataInicial->setText(QStringLiteral("01/03/2010"));
    w->mskDataFinal->setText(QStringLiteral("30/04/2010"));
    DbConnection &db = *mConexao->Ativa();
    // Counts the user connections open on the database through Firebird's monitoring table,
    // leaving out the engine's own. The count shows from outside when the worker's connection has
    // gone.
    const auto anexos = [&db] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0")).toInt();
    };
    // Taken before the run starts, so that it holds no connection of the worker.
    const int antes = anexos();
    w->Imprimir(true);
    // The run must still be going when the window closes, or the test would show nothing about
    // dropping a result.
    QVERIFY(w->executando());
    QVERIFY(w->close());
    // Until the worker's own connection is gone: it has ended, its rows
    // dropped.
    QVERIFY(TestEnv::ate([&] { return anexos() <= antes; }));
    // Delivers what the worker may have queued for the GUI thread, so that a late result would
    // print or raise its message before the two checks below.
    QCoreApplication::sendPostedEvents();
    QVERIFY(mPdf.isEmpty());
    QVERIFY(mLog.isEmpty());
}

// The open button follows the new button when the key is set and on every
// activation, after another child's key changed both.
void tst_Relatorios::abrirSegueNovo()
{
    // Two keys with different rights: the statistic's own allows the new button but not the open
    // one, and "outro" the reverse. With equal rights the checks could not tell who set the
    // buttons last.
    auto p = std::make_unique<Permissao>();
    p->Add(QStringLiteral("mnuFerEstColGenDoadores"), true, false, false, true, false,
           QStringLiteral("mnuFerEstColGenDoadores"));
    p->Add(QStringLiteral("outro"), false, false, true, false, false, QStringLiteral("outro"));
    gPermissao = std::move(p);
    QAction *novo = mFrame->Botao(QStringLiteral("botNovo"));
    QAction *abrir = mFrame->Botao(QStringLiteral("botAbrir"));

    frmEstIntDatas w;
    w.setGuardaPosicao(false);
    w.setModulo(QStringLiteral("mnuFerEstColGenDoadores"));
    QVERIFY(novo->isEnabled());
    // The key's rights alone would leave the open button off, as the check after the second
    // PermissaoMenuBotoes shows; it is on because setModulo makes it follow the new button.
    QVERIFY(abrir->isEnabled());

    mFrame->PermissaoMenuBotoes(QStringLiteral("outro"));
    QVERIFY(!novo->isEnabled());
    QVERIFY(abrir->isEnabled());
    // Applying the window's own key through the frame sets the open button by its right, which is
    // off. This gives the activation below something to change.
    mFrame->PermissaoMenuBotoes(w.chavePermissao());
    QVERIFY(!abrir->isEnabled());
    // The window is not shown, so its activation is called by hand.
    static_cast<DocumentWindow &>(w).aoAtivar();
    QVERIFY(abrir->isEnabled());
    // The permissions are global and set by this test alone, so they go back to null.
    gPermissao.reset();
}

// Builds the main function with the application object that the windows need. The .moc include
// after it is required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(tst_Relatorios)
#include "tst_Relatorios.moc"
