#include "movements/frmEmpBolCedida.h"
#include "movements/frmEnvBolRadiologia.h"
#include "release/Sorologia.h"
#include "release/SituacaoBolsa.h"
#include "release/clsBolsa.h"
#include "release/frmBolConferencia.h"
#include "release/frmEstoque.h"
#include "release/frmLibConBolsa.h"
#include "release/frmSorResultado.h"
#include "tests/support/PrimeiroComponente.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/frmPool.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasNoTeclado.h"
#include "tests/support/ContagemEstoque.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

using TestEnv::PrimeiroComponente;

namespace {

const int AntiHcv = 4; // the panel's anti-HCV, as db/create ships it
const int Documento = 2012100;
const QString TextoRecusa =
    QStringLiteral("Resultado reagente/inconclusivo em Anti-HCV: escolha a causa da rejeição…");

QString hoje()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

/** A reactive or inconclusive result of an exam that rejects, on a site made
 *  by db/create (whose panel marks the infectious markers): the serology
 *  refuses to store it without a cause and offers the serology's causes, and
 *  whatever the cause says, no window lets a component of that donation out
 *  of the stock or counts it there. Each exit is tried as a user would: the
 *  bag entered while clean, the result stored meanwhile, then the save,
 *  which reads the results again in its own transaction. The road to each
 *  donation is driven through the windows. */
class tst_SorologiaReagente : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void sorologiaSemCausa();
    void saidasRecusam_data();
    void saidasRecusam();
    void consultaEEstoque();
    void reabertaDepoisDaLiberacao();
    void autoExclusaoNaoEhCausa();
    void causaDeOutroExame_data();
    void causaDeOutroExame();

private:
    /** A donor of its own for each road. */
    std::pair<QString, QString> doador();
    /** A donation processed (red cells and plasma), waiting for its serology. */
    int processada(QString *etiqueta = nullptr);
    void reagente(int doacao, const QString &resultado);
    /** The serology window on a donation just processed, its blood group
     *  chosen, the boxes answered by the test's list again. */
    void abreDigitacao(frmSorResultado &w, int doacao);
    /** Types resultado on the window's row of the exam; false without one. */
    static bool digita(frmSorResultado &w, const QString &exame, const QString &resultado);
    /** Types "POS" on the window's anti-HCV row; false without one. */
    static bool antiHcvPositivo(frmSorResultado &w);
    /** The code of the serology's cause of that exam. */
    QVariant causaDe(const QString &exame);
    /** Saves the serology again with the anti-HCV cause chosen, its question
     *  answered yes. */
    void salvaComCausaAntiHcv(frmSorResultado &w);
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mAmb.valor(sql, params); }
    int doacaoDe(int bolsa) { return valor(QStringLiteral("SELECT DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {bolsa}).toInt(); }
    /** The status text F7 shows for the component. */
    QString consulta(int bolsa);
    /** The red cells of type A+ the stock view counts, in its table and its
     *  visual view; -1 when its kept counts differ from the direct count. */
    std::pair<int, int> estoqueAPositivo();
    bool caixaCom(const QString &parte) const;

    ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    PrimeiroComponente mPesquisa;
    QStringList mCaixas;
    QList<QMessageBox::StandardButton> mRespostas;
    int mDoadores = 0;
    // A released red cells bag (its donation clean between the tests), and
    // the red cells and plasma of a donation signed off, not released, the
    // plasma with its first release check.
    int mLiberada = 0;
    QString mEtiquetaConferida;
    int mHemaciasConferidas = 0;
    int mPlasmaConferido = 0;
};

void tst_SorologiaReagente::initTestCase()
{
    QString erro;
    QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    for (const char *sql : {"INSERT INTO AGENCIA (CODIGO, NOME) VALUES (3, 'AGENCIA TRES')",
                            "INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'SUS', '1')"})
        QVERIFY2(mAmb.exec(QString::fromUtf8(sql), {}, &erro), qPrintable(erro));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
    mAmb.tokenOk();
    mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                           FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":\"99\"}"));
    mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P7\"]}"));
    PesquisaBolsaDialogo::instalar(&mPesquisa);

    const auto [nome, documento] = doador();
    mLiberada = mEstrada->bolsaLiberada(nome, documento);
    QVERIFY2(mLiberada > 0, qPrintable(mEstrada->falha()));

    const int doacao = processada(&mEtiquetaConferida);
    QVERIFY2(doacao > 0 && mEstrada->sorologiaConferida(doacao) && mEstrada->sorologiaEnviada(doacao),
             qPrintable(mEstrada->falha()));
    mHemaciasConferidas = valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND "
                                               "COMPONENTE_SANGUINEO=2"), {doacao}).toInt();
    mPlasmaConferido = valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND "
                                            "COMPONENTE_SANGUINEO=3"), {doacao}).toInt();
    QVERIFY(mHemaciasConferidas > 0 && mPlasmaConferido > 0);
    // The plasma's first check, while the donation is clean.
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
    gFuncionario = 5;
    mFrame->primeira = true;
    mFrame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(true);
    {
        frmBolConferencia w(nullptr, &mAmb.db());
        EstradaJanelas::preenchePrimeiraConferencia(w, mEtiquetaConferida, mPlasmaConferido);
        w.Salvar();
    }
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
    QCOMPARE(valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {mPlasmaConferido}).toInt(), 5);
}

