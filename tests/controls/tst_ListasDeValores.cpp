#include "controls/SelectData.h"
#include "session/Mensagens.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "tests/support/Revezamento.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QTest>

#include <memory>

/** The value lists a window's boxes ask for one after another: what they
 *  list, and what they cost on a network. */
class tst_ListasDeValores : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Mensagens::setHook([this](QMessageBox::Icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons) {
            mMensagens << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
        ZELBO_INICIA_SERVIDOR(mServidor);
        const QString caminho = TestEnv::copyDatabase(QStringLiteral("Zelbo.fdb"), mServidor.pasta());
        QVERIFY2(mOutra.open(mServidor.conexao(caminho)), qPrintable(mOutra.lastError()));
        // Lists that differ only in case or in spaces at the end of the key,
        // as the server tells them apart or not.
        const char *linhas[] = {
            "INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('TESTE_A', 'b')",
            "INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('TESTE_A', 'a ')",
            "INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('TESTE_A', 'C')",
            "INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('teste_a', 'minúscula')",
            "INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('TESTE_B', 'x')",
            "INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('TESTE_C', 'y')",
            "INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('TESTE_C ', 'z')",
            "INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('TESTE_CC', 'w')",
        };
        for (const char *sql : linhas)
            QVERIFY2(mOutra.Execute(QString::fromUtf8(sql)), qPrintable(mOutra.lastError()));
        mRele = std::make_unique<TestEnv::Revezamento>(mServidor.porta());
        QVERIFY(mRele->escuta());
        QVERIFY2(mConn.open(mRele->conexao(mServidor.conexao(caminho))), qPrintable(mConn.lastError()));
    }

    void init()
    {
        mMensagens.clear();
        fimDaRajada();
    }

    void cleanup() { QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n')))); }

    /** Each list holds what its own select gives, in the same order, with
     *  the same fields, read among the others of a burst. */
    void asMesmasLinhasQueASuaLeitura_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::newRow("seeded list") << "SEXO";
        QTest::newRow("case and trailing spaces of the values") << "TESTE_A";
        QTest::newRow("asked in lower case") << "teste_a";
        QTest::newRow("key stored with a trailing space") << "TESTE_C";
        QTest::newRow("no rows") << "TESTE_NENHUM";
    }

    void asMesmasLinhasQueASuaLeitura()
    {
        QFETCH(QString, chave);
        SelectList outraLista;
        outraLista.setConexao(&mConn);
        outraLista.SolicitaDataMember(QStringLiteral("TESTE_B")); // the burst's first list
        SelectList fonte;
        fonte.setConexao(&mConn);
        const RecordsetPtr rs = fonte.SolicitaDataMember(chave);
        QVERIFY(rs);
        const RecordsetPtr propria = Recordset::open(mOutra, fonte.BuildSql(chave));
        QVERIFY2(propria, qPrintable(mOutra.lastError()));
        QCOMPARE(rs->FieldCount(), propria->FieldCount());
        for (int i = 0; i < rs->FieldCount(); ++i)
            QCOMPARE(rs->Fields(i).Name(), propria->Fields(i).Name());
        QCOMPARE(rs->RecordCount(), propria->RecordCount());
        rs->MoveFirst();
        for (propria->MoveFirst(); !propria->Eof(); propria->MoveNext(), rs->MoveNext()) {
            for (int i = 0; i < rs->FieldCount(); ++i)
                QCOMPARE(rs->value(i), propria->value(i));
        }
        QCOMPARE(rs->sql(), fonte.BuildSql(chave));
    }

    /** A window's lists read in one burst: the server is asked for them
     *  once, not once per list. */
    void asListasDeUmaJanelaNumaIda()
    {
        const QStringList chaves{QStringLiteral("SEXO"),    QStringLiteral("ESTADO_CIVIL"),
                                 QStringLiteral("TESTE_A"), QStringLiteral("TESTE_B"),
                                 QStringLiteral("TESTE_C"), QStringLiteral("RESULTADOS")};
        auto janela = [&] {
            std::vector<std::unique_ptr<SelectList>> fontes;
            for (const QString &chave : chaves) {
                fontes.push_back(std::make_unique<SelectList>());
                fontes.back()->setConexao(&mConn);
                QVERIFY(fontes.back()->SolicitaDataMember(chave));
            }
            QCOMPARE(fontes[2]->Recordset()->RecordCount(), 3);
        };
        janela(); // the statements prepared
        fimDaRajada();
        const quint64 n = mRele->respostasEm(janela);
        // The snapshot's start and the read of every list.
        QVERIFY2(n <= 3, qPrintable(QStringLiteral("%1 answers for %2 lists").arg(n).arg(chaves.size())));
    }

    /** A list read after a commit of the program's own shows it, even in
     *  the burst that read the lists before it; another burst shows what
     *  was committed before it began. */
    void depoisDeUmaGravacao()
    {
        SelectList a;
        a.setConexao(&mConn);
        QCOMPARE(a.SolicitaDataMember(QStringLiteral("TESTE_A"))->RecordCount(), 3);
        QVERIFY(mOutra.Execute(QStringLiteral("INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('TESTE_B', 'nova')")));
        SelectList b;
        b.setConexao(&mConn);
        QCOMPARE(b.SolicitaDataMember(QStringLiteral("TESTE_B"))->RecordCount(), 2);
        QVERIFY(mOutra.Execute(QStringLiteral("DELETE FROM LIST_SOURCE WHERE ITEM = 'TESTE_B' AND VALOR = 'nova'")));
        fimDaRajada();
        QCOMPARE(b.SolicitaDataMember(QStringLiteral("TESTE_B"))->RecordCount(), 1);
    }

    /** Inside a save's transaction a list shows what the save wrote. */
    void naTransacaoOQueElaEscreveu()
    {
        SelectList b;
        b.setConexao(&mConn);
        QCOMPARE(b.SolicitaDataMember(QStringLiteral("TESTE_B"))->RecordCount(), 1);
        QVERIFY(mConn.BeginTrans());
        QVERIFY(mConn.Execute(QStringLiteral("INSERT INTO LIST_SOURCE (ITEM, VALOR) VALUES ('TESTE_B', 'minha')")));
        QCOMPARE(b.SolicitaDataMember(QStringLiteral("TESTE_B"))->RecordCount(), 2);
        QVERIFY(mConn.RollbackTrans());
        QCOMPARE(b.SolicitaDataMember(QStringLiteral("TESTE_B"))->RecordCount(), 1);
    }

private:
    // The desk goes back to its event loop: the burst's snapshot ends.
    static void fimDaRajada() { QTest::qWait(20); }

    TestEnv::ServidorFirebird mServidor;
    std::unique_ptr<TestEnv::Revezamento> mRele;
    DbConnection mConn;
    DbConnection mOutra;
    QStringList mMensagens;
};

QTEST_MAIN(tst_ListasDeValores)
#include "tst_ListasDeValores.moc"
