/*
 * Edits the events of a collection, each a description with an optional rejection cause.
 * ValidaDados settles whether a cause was chosen and leaves the answer in mSemCausa, which
 * aoGravar reads to store cause 0 in place of an empty one, so the validation has to run before
 * each save. The list of causes is read again when the window is activated.
 */
#include "registers/frmIntercorrencia.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Intercorrência");
    d.plural = QStringLiteral("Intercorrências");
    d.tabela = QStringLiteral("INTERCORRENCIA");
    d.marca = QStringLiteral("INTERCORRENCIA");
    d.colunas = QStringLiteral("SELECT CODIGO, DESCRICAO, CAUSA_REJEICAO FROM INTERCORRENCIA ");
    d.pesquisa = QStringLiteral(
        "SELECT INTERCORRENCIA.CODIGO, INTERCORRENCIA.DESCRICAO AS \"Descrição\", CAUSA_REJEICAO.DESCRICAO AS "
        "\"Causa Rejeição\" FROM INTERCORRENCIA INNER JOIN CAUSA_REJEICAO ON "
        "CAUSA_REJEICAO.CODIGO=INTERCORRENCIA.CAUSA_REJEICAO ");
    d.listagem = QStringLiteral(
        "SELECT INTERCORRENCIA.CODIGO, INTERCORRENCIA.DESCRICAO, CAUSA_REJEICAO.CODIGO_SHT FROM INTERCORRENCIA "
        "INNER JOIN CAUSA_REJEICAO ON CAUSA_REJEICAO.CODIGO=INTERCORRENCIA.CAUSA_REJEICAO ");
    d.erroInteiro = true;
    d.fixos = {0};
    return d;
}
} // namespace

frmIntercorrencia::frmIntercorrencia(QWidget *parent)
    : RegisterWindow(definicao(), parent), datCausaRejeicao(new SelectData(this)),
      dcbCausaRejeicao(new DataCombo(this))
{
    setObjectName(QStringLiteral("frmIntercorrencia"));
    datCausaRejeicao->setObjectName(QStringLiteral("datCausaRejeicao"));
    datCausaRejeicao->setConexao(conexao());
    // Only causes of these three groups are offered; a cause of another group cannot be picked
    // here.
    datCausaRejeicao->setSqlWhere(QStringLiteral("CAUSA_REJEICAO.GRUPO IN ('Triagem','Coleta','Todos')"));
    dcbCausaRejeicao->setObjectName(QStringLiteral("dcbCausaRejeicao"));
    dcbCausaRejeicao->setRowSource(datCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"));
    liga(dcbCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"));

    poe(criaCampo(0, QStringLiteral("DESCRICAO")), QStringLiteral("Nome"), 0, 0);
    poe(dcbCausaRejeicao, QStringLiteral("Causa da Rejeição"), 1, 0);
    resize(560, 150);
    carrega();
}

void frmIntercorrencia::aoAtivar()
{
    // Causes added meanwhile in the cause window become choices.
    const QVariant escolhida = dcbCausaRejeicao->BoundText();
    // The choice is taken before the list is read again and put back after it, so a cause picked
    // but not yet saved is still there when the user returns from another window.
    datCausaRejeicao->Refresh();
    dcbCausaRejeicao->setBoundText(escolhida);
}

bool frmIntercorrencia::ValidaDados()
{
    const QVariant causa = dcbCausaRejeicao->BoundText();
    // Set again at each validation, so an earlier answer does not linger. Null, invalid and empty
    // text all mean that nothing was chosen; the blank cause picked in the list has the text "0",
    // which counts as a choice and is saved without the question.
    mSemCausa = causa.isNull() || !causa.isValid() || causa.toString().isEmpty();
    // Event 0 with cause 3 is refused here, while with cause 0 it passes. With nothing chosen it
    // also gets past this test, and the question below still follows.
    if (codigoAtual() == 0 && !mSemCausa && causa.toInt() != 0) {
        aviso(QStringLiteral("A intercorrência 0 (nenhuma) não pode ter causa de rejeição: "
                             "toda coleta começa com ela."),
              QMessageBox::Critical);
        return false;
    }
    // No cause chosen is no choice of the blank one: the save asks first.
    if (mSemCausa
        && aviso(QStringLiteral("Nenhuma causa de rejeição foi escolhida.\nSem causa, a intercorrência não rejeita a "
                                "coleta em que for registrada.\n\nGravar a intercorrência sem causa de rejeição?"),
                 QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes) {
        // The user is taken to the cause box, since any answer but "Yes" stops the save.
        dcbCausaRejeicao->setFocus();
        return false;
    }
    return true;
}

void frmIntercorrencia::aoGravar()
{
    // Saved without a cause as its person said: the blank cause, which the
    // search, the listing and the collection's rules read as none (an
    // empty one would drop it from them).
    if (mSemCausa)
        registro()->setValue(QStringLiteral("CAUSA_REJEICAO"), 0);
}
