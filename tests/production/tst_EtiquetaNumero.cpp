#include "production/EtiquetaNumero.h"

#include "controls/CodeBar128Nox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransacaoSemEspera.h"
#include "tests/support/Revezamento.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

using namespace EtiquetaNumero;

namespace {

/** "ini-fin" or "ini-fin:I" (inactive) ranges, and labels stored on
 *  collections. */
struct Cenario
{
    QStringList faixas;
    QStringList etiquetas;
};

/** A test's server, the relay to it, the copy of the database it opens and
 *  a connection through the relay, which closes first as the test ends. */
struct NoServidor
{
    TestEnv::ServidorFirebird servidor;
    std::unique_ptr<TestEnv::Revezamento> rele;
    QString copia;
    DbConnection remota;
};

} // namespace

/** The label-number draw, the balances and the acceptance test on a fresh
 *  main database per case. */
class tst_EtiquetaNumero : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sorteio_data();
    void sorteio();
    void duasConexoesSeguidas();
    void duasConexoesAoMesmoTempo_data();
    void duasConexoesAoMesmoTempo();
    void umaTransacaoPorSorteio();
    void idasDeUmSorteio();
    void naoEsperaOSorteioDaOutra();
    void esperaONumeroDaOutra();
    void sequenciaAtras();
    void reservaSoNoSorteio();
    void saldos_data();
    void saldos();
    void etiquetaValida_data();
    void etiquetaValida();
    void celulaTronco();

private:
    void monta(const Cenario &c);
    bool abreNoServidor(NoServidor *n);
    void iniciaNoServidor(NoServidor *n);
    QStringList situacoes();
    QString arquivo() const { return mDir->filePath(QStringLiteral("Zelbo.fdb")); }

    std::unique_ptr<QTemporaryDir> mDir;
    DbConnection mCon;
};

void tst_EtiquetaNumero::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mDir->path());
    QVERIFY2(mCon.open(TestEnv::embedded(arquivo())), qPrintable(mCon.lastError()));
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')")));
}

void tst_EtiquetaNumero::cleanup()
{
    mCon.close();
    mDir.reset();
}

void tst_EtiquetaNumero::monta(const Cenario &c)
{
    int pedido = 0;
    for (const QString &f : c.faixas) {
        const QStringList partes = f.split(QLatin1Char(':'));
        const QStringList numeros = partes.first().split(QLatin1Char('-'));
        // Each range is the grant of a request of its own.
        QVERIFY2(mCon.Execute(QStringLiteral("INSERT INTO ETIQUETA (SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL, "
                                             "SITUACAO) VALUES (?, CURRENT_DATE, ?, ?, ?)"),
                              {QString::number(++pedido), numeros[0].toLongLong(), numeros[1].toLongLong(),
                               partes.size() > 1 ? QStringLiteral("Inativo") : QStringLiteral("Ativo")}),
                 qPrintable(mCon.lastError()));
    }
    int doacao = 0;
    for (const QString &e : c.etiquetas) {
        ++doacao;
        QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE) VALUES (?, 1, "
                                            "CURRENT_DATE, 'Aguardando Processamento')"),
                             {doacao}));
        QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (?, ?)"), {doacao, e}));
    }
}

QStringList tst_EtiquetaNumero::situacoes()
{
    QStringList s;
    const RecordsetPtr rs = mCon.openRecordset(QStringLiteral("SELECT SITUACAO FROM ETIQUETA ORDER BY CODIGO"));
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        s << rs->value(0).toString().left(1);
    return s;
}

