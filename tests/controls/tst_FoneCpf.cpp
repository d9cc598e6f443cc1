#include "controls/FoneCpf.h"
#include "tests/controls/FonesReais.h"
#include "tests/support/Digitacao.h"

#include <QLineEdit>
#include <QTest>

/** A phone takes its stored form only when its digits leave no doubt; any
 *  other text is kept as typed, by the rule and by the box. */
class tst_FoneCpf : public QObject
{
    Q_OBJECT
private slots:
    void fone_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("forma");
        for (const FoneReal &f : kFonesReais)
            QTest::newRow(f.texto) << QString::fromUtf8(f.texto) << QString::fromUtf8(f.forma);
    }

    void fone()
    {
        QFETCH(QString, texto);
        QFETCH(QString, forma);
        QCOMPARE(FoneCpf::fone(texto), forma);
        // The stored form is read again as itself.
        QCOMPARE(FoneCpf::fone(forma), forma);
    }

    // The box keeps what it cannot read beyond doubt, typed or pasted, and
    // lays out what it can once it is left.
    void caixa_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("colado");
        QTest::addColumn<QString>("fica");
        QTest::newRow("0800 typed") << "0800 123 4567" << false << "0800 123 4567";
        QTest::newRow("0800 pasted") << "+55 0800 123 4567" << true << "+55 0800 123 4567";
        QTest::newRow("seven digits") << "(084) 321-1234" << false << "(084) 321-1234";
        QTest::newRow("extension") << "3201-1234 - 12" << true << "3201-1234 - 12";
        QTest::newRow("mobile") << "084 99123 4567" << false << "(84)-99123-4567";
    }

    void caixa()
    {
        QFETCH(QString, texto);
        QFETCH(bool, colado);
        QFETCH(QString, fica);
        QLineEdit caixa;
        FoneCpf::caixaFone(&caixa);
        caixa.show();
        TestEnv::digita(&caixa, texto, colado ? TestEnv::Entrada::Colada : TestEnv::Entrada::Digitada);
        QCOMPARE(caixa.text(), texto);
        TestEnv::sai(&caixa);
        QCOMPARE(caixa.text(), fica);
    }
};

QTEST_MAIN(tst_FoneCpf)
#include "tst_FoneCpf.moc"
