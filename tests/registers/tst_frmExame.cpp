#include "app/WindowRegistry.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TransacaoSemEspera.h"
#include "registers/frmExame.h"
#include "release/frmEstoque.h"
#include "release/frmLibConBolsa.h"
#include "session/RunState.h"
#include "tests/support/CaixasNoTeclado.h"
#include "tests/support/ContagemEstoque.h"
#include "tests/support/Piloto.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>

#include <atomic>
#include <thread>

using TestEnv::SessaoDeTeste;

namespace {

// The panel as db/create ships it.
const int AntiHcv = 4;
const int HemoglobinaS = 8;
const QString Marca = QStringLiteral("Resultado positivo/alterado bloqueia a emissão");

// Released components of closed donations, judged today: the anti-HCV
// "POS" of donation 1 alone keeps its red cells and plasma out of the stock;
// donation 2 has a cause besides, donation 3 a reactive HBsAg, the bag of 4
// expired; donation 5 is clean.
const char *const kSementes[] = {
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) SELECT N, 1, N, CURRENT_DATE - 3, 'Encerrada', 'Voluntário', "
    "CASE WHEN N = 2 THEN (SELECT CODIGO FROM CAUSA_REJEICAO WHERE DESCRICAO = "
    "'Sorologia reagente/inconclusiva: Anti-HCV') ELSE 0 END, 21, 5, 6 FROM (SELECT 1 AS N FROM RDB$DATABASE "
    "UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL SELECT 4 FROM RDB$DATABASE "
    "UNION ALL SELECT 5 FROM RDB$DATABASE)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (11, 1, 2, CURRENT_DATE + 30, 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (12, 1, 3, CURRENT_DATE + 300, 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (21, 2, 2, CURRENT_DATE + 30, 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (31, 3, 2, CURRENT_DATE + 30, 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (41, 4, 2, CURRENT_DATE - 1, 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (51, 5, 2, CURRENT_DATE + 30, 5, 6)",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (1, 4, 'POS')",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (2, 4, 'POS')",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (3, 4, 'INC')",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (3, 2, 'POS')",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (4, 4, 'POS')",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (5, 4, 'NEG')",
    // The panel's other exams that reject, typed "NEG" as the save stores them.
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) SELECT D.CODIGO, E.CODIGO, 'NEG' FROM DOACAO D "
    "CROSS JOIN EXAME E WHERE E.SITUACAO = 'Ativo' AND E.BLOQUEIA_CARTEIRA <> 0 AND NOT EXISTS (SELECT 1 FROM "
    "SOROLOGIA_REAGENTE S WHERE S.DOACAO = D.CODIGO AND S.EXAME = E.CODIGO)",
};

/** Holds a row of another workstation's transaction until a statement waits
 *  on it: one of the window's own connection (the save would freeze the
 *  window) is let go at once; one of another connection is held until the
 *  test says so. Either way the transaction is undone. */
class Trava
{
public:
    Trava(const DbConnectParams &params, const QString &sql, const QVariantList &valores, const QVariant &janela)
        : mFio([=, this] { corre(params, sql, valores, janela); })
    {
    }
    ~Trava()
    {
        solta();
        mFio.join();
    }
    bool pronta()
    {
        while (mEstado == 0)
            std::this_thread::yield();
        return mEstado == 1;
    }
    /** Whether a statement of another connection than the window's waited on the row. */
    bool esperouOutra() const { return mOutra; }
    void solta() { mSolta = true; }

private:
    void corre(const DbConnectParams &params, const QString &sql, const QVariantList &valores,
               const QVariant &janela)
    {
        DbConnection trava;
        DbConnection monitor;
        if (!trava.open(params) || !monitor.open(params) || !trava.BeginTrans() || !trava.Execute(sql, valores)) {
            mEstado = -1;
            return;
        }
        const QVariant propria = trava.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        mEstado = 1;
        while (!mSolta) {
            const RecordsetPtr rs = monitor.openRecordset(
                QStringLiteral("SELECT MON$ATTACHMENT_ID FROM MON$STATEMENTS WHERE MON$STATE=1 "
                               "AND MON$ATTACHMENT_ID<>CURRENT_CONNECTION AND MON$ATTACHMENT_ID<>? "
                               "AND MON$SQL_TEXT CONTAINING 'EXAME'"),
                {propria});
            if (rs && !rs->Eof()) {
                rs->MoveFirst();
                if (rs->value(0) == janela)
                    break;
                mOutra = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        trava.RollbackTrans();
    }

    std::atomic<int> mEstado{0};
    std::atomic<bool> mSolta{false};
    std::atomic<bool> mOutra{false};
    std::thread mFio;
};

} // namespace

/** The serology exam register and the mark that makes an exam reject the
 *  donation of a reactive or inconclusive result: what the window says of
 *  it, the defaults it refuses, the question before it is taken off, and
 *  the wait while the components are judged again. */
class tst_frmExame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void marcaExplicada();
    void padraoDoExameQueRejeita_data();
    void padraoDoExameQueRejeita();
    void desmarcarPergunta_data();
    void desmarcarPergunta();
    void esperaAoMarcar();
    void outrasEstacoesDuranteAMarca();
    void marcaInterrompida();
    void marcaSemPadraoInterrompida();
    void padraoVoltaANenhum();
    void marcaDeHematocrito();
    void marcarPerguntaADesde_data();
    void marcarPerguntaADesde();
    void poupadoNaoRetem();
    void exameNovoMarcado_data();
    void exameNovoMarcado();
    void marcadoSemDataRetemTodas();
    void listaEForaDoLaudo();
    void marcaMudadaEmOutraEstacao();
    void exigidoDesdeNoFuturo();
    void exigidoDesdeNoBanco_data();
    void exigidoDesdeNoBanco();
    void desmarcadoEMarcadoDeHoje();

private:
    /** The Piloto step that answers the question of an exam's date: types
     *  desde (empty: keeps today's), notes the count shown and confirms, or
     *  cancels. */
    static Piloto::Passo exigencia(const QString &desde, QString *retidos, bool confirma = true);
    /** The status F7 shows for the component. */
    QString consulta(int bolsa);
    /** The register opened on the exam of that description. */
    QPointer<frmExame> abreExame(const QString &descricao);
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mSessao->valor(sql, params); }
    bool executa(const QString &sql, const QVariantList &params = {}) { return mSessao->executa(sql, params); }
    QString textos() const;

    std::unique_ptr<SessaoDeTeste> mSessao;
};

