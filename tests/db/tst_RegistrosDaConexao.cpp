/*
 * Runs rules kept inside a Firebird database by writing to copies of it through DbConnection and
 * reading back what was stored. Each of the three tests takes its rows from its _data slot. The
 * employee test shares one copy among its rows and gives each a new user, while the other two make
 * a fresh copy per row and load the two donations through isql before connecting. Refused writes
 * count as much as accepted ones: the tests look at the result of Execute, at the stored value or
 * bound, and in places at the text of lastError.
 */
#include "platform/db/DbConnection.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two donations collected as the system recorded: the first on 10/01/2024,
// the database's first collection, the other on 01/03/2024.
const char kDoacoes[] =
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'UM');\n"
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR');\n"
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO) "
    "VALUES (1, 1, 1, '2024-01-10', 'Encerrada', 'VO - Voluntário', 0, 21);\n"
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO) "
    "VALUES (2, 1, 2, '2024-03-01', 'Encerrada', 'VO - Voluntário', 0, 21);\n"
    "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) VALUES (1, 5, 1, '2024-01-10 09:00:00');\n"
    "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) VALUES (1, 5, 2, '2024-03-01 09:00:00');\n"
    "COMMIT;\n";

// A QString, as it serves both as the login the connection is opened with and as the user name
// expected in the log.
const QString kEstacoes = QString::fromLatin1(TestEnv::usuarioEstacoes);

} // namespace

/** Who wrote what is the database's to say: a user's employee, once set,
 *  never changes; each log records the connection's user, address and
 *  process whatever its writer says; the release cut-off's bound, the day
 *  before the first collection or conference recorded, never rises, by
 *  any path. */
class tst_RegistrosDaConexao : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, so the two must be
    // renamed together: without its rows, QFETCH finds no columns to read.
    void funcionarioDoUsuario_data();
    void funcionarioDoUsuario();
    void conexaoNoRegistro_data();
    void conexaoNoRegistro();
    void limiteNaoSobe_data();
    void limiteNaoSobe();

private:
    // Lives as long as the test object, so the copy made by the first row of funcionarioDoUsuario
    // is still there for the later rows.
    QTemporaryDir mDir;
};

// Null and zero both count as having no employee when they are the old value, so either may become
// 7. Once it is 7, only 7 is accepted again; 8, null and zero are all refused.
void tst_RegistrosDaConexao::funcionarioDoUsuario_data()
{
    QTest::addColumn<QVariant>("antes");
    QTest::addColumn<QVariant>("depois");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("ligado a quem não tinha") << QVariant() << QVariant(7) << true;
    QTest::newRow("ligado a quem tinha zero") << QVariant(0) << QVariant(7) << true;
    QTest::newRow("o mesmo de novo") << QVariant(7) << QVariant(7) << true;
    QTest::newRow("outro funcionário") << QVariant(7) << QVariant(8) << false;
    QTest::newRow("sem funcionário") << QVariant(7) << QVariant() << false;
    QTest::newRow("zero") << QVariant(7) << QVariant(0) << false;
}

