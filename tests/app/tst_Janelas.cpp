#include "app/MainMod.h"
#include "app/MdiArea.h"
#include "app/frmLogin.h"
#include "app/frmNewAbout.h"
#include "controls/Binder.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "admin/frmDefineSenha.h"
#include "controls/CaixaMascarada.h"
#include "controls/DataCombo.h"
#include "controls/ConsultaEmEspera.h"
#include "controls/DocumentWindow.h"
#include "controls/axgrid.h"
#include "controls/frmListagem.h"
#include "controls/frmSearch.h"
#include "controls/PesquisaBolsa.h"
#include "platform/db/DbConnection.h"
#include "donation/frmConWSCDI.h"
#include "donation/frmDoacao.h"
#include "donation/frmDoador.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "donation/frmTriagem.h"
#include "registers/RegisterWindow.h"
#include "movements/frmBolConfirmacao.h"
#include "movements/frmEmpBolCedida.h"
#include "release/frmLibConBolsa.h"
#include "production/frmColeta.h"
#include "release/frmSorResultado.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "sht/ShtHooks.h"
#include "transfusion/ImpressaoTransfusao.h"
#include "transfusion/frmPool.h"
#include "transfusion/frmTraBolsa.h"
#include "transfusion/frmTraFiltro.h"
#include "session/Conexao.h"
#include "tests/support/CliqueNaTela.h"
#include "tests/app/MolduraDeTeste.h"
#include "tests/support/DemoAberto.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/ModaisDesistidos.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QHeaderView>
#include <QLabel>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTableView>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

namespace {

/** The bag prompt as a real modal box, which the test's timer gives up; then,
 *  as a window manager does, another window is active for a while. */
class PesquisaModal : public PesquisaBolsaDialogo
{
public:
    bool pedirNumero(const QString &, QString *) override
    {
        QDialog d(QApplication::activeWindow());
        d.exec();
        outra.show();
        outra.activateWindow();
        (void)QTest::qWaitForWindowActive(&outra);
        return false;
    }
    int escolherComponente(const RecordsetPtr &) override { return 0; }
    QWidget outra;
};

/** Dialogs that windows open, shown on their own. */
const QHash<QString, std::function<QWidget *()>> &dialogos()
{
    static const QHash<QString, std::function<QWidget *()>> d = {
        {QStringLiteral("frmSearchDoadorDoacao"), [] { return new frmSearchDoadorDoacao; }},
        {QStringLiteral("frmPool"), [] { return new frmPool; }},
        {QStringLiteral("frmTraFiltro"), [] { return new frmTraFiltro; }},
    };
    return d;
}

/** Lets a function look at every event of the application, in the order
 *  the filters were installed; it answers whether it took the event. */
class FiltroDeEventos : public QObject
{
public:
    FiltroDeEventos(QObject *alvo, std::function<bool(QObject *, QEvent *)> olha)
        : mAlvo(alvo), mOlha(std::move(olha))
    {
        mAlvo->installEventFilter(this);
    }
    ~FiltroDeEventos() override { mAlvo->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override { return mOlha(o, e); }

private:
    QObject *mAlvo;
    std::function<bool(QObject *, QEvent *)> mOlha;
};

/** A modal dialog a window shows while it opens, given up as a user does. */
void desiste(QDialog &d)
{
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    if (d.isVisible())
        d.reject();
}

/** How a masked box is typed into: the keys, what it then shows, and what an
 *  empty one shows. */
struct Mascara
{
    QString teclas;
    QString mostrado;
    QString vazio;
};

Mascara mascaraDe(const QString &janela, const QString &caixa)
{
    const Mascara data{QStringLiteral("15031985"), QStringLiteral("15/03/1985"), QStringLiteral("__/__/____")};
    const Mascara dataHora{QStringLiteral("150319850930"), QStringLiteral("15/03/1985 09:30"),
                           QStringLiteral("__/__/____ __:__")};
    const Mascara cep{QStringLiteral("80010000"), QStringLiteral("80.010-000"), QStringLiteral("__.___-___")};
    if (caixa == QLatin1String("mskCEP"))
        return cep;
    if (caixa == QLatin1String("mskData") && (janela == QLatin1String("frmPool") || janela == QLatin1String("frmTraFiltro")))
        return dataHora;
    // The employee's number is a masked box without a mask: it keeps what is typed.
    if (janela == QLatin1String("frmFuncionario") && caixa == QLatin1String("mskCampo"))
        return {QStringLiteral("0042"), QStringLiteral("0042"), QString()};
    return data;
}

/** How light, on average, the bar draws a stretch along its middle line. */
int claridade(const QImage &imagem, QRect trecho, Qt::Orientation orientacao)
{
    if (orientacao == Qt::Horizontal)
        trecho = QRect(trecho.left() + 3, trecho.center().y(), trecho.width() - 6, 1);
    else
        trecho = QRect(trecho.center().x(), trecho.top() + 3, 1, trecho.height() - 6);
    const qreal escala = imagem.devicePixelRatio();
    qint64 soma = 0;
    int n = 0;
    for (int y = trecho.top(); y <= trecho.bottom(); ++y)
        for (int x = trecho.left(); x <= trecho.right(); ++x, ++n)
            soma += qGray(imagem.pixel(int(x * escala), int(y * escala)));
    return n ? int(soma / n) : 0;
}

/** Where a user sees the bar's thumb: its rectangle if it stands out darker
 *  than the rest of the groove, else empty. */
QRect puxadorVisto(QScrollBar *barra)
{
    QStyleOptionSlider opcao;
    opcao.initFrom(barra);
    opcao.subControls = QStyle::SC_All;
    opcao.orientation = barra->orientation();
    if (opcao.orientation == Qt::Horizontal)
        opcao.state |= QStyle::State_Horizontal;
    opcao.minimum = barra->minimum();
    opcao.maximum = barra->maximum();
    opcao.sliderPosition = barra->sliderPosition();
    opcao.sliderValue = barra->value();
    opcao.singleStep = barra->singleStep();
    opcao.pageStep = barra->pageStep();
    QStyle *estilo = barra->style();
    const QRect puxador = estilo->subControlRect(QStyle::CC_ScrollBar, &opcao, QStyle::SC_ScrollBarSlider, barra);
    const QRect sulco = estilo->subControlRect(QStyle::CC_ScrollBar, &opcao, QStyle::SC_ScrollBarGroove, barra);
    const QImage imagem = barra->grab().toImage();
    const bool deitada = opcao.orientation == Qt::Horizontal;
    // The groove left beside the thumb, on the side where it is longer.
    QRect resto = sulco;
    if (deitada) {
        if (puxador.left() - sulco.left() > sulco.right() - puxador.right())
            resto.setRight(puxador.left() - 1);
        else
            resto.setLeft(puxador.right() + 1);
    } else {
        if (puxador.top() - sulco.top() > sulco.bottom() - puxador.bottom())
            resto.setBottom(puxador.top() - 1);
        else
            resto.setTop(puxador.bottom() + 1);
    }
    // A strip too short to judge stands for nothing.
    if ((deitada ? resto.width() : resto.height()) < 10)
        return puxador;
    const int contraste = claridade(imagem, resto, opcao.orientation) - claridade(imagem, puxador, opcao.orientation);
    return contraste >= 24 ? puxador : QRect();
}

/** Whether w lies inside a control below conteudo (a combo's editor, a
 *  grid's own scroll bars): it is the control's, judged with it. */
bool parteDeControle(const QWidget *w, const QWidget *conteudo)
{
    for (const QWidget *p = w->parentWidget(); p && p != conteudo; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractScrollArea *>(p)
            || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
    return false;
}

} // namespace

/** Every window of the frame as a new user meets it on a 1366 × 768 screen,
 *  the frame maximised in the work area a panel leaves (1366 × 700): where it
 *  opens and at what size, that it shows its boxes without a horizontal
 *  scroll bar (the road's windows without scrolling at all), what its masked
 *  boxes take, and what its captions show. */
class tst_Janelas : public QObject
{
    Q_OBJECT
public:
    /** Offscreen, a screen of 1366 × 768, the smallest the sites use. */
    static void initMain()
    {
        static QTemporaryDir pasta;
        if (qgetenv("QT_QPA_PLATFORM") != "offscreen" || !pasta.isValid())
            return;
        const QString tela = pasta.filePath(QStringLiteral("tela.json"));
        QFile f(tela);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(R"({"screens": [{"name": "tela", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + tela.toLocal8Bit());
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void geometria_data();
    void geometria();
    void caixasVisiveis_data();
    void caixasVisiveis();
    void alcancaveis_data();
    void alcancaveis();
    void dialogosNaTela_data();
    void dialogosNaTela();
    void consultaDeBolsaSobreOutras();
    void nomesDasCaixas();
    void confirmacaoAbreComMoldura();
    void posicaoGuardada_data();
    void posicaoGuardada();
    void mascaras_data();
    void mascaras();
    void legendas_data();
    void legendas();
    void cabecalhos();
    void fecharPeloMenu_data();
    void fecharPeloMenu();
    void outroMenuComCaixaVazia();
    void dialogoPelaBarra_data();
    void dialogoPelaBarra();
    void pesquisaDeReceptorPelaBarra();
    void esperaPeloSht();
    void abertaNaFrente_data();
    void abertaNaFrente();
    void beneficiarioAposConsulta_data();
    void beneficiarioAposConsulta();
    void cliqueDaListaFicaNaLista();
    void duploCliqueDaPesquisaFicaNaPesquisa_data();
    void duploCliqueDaPesquisaFicaNaPesquisa();
    void impressaoPelaMoldura_data();
    void impressaoPelaMoldura();
    void abasInteiras_data();
    void abasInteiras();
    void quemFezSemFuncionario_data();
    void quemFezSemFuncionario();

private:
    /** The items of the frame that open a window, and the dialogs windows open. */
    QStringList janelas() const;
    /** Opens the item's window (or the dialog): the window, or null. */
    QWidget *abre(const QString &nome);
    void fecha(QWidget *janela);
    QRect area() const { return mFrame->areaTrabalho()->viewport()->rect(); }

    TestEnv::DemoAberto mDemo;
    std::unique_ptr<frmMain> mFrame;
    std::unique_ptr<ModaisDesistidos> mModaisDesistidos;
    QStringList mCaixas;
    /** The modal windows given up, by class and caption, in the order they showed. */
    QStringList mModais;
    QPointer<QWidget> mUltimoModal;
    QTimer mDesistencia;
};

void tst_Janelas::initTestCase()
{
    // The run command's demo blood bank, so that lists hold what a user's do.
    const QString falha = mDemo.abre(false);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    gUnidade = 1;
    gUsuario = 1;
    gFuncionario = 1;
    gPermissao = std::make_unique<Permissao>();
    TestEnv::caixasDesistidas(mCaixas);
    mModaisDesistidos = std::make_unique<ModaisDesistidos>(desiste);
    // Any other modal box a window shows while it opens is given up too, as
    // a user does: once it is the active window (a key before that goes to
    // the window behind it, whose Escape closes it under the box). A read's
    // progress box is not given up: it shows only when the read is slow, so
    // giving it up would make what a window shows follow the machine's load.
    connect(&mDesistencia, &QTimer::timeout, this, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isActiveWindow() && modal->objectName() != ConsultaEmEspera::NomeProgresso) {
            if (modal != mUltimoModal) {
                mUltimoModal = modal;
                mModais << QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(':')
                               + modal->windowTitle();
            }
            QTest::keyClick(modal, Qt::Key_Escape);
        }
    });
    mDesistencia.start(0);

