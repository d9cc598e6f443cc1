#include "tests/support/EstradaJanelas.h"

#include "production/EtiquetaNumero.h"
#include "release/RetiradaBolsa.h"
#include "release/Sorologia.h"
#include "release/clsBolsa.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Conexao.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/ContagemEstoque.h"
#include "tests/support/Estacao.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QLocale>
#include <QSet>
#include <QTest>

using TestEnv::Estacao;
using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

/** Two workstations, each a process of its own on the Firebird server the
 *  test starts, race where it matters: labels drawn at once, one released
 *  bag entered in a transfusion and a discard at once, a serology conferred
 *  while it is reopened, two bags of one kind and type transfused at once.
 *  The road up to each race is driven through the
 *  windows on the test's own workstation. Nothing is lost or doubled, of two
 *  requests for one thing exactly one wins, and the loser sees the window's
 *  message and goes on. */
class tst_Corridas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void etiquetasAoMesmoTempo();
    void bolsaTransfundidaEInutilizada();
    void duasBolsasDoMesmoTipo();
    void sorologiaConferidaEReaberta_data();
    void sorologiaConferidaEReaberta();
    void resultadoReagenteAntesDaGravacao_data();
    void resultadoReagenteAntesDaGravacao();

private:
    /** A donor of its own for each donation: name and document. */
    std::pair<QString, QString> doador();
    /** A released bag of a donor of its own (0 after failing the test). */
    int bolsaLiberada();
    /** Waits until both are at their racing save and lets them go at once. */
    static bool larga(Estacao &a, Estacao &b);
    /** Waits until both reported how their racing save went. */
    static bool correram(Estacao &a, Estacao &b);
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mAmb.valor(sql, params); }
    /** How many movement rows of destination destino the component has. */
    int movimentos(int bolsa, int destino = -1);
    quint8 situacao(int bolsa);

    ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    int mDoadores = 0;
};

void tst_Corridas::initTestCase()
{
    if (!TestEnv::ServidorFirebird::disponivel())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QString erro;
    QVERIFY2(mAmb.preparar(&erro, true), qPrintable(erro));
    // Only registers and people: every donation is brought along by the windows.
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
    mAmb.tokenOk();
    mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                           FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":\"99\"}"));
    mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                           FakeShtServer::json("{\"codReceptor\":\"\",\"codDestino\":\"D1\"}"));
    mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P7\"]}"));
}

void tst_Corridas::cleanupTestCase()
{
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

std::pair<QString, QString> tst_Corridas::doador()
{
    ++mDoadores;
    return {QStringLiteral("DOADOR CORRIDA %1").arg(QChar(u'A' + mDoadores)), QString::number(70000 + mDoadores)};
}

int tst_Corridas::bolsaLiberada()
{
    const auto [nome, doc] = doador();
    const int bolsa = mEstrada->bolsaLiberada(nome, doc);
    [&] { QVERIFY2(bolsa > 0, qPrintable(mEstrada->falha())); }();
    return bolsa;
}

bool tst_Corridas::larga(Estacao &a, Estacao &b)
{
    if (!a.esperaPronto() || !b.esperaPronto())
        return false;
    a.vai();
    b.vai();
    return true;
}

bool tst_Corridas::correram(Estacao &a, Estacao &b)
{
    auto correu = [](Estacao &e) { return !e.relato(QStringLiteral("CORRIDA")).isEmpty(); };
    while (!correu(a) || !correu(b)) {
        // One that ended without reporting never will.
        if ((!a.rodando() && !correu(a)) || (!b.rodando() && !correu(b)))
            return false;
        QTest::qWait(20);
    }
    return true;
}

int tst_Corridas::movimentos(int bolsa, int destino)
{
    return valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMB JOIN BOLSA_MOVIMENTO BM ON "
                                "BM.CODIGO=BMB.BOLSA_MOVIMENTO WHERE BMB.BOLSA_ESTOQUE=? AND (?<0 OR BM.DESTINO=?)"),
                 {bolsa, destino, destino})
        .toInt();
}

