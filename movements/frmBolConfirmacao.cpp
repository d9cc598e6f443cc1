/*
 * Lets the receiving unit mark a transferred bag as received, or take the mark back, one
 * BOLSA_MOVIMENTO_BOLSA_ESTOQUE row at a time. Novo offers the rows still waiting and Abrir those
 * already confirmed; both pass the chosen row code to CarregaMovimento, which fills the window and
 * remembers the mark as read. salva then writes the new mark through a guard that is given that
 * remembered value. mCodigo is -1 while no row is loaded, which also keeps saving off. Both lists
 * depend on mAgencia and mBanco, which the constructor reads once.
 */
#include "movements/frmBolConfirmacao.h"

#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "controls/frmListagem.h"
#include "controls/frmSearch.h"
#include "movements/frmEmpBolCedida.h"
#include "platform/db/DbConnection.h"
#include "platform/db/GuardaDoLido.h"
#include "session/Conexao.h"
#include "session/ConflitoGravacao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// The permission key under which both the menu rights and permite() are looked up.
const QString frmBolConfirmacao::Chave = QStringLiteral("mnuDadEmpConRecebimento");

// Novo and Abrir both show their dialog through this function, so replacing it replaces the modal
// loop for the two of them.
std::function<void(QDialog &)> frmBolConfirmacao::exibeModal = [](QDialog &dlg) { dlg.exec(); };

namespace {

// Only cessions and returns are transfers; a transfusion row waiting for its
// document (a reservation, a pool) is the transfusion window's.
const QString Transferencia = QStringLiteral(
    " INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO AND DESTINO.CODIGO_SHT IN ('02','06') ");

} // namespace

frmBolConfirmacao::frmBolConfirmacao(QWidget *parent)
    : DataWindow(parent)
{
    setObjectName(QStringLiteral("frmBolConfirmacao"));
    setWindowTitle(QStringLiteral("Confirmação de Transferência de Bolsas"));
    setChavePermissao(Chave);
    setEnterAvanca(true);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar});

    // Only slots 3, 4 and 5 get a box. The others stay null, so code that walks txtCampo must name
    // these three.
    for (int i : {3, 4, 5}) {
        txtCampo[size_t(i)] = new QLineEdit(this);
        txtCampo[size_t(i)]->setObjectName(QStringLiteral("txtCampo(%1)").arg(i));
        txtCampo[size_t(i)]->setReadOnly(true);
    }
    chkConfirmacao = new QCheckBox(QStringLiteral("Bolsa recebida"), this);
    chkConfirmacao->setObjectName(QStringLiteral("chkConfirmacao"));
    dcbFuncionario = new DataCombo(this);
    dcbFuncionario->setObjectName(QStringLiteral("dcbFuncionario"));
    // The employee is shown, not chosen: the code comes from the loaded row or from the logged-in
    // user.
    dcbFuncionario->setEnabled(false);

    auto *grade = new QGridLayout(this);
    const std::pair<const char *, QWidget *> campos[] = {
        {"Etiqueta Bolsa", txtCampo[3]},
        {"Componente sanguíneo", txtCampo[5]},
        {"Vencimento", txtCampo[4]},
        {"Funcionário responsável", dcbFuncionario},
    };
    int coluna = 0;
    // Each field takes one column, label in row 0 and box in row 1. The column advances only with
    // the second call, so the two stay aligned.
    for (const auto &[rotulo, w] : campos) {
        grade->addWidget(new QLabel(QString::fromUtf8(rotulo), this), 0, coluna);
        grade->addWidget(w, 1, coluna++);
    }
    grade->addWidget(chkConfirmacao, 2, 0);

    datFuncionario = new SelectData(this);
    datFuncionario->setObjectName(QStringLiteral("datFuncionario"));
    datFuncionario->setConexao(ConexaoPrincipal());
    dcbFuncionario->setRowSource(datFuncionario, QStringLiteral("SELECT CODIGO, NOME AS RESPONSAVEL FROM FUNCIONARIO"));
    dcbFuncionario->setListField(QStringLiteral("RESPONSAVEL"));
    datFuncionario->Refresh();

    // Without a connection or a settings row mAgencia ends as 0, and destinatario() then matches
    // nothing.
    if (DbConnection *db = ConexaoPrincipal())
        mAgencia = db->scalar(QStringLiteral("SELECT AGENCIA FROM CONFIGURACAO WHERE SISTEMA=?"), {int(gUnidade)})
                       .toInt();
    mBanco = frmEmpBolCedida::bancoProprio();
    // Starts with no row loaded: empty boxes, no tick, the logged-in user as employee and saving
    // disabled.
    CarregaMovimento(-1);
}

