/*
 * Records a blood transfusion: one document row, its recipient and the bags given under it.
 * CarregaDados opens both rows, binds them to the fields and fills the grids of single bags, pools
 * and past reactions; with no known document code it starts a new document. Edits wait in the
 * window until salva, which checks them, moves them into the recordsets and runs gravaTudo in one
 * transaction, then loads the document again. The sign of a bag row's mark steers the checks and
 * writes: negative for a bag entered here, positive for a saved one. Removing a saved bag goes to
 * the database at once.
 */
#include "transfusion/frmTraBolsa.h"
#include "transfusion/ConsistenciaPAI.h"

#include "session/ConflitoGravacao.h"

#include "controls/CaixaHora.h"
#include "controls/CaixaMascarada.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/FoneCpf.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "controls/frmConCEP.h"
#include "controls/frmSearch.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "release/RetiradaBolsa.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "session/SituacaoUsuario.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/LinhasBolsa.h"
#include "transfusion/PoolEnvioTraBolsa.h"
#include "transfusion/RemocaoBolsa.h"
#include "transfusion/frmTraFiltro.h"

#include "platform/db/DbConnection.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Serves both as the key of the window's permission checks and as the module name leResponsaveis
// looks for in the security database, so it must equal the name stored there.
const QString frmTraBolsa::Chave = QStringLiteral("mnuDadLibTraBolsa");

// The search and processing dialogs are run through this replaceable function, which is also
// handed to the CEP and document searches. Message boxes do not pass here; they go through
// Mensagens.
std::function<void(QDialog &)> frmTraBolsa::exibeModal = [](QDialog &dlg) { dlg.exec(); };

namespace {

// Used to show dates as well as to read them back in ehData and in the save, so the two directions
// must keep the same pattern.
const QString Formato = QStringLiteral("dd/MM/yyyy");

/** A bag's refusal for the recipient's blood type: falha when the register
 *  says why, else that the types do not fit. */
QString incompativel(const QString &etiqueta, const QString &falha)
{
    // ValidaCompatibilidade leaves falha empty when it refuses a pair without finding the register
    // incomplete; the general wording with the bag's label is then built here.
    return falha.isEmpty() ? QStringLiteral("O Tipo sanguíneo da Etiqueta Bolsa: ") + etiqueta
                                 + QStringLiteral(" não é compatível com o tipo sanguíneo do Receptor!")
                           : falha;
}

} // namespace

// Sorted as an expression: ordered by the key itself, Firebird walks the whole
// primary-key index of the bag movements instead of the document's rows.
const QString frmTraBolsa::SqlBolsas =
    QStringLiteral("SELECT ") + LinhasBolsa::colunas
    + QStringLiteral(", BM_BE.PROVA_CRUZADA, BM_BE.FUNCIONARIO, BM_BE.BENEFICIAMENTO, BM_BE.DATA_HORA_BENEFICIAMENTO, "
                     "CASE WHEN BM_BE.VOLUME_FINAL IS NULL THEN BOLSA_ESTOQUE.VOLUME ELSE BM_BE.VOLUME_FINAL END AS "
                     "VOLUME_FINAL, BM_BE.FILTRO, BM_BE.DATA_BMTS, BM_BE.DATA_DEVOLUCAO")
    + LinhasBolsa::origem
    + QStringLiteral("WHERE BM_BE.POOL IS NULL AND BM_BE.BOLSA_MOVIMENTO=? ORDER BY BM_BE.CODIGO + 0");

// A pooled bag has its own row, so DISTINCT folds a pool's bags into one line as long as the
// selected columns agree. Together with SqlBolsas, which takes the rows with no pool, it splits
// the document's bags without overlap. carregaPools reads the columns by position.
const QString frmTraBolsa::SqlPools = QStringLiteral(
    "SELECT DISTINCT POOL, COMPONENTE_SANGUINEO.DESCRICAO, BENEFICIAMENTO, VOLUME_FINAL, DATA_BMTS, DATA_DEVOLUCAO "
    "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_ESTOQUE ON "
    "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
    "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO WHERE NOT POOL IS NULL AND "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO=?");

// Received bags have no collection: their label comes from the receipt, and
// their reactions show as well as those of own bags.
const QString frmTraBolsa::SqlHistorico = QStringLiteral(
    "SELECT BOLSA_MOVIMENTO.CODIGO, REACAO_TRANSFUSIONAL.CODIGO AS CODREACAO, COALESCE(COLETA.ETIQUETA_BOLSA, "
    "BOLSA_EMPRESTIMO.ETIQUETA_BOLSA) AS ETIQUETA_BOLSA, DATA, COMPONENTE_SANGUINEO.DESCRICAO AS COMPONENTE, "
    "REACAO_TRANSFUSIONAL.DESCRICAO AS REACAO FROM BOLSA_MOVIMENTO INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO=BOLSA_MOVIMENTO.CODIGO INNER JOIN REACAO_TRANSFUSIONAL ON "
    "REACAO_TRANSFUSIONAL.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.REACAO_TRANSFUSIONAL INNER JOIN BOLSA_ESTOQUE ON "
    "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
    "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO LEFT JOIN COLETA ON "
    "COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO LEFT JOIN BOLSA_EMPRESTIMO ON "
    "BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO WHERE BOLSA_MOVIMENTO.RECEPTOR=?");

namespace {

// The select list shared by both recipient searches. DISTINCT works on recipient and chart
// together: a recipient with three documents under chart 10 and one under chart 12 gives two
// lines, not four.
QString colunasReceptor()
{
    // Novo reads the deceased flag by index 4, counted from zero, and compares it with 'Sim'.
    // Adding or moving a column before it would let a deceased recipient through. FALECIDO is -1
    // for true; 0 and null both show 'Não'.
    return QStringLiteral(
        "SELECT FIRST 100 SKIP 0 DISTINCT RECEPTOR.CODIGO, RECEPTOR.NOME AS \"Nome do Receptor\", "
        "RECEPTOR.NASCIMENTO AS \"Nascimento\", BOLSA_MOVIMENTO.PRONTUARIO AS \"Prontuário\", "
        "CASE WHEN RECEPTOR.FALECIDO=-1 THEN 'Sim' ELSE 'Não' END AS \"Falecido\" ");
}

// Equal names in a fixed order, the same whichever way the rows were read.
QString ordemReceptor()
{
    return QStringLiteral(" ORDER BY RECEPTOR.NOME, RECEPTOR.CODIGO, BOLSA_MOVIMENTO.PRONTUARIO");
}

} // namespace

// The first 100 rows are the first 100 (recipient, record) pairs in name
// order: no recipient named past the 100th matching name by the name index
// is among them, so only those recipients' documents are joined. The
// condition is on the recipient alone. The names are bounded on both sides
// (from the first matching name): with an upper bound alone the engine
// walks the name index from its start instead of from the typed beginning.
QString frmTraBolsa::SqlPesquisaReceptor()
{
    // The marker ends up three times in the finished text: in the main WHERE and in each of the
    // two uses of this subquery. Here only RECEPTOR is in scope, so a condition that names a
    // document column would not compile.
    const QString primeiros = QStringLiteral("(SELECT FIRST 100 RECEPTOR.NOME FROM RECEPTOR WHERE ")
                              + frmSearchDoadorDoacao::MarcaCondicao + QStringLiteral(" ORDER BY RECEPTOR.NOME)");
    // The left join keeps recipients who have no document yet; their chart shows as null. When no
    // name matches, MIN and MAX are null, the BETWEEN is not true for any row and the list is
    // empty.
    return colunasReceptor()
           + QStringLiteral("FROM RECEPTOR LEFT JOIN BOLSA_MOVIMENTO ON RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR WHERE ")
           + frmSearchDoadorDoacao::MarcaCondicao + QStringLiteral(" AND RECEPTOR.NOME BETWEEN (SELECT MIN(NOME) FROM ")
           + primeiros + QStringLiteral(") AND (SELECT MAX(NOME) FROM ") + primeiros + QStringLiteral(")")
           + ordemReceptor();
}

// A chart is on the documents: only recipients with one bearing it match,
// so the documents are read first, by the chart's index, and then their
// recipients (from the recipients, every document of every one was read).
QString frmTraBolsa::SqlPesquisaReceptorPorProntuario()
{
    // Uses the same columns in the same order as the search by name, so Novo can read the chosen
    // line without knowing which of the two queries filled the list.
    return colunasReceptor()
           + QStringLiteral("FROM BOLSA_MOVIMENTO INNER JOIN RECEPTOR ON RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR WHERE ")
           + frmSearchDoadorDoacao::MarcaCondicao + ordemReceptor();
}

namespace {

// The left join to the bags gives one line per bag: a document with three bags is listed three
// times, one with none is listed once. The inner joins leave out a document whose recipient or
// agency is not found. Column 1, counted from zero, is the date that Abrir declares as such.
const QString SqlPesquisaDocumento = QStringLiteral(
    "SELECT BOLSA_MOVIMENTO.CODIGO, BOLSA_MOVIMENTO.DATA AS \"Data\", BOLSA_MOVIMENTO.CODIGO AS \"Documento\", "
    "RECEPTOR.NOME AS \"Nome do Receptor\", AGENCIA.NOME AS \"Agência\", BOLSA_MOVIMENTO.PRONTUARIO AS "
    "\"Prontuário\", BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE AS \"Código do componente\", "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL AS \"Pool\" FROM BOLSA_MOVIMENTO LEFT JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO=BOLSA_MOVIMENTO.CODIGO INNER JOIN RECEPTOR ON "
    "RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR INNER JOIN AGENCIA ON AGENCIA.CODIGO=BOLSA_MOVIMENTO.AGENCIA ORDER BY "
    "RECEPTOR.NOME ASC, AGENCIA.NOME ASC, BOLSA_MOVIMENTO.DATA DESC ");

// Gives an empty text for null, so an open return or sending date shows as a blank cell. The time
// of day survives only when the value is a QDateTime; a format with hours is therefore of use only
// for timestamp columns.
QString textoData(const QVariant &v, const QString &formato = Formato)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(formato);
    return v.toDate().toString(formato);
}

// Demands a real calendar date as well as the right shape: 31/02/2024 fails, and so does an empty
// text. The save parses the transfusion date with the same format and relies on this having
// passed.
bool ehData(const QString &texto)
{
    return QDate::fromString(texto.trimmed(), Formato).isValid();
}

// Lowers the whole text first, then raises a letter only at the start or right after white space.
// "RUA DAS FLORES" becomes "Rua Das Flores", while in "(CASA 2)" the bracket uses up the start of
// the word and the result is "(casa 2)".
QString palavrasCapitalizadas(const QString &texto)
{
    QString r = texto.toLower();
    bool inicio = true;
    for (QChar &c : r) {
        if (inicio && c.isLetter())
            c = c.toUpper();
        // Set from every character, not just letters, so that a digit or sign opening a word stops
        // the letter after it from being raised.
        inicio = c.isSpace();
    }
    return r;
}

/** Digits of texto laid out in padrao ('#' a digit, '0' a digit shown even
 *  when missing); a text with no digit stays as typed. */
QString formataDigitos(const QString &texto, const QString &padrao)
{
    // Whatever punctuation was typed is dropped first, so the pattern alone decides where the
    // signs go.
    QString digitos;
    for (QChar c : texto)
        if (c.isDigit())
            digitos += c;
    if (digitos.isEmpty())
        return texto;
    // The pattern is walked once, taking a digit at each place holder and copying the other signs.
    // With ##.0##-### the text 01310100 becomes 01.310-100; digits beyond the eighth find no place
    // and are left out.
    QString r;
    int i = 0;
    for (QChar p : padrao) {
        if (p == QLatin1Char('#') || p == QLatin1Char('0'))
            r += i < digitos.size() ? digitos.at(i++) : QChar();
        else
            r += p;
    }
    // A null character marks a place for which no digit was left; these are taken out so that they
    // do not end up in the field.
    r.remove(QChar());
    return r;
}

} // namespace

