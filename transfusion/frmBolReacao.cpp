/*
 * Registers a transfusion reaction on a bag, or on all the bags of its pool in the same document,
 * and lets a recorded one be corrected. Novo supplies a bag row and Abrir a link row; CarregaDados
 * resolves either into mLink, mBMBE, mReacao, mEstoque, mMovimento and mPool, and keeps in mLido
 * the values as they were read. Salvar checks and asks, then grava writes everything in one
 * transaction, comparing mLido with the database. A successful save loads again, so the next one
 * starts from fresh values.
 */
#include "transfusion/frmBolReacao.h"
#include "session/ConflitoGravacao.h"

#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "controls/frmSearch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/GuardaDoLido.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "transfusion/ConsistenciaPAI.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace {

// Used for the window's permission, the frame's menu and the check in Salvar, so these stay under
// one key.
const QString kChave = QStringLiteral("mnuDadLibReaBolsa");

// grava appends WITH LOCK to this text to hold the row. Firebird accepts that clause for a plain
// read of one table, so a join, union or grouping added here would break the save and not the
// loading.
const QString kBolsa = QStringLiteral(
    "SELECT BOLSA_ESTOQUE, BOLSA_MOVIMENTO, REACAO_TRANSFUSIONAL, FUNCIONARIO_REACAO, POOL "
    "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?");
const QString kMovimento = QStringLiteral(
    "SELECT BOLSA_MOVIMENTO.CODIGO, DATA, RECEPTOR, AGENCIA, PAI, COOMBS_DIRETA, AUTO_ANTICORPO "
    "FROM BOLSA_MOVIMENTO WHERE BOLSA_MOVIMENTO.CODIGO=?");
// One arm reads the label of a donated bag from COLETA, the other that of a borrowed bag from
// BOLSA_EMPRESTIMO. Both take the same component number, which is why CarregaDados binds mEstoque
// twice.
const QString kComponente = QStringLiteral(
    "SELECT COLETA.ETIQUETA_BOLSA, COMPONENTE_SANGUINEO.DESCRICAO, BOLSA_ESTOQUE.VENCIMENTO FROM BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
    "WHERE BOLSA_ESTOQUE.CODIGO=? "
    "UNION SELECT BOLSA_EMPRESTIMO.ETIQUETA_BOLSA, COMPONENTE_SANGUINEO.DESCRICAO, BOLSA_ESTOQUE.VENCIMENTO "
    "FROM BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
    "WHERE BOLSA_ESTOQUE.CODIGO=?");
// The list is built from the component number, so it covers each document that holds the bag and
// not just the one on screen. The reactions are reached through the document, without the link
// table.
const QString kReacoes = QStringLiteral(
    "SELECT BOLSA_MOVIMENTO.CODIGO AS \"Documento\", REACAO_TRANSFUSIONAL.DESCRICAO AS \"Reação Transfusional\" "
    "FROM BOLSA_MOVIMENTO INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE "
    "ON BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO "
    "INNER JOIN (BOLSA_MOV_REACAO_TRA INNER JOIN REACAO_TRANSFUSIONAL ON "
    "REACAO_TRANSFUSIONAL.CODIGO=BOLSA_MOV_REACAO_TRA.REACAO_TRANSFUSIONAL) "
    "ON BOLSA_MOV_REACAO_TRA.BOLSA_MOVIMENTO=BOLSA_MOVIMENTO.CODIGO "
    "WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE = ?");
