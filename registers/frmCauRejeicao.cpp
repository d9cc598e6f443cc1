/*
 * Declares the CAUSA_REJEICAO register, with two text boxes, two pickers fed by value lists and a
 * check box that can be undecided. The constructor connects the pickers, binds the controls and
 * only then loads. Afterwards novoRegistro() sets the default of new rows, and ValidaDados() holds
 * back a save until each control has an answer.
 */
#include "registers/frmCauRejeicao.h"

#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Causa de Rejeição");
    d.plural = QStringLiteral("Causas de Rejeição");
    d.tabela = QStringLiteral("CAUSA_REJEICAO");
    d.marca = QStringLiteral("CAUSA_REJEICAO");
    // Must name each column bound in the constructor, INDIVIDUALIZA_RELATORIO included, since
    // novoRegistro() also writes to it.
    d.colunas = QStringLiteral(
        "SELECT CODIGO,DESCRICAO,CODIGO_SHT, GRUPO, TEMPO, INDIVIDUALIZA_RELATORIO FROM CAUSA_REJEICAO ");
    d.pesquisa = QStringLiteral("SELECT CODIGO, DESCRICAO AS \"Descrição\", CODIGO_SHT AS \"Código\", "
                                "GRUPO AS \"Grupo\" FROM CAUSA_REJEICAO ");
    d.listagem = QStringLiteral(
        "SELECT CODIGO_SHT,DESCRICAO,TEMPO,GRUPO FROM CAUSA_REJEICAO ORDER BY GRUPO,TEMPO,DESCRICAO");
    // Takes the place of the default crpListagem for the listing above, so the two change
    // together.
    d.relatorio = QStringLiteral("crpCauRejeicao");
    // Cause 0 means "not rejected" to every workflow step.
    d.fixos = {0};
    return d;
}
} // namespace

frmCauRejeicao::frmCauRejeicao(QWidget *parent)
    : RegisterWindow(definicao(), parent), selTempo(new SelectList(this)), selGrupo(new SelectList(this))
{
    setObjectName(QStringLiteral("frmCauRejeicao"));
    selTempo->setObjectName(QStringLiteral("selTempo"));
    selGrupo->setObjectName(QStringLiteral("selGrupo"));
    // The pickers need their connection before carrega(), and conexao() follows whatever the
    // window itself uses.
    selTempo->setConexao(conexao());
    selGrupo->setConexao(conexao());

    // The index, not the order of creation, identifies a box: ValidaDados() expects the code at 0
    // and the description at 1.
    QLineEdit *descricao = criaCampo(1, QStringLiteral("DESCRICAO"));
    QLineEdit *codigo = criaCampo(0, QStringLiteral("CODIGO_SHT"), RegraTexto::Nenhuma, true);
    dbcTempo = nomeia(new DataCombo(this), QStringLiteral("dbcTempo"));
    dbcTempo->setListaDeValores(selTempo, QStringLiteral("CAUSA_REJEICAO_TEMPO"));
    dbcGrupo = nomeia(new DataCombo(this), QStringLiteral("dbcGrupo"));
    dbcGrupo->setListaDeValores(selGrupo, QStringLiteral("CAUSA_REJEICAO_GRUPO"));
    chkCampo = new QCheckBox(QStringLiteral("Individualiza em relatório estatístico"), this);
    chkCampo->setObjectName(QStringLiteral("chkCampo"));
    liga(dbcTempo, QStringLiteral("TEMPO"));
    liga(dbcGrupo, QStringLiteral("GRUPO"));
    liga(chkCampo, QStringLiteral("INDIVIDUALIZA_RELATORIO"));

    poe(descricao, QStringLiteral("Descrição"), 0, 0, 3);
    poe(codigo, QStringLiteral("Código SHT"), 1, 0);
    poe(dbcTempo, QStringLiteral("Tempo"), 1, 1);
    poe(dbcGrupo, QStringLiteral("Grupo"), 1, 2);
    // Added straight to the grid because the check box carries its own caption and needs no label
    // above it.
    grade()->addWidget(chkCampo, 4, 0, 1, 3);
    setTabOrder(descricao, codigo);
    setTabOrder(codigo, dbcTempo);
    setTabOrder(dbcTempo, dbcGrupo);
    setTabOrder(dbcGrupo, chkCampo);
    resize(560, 170);
    carrega();
    // Set only after carrega(), so that the empty record opened there doesn't get the default from
    // novoRegistro().
    mCarregada = true;
}

void frmCauRejeicao::novoRegistro()
{
    // The window opens undecided, so that the first cause is decided on
    // purpose; later new causes start clear.
    if (mCarregada)
        registro()->setValue(QStringLiteral("INDIVIDUALIZA_RELATORIO"), 0);
}

// Reports one failure at a time, the first in the chain: with both the description and the group
// missing, only the description is named. Text of blanks alone counts as empty, though the box
// itself is not changed.
bool frmCauRejeicao::ValidaDados()
{
    QString falha;
    if (txtCampo(0)->text().trimmed().isEmpty())
        falha = QStringLiteral("Código SHT inválido!");
    else if (txtCampo(1)->text().trimmed().isEmpty())
        falha = QStringLiteral("Descrição não pode ser vazia!");
    else if (dbcTempo->BoundText().toString().isEmpty())
        falha = QStringLiteral("Tempo não escolhido!");
    else if (dbcGrupo->BoundText().toString().isEmpty())
        falha = QStringLiteral("Grupo não escolhido!");
    else if (chkCampo->checkState() == Qt::PartiallyChecked)
        falha = QStringLiteral("Individualiza não definido!");
    if (falha.isEmpty())
        return true;
    aviso(falha, QMessageBox::Critical);
    return false;
}
