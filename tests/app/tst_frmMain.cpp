/*
 * Drives the main frame as a shown and active window and checks its menus, toolbar, status bar,
 * child windows and dialogs. The usual path is to register a child window under an item's name,
 * call entra to set the login globals and load the frame, then press shortcuts or click buttons
 * and compare what FakeDoc and Caixas recorded. The frame is built afresh for each test row, but
 * the globals, the window registry, the settings and the application version belong to the whole
 * process, so what a row changes there has to be put back or must not matter to later rows.
 * Dialogs block the caller, so the code that answers one is armed before the call that opens it.
 */
#include "controls/DocumentWindow.h"
#include "session/Conexao.h"
#include "session/FileFetch.h"
#include "app/MainMod.h"
#include "app/MdiArea.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "sht/frmSHTWebJSON.h"
#include "sht/ShtHooks.h"
#include "platform/db/Recordset.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/TestEnv.h"

#include <QtTest>
#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

/** A child window that records the commands it receives. */
class FakeDoc : public DataWindow
{
    Q_OBJECT
public:
    // The default list offers the commands that the overrides below record. A test that needs a
    // window offering less passes its own list, such as {DocCommand::Abrir}; the overrides stay in
    // place, so a command that gets through without being offered still shows up in chamadas.
    explicit FakeDoc(std::initializer_list<DocCommand> comandos = {
                         DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir,
                         DocCommand::Imprimir, DocCommand::EmitirAtestado, DocCommand::EmitirCarteira,
                         DocCommand::EmitirCarEnvCarDoacao, DocCommand::EmitirLaudo,
                         DocCommand::ConsultarCDI, DocCommand::ConsultarHistorico,
                         DocCommand::ImprimirCedencia, DocCommand::ImprimirEtiquetaDoador})
    {
        defineComandos(comandos);
        setWindowTitle(QStringLiteral("Janela de teste"));
        // posicaoNaMoldura and retrato compare the opened window with this size, so a change here
        // has to be made there too.
        resize(300, 200);
    }

    // One word for each command received, in order of arrival. Tests compare the whole list, so a
    // command delivered twice or out of order fails as well; a Novo sent by the opening mode is in
    // here too and has to be cleared or expected.
    QStringList chamadas;
    // Read at the moment of closing, so a test can make an open window refuse and later let it go.
    bool recusaFechar = false;
    // What the window does on becoming active, set by the tests that need it. It may be empty, and
    // calling an empty std::function throws, hence the check in aoAtivar.
    std::function<void()> ativacao;

    void Novo() override { chamadas << "Novo"; }
    void Abrir() override { chamadas << "Abrir"; }
    void Salvar() override { chamadas << "Salvar"; }
    void Excluir() override { chamadas << "Excluir"; }
    // One method serves two commands, and the flag tells them apart: true is recorded as
    // "Imprimir", false as "Visualizar".
    void Imprimir(bool imprimir) override { chamadas << (imprimir ? "Imprimir" : "Visualizar"); }
    void EmitirAtestado() override { chamadas << "EmitirAtestado"; }
    void EmitirCarteira() override { chamadas << "EmitirCarteira"; }
    void EmitirCarEnvCarDoacao() override { chamadas << "EmitirCarEnvCarDoacao"; }
    void EmitirLaudo() override { chamadas << "EmitirLaudo"; }
    void ConsultarCDI() override { chamadas << "ConsultarCDI"; }
    void ConsultarHistorico() override { chamadas << "ConsultarHistorico"; }
    void ImprimirCedencia() override { chamadas << "ImprimirCedencia"; }
    // Same scheme as Imprimir, with words of its own so that a label request cannot be taken for
    // an ordinary printout.
    void ImprimirEtiquetaDoador(bool imprimir) override
    {
        chamadas << (imprimir ? "EtiquetaImprimir" : "EtiquetaVisualizar");
    }

protected:
    // Runs on opening and again on each return to the window: reativacaoReaplicaComandosDaJanela
    // counts 1 after opening and 2 after coming back from another window.
    void aoAtivar() override
    {
        if (ativacao)
            ativacao();
    }
    // A refusal here has to stop the whole frame from closing, which the test fechar relies on.
    bool podeFechar() override { return !recusaFechar; }
};

// Catches message boxes for as long as it lives: the texts are kept in order and the answer is
// given at once, so no box waits for a user. Keep one alive at a time, since the destructor sets
// an empty hook and does not bring back an earlier one.
struct Caixas
{
    QStringList textos;
    // Looked up when a message arrives, not when the hook is set, so a test can answer No to one
    // question and Yes to the next through the same object.
    QMessageBox::StandardButton resposta = QMessageBox::Ok;
    Caixas()
    {
        // The hook holds this object's address, so a Caixas must stay where it was made, and its
        // destructor has to take the hook away.
        Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &text,
                                  QMessageBox::StandardButtons) {
            textos << text;
            return resposta;
        });
    }
    ~Caixas() { Mensagens::setHook({}); }
};

/** Rights written as "module:letters,module:letters". */
std::unique_ptr<Permissao> direitos(const QString &texto)
{
    // "mnuDados:CP" adds the module mnuDados with C and P true and I, E and A false. An entry
    // without letters, such as "mnuFerSistema:", still adds the module with no right at all, which
    // is not the same as leaving it out: the administrator rows depend on the difference. An empty
    // text gives rights with no modules.
    auto p = std::make_unique<Permissao>();
    for (const QString &parte : texto.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString modulo = parte.section(QLatin1Char(':'), 0, 0);
        const QString letras = parte.section(QLatin1Char(':'), 1, 1);
        // The flags go in the order I, E, C, P, A, not in the order CIAEP in which the tests write
        // the letters. The letters are matched in upper case, and the module name serves again as
        // the last argument.
        p->Add(modulo, letras.contains('I'), letras.contains('E'), letras.contains('C'),
               letras.contains('P'), letras.contains('A'), modulo);
    }
    return p;
}

// Takes the place of a login. Load has no parameters, so the user, the mode and the rights have to
// be in the globals before it is called. Calling it a second time on the same frame is allowed and
// acts as a change of user.
void entra(frmMain &frame, int usuario, const QString &texto)
{
    gUsuario = usuario;
    gUsuarioNome = QStringLiteral("Maria Teste");
    gModo = QStringLiteral("Prod");
    gPermissao = direitos(texto);
    frame.Load();
}

/** Makes another window active and then the frame again, as a user coming back to it. */
void reativa(frmMain &frame)
{
    QWidget outra;
    outra.show();
    // A failed QVERIFY returns from this helper, not from the test that called it; the test is
    // marked as failed but runs on.
    QVERIFY(QTest::qWaitForWindowActive(&outra));
    outra.hide();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
}

/** The agency register's stand-in (a window whose text box "txtCampo" holds
 *  "texto") opened by a user holding its menus and direitos, the focus in
 *  its box; null when it did not open. */
FakeDoc *abreComCaixaFocada(frmMain &frame, const QString &direitos)
{
    // The factory gives the box to the document as its child, so it lives as long as the window
    // and can be found by name later. Calling the helper again registers the same name again,
    // which ctrlAVisualizaDaCaixaDeTexto does in its loop.
    WindowRegistry::registerWindow("mnuParTraAgencia", WindowRegistry::OpenMode::Shown, [](const QString &) {
        auto *doc = new FakeDoc;
        auto *caixa = new QLineEdit(QStringLiteral("texto"), doc);
        caixa->setObjectName(QStringLiteral("txtCampo"));
        return doc;
    });
    // The two menus above the item need C themselves, or the item stays off. The caller's text
    // follows them and has to name the window's own module: "mnuParTraAgencia:CP" makes
    // "mnuParametros:C,mnuParTransfusao:C,mnuParTraAgencia:CP".
    entra(frame, 5, "mnuParametros:C,mnuParTransfusao:C," + direitos);
    if (!frame.abre(QStringLiteral("mnuParTraAgencia")))
        return nullptr;
    auto *doc = qobject_cast<FakeDoc *>(frame.janelaAtiva());
    QLineEdit *caixa = doc ? doc->findChild<QLineEdit *>(QStringLiteral("txtCampo")) : nullptr;
    if (!caixa)
        return nullptr;
    caixa->setFocus();
    // Focus may arrive only after events have run, so it is waited for. Without it a key press
    // would not test what happens when a text box could take the shortcut for itself.
    return TestEnv::ate([caixa] { return caixa->hasFocus(); }) ? doc : nullptr;
}

// Gives the widget that the toolbar made for the action, so that a test can send real mouse
// clicks. Triggering the action would skip the widget and with it the question whether a user
// could press it.
QToolButton *botao(frmMain &frame, const QString &chave)
{
    return qobject_cast<QToolButton *>(frame.barraFerramentas()->widgetForAction(frame.Botao(chave)));
}

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each data row, and takes a
// slot ending in _data as the source of rows for its namesake. A helper declared among these slots
// would be run as a test, so helpers belong outside.
class tst_frmMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void layoutCompleto();
    void barraEStatus();
    void legenda();

    void direitos_data();
    void direitos();
    void cadaItemECadaBotao_data();
    void cadaItemECadaBotao();
    void novoLoadVoltaAoInicial();
    void atalhosInalcancaveis();

    void roteamento_data();
    void roteamento();
    void comandosNaoOferecidos();
    void comandosOpcionais();
    void shtWebSemJanela();
    void fechamentoDaJanelaDesabilita();
    void reativacaoReaplicaComandosDaJanela();
    void posicaoNaMoldura();
    void enterAvancaCampo();

    void aberturaPeloRegistro();
    void aberturaModal();
    void menuJanela();
    void agradecimento();
    void duploCliqueSoNoFundo_data();
    void duploCliqueSoNoFundo();
    void itemSemJanela();
    void estatisticasNaoFeitas_data();
    void estatisticasNaoFeitas();
    void cepPeloMenu();
    void ctrlAVisualizaDaCaixaDeTexto();
    void salvarSemDireitoDizPorQue_data();
    void salvarSemDireitoDizPorQue();
    void mensagensTamanhoMinimo();
    void ajudaSemEndereco();
    void exibirEModo();
    void trocaModoRecusaBancoPelaMetade();
    void ativacaoMostraStatus();
    void logDoSHTCarregaOculto();
    void ajuda();
    void defineArquivo();
    void defineArquivoSemPasta();
    void defineImpressoraCancelada();
    void perguntasTriagem();
    void fechar();
    void limpezaTemporarios_data();
    void limpezaTemporarios();
    void retrato();

private:
    // A member, so that the settings folder lasts through all the tests and is removed with the
    // test object.
    QTemporaryDir mConfig;
    std::unique_ptr<frmMain> frame;
    // The settings the frame sees, keyed as "section/key", for example "Prod/Name". A missing key
    // reads as an empty text.
    QHash<QString, QString> ini;
    QHash<QString, bool> inicial;
    int aberturas = 0;
};

void tst_frmMain::initTestCase()
{
    // The windows keep their placement in the user's settings: a folder of ours.
    QVERIFY(mConfig.isValid());
    QStandardPaths::setTestModeEnabled(true);
    // Both formats are redirected, and before the first QSettings object is made, because an
    // object keeps the path that was in force when it was created.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mConfig.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mConfig.path());
}

void tst_frmMain::init()
{
    // A window position remembered in one row would otherwise reach the next; posicaoNaMoldura
    // counts on its first opening finding nothing stored.
    QSettings(QStringLiteral("Zelbo"), QStringLiteral("Zelbo")).clear();
    ini.clear();
    aberturas = 0;
    // Cleared before the frame is shown, because becoming active with the flag set shows the
    // thanks.
    gAgradecimento = false;
    frame = std::make_unique<frmMain>();
    inicial.clear();
    for (const QString &n : frame->nomesItens())
        inicial.insert(n, frame->Item(n)->isEnabled());
    // The map is read at each request, so a test may fill or clear it at any time after this
    // point. Section and key are joined with a slash, the form in which the tests insert them.
    frame->setLeitorIni([this](const QString &s, const QString &k) { return ini.value(s + "/" + k); });
    frame->resize(1000, 700);
    frame->show();
    // Shortcuts and keyboard focus work in the active window, so no test starts before the frame
    // has become that.
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
}