// Builds the fields, pickers, bindings and the bag grid, but loads no document. Until CarregaDados
// has run there are no recordsets, and salva returns false without doing anything.
frmTraBolsa::frmTraBolsa(QWidget *parent)
    : DataWindow(parent)
{
    setObjectName(QStringLiteral("frmTraBolsa"));
    setWindowTitle(QStringLiteral("Transfusão de Bolsa"));
    setChavePermissao(Chave);
    setEnterAvanca(true);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir,
                    DocCommand::Imprimir, DocCommand::ImprimirCedencia});

    // Read-only because the number is not the user's to choose: gravaTudo takes it from the
    // database, and the box stays empty until the document is saved.
    txtDocumento = nomeia(new QLineEdit(this), QStringLiteral("txtDocumento"));
    txtDocumento->setReadOnly(true);
    // Despite its short name this is the request date, bound to DATA_SOLICITACAO. The transfusion
    // date, at which the save claims and judges the bags, is in mskDataTransfusao, bound to DATA.
    mskData = CaixaMascarada::nova(this, QStringLiteral("mskData"), CaixaMascarada::Data);
    mskDataTransfusao = CaixaMascarada::nova(this, QStringLiteral("mskDataTransfusao"), CaixaMascarada::Data);
    mskDataTermino = CaixaMascarada::nova(this, QStringLiteral("mskDataTermino"), CaixaMascarada::Data);
    mskNascimento = CaixaMascarada::nova(this, QStringLiteral("mskNascimento"), CaixaMascarada::Data);
    // The index is the identity of each box. The layout, the bindings, txtCampo_Validate,
    // ValidaDados and gravaTudo address the boxes by number (0 the name, 2 the chart, 3, 6 and 12
    // the times, 14 the CPF), so a new box belongs at the end.
    for (size_t i = 0; i < txtCampo.size(); ++i)
        txtCampo[i] = nomeia(new QLineEdit(this), QStringLiteral("txtCampo(%1)").arg(i));
    dcbAgencia = nomeia(new DataCombo(this), QStringLiteral("dcbAgencia"));
    dcbConvenio = nomeia(new DataCombo(this), QStringLiteral("dcbConvenio"));
    dcbMedico = nomeia(new DataCombo(this), QStringLiteral("dcbMedico"));
    dcbResponsavel = nomeia(new DataCombo(this), QStringLiteral("dcbResponsavel"));
    dcbFuncionario = nomeia(new DataCombo(this), QStringLiteral("dcbFuncionario"));
    dcbDestino = nomeia(new DataCombo(this), QStringLiteral("dcbDestino"));
    // Hidden but still bound to DESTINO: the default that CarregaDados puts in a new row passes
    // through this picker to the save.
    dcbDestino->hide();
    dcbDestino->setAccessibleName(QStringLiteral("Destino"));
    // The order differs from that on the screen: 0 is the autoantibody, 1 the direct Coombs, 2 the
    // PAI, 3 and 4 the two antibodies. ValidaDados and the bindings rely on these indexes.
    for (size_t i = 0; i < dcbResultadosReceptor.size(); ++i)
        dcbResultadosReceptor[i] = nomeia(new DataCombo(this), QStringLiteral("dcbResultadosReceptor(%1)").arg(i));
    dcbSexo = nomeia(new DataCombo(this), QStringLiteral("dcbSexo"));
    dcbTipoSanguineo = nomeia(new DataCombo(this), QStringLiteral("dcbTipoSanguineo"));
    dcbReligiao = nomeia(new DataCombo(this), QStringLiteral("dcbReligiao"));
    dcbCidade = nomeia(new DataCombo(this), QStringLiteral("dcbCidade"));
    chkReserva = nomeia(new QCheckBox(QStringLiteral("Reserva"), this), QStringLiteral("chkReserva"));
    chkAmbulatorial = nomeia(new QCheckBox(QStringLiteral("Ambulatorial"), this), QStringLiteral("chkAmbulatorial"));
    cmdEnviar = nomeia(new QPushButton(QStringLiteral("Enviar Dados para o SHT Web"), this), QStringLiteral("cmdEnviar"));
    tabReceptor = nomeia(new QTabWidget(this), QStringLiteral("tabReceptor"));
    tabBolsas = nomeia(new QTabWidget(this), QStringLiteral("tabBolsas"));
    axgBolsa = nomeia(new axgrid(this), QStringLiteral("axgBolsa"));
    axgPool = nomeia(new axgrid(this), QStringLiteral("axgPool"));
    axgHistorico = nomeia(new axgrid(this), QStringLiteral("axgHistorico"));
    cmdCEP = nomeia(new QPushButton(QStringLiteral("..."), this), QStringLiteral("cmdCEP"));
    cmdCEP->setToolTip(QStringLiteral("Clique aqui para busca de CEP"));
    // The indexes 0, 1 and 2 stand for insurance plan, doctor and city. cmdCadastro_Click and
    // aoAtivar each hold a list in that same order.
    for (size_t i = 0; i < cmdCadastro.size(); ++i)
        cmdCadastro[i] = nomeia(new QPushButton(QStringLiteral("..."), this), QStringLiteral("cmdCadastro(%1)").arg(i));

    // Layout: the document's two lines, the recipient, the results, the grids.
    auto *grade = new QGridLayout(this);
    int linha = 0;
    // A field takes two grid rows, its caption at l and the widget at l + 1, which is why linha
    // advances by 2 after each line of fields. The span widens the field, not the caption.
    auto par = [&](QGridLayout *g, int l, const QString &rotulo, QWidget *w, int col, int span = 1) {
        g->addWidget(new QLabel(rotulo, this), l, col);
        g->addWidget(w, l + 1, col, 1, span);
    };
    // A field with its "..." button at its right.
    auto comBotao = [this](QWidget *campo, QPushButton *botao) {
        // par places a single widget, so field and button are joined in a container that can be
        // handed over as one.
        auto *caixa = new QWidget(this);
        auto *h = new QHBoxLayout(caixa);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(campo, 1);
        botao->setFixedWidth(24);
        h->addWidget(botao);
        return caixa;
    };
    par(grade, linha, QStringLiteral("Documento"), txtDocumento, 0);
    par(grade, linha, QStringLiteral("Data solicitação"), mskData, 1);
    par(grade, linha, QStringLiteral("Hora sol."), txtCampo[3], 2);
    par(grade, linha, QStringLiteral("Nº do Prontuário"), txtCampo[2], 3);
    par(grade, linha, QStringLiteral("Agência"), dcbAgencia, 4);
    par(grade, linha, QStringLiteral("Apto/Quarto/Enfermaria"), txtCampo[4], 5);
    par(grade, linha, QStringLiteral("Leito"), txtCampo[5], 6);
    grade->addWidget(cmdEnviar, linha, 7, 4, 1);
    linha += 2;
    par(grade, linha, QStringLiteral("Convênio"), comBotao(dcbConvenio, cmdCadastro[0]), 0);
    par(grade, linha, QStringLiteral("Nº do Atendimento"), txtCampo[16], 1);
    par(grade, linha, QStringLiteral("Médico"), comBotao(dcbMedico, cmdCadastro[1]), 2, 2);
    grade->addWidget(chkReserva, linha + 1, 4);
    par(grade, linha, QStringLiteral("Data transfusão"), mskDataTransfusao, 5);
    par(grade, linha, QStringLiteral("Hora trans."), txtCampo[6], 6);
    linha += 2;

    auto *fraReceptor = new QGroupBox(QStringLiteral("Dados do Receptor"), this);
    fraReceptor->setObjectName(QStringLiteral("fraReceptor"));
    auto *vr = new QVBoxLayout(fraReceptor);
    vr->addWidget(tabReceptor);
    auto *pessoais = new QWidget(tabReceptor);
    auto *gp = new QGridLayout(pessoais);
    par(gp, 0, QStringLiteral("Nome"), txtCampo[0], 0, 3);
    par(gp, 0, QStringLiteral("CNS - Cartão Nacional de Saúde nº"), txtCampo[15], 3);
    par(gp, 0, QStringLiteral("Tipo sanguíneo"), dcbTipoSanguineo, 4);
    par(gp, 0, QStringLiteral("Religião"), dcbReligiao, 5);
    par(gp, 2, QStringLiteral("Nome da Mãe"), txtCampo[13], 0, 2);
    par(gp, 2, QStringLiteral("Nascimento"), mskNascimento, 2);
    par(gp, 2, QStringLiteral("C.P.F. nº"), txtCampo[14], 3);
    par(gp, 2, QStringLiteral("Sexo"), dcbSexo, 4);
    gp->addWidget(chkAmbulatorial, 3, 5);
    par(gp, 4, QStringLiteral("CEP"), comBotao(txtCampo[7], cmdCEP), 0);
    par(gp, 4, QStringLiteral("Endereço"), txtCampo[8], 1, 2);
    par(gp, 4, QStringLiteral("Bairro"), txtCampo[9], 3);
    par(gp, 4, QStringLiteral("Cidade"), comBotao(dcbCidade, cmdCadastro[2]), 4, 2);
    par(gp, 6, QStringLiteral("Fone Residencial"), txtCampo[10], 0);
    par(gp, 6, QStringLiteral("Celular"), txtCampo[11], 1);
    tabReceptor->addTab(pessoais, QStringLiteral("Dados Pessoais"));
    // The notes box is itself the tab's page. It has index 1, the tab CarregaDados brings forward
    // for a saved document.
    tabReceptor->addTab(txtCampo[1], QStringLiteral("Observações"));
    tabReceptor->addTab(axgHistorico, QStringLiteral("Histórico de reações transfusionais"));
    auto *resultados = new QGridLayout;
    dcbResultadosReceptor[2]->setToolTip(QStringLiteral("Pesquisa de Anticorpos Irregulares"));
    par(resultados, 0, QStringLiteral("PAI"), dcbResultadosReceptor[2], 0);
    par(resultados, 0, QStringLiteral("Coombs Direto (CD)"), dcbResultadosReceptor[1], 1);
    par(resultados, 0, QStringLiteral("Autoanticorpo (AAC)"), dcbResultadosReceptor[0], 2);
    par(resultados, 0, QStringLiteral("Identificação Anticorpos (IAC)"), dcbResultadosReceptor[3], 3);
    resultados->addWidget(dcbResultadosReceptor[4], 1, 4);
    // The second antibody's box stands beside the first, under its caption.
    dcbResultadosReceptor[4]->setAccessibleName(QStringLiteral("Identificação Anticorpos (IAC), o segundo"));
    par(resultados, 0, QStringLiteral("Data término"), mskDataTermino, 5);
    par(resultados, 0, QStringLiteral("Hora término"), txtCampo[12], 6);
    // These three time boxes are not bound to a field: CarregaDados fills them through textoHora
    // and gravaTudo reads them back through hora.
    for (int i : {3, 6, 12})
        CaixaHora::prepara(txtCampo[i]);
    par(resultados, 0, QStringLiteral("Responsável"), dcbResponsavel, 7);
    vr->addLayout(resultados);
    grade->addWidget(fraReceptor, linha, 0, 1, 8);
    ++linha;
    tabBolsas->addTab(axgBolsa, QStringLiteral("Bolsas Transfundidas"));
    tabBolsas->addTab(axgPool, QStringLiteral("Pools"));
    grade->addWidget(tabBolsas, linha, 0, 1, 8);
    ++linha;
    par(grade, linha, QStringLiteral("Funcionário responsável"), dcbFuncionario, 0, 3);

    // Pickers.
    DbConnection *db = ConexaoPrincipal();
    // Gives a picker's source its name and the main connection; the sources are refreshed at the
    // end of the constructor, once their clauses are set.
    auto fonte = [&](SelectData *&s, const QString &nome) {
        s = nomeia(new SelectData(this), nome);
        s->setConexao(db);
    };
    fonte(datAgencia, QStringLiteral("datAgencia"));
    fonte(datConvenio, QStringLiteral("datConvenio"));
    fonte(datMedico, QStringLiteral("datMedico"));
    fonte(datResponsavel, QStringLiteral("datResponsavel"));
    fonte(datFuncionario, QStringLiteral("datFuncionario"));
    fonte(datDestino, QStringLiteral("datDestino"));
    fonte(datAnticorpos, QStringLiteral("datAnticorpos"));
    fonte(datTipoSanguineo, QStringLiteral("datTipoSanguineo"));
    fonte(datCidade, QStringLiteral("datCidade"));
    auto lista = [&](SelectList *&s, const QString &nome) {
        s = nomeia(new SelectList(this), nome);
        s->setConexao(db);
    };
    lista(selPAI, QStringLiteral("selPAI"));
    lista(selResultados, QStringLiteral("selResultados"));
    lista(selSexo, QStringLiteral("selSexo"));
    lista(selReligiao, QStringLiteral("selReligiao"));

    datAgencia->setSqlOrderBy(QStringLiteral("NOME"));
    dcbAgencia->setRowSource(datAgencia,
                             QStringLiteral("SELECT CODIGO, CODIGO_SHT || ' - ' || NOME AS NOME FROM AGENCIA"));
    datConvenio->setSqlOrderBy(QStringLiteral("DESCRICAO"));
    dcbConvenio->setRowSource(datConvenio, QStringLiteral("SELECT CODIGO, DESCRICAO FROM CONVENIO"));
    datMedico->setSqlOrderBy(QStringLiteral("NOME ASC"));
    dcbMedico->setRowSource(datMedico, QStringLiteral("SELECT CODIGO, NOME FROM MEDICO"));
    datResponsavel->setSqlOrderBy(QStringLiteral("NOME ASC "));
    // A provisional filter. CarregaDados replaces it with the list of qualified staff, widened by
    // whoever signed the document being opened.
    datResponsavel->setSqlWhere(QStringLiteral("SITUACAO='Ativo'"));
    dcbResponsavel->setRowSource(datResponsavel, QStringLiteral("SELECT CODIGO, NOME FROM FUNCIONARIO "));
    datFuncionario->setSqlOrderBy(QStringLiteral("NOME ASC "));
    // Not limited to active staff, unlike the picker of the person responsible, so a document
    // recorded by somebody since made inactive can still show the name.
    dcbFuncionario->setRowSource(datFuncionario, QStringLiteral("SELECT CODIGO, NOME FROM FUNCIONARIO "));
    datDestino->setSqlWhere(QStringLiteral("CODIGO_SHT='01'"));
    dcbDestino->setRowSource(datDestino, QStringLiteral("SELECT CODIGO, DESCRICAO FROM DESTINO"));
    // The superscript wins over the subscript, and the brackets appear only when one of them
    // exists. Name "Kell", type "K", no superscript and subscript "1" read "Kell  K(1)".
    const QString anticorpos = QStringLiteral(
        "SELECT CODIGO, NOME || '  ' || TIPO || CASE WHEN SOBRESCRITO IS NULL THEN CASE WHEN SUBSCRITO IS NULL THEN "
        "'' ELSE  '(' || SUBSCRITO || ')' END ELSE '(' || SOBRESCRITO || ')' END  AS DESCRICAO FROM ANTICORPOS");
    // Both antibody boxes draw on one source, so a single refresh of datAnticorpos serves the two.
    for (int i : {3, 4}) {
        dcbResultadosReceptor[size_t(i)]->setRowSource(datAnticorpos, anticorpos);
        dcbResultadosReceptor[size_t(i)]->setListField(QStringLiteral("DESCRICAO"));
    }
    dcbResultadosReceptor[2]->setRowSource(selPAI, QStringLiteral("RESULTADOS_PAI"));
    for (int i : {0, 1})
        dcbResultadosReceptor[size_t(i)]->setRowSource(selResultados, QStringLiteral("RESULTADOS_RECEPTOR"));
    datTipoSanguineo->setSqlOrderBy(QStringLiteral("CODIGO_SHT"));
    dcbTipoSanguineo->setRowSource(
        datTipoSanguineo,
        QStringLiteral("SELECT CODIGO, GRUPO || '  -  ' || FATOR_RH AS DESCRICAO, COMPATIBILIDADE FROM TIPO_SANGUINEO"));
    dcbTipoSanguineo->setListField(QStringLiteral("DESCRICAO"));
    dcbSexo->setRowSource(selSexo, QStringLiteral("SEXO"));
    dcbReligiao->setRowSource(selReligiao, QStringLiteral("RELIGIAO"));
    dcbCidade->setRowSource(datCidade, QStringLiteral("CIDADE"));

    // Bindings (times and check boxes are written by the save itself).
    const std::pair<QWidget *, const char *> movimento[] = {
        {mskData, "DATA_SOLICITACAO"},    {mskDataTransfusao, "DATA"},   {mskDataTermino, "DATA_TERMINO"},
        {txtCampo[2], "PRONTUARIO"},      {dcbAgencia, "AGENCIA"},       {txtCampo[4], "AP_QUA_ENF"},
        {txtCampo[5], "LEITO"},           {dcbConvenio, "CONVENIO"},     {txtCampo[16], "ATENDIMENTO"},
        {dcbMedico, "MEDICO"},            {dcbResultadosReceptor[2], "PAI"},
        {dcbResultadosReceptor[1], "COOMBS_DIRETA"}, {dcbResultadosReceptor[0], "AUTO_ANTICORPO"},
        {dcbResultadosReceptor[3], "ANTICORPOS"},    {dcbResultadosReceptor[4], "ANTICORPOS2"},
        {dcbResponsavel, "RESPONSAVEL"},  {dcbFuncionario, "FUNCIONARIO"}, {dcbDestino, "DESTINO"},
    };
    // From here on carrega fills these widgets from the document's row and grava takes them back.
    // CarregaDados has to hand the binder its recordset first.
    for (const auto &[w, campo] : movimento)
        mBMovimento.liga(w, QLatin1String(campo));
    const std::pair<QWidget *, const char *> receptor[] = {
        {txtCampo[0], "NOME"},        {txtCampo[15], "CNS"},       {dcbTipoSanguineo, "TIPO_SANGUINEO"},
        {dcbReligiao, "RELIGIAO"},    {txtCampo[13], "NOME_MAE"},  {mskNascimento, "NASCIMENTO"},
        {txtCampo[14], "CPF"},        {dcbSexo, "SEXO"},           {txtCampo[7], "CEP"},
        {txtCampo[8], "ENDERECO"},    {txtCampo[9], "BAIRRO"},     {dcbCidade, "CIDADE"},
        {txtCampo[10], "FONE_RESIDENCIAL"}, {txtCampo[11], "FONE_CELULAR"}, {txtCampo[1], "OBSERVACOES"},
    };
    // The recipient's fields go through a binder of their own because they belong to another row,
    // one shared by all the documents of that recipient.
    for (const auto &[w, campo] : receptor)
        mBReceptor.liga(w, QLatin1String(campo));

    // The bag grid.
    GradeBolsas::Regras regras;
    regras.titulo = windowTitle();
    regras.fracionada = true;
    regras.focoMinimizada = false;
    // Decides whether a bag typed in the grid is taken. The blood type is looked at only after
    // MatchTransfusao has accepted the bag, and a refusal leaves its reason in bolsa. This is a
    // first sieve: the save claims the bag and tests its type again.
    regras.aceita = [this](clsBolsa &bolsa, const QString &codigo) {
        return bolsa.MatchTransfusao(CaixaMascarada::valor(mskData), codigo, mReceptor)
               && aceitaTipo(bolsa, codigo.toInt());
    };
    // Fills the columns the stock knows about; processing and cross-match remain for the user. The
    // volume is kept twice, as text in column 7 and as a number in mGrade. ValidaDados and
    // gravaBolsas use the number, so both must be set together.
    regras.preenche = [this](int l, const clsBolsa &bolsa) {
        axgBolsa->setTextMatrix(l, 2, bolsa.ComponenteSanguineo());
        axgBolsa->setTextMatrix(l, 3, bolsa.Vencimento());
        axgBolsa->setTextMatrix(l, 4, bolsa.TipoSanguineo());
        axgBolsa->setTextMatrix(l, 7, bolsa.Volume());
        mGrade->setVolume(l, bolsa.VolumeMl());
    };
    // A saved bag leaves the database as soon as it is removed from the grid, without waiting for
    // the save of the document.
    regras.excluiSalva = [this](int marca, QString *erro) { return removeSalva(marca, erro); };
    mGrade = new GradeBolsas(axgBolsa, this, regras, this);
    // Enter moves from field to field in this window, but inside the grid the key is left to the
    // grid; hence the switch whenever the focus enters or leaves it.
    connect(mGrade, &GradeBolsas::focoNaGrade, this, [this](bool tem) { setEnterAvanca(!tem); });
    connect(axgBolsa, &axgrid::AfterEdit, this, &frmTraBolsa::axgBolsa_AfterEdit);
    connect(dcbTipoSanguineo, &DataCombo::Change, this, &frmTraBolsa::dcbTipoSanguineo_Change);
    for (int i : {10, 11})
        FoneCpf::caixaFone(txtCampo[size_t(i)]);
    FoneCpf::caixaCpf(txtCampo[14]);
    // The index is captured by value, since the loop variable is gone by the time the signal
    // arrives.
    for (int i = 0; i < int(txtCampo.size()); ++i)
        connect(txtCampo[size_t(i)], &QLineEdit::editingFinished, this, [this, i] { txtCampo_Validate(i); });
    LigaPoolEEnvio(*this);
    connect(cmdCEP, &QPushButton::clicked, this, [this] {
        frmConCEP::buscaEndereco(this, txtCampo[7], txtCampo[8], txtCampo[9], dcbCidade, exibeModal);
    });
    for (int i = 0; i < int(cmdCadastro.size()); ++i)
        connect(cmdCadastro[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdCadastro_Click(i); });

    // Must come before any CarregaDados, which builds the filter of the responsible person from
    // this list; with the list empty that filter admits nobody.
    leResponsaveis();
    for (SelectData *s : {datAgencia, datConvenio, datMedico, datResponsavel, datFuncionario, datDestino,
                          datAnticorpos, datTipoSanguineo, datCidade})
        s->Refresh();
    for (SelectList *s : {selPAI, selResultados, selSexo, selReligiao})
        s->Refresh();
}