quint8 tst_Corridas::situacao(int bolsa)
{
    clsBolsa b(&mAmb.db());
    return b.MatchConsulta(QString::number(bolsa)) ? b.Situacao() : quint8(0);
}

void tst_Corridas::etiquetasAoMesmoTempo()
{
    QSet<QString> etiquetas;
    QList<int> doacoes;
    for (int rodada = 0; rodada < 3; ++rodada) {
        const auto [nome1, doc1] = doador();
        const auto [nome2, doc2] = doador();
        const int d1 = mEstrada->aguardandoColeta(nome1, doc1);
        QVERIFY2(d1 > 0, qPrintable(mEstrada->falha()));
        const int d2 = mEstrada->aguardandoColeta(nome2, doc2);
        QVERIFY2(d2 > 0, qPrintable(mEstrada->falha()));
        Estacao a(mAmb.pasta(), 2, 5), b(mAmb.pasta(), 3, 6);
        a.inicia(QStringLiteral("etiqueta"), {QString::number(d1)});
        b.inicia(QStringLiteral("etiqueta"), {QString::number(d2)});
        QVERIFY(larga(a, b));
        QVERIFY2(a.termina() == 0, qPrintable(a.saida()));
        QVERIFY2(b.termina() == 0, qPrintable(b.saida()));
        QVERIFY2(a.mensagens().isEmpty() && b.mensagens().isEmpty(), qPrintable(a.saida() + b.saida()));
        for (const auto &[doacao, estacao] : {std::pair{d1, &a}, std::pair{d2, &b}}) {
            const QString etiqueta = estacao->relato(QStringLiteral("ETIQUETA"));
            QVERIFY(EtiquetaNumero::EtiquetaValida(etiqueta));
            QVERIFY2(!etiquetas.contains(etiqueta), qPrintable(etiqueta));
            etiquetas.insert(etiqueta);
            QCOMPARE(valor(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"), {doacao}).toString(),
                     etiqueta);
            QCOMPARE(mEstrada->fase(doacao), QStringLiteral("Aguardando Processamento"));
            // One collection save each: reception, screening, hematocrit, collection.
            QCOMPARE(mEstrada->historico(doacao), QStringLiteral("16,3,8,8"));
            doacoes << doacao;
        }
    }
    QCOMPARE(etiquetas.size(), 6);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE ETIQUETA_BOLSA IS NOT NULL")).toInt(), 6);
    // Every label drawn is kept once among the numbers given.
    for (const QString &e : std::as_const(etiquetas))
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA_SORTEADA WHERE NUMERO=?"), {e.left(10).toLongLong()})
                     .toInt(),
                 1);
}