    mFrame = std::make_unique<frmMain>();
    gModo = QStringLiteral("Prod");
    QVERIFY(TestEnv::carregaMoldura(*mFrame));
}

void tst_Janelas::cleanupTestCase()
{
    mDesistencia.stop();
    TestEnv::fechaMoldura(mFrame);
    mModaisDesistidos.reset();
    Mensagens::setHook({});
    gPermissao.reset();
    mDemo.fecha();
}

void tst_Janelas::cleanup()
{
    for (QMdiSubWindow *sub : mFrame->areaTrabalho()->subWindowList())
        fecha(sub->widget());
    QSettings(QStringLiteral("Zelbo"), QStringLiteral("Zelbo")).clear();
    mCaixas.clear();
}

QStringList tst_Janelas::janelas() const
{
    QStringList nomes;
    for (const QString &nome : mFrame->nomesItens()) {
        const WindowRegistry::Entry *e = WindowRegistry::find(nome);
        if (e && e->factory)
            nomes << nome;
    }
    nomes << dialogos().keys();
    return nomes;
}

QWidget *tst_Janelas::abre(const QString &nome)
{
    if (const auto d = dialogos().constFind(nome); d != dialogos().constEnd()) {
        QWidget *w = (*d)();
        w->show();
        return w;
    }
    return TestEnv::abreJanela(*mFrame, nome);
}

void tst_Janelas::fecha(QWidget *janela)
{
    TestEnv::fechaJanela(janela);
}

void tst_Janelas::geometria_data()
{
    QTest::addColumn<QString>("nome");
    for (const QString &nome : janelas())
        QTest::newRow(qPrintable(nome)) << nome;
}

void tst_Janelas::geometria()
{
    QFETCH(QString, nome);
    QPointer<QWidget> janela = abre(nome);
    QVERIFY2(janela, qPrintable(mCaixas.join(QLatin1Char('\n'))));
    QWidget *placa = janela;
    QRect dentro = QRect(QPoint(0, 0), mFrame->size());
    if (auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget())) {
        placa = sub;
        dentro = area();
        QVERIFY(!sub->isMinimized());
    }
    QVERIFY2(dentro.contains(placa->isWindow() ? QRect(QPoint(0, 0), placa->size()) : placa->geometry()),
             qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is outside %6x%7")
                            .arg(nome)
                            .arg(placa->x())
                            .arg(placa->y())
                            .arg(placa->width())
                            .arg(placa->height())
                            .arg(dentro.width())
                            .arg(dentro.height())));
    for (QWidget *w : {placa, janela.data()}) {
        const QSize minimo = w->minimumSizeHint();
        if (minimo.isValid())
            QVERIFY2(w->width() >= minimo.width() && w->height() >= minimo.height(),
                     qPrintable(QStringLiteral("%1: %2x%3 below its minimum %4x%5")
                                    .arg(QString::fromLatin1(w->metaObject()->className()))
                                    .arg(w->width())
                                    .arg(w->height())
                                    .arg(minimo.width())
                                    .arg(minimo.height())));
    }
    // Its controls show: none lies beyond the window's edges.
    const QRect controles = janela->childrenRect();
    QVERIFY2(janela->rect().contains(controles),
             qPrintable(QStringLiteral("%1 is %2x%3, its controls reach %4,%5")
                            .arg(nome)
                            .arg(janela->width())
                            .arg(janela->height())
                            .arg(controles.right() + 1)
                            .arg(controles.bottom() + 1)));
    // A window larger than the area scrolls: each bar at its start shows the
    // window's start, at its end the window's end.
    if (auto *rolagem = janela->findChild<QScrollArea *>(QStringLiteral("rolagemJanela"))) {
        QWidget *conteudo = rolagem->widget();
        for (QScrollBar *barra : {rolagem->horizontalScrollBar(), rolagem->verticalScrollBar()}) {
            const bool deitada = barra->orientation() == Qt::Horizontal;
            // What a user takes for the thumb is at the start too, and at
            // the end: the thumb, not the groove beside it, stands out.
            barra->setValue(barra->minimum());
            QCoreApplication::processEvents();
            const QRect inicio = conteudo->geometry();
            QCOMPARE(deitada ? inicio.left() : inicio.top(), 0);
            const bool anda = barra->maximum() > barra->minimum();
            const QRect puxadorInicio = anda ? puxadorVisto(barra) : QRect();
            QVERIFY2(!anda || !puxadorInicio.isEmpty(), "the thumb does not stand out from the groove");
            barra->setValue(barra->maximum());
            QCoreApplication::processEvents();
            const QRect fim = conteudo->geometry();
            const QRect vista = rolagem->viewport()->rect();
            QCOMPARE(deitada ? fim.right() : fim.bottom(), deitada ? vista.right() : vista.bottom());
            if (!anda)
                continue;
            const QRect puxadorFim = puxadorVisto(barra);
            QVERIFY2(!puxadorFim.isEmpty(), "the thumb does not stand out from the groove");
            QVERIFY(deitada ? puxadorFim.left() > puxadorInicio.left() : puxadorFim.top() > puxadorInicio.top());
        }
    }
    fecha(janela);
}

