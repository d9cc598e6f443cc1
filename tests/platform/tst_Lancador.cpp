#include "platform/Lancador.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

/** The programs started on their own (a new version of the program, the
 *  desktop's opener) while another thread of the program opens files
 *  without close-on-exec, as the embedded engine and the libraries below
 *  us do: none inherits them. Each program is a stand-in that lists its
 *  own open files. */
class tst_Lancador : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        // The started programs, whose parent ends at once, become this
        // process's children: each is waited for by its end.
        QVERIFY(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
        const QString bin = mDir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        for (const char *programa : {"nova-versao", "xdg-open"}) {
            const QString arquivo = bin + QLatin1Char('/') + QLatin1String(programa);
            TestEnv::writeFile(arquivo, "#!/bin/sh\nexec ls -l /proc/self/fd > \"$1\" 2>&1\n");
            QVERIFY(QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        qputenv("PATH", bin.toLocal8Bit() + ':' + qgetenv("PATH"));
    }

    void nadaHerdadoSobThreads_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("a program on its own (a new version)") << false;
        QTest::newRow("the desktop's opener") << true;
    }

    void nadaHerdadoSobThreads()
    {
        QFETCH(bool, desktop);
        const QByteArray aberto = QFile::encodeName(mDir.filePath(QStringLiteral("aberto-por-outra-thread")));
        TestEnv::writeFile(QFile::decodeName(aberto), "x");
        // Another thread keeps a few such files open, one more each moment.
        std::atomic<bool> fim{false};
        std::thread outra([&] {
            int abertos[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
            for (unsigned i = 0; !fim.load(); ++i) {
                int &fd = abertos[i % 8];
                if (fd >= 0)
                    close(fd);
                fd = open(aberto.constData(), O_RDONLY);
            }
            for (int fd : abertos)
                if (fd >= 0)
                    close(fd);
        });

        constexpr int kInicios = 200;
        int iniciados = 0;
        QString erro;
        for (int i = 0; i < kInicios; ++i) {
            const QString listagem = mDir.filePath(QStringLiteral("fds-%1").arg(i));
            const bool ok = desktop ? Lancador::abreNoDesktop(QUrl::fromLocalFile(listagem))
                                    : Lancador::iniciaSeparado(QStringLiteral("nova-versao"), {listagem}, nullptr, &erro);
            if (!ok)
                break;
            ++iniciados;
        }
        fim = true;
        outra.join();
        QVERIFY2(iniciados == kInicios, qPrintable(erro));
        for (int i = 0; i < iniciados; ++i) {
            int estado = 0;
            pid_t pid;
            while ((pid = waitpid(-1, &estado, 0)) < 0 && errno == EINTR) {
            }
            QVERIFY2(pid > 0, "a program started was not this process's to wait for");
        }

        int herdaram = 0;
        QString exemplo;
        for (int i = 0; i < kInicios; ++i) {
            const QString lista = QString::fromLocal8Bit(TestEnv::readFile(mDir.filePath(QStringLiteral("fds-%1").arg(i))));
            QVERIFY2(lista.contains(QLatin1String(" 0 -> ")), qPrintable(lista));
            if (lista.contains(QFile::decodeName(aberto))) {
                ++herdaram;
                exemplo = lista;
            }
        }
        QVERIFY2(herdaram == 0, qPrintable(QStringLiteral("%1 of %2 inherited:\n%3").arg(herdaram).arg(kInicios).arg(exemplo)));
    }
};

QTEST_MAIN(tst_Lancador)
#include "tst_Lancador.moc"
