#include "app/MdiArea.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"

#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/Congelado.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/ModaisDesistidos.h"
#include "tests/support/Piloto.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// How long the server stays frozen before it runs again by itself: far
// beyond the seconds of silence after which it is given up, so that an
// opening that ended before it did not wait for the server; and short
// enough that an opening that waits for it still ends the test.
constexpr int kCongeladoMs = 90 * 1000;

} // namespace

/** Every window the frame's menu opens, opened while the server does not
 *  answer (its process frozen, as a hung machine): a window whose opening
 *  reads the database shows the wait at once (the connection's wait box,
 *  with Cancelar), gives up once the server has said nothing for
 *  DbConnection::MudoMs whatever the INI's bounds (here an hour), before the
 *  server runs again, and the action is told in one box as not done; the
 *  window does not open blank. One that reads nothing as it opens opens,
 *  with no wait and no box. Through a Firebird server of the test's own;
 *  the windows split in parts by ZELBO_PARTE=i/n (tests/CMakeLists.txt). */
class tst_AberturaSemResposta : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void esperaVistaEDesiste_data();
    void esperaVistaEDesiste();
    void cancelarDesisteDaEspera();

private:
    /** What the user does, then the thread back in its event loop: the
     *  boxes it showed. */
    QStringList acao(const std::function<void()> &faz);
    int abertas() const;

    TestEnv::ShtAmbiente mAmb;
    std::unique_ptr<frmMain> mFrame;
    TestEnv::CaixasRespondidas mCaixas;
    std::unique_ptr<ModaisDesistidos> mModaisDesistidos;
    // The modal windows that showed, but for the wait's, each closed.
    QStringList mModais;
    QPointer<QWidget> mUltimoModal;
    bool mEsperaVista = false;
    bool mCancelaEspera = false; // the wait's Cancelar clicked as it shows
    QTimer mVigia;
};

QStringList tst_AberturaSemResposta::acao(const std::function<void()> &faz)
{
    mCaixas.captura();
    faz();
    QCoreApplication::processEvents();
    Mensagens::setHook({});
    return mCaixas.textos();
}

int tst_AberturaSemResposta::abertas() const
{
    int n = 0;
    for (QMdiSubWindow *sub : mFrame->areaTrabalho()->subWindowList())
        n += sub->isVisible() ? 1 : 0;
    return n;
}

void tst_AberturaSemResposta::initTestCase()
{
    if (!TestEnv::ServidorFirebird::disponivel())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QString erro;
    QVERIFY2(mAmb.preparar(&erro, true), qPrintable(erro));
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    // Neither of the INI's bounds ends a wait before the server runs again.
    const QString ini = gConexao->parSist().fileName();
    QVERIFY(IniFile::setValue(ini, IniKeys::MainServer, IniKeys::StatementTimeout, QStringLiteral("3600")));
    QVERIFY(IniFile::setValue(ini, IniKeys::MainServer, IniKeys::ConnectTimeout, QStringLiteral("3600")));
    QVERIFY(gConexao->Abrir(QStringLiteral("Prod")));
    QCOMPARE(gConexao->Ativa()->params().statementTimeout, 3600);

    mModaisDesistidos = std::make_unique<ModaisDesistidos>();
    // The wait's box goes by itself; any other modal window is closed, as a
    // user who gives up, and named.
    connect(&mVigia, &QTimer::timeout, this, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (!Piloto::ePasso(modal)) {
            mEsperaVista = true;
            if (mCancelaEspera)
                if (auto *cancelar = modal->findChild<QPushButton *>())
                    QTest::mouseClick(cancelar, Qt::LeftButton);
            return;
        }
        if (modal != mUltimoModal) {
            mUltimoModal = modal;
            mModais << QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(':') + modal->windowTitle();
        }
        Piloto::fecha(modal);
    });
    mVigia.start(5);

    mFrame = std::make_unique<frmMain>();
    mFrame->setLeitorIni([](const QString &, const QString &) { return QString(); });
    // Every right on every item.
    for (const QString &nome : mFrame->nomesItens())
        gPermissao->Add(nome, true, true, true, true, true, nome);
    mFrame->Load();
    mFrame->show();
}

void tst_AberturaSemResposta::cleanupTestCase()
{
    mVigia.stop();
    if (mFrame) {
        mFrame->setSemConfirmacao(true);
        mFrame->close();
        mFrame.reset();
    }
    mModaisDesistidos.reset();
    Mensagens::setHook({});
    gPermissao.reset();
}

void tst_AberturaSemResposta::cleanup()
{
    if (!mFrame)
        return;
    for (QMdiSubWindow *sub : mFrame->areaTrabalho()->subWindowList()) {
        QPointer<QMdiSubWindow> s(sub);
        sub->close();
        if (s && s->isVisible())
            delete s.data();
    }
    QCoreApplication::processEvents();
}

