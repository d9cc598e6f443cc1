/*
 * Drives a frmLibConBolsa window by sending Enter to its label box, then checks what the window
 * shows and which menu items and buttons FakeFrame has enabled. One fixture database serves the
 * whole run, while init() gives each test a new frame, the right to print and a captured message
 * log. Data rows cover the lookup itself; the remaining tests cover a failed lookup, an empty one,
 * the history choice and the printed label.
 */
#include "release/frmLibConBolsa.h"

#include "tests/release/FakeFrame.h"
#include "tests/release/FixtureEtiqueta.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

class tst_frmLibConBolsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void consulta_data();
    void consulta();
    void falhaApagaHistorico();
    void enterVazio();
    void historico_data();
    void historico();
    void imprimeLiberada();

private:
    // Shares its name with the test slot but is declared outside the slots section, so Qt Test
    // does not run it as a test.
    void consulta(frmLibConBolsa &w, const QString &texto);
    static void direitos(bool imprimir);

    // Declared before mCon: members are destroyed in reverse order, so the connection goes before
    // the directory its database is in.
    QTemporaryDir mDir;
    DbConnection mCon;
    TestEnv::MessageLog mLog;
    std::unique_ptr<FakeFrame> mFrame;
};

void tst_frmLibConBolsa::initTestCase()
{
    QVERIFY(FixtureEtiqueta::abre(mCon, mDir.path()));
}

void tst_frmLibConBolsa::init()
{
    mFrame = std::make_unique<FakeFrame>();
    // mDir outlives the single test, so a label printed in one is still on disk in the next;
    // imprimeLiberada() needs the file absent when it starts.
    mFrame->pdf = mDir.filePath(QStringLiteral("etiqueta.pdf"));
    direitos(true);
    mLog.capture();
}

void tst_frmLibConBolsa::cleanup()
{
    // historico() installs a hook that refers to its own locals; clearing it here, which also
    // happens after a failed check, keeps it from being called once they are gone.
    Mensagens::setHook({});
    mLog.release();
    mFrame.reset();
}

void tst_frmLibConBolsa::cleanupTestCase()
{
    gPermissao.reset();
    mCon.close();
}

void tst_frmLibConBolsa::direitos(bool imprimir)
{
    // A new object instead of another Add, so that no right given earlier remains when a row takes
    // printing away.
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Consulta"), false, false, true, imprimir, false, QStringLiteral("mnuDadLibConBolsa"));
}

void tst_frmLibConBolsa::consulta(frmLibConBolsa &w, const QString &texto)
{
    w.txtEtiquetaBolsa->setText(texto);
    QTest::keyClick(w.txtEtiquetaBolsa, Qt::Key_Return);
}

void tst_frmLibConBolsa::consulta_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("imprimir");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<int>("componente");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<bool>("oferecePrint");
    // The 14 characters come back as the last 11: "ABC10000000022" leaves 10000000022 in the box.
    QTest::newRow("leitura de 14") << "ABC10000000022" << true << "10000000022" << 46
                                   << QStringList{QStringLiteral("[46]")} << true;
    QTest::newRow("código trocado pela etiqueta") << "42" << true << "10000000011" << 42
                                                  << QStringList{QStringLiteral("[42]")} << true;
    QTest::newRow("sem direito de imprimir") << "42" << false << "10000000011" << 42
                                             << QStringList{QStringLiteral("[42]")} << false;
    // Same label that code 42 leads to, but typed as a label it lists all four components, and
    // printing is not offered despite the right.
    QTest::newRow("vários componentes") << "10000000011" << true << "10000000011" << 45
        << QStringList{QStringLiteral("[42]"), QStringLiteral("[43]"), QStringLiteral("[44]"), QStringLiteral("[45]")}
        << false;
    QTest::newRow("não liberada") << "43" << true << "10000000011" << 43 << QStringList{QStringLiteral("[43]")} << false;
}

