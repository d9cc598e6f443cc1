/*
 * Checks the Portuguese text a user reads, by opening the program's real frame, windows, searches
 * and prints on a demo blood bank. The helpers at the top collect the texts of a window and return
 * lists of findings, where an empty list means a pass, so one failed row reports everything wrong
 * in that window. The test class opens the demo and the frame once and shares them among its
 * tests. The tests therefore put back what they change in settings, hooks, printer or font, while
 * cleanup() closes leftover windows after each one. Modal dialogs would block a test, so they are
 * given up by replaced display functions or by a timer that sends Escape.
 */
#include "app/MainMod.h"
#include "app/MdiArea.h"
#include "app/WindowRegistry.h"
#include "app/frmAgradecimento.h"
#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "app/frmNewAbout.h"
#include "admin/frmSenha.h"
#include "controls/DataCombo.h"
#include "controls/DocumentWindow.h"
#include "controls/LarguraDoTitulo.h"
#include "controls/axgrid.h"
#include "controls/frmSearch.h"
#include "donation/frmDoacao.h"
#include "donation/DocumentosDoador.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "admin/frmConGerais.h"
#include "admin/frmCorteLiberacao.h"
#include "release/frmLibConBolsa.h"
#include "donation/frmTriagem.h"
#include "platform/IniFile.h"
#include "platform/Versao.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "production/frmColeta.h"
#include "registers/RegisterWindow.h"
#include "release/frmSorResultado.h"
#include "reports/ExecucaoRelatorio.h"
#include "reports/PeriodoDatas.h"
#include "reports/frmLivro2.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/app/MolduraDeTeste.h"
#include "tests/support/DemoAberto.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"
#include "transfusion/frmTraBolsa.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

/** A caption as shown, without its access-key mark. */
QString semAtalho(QString texto)
{
    // Removes every ampersand in the caption, so "&Operação" becomes "Operação". The parameter is
    // a copy and the caller's text stays as it was.
    return texto.remove(QLatin1Char('&'));
}

/** What reads wrong in a caption: blanks doubled or around a bracket's
 *  inside, a word glued to an opening bracket or after a colon. */
QStringList defeitos(const QString &texto)
{
    // Each entry pairs a pattern with the name of the fault it finds. The list is static, so the
    // patterns are built once and shared by the many calls. The first rule wants a visible
    // character on both sides of the blanks, so indentation at a line's start or end does not
    // count.
    static const QList<std::pair<QRegularExpression, QString>> regras = {
        {QRegularExpression(QStringLiteral("\\S  +\\S")), QStringLiteral("dois espaços")},
        // "Falecido(a)", "último(s)": an inflection, not an aside.
        {QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]\\((?!(a|as|s|es|os)\\))"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("palavra colada a \"(\"")},
        {QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]\\[")), QStringLiteral("palavra colada a \"[\"")},
        {QRegularExpression(QStringLiteral("\\( | \\)")), QStringLiteral("espaço dentro de parênteses")},
        // "Hemocomponentes:CP"; "hh:mm" is a time's form.
        {QRegularExpression(QStringLiteral(":\\p{Lu}")), QStringLiteral("palavra colada a \":\"")},
        {QRegularExpression(QStringLiteral(" [:,.!?](\\s|$)")), QStringLiteral("espaço antes da pontuação")},
        {QRegularExpression(QStringLiteral("\\([^()]*\\((?!(a|as|s|es|os)\\))"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("parênteses dentro de parênteses")},
        // An ellipsis has three points.
        {QRegularExpression(QStringLiteral("\\.{4,}")), QStringLiteral("reticências de mais de três pontos")},
    };
    // Lines are judged one at a time: the punctuation rule's "$" then means the end of each line,
    // and the rule for nested brackets cannot pair brackets from different lines.
    QStringList achados;
    for (const QString &linha : texto.split(QLatin1Char('\n'))) {
        for (const auto &[regra, nome] : regras) {
            // One finding per rule and line: "a  b  c" is reported once for its doubled blanks,
            // and a line that breaks two rules is reported twice.
            if (regra.match(linha).hasMatch())
                achados << nome + QStringLiteral(": \"") + linha + QLatin1Char('"');
        }
    }
    return achados;
}

/** The words the program no longer shows: an old spelling, an English word,
 *  an internal name, or a second name for one thing (a number is "Nº", the
 *  bag's segment "Segmento", the antibody screen "PAI", the factor "Fator Rh",
 *  the state system's query "Consulta de Impedimentos SHT"). */
