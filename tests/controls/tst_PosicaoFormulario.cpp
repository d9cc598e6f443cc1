/*
 * Puts windows through a close and a reopening and compares what comes back. PosicaoFormulario
 * called with true writes the window's place, size and state to the settings store; called with
 * false it reads them into a new window of the same class. Entries are grouped under the class
 * name, as in "frmTeste/Left", and hold twips, not pixels. The store is the state the tests share:
 * initTestCase() moves it into a temporary folder, which must happen before init() empties it
 * ahead of each test.
 */
#include "controls/PosicaoFormulario.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

/** A top-level data window as the placement sees it. */
class frmTeste : public QWidget
{
    Q_OBJECT
public:
    // The tests save other figures than these, so a window still at 50, 60 with 400 x 300 shows
    // that nothing was read into it.
    frmTeste() { setGeometry(50, 60, 400, 300); }
};

/** A data window that lives in the main window's MDI area. */
class frmFilho : public QWidget
{
    Q_OBJECT
};

/** Window placement kept between runs in a settings store under a temporary
 *  folder: first opening, normal, maximised and minimised closes, MDI children. */
class tst_PosicaoFormulario : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void primeiraAberturaMantemProjeto();
    void salvaEmTwipsERestaura();
    void fechadaMaximizadaReabreMaximizada();
    void fechadaMinimizadaReabreNormal();
    void estadoDeProjetoNaoNormalIgnoraEntradas_data();
    void estadoDeProjetoNaoNormalIgnoraEntradas();
    void entradaQueNaoENumero();
    void filhoMdiRelativoAArea();

private:
    // An inch has 1440 twips, so at 96 dpi 100 pixels give 100 * 1440 / 96 = 1500. The integer
    // division cuts any fraction off, and the saved text has to match that cut value.
    static QString twips(int pixels, int dpi) { return QString::number(pixels * 1440 / dpi); }
    QTemporaryDir mDir;
};

void tst_PosicaoFormulario::initTestCase()
{
    QVERIFY(mDir.isValid());
    QStandardPaths::setTestModeEnabled(true);
    // Both formats are redirected, and before the first QSettings is built, because a path set
    // later does not reach objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mDir.path());
    QSettings s(QStringLiteral("Zelbo"), QStringLiteral("Zelbo"));
    // init() clears this store, so the run must stop here if it is not under the temporary folder:
    // when initTestCase() fails, Qt Test runs none of the test functions.
    QVERIFY2(s.fileName().startsWith(mDir.path()), qPrintable(s.fileName()));
}

void tst_PosicaoFormulario::init()
{
    // Several tests save under the same "frmTeste" group; without this, the entries of one would
    // be read by the next.
    QSettings(QStringLiteral("Zelbo"), QStringLiteral("Zelbo")).clear();
}

void tst_PosicaoFormulario::primeiraAberturaMantemProjeto()
{
    frmTeste w;
    PosicaoFormulario(&w, false);
    QCOMPARE(w.geometry(), QRect(50, 60, 400, 300));
    QCOMPARE(w.windowState(), Qt::WindowNoState);
}

void tst_PosicaoFormulario::salvaEmTwipsERestaura()
{
    QRect fechada;
    int dpiX = 0, dpiY = 0;
    {
        frmTeste w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.move(100, 120);
        w.resize(500, 350);
        // Read back from the window once it has been shown and moved, since the window system may
        // settle it elsewhere than asked. pos() counts the window frame and size() does not, so
        // the reopened window is measured with the same pair.
        fechada = QRect(w.pos(), w.size());
        dpiX = w.logicalDpiX();
        dpiY = w.logicalDpiY();
        PosicaoFormulario(&w, true);
    }
    QSettings s(QStringLiteral("Zelbo"), QStringLiteral("Zelbo"));
    QCOMPARE(s.value(QStringLiteral("frmTeste/WindowState")).toString(), QStringLiteral("0"));
    QCOMPARE(s.value(QStringLiteral("frmTeste/Left")).toString(), twips(fechada.x(), dpiX));
    QCOMPARE(s.value(QStringLiteral("frmTeste/Top")).toString(), twips(fechada.y(), dpiY));
    QCOMPARE(s.value(QStringLiteral("frmTeste/Width")).toString(), twips(500, dpiX));
    QCOMPARE(s.value(QStringLiteral("frmTeste/Height")).toString(), twips(350, dpiY));

    // Starts at its constructor's geometry, so equality with the closed window can come from the
    // stored entries alone.
    frmTeste reaberta;
    PosicaoFormulario(&reaberta, false);
    QCOMPARE(QRect(reaberta.pos(), reaberta.size()), fechada);
    QCOMPARE(reaberta.windowState(), Qt::WindowNoState);
}

void tst_PosicaoFormulario::fechadaMaximizadaReabreMaximizada()
{
    {
        frmTeste w;
        w.move(80, 90);
        w.resize(320, 240);
        PosicaoFormulario(&w, true);
    }
    {
        // The second close is at another place and maximised. It must change WindowState to 2 and
        // leave the four numbers of the first close alone, or the normal place would be lost.
        frmTeste w;
        w.move(10, 10);
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PosicaoFormulario(&w, true);
    }
    QSettings s(QStringLiteral("Zelbo"), QStringLiteral("Zelbo"));
    QCOMPARE(s.value(QStringLiteral("frmTeste/WindowState")).toString(), QStringLiteral("2"));

    frmTeste reaberta;
    PosicaoFormulario(&reaberta, false);
    QVERIFY(reaberta.windowState() & Qt::WindowMaximized);
    reaberta.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reaberta));
    // Leaving the maximised state shows which normal geometry was restored beneath it: 80, 90, 320
    // x 240 from the first close, not 10, 10 from the second. The window system resizes in its own
    // time, hence the retrying comparison.
    reaberta.showNormal();
    QTRY_COMPARE(QRect(reaberta.pos(), reaberta.size()), QRect(80, 90, 320, 240));
}

