// The saves tests/app/tst_Quedas kills in their middle: each step loads one
// donation (or bag) in its window, fills what the user types at that step and
// saves once. Exit code 0 when the window saved and the donation reached the
// phase that save leads to, 1 otherwise (the messages tell why).

#include "tests/support/estacao/Passos.h"

#include "tests/support/EstradaJanelas.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/db/DbConnection.h"
#include "production/frmColeta.h"
#include "production/frmProcessamento.h"
#include "release/Sorologia.h"
#include "release/frmSorResultado.h"
#include "session/Conexao.h"
#include "session/RunState.h"
#include "transfusion/frmTraBolsa.h"

#include <QCheckBox>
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
    EstradaJanelas::preencheColeta(w);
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

// "queda-sorologia DOACAO": the typist's save of the blood type, the bag's
// segment and the donor's block: every row a typing writes (the segment and
// the block only when the typist changed them).
const Estacao::Registro digitacao("queda-sorologia", [](const QStringList &args) {
    Estacao::direito(frmSorResultado::Chave);
    const int doacao = args.value(0).toInt();
    frmSorResultado w;
    w.CarregaDoacao(doacao);
    w.dcbGrupoSanguineo->setBoundText(21);
    w.txtCampo[1]->setText(QStringLiteral("S2"));
    w.chkCampo[1]->setChecked(true);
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
    frmTraBolsa w;
    w.show();
    if (!EstradaJanelas::preencheTransfusao(w, args.value(0).toInt(), args.value(1).toInt()))
        return 1;
    return w.salva() ? 0 : 1;
});

} // namespace