void tst_SorologiaReagente::init()
{
    EstradaJanelas::direitos();
    gPermissao->Add(QStringLiteral("Consulta"), false, false, true, true, false, QStringLiteral("mnuDadLibConBolsa"));
    gPermissao->Add(QStringLiteral("Bolsas Cedidas"), true, true, true, true, true, frmEmpBolCedida::Chave);
    gPermissao->Add(QStringLiteral("Irradiação"), true, true, true, true, true, QStringLiteral("mnuDadTraBolIrradiacao"));
    gPermissao->Add(QStringLiteral("Pool"), true, true, true, true, true, QStringLiteral("mnuDadLibTraBolsa"));
    gPermissao->Add(QStringLiteral("Reabertura"), true, true, true, true, true,
                    QStringLiteral("mnuDadSorLibGraResultado"));
    gFuncionario = 5;
    mCaixas.clear();
    mRespostas.clear();
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
}

void tst_SorologiaReagente::cleanupTestCase()
{
    PesquisaBolsaDialogo::instalar(nullptr);
    Mensagens::setHook({});
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

std::pair<QString, QString> tst_SorologiaReagente::doador()
{
    ++mDoadores;
    return {QStringLiteral("DOADOR REAGENTE %1").arg(QChar(u'A' + mDoadores)), QString::number(80000 + mDoadores)};
}

int tst_SorologiaReagente::processada(QString *etiqueta)
{
    const auto [nome, documento] = doador();
    const int doacao = mEstrada->aguardandoColeta(nome, documento);
    if (doacao <= 0)
        return -1;
    const QString e = mEstrada->coleta(doacao);
    if (e.isEmpty() || mEstrada->processamento(doacao) <= 0)
        return -1;
    if (etiqueta)
        *etiqueta = e;
    return doacao;
}

void tst_SorologiaReagente::reagente(int doacao, const QString &resultado)
{
    QString erro;
    QVERIFY2(mAmb.exec(QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) "
                                      "VALUES (?, ?, ?) MATCHING (DOACAO, EXAME)"),
                       {doacao, AntiHcv, resultado}, &erro),
             qPrintable(erro));
}

void tst_SorologiaReagente::abreDigitacao(frmSorResultado &w, int doacao)
{
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
    w.show();
    w.CarregaDoacao(doacao);
    w.dcbGrupoSanguineo->setBoundText(21);
}