frmTraBolsa::~frmTraBolsa() = default;

void frmTraBolsa::aviso(const QString &texto, QMessageBox::Icon icone)
{
    Mensagens::show(this, icone, windowTitle(), texto);
}

bool frmTraBolsa::permite(const QString &direito) const
{
    return gPermissao && gPermissao->Verifica(Chave, {direito});
}

void frmTraBolsa::leResponsaveis()
{
    // The staff who may add transfusions at this unit: the users holding the
    // right, and the administrator, who holds every right of the
    // modules the unit offers without any stored. Without the security
    // database the list is empty and nobody qualifies.
    mResponsaveis.clear();
    if (!gConexao)
        return;
    // The security database is read through a connection object of its own, pointed at the
    // configuration of the main one, so gConexao is left as it is.
    Conexao seguranca;
    seguranca.parSist().setPathConf(gConexao->parSist().PathConf());
    seguranca.parSist().setArqConf(gConexao->parSist().ArqConf());
    if (!seguranca.AbrirDaJanela(QStringLiteral("Security")) || !seguranca.Ativa())
        return;
    // Only an active user holds a right.
    const QString ativo = SituacaoUsuario::condicao(QStringLiteral("USUARIO.SITUACAO"));
    // The first half finds the users whose stored right allows adding, the second the
    // administrator when this unit offers the module. UNION removes repeats, so an employee with
    // several users is listed once. The active-user condition is put in both halves by a single
    // arg, as %1 stands twice; the five values must follow the order of the question marks.
    const RecordsetPtr rs = seguranca.Ativa()->openRecordset(
        QStringLiteral("SELECT FUNCIONARIO FROM USUARIO INNER JOIN PERMISSAO ON PERMISSAO.USUARIO=USUARIO.CODIGO "
                       "INNER JOIN MODULO ON MODULO.CODIGO=PERMISSAO.MODULO INNER JOIN MODULO_SISTEMA ON "
                       "MODULO_SISTEMA.MODULO=MODULO.CODIGO WHERE NOT USUARIO.FUNCIONARIO IS NULL AND %1 AND "
                       "PERMISSAO.INCLUIR<>0 AND MODULO_SISTEMA.SISTEMA=? AND MODULO.NOME LIKE ? "
                       "UNION SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO=? AND NOT FUNCIONARIO IS NULL AND %1 AND "
                       "EXISTS (SELECT 1 FROM MODULO INNER JOIN MODULO_SISTEMA ON MODULO_SISTEMA.MODULO=MODULO.CODIGO "
                       "WHERE MODULO_SISTEMA.SISTEMA=? AND MODULO.NOME LIKE ?) ORDER BY 1")
            .arg(ativo),
        {int(gUnidade), Chave, UsuarioAdministrador, int(gUnidade), Chave});
    // A failed query gives a null recordset: the start does nothing and the loop is not entered,
    // so the list stays empty and nobody qualifies.
    for (rs ? rs->MoveFirst() : void(); rs && !rs->Eof(); rs->MoveNext())
        mResponsaveis << QString::number(rs->value(0).toInt());
}

