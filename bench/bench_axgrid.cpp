// Painting and scrolling cost of a grid bound to a record set: a frame must
// cost the same for 100 rows as for 1,000,000, since only the rows in view
// are fetched and drawn. And the cost of filling a grid row by row, as a
// list window does: dates, registrations and numbers, which widen their
// columns to show whole, must fill in at most 1.5 times the CPU time of the
// same rows of plain text.

#include "controls/axgrid.h"
#include "platform/db/Recordset.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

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

// The rows of a fill, tab-separated as AddItem takes them: values that show
// whole (a date and time, a registration, a date, a volume) or plain text of
// about the same length.
QStringList linhasDoPreenchimento(int count, bool inteiros)
{
    QStringList linhas;
    linhas.reserve(count);
    const QDate day(2024, 1, 1);
    for (int i = 1; i <= count; ++i) {
        const QDate d = day.addDays(i % 365);
        if (inteiros)
            linhas << QStringLiteral("%1 %2:%3\t%4.%5\t%6\t%7,%8")
                          .arg(d.toString(QStringLiteral("dd/MM/yyyy")))
                          .arg(i % 24, 2, 10, QLatin1Char('0'))
                          .arg(i % 60, 2, 10, QLatin1Char('0'))
                          .arg(i)
                          .arg(i % 100, 2, 10, QLatin1Char('0'))
                          .arg(d.addYears(-30).toString(QStringLiteral("dd/MM/yyyy")))
                          .arg(250 + i % 200)
                          .arg(i % 10);
        else
            linhas << QStringLiteral("Entrada de bolsa %1\tMaria %2\tConcentrado\tVolume %3")
                          .arg(i % 997)
                          .arg(i % 89)
                          .arg(i % 31);
    }
    return linhas;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Fills a grid as frmListagem::carrega does (header, widths given by the
// program, painting off, one AddItem and bookmark per row) and widens it
// again after the fill, as windows that size their columns last do; the CPU
// ms it took. Stops the program when the grid does not hold what it was given.
double preenche(const QStringList &linhas, bool inteiros)
{
    const QString cabecalho = inteiros ? QStringLiteral("Data e hora|Registro|Nascimento|Volume")
                                       : QStringLiteral("Movimento|Nome|Componente|Observação");
    axgrid g;
    g.resize(900, 600);
    const double antes = cpuMs();
    g.AutoSetup(0, 4, false, true, cabecalho);
    for (int c = 1; c <= 4; ++c)
        g.setColWidth(c, 40);
    g.setRedraw(false);
    for (qsizetype r = 0; r < linhas.size(); ++r) {
        g.AddItem(linhas.at(r));
        g.setRowBookmark(g.rows(), int(r + 1));
    }
    g.setRedraw(true);
    for (int c = 1; c <= 4; ++c)
        g.setColWidth(c, 40);
    const double ms = cpuMs() - antes;

    // The work its row names: every row there, and each column of whole
    // values as wide as its widest value and its header.
    const auto falha = [&](const QString &porque) {
        std::fprintf(stderr, "bench_axgrid: %s fill of %lld rows: %s\n", inteiros ? "whole-value" : "plain-text",
                     qlonglong(linhas.size()), qPrintable(porque));
        std::exit(1);
    };
    if (g.rows() != linhas.size() || g.RowBookmark(g.rows()).toInt() != int(linhas.size()))
        falha(QStringLiteral("%1 rows").arg(g.rows()));
    if (g.TextMatrix(g.rows(), 4) != linhas.last().section(QLatin1Char('\t'), 3))
        falha(QStringLiteral("last row's text \"%1\"").arg(g.TextMatrix(g.rows(), 4)));
    for (int c = 1; c <= 4; ++c) {
        const QFontMetricsF dados(g.Font());
        const QFontMetricsF titulo(g.FontFixed());
        qreal precisa = 0;
        if (inteiros) {
            precisa = titulo.horizontalAdvance(cabecalho.section(QLatin1Char('|'), c - 1, c - 1));
            for (const QString &linha : linhas)
                precisa = std::max(precisa, dados.horizontalAdvance(linha.section(QLatin1Char('\t'), c - 1, c - 1)));
        }
        const int largura = inteiros ? std::max(40, int(std::ceil(precisa)) + 2 * axgrid::MargemTexto) : 40;
        if (g.ColWidth(c) != largura)
            falha(QStringLiteral("column %1 is %2 wide, not %3").arg(c).arg(g.ColWidth(c)).arg(largura));
    }
    return ms;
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

    // Three rounds, each side in turn, so that a drift of the machine's load
    // falls on both; the goal is on the worst round's ratio.
    preenche(linhasDoPreenchimento(1000, true), true); // warm the font caches
    preenche(linhasDoPreenchimento(1000, false), false);
    double pior = 0;
    for (int rows : {1000, 10000, 50000}) {
        const QStringList texto = linhasDoPreenchimento(rows, false);
        const QStringList inteiros = linhasDoPreenchimento(rows, true);
        for (int rodada = 1; rodada <= 3; ++rodada) {
            const double msTexto = preenche(texto, false);
            const double msInteiros = preenche(inteiros, true);
            const double razao = msInteiros / std::max(msTexto, 0.001);
            pior = std::max(pior, razao);
            std::printf("axgrid filled with %5d rows, round %d: plain text %8.1f ms CPU, dates and registrations "
                        "%8.1f ms CPU, ratio %.2f%s\n",
                        rows, rodada, msTexto, msInteiros, razao, razao > 1.5 ? "  (above 1.5)" : "");
        }
    }
    std::printf("axgrid fill: worst ratio %.2f (goal 1.5)\n", pior);
    return 0;
}