QStringList palavrasAntigas(const QString &texto)
{
    // Case matters in the entries without the case option. "Fator RH" is refused while the
    // accepted "Fator Rh" passes, which a case-blind pattern would also catch. The first entry
    // finds the old umlaut spelling, as in "sangüíneo" or "freqüência".
    static const QList<QRegularExpression> antigas = {
        QRegularExpression(QStringLiteral("[gq]ü"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("Rejeicao")),
        QRegularExpression(QStringLiteral("SHT_|SHTNOVO")),
        QRegularExpression(QStringLiteral("Fator RH")),
        QRegularExpression(QStringLiteral("P\\.A\\.I\\.")),
        QRegularExpression(QStringLiteral("\\bNr\\b")),
        QRegularExpression(QStringLiteral("Segmento Bolsa|segmento da bolsa|Lote da Bolsa"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("Anti-Coagulante|Auto-exclus"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("\\b(Ranking|Status|software)\\b"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("Impedidos SHT|C\\.D\\.I\\.|Carteirinha")),
        // Misspellings once shown.
        QRegularExpression(QStringLiteral("Homegeneizador|imcompat|usuárioo|Devoluçao|informaçães|sanguineas"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    QStringList achadas;
    for (const QRegularExpression &antiga : antigas) {
        // Only the first match of each pattern is quoted, together with the whole text around it,
        // so the reader can find the caption on the screen.
        if (const QRegularExpressionMatch m = antiga.match(texto); m.hasMatch())
            achadas << QStringLiteral("\"") + m.captured() + QStringLiteral("\" em \"") + texto + QLatin1Char('"');
    }
    return achadas;
}

/** Whether the label shows its whole text in the room it has. */
bool mostraInteiro(const QLabel *rotulo)
{
    // A wrapping label has a fixed width and grows downwards, so its height is what decides. At
    // 200 px wide, a text that needs 48 px of height is whole in a label 50 px high and cut in one
    // of 40.
    if (rotulo->wordWrap())
        return rotulo->heightForWidth(rotulo->width()) <= rotulo->height();
    // No wrap flag is passed, so the text is not folded to fit the rectangle: the result can be
    // wider than the label's contents, and that excess is what the comparison detects.
    const QRect texto = rotulo->fontMetrics().boundingRect(rotulo->contentsRect(), int(rotulo->alignment()),
                                                           rotulo->text());
    return texto.width() <= rotulo->contentsRect().width();
}

/** The static texts a window shows: its title, captions, tooltips and the
 *  headers of its grids. */
QStringList textosDe(QWidget *janela)
{
    // The list starts with the title and then follows the child widgets at any depth. Hidden ones
    // are read too, such as the pages behind an unselected tab.
    QStringList t{janela->windowTitle()};
    for (QWidget *w : janela->findChildren<QWidget *>()) {
        // The tooltip is taken apart from the chain below, so a button gives both its tooltip and
        // its caption.
        if (!w->toolTip().isEmpty())
            t << w->toolTip();
        // Rich text is left out because its markup would be judged as if it were words. A label's
        // text is taken as it stands, without stripping the access-key mark as is done for
        // buttons, groups and tabs.
        if (auto *l = qobject_cast<QLabel *>(w); l && !Qt::mightBeRichText(l->text()))
            t << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            t << semAtalho(b->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            t << semAtalho(g->title());
        else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            // Tab captions belong to the tab bar and not to a child widget of each tab, so they
            // are read by index.
            for (int i = 0; i < tabs->count(); ++i)
                t << semAtalho(tabs->tabText(i));
        } else if (auto *grade = qobject_cast<axgrid *>(w)) {
            // Row 0 of this grid holds the column headers; the data rows below it are not static
            // text and are not collected.
            for (int c = 0; c < grade->Cols(); ++c)
                t << grade->TextMatrix(0, c);
        } else if (auto *tabela = qobject_cast<QTableView *>(w); tabela && tabela->model()) {
            // A table with no model yet has no headers to read and is passed over by the condition
            // above.
            for (int c = 0; c < tabela->model()->columnCount(); ++c)
                t << tabela->model()->headerData(c, Qt::Horizontal).toString();
        }
    }
    // Untitled windows, icon buttons and blank headers give empty strings. They are dropped here
    // so that callers see only texts that can be judged.
    t.removeAll(QString());
    return t;
}

/** The read-only boxes of janela drawn as boxes one types in: on the ground
 *  of an editable one, not the window's. */
QStringList soLeituraQueParecemEditaveis(QWidget *janela)
{
    QStringList achadas;
    for (QLineEdit *caixa : janela->findChildren<QLineEdit *>()) {
        // Visibility is asked relative to the window, so a box counts if it would show once the
        // window does, even when the window itself is not on the screen. Disabled boxes are
        // skipped.
        if (!caixa->isReadOnly() || !caixa->isEnabled() || !caixa->isVisibleTo(janela))
            continue;
        // The editor of a combo or of a spin box is the control's own.
        if (qobject_cast<QComboBox *>(caixa->parentWidget()) || qobject_cast<QAbstractSpinBox *>(caixa->parentWidget()))
            continue;
        // The colours are read from the active group by name, so the answer does not depend on
        // which window has the focus during the run. A box passes when its ground equals the
        // window's; otherwise it is reported as its object name with its text in brackets.
        const QPalette p = caixa->palette();
        if (p.color(QPalette::Active, QPalette::Base) != p.color(QPalette::Active, QPalette::Window))
            achadas << caixa->objectName() + QLatin1Char('(') + caixa->text() + QLatin1Char(')');
    }
    return achadas;
}

/** A modal dialog a window shows while it opens, given up as a user does. */
void desiste(QDialog &d)
{
    // show() returns at once, unlike exec(), so the caller goes on as soon as the dialog is closed
    // here.
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    // A dialog may handle Escape itself and stay open; reject() then closes it with the cancelled
    // result.
    if (d.isVisible())
        d.reject();
}

} // namespace

/** What a Brazilian reads in the program: the unit named one way wherever it
 *  is named, the product and its version, the menus, captions and headers
 *  without stray blanks or missing words, the plurals by the number. On the
 *  run command's demo blood bank, through the real frame and windows. */
class tst_Palavras : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test and cleanupTestCase() once after the last,
    // while cleanup() runs after every test function and every data row.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void unidadeDeUmSoNome();
    void produtoEVersao();
    void agradecimentoSemTitulosVazios();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added.
    void legendasDoMenu_data();
    void legendasDoMenu();
    void menusBemEscritos();
    void impressosComUmSoNome();
    void textosDasJanelas_data();
    void textosDasJanelas();
    void legendasDasJanelas_data();
    void legendasDasJanelas();
    void modulosDosUsuarios();
    void pesquisaDosUsuarios();
    void pesquisasDasJanelas_data();
    void pesquisasDasJanelas();
    void sorologia();
    void livroDeTransfusao();
    void livroDeInutilizacao();
    void listasDosCadastros_data();
    void listasDosCadastros();
    void compatibilidadeDoComponente();
    void exameNaoRealizado();
    void atestadoEmitidoPeloSistema();
    void corteDaLiberacao();
    void dicaDaPesquisaDoDoador();
    void tituloDoEstoqueInteiro_data();
    void tituloDoEstoqueInteiro();
    void caixasSoLeitura_data();
    void caixasSoLeitura();
    void conferenciaDaSorologia();

private:
    // Names of the frame's menu items that open a window; they are the data rows of the tests that
    // go through all windows.
    QStringList janelas() const;
    QWidget *abre(const QString &nome);
    static void fecha(QWidget *janela);
    /** The demo's unit, as its settings name it. */
    QString unidade() const;

    // Declared ahead of the frame, so it is destroyed after it: members go in reverse order and
    // the windows still have their database while they close.
    TestEnv::DemoAberto mDemo;
    std::unique_ptr<frmMain> mFrame;
    // Filled through the handler that TestEnv::caixasDesistidas() sets up. A test that expects no
    // message box checks that it is empty, and others print it to explain a window that did not
    // open.
    QStringList mCaixas;
    // Connected once in initTestCase() but started by each test that needs it. With an interval of
    // 0 it fires on every pass of the event loop, including the loop of a modal dialog.
    QTimer mDesistencia;
    /** The frame's caption before any login. */
    QString mTituloInicial;
};

// Prepares what all tests share. The order matters: database first, then the session globals and
// permissions, then the handlers for dialogs, and the frame last, so that it is built with all of
// them in place.
void tst_Palavras::initTestCase()
{
    // The INI names the demo's system, as a site's does: the login chooses its unit.
    const QString falha = mDemo.abre(true, QStringLiteral("ZelboRecepção"));
    // The helper returns an error text, and an empty one means the demo opened.
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    // Dates and numbers written through the default locale then come out the same on a machine set
    // to another language.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // These stand for a finished login, since no test signs in. conferenciaDaSorologia() relies on
    // gFuncionario being 1 to pick a donation typed by somebody else.
    gUnidade = 1;
    gUsuario = 1;
    gFuncionario = 1;
    gPermissao = std::make_unique<Permissao>();
    TestEnv::caixasDesistidas(mCaixas);
    // exibeModal is a static member that each of these windows uses to show its dialogs. Replacing
    // it keeps them from waiting for a user; cleanupTestCase() puts exec() back.
    for (auto *exibe : {&frmDoacao::exibeModal, &frmTriagem::exibeModal, &frmColeta::exibeModal,
                        &frmSorResultado::exibeModal, &frmTraBolsa::exibeModal})
        *exibe = desiste;
    // Any other modal box a window shows while it opens is given up too.
    connect(&mDesistencia, &QTimer::timeout, this, [] {
        // The key is sent only when the modal widget is also the active window. The test is
        // repeated on each tick, so a dialog that has just appeared is caught on a later one.
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isActiveWindow())
            QTest::keyClick(modal, Qt::Key_Escape);
    });

    mFrame = std::make_unique<frmMain>();
    // Taken before the frame is loaded, because produtoEVersao() wants the caption without a unit.
    mTituloInicial = mFrame->windowTitle();
    QVERIFY(TestEnv::carregaMoldura(*mFrame));
}

// Undoes initTestCase() roughly backwards: the frame goes while permissions and database still
// exist, and the database is closed last.
void tst_Palavras::cleanupTestCase()
{
    // Stopped first so that no Escape reaches a window that is being closed.
    mDesistencia.stop();
    TestEnv::fechaMoldura(mFrame);
    // From here on the dialogs block again until the user answers, as exec() does.
    for (auto *exibe : {&frmDoacao::exibeModal, &frmTriagem::exibeModal, &frmColeta::exibeModal,
                        &frmSorResultado::exibeModal, &frmTraBolsa::exibeModal})
        *exibe = [](QDialog &d) { d.exec(); };
    SaidaRelatorio::setHook({});
    Mensagens::setHook({});
    gPermissao.reset();
    mDemo.fecha();
}

// A failed QVERIFY or QCOMPARE returns from the test at once and skips its last lines. This
// therefore repeats the stopping of the timer and the closing of windows, so that the next test
// starts from an empty work area.
void tst_Palavras::cleanup()
{
    mDesistencia.stop();
    // subWindowList() returns a list of its own, so closing windows does not disturb the loop.
    for (QMdiSubWindow *sub : mFrame->areaTrabalho()->subWindowList())
        fecha(sub->widget());
    // Without this, boxes of one test would fail a later test that expects none.
    mCaixas.clear();
}

QString tst_Palavras::unidade() const
{
    // Read anew at each call, so it follows a change to the settings. A null name gives an empty
    // string.
    return gConexao->Ativa()
        ->scalar(QStringLiteral("SELECT TRIM(NOME_FANTASIA) FROM CONFIGURACAO WHERE SISTEMA=1"))
        .toString();
}

// Needs the frame. The _data slots that call it run after initTestCase(), so mFrame is already
// set.
QStringList tst_Palavras::janelas() const
{
    QStringList nomes;
    for (const QString &nome : mFrame->nomesItens()) {
        const WindowRegistry::Entry *e = WindowRegistry::find(nome);
        // Menu items with no registry entry, or whose entry has no factory, open nothing and are
        // left out.
        if (e && e->factory)
            nomes << nome;
    }
    return nomes;
}

// Opens a window by the name of its menu item in the shared frame. Callers check the result before
// use, by a null test or a cast to the type they expect.
QWidget *tst_Palavras::abre(const QString &nome)
{
    return TestEnv::abreJanela(*mFrame, nome);
}

void tst_Palavras::fecha(QWidget *janela)
{
    TestEnv::fechaJanela(janela);
}

// The unit is named by its own settings (Parâmetros > Configurações Gerais)
// in the login, the title bar and the headings, whatever the security
// database's unit is called.
void tst_Palavras::unidadeDeUmSoNome()
{
    const QString nome = unidade();
    // Fixes the starting point: the name the demo is known to have, different from the "Banco de
    // Sangue" expected at the end.
    QCOMPARE(nome, QStringLiteral("Hemocentro Zelbo"));
    {
        // Each login lives in a block of its own, so it is gone before the settings change and the
        // next one is built on the new value.
        frmLogin login;
        QCOMPARE(login.unidadeEscolhida(), nome);
        QCOMPARE(frmMain::legendaInicial(login.unidadeEscolhida()),
                 QStringLiteral("Zelbo versão %1 - %2").arg(Versao::programa(), nome));
    }
    // Renamed in its settings, the next login reads the new name.
    QVERIFY(gConexao->Ativa()->Execute(
        QStringLiteral("UPDATE CONFIGURACAO SET NOME_FANTASIA='Hemonúcleo de Caicó' WHERE SISTEMA=1")));
    {
        frmLogin login;
        QCOMPARE(login.unidadeEscolhida(), QStringLiteral("Hemonúcleo de Caicó"));
    }
    // A unit whose settings name nothing keeps the name the security database gives it.
    QVERIFY(gConexao->Ativa()->Execute(QStringLiteral("UPDATE CONFIGURACAO SET NOME_FANTASIA=NULL WHERE SISTEMA=1")));
    {
        frmLogin login;
        QCOMPARE(login.unidadeEscolhida(), QStringLiteral("Banco de Sangue"));
    }
    // Puts the demo's name back, because later tests read this same row through unidade() and
    // compare windows and prints with it.
    QVERIFY(gConexao->Ativa()->Execute(QStringLiteral("UPDATE CONFIGURACAO SET NOME_FANTASIA=? WHERE SISTEMA=1"),
                                       {nome}));
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
}

// The product is "Zelbo" and its version is written as a version, one text
// in the title bar, the splash and the About box.
void tst_Palavras::produtoEVersao()
{
    const QString versao = Versao::programa();
    // Before a login there is no unit, so the caption ends at the version, without the " - " that
    // joins the name.
    QCOMPARE(mTituloInicial, QStringLiteral("Zelbo versão %1").arg(versao));
    // The parts of a version are shown as numbers: "2.4.007" must read "2.4.7", without the
    // leading zeros.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.4.007"));
    QCOMPARE(frmMain::legendaInicial(QStringLiteral("Hemocentro Central")),
             QStringLiteral("Zelbo versão 2.4.7 - Hemocentro Central"));
    // The version is put back before the About box is built, since its label is compared with the
    // text read at the start.
    QCoreApplication::setApplicationVersion(versao);
    frmNewAbout abertura;
    QCOMPARE(abertura.lblTitle->text(), QStringLiteral("Zelbo: Controle de Doações e Transfusões"));
    QCOMPARE(abertura.lblVersion->text(), QStringLiteral("Versão %1").arg(versao));
}

// A heading with no name under it is left out.
void tst_Palavras::agradecimentoSemTitulosVazios()
{
    const QString ini = mDemo.arquivo(QStringLiteral("Zelbo.ini"));
    // Two ways of having no names: an empty value, and one made of a separator and blanks. Both
    // must hide the heading.
    QVERIFY(IniFile::setValue(ini, QStringLiteral("Others"), QStringLiteral("Idealizadores"), QString()));
    QVERIFY(IniFile::setValue(ini, QStringLiteral("Others"), QStringLiteral("Colaboradores"), QStringLiteral(" ; ")));
    {
        frmAgradecimento a;
        // The window is not shown in this test, so isVisible() would be false for every label.
        // isHidden() tells whether the label itself was hidden.
        QVERIFY(a.lblIdealizadores->isHidden());
        QVERIFY(a.lblColaboradores->isHidden());
    }
    QVERIFY(IniFile::setValue(ini, QStringLiteral("Others"), QStringLiteral("Colaboradores"),
                              QStringLiteral("Zélia Souza; Ana Lima")));
    {
        frmAgradecimento a;
        QVERIFY(a.lblIdealizadores->isHidden());
        QVERIFY(!a.lblColaboradores->isHidden());
        // The value is split at the semicolon, trimmed, sorted and shown one name per line, so the
        // second name of the setting comes first here.
        QCOMPARE(a.labColaboradores->text(), QStringLiteral("Ana Lima\nZélia Souza"));
    }
    // Leaves the setting empty again for the tests that follow.
    QVERIFY(IniFile::setValue(ini, QStringLiteral("Others"), QStringLiteral("Colaboradores"), QString()));
}

void tst_Palavras::legendasDoMenu_data()
{
    // Each row pairs an item's internal name with the caption expected without its access key. The
    // internal name may keep an older word than the caption does, as in the row for the donors'
    // ranking.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("legenda");
    QTest::newRow("call-up") << "mnuFerLisConDoadores" << "Convocação de Doadores";
    QTest::newRow("ranking") << "mnuFerLisRanDoadores" << "Classificação de Doadores";
    QTest::newRow("bag lots") << "mnuParTriBolsa" << "Bolsa";
    QTest::newRow("help") << "mnuAjuOperacao" << "Operação";
    QTest::newRow("card") << "mnuArqCarDoacao" << "Carteira de Doador";
    QTest::newRow("card's letter") << "mnuArqCarEnvCarDoacao" << "Carta de Envio da Carteira de Doador";
    QTest::newRow("rejection causes") << "mnuParDoaCauRejeicao" << "Causa de Rejeição";
    QTest::newRow("discard reasons") << "mnuParLibMotInutilizacao" << "Motivo de Inutilização";
    QTest::newRow("irradiation") << "mnuDadTraBolIrradiacao" << "Bolsas para Irradiação";
    QTest::newRow("processing reopened") << "mnuDadProLibGraResultado"
                                         << "Liberar Gravação de Resultados do Processamento";
    QTest::newRow("serology reopened") << "mnuDadSorLibGraResultado" << "Liberar Gravação de Resultados da Sorologia";
}

void tst_Palavras::legendasDoMenu()
{
    QFETCH(QString, item);
    QFETCH(QString, legenda);
    QAction *acao = mFrame->Item(item);
    // A renamed or removed item stops the row here, before its text is read.
    QVERIFY(acao);
    QCOMPARE(semAtalho(acao->text()), legenda);
}

void tst_Palavras::menusBemEscritos()
{
    QStringList achados;
    for (const QString &nome : mFrame->nomesItens()) {
        const QString legenda = semAtalho(mFrame->Item(nome)->text());
        // Blanks at the edges need a check of their own: the rule for doubled blanks in defeitos()
        // asks for a visible character on each side.
        if (legenda != legenda.trimmed())
            achados << nome + QStringLiteral(": espaço na borda: \"") + legenda + QLatin1Char('"');
        for (const QString &d : defeitos(legenda) + palavrasAntigas(legenda))
            achados << nome + QStringLiteral(": ") + d;
    }
    // Findings are gathered over the whole menu and reported together, so one run shows them all.
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
}

// The prints' captions and titles name things as the windows do.
void tst_Palavras::impressosComUmSoNome()
{
    QStringList achados;
    const QDir pasta(QStringLiteral(":/layouts"));
    const QStringList modelos = pasta.entryList({QStringLiteral("*.xml")});
    // With no layouts in the resources the loop would check nothing and the test would pass; this
    // makes that a failure.
    QVERIFY(!modelos.isEmpty());
    for (const QString &modelo : modelos) {
        QFile arquivo(pasta.filePath(modelo));
        QVERIFY2(arquivo.open(QIODevice::ReadOnly), qPrintable(modelo));
        QXmlStreamReader xml(&arquivo);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // The attributes are read before the text, because readElementText() moves the reader
            // on to the element's end. An absent attribute gives an empty string, which matches
            // none of the patterns.
            QStringList textos{xml.attributes().value(QStringLiteral("title")).toString(),
                               xml.attributes().value(QStringLiteral("prefix")).toString()};
            // IncludeChildElements joins the text of nested elements; the default behaviour would
            // raise an error on meeting one.
            if (xml.name() == QStringLiteral("text"))
                textos << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            for (const QString &texto : std::as_const(textos))
                for (const QString &a : palavrasAntigas(texto))
                    achados << modelo + QStringLiteral(": ") + a;
        }
        // atEnd() is also true after a parse error, so a broken layout ends the loop early and is
        // told apart from a finished one here.
        QVERIFY2(!xml.hasError(), qPrintable(modelo + QStringLiteral(": ") + xml.errorString()));
    }
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
}

void tst_Palavras::textosDasJanelas_data()
{
    QTest::addColumn<QString>("nome");
    // The row is named after the menu item, so a failure says which window it came from. Two other
    // tests reuse these rows.
    for (const QString &nome : janelas())
        QTest::newRow(qPrintable(nome)) << nome;
}

void tst_Palavras::textosDasJanelas()
{
    QFETCH(QString, nome);
    // Started before the window is opened, because a window may show a modal dialog while it opens
    // and the test would wait in it.
    mDesistencia.start(0);
    // A QPointer turns null if the window is deleted meanwhile, so the check below does not touch
    // a dead object.
    QPointer<QWidget> janela = abre(nome);
    QVERIFY2(janela, qPrintable(mCaixas.join(QLatin1Char('\n'))));
    QStringList achados;
    for (const QString &texto : textosDe(janela))
        achados << defeitos(texto) << palavrasAntigas(texto);
    achados.removeDuplicates();
    // Closed before the verdict, since a failing check returns immediately. The texts are copies
    // and outlive the window.
    fecha(janela);
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
}

void tst_Palavras::legendasDasJanelas_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("legenda");
    // Several rows may name the same window; it is opened again for each, so every caption passes
    // or fails by itself.
    QTest::newRow("transfusion: direct Coombs") << "mnuDadLibTraBolsa" << "Coombs Direto (CD)";
    QTest::newRow("transfusion: autoantibody") << "mnuDadLibTraBolsa" << "Autoanticorpo (AAC)";
    QTest::newRow("transfusion: CNS") << "mnuDadLibTraBolsa" << "CNS - Cartão Nacional de Saúde nº";
    QTest::newRow("reaction: direct Coombs") << "mnuDadLibReaBolsa" << "Coombs Direto (CD)";
    QTest::newRow("recipient: CNS") << "mnuDadCadReceptor" << "CNS - Cartão Nacional de Saúde nº";
    QTest::newRow("unit's settings: CNPJ") << "mnuParConGerais" << "CNPJ";
}

// Captions the staff read by name: a unit apart from its word, "Autoanticorpo" in one word.
void tst_Palavras::legendasDasJanelas()
{
    QFETCH(QString, nome);
    QFETCH(QString, legenda);
    mDesistencia.start(0);
    QPointer<QWidget> janela = abre(nome);
    QVERIFY2(janela, qPrintable(mCaixas.join(QLatin1Char('\n'))));
    const QStringList textos = textosDe(janela);
    fecha(janela);
    // The whole caption must be equal to one in the list, not just part of it. On failure all the
    // window's texts are printed, separated by bars, to show what is written instead.
    QVERIFY2(textos.contains(legenda), qPrintable(textos.join(QLatin1Char('|'))));
}

// Each module of the users window is named as its menu item, beside the
// item's path, and no two read alike.
void tst_Palavras::modulosDosUsuarios()
{
    // The cast gives null both when nothing opened and when another kind of window did, so one
    // check covers the two.
    auto *w = qobject_cast<frmSenha *>(abre(QStringLiteral("mnuFerManSenha")));
    QVERIFY(w);
    const RecordsetPtr modulos = w->modulos();
    QVERIFY(modulos);
    QStringList rotulos;
    for (modulos->MoveFirst(); !modulos->Eof(); modulos->MoveNext())
        rotulos << modulos->value(QStringLiteral("ROTULO")).toString();
    // A sample of exact labels in the form "caption (path)", at the path's different depths and
    // including an item outside the registers.
    for (const QString &esperado : {QStringLiteral("Bolsa (Parâmetros > Coleta > Bolsa)"),
                                    QStringLiteral("Operação (Ajuda > Operação)"),
                                    QStringLiteral("Barra de ferramentas (Exibir > Barra de ferramentas)"),
                                    QStringLiteral("Convocação de Doadores (Ferramentas > Listagem > Convocação de "
                                                   "Doadores)"),
                                    QStringLiteral("Liberar Gravação de Resultados da Sorologia (Dados > Liberação > "
                                                   "Liberar Gravação de Resultados da Sorologia)")})
        QVERIFY2(rotulos.contains(esperado), qPrintable(esperado + QStringLiteral("\n\n") + rotulos.join(u'\n')));
    QStringList achados;
    for (const QString &r : std::as_const(rotulos)) {
        // A label that appears twice is found at each of its places and so listed twice;
        // removeDuplicates() below leaves one mention.
        if (rotulos.count(r) > 1)
            achados << QStringLiteral("repetido: ") + r;
        achados << defeitos(r);
    }
    achados.removeDuplicates();
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
}

// The users search's headers are written as the others of the system.
void tst_Palavras::pesquisaDosUsuarios()
{
    auto *w = qobject_cast<frmSenha *>(abre(QStringLiteral("mnuFerManSenha")));
    QVERIFY(w);
    QStringList titulos;
    // Set up before Abrir() so that it is waiting when the search dialog appears. If the modal
    // widget is of another type it returns, the titles stay empty and the comparison below fails.
    const ProximoModal aoAbrir([&] {
        auto *dlg = qobject_cast<frmSearch *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // The headers belong to the result's model, so the search is run before they are read.
        dlg->cmdPesquisar->click();
        const QAbstractItemModel *m = dlg->grdResultado->model();
        // Column 0 is left out of the titles compared. With no model the loop does not run at all.
        for (int c = 1; m && c < m->columnCount(); ++c)
            titulos << m->headerData(c, Qt::Horizontal).toString();
        dlg->cmdCancelar->click();
    });
    w->Abrir();
    QCOMPARE(titulos, (QStringList{QStringLiteral("Nome"), QStringLiteral("Login"), QStringLiteral("Situação"),
                                   QStringLiteral("Funcionário")}));
}

void tst_Palavras::pesquisasDasJanelas_data()
{
    textosDasJanelas_data();
}

// A search's headers are written as its field chooser writes them, not in
// the capitals the database gives an alias left unquoted.
void tst_Palavras::pesquisasDasJanelas()
{
    QFETCH(QString, nome);
    mDesistencia.start(0);
    QPointer<QWidget> janela = abre(nome);
    QVERIFY(janela);
    // The timer must stop here: its Escape would close the search dialog before the timer below
    // could read it.
    mDesistencia.stop();
    auto *documento = dynamic_cast<DocumentWindow *>(janela.data());
    // A window that is not a DocumentWindow has no Abrir() to test, so its row ends without a
    // verdict against it.
    if (!documento) {
        fecha(janela);
        return;
    }
    QStringList titulos;
    QStringList campos;
    QTimer espera;
    // Fires inside the event loop of the dialog that Abrir() opens. The first search dialog met is
    // read; then Escape goes to whichever modal is up, so a message that follows is dismissed too
    // and Abrir() can return.
    connect(&espera, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // The empty list doubles as a "not read yet" mark: once headers are in it, later ticks
        // only send Escape.
        if (auto *dlg = qobject_cast<frmSearch *>(modal); dlg && titulos.isEmpty()) {
            dlg->cmdPesquisar->click();
            for (int i = 0; i < dlg->cboCampo->count(); ++i)
                campos << dlg->cboCampo->itemText(i);
            const QAbstractItemModel *m = dlg->grdResultado->model();
            for (int c = 1; m && c < m->columnCount(); ++c)
                titulos << m->headerData(c, Qt::Horizontal).toString();
        }
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    espera.start(0);
    documento->Abrir();
    espera.stop();
    fecha(janela);
    // A column shown but not searched is in no chooser: it is judged by its
    // capitals alone.
    QStringList diferentes;
    for (const QString &t : std::as_const(titulos)) {
        // With "Nome" in the chooser, a header "NOME" is reported, because it differs from it only
        // in case. "CPF" passes when the chooser also writes "CPF". For a header in no chooser,
        // "IDADE" is reported and "Idade" passes.
        if (!campos.contains(t) && (campos.contains(t, Qt::CaseInsensitive) || t == t.toUpper()))
            diferentes << t;
    }
    QVERIFY2(diferentes.isEmpty(), qPrintable(diferentes.join(QLatin1Char('|')) + QStringLiteral(" / ")
                                              + campos.join(QLatin1Char('|'))));
    QStringList antigas;
    for (const QString &t : std::as_const(titulos))
        antigas << palavrasAntigas(t);
    QVERIFY2(antigas.isEmpty(), qPrintable(antigas.join(QLatin1Char('\n'))));
}

// The serology window: its title, every exam's name and header whole in the
// grid, the reactive results whole in a window the user did not maximise.
void tst_Palavras::sorologia()
{
    DbConnection *db = gConexao->Ativa();
    // The lowest code makes the choice repeatable. MIN over no rows is null, which toInt() turns
    // into 0 and the next check refuses.
    const int doacao =
        db->scalar(QStringLiteral("SELECT MIN(CODIGO) FROM DOACAO WHERE FASE='Aguardando Sorologia'")).toInt();
    QVERIFY(doacao > 0);
    // Three results give the label of reactive exams several entries to fit; the last, for exam 1,
    // is the one looked for below as "HTLV I/II (INC)".
    for (const auto &[exame, resultado] : {std::pair{5, "POS"}, std::pair{7, "INC"}, std::pair{1, "INC"}}) {
        QString erro;
        // MATCHING on donation and exam updates a row that exists and inserts it otherwise, so the
        // demo's own results do not cause a duplicate.
        QVERIFY2(TestEnv::Dono().executaNaConexao(*db,
                                                  QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, "
                                                                 "EXAME, RESULTADO) VALUES (?, ?, ?) MATCHING (DOACAO, EXAME)"),
                                                  {doacao, exame, QString::fromLatin1(resultado)}, &erro),
                 qPrintable(erro));
    }
    mDesistencia.start(0);
    auto *w = qobject_cast<frmSorResultado *>(abre(QStringLiteral("mnuDadSorResultado")));
    QVERIFY(w);
    mDesistencia.stop();
    QCOMPARE(w->windowTitle(), QStringLiteral("Resultado da Sorologia para BDDS e Carteira do Doador"));
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub);
    // In a maximised window there would be room to spare, so the texts are measured at the
    // window's normal size.
    sub->showNormal();
    w->CarregaDoacao(doacao);
    // Lets pending layout and resize events run, as the widths measured below depend on them.
    QCoreApplication::processEvents();
    QVERIFY2(!sub->isMaximized(), "the window opens maximised: nothing to show");

    axgrid *g = w->axgResultados;
    QVERIFY(g->rows() >= 9);
    QStringList cortados;
    // The loop goes up to and including rows(), because that count leaves out the header: with 9
    // exams the rows are 0 to 9. Column 1 holds the exam's name.
    for (int r = 0; r <= g->rows(); ++r) {
        if (!g->textoCortado(r, 1).isEmpty())
            cortados << g->textoCortado(r, 1);
    }
    // Starts at column 2, since the loop above has already checked the header of column 1 at row
    // 0.
    for (int c = 2; c < g->Cols(); ++c) {
        if (!g->textoCortado(0, c).isEmpty())
            cortados << g->textoCortado(0, c);
    }
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QLatin1Char('|'))));

    QVERIFY(w->lblReagente->isVisible());
    QVERIFY2(w->lblReagente->text().contains(QStringLiteral("HTLV I/II (INC)")), qPrintable(w->lblReagente->text()));
    QVERIFY2(mostraInteiro(w->lblReagente), qPrintable(w->lblReagente->text()));
    const QRect area = w->lblReagente->parentWidget()->contentsRect();
    // geometry() is in the parent's coordinates, hence the comparison with the parent's contents.
    // A label can show its whole text and still stick out of its panel.
    QVERIFY(area.contains(w->lblReagente->geometry()));
}

