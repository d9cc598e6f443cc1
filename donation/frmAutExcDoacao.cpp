/*
 * Lets the user list blood bags by label and marks their donations as self-excluded in one
 * transaction. Leaving the label column looks up the donation, shows its donor and keeps the
 * donation's code in the row's bookmark; Salvar relies on that bookmark. Before writing, Salvar
 * looks each label up again and compares the result with the bookmark, and a single failing row
 * undoes the whole list. The last grid row is normally an empty one waiting for the next label.
 */
#include "donation/frmAutExcDoacao.h"
#include "session/ConflitoGravacao.h"

#include "donation/AutoExclusao.h"

#include "controls/RegistroDoador.h"
#include "controls/Funcoes.h"
#include "controls/axgrid.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

const QString frmAutExcDoacao::Chave = QStringLiteral("mnuDadAutExcDoacao");

namespace {

const QString Invalida = QStringLiteral("Número da Etiqueta Bolsa inválido ou inexistente!");

/** The donation collected in the bag of that label; 0 when none. */
int doacaoDaEtiqueta(DbConnection *db, const QString &etiqueta, bool *falhou = nullptr)
{
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT DOACAO FROM COLETA WHERE ETIQUETA_BOLSA=?"), {etiqueta});
    if (falhou)
        *falhou = !rs;
    // A failed query and an unknown label both give 0. Salvar accepts only codes above 0, so
    // neither can match a row.
    return rs && !rs->Eof() ? rs->value(0).toInt() : 0;
}

} // namespace

frmAutExcDoacao::frmAutExcDoacao(QWidget *parent)
    : DataWindow(parent), axgAutoExclusao(new axgrid(this)), lblObservacao(new QLabel(this))
{
    setObjectName(QStringLiteral("frmAutExcDoacao"));
    setWindowTitle(QStringLiteral("Autoexclusão de Doação"));
    setChavePermissao(Chave);
    defineComandos({DocCommand::Novo, DocCommand::Salvar});
    axgAutoExclusao->setObjectName(QStringLiteral("axgAutoExclusao"));
    lblObservacao->setObjectName(QStringLiteral("lblObservacao"));
    lblObservacao->setText(QStringLiteral(
        "OBSERVAÇÃO: Inclua na grade SOMENTE as doações onde o doador respondeu SIM na Autoexclusão e clique no "
        "botão Salvar [Ctrl+S] para registrar a autoexclusão para as doações incluídas."));
    lblObservacao->setWordWrap(true);
    lblObservacao->setAlignment(Qt::AlignCenter);
    lblObservacao->setFrameShape(QFrame::Box);
    QFont negrito = lblObservacao->font();
    negrito.setBold(true);
    lblObservacao->setFont(negrito);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(axgAutoExclusao, 1);
    layout->addWidget(lblObservacao);
    // The size is given in twips at 15 to the pixel: 483 × 264 pixels.
    resize(7245 / 15, 3960 / 15);
    connect(axgAutoExclusao, &axgrid::AfterEdit, this, &frmAutExcDoacao::axgAutoExclusao_AfterEdit);
    connect(axgAutoExclusao, &axgrid::KeyDown, this, &frmAutExcDoacao::axgAutoExclusao_KeyDown);
}

void frmAutExcDoacao::mensagem(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
}

void frmAutExcDoacao::aoAtivar()
{
    HabilitaComando(QStringLiteral("mnuArqAbrir"), QStringLiteral("botAbrir"), false);
    // A list typed and not yet saved survives a visit to another window.
    if (!mListaIniciada)
        Novo();
}

void frmAutExcDoacao::aoFechar()
{
    // The frame may be absent, so it is tested before its menus are touched.
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
}

void frmAutExcDoacao::Novo()
{
    // Set before the grid is built, this keeps aoAtivar from starting a new list over the present
    // one.
    mListaIniciada = true;
    axgrid *g = axgAutoExclusao;
    g->Clear();
    g->AutoSetup(0, 4, true, true, QStringLiteral("Etiqueta Bolsa|Iniciais do Doador|Registro Doador|Data Doação"));
    // Label, initials, registration and date are read against the donor's
    // papers: each shows whole, under its whole header.
    for (int c = 1; c <= 4; ++c) {
        g->setColInteira(c, true);
        g->setColWidth(c, 100);
        // Only the label is typed; the other three columns are filled from the donation found, so
        // they cannot disagree with it by hand.
        g->setColAllowEdit(c, c == 1);
    }
    g->setRows(1);
    g->SetFocus();
    g->EditCell(1, 1);
}

void frmAutExcDoacao::limpaLinha(int linha)
{
    for (int c = 2; c <= 4; ++c)
        axgAutoExclusao->setTextMatrix(linha, c, QString());
    // Dropping the bookmark is what disarms the row: Salvar reads it as 0 and refuses to write.
    axgAutoExclusao->setRowBookmark(linha, QVariant());
}

void frmAutExcDoacao::editaEtiqueta(int linha)
{
    // The grid is still closing the edit that raised the event: the next one
    // starts once it has.
    QTimer::singleShot(0, this, [this, linha] {
        // The row is tested when the timer fires, not when it is set, because rows may have been
        // removed meanwhile. With the window as context, the call is dropped if the window is
        // destroyed first.
        if (linha >= 1 && linha <= axgAutoExclusao->rows())
            axgAutoExclusao->EditCell(linha, 1);
    });
}

