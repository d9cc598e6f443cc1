#include "platform/db/DbConnection.h"
#include "session/Funcoes.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kEstacoes = QString::fromLatin1(TestEnv::usuarioEstacoes);

/** What the program does in each database, as a desk does it: each must
 *  work for the desks' user (the cut-off's change writes, through its
 *  trigger, a log the user may only read). */
const char *const kDoPrograma[][2] = {
    {"Zelbo.fdb", "SELECT COUNT(*) FROM DOACAO"},
    {"Zelbo.fdb", "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (50, 'PARA O TESTE')"},
    {"Zelbo.fdb", "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO) SELECT FIRST 1 1, 50, CODIGO FROM "
                  "DOACAO"},
    {"Zelbo.fdb", "UPDATE CORTE_LIBERACAO SET DATA = DATA - 1, USUARIO = 1, USUARIO_NOME = 'admin', "
                  "ORIGEM = 'teste'"},
    {"Zelbo.fdb", "SELECT GEN_ID(DOACAO_CODIGO_GEN, 1) FROM RDB$DATABASE"},
    {"Zelbo.fdb", "SELECT CORTE_LIBERACAO_LIMITE() FROM RDB$DATABASE"},
    {"Zelbo.fdb", "SELECT COUNT(*) FROM ESTOQUE_CONTAGEM"},
    {"Kq.fdb", "UPDATE USUARIO SET NOME = NOME WHERE CODIGO = 1"},
    {"Kq.fdb", "SELECT COUNT(*) FROM PERMISSAO"},
    {"ZelboFoto.fdb", "SELECT COUNT(*) FROM DOADOR"},
    {"KqCep.fdb", "SELECT COUNT(*) FROM LOGRADOURO"},
};

bool refusedForRights(const QString &erro)
{
    return erro.contains(QLatin1String("no permission"), Qt::CaseInsensitive)
           || erro.contains(QLatin1String("no privilege"), Qt::CaseInsensitive)
           || erro.contains(QLatin1String("no grant option"), Qt::CaseInsensitive);
}

} // namespace

/** The desks connect as a database user that owns nothing: db/create and
 *  db/upgrade give it, in each database, what the program does and nothing
 *  else, whatever the database holds (a site's own table included), a site
 *  made before gets it from db/upgrade, and through a server the user is
 *  made there with the password the site gives. */
class tst_UsuarioDasEstacoes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void oQueOProgramaFaz();
    void recusado_data();
    void recusado();
    void sitioAnterior();
    void outroNome_data();
    void outroNome();
    void noServidor();

private:
    /** Opens a copy's database as the desks' user; fails the test when it
     *  cannot. */
    static void abre(DbConnection &db, const QString &pasta, const QString &banco,
                     const QString &usuario = kEstacoes);
    /** Runs db/upgrade (or db/create) with args; answers what it said. */
    static QString roda(const QString &script, const QStringList &args, int esperado = 0);

    QTemporaryDir mDir;
};

void tst_UsuarioDasEstacoes::initTestCase()
{
    QVERIFY(mDir.isValid());
    TestEnv::copyAllDatabases(mDir.path());
}

void tst_UsuarioDasEstacoes::abre(DbConnection &db, const QString &pasta, const QString &banco, const QString &usuario)
{
    DbConnectParams p = TestEnv::embedded(pasta + QLatin1Char('/') + banco);
    p.user = usuario;
    QVERIFY2(db.open(p), qPrintable(db.lastError()));
}

QString tst_UsuarioDasEstacoes::roda(const QString &script, const QStringList &args, int esperado)
{
    QString saida;
    const int rc = TestEnv::run(QStringLiteral("bash"), QStringList{TestEnv::sourceDir() + QStringLiteral("/db/") + script} + args,
                                &saida);
    if (rc != esperado)
        return QStringLiteral("<código %1> ").arg(rc) + saida;
    return saida;
}

