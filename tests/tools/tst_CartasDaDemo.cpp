#include "app/frmMain.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "controls/wForm.h"
#include "donation/LaudoDoador.h"
#include "donation/LiberaCarteira.h"
#include "platform/db/Recordset.h"
#include "reports/frmCarRecLaudo.h"
#include "session/FBDataProvider.h"
#include "session/FileFetch.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "tests/support/DemoAberto.h"
#include "tests/support/OdtTemplates.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <functional>

namespace {

/** The main window's own fetch of templates; the printer dialog accepted. */
class FrameDaDemo : public frmMain
{
public:
    bool DefineImpressora(int, bool, int) override { return true; }
};

} // namespace

/** The documents of the demo blood bank filled from the project's own
 *  templates, fetched from the folder scripts/run.sh names in the INI's
 *  DocumentReport: each one printed (through a stand-in spooler) holds the
 *  donor it is about. */
class tst_CartasDaDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString falha = mDemo.abre();
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        gFuncionario = 1;
        gUnidade = 1;
        gDocumentReport = TestEnv::sourceDir() + QStringLiteral("/templates");
        OdtTemplates::installFakeSpooler(mDemo.pasta());
        wForm::Hooks &h = wForm::hooks();
        h.warning = [this](QWidget *, const QString &, const QString &text) { mCaixas << text; };
        h.pollIntervalMs = 1;
        Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &text,
                                  QMessageBox::StandardButtons botoes) {
            if (botoes & QMessageBox::Yes)
                return QMessageBox::Yes;
            mCaixas << text;
            return QMessageBox::Ok;
        });
        mFrame = std::make_unique<FrameDaDemo>();
    }

    void cleanupTestCase()
    {
        mFrame.reset();
        Mensagens::setHook({});
        wForm::resetHooks();
        AppTemp::cleanUp();
        mDemo.fecha();
    }

    void init()
    {
        mCaixas.clear();
        OdtTemplates::setPendingPolls(mDemo.pasta(), 0);
    }

    void documentos_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::newRow("laudo de exames") << QStringLiteral("laudo");
        QTest::newRow("carta com a carteira") << QStringLiteral("carteira");
        QTest::newRow("carta para receber o laudo") << QStringLiteral("receber");
    }

    void documentos()
    {
        QFETCH(QString, documento);
        // A closed donation; the card letter goes with a card the results release.
        FBDataProvider dp;
        dp.setFBConexao(gConexao->Ativa());
        const RecordsetPtr rs = dp.rsOpen(QStringLiteral(
            "SELECT DOACAO.CODIGO, DOADOR.CODIGO, DOADOR.NOME, DOADOR.ENDERECO, DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO "
            "FROM DOACAO JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR WHERE DOACAO.FASE='Encerrada' "
            "ORDER BY DOACAO.CODIGO"));
        QVERIFY(rs && !rs->Eof());
        // The exam report needs checked results (a donation refused at the
        // interview has none), the card letter a card they release.
        for (rs->MoveFirst(); !rs->Eof() && documento != QLatin1String("receber"); rs->MoveNext())
            if (documento == QLatin1String("carteira") ? LiberaCarteira(rs->value(0).toInt())
                                                        : ResultadosConferidos(rs->value(0).toInt()))
                break;
        QVERIFY(!rs->Eof());
        const int doacao = rs->value(0).toInt();
        if (documento == QLatin1String("laudo")) {
            // The demo's results all release the card: one reactive result
            // of an exam that blocks it makes this donation's report due.
            DbConnection *db = gConexao->Ativa();
            QVERIFY(db->Execute(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1, POSICAO_CARTEIRA=1 WHERE CODIGO=1")));
            // Typed and conferred again so, as the reopening leaves it.
            QVERIFY(TestEnv::gravaAssinada(*db, doacao, [&] {
                return db->Execute(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=? "
                                                  "AND EXAME=1"),
                                   {doacao});
            }));
            QVERIFY(!LiberaCarteira(doacao));
        }
        const int doador = rs->value(1).toInt();
        const QString nome = rs->value(2).toString().trimmed();
        const QString endereco = rs->value(3).toString().trimmed();
        const QString registro = QStringLiteral("%1.%2").arg(rs->value(4).toInt()).arg(rs->value(5).toInt(), 2, 10,
                                                                                         QLatin1Char('0'));
        QVERIFY(!nome.isEmpty() && !endereco.isEmpty());
        QWidget janela;
        janela.setWindowTitle(QStringLiteral("Recepção de Doadores"));

        if (documento == QLatin1String("laudo")) {
            LaudoDoador::EmitirLaudo(doacao, &janela);
        } else if (documento == QLatin1String("carteira")) {
            LaudoDoador::EmitirCarEnvCarDoacao(doacao, &janela);
        } else {
            frmCarRecLaudo w;
            w.cboDoador->setBoundText(doador);
            w.cmdGerarListaDoador->click();
            QVERIFY(w.axgLista->rows() >= 1);
            w.axgLista->setTextMatrix(1, 8, QStringLiteral("Sim"));
            w.Imprimir(true);
        }
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));

        QString texto;
        TestEnv::run(QStringLiteral("pdftotext"), {mDemo.arquivo(QStringLiteral("printed.pdf")), QStringLiteral("-")},
                     &texto);
        texto = texto.simplified();
        QVERIFY2(texto.contains(nome), qPrintable(texto));
        // The report says whose registration it is; the letters go to the donor's address.
        QVERIFY2(texto.contains(documento == QLatin1String("laudo") ? registro : endereco), qPrintable(texto));
        // The report lists every exam of the demo's panel with its result.
        if (documento == QLatin1String("laudo"))
            for (const char *linha : {"Anti-HIV 1/2: REAGENTE", "HBsAg: NÃO REAGENTE", "Anti-HBc: NÃO REAGENTE",
                                      "Anti-HCV: NÃO REAGENTE", "Doença de Chagas: NÃO REAGENTE",
                                      "Sífilis: NÃO REAGENTE", "HTLV I/II: NÃO REAGENTE", "Hemoglobina S: NEGATIVO",
                                      "Pesquisa de anticorpos irregulares: NEGATIVO"})
                QVERIFY2(texto.contains(QString::fromUtf8(linha)), qPrintable(QString::fromUtf8(linha) + " in " + texto));
        // Every paper names the unit behind it: its name, address and phone;
        // the report its CNPJ and the physician who signs it too.
        QStringList unidade{QStringLiteral("Hemocentro Zelbo"), QStringLiteral("AV. ALEXANDRINO DE ALENCAR, 1800"),
                            QStringLiteral("(84)-3232-6700")};
        if (documento == QLatin1String("laudo"))
            unidade << QStringLiteral("08.241.754/0001-45") << QStringLiteral("CLAUDIA REGINA MOURA - CRM 4100/RN");
        for (const QString &parte : std::as_const(unidade))
            QVERIFY2(texto.contains(parte), qPrintable(parte + QStringLiteral(" not in ") + texto));
    }

private:
    TestEnv::DemoAberto mDemo;
    std::unique_ptr<FrameDaDemo> mFrame;
    QStringList mCaixas;
};

QTEST_MAIN(tst_CartasDaDemo)
#include "tst_CartasDaDemo.moc"