// The transfusion book's options name the agencies the register has, the
// unit's own by the unit's name, and its Hospital column does the same.
void tst_Palavras::livroDeTransfusao()
{
    const QString nome = unidade();
    frmLivro2 w;
    // The window is built here directly and not through the frame; its book is set before the
    // options are read, as their captions are compared for that book.
    w.setGuardaPosicao(false);
    w.setLivro(QStringLiteral("Transfusão"));
    QStringList legendas;
    for (QRadioButton *opcao : std::as_const(w.optLivro))
        legendas << opcao->text();
    QCOMPARE(legendas, (QStringList{nome + QStringLiteral(" e demais agências"),
                                    QStringLiteral("AGÊNCIA TRANSFUSIONAL HOSPITAL SÃO LUCAS")}));

    // The dates span a century so that the demo's transfusions fall inside them whenever the demo
    // was made.
    const Consulta c = frmLivro2::MontaSQL(QStringLiteral("Transfusão"), 1, QDate(2000, 1, 1), QDate(2100, 1, 1));
    QString erro;
    RecordsetPtr rs = ExecucaoRelatorio::executa(*gConexao->Ativa(), c, &erro);
    QVERIFY2(rs, qPrintable(erro));
    QSet<QString> hospitais;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        hospitais << rs->value(5).toString().trimmed();
    // Rows with the same name collapse in the set. Equality with a set of one then demands both
    // that some row came back and that no row has another name.
    QCOMPARE(hospitais, QSet<QString>{nome});
}