void tst_PosicaoFormulario::fechadaMinimizadaReabreNormal()
{
    // A window reopened minimised is one the user does not find: it comes
    // back normal, at its last normal place.
    {
        frmTeste w;
        w.move(70, 75);
        PosicaoFormulario(&w, true);
        w.setWindowState(Qt::WindowMinimized);
        PosicaoFormulario(&w, true);
    }
    frmTeste reaberta;
    PosicaoFormulario(&reaberta, false);
    QVERIFY(!(reaberta.windowState() & Qt::WindowMinimized));
    QCOMPARE(reaberta.pos(), QPoint(70, 75));
}

void tst_PosicaoFormulario::estadoDeProjetoNaoNormalIgnoraEntradas_data()
{
    QTest::addColumn<int>("estado");
    QTest::newRow("maximizada") << int(Qt::WindowMaximized);
    QTest::newRow("minimizada") << int(Qt::WindowMinimized);
}

void tst_PosicaoFormulario::estadoDeProjetoNaoNormalIgnoraEntradas()
{
    QFETCH(int, estado);
    {
        frmTeste w;
        w.move(200, 210);
        w.resize(100, 100);
        PosicaoFormulario(&w, true);
    }
    // Valid entries for 200, 210, 100 x 100 are in the store, but this window is already maximised
    // or minimised before the reading, and that makes the reading leave it alone.
    frmTeste w;
    w.setWindowState(Qt::WindowStates(estado));
    const QRect antes(w.pos(), w.size());
    PosicaoFormulario(&w, false);
    QCOMPARE(w.windowState(), Qt::WindowStates(estado));
    QCOMPARE(QRect(w.pos(), w.size()), antes);
    // Makes sure the rectangle compared is the constructor's size and not the saved 100 x 100;
    // otherwise the comparison above would prove nothing.
    QVERIFY(antes.width() == 400 && antes.height() == 300);
}

// Each entry is judged by itself, so a bad one does not spoil the others. At 96 dpi, "abc" leaves
// x at 50, "1500" puts y at 100, "4500,0" is read with its decimal comma as 300 pixels, the absent
// Height leaves 300, and the state "x" counts as normal.
void tst_PosicaoFormulario::entradaQueNaoENumero()
{
    QSettings s(QStringLiteral("Zelbo"), QStringLiteral("Zelbo"));
    s.setValue(QStringLiteral("frmTeste/Left"), QStringLiteral("abc"));
    s.setValue(QStringLiteral("frmTeste/Top"), QStringLiteral("1500"));
    s.setValue(QStringLiteral("frmTeste/Width"), QStringLiteral("4500,0"));
    s.setValue(QStringLiteral("frmTeste/WindowState"), QStringLiteral("x"));
    s.sync();

    frmTeste w;
    const int dpiY = w.logicalDpiY();
    const int dpiX = w.logicalDpiX();
    PosicaoFormulario(&w, false);
    QCOMPARE(w.x(), 50);
    QCOMPARE(w.y(), qRound(1500.0 * dpiY / 1440));
    QCOMPARE(w.width(), qRound(4500.0 * dpiX / 1440));
    QCOMPARE(w.height(), 300);
    QCOMPARE(w.windowState(), Qt::WindowNoState);
}

void tst_PosicaoFormulario::filhoMdiRelativoAArea()
{
    QMdiArea area;
    area.resize(1000, 800);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const int dpiX = area.logicalDpiX();
    {
        auto *filho = new frmFilho;
        QMdiSubWindow *sub = area.addSubWindow(filho);
        sub->show();
        // Set after show(), because the area gives a child a place of its own when it is shown.
        // The call below gets the inner widget, yet what must be stored is the geometry of the
        // subwindow around it, relative to the area.
        sub->setGeometry(30, 40, 300, 200);
        PosicaoFormulario(filho, true);
        sub->close();
        // The subwindow owns the widget placed in it, so this deletes filho as well.
        delete sub;
    }
    QSettings s(QStringLiteral("Zelbo"), QStringLiteral("Zelbo"));
    QCOMPARE(s.value(QStringLiteral("frmFilho/Left")).toString(), twips(30, dpiX));
    QCOMPARE(s.value(QStringLiteral("frmFilho/Width")).toString(), twips(300, dpiX));

    auto *filho = new frmFilho;
    QMdiSubWindow *sub = area.addSubWindow(filho);
    sub->show();
    PosicaoFormulario(filho, false);
    QCOMPARE(sub->geometry(), QRect(30, 40, 300, 200));

    sub->showMaximized();
    PosicaoFormulario(filho, true);
    // The same QSettings object can be asked again: within one process it sees what other objects
    // wrote to the same store. Left must still be the 30 pixels from before maximising.
    QCOMPARE(s.value(QStringLiteral("frmFilho/WindowState")).toString(), QStringLiteral("2"));
    QCOMPARE(s.value(QStringLiteral("frmFilho/Left")).toString(), twips(30, dpiX));

    auto *outro = new frmFilho;
    QMdiSubWindow *sub2 = area.addSubWindow(outro);
    sub2->show();
    PosicaoFormulario(outro, false);
    QVERIFY(sub2->isMaximized());
}

QTEST_MAIN(tst_PosicaoFormulario)
#include "tst_PosicaoFormulario.moc"
