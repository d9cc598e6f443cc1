#pragma once

#include <QDialog>
#include <QPrinter>

class QAction;
class QPrintPreviewWidget;
class QToolBar;
class Report;

/** The report viewer: a top-level, maximised, modal window that previews one
 *  report and prints it on request. The caller sets its caption (the report's
 *  title) and hands it the report with MontaRelatorio. */
class frmRelatorio : public QDialog
{
    Q_OBJECT
public:
    explicit frmRelatorio(QWidget *parent = nullptr);
    ~frmRelatorio() override;

    /** Shows report in the viewer; the report must outlive the window. */
    void MontaRelatorio(Report &report);

    /** The preview of every printing window: minimises caller (its MDI
     *  sub-window when it has one), shows a new viewer modally with the
     *  report's title as caption, and restores caller afterwards. */
    static void preview(Report &report, QWidget *caller);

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
    QToolBar *mToolBar = nullptr;
    QAction *actImprimir = nullptr;
    QAction *actAnterior = nullptr;
    QAction *actProxima = nullptr;
    QAction *actAjustar = nullptr;
    QAction *actAmpliar = nullptr;
    QAction *actReduzir = nullptr;
};
