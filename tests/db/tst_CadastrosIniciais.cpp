#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/SituacaoUsuario.h"
#include "tests/db/SiteAntigo.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kPasso = QStringLiteral("019-cadastros-iniciais.sql");

/** What a site made before the registers a new site starts with held:
 *  exam 13 without a default and no other exam, no compatibility, no
 *  employee but the blank one, admin without an employee, and the step not
 *  had. */
const char *const kAntigo[] = {
    "DELETE FROM EXAME WHERE CODIGO <> 13",
    "UPDATE EXAME SET RESULTADO_PADRAO = NULL WHERE CODIGO = 13",
    "DELETE FROM COMPATIBILIDADE_CS",
    "DELETE FROM FUNCIONARIO WHERE CODIGO <> 0",
    "ALTER SEQUENCE FUNCIONARIO_GEN RESTART WITH 0",
    "DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '019-cadastros-iniciais.sql'",
};

using TestEnv::linhas;

/** The registers the step gives, as a user sees them (codes of the
 *  compatibility rows left out: a site's generator gives its own). */
QStringList cadastros(DbConnection &db)
{
    return linhas(db, QStringLiteral("SELECT CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO FROM EXAME "
                                     "ORDER BY CODIGO"))
           + linhas(db, QStringLiteral("SELECT COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR "
                                       "FROM COMPATIBILIDADE_CS ORDER BY 1, 2, 3"))
           + linhas(db, QStringLiteral("SELECT CODIGO, NOME, SITUACAO FROM FUNCIONARIO ORDER BY CODIGO"));
}

/** What the step recorded, without when. */
QStringList registros(DbConnection &db)
{
    return linhas(db, QStringLiteral("SELECT TABELA, COLUNA, CHAVE, ANTES, DEPOIS FROM ATUALIZACAO_VALOR_ALTERADO "
                                     "WHERE PASSO = '019-cadastros-iniciais.sql' ORDER BY 1, 2, 3, 4, 5"));
}

QString valor(DbConnection &db, const QString &sql)
{
    bool ok = false;
    const QVariant v = db.scalar(sql, {}, &ok);
    return ok ? (v.isNull() ? QStringLiteral("<nulo>") : v.toString()) : db.lastError();
}

/** The step's text up to its n-th COMMIT: a run cut after that part. */
QString ate(int partes)
{
    const QString texto = QString::fromUtf8(
        TestEnv::readFile(TestEnv::sourceDir() + QStringLiteral("/db/upgrade.d/") + kPasso));
    int fim = 0;
    for (int i = 0; i < partes && fim >= 0; ++i) {
        fim = texto.indexOf(QStringLiteral("\nCOMMIT;"), fim);
        if (fim >= 0)
            fim += 8;
    }
    return fim > 0 ? texto.left(fim) : QString();
}

} // namespace

/** The registers a new site starts with, given by db/upgrade to a site made
 *  before them where they change nothing the site chose. */
class tst_CadastrosIniciais : public QObject
{
    Q_OBJECT

    /** A site made before the registers, upgraded by a run never cut. */
    std::unique_ptr<QTemporaryDir> mInteiro;