void tst_RegistrosDaConexao::funcionarioDoUsuario()
{
    QFETCH(QVariant, antes);
    QFETCH(QVariant, depois);
    QFETCH(bool, aceito);
    // Static, so the database is copied once, on the first row; later rows find the users of the
    // earlier ones in it.
    static const QString kq = TestEnv::copyDatabase(QStringLiteral("Kq.fdb"), mDir.path());
    // Incremented before use, so the six rows create users 101 to 106, with logins u101 to u106.
    // Those codes must be free in the copied database, or the INSERT fails before the rule is
    // reached.
    static int codigo = 100;
    ++codigo;
    DbConnection db;
    QVERIFY2(db.open(TestEnv::embedded(kq)), qPrintable(db.lastError()));
    QVERIFY2(db.Execute(QStringLiteral("INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                       "VALUES (?, ?, 'TESTE', CAST(? AS INTEGER), 'Inativo')"),
                        {codigo, QStringLiteral("u%1").arg(codigo), antes}),
             qPrintable(db.lastError()));
    const bool feito = db.Execute(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO = CAST(? AS INTEGER) WHERE CODIGO = ?"),
                                  {depois, codigo});
    // Fails both when a valid change is refused and when a forbidden one goes through. The message
    // checked next can name employee 7 outright because every refused row starts from 7; a refused
    // row with another starting value would need its own text.
    QVERIFY2(feito == aceito, qPrintable(db.lastError()));
    if (!aceito)
        QVERIFY2(db.lastError().contains(QStringLiteral("é do funcionário 7, e o funcionário de um usuário não se "
                                                        "altera: para outro funcionário, crie um usuário novo")),
                 qPrintable(db.lastError()));
    const QVariant guardado = db.scalar(QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO = ?"), {codigo});
    const QVariant esperado = aceito ? depois : antes;
    // Null is compared apart from the number because a null QVariant gives 0 in toInt(), and the
    // two would pass for equal. After a refusal the value expected is the old one, so an UPDATE
    // that reported failure yet changed the row is caught too.
    QCOMPARE(guardado.isNull(), esperado.isNull());
    QCOMPARE(guardado.toInt(), esperado.toInt());
}

void tst_RegistrosDaConexao::conexaoNoRegistro_data()
{
    QTest::addColumn<bool>("servidor");
    QTest::addColumn<QString>("escrita"); // as the desks' user, unless it says "dono:"
    QTest::addColumn<QString>("leitura"); // the log's row just written
    QTest::addColumn<QString>("usuario");
    // The connection columns are filled with false values on purpose: the row read back must hold
    // the real user, not 'OUTRO'. HISTORICO 3 is not among the donations loaded, which use 1, so
    // the reading finds this row alone.
    const QString historico = QStringLiteral(
        "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, CONEXAO_USUARIO, CONEXAO_ENDERECO, "
        "CONEXAO_PROCESSO) VALUES (3, 5, 2, 'OUTRO', '10.9.9.9', 'escrito')");
    const QString lidoHistorico = QStringLiteral(
        "SELECT CONEXAO_USUARIO, CONEXAO_ENDERECO, CONEXAO_PROCESSO FROM HISTORICO_DOACAO WHERE HISTORICO = 3");
    // Writes to one table and is read from another: the log row in CORTE_LIBERACAO_ALTERACAO must
    // come from the database itself, and ORIGEM 'escrito' is what finds it. The date moves back a
    // day, a direction the bound does not forbid.
    const QString corte = QStringLiteral(
        "UPDATE CORTE_LIBERACAO SET DATA = DATA - 1, USUARIO = 1, USUARIO_NOME = 'admin', ORIGEM = 'escrito'");
    const QString lidoCorte = QStringLiteral(
        "SELECT CONEXAO_USUARIO, CONEXAO_ENDERECO, CONEXAO_PROCESSO FROM CORTE_LIBERACAO_ALTERACAO "
        "WHERE ORIGEM = 'escrito'");
    const QString valor = QStringLiteral(
        "dono:INSERT INTO ATUALIZACAO_VALOR_ALTERADO (PASSO, TABELA, COLUNA, CHAVE, ANTES, DEPOIS, CONEXAO_USUARIO) "
        "VALUES ('999-teste.sql', 'DOACAO', 'FASE', 1, 'a', 'b', 'OUTRO')");
    const QString lidoValor = QStringLiteral(
        "SELECT CONEXAO_USUARIO, CONEXAO_ENDERECO, CONEXAO_PROCESSO FROM ATUALIZACAO_VALOR_ALTERADO "
        "WHERE PASSO = '999-teste.sql'");
    QTest::newRow("histórico, no servidor") << true << historico << lidoHistorico << kEstacoes;
    QTest::newRow("data de corte, no servidor") << true << corte << lidoCorte << kEstacoes;
    QTest::newRow("valor da atualização, no servidor") << true << valor << lidoValor << "SYSDBA";
    QTest::newRow("histórico, neste computador") << false << historico << lidoHistorico << kEstacoes;
}

void tst_RegistrosDaConexao::conexaoNoRegistro()
{
    QFETCH(bool, servidor);
    QFETCH(QString, escrita);
    QFETCH(QString, leitura);
    QFETCH(QString, usuario);
    // Declared before the connection, as is the local folder, so that db is destroyed first, ahead
    // of the server and the folder holding its file.
    TestEnv::ServidorFirebird firebird;
    QTemporaryDir local;
    QString pasta = local.path();
    if (servidor) {
        // Comes before pasta() and host() are used; the database is then copied into the server's
        // own folder instead of the local one.
        ZELBO_INICIA_SERVIDOR(firebird);
        pasta = firebird.pasta();
    }
    const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta);
    const QString falha = TestEnv::isql(arquivo, kDoacoes);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    const bool dono = escrita.startsWith(QLatin1String("dono:"));
    DbConnectParams p = servidor ? TestEnv::ServidorFirebird::conexao(firebird.host(), arquivo)
                                 : TestEnv::embedded(arquivo);
    // The owner's rows keep the user the parameters came with, which the data expects to be
    // SYSDBA.
    if (!dono)
        p.user = kEstacoes;
    DbConnection db;
    QVERIFY2(db.open(p), qPrintable(db.lastError()));
    // Skips the five characters of "dono:", a mark for this test and not part of the SQL.
    QVERIFY2(db.Execute(escrita.mid(dono ? 5 : 0)), qPrintable(db.lastError()));
    const QStringList linhas = TestEnv::linhas(db, leitura);
    // Exactly one row: none would mean the write was not logged, and two that it was logged twice.
    QCOMPARE(linhas.size(), 1);
    const QStringList valores = linhas.first().split(QLatin1Char('|'));
    QCOMPARE(valores.value(0), usuario);
    if (!servidor) {
        // The embedded engine has no client: neither address nor process.
        QCOMPARE(valores.mid(1), (QStringList{QStringLiteral("<nulo>"), QStringLiteral("<nulo>")}));
        return;
    }
    // Only the start is compared, since what follows the slash is the client's port, which changes
    // from one connection to the next.
    QVERIFY2(valores.value(1).startsWith(QLatin1String("127.0.0.1/")), qPrintable(valores.value(1)));
    const QString processo = QStringLiteral("%1 (processo %2)")
                                 .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                                 .arg(QCoreApplication::applicationPid());
    // Compares the end only, so a folder before the program's name does not matter. For a program
    // named tst_x running as process 4321, the text must end in "tst_x (processo 4321)".
    QVERIFY2(valores.value(2).endsWith(processo), qPrintable(valores.value(2) + QStringLiteral(" / ") + processo));
}

void tst_RegistrosDaConexao::limiteNaoSobe_data()
{
    QTest::addColumn<bool>("dono");       // the write as the owner (else as the desks' user)
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("aceita");      // whether the write itself holds
    QTest::addColumn<QDate>("limite");     // the cut-off's bound after it
    // The day before the first collection, 10/01/2024. With that collection deleted or re-dated to
    // June, the earliest left is 01/03/2024, and a bound worked out afresh would rise to
    // 29/02/2024; these rows expect it to stay at 09/01.
    const QDate vespera(2024, 1, 9);
    QTest::newRow("primeira coleta apagada pelo dono")
        << true << "DELETE FROM HISTORICO_DOACAO WHERE DOACAO = 1" << true << vespera;
    QTest::newRow("primeira coleta re-datada pelo dono")
        << true << "UPDATE HISTORICO_DOACAO SET DATA = '2024-06-01' WHERE DOACAO = 1" << true << vespera;
    QTest::newRow("primeira coleta apagada na estação")
        << false << "DELETE FROM HISTORICO_DOACAO WHERE DOACAO = 1" << false << vespera;
    QTest::newRow("primeira coleta re-datada na estação")
        << false << "UPDATE HISTORICO_DOACAO SET DATA = '2024-06-01' WHERE DOACAO = 1" << false << vespera;
    QTest::newRow("data guardada apagada pelo dono") << true << "DELETE FROM CORTE_LIBERACAO_INICIO" << false
                                                    << vespera;
    QTest::newRow("data guardada adiantada pelo dono")
        << true << "UPDATE CORTE_LIBERACAO_INICIO SET DATA = '2024-06-01'" << false << vespera;
    // An import carries its dates; a desk's history is dated by the server.
    QTest::newRow("coleta anterior importada")
        << true << "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) "
                   "VALUES (8, 5, 2, '2023-12-01 10:00:00')"
        << true << QDate(2023, 11, 30);
    // The same INSERT as the row above, also accepted, but from a desk the given date of
    // 01/12/2023 does not count, so the bound stays where it was instead of falling to 30/11/2023.
    QTest::newRow("coleta anterior dada na estação")
        << false << "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) "
                    "VALUES (8, 5, 2, '2023-12-01 10:00:00')"
        << true << vespera;
}

void tst_RegistrosDaConexao::limiteNaoSobe()
{
    QFETCH(bool, dono);
    QFETCH(QString, sql);
    QFETCH(bool, aceita);
    QFETCH(QDate, limite);
    QTemporaryDir pasta;
    const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path());
    const QString falha = TestEnv::isql(arquivo, kDoacoes);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));

    DbConnection db;
    QVERIFY2(db.open(dono ? TestEnv::dono(arquivo) : TestEnv::embedded(arquivo)), qPrintable(db.lastError()));
    QCOMPARE(db.Execute(sql), aceita);
    // Closed before the next connection opens, so the bound is read from what the database kept,
    // not from within the writer's session.
    db.close();

    // The administrator's change of the cut-off, as the program writes it:
    // never past the bound.
    DbConnection estacao;
    QVERIFY2(estacao.open(TestEnv::embedded(arquivo)), qPrintable(estacao.lastError()));
    // Checked for refused writes as well: a failed DELETE or UPDATE must leave the bound
    // untouched.
    QCOMPARE(estacao.scalar(QStringLiteral("SELECT CORTE_LIBERACAO_LIMITE() FROM RDB$DATABASE")).toDate(), limite);
    const QString corte = QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA = ?, USUARIO = 1, USUARIO_NOME = 'admin', "
                                         "ORIGEM = 'teste' WHERE CODIGO = 1");
    // The bound itself is a valid date and the day after is not. With a bound of 09/01/2024,
    // 10/01/2024 is refused with a message naming 09/01/2024, and then 09/01/2024 is accepted on
    // the same connection.
    QVERIFY(!estacao.Execute(corte, {limite.addDays(1)}));
    QVERIFY2(estacao.lastError().contains(QStringLiteral("não pode ser posterior a ")
                                          + limite.toString(QStringLiteral("dd/MM/yyyy"))),
             qPrintable(estacao.lastError()));
    QVERIFY2(estacao.Execute(corte, {limite}), qPrintable(estacao.lastError()));
}

// Creates a QCoreApplication without a GUI, which applicationFilePath() needs. The .moc is
// included after it because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(tst_RegistrosDaConexao)
#include "tst_RegistrosDaConexao.moc"