void tst_Janelas::caixasVisiveis_data()
{
    geometria_data();
}

void tst_Janelas::caixasVisiveis()
{
    // The windows a donation passes through on its road, which a user keeps
    // open all day: each shows every box at once.
    static const QStringList estrada{
        QStringLiteral("mnuDadDoacao"),           QStringLiteral("mnuDadTriagem"),
        QStringLiteral("mnuDadColeta"),           QStringLiteral("mnuDadProcessamento"),
        QStringLiteral("mnuDadSorResultado"),     QStringLiteral("mnuDadLibConfBolsa"),
        QStringLiteral("mnuDadLibConBolsa"),      QStringLiteral("mnuDadLibTraBolsa"),
        QStringLiteral("mnuDadLibInuBolsa"),      QStringLiteral("mnuDadLibDevTransfusao"),
        QStringLiteral("mnuDadEmpBolCedida"),
    };
    QFETCH(QString, nome);
    QPointer<QWidget> janela = abre(nome);
    QVERIFY(janela);
    QWidget *conteudo = janela;
    if (auto *rolagem = janela->findChild<QScrollArea *>(QStringLiteral("rolagemJanela"))) {
        conteudo = rolagem->widget();
        const QScrollBar *deitada = rolagem->horizontalScrollBar();
        QVERIFY2(deitada->maximum() == deitada->minimum(),
                 qPrintable(QStringLiteral("%1 scrolls %2 px sideways").arg(nome).arg(deitada->maximum())));
        const QScrollBar *emPe = rolagem->verticalScrollBar();
        QVERIFY2(!estrada.contains(nome) || emPe->maximum() == emPe->minimum(),
                 qPrintable(QStringLiteral("%1 scrolls %2 px down").arg(nome).arg(emPe->maximum())));
    }
    // Every box the window shows lies whole inside each frame, tab and box
    // that holds it: none is cut off by a frame squeezed below its needs.
    QStringList cortadas;
    for (QWidget *w : conteudo->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(conteudo) || w->isWindow() || w->width() <= 0 || w->height() <= 0
            || !(qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w)
                 || qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QGroupBox *>(w)))
            continue;
        if (parteDeControle(w, conteudo))
            continue;
        QRect r = w->rect();
        for (QWidget *p = w; p != conteudo; p = p->parentWidget()) {
            r.translate(p->pos());
            const QWidget *pai = p->parentWidget();
            if (!pai->rect().contains(r)) {
                cortadas << QStringLiteral("%1 %2 in %3 %4").arg(QString::fromLatin1(w->metaObject()->className()),
                                                                  w->objectName(),
                                                                  QString::fromLatin1(pai->metaObject()->className()),
                                                                  pai->objectName());
                break;
            }
        }
    }
    QCOMPARE(cortadas, QStringList());
    fecha(janela);
}

void tst_Janelas::alcancaveis_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("restaurada");
    for (const QString &nome : janelas()) {
        if (dialogos().contains(nome))
            continue;
        QTest::addRow("%s maximizada", qPrintable(nome)) << nome << false;
        QTest::addRow("%s restaurada", qPrintable(nome)) << nome << true;
    }
}

void tst_Janelas::alcancaveis()
{
    // Every window from the menu opened maximised, and then restored as a
    // user does: each of its controls can be brought into sight, by the
    // window's own scroll bars where it is taller or wider than the room it
    // has.
    QFETCH(QString, nome);
    QFETCH(bool, restaurada);
    // A window maximised in front, as Processamento opens: the next one
    // opens maximised too.
    QMdiSubWindow *frente = mFrame->areaTrabalho()->addSubWindow(new QWidget);
    frente->setAttribute(Qt::WA_DeleteOnClose);
    frente->showMaximized();
    QPointer<QWidget> janela = abre(nome);
    QVERIFY2(janela, qPrintable(mCaixas.join(QLatin1Char('\n'))));
    auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget());
    QWidget *placa = sub ? static_cast<QWidget *>(sub) : janela.data();
    // One that shows a box as it opens is maximised by the user.
    if (!placa->isMaximized())
        placa->showMaximized();
    QCoreApplication::processEvents();
    if (restaurada) {
        placa->showNormal();
        QCoreApplication::processEvents();
    }
    QVERIFY(janela);
    QCOMPARE(placa->isMaximized(), !restaurada);
    // What the user can see: the frame's work area, or the screen's.
    const QRect tela = sub ? QRect(mFrame->areaTrabalho()->viewport()->mapToGlobal(QPoint(0, 0)),
                                   mFrame->areaTrabalho()->viewport()->size())
                           : mFrame->screen()->availableGeometry();
    auto *rolagem = janela->findChild<QScrollArea *>(QStringLiteral("rolagemJanela"));
    QWidget *conteudo = rolagem ? rolagem->widget() : janela.data();
    QStringList fora;
    for (QWidget *w : conteudo->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(conteudo) || w->isWindow() || w->width() <= 0 || w->height() <= 0
            || !(qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w)
                 || qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QAbstractSpinBox *>(w)))
            continue;
        if (parteDeControle(w, conteudo))
            continue;
        // Scrolled to it whole (ensureWidgetVisible brings in only a box's cursor).
        if (rolagem) {
            const QPoint centro = w->mapTo(conteudo, w->rect().center());
            rolagem->ensureVisible(centro.x(), centro.y(), w->width() / 2 + 1, w->height() / 2 + 1);
        }
        // What shows of it: inside every box that holds it, the window's
        // view and the screen.
        const QRect caixa(w->mapToGlobal(QPoint(0, 0)), w->size());
        QRect visto = caixa & tela;
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            visto &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
            if (p == placa)
                break;
        }
        if (rolagem)
            visto &= QRect(rolagem->viewport()->mapToGlobal(QPoint(0, 0)), rolagem->viewport()->size());
        // A control larger than the view shows as much of it as fits.
        const QSize vista = rolagem ? rolagem->viewport()->size() : tela.size();
        if (visto.width() < std::min(caixa.width(), vista.width()) || visto.height() < std::min(caixa.height(), vista.height()))
            fora << QStringLiteral("%1 %2 at %3,%4 %5x%6 shows %7x%8")
                        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                        .arg(caixa.x() - tela.x())
                        .arg(caixa.y() - tela.y())
                        .arg(caixa.width())
                        .arg(caixa.height())
                        .arg(std::max(0, visto.width()))
                        .arg(std::max(0, visto.height()));
    }
    const QSize tamanho = placa->size();
    fecha(janela);
    QVERIFY2(fora.isEmpty(), qPrintable(QStringLiteral("%1 %2x%3 in %4x%5:\n")
                                            .arg(nome)
                                            .arg(tamanho.width())
                                            .arg(tamanho.height())
                                            .arg(tela.width())
                                            .arg(tela.height())
                                        + fora.join(QLatin1Char('\n'))));
}

void tst_Janelas::dialogosNaTela_data()
{
    QTest::addColumn<QString>("dialogo");
    QTest::newRow("acesso ao sistema, na abertura") << QStringLiteral("login inicial");
    QTest::newRow("acesso ao sistema, troca de usuário") << QStringLiteral("login");
    QTest::newRow("pesquisa de registro") << QStringLiteral("frmSearch");
    QTest::newRow("lista") << QStringLiteral("frmListagem");
    for (const QString &nome : dialogos().keys())
        QTest::newRow(qPrintable(nome)) << nome;
}

