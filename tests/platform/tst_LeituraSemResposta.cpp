#include "platform/db/DbConnection.h"
#include "tests/support/AnexoPreso.h"
#include "tests/support/Revezamento.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <signal.h>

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
    }

    void fechaSemResposta_data()
    {
        QTest::addColumn<bool>("terminando");
        QTest::newRow("read transaction open") << false;
        QTest::newRow("read transaction ending on its helper") << true;
    }
    void fechaSemResposta()
    {
        QFETCH(bool, terminando);
        {
            DbConnection c;
            QVERIFY2(c.open(mPelaRede), qPrintable(c.lastError()));
            QCOMPARE(c.scalar(QStringLiteral("SELECT N FROM T")).toInt(), 7);
            mRele->silencia(Silencio);
            if (terminando)
                QTest::qWait(800); // the reads' idle moment: their transaction ends on a helper thread
            QElapsedTimer desde;
            desde.start();
            c.close();
            QVERIFY2(mRele->silenciado(), "closed only when the network came back");
            QVERIFY2(desde.elapsed() < 5000, qPrintable(QString::number(desde.elapsed())));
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

private:
    QString mLento;
    TestEnv::ServidorFirebird mServidor;
    DbConnectParams mDireta;
    std::unique_ptr<TestEnv::Revezamento> mRele;
    DbConnectParams mPelaRede;
};

QTEST_MAIN(tst_LeituraSemResposta)
#include "tst_LeituraSemResposta.moc"
