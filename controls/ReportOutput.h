#pragma once

class QPrinter;
class QString;
class QWidget;
class Report;

/** How a window puts a report out. */
enum class ReportOutput {
    Direct,   ///< no dialog, to the given (the application's current) printer
    Prompt,   ///< the print dialog chooses the printer and the copies
    Preview,  ///< the viewer, modal, the caller minimised meanwhile
};

/** Prints or previews report the way every printing window does. printer is
 *  the printer for Direct (the program's current printer, chosen in Arquivo
 *  > Configurar Impressora, when null); copies and collate apply to Direct.
 *  Answers whether the printer took the job (a preview: true). A print the
 *  printer did not take is told to the user here, with what to check, so a
 *  caller says nothing more and records nothing as printed; a cancelled
 *  dialog answers false silently. Direct asks before replacing a file that
 *  exists (declined: false, nothing printed) and tells where the print
 *  went (printer or file) in the frame's status panel. */
bool outputReport(Report &report, ReportOutput mode, QWidget *caller, QPrinter *printer = nullptr,
                  int copies = 1, bool collate = true);

/** The frame's printer dialog first (cancel stops silently, before a preview
 *  too), then the report printed on the chosen printer with the dialog's
 *  copies, collated, or previewed, the viewer printing there without asking
 *  again. Answers and tells as outputReport. */
bool outputReportWithPrinterDialog(Report &report, bool preview, QWidget *caller);

/** The preview whose Imprimir goes to printer, chosen already, with copies
 *  (no printer: the program's current one, or the viewer asks where there
 *  is no frame). Answers whether the viewer printed the report, so that a
 *  caller records only a print done. */
bool previewOnPrinter(Report &report, QWidget *caller, QPrinter *printer, int copies = 1);

/** Before a print without a dialog into printer, of the document named
 *  documento (a file's name without its suffix): where the program's
 *  printer has no choice yet (a computer without printers), the choice asked
 *  once, documento proposed (FrameServices::preparaImpressao); a PDF file
 *  that exists replaced only when the user says so. False: nothing is to be
 *  printed (cancelled or declined), nothing said. Every document printed
 *  otherwise than by outputReport (the word-processor ones) goes through it. */
bool preparaSaidaDireta(QPrinter &printer, const QString &documento, QWidget *caller);

/** The question before a file that exists is replaced, %1 the file: one
 *  wording wherever it is asked (Qt's own print and file dialogs too, see
 *  MainMod::carregaTraducoesQt). */
QString perguntaSubstituir();
/** Tells in the frame's status panel where a print prepared so went. */
void informaSaidaDireta(const QPrinter &printer);
