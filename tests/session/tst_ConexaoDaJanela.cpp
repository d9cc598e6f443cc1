#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "tests/support/AnexoPreso.h"
#include "tests/support/Revezamento.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

/** Calls mostrou with each progress box the program shows, as it shows. */
class Vigia : public QObject
{
public:
    explicit Vigia(std::function<void(QProgressDialog *)> mostrou) : mMostrou(std::move(mostrou))
    {
        qApp->installEventFilter(this);
    }
    ~Vigia() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Show)
            if (auto *espera = qobject_cast<QProgressDialog *>(objeto))
                mMostrou(espera);
        return false;
    }

private:
    std::function<void(QProgressDialog *)> mMostrou;
};

} // namespace

/** A window's connection of its own beside the main one, through a server:
 *  the next window to open one to the same database takes the connection a
 *  closed window left, instead of a new attachment (the server's check of the
 *  login and several trips to it, on every window a desk opens), but never
 *  one with a transaction left open or one the server no longer answers. */
class tst_ConexaoDaJanela : public QObject
{
    Q_OBJECT
    TestEnv::ServidorFirebird mServidor;
    std::unique_ptr<TestEnv::Revezamento> mRele;

    QString foto() const { return mServidor.pasta() + QStringLiteral("/ZelboFoto.fdb"); }