void tst_frmMain::cleanup()
{
    // A test's own Caixas is gone by now, so a closing question would open a real box and wait for
    // an answer. The switch has to come before close.
    frame->setSemConfirmacao(true);
    frame->close();
    // The frame goes first, while the rights it was loaded with still exist.
    frame.reset();
    gPermissao.reset();
    // The registry outlives the row, and several factories and actions hold references to local
    // variables of the test that registered them. Left in place, they would be called with dead
    // references, so a test that registers another name must add it here or unregister it itself.
    for (const char *nome : {"mnuParTraAgencia", "mnuDadDoacao", "mnuArqCDI", "mnuVieModTeste",
                             "mnuVieModProducao", "mnuDadProcessamento"})
        WindowRegistry::unregister(QString::fromLatin1(nome));
}

// The rows describe the frame as built, before any Load. An item that is enabled here may
// therefore go off once a user is loaded: mnuFerEstHemocomponentes starts enabled, yet needs its
// module afterwards.
void tst_frmMain::layout_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("legenda");
    QTest::addColumn<QString>("atalho");
    QTest::addColumn<bool>("habilitado");
    QTest::addColumn<bool>("visivel");

    QTest::newRow("Arquivo") << "mnuArquivo" << "&Arquivo" << "" << true << true;
    QTest::newRow("Novo") << "mnuArqNovo" << "&Novo" << "Ctrl+N" << false << true;
    QTest::newRow("Fechar") << "mnuArqFechar" << "&Fechar" << "Ctrl+F" << false << true;
    QTest::newRow("Estoque") << "mnuArqEstoque" << "Esto&que de Bolsa" << "" << true << true;
    QTest::newRow("SHTWeb") << "mnuArqCDI" << "SHTWeb" << "Ctrl+F6" << false << true;
    QTest::newRow("Visualizar") << "mnuArqVisImpressao" << "Visuali&zar impressão..." << "Ctrl+A" << false << true;
    QTest::newRow("Barra de ferramentas") << "mnuViewToolbar" << "Barra de &ferramentas" << "" << true << true;
    QTest::newRow("Barra de situação") << "mnuViewStatusBar" << "Barra de &situação" << "" << true << true;
    QTest::newRow("Doacao") << "mnuDadDoacao" << "Doação" << "F2" << false << true;
    QTest::newRow("hidden ProLib") << "mnuDadProLibGraResultado" << "Liberar Gravação de Resultados do Processamento" << "" << false << false;
    QTest::newRow("hidden SorLib") << "mnuDadSorLibGraResultado" << "Liberar Gravação de Resultados da Sorologia" << "" << false << false;
    QTest::newRow("hidden 1a conf") << "mnuDadLibLibPriConferencia" << "Liberação para 1ª conferência" << "" << false << false;
    QTest::newRow("LibConf") << "mnuDadLibConfBolsa" << "&Liberação" << "Ctrl+F7" << true << true;
    QTest::newRow("Devolucao") << "mnuDadLibDevTransfusao" << "&Devolução da Transfusão" << "Shift+F11" << false << true;
    QTest::newRow("Bolsa") << "mnuParTriBolsa" << "&Bolsa" << "" << false << true;
    QTest::newRow("Sorologia 4th level") << "mnuFerEstSorSorPosComponente" << "&Componentes rejeitados" << "" << true << true;
    QTest::newRow("Hemocomponentes") << "mnuFerEstHemocomponentes" << "Estoque de &Hemocomponentes" << "Ctrl+H" << true << true;
    QTest::newRow("Trocar usuario") << "mnuFerTroUsuario" << "Trocar de &Usuário" << "F12" << false << true;
    QTest::newRow("Operacao") << "mnuAjuOperacao" << "&Operação" << "F1" << true << true;
    QTest::newRow("Perguntas") << "mnuAjuPerFrequentes" << "&Perguntas frequentes" << "Ctrl+F1" << true << true;
}

// Texts are compared with their & marks, so a changed access key fails too. An empty shortcut text
// gives an empty key sequence, so rows without one check that the item has none.
void tst_frmMain::layout()
{
    QFETCH(QString, nome);
    QFETCH(QString, legenda);
    QFETCH(QString, atalho);
    QFETCH(bool, habilitado);
    QFETCH(bool, visivel);

    QAction *a = frame->Item(nome);
    QVERIFY2(a, qPrintable(nome));
    QCOMPARE(a->objectName(), nome);
    QCOMPARE(a->text(), legenda);
    QCOMPARE(a->shortcut(), QKeySequence(atalho));
    QCOMPARE(a->isEnabled(), habilitado);
    // The items that stand only for rights are in no menu.
    QCOMPARE(!a->associatedObjects().isEmpty(), visivel);
}

void tst_frmMain::layoutCompleto()
{
    const QStringList nomes = frame->nomesItens();
    // Adding or removing an item means changing this number, and the exact list in
    // cadaItemECadaBotao_data if a user without modules can reach the item.
    QCOMPARE(nomes.size(), 151);
    // A set drops repeated names, so equal sizes prove that no name occurs twice. Names must be
    // unique because items are found by them.
    QCOMPARE(QSet<QString>(nomes.begin(), nomes.end()).size(), nomes.size());
    for (const QString &n : nomes)
        QVERIFY2(frame->findChild<QAction *>(n), qPrintable(n));

    QStringList menusDaBarra;
    for (QAction *a : frame->menuBar()->actions())
        menusDaBarra << a->objectName();
    // The order counts here: it is the order of the menus on the bar.
    QCOMPARE(menusDaBarra, (QStringList{"mnuArquivo", "mnuView", "mnuDados", "mnuParametros",
                                        "mnuFerramentas", "mnuWindow", "mnuHelp"}));

    // No two reachable items share a shortcut.
    QHash<QKeySequence, QString> atalhos;
    // The loop covers the items that are in no menu as well. Items without a shortcut are passed
    // over, since their empty sequences would all look like the same key.
    for (const QString &n : nomes) {
        const QKeySequence k = frame->Item(n)->shortcut();
        if (k.isEmpty())
            continue;
        QVERIFY2(!atalhos.contains(k), qPrintable(n + " / " + atalhos.value(k)));
        atalhos.insert(k, n);
    }
    QCOMPARE(atalhos.size(), 25);

    QMenu *mod = frame->Menu("mnuFerEstSorSorPosBDDPositivo");
    QVERIFY(mod);
    QCOMPARE(mod->actions().size(), 2);
    QVERIFY(frame->Item("mnuViewToolbar")->isChecked());
    QVERIFY(frame->Item("mnuViewStatusBar")->isChecked());
    QVERIFY(!frame->Item("mnuVieModMenAtivas")->isChecked());
}