frmBolConfirmacao::~frmBolConfirmacao() = default;

// Without a permission object the answer is no, so a missing login grants nothing.
bool frmBolConfirmacao::permite(const QString &direito) const
{
    return gPermissao && gPermissao->Verifica(Chave, {direito});
}

// Builds the condition that both lists append after their last AND. With mAgencia 1 and mBanco 57
// it gives BANCO_SANGUE=57, with mAgencia 4 it gives AGENCIA=4, and with 0 it gives 1=0, which
// keeps the statement valid but empty. Only integers are put into the text, so no quoting is
// needed.
QString frmBolConfirmacao::destinatario() const
{
    // A unit without settings is nobody's addressee: it lists nothing.
    if (mAgencia <= 0)
        return QStringLiteral("1=0");
    if (mAgencia == 1)
        return QStringLiteral("BOLSA_MOVIMENTO.BANCO_SANGUE=%1").arg(mBanco);
    return QStringLiteral("BOLSA_MOVIMENTO.AGENCIA=%1").arg(mAgencia);
}

// Joins two halves: bags from the unit's own donations, labelled through COLETA, and bags received
// from elsewhere, labelled through BOLSA_EMPRESTIMO. The columns of the halves must keep the same
// order and number for the UNION. Column 0 is the movement's bag row, not the stock bag, because
// that is the code CarregaMovimento expects.
QString frmBolConfirmacao::sqlAguardando() const
{
    // The shared tail holds the transfer, waiting and addressee filters, so the two halves cannot
    // drift apart.
    const QString cauda = QStringLiteral(
        "INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE=BOLSA_ESTOQUE.CODIGO "
        "INNER JOIN BOLSA_MOVIMENTO ON BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO ")
        + Transferencia + QStringLiteral(" WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CONFIRMADO = 0 AND ") + destinatario();
    return QStringLiteral(
               "SELECT BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO, COLETA.ETIQUETA_BOLSA AS \"Nº Etiqueta Bolsa\", "
               "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente Sanguíneo\", BOLSA_ESTOQUE.VENCIMENTO AS \"Vencimento "
               "da Bolsa\" FROM BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
               "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO INNER JOIN (DOACAO INNER JOIN COLETA ON "
               "COLETA.DOACAO=DOACAO.CODIGO) ON BOLSA_ESTOQUE.DOACAO=DOACAO.CODIGO ")
           + cauda
           + QStringLiteral(
               " UNION SELECT BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA, "
               "COMPONENTE_SANGUINEO.DESCRICAO, BOLSA_ESTOQUE.VENCIMENTO FROM BOLSA_ESTOQUE INNER JOIN "
               "COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO INNER JOIN "
               "BOLSA_EMPRESTIMO ON BOLSA_ESTOQUE.BOLSA_EMPRESTIMO=BOLSA_EMPRESTIMO.CODIGO ")
           + cauda;
}

// Here one SELECT serves both origins: the LEFT JOINs keep a bag that has only one of them, and
// COALESCE takes the donation's label first, then the received bag's. A stored tick is -1, so this
// is the counterpart of the waiting list's 0. Column 0 is again the row code for CarregaMovimento.
QString frmBolConfirmacao::sqlConfirmadas() const
{
    return QStringLiteral(
               "SELECT BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO, COALESCE(COLETA.ETIQUETA_BOLSA, "
               "BOLSA_EMPRESTIMO.ETIQUETA_BOLSA) AS \"Nº Etiqueta Bolsa\", COMPONENTE_SANGUINEO.DESCRICAO AS "
               "\"Componente Sanguíneo\", BOLSA_ESTOQUE.CODIGO AS \"Código do Componente\" FROM "
               "BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_MOVIMENTO ON "
               "BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO ")
           + Transferencia
           + QStringLiteral(
               "INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE INNER JOIN "
               "COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO LEFT JOIN "
               "COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO LEFT JOIN BOLSA_EMPRESTIMO ON "
               "BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CONFIRMADO "
               "= -1 AND ")
           + destinatario();
}

