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
#include "transfusion/ImpressaoTransfusao.h"
#include "transfusion/frmPool.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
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
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

using TestEnv::PrimeiroComponente;

namespace {

const int AntiHcv = 4; // the panel's anti-HCV, as db/create ships it
// The anti-HCV of a donation without a row while the exam has no default.
const QString SemPadrao = QStringLiteral("sem linha, exame sem padrão");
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
    void padraoReagenteGuardado();
    void conferenciaComExameNaoRealizado_data();
    void conferenciaComExameNaoRealizado();
    void saidasRecusam_data();
    void saidasRecusam();
    void consultaEEstoque();
    void textoGuardado_data();
    void textoGuardado();
    void reservadaDeDoacaoRejeitada();
    void reabertaDepoisDaLiberacao();
    void autoExclusaoNaoEhCausa();
    void padraoNaoEhResultado();
    void causaDeOutroExame_data();
    void causaDeOutroExame();

private:
    /** A donor of its own for each road. */
    std::pair<QString, QString> doador();
    /** A donation processed (red cells and plasma), waiting for its serology. */
    int processada(QString *etiqueta = nullptr);
    void reagente(int doacao, const QVariant &resultado);
    /** Leaves the donation's anti-HCV as resultado says: a text stored, or
     *  SemPadrao, no row while the exam has no default. */
    void antiHcv(int doacao, const QString &resultado);
    /** The anti-HCV back to the register's default "NEG", stored. */
    void antiHcvLimpo(int doacao);
    /** The anti-HCV row of the window's grid; 0 without one. */
    static int linhaAntiHcv(frmSorResultado &w);
    /** Loads the donation in the serology window, shown, its blood type A+. */
    static void carregaSorologia(frmSorResultado &w, int doacao);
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

void tst_SorologiaReagente::antiHcv(int doacao, const QString &resultado)
{
    if (resultado != SemPadrao) {
        reagente(doacao, resultado);
        return;
    }
    QString erro;
    QVERIFY2(mAmb.exec(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO=NULL WHERE CODIGO=?"), {AntiHcv}, &erro),
             qPrintable(erro));
    QVERIFY2(TestEnv::gravaAssinada(mAmb.db(), doacao, [&] {
                 return mAmb.exec(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=? AND EXAME=?"),
                                  {doacao, AntiHcv});
             }, &erro),
             qPrintable(erro));
}

void tst_SorologiaReagente::antiHcvLimpo(int doacao)
{
    QString erro;
    QVERIFY2(mAmb.exec(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='NEG' WHERE CODIGO=?"), {AntiHcv}, &erro),
             qPrintable(erro));
    reagente(doacao, QStringLiteral("NEG"));
}

int tst_SorologiaReagente::linhaAntiHcv(frmSorResultado &w)
{
    for (int r = 1; r <= w.axgResultados->rows(); ++r)
        if (w.axgResultados->TextMatrix(r, 1) == QLatin1String("Anti-HCV"))
            return r;
    return 0;
}

void tst_SorologiaReagente::reagente(int doacao, const QVariant &resultado)
{
    QString erro;
    QVERIFY2(TestEnv::gravaAssinada(mAmb.db(), doacao, [&] {
                 return mAmb.exec(QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) "
                                                 "VALUES (?, ?, ?) MATCHING (DOACAO, EXAME)"),
                                  {doacao, AntiHcv, resultado});
             }, &erro),
             qPrintable(erro));
}

void tst_SorologiaReagente::abreDigitacao(frmSorResultado &w, int doacao)
{
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
    carregaSorologia(w, doacao);
}

void tst_SorologiaReagente::carregaSorologia(frmSorResultado &w, int doacao)
{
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
    const int r = linhaAntiHcv(w);
    if (r > 0)
        w.axgResultados->setTextMatrix(r, 2, QStringLiteral("POS"));
    return r > 0;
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
    QVERIFY2(mCaixas.first().startsWith(QStringLiteral("Doação rejeitada pela seguinte causa:\nSorologia reagente")),
             qPrintable(mCaixas.first()));
    QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoConferencia);
    QCOMPARE(valor(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=? AND EXAME=?"),
                   {doacao, AntiHcv}).toString(),
             QStringLiteral("POS"));
    QVERIFY2(consulta(bolsa).contains(QStringLiteral("(REJEITADA)\nAnti-HCV: POS")), qPrintable(consulta(bolsa)));
}

