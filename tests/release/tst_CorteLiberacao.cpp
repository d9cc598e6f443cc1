/*
 * Takes a snapshot of every answer about the fixture's components, writes a cut-off date into the
 * workstation's INI, takes the snapshot again and requires both to be equal. One database and one
 * set of parameters, prepared once, serve all data rows. The cleanup after each row takes the key
 * out of the INI again, so that each first snapshot is made without it.
 */
#include "release/ConsultaBolsa.h"
#include "release/Liberacao.h"
#include "release/SituacaoBolsa.h"
#include "release/clsBolsa.h"
#include "release/frmEstoque.h"

#include "tests/controls/BaseDeTeste.h"
#include "tests/release/FixtureBolsas.h"
#include "tests/release/FixtureRetidas.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/ParConfig.h"
#include "session/RunState.h"

#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

/** The held, awaiting and released components of the fixture, and one of
 *  each that the cut-off spares or not. */
const int kCodigos[] = {101, 102, 104, 201, 301, 701, 1001, 1201, 1301, 1401};

} // namespace

/** The release cut-off is the site's, kept in the database: what one
 *  workstation's INI says of it changes no exit of a component and no
 *  count of the stock. */
class tst_CorteLiberacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void iniNaoMudaSaidaNemContagem_data();
    void iniNaoMudaSaidaNemContagem();

private:
    /** What every exit and count says of the fixture's components now. */
    QStringList vereditos();

    // Declared before the connection and so destroyed after it: the database file's directory
    // outlives whatever has the file open.
    QTemporaryDir mDir;
    DbConnection mCon;
    TestEnv::MessageLog mLog;
    Conexao mConexao;
    // The same object that mConexao is given, so the test writes the key through the parameters
    // the session uses.
    std::shared_ptr<ParConfig> mIni;
};

void tst_CorteLiberacao::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    // Needs the database that FixtureBolsas::abre has just opened, and adds the held donations 12
    // to 14 to it.
    const QString falha = FixtureRetidas::semeia(mCon);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    RegraBolsa::setHoje(FixtureBolsas::hoje);
    mIni = BaseDeTeste::parDoIni(TestEnv::writeIni(mDir.path(), mDir.path()));
    mConexao.setParSist(mIni);
    // Points at a member of this test, so it is cleared again in cleanupTestCase before the member
    // goes.
    gConexao = &mConexao;
}

void tst_CorteLiberacao::init()
{
    mLog.capture();
}

void tst_CorteLiberacao::cleanup()
{
    mLog.release();
    // An empty value takes the last one read: the key goes only with both empty.
    mIni->setValor(QString());
    mIni->Gravar(QString(), QStringLiteral("DataCorteLiberacao"), IniKeys::Others);
}

void tst_CorteLiberacao::cleanupTestCase()
{
    gConexao = nullptr;
    mCon.close();
}

