/*
 * Edits the discard reasons, each a description with a code, in the MOTIVO_INUTILIZACAO table. The
 * constructor passes the table's queries to RegisterWindow, adds two text boxes and loads;
 * checking and saving are left to the base class.
 */
#include "registers/frmMotInutilizacao.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Motivo de Inutilização");
    d.plural = QStringLiteral("Motivos de Inutilização");
    d.tabela = QStringLiteral("MOTIVO_INUTILIZACAO");
    d.marca = QStringLiteral("MOTIVO_INUTILIZACAO");
    d.colunas = QStringLiteral("SELECT DESCRICAO,CODIGO_SHT FROM MOTIVO_INUTILIZACAO ");
    d.pesquisa = QStringLiteral(
        "SELECT CODIGO, DESCRICAO AS \"Descrição\", CODIGO_SHT AS \"Código SHT\" FROM MOTIVO_INUTILIZACAO ");
    d.listagem = QStringLiteral("SELECT CODIGO,DESCRICAO,CODIGO_SHT FROM MOTIVO_INUTILIZACAO");
    return d;
}
} // namespace

frmMotInutilizacao::frmMotInutilizacao(QWidget *parent) : RegisterWindow(definicao(), parent)
{
    setObjectName(QStringLiteral("frmMotInutilizacao"));
    // The reason comes first on screen, its code second.
    QLineEdit *nome = criaCampo(1, QStringLiteral("DESCRICAO"), RegraTexto::NomeProprio);
    // Index 0 belongs to the code although it stands second: the index identifies the box, and the
    // column passed to poe places it.
    QLineEdit *codigo = criaCampo(0, QStringLiteral("CODIGO_SHT"), RegraTexto::NomeProprio, true);
    poe(nome, QStringLiteral("Nome"), 0, 0);
    poe(codigo, QStringLiteral("Código SHT"), 0, 1);
    setTabOrder(nome, codigo);
    grade()->setColumnStretch(0, 1);
    resize(560, 110);
    carrega();
}