QVariant frmTraBolsa::hora(const QString &texto)
{
    // A text that is no time becomes null, and the column is stored empty. Only an empty box
    // should get that far, as ValidaDados refuses a typed time that cannot be read.
    const QTime t = CaixaHora::le(texto);
    return t.isValid() ? QVariant(t) : QVariant();
}

QString frmTraBolsa::textoHora(const QVariant &valor)
{
    // A time column may arrive as a plain time or as a full timestamp; both are cut down to hours
    // and minutes, so 14:30:45 shows as 14:30. Null gives an empty box, not midnight.
    if (valor.isNull())
        return {};
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().time().toString(QStringLiteral("HH:mm"));
    return valor.toTime().toString(QStringLiteral("HH:mm"));
}

// --- loading

void frmTraBolsa::CarregaDados(int documento, int receptor)
{
    // For an existing document the recipient is taken from its row and the receptor argument is
    // ignored; the argument counts only for a new one. Without a connection the window keeps what
    // it was showing.
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    // Tells dcbTipoSanguineo_Change that the fields are being filled by the program. Each way out
    // of this method must clear it again, the failures included.
    mCarregando = true;
    mDocumento = documento;
    mReceptor = receptor;
    // A code that finds nothing still gives an open recordset with the table's fields, and it is
    // this empty set that AddNew extends for a new document.
    mRsMovimento = db->openRecordset(QStringLiteral("SELECT * FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {documento});
    if (!mRsMovimento) {
        mCarregando = false;
        aviso(db->lastError());
        return;
    }
    QString filtro = QStringLiteral("SITUACAO='Ativo' AND CODIGO IN (%1)");
    QVariantList params;
    QStringList marcas;
    // One question mark and one value per qualified employee: for 4 and 9 the filter ends in
    // CODIGO IN (?,?) with the values 4 and 9 in that order.
    for (const QString &f : mResponsaveis) {
        marcas << QStringLiteral("?");
        params << f.toInt();
    }
    // An empty list names nobody (never "IN ()").
    filtro = marcas.isEmpty() ? QStringLiteral("SITUACAO='Ativo' AND 1=0") : filtro.arg(marcas.join(QLatin1Char(',')));
    // Besides a negative code, one that no longer exists also leads to a new document, for
    // instance when the row was deleted at another workstation.
    const bool novo = documento < 0 || mRsMovimento->Eof();
    if (novo) {
        mDocumento = -1;
        mRsMovimento->AddNew();
        mRsMovimento->setValue(QStringLiteral("ANTICORPOS"), -4);
        mRsMovimento->setValue(QStringLiteral("ANTICORPOS2"), -4);
        mRsMovimento->setValue(QStringLiteral("SISTEMA"), int(gUnidade));
        // These units work for the one agency set in their configuration, so it is filled in and
        // the picker is locked.
        if (gUnidade > 1) {
            mRsMovimento->setValue(QStringLiteral("AGENCIA"),
                                   db->scalar(QStringLiteral("SELECT AGENCIA FROM CONFIGURACAO WHERE SISTEMA=?"),
                                              {int(gUnidade)}));
            dcbAgencia->setEnabled(false);
        }
        mRsMovimento->setValue(QStringLiteral("RESERVA"), 0);
        mRsMovimento->setValue(QStringLiteral("AMBULATORIAL"), 0);
        // Proposes the chart number of the recipient's latest document. It also becomes
        // mProntuarioAntigo below, so typing another one raises the question about the recipient's
        // other transfusions.
        if (receptor > 0) {
            const QVariant prontuario = db->scalar(
                QStringLiteral("SELECT FIRST 1 SKIP 0 PRONTUARIO FROM BOLSA_MOVIMENTO WHERE RECEPTOR=? ORDER BY DATA DESC"),
                {receptor});
            if (prontuario.isValid())
                mRsMovimento->setValue(QStringLiteral("PRONTUARIO"), prontuario);
        }
        const QDate hoje = QDate::currentDate();
        // Request, transfusion and end all start at today's date; the times stay empty until
        // typed.
        for (const char *campo : {"DATA", "DATA_SOLICITACAO", "DATA_TERMINO"})
            mRsMovimento->setValue(QLatin1String(campo), hoje);
        mRsMovimento->setValue(QStringLiteral("FUNCIONARIO"), int(gFuncionario));
        mRsMovimento->setValue(QStringLiteral("DESTINO"),
                               db->scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM DESTINO WHERE CODIGO_SHT='01'")));
    } else {
        // Whoever signed the document stays in the list even when inactive or without the right by
        // now; otherwise the picker could not show the stored name. The extra value goes last, as
        // its question mark does.
        filtro = QLatin1Char('(') + filtro + QStringLiteral(") OR CODIGO=?");
        params << mRsMovimento->value(QStringLiteral("RESPONSAVEL")).toInt();
        mReceptor = mRsMovimento->value(QStringLiteral("RECEPTOR")).toInt();
    }
    // The source is refreshed with the new filter before the binder fills the picker, so that the
    // stored code finds its entry.
    datResponsavel->setSqlWhere(filtro, params);
    datResponsavel->Refresh();
    // Kept as the point of comparison: ValidaDados asks and gravaTudo renumbers only when the
    // chart differs from this value. A confirmation given for the previous document is forgotten.
    mProntuarioAntigo = mRsMovimento->value(QStringLiteral("PRONTUARIO")).toString();
    mProntuarioConfirmado.reset();

    mRsReceptor = db->openRecordset(QStringLiteral("SELECT * FROM RECEPTOR WHERE CODIGO=?"), {mReceptor});
    if (!mRsReceptor) {
        mCarregando = false;
        aviso(db->lastError());
        return;
    }
    // A missing or unknown recipient code starts a new recipient row, and mReceptor goes to -1 so
    // that the history and the chart question treat him as having no past.
    const bool conhecido = mReceptor > 0 && !mRsReceptor->Eof();
    if (!conhecido) {
        mReceptor = -1;
        mRsReceptor->AddNew();
        mRsReceptor->setValue(QStringLiteral("CIDADE"), 1);
    }
    // A known recipient's blood type is the register's to change.
    dcbTipoSanguineo->setEnabled(!conhecido);
    // The recipient's row is all his transfusions': a save writes only what
    // was changed here, and never over what another workstation stored since.
    mRsMovimento->setGuardaLido(true);
    mRsReceptor->setGuardaLido(true);
    if (mDocumento > 0)
        mRsMovimento->setNomeRegistro(QStringLiteral("Transfusão de Bolsa nº %1").arg(mDocumento));
    if (conhecido)
        mRsReceptor->setNomeRegistro(QStringLiteral("Beneficiário ")
                                     + mRsReceptor->value(QStringLiteral("NOME")).toString().trimmed());

    // The binders still point at the previous document's recordsets here and must be switched
    // before carrega reads from them.
    mBMovimento.setRecordset(mRsMovimento);
    mBReceptor.setRecordset(mRsReceptor);
    QString erro;
    if (!mBMovimento.carrega(&erro) || !mBReceptor.carrega(&erro)) {
        mCarregando = false;
        aviso(erro);
        return;
    }
    txtDocumento->setText(novo ? QString() : QString::number(mDocumento));
    txtCampo[3]->setText(textoHora(mRsMovimento->value(QStringLiteral("HORA_SOLICITACAO"))));
    txtCampo[6]->setText(textoHora(mRsMovimento->value(QStringLiteral("HORA"))));
    txtCampo[12]->setText(textoHora(mRsMovimento->value(QStringLiteral("HORA_TERMINO"))));
    chkReserva->setChecked(mRsMovimento->value(QStringLiteral("RESERVA")).toInt() != 0);
    // Remembers the reservation flag as loaded. The save compares it with the check box and
    // touches the confirmation of saved bags only when the user changed it.
    mReservaCarregada = chkReserva->isChecked();
    chkAmbulatorial->setChecked(mRsMovimento->value(QStringLiteral("AMBULATORIAL")).toInt() != 0);

    // The three loads use mDocumento and mReceptor, which are settled by now. The last one also
    // sets mReacao, on which ValidaDados relies.
    carregaBolsas();
    carregaPools();
    carregaHistorico();
    mCompatibilidade = false;
    tabReceptor->setCurrentIndex(novo ? 0 : 1);
    // True when at least one bag that was not returned still lacks a sending mark. For a new
    // document the query is skipped. AtualizaBotoes uses the result to enable cmdEnviar.
    mEnvioPendente = !novo && db->scalar(QStringLiteral(
                                             "SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_DEVOLUCAO IS "
                                             "NULL AND (DATA_BMTS IS NULL OR WS_CODRECEPTOR='') AND BOLSA_MOVIMENTO=?"),
                                         {mDocumento})
                                          .toInt() > 0;
    mCarregando = false;
    // Comes last because the buttons depend on the document's code, the reservation box and
    // mEnvioPendente.
    AtualizaBotoes();
}

void frmTraBolsa::carregaBolsas()
{
    axgrid *g = axgBolsa;
    // Columns count from 1, and their numbers recur all over: 1 the label, 5 the processing, 6 its
    // date, 7 the final volume, 8 the cross-match. beneficiamento, ValidaDados, gravaBolsas and
    // the fill rule in the constructor must be changed along with any reordering.
    GradeBolsas::colunas(g,
                         QStringLiteral("Nº Etiqueta Bolsa|Componente Sanguíneo|Vencimento|Tipo sanguíneo|"
                                        "Beneficiamento|Data Benef.|Vol. Final|Prova Cruzada|Devolução|Envio SHT"),
                         {80, 190, 75, 100, 200, 95, 60, 90, 70, 70}, [](int c) { return c == 1 || c == 5 || c == 8; },
                         {3, 6, 7, 9, 10});
    // This method runs at each load, so the old choices are removed first; otherwise the lists
    // would grow with every document. The blank entry added next lets the user clear the cell
    // again.
    g->RemoveLookup(5);
    g->RemoveLookup(8);
    g->AddLookup(5, QString());
    g->AddLookup(8, QString());
    DbConnection *db = ConexaoPrincipal();
    if (const RecordsetPtr rs = db->openRecordset(QStringLiteral(
            "SELECT VALOR FROM LIST_SOURCE WHERE ITEM LIKE 'BENEFICIAMENTO_BOLSA' ORDER BY VALOR")))
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            g->AddLookup(5, rs->value(0).toString());
    // A cross-match takes the same results as the recipient's tests, except the undetermined one,
    // which is not offered for a bag.
    if (const RecordsetPtr rs = db->openRecordset(QStringLiteral(
            "SELECT VALOR AS CODIGO, VALOR AS NOME FROM LIST_SOURCE WHERE ITEM LIKE 'RESULTADOS_RECEPTOR' AND NOT "
            "VALOR LIKE 'INDETERMINADO' ORDER BY VALOR ")))
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            g->AddLookup(8, rs->value(0).toString());

    mGrade->inicia();
    // A new document has the code -1, which finds no rows and leaves the grid with nothing saved
    // in it.
    if (const RecordsetPtr rs = db->openRecordset(SqlBolsas, {mDocumento})) {
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const QString beneficiamento = rs->value(QStringLiteral("BENEFICIAMENTO")).toString();
            const double volumeFinal = rs->value(QStringLiteral("VOLUME_FINAL")).toDouble();
            // The texts follow the grid's columns 1 to 10 one by one; an entry put in between
            // would shift all those after it.
            QStringList textos{rs->value(QStringLiteral("ETIQUETA_BOLSA")).toString(),
                               rs->value(QStringLiteral("COMPONENTE_SANGUINEO")).toString(),
                               textoData(rs->value(QStringLiteral("VENCIMENTO"))),
                               rs->value(QStringLiteral("TIPO_SANGUINEO")).toString(),
                               beneficiamento,
                               textoData(rs->value(QStringLiteral("DATA_HORA_BENEFICIAMENTO")),
                                         QStringLiteral("dd/MM/yyyy HH:mm")),
                               TextoNumero(volumeFinal),
                               rs->value(QStringLiteral("PROVA_CRUZADA")).toString(),
                               textoData(rs->value(QStringLiteral("DATA_DEVOLUCAO"))),
                               textoData(rs->value(QStringLiteral("DATA_BMTS")))};
            // The mark is the stock code of the bag, the first column of the query. Being
            // positive, it tells the checks and the save that this row is already in the database.
            const int l = mGrade->adicionaSalva(textos, rs->value(0).toInt());
            // indexOf gives -1 when the word is absent, so adding 1 makes 0 mean "not split".
            // "FRACIONADA" alone gives 1, "DELEUCOTIZADA E FRACIONADA" gives 17; the readers only
            // ask whether the value is above 0.
            mGrade->FracionadaLinha()[l] = qint16(beneficiamento.toUpper().indexOf(QLatin1String("FRACIONADA")) + 1);
            mGrade->FiltroLinha()[l] = qint16(rs->value(QStringLiteral("FILTRO")).toInt());
            mGrade->setVolume(l, volumeFinal);
        }
    }
    mGrade->terminaCarga();
}

void frmTraBolsa::carregaPools()
{
    axgrid *g = axgPool;
    g->Clear();
    GradeBolsas::colunas(g, QStringLiteral("Nº Pool|Componente Sanguíneo|Volume Final|Beneficiamento|Devolução|Envio SHT "),
                         {100, 250, 120, 200, 70, 70}, [](int) { return false; }, {3, 5, 6});
    g->AddButton(1);
    g->setAutoNewRow(false);
    // The query and the grid order their columns differently: volume (3) is shown before
    // processing (2), and the return date (5) before the sending date (4). Hence the crossed
    // indexes in the line below.
    if (const RecordsetPtr rs = ConexaoPrincipal()->openRecordset(SqlPools, {mDocumento})) {
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            g->AddItem(QStringList{rs->value(0).toString(), rs->value(1).toString(),
                                   TextoNumero(rs->value(3).toDouble(), 2), rs->value(2).toString(),
                                   textoData(rs->value(5)), textoData(rs->value(4))}
                           .join(QLatin1Char('\t')));
    }
    // Automatic new rows are switched off for this grid, so its one blank row at the end is added
    // by hand.
    g->AddItem(QString());
}

void frmTraBolsa::carregaHistorico()
{
    axgrid *g = axgHistorico;
    g->Clear();
    GradeBolsas::colunas(g, QStringLiteral("Etiqueta Bolsa|Data|Componente Sanguíneo|Reação Transfusional "),
                         {100, 100, 300, 300}, [](int) { return false; }, {2});
    // Cleared before the early return, so that a new recipient does not inherit the flag of the
    // document shown before.
    mReacao = false;
    if (mReceptor < 1)
        return;
    // The list covers every document of the recipient that has a registered reaction, not just the
    // one that is open.
    const RecordsetPtr rs = ConexaoPrincipal()->openRecordset(SqlHistorico, {mReceptor});
    for (rs ? rs->MoveFirst() : void(); rs && !rs->Eof(); rs->MoveNext()) {
        g->AddItem(QStringList{rs->value(2).toString(), textoData(rs->value(3)), rs->value(4).toString(),
                               rs->value(5).toString()}
                       .join(QLatin1Char('\t')));
        // Only a reaction in the open document counts for the PAI check, though the grid shows
        // those of other documents too. Bags are inserted with reaction 0, so a code must be above
        // 0 to be one.
        if (rs->value(0).toInt() == mDocumento && rs->value(1).toInt() > 0)
            mReacao = true;
    }
}

void frmTraBolsa::AtualizaBotoes()
{
    // The general state from the user's rights is set first and then narrowed for this document;
    // the other way round it would overwrite the finer settings. Outside the main frame only
    // cmdEnviar is adjusted.
    FrameServices *frame = FrameServices::instance();
    if (frame)
        frame->PermissaoMenuBotoes(Chave);
    const bool salvo = mDocumento > 0;
    // Printing needs a code, which a document has only once it was saved.
    const bool imprime = salvo && permite(QStringLiteral("P"));
    if (frame) {
        HabilitaComando(QStringLiteral("mnuArqImprimir"), QStringLiteral("botImprimir"), imprime);
        HabilitaComando(QStringLiteral("mnuArqVisImpressao"), QStringLiteral("botVisualizar"), imprime);
        // The transfer form goes with bags really handed out, so it is hidden while the document
        // is a reservation.
        if (QAction *a = frame->Botao(QStringLiteral("botTraCedencia")))
            a->setVisible(imprime && !chkReserva->isChecked());
    }
    cmdEnviar->setEnabled(salvo && !chkReserva->isChecked() && mEnvioPendente && permite(QStringLiteral("A")));
}

void frmTraBolsa::aoAtivar()
{
    AtualizaBotoes();
    // Back from a quick addition: its picker offers the new record.
    const std::array<DataCombo *, 3> pickers{dcbConvenio, dcbMedico, dcbCidade};
    // The index was left by cmdCadastro_Click when it opened the registration window; -1 means
    // that none is awaited, and then activation changes nothing but the buttons.
    if (mCadastroPendente < 0 || mCadastroPendente >= int(pickers.size()))
        return;
    DataCombo *picker = pickers[size_t(mCadastroPendente)];
    // Cleared before the refill, so that a later activation of the window does not repeat it.
    mCadastroPendente = -1;
    // The typed text is taken before the list is rebuilt and looked up afterwards. Somebody who
    // typed a new doctor's name and then registered him finds him selected on return.
    const QString texto = picker->currentText();
    picker->ReFill();
    const int i = picker->findText(texto);
    if (i >= 0)
        picker->setCurrentIndex(i);
}

void frmTraBolsa::cmdCadastro_Click(int indice)
{
    // Keep these in the order of the three buttons and of the pickers in aoAtivar; the bounds test
    // below also assumes three of them.
    static const char *const itens[] = {"mnuParTraConvenio", "mnuParTraMedico", "mnuDadCadCidade"};
    FrameServices *frame = FrameServices::instance();
    if (!frame || indice < 0 || indice > 2)
        return;
    // Noted before the other window opens, so that it is in place when this one becomes active
    // again.
    mCadastroPendente = indice;
    frame->abreJanela(QLatin1String(itens[indice]));
}

void frmTraBolsa::aoFechar()
{
    // The empty key withdraws this window's rights from the menu and buttons. With the recordsets
    // released, a late call of salva ends at its first test.
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
    mRsMovimento.reset();
    mRsReceptor.reset();
}

// --- commands

void frmTraBolsa::Novo()
{
    if (!permite(QStringLiteral("I")))
        return;
    frmSearchDoadorDoacao dlg(this);
    dlg.setWindowTitle(QStringLiteral("Pesquisa de Receptor"));
    dlg.setFindReceptor(true);
    bool escolhido = false;
    // xCodigo carries the dialog's answer: above 0 a recipient, 0 no recipient, below 0 a new
    // round with the search set up again.
    for (;;) {
        // Reset in each round, otherwise a recipient refused in the last one could be taken for
        // the new answer.
        dlg.xCodigo = -1;
        if (!dlg.setSQL(SqlPesquisaReceptor(), {}))
            break;
        // The chart number sits on the documents and not on the recipient, so a search by it needs
        // a query of its own.
        dlg.setSQLRegistro(SqlPesquisaReceptorPorProntuario());
        dlg.txtNome->setText(frmSearchDoadorDoacao::Placeholder);
        dlg.setSqlWhere({}, {});
        dlg.Procurar();
        exibeModal(dlg);
        if (dlg.xCodigo < 0)
            continue;
        if (dlg.xCodigo == 0)
            break;
        // A deceased recipient is refused and the search opens again, so the user can still pick
        // another.
        if (dlg.getColValue(4).toString() == QLatin1String("Sim")) {
            aviso(QStringLiteral("Receptor FALECIDO não pode ser selecionado!"));
            continue;
        }
        CarregaDados(-1, dlg.xCodigo);
        escolhido = true;
        break;
    }
    // Leaving the search without a choice, or failing to prepare it, still opens a blank document,
    // with a new recipient to be typed in.
    if (!escolhido)
        CarregaDados(-1, -1);
}

void frmTraBolsa::Abrir()
{
    if (!permite(QStringLiteral("C")))
        return;
    frmSearch dlg(this);
    dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + windowTitle());
    if (!dlg.setSQL(SqlPesquisaDocumento,
                    QStringLiteral("BOLSA_MOVIMENTO.DATA AS \"Data Transfusão\"")))
        return;
    // Column 1, counted from zero, is the document's date in SqlPesquisaDocumento.
    dlg.ColType(1, QStringLiteral("Date"));
    // The two members carry the last search from one opening to the next. Without a choice the
    // code is not above 0 and the document on the screen stays.
    if (const int codigo = dlg.escolheLembrado(mUltimaChave, mUltimoCampo, exibeModal); codigo > 0)
        CarregaDados(codigo, -1);
}

void frmTraBolsa::Excluir()
{
    // A document that was never saved has no row to delete.
    if (mDocumento <= 0 || !permite(QStringLiteral("E")))
        return;
    if (Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Deseja realmente excluir a informação?"), QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No)
        != QMessageBox::Yes)
        return;
    DbConnection *db = ConexaoPrincipal();
    // What goes with the rows is said before it goes: the state system is
    // not told of the deletion.
    if (const RecordsetPtr rs = db->openRecordset(
            QStringLiteral("SELECT SUM(CASE WHEN DATA_DEVOLUCAO IS NULL THEN 0 ELSE 1 END), SUM(CASE WHEN "
                           "REACAO_TRANSFUSIONAL>0 THEN 1 ELSE 0 END), SUM(CASE WHEN DATA_BMTS IS NULL THEN 0 ELSE 1 "
                           "END) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=?"),
            {mDocumento})) {
        // Names just the kinds of record that exist. With two returns, no reaction and one
        // sending, the second question mentions the returns and the sending.
        QStringList perdas;
        // With no bag rows at all the sums are null, which count as 0, so a document without bags
        // gets no second question.
        if (rs->value(0).toInt() > 0)
            perdas << QStringLiteral("devoluções de bolsas");
        if (rs->value(1).toInt() > 0)
            perdas << QStringLiteral("reações transfusionais registradas");
        if (rs->value(2).toInt() > 0)
            perdas << QStringLiteral("envios aceitos pelo SHT Web (o SHT Web não será avisado da exclusão)");
        if (!perdas.isEmpty()
            && Mensagens::show(this, QMessageBox::Question, windowTitle(),
                               QStringLiteral("Este documento possui ") + perdas.join(QStringLiteral(", "))
                                   + QStringLiteral(".\nEsses registros serão perdidos. Confirma a exclusão?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return;
    }
    // The statement names the document's row alone; what becomes of its bag rows is decided by the
    // database's own rules.
    if (!db->Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {mDocumento})) {
        aviso(QStringLiteral("Não foi possível excluir os dados!"), QMessageBox::Critical);
        return;
    }
    // The deleted document's recordsets must not stay on the screen, so the window goes on with a
    // blank one.
    CarregaDados(-1, -1);
    txtCampo[0]->setFocus();
}

// --- grid and field events

void frmTraBolsa::axgBolsa_AfterEdit(int &Row, int &Col, QString &NewValue)
{
    // Only a new processing value has consequences in other cells; the remaining editable cells
    // stand alone.
    if (Col == 5)
        beneficiamento(Row, NewValue);
}

// Asks for the details that go with a processing (date, filter, split volume) and stores them in
// the row. When they are not given, the processing is taken back, so a row does not keep one
// without its date.
void frmTraBolsa::beneficiamento(int linha, const QString &valor)
{
    axgrid *g = axgBolsa;
    QVector<qint16> &fracionada = mGrade->FracionadaLinha();
    QVector<qint16> &filtro = mGrade->FiltroLinha();
    // Both lists belong to mGrade and are held by reference. They may still be shorter than the
    // grid when the row is new, so they grow here before they are written by index.
    if (fracionada.size() <= linha) {
        fracionada.resize(linha + 1);
        filtro.resize(linha + 1);
    }
    // A further portion of a bag stays marked whatever its processing: the
    // checks then ask for the split.
    bool porcao = false;
    const int codigo = GradeBolsas::codigo(mGrade->marca(linha));
    // Looks at the rows above for the same bag already marked as split. If bag 50 stands in row 2
    // as a portion and again in row 4, row 4 keeps its mark even with the processing cleared. A
    // row with no bag has the code 0 and is not compared.
    for (int r = 1; r < linha && codigo != 0; ++r)
        if (GradeBolsas::codigo(mGrade->marca(r)) == codigo && fracionada.value(r) > 0)
            porcao = true;
    // Clears the date and the filter and puts the split mark back to what the rows above demand.
    // The processing text itself is cleared by the caller where needed.
    const auto desfaz = [&] {
        g->setTextMatrix(linha, 6, QString());
        filtro[linha] = 0;
        fracionada[linha] = porcao ? 1 : 0;
    };
    // Clearing the processing needs no details, so no dialog is shown.
    if (valor.isEmpty()) {
        desfaz();
        g->Refresh();
        return;
    }
    const QString processamento = valor.toUpper();
    frmTraFiltro dlg(this);
    const QString data = g->TextMatrix(linha, 6);
    // Correcting a row starts from the date it already has; a first entry proposes the present
    // moment.
    dlg.mskData->setText(data.isEmpty() ? QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                        : data);
    // The words in the processing decide what is asked: a split asks for the volume, a leukocyte
    // depletion for the filter. A processing naming both shows both panels.
    dlg.fraVolume->setVisible(processamento.contains(QLatin1String("FRACIONADA")));
    dlg.setVolume(mGrade->volume(linha));
    dlg.fraFiltro->setVisible(processamento.contains(QLatin1String("DELEUCOTIZADA")));
    dlg.dcbFiltro->setBoundText(filtro.value(linha));
    dlg.txtVolume_Final->clear();
    exibeModal(dlg);
    // Whether the details count is decided by their validity, not by the button that closed the
    // dialog.
    if (dlg.ValidaCampos()) {
        g->setTextMatrix(linha, 6, dlg.mskData->text());
        // Only a depleted bag carries a filter.
        filtro[linha] = dlg.fraFiltro->isHidden() ? 0 : qint16(dlg.dcbFiltro->BoundText().toInt());
        // isHidden tells whether the panel itself was hidden above. isVisible would be false for
        // both panels here, because the dialog around them is already closed.
        if (!dlg.fraVolume->isHidden()) {
            // Text and number are changed together: the grid shows the one, and the check and the
            // insert use the other.
            g->setTextMatrix(linha, 7, dlg.txtVolume_Final->text());
            mGrade->setVolume(linha, dlg.volumeFinal());
            fracionada[linha] = 1;
        }
    } else {
        g->setTextMatrix(linha, 5, QString());
        desfaz();
    }
    g->Refresh();
}

void frmTraBolsa::dcbTipoSanguineo_Change()
{
    // Filling the box during a load is no change by the user, so it must not raise the flag. Row 0
    // is the heading, so more than one row means there is something below it.
    if (!mCarregando)
        mCompatibilidade = axgBolsa->rows() > 1;
}

void frmTraBolsa::txtCampo_Validate(int index)
{
    QLineEdit *c = txtCampo[size_t(index)];
    const QString t = c->text();
    QString novo = t;
    // The default branch also serves the time, ward, bed, CNS and address boxes; digits pass
    // through the capitalization unchanged. The notes in box 1 are left exactly as typed.
    switch (index) {
    case 0:
        novo = t.toUpper().trimmed();
        break;
    case 1:
        return;
    case 2:
        novo = Funcoes::FormataDocumento(t);
        break;
    case 7:
        // A CEP that already has its dot is taken as formatted and is left alone.
        if (!t.isEmpty() && !t.contains(QLatin1Char('.')))
            novo = formataDigitos(t, QStringLiteral("##.0##-###"));
        break;
    case 10:
    case 11:
        novo = FoneCpf::fone(t);
        break;
    case 14:
        novo = FoneCpf::cpf(t);
        break;
    default:
        novo = palavrasCapitalizadas(t);
        break;
    }
    // setText clears the undo history and moves the cursor, so it is called only when the
    // formatting really changed something.
    if (novo != t)
        c->setText(novo);
}

// --- checks

bool frmTraBolsa::ValidaCompatibilidade(int CSDoador, int TSDoador, int TSReceptor, DbConnection *conexao,
                                        QString *erro)
{
    // A caller inside a transaction passes its own connection so that the rules are read there;
    // without one the main connection serves.
    DbConnection *db = conexao ? conexao : ConexaoPrincipal();
    // The pair's rule, and whether the component has any rule for the
    // recipient's type: without one the register is incomplete, which is
    // not the same as a bag that does not fit.
    const RecordsetPtr rs = db ? db->openRecordset(
                                     QStringLiteral("SELECT COMPONENTE_SANGUINEO.COMPATIBILIDADE_RECEPTOR, "
                                                    "COMPATIBILIDADE_CS.TIPO_SANGUINEO_DOADOR, "
                                                    "COMPONENTE_SANGUINEO.DESCRICAO, CASE WHEN EXISTS (SELECT 1 FROM "
                                                    "COMPATIBILIDADE_CS R WHERE R.COMPONENTE_SANGUINEO="
                                                    "COMPONENTE_SANGUINEO.CODIGO AND R.TIPO_SANGUINEO_RECEPTOR=?) "
                                                    "THEN 1 ELSE 0 END, T.GRUPO, T.FATOR_RH FROM COMPONENTE_SANGUINEO "
                                                    "LEFT JOIN COMPATIBILIDADE_CS ON "
                                                    "COMPATIBILIDADE_CS.COMPONENTE_SANGUINEO=COMPONENTE_SANGUINEO.CODIGO "
                                                    " AND COMPATIBILIDADE_CS.TIPO_SANGUINEO_DOADOR=? AND "
                                                    "COMPATIBILIDADE_CS.TIPO_SANGUINEO_RECEPTOR=? LEFT JOIN "
                                                    "TIPO_SANGUINEO T ON T.CODIGO=? WHERE "
                                                    "COMPONENTE_SANGUINEO.CODIGO=?"),
                                     {TSReceptor, TSDoador, TSReceptor, TSReceptor, CSDoador})
                               : RecordsetPtr();
    // A failed query refuses the bag: when the rules cannot be read, it has not been shown to fit.
    // The cause goes to erro if the caller gave one.
    if (!rs) {
        if (erro)
            *erro = db ? db->lastError() : QStringLiteral("Sem conexão com o banco de dados.");
        return false;
    }
    // A component that is not in the register has nothing demanding a match, so the bag passes.
    if (rs->RecordCount() == 0)
        return true;
    rs->MoveFirst();
    // The bag passes when its component asks for no match, or when the left join found a rule for
    // this donor and recipient. For donor type 3 and recipient type 5 the column holds 3 if the
    // rule exists and null if not.
    if (rs->value(0).toString().trimmed().toUpper() != QLatin1String("SIM") || !rs->value(1).isNull())
        return true;
    // A recipient of no known type finds no rule either: that bag is not
    // shown to fit, and nothing is missing from the register.
    if (rs->value(3).toInt() == 0 && !rs->value(4).isNull() && erro) {
        // Some types hold the same text as group and factor; it is then shown once. Group "AB"
        // with factor "+" reads "AB +".
        const QString grupo = rs->value(4).toString().trimmed(), fator = rs->value(5).toString().trimmed();
        const QString tipo = grupo == fator || fator.isEmpty() ? grupo : grupo + QLatin1Char(' ') + fator;
        *erro = QStringLiteral("Não há regra de compatibilidade cadastrada para o componente %1 e o receptor do tipo "
                               "%2: a bolsa não pode ser transfundida sem ela. Cadastre a compatibilidade do "
                               "componente em Parâmetros > Processamento > Componente Sanguíneo, em "
                               "\"Compatibilidade na Transfusão do Componente\".")
                    .arg(rs->value(2).toString().trimmed(), tipo);
    }
    // Reached with erro untouched when rules exist for the recipient's type but none for this
    // donor. The callers take that silence as plain incompatibility and word the message
    // themselves.
    return false;
}

// Tells whether other documents of the recipient carry the chart number that is about to be
// replaced, for only then is there something to ask the user.
bool frmTraBolsa::prontuarioMudaOutrasTransfusoes(const QString &prontuario) const
{
    // gravaTudo stores the number without dots, so they are removed before comparing: 12.345 and
    // 12345 are the same chart and raise no question.
    QString antigo = mProntuarioAntigo.trimmed();
    antigo.remove(QLatin1Char('.'));
    QString novo = prontuario;
    novo.remove(QLatin1Char('.'));
    // A new recipient, or one whose chart number stays, has nothing to follow.
    if (mReceptor < 1 || antigo.isEmpty() || novo == antigo)
        return false;
    // Without a connection the answer is unknown, and asking once too often does less harm than
    // renumbering in silence.
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return true;
    bool ok = false;
    // The open document is left out of the count, as its own number changes anyway. For a new
    // document the code is -1, which excludes nothing.
    const QVariant outras = db->scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE RECEPTOR=? AND "
                                                      "PRONTUARIO=? AND CODIGO<>?"),
                                       {mReceptor, antigo, mDocumento}, &ok);
    // Unknown: asked, as before.
    return !ok || outras.toInt() > 0;
}

// Stops at the first thing wrong and names it, before anything is written. The person's data come
// first, then the tests, the times, and last the bags entered in this session.
bool frmTraBolsa::ValidaDados()
{
    const auto falha = [this](const QString &texto) {
        aviso(texto, QMessageBox::Critical);
        return false;
    };
    const QString prontuario = txtCampo[2]->text().trimmed();
    // The number is remembered once confirmed, so a second attempt after another error does not
    // ask again. Typing yet another number does.
    if (prontuario != mProntuarioConfirmado && prontuarioMudaOutrasTransfusoes(prontuario)) {
        const auto resposta = Mensagens::show(
            this, QMessageBox::Question, windowTitle(),
            QStringLiteral("Prontuário ") + mProntuarioAntigo + QStringLiteral(" alterado para o valor ")
                + txtCampo[2]->text() + QStringLiteral("\nConfirma essa alteração para TODAS as transfusões desse "
                                                        "receptor ? "),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (resposta != QMessageBox::Yes)
            return falha(QStringLiteral("Prontuário inválido!"));
        mProntuarioConfirmado = prontuario;
    }
    if (txtCampo[0]->text().trimmed().isEmpty())
        return falha(QStringLiteral("Nome do Receptor não pode ser vazio!"));
    if (!Funcoes::DataNascimentoValida(mskNascimento->text()))
        return falha(QStringLiteral("Nascimento do Receptor inválido!"));
    if (dcbSexo->BoundText().toString().isEmpty())
        return falha(QStringLiteral("Sexo do Receptor não pode ser vazio!"));
    if (!txtCampo[14]->text().trimmed().isEmpty() && !Funcoes::ValidaCPF(txtCampo[14]->text()))
        return falha(QStringLiteral("C.P.F. inválido!"));
    if (!txtCampo[15]->text().trimmed().isEmpty() && !Funcoes::ValidaCNS(txtCampo[15]->text()))
        return falha(QStringLiteral("CNS inválida!"));
    // aceitaTipo lets bags into the grid while no type is chosen, counting on this refusal;
    // confereCompatibilidade then tests them.
    if (dcbTipoSanguineo->BoundText().toInt() <= 0)
        return falha(QStringLiteral("Tipo sanguíneo do Receptor não pode ser vazio!"));
    if (!ehData(mskData->text()))
        return falha(QStringLiteral("Data da transfusão inválida!"));
    if (dcbAgencia->BoundText().toInt() <= 0)
        return falha(QStringLiteral("Agência não escolhida!"));
    // Null and 0 are refused while a negative code passes, such as the one CarregaDados puts in a
    // new row. Only the first antibody is compulsory.
    if (dcbResultadosReceptor[3]->BoundText().isNull() || dcbResultadosReceptor[3]->BoundText().toInt() == 0)
        return falha(QStringLiteral("Anticorpos I não escolhido!"));
    if (!ehData(mskDataTransfusao->text()) || !ehData(mskDataTermino->text()))
        return falha(QStringLiteral("Data da transfusão inválida!"));

    const QString pai = dcbResultadosReceptor[2]->BoundText().toString();
    const QString cd = dcbResultadosReceptor[1]->BoundText().toString();
    const QString aac = dcbResultadosReceptor[0]->BoundText().toString();
    // An empty text means that the three results agree with each other and with mReacao, the
    // reaction found in this document.
    const QString consistencia = ConsistenciaPAI(pai, cd, aac, mReacao);
    if (!consistencia.isEmpty())
        return falha(consistencia);
    // A time typed is stored as typed or refused, never dropped; one left
    // empty stays empty.
    const std::pair<QLineEdit *, const char *> horas[] = {{txtCampo[3], "Hora da solicitação inválida!"},
                                                         {txtCampo[6], "Hora da transfusão inválida!"},
                                                         {txtCampo[12], "Hora de término inválida!"}};
    for (const auto &[caixa, mensagem] : horas)
        if (!caixa->text().trimmed().isEmpty() && !CaixaHora::le(caixa->text()).isValid())
            return falha(QString::fromUtf8(mensagem));
    if (dcbResponsavel->BoundText().toInt() <= 0)
        return falha(QStringLiteral("Responsável não escolhido!"));

    axgrid *g = axgBolsa;
    for (int r = 1; r < g->rows(); ++r) {
        // Saved rows have a positive mark and the blank row has 0; only the bags entered since the
        // load are checked here.
        if (mGrade->marca(r) >= 0)
            continue;
        const QString etiqueta = g->TextMatrix(r, 1);
        if (g->TextMatrix(r, 8).trimmed().isEmpty())
            return falha(QStringLiteral("Prova Cruzada da bolsa ") + etiqueta + QStringLiteral(" não pode ser vazia!"));
        // Tests the number kept in mGrade, which is what gets stored, and not the text in column
        // 7.
        if (mGrade->volume(r) <= 0)
            return falha(QStringLiteral("Volume final da bolsa ") + etiqueta + QStringLiteral(" incorreto!"));
        // A row marked as a portion must name the split in its processing. This catches a second
        // portion of a bag whose processing was left empty or changed to something else.
        if (mGrade->FracionadaLinha().value(r) > 0
            && !g->TextMatrix(r, 5).toUpper().contains(QLatin1String("FRACIONADA")))
            return falha(QStringLiteral("Bolsa ") + etiqueta + QStringLiteral(" deve ser fracionada!"));
    }
    return true;
}

// --- saving

bool frmTraBolsa::salva()
{
    // No document was loaded, or the window is already closing.
    if (!mRsMovimento || !mRsReceptor)
        return false;
    // Saving asks for the right to change even when the document is new.
    if (!permite(QStringLiteral("A"))) {
        aviso(QStringLiteral("Usuário sem permissão para esta operação!"));
        return false;
    }
    if (!ValidaDados())
        return false;
    QString erro;
    // Takes the fields over into the two recordsets; gravaTudo writes the rows afterwards. A field
    // that cannot be taken over stops the save and gets the focus.
    for (Binder *b : {&mBReceptor, &mBMovimento}) {
        if (!b->grava(&erro)) {
            aviso(erro);
            if (b->controleComErro())
                b->controleComErro()->setFocus();
            return false;
        }
    }
    DbConnection *db = ConexaoPrincipal();
    CursorEspera espera;
    // gravaTudo runs as one unit: a false from any of its steps ends the save, and the reason it
    // left in falha reaches the user through erro.
    if (!ConflitoGravacao::gravaEmTransacao(*db, [this](QString *falha) { return gravaTudo(falha); }, &erro)) {
        aviso(erro);
        return false;
    }
    // Loading again is part of saving. The rows just inserted still have negative marks and would
    // be inserted a second time by the next save; reloaded, they come back with positive ones.
    CarregaDados(mRsMovimento->value(QStringLiteral("CODIGO")).toInt(), -1);
    return true;
}

// The order is fixed by what each step needs: the recipient before the document that refers to
// him, the document before its bags, and the blood types last, since that check reads the
// recipient's type and the pools from the database.
bool frmTraBolsa::gravaTudo(QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    // A retry after a failed save keeps the codes the failed attempt took:
    // nothing of it was written.
    if (mRsReceptor->value(QStringLiteral("CODIGO")).toInt() < 1) {
        bool ok = false;
        const QVariant codigo =
            db->scalar(QStringLiteral("SELECT GEN_ID(RECEPTOR_CODIGO_GEN,1) AS CODIGO FROM RDB$DATABASE "), {}, &ok);
        if (!ok) {
            *erro = db->lastError();
            return false;
        }
        mRsReceptor->setValue(QStringLiteral("CODIGO"), codigo);
    }
    // A cleared city goes back to the default that a new recipient starts with.
    if (mRsReceptor->value(QStringLiteral("CIDADE")).isNull())
        mRsReceptor->setValue(QStringLiteral("CIDADE"), 1);
    if (mRsReceptor->isNewRow() && mRsReceptor->value(QStringLiteral("FALECIDO")).isNull())
        mRsReceptor->setValue(QStringLiteral("FALECIDO"), 0);
    if (!mRsReceptor->UpdateBatch()) {
        *erro = mBReceptor.erroDaGravacao();
        return false;
    }
    // Read after the update, so it holds for a known recipient and for one created just now; the
    // steps below use it instead of mReceptor, which is still -1 for a new one.
    const int receptor = mRsReceptor->value(QStringLiteral("CODIGO")).toInt();

    if (mRsMovimento->value(QStringLiteral("CODIGO")).toInt() < 1) {
        bool ok = false;
        const QVariant codigo = db->scalar(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_CODIGO_DOC "), {}, &ok);
        if (!ok) {
            *erro = db->lastError();
            return false;
        }
        mRsMovimento->setValue(QStringLiteral("CODIGO"), codigo);
    }
    const int documento = mRsMovimento->value(QStringLiteral("CODIGO")).toInt();
    // Ties the document to the recipient; for a new recipient the code exists only since a few
    // lines above.
    mRsMovimento->setValue(QStringLiteral("RECEPTOR"), receptor);
    const QVariant prontuario = mRsMovimento->value(QStringLiteral("PRONTUARIO"));
    // Stored without dots, so the comparisons in prontuarioMudaOutrasTransfusoes and the
    // renumbering below find equal numbers equal.
    if (!prontuario.isNull())
        mRsMovimento->setValue(QStringLiteral("PRONTUARIO"), prontuario.toString().remove(QLatin1Char('.')));
    // Times and check boxes are outside the binder, so they are put in the row here, before
    // UpdateBatch. Checked is stored as -1, and on loading anything but 0 counts as checked.
    mRsMovimento->setValue(QStringLiteral("HORA_SOLICITACAO"), hora(txtCampo[3]->text()));
    mRsMovimento->setValue(QStringLiteral("HORA"), hora(txtCampo[6]->text()));
    mRsMovimento->setValue(QStringLiteral("HORA_TERMINO"), hora(txtCampo[12]->text()));
    mRsMovimento->setValue(QStringLiteral("RESERVA"), chkReserva->isChecked() ? -1 : 0);
    mRsMovimento->setValue(QStringLiteral("AMBULATORIAL"), chkAmbulatorial->isChecked() ? -1 : 0);
    const RecordsetPtr salvo = db->openRecordset(
        QStringLiteral("SELECT RESERVA, DATA, RECEPTOR FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {documento});
    if (!salvo) {
        *erro = db->lastError();
        return false;
    }
    bool eraReserva = false;
    // A new document has no stored row yet, so there are no saved bags to judge and it cannot have
    // been a reservation.
    if (!salvo->Eof()) {
        salvo->MoveFirst();
        // Taken from the database and not from the window, as another workstation may have ended
        // the reservation since the load.
        eraReserva = salvo->value(0).toInt() != 0;
        // The saved bags were judged at the saved date, for the saved
        // patient: either changed, each is judged again.
        const QDate transfusao = QDate::fromString(mskDataTransfusao->text().trimmed(), Formato);
        // If the transfusion moves from 10/03 to 14/03, a bag good until 12/03 must not stay
        // unnoticed. The stored row is compared before UpdateBatch overwrites it with the new date
        // and recipient.
        if ((salvo->value(1).toDate() != transfusao || salvo->value(2).toInt() != receptor)
            && !julgaSalvas(documento, receptor, erro))
            return false;
    }
    if (!mRsMovimento->UpdateBatch()) {
        *erro = mBMovimento.erroDaGravacao();
        return false;
    }
    // The compatibility check comes after the bags are written and reads the recipient's type as
    // just stored. A refusal here fails the whole save, the inserted bags included.
    if (!gravaBolsas(documento, receptor, erro) || !confereCompatibilidade(receptor, erro))
        return false;
    // Only a reservation undone in this window confirms its pools.
    if (mReservaCarregada && eraReserva && !chkReserva->isChecked() && !confirmaPools(documento, receptor, erro))
        return false;

    // Old chart 12345 and new chart 54321: the recipient's documents that have 12345 follow, and
    // those under some other number keep it.
    QString antigo = mProntuarioAntigo.trimmed();
    antigo.remove(QLatin1Char('.'));
    const QString novo = mRsMovimento->value(QStringLiteral("PRONTUARIO")).toString();
    // Only this recipient's documents follow the new chart number.
    if (!antigo.isEmpty() && novo != antigo
        && !db->Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET PRONTUARIO=? WHERE PRONTUARIO=? AND RECEPTOR=?"),
                        {novo, antigo, receptor})) {
        *erro = QStringLiteral("Não foi possível atualizar o prontuário das transfusões!");
        return false;
    }
    return true;
}

bool frmTraBolsa::gravaBolsas(int documento, int receptor, QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    axgrid *g = axgBolsa;
    // A saved bag's confirmation follows the reservation only when it was
    // changed here: one confirmed meanwhile stays so.
    const int confirmado = chkReserva->isChecked() ? 0 : -1;
    // ValidaDados has already accepted this text as a date, so the value is valid here.
    const QDate transfusao = QDate::fromString(mskDataTransfusao->text().trimmed(), Formato);
    const QString falha = QStringLiteral("Não foi possível atualizar a tabela Bolsas movimento do estoque!");
    RetiradaBolsa retirada(*db);
    for (int r = 1; r < g->rows(); ++r) {
        const int marca = mGrade->marca(r);
        // A negative mark is the stock code with its sign turned: -4812 stands for bag 4812,
        // entered here and not yet stored. The row is inserted only after retirada has claimed the
        // bag.
        if (marca < 0) {
            // Another workstation may have taken the bag since it was
            // entered, or it expires before the transfusion.
            if (!retirada.retira(-marca, RetiradaBolsa::Transfusao, transfusao, receptor)) {
                *erro = retirada.msgErro();
                return false;
            }
            const QString dataBenef = g->TextMatrix(r, 6).trimmed();
            const QDateTime benef = QDateTime::fromString(dataBenef, QStringLiteral("dd/MM/yyyy HH:mm"));
            // The person responsible for the document goes in as the bag's employee, and the
            // reaction starts at 0. An unreadable processing date is stored as null, and value(r)
            // gives filter 0 for a row the filter list does not reach.
            if (!db->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO,BOLSA_ESTOQUE,"
                                            "PROVA_CRUZADA,FUNCIONARIO,BENEFICIAMENTO,DATA_HORA_BENEFICIAMENTO,"
                                            "VOLUME_FINAL,REACAO_TRANSFUSIONAL,CONFIRMADO,FILTRO) "
                                            "VALUES(?,?,?,?,?,?,?,0,?,?) "),
                             {documento, -marca, g->TextMatrix(r, 8), mRsMovimento->value(QStringLiteral("RESPONSAVEL")),
                              g->TextMatrix(r, 5), benef.isValid() ? QVariant(benef) : QVariant(),
                              mGrade->volume(r), confirmado, int(mGrade->FiltroLinha().value(r))})) {
                *erro = falha;
                return false;
            }
        } else if (marca > 0 && chkReserva->isChecked() != mReservaCarregada
                   && !gravaConfirmacao(documento, marca, g->TextMatrix(r, 1), confirmado, transfusao, receptor,
                                        retirada, erro)) {
            return false;
        }
    }
    return true;
}

// Changes the confirmation of one saved bag after the reservation box was switched, in either
// direction. The bag may have several rows in the document, one per portion, and they change
// together.
bool frmTraBolsa::gravaConfirmacao(int documento, int bolsa, const QString &etiqueta, int confirmado,
                                   const QDate &transfusao, int receptor, RetiradaBolsa &retirada, QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    // An aggregate gives one row even when nothing matches, so a vanished bag shows as a count of
    // 0 and not as an empty recordset. The third value counts the rows still to be confirmed.
    const RecordsetPtr linhas = db->openRecordset(
        QStringLiteral("SELECT MAX(CODIGO), COUNT(*), "
                       "SUM(CASE WHEN CONFIRMADO<>-1 AND DATA_DEVOLUCAO IS NULL THEN 1 ELSE 0 END) FROM "
                       "BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? AND BOLSA_ESTOQUE=? AND POOL IS NULL"),
        {documento, bolsa});
    if (!linhas) {
        *erro = db->lastError();
        return false;
    }
    linhas->MoveFirst();
    const int total = linhas->value(1).toInt();
    const QString sumiu = QStringLiteral("A bolsa ") + etiqueta
                          + QStringLiteral(" não foi encontrada: outra estação pode tê-la retirado do documento. "
                                           "Nada foi gravado.");
    if (total == 0) {
        *erro = sumiu;
        return false;
    }
    // A reservation becoming a transfusion takes the bag as a new row does,
    // at the transfusion date; a returned reservation gives nothing.
    const bool confirma = confirmado == -1 && linhas->value(2).toInt() > 0;
    // Only ending a reservation claims the bag. Going back to a reservation, or rows all confirmed
    // or returned already, skip the claim and just set the flag.
    if (confirma && !retirada.confirmaReserva(bolsa, linhas->value(0).toInt(), transfusao, receptor)) {
        *erro = retirada.msgErro();
        return false;
    }
    int gravadas = 0;
    if (!db->Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=? WHERE "
                                    "BOLSA_MOVIMENTO=? AND BOLSA_ESTOQUE=? AND POOL IS NULL"),
                     {confirmado, documento, bolsa}, &gravadas)) {
        *erro = QStringLiteral("Não foi possível atualizar a tabela Bolsas movimento do estoque!");
        return false;
    }
    // Compares the rows written with those counted above. If two were counted and one was written,
    // a portion left the document in between, and the save is refused.
    if (gravadas != total) {
        *erro = sumiu;
        return false;
    }
    return true;
}

