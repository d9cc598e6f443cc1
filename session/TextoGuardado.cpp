/*
 * Makes unusual characters in stored text visible and trims plain spaces only; escrito() relies on
 * legivel() for each character.
 */
#include "session/TextoGuardado.h"

#include <QList>
#include <QStringView>

namespace TextoGuardado {

bool legivel(char32_t c)
{
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF && c != 0xAD);
}

QString escrito(const QString &texto)
{
    QString t;
    t.reserve(texto.size());
    // Going through UCS-4 joins surrogate pairs, so U+1F600 comes out as one "<U+1F600>", while
    // "é" stays as it is.
    for (const uint c : QStringView(texto).toUcs4()) {
        if (legivel(c))
            t += QChar(char16_t(c));   // Latin-1: one unit
        else
            t += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    return t;
}

QString aparado(const QString &texto)
{
    qsizetype inicio = 0, fim = texto.size();
    while (inicio < fim && texto.at(inicio) == QLatin1Char(' '))
        ++inicio;
    while (fim > inicio && texto.at(fim - 1) == QLatin1Char(' '))
        --fim;
    return texto.mid(inicio, fim - inicio);
}

} // namespace TextoGuardado
