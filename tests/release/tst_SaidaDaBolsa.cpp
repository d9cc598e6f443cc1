#include "release/clsBolsa.h"

#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "tests/release/FixtureBolsas.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Two signed, checked donations besides the fixture's: one with a reactive
// result, one whose test of the first exam that rejects was not done; each
// recorded whole with its component.
const char *const kSementes[] = {
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (40, 1, 40, '2024-06-04', 'Encerrada', 'Voluntário', 0, 11, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (41, 1, 41, '2024-06-04', 'Encerrada', 'Voluntário', 0, 11, 5, 6)",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) SELECT D.CODIGO, E.CODIGO, "
    "IIF(D.CODIGO = 40 AND E.ORDEM = 1, 'POS', 'NEG') FROM DOACAO D CROSS JOIN EXAME E WHERE D.CODIGO IN (40, 41) "
    "AND E.SITUACAO = 'Ativo' AND COALESCE(E.BLOQUEIA_CARTEIRA, 0) <> 0 AND NOT (D.CODIGO = 41 AND E.ORDEM = 1)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (4001, 40, 2, '2024-07-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (4101, 41, 2, '2024-07-01', 5, 6)",
    // The patients are AB Positivo: every blood type's red cells fit them.
    "UPDATE RECEPTOR SET TIPO_SANGUINEO = 41 WHERE CODIGO IN (71, 72)",
    // The movements the database tool writes into: a transfusion, a
    // cession, a discard and a reservation, and an irradiation dispatch.
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (100, 1, 1, 0, '2024-06-10', 71)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, AGENCIA) VALUES (101, 2, 1, 0, '2024-06-10', 3)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (102, 3, 1, 0, '2024-06-10')",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA, RECEPTOR) VALUES (103, 1, 1, -1, '2024-06-10', 71)",
    "INSERT INTO RADIOLOGIA (CODIGO, DOCUMENTO, DATA) VALUES (1, 1, '2024-06-10')",
};

QString emTexto(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

/** The database's own judgement of a component leaving the stock, whatever
 *  program writes the movement (here a database tool, through a second
 *  connection): what the windows' classifier refuses on the movement's day
 *  it refuses, in the same words; what it lets go (a released component,
 *  one back from the ward, a received one, one the release cut-off spares)
 *  goes. */
class tst_SaidaDaBolsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void saida_data();
    void saida();
    void reservaConfirmada_data();
    void reservaConfirmada();
    void descarteQueViraTransfusao();

private:
    /** The refusal of what the tool just tried, as a window shows it. */
    QString recusa() const { return ErroBanco::paraUsuario(mFerramenta.lastError()); }

    QTemporaryDir mDir;
    DbConnection mCon;
    DbConnection mFerramenta;
};

void tst_SaidaDaBolsa::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    // As a site's import records them: the desks record no donation
    // already signed.
    QStringList sementes;
    for (const char *sql : kSementes)
        sementes << QString::fromUtf8(sql);
    QString erro;
    QVERIFY2(TestEnv::importa(mCon, sementes, &erro), qPrintable(erro));
    QVERIFY(mFerramenta.open(mCon.params()));
    RegraBolsa::setHoje(FixtureBolsas::hoje);
}

void tst_SaidaDaBolsa::cleanup()
{
    for (DbConnection *c : {&mCon, &mFerramenta})
        if (c->inTransaction())
            c->RollbackTrans();
    for (const char *sql : {"DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO>=100",
                            "DELETE FROM BOLSA_RADIOLOGIA", "UPDATE BOLSA_MOVIMENTO SET DESTINO=3 WHERE CODIGO=102",
                            "UPDATE BOLSA_MOVIMENTO SET DATA='2024-06-10' WHERE CODIGO>=100",
                            "UPDATE BOLSA_MOVIMENTO SET RECEPTOR=71 WHERE CODIGO IN (100, 103)",
                            "UPDATE RADIOLOGIA SET DATA='2024-06-10'"})
        QVERIFY2(mCon.Execute(QString::fromLatin1(sql)), qPrintable(mCon.lastError()));
}

void tst_SaidaDaBolsa::cleanupTestCase()
{
    mFerramenta.close();
    mCon.close();
}

