#include "controls/frmRelatorio.h"

#include "controls/ReportOutput.h"

#include "platform/report/Report.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QToolBar>

frmRelatorio::frmRelatorio(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      mPrinter(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("frmRelatorio"));
    setModal(true);
    mToolBar = new QToolBar(this);
    actImprimir = mToolBar->addAction(QStringLiteral("Imprimir"));
    mToolBar->addSeparator();
    actAnterior = mToolBar->addAction(QStringLiteral("Página anterior"));
    actProxima = mToolBar->addAction(QStringLiteral("Próxima página"));
    mToolBar->addSeparator();
    actAjustar = mToolBar->addAction(QStringLiteral("Ajustar à largura"));
    actAmpliar = mToolBar->addAction(QStringLiteral("Ampliar"));
    actReduzir = mToolBar->addAction(QStringLiteral("Reduzir"));
    actImprimir->setShortcut(QKeySequence::Print);

    CRViewer1 = new QPrintPreviewWidget(&mPrinter, this);
    CRViewer1->setObjectName(QStringLiteral("CRViewer1"));
    mView = CRViewer1->findChild<QGraphicsView *>();
    // What the user does to the view itself: a click, the wheel, a key.
    if (mView) {
        for (QObject *o : {static_cast<QObject *>(mView), static_cast<QObject *>(mView->viewport()),
                           static_cast<QObject *>(mView->verticalScrollBar()),
                           static_cast<QObject *>(mView->horizontalScrollBar())})
            o->installEventFilter(this);
    }

    connect(CRViewer1, &QPrintPreviewWidget::paintRequested, this, &frmRelatorio::CRViewer1_paintRequested);
    connect(CRViewer1, &QPrintPreviewWidget::previewChanged, this, [this] {
        if (mAtStart)
            toFirstPage();
    });
    connect(actImprimir, &QAction::triggered, this, &frmRelatorio::actImprimir_triggered);
    connect(actAnterior, &QAction::triggered, this, &frmRelatorio::actAnterior_triggered);
    connect(actProxima, &QAction::triggered, this, &frmRelatorio::actProxima_triggered);
    connect(actAjustar, &QAction::triggered, this, &frmRelatorio::actAjustar_triggered);
    connect(actAmpliar, &QAction::triggered, this, &frmRelatorio::actAmpliar_triggered);
    connect(actReduzir, &QAction::triggered, this, &frmRelatorio::actReduzir_triggered);
    setWindowState(windowState() | Qt::WindowMaximized);
}

frmRelatorio::~frmRelatorio() = default;

void frmRelatorio::MontaRelatorio(Report &report)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mReport = &report;
    const ReportLayout &l = report.layout();
    mPrinter.setPageLayout(QPageLayout(QPageSize(l.pageSize, QPageSize::Millimeter),
                                       l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0)));
    mPrinter.setFullPage(true);
    mAtStart = true;
    CRViewer1->updatePreview();
    // The one display option switched on: the page fits the window's width.
    CRViewer1->fitToWidth();
    toFirstPage();
    QApplication::restoreOverrideCursor();
}

void frmRelatorio::setImpressora(QPrinter *escolhida, int copias)
{
    mEscolhida = escolhida;
    mCopias = qMax(1, copias);
}

bool frmRelatorio::preview(Report &report, QWidget *caller, QPrinter *escolhida, int copias)
{
    QWidget *callerWindow = caller;
    if (caller && qobject_cast<QMdiSubWindow *>(caller->parentWidget()))
        callerWindow = caller->parentWidget();
    if (callerWindow)
        callerWindow->showMinimized();
    frmRelatorio viewer;
    viewer.setWindowTitle(report.Title());
    viewer.setImpressora(escolhida, copias);
    viewer.MontaRelatorio(report);
    viewer.exec();
    if (callerWindow)
        callerWindow->showNormal();
    return viewer.impresso();
}

void frmRelatorio::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMaximized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void frmRelatorio::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeViewer();
}

bool frmRelatorio::eventFilter(QObject *watched, QEvent *event)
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
    return QDialog::eventFilter(watched, event);
}

void frmRelatorio::toFirstPage()
{
    CRViewer1->setCurrentPage(1);
    if (!mView)
        return;
    mView->verticalScrollBar()->setValue(mView->verticalScrollBar()->minimum());
    mView->horizontalScrollBar()->setValue(mView->horizontalScrollBar()->minimum());
}

void frmRelatorio::placeViewer()
{
    const int top = mToolBar->sizeHint().height();
    mToolBar->setGeometry(0, 0, width(), top);
    CRViewer1->setGeometry(0, top, width(), qMax(0, height() - top));
}

void frmRelatorio::CRViewer1_paintRequested(QPrinter *printer)
{
    if (mReport)
        mReport->render(printer);
}

void frmRelatorio::actImprimir_triggered()
{
    if (!mReport)
        return;
    // The printer chosen before the preview, else the printer dialog and the
    // print with its copies; a refusal is told there.
    const bool ok = mEscolhida ? outputReport(*mReport, ReportOutput::Direct, this, mEscolhida, mCopias, true)
                               : outputReport(*mReport, ReportOutput::Prompt, this);
    mImpresso = mImpresso || ok;
}

void frmRelatorio::actAnterior_triggered()
{
    userMoved();
    CRViewer1->setCurrentPage(CRViewer1->currentPage() - 1);
}

void frmRelatorio::actProxima_triggered()
{
    userMoved();
    CRViewer1->setCurrentPage(CRViewer1->currentPage() + 1);
}

void frmRelatorio::actAjustar_triggered()
{
    userMoved();
    CRViewer1->fitToWidth();
}

void frmRelatorio::actAmpliar_triggered()
{
    userMoved();
    CRViewer1->zoomIn();
}

void frmRelatorio::actReduzir_triggered()
{
    userMoved();
    CRViewer1->zoomOut();
}
