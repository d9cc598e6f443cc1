#include "controls/CabecalhoDeLinhas.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>

namespace {

/** Whether every number of n digits in fonte is laid out as wide: each
 *  digit has the same advance, no pair of digits a kerning of its own, and
 *  the ink a first or a last digit puts past its advance (a hinted glyph's,
 *  which Qt adds to a text's size) is the same for every digit. Asked once
 *  for each font of the program. */
bool DigitosIguais(const QFont &fonte)
{
    static QHash<QString, bool> vistos;
    const QString chave = fonte.key();
    if (const auto visto = vistos.constFind(chave); visto != vistos.cend())
        return *visto;
    // Unrounded: Qt adds a text's advances unrounded, in 64ths of a pixel.
    const QFontMetricsF medidas(fonte);
    const qreal largura = medidas.horizontalAdvance(QStringLiteral("0"));
    const qreal umDigito = medidas.size(0, QStringLiteral("0")).width();
    const qreal doisDigitos = medidas.size(0, QStringLiteral("00")).width();
    bool iguais = largura > 0;
    for (char16_t a = u'0'; iguais && a <= u'9'; ++a) {
        iguais = medidas.horizontalAdvance(QString(QChar(a))) == largura
                 && medidas.size(0, QString(QChar(a))).width() == umDigito;
        for (char16_t b = u'0'; iguais && b <= u'9'; ++b) {
            const QString par = QString(QChar(a)) + QChar(b);
            // The pairs' sizes alike hold every digit's overhang on either
            // side alike, whatever a lone digit's is.
            iguais = medidas.horizontalAdvance(par) == 2 * largura && medidas.size(0, par).width() == doisDigitos;
        }
    }
    vistos.insert(chave, iguais);
    return iguais;
}

} // namespace

CabecalhoDeLinhas::CabecalhoDeLinhas(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
}

QSize CabecalhoDeLinhas::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel *modelo = model();
    if (!modelo)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // Only a bare number, drawn in the header's own font, is sized by its
    // digits; anything else a model gives a section is laid out as Qt does.
    const QString texto = modelo->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const bool numero = !texto.isEmpty() && texto.size() < 20 &&
                        std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!numero || isSortIndicatorShown() || modelo->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid() ||
        modelo->headerData(logicalIndex, orientation(), Qt::FontRole).isValid() ||
        modelo->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // The font and style are looked at on each call: Qt sizes the header
    // anew for a new one before the header itself hears of it.
    if (font() != mFonte || style() != mEstilo) {
        mFonte = font();
        mEstilo = style();
        mPorDigitos.clear();
        mDigitosIguais = -1;
    }
    if (mDigitosIguais < 0) {
        // A section may be sized in the bold face of the font (Qt does so
        // for one it highlights).
        QFont negrito = font();
        negrito.setBold(true);
        mDigitosIguais = DigitosIguais(font()) && DigitosIguais(negrito) ? 1 : 0;
    }
    if (mDigitosIguais == 0)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    if (mPorDigitos.size() <= texto.size())
        mPorDigitos.resize(texto.size() + 1);
    QSize &tamanho = mPorDigitos[texto.size()];
    if (!tamanho.isValid())
        tamanho = QHeaderView::sectionSizeFromContents(logicalIndex);
    return tamanho;
}
