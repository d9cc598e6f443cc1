#include "tests/db/AtualizacaoTeste.h"
#include "tests/support/ContagemEstoque.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

/** db/upgrade on a database whose list of pages keeps pages of tables that
 *  do not exist, as a CREATE TABLE killed in its commit leaves them: the
 *  next table made takes the same id, and none with a key can be made
 *  there any more. The run rebuilds the database by a backup restored into
 *  a new file, checked before it takes the original's place, and goes on;
 *  a run killed during the rebuild is finished by the next. The damaged
 *  databases are made once for the program and copied for each case. */
class tst_AtualizacaoReconstrucao : public QObject, private AtualizacaoTeste
{
    Q_OBJECT

    QTemporaryDir mBases;
    /** Damaged, SYSDBA's, with forced writes off, a sweep interval and
     *  page buffers of its own. */
    QString mDanificado;
    /** The same, owned by the Firebird user ANA. */
    QString mDanificadoDeAna;

    /** The pages of relations that do not exist, as the engine lists them. */
    static QString orfas()
    {
        return QStringLiteral("SELECT COUNT(*) FROM RDB$PAGES P WHERE NOT EXISTS "
                              "(SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)");
    }

    /** What a restore must keep of a database, in one line. */
    static QString propriedades()
    {
        return QStringLiteral("SELECT MON$PAGE_SIZE || ' ' || MON$FORCED_WRITES || ' ' || MON$SWEEP_INTERVAL || ' ' "
                              "|| MON$PAGE_BUFFERS || ' ' || TRIM(MON$OWNER) FROM MON$DATABASE");
    }