void tst_frmExame::initTestCase()
{
    mSessao = std::make_unique<SessaoDeTeste>();
    WindowRegistry::registerAll();
    // One transaction: the signed donations recorded whole with their
    // results, as a site's import records them (the desks record none
    // already signed).
    QStringList sementes;
    for (const char *sql : kSementes)
        sementes << QString::fromUtf8(sql);
    QString erro;
    QVERIFY2(TestEnv::importa(mSessao->db(), sementes, &erro), qPrintable(erro));
}

void tst_frmExame::cleanupTestCase()
{
    mSessao->frame.area.closeAllSubWindows();
    mSessao.reset();
}

void tst_frmExame::init()
{
    mSessao->frame.area.closeAllSubWindows();
    mSessao->caixas.clear();
    mSessao->respostas.clear();
    mSessao->resposta = QMessageBox::Yes;
}

QPointer<frmExame> tst_frmExame::abreExame(const QString &descricao)
{
    QPointer<frmExame> w = dynamic_cast<frmExame *>(TestEnv::abreRegistro(mSessao->frame, QStringLiteral("mnuParSorExame")));
    if (w && !TestEnv::pesquisa(*w, descricao))
        w->close();
    return w;
}

QString tst_frmExame::textos() const
{
    QStringList t;
    for (const TestEnv::Caixa &c : mSessao->caixas)
        t << c.text;
    return t.join(QLatin1Char('|'));
}

// The mark keeps its caption; beside it the window says that it rejects the
// donation of a reactive or inconclusive result.
void tst_frmExame::marcaExplicada()
{
    QPointer<frmExame> w = abreExame(QStringLiteral("Anti-HCV"));
    QVERIFY(w);
    QCOMPARE(w->chkCampo[2]->text(), Marca);
    QVERIFY(w->chkCampo[2]->isChecked());
    const QLabel *linha = w->findChild<QLabel *>(QStringLiteral("lblBloqueia"));
    QVERIFY(linha && linha->isVisible());
    for (const QString &texto : {w->chkCampo[2]->toolTip(), linha->text()}) {
        QVERIFY2(texto.contains(QStringLiteral("reagente ou inconclusivo")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("rejeita a doação")), qPrintable(texto));
    }
    w->close();
}

void tst_frmExame::padraoDoExameQueRejeita_data()
{
    QTest::addColumn<int>("exame");
    QTest::addColumn<QString>("padraoAntes");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<bool>("marca");
    QTest::addColumn<bool>("recusa");
    QTest::newRow("marcado, padrão POS") << AntiHcv << "NEG" << "POS" << true << true;
    QTest::newRow("marcado, padrão INC") << AntiHcv << "NEG" << "INC" << true << true;
    QTest::newRow("marcado, padrão NR.") << AntiHcv << "NEG" << "NR." << true << true;
    QTest::newRow("marcado, padrão NOR") << AntiHcv << "NEG" << "NOR" << true << false;
    QTest::newRow("marcado, sem padrão") << AntiHcv << "" << "" << true << false;
    QTest::newRow("marcar com padrão POS") << HemoglobinaS << "POS" << "POS" << true << true;
    QTest::newRow("marcar com padrão NEG") << HemoglobinaS << "NEG" << "NEG" << true << false;
    QTest::newRow("sem marca, padrão POS") << HemoglobinaS << "NEG" << "POS" << false << false;
}

// An exam marked as rejecting takes "NEG" or "NOR" as its default, or none;
// another is refused naming the exam and the default, whether the default
// or the mark was changed, and nothing is stored.
void tst_frmExame::padraoDoExameQueRejeita()
{
    QFETCH(int, exame);
    QFETCH(QString, padraoAntes);
    QFETCH(QString, padrao);
    QFETCH(bool, marca);
    QFETCH(bool, recusa);
    const QVariant marcaAntes = valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {exame});
    QVERIFY(executa(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO=? WHERE CODIGO=?"), {padraoAntes, exame}));
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='NEG', BLOQUEIA_CARTEIRA=?, EXIGIDO_DESDE=NULL "
                               "WHERE CODIGO=?"),
                {marcaAntes, exame});
    });
    const QString nome = valor(QStringLiteral("SELECT DESCRICAO FROM EXAME WHERE CODIGO=?"), {exame}).toString();
    QPointer<frmExame> w = abreExame(nome);
    QVERIFY(w);
    if (padrao != padraoAntes) {
        const int i = w->dcbConclusao->findText(padrao);
        QVERIFY2(i >= 0, qPrintable(padrao));
        w->dcbConclusao->setCurrentIndex(i);
    }
    const bool marcando = marca && !w->chkCampo[2]->isChecked();
    if (w->chkCampo[2]->isChecked() != marca)
        w->chkCampo[2]->click();
    auto semCausa = qScopeGuard([&] {
        executa(QStringLiteral("DELETE FROM CAUSA_REJEICAO WHERE DESCRICAO=?"),
                {QStringLiteral("Sorologia reagente/inconclusiva: ") + nome});
    });
    // An exam marked now asks from which donation date it applies, and
    // offers its serology cause (refused, nothing is asked).
    Piloto piloto(marcando && !recusa ? QList<Piloto::Passo>{exigencia(QString(), nullptr)} : QList<Piloto::Passo>{});
    mSessao->resposta = QMessageBox::No;
    w->Salvar();
    QCOMPARE(piloto.restantes(), 0);
    if (marcando && !recusa) {
        QCOMPARE(mSessao->caixas.size(), 1);
        QVERIFY2(mSessao->caixas.takeFirst().text.contains(QStringLiteral("Nenhuma causa de rejeição da sorologia")),
                 qPrintable(textos()));
    }
    if (recusa) {
        QCOMPARE(mSessao->caixas.size(), 1);
        const QString texto = mSessao->caixas.first().text;
        QVERIFY2(texto.contains(nome) && texto.contains(QLatin1Char('"') + padrao + QLatin1Char('"'))
                     && texto.contains(Marca),
                 qPrintable(texto));
        QCOMPARE(valor(QStringLiteral("SELECT RESULTADO_PADRAO FROM EXAME WHERE CODIGO=?"), {exame}).toString(),
                 padraoAntes);
        QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {exame}), marcaAntes);
    } else {
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
        QCOMPARE(valor(QStringLiteral("SELECT COALESCE(RESULTADO_PADRAO, '') FROM EXAME WHERE CODIGO=?"), {exame})
                     .toString(),
                 padrao);
        QCOMPARE(valor(QStringLiteral("SELECT COALESCE(BLOQUEIA_CARTEIRA, 0) FROM EXAME WHERE CODIGO=?"), {exame})
                         .toInt()
                     != 0,
                 marca);
    }
    w->close();
}

