#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"

#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>

class Conexao;
class DbConnection;
class FBDataProvider;
class QGridLayout;
class QLabel;
class QLineEdit;
class Report;
class frmSearch;

/** The register window: one lookup table edited one record at a time, with
 *  the document commands Novo, Abrir, Salvar, Excluir and Imprimir. Every
 *  register of the system (and the units and modules windows, on their
 *  security connection) is this class plus a declaration.
 *
 *  How to declare a register:
 *
 *      frmAgencia::frmAgencia(QWidget *parent)
 *          : RegisterWindow(definicao(), parent)        // table, statements, options
 *      {
 *          setObjectName("frmAgencia");
 *          QLineEdit *sht = criaCampo(0, "CODIGO_SHT", RegraTexto::NomeProprio, true);
 *          poe(sht, "Código SHT", 0, 0);                  // label above, grid row/column
 *          poe(criaCampo(1, "NOME", RegraTexto::NomeProprio), "Nome", 0, 1);
 *          carrega();                                     // last: opens the empty record
 *      }
 *
 *  Definicao holds what each register states: caption, table, binding name,
 *  the column list (loaded with " WHERE CODIGO=?" by code), the search and
 *  listing statements, the listing's layout and the options. The variation
 *  points are options or virtual functions:
 *  - blank record through the full-row load (Definicao::carregaPorCodigo),
 *    defaults of a new row (novoRegistro());
 *  - checks before saving (ValidaDados(), which shows its own message with
 *    aviso() and may normalise the boxes) and columns set by the window
 *    (aoGravar(), after the boxes are written into the row);
 *  - pickers: SelectData/SelectList members given conexao() before
 *    carrega(); controls bound with liga() (the binding name as "Tag", the
 *    column as "DataField"); a picker refreshed on activation in aoAtivar();
 *  - search options (preparaPesquisa()); own layout and refusal of an empty
 *    listing (Definicao::relatorio, recusaListagemVazia) and the layout's
 *    texts (preparaRelatorio());
 *  - quick edit from another window: a public routine that calls
 *    CarregaDados(code);
 *  - text rule of each box (RegraTexto, given to criaCampo() or regra());
 *  - save-error text after the first ":" or whole (Definicao::erroInteiro);
 *  - focus after Novo and Excluir (setFocoAposNovo(), setFocoAposExcluir();
 *    null leaves the focus where it is);
 *  - further rows or a transaction (Definicao::transacao, gravaOutrasLinhas(),
 *    excluiRegistro());
 *  - rows the workflow relies on (Definicao::fixos) are never deleted;
 *  - another database: setConexao(own Conexao) first in the constructor,
 *    before any picker and carrega() (search, pickers, saves follow it).
 *
 *  The window is reached from its menu item by one line in
 *  app/WindowTable.cpp; tests drive it with tests/support/RegisterDriver.h.
 *
 *  After a save the record is read again and shown as stored, another
 *  workstation's kept change included, and is the next save's reference;
 *  a new record gives way to an empty one (or is shown, with
 *  Definicao::mostraGravado).
 *
 *  Codes go to the database as bound values. A save or delete that matches
 *  no row (another workstation deleted it) is reported and the record stays
 *  on screen. */
class RegisterWindow : public DataWindow
{
    Q_OBJECT
public:
    /** What happens to a box's text when the focus leaves it for another
     *  control of the window (and, for the box that has the focus, before a
     *  save), or on Enter for NomeProprioNoEnter: only to a box its person
     *  edited (Binder::editada), so that a box only gone through keeps what
     *  is stored. */
    enum class RegraTexto {
        Nenhuma,
        NomeProprio,          ///< each word's first letter upper case, the rest lower
        Maiusculas,
        MaiusculasSemAcentos, ///< RemoveAcentos in upper case, not trimmed
        AparaSemAcentos,      ///< trimmed, then RemoveAcentos in upper case
        NomeProprioNoEnter,   ///< proper case only when Enter is pressed in the box
    };

    struct Definicao
    {
        QString legenda;      ///< caption: titles messages and search
        QString plural;       ///< the register's plural: its listing is "Lista de " and it
        QString tabela;       ///< the table written and deleted from
        QString marca;        ///< binding name ("Tag" of the bound controls)
        QString colunas;      ///< column list; by code: + " WHERE CODIGO=?"
        QString pesquisa;     ///< search statement, the code first
        QString listagem;     ///< listing statement; empty: nothing to print
        QString relatorio = QStringLiteral("crpListagem");
        bool carregaPorCodigo = false;     ///< the load opens the record of code -1
        bool recusaListagemVazia = false;  ///< an empty listing is refused
        bool erroInteiro = false;          ///< save errors shown whole
        bool transacao = false;            ///< save and delete in one transaction
        bool mostraGravado = false;        ///< a new record saved is read again and shown (not a new one)
        QList<int> fixos;                  ///< codes that cannot be deleted
    };