bool tst_SorologiaReagente::digita(frmSorResultado &w, const QString &exame, const QString &resultado)
{
    for (int r = 1; r <= w.axgResultados->rows(); ++r)
        if (w.axgResultados->TextMatrix(r, 1) == exame) {
            w.axgResultados->setTextMatrix(r, 2, resultado);
            return true;
        }
    return false;
}

bool tst_SorologiaReagente::antiHcvPositivo(frmSorResultado &w)
{
    return digita(w, QStringLiteral("Anti-HCV"), QStringLiteral("POS"));
}

QVariant tst_SorologiaReagente::causaDe(const QString &exame)
{
    return valor(QStringLiteral("SELECT CODIGO FROM CAUSA_REJEICAO WHERE DESCRICAO=?"),
                 {QStringLiteral("Sorologia reagente/inconclusiva: ") + exame});
}

void tst_SorologiaReagente::salvaComCausaAntiHcv(frmSorResultado &w)
{
    mCaixas.clear();
    mRespostas = {QMessageBox::Yes};
    w.dcbCausaRejeicao->setBoundText(
        valor(QStringLiteral("SELECT CODIGO FROM CAUSA_REJEICAO WHERE DESCRICAO=?"),
              {QStringLiteral("Sorologia reagente/inconclusiva: Anti-HCV")}));
    w.Salvar();
}

QString tst_SorologiaReagente::consulta(int bolsa)
{
    frmLibConBolsa w(nullptr, &mAmb.db());
    w.txtEtiquetaBolsa->setText(QString::number(bolsa));
    QTest::keyClick(w.txtEtiquetaBolsa, Qt::Key_Return);
    return w.lblFase->text();
}

std::pair<int, int> tst_SorologiaReagente::estoqueAPositivo()
{
    if (!ContagemEstoque::diferenca(mAmb.db()).isEmpty())
        return {-1, -1};
    int tabelaN = 0;
    frmEstoque tabela(nullptr, &mAmb.db());
    tabela.TipoVisual = false;
    tabela.AtualizaEstoque();
    const QTableWidget *g = tabela.dbgEstoque;
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 2; c < g->columnCount(); ++c)
            if (g->item(r, 0)->text() == QLatin1String("2") && g->horizontalHeaderItem(c)->text() == QLatin1String("A pos"))
                tabelaN += g->item(r, c)->text().toInt();
    frmEstoque visual(nullptr, &mAmb.db());
    visual.TipoVisual = true;
    visual.AtualizaEstoque();
    return {tabelaN, visual.picEstoque.value(21)->property("estoque").toInt()};
}

bool tst_SorologiaReagente::caixaCom(const QString &parte) const
{
    for (const QString &c : mCaixas)
        if (c.contains(parte))
            return true;
    return false;
}