void tst_frmLibConBolsa::consulta()
{
    QFETCH(QString, texto);
    QFETCH(bool, imprimir);
    QFETCH(QString, caixa);
    QFETCH(int, componente);
    QFETCH(QStringList, linhas);
    QFETCH(bool, oferecePrint);
    direitos(imprimir);
    frmLibConBolsa w(nullptr, &mCon);
    consulta(w, texto);
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    QCOMPARE(w.txtEtiquetaBolsa->text(), caixa);
    // The whole text stays selected, so the next reading typed replaces it.
    QCOMPARE(w.txtEtiquetaBolsa->selectedText(), caixa);
    // With several components listed, the componente column is not compared.
    if (linhas.size() == 1)
        QCOMPARE(w.componente(), componente);
    for (const QString &l : linhas)
        QVERIFY2(w.lblFase->text().contains(l), qPrintable(w.lblFase->text()));
    // Each component shows one "[", so the count catches any line beyond the expected ones, which
    // the loop above would miss.
    QCOMPARE(w.lblFase->text().count(QLatin1Char('[')), linhas.size());
    QVERIFY(!w.labTipoSanguineo->text().isEmpty());
    QCOMPARE(w.imprimePermitido(), oferecePrint);
    QCOMPARE(mFrame->Item(QStringLiteral("mnuArqImprimir"))->isEnabled(), oferecePrint);
    QCOMPARE(mFrame->Botao(QStringLiteral("botVisualizar"))->isEnabled(), oferecePrint);
    QVERIFY(mFrame->Item(QStringLiteral("mnuArqHistorico"))->isEnabled());
    QVERIFY(!mFrame->Item(QStringLiteral("mnuArqNovo"))->isEnabled());
}

void tst_frmLibConBolsa::falhaApagaHistorico()
{
    frmLibConBolsa w(nullptr, &mCon);
    // A lookup that succeeds comes first, so the failing one has values to clear.
    consulta(w, QStringLiteral("42"));
    QVERIFY(w.historicoPermitido());
    consulta(w, QStringLiteral("99999"));
    QCOMPARE(mLog.size(), 1);
    QCOMPARE(mLog.first().text, QStringLiteral("Número da Etiqueta/Código do Componente da Bolsa inválido ou inexistente!"));
    QVERIFY(!w.historicoPermitido());
    QVERIFY(!w.imprimePermitido());
    QCOMPARE(w.componente(), -1);
    QCOMPARE(w.doacao(), -1);
    QCOMPARE(w.lblFase->text(), QString());
    QCOMPARE(w.labTipoSanguineo->text(), QString());
    QVERIFY(!mFrame->Item(QStringLiteral("mnuArqHistorico"))->isEnabled());
    QVERIFY(!mFrame->Botao(QStringLiteral("botHistorico"))->isVisible());
}

void tst_frmLibConBolsa::enterVazio()
{
    frmLibConBolsa w(nullptr, &mCon);
    consulta(w, QString());
    QVERIFY(mLog.isEmpty());
    QVERIFY(mFrame->chaves.isEmpty());
}

void tst_frmLibConBolsa::historico_data()
{
    QTest::addColumn<int>("resposta");
    QTest::addColumn<QString>("pedido");
    QTest::newRow("doação") << int(QMessageBox::Yes) << "doação 1";
    QTest::newRow("movimentação") << int(QMessageBox::No) << "movimentação 10000000011";
    QTest::newRow("cancelar") << int(QMessageBox::Cancel) << "";
}

void tst_frmLibConBolsa::historico()
{
    QFETCH(int, resposta);
    QFETCH(QString, pedido);
    frmLibConBolsa w(nullptr, &mCon);
    // Typed as a component code, so the label 10000000011 expected in the request can only come
    // from the lookup.
    consulta(w, QStringLiteral("43"));
    QString pergunta;
    QMessageBox::StandardButtons botoes;
    Mensagens::setHook([&](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons b) {
        pergunta = texto;
        botoes = b;
        return QMessageBox::StandardButton(resposta);
    });
    QStringList pedidos;
    const auto mostraAntes = frmLibConBolsa::mostraHistorico;
    frmLibConBolsa::mostraHistorico = [&](QWidget *, bool daDoacao, int doacao, const QString &etiqueta) {
        pedidos << (daDoacao ? QStringLiteral("doação %1").arg(doacao) : QStringLiteral("movimentação ") + etiqueta);
    };
    w.ConsultarHistorico();
    // Restored before the checks, since a failing one returns at once and would leave the static
    // member holding references to dead locals.
    frmLibConBolsa::mostraHistorico = mostraAntes;
    QVERIFY(pergunta.startsWith(QStringLiteral("Escolha uma das opções: \n\n SIM")));
    QCOMPARE(botoes, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Comparing the whole list also proves that Cancel opens no history and the other answers open
    // exactly one.
    QCOMPARE(pedidos, pedido.isEmpty() ? QStringList() : QStringList{pedido});
}

void tst_frmLibConBolsa::imprimeLiberada()
{
    frmLibConBolsa w(nullptr, &mCon);
    consulta(w, QStringLiteral("10000000011"));
    w.Imprimir(true);   // several components: no label
    QVERIFY(!QFile::exists(mFrame->pdf));
    consulta(w, QStringLiteral("42"));
    w.Imprimir(true);
    // The log still covers the first Imprimir, so declining to print several components must be
    // silent too.
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    QVERIFY(QFile::exists(mFrame->pdf));
}

QTEST_MAIN(tst_frmLibConBolsa)
#include "tst_frmLibConBolsa.moc"