// A site that gave anti-HCV a reactive default: the cell left as the grid
// shows it is a result typed, stored and judged like one (the cause asked,
// the donation rejected), never a clean exam that stores nothing.
void tst_SorologiaReagente::padraoReagenteGuardado()
{
    QString erro;
    QVERIFY2(mAmb.exec(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='POS' WHERE CODIGO=?"), {AntiHcv}, &erro),
             qPrintable(erro));
    auto padrao = qScopeGuard([&] {
        mAmb.exec(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='NEG' WHERE CODIGO=?"), {AntiHcv});
    });
    const int doacao = processada();
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    const int bolsa = valor(QStringLiteral("SELECT MIN(CODIGO) FROM BOLSA_ESTOQUE WHERE DOACAO=?"), {doacao}).toInt();
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
    frmSorResultado w;
    carregaSorologia(w, doacao);
    const int linha = linhaAntiHcv(w);
    QVERIFY(linha > 0);
    QCOMPARE(w.axgResultados->TextMatrix(linha, 2), QStringLiteral("POS"));
    w.Salvar();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(mCaixas.first().startsWith(TextoRecusa + QStringLiteral("\nResultado digitado: POS.")),
             qPrintable(mCaixas.first()));
    QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoSorologia);
    w.dcbCausaRejeicao->hidePopup();

    salvaComCausaAntiHcv(w);
    QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoConferencia);
    QCOMPARE(valor(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=? AND EXAME=?"),
                   {doacao, AntiHcv}).toString(),
             QStringLiteral("POS"));
    // The other exams that reject, left at their default, store it as typed.
    QCOMPARE(valor(QStringLiteral("SELECT LIST(EXAME || ':' || RESULTADO, ',') FROM (SELECT EXAME, RESULTADO FROM "
                                  "SOROLOGIA_REAGENTE WHERE DOACAO=? AND EXAME BETWEEN 1 AND 7 ORDER BY EXAME)"),
                   {doacao}).toString(),
             QStringLiteral("1:NEG,2:NEG,3:NEG,4:POS,5:NEG,6:NEG,7:NEG"));
    QVERIFY2(consulta(bolsa).contains(QStringLiteral("(REJEITADA)\nAnti-HCV: POS")), qPrintable(consulta(bolsa)));
}

void tst_SorologiaReagente::conferenciaComExameNaoRealizado_data()
{
    QTest::addColumn<QString>("resultado"); // typed on anti-HCV, or SemPadrao
    QTest::newRow("NR. digitado") << QStringLiteral("NR.");
    QTest::newRow("vazio num exame sem padrão") << SemPadrao;
}

// The typist may save an exam not done; the conference refuses while it is
// not done, naming it, and goes through once a result is typed.
void tst_SorologiaReagente::conferenciaComExameNaoRealizado()
{
    QFETCH(QString, resultado);
    const bool semPadrao = resultado == SemPadrao;
    QString erro;
    if (semPadrao)
        QVERIFY2(mAmb.exec(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO=NULL WHERE CODIGO=?"), {AntiHcv}, &erro),
                 qPrintable(erro));
    auto padrao = qScopeGuard([&] {
        mAmb.exec(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='NEG' WHERE CODIGO=?"), {AntiHcv});
    });
    const int doacao = processada();
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
    {
        gFuncionario = 5;
        frmSorResultado w;
        carregaSorologia(w, doacao);
        const int linha = linhaAntiHcv(w);
        QVERIFY(linha > 0);
        QCOMPARE(w.axgResultados->TextMatrix(linha, 2), semPadrao ? QString() : QStringLiteral("NEG"));
        if (!semPadrao)
            w.axgResultados->setTextMatrix(linha, 2, resultado);
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
        QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoConferencia);
    }
    {
        gFuncionario = 6;
        frmSorResultado w;
        w.show();
        w.CarregaDoacao(doacao);
        QVERIFY(w.cmdConferir->isEnabled());
        w.cmdConferir->click();
        QCOMPARE(mCaixas.size(), 1);
        QVERIFY2(mCaixas.first().startsWith(QStringLiteral("A conferência não pode ser registrada")),
                 qPrintable(mCaixas.first()));
        QVERIFY2(mCaixas.first().contains(QStringLiteral("\nExame Anti-HCV não realizado\n")), qPrintable(mCaixas.first()));
        QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoConferencia);
        QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=?"), {doacao}).isNull());
    }
    // Typed by the typist, it is checked.
    mCaixas.clear();
    {
        gFuncionario = 5;
        frmSorResultado w;
        w.show();
        w.CarregaDoacao(doacao);
        w.axgResultados->setTextMatrix(linhaAntiHcv(w), 2, QStringLiteral("NEG"));
        w.Salvar();
    }
    QVERIFY2(mEstrada->conferencia(doacao), qPrintable(mEstrada->falha()));
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
}

