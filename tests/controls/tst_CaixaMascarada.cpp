#include "controls/CaixaMascarada.h"

#include <QLineEdit>
#include <QTest>

/** The masked boxes as a user meets them: clicked anywhere while empty,
 *  what he types fills the mask from its start; a box with a value keeps
 *  the cursor where he clicked. */
class tst_CaixaMascarada : public QObject
{
    Q_OBJECT
private slots:
    void cliqueNaCaixaVazia_data()
    {
        QTest::addColumn<QByteArray>("mascara");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("texto");
        QTest::newRow("date") << QByteArray(CaixaMascarada::Data) << "12031958" << "12/03/1958";
        QTest::newRow("date and time") << QByteArray(CaixaMascarada::DataHora) << "120319580810"
                                       << "12/03/1958 08:10";
        QTest::newRow("postal code") << QByteArray(CaixaMascarada::CEP) << "59000123" << "59.000-123";
    }
    void cliqueNaCaixaVazia()
    {
        QFETCH(QByteArray, mascara);
        QFETCH(QString, digitado);
        QFETCH(QString, texto);
        QWidget janela;
        QLineEdit *caixa = CaixaMascarada::nova(&janela, QStringLiteral("mskData"), mascara.constData());
        caixa->resize(300, caixa->sizeHint().height());
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        for (const int x : {caixa->width() / 2, caixa->width() - 4}) {
            QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(x, caixa->height() / 2));
            QCOMPARE(caixa->cursorPosition(), 0);
        }
        QTest::keyClicks(caixa, digitado);
        QCOMPARE(caixa->text(), texto);
        QCOMPARE(CaixaMascarada::valor(caixa), texto);

        // With a value the click places the cursor.
        QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(caixa->width() - 4, caixa->height() / 2));
        QCOMPARE(caixa->cursorPosition(), texto.size());
    }
};

QTEST_MAIN(tst_CaixaMascarada)
#include "tst_CaixaMascarada.moc"
