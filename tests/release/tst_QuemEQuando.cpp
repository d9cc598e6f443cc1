#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "tests/release/FixtureBolsas.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

/** Who and when, as the database knows them: the dates that record a step
 *  are the server's when a desk writes them (the owner's imports keep
 *  theirs), the release cut-off's record names who each change names, and
 *  an exam's date "required from" only moves earlier while it is marked,
 *  each move recorded. Each write is a desk's (the desks' database user),
 *  committed, and read back as the owner. */
class tst_QuemEQuando : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void datasDoServidor_data();
    void datasDoServidor();
    void corteSemQuemAltera();
    void exigidoDesde();
    void marcaNoInicioDaTransacao_data();
    void marcaNoInicioDaTransacao();

private:
    /** Runs sql in a transaction of its own through conexao: true when it
     *  committed; else false with the refusal in erro. */
    static bool grava(DbConnection &conexao, const QString &sql, QString *erro);
    /** The same for several statements in one transaction. */
    static bool grava(DbConnection &conexao, const QStringList &sqls, QString *erro);
    QString peloDono(const QString &sql) { return TestEnv::linhas(mDono, sql).join(QLatin1Char('\n')); }

    QTemporaryDir mDir;
    DbConnection mEstacao;
    DbConnection mDono;
};

void tst_QuemEQuando::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mEstacao, mDir.path()));
    QVERIFY(mDono.open(TestEnv::dono(mEstacao.params().path)));
    QCOMPARE(mEstacao.scalar(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).toString().trimmed(),
             QString::fromLatin1(TestEnv::usuarioEstacoes));
}

void tst_QuemEQuando::cleanupTestCase()
{
    mDono.close();
    mEstacao.close();
}

bool tst_QuemEQuando::grava(DbConnection &conexao, const QString &sql, QString *erro)
{
    return grava(conexao, QStringList{sql}, erro);
}

bool tst_QuemEQuando::grava(DbConnection &conexao, const QStringList &sqls, QString *erro)
{
    erro->clear();
    if (!conexao.BeginTrans()) {
        *erro = conexao.lastError();
        return false;
    }
    for (const QString &sql : sqls)
        if (!conexao.Execute(sql)) {
            *erro = ErroBanco::paraUsuario(conexao.lastError());
            conexao.RollbackTrans();
            return false;
        }
    if (!conexao.CommitTrans()) {
        *erro = conexao.lastError();
        return false;
    }
    return true;
}

void tst_QuemEQuando::datasDoServidor_data()
{
    QTest::addColumn<bool>("dono");       // written by the owner (an import); else by a desk
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("leitura"); // the date written, read back
    QTest::addColumn<QString>("data");    // what it holds; "hoje": the server's day
    const QString historico = QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) "
                                             "VALUES (%1, 6, 2, '%2')");
    const QString leHistorico = QStringLiteral("SELECT CAST(MAX(DATA) AS DATE) FROM HISTORICO_DOACAO WHERE DOACAO=2 "
                                               "AND HISTORICO=%1");
    QTest::newRow("conferência da sorologia em 2030")
        << false << historico.arg(QStringLiteral("9"), QStringLiteral("2030-01-01 10:00")) << leHistorico.arg(9) << "hoje";
    QTest::newRow("coleta em 2001") << false << historico.arg(QStringLiteral("1"), QStringLiteral("2001-01-01 10:00"))
                                    << leHistorico.arg(1) << "hoje";
    QTest::newRow("recepção importada em 2001")
        << true << historico.arg(QStringLiteral("2"), QStringLiteral("2001-01-01 10:00")) << leHistorico.arg(2)
        << "2001-01-01";
    const QString leConferencias = QStringLiteral("SELECT DATA_CONFERENCIA1 || ' ' || DATA_CONFERENCIA2 FROM "
                                                  "BOLSA_ESTOQUE WHERE CODIGO=%1");
    QTest::newRow("conferências da liberação em 2030")
        << false
        << QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=5, DATA_CONFERENCIA1='2030-01-01', CONFERENCIA2=6, "
                          "DATA_CONFERENCIA2='2030-01-02' WHERE CODIGO=201")
        << leConferencias.arg(201) << "hoje hoje";
    QTest::newRow("data da conferência levada a 2001")
        << false << QStringLiteral("UPDATE BOLSA_ESTOQUE SET DATA_CONFERENCIA1='2001-01-01' WHERE CODIGO=301")
        << QStringLiteral("SELECT DATA_CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=301") << "hoje";
    QTest::newRow("componente importado com as conferências de 2001")
        << true
        << QStringLiteral("UPDATE BOLSA_ESTOQUE SET DATA_CONFERENCIA1='2001-01-01', DATA_CONFERENCIA2='2001-01-02' "
                          "WHERE CODIGO=901")
        << leConferencias.arg(901) << "2001-01-01 2001-01-02";
}

