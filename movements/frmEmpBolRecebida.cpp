/*
 * Records the blood bags that arrive on one dated document from another blood bank and puts their
 * components into stock. CarregaDados fills the header controls through the binder and the grid by
 * hand, and remembers what it read; grid events check lines while they are typed. Salvar then runs
 * in a fixed order: screen checks, header into the recordset, a claim on the bags, one transaction
 * through gravaTudo, and a reload. The row bookmark ties the steps together: it holds the code of
 * a saved bag, or 0 for a line not yet stored.
 */
#include "movements/frmEmpBolRecebida.h"
#include "session/ConflitoGravacao.h"

#include "production/EtiquetaNumero.h"

#include "controls/CaixaMascarada.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/GuardaDoLido.h"
#include "platform/db/TravaSemEspera.h"
#include "transfusion/GradeBolsas.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

const QString frmEmpBolRecebida::caption = QStringLiteral("Empréstimo de Bolsa - Bolsas Recebidas");

namespace {

// Permission key of this window: the frame uses it to set up menus and buttons, and direito checks
// single rights against it.
const QString chave = QStringLiteral("mnuDadEmpBolRecebida");
constexpr int kTeclaDelete = 46;

// CarregaDados also runs this with -1 for a new document, to get the open recordset that AddNew
// needs.
const QString sqlDocumento = QStringLiteral("SELECT * FROM EMPRESTIMO  WHERE CODIGO=?");
// A received bag is two rows, BOLSA_EMPRESTIMO for what came on the label and BOLSA_ESTOQUE for
// the stock component. MOVIMENTOS counts the movements of that component; above zero, the bag's
// identifying fields are locked for editing.
const QString sqlBolsas = QStringLiteral(
    "SELECT BOLSA_EMPRESTIMO.*, BOLSA_ESTOQUE.COMPONENTE_SANGUINEO, BOLSA_ESTOQUE.VOLUME, BOLSA_ESTOQUE.VENCIMENTO, "
    "(SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE M.BOLSA_ESTOQUE=BOLSA_ESTOQUE.CODIGO) AS MOVIMENTOS "
    "FROM BOLSA_EMPRESTIMO INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.BOLSA_EMPRESTIMO=BOLSA_EMPRESTIMO.CODIGO "
    "WHERE BOLSA_EMPRESTIMO.EMPRESTIMO=? ORDER BY BOLSA_EMPRESTIMO.CODIGO ");

// The same label and component received before: its document, and whether
// that component is still in the stock (never moved, or back from a
// reservation or a return to stock), which would make one bag two components.
const QString sqlJaRecebida = QStringLiteral(
    "SELECT EMPRESTIMO.DOCUMENTO, EMPRESTIMO.DATA, BOLSA_EMPRESTIMO.CODIGO, "
    "CASE WHEN NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M "
    " INNER JOIN BOLSA_MOVIMENTO BM ON BM.CODIGO=M.BOLSA_MOVIMENTO INNER JOIN DESTINO D ON D.CODIGO=BM.DESTINO "
    " WHERE M.CODIGO=(SELECT MAX(X.CODIGO) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE X WHERE X.BOLSA_ESTOQUE=BOLSA_ESTOQUE.CODIGO) "
    " AND NOT (D.CODIGO_SHT='01' AND ((M.DATA_DEVOLUCAO IS NOT NULL AND M.TIPO_DEVOLUCAO=0) "
    "  OR (M.DATA_DEVOLUCAO IS NULL AND BM.RESERVA<>0)))) THEN 1 ELSE 0 END AS EM_ESTOQUE "
    "FROM EMPRESTIMO INNER JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.EMPRESTIMO=EMPRESTIMO.CODIGO "
    "INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.BOLSA_EMPRESTIMO=BOLSA_EMPRESTIMO.CODIGO "
    "WHERE BOLSA_EMPRESTIMO.ETIQUETA_BOLSA=? AND BOLSA_ESTOQUE.COMPONENTE_SANGUINEO=? AND BOLSA_EMPRESTIMO.CODIGO<>? "
    "ORDER BY BOLSA_EMPRESTIMO.CODIGO");

// These two texts are what the user reads when a bag write fails; the statement or detail behind
// the failure travels separately in the instrucao argument of gravaTudo.
const QString msgBolsaEmprestimo = QStringLiteral("Não foi possível atualizar a tabela Bolsas de empréstimo!");
const QString msgBolsaEstoque = QStringLiteral("Não foi possível atualizar a tabela Bolsas em estoque!");

// Reads a date typed with or without leading zeros: "05/03/2024" matches the first format,
// "5/3/2024" only the second. Blank or unreadable text gives an invalid QDate, which callers test
// with isValid.
QDate dataDe(const QString &texto)
{
    const QString t = texto.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d;
}

// Takes a comma or a point as the decimal mark: "250,5" gives 250.5. Text that is not a number
// gives 0, as does "1.250,5", which turns into "1.250.5"; ValidaDados refuses a volume of 0 on the
// lines it checks.
double volume(const QString &texto)
{
    bool ok = false;
    const double v = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Counterpart of volume for display: 250.5 becomes "250,5" and 450 stays "450", without padding
// zeros. A null volume shows as an empty cell and not as 0.
QString mostraVolume(const QVariant &v)
{
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 12).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Without a permission object the answer is false, so a right is denied rather than assumed.
bool direito(const QString &letra)
{
    return gPermissao && gPermissao->Verifica(chave, {letra});
}

} // namespace

// Builds the controls, ties them to their sources and columns, connects the grid events and opens
// on a blank document. CarregaDados comes last because it uses the lists, the binder links and the
// grid prepared above it.
frmEmpBolRecebida::frmEmpBolRecebida(QWidget *parent)
    : DataWindow(parent)
    , txtData(new QLineEdit(this))
    , txtDocumento(new QLineEdit(this))
    , datBancoSangue(new SelectData(this))
    , datResponsavel(new SelectData(this))
    , dcbBancoSangue(new DataCombo(this))
    , axgBolsa(new axgrid(this))
{
    setObjectName(QStringLiteral("frmEmpBolRecebida"));
    setWindowTitle(caption);
    setChavePermissao(chave);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir});
    setEnterAvanca(true);

    // The responsible employee's combo is an array element, so it is created here and not in the
    // initializer list; the naming, layout, row source and binder lines below need it to exist.
    dcbCampo[4] = new DataCombo(this);
    txtData->setObjectName(QStringLiteral("txtData"));
    CaixaMascarada::aplica(txtData, CaixaMascarada::Data);
    txtDocumento->setObjectName(QStringLiteral("txtDocumento"));
    dcbBancoSangue->setObjectName(QStringLiteral("dcbBancoSangue"));
    dcbCampo[4]->setObjectName(QStringLiteral("dcbCampo_4"));
    datBancoSangue->setObjectName(QStringLiteral("datBancoSangue"));
    datResponsavel->setObjectName(QStringLiteral("datResponsavel"));
    axgBolsa->setObjectName(QStringLiteral("axgBolsa"));
    axgBolsa->setToolTip(QStringLiteral("Pressione DELETE para excluir a bolsa da linha selecionada."));
    axgBolsa->setMinimumHeight(200);

    auto *grade = new QGridLayout;
    grade->addWidget(new QLabel(QStringLiteral("Data empréstimo"), this), 0, 0);
    grade->addWidget(txtData, 1, 0);
    grade->addWidget(new QLabel(QStringLiteral("Número do documento"), this), 0, 1);
    grade->addWidget(txtDocumento, 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Banco de Sangue"), this), 0, 2);
    grade->addWidget(dcbBancoSangue, 1, 2);
    grade->addWidget(new QLabel(QStringLiteral("Funcionário responsável"), this), 0, 3);
    grade->addWidget(dcbCampo[4], 1, 3);
    auto *quadro = new QGroupBox(QStringLiteral("Informações das Bolsas Recebidas"), this);
    auto *vl = new QVBoxLayout(quadro);
    vl->addWidget(axgBolsa);
    auto *raiz = new QVBoxLayout(this);
    raiz->addLayout(grade);
    raiz->addWidget(quadro);

    DbConnection *db = ConexaoPrincipal();
    datResponsavel->setConexao(db);
    datResponsavel->setSqlOrderBy(QStringLiteral("NOME ASC "));
    datBancoSangue->setConexao(db);
    datBancoSangue->setSqlOrderBy(QStringLiteral("BANCO_SANGUE.NOME"));
    dcbCampo[4]->setRowSource(datResponsavel, QStringLiteral("FUNCIONARIO"));
    dcbBancoSangue->setRowSource(datBancoSangue, QStringLiteral("BANCO_SANGUE"));
    for (DataCombo *c : {dcbCampo[4], dcbBancoSangue}) {
        c->setListField(QStringLiteral("NOME"));
        c->setBoundColumn(QStringLiteral("CODIGO"));
    }
    datResponsavel->Refresh();
    datBancoSangue->Refresh();

    // Only the header fields are bound to columns of EMPRESTIMO. The bag grid has no binding:
    // CarregaDados fills its cells and gravaTudo reads them back.
    mBinder.liga(txtData, QStringLiteral("DATA"), QStringLiteral("Data empréstimo"));
    mBinder.liga(txtDocumento, QStringLiteral("DOCUMENTO"), QStringLiteral("Número do documento"));
    mBinder.liga(dcbBancoSangue, QStringLiteral("BANCO_SANGUE"), QStringLiteral("Banco de Sangue"));
    mBinder.liga(dcbCampo[4], QStringLiteral("FUNCIONARIO"), QStringLiteral("Funcionário responsável"));

    // The handlers receive their arguments by reference, and that is how they answer the grid:
    // BeforeEdit and BeforeDeleteRow refuse through Cancel, and KeyDown swallows a key by setting
    // it to 0.
    connect(axgBolsa, &axgrid::AfterAddRow, this, &frmEmpBolRecebida::axgBolsa_AfterAddRow);
    connect(axgBolsa, &axgrid::AfterEdit, this, &frmEmpBolRecebida::axgBolsa_AfterEdit);
    connect(axgBolsa, &axgrid::BeforeEdit, this, &frmEmpBolRecebida::axgBolsa_BeforeEdit);
    connect(axgBolsa, &axgrid::BeforeDeleteRow, this, &frmEmpBolRecebida::axgBolsa_BeforeDeleteRow);
    connect(axgBolsa, &axgrid::KeyDown, this, &frmEmpBolRecebida::axgBolsa_KeyDown);
    connect(axgBolsa, &axgrid::GotFocus, this, &frmEmpBolRecebida::axgBolsa_GotFocus);
    connect(axgBolsa, &axgrid::LostFocus, this, &frmEmpBolRecebida::axgBolsa_LostFocus);

    CarregaDados(-1);
}

