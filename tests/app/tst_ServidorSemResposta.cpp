#include "donation/frmDoacao.h"
#include "donation/frmTriagem.h"

#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/Congelado.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/Revezamento.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <signal.h>

namespace {

// How long the server stays mute before it answers again by itself: far
// beyond the bound the test's INI gives (5 s) and the seconds of silence
// after which a new attachment is given up (8 s), and
// than the ConnectTimeout of 30 s one case sets, so that a save that
// returned before it did not wait for the server to come back; shorter than
// the client library's own limit on an attachment's first answer (180 s),
// so that an action that waited that out finds the server answering; and
// short enough that a save that waits ends the test.
constexpr int kMudoMs = 150 * 1000;

/** The server mute until retoma(), or kMudoMs later by itself: its
 *  process frozen (congelado) or the relay before it silent. */
class Mudo
{
public:
    Mudo(bool congelado, qint64 pid, TestEnv::Revezamento &rele) : mRele(rele)
    {
        if (congelado)
            mParado = std::make_unique<TestEnv::Congelado>(pid, kMudoMs);
        else
            mRele.silencia(kMudoMs);
    }
    ~Mudo() { retoma(); }
    /** Whether it has not yet answered again by itself. */
    bool ainda() const { return mParado ? !mParado->sozinho() : mRele.silenciado(); }
    void retoma()
    {
        mParado.reset();
        mRele.retoma();
    }

private:
    TestEnv::Revezamento &mRele;
    std::unique_ptr<TestEnv::Congelado> mParado;
};

/** A row locked by a transaction of its own, on a thread of its own, until
 *  solta(), or kMudoMs later by itself. */
class LinhaPresa
{
public:
    LinhaPresa(const DbConnectParams &params, const QString &update)
    {
        mFio = std::thread([this, params, update] {
            DbConnection conexao;
            const bool presa = conexao.open(params) && conexao.BeginTrans() && conexao.Execute(update);
            std::unique_lock<std::mutex> lock(mTrava);
            mErro = presa ? QString() : conexao.lastError();
            mPronta = true;
            mAcorda.notify_all();
            if (presa)
                mAcorda.wait_for(lock, std::chrono::milliseconds(kMudoMs), [this] { return mSolta; });
            lock.unlock();
            conexao.RollbackTrans();
        });
        std::unique_lock<std::mutex> lock(mTrava);
        mAcorda.wait(lock, [this] { return mPronta; });
    }
    ~LinhaPresa() { solta(); }
    /** Empty once the row is held, else why not. */
    QString erro() const { return mErro; }
    void solta()
    {
        if (!mFio.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mTrava);
            mSolta = true;
        }
        mAcorda.notify_all();
        mFio.join();
    }

private:
    std::mutex mTrava;
    std::condition_variable mAcorda;
    bool mPronta = false;
    bool mSolta = false;
    QString mErro;
    std::thread mFio;
};

} // namespace

/** A server that stops answering under an open window: its process frozen,
 *  or the network passing nothing, while keeping the connection. A save
 *  waits for it no longer than the INI's StatementTimeout, is told in one
 *  box as not done, and has written nothing; once the server answers, the
 *  same save goes through without restarting the program. Through a
 *  Firebird server of the test's own and a relay before it. */
class tst_ServidorSemResposta : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void salvarNaoEsperaSemLimite_data();
    void salvarNaoEsperaSemLimite();
    void confirmacaoSemResposta();
    void janelaNaoEsperaOPrazo_data();
    void janelaNaoEsperaOPrazo();

private:
    /** What the user does, then the thread back in its event loop: the
     *  boxes it showed. */
    QStringList acao(const std::function<void()> &faz);

    TestEnv::ShtAmbiente mAmb;
    std::unique_ptr<TestEnv::Revezamento> mRele;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    TestEnv::CaixasRespondidas mCaixas;
};

QStringList tst_ServidorSemResposta::acao(const std::function<void()> &faz)
{
    mCaixas.captura();
    faz();
    QCoreApplication::processEvents();
    Mensagens::setHook({});
    return mCaixas.textos();
}