// Ends in an open comparison that Abrir completes with the unit's number, so nothing may follow
// it. The first column is the key of the link row, which is what CarregaDados expects as codLink.
// Both label tables are joined with LEFT JOIN, and the CASE takes the borrowed bag's label when
// the collection has none.
const QString kPesquisa = QStringLiteral(
    "SELECT B_MOV_R_TRA_B_MOV_B_EST.CODIGO, CASE WHEN COLETA.ETIQUETA_BOLSA IS NULL THEN "
    "BOLSA_EMPRESTIMO.ETIQUETA_BOLSA ELSE COLETA.ETIQUETA_BOLSA END AS \"Nº Etiqueta Bolsa\", "
    "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente Sanguíneo\", REACAO_TRANSFUSIONAL.DESCRICAO AS "
    "\"Reação Transfusional\" FROM BOLSA_MOV_REACAO_TRA INNER JOIN REACAO_TRANSFUSIONAL ON "
    "REACAO_TRANSFUSIONAL.CODIGO=BOLSA_MOV_REACAO_TRA.REACAO_TRANSFUSIONAL INNER JOIN B_MOV_R_TRA_B_MOV_B_EST ON "
    "B_MOV_R_TRA_B_MOV_B_EST.BOLSA_MOV_REACAO_TRA=BOLSA_MOV_REACAO_TRA.CODIGO INNER JOIN "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO="
    "B_MOV_R_TRA_B_MOV_B_EST.BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_ESTOQUE ON "
    "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
    "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO INNER JOIN BOLSA_MOVIMENTO ON "
    "BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO INNER JOIN RECEPTOR ON "
    "RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR LEFT JOIN COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO "
    "LEFT JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
    "WHERE BOLSA_MOVIMENTO.SISTEMA = ");

// The boxes made here are read-only: they show what was loaded, and grava never reads them back.
QLineEdit *caixa(QWidget *pai, const QString &nome)
{
    auto *c = new QLineEdit(pai);
    c->setObjectName(nome);
    c->setReadOnly(true);
    return c;
}

DataCombo *combo(QWidget *pai, const QString &nome)
{
    auto *c = new DataCombo(pai);
    c->setObjectName(nome);
    return c;
}

