#include "platform/db/Cancelamento.h"
#include "platform/db/DbConnection.h"
#include "tests/support/AnexoPreso.h"
#include "tests/support/Congelado.h"
#include "tests/support/Revezamento.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

namespace {
// Long enough that a close still waiting on the network shows as such; the
// relay then resumes by itself, so a hung close still ends the test.
constexpr int Silencio = 15000;

/** A server's process starved as on a machine far busier than its cores:
 *  stopped (SIGSTOP) for paradoMs, then run for rodandoMs, over and over,
 *  from a stop, until this goes; it is left running. Each stop is longer
 *  than a server was once waited for, and shorter than the 8 s of silence
 *  after which a new attachment is given up. */
class Faminto
{
public:
    Faminto(qint64 pid, int paradoMs, int rodandoMs)
    {
        mFio = std::thread([this, pid, paradoMs, rodandoMs] {
            std::unique_lock<std::mutex> lock(mTrava);
            for (bool parado = true;; parado = !parado) {
                ::kill(pid_t(pid), parado ? SIGSTOP : SIGCONT);
                if (mAcorda.wait_for(lock, std::chrono::milliseconds(parado ? paradoMs : rodandoMs),
                                     [this] { return mFim; }))
                    break;
            }
            ::kill(pid_t(pid), SIGCONT);
        });
    }
    ~Faminto()
    {
        {
            std::lock_guard<std::mutex> lock(mTrava);
            mFim = true;
        }
        mAcorda.notify_all();
        mFio.join();
    }
    Faminto(const Faminto &) = delete;
    Faminto &operator=(const Faminto &) = delete;

private:
    std::mutex mTrava;
    std::condition_variable mAcorda;
    bool mFim = false;
    std::thread mFio;
};
/** This process's descriptors of TCP links to 127.0.0.1:porta, with the
 *  inode of each socket. */
QList<QPair<int, QString>> ligacoesA(quint16 porta)
{
    QList<QPair<int, QString>> ligacoes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &nome : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString alvo = QFile::symLinkTarget(fds.filePath(nome));
        const int fd = nome.toInt();
        sockaddr_in par{};
        socklen_t tamanho = sizeof par;
        if (!alvo.contains(QLatin1String("socket:"))
            || getpeername(fd, reinterpret_cast<sockaddr *>(&par), &tamanho) != 0 || par.sin_family != AF_INET
            || ntohs(par.sin_port) != porta)
            continue;
        ligacoes.append({fd, alvo});
    }
    return ligacoes;
}

} // namespace

/** Closing a connection whose reads went through the network when the
 *  server stops answering (a relay between the two goes silent): the close
 *  comes back while the network is still silent, whether the read
 *  transaction is still open or being ended on its helper thread, and the
 *  connection opens again once the network is back. A new attachment
 *  through a silent network is given up; through a server that answers but
 *  is slow to attach it is waited for, up to the bound asked for. */
