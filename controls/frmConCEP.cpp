/*
 * Searches the street table by postcode, or by city, street and district, and hands the chosen row
 * back through a CEP object. setCEP loads the search boxes, montaCondicao turns them into a
 * condition with its bound values, and Procurar runs it and fills the grid. A change of grid row
 * copies that row into mSelecao, from which cmdConfirmar_Click completes the caller's object.
 * buscaEndereco drives this whole sequence for another window's address boxes, and leaves the
 * display of the dialog to a callback when the search does not give exactly one row.
 */
#include "controls/frmConCEP.h"

#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "controls/CaixaMascarada.h"
#include "controls/CodeBar128Nox.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/PosicaoFormulario.h"
#include "controls/SelectData.h"
#include "platform/db/DbConnection.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString sqlCidades = QStringLiteral(
    "SELECT CIDADE.CODIGO, CIDADE.NOME || ' - ' || ESTADO.DESCRICAO AS CIDADE FROM CIDADE "
    "INNER JOIN ESTADO ON ESTADO.SIGLA=CIDADE.UF ORDER BY CIDADE.NOME");
const QString sqlBairros = QStringLiteral("SELECT BAIRRO.CODIGO, BAIRRO.NOME FROM BAIRRO");
// The order of the selected fields is the column order of the grid, so it has to agree with Coluna
// and largurasTwips.
const QString sqlBusca = QStringLiteral(
    "SELECT CIDADE.NOME AS CIDADE,LOGRADOURO.NOME AS ENDERECO,BAIRRO.NOME AS BAIRRO,"
    "CIDADE.UF AS UF,LOGRADOURO.CEP AS CEP FROM LOGRADOURO "
    "INNER JOIN CIDADE ON CIDADE.CODIGO=LOGRADOURO.CIDADE "
    "INNER JOIN BAIRRO ON BAIRRO.CODIGO=LOGRADOURO.BAIRRO ");

// Widths of the result columns (city, street, district, state, postcode), in twips.
constexpr int largurasTwips[] = {3600, 3300, 2500, 310, 800};

enum Coluna { colCidade = 0, colEndereco, colBairro, colUF, colCEP };

bool formaEscrita(const QString &texto)
{
    static const QRegularExpression re(QStringLiteral("^\\d\\d\\.\\d\\d\\d-\\d\\d\\d$"));
    return re.match(texto).hasMatch();
}

// Every word with its first letter in upper case and the rest in lower case;
// a letter after an apostrophe starts a word too (D'Ávila).
QString capitaliza(const QString &texto)
{
    // Lowering the whole text first means that just the initials need work: "RUA D'ÁVILA" becomes
    // "Rua D'Ávila". A digit or hyphen does not start a word, so a letter right after one stays in
    // lower case.
    QString r = texto.toLower();
    bool inicio = true;
    for (QChar &c : r) {
        if (c.isLetter()) {
            if (inicio)
                c = c.toUpper();
            inicio = false;
        } else {
            inicio = c.isSpace() || c == u'\'';
        }
    }
    return r;
}

// The eight digits of a postcode box in its written form.
QString oitoDigitos(const QString &caixa)
{
    const QString escrito = frmConCEP::FormataCEP(caixa);
    // The pieces skip the dot at position 2 and the hyphen at position 6: "12.345-678" gives "12",
    // "345" and "678", joined as "12345678".
    return escrito.mid(0, 2) + escrito.mid(3, 3) + escrito.mid(7, 3);
}

} // namespace

frmConCEP::frmConCEP(QWidget *parent)
    : frmConCEP(gConexao ? gConexao->ParSist() : nullptr, parent)
{
}

// Opens a connection of its own, which mConexaoPropria owns and mConexao merely points to. The
// settings must be handed over before AbrirDaJanela, and the connection must be in place before
// carrega gives it to the lists.
frmConCEP::frmConCEP(std::shared_ptr<ParConfig> parSist, QWidget *parent)
    : QDialog(parent), mConexaoPropria(std::make_unique<Conexao>())
{
    if (parSist)
        mConexaoPropria->setParSist(std::move(parSist));
    mConexaoPropria->AbrirDaJanela(QStringLiteral("CEP"));
    mConexao = mConexaoPropria->Ativa();
    carrega();
}

