#include "app/MdiArea.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "controls/DataCombo.h"
#include "controls/DocumentWindow.h"
#include "controls/SelectData.h"
#include "registers/RegisterWindow.h"
#include "registers/frmConvenio.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/RunState.h"
#include "tests/support/RegisterDriver.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

/** Stands for the reception, donor and transfusion windows: a picker per
 *  register it can add to, a register opened through the frame by its menu
 *  item, and the picker read again when the window is active again. */
class frmChamador : public DataWindow
{
    Q_OBJECT
public:
    frmChamador()
    {
        setWindowTitle(QStringLiteral("Chamador"));
        resize(400, 200);
        acrescenta(QStringLiteral("mnuDadCadProfissao"), QStringLiteral("PROFISSAO"), {});
        acrescenta(QStringLiteral("mnuDadCadCidade"), QStringLiteral("CIDADE"), {});
        acrescenta(QStringLiteral("mnuParTraConvenio"), QStringLiteral("CONVENIO"), QStringLiteral("DESCRICAO"));
        acrescenta(QStringLiteral("mnuParTraMedico"), QStringLiteral("MEDICO"), QStringLiteral("NOME"));
    }

    /** Opens the register of item for a quick addition. */
    RegisterWindow *inclui(const QString &item)
    {
        mPendente = mCombos.value(item);
        return dynamic_cast<RegisterWindow *>(FrameServices::instance()->abreJanela(item));
    }

    DataCombo *picker(const QString &item) const { return mCombos.value(item); }

    void aoAtivar() override
    {
        if (mPendente)
            qobject_cast<SelectData *>(mPendente->RowSource())->Refresh();
        mPendente = nullptr;
    }

private:
    void acrescenta(const QString &item, const QString &membro, const QString &lista)
    {
        auto *fonte = new SelectData(this);
        fonte->setConexao(gConexao->Ativa());
        auto *combo = new DataCombo(this);
        combo->setRowSource(fonte, membro);
        if (!lista.isEmpty())
            combo->setListField(lista);
        mCombos.insert(item, combo);
    }

    QHash<QString, DataCombo *> mCombos;
    QPointer<DataCombo> mPendente;
};

} // namespace

/** Quick additions through the frame: a window opens a register by its menu
 *  item, the user saves a new record there, and the caller's picker offers
 *  it once the caller is active again. */
class tst_CadastrosRapidos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mConfig.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mConfig.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mConfig.path());
        mSessao = std::make_unique<TestEnv::SessaoDeTeste>();
        // The unit is in Goiás: a city added in a hurry starts there.
        QVERIFY(mSessao->executa(QStringLiteral("INSERT INTO CIDADE (CODIGO, NOME, ESTADO) VALUES (9200, 'GOIANIA', 9)")));
        QVERIFY(mSessao->executa(QStringLiteral("UPDATE OR INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, CIDADE) VALUES "
                                                "(1, 1, 9200) MATCHING (SISTEMA)")));
        mFrame = std::make_unique<frmMain>();
        mFrame->resize(1000, 700);
        mFrame->show();
        QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
        WindowRegistry::registerWindow(QStringLiteral("mnuTesteChamador"), WindowRegistry::OpenMode::Shown,
                                       [](const QString &) { return new frmChamador; });
    }
    void cleanupTestCase()
    {
        mFrame->setSemConfirmacao(true);
        mFrame->close();
        mFrame.reset();
        mSessao.reset();
    }

    void inclusaoRapida_data();
    void inclusaoRapida();

private:
    QTemporaryDir mConfig;
    std::unique_ptr<TestEnv::SessaoDeTeste> mSessao;
    std::unique_ptr<frmMain> mFrame;
};

void tst_CadastrosRapidos::inclusaoRapida_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("oferecido");
    QTest::newRow("profissão") << "mnuDadCadProfissao" << "Apicultor" << "Apicultor";
    QTest::newRow("cidade") << "mnuDadCadCidade" << "pirenópolis" << "PIRENOPOLIS - GO";
    QTest::newRow("convênio") << "mnuParTraConvenio" << "plano rápido" << "PLANO RÁPIDO";
    QTest::newRow("médico") << "mnuParTraMedico" << "dra. inês" << "DRA. INES";
}

void tst_CadastrosRapidos::inclusaoRapida()
{
    QFETCH(QString, item);
    QFETCH(QString, digitado);
    QFETCH(QString, oferecido);
    auto *chamador = dynamic_cast<frmChamador *>(mFrame->abreJanela(QStringLiteral("mnuTesteChamador")));
    QVERIFY(chamador);
    auto *subChamador = qobject_cast<QMdiSubWindow *>(chamador->parentWidget());
    QVERIFY(subChamador);
    DataCombo *picker = chamador->picker(item);
    QCOMPARE(picker->findText(oferecido), -1);

    // A new register, shown as from the menu, with the item's rights.
    QPointer<RegisterWindow> janela = chamador->inclui(item);
    QVERIFY(janela);
    QVERIFY(qobject_cast<QMdiSubWindow *>(janela->parentWidget()));
    QCOMPARE(janela->chavePermissao(), item);
    QCOMPARE(janela->codigoAtual(), -1);
    QCOMPARE(mFrame->areaTrabalho()->activeSubWindow()->widget(), janela.data());

    if (auto *convenio = dynamic_cast<frmConvenio *>(janela.data()))
        convenio->DataCombo1->setBoundText(QStringLiteral("1 - SUS"));
    const int caixa = item == QLatin1String("mnuParTraMedico") || item == QLatin1String("mnuParTraConvenio") ? 1 : 0;
    janela->txtCampo(caixa)->setFocus();
    janela->txtCampo(caixa)->setText(digitado);
    janela->Salvar();
    QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
    QCOMPARE(picker->findText(oferecido), -1);

    // Back in the caller, its picker offers the new record.
    mFrame->areaTrabalho()->setActiveSubWindow(subChamador);
    QVERIFY(picker->findText(oferecido) >= 0);
    mFrame->areaTrabalho()->closeAllSubWindows();
}

QTEST_MAIN(tst_CadastrosRapidos)
#include "tst_CadastrosRapidos.moc"