// When a No button is offered it is also the default, so pressing Enter on a delete question does
// not confirm it.
QMessageBox::StandardButton frmEmpBolRecebida::aviso(const QString &texto, QMessageBox::Icon icone,
                                                     QMessageBox::StandardButtons botoes)
{
    return Mensagens::show(this, icone, caption, texto, botoes,
                           botoes.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::NoButton);
}

// Sets the frame's menu and buttons to the rights of this window. It does nothing when there is no
// frame. CarregaDados calls it too, so the commands are set again after a load.
void frmEmpBolRecebida::aoAtivar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(chave);
}

// --- loading

void frmEmpBolRecebida::CarregaDados(int codigo)
{
    // Loads document codigo, or prepares a blank one for a negative code, and replaces what the
    // window holds: header recordset, grid lines, mLidas and mUsadas. Without a connection it
    // returns before touching anything.
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    // A value below 1 marks a document not yet stored: gravaTudo then takes a new code from the
    // generator, and Excluir does nothing.
    mCodigo = codigo;
    FBDataProvider dp;
    dp.setFBConexao(db);
    RecordsetPtr rs = dp.rsOpen(sqlDocumento, QVariantList{codigo});
    if (!rs)
        return;
    mRs = rs;
    // A save writes only what was changed here, never over what another
    // workstation stored since.
    mRs->setGuardaLido(true);
    if (codigo < 0)
        mRs->AddNew();
    else
        mRs->MoveFirst();
    mRs->setNomeRegistro(codigo < 0 ? QString() : QStringLiteral("Bolsas Recebidas nº %1").arg(codigo));

    axgrid *g = axgBolsa;
    // A bookmark left from the previous document would make a new line look like a saved bag, and
    // gravaTudo would try to update that bag, so the bookmarks are zeroed before the grid is
    // emptied.
    for (int r = 0; r <= g->rows(); ++r)
        g->setRowBookmark(r, 0);
    g->Clear();
    // The headings stand in the order of the column constants used throughout, Etiqueta first and
    // Tipo last. gravaTudo reads them back from row 0 to name a field.
    GradeBolsas::colunas(g,
                         QStringLiteral("Nº Etiqueta Bolsa|Componente Sanguíneo|Vencimento|Volume|Data Coleta|Iniciais|"
                                        "Segmento|Tipo sanguíneo"),
                         {105, 195, 75, 55, 72, 48, 68, 110}, {}, {3, 4, 5, 6, 7});
    // With item data on, the component and blood type cells hold codes: TextMatrix gives the code,
    // which the checks and the save use, while Text() gives the description of the current cell,
    // which the messages use.
    g->setUseItemData(true);
    if (RecordsetPtr l = dp.rsOpen(QStringLiteral(
            "SELECT CODIGO, DESCRICAO AS NOME FROM COMPONENTE_SANGUINEO ORDER BY DESCRICAO ASC"))) {
        for (l->MoveFirst(); !l->Eof(); l->MoveNext())
            g->AddLookup(Componente, l->value(1).toString(), l->value(0));
    }
    if (RecordsetPtr l = dp.rsOpen(QStringLiteral(
            "SELECT CODIGO, GRUPO || ' - ' || FATOR_RH AS NOME FROM TIPO_SANGUINEO ORDER BY GRUPO ASC, FATOR_RH ASC"))) {
        for (l->MoveFirst(); !l->Eof(); l->MoveNext())
            g->AddLookup(Tipo, l->value(1).toString(), l->value(0));
    }

    // Both describe the bags of the loaded document only, keyed by bag code, and are refilled in
    // the loop below.
    mUsadas.clear();
    mLidas.clear();
    // Automatic new lines are off while the code adds the rows itself, and on again once the blank
    // entry line has been appended.
    g->setAutoNewRow(false);
    if (RecordsetPtr bolsas = dp.rsOpen(sqlBolsas, QVariantList{codigo})) {
        for (bolsas->MoveFirst(); !bolsas->Eof(); bolsas->MoveNext()) {
            const auto v = [&](const char *c) { return bolsas->value(QLatin1String(c)); };
            const auto dia = [&](const char *c) { return v(c).toDate().toString(QStringLiteral("dd/MM/yyyy")); };
            // The cells must follow the column order, since AddItem receives them as one
            // tab-separated text. Component and blood type go in as codes, which the lookups above
            // turn into names.
            const QStringList celulas = {v("ETIQUETA_BOLSA").toString(), v("COMPONENTE_SANGUINEO").toString(),
                                         dia("VENCIMENTO"), mostraVolume(v("VOLUME")), dia("DATA_COLETA"),
                                         v("INICIAIS").toString(), v("SEGMENTO_BOLSA").toString(),
                                         v("TIPO_SANGUINEO").toString()};
            g->AddItem(celulas.join(QLatin1Char('\t')));
            const int codigoBolsa = v("CODIGO").toInt();
            // From here on the line is known as a stored bag: saving updates it, and deleting it
            // also deletes it from the database.
            g->setRowBookmark(g->rows(), codigoBolsa);
            // Values as read, not as displayed, in column order: 0 label, 1 component, 2 expiry, 3
            // volume, 4 collection date, 5 initials, 6 segment, 7 blood type. gravaTudo picks them
            // by these positions, so a change of order must be made in both places.
            mLidas.insert(codigoBolsa, {v("ETIQUETA_BOLSA"), v("COMPONENTE_SANGUINEO"), v("VENCIMENTO"), v("VOLUME"),
                                        v("DATA_COLETA"), v("INICIAIS"), v("SEGMENTO_BOLSA"), v("TIPO_SANGUINEO")});
            if (v("MOVIMENTOS").toInt() > 0)
                mUsadas.insert(codigoBolsa);
        }
    }
    // The grid ends with a blank entry line, so a document with three bags shows four rows. Its
    // bookmark is 0, and linhasAGravar leaves it out while its label is blank.
    g->AddItem(QString());
    g->setRowBookmark(g->rows(), 0);
    g->setAutoNewRow(true);
    g->setRow(1);
    g->setCol(1);

    // Defaults of a new document: today and the employee of the session, or no employee when the
    // session has none. They go into the recordset before the binder loads the controls, so they
    // appear on screen.
    if (codigo < 0) {
        mRs->setValue(QStringLiteral("DATA"), QDate::currentDate());
        mRs->setValue(QStringLiteral("FUNCIONARIO"), gFuncionario > 0 ? QVariant(gFuncionario) : QVariant());
    }
    mBinder.setRecordset(mRs);
    mBinder.carrega();
    aoAtivar();
}

