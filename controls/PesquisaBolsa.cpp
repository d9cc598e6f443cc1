/*
 * Turns a typed number into a donation code or a stock component code, choosing its meaning by the
 * length of the text. The entry function asks for the number, refuses text without a positive
 * leading number, cuts long labels and hands the rest to a Pesquisa, which reads the database and
 * answers found, nothing or failed. When a list query gives several rows, the installed or default
 * dialog object lets the user pick one. A search that finds nothing brings the input box back if
 * the number was asked for; otherwise, or after a failed search, the answer is "0".
 */
#include "controls/PesquisaBolsa.h"
#include "controls/LarguraDoTitulo.h"

#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/RunState.h"
#include "session/Mensagens.h"
#include "platform/db/DbConnection.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The captions go with the message, not with the kind of answer wanted: a donation lookup by pool
// or component code also warns under tituloSelecaoBolsa.
const QString tituloPesquisaDoacao = QStringLiteral("Pesquisa de doação");
const QString tituloSelecaoBolsa = QStringLiteral("Seleção de Bolsa");
const QString tituloPesquisaBolsa = QStringLiteral("Pesquisa de Bolsa");
const QString tituloPesquisaComponente = QStringLiteral("Pesquisa de componente");

// The list queries of the chooser: the component code first (hidden), then
// the columns shown. Every value is bound.
const QString listaBolsaColetada = QStringLiteral(
    "SELECT BOLSA_ESTOQUE.CODIGO, COLETA.ETIQUETA_BOLSA AS \"Nº Etiqueta Bolsa\", "
    "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente Sanguíneo\" "
    "FROM BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO "
    "WHERE COLETA.ETIQUETA_BOLSA=? ORDER BY BOLSA_ESTOQUE.CODIGO");
// Column 0 must stay the component code, as in the other lists: escolher answers value(0) and the
// chooser hides it. The aliases of the other columns become the grid's headers.
const QString listaBolsaRecebida = QStringLiteral(
    "SELECT BOLSA_ESTOQUE.CODIGO, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA AS \"Nº Etiqueta Bolsa\", "
    "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente Sanguíneo\" "
    "FROM BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
    "WHERE BOLSA_EMPRESTIMO.ETIQUETA_BOLSA=? ORDER BY BOLSA_ESTOQUE.CODIGO");
// Sorted as an expression here and below: ordered by the key itself, Firebird
// walks the whole primary-key index of the bag movements instead of the pool's rows.
const QString listaPool = QStringLiteral(
    "SELECT BOLSA_ESTOQUE.CODIGO, BM_BE.POOL AS \"Pool\", "
    "COALESCE(COLETA.ETIQUETA_BOLSA, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA) AS \"Nº Etiqueta Bolsa\", "
    "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente Sanguíneo\" "
    "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE "
    "INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BM_BE.BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "LEFT JOIN COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO "
    "LEFT JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
    "WHERE BM_BE.POOL=? ORDER BY BM_BE.CODIGO + 0");
// The outer join keeps components whose donation has no COLETA row; their label is then null. An
// inner join would drop them from the choice.
const QString listaTriagem = QStringLiteral(
    "SELECT BOLSA_ESTOQUE.CODIGO, DOACAO.NUMERO AS \"Triagem\", "
    "COLETA.ETIQUETA_BOLSA AS \"Nº Etiqueta Bolsa\", "
    "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente Sanguíneo\" "
    "FROM BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
    "LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
    "WHERE DOACAO.NUMERO=? ORDER BY BOLSA_ESTOQUE.CODIGO");
// An 8- or 9-digit number that is both a screening number and a component
// code: the screening's components and that component, side by side. Each
// half is found by its own index: one condition naming both tables would
// have every component read.
const QString listaTriagemOuComponente = QStringLiteral(
    "SELECT BOLSA_ESTOQUE.CODIGO, DOACAO.NUMERO AS \"Triagem\", "
    "COALESCE(COLETA.ETIQUETA_BOLSA, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA) AS \"Nº Etiqueta Bolsa\", "
    "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente Sanguíneo\" "
    "FROM BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
    "LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
    "LEFT JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
    "WHERE DOACAO.NUMERO=? "
    "UNION SELECT BOLSA_ESTOQUE.CODIGO, DOACAO.NUMERO, "
    "COALESCE(COLETA.ETIQUETA_BOLSA, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA), COMPONENTE_SANGUINEO.DESCRICAO "
    "FROM BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "LEFT JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
    "LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
    "LEFT JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
    "WHERE BOLSA_ESTOQUE.CODIGO=? ORDER BY 1");

