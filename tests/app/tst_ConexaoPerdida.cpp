#include "app/frmLogin.h"
#include "app/MdiArea.h"
#include "app/frmMain.h"
#include "donation/frmDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "donation/frmTriagem.h"
#include "release/frmBolConferencia.h"
#include "release/frmLibConBolsa.h"
#include "release/frmSorResultado.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/Piloto.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

/** The workstation's server gone under its open windows, and back: its
 *  process stopped and started again, or the database closed by
 *  db/upgrade --fechar-conexoes (the server's shutdown with force 0) and put
 *  back in use. Each action the user takes meanwhile is told, in one box,
 *  that it was not done and why (the first with what to do); no box claims
 *  a bag, a donation or a donor is missing, blames the INI file or shows a
 *  statement, and no window is left blank without a word. Once the server
 *  answers, the next action works, without restarting the program; a window
 *  that opened meanwhile says to open it again before it saves. Through a
 *  Firebird server of the test's own. */
class tst_ConexaoPerdida : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cadaAcaoDitaEVolta_data();
    void cadaAcaoDitaEVolta();
    void outraVersaoAoReatar();
    void janelaQueNaoLeuNaoAbre_data();
    void janelaQueNaoLeuNaoAbre();
    void trocaDeUsuarioNaQueda_data();
    void trocaDeUsuarioNaQueda();

private:
    /** The visible windows of the frame. */
    static int abertas(frmMain &frame);
    /** Runs gfix on the main database through the test's server. */
    bool gfix(const QStringList &args);
    /** What the user does, then the thread back in its event loop, as
     *  after every action: the boxes it showed. */
    QStringList acao(const std::function<void()> &faz);
    /** The boxes, and what the connections waited for meanwhile: why a
     *  reconnection failed. */
    static QByteArray relato(const QStringList &caixas);

    TestEnv::ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    TestEnv::CaixasRespondidas mCaixas;
};

bool tst_ConexaoPerdida::gfix(const QStringList &args)
{
    const DbConnectParams p = mAmb.servidorFirebird()->conexao(gConexao->Ativa()->params().path);
    QString saida;
    const bool ok = TestEnv::run(QStringLiteral("gfix"),
                                 QStringList{QStringLiteral("-user"), p.user, QStringLiteral("-password"), p.password}
                                     + args + QStringList{p.host + QLatin1Char(':') + p.path},
                                 &saida)
                    == 0;
    if (!ok)
        qWarning("gfix %s: %s", qPrintable(args.join(QLatin1Char(' '))), qPrintable(saida));
    return ok;
}

QStringList tst_ConexaoPerdida::acao(const std::function<void()> &faz)
{
    mCaixas.captura();
    faz();
    QCoreApplication::processEvents();
    Mensagens::setHook({});
    return mCaixas.textos();
}

QByteArray tst_ConexaoPerdida::relato(const QStringList &caixas)
{
    return (caixas.join(QStringLiteral("\n----\n")) + QStringLiteral("\nWaits:\n")
            + DbConnection::esperasRecentes().join(QLatin1Char('\n')))
        .toUtf8();
}

void tst_ConexaoPerdida::initTestCase()
{
    if (!TestEnv::ServidorFirebird::disponivel())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QString erro;
    QVERIFY2(mAmb.preparar(&erro, true), qPrintable(erro));
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
    // A donation closed long ago and its bag 901 in stock.
    const char *sementes[] = {
        "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS, NATURALIDADE, CODIGO_NR, CODIGO_ANO) "
        "VALUES (900, 'DOADOR ANTIGO', 'DA', 3, 900, 17)",
        "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, "
        "TIPO_BOLSA) VALUES (900, 900, 900, '2017-01-10', 'Encerrada', 'Voluntário', 0, 11, 'Sangue Total')",
        "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (900, '20170000011')",
        "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
        "VALUES (901, 900, 2, 280, '2030-01-01')"};
    QVERIFY2(mAmb.semeia(sementes, &erro), qPrintable(erro));
}