void tst_SaidaDaBolsa::saida_data()
{
    QTest::addColumn<QString>("saida");   // transfusão, pool, cessão or irradiação
    QTest::addColumn<int>("bolsa");
    QTest::addColumn<QDate>("dia");       // the movement's, or the pool's preparation
    QTest::addColumn<int>("receptor");    // the transfusion's patient
    QTest::addColumn<QString>("palavra"); // how the component reads; empty: it leaves

    const QDate hoje = FixtureBolsas::hoje, depois(2024, 7, 2);
    const QString t = QStringLiteral("transfusão");
    QTest::newRow("liberada") << t << 101 << hoje << 71 << "";
    QTest::newRow("aguardando conferência") << t << 201 << hoje << 71 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("sorologia sem conferente") << t << 301 << hoje << 71 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("sorologia não digitada") << t << 1001 << hoje << 71 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("exame não realizado") << t << 4101 << hoje << 71 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("resultado reagente") << t << 4001 << hoje << 71 << "(REJEITADA)";
    QTest::newRow("uma conferência da liberação") << t << 102 << hoje << 71 << "(AGUARDANDO LIBERAÇÃO)";
    QTest::newRow("liberação por um só") << t << 104 << hoje << 71 << "(AGUARDANDO LIBERAÇÃO)";
    QTest::newRow("vencida") << t << 103 << hoje << 71 << "(VENCIDA)";
    QTest::newRow("vencida no dia da transfusão") << t << 101 << depois << 71 << "(VENCIDA)";
    QTest::newRow("causa de rejeição") << t << 401 << hoje << 71 << "(REJEITADA)";
    QTest::newRow("autóloga de outro paciente") << t << 501 << hoje << 72 << "(AUTÓLOGA)";
    QTest::newRow("autóloga do paciente") << t << 501 << hoje << 71 << "";
    QTest::newRow("inutilizada") << t << 601 << hoje << 71 << "(REJEITADA)";
    QTest::newRow("poupada pelo corte da liberação") << t << 701 << hoje << 71 << "";
    QTest::newRow("em processamento") << t << 801 << hoje << 71 << "(INDISPONÍVEL)";
    QTest::newRow("devolvida da transfusão") << t << 904 << hoje << 71 << "";
    QTest::newRow("recebida") << t << 1101 << hoje << 71 << "";
    QTest::newRow("recebida vencida") << t << 1102 << hoje << 71 << "(VENCIDA)";
    const QString p = QStringLiteral("pool");
    QTest::newRow("pool liberada") << p << 101 << hoje << 71 << "";
    QTest::newRow("pool preparado depois do vencimento") << p << 101 << depois << 71 << "(VENCIDA)";
    QTest::newRow("pool aguardando conferência") << p << 201 << hoje << 71 << "(AGUARDANDO SOROLOGIA)";
    const QString c = QStringLiteral("cessão");
    QTest::newRow("cessão liberada") << c << 101 << hoje << 0 << "";
    QTest::newRow("cessão autóloga") << c << 501 << hoje << 0 << "";
    QTest::newRow("cessão aguardando conferência") << c << 201 << hoje << 0 << "(AGUARDANDO SOROLOGIA)";
    QTest::newRow("cessão vencida no dia") << c << 101 << depois << 0 << "(VENCIDA)";
    const QString i = QStringLiteral("irradiação");
    QTest::newRow("irradiação liberada") << i << 101 << hoje << 0 << "";
    QTest::newRow("irradiação de uma conferência da liberação") << i << 102 << hoje << 0 << "(AGUARDANDO LIBERAÇÃO)";
    QTest::newRow("irradiação reagente") << i << 4001 << hoje << 0 << "(REJEITADA)";
}