// Three cases give an empty text: a failed read, no row, and a null field. Callers can therefore
// fill a box without testing first.
QString texto(const RecordsetPtr &rs, const char *campo)
{
    if (!rs || rs->Eof())
        return {};
    const QVariant v = rs->value(QLatin1String(campo));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Creates the controls, sets connection and SQL in each source, lays out the window, fills the
// sources and only then loads the empty state. CarregaDados sets bound values in the combos, so it
// cannot come before their sources are ready.
frmBolReacao::frmBolReacao(QWidget *parent)
    : DataWindow(parent),
      txtData(caixa(this, QStringLiteral("txtData"))),
      Text1(caixa(this, QStringLiteral("Text1"))),
      dcbMotivo(combo(this, QStringLiteral("dcbMotivo"))),
      dcbFuncionario(combo(this, QStringLiteral("dcbFuncionario"))),
      axgReacoes(new axgrid(this)),
      datReceptor(new SelectData(this)),
      datAgencia(new SelectData(this)),
      datFuncionario(new SelectData(this)),
      datReacao(new SelectData(this)),
      selPAI(new SelectList(this)),
      selResultados(new SelectList(this))
{
    setObjectName(QStringLiteral("frmBolReacao"));
    setWindowTitle(QStringLiteral("Reação Transfusional de Bolsas de Sangue"));
    setChavePermissao(kChave);
    setEnterAvanca(true);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar});

    // The list has six places but boxes are created for 0, 3, 4 and 5 only. Places 1 and 2 hold no
    // control and must not be used.
    txtCampo.resize(6);
    for (int i : {0, 3, 4, 5})
        txtCampo[i] = caixa(this, QStringLiteral("txtCampo_%1").arg(i));
    dcbCampo = {combo(this, QStringLiteral("dcbCampo_0")), combo(this, QStringLiteral("dcbCampo_1"))};
    // Place 0 is null on purpose of the indexing used below: 1 is the direct Coombs result and 2
    // the PAI. A loop over the whole list would meet the null pointer.
    dcbResultadosReceptor = {nullptr, combo(this, QStringLiteral("dcbResultadosReceptor_1")),
                             combo(this, QStringLiteral("dcbResultadosReceptor_2"))};
    axgReacoes->setObjectName(QStringLiteral("axgReacoes"));

    DbConnection *db = ConexaoPrincipal();
    for (PickerSource *f : std::initializer_list<PickerSource *>{datReceptor, datAgencia, datFuncionario, datReacao,
                                                                  selPAI, selResultados})
        f->setConexao(db);
    // Recipients grow with the years: the one shown is read alone.
    dcbCampo[0]->setCargaSobDemanda(QStringLiteral("RECEPTOR.CODIGO"));
    dcbCampo[0]->setRowSource(datReceptor, QStringLiteral("SELECT CODIGO, NOME FROM RECEPTOR"));
    dcbCampo[1]->setRowSource(datAgencia,
                              QStringLiteral("SELECT CODIGO, CODIGO_SHT || '-' || NOME AS DESCRICAO FROM AGENCIA"));
    dcbFuncionario->setRowSource(datFuncionario, QStringLiteral("SELECT CODIGO, NOME AS RESPONSAVEL FROM FUNCIONARIO"));
    // Set before the first Refresh. CarregaDados later changes this source's filter and refreshes
    // it again.
    datReacao->setSqlOrderBy(QStringLiteral("DESCRICAO ASC"));
    dcbMotivo->setRowSource(datReacao, QStringLiteral("SELECT CODIGO, DESCRICAO || ' - CÓDIGO SHT: ' || CODIGO_SHT "
                                                      "AS REACAO FROM  REACAO_TRANSFUSIONAL"));
    dcbResultadosReceptor[2]->setRowSource(selPAI, QStringLiteral("RESULTADOS_PAI"));
    dcbResultadosReceptor[1]->setRowSource(selResultados, QStringLiteral("RESULTADOS_RECEPTOR"));
    for (DataCombo *c : {dcbCampo[0], dcbCampo[1], dcbMotivo, dcbFuncionario}) {
        c->setBoundColumn(QStringLiteral("CODIGO"));
    }
    // These two lists carry their own pair of columns, so they are bound by BOUNDVALUE and not by
    // CODIGO. That value is what is stored in PAI and COOMBS_DIRETA and what ConsistenciaPAI
    // receives.
    for (DataCombo *c : {dcbResultadosReceptor[1], dcbResultadosReceptor[2]}) {
        c->setListField(QStringLiteral("LISTVALUE"));
        c->setBoundColumn(QStringLiteral("BOUNDVALUE"));
    }
    // Recipient, agency and employee are shown without being editable here; the reaction, PAI and
    // Coombs remain open to the user.
    for (DataCombo *c : {dcbCampo[0], dcbCampo[1], dcbFuncionario})
        c->setEnabled(false);

    auto *dados = new QGroupBox(QStringLiteral("Dados da Transfusão"), this);
    auto *g = new QGridLayout(dados);
    // A logical row is a pair of grid rows, label over control: linha 3 puts the label in grid row
    // 6 and the control in row 7.
    const auto par = [g, dados](const QString &legenda, QWidget *w, int linha, int coluna, int largura = 1) {
        g->addWidget(new QLabel(legenda, dados), 2 * linha, coluna, 1, largura);
        g->addWidget(w, 2 * linha + 1, coluna, 1, largura);
    };
    par(QStringLiteral("Data"), txtData, 0, 0);
    par(QStringLiteral("Documento"), Text1, 0, 1);
    par(QStringLiteral("Nº do Pool"), txtCampo[0], 0, 2);
    par(QStringLiteral("Receptor"), dcbCampo[0], 1, 0, 3);
    par(QStringLiteral("Agência Transfusional"), dcbCampo[1], 2, 0, 3);
    par(QStringLiteral("Componente sanguíneo"), txtCampo[5], 3, 0);
    par(QStringLiteral("Etiqueta Bolsa"), txtCampo[3], 3, 1);
    par(QStringLiteral("Vencimento"), txtCampo[4], 3, 2);
    par(QStringLiteral("Reação transfusional"), dcbMotivo, 4, 0, 3);
    par(QStringLiteral("Funcionário responsável"), dcbFuncionario, 5, 0, 3);
    auto *compat = new QGroupBox(QStringLiteral("Compatibilidade da Transfusão"), this);
    auto *gc = new QGridLayout(compat);
    auto *pai = new QLabel(QStringLiteral("PAI"), compat);
    pai->setToolTip(QStringLiteral("Pesquisa de Anticorpos Irregulares"));
    dcbResultadosReceptor[2]->setToolTip(pai->toolTip());
    gc->addWidget(pai, 0, 0);
    gc->addWidget(dcbResultadosReceptor[2], 1, 0);
    gc->addWidget(new QLabel(QStringLiteral("Coombs Direto (CD)"), compat), 0, 1);
    gc->addWidget(dcbResultadosReceptor[1], 1, 1);
    auto *principalLayout = new QVBoxLayout(this);
    principalLayout->addWidget(dados);
    principalLayout->addWidget(compat);
    principalLayout->addWidget(new QLabel(QStringLiteral("Reações cadastradas para essa bolsa"), this));
    principalLayout->addWidget(axgReacoes, 1);
    resize(620, 560);

    for (PickerSource *f : std::initializer_list<PickerSource *>{datReceptor, datAgencia, datFuncionario, datReacao,
                                                                  selPAI, selResultados})
        f->Refresh();
    // No search has been made yet, so the search starts from the placeholder; Abrir hands this
    // member to the dialog.
    mUltimaChave = frmSearch::Placeholder;
    CarregaDados(-1, -1, -1);
}