/** The chooser shown when several components match: the rows of the list
 *  query, picked with Enter or a double click, cancelled with Escape. */
class EscolhaComponentes : public QDialog
{
public:
    // Copies all rows into the grid here, so the recordset is not read again once the dialog is
    // built. Field 0 goes to mCodigos and the others move one column left: three fields make a
    // grid of two columns.
    EscolhaComponentes(const RecordsetPtr &rs, QWidget *parent)
        : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Escolha de Componentes"));
        mGrade = new QTableWidget(this);
        mGrade->setObjectName(QStringLiteral("grdResultado"));
        mGrade->setEditTriggers(QAbstractItemView::NoEditTriggers);
        mGrade->setSelectionBehavior(QAbstractItemView::SelectRows);
        mGrade->setSelectionMode(QAbstractItemView::SingleSelection);
        mGrade->verticalHeader()->hide();
        const int colunas = rs->FieldCount();
        mGrade->setColumnCount(qMax(colunas - 1, 0));
        QStringList titulos;
        for (int c = 1; c < colunas; ++c)
            titulos << rs->Fields(c).Name();
        mGrade->setHorizontalHeaderLabels(titulos);
        // The rows must exist before the loop, because setItem places nothing in a cell outside
        // the table's size.
        mGrade->setRowCount(rs->RecordCount());
        int linha = 0;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext(), ++linha) {
            // Appended once per grid row, in the same order, so that a row number is also the
            // index of its code. Sorting the grid would break this pairing.
            mCodigos << rs->value(0).toInt();
            for (int c = 1; c < colunas; ++c)
                mGrade->setItem(linha, c - 1, new QTableWidgetItem(rs->Fields(c).toString()));
        }
        mGrade->resizeColumnsToContents();
        if (mGrade->rowCount() > 0)
            mGrade->selectRow(0);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(mGrade);
        resize(520, 260);
        // Whether a double click activates a cell depends on the platform's style, so both signals
        // lead to the same slot.
        connect(mGrade, &QTableWidget::cellActivated, this, &EscolhaComponentes::grdResultado_cellActivated);
        connect(mGrade, &QTableWidget::cellDoubleClicked, this, &EscolhaComponentes::grdResultado_cellActivated);
    }

    int codigo() const { return mCodigo; }

private:
    void grdResultado_cellActivated(int row, int)
    {
        // Guards the list access below against a row that has no code.
        if (row < 0 || row >= mCodigos.size())
            return;
        // The code is stored before accept ends exec, since the caller reads codigo() afterwards.
        mCodigo = mCodigos.at(row);
        accept();
    }

    QTableWidget *mGrade = nullptr;
    QList<int> mCodigos;
    // Stays 0 until a row is picked, the same value escolherComponente uses for a cancelled
    // choice.
    int mCodigo = 0;
};

// Not owned: whoever installs a dialog object must keep it alive until another one, or nullptr,
// takes its place. Null means the default dialogs.
PesquisaBolsaDialogo *gDialogoInstalado = nullptr;

// Whether the text's leading number (blanks, a sign, digits, a decimal part)
// is greater than 0.
bool numeroInicialPositivo(const QString &texto)
{
    // Scans by hand, so that text after the number ends it instead of making it invalid: " 12x"
    // counts as 12 and passes, while "abc", "-5" and "000" do not.
    qsizetype i = 0;
    while (i < texto.size() && texto.at(i).isSpace())
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto.at(i) == u'+' || texto.at(i) == u'-')) {
        negativo = texto.at(i) == u'-';
        ++i;
    }
    // One nonzero digit is enough to tell the number from zero, so no value is computed and a long
    // label cannot overflow.
    bool naoZero = false;
    bool ponto = false;
    for (; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // Only the first point belongs to the number; a second one ends the scan. "0.05" is
        // positive because of its 5.
        if (c == u'.' && !ponto) {
            ponto = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        naoZero = naoZero || c != u'0';
    }
    return naoZero && !negativo;
}

