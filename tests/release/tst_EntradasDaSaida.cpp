#include "release/clsBolsa.h"

#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "tests/release/FixtureBolsas.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const char *const kSementes[] = {
    "INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO) VALUES (1, 'FEBRE')",
    // A donation whose collection was recorded, its collection row gone,
    // and one signed before any collection.
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO) "
    "VALUES (60, 1, 60, '2024-06-04', 'Processamento', 'Voluntário', 0, 11)",
    "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO) VALUES (1, 5, 60)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (61, 1, 61, '2024-06-04', 'Aguardando Coleta', 'Voluntário', 0, 11, 5, 6)",
    // Released components of donation 1 whose kind, volume or expiry change.
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
    "CONFERENCIA2) VALUES (120, 1, 2, 280, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
    "CONFERENCIA2) VALUES (121, 1, 2, 280, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
    "CONFERENCIA2) VALUES (122, 1, 2, 280, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
    "CONFERENCIA2) VALUES (123, 1, 2, 280, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
    "CONFERENCIA2) VALUES (124, 1, 2, 280, '2024-07-01', 5, 6)",
    // Transfusions of released bags: one with a reaction, one whose send
    // the SHT Web accepted, one to be re-dated, one of patient 71's own
    // bag; and an irradiation dispatch.
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (110, 1, 1, 0, '2024-06-10', 71)",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, REACAO_TRANSFUSIONAL, "
    "CONFIRMADO) VALUES (110, 101, 1, -1)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (111, 1, 1, 0, '2024-06-10', 71)",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, REACAO_TRANSFUSIONAL, "
    "CONFIRMADO, DATA_BMTS) VALUES (111, 701, 0, -1, '2024-06-11')",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (112, 1, 1, 0, '2024-06-10', 71)",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, REACAO_TRANSFUSIONAL, "
    "CONFIRMADO) VALUES (112, 123, 0, -1)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (113, 1, 1, 0, '2024-06-10', 71)",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, REACAO_TRANSFUSIONAL, "
    "CONFIRMADO) VALUES (113, 501, 0, -1)",
    "INSERT INTO RADIOLOGIA (CODIGO, DOCUMENTO, DATA) VALUES (1, 1, '2024-06-10')",
    "INSERT INTO BOLSA_RADIOLOGIA (RADIOLOGIA, BOLSA_ESTOQUE) VALUES (1, 124)",
};

} // namespace

/** What the database reads to judge a component's exit holds under the
 *  verdict it gave: each write of the desks' user (a database tool with
 *  the desks' password) that would change it is refused, naming what it
 *  refuses, or judged again, and what no longer holds taken away; read back
 *  by the owner after each. */
class tst_EntradasDaSaida : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void recusada_data();
    void recusada();
    void julgadaDeNovo_data();
    void julgadaDeNovo();
    void documentoExcluidoInteiro();
    void liberacaoDesfeita_data();
    void liberacaoDesfeita();

private:
    /** The statement run and committed by the desks' user; false with its
     *  refusal as a window shows it. */
    bool estacao(const QString &sql, QString *recusa);
    QVariant dono(const QString &sql, const QVariantList &params = {});

    QTemporaryDir mDir;
    DbConnection mCon;
    DbConnection mDono;
};

void tst_EntradasDaSaida::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    QCOMPARE(mCon.params().user.toUpper(), QString::fromLatin1(TestEnv::usuarioEstacoes));
    QVERIFY(mCon.BeginTrans());
    for (const char *sql : kSementes)
        QVERIFY2(mCon.Execute(QString::fromUtf8(sql)), qPrintable(mCon.lastError() + QLatin1Char(' ') + QLatin1String(sql)));
    QVERIFY(mCon.CommitTrans());
    QVERIFY(mDono.open(TestEnv::dono(mCon.params().path)));
    RegraBolsa::setHoje(FixtureBolsas::hoje);
}

void tst_EntradasDaSaida::cleanupTestCase()
{
    mDono.close();
    mCon.close();
}

bool tst_EntradasDaSaida::estacao(const QString &sql, QString *recusa)
{
    if (!mCon.BeginTrans())
        return false;
    if (mCon.Execute(sql) && mCon.CommitTrans())
        return true;
    *recusa = ErroBanco::paraUsuario(mCon.lastError());
    mCon.RollbackTrans();
    return false;
}

QVariant tst_EntradasDaSaida::dono(const QString &sql, const QVariantList &params)
{
    // A fresh transaction sees what the desks committed.
    if (mDono.inTransaction())
        mDono.RollbackTrans();
    bool ok = false;
    const QVariant v = mDono.scalar(sql, params, &ok);
    if (!ok)
        qWarning() << sql << mDono.lastError();
    return v;
}

