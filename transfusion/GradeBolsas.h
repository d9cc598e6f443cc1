#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <initializer_list>

class axgrid;
class clsBolsa;
class QWidget;

/** The bag grid shared by the documents that list stock components (the
 *  transfusion, pool, cession, irradiation and received-bag windows): a bag is
 *  entered by typing its label, pool number or code into column 1 of the last
 *  row, looked up with PesquisaBolsa and accepted by the document's check of
 *  clsBolsa; a bag already listed is refused a second time; a saved row cannot
 *  be edited, only removed (Delete asks first, never on the last, empty
 *  row), and removing it deletes its record at once.
 *
 *  Each row carries a bookmark: 0 for the entry row (or a refused text), minus
 *  the component's code for a bag entered and not saved yet, the code (or the
 *  member's own key) for a saved one. Only the sign says which: the save
 *  inserts the rows of novas(), the removal deletes rows with a positive
 *  bookmark. The grid's last row is always the empty entry row.
 *
 *  Usage (the window owns the axgrid and this object):
 *  @code
 *      GradeBolsas::Regras r;
 *      r.titulo = windowTitle();
 *      r.aceita = [this](clsBolsa &b, const QString &codigo) {
 *          return b.MatchCedencia(mskData->text(), codigo); };
 *      r.preenche = [this](int linha, const clsBolsa &b) { axgBolsa->setTextMatrix(linha, 2, ...); };
 *      r.excluiSalva = [this](int marca, QString *erro) { ...DELETE...; return ok; };
 *      mGrade = new GradeBolsas(axgBolsa, this, r);
 *      // loading a document: set up the columns (no rows), then
 *      mGrade->inicia();
 *      for (each saved row) mGrade->adicionaSalva(textos separated by '\t', key);
 *      mGrade->terminaCarga();
 *      // saving: for (int linha : mGrade->novas()) insert GradeBolsas::codigo(mGrade->marca(linha))
 *  @endcode
 *  Columns beyond the label (processing, cross-match...) are the window's: it
 *  connects its own handler to axgrid::AfterEdit for them. */
class GradeBolsas : public QObject
{
    Q_OBJECT
public:
    /** What a member of the family does differently. */
    struct Regras
    {
        /** Caption of every message box of the grid (the window's caption). */
        QString titulo;
        /** Prompt of PesquisaBolsa. */
        QString prompt = QStringLiteral("Digite o número da Etiqueta Bolsa/Código do Componente");
        /** The document's check of a found component (codigo as typed by
         *  PesquisaBolsa's answer); false refuses with bolsa.msgErro(). Empty:
         *  bags are typed in column by column and never looked up. */
        std::function<bool(clsBolsa &bolsa, const QString &codigo)> aceita;
        /** Fills the row of an accepted bag; column 1 gets the label unless
         *  this writes another text there. */
        std::function<void(int linha, const clsBolsa &bolsa)> preenche;
        /** Deletes the record of a saved row (marca > 0) at once; false keeps
         *  the row, showing erro when it is not empty. */
        std::function<bool(int marca, QString *erro)> excluiSalva;
        /** The removal question for a row; empty: the transfusion wording. */
        std::function<QString(int linha)> pergunta;
        /** End of the duplicate refusal after the typed text. */
        QString fimDuplicada = QStringLiteral("] já incluída.");
        /** A bag whose earlier row is fractionated may be entered again
         *  (one row per portion); keeps the per-row arrays. */
        bool fracionada = false;
        /** Saved rows refuse every edit. */
        bool protegeSalvas = true;
        /** An entry brings the focus back to the grid even while the window
         *  is minimised. */
        bool focoMinimizada = true;
        /** The last-row message and a removal leave the current cell alone. */
        bool mantemCelula = false;
    };

    GradeBolsas(axgrid *grade, QWidget *janela, Regras regras, QObject *parent = nullptr);

    axgrid *grade() const { return mGrade; }
    const Regras &regras() const { return mRegras; }

    /** Sets up the columns of a document's grid g, no rows: the headers
     *  titulos ('|'-separated, column 1 first), one width a column and, when
     *  editavel is given, whether the user may edit each column. Column 1,
     *  the bag's label or the pool's number, and the columns inteiras (dates,
     *  volumes, codes) show their values and header whole. */
    static void colunas(axgrid *g, const QString &titulos, std::initializer_list<int> larguras,
                        const std::function<bool(int coluna)> &editavel = {},
                        std::initializer_list<int> inteiras = {});

    /** Starts a load: no rows, per-row arrays of one element. The window has
     *  set up its columns. */
    void inicia();
    /** Appends a saved row (tab-separated texts) with its positive key. */
    int adicionaSalva(const QString &textos, int marca);
    /** Appends a saved row of these cells, column 1 first. */
    int adicionaSalva(const QStringList &celulas, int marca) { return adicionaSalva(celulas.join(QLatin1Char('\t')), marca); }
    /** Appends the empty entry row that ends every load. */
    void terminaCarga();

    int marca(int linha) const;
    /** The component code a bookmark stands for. */
    static int codigo(int marca) { return marca < 0 ? -marca : marca; }
    /** Rows holding a bag entered and not saved yet, top to bottom. */
    QList<int> novas() const;
    /** Rows holding a saved bag. */
    QList<int> salvas() const;

    /** Per-row values, indexed by row from 1 (element 0 unused). */
    QVector<qint16> &FracionadaLinha() { return mFracionada; }
    QVector<qint16> &FiltroLinha() { return mFiltro; }
    /** The volume in ml a row's bag is saved with (its cell only shows it). */
    double volume(int linha) const { return mVolume.value(linha); }
    void setVolume(int linha, double ml);

    /** The entry of a typed text into column 1 of linha, as an edit of the
     *  label cell does it; true when a bag was accepted. */
    bool entrada(int linha, const QString &texto);
    /** Asks and removes the current row, as the Delete key does. */
    void removeAtual();

signals:
    /** A bag was accepted into linha (bookmark already set). */
    void bolsaAceita(int linha, int codigo);
    /** linha is about to go (its texts still there); marca its bookmark. */
    void linhaRemovida(int linha, int marca);
    /** The grid got (true) or lost the focus: Enter belongs to it meanwhile. */
    void focoNaGrade(bool tem);

private:
    void grade_AfterAddRow(int &Row);
    void grade_AfterEdit(int &Row, int &Col, QString &NewValue);
    void grade_BeforeEdit(int &Row, int &Col, bool &Cancel);
    void grade_BeforeDeleteRow(int &Row, bool &Cancel);
    void grade_KeyDown(int &KeyCode, int &Shift);
    void grade_GotFocus();
    void grade_LostFocus();

    int aviso(const QString &texto, int botoes = 0);
    bool minimizada() const;
    /** Opens the label cell of the current row once the running event ends. */
    void abreEntrada();
    /** Removes linha; true when it went. */
    bool remove(int linha);

    axgrid *mGrade;
    QPointer<QWidget> mJanela;
    Regras mRegras;
    QVector<qint16> mFracionada;
    QVector<qint16> mFiltro;
    QVector<double> mVolume;
    /** The label shown for each bag entered, to show it again after a refusal. */
    QHash<int, QString> mEtiquetas;
    /** Set while rows whose records are already deleted are taken off. */
    bool mSemBanco = false;
};
