// Steps of a workstation racing another one for the same thing: each loads
// its window, waits for the test (sincroniza) and makes the save that races,
// reporting "CORRIDA\tvenceu" or "CORRIDA\tperdeu". A loser that was given
// something else to do waits once more and then does it in the same window,
// reporting "DEPOIS\tgravou" or "DEPOIS\trecusou": a refused save leaves the
// window able to go on.

#include "tests/support/estacao/Passos.h"

#include "movements/frmBolInutilizacao.h"
#include "production/frmColeta.h"
#include "release/frmSorResultado.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/RunState.h"

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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
    w.txtFabricanteCodigo->setText(QStringLiteral("FAB1"));
    w.txtFabricanteLote->setText(QStringLiteral("L1"));
    w.dcbCampo[4]->setBoundText(1);
    w.txtCampo[2]->setText(QStringLiteral("S1"));
    Estacao::sincroniza();
    w.cmdGerarEtiqueta->click();
    const QString texto = w.txtCampo[1]->text();
    Estacao::relata(QStringLiteral("ETIQUETA"), texto);
    w.Salvar();
    const QString gravada =
        db().scalar(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"), {doacao}).toString();
    return !texto.isEmpty() && gravada == texto ? 0 : 1;
});

/** Fills a new transfusion of bolsa to receptor in w; whether the grid
 *  took the bag. */
bool preparaTransfusao(frmTraBolsa &w, int bolsa, int receptor)
{
    w.CarregaDados(-1, receptor);
    w.mskNascimento->setText(QStringLiteral("01/01/1980"));
    w.dcbSexo->setBoundText(QStringLiteral("Feminino"));
    if (w.dcbAgencia->isEnabled())
        w.dcbAgencia->setBoundText(1);
    w.dcbResponsavel->setBoundText(5);
    for (size_t i : {0, 1, 2})
        w.dcbResultadosReceptor[i]->setBoundText(QStringLiteral("NR."));
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    for (QLineEdit *data : {w.mskData, w.mskDataTransfusao, w.mskDataTermino})
        data->setText(hoje);
    axgrid *g = w.axgBolsa;
    const int linha = g->rows();
    QCoreApplication::processEvents();
    g->EditCell(linha, 1);
    auto *editor = static_cast<QLineEdit *>(g->txtEdit());
    editor->setText(QString::number(bolsa));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    if (w.grade()->marca(linha) >= 0)
        return false;
    g->setTextMatrix(linha, 8, QStringLiteral("NEGATIVO"));
    return true;
}

// "transfusao BOLSA RECEPTOR [OUTRA]": a released bag entered in a new
// transfusion, saved at the test's signal; a loser then transfuses OUTRA.
const Estacao::Registro transfusao("transfusao", [](const QStringList &args) {
    const int bolsa = args.value(0).toInt();
    const int receptor = args.value(1).toInt();
    const int outra = args.value(2).toInt();
    Estacao::direito(frmTraBolsa::Chave);
    frmTraBolsa w;
    w.show();
    if (!preparaTransfusao(w, bolsa, receptor))
        return 1;
    Estacao::sincroniza();
    const bool venceu = w.salva();
    corrida(venceu);
    if (!venceu && outra > 0)
        depois([&] { return preparaTransfusao(w, outra, receptor) && w.salva(); });
    return venceu ? 0 : 1;
});

/** Loads bolsa in w with a reason for its discard. */
void preparaInutilizacao(frmBolInutilizacao &w, int bolsa)
{
    w.AtualizaDados(-1, bolsa, -1);
    w.dcbMotivo->setBoundText(1);
}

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
    preparaInutilizacao(w, bolsa);
    Estacao::sincroniza();
    const bool venceu = inutiliza(w);
    corrida(venceu);
    if (!venceu && outra > 0)
        depois([&] {
            preparaInutilizacao(w, outra);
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
