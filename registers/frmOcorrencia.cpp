/*
 * Edits the OCORRENCIA table through a single text box bound to DESCRICAO. The queries go to
 * RegisterWindow, the constructor loads the data once the box exists, and ValidaDados refuses a
 * blank description.
 */
#include "registers/frmOcorrencia.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Ocorrência");
    d.plural = QStringLiteral("Ocorrências");
    d.tabela = QStringLiteral("OCORRENCIA");
    d.marca = QStringLiteral("OCORRENCIA");
    d.colunas = QStringLiteral("SELECT CODIGO, DESCRICAO FROM OCORRENCIA ");
    d.pesquisa = QStringLiteral("SELECT CODIGO, DESCRICAO AS \"Descrição\" FROM OCORRENCIA ");
    d.listagem = QStringLiteral("SELECT OCORRENCIA.CODIGO, OCORRENCIA.DESCRICAO FROM OCORRENCIA ");
    d.erroInteiro = true;
    return d;
}
} // namespace

frmOcorrencia::frmOcorrencia(QWidget *parent) : RegisterWindow(definicao(), parent)
{
    setObjectName(QStringLiteral("frmOcorrencia"));
    poe(criaCampo(0, QStringLiteral("DESCRICAO")), QStringLiteral("Descrição"), 0, 0);
    resize(520, 110);
    carrega();
}

// Three spaces trim to an empty string and are refused; a single letter is enough to pass.
bool frmOcorrencia::ValidaDados()
{
    // Blanks around the text are kept: only the test trims.
    if (txtCampo(0)->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Descrição não pode ser vazia!"));
        return false;
    }
    return true;
}