// The discard book's heading names the unit, and its components stand
// apart from their caption.
void tst_Palavras::livroDeInutilizacao()
{
    QTemporaryDir pasta;
    QString pdf;
    // Takes the place of the normal output and writes the report to a PDF. The hook keeps
    // references to this test's locals, so it is removed once the print has ended.
    SaidaRelatorio::setHook([&](Report &r, bool, QWidget *, const QString &) {
        pdf = pasta.filePath(QStringLiteral("livro.pdf"));
        QVERIFY(r.exportPdf(pdf));
    });
    frmLivro2 w;
    w.setGuardaPosicao(false);
    w.setWindowTitle(QStringLiteral("Livro de Inutilização"));
    w.setLivro(QStringLiteral("Inutilizado"));
    w.mskDataInicial->setText(QStringLiteral("01/01/2000"));
    w.mskDataFinal->setText(QStringLiteral("01/01/2100"));
    // The spy is created before Imprimir(), or a signal sent early would be missed. The wait below
    // ends when the first one arrives.
    QSignalSpy fim(&w, &frmPeriodo::execucaoConcluida);
    w.Imprimir(false);
    QVERIFY(TestEnv::ate([&] { return !fim.isEmpty(); }));
    SaidaRelatorio::setHook({});
    // An empty path means that the hook was not called and no report came out; the boxes collected
    // may tell why.
    QVERIFY2(!pdf.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
    QString texto;
    // The final "-" sends the text to standard output, and -layout keeps the spacing of the page,
    // on which the checks of the first line and of the blanks rely.
    TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &texto);
    const QString primeira = texto.split(QLatin1Char('\n')).value(0);
    QVERIFY2(primeira.contains(unidade()), qPrintable(primeira));
    // The two checks complete each other: "Hemocomponentes: CP" must occur at least once, and
    // "Hemocomponentes:CP" nowhere, so one good heading cannot cover a bad one.
    QVERIFY2(texto.contains(QRegularExpression(QStringLiteral("Hemocomponentes: +\\S"))), qPrintable(texto.left(2000)));
    QVERIFY2(!texto.contains(QRegularExpression(QStringLiteral("Hemocomponentes:\\S"))), qPrintable(texto.left(2000)));
}