// Typed with anti-HCV "POS" and no cause: the save refuses, nothing is
// stored, and the cause list opens on the serology's causes; with one of
// them it goes through, and the bag is rejected.
void tst_SorologiaReagente::sorologiaSemCausa()
{
    const int doacao = processada();
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    const int bolsa = valor(QStringLiteral("SELECT MIN(CODIGO) FROM BOLSA_ESTOQUE WHERE DOACAO=?"), {doacao}).toInt();
    frmSorResultado w;
    abreDigitacao(w, doacao);
    QVERIFY(antiHcvPositivo(w));
    w.Salvar();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(mCaixas.first().startsWith(TextoRecusa + QLatin1Char('\n')), qPrintable(mCaixas.first()));
    QVERIFY2(mCaixas.first().contains(QStringLiteral("POS")), qPrintable(mCaixas.first()));
    QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoSorologia);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=?"), {doacao}).toInt(), 0);
    // The list offered holds the serology's causes, one per panel exam.
    QVERIFY(w.dcbCausaRejeicao->view()->isVisible());
    // Each entry shows the cause, its state code and how long it holds.
    QStringList causas;
    for (int i = 0; i < w.dcbCausaRejeicao->count(); ++i)
        causas << w.dcbCausaRejeicao->itemText(i).section(QStringLiteral(" - Código SHT"), 0, 0).trimmed();
    // The self-exclusion is no cause of a result.
    QStringList esperadas{QString()};
    for (const char *exame : {"Anti-HBc", "Anti-HCV", "Doença de Chagas", "HBsAg", "HIV 1/2 (Anti-HIV)", "HTLV I/II",
                              "Sífilis"})
        esperadas << QStringLiteral("Sorologia reagente/inconclusiva: ") + QString::fromUtf8(exame);
    QCOMPARE(causas, esperadas);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM CAUSA_REJEICAO WHERE GRUPO='Sorologia' AND "
                                  "TEMPO='Definitivo' AND DESCRICAO STARTING WITH 'Sorologia reagente'")).toInt(),
             7);
    w.dcbCausaRejeicao->hidePopup();

    // With the cause chosen (and its question answered) it is stored.
    salvaComCausaAntiHcv(w);
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(mCaixas.first().startsWith(QStringLiteral("Doação com a seguinte restrição:\nSorologia reagente")),
             qPrintable(mCaixas.first()));
    QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoConferencia);
    QCOMPARE(valor(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=? AND EXAME=?"),
                   {doacao, AntiHcv}).toString(),
             QStringLiteral("POS"));
    QVERIFY2(consulta(bolsa).contains(QStringLiteral("(REJEITADO)\nAnti-HCV: POS")), qPrintable(consulta(bolsa)));
}

void tst_SorologiaReagente::saidasRecusam_data()
{
    QTest::addColumn<QString>("saida");
    for (const char *s : {"primeira conferência", "segunda conferência", "transfusão", "pool", "cedência",
                          "irradiação"})
        QTest::newRow(s) << QString::fromUtf8(s);
}