void tst_ConexaoPerdida::cleanupTestCase()
{
    Mensagens::setHook({});
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

void tst_ConexaoPerdida::cadaAcaoDitaEVolta_data()
{
    QTest::addColumn<bool>("atualizacao");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("documento");
    QTest::newRow("server process stopped")
        << false << QStringLiteral("conexão com o banco de dados") << QStringLiteral("81237");
    QTest::newRow("closed by the upgrade")
        << true << QStringLiteral("fechado para uma atualização") << QStringLiteral("81245");
}

void tst_ConexaoPerdida::cadaAcaoDitaEVolta()
{
    QFETCH(bool, atualizacao);
    QFETCH(QString, motivo);
    QFETCH(QString, documento);
    TestEnv::ServidorFirebird *servidor = mAmb.servidorFirebird();
    QVERIFY(servidor);
    const int antes = mEstrada->recepcao(QStringLiteral("DOADOR ANTES ") + documento, documento);
    QVERIFY2(antes > 0, qPrintable(mEstrada->falha()));
    const QString fase = QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?");

    // Open before: the bag lookup (F7) with a bag on screen, the release
    // check, a screening filled in.
    frmLibConBolsa consulta;
    frmBolConferencia conferencia;
    frmTriagem triagem;
    QStringList caixas = acao([&] {
        consulta.txtEtiquetaBolsa->setText(QStringLiteral("901"));
        QTest::keyClick(consulta.txtEtiquetaBolsa, Qt::Key_Return);
        triagem.CarregaDados(antes);
        EstradaJanelas::preencheTriagem(triagem, QStringLiteral("Dupla"));
    });
    QVERIFY2(caixas.isEmpty() && !consulta.lblFase->text().isEmpty(), relato(caixas).constData());

    if (atualizacao)
        QVERIFY(gfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0")}));
    else
        servidor->parar();

    std::unique_ptr<frmTriagem> aberta;
    const std::pair<const char *, std::function<void()>> acoes[] = {
        {"bag lookup", [&] {
             consulta.txtEtiquetaBolsa->setText(QStringLiteral("901"));
             QTest::keyClick(consulta.txtEtiquetaBolsa, Qt::Key_Return);
         }},
        {"release check", [&] {
             conferencia.txtInput[0]->setText(QStringLiteral("20170000011"));
             conferencia.txtInput[1]->setText(QStringLiteral("901"));
             QTest::keyClick(conferencia.txtInput[1], Qt::Key_Return);
         }},
        {"serology opened", [] {
             frmSorResultado sorologia;
             sorologia.CarregaDoacao(900);
         }},
        {"screening opened", [&] {
             aberta = std::make_unique<frmTriagem>();
             aberta->CarregaDados(antes);
         }},
        {"reception opened", [] { frmDoacao recepcao; }},
        {"donor search", [] {
             frmSearchDoadorDoacao pesquisa;
             QVERIFY(pesquisa.setSQL(frmDoacao::SqlDaPesquisaDoador(), frmDoacao::ExtrasDaPesquisaDoador()));
             pesquisa.txtRegistro->setText(QStringLiteral("900.17"));
             QTest::mouseClick(pesquisa.botPesquisar, Qt::LeftButton);
         }},
        {"screening saved", [&] { triagem.executa(DocCommand::Salvar); }},
    };
    QStringList todas;
    for (const auto &[nome, faz] : acoes) {
        caixas = acao(faz);
        const QString texto = QString::fromLatin1(nome) + QStringLiteral(": ") + caixas.join(QStringLiteral("\n----\n"));
        QVERIFY2(caixas.size() == 1, qPrintable(texto));
        QVERIFY2(caixas.constFirst().contains(motivo), qPrintable(texto));
        QVERIFY2(caixas.constFirst().contains(QStringLiteral("não foi feito")), qPrintable(texto));
        todas << caixas;
    }
    const QString todos = todas.join(QStringLiteral("\n----\n"));
    // The first says what the user can do; the later ones, briefly, that
    // this action was not done either.
    if (!atualizacao) {
        QVERIFY2(todas.constFirst().contains(QStringLiteral("tente de novo")), qPrintable(todos));
        QVERIFY2(todas.constLast().contains(QStringLiteral("não foi feito")), qPrintable(todos));
    }
    for (const char *errado : {"inválid", "não foi encontrad", "nehuma", "não existe", "inexistente", "[FOTO]",
                               "seção", "SELECT", "SQL=", "DataMember", "StringConnection", "Error", "Unable",
                               "shutdown"})
        QVERIFY2(!todos.contains(QString::fromUtf8(errado), Qt::CaseInsensitive), qPrintable(todos));

    if (atualizacao) {
        QVERIFY(gfix({QStringLiteral("-online")}));
    } else {
        QString erro;
        QVERIFY2(servidor->reiniciar(&erro), qPrintable(erro));
    }

    // The next action works: a change of user (F12), the same windows, new
    // ones, the save that failed.
    if (!atualizacao) {
        frmMain frame;
        frame.Load();
        Piloto piloto({[](QWidget *modal) {
            auto *login = qobject_cast<frmLogin *>(modal);
            QVERIFY(login);
            login->dcbUnidade->setBoundText(1);
            login->txtUserName->setText(QStringLiteral("admin"));
            login->txtPassword->setText(QString::fromLatin1(TestEnv::adminPassword));
            QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        }});
        caixas = acao([&] { frame.TrocaUsuario(); });
        QVERIFY2(caixas.isEmpty() && gUsuario == 1, relato(caixas).constData());
        QCOMPARE(piloto.restantes(), 0);
        // The road's user again.
        gUsuario = 2;
        gFuncionario = 5;
        EstradaJanelas::direitos();
    }
    caixas = acao([&] {
        consulta.lblFase->clear();
        consulta.txtEtiquetaBolsa->setText(QStringLiteral("901"));
        QTest::keyClick(consulta.txtEtiquetaBolsa, Qt::Key_Return);
    });
    QVERIFY2(caixas.isEmpty() && !consulta.lblFase->text().isEmpty(), relato(caixas).constData());
    caixas = acao([] { frmDoacao recepcao; });
    QVERIFY2(caixas.isEmpty(), relato(caixas).constData());
    int achados = -1;
    caixas = acao([&] {
        frmSearchDoadorDoacao pesquisa;
        QVERIFY(pesquisa.setSQL(frmDoacao::SqlDaPesquisaDoador(), frmDoacao::ExtrasDaPesquisaDoador()));
        pesquisa.txtRegistro->setText(QStringLiteral("900.17"));
        QTest::mouseClick(pesquisa.botPesquisar, Qt::LeftButton);
        achados = pesquisa.rsResultado() ? pesquisa.rsResultado()->RecordCount() : -1;
    });
    QVERIFY2(caixas.isEmpty() && achados == 1, relato(caixas).constData());
    // The screening that opened meanwhile shows what it could not read:
    // it says to open it again, and saves nothing.
    caixas = acao([&] { aberta->executa(DocCommand::Salvar); });
    QVERIFY2(caixas.size() == 1 && caixas.constFirst().contains(QStringLiteral("abra-a de novo")),
             relato(caixas).constData());
    QCOMPARE(mAmb.valor(fase, {antes}).toString(), QStringLiteral("Aguardando Entrevista"));
    // The one filled in before saves.
    caixas = acao([&] { triagem.executa(DocCommand::Salvar); });
    QVERIFY2(caixas.isEmpty(), relato(caixas).constData());
    DbConnection nova;
    QVERIFY2(nova.open(gConexao->Ativa()->params()), qPrintable(nova.lastError()));
    QCOMPARE(nova.scalar(fase, {antes}).toString(), QStringLiteral("Aguardando Hematócrito"));
}

/** The main database upgraded by a newer program while the desk's
 *  connection was cut: the next action attaches again and refuses the
 *  database, naming the step it does not know, as at start; once the
 *  database is of its version again, the action after works. */
void tst_ConexaoPerdida::outraVersaoAoReatar()
{
    frmLibConBolsa consulta;
    const auto procura = [&] {
        consulta.lblFase->clear();
        consulta.txtEtiquetaBolsa->setText(QStringLiteral("901"));
        QTest::keyClick(consulta.txtEtiquetaBolsa, Qt::Key_Return);
    };
    QStringList caixas = acao(procura);
    QVERIFY2(caixas.isEmpty() && !consulta.lblFase->text().isEmpty(), relato(caixas).constData());

    // The administrator ends the workstation's attachment and upgrades.
    DbConnection outra;
    DbConnectParams dono = gConexao->Ativa()->params();
    dono.user = QStringLiteral("SYSDBA");
    QVERIFY2(outra.open(dono), qPrintable(outra.lastError()));
    const QVariant estacao = gConexao->Ativa()->scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    QVERIFY2(outra.Execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID=?"), {estacao}),
             qPrintable(outra.lastError()));
    const QString passo = QStringLiteral("999-de-uma-versao-nova.sql");
    QVERIFY2(outra.Execute(QStringLiteral("INSERT INTO ATUALIZACAO_BANCO (NOME, DATA) VALUES (?, CURRENT_TIMESTAMP)"),
                           {passo}),
             qPrintable(outra.lastError()));
    caixas = acao(procura);
    QVERIFY2(caixas.size() == 1 && caixas.constFirst().contains(passo)
                 && caixas.constFirst().contains(QStringLiteral("versão mais nova")),
             relato(caixas).constData());
    QVERIFY(consulta.lblFase->text().isEmpty());

    QVERIFY2(outra.Execute(QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME=?"), {passo}),
             qPrintable(outra.lastError()));
    caixas = acao(procura);
    QVERIFY2(caixas.isEmpty() && !consulta.lblFase->text().isEmpty(), relato(caixas).constData());
}

int tst_ConexaoPerdida::abertas(frmMain &frame)
{
    int n = 0;
    for (QMdiSubWindow *sub : frame.areaTrabalho()->subWindowList())
        n += sub->isVisible() ? 1 : 0;
    return n;
}

void tst_ConexaoPerdida::janelaQueNaoLeuNaoAbre_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("Doação (F2)") << QStringLiteral("mnuDadDoacao");
    QTest::newRow("Coleta (F4)") << QStringLiteral("mnuDadColeta");
}

/** A window opened while the server is stopped does not open blank: the
 *  one box of the action says it was not done. Closing a window needs no
 *  database: Arquivo > Fechar closes it, with no box. */
void tst_ConexaoPerdida::janelaQueNaoLeuNaoAbre()
{
    QFETCH(QString, item);
    TestEnv::ServidorFirebird *servidor = mAmb.servidorFirebird();
    frmMain frame;
    frame.Load();
    frame.show();
    QPointer<QMdiSubWindow> antes = frame.adicionaFilho(new frmTriagem);
    QCOMPARE(abertas(frame), 1);
    servidor->parar();

    bool abriu = true;
    QStringList caixas = acao([&] { abriu = frame.abre(item); });
    QVERIFY(!abriu);
    QVERIFY2(caixas.size() == 1 && caixas.constFirst().contains(QStringLiteral("não foi feito")),
             qPrintable(caixas.join(QStringLiteral("\n----\n"))));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(abertas(frame), 1);

    frame.trazAFrente(antes);
    caixas = acao([&] { frame.Item(QStringLiteral("mnuArqFechar"))->trigger(); });
    QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QStringLiteral("\n----\n"))));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!antes);
    QCOMPARE(abertas(frame), 0);

    QString erro;
    QVERIFY2(servidor->reiniciar(&erro), qPrintable(erro));
    caixas = acao([&] { abriu = frame.abre(item); });
    QVERIFY2(abriu && caixas.isEmpty(), relato(caixas).constData());
    QCOMPARE(abertas(frame), 1);
}