// Borrows the caller's connection, which has to stay alive as long as this dialog uses it;
// mConexaoPropria stays empty.
frmConCEP::frmConCEP(DbConnection *conexao, QWidget *parent)
    : QDialog(parent), mConexao(conexao)
{
    carrega();
}

void frmConCEP::carrega()
{
    setObjectName(QStringLiteral("frmConCEP"));
    montaJanela();

    connect(mskCEP, &QLineEdit::editingFinished, this, &frmConCEP::mskCEP_LostFocus);
    connect(cmdProcurar, &QPushButton::clicked, this, &frmConCEP::cmdProcurar_Click);
    connect(cmdConfirmar, &QPushButton::clicked, this, &frmConCEP::cmdConfirmar_Click);
    // The selection model belongs to the model set in montaJanela. Giving the view another model
    // would replace it and leave this connection behind, which is why searches refill mModelo
    // instead of swapping it.
    connect(grdResultado->selectionModel(), &QItemSelectionModel::currentRowChanged,
            this, &frmConCEP::grdResultado_RowColChange);

    PosicaoFormulario(this, false);
    // A twip is 1/1440 inch, so at 96 dpi the 3600 of the city column become 3600 * 96 / 1440 =
    // 240 pixels.
    for (int i = 0; i < 5; ++i)
        grdResultado->setColumnWidth(i, qRound(largurasTwips[i] * logicalDpiX() / 1440.0));

    // Both sources get their connection before a combo is given a query on them.
    datCidade->setConexao(mConexao);
    datBairro->setConexao(mConexao);
    dcbCidade->setListField(QStringLiteral("CIDADE"));
    dcbCidade->setBoundColumn(QStringLiteral("CODIGO"));
    dcbCidade->setRowSource(datCidade, sqlCidades);
    dcbBairro->setListField(QStringLiteral("NOME"));
    dcbBairro->setBoundColumn(QStringLiteral("CODIGO"));
    dcbBairro->setRowSource(datBairro, sqlBairros);
}

frmConCEP::~frmConCEP()
{
    PosicaoFormulario(this, true);
}