class tst_LeituraSemResposta : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ZELBO_INICIA_SERVIDOR(mServidor);
        const QString caminho = mServidor.pasta() + QStringLiteral("/SemResposta.fdb");
        TestEnv::createDatabase(caminho, QStringLiteral("CREATE TABLE T (N INTEGER);\nINSERT INTO T VALUES (7);\n"));
        mRele = std::make_unique<TestEnv::Revezamento>(mServidor.porta());
        QVERIFY(mRele->escuta());
        mDireta = mServidor.conexao(caminho);
        mPelaRede = mRele->conexao(mDireta);
        mLento = mServidor.pasta() + QStringLiteral("/Lento.fdb");
        TestEnv::createDatabase(mLento);
    }

    void cleanup()
    {
        if (mRele)
            mRele->retoma();
        // Each row is an action of its own, ended as the program's event
        // loop ends one: a server found mute in it is asked again.
        QCoreApplication::processEvents();
    }

    void fechaSemResposta_data()
    {
        QTest::addColumn<bool>("terminando");
        QTest::addColumn<bool>("congelado"); // the server's process stopped, not the relay silent
        QTest::addColumn<int>("prazo");      // params.statementTimeout
        QTest::newRow("read transaction open") << false << false << 0;
        QTest::newRow("read transaction ending on its helper") << true << false << 0;
        QTest::newRow("server frozen, read transaction open") << false << true << 0;
        QTest::newRow("server frozen, read ending on its helper") << true << true << 0;
        QTest::newRow("server frozen, read ending, statements bounded") << true << true << 5;
    }
    void fechaSemResposta()
    {
        QFETCH(bool, terminando);
        QFETCH(bool, congelado);
        QFETCH(int, prazo);
        {
            DbConnectParams p = mPelaRede;
            p.statementTimeout = prazo;
            DbConnection c;
            QVERIFY2(c.open(p), qPrintable(c.lastError()));
            QCOMPARE(c.scalar(QStringLiteral("SELECT N FROM T")).toInt(), 7);
            std::unique_ptr<TestEnv::Congelado> parado;
            if (congelado)
                parado = std::make_unique<TestEnv::Congelado>(mServidor.pid(), Silencio);
            else
                mRele->silencia(Silencio);
            if (terminando) {
                // The reads' idle moment: their transaction ends on a
                // helper thread, whose request is seen to leave.
                const quint64 antes = mRele->pedidos();
                QVERIFY(TestEnv::ate([&] { return mRele->pedidos() > antes; }));
            }
            QElapsedTimer desde;
            desde.start();
            c.close();
            const qint64 levou = desde.elapsed();
            QVERIFY2(congelado ? !parado->sozinho() : mRele->silenciado(), "closed only when the server came back");
            QVERIFY2(levou < 5000, qPrintable(QString::number(levou)));
            QVERIFY(!c.isOpen());
        }
        // Once the network is back the abandoned link is gone (nothing else
        // of this test goes through the relay).
        mRele->retoma();
        QVERIFY(TestEnv::ate([&] { return mRele->ligacoes() == 0; }));
        // The program reads on once the network is back.
        DbConnection d;
        QVERIFY2(d.open(mPelaRede), qPrintable(d.lastError()));
        QCOMPARE(d.scalar(QStringLiteral("SELECT N FROM T")).toInt(), 7);
    }

    /** A link cut while the server is silent (a statement past the bound
     *  on statements, a search abandoned) keeps its socket's descriptor,
     *  shut down, until the connection lets it go: a descriptor closed
     *  under a thread of the attachment that is between its request and
     *  its wait would be given to the next socket the program opens, and
     *  that thread would wait on it for ever, or read its answers. */
    void corteGuardaODescritor_data()
    {
        QTest::addColumn<bool>("abandonada");
        QTest::newRow("statement past its bound") << false;
        QTest::newRow("search abandoned") << true;
    }
    void corteGuardaODescritor()
    {
        QFETCH(bool, abandonada);
        QVERIFY(TestEnv::ate([&] { return mRele->ligacoes() == 0; }));
        const quint16 porta = quint16(mRele->host().section(QLatin1Char('/'), 1).toUInt());
        DbConnectParams p = mPelaRede;
        p.statementTimeout = abandonada ? 0 : 2;
        QString falha;
        bool leu = true;
        // On a thread of its own, as a search's worker: the window's thread
        // would tell the lost connection in a box.
        std::unique_ptr<QThread> fio(QThread::create([&] {
            DbConnection c;
            if (!c.open(p)) {
                falha = c.lastError();
                return;
            }
            const QList<QPair<int, QString>> antes = ligacoesA(porta);
            if (antes.size() != 1) {
                falha = QStringLiteral("%1 links to the relay").arg(antes.size());
                return;
            }
            mRele->silencia(Silencio);
            if (abandonada) {
                // Abandoned from the thread that asks the engine, while the
                // statement waits or before it starts: either way it fails.
                auto cancelamento = std::make_shared<Cancelamento>();
                cancelamento->vigia(c);
                cancelamento->abandona();
                leu = c.scalar(QStringLiteral("SELECT N FROM T")).isValid();
                cancelamento->solta();
            } else {
                leu = c.scalar(QStringLiteral("SELECT N FROM T")).isValid();
            }
            if (!mRele->silenciado()) {
                falha = QStringLiteral("the statement ended only when the network came back");
                return;
            }
            // Some sockets opened meanwhile: none may take the cut link's number.
            std::vector<std::unique_ptr<QTcpSocket>> novos;
            for (int i = 0; i < 4; ++i) {
                novos.push_back(std::make_unique<QTcpSocket>());
                novos.back()->connectToHost(QHostAddress::LocalHost, porta);
                novos.back()->waitForConnected(5000);
            }
            const QString alvo = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(antes.constFirst().first));
            if (alvo != antes.constFirst().second)
                falha = QStringLiteral("descriptor %1 was %2, now %3")
                            .arg(antes.constFirst().first)
                            .arg(antes.constFirst().second, alvo);
            novos.clear();
            c.close();
        }));
        fio->start();
        QVERIFY(fio->wait());
        mRele->retoma();
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        QVERIFY(!leu);
    }

    // An attachment through a server that has gone silent holds back no
    // attachment to another server: the healthy one is made while the
    // silent one is still waiting (it gives up after 8 s of silence).
    void servidorMudoNaoAtrasaOutro()
    {
        // (The links of the tests before are gone.)
        QVERIFY(TestEnv::ate([&] { return mRele->ligacoes() == 0; }));
        mRele->silencia(Silencio);
        std::atomic<bool> terminou{false};
        bool abriu = true;
        QString erro;
        std::unique_ptr<QThread> pelaRede(QThread::create([&] {
            DbConnection c;
            abriu = c.open(mPelaRede);
            erro = c.lastError();
            terminou = true;
        }));
        pelaRede->start();
        // Its link is made: the attachment waits on the silent server.
        QVERIFY(TestEnv::ate([&] { return mRele->ligacoes() > 0; }, [&] { return !terminou; }));
        DbConnection direta;
        QVERIFY2(direta.open(mDireta), qPrintable(direta.lastError()));
        const bool aindaEsperava = !terminou;
        QCOMPARE(direta.scalar(QStringLiteral("SELECT N FROM T")).toInt(), 7);
        QVERIFY(pelaRede->wait());
        QVERIFY2(aindaEsperava, "the healthy server's attachment waited for the silent one's");
        QVERIFY(!abriu);
        QVERIFY2(erro.contains(QStringLiteral("não respondeu")), qPrintable(erro));
        mRele->retoma();
    }

    // A server that answers but whose attachment takes long (its ON CONNECT
    // work waits): the server says nothing on the attachment past the
    // silence limit, again and again, and is still waited for, as it
    // answers a new connection meanwhile; the attachment is made once the
    // server is done.
    void servidorLentoEsperado()
    {
        TestEnv::AnexoPreso preso(mServidor.conexao(mLento));
        QString erro;
        QVERIFY2(preso.prende(&erro), qPrintable(erro));
        const quint64 antes = mRele->aceitas();
        std::atomic<bool> terminou{false};
        bool abriu = false;
        std::unique_ptr<QThread> pelaRede(QThread::create([&] {
            DbConnection c;
            abriu = c.open(mRele->conexao(mServidor.conexao(mLento)));
            erro = c.lastError();
            terminou = true;
        }));
        pelaRede->start();
        // The attachment's link, then the server asked after each of two
        // silences: the attachment has waited past the limit twice.
        while (!terminou && mRele->aceitas() < antes + 3)
            QTest::qWait(20);
        preso.solta();
        QVERIFY(pelaRede->wait());
        QVERIFY2(abriu, qPrintable(erro));
    }

    // The bound asked for (the INI's ConnectTimeout) ends the wait for a
    // server that answers but does not attach, and says so.
    void servidorLentoPassaDoPrazo()
    {
        TestEnv::AnexoPreso preso(mServidor.conexao(mLento));
        QString erro;
        QVERIFY2(preso.prende(&erro), qPrintable(erro));
        DbConnectParams p = mServidor.conexao(mLento);
        // Past the silence limit: the server was asked whether it answers.
        p.connectTimeout = 3;
        DbConnection c;
        QVERIFY(!c.open(p));
        QVERIFY2(c.lastError().contains(QStringLiteral("não completou a conexão em 3 s")), qPrintable(c.lastError()));
        QVERIFY(!c.isOpen());
    }

    /** A server whose first answer is slow to come (a relay silent from
     *  the start): one that answers within 8 s is attached; one silent to
     *  the attachment and to new connections for that long is given up, or
     *  at the bound asked for (ConnectTimeout) when that comes first.
     *  Either way the text names the time actually waited. */
    void primeiraRespostaLenta_data()
    {
        QTest::addColumn<int>("prazo");    // params.connectTimeout
        QTest::addColumn<int>("silencio"); // ms before the relay resumes by itself
        QTest::addColumn<bool>("abre");
        QTest::newRow("answers within the bound") << 30 << 5000 << true;
        QTest::newRow("never answers, no bound") << 0 << Silencio << false;
        QTest::newRow("never answers within the bound") << 3 << Silencio << false;
    }
    void primeiraRespostaLenta()
    {
        QFETCH(int, prazo);
        QFETCH(int, silencio);
        QFETCH(bool, abre);
        QVERIFY(TestEnv::ate([&] { return mRele->ligacoes() == 0; }));
        DbConnectParams p = mPelaRede;
        p.connectTimeout = prazo;
        mRele->silencia(silencio);
        QElapsedTimer desde;
        desde.start();
        DbConnection c;
        const bool abriu = c.open(p);
        const qint64 esperou = desde.elapsed();
        mRele->retoma();
        QVERIFY2(abriu == abre, qPrintable(c.lastError()));
        if (abre) {
            QCOMPARE(c.scalar(QStringLiteral("SELECT N FROM T")).toInt(), 7);
            return;
        }
        static const QRegularExpression dito(QStringLiteral("não respondeu em (\\d+) s"));
        const QRegularExpressionMatch m = dito.match(c.lastError());
        QVERIFY2(m.hasMatch(), qPrintable(c.lastError()));
        // The seconds said are those waited, rounded.
        QVERIFY2(qAbs(m.captured(1).toLongLong() * 1000 - esperou) <= 1000,
                 qPrintable(QStringLiteral("%1 after %2 ms").arg(c.lastError()).arg(esperou)));
    }

    /** A server starved of its machine (its process stopped for seconds
     *  at a time and run between): it answers, late, and the attachment is
     *  waited for, with or without a bound; a mute server is still given
     *  up (primeiraRespostaLenta). */
    void servidorFamintoEsperado_data()
    {
        QTest::addColumn<int>("prazo"); // params.connectTimeout
        QTest::newRow("no bound") << 0;
        QTest::newRow("the template's bound") << 30;
    }
    void servidorFamintoEsperado()
    {
        QFETCH(int, prazo);
        DbConnectParams p = mDireta;
        p.connectTimeout = prazo;
        DbConnection c;
        bool abriu = false;
        {
            const Faminto faminto(mServidor.pid(), 5000, 1000);
            abriu = c.open(p);
        }
        QVERIFY2(abriu, qPrintable(c.lastError()));
        QCOMPARE(c.scalar(QStringLiteral("SELECT N FROM T")).toInt(), 7);
    }

    /** A call on an open connection whose server stops answering, with
     *  bounds on statements far beyond it (the INI's StatementTimeout): it
     *  is given up once the server has said nothing, to the call or to a
     *  new connection, for DbConnection::MudoMs, while the server is still
     *  mute; the text names the time waited, and the connection is lost. */
    void chamadaNoServidorMudo_data()
    {
        QTest::addColumn<bool>("congelado"); // the server's process stopped, not the relay silent
        QTest::newRow("network silent") << false;
        QTest::newRow("server process frozen") << true;
    }
    void chamadaNoServidorMudo()
    {
        QFETCH(bool, congelado);
        QVERIFY(TestEnv::ate([&] { return mRele->ligacoes() == 0; }));
        DbConnectParams p = mPelaRede;
        p.statementTimeout = 3600;
        QString falha;
        bool perdida = false;
        bool aindaMudo = false;
        qint64 esperou = 0;
        // On a thread of its own, as a search's worker: the window's thread
        // would tell the lost connection in a box.
        std::unique_ptr<QThread> fio(QThread::create([&] {
            DbConnection c;
            if (!c.open(p) || c.scalar(QStringLiteral("SELECT N FROM T")).toInt() != 7) {
                falha = QStringLiteral("before the server stopped: ") + c.lastError();
                return;
            }
            c.endReadTransaction();
            std::unique_ptr<TestEnv::Congelado> parado;
            if (congelado)
                parado = std::make_unique<TestEnv::Congelado>(mServidor.pid(), 4 * Silencio);
            else
                mRele->silencia(4 * Silencio);
            QElapsedTimer desde;
            desde.start();
            if (c.Execute(QStringLiteral("UPDATE T SET N = N")))
                falha = QStringLiteral("the call was made");
            else
                falha = c.lastError();
            esperou = desde.elapsed();
            aindaMudo = congelado ? !parado->sozinho() : mRele->silenciado();
            perdida = c.perdida();
        }));
        fio->start();
        QVERIFY(fio->wait());
        mRele->retoma();
        QVERIFY2(aindaMudo, qPrintable(QStringLiteral("the call ended only when the server answered again: ") + falha));
        static const QRegularExpression dito(QStringLiteral("não respondeu em (\\d+) s"));
        const QRegularExpressionMatch m = dito.match(falha);
        QVERIFY2(m.hasMatch(), qPrintable(falha));
        QVERIFY2(qAbs(m.captured(1).toLongLong() * 1000 - esperou) <= 1000,
                 qPrintable(QStringLiteral("%1 after %2 ms").arg(falha).arg(esperou)));
        QVERIFY(perdida);
    }

    /** A server that works on a call longer than DbConnection::MudoMs (its
     *  update waits for a row another transaction holds) says nothing on
     *  the call meanwhile, but answers a new connection: the call is waited
     *  for, and made once the row is free. */
    void chamadaLongaEsperada()
    {
        QVERIFY(TestEnv::ate([&] { return mRele->ligacoes() == 0; }));
        DbConnection dona;
        QVERIFY2(dona.open(mDireta), qPrintable(dona.lastError()));
        QVERIFY(dona.BeginTrans());
        QVERIFY2(dona.Execute(QStringLiteral("UPDATE T SET N = N")), qPrintable(dona.lastError()));
        DbConnectParams p = mPelaRede;
        p.statementTimeout = 3600;
        std::atomic<quint64> antes{0};
        std::atomic<bool> terminou{false};
        bool ok = false;
        QString erro;
        // The call on a thread of its own, as the test waits for the server
        // to be asked.
        std::unique_ptr<QThread> fio(QThread::create([&] {
            DbConnection c;
            if (c.open(p)) {
                antes = mRele->aceitas();
                ok = c.Execute(QStringLiteral("UPDATE T SET N = 8"));
            }
            erro = c.lastError();
            terminou = true;
        }));
        QElapsedTimer desde;
        desde.start();
        fio->start();
        // The server asked after each silence on the call, past the time a
        // mute server is waited for (or, where it is not asked, the call
        // waited well past that time).
        const quint64 sondas = DbConnection::MudoMs / DbConnection::SilencioMs + 1;
        TestEnv::ate([&] { return antes > 0 && mRele->aceitas() >= antes + sondas; },
                     [&] { return !terminou && desde.elapsed() < 3 * DbConnection::MudoMs; });
        const bool esperava = !terminou;
        QVERIFY(dona.RollbackTrans());
        QVERIFY(fio->wait());
        QVERIFY2(esperava && ok, qPrintable(erro));
        QCOMPARE(dona.scalar(QStringLiteral("SELECT N FROM T")).toInt(), 8);
        QVERIFY(dona.Execute(QStringLiteral("UPDATE T SET N = 7")));
    }

private:
    QString mLento;
    TestEnv::ServidorFirebird mServidor;
    DbConnectParams mDireta;
    std::unique_ptr<TestEnv::Revezamento> mRele;
    DbConnectParams mPelaRede;
};

QTEST_MAIN(tst_LeituraSemResposta)
#include "tst_LeituraSemResposta.moc"