// Each exit loads a clean bag, then another workstation stores the
// reactive result: the save refuses naming the exam and the result, and
// writes nothing. A new entry of the bag is refused at once.
void tst_SorologiaReagente::saidasRecusam()
{
    QFETCH(QString, saida);
    const bool conferencia = saida.endsWith(QLatin1String("conferência"));
    const bool segunda = saida.startsWith(QLatin1String("segunda"));
    const int bolsa = !conferencia ? mLiberada : segunda ? mPlasmaConferido : mHemaciasConferidas;
    const int doacao = doacaoDe(bolsa);
    auto movimentos = [&] {
        return valor(QStringLiteral("SELECT (SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=?) "
                                    "+ (SELECT COUNT(*) FROM BOLSA_RADIOLOGIA WHERE BOLSA_ESTOQUE=?) "
                                    "+ (SELECT COALESCE(CONFERENCIA2, 0) FROM BOLSA_ESTOQUE WHERE CODIGO=?) "
                                    "FROM RDB$DATABASE"),
                     {bolsa, bolsa, bolsa})
            .toInt();
    };
    const int antes = movimentos();
    const QVariant conferencia1 =
        valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {bolsa});
    auto limpa = qScopeGuard([&] { reagente(doacao, QStringLiteral("NEG")); });
    const QString texto = QStringLiteral("Anti-HCV: POS");

    if (conferencia) {
        gFuncionario = segunda ? 6 : 5;
        mFrame->primeira = !segunda;
        mFrame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(!segunda);
        frmBolConferencia w(nullptr, &mAmb.db());
        if (segunda) {
            w.sstConferencia->setCurrentIndex(1);
            w.txtInput[6]->setText(mEtiquetaConferida);
            w.txtInput[2]->setText(QString::number(bolsa));
        } else {
            EstradaJanelas::preenchePrimeiraConferencia(w, mEtiquetaConferida, bolsa);
        }
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
        reagente(doacao, QStringLiteral("POS"));
        w.Salvar();
    } else if (saida == QLatin1String("transfusão")) {
        frmTraBolsa w;
        w.show();
        QVERIFY2(EstradaJanelas::preencheTransfusao(w, bolsa, 71), qPrintable(mCaixas.join(QLatin1Char('|'))));
        reagente(doacao, QStringLiteral("POS"));
        QVERIFY(!w.salva());
    } else if (saida == QLatin1String("pool")) {
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, "
                                         "RECEPTOR) VALUES (?, 1, 1, 0, CURRENT_DATE, 71)"),
                          {Documento}));
        auto documento = qScopeGuard([&] {
            mAmb.exec(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {Documento});
        });
        frmPool w;
        QVERIFY(w.AtualizaDados(Documento, 71));
        w.mskData->setText(hoje() + QStringLiteral(" 08:00"));
        QVERIFY2(w.gradeBolsas()->entrada(1, QString::number(bolsa)), qPrintable(mCaixas.join(QLatin1Char('|'))));
        w.dcbBeneficiamento->setBoundText(QStringLiteral("Irradiada"));
        reagente(doacao, QStringLiteral("POS"));
        w.cmdOk_Click();
        QVERIFY(w.result() != QDialog::Accepted);
    } else if (saida == QLatin1String("cedência")) {
        frmEmpBolCedida w;
        w.show();
        w.txtData->setText(hoje());
        QAbstractItemModel *m = w.dltDestino->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == QStringLiteral("CEDIDO À AGÊNCIA"))
                w.dltDestino->setCurrentIndex(m->index(r, 0));
        w.dcbAgencia->setBoundText(3);
        QVERIFY2(w.grade()->entrada(1, QString::number(bolsa)), qPrintable(mCaixas.join(QLatin1Char('|'))));
        reagente(doacao, QStringLiteral("POS"));
        QVERIFY(!w.salva());
    } else {
        frmEnvBolRadiologia w;
        QVERIFY2(w.grade()->entrada(1, QString::number(bolsa)), qPrintable(mCaixas.join(QLatin1Char('|'))));
        reagente(doacao, QStringLiteral("POS"));
        w.Salvar();
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM RADIOLOGIA")).toInt(), 0);
    }
    QVERIFY2(caixaCom(texto), qPrintable(mCaixas.join(QLatin1Char('|'))));
    QCOMPARE(movimentos(), antes);
    QCOMPARE(valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {bolsa}), conferencia1);

    // Entered again, the bag is refused by what it is now.
    mCaixas.clear();
    if (!conferencia) {
        frmEnvBolRadiologia w;
        QVERIFY(!w.grade()->entrada(1, QString::number(bolsa)));
        QVERIFY2(caixaCom(QStringLiteral("(REJEITADO)\n") + texto), qPrintable(mCaixas.join(QLatin1Char('|'))));
    }
}

// F7 and the stock view: the result stored after release rejects the bag
// and takes it out of the counts; corrected, the bag is back.
void tst_SorologiaReagente::consultaEEstoque()
{
    const int doacao = doacaoDe(mLiberada);
    QVERIFY2(consulta(mLiberada).contains(QStringLiteral("(LIBERADA)")), qPrintable(consulta(mLiberada)));
    const std::pair<int, int> antes = estoqueAPositivo();
    QVERIFY2(antes.first >= 1 && antes.second >= 1, qPrintable(ContagemEstoque::diferenca(mAmb.db())));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=?"), {mLiberada}).toInt(), 1);

    auto limpa = qScopeGuard([&] { reagente(doacao, QStringLiteral("NEG")); });
    reagente(doacao, QStringLiteral("Inconclusivo"));
    const QString f7 = consulta(mLiberada);
    QVERIFY2(f7.contains(QStringLiteral("[%1]\n(REJEITADO)\nAnti-HCV: Inconclusivo").arg(mLiberada)), qPrintable(f7));
    QCOMPARE(estoqueAPositivo(), std::pair(antes.first - 1, antes.second - 1));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=?"), {mLiberada}).toInt(), 0);

    // An accepted text, in any case and with blanks, rejects nothing.
    reagente(doacao, QStringLiteral(" nr. "));
    QVERIFY2(consulta(mLiberada).contains(QStringLiteral("(LIBERADA)")), qPrintable(consulta(mLiberada)));
    QCOMPARE(estoqueAPositivo(), antes);
    QVERIFY(mCaixas.isEmpty());
}

