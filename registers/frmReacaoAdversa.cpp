/*
 * Edits the adverse reactions: a description and a yes-or-no answer stored in VAGAL. The
 * constructor feeds the answer's combo from the SIM_NAO list, binds both controls and loads.
 * ValidaDados lets a record through only with both filled, and the printed list gets its own
 * heading for the answer.
 */
#include "registers/frmReacaoAdversa.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "platform/report/Report.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Reação Adversa");
    d.plural = QStringLiteral("Reações Adversas");
    d.tabela = QStringLiteral("REACAO_ADVERSA");
    d.marca = QStringLiteral("REACAO_ADVERSA");
    d.colunas = QStringLiteral("SELECT * FROM REACAO_ADVERSA ");
    d.pesquisa = QStringLiteral("SELECT CODIGO, DESCRICAO AS \"Descrição\" FROM REACAO_ADVERSA ");
    d.listagem = QStringLiteral("SELECT CODIGO, DESCRICAO, VAGAL FROM REACAO_ADVERSA ");
    d.erroInteiro = true;
    // Every new collection starts with reaction 0.
    d.fixos = {0};
    return d;
}
} // namespace

frmReacaoAdversa::frmReacaoAdversa(QWidget *parent)
    : RegisterWindow(definicao(), parent), selReacaoVagal(new SelectList(this)), dcbReacaoVagal(new DataCombo(this))
{
    setObjectName(QStringLiteral("frmReacaoAdversa"));
    selReacaoVagal->setObjectName(QStringLiteral("selReacaoVagal"));
    selReacaoVagal->setConexao(conexao());
    dcbReacaoVagal->setObjectName(QStringLiteral("dcbReacaoVagal"));
    dcbReacaoVagal->setListaDeValores(selReacaoVagal, QStringLiteral("SIM_NAO"));
    liga(dcbReacaoVagal, QStringLiteral("VAGAL"));

    poe(criaCampo(0, QStringLiteral("DESCRICAO")), QStringLiteral("Descrição"), 0, 0);
    poe(dcbReacaoVagal, QStringLiteral("Reação Vagal"), 1, 0);
    resize(520, 150);
    carrega();
}

// The checks stop at the first failure, so one message is shown even when both fields are empty.
// The answer is tested as text, not as a number: any non-empty value passes, "0" included.
bool frmReacaoAdversa::ValidaDados()
{
    QString falha;
    if (txtCampo(0)->text().trimmed().isEmpty())
        falha = QStringLiteral("Descrição inválida!");
    else if (dcbReacaoVagal->BoundText().toString().isEmpty())
        falha = QStringLiteral("Reação Vagal não selecionada!");
    if (falha.isEmpty())
        return true;
    aviso(falha, QMessageBox::Critical);
    return false;
}

void frmReacaoAdversa::preparaRelatorio(Report &relatorio, bool)
{
    // VAGAL is the third column of the listing; moving it there would leave this heading over
    // other data.
    relatorio.setTextObject(QStringLiteral("Coluna2"), QStringLiteral("Reação Vagal"));
}