    explicit RegisterWindow(const Definicao &definicao, QWidget *parent = nullptr);
    ~RegisterWindow() override;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void Excluir() override;
    void Imprimir(bool imprimir) override;

    /** CODIGO of the record on screen; -1 for a new one. */
    int codigoAtual() const { return mCodigo; }
    /** The record set whose current row the controls show. */
    RecordsetPtr registro() const { return mRs; }
    QString ultimaChave() const { return mUltimaChave; }
    int ultimoCampo() const { return mUltimoCampo; }
    /** The text boxes of the register, by index (txtCampo_0 …). */
    QLineEdit *txtCampo(int indice) const;

    /** Proper case as the registers write names. */
    static QString nomeProprio(const QString &texto);
    /** The text as rule leaves it. */
    static QString aplicaRegra(RegraTexto rule, const QString &texto);

    /** The connection object the window reads and writes (null: gConexao). */
    void setConexao(Conexao *conexao) { mConexao = conexao; }
    DbConnection *conexao() const;

protected:
    /** The window's load: opens the column list (or the record of code -1)
     *  and shows an empty new record. Called last by the declaring
     *  constructor, once its controls and pickers are in place. */
    void carrega();
    /** Loads the record of codigo, or a new one for a negative code (or a
     *  code that matches nothing). */
    virtual void CarregaDados(int codigo);

    /** Makes txtCampo_<indice>, bound to campo, with its text rule. */
    QLineEdit *criaCampo(int indice, const QString &campo, RegraTexto rule = RegraTexto::Nenhuma,
                         bool direita = false);
    /** Binds controle to campo (by the binding name). */
    void liga(QWidget *controle, const QString &campo);
    void regra(QLineEdit *caixa, RegraTexto rule);
    /** Places controle with its label above it in the window's grid. */
    QLabel *poe(QWidget *controle, const QString &legenda, int linha, int coluna, int largura = 1);

    void setFocoAposNovo(QWidget *w) { mFocoNovo = w; mFocoNovoDefinido = true; }
    void setFocoAposExcluir(QWidget *w) { mFocoExcluir = w; mFocoExcluirDefinido = true; }

    /** A message box titled with the caption. */
    QMessageBox::StandardButton aviso(const QString &texto,
                                      QMessageBox::Icon icone = QMessageBox::Information,
                                      QMessageBox::StandardButtons botoes = QMessageBox::Ok,
                                      QMessageBox::StandardButton padrao = QMessageBox::NoButton) const;

    // --- variation points
    /** A new row was added and is current: set its defaults. */
    virtual void novoRegistro() {}
    /** The controls show the current row. */
    virtual void registroMostrado() {}
    /** Checks before saving; shows the first failure and answers false. */
    virtual bool ValidaDados() { return true; }
    /** The boxes are in the row: set the columns the window decides. */
    virtual void aoGravar() {}
    /** Rows of other tables written with the record (inside the transaction
     *  when Definicao::transacao). */
    virtual bool gravaOutrasLinhas(DbConnection &, QString *) { return true; }
    /** The save went through and the record was read again and shown as
     *  stored (registroMostrado() ran); a new record not kept on screen
     *  (no Definicao::mostraGravado) gets no call. */
    virtual void gravado() {}
    /** The text of a refused save before the save-error rule applies (a
     *  window may name a broken unique key in its own words). */
    virtual QString erroDeGravacao(const QString &erro) const { return erro; }
    /** Deletes the record; linhas answers the rows deleted. */
    virtual bool excluiRegistro(FBDataProvider &dados, int codigo, QString *erro, int *linhas);
    virtual void preparaPesquisa(frmSearch &) {}
    virtual void preparaRelatorio(Report &, bool) {}

    QGridLayout *grade() const { return mGrade; }
    Binder &binder() { return mBinder; }

private slots:
    void focoMudou(QWidget *antes, QWidget *agora);
    void txtCampo_Enter();

private:
    void mostra();
    void aplicaRegraDaCaixa(QLineEdit *caixa);
    void focaApos(QWidget *w);

    Definicao mDef;
    Conexao *mConexao = nullptr;
    Binder mBinder;
    RecordsetPtr mRs;
    int mCodigo = -1;
    QString mUltimaChave;
    int mUltimoCampo = 0;
    QGridLayout *mGrade;
    QList<QLineEdit *> mCampos;
    QHash<QLineEdit *, RegraTexto> mRegras;
    QHash<QWidget *, QString> mLegendas;
    QPointer<QWidget> mFocoNovo;
    QPointer<QWidget> mFocoExcluir;
    bool mFocoNovoDefinido = false;
    bool mFocoExcluirDefinido = false;
};