void tst_frmExame::desmarcarPergunta_data()
{
    QTest::addColumn<int>("resposta"); // 0: Enter, the default
    QTest::newRow("Enter") << 0;
    QTest::newRow("Não") << int(QMessageBox::No);
    QTest::newRow("Sim") << int(QMessageBox::Yes);
}

// Unticking the mark of an active exam asks first, "Não" the default, naming
// the exam and how many components in stock its mark alone keeps out; only
// "Sim" stores it, and those components are back in the stock's counts.
void tst_frmExame::desmarcarPergunta()
{
    QFETCH(int, resposta);
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=?"), {AntiHcv});
    });
    const QString emEstoque = QStringLiteral("SELECT LIST(BOLSA_ESTOQUE, ',') FROM (SELECT BOLSA_ESTOQUE FROM "
                                             "ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE < 100 ORDER BY 1)");
    QCOMPARE(valor(emEstoque).toString(), QStringLiteral("51"));
    QPointer<frmExame> w = abreExame(QStringLiteral("Anti-HCV"));
    QVERIFY(w);
    w->chkCampo[2]->click();
    QVERIFY(!w->chkCampo[2]->isChecked());

    // The real box, answered from the keyboard or with its buttons; any
    // other box is noted and closed.
    TestEnv::CaixasNoTeclado caixas({resposta});
    caixas.durante([&] { w->Salvar(); });
    mSessao->capturaCaixas();
    QCOMPARE(caixas.textos.size(), 1);
    const QString pergunta = caixas.textos.first();
    QVERIFY2(pergunta.startsWith(QStringLiteral("Desmarcar \"%1\" no exame Anti-HCV?").arg(Marca)),
             qPrintable(pergunta));
    QVERIFY2(pergunta.contains(QStringLiteral("deixa de rejeitar a doação.\n2 componentes em estoque ficam disponíveis")),
             qPrintable(pergunta));
    QVERIFY2(pergunta.contains(QStringLiteral("pode demorar")), qPrintable(pergunta));
    QVERIFY(caixas.padraoNao.first());
    const bool sim = resposta == int(QMessageBox::Yes);
    QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {AntiHcv}).toInt(), sim ? 0 : 1);
    QCOMPARE(w->chkCampo[2]->isChecked(), !sim);
    // The kept set has no day: the expired bag of donation 4 is in it too.
    QCOMPARE(valor(emEstoque).toString(), sim ? QStringLiteral("11,12,41,51") : QStringLiteral("51"));
    const QString diferenca = ContagemEstoque::diferenca(mSessao->db());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    w->close();

    // An inactive exam is unticked without a question.
    if (!sim)
        return;
    QVERIFY(executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1, SITUACAO='Inativo' WHERE CODIGO=?"),
                    {AntiHcv}));
    auto ativo = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET SITUACAO='Ativo' WHERE CODIGO=?"), {AntiHcv});
    });
    w = abreExame(QStringLiteral("Anti-HCV"));
    QVERIFY(w);
    w->chkCampo[2]->click();
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
    QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {AntiHcv}).toInt(), 0);
    w->close();
}

// The mark's change judges the components again while the window shows the
// wait and keeps painting: here another workstation holds a component the
// change must judge, so the change waits on it until the box has been seen.
void tst_frmExame::esperaAoMarcar()
{
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=?"), {AntiHcv});
    });
    QPointer<frmExame> w = abreExame(QStringLiteral("Anti-HCV"));
    QVERIFY(w);
    w->chkCampo[2]->click();
    const QVariant janela = valor(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    Trava trava(mSessao->db().params(), QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME=VOLUME WHERE CODIGO=41"), {},
                janela);
    QVERIFY(trava.pronta());
    QString vista;
    QTimer olha;
    connect(&olha, &QTimer::timeout, [&] {
        auto *espera = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!espera || !espera->isVisible() || espera->objectName() != frmExame::NomeEspera)
            return;
        vista = espera->labelText();
        // Let go only once the change was seen waiting on another
        // connection: the box can show before its statement reaches the row.
        if (trava.esperouOutra())
            trava.solta();
    });
    olha.start(10);
    w->Salvar();
    olha.stop();
    trava.solta();
    QVERIFY2(trava.esperouOutra(), "the mark was written on the window's own connection");
    QVERIFY2(vista.contains(QStringLiteral("Anti-HCV")) && vista.contains(QStringLiteral("julgados de novo")),
             qPrintable(vista));
    // Only the question before the mark was taken off.
    QCOMPARE(mSessao->caixas.size(), 1);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {AntiHcv}).toInt(), 0);
    QVERIFY(!w->chkCampo[2]->isChecked());
    w->close();
}

