/*
 * Prepares a report and then previews it, prints it on a printer the user picks, or prints it
 * without asking. The copies and collate arguments count for direct printing; the prompt takes
 * both from its dialog.
 */
#include "app/ReportOutput.h"

#include "app/frmRelatorio.h"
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
        // Cancelling gives false, just as a failed print does.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        return report.print(chosen, chosen.copyCount(), chosen.collateCopies());
    }
    case ReportOutput::Direct:
        break;
    }
    if (printer)
        return report.print(*printer, copies, collate);
    QPrinter standard(QPrinter::HighResolution);
    return report.print(standard, copies, collate);
}
