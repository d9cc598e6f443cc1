#include "controls/ReportOutput.h"

#include "session/FrameServices.h"
#include "controls/frmRelatorio.h"
#include "platform/report/Report.h"

#include <QPrintDialog>
#include <QPrinter>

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
        return report.print(chosen, chosen.copyCount(), chosen.collateCopies());
    }
    case ReportOutput::Direct:
        break;
    }
    if (!printer && FrameServices::instance())
        printer = FrameServices::instance()->impressora();
    if (printer)
        return report.print(*printer, copies, collate);
    QPrinter standard(QPrinter::HighResolution);
    return report.print(standard, copies, collate);
}

bool outputReportWithPrinterDialog(Report &report, bool preview, QWidget *caller)
{
    FrameServices *frame = FrameServices::instance();
    if (frame && !frame->DefineImpressora())
        return false;
    if (preview)
        return outputReport(report, ReportOutput::Preview, caller);
    QPrinter *printer = frame ? frame->impressora() : nullptr;
    const int copies = printer ? printer->copyCount() : 1;
    return outputReport(report, ReportOutput::Direct, caller, printer, copies, true);
}
