/*
 * Edits the PROFISSAO table, whose one field here is the name. The constructor hands the queries
 * to RegisterWindow, creates the box and loads; ValidaDados trims a typed name in place and
 * refuses an empty one.
 */
#include "registers/frmProfissao.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Profissão");
    d.plural = QStringLiteral("Profissões");
    d.tabela = QStringLiteral("PROFISSAO");
    d.marca = QStringLiteral("PROFISSAO");
    d.colunas = QStringLiteral("SELECT NOME FROM PROFISSAO ");
    d.pesquisa = QStringLiteral("SELECT CODIGO, NOME AS \"Nome\" FROM PROFISSAO");
    d.listagem = QStringLiteral("SELECT NOME FROM PROFISSAO");
    d.relatorio = QStringLiteral("crpProfissao");
    d.recusaListagemVazia = true;
    return d;
}
} // namespace

frmProfissao::frmProfissao(QWidget *parent) : RegisterWindow(definicao(), parent)
{
    setObjectName(QStringLiteral("frmProfissao"));
    poe(criaCampo(0, QStringLiteral("NOME"), RegraTexto::NomeProprioNoEnter), QStringLiteral("Nome"), 0, 0);
    resize(480, 110);
    carrega();
}

bool frmProfissao::ValidaDados()
{
    QLineEdit *nome = txtCampo(0);
    if (Binder::editada(nome))
        nome->setText(nome->text().trimmed());
    // Trimmed again because a name left as loaded skips the step above: a stored name of blanks is
    // still refused.
    if (nome->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Nome da profissão não pode ser vazio!"), QMessageBox::Critical);
        return false;
    }
    return true;
}
