/*
 * Registers and undoes the return of a transfused bag through one window built around a single row
 * of BOLSA_MOVIMENTO_BOLSA_ESTOQUE. Novo and Abrir find the row, and CarregaDados turns it into
 * the shared state (mLinha, mBolsa, mMovimento, mPool, mPendente) that the other methods read.
 * Salvar accepts a row still pending and Excluir one already recorded, so mPendente decides which
 * of the two can run. Both write inside a transaction they open themselves, roll it back on any
 * error text, and afterwards call CarregaDados so that the state and the menu follow the database.
 */
#include "transfusion/frmBolDevTransfusao.h"
#include "session/ConflitoGravacao.h"

#include "transfusion/Inutilizacao.h"

#include "controls/CaixaMascarada.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "release/RetiradaBolsa.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

const QString frmBolDevTransfusao::caption = QStringLiteral("Devolução da Transfusão");

namespace {

// The same key names the window's permission, the frame's menu update and the check made again in
// Salvar, so the three must change together.
const QString chave = QStringLiteral("mnuDadLibDevTransfusao");

// The first arm finds a bag that came from a donation, the second one that came from a loan, whose
// label is in BOLSA_EMPRESTIMO. The inner joins empty the arm that does not apply. Both arms end
// in a parameter for the same bag, so the number has to be bound twice. CarregaDados reads the
// columns by position: label, description, expiry.
const QString sqlComponente = QStringLiteral(
    "SELECT COLETA.ETIQUETA_BOLSA, COMPONENTE_SANGUINEO.DESCRICAO || ' [' || BOLSA_ESTOQUE.CODIGO || ']' AS DESCRICAO, "
    "BOLSA_ESTOQUE.VENCIMENTO FROM BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
    "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO INNER JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
    "LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO WHERE BOLSA_ESTOQUE.CODIGO=? "
    "UNION SELECT BOLSA_EMPRESTIMO.ETIQUETA_BOLSA, COMPONENTE_SANGUINEO.DESCRICAO, BOLSA_ESTOQUE.VENCIMENTO "
    "FROM BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO WHERE BOLSA_ESTOQUE.CODIGO=?");

} // namespace

