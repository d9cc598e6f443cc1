#include "session/Mensagens.h"
#include "controls/ConsultaEmEspera.h"
#include "controls/frmSearch.h"
#include "platform/db/DbConnection.h"
#include "tests/support/ConsultaLenta.h"
#include "tests/support/LeiturasBanco.h"
#include "tests/support/MessageLog.h"
#include "tests/support/Revezamento.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Long enough that a search still waiting on the network shows as such;
// the relay then resumes by itself, so a hung search still ends the test.
constexpr int Silencio = 15000;
const QString Lenta = QStringLiteral("SELECT CODIGO, NOME AS Nome FROM LENTA");
} // namespace

/** The search dialog when the database server stops answering: the
 *  window's connection goes through a relay that can go silent (a hung
 *  server, a dropped network) or refuse new connections. The user gets
 *  control back when giving up, whatever the search's worker is doing, and
 *  the worker left behind ends by itself without touching the window. */
class tst_frmSearchSemResposta : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ZELBO_INICIA_SERVIDOR(mServidor);
        const QString caminho = mServidor.pasta() + QStringLiteral("/SemResposta.fdb");
        TestEnv::createDatabase(caminho);
        QVERIFY2(mMonitor.open(mServidor.conexao(caminho)), qPrintable(mMonitor.lastError()));
        {
            QString erro;
            QVERIFY2(ConsultaLenta::cria(mMonitor, &erro), qPrintable(erro));
        }
        mRele = std::make_unique<TestEnv::Revezamento>(mServidor.porta());
        QVERIFY(mRele->escuta());
        QVERIFY2(mConn.open(mRele->conexao(mServidor.conexao(caminho))), qPrintable(mConn.lastError()));
    }

    void init()
    {
        mMessages.capture();
        QVERIFY(ConsultaLenta::voltas(mMonitor, 0));
    }

    void cleanup()
    {
        if (mRele) {
            mRele->recusaNovas(false);
            mRele->retoma();
        }
        mMessages.release();
    }

    void cleanupTestCase()
    {
        mConn.close();
        mMonitor.close();
        mRele.reset();
    }

    // The network goes silent before the search's worker has connected, or
    // while the server runs its statement; the user gives up by the
    // progress box's Cancelar or by closing the dialog. Procurar answers
    // while the network is still silent, with no rows and no message; the
    // dialog then goes, the worker's link is closed, nothing of it runs in
    // the server once the network is back, and the window's connection
    // serves on.
    void givenUpWithoutAnswer_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::addColumn<bool>("closeDialog");
        QTest::newRow("silent before the read, Cancelar") << false << false;
        QTest::newRow("silent before the read, dialog closed") << false << true;
        QTest::newRow("silent during the read, Cancelar") << true << false;
        QTest::newRow("silent during the read, dialog closed") << true << true;
    }
    void givenUpWithoutAnswer()
    {
        QFETCH(bool, whileRunning);
        QFETCH(bool, closeDialog);
        const int ligacoes = mRele->ligacoes();
        {
            auto dlg = std::make_unique<frmSearch>();
            dlg->setCon(&mConn);
            QVERIFY(dlg->setSQL(Lenta));
            dlg->txtChave->setText(QStringLiteral("fim"));
            dlg->show();
            QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
            if (whileRunning)
                QVERIFY(ConsultaLenta::voltas(mMonitor, Q_INT64_C(1000000000000)));
            else
                mRele->silencia(Silencio);

            QElapsedTimer desde;
            QTimer relogio;
            relogio.setInterval(50);
            connect(&relogio, &QTimer::timeout, this, [&] {
                auto *progresso = dlg->findChild<QProgressDialog *>(ConsultaEmEspera::NomeProgresso);
                if (!progresso || !progresso->isVisible())
                    return;
                if (whileRunning) {
                    if (!ConsultaLenta::outroExecutando(mMonitor))
                        return;
                    mRele->silencia(Silencio);
                }
                relogio.stop();
                desde.start();
                if (closeDialog)
                    dlg->close();
                else
                    QTest::mouseClick(progresso->findChild<QPushButton *>(), Qt::LeftButton);
            });
            relogio.start();
            const bool achou = dlg->Procurar();
            relogio.stop();

            QVERIFY(desde.isValid());
            QVERIFY2(mRele->silenciado(), "answered only when the network came back");
            QVERIFY2(desde.elapsed() < 5000, qPrintable(QString::number(desde.elapsed())));
            QVERIFY(!achou);
            QCOMPARE(dlg->CountRows(), qint16(0));
            QVERIFY(!dlg->grdResultado->isEnabled());
            QVERIFY(mMessages.isEmpty());
            QVERIFY(!dlg->findChild<QProgressDialog *>(ConsultaEmEspera::NomeProgresso));
        }
        // The dialog is gone while its worker may still wait on the network.
        // One that has its statement running lets go of its link at once;
        // one still connecting does when the network is back.
        if (whileRunning) {
            QVERIFY(TestEnv::ate([&] { return mRele->ligacoes() == ligacoes; }));
            QVERIFY(mRele->silenciado());
        }
        mRele->retoma();
        QVERIFY(TestEnv::ate([&] { return mRele->ligacoes() == ligacoes; }));
        QVERIFY(TestEnv::ate([&] { return !ConsultaLenta::outroExecutando(mMonitor); }));
        QTest::qWait(200);
        QVERIFY(mMessages.isEmpty());
        QCOMPARE(mConn.scalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE")).toInt(), 1);
    }

    // A worker that cannot connect does not fall back on the window's
    // connection (a read on the GUI thread, without box or Cancelar): the
    // search finds nothing and says, once, that the connection with the
    // database is lost.
    void workerThatCannotConnect()
    {
        frmSearch dlg;
        dlg.setCon(&mConn);
        QVERIFY(dlg.setSQL(Lenta));
        dlg.txtChave->setText(QStringLiteral("fim"));
        LeiturasBanco leituras(mConn);
        mRele->recusaNovas(true);
        const bool achou = dlg.Procurar();
        mRele->recusaNovas(false);
        QVERIFY(!achou);
        QCOMPARE(leituras.lidas(), 0);
        QCOMPARE(dlg.CountRows(), qint16(0));
        QCOMPARE(mMessages.size(), 1);
        QVERIFY2(mMessages.constFirst().text.contains(QStringLiteral("A conexão com o banco de dados foi perdida")),
                 qPrintable(mMessages.constFirst().text));
    }

private:
    TestEnv::ServidorFirebird mServidor;
    std::unique_ptr<TestEnv::Revezamento> mRele;
    /** Straight to the server: prepares the slow procedure and watches it. */
    DbConnection mMonitor;
    /** The window's connection, through the relay. */
    DbConnection mConn;
    TestEnv::MessageLog mMessages;
};

QTEST_MAIN(tst_frmSearchSemResposta)
#include "tst_frmSearchSemResposta.moc"