// The list of buttons is compared in order. A panel number the bar does not have gives null, as 7
// shows, so callers have to keep to the numbers in use.
void tst_frmMain::barraEStatus()
{
    QCOMPARE(frame->chavesBotoes(),
             (QStringList{"botNovo", "botAbrir", "botSalvar", "botExcluir", "botVisualizar",
                          "botImprimir", "botAtestado", "botEtiquetaDoador", "botCarDoacao",
                          "botCarEnvCarDoacao", "botTraCedencia", "botCDI", "botLaudo",
                          "botHistorico", "botCEP", "botLFBRelatorio", "botLFBArquivo",
                          "botEstoque", "botDoacao"}));
    QCOMPARE(frame->Botao("botTraCedencia")->text(), QStringLiteral("Cedência"));
    QCOMPARE(frame->Botao("botTraCedencia")->toolTip(), QStringLiteral("Imprime cedência para a transfusão"));
    QCOMPARE(frame->Botao("botCDI")->toolTip(), QStringLiteral("Impedidos SHTWeb"));
    QCOMPARE(frame->barraFerramentas()->objectName(), QStringLiteral("tbBarra"));
    QCOMPARE(frame->barraStatus()->objectName(), QStringLiteral("sbStatusBar"));
    QCOMPARE(frame->painel(1)->text(), QStringLiteral("Situação"));
    QCOMPARE(frame->painel(5)->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    QVERIFY(!frame->painel(7));
}

void tst_frmMain::legenda()
{
    // Checked against VersaoSemZeros and not against a fixed text, since the version in force at
    // this point is whatever the application has set.
    QCOMPARE(frame->windowTitle(), QStringLiteral("Zelbo versão ") + MainMod::VersaoSemZeros());
    // The version as the splash and the INI write it.
    for (const auto &[dada, escrita] : {std::pair{"2.4.7", "2.4.7"}, std::pair{"2.4.007", "2.4.7"},
                                        std::pair{"2.10.123", "2.10.123"}, std::pair{"1.0.1234", "1.0.1234"}}) {
        // Leading zeros go from a part of the version while zeros inside it stay: "2.4.007"
        // becomes "2.4.7", but "2.10.123" keeps its 10 and "1.0.1234" its single 0. The version
        // belongs to the process and stays at 3.1.5 after this test, so later tests must not
        // expect the first one.
        QCoreApplication::setApplicationVersion(QString::fromLatin1(dada));
        QCOMPARE(MainMod::VersaoSemZeros(), QString::fromLatin1(escrita));
    }
    QCoreApplication::setApplicationVersion("3.1.5");
    QCOMPARE(frmMain::legendaInicial("Hemocentro Central"),
             QStringLiteral("Zelbo versão 3.1.5 - Hemocentro Central"));
}

// Each row names the items worth a look for one combination of rights; items in neither list are
// not checked. The exact check of all items is in cadaItemECadaBotao.
void tst_frmMain::direitos_data()
{
    QTest::addColumn<int>("usuario");
    QTest::addColumn<QString>("modulos");
    QTest::addColumn<QStringList>("habilitados");
    QTest::addColumn<QStringList>("desabilitados");
    QTest::addColumn<QStringList>("botoesVisiveis");
    QTest::addColumn<QStringList>("botoesOcultos");

    // Items that need no module: they have to stay enabled even for a user with no rights at all.
    const QStringList sempre{"mnuArquivo", "mnuArqConImpressora", "mnuArqSair",
                             "mnuView", "mnuVieModProducao", "mnuWindow", "mnuWindowCascade",
                             "mnuHelp", "mnuAjuOperacao", "mnuHelpAbout"};
    // These depend on an active child window, and no row here opens one, so they are off whatever
    // the modules say.
    const QStringList documento{"mnuArqNovo", "mnuArqAbrir", "mnuArqFechar", "mnuArqExcluir",
                                "mnuArqSalvar", "mnuArqAtestado", "mnuArqHistorico",
                                "mnuArqVisImpressao", "mnuArqImprimir"};
    const QStringList botoesDocumento{"botAtestado", "botCarDoacao", "botCarEnvCarDoacao",
                                      "botLaudo", "botHistorico", "botLFBRelatorio",
                                      "botLFBArquivo", "botTraCedencia", "botDoacao",
                                      "botEtiquetaDoador"};

    QTest::newRow("no module")
        << 5 << ""
        << sempre
        << documento + QStringList{"mnuDados", "mnuParametros", "mnuFerramentas", "mnuArqCDI",
                                   "mnuArqCEP", "mnuDadLibConfBolsa", "mnuDadTraBolIrradiacao",
                                   "mnuFerTraAgencia", "mnuFerEstHemocomponentes",
                                   "mnuFerLivLiberacao", "mnuFerEstSorSorPosComponente"}
        << QStringList{"botNovo", "botAbrir", "botImprimir", "botEstoque"}
        << botoesDocumento + QStringList{"botCDI", "botCEP"};
    // (visible, but disabled without the stock module)

    QTest::newRow("Dados without Doacao")
        << 5 << "mnuDados:C,mnuDadTriagem:CIAEP,mnuDadLiberacao:C,mnuDadLibTraBolsa:C"
        << sempre + QStringList{"mnuDados", "mnuDadTriagem", "mnuDadLiberacao", "mnuDadLibTraBolsa"}
        << QStringList{"mnuDadDoacao", "mnuDadLibConfBolsa", "mnuDadLibConBolsa", "mnuParametros"}
        << QStringList{} << botoesDocumento;

    // Holding the item's module is not enough: mnuDadDoacao stays off because mnuDados is missing,
    // and mnuParTraAgencia because mnuParametros, two levels up, is missing.
    QTest::newRow("item without its menu")
        << 5 << "mnuDadDoacao:CIAEP,mnuParTraAgencia:C,mnuParTransfusao:C"
        << sempre
        << QStringList{"mnuDados", "mnuDadDoacao", "mnuParametros", "mnuParTransfusao", "mnuParTraAgencia"}
        << QStringList{} << QStringList{};

    // These items are enabled before any login, so they go off only if Load actively disables what
    // the user does not hold.
    QTest::newRow("initially enabled items need their right")
        << 5 << "mnuFerramentas:C,mnuDados:C,mnuDadLiberacao:C,mnuFerEstHemocomponentes:C"
        << sempre + QStringList{"mnuFerramentas", "mnuFerEstHemocomponentes", "mnuDadLiberacao"}
        << QStringList{"mnuFerTraAgencia", "mnuDadLibConfBolsa", "mnuFerLivLiberacao",
                       "mnuDadTraBolIrradiacao", "mnuFerManSenha", "mnuFerTroUsuario"}
        << QStringList{"botEstoque"} << QStringList{};

    // Module names are matched without regard to upper or lower case.
    QTest::newRow("module names in other case")
        << 5 << "MNUDADOS:C,mnudaddoacao:C"
        << sempre + QStringList{"mnuDados", "mnuDadDoacao"} << QStringList{"mnuDadTriagem"}
        << QStringList{} << QStringList{};

    // C is the right that opens an item. I, A, E and P together do not replace it, not even for a
    // menu.
    QTest::newRow("module without C")
        << 5 << "mnuDados:IAEP,mnuArqCDI:P"
        << sempre << QStringList{"mnuDados", "mnuArqCDI"} << QStringList{} << QStringList{"botCDI"};

    QTest::newRow("deferred-donor query and postcode")
        << 5 << "mnuArqCDI:C,mnuArqCEP:C"
        << sempre + QStringList{"mnuArqCDI", "mnuArqCEP"}
        << documento << QStringList{"botCDI", "botCEP"} << botoesDocumento;

    // These rights have no place in a menu, so unlike the ordinary items they are on although
    // mnuDados, the menu their names point to, is not held.
    QTest::newRow("hidden right items")
        << 5 << "mnuDadSorLibGraResultado:C,mnuDadProLibGraResultado:C"
        << QStringList{"mnuDadSorLibGraResultado", "mnuDadProLibGraResultado"}
        << QStringList{"mnuDados", "mnuDadLiberacao", "mnuDadLibLibPriConferencia"}
        << QStringList{} << QStringList{};

    // User 1 gets mnuFerramentas and mnuFerManSenha although both are listed without letters.
    // mnuFerSistema, listed the same way, stays off, so the favour is limited to particular
    // modules.
    QTest::newRow("administrator against unit defaults")
        << 1 << "mnuFerramentas:,mnuFerManSenha:,mnuFerSistema:"
        << sempre + QStringList{"mnuFerramentas", "mnuFerManSenha"}
        << QStringList{"mnuFerSistema", "mnuFerTroUsuario"} << QStringList{} << QStringList{};

    // The favour raises modules that are listed and does not add any: without the two entries,
    // user 1 gets nothing extra.
    QTest::newRow("administrator without the modules")
        << 1 << "mnuDados:C"
        << sempre + QStringList{"mnuDados"}
        << QStringList{"mnuFerramentas", "mnuFerManSenha"} << QStringList{} << QStringList{};

    // The same empty entries as for user 1, under another user number, to show that the number
    // makes the difference.
    QTest::newRow("other user gets no extra rights")
        << 2 << "mnuFerramentas:,mnuFerManSenha:"
        << sempre << QStringList{"mnuFerramentas", "mnuFerManSenha"} << QStringList{} << QStringList{};
}

void tst_frmMain::direitos()
{
    QFETCH(int, usuario);
    QFETCH(QString, modulos);
    QFETCH(QStringList, habilitados);
    QFETCH(QStringList, desabilitados);
    QFETCH(QStringList, botoesVisiveis);
    QFETCH(QStringList, botoesOcultos);

    entra(*frame, usuario, modulos);

    for (const QString &n : habilitados)
        QVERIFY2(frame->Item(n)->isEnabled(), qPrintable(n + " should be enabled"));
    for (const QString &n : desabilitados)
        QVERIFY2(!frame->Item(n)->isEnabled(), qPrintable(n + " should be disabled"));
    for (const QString &k : botoesVisiveis)
        QVERIFY2(frame->Botao(k)->isVisible(), qPrintable(k + " should be visible"));
    for (const QString &k : botoesOcultos)
        QVERIFY2(!frame->Botao(k)->isVisible(), qPrintable(k + " should be hidden"));

    // Load may enable these items but must not put them into a menu.
    for (const char *n : {"mnuDadProLibGraResultado", "mnuDadSorLibGraResultado", "mnuDadLibLibPriConferencia"})
        QVERIFY(frame->Item(n)->associatedObjects().isEmpty());

    // The rows for user 1 give this module no letters, so a pass means that Load itself wrote
    // rights into gPermissao and did not merely enable the item. The first condition skips the row
    // in which the module is not listed.
    if (usuario == 1 && gPermissao->item("mnuFerManSenha"))
        QVERIFY(gPermissao->Verifica("mnuFerManSenha", {"C", "I", "A", "E"}));
}

void tst_frmMain::cadaItemECadaBotao_data()
{
    // Written out by hand, item by item: not worked out from the frame's rule.
    QTest::addColumn<QString>("modulos");
    QTest::addColumn<QStringList>("habilitados"); // every other item is disabled
    QTest::addColumn<QStringList>("botoesVisiveis");
    QTest::addColumn<QStringList>("botoesHabilitados");

    const QStringList livres{"mnuArquivo", "mnuArqConImpressora", "mnuArqSair", "mnuView", "mnuViewToolbar",
                             "mnuViewStatusBar", "mnuVieModProducao", "mnuVieModTeste", "mnuVieModMenAtivas",
                             "mnuWindow", "mnuWindowCascade", "mnuWindowTileHorizontal", "mnuWindowTileVertical",
                             "mnuHelp", "mnuAjuOperacao", "mnuAjuPerFrequentes", "mnuAjuInstalacao",
                             "mnuAjuManutencao", "mnuHelpAbout"};
    // Visible without any right, which is not the same as enabled: the first row expects all seven
    // to be shown and none to be usable.
    const QStringList botoesDeRegistro{"botNovo", "botAbrir", "botSalvar", "botExcluir", "botVisualizar",
                                       "botImprimir", "botEstoque"};

    QTest::newRow("no module") << "" << livres << botoesDeRegistro << QStringList{};
    // Ferramentas is not held, so its stock item stays off; the query and the
    // stock items follow their own modules; the document items wait for a window.
    QTest::newRow("some modules")
        << "mnuDados:C,mnuDadDoacao:C,mnuDadTriagem:CIAEP,mnuParametros:C,mnuParTransfusao:C,"
           "mnuParTraAgencia:C,mnuArqCDI:C,mnuFerEstHemocomponentes:C,mnuArqEstoque:C"
        << livres + QStringList{"mnuArqEstoque", "mnuArqCDI", "mnuDados", "mnuDadDoacao", "mnuDadTriagem",
                                "mnuParametros", "mnuParTransfusao", "mnuParTraAgencia"}
        << botoesDeRegistro + QStringList{"botCDI"} << QStringList{"botCDI", "botEstoque"};
}

void tst_frmMain::cadaItemECadaBotao()
{
    QFETCH(QString, modulos);
    QFETCH(QStringList, habilitados);
    QFETCH(QStringList, botoesVisiveis);
    QFETCH(QStringList, botoesHabilitados);
    entra(*frame, 5, modulos);
    const QStringList nomes = frame->nomesItens();
    // A misspelt name in the row would match no item in the next loop, and the real item would
    // then be expected to be off without anyone noticing. This loop catches that.
    for (const QString &n : habilitados)
        QVERIFY2(nomes.contains(n), qPrintable(n));
    // Compared both ways: a listed item must be on, and an item missing from the list must be off.
    for (const QString &n : nomes)
        QVERIFY2(frame->Item(n)->isEnabled() == habilitados.contains(n),
                 qPrintable(n + (habilitados.contains(n) ? " should be enabled" : " should be disabled")));
    for (const QString &k : frame->chavesBotoes()) {
        QVERIFY2(frame->Botao(k)->isVisible() == botoesVisiveis.contains(k), qPrintable(k));
        QVERIFY2(frame->Botao(k)->isEnabled() == botoesHabilitados.contains(k), qPrintable(k));
    }
}

// Two users in turn on one frame. The second Load has to take away what the first gave, not only
// add to it. mnuDadLibConfBolsa and mnuArqEstoque, which start enabled in a new frame, have to be
// off too, since user 7 lacks their modules.
void tst_frmMain::novoLoadVoltaAoInicial()
{
    entra(*frame, 1, "mnuDados:C,mnuDadDoacao:C,mnuFerramentas:C,mnuFerManSenha:C,mnuDadLiberacao:C,mnuDadLibConfBolsa:C");
    QVERIFY(frame->Item("mnuDadDoacao")->isEnabled());
    QVERIFY(frame->Item("mnuDadLibConfBolsa")->isEnabled());
    entra(*frame, 7, "mnuDados:C");
    QVERIFY(frame->Item("mnuDados")->isEnabled());
    QVERIFY(!frame->Item("mnuDadDoacao")->isEnabled());
    QVERIFY(!frame->Item("mnuFerramentas")->isEnabled());
    QVERIFY(!frame->Item("mnuFerManSenha")->isEnabled());
    QVERIFY(!frame->Item("mnuDadLibConfBolsa")->isEnabled());
    QVERIFY(!frame->Item("mnuArqEstoque")->isEnabled());
}

// A shortcut must not get round the rights. F2 is tried with the item but not its menu, then with
// the menu but not the item, and the factory's counter has to stay at 0 both times.
void tst_frmMain::atalhosInalcancaveis()
{
    WindowRegistry::registerWindow("mnuDadDoacao", WindowRegistry::OpenMode::LoadedThenNovo,
                                   [this](const QString &) {
                                       ++aberturas;
                                       return new FakeDoc;
                                   });
    entra(*frame, 5, "mnuDadDoacao:CIAEP");
    QTest::keyClick(frame.get(), Qt::Key_F2);
    QCOMPARE(aberturas, 0);

    entra(*frame, 5, "mnuDados:C");
    QTest::keyClick(frame.get(), Qt::Key_F2);
    QCOMPARE(aberturas, 0);

    // Reachable: each choice opens a window of its own, each starting with Novo.
    entra(*frame, 5, "mnuDados:C,mnuDadDoacao:CIAEP");
    QTest::keyClick(frame.get(), Qt::Key_F2);
    QTest::keyClick(frame.get(), Qt::Key_F2);
    QCOMPARE(aberturas, 2);
    const auto subs = frame->areaTrabalho()->subWindowList();
    QCOMPARE(subs.size(), 2);
    for (QMdiSubWindow *s : subs)
        QCOMPARE(static_cast<FakeDoc *>(s->widget())->chamadas, QStringList{"Novo"});
}

void tst_frmMain::roteamento_data()
{
    QTest::addColumn<QString>("letras");
    QTest::addColumn<QStringList>("esperadas");

    QTest::newRow("all") << "CIAEP"
                         << QStringList{"Novo", "Abrir", "Excluir", "Salvar", "Visualizar", "Imprimir",
                                        "bot:Abrir", "bot:Visualizar", "bot:Imprimir"};
    QTest::newRow("C and P") << "CP"
                             << QStringList{"Abrir", "Visualizar", "Imprimir", "bot:Abrir",
                                            "bot:Visualizar", "bot:Imprimir"};
    QTest::newRow("I only") << "I" << QStringList{"Novo"};
    QTest::newRow("A and E") << "AE" << QStringList{"Excluir", "Salvar"};
    QTest::newRow("none") << "" << QStringList{};
}

void tst_frmMain::roteamento()
{
    QFETCH(QString, letras);
    QFETCH(QStringList, esperadas);

    Caixas mensagens;
    WindowRegistry::registerWindow("mnuParTraAgencia", WindowRegistry::OpenMode::Shown,
                                   [](const QString &) { return new FakeDoc; });
    entra(*frame, 5, "mnuParametros:C,mnuParTransfusao:C,mnuParTraAgencia:" + letras);
    // abre is called directly, so the window opens even in the rows without C, where the menu item
    // itself is disabled. That lets the other letters be tested alone.
    QVERIFY(frame->abre("mnuParTraAgencia"));
    auto *doc = qobject_cast<FakeDoc *>(frame->janelaAtiva());
    QVERIFY(doc);
    // The factory set no key, so the window takes the name of the item that opened it;
    // aberturaPeloRegistro covers a window that brings its own.
    QCOMPARE(doc->chavePermissao(), QStringLiteral("mnuParTraAgencia"));

    // C governs closing as well as opening, which decides how the last part of this test ends.
    const bool c = letras.contains('C');
    QCOMPARE(frame->Item("mnuArqAbrir")->isEnabled(), c);
    QCOMPARE(frame->Item("mnuArqFechar")->isEnabled(), c);
    QCOMPARE(frame->Botao("botAbrir")->isEnabled(), c);
    QCOMPARE(frame->Item("mnuArqNovo")->isEnabled(), letras.contains('I'));
    QCOMPARE(frame->Botao("botNovo")->isEnabled(), letras.contains('I'));
    QCOMPARE(frame->Item("mnuArqSalvar")->isEnabled(), letras.contains('A'));
    QCOMPARE(frame->Botao("botSalvar")->isEnabled(), letras.contains('A'));
    QCOMPARE(frame->Item("mnuArqExcluir")->isEnabled(), letras.contains('E'));
    QCOMPARE(frame->Botao("botExcluir")->isEnabled(), letras.contains('E'));
    for (const char *n : {"mnuArqImprimir", "mnuArqVisImpressao"})
        QCOMPARE(frame->Item(n)->isEnabled(), letras.contains('P'));
    for (const char *k : {"botImprimir", "botVisualizar"})
        QCOMPARE(frame->Botao(k)->isEnabled(), letras.contains('P'));

    // The File menu by its shortcuts, then the toolbar by clicks.
    for (const auto &[tecla, mod] : {std::pair{Qt::Key_N, Qt::ControlModifier}, {Qt::Key_O, Qt::ControlModifier},
                                     {Qt::Key_D, Qt::ControlModifier}, {Qt::Key_S, Qt::ControlModifier},
                                     {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_P, Qt::ControlModifier}})
        QTest::keyClick(frame.get(), tecla, mod);
    // Marks where the calls made by keys end. With "CP" it is 3, so calls 4 to 6 came from the
    // buttons and get the prefix.
    const int porMenu = int(doc->chamadas.size());
    for (const char *k : {"botAbrir", "botVisualizar", "botImprimir"})
        QTest::mouseClick(botao(*frame, k), Qt::LeftButton);
    QStringList obtidas = doc->chamadas.mid(0, porMenu);
    for (const QString &ch : doc->chamadas.mid(porMenu))
        obtidas << "bot:" + ch;
    QCOMPARE(obtidas, esperadas);

    // New, save and delete on the toolbar only answer that they are off.
    QVERIFY(mensagens.textos.isEmpty());
    for (const char *k : {"botNovo", "botSalvar", "botExcluir"})
        frame->Botao(k)->trigger();
    // Triggering a disabled action does nothing, so an answer comes only from buttons whose right
    // is held. "CIAEP" gives 1 + 1 + 1 = 3 messages and "CP" gives none.
    const int desativadas = letras.count('I') + letras.count('A') + letras.count('E');
    QCOMPARE(mensagens.textos, QStringList(desativadas, "Função desativada!"));
    // The size is the same as before the three triggers: the buttons spoke to the user and sent
    // the document nothing.
    QCOMPARE(doc->chamadas.size(), obtidas.size());

    // Ctrl+F closes the window, and its closing switches the commands off.
    QTest::keyClick(frame.get(), Qt::Key_F, Qt::ControlModifier);
    // Lets pending events run, so that the window list and the commands are looked at after the
    // closing has taken effect.
    QCoreApplication::processEvents();
    // Without C the close command is disabled, the key is ignored and the window is still there.
    QCOMPARE(frame->areaTrabalho()->subWindowList().isEmpty(), c);
    if (c) {
        QVERIFY(!frame->Item("mnuArqNovo")->isEnabled());
        QVERIFY(!frame->Item("mnuArqAbrir")->isEnabled());
        QVERIFY(!frame->Botao("botImprimir")->isEnabled());
    }
}

void tst_frmMain::comandosNaoOferecidos()
{
    Caixas mensagens;
    // The user holds all five rights and the window offers Abrir alone, so whatever is refused
    // here is refused because of the window.
    WindowRegistry::registerWindow("mnuParTraAgencia", WindowRegistry::OpenMode::Shown,
                                   [](const QString &) { return new FakeDoc({DocCommand::Abrir}); });
    entra(*frame, 5, "mnuParametros:C,mnuParTransfusao:C,mnuParTraAgencia:CIAEP");
    QVERIFY(frame->abre("mnuParTraAgencia"));
    auto *doc = qobject_cast<FakeDoc *>(frame->janelaAtiva());
    QVERIFY(doc);
    // A window without a printout is offered neither print nor preview, whatever the user's rights.
    for (const char *n : {"mnuArqImprimir", "mnuArqVisImpressao"})
        QVERIFY2(!frame->Item(n)->isEnabled(), n);
    for (const char *k : {"botImprimir", "botVisualizar"})
        QVERIFY2(!frame->Botao(k)->isEnabled(), k);
    // Commands are switched on by force from here on, because a disabled action ignores trigger.
    // This reaches the second barrier: the routing itself has to drop what the window does not
    // offer.
    frame->Item("mnuArqHistorico")->setEnabled(true);
    frame->Botao("botLaudo")->setVisible(true);
    for (const char *n : {"mnuArqNovo", "mnuArqSalvar", "mnuArqExcluir", "mnuArqImprimir",
                          "mnuArqVisImpressao", "mnuArqHistorico", "mnuArqAbrir"}) {
        frame->Item(n)->setEnabled(true);
        frame->Item(n)->trigger();
    }
    frame->Botao("botLaudo")->trigger();
    QCOMPARE(doc->chamadas, (QStringList{"Abrir"}));
    QVERIFY(mensagens.textos.isEmpty());

    // A child that is not a document window ignores every command.
    auto *simples = new QWidget;
    simples->setWindowTitle("Simples");
    frame->adicionaFilho(simples);
    QCOMPARE(frame->janelaAtiva(), simples);
    QVERIFY(!frame->Item("mnuArqImprimir")->isEnabled());
    frame->Item("mnuArqAbrir")->setEnabled(true);
    frame->Item("mnuArqAbrir")->trigger();
    QCOMPARE(doc->chamadas, (QStringList{"Abrir"}));
}

void tst_frmMain::comandosOpcionais()
{
    Caixas mensagens;
    WindowRegistry::registerWindow("mnuDadDoacao", WindowRegistry::OpenMode::LoadedThenNovo,
                                   [](const QString &) {
                                       auto *doc = new FakeDoc;
                                       // The window enables its own commands after the frame's call.
                                       doc->ativacao = [] {
                                           frmMain *f = frmMain::instance();
                                           for (const char *n : {"mnuArqAtestado", "mnuArqCarDoacao",
                                                                 "mnuArqCarEnvCarDoacao", "mnuArqLaudo",
                                                                 "mnuArqHistorico"})
                                               f->Item(n)->setEnabled(true);
                                           for (const char *k : {"botAtestado", "botCarDoacao", "botCarEnvCarDoacao",
                                                                 "botLaudo", "botHistorico", "botTraCedencia",
                                                                 "botEtiquetaDoador", "botDoacao", "botCEP"})
                                               f->Botao(k)->setVisible(true);
                                       };
                                       return doc;
                                   });
    // The user holds only C for the donation window. The extra commands come from the window's own
    // activation, not from rights.
    entra(*frame, 5, "mnuDados:C,mnuDadDoacao:C,mnuArqCDI:C");
    QVERIFY(frame->abre("mnuDadDoacao"));
    auto *doc = qobject_cast<FakeDoc *>(frame->janelaAtiva());
    QVERIFY(doc);
    QVERIFY(frame->Botao("botHistorico")->isVisible());
    // Takes out the Novo that the opening mode sent, so that the lists below hold only the
    // commands tested.
    doc->chamadas.clear();

    for (const char *n : {"mnuArqAtestado", "mnuArqCarDoacao", "mnuArqCarEnvCarDoacao", "mnuArqLaudo", "mnuArqHistorico"})
        frame->Item(n)->trigger();
    // Ctrl+F6 goes to this window because it offers ConsultarCDI; shtWebSemJanela shows where the
    // same key goes without one.
    QTest::keyClick(frame.get(), Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(doc->chamadas, (QStringList{"EmitirAtestado", "EmitirCarteira", "EmitirCarEnvCarDoacao",
                                          "EmitirLaudo", "ConsultarHistorico", "ConsultarCDI"}));
    doc->chamadas.clear();

    for (const char *k : {"botAtestado", "botCarDoacao", "botCarEnvCarDoacao", "botLaudo", "botHistorico",
                          "botTraCedencia", "botCDI", "botEtiquetaDoador"})
        QTest::mouseClick(botao(*frame, k), Qt::LeftButton);
    QCOMPARE(doc->chamadas, (QStringList{"EmitirAtestado", "EmitirCarteira", "EmitirCarEnvCarDoacao",
                                          "EmitirLaudo", "ConsultarHistorico", "ImprimirCedencia",
                                          "ConsultarCDI", "EtiquetaImprimir"}));
    QVERIFY(mensagens.textos.isEmpty());

    // In test mode the donor label is previewed.
    frame->marcaModo("Test");
    doc->chamadas.clear();
    QTest::mouseClick(botao(*frame, "botEtiquetaDoador"), Qt::LeftButton);
    QCOMPARE(doc->chamadas, QStringList{"EtiquetaVisualizar"});

    for (const char *k : {"botCEP", "botDoacao"})
        QTest::mouseClick(botao(*frame, k), Qt::LeftButton);
    // The two buttons are visible and react, but they answer with the message and send the
    // document nothing.
    QCOMPARE(mensagens.textos, QStringList(2, "Função desativada!"));
}

// With no child window the key and the button run the action registered for the item. Once a
// window is active the command belongs to that window, and as this one offers only Abrir, neither
// the action runs nor the document is called.
void tst_frmMain::shtWebSemJanela()
{
    int consultas = 0;
    WindowRegistry::registerAction("mnuArqCDI", [&consultas] { ++consultas; });
    WindowRegistry::registerWindow("mnuParTraAgencia", WindowRegistry::OpenMode::Shown,
                                   [](const QString &) { return new FakeDoc({DocCommand::Abrir}); });
    entra(*frame, 5, "mnuArqCDI:C,mnuParametros:C,mnuParTransfusao:C,mnuParTraAgencia:C");

    QTest::keyClick(frame.get(), Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(consultas, 1);
    QTest::mouseClick(botao(*frame, "botCDI"), Qt::LeftButton);
    QCOMPARE(consultas, 2);

    // With a register window active nothing happens.
    QVERIFY(frame->abre("mnuParTraAgencia"));
    QTest::keyClick(frame.get(), Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(consultas, 2);
    QCOMPARE(qobject_cast<FakeDoc *>(frame->janelaAtiva())->chamadas, QStringList{});
}

void tst_frmMain::fechamentoDaJanelaDesabilita()
{
    WindowRegistry::registerWindow("mnuParTraAgencia", WindowRegistry::OpenMode::Shown,
                                   [](const QString &) { return new FakeDoc; });
    WindowRegistry::registerWindow("mnuDadDoacao", WindowRegistry::OpenMode::Shown,
                                   [](const QString &) { return new FakeDoc; });
    // The rights of the two windows differ on purpose: the first may print but not create, the
    // second may create but not print. Whichever set is in force therefore shows which window the
    // frame is following.
    entra(*frame, 5, "mnuParametros:C,mnuParTransfusao:C,mnuParTraAgencia:CP,mnuDados:C,mnuDadDoacao:CIAE");
    QVERIFY(frame->abre("mnuParTraAgencia"));
    QVERIFY(frame->abre("mnuDadDoacao"));
    QVERIFY(frame->Item("mnuArqNovo")->isEnabled());
    QVERIFY(!frame->Item("mnuArqImprimir")->isEnabled());

    // Closing the donation window leaves the register active with its own commands.
    frame->areaTrabalho()->currentSubWindow()->close();
    QCoreApplication::processEvents();
    QCOMPARE(frame->areaTrabalho()->currentSubWindow()->widget()->property("chave"), QVariant());
    QVERIFY(!frame->Item("mnuArqNovo")->isEnabled());
    QVERIFY(frame->Item("mnuArqImprimir")->isEnabled());
    QVERIFY(frame->Item("mnuArqAbrir")->isEnabled());

    // With the last window gone there is nothing left to follow, so the commands go off although
    // the user's rights have not changed.
    frame->areaTrabalho()->currentSubWindow()->close();
    QCoreApplication::processEvents();
    QVERIFY(!frame->Item("mnuArqImprimir")->isEnabled());
    QVERIFY(!frame->Item("mnuArqAbrir")->isEnabled());
}

// The donation window enables the history item itself. The item has to go off when another window
// takes over, and come back on return, which works only if the frame resets its commands first and
// then calls the window's activation again.
void tst_frmMain::reativacaoReaplicaComandosDaJanela()
{
    int ativacoes = 0;
    WindowRegistry::registerWindow("mnuDadDoacao", WindowRegistry::OpenMode::Shown, [&](const QString &) {
        auto *doc = new FakeDoc;
        // A command that only this window's record allows.
        doc->ativacao = [&ativacoes] {
            ++ativacoes;
            frmMain::instance()->Item("mnuArqHistorico")->setEnabled(true);
        };
        return doc;
    });
    WindowRegistry::registerWindow("mnuParTraAgencia", WindowRegistry::OpenMode::Shown,
                                   [](const QString &) { return new FakeDoc; });
    entra(*frame, 5, "mnuParametros:C,mnuParTransfusao:C,mnuParTraAgencia:C,mnuDados:C,mnuDadDoacao:C");
    QVERIFY(frame->abre("mnuDadDoacao"));
    // Kept so that the test can return to this very window; a second abre would make a new one.
    QMdiSubWindow *doacao = frame->areaTrabalho()->currentSubWindow();
    QCOMPARE(ativacoes, 1);
    QVERIFY(frame->Item("mnuArqHistorico")->isEnabled());

    QVERIFY(frame->abre("mnuParTraAgencia"));
    // The extra command belongs to the donation window, so moving to the register has to take it
    // away.
    QVERIFY(!frame->Item("mnuArqHistorico")->isEnabled());

    frame->areaTrabalho()->setActiveSubWindow(doacao);
    QCOMPARE(ativacoes, 2);
    QVERIFY(frame->Item("mnuArqHistorico")->isEnabled());
}

// The placement is remembered under the window's identity, not its object: each round closes and
// deletes one window and opens a new one from the same item.
void tst_frmMain::posicaoNaMoldura()
{
    WindowRegistry::registerWindow("mnuParTraAgencia", WindowRegistry::OpenMode::Shown,
                                   [](const QString &) { return new FakeDoc; });
    entra(*frame, 5, "mnuParametros:C,mnuParTransfusao:C,mnuParTraAgencia:C");
    auto abre = [this]() -> QMdiSubWindow * {
        if (!frame->abre("mnuParTraAgencia"))
            return nullptr;
        QCoreApplication::processEvents();
        return frame->areaTrabalho()->currentSubWindow();
    };
    // Waits until the old window is really deleted, since a closed window may be deleted later by
    // the event loop. The QPointer turns null at that moment.
    auto fecha = [](QMdiSubWindow *sub) {
        QPointer<QMdiSubWindow> guarda(sub);
        sub->close();
        QVERIFY(TestEnv::ate([&] { return !guarda; }));
    };

    // First opening: the design size.
    QMdiSubWindow *sub = abre();
    QVERIFY(sub);
    QCOMPARE(sub->widget()->size(), QSize(300, 200));
    // Set on the sub-window, so the size includes its frame. Restoring it to the widget inside
    // instead would make the window grow at each reopening, which the second of the two rounds
    // would show even more clearly.
    const QRect lugar(40, 50, 420, 330);
    sub->move(lugar.topLeft());
    sub->resize(lugar.size());
    fecha(sub);

    // Reopened, twice: same place, same size (no frame border added).
    for (int vez = 0; vez < 2; ++vez) {
        sub = abre();
        QCOMPARE(sub->geometry(), lugar);
        fecha(sub);
    }

    // Closed maximised: reopens maximised over the remembered normal place.
    sub = abre();
    // Two things have to be remembered here: that the window was maximised, and the place it had
    // before. Saving the maximised size as the normal one would break the showNormal check that
    // follows.
    sub->showMaximized();
    fecha(sub);
    sub = abre();
    QVERIFY(sub->isMaximized());
    sub->showNormal();
    QCOMPARE(sub->geometry(), lugar);
    fecha(sub);
    // The window was last closed in its normal state, so the maximised state must not stick.
    sub = abre();
    QCOMPARE(sub->geometry(), lugar);
}

// The fields are created in the order in which Enter should visit them, because the tab order
// follows creation. The moves only keep them from lying on top of one another.
void tst_frmMain::enterAvancaCampo()
{
    auto *doc = new FakeDoc;
    auto *primeiro = new QLineEdit(doc);
    auto *memo = new QPlainTextEdit(doc);
    auto *ultimo = new QLineEdit(doc);
    memo->move(0, 30);
    ultimo->move(0, 120);
    frame->adicionaFilho(doc);
    // A widget in an inactive window does not become the focus widget, so the frame is made active
    // before the focus is compared.
    QApplication::setActiveWindow(frame.get());

    // Off by default: Enter stays in the field.
    primeiro->setFocus();
    QTest::keyClick(primeiro, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), primeiro);

    doc->setEnterAvanca(true);
    QTest::keyClick(primeiro, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), memo);
    // A multi-line box keeps Enter for its lines.
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), memo);
    QCOMPARE(memo->toPlainText(), QStringLiteral("\n"));
    memo->clearFocus();
    ultimo->setFocus();
    // The number pad sends Key_Enter, a different key from the Key_Return used above, and both
    // have to work. The last field has no fixed successor here, so the test checks only that the
    // focus left it.
    QTest::keyClick(ultimo, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(QApplication::focusWidget() != ultimo);
}

void tst_frmMain::aberturaPeloRegistro()
{
    // The factory receives the name of the item it was registered for, so this window's key
    // becomes "mnuDadProcessamentoProprio".
    WindowRegistry::registerWindow("mnuDadProcessamento", WindowRegistry::OpenMode::ShownThenNovo,
                                   [](const QString &nome) {
                                       auto *doc = new FakeDoc;
                                       doc->setChavePermissao(nome + "Proprio");
                                       return doc;
                                   });
    entra(*frame, 5, "mnuDados:C,mnuDadProcessamento:C");
    QTest::keyClick(frame.get(), Qt::Key_F5);
    auto *doc = qobject_cast<FakeDoc *>(frame->janelaAtiva());
    QVERIFY(doc);
    // A window that names its own key keeps it.
    QCOMPARE(doc->chavePermissao(), QStringLiteral("mnuDadProcessamentoProprio"));
    // ShownThenNovo sends Novo once, after the window is open.
    QCOMPARE(doc->chamadas, QStringList{"Novo"});

    // A window that fails to open reports itself; the frame adds nothing.
    Caixas mensagens;
    // Registering the same name again replaces the earlier factory. A null window makes abre
    // return false.
    WindowRegistry::registerWindow("mnuDadProcessamento", WindowRegistry::OpenMode::Shown,
                                   [](const QString &) { return nullptr; });
    QVERIFY(!frame->abre("mnuDadProcessamento"));
    QVERIFY(mensagens.textos.isEmpty());
}

void tst_frmMain::aberturaModal()
{
    // A QPointer, because the test has to see that the dialog was deleted as well as closed.
    QPointer<QDialog> dialogo;
    bool eraModal = false;
    WindowRegistry::registerWindow("mnuArqCDI", WindowRegistry::OpenMode::Modal, [&](const QString &) {
        dialogo = new QDialog;
        return dialogo.data();
    });
    entra(*frame, 5, "mnuArqCDI:C");
    // Armed before the key press, which does not return until the modal dialog is closed. Whether
    // the dialog is modal can be seen only from in here, while it is open.
    const ProximoModal aoAbrir([&] {
        eraModal = dialogo && QApplication::activeModalWidget() == dialogo;
        if (dialogo)
            dialogo->accept();
    });
    QTest::keyClick(frame.get(), Qt::Key_F6, Qt::ControlModifier);
    QVERIFY(eraModal);
    QVERIFY(!dialogo); // discarded when it closed
    // A modal window must not also be placed in the work area.
    QVERIFY(frame->areaTrabalho()->subWindowList().isEmpty());
}

void tst_frmMain::menuJanela()
{
    for (const char *titulo : {"Primeira", "Segunda"}) {
        auto *doc = new FakeDoc;
        doc->setWindowTitle(titulo);
        frame->adicionaFilho(doc);
    }
    QMenu *janela = frame->Menu("mnuWindow");
    // The list of windows is built when the menu is about to show. Sending the signal by hand does
    // that without opening the menu.
    emit janela->aboutToShow();
    QStringList textos;
    for (QAction *a : janela->actions())
        if (!a->isSeparator())
            textos << a->text() + (a->isChecked() ? "*" : "");
    QCOMPARE(textos, (QStringList{"&Cascata", "Organizar &Horizontal", "Organizar &Vertical",
                                  "&1 Primeira", "&2 Segunda*"}));
    // Choosing a window in the list activates it; the list is rebuilt each time.
    janela->actions().at(janela->actions().size() - 2)->trigger();
    QCOMPARE(frame->janelaAtiva()->windowTitle(), QStringLiteral("Primeira"));
    emit janela->aboutToShow();
    // Three arranging items, one separator and two windows make 6. If the old entries were not
    // removed first, the second showing would give more. It also explains the choice above: two
    // places from the end is the first window.
    QCOMPARE(janela->actions().size(), 6);

    frame->Item("mnuWindowTileVertical")->trigger();
    const auto subs = frame->areaTrabalho()->subWindowList();
    // Vertical tiling puts the windows side by side: same top, the first wholly to the left of the
    // second. Horizontal tiling stacks them: same left edge, the first wholly above.
    QCOMPARE(subs[0]->geometry().top(), subs[1]->geometry().top());
    QVERIFY(subs[0]->geometry().right() < subs[1]->geometry().left());
    frame->Item("mnuWindowTileHorizontal")->trigger();
    QCOMPARE(subs[0]->geometry().left(), subs[1]->geometry().left());
    QVERIFY(subs[0]->geometry().bottom() < subs[1]->geometry().top());
}

void tst_frmMain::agradecimento()
{
    int mostrado = 0;
    // The action clears the flag itself, so the second return to the frame finds nothing to show.
    WindowRegistry::registerAction("frmAgradecimento", [&] {
        ++mostrado;
        gAgradecimento = false;
    });
    // After the first login the frame's activation shows it once.
    gAgradecimento = true;
    reativa(*frame);
    // The action may run a little after the activation, so it is waited for; the second time
    // pending events are run before checking that the count is still 1.
    QVERIFY(TestEnv::ate([&] { return mostrado > 0; }));
    QCOMPARE(mostrado, 1);
    reativa(*frame);
    QCoreApplication::processEvents();
    QCOMPARE(mostrado, 1);

    // A double click on the empty background shows it whatever the flag says.
    QTest::mouseDClick(frame->windowHandle(), Qt::LeftButton, {},
                       frame->areaTrabalho()->viewport()->mapTo(frame.get(), QPoint(10, 10)));
    // The flag is false by now, so this showing comes from the double click alone.
    QCOMPARE(mostrado, 2);
    WindowRegistry::unregister("frmAgradecimento");
}

// Only a double click on the empty background shows it: one inside a window,
// or whose first press a window or a dialog took and closed on (a search's
// row picked), leaves the frame's background alone.
void tst_frmMain::duploCliqueSoNoFundo_data()
{
    QTest::addColumn<QString>("onde");
    QTest::addColumn<int>("mostrado");
    QTest::newRow("fundo vazio") << "fundo" << 1;
    QTest::newRow("dentro de uma janela") << "janela" << 0;
    QTest::newRow("janela fechada no primeiro clique") << "janela que fecha" << 0;
    QTest::newRow("dialogo fechado no primeiro clique") << "dialogo que fecha" << 0;
}

void tst_frmMain::duploCliqueSoNoFundo()
{
    QFETCH(QString, onde);
    QFETCH(int, mostrado);
    int mostrados = 0;
    WindowRegistry::registerAction("frmAgradecimento", [&] { ++mostrados; });
    // The action refers to a local variable, so it has to be removed on every way out, including a
    // QVERIFY that fails and returns early.
    const auto desfaz = qScopeGuard([] { WindowRegistry::unregister("frmAgradecimento"); });
    MdiArea *area = frame->areaTrabalho();
    const QPoint fundo(20, 20);
    if (onde == QLatin1String("fundo")) {
        // Sent to the window at frame coordinates, so that Qt itself finds the widget under the
        // point, as it does with a real mouse.
        QTest::mouseDClick(frame->windowHandle(), Qt::LeftButton, {}, area->viewport()->mapTo(frame.get(), fundo));
    } else if (onde == QLatin1String("janela")) {
        // A label leaves a double click to its parents.
        auto *rotulo = new QLabel(QStringLiteral("Pesquisa"));
        QMdiSubWindow *sub = area->addSubWindow(rotulo);
        sub->setGeometry(0, 0, 300, 200);
        sub->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QTest::mouseDClick(frame->windowHandle(), Qt::LeftButton, {},
                           rotulo->mapTo(frame.get(), rotulo->rect().center()));
    } else {
        // The first click picks and closes; the second press then lands on
        // the background, which Qt gives as a double click alone.
        auto *botao = new QPushButton(QStringLiteral("Escolher"));
        // Holds either the dialog or the sub-window. Both are deleted on closing, so the pointer
        // turning null tells the test that the first click has done its work.
        QPointer<QWidget> janela;
        if (onde == QLatin1String("dialogo que fecha")) {
            auto *dialogo = new QDialog(frame.get());
            dialogo->setAttribute(Qt::WA_DeleteOnClose);
            (new QVBoxLayout(dialogo))->addWidget(botao);
            connect(botao, &QPushButton::clicked, dialogo, &QDialog::accept);
            janela = dialogo;
        } else {
            auto *conteudo = new QWidget;
            (new QVBoxLayout(conteudo))->addWidget(botao);
            QMdiSubWindow *sub = area->addSubWindow(conteudo);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setGeometry(0, 0, 300, 200);
            connect(botao, &QPushButton::clicked, sub, &QWidget::close);
            janela = sub;
        }
        janela->show();
        // For the dialog window() is the dialog itself; for the sub-window it is the frame, which
        // is the window the system really shows.
        QVERIFY(QTest::qWaitForWindowExposed(janela->window()));
        QTest::mouseClick(botao, Qt::LeftButton);
        // The double click must come after the window has gone, or it would not be the case under
        // test, where the background lies free under the mouse.
        QVERIFY(TestEnv::ate([&] { return !janela; }));
        QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, fundo);
    }
    QCoreApplication::processEvents();
    QCOMPARE(mostrados, mostrado);
}