// Builds the controls, lays them out, ties the combos to their sources and finishes with an empty
// window. The order matters at the end: CarregaDados writes into the controls and sets bound
// values in the combos, so it comes after the sources have been filled.
frmBolDevTransfusao::frmBolDevTransfusao(QWidget *parent)
    : DataWindow(parent)
    , txtData(new QLineEdit(this))
    , Text1(new QLineEdit(this))
    , txtDataDevolucao(new QLineEdit(this))
    , dcbMotivoInutilizacao(new DataCombo(this))
    , dcbFuncionario(new DataCombo(this))
    , datReceptor(new SelectData(this))
    , datAgencia(new SelectData(this))
    , datMotivo(new SelectData(this))
    , datFuncionario(new SelectData(this))
{
    setObjectName(QStringLiteral("frmBolDevTransfusao"));
    setWindowTitle(caption);
    setChavePermissao(chave);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir});
    setEnterAvanca(true);

    txtData->setObjectName(QStringLiteral("txtData"));
    Text1->setObjectName(QStringLiteral("Text1"));
    for (QLineEdit *c : {txtData, Text1})
        c->setReadOnly(true);
    // Index 2 is skipped, so txtCampo[2] keeps the null pointer given in the header. Code that
    // walks the whole array has to allow for it.
    for (int i : {0, 1, 3, 4, 5}) {
        txtCampo[i] = new QLineEdit(this);
        txtCampo[i]->setObjectName(QStringLiteral("txtCampo_%1").arg(i));
        txtCampo[i]->setReadOnly(true);
    }
    // Position 0 is the return to stock and position 1 the unfit bag; the rest of the class relies
    // on these indexes. The slot hangs on clicked, which Qt emits for the user's click but not for
    // setChecked, so code that checks an option must update the reason combo itself.
    for (int i = 0; i < 2; ++i) {
        dcbCampo[i] = new DataCombo(this);
        dcbCampo[i]->setObjectName(QStringLiteral("dcbCampo_%1").arg(i));
        dcbCampo[i]->setEnabled(false);
        optTipo[i] = new QRadioButton(i == 0 ? QStringLiteral("Para o estoque") : QStringLiteral("SEM condição de uso"),
                                      this);
        optTipo[i]->setObjectName(QStringLiteral("optTipo_%1").arg(i));
        connect(optTipo[i], &QRadioButton::clicked, this, &frmBolDevTransfusao::optTipo_Click);
    }
    txtDataDevolucao->setObjectName(QStringLiteral("txtDataDevolucao"));
    CaixaMascarada::aplica(txtDataDevolucao, CaixaMascarada::Data);
    dcbMotivoInutilizacao->setObjectName(QStringLiteral("dcbMotivoInutilizacao"));
    dcbFuncionario->setObjectName(QStringLiteral("dcbFuncionario"));
    // The employee is shown but cannot be chosen: Salvar writes gFuncionario, not what this combo
    // holds.
    dcbFuncionario->setEnabled(false);

    auto *transfusao = new QGroupBox(QStringLiteral("Dados da Transfusão"), this);
    auto *gt = new QGridLayout(transfusao);
    // Each logical row takes two grid rows, the label above its control. For linha 2 the label
    // goes to grid row 4 and the control to row 5, so logical rows never overlap.
    const auto par = [](QGridLayout *g, QWidget *dono, const QString &rotulo, QWidget *w, int linha, int coluna,
                        int largura = 1) {
        g->addWidget(new QLabel(rotulo, dono), linha * 2, coluna, 1, largura);
        g->addWidget(w, linha * 2 + 1, coluna, 1, largura);
    };
    par(gt, transfusao, QStringLiteral("Data"), txtData, 0, 0);
    par(gt, transfusao, QStringLiteral("Documento"), Text1, 0, 1);
    par(gt, transfusao, QStringLiteral("Nº do Pool"), txtCampo[0], 0, 2);
    par(gt, transfusao, QStringLiteral("Receptor"), dcbCampo[0], 1, 0, 2);
    par(gt, transfusao, QStringLiteral("Agência Transfusional"), dcbCampo[1], 1, 2);
    par(gt, transfusao, QStringLiteral("Componente sanguíneo [código]"), txtCampo[5], 2, 0, 2);
    par(gt, transfusao, QStringLiteral("Etiqueta Bolsa"), txtCampo[3], 2, 2);
    par(gt, transfusao, QStringLiteral("Vencimento"), txtCampo[4], 3, 0);
    par(gt, transfusao, QStringLiteral("Volume (mL)"), txtCampo[1], 3, 1);
    auto *tipo = new QGroupBox(QStringLiteral("Tipo de devolução"), this);
    auto *vt = new QVBoxLayout(tipo);
    vt->addWidget(optTipo[0]);
    vt->addWidget(optTipo[1]);
    auto *devolucao = new QGridLayout;
    par(devolucao, this, QStringLiteral("Data"), txtDataDevolucao, 0, 0);
    par(devolucao, this, QStringLiteral("Motivo da inutilização"), dcbMotivoInutilizacao, 0, 1);
    par(devolucao, this, QStringLiteral("Funcionário responsável"), dcbFuncionario, 1, 0, 2);
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(transfusao);
    raiz->addWidget(tipo);
    raiz->addLayout(devolucao);

    // The sources receive the connection here and are read by the Refresh loop further down, once
    // their SQL and order are set.
    DbConnection *db = ConexaoPrincipal();
    for (SelectData *s : {datReceptor, datAgencia, datMotivo, datFuncionario})
        s->setConexao(db);
    datMotivo->setSqlOrderBy(QStringLiteral("DESCRICAO"));
    // Recipients grow with the years: the one shown is read alone.
    dcbCampo[0]->setCargaSobDemanda(QStringLiteral("RECEPTOR.CODIGO"));
    dcbCampo[0]->setRowSource(datReceptor, QStringLiteral("SELECT CODIGO, NOME FROM RECEPTOR"));
    dcbCampo[0]->setListField(QStringLiteral("NOME"));
    dcbCampo[1]->setRowSource(datAgencia, QStringLiteral("SELECT CODIGO, CODIGO_SHT || '-' || NOME AS DESCRICAO FROM AGENCIA"));
    dcbCampo[1]->setListField(QStringLiteral("DESCRICAO"));
    dcbMotivoInutilizacao->setRowSource(
        datMotivo,
        QStringLiteral("SELECT CODIGO, DESCRICAO || ' - CÓDIGO SHT: ' || CODIGO_SHT AS MOTIVO FROM  MOTIVO_INUTILIZACAO"));
    dcbMotivoInutilizacao->setListField(QStringLiteral("MOTIVO"));
    dcbFuncionario->setRowSource(datFuncionario, QStringLiteral("SELECT CODIGO, NOME AS RESPONSAVEL FROM FUNCIONARIO"));
    dcbFuncionario->setListField(QStringLiteral("RESPONSAVEL"));
    // All four combos are bound by CODIGO, so BoundText gives and takes the key of the row while
    // the list shows its text.
    for (DataCombo *c : {dcbCampo[0], dcbCampo[1], dcbMotivoInutilizacao, dcbFuncionario})
        c->setBoundColumn(QStringLiteral("CODIGO"));
    for (SelectData *s : {datReceptor, datAgencia, datMotivo, datFuncionario})
        s->Refresh();

    // setChecked does not emit clicked, so optTipo_Click does not run here and the reason combo is
    // disabled by hand to match the option.
    optTipo[0]->setChecked(true);
    dcbMotivoInutilizacao->setEnabled(false);
    CarregaDados(-1);
}

