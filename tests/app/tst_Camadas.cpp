/*
 * Scans the headers and sources of each layer folder and fails when one includes a header from a
 * later layer. The list in ordem is both the set of folders scanned and their ranking, and
 * permitido judges a pair of folders by their positions in it. A separate table of cases tests
 * permitido itself, so a broken rule cannot pass unnoticed just because the tree has no
 * violations.
 */
#include <QtTest>

#include <QDirIterator>
#include <QRegularExpression>

/** Keeps the layers pointing down: a file may include headers of its own
 *  folder or of folders below it, never of a higher layer or of a later
 *  subsystem in the chain. */
class tst_Camadas : public QObject
{
    Q_OBJECT

private slots:
    void includesApontamParaBaixo();
    void regraReconheceViolacao_data();
    void regraReconheceViolacao();

private:
    static const QStringList &ordem();
    static bool permitido(const QString &deQuem, const QString &alvo);
};

const QStringList &tst_Camadas::ordem()
{
    // Lowest layer first. A folder left out of this list is neither scanned nor restricted as a
    // target.
    static const QStringList camadas{
        "platform", "session", "controls", "registers", "sht", "donation", "production",
        "release", "transfusion", "movements", "reports", "admin", "app"};
    return camadas;
}

bool tst_Camadas::permitido(const QString &deQuem, const QString &alvo)
{
    const qsizetype a = ordem().indexOf(deQuem);
    const qsizetype b = ordem().indexOf(alvo);
    if (a < 0 || b < 0)
        return true; // not one of the project's layers (Qt, system headers)
    // "controls" is at 2 and "session" at 1, so that include is accepted; "registers" at 3 may not
    // include "donation" at 5.
    return b <= a;
}

void tst_Camadas::regraReconheceViolacao_data()
{
    QTest::addColumn<QString>("pasta");
    QTest::addColumn<QString>("alvo");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("same folder") << "controls" << "controls" << true;
    QTest::newRow("controls on session") << "controls" << "session" << true;
    QTest::newRow("controls on the frame") << "controls" << "app" << false;
    QTest::newRow("session on controls") << "session" << "controls" << false;
    QTest::newRow("platform on session") << "platform" << "session" << false;
    QTest::newRow("transfusion on release") << "transfusion" << "release" << true;
    QTest::newRow("registers on donation") << "registers" << "donation" << false;
    QTest::newRow("frame on everything") << "app" << "admin" << true;
}

void tst_Camadas::regraReconheceViolacao()
{
    QFETCH(QString, pasta);
    QFETCH(QString, alvo);
    QFETCH(bool, aceito);
    QCOMPARE(permitido(pasta, alvo), aceito);
}

void tst_Camadas::includesApontamParaBaixo()
{
    // The environment variable, when set, takes precedence over the path compiled in.
    const QString raiz = qEnvironmentVariable("ZELBO_SOURCE_DIR", QStringLiteral(ZELBO_SOURCE_DIR));
    QVERIFY2(QDir(raiz).exists(QStringLiteral("CMakeLists.txt")), qPrintable(raiz));
    // Captures the first folder of a quoted include, such as "session" from "session/RunState.h".
    // Angle brackets and names without a folder do not match.
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([a-z]+)/)"));

    QStringList violacoes;
    int arquivos = 0;
    for (const QString &pasta : ordem()) {
        QDirIterator it(raiz + QLatin1Char('/') + pasta, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            QFile f(caminho);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(caminho));
            ++arquivos;
            int linha = 0;
            while (!f.atEnd()) {
                ++linha;
                const QString texto = QString::fromUtf8(f.readLine());
                const QRegularExpressionMatch m = include.match(texto);
                if (m.hasMatch() && !permitido(pasta, m.captured(1)))
                    violacoes << QStringLiteral("%1:%2 includes %3")
                                     .arg(QDir(raiz).relativeFilePath(caminho)).arg(linha)
                                     .arg(texto.trimmed());
            }
        }
    }
    // A missing folder yields no files and no error, so this minimum keeps an almost empty scan
    // from passing.
    QVERIFY(arquivos > 50);
    // Checked after the whole scan, so one failure lists all the violations with file and line.
    QVERIFY2(violacoes.isEmpty(), qPrintable(violacoes.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_Camadas)
#include "tst_Camadas.moc"
