#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

/** The release-signing tool: the secret key file is the publisher's own
 *  from the moment it exists. */
class tst_ZelboSign : public QObject
{
    Q_OBJECT

private:
    static QString tool()
    {
        return qEnvironmentVariable("ZELBO_BINARY_DIR") + QStringLiteral("/tools/zelbo-sign");
    }

private slots:
    void keygenMakesAnOwnerOnlySecret()
    {
        QTemporaryDir dir;
        const QString secret = dir.filePath(QStringLiteral("release.key"));
        const QString pub = dir.filePath(QStringLiteral("release.pub"));
        // Whatever the caller's mask allows, the secret is owner-only.
        const mode_t mask = ::umask(0);
        const int rc = TestEnv::run(tool(), {QStringLiteral("keygen"), secret, pub});
        ::umask(mask);
        QCOMPARE(rc, 0);
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(secret).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QVERIFY(QFileInfo(pub).size() > 0);

        // Signing and verifying work with the pair.
        const QString data = dir.filePath(QStringLiteral("Zelbo"));
        TestEnv::writeFile(data, "binary");
        QCOMPARE(TestEnv::run(tool(), {QStringLiteral("sign"), secret, data, QStringLiteral("1.0.3")}), 0);
        QCOMPARE(TestEnv::run(tool(), {QStringLiteral("verify"), pub, data, QStringLiteral("1.0.3")}), 0);
    }

    void keygenMakesANewFileOnly_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a file already there") << false;
        QTest::newRow("a link to a file not yet there") << true;
    }

    void keygenMakesANewFileOnly()
    {
        // A link planted where the secret goes would send the key elsewhere,
        // to a file its planter can read.
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString secret = dir.filePath(QStringLiteral("release.key"));
        const QString elsewhere = dir.filePath(QStringLiteral("planted"));
        if (link)
            QVERIFY(QFile::link(elsewhere, secret));
        else
            TestEnv::writeFile(secret, "old key");
        QVERIFY(TestEnv::run(tool(), {QStringLiteral("keygen"), secret, dir.filePath(QStringLiteral("r.pub"))}) != 0);
        QVERIFY(!QFileInfo::exists(elsewhere));
        if (!link)
            QCOMPARE(TestEnv::readFile(secret), QByteArray("old key"));
    }
};

QTEST_GUILESS_MAIN(tst_ZelboSign)
#include "tst_ZelboSign.moc"
