#include "controls/FoneCpf.h"
#include "tests/controls/FonesReais.h"
#include "tests/support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

/** db/upgrade and the phones stored before: a database that never had the
 *  step bringing them to one form gets the windows' own rules, and one that
 *  had its earlier form gets back the numbers it rewrote where the stored
 *  form shows them. Every value changed is listed, before and after. */
class tst_Telefones : public QObject
{
    Q_OBJECT

private:
    /** Runs each statement, with its values bound, on the file in a
     *  connection of its own; the rows of the last one, each row's columns
     *  joined by '|'. */
    static QStringList consulta(const QString &arquivo, const QList<std::pair<QString, QVariantList>> &sqls)
    {
        const QString nome = QStringLiteral("telefones");
        QStringList linhas;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
            d.setDatabaseName(arquivo);
            d.setUserName(QStringLiteral("SYSDBA"));
            d.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            if (!d.open()) {
                linhas << QStringLiteral("falhou: ") + d.lastError().text();
            } else {
                for (const auto &[sql, valores] : sqls) {
                    QSqlQuery q(d);
                    q.prepare(sql);
                    for (const QVariant &v : valores)
                        q.addBindValue(v);
                    if (!q.exec()) {
                        linhas = {QStringLiteral("falhou: ") + sql + QLatin1Char(' ') + q.lastError().text()};
                        break;
                    }
                    linhas.clear();
                    while (q.isSelect() && q.next()) {
                        QStringList colunas;
                        for (int i = 0; i < q.record().count(); ++i)
                            colunas << q.value(i).toString();
                        linhas << colunas.join(QLatin1Char('|'));
                    }
                }
                d.close();
            }
        }
        QSqlDatabase::removeDatabase(nome);
        return linhas;
    }

    static QStringList consulta(const QString &arquivo, const QString &sql)
    {
        return consulta(arquivo, {{sql, {}}});
    }

    /** The step's list of what it changed: table|column|key|before|after. */
    static QStringList alterados(const QString &arquivo, const QString &passo)
    {
        return consulta(arquivo, {{QStringLiteral("SELECT TABELA, COLUNA, CHAVE, ANTES, DEPOIS FROM "
                                                  "ATUALIZACAO_VALOR_ALTERADO WHERE PASSO STARTING WITH ? "
                                                  "ORDER BY TABELA, CHAVE, COLUNA"),
                                   {passo}}});
    }

