#include "controls/ReportOutput.h"

#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "controls/frmRelatorio.h"
#include "platform/report/Report.h"
#include "platform/report/NomeDoDocumento.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace {

/** The file a printer writes, or empty for a real printer. */
QString outputFile(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
}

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

/** A print without a dialog into printer, prepared: printed and where it
 *  went told, or the failure told. */
bool printedDirectly(Report &report, QPrinter &printer, int copies, bool collate, QWidget *caller)
{
    if (!preparaSaidaDireta(printer, nomeDoDocumento(report), caller))
        return false;
    if (!printed(report, printer, copies, collate, caller))
        return false;
    informaSaidaDireta(printer);
    return true;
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
        return printedDirectly(report, *printer, copies, collate, caller);
    QPrinter standard(QPrinter::HighResolution);
    return printedDirectly(report, standard, copies, collate, caller);
}

bool outputReportWithPrinterDialog(Report &report, bool preview, QWidget *caller)
{
    FrameServices *frame = FrameServices::instance();
    // The dialog's proposal of a file is named after this document.
    if (frame && frame->impressora())
        frame->impressora()->setDocName(nomeDoDocumento(report));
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

bool preparaSaidaDireta(QPrinter &printer, const QString &documento, QWidget *caller)
{
    // Nobody chose where this print goes at this moment: the choice is asked
    // only where none was made, and a file that exists (another document
    // printed there before) is replaced only when the user says so, once (not
    // again after the dialog that chose it asked).
    bool asked = false;
    if (FrameServices *frame = FrameServices::instance())
        if (!frame->preparaImpressao(printer, documento, &asked))
            return false;
    const QString file = outputFile(printer);
    return file.isEmpty() || asked || !QFileInfo::exists(file)
           || Mensagens::show(caller, QMessageBox::Question, QStringLiteral("Impressão"),
                              perguntaSubstituir().arg(QDir::toNativeSeparators(file)),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                  == QMessageBox::Yes;
}

QString perguntaSubstituir()
{
    return QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?");
}

void informaSaidaDireta(const QPrinter &printer)
{
    const QString file = outputFile(printer);
    if (FrameServices *frame = FrameServices::instance())
        frame->MostraStatus(file.isEmpty() ? QStringLiteral("Impressão enviada à impressora %1.").arg(printer.printerName())
                                           : QStringLiteral("Impressão gravada no arquivo %1.")
                                                 .arg(QDir::toNativeSeparators(file)));
}