// Reads the receipt first and the bag's details only if that row exists. Without a connection it
// returns before touching anything, so the window keeps what it showed.
void frmBolConfirmacao::CarregaMovimento(int Codigo)
{
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    mCodigo = Codigo;
    const RecordsetPtr linha = db->openRecordset(
        QStringLiteral("SELECT CONFIRMADO, FUNCIONARIO_CONFIRMACAO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO=?"),
        {Codigo});
    const bool existe = linha && linha->RecordCount() > 0;
    // The row may have gone since it was listed. Falling back to -1 makes salva() refuse and
    // AtualizaMenu() switch saving off.
    if (!existe)
        mCodigo = -1;
    const RecordsetPtr bolsa = existe ? db->openRecordset(
                                            QStringLiteral(
                                                "SELECT COALESCE(COLETA.ETIQUETA_BOLSA, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA), "
                                                "COMPONENTE_SANGUINEO.DESCRICAO, BOLSA_ESTOQUE.VENCIMENTO FROM "
                                                "BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_ESTOQUE ON "
                                                "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE INNER "
                                                "JOIN COMPONENTE_SANGUINEO ON "
                                                "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO LEFT JOIN "
                                                "COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO LEFT JOIN BOLSA_EMPRESTIMO "
                                                "ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO WHERE "
                                                "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO=?"),
                                            {Codigo})
                                      : RecordsetPtr();
    // The box numbers do not follow the column order: column 1, the component, goes to box 5 and
    // column 2, the expiry, to box 4.
    if (bolsa && bolsa->RecordCount() > 0) {
        bolsa->MoveFirst();
        txtCampo[3]->setText(bolsa->value(0).toString());
        txtCampo[5]->setText(bolsa->value(1).toString());
        txtCampo[4]->setText(TextoData(bolsa->value(2)));
    } else {
        for (int i : {3, 4, 5})
            txtCampo[size_t(i)]->clear();
    }
    QVariant funcionario;
    if (existe) {
        linha->MoveFirst();
        chkConfirmacao->setChecked(linha->value(0).toInt() == -1);
        funcionario = linha->value(1);
        // Kept exactly as read, because salva() hands it to the guard as the value the user
        // started from.
        mConfirmadoLido = linha->value(0);
    } else {
        chkConfirmacao->setChecked(false);
        mConfirmadoLido.clear();
    }
    // A row nobody has confirmed yet proposes the logged-in user; a confirmed one shows who
    // confirmed it.
    dcbFuncionario->setBoundText(funcionario.isNull() ? QVariant(int(gFuncionario)) : funcionario);
    AtualizaMenu();
}

// Applies the window's general rights first and then narrows Save to a loaded row with right "A".
// In the other order the general call could undo the narrowing. The local salva is only a flag and
// hides the method of that name here.
void frmBolConfirmacao::AtualizaMenu()
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    frame->PermissaoMenuBotoes(chavePermissao());
    const bool salva = mCodigo > 0 && permite(QStringLiteral("A"));
    HabilitaComando(QStringLiteral("mnuArqSalvar"), QStringLiteral("botSalvar"), salva);
}

// Opens the waiting list by itself while no row is loaded. mOferece turns false once the user
// leaves the list without choosing; otherwise each return to the window would bring the list up
// again.
void frmBolConfirmacao::aoAtivar()
{
    if (mCodigo <= 0 && mOferece)
        Novo();
    // The loaded row stays as the user left it: an unsaved tick survives a
    // switch to another window.
    AtualizaMenu();
}

void frmBolConfirmacao::aoFechar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
}

