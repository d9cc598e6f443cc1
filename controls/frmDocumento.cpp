/*
 * Turns a word-processor document into page images and shows them in a modal viewer. The static
 * entry converts the document to PDF, rasterises the PDF and builds the viewer only when both
 * steps succeed. The images stay in mPaginas, from which the paint slot draws when the base viewer
 * asks for pages.
 */
#include "controls/frmDocumento.h"

#include "platform/docs/ArquivoPdf.h"
#include "platform/docs/OfficeSuite.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Sharp enough to read on screen; a letter run of many pages stays small.
constexpr int Resolucao = 96;

} // namespace

frmDocumento::frmDocumento(QWidget *parent)
    : VisorDePaginas(parent, QPrinter::ScreenResolution)
{
    setObjectName(QStringLiteral("frmDocumento"));
}

frmDocumento::~frmDocumento() = default;

bool frmDocumento::mostra(const QString &documento, const QString &titulo, QWidget *parent, QString *erro)
{
    // Holds the converted PDF and is deleted on return; the viewer needs only the images already
    // in memory.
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
    // Pixels become millimetres: 794 pixels at 96 dpi give about 210 mm. The first page sets the
    // size for the whole document.
    mostraDoInicio(mPaginas.isEmpty() ? QSizeF() : QSizeF(mPaginas.first().size()) * 25.4 / dpi);
}

void frmDocumento::CRViewer1_paintRequested(QPrinter *printer)
{
    QPainter pintor(printer);
    for (int i = 0; i < mPaginas.size(); ++i) {
        if (i > 0)
            printer->newPage();
        // The image is stretched to fill the viewport, whatever its own proportions.
        pintor.drawImage(QRect(QPoint(0, 0), pintor.viewport().size()), mPaginas.at(i));
    }
}
