/*
 * Checks that CabecalhoDeLinhas gives a row header section the size QHeaderView would give it,
 * while laying out far fewer of them. A small subclass exposes both sizings on one object, and a
 * model with pluggable headers feeds it numbers, mixed text, fonts and size hints. One test
 * compares the two over a table of cases, one changes the font after a size was asked for, and one
 * counts layouts through a style proxy.
 */
#include "controls/CabecalhoDeLinhas.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <functional>

/** The row header sizes every section as Qt's own header does, whatever the
 *  font, the count of rows or what the model gives its sections. */
class tst_CabecalhoDeLinhas : public QObject
{
    Q_OBJECT

private slots:
    void comoOdoQt_data();
    void comoOdoQt();
    void fonteNova();
    void umaVezPorDigitos();
};

namespace {

/** Qt's own sizing of a section, beside ours. */
class Aberto : public CabecalhoDeLinhas
{
public:
    using CabecalhoDeLinhas::CabecalhoDeLinhas;
    QSize nosso(int i) const { return sectionSizeFromContents(i); }
    // The qualified name skips the virtual override, so Qt's answer comes from the same object,
    // with the same font, style and model.
    QSize doQt(int i) const { return QHeaderView::sectionSizeFromContents(i); }
};

/** Rows numbered as the grids number them, or with the given headers. */
class Linhas : public QStandardItemModel
{
public:
    // An empty cabecalho is allowed: headerData then falls back to the numbering of
    // QStandardItemModel.
    Linhas(int linhas, std::function<QVariant(int, int)> cabecalho)
        : QStandardItemModel(linhas, 2), mCabecalho(std::move(cabecalho))
    {
    }
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override
    {
        if (o == Qt::Vertical && mCabecalho)
            return mCabecalho(secao, papel);
        return QStandardItemModel::headerData(secao, o, papel);
    }

private:
    std::function<QVariant(int, int)> mCabecalho;
};

// Section 0 reads 1. The other roles get an invalid QVariant, which leaves font and size to the
// header.
QVariant numerada(int secao, int papel)
{
    return papel == Qt::DisplayRole ? QVariant(secao + 1) : QVariant();
}

} // namespace

void tst_CabecalhoDeLinhas::comoOdoQt_data()
{
    QTest::addColumn<QString>("familia");
    QTest::addColumn<int>("pontos");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<bool>("indicador");
    QTest::addColumn<std::function<QVariant(int, int)>>("cabecalho");
    // Despite the name, the font is 6 points larger rather than bold, for sections 3, 10, 17 and
    // so on. A size kept per digit count would be wrong for these.
    const auto negrito = [](int secao, int papel) {
        if (papel == Qt::FontRole && secao % 7 == 3) {
            QFont f = QApplication::font();
            f.setPointSize(f.pointSize() + 6);
            return QVariant(f);
        }
        return numerada(secao, papel);
    };
    // Section 10 reads 11 and section 1 reads 2a: equal in length but not both digits, so length
    // alone cannot settle the width.
    const auto letras = [](int secao, int papel) {
        return papel == Qt::DisplayRole ? QVariant(QString::number(secao + 1) + (secao % 2 ? QStringLiteral("a") : QString())) : QVariant();
    };
    const auto tamanho = [](int secao, int papel) {
        return papel == Qt::SizeHintRole && secao == 5 ? QVariant(QSize(90, 40)) : numerada(secao, papel);
    };
    const QString padrao = QApplication::font().family();
    // A pontos of 0 keeps the default size. The function is wrapped explicitly because the type
    // streamed into a row must match the type of its column.
    QTest::newRow("numbers") << padrao << 0 << 100 << false << std::function<QVariant(int, int)>(numerada);
    QTest::newRow("many rows") << padrao << 0 << 12000 << false << std::function<QVariant(int, int)>(numerada);
    QTest::newRow("large font") << padrao << 24 << 150 << false << std::function<QVariant(int, int)>(numerada);
    QTest::newRow("sort indicator") << padrao << 0 << 100 << true << std::function<QVariant(int, int)>(numerada);
    QTest::newRow("a font of its own") << padrao << 0 << 100 << false << std::function<QVariant(int, int)>(negrito);
    QTest::newRow("not only digits") << padrao << 0 << 100 << false << std::function<QVariant(int, int)>(letras);
    QTest::newRow("a size of its own") << padrao << 0 << 100 << false << std::function<QVariant(int, int)>(tamanho);
    QTest::newRow("the model's own numbers") << padrao << 0 << 100 << false << std::function<QVariant(int, int)>();
    // Every family the machine has: one whose digits differ in width takes Qt's way.
    for (const QString &familia : QFontDatabase::families())
        QTest::newRow(qPrintable(QStringLiteral("family ") + familia))
            << familia << 0 << 120 << false << std::function<QVariant(int, int)>(numerada);
}