// A choice loads the row and allows the automatic offer again. Leaving without one keeps the row
// already loaded, with any unsaved tick.
void frmBolConfirmacao::Novo()
{
    frmListagem dlg(this);
    dlg.sql = sqlAguardando();
    dlg.colPosiciona = 1;
    dlg.ColWidht(1, 40);
    dlg.ColWidht(2, 150);
    dlg.ColWidht(3, 40);
    dlg.setWindowTitle(QStringLiteral("Lista de Bolsas aguardando Recebimento"));
    exibeModal(dlg);
    if (dlg.xCodigo > 0) {
        mOferece = true;
        CarregaMovimento(dlg.xCodigo);
    } else {
        mOferece = false;
    }
}

void frmBolConfirmacao::Abrir()
{
    frmSearch dlg(this);
    dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + windowTitle());
    dlg.ColWidth(1, 50);
    dlg.ColWidth(2, -30);
    dlg.ColWidth(3, 90);
    // The statement has to be accepted before the search is shown, so a failure ends here with a
    // message and the loaded row untouched.
    if (!dlg.setSQL(sqlConfirmadas())) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Pesquisa de registro"),
                        QStringLiteral("Não foi possível montar pesquisa!"));
        return;
    }
    // The last key and field are members because the dialog is gone after each search, while the
    // next one is to start from them.
    if (const int codigo = dlg.escolheLembrado(mUltimaChave, mUltimoCampo, exibeModal); codigo > 0)
        CarregaMovimento(codigo);
}

// Returns true only after the commit. With no row loaded it returns false silently; the other
// failures show a message first.
bool frmBolConfirmacao::salva()
{
    if (mCodigo <= 0)
        return false;
    // Checked again although the menu already follows the same right, since salva() can be called
    // without going through the menu.
    if (!permite(QStringLiteral("A"))) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Usuário sem permissão para esta operação!"));
        return false;
    }
    DbConnection *db = ConexaoPrincipal();
    const QVariant funcionario = dcbFuncionario->BoundText().isNull() ? QVariant(int(gFuncionario))
                                                                       : dcbFuncionario->BoundText();
    // The receipt is written only when ticked or unticked here, and not over
    // another workstation's: who confirmed goes with it.
    const QVariant lido = mConfirmadoLido.toInt() == -1 ? QVariant(-1) : QVariant(0);
    GuardaDoLido::Escrita escrita(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), QStringLiteral("CODIGO"), mCodigo);
    // Old and new mark are both given as -1 or 0, so an empty stored value counts as unticked.
    // Loaded 0 with the box ticked is a change from 0 to -1; loaded 0 with the box clear is no
    // change.
    escrita.poe(QStringLiteral("CONFIRMADO"), lido, chkConfirmacao->isChecked() ? -1 : 0, chkConfirmacao->text());
    // A code of zero or less is written as NULL, so the row never names an employee that cannot
    // exist.
    escrita.poeJunto(QStringLiteral("FUNCIONARIO_CONFIRMACAO"), funcionario.toInt() > 0 ? funcionario : QVariant());
    QString erro;
    // If the transaction cannot start, nothing is written and the result is treated as a failed
    // write, which leads to the same message path below.
    const bool transacao = db->BeginTrans();
    const GuardaDoLido::Escrita::Resultado r =
        transacao ? escrita.grava(*db, &erro) : GuardaDoLido::Escrita::Falhou;
    // The commit is tried only after a successful write, and both must succeed before the caller
    // hears true.
    if (r == GuardaDoLido::Escrita::Gravada && db->CommitTrans())
        return true;
    // The database's own error is fetched before the rollback, which could replace it. erro is
    // still empty when it was the start or the commit that failed.
    if (erro.isEmpty())
        erro = db->lastError();
    // Asked first because BeginTrans() itself may be what failed, leaving nothing to roll back.
    if (db->inTransaction())
        db->RollbackTrans();
    // The row went with its document meanwhile: nothing was confirmed.
    if (r == GuardaDoLido::Escrita::Inexistente)
        erro = QStringLiteral("A bolsa não foi encontrada: outra estação pode tê-la retirado do documento. "
                              "Nada foi gravado.");
    Mensagens::show(this, QMessageBox::Information, windowTitle(), ConflitoGravacao::texto(erro));
    return false;
    return true;
}