void frmEmpBolRecebida::Novo()
{
    CarregaDados(-1);
    txtData->setFocus();
}

void frmEmpBolRecebida::Abrir()
{
    // The window stays in view behind the search, as the cession's does.
    frmSearch pesquisa(this);
    pesquisa.setWindowTitle(QStringLiteral("Pesquisa de ") + caption);
    pesquisa.ColType(1, QStringLiteral("Date"));
    // The inner join lists a document once for each of its bags, so it can be found by any bag
    // label; a document without bags does not appear in the search.
    const int escolhido = pesquisa.escolheRegistro(
        QStringLiteral("SELECT EMPRESTIMO.CODIGO, DATA AS \"Data\", DOCUMENTO AS \"Documento\", ETIQUETA_BOLSA AS "
                       "\"Nº Bolsa SUS\" FROM EMPRESTIMO inner join bolsa_emprestimo on "
                       "emprestimo.codigo=bolsa_emprestimo.emprestimo "),
        QStringLiteral("Não foi possível montar pesquisa!"), mChavePesquisa, mCampoPesquisa);
    // When no record is chosen, the current document stays as it is.
    if (escolhido > 0)
        CarregaDados(escolhido);
}

// --- checks and saving

int frmEmpBolRecebida::linhasAGravar() const
{
    // Counts the lines to store by testing only the last one: four rows with a blank last label
    // give 3, and four rows with a label in the last give 4. reivindica and gravaTudo both use
    // this count, so the lines claimed are the lines written.
    const int n = axgBolsa->rows();
    if (n > 0 && axgBolsa->TextMatrix(n, Etiqueta).trimmed().isEmpty())
        return n - 1;
    return n;
}

