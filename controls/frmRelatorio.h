#pragma once

#include <QDialog>
#include <QPrinter>

class QAction;
class QGraphicsView;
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
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    /** The first page, its top in view. */
    void toFirstPage();
    /** The user took the view somewhere else: it stays where he left it. */
    void userMoved() { mAtStart = false; }

    Report *mReport = nullptr;
    QPrinter mPrinter;
    QPrinter *mEscolhida = nullptr;
    int mCopias = 1;
    bool mImpresso = false;
    QGraphicsView *mView = nullptr;
    // The view is fitted again whenever it is resized, and Qt keeps the middle
    // of what it showed: sized first for a window not yet laid out, a report
    // would open pages away from its start. Until the user moves it, every
    // fitting puts the first page's top back in view.
    bool mAtStart = true;
    QToolBar *mToolBar = nullptr;
    QAction *actImprimir = nullptr;
    QAction *actAnterior = nullptr;
    QAction *actProxima = nullptr;
    QAction *actAjustar = nullptr;
    QAction *actAmpliar = nullptr;
    QAction *actReduzir = nullptr;
};