void tst_Janelas::dialogosNaTela()
{
    // Each dialog as its opener places it, on a 1366 × 768 screen: wholly in
    // the work area and over the middle of it, where the user looks.
    QFETCH(QString, dialogo);
    const QScreen *tela = mFrame->screen();
    QVERIFY(tela);
    const QRect area = tela->availableGeometry();
    QCOMPARE(tela->geometry().size(), QSize(1366, 768));
    std::unique_ptr<QWidget> splash;
    std::unique_ptr<QWidget> janela;
    if (dialogo == QLatin1String("login inicial")) {
        splash = std::make_unique<frmNewAbout>();
        splash->show();
        QVERIFY(QTest::qWaitForWindowExposed(splash.get()));
        auto login = std::make_unique<frmLogin>(splash.get());
        MainMod::colocaLogin(*login, *splash);
        janela = std::move(login);
    } else if (dialogo == QLatin1String("login")) {
        janela = std::make_unique<frmLogin>(mFrame.get());
        const QRect f = mFrame->frameGeometry();
        const QRect l = janela->frameGeometry();
        janela->move(f.x() + (f.width() - l.width()) / 2, f.y() + (f.height() - l.height()) / 2);
    } else if (dialogo == QLatin1String("frmSearch")) {
        janela = std::make_unique<frmSearch>(mFrame.get());
    } else if (dialogo == QLatin1String("frmListagem")) {
        janela = std::make_unique<frmListagem>(mFrame.get());
    } else {
        janela.reset(dialogos().value(dialogo)());
    }
    mDesistencia.stop();
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    QCoreApplication::processEvents();
    const QRect moldura = janela->frameGeometry();
    mDesistencia.start(0);
    QVERIFY2(area.contains(moldura), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is outside %6x%7")
                                                    .arg(dialogo)
                                                    .arg(moldura.x())
                                                    .arg(moldura.y())
                                                    .arg(moldura.width())
                                                    .arg(moldura.height())
                                                    .arg(area.width())
                                                    .arg(area.height())));
    const QPoint desvio = moldura.center() - area.center();
    QVERIFY2(std::abs(desvio.x()) <= area.width() / 6 && std::abs(desvio.y()) <= area.height() / 6,
             qPrintable(QStringLiteral("%1 centred at %2,%3, away from the middle of the screen")
                            .arg(dialogo)
                            .arg(moldura.center().x())
                            .arg(moldura.center().y())));
    janela.reset();
    splash.reset();
}

void tst_Janelas::consultaDeBolsaSobreOutras()
{
    // F7 over the windows of a working day, then a triple bag looked up by
    // its label: the window lies wholly in the work area, and each bag's
    // line shows, none cut off above or below.
    const QStringList outras{QStringLiteral("mnuDadDoacao"), QStringLiteral("mnuDadTriagem"),
                             QStringLiteral("mnuDadColeta"), QStringLiteral("mnuDadSorResultado")};
    for (const QString &nome : outras)
        QVERIFY(abre(nome));
    mFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
    QVERIFY(mFrame->Item(QStringLiteral("mnuDadLibConBolsa"))->isEnabled());
    QCOMPARE(mFrame->Item(QStringLiteral("mnuDadLibConBolsa"))->shortcut(), QKeySequence(Qt::Key_F7));
    mFrame->Item(QStringLiteral("mnuDadLibConBolsa"))->trigger();
    QCoreApplication::processEvents();
    frmLibConBolsa *consulta = nullptr;
    for (QMdiSubWindow *s : mFrame->areaTrabalho()->subWindowList())
        if (auto *c = qobject_cast<frmLibConBolsa *>(s->widget()))
            consulta = c;
    QVERIFY(consulta);
    auto *sub = qobject_cast<QMdiSubWindow *>(consulta->parentWidget());
    QVERIFY(sub);
    QVERIFY2(area().contains(sub->geometry()), qPrintable(QStringLiteral("at %1,%2 %3x%4 in %5x%6")
                                                              .arg(sub->x())
                                                              .arg(sub->y())
                                                              .arg(sub->width())
                                                              .arg(sub->height())
                                                              .arg(area().width())
                                                              .arg(area().height())));
    const QString etiqueta = gConexao->Ativa()
                                 ->scalar(QStringLiteral(
                                     "SELECT FIRST 1 C.ETIQUETA_BOLSA FROM COLETA C JOIN BOLSA_ESTOQUE BE ON "
                                     "BE.DOACAO=C.DOACAO WHERE C.ETIQUETA_BOLSA IS NOT NULL GROUP BY "
                                     "C.ETIQUETA_BOLSA HAVING COUNT(*) >= 3"))
                                 .toString();
    QVERIFY(!etiqueta.isEmpty());
    consulta->txtEtiquetaBolsa->setText(etiqueta);
    QTest::keyClick(consulta->txtEtiquetaBolsa, Qt::Key_Return);
    QCoreApplication::processEvents();
    QLabel *fase = consulta->lblFase;
    QVERIFY(fase->text().count(QLatin1Char('\n')) >= 3);
    QVERIFY(fase->geometry().top() >= consulta->txtEtiquetaBolsa->geometry().bottom());
    const int precisa = fase->heightForWidth(fase->contentsRect().width());
    QVERIFY2(precisa <= fase->contentsRect().height(),
             qPrintable(QStringLiteral("the bags' lines take %1 px, the box shows %2")
                            .arg(precisa)
                            .arg(fase->contentsRect().height())));
    QVERIFY(area().contains(sub->geometry()));
    QCOMPARE(mCaixas, QStringList());
}

void tst_Janelas::confirmacaoAbreComMoldura()
{
    // The confirmation offers its awaiting list as it opens: the window
    // behind the list is already placed in its frame, as every window opens.
    struct Visto
    {
        bool visivel = false;
        bool minimizada = true;
        bool maximizada = true;
        QRect moldura;
        QRect janela;
        QMargins borda;
    } visto;
    // Whether the window's frame had shown (the sub-window's own show,
    // which comes after its window's) when the list came.
    struct Mostras : QObject
    {
        bool moldura = false;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            auto *sub = qobject_cast<QMdiSubWindow *>(o);
            if (e->type() == QEvent::Show && sub && sub->widget() && sub->widget()->inherits("frmBolConfirmacao"))
                moldura = true;
            return false;
        }
    } mostras;
    qApp->installEventFilter(&mostras);
    bool listou = false;
    bool molduraAntes = false;
    frmBolConfirmacao::exibeModal = [&](QDialog &d) {
        listou = true;
        molduraAntes = mostras.moldura;
        auto *janela = qobject_cast<QWidget *>(d.parent());
        auto *sub = janela ? qobject_cast<QMdiSubWindow *>(janela->parentWidget()) : nullptr;
        if (sub) {
            visto = {sub->isVisible(), sub->isMinimized(), sub->isMaximized(), sub->geometry(), janela->geometry(),
                     sub->contentsMargins()};
        }
        desiste(d);
    };
    QPointer<QWidget> janela = abre(QStringLiteral("mnuDadEmpConRecebimento"));
    frmBolConfirmacao::exibeModal = desiste;
    qApp->removeEventFilter(&mostras);
    QVERIFY(janela);
    QVERIFY(listou);
    QVERIFY(molduraAntes);
    auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget());
    QVERIFY(sub);
    QVERIFY(visto.visivel);
    QVERIFY(!visto.minimizada && !visto.maximizada);
    QVERIFY(visto.borda.top() > 0);
    QVERIFY2(area().contains(visto.moldura), qPrintable(QStringLiteral("at %1,%2 %3x%4")
                                                            .arg(visto.moldura.x())
                                                            .arg(visto.moldura.y())
                                                            .arg(visto.moldura.width())
                                                            .arg(visto.moldura.height())));
    // As it stays once open: the list did not come before the frame placed it.
    QCOMPARE(visto.moldura, sub->geometry());
    QCOMPARE(visto.janela, janela->geometry());
    fecha(janela);
}

void tst_Janelas::nomesDasCaixas()
{
    // Every bound box is named in messages as the user sees it: a caption
    // or a name it was given, never its column.
    QStringList semNome;
    QSet<QString> vistas;
    for (const QString &nome : janelas()) {
        QPointer<QWidget> janela = abre(nome);
        if (!janela)
            continue;
        const QString classe = QString::fromLatin1(janela->metaObject()->className());
        for (QWidget *w : janela->findChildren<QWidget *>()) {
            const QString campo = Binder::campoLigado(w);
            if (campo.isEmpty() || vistas.contains(classe + w->objectName() + campo))
                continue;
            vistas.insert(classe + w->objectName() + campo);
            // A caption may say what its column says ("Sexo", "CEP"), but a
            // column's own spelling ("CODIGO_ANO") is no caption.
            const QString legenda = Binder::nomeDaCaixa(w);
            if (legenda.isEmpty() || (legenda == campo && campo.contains(QLatin1Char('_'))))
                semNome << QStringLiteral("%1 %2 (%3)").arg(classe, w->objectName(), campo);
        }
        fecha(janela);
    }
    QVERIFY(vistas.size() > 100);
    for (const QString &caixa : std::as_const(semNome))
        qWarning("sem nome: %s", qPrintable(caixa));
    QCOMPARE(semNome.size(), 0);
}