void frmEmpBolRecebida::vaiPara(int linha, int coluna)
{
    axgBolsa->SetFocus();
    axgBolsa->setRow(linha);
    axgBolsa->setCol(coluna);
}

// Checks what is on the screen without reading the database, and stops at the first problem, with
// a message and the focus on the field or cell at fault. Checks against stored documents belong to
// gravaTudo, inside the transaction.
bool frmEmpBolRecebida::ValidaDados()
{
    const auto falha = [this](const QString &texto, QWidget *foco = nullptr) {
        aviso(texto, QMessageBox::Critical);
        if (foco)
            foco->setFocus();
        return false;
    };
    // Today is accepted; a later date or one that cannot be read is refused.
    const QDate dia = dataDe(txtData->text());
    if (!dia.isValid() || dia > QDate::currentDate())
        return falha(QStringLiteral("Data do empréstimo inválida!"), txtData);
    if (txtDocumento->text().trimmed().isEmpty())
        return falha(QStringLiteral("Documento não pode ser vazio!"), txtDocumento);
    if (dcbBancoSangue->BoundText().toInt() <= 0)
        return falha(QStringLiteral("Banco de Sangue não pode ser vazio!"), dcbBancoSangue);

    axgrid *g = axgBolsa;
    const auto linhaFalha = [&](int linha, int coluna, const QString &texto) {
        aviso(texto, QMessageBox::Critical);
        vaiPara(linha, coluna);
        return false;
    };
    const int n = g->rows() - 1;
    for (int r = 1; r <= n; ++r) {
        const QString num = QString::number(r);
        if (!EtiquetaNumero::EtiquetaValida(g->TextMatrix(r, Etiqueta).trimmed()))
            return linhaFalha(r, Etiqueta, QStringLiteral("Número Etiqueta Bolsa da bolsa ") + num + QStringLiteral(" é inválido!"));
        if (g->TextMatrix(r, Componente).toInt() <= 0)
            return linhaFalha(r, Componente,
                              QStringLiteral("Componente sanguíneo da bolsa ") + num + QStringLiteral(" não pode ser vazio!"));
        const QDate vencimento = dataDe(g->TextMatrix(r, Vencimento));
        if (!vencimento.isValid())
            return linhaFalha(r, Vencimento, QStringLiteral("Vencimento da bolsa ") + num + QStringLiteral(" está incorreto!"));
        if (volume(g->TextMatrix(r, Volume)) <= 0)
            return linhaFalha(r, Volume, QStringLiteral("Volume da bolsa ") + num + QStringLiteral(" está incorreto!"));
        const QDate coleta = dataDe(g->TextMatrix(r, Coleta));
        if (!coleta.isValid())
            return linhaFalha(r, Coleta, QStringLiteral("Data de Coleta da bolsa ") + num + QStringLiteral(" está incorreto!"));
        // The expiry must fall after the collection date; the same day for both is refused as
        // well.
        if (vencimento <= coleta)
            return linhaFalha(r, Coleta, QStringLiteral("Vencimento e a Data de Coleta da bolsa ") + num
                                             + QStringLiteral(" estão inconsistentes!"));
        if (g->TextMatrix(r, Iniciais).trimmed().isEmpty())
            return linhaFalha(r, Iniciais, QStringLiteral("Iniciais da bolsa ") + num + QStringLiteral(" não pode ser vazia!"));
        if (g->TextMatrix(r, Segmento).trimmed().isEmpty())
            return linhaFalha(r, Segmento, QStringLiteral("Segmento da bolsa ") + num + QStringLiteral(" não pode ser vazio!"));
        if (g->TextMatrix(r, Tipo).toInt() <= 0)
            return linhaFalha(r, Tipo, QStringLiteral("Tipo sanguíneo da bolsa ") + num + QStringLiteral(" não pode ser vazio!"));
    }
    // One physical bag is one stock component: the same label and component
    // twice in the document would make two.
    for (int r = 2; r <= n; ++r)
        for (int s = 1; s < r; ++s)
            if (g->TextMatrix(r, Etiqueta).trimmed() == g->TextMatrix(s, Etiqueta).trimmed()
                && g->TextMatrix(r, Componente).toInt() == g->TextMatrix(s, Componente).toInt()) {
                // The cursor moves to the component cell first because Text() reads the current
                // cell, and the message needs the component's name and not its code. linhaFalha
                // then takes the cursor to the label.
                g->setRow(r);
                g->setCol(Componente);
                return linhaFalha(r, Etiqueta, g->Text() + QStringLiteral(" [") + g->TextMatrix(r, Etiqueta).trimmed()
                                                   + QStringLiteral("]\nBOLSA JÁ INCLUÍDA!"));
            }
    return true;
}