void tst_CabecalhoDeLinhas::comoOdoQt()
{
    QFETCH(QString, familia);
    QFETCH(int, pontos);
    QFETCH(int, linhas);
    QFETCH(bool, indicador);
    QFETCH(std::function<QVariant(int, int)>, cabecalho);
    // Declared before the views so that it is destroyed after them.
    Linhas modelo(linhas, cabecalho);
    QTableView grade;
    auto *cabecalhoDeLinhas = new Aberto(&grade);
    grade.setVerticalHeader(cabecalhoDeLinhas);
    grade.setModel(&modelo);
    QFont fonte(familia);
    if (pontos > 0)
        fonte.setPointSize(pontos);
    cabecalhoDeLinhas->setFont(fonte);
    cabecalhoDeLinhas->setSortIndicatorShown(indicador);
    QTableView outra;
    // QHeaderView::sizeHint calls the virtual sectionSizeFromContents, so asking the Aberto for
    // Qt's hint would still go through the override. A plain header in a table of its own gives
    // the independent answer.
    auto *doQt = new QHeaderView(Qt::Vertical, &outra);
    outra.setVerticalHeader(doQt);
    outra.setModel(&modelo);
    doQt->setFont(fonte);
    doQt->setSortIndicatorShown(indicador);
    for (int i = 0; i < linhas; ++i)
        QCOMPARE(cabecalhoDeLinhas->nosso(i), cabecalhoDeLinhas->doQt(i));
    QCOMPARE(cabecalhoDeLinhas->sizeHint(), doQt->sizeHint());
}

void tst_CabecalhoDeLinhas::fonteNova()
{
    // A size kept for the old font would leave the numbers cut.
    Linhas modelo(1500, numerada);
    QTableView grade;
    auto *cabecalho = new Aberto(&grade);
    grade.setVerticalHeader(cabecalho);
    grade.setModel(&modelo);
    // Row 1201 is sized once before the font changes, so that a size kept from the old font would
    // show up below.
    const QSize antes = cabecalho->nosso(1200);
    QFont grande = cabecalho->font();
    grande.setPointSize(grande.pointSize() * 3);
    cabecalho->setFont(grande);
    QCOMPARE(cabecalho->nosso(1200), cabecalho->doQt(1200));
    // The two sizes would also agree if the new font had no effect, hence the check that the
    // section really grew.
    QVERIFY(cabecalho->nosso(1200).width() > antes.width());
}

void tst_CabecalhoDeLinhas::umaVezPorDigitos()
{
    // The point of the header: a hundred rows' numbers are laid out three times.
    struct Contada : QProxyStyle
    {
        mutable int secoes = 0;
        QSize sizeFromContents(ContentsType tipo, const QStyleOption *opcao, const QSize &tamanho,
                               const QWidget *w) const override
        {
            if (tipo == CT_HeaderSection)
                ++secoes;
            return QProxyStyle::sizeFromContents(tipo, opcao, tamanho, w);
        }
    };
    QFont negrito = QApplication::font();
    negrito.setBold(true);
    // One size per digit count holds only when the ten digits are equally wide, so the count below
    // is checked only where that is true in both the normal and the bold weight.
    for (const QFont &fonte : {QApplication::font(), negrito}) {
        const QFontMetricsF medidas(fonte);
        for (char c : QByteArrayLiteral("0123456789"))
            if (medidas.horizontalAdvance(QString(QLatin1Char(c))) != medidas.horizontalAdvance(QStringLiteral("0"))
                || medidas.size(0, QString(QLatin1Char(c))).width() != medidas.size(0, QStringLiteral("0")).width())
                QSKIP("this machine's default font has digits of different widths");
    }
    Linhas modelo(100, numerada);
    QTableView grade;
    auto *cabecalho = new Aberto(&grade);
    Contada estilo;
    cabecalho->setStyle(&estilo);
    grade.setVerticalHeader(cabecalho);
    grade.setModel(&modelo);
    cabecalho->sizeHint();
    // doQt is left out here: it would pass through the same style and raise the count.
    for (int i = 0; i < 100; ++i)
        cabecalho->nosso(i);
    // Rows 1 to 9, 10 to 99 and 100 have one, two and three digits: one layout for each length,
    // shared by sizeHint and the loop.
    QCOMPARE(estilo.secoes, 3);
}

QTEST_MAIN(tst_CabecalhoDeLinhas)
#include "tst_CabecalhoDeLinhas.moc"
