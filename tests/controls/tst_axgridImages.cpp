#include "controls/axgrid.h"

#include <QDir>
#include <QImage>
#include <QtTest>

/** What the grid paints: a few views compared with stored pictures (made
 *  again with ZELBO_UPDATE_GOLDEN=1), plus pixel checks that hold whatever
 *  the fonts look like. */
class tst_axgridImages : public QObject
{
    Q_OBJECT

private:
    static QString goldenPath(const QString &name)
    {
        const QString src = qEnvironmentVariable("ZELBO_SOURCE_DIR", QStringLiteral(ZELBO_SOURCE_DIR));
        return QDir(src).filePath(QStringLiteral("tests/controls/data/%1.png").arg(name));
    }

    /** Compares with the stored picture: a pixel differs when a channel is
     *  off by more than 40; up to 1% of the pixels may differ (text edges). */
    static void compareGolden(const QImage &shot, const QString &name)
    {
        const QString path = goldenPath(name);
        if (qEnvironmentVariable("ZELBO_UPDATE_GOLDEN") == QLatin1String("1")) {
            QVERIFY2(shot.save(path), qPrintable(path));
            return;
        }
        QImage ref(path);
        QVERIFY2(!ref.isNull(), qPrintable(QStringLiteral("missing picture %1").arg(path)));
        ref = ref.convertToFormat(QImage::Format_RGB32);
        const QImage img = shot.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.size(), ref.size());
        qint64 differing = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb a = img.pixel(x, y);
                const QRgb b = ref.pixel(x, y);
                if (qAbs(qRed(a) - qRed(b)) > 40 || qAbs(qGreen(a) - qGreen(b)) > 40
                    || qAbs(qBlue(a) - qBlue(b)) > 40)
                    ++differing;
            }
        }
        const qint64 allowed = qint64(img.width()) * img.height() / 100;
        QVERIFY2(differing <= allowed,
                 qPrintable(QStringLiteral("%1: %2 pixels differ (at most %3)").arg(name).arg(differing).arg(allowed)));
    }

    static QImage shoot(axgrid &g)
    {
        g.Refresh();
        return g.picGrid()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static void setUp(axgrid &g)
    {
        g.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        g.resize(260, 110);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
    }

private slots:
    void checkBoxes();
    void pressedHeaders();
    void wordBrokenRow();
    void numeroMostraInteiro();
    void selectionBlock();
    void redrawOffKeepsPicture();
};

void tst_axgridImages::checkBoxes()
{
    axgrid g;
    setUp(g);
    g.AutoSetup(3, 2, true, true, QStringLiteral("Marcado|Texto"));
    g.setColWidth(1, 70);
    g.setColMask(1, 4);
    g.setTextMatrix(1, 1, QStringLiteral("1"));
    g.setTextMatrix(2, 1, QStringLiteral("0"));
    g.setTextMatrix(3, 1, QString());
    g.setTextMatrix(1, 2, QStringLiteral("texto"));
    g.setRow(3);
    g.setCol(2);
    const QImage shot = shoot(g);
    compareGolden(shot, QStringLiteral("axgrid-checkbox"));

    // Ticked and unticked boxes differ; "0" and "" look the same; no text.
    auto box = [&](int row) {
        const QPoint o = g.CellOrigin(row, 1);
        return shot.copy(o.x(), o.y(), g.ColWidth(1), g.RowHeight(row));
    };
    QVERIFY(box(1) != box(2));
    QCOMPARE(box(2), box(3));
}