frmBolReacao::~frmBolReacao() = default;

QMessageBox::StandardButton frmBolReacao::aviso(const QString &texto, QMessageBox::Icon icone,
                                                QMessageBox::StandardButtons botoes,
                                                QMessageBox::StandardButton padrao)
{
    return Mensagens::show(this, icone, windowTitle(), texto, botoes, padrao);
}

// Acts on the MDI frame around the window, not on the window itself. When the parent is not such a
// frame, nothing is done.
void frmBolReacao::minimiza(bool sim)
{
    auto *moldura = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!moldura)
        return;
    if (sim)
        moldura->showMinimized();
    else
        moldura->showNormal();
}

// Starts a new reaction from a typed bag. The text passes through toInt, so "00123" is looked up
// as "123", and a text that is no number as "0". If no bag is accepted, bolsaMovimento stays -1
// and an empty window is loaded.
void frmBolReacao::Novo()
{
    minimiza(true);
    int bolsaMovimento = -1;
    PedeBolsa(this, windowTitle(), [&](clsBolsa &bolsa, const QString &codigo) {
        if (!bolsa.MatchReacaoTransfusional(QString::number(codigo.toInt())))
            return false;
        bolsaMovimento = bolsa.MovimentoCodigo();
        return true;
    });
    CarregaDados(-1, bolsaMovimento, -1);
    minimiza(false);
}

