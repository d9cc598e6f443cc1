#include "platform/db/DbConnection.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

/** A donor's registration number is his alone, on a Firebird server of the
 *  test's own: the database refuses a number another donor of the year
 *  holds, typed or edited, naming that donor; an edit that raises a number
 *  moves the year's count; workstations numbering at once never share one;
 *  db/upgrade names the numbers an old site gave twice and adds the key only
 *  once each has one donor. */
class tst_Registro : public QObject
{
    Q_OBJECT

private:
    TestEnv::ServidorFirebird mServidor;
    QString mArquivo;
    DbConnection mDb;
    int mAno = QDate::currentDate().year() % 100;
    int mCodigo = 9000;

    /** Runs sql with its values; false with the database's text in erro. */
    bool executa(const QString &sql, const QVariantList &valores = {}, QString *erro = nullptr)
    {
        mDb.clearError();
        const bool ok = mDb.Execute(sql, valores);
        if (!ok && erro)
            *erro = mDb.lastError();
        return ok;
    }

    QVariant valor(const QString &sql, const QVariantList &valores = {}) { return mDb.scalar(sql, valores); }

    /** A donor as an old site stored him: registration number and year. */
    struct DoadorAntigo
    {
        int nr;
        int ano;
        const char *nome;
    };

    /** An old site's Zelbo.fdb in dir: the main schema without any step,
     *  holding these donors, coded 1, 2, … in order. */
    static QString bancoAntigo(const QString &dir, const QList<DoadorAntigo> &doadores)
    {
        const QString arquivo = dir + QStringLiteral("/Zelbo.fdb");
        QString script = TestEnv::mainSchema();
        int codigo = 0;
        for (const DoadorAntigo &d : doadores)
            script += QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (%1, '%2', %3, %4);\n")
                          .arg(++codigo)
                          .arg(QLatin1String(d.nome))
                          .arg(d.nr)
                          .arg(d.ano);
        TestEnv::createDatabase(arquivo, script);
        return arquivo;
    }

    /** Runs each statement on the database file in a connection of its own,
     *  answering per statement the first value read, "ok" or the refusal. */
    static QStringList consultaArquivo(const QString &arquivo, const QStringList &sqls)
    {
        QStringList r;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("antigo"));
            d.setDatabaseName(arquivo);
            d.setUserName(QStringLiteral("SYSDBA"));
            d.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            if (d.open()) {
                for (const QString &sql : sqls) {
                    QSqlQuery q(d);
                    const bool ok = q.exec(sql) && (!q.isSelect() || q.next());
                    r << (ok ? (q.isSelect() ? q.value(0).toString() : QStringLiteral("ok"))
                             : QStringLiteral("recusado: ") + q.lastError().text());
                }
                d.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("antigo"));
        return r;
    }

    /** A new donor, with the registration typed (nr 0: none typed); his code. */
    int doador(const QString &nome, int nr = 0, QString *erro = nullptr)
    {
        const int codigo = ++mCodigo;
        const bool ok = executa(QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (?, ?, ?, ?)"),
                                {codigo, nome, nr > 0 ? QVariant(nr) : QVariant(QMetaType(QMetaType::Int)), mAno}, erro);
        return ok ? codigo : 0;
    }

    int registro(int codigo)
    {
        return valor(QStringLiteral("SELECT CODIGO_NR FROM DOADOR WHERE CODIGO = ? AND CODIGO_ANO = ?"), {codigo, mAno})
            .toInt();
    }