void tst_SorologiaReagente::saidasRecusam_data()
{
    QTest::addColumn<QString>("saida");
    QTest::addColumn<QString>("resultado"); // stored on anti-HCV, or SemPadrao
    for (const char *s : {"primeira conferência", "segunda conferência", "transfusão", "pool", "cedência",
                          "irradiação"})
        for (const QString &r : {QStringLiteral("POS"), QStringLiteral("NR."), SemPadrao})
            QTest::newRow(qPrintable(QString::fromUtf8(s) + QStringLiteral(", ") + r)) << QString::fromUtf8(s) << r;
}

// Each exit loads a clean bag, then another workstation stores the
// reactive result, or leaves the test not done (typed and conferred again):
// the save refuses naming the exam (and the result), and writes nothing. A
// new entry of the bag is refused at once.
void tst_SorologiaReagente::saidasRecusam()
{
    QFETCH(QString, saida);
    QFETCH(QString, resultado);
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
    auto limpa = qScopeGuard([&] { antiHcvLimpo(doacao); });
    const bool reativo = resultado == QLatin1String("POS");
    const QString texto = reativo ? QStringLiteral("Anti-HCV: POS") : QStringLiteral("Exame Anti-HCV não realizado");
    const auto guarda = [&] { antiHcv(doacao, resultado); };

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
        guarda();
        w.Salvar();
    } else if (saida == QLatin1String("transfusão")) {
        frmTraBolsa w;
        w.show();
        QVERIFY2(EstradaJanelas::preencheTransfusao(w, bolsa, 71), qPrintable(mCaixas.join(QLatin1Char('|'))));
        guarda();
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
        guarda();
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
        guarda();
        QVERIFY(!w.salva());
    } else {
        frmEnvBolRadiologia w;
        QVERIFY2(w.grade()->entrada(1, QString::number(bolsa)), qPrintable(mCaixas.join(QLatin1Char('|'))));
        guarda();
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
        const QString palavra = reativo ? QStringLiteral("(REJEITADA)\n") : QStringLiteral("(AGUARDANDO SOROLOGIA)\n");
        QVERIFY2(caixaCom(palavra + texto), qPrintable(mCaixas.join(QLatin1Char('|'))));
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
    QVERIFY2(f7.contains(QStringLiteral("[%1]\n(REJEITADA)\nAnti-HCV: Inconclusivo").arg(mLiberada)), qPrintable(f7));
    QCOMPARE(estoqueAPositivo(), std::pair(antes.first - 1, antes.second - 1));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=?"), {mLiberada}).toInt(), 0);

    // An accepted text, in any case and with blanks, rejects nothing.
    reagente(doacao, QStringLiteral(" neg "));
    QVERIFY2(consulta(mLiberada).contains(QStringLiteral("(LIBERADA)")), qPrintable(consulta(mLiberada)));
    QCOMPARE(estoqueAPositivo(), antes);
    QVERIFY(mCaixas.isEmpty());
}

