// The saves tests/app/tst_Quedas kills in their middle: each step loads one
// donation (or bag) in its window, fills what the user types at that step and
// saves once. Exit code 0 when the window saved and the donation reached the
// phase that save leads to, 1 otherwise (the messages tell why).

#include "tests/support/estacao/Passos.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "production/frmColeta.h"
#include "production/frmProcessamento.h"
#include "release/Sorologia.h"
#include "release/frmSorResultado.h"
#include "session/Conexao.h"
#include "session/RunState.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/frmTraBolsa.h"

#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

/** 0 when the donation is now in phase esperada; reports the phase read. */
int chegouNaFase(int doacao, const QString &esperada)
{
    const QString fase =
        gConexao->Ativa()->scalar(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {doacao}).toString();
    Estacao::relata(QStringLiteral("FASE"), fase);
    return fase == esperada ? 0 : 1;
}

// "queda-coleta DOACAO NUMERO": the bag of a donation waiting for its
// collection, with the label typed as ten digits and completed by the window.
const Estacao::Registro coleta("queda-coleta", [](const QStringList &args) {
    Estacao::direito(frmColeta::Chave);
    frmColeta::exibeModal = [](QDialog &) {};
    const int doacao = args.value(0).toInt();
    frmColeta w;
    w.CarregaDados(doacao);
    w.txtFabricanteCodigo->setText(QStringLiteral("FAB1"));
    w.txtFabricanteLote->setText(QStringLiteral("L1"));
    w.dcbCampo[4]->setBoundText(1);
    w.txtCampo[2]->setText(QStringLiteral("S1"));
    w.txtCampo[1]->setText(args.value(1));
    w.cmdGerarEtiqueta->click();
    w.Salvar();
    return chegouNaFase(doacao, QStringLiteral("Aguardando Processamento"));
});

// "queda-processamento DOACAO": the double bag, weighed whole, split into red
// cells and fresh frozen plasma and closed in one save.
const Estacao::Registro processamento("queda-processamento", [](const QStringList &args) {
    Estacao::direito(frmProcessamento::chave);
    const int doacao = args.value(0).toInt();
    frmProcessamento w(nullptr, gConexao->Ativa());
    if (!w.CarregaDados(doacao))
        return 1;
    w.txtCampo[1]->setText(QStringLiteral("300"));
    w.dcbPlasmaTipo->setBoundText(QStringLiteral("PFC"));
    w.txtCampo[2]->setText(QStringLiteral("250"));
    QTest::keyClick(w.txtCampo[2], Qt::Key_Return);
    w.cmdConferir->click();
    return chegouNaFase(doacao, Sorologia::AguardandoSorologia);
});

// "queda-sorologia DOACAO": the typist's save of the blood type.
const Estacao::Registro digitacao("queda-sorologia", [](const QStringList &args) {
    Estacao::direito(frmSorResultado::Chave);
    const int doacao = args.value(0).toInt();
    frmSorResultado w;
    w.CarregaDoacao(doacao);
    w.dcbGrupoSanguineo->setBoundText(21);
    w.Salvar();
    return chegouNaFase(doacao, Sorologia::AguardandoConferencia);
});

// "queda-conferencia DOACAO": the second person's conference (run the
// workstation with another employee than the typist).
const Estacao::Registro conferencia("queda-conferencia", [](const QStringList &args) {
    Estacao::direito(frmSorResultado::Chave);
    const int doacao = args.value(0).toInt();
    frmSorResultado w;
    w.CarregaDoacao(doacao);
    if (!w.cmdConferir->isEnabled())
        return 1;
    w.cmdConferir->click();
    return chegouNaFase(doacao, Sorologia::AguardandoEnvio);
});

// "queda-transfusao BOLSA RECEPTOR": a new transfusion document of a released
// bag to a compatible recipient.
const Estacao::Registro transfusao("queda-transfusao", [](const QStringList &args) {
    Estacao::direito(frmTraBolsa::Chave);
    const QString bolsa = args.value(0);
    frmTraBolsa w;
    w.show();
    w.CarregaDados(-1, args.value(1).toInt());
    w.mskNascimento->setText(QStringLiteral("01/01/1980"));
    w.dcbSexo->setBoundText(QStringLiteral("Feminino"));
    if (w.dcbAgencia->isEnabled())
        w.dcbAgencia->setBoundText(1);
    w.dcbResponsavel->setBoundText(5);
    for (size_t i = 0; i < 3; ++i)
        w.dcbResultadosReceptor[i]->setBoundText(QStringLiteral("NR."));
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    for (QLineEdit *data : {w.mskData, w.mskDataTransfusao, w.mskDataTermino})
        data->setText(hoje);
    axgrid *g = w.axgBolsa;
    const int linha = g->rows();
    QCoreApplication::processEvents();
    g->EditCell(linha, 1);
    auto *editor = static_cast<QLineEdit *>(g->txtEdit());
    editor->setText(bolsa);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    if (w.grade()->marca(linha) >= 0)
        return 1;
    g->setTextMatrix(linha, 8, QStringLiteral("NEGATIVO"));
    return w.salva() ? 0 : 1;
});

} // namespace
