#include "platform/db/DbInternal.h"
#include "platform/db/PrecisaoDeclarada.h"

#include <QTest>

/** Where each value of a statement is stored, read from its text as the
 *  engine reads it: the column of an insert's list or of an update's and a
 *  merge's SET whose value is that '?' alone, or the type a block declares
 *  for it; nothing for a value in a condition or an expression, nor for a
 *  '?' in a comment or a literal, the engine's q'…' literals included (which
 *  the count of a statement's values knows too). The paths that store a
 *  value are driven against a database by tst_CabeNaColuna. */
class tst_PrecisaoDeclarada : public QObject
{
    Q_OBJECT

    // One place as the rows write it: "TABELA.COLUNA", "dominio:NOME",
    // "digitos:N", or "" for none; trailing nones are not listed.
    static QStringList lidos(const QString &sql)
    {
        QStringList l;
        for (const PrecisaoDeclarada::Destino &d : PrecisaoDeclarada::destinos(sql)) {
            if (d.digitos > 0)
                l << QStringLiteral("digitos:%1").arg(d.digitos);
            else if (!d.coluna.isEmpty())
                l << d.tabela + QLatin1Char('.') + d.coluna;
            else if (!d.dominio.isEmpty())
                l << QStringLiteral("dominio:") + d.dominio;
            else
                l << QString();
        }
        return l;
    }

private slots:
    void destinos_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("insert") << "INSERT INTO T (A, B) VALUES (?, ?)" << QStringList{"T.A", "T.B"};
        QTest::newRow("insert em minúsculas") << "insert into t (a, b) values (?, ?)" << QStringList{"T.A", "T.B"};
        QTest::newRow("nomes entre aspas, returning")
            << "INSERT INTO \"T\" (\"A\", \"b\") VALUES (?, ?) RETURNING \"ID\"" << QStringList{"T.A", "T.b"};
        QTest::newRow("uma expressão") << "INSERT INTO T (A, B) VALUES (? + 1, ?)" << QStringList{"", "T.B"};
        QTest::newRow("uma função") << "INSERT INTO T (A, B) VALUES (COALESCE(?, 0), ?)" << QStringList{"", "T.B"};
        QTest::newRow("update") << "UPDATE T SET A = ?, B = ? WHERE C = ?" << QStringList{"T.A", "T.B"};
        QTest::newRow("update com apelido") << "UPDATE T X SET X.A = ? WHERE X.B = ?" << QStringList{"T.A"};
        QTest::newRow("update com subconsulta")
            << "UPDATE T SET A = (SELECT MAX(Z) FROM U WHERE U.K = ?), B = ? WHERE C = ?" << QStringList{"", "T.B"};
        QTest::newRow("update or insert")
            << "UPDATE OR INSERT INTO T (A, B) VALUES (?, ?) MATCHING (A)" << QStringList{"T.A", "T.B"};
        QTest::newRow("merge")
            << "MERGE INTO T USING RDB$DATABASE ON T.ID = ? WHEN MATCHED THEN UPDATE SET N = ? "
               "WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (?, ?)"
            << QStringList{"", "T.N", "T.ID", "T.N"};
        QTest::newRow("comentários e literais")
            << "INSERT INTO T (A, B) /* (C) ? */ VALUES ('?', ?) -- ?" << QStringList{"T.B"};
        QTest::newRow("bloco")
            << "EXECUTE BLOCK (ID INTEGER = ?, V NUMERIC(6,3) = ?, D DENSIDADE = ?, C TYPE OF COLUMN T.N = ?, "
               "E TYPE OF DENS2 = ?, F DECIMAL(5) NOT NULL = ?) AS BEGIN INSERT INTO T (A) VALUES (:V); END"
            << QStringList{"dominio:INTEGER", "digitos:6", "dominio:DENSIDADE", "T.N", "dominio:DENS2", "digitos:5"};
        QTest::newRow("select") << "SELECT A FROM T WHERE A = ?" << QStringList{};
        QTest::newRow("delete") << "DELETE FROM T WHERE A = ?" << QStringList{};
        QTest::newRow("comentário aberto") << "INSERT INTO T (A) VALUES (?) /* ?" << QStringList{};
        // The engine's other literal: its text may hold quotes and '?'.
        QTest::newRow("literal q entre chaves")
            << "UPDATE T SET A = ? WHERE B <> q'{it's ?}' AND C = ?" << QStringList{"T.A"};
        QTest::newRow("literal Q entre colchetes, parênteses e sinais")
            << "INSERT INTO T (A, B, C, D) VALUES (Q'[?']', q'(?'')', q'<'?>', ?)"
            << QStringList{"T.D"};
        QTest::newRow("literal q com o mesmo caractere")
            << "UPDATE T SET A = q'!it's ?!', B = ? WHERE C = ?" << QStringList{"T.B"};
    }

    // How many values a statement takes, as the engine counts its '?'.
    void contagemDeValores_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("valores");
        QTest::newRow("literal e nome entre aspas") << "SELECT '?', \"?\" FROM T WHERE A = ?" << 1;
        QTest::newRow("comentários") << "SELECT A FROM T /* ? */ WHERE A = ? -- ?\n AND B = ?" << 2;
        QTest::newRow("literal q entre chaves") << "UPDATE T SET A = ? WHERE B <> q'{it's ?}' AND C = 1" << 1;
        QTest::newRow("literal Q entre colchetes") << "SELECT Q'[?']' FROM T WHERE A = ?" << 1;
        QTest::newRow("literal q entre parênteses") << "SELECT q'(a ? 'b)' FROM T WHERE A = ?" << 1;
        QTest::newRow("literal q entre sinais") << "SELECT q'<?'>' FROM T WHERE A = ?" << 1;
        QTest::newRow("literal q com o mesmo caractere") << "SELECT q'#?'#' FROM T WHERE A = ?" << 1;
        QTest::newRow("fecha na primeira chave antes de aspa") << "SELECT q'{a}}' || '?' FROM T WHERE A = ?" << 1;
        // Not the start of a word, or never closed: a name and a literal.
        QTest::newRow("nome terminado em q") << "SELECT Aq'?' FROM T WHERE A = ?" << 1;
        QTest::newRow("literal q sem fim") << "SELECT q '?' FROM T WHERE A = ? AND B = q'{?'" << 1;
        QTest::newRow("valor nomeado") << "SELECT A FROM T WHERE A = :A" << -1;
    }

    void contagemDeValores()
    {
        QFETCH(QString, sql);
        QFETCH(int, valores);
        QCOMPARE(DbInternal::placeholderCount(sql), valores);
    }

    void destinos()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, esperado);
        QCOMPARE(lidos(sql), esperado);
    }

    // A refusal names the column, or the block's parameter.
    void nomes()
    {
        const QList<PrecisaoDeclarada::Destino> d = PrecisaoDeclarada::destinos(
            QStringLiteral("EXECUTE BLOCK (V NUMERIC(6,3) = ?) AS BEGIN END"));
        QCOMPARE(d.size(), 1);
        QCOMPARE(d.at(0).nome, QStringLiteral("V"));
        QCOMPARE(PrecisaoDeclarada::destinos(QStringLiteral("UPDATE T SET DENSIDADE = ?")).value(0).nome,
                 QStringLiteral("DENSIDADE"));
    }
};

QTEST_GUILESS_MAIN(tst_PrecisaoDeclarada)
#include "tst_PrecisaoDeclarada.moc"
