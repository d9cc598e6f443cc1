#pragma once

#include "controls/VisorDePaginas.h"

#include <QImage>
#include <QList>

/** The viewer of a word-processor document (VisorDePaginas): its pages as
 *  the office suite lays them out. It only shows: a document is printed by
 *  the command that made it, which records what went out. */
class frmDocumento : public VisorDePaginas
{
    Q_OBJECT
public:
    explicit frmDocumento(QWidget *parent = nullptr);
    ~frmDocumento() override;

    /** Lays documento (an OpenDocument text) out through the office suite
     *  and shows its pages under titulo, modally; false with why when it
     *  cannot be shown. */
    static bool mostra(const QString &documento, const QString &titulo, QWidget *parent, QString *erro);

    /** The pages to show, drawn at dpi. */
    void setPaginas(const QList<QImage> &paginas, int dpi);

protected slots:
    void CRViewer1_paintRequested(QPrinter *printer) override;

private:
    QList<QImage> mPaginas;
};
