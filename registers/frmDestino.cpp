/*
 * Sets up the register of destinations, with a description between two numeric codes; the
 * constructor hands the table's definition to RegisterWindow, creates the boxes and then loads,
 * leaving the rest to the base window.
 */
#include "registers/frmDestino.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Destino");
    d.plural = QStringLiteral("Destinos");
    d.tabela = QStringLiteral("DESTINO");
    d.marca = QStringLiteral("DESTINO");
    d.colunas = QStringLiteral("SELECT * FROM DESTINO ");
    d.pesquisa = QStringLiteral(
        "SELECT CODIGO, DESCRICAO AS \"Descrição\", CODIGO_SHT AS \"Código SHT\" FROM DESTINO ");
    d.listagem = QStringLiteral("SELECT CODIGO,DESCRICAO,CODIGO_SHT FROM DESTINO");
    d.recusaListagemVazia = true;
    return d;
}
} // namespace

frmDestino::frmDestino(QWidget *parent) : RegisterWindow(definicao(), parent)
{
    setObjectName(QStringLiteral("frmDestino"));
    // The last argument makes this a number box, as it does for the SHTWeb code; the description
    // takes free text.
    poe(criaCampo(0, QStringLiteral("CODIGO_SHT"), RegraTexto::Nenhuma, true), QStringLiteral("Código SHT"), 0, 0);
    poe(criaCampo(1, QStringLiteral("DESCRICAO")), QStringLiteral("Descrição"), 0, 1);
    poe(criaCampo(2, QStringLiteral("CODIGO_WSHT"), RegraTexto::Nenhuma, true), QStringLiteral("Código SHTWeb"), 0, 2);
    grade()->setColumnStretch(1, 1);
    resize(620, 110);
    carrega();
}