// Where a question offers No, No is passed as the default button, so that a careless Enter does
// not confirm a discard or a deletion. Plain notices pass NoButton.
QMessageBox::StandardButton frmBolDevTransfusao::aviso(const QString &texto, QMessageBox::Icon icone,
                                                       QMessageBox::StandardButtons botoes)
{
    return Mensagens::show(this, icone, caption, texto, botoes,
                           botoes.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::NoButton);
}

// The reason can be edited only for an unfit bag. CarregaDados calls this too, after checking the
// option that was stored.
void frmBolDevTransfusao::optTipo_Click()
{
    dcbMotivoInutilizacao->setEnabled(optTipo[1]->isChecked());
}

// Sets the commands in two steps: the frame first applies the general permissions of the key, then
// this window narrows them by its own state. Reversed, the frame's step could undo the narrowing.
void frmBolDevTransfusao::AtualizaMenu()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(chave);
    // Saving needs a loaded row, no return recorded on it and the "A" permission. Deleting is the
    // opposite case, a loaded row whose return is recorded, so the two buttons are not offered
    // together by this state.
    const bool salva = mLinha > 0 && mPendente && gPermissao && gPermissao->Verifica(chave, {QStringLiteral("A")});
    HabilitaItem(QStringLiteral("mnuArqSalvar"), salva);
    HabilitaBotao(QStringLiteral("botSalvar"), salva);
    HabilitaBotao(QStringLiteral("botExcluir"), mLinha > 0 && !mPendente);
}

// --- loading

