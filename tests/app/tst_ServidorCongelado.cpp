#include "donation/frmTriagem.h"

#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>

#include <csignal>
#include <sys/types.h>

/** The workstation's server frozen under an open window (its process
 *  stopped with SIGSTOP: a hung server, a frozen virtual machine, a network
 *  that drops everything), which still takes new connections and answers
 *  nothing. A save waits for it no longer than the INI's ResponseTimeout
 *  and the time to learn that the server answers nobody; it is told, in one
 *  box, that the connection was lost, and stores nothing. Once the server
 *  answers again, the same save goes through without restarting the
 *  program. Through a Firebird server of the test's own. */
class tst_ServidorCongelado : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void salvaComServidorCongelado_data();
    void salvaComServidorCongelado();

private:
    /** What the user does, then the thread back in its event loop, as
     *  after every action: the boxes it showed. */
    QStringList acao(const std::function<void()> &faz);
    void congela(bool congelado);

    TestEnv::ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    TestEnv::CaixasRespondidas mCaixas;
    bool mCongelado = false;
};

QStringList tst_ServidorCongelado::acao(const std::function<void()> &faz)
{
    mCaixas.captura();
    faz();
    QCoreApplication::processEvents();
    Mensagens::setHook({});
    return mCaixas.textos();
}

void tst_ServidorCongelado::congela(bool congelado)
{
    const pid_t pid = pid_t(mAmb.servidorFirebird()->pid());
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, congelado ? SIGSTOP : SIGCONT), 0);
    mCongelado = congelado;
}

void tst_ServidorCongelado::initTestCase()
{
    if (!TestEnv::ServidorFirebird::disponivel())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QString erro;
    QVERIFY2(mAmb.preparar(&erro, true), qPrintable(erro));
    // A short bound, read as the connection opens.
    gConexao->parSist().Gravar(QStringLiteral("2"), IniKeys::ResponseTimeout, IniKeys::MainServer);
    QVERIFY(gConexao->Abrir(QStringLiteral("Prod")));
    QCOMPARE(gConexao->Ativa()->params().responseTimeout, 2);
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    mFrame = std::make_unique<FakeFrame>();
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
}

void tst_ServidorCongelado::cleanupTestCase()
{
    if (mCongelado)
        congela(false);
    Mensagens::setHook({});
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

void tst_ServidorCongelado::salvaComServidorCongelado_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<bool>("lidoAntes"); // the window read just before (its read snapshot may be ending)
    QTest::newRow("idle desk") << QStringLiteral("81261") << false;
    QTest::newRow("right after a read") << QStringLiteral("81279") << true;
}

void tst_ServidorCongelado::salvaComServidorCongelado()
{
    QFETCH(QString, documento);
    QFETCH(bool, lidoAntes);
    const int doacao = mEstrada->recepcao(QStringLiteral("DOADOR CONGELADO ") + documento, documento);
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    const QString fase = QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?");
    frmTriagem triagem;
    QStringList caixas = acao([&] {
        triagem.CarregaDados(doacao);
        EstradaJanelas::preencheTriagem(triagem, QStringLiteral("Dupla"));
    });
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('|'))));

    congela(true);
    caixas = acao([&] {
        if (lidoAntes)
            gConexao->Ativa()->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"));
        triagem.executa(DocCommand::Salvar);
    });
    congela(false);
    QVERIFY2(caixas.size() == 1, qPrintable(caixas.join(QStringLiteral("\n----\n"))));
    QVERIFY2(caixas.constFirst().contains(QStringLiteral("conexão com o banco de dados")), qPrintable(caixas.constFirst()));
    DbConnection nova;
    QVERIFY2(nova.open(gConexao->Ativa()->params()), qPrintable(nova.lastError()));
    QCOMPARE(nova.scalar(fase, {doacao}).toString(), QStringLiteral("Aguardando Entrevista"));

    // The server answers again: the same save, and nothing more to say.
    caixas = acao([&] { triagem.executa(DocCommand::Salvar); });
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('|'))));
    QCOMPARE(nova.scalar(fase, {doacao}).toString(), QStringLiteral("Aguardando Hematócrito"));
}

QTEST_MAIN(tst_ServidorCongelado)
#include "tst_ServidorCongelado.moc"