void tst_Janelas::posicaoGuardada_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("classe");
    QTest::addColumn<QStringList>("guardado");

    const QStringList janelasDados{QStringLiteral("mnuParTraAgencia/frmAgencia"),
                                   QStringLiteral("mnuDadTriagem/frmTriagem"),
                                   QStringLiteral("mnuDadLibConBolsa/frmLibConBolsa")};
    for (const QString &j : janelasDados) {
        const QString nome = j.section(QLatin1Char('/'), 0, 0);
        const QString classe = j.section(QLatin1Char('/'), 1, 1);
        // Twips at 96 dots per inch: 15 a pixel.
        QTest::addRow("%s minimizada", qPrintable(classe))
            << nome << classe << QStringList{"WindowState=1", "Left=0", "Top=0", "Width=6000", "Height=4500"};
        QTest::addRow("%s vazia", qPrintable(classe))
            << nome << classe << QStringList{"WindowState=0", "Left=0", "Top=0", "Width=0", "Height=0"};
        QTest::addRow("%s fora da tela", qPrintable(classe))
            << nome << classe << QStringList{"WindowState=0", "Left=60000", "Top=45000", "Width=6000", "Height=4500"};
        QTest::addRow("%s acima e à esquerda", qPrintable(classe))
            << nome << classe << QStringList{"WindowState=0", "Left=-30000", "Top=-30000", "Width=6000", "Height=4500"};
    }
}

void tst_Janelas::posicaoGuardada()
{
    QFETCH(QString, nome);
    QFETCH(QString, classe);
    QFETCH(QStringList, guardado);
    {
        QSettings s(QStringLiteral("Zelbo"), QStringLiteral("Zelbo"));
        s.beginGroup(classe);
        for (const QString &par : guardado)
            s.setValue(par.section(QLatin1Char('='), 0, 0), par.section(QLatin1Char('='), 1));
    }
    QPointer<QWidget> janela = abre(nome);
    QVERIFY(janela);
    auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget());
    QVERIFY(sub);
    QVERIFY(!sub->isMinimized());
    QVERIFY2(area().contains(sub->geometry()),
             qPrintable(QStringLiteral("at %1,%2 %3x%4")
                            .arg(sub->x())
                            .arg(sub->y())
                            .arg(sub->width())
                            .arg(sub->height())));
    const QSize minimo = sub->minimumSizeHint();
    QVERIFY(sub->width() >= minimo.width() && sub->height() >= minimo.height());
    QVERIFY(janela->rect().contains(janela->childrenRect()));
    QVERIFY(janela->height() > 50 && janela->width() > 100);
}

void tst_Janelas::mascaras_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<QString>("vazio");

    QSet<QString> vistas;
    for (const QString &nome : janelas()) {
        QPointer<QWidget> janela = abre(nome);
        if (!janela)
            continue;
        const QString classe = QString::fromLatin1(janela->metaObject()->className());
        for (QLineEdit *c : janela->findChildren<QLineEdit *>()) {
            if (!c->objectName().startsWith(QLatin1String("msk")))
                continue;
            // One row per box of a class: the same window opened by several items types alike.
            if (vistas.contains(classe + c->objectName()))
                continue;
            vistas.insert(classe + c->objectName());
            const Mascara m = mascaraDe(classe, c->objectName());
            QTest::addRow("%s %s", qPrintable(classe), qPrintable(c->objectName()))
                << nome << c->objectName() << m.teclas << m.mostrado << m.vazio;
        }
        fecha(janela);
    }
    QVERIFY(vistas.size() > 20);
}

void tst_Janelas::mascaras()
{
    QFETCH(QString, nome);
    QFETCH(QString, caixa);
    QFETCH(QString, teclas);
    QFETCH(QString, mostrado);
    QFETCH(QString, vazio);

    QPointer<QWidget> janela = abre(nome);
    QVERIFY(janela);
    auto *c = janela->findChild<QLineEdit *>(caixa);
    QVERIFY(c);
    // The box as the user reaches it: enabled and on screen.
    for (QWidget *w = c; w && w != janela; w = w->parentWidget()) {
        w->setEnabled(true);
        w->show();
    }
    c->clear();
    QCOMPARE(c->displayText(), vazio);
    QCOMPARE(CaixaMascarada::valor(c), QString());

    c->setFocus();
    c->home(false);
    QTest::keyClicks(c, teclas);
    QCOMPARE(c->displayText(), mostrado);
    QCOMPARE(CaixaMascarada::valor(c), mostrado);

    // Typed again over a full box, with the slashes the user may type too.
    if (c->inputMask().contains(QLatin1Char('/'))) {
        c->selectAll();
        QTest::keyClicks(c, mostrado);
        QCOMPARE(c->displayText(), mostrado);
        QCOMPARE(CaixaMascarada::valor(c), mostrado);
    }

    // Emptied with the keys: the value is empty again.
    c->selectAll();
    QTest::keyClick(c, Qt::Key_Delete);
    QCOMPARE(c->displayText(), vazio);
    QCOMPARE(CaixaMascarada::valor(c), QString());
    fecha(janela);
}

void tst_Janelas::legendas_data()
{
    fecharPeloMenu_data();
}

void tst_Janelas::legendas()
{
    QFETCH(QString, nome);
    QPointer<QWidget> janela = abre(nome);
    QVERIFY(janela);
    auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget());
    QVERIFY(sub);
    // The caption as the sub-window draws it: cut with "…" where it does not fit.
    QStyleOptionTitleBar opcao;
    opcao.initFrom(sub);
    opcao.subControls = QStyle::SC_All;
    opcao.titleBarFlags = sub->windowFlags();
    opcao.titleBarState = Qt::WindowActive;
    QFont fonte = QApplication::font("QMdiSubWindowTitleBar");
    fonte.setBold(true);
    opcao.fontMetrics = QFontMetrics(fonte);
    opcao.text = janela->windowTitle();
    opcao.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opcao, sub));
    const int largura =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &opcao, QStyle::SC_TitleBarLabel, sub).width();
    QCOMPARE(opcao.fontMetrics.elidedText(janela->windowTitle(), Qt::ElideRight, largura), janela->windowTitle());
    fecha(janela);
}

void tst_Janelas::cabecalhos()
{
    // Each visible column at least as wide as its header's text.
    const auto confere = [](QTableView *tabela) {
        QHeaderView *h = tabela->horizontalHeader();
        QStringList cortados;
        for (int c = 0; c < h->count(); ++c) {
            if (tabela->isColumnHidden(c))
                continue;
            if (h->sectionSize(c) < h->sectionSizeHint(c))
                cortados << tabela->model()->headerData(c, Qt::Horizontal).toString();
        }
        return cortados;
    };
    QStringList cortados;
    bool viu = false;
    frmDoacao::exibeModal = [&](QDialog &d) {
        if (auto *t = d.findChild<QTableView *>(QStringLiteral("dgPesquisa"))) {
            viu = true;
            cortados << confere(t);
        }
        desiste(d);
    };
    QPointer<QWidget> doacao = abre(QStringLiteral("mnuDadDoacao"));
    frmDoacao::exibeModal = desiste;
    QVERIFY(doacao && viu);
    QCOMPARE(cortados, QStringList());
    fecha(doacao);

    // The stock as a table.
    std::unique_ptr<QWidget> estoque(
        WindowRegistry::find(QStringLiteral("mnuFerEstHemocomponentes"))->factory(QStringLiteral("mnuFerEstHemocomponentes")));
    QVERIFY(estoque);
    estoque->show();
    const QList<QTableView *> tabelas = estoque->findChildren<QTableView *>();
    QVERIFY(!tabelas.isEmpty());
    for (QTableView *t : tabelas)
        if (t->isVisibleTo(estoque.get()))
            cortados << confere(t);
    QCOMPARE(cortados, QStringList());
}

void tst_Janelas::fecharPeloMenu_data()
{
    QTest::addColumn<QString>("nome");
    for (const QString &nome : janelas()) {
        const WindowRegistry::Entry *e = WindowRegistry::find(nome);
        if (e && e->mode != WindowRegistry::OpenMode::Modal)
            QTest::newRow(qPrintable(nome)) << nome;
    }
}