void frmBolDevTransfusao::CarregaDados(int codigo)
{
    // The state goes back to "nothing loaded, pending" before any read, so a missing row or a
    // failed query cannot leave the bag, document or pool of the previous row behind.
    mLinha = codigo;
    mBolsa = -1;
    mMovimento = -1;
    mPool = -1;
    mPendente = true;
    DbConnection *db = ConexaoPrincipal();
    RecordsetPtr linha;
    if (db && codigo > 0)
        linha = db->openRecordset(
            QStringLiteral("SELECT CODIGO, BOLSA_ESTOQUE, BOLSA_MOVIMENTO, DATA_DEVOLUCAO, TIPO_DEVOLUCAO, "
                           "MOTIVO_DEVOLUCAO, POOL, FUNCIONARIO_DEVOLUCAO, VOLUME_FINAL FROM "
                           "BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?"),
            {codigo});
    // A null recordset (no connection, no code or a failed read) and an empty one are treated
    // alike: mLinha becomes -1, which keeps Salvar and Excluir from running.
    const bool tem = linha && linha->RecordCount() > 0;
    if (tem)
        linha->MoveFirst();
    else
        mLinha = -1;
    // Gives a null value when there is no row, which lets the assignments below also clear the
    // window without a separate branch.
    const auto v = [&](const char *c) { return tem ? linha->value(QLatin1String(c)) : QVariant(); };
    // The logged-in employee is what a pending return suggests; a recorded return replaces it with
    // the one stored.
    QVariant funcionario = gFuncionario > 0 ? QVariant(gFuncionario) : QVariant();
    if (tem) {
        mBolsa = v("BOLSA_ESTOQUE").toInt();
        mMovimento = v("BOLSA_MOVIMENTO").toInt();
        // No pool is held as -1, and the later tests ask for mPool > 0. The value is read as 64
        // bits, the width of the member.
        mPool = v("POOL").isNull() ? -1 : v("POOL").toLongLong();
        // Salvar stores -1 for unfit and 0 for stock, so a negative value selects option 1. A null
        // type means no return yet and leaves the option as it was in the window.
        if (!v("TIPO_DEVOLUCAO").isNull()) {
            optTipo[v("TIPO_DEVOLUCAO").toInt() < 0 ? 1 : 0]->setChecked(true);
            optTipo_Click();
        }
        // The employee column, not the date, tells whether the return is recorded. Salvar
        // therefore refuses to write without an employee, and Excluir clears that column.
        mPendente = v("FUNCIONARIO_DEVOLUCAO").isNull();
        if (!mPendente)
            funcionario = v("FUNCIONARIO_DEVOLUCAO");
    }
    // A row without a return date gets today's date as a suggestion, in the same dd/MM/yyyy form
    // that ValidaDados and Salvar parse.
    txtDataDevolucao->setText(v("DATA_DEVOLUCAO").isNull() ? QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                           : TextoData(v("DATA_DEVOLUCAO")));
    dcbMotivoInutilizacao->setBoundText(v("MOTIVO_DEVOLUCAO"));
    dcbFuncionario->setBoundText(funcionario);
    txtCampo[0]->setText(mPool > 0 ? QString::number(mPool) : QString());
    // QString::number writes a point, which is exchanged for the decimal comma: 250.5 is shown as
    // "250,5", and a null volume as an empty box rather than 0.
    txtCampo[1]->setText(v("VOLUME_FINAL").isNull() ? QString()
                                                    : QString::number(v("VOLUME_FINAL").toDouble()).replace(
                                                          QLatin1Char('.'), QLatin1Char(',')));

    RecordsetPtr mov = db && mMovimento > 0
                           ? db->openRecordset(QStringLiteral("SELECT CODIGO, DATA, RECEPTOR, AGENCIA, SISTEMA FROM "
                                                              "BOLSA_MOVIMENTO WHERE CODIGO=?"),
                                               {mMovimento})
                           : RecordsetPtr();
    const bool temMov = mov && mov->RecordCount() > 0;
    if (temMov)
        mov->MoveFirst();
    // The columns are taken by position from the SELECT above: 0 document, 1 date, 2 recipient, 3
    // agency. A change in that list has to be carried to these indexes.
    Text1->setText(temMov ? mov->value(0).toString() : QString());
    txtData->setText(temMov ? TextoData(mov->value(1)) : QString());
    dcbCampo[0]->setBoundText(temMov ? mov->value(2) : QVariant());
    dcbCampo[1]->setBoundText(temMov ? mov->value(3) : QVariant());

    // mBolsa is given twice, once for each arm of the union.
    RecordsetPtr comp = db && mBolsa > 0 ? db->openRecordset(sqlComponente, {mBolsa, mBolsa}) : RecordsetPtr();
    const bool temComp = comp && comp->RecordCount() > 0;
    if (temComp)
        comp->MoveFirst();
    txtCampo[3]->setText(temComp ? comp->value(0).toString() : QString());
    txtCampo[5]->setText(temComp ? comp->value(1).toString() : QString());
    txtCampo[4]->setText(temComp ? TextoData(comp->value(2)) : QString());
    // Comes last because the commands depend on mLinha and mPendente, which are settled only now.
    AtualizaMenu();
}

// The callback accepts a bag when MatchDevolucaoTransfusao does and keeps its MovimentoCodigo,
// which CarregaDados then uses as the key of the bag's row, not as the document number. If no bag
// is accepted, linha is still -1 and the window comes back empty.
void frmBolDevTransfusao::Novo()
{
    showMinimized();
    int linha = -1;
    PedeBolsa(
        this, caption,
        [&](clsBolsa &bolsa, const QString &codigo) {
            if (!bolsa.MatchDevolucaoTransfusao(codigo))
                return false;
            linha = bolsa.MovimentoCodigo();
            return true;
        },
        true);
    CarregaDados(linha);
    showNormal();
}

