#include "app/frmMain.h"
#include "controls/axgrid.h"
#include "release/frmEstoque.h"
#include "release/frmSorResultado.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/app/MolduraDeTeste.h"
#include "tests/support/DemoAberto.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

/** The windows a site's smallest screen, 1366 × 768, showed cut: the
 *  serology of a panel of eleven exams, the stock in both views and the
 *  analysis dashboards, each opened in the real frame (maximised in the work
 *  area a panel leaves) with a desktop's letters, and looked at as a user
 *  would: every exam row, every blood type, the frame's menu in reach. */
class tst_TelaPequena : public QObject
{
    Q_OBJECT
public:
    /** Offscreen, a screen of 1366 × 768. */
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
    void initTestCase()
    {
        const QString falha = mDemo.abre(false);
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
        // The letters of a desktop's, larger than the test platform's own.
        QFont desktop = QApplication::font();
        desktop.setPointSizeF(11);
        QApplication::setFont(desktop);
        gUnidade = 1;
        gUsuario = 1;
        gFuncionario = 1;
        gPermissao = std::make_unique<Permissao>();
        Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &texto,
                                  QMessageBox::StandardButtons) {
            mCaixas << texto;
            return QMessageBox::Ok;
        });
        mFrame = std::make_unique<frmMain>();
        gModo = QStringLiteral("Prod");
        QVERIFY(TestEnv::carregaMoldura(*mFrame));
    }

    void cleanupTestCase()
    {
        TestEnv::fechaMoldura(mFrame);
        Mensagens::setHook({});
        gPermissao.reset();
        mDemo.fecha();
    }

    void cleanup() { QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n')))); }

    // A panel of eleven exams conferred, the window as it opens and
    // maximised: the grid shows every exam, none behind its own scroll bars.
    void sorologiaDeOnzeExames_data()
    {
        QTest::addColumn<bool>("maximizada");
        QTest::newRow("como abre") << false;
        QTest::newRow("maximizada") << true;
    }
    void sorologiaDeOnzeExames()
    {
        QFETCH(bool, maximizada);
        DbConnection *db = gConexao->Ativa();
        const auto volta = qScopeGuard([db] { db->Execute(QStringLiteral("DELETE FROM EXAME WHERE CODIGO IN (40, 41)")); });
        for (int codigo : {40, 41})
            QVERIFY2(db->Execute(QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, SITUACAO) "
                                                "VALUES (?, ?, ?, 'Ativo')"),
                                 {codigo, codigo, QStringLiteral("Exame da unidade %1").arg(codigo)}),
                     qPrintable(db->lastError()));
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM EXAME WHERE SITUACAO='Ativo'")).toInt(), 11);
        const int doacao = db->scalar(QStringLiteral("SELECT MIN(CODIGO) FROM DOACAO WHERE FASE='Aguardando "
                                                     "conferência' AND DIGITADOR<>?"),
                                      {gFuncionario})
                               .toInt();
        QVERIFY(doacao > 0);
        auto *w = new frmSorResultado;
        QMdiSubWindow *sub = mFrame->adicionaFilho(w);
        QVERIFY(sub);
        if (maximizada)
            sub->showMaximized();
        w->CarregaDoacao(doacao);
        QCoreApplication::processEvents();
        QVERIFY(w->cmdConferir->isEnabled());
        axgrid *g = w->axgResultados;
        QCOMPARE(g->rows(), 11);
        // The last exam's row ends above the grid's own horizontal bar, and
        // the grid needs no vertical one.
        bool fora = false;
        const int fundo = g->CellOrigin(g->rows(), 1, &fora).y() + g->RowHeight(g->rows());
        const QScrollBar *deitada = g->scrHorizontal();
        const int vista = g->viewport()->height() - (deitada->isVisible() ? deitada->height() : 0);
        QVERIFY2(!fora && fundo <= vista && !g->scrVertical()->isVisible(),
                 qPrintable(QStringLiteral("the last exam ends at %1 px, the grid shows %2 px%3 (window %4x%5)")
                                .arg(fundo).arg(vista)
                                .arg(g->scrVertical()->isVisible() ? QStringLiteral(" and scrolls") : QString())
                                .arg(sub->width()).arg(sub->height())));
        // Nor is the grid itself cut by the window: it lies whole inside
        // what the sub-window shows, scrolled or not.
        const QRect naJanela(g->mapTo(sub, QPoint(0, 0)), g->size());
        QVERIFY2(sub->contentsRect().contains(naJanela) || w->findChild<QScrollArea *>(QStringLiteral("rolagemJanela")),
                 qPrintable(QStringLiteral("grid at %1,%2 %3x%4").arg(naJanela.x()).arg(naJanela.y())
                                .arg(naJanela.width()).arg(naJanela.height())));
        TestEnv::fechaJanela(w);
    }

    // The stock in both views, from the frame's menu: a window the user may
    // size, on the screen, showing every blood type (AB included) without
    // scrolling sideways.
    void estoque_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("visual") << "mnuArqEstoque";
        QTest::newRow("tabela") << "mnuFerEstHemocomponentes";
    }
    void estoque()
    {
        QFETCH(QString, item);
        QStringList falhas;
        ProximoModal olha([&] {
            auto *e = qobject_cast<frmEstoque *>(QApplication::activeModalWidget());
            if (!e) {
                falhas << QStringLiteral("no stock window");
                return;
            }
            const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
            if (!tela.contains(e->frameGeometry()))
                falhas << QStringLiteral("off the screen");
            if (e->minimumSize() == e->maximumSize())
                falhas << QStringLiteral("fixed at %1x%2").arg(e->width()).arg(e->height());
            if (e->TipoVisual) {
                for (int tipo : {41, 42}) {
                    QLabel *pic = e->picEstoque.value(tipo);
                    const QRect r(pic->mapTo(e, QPoint(0, 0)), pic->size());
                    if (!pic->isVisibleTo(e) || !e->rect().contains(r))
                        falhas << QStringLiteral("type %1 not shown whole").arg(tipo);
                }
            } else {
                QTableWidget *t = e->dbgEstoque;
                const QRect naJanela(t->mapTo(e, QPoint(0, 0)), t->size());
                if (!e->rect().contains(naJanela))
                    falhas << QStringLiteral("table at %1,%2 %3x%4 cut by the window %5x%6")
                                  .arg(naJanela.x()).arg(naJanela.y()).arg(naJanela.width()).arg(naJanela.height())
                                  .arg(e->width()).arg(e->height());
                if (t->horizontalScrollBar()->maximum() > 0)
                    falhas << QStringLiteral("table scrolls %1 px sideways").arg(t->horizontalScrollBar()->maximum());
                for (int c = 0; c < t->columnCount(); ++c) {
                    if (t->isColumnHidden(c))
                        continue;
                    const int fim = t->horizontalHeader()->sectionViewportPosition(c) + t->columnWidth(c);
                    if (fim > t->viewport()->width())
                        falhas << QStringLiteral("column %1 cut").arg(t->horizontalHeaderItem(c)->text());
                }
            }
            e->close();
        });
        QAction *acao = mFrame->Item(item);
        QVERIFY(acao && acao->isEnabled());
        acao->trigger();
        QVERIFY(olha.viu());
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QStringLiteral("; "))));
    }

    // The analysis dashboards open as a window over the frame, not over the
    // whole screen: the frame's menu stays in sight.
    void analiseDeInformacoes()
    {
        QStringList falhas;
        ProximoModal olha([&] {
            QWidget *d = QApplication::activeModalWidget();
            if (!d || d->objectName() != QLatin1String("frmAnaInformacoes")) {
                falhas << QStringLiteral("no analysis window");
                return;
            }
            if (d->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
                falhas << QStringLiteral("maximised");
            const QRect menu(mFrame->menuBar()->mapToGlobal(QPoint(0, 0)), mFrame->menuBar()->size());
            if (d->frameGeometry().intersects(menu))
                falhas << QStringLiteral("over the frame's menu");
            if (!QGuiApplication::primaryScreen()->availableGeometry().contains(d->frameGeometry()))
                falhas << QStringLiteral("off the screen");
            if (!d->rect().contains(d->childrenRect()))
                falhas << QStringLiteral("its contents cut");
            d->close();
        });
        QAction *acao = mFrame->Item(QStringLiteral("mnuFerAnaInformacoes"));
        QVERIFY(acao && acao->isEnabled());
        acao->trigger();
        QVERIFY(olha.viu());
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QStringLiteral("; "))));
    }

private:
    TestEnv::DemoAberto mDemo;
    std::unique_ptr<frmMain> mFrame;
    QStringList mCaixas;
};

QTEST_MAIN(tst_TelaPequena)
#include "tst_TelaPequena.moc"