void tst_SorologiaReagente::textoGuardado_data()
{
    QTest::addColumn<QVariant>("texto");   // as written (null: NULL)
    QTest::addColumn<bool>("cru");         // stored as an earlier version or a database tool did, past the trigger
    QTest::addColumn<QString>("guardado"); // what the row then holds
    QTest::addColumn<int>("juizo");        // 0 accepted, 1 not done, 2 rejects
    QTest::addColumn<QVariant>("hiv");     // HIV's result stored past the trigger first; null: none
    QTest::addColumn<QString>("mostrado"); // how F7 and the refusals write it; empty: as stored
    const auto linha = [](const char *nome, const QVariant &texto, bool cru, const QString &guardado, int juizo,
                          const QString &mostrado = {}) {
        QTest::newRow(nome) << texto << cru << guardado << juizo << QVariant() << mostrado;
    };
    for (const char *t : {"NEG", "neg", "Neg", " NEG ", "NOR", "nor", "  Nor"})
        linha(qPrintable(QStringLiteral("'%1'").arg(QLatin1String(t))), QString::fromLatin1(t), false,
              QString::fromLatin1(t).trimmed(), 0);
    linha("'NR.'", QStringLiteral("NR."), false, QStringLiteral("NR."), 1);
    linha("'nr.' com brancos", QStringLiteral(" nr. "), false, QStringLiteral("nr."), 1);
    linha("vazio", QStringLiteral(""), false, QString(""), 1);
    linha("só brancos", QStringLiteral("   "), false, QString(""), 1);
    linha("NULL", QVariant(), false, QString(""), 1);
    // Odd texts are not accepted results: they reject, as anything else.
    for (const char *t : {"NR", "NEG.", "POS", "INC"})
        linha(qPrintable(QStringLiteral("'%1'").arg(QLatin1String(t))), QString::fromLatin1(t), false,
              QString::fromLatin1(t), 2);
    linha("'Não Reagente'", QStringLiteral("Não Reagente"), false, QStringLiteral("Não Reagente"), 2);
    // Tabs, line breaks and no-break spaces: written, they are stripped;
    // stored so before the trigger, they are judged as the text they hold.
    const std::pair<const char *, QChar> brancos[] = {{"tab", QChar(u'\t')}, {"CR", QChar(u'\r')},
                                                      {"LF", QChar(u'\n')}, {"NBSP", QChar(u'\u00A0')}};
    for (const auto &[nome, c] : brancos)
        for (const char *t : {"NEG", "NOR"})
            for (bool cru : {false, true}) {
                const QString texto = c + QString::fromLatin1(t) + c;
                linha(qPrintable(QStringLiteral("%1 em volta de %2%3").arg(QLatin1String(nome), QLatin1String(t),
                                                                          cru ? QStringLiteral(", guardado antes")
                                                                              : QString())),
                      texto, cru, cru ? texto : QString::fromLatin1(t), 0);
            }
    // A byte order mark stored before the database refused it: judged as
    // the text it holds, and shown so, never as the "NEG" it seems.
    linha("U+FEFF antes de NEG, guardado antes", QStringLiteral("\uFEFFNEG"), true, QStringLiteral("\uFEFFNEG"), 2,
          QStringLiteral("<U+FEFF>NEG"));
    // Nor as the "NEG" a look-alike letter, a combining accent or a tag
    // character (beyond the first 65 536) makes it seem.
    const auto parecido = [&linha](const char *nome, const QString &texto, const char *mostrado) {
        linha(nome, texto, true, texto, 2, QString::fromLatin1(mostrado));
    };
    parecido("largura total, guardado antes", QStringLiteral("\uFF2E\uFF25\uFF27"), "<U+FF2E><U+FF25><U+FF27>");
    parecido("E cirílico, guardado antes", QStringLiteral("N\u0415G"), "N<U+0415>G");
    parecido("acento combinado, guardado antes", QStringLiteral("NE\u0301G"), "NE<U+0301>G");
    parecido("U+E0020, guardado antes", QStringLiteral("NEG") + QString::fromUcs4(U"\U000E0020"), "NEG<U+E0020>");
    // Behind an earlier exam's result padded so, a reactive one still shows.
    QTest::newRow("HIV 'NEG' e tab guardado antes, anti-HCV 'POS'")
        << QVariant(QStringLiteral("POS")) << false << QStringLiteral("POS") << 2 << QVariant(QStringLiteral("NEG\t"))
        << QString();
}