void tst_frmMain::itemSemJanela()
{
    Caixas mensagens;
    entra(*frame, 5, "mnuFerramentas:C,mnuFerSistema:C");
    // Makes sure that the item has nothing behind it, so the frame's answer to an enabled item
    // without a window is what gets tested.
    WindowRegistry::unregister("mnuFerSistema");
    frame->Item("mnuFerSistema")->trigger();
    QCOMPARE(mensagens.textos, QStringList{"Função ainda não disponível nesta versão."});
    QVERIFY(frame->areaTrabalho()->subWindowList().isEmpty());
}

void tst_frmMain::estatisticasNaoFeitas_data()
{
    QTest::addColumn<QString>("item");
    // The menus above the item, from the outside in, separated by commas and without letters; the
    // test adds the C.
    QTest::addColumn<QString>("menus");
    QTest::newRow("Coleta > Tipo de Doador") << "mnuFerEstColTipDoador" << "mnuFerEstColeta";
    QTest::newRow("Sorologia > Exames realizados") << "mnuFerEstSorSorPosExame"
                                                    << "mnuFerEstSorologia,mnuFerEstSorSorPosBDDPositivo";
    QTest::newRow("Sorologia > Componentes rejeitados") << "mnuFerEstSorSorPosComponente"
                                                         << "mnuFerEstSorologia,mnuFerEstSorSorPosBDDPositivo";
}

