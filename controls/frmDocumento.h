#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPrinter>

class QAction;
class QPrintPreviewWidget;
class QToolBar;

/** The viewer of a word-processor document: its pages as the office suite
 *  lays them out, in a top-level, maximised, modal window. It only shows:
 *  a document is printed by the command that made it, which records what
 *  went out. */
class frmDocumento : public QDialog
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

    QPrintPreviewWidget *CRViewer1 = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void CRViewer1_paintRequested(QPrinter *printer);
    void actAnterior_triggered();
    void actProxima_triggered();
    void actAjustar_triggered();
    void actAmpliar_triggered();
    void actReduzir_triggered();

private:
    QList<QImage> mPaginas;
    QPrinter mPrinter;
    QToolBar *mToolBar = nullptr;
    QAction *actAnterior = nullptr;
    QAction *actProxima = nullptr;
    QAction *actAjustar = nullptr;
    QAction *actAmpliar = nullptr;
    QAction *actReduzir = nullptr;
};