void tst_ConexaoPerdida::trocaDeUsuarioNaQueda_data()
{
    // How the user reaches for his unit once the server is back.
    QTest::addColumn<QString>("como");
    QTest::newRow("OK") << QStringLiteral("OK");
    QTest::newRow("list clicked") << QStringLiteral("clique");
    QTest::newRow("list opened by F4") << QStringLiteral("F4");
}

/** The change of user (F12) while the server is stopped: it asks before
 *  the open windows close, and No keeps them; the login says the
 *  connection is lost, and once the server answers the units are read
 *  again as the login is used (its OK, or the unit list opened), so that
 *  the user logs in without starting the program again. */
void tst_ConexaoPerdida::trocaDeUsuarioNaQueda()
{
    QFETCH(QString, como);
    TestEnv::ServidorFirebird *servidor = mAmb.servidorFirebird();
    frmMain frame;
    frame.Load();
    frame.show();
    auto *consulta = new frmLibConBolsa;
    QPointer<QMdiSubWindow> aberta = frame.adicionaFilho(consulta);
    consulta->txtEtiquetaBolsa->setText(QStringLiteral("901"));
    servidor->parar();

    {
        Piloto nenhum({[](QWidget *) { QFAIL("no login expected"); }});
        mCaixas.captura({QMessageBox::No});
        frame.TrocaUsuario();
        QCoreApplication::processEvents();
        Mensagens::setHook({});
    }
    QCOMPARE(mCaixas.caixas.size(), 1);
    QCOMPARE(mCaixas.caixas.constFirst().botoes, QMessageBox::Yes | QMessageBox::No);
    QVERIFY2(mCaixas.caixas.constFirst().texto.contains(QStringLiteral("trocar de usuário")),
             qPrintable(mCaixas.caixas.constFirst().texto));
    QVERIFY(aberta && aberta->isVisible());
    QCOMPARE(consulta->txtEtiquetaBolsa->text(), QStringLiteral("901"));

    QStringList naQueda;
    QString erro;
    bool reiniciou = false;
    // Each click is an action of its own, from the login's event loop.
    QPointer<frmLogin> login;
    Piloto piloto({[&](QWidget *modal) {
        login = qobject_cast<frmLogin *>(modal);
        QVERIFY(login);
        QVERIFY(!login->dcbUnidade->Recordset() || login->dcbUnidade->Recordset()->RecordCount() == 0);
        login->txtUserName->setText(QStringLiteral("admin"));
        login->txtPassword->setText(QString::fromLatin1(TestEnv::adminPassword));
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        QVERIFY(login->isVisible());
        // Once the step is over, from the login's own loop (a call queued to
        // it, no timer).
        QMetaObject::invokeMethod(login, [&] {
            naQueda = mCaixas.textos();
            reiniciou = servidor->reiniciar(&erro);
            if (como == QLatin1String("OK")) {
                // This site's INI names no unit: once read at OK, the user
                // is asked to pick his.
                QTest::mouseClick(login->cmdOK, Qt::LeftButton);
                QVERIFY(login->isVisible());
            } else {
                if (como == QLatin1String("F4"))
                    QTest::keyClick(login->dcbUnidade, Qt::Key_F4);
                else
                    QTest::mouseClick(login->dcbUnidade, Qt::LeftButton);
                QVERIFY(login->dcbUnidade->view()->isVisible());
                QVERIFY(login->dcbUnidade->count() > 0);
                login->dcbUnidade->hidePopup();
            }
            QVERIFY2(login->dcbUnidade->Recordset() && login->dcbUnidade->Recordset()->RecordCount() > 0,
                     relato(mCaixas.textos()).constData());
            QMetaObject::invokeMethod(login, [&] {
                login->dcbUnidade->setBoundText(1);
                QTest::mouseClick(login->cmdOK, Qt::LeftButton);
            }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
    }});
    const QStringList caixas = acao([&] {
        mCaixas.captura({QMessageBox::Yes});
        frame.TrocaUsuario();
    });
    QVERIFY2(reiniciou, qPrintable(erro));
    QCOMPARE(piloto.restantes(), 0);
    const QString todas = caixas.join(QStringLiteral("\n----\n"));
    // The question, the login's word that the connection is lost, and its
    // OK told again that it was not done.
    QVERIFY2(naQueda.size() == 3, qPrintable(todas));
    QVERIFY2(naQueda.at(0).contains(QStringLiteral("trocar de usuário")), qPrintable(todas));
    QVERIFY2(naQueda.at(1).contains(QStringLiteral("conexão com o banco de dados")), qPrintable(todas));
    QVERIFY2(naQueda.at(2).contains(QStringLiteral("não foi feito")), qPrintable(todas));
    const QStringList depois = como == QLatin1String("OK")
                                   ? QStringList{QStringLiteral("Escolha a unidade, tente novamente!")}
                                   : QStringList{};
    QVERIFY2(caixas.mid(3) == depois, relato(caixas).constData());
    QCOMPARE(gUsuario, 1);
    QVERIFY(!aberta || !aberta->isVisible());
    // The road's user again.
    gUsuario = 2;
    gFuncionario = 5;
    EstradaJanelas::direitos();
}

QTEST_MAIN(tst_ConexaoPerdida)
#include "tst_ConexaoPerdida.moc"