void tst_Janelas::fecharPeloMenu()
{
    QFETCH(QString, nome);
    QPointer<QWidget> janela = abre(nome);
    QVERIFY(janela);
    QVERIFY(qobject_cast<QMdiSubWindow *>(janela->parentWidget()));
    // The user clicks into the window's first box, then closes it from the menu.
    for (QLineEdit *caixa : janela->findChildren<QLineEdit *>()) {
        if (caixa->isVisibleTo(janela) && caixa->isEnabled() && !caixa->isReadOnly()) {
            caixa->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    mCaixas.clear();
    QVERIFY(mFrame->Item(QStringLiteral("mnuArqFechar"))->isEnabled());
    mFrame->Item(QStringLiteral("mnuArqFechar"))->trigger();
    QTRY_VERIFY(!janela);
    QCOMPARE(mCaixas, QStringList());
}

void tst_Janelas::outroMenuComCaixaVazia()
{
    // The maintenance tool's donation box, left empty for another window.
    QPointer<QWidget> ajustes = abre(QStringLiteral("mnuFerAjuSistema"));
    QVERIFY(ajustes);
    auto *numero = ajustes->findChild<QLineEdit *>(QStringLiteral("txtDoacaoNumero"));
    QVERIFY(numero);
    mFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
    numero->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(numero->hasFocus());
    mCaixas.clear();
    QPointer<QWidget> outra = abre(QStringLiteral("mnuParTraAgencia"));
    QVERIFY(outra);
    QCOMPARE(mCaixas, QStringList());
    fecha(outra);
    // Typed and left by the user within the window: the look-up tells.
    numero->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(numero->hasFocus());
    QTest::keyClicks(numero, QStringLiteral("0"));
    QTest::keyClick(numero, Qt::Key_Tab);
    QCOMPARE(mCaixas, QStringList{QStringLiteral("Número da doação inválido!")});
    mCaixas.clear();
    fecha(ajustes);
    QCOMPARE(mCaixas, QStringList());
}

/** A modal dialog as its opener makes it, and what the opener reads of it. */
struct Dialogo
{
    std::function<QDialog *()> cria;
    std::function<QString(QDialog *)> resposta;
};
Q_DECLARE_METATYPE(Dialogo)

void tst_Janelas::dialogoPelaBarra_data()
{
    QTest::addColumn<Dialogo>("dialogo");
    QTest::addColumn<QString>("cancelar");

    const auto resultado = [](QDialog *d) { return QString::number(d->result()); };
    QTest::newRow("pesquisa de doador ou receptor") << Dialogo{[] {
        auto *d = new frmSearchDoadorDoacao;
        d->xCodigo = -1; // as the transfusion's recipient search starts it
        return d;
    }, [](QDialog *d) { return QString::number(static_cast<frmSearchDoadorDoacao *>(d)->xCodigo); }}
                                                    << QStringLiteral("botCancelar");
    QTest::newRow("pesquisa de registro") << Dialogo{[] {
        auto *d = new frmSearch;
        d->xCodigo = -1;
        return d;
    }, [](QDialog *d) { return QString::number(static_cast<frmSearch *>(d)->xCodigo); }}
                                          << QStringLiteral("cmdCancelar");
    QTest::newRow("impressão da transfusão") << Dialogo{[] { return new frmImpTransfusao; }, [](QDialog *d) {
        return QString::number(static_cast<frmImpTransfusao *>(d)->Escolha());
    }} << QStringLiteral("cmdCancelar");
    QTest::newRow("senha") << Dialogo{[] { return new frmDefineSenha; }, resultado}
                           << QStringLiteral("cmdCancelar");
    QTest::newRow("listagem") << Dialogo{[] { return new frmListagem; }, [](QDialog *d) {
        return QString::number(static_cast<frmListagem *>(d)->xCodigo) + QLatin1Char('/')
               + QString::number(d->result());
    }} << QString();
}

void tst_Janelas::dialogoPelaBarra()
{
    QFETCH(Dialogo, dialogo);
    QFETCH(QString, cancelar);
    mDesistencia.stop();

    // What Cancelar (or Escape where there is no such button) answers.
    std::unique_ptr<QDialog> porCancelar(dialogo.cria());
    porCancelar->show();
    QVERIFY(QTest::qWaitForWindowExposed(porCancelar.get()));
    if (cancelar.isEmpty()) {
        QTest::keyClick(porCancelar.get(), Qt::Key_Escape);
    } else {
        auto *botao = porCancelar->findChild<QPushButton *>(cancelar);
        QVERIFY(botao);
        botao->click();
    }
    QVERIFY(!porCancelar->isVisible());

    // The title bar's close button sends the window a close.
    std::unique_ptr<QDialog> pelaBarra(dialogo.cria());
    pelaBarra->show();
    QVERIFY(QTest::qWaitForWindowExposed(pelaBarra.get()));
    pelaBarra->close();
    QVERIFY(!pelaBarra->isVisible());
    QCOMPARE(dialogo.resposta(pelaBarra.get()), dialogo.resposta(porCancelar.get()));
    QCOMPARE(pelaBarra->result(), int(QDialog::Rejected));
    mDesistencia.start(0);
}

void tst_Janelas::pesquisaDeReceptorPelaBarra()
{
    // The new transfusion asks for its recipient until one is chosen or the
    // search is given up; closed by its title bar the search is given up.
    int vezes = 0;
    frmTraBolsa::exibeModal = [&vezes](QDialog &d) {
        ++vezes;
        d.show();
        if (vezes < 3)
            d.close();
        else
            QTest::keyClick(&d, Qt::Key_Escape); // lets a test that fails end
    };
    QPointer<QWidget> janela = abre(QStringLiteral("mnuDadLibTraBolsa"));
    frmTraBolsa::exibeModal = desiste;
    QVERIFY(janela);
    QCOMPARE(vezes, 1);
}

void tst_Janelas::esperaPeloSht()
{
    // An exchange with the state system blocks the program: the frame says
    // what it waits for, with the wait cursor, until the answer comes.
    QLabel *status = mFrame->painel(1);
    QVERIFY(status);
    const QString antes = status->text();
    const QString texto = QStringLiteral("Aguardando resposta do SHT (até 5 s)…");
    ShtHooks::espera(texto);
    QCOMPARE(status->text(), texto);
    QVERIFY(status->width() >= status->sizeHint().width());
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    ShtHooks::espera(QString());
    QCOMPARE(status->text(), antes);
    QVERIFY(!QApplication::overrideCursor());
}

void tst_Janelas::beneficiarioAposConsulta_data()
{
    QTest::addColumn<bool>("tecla");
    QTest::newRow("Ctrl+S no Beneficiário") << true;
    QTest::newRow("Arquivo > Salvar") << false;
}

// The reception as a user walks it: the Beneficiário picked from its list,
// the state system's query (Arquivo > SHTWeb) answered, and the frame given
// back by the window manager only after another window had it. With the
// focus still in the box, the save stores the donation, or says why not.
void tst_Janelas::beneficiarioAposConsulta()
{
    QFETCH(bool, tecla);
    QPointer<QWidget> janela = abre(QStringLiteral("mnuDadDoacao"));
    auto *w = qobject_cast<frmDoacao *>(janela.data());
    QVERIFY2(w, qPrintable(mCaixas.join(QLatin1Char('\n'))));
    mDesistencia.stop();
    const auto volta = qScopeGuard([this] {
        frmDoacao::exibeModal = [](QDialog &d) { d.exec(); };
        mDesistencia.start(0);
    });
    mCaixas.clear();
    const QString nome = QStringLiteral("BENEFICIARIO APOS CONSULTA ") + QString::fromLatin1(QTest::currentDataTag());
    EstradaJanelas::digitaDoador(*w, nome.toUpper(), tecla ? QStringLiteral("7654321") : QStringLiteral("7654322"));
    w->lblCDI->clear();
    // Picked from the open list, as a click does.
    DataCombo *caixa = w->dcbBeneficiario;
    caixa->setBoundText(QVariant());
    caixa->setFocus();
    caixa->showPopup();
    const int linha = caixa->findText(QStringLiteral("SEM BENEFICIARIO ESPECIFICO"));
    QVERIFY(linha >= 0);
    caixa->view()->setCurrentIndex(caixa->model()->index(linha, 0));
    QTest::keyClick(caixa->view(), Qt::Key_Return);
    QTRY_VERIFY(!caixa->view()->isVisible());
    QCOMPARE(caixa->BoundText().toInt(), 1);

    frmDoacao::exibeModal = [](QDialog &d) {
        auto *consulta = qobject_cast<frmConWSCDI *>(&d);
        QVERIFY(consulta);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        consulta->cboAvaliacao->setCurrentIndex(consulta->cboAvaliacao->findText(QStringLiteral("Apto")));
        consulta->cmdConfirmar->click();
    };
    mFrame->Item(QStringLiteral("mnuArqCDI"))->trigger();
    QCOMPARE(w->lblCDI->text(), QStringLiteral("Apto"));
    // The window manager hands the frame back later: meanwhile no window of
    // the program had the focus, and the program was inactive.
    QEvent inativo(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &inativo);
    QEvent ativo(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(qApp, &ativo);
    mFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
    caixa->setFocus();
    QTRY_VERIFY(caixa->hasFocus());
    QCOMPARE(caixa->BoundText().toInt(), 1);
    if (tecla)
        QTest::keyClick(caixa, Qt::Key_S, Qt::ControlModifier);
    else
        mFrame->Item(QStringLiteral("mnuArqSalvar"))->trigger();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
    QCOMPARE(ConexaoPrincipal()->scalar(QStringLiteral("SELECT COUNT(*) FROM DOACAO D JOIN DOADOR P ON "
                                                       "P.CODIGO=D.DOADOR WHERE P.NOME=? AND D.RECEPTOR=1"),
                                        {nome.toUpper()}).toInt(),
             1);
}

void tst_Janelas::abertaNaFrente_data()
{
    QTest::addColumn<bool>("tecla");
    QTest::newRow("pelo menu") << false;
    QTest::newRow("por F5") << true;
}

void tst_Janelas::abertaNaFrente()
{
    // Over the transfusion, processing is opened; it asks for the bag in a
    // modal box, which the user gives up.
    QFETCH(bool, tecla);
    QPointer<QWidget> transfusao = abre(QStringLiteral("mnuDadLibTraBolsa"));
    QVERIFY(transfusao);
    QMdiArea *area = mFrame->areaTrabalho();
    mFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(transfusao->parentWidget()));
    QTRY_COMPARE(area->activeSubWindow(), transfusao->parentWidget());
    PesquisaModal modal;
    PesquisaBolsaDialogo::instalar(&modal);
    if (tecla)
        QTest::keyClick(mFrame.get(), Qt::Key_F5);
    else
        mFrame->Item(QStringLiteral("mnuDadProcessamento"))->trigger();
    PesquisaBolsaDialogo::instalar(mModaisDesistidos->pesquisa());
    QCoreApplication::processEvents();
    // The window manager gives the frame back.
    mFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
    QCoreApplication::processEvents();
    QMdiSubWindow *ativa = area->activeSubWindow();
    QVERIFY(ativa);
    QCOMPARE(ativa->widget()->metaObject()->className(), "frmProcessamento");
    QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).last(), ativa);
}