// Offers rows that already have a return date, which is how a recorded return is reached for
// viewing or deletion. The search key and field live in members, so they are at hand for the next
// search. A result of 0 or less leaves the loaded row untouched.
void frmBolDevTransfusao::Abrir()
{
    showMinimized();
    frmSearch pesquisa(this);
    pesquisa.setWindowTitle(QStringLiteral("Pesquisa de ") + caption);
    pesquisa.ColWidth(1, 80);
    pesquisa.bKeysALL = false;
    const int escolhido = pesquisa.escolheRegistro(
        QStringLiteral("SELECT BM_BE.CODIGO, COLETA.ETIQUETA_BOLSA AS \"Nº Etiqueta Bolsa\", COMPONENTE_SANGUINEO.DESCRICAO "
                       "AS \"Componente sanguíneo\", BOLSA_ESTOQUE.CODIGO AS \"Código componente\", BM_BE.POOL AS \"Pool\" "
                       "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE INNER JOIN BOLSA_MOVIMENTO ON "
                       "BOLSA_MOVIMENTO.CODIGO=BM_BE.BOLSA_MOVIMENTO INNER JOIN DESTINO ON "
                       "DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO INNER JOIN BOLSA_ESTOQUE ON "
                       "BOLSA_ESTOQUE.CODIGO=BM_BE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
                       "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO INNER JOIN COLETA ON "
                       "COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO WHERE NOT BM_BE.DATA_DEVOLUCAO IS NULL "),
        QStringLiteral("Não foi possível montar pesquisa!"), mChavePesquisa, mCampoPesquisa);
    if (escolhido > 0)
        CarregaDados(escolhido);
    showNormal();
}

// --- checks and saving

bool frmBolDevTransfusao::ValidaDados()
{
    // Qt checks the calendar as well as the pattern: 31/02/2024 matches dd/MM/yyyy but gives an
    // invalid date and is refused.
    if (!QDate::fromString(txtDataDevolucao->text().trimmed(), QStringLiteral("dd/MM/yyyy")).isValid()) {
        aviso(QStringLiteral("Data da devolução inválida!"), QMessageBox::Critical);
        return false;
    }
    // An empty choice converts to 0 and is refused, but only for an unfit bag, since the discard
    // written with that return needs its reason.
    if (optTipo[1]->isChecked() && dcbMotivoInutilizacao->BoundText().toInt() <= 0) {
        aviso(QStringLiteral("Motivo da inutilização não pode ser vazio!"), QMessageBox::Critical);
        return false;
    }
    return true;
}

