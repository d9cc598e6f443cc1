/*
 * Runs MainMod::Inicia against temporary copies of the databases and a Zelbo.ini, and checks which
 * starts return a main window and which return null. The login is modal and holds Inicia, so a
 * test builds a Piloto beforehand; its timer finds the login, runs the test's lambda on it and
 * remembers that it did. Message boxes pass through a hook into mMensagens, which is emptied
 * before each test row, so a test can demand exactly one box or none. The folder mDir is shared
 * and changed along the way, so the order of the slots matters: splashWithoutPicture deletes the
 * picture that initTestCase stored. Tests that damage databases or the INI beyond repair use a
 * folder of their own.
 */
#include "session/AtualizacaoBanco.h"
#include "session/Conexao.h"
#include "session/FileIni.h"
#include "app/MainMod.h"
#include "app/MdiArea.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "app/frmAbout.h"
#include "app/frmAgradecimento.h"
#include "app/frmAnaInformacoes.h"
#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "app/frmNewAbout.h"
#include "controls/DataSource.h"
#include "controls/DataCombo.h"
#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QVersionNumber>

#include <functional>

namespace {

/** Acts on the login window once it is shown modally; closes the
 *  acknowledgements window should it appear. */
class Piloto : public QObject
{
public:
    // Has to be built before MainMod::Inicia is called, since that call does not return while the
    // login is open. The timer ticks inside the login's own event loop, which is how the action
    // gets to run.
    explicit Piloto(std::function<void(frmLogin *)> acao) : mAcao(std::move(acao))
    {
        mTimer.setInterval(10);
        connect(&mTimer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // The flag goes up before the action runs, so the action happens once; a login found
            // on a later tick is left alone.
            if (auto *login = qobject_cast<frmLogin *>(modal); login && !mFeito) {
                mFeito = true;
                // Read before the action, which may close the window. administratorLogsIn compares
                // this position with the screen.
                mPosicao = login->frameGeometry();
                mAcao(login);
                // A login left open would hold the test forever.
                if (login->isVisible()) {
                    // Kept apart from mFeito so that a test can tell a login that the action
                    // closed from one that stayed open, for instance over a refused password, and
                    // had to be rejected here.
                    mPreso = true;
                    login->reject();
                }
            } else if (auto *agradecimento = qobject_cast<frmAgradecimento *>(modal)) {
                agradecimento->reject();
            }
        });
        mTimer.start();
    }
    bool feito() const { return mFeito; }
    bool preso() const { return mPreso; }
    QRect posicao() const { return mPosicao; }

private:
    std::function<void(frmLogin *)> mAcao;
    bool mFeito = false;
    bool mPreso = false;
    QRect mPosicao;
    QTimer mTimer;
};

// Qt lists hidden top-level widgets too, so a window that exists is not enough: only one that is
// showing counts as left behind by a failed start.
bool algumaJanelaVisivel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            return true;
    }
    return false;
}

} // namespace

/** The start-up: what ends it before a window is left, and the road from
 *  the splash through the login to the main window. */