void tst_Palavras::listasDosCadastros_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("titulo");
    // Titles are given without their common opening, which the loop below adds. Those already
    // starting with "Lista" are kept whole.
    const std::pair<const char *, const char *> listas[] = {
        {"mnuDadCadCidade", "Cidades"},
        {"mnuDadCadFuncionario", "Listagem de Funcionários"},
        {"mnuDadCadProfissao", "Profissões"},
        {"mnuDadCadReceptor", "Beneficiários"},
        {"mnuParRestricoes", "Restrições"},
        {"mnuParDoaBanSangue", "Bancos de Sangue"},
        {"mnuParDoaCauRejeicao", "Causas de Rejeição"},
        {"mnuParDoaTipSanguineo", "Tipos Sanguíneos"},
        {"mnuParColAgulha", "Agulhas"},
        {"mnuParColAntCoagulante", "Anticoagulantes"},
        {"mnuParTriBolsa", "Bolsas"},
        {"mnuParColIntercorrencia", "Intercorrências"},
        {"mnuParColReaAdversa", "Reações Adversas"},
        {"mnuParColSolFisiologica", "Soluções Fisiológicas"},
        {"mnuParTriGruQuestao", "Lista de Questões da Entrevista"},
        {"mnuParTriQuestao", "Lista de Questões da Entrevista"},
        {"mnuParSorExame", "Exames"},
        {"mnuParLibMotInutilizacao", "Motivos de Inutilização"},
        {"mnuParTraAgencia", "Agências"},
        {"mnuParTraConvenio", "Convênios"},
        {"mnuParTraDestino", "Destinos"},
        {"mnuParTraFiltro", "Filtros"},
        {"mnuParTraMedico", "Médicos"},
        {"mnuParTraReaTransfusional", "Reações Transfusionais"},
        {"mnuParProComSanguineo", "Componentes Sanguíneos"},
        {"mnuParProOcorrencia", "Ocorrências"},
        {"mnuFerSistema", "Sistemas"},
    };
    for (const auto &[item, titulo] : listas) {
        const QString t = QString::fromUtf8(titulo);
        // "Cidades" becomes "Lista de Cidades", while "Listagem de Funcionários" begins with
        // "Lista" and stays as it is.
        QTest::newRow(item) << QString::fromLatin1(item) << (t.startsWith(QLatin1String("Lista")) ? t : QStringLiteral("Lista de ") + t);
    }
}