// The statistics the system does not make open no window that could only
// fail: the item says so at once.
void tst_frmMain::estatisticasNaoFeitas()
{
    QFETCH(QString, item);
    QFETCH(QString, menus);
    Caixas mensagens;
    // Opens the whole way to the item. "mnuFerEstSorologia,mnuFerEstSorSorPosBDDPositivo" becomes
    // "mnuFerEstSorologia:C,mnuFerEstSorSorPosBDDPositivo", and the text after it gives the last
    // menu its C too. The replacement works on a copy because replace changes the text it is
    // called on.
    entra(*frame, 5, "mnuFerramentas:C,mnuFerEstatisticas:C," + QString(menus).replace(",", ":C,") + ":C," + item + ":C");
    // A disabled item would ignore the trigger, and the missing message would then point to the
    // wrong cause.
    QVERIFY(frame->Item(item)->isEnabled());
    frame->Item(item)->trigger();
    QCOMPARE(mensagens.textos, QStringList{"Função ainda não disponível nesta versão."});
    QVERIFY(frame->areaTrabalho()->subWindowList().isEmpty());
}

void tst_frmMain::cepPeloMenu()
{
    // The menu item opens the postcode lookup (the toolbar button stays off: comandosOpcionais).
    Caixas mensagens;
    entra(*frame, 5, "mnuArqCEP:C");
    QString aberta;
    // The lookup is modal, so triggering the item returns only after this has closed it. The name
    // is noted first, because the window may not exist afterwards.
    const ProximoModal aoAbrir([&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            aberta = m->objectName();
            m->close();
        }
    });
    frame->Item("mnuArqCEP")->trigger();
    QCOMPARE(aberta, QStringLiteral("frmConCEP"));
    // Other messages may come from the lookup itself; what must not come is the answer given for
    // an item without a window.
    QVERIFY(!mensagens.textos.contains("Função ainda não disponível nesta versão."));
}