void tst_EntradasDaSaida::recusada_data()
{
    QTest::addColumn<QString>("sql");     // the desks' write
    QTest::addColumn<QString>("palavra"); // what the refusal names
    QTest::addColumn<QString>("leitura"); // read back by the owner
    QTest::addColumn<QString>("antes");   // what it still reads

    QTest::newRow("componente levado a uma doação assinada")
        << "UPDATE BOLSA_ESTOQUE SET DOACAO=1 WHERE CODIGO=401" << "[401]"
        << "SELECT DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=401" << "4";
    QTest::newRow("componente recebido levado a uma doação")
        << "UPDATE BOLSA_ESTOQUE SET BOLSA_EMPRESTIMO=NULL, DOACAO=1 WHERE CODIGO=1102" << "[1102]"
        << "SELECT BOLSA_EMPRESTIMO FROM BOLSA_ESTOQUE WHERE CODIGO=1102" << "1";
    QTest::newRow("coleta levada a outra doação")
        << "UPDATE COLETA SET DOACAO=10 WHERE DOACAO=1" << "coleta"
        << "SELECT COUNT(*) FROM COLETA WHERE DOACAO=1" << "1";
    QTest::newRow("etiqueta de doação processada")
        << "UPDATE COLETA SET ETIQUETA_BOLSA='10000000111' WHERE DOACAO=1" << "10000000011"
        << "SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=1" << "10000000011";
    QTest::newRow("etiquetas trocadas")
        << "UPDATE COLETA SET ETIQUETA_BOLSA=IIF(DOACAO=1, '10000000044', '10000000011') WHERE DOACAO IN (1, 4)"
        << "não pode ser alterada" << "SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=4" << "10000000044";
    QTest::newRow("destino em uso passa a descarte")
        << "UPDATE DESTINO SET CODIGO_SHT='03' WHERE CODIGO=1" << "código SHT do destino"
        << "SELECT TRIM(CODIGO_SHT) FROM DESTINO WHERE CODIGO=1" << "01";
    QTest::newRow("doação coletada excluída")
        << "DELETE FROM DOACAO WHERE CODIGO=60" << "doação 60"
        << "SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=60" << "1";
    QTest::newRow("doação assinada excluída")
        << "DELETE FROM DOACAO WHERE CODIGO=61" << "doação 61"
        << "SELECT COUNT(*) FROM DOACAO WHERE CODIGO=61" << "1";
    QTest::newRow("coleta processada excluída")
        << "DELETE FROM COLETA WHERE DOACAO=4" << "10000000044"
        << "SELECT COUNT(*) FROM COLETA WHERE DOACAO=4" << "1";
    QTest::newRow("bolsa com reação retirada")
        << "DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=110" << "reação transfusional"
        << "SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=110" << "1";
    QTest::newRow("envio aceito retirado")
        << "DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=111" << "SHT Web aceitou o seu envio em 11/06/2024"
        << "SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=111" << "1";
}

// A write that would change what a verdict read is refused, naming it.
void tst_EntradasDaSaida::recusada()
{
    QFETCH(QString, sql);
    QFETCH(QString, palavra);
    QFETCH(QString, leitura);
    QFETCH(QString, antes);
    QString recusa;
    QVERIFY2(!estacao(sql, &recusa), "aceita");
    QVERIFY2(recusa.contains(palavra), qPrintable(recusa));
    QCOMPARE(dono(leitura).toString().trimmed(), antes);
}

void tst_EntradasDaSaida::julgadaDeNovo_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("palavra");
    QTest::addColumn<QString>("leitura");
    QTest::addColumn<QString>("antes");

    QTest::newRow("transfusão datada depois do vencimento")
        << "UPDATE BOLSA_MOVIMENTO SET DATA='2024-07-02' WHERE CODIGO=112" << "[123]\n(VENCIDA)"
        << "SELECT DATA FROM BOLSA_MOVIMENTO WHERE CODIGO=112" << "2024-06-10";
    QTest::newRow("autóloga passada a outro paciente")
        << "UPDATE BOLSA_MOVIMENTO SET RECEPTOR=72 WHERE CODIGO=113" << "[501]\n(AUTÓLOGA)"
        << "SELECT RECEPTOR FROM BOLSA_MOVIMENTO WHERE CODIGO=113" << "71";
    QTest::newRow("irradiação datada depois do vencimento")
        << "UPDATE RADIOLOGIA SET DATA='2024-07-02' WHERE CODIGO=1" << "[124]\n(VENCIDA)"
        << "SELECT DATA FROM RADIOLOGIA WHERE CODIGO=1" << "2024-06-10";
}