void tst_EtiquetaNumero::sorteio_data()
{
    QTest::addColumn<QStringList>("faixas");
    QTest::addColumn<QStringList>("etiquetas");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("esperada");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QStringList>("depois");

    const QStringList faixa2023{QStringLiteral("2023000001-2023001000")};
    QTest::newRow("next in the range") << faixa2023 << QStringList{QStringLiteral("20230000018")} << QString()
                                       << QStringLiteral("20230000026") << QString() << QStringList{"A"};
    QTest::newRow("old range used up, new year's range")
        << QStringList{QStringLiteral("2023000001-2023000500"), QStringLiteral("2024000001-2024000500")}
        << QStringList{DigitoEtiqueta(2023000500)} << QString() << DigitoEtiqueta(2024000001) << QString()
        << QStringList{"I", "A"};
    QTest::newRow("last number used: range used up")
        << QStringList{QStringLiteral("2023000001-2023000010")} << QStringList{DigitoEtiqueta(2023000010)}
        << QString() << QString() << MsgSemFaixa << QStringList{"I"};
    QTest::newRow("no active range") << QStringList{QStringLiteral("2023000001-2023001000:I")} << QStringList{}
                                     << QString() << QString() << MsgSemFaixa << QStringList{"I"};
    QTest::newRow("eleven characters") << faixa2023 << QStringList{} << QStringLiteral("20230000018") << QString()
                                       << MsgJaGerado << QStringList{"A"};
    QTest::newRow("typed number completed") << QStringList{} << QStringList{} << QStringLiteral("2023000005")
                                            << QStringLiteral("20230000050") << QString() << QStringList{};
    QTest::newRow("typed text not a number") << faixa2023 << QStringList{} << QStringLiteral("20A") << QString()
                                             << MsgNaoNumero << QStringList{"A"};
    QTest::newRow("empty database: first active number")
        << QStringList{QStringLiteral("2023000001-2023000005:I"), QStringLiteral("2023000101-2023000200")}
        << QStringList{} << QString() << DigitoEtiqueta(2023000101) << QString() << QStringList{"I", "A"};
    QTest::newRow("stem-cell label above every range")
        << faixa2023 << QStringList{DigitoEtiqueta(2023000007), EtiquetaCelulaTronco(999900001)} << QString()
        << DigitoEtiqueta(2023000008) << QString() << QStringList{"A"};
}

void tst_EtiquetaNumero::sorteio()
{
    QFETCH(QStringList, faixas);
    QFETCH(QStringList, etiquetas);
    QFETCH(QString, caixa);
    QFETCH(QString, esperada);
    QFETCH(QString, mensagem);
    QFETCH(QStringList, depois);
    monta({faixas, etiquetas});
    const Sorteio s = GeraNumeroEtiqueta(mCon, caixa);
    QCOMPARE(s.mensagem, mensagem);
    QCOMPARE(s.etiqueta, esperada);
    QVERIFY(s.avisos.isEmpty());
    QCOMPARE(situacoes(), depois);
}

// Two workstations drawing before either saves get different numbers; the
// range runs out after its last one.
void tst_EtiquetaNumero::duasConexoesSeguidas()
{
    monta({{QStringLiteral("2023000001-2023000004")}, {DigitoEtiqueta(2023000001)}});
    DbConnection outra;
    QVERIFY(outra.open(TestEnv::embedded(arquivo())));
    QCOMPARE(GeraNumeroEtiqueta(mCon, {}).etiqueta, DigitoEtiqueta(2023000002));
    QCOMPARE(GeraNumeroEtiqueta(outra, {}).etiqueta, DigitoEtiqueta(2023000003));
    QCOMPARE(GeraNumeroEtiqueta(mCon, {}).etiqueta, DigitoEtiqueta(2023000004));
    QCOMPARE(GeraNumeroEtiqueta(outra, {}).mensagem, MsgSemFaixa);
    QCOMPARE(situacoes(), QStringList{"I"});
}

namespace {
class Sorteador : public QThread
{
public:
    Sorteador(QString arquivo, int vezes) : mArquivo(std::move(arquivo)), mVezes(vezes) {}
    QStringList etiquetas;
    QStringList falhas;

protected:
    void run() override
    {
        DbConnection con;
        if (!con.open(TestEnv::embedded(mArquivo))) {
            falhas << con.lastError();
            return;
        }
        for (int i = 0; i < mVezes; ++i) {
            const Sorteio s = GeraNumeroEtiqueta(con, {});
            if (s.etiqueta.isEmpty())
                falhas << s.mensagem;
            else
                etiquetas << s.etiqueta;
        }
        con.close();
    }

private:
    QString mArquivo;
    int mVezes;
};
} // namespace