void tst_Janelas::cliqueDaListaFicaNaLista()
{
    // The reception on the left, the collection on the right and active.
    QPointer<QWidget> recepcao = abre(QStringLiteral("mnuDadDoacao"));
    QPointer<QWidget> coleta = abre(QStringLiteral("mnuDadColeta"));
    QVERIFY(recepcao && coleta);
    auto *subRecepcao = qobject_cast<QMdiSubWindow *>(recepcao->parentWidget());
    auto *subColeta = qobject_cast<QMdiSubWindow *>(coleta->parentWidget());
    const QRect r = area();
    subRecepcao->setGeometry(0, 0, r.width() / 2, r.height());
    subColeta->setGeometry(r.width() / 2, 0, r.width() - r.width() / 2, r.height());
    mFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
    mFrame->areaTrabalho()->setActiveSubWindow(subColeta);
    QVERIFY(gConexao->Ativa()->Execute(
        QStringLiteral("INSERT INTO DOACAO (DOADOR, NUMERO, DATA, FASE, CATEGORIA) "
                       "SELECT FIRST 1 CODIGO, 990001, CURRENT_DATE, 'Aguardando Coleta', 'VO - Voluntário' FROM DOADOR")));

    // The waiting list double-clicked on its first row, over the reception:
    // the first click picks, the second comes when the list has closed.
    bool escolhida = false;
    frmColeta::exibeModal = [&](QDialog &d) {
        auto &lista = static_cast<frmListagem &>(d);
        d.show();
        if (!QTest::qWaitForWindowExposed(&d) || lista.grdLista1->rows() < 1)
            return;
        axgrid *grade = lista.grdLista1;
        const QPoint celula = grade->CellOrigin(1, 1) + QPoint(grade->ColWidth(1) / 2, grade->RowHeight(1) / 2);
        const QPoint alvo = subRecepcao->mapToGlobal(subRecepcao->rect().center());
        d.move(d.pos() + alvo - grade->picGrid()->mapToGlobal(celula));
        // As the window system times them: QTest spaces its clicks apart.
        const ulong t = CliqueNaTela::instante();
        const auto mouse = [&alvo](QWindow *w, QEvent::Type tipo, ulong instante) {
            CliqueNaTela::envia(w, tipo, alvo, instante);
        };
        mouse(d.windowHandle(), QEvent::MouseButtonPress, t);
        mouse(d.windowHandle(), QEvent::MouseButtonRelease, t + 50);
        escolhida = !d.isVisible() && d.result() == QDialog::Accepted;
        // The list gone, the frame is the active window again.
        mFrame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
        mouse(mFrame->windowHandle(), QEvent::MouseButtonPress, t + 150);
        mouse(mFrame->windowHandle(), QEvent::MouseButtonRelease, t + 200);
    };
    dynamic_cast<DocumentWindow *>(coleta.data())->Novo();
    frmColeta::exibeModal = desiste;
    QVERIFY(escolhida);
    QCoreApplication::processEvents();
    QCOMPARE(mFrame->areaTrabalho()->activeSubWindow(), subColeta);
    QCOMPARE(mFrame->areaTrabalho()->subWindowList(QMdiArea::StackingOrder).last(), subColeta);
}

// A search dialog double-clicked on its first row, over the reception: the
// first click picks and the search closes, and whichever of the rest of the
// double click comes when it has closed (the first click's release, the
// second press, the double click and its release) reaches no window. The
// search picks at the press on a row other than its current one, at the
// release on its current row.
void tst_Janelas::duploCliqueDaPesquisaFicaNaPesquisa_data()
{
    QTest::addColumn<bool>("linhaAtual");
    QTest::newRow("fecha ao apertar") << false;
    QTest::newRow("fecha ao soltar") << true;
}