private slots:
    // A database made before phones had one form: each real-world shape
    // becomes what the windows make of it, the doubtful ones stay as typed,
    // the changes are listed, and a second run changes nothing.
    void numerosAntigosNaFormaDaJanela()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.path() + QStringLiteral("/Zelbo.fdb");
        TestEnv::createDatabase(arquivo, TestEnv::mainSchema());
        QList<std::pair<QString, QVariantList>> antes;
        QStringList esperado;
        QStringList lista;
        int codigo = 100;
        for (const FoneReal &f : kFonesReais) {
            const QString texto = QString::fromUtf8(f.texto);
            const QString forma = QString::fromUtf8(f.forma);
            QCOMPARE(FoneCpf::fone(texto), forma);
            ++codigo;
            // Donors keep three phones; a recipient's mobile goes the same way.
            const char *coluna = codigo % 3 == 0 ? "FONE_RESIDENCIAL" : codigo % 3 == 1 ? "FONE_CELULAR" : "FONE_COMERCIAL";
            antes.append({QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, %1) VALUES (?, ?, ?)")
                              .arg(QLatin1String(coluna)),
                          {codigo, QStringLiteral("DOADOR %1").arg(codigo), texto}});
            antes.append({QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, FONE_CELULAR) VALUES (?, ?, ?)"),
                          {codigo, QStringLiteral("RECEPTOR %1").arg(codigo), texto}});
            esperado << QStringLiteral("%1|%2|%2").arg(codigo).arg(forma);
            if (texto != forma) {
                lista << QStringLiteral("DOADOR|%1|%2|%3|%4").arg(QLatin1String(coluna)).arg(codigo).arg(texto, forma);
                lista << QStringLiteral("RECEPTOR|FONE_CELULAR|%1|%2|%3").arg(codigo).arg(texto, forma);
            }
        }
        lista.sort();
        QVERIFY(consulta(arquivo, antes).isEmpty());
        const QString depois = QStringLiteral(
            "SELECT D.CODIGO, COALESCE(D.FONE_RESIDENCIAL, D.FONE_CELULAR, D.FONE_COMERCIAL), R.FONE_CELULAR FROM "
            "DOADOR D JOIN RECEPTOR R ON R.CODIGO = D.CODIGO ORDER BY D.CODIGO");
        for (int vez = 0; vez < 2; ++vez) {
            QString saida;
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
            QCOMPARE(consulta(arquivo, depois), esperado);
            QStringList anotados = alterados(arquivo, QStringLiteral("011-"));
            anotados.sort();
            QCOMPARE(anotados, lista);
            QVERIFY(alterados(arquivo, QStringLiteral("013-")).isEmpty());
            // Once more, as after a run cut before the step was recorded.
            QVERIFY(consulta(arquivo, QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '011-'")).isEmpty());
        }
    }

    // A database where the earlier rules dropped the zeros of a 0800 number
    // or laid an old seven-digit number out as one without area code: the
    // numbers come back where the stored form shows them beyond doubt, the
    // window then keeps them as they are, and every other form stays.
    void numerosReescritosDevolvidos()
    {
        struct Caso
        {
            const char *gravado, *devolvido;
        };
        const Caso casos[] = {
            // "0800 123 4567", "+55 0800 123 4567", "0800-7221234", "0300 789 1234" …
            {"(80)-0123-4567", "0800 123 4567"},
            {"(80)-0722-1234", "0800 722 1234"},
            {"(30)-0789-1234", "0300 789 1234"},
            {"(50)-0123-4567", "0500 123 4567"},
            {"(90)-0123-4567", "0900 123 4567"},
            // "(84) 321-1234", "(084) 321-1234", "11 321-1234"
            {"()-84321-1234", "(84)-321-1234"},
            {"()-11321-1234", "(11)-321-1234"},
            // How many zeros went, where an extension began, a mobile as
            // much as an old number, no area code, no local number, no
            // service number: in doubt, as they are.
            {"(80)-7221-2345", "(80)-7221-2345"},
            {"(80)-01234-5678", "(80)-01234-5678"},
            {"(40)-0123-4567", "(40)-0123-4567"},
            {"(32)-0112-3412", "(32)-0112-3412"},
            {"()-91321-1234", "()-91321-1234"},
            {"()-10321-1234", "()-10321-1234"},
            {"()-84021-1234", "()-84021-1234"},
            {"()-80012-3456", "()-80012-3456"},
            // Numbers in their form.
            {"()-99123-4567", "()-99123-4567"},
            {"()-3201-1234", "()-3201-1234"},
            {"(84)-3201-1234", "(84)-3201-1234"},
            {"(84)-99123-4567", "(84)-99123-4567"},
        };
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        QList<std::pair<QString, QVariantList>> antes{
            {QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '013-'"), {}}};
        QStringList esperado;
        QStringList lista;
        int codigo = 100;
        for (const Caso &c : casos) {
            const QString gravado = QString::fromUtf8(c.gravado);
            const QString devolvido = QString::fromUtf8(c.devolvido);
            QCOMPARE(FoneCpf::fone(devolvido), devolvido);
            ++codigo;
            antes.append({QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, FONE_RESIDENCIAL, FONE_COMERCIAL) "
                                         "VALUES (?, ?, ?, '(84)-3201-1234')"),
                          {codigo, QStringLiteral("DOADOR %1").arg(codigo), gravado}});
            antes.append({QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, FONE_RESIDENCIAL) VALUES (?, ?, ?)"),
                          {codigo, QStringLiteral("RECEPTOR %1").arg(codigo), gravado}});
            esperado << QStringLiteral("%1|%2|(84)-3201-1234|%2").arg(codigo).arg(devolvido);
            if (gravado != devolvido) {
                lista << QStringLiteral("DOADOR|FONE_RESIDENCIAL|%1|%2|%3").arg(codigo).arg(gravado, devolvido);
                lista << QStringLiteral("RECEPTOR|FONE_RESIDENCIAL|%1|%2|%3").arg(codigo).arg(gravado, devolvido);
            }
        }
        lista.sort();
        QVERIFY(consulta(arquivo, antes).isEmpty());
        const QString depois = QStringLiteral(
            "SELECT D.CODIGO, D.FONE_RESIDENCIAL, D.FONE_COMERCIAL, R.FONE_RESIDENCIAL FROM DOADOR D JOIN RECEPTOR R "
            "ON R.CODIGO = D.CODIGO WHERE D.CODIGO > 100 ORDER BY D.CODIGO");
        for (int vez = 0; vez < 2; ++vez) {
            QString saida;
            QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
            QCOMPARE(consulta(arquivo, depois), esperado);
            QStringList anotados = alterados(arquivo, QStringLiteral("013-"));
            anotados.sort();
            QCOMPARE(anotados, lista);
            QVERIFY(consulta(arquivo, QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '013-'")).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(tst_Telefones)
#include "tst_Telefones.moc"
