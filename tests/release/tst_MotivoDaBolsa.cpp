/*
 * Asks about seeded components through four entry points and compares the full text each one gives
 * back. motivo_data pairs an entry point, named in saida, with a component code and the expected
 * lines; motivo calls clsBolsa or Liberacao accordingly and reads Fase() or msgErro(). The
 * database is opened and seeded once, and the rules' current day is fixed, before the first row.
 * Messages are captured around each row, since the text must come back from the object and nothing
 * may be logged.
 */
#include "release/Liberacao.h"
#include "release/SituacaoBolsa.h"
#include "release/clsBolsa.h"

#include "tests/release/FixtureBolsas.h"
#include "tests/release/FixtureRetidas.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"

#include <QTemporaryDir>
#include <QTest>

/** Wherever a held or rejected component is refused, the refusal says the
 *  same: what holds it (each exam not done, the serology's conference or
 *  typing, the release check missing) and, rejected, each reactive exam
 *  with its result; the release checks, the transfusion grid, the cession
 *  and F7 in one gender for a bolsa. */
class tst_MotivoDaBolsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void motivo_data();
    void motivo();

private:
    QTemporaryDir mDir;
    DbConnection mCon;
    TestEnv::MessageLog mLog;
};

void tst_MotivoDaBolsa::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    // Seeding adds to the database that abre has just opened, so it comes second; it reports
    // failure as a text, empty when all went well.
    const QString falha = FixtureRetidas::semeia(mCon);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    // Pins the day the rules count from, so that an expiry such as component 103's does not depend
    // on when the test runs.
    RegraBolsa::setHoje(FixtureBolsas::hoje);
}

void tst_MotivoDaBolsa::init()
{
    mLog.capture();
}

void tst_MotivoDaBolsa::cleanup()
{
    mLog.release();
}

void tst_MotivoDaBolsa::cleanupTestCase()
{
    mCon.close();
}