// Every register's list is headed by the register's plural.
void tst_Palavras::listasDosCadastros()
{
    QFETCH(QString, item);
    QFETCH(QString, titulo);
    auto *w = qobject_cast<RegisterWindow *>(abre(item));
    QVERIFY(w);
    QCOMPARE(TestEnv::visualiza(*w), titulo);
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
}

// The blood component register's compatibility table shows both headers
// whole at the size the window opens.
void tst_Palavras::compatibilidadeDoComponente()
{
    QWidget *w = abre(QStringLiteral("mnuParProComSanguineo"));
    QVERIFY(w);
    auto *g = w->findChild<axgrid *>(QStringLiteral("axgCompatibilidade"));
    QVERIFY(g);
    QCoreApplication::processEvents();
    // The sum of all column widths is the right edge of the last column when the grid is not
    // scrolled; it must not pass the width of the viewport.
    int direita = 0;
    for (int c = 0; c < g->Cols(); ++c)
        direita += g->ColWidth(c);
    // Fitting their own columns is not enough for the headers: a wide column may still lie partly
    // out of sight, which the check after this one covers.
    for (int c : {1, 2})
        QVERIFY2(g->textoCortado(0, c).isEmpty(), qPrintable(g->TextMatrix(0, c)));
    // Both columns in sight: the headers tell the two apart.
    QVERIFY2(direita <= g->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(direita).arg(g->viewport()->width())));
}