// Ctrl+A means two things here: preview in the frame and select-all in a text box. With the print
// right the frame wins even though the box has the focus; without it the disabled command must
// leave the key to the box.
void tst_frmMain::ctrlAVisualizaDaCaixaDeTexto()
{
    for (const QString letras : {"CP", "C"}) {
        FakeDoc *doc = abreComCaixaFocada(*frame, "mnuParTraAgencia:" + letras);
        QVERIFY(doc);
        auto *caixa = doc->findChild<QLineEdit *>(QStringLiteral("txtCampo"));
        QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
        if (letras.contains('P')) {
            QCOMPARE(doc->chamadas, QStringList{"Visualizar"});
        } else {
            // Without the print right the box keeps its select-all.
            QVERIFY(doc->chamadas.isEmpty());
            QCOMPARE(caixa->selectedText(), QStringLiteral("texto"));
        }
        // Closes this round's window so that the next one starts with its own document and an
        // empty list.
        frame->areaTrabalho()->closeAllSubWindows();
    }
}

// The first row lists no mnuArquivo at all and can still save, so a missing entry for that menu is
// no obstacle. The third lists it without letters, and that does block saving although the
// window's own A is held; the text then names the menu, not the window. "Situação" is what the
// panel shows when there is nothing to say.
void tst_frmMain::salvarSemDireitoDizPorQue_data()
{
    QTest::addColumn<QString>("direitos"); // beside the window's menus
    QTest::addColumn<QStringList>("chamadas");
    QTest::addColumn<QString>("status");
    QTest::newRow("with Alterar") << "mnuParTraAgencia:CA" << QStringList{"Salvar"} << "Situação";
    QTest::newRow("without Alterar") << "mnuParTraAgencia:C" << QStringList{}
                                     << "Salvar: falta o direito Alterar em Parâmetros > Transfusão > Agência";
    QTest::newRow("without Arquivo") << "mnuParTraAgencia:CA,mnuArquivo:" << QStringList{}
                                     << "Salvar: falta o direito Consultar em Arquivo";
}