void tst_MotivoDaBolsa::motivo_data()
{
    QTest::addColumn<QString>("saida");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("texto");

    const QString hemacias = QStringLiteral("CONCENTRADO DE HEMÁCIAS [%1]\n");
    const QString naoConferida = QStringLiteral("Conferência da sorologia não registrada");
    // Ends with a line break because another reason follows it. Component 1401 thus expects five
    // lines: its name, the phase, two exams not done and the missing conference.
    const QString doisNaoRealizados = QStringLiteral("Exame HBsAg não realizado\nExame Anti-HCV não realizado\n");
    const QString duasReagentes = QStringLiteral("(REJEITADA)\nHBsAg: POS\nAnti-HCV: INC");
    for (const char *saida : {"F7", "transfusão", "cessão", "liberação"}) {
        // Converted with fromLatin1 because motivo compares saida with QLatin1String: both sides
        // must read the bytes alike, or an accented name would match no branch and fall through to
        // Liberacao.
        const QString s = QString::fromLatin1(saida);
        const QString nome = s + QLatin1Char(' ');
        QTest::newRow((nome + QStringLiteral("digitada sem conferência, dois exames não realizados")).toUtf8().constData())
            << s << 1401 << hemacias.arg(1401) + QStringLiteral("(AGUARDANDO SOROLOGIA)\n") + doisNaoRealizados
                                + naoConferida;
        QTest::newRow((nome + QStringLiteral("aguardando conferência")).toUtf8().constData())
            << s << 201 << hemacias.arg(201) + QStringLiteral("(AGUARDANDO SOROLOGIA)\n") + naoConferida;
        QTest::newRow((nome + QStringLiteral("encerrada sem conferência")).toUtf8().constData())
            << s << 301 << hemacias.arg(301) + QStringLiteral("(AGUARDANDO SOROLOGIA)\n") + naoConferida;
        QTest::newRow((nome + QStringLiteral("sorologia não digitada")).toUtf8().constData())
            << s << 1001 << hemacias.arg(1001) + QStringLiteral("(AGUARDANDO SOROLOGIA)\nSorologia não digitada");
        QTest::newRow((nome + QStringLiteral("exame não realizado")).toUtf8().constData())
            << s << 1201 << hemacias.arg(1201) + QStringLiteral("(AGUARDANDO SOROLOGIA)\nExame Anti-HCV não realizado");
        QTest::newRow((nome + QStringLiteral("dois exames reagentes")).toUtf8().constData())
            << s << 1301 << hemacias.arg(1301) + duasReagentes;
    }
    // What the checks still missing hold, where the checks are not what is
    // being done.
    for (const char *saida : {"F7", "transfusão", "cessão"}) {
        const QString s = QString::fromLatin1(saida);
        const QString nome = s + QLatin1Char(' ');
        QTest::newRow((nome + QStringLiteral("sem a segunda conferência")).toUtf8().constData())
            << s << 102
            << QStringLiteral("PLASMA FRESCO CONGELADO [102]\n(AGUARDANDO LIBERAÇÃO)\n"
                              "2ª conferência da liberação não registrada");
        // Both checks are present here, but by one employee, so the component still waits for
        // release.
        QTest::newRow((nome + QStringLiteral("duas conferências pelo mesmo funcionário")).toUtf8().constData())
            << s << 104
            << QStringLiteral("PLASMA NORMAL [104]\n(AGUARDANDO LIBERAÇÃO)\n"
                              "1ª e 2ª conferências da liberação feitas pelo mesmo funcionário");
    }
    // The release checks in F7's words.
    QTest::newRow("liberação liberada") << "liberação" << 101 << hemacias.arg(101) + QStringLiteral("(LIBERADA)");
    // Component 102 is the one the other three hold for its second check; here the phase alone is
    // given, with no reason line.
    QTest::newRow("liberação sem a segunda conferência")
        << "liberação" << 102 << QStringLiteral("PLASMA FRESCO CONGELADO [102]\n(LIBERADA)");
    QTest::newRow("liberação vencida") << "liberação" << 103
                                       << QStringLiteral("CONCENTRADO DE PLAQUETAS [103]\n(VENCIDA)");
    QTest::newRow("liberação com causa de rejeição") << "liberação" << 401 << hemacias.arg(401) + "(REJEITADA)";
    QTest::newRow("liberação antes do corte") << "liberação" << 701 << hemacias.arg(701) + "(LIBERADA)";
}

void tst_MotivoDaBolsa::motivo()
{
    QFETCH(QString, saida);
    QFETCH(int, codigo);
    QFETCH(QString, texto);
    const QString c = QString::number(codigo);
    // The same day that was given to setHoje, so the calls that take a date agree with the rules.
    const QString data = FixtureBolsas::hoje.toString(QStringLiteral("dd/MM/yyyy"));
    QString lido;
    if (saida == QLatin1String("F7")) {
        clsBolsa bolsa(&mCon);
        QVERIFY(bolsa.MatchConsulta(c));
        lido = bolsa.Fase();
        // Fase() ends its text with a line break and msgErro() does not; the break is checked and
        // cut so that all four compare with the same expected text.
        QVERIFY(lido.endsWith(QLatin1Char('\n')));
        lido.chop(1);
    } else if (saida == QLatin1String("transfusão")) {
        clsBolsa bolsa(&mCon);
        // A refusal is required here and for the cession, whereas the F7 query and Processa must
        // succeed, since they report the phase of a held component.
        QVERIFY(!bolsa.MatchTransfusao(data, c, -1));
        lido = bolsa.msgErro();
    } else if (saida == QLatin1String("cessão")) {
        clsBolsa bolsa(&mCon);
        QVERIFY(!bolsa.MatchCedencia(data, c));
        lido = bolsa.msgErro();
    } else {
        Liberacao lib(&mCon);
        QVERIFY(lib.Processa(c));
        lido = lib.Fase();
        QVERIFY(lido.endsWith(QLatin1Char('\n')));
        lido.chop(1);
    }
    QCOMPARE(lido, texto);
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
}

QTEST_MAIN(tst_MotivoDaBolsa)
#include "tst_MotivoDaBolsa.moc"