class tst_MainMod : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    // One entry for each message box, as "title|text", so a test can match the title with
    // startsWith and the body with contains.
    QStringList mMensagens;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Zelbo"));
        QVERIFY(mDir.isValid());
        TestEnv::copyAllDatabases(mDir.path());
        // The first folder receives the INI, the second is where that INI says the databases are.
        // Here they are the same; startWithoutDatabase makes them differ.
        TestEnv::writeIni(mDir.path(), mDir.path());
        IniFile::setValue(mDir.filePath(QStringLiteral("Zelbo.ini")), QStringLiteral("Others"),
                          QStringLiteral("DocumentReport"), QStringLiteral("http://modelos.local/"));
        // Answers Ok at once, so a box never waits for a user. The lambda captures this, which is
        // why cleanupTestCase takes the hook away before the test object goes.
        Mensagens::setHook([this](QMessageBox::Icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons) {
            mMensagens << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });

        // A splash picture of 1000 x 800 pixels.
        QImage figura(1000, 800, QImage::Format_RGB32);
        figura.fill(QColor(200, 30, 30));
        QByteArray bmp;
        // The buffer writes straight into bmp, so the picture is encoded in memory and the bytes
        // can be bound to the query's one parameter without a file on disk.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(figura.save(&buffer, "BMP"));
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(mDir.filePath(QStringLiteral("Kq.fdb")))));
        // There is no WHERE, so each row of the table gets the picture; the statement adds no row,
        // so an empty table would stay without one.
        QVERIFY2(db.Execute(QStringLiteral("UPDATE NEW_BACKGROUND SET IMAGEM=?"), {bmp}), qPrintable(db.lastError()));
    }

    void cleanupTestCase()
    {
        Mensagens::setHook({});
    }

    // Qt Test calls this before each row of a data-driven test too, so a count of one message
    // refers to that row alone.
    void init()
    {
        mMensagens.clear();
    }

    void startWithoutDatabase_data()
    {
        QTest::addColumn<bool>("comIni");
        QTest::newRow("first start, no INI file") << false;
        QTest::newRow("databases missing") << true;
    }

    void startWithoutDatabase()
    {
        // With comIni the INI exists but points at a subfolder "nada" that is never created;
        // without it the folder is empty. Both rows must end with one box, no connection and no
        // visible window, and only the texts differ after that.
        QFETCH(bool, comIni);
        QTemporaryDir pasta;
        if (comIni)
            TestEnv::writeIni(pasta.path(), pasta.filePath(QStringLiteral("nada")));
        QVERIFY(!MainMod::Inicia(pasta.path(), QStringLiteral("Zelbo")));
        QCOMPARE(mMensagens.size(), 1);
        QVERIFY(!gConexao);
        QVERIFY(!algumaJanelaVisivel());
        if (comIni) {
            QVERIFY(!IniFile::value(pasta.filePath(QStringLiteral("Zelbo.ini")), QStringLiteral("File"),
                                    QStringLiteral("Version")).isEmpty());
            return;
        }
        // Without its INI the program writes none: it says which file it
        // looked for and where the README shows one, and blames no server.
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        // The reference stays valid because nothing adds to mMensagens from here on.
        const QString &mensagem = mMensagens.constFirst();
        for (const QString &parte : {QDir::toNativeSeparators(pasta.filePath(QStringLiteral("Zelbo.ini"))),
                                     QStringLiteral("não existe"), QStringLiteral("README")})
            QVERIFY2(mensagem.contains(parte), qPrintable(parte + QStringLiteral(" | ") + mensagem));
        QVERIFY2(!mensagem.contains(QStringLiteral("servidor")), qPrintable(mensagem));
    }

    // Zelbo.ini is the INI whatever else lies beside it: a Zelbo.INI an
    // earlier version wrote does not hide it; alone, a Zelbo.INI copied from
    // a Windows site is read. Neither is written.
    void umNomeDeIni_data()
    {
        QTest::addColumn<bool>("soOutraCaixa");
        QTest::newRow("Zelbo.ini and a stale Zelbo.INI") << false;
        QTest::newRow("Zelbo.INI alone") << true;
    }
    void umNomeDeIni()
    {
        QFETCH(bool, soOutraCaixa);
        const QString ini = mDir.filePath(QStringLiteral("Zelbo.ini"));
        const QString outra = mDir.filePath(QStringLiteral("Zelbo.INI"));
        // A failed QVERIFY returns from the function at once, so the shared folder is put back by
        // a guard rather than by lines at the end. If the test's own rename failed, Zelbo.ini is
        // still there and QFile::rename does not overwrite it, so the guard does no harm.
        const auto volta = qScopeGuard([&] {
            if (soOutraCaixa)
                QFile::rename(outra, ini);
            else
                QFile::remove(outra);
        });
        if (soOutraCaixa) {
            QVERIFY(QFile::rename(ini, outra));
        } else {
            // The stale file names a Windows folder. A start that read it would look for its
            // databases there instead of in mDir, so reaching the login shows that Zelbo.ini was
            // the one used.
            TestEnv::writeFile(outra, QByteArrayLiteral("[File]\r\nVersion=1.0.2\r\n\r\n[System]\r\nModo        =Prod\r\n\r\n"
                                                        "[MainServer]\r\nDirectory      =c:\\zelboservices\\zelbodatabase\r\n"
                                                        "Server         =\r\nConnect        =ODBCFirebird\r\n\r\n"
                                                        "[Prod]\r\nName        =Zelbo.fdb\r\n"));
        }
        // Raw bytes are compared before and after, so even a rewrite that kept the values but
        // changed spacing or line ends would fail the test.
        const QByteArray antes = TestEnv::readFile(soOutraCaixa ? outra : ini);
        // Cancelling ends the start with null, so the null result alone proves little; feito() is
        // what shows that the login was reached.
        Piloto piloto([](frmLogin *login) { QTest::mouseClick(login->cmdCancel, Qt::LeftButton); });
        QVERIFY(!MainMod::Inicia(mDir.path(), QStringLiteral("Zelbo")));
        QVERIFY2(piloto.feito(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QCOMPARE(TestEnv::readFile(soOutraCaixa ? outra : ini), antes);
    }

    // The INI the README's site set-up shows, written as a text editor on
    // Linux writes it (UTF-8), opens databases db/create made: the login
    // comes up with the site's unit chosen.
    void exemploDoReadme()
    {
        QFile readme(TestEnv::sourceDir() + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(readme.readAll());
        // The line break before the hashes pins the match to a heading and not to a mention within
        // the text.
        const qsizetype secao = texto.indexOf(QStringLiteral("\n## Site set-up\n"));
        QVERIFY(secao >= 0);
        const qsizetype inicio = texto.indexOf(QStringLiteral("```ini\n"), secao);
        // The opening fence with its line break is 7 characters long. Searching from inicio + 6
        // starts past its backticks, so the next match is the closing fence.
        const qsizetype fim = texto.indexOf(QStringLiteral("```"), inicio + 6);
        // Keeps the block inside its section. The search for the next heading starts at secao + 1
        // because the section's own heading would match at secao. A missing heading gives -1,
        // which is not greater than fim, so the section must not be the last one of its level.
        QVERIFY(inicio > secao && fim > inicio && texto.indexOf(QStringLiteral("\n## "), secao + 1) > fim);
        // Takes what lies between the fences. With inicio at 100 and fim at 150, the text starts
        // at 107 and has 43 characters, ending at 149.
        QString ini = texto.mid(inicio + 7, fim - inicio - 7);
        QTemporaryDir pasta;
        // Checked first because replace changes nothing, without a word, when the text is absent,
        // and the test would then look for databases in /srv/zelbo.
        QVERIFY(ini.contains(QStringLiteral("=/srv/zelbo\n")));
        ini.replace(QStringLiteral("=/srv/zelbo\n"), QLatin1Char('=') + pasta.path() + QLatin1Char('\n'));
        TestEnv::copyAllDatabases(pasta.path());
        TestEnv::writeFile(pasta.filePath(QStringLiteral("Zelbo.ini")), ini.toUtf8());
        QVariant unidade;
        Piloto piloto([&unidade](frmLogin *login) {
            // The unit is read before the click, while the login is sure to be open; after Inicia
            // returns there is no login to ask.
            unidade = login->dcbUnidade->BoundText();
            QTest::mouseClick(login->cmdCancel, Qt::LeftButton);
        });
        QVERIFY(!MainMod::Inicia(pasta.path(), QStringLiteral("Zelbo")));
        QVERIFY2(piloto.feito(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        // If the lambda never ran or no unit was chosen, the empty variant would convert to 0, so
        // 1 stands for a real choice.
        QCOMPARE(unidade.toInt(), 1);
    }

    // A database whose upgrade was cut or stopped, or that a newer version
    // upgraded: the start says which step and what to do, and ends before
    // the login.
    void startRefusesUnfinishedUpgrade_data()
    {
        // Each row holds the SQL run on a sound copy of the database, in order, and the pieces of
        // text that the one message must contain.
        QTest::addColumn<QStringList>("comandos");
        QTest::addColumn<QStringList>("textos");
        QTest::newRow("step missing")
            << QStringList{QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME = '005-estoque-autoexclusao-coleta.sql'")}
            << QStringList{QStringLiteral("não terminou: falta o passo 005-estoque-autoexclusao-coleta.sql"),
                           QStringLiteral("Rode db/upgrade")};
        // NOME is compared as text: '005-estoque-autoexclusao-coleta.sql' sorts after '004-' and
        // is deleted, while a name starting with '003-' stays. That leaves the table as if the
        // upgrade had halted at step 004, and the second command records the reason for it.
        QTest::newRow("step stopped")
            << QStringList{QStringLiteral("DELETE FROM ATUALIZACAO_BANCO WHERE NOME >= '004-'"),
                           QStringLiteral("INSERT INTO ATUALIZACAO_PARADA (NOME, DATA, MOTIVO) VALUES "
                                          "('004-chaves-filtro-reacao.sql', CURRENT_TIMESTAMP, 'BOLSA_MOVIMENTO_BOLSA_"
                                          "ESTOQUE.FILTRO cita filtros que não existem: 7. Corrija esses códigos e "
                                          "atualize o banco de novo.')")}
            << QStringList{QStringLiteral("parou no passo 004-chaves-filtro-reacao.sql"),
                           QStringLiteral("filtros que não existem: 7. Corrija esses códigos"),
                           QStringLiteral("rode db/upgrade de novo")};
        QTest::newRow("newer step")
            << QStringList{QStringLiteral("INSERT INTO ATUALIZACAO_BANCO (NOME, DATA) "
                                          "VALUES ('999-passo-futuro.sql', CURRENT_TIMESTAMP)")}
            << QStringList{QStringLiteral("versão mais nova do programa: tem o passo 999-passo-futuro.sql")};
    }

    void startRefusesUnfinishedUpgrade()
    {
        QFETCH(QStringList, comandos);
        QFETCH(QStringList, textos);
        QTemporaryDir pasta;
        TestEnv::copyAllDatabases(pasta.path());
        TestEnv::writeIni(pasta.path(), pasta.path());
        {
            // The inner braces end this connection's life before Inicia opens the same databases.
            DbConnection db;
            QVERIFY(db.open(TestEnv::dono(pasta.filePath(QStringLiteral("Zelbo.fdb")))));
            // The untouched copy must have nothing pending; otherwise the refusal below could come
            // from the fixture and not from the row's commands.
            QVERIFY(AtualizacaoBanco::pendencia(db).isEmpty());
            for (const QString &sql : comandos)
                QVERIFY2(db.Execute(sql), qPrintable(db.lastError()));
        }
        // No login is expected here. The pilot is a precaution: should one appear, it is cancelled
        // and feito() makes the test fail, instead of the run hanging.
        Piloto piloto([](frmLogin *login) { QTest::mouseClick(login->cmdCancel, Qt::LeftButton); });
        QVERIFY(!MainMod::Inicia(pasta.path(), QStringLiteral("Zelbo")));
        QVERIFY(!piloto.feito());
        QCOMPARE(mMensagens.size(), 1);
        const QString &mensagem = mMensagens.constFirst();
        // The bar after the title is the separator that the hook puts in, so this matches the
        // whole title and not just its beginning.
        QVERIFY2(mensagem.startsWith(QStringLiteral("Atualização do banco|")) && mensagem.contains(QStringLiteral("Zelbo.fdb")),
                 qPrintable(mensagem));
        for (const QString &texto : textos)
            QVERIFY2(mensagem.contains(texto), qPrintable(mensagem));
        QVERIFY(!gConexao);
        QVERIFY(!algumaJanelaVisivel());
    }

    /** A ConnectTimeout that is not a whole number of seconds in range
     *  stops the start with one box naming the key and the INI file, before
     *  any login: it would silently mean another wait. */
    void startRefusesBadConnectTimeout_data()
    {
        QTest::addColumn<QString>("valor");
        // Each value is wrong in its own way: no number, negative, a fraction, plain digits but
        // too large, and exponent notation. The value also serves as the row's name in the test
        // output.
        for (const char *valor : {"abc", "-1", "0.4", "999999999", "1e9"})
            QTest::newRow(valor) << QString::fromLatin1(valor);
    }
    void startRefusesBadConnectTimeout()
    {
        QFETCH(QString, valor);
        QTemporaryDir pasta;
        TestEnv::copyAllDatabases(pasta.path());
        TestEnv::writeIni(pasta.path(), pasta.path());
        const QString ini = pasta.filePath(QStringLiteral("Zelbo.ini"));
        // Only this key is changed in an INI that is otherwise as writeIni makes it, over
        // databases that exist, so the refusal can be put down to the timeout.
        QVERIFY(IniFile::setValue(ini, QStringLiteral("MainServer"), QStringLiteral("ConnectTimeout"), valor));
        Piloto piloto([](frmLogin *login) { QTest::mouseClick(login->cmdCancel, Qt::LeftButton); });
        QVERIFY(!MainMod::Inicia(pasta.path(), QStringLiteral("Zelbo")));
        QVERIFY(!piloto.feito());
        QCOMPARE(mMensagens.size(), 1);
        const QString &mensagem = mMensagens.constFirst();
        for (const QString &parte : {QStringLiteral("ConnectTimeout"), ini, valor})
            QVERIFY2(mensagem.contains(parte), qPrintable(parte + QStringLiteral(" | ") + mensagem));
        QVERIFY(!gConexao);
        QVERIFY(!algumaJanelaVisivel());
    }

    // Cancelling is the user's choice and not a failure: the start ends without a message, without
    // a main window and with nothing left on the screen.
    void cancelledLogin()
    {
        Piloto piloto([](frmLogin *login) { QTest::mouseClick(login->cmdCancel, Qt::LeftButton); });
        QVERIFY(!MainMod::Inicia(mDir.path(), QStringLiteral("Zelbo")));
        QVERIFY(piloto.feito());
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QVERIFY(!frmMain::instance());
        QVERIFY(!algumaJanelaVisivel());
    }

    void administratorLogsIn()
    {
        // Cleared first, so that finding it true after the start shows that this start raised it.
        // It is cleared again below so that it does not leak into later tests.
        gAgradecimento = false;
        Piloto piloto([](frmLogin *login) {
            login->dcbUnidade->setBoundText(1);
            login->txtUserName->setText(QStringLiteral("admin"));
            login->txtPassword->setText(QString::fromLatin1(TestEnv::adminPassword));
            QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        });
        // A QPointer turns null when its window is destroyed, which the last line of this test
        // relies on.
        QPointer<frmMain> principal = MainMod::Inicia(mDir.path(), QStringLiteral("Zelbo"));
        QVERIFY(!piloto.preso());
        QVERIFY2(principal, qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QVERIFY(gAgradecimento);
        gAgradecimento = false;
        QVERIFY(mMensagens.isEmpty());

        // The login sat over the middle of the splash, which fills the
        // screen: where the user looks, away from the panels in its corners.
        const QRect tela = QApplication::primaryScreen()->availableGeometry();
        // (placed before the window manager added its frame)
        QVERIFY(tela.contains(piloto.posicao()));
        // The centres may differ by 16 pixels on each axis. On an available area 1280 wide
        // starting at 0, the centre is x = 639, so the login's centre may lie from 623 to 655.
        QVERIFY(qAbs(piloto.posicao().center().x() - tela.center().x()) <= 16);
        QVERIFY(qAbs(piloto.posicao().center().y() - tela.center().y()) <= 16);

        // The title reads the version as the INI does.
        const QString versaoIni = IniFile::value(mDir.filePath(QStringLiteral("Zelbo.ini")), QStringLiteral("File"),
                                                 QStringLiteral("Version"));
        QCOMPARE(versaoIni, FileIni().Version().toString());
        QCOMPARE(principal->windowTitle(), QStringLiteral("Zelbo versão %1 - Banco de Sangue").arg(versaoIni));
        QVERIFY(principal->isMaximized());
        QCOMPARE(principal->areaTrabalho()->imagem().size(), QSize(950, 640));
        QCOMPARE(gUsuario, 1);
        QCOMPARE(gModo, QStringLiteral("Prod"));
        QCOMPARE(gReportPath, mDir.path());
        // This is the address that initTestCase put under [Others], so it shows the value
        // travelling from the INI to the global.
        QCOMPARE(gDocumentReport, QStringLiteral("http://modelos.local/"));
        QVERIFY(gConexao && gConexao->Aberta());
        QCOMPARE(gConexao->parSist().ArqConf(), QStringLiteral("Zelbo.ini"));
        // The splash is gone once the main window is up.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<frmNewAbout *>(w));

        principal->setSemConfirmacao(true);
        principal->close();
        // Deferred deletions wait for an event loop, and none runs between the lines of a test.
        // Sending them by hand, with nullptr for all receivers, destroys the closed window now, so
        // the pointer can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!principal);
    }

    void informationWindows()
    {
        const QString ini = mDir.filePath(QStringLiteral("Zelbo.ini"));
        // An earlier test may have left a connection. If not, for instance when this test is run
        // alone, one is made that is told only where the INI lies; no database is opened here.
        if (!gConexao) {
            gConexao = new Conexao;
            gConexao->parSist().setPathConf(mDir.path());
            gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
        }
        // The names are out of order and unevenly spaced on purpose. The window must trim them and
        // sort by language rules: by plain character code "Érico" would come after "Zélia", while
        // the expected text has it between "Ana" and "Zélia".
        IniFile::setValue(ini, QStringLiteral("Others"), QStringLiteral("Colaboradores"),
                          QStringLiteral("Zélia Souza; Ana Lima;Érico Reis"));
        IniFile::setValue(ini, QStringLiteral("Others"), QStringLiteral("Analise2"),
                          QStringLiteral("https://paineis.local/2"));
        const QString versao = FileIni().Version().toString();

        frmAbout sobre;
        QCOMPARE(sobre.lblVersion->text(), QStringLiteral("Versão: ") + versao);
        QVERIFY(sobre.cmdOK->isDefault());
        // The title is not cut, and stays inside the window.
        QVERIFY(sobre.lblTitle->fontMetrics().horizontalAdvance(sobre.lblTitle->text())
                <= sobre.lblTitle->contentsRect().width());
        QVERIFY(sobre.rect().contains(sobre.lblTitle->geometry()));
        QVERIFY(sobre.rect().contains(sobre.cmdOK->geometry()));

        // Raised so that the check after the braces means something: it must be down again once
        // the window has been created and destroyed.
        gAgradecimento = true;
        {
            frmAgradecimento agradecimento;
            QCOMPARE(agradecimento.labColaboradores->text(), QStringLiteral("Ana Lima\nÉrico Reis\nZélia Souza"));
            QVERIFY(agradecimento.labIdealizadores->text().isEmpty());
            QVERIFY(agradecimento.lblFrase->text().contains(
                QStringLiteral("\"Ninguém é melhor sozinho, obrigado a todos vocês por partilharem comigo!\"")));
        }
        QVERIFY(!gAgradecimento);

        {
            // Only the dashboard the site set up is offered, named by where it leads.
            frmAnaInformacoes analise;
            // The index counts from 0 while the INI keys count from 1, so Analise2 is found at
            // position 1.
            QCOMPARE(analise.endereco(1), QStringLiteral("https://paineis.local/2"));
            QCOMPARE(analise.imgAnalise[1]->toolTip(), QStringLiteral("Clique aqui para visualizar paineis.local/2"));
            // The window is never shown, so isVisible would be false for each picture. isVisibleTo
            // asks whether it would be visible if the window were.
            QVERIFY(analise.imgAnalise[1]->isVisibleTo(&analise));
            QVERIFY(!analise.imgAnalise[0]->isVisibleTo(&analise));
            QVERIFY(!analise.imgAnalise[2]->isVisibleTo(&analise));
            QVERIFY(!analise.lblSemAnalise->isVisibleTo(&analise));
        }
        // An empty value has to count as no dashboard at all. A new window is built below, after
        // the change, to see it.
        IniFile::setValue(ini, QStringLiteral("Others"), QStringLiteral("Analise2"), QString());
        {
            // Without any, the window says how to set them.
            frmAnaInformacoes analise;
            for (QLabel *img : analise.imgAnalise)
                QVERIFY(!img->isVisibleTo(&analise));
            QVERIFY(analise.lblSemAnalise->isVisibleTo(&analise));
            QVERIFY(analise.lblSemAnalise->text().contains(QStringLiteral("Analise1")));
        }
        QVERIFY2(mMensagens.isEmpty(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
    }

    /** Qt's own dialogs speak Portuguese. */
    void qtDialogsInPortuguese()
    {
        // The translations have to be loaded before the box is built, because its standard buttons
        // get their texts when they are created.
        QVERIFY(MainMod::carregaTraducoesQt());
        QMessageBox caixa(QMessageBox::Question, QStringLiteral("Zelbo"),
                          QStringLiteral("Deseja realmente sair do sistema?"), QMessageBox::Yes | QMessageBox::No);
        // Button texts may carry an ampersand that marks the shortcut letter; it is dropped so
        // that only the word is compared.
        QCOMPARE(caixa.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sim"));
        QCOMPARE(caixa.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Não"));
    }

    /** The login window lies wholly on the screen, wherever the splash is. */
    void loginWindowOnScreen_data()
    {
        QTest::addColumn<QRect>("splash"); // on a screen of 1280 by 800
        QTest::newRow("centred") << QRect(340, 200, 600, 400);
        QTest::newRow("top-left corner, smaller than the login") << QRect(0, 0, 150, 100);
        QTest::newRow("beyond the right edge") << QRect(1200, 700, 600, 400);
    }

    void loginWindowOnScreen()
    {
        QFETCH(QRect, splash);
        const QRect tela(0, 0, 1280, 800);
        const QSize moldura(235, 200);
        // Works on rectangles alone, so screens and splash positions can be tried that the test
        // machine does not have. For a window of 235 by 200 on this screen, the corner must lie
        // from 0 to 1045 across and from 0 to 600 down.
        const QPoint canto = MainMod::posicaoLogin(splash, moldura, tela);
        QVERIFY2(tela.contains(QRect(canto, moldura)),
                 qPrintable(QStringLiteral("%1,%2").arg(canto.x()).arg(canto.y())));
        // Lying within the splash is demanded only where the splash has room and is wholly on the
        // screen. Of the three rows only the centred one qualifies: the second is 150 wide, and
        // the third runs from 1200 to 1800, past the right edge.
        if (splash.width() > 400 && tela.contains(splash))
            QVERIFY(splash.contains(QRect(canto, moldura)));
    }

    /** The databases as db/create makes them: the work area after login is
     *  plain, with no stand-in picture drawn in its middle. */
    void plainWorkAreaOnNewDatabases()
    {
        QTemporaryDir novo;
        DbConnection db;
        // Uses a fresh copy, since the Kq.fdb in mDir has had its picture replaced by
        // initTestCase.
        QVERIFY(db.open(TestEnv::embedded(TestEnv::copyDatabase(QStringLiteral("Kq.fdb"), novo.path()))));
        const RecordsetPtr rs = db.openRecordset(QStringLiteral("SELECT IMAGEM FROM NEW_BACKGROUND"));
        QVERIFY(rs);
        // Stays null if the table has no row or its bytes are not a picture, and the work area is
        // then tested with a null picture.
        QPixmap semeada;
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
            semeada.loadFromData(rs->value(0).toByteArray());
        }
        MdiArea area;
        area.setImagem(semeada);
        area.resize(800, 600);
        const QImage vista = area.grab().toImage();
        // The point 400,300 is the middle of the 800 by 600 area and 20,20 lies near a corner.
        // Equal colours there mean that nothing was drawn in the middle. The grab renders the
        // widget without showing it.
        QCOMPARE(vista.pixelColor(400, 300), vista.pixelColor(20, 20));
    }

    void splashWithoutPicture()
    {
        DbConnection db;
        QVERIFY(db.open(TestEnv::embedded(mDir.filePath(QStringLiteral("Kq.fdb")))));
        // This empties the shared database for good, so a test that needs the splash picture has
        // to be declared above this one.
        QVERIFY(db.Execute(QStringLiteral("DELETE FROM NEW_BACKGROUND")));
        frmNewAbout splash;
        QVERIFY(splash.imagemFundo().isNull());
        QVERIFY(mMensagens.isEmpty());
        // The splash reads the version as the INI a site is given does.
        QCOMPARE(splash.lblVersion->text(), QStringLiteral("Versão ") + FileIni().Version().toString());
    }
};

// Supplies main with a QApplication, which the widgets need. The generated moc source is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_MainMod)
#include "tst_MainMod.moc"