void frmConCEP::montaJanela()
{
    setWindowTitle(QStringLiteral("Consulta de C.E.P.(Código de Endereçamento Postal)"));

    auto rotulo = [this](const QString &texto, QWidget *controle) {
        auto *l = new QLabel(texto, this);
        l->setBuddy(controle);
        return l;
    };

    mskCEP = CaixaMascarada::nova(this, QStringLiteral("mskCEP"), CaixaMascarada::CEP);
    datCidade = new SelectData(this);
    datCidade->setObjectName(QStringLiteral("datCidade"));
    datBairro = new SelectData(this);
    datBairro->setObjectName(QStringLiteral("datBairro"));
    dcbCidade = new DataCombo(this);
    dcbCidade->setObjectName(QStringLiteral("dcbCidade"));
    txtEndereco = new QLineEdit(this);
    txtEndereco->setObjectName(QStringLiteral("txtEndereco"));
    dcbBairro = new DataCombo(this);
    dcbBairro->setObjectName(QStringLiteral("dcbBairro"));
    cmdProcurar = new QPushButton(QStringLiteral("&Procurar"), this);
    cmdProcurar->setObjectName(QStringLiteral("cmdProcurar"));
    // Push buttons in a QDialog are auto-default, so Enter could press them; here Enter moves to
    // the next control.
    cmdProcurar->setAutoDefault(false);

    lblResultado = new QLabel(QStringLiteral("Resultado da pesquisa"), this);
    grdResultado = new QTableView(this);
    grdResultado->setObjectName(QStringLiteral("grdResultado"));
    grdResultado->setToolTip(QStringLiteral("Clique na linha para selecionar a informação!"));
    grdResultado->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResultado->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdResultado->setSelectionMode(QAbstractItemView::SingleSelection);
    grdResultado->verticalHeader()->hide();
    // The five columns exist from the start, so carrega can set their widths before any search.
    mModelo = new QStandardItemModel(0, 5, this);
    grdResultado->setModel(mModelo);
    // The grid stays disabled until a search brings rows.
    grdResultado->setEnabled(false);

    txtCEP = new QLineEdit(this);
    txtCEP->setObjectName(QStringLiteral("txtCEP"));
    txtCEP->setReadOnly(true);
    QFont negrito = txtCEP->font();
    negrito.setPointSizeF(9.75);
    negrito.setBold(true);
    txtCEP->setFont(negrito);
    cmdConfirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    cmdConfirmar->setObjectName(QStringLiteral("cmdConfirmar"));
    cmdConfirmar->setAutoDefault(false);

    auto *topo = new QGridLayout;
    topo->addWidget(rotulo(QStringLiteral("C.E.P."), mskCEP), 0, 0);
    topo->addWidget(rotulo(QStringLiteral("Cidade"), dcbCidade), 0, 1);
    topo->addWidget(rotulo(QStringLiteral("Endereço"), txtEndereco), 0, 2);
    topo->addWidget(mskCEP, 1, 0);
    topo->addWidget(dcbCidade, 1, 1);
    topo->addWidget(txtEndereco, 1, 2);
    topo->addWidget(rotulo(QStringLiteral("Bairro"), dcbBairro), 2, 0, 1, 2);
    topo->addWidget(dcbBairro, 3, 0, 1, 2);
    topo->addWidget(cmdProcurar, 3, 2, Qt::AlignRight);
    topo->setColumnStretch(1, 1);
    topo->setColumnStretch(2, 1);

    auto *rodape = new QGridLayout;
    rodape->setColumnStretch(0, 1);
    rodape->addWidget(rotulo(QStringLiteral("C.E.P."), txtCEP), 0, 1);
    rodape->addWidget(txtCEP, 1, 1);
    rodape->addWidget(cmdConfirmar, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(lblResultado);
    layout->addWidget(grdResultado, 1);
    layout->addLayout(rodape);
    resize(720, 420);

    // Keys reach the window before its controls.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// --- lists of cities and districts

namespace {

// Chooses the entry whose text is exactly texto, or none.
void escolheTexto(DataCombo *box, const QString &texto)
{
    const int i = box->findText(texto, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The choice is made by bound value, so the position found is first translated into its code;
    // an empty QVariant clears the choice.
    box->setBoundText(i >= 0 ? box->listModel()->boundAt(i) : QVariant());
}

} // namespace

// Gives 0 when nothing is chosen or the bound text is not a number, so callers take just values
// above 0 as a choice.
int frmConCEP::codigoCidade() const
{
    return dcbCidade->BoundText().toInt();
}

int frmConCEP::codigoBairro() const
{
    return dcbBairro->BoundText().toInt();
}

// Limits the district list to the chosen city and drops the chosen district, which may belong to
// another city. Without a city the list and the choice stay as they are. Since the choice is
// cleared, a district has to be set after this call, as setCEP does.
void frmConCEP::escolheCidade()
{
    const int cidade = codigoCidade();
    if (cidade <= 0)
        return;
    datBairro->setSqlWhere(QStringLiteral("CIDADE=?"), {cidade});
    datBairro->Refresh();
    dcbBairro->setBoundText(QVariant());
}

void frmConCEP::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // ActivationChange arrives both when the window gains and when it loses activation; the second
    // test keeps the refresh to the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        datCidade->Refresh();
        datBairro->Refresh();
    }
}

// --- caller's interface

void frmConCEP::setCEP(CEP *nCEP)
{
    // The pointer is kept, not the contents, so the caller's object must live until the dialog is
    // confirmed or dropped. Null selects the dialog's own object.
    mCEP = nCEP ? nCEP : &mProprio;
    if (!mCEP->City().isEmpty()) {
        // The city goes first because escolheCidade reloads the districts and clears their choice;
        // a district set earlier would be lost.
        escolheTexto(dcbCidade, mCEP->City());
        escolheCidade();
    }
    if (!mCEP->Adress2().isEmpty())
        escolheTexto(dcbBairro, mCEP->Adress2());
    if (!mCEP->Adress().isEmpty())
        txtEndereco->setText(mCEP->Adress());
    // setText does not emit editingFinished, so the box keeps the text as given; oitoDigitos puts
    // it in written form when the condition is built.
    if (!mCEP->ZipPostal().isEmpty())
        mskCEP->setText(mCEP->ZipPostal());
}

QString frmConCEP::FormataCEP(const QString &texto)
{
    if (texto.isEmpty() || formaEscrita(texto))
        return texto;
    // Only the digits count, so that 12345-678 reads as 12.345-678.
    const QString d = SoNumeros(texto);
    if (d.isEmpty())
        return texto;
    // The part after the first two digits loses its leading zeros and is then filled up to six
    // with zeros on the left. "01001000" splits into "01" and "001000", which shrinks to "1000",
    // grows back to "001000" and ends as "01.001-000". A short "123" gives "12.000-003".
    QString resto = d.mid(2);
    while (resto.size() > 1 && resto.startsWith(u'0'))
        resto.remove(0, 1);
    resto = resto.rightJustified(6, u'0');
    resto.insert(resto.size() - 3, u'-');
    return d.left(2) + u'.' + resto;
}

// Each '?' added to the condition needs its value appended to mParametros at the same moment,
// since they are matched by position. City 12 with a street gives "LOGRADOURO.CIDADE=? AND
// LOGRADOURO.NOME LIKE ?" with 12 first and the pattern second. With all boxes empty the condition
// stays empty too.
void frmConCEP::montaCondicao()
{
    mCondicao.clear();
    mParametros.clear();
    // A postcode decides the search alone; the other boxes are then ignored.
    if (!CaixaMascarada::vazia(mskCEP)) {
        mCondicao = QStringLiteral("LOGRADOURO.CEP=?");
        mParametros << oitoDigitos(mskCEP->text());
        return;
    }
    QStringList partes;
    // Street and district count just when the district list holds more than one entry; otherwise
    // the city is the sole filter.
    const bool variosBairros = dcbBairro->count() > 1;
    if (const int cidade = codigoCidade(); cidade > 0) {
        partes << QStringLiteral("LOGRADOURO.CIDADE=?");
        mParametros << cidade;
    }
    if (!txtEndereco->text().isEmpty() && variosBairros) {
        partes << QStringLiteral("LOGRADOURO.NOME LIKE ?");
        // The percent signs at both ends let the typed text match anywhere in the street name.
        mParametros << QStringLiteral("%") + RemoveParticulas(capitaliza(txtEndereco->text()), QStringLiteral("%"))
                           + QStringLiteral("%");
    }
    if (const int bairro = codigoBairro(); bairro > 0 && variosBairros) {
        partes << QStringLiteral("LOGRADOURO.BAIRRO=?");
        mParametros << bairro;
    }
    mCondicao = partes.join(QStringLiteral(" AND "));
}

// Returns the number of rows found, or 0 when there is no condition, the read fails or nothing
// matches. With lFinaliza, a single row is confirmed at once, which closes the dialog with
// acceptance.
qint16 frmConCEP::Procurar(bool lFinaliza)
{
    // A condition left from an earlier search is used again with its values, even if the boxes
    // have changed; cmdProcurar_Click clears it to force a new one.
    if (mCondicao.isEmpty())
        montaCondicao();
    // Without this exit the query below would end in a bare WHERE.
    if (mCondicao.isEmpty())
        return 0;

    CursorEspera espera;
    FBDataProvider provedor;
    provedor.setFBConexao(mConexao);
    // A failed read is shown by the SQL helper first.
    mResultado = provedor.rsOpen(sqlBusca + QStringLiteral(" WHERE ") + mCondicao, mParametros);
    // clear() removes the columns as well as the rows, so headings and widths have to be set again
    // below.
    mModelo->clear();
    if (!mResultado) {
        Mensagens::show(this, QMessageBox::NoIcon, windowTitle(), QStringLiteral("Valor de busca inválido!"));
        grdResultado->setEnabled(false);
        return 0;
    }

    QStringList titulos;
    for (int c = 0; c < mResultado->FieldCount(); ++c)
        titulos << mResultado->Fields(c).Name();
    mModelo->setHorizontalHeaderLabels(titulos);
    for (mResultado->MoveFirst(); !mResultado->Eof(); mResultado->MoveNext()) {
        QList<QStandardItem *> linha;
        for (int c = 0; c < mResultado->FieldCount(); ++c)
            linha << new QStandardItem(mResultado->Fields(c).toString().trimmed());
        mModelo->appendRow(linha);
    }
    for (int i = 0; i < 5 && i < mModelo->columnCount(); ++i)
        grdResultado->setColumnWidth(i, qRound(largurasTwips[i] * logicalDpiX() / 1440.0));

    const int linhas = mModelo->rowCount();
    if (linhas == 0) {
        grdResultado->setEnabled(false);
        return 0;
    }
    grdResultado->setEnabled(true);
    // Selecting the row fills txtCEP and mSelecao through grdResultado_RowColChange. It must come
    // before the confirmation, which refuses an empty txtCEP.
    selecionaLinha(0);
    if (linhas == 1 && lFinaliza)
        cmdConfirmar_Click();
    // The cap keeps a larger count from wrapping around in 16 bits: 40000 rows are reported as
    // 32767.
    return qint16(qMin(linhas, 32767));
}

void frmConCEP::selecionaLinha(int linha)
{
    const QModelIndex atual = grdResultado->currentIndex();
    // Qt signals a row change only when the current row differs, so for a row that is already
    // current the handler is called by hand.
    if (atual.isValid() && atual.row() == linha)
        grdResultado_RowColChange(atual, atual);
    else
        grdResultado->setCurrentIndex(mModelo->index(linha, 0));
}

// --- control events

void frmConCEP::mskCEP_LostFocus()
{
    if (!CaixaMascarada::vazia(mskCEP))
        mskCEP->setText(FormataCEP(mskCEP->text()));
}

void frmConCEP::dcbCidade_LostFocus()
{
    escolheCidade();
}

void frmConCEP::cmdProcurar_Click()
{
    mCondicao.clear();
    // False keeps the dialog open even for a single row, so the user confirms it. A failed read
    // also gives 0, and this message then follows the one from Procurar.
    if (Procurar(false) == 0) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Não foi encontrada nenhuma informação para a chave selecionada!"));
        return;
    }
    // Row 0 is already current, so this moves to the street column without running the row handler
    // again.
    grdResultado->setCurrentIndex(mModelo->index(0, colEndereco));
}

