#include "session/Mensagens.h"
#include "session/FileFetch.h"
#include "app/frmUpdate.h"
#include "platform/Assinatura.h"
#include "tests/support/PortaRecusada.h"
#include "tests/support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>

namespace {

/** A tiny HTTP server on 127.0.0.1 that serves fixed bodies, and can hold a
 *  request without answering or cut a body short. */
class FakeServer : public QTcpServer
{
public:
    enum Mode { Serve, Stall, Truncate };
    struct Entry { QByteArray body; Mode mode = Serve; };
    QHash<QByteArray, Entry> files;
    QList<QTcpSocket *> held;
    int requests = 0;
    /** Called as a request is held. */
    std::function<void()> onHold;

    FakeServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/pub").arg(serverPort()); }

private:
    void answer(QTcpSocket *s)
    {
        const QByteArray request = s->readAll();
        ++requests;
        const QByteArray path = request.split(' ').value(1);
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        if (!files.contains(name)) {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        const Entry e = files.value(name);
        if (e.mode == Stall) {
            held << s;
            if (onHold)
                onHold();
            return;
        }
        const qsizetype announced = e.mode == Truncate ? e.body.size() * 10 : e.body.size();
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                 "Content-Length: " + QByteArray::number(announced) + "\r\n\r\n");
        s->write(e.body);
        s->flush();
        s->disconnectFromHost();
    }
};

using TestEnv::readFile;
using TestEnv::writeFile;

/** The update window as these tests run it: the wait for the version file
 *  ends when the file has arrived or its download failed, never at a count
 *  of the window's ticks, which a busy machine may reach before a local
 *  server answers (stalledServerGivesUpAtTheSixteenthTick counts them). */
class UpdateWithoutTicks : public frmUpdate
{
protected:
    void showEvent(QShowEvent *event) override
    {
        frmUpdate::showEvent(event);
        timSleep->stop();
    }
};

} // namespace

/** The update at start: only a newer, correctly signed executable replaces the
 *  running one, atomically; anything else leaves the program as it was. */
class tst_frmUpdate : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir mProgramDir;
    QTemporaryDir mTempDir;
    QStringList mMessages;
    Assinatura::KeyPair mKeys;
    const QByteArray mOldExe = "#!/bin/sh\necho old\n";

    QString exePath() const { return mProgramDir.filePath(QStringLiteral("Zelbo")); }

    void configure(frmUpdate &dlg, const QString &url, const QString &running = QStringLiteral("1.0.000"))
    {
        dlg.setUpdatePath(url);
        dlg.setPublicKey(mKeys.publicKey);
        dlg.setProgramDir(mProgramDir.path());
        dlg.setAppEXEName(QStringLiteral("Zelbo"));
        dlg.setVersion(running);
        dlg.setTempDir(mTempDir.path());
    }

    /** Runs the update against url as a program of version running, until
     *  it closes by itself. */
    void runUpdate(const QString &url, const QString &running = QStringLiteral("1.0.000"))
    {
        UpdateWithoutTicks dlg;
        configure(dlg, url, running);
        dlg.exec();
    }

    /** The signature a publisher makes for exe published as version. */
    QByteArray sign(const QByteArray &version, const QByteArray &exe,
                    const QByteArray &secretKey = {}) const
    {
        return Assinatura::sign(
            Assinatura::conteudoVersao(QString::fromLatin1(version),
                                       QCryptographicHash::hash(exe, QCryptographicHash::Sha256)),
            secretKey.isEmpty() ? mKeys.secretKey : secretKey);
    }

    /** The update gave up: the running executable is untouched and no partial download is left. */
    void verifyOldProgramKept()
    {
        QVERIFY(!gAtualizado);
        QCOMPARE(readFile(exePath()), mOldExe);
        QVERIFY(!QFile::exists(exePath() + QStringLiteral(".download")));
    }

    void publish(FakeServer &server, const QByteArray &version, const QByteArray &exe,
                 const QByteArray &signature)
    {
        server.files.insert("versaoZelbo.txt", {version + "\r\nnotas da versão\r\n"});
        server.files.insert("Zelbo", {exe});
        server.files.insert("Zelbo.sig", {signature});
    }