// Writes the header and then the bag lines, as the body of the transaction Salvar opens; it must
// not commit by itself. False means that nothing may stay: erro then holds the text for the user,
// and instrucao may hold the statement or detail behind it.
bool frmEmpBolRecebida::gravaTudo(DbConnection &db, QString *erro, QString *instrucao)
{
    // The new code goes into the recordset only; mCodigo stays below 1 until the reload after a
    // successful save, so a failed attempt can start again as a new document.
    if (mCodigo < 1) {
        bool ok = false;
        const QVariant codigo =
            db.scalar(QStringLiteral("SELECT GEN_ID(EMPRESTIMO_CODIGO_GEN,1) AS CODIGO FROM RDB$DATABASE "), {}, &ok);
        if (!ok) {
            *erro = db.lastError();
            return false;
        }
        mRs->setValue(QStringLiteral("CODIGO"), codigo);
    }
    // The header is written before the bags because the bag rows carry its code.
    if (!mRs->UpdateBatch()) {
        *erro = mBinder.erroDaGravacao();
        return false;
    }
    // Read from the recordset because mCodigo does not yet hold the code of a new document.
    const int documento = mRs->value(QStringLiteral("CODIGO")).toInt();

    // Received-bag keys come from a generator kept at least at the greatest
    // code, so two workstations saving at once never take the same one.
    bool ok = false;
    const qlonglong maior =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM BOLSA_EMPRESTIMO"), {}, &ok).toLongLong();
    // GEN_ID with 0 reads the generator without moving it. With a greatest code of 120 and a
    // generator at 115, the step below adds 5, and the next bag gets 121. Generators stand outside
    // transactions in Firebird, so an undone save does not give its numbers back.
    const qlonglong atual =
        db.scalar(QStringLiteral("SELECT GEN_ID(BOLSA_EMPRESTIMO_CODIGO_GEN, 0) FROM RDB$DATABASE")).toLongLong();
    if (ok && atual < maior)
        db.scalar(QStringLiteral("SELECT GEN_ID(BOLSA_EMPRESTIMO_CODIGO_GEN, %1) FROM RDB$DATABASE").arg(maior - atual));

    axgrid *g = axgBolsa;
    const int n = linhasAGravar();
    for (int r = 1; r <= n; ++r) {
        const QString num = QString::number(r);
        // Decides the path of the line: above 0 it updates the stored bag with that code,
        // otherwise it inserts a new one. It also keeps a stored bag from being reported as a
        // duplicate of itself in the query below.
        const int marca = g->RowBookmark(r).toInt();
        const QString etiqueta = g->TextMatrix(r, Etiqueta).trimmed();
        const int componente = g->TextMatrix(r, Componente).toInt();
        const QDate vencimento = dataDe(g->TextMatrix(r, Vencimento));
        const QDate coleta = dataDe(g->TextMatrix(r, Coleta));
        const QString iniciais = g->TextMatrix(r, Iniciais).trimmed().toUpper();
        const QString segmento = g->TextMatrix(r, Segmento).trimmed().toUpper();
        const int tipo = g->TextMatrix(r, Tipo).toInt();
        const double vol = volume(g->TextMatrix(r, Volume));

        // Read again here: another workstation may have received the bag
        // since the line was typed.
        if (RecordsetPtr ja = db.openRecordset(sqlJaRecebida, {etiqueta, componente, marca})) {
            // Only an earlier receipt whose component is still in stock blocks the save. A bag
            // that was received before and has since left may come in again, for instance after
            // being ceded and sent back.
            for (ja->MoveFirst(); !ja->Eof(); ja->MoveNext())
                if (ja->value(QStringLiteral("EM_ESTOQUE")).toInt() == 1) {
                    *erro = QStringLiteral("Bolsa ") + num + QStringLiteral(" já cadastrada no Documento: ")
                            + ja->value(0).toString() + QStringLiteral(" de ")
                            + ja->value(1).toDate().toString(QStringLiteral("dd/MM/yyyy"))
                            + QStringLiteral(" e ainda em estoque!");
                    return false;
                }
        } else {
            *erro = db.lastError();
            return false;
        }

        if (marca > 0) {
            // A bag already moved (transfused, discarded, ceded) is known by
            // its label, component, expiry and type: those stay.
            RecordsetPtr antes = db.openRecordset(
                QStringLiteral("SELECT BEM.ETIQUETA_BOLSA, BE.COMPONENTE_SANGUINEO, BE.VENCIMENTO, BEM.TIPO_SANGUINEO, "
                               "(SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE M.BOLSA_ESTOQUE=BE.CODIGO) "
                               "FROM BOLSA_EMPRESTIMO BEM INNER JOIN BOLSA_ESTOQUE BE ON BE.BOLSA_EMPRESTIMO=BEM.CODIGO "
                               "WHERE BEM.CODIGO=? AND BEM.EMPRESTIMO=?"),
                {marca, documento});
            // Two different cases: no recordset means the query failed, while an empty one means
            // the bag is no longer in this document, for example because another workstation
            // deleted it.
            if (!antes || antes->RecordCount() == 0) {
                *erro = antes ? QStringLiteral("A bolsa ") + num + QStringLiteral(" não existe mais no documento!")
                              : db.lastError();
                return false;
            }
            antes->MoveFirst();
            // The movement count is read again here because mUsadas only knows the state at
            // loading, and the bag may have been moved since. Volume, collection date, initials
            // and segment may still change on a moved bag.
            if (antes->value(4).toInt() > 0
                && (antes->value(0).toString().trimmed() != etiqueta || antes->value(1).toInt() != componente
                    || antes->value(2).toDate() != vencimento || antes->value(3).toInt() != tipo)) {
                *erro = QStringLiteral("A bolsa ") + num
                        + QStringLiteral(" já foi movimentada: etiqueta, componente, vencimento e tipo sanguíneo não "
                                         "podem ser alterados!");
                return false;
            }
            // The line's values as loaded, written only where changed here
            // and never over what another workstation stored since.
            const QVariantList lido = mLidas.value(marca, QVariantList(8));
            // Names the field by its heading and line, such as "Volume (bolsa 2)".
            const auto nome = [&](int coluna) {
                return g->TextMatrix(0, coluna).trimmed() + QStringLiteral(" (bolsa ") + num + QLatin1Char(')');
            };
            // One grid line becomes two guarded writes with the same key: the received bag by its
            // CODIGO, and the stock component by its BOLSA_EMPRESTIMO column. The positions in
            // lido are those set when mLidas is filled.
            GuardaDoLido::Escrita recebida(QStringLiteral("BOLSA_EMPRESTIMO"), QStringLiteral("CODIGO"), marca);
            recebida.poe(QStringLiteral("ETIQUETA_BOLSA"), lido.value(0), etiqueta, nome(Etiqueta));
            recebida.poe(QStringLiteral("DATA_COLETA"), lido.value(4), coleta, nome(Coleta));
            recebida.poe(QStringLiteral("INICIAIS"), lido.value(5), iniciais, nome(Iniciais));
            recebida.poe(QStringLiteral("SEGMENTO_BOLSA"), lido.value(6), segmento, nome(Segmento));
            recebida.poe(QStringLiteral("TIPO_SANGUINEO"), lido.value(7), tipo, nome(Tipo));
            GuardaDoLido::Escrita estoque(QStringLiteral("BOLSA_ESTOQUE"), QStringLiteral("BOLSA_EMPRESTIMO"), marca);
            estoque.poe(QStringLiteral("COMPONENTE_SANGUINEO"), lido.value(1), componente, nome(Componente));
            estoque.poe(QStringLiteral("VOLUME"), lido.value(3), vol, nome(Volume));
            estoque.poe(QStringLiteral("VENCIMENTO"), lido.value(2), vencimento, nome(Vencimento));
            const std::pair<GuardaDoLido::Escrita *, const QString *> escritas[] = {{&recebida, &msgBolsaEmprestimo},
                                                                                   {&estoque, &msgBolsaEstoque}};
            for (const auto &[escrita, falha] : escritas) {
                // Any result other than Gravada ends the save. For Falhou, the text in erro moves
                // to instrucao and the general message of that table takes its place, so the
                // technical detail reaches only the user who is shown instrucao.
                switch (escrita->grava(db, erro)) {
                case GuardaDoLido::Escrita::Gravada: break;
                case GuardaDoLido::Escrita::Alterada: return false;
                case GuardaDoLido::Escrita::Inexistente:
                    *erro = QStringLiteral("A bolsa ") + num + QStringLiteral(" não existe mais no documento!");
                    return false;
                case GuardaDoLido::Escrita::Falhou:
                    *instrucao = *erro;
                    *erro = *falha;
                    return false;
                }
            }
            continue;
        }
        // The code is taken before the inserts because both need it: it is the key of the received
        // bag and the link from the stock component to it.
        const QVariant codigo =
            db.scalar(QStringLiteral("SELECT GEN_ID(BOLSA_EMPRESTIMO_CODIGO_GEN, 1) FROM RDB$DATABASE"), {}, &ok);
        if (!ok) {
            *erro = db.lastError();
            return false;
        }
        *instrucao = QStringLiteral("INSERT INTO BOLSA_EMPRESTIMO (CODIGO,EMPRESTIMO,ETIQUETA_BOLSA,DATA_COLETA,INICIAIS,"
                                    "SEGMENTO_BOLSA,TIPO_SANGUINEO) VALUES(?,?,?,?,?,?,?)");
        // The statement is placed in instrucao before it runs, so that it is at hand for the
        // message if it fails.
        if (!db.Execute(*instrucao, {codigo, documento, etiqueta, coleta, iniciais, segmento, tipo})) {
            *erro = msgBolsaEmprestimo;
            return false;
        }
        *instrucao = QStringLiteral(
            "INSERT INTO BOLSA_ESTOQUE (BOLSA_EMPRESTIMO,COMPONENTE_SANGUINEO,VOLUME,VENCIMENTO) VALUES(?,?,?,?)");
        // The stock row names no CODIGO of its own; giving it one is left to the database.
        if (!db.Execute(*instrucao, {codigo, componente, vol, vencimento})) {
            *erro = msgBolsaEstoque;
            return false;
        }
    }
    return true;
}

