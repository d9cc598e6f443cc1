/*
 * Gives valid and invalid date pairs to three windows that share the base frmPeriodo, and checks
 * how each answers: the message, its title and icon, and the control left with the focus. Message
 * boxes go to a log captured before each test and released after it, so tests can count them. Two
 * further tests check how the chosen module changes the statistics window, in its caption and its
 * month box. The last opens five window variants in an MDI area and presses Escape in one control
 * after another, expecting the frame to close and no message to appear.
 */
#include "reports/frmEstIntDatas.h"
#include "reports/frmLisIntDatas.h"
#include "reports/frmLivro2.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <memory>

/** The period checks of the three period windows: which message a wrong
 *  period gives, and where the focus is afterwards; Escape closes each of
 *  them with its frame. No query runs. */
class tst_Periodo : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row too, and cleanup also after a failure,
    // so each row starts its own capture and gives it back.
    void init() { mLog.capture(); }
    void cleanup() { mLog.release(); }

    // Six periods for three windows give 18 rows. With a wrong period the focus starts in the
    // field the books window is expected to leave, so that its move can be seen: for an empty end
    // it waits in the start field, the books window must take it to the end field, and the other
    // two must leave it where it was.
    void confere_data()
    {
        QTest::addColumn<int>("janela");      // 0 statistics, 1 books, 2 listings
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<QString>("final_");
        QTest::addColumn<QString>("focoAntes");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("focoDepois");

        const QString ini = QStringLiteral("mskDataInicial"), fim = QStringLiteral("mskDataFinal");
        const QString semDados = QStringLiteral(
            "Não foi possível buscar dados para o relatório! Verifique com o administrador do sistema!");
        struct Caso { const char *nome; QString de, ate; };
        // Both ends are missing, yet the message expected is the one about the start, so the start
        // has to be checked first.
        const Caso vazio{"empty", QString(), QString()};
        // 31 February has the full form of a date without being one, and the valid end date leaves
        // the start as the only cause.
        const Caso inicialInvalida{"start 31/02", QStringLiteral("31/02/2010"), QStringLiteral("01/03/2010")};
        const Caso finalVazia{"end empty", QStringLiteral("01/03/2010"), QString()};
        const Caso finalParcial{"end in part", QStringLiteral("01/03/2010"), QStringLiteral("01/03/20")};
        const Caso invertido{"inverted", QStringLiteral("02/03/2010"), QStringLiteral("01/03/2010")};
        const Caso igual{"equal", QStringLiteral("01/03/2010"), QStringLiteral("01/03/2010")};

        for (int j = 0; j < 3; ++j) {
            const char *nome = j == 0 ? "statistics" : j == 1 ? "books" : "listings";
            const bool livro = j == 1;
            // Adds one row named after window and case, such as "books: inverted", with the
            // window's number j as its first column.
            auto linha = [&](const Caso &c, const QString &antes, const QString &msg, const QString &depois) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(nome), QLatin1String(c.nome))))
                    << j << c.de << c.ate << antes << msg << depois;
            };
            linha(vazio, fim, QStringLiteral("Data inicial inválida!"), livro ? ini : fim);
            linha(inicialInvalida, fim, QStringLiteral("Data inicial inválida!"), livro ? ini : fim);
            linha(finalVazia, ini, QStringLiteral("Data final inválida!"), livro ? fim : ini);
            linha(finalParcial, ini, QStringLiteral("Data final inválida!"), livro ? fim : ini);
            // The books window words this message its own way, "data" where the others say
            // "datas", so the text expected depends on the window.
            linha(invertido, ini,
                  livro ? QStringLiteral("Intervalo de data inválido!") : QStringLiteral("Intervalo de datas inválido!"),
                  livro ? fim : ini);
            // One day is a period: the window goes on (a statistics window
            // without a statistic then says it has nothing to fetch).
            linha(igual, ini, j == 0 ? semDados : QString(), ini);
        }
    }

    void confere()
    {
        QFETCH(int, janela);
        QFETCH(QString, inicial);
        QFETCH(QString, final_);
        QFETCH(QString, focoAntes);
        QFETCH(QString, mensagem);
        QFETCH(QString, focoDepois);

        std::unique_ptr<frmPeriodo> w;
        if (janela == 0) {
            auto *e = new frmEstIntDatas;
            // A module without a statistic, so a valid period ends in a message and not in a
            // query.
            e->setModulo(QStringLiteral("mnuFerEstColTipDoador"));
            w.reset(e);
        } else if (janela == 1) {
            w.reset(new frmLivro2);
        } else {
            w.reset(new frmLisIntDatas);
        }
        w->setGuardaPosicao(false);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->mskDataInicial->setText(inicial);
        w->mskDataFinal->setText(final_);
        w->findChild<QLineEdit *>(focoAntes)->setFocus();
        // The focus must have arrived before printing starts, or the last comparison would tell
        // nothing about what Imprimir did with it.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), focoAntes);

        w->Imprimir(false);

        // Refused or accepted, the request must be over once Imprimir returns.
        QVERIFY(!w->executando());
        // An accepted period leaves the log empty; otherwise there is exactly one message.
        QCOMPARE(mLog.size(), mensagem.isEmpty() ? 0 : 1);
        if (!mensagem.isEmpty()) {
            QCOMPARE(mLog.first().text, mensagem);
            QCOMPARE(mLog.first().title, w->windowTitle());
            QCOMPARE(mLog.first().icon, QMessageBox::Information);
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), focoDepois);
    }

    void legendaSemEstatistica()
    {
        // One window receives two modules in turn: the first has no statistic and leaves the
        // general caption, the second must replace it.
        frmEstIntDatas w;
        w.setModulo(QStringLiteral("mnuFerEstColTipDoador"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Listagem de Intervalos de Data"));
        w.setModulo(QStringLiteral("mnuFerEstProHemInutilizados"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Estatística: HEMOCOMPONENTES INUTILIZADOS"));
        // The window is never shown here, so isVisible would be false whatever the state of the
        // box; isHidden tells whether the box itself was hidden.
        QVERIFY(w.chkMes->isHidden());
        QCOMPARE(w.chkMes->text(), QStringLiteral("Agrupar os meses"));
        QCOMPARE(w.chavePermissao(), QStringLiteral("mnuFerEstProHemInutilizados"));
    }

    /** "Agrupar os meses" is offered only where grouping by month changes
     *  the statistic: not where its one statement or its one layout ignores it. */
    void caixaDosMeses_data()
    {
        QTest::addColumn<QString>("modulo");
        QTest::addColumn<bool>("oferecida");
        QTest::newRow("gender, per day or month") << "mnuFerEstColGenDoadores" << true;
        QTest::newRow("bag type, two layout files") << "mnuFerEstColTipBolsa" << true;
        QTest::newRow("kind of donation, one statement") << "mnuFerEstColTipDoacao" << false;
        QTest::newRow("discarded, one layout file") << "mnuFerEstProHemInutilizados" << false;
    }

    void caixaDosMeses()
    {
        QFETCH(QString, modulo);
        QFETCH(bool, oferecida);
        frmEstIntDatas w;
        w.setGuardaPosicao(false);
        w.setModulo(modulo);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // isVisible is true only when the parents are shown too, which is why the window is shown
        // and awaited first.
        QCOMPARE(w.chkMes->isVisible(), oferecida);
    }

    /** Escape, pressed where the window puts the focus when it opens and in
     *  each of its controls, closes the frame's sub-window with the window,
     *  never the window alone inside an empty frame. */
    void escapeFecha_data()
    {
        // Numbers 3 and 4 are second variants of windows 0 and 1, not further classes: another
        // module and another book, which bring other controls into play.
        QTest::addColumn<int>("janela");
        QTest::newRow("statistics") << 0;
        QTest::newRow("statistics by month") << 3;
        QTest::newRow("books") << 1;
        QTest::newRow("transfusion book") << 4;
        QTest::newRow("listings") << 2;
    }

    void escapeFecha()
    {
        QFETCH(int, janela);
        const auto cria = [janela]() -> frmPeriodo * {
            // Variant 3 uses a module for which caixaDosMeses expects the month box, so that box
            // can be among the controls tried.
            if (janela == 0 || janela == 3) {
                auto *e = new frmEstIntDatas;
                e->setModulo(janela == 0 ? QStringLiteral("mnuFerEstColTipDoador")
                                         : QStringLiteral("mnuFerEstColGenDoadores"));
                return e;
            }
            if (janela == 1 || janela == 4) {
                auto *l = new frmLivro2;
                if (janela == 4) {
                    // Made visible so that the controls it holds, if any, are not passed over by
                    // the visibility check below.
                    l->fraLivros->setVisible(true);
                    l->setLivro(QStringLiteral("Transfusão"));
                } else {
                    l->setLivro(QStringLiteral("Coleta"));
                }
                return l;
            }
            return new frmLisIntDatas;
        };
        // An empty name stands for the control the window gives the focus.
        QStringList controles{QString()};
        {
            const std::unique_ptr<frmPeriodo> w(cria());
            for (const QWidget *c : w->findChildren<QWidget *>())
                if ((c->focusPolicy() & Qt::TabFocus) && !c->objectName().isEmpty() && !c->focusProxy())
                    controles << c->objectName();
        }
        // Without this check a search that found nothing would leave only the opening focus to
        // try, and the test would still pass.
        QVERIFY(controles.contains(QStringLiteral("mskDataFinal")));
        for (const QString &controle : std::as_const(controles)) {
            QMdiArea area;
            frmPeriodo *w = cria();
            w->setGuardaPosicao(false);
            w->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<QMdiSubWindow> moldura = area.addSubWindow(w);
            moldura->setAttribute(Qt::WA_DeleteOnClose);
            area.show();
            moldura->show();
            area.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&area));
            if (!controle.isEmpty()) {
                auto *alvo = w->findChild<QWidget *>(controle);
                QVERIFY(alvo);
                // isVisibleTo looks only at the widgets between the control and w, so it does not
                // depend on the area being on screen.
                if (!alvo->isVisibleTo(w) || !alvo->isEnabled())
                    continue;
                alvo->setFocus();
            }
            QWidget *foco = QApplication::focusWidget();
            // The key is sent to the focused widget, so that widget must lie inside the window
            // under test.
            QVERIFY2(foco && w->isAncestorOf(foco), qPrintable(controle));
            const QString nome = controle.isEmpty() ? QStringLiteral("opening focus ") + foco->metaObject()->className()
                                                    : controle;
            QTest::keyClick(foco, Qt::Key_Escape);
            QVERIFY2(TestEnv::ate([&] { return moldura.isNull() || !moldura->isVisible(); }),
                     qPrintable(nome));
            // Leaving a field by Escape must not raise a period message on the way out.
            QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
        }
    }

private:
    TestEnv::MessageLog mLog;
};

// QTEST_MAIN supplies a main with a QApplication, which the widgets need before any of them is
// built.
QTEST_MAIN(tst_Periodo)
#include "tst_Periodo.moc"