void tst_UsuarioDasEstacoes::oQueOProgramaFaz()
{
    for (const auto &[banco, sql] : kDoPrograma) {
        DbConnection db;
        abre(db, mDir.path(), QString::fromLatin1(banco));
        QVERIFY2(db.Execute(QString::fromUtf8(sql)), qPrintable(QString::fromUtf8(sql) + QLatin1Char(' ')
                                                                + db.lastError()));
    }
    DbConnection db;
    abre(db, mDir.path(), QStringLiteral("Zelbo.fdb"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CORTE_LIBERACAO_ALTERACAO WHERE ORIGEM = 'teste'")).toInt(),
             1);
}

void tst_UsuarioDasEstacoes::recusado_data()
{
    QTest::addColumn<QString>("banco");
    QTest::addColumn<QString>("sql");
    const QString zelbo = QStringLiteral("Zelbo.fdb");
    QTest::newRow("gatilho desligado") << zelbo << "ALTER TRIGGER CORTE_LIBERACAO_LIMITADA INACTIVE";
    QTest::newRow("gatilho apagado") << zelbo << "DROP TRIGGER CORTE_LIBERACAO_LIMITADA";
    QTest::newRow("regra tirada") << zelbo << "ALTER TABLE BOLSA_ESTOQUE DROP CONSTRAINT CK_BOLSA_ESTOQUE_CONFERENCIAS";
    QTest::newRow("coluna nova") << zelbo << "ALTER TABLE DOACAO ADD OUTRA INTEGER";
    QTest::newRow("tabela nova") << zelbo << "CREATE TABLE OUTRA (X INTEGER)";
    QTest::newRow("registro do corte apagado") << zelbo << "DELETE FROM CORTE_LIBERACAO_ALTERACAO";
    QTest::newRow("registro do corte alterado") << zelbo << "UPDATE CORTE_LIBERACAO_ALTERACAO SET DEPOIS = DEPOIS";
    QTest::newRow("registro do corte escrito")
        << zelbo << "INSERT INTO CORTE_LIBERACAO_ALTERACAO (DATA, DEPOIS) VALUES (CURRENT_TIMESTAMP, CURRENT_DATE)";
    QTest::newRow("registro do tipo do beneficiário apagado") << zelbo << "DELETE FROM RECEPTOR_TIPO_ALTERACAO";
    QTest::newRow("registro do tipo do beneficiário alterado")
        << zelbo << "UPDATE RECEPTOR_TIPO_ALTERACAO SET DEPOIS = DEPOIS";
    QTest::newRow("registro do tipo do beneficiário escrito")
        << zelbo << "INSERT INTO RECEPTOR_TIPO_ALTERACAO (DATA, RECEPTOR, TRANSACAO) VALUES (CURRENT_TIMESTAMP, 1, 1)";
    QTest::newRow("valores da atualização apagados") << zelbo << "DELETE FROM ATUALIZACAO_VALOR_ALTERADO";
    QTest::newRow("valores da atualização alterados") << zelbo << "UPDATE ATUALIZACAO_VALOR_ALTERADO SET ANTES = NULL";
    QTest::newRow("passo dado por feito")
        << zelbo << "INSERT INTO ATUALIZACAO_BANCO (NOME, DATA) VALUES ('999-x.sql', CURRENT_TIMESTAMP)";
    QTest::newRow("histórico apagado") << zelbo << "DELETE FROM HISTORICO_DOACAO";
    QTest::newRow("histórico re-datado") << zelbo << "UPDATE HISTORICO_DOACAO SET DATA = CURRENT_TIMESTAMP";
    QTest::newRow("início do corte apagado") << zelbo << "DELETE FROM CORTE_LIBERACAO_INICIO";
    QTest::newRow("contagem do estoque escrita")
        << zelbo << "INSERT INTO ESTOQUE_MUDANCA (COMPONENTE_SANGUINEO, VENCIMENTO, N) VALUES (1, CURRENT_DATE, 5)";
    QTest::newRow("tabela do sistema")
        << zelbo << "UPDATE RDB$TRIGGERS SET RDB$TRIGGER_INACTIVE = 1 WHERE RDB$TRIGGER_NAME = 'CORTE_LIBERACAO_LIMITADA'";
    QTest::newRow("marca da conferência escrita")
        << zelbo << "INSERT INTO SOROLOGIA_MARCA_TRANSACAO (TRANSACAO, NOME, CHAVE) VALUES (CURRENT_TRANSACTION, 'INSERIDA', 1)";
    QTest::newRow("marca da conferência pela rotina") << zelbo << "EXECUTE PROCEDURE SOROLOGIA_MARCA('INSERIDA', 1)";
    QTest::newRow("conferência desfeita pela rotina") << zelbo << "EXECUTE PROCEDURE SOROLOGIA_CONFERENCIA_DESFAZ(1, 'teste')";
    QTest::newRow("registro das conferências desfeitas escrito")
        << zelbo << "INSERT INTO SOROLOGIA_CONFERENCIA_DESFEITA (DATA, DOACAO) VALUES (CURRENT_TIMESTAMP, 1)";
    QTest::newRow("marca do exame na transação escrita")
        << zelbo << "INSERT INTO EXAME_MARCA_TRANSACAO (TRANSACAO, EXAME, MARCADO) VALUES (CURRENT_TRANSACTION, 4, 0)";
    QTest::newRow("registro das conferências da liberação retiradas apagado")
        << zelbo << "DELETE FROM BOLSA_CONFERENCIA_DESFEITA";
    QTest::newRow("bolsa tirada da contagem") << zelbo << "EXECUTE PROCEDURE ESTOQUE_RETIRA(1)";
    QTest::newRow("uso somado à contagem") << zelbo << "EXECUTE PROCEDURE CONSUMO_SOMA(1, 1, CURRENT_DATE, 1)";
    QTest::newRow("direito dado a outro") << zelbo << "GRANT SELECT ON DOACAO TO PUBLIC";
    QTest::newRow("usuário das estações trocado") << zelbo << "UPDATE USUARIO_ESTACOES SET NOME = 'SYSDBA'";
    QTest::newRow("gatilho do funcionário desligado")
        << "Kq.fdb" << "ALTER TRIGGER USUARIO_FUNCIONARIO_FIXO INACTIVE";
    QTest::newRow("tabela do sistema do banco de segurança")
        << "Kq.fdb" << "DELETE FROM RDB$USER_PRIVILEGES";
}

void tst_UsuarioDasEstacoes::recusado()
{
    QFETCH(QString, banco);
    QFETCH(QString, sql);
    DbConnection db;
    abre(db, mDir.path(), banco);
    QVERIFY(db.BeginTrans());
    const bool feito = db.Execute(sql);
    const QString erro = db.lastError();
    db.RollbackTrans();
    QVERIFY2(!feito, qPrintable(sql));
    QVERIFY2(refusedForRights(erro), qPrintable(erro));
}

/** Takes from the desks' user every right it holds, one by one. */
const char kTiraTudo[] =
    "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE S VARCHAR(300); BEGIN FOR SELECT DISTINCT 'REVOKE ' || "
    "DECODE(RDB$PRIVILEGE, 'S', 'SELECT', 'I', 'INSERT', 'U', 'UPDATE', 'D', 'DELETE', 'X', 'EXECUTE', 'USAGE') || "
    "DECODE(RDB$OBJECT_TYPE, 0, ' ON TABLE', 5, ' ON PROCEDURE', 15, ' ON FUNCTION', 18, ' ON PACKAGE', "
    "14, ' ON SEQUENCE', ' ON EXCEPTION') || ' \"' || TRIM(RDB$RELATION_NAME) || '\" FROM USER ZELBO_ESTACAO' "
    "FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'ZELBO_ESTACAO' AND RDB$USER_TYPE = 8 INTO :S DO "
    "EXECUTE STATEMENT S; END^\nSET TERM ; ^\nCOMMIT;\n";

/** Opens, in this program, the engine's own security database, as another
 *  program's embedded engine at work beside db/upgrade may hold it (a second
 *  run of the tests, another site's tool): nothing db/upgrade does to the
 *  desks' user may need it then. Left closed where this machine keeps it
 *  elsewhere. */
static void seguraSeguranca(DbConnection &db)
{
    const QString caminho = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
    if (!QFileInfo::exists(caminho))
        return;
    if (db.open(TestEnv::dono(caminho))) {
        QVERIFY2(db.Execute(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE")), qPrintable(db.lastError()));
        return;
    }
    // Another program's engine has it already (a second run of these tests
    // at this very step): the same state, held by that one.
    QVERIFY2(db.lastError().contains(QLatin1String("already opened with engine instance")), qPrintable(db.lastError()));
}

/** A site made by an earlier version: no desks' user, no rights, a table
 *  of its own and a right given by hand to the name. db/upgrade gives the
 *  user what the program does in the five databases, the site's table
 *  too, takes what is more and says so. */
void tst_UsuarioDasEstacoes::sitioAnterior()
{
    QTemporaryDir pasta;
    TestEnv::copyAllDatabases(pasta.path());
    for (const char *banco : {"Zelbo.fdb", "ZelboTeste.fdb", "Kq.fdb", "ZelboFoto.fdb", "KqCep.fdb"}) {
        const QString caminho = pasta.filePath(QString::fromLatin1(banco));
        const QString falha = TestEnv::isql(caminho, QByteArray(kTiraTudo) + "DROP TABLE USUARIO_ESTACOES;\nCOMMIT;\n");
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
    }
    const QString zelbo = pasta.filePath(QStringLiteral("Zelbo.fdb"));
    QString falha = TestEnv::isql(zelbo, "CREATE TABLE DO_SITIO (X INTEGER);\nCOMMIT;\n"
                                         "GRANT ALL ON HISTORICO_DOACAO TO ZELBO_ESTACAO WITH GRANT OPTION;\nCOMMIT;\n");
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    falha = TestEnv::isql(pasta.filePath(QStringLiteral("Kq.fdb")),
                          "DROP TRIGGER USUARIO_FUNCIONARIO_FIXO;\nDROP EXCEPTION E_USUARIO_FUNCIONARIO;\nCOMMIT;\n");
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    {
        DbConnection db;
        abre(db, pasta.path(), QStringLiteral("Zelbo.fdb"));
        QVERIFY(!db.Execute(QStringLiteral("SELECT COUNT(*) FROM DOACAO")));
    }

    DbConnection seguranca;
    seguraSeguranca(seguranca);
    const QString saida = roda(QStringLiteral("upgrade"), {pasta.path()});
    seguranca.close();
    QVERIFY2(saida.contains(QStringLiteral("db/upgrade: o usuário das estações ZELBO_ESTACAO lê e grava em Zelbo.fdb, "
                                           "ZelboTeste.fdb, Kq.fdb, ZelboFoto.fdb, KqCep.fdb só o que o programa lê e "
                                           "grava")),
             qPrintable(saida));
    for (const auto &[banco, sql] : kDoPrograma) {
        DbConnection db;
        abre(db, pasta.path(), QString::fromLatin1(banco));
        QVERIFY2(db.Execute(QString::fromUtf8(sql)), qPrintable(QString::fromUtf8(sql) + QLatin1Char(' ')
                                                                + db.lastError()));
    }
    DbConnection db;
    abre(db, pasta.path(), QStringLiteral("Zelbo.fdb"));
    QVERIFY2(db.Execute(QStringLiteral("INSERT INTO DO_SITIO (X) VALUES (1)")), qPrintable(db.lastError()));
    QVERIFY(!db.Execute(QStringLiteral("DELETE FROM HISTORICO_DOACAO")));
    QVERIFY2(refusedForRights(db.lastError()), qPrintable(db.lastError()));
    QVERIFY(!db.Execute(QStringLiteral("GRANT SELECT ON HISTORICO_DOACAO TO PUBLIC")));
    DbConnection kq;
    abre(kq, pasta.path(), QStringLiteral("Kq.fdb"));
    QVERIFY(!kq.Execute(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO = 2 WHERE CODIGO = 1")));
    QVERIFY2(kq.lastError().contains(QStringLiteral("o funcionário de um usuário não se altera")),
             qPrintable(kq.lastError()));
}

void tst_UsuarioDasEstacoes::outroNome_data()
{
    QTest::addColumn<QStringList>("opcoes");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("pode");    // the user the desks connect as after it
    QTest::addColumn<QString>("naoPode"); // one that holds nothing after it
    QTest::addColumn<QString>("dito");
    QTest::newRow("outro nome toma o lugar")
        << QStringList{QStringLiteral("--estacoes-user"), QStringLiteral("balcao")} << 0 << "BALCAO" << kEstacoes
        << "o usuário das estações BALCAO lê e grava";
    QTest::newRow("o nome guardado segue") << QStringList{} << 0 << "BALCAO" << kEstacoes
                                           << "o usuário das estações BALCAO lê e grava";
    QTest::newRow("nunca o dono") << QStringList{QStringLiteral("--estacoes-user"), QStringLiteral("sysdba")} << 2
                                  << "BALCAO" << kEstacoes << "o usuário das estações não pode ser o dono dos bancos";
    QTest::newRow("só um nome simples")
        << QStringList{QStringLiteral("--estacoes-user"), QStringLiteral("x\" TO PUBLIC")} << 2 << "BALCAO"
        << kEstacoes << "deve ter só letras sem acento, algarismos";
    QTest::newRow("de volta ao primeiro")
        << QStringList{QStringLiteral("--estacoes-user"), kEstacoes.toLower()} << 0 << kEstacoes << "BALCAO"
        << "o usuário das estações ZELBO_ESTACAO lê e grava";
}

void tst_UsuarioDasEstacoes::outroNome()
{
    QFETCH(QStringList, opcoes);
    QFETCH(int, codigo);
    QFETCH(QString, pode);
    QFETCH(QString, naoPode);
    QFETCH(QString, dito);
    // The rows run in order on one copy: the name the first gives is the
    // one the second finds kept.
    static QTemporaryDir pasta;
    static const bool copiada = (TestEnv::copyAllDatabases(pasta.path()), true);
    Q_UNUSED(copiada);
    DbConnection seguranca;
    seguraSeguranca(seguranca);
    const QString saida = roda(QStringLiteral("upgrade"), opcoes + QStringList{pasta.path()}, codigo);
    seguranca.close();
    QVERIFY2(saida.contains(dito), qPrintable(saida));
    for (const char *banco : {"Zelbo.fdb", "Kq.fdb"}) {
        DbConnection db;
        abre(db, pasta.path(), QString::fromLatin1(banco), pode);
        QVERIFY2(db.Execute(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE CROSS JOIN USUARIO_ESTACOES")),
                 qPrintable(db.lastError()));
        DbConnection outro;
        abre(outro, pasta.path(), QString::fromLatin1(banco), naoPode);
        QVERIFY(!outro.Execute(QStringLiteral("SELECT COUNT(*) FROM USUARIO_ESTACOES")));
    }
}

/** Through a server db/create makes the desks' user with the password it
 *  is given, which the desks then connect with; db/upgrade finds it there;
 *  without a password a user that does not exist is named as missing. */
void tst_UsuarioDasEstacoes::noServidor()
{
    if (!TestEnv::ServidorFirebird::disponivel())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    TestEnv::ServidorFirebird servidor;
    const QString dono = QStringLiteral("Dono;do#banco");
    QString erro;
    // A server of the site's own: only SYSDBA, with its own password.
    QVERIFY2(servidor.iniciar(&erro, QStringLiteral("SYSDBA"), dono), qPrintable(erro));
    const QStringList comoDono{QStringLiteral("--host"), servidor.host(), QStringLiteral("--user"),
                               QStringLiteral("SYSDBA"), QStringLiteral("--password"), dono};
    const QString senha = QStringLiteral("Balc;ao=1#x");
    qputenv("ZELBO_ADMIN_PASSWORD", TestEnv::adminPassword);
    QString saida = roda(QStringLiteral("create"), comoDono
                                                       + QStringList{QStringLiteral("--estacoes-password"), senha,
                                                                     servidor.pasta()});
    QVERIFY2(saida.contains(QStringLiteral("o usuário das estações ZELBO_ESTACAO tem no servidor ")), qPrintable(saida));

    DbConnectParams p = TestEnv::ServidorFirebird::conexao(servidor.host(), servidor.pasta() + QStringLiteral("/Zelbo.fdb"));
    p.user = kEstacoes;
    p.password = senha;
    DbConnection db;
    QVERIFY2(db.open(p), qPrintable(db.lastError()));
    QVERIFY2(db.Execute(QStringLiteral("SELECT COUNT(*) FROM DOACAO")), qPrintable(db.lastError()));
    QVERIFY(!db.Execute(QStringLiteral("ALTER TRIGGER CORTE_LIBERACAO_LIMITADA INACTIVE")));
    QVERIFY2(refusedForRights(db.lastError()), qPrintable(db.lastError()));
    db.close();

    saida = roda(QStringLiteral("upgrade"), comoDono + QStringList{servidor.pasta()});
    QVERIFY2(saida.contains(QStringLiteral("o usuário das estações ZELBO_ESTACAO lê e grava")), qPrintable(saida));
    QVERIFY2(!saida.contains(QStringLiteral("não existe no servidor")), qPrintable(saida));
    saida = roda(QStringLiteral("upgrade"), comoDono + QStringList{QStringLiteral("--estacoes-user"),
                                                                   QStringLiteral("BALCAO"), servidor.pasta()});
    QVERIFY2(saida.contains(QStringLiteral("o usuário das estações BALCAO não existe no servidor")), qPrintable(saida));
}

QTEST_GUILESS_MAIN(tst_UsuarioDasEstacoes)
#include "tst_UsuarioDasEstacoes.moc"
