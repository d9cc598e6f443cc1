// Steps of a workstation racing another one for the same thing: each loads
// its window, waits for the test (sincroniza) and makes the save that races,
// reporting "CORRIDA\tvenceu" or "CORRIDA\tperdeu". A loser that was given
// something else to do waits once more and then does it in the same window,
// reporting "DEPOIS\tgravou" or "DEPOIS\trecusou": a refused save leaves the
// window able to go on.

#include "tests/support/estacao/Passos.h"

#include "tests/support/EstradaJanelas.h"

#include "movements/frmBolInutilizacao.h"
#include "production/frmColeta.h"
#include "release/frmBolConferencia.h"
#include "release/frmSorResultado.h"
#include "transfusion/frmTraBolsa.h"

#include "tests/release/FakeFrame.h"

#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/RunState.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace {

DbConnection &db()
{
    return *gConexao->Ativa();
}

void corrida(bool venceu)
{
    Estacao::relata(QStringLiteral("CORRIDA"), venceu ? QStringLiteral("venceu") : QStringLiteral("perdeu"));
}

/** After a lost race: waits for the test, then answers whether faz saved. */
template<typename F>
void depois(F faz)
{
    Estacao::sincroniza();
    Estacao::relata(QStringLiteral("DEPOIS"), faz() ? QStringLiteral("gravou") : QStringLiteral("recusou"));
}

// "etiqueta DOACAO": the bag of a donation waiting for collection, a label
// drawn by the window and the collection saved at the test's signal.
// Reports ETIQUETA (the label drawn) and answers 0 when the collection was
// stored with it.
const Estacao::Registro etiqueta("etiqueta", [](const QStringList &args) {
    const int doacao = args.value(0).toInt();
    Estacao::direito(frmColeta::Chave);
    frmColeta::exibeModal = [](QDialog &) {};
    frmColeta w;
    w.CarregaDados(doacao);
    EstradaJanelas::preencheColeta(w);
    Estacao::sincroniza();
    w.cmdGerarEtiqueta->click();
    const QString texto = w.txtCampo[1]->text();
    Estacao::relata(QStringLiteral("ETIQUETA"), texto);
    w.Salvar();
    const QString gravada =
        db().scalar(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"), {doacao}).toString();
    return !texto.isEmpty() && gravada == texto ? 0 : 1;
});

// "transfusao BOLSA RECEPTOR [OUTRA]": a released bag entered in a new
// transfusion, saved at the test's signal; a loser then transfuses OUTRA.
const Estacao::Registro transfusao("transfusao", [](const QStringList &args) {
    const int bolsa = args.value(0).toInt();
    const int receptor = args.value(1).toInt();
    const int outra = args.value(2).toInt();
    Estacao::direito(frmTraBolsa::Chave);
    frmTraBolsa w;
    w.show();
    if (!EstradaJanelas::preencheTransfusao(w, bolsa, receptor))
        return 1;
    Estacao::sincroniza();
    const bool venceu = w.salva();
    corrida(venceu);
    if (!venceu && outra > 0)
        depois([&] { return EstradaJanelas::preencheTransfusao(w, outra, receptor) && w.salva(); });
    return venceu ? 0 : 1;
});

// "liberacao ETIQUETA BOLSA": the first release check of a bag typed in,
// saved at the test's signal; answers 0 when the check was stored.
const Estacao::Registro liberacao("liberacao", [](const QStringList &args) {
    const QString etiqueta = args.value(0);
    const int bolsa = args.value(1).toInt();
    Estacao::direito(QStringLiteral("mnuDadLibConfBolsa"));
    Estacao::frame().primeira = true;
    Estacao::frame().acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(true);
    frmBolConferencia w(nullptr, &db());
    EstradaJanelas::preenchePrimeiraConferencia(w, etiqueta, bolsa);
    Estacao::sincroniza();
    w.Salvar();
    const bool gravou = db().scalar(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {bolsa})
                            .toInt() == gFuncionario;
    corrida(gravou);
    return gravou ? 0 : 1;
});

bool inutiliza(frmBolInutilizacao &w)
{
    w.Salvar();
    return w.movimento() > 0;
}

// "inutilizacao BOLSA [OUTRA]": the discard of a bag saved at the test's
// signal; a loser then discards OUTRA.
const Estacao::Registro inutilizacao("inutilizacao", [](const QStringList &args) {
    const int bolsa = args.value(0).toInt();
    const int outra = args.value(1).toInt();
    Estacao::direito(QStringLiteral("mnuDadLibInuBolsa"));
    frmBolInutilizacao w;
    EstradaJanelas::preencheInutilizacao(w, bolsa);
    Estacao::sincroniza();
    const bool venceu = inutiliza(w);
    corrida(venceu);
    if (!venceu && outra > 0)
        depois([&] {
            EstradaJanelas::preencheInutilizacao(w, outra);
            return inutiliza(w);
        });
    return venceu ? 0 : 1;
});

/** The history rows of code historico this employee has on the donation. */
int passos(int doacao, int historico)
{
    return db()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=? AND HISTORICO=? AND "
                               "FUNCIONARIO=?"),
                {doacao, historico, gFuncionario})
        .toInt();
}

/** The conference of the donation loaded in w; whether it was recorded. */
bool confere(frmSorResultado &w)
{
    if (!w.cmdConferir->isEnabled())
        return false;
    const int antes = passos(w.doacao(), 9);
    w.cmdConferir->click();
    return passos(w.doacao(), 9) == antes + 1;
}

/** The reopening of the donation loaded in w; whether it was recorded. */
bool reabre(frmSorResultado &w)
{
    if (w.cmdLiberaGravacao->isHidden())
        return false;
    const int antes = passos(w.doacao(), 6);
    w.cmdLiberaGravacao->click();
    w.Salvar();
    return passos(w.doacao(), 6) == antes + 1;
}

/** Serology steps racing: the loser loads the donation again and makes its
 *  own request on what it finds. */
int sorologia(const QStringList &args, bool (*pedido)(frmSorResultado &))
{
    const int doacao = args.value(0).toInt();
    Estacao::direito(frmSorResultado::Chave);
    Estacao::direito(QStringLiteral("mnuDadSorLibGraResultado"));
    frmSorResultado w;
    w.CarregaDoacao(doacao);
    Estacao::sincroniza();
    const bool venceu = pedido(w);
    corrida(venceu);
    if (!venceu && args.contains(QStringLiteral("depois")))
        depois([&] {
            w.CarregaDoacao(doacao);
            return pedido(w);
        });
    return venceu ? 0 : 1;
}

// "conferencia DOACAO [depois]": the serology conference at the signal.
const Estacao::Registro conferencia("conferencia",
                                    [](const QStringList &args) { return sorologia(args, confere); });
// "reabertura DOACAO [depois]": "Liberar gravação" and the save at the signal.
const Estacao::Registro reabertura("reabertura", [](const QStringList &args) { return sorologia(args, reabre); });

} // namespace
