#include "tests/support/Estacao.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QTest>

#include <csignal>

using TestEnv::ShtAmbiente;

/** A logout or a shutdown (SIGTERM, SIGHUP) sent to a workstation whose
 *  frame is open over a transaction that wrote: the program ends, through
 *  its event loop as Arquivo > Sair ends it, without a box nobody could
 *  answer, and what the transaction wrote is not in the database. The
 *  workstation is a process of its own (zelbo_estacao) through a Firebird
 *  server on 127.0.0.1. */
class tst_FimPorSinal : public QObject
{
    Q_OBJECT
    ShtAmbiente mAmb;

private slots:
    void initTestCase()
    {
        if (!TestEnv::ServidorFirebird::disponivel())
            QSKIP("no Firebird server installed (firebird3.0-server)");
        QString erro;
        QVERIFY2(mAmb.preparar(&erro, true), qPrintable(erro));
    }

    void terminaComoSair_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::addColumn<int>("profissao");
        QTest::newRow("SIGTERM (a shutdown, kill)") << int(SIGTERM) << 9901;
        QTest::newRow("SIGHUP (a logout)") << int(SIGHUP) << 9902;
    }

    void terminaComoSair()
    {
        QFETCH(int, sinal);
        QFETCH(int, profissao);
        TestEnv::Estacao estacao(mAmb.pasta());
        estacao.inicia(QStringLiteral("aberta-ate-o-sinal"), {QString::number(profissao)});
        QVERIFY2(estacao.esperaPronto(), qPrintable(estacao.saida()));
        estacao.envia(sinal);
        QCOMPARE(estacao.termina(), 0);
        QVERIFY2(estacao.mensagens().isEmpty(), qPrintable(estacao.saida()));
        QVERIFY2(estacao.relato(QStringLiteral("FIM")) == QLatin1String("0"), qPrintable(estacao.saida()));
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM PROFISSAO WHERE CODIGO=?"), {profissao}).toInt(), 0);
    }
};

QTEST_MAIN(tst_FimPorSinal)
#include "tst_FimPorSinal.moc"