// Name of the lock that stands for one label and component: component 12 with label "A123" gives
// "RECEBIDA 12 A123". The component comes before the label because the same label may arrive with
// different components, and the cut at 40 characters then falls on the label's end.
QString frmEmpBolRecebida::chaveRecebimento(const QString &etiqueta, int componente)
{
    return (QStringLiteral("RECEBIDA ") + QString::number(componente) + QLatin1Char(' ') + etiqueta.trimmed()).left(40);
}

// Takes one lock for each distinct bag to be saved, without waiting for another workstation. Locks
// already obtained stay in travas when a later one fails; they belong to the caller and go when
// its vector does.
bool frmEmpBolRecebida::reivindica(std::vector<std::unique_ptr<TravaSemEspera>> &travas, QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    QSet<QString> chaves;
    const int n = linhasAGravar();
    for (int r = 1; r <= n; ++r) {
        const QString etiqueta = axgBolsa->TextMatrix(r, Etiqueta).trimmed();
        const QString chave = chaveRecebimento(etiqueta, axgBolsa->TextMatrix(r, Componente).toInt());
        // A key already claimed in this save is passed over; asking for it again would compete
        // with our own lock.
        if (chaves.contains(chave))
            continue;
        chaves.insert(chave);
        auto trava = std::make_unique<TravaSemEspera>();
        switch (trava->obtem(*db, chave)) {
        case TravaSemEspera::Obtida:
            // Only a lock actually obtained is kept; in the other two cases the object ends with
            // this function.
            travas.push_back(std::move(trava));
            break;
        case TravaSemEspera::Ocupada:
            *erro = QStringLiteral("A bolsa ") + QString::number(r) + QStringLiteral(" [") + etiqueta
                    + QStringLiteral("] está sendo recebida por outra estação de trabalho!\nAguarde e tente "
                                     "novamente.");
            return false;
        case TravaSemEspera::Falhou:
            *erro = trava->erro();
            return false;
        }
    }
    return true;
}