// Accepts three starting points. A link of 1 or more supplies the bag row and the reaction by
// itself; a bag row with -1 for the others begins a new reaction; three times -1 empties the
// window. After a save all three come from the members, and for a new reaction the link is still
// -1 while the reaction already has its number.
void frmBolReacao::CarregaDados(int codLink, int codBMBE, int codReacao)
{
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    if (codLink >= 1) {
        const RecordsetPtr link = db->openRecordset(
            QStringLiteral("SELECT L.BOLSA_MOVIMENTO_BOLSA_ESTOQUE, L.BOLSA_MOV_REACAO_TRA FROM "
                           "B_MOV_R_TRA_B_MOV_B_EST L WHERE L.CODIGO=?"),
            {codLink});
        // When the link row is found its values replace the arguments. Otherwise the bag row and
        // the reaction that were passed in remain in force.
        if (link && !link->Eof()) {
            codBMBE = link->value(0).toInt();
            codReacao = link->value(1).toInt();
        }
    }
    mLink = codLink;
    mBMBE = codBMBE;
    mReacao = codReacao;

    // The reads form a chain: the bag row gives the component and the document, and these give the
    // rest. Without a bag row both become -1 and the following queries run with that number
    // instead of the previous bag's.
    const RecordsetPtr bolsa = db->openRecordset(kBolsa, {mBMBE});
    const bool temBolsa = bolsa && !bolsa->Eof();
    mEstoque = temBolsa ? bolsa->value(QStringLiteral("BOLSA_ESTOQUE")).toInt() : -1;
    mMovimento = temBolsa ? bolsa->value(QStringLiteral("BOLSA_MOVIMENTO")).toInt() : -1;
    // Kept as a variant because null is what says "no pool" here; Salvar and grava test isNull,
    // not a number.
    mPool = temBolsa ? bolsa->value(QStringLiteral("POOL")) : QVariant();
    const RecordsetPtr mov = db->openRecordset(kMovimento, {mMovimento});
    const RecordsetPtr comp = db->openRecordset(kComponente, {mEstoque, mEstoque});
    const RecordsetPtr reacao = mReacao > 0 ? db->openRecordset(
                                                  QStringLiteral("SELECT * FROM BOLSA_MOV_REACAO_TRA WHERE CODIGO=?"),
                                                  {mReacao})
                                            : RecordsetPtr();

    // A new reaction offers only the types not yet recorded on the component.
    if (mReacao < 1 && mEstoque > 0)
        datReacao->setSqlWhere(QStringLiteral("NOT CODIGO IN (SELECT BM_BE.REACAO_TRANSFUSIONAL FROM "
                                              "BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE WHERE BM_BE.BOLSA_ESTOQUE=? AND "
                                              "BM_BE.REACAO_TRANSFUSIONAL IS NOT NULL)"),
                               {mEstoque});
    else
        datReacao->setSqlWhere(QString());
    // The filter has just changed, so the list must be read again before dcbMotivo receives its
    // value further down. With the old list, a recorded reaction might be missing from it. For an
    // existing reaction the filter is empty, because its own type would be among those excluded.
    datReacao->Refresh();
    datReceptor->Refresh();

    // Held in a member so that the recordset lives as long as the grid shows it, not just until
    // the end of this method.
    mReacoes = db->openRecordset(kReacoes, {mEstoque});
    axgReacoes->setRecordset(mReacoes);
    axgReacoes->setDAO(true);

    const QVariant data = mov && !mov->Eof() ? mov->value(QStringLiteral("DATA")) : QVariant();
    txtData->setText(TextoData(data));
    Text1->setText(mMovimento > 0 ? QString::number(mMovimento) : QString());
    txtCampo[0]->setText(mPool.isNull() ? QString() : mPool.toString());
    dcbCampo[0]->setBoundText(mov && !mov->Eof() ? mov->value(QStringLiteral("RECEPTOR")) : QVariant());
    dcbCampo[1]->setBoundText(mov && !mov->Eof() ? mov->value(QStringLiteral("AGENCIA")) : QVariant());
    txtCampo[3]->setText(texto(comp, "ETIQUETA_BOLSA"));
    txtCampo[5]->setText(texto(comp, "DESCRICAO"));
    const QVariant venc = comp && !comp->Eof() ? comp->value(QStringLiteral("VENCIMENTO")) : QVariant();
    txtCampo[4]->setText(TextoData(venc));
    dcbMotivo->setBoundText(reacao && !reacao->Eof() ? reacao->value(QStringLiteral("REACAO_TRANSFUSIONAL"))
                                                     : QVariant());
    // Without a recorded reaction the combo is left with nothing selected, so that the user has to
    // choose instead of saving whatever was there before.
    if (!reacao || reacao->Eof())
        dcbMotivo->setCurrentIndex(-1);
    // The stored value is kept apart from the one shown. A bag without a reaction employee
    // displays the logged-in one, while funcionario stays null for the comparison at saving.
    const QVariant funcionario = temBolsa ? bolsa->value(QStringLiteral("FUNCIONARIO_REACAO")) : QVariant();
    dcbFuncionario->setBoundText(funcionario.isNull() ? QVariant(gFuncionario) : funcionario);
    dcbResultadosReceptor[2]->setBoundText(mov && !mov->Eof() ? mov->value(QStringLiteral("PAI")) : QVariant());
    dcbResultadosReceptor[1]->setBoundText(mov && !mov->Eof() ? mov->value(QStringLiteral("COOMBS_DIRETA"))
                                                              : QVariant());
    // What the save compares with what is stored then: it writes only what
    // was changed here.
    mLido.pai = mov && !mov->Eof() ? mov->value(QStringLiteral("PAI")) : QVariant();
    mLido.coombs = mov && !mov->Eof() ? mov->value(QStringLiteral("COOMBS_DIRETA")) : QVariant();
    // The reaction type is stored in two places, in the reaction's own row and in the bag's row.
    // Each copy gets its own loaded value, since grava guards the two rows separately.
    mLido.reacao = reacao && !reacao->Eof() ? reacao->value(QStringLiteral("REACAO_TRANSFUSIONAL")) : QVariant();
    mLido.reacaoDaBolsa = temBolsa ? bolsa->value(QStringLiteral("REACAO_TRANSFUSIONAL")) : QVariant();
    // The value is the stored one and not the suggestion on screen. On a first reaction the change
    // from null to the logged-in employee is therefore seen as a change and written.
    mLido.funcionario = funcionario;
    // Not shown in the window. It is kept for ValidaDados, since the PAI rule also depends on it.
    mAAC = texto(mov, "AUTO_ANTICORPO");
    AtualizaMenu();
}