void tst_AberturaSemResposta::esperaVistaEDesiste_data()
{
    QTest::addColumn<QString>("nome");
    // ZELBO_PARTE=i/n keeps every n-th window from the i-th: each opening
    // waits its seconds of silence, and CTest runs the parts side by side.
    const QStringList parte = qEnvironmentVariable("ZELBO_PARTE").split(QLatin1Char('/'));
    const int n = parte.size() == 2 ? parte.at(1).toInt() : 1;
    const int i = parte.size() == 2 ? parte.at(0).toInt() : 0;
    QVERIFY(n >= 1 && i >= 0 && i < n);
    int k = 0;
    for (const QString &nome : mFrame->nomesItens()) {
        const WindowRegistry::Entry *e = WindowRegistry::find(nome);
        if (e && e->factory && k++ % n == i)
            QTest::newRow(qPrintable(nome)) << nome;
    }
}

void tst_AberturaSemResposta::esperaVistaEDesiste()
{
    QFETCH(QString, nome);
    TestEnv::ServidorFirebird *servidor = mAmb.servidorFirebird();
    // The server answers before it stops: the connection the last opening
    // lost is made again.
    QStringList caixas = acao([] { gConexao->Ativa()->scalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE")); });
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QStringLiteral("\n----\n"))));
    const int antes = abertas();
    mEsperaVista = false;
    mModais.clear();
    mUltimoModal.clear();

    bool abriu = false;
    bool aindaCongelado = false;
    {
        TestEnv::Congelado congelado(servidor->pid(), kCongeladoMs);
        caixas = acao([&] { abriu = mFrame->abre(nome); });
        aindaCongelado = !congelado.sozinho();
    }
    const QString relato = QStringLiteral("opened: %1, wait shown: %2, boxes:\n%3\nmodal windows: %4")
                               .arg(abriu)
                               .arg(mEsperaVista)
                               .arg(caixas.join(QStringLiteral("\n----\n")), mModais.join(QStringLiteral(", ")));
    QVERIFY2(aindaCongelado, qPrintable(QStringLiteral("waited for the server to run again; ") + relato));
    const bool modal = WindowRegistry::find(nome)->mode == WindowRegistry::OpenMode::Modal;
    if (abriu && !mEsperaVista && caixas.isEmpty()) {
        // It reads nothing as it opens: it is there (a modal one closed).
        QVERIFY2(modal ? mModais.size() == 1 : abertas() == antes + 1 && mModais.isEmpty(), qPrintable(relato));
        return;
    }
    QVERIFY2(mEsperaVista, qPrintable(relato));
    QVERIFY2(caixas.size() == 1 && caixas.constFirst().contains(QStringLiteral("não foi feito")), qPrintable(relato));
    QVERIFY2(!abriu && abertas() == antes && mModais.isEmpty(), qPrintable(relato));
}

/** The wait's Cancelar gives the opening up at once: the server not
 *  waited for any longer, the window not opened, and one box saying that
 *  the wait was cancelled and nothing was done. */
void tst_AberturaSemResposta::cancelarDesisteDaEspera()
{
    if (!qEnvironmentVariable("ZELBO_PARTE", QStringLiteral("0/1")).startsWith(QLatin1String("0/")))
        QSKIP("in the first part only");
    TestEnv::ServidorFirebird *servidor = mAmb.servidorFirebird();
    QStringList caixas = acao([] { gConexao->Ativa()->scalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE")); });
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QStringLiteral("\n----\n"))));
    const int antes = abertas();
    mEsperaVista = false;
    mCancelaEspera = true;
    bool abriu = true;
    bool aindaCongelado = false;
    {
        TestEnv::Congelado congelado(servidor->pid(), kCongeladoMs);
        caixas = acao([&] { abriu = mFrame->abre(QStringLiteral("mnuDadProcessamento")); });
        aindaCongelado = !congelado.sozinho();
    }
    mCancelaEspera = false;
    const QString todas = caixas.join(QStringLiteral("\n----\n"));
    QVERIFY2(aindaCongelado && mEsperaVista, qPrintable(todas));
    QVERIFY2(caixas.size() == 1 && caixas.constFirst().contains(QStringLiteral("cancelada"))
                 && caixas.constFirst().contains(QStringLiteral("não foi feito")),
             qPrintable(todas));
    QVERIFY(!abriu);
    QCOMPARE(abertas(), antes);
}

QTEST_MAIN(tst_AberturaSemResposta)
#include "tst_AberturaSemResposta.moc"
