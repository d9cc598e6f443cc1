/*
 * Compares the whole encoded text, from start symbol through data and check symbol to stop symbol,
 * with the listed codes, after turning its characters back into cp1252 codes.
 */
#include "controls/CodeBar128.h"

#include <QTest>

/** Barcode text of both code sets, compared as the font's cp1252 codes. */
class tst_CodeBar128 : public QObject
{
    Q_OBJECT
private:
    // A character outside ASCII and the table gives -1, which no expected list holds, so the row
    // fails.
    static QList<int> cp1252Codes(const QString &s)
    {
        static const QHash<char16_t, int> high = {
            {0x20AC, 128}, {0x2018, 145}, {0x2019, 146}, {0x201C, 147}, {0x201D, 148},
            {0x2022, 149}, {0x2013, 150}, {0x2014, 151}, {0x02DC, 152},
            {0x0161, 154}, {0x203A, 155}, {0x0153, 156}};
        QList<int> codes;
        for (QChar c : s)
            codes << (c.unicode() < 128 ? c.unicode() : high.value(c.unicode(), -1));
        return codes;
    }

private slots:
    void barcodeText_data()
    {
        QTest::addColumn<char>("set");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("B 123456") << 'B' << "123456" << QList<int>{154, 49, 50, 51, 52, 53, 54, 48, 156};
        QTest::newRow("B empty") << 'B' << "" << QList<int>{154, 33, 156};
        // The symbol values are 10 and 46: 104 + 1*10 + 2*46 = 206 = 2*103, so the check value is
        // 0, which is written as 128.
        QTest::newRow("B check 0 is 128") << 'B' << "*N" << QList<int>{154, 42, 78, 128, 156};
        QTest::newRow("C 1234") << 'C' << "1234" << QList<int>{155, 44, 66, 114, 156};
        // An odd text gains a leading 0: pairs 01 and 23 give 33 and 55, and (105 + 1 + 2*23) mod
        // 103 = 49 gives 81.
        QTest::newRow("C odd 123") << 'C' << "123" << QList<int>{155, 33, 55, 81, 156};
        QTest::newRow("C 0000") << 'C' << "0000" << QList<int>{155, 128, 128, 34, 156};
        QTest::newRow("C 95") << 'C' << "95" << QList<int>{155, 145, 147, 156};
        QTest::newRow("C empty") << 'C' << "" << QList<int>{155, 34, 156};
    }

    void barcodeText()
    {
        QFETCH(char, set);
        QFETCH(QString, text);
        QFETCH(QList<int>, codes);
        const QString out = set == 'B' ? Code128B(text) : Code128C(text);
        QCOMPARE(cp1252Codes(out), codes);
    }
};

QTEST_GUILESS_MAIN(tst_CodeBar128)
#include "tst_CodeBar128.moc"