void tst_ServidorSemResposta::initTestCase()
{
    if (!TestEnv::ServidorFirebird::disponivel())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QString erro;
    QVERIFY2(mAmb.preparar(&erro, true), qPrintable(erro));
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    mRele = std::make_unique<TestEnv::Revezamento>(mAmb.servidorFirebird()->porta());
    QVERIFY(mRele->escuta());
    const QString ini = gConexao->parSist().fileName();
    QVERIFY(IniFile::setValue(ini, IniKeys::MainServer, IniKeys::Server, mRele->host()));
    QVERIFY(IniFile::setValue(ini, IniKeys::MainServer, IniKeys::StatementTimeout, QStringLiteral("5")));
    // Longer than the server stays mute: an action that waited it out to
    // attach again would find the server answering.
    QVERIFY(IniFile::setValue(ini, IniKeys::MainServer, IniKeys::ConnectTimeout, QStringLiteral("3600")));
    QVERIFY(gConexao->Abrir(QStringLiteral("Prod")));
    QCOMPARE(gConexao->Ativa()->params().host, mRele->host());
    QCOMPARE(gConexao->Ativa()->params().statementTimeout, 5);
    QCOMPARE(gConexao->Ativa()->params().connectTimeout, 3600);
    mFrame = std::make_unique<FakeFrame>();
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
}

void tst_ServidorSemResposta::cleanupTestCase()
{
    Mensagens::setHook({});
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

void tst_ServidorSemResposta::salvarNaoEsperaSemLimite_data()
{
    QTest::addColumn<bool>("congelado");
    QTest::addColumn<QString>("documento");
    QTest::newRow("network silent") << false << QStringLiteral("81253");
    QTest::newRow("server process frozen") << true << QStringLiteral("81261");
}

void tst_ServidorSemResposta::salvarNaoEsperaSemLimite()
{
    QFETCH(bool, congelado);
    QFETCH(QString, documento);
    TestEnv::ServidorFirebird *servidor = mAmb.servidorFirebird();
    const int doacao = mEstrada->recepcao(QStringLiteral("DOADOR SEM RESPOSTA ") + documento, documento);
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    const QString fase = QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?");
    // Read past the relay, on the server itself.
    const auto faseNoServidor = [&] {
        DbConnection direta;
        return direta.open(servidor->conexao(gConexao->Ativa()->params().path))
                   ? direta.scalar(fase, {doacao}).toString()
                   : direta.lastError();
    };

    frmTriagem triagem;
    QStringList caixas = acao([&] {
        triagem.CarregaDados(doacao);
        EstradaJanelas::preencheTriagem(triagem, QStringLiteral("Dupla"));
    });
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('|'))));

    Mudo mudo(congelado, servidor->pid(), *mRele);
    const quint64 ligacoes = mRele->aceitas();
    caixas = acao([&] { triagem.executa(DocCommand::Salvar); });
    // Having waited its bound, the action did not wait on the server again
    // for a new connection: the next action makes it.
    const quint64 novas = mRele->aceitas() - ligacoes;
    // And the next, while the server is still mute, gives up attaching again
    // once the server has said nothing, to it or to a new connection, for
    // 8 s.
    const QStringList depois = acao([&] { triagem.executa(DocCommand::Salvar); });
    const bool aindaMudo = mudo.ainda();
    mudo.retoma();
    const QString todas = caixas.join(QStringLiteral("\n----\n"));
    QVERIFY2(aindaMudo, qPrintable(QStringLiteral("the save waited for the server to answer again: ") + todas));
    QVERIFY2(caixas.size() == 1 && caixas.constFirst().contains(QStringLiteral("não foi feito")), qPrintable(todas));
    QCOMPARE(novas, quint64(0));
    QVERIFY2(depois.size() == 1 && depois.constFirst().contains(QStringLiteral("não foi feito")),
             qPrintable(depois.join(QStringLiteral("\n----\n"))));
    QCOMPARE(faseNoServidor(), QStringLiteral("Aguardando Entrevista"));

    // The server answers again: the same save goes through.
    caixas = acao([&] { triagem.executa(DocCommand::Salvar); });
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QStringLiteral("\n----\n"))));
    QCOMPARE(faseNoServidor(), QStringLiteral("Aguardando Hematócrito"));
}

/** The server answers the save but for its commit, which waits on a row
 *  another transaction holds (a commit trigger of the test's own, for the
 *  transaction that changed the donation). The save is cut at the bound as
 *  well, but the commit had reached the server, which alone decides
 *  whether it is made (a frozen server makes it when it wakes): the box
 *  says that whether it was saved is not known, not that it was not done. */
