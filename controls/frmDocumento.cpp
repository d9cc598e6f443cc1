#include "controls/frmDocumento.h"

#include "platform/docs/ArquivoPdf.h"
#include "platform/docs/OfficeSuite.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// Sharp enough to read on screen; a letter run of many pages stays small.
constexpr int Resolucao = 96;

} // namespace

frmDocumento::frmDocumento(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      mPrinter(QPrinter::ScreenResolution)
{
    setObjectName(QStringLiteral("frmDocumento"));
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

    connect(CRViewer1, &QPrintPreviewWidget::paintRequested, this, &frmDocumento::CRViewer1_paintRequested);
    connect(actAnterior, &QAction::triggered, this, &frmDocumento::actAnterior_triggered);
    connect(actProxima, &QAction::triggered, this, &frmDocumento::actProxima_triggered);
    connect(actAjustar, &QAction::triggered, this, &frmDocumento::actAjustar_triggered);
    connect(actAmpliar, &QAction::triggered, this, &frmDocumento::actAmpliar_triggered);
    connect(actReduzir, &QAction::triggered, this, &frmDocumento::actReduzir_triggered);
    setWindowState(windowState() | Qt::WindowMaximized);
}

frmDocumento::~frmDocumento() = default;

bool frmDocumento::mostra(const QString &documento, const QString &titulo, QWidget *parent, QString *erro)
{
    QTemporaryDir trabalho(QDir::tempPath() + QStringLiteral("/zelbo-visualizacao-XXXXXX"));
    if (!trabalho.isValid()) {
        *erro = QStringLiteral("Não foi possível criar a pasta temporária do documento.");
        return false;
    }
    QList<QImage> paginas;
    QString pdf;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool pronto = OfficeSuite::convert(documento, QStringLiteral("pdf"), trabalho.path(), &pdf, erro)
                        && ArquivoPdf::paginas(pdf, Resolucao, &paginas, erro);
    QApplication::restoreOverrideCursor();
    if (!pronto)
        return false;
    frmDocumento visor(parent);
    visor.setWindowTitle(titulo);
    visor.setPaginas(paginas, Resolucao);
    visor.exec();
    return true;
}

void frmDocumento::setPaginas(const QList<QImage> &paginas, int dpi)
{
    mPaginas = paginas;
    if (!mPaginas.isEmpty()) {
        const QSizeF tamanho = QSizeF(mPaginas.first().size()) * 25.4 / dpi;
        mPrinter.setPageLayout(QPageLayout(QPageSize(tamanho, QPageSize::Millimeter), QPageLayout::Portrait,
                                           QMarginsF(0, 0, 0, 0)));
    }
    mPrinter.setFullPage(true);
    CRViewer1->updatePreview();
    CRViewer1->setCurrentPage(1);
    CRViewer1->fitToWidth();
}

void frmDocumento::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int topo = mToolBar->sizeHint().height();
    mToolBar->setGeometry(0, 0, width(), topo);
    CRViewer1->setGeometry(0, topo, width(), qMax(0, height() - topo));
}

void frmDocumento::CRViewer1_paintRequested(QPrinter *printer)
{
    QPainter pintor(printer);
    for (int i = 0; i < mPaginas.size(); ++i) {
        if (i > 0)
            printer->newPage();
        pintor.drawImage(QRect(QPoint(0, 0), pintor.viewport().size()), mPaginas.at(i));
    }
}

void frmDocumento::actAnterior_triggered()
{
    CRViewer1->setCurrentPage(CRViewer1->currentPage() - 1);
}

void frmDocumento::actProxima_triggered()
{
    CRViewer1->setCurrentPage(CRViewer1->currentPage() + 1);
}

void frmDocumento::actAjustar_triggered()
{
    CRViewer1->fitToWidth();
}

void frmDocumento::actAmpliar_triggered()
{
    CRViewer1->zoomIn();
}

void frmDocumento::actReduzir_triggered()
{
    CRViewer1->zoomOut();
}
