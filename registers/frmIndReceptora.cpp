/*
 * Edits an industry made of a name and a city. The definition hands the base window its table and
 * queries, the constructor ties one box to NOME and one to CIDADE before loading, and ValidaDados
 * answers false, after a message, while either is missing.
 */
#include "registers/frmIndReceptora.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Indústria Receptora de Bolsas");
    d.plural = QStringLiteral("Indústrias Receptoras de Bolsas");
    d.tabela = QStringLiteral("INDUSTRIA_RECEPTORA");
    d.marca = QStringLiteral("INDUSTRIA_RECEPTORA");
    d.colunas = QStringLiteral("SELECT NOME, CIDADE FROM INDUSTRIA_RECEPTORA ");
    // The inner join leaves out an industry whose CIDADE matches no city, so the search relies on
    // ValidaDados asking for one.
    d.pesquisa = QStringLiteral(
        "SELECT INDUSTRIA_RECEPTORA.CODIGO, INDUSTRIA_RECEPTORA.NOME AS \"Nome\", CIDADE.NOME AS \"Cidade\" FROM "
        "INDUSTRIA_RECEPTORA INNER JOIN CIDADE ON CIDADE.CODIGO=INDUSTRIA_RECEPTORA.CIDADE ");
    d.erroInteiro = true;
    return d;
}
} // namespace

frmIndReceptora::frmIndReceptora(QWidget *parent)
    : RegisterWindow(definicao(), parent), datCidade(new SelectData(this)), dacCampo_0(new DataCombo(this))
{
    setObjectName(QStringLiteral("frmIndReceptora"));
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir});
    datCidade->setObjectName(QStringLiteral("datCidade"));
    datCidade->setConexao(conexao());
    dacCampo_0->setObjectName(QStringLiteral("dacCampo_0"));
    // Joining text to a null gives null in SQL, so COALESCE keeps the name of a city without a
    // state: 'Campinas' with 'SP' reads 'Campinas-SP', without a state just 'Campinas'.
    dacCampo_0->setRowSource(datCidade, QStringLiteral(
        "SELECT CIDADE.CODIGO AS CODIGO, CIDADE.NOME || COALESCE('-' || ESTADO.SIGLA, '') AS NOME FROM CIDADE "
        "LEFT JOIN ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO"));
    liga(dacCampo_0, QStringLiteral("CIDADE"));

    poe(criaCampo(0, QStringLiteral("NOME"), RegraTexto::MaiusculasSemAcentos), QStringLiteral("Nome"), 0, 0);
    poe(dacCampo_0, QStringLiteral("Cidade"), 1, 0);
    resize(560, 150);
    carrega();
}

void frmIndReceptora::aoAtivar()
{
    // Cities added meanwhile in the city window become choices.
    datCidade->Refresh();
}

bool frmIndReceptora::ValidaDados()
{
    QString falha;
    // Only the first failure is told, the name before the city. A name made of blanks counts as
    // empty, and a city box without a number gives 0 and is refused.
    if (txtCampo(0)->text().trimmed().isEmpty())
        falha = QStringLiteral("Nome não pode ser vazio!");
    else if (dacCampo_0->BoundText().toInt() <= 0)
        falha = QStringLiteral("Cidade não selecionada!");
    if (falha.isEmpty())
        return true;
    aviso(falha);
    return false;
}
