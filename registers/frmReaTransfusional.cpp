/*
 * Edits the kinds of transfusion reaction, each a code and a description, in REACAO_TRANSFUSIONAL.
 * The constructor gives the queries to RegisterWindow, binds the two boxes and loads; the rest is
 * the base class's work.
 */
#include "registers/frmReaTransfusional.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Reação Transfusional");
    d.plural = QStringLiteral("Reações Transfusionais");
    d.tabela = QStringLiteral("REACAO_TRANSFUSIONAL");
    // Shorter than the table's name, so the two are set separately and neither can be filled from
    // the other.
    d.marca = QStringLiteral("REACAO_TRANS");
    d.colunas = QStringLiteral("SELECT DESCRICAO,CODIGO_SHT FROM REACAO_TRANSFUSIONAL ");
    d.pesquisa = QStringLiteral(
        "SELECT CODIGO, DESCRICAO AS \"Descrição\", CODIGO_SHT AS \"Código\" FROM REACAO_TRANSFUSIONAL");
    d.listagem = QStringLiteral("SELECT CODIGO,DESCRICAO,CODIGO_SHT FROM REACAO_TRANSFUSIONAL");
    return d;
}
} // namespace

frmReaTransfusional::frmReaTransfusional(QWidget *parent) : RegisterWindow(definicao(), parent)
{
    setObjectName(QStringLiteral("frmReaTransfusional"));
    poe(criaCampo(0, QStringLiteral("CODIGO_SHT"), RegraTexto::NomeProprio, true), QStringLiteral("Código"), 0, 0);
    poe(criaCampo(1, QStringLiteral("DESCRICAO"), RegraTexto::NomeProprio), QStringLiteral("Descrição"), 0, 1);
    // Spare width goes to the description, the longer of the two texts.
    grade()->setColumnStretch(1, 1);
    resize(520, 110);
    carrega();
}