// While the mark's change is under way, another workstation saves: a result
// of another donation, the release of a component the change does not judge
// and one of a component judged by an earlier transaction of the change go
// through at once; a component of the few being judged waits, as it must
// (its place in the stock is being decided), and is free once they are
// stored. Here the change judges two donations per transaction and is held
// in its second by a component locked elsewhere, the last it judges.
void tst_frmExame::outrasEstacoesDuranteAMarca()
{
    const int lote = frmExame::Lote;
    frmExame::Lote = 2;
    auto volta = qScopeGuard([&] {
        frmExame::Lote = lote;
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=?"), {AntiHcv});
    });
    QPointer<frmExame> w = abreExame(QStringLiteral("Anti-HCV"));
    QVERIFY(w);
    w->chkCampo[2]->click();
    const std::unique_ptr<DbConnection> estacao = mSessao->outraEstacao();
    QVERIFY(estacao);
    const auto salva = [&](const QString &sql) {
        TransacaoSemEspera t;
        if (!t.inicia(*estacao))
            return TransacaoSemEspera::Falhou;
        const TransacaoSemEspera::Resultado r = t.executa(sql);
        if (r == TransacaoSemEspera::Feito && !t.confirma())
            return TransacaoSemEspera::Falhou;
        return r;
    };
    const QVariant janela = valor(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    Trava trava(mSessao->db().params(), QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME=VOLUME WHERE CODIGO=41"), {},
                janela);
    QVERIFY(trava.pronta());
    QList<TransacaoSemEspera::Resultado> salvas;
    // The change's second transaction holds component 31 once it judged it:
    // only then does it wait on 41. Seen from here by a save of 31 that
    // finds it taken (undone at once), not by the time it took.
    const auto segundaSegura31 = [&] {
        TransacaoSemEspera t;
        if (!t.inicia(*estacao))
            return false;
        return t.executa(QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME=VOLUME WHERE CODIGO=31"))
               == TransacaoSemEspera::Ocupada;
    };
    QTimer olha;
    connect(&olha, &QTimer::timeout, [&] {
        if (!trava.esperouOutra() || !salvas.isEmpty() || !segundaSegura31())
            return;
        salvas << salva(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (5, 8, 'NEG')"))
               << salva(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA2=6 WHERE CODIGO=51"))
               << salva(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA2=6 WHERE CODIGO=11"))
               << salva(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA2=6 WHERE CODIGO=31"));
        trava.solta();
    });
    olha.start(10);
    w->Salvar();
    olha.stop();
    trava.solta();
    QCOMPARE(salvas, (QList<TransacaoSemEspera::Resultado>{TransacaoSemEspera::Feito, TransacaoSemEspera::Feito,
                                                          TransacaoSemEspera::Feito, TransacaoSemEspera::Ocupada}));
    QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {AntiHcv}).toInt(), 0);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_EXAME_PENDENTE")).toInt(), 0);
    QCOMPARE(salva(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA2=6 WHERE CODIGO=31")),
             TransacaoSemEspera::Feito);
    const QString diferenca = ContagemEstoque::diferenca(mSessao->db());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    // The result written meanwhile took donation 5's sign-off away: typed
    // and conferred again once it is gone.
    QVERIFY(executa(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=5 AND EXAME=8")));
    QString erro;
    QVERIFY2(TestEnv::assinaSorologia(mSessao->db(), 5, 5, 6, QStringLiteral("Encerrada"), &erro), qPrintable(erro));
    w->close();
}

// A change of the mark cut before its components were all judged again:
// meanwhile the
// stock view counts the components themselves, not the kept counts that
// still hold the ones to leave; the register finishes the judging when it
// opens, and the kept counts agree again.
void tst_frmExame::marcaInterrompida()
{
    const QString emEstoque = QStringLiteral("SELECT LIST(BOLSA_ESTOQUE, ',') FROM (SELECT BOLSA_ESTOQUE FROM "
                                             "ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE < 100 ORDER BY 1)");
    const QString pendentes = QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_EXAME_PENDENTE");
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=?"), {AntiHcv});
    });
    // Unmarked by a database tool, judged whole inside the change: donation
    // 1's components are in stock.
    QVERIFY(executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0 WHERE CODIGO=?"), {AntiHcv}));
    QCOMPARE(valor(pendentes).toInt(), 0);
    QCOMPARE(valor(emEstoque).toString(), QStringLiteral("11,12,41,51"));
    // Marked again as the register marks, and cut there.
    QVERIFY(executa(QStringLiteral("EXECUTE BLOCK (EXAME INTEGER = ?) AS BEGIN "
                                   "RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELBO_MARCA_EM_LOTES', '1'); "
                                   "UPDATE EXAME SET BLOQUEIA_CARTEIRA = 1 WHERE CODIGO = :EXAME; END"),
                    {AntiHcv}));
    QCOMPARE(valor(pendentes).toInt(), 1);
    QCOMPARE(valor(emEstoque).toString(), QStringLiteral("11,12,41,51"));
    // The red cells of type A+ in stock today: only donation 5's; no plasma.
    for (const bool visual : {false, true}) {
        frmEstoque estoque(nullptr, &mSessao->db());
        estoque.TipoVisual = visual;
        estoque.AtualizaEstoque();
        if (visual) {
            QCOMPARE(estoque.picEstoque.value(21)->property("estoque").toInt(), 1);
            continue;
        }
        const QTableWidget *g = estoque.dbgEstoque;
        QMap<QString, QString> aPositivo;
        for (int r = 0; r < g->rowCount(); ++r)
            aPositivo[g->item(r, 0)->text()] = g->item(r, 4)->text();
        QCOMPARE(g->horizontalHeaderItem(4)->text(), QStringLiteral("A pos"));
        QCOMPARE(aPositivo.value(QStringLiteral("2")), QStringLiteral("1"));
        QCOMPARE(aPositivo.value(QStringLiteral("3")), QStringLiteral("0"));
    }

    QPointer<frmExame> w = dynamic_cast<frmExame *>(TestEnv::abreRegistro(mSessao->frame, QStringLiteral("mnuParSorExame")));
    QVERIFY(w);
    QVERIFY(TestEnv::ate([&] { return valor(pendentes).toInt() == 0; }));
    QCOMPARE(valor(emEstoque).toString(), QStringLiteral("51"));
    const QString diferenca = ContagemEstoque::diferenca(mSessao->db());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
    w->close();
}

// An exam without a default marked as the register marks, and cut: a
// donation without a row of it has not done its test, which holds its
// components, so the clean donation's red cells, judged after the rows of
// the exam, stay kept but counted only where the cut-off spares them once
// the register finishes the change; unmarked by a database tool, they are
// judged back inside the change.
void tst_frmExame::marcaSemPadraoInterrompida()
{
    const QString retida = QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=51 "
                                          "AND DATA_DOACAO IS NOT NULL");
    const QString pendentes = QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_EXAME_PENDENTE");
    const QVariant padrao = valor(QStringLiteral("SELECT RESULTADO_PADRAO FROM EXAME WHERE CODIGO=?"), {HemoglobinaS});
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0, RESULTADO_PADRAO=? WHERE CODIGO=?"),
                {padrao, HemoglobinaS});
    });
    QVERIFY(executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0, RESULTADO_PADRAO=NULL WHERE CODIGO=?"),
                    {HemoglobinaS}));
    QCOMPARE(valor(retida).toInt(), 0);
    QVERIFY(executa(QStringLiteral("EXECUTE BLOCK (EXAME INTEGER = ?) AS BEGIN "
                                   "RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELBO_MARCA_EM_LOTES', '1'); "
                                   "UPDATE EXAME SET BLOQUEIA_CARTEIRA = 1 WHERE CODIGO = :EXAME; END"),
                    {HemoglobinaS}));
    QCOMPARE(valor(QStringLiteral("SELECT SEM_LINHA FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME=?"), {HemoglobinaS})
                 .toInt(),
             1);
    QCOMPARE(valor(retida).toInt(), 0);

    QPointer<frmExame> w = dynamic_cast<frmExame *>(TestEnv::abreRegistro(mSessao->frame, QStringLiteral("mnuParSorExame")));
    QVERIFY(w);
    QVERIFY(TestEnv::ate([&] { return valor(pendentes).toInt() == 0; }));
    QCOMPARE(valor(retida).toInt(), 1);
    QString diferenca = ContagemEstoque::diferenca(mSessao->db());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
    w->close();

    QVERIFY(executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0 WHERE CODIGO=?"), {HemoglobinaS}));
    QCOMPARE(valor(pendentes).toInt(), 0);
    QCOMPARE(valor(retida).toInt(), 0);
    diferenca = ContagemEstoque::diferenca(mSessao->db());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

Piloto::Passo tst_frmExame::exigencia(const QString &desde, QString *retidos, bool confirma)
{
    return [desde, retidos, confirma](QWidget *modal) {
        QVERIFY2(modal->objectName() == QLatin1String("frmExigenciaExame"), qPrintable(modal->objectName()));
        auto *data = modal->findChild<QLineEdit *>(QStringLiteral("mskExigidoDesde"));
        QVERIFY(data);
        QCOMPARE(data->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        if (!desde.isEmpty())
            data->setText(desde);
        if (retidos)
            *retidos = modal->findChild<QLabel *>(QStringLiteral("lblRetidos"))->text();
        modal->findChild<QPushButton *>(confirma ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancelar"))->click();
    };
}

QString tst_frmExame::consulta(int bolsa)
{
    frmLibConBolsa w(nullptr, &mSessao->db());
    w.txtEtiquetaBolsa->setText(QString::number(bolsa));
    QTest::keyClick(w.txtEtiquetaBolsa, Qt::Key_Return);
    return w.lblFase->text().trimmed();
}

// A default is a typing aid and may go back to none: Delete empties the
// box, and the exam is stored without one.
void tst_frmExame::padraoVoltaANenhum()
{
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='NEG' WHERE CODIGO=?"), {HemoglobinaS});
    });
    QPointer<frmExame> w = abreExame(QStringLiteral("Hemoglobina S"));
    QVERIFY(w);
    QCOMPARE(w->dcbConclusao->currentText(), QStringLiteral("NEG"));
    w->dcbConclusao->setFocus();
    QTest::keyClick(w->dcbConclusao, Qt::Key_Delete);
    QCOMPARE(w->dcbConclusao->currentText(), QString());
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
    QVERIFY(valor(QStringLiteral("SELECT RESULTADO_PADRAO FROM EXAME WHERE CODIGO=?"), {HemoglobinaS}).isNull());
    w->close();
}

// The register marks the exam whose card line prints the donation's
// hematocrit; unmarked, an exam without a default prints its own result.
void tst_frmExame::marcaDeHematocrito()
{
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET HEMATOCRITO=NULL WHERE CODIGO=?"), {HemoglobinaS});
    });
    QPointer<frmExame> w = abreExame(QStringLiteral("Hemoglobina S"));
    QVERIFY(w);
    QCheckBox *marca = w->chkCampo[3];
    QVERIFY(!marca->isChecked());
    QVERIFY2(marca->text().contains(QStringLiteral("hematócrito")), qPrintable(marca->text()));
    marca->click();
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
    QCOMPARE(valor(QStringLiteral("SELECT HEMATOCRITO FROM EXAME WHERE CODIGO=?"), {HemoglobinaS}).toInt(), 1);
    marca->click();
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
    QCOMPARE(valor(QStringLiteral("SELECT HEMATOCRITO FROM EXAME WHERE CODIGO=?"), {HemoglobinaS}).toInt(), 0);
    w->close();
}

void tst_frmExame::marcarPerguntaADesde_data()
{
    QTest::addColumn<QString>("desde");   // typed; null: cancelled
    QTest::addColumn<QString>("retidos"); // the count the question names
    QTest::addColumn<QString>("f7");      // donation 5's red cells afterwards
    const QDate hoje = QDate::currentDate();
    QTest::newRow("hoje") << QString() << QStringLiteral("Nenhum componente em estoque fica retido")
                          << QStringLiteral("(LIBERADA)\nExame Hemoglobina S não exigido (doação anterior a %1)")
                                 .arg(hoje.toString(QStringLiteral("dd/MM/yyyy")));
    QTest::newRow("desde a doação") << hoje.addDays(-3).toString(QStringLiteral("dd/MM/yyyy"))
                                    << QStringLiteral("1 componente em estoque fica retido")
                                    << QStringLiteral("(AGUARDANDO SOROLOGIA)\nExame Hemoglobina S não realizado");
    QTest::newRow("cancelada") << QString() << QString() << QStringLiteral("(LIBERADA)");
}

// Marking an active exam asks from which donation date it applies, today
// by default, naming how many components in stock it would hold; the date
// is kept on the exam and shown in the register. A donation before it is
// spared that exam (F7 says so), one from it on is held until typed.
// Cancelled, nothing changes.
void tst_frmExame::marcarPerguntaADesde()
{
    QFETCH(QString, desde);
    QFETCH(QString, retidos);
    QFETCH(QString, f7);
    const bool cancela = retidos.isEmpty();
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0, EXIGIDO_DESDE=NULL WHERE CODIGO=?"),
                {HemoglobinaS});
        executa(QStringLiteral("DELETE FROM CAUSA_REJEICAO WHERE DESCRICAO='Sorologia reagente/inconclusiva: "
                               "Hemoglobina S'"));
    });
    QVERIFY2(consulta(51).endsWith(QStringLiteral("(LIBERADA)")), qPrintable(consulta(51)));
    QPointer<frmExame> w = abreExame(QStringLiteral("Hemoglobina S"));
    QVERIFY(w);
    QVERIFY(!w->chkCampo[2]->isChecked());
    w->chkCampo[2]->click();
    QString visto;
    Piloto piloto({exigencia(desde, &visto, !cancela)});
    mSessao->resposta = QMessageBox::No;
    w->Salvar();
    QCOMPARE(piloto.restantes(), 0);
    const QVariant guardada = valor(QStringLiteral("SELECT EXIGIDO_DESDE FROM EXAME WHERE CODIGO=?"), {HemoglobinaS});
    if (cancela) {
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
        QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {HemoglobinaS}).toInt(), 0);
        QVERIFY(guardada.isNull());
    } else {
        QVERIFY2(visto.startsWith(retidos), qPrintable(visto));
        const QDate data = desde.isEmpty() ? QDate::currentDate()
                                           : QDate::fromString(desde, QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(guardada.toDate(), data);
        QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {HemoglobinaS}).toInt(), 1);
        const QLabel *exigido = w->findChild<QLabel *>(QStringLiteral("lblExigidoDesde"));
        QVERIFY(exigido && exigido->isVisible());
        QVERIFY2(exigido->text().contains(data.toString(QStringLiteral("dd/MM/yyyy"))), qPrintable(exigido->text()));
    }
    QVERIFY2(consulta(51).endsWith(f7), qPrintable(consulta(51)));
    const QString diferenca = ContagemEstoque::diferenca(mSessao->db());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    w->close();
}

