/*
 * Declares the AGENCIA register: definicao() supplies the statements and options, and the
 * constructor binds two text boxes to the columns they load.
 */
#include "registers/frmAgencia.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Agência");
    d.plural = QStringLiteral("Agências");
    d.tabela = QStringLiteral("AGENCIA");
    d.marca = QStringLiteral("AGENCIA");
    // Both bound columns must be in this list, and the closing blank keeps the table name apart
    // from whatever is appended.
    d.colunas = QStringLiteral("SELECT NOME,CODIGO_SHT FROM AGENCIA ");
    d.pesquisa = QStringLiteral("SELECT CODIGO, NOME AS \"Nome\", CODIGO_SHT AS \"Código\" FROM AGENCIA ");
    d.listagem = QStringLiteral("SELECT CODIGO,NOME,CODIGO_SHT FROM AGENCIA");
    return d;
}
} // namespace

frmAgencia::frmAgencia(QWidget *parent) : RegisterWindow(definicao(), parent)
{
    setObjectName(QStringLiteral("frmAgencia"));
    poe(criaCampo(0, QStringLiteral("CODIGO_SHT"), RegraTexto::NomeProprio, true), QStringLiteral("Código SHT"), 0, 0);
    poe(criaCampo(1, QStringLiteral("NOME"), RegraTexto::NomeProprio), QStringLiteral("Nome"), 0, 1);
    grade()->setColumnStretch(1, 1);
    resize(520, 110);
    // Stays last, because it opens the empty record into the boxes made above.
    carrega();
}