// An exam not done is named as an exam, whatever its name's gender: F7 on a
// bag whose donation waits for its conference with Chagas not done.
void tst_Palavras::exameNaoRealizado()
{
    DbConnection *db = gConexao->Ativa();
    // Asks for a donation that is typed, labelled and in stock, and takes the lowest code so that
    // each run uses the same one.
    const RecordsetPtr rs = db->openRecordset(QStringLiteral(
        "SELECT FIRST 1 D.CODIGO, C.ETIQUETA_BOLSA FROM DOACAO D JOIN COLETA C ON C.DOACAO=D.CODIGO "
        "WHERE D.FASE='Aguardando conferência' AND D.DIGITADOR IS NOT NULL AND C.ETIQUETA_BOLSA IS NOT NULL "
        "AND EXISTS (SELECT 1 FROM BOLSA_ESTOQUE B WHERE B.DOACAO=D.CODIGO) ORDER BY D.CODIGO"));
    QVERIFY2(rs && rs->RecordCount() == 1, qPrintable(db->lastError()));
    rs->MoveFirst();
    const int doacao = rs->value(0).toInt();
    const QString etiqueta = rs->value(1).toString();
    const int chagas =
        db->scalar(QStringLiteral("SELECT CODIGO FROM EXAME WHERE DESCRICAO='Doença de Chagas'")).toInt();
    QVERIFY(chagas > 0);
    QString erro;
    // Records the exam with the result "NR.", which the window must tell as not done.
    QVERIFY2(TestEnv::Dono().executaNaConexao(*db,
                                              QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, "
                                                             "RESULTADO) VALUES (?, ?, 'NR.') MATCHING (DOACAO, EXAME)"),
                                              {doacao, chagas}, &erro),
             qPrintable(erro));
    mDesistencia.start(0);
    QPointer<QWidget> janela = abre(QStringLiteral("mnuDadLibConBolsa"));
    auto *consulta = qobject_cast<frmLibConBolsa *>(janela.data());
    QVERIFY(consulta);
    consulta->txtEtiquetaBolsa->setText(etiqueta);
    // Return in the label's box starts the query, as when the bag's label is read.
    QTest::keyClick(consulta->txtEtiquetaBolsa, Qt::Key_Return);
    QCoreApplication::processEvents();
    mDesistencia.stop();
    // Copied before the window is closed, because the label goes with it.
    const QString fase = consulta->lblFase->text();
    fecha(janela);
    // The participle agrees with "Exame", so the sentence holds for "Doença de Chagas" too. The
    // leading line break asks for the sentence to begin a line of its own.
    QVERIFY2(fase.contains(QStringLiteral("\nExame Doença de Chagas não realizado")), qPrintable(fase));
    QVERIFY2(!fase.contains(QStringLiteral("Chagas não realizado\n(")), qPrintable(fase));
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
}

// The atestado says which system issued it, by the system's name.
void tst_Palavras::atestadoEmitidoPeloSistema()
{
    DbConnection *db = gConexao->Ativa();
    const int doacao = db->scalar(QStringLiteral("SELECT MIN(CODIGO) FROM DOACAO WHERE FASE='Encerrada'")).toInt();
    QVERIFY(doacao > 0);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("atestado.pdf"));
    QPrinter *impressora = mFrame->impressora();
    // The printer belongs to the frame and serves other prints, so its format and file name are
    // kept and put back before any check can end the test.
    const QPrinter::OutputFormat formato = impressora->outputFormat();
    const QString arquivo = impressora->outputFileName();
    impressora->setOutputFormat(QPrinter::PdfFormat);
    impressora->setOutputFileName(pdf);
    const bool emitido = DocumentosDoador::EmitirAtestado(doacao, mFrame.get());
    // The name goes back before the format, because setOutputFileName() can change the format by
    // itself: an empty name, for instance, selects the native one.
    impressora->setOutputFileName(arquivo);
    impressora->setOutputFormat(formato);
    QVERIFY2(emitido, qPrintable(mCaixas.join(QLatin1Char('\n'))));
    QString texto;
    TestEnv::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &texto);
    // Line breaks and runs of blanks become single blanks, so the phrase is found even where the
    // page wraps it.
    texto = texto.simplified();
    QVERIFY2(texto.contains(QStringLiteral("Emitido pelo sistema Zelbo - Número:")), qPrintable(texto));
}