bool frmTraBolsa::confirmaPools(int documento, int receptor, QString *erro)
{
    // The pooled bags of a reservation become transfused with it: each is
    // claimed at the transfusion date as the single ones are. The document's
    // rows are read by its index alone: sorted as an expression, not down the
    // key, and the return date tested as one, not through the index of
    // return dates, which holds every row never returned.
    DbConnection *db = ConexaoPrincipal();
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT CODIGO, BOLSA_ESTOQUE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? AND "
                       "POOL IS NOT NULL AND DATA_DEVOLUCAO + 0 IS NULL ORDER BY CODIGO + 0"),
        {documento});
    if (!rs) {
        *erro = db->lastError();
        return false;
    }
    RetiradaBolsa retirada(*db);
    const QDate transfusao = QDate::fromString(mskDataTransfusao->text().trimmed(), Formato);
    // The query gives the movement row first and the bag second, while confirmaReserva wants the
    // bag first; hence the crossed indexes.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        if (!retirada.confirmaReserva(rs->value(1).toInt(), rs->value(0).toInt(), transfusao, receptor)) {
            *erro = retirada.msgErro();
            return false;
        }
    return true;
}

// Puts the saved bags, single and pooled, to the test again at the new date and for the new
// recipient. Returned bags are left out, as they are no longer given to anybody. The first refusal
// stops the save.
bool frmTraBolsa::julgaSalvas(int documento, int receptor, QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT CODIGO, BOLSA_ESTOQUE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? AND "
                       "DATA_DEVOLUCAO + 0 IS NULL ORDER BY CODIGO + 0"),
        {documento});
    // A list that cannot be read counts as a refusal; otherwise the changed date would be stored
    // with the bags unjudged.
    if (!rs) {
        *erro = db->lastError();
        return false;
    }
    RetiradaBolsa retirada(*db);
    const QDate transfusao = QDate::fromString(mskDataTransfusao->text().trimmed(), Formato);
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        if (!retirada.confirmaReserva(rs->value(1).toInt(), rs->value(0).toInt(), transfusao, receptor)) {
            *erro = retirada.msgErro();
            return false;
        }
    return true;
}