// An existing link can be saved, and so can a bag row without a link. The second case also covers
// a reaction just saved, whose mLink is still -1: it stays open to correction, and mReacao tells
// grava that it is no longer new.
bool frmBolReacao::podeSalvar() const
{
    return (mLink > 0) || (mLink < 0 && mBMBE > 0);
}

// The frame's commands are shared by its child windows, so they are set again whenever this one
// comes to the front.
void frmBolReacao::aoAtivar()
{
    AtualizaMenu();
}

// The frame first applies the permissions of the key, and the save command is then set by the
// state of this window. The order matters, as the later call decides.
void frmBolReacao::AtualizaMenu()
{
    FrameServices *frame = FrameServices::instance();
    // Only the active child sets the frame's commands.
    auto *moldura = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!frame || !moldura || !moldura->mdiArea() || moldura->mdiArea()->activeSubWindow() != moldura)
        return;
    frame->PermissaoMenuBotoes(kChave);
    const bool ativo = podeSalvar();
    HabilitaComando(QStringLiteral("mnuArqSalvar"), QStringLiteral("botSalvar"), ativo);
}

// Checks what can be judged without the database: a reaction must be chosen, and PAI, Coombs and
// the loaded auto-antibody must agree. The first failure is shown and ends the check.
bool frmBolReacao::ValidaDados()
{
    if (dcbMotivo->BoundText().toInt() <= 0) {
        aviso(QStringLiteral("Reação não selecionada!"), QMessageBox::Critical);
        return false;
    }
    // The document must stay savable in the transfusion window, which holds
    // PAI and CD to the rule of a transfusion with a reaction.
    const QString falha = ConsistenciaPAI(dcbResultadosReceptor[2]->BoundText().toString(),
                                          dcbResultadosReceptor[1]->BoundText().toString(), mAAC, true);
    // ConsistenciaPAI answers with the text of the problem, and an empty text means that the
    // values agree.
    if (!falha.isEmpty()) {
        aviso(falha, QMessageBox::Critical);
        return false;
    }
    return true;
}