void tst_Corridas::bolsaTransfundidaEInutilizada()
{
    const int bolsa = bolsaLiberada();
    const int outra = bolsaLiberada();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(situacao(bolsa), quint8(LIBERADA));
    QCOMPARE(situacao(outra), quint8(LIBERADA));

    Estacao tra(mAmb.pasta(), 2, 5), inu(mAmb.pasta(), 3, 6);
    tra.inicia(QStringLiteral("transfusao"), {QString::number(bolsa), QStringLiteral("71"), QString::number(outra)});
    inu.inicia(QStringLiteral("inutilizacao"), {QString::number(bolsa), QString::number(outra)});
    QVERIFY(larga(tra, inu));
    QVERIFY2(correram(tra, inu), qPrintable(tra.saida() + inu.saida()));
    const bool transfundiu = tra.relato(QStringLiteral("CORRIDA")) == QLatin1String("venceu");
    const bool inutilizou = inu.relato(QStringLiteral("CORRIDA")) == QLatin1String("venceu");
    QVERIFY2(transfundiu != inutilizou, qPrintable(tra.saida() + inu.saida()));
    Estacao &perdedora = transfundiu ? inu : tra;

    // The bag left stock once, by the winner.
    QCOMPARE(movimentos(bolsa), 1);
    QCOMPARE(movimentos(bolsa, transfundiu ? 1 : 3), 1);
    QCOMPARE(situacao(bolsa), quint8(transfundiu ? TRANSFUNDIDA : DESTINADA));
    // The loser was told by its window: another workstation held the bag,
    // or the bag's status when the other had already taken it.
    clsBolsa depois(&mAmb.db());
    if (transfundiu)
        QVERIFY(!depois.MatchInutilizacao(QString::number(bolsa)));
    else
        QVERIFY(!depois.MatchTransfusao(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                                        QString::number(bolsa), 71));
    const QStringList textos = perdedora.mensagens();
    auto umaLinha = [](QString t) { return t.replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    QVERIFY2(textos.contains(umaLinha(RetiradaBolsa::textoConflito(bolsa))) || textos.contains(umaLinha(depois.msgErro())),
             qPrintable(perdedora.saida()));

    // The loser's window saves the other bag.
    perdedora.vai();
    QCOMPARE(tra.termina(), transfundiu ? 0 : 1);
    QCOMPARE(inu.termina(), inutilizou ? 0 : 1);
    QVERIFY2(perdedora.relato(QStringLiteral("DEPOIS")) == QLatin1String("gravou"), qPrintable(perdedora.saida()));
    QCOMPARE(movimentos(bolsa), 1);
    QCOMPARE(movimentos(outra), 1);
    QCOMPARE(movimentos(outra, transfundiu ? 3 : 1), 1);
    QCOMPARE(situacao(outra), quint8(transfundiu ? DESTINADA : TRANSFUNDIDA));
}

// Two workstations transfuse two bags of the same kind and type at once:
// what the stock view keeps for them is never one row both would write, so
// both saves go through, and the kept counts equal the direct statements'.
void tst_Corridas::duasBolsasDoMesmoTipo()
{
    const int bolsa = bolsaLiberada();
    const int outra = bolsaLiberada();
    if (QTest::currentTestFailed())
        return;
    const QString tipo = QStringLiteral("SELECT BE.COMPONENTE_SANGUINEO || '/' || D.TIPO_SANGUINEO || '/' || "
                                        "BE.VENCIMENTO FROM BOLSA_ESTOQUE BE JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
                                        "WHERE BE.CODIGO=?");
    QCOMPARE(valor(tipo, {bolsa}), valor(tipo, {outra}));
    QString diferenca = ContagemEstoque::diferenca(mAmb.db());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));

    Estacao a(mAmb.pasta(), 2, 5), b(mAmb.pasta(), 3, 6);
    a.inicia(QStringLiteral("transfusao"), {QString::number(bolsa), QStringLiteral("71")});
    b.inicia(QStringLiteral("transfusao"), {QString::number(outra), QStringLiteral("71")});
    QVERIFY(larga(a, b));
    QVERIFY2(correram(a, b), qPrintable(a.saida() + b.saida()));
    QCOMPARE(a.relato(QStringLiteral("CORRIDA")), QStringLiteral("venceu"));
    QCOMPARE(b.relato(QStringLiteral("CORRIDA")), QStringLiteral("venceu"));
    QCOMPARE(a.termina(), 0);
    QCOMPARE(b.termina(), 0);
    QCOMPARE(movimentos(bolsa, 1), 1);
    QCOMPARE(movimentos(outra, 1), 1);
    diferenca = ContagemEstoque::diferenca(mAmb.db());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

void tst_Corridas::sorologiaConferidaEReaberta_data()
{
    QTest::addColumn<bool>("conferenciaAntes");
    QTest::newRow("ao mesmo tempo") << false;
    // The reopening was loaded before the conference was registered again,
    // which left the phase as it was.
    QTest::newRow("conferência salva antes") << true;
}