    /** Kills (SIGKILL) an isql in the commit of the tables it makes in
     *  arquivo, each time on a fresh copy and a moment later, until the
     *  engine's list of pages keeps pages of relations that do not exist,
     *  the id the next table made takes among them, and none of the tables
     *  is there. Empty then, else why not. */
    static QString danifica(const QString &arquivo)
    {
        const QString intacto = arquivo + QStringLiteral(".intacto");
        const QString script = arquivo + QStringLiteral(".sql");
        QByteArray tabelas = "SET ECHO ON;\nSET AUTODDL OFF;\n";
        for (int i = 1; i <= 8; ++i)
            tabelas += QByteArray("CREATE TABLE ZZ_DANO_") + QByteArray::number(i)
                       + " (A INTEGER NOT NULL PRIMARY KEY);\n";
        TestEnv::writeFile(script, tabelas + "COMMIT;\n");
        QFile::remove(intacto);
        if (!QFile::copy(arquivo, intacto))
            return QStringLiteral("cannot copy ") + arquivo;
        for (int tentativa = 0; tentativa < 300; ++tentativa) {
            QFile::remove(arquivo);
            QFile::copy(intacto, arquivo);
            QProcess isql;
            isql.setProcessChannelMode(QProcess::MergedChannels);
            isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                   QStringLiteral("-i"), script, arquivo});
            QByteArray saida;
            while (!saida.contains("\nCOMMIT;") && isql.waitForReadyRead(-1))
                saida += isql.readAll();
            if (!saida.contains("\nCOMMIT;"))
                return QStringLiteral("isql ended before its commit: ") + QString::fromUtf8(saida + isql.readAll());
            // The commit makes the eight tables one after the other: where
            // the kill lands moves on through it from try to try.
            QThread::usleep(quint64(tentativa % 60) * 5000);
            ::kill(pid_t(isql.processId()), SIGKILL);
            isql.waitForFinished(-1);
            DbConnection db;
            if (!db.open(TestEnv::dono(arquivo)))
                return db.lastError();
            const int proximo = conta(db, QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$DATABASE"));
            const int feitas = conta(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                                        "WHERE RDB$RELATION_NAME STARTING WITH 'ZZ_DANO'"));
            if (feitas == 0 && conta(db, orfas() + QStringLiteral(" AND P.RDB$RELATION_ID = %1").arg(proximo)) > 0) {
                QFile::remove(intacto);
                return {};
            }
        }
        return QStringLiteral("no kill of 300 left pages of a table that does not exist");
    }

    /** Runs isql on a database as the run does, its triggers skipped (a
     *  rebuild closes it to the workstations): what it printed. */
    static QString semGatilhos(const DbConnectParams &banco, const QString &sql)
    {
        const QString alvo = banco.host.isEmpty() ? banco.path : banco.host + QLatin1Char(':') + banco.path;
        QStringList argumentos{QStringLiteral("-q"), QStringLiteral("-nodbtriggers"), QStringLiteral("-user"), banco.user};
        if (!banco.password.isEmpty())
            argumentos << QStringLiteral("-password") << banco.password;
        QString saida;
        TestEnv::run(QStringLiteral("isql-fb"), argumentos << alvo, &saida, sql.toUtf8());
        return saida;
    }

    /** Whether the database at banco has pages of relations that do not
     *  exist, read as the run reads it ("?" when it cannot be read). */
    static QString temOrfas(const DbConnectParams &banco)
    {
        const QString saida = semGatilhos(banco, QStringLiteral("SET HEADING OFF; SELECT '<' || (%1) || '>' FROM "
                                                                 "RDB$DATABASE;").arg(orfas()));
        const qsizetype i = saida.indexOf(u'<');
        if (i < 0)
            return QStringLiteral("?: ") + saida;
        return saida.mid(i + 1, saida.indexOf(u'>', i) - i - 1) == QStringLiteral("0") ? QStringLiteral("não")
                                                                                         : QStringLiteral("sim");
    }

    /** The files a rebuild left beside the databases of dir. */
    static QStringList deixados(const QString &dir)
    {
        return QDir(dir).entryList({QStringLiteral("Zelbo.fdb.*")}, QDir::Files, QDir::Name);
    }

    /** The database's arguments of db/upgrade, through the server or not. */
    QStringList argumentos(const QString &dir, bool peloServidor, bool fechar) const
    {
        QStringList lista = peloServidor ? argumentosServidor(dir)
                                     : QStringList{TestEnv::sourceDir() + QStringLiteral("/db/upgrade"), dir};
        if (fechar)
            lista.insert(lista.size() - 1, QStringLiteral("--fechar-conexoes"));
        return lista;
    }

    DbConnectParams banco(const QString &arquivo, bool peloServidor) const
    {
        return peloServidor ? mServidor->conexao(arquivo) : TestEnv::dono(arquivo);
    }

    /** What a case starts from: a damaged database copied into a folder as
     *  its Zelbo.fdb (an up-to-date ZelboTeste.fdb beside it), with its
     *  components and its properties as read through the server or not. */
    struct Inicio
    {
        QString arquivo;
        int bolsas = -1;
        QString comoEra;
        QString erro;
    };

    Inicio copia(const QString &danificado, const QString &dir, bool peloServidor) const
    {
        Inicio inicio;
        inicio.arquivo = dir + QStringLiteral("/Zelbo.fdb");
        if (!QFile::copy(danificado, inicio.arquivo)) {
            inicio.erro = QStringLiteral("cannot copy ") + danificado;
            return inicio;
        }
        TestEnv::copyDatabase(QStringLiteral("ZelboTeste.fdb"), dir);
        auto db = conecta(banco(inicio.arquivo, peloServidor));
        if (!db->isOpen()) {
            inicio.erro = db->lastError();
            return inicio;
        }
        inicio.bolsas = conta(*db, QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE"));
        inicio.comoEra = db->scalar(propriedades()).toString();
        return inicio;
    }

    /** What the upgrade must leave after a rebuild, finished by this run or
     *  an earlier one: every step had, the stock as the direct statements
     *  count it and every component, the properties of the original, the
     *  database open to the workstations, the original kept beside it
     *  (another file, its orphan pages still there), nothing else left. */
    void conferePosReconstrucao(const QString &dir, bool peloServidor, int bolsas, const QString &comoEra)
    {
        const QString arquivo = dir + QStringLiteral("/Zelbo.fdb");
        if (peloServidor) {
            const QString fechado = aberto(banco(arquivo, true));
            QVERIFY2(fechado.isEmpty(), qPrintable(fechado));
        }
        auto db = conecta(banco(arquivo, peloServidor));
        QVERIFY2(db->isOpen(), qPrintable(db->lastError()));
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), passos().size());
        QCOMPARE(conta(*db, orfas()), 0);
        QCOMPARE(db->scalar(propriedades()).toString(), comoEra);
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE")), bolsas);
        const QString diferenca = ContagemEstoque::diferenca(*db);
        QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
        db.reset();
        const QStringList restos = deixados(dir);
        QVERIFY2(restos.size() == 1 && restos.constFirst().startsWith(QStringLiteral("Zelbo.fdb.original-")),
                 qPrintable(restos.join(u' ')));
        const QString original = dir + QLatin1Char('/') + restos.constFirst();
        struct stat a = {};
        struct stat b = {};
        QVERIFY(::stat(QFile::encodeName(arquivo).constData(), &a) == 0
                && ::stat(QFile::encodeName(original).constData(), &b) == 0);
        QVERIFY(a.st_ino != b.st_ino);
        QCOMPARE(temOrfas(TestEnv::dono(original)), QStringLiteral("sim"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mBases.isValid());
        // As an earlier version made it, with the tables of the steps had.
        const QString base = mBases.filePath(QStringLiteral("base.fdb"));
        TestEnv::createDatabase(base, esquemaAntigo() + QStringLiteral(
            "CREATE TABLE ATUALIZACAO_BANCO (NOME VARCHAR(100) NOT NULL PRIMARY KEY, DATA TIMESTAMP);\n"
            "CREATE TABLE ATUALIZACAO_PARADA (NOME VARCHAR(100) NOT NULL PRIMARY KEY, DATA TIMESTAMP, "
            "MOTIVO VARCHAR(2000));\n"));
        for (const QStringList &ajuste : {QStringList{QStringLiteral("-write"), QStringLiteral("async")},
                                          QStringList{QStringLiteral("-housekeeping"), QStringLiteral("777")},
                                          QStringList{QStringLiteral("-buffers"), QStringLiteral("333")}}) {
            QString saida;
            QVERIFY2(TestEnv::run(QStringLiteral("gfix"), ajuste + QStringList{QStringLiteral("-user"),
                                                                                 QStringLiteral("SYSDBA"), base},
                                  &saida) == 0,
                     qPrintable(saida));
        }
        const QString copia = mBases.filePath(QStringLiteral("base.fbk"));
        mDanificadoDeAna = mBases.filePath(QStringLiteral("ana.fdb"));
        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-user"),
                                                       QStringLiteral("SYSDBA"), base, copia},
                              &saida) == 0
                     && TestEnv::run(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"),
                                                              QStringLiteral("ANA"), copia, mDanificadoDeAna},
                                     &saida) == 0,
                 qPrintable(saida));
        mDanificado = base;
        for (const QString &arquivo : {mDanificado, mDanificadoDeAna}) {
            const QString dano = danifica(arquivo);
            QVERIFY2(dano.isEmpty(), qPrintable(dano));
        }
    }

    // A database damaged so is rebuilt, and the upgrade goes on to its
    // end: the restored database keeps the original's owner (locally, SYSDBA
    // restores it as its owner), page size, forced writes, sweep interval
    // and buffers, and every row; it is open to the workstations afterwards
    // (a run told to close them closed it for the whole run), and a further
    // run neither rebuilds nor changes anything. Locally and through a
    // Firebird server on this computer.
    void reconstroi_data()
    {
        QTest::addColumn<bool>("deAna");
        QTest::addColumn<bool>("peloServidor");
        QTest::addColumn<bool>("fechar");
        QTest::newRow("local, ANA's") << true << false << false;
        QTest::newRow("server") << false << true << false;
        QTest::newRow("server, --fechar-conexoes, a workstation attached") << false << true << true;
    }

    void reconstroi()
    {
        QFETCH(bool, deAna);
        QFETCH(bool, peloServidor);
        QFETCH(bool, fechar);
        if (peloServidor)
            ZELBO_SERVIDOR_DO_PROGRAMA();
        QTemporaryDir dir;
        const auto [arquivo, bolsas, comoEra, erro] = copia(deAna ? mDanificadoDeAna : mDanificado, dir.path(),
                                                             peloServidor);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(comoEra, QStringLiteral("8192 0 777 333 %1").arg(deAna ? QStringLiteral("ANA") : QStringLiteral("SYSDBA")));
        // A workstation the run closes the database to.
        std::unique_ptr<DbConnection> db;
        if (fechar) {
            db = conecta(banco(arquivo, peloServidor));
            QVERIFY2(db->isOpen(), qPrintable(db->lastError()));
        }

        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentos(dir.path(), peloServidor, fechar), &saida) == 0,
                 qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb tem páginas de tabelas que não existem"))
                     && saida.contains(QStringLiteral("Zelbo.fdb foi reconstruído")),
                 qPrintable(saida));
        db.reset();
        conferePosReconstrucao(dir.path(), peloServidor, bolsas, comoEra);
        if (QTest::currentTestFailed())
            return;

        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentos(dir.path(), peloServidor, fechar), &saida) == 0,
                 qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")) && !saida.contains(QStringLiteral("reconstru")),
                 qPrintable(saida));
    }

    // A database db/create made, damaged so and rebuilt, equals a new one:
    // each routine names all it did (a restore alone keeps 1 of the 13 names
    // of ENVIO_SHT_DATAS), and so the desks get every right a new database
    // gives them.
    void reconstruidoComoONovo()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("Zelbo.fdb"));
        QVERIFY(!TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path()).isEmpty());
        const QString dano = danifica(arquivo);
        QVERIFY2(dano.isEmpty(), qPrintable(dano));
        TestEnv::copyDatabase(QStringLiteral("ZelboTeste.fdb"), dir.path());
        QTemporaryDir novo;
        const QString modelo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), novo.path());

        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentos(dir.path(), false, false), &saida) == 0,
                 qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb foi reconstruído")), qPrintable(saida));
        const QString contagens = QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_NAME = 'ENVIO_SHT_DATAS') || ' ' "
            "|| (SELECT COUNT(*) FROM RDB$DEPENDENCIES) || ' ' || (SELECT COUNT(*) FROM RDB$USER_PRIVILEGES) || ' ' "
            "|| (SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'ENVIO_SHT_DATAS') FROM RDB$DATABASE");
        auto reconstruido = conecta(TestEnv::dono(arquivo));
        auto comoNovo = conecta(TestEnv::dono(modelo));
        QVERIFY2(reconstruido->isOpen() && comoNovo->isOpen(),
                 qPrintable(reconstruido->lastError() + comoNovo->lastError()));
        QCOMPARE(reconstruido->scalar(contagens).toString(), comoNovo->scalar(contagens).toString());
        QVERIFY(comoNovo->scalar(contagens).toString().startsWith(QStringLiteral("13 ")));
    }

    // Through a server a restored database is its restorer's: a damaged
    // database of another owner than the run's user is left as it is, the
    // run saying whose it is and to run as that user, and no file is made.
    void servidorDeOutroDono()
    {
        ZELBO_SERVIDOR_DO_PROGRAMA();
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("Zelbo.fdb"));
        QVERIFY(QFile::copy(mDanificadoDeAna, arquivo));
        TestEnv::copyDatabase(QStringLiteral("ZelboTeste.fdb"), dir.path());

        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentosServidor(dir.path()), &saida) == 1, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("o banco é do usuário ANA do Firebird"))
                     && saida.contains(QStringLiteral("db/upgrade --user ANA"))
                     && saida.contains(QStringLiteral("O banco original continua em %1, sem mudança").arg(arquivo)),
                 qPrintable(saida));
        QCOMPARE(deixados(dir.path()), QStringList());
        QCOMPARE(temOrfas(mServidor->conexao(arquivo)), QStringLiteral("sim"));
        auto db = conecta(mServidor->conexao(arquivo));
        QVERIFY2(db->isOpen(), qPrintable(db->lastError()));
        QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), 0);
    }

    // A rebuild that fails (here its restore, as on a full disk) leaves the
    // original as the database's own file, unchanged, with no step had and
    // open to the workstations again, and names the restored file and the
    // backup, kept for a look; the next run removes them and rebuilds.
    void reconstrucaoFalha()
    {
        QTemporaryDir dir;
        const auto [arquivo, bolsas, comoEra, erro] = copia(mDanificado, dir.path(), false);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // A gbak whose restore fails once it has written its file.
        QTemporaryDir bin;
        const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
        QVERIFY(!gbak.isEmpty());
        TestEnv::writeFile(bin.filePath(QStringLiteral("gbak")),
                           QStringLiteral("#!/bin/sh\n%1 \"$@\" || exit $?\n"
                                          "for a in \"$@\"; do if [ \"$a\" = -c ]; then\n"
                                          "  echo 'gbak: ERROR:I/O error during \"write\" operation'\n"
                                          "  echo 'gbak: ERROR:    No space left on device'\n"
                                          "  echo 'gbak:Exiting before completion due to errors'\n"
                                          "  exit 1\nfi; done\n")
                               .arg(gbak)
                               .toUtf8());
        QVERIFY(QFile::setPermissions(bin.filePath(QStringLiteral("gbak")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QStringList upgrade{TestEnv::sourceDir() + QStringLiteral("/db/upgrade"), dir.path()};

        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("env"),
                              QStringList{QStringLiteral("PATH=") + bin.path() + QLatin1Char(':')
                                              + qEnvironmentVariable("PATH"),
                                          QStringLiteral("bash")}
                                  + upgrade,
                              &saida)
                     == 1,
                 qPrintable(saida));
        const QStringList restos = deixados(dir.path());
        QCOMPARE(restos.size(), 2);
        const QString copia = restos.constFirst().endsWith(QStringLiteral(".fbk")) ? restos.constFirst() : restos.constLast();
        const QString restaurado = restos.constFirst() == copia ? restos.constLast() : restos.constFirst();
        QVERIFY2(restaurado.endsWith(QStringLiteral(".fdb")), qPrintable(restos.join(u' ')));
        for (const QString &texto :
             {QStringLiteral("a reconstrução de Zelbo.fdb não terminou: a restauração falhou: I/O error during "
                             "\"write\" operation No space left on device."),
              QStringLiteral("O banco original continua em %1, sem mudança, e nenhum passo foi feito nele.").arg(arquivo),
              QStringLiteral("O banco restaurado, que não tomou o lugar do original, ficou em %1/%2.")
                  .arg(dir.path(), restaurado),
              QStringLiteral("A cópia de segurança ficou em %1/%2.")
                  .arg(dir.path(), copia),
              QStringLiteral("Zelbo.fdb está aberto às estações de novo")})
            QVERIFY2(saida.contains(texto), qPrintable(texto + QStringLiteral("\n") + saida));
        {
            auto db = conecta(TestEnv::dono(arquivo));
            QVERIFY2(db->isOpen(), qPrintable(db->lastError()));
            QCOMPARE(conta(*db, QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")), 0);
            QVERIFY(conta(*db, orfas()) > 0);
        }

        QVERIFY2(TestEnv::run(QStringLiteral("bash"), upgrade, &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("apagado o que uma reconstrução que não terminou deixou: %1.")
                                    .arg(restos.join(u' ')))
                     && saida.contains(QStringLiteral("Zelbo.fdb foi reconstruído")),
                 qPrintable(saida));
        conferePosReconstrucao(dir.path(), false, bolsas, comoEra);
    }

    // A run killed outright (SIGKILL, as a power cut) anywhere in the
    // rebuild leaves the database's file whole: the original, or the
    // restored file once it took its place, the original then kept beside
    // it. The next run removes what the cut one left, rebuilds where the
    // orphan pages are still there, opens the database to the workstations
    // again and finishes the upgrade. The kill comes as the run says what
    // it starts: the backup, the check of the restored file, the end of the
    // swap; and between the kept original's link and the rename (the link
    // made by hand after a kill in the check, as no kill lands there).
    void corteNaReconstrucao_data()
    {
        QTest::addColumn<QString>("ponto");
        QTest::addColumn<bool>("vinculado");
        QTest::addColumn<bool>("peloServidor");
        QTest::newRow("local, backup") << QStringLiteral("cópia de segurança em") << false << false;
        QTest::newRow("local, check") << QStringLiteral("conferindo o banco restaurado") << false << false;
        QTest::newRow("local, between link and rename") << QStringLiteral("conferindo o banco restaurado") << true
                                                        << false;
        QTest::newRow("local, swapped") << QStringLiteral("foi reconstruído") << false << false;
        QTest::newRow("server, restore") << QStringLiteral("restaurando a cópia em") << false << true;
    }

    void corteNaReconstrucao()
    {
        QFETCH(QString, ponto);
        QFETCH(bool, vinculado);
        QFETCH(bool, peloServidor);
        if (peloServidor)
            ZELBO_SERVIDOR_DO_PROGRAMA();
        QTemporaryDir dir;
        const auto [arquivo, bolsas, comoEra, erro] = copia(mDanificado, dir.path(), peloServidor);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        const DbConnectParams params = banco(arquivo, peloServidor);

        QProcess upgrade;
        const auto sempreCorta = qScopeGuard([&upgrade] { corta(upgrade); });
        inicia(upgrade, argumentos(dir.path(), peloServidor, false));
        QByteArray dito;
        while (!dito.contains(ponto.toUtf8()) && upgrade.waitForReadyRead(-1))
            dito += upgrade.readAll();
        QVERIFY2(dito.contains(ponto.toUtf8()), (dito + upgrade.readAll()).constData());
        corta(upgrade);
        QCOMPARE(upgrade.exitStatus(), QProcess::CrashExit);

        // Whole, and the original unless the restored file took its place,
        // the original then beside it.
        const QString orfasAgora = temOrfas(params);
        QVERIFY2(orfasAgora == QStringLiteral("sim") || orfasAgora == QStringLiteral("não"), qPrintable(orfasAgora));
        const QStringList guardados = deixados(dir.path()).filter(QStringLiteral("Zelbo.fdb.original-"));
        QCOMPARE(guardados.size(), orfasAgora == QStringLiteral("sim") ? 0 : 1);
        if (vinculado) {
            QVERIFY(::link(QFile::encodeName(arquivo).constData(),
                           QFile::encodeName(dir.filePath(QStringLiteral("Zelbo.fdb.original-corte"))).constData())
                    == 0);
        }
        if (peloServidor) {
            // The server ends the killed run's attachments once it sees
            // their clients gone; until then they hold the run's mark.
            QVERIFY(TestEnv::ate([&params] {
                return semGatilhos(params, QStringLiteral("SET HEADING OFF; SELECT '<' || COUNT(*) || '>' FROM "
                                                          "MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                                          "AND MON$SYSTEM_FLAG = 0;"))
                    .contains(QStringLiteral("<0>"));
            }));
        }

        QString saida;
        QVERIFY2(TestEnv::run(QStringLiteral("bash"), argumentos(dir.path(), peloServidor, false), &saida) == 0,
                 qPrintable(saida));
        if (vinculado)
            QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb.original-corte")), qPrintable(saida));
        // Killed after the swap, the run may have opened the database again
        // before it died; the next has nothing of the rebuild left to do.
        QVERIFY2(saida.contains(QStringLiteral("Zelbo.fdb foi reconstruído")) == (orfasAgora == QStringLiteral("sim")),
                 qPrintable(saida));
        conferePosReconstrucao(dir.path(), peloServidor, bolsas, comoEra);
    }
};

QTEST_GUILESS_MAIN(tst_AtualizacaoReconstrucao)
#include "tst_AtualizacaoReconstrucao.moc"
