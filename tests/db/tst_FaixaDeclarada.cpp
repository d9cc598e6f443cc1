#include "platform/db/CabeNaColuna.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbInternal.h"
#include "platform/db/ErroBanco.h"
#include "session/Mensagens.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/TestEnv.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

/** Every NUMERIC and DECIMAL column of fewer than 18 digits holds no more
 *  digits than it declares in the database itself: whatever the shape of
 *  the statement (where the program cannot tell the column a value goes
 *  to, or the value is written in the text), the database refuses 1030,5
 *  in a NUMERIC(6,3), and the user reads the field and its range as the
 *  program's own check says them. Every database db/create makes has the
 *  check on each such column (read from the system tables), and db/upgrade
 *  adds them on an older site: the values stored out of range are named
 *  first, none changed, and the next run adds the rest. */
class tst_FaixaDeclarada : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    DbConnection mDb;
    DbConnection mOutra; // reads what was stored
    TestEnv::CaixasRespondidas mCaixas;

    // The step that adds the checks.
    static QString passo() { return QStringLiteral("028-faixa-dos-numericos.sql"); }

    // A column the check of its range covers, and the check it has ("" for
    // none): read from the system tables, the check known by its text.
    struct Coluna
    {
        QString tabela;
        QString coluna;
        int digitos = 0;
        int casas = 0;
        QString verificacao;

        QString nome() const { return tabela + QLatin1Char('.') + coluna; }
        // The greatest value, as the engine writes it.
        QString limite() const
        {
            qint64 maior = 1;
            for (int k = 0; k < digitos; ++k)
                maior *= 10;
            return CabeNaColuna::emUnidades(maior - 1, casas);
        }
    };

    // Every NUMERIC/DECIMAL column of fewer than 18 digits of the tables of
    // db (no view, no computed column), each with the name of the check of
    // its range, found by its text.
    static QList<Coluna> colunas(DbConnection &db, QString *erro)
    {
        QList<Coluna> r;
        QSqlQuery q(db.database());
        if (!q.exec(QStringLiteral(
                "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_PRECISION, "
                "-F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS RF "
                "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL "
                "AND F.RDB$COMPUTED_BLR IS NULL AND F.RDB$FIELD_TYPE IN (7, 8, 16) "
                "AND F.RDB$FIELD_SUB_TYPE IN (1, 2) AND F.RDB$FIELD_PRECISION BETWEEN 1 AND 17 "
                "ORDER BY 1, 2"))) {
            *erro = q.lastError().text();
            return {};
        }
        while (q.next())
            r.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(), {}});
        QMap<QString, QString> checagens; // "TABELA|texto" -> name
        if (!q.exec(QStringLiteral(
                "SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME), "
                "CAST(T.RDB$TRIGGER_SOURCE AS VARCHAR(2000)) FROM RDB$RELATION_CONSTRAINTS RC "
                "JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                "JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME "
                "WHERE RC.RDB$CONSTRAINT_TYPE = 'CHECK'"))) {
            *erro = q.lastError().text();
            return {};
        }
        while (q.next())
            checagens.insert(q.value(0).toString() + QLatin1Char('|') + q.value(2).toString(), q.value(1).toString());
        for (Coluna &c : r)
            c.verificacao = checagens.value(c.tabela + QStringLiteral("|CHECK (\"%1\" BETWEEN -%2 AND %2)")
                                                           .arg(c.coluna, c.limite()));
        return r;
    }

    // The columns of db without the check of their range.
    static QStringList semVerificacao(DbConnection &db)
    {
        QString erro;
        const QList<Coluna> todas = colunas(db, &erro);
        if (!erro.isEmpty())
            return {erro};
        QStringList r;
        for (const Coluna &c : todas)
            if (c.verificacao.isEmpty())
                r << c.nome();
        return r;
    }

    // The text of a column's value as stored (the engine's), null for NULL.
    QString guardado(const QString &sql)
    {
        // In a snapshot of its own: the driver's commits end none.
        mOutra.endReadTransaction();
        return mOutra.scalar(sql).toString();
    }

    // The box a user reads for the error texto, as every window shows it.
    QString caixaDe(const QString &texto, QMessageBox::Icon *icone)
    {
        mCaixas.captura();
        Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Teste"), texto);
        Mensagens::setHook({});
        if (mCaixas.caixas.size() != 1)
            return QStringLiteral("%1 caixas").arg(mCaixas.caixas.size());
        *icone = mCaixas.caixas.constFirst().icone;
        return mCaixas.caixas.constFirst().texto;
    }

    enum Caminho { Sozinha, NaTransacao, PeloDriver };

    // Runs sql with params through caminho: true, or false with the error.
    bool executa(Caminho caminho, const QString &sql, const QVariantList &params, QString *erro)
    {
        switch (caminho) {
        case Sozinha:
            if (mDb.Execute(sql, params))
                return true;
            *erro = mDb.lastError();
            return false;
        case NaTransacao: {
            if (!mDb.BeginTrans()) {
                *erro = mDb.lastError();
                return false;
            }
            const bool ok = mDb.Execute(sql, params);
            *erro = mDb.lastError();
            return ok ? mDb.CommitTrans() : !mDb.RollbackTrans();
        }
        case PeloDriver: {
            // A statement run on the Qt connection itself, past every check
            // of the program's.
            QSqlQuery q(mDb.database());
            if (!q.prepare(sql)) {
                *erro = DbInternal::errorText(q.lastError());
                return false;
            }
            for (const QVariant &p : params)
                q.addBindValue(p);
            if (q.exec())
                return true;
            *erro = DbInternal::errorText(q.lastError());
            return false;
        }
        }
        return false;
    }

    // A donation with one component (bag 901), for the columns of both.
    static bool bolsa(DbConnection &db)
    {
        for (const char *sql :
             {"INSERT INTO DOADOR (CODIGO, NOME, INICIAIS) VALUES (900, 'DOADOR DA FAIXA', 'DF')",
              "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, "
              "TIPO_BOLSA) VALUES (900, 900, 900, '2024-01-10', 'Encerrada', 'Voluntário', 0, 11, 'Sangue Total')",
              "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (900, '20240000011')",
              "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
              "VALUES (901, 900, 2, 280, '2030-01-01')"})
            if (!db.Execute(QString::fromUtf8(sql)))
                return false;
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        TestEnv::copyAllDatabases(mDir.path());
        QVERIFY2(mDb.open(TestEnv::dono(mDir.filePath(QStringLiteral("Zelbo.fdb")))), qPrintable(mDb.lastError()));
        QVERIFY2(mOutra.open(TestEnv::dono(mDir.filePath(QStringLiteral("Zelbo.fdb")))),
                 qPrintable(mOutra.lastError()));
        QVERIFY2(bolsa(mDb), qPrintable(mDb.lastError()));
    }

    // What a case changed goes back, however it ended.
    void cleanup()
    {
        for (const char *sql : {"UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = 1.053 WHERE CODIGO = 1",
                                "DELETE FROM COMPONENTE_SANGUINEO WHERE CODIGO = 900",
                                "UPDATE BOLSA_ESTOQUE SET CELULAS_CD34 = NULL WHERE CODIGO = 901"})
            QVERIFY2(mDb.Execute(QString::fromUtf8(sql)), qPrintable(mDb.lastError()));
    }

    void cleanupTestCase()
    {
        Mensagens::setHook({});
        mOutra.close();
        mDb.close();
    }

    // Each shape stores a value the program cannot hold to its column, or
    // writes it in the text: the database refuses it, whichever way the
    // statement goes, and the box names the field and its range as the
    // program's check does; the value at the edge of the range is stored.
    // A q'…' literal holding '?' counts no value, and the program's own
    // check holds the '?' that stands alone beside it.
    void recusadaPeloBanco_data()
    {
        QTest::addColumn<QString>("sql");    // %1: where the value goes
        QTest::addColumn<QVariantList>("antes"); // values before it, and after it
        QTest::addColumn<QVariantList>("depois");
        QTest::addColumn<bool>("literal");   // written in the text, not a value
        QTest::addColumn<QString>("le");     // reads back what was stored
        QTest::addColumn<QString>("desfaz");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("fora");
        QTest::addColumn<QString>("dentro");
        QTest::addColumn<QString>("faixa");
        // Refused by the program's own check before the database sees it.
        QTest::addColumn<bool>("peloPrograma");

        const QString le1 = QStringLiteral("SELECT CAST(DENSIDADE AS VARCHAR(20)) FROM COMPONENTE_SANGUINEO WHERE CODIGO = 1");
        const QString desfaz1 = QStringLiteral("UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = 1.053 WHERE CODIGO = 1");
        const QString le900 =
            QStringLiteral("SELECT CAST(DENSIDADE AS VARCHAR(20)) FROM COMPONENTE_SANGUINEO WHERE CODIGO = 900");
        const QString desfaz900 = QStringLiteral("DELETE FROM COMPONENTE_SANGUINEO WHERE CODIGO = 900");
        const QString densidade = QStringLiteral("DENSIDADE");
        const QString faixa = QStringLiteral("de -999,999 a 999,999");
        const QVariantList nada;
        const QVariantList um{1};
        auto linha = [&](const char *nome, const char *sql, const QVariantList &antes, const QVariantList &depois,
                         bool literal, const QString &le, const QString &desfaz, bool peloPrograma = false) {
            QTest::newRow(nome) << QString::fromUtf8(sql) << antes << depois << literal << le << desfaz << densidade
                                << QStringLiteral("1030.5") << QStringLiteral("999.999") << faixa
                                << peloPrograma;
        };
        linha("CASE antes da coluna no UPDATE",
              "UPDATE COMPONENTE_SANGUINEO SET DESCRICAO = CASE WHEN CODIGO > 0 THEN DESCRICAO END, DENSIDADE = %1 "
              "WHERE CODIGO = ?",
              nada, um, false, le1, desfaz1);
        linha("? + 0", "UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = %1 + 0 WHERE CODIGO = ?", nada, um, false, le1,
              desfaz1);
        linha("(?)", "UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = (%1) WHERE CODIGO = ?", nada, um, false, le1, desfaz1);
        linha("subconsulta",
              "UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = (SELECT CAST(%1 AS NUMERIC(9,4)) FROM RDB$DATABASE) "
              "WHERE CODIGO = ?",
              nada, um, false, le1, desfaz1);
        linha("IIF", "UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = IIF(CODIGO > 0, %1, DENSIDADE) WHERE CODIGO = ?",
              nada, um, false, le1, desfaz1);
        linha("INSERT … SELECT",
              "INSERT INTO COMPONENTE_SANGUINEO (CODIGO, DESCRICAO, DENSIDADE) SELECT 900, 'TESTE', %1 "
              "FROM RDB$DATABASE",
              nada, nada, false, le900, desfaz900);
        // Every column in the order of the table, whatever steps added.
        QStringList valores;
        QSqlQuery q(mDb.database());
        QVERIFY(q.exec(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                      "WHERE RDB$RELATION_NAME = 'COMPONENTE_SANGUINEO' ORDER BY RDB$FIELD_POSITION")));
        while (q.next()) {
            const QString c = q.value(0).toString();
            valores << (c == QLatin1String("CODIGO")      ? QStringLiteral("900")
                        : c == QLatin1String("DENSIDADE") ? QStringLiteral("%1")
                                                          : QStringLiteral("NULL"));
        }
        QVERIFY(valores.contains(QStringLiteral("%1")));
        const QByteArray semLista =
            QStringLiteral("INSERT INTO COMPONENTE_SANGUINEO VALUES (%1)").arg(valores.join(QStringLiteral(", "))).toUtf8();
        linha("INSERT sem lista de colunas", semLista.constData(), nada, nada, false, le900, desfaz900);
        linha("MERGE com CASE",
              "MERGE INTO COMPONENTE_SANGUINEO C USING RDB$DATABASE ON C.CODIGO = ? WHEN MATCHED THEN UPDATE SET "
              "DESCRICAO = CASE WHEN C.CODIGO > 0 THEN C.DESCRICAO END, DENSIDADE = %1",
              um, nada, false, le1, desfaz1);
        linha("EXECUTE BLOCK com NUMERIC(18,4)",
              "EXECUTE BLOCK (V NUMERIC(18,4) = %1, ID INTEGER = ?) AS BEGIN "
              "UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = :V WHERE CODIGO = :ID; END",
              nada, um, false, le1, desfaz1);
        linha("literal", "UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = %1 WHERE CODIGO = ?", nada, um, true, le1,
              desfaz1);
        linha("literal q com ?",
              "UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = %1 WHERE CODIGO = ? AND DESCRICAO <> q'{it's ?}'", nada,
              um, false, le1, desfaz1, true);
        linha("? sozinho", "UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = %1 WHERE CODIGO = ?", nada, um, false, le1,
              desfaz1, true);
        // Stored in a BIGINT, which holds six digits more than declared.
        auto celulas = [&](const char *nome, const char *sql, bool literal, const char *fora, const char *dentro) {
            QTest::newRow(nome) << QString::fromUtf8(sql) << nada << nada << literal
                                << QStringLiteral("SELECT CAST(CELULAS_CD34 AS VARCHAR(30)) FROM BOLSA_ESTOQUE "
                                                  "WHERE CODIGO = 901")
                                << QStringLiteral("UPDATE BOLSA_ESTOQUE SET CELULAS_CD34 = NULL WHERE CODIGO = 901")
                                << QStringLiteral("CELULAS_CD34") << QString::fromLatin1(fora)
                                << QString::fromLatin1(dentro) << QStringLiteral("de -99999999,9999 a 99999999,9999")
                                << false;
        };
        celulas("literal em NUMERIC(12,4)", "UPDATE BOLSA_ESTOQUE SET CELULAS_CD34 = %1 WHERE CODIGO = 901", true,
                "100000000", "99999999.9999");
        celulas("? + 0 em NUMERIC(12,4)", "UPDATE BOLSA_ESTOQUE SET CELULAS_CD34 = %1 + 0 WHERE CODIGO = 901", false,
                "-100000000", "-99999999.9999");
    }

    void recusadaPeloBanco()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, antes);
        QFETCH(QVariantList, depois);
        QFETCH(bool, literal);
        QFETCH(QString, le);
        QFETCH(QString, desfaz);
        QFETCH(QString, campo);
        QFETCH(QString, fora);
        QFETCH(QString, dentro);
        QFETCH(QString, faixa);
        QFETCH(bool, peloPrograma);
        const auto instrucao = [&](const QString &valor, QVariantList *params) {
            *params = antes;
            // A real number as the program holds one (a text "999.999"
            // would be thousands).
            if (!literal)
                *params << valor.toDouble();
            *params += depois;
            return sql.arg(literal ? valor : QStringLiteral("?"));
        };
        const QString guardadoAntes = guardado(le);
        const QList<Caminho> caminhos = literal ? QList<Caminho>{Sozinha, NaTransacao, PeloDriver}
                                                : QList<Caminho>{Sozinha, NaTransacao};
        for (const Caminho caminho : caminhos) {
            const QString onde = QStringLiteral("caminho %1: ").arg(int(caminho));
            QVariantList params;
            QString erro;
            const QString recusada = instrucao(fora, &params);
            QVERIFY2(!executa(caminho, recusada, params, &erro), qPrintable(onde + guardado(le)));
            QMessageBox::Icon icone = QMessageBox::NoIcon;
            const QString caixa = caixaDe(erro, &icone);
            QVERIFY2(caixa.startsWith(QStringLiteral("Valor recusado para %1: ").arg(campo)),
                     qPrintable(onde + caixa + QStringLiteral(" / ") + erro));
            QVERIFY2(caixa.endsWith(QStringLiteral("fora do intervalo aceito, %1.").arg(faixa)),
                     qPrintable(onde + caixa));
            for (const char *motor : {"CHECK", "CK_", "trigger", "constraint"})
                QVERIFY2(!caixa.contains(QLatin1String(motor)), qPrintable(onde + caixa));
            // The database's refusal warns; the program's says the value.
            if (peloPrograma)
                QVERIFY2(caixa.contains(fora), qPrintable(onde + caixa));
            else
                QCOMPARE(icone, QMessageBox::Warning);
            QCOMPARE(guardado(le), guardadoAntes);

            const QString aceita = instrucao(dentro, &params);
            QVERIFY2(executa(caminho, aceita, params, &erro), qPrintable(onde + erro));
            QCOMPARE(guardado(le), dentro);
            QVERIFY2(mDb.Execute(desfaz), qPrintable(mDb.lastError()));
        }
    }

    // Every main database db/create makes, and the others beside them, has
    // the check of its range on each NUMERIC/DECIMAL column of fewer than 18
    // digits (a column added later without one fails here), its text the
    // range the column declares and its name read as the field and that
    // range when it refuses a value.
    void cadaColunaTemSuaFaixa()
    {
        QStringList vistas;
        for (const char *arquivo : {"Zelbo.fdb", "ZelboTeste.fdb", "Kq.fdb", "ZelboFoto.fdb", "KqCep.fdb"}) {
            DbConnection db;
            QVERIFY2(db.open(TestEnv::dono(mDir.filePath(QString::fromLatin1(arquivo)))), arquivo);
            QString erro;
            const QList<Coluna> todas = colunas(db, &erro);
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            for (const Coluna &c : todas) {
                const QString onde = QString::fromLatin1(arquivo) + QLatin1Char(' ') + c.nome();
                QVERIFY2(!c.verificacao.isEmpty(), qPrintable(onde + QStringLiteral(" sem a verificação da faixa")));
                const QString motor = QStringLiteral("Operation violates CHECK constraint %1 on view or table %2\n"
                                                     "At trigger 'CHECK_1'")
                                          .arg(c.verificacao, c.tabela);
                QCOMPARE(ErroBanco::paraUsuario(motor),
                         QStringLiteral("Valor recusado para %1: fora do intervalo aceito, de -%2 a %2.")
                             .arg(c.coluna, QString(c.limite()).replace(QLatin1Char('.'), QLatin1Char(','))));
                if (QLatin1String(arquivo) == QLatin1String("Zelbo.fdb"))
                    vistas << c.nome();
            }
        }
        QVERIFY2(vistas.contains(QStringLiteral("COMPONENTE_SANGUINEO.DENSIDADE")), qPrintable(vistas.join(' ')));
        QVERIFY2(vistas.contains(QStringLiteral("BOLSA_ESTOQUE.CELULAS_CD34")), qPrintable(vistas.join(' ')));
        QVERIFY2(vistas.size() >= 36, qPrintable(vistas.join(' ')));

        // A column added without its check is found.
        DbConnection teste;
        QVERIFY(teste.open(TestEnv::dono(mDir.filePath(QStringLiteral("ZelboTeste.fdb")))));
        QVERIFY2(teste.Execute(QStringLiteral("ALTER TABLE DOACAO ADD FAIXA_NOVA DECIMAL(5,2)")),
                 qPrintable(teste.lastError()));
        QCOMPARE(semVerificacao(teste), QStringList{QStringLiteral("DOACAO.FAIXA_NOVA")});
    }

    // On an older site the step names each row holding a value out of its
    // column's range (table, key, column and value; the list as long as
    // the engine's message takes, and how many more), changes none, adds
    // the check of every other column, and stops; once they are set right
    // the next run adds the rest, and a run after it has nothing to do.
    void passoNomeiaOsForaDaFaixa()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        const int linhasDeMais = 30;
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            QString erro;
            const QList<Coluna> todas = colunas(db, &erro);
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            for (const Coluna &c : todas)
                if (!c.verificacao.isEmpty())
                    QVERIFY2(db.Execute(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT \"%2\"")
                                            .arg(c.tabela, c.verificacao)),
                             qPrintable(db.lastError()));
            QVERIFY(db.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= ?"), {passo()}));
            QVERIFY2(bolsa(db), qPrintable(db.lastError()));
            QStringList sqls{
                QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME = 10000000, CELULAS_CD34 = 100000000 WHERE CODIGO = 901"),
                QStringLiteral("UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = 1030.5 WHERE CODIGO = 1"),
                QStringLiteral("UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = -1000 WHERE CODIGO = 2"),
                QStringLiteral("UPDATE DOACAO SET PESO = 1000 WHERE CODIGO = 900")};
            for (int i = 0; i < linhasDeMais; ++i)
                sqls << QStringLiteral("INSERT INTO COMPONENTE_SANGUINEO (CODIGO, DESCRICAO, DENSIDADE) "
                                       "VALUES (%1, 'TESTE', 2000.5)")
                            .arg(1000 + i);
            for (const QString &sql : std::as_const(sqls))
                QVERIFY2(db.Execute(sql), qPrintable(sql + QStringLiteral(": ") + db.lastError()));
        }
        const int linhas = 4 + linhasDeMais;

        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) != 0, qPrintable(saida));
        const QString lista = QStringLiteral(
            "(%1 linhas; tabela, chave, coluna e valor): BOLSA_ESTOQUE CODIGO 901: VOLUME 10000000,00 (de "
            "-9999999,99 a 9999999,99), CELULAS_CD34 100000000,0000 (de -99999999,9999 a 99999999,9999); "
            "COMPONENTE_SANGUINEO CODIGO 1: DENSIDADE 1030,500 (de -999,999 a 999,999); COMPONENTE_SANGUINEO "
            "CODIGO 2: DENSIDADE -1000,000 (de -999,999 a 999,999); COMPONENTE_SANGUINEO CODIGO 1000: DENSIDADE "
            "2000,500 (de -999,999 a 999,999)")
                                  .arg(linhas);
        QVERIFY2(saida.contains(lista), qPrintable(saida));
        // Whole items only, and how many more: the message ends whole.
        const QRegularExpression mais(QStringLiteral("\\(de -999,999 a 999,999\\) e mais (\\d+)\\. Nenhum foi alterado"));
        const QRegularExpressionMatch m = mais.match(saida);
        QVERIFY2(m.hasMatch(), qPrintable(saida));
        const QString valor = QStringLiteral("coluna e valor): ");
        const qsizetype inicio = saida.indexOf(valor) + valor.size();
        const int nomeadas = int(saida.mid(inicio, m.capturedStart() - inicio).count(QStringLiteral("; "))) + 1;
        QCOMPARE(nomeadas + m.captured(1).toInt(), linhas);
        QVERIFY2(saida.contains(QStringLiteral("acrescenta a verificação das colunas restantes.")), qPrintable(saida));
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            QCOMPARE(semVerificacao(db),
                     (QStringList{QStringLiteral("BOLSA_ESTOQUE.CELULAS_CD34"), QStringLiteral("BOLSA_ESTOQUE.VOLUME"),
                                  QStringLiteral("COMPONENTE_SANGUINEO.DENSIDADE"), QStringLiteral("DOACAO.PESO")}));
            QCOMPARE(db.scalar(QStringLiteral("SELECT CAST(DENSIDADE AS VARCHAR(20)) FROM COMPONENTE_SANGUINEO "
                                              "WHERE CODIGO = 1"))
                         .toString(),
                     QStringLiteral("1030.500"));
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ATUALIZACAO_BANCO WHERE NOME = ?"), {passo()}).toInt(),
                     0);
            QCOMPARE(db.scalar(QStringLiteral("SELECT TRIM(NOME) FROM ATUALIZACAO_PARADA")).toString(), passo());
            // The columns checked already refuse.
            QVERIFY(!db.Execute(QStringLiteral("UPDATE COMPONENTE_SANGUINEO SET PESO_BOLSA_VAZIA = 10000000 "
                                               "WHERE CODIGO = 1")));
            for (const char *sql : {"UPDATE BOLSA_ESTOQUE SET VOLUME = 280, CELULAS_CD34 = NULL WHERE CODIGO = 901",
                                    "UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = 1.053 WHERE DENSIDADE > 999 "
                                    "OR DENSIDADE < -999",
                                    "UPDATE DOACAO SET PESO = NULL WHERE CODIGO = 900"})
                QVERIFY2(db.Execute(QString::fromUtf8(sql)), qPrintable(db.lastError()));
        }
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            QCOMPARE(semVerificacao(db), QStringList());
            QVERIFY(!db.Execute(QStringLiteral("UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = 1030.5 WHERE CODIGO = 1")));
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME "
                                              "STARTING WITH 'ATUALIZACAO_'"))
                         .toInt(),
                     0);
        }
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("já estão atualizados")), qPrintable(saida));
    }

    // A column a site added (or one of a site's domain), or one whose type
    // was widened, gets the check of the range it declares at the next
    // db/upgrade, though every step was had: a value out of it is refused
    // by the database and named as the program names it, a value of the
    // new range is stored (the check of the old range gone), and the run
    // after it has nothing more to add.
    void colunaMudadaNaProximaAtualizacao_data()
    {
        QTest::addColumn<QString>("alteracao");
        QTest::addColumn<QString>("grava"); // the value goes where the program cannot check it
        QTest::addColumn<QString>("le");
        QTest::addColumn<double>("fora");
        QTest::addColumn<double>("dentro");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("faixa");
        QTest::addColumn<QString>("dito");
        QTest::newRow("column of the site")
            << QStringLiteral("ALTER TABLE DOACAO ADD HB_SITE NUMERIC(4,2)")
            << QStringLiteral("UPDATE DOACAO SET HB_SITE = ? + 0 WHERE CODIGO = 900")
            << QStringLiteral("SELECT CAST(HB_SITE AS VARCHAR(20)) FROM DOACAO WHERE CODIGO = 900") << 300.01
            << 99.99 << QStringLiteral("99.99") << QStringLiteral("de -99,99 a 99,99")
            << QStringLiteral("DOACAO.HB_SITE passou a recusar valores fora da faixa que declara (de -99,99 a "
                              "99,99).");
        QTest::newRow("column of a domain of the site")
            << QStringLiteral("CREATE DOMAIN D_HEMOGLOBINA AS DECIMAL(4,2); "
                              "ALTER TABLE DOACAO ADD HB_SITE D_HEMOGLOBINA")
            << QStringLiteral("UPDATE DOACAO SET HB_SITE = ? + 0 WHERE CODIGO = 900")
            << QStringLiteral("SELECT CAST(HB_SITE AS VARCHAR(20)) FROM DOACAO WHERE CODIGO = 900") << 300.01
            << 99.99 << QStringLiteral("99.99") << QStringLiteral("de -99,99 a 99,99")
            << QStringLiteral("DOACAO.HB_SITE passou a recusar valores fora da faixa que declara (de -99,99 a "
                              "99,99).");
        QTest::newRow("column widened")
            << QStringLiteral("ALTER TABLE COMPONENTE_SANGUINEO ALTER DENSIDADE TYPE NUMERIC(9,3)")
            << QStringLiteral("UPDATE COMPONENTE_SANGUINEO SET DENSIDADE = ? + 0 WHERE CODIGO = 1")
            << QStringLiteral("SELECT CAST(DENSIDADE AS VARCHAR(20)) FROM COMPONENTE_SANGUINEO WHERE CODIGO = 1")
            << 1000000.5 << 5000.5 << QStringLiteral("5000.500") << QStringLiteral("de -999999,999 a 999999,999")
            << QStringLiteral("COMPONENTE_SANGUINEO.DENSIDADE passou a recusar valores fora da faixa que declara "
                              "agora (de -999999,999 a 999999,999), no lugar da anterior (de -999,999 a 999,999).");
    }

    void colunaMudadaNaProximaAtualizacao()
    {
        QFETCH(QString, alteracao);
        QFETCH(QString, grava);
        QFETCH(QString, le);
        QFETCH(double, fora);
        QFETCH(double, dentro);
        QFETCH(QString, guardado);
        QFETCH(QString, faixa);
        QFETCH(QString, dito);
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        {
            // The site's own change, made by its owner.
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            QVERIFY2(bolsa(db), qPrintable(db.lastError()));
            for (const QString &sql : alteracao.split(QStringLiteral("; ")))
                QVERIFY2(db.Execute(sql), qPrintable(sql + QStringLiteral(": ") + db.lastError()));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("db/upgrade: Zelbo.fdb: ") + dito), qPrintable(saida));

        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        const QString antes = db.scalar(le).toString();
        const bool gravou = db.Execute(grava, {fora});
        const QString erro = db.lastError();
        QVERIFY2(!gravou, qPrintable(db.scalar(le).toString()));
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        const QString caixa = caixaDe(erro, &icone);
        QVERIFY2(caixa.endsWith(QStringLiteral("fora do intervalo aceito, %1.").arg(faixa)),
                 qPrintable(caixa + QStringLiteral(" / ") + erro));
        QCOMPARE(icone, QMessageBox::Warning);
        QCOMPARE(db.scalar(le).toString(), antes);
        QVERIFY2(db.Execute(grava, {dentro}), qPrintable(db.lastError()));
        QCOMPARE(db.scalar(le).toString(), guardado);
        QCOMPARE(semVerificacao(db), QStringList());
        db.close();

        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("passou a recusar")) && saida.contains(QStringLiteral("já estão atualizados")),
                 qPrintable(saida));
    }

    // A column of the site whose stored values do not all fit the range it
    // declares keeps them, and the run names each as the step names them,
    // without stopping: the steps are had and the program opens. Once they
    // are set right, the next run gives the column its check.
    void colunaDoSiteComValoresFora()
    {
        QTemporaryDir dir;
        const QString arquivo = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), dir.path());
        {
            // The site's own change, made by its owner.
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(arquivo)));
            QVERIFY2(bolsa(db), qPrintable(db.lastError()));
            for (const char *sql : {"ALTER TABLE DOACAO ADD HB_SITE NUMERIC(4,2)",
                                    "UPDATE DOACAO SET HB_SITE = 300.01 WHERE CODIGO = 900"})
                QVERIFY2(db.Execute(QString::fromUtf8(sql)), qPrintable(db.lastError()));
        }
        QString saida;
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral(
                     "db/upgrade: Zelbo.fdb: Há valores guardados fora da faixa que a coluna declara (1 linha; "
                     "tabela, chave, coluna e valor): DOACAO CODIGO 900: HB_SITE 300,01 (de -99,99 a 99,99). Nenhum "
                     "foi alterado")),
                 qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("passou a recusar")), qPrintable(saida));
        {
            DbConnection db;
            QVERIFY(db.open(TestEnv::embedded(arquivo)));
            QCOMPARE(db.scalar(QStringLiteral("SELECT CAST(HB_SITE AS VARCHAR(20)) FROM DOACAO WHERE CODIGO = 900"))
                         .toString(),
                     QStringLiteral("300.01"));
            QCOMPARE(semVerificacao(db), QStringList{QStringLiteral("DOACAO.HB_SITE")});
            QVERIFY(db.Execute(QStringLiteral("UPDATE DOACAO SET HB_SITE = 30.01 WHERE CODIGO = 900")));
        }
        QVERIFY2(TestEnv::upgradeDatabases(dir.path(), &saida) == 0, qPrintable(saida));
        QVERIFY2(saida.contains(QStringLiteral("DOACAO.HB_SITE passou a recusar valores fora da faixa que declara")),
                 qPrintable(saida));
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(arquivo)));
        QCOMPARE(semVerificacao(db), QStringList());
    }
};

QTEST_MAIN(tst_FaixaDeclarada)
#include "tst_FaixaDeclarada.moc"