// A donation held by one exam not done and spared another (dated before
// the exam applies): every refusal names the first alone, and F7 says why
// the other holds nothing.
void tst_frmExame::poupadoNaoRetem()
{
    const int Sifilis = 6;
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0, EXIGIDO_DESDE=NULL WHERE CODIGO=?"),
                {HemoglobinaS});
        TestEnv::gravaAssinada(mSessao->db(), 5, [&] {
            return executa(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (5, ?, 'NEG')"),
                           {Sifilis});
        });
    });
    // Removed, and the donation typed and conferred again so.
    QVERIFY(TestEnv::gravaAssinada(mSessao->db(), 5, [&] {
        return executa(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=5 AND EXAME=?"), {Sifilis});
    }));
    QVERIFY(executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1, EXIGIDO_DESDE=CURRENT_DATE WHERE CODIGO=?"),
                    {HemoglobinaS}));
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString f7 = consulta(51);
    QVERIFY2(f7.endsWith(QStringLiteral("(AGUARDANDO SOROLOGIA)\nExame Sífilis não realizado\nExame Hemoglobina S não exigido "
                                        "(doação anterior a %1)")
                             .arg(hoje)),
             qPrintable(f7));
    QCOMPARE(valor(QStringLiteral("SELECT SOROLOGIA_PENDENTES(5) FROM RDB$DATABASE")).toString(),
             QStringLiteral("Sífilis"));
}

