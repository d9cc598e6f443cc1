// A 10 000-row listing (crpListagem) rendered to PDF: time and pages per second.
#include "platform/report/Report.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Text that is not a number converts to 0, which leaves the listing without rows.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    RecordsetPtr rs = Recordset::create({{QStringLiteral("CODIGO"), FieldTypes::adInteger},
                                         {QStringLiteral("NOME"), FieldTypes::adVarChar},
                                         {QStringLiteral("CODIGO_SHT"), FieldTypes::adVarChar}});
    for (int i = 1; i <= rows; ++i) {
        rs->AddNew();
        rs->setValue(0, i);
        rs->setValue(1, QStringLiteral("Descrição do registro número %1 da listagem").arg(i));
        // Padded with zeros to six digits: row 42 becomes SHT-000042.
        rs->setValue(2, QStringLiteral("SHT-%1").arg(i, 6, 10, QLatin1Char('0')));
        rs->Update();
    }

    // Holds the PDF only for the run; the directory and its content go when main returns.
    QTemporaryDir dir;
    Report report;
    if (!report.load(QStringLiteral("crpListagem"))) {
        std::fprintf(stderr, "%s\n", qPrintable(report.errorString()));
        return 1;
    }
    report.setDataSource(rs);
    report.setTitle(QStringLiteral("Lista de Teste"));

    QElapsedTimer t;
    t.start();
    const int pages = report.pageCount();
    const qint64 layoutMs = t.elapsed();
    // The clock starts again, so the second figure is a measurement of its own and does not
    // include the pageCount() call above.
    t.restart();
    if (!report.exportPdf(dir.filePath(QStringLiteral("bench.pdf")))) {
        std::fprintf(stderr, "%s\n", qPrintable(report.errorString()));
        return 1;
    }
    const qint64 pdfMs = t.elapsed();
    // The rate uses the export time alone: 250 pages in 500 ms print 500.0 pages/s. An export
    // under 1 ms counts as 1 ms to avoid dividing by zero.
    std::printf("rows %d, pages %d\nlayout only: %lld ms\nlayout + PDF: %lld ms (%.1f pages/s)\n", rows, pages,
                static_cast<long long>(layoutMs), static_cast<long long>(pdfMs), pages * 1000.0 / qMax<qint64>(1, pdfMs));
    std::fflush(stdout);
    return 0;
}