void tst_Corridas::sorologiaConferidaEReaberta()
{
    QFETCH(bool, conferenciaAntes);
    const auto [nome, doc] = doador();
    const int doacao = mEstrada->aguardandoColeta(nome, doc);
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    QVERIFY(!mEstrada->coleta(doacao).isEmpty());
    QVERIFY(mEstrada->processamento(doacao) > 0);
    QVERIFY2(mEstrada->sorologiaConferida(doacao), qPrintable(mEstrada->falha()));
    const QString antes = mEstrada->historico(doacao);
    QCOMPARE(antes, QStringLiteral("16,3,8,8,1,4,4,14,7,9"));
    auto pessoas = [&] {
        const RecordsetPtr rs = mAmb.db().openRecordset(
            QStringLiteral("SELECT DIGITADOR, SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=?"), {doacao});
        return rs && !rs->Eof() ? std::pair{rs->value(0).toInt(), rs->value(1).toInt()} : std::pair{-1, -1};
    };

    // Employee 6, who conferred it, registers the conference again while
    // employee 7 reopens it.
    Estacao conf(mAmb.pasta(), 2, 6), reab(mAmb.pasta(), 3, 7);
    conf.inicia(QStringLiteral("conferencia"), {QString::number(doacao), QStringLiteral("depois")});
    reab.inicia(QStringLiteral("reabertura"), {QString::number(doacao), QStringLiteral("depois")});
    int fimConf = -2;
    if (conferenciaAntes) {
        QVERIFY(conf.esperaPronto() && reab.esperaPronto());
        conf.vai();
        fimConf = conf.termina();
        QVERIFY2(fimConf == 0, qPrintable(conf.saida()));
        reab.vai();
    } else {
        QVERIFY(larga(conf, reab));
    }
    QVERIFY2(correram(conf, reab), qPrintable(conf.saida() + reab.saida()));
    const bool conferiu = conf.relato(QStringLiteral("CORRIDA")) == QLatin1String("venceu");
    const bool reabriu = reab.relato(QStringLiteral("CORRIDA")) == QLatin1String("venceu");
    QVERIFY2(conferiu != reabriu, qPrintable(conf.saida() + reab.saida()));
    Estacao &perdedora = conferiu ? reab : conf;

    // Only the winner's step is stored.
    if (conferiu) {
        QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoEnvio);
        QCOMPARE(mEstrada->historico(doacao), antes + QStringLiteral(",9"));
        QCOMPARE(pessoas(), (std::pair{5, 6}));
    } else {
        QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoConferencia);
        QCOMPARE(mEstrada->historico(doacao), antes + QStringLiteral(",6"));
        QCOMPARE(pessoas(), (std::pair{7, 0}));
    }
    // The loser's window told it to load the donation again.
    QString recusa = QStringLiteral("A doação foi alterada em outra estação depois de carregada (fase atual: ")
                     + mEstrada->fase(doacao) + QStringLiteral(").\nCarregue-a novamente antes de gravar.");
    recusa.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QVERIFY2(perdedora.mensagens().contains(recusa), qPrintable(recusa + QLatin1Char('\n') + perdedora.saida()));

    // Loaded again, the loser's request goes through on what it finds.
    perdedora.vai();
    if (fimConf == -2)
        fimConf = conf.termina();
    QCOMPARE(fimConf, conferiu ? 0 : 1);
    QCOMPARE(reab.termina(), reabriu ? 0 : 1);
    QVERIFY2(perdedora.relato(QStringLiteral("DEPOIS")) == QLatin1String("gravou"), qPrintable(perdedora.saida()));
    if (conferiu) {
        QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoConferencia);
        QCOMPARE(mEstrada->historico(doacao), antes + QStringLiteral(",9,6"));
        QCOMPARE(pessoas(), (std::pair{7, 0}));
    } else {
        QCOMPARE(mEstrada->fase(doacao), Sorologia::AguardandoEnvio);
        QCOMPARE(mEstrada->historico(doacao), antes + QStringLiteral(",6,9"));
        QCOMPARE(pessoas(), (std::pair{7, 6}));
    }
}

