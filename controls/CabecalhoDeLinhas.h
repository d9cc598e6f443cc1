#pragma once

#include <QHeaderView>

/** The row header of a grid that numbers its rows. Qt lays out every row's
 *  number to size the header, after each read; where the header's font
 *  draws every digit alike (advance, kerning, overhang), a number's size
 *  follows from its count of digits, and each count is laid out once. */
class CabecalhoDeLinhas : public QHeaderView
{
    Q_OBJECT
public:
    explicit CabecalhoDeLinhas(QWidget *parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    mutable QFont mFonte;             // the font and style mPorDigitos was laid out in
    mutable const QStyle *mEstilo = nullptr;
    mutable QList<QSize> mPorDigitos; // by count of digits; empty: not laid out
    mutable int mDigitosIguais = -1;  // -1: the font not looked at yet
};