// Whatever form a result is stored in, the stock count, F7 and the
// transfusion's check read it one way: the database's.
void tst_SorologiaReagente::textoGuardado()
{
    QFETCH(QVariant, texto);
    QFETCH(bool, cru);
    QFETCH(QString, guardado);
    QFETCH(int, juizo);
    QFETCH(QVariant, hiv);
    QFETCH(QString, mostrado);
    const int doacao = doacaoDe(mLiberada);
    antiHcvLimpo(doacao);
    const std::pair<int, int> antes = estoqueAPositivo();
    QVERIFY2(antes.first >= 1, qPrintable(ContagemEstoque::diferenca(mAmb.db())));
    auto limpa = qScopeGuard([&] {
        TestEnv::gravaAssinada(mAmb.db(), doacao, [&] {
            return mAmb.exec(QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) "
                                            "VALUES (?, 1, 'NEG') MATCHING (DOACAO, EXAME)"),
                             {doacao});
        });
        antiHcvLimpo(doacao);
    });
    QString erro;
    // Stored as an earlier version did: past the triggers that write a
    // result's one form and refuse its control characters.
    const auto gatilhos = [&](const QString &estado) {
        for (const char *nome : {"SOROLOGIA_REAGENTE_FORMA", "SOROLOGIA_REAGENTE_INVISIVEL", "SOROLOGIA_REAGENTE_LATIN1"})
            if (!mAmb.exec(QStringLiteral("ALTER TRIGGER %1 %2").arg(QLatin1String(nome), estado), {}, &erro))
                return false;
        return true;
    };
    if (cru || !hiv.isNull())
        QVERIFY2(gatilhos(QStringLiteral("INACTIVE")), qPrintable(erro));
    if (!hiv.isNull())
        QVERIFY2(TestEnv::gravaAssinada(mAmb.db(), doacao, [&] {
                     return mAmb.exec(QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, "
                                                     "RESULTADO) VALUES (?, 1, ?) MATCHING (DOACAO, EXAME)"),
                                      {doacao, hiv});
                 }, &erro),
                 qPrintable(erro));
    if (cru)
        reagente(doacao, texto);
    if (cru || !hiv.isNull())
        QVERIFY2(gatilhos(QStringLiteral("ACTIVE")), qPrintable(erro));
    if (!cru)
        reagente(doacao, texto);
    QCOMPARE(valor(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=? AND EXAME=?"),
                   {doacao, AntiHcv}).toString(),
             guardado);
    if (!hiv.isNull())
        QCOMPARE(valor(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=? AND EXAME=1"), {doacao}),
                 hiv);

    // The stock: kept and counted only when accepted.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=? AND DATA_DOACAO IS NULL"),
                   {mLiberada}).toInt(),
             juizo == 0 ? 1 : 0);
    const int fora = juizo == 0 ? 0 : 1;
    QCOMPARE(estoqueAPositivo(), std::pair(antes.first - fora, antes.second - fora));
    // F7.
    const QString f7 = consulta(mLiberada);
    const QString forma = mostrado.isEmpty() ? guardado.trimmed().remove(QLatin1Char('\t')) : mostrado;
    const QString esperado = juizo == 0   ? QStringLiteral("(LIBERADA)")
                             : juizo == 1 ? QStringLiteral("(AGUARDANDO SOROLOGIA)\nExame Anti-HCV não realizado")
                                          : QStringLiteral("(REJEITADA)\nAnti-HCV: ") + forma;
    QVERIFY2(f7.contains(QStringLiteral("[%1]\n").arg(mLiberada) + esperado), qPrintable(f7));
    // The transfusion's check of the bag entered.
    mCaixas.clear();
    {
        frmTraBolsa w;
        w.show();
        QCOMPARE(EstradaJanelas::preencheTransfusao(w, mLiberada, 71), juizo == 0);
    }
    if (juizo == 0)
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
    else
        QVERIFY2(caixaCom(esperado), qPrintable(mCaixas.join(QLatin1Char('|'))));
}

