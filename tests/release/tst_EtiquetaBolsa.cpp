#include "release/EtiquetaBolsa.h"

#include "tests/release/FakeFrame.h"
#include "tests/release/FixtureEtiqueta.h"
#include "tests/support/MessageLog.h"
#include "tests/support/TestEnv.h"

#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "session/RunState.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class tst_EtiquetaBolsa : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void etiquetaPadrao();
    void autologaEditaSorologia();
    void celulaTronco_data();
    void celulaTronco();
    void recusada_data();
    void recusada();
    void impressoraCancelada();
    void regraSection17_data();
    void regraSection17();

private:
    QString imprime(int componente, bool autologa, bool aferese);
    QStringList barras();

    QTemporaryDir mDir;
    DbConnection mCon;
    TestEnv::MessageLog mLog;
    std::unique_ptr<FakeFrame> mFrame;
};

void tst_EtiquetaBolsa::initTestCase()
{
    QVERIFY(FixtureEtiqueta::abre(mCon, mDir.path()));
    gUsuarioNome = QStringLiteral("Operador");
}

void tst_EtiquetaBolsa::init()
{
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mDir.filePath(QStringLiteral("etiqueta.pdf"));
    QFile::remove(mFrame->pdf);
    mLog.capture();
}

void tst_EtiquetaBolsa::cleanup()
{
    mLog.release();
    mFrame.reset();
}

void tst_EtiquetaBolsa::cleanupTestCase()
{
    mCon.close();
}

/** Prints the label to the frame's PDF printer and answers its text. */
QString tst_EtiquetaBolsa::imprime(int componente, bool autologa, bool aferese)
{
    ImprimeEtiquetaBolsa(true, componente, 0, autologa, aferese, nullptr, &mCon);
    if (!QFile::exists(mFrame->pdf))
        return {};
    QString out;
    TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &out);
    return out;
}

QStringList tst_EtiquetaBolsa::barras()
{
    QStringList lidas = TestEnv::codigosDeBarras(mFrame->pdf);
    lidas.sort();
    return lidas;
}

void tst_EtiquetaBolsa::etiquetaPadrao()
{
    const QString texto = imprime(42, false, false);
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    QCOMPARE(mFrame->dialogos, 1);
    for (const char *parte : {"Hemocentro Zelbo", "10000000011", "CONCENTRADO DE HEMÁCIAS", "MDS", "NEGATIVO",
                              "Hemol +", "C+ E- c' K-", "FABRICANTE X", "Transfundir com equipo.",
                              "Sorologia não reagente.", "1234.24"})
        QVERIFY2(texto.contains(QString::fromUtf8(parte)), parte);
    QVERIFY(!texto.contains(QLatin1String("MARIA")));
    QCOMPARE(barras(), (QStringList{QStringLiteral("000042"), QStringLiteral("10000000011")}));
}

void tst_EtiquetaBolsa::autologaEditaSorologia()
{
    QString oferecido;
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<frmConBolDoaAutologa *>(QApplication::activeModalWidget());
        if (!d)
            return;
        oferecido = d->txtCampo->toPlainText();
        d->txtCampo->setPlainText(QStringLiteral("TEXTO DA BOLSA EDITADO"));
        d->cmdOk->click();
    });
    const QString texto = imprime(46, true, false);
    QCOMPARE(oferecido, QStringLiteral("Sorologia não reagente.APENAS PARA USO AUTÓLOGO"));
    QVERIFY(texto.contains(QLatin1String("TEXTO DA BOLSA EDITADO")));
    QVERIFY(texto.contains(QLatin1String("MARIA DA SILVA")));
    QVERIFY(!texto.contains(QLatin1String("APENAS PARA USO")));
}