// Ctrl+S where the user may not save: nothing saves, and the status bar
// names the module and the right he lacks.
void tst_frmMain::salvarSemDireitoDizPorQue()
{
    QFETCH(QString, direitos);
    QFETCH(QStringList, chamadas);
    QFETCH(QString, status);
    FakeDoc *doc = abreComCaixaFocada(*frame, direitos);
    QVERIFY(doc);
    // The key goes to the focused box, as it would for a user in the middle of typing. The
    // disabled command alone would swallow it silently, so the explanation in the panel is a step
    // of its own.
    QTest::keyClick(doc->findChild<QLineEdit *>(QStringLiteral("txtCampo")), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(doc->chamadas, chamadas);
    QCOMPARE(frame->painel(1)->text(), status);
    frame->areaTrabalho()->closeAllSubWindows();
}

void tst_frmMain::mensagensTamanhoMinimo()
{
    auto *log = new frmSHTWebJSON;
    QMdiSubWindow *sub = frame->adicionaFilho(log);
    // Far below the minimum on purpose. The 367 by 267 expected below is the size of the log
    // widget, so the sub-window around it has to be larger by its frame.
    sub->resize(60, 40);
    QVERIFY(TestEnv::ate([&] { return log->width() >= 367 && log->height() >= 267; }));
}

void tst_frmMain::ajudaSemEndereco()
{
    Caixas mensagens;
    // The settings map is empty, so there is no base address. The message has to name the key that
    // needs filling in, and there must be exactly one.
    entra(*frame, 5, "");
    frame->Item("mnuAjuOperacao")->trigger();
    QCOMPARE(mensagens.textos.size(), 1);
    QVERIFY2(mensagens.textos.first().contains("ZelboUrl"), qPrintable(mensagens.textos.first()));
}

// Changing to the test database refuses one whose upgrade is unfinished,
// saying which step: the program stays on the database it had.
void tst_frmMain::trocaModoRecusaBancoPelaMetade()
{
    QTemporaryDir pasta;
    // Works on copies, since the test damages one of the databases.
    TestEnv::copyAllDatabases(pasta.path());
    TestEnv::writeIni(pasta.path(), pasta.path());
    {
        // The inner block ends this connection before the program under test opens its own.
        DbConnection teste;
        QVERIFY(teste.open(TestEnv::dono(pasta.filePath("ZelboTeste.fdb"))));
        // Removing the record of one step makes the test database look half upgraded. The step's
        // name has to come back in the message below.
        QVERIFY(teste.Execute("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = '005-estoque-autoexclusao-coleta.sql'"));
    }
    // The global is a plain pointer owned by whoever sets it. Deleting null is harmless, so this
    // works whether or not a connection was left.
    delete gConexao;
    gConexao = new Conexao;
    gConexao->parSist().setPathConf(pasta.path());
    gConexao->parSist().setArqConf("Zelbo.ini");
    QVERIFY(gConexao->Abrir("Prod"));
    // Kept to compare addresses afterwards: the program has to hold on to the same connection, not
    // open the old database again.
    const Conexao *antes = gConexao;
    entra(*frame, 5, "");
    {
        Caixas caixas;
        QVERIFY(!frame->TrocaModo("Test"));
        QCOMPARE(caixas.textos.size(), 1);
        QVERIFY2(caixas.textos.constFirst().contains("ZelboTeste.fdb")
                     && caixas.textos.constFirst().contains("falta o passo 005-estoque-autoexclusao-coleta.sql"),
                 qPrintable(caixas.textos.constFirst()));
    }
    QCOMPARE(gConexao, antes);
    QVERIFY(gConexao->Aberta());
    QCOMPARE(gModo, QStringLiteral("Prod"));
    QVERIFY(frame->Item("mnuVieModProducao")->isChecked());
    // Closed before the temporary folder is removed, and set to null so that no later test meets a
    // dead pointer.
    delete gConexao;
    gConexao = nullptr;
}

void tst_frmMain::exibirEModo()
{
    entra(*frame, 5, "");
    QVERIFY(frame->Item("mnuVieModProducao")->isChecked());
    QVERIFY(!frame->Item("mnuVieModTeste")->isChecked());

    // The item works as a switch, so the second trigger has to bring the bar back.
    frame->Item("mnuViewToolbar")->trigger();
    QVERIFY(!frame->barraFerramentas()->isVisible());
    frame->Item("mnuViewToolbar")->trigger();
    QVERIFY(frame->barraFerramentas()->isVisible());
    frame->Item("mnuViewStatusBar")->trigger();
    QVERIFY(!frame->barraStatus()->isVisible());

    QStringList pedidos;
    // These actions only note the request and never call marcaModo, so the check mark has to stay
    // where it was. It shows the mode in force, not the one asked for.
    WindowRegistry::registerAction("mnuVieModProducao", [&] { pedidos << "Prod"; });
    WindowRegistry::registerAction("mnuVieModTeste", [&] { pedidos << "Test"; });
    // Choosing the mode in force does nothing; the other one asks for the
    // change and the check mark moves only when the change says so.
    frame->Item("mnuVieModProducao")->trigger();
    QVERIFY(frame->Item("mnuVieModProducao")->isChecked());
    frame->Item("mnuVieModTeste")->trigger();
    // One entry proves both halves: the mode already in force made no request and the other made
    // one.
    QCOMPARE(pedidos, QStringList{"Test"});
    QVERIFY(frame->Item("mnuVieModProducao")->isChecked());
    QVERIFY(!frame->Item("mnuVieModTeste")->isChecked());
    frame->marcaModo("Test");
    QVERIFY(!frame->Item("mnuVieModProducao")->isChecked());
    QVERIFY(frame->Item("mnuVieModTeste")->isChecked());

    QVERIFY(!ShtHooks::mensagensAtivas());
    frame->Item("mnuVieModMenAtivas")->trigger();
    QVERIFY(frame->Item("mnuVieModMenAtivas")->isChecked());
    QVERIFY(ShtHooks::mensagensAtivas());
}

void tst_frmMain::ativacaoMostraStatus()
{
    // The production server comes from the section MainServer, while its database name comes from
    // Prod. In test mode both come from Test.
    ini.insert("Prod/Name", "/dados/Zelbo.fdb");
    ini.insert("MainServer/Server", "servidor-principal");
    ini.insert("Test/Server", "servidor-teste");
    ini.insert("Test/Name", "/dados/ZelboTeste.fdb");
    entra(*frame, 5, "");
    // Changed after Load, so the new name can reach the panel only through the activation that
    // follows.
    gUsuarioNome = "Joana";
    reativa(*frame);
    QCOMPARE(frame->painel(2)->text(), QStringLiteral("Joana"));
    QCOMPARE(frame->painel(3)->text(), QStringLiteral("Srv: servidor-principal"));
    QCOMPARE(frame->painel(4)->text(), QStringLiteral("Prod: /dados/Zelbo.fdb"));
    frame->mostraServidor("Test");
    QCOMPARE(frame->painel(3)->text(), QStringLiteral("Srv: servidor-teste"));
    QCOMPARE(frame->painel(4)->text(), QStringLiteral("Test: /dados/ZelboTeste.fdb"));
}

void tst_frmMain::logDoSHTCarregaOculto()
{
    // The client's first entry loads the log hidden; entries go in as they stand.
    QVERIFY(!frmSHTWebJSON::instancia());
    ShtHooks::log(QStringLiteral("\n\r\nInicio: 10:00:00\n\r{}\n\r"));
    ShtHooks::log(QStringLiteral("Termino: 10:00:01\n{\"a\":1}"));
    frmSHTWebJSON *log = frmSHTWebJSON::instancia();
    QVERIFY(log);
    QVERIFY(!log->parentWidget()->isVisible());
    // The text box turns "\r\n" into one line break and a lone "\r" into one as well. "\n\r\n"
    // therefore gives two breaks, and so does "\n\r". The two before "Termino" come from the end
    // of the first entry: the log puts nothing between entries.
    QCOMPARE(log->txtMensagem->toPlainText(),
             QStringLiteral("\n\nInicio: 10:00:00\n\n{}\n\nTermino: 10:00:01\n{\"a\":1}"));
}

// Takes the place of the browser. QDesktopServices calls a handler by slot name, so it has to be a
// QObject whose slot accepts a QUrl.
class Navegador : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> abertos;
public slots:
    void abre(const QUrl &url) { abertos << url; }
};

void tst_frmMain::ajuda()
{
    Navegador navegador;
    QDesktopServices::setUrlHandler("https", &navegador, "abre");
    ini.insert("Others/ZelboUrl", "https://ajuda.exemplo.org");
    QCOMPARE(frame->enderecoAjuda("15"), QStringLiteral("https://ajuda.exemplo.org/help.php/?token=15"));
    // Letters in a token are turned into capitals; digits stay as they are.
    QCOMPARE(frame->enderecoAjuda("abc"), QStringLiteral("https://ajuda.exemplo.org/help.php/?token=ABC"));

    frame->Item("mnuAjuPerFrequentes")->trigger();
    frame->Item("mnuAjuInstalacao")->trigger();
    frame->Item("mnuAjuManutencao")->trigger();
    frame->Item("mnuAjuOperacao")->trigger(); // no window: the frame's own page

    // A window without a help page gives nothing; one with a page gives it.
    auto *doc = new FakeDoc;
    frame->adicionaFilho(doc);
    frame->Item("mnuAjuOperacao")->trigger();
    doc->setContextoAjuda(42);
    frame->Item("mnuAjuOperacao")->trigger();
    // The handler is a local object, so it has to be withdrawn before it goes out of scope.
    QDesktopServices::unsetUrlHandler("https");

    QStringList tokens;
    for (const QUrl &u : navegador.abertos)
        tokens << QUrlQuery(u).queryItemValue("token");
    // Six triggers but five addresses, since the window without a help page adds none. The order
    // shows which call gave which.
    QCOMPARE(tokens, (QStringList{"15", "11", "21", QString::number(frmMain::contextoAjudaFrame), "42"}));

    ini.clear();
    // With no base address the function returns the bare path, so a caller has to check for the
    // setting before opening it.
    QCOMPARE(frame->enderecoAjuda("15"), QStringLiteral("/help.php/?token=15"));
}

void tst_frmMain::defineArquivo()
{
    QTemporaryDir dir;
    QFile existente(dir.filePath("doadores.csv"));
    QVERIFY(existente.open(QIODevice::WriteOnly));
    existente.close();

    // A copy of the path, because the answering lambda captures by value and a QTemporaryDir
    // cannot be copied.
    const QString caminhoDir = dir.path();
    std::unique_ptr<ProximoModal> aoAbrir;
    // Has to be called before each DefineArquivo, as the dialog blocks. The answer runs after this
    // helper has returned, so its parameters are captured by value; the filter's address is copied
    // too, and what it points to must still exist then.
    auto respondeDialogo = [&](bool aceitar, const QString &nome, QString *filtro) {
        aoAbrir = std::make_unique<ProximoModal>([=] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(d);
            if (filtro)
                *filtro = d->nameFilters().join("|");
            if (!aceitar) {
                d->reject();
                return;
            }
            d->setDirectory(caminhoDir);
            d->selectFile(nome);
            // accept is protected in QFileDialog, so it is called by name as a slot.
            QMetaObject::invokeMethod(d, "accept");
        });
    };

    QString filtro;
    QString arquivo = "Doadores.csv";
    respondeDialogo(false, {}, &filtro);
    QVERIFY(!frame->DefineArquivo("Salvar convocação", arquivo, "*.csv", false));
    // Cancelling must leave the caller's name untouched, so a caller can ask again with the same
    // proposal.
    QCOMPARE(arquivo, QStringLiteral("Doadores.csv"));
    QCOMPARE(filtro, QStringLiteral("Todos os documentos (*.csv)"));

    respondeDialogo(true, "novo.csv", nullptr);
    QVERIFY(frame->DefineArquivo("Salvar convocação", arquivo, "*.csv", false));
    // A bare name went in, and a whole path comes back.
    QCOMPARE(arquivo, QDir(dir.path()).filePath("novo.csv"));

    arquivo.clear();
    respondeDialogo(true, "doadores.csv", nullptr);
    QVERIFY(frame->DefineArquivo("Abrir", arquivo, "*.csv", true));
    QCOMPARE(arquivo, existente.fileName());
}

/** A file proposed in a folder that does not exist is proposed, whole, in
 *  its nearest folder that does; what the user takes is a whole path. */