// A sign-off's history, a collection's, the release checks: dated by the
// server when a desk writes them, whatever date it gives; an early history
// thus no longer moves the release cut-off either.
void tst_QuemEQuando::datasDoServidor()
{
    QFETCH(bool, dono);
    QFETCH(QString, sql);
    QFETCH(QString, leitura);
    QFETCH(QString, data);
    const QString corte = peloDono(QStringLiteral("SELECT DATA FROM CORTE_LIBERACAO"));
    QString erro;
    QVERIFY2(grava(dono ? mDono : mEstacao, sql, &erro), qPrintable(erro));
    const QString hoje = peloDono(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE"));
    QCOMPARE(peloDono(leitura), QString(data).replace(QStringLiteral("hoje"), hoje));
    if (!dono)
        QCOMPARE(peloDono(QStringLiteral("SELECT DATA FROM CORTE_LIBERACAO")), corte);
}

// A change of the release cut-off that names nobody is refused: the row
// keeps no author for it to be recorded under.
void tst_QuemEQuando::corteSemQuemAltera()
{
    QString erro;
    QVERIFY2(grava(mEstacao,
                   QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA=DATA-1, USUARIO=1, USUARIO_NOME='admin', "
                                  "ORIGEM='Parâmetros > Configurações Gerais' WHERE CODIGO=1"),
                   &erro),
             qPrintable(erro));
    const QString registro = QStringLiteral("SELECT ANTES, DEPOIS, USUARIO_NOME, TRIM(CONEXAO_USUARIO) FROM "
                                            "CORTE_LIBERACAO_ALTERACAO ORDER BY CODIGO DESC ROWS 1");
    const QString depoisDoAdmin = peloDono(registro);
    QVERIFY2(depoisDoAdmin.endsWith(QStringLiteral("|admin|") + QString::fromLatin1(TestEnv::usuarioEstacoes)),
             qPrintable(depoisDoAdmin));
    QCOMPARE(peloDono(QStringLiteral("SELECT USUARIO, USUARIO_NOME, FUNCIONARIO, ORIGEM FROM CORTE_LIBERACAO")),
             QStringLiteral("<nulo>|<nulo>|<nulo>|<nulo>"));
    const QString corte = peloDono(QStringLiteral("SELECT DATA FROM CORTE_LIBERACAO"));
    QVERIFY(!grava(mEstacao, QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA=DATA-1 WHERE CODIGO=1"), &erro));
    QCOMPARE(erro, QStringLiteral("A data de corte da liberação só é alterada com o registro de quem a altera e por onde "
                                  "(USUARIO_NOME e ORIGEM)."));
    QCOMPARE(peloDono(QStringLiteral("SELECT DATA FROM CORTE_LIBERACAO")), corte);
    QCOMPARE(peloDono(registro), depoisDoAdmin);
}

// While an exam is marked, the date from which it is required only moves
// earlier (or to every donation); a later one comes only with the mark
// newly set. Each move is recorded with the connection that made it, a
// record the desks may not touch.
void tst_QuemEQuando::exigidoDesde()
{
    const int exame = 8; // active, not marked
    const QString nome = peloDono(QStringLiteral("SELECT TRIM(DESCRICAO) FROM EXAME WHERE CODIGO=%1").arg(exame));
    QCOMPARE(peloDono(QStringLiteral("SELECT COALESCE(BLOQUEIA_CARTEIRA, 0) FROM EXAME WHERE CODIGO=%1").arg(exame)),
             QStringLiteral("0"));
    const QString data = QStringLiteral("UPDATE EXAME SET EXIGIDO_DESDE=%1 WHERE CODIGO=%2");
    const auto move = [&](const QString &desde) { return data.arg(desde).arg(exame); };
    const QString recusa = QStringLiteral("O exame %1 é exigido %2: enquanto ele está marcado \"Resultado "
                                          "positivo/alterado bloqueia a emissão\", essa data só passa a ser anterior, "
                                          "nunca %3, que dispensaria dele doações que ele já julga.");
    const QString hoje = peloDono(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE"));
    const QString hojeTexto = QDate::fromString(hoje, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
    QString erro;
    // Marked anew, from a date.
    QVERIFY2(grava(mEstacao,
                   QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1, EXIGIDO_DESDE='2024-01-01' WHERE CODIGO=%1")
                       .arg(exame),
                   &erro),
             qPrintable(erro));
    // Made "required from today", sparing the donations before it.
    QVERIFY(!grava(mEstacao, move(QStringLiteral("CURRENT_DATE")), &erro));
    QCOMPARE(erro, recusa.arg(nome, QStringLiteral("nas doações de 01/01/2024 em diante"), hojeTexto));
    QVERIFY2(grava(mEstacao, move(QStringLiteral("'2023-06-01'")), &erro), qPrintable(erro));
    QVERIFY2(grava(mEstacao, move(QStringLiteral("NULL")), &erro), qPrintable(erro));
    QVERIFY(!grava(mEstacao, move(QStringLiteral("'2023-06-01'")), &erro));
    QCOMPARE(erro, recusa.arg(nome, QStringLiteral("em todas as doações"), QStringLiteral("01/06/2023")));
    QCOMPARE(peloDono(QStringLiteral("SELECT EXIGIDO_DESDE FROM EXAME WHERE CODIGO=%1").arg(exame)),
             QStringLiteral("<nulo>"));
    const QString estacao = QString::fromLatin1(TestEnv::usuarioEstacoes);
    QCOMPARE(peloDono(QStringLiteral("SELECT ANTES, DEPOIS, MARCADO_ANTES, MARCADO, TRIM(CONEXAO_USUARIO), "
                                     "CAST(DATA AS DATE) FROM EXAME_EXIGIDO_ALTERACAO WHERE EXAME=%1 ORDER BY CODIGO")
                          .arg(exame)),
             QStringList({QStringLiteral("<nulo>|2024-01-01|0|1|%1|%2"), QStringLiteral("2024-01-01|2023-06-01|1|1|%1|%2"),
                          QStringLiteral("2023-06-01|<nulo>|1|1|%1|%2")})
                 .join(QLatin1Char('\n'))
                 .arg(estacao, hoje));
    QVERIFY(!grava(mEstacao, QStringLiteral("DELETE FROM EXAME_EXIGIDO_ALTERACAO"), &erro));
    QCOMPARE(erro, QStringLiteral("no permission for DELETE access to TABLE EXAME_EXIGIDO_ALTERACAO"));
    QVERIFY(!grava(mDono, QStringLiteral("DELETE FROM EXAME_EXIGIDO_ALTERACAO"), &erro));
    QCOMPARE(erro, QStringLiteral("O registro das datas desde as quais os exames são exigidos não se altera nem se apaga."));
    // Unmarked, it holds nothing: its date goes as it is moved.
    QVERIFY2(grava(mEstacao,
                   QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0, EXIGIDO_DESDE=CURRENT_DATE WHERE CODIGO=%1")
                       .arg(exame),
                   &erro),
             qPrintable(erro));
}

void tst_QuemEQuando::marcaNoInicioDaTransacao_data()
{
    QTest::addColumn<QStringList>("sqls"); // one transaction of a desk on exam 7, marked from 01/01/2024
    QTest::addColumn<bool>("recusada");
    QTest::addColumn<QStringList>("registro"); // the record's rows it adds: before, after, marks before and after
    const QString desmarca = QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0%1 WHERE CODIGO=7");
    const QString marca = QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1%1 WHERE CODIGO=7");
    const QString hoje = QStringLiteral(", EXIGIDO_DESDE=CURRENT_DATE");
    QTest::newRow("desmarcado adiado e marcado de novo")
        << QStringList{desmarca.arg(hoje), marca.arg(QString())} << true << QStringList();
    QTest::newRow("desmarcado e marcado de novo adiado")
        << QStringList{desmarca.arg(QString()), marca.arg(hoje)} << true << QStringList();
    QTest::newRow("desmarcado e marcado de novo na mesma data")
        << QStringList{desmarca.arg(QString()), marca.arg(QString())} << false
        << QStringList{QStringLiteral("2024-01-01|2024-01-01|1|0"), QStringLiteral("2024-01-01|2024-01-01|0|1")};
    QTest::newRow("desmarcado e marcado de novo antes")
        << QStringList{desmarca.arg(QString()), marca.arg(QStringLiteral(", EXIGIDO_DESDE='2023-01-01'"))} << false
        << QStringList{QStringLiteral("2024-01-01|2024-01-01|1|0"), QStringLiteral("2024-01-01|2023-01-01|0|1")};
}

// "Marked" is the exam as the transaction found it: marked then and marked
// after, its date only moves earlier, however the transaction unmarks and
// marks it meanwhile. Every change of the mark is recorded beside the
// date's.
void tst_QuemEQuando::marcaNoInicioDaTransacao()
{
    QFETCH(QStringList, sqls);
    QFETCH(bool, recusada);
    QFETCH(QStringList, registro);
    QString erro;
    // Marked from 01/01/2024, as the register leaves it: unmarked in one
    // save, marked from that date in another.
    QVERIFY2(grava(mEstacao, QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0, EXIGIDO_DESDE='2024-01-01' WHERE "
                                            "CODIGO=7"),
                   &erro),
             qPrintable(erro));
    QVERIFY2(grava(mEstacao, QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=7"), &erro),
             qPrintable(erro));
    // The mark given back alone is recorded too, the date as it stands.
    QCOMPARE(peloDono(QStringLiteral("SELECT ANTES, DEPOIS, MARCADO_ANTES, MARCADO FROM EXAME_EXIGIDO_ALTERACAO "
                                     "WHERE EXAME=7 ORDER BY CODIGO DESC ROWS 1")),
             QStringLiteral("2024-01-01|2024-01-01|0|1"));
    const QString ultimo = peloDono(QStringLiteral("SELECT MAX(CODIGO) FROM EXAME_EXIGIDO_ALTERACAO"));
    const bool gravou = grava(mEstacao, sqls, &erro);
    QCOMPARE(!gravou, recusada);
    if (recusada)
        QVERIFY2(erro.contains(QStringLiteral("essa data só passa a ser anterior")), qPrintable(erro));
    QCOMPARE(peloDono(QStringLiteral("SELECT ANTES, DEPOIS, MARCADO_ANTES, MARCADO FROM EXAME_EXIGIDO_ALTERACAO "
                                     "WHERE EXAME=7 AND CODIGO>%1 ORDER BY CODIGO")
                          .arg(ultimo)),
             registro.join(QLatin1Char('\n')));
    QCOMPARE(peloDono(QStringLiteral("SELECT COALESCE(BLOQUEIA_CARTEIRA, 0) FROM EXAME WHERE CODIGO=7")),
             QStringLiteral("1"));
    if (recusada)
        QCOMPARE(peloDono(QStringLiteral("SELECT EXIGIDO_DESDE FROM EXAME WHERE CODIGO=7")),
                 QStringLiteral("2024-01-01"));
}

QTEST_GUILESS_MAIN(tst_QuemEQuando)
#include "tst_QuemEQuando.moc"