// Answers 45 lines in a fixed order, four for each of the ten codes and five for the whole stock,
// so two calls can be compared by position.
QStringList tst_CorteLiberacao::vereditos()
{
    QStringList v;
    const QString data = FixtureBolsas::hoje.toString(QStringLiteral("dd/MM/yyyy"));
    for (const int codigo : kCodigos) {
        const QString c = QString::number(codigo);
        // A new object for each question, so that no message or state of one answer reaches the
        // next.
        clsBolsa transfusao(&mCon);
        v << c + QStringLiteral(" transfusão/pool: ") + QString::number(transfusao.MatchTransfusao(data, c, -1))
                 + transfusao.msgErro();
        clsBolsa cedencia(&mCon);
        v << c + QStringLiteral(" cessão/irradiação: ") + QString::number(cedencia.MatchCedencia(data, c))
                 + cedencia.msgErro();
        clsBolsa consulta(&mCon);
        v << c + QStringLiteral(" F7 e etiqueta: ") + QString::number(consulta.MatchConsulta(c)) + consulta.Fase()
                 + QString::number(consulta.ImprimirEtiqueta().toBool());
        Liberacao liberacao(&mCon);
        v << c + QStringLiteral(" conferências da liberação: ") + QString::number(liberacao.Processa(c))
                 + QString::number(liberacao.pkCodigo()) + liberacao.Fase();
    }
    // Document 6 is the reservation that FixtureRetidas makes for component 1202.
    v << QStringLiteral("impressão do documento: ") + RecusaImpressaoDocumento(mCon, 6);

    frmEstoque tabela(nullptr, &mCon);
    // Set before the update, so that the table is filled and its cells can be read.
    tabela.TipoVisual = false;
    tabela.AtualizaEstoque();
    QStringList celulas;
    for (int r = 0; r < tabela.dbgEstoque->rowCount(); ++r)
        for (int col = 2; col < tabela.dbgEstoque->columnCount(); ++col)
            celulas << tabela.dbgEstoque->item(r, col)->text();
    v << QStringLiteral("estoque em tabela: ") + celulas.join(QLatin1Char(' '));
    // A second window keeps TipoVisual at its default; its figures are read from the "estoque"
    // property of each type's picture.
    frmEstoque visual(nullptr, &mCon);
    visual.AtualizaEstoque();
    QStringList tipos;
    for (const int tipo : frmEstoque::tipos)
        tipos << visual.picEstoque.value(tipo)->property("estoque").toString();
    v << QStringLiteral("estoque visual: ") + tipos.join(QLatin1Char(' '));
    // The same stock counted by SQL with no window between; the left joins keep components without
    // a loan, leaving the choice to the condition.
    v << QStringLiteral("contagem direta: ")
             + mCon.scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE BE LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
                                          "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE ")
                                + ConsultaBolsa::condicaoEmEstoque(),
                            ConsultaBolsa::valoresEmEstoque())
                   .toString();
    // Exam 4 is the one that FixtureRetidas sets to 'NR.' for donations 12 and 14 and to 'INC' for
    // 13.
    v << QStringLiteral("retidos pelo anti-HCV: ")
             + mCon.scalar(ConsultaBolsa::retidosPeloExame(), ConsultaBolsa::valoresRetidosPeloExame(4)).toString();
    return v;
}

void tst_CorteLiberacao::iniNaoMudaSaidaNemContagem_data()
{
    // The dates lie on both sides of the fixture's donations of June 2024, so an INI value that
    // was followed could move the cut-off forward or back.
    QTest::addColumn<QString>("valor");
    QTest::newRow("2099") << "2099-12-31";
    QTest::newRow("véspera do dia") << "2024-06-09";
    QTest::newRow("antes do corte do banco") << "2016-01-01";
}

void tst_CorteLiberacao::iniNaoMudaSaidaNemContagem()
{
    QFETCH(QString, valor);
    const QStringList antes = vereditos();
    // The fixture's own verdicts, as the database's cut-off gives them.
    QVERIFY2(antes.filter(QStringLiteral("102 transfusão/pool: 0")).size() == 1, qPrintable(antes.join(u'\n')));
    // With 102 answering 0 and 701 answering 1, the snapshot is known to hold differing verdicts;
    // equal but empty lists would prove nothing.
    QCOMPARE(antes.filter(QStringLiteral("701 transfusão/pool: 1")).size(), 1);
    mIni->Gravar(valor, QStringLiteral("DataCorteLiberacao"), IniKeys::Others);
    const QStringList depois = vereditos();
    // Compared line by line, so a failure shows the one answer that changed.
    for (int i = 0; i < antes.size(); ++i)
        QCOMPARE(depois.value(i), antes.at(i));
    // Neither snapshot may have raised a message; the first one logged is shown if so.
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
}

// The stock windows are widgets and need the application object this macro creates.
QTEST_MAIN(tst_CorteLiberacao)
#include "tst_CorteLiberacao.moc"
