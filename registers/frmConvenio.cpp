/*
 * Sets up the register of health plans, whose SHT code is picked from a value list instead of
 * typed; the constructor hands the table's definition to RegisterWindow, binds the two fields and
 * then loads.
 */
#include "registers/frmConvenio.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Convênio");
    d.plural = QStringLiteral("Convênios");
    d.tabela = QStringLiteral("CONVENIO");
    d.marca = QStringLiteral("CONVENIO");
    d.colunas = QStringLiteral("SELECT DESCRICAO,CODIGO_SHT FROM CONVENIO ");
    d.pesquisa = QStringLiteral(
        "SELECT CODIGO, DESCRICAO AS \"Descrição\", CODIGO_SHT AS \"Código\" FROM CONVENIO ");
    d.listagem = QStringLiteral("SELECT CODIGO,DESCRICAO,CODIGO_SHT FROM CONVENIO ");
    return d;
}
} // namespace

frmConvenio::frmConvenio(QWidget *parent)
    : RegisterWindow(definicao(), parent), selVinculoPaciente(new SelectList(this)), DataCombo1(new DataCombo(this))
{
    setObjectName(QStringLiteral("frmConvenio"));
    selVinculoPaciente->setObjectName(QStringLiteral("selVinculoPaciente"));
    selVinculoPaciente->setConexao(conexao());
    DataCombo1->setObjectName(QStringLiteral("DataCombo1"));
    // selVinculoPaciente gets its connection before this, as the combo draws its values from it
    // under the name VINCULO_PACIENTE.
    DataCombo1->setListaDeValores(selVinculoPaciente, QStringLiteral("VINCULO_PACIENTE"));
    liga(DataCombo1, QStringLiteral("CODIGO_SHT"));
    poe(DataCombo1, QStringLiteral("Código SHT"), 0, 0);
    // The description is box 1 and this window creates no box 0, so code that expects a first box
    // must not be pointed here.
    poe(criaCampo(1, QStringLiteral("DESCRICAO"), RegraTexto::Maiusculas), QStringLiteral("Descrição"), 0, 1);
    grade()->setColumnStretch(1, 1);
    // No first box: Novo and Excluir leave the focus where it is.
    setFocoAposNovo(nullptr);
    setFocoAposExcluir(nullptr);
    resize(560, 110);
    carrega();
}