void tst_Janelas::duploCliqueDaPesquisaFicaNaPesquisa()
{
    QFETCH(bool, linhaAtual);
    QPointer<QWidget> recepcao = abre(QStringLiteral("mnuDadDoacao"));
    QPointer<QWidget> cadastro = abre(QStringLiteral("mnuParProComSanguineo"));
    QVERIFY(recepcao && cadastro);
    auto *subRecepcao = qobject_cast<QMdiSubWindow *>(recepcao->parentWidget());
    auto *subCadastro = qobject_cast<QMdiSubWindow *>(cadastro->parentWidget());
    const QRect r = area();
    subRecepcao->setGeometry(0, 0, r.width() / 2, r.height());
    subCadastro->setGeometry(r.width() / 2, 0, r.width() - r.width() / 2, r.height());
    mFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
    mFrame->areaTrabalho()->setActiveSubWindow(subCadastro);
    const QPoint alvo = subRecepcao->mapToGlobal(subRecepcao->rect().center());

    // Whatever of the mouse reaches the reception.
    QStringList naRecepcao;
    auto *olheiro = new FiltroDeEventos(qApp, [&](QObject *alvoDoEvento, QEvent *e) {
        const QEvent::Type tipo = e->type();
        auto *w = qobject_cast<QWidget *>(alvoDoEvento);
        if (w && subRecepcao->isAncestorOf(w)
            && (tipo == QEvent::MouseButtonPress || tipo == QEvent::MouseButtonRelease
                || tipo == QEvent::MouseButtonDblClick))
            naRecepcao << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':')
                              + QString::number(int(tipo));
        return false;
    });
    const ulong t = CliqueNaTela::instante();
    int tomados = 0; // of the first click, by the search
    mDesistencia.stop();
    const ProximoModal aoAbrir([&] {
        auto *dlg = qobject_cast<frmSearch *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->txtChave->clear();
        dlg->cmdPesquisar->click();
        if (!linhaAtual)
            dlg->grdResultado->setCurrentIndex({});
        tomados = CliqueNaTela::primeiroCliqueNaPesquisa(*dlg, alvo, t);
        if (dlg->isVisible())
            dlg->reject();
    });
    mFrame->Item(QStringLiteral("mnuArqAbrir"))->trigger();
    mDesistencia.start(0);
    QVERIFY(tomados > 0);
    QVERIFY(dynamic_cast<RegisterWindow *>(cadastro.data())->codigoAtual() > 0);
    // The search gone, the frame is the active window again, and the window
    // system gives it the rest of the double click.
    mFrame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
    if (tomados == 1)
        CliqueNaTela::envia(mFrame->windowHandle(), QEvent::MouseButtonRelease, alvo, t + 50);
    CliqueNaTela::envia(mFrame->windowHandle(), QEvent::MouseButtonPress, alvo, t + 150);
    CliqueNaTela::envia(mFrame->windowHandle(), QEvent::MouseButtonRelease, alvo, t + 200);
    delete olheiro;
    QCOMPARE(naRecepcao, QStringList());
    QCOMPARE(mFrame->areaTrabalho()->activeSubWindow(), subCadastro);
    // A click long after reaches the reception, as any click does.
    CliqueNaTela::envia(mFrame->windowHandle(), QEvent::MouseButtonPress, alvo, t + 5000);
    CliqueNaTela::envia(mFrame->windowHandle(), QEvent::MouseButtonRelease, alvo, t + 5050);
    QCOMPARE(mFrame->areaTrabalho()->activeSubWindow(), subRecepcao);
}

void tst_Janelas::impressaoPelaMoldura_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("imprimir");
    for (const QString &nome : janelas()) {
        const WindowRegistry::Entry *e = WindowRegistry::find(nome);
        if (!e || e->mode == WindowRegistry::OpenMode::Modal)
            continue;
        QTest::newRow(qPrintable(nome + QStringLiteral(" Visualizar"))) << nome << false;
        QTest::newRow(qPrintable(nome + QStringLiteral(" Imprimir"))) << nome << true;
    }
}

/** A window either has a printout or has none. With one, Arquivo >
 *  Visualizar impressão and Imprimir each show something (a preview, the
 *  printer dialog or why not), as the window's own Imprimir does. Without
 *  one, the frame offers neither, by menu or toolbar, and the window's own
 *  Imprimir shows nothing. Each way on a fresh window; a print given up
 *  is recorded nowhere. */
void tst_Janelas::impressaoPelaMoldura()
{
    QFETCH(QString, nome);
    QFETCH(bool, imprimir);
    const auto efeitos = [this](const std::function<void()> &acao) {
        mCaixas.clear();
        mModais.clear();
        acao();
        return mCaixas + mModais;
    };
    DbConnection *db = gConexao->Ativa();
    const auto impressoes = [db] {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO")).toInt();
    };
    const int antes = impressoes();
    QAction *item = mFrame->Item(imprimir ? QStringLiteral("mnuArqImprimir") : QStringLiteral("mnuArqVisImpressao"));
    QAction *botao = mFrame->Botao(imprimir ? QStringLiteral("botImprimir") : QStringLiteral("botVisualizar"));

    QPointer<QWidget> janela = abre(nome);
    QVERIFY(janela);
    auto *documento = dynamic_cast<DocumentWindow *>(janela.data());
    if (!documento || !documento->oferece(DocCommand::Imprimir)) {
        QVERIFY(!item->isEnabled());
        QVERIFY(!botao->isEnabled());
        if (documento)
            QCOMPARE(efeitos([documento, imprimir] { documento->Imprimir(imprimir); }), QStringList());
        fecha(janela);
        QCOMPARE(impressoes(), antes);
        return;
    }
    // Where the window itself keeps the print off for now, the user cannot ask for it.
    if (!item->isEnabled()) {
        fecha(janela);
        return;
    }
    const QStringList pelaMoldura = efeitos([item] { item->trigger(); });
    fecha(janela);
    QVERIFY2(!pelaMoldura.isEmpty(), "the command showed nothing");

    janela = abre(nome);
    QVERIFY(janela);
    documento = dynamic_cast<DocumentWindow *>(janela.data());
    QVERIFY(documento);
    const QStringList propria = efeitos([documento, imprimir] { documento->Imprimir(imprimir); });
    fecha(janela);
    QCOMPARE(pelaMoldura, propria);
    QCOMPARE(impressoes(), antes);
}

void tst_Janelas::abasInteiras_data()
{
    QTest::addColumn<QString>("nome");
    for (const QString &nome : janelas())
        QTest::newRow(qPrintable(nome)) << nome;
}

/** Every tab of a window shows its whole caption when the window opens: none
 *  behind the bar's scroll arrows, none cut short. */
void tst_Janelas::abasInteiras()
{
    QFETCH(QString, nome);
    QPointer<QWidget> janela = abre(nome);
    QVERIFY(janela);
    QStringList cortadas;
    for (QTabBar *barra : janela->findChildren<QTabBar *>()) {
        if (!barra->isVisibleTo(janela))
            continue;
        const QFontMetrics medida(barra->font());
        for (int i = 0; i < barra->count(); ++i) {
            const QRect aba = barra->tabRect(i);
            if (!barra->rect().contains(aba) || aba.width() < medida.horizontalAdvance(barra->tabText(i)))
                cortadas << barra->tabText(i);
        }
    }
    fecha(janela);
    QCOMPARE(cortadas, QStringList());
}

QTEST_MAIN(tst_Janelas)

// A window that records which employee did the work says, as it opens and
// before anything is typed, that a user without an employee cannot be
// recorded, and where the user is linked to one; with an employee, or in a
// window that records nobody, nothing is said.
void tst_Janelas::quemFezSemFuncionario_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("registra"); // a word of what the window records; empty: nobody
    QTest::newRow("recepção") << "mnuDadDoacao" << "recepção";
    QTest::newRow("triagem") << "mnuDadTriagem" << "entrevistador";
    QTest::newRow("coleta") << "mnuDadColeta" << "coleta";
    QTest::newRow("processamento") << "mnuDadProcessamento" << "processamento";
    QTest::newRow("sorologia") << "mnuDadSorResultado" << "sorologia";
    QTest::newRow("liberação") << "mnuDadLibConfBolsa" << "conferências de liberação";
    QTest::newRow("inutilização") << "mnuDadLibInuBolsa" << "inutilização";
    QTest::newRow("componentes") << "mnuParProComSanguineo" << "";
}

void tst_Janelas::quemFezSemFuncionario()
{
    QFETCH(QString, nome);
    QFETCH(QString, registra);
    const auto comFuncionario = qScopeGuard([] { gFuncionario = 1; });
    const QString onde = QStringLiteral("Ferramentas > Manutenção de Usuários/Senhas");
    gFuncionario = 0;
    mCaixas.clear();
    QPointer<QWidget> janela = abre(nome);
    QVERIFY2(janela, qPrintable(mCaixas.join(QLatin1Char('\n'))));
    if (registra.isEmpty()) {
        QVERIFY2(mCaixas.filter(onde).isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
    } else {
        QVERIFY2(!mCaixas.isEmpty(), qPrintable(nome));
        const QString aviso = mCaixas.constFirst();
        QVERIFY2(aviso.contains(onde) && aviso.contains(registra) && aviso.contains(gUsuarioNome), qPrintable(aviso));
        QCOMPARE(mCaixas.filter(onde).size(), 1);
    }
    fecha(janela);
    gFuncionario = 1;
    mCaixas.clear();
    janela = abre(nome);
    QVERIFY(janela);
    QVERIFY2(mCaixas.filter(onde).isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
    fecha(janela);
}

#include "tst_Janelas.moc"