void tst_ServidorSemResposta::confirmacaoSemResposta()
{
    TestEnv::ServidorFirebird *servidor = mAmb.servidorFirebird();
    const DbConnectParams direta = servidor->conexao(gConexao->Ativa()->params().path);
    {
        DbConnection ddl;
        QVERIFY2(ddl.open(direta), qPrintable(ddl.lastError()));
        // Inert once the row is free: a commit then takes it at once.
        for (const char *sql : {
                 "CREATE TABLE TRAVA_CONFIRMACAO (N INTEGER)",
                 "INSERT INTO TRAVA_CONFIRMACAO (N) VALUES (0)",
                 "CREATE TRIGGER MARCA_CONFIRMACAO FOR DOACAO AFTER UPDATE AS DECLARE X INTEGER; "
                 "BEGIN X = RDB$SET_CONTEXT('USER_TRANSACTION', 'CONFIRMACAO', '1'); END",
                 "CREATE TRIGGER ESPERA_CONFIRMACAO ON TRANSACTION COMMIT AS BEGIN "
                 "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'CONFIRMACAO') = '1') THEN "
                 "UPDATE TRAVA_CONFIRMACAO SET N = N + 1; END"})
            QVERIFY2(ddl.Execute(QString::fromLatin1(sql)), qPrintable(ddl.lastError()));
    }
    // An attachment knows the database's triggers as it attaches.
    DbConnection *conexao = gConexao->Ativa();
    QVERIFY2(conexao->open(conexao->params()), qPrintable(conexao->lastError()));
    const QString documento = QStringLiteral("81270");
    const int doacao = mEstrada->recepcao(QStringLiteral("DOADOR CONFIRMACAO ") + documento, documento);
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    frmTriagem triagem;
    QStringList caixas = acao([&] {
        triagem.CarregaDados(doacao);
        EstradaJanelas::preencheTriagem(triagem, QStringLiteral("Dupla"));
    });
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('|'))));

    LinhaPresa presa(direta, QStringLiteral("UPDATE TRAVA_CONFIRMACAO SET N = N"));
    QVERIFY2(presa.erro().isEmpty(), qPrintable(presa.erro()));
    const quint64 ligacoes = mRele->aceitas();
    caixas = acao([&] { triagem.executa(DocCommand::Salvar); });
    const quint64 novas = mRele->aceitas() - ligacoes;
    presa.solta();
    const QString todas = caixas.join(QStringLiteral("\n----\n"));
    QVERIFY2(caixas.size() == 1 && caixas.constFirst().contains(QStringLiteral("não se sabe se a gravação foi feita"))
                 && !caixas.constFirst().contains(QStringLiteral("não foi feito")),
             qPrintable(todas));
    QCOMPARE(novas, quint64(0));

    // The next action attaches again: the window reads the donation.
    caixas = acao([&] { triagem.CarregaDados(doacao); });
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('|'))));
}

void tst_ServidorSemResposta::janelaNaoEsperaOPrazo_data()
{
    QTest::addColumn<bool>("congelado");
    QTest::addColumn<bool>("triagem");
    QTest::newRow("screening, server process frozen") << true << true;
    QTest::newRow("reception, network silent") << false << false;
}

/** A window that opens a connection of its own (the photos') while the
 *  server is mute, with the INI template's ConnectTimeout of 30 s: the
 *  action waits on the server once (its read, up to the StatementTimeout),
 *  the window's new attachment gives up once the server says nothing to it
 *  or to a new connection either, without waiting ConnectTimeout out, and
 *  the action is told in one box. Once the server answers, the window
 *  opens. */
void tst_ServidorSemResposta::janelaNaoEsperaOPrazo()
{
    QFETCH(bool, congelado);
    QFETCH(bool, triagem);
    const QString ini = gConexao->parSist().fileName();
    QVERIFY(IniFile::setValue(ini, IniKeys::MainServer, IniKeys::ConnectTimeout, QStringLiteral("30")));
    const auto prazoDoTeste = qScopeGuard(
        [&] { IniFile::setValue(ini, IniKeys::MainServer, IniKeys::ConnectTimeout, QStringLiteral("3600")); });
    const auto abre = [&] {
        if (triagem)
            frmTriagem janela;
        else
            frmDoacao janela;
    };
    QStringList caixas = acao(abre);
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('|'))));

    Mudo mudo(congelado, mAmb.servidorFirebird()->pid(), *mRele);
    QElapsedTimer desde;
    desde.start();
    caixas = acao(abre);
    const qint64 esperou = desde.elapsed();
    const bool aindaMudo = mudo.ainda();
    mudo.retoma();
    const QString todas = caixas.join(QStringLiteral("\n----\n"));
    QVERIFY2(aindaMudo, qPrintable(QStringLiteral("the window waited for the server to answer again: ") + todas));
    QVERIFY2(caixas.size() == 1 && caixas.constFirst().contains(QStringLiteral("não foi feito")), qPrintable(todas));
    // ConnectTimeout is not what ended the wait: with the read's 5 s before
    // it, it would have taken longer than ConnectTimeout.
    QVERIFY2(esperou < 30 * 1000, qPrintable(QStringLiteral("%1 ms: %2").arg(esperou).arg(todas)));

    caixas = acao(abre);
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QStringLiteral("\n----\n"))));
}

QTEST_MAIN(tst_ServidorSemResposta)
#include "tst_ServidorSemResposta.moc"
