#pragma once

#include "controls/OrigemConexao.h"
#include "platform/db/Recordset.h"

#include <QDialog>
#include <QString>
#include <QVariantList>

#include <array>
#include <functional>

class ConsultaEmEspera;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RecordsetTableModel;

/** The general search-and-pick dialog. The caller hands it a SELECT whose
 *  first column is a record's code; the user picks a column (or all of them)
 *  and types a key, the dialog adds the matching condition to the SELECT,
 *  shows at most 100 rows and answers the code of the row picked (xCodigo).
 *  Typed keys reach the database only as bound values. It searches on the
 *  connection given by setCon; unset, the global connection. A key looked
 *  for inside the columns, whose cost is the whole table's, is read off the
 *  GUI thread on a connection of its own and can be cancelled. */
class frmSearch : public QDialog, public OrigemConexao
{
    Q_OBJECT
public:
    /** The key box's text that stands for "no key". */
    static const QString Placeholder;

    explicit frmSearch(QWidget *parent = nullptr);
    ~frmSearch() override;

    /** Widens (or, negative, narrows) result column i by NewValue percent at
     *  the next search; 0 is the hidden code column. */
    void ColWidth(quint8 i, double NewValue);
    /** "Date" makes chooser entry i searched as a date; anything else as text. */
    void ColType(quint8 i, const QString &xTextNumberDate);
    /** Hides the key and field frame, leaving only the result. */
    void HideFilter();
    /** Rows of the last search. */
    qint16 CountRows() const;
    /** Takes the caller's SELECT: fills the field chooser and keeps the base
     *  query, with sqlFieldsAdd shown but not searched. False (after its
     *  message) when no field list is found. */
    bool setSQL(const QString &sqlValor, const QString &sqlFieldsAdd = QString());
    /** Searches with the current key and field; true when a row was found.
     *  Returns when the search is over (found, failed or cancelled); a call
     *  while another search runs answers false at once. */
    bool Procurar();
    /** A record window's search: takes sqlValor (erroMontar shown when it has
     *  no field list), starts from the key and field the window kept, shows
     *  the dialog and, when a row is picked, keeps its key and field for the
     *  next search. Answers the code picked, 0 when none. */
    int escolheRegistro(const QString &sqlValor, const QString &erroMontar, QString &ultimaChave,
                        int &ultimoCampo, const QString &sqlFieldsAdd = QString());
    /** Result column i (0 is the hidden code) shows texto of each value: a
     *  code whose name is kept in another database. */
    void textoDaColuna(int i, std::function<QString(const QVariant &)> texto);
    /** The rest of such a search once setSQL took the SELECT, for windows that
     *  show the dialog through exibe (tests act as the user there): starts
     *  from ultimaChave (the placeholder when empty) and ultimoCampo (when the
     *  chooser has it), searches, shows the dialog and, when a row is picked,
     *  keeps its key and field. Answers the code picked, 0 when none. */
    int escolheLembrado(QString &ultimaChave, int &ultimoCampo, const std::function<void(QDialog &)> &exibe);

    /** The record set of the last search (null before the first). */
    RecordsetPtr rsResultado() const { return mRs; }
    /** The base query that setSQL prepared. */
    QString sqlBase() const { return mSqlBase; }

    int xCodigo = 0;
    bool bKeysALL = true;
    bool bEscapeUnique = false;

    QFrame *fraFiltro;
    QLabel *lblCampo;
    QComboBox *cboCampo;
    QLabel *lblChave;
    QLineEdit *txtChave;
    QPushButton *cmdPesquisar;
    QPushButton *cmdCancelar;
    QGroupBox *fraResultado;
    QTableView *grdResultado;

protected:
    /** Closing, however it comes, stops a search under way. */
    void done(int r) override;
    /** The title bar's close gives the search up, as Cancelar does. */
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void cmdPesquisar_Click();
    void cmdCancelar_Click();
    void grdResultado_Click(const QModelIndex &index);
    void grdResultado_RowColChange(const QModelIndex &current, const QModelIndex &previous);

private:
    static constexpr int MaxColunas = 101;

    bool Form_KeyDown(QKeyEvent *event);
    void txtChave_GotFocus();
    void txtChave_LostFocus();
    bool grdResultado_KeyDown(QKeyEvent *event);
    void grdResultado_MouseDown();

    QString condicao(QVariantList *params) const;
    /** The condition an index serves for the key: in the chosen entry's
     *  column (a whole number, a date), or, with all fields, a whole number
     *  equal to any entry the main table indexes; empty when there is none.
     *  depoisComoDigitada tells whether a search that finds nothing by it
     *  must still look for the key inside the columns' text. */
    QString condicaoExata(QVariantList *params, bool *depoisComoDigitada) const;
    /** Whether condicaoExata's condition is served by an index of the main
     *  table (else it is read where it can be given up). */
    bool exataPeloIndice() const;
    /** Entry i's column as a typed key is compared with it. */
    QString comparada(size_t i) const;
    void mostraResultado(const RecordsetPtr &rs);
    void escolheLinha(int row);

    RecordsetTableModel *mModelo;
    RecordsetPtr mRs;
    QString mSqlBase;
    std::array<qint16, MaxColunas> mLargura{};
    std::array<QString, MaxColunas> mTipo;
    std::array<QString, MaxColunas> mExpressao;
    /** Longest text each chooser entry's column can hold (0: unknown). */
    std::array<int, MaxColunas> mTamanho{};
    /** Whether each entry's column holds whole numbers. */
    std::array<bool, MaxColunas> mInteiro{};
    /** Whether each entry's column is a whole-number column of the table
     *  the FROM starts with and leads one of its indexes. */
    std::array<bool, MaxColunas> mIndexado{};
    /** Learns the entries' column sizes from the query's columns. */
    void conheceTamanhos(const std::array<int, MaxColunas> &colunaDaEntrada);
    /** Learns mIndexado from the database's index definitions. */
    void conheceIndices(DbConnection &conexao, const QString &sqlValor);
    /** Opens the search's statement, off the GUI thread when foraDaTela.
     *  Null when it failed (shown) or was cancelled (not shown). */
    RecordsetPtr abre(const QString &sql, const QVariantList &params, bool foraDaTela);
    /** The base query with cond added to its WHERE, before its ORDER BY. */
    QString comCondicao(const QString &cond) const;
    bool mArmado = false;
    ConsultaEmEspera *mEspera;
};