void tst_frmExame::exameNovoMarcado_data()
{
    QTest::addColumn<int>("resposta"); // to the offer of its cause
    QTest::newRow("cria a causa") << int(QMessageBox::Yes);
    QTest::newRow("sem causa") << int(QMessageBox::No);
}

// A site's own new exam, marked as rejecting: its date is asked, and a
// cause of the serology of its own is offered, as the panel's are made.
void tst_frmExame::exameNovoMarcado()
{
    QFETCH(int, resposta);
    const QString nome = QStringLiteral("Zika");
    const QString causa = QStringLiteral("Sorologia reagente/inconclusiva: Zika");
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("DELETE FROM CAUSA_REJEICAO WHERE DESCRICAO=?"), {causa});
        executa(QStringLiteral("DELETE FROM EXAME WHERE DESCRICAO=?"), {nome});
    });
    QPointer<frmExame> w = dynamic_cast<frmExame *>(TestEnv::abreRegistro(mSessao->frame, QStringLiteral("mnuParSorExame")));
    QVERIFY(w);
    w->txtCampo(3)->setText(QStringLiteral("40"));
    w->txtCampo(0)->setText(nome);
    w->dcbConclusao->setCurrentIndex(w->dcbConclusao->findText(QStringLiteral("NEG")));
    w->chkCampo[2]->click();
    QString visto;
    Piloto piloto({exigencia(QString(), &visto)});
    mSessao->resposta = QMessageBox::StandardButton(resposta);
    w->Salvar();
    QCOMPARE(piloto.restantes(), 0);
    QVERIFY2(visto.startsWith(QStringLiteral("Nenhum componente em estoque fica retido")), qPrintable(visto));
    QCOMPARE(mSessao->caixas.size(), 1);
    const QString oferta = mSessao->caixas.first().text;
    QVERIFY2(oferta.contains(QStringLiteral("Nenhuma causa de rejeição da sorologia nomeia o exame Zika"))
                 && oferta.contains(QLatin1Char('"') + causa + QLatin1Char('"')),
             qPrintable(oferta));
    QCOMPARE(valor(QStringLiteral("SELECT EXIGIDO_DESDE FROM EXAME WHERE DESCRICAO=?"), {nome}).toDate(),
             QDate::currentDate());
    const bool cria = resposta == int(QMessageBox::Yes);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM CAUSA_REJEICAO WHERE DESCRICAO=? AND GRUPO='Sorologia' AND "
                                  "TEMPO='Definitivo'"),
                   {causa})
                 .toInt(),
             cria ? 1 : 0);
    // Its state-system code is the site's to set, as db/create's causes'.
    if (cria)
        QCOMPARE(valor(QStringLiteral("SELECT '[' || CODIGO_SHT || ']' FROM CAUSA_REJEICAO WHERE DESCRICAO=?"), {causa})
                     .toString(),
                 QStringLiteral("[]"));
    w->close();
}