    /** What a window does with it: opens it, reads, closes. */
    static void janela(const QString &grupo)
    {
        Conexao conexao;
        conexao.setParSist(gConexao->ParSist());
        QVERIFY(conexao.AbrirDaJanela(grupo));
        bool ok = false;
        QCOMPARE(conexao.Ativa()->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"), {}, &ok).toInt(), 1);
        QVERIFY2(ok, qPrintable(conexao.Ativa()->lastError()));
    }

private slots:
    void initTestCase()
    {
        ZELBO_INICIA_SERVIDOR(mServidor);
        const QString pasta = mServidor.pasta();
        for (const char *nome : {"Zelbo.fdb", "Kq.fdb", "ZelboFoto.fdb"})
            TestEnv::copyDatabase(QString::fromLatin1(nome), pasta);
        mRele = std::make_unique<TestEnv::Revezamento>(mServidor.porta());
        QVERIFY(mRele->escuta());
        TestEnv::writeIni(pasta, pasta, mRele->host());
        gConexao = new Conexao;
        gConexao->parSist().setPathConf(pasta);
        gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
        QVERIFY(gConexao->Abrir(QStringLiteral("Prod")));
    }

    void cleanupTestCase()
    {
        delete gConexao;
        gConexao = nullptr;
    }

    /** The second window's connection: a check that the one left still
     *  answers, then the read. A new attachment took about a dozen. */
    void aProximaJanelaUsaADeixada_data()
    {
        QTest::addColumn<QString>("grupo");
        QTest::newRow("photos") << QStringLiteral("FOTO");
        QTest::newRow("security") << QStringLiteral("Security");
    }
    void aProximaJanelaUsaADeixada()
    {
        QFETCH(QString, grupo);
        janela(grupo);
        const quint64 idas = mRele->respostasEm([&] { janela(grupo); });
        QVERIFY2(idas <= 3, qPrintable(QStringLiteral("%1 answers").arg(idas)));
    }

    /** What a window left uncommitted is undone, not handed on. */
    void transacaoAbertaNaoPassaAdiante()
    {
        {
            const std::unique_ptr<Conexao> primeira = AbreConexaoFoto();
            QVERIFY(primeira && primeira->Aberta());
            QVERIFY(primeira->Ativa()->BeginTrans());
            QVERIFY(primeira->Ativa()->Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO) VALUES (77)")));
        }
        const std::unique_ptr<Conexao> segunda = AbreConexaoFoto();
        QVERIFY(segunda && segunda->Aberta());
        QVERIFY(!segunda->Ativa()->inTransaction());
        QCOMPARE(segunda->Ativa()->scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=77")).toInt(), 0);
        DbConnection direta;
        QVERIFY(direta.open(mServidor.conexao(foto())));
        QCOMPARE(direta.scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=77")).toInt(), 0);
    }

    /** A connection the server cut while no window held it (a restart, an
     *  administrator's) is not given to the next window: it gets a new one. */
    void ligacaoCortadaNaoPassaAdiante()
    {
        janela(QStringLiteral("FOTO"));
        {
            DbConnection direta;
            QVERIFY(direta.open(mServidor.conexao(foto())));
            QVERIFY2(direta.Execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION")),
                     qPrintable(direta.lastError()));
        }
        janela(QStringLiteral("FOTO"));
        janela(QStringLiteral("FOTO"));
    }

    /** A network gone silent while no window held the connection (a cable
     *  pulled, a server hung): the next window's check of it gives up within
     *  about a second, and the window opens a new connection or says it
     *  cannot, instead of waiting on the network. A hung server still takes
     *  new connections (its system does) and then says nothing: the new
     *  attachment gives up as soon when the INI sets no bound of its own,
     *  and the window says the server does not answer. */
    void redeSilenciosaNaoPrende_data()
    {
        QTest::addColumn<bool>("recusa");
        QTest::newRow("network refuses new connections") << true;
        QTest::newRow("hung server takes new connections") << false;
    }
    void redeSilenciosaNaoPrende()
    {
        QFETCH(bool, recusa);
        // Each row is a user's action of its own, told on its own.
        QCoreApplication::processEvents();
        janela(QStringLiteral("FOTO"));
        QStringList caixas;
        Mensagens::setHook([&](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons) {
            caixas << texto;
            return QMessageBox::Ok;
        });
        // Without a bound of the site's: the ConnectTimeout of one would be
        // waited out (a server may be slow to give its first answer).
        gConexao->parSist().Gravar(QStringLiteral("0"), IniKeys::ConnectTimeout, IniKeys::Foto);
        const auto semPrazo = qScopeGuard([] { gConexao->parSist().Gravar({}, IniKeys::ConnectTimeout, IniKeys::Foto); });
        mRele->recusaNovas(recusa);
        mRele->silencia(60000);
        QElapsedTimer relogio;
        relogio.start();
        bool aberta = true;
        {
            const std::unique_ptr<Conexao> foto = AbreConexaoFoto();
            aberta = foto && foto->Aberta();
        }
        const qint64 ms = relogio.elapsed();
        mRele->retoma();
        mRele->recusaNovas(false);
        Mensagens::setHook({});
        QVERIFY2(ms < 10000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QVERIFY(!aberta);
        QCOMPARE(caixas.size(), 1);
        if (!recusa)
            QVERIFY2(caixas.constFirst().contains(QStringLiteral("não respondeu")), qPrintable(caixas.constFirst()));
        // The next action, once the network is back, opens it.
        QCoreApplication::processEvents();
        janela(QStringLiteral("FOTO"));
    }

    /** A connection through a server that answers but is slow to attach
     *  (its ON CONNECT work waits): past the silence limit the user sees
     *  the wait, with "Cancelar". The connection is made once the server is
     *  done; Cancelar gives up at once and says nothing more (the user
     *  chose it); past the INI's ConnectTimeout the box says the server did
     *  not complete it and which key bounds the wait. */
    void servidorLento_data()
    {
        // What happens once the wait shows: the server is done, the user
        // gives up, or nothing.
        QTest::addColumn<QString>("quando");
        QTest::addColumn<QString>("prazo"); // [Foto] ConnectTimeout; empty: MainServer's 30
        QTest::addColumn<bool>("abre");
        QTest::addColumn<QString>("caixa"); // in the one box shown; empty: none shown
        QTest::newRow("the server is done") << "servidor" << "" << true << "";
        QTest::newRow("the user gives up") << "cancela" << "" << false << "";
        QTest::newRow("past ConnectTimeout") << "" << "3" << false << "ConnectTimeout";
    }
    void servidorLento()
    {
        QFETCH(QString, quando);
        QFETCH(QString, prazo);
        QFETCH(bool, abre);
        QFETCH(QString, caixa);
        TestEnv::AnexoPreso preso(mServidor.conexao(foto()));
        QString erro;
        QVERIFY2(preso.prende(&erro), qPrintable(erro));
        gConexao->parSist().Gravar(prazo, IniKeys::ConnectTimeout, IniKeys::Foto);
        QStringList caixas;
        Mensagens::setHook([&](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons) {
            caixas << texto;
            return QMessageBox::Ok;
        });
        const auto volta = qScopeGuard([&] {
            preso.solta();
            Mensagens::setHook({});
            gConexao->parSist().Gravar({}, IniKeys::ConnectTimeout, IniKeys::Foto);
        });
        // Seen as it shows, whenever that is.
        bool viuEspera = false;
        Vigia vigia([&](QProgressDialog *espera) {
            viuEspera = true;
            if (quando == QLatin1String("servidor")) {
                preso.solta();
            } else if (quando == QLatin1String("cancela")) {
                // Clicked once the box is up and waiting (a call queued to
                // it, no timer).
                QMetaObject::invokeMethod(espera, [espera] {
                    QTest::mouseClick(espera->findChild<QPushButton *>(), Qt::LeftButton);
                }, Qt::QueuedConnection);
            }
        });
        // A new attachment, not one a window left.
        Conexao conexao;
        conexao.setParSist(gConexao->ParSist());
        const bool abriu = conexao.Abrir(QStringLiteral("FOTO"));
        QVERIFY2(viuEspera, qPrintable(caixas.join(QLatin1Char('\n'))));
        QCOMPARE(abriu, abre);
        QCOMPARE(conexao.Aberta(), abre);
        if (caixa.isEmpty()) {
            QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(caixas.size(), 1);
            QVERIFY2(caixas.constFirst().contains(caixa), qPrintable(caixas.constFirst()));
        }
    }
};

QTEST_MAIN(tst_ConexaoDaJanela)
#include "tst_ConexaoDaJanela.moc"
