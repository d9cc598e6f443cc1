/*
 * Builds the window that edits the MEDICO table: a number, its state and a name. A local function
 * fills the description handed to RegisterWindow, and the constructor then binds each control to
 * its column before loading. ValidaDados checks the three values together and rewrites the typed
 * ones in the form the table keeps.
 */
#include "registers/frmMedico.h"

#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "platform/report/Report.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Médico");
    d.plural = QStringLiteral("Médicos");
    d.tabela = QStringLiteral("MEDICO");
    d.marca = QStringLiteral("MEDICO");
    d.colunas = QStringLiteral("SELECT * FROM MEDICO ");
    d.carregaPorCodigo = true;
    d.pesquisa = QStringLiteral("SELECT CODIGO, NOME AS \"Nome\", CRM AS \"C.R.M.\" FROM MEDICO ");
    // CRM is the third column, the one preparaRelatorio gives a heading: a change of order here
    // needs the same change there.
    d.listagem = QStringLiteral("SELECT CODIGO,NOME,CRM FROM MEDICO ORDER BY NOME ");
    d.erroInteiro = true;
    return d;
}
} // namespace

frmMedico::frmMedico(QWidget *parent)
    : RegisterWindow(definicao(), parent), datEstado(new SelectData(this)), dacCampo(new DataCombo(this))
{
    setObjectName(QStringLiteral("frmMedico"));
    datEstado->setObjectName(QStringLiteral("datEstado"));
    datEstado->setConexao(conexao());
    dacCampo->setObjectName(QStringLiteral("dacCampo"));
    dacCampo->setMinimumWidth(70);
    // Beside the number, without a caption of its own.
    dacCampo->setAccessibleName(QStringLiteral("UF do C.R.M."));
    dacCampo->setRowSource(datEstado, QStringLiteral("SELECT CODIGO, SIGLA FROM ESTADO"));
    liga(dacCampo, QStringLiteral("CRM_ESTADO"));

    QLineEdit *crm = criaCampo(0, QStringLiteral("CRM"));
    QLineEdit *nome = criaCampo(1, QStringLiteral("NOME"));
    poe(crm, QStringLiteral("C.R.M. (Somente números)"), 0, 0);
    poe(dacCampo, QString(), 0, 1);
    poe(nome, QStringLiteral("Nome"), 0, 2);
    // The state box is created before the two text boxes, so Qt would otherwise visit it first;
    // the pairs are chained in screen order.
    setTabOrder(crm, dacCampo);
    setTabOrder(dacCampo, nome);
    grade()->setColumnStretch(2, 1);
    setFocoAposNovo(nullptr);
    resize(640, 110);
    carrega();
}

bool frmMedico::ValidaDados()
{
    QLineEdit *crm = txtCampo(0);
    QLineEdit *nome = txtCampo(1);
    QString falha;
    // The state is required only with a number: 12345 without a state is refused, while both left
    // empty go on to the name check. An empty or non-numeric choice converts to 0 and counts as
    // none.
    if (dacCampo->BoundText().toInt() <= 0 && !crm->text().trimmed().isEmpty())
        falha = QStringLiteral("Estado do C.R.M. não selecionado");
    // A name of blanks is no name.
    else if (nome->text().trimmed().isEmpty())
        falha = QStringLiteral("Nome não pode ser vazio!");
    // A refusal returns before the rewriting below, so the text stays as typed.
    if (!falha.isEmpty()) {
        aviso(falha, QMessageBox::Critical);
        return false;
    }
    // Written as the register keeps them, only where typed here: a box
    // left as loaded keeps what is stored.
    if (Binder::editada(crm))
        crm->setText(crm->text().remove(QLatin1Char('.')).remove(QLatin1Char('-')));
    if (Binder::editada(nome))
        nome->setText(RemoveAcentos(nome->text().trimmed(), CodeBar128Nox::vbUpperCase));
    return true;
}

void frmMedico::preparaRelatorio(Report &relatorio, bool)
{
    // Printed or previewed, the third column is the registration number.
    relatorio.setTextObject(QStringLiteral("Coluna2"), QStringLiteral("C.R.M."));
}