bool frmTraBolsa::confereCompatibilidade(int receptor, QString *erro)
{
    // Every bag of the document, saved ones and pooled ones too, against the
    // blood type the recipient has in this transaction.
    DbConnection *db = ConexaoPrincipal();
    bool ok = false;
    // Read from the database and not from the box: for a known recipient the register rules, and
    // it may have changed since the window was loaded.
    const int tipo = db->scalar(QStringLiteral("SELECT TIPO_SANGUINEO FROM RECEPTOR WHERE CODIGO=?"), {receptor}, &ok)
                         .toInt();
    if (!ok) {
        *erro = db->lastError();
        return false;
    }
    // Stores the message and returns false, so the grid loop below and conferePools can both
    // return its result directly.
    const auto recusa = [erro](const QString &etiqueta, const QString &falha) {
        *erro = incompativel(etiqueta, falha);
        return false;
    };
    axgrid *g = axgBolsa;
    for (int r = 1; r < g->rows(); ++r) {
        // The sign of the mark is dropped here, since entered and saved bags are tested alike. A
        // row without a bag or a label is passed over.
        const int bolsa = GradeBolsas::codigo(mGrade->marca(r));
        if (bolsa == 0 || g->TextMatrix(r, 1).isEmpty())
            continue;
        QString falha;
        // Two kinds of failure come back: erro filled means that the bag could not be read, erro
        // empty that it does not fit, with falha giving the reason if there is one.
        if (!bolsaCompativel(*db, bolsa, tipo, &falha, erro))
            return erro->isEmpty() ? recusa(g->TextMatrix(r, 1), falha) : false;
    }
    // Pooled bags do not stand in this grid, so they are read from the database.
    return conferePools(tipo, recusa, erro);
}