private slots:
    void initTestCase()
    {
        mKeys = Assinatura::generate();
        Mensagens::setHook([this](QMessageBox::Icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons) {
            mMessages << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
    }

    void init()
    {
        mMessages.clear();
        gAtualizado = false;
        writeFile(exePath(), mOldExe);
        QFile::setPermissions(exePath(), QFile::permissions(exePath()) | QFileDevice::ExeOwner);
        QFile::remove(exePath() + QStringLiteral("old"));
    }

    void versions_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QByteArray>("offered");
        QTest::addColumn<bool>("updates");
        QTest::newRow("same") << "1.0.000" << QByteArray("1.0.000") << false;
        QTest::newRow("same, other padding") << "1.0.000" << QByteArray("1.0.0") << false;
        QTest::newRow("lower") << "1.0.000" << QByteArray("0.9.999") << false;
        QTest::newRow("empty first line") << "1.0.000" << QByteArray("") << false;
        QTest::newRow("numeric, not text: 2.10 > 2.4") << "2.4.007" << QByteArray("2.10.001") << true;
        QTest::newRow("next revision") << "2.4.007" << QByteArray("2.4.008") << true;
        QTest::newRow("not a number") << "1.0.000" << QByteArray("abc") << false;
        QTest::newRow("negative") << "1.0.000" << QByteArray("-1") << false;
        QTest::newRow("pre-release suffix") << "1.0.000" << QByteArray("1.0.0-rc1") << false;
        QTest::newRow("suffix on a higher number") << "1.0.000" << QByteArray("9.0.0-rc1") << false;
    }

    void versions()
    {
        QFETCH(QString, running);
        QFETCH(QByteArray, offered);
        QFETCH(bool, updates);
        FakeServer server;
        const QByteArray exe = "#!/bin/sh\necho new\n";
        publish(server, offered, exe, sign(offered, exe));
        runUpdate(server.url(), running);
        QCOMPARE(gAtualizado, updates);
        QCOMPARE(readFile(exePath()), updates ? exe : mOldExe);
        QCOMPARE(QFile::exists(exePath() + QStringLiteral("old")), updates);
        QVERIFY2(mMessages.isEmpty(), qPrintable(mMessages.join(QLatin1Char('\n'))));
    }

    void signedVersionReplacesAndStarts()
    {
        FakeServer server;
        QTemporaryDir markerDir;
        const QString marker = markerDir.filePath(QStringLiteral("started"));
        const QByteArray exe = "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n";
        publish(server, "9.0.000", exe, sign("9.0.000", exe));
        writeFile(exePath() + QStringLiteral("old"), "an older copy");

        runUpdate(server.url());
        QVERIFY(gAtualizado);
        QCOMPARE(readFile(exePath()), exe);
        QCOMPARE(readFile(exePath() + QStringLiteral("old")), mOldExe);
        QVERIFY(QFile::permissions(exePath()) & QFileDevice::ExeOwner);
        QVERIFY(!QFile::exists(exePath() + QStringLiteral(".download")));

        // The start-up then starts the installed executable.
        qint64 pid = 0;
        QVERIFY(QProcess::startDetached(exePath(), {}, {}, &pid));
        // Until it wrote the marker, or ended without it.
        QVERIFY(TestEnv::ate([&] { return QFile::exists(marker); }, [pid] { return ::kill(pid_t(pid), 0) == 0; }));
    }

    void badSignatureKeepsTheProgram_data()
    {
        QTest::addColumn<QByteArray>("signature");
        const QByteArray evil = "#!/bin/sh\necho evil\n";
        QTest::newRow("other key") << sign("9.0.000", evil, Assinatura::generate().secretKey);
        QTest::newRow("of other content") << sign("9.0.000", "something else");
        QTest::newRow("garbage") << QByteArray("not a signature");
        // An older signed build offered again as newer: the downgrade attack.
        QTest::newRow("of an older version") << sign("0.9.000", evil);
        QTest::newRow("of the executable alone") << Assinatura::sign(evil, mKeys.secretKey);
    }

    void badSignatureKeepsTheProgram()
    {
        QFETCH(QByteArray, signature);
        FakeServer server;
        publish(server, "9.0.000", "#!/bin/sh\necho evil\n", signature);
        runUpdate(server.url());
        verifyOldProgramKept();
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(mMessages.first().contains(QStringLiteral("Falha de Update do Sistema.")));
        QVERIFY(mMessages.first().contains(QStringLiteral("assinatura")));
    }

    void missingSignatureKeepsTheProgram()
    {
        FakeServer server;
        publish(server, "9.0.000", "#!/bin/sh\necho new\n", {});
        server.files.remove("Zelbo.sig");
        runUpdate(server.url());
        verifyOldProgramKept();
    }

    void stalledServerGivesUpAtTheSixteenthTick()
    {
        FakeServer server;
        server.files.insert("versaoZelbo.txt", {"9.0.000", FakeServer::Stall});
        frmUpdate dlg;
        configure(dlg, server.url());
        // The server never answers: however slow the machine, the wait ends
        // at its sixteenth tick.
        dlg.setTickInterval(20);
        QStringList labels;
        connect(dlg.timSleep, &QTimer::timeout, &dlg, [&] { labels << dlg.labFile->text(); });
        dlg.exec();
        QVERIFY(!gAtualizado);
        QCOMPARE(labels.size(), 16);
        QCOMPARE(labels.at(0), QStringLiteral("Aguardando o servidor... 1s"));
        QCOMPARE(labels.at(14), QStringLiteral("Aguardando o servidor... 15s"));
        QCOMPARE(readFile(exePath()), mOldExe);
        QVERIFY(mMessages.isEmpty());
    }

    void unreachableServerStartsNormally()
    {
        const TestEnv::PortaRecusada refusing;
        QVERIFY(refusing.porta() != 0);
        runUpdate(QStringLiteral("http://127.0.0.1:%1/pub").arg(refusing.porta()));
        QVERIFY(!gAtualizado);
        QCOMPARE(readFile(exePath()), mOldExe);
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(mMessages.first().contains(QStringLiteral("Erro na cópia do arquivo")));
    }

    void interruptedDownloadLeavesTheOldExecutable()
    {
        FakeServer server;
        const QByteArray exe(4096, 'x');
        publish(server, "9.0.000", exe, sign("9.0.000", exe));
        server.files["Zelbo"].mode = FakeServer::Truncate;
        runUpdate(server.url());
        verifyOldProgramKept();
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(mMessages.first().contains(QStringLiteral("Erro na cópia do arquivo")));
    }

    /** Oversized files are refused as they arrive: the version file beyond a
     *  few KB, the executable beyond its setting. */
    void oversizedFilesAreRefused_data()
    {
        QTest::addColumn<bool>("bigVersionFile");
        QTest::addColumn<qint64>("maxExe");
        QTest::newRow("version file of 64 KB") << true << qint64(0);
        QTest::newRow("executable over its cap") << false << qint64(1000);
    }

    void oversizedFilesAreRefused()
    {
        QFETCH(bool, bigVersionFile);
        QFETCH(qint64, maxExe);
        FakeServer server;
        const QByteArray exe(4096, 'x');
        publish(server, "9.0.000", exe, sign("9.0.000", exe));
        if (bigVersionFile)
            server.files["versaoZelbo.txt"].body += QByteArray(64 * 1024, ' ');
        UpdateWithoutTicks dlg;
        configure(dlg, server.url());
        if (maxExe)
            dlg.setMaxExeBytes(maxExe);
        dlg.exec();
        verifyOldProgramKept();
        QCOMPARE(mMessages.size(), 1);
        QVERIFY2(mMessages.first().contains(QStringLiteral("tamanho máximo")), qPrintable(mMessages.first()));
    }

    /** An executable that never arrives does not hold the start: the whole
     *  update has a time limit. */
    void stalledExecutableGivesUpAtTheTimeLimit()
    {
        FakeServer server;
        const QByteArray exe = "#!/bin/sh\necho new\n";
        publish(server, "9.0.000", exe, sign("9.0.000", exe));
        server.files["Zelbo"].mode = FakeServer::Stall;
        UpdateWithoutTicks dlg;
        configure(dlg, server.url());
        // The limit runs out once the executable is asked for and held.
        server.onHold = [&dlg] { dlg.setTimeLimit(1); };
        dlg.exec();
        QCOMPARE(server.held.size(), 1);
        verifyOldProgramKept();
        QVERIFY(mMessages.isEmpty());
    }

    /** A download that cannot even start (its target cannot be replaced) is a
     *  failed step, said and closed, never a window waiting for ever. */
    void refusedDownloadIsAFailedStep()
    {
        FakeServer server;
        const QByteArray exe = "#!/bin/sh\necho new\n";
        publish(server, "9.0.000", exe, sign("9.0.000", exe));
        const QString blocker = exePath() + QStringLiteral(".download");
        QVERIFY(QDir().mkpath(blocker + QStringLiteral("/inside")));
        runUpdate(server.url());
        QDir(blocker).removeRecursively();
        QVERIFY(!gAtualizado);
        QCOMPARE(readFile(exePath()), mOldExe);
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(mMessages.first().contains(QStringLiteral("Falha de Update do Sistema.")));
    }

    /** The version file goes to the program's private temporary folder: what
     *  another user left in a shared one does not block the update. */
    void versionFileGoesToThePrivateFolder()
    {
        QTemporaryDir shared;
        QVERIFY(QDir().mkpath(shared.filePath(QStringLiteral("versaoZelbo.txt/of-another-user"))));
        const QByteArray oldTemp = qgetenv("TEMP");
        qputenv("TEMP", shared.path().toLocal8Bit());
        FakeServer server;
        const QByteArray exe = "#!/bin/sh\necho new\n";
        publish(server, "9.0.000", exe, sign("9.0.000", exe));
        UpdateWithoutTicks dlg;
        configure(dlg, server.url());
        dlg.setTempDir({}); // the program's own choice
        dlg.exec();
        qputenv("TEMP", oldTemp);
        QVERIFY2(gAtualizado, qPrintable(mMessages.join(QLatin1Char('\n'))));
        // Read and removed: nothing is left in the private folder either.
        QVERIFY(!QFile::exists(QDir(AppTemp::folder()).filePath(QStringLiteral("versaoZelbo.txt"))));
        AppTemp::cleanUp();
    }

    /** Without the publisher's key nothing could be verified: nothing is
     *  fetched, and the start says why. */
    void missingPublicKeyIsFoundFirst()
    {
        FakeServer server;
        const QByteArray exe = "#!/bin/sh\necho new\n";
        publish(server, "9.0.000", exe, sign("9.0.000", exe));
        UpdateWithoutTicks dlg;
        configure(dlg, server.url());
        dlg.setPublicKey({});
        dlg.exec();
        verifyOldProgramKept();
        QCOMPARE(server.requests, 0);
        QCOMPARE(mMessages.size(), 1);
        QVERIFY(mMessages.first().contains(QStringLiteral("UpdatePublicKey")));
    }

    /** A signed executable that cannot be started is reported, the previous
     *  one goes back under the program's name and this start goes on. */
    void newExecutableThatFailsToStart()
    {
        FakeServer server;
        const QByteArray exe("\x7f" "ELF but not really", 20);
        publish(server, "9.0.000", exe, sign("9.0.000", exe));
        UpdateWithoutTicks dlg;
        configure(dlg, server.url());
        dlg.exec();
        QVERIFY(gAtualizado);
        QCOMPARE(readFile(exePath()), exe);
        QVERIFY(!dlg.IniciaNovaVersao());
        QVERIFY(!gAtualizado);
        QCOMPARE(readFile(exePath()), mOldExe);
        QCOMPARE(mMessages.size(), 1);
        QVERIFY2(mMessages.first().contains(QStringLiteral("não pôde ser iniciada")), qPrintable(mMessages.first()));
    }

    /** The publisher's steps: zelbo-sign signs the executable with its
     *  version; the update installs it, and verify refuses another version. */
    void releaseSignedWithTheTool()
    {
        const QString tool = qEnvironmentVariable("ZELBO_BINARY_DIR") + QStringLiteral("/tools/zelbo-sign");
        if (!QFileInfo(tool).isExecutable())
            QSKIP("tools/zelbo-sign is not built");
        QTemporaryDir release;
        const QString sk = release.filePath(QStringLiteral("release.key"));
        const QString pk = release.filePath(QStringLiteral("release.pub"));
        const QString exe = release.filePath(QStringLiteral("Zelbo"));
        const QByteArray body = "#!/bin/sh\necho released\n";
        writeFile(exe, body);
        QString out;
        QCOMPARE(TestEnv::run(tool, {QStringLiteral("keygen"), sk, pk}, &out), 0);
        QCOMPARE(TestEnv::run(tool, {QStringLiteral("sign"), sk, exe, QStringLiteral("9.1.002")}, &out), 0);
        QCOMPARE(TestEnv::run(tool, {QStringLiteral("verify"), pk, exe, QStringLiteral("9.1.002")}, &out), 0);
        QVERIFY(TestEnv::run(tool, {QStringLiteral("verify"), pk, exe, QStringLiteral("9.1.003")}, &out) != 0);
        QVERIFY(TestEnv::run(tool, {QStringLiteral("sign"), sk, exe, QStringLiteral("9.1.0-rc1")}, &out) != 0);

        FakeServer server;
        publish(server, "9.1.002", body, readFile(exe + QStringLiteral(".sig")));
        UpdateWithoutTicks dlg;
        configure(dlg, server.url());
        dlg.setPublicKey(readFile(pk));
        dlg.exec();
        QVERIFY2(gAtualizado, qPrintable(mMessages.join(QLatin1Char('\n'))));
        QCOMPARE(readFile(exePath()), body);
    }

    void ftpSource()
    {
        QString out;
        if (TestEnv::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")}, &out) != 0)
            QSKIP("python3-pyftpdlib is not installed");
        QTemporaryDir pub;
        const QByteArray exe = "#!/bin/sh\necho ftp\n";
        writeFile(pub.filePath(QStringLiteral("versaoZelbo.txt")), "9.0.000\r\n");
        writeFile(pub.filePath(QStringLiteral("Zelbo")), exe);
        writeFile(pub.filePath(QStringLiteral("Zelbo.sig")), sign("9.0.000", exe));
        // The server takes a port the system gives it, and says which once
        // it listens there: no other program can hold it meanwhile.
        QProcess ftp;
        ftp.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys\n"
                                  "from pyftpdlib.authorizers import DummyAuthorizer\n"
                                  "from pyftpdlib.handlers import FTPHandler\n"
                                  "from pyftpdlib.servers import FTPServer\n"
                                  "authorizer = DummyAuthorizer()\n"
                                  "authorizer.add_anonymous(sys.argv[1])\n"
                                  "FTPHandler.authorizer = authorizer\n"
                                  "server = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
                                  "print(server.socket.getsockname()[1], flush=True)\n"
                                  "server.serve_forever()\n"),
                   pub.path()});
        QVERIFY(ftp.waitForStarted());
        QVERIFY(TestEnv::ate([&] { return ftp.canReadLine(); }, [&] { return ftp.state() != QProcess::NotRunning; }));
        const quint16 port = ftp.readLine().trimmed().toUShort();
        QVERIFY(port != 0);
        runUpdate(QStringLiteral("ftp://127.0.0.1:%1").arg(port));
        ftp.kill();
        ftp.waitForFinished();
        QVERIFY2(gAtualizado, qPrintable(mMessages.join(QLatin1Char('\n'))));
        QCOMPARE(readFile(exePath()), exe);
    }
};

QTEST_MAIN(tst_frmUpdate)
#include "tst_frmUpdate.moc"