void frmConCEP::grdResultado_RowColChange(const QModelIndex &current, const QModelIndex &)
{
    // A cleared model has no columns, and there is then no row to read.
    if (!current.isValid() || mModelo->columnCount() < 3)
        return;
    const int r = current.row();
    auto texto = [this, r](int coluna) { return mModelo->index(r, coluna).data().toString(); };
    txtCEP->setText(FormataCEP(texto(colCEP)));
    // City and state are joined as in "Campinas - SP".
    mSelecao.setCity(texto(colCidade) + QStringLiteral(" - ") + texto(colUF));
    mSelecao.setAdress(texto(colEndereco));
    mSelecao.setAdress2(texto(colBairro));
    mSelecao.setState(texto(colUF));
    // Taken from the box rather than the grid, so the caller gets the written form; txtCEP must
    // therefore be filled first.
    mSelecao.setZipPostal(txtCEP->text());
}

void frmConCEP::cmdConfirmar_Click()
{
    if (txtCEP->text().isEmpty()) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("O C.E.P. não pode ser vazio!"));
        return;
    }
    // Fields the caller had already filled stay untouched; the chosen row supplies just the empty
    // ones.
    if (mCEP->Adress().isEmpty())
        mCEP->setAdress(mSelecao.Adress());
    if (mCEP->Adress2().isEmpty())
        mCEP->setAdress2(mSelecao.Adress2());
    if (mCEP->City().isEmpty())
        mCEP->setCity(mSelecao.City());
    if (mCEP->State().isEmpty())
        mCEP->setState(mSelecao.State());
    if (mCEP->ZipPostal().isEmpty())
        mCEP->setZipPostal(mSelecao.ZipPostal());
    accept();
}