// A released donation reopened and given a reactive result: stored only
// with a cause, and then its bags still in stock stop.
void tst_SorologiaReagente::reabertaDepoisDaLiberacao()
{
    const auto [nome, documento] = doador();
    const int bolsa = mEstrada->bolsaLiberada(nome, documento);
    QVERIFY2(bolsa > 0, qPrintable(mEstrada->falha()));
    const int doacao = doacaoDe(bolsa);
    const std::pair<int, int> antes = estoqueAPositivo();
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
    gFuncionario = 7;
    frmSorResultado w;
    w.show();
    w.CarregaDoacao(doacao);
    QVERIFY(!w.cmdLiberaGravacao->isHidden());
    w.cmdLiberaGravacao->click();
    QVERIFY(antiHcvPositivo(w));
    w.Salvar();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(mCaixas.first().startsWith(TextoRecusa), qPrintable(mCaixas.first()));
    QCOMPARE(mEstrada->fase(doacao), Sorologia::Encerrada);
    QVERIFY2(consulta(bolsa).contains(QStringLiteral("(LIBERADA)")), qPrintable(consulta(bolsa)));
    w.dcbCausaRejeicao->hidePopup();

    salvaComCausaAntiHcv(w);
    QCOMPARE(mCaixas.size(), 1); // the cause's question
    QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoConferencia);
    QVERIFY2(consulta(bolsa).contains(QStringLiteral("(REJEITADO)\nAnti-HCV: POS")), qPrintable(consulta(bolsa)));
    QCOMPARE(estoqueAPositivo(), std::pair(antes.first - 1, antes.second - 1));
}

// The self-exclusion is no cause of a reactive result: the save refuses it
// naming the result, stores nothing, and offers the serology's causes
// without it.
void tst_SorologiaReagente::autoExclusaoNaoEhCausa()
{
    const int doacao = processada();
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    frmSorResultado w;
    abreDigitacao(w, doacao);
    QVERIFY(antiHcvPositivo(w));
    const QVariant autoExclusao = valor(QStringLiteral("SELECT CODIGO FROM CAUSA_REJEICAO WHERE CODIGO_SHT='93'"));
    w.dcbCausaRejeicao->setBoundText(autoExclusao);
    QCOMPARE(w.dcbCausaRejeicao->currentText().section(QStringLiteral(" - Código SHT"), 0, 0).trimmed(),
             QStringLiteral("Auto-exclusão"));
    mRespostas = {QMessageBox::Yes}; // the cause's question
    w.Salvar();
    QCOMPARE(mCaixas.size(), 2);
    QVERIFY2(mCaixas.at(1).startsWith(QStringLiteral("Resultado reagente/inconclusivo em Anti-HCV: a auto-exclusão "
                                                     "não é causa")),
             qPrintable(mCaixas.at(1)));
    QVERIFY2(mCaixas.at(1).contains(QStringLiteral("POS")), qPrintable(mCaixas.at(1)));
    QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoSorologia);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=?"), {doacao}).toInt(), 0);
    QVERIFY(w.dcbCausaRejeicao->view()->isVisible());
    for (int i = 0; i < w.dcbCausaRejeicao->count(); ++i)
        QVERIFY2(!w.dcbCausaRejeicao->itemText(i).startsWith(QStringLiteral("Auto-exclusão")),
                 qPrintable(w.dcbCausaRejeicao->itemText(i)));
    w.dcbCausaRejeicao->hidePopup();
}

