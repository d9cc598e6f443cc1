#pragma once

#include "platform/docs/DadosForm.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class OdtDocument;
class QPrinter;
class QWidget;

/** A word-processor document filled and printed for the windows: a template
 *  whose text form fields are filled by name from Dados, or a form letter
 *  merged with a tab-separated data file; printed through the spooler or
 *  into a PDF file, or shown to the user in the program's own viewer. The
 *  office suite runs headless on a profile of its own, so a word processor
 *  the user has open is never touched, and templates lose any macros before
 *  they are opened. */
class wForm : public QObject
{
    Q_OBJECT

public:
    explicit wForm(QObject *parent = nullptr);

    /** The object name of the wait shown while a print is made (the word
     *  processor takes seconds to start and convert). */
    static const QString NomeEspera;

    DadosForm &Dados() { return mDados; }
    void setDados(const DadosForm &dados) { mDados = dados; }
    QString Documento() const { return mDocumento; }
    void setDocumento(const QString &documento) { mDocumento = documento; }
    /** The printer the documents go to; empty for the default one. */
    QString Impressora() const { return mImpressora; }
    void setImpressora(const QString &impressora) { mImpressora = impressora; }
    /** The PDF file the documents go to instead of a printer, the copies
     *  one after the other; with acrescenta after the pages the file holds
     *  already. */
    QString Arquivo() const { return mArquivo; }
    void setArquivo(const QString &arquivo, bool acrescenta = false)
    {
        mArquivo = arquivo;
        mAcrescenta = acrescenta;
    }
    /** Where a print dialog sent the print: the PDF file chosen ("Imprimir
     *  para arquivo"), else the printer by its name (none: the default). */
    void setSaida(const QPrinter *printer);

    /** Opens Documento, fills its form fields from Dados and prints it
     *  (loPage > 0: that page only) or shows it to the user. True when it
     *  was printed to the end or shown. A print shows a wait meanwhile. */
    bool Imprimir(bool loImprime, int loCopias, int loPage, bool loCollate,
                  bool loCheckNumberFields);
    /** The names of Documento's form fields, in the document's order;
     *  false with why in error when it cannot be opened. A document filled
     *  with only the fields it holds goes with a template a site made before
     *  the program filled more. */
    bool CamposDoDocumento(QStringList *campos, QString *error) const;
    /** Merges Documento with the data file sDados, one letter per record, and
     *  prints the letters or shows them to the user. */
    bool ImprimeMalaDireta(const QString &sDados, bool loImprime, int loCopias, bool loCollate);

    /** What the program does around a print that tests replace: the warning
     *  of a print not done, the long-print question, the clock and showing a
     *  document to the user (false with why when it cannot be shown). */
    struct Hooks
    {
        std::function<void(QWidget *parent, const QString &title, const QString &text)> warning;
        std::function<bool(QWidget *parent, const QString &title, const QString &text)> askYesNo;
        std::function<QDateTime()> clock;
        std::function<bool(QWidget *parent, const QString &title, const QString &path, QString *error)> openForUser;
        int pollIntervalMs = 5000;
    };
    /** The hooks every wForm uses; the program's message boxes, the real clock and the
     *  program's document viewer unless replaced. */
    static Hooks &hooks();
    static void resetHooks();

private:
    bool openTemplate(const QString &workDir, OdtDocument *doc, QString *error) const;
    bool ImprimeDocumento(const OdtDocument &doc, const QString &workDir, int copies,
                          bool collate, int page, QString *error, bool *gaveUp);
    bool show(const OdtDocument &doc, const QString &workDir, QString *error) const;
    QWidget *window() const;

    DadosForm mDados;
    QString mDocumento;
    QString mImpressora;
    QString mArquivo;
    bool mAcrescenta = false;
};