// A document's day, patient or destination changed: its rows are judged
// again, as new ones, and the change refused naming the component.
void tst_EntradasDaSaida::julgadaDeNovo()
{
    QFETCH(QString, sql);
    QFETCH(QString, palavra);
    QFETCH(QString, leitura);
    QFETCH(QString, antes);
    QString recusa;
    QVERIFY2(!estacao(sql, &recusa), "aceita");
    QVERIFY2(recusa.contains(palavra), qPrintable(recusa));
    QCOMPARE(dono(leitura).toString(), antes);
    // The same day, the same patient: nothing to judge again.
    QVERIFY2(estacao(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET DATA=DATA, RECEPTOR=RECEPTOR WHERE CODIGO>=112"), &recusa),
             qPrintable(recusa));
}

// The movement windows delete a whole document, asking first: its rows go
// with it, reaction and accepted send too.
void tst_EntradasDaSaida::documentoExcluidoInteiro()
{
    QString recusa;
    QVERIFY2(estacao(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO IN (110, 111)"), &recusa),
             qPrintable(recusa));
    QCOMPARE(dono(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO IN (110, 111)")).toInt(),
             0);
}

void tst_EntradasDaSaida::liberacaoDesfeita_data()
{
    QTest::addColumn<int>("bolsa");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("alteracao");

    QTest::newRow("tipo") << 120 << "UPDATE BOLSA_ESTOQUE SET COMPONENTE_SANGUINEO=3 WHERE CODIGO=120" << "Componente: CONCENTRADO DE HEMÁCIAS → PLASMA FRESCO CONGELADO";
    QTest::newRow("volume") << 121 << "UPDATE BOLSA_ESTOQUE SET VOLUME=450 WHERE CODIGO=121" << "Volume: 280.00 → 450.00";
    QTest::newRow("vencimento") << 122 << "UPDATE BOLSA_ESTOQUE SET VENCIMENTO='2025-07-01' WHERE CODIGO=122"
                                << "Vencimento: 01/07/2024 → 01/07/2025";
}

// A released component's kind, volume or expiry changed: its release
// checks go in the same write, recorded, and it no longer leaves.
void tst_EntradasDaSaida::liberacaoDesfeita()
{
    QFETCH(int, bolsa);
    QFETCH(QString, sql);
    QFETCH(QString, alteracao);
    QString recusa;
    QVERIFY2(estacao(sql, &recusa), qPrintable(recusa));
    QCOMPARE(dono(QStringLiteral("SELECT COALESCE(CONFERENCIA1, 0) + COALESCE(CONFERENCIA2, 0) FROM BOLSA_ESTOQUE "
                                 "WHERE CODIGO=?"),
                  {bolsa})
                 .toInt(),
             0);
    QCOMPARE(dono(QStringLiteral("SELECT ALTERACAO || '|' || CONFERENCIA1_ANTES || '|' || CONFERENCIA2_ANTES || '|' "
                                 "|| TRIM(USUARIO_BANCO) FROM BOLSA_LIBERACAO_DESFEITA WHERE BOLSA_ESTOQUE=?"),
                  {bolsa})
                 .toString(),
             QStringLiteral("Conferências da liberação retiradas: ") + alteracao + QStringLiteral("|5|6|")
                 + QString::fromLatin1(TestEnv::usuarioEstacoes));
    QVERIFY(!estacao(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                    "CONFIRMADO) VALUES (112, %1, -1)")
                         .arg(bolsa),
                     &recusa));
    QVERIFY2(recusa.contains(QStringLiteral("(AGUARDANDO LIBERAÇÃO)")), qPrintable(recusa));
    // The record stays as written, for the desks and the owner alike.
    QVERIFY(!estacao(QStringLiteral("DELETE FROM BOLSA_LIBERACAO_DESFEITA"), &recusa));
    QVERIFY(!mDono.Execute(QStringLiteral("UPDATE BOLSA_LIBERACAO_DESFEITA SET ALTERACAO='' WHERE BOLSA_ESTOQUE=?"),
                           {bolsa}));
    if (mDono.inTransaction())
        mDono.RollbackTrans();
}

QTEST_GUILESS_MAIN(tst_EntradasDaSaida)
#include "tst_EntradasDaSaida.moc"