private slots:
    void initTestCase()
    {
        ZELBO_INICIA_SERVIDOR(mServidor);
        mArquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mServidor.pasta());
        QVERIFY2(mDb.open(mServidor.conexao(mArquivo)), qPrintable(mDb.lastError()));
    }

    void cleanupTestCase() { mDb.close(); }

    // A typed number another donor of the year holds is refused, naming
    // him, even below the year's count; a free one below it is kept and
    // moves nothing; the next donor follows the count.
    void numeroDigitado()
    {
        const int primeiro = doador(QStringLiteral("PRIMEIRO SEM NUMERO"));
        QVERIFY(primeiro > 0);
        const int topo = registro(primeiro) + 50;
        QVERIFY(doador(QStringLiteral("DIGITADO NO TOPO"), topo) > 0);
        const int dono = doador(QStringLiteral("JOSÉ DO REGISTRO"), topo - 20);
        QVERIFY(dono > 0);
        QCOMPARE(registro(dono), topo - 20);

        QString erro;
        QCOMPARE(doador(QStringLiteral("SEGUNDO COM O MESMO"), topo - 20, &erro), 0);
        QVERIFY2(erro.contains(QStringLiteral("O registro %1.%2 já é do doador JOSÉ DO REGISTRO (código %3)")
                                   .arg(topo - 20)
                                   .arg(mAno)
                                   .arg(dono)),
                 qPrintable(erro));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO_NR = ? AND CODIGO_ANO = ?"),
                       {topo - 20, mAno})
                     .toInt(),
                 1);
        // Another year's number is another number.
        const QVariantList outroAno{++mCodigo, QStringLiteral("OUTRO ANO"), topo - 20, (mAno + 1) % 100};
        QVERIFY2(executa(QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (?, ?, ?, ?)"),
                         outroAno, &erro),
                 qPrintable(erro));
        const int seguinte = doador(QStringLiteral("SEGUINTE"));
        QCOMPARE(registro(seguinte), topo + 1);
    }

    // An edited number: refused when another donor holds it, kept when
    // free; raised, it moves the count, so the next donor never gets it; an
    // erased one is the year's next.
    void numeroEditado()
    {
        const int a = doador(QStringLiteral("ANA EDITADA"));
        const int b = doador(QStringLiteral("BRUNO DONO"));
        QVERIFY(a > 0 && b > 0);
        const int nrB = registro(b);
        const QString muda = QStringLiteral("UPDATE DOADOR SET CODIGO_NR = ? WHERE CODIGO = ?");
        QString erro;
        QVERIFY(!executa(muda, {nrB, a}, &erro));
        QVERIFY2(erro.contains(QStringLiteral("O registro %1.%2 já é do doador BRUNO DONO (código %3)")
                                   .arg(nrB)
                                   .arg(mAno)
                                   .arg(b)),
                 qPrintable(erro));
        QCOMPARE(registro(a), nrB - 1);

        // Raised past the count: the next donor comes after it.
        QVERIFY2(executa(muda, {nrB + 10, a}, &erro), qPrintable(erro));
        QCOMPARE(registro(a), nrB + 10);
        const int c = doador(QStringLiteral("CARLA DEPOIS"));
        QCOMPARE(registro(c), nrB + 11);

        // Lowered to a free number; the count stays.
        QVERIFY2(executa(muda, {nrB - 1, a}, &erro), qPrintable(erro));
        QCOMPARE(registro(a), nrB - 1);
        QCOMPARE(registro(doador(QStringLiteral("DANIEL"))), nrB + 12);

        // Other columns change freely; an erased number is replaced.
        QVERIFY2(executa(QStringLiteral("UPDATE DOADOR SET NOME = 'ANA' WHERE CODIGO = ?"), {a}, &erro),
                 qPrintable(erro));
        QVERIFY2(executa(QStringLiteral("UPDATE DOADOR SET CODIGO_NR = NULL WHERE CODIGO = ?"), {a}, &erro),
                 qPrintable(erro));
        QCOMPARE(registro(a), nrB + 13);
    }

    // The year's two digits are the year: 301 of this year written whole
    // is the registration another donor holds as 301 and its two digits,
    // refused naming him; a free number so written is stored with the two
    // digits, typed or edited; another year outside 0 to 99 is refused.
    void anoComQuatroDigitos()
    {
        const int inteiro = 2000 + mAno;
        const int dono = doador(QStringLiteral("DONO DO 301"), 70301);
        QVERIFY(dono > 0);
        const QString insere = QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (?, ?, ?, ?)");
        QString erro;
        QVERIFY(!executa(insere, {++mCodigo, QStringLiteral("OUTRO COM O 301"), 70301, inteiro}, &erro));
        QVERIFY2(erro.contains(QStringLiteral("O registro 70301.%1 já é do doador DONO DO 301 (código %2)")
                                   .arg(mAno)
                                   .arg(dono)),
                 qPrintable(erro));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO_NR = 70301")).toInt(), 1);

        const int novo = ++mCodigo;
        QVERIFY2(executa(insere, {novo, QStringLiteral("NOVO 302"), 70302, inteiro}, &erro), qPrintable(erro));
        QCOMPARE(valor(QStringLiteral("SELECT CODIGO_NR || '.' || CODIGO_ANO FROM DOADOR WHERE CODIGO = ?"), {novo})
                     .toString(),
                 QStringLiteral("70302.%1").arg(mAno));
        // Edited: the same rules.
        const QString muda = QStringLiteral("UPDATE DOADOR SET CODIGO_NR = ?, CODIGO_ANO = ? WHERE CODIGO = ?");
        QVERIFY(!executa(muda, {70301, inteiro, novo}, &erro));
        QVERIFY2(erro.contains(QStringLiteral("já é do doador DONO DO 301")), qPrintable(erro));
        QVERIFY2(executa(muda, {70303, inteiro, novo}, &erro), qPrintable(erro));
        QCOMPARE(valor(QStringLiteral("SELECT CODIGO_NR || '.' || CODIGO_ANO FROM DOADOR WHERE CODIGO = ?"), {novo})
                     .toString(),
                 QStringLiteral("70303.%1").arg(mAno));

        for (const int ano : {1998, 100, -1}) {
            QVERIFY2(!executa(insere, {++mCodigo, QStringLiteral("ANO %1").arg(ano), 70400, ano}, &erro),
                     qPrintable(QString::number(ano)));
            QVERIFY2(erro.contains(QStringLiteral("O ano do registro %1 não serve").arg(ano)), qPrintable(erro));
        }
        // Not even by a statement that passes the procedure's check.
        QVERIFY(executa(QStringLiteral("ALTER TRIGGER DOADOR_REGISTRO_BU INACTIVE")));
        const auto volta = qScopeGuard([this] { executa(QStringLiteral("ALTER TRIGGER DOADOR_REGISTRO_BU ACTIVE")); });
        QVERIFY(!executa(QStringLiteral("UPDATE DOADOR SET CODIGO_ANO = 150 WHERE CODIGO = ?"), {novo}, &erro));
        QVERIFY2(erro.contains(QStringLiteral("CK_DOADOR_REGISTRO_ANO")), qPrintable(erro));
    }

    // A year's first number reads the greatest its donors hold through an
    // index: none of the donors is read in table order.
    void primeiroDoAnoPeloIndice()
    {
        const int ano = (mAno + 50) % 100;
        for (int nr : {40, 75, 12}) {
            QString erro;
            QVERIFY2(executa(QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (?, ?, ?, ?)"),
                             {++mCodigo, QStringLiteral("DO ANO %1").arg(nr), nr, ano}, &erro),
                     qPrintable(erro));
        }
        // The year as it is on a site where no donor of it came since the
        // count began.
        QVERIFY(executa(QStringLiteral("DELETE FROM DOADOR_REGISTRO WHERE ANO = ?"), {ano}));
        const auto lidas = [this] {
            mDb.BeginTrans();
            const QVariant v = valor(QStringLiteral(
                "SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS), 0) FROM MON$TABLE_STATS T "
                "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                "JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = T.MON$STAT_ID "
                "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME = 'DOADOR'"));
            mDb.CommitTrans();
            return v.isValid() ? v.toLongLong() : -1;
        };
        const qint64 antes = lidas();
        QVERIFY(antes >= 0);
        QCOMPARE(valor(QStringLiteral("SELECT NR FROM DOADOR_REGISTRO_CONTA(?, NULL)"), {ano}).toInt(), 76);
        QCOMPARE(lidas(), antes);
    }

    // Eight workstations register a hundred donors each at once, every
    // tenth one typing a number all of them type: each donor gets a number
    // of his own and each typed number one donor.
    void numeracaoAoMesmoTempo()
    {
        // The typed numbers are free and below the count, where the numbers
        // given go on above it.
        const int base = valor(QStringLiteral("SELECT MAX(CODIGO_NR) FROM DOADOR WHERE CODIGO_ANO = ?"), {mAno}).toInt();
        QVERIFY(doador(QStringLiteral("CONTA ADIANTE"), base + 1000) > 0);
        const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt();
        const DbConnectParams p = mServidor.conexao(mArquivo);
        const QString largada = mServidor.pasta() + QStringLiteral("/largada");
        const int estacoes = 8;
        const int cada = 100;
        std::vector<std::unique_ptr<QProcess>> processos;
        for (int e = 0; e < estacoes; ++e) {
            QString script;
            for (int i = 0; i < cada; ++i) {
                const int codigo = 20000 + e * cada + i;
                // Each statement of a reception's save commits on its own.
                if (i % 10 == 9)
                    script += QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (%1, "
                                             "'ESTACAO %2 DIGITADO %3', %4, %5);\nCOMMIT;\n")
                                  .arg(codigo)
                                  .arg(e)
                                  .arg(i)
                                  .arg(base + 100 + i / 10)
                                  .arg(mAno);
                else
                    script += QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (%1, 'ESTACAO %2 DOADOR %3');\n"
                                             "COMMIT;\n")
                                  .arg(codigo)
                                  .arg(e)
                                  .arg(i);
            }
            const QString arquivo = mServidor.pasta() + QStringLiteral("/estacao%1.sql").arg(e);
            TestEnv::writeFile(arquivo, script.toUtf8());
            auto p1 = std::make_unique<QProcess>();
            p1->setProcessChannelMode(QProcess::MergedChannels);
            // All wait at the line, then connect and save at once.
            p1->start(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.01; done; exec isql-fb -q -ch UTF8 -user "
                                      "SYSDBA -password \"$2\" -i \"$3\" \"$4\""),
                       QStringLiteral("estacao"), largada, p.password, arquivo,
                       p.host + QLatin1Char(':') + mArquivo});
            QVERIFY(p1->waitForStarted());
            processos.push_back(std::move(p1));
        }
        TestEnv::writeFile(largada, QByteArray("vai"));
        QString saidas;
        for (auto &pr : processos) {
            QVERIFY(pr->waitForFinished(-1));
            saidas += QString::fromLocal8Bit(pr->readAll());
        }
        // This connection's read snapshot ends once its events run, as a
        // desk's does between a user's actions: the waits above ran none.
        QCoreApplication::processEvents();
        // The typed numbers each had one winner; the others were refused.
        const int recusados = int(saidas.count(QStringLiteral("Statement failed")));
        QCOMPARE(recusados, estacoes * (cada / 10) - cada / 10);
        // Refused by the check that names the donor, or by the key when both
        // saved at the same moment; never for anything else.
        QVERIFY2(saidas.count(QStringLiteral("já é do doador")) + saidas.count(QStringLiteral("\"UQ_DOADOR_REGISTRO\""))
                     == recusados,
                 qPrintable(saidas.left(3000)));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt(), antes + estacoes * cada - recusados);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO >= 20000 AND CODIGO_ANO = ?"), {mAno})
                     .toInt(),
                 estacoes * cada - recusados);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM (SELECT CODIGO_NR FROM DOADOR WHERE CODIGO_ANO = ? "
                                      "GROUP BY CODIGO_NR HAVING COUNT(*) > 1)"),
                       {mAno})
                     .toInt(),
                 0);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(DISTINCT CODIGO_NR) FROM DOADOR WHERE CODIGO >= 20000 AND "
                                      "CODIGO_NR BETWEEN ? AND ?"),
                       {base + 100, base + 109})
                     .toInt(),
                 cada / 10);
    }

    // An old site whose donors share numbers is told which (the first few
    // and how many more) and keeps its schema until each number has one
    // donor; a number raised by an edit before the step moved no count, and
    // the step passes it; then the key holds.
    void atualizacaoNomeiaRepetidos()
    {
        QTemporaryDir dir;
        QList<DoadorAntigo> doadores{{5, 20, "ANA"}, {5, 20, "BIA"}, {6, 20, "CAIO"}, {5, 21, "DORA"}};
        for (int nr = 10; nr < 16; ++nr)
            doadores << DoadorAntigo{nr, 22, "EDU"} << DoadorAntigo{nr, 22, "FABIO"};
        const QString arquivo = bancoAntigo(dir.path(), doadores);
        const auto consulta = [&](const QStringList &sqls) { return consultaArquivo(arquivo, sqls); };
        const QString chave = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_DOADOR_REGISTRO'");
        const QString gatilho = QStringLiteral(
            "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'DOADOR_REGISTRO_BU'");

        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        for (const char *texto : {"5.20 (", "1 ANA", "2 BIA", "10.22 (", "13.22 (", "5 EDU", "6 FABIO", " e mais 2."})
            QVERIFY2(saida.contains(QString::fromUtf8(texto)), qPrintable(saida));
        for (const char *texto : {"14.22 (", "6.20 (", "5.21 ("})
            QVERIFY2(!saida.contains(QString::fromUtf8(texto)), qPrintable(saida));
        QCOMPARE(consulta({chave, gatilho}), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));

        // Each number is left to one donor; one raised past the count by the
        // old rules.
        QStringList acerto{QStringLiteral("UPDATE DOADOR SET CODIGO_NR = 7 WHERE CODIGO = 2"),
                           QStringLiteral("UPDATE DOADOR SET CODIGO_ANO = 23 WHERE CODIGO > 4 AND MOD(CODIGO, 2) = 0"),
                           QStringLiteral("UPDATE DOADOR SET CODIGO_NR = 90 WHERE CODIGO = 3")};
        QCOMPARE(consulta(acerto), QStringList(acerto.size(), QStringLiteral("ok")));
        for (int vez = 0; vez < 2; ++vez)
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        const QStringList depois = consulta(
            {chave, gatilho,
             QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_ANO) VALUES (100, 'NOVO', 20)"),
             QStringLiteral("SELECT CODIGO_NR FROM DOADOR WHERE CODIGO = 100"),
             QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (101, 'REPETE', 5, 20)")});
        QCOMPARE(depois.mid(0, 4), (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("ok"),
                                                QStringLiteral("91")}));
        QVERIFY2(depois.at(4).contains(QStringLiteral("O registro 5.20 já é do doador ANA (código 1)")),
                 qPrintable(depois.at(4)));
    }

    // An old site's years written whole become their two digits, each kept
    // before and after, where no other donor holds the number so written;
    // the rest are named, with the donor who holds it, and the key waits
    // until each is set right; a run again changes nothing more.
    void atualizacaoAnoComQuatroDigitos()
    {
        QTemporaryDir dir;
        const QString arquivo = bancoAntigo(
            dir.path(), {{301, 24, "ANA"}, {301, 2024, "BIA"}, {302, 2024, "CAIO"}, {5, 1998, "DORA"}, {7, 2003, "EVA"}});
        const auto consulta = [&](const QStringList &sqls) { return consultaArquivo(arquivo, sqls); };
        const QStringList estado{
            QStringLiteral("SELECT LIST(CODIGO || ':' || CODIGO_NR || '.' || CODIGO_ANO, ' ') FROM "
                           "(SELECT * FROM DOADOR ORDER BY CODIGO)"),
            QStringLiteral("SELECT LIST(CHAVE || ':' || ANTES || '>' || DEPOIS, ' ') FROM (SELECT * FROM "
                           "ATUALIZACAO_VALOR_ALTERADO WHERE PASSO = '017-ano-do-registro.sql' ORDER BY CHAVE)"),
            QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
                           "'CK_DOADOR_REGISTRO_ANO'")};

        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        for (const char *texto : {"301.2024 (2 BIA, 301.24 já é de 1 ANA)", "5.1998 (4 DORA)"})
            QVERIFY2(saida.contains(QString::fromUtf8(texto)), qPrintable(saida));
        for (const char *texto : {"302.", "7.2003"})
            QVERIFY2(!saida.contains(QString::fromUtf8(texto)), qPrintable(saida));
        QCOMPARE(consulta(estado), (QStringList{QStringLiteral("1:301.24 2:301.2024 3:302.24 4:5.1998 5:7.3"),
                                                QStringLiteral("3:2024>24 5:2003>3"), QStringLiteral("0")}));

        // Each set right: the number left for the next of the year, the old
        // century's year as two digits.
        const QStringList acerto{QStringLiteral("UPDATE DOADOR SET CODIGO_NR = NULL, CODIGO_ANO = 24 WHERE CODIGO = 2"),
                                 QStringLiteral("UPDATE DOADOR SET CODIGO_ANO = 98 WHERE CODIGO = 4")};
        QCOMPARE(consulta(acerto), QStringList(acerto.size(), QStringLiteral("ok")));
        for (int vez = 0; vez < 2; ++vez)
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QCOMPARE(consulta(estado), (QStringList{QStringLiteral("1:301.24 2:303.24 3:302.24 4:5.98 5:7.3"),
                                                QStringLiteral("3:2024>24 5:2003>3"), QStringLiteral("1")}));
        const QStringList depois = consulta(
            {QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (100, 'REPETE', 301, 2024)"),
             QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES (101, 'NOVO', 304, 2024)"),
             QStringLiteral("SELECT CODIGO_NR || '.' || CODIGO_ANO FROM DOADOR WHERE CODIGO = 101")});
        QVERIFY2(depois.at(0).contains(QStringLiteral("O registro 301.24 já é do doador ANA (código 1)")),
                 qPrintable(depois.at(0)));
        QCOMPARE(depois.mid(1), (QStringList{QStringLiteral("ok"), QStringLiteral("304.24")}));
    }

    // Every year left outside 0 to 99 is named, whatever the donor holds:
    // no number included, on an old site as on one where the key came while
    // such years were left (the engine does not check the rows already
    // stored when a key is added). The list names whole items only, and how
    // many more; the key waits until none is left, then holds.
    void atualizacaoNomeiaCadaAnoFora_data()
    {
        QTest::addColumn<bool>("chaveJaPosta");
        QTest::newRow("old site") << false;
        QTest::newRow("key added over them") << true;
    }

    void atualizacaoNomeiaCadaAnoFora()
    {
        QFETCH(bool, chaveJaPosta);
        QTemporaryDir dir;
        // Seven numbers of this century written whole that other donors
        // hold with two digits, long names, and an old century's year; where
        // the key is already there, a donor without a number too.
        const auto nome = [](const char *quem, int i) {
            return QStringLiteral("%1 %2 DE UM NOME COMPRIDO COMO OS DE CARTORIO DA FAMILIA INTEIRA")
                .arg(QLatin1String(quem))
                .arg(i)
                .left(60)
                .trimmed();
        };
        QStringList doadores;
        for (int i = 0; i < 7; ++i) {
            doadores << QStringLiteral("(%1, '%2', %3, %4)").arg(100 + i).arg(nome("DONO", i)).arg(10 + i).arg(30 + i)
                     << QStringLiteral("(%1, '%2', %3, %4)").arg(200 + i).arg(nome("OUTRO", i)).arg(10 + i).arg(2030 + i);
        }
        doadores << QStringLiteral("(300, 'DORA', 5, 1998)");
        if (chaveJaPosta)
            doadores << QStringLiteral("(301, 'GIL', NULL, 2024)");
        QString arquivo;
        if (chaveJaPosta) {
            arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
            QStringList sqls{QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME > '017-ano-do-registro.sql'"),
                             QStringLiteral("ALTER TRIGGER DOADOR_REGISTRO_BI INACTIVE"),
                             QStringLiteral("ALTER TABLE DOADOR DROP CONSTRAINT CK_DOADOR_REGISTRO_ANO")};
            for (const QString &d : std::as_const(doadores))
                sqls << QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES ") + d;
            sqls << QStringLiteral("ALTER TABLE DOADOR ADD CONSTRAINT CK_DOADOR_REGISTRO_ANO CHECK (CODIGO_ANO BETWEEN 0 AND 99)")
                 << QStringLiteral("ALTER TRIGGER DOADOR_REGISTRO_BI ACTIVE");
            QCOMPARE(consultaArquivo(arquivo, sqls), QStringList(sqls.size(), QStringLiteral("ok")));
        } else {
            arquivo = dir.filePath(QStringLiteral("Zelbo.fdb"));
            QString script = TestEnv::mainSchema();
            for (const QString &d : std::as_const(doadores))
                script += QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, CODIGO_NR, CODIGO_ANO) VALUES %1;\n").arg(d);
            TestEnv::createDatabase(arquivo, script);
        }
        const int fora = chaveJaPosta ? 9 : 8;
        const auto consulta = [&](const QStringList &sqls) { return consultaArquivo(arquivo, sqls); };
        const QStringList estado{
            QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
                           "'CK_DOADOR_REGISTRO_ANO'"),
            QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO_ANO NOT BETWEEN 0 AND 99"),
            QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO")};

        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        // The list as told: whole items, in the order of the years, and how
        // many more.
        const QRegularExpression lista(QStringLiteral("\\(registro e doador\\): (.*?)( e mais (\\d+))?\\. Dê a cada um"));
        const QRegularExpressionMatch achado = lista.match(saida);
        QVERIFY2(achado.hasMatch(), qPrintable(saida));
        // The advice holds for every century: the year's last two digits.
        QVERIFY2(saida.contains(QStringLiteral("o ano com dois dígitos (os dois últimos dígitos do ano: 98 para 1998, "
                                               "24 para 2024;")),
                 qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("menos 2000")), qPrintable(saida));
        const QStringList itens = achado.captured(1).split(QStringLiteral("; "));
        const QRegularExpression item(QStringLiteral(
            "^(\\d+\\.\\d+|sem número, ano \\d+) \\(\\d+ [A-Z0-9 ]+(, \\d+\\.\\d\\d já é de \\d+ [A-Z0-9 ]+)?\\)$"));
        for (const QString &i : itens)
            QVERIFY2(item.match(i).hasMatch(), qPrintable(i + QStringLiteral("\n") + saida));
        QVERIFY2(itens.size() < fora, qPrintable(saida));
        QCOMPARE(achado.captured(3).toInt(), fora - int(itens.size()));
        QCOMPARE(itens.constFirst(), QStringLiteral("5.1998 (300 DORA)"));
        if (chaveJaPosta)
            QCOMPARE(itens.at(1), QStringLiteral("sem número, ano 2024 (301 GIL)"));
        QVERIFY2(saida.contains(QStringLiteral("10.2030 (200 %1, 10.30 já é de 100 %2)").arg(nome("OUTRO", 0), nome("DONO", 0))),
                 qPrintable(saida));
        // No key while they are there, nor the step recorded: the run
        // stops in it, after the steps before it.
        const QStringList arquivos = QDir(TestEnv::sourceDir() + QStringLiteral("/db/upgrade.d"))
                                         .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        const int passos = int(arquivos.size());
        const int antes = int(std::count_if(arquivos.cbegin(), arquivos.cend(), [](const QString &a) {
            return a < QStringLiteral("018-");
        }));
        QCOMPARE(consulta(estado), (QStringList{QStringLiteral("0"), QString::number(fora),
                                                QString::number(antes)}));

        // Each given the year's two digits and the next number of that year.
        const QStringList acerto{QStringLiteral("UPDATE DOADOR SET CODIGO_NR = NULL, CODIGO_ANO = MOD(CODIGO_ANO, 100) "
                                                "WHERE CODIGO_ANO NOT BETWEEN 0 AND 99")};
        QCOMPARE(consulta(acerto), QStringList{QStringLiteral("ok")});
        for (int vez = 0; vez < 2; ++vez)
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QCOMPARE(consulta(estado), (QStringList{QStringLiteral("1"), QStringLiteral("0"), QString::number(passos)}));
        QCOMPARE(consulta({QStringLiteral("UPDATE DOADOR SET NOME = 'DORA MARIA' WHERE CODIGO = 300"),
                           QStringLiteral("SELECT CODIGO_NR || '.' || CODIGO_ANO FROM DOADOR WHERE CODIGO = 300")}),
                 (QStringList{QStringLiteral("ok"), QStringLiteral("1.98")}));
    }
};

QTEST_GUILESS_MAIN(tst_Registro)
#include "tst_Registro.moc"