void frmBolDevTransfusao::Salvar()
{
    DbConnection *db = ConexaoPrincipal();
    // Repeats the conditions of the button, because the method is public and can be reached
    // without it. A return already recorded is left alone in silence.
    if (!db || mLinha <= 0 || !mPendente)
        return;
    // The permission is asked again at the moment of writing instead of relying on the state the
    // menu had when it was last updated.
    if (!gPermissao || !gPermissao->Verifica(chave, {QStringLiteral("A")})) {
        aviso(QStringLiteral("O usuário não tem permissão para gravar a devolução!"));
        return;
    }
    // The employee is what marks a return as recorded: without one the same
    // return (and its discard) could be saved twice.
    if (gFuncionario <= 0) {
        aviso(QStringLiteral("O usuário não está cadastrado como funcionário: a devolução não pode ser gravada!"));
        return;
    }
    if (!ValidaDados())
        return;

    // Every question first: the return and its discard are written together
    // or not at all.
    const bool semCondicao = optTipo[1]->isChecked();
    // Both questions end with the same notice when refused. No transaction is open yet, so
    // returning here leaves nothing to undo.
    const QString cancelada = QStringLiteral("Operação de Devolução Cancelada!");
    if (mPool > 0
        && aviso(QStringLiteral("A bolsa pertence ao Pool nº ") + QString::number(mPool) + QStringLiteral(" de ")
                     + txtCampo[5]->text() + QStringLiteral("\nConfirma a Devolução para todas as bolsas deste Pool?"),
                 QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes) {
        aviso(cancelada);
        return;
    }
    if (semCondicao
        && aviso(QStringLiteral("A bolsa será INUTILIZADA com o seguinte motivo:\n") + dcbMotivoInutilizacao->currentText()
                     + QStringLiteral("\n\nConfirma a inutilização ? "),
                 QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes) {
        aviso(cancelada);
        return;
    }

    const QDate data = QDate::fromString(txtDataDevolucao->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
    // The sign is what CarregaDados reads back: -1 for unfit, 0 for stock.
    const int tipo = semCondicao ? -1 : 0;
    // Without a chosen reason a null is bound instead of 0, which would be a code. For the pool's
    // other rows the null makes COALESCE keep the reason each already has.
    const QVariant motivo = dcbMotivoInutilizacao->BoundText().toInt() > 0 ? dcbMotivoInutilizacao->BoundText() : QVariant();
    CursorEspera espera;
    if (!db->BeginTrans()) {
        aviso(db->lastError());
        return;
    }
    QString erro;
    // Works on the connection whose transaction was just opened, so its writes are committed or
    // undone together with the return.
    Inutilizacao inu(*db);
    // Receives the number of rows the first UPDATE changed. 1 means this window made the return; 0
    // means the row no longer met the conditions, which is not a database error and gets its own
    // text.
    int linhas = 0;
    // Only a row still unreturned is written: of two workstations returning
    // one bag, the second writes nothing and is refused.
    if (!db->Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_DEVOLUCAO=?, TIPO_DEVOLUCAO=?, "
                                    "MOTIVO_DEVOLUCAO=?, FUNCIONARIO_DEVOLUCAO=? WHERE CODIGO=? AND DATA_DEVOLUCAO IS NULL "
                                    "AND FUNCIONARIO_DEVOLUCAO IS NULL"),
                     {data, tipo, motivo, gFuncionario, mLinha}, &linhas))
        erro = db->lastError();
    else if (linhas != 1)
        erro = QStringLiteral("A devolução desta bolsa já foi registrada por outra estação de trabalho!");
    // The pool's other rows in this document only (discards copy the pool
    // number), with the date typed.
    if (erro.isEmpty() && mPool > 0
        && !db->Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_DEVOLUCAO=?, TIPO_DEVOLUCAO=?, "
                                       "MOTIVO_DEVOLUCAO=COALESCE(?, MOTIVO_DEVOLUCAO), FUNCIONARIO_DEVOLUCAO=? WHERE POOL=? "
                                       "AND BOLSA_MOVIMENTO=? AND NOT CODIGO=? AND DATA_DEVOLUCAO IS NULL"),
                        {data, tipo, motivo, gFuncionario, mPool, mMovimento, mLinha}))
        erro = QStringLiteral("Não foi possível gravar a devolução das bolsas do Pool!");
    if (erro.isEmpty() && semCondicao) {
        inu.data = data;
        inu.motivo = motivo.toInt();
        inu.funcionario = gFuncionario;
        inu.sistema = gUnidade;
        inu.bolsa = mBolsa;
        inu.pool = mPool;
        inu.todoPool = mPool > 0;
        if (!inu.grava())
            erro = inu.erro();
    }
    // With an error text already set the commit is not tried. If the commit itself fails,
    // lastError is read before the rollback, which could otherwise replace the message.
    if (!erro.isEmpty() || !db->CommitTrans()) {
        if (erro.isEmpty())
            erro = db->lastError();
        db->RollbackTrans();
        aviso(ConflitoGravacao::texto(erro));
        return;
    }
    // Copied because CarregaDados assigns mPool again, while the messages below speak of the pool
    // just saved.
    const qint64 pool = mPool;
    // Reading the row again makes the return appear as recorded: mPendente becomes false, which
    // closes saving and opens deletion.
    CarregaDados(mLinha);
    if (semCondicao) {
        // Runs after the commit, so the sending concerns a discard already stored, and nothing
        // that happens here can undo the return. The bags listed by deixadas are then told to the
        // user.
        Inutilizacao::envia(inu.linhaBolsa(), pool > 0, this);
        if (!inu.deixadas().isEmpty())
            aviso(Inutilizacao::textoDeixadas(pool, inu.deixadas()));
    }
}

