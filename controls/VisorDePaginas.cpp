/*
 * Shows printed pages in a preview widget under a toolbar and keeps the first page's top in view
 * until the user moves. The derived viewer paints when the preview asks for it, and
 * mostraDoInicio() starts a new layout. The flag mAtStart ties the parts together:
 * mostraDoInicio() sets it, the toolbar commands and the event filter clear it, and each change of
 * the preview reads it to decide whether to scroll back to the start.
 */
#include "controls/VisorDePaginas.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QToolBar>

VisorDePaginas::VisorDePaginas(QWidget *parent, QPrinter::PrinterMode modo)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      mPrinter(modo)
{
    setModal(true);
    mToolBar = new QToolBar(this);
    actAnterior = mToolBar->addAction(QStringLiteral("Página anterior"));
    actProxima = mToolBar->addAction(QStringLiteral("Próxima página"));
    mToolBar->addSeparator();
    actAjustar = mToolBar->addAction(QStringLiteral("Ajustar à largura"));
    actAmpliar = mToolBar->addAction(QStringLiteral("Ampliar"));
    actReduzir = mToolBar->addAction(QStringLiteral("Reduzir"));

    CRViewer1 = new QPrintPreviewWidget(&mPrinter, this);
    CRViewer1->setObjectName(QStringLiteral("CRViewer1"));
    // The scrolling view is an inner child of Qt's preview widget, reached by type; it may be
    // null, so its users test it first.
    mView = CRViewer1->findChild<QGraphicsView *>();
    // What the user does to the view itself: a click, the wheel, a key.
    if (mView) {
        for (QObject *o : {static_cast<QObject *>(mView), static_cast<QObject *>(mView->viewport()),
                           static_cast<QObject *>(mView->verticalScrollBar()),
                           static_cast<QObject *>(mView->horizontalScrollBar())})
            o->installEventFilter(this);
    }

    connect(CRViewer1, &QPrintPreviewWidget::paintRequested, this, &VisorDePaginas::CRViewer1_paintRequested);
    // Runs after the preview has changed, so a fitting caused by a resize is corrected here too,
    // as long as the user has not moved.
    connect(CRViewer1, &QPrintPreviewWidget::previewChanged, this, [this] {
        if (mAtStart)
            toFirstPage();
    });
    connect(actAnterior, &QAction::triggered, this, &VisorDePaginas::actAnterior_triggered);
    connect(actProxima, &QAction::triggered, this, &VisorDePaginas::actProxima_triggered);
    connect(actAjustar, &QAction::triggered, this, &VisorDePaginas::actAjustar_triggered);
    connect(actAmpliar, &QAction::triggered, this, &VisorDePaginas::actAmpliar_triggered);
    connect(actReduzir, &QAction::triggered, this, &VisorDePaginas::actReduzir_triggered);
    setWindowState(windowState() | Qt::WindowMaximized);
}

VisorDePaginas::~VisorDePaginas() = default;

void VisorDePaginas::mostraDoInicio(const QSizeF &pagina, QPageLayout::Orientation orientacao)
{
    if (!pagina.isEmpty())
        mPrinter.setPageLayout(
            QPageLayout(QPageSize(pagina, QPageSize::Millimeter), orientacao, QMarginsF(0, 0, 0, 0)));
    mPrinter.setFullPage(true);
    // Set before updatePreview(), because the previewChanged handler reads it while the new pages
    // are being laid out.
    mAtStart = true;
    CRViewer1->updatePreview();
    // The one display option switched on: the page fits the window's width.
    CRViewer1->fitToWidth();
    toFirstPage();
}

void VisorDePaginas::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int top = mToolBar->sizeHint().height();
    mToolBar->setGeometry(0, 0, width(), top);
    // The pages take what the toolbar leaves; qMax keeps the height from going negative in a
    // window lower than the toolbar.
    CRViewer1->setGeometry(0, top, width(), qMax(0, height() - top));
}

bool VisorDePaginas::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        userMoved();
        break;
    default:
        break;
    }
    // The event is observed, not consumed: the view still scrolls or handles the key as usual.
    return QDialog::eventFilter(watched, event);
}

void VisorDePaginas::toFirstPage()
{
    CRViewer1->setCurrentPage(1);
    if (!mView)
        return;
    // Choosing page 1 does not settle where in the page the view stands, so both bars go to their
    // minimum as well.
    mView->verticalScrollBar()->setValue(mView->verticalScrollBar()->minimum());
    mView->horizontalScrollBar()->setValue(mView->horizontalScrollBar()->minimum());
}

void VisorDePaginas::actAnterior_triggered()
{
    // Clears mAtStart before the page changes, or the next previewChanged would pull the view back
    // to page 1.
    userMoved();
    CRViewer1->setCurrentPage(CRViewer1->currentPage() - 1);
}

void VisorDePaginas::actProxima_triggered()
{
    userMoved();
    CRViewer1->setCurrentPage(CRViewer1->currentPage() + 1);
}

void VisorDePaginas::actAjustar_triggered()
{
    userMoved();
    CRViewer1->fitToWidth();
}

void VisorDePaginas::actAmpliar_triggered()
{
    userMoved();
    CRViewer1->zoomIn();
}

void VisorDePaginas::actReduzir_triggered()
{
    userMoved();
    CRViewer1->zoomOut();
}