void tst_Corridas::resultadoReagenteAntesDaGravacao_data()
{
    QTest::addColumn<QString>("passo");
    QTest::addColumn<QString>("resultado");
    QTest::addColumn<QString>("recusa"); // what the refusal names, its lines joined
    QTest::addColumn<int>("esperada");
    QTest::newRow("transfusão, reagente") << QStringLiteral("transfusao") << QStringLiteral("POS")
                                         << QStringLiteral("(REJEITADA) Anti-HCV: POS") << int(REJEITADA);
    QTest::newRow("primeira conferência da liberação, reagente")
        << QStringLiteral("liberacao") << QStringLiteral("POS") << QStringLiteral("(REJEITADA) Anti-HCV: POS")
        << int(REJEITADA);
    const QString naoRealizado = QStringLiteral("(AGUARDANDO SOROLOGIA) Exame Anti-HCV não realizado");
    QTest::newRow("transfusão, não realizado") << QStringLiteral("transfusao") << QStringLiteral("NR.") << naoRealizado
                                               << int(EXAME_NAO_REALIZADO);
    QTest::newRow("primeira conferência da liberação, não realizado")
        << QStringLiteral("liberacao") << QStringLiteral("NR.") << naoRealizado << int(EXAME_NAO_REALIZADO);
}

// A workstation has a clean bag in its window; before it saves, the test's
// workstation stores a reactive anti-HCV result of the donation, or marks
// the test not done, typed and conferred again. The save reads the results
// in its own transaction and refuses, naming them.
void tst_Corridas::resultadoReagenteAntesDaGravacao()
{
    QFETCH(QString, passo);
    QFETCH(QString, resultado);
    QFETCH(QString, recusa);
    QFETCH(int, esperada);
    const bool transfusao = passo == QLatin1String("transfusao");
    int bolsa = 0;
    QString etiqueta;
    if (transfusao) {
        bolsa = bolsaLiberada();
    } else {
        const auto [nome, doc] = doador();
        const int d = mEstrada->aguardandoColeta(nome, doc);
        etiqueta = d > 0 ? mEstrada->coleta(d) : QString();
        bolsa = etiqueta.isEmpty() ? -1 : mEstrada->processamento(d);
        QVERIFY2(bolsa > 0 && mEstrada->sorologiaConferida(d) && mEstrada->sorologiaEnviada(d),
                 qPrintable(mEstrada->falha()));
    }
    if (QTest::currentTestFailed())
        return;
    const int doacao = valor(QStringLiteral("SELECT DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {bolsa}).toInt();

    Estacao e(mAmb.pasta(), 2, 5);
    e.inicia(passo, transfusao ? QStringList{QString::number(bolsa), QStringLiteral("71")}
                               : QStringList{etiqueta, QString::number(bolsa)});
    QVERIFY2(e.esperaPronto(), qPrintable(e.saida()));
    QString erro;
    QVERIFY2(TestEnv::gravaAssinada(mAmb.db(), doacao, [&] {
                 return mAmb.exec(QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) "
                                                 "VALUES (?, 4, ?) MATCHING (DOACAO, EXAME)"),
                                  {doacao, resultado});
             }, &erro),
             qPrintable(erro));
    e.vai();
    QCOMPARE(e.termina(), 1);
    QCOMPARE(e.relato(QStringLiteral("CORRIDA")), QStringLiteral("perdeu"));
    bool nomeado = false;
    for (const QString &m : e.mensagens())
        nomeado = nomeado || m.contains(recusa);
    QVERIFY2(nomeado, qPrintable(e.saida()));
    QCOMPARE(movimentos(bolsa), 0);
    QCOMPARE(valor(QStringLiteral("SELECT COALESCE(CONFERENCIA1, 0) FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {bolsa})
                 .toInt(),
             transfusao ? 5 : 0);
    QCOMPARE(situacao(bolsa), quint8(esperada));
}

QTEST_MAIN(tst_Corridas)
#include "tst_Corridas.moc"
