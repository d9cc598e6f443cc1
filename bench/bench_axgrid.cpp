// Painting and scrolling cost of a grid bound to a record set: a frame must
// cost the same for 100 rows as for 1,000,000, since only the rows in view
// are fetched and drawn.

#include "controls/axgrid.h"
#include "platform/db/Recordset.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

namespace {

RecordsetPtr makeRecords(int count)
{
    RecordsetPtr rs = Recordset::create({{QStringLiteral("Codigo"), FieldTypes::adInteger, 0},
                                         {QStringLiteral("Etiqueta"), FieldTypes::adVarChar, 20},
                                         {QStringLiteral("Componente"), FieldTypes::adVarChar, 40},
                                         {QStringLiteral("Data"), FieldTypes::adDBDate, 0},
                                         {QStringLiteral("Volume"), FieldTypes::adInteger, 0}});
    const QDate day(2024, 1, 1);
    for (int i = 1; i <= count; ++i) {
        rs->AddNew();
        rs->setValue(0, i);
        rs->setValue(1, QStringLiteral("2024%1").arg(i, 7, 10, QLatin1Char('0')));
        rs->setValue(2, QStringLiteral("Concentrado de hemácias %1").arg(i % 17));
        rs->setValue(3, day.addDays(i % 365));
        rs->setValue(4, 250 + i % 100);
        rs->Update();
    }
    return rs;
}

struct Result
{
    double paintMs;
    double scrollMs;
};

Result measure(int rows, int frames)
{
    axgrid g;
    g.resize(900, 600);
    g.show();
    QApplication::processEvents();
    g.setRecordset(makeRecords(rows));
    g.setDAO(true);
    g.Refresh();
    g.picGrid()->repaint();

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i) {
        g.Refresh();
        g.picGrid()->repaint();
    }
    const double paintMs = double(t.nsecsElapsed()) / 1e6 / frames;

    QScrollBar *bar = g.scrVertical();
    const int top = std::max(1, bar->maximum() - frames - 1);
    t.restart();
    for (int i = 0; i < frames; ++i) {
        // Scroll through the far end of the rows: one step per frame.
        bar->setValue(rows > frames ? top + i : 1 + i % std::max(1, bar->maximum()));
        g.picGrid()->repaint();
    }
    const double scrollMs = double(t.nsecsElapsed()) / 1e6 / frames;
    return {paintMs, scrollMs};
}

}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = 200;
    measure(100, 50); // warm the font and style caches
    for (int rows : {100, 1000000}) {
        const Result r = measure(rows, frames);
        std::printf("axgrid bound to %7d rows: paint %.3f ms/frame, scroll %.3f ms/frame\n", rows,
                    r.paintMs, r.scrollMs);
    }
    return 0;
}