    /** A folder with the main and security databases of a site made before
     *  those registers, plus the statements in mais. */
    static bool siteAntigo(const QString &pasta, const QStringList &mais = {}, const QStringList &seguranca = {})
    {
        return SiteAntigo::banco(pasta, QStringLiteral("Zelbo.fdb"), SiteAntigo::textos(kAntigo) + mais)
               // Of a version that did not keep a user's employee.
               && SiteAntigo::banco(pasta, QStringLiteral("Kq.fdb"),
                                    QStringList{QStringLiteral("DROP TRIGGER USUARIO_FUNCIONARIO_FIXO"),
                                                QStringLiteral("UPDATE USUARIO SET FUNCIONARIO = NULL WHERE CODIGO = 1")}
                                        + seguranca);
    }

private slots:
    // The site that never registered an exam, a compatibility or an
    // employee gets what db/create gives a new one, each change recorded,
    // and admin becomes its employee; a second run changes nothing.
    void siteAntigoComoUmNovo()
    {
        QTemporaryDir novo, antigo;
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), novo.path()))));
        const QStringList esperado = cadastros(db);
        db.close();
        QVERIFY(siteAntigo(antigo.path()));
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        QVERIFY2(saida.contains(kPasso), qPrintable(saida));
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(cadastros(db), esperado);
        QCOMPARE(valor(db, QStringLiteral("SELECT COUNT(*) FROM EXAME WHERE SITUACAO = 'Ativo' AND "
                                          "RESULTADO_PADRAO = 'NEG'")),
                 QStringLiteral("9"));
        QCOMPARE(valor(db, QStringLiteral("SELECT COUNT(*) FROM COMPATIBILIDADE_CS")), QStringLiteral("273"));
        QCOMPARE(valor(db, QStringLiteral("SELECT NOME FROM FUNCIONARIO WHERE CODIGO = 1")),
                 QStringLiteral("Administrador"));
        // The next employee the register adds is the site's first.
        QCOMPARE(valor(db, QStringLiteral("SELECT GEN_ID(FUNCIONARIO_GEN, 0) + 1 FROM RDB$DATABASE")),
                 QStringLiteral("2"));
        const QStringList feitos = registros(db);
        QCOMPARE(feitos.filter(QRegularExpression(QStringLiteral("^COMPATIBILIDADE_CS\\|CODIGO\\|\\d+\\|<nulo>\\|"
                                                                 "COMPONENTE \\d+, RECEPTOR \\d+, DOADOR \\d+$")))
                     .size(),
                 273);
        QVERIFY2(feitos.contains(QStringLiteral("EXAME|RESULTADO_PADRAO|13|<nulo>|NEG")), qPrintable(feitos.join('\n')));
        QVERIFY(feitos.contains(QStringLiteral("EXAME|CODIGO|6|<nulo>|Sífilis")));
        QCOMPARE(feitos.filter(QStringLiteral("EXAME|CODIGO|")).size(), 8);
        QVERIFY(feitos.contains(QStringLiteral("FUNCIONARIO|CODIGO|1|<nulo>|Administrador")));
        QVERIFY(feitos.contains(QStringLiteral("USUARIO|FUNCIONARIO|1|<nulo>|1")));
        QCOMPARE(feitos.size(), 273 + 9 + 2);
        DbConnection kq;
        QVERIFY(kq.open(TestEnv::dono(antigo.path() + QStringLiteral("/Kq.fdb"))));
        QCOMPARE(valor(kq, QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO = 1")), QStringLiteral("1"));
        kq.close();
        db.close();

        QCOMPARE(TestEnv::upgradeDatabases(antigo.path(), &saida), 0);
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
        QVERIFY(db.open(TestEnv::dono(antigo.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(cadastros(db), esperado);
        QCOMPARE(registros(db), feitos);
    }

    // What the site registered itself stays as it is, and nothing of it is
    // recorded as changed.
    void escolhasDoSiteFicam_data()
    {
        QTest::addColumn<QStringList>("mais");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("adminFuncionario");
        QTest::addColumn<QString>("naoRegistrado"); // no record starts so
        const QString exames = QStringLiteral(
            "SELECT LIST(CODIGO || ':' || COALESCE(RESULTADO_PADRAO, '-'), ',') FROM (SELECT CODIGO, "
            "RESULTADO_PADRAO FROM EXAME ORDER BY CODIGO)");
        QTest::newRow("padrão do exame 13")
            << QStringList{QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO = 'NR.' WHERE CODIGO = 13")} << exames
            << QStringLiteral("1:NEG,2:NEG,3:NEG,4:NEG,5:NEG,6:NEG,7:NEG,8:NEG,13:NR.") << QStringLiteral("1")
            << QStringLiteral("EXAME|RESULTADO_PADRAO|");
        QTest::newRow("exame próprio")
            << QStringList{QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO) "
                                          "VALUES (20, 1, 'ANTI-HIV DO SITE', 'NR.', 'Ativo')")}
            << exames << QStringLiteral("13:NEG,20:NR.") << QStringLiteral("1") << QStringLiteral("EXAME|CODIGO|");
        QTest::newRow("compatibilidade própria")
            << QStringList{QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (CODIGO, COMPONENTE_SANGUINEO, "
                                          "TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR) VALUES (7, 2, 21, 21)")}
            << QStringLiteral("SELECT LIST(CODIGO || ':' || COMPONENTE_SANGUINEO || '/' || TIPO_SANGUINEO_RECEPTOR "
                              "|| '/' || TIPO_SANGUINEO_DOADOR) FROM COMPATIBILIDADE_CS")
            << QStringLiteral("7:2/21/21") << QStringLiteral("1") << QStringLiteral("COMPATIBILIDADE_CS|");
        QTest::newRow("funcionária 1 do site")
            << QStringList{QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (1, 'Maria', "
                                          "'Ativo')")}
            << QStringLiteral("SELECT LIST(CODIGO || ':' || NOME) FROM (SELECT CODIGO, NOME FROM FUNCIONARIO "
                              "ORDER BY CODIGO)")
            << QStringLiteral("0:,1:Maria") << QStringLiteral("<nulo>") << QStringLiteral("FUNCIONARIO|");
        QTest::newRow("funcionária inativa do site")
            << QStringList{QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (4, 'Rosa', "
                                          "'Inativo')")}
            << QStringLiteral("SELECT LIST(CODIGO || ':' || NOME) FROM (SELECT CODIGO, NOME FROM FUNCIONARIO "
                              "ORDER BY CODIGO)")
            << QStringLiteral("0:,4:Rosa") << QStringLiteral("<nulo>") << QStringLiteral("FUNCIONARIO|");
    }

    void escolhasDoSiteFicam()
    {
        QFETCH(QStringList, mais);
        QFETCH(QString, consulta);
        QFETCH(QString, esperado);
        QFETCH(QString, adminFuncionario);
        QFETCH(QString, naoRegistrado);
        QTemporaryDir pasta;
        QVERIFY(siteAntigo(pasta.path(), mais));
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
        QVERIFY2(saida.contains(kPasso), qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(pasta.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(valor(db, consulta), esperado);
        // Only what the step added or filled is recorded.
        const QStringList feitos = registros(db);
        QVERIFY(!feitos.isEmpty());
        for (const QString &r : feitos)
            QVERIFY2(!r.startsWith(naoRegistrado), qPrintable(r));
        QCOMPARE(feitos.filter(QStringLiteral("USUARIO|")).size(), adminFuncionario == QStringLiteral("1") ? 1 : 0);
        DbConnection kq;
        QVERIFY(kq.open(TestEnv::dono(pasta.path() + QStringLiteral("/Kq.fdb"))));
        QCOMPARE(valor(kq, QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO = 1")), adminFuncionario);
    }

    // An administrator the site linked to an employee of its own stays so.
    void adminJaLigado()
    {
        QTemporaryDir pasta;
        QVERIFY(siteAntigo(pasta.path(), {}, {QStringLiteral("UPDATE USUARIO SET FUNCIONARIO = 9 WHERE CODIGO = 1")}));
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
        DbConnection kq;
        QVERIFY(kq.open(TestEnv::dono(pasta.path() + QStringLiteral("/Kq.fdb"))));
        QCOMPARE(valor(kq, QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO = 1")), QStringLiteral("9"));
        DbConnection db;
        QVERIFY(db.open(TestEnv::dono(pasta.path() + QStringLiteral("/Zelbo.fdb"))));
        QVERIFY(registros(db).filter(QStringLiteral("USUARIO|")).isEmpty());
    }

    // A site whose security database let an employee have two active users
    // is told which, and none of them is changed; once one is left to each,
    // the next run makes the database refuse a second.
    void umUsuarioPorFuncionario()
    {
        QTemporaryDir pasta;
        TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path());
        TestEnv::copyDatabase(QStringLiteral("Kq.fdb"), pasta.path());
        const QString usuarios = QStringLiteral(
            "SELECT LIST(CODIGO || ':' || COALESCE(FUNCIONARIO, 0) || ':' || SITUACAO, ',') FROM "
            "(SELECT CODIGO, FUNCIONARIO, SITUACAO FROM USUARIO ORDER BY CODIGO)");
        const QString regra = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UQ_USUARIO_FUNCIONARIO'");
        QString antes;
        {
            DbConnection kq;
            QVERIFY(kq.open(TestEnv::dono(pasta.path() + QStringLiteral("/Kq.fdb"))));
            // A site's security database as made before the rule.
            for (const char *sql : {"DROP INDEX UQ_USUARIO_FUNCIONARIO",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                    "VALUES (2, 'ana', 'Ana', 7, 'Ativo')",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                    "VALUES (3, 'ana2', 'Ana', 7, 'Ativo')",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                    "VALUES (4, 'bia', 'Bia', 8, 'Ativo')",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                    "VALUES (5, 'bia.antiga', 'Bia', 8, 'Inativo')",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, SITUACAO) VALUES (6, 'sem', 'Sem', 'Ativo')",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, SITUACAO) VALUES (7, 'sem2', 'Sem', 'Ativo')"})
                QVERIFY2(kq.Execute(QString::fromLatin1(sql)), qPrintable(kq.lastError()));
            antes = valor(kq, usuarios);
        }
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
        QVERIFY2(saida.contains(QStringLiteral("Kq.fdb tem funcionários ligados a mais de um usuário ativo: "
                                               "funcionário 7 (usuários 2 ana, 3 ana2). Deixe ativo um só")),
                 qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("funcionário 8")), qPrintable(saida));
        {
            DbConnection kq;
            QVERIFY(kq.open(TestEnv::dono(pasta.path() + QStringLiteral("/Kq.fdb"))));
            QCOMPARE(valor(kq, usuarios), antes);
            QCOMPARE(valor(kq, regra), QStringLiteral("0"));
            QVERIFY(kq.Execute(QStringLiteral("UPDATE USUARIO SET SITUACAO = 'Inativo' WHERE CODIGO = 3")));
        }
        QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
        QVERIFY2(!saida.contains(QStringLiteral("mais de um usuário ativo")), qPrintable(saida));
        DbConnection kq;
        QVERIFY(kq.open(TestEnv::dono(pasta.path() + QStringLiteral("/Kq.fdb"))));
        QCOMPARE(valor(kq, regra), QStringLiteral("1"));
        QVERIFY(!kq.Execute(QStringLiteral("UPDATE USUARIO SET SITUACAO = 'Ativo' WHERE CODIGO = 3")));
        QVERIFY(!kq.Execute(QStringLiteral("UPDATE USUARIO SET SITUACAO = 'Ativo' WHERE CODIGO = 5")));
    }

    // A user is active when his situation, trimmed and whatever its case, is
    // "Ativo", as the program reads it: each user whose situation is neither
    // active nor inactive is named and none is changed; the index an earlier
    // version made over exactly "Ativo" gives way to the one over this rule
    // once no employee has two active users by it, and reads the condition
    // the program does.
    void situacaoDeUmSoJeito()
    {
        QTemporaryDir pasta;
        TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), pasta.path());
        TestEnv::copyDatabase(QStringLiteral("Kq.fdb"), pasta.path());
        const QString usuarios = QStringLiteral(
            "SELECT LIST(CODIGO || ':' || COALESCE(FUNCIONARIO, 0) || ':' || COALESCE(SITUACAO, '<nulo>'), ',') FROM "
            "(SELECT CODIGO, FUNCIONARIO, SITUACAO FROM USUARIO ORDER BY CODIGO)");
        const QString expressao = QStringLiteral(
            "SELECT CAST(RDB$EXPRESSION_SOURCE AS VARCHAR(200)) FROM RDB$INDICES "
            "WHERE RDB$INDEX_NAME = 'UQ_USUARIO_FUNCIONARIO'");
        QString antes;
        {
            DbConnection kq;
            QVERIFY(kq.open(TestEnv::dono(pasta.path() + QStringLiteral("/Kq.fdb"))));
            // The rule as an earlier version made it, and what it let in.
            for (const char *sql : {"DROP INDEX UQ_USUARIO_FUNCIONARIO",
                                    "CREATE UNIQUE INDEX UQ_USUARIO_FUNCIONARIO ON USUARIO COMPUTED BY "
                                    "(IIF(SITUACAO = 'Ativo' AND FUNCIONARIO > 0, FUNCIONARIO, NULL))",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                    "VALUES (2, 'ana', 'Ana', 7, 'Ativo')",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                    "VALUES (3, 'ana2', 'Ana', 7, 'ATIVO')",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO) VALUES (4, 'nula', 'Nula', 8)",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                    "VALUES (5, 'ferias', 'Férias', 9, 'Ferias')",
                                    "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                    "VALUES (6, 'bia', 'Bia', 10, 'inativo')"})
                QVERIFY2(kq.Execute(QString::fromUtf8(sql)), qPrintable(kq.lastError()));
            antes = valor(kq, usuarios);
        }
        const QString nomeados = QStringLiteral(
            "db/upgrade: Kq.fdb tem usuários cuja situação não é Ativo nem Inativo: 4 nula (sem situação), 5 ferias "
            "(situação \"Ferias\"). Eles não entram no programa");
        QString saida;
        QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
        QVERIFY2(saida.contains(nomeados), qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Kq.fdb tem funcionários ligados a mais de um usuário ativo: "
                                               "funcionário 7 (usuários 2 ana, 3 ana2).")),
                 qPrintable(saida));
        {
            DbConnection kq;
            QVERIFY(kq.open(TestEnv::dono(pasta.path() + QStringLiteral("/Kq.fdb"))));
            QCOMPARE(valor(kq, usuarios), antes);
            // Until then the earlier rule stays.
            QVERIFY2(!valor(kq, expressao).contains(QStringLiteral("UPPER")), qPrintable(valor(kq, expressao)));
            QVERIFY(kq.Execute(QStringLiteral("UPDATE USUARIO SET SITUACAO = 'Inativo' WHERE CODIGO = 3")));
        }
        QCOMPARE(TestEnv::upgradeDatabases(pasta.path(), &saida), 0);
        QVERIFY2(!saida.contains(QStringLiteral("mais de um usuário ativo")), qPrintable(saida));
        QVERIFY2(saida.contains(nomeados), qPrintable(saida));
        DbConnection kq;
        QVERIFY(kq.open(TestEnv::dono(pasta.path() + QStringLiteral("/Kq.fdb"))));
        QCOMPARE(valor(kq, expressao),
                 QStringLiteral("(IIF(%1 AND FUNCIONARIO > 0, FUNCIONARIO, NULL))")
                     .arg(SituacaoUsuario::condicao(QStringLiteral("SITUACAO"))));
        QVERIFY(!kq.Execute(QStringLiteral("UPDATE USUARIO SET SITUACAO = 'ativo ' WHERE CODIGO = 3")));
        QVERIFY(kq.Execute(QStringLiteral("UPDATE USUARIO SET SITUACAO = 'Ativo' WHERE CODIGO = 4")));
        QVERIFY(!kq.Execute(QStringLiteral("INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                           "VALUES (11, 'nula2', 'Nula', 8, 'ATIVO')")));
    }

    // A database made by db/create reads "active" as the program does.
    void indiceDeUmNovo()
    {
        QTemporaryDir pasta;
        TestEnv::copyDatabase(QStringLiteral("Kq.fdb"), pasta.path());
        DbConnection kq;
        QVERIFY(kq.open(TestEnv::dono(pasta.path() + QStringLiteral("/Kq.fdb"))));
        QCOMPARE(valor(kq, QStringLiteral("SELECT CAST(RDB$EXPRESSION_SOURCE AS VARCHAR(200)) FROM RDB$INDICES "
                                          "WHERE RDB$INDEX_NAME = 'UQ_USUARIO_FUNCIONARIO'")),
                 QStringLiteral("(IIF(%1 AND FUNCIONARIO > 0, FUNCIONARIO, NULL))")
                     .arg(SituacaoUsuario::condicao(QStringLiteral("SITUACAO"))));
    }

    // A run cut after any part of the step, its work committed but the step
    // not recorded, is finished by the next: the same registers and the
    // same records as a run never cut.
    void corteNoPasso_data()
    {
        QTest::addColumn<int>("partes");
        for (int partes = 1; partes <= 3; ++partes)
            QTest::newRow(qPrintable(QStringLiteral("depois da parte %1").arg(partes))) << partes;
    }

    void corteNoPasso()
    {
        QFETCH(int, partes);
        QTemporaryDir cortado;
        // The run never cut, made once for every row.
        if (!mInteiro) {
            mInteiro = std::make_unique<QTemporaryDir>();
            QVERIFY(siteAntigo(mInteiro->path()));
            QString saida;
            QCOMPARE(TestEnv::upgradeDatabases(mInteiro->path(), &saida), 0);
        }
        QVERIFY(siteAntigo(cortado.path()));
        QString saida;
        const QString parte = ate(partes);
        QVERIFY(!parte.isEmpty());
        QCOMPARE(TestEnv::run(QStringLiteral("isql-fb"),
                              {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"),
                               QStringLiteral("UTF8"), cortado.path() + QStringLiteral("/Zelbo.fdb")},
                              &saida, parte.toUtf8()),
                 0);
        QCOMPARE(TestEnv::upgradeDatabases(cortado.path(), &saida), 0);
        DbConnection a, b;
        QVERIFY(a.open(TestEnv::dono(mInteiro->path() + QStringLiteral("/Zelbo.fdb"))));
        QVERIFY(b.open(TestEnv::dono(cortado.path() + QStringLiteral("/Zelbo.fdb"))));
        QCOMPARE(cadastros(b), cadastros(a));
        QCOMPARE(registros(b), registros(a));
    }
};

QTEST_GUILESS_MAIN(tst_CadastrosIniciais)
#include "tst_CadastrosIniciais.moc"