// A bag reserved for a patient, its donation found reactive afterwards: F7
// shows the rejection with the exam and the result, and no print presents
// the bag as fit (the transfusion, pool and processed-bag labels, the
// request, the cession's document); the reservation is not confirmed.
void tst_SorologiaReagente::reservadaDeDoacaoRejeitada()
{
    const auto [nome, documentoDoador] = doador();
    const int bolsa = mEstrada->bolsaLiberada(nome, documentoDoador);
    QVERIFY2(bolsa > 0, qPrintable(mEstrada->falha()));
    const int doacao = doacaoDe(bolsa);
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
    int documento = 0;
    {
        frmTraBolsa w;
        w.show();
        EstradaJanelas::preencheReceptor(w, 71);
        w.chkReserva->setChecked(true);
        const int linha = w.axgBolsa->rows();
        QVERIFY2(EstradaJanelas::entraBolsa(w, bolsa), qPrintable(mCaixas.join(QLatin1Char('|'))));
        w.axgBolsa->setTextMatrix(linha, 5, QStringLiteral("Irradiada"));
        w.axgBolsa->setTextMatrix(linha, 6, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 08:00"));
        QVERIFY2(w.salva(), qPrintable(mCaixas.join(QLatin1Char('|'))));
        documento = w.Documento();
    }
    QVERIFY(documento > 0);
    QVERIFY2(consulta(bolsa).contains(QStringLiteral("(RESERVADA)")), qPrintable(consulta(bolsa)));
    const auto imprime = [&](int escolha) {
        ImpressaoTransfusao impressao(mAmb.db(), documento, nullptr);
        Report r;
        const bool ok = impressao.monta(escolha, r);
        return ok ? QString() : impressao.msgErro();
    };
    for (int escolha : {ImpressaoTransfusao::EtiquetaTransfusao, ImpressaoTransfusao::EtiquetaBeneficiada})
        QVERIFY2(imprime(escolha).isEmpty(), qPrintable(imprime(escolha)));

    auto limpa = qScopeGuard([&] { antiHcvLimpo(doacao); });
    for (const QString &resultado : {QStringLiteral("POS"), QStringLiteral("NR.")}) {
        antiHcv(doacao, resultado);
        const QString esperado = resultado == QLatin1String("POS")
                                     ? QStringLiteral("(REJEITADA)\nAnti-HCV: POS")
                                     : QStringLiteral("(AGUARDANDO SOROLOGIA)\nExame Anti-HCV não realizado");
        const QString f7 = consulta(bolsa);
        QVERIFY2(f7.contains(QStringLiteral("[%1]\n").arg(bolsa) + esperado), qPrintable(f7));
        for (int escolha : {ImpressaoTransfusao::Pedido, ImpressaoTransfusao::EtiquetaTransfusao,
                            ImpressaoTransfusao::EtiquetaPool, ImpressaoTransfusao::EtiquetaBeneficiada}) {
            const QString recusa = imprime(escolha);
            QVERIFY2(recusa.startsWith(QStringLiteral("Impressão recusada")) && recusa.contains(esperado),
                     qPrintable(QString::number(escolha) + QLatin1Char(' ') + recusa));
        }
        // The transfusion window's print: refused before any printer dialog.
        mCaixas.clear();
        {
            const int dialogos = mFrame->dialogos;
            frmTraBolsa::exibeModal = [](QDialog &d) {
                if (auto *escolha = qobject_cast<frmImpTransfusao *>(&d))
                    escolha->cmdImprimir->click();
            };
            const auto volta = qScopeGuard([] { frmTraBolsa::exibeModal = [](QDialog &d) { d.exec(); }; });
            frmTraBolsa w;
            w.show();
            w.CarregaDados(documento, -1);
            w.Imprimir(true);
            QCOMPARE(mFrame->dialogos, dialogos);
        }
        QVERIFY2(mCaixas.size() == 1 && mCaixas.first().contains(esperado), qPrintable(mCaixas.join(QLatin1Char('|'))));
        // The document as a cession's, previewed from the transfusion window.
        mCaixas.clear();
        frmEmpBolCedida::visualizaTransfusao(documento);
        QVERIFY2(mCaixas.size() == 1 && mCaixas.first().contains(esperado), qPrintable(mCaixas.join(QLatin1Char('|'))));
        // Confirming the reservation is refused, and nothing moves.
        mCaixas.clear();
        {
            frmTraBolsa w;
            w.show();
            w.CarregaDados(documento, -1);
            w.chkReserva->setChecked(false);
            for (QLineEdit *data : {w.mskDataTransfusao, w.mskDataTermino})
                data->setText(hoje());
            QVERIFY(!w.salva());
        }
        QVERIFY2(caixaCom(esperado), qPrintable(mCaixas.join(QLatin1Char('|'))));
        QCOMPARE(valor(QStringLiteral("SELECT RESERVA FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {documento}).toInt(), -1);
    }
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
    QVERIFY2(consulta(bolsa).contains(QStringLiteral("(REJEITADA)\nAnti-HCV: POS")), qPrintable(consulta(bolsa)));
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
    w.dcbCausaRejeicao->avisaMudanca();
    // Refused first: neither its days nor its question are asked.
    w.Salvar();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(mCaixas.at(0).startsWith(QStringLiteral("Resultado reagente/inconclusivo em Anti-HCV: a autoexclusão "
                                                     "não é causa")),
             qPrintable(mCaixas.at(0)));
    QVERIFY2(mCaixas.at(0).contains(QStringLiteral("POS")), qPrintable(mCaixas.at(0)));
    QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoSorologia);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=?"), {doacao}).toInt(), 0);
    QVERIFY(w.dcbCausaRejeicao->view()->isVisible());
    for (int i = 0; i < w.dcbCausaRejeicao->count(); ++i)
        QVERIFY2(!w.dcbCausaRejeicao->itemText(i).startsWith(QStringLiteral("Auto-exclusão")),
                 qPrintable(w.dcbCausaRejeicao->itemText(i)));
    w.dcbCausaRejeicao->hidePopup();
}

// The anti-HCV of a released bag's donation never typed (its row removed by
// a database tool): a test not done, whatever the exam's default says, so
// the bag is held and named, and a change of the default moves nothing;
// typed again, it is released.
void tst_SorologiaReagente::padraoNaoEhResultado()
{
    const int doacao = doacaoDe(mLiberada);
    QVERIFY2(consulta(mLiberada).contains(QStringLiteral("(LIBERADA)")), qPrintable(consulta(mLiberada)));
    const std::pair<int, int> antes = estoqueAPositivo();
    QVERIFY2(antes.first >= 1, qPrintable(ContagemEstoque::diferenca(mAmb.db())));
    auto limpa = qScopeGuard([&] { antiHcvLimpo(doacao); });
    QString erro;
    QVERIFY2(TestEnv::gravaAssinada(mAmb.db(), doacao, [&] {
                 return mAmb.exec(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=? AND EXAME=?"),
                                  {doacao, AntiHcv});
             }, &erro),
             qPrintable(erro));
    for (const QVariant &padrao : {QVariant(QStringLiteral("NEG")), QVariant(QStringLiteral("NOR")), QVariant(),
                                   QVariant(QStringLiteral("POS")), QVariant(QStringLiteral("NEG"))}) {
        QVERIFY2(mAmb.exec(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO=? WHERE CODIGO=?"), {padrao, AntiHcv},
                           &erro),
                 qPrintable(erro));
        const QString f7 = consulta(mLiberada);
        QVERIFY2(f7.contains(QStringLiteral("[%1]\n(AGUARDANDO SOROLOGIA)\nExame Anti-HCV não realizado").arg(mLiberada)),
                 qPrintable(padrao.toString() + QLatin1Char(' ') + f7));
        QCOMPARE(estoqueAPositivo(), std::pair(antes.first - 1, antes.second - 1));
    }
    reagente(doacao, QStringLiteral("NEG"));
    QVERIFY2(consulta(mLiberada).contains(QStringLiteral("(LIBERADA)")), qPrintable(consulta(mLiberada)));
    QCOMPARE(estoqueAPositivo(), antes);
    QVERIFY(mCaixas.isEmpty());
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
    QVERIFY2(vistas.value(0).startsWith(QStringLiteral("Doação rejeitada pela seguinte causa:")),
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
