#pragma once

#include "controls/VisorDePaginas.h"

class QAction;
class Report;

/** The report viewer (VisorDePaginas): previews one report and prints it on
 *  request: on the printer chosen before the preview when there is one,
 *  else on the program's current printer (after the printer dialog only
 *  where there is no frame). The caller sets its caption (the report's
 *  title) and hands it the report with MontaRelatorio. */
class frmRelatorio : public VisorDePaginas
{
    Q_OBJECT
public:
    explicit frmRelatorio(QWidget *parent = nullptr);
    ~frmRelatorio() override;

    /** Shows report in the viewer; the report must outlive the window. */
    void MontaRelatorio(Report &report);

    /** The printer the user chose before the preview, and the copies: the
     *  viewer's Imprimir prints there without asking again. */
    void setImpressora(QPrinter *escolhida, int copias = 1);
    /** Whether the viewer printed the report (the printer took it). */
    bool impresso() const { return mImpresso; }

    /** The preview of every printing window: minimises caller (its MDI
     *  sub-window when it has one), shows a new viewer modally with the
     *  report's title as caption, and restores caller afterwards. Its
     *  Imprimir goes to escolhida when given. Answers whether it printed. */
    static bool preview(Report &report, QWidget *caller, QPrinter *escolhida = nullptr, int copias = 1);

protected:
    void changeEvent(QEvent *event) override;

protected slots:
    void CRViewer1_paintRequested(QPrinter *printer) override;

private slots:
    void actImprimir_triggered();

private:
    Report *mReport = nullptr;
    QPrinter *mEscolhida = nullptr;
    int mCopias = 1;
    bool mImpresso = false;
    QAction *actImprimir = nullptr;
};