void tst_EtiquetaNumero::duasConexoesAoMesmoTempo_data()
{
    QTest::addColumn<QStringList>("faixas");
    QTest::addColumn<QList<qint64>>("esperados");
    QTest::addColumn<QStringList>("depois");

    QList<qint64> umaFaixa;
    for (qint64 n = 2023000001; n <= 2023000040; ++n)
        umaFaixa << n;
    QTest::newRow("one range") << QStringList{QStringLiteral("2023000001-2023001000")} << umaFaixa
                               << QStringList{"A"};
    QList<qint64> duasFaixas;
    for (qint64 n = 2023000001; n <= 2023000007; ++n)
        duasFaixas << n;
    for (qint64 n = 2024000001; n <= 2024000033; ++n)
        duasFaixas << n;
    QTest::newRow("last number of a range, then the jump to the next")
        << QStringList{QStringLiteral("2023000001-2023000007"), QStringLiteral("2024000001-2024001000")}
        << duasFaixas << QStringList{"I", "A"};
}

// Two connections drawing at once on their own threads: every number once,
// none skipped, the end of a range and the sequence's jump to the next raced
// for as well.
void tst_EtiquetaNumero::duasConexoesAoMesmoTempo()
{
    QFETCH(QStringList, faixas);
    QFETCH(QList<qint64>, esperados);
    QFETCH(QStringList, depois);
    monta({faixas, {}});
    mCon.close();
    Sorteador a(arquivo(), 20);
    Sorteador b(arquivo(), 20);
    a.start();
    b.start();
    QVERIFY(a.wait());
    QVERIFY(b.wait());
    QVERIFY2(a.falhas.isEmpty() && b.falhas.isEmpty(), qPrintable((a.falhas + b.falhas).join('\n')));
    QList<qint64> dados;
    for (const QString &e : a.etiquetas + b.etiquetas) {
        QVERIFY2(EtiquetaValida(e, QDate(2024, 12, 31)), qPrintable(e));
        dados << e.left(10).toLongLong();
    }
    std::sort(dados.begin(), dados.end());
    QCOMPARE(dados, esperados);
    QVERIFY(mCon.open(TestEnv::embedded(arquivo())));
    QCOMPARE(situacoes(), depois);
    QCOMPARE(mCon.scalar(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA_SORTEADA")).toInt(), esperados.size());
}

// A draw reads, takes and keeps its number in one transaction, whose commit
// makes it last (only inside a caller's transaction does the claim commit in
// one of its own, reservaSoNoSorteio): on a shared server each
// transaction's start and commit is a write to disk.
void tst_EtiquetaNumero::umaTransacaoPorSorteio()
{
    monta({{QStringLiteral("2023000001-2023001000")}, {DigitoEtiqueta(2023000001)}});
    DbConnection outra;
    QVERIFY(outra.open(TestEnv::embedded(arquivo())));
    const QString proxima = QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE");
    // The first draw on a connection also reads the table's key, once.
    QCOMPARE(GeraNumeroEtiqueta(mCon, {}).etiqueta, DigitoEtiqueta(2023000002));
    // The fewest of a few draws: the engine may start one of its own now and
    // then on a busy machine.
    qint64 menos = std::numeric_limits<qint64>::max();
    for (int n = 3; n <= 5; ++n) {
        const qint64 antes = outra.scalar(proxima).toLongLong();
        QCOMPARE(GeraNumeroEtiqueta(mCon, {}).etiqueta, DigitoEtiqueta(2023000000 + n));
        menos = std::min(menos, outra.scalar(proxima).toLongLong() - antes);
    }
    // The draw's, and one more for the count's own read.
    QCOMPARE(menos, 2);
    QCOMPARE(mCon.scalar(QStringLiteral("SELECT MAX(NUMERO) FROM ETIQUETA_SORTEADA")).toLongLong(), 2023000005);
    QVERIFY(!mCon.inTransaction());
}

// One range whose first number is used, in a copy of the database the
// server opens, and a connection to it through the relay that has drawn once
// (the table's key is read then); false when the test is to stop there
// (no server installed, or a step failed).
bool tst_EtiquetaNumero::abreNoServidor(NoServidor *n)
{
    iniciaNoServidor(n);
    return n->remota.isOpen() && !QTest::currentTestFailed();
}

void tst_EtiquetaNumero::iniciaNoServidor(NoServidor *n)
{
    ZELBO_INICIA_SERVIDOR(n->servidor);
    n->rele = std::make_unique<TestEnv::Revezamento>(n->servidor.porta());
    QVERIFY(n->rele->escuta());
    monta({{QStringLiteral("2023000001-2023001000")}, {DigitoEtiqueta(2023000001)}});
    mCon.close();
    n->copia = n->servidor.pasta() + QStringLiteral("/Zelbo.fdb");
    QVERIFY(QFile::copy(arquivo(), n->copia));
    QVERIFY2(n->remota.open(n->rele->conexao(n->servidor.conexao(n->copia))), qPrintable(n->remota.lastError()));
    QCOMPARE(GeraNumeroEtiqueta(n->remota, {}).etiqueta, DigitoEtiqueta(2023000002));
}

// Through a server, a draw's trips: the transaction's start, the one
// statement that reads the ranges with the greatest label and number given
// and claims the number (takes it, looks for it on the collections and
// keeps it), and the commit: what a bare commit of one row costs.
void tst_EtiquetaNumero::idasDeUmSorteio()
{
    NoServidor n;
    if (!abreNoServidor(&n))
        return;
    DbConnection &remota = n.remota;
    const quint64 idas = n.rele->respostasEm(
        [&] { QCOMPARE(GeraNumeroEtiqueta(remota, {}).etiqueta, DigitoEtiqueta(2023000003)); });
    QVERIFY2(idas <= 3, qPrintable(QStringLiteral("%1 trips").arg(idas)));
    QCOMPARE(remota.scalar(QStringLiteral("SELECT MAX(NUMERO) FROM ETIQUETA_SORTEADA")).toLongLong(), 2023000003);
}

namespace {
/** Another workstation's draw, through the server, that has taken its
 *  number (given, or the next of the sequence) and keeps its transaction
 *  open until fim is set or, failing that, for ms. */
class SorteioAberto
{
public:
    SorteioAberto(const DbConnectParams &p, const QString &numero, int ms)
        : mThread([this, p, numero, ms] { corre(p, numero, ms); })
    {
        std::unique_lock trava(mMutex);
        mPronto.wait(trava, [this] { return mTomou; });
    }
    ~SorteioAberto() { termina(); }
    void termina()
    {
        {
            std::lock_guard trava(mMutex);
            mFim = true;
        }
        mPronto.notify_all();
        if (mThread.joinable())
            mThread.join();
    }
    QString falha;
    bool porPrazo = false; ///< committed only when ms ran out

private:
    void corre(const DbConnectParams &p, const QString &numero, int ms)
    {
        DbConnection con;
        if (!con.open(p) || !con.BeginTrans()
            || !con.Execute(QStringLiteral("INSERT INTO ETIQUETA_SORTEADA (NUMERO) VALUES (") + numero
                            + QLatin1Char(')')))
            falha = con.lastError();
        std::unique_lock trava(mMutex);
        mTomou = true;
        mPronto.notify_all();
        porPrazo = !mPronto.wait_for(trava, std::chrono::milliseconds(ms), [this] { return mFim; });
        trava.unlock();
        if (falha.isEmpty() && !con.CommitTrans())
            falha = con.lastError();
        con.close();
    }

    std::mutex mMutex;
    std::condition_variable mPronto;
    bool mTomou = false;
    bool mFim = false;
    std::thread mThread;
};
} // namespace

// A draw does not wait for another workstation's draw that has taken its
// number and not yet committed: it takes the next one at once, in one round.
void tst_EtiquetaNumero::naoEsperaOSorteioDaOutra()
{
    NoServidor n;
    if (!abreNoServidor(&n))
        return;
    // Ten minutes: a draw that waited for the other's commit would end only then.
    SorteioAberto outra(n.servidor.conexao(n.copia), QStringLiteral("GEN_ID(ETIQUETA_NUMERO_GEN, 1)"), 600000);
    Sorteio s;
    const quint64 idas = n.rele->respostasEm([&] { s = GeraNumeroEtiqueta(n.remota, {}); });
    outra.termina();
    QVERIFY2(outra.falha.isEmpty(), qPrintable(outra.falha));
    QVERIFY2(!outra.porPrazo, "the draw waited for the other workstation's commit");
    QCOMPARE(s.mensagem, QString());
    QCOMPARE(s.etiqueta, DigitoEtiqueta(2023000004));
    QVERIFY2(idas <= 3, qPrintable(QStringLiteral("%1 trips").arg(idas)));
    QCOMPARE(n.remota.scalar(QStringLiteral("SELECT LIST(NUMERO, ',') FROM (SELECT NUMERO FROM ETIQUETA_SORTEADA "
                                            "ORDER BY NUMERO)"))
                 .toString(),
             QStringLiteral("2023000002,2023000003,2023000004"));
}

// A sequence past the range (set forward by hand) leaves the range's next
// free number to be drawn by itself: a draw that meets another
// workstation's uncommitted draw of that number waits for its commit, which
// the key then refuses it, and takes the number after.
void tst_EtiquetaNumero::esperaONumeroDaOutra()
{
    NoServidor n;
    if (!abreNoServidor(&n))
        return;
    QVERIFY(n.remota.Execute(QStringLiteral("ALTER SEQUENCE ETIQUETA_NUMERO_GEN RESTART WITH 2024000000")));
    constexpr int kEsperaMs = 400;
    SorteioAberto outra(n.servidor.conexao(n.copia), QStringLiteral("2023000003"), kEsperaMs);
    QElapsedTimer relogio;
    relogio.start();
    const Sorteio s = GeraNumeroEtiqueta(n.remota, {});
    const qint64 ms = relogio.elapsed();
    outra.termina();
    QVERIFY2(outra.falha.isEmpty(), qPrintable(outra.falha));
    QCOMPARE(s.mensagem, QString());
    QCOMPARE(s.etiqueta, DigitoEtiqueta(2023000004));
    QVERIFY2(ms >= kEsperaMs / 2, qPrintable(QStringLiteral("did not wait: %1 ms").arg(ms)));
}

// A sequence behind the numbers given (set back by hand, or a copy of the
// database restored) gives none of them again: the draw reads the greatest
// number given in the range and takes the sequence past it.
void tst_EtiquetaNumero::sequenciaAtras()
{
    monta({{QStringLiteral("2023000001-2023001000")}, {DigitoEtiqueta(2023000001)}});
    for (int n = 2; n <= 4; ++n)
        QCOMPARE(GeraNumeroEtiqueta(mCon, {}).etiqueta, DigitoEtiqueta(2023000000 + n));
    QVERIFY(TestEnv::comoDono(mCon, QStringLiteral("ALTER SEQUENCE ETIQUETA_NUMERO_GEN RESTART WITH 2023000002")));
    QCOMPARE(GeraNumeroEtiqueta(mCon, {}).etiqueta, DigitoEtiqueta(2023000005));
    QCOMPARE(GeraNumeroEtiqueta(mCon, {}).etiqueta, DigitoEtiqueta(2023000006));
}

// A draw inside a caller's transaction holds the range's row only while it
// claims (its first draw moves the sequence to the range): another
// workstation goes through at once, without waiting for that transaction,
// and a number claimed stays given when the caller undoes his.
void tst_EtiquetaNumero::reservaSoNoSorteio()
{
    monta({{QStringLiteral("2023000001-2023001000")}, {DigitoEtiqueta(2023000001)}});
    DbConnection outra;
    QVERIFY(outra.open(TestEnv::embedded(arquivo())));
    QVERIFY(mCon.BeginTrans());
    QCOMPARE(GeraNumeroEtiqueta(mCon, {}).etiqueta, DigitoEtiqueta(2023000002));
    TransacaoSemEspera semEspera;
    QVERIFY2(semEspera.inicia(outra), qPrintable(semEspera.erro()));
    int linhas = 0;
    QCOMPARE(semEspera.executa(QStringLiteral("UPDATE ETIQUETA SET ULTIMO_NUMERO = ULTIMO_NUMERO"), {}, &linhas),
             TransacaoSemEspera::Feito);
    QCOMPARE(linhas, 1);
    semEspera.desfaz();
    QVERIFY(mCon.RollbackTrans());
    QCOMPARE(outra.scalar(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA_SORTEADA WHERE NUMERO=2023000002")).toInt(), 1);
    QCOMPARE(GeraNumeroEtiqueta(outra, {}).etiqueta, DigitoEtiqueta(2023000003));
    QCOMPARE(GeraNumeroEtiqueta(mCon, {}).etiqueta, DigitoEtiqueta(2023000004));
}

void tst_EtiquetaNumero::saldos_data()
{
    QTest::addColumn<QStringList>("faixas");
    QTest::addColumn<QStringList>("etiquetas");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QList<qint64>>("porFaixa");

    const QStringList duas{QStringLiteral("2023000001-2023000500"), QStringLiteral("2023000501-2023001000")};
    QTest::newRow("first range in use") << duas << QStringList{DigitoEtiqueta(2023000100)} << qint64(900)
                                        << QList<qint64>{400, 500};
    QTest::newRow("no label yet: every range whole") << duas << QStringList{} << qint64(1000)
                                                     << QList<qint64>{500, 500};
    QTest::newRow("range below the last used, and an inactive one")
        << QStringList{QStringLiteral("2023000001-2023000500"), QStringLiteral("2023000501-2023001000:I"),
                       QStringLiteral("2023001001-2023001100")}
        << QStringList{DigitoEtiqueta(2023000600)} << qint64(100) << QList<qint64>{-1, -1, 100};
    QTest::newRow("a stem-cell label counts for nothing")
        << duas << QStringList{EtiquetaCelulaTronco(999900001)} << qint64(1000) << QList<qint64>{500, 500};
}

void tst_EtiquetaNumero::saldos()
{
    QFETCH(QStringList, faixas);
    QFETCH(QStringList, etiquetas);
    QFETCH(qint64, total);
    QFETCH(QList<qint64>, porFaixa);
    monta({faixas, etiquetas});
    for (int i = 0; i < porFaixa.size(); ++i) {
        Saldos s;
        QString erro;
        QVERIFY2(LeSaldos(mCon, i + 1, &s, &erro), qPrintable(erro));
        QCOMPARE(s.total, total);
        QCOMPARE(s.faixa, porFaixa[i]);
    }
    QCOMPARE(TextoSaldo(QStringLiteral("Saldo Total em Estoque: "), total),
             QStringLiteral("Saldo Total em Estoque: ") + QString::number(total));
    QCOMPARE(TextoSaldo(QStringLiteral("Saldo da solicitação: "), -1), QStringLiteral("Saldo da solicitação: Nenhuma"));
}

void tst_EtiquetaNumero::etiquetaValida_data()
{
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<bool>("valida");
    QTest::newRow("right check digit") << "20230000018" << true;
    QTest::newRow("wrong check digit") << "20230000019" << false;
    QTest::newRow("next year") << DigitoEtiqueta(2024000001) << false;
    QTest::newRow("ten digits") << "2023000001" << false;
    QTest::newRow("leading zero") << "02300000180" << false;
    QTest::newRow("not digits") << "2023000001A" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_EtiquetaNumero::etiquetaValida()
{
    QFETCH(QString, etiqueta);
    QFETCH(bool, valida);
    QCOMPARE(EtiquetaValida(etiqueta, QDate(2023, 6, 1)), valida);
}

void tst_EtiquetaNumero::celulaTronco()
{
    QCOMPARE(EtiquetaCelulaTronco(202300001), DigitoEtiqueta(2023000010));
    QCOMPARE(EtiquetaCelulaTronco(202300001).size(), 11);
}

QTEST_GUILESS_MAIN(tst_EtiquetaNumero)
#include "tst_EtiquetaNumero.moc"