// The release cut-off, as Configurações Gerais shows it and its own window
// tells where it came from; changed there, the settings show the new date.
void tst_Palavras::corteDaLiberacao()
{
    mDesistencia.start(0);
    QPointer<QWidget> janela = abre(QStringLiteral("mnuParConGerais"));
    mDesistencia.stop();
    auto *gerais = qobject_cast<frmConGerais *>(janela.data());
    QVERIFY(gerais);
    const QString antes = gerais->lblCorteLiberacao->text();
    QVERIFY(!antes.isEmpty());
    // One day before the present date is sure to differ from it. From 01/03/2024 it gives
    // 29/02/2024, so the change of month needs no special care.
    const QString nova = QDate::fromString(antes, QStringLiteral("dd/MM/yyyy")).addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
    QStringList textos;
    QString depoisNaJanela;
    QTimer passo;
    connect(&passo, &QTimer::timeout, this, [&] {
        auto *corte = qobject_cast<frmCorteLiberacao *>(QApplication::activeModalWidget());
        // Waits until the cut-off window is the active modal, and does its work once: the texts
        // collected mark it as done for later ticks.
        if (!corte || !textos.isEmpty())
            return;
        textos = textosDe(corte);
        corte->mskData->setFocus();
        // Only the digits are typed, "29022024" for 29/02/2024, leaving the slashes to the field's
        // mask.
        QTest::keyClicks(corte->mskData, QString(nova).remove(QLatin1Char('/')));
        // Answers Yes to the question about changing the date and OK to other boxes. The usual
        // handler gives boxes up, which would refuse the change, so it is replaced for this one
        // click and restored right after it.
        Mensagens::setHook([](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons) {
            return texto.startsWith(QStringLiteral("Alterar a data de corte")) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        corte->cmdGravar->click();
        TestEnv::caixasDesistidas(mCaixas);
        // What the settings behind show while the box is still open.
        depoisNaJanela = gerais->lblCorteLiberacao->text();
        corte->cmdFechar->click();
    });
    passo.start(0);
    // The window opened by this click is modal, so the steps above run from the timer while the
    // click has not yet returned.
    gerais->cmdCorteLiberacao->click();
    passo.stop();
    const QString depois = gerais->lblCorteLiberacao->text();
    QStringList achados;
    for (const QString &t : std::as_const(textos))
        achados << defeitos(t);
    fecha(janela);
    QVERIFY(!textos.isEmpty());
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
    QCOMPARE(depoisNaJanela, nova);
    QCOMPARE(depois, nova);
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
}

// The donor search's name box shows its hint as a hint, never as a name
// typed: after a search by the registration it is still empty.
void tst_Palavras::dicaDaPesquisaDoDoador()
{
    DbConnection *db = gConexao->Ativa();
    const QString registro =
        db->scalar(QStringLiteral("SELECT FIRST 1 CODIGO_NR FROM DOADOR WHERE CODIGO_NR IS NOT NULL ORDER BY CODIGO"))
            .toString();
    QVERIFY(!registro.isEmpty());
    mDesistencia.start(0);
    QPointer<QWidget> janela = abre(QStringLiteral("mnuDadDoacao"));
    mDesistencia.stop();
    auto *doacao = qobject_cast<frmDoacao *>(janela.data());
    QVERIFY(doacao);
    QString nome;
    QString dica;
    // Stays at -1 if the search dialog did not appear or had no model, which the check for more
    // than 0 rows tells from a real result.
    int linhas = -1;
    const auto antes = frmDoacao::exibeModal;
    // The function in use is kept and put back after Abrir(), since this one refers to the test's
    // local variables. Dialogs other than the donor search are given up as usual.
    frmDoacao::exibeModal = [&](QDialog &d) {
        auto *busca = qobject_cast<frmSearchDoadorDoacao *>(&d);
        if (!busca) {
            desiste(d);
            return;
        }
        d.show();
        busca->txtRegistro->setFocus();
        busca->txtRegistro->setText(registro);
        busca->botPesquisar->click();
        QCoreApplication::processEvents();
        linhas = busca->dgPesquisa->model() ? busca->dgPesquisa->model()->rowCount() : -1;
        // The text and the hint are read apart: a hint written into the box as text would show up
        // here and be searched as a name.
        nome = busca->txtNome->text();
        dica = busca->txtNome->placeholderText();
        d.reject();
    };
    doacao->Abrir();
    frmDoacao::exibeModal = antes;
    fecha(janela);
    QVERIFY(linhas > 0);
    QCOMPARE(nome, QString());
    QCOMPARE(dica, QStringLiteral("Clique aqui e digite o texto para pesquisa!"));
}

void tst_Palavras::tituloDoEstoqueInteiro_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("visual") << "mnuArqEstoque";
    QTest::newRow("tabela") << "mnuFerEstHemocomponentes";
}

// The stock view's title bar holds its whole title, as a desktop draws it.
void tst_Palavras::tituloDoEstoqueInteiro()
{
    QFETCH(QString, item);
    QPointer<QWidget> janela = abre(item);
    QVERIFY(janela);
    QCoreApplication::processEvents();
    // The width needed is worked out from the title itself, so a longer title asks for a wider
    // window without a change here.
    const int precisa = LarguraDoTitulo(janela->windowTitle());
    const int largura = janela->width();
    const QString titulo = janela->windowTitle();
    fecha(janela);
    QVERIFY2(largura >= precisa, qPrintable(QStringLiteral("\"%1\" needs %2 px, the window is %3").arg(titulo).arg(precisa).arg(largura)));
}

void tst_Palavras::caixasSoLeitura_data()
{
    textosDasJanelas_data();
}

// A box the user cannot type in does not look like one he can.
void tst_Palavras::caixasSoLeitura()
{
    QFETCH(QString, nome);
    mDesistencia.start(0);
    QPointer<QWidget> janela = abre(nome);
    QVERIFY2(janela, qPrintable(mCaixas.join(QLatin1Char('\n'))));
    const QStringList achadas = soLeituraQueParecemEditaveis(janela);
    fecha(janela);
    QVERIFY2(achadas.isEmpty(), qPrintable(achadas.join(QLatin1Char(' '))));
}

// The serology's conference, by someone who did not type it: what is shown
// to be signed looks read-only, and maximised the grid shows every exam.
void tst_Palavras::conferenciaDaSorologia()
{
    DbConnection *db = gConexao->Ativa();
    // The condition on DIGITADOR excludes the test's own employee, who then can be the one to
    // check the results.
    const int doacao = db->scalar(QStringLiteral("SELECT MIN(CODIGO) FROM DOACAO WHERE FASE='Aguardando conferência' "
                                                 "AND DIGITADOR IS NOT NULL AND DIGITADOR<>?"),
                                  {gFuncionario})
                           .toInt();
    QVERIFY(doacao > 0);
    const int exames = db->scalar(QStringLiteral("SELECT COUNT(*) FROM EXAME WHERE SITUACAO='Ativo'")).toInt();
    // The letters of a desktop's, larger than the test platform's own.
    const QFont letra = QApplication::font();
    QFont desktop = letra;
    desktop.setPointSizeF(11);
    QApplication::setFont(desktop);
    // The font is set for the whole application, so the guard restores it on every way out, a
    // failed check included.
    const auto volta = qScopeGuard([&] { QApplication::setFont(letra); });
    mDesistencia.start(0);
    auto *w = qobject_cast<frmSorResultado *>(abre(QStringLiteral("mnuDadSorResultado")));
    QVERIFY(w);
    mDesistencia.stop();
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub);
    sub->showMaximized();
    w->CarregaDoacao(doacao);
    QCoreApplication::processEvents();
    // Shows that the donation loaded is really open to this user's conference; otherwise the
    // checks below would judge the wrong state of the window.
    QVERIFY(w->cmdConferir->isEnabled());
    const QStringList achadas = soLeituraQueParecemEditaveis(w);
    axgrid *g = w->axgResultados;
    QCOMPARE(g->rows(), exames);
    int altura = 0;
    // Adds the header, row 0, to the rows of the exams: with 9 exams, ten heights are summed.
    for (int r = 0; r <= g->rows(); ++r)
        altura += g->RowHeight(r);
    // Less the grid's own horizontal bar, over its last row.
    const QWidget *barra = g->findChild<QWidget *>(QStringLiteral("scrHorizontal"));
    // A visible bar covers part of the viewport, so its height is taken off: 300 px with a bar of
    // 15 leave 285 for the rows. With no bar, or a hidden one, nothing is taken off.
    const int vista = g->viewport()->height() - (barra && barra->isVisible() ? barra->height() : 0);
    QVERIFY2(achadas.isEmpty(), qPrintable(achadas.join(QLatin1Char(' '))));
    QVERIFY2(altura <= vista, qPrintable(QStringLiteral("%1 exams take %2 px, the grid shows %3").arg(exames).arg(altura).arg(vista)));
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
}

// Supplies main() with an application object, which the windows need. The .moc file is included
// after the class because Q_OBJECT is used in a source file, not a header.
QTEST_MAIN(tst_Palavras)
#include "tst_Palavras.moc"
