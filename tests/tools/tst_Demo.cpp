#include "donation/frmDoacao.h"
#include "release/frmEstoque.h"
#include "release/frmSorResultado.h"

#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/controls/BaseDeTeste.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

/** The run command's demo blood bank (tools/zelbo-demo --demo): every phase
 *  of the road has donations waiting, and the reception, serology and stock
 *  windows open on data. With ZELBO_SCREENSHOTS set to a folder, the three
 *  windows are also saved there as PNG files (scripts/screenshots.sh). */
class tst_Demo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        TestEnv::copyAllDatabases(mDir.path());
        QString saida;
        const QString gerador = qEnvironmentVariable("ZELBO_BINARY_DIR") + QStringLiteral("/tools/zelbo-demo");
        QVERIFY2(TestEnv::run(gerador, {QStringLiteral("--demo"), mDir.filePath(QStringLiteral("Zelbo.fdb"))},
                              &saida) == 0,
                 qPrintable(saida));
        mCon = std::make_unique<Conexao>();
        mCon->setParSist(BaseDeTeste::parDoIni(TestEnv::writeIni(mDir.path(), mDir.path())));
        QVERIFY(mCon->Abrir(QStringLiteral("Prod")));
        gConexao = mCon.get();
        gModo = QStringLiteral("Prod");
        gFuncionario = 1;
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Doação"), true, true, true, true, true, frmDoacao::Chave);
        gPermissao->Add(QStringLiteral("Sorologia"), true, true, true, true, true, frmSorResultado::Chave);
        // A box would stop an unattended run: each one is recorded and fails the test.
        Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &text,
                                  QMessageBox::StandardButtons) {
            mCaixas << text;
            return QMessageBox::Ok;
        });
    }

    void cleanup()
    {
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        Mensagens::setHook({});
        gPermissao.reset();
        gConexao = nullptr;
        mCon.reset();
    }

    void cadaFaseTemDoacoes_data()
    {
        QTest::addColumn<QString>("fase");
        for (const char *f : {"Aguardando Entrevista", "Aguardando Coleta", "Aguardando Processamento",
                              "Aguardando Sorologia", "Aguardando conferência", "Aguardando Envio SHT", "Encerrada"})
            QTest::newRow(f) << QString::fromUtf8(f);
    }

    void cadaFaseTemDoacoes()
    {
        QFETCH(QString, fase);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE FASE=?"), {fase}) > 0);
    }

    void movimentoDeUmBancoDeSangue_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("doadores") << QStringLiteral("SELECT COUNT(*) FROM DOADOR");
        QTest::newRow("receptores") << QStringLiteral("SELECT COUNT(*) FROM RECEPTOR WHERE CODIGO > 1");
        QTest::newRow("exames") << QStringLiteral("SELECT COUNT(*) FROM EXAME WHERE SITUACAO='Ativo'");
        QTest::newRow("estoque liberado")
            << QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE BE WHERE BE.CONFERENCIA1 > 0 AND BE.CONFERENCIA2 > 0 "
                              "AND BE.VENCIMENTO >= CURRENT_DATE AND NOT EXISTS (SELECT 1 FROM "
                              "BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE M.BOLSA_ESTOQUE=BE.CODIGO)");
        for (int destino : {1, 2, 3})
            QTest::newRow(qPrintable(QStringLiteral("destino %1").arg(destino)))
                << QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE DESTINO=%1").arg(destino);
        QTest::newRow("destinos a enviar")
            << QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_BMTS IS NULL");
        QTest::newRow("doações a enviar") << QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE DATA_BDDS IS NULL");
    }

    void movimentoDeUmBancoDeSangue()
    {
        QFETCH(QString, sql);
        QVERIFY(conta(sql) > 0);
    }

    // The reception opens a waiting donation with its donor.
    void recepcao()
    {
        const int codigo = conta(QStringLiteral("SELECT MAX(CODIGO) FROM DOACAO WHERE FASE='Aguardando Entrevista'"));
        frmDoacao w;
        w.AtualizaDados(codigo, -1, QString());
        QVERIFY(w.CodigoFK() > 0);
        QVERIFY(!w.txtCampo[0]->text().isEmpty());
        salva(&w, QStringLiteral("recepcao.png"));
    }

    // The serology of a typed donation shows its exams and their results.
    void sorologia()
    {
        const int codigo = conta(QStringLiteral("SELECT MAX(CODIGO) FROM DOACAO WHERE FASE='Aguardando conferência'"));
        frmSorResultado w;
        w.CarregaDoacao(codigo);
        QCOMPARE(w.lblFase->text(), QStringLiteral("Aguardando conferência"));
        QVERIFY(w.axgResultados->rows() >= 8);
        QCOMPARE(w.axgResultados->TextMatrix(1, 2), QStringLiteral("NEG"));
        // Tall enough for the whole exam table.
        w.resize(880, 600 + 14 * w.axgResultados->rows());
        salva(&w, QStringLiteral("sorologia.png"));
    }

    // The stock, as a table and as the menu opens it, counts released bags.
    void estoque()
    {
        frmEstoque tabela(nullptr, gConexao->Ativa());
        tabela.TipoVisual = false;
        tabela.AtualizaEstoque();
        int bolsas = 0;
        for (int r = 0; r < tabela.dbgEstoque->rowCount(); ++r)
            for (int c = 2; c < tabela.dbgEstoque->columnCount(); ++c)
                if (QTableWidgetItem *item = tabela.dbgEstoque->item(r, c))
                    bolsas += item->text().toInt();
        QVERIFY(bolsas > 0);
        salva(&tabela, QStringLiteral("estoque-tabela.png"));
        frmEstoque visual(nullptr, gConexao->Ativa());
        visual.TipoVisual = true;
        visual.AtualizaEstoque();
        salva(&visual, QStringLiteral("estoque.png"));
    }

private:
    int conta(const QString &sql, const QVariantList &params = {})
    {
        FBDataProvider dp;
        dp.setFBConexao(gConexao->Ativa());
        const RecordsetPtr rs = dp.rsOpen(sql, params);
        return rs && !rs->Eof() ? rs->value(0).toInt() : 0;
    }

    static void salva(QWidget *w, const QString &nome)
    {
        const QString pasta = qEnvironmentVariable("ZELBO_SCREENSHOTS");
        if (pasta.isEmpty())
            return;
        w->show();
        QCoreApplication::processEvents();
        QVERIFY(QDir().mkpath(pasta));
        QVERIFY(w->grab().save(QDir(pasta).filePath(nome)));
    }

    QTemporaryDir mDir;
    std::unique_ptr<Conexao> mCon;
    QStringList mCaixas;
};

QTEST_MAIN(tst_Demo)
#include "tst_Demo.moc"