// Takes back a recorded return after a confirmation whose default is No. The database work is in
// excluiDevolucao; the transaction, the rollback and the messages stay here.
void frmBolDevTransfusao::Excluir()
{
    DbConnection *db = ConexaoPrincipal();
    if (!db || mLinha <= 0 || mPendente)
        return;
    if (aviso(QStringLiteral("Deseja realmente excluir a DEVOLUÇÃO!"), QMessageBox::Information,
              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Kept for the last notice. excluiDevolucao clears the columns of the return and nothing of
    // the discard, so after an unfit return the user has to be told that the discard remains.
    const bool semCondicao = optTipo[1]->isChecked();
    if (!db->BeginTrans()) {
        aviso(QStringLiteral("Não foi possível excluir a DEVOLUÇÃO!"));
        return;
    }
    // An empty text means success. Any other text, whether a refusal by rule or a failure, leads
    // to the same rollback below.
    QString erro = excluiDevolucao(*db);
    if (erro.isEmpty() && !db->CommitTrans())
        erro = QStringLiteral("Não foi possível excluir a DEVOLUÇÃO!");
    if (!erro.isEmpty()) {
        // The window keeps the return as loaded.
        db->RollbackTrans();
        aviso(erro);
        return;
    }
    CarregaDados(-1);
    if (semCondicao)
        aviso(QStringLiteral("A devolução foi excluída, mas a inutilização da bolsa continua registrada!"));
}

// Works in three steps: lists the rows of the return, has every one judged as a new exit, and only
// then clears them. It neither commits nor rolls back; a text returned halfway counts on the
// caller to undo what was written.
QString frmBolDevTransfusao::excluiDevolucao(DbConnection &db)
{
    const QString falha = QStringLiteral("Não foi possível excluir a DEVOLUÇÃO!");
    // The rows the return wrote: this one and, for a pool member, the pool's
    // rows in this document.
    const RecordsetPtr linhas = db.openRecordset(
        QStringLiteral("SELECT R.CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE R WHERE (R.CODIGO=? OR (R.POOL=? AND "
                       "R.BOLSA_MOVIMENTO=?)) AND R.DATA_DEVOLUCAO IS NOT NULL ORDER BY R.CODIGO"),
        {mLinha, mPool > 0 ? mPool : qint64(-1), mMovimento});
    // A null recordset is a failed read and stops the deletion; going on would clear the return
    // without any row having been judged.
    if (!linhas)
        return falha;
    // Without its return each row takes its bag out again: held and judged
    // as a new exit, on the transfusion's day, for its patient. Once the bag
    // moved on (transfused again, ceded, discarded) the return is what made
    // that movement possible; only the discard an unfit return made stays
    // behind it.
    RetiradaBolsa retirada(db);
    // One refusal is enough to keep the whole return. In a pool of three whose second bag has been
    // transfused again, the loop stops at that bag and none of the three is cleared.
    for (linhas->MoveFirst(); !linhas->Eof(); linhas->MoveNext())
        if (!retirada.julgaLinha(linhas->value(0).toInt(), {}, -1, true))
            return retirada.msgErro();
    // Counts the rows cleared by the UPDATE. Its condition on the employee makes the count 0 when
    // another workstation has already removed the return, and the test below turns that into a
    // refusal.
    int apagadas = 0;
    if (!db.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_DEVOLUCAO=Null, TIPO_DEVOLUCAO=Null, "
                                   "MOTIVO_DEVOLUCAO=Null, FUNCIONARIO_DEVOLUCAO=Null WHERE CODIGO=? AND "
                                   "FUNCIONARIO_DEVOLUCAO IS NOT NULL"),
                    {mLinha}, &apagadas))
        return ConflitoGravacao::texto(db.lastError());
    if (apagadas != 1)
        return QStringLiteral("A DEVOLUÇÃO não foi encontrada: outra estação pode tê-la excluído. Nada foi alterado.");
    // Covers the pool within this document, as the save did. The bag's own row matches again, but
    // it is already clear and setting the nulls twice changes nothing.
    if (mPool > 0
        && !db.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET DATA_DEVOLUCAO=Null, TIPO_DEVOLUCAO=Null, "
                                      "MOTIVO_DEVOLUCAO=Null, FUNCIONARIO_DEVOLUCAO=Null WHERE POOL=? AND "
                                      "BOLSA_MOVIMENTO=?"),
                       {mPool, mMovimento}))
        return ConflitoGravacao::texto(db.lastError());
    return {};
}
