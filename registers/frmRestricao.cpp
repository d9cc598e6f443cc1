/*
 * Edits the eligibility rules: a variable, a condition, a limit, the rejection cause and a
 * message. The variable comes from the names RegrasRestricao gives, the cause and the condition
 * from lists read through the connection. ValidaDados passes the name and the limit through
 * RegrasRestricao and may rewrite the limit box. The cause list is read when the window is built
 * and again on each activation.
 */
#include "registers/frmRestricao.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "registers/RegrasRestricao.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

RegisterWindow::Definicao definicaoRestricao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Restrições");
    d.plural = QStringLiteral("Restrições");
    d.tabela = QStringLiteral("RESTRICAO");
    d.marca = QStringLiteral("RESTRICAO");
    d.colunas = QStringLiteral("SELECT CAUSA_REJEICAO,VARIAVEL,CONDICAO,VALOR,MENSAGEM FROM RESTRICAO ");
    // The inner join leaves out a rule whose cause has no row in CAUSA_REJEICAO; the listing below
    // does the same.
    d.pesquisa = QStringLiteral(
        "SELECT RESTRICAO.CODIGO, RESTRICAO.VARIAVEL AS \"Variável\", CAUSA_REJEICAO.DESCRICAO AS "
        "\"Causa Rejeição\" FROM RESTRICAO INNER JOIN CAUSA_REJEICAO ON "
        "RESTRICAO.CAUSA_REJEICAO=CAUSA_REJEICAO.CODIGO");
    d.listagem = QStringLiteral(
        "SELECT RESTRICAO.VARIAVEL, RESTRICAO.CONDICAO, RESTRICAO.VALOR, RESTRICAO.MENSAGEM, "
        "CAUSA_REJEICAO.DESCRICAO, CAUSA_REJEICAO.TEMPO FROM RESTRICAO INNER JOIN CAUSA_REJEICAO ON "
        "RESTRICAO.CAUSA_REJEICAO=CAUSA_REJEICAO.CODIGO ORDER BY RESTRICAO.VARIAVEL ");
    d.relatorio = QStringLiteral("crpRestricao");
    return d;
}

} // namespace

frmRestricao::frmRestricao(QWidget *parent)
    : RegisterWindow(definicaoRestricao(), parent)
{
    setObjectName(QStringLiteral("frmRestricao"));
    datCausaRejeicao = new SelectData(this);
    datCausaRejeicao->setObjectName(QStringLiteral("datCausaRejeicao"));
    datCausaRejeicao->setConexao(conexao());
    datCausaRejeicao->setSqlOrderBy(QStringLiteral("CAUSA_REJEICAO.DESCRICAO "));
    datCausaRejeicao->Refresh();
    selCondicao = new SelectList(this);
    selCondicao->setObjectName(QStringLiteral("selCondicao"));
    selCondicao->setConexao(conexao());
    selCondicao->Refresh();

    // The evaluator finds a rule only by its exact name: the names are
    // chosen, not typed.
    cboVariavel = new QComboBox(this);
    // The combo takes the object name of text box 0, so the boxes made by criaCampo start at 1,
    // the limit, and go on to 2, the message.
    cboVariavel->setObjectName(QStringLiteral("txtCampo_0"));
    cboVariavel->addItems(RegrasRestricao::nomes());
    liga(cboVariavel, QStringLiteral("VARIAVEL"));
    poe(cboVariavel, QStringLiteral("Variável"), 0, 0);

    // The index is not the screen order: 1 is the condition, on the first row, and 0 the cause, on
    // the row below.
    dacCampo[1] = new DataCombo(this);
    dacCampo[1]->setObjectName(QStringLiteral("dacCampo_1"));
    dacCampo[1]->setListaDeValores(selCondicao, QStringLiteral("CONDICAO"));
    liga(dacCampo[1], QStringLiteral("CONDICAO"));
    poe(dacCampo[1], QStringLiteral("Condição"), 0, 1);

    poe(criaCampo(1, QStringLiteral("VALOR")), QStringLiteral("Valor"), 0, 2);

    dacCampo[0] = new DataCombo(this);
    dacCampo[0]->setObjectName(QStringLiteral("dacCampo_0"));
    dacCampo[0]->setRowSource(datCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"));
    dacCampo[0]->setListField(QStringLiteral("DESCRICAO"));
    dacCampo[0]->setBoundColumn(QStringLiteral("CODIGO"));
    liga(dacCampo[0], QStringLiteral("CAUSA_REJEICAO"));
    poe(dacCampo[0], QStringLiteral("Causa da Rejeição"), 1, 0, 3);

    poe(criaCampo(2, QStringLiteral("MENSAGEM"), RegraTexto::NomeProprio), QStringLiteral("Mensagem"), 2, 0, 3);

    setFocoAposNovo(cboVariavel);
    setFocoAposExcluir(cboVariavel);
    carrega();
}

void frmRestricao::aoAtivar()
{
    RegisterWindow::aoAtivar();
    // Causes added meanwhile in their register appear in the list.
    datCausaRejeicao->Refresh();
}

bool frmRestricao::ValidaDados()
{
    const QString nome = cboVariavel->currentText().trimmed().toUpper();
    // The name is checked before the limit, because the limit is then read according to that
    // variable.
    if (!RegrasRestricao::conhecida(nome)) {
        aviso(QStringLiteral("Escolha uma das variáveis avaliadas pelo sistema!"), QMessageBox::Critical);
        cboVariavel->setFocus();
        return false;
    }
    QString valor;
    QString erro;
    // On failure erro holds the text to show; on success valor holds the limit in its stored form,
    // still apart from the box.
    if (!RegrasRestricao::normalizaLimite(nome, txtCampo(1)->text(), &valor, &erro)) {
        aviso(erro, QMessageBox::Critical);
        txtCampo(1)->setFocus();
        return false;
    }
    // The limit is written as the evaluator reads it, when typed here or
    // read for another variable: one left as loaded keeps what is stored.
    const bool outraVariavel = nome != registro()->value(QStringLiteral("VARIAVEL")).toString().trimmed().toUpper();
    // Suppose 12,5 normalises to 12.5. Loaded and untouched, it stays 12,5; once edited, or once
    // another variable is chosen, the box becomes 12.5. A limit already in that form is not set
    // again.
    if (valor != txtCampo(1)->text() && (Binder::editada(txtCampo(1)) || outraVariavel))
        txtCampo(1)->setText(valor);
    return true;
}