void tst_frmMain::defineArquivoSemPasta()
{
    QTemporaryDir dir;
    // The folder Documents is never created, so the nearest one that exists is the temporary
    // folder, and the proposal becomes its own path plus Doadores.csv.
    QString arquivo = QDir(dir.path()).filePath("Documents/Doadores.csv");
    QString proposto;
    const ProximoModal aoAbrir([&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        // Read before accepting, so the test sees what the dialog proposed apart from what the
        // frame returned. value(0) gives an empty text if nothing is selected.
        proposto = d->selectedFiles().value(0);
        QMetaObject::invokeMethod(d, "accept");
    });
    QVERIFY(frame->DefineArquivo("Arquivo CSV", arquivo, "*.csv", false));
    const QString esperado = QDir(dir.path()).filePath("Doadores.csv");
    QCOMPARE(proposto, esperado);
    QCOMPARE(arquivo, QDir::toNativeSeparators(esperado));
    QFile f(arquivo);
    // Opening the file for writing proves that the returned path can be used, not only that its
    // text is right.
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void tst_frmMain::defineImpressoraCancelada()
{
    const ProximoModal aoAbrir([] {
        auto *d = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        // The number of copies asked for has to be in the dialog from the start.
        QCOMPARE(d->printer()->copyCount(), 2);
        d->reject();
    });
    QVERIFY(!frame->DefineImpressora(2, true, 0));

    // A choice that is not to become the default leaves the current printer as it was.
    QPrinter *atual = frame->impressora();
    const ProximoModal aoAbrirDeNovo([] {
        auto *d = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        if (auto *copias = d->findChild<QSpinBox *>("copies"))
            copias->setValue(4);
        // Sends the output to a file, so that no real printer is needed or used.
        d->printer()->setOutputFileName(QDir::temp().filePath("zelbo-teste.pdf"));
        QMetaObject::invokeMethod(d, "accept");
    });
    QVERIFY(frame->DefineImpressora(1, false, 0));
    QVERIFY(frame->impressora() != atual);
    QCOMPARE(frame->impressora()->copyCount(), 4);
    // The earlier printer keeps the 2 copies of the first call, although the user chose 4 in the
    // second. The 4 belong to the new object.
    QCOMPARE(atual->copyCount(), 2);
}

void tst_frmMain::perguntasTriagem()
{
    QTemporaryDir dir;
    const QString banco = dir.filePath("perguntas.fdb");
    // Three groups, the third inactive, and one question to begin with. That question is active
    // but sits in the inactive group, so it must not count, and the first call has to find nothing
    // to print.
    TestEnv::createDatabase(banco,
        "CREATE TABLE GRUPO_QUESTIONARIO (CODIGO INTEGER NOT NULL PRIMARY KEY, ORDEM INTEGER,"
        " TITULO VARCHAR(100), SITUACAO VARCHAR(10));"
        "CREATE TABLE QUESTIONARIO (CODIGO INTEGER NOT NULL PRIMARY KEY, GRUPO_QUESTIONARIO INTEGER,"
        " ORDEM INTEGER, QUESTAO VARCHAR(1000), SITUACAO VARCHAR(10));"
        "INSERT INTO GRUPO_QUESTIONARIO VALUES (1, 2, 'Hábitos', 'Ativo');"
        "INSERT INTO GRUPO_QUESTIONARIO VALUES (2, 1, 'Saúde', 'Ativo');"
        "INSERT INTO GRUPO_QUESTIONARIO VALUES (3, 3, 'Antigo', 'Inativo');"
        "INSERT INTO QUESTIONARIO VALUES (10, 3, 1, 'De grupo inativo?', 'Ativo');"
        "COMMIT;");
    DbConnection db;
    QVERIFY2(db.open(TestEnv::embedded(banco)), qPrintable(db.lastError()));

    Caixas mensagens;
    int dialogos = 0;
    bool aceitaDialogo = false;
    std::unique_ptr<ProximoModal> aoAbrir;
    // Has to be called again before each printing. It captures by reference, so aceitaDialogo
    // counts as it stands when the dialog appears. A window other than the print dialog is neither
    // counted nor answered.
    auto respondeDialogos = [&] {
        aoAbrir = std::make_unique<ProximoModal>([&] {
            if (auto *d = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
                ++dialogos;
                if (auto *copias = d->findChild<QSpinBox *>("copies"))
                    copias->setValue(2);
                if (aceitaDialogo)
                    QMetaObject::invokeMethod(d, "accept");
                else
                    d->reject();
            }
        });
    };
    // A file chosen before; the dialog proposes the list's own name beside it.
    frame->impressora()->setOutputFormat(QPrinter::PdfFormat);
    // Gives the printer a folder to start from: the proposal keeps the folder of anterior.pdf and
    // replaces the file name, which leads to the path held in pdf.
    frame->impressora()->setOutputFileName(dir.filePath("anterior.pdf"));
    const QString pdf = dir.filePath("Perguntas da Triagem.pdf");

    // No active question: the message, and no printer dialog.
    respondeDialogos();
    frame->ImprimePerguntasTriagem(&db);
    QCoreApplication::processEvents();
    QCOMPARE(mensagens.textos, QStringList{"Não existem dados para serem apresentados!"});
    // The data is read before the user is asked for a printer, so an empty list never gets as far
    // as the dialog.
    QCOMPARE(dialogos, 0);

    // Three active questions in active groups and one inactive question. Groups and questions are
    // inserted in an order that differs from their ORDEM.
    QVERIFY(db.Execute("INSERT INTO QUESTIONARIO VALUES (1, 1, 2, 'Fuma?', 'Ativo')"));
    QVERIFY(db.Execute("INSERT INTO QUESTIONARIO VALUES (2, 1, 1, 'Bebe?', 'Ativo')"));
    QVERIFY(db.Execute("INSERT INTO QUESTIONARIO VALUES (3, 2, 1, 'Tem febre?', 'Ativo')"));
    QVERIFY(db.Execute("INSERT INTO QUESTIONARIO VALUES (4, 2, 2, 'Retirada?', 'Inativo')"));

    // Cancelling the printer dialog prints nothing.
    mensagens.textos.clear();
    respondeDialogos();
    frame->ImprimePerguntasTriagem(&db);
    QCOMPARE(dialogos, 1);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(mensagens.textos.isEmpty());

    // Accepted: the layout is printed to the chosen printer, here the PDF
    // file proposed.
    aceitaDialogo = true;
    respondeDialogos();
    frame->ImprimePerguntasTriagem(&db);
    QCOMPARE(dialogos, 2);
    QVERIFY2(mensagens.textos.isEmpty(), qPrintable(mensagens.textos.join('\n')));
    QFile saida(pdf);
    QVERIFY(saida.open(QIODevice::ReadOnly));
    // A PDF file begins with these four characters, so this tells a real printout from an empty or
    // broken file.
    QVERIFY(saida.readAll().startsWith("%PDF"));
    saida.close();

    // A failed read is reported by the SQL helper; nothing is printed.
    QFile::remove(pdf);
    frame->ImprimePerguntasTriagem(nullptr);
    QCOMPARE(mensagens.textos.size(), 1);
    QVERIFY(mensagens.textos.first().startsWith("Falha de leitura de registros!"));
    // A failed read must stop the work before the printer dialog, so the count stays at 2.
    QCOMPARE(dialogos, 2);
    QVERIFY(!QFile::exists(pdf));
}

void tst_frmMain::fechar()
{
    Caixas mensagens;
    // The user refuses to leave. The children are closed before the question is asked, so
    // afterwards the frame is still open but empty.
    mensagens.resposta = QMessageBox::No;
    for (int i = 0; i < 3; ++i)
        frame->adicionaFilho(new FakeDoc);
    QCOMPARE(frame->areaTrabalho()->subWindowList().size(), 3);

    frame->close();
    QCoreApplication::processEvents();
    QCOMPARE(mensagens.textos, QStringList{"Deseja realmente sair do sistema?"});
    QVERIFY(frame->isVisible());
    QVERIFY(frame->areaTrabalho()->subWindowList().isEmpty());

    // A child that keeps itself open stops the closing before the question.
    auto *teimosa = new FakeDoc;
    teimosa->recusaFechar = true;
    frame->adicionaFilho(teimosa);
    frame->close();
    // Still the one question from before: a child that refuses ends the closing early, and the
    // user is not asked about leaving.
    QCOMPARE(mensagens.textos.size(), 1);
    QVERIFY(frame->isVisible());
    // Without this the window would block the closing below as well, and also the one in cleanup.
    teimosa->recusaFechar = false;

    mensagens.resposta = QMessageBox::Yes;
    frame->close();
    QCOMPARE(mensagens.textos.size(), 2);
    QVERIFY(!frame->isVisible());

    frame->show();
    frame->setSemConfirmacao(true);
    frame->close();
    // The count has not moved, so the frame closed without asking. cleanup depends on this switch.
    QCOMPARE(mensagens.textos.size(), 2);
    QVERIFY(!frame->isVisible());
}

// Files are deleted only for the word "Sim", in any mix of upper and lower case. An empty setting
// counts as no, so nothing is deleted unless someone asked for it.
void tst_frmMain::limpezaTemporarios_data()
{
    QTest::addColumn<QString>("delTemp");
    QTest::addColumn<bool>("limpa");
    QTest::newRow("Sim") << "Sim" << true;
    QTest::newRow("SIM") << "SIM" << true;
    QTest::newRow("sim") << "sim" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("Não") << "Não" << false;
}

void tst_frmMain::limpezaTemporarios()
{
    QFETCH(QString, delTemp);
    QFETCH(bool, limpa);
    ini.insert("Others/DelTemp", delTemp);

    // A file of another program in the system's temporary folder is never touched.
    QTemporaryFile alheio(QDir::tempPath() + "/alheio-XXXXXX.tmp");
    QVERIFY(alheio.open());
    // The program's own folder inside the temporary one; cleaning has to stay within it.
    const QString pasta = AppTemp::folder();
    QVERIFY(!pasta.isEmpty());
    QFile nosso(QDir(pasta).filePath("modelo.dot"));
    QVERIFY(nosso.open(QIODevice::WriteOnly));
    nosso.write("x");
    nosso.close();

    Caixas mensagens;
    // Agrees to leave, since the cleaning belongs to a closing that really takes place.
    mensagens.resposta = QMessageBox::Yes;
    frame->close();
    QVERIFY(!frame->isVisible());
    // The row's flag is turned round: with "Sim" the file and its folder must be gone, and with
    // the other values both must still be there.
    QCOMPARE(QFile::exists(nosso.fileName()), !limpa);
    QCOMPARE(QFileInfo(pasta).isDir(), !limpa);
    QVERIFY(QFile::exists(alheio.fileName()));
    // For the rows in which the frame left the folder in place.
    AppTemp::cleanUp();
}

void tst_frmMain::retrato()
{
    ini.insert("Prod/Name", "/srv/zelbo/Zelbo.fdb");
    ini.insert("MainServer/Server", "banco.hemocentro.local");
    entra(*frame, 1, "mnuDados:C,mnuDadDoacao:CIAEP,mnuDadTriagem:C,mnuDadColeta:C,mnuParametros:C,"
                     "mnuFerramentas:C,mnuFerManSenha:C,mnuArqCDI:C,mnuArqCEP:C");
    // Set after Load, so the panel needs the activation further down to show this name.
    gUsuarioNome = "Administrador";
    frame->setWindowTitle(frmMain::legendaInicial("Hemocentro Regional"));
    QPixmap fundo(400, 250);
    fundo.fill(QColor(150, 30, 40));
    frame->setImagemFundo(fundo);
    auto *doc = new FakeDoc;
    // The window is added directly and not opened through its item, so nothing gives it a key and
    // it has to be set by hand. It comes before adicionaFilho, so the frame finds the key when it
    // takes the window in.
    doc->setChavePermissao("mnuDadDoacao");
    QMdiSubWindow *sub = frame->adicionaFilho(doc);
    QCoreApplication::processEvents();
    // Adding a window that has no remembered place must keep its design size.
    QCOMPARE(doc->size(), QSize(300, 200));
    sub->move(40, 30);
    reativa(*frame);
    QCoreApplication::processEvents();
    QCOMPARE(frame->painel(2)->text(), QStringLiteral("Administrador"));

    // The pictures go to the folder named by the environment variable, or to the temporary folder
    // if it is not set.
    const QString pasta = qEnvironmentVariable("ZELBO_BINARY_DIR", QDir::tempPath());
    const QString caminho = QDir(pasta).filePath("frmMain.png");
    QVERIFY(frame->grab().save(caminho));
    QMenu *arquivo = frame->Menu("mnuArquivo");
    // popup returns at once, unlike exec, so the test can wait for the menu to appear, take its
    // picture and hide it.
    arquivo->popup(frame->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(arquivo));
    QVERIFY(arquivo->grab().save(QDir(pasta).filePath("frmMain_mnuArquivo.png")));
    arquivo->hide();
}

// The macro builds a QApplication, which the widgets need, and runs the class. The include after
// it is required because classes with Q_OBJECT are defined in this source file and their generated
// code has to be compiled along with them.
QTEST_MAIN(tst_frmMain)
#include "tst_frmMain.moc"