// Each step must succeed before the next: screen checks, header values, claims on the bags, then
// the transaction. A failure leaves the typed lines in the grid so the user can correct them and
// save again.
void frmEmpBolRecebida::Salvar()
{
    DbConnection *db = ConexaoPrincipal();
    if (!db || !mRs)
        return;
    if (!ValidaDados())
        return;
    QString erro;
    // Carries the header controls into mRs; the write to the database is the UpdateBatch in
    // gravaTudo.
    if (!mBinder.grava(&erro)) {
        aviso(erro);
        if (mBinder.controleComErro())
            mBinder.controleComErro()->setFocus();
        return;
    }
    CursorEspera espera;
    QString instrucao;
    // Claimed before the transaction starts and released after it ends: the
    // duplicate check inside it then sees a receipt another workstation has
    // just committed.
    std::vector<std::unique_ptr<TravaSemEspera>> travas;
    if (!reivindica(travas, &erro)) {
        aviso(erro);
        return;
    }
    // The transaction is opened and closed around gravaTudo by this call, which is why gravaTudo
    // only reports success or failure.
    if (!ConflitoGravacao::gravaEmTransacao(
            *db, [&](QString *falha) { return gravaTudo(*db, falha, &instrucao); }, &erro)) {
        // Nothing of the document stays: the user corrects and saves again.
        if (mCodigo < 1)
            mRs->setValue(QStringLiteral("CODIGO"), QVariant());
        // The failed statement or detail is added for user 1 only; other users see just the
        // message.
        aviso(gUsuario == 1 && !instrucao.isEmpty() ? erro + QLatin1Char('\n') + instrucao : erro);
        return;
    }
    // The reload is needed even though the screen already shows the data: it gives new lines their
    // bag codes and refreshes mLidas. Without it, a second save would insert the same bags again.
    CarregaDados(mRs->value(QStringLiteral("CODIGO")).toInt());
}

