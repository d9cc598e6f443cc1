/*
 * Scripts one JSON answer on a fake server, works the dialog's own widgets, and checks the grid,
 * the assessment box and the result text. The environment is prepared once, and the token and
 * answer must be in place before the search button is clicked. The dialog is never shown.
 */
#include "donation/frmConWSCDI.h"
#include "session/RunState.h"
#include "sht/ShtHooks.h"
#include "tests/support/ShtAmbiente.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

/** The deferred-donor query window through the state-system client against
 *  the fake state server: a deferred person is chosen and confirmed. */
class tst_ConsultaImpedidos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString erro;
        // A failure here makes Qt Test skip the test functions, with erro as the reason.
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        gUsuario = 2;
    }

    void impedidoConfirmado()
    {
        mAmb.servidor().reset();
        mAmb.tokenOk();
        mAmb.servidor().script(
            ShtAmbiente::api("/doacao/v2/doadoresImpedidos"),
            FakeShtServer::json("[{\"nomeDoador\":\"ANA LIMA\",\"dataNascimento\":\"05/03/1980\","
                                "\"dataImpedimento\":\"01/01/2025\",\"situacao\":\"Temporário\",\"codSituacao\":\"2\","
                                "\"bancoImpedimento\":\"HEMEPAR\"},{\"mensagensRetorno\":[\"Fim da lista\"]}]"));
        frmConWSCDI dlg;
        dlg.mskDataNascimento->setText(QStringLiteral("05/03/1980"));
        dlg.cboSexo->setCurrentIndex(dlg.cboSexo->findText(QStringLiteral("Feminino")));
        dlg.txtNome->setText(QStringLiteral(" ANA L "));
        dlg.botPesquisar->click();
        // The closing element, holding only mensagensRetorno, takes a row too: one person gives
        // two rows. The search must finish within click().
        QCOMPARE(dlg.dgPesquisa->model()->rowCount(), 2);
        // The message row comes first, so "Inapto" below can only come from moving to row 0.
        dlg.dgPesquisa->setCurrentIndex(dlg.dgPesquisa->model()->index(1, 1));
        QCOMPARE(dlg.cboAvaliacao->currentText(), QString());
        dlg.dgPesquisa->setCurrentIndex(dlg.dgPesquisa->model()->index(0, 1));
        QCOMPARE(dlg.cboAvaliacao->currentText(), QStringLiteral("Inapto"));
        dlg.cmdConfirmar->click();
        // Joins the assessment with row 0's dataImpedimento and bancoImpedimento.
        QCOMPARE(dlg.resultado(), QStringLiteral("Inapto - 01/01/2025 - HEMEPAR"));
    }

private:
    ShtAmbiente mAmb;
};

QTEST_MAIN(tst_ConsultaImpedidos)
#include "tst_ConsultaImpedidos.moc"
