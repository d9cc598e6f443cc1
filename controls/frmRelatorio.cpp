/*
 * Previews a report in the page viewer and prints it on request. The static preview minimises the
 * calling window, runs a viewer modally and answers whether anything was printed. The viewer
 * borrows the report: mReport serves both the painting of the pages and the print command.
 */
#include "controls/frmRelatorio.h"

#include "controls/ReportOutput.h"

#include "platform/report/Report.h"
#include "session/FrameServices.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QToolBar>

frmRelatorio::frmRelatorio(QWidget *parent)
    : VisorDePaginas(parent, QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("frmRelatorio"));
    // Printing comes before the pages' commands.
    QAction *primeira = barra()->actions().value(0);
    // Both insertions go before the former first action, giving Imprimir, separator, page
    // commands. On an empty bar that action is null and Qt appends instead.
    actImprimir = new QAction(QStringLiteral("Imprimir"), this);
    barra()->insertAction(primeira, actImprimir);
    barra()->insertSeparator(primeira);
    actImprimir->setShortcut(QKeySequence::Print);

    connect(actImprimir, &QAction::triggered, this, &frmRelatorio::actImprimir_triggered);
}

frmRelatorio::~frmRelatorio() = default;

void frmRelatorio::MontaRelatorio(Report &report)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Set before the pages are shown, because the paint slot draws nothing while it is null.
    mReport = &report;
    const ReportLayout &l = report.layout();
    mostraDoInicio(l.pageSize, l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QApplication::restoreOverrideCursor();
}

void frmRelatorio::setImpressora(QPrinter *escolhida, int copias)
{
    mEscolhida = escolhida;
    // A count below 1 becomes one copy.
    mCopias = qMax(1, copias);
}

bool frmRelatorio::preview(Report &report, QWidget *caller, QPrinter *escolhida, int copias)
{
    QWidget *callerWindow = caller;
    // Inside an MDI area the sub-window is the frame to minimise, not the widget it holds.
    if (caller && qobject_cast<QMdiSubWindow *>(caller->parentWidget()))
        callerWindow = caller->parentWidget();
    if (callerWindow)
        callerWindow->showMinimized();
    frmRelatorio viewer;
    viewer.setWindowTitle(report.Title());
    viewer.setImpressora(escolhida, copias);
    viewer.MontaRelatorio(report);
    // Blocks until the viewer closes, so the report needs to live only as long as this call.
    viewer.exec();
    if (callerWindow)
        callerWindow->showNormal();
    return viewer.impresso();
}

void frmRelatorio::changeEvent(QEvent *event)
{
    VisorDePaginas::changeEvent(event);
    // Maximises the viewer whenever it becomes active in another state; the isMaximized test
    // avoids setting the state again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMaximized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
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
    // The printer chosen before the preview, else the program's current one
    // (Arquivo > Configurar Impressora), as any print without a dialog; only
    // a viewer with no frame to ask shows the printer dialog. A refusal is
    // told there.
    const bool direta = mEscolhida || FrameServices::instance();
    const bool ok = direta ? outputReport(*mReport, ReportOutput::Direct, this, mEscolhida, mCopias, true)
                           : outputReport(*mReport, ReportOutput::Prompt, this);
    // One successful print is enough: a later refused or cancelled one does not reset the answer.
    mImpresso = mImpresso || ok;
}