// Finds a bag's component and blood type and puts them to ValidaCompatibilidade. The type comes
// from the donation for own bags and from the receipt for bags received from elsewhere.
bool frmTraBolsa::bolsaCompativel(DbConnection &db, int bolsa, int tipo, QString *falha, QString *erro)
{
    // The callers tell a failed read from a misfit by whether this is empty, so a text left from
    // before must go.
    erro->clear();
    const RecordsetPtr rs = db.openRecordset(
        QStringLiteral("SELECT BE.COMPONENTE_SANGUINEO, COALESCE(D.TIPO_SANGUINEO, BEM.TIPO_SANGUINEO) FROM "
                       "BOLSA_ESTOQUE BE LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO LEFT JOIN BOLSA_EMPRESTIMO BEM ON "
                       "BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE BE.CODIGO=?"),
        {bolsa});
    if (!rs) {
        *erro = db.lastError();
        return false;
    }
    // A code with no stock row gives nothing to compare and is not refused here.
    if (rs->RecordCount() == 0)
        return true;
    rs->MoveFirst();
    return ValidaCompatibilidade(rs->value(0).toInt(), rs->value(1).toInt(), tipo, &db, falha);
}

// The check made when a bag is entered, against the type on the screen. It spares the user a
// refusal at the save but does not replace it, for the type may still be changed afterwards.
bool frmTraBolsa::aceitaTipo(clsBolsa &bolsa, int codigo)
{
    // Without the recipient's blood type chosen, the save asks for it first.
    const int tipo = dcbTipoSanguineo->BoundText().toInt();
    DbConnection *db = ConexaoPrincipal();
    if (tipo <= 0 || !db)
        return true;
    QString falha, erro;
    if (bolsaCompativel(*db, codigo, tipo, &falha, &erro))
        return true;
    // The grid rule hands back only true or false, so the reason travels in the bag object itself.
    bolsa.setMsgErro(erro.isEmpty() ? incompativel(bolsa.EtiquetaBolsa(), falha) : erro);
    return false;
}