// An exam made active and rejecting by a database tool carries no date: it
// applies to every donation, so the clean donation's red cells, without a
// result of it, are held until one is typed; the register says so.
void tst_frmExame::marcadoSemDataRetemTodas()
{
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0 WHERE CODIGO=?"), {HemoglobinaS});
    });
    QVERIFY(executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=?"), {HemoglobinaS}));
    QVERIFY2(consulta(51).endsWith(QStringLiteral("(AGUARDANDO SOROLOGIA)\nExame Hemoglobina S não realizado")),
             qPrintable(consulta(51)));
    QPointer<frmExame> w = abreExame(QStringLiteral("Hemoglobina S"));
    QVERIFY(w);
    const QLabel *exigido = w->findChild<QLabel *>(QStringLiteral("lblExigidoDesde"));
    QVERIFY(exigido);
    QCOMPARE(exigido->text(), QStringLiteral("Exigido em todas as doações."));
    w->close();
    const QString diferenca = ContagemEstoque::diferenca(mSessao->db());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

// The exam list names the unit in its heading and prints each exam's code
// under "Código" (not its order); the window and the list say which exams
// the donor's report leaves out (no report legend or field).
void tst_frmExame::listaEForaDoLaudo()
{
    const auto volta = qScopeGuard([this] { executa(QStringLiteral("DELETE FROM EXAME WHERE CODIGO=91")); });
    QVERIFY(executa(QStringLiteral("UPDATE CONFIGURACAO SET NOME_FANTASIA='Hemocentro Zelbo' WHERE SISTEMA=?"),
                    {int(gUnidade)}));
    QVERIFY(executa(QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, SITUACAO) "
                                   "VALUES (91, 9, 'Exame Sem Laudo', 'Ativo')")));
    QPointer<frmExame> w = abreExame(QStringLiteral("Exame Sem Laudo"));
    QVERIFY(w);
    QVERIFY(w->lblLaudo->isVisible());
    QCOMPARE(w->lblLaudo->text(), QStringLiteral("O laudo de exames do doador não lista este exame: falta a legenda "
                                                 "individual ou o campo no modelo do laudo."));
    const QString texto = TestEnv::imprimeTexto(*w, mSessao->frame, mSessao->dir() + QStringLiteral("/exames.pdf"))
                              .simplified();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
    QVERIFY2(texto.startsWith(QStringLiteral("Hemocentro Zelbo")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("91 09-Exame Sem Laudo")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("Fora do laudo")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("13 13-Pesquisa de Anticorpos Irregulares")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("Laudo: HIV")), qPrintable(texto));
    w->close();
    w = abreExame(QStringLiteral("Anti-HCV"));
    QVERIFY(w);
    QVERIFY(!w->lblLaudo->isVisible());
    w->close();
}

// The exam loaded, another workstation took its mark off, then the person
// saves another box: the mark the person left alone is neither put back
// nor asked about, and the box is stored.
void tst_frmExame::marcaMudadaEmOutraEstacao()
{
    const QVariant legenda = valor(QStringLiteral("SELECT LEGENDA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {AntiHcv});
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1, LEGENDA_CARTEIRA=? WHERE CODIGO=?"),
                {legenda, AntiHcv});
    });
    QPointer<frmExame> w = abreExame(QStringLiteral("Anti-HCV"));
    QVERIFY(w);
    QVERIFY(w->chkCampo[2]->isChecked());
    const auto outra = mSessao->outraEstacao();
    QVERIFY2(outra->Execute(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0 WHERE CODIGO=?"), {AntiHcv}),
             qPrintable(outra->lastError()));
    outra->close();
    w->txtCampo(1)->setText(QStringLiteral("HCV"));
    Piloto piloto({});
    w->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
    QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {AntiHcv}).toInt(), 0);
    QCOMPARE(valor(QStringLiteral("SELECT LEGENDA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {AntiHcv}).toString(),
             QStringLiteral("HCV"));
    w->close();
}

// A date still to come is no date an exam was required from: the question
// says why and takes no OK until the date is today or before.
void tst_frmExame::exigidoDesdeNoFuturo()
{
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0, EXIGIDO_DESDE=NULL WHERE CODIGO=?"),
                {HemoglobinaS});
    });
    QPointer<frmExame> w = abreExame(QStringLiteral("Hemoglobina S"));
    QVERIFY(w);
    w->chkCampo[2]->click();
    bool okDesligado = false;
    QString motivo;
    bool okDeHoje = false;
    Piloto piloto({[&](QWidget *modal) {
        auto *data = modal->findChild<QLineEdit *>(QStringLiteral("mskExigidoDesde"));
        auto *ok = modal->findChild<QPushButton *>(QStringLiteral("cmdOK"));
        QVERIFY(data && ok);
        data->setText(QStringLiteral("31/12/2099"));
        okDesligado = !ok->isEnabled();
        motivo = modal->findChild<QLabel *>(QStringLiteral("lblRetidos"))->text();
        data->setText(QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
        okDesligado = okDesligado && !ok->isEnabled();
        data->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        okDeHoje = ok->isEnabled();
        modal->findChild<QPushButton *>(QStringLiteral("cmdCancelar"))->click();
    }});
    w->Salvar();
    QCOMPARE(piloto.restantes(), 0);
    QVERIFY(okDesligado);
    QVERIFY(okDeHoje);
    QVERIFY2(motivo.contains(QStringLiteral("depois de hoje")), qPrintable(motivo));
    QVERIFY(valor(QStringLiteral("SELECT EXIGIDO_DESDE FROM EXAME WHERE CODIGO=?"), {HemoglobinaS}).isNull());
    w->close();
}

