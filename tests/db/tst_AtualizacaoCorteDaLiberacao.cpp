#include "platform/db/DbConnection.h"
#include "tests/db/PassoDaLiberacao.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPasso = QStringLiteral("027-corte-da-liberacao.sql");

// Three closed, signed-off donations whose components lack the release
// checks: A, collected as the system recorded on 10/01/2024 (the first
// collection of this database); B dated 05/01/2024 and C 01/03/2024,
// typed without a collection the system recorded (as a site loads its
// years before the program).
const char *const kDoacoes[] = {
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'UM')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'DOIS')",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (1, 1, 1, '2024-01-10', 'Encerrada', 'VO - Voluntário', 0, 21, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (2, 1, 2, '2024-01-05', 'Encerrada', 'VO - Voluntário', 0, 21, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (3, 1, 3, '2024-03-01', 'Encerrada', 'VO - Voluntário', 0, 21, 5, 6)",
    "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) VALUES (1, 5, 1, '2024-01-10 09:00:00')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO) VALUES (101, 1, 2, '2099-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO) VALUES (201, 2, 2, '2099-01-01')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO) VALUES (301, 3, 2, '2099-01-01')",
};

} // namespace

/** The step that makes the release cut-off the site's: db/upgrade --ini
 *  carries the INI's DataCorteLiberacao into the database once, never later
 *  than the day before the first collection or serology conference the
 *  database recorded nor than yesterday, and says what it carried and how
 *  many components in stock it lets out by the value the workstations used
 *  and by the one carried. */
class tst_AtualizacaoCorteDaLiberacao : public QObject
{
    Q_OBJECT
private slots:
    void carregaDoIni_data();
    void carregaDoIni();
    void umaVezSo();
};

void tst_AtualizacaoCorteDaLiberacao::carregaDoIni_data()
{
    QTest::addColumn<QString>("chave");   // the INI's line; "-" for no --ini
    QTest::addColumn<QDate>("levada");
    QTest::addColumn<QString>("dita");    // what the run says of where it came from
    QTest::addColumn<QString>("poupados"); // spared before, and now
    QTest::newRow("INI de 2099, limitado pela primeira coleta")
        << "datacorteliberacao = 2099-12-31" << QDate(2024, 1, 9)
        << "levada de DataCorteLiberacao do INI %1, 31/12/2099, limitada a 09/01/2024" << "3 antes, 1 agora";
    QTest::newRow("INI anterior à primeira coleta") << "DataCorteLiberacao=2024-01-06" << QDate(2024, 1, 6)
                                                   << "levada de DataCorteLiberacao do INI %1, 06/01/2024. "
                                                   << "1 antes, 1 agora";
    QTest::newRow("INI sem a chave") << "DelTemp=Sim" << QDate(2017, 9, 26)
                                     << "levada do valor padrão do programa, 26/09/2017 (o INI %1 não tem "
                                        "DataCorteLiberacao). "
                                     << "0 antes, 0 agora";
    QTest::newRow("chave que não é data") << "DataCorteLiberacao=01/03/2019" << QDate(2017, 9, 26)
                                          << "(DataCorteLiberacao=01/03/2019 no INI %1 não é uma data aaaa-mm-dd"
                                          << "0 antes, 0 agora";
    QTest::newRow("sem --ini") << "-" << QDate(2017, 9, 26)
                               << "levada do valor padrão do programa, 26/09/2017 (o db/upgrade não recebeu o INI"
                               << "0 antes, 0 agora";
}

