#include "app/WindowRegistry.h"
#include "platform/db/DbConnection.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

/** Every window's own buttons that write (beside the frame's document
 *  commands, which the frame switches by the rights), pressed by a user who
 *  may only consult the window: each refuses as it acts, whatever left the
 *  button enabled, and nothing is written. */
class tst_BotoesSemDireito : public QObject
{
    Q_OBJECT
    ShtAmbiente mAmb;
    QStringList mTextos;
    QTimer mDialogos;

private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        TestEnv::copyDatabase(QStringLiteral("Kq.fdb"), mAmb.pasta());
        TestEnv::copyDatabase(QStringLiteral("ZelboFoto.fdb"), mAmb.pasta());
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (5, 'ANA', 'Ativo')")));
        gUsuario = 2;
        gUnidade = 1;
        gFuncionario = 5;
        WindowRegistry::registerAll();
        Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &texto,
                                  QMessageBox::StandardButtons botoes) {
            mTextos << texto;
            return botoes.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        // A dialog a button opens before it writes (a new password) is
        // cancelled, so nothing waits for a person.
        mDialogos.setInterval(20);
        connect(&mDialogos, &QTimer::timeout, this, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        mDialogos.start();
    }

    void cleanupTestCase()
    {
        Mensagens::setHook({});
        gPermissao.reset();
    }

    void consultaSomente_data()
    {
        QTest::addColumn<QString>("item");   // the menu item that opens the window, its key
        QTest::addColumn<QString>("botao");  // the button's object name
        QTest::addColumn<QString>("marca");  // what the button would write, read before and after
        QTest::addColumn<QString>("recusa"); // the window's refusal
        const QString semPermissao = QStringLiteral("Usuário sem permissão para esta operação!");
        const struct
        {
            const char *item;
            const char *botao;
            const char *marca;
        } linhas[] = {
            {"mnuFerEtiColeta", "cmdFaixaSUS", "SELECT COUNT(*) FROM ETIQUETA"},
            {"mnuDadTriagem", "cmdAutoExclusao", "SELECT COUNT(*) FROM DOACAO WHERE AUTO_EXCLUSAO_LIB='Lib'"},
            {"mnuDadColeta", "cmdGerarEtiqueta", "SELECT COUNT(*) FROM COLETA"},
            {"mnuDadProcessamento", "cmdConferir", "SELECT COUNT(*) FROM PROCESSAMENTO"},
            {"mnuDadProcessamento", "cmdOk", "SELECT COUNT(*) FROM BOLSA_ESTOQUE"},
            {"mnuDadProcessamento", "cmdExcluir", "SELECT COUNT(*) FROM BOLSA_ESTOQUE"},
            {"mnuDadSorResultado", "cmdConferir", "SELECT COUNT(*) FROM HISTORICO_DOACAO"},
            {"mnuDadSorResultado", "cmdReConferir", "SELECT COUNT(*) FROM HISTORICO_DOACAO"},
            {"mnuDadLibTraBolsa", "cmdEnviar", "SELECT COUNT(*) FROM TEMP_SHT"},
            {"mnuFerArqBDDS", "cmdGravarArquivo", "SELECT COUNT(*) FROM TEMP_SHT"},
            {"mnuFerBMTSTransfundidos", "cmdGravarArquivo", "SELECT COUNT(*) FROM TEMP_SHT"},
            {"mnuFerBMTSInutilizado", "cmdGravarArquivo", "SELECT COUNT(*) FROM TEMP_SHT"},
            {"mnuFerLisConDoadores", "cmdGravarCSV", "SELECT COUNT(*) FROM DOADOR"},
            {"mnuFerManSenha", "botDefinirSenha", "SELECT COUNT(*) FROM RDB$DATABASE"},
        };
        for (const auto &l : linhas)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(l.item), QLatin1String(l.botao))))
                << QString::fromLatin1(l.item) << QString::fromLatin1(l.botao) << QString::fromLatin1(l.marca)
                << semPermissao;
        // The maintenance tool reads the editor's rights from the security
        // database as it acts.
        QTest::newRow("mnuFerAjuSistema cmdManutencaoFotos1")
            << "mnuFerAjuSistema" << "cmdManutencaoFotos1" << "SELECT COUNT(*) FROM DOADOR"
            << "Você não tem permissão para realizar esta operação!";
    }

    void consultaSomente()
    {
        QFETCH(QString, item);
        QFETCH(QString, botao);
        QFETCH(QString, marca);
        QFETCH(QString, recusa);
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Consulta"), false, false, true, false, false, item);
        mAmb.servidor().reset();
        mAmb.tokenOk();
        // What the label-range window would be given: a range of this year.
        const QString ano = QString::number(QDate::currentDate().year());
        mAmb.servidor().script(ShtAmbiente::api("/numeroSus/v2/faixa"),
                               FakeShtServer::json(QStringLiteral("{\"numInicial\":\"%1000001\",\"numFinal\":\"%1000500\"}")
                                                       .arg(ano).toUtf8()));

        FakeFrame frame;
        const WindowRegistry::Entry *entrada = WindowRegistry::find(item);
        QVERIFY(entrada && entrada->factory);
        std::unique_ptr<QWidget> janela(entrada->factory(item));
        QVERIFY(janela);
        auto *b = janela->findChild<QPushButton *>(botao);
        QVERIFY2(b, qPrintable(botao));
        if (auto *pedido = janela->findChild<QLineEdit *>(QStringLiteral("txtCampo_0")); pedido && item == QLatin1String("mnuFerEtiColeta"))
            pedido->setText(QStringLiteral("77"));

        const QVariant antes = mAmb.valor(marca);
        mTextos.clear();
        // Straight to the button's handler, whatever its state on screen.
        emit b->clicked(false);
        QVERIFY2(mTextos.contains(recusa), qPrintable(mTextos.join(QLatin1Char('\n'))));
        QCOMPARE(mAmb.valor(marca), antes);
        QVERIFY(mAmb.servidor().requests().isEmpty());
    }
};

QTEST_MAIN(tst_BotoesSemDireito)
#include "tst_BotoesSemDireito.moc"
