#include "controls/wForm.h"
#include "platform/Lancador.h"
#include "platform/docs/OfficeSuite.h"
#include "platform/docs/PrintSpooler.h"
#include "tests/support/OdtTemplates.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

/** The descriptors above the standard three in an "ls -l /proc/…/fd"
 *  listing, as "number -> target", but the listing's own folder. */
QStringList herdados(const QString &listagem)
{
    QStringList out;
    for (const QString &linha : listagem.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype seta = linha.indexOf(QLatin1String(" -> "));
        if (seta < 0)
            continue;
        const QString numero = linha.left(seta).section(QLatin1Char(' '), -1);
        const QString alvo = linha.mid(seta + 4);
        if (numero.toInt() > 2 && !alvo.startsWith(QLatin1String("/proc/")))
            out << numero + QStringLiteral(" -> ") + alvo;
    }
    return out;
}

} // namespace

/** The programs the program starts (the spooler's command, the office suite
 *  converting or showing a document, a new version of itself) while it holds
 *  an embedded database open: none inherits a descriptor of it, so none keeps the databases or
 *  the engine's lock files open after the program closed. Each program is a
 *  stand-in that lists its own open files. */
class tst_ProgramasIniciados : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv::SessaoDeTeste> mSessao;
    QTemporaryDir mDir;
    QStringList mAvisos;

    QString listagem(const QString &programa) const { return mDir.filePath(programa + QStringLiteral(".fds")); }

private slots:
    void initTestCase()
    {
        mSessao = std::make_unique<TestEnv::SessaoDeTeste>();
        const QString bin = mDir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // Each stand-in becomes "ls" listing its own descriptors: what it
        // holds is what the program handed it.
        for (const char *programa : {"lp", "soffice", "nova-versao"}) {
            const QString arquivo = bin + QLatin1Char('/') + QLatin1String(programa);
            TestEnv::writeFile(arquivo, "#!/bin/sh\nexec ls -l /proc/self/fd > \""
                                            + listagem(QLatin1String(programa)).toLocal8Bit() + "\" 2>&1\n");
            QVERIFY(QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        qputenv("PATH", bin.toLocal8Bit() + ':' + qgetenv("PATH"));
        QCOMPARE(OfficeSuite::program(), bin + QStringLiteral("/soffice"));
        wForm::resetHooks();
        wForm::hooks().warning = [this](QWidget *, const QString &, const QString &texto) { mAvisos << texto; };
    }

    void cleanupTestCase()
    {
        wForm::resetHooks();
        mSessao.reset();
    }

    void nadaHerdado_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("como");
        QTest::newRow("spooler") << "lp" << "imprime";
        QTest::newRow("office suite converting") << "soffice" << "converte";
        QTest::newRow("office suite showing a document") << "soffice" << "mostra";
        QTest::newRow("a program on its own (a new version)") << "nova-versao" << "separado";
    }

    void nadaHerdado()
    {
        QFETCH(QString, programa);
        QFETCH(QString, como);
        QFile::remove(listagem(programa));
        mAvisos.clear();
        // The program holds the main database open now.
        QString proprios;
        TestEnv::run(QStringLiteral("ls"),
                     {QStringLiteral("-l"), QStringLiteral("/proc/%1/fd").arg(QCoreApplication::applicationPid())},
                     &proprios);
        QVERIFY2(proprios.contains(QLatin1String("/Zelbo.fdb")), qPrintable(proprios));

        const QString documento = mDir.filePath(QStringLiteral("documento.odt"));
        OdtTemplates::write(documento, OdtTemplates::paragraph(QStringLiteral("Documento")));
        if (como == QLatin1String("imprime")) {
            QString job;
            QString erro;
            PrintSpooler::submit(documento, {}, &job, &erro);
        } else if (como == QLatin1String("converte")) {
            QString saida;
            OfficeSuite::convert(documento, QStringLiteral("pdf"), mDir.path(), &saida);
        } else if (como == QLatin1String("separado")) {
            QVERIFY(Lancador::iniciaSeparado(mDir.filePath(QStringLiteral("bin/nova-versao")), {}));
        } else {
            wForm form;
            form.setDocumento(documento);
            form.Imprimir(false, 1, 0, true, false);
        }
        // A program started on its own is waited for by what it writes.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(listagem(programa)).size() > 0, 120000);
        const QString lista = QString::fromLocal8Bit(TestEnv::readFile(listagem(programa)));
        QVERIFY2(lista.contains(QLatin1String(" 0 -> ")), qPrintable(lista));
        const QStringList abertos = herdados(lista);
        QVERIFY2(abertos.isEmpty(), qPrintable(abertos.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_ProgramasIniciados)
#include "tst_ProgramasIniciados.moc"
