#pragma once

#include "platform/docs/DadosForm.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class OdtDocument;
class QWidget;

/** A word-processor document filled and printed for the windows: a template
 *  whose text form fields are filled by name from Dados, or a form letter
 *  merged with a tab-separated data file; printed through the spooler or
 *  opened for the user. The office suite runs headless on a profile of its
 *  own, so a word processor the user has open is never touched, and
 *  templates lose any macros before they are opened. */
class wForm : public QObject
{
    Q_OBJECT

public:
    explicit wForm(QObject *parent = nullptr);

    DadosForm &Dados() { return mDados; }
    void setDados(const DadosForm &dados) { mDados = dados; }
    QString Documento() const { return mDocumento; }
    void setDocumento(const QString &documento) { mDocumento = documento; }
    /** The printer the documents go to; empty for the default one. */
    QString Impressora() const { return mImpressora; }
    void setImpressora(const QString &impressora) { mImpressora = impressora; }

    /** Opens Documento, fills its form fields from Dados and prints it
     *  (loPage > 0: that page only) or opens it for the user. True when it
     *  was printed to the end or shown. */
    bool Imprimir(bool loImprime, int loCopias, int loPage, bool loCollate,
                  bool loCheckNumberFields);
    /** Merges Documento with the data file sDados, one letter per record, and
     *  prints the letters or opens them for the user. */
    bool ImprimeMalaDireta(const QString &sDados, bool loImprime, int loCopias, bool loCollate);

    /** What the program does around a print that tests replace: the warning
     *  of a print not done, the long-print question, the clock and opening a
     *  document for the user. */
    struct Hooks
    {
        std::function<void(QWidget *parent, const QString &title, const QString &text)> warning;
        std::function<bool(QWidget *parent, const QString &title, const QString &text)> askYesNo;
        std::function<QDateTime()> clock;
        std::function<bool(const QString &path)> openForUser;
        int pollIntervalMs = 5000;
    };
    /** The hooks every wForm uses; the program's message boxes, the real clock and the
     *  desktop's handler for documents unless replaced. */
    static Hooks &hooks();
    static void resetHooks();

private:
    bool openTemplate(const QString &workDir, OdtDocument *doc, QString *error) const;
    bool ImprimeDocumento(const OdtDocument &doc, const QString &workDir, int copies,
                          bool collate, int page, QString *error, bool *gaveUp);
    bool show(const OdtDocument &doc, QString *error) const;
    QWidget *window() const;

    DadosForm mDados;
    QString mDocumento;
    QString mImpressora;
};
