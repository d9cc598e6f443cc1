#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QPrinter>

class QAction;
class QGraphicsView;
class QPrintPreviewWidget;
class QToolBar;

/** What the program's viewers of pages share (a report's, a document's): a
 *  top-level, maximised, modal window with the pages and a toolbar to turn
 *  them and to fit, enlarge or reduce them. The pages open at the first
 *  one's top, whatever size the window has when shown or is given later,
 *  until the user moves the view: then it stays where he took it. A viewer
 *  draws its pages (CRViewer1_paintRequested) and calls mostraDoInicio()
 *  with their size once they are set. */
class VisorDePaginas : public QDialog
{
    Q_OBJECT
public:
    ~VisorDePaginas() override;

    QPrintPreviewWidget *CRViewer1 = nullptr;

protected:
    VisorDePaginas(QWidget *parent, QPrinter::PrinterMode modo);

    /** The toolbar, for a viewer's own commands before the pages'. */
    QToolBar *barra() const { return mToolBar; }
    /** Sizes the pages (in millimetres, no margins; an empty size keeps the
     *  printer's), then lays them out again, fitted to the window's width,
     *  at the first one's top. */
    void mostraDoInicio(const QSizeF &pagina, QPageLayout::Orientation orientacao = QPageLayout::Portrait);

    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    virtual void CRViewer1_paintRequested(QPrinter *printer) = 0;

private slots:
    void actAnterior_triggered();
    void actProxima_triggered();
    void actAjustar_triggered();
    void actAmpliar_triggered();
    void actReduzir_triggered();

private:
    /** The first page, its top in view. */
    void toFirstPage();
    /** The user took the view somewhere else: it stays where he left it. */
    void userMoved() { mAtStart = false; }

    QPrinter mPrinter;
    QGraphicsView *mView = nullptr;
    // The view is fitted again whenever it is resized, and Qt keeps the middle
    // of what it showed: sized first for a window not yet laid out, the pages
    // would open away from their start. Until the user moves it, every
    // fitting puts the first page's top back in view.
    bool mAtStart = true;
    QToolBar *mToolBar = nullptr;
    QAction *actAnterior = nullptr;
    QAction *actProxima = nullptr;
    QAction *actAjustar = nullptr;
    QAction *actAmpliar = nullptr;
    QAction *actReduzir = nullptr;
};