// A number typed with blanks around it still reads as that number.
bool soDigitos(const QString &texto)
{
    // Stricter than numeroInicialPositivo: "+12" or "12x" passes that test but is refused here,
    // before toInt or toLongLong could turn it into another key. Callers must trim again before
    // converting or answering the text.
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    for (const QChar c : t) {
        // Compares with '0' to '9' rather than asking for any Unicode digit, so digits of other
        // scripts are refused.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

/** One run of the lookup over a connection, with the dialogs to use. */
class Pesquisa
{
public:
    // Achado carries a code. Nada means there is no answer, after a message, a cancelled choice or
    // an empty list, and lets an interactive caller ask again. Falha ends the lookup without
    // another prompt.
    enum class Desfecho { Achado, Nada, Falha };
    struct Resultado
    {
        Desfecho desfecho;
        QString codigo;
    };

    // The dialog object is kept by reference and must outlive this object.
    Pesquisa(DbConnection &conexao, PesquisaBolsaDialogo &dialogo)
        : mDialogo(dialogo)
    {
        mProvedor.setFBConexao(&conexao);
    }

    // Picks the reading by length alone: 11 or more characters are a label, 10 a pool, 8 or 9 a
    // screening number or component code, fewer a component code. So "1234567" is tried only as a
    // component, and "12345678" under both readings. The tests go from longest to shortest, and
    // each relies on the ones before it.
    Resultado buscar(const QString &trabalho, bool porDoacao)
    {
        const qsizetype n = trabalho.size();
        if (n >= 11)
            return porDoacao ? doacaoPorEtiqueta(trabalho) : componentesPorEtiqueta(trabalho);
        if (n == 10)
            return porDoacao ? doacaoPorPool(trabalho) : componentesPorPool(trabalho);
        if (n >= 8)
            return triagemOuComponente(trabalho, porDoacao);
        return porDoacao ? doacaoPorComponente(trabalho) : componente(trabalho);
    }

private:
    static Resultado achado(const QVariant &codigo) { return {Desfecho::Achado, codigo.toString()}; }
    static Resultado nada() { return {Desfecho::Nada, {}}; }
    static Resultado falha() { return {Desfecho::Falha, {}}; }

    // Answers Nada so that a caller can show the message and end its search in one return.
    Resultado avisar(const QString &mensagem, const QString &titulo)
    {
        Mensagens::show(QApplication::activeWindow(), QMessageBox::Information, titulo, mensagem);
        return nada();
    }

    // A failed read is shown by the SQL helper.
    RecordsetPtr abrir(const QString &sql, const QVariantList &params)
    {
        return mProvedor.rsOpen(sql, params);
    }

    // Answers the first row's first column; a null value counts as no row.
    bool primeiro(const RecordsetPtr &rs, QVariant *valor)
    {
        // The row count is tested first because there is no first row to move to in an empty
        // recordset.
        if (rs->RecordCount() == 0)
            return false;
        rs->MoveFirst();
        *valor = rs->value(0);
        return !valor->isNull();
    }

    // The first row's first column of sql, or the message when there is none.
    Resultado valorUnico(const QString &sql, const QVariant &chave, const QString &mensagem,
                         const QString &titulo)
    {
        // Keeps three cases apart: a null recordset is a failed read and gives Falha, no row or a
        // null value gives the message and Nada, and anything else is the code. Further rows are
        // ignored, so sql must put the wanted one first.
        RecordsetPtr rs = abrir(sql, {chave});
        if (!rs)
            return falha();
        QVariant valor;
        if (!primeiro(rs, &valor))
            return avisar(mensagem, titulo);
        return achado(valor);
    }

    // How many rows a COUNT(*) of sql finds; -1 when the read failed.
    int contar(const QString &sql, const QVariant &chave)
    {
        RecordsetPtr rs = abrir(sql, {chave});
        // A failed read must not look like a count of 0, or the caller would tell the user that
        // the bag does not exist. Callers therefore test for a negative count first.
        if (!rs)
            return -1;
        QVariant quantos;
        return primeiro(rs, &quantos) ? quantos.toInt() : 0;
    }

    // Reads only COLETA: a label found only in BOLSA_EMPRESTIMO gets the message. The label is
    // bound as text, so its leading zeros are kept.
    Resultado doacaoPorEtiqueta(const QString &etiqueta)
    {
        return valorUnico(QStringLiteral("SELECT DOACAO FROM COLETA WHERE ETIQUETA_BOLSA=?"), etiqueta,
                          QStringLiteral("Etiqueta bolsa não existe!"), tituloPesquisaDoacao);
    }

    // Tries collected bags first and received bags only when none matched. If a label is in both
    // tables, just the collected bag's components are offered.
    Resultado componentesPorEtiqueta(const QString &etiqueta)
    {
        const int coletadas = contar(QStringLiteral(
            "SELECT COUNT(*) FROM BOLSA_ESTOQUE INNER JOIN COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO "
            "WHERE COLETA.ETIQUETA_BOLSA=?"), etiqueta);
        if (coletadas < 0)
            return falha();
        if (coletadas > 0)
            return escolher(listaBolsaColetada, {etiqueta});

        const int recebidas = contar(QStringLiteral(
            "SELECT COUNT(*) FROM BOLSA_ESTOQUE "
            "INNER JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
            "WHERE BOLSA_EMPRESTIMO.ETIQUETA_BOLSA=?"), etiqueta);
        if (recebidas < 0)
            return falha();
        if (recebidas > 0)
            return escolher(listaBolsaRecebida, {etiqueta});
        return avisar(QStringLiteral("Bolsa solicitada não existe! Verifique o número digitado!"), tituloSelecaoBolsa);
    }

    // Of the pool's bags that have a donation, the one with the lowest movement code decides the
    // answer; the user is not asked to choose. The key is a 64-bit number because ten digits can
    // pass the int limit: 9999999999 is above 2147483647.
    Resultado doacaoPorPool(const QString &pool)
    {
        const QString mensagem = QStringLiteral("Doação com o Pool solicitado não existe!");
        if (!soDigitos(pool))
            return avisar(mensagem, tituloSelecaoBolsa);
        // A pool made only of received bags has no donation to answer. The
        // pool's rows are read first by its index, whatever the statistics
        // say of it (the outer join keeps that order; the condition on the
        // bag drops the rows without one): sorted as an expression and
        // joined so, no walk down the movements' key nor over every bag.
        return valorUnico(QStringLiteral(
            "SELECT FIRST 1 BOLSA_ESTOQUE.DOACAO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE "
            "LEFT JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BM_BE.BOLSA_ESTOQUE "
            "WHERE BM_BE.POOL=? AND BOLSA_ESTOQUE.DOACAO IS NOT NULL ORDER BY BM_BE.CODIGO + 0"),
            pool.trimmed().toLongLong(), mensagem, tituloSelecaoBolsa);
    }

    // The count decides between the message and the list, since escolher says nothing about an
    // empty list. Pool numbers are converted to 64 bits here as well.
    Resultado componentesPorPool(const QString &pool)
    {
        const QString mensagem = QStringLiteral("Bolsa com o Pool solicitado não existe!");
        if (!soDigitos(pool))
            return avisar(mensagem, tituloSelecaoBolsa);
        const int componentes = contar(QStringLiteral(
            "SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE POOL=?"), pool.trimmed().toLongLong());
        if (componentes < 0)
            return falha();
        if (componentes == 0)
            return avisar(mensagem, tituloSelecaoBolsa);
        return escolher(listaPool, {pool.trimmed().toLongLong()});
    }

    // Component codes pass 9 999 999 in a large blood bank: 8 or 9 digits
    // may be a screening number or a component code. The screening number
    // is looked up first, then the code; when both name bags, the chooser
    // lists both.
    Resultado triagemOuComponente(const QString &numero, bool porDoacao)
    {
        const QString naoExiste = QStringLiteral("Número da doação não existe!");
        if (!soDigitos(numero))
            return avisar(naoExiste, tituloPesquisaDoacao);
        // At most nine digits reach this point, and 999999999 still fits an int.
        const int valor = numero.trimmed().toInt();
        // The outer join separates two facts: a row means that the donation exists, and a non-null
        // second column that it has components. A donation without any gives one row with a null
        // there, so the first row is enough to tell.
        RecordsetPtr triagem = abrir(QStringLiteral(
            "SELECT DOACAO.CODIGO, BOLSA_ESTOQUE.CODIGO FROM DOACAO "
            "LEFT JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.DOACAO=DOACAO.CODIGO "
            "WHERE DOACAO.NUMERO=?"), {valor});
        if (!triagem)
            return falha();
        // Read even when the screening number was found, because only both results together show
        // whether the number is ambiguous.
        RecordsetPtr componente = abrir(QStringLiteral("SELECT CODIGO, DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=?"),
                                        {valor});
        if (!componente)
            return falha();

        const bool haTriagem = triagem->RecordCount() > 0;
        QVariant doacao;
        bool triagemComBolsas = false;
        if (haTriagem) {
            triagem->MoveFirst();
            doacao = triagem->value(0);
            triagemComBolsas = !triagem->value(1).isNull();
        }
        const bool haComponente = componente->RecordCount() > 0;
        QVariant doacaoDoComponente;
        if (haComponente) {
            componente->MoveFirst();
            doacaoDoComponente = componente->value(1);
        }

        // When a donation is wanted, the user chooses only if the two readings lead to different
        // donations. Say the screening is donation 500: if the component belongs to 500 too, 500
        // is answered at once; if it belongs to 700, the chooser opens. A received bag's null
        // donation reads as 0 and so also differs from 500.
        if (porDoacao) {
            const bool outraDoacao = haComponente && doacaoDoComponente.toInt() != doacao.toInt();
            if (haTriagem && triagemComBolsas && outraDoacao) {
                const Resultado escolhido = escolher(listaTriagemOuComponente, {valor, valor});
                // A cancelled choice or a failed read is passed on as it is; only a picked
                // component has a donation to look up.
                if (escolhido.desfecho != Desfecho::Achado)
                    return escolhido;
                return doacaoPorComponente(escolhido.codigo);
            }
            // Also reached when the screening has no components: its donation is answered even if
            // a component has the same number.
            if (haTriagem)
                return achado(doacao);
            if (haComponente)
                return doacaoPorComponente(numero);
            return avisar(naoExiste, tituloPesquisaDoacao);
        }
        // With both readings present the combined list is used. Its UNION drops identical rows, so
        // a component that belongs to this very screening is listed once; if it is the only one,
        // escolher answers it without a dialog.
        if (haTriagem && triagemComBolsas)
            return haComponente ? escolher(listaTriagemOuComponente, {valor, valor}) : escolher(listaTriagem, {valor});
        // Built from the number, so leading zeros are gone: "00012345" answers "12345".
        if (haComponente)
            return {Desfecho::Achado, QString::number(valor)};
        // The donation exists but has no components, which deserves another message than an
        // unknown number.
        if (haTriagem)
            return avisar(QStringLiteral("Bolsa solicitada não existe!"), tituloPesquisaBolsa);
        return avisar(naoExiste, tituloPesquisaDoacao);
    }

    // Also called with the code picked in triagemOuComponente. A component without a donation
    // gives Falha, not Nada, so the lookup ends with "0" and no message instead of prompting
    // again.
    Resultado doacaoPorComponente(const QString &codigo)
    {
        const QString mensagem = QStringLiteral("Componente solicitado não existe!");
        if (!soDigitos(codigo))
            return avisar(mensagem, tituloSelecaoBolsa);
        RecordsetPtr rs = abrir(QStringLiteral("SELECT DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {codigo.trimmed().toInt()});
        if (!rs)
            return falha();
        if (rs->RecordCount() == 0)
            return avisar(mensagem, tituloSelecaoBolsa);
        rs->MoveFirst();
        // A received bag has no donation: nothing to answer.
        if (rs->value(0).isNull())
            return falha();
        return achado(rs->value(0));
    }

    // The read only confirms that the component exists. The answer is the typed text without outer
    // blanks, so "007" stays "007".
    Resultado componente(const QString &codigo)
    {
        const QString mensagem = QStringLiteral("Componente solicitado não existe!");
        if (!soDigitos(codigo))
            return avisar(mensagem, tituloSelecaoBolsa);
        RecordsetPtr rs = abrir(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {codigo.trimmed().toInt()});
        if (!rs)
            return falha();
        if (rs->RecordCount() == 0)
            return avisar(mensagem, tituloSelecaoBolsa);
        return {Desfecho::Achado, codigo.trimmed()};
    }

    // Expects one key per placeholder of sqlLista, in order, and the component code in column 0.
    // It opens the dialog only for two or more rows: a single row is answered directly, and an
    // empty list gives Nada without a message.
    Resultado escolher(const QString &sqlLista, const QVariantList &chaves)
    {
        RecordsetPtr rs = abrir(sqlLista, chaves);
        if (!rs)
            return falha();
        if (rs->RecordCount() == 0)
            return nada();
        if (rs->RecordCount() == 1) {
            rs->MoveFirst();
            return achado(rs->value(0));
        }
        const int codigo = mDialogo.escolherComponente(rs);
        // A negative answer means that the chooser could not be built and is reported; 0 means
        // that the user cancelled and needs no message. Other dialog objects must keep to these
        // values.
        if (codigo < 0)
            return avisar(QStringLiteral("Não foi possível montar pesquisa!"), tituloPesquisaComponente);
        if (codigo == 0)
            return nada();
        return achado(codigo);
    }

    FBDataProvider mProvedor;
    PesquisaBolsaDialogo &mDialogo;
};

} // namespace

PesquisaBolsaDialogo::~PesquisaBolsaDialogo() = default;

// Writes to texto only when the user accepts; after a cancel it still holds the proposed value.
bool PesquisaBolsaDialogo::pedirNumero(const QString &prompt, QString *texto)
{
    QInputDialog caixa(QApplication::activeWindow());
    caixa.setWindowTitle(prompt);
    caixa.setLabelText(prompt);
    caixa.setTextValue(*texto);
    // The title says what to type: it is shown whole, never cut. The box
    // sizes itself to its contents, so its entry is made as wide.
    if (auto *entrada = caixa.findChild<QLineEdit *>())
        entrada->setMinimumWidth(LarguraDoTitulo(prompt));
    if (caixa.exec() != QDialog::Accepted)
        return false;
    *texto = caixa.textValue();
    return true;
}

// The dialog lives only during this call, so its code is read before it goes. Only an accepted
// dialog is asked for one.
int PesquisaBolsaDialogo::escolherComponente(const RecordsetPtr &componentes)
{
    EscolhaComponentes dlg(componentes, QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    return dlg.codigo();
}

// The default object is created on the first call and then shared. The installed pointer is looked
// up each time, so a change takes effect from the next call.
PesquisaBolsaDialogo &PesquisaBolsaDialogo::atual()
{
    static PesquisaBolsaDialogo padrao;
    return gDialogoInstalado ? *gDialogoInstalado : padrao;
}

// Takes no ownership of either object. A caller that replaces the dialogs for a while should keep
// the answer and install it again when done.
PesquisaBolsaDialogo *PesquisaBolsaDialogo::instalar(PesquisaBolsaDialogo *dialogo)
{
    PesquisaBolsaDialogo *anterior = gDialogoInstalado;
    gDialogoInstalado = dialogo;
    return anterior;
}

namespace Funcoes {

QString PesquisaBolsa(const QString &prompt, bool porDoacao, const QString &digitado,
                      DbConnection &conexao, PesquisaBolsaDialogo &dialogo)
{
    const QString zero = QStringLiteral("0");
    // A bag label has eleven digits: the box proposes as many, all zero.
    QString trabalho = digitado.isEmpty() ? QStringLiteral("00000000000") : digitado;
    // One object serves all rounds of the loop, on the same connection and dialogs.
    Pesquisa pesquisa(conexao, dialogo);
    // Repeats only while the user is being asked. trabalho survives from round to round, so after
    // a message the box proposes the number last searched instead of the zeros.
    for (;;) {
        // A cancelled box empties the text, which the next test turns into "0". Accepting the
        // proposed zeros unchanged ends the same way.
        if (digitado.isEmpty() && !dialogo.pedirNumero(prompt, &trabalho))
            trabalho.clear();
        if (!numeroInicialPositivo(trabalho))
            return zero;
        // Keeps the end of a longer text, as a label's last 11 characters identify it:
        // "99912345678901" becomes "12345678901". The test for a positive number has already run
        // on the uncut text.
        if (trabalho.size() >= 11)
            trabalho = trabalho.right(11);

        const Pesquisa::Resultado r = pesquisa.buscar(trabalho, porDoacao);
        if (r.desfecho == Pesquisa::Desfecho::Achado)
            return r.codigo;
        // A caller's own number gets one attempt: searching it again would repeat the same message
        // forever.
        if (r.desfecho == Pesquisa::Desfecho::Falha || !digitado.isEmpty())
            return zero;
    }
}

QString PesquisaBolsa(const QString &prompt, bool porDoacao, const QString &digitado,
                      DbConnection &conexao)
{
    return PesquisaBolsa(prompt, porDoacao, digitado, conexao, PesquisaBolsaDialogo::atual());
}

QString PesquisaBolsa(const QString &prompt, bool porDoacao, const QString &digitado)
{
    // Both the connection object and its active connection may be null and must be tested before
    // the dereference below. No input box is shown in that case.
    if (!gConexao || !gConexao->Ativa())
        return QStringLiteral("0");
    return PesquisaBolsa(prompt, porDoacao, digitado, *gConexao->Ativa(), PesquisaBolsaDialogo::atual());
}

} // namespace Funcoes
