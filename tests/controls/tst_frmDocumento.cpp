#include "controls/frmDocumento.h"

#include <QAction>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QTest>

/** The viewer of a word-processor document's pages. */
class tst_frmDocumento : public QObject
{
    Q_OBJECT
private:
    static constexpr int Dpi = 96;

    /** Pages of A4 drawn at Dpi, each with its number. */
    static QList<QImage> paginas(int quantas)
    {
        QList<QImage> lista;
        for (int i = 1; i <= quantas; ++i) {
            QImage pagina(794, 1123, QImage::Format_Grayscale8);
            pagina.fill(Qt::white);
            QPainter pintor(&pagina);
            pintor.drawText(QRect(0, 0, pagina.width(), 200), Qt::AlignCenter, QString::number(i));
            lista << pagina;
        }
        return lista;
    }

private slots:
    /** The document opens at its first page, its top in view, whatever size
     *  the window has when shown and whatever size a window manager gives it
     *  later (a maximised window is sized after it shows). */
    void abreNoTopoDaPrimeiraPagina_data()
    {
        QTest::addColumn<int>("quantas");
        QTest::addColumn<QSize>("mostrada"); // invalid: maximised
        QTest::addColumn<QSize>("depois");   // invalid: left as shown
        QTest::newRow("many pages, maximised") << 40 << QSize() << QSize();
        QTest::newRow("many pages, small") << 40 << QSize(500, 380) << QSize();
        QTest::newRow("many pages, grown after showing") << 40 << QSize(500, 380) << QSize(1300, 1000);
        QTest::newRow("one page, grown after showing") << 1 << QSize(500, 380) << QSize(1300, 1000);
    }

    void abreNoTopoDaPrimeiraPagina()
    {
        QFETCH(int, quantas);
        QFETCH(QSize, mostrada);
        QFETCH(QSize, depois);
        // As frmDocumento::mostra does: the pages first, then the window shown.
        frmDocumento visor;
        visor.setPaginas(paginas(quantas), Dpi);
        if (mostrada.isValid()) {
            visor.setWindowState(Qt::WindowNoState);
            visor.resize(mostrada);
        }
        visor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&visor));
        if (depois.isValid()) {
            visor.resize(depois);
            QCoreApplication::processEvents();
        }
        auto *vista = visor.CRViewer1->findChild<QGraphicsView *>();
        QVERIFY(vista);
        QCOMPARE(visor.CRViewer1->pageCount(), quantas);
        QCOMPARE(visor.CRViewer1->currentPage(), 1);
        QCOMPARE(vista->verticalScrollBar()->value(), vista->verticalScrollBar()->minimum());
    }

    /** Once the user turns a page, the view stays where he took it. */
    void paginaVistaFicaAoRedimensionar()
    {
        frmDocumento visor;
        visor.setPaginas(paginas(40), Dpi);
        visor.setWindowState(Qt::WindowNoState);
        visor.resize(600, 450);
        visor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&visor));
        QAction *proxima = nullptr;
        for (QAction *a : visor.findChildren<QAction *>())
            if (a->text() == QStringLiteral("Próxima página"))
                proxima = a;
        QVERIFY(proxima);
        proxima->trigger();
        QCOMPARE(visor.CRViewer1->currentPage(), 2);
        visor.resize(1000, 800);
        QCoreApplication::processEvents();
        QCOMPARE(visor.CRViewer1->currentPage(), 2);
    }
};

QTEST_MAIN(tst_frmDocumento)
#include "tst_frmDocumento.moc"
