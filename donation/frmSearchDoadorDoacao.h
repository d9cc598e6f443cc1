#pragma once

#include "platform/db/Recordset.h"

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <functional>

class ConsultaEmEspera;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RecordsetTableModel;

/** The search through which the windows find a donor, a donation or a
 *  recipient: the caller hands a SELECT whose first column is the record's
 *  code; the user types a registration number ("NR" or "NR.AA"), a screening
 *  number, a name or its beginning ("%" anywhere matches any run) and/or a
 *  birth date; at most 100 rows are shown and the chosen row's code is
 *  answered in xCodigo. Typed values reach the database only as bound
 *  values: the condition (sqlWhere) holds '?' marks and sqlWhereParams()
 *  their values, and a caller that remembers one remembers both. */
class frmSearchDoadorDoacao : public QDialog
{
    Q_OBJECT
public:
    /** The name box's hint before anything is typed, as every search has it
     *  (frmSearch's); shown as a hint, never as the box's text. */
    static const QString &Placeholder;
    /** Where a caller's statement wants the typed condition (every place
     *  gets it); without it the condition joins the statement's WHERE. */
    static const QString MarcaCondicao;

    explicit frmSearchDoadorDoacao(QWidget *parent = nullptr);
    ~frmSearchDoadorDoacao() override;

    /** Recipient mode: name and birth date of RECEPTOR, hospital record number. */
    void setFindReceptor(bool bValor);
    /** Widens result column i by percent at the next search. */
    void ColWidth(quint8 i, qint16 percent);
    /** Column col (0 is the code) of the current result row. */
    QVariant getColValue(qint16 col) const;
    /** Stores the base SELECT (extra columns inserted before its FROM);
     *  false, after a message, for an empty base. */
    bool setSQL(const QString &sqlValor, const QString &sqlFieldsAdd);
    /** The base SELECT of a search by the registration number when that
     *  key is read another way (a recipient's chart: from the documents);
     *  empty for the one setSQL stored. Taken as it is. */
    void setSQLRegistro(const QString &sqlValor) { mBaseRegistro = sqlValor; }
    /** The ORDER BY a search by a key other than a name's beginning (a
     *  registration, a birth date) takes instead of the base's: an order an
     *  index of the names can be read down would be read whole for the few
     *  rows such a key finds, where sorting them costs nothing. Empty: the
     *  base's. */
    void setOrdemSemNome(const QString &ordem) { mOrdemSemNome = ordem; }
    /** The donors' order (name, birth date, mother) sorted from the rows
     *  read, for setOrdemSemNome. */
    static const QString OrdemDoadoresSemNome;
    /** Searches with sqlWhere, or with a condition built from the boxes when
     *  it is empty; true when rows were found. A name pattern, whose cost is
     *  the whole table's, is read off the GUI thread and can be cancelled; a
     *  call while a search runs answers false at once. */
    bool Procurar();
    /** A window's "open" search: searches sqlValor from the condition the
     *  window remembers (where, params), shows the dialog through exibe and,
     *  when a row was chosen, remembers that search's condition. Answers the
     *  chosen code, 0 for none; a search that cannot be built is told to the
     *  user under tituloFalha and answers 0. */
    int PesquisaLembrada(const QString &sqlValor, const QString &sqlFieldsAdd, QString &where, QVariantList &params,
                         const std::function<void(QDialog &)> &exibe,
                         const QString &tituloFalha = QStringLiteral("Pesquisa de registro"));

    /** The base SELECT setSQL prepared. */
    QString sqlBase() const { return mBase; }
    /** The statement of the last search. */
    QString sqlUltimo() const { return mUltimo; }
    /** The condition's bound values. */
    QVariantList sqlWhereParams() const { return mParams; }
    void setSqlWhere(const QString &where, const QVariantList &params)
    {
        sqlWhere = where;
        mParams = params;
        mPorRegistro = false;
    }
    RecordsetPtr rsResultado() const { return mRs; }

    QString sqlWhere;
    int xCodigo = 0;

    QLabel *lblNome;
    QLineEdit *txtNome;
    QLabel *lblDataNascimento;
    QLineEdit *mskDataNascimento;
    QLabel *lblRegistro;
    QLineEdit *txtRegistro;
    QLabel *lblTriagem;
    QLineEdit *txtTriagem;
    QPushButton *botPesquisar;
    QPushButton *botCancelar;
    QTableView *dgPesquisa;

    /** Cancelar, Escape and the title bar's close all give the search up. */
    void reject() override;
    /** Closing, however it comes, stops a search under way. */
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void botPesquisar_Click();
    void botCancelar_Click();
    void dgPesquisa_Click(const QModelIndex &index);

private:
    bool montaCondicao();
    void escolhe(int row);

    QString mBase;
    QString mBaseRegistro;
    QString mOrdemSemNome;
    /** The condition built from the boxes is the registration number's. */
    bool mPorRegistro = false;
    QString mUltimo;
    QVariantList mParams;
    bool mReceptor = false;
    std::array<qint16, 256> mLargura{};
    RecordsetTableModel *mModelo;
    RecordsetPtr mRs;
    ConsultaEmEspera *mEspera;
    /** The last search was given up by the user. */
    bool mCancelada = false;
};