// A component enters a movement only as the windows' classifier lets it,
// judged on the movement's day; a refusal says what the windows say.
void tst_SaidaDaBolsa::saida()
{
    QFETCH(QString, saida);
    QFETCH(int, bolsa);
    QFETCH(QDate, dia);
    QFETCH(int, receptor);
    QFETCH(QString, palavra);
    const QString codigo = QString::number(bolsa);
    const bool cessao = saida == QStringLiteral("cessão") || saida == QStringLiteral("irradiação");
    clsBolsa janela(&mCon);
    const bool janelaAceita = cessao ? janela.MatchCedencia(emTexto(dia), codigo)
                                     : janela.MatchTransfusao(emTexto(dia), codigo, receptor);
    QCOMPARE(janelaAceita, palavra.isEmpty());
    QVERIFY2(palavra.isEmpty() || janela.msgErro().contains(palavra), qPrintable(janela.msgErro()));

    bool gravou = false;
    if (saida == QStringLiteral("transfusão")) {
        QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET DATA=?, RECEPTOR=? WHERE CODIGO=100"),
                             {dia, receptor}));
        gravou = mFerramenta.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                    "BOLSA_ESTOQUE, CONFIRMADO) VALUES (100, ?, -1)"),
                                     {bolsa});
    } else if (saida == QStringLiteral("pool")) {
        // A pool is prepared on its document's day.
        QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET DATA=?, RECEPTOR=? WHERE CODIGO=100"),
                             {dia, receptor}));
        gravou = mFerramenta.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                    "BOLSA_ESTOQUE, POOL, DATA_HORA_POOL) VALUES (100, ?, 1000000001, ?)"),
                                     {bolsa, QDateTime(dia, QTime(10, 0))});
    } else if (saida == QStringLiteral("cessão")) {
        QVERIFY(mCon.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET DATA=? WHERE CODIGO=101"), {dia}));
        gravou = mFerramenta.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                    "BOLSA_ESTOQUE) VALUES (101, ?)"),
                                     {bolsa});
    } else {
        QVERIFY(mCon.Execute(QStringLiteral("UPDATE RADIOLOGIA SET DATA=? WHERE CODIGO=1"), {dia}));
        gravou = mFerramenta.Execute(QStringLiteral("INSERT INTO BOLSA_RADIOLOGIA (RADIOLOGIA, BOLSA_ESTOQUE) "
                                                    "VALUES (1, ?)"),
                                     {bolsa});
    }
    if (palavra.isEmpty()) {
        QVERIFY2(gravou, qPrintable(mFerramenta.lastError()));
        return;
    }
    QVERIFY(!gravou);
    QCOMPARE(recusa(), janela.msgErro());
    QCOMPARE(mCon.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                        "BOLSA_MOVIMENTO>=100) + (SELECT COUNT(*) FROM BOLSA_RADIOLOGIA) "
                                        "FROM RDB$DATABASE")).toInt(),
             0);
}

void tst_SaidaDaBolsa::reservaConfirmada_data()
{
    QTest::addColumn<QDate>("transfusao");
    QTest::addColumn<QString>("palavra");
    QTest::newRow("antes do vencimento") << FixtureBolsas::hoje << "";
    QTest::newRow("depois do vencimento") << QDate(2024, 7, 2) << "(VENCIDA)";
}

// A reservation taken as given takes the component then: judged on the
// transfusion's day as a new row would be.
void tst_SaidaDaBolsa::reservaConfirmada()
{
    QFETCH(QDate, transfusao);
    QFETCH(QString, palavra);
    QVERIFY2(mFerramenta.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                "BOLSA_ESTOQUE, CONFIRMADO) VALUES (103, 101, 0)")),
             qPrintable(mFerramenta.lastError()));
    const int linha = mCon.scalar(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                                 "BOLSA_MOVIMENTO=103")).toInt();
    QVERIFY(mFerramenta.BeginTrans());
    // The document re-dated judges its row already, on the new day.
    int confirmadas = 0;
    const bool confirmou =
        mFerramenta.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET DATA=?, RESERVA=0 WHERE CODIGO=103"),
                            {transfusao})
        && mFerramenta.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=-1 WHERE CODIGO=?"),
                               {linha}, &confirmadas);
    const QString erro = confirmou ? QString() : recusa();
    QVERIFY(mFerramenta.RollbackTrans());
    QVERIFY(!confirmou || confirmadas == 1);
    clsBolsa janela(&mCon);
    QCOMPARE(janela.MatchConfirmacaoReserva(emTexto(transfusao), QStringLiteral("101"), 71, linha), palavra.isEmpty());
    QCOMPARE(confirmou, palavra.isEmpty());
    QCOMPARE(erro, janela.msgErro());
    QVERIFY(palavra.isEmpty() || erro.contains(palavra));
}

// A discard takes what no exit may (the discard is not judged so); turned
// into a transfusion afterwards, its components are judged then.
void tst_SaidaDaBolsa::descarteQueViraTransfusao()
{
    QVERIFY2(mFerramenta.Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, "
                                                "BOLSA_ESTOQUE) VALUES (102, 201)")),
             qPrintable(mFerramenta.lastError()));
    QVERIFY(!mFerramenta.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET DESTINO=1 WHERE CODIGO=102")));
    clsBolsa janela(&mCon);
    QVERIFY(mCon.Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=102")));
    QVERIFY(!janela.MatchTransfusao(emTexto(FixtureBolsas::hoje), QStringLiteral("201"), 0));
    QCOMPARE(recusa(), janela.msgErro());
    QCOMPARE(mCon.scalar(QStringLiteral("SELECT DESTINO FROM BOLSA_MOVIMENTO WHERE CODIGO=102")).toInt(), 3);
}

QTEST_GUILESS_MAIN(tst_SaidaDaBolsa)
#include "tst_SaidaDaBolsa.moc"