// Whatever program writes it, an exam's date is never after today, and
// while the exam is marked it only moves earlier: the database refuses it
// naming the exam.
void tst_frmExame::exigidoDesdeNoBanco_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("recusa"); // the exam the refusal names; empty: stored
    QTest::addColumn<QString>("motivo"); // what the refusal says of the date
    const QString futura = QStringLiteral("depois de hoje");
    const QString posterior = QStringLiteral("essa data só passa a ser anterior");
    QTest::newRow("amanhã") << "UPDATE EXAME SET EXIGIDO_DESDE = CURRENT_DATE + 1 WHERE CODIGO = 4" << "Anti-HCV"
                            << futura;
    QTest::newRow("em 2099") << "UPDATE EXAME SET EXIGIDO_DESDE = '2099-12-31' WHERE CODIGO = 4" << "Anti-HCV" << futura;
    QTest::newRow("exame novo") << "INSERT INTO EXAME (DESCRICAO, ORDEM, SITUACAO, BLOQUEIA_CARTEIRA, EXIGIDO_DESDE) "
                                   "VALUES ('Zika', 41, 'Ativo', 1, CURRENT_DATE + 30)"
                                << "Zika" << futura;
    QTest::newRow("hoje") << "UPDATE EXAME SET EXIGIDO_DESDE = CURRENT_DATE WHERE CODIGO = 4" << "Anti-HCV" << posterior;
    QTest::newRow("no passado") << "UPDATE EXAME SET EXIGIDO_DESDE = '2020-01-01' WHERE CODIGO = 4" << "Anti-HCV"
                                << posterior;
    QTest::newRow("nenhuma") << "UPDATE EXAME SET EXIGIDO_DESDE = NULL WHERE CODIGO = 4" << "" << "";
}

void tst_frmExame::exigidoDesdeNoBanco()
{
    QFETCH(QString, sql);
    QFETCH(QString, recusa);
    QFETCH(QString, motivo);
    const auto outra = mSessao->outraEstacao();
    QVERIFY(outra->BeginTrans());
    const bool ok = outra->Execute(sql);
    const QString erro = outra->lastError();
    outra->RollbackTrans();
    outra->close();
    if (recusa.isEmpty()) {
        QVERIFY2(ok, qPrintable(erro));
    } else {
        QVERIFY(!ok);
        QVERIFY2(erro.contains(recusa) && erro.contains(motivo), qPrintable(erro));
    }
}

// The register's way to move a marked exam's date later: unmarked in one
// save (asked, "Sim"), marked again from today in another (asked the date).
// Both saves are recorded, each with its mark, beside the date.
void tst_frmExame::desmarcadoEMarcadoDeHoje()
{
    auto volta = qScopeGuard([&] {
        executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1, EXIGIDO_DESDE=NULL WHERE CODIGO=?"), {AntiHcv});
    });
    // Marked from 01/01/2024, as two saves of the register leave it.
    QVERIFY(executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0, EXIGIDO_DESDE='2024-01-01' WHERE CODIGO=?"),
                    {AntiHcv}));
    QVERIFY(executa(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=?"), {AntiHcv}));
    const int ultimo = valor(QStringLiteral("SELECT MAX(CODIGO) FROM EXAME_EXIGIDO_ALTERACAO")).toInt();

    QPointer<frmExame> w = abreExame(QStringLiteral("Anti-HCV"));
    QVERIFY(w);
    QVERIFY(w->chkCampo[2]->isChecked());
    w->chkCampo[2]->click();
    w->Salvar();
    QCOMPARE(mSessao->caixas.size(), 1);
    QVERIFY2(mSessao->caixas.takeFirst().text.startsWith(QStringLiteral("Desmarcar")), qPrintable(textos()));
    QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {AntiHcv}).toInt(), 0);
    QVERIFY(!w->chkCampo[2]->isChecked());

    w->chkCampo[2]->click();
    Piloto piloto({exigencia(QString(), nullptr)});
    w->Salvar();
    QCOMPARE(piloto.restantes(), 0);
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos()));
    QCOMPARE(valor(QStringLiteral("SELECT BLOQUEIA_CARTEIRA FROM EXAME WHERE CODIGO=?"), {AntiHcv}).toInt(), 1);
    w->close();

    const QString hoje = QDate::currentDate().toString(Qt::ISODate);
    const auto outra = mSessao->outraEstacao();
    QCOMPARE(TestEnv::linhas(*outra, QStringLiteral("SELECT ANTES, DEPOIS, MARCADO_ANTES, MARCADO FROM "
                                                   "EXAME_EXIGIDO_ALTERACAO WHERE EXAME=%1 AND CODIGO>%2 ORDER BY CODIGO")
                                        .arg(AntiHcv)
                                        .arg(ultimo)),
             QStringList({QStringLiteral("2024-01-01|2024-01-01|1|0"), QStringLiteral("2024-01-01|%1|0|1").arg(hoje)}));
}

QTEST_MAIN(tst_frmExame)
#include "tst_frmExame.moc"
