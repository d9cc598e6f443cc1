#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QVariantList>

class DbConnection;
class QFrame;
class QLabel;
class QTableWidget;
class QTimer;

/** The stock of released components still at the blood bank: level pictures
 *  per blood type against the weekly consumption (visual view), or a table of
 *  component kinds by blood type. Modal; refreshed every minute. */
class frmEstoque : public QDialog
{
    Q_OBJECT
public:
    explicit frmEstoque(QWidget *parent = nullptr, DbConnection *conexao = nullptr);

    /** True: the visual view; false: the table view. Set before the first refresh. */
    bool TipoVisual = true;

    /** Reads the chosen view again and lays the window out. */
    void AtualizaEstoque();

    /** Blood types in the order of both views. */
    static const QList<int> tipos;
    /** Level picture 1, 2 or 3 for a stock against a weekly mean m and
     *  deviation s. */
    static int Nivel(int estoque, double m, double s);
    /** Weekly mean and deviation from the counts of the six months (missing
     *  months count 0). */
    static void ConsumoSemanal(const QList<int> &meses, double *m, double *s);
    /** The table view's count by component kind and blood type, read from
     *  the counts the database keeps; binds valoresTabela. */
    static QString sqlTabela();
    /** The visual view's stock by type and consumption by type and month, in
     *  one statement over the kept counts; binds valoresVisual. */
    static QString sqlVisual();
    /** Both views judge by the reference date and the site's release
     *  cut-off, which the statements read from the database. */
    static QVariantList valoresTabela(const QDate &hoje);
    static QVariantList valoresVisual(const QDate &hoje);
    /** The same two counts read directly from the components and movements
     *  (what the kept counts must always equal); the table binds the
     *  reference date, the visual view that and the period's first and last
     *  day. */
    static QString sqlTabelaDireta();
    static QString sqlVisualDireta();
    static QVariantList valoresTabelaDireta(const QDate &hoje);
    static QVariantList valoresVisualDireta(const QDate &hoje);
    /** Whether an exam's change of mark has components still to judge
     *  again: the view then reads the direct statements. */
    static bool contagemPendente(DbConnection &conexao);
    /** Folds the kept counts' change rows, in a transaction of its own that
     *  gives way to any other. */
    static void Consolida(DbConnection &conexao);
    /** The six whole months before today's month: first and last day. */
    static void Periodo(const QDate &hoje, QDate *inicio, QDate *fim);

    QFrame *fraEstoque;
    QMap<int, QLabel *> picEstoque;
    QList<QPixmap> imgEstoque; ///< level pictures 1 to 3 at indexes 0 to 2
    QFrame *fraTabela;
    QTableWidget *dbgEstoque;
    QTimer *timAtualiza;

private slots:
    void timAtualiza_Timer();

private:
    void MontaTabela();
    void MontaVisual();
    void AjustaLayout();
    /** The table's size with every column and row in view. */
    QSize tamanhoDaTabela() const;

    DbConnection *mConexao;
};
