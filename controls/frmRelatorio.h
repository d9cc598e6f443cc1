#pragma once

#include <QDialog>
#include <QPrinter>

class QAction;
class QPrintPreviewWidget;
class QToolBar;
class Report;

/** The report viewer: a top-level, maximised, modal window that previews one
 *  report and prints it on request: on the printer chosen before the preview
 *  when there is one, else after the printer dialog. The caller sets its
 *  caption (the report's title) and hands it the report with MontaRelatorio. */
class frmRelatorio : public QDialog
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

    QPrintPreviewWidget *CRViewer1 = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void CRViewer1_paintRequested(QPrinter *printer);
    void actImprimir_triggered();
    void actAnterior_triggered();
    void actProxima_triggered();
    void actAjustar_triggered();
    void actAmpliar_triggered();
    void actReduzir_triggered();

private:
    void placeViewer();

    Report *mReport = nullptr;
    QPrinter mPrinter;
    QPrinter *mEscolhida = nullptr;
    int mCopias = 1;
    bool mImpresso = false;
    QToolBar *mToolBar = nullptr;
    QAction *actImprimir = nullptr;
    QAction *actAnterior = nullptr;
    QAction *actProxima = nullptr;
    QAction *actAjustar = nullptr;
    QAction *actAmpliar = nullptr;
    QAction *actReduzir = nullptr;
};
