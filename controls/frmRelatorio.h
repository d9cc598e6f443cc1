#pragma once

#include <QDialog>
#include <QPrinter>

class QAction;
class QGraphicsView;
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