void tst_AtualizacaoCorteDaLiberacao::carregaDoIni()
{
    QFETCH(QString, chave);
    QFETCH(QDate, levada);
    QFETCH(QString, dita);
    QFETCH(QString, poupados);
    QTemporaryDir pasta;
    const QString caminho = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path());
    const QString falha = TestEnv::isql(caminho, semPassoDaLiberacao());
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    DbConnection db;
    QVERIFY(db.open(TestEnv::dono(caminho)));
    for (const char *sql : kDoacoes)
        QVERIFY2(db.Execute(QString::fromUtf8(sql)), qPrintable(QString::fromUtf8(sql) + db.lastError()));
    db.close();

    const QString ini = pasta.filePath(QStringLiteral("Zelbo.ini"));
    TestEnv::writeFile(ini, "[File]\r\nVersion=1.0.2\r\n[Others]\r\nDelTemp=Sim\r\n" + chave.toUtf8() + "\r\n");
    QStringList argumentos{TestEnv::sourceDir() + QStringLiteral("/db/upgrade")};
    if (chave != QLatin1String("-"))
        argumentos << QStringLiteral("--ini") << ini;
    argumentos << pasta.path();
    QString saida;
    QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentos, &saida) == 0, qPrintable(saida));
    QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb: a data de corte da liberação passou a ser do banco: ")
                            + levada.toString(QStringLiteral("dd/MM/yyyy"))),
             qPrintable(saida));
    QVERIFY2(saida.contains(dita.contains(QLatin1String("%1")) ? dita.arg(ini) : dita), qPrintable(saida));
    QVERIFY2(saida.contains(QStringLiteral("exame não realizado: ") + poupados), qPrintable(saida));

    QVERIFY(db.open(TestEnv::dono(caminho)));
    QCOMPARE(db.scalar(QStringLiteral("SELECT DATA FROM CORTE_LIBERACAO")).toDate(), levada);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CORTE_LIBERACAO_ALTERACAO")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT DEPOIS FROM ATUALIZACAO_VALOR_ALTERADO WHERE PASSO=? "
                                      "AND TABELA='CORTE_LIBERACAO'"),
                       {kPasso})
                 .toString(),
             levada.toString(Qt::ISODate));
}

/** Carried once: a later run, with another INI, or the step run again
 *  after a cut, leaves the site's value as it is. */
void tst_AtualizacaoCorteDaLiberacao::umaVezSo()
{
    QTemporaryDir pasta;
    const QString caminho = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path());
    const QString falha = TestEnv::isql(caminho, semPassoDaLiberacao());
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    const QString ini = pasta.filePath(QStringLiteral("Zelbo.ini"));
    const QString upgrade = TestEnv::sourceDir() + QStringLiteral("/db/upgrade");
    TestEnv::writeFile(ini, "[Others]\r\nDataCorteLiberacao=2016-05-01\r\n");
    QString saida;
    QVERIFY2(TestEnv::run(QStringLiteral("bash"), {upgrade, QStringLiteral("--ini"), ini, pasta.path()}, &saida) == 0,
             qPrintable(saida));
    TestEnv::writeFile(ini, "[Others]\r\nDataCorteLiberacao=2015-01-01\r\n");
    QVERIFY2(TestEnv::run(QStringLiteral("bash"), {upgrade, QStringLiteral("--ini"), ini, pasta.path()}, &saida) == 0,
             qPrintable(saida));
    QVERIFY2(!saida.contains(QStringLiteral("data de corte")), qPrintable(saida));
    // The step again, as after a cut between its carry and its record.
    QVERIFY(TestEnv::isql(caminho, "DELETE FROM ATUALIZACAO_BANCO WHERE NOME = '027-corte-da-liberacao.sql';\nCOMMIT;\n")
                .isEmpty());
    QVERIFY2(TestEnv::run(QStringLiteral("bash"), {upgrade, QStringLiteral("--ini"), ini, pasta.path()}, &saida) == 0,
             qPrintable(saida));
    QVERIFY2(saida.contains(kPasso), qPrintable(saida));
    QVERIFY2(!saida.contains(QStringLiteral("data de corte")), qPrintable(saida));
    DbConnection db;
    QVERIFY(db.open(TestEnv::dono(caminho)));
    QCOMPARE(db.scalar(QStringLiteral("SELECT DATA FROM CORTE_LIBERACAO")).toDate(), QDate(2016, 5, 1));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CORTE_LIBERACAO_ALTERACAO")).toInt(), 1);
    // An INI that cannot be read stops the run before any step.
    QVERIFY(TestEnv::run(QStringLiteral("bash"),
                         {upgrade, QStringLiteral("--ini"), pasta.filePath(QStringLiteral("nenhum.ini")), pasta.path()},
                         &saida)
            != 0);
    QVERIFY2(saida.contains(QStringLiteral("não foi possível ler o INI")), qPrintable(saida));
}

QTEST_MAIN(tst_AtualizacaoCorteDaLiberacao)
#include "tst_AtualizacaoCorteDaLiberacao.moc"
