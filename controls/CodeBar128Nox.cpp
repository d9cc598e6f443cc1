/*
 * Computes and tests modulo 11 check digits and rewrites names and addresses by small replacement
 * tables. Both digit routines read single digits by position, so short input needs no special
 * case. The text routines work on a copy, one table entry after another, and search on from behind
 * each replacement so that inserted text is not scanned again for the same entry.
 */
#include "controls/CodeBar128Nox.h"

#include "controls/Funcoes.h"

namespace CodeBar128Nox {

namespace {

// Positions count from 1. A position outside the text, or a character that is no digit, counts as
// 0, so a short number adds nothing to a weighted sum.
int digitAt(const QString &s, int position)
{
    if (position < 1 || position > s.size())
        return 0;
    const QChar c = s.at(position - 1);
    return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : 0;
}

struct Particula
{
    const char16_t *busca;
    int substituidos; // its leading blank and the word; the trailing blank stays
};

constexpr Particula particulas[] = {
    {u" DA ", 3}, {u" DE ", 3}, {u" DO ", 3}, {u" DAS ", 4}, {u" DOS ", 4}, {u" E ", 2},
};

struct Abreviatura
{
    const char16_t *abreviatura;
    const char16_t *palavra;
};

constexpr Abreviatura abreviaturas[] = {
    {u"JD.", u"Jardim"},   {u"AV.", u"Avenida"}, {u"CJ.", u"Conjunto"},
    {u"HAB.", u"Habitacional"}, {u"R.", u"Rua"}, {u"TR.", u"Travessa"},
    {u"RD.", u"Rodovia"},  {u"PQ.", u"Parque"},  {u"PÇ.", u"Praça"},
};

} // namespace

QString DigitoEtiqueta(qint64 numero)
{
    // The first two digits carry no weight. For 1234567890 the digits 3 to 0 give 9 + 8 + 35 + 36
    // + 35 + 32 + 27 + 0 = 182; 182 % 11 = 6, so the check digit is 5.
    static constexpr int pesos[] = {3, 2, 7, 6, 5, 4, 3, 2}; // positions 3 to 10
    const QString s = QString::number(numero);
    int soma = 0;
    for (int i = 0; i < 8; ++i)
        soma += digitAt(s, i + 3) * pesos[i];
    int d = 11 - soma % 11;
    // Remainders 1 and 0 give 10 and 11, which do not fit one digit; both become 0.
    if (d >= 10)
        d = 0;
    return s + QString::number(d);
}

bool ValidaRG(const QString &texto)
{
    const QString digitos = SoNumeros(texto);
    const int verificador = digitos.isEmpty() ? 0 : digitAt(digitos, digitos.size());
    const int corpo = digitos.isEmpty() ? 0 : digitos.size() - 1;
    int soma = 0;
    int peso = 2;
    // Weights run 2 to 7 from the right and start over. The body 12345678 sums to 138, 138 % 11 =
    // 6, so 123456785 passes.
    for (int p = corpo; p >= 1; --p) {
        soma += digitAt(digitos, p) * peso;
        peso = peso == 7 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    const int esperado = r > 1 ? 11 - r : 0;
    return esperado == verificador;
}

QString RemoveAcentos(const QString &texto, ConversaoCaixa conversao)
{
    // Upper case comes first because the table lists only capitals: "D'Ávila" becomes "D AVILA",
    // the apostrophe leaving a blank.
    QString s = texto.toUpper();
    static const struct { const char16_t *de; QChar para; } trocas[] = {
        {u"ÁÃÂ", u'A'}, {u"ÉÊ", u'E'}, {u"Í", u'I'}, {u"ÓÕÔ", u'O'},
        {u"Ú", u'U'}, {u"'", u' '}, {u"Ç", u'C'},
    };
    for (const auto &troca : trocas) {
        for (const char16_t *c = troca.de; *c; ++c)
            s.replace(QChar(*c), troca.para);
    }
    return conversao == vbLowerCase ? s.toLower() : s.toUpper();
}

QString RemoveParticulas(const QString &nome, const QString &substituto)
{
    QString s = nome.trimmed();
    for (const Particula &p : particulas) {
        const QString busca = QString::fromUtf16(p.busca);
        // Searching on after the replacement keeps a replacement that itself
        // holds a particle from being replaced again forever.
        qsizetype de = 0;
        qsizetype pos;
        while ((pos = s.indexOf(busca, de, Qt::CaseInsensitive)) >= 0) {
            // The trailing blank stays so that it can open the next match: with an empty
            // replacement "X DE DE Y" loses both particles and becomes "X Y".
            s = s.left(pos) + substituto + s.mid(pos + p.substituidos);
            de = pos + substituto.size();
        }
    }
    return s;
}

QString AbreviaLogradouro(const QString &endereco, bool expandir)
{
    QString s = endereco.trimmed();
    for (const Abreviatura &a : abreviaturas) {
        const QString abreviatura = QString::fromUtf16(a.abreviatura);
        const QString palavra = expandir ? QString::fromUtf16(a.palavra) : QString();
        qsizetype de = 0;
        qsizetype pos;
        while ((pos = s.indexOf(abreviatura, de, Qt::CaseInsensitive)) >= 0) {
            // Only at the start of a word: "DR." or "TR." must not turn into "DRua".
            if (pos > 0 && s.at(pos - 1).isLetterOrNumber()) {
                // In "TR. A" the entry "R." matches at 1, after a letter, and is passed over; the
                // later entry "TR." then matches at 0. Stepping on by one keeps the search from
                // finding the same place again.
                de = pos + 1;
                continue;
            }
            s = s.left(pos) + palavra + s.mid(pos + abreviatura.size());
            de = pos + palavra.size();
        }
    }
    return s;
}

} // namespace CodeBar128Nox