void frmAutExcDoacao::axgAutoExclusao_AfterEdit(int &Row, int &Col, QString &)
{
    axgrid *g = axgAutoExclusao;
    if (Col != 1 || Row < 1 || Row > g->rows())
        return;
    const QString etiqueta = g->TextMatrix(Row, 1).trimmed();
    // An emptied label also clears the donor's data, without a message.
    if (etiqueta.isEmpty()) {
        limpaLinha(Row);
        return;
    }
    // A row keeps nothing of an earlier label: a stale donation there would
    // exclude the wrong blood and leave the right bag usable.
    limpaLinha(Row);
    DbConnection *db = ConexaoPrincipal();
    // A missing connection gets the same message as a label that is not a number; in both cases
    // the row stays cleared.
    if (!SoDigitos(etiqueta) || !db) {
        mensagem(Invalida);
        return;
    }
    FBDataProvider dp;
    dp.setFBConexao(db);
    const RecordsetPtr rs = dp.rsOpen(
        QStringLiteral("SELECT DOACAO.CODIGO, DOACAO.DATA, DOADOR.INICIAIS, DOADOR.CODIGO_ANO, DOADOR.CODIGO_NR "
                       "FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR INNER JOIN COLETA ON "
                       "COLETA.DOACAO=DOACAO.CODIGO WHERE COLETA.ETIQUETA_BOLSA=?"),
        QVariantList{etiqueta});
    // The row was cleared before the query, so after a failed read it holds a label but no
    // donation, and Salvar would refuse it.
    if (!rs)
        return;
    if (rs->Eof()) {
        mensagem(Invalida);
        return;
    }
    g->setTextMatrix(Row, 2, rs->value(QStringLiteral("INICIAIS")).toString());
    g->setTextMatrix(Row, 3, RegistroDoador::texto(rs->value(QStringLiteral("CODIGO_NR")),
                                                   rs->value(QStringLiteral("CODIGO_ANO"))));
    g->setTextMatrix(Row, 4, rs->value(QStringLiteral("DATA")).toDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The bookmark is set only here, after a donation was found, and ties the row to the code that
    // Salvar will update.
    g->setRowBookmark(Row, rs->value(QStringLiteral("CODIGO")));
    // A new entry row is added only when the last one is in use. Filling row 1 of 1 makes a second
    // row; correcting row 2 of 5 with the last one empty adds none and just moves the edit to row
    // 3.
    if (!g->TextMatrix(g->rows(), 1).trimmed().isEmpty())
        g->setRows(g->rows() + 1);
    editaEtiqueta(Row + 1);
}

void frmAutExcDoacao::axgAutoExclusao_KeyDown(int &KeyCode, int &)
{
    axgrid *g = axgAutoExclusao;
    const int linha = g->Row();
    // Other keys leave KeyCode untouched, as does answering No below.
    if (KeyCode != 46 || linha < 1 || linha > g->rows())
        return;
    if (Mensagens::show(this, QMessageBox::Question, windowTitle(),
                        QStringLiteral("Confirma a exclusão da Bolsa: ") + g->TextMatrix(linha, 1),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The rows below keep their own donations.
    g->RemoveItemWithBookmark(linha);
    // KeyCode is a reference, so the caller gets 0 back once the row is removed.
    KeyCode = 0;
    g->Refresh();
}

void frmAutExcDoacao::Salvar()
{
    axgrid *g = axgAutoExclusao;
    int linhas = g->rows();
    // Only the last row may be empty. An emptied row in the middle stays in the count, and having
    // no bookmark it makes the save fail.
    if (linhas > 0 && g->TextMatrix(linhas, 1).trimmed().isEmpty())
        --linhas;
    if (linhas < 1)
        return;
    // A missing permission object counts as no permission, and the test comes before the user is
    // asked to confirm.
    if (!gPermissao || !gPermissao->Verifica(Chave, {QStringLiteral("A")})) {
        mensagem(QStringLiteral("Usuário sem permissão para esta operação!"));
        return;
    }
    if (Mensagens::show(this, QMessageBox::Question, windowTitle(),
                        QStringLiteral("Confirma a Autoexclusão das doações da tabela!") + QChar(13) +
                            QStringLiteral(" Após a confirmação não será possível alterar os dados."),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    // All rows share one transaction, so either the whole list is recorded or none of it is.
    if (!db->BeginTrans()) {
        mensagem(db->lastError());
        return;
    }
    QString erro;
    // The first error ends the loop: with three rows and the second one failing, the third is not
    // tried and the first is rolled back.
    for (int r = 1; r <= linhas && erro.isEmpty(); ++r) {
        const QString etiqueta = g->TextMatrix(r, 1).trimmed();
        const int doacao = g->RowBookmark(r).toInt();
        // An UPDATE that matches no row still succeeds as a statement, so the count of affected
        // rows is needed to notice that the donation is gone.
        int afetadas = 0;
        // The label is read again in the transaction: the row must still
        // name the donation of that bag.
        if (doacao <= 0 || !SoDigitos(etiqueta) || doacaoDaEtiqueta(db, etiqueta) != doacao ||
            !db->Execute(QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO='Sim' WHERE CODIGO=?"), {doacao}, &afetadas) ||
            afetadas < 1) {
            erro = QStringLiteral("Não foi possível definir autoexclusão para a doação: ") + etiqueta;
        } else if (!AutoExclusao::marcaComponentes(*db, doacao)) {
            erro = QStringLiteral("Não foi possível inutilizar as bolsas em estoque para a doação: ") + etiqueta;
        }
    }
    // The commit is tried only when no row failed; its own failure takes the same path as a row's.
    if (erro.isEmpty() && !db->CommitTrans())
        erro = db->lastError();
    if (!erro.isEmpty()) {
        // The rollback comes before the message, so the transaction is not held open while the box
        // waits for the user.
        db->RollbackTrans();
        mensagem(ConflitoGravacao::texto(erro));
    }
}
