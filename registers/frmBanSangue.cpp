/*
 * Declares the BANCO_SANGUE register, where the code is not only the key but also a box the user
 * fills in.
 */
#include "registers/frmBanSangue.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Banco de Sangue");
    d.plural = QStringLiteral("Bancos de Sangue");
    d.tabela = QStringLiteral("BANCO_SANGUE");
    d.marca = QStringLiteral("BANCO_SANGUE");
    // CODIGO is loaded as a column here because box 0 is bound to it.
    d.colunas = QStringLiteral("SELECT NOME,CODIGO FROM BANCO_SANGUE ");
    // CODIGO comes twice: first as the code the search needs in front, then under a heading of its
    // own as "Código".
    d.pesquisa = QStringLiteral("SELECT CODIGO, NOME AS \"Nome\", CODIGO AS \"Código\" FROM BANCO_SANGUE ");
    // The bank's number fills the first and the third field.
    d.listagem = QStringLiteral("SELECT CODIGO,NOME,CODIGO FROM BANCO_SANGUE ");
    return d;
}
} // namespace

frmBanSangue::frmBanSangue(QWidget *parent) : RegisterWindow(definicao(), parent)
{
    setObjectName(QStringLiteral("frmBanSangue"));
    poe(criaCampo(0, QStringLiteral("CODIGO"), RegraTexto::NomeProprio, true), QStringLiteral("Código"), 0, 0);
    poe(criaCampo(1, QStringLiteral("NOME"), RegraTexto::NomeProprio), QStringLiteral("Nome"), 0, 1);
    grade()->setColumnStretch(1, 1);
    resize(520, 110);
    carrega();
}