// --- keys

bool frmConCEP::trataTecla(int tecla)
{
    switch (tecla) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_F12: {
        reject();
        QWidget *abaixo = parentWidget() ? parentWidget()->window() : nullptr;
        if (abaixo) {
            QWidget *alvo = abaixo->focusWidget() ? abaixo->focusWidget() : abaixo;
            // The key is posted, not sent, so it arrives once control is back in the event loop.
            // Qt takes ownership of the event and deletes it.
            QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier));
        }
        return true;
    }
    default:
        return false;
    }
}

bool frmConCEP::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && trataTecla(static_cast<QKeyEvent *>(event)->key()))
        return true;
    // Opening the box's own list is not leaving it.
    if (event->type() == QEvent::FocusOut && watched == dcbCidade
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        dcbCidade_LostFocus();
    // The FocusOut is passed on after the district reload, so the combo still does its own work on
    // losing focus.
    return QDialog::eventFilter(watched, event);
}

void frmConCEP::keyPressEvent(QKeyEvent *event)
{
    // QDialog has its own handling of Enter and Escape, so trataTecla has to be asked first.
    if (!trataTecla(event->key()))
        QDialog::keyPressEvent(event);
}

void frmConCEP::buscaEndereco(QWidget *janela, QLineEdit *txtCep, QLineEdit *txtEndereco, QLineEdit *txtBairro,
                              DataCombo *cidade, const std::function<void(QDialog &)> &exibe)
{
    CursorEspera espera;
    frmConCEP dlg(janela);
    CEP cep;
    const QString postal = txtCep->text();
    // Text consisting of ".." counts as an empty postcode; passed on as it is, it would make
    // montaCondicao search by postcode alone.
    cep.setZipPostal(postal.trimmed() == QLatin1String("..") ? QString() : postal);
    // Just the part before the first comma is searched, so "Rua Azul, 120" goes in as "Rua Azul".
    cep.setAdress(AbreviaLogradouro(txtEndereco->text().section(QLatin1Char(','), 0, 0), true));
    cep.setAdress2(AbreviaLogradouro(txtBairro->text(), true));
    cep.setCity(cidade->BoundText().toInt() > 1 ? cidade->currentText() : QString());
    dlg.setCEP(&cep);
    // With exactly one row, Procurar has already confirmed it and cep is complete, so the dialog
    // is not shown.
    if (dlg.Procurar(true) == 1) {
        txtEndereco->setText(txtEndereco->text().isEmpty() ? cep.Adress()
                                                          : AbreviaLogradouro(txtEndereco->text(), true));
        txtBairro->setText(cep.Adress2());
    } else {
        // Qt stacks override cursors. The wait cursor is taken off while the dialog is shown and
        // put back afterwards, so the stack has the same depth when espera ends.
        QApplication::restoreOverrideCursor();
        exibe(dlg);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Boxes the user had filled are kept. If the dialog is left without confirming, cep still
        // holds the values put in above.
        if (txtEndereco->text().isEmpty())
            txtEndereco->setText(cep.Adress());
        if (txtBairro->text().isEmpty())
            txtBairro->setText(cep.Adress2());
    }
    const int i = cidade->findText(cep.City());
    // When the city is not in the caller's list, findText gives -1 and the combo keeps its present
    // entry.
    if (i >= 0)
        cidade->setCurrentIndex(i);
    txtCep->setText(cep.ZipPostal());
}