void tst_SorologiaReagente::causaDeOutroExame_data()
{
    QTest::addColumn<QString>("causa");
    QTest::addColumn<int>("resposta"); // 0: Enter, the default; -1: no question
    QTest::newRow("Anti-HBc, Enter") << "Anti-HBc" << 0;
    QTest::newRow("Anti-HBc, Não") << "Anti-HBc" << int(QMessageBox::No);
    QTest::newRow("Anti-HBc, Sim") << "Anti-HBc" << int(QMessageBox::Yes);
    QTest::newRow("Sífilis") << "Sífilis" << -1;
}

// Syphilis typed "INC": a cause of the serology naming another exam asks
// first, naming both, "Não" the default, which stores nothing; the cause of
// the result itself asks nothing. The conference shows the result beside the
// cause, and asks again of a cause naming another exam.
void tst_SorologiaReagente::causaDeOutroExame()
{
    QFETCH(QString, causa);
    QFETCH(int, resposta);
    const int doacao = processada();
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    frmSorResultado w;
    abreDigitacao(w, doacao);
    QVERIFY(digita(w, QStringLiteral("Sífilis"), QStringLiteral("INC")));
    w.dcbCausaRejeicao->setBoundText(causaDe(causa));

    // Every box is the real one: the cause's restriction is confirmed, the
    // question on another exam answered as the row says.
    TestEnv::CaixasNoTeclado caixas(resposta < 0 ? QList<int>{int(QMessageBox::Yes)}
                                                 : QList<int>{int(QMessageBox::Yes), resposta});
    caixas.durante([&] { w.Salvar(); });
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
    const QStringList &vistas = caixas.textos;
    QVERIFY2(vistas.value(0).startsWith(QStringLiteral("Doação com a seguinte restrição:")),
             qPrintable(vistas.join(QLatin1Char('|'))));
    const QString pergunta = QStringLiteral("A causa da rejeição escolhida, \"Sorologia reagente/inconclusiva: "
                                            "Anti-HBc\", é de Anti-HBc, mas o resultado reagente/inconclusivo desta "
                                            "doação é de Sífilis (INC).\n\nConfirma essa causa?");
    if (resposta < 0) {
        QCOMPARE(vistas.size(), 1);
    } else {
        QCOMPARE(vistas.size(), 2);
        QCOMPARE(vistas.at(1), pergunta);
        QVERIFY(caixas.padraoNao.at(1));
    }
    const bool gravou = resposta != 0 && resposta != int(QMessageBox::No);
    QCOMPARE(mEstrada->fase(doacao), gravou ? Sorologia::AguardandoConferencia : Sorologia::AguardandoSorologia);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=?"), {doacao}).toInt() > 0,
             gravou);
    if (!gravou)
        return;
    QCOMPARE(valor(QStringLiteral("SELECT CAUSA_REJEICAO FROM DOACAO WHERE CODIGO=?"), {doacao}), causaDe(causa));

    // The conference: the result beside the cause.
    gFuncionario = 6;
    mCaixas.clear();
    mRespostas = {QMessageBox::Yes, QMessageBox::Yes};
    frmSorResultado c;
    c.show();
    c.CarregaDoacao(doacao);
    QVERIFY(c.lblReagente->isVisible());
    QCOMPARE(c.lblReagente->text(), QStringLiteral("Reagente/inconclusivo: Sífilis (INC)"));
    QVERIFY(c.cmdConferir->isEnabled());
    c.cmdConferir->click();
    QCOMPARE(mCaixas.size(), resposta < 0 ? 1 : 2);
    if (resposta > 0)
        QCOMPARE(mCaixas.at(1), pergunta);
    QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoEnvio);
}

QTEST_MAIN(tst_SorologiaReagente)
#include "tst_SorologiaReagente.moc"
