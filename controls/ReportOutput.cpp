#include "controls/ReportOutput.h"

#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "controls/frmRelatorio.h"
#include "platform/report/Report.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace {

/** Prints report; a print the printer did not take is told to the user, with
 *  the warning icon and what to check. */
bool printed(Report &report, QPrinter &printer, int copies, bool collate, QWidget *caller)
{
    if (report.print(printer, copies, collate))
        return true;
    Mensagens::show(caller, QMessageBox::Warning, QStringLiteral("Impressão"),
                    QStringLiteral("A impressão não foi feita.\n") + report.errorString());
    return false;
}

} // namespace

bool outputReport(Report &report, ReportOutput mode, QWidget *caller, QPrinter *printer, int copies, bool collate)
{
    report.prepare();
    switch (mode) {
    case ReportOutput::Preview:
        frmRelatorio::preview(report, caller);
        return true;
    case ReportOutput::Prompt: {
        QPrinter chosen(QPrinter::HighResolution);
        QPrintDialog dialog(&chosen, caller);
        dialog.setMinMax(1, 9999);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        return printed(report, chosen, chosen.copyCount(), chosen.collateCopies(), caller);
    }
    case ReportOutput::Direct:
        break;
    }
    if (!printer && FrameServices::instance())
        printer = FrameServices::instance()->impressora();
    if (printer)
        return printed(report, *printer, copies, collate, caller);
    QPrinter standard(QPrinter::HighResolution);
    return printed(report, standard, copies, collate, caller);
}

bool outputReportWithPrinterDialog(Report &report, bool preview, QWidget *caller)
{
    FrameServices *frame = FrameServices::instance();
    if (frame && !frame->DefineImpressora())
        return false;
    QPrinter *printer = frame ? frame->impressora() : nullptr;
    const int copies = printer ? printer->copyCount() : 1;
    if (preview) {
        previewOnPrinter(report, caller, printer, copies);
        return true;
    }
    return outputReport(report, ReportOutput::Direct, caller, printer, copies, true);
}

bool previewOnPrinter(Report &report, QWidget *caller, QPrinter *printer, int copies)
{
    report.prepare();
    return frmRelatorio::preview(report, caller, printer, copies);
}