bool frmTraBolsa::conferePools(int tipo, const std::function<bool(const QString &, const QString &)> &recusa,
                               QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    // The code is taken from the recordset because mDocumento is still -1 while a new document is
    // being saved. The label comes from the collection for own bags and from the receipt for
    // received ones.
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT BE.COMPONENTE_SANGUINEO, COALESCE(D.TIPO_SANGUINEO, BEM.TIPO_SANGUINEO), "
                       "COALESCE(C.ETIQUETA_BOLSA, BEM.ETIQUETA_BOLSA), BM_BE.POOL FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE "
                       "BM_BE INNER JOIN BOLSA_ESTOQUE BE ON BE.CODIGO=BM_BE.BOLSA_ESTOQUE "
                       "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO LEFT JOIN COLETA C ON C.DOACAO=D.CODIGO "
                       "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO "
                       "WHERE BM_BE.BOLSA_MOVIMENTO=? AND BM_BE.POOL IS NOT NULL ORDER BY BM_BE.CODIGO + 0"),
        {mRsMovimento->value(QStringLiteral("CODIGO"))});
    if (!rs) {
        *erro = db->lastError();
        return false;
    }
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QString falha;
        if (!ValidaCompatibilidade(rs->value(0).toInt(), rs->value(1).toInt(), tipo, db, &falha))
            return recusa(rs->value(2).toString() + QStringLiteral(" (Pool ") + rs->value(3).toString()
                              + QLatin1Char(')'),
                          falha);
    }
    return true;
}

// --- removing a saved bag

bool frmTraBolsa::removeSalva(int bolsa, QString *erro)
{
    // The right is asked for here too, since this removal does not pass through salva and its
    // check.
    if (!permite(QStringLiteral("A"))) {
        *erro = QStringLiteral("Usuário sem permissão para esta operação!");
        return false;
    }
    *erro = RemocaoBolsa::remove(*ConexaoPrincipal(), mDocumento, bolsa);
    // remove answers with the reason for a failure, so an empty text means that the bag was taken
    // out.
    return erro->isEmpty();
}