void tst_EtiquetaBolsa::celulaTronco_data()
{
    QTest::addColumn<int>("componente");
    QTest::addColumn<bool>("autologa");
    QTest::addColumn<QStringList>("partes");
    QTest::addColumn<QStringList>("ausentes");
    QTest::newRow("autóloga") << 47 << true
        << QStringList{QStringLiteral("MARIA DA SILVA - Nasc.:04/05/1980"), QStringLiteral("10% DMSO + PLASMA"),
                       QStringLiteral("ALIQUOTADO"), QStringLiteral("Transfundir com equipo.APENAS PARA USO AUTÓLOGO"),
                       QStringLiteral("04/06/2024")}
        << QStringList{QStringLiteral("CPDA-1")};
    QTest::newRow("não autóloga") << 48 << false
        << QStringList{QStringLiteral("MDS"), QStringLiteral("CPDA-1")}
        << QStringList{QStringLiteral("DMSO"), QStringLiteral("CRIOPRESERVADO")};
}

void tst_EtiquetaBolsa::celulaTronco()
{
    QFETCH(int, componente);
    QFETCH(bool, autologa);
    QFETCH(QStringList, partes);
    QFETCH(QStringList, ausentes);
    const QString texto = imprime(componente, autologa, true).simplified();
    QVERIFY2(mLog.isEmpty(), qPrintable(mLog.value(0).text));
    for (const QString &p : partes)
        QVERIFY2(texto.contains(p), qPrintable(p + QStringLiteral(" in\n") + texto));
    for (const QString &p : ausentes)
        QVERIFY2(!texto.contains(p), qPrintable(p));
}

void tst_EtiquetaBolsa::recusada_data()
{
    QTest::addColumn<int>("componente");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("sem conferências") << 43 << "Etiqueta não impressa: o componente não está liberado para uso!";
    QTest::newRow("vencida") << 45 << "Etiqueta não impressa: o componente não está liberado para uso!";
    QTest::newRow("nenhum") << -1 << "Não existem dados para serem apresentados!";
}

void tst_EtiquetaBolsa::recusada()
{
    QFETCH(int, componente);
    QFETCH(QString, mensagem);
    QVERIFY(imprime(componente, false, false).isEmpty());
    QCOMPARE(mFrame->dialogos, 0);
    QCOMPARE(mLog.size(), 1);
    QVERIFY2(mLog.first().text.startsWith(mensagem), qPrintable(mLog.first().text));
}

void tst_EtiquetaBolsa::impressoraCancelada()
{
    mFrame->aceita = false;
    QVERIFY(imprime(42, false, false).isEmpty());
    QCOMPARE(mFrame->dialogos, 1);
    QVERIFY(mLog.isEmpty());
}

namespace {
struct FormatoFalso : ReportSectionFormat
{
    QString vigiado;
    QHash<QString, double> tamanhos;
    QHash<QString, QString> textos;
    QHash<QString, int> larguras;
    QString value(const QString &) const override { return vigiado; }
    void setFontSize(const QString &o, double p) override { tamanhos[o] = p; }
    void setText(const QString &o, const QString &t) override { textos[o] = t; }
    void setLeft(const QString &, int) override {}
    void setWidth(const QString &o, int t) override { larguras[o] = t; }
    void setBorders(const QString &, int, int, int, int) override {}
    void setVisible(const QString &, bool) override {}
};
} // namespace

void tst_EtiquetaBolsa::regraSection17_data()
{
    QTest::addColumn<QString>("vigiado");
    QTest::addColumn<double>("tamanho");
    QTest::addColumn<QString>("legenda");
    QTest::addColumn<int>("largura");
    QTest::newRow("vazio") << "   " << 9.0 << "Volume:" << 760;
    QTest::newRow("40") << QString(40, QLatin1Char('A')) << 9.0 << "Vol.:" << 930;
    QTest::newRow("41") << QString(41, QLatin1Char('A')) << 8.0 << "Vol.:" << 930;
}

void tst_EtiquetaBolsa::regraSection17()
{
    QFETCH(QString, vigiado);
    QFETCH(double, tamanho);
    QFETCH(QString, legenda);
    QFETCH(int, largura);
    FormatoFalso f;
    f.vigiado = vigiado;
    FormataSection17(f);
    QCOMPARE(f.tamanhos.value(QStringLiteral("fldBeneficiamento")), tamanho);
    QCOMPARE(f.textos.value(QStringLiteral("txtVolume")), legenda);
    QCOMPARE(f.larguras.value(QStringLiteral("fldVolume")), largura);
}

QTEST_MAIN(tst_EtiquetaBolsa)
#include "tst_EtiquetaBolsa.moc"