void tst_axgridImages::pressedHeaders()
{
    axgrid g;
    setUp(g);
    g.AutoSetup(3, 3, true, true, QStringLiteral("Um|Dois|Três"));
    g.setBackColorFixed(0x0000FF); // a raised face stays grey whatever this says
    g.Cells().setValue(2, 0, -1);
    g.Cells().setValue(0, 2, -1);
    const QImage shot = shoot(g);
    compareGolden(shot, QStringLiteral("axgrid-pressed-header"));

    const QPoint raised(g.CellOrigin(1, 1).x(), 1);
    const QPoint pressed(g.CellOrigin(1, 2).x(), 1);
    QCOMPARE(QColor(shot.pixel(raised)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(pressed)), QColor(0x40, 0x40, 0x40));
    QCOMPARE(QColor(shot.pixel(QPoint(6, g.CellOrigin(1, 1).y() + 5))), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(QColor(shot.pixel(QPoint(1, g.CellOrigin(2, 1).y()))), QColor(0x40, 0x40, 0x40));
}

void tst_axgridImages::wordBrokenRow()
{
    axgrid g;
    setUp(g);
    g.AutoSetup(2, 2, false, true, QStringLiteral("Observação|Outro"));
    g.setColWidth(1, 60);
    g.setTextMatrix(1, 1, QStringLiteral("uma observação longa que quebra"));
    g.setTextMatrix(2, 1, QStringLiteral("curta"));
    g.Refresh();
    QVERIFY(g.RowHeight(1) > 15);
    QCOMPARE(g.RowHeight(2), 15);
    compareGolden(shoot(g), QStringLiteral("axgrid-wordbreak"));
}

void tst_axgridImages::numeroMostraInteiro()
{
    // A bag's label in a column the program made too narrow widens it and
    // shows whole; narrowed by hand, it ends in "…" (the grid keeps 2 px
    // beside a cell's text) rather than look like another label.
    const QString etiqueta = QStringLiteral("20260004662");
    axgrid cortada;
    setUp(cortada);
    cortada.AutoSetup(1, 1, false, true, QStringLiteral("Etiqueta"));
    cortada.setAutoHeightRow(false);
    cortada.setAllowUserResizing(true);
    cortada.setColWidth(1, 50);
    cortada.setTextMatrix(1, 1, etiqueta);
    QVERIFY(cortada.ColWidth(1) >= QFontMetrics(cortada.Font()).horizontalAdvance(etiqueta) + 2 * axgrid::MargemTexto);
    cortada.Refresh();

    // The user drags the column's right edge back to 50 px.
    QWidget *superficie = cortada.picGrid();
    const QPoint inicio(cortada.ColEdges().at(0), cortada.RowHeight(0) / 2 + 1);
    const QPoint fim(50, inicio.y());
    const auto move = [&](const QPoint &p, Qt::MouseButtons b) {
        QMouseEvent ev(QEvent::MouseMove, p, superficie->mapToGlobal(p), Qt::NoButton, b, Qt::NoModifier);
        QApplication::sendEvent(superficie, &ev);
    };
    move(inicio, Qt::NoButton);
    QTest::mousePress(superficie, Qt::LeftButton, {}, inicio);
    move(fim, Qt::LeftButton);
    QTest::mouseRelease(superficie, Qt::LeftButton, {}, fim);
    QCOMPARE(cortada.ColWidth(1), 50);

    axgrid reticencias;
    setUp(reticencias);
    reticencias.AutoSetup(1, 1, false, true, QStringLiteral("Etiqueta"));
    reticencias.setAutoHeightRow(false);
    reticencias.setColWidth(1, 50);
    const QString esperado = QFontMetrics(reticencias.Font()).elidedText(etiqueta, Qt::ElideRight, 50 - 4);
    QVERIFY(esperado.endsWith(QChar(0x2026)));
    reticencias.setTextMatrix(1, 1, esperado);
    QCOMPARE(reticencias.ColWidth(1), 50);
    QCOMPARE(shoot(cortada), shoot(reticencias));
    QCOMPARE(cortada.TextMatrix(1, 1), etiqueta);
}

void tst_axgridImages::selectionBlock()
{
    axgrid g;
    setUp(g);
    g.AutoSetup(4, 3, true, true, QStringLiteral("A|B|C"));
    g.setRow1(1);
    g.setCol1(1);
    g.setRow2(3);
    g.setCol2(2);
    const QImage shot = shoot(g);
    // An empty white data cell of the block shows inverted (black); the
    // anchor keeps its colours; a cell outside the block stays white.
    const QPoint inBlock = g.CellOrigin(3, 2) + QPoint(10, 7);
    const QPoint anchor = g.CellOrigin(1, 1) + QPoint(10, 7);
    const QPoint outside = g.CellOrigin(4, 3) + QPoint(10, 7);
    QCOMPARE(QColor(shot.pixel(inBlock)), QColor(Qt::black));
    QCOMPARE(QColor(shot.pixel(anchor)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(outside)), QColor(Qt::white));
    // A one-cell block shows nothing.
    g.setRow2(1);
    g.setCol2(1);
    const QImage single = shoot(g);
    QCOMPARE(QColor(single.pixel(inBlock)), QColor(Qt::white));
}

void tst_axgridImages::redrawOffKeepsPicture()
{
    axgrid g;
    setUp(g);
    g.AutoSetup(3, 2, true, true, QStringLiteral("Coluna A|Coluna B"));
    const QImage before = shoot(g);
    g.setRedraw(false);
    for (int r = 1; r <= 3; ++r)
        g.setCellBackColor(1, r, 0x0000FF);
    QCOMPARE(shoot(g), before); // a host filling the grid shows nothing half-done
    g.setRedraw(true);
    const QImage after = shoot(g);
    QVERIFY(after != before);
    QCOMPARE(QColor(after.pixel(g.CellOrigin(2, 1) + QPoint(30, 7))), QColor(Qt::red));
}

QTEST_MAIN(tst_axgridImages)
#include "tst_axgridImages.moc"