// Does the asking and the checking; the writing is left to grava. All questions come before the
// transaction, so no row stays locked while a message waits for an answer.
void frmBolReacao::Salvar()
{
    if (!podeSalvar())
        return;
    if (!gPermissao || !gPermissao->Verifica(kChave, {QStringLiteral("A")})) {
        aviso(QStringLiteral("Você não tem permissão para gravar reações transfusionais!"), QMessageBox::Critical);
        return;
    }
    if (!ValidaDados())
        return;
    // For a pool the save reaches bags that are not on screen, hence the confirmation with No as
    // its default.
    if (!mPool.isNull()
        && aviso(QStringLiteral("A bolsa pertence ao Pool nº ") + mPool.toString() + QStringLiteral(" de ")
                     + txtCampo[5]->text() + QStringLiteral("\nConfirma a Reação para todas as bolsas deste Pool?"),
                 QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes) {
        aviso(QStringLiteral("Gravação cancelada pelo usuário!"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString erro;
    // grava puts the new number in mReacao before the commit. If the save fails, that row does not
    // exist, and keeping its number would make the next attempt treat the reaction as an existing
    // one. The earlier value is therefore put back.
    const int anterior = mReacao;
    const bool ok = grava(&erro);
    // Restored before the result is examined, so that both the error message and the reload run
    // with the normal cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        mReacao = anterior;
        aviso(erro);
        return;
    }
    // Besides refreshing the window, this renews mLido. Without it a second save would compare
    // with the values from before the first and take its own change for another workstation's.
    CarregaDados(mLink, mBMBE, mReacao);
}

// Writes in a fixed order: locks the bag row, creates or corrects the reaction, updates the
// document, then the bag, and last the pool and the links. Every way out with false after the
// transaction has opened rolls it back and leaves the reason in erro.
bool frmBolReacao::grava(QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    if (!db || !db->BeginTrans()) {
        *erro = db ? db->lastError() : QStringLiteral("Sem conexão com o banco de dados.");
        return false;
    }
    // The database's message is read before the rollback, which could replace it. Callers with
    // nothing to add pass an empty text, and the message then stands alone.
    const auto falha = [db, erro](const QString &texto) {
        *erro = ConflitoGravacao::texto(texto + db->lastError());
        db->RollbackTrans();
        return false;
    };
    const int tipo = dcbMotivo->BoundText().toInt();
    const QVariant funcionario = dcbFuncionario->BoundText();
    const bool nova = mReacao < 1;
    // Re-read inside the transaction: the bag row must still be what was
    // loaded, and a new reaction needs the bag still transfused.
    const RecordsetPtr bolsa = db->openRecordset(kBolsa + QStringLiteral(" WITH LOCK"), {mBMBE});
    // A null recordset means the read or the lock failed, and the database's own message is used.
    // An empty one means that the row was deleted after the window loaded it.
    if (!bolsa || bolsa->Eof())
        return falha(bolsa ? QStringLiteral("A bolsa da reação não existe mais!") : QString());
    if (nova) {
        clsBolsa situacao(db);
        // Novo made the same test when the bag was typed, but time has passed since then. It is
        // repeated with the component number now that the bag row is locked. The refusal has its
        // own text, so it does not go through falha, which would add the database's last message.
        if (!situacao.MatchReacaoTransfusional(QString::number(mEstoque))) {
            *erro = situacao.msgErro();
            db->RollbackTrans();
            return false;
        }
        bool lido = false;
        // The number is drawn first because the link rows inserted below need it. A Firebird
        // generator is not rolled back, so a failed save leaves a gap in the numbering.
        const int codigo = db->scalar(QStringLiteral("SELECT GEN_ID(BOL_MOV_REA_TRA_CODIGO_GEN, 1) FROM RDB$DATABASE"),
                                      {}, &lido)
                               .toInt();
        // lido tells a failed read from a value. Without the test, a failure would turn into 0 and
        // be inserted as a code.
        if (!lido || !db->Execute(QStringLiteral("INSERT INTO BOLSA_MOV_REACAO_TRA (CODIGO, BOLSA_MOVIMENTO, "
                                                 "REACAO_TRANSFUSIONAL) VALUES (?, ?, ?)"),
                                  {codigo, mMovimento, tipo}))
            return falha(QString());
        // From here on the links can refer to the new row; Salvar takes the number back if the
        // save does not complete.
        mReacao = codigo;
    }
    // Each row written only where changed here, and never over what another
    // workstation stored since the window loaded it.
    const auto escreve = [&](GuardaDoLido::Escrita &escrita) {
        // Gravada lets the save go on. The other results end it: Alterada and Inexistente leave
        // the switch for the rollback below, while Falhou returns through falha, which has already
        // rolled back.
        switch (escrita.grava(*db, erro)) {
        case GuardaDoLido::Escrita::Gravada: return true;
        case GuardaDoLido::Escrita::Alterada: break;
        case GuardaDoLido::Escrita::Inexistente:
            *erro = QStringLiteral("A bolsa da reação não existe mais!");
            break;
        case GuardaDoLido::Escrita::Falhou: return falha(QString());
        }
        db->RollbackTrans();
        return false;
    };
    // A new reaction was inserted above with its type, so only an existing one has a row to
    // compare and correct.
    if (!nova) {
        GuardaDoLido::Escrita registro(QStringLiteral("BOLSA_MOV_REACAO_TRA"), QStringLiteral("CODIGO"), mReacao);
        registro.poe(QStringLiteral("REACAO_TRANSFUSIONAL"), mLido.reacao, tipo, QStringLiteral("Reação transfusional"));
        if (!escreve(registro))
            return false;
    }
    // PAI and Coombs belong to the document and not to the bag, so a change made here holds for
    // every bag of that transfusion.
    GuardaDoLido::Escrita documento(QStringLiteral("BOLSA_MOVIMENTO"), QStringLiteral("CODIGO"), mMovimento);
    documento.poe(QStringLiteral("PAI"), mLido.pai, dcbResultadosReceptor[2]->BoundText(), QStringLiteral("PAI"));
    documento.poe(QStringLiteral("COOMBS_DIRETA"), mLido.coombs, dcbResultadosReceptor[1]->BoundText(),
                  QStringLiteral("Coombs Direto (CD)"));
    if (!escreve(documento))
        return false;
    GuardaDoLido::Escrita linha(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), QStringLiteral("CODIGO"), mBMBE);
    linha.poe(QStringLiteral("REACAO_TRANSFUSIONAL"), mLido.reacaoDaBolsa, tipo, QStringLiteral("Reação transfusional"));
    linha.poe(QStringLiteral("FUNCIONARIO_REACAO"), mLido.funcionario, funcionario,
              QStringLiteral("Funcionário responsável"));
    // Tells whether the other bags of the pool must follow. If the user corrected nothing but the
    // PAI, the bag's row has no change and the pool's rows are left as they are.
    const bool linhaMudou = linha.mudou();
    if (!escreve(linha))
        return false;
    // A pool's bags are the rows of its number in this document only: a
    // discard copies the number into rows of its own. They follow the bag's.
    if (!mPool.isNull()) {
        // The bag's own row is left out because it was written above under the guard. For a pool
        // of five bags this statement reaches the other four.
        if (linhaMudou
            && !db->Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET REACAO_TRANSFUSIONAL=?, "
                                           "FUNCIONARIO_REACAO=? WHERE POOL=? AND BOLSA_MOVIMENTO=? AND CODIGO<>?"),
                            {tipo, funcionario, mPool, mMovimento, mBMBE}))
            return falha(QStringLiteral("Erro ao definir reação para as bolsas do pool ") + mPool.toString()
                         + QStringLiteral(": "));
        // Here the bag's own row is not excluded: the same pool of five receives five links to the
        // one reaction. On a correction nothing is inserted, as the links were made when the
        // reaction was new.
        if (nova && !db->Execute(QStringLiteral("INSERT INTO B_MOV_R_TRA_B_MOV_B_EST (BOLSA_MOV_REACAO_TRA, "
                                                "BOLSA_MOVIMENTO_BOLSA_ESTOQUE) SELECT ?, CODIGO FROM "
                                                "BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE POOL=? AND BOLSA_MOVIMENTO=?"),
                                 {mReacao, mPool, mMovimento}))
            return falha(QStringLiteral("Erro ao inserir reação para as bolsas do pool ") + mPool.toString()
                         + QStringLiteral(": "));
    } else if (nova && !db->Execute(QStringLiteral("INSERT INTO B_MOV_R_TRA_B_MOV_B_EST (BOLSA_MOV_REACAO_TRA, "
                                                   "BOLSA_MOVIMENTO_BOLSA_ESTOQUE) VALUES (?, ?)"),
                                    {mReacao, mBMBE})) {
        // Reached when a new reaction on a bag without a pool could not get its single link; the
        // whole save is undone, since Abrir finds reactions through the links.
        return falha(QString());
    }
    // A refused commit is treated like a failed statement: message first, then rollback, and
    // Salvar restores mReacao.
    if (!db->CommitTrans())
        return falha(QString());
    return true;
}

// Searches the reactions of this unit and loads the chosen one by its link row; the bag row and
// the reaction follow from it. When nothing is chosen the window keeps what it had.
void frmBolReacao::Abrir()
{
    minimiza(true);
    {
        // The inner block ends the dialog's life before the window is restored at the end of the
        // method.
        frmSearch dlg(this);
        dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + windowTitle());
        dlg.ColWidth(1, 80);
        const int link = dlg.escolheRegistro(kPesquisa + QString::number(int(gUnidade)),
                                             QStringLiteral("Não foi possível montar pesquisa!"), mUltimaChave,
                                             mUltimoCampo);
        if (link > 0)
            CarregaDados(link, -1, -1);
    }
    minimiza(false);
}