void frmEmpBolRecebida::Excluir()
{
    DbConnection *db = ConexaoPrincipal();
    // A document not yet stored has nothing to delete.
    if (!db || mCodigo <= 0)
        return;
    if (aviso(QStringLiteral("Deseja realmente excluir a informação?"), QMessageBox::Information,
              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    int linhas = 0;
    // linhas receives the number of rows deleted, which tells a refused statement from a document
    // that no longer exists. The statement names only EMPRESTIMO; what becomes of its bag rows
    // depends on the database's own rules.
    if (!db->BeginTrans() || !db->Execute(QStringLiteral("DELETE FROM EMPRESTIMO  WHERE CODIGO=?"), {mCodigo}, &linhas)) {
        db->RollbackTrans();
        aviso(QStringLiteral("Não foi possível excluir os dados!"), QMessageBox::Critical);
        return;
    }
    // Already gone: the window keeps what it shows.
    if (linhas != 1) {
        db->RollbackTrans();
        aviso(QStringLiteral("O recebimento não foi encontrado: outra estação pode tê-lo excluído. Nada foi excluído."));
        return;
    }
    if (!db->CommitTrans()) {
        db->RollbackTrans();
        aviso(QStringLiteral("Não foi possível excluir os dados!"), QMessageBox::Critical);
        return;
    }
    // Once the deletion is committed, the window goes back to a blank new document.
    CarregaDados(-1);
}

// --- the bag grid

void frmEmpBolRecebida::axgBolsa_AfterAddRow(int &Row)
{
    // Marks the added line as not stored, so saving inserts it and deleting it touches only the
    // grid.
    axgBolsa->setRowBookmark(Row, 0);
}

// Puts initials and segment in capitals, and warns early when the label and component are already
// in this document or in a stored one. The warning only sends the user back to the cell; the check
// that decides is repeated in gravaTudo under the lock.
void frmEmpBolRecebida::axgBolsa_AfterEdit(int &Row, int &Col, QString &NewValue)
{
    axgrid *g = axgBolsa;
    if (Col == Iniciais || Col == Segmento) {
        g->setTextMatrix(Row, Col, NewValue.toUpper());
        g->Refresh();
        return;
    }
    const int componente = g->TextMatrix(Row, Componente).toInt();
    // The duplicate check needs both halves of the pair, so it runs after the component is edited,
    // or after the label is edited on a line that already has a component.
    if (Col != Componente && !(Col == Etiqueta && componente > 0))
        return;
    const QString etiqueta = g->TextMatrix(Row, Etiqueta).trimmed();
    QString mensagem;
    for (int r = 1; r < g->rows() && mensagem.isEmpty(); ++r) {
        if (r != Row && g->TextMatrix(r, Componente).toInt() == componente
            && g->TextMatrix(r, Etiqueta).trimmed() == etiqueta) {
            // Text() reads the current cell, so the column moves to the component for its
            // description and is put back afterwards.
            const int atual = g->Col();
            g->setCol(Componente);
            const QString texto = g->Text();
            g->setCol(atual);
            mensagem = texto + QStringLiteral(" [") + etiqueta + QStringLiteral("]\nBOLSA JÁ INCLUÍDA!");
        }
    }
    // The database is asked only when the grid itself shows no duplicate and a component is
    // chosen.
    if (mensagem.isEmpty() && componente > 0) {
        FBDataProvider dp;
        dp.setFBConexao(ConexaoPrincipal());
        if (RecordsetPtr ja = dp.rsOpen(QStringLiteral(
                    "SELECT DOCUMENTO, DATA FROM EMPRESTIMO INNER JOIN BOLSA_EMPRESTIMO ON "
                    "BOLSA_EMPRESTIMO.EMPRESTIMO=EMPRESTIMO.CODIGO INNER JOIN BOLSA_ESTOQUE ON "
                    "BOLSA_ESTOQUE.BOLSA_EMPRESTIMO=BOLSA_EMPRESTIMO.CODIGO WHERE BOLSA_EMPRESTIMO.ETIQUETA_BOLSA =? AND "
                    "BOLSA_ESTOQUE.COMPONENTE_SANGUINEO=?"),
                QVariantList{etiqueta, componente});
            ja && ja->RecordCount() > 0) {
            ja->MoveFirst();
            mensagem = QStringLiteral("Bolsa já cadastrada no Documento: ") + ja->value(0).toString()
                       + QStringLiteral(" de ") + ja->value(1).toDate().toString(QStringLiteral("dd/MM/yyyy"));
        }
    }
    if (mensagem.isEmpty()) {
        g->setRow(Row);
        // With no duplicate, the cursor moves on by one column: from label to component, or from
        // component to expiry.
        g->setCol(qMin(Col + 1, int(Tipo)));
        return;
    }
    aviso(mensagem);
    vaiPara(Row, Col);
}

void frmEmpBolRecebida::axgBolsa_BeforeEdit(int &Row, int &Col, bool &Cancel)
{
    // Locks the same four fields that gravaTudo compares for a moved bag, so the user learns of it
    // before typing. It relies on mUsadas, which dates from the last load, so the comparison at
    // saving is still needed. New lines, with bookmark 0, are free to edit.
    const int marca = axgBolsa->RowBookmark(Row).toInt();
    if (marca <= 0 || !mUsadas.contains(marca))
        return;
    if (Col == Etiqueta || Col == Componente || Col == Vencimento || Col == Tipo) {
        Cancel = true;
        aviso(QStringLiteral("Esta bolsa já foi movimentada: etiqueta, componente, vencimento e tipo sanguíneo não "
                             "podem ser alterados!"));
    }
}

void frmEmpBolRecebida::axgBolsa_BeforeDeleteRow(int &Row, bool &Cancel)
{
    // A line with bookmark 0 exists only in the grid, so it goes without a right check or a
    // statement.
    const int marca = axgBolsa->RowBookmark(Row).toInt();
    if (marca <= 0)
        return;
    // A saved bag leaves the database at once: that is a change to the
    // document. The database refuses it while the component was used.
    DbConnection *db = ConexaoPrincipal();
    // The tests run from left to right, so the DELETE is sent only with the change right and a
    // connection. If any of the three fails, Cancel keeps the line in the grid, in step with the
    // database.
    if (!direito(QStringLiteral("A")) || !db
        || !db->Execute(QStringLiteral("DELETE FROM BOLSA_EMPRESTIMO  WHERE CODIGO=?"), {marca})) {
        aviso(QStringLiteral("Não foi possível excluir a bolsa! Verifique se a mesma foi utilizada em transfusão ou "
                             "inutilizada!"));
        Cancel = true;
    }
}

void frmEmpBolRecebida::axgBolsa_KeyDown(int &KeyCode, int &Shift)
{
    Q_UNUSED(Shift);
    if (KeyCode != kTeclaDelete)
        return;
    // The key is consumed here, whatever the user answers below.
    KeyCode = 0;
    axgrid *g = axgBolsa;
    // The last row is the entry line; removing it would leave no place to type the next bag.
    if (g->Row() == g->rows()) {
        aviso(QStringLiteral("A última linha da tabela não pode ser eliminada!"));
        return;
    }
    const int coluna = g->Col();
    // Moves to the component cell so that Text() gives its name for the question; answering No
    // puts the column back.
    g->setCol(Componente);
    if (aviso(QStringLiteral("Deseja realmente excluir a bolsa do componente ") + g->Text() + QLatin1Char('!'),
              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes) {
        g->setCol(coluna);
        return;
    }
    // The stored side of the removal is in axgBolsa_BeforeDeleteRow, which can still refuse it.
    g->RemoveItemWithBookmark(g->Row());
}

// While the grid has the focus, Enter no longer advances between the window's fields;
// axgBolsa_LostFocus turns that back on. On a document whose first line has no label yet, typing
// starts at that label.
void frmEmpBolRecebida::axgBolsa_GotFocus()
{
    setEnterAvanca(false);
    if (axgBolsa->rows() >= 1 && axgBolsa->TextMatrix(1, Etiqueta).isEmpty()) {
        axgBolsa->setRow(1);
        axgBolsa->setCol(Etiqueta);
    }
}

void frmEmpBolRecebida::axgBolsa_LostFocus()
{
    setEnterAvanca(true);
}
