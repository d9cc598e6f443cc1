#include "controls/FoneCpf.h"

#include "controls/Funcoes.h"

#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QValidator>

namespace FoneCpf {

namespace {

/** texto without its blanks and separadores: its digits, *ok true, when
 *  nothing else is left; *ok false otherwise. */
QString digitos(const QString &texto, QLatin1StringView separadores, bool *ok)
{
    QString d = texto;
    d.removeIf([&](QChar c) { return c.isSpace() || separadores.contains(c); });
    *ok = d.isEmpty() || SoDigitos(d);
    return d;
}

const QLatin1StringView SeparadoresFone("()-.+");
const QLatin1StringView SeparadoresCpf(".-");

/** Refuses what no number holds; the text is Acceptable once it is in its
 *  stored form, so that QLineEdit applies fixup() when the box is left. */
class Validador : public QValidator
{
public:
    using Forma = QString (*)(const QString &);
    Validador(QLatin1StringView separadores, Forma forma, QObject *pai)
        : QValidator(pai), mSeparadores(separadores), mForma(forma)
    {
    }
    State validate(QString &texto, int &) const override
    {
        bool ok = false;
        digitos(texto, mSeparadores, &ok);
        if (!ok)
            return Invalid;
        return mForma(texto) == texto ? Acceptable : Intermediate;
    }
    void fixup(QString &texto) const override { texto = mForma(texto); }

private:
    QLatin1StringView mSeparadores;
    Forma mForma;
};

bool ddd(QStringView area)
{
    // The area codes Brazil assigns; none ends in 0 (0300, 0500, 0800 and
    // 0900 numbers are not an area and a number).
    static const QSet<int> codigos = [] {
        QSet<int> c;
        for (int a : {11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 24, 27, 28, 31, 32, 33, 34, 35, 37, 38, 41, 42, 43,
                      44, 45, 46, 47, 48, 49, 51, 53, 54, 55, 61, 62, 63, 64, 65, 66, 67, 68, 69, 71, 73, 74, 75, 77,
                      79, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92, 93, 94, 95, 96, 97, 98, 99})
            c.insert(a);
        return c;
    }();
    return area.size() == 2 && codigos.contains(area.toInt());
}

/** Whether numero is a subscriber's number: a landline's eight digits (a
 *  local number never starts with 0 or 1) or a mobile's nine starting with 9. */
bool assinante(QStringView numero)
{
    if (numero.size() == 8)
        return numero.front() >= QLatin1Char('2');
    return numero.size() == 9 && numero.front() == QLatin1Char('9');
}

} // namespace

QString fone(const QString &texto)
{
    QString t = texto.trimmed();
    bool ok = false;
    const QString todos = digitos(t, SeparadoresFone, &ok);
    const int mais = int(t.count(QLatin1Char('+')));
    if (!ok || todos.isEmpty() || mais > 1 || (mais == 1 && !t.startsWith(QLatin1Char('+'))))
        return texto;
    // Before the area code, Brazil's country code, one trunk 0, or both; a
    // number of another country is kept as typed.
    bool prefixo = false;
    if (mais == 1) {
        t = t.mid(1).trimmed();
        if (!t.startsWith(QLatin1String("55")))
            return texto;
        t = t.mid(2).trimmed();
        prefixo = true;
    }
    {
        const qsizetype zero = t.startsWith(QLatin1Char('(')) ? 1 : 0;
        if (t.mid(zero).trimmed().startsWith(QLatin1Char('0'))) {
            t.remove(t.indexOf(QLatin1Char('0')), 1);
            prefixo = true;
        }
    }
    // The groups of digits as written: a first group of two before others
    // is the area code, wherever the count would put it.
    QStringList grupos;
    QString grupo;
    const QString lido = t + QLatin1Char(' ');
    for (const QChar c : lido) {
        if (c.isDigit()) {
            grupo += c;
        } else if (!grupo.isEmpty()) {
            grupos << grupo;
            grupo.clear();
        }
    }
    const QString d = grupos.join(QString());
    QString area;
    QString numero;
    if (grupos.size() > 1 && grupos.first().size() == 2) {
        area = grupos.first();
        numero = d.mid(2);
    } else if (d.size() == 10 || d.size() == 11) {
        area = d.left(2);
        numero = d.mid(2);
    } else if (!prefixo) {
        numero = d;
    }
    if ((!area.isEmpty() && !ddd(area)) || (area.isEmpty() && prefixo) || !assinante(numero))
        return texto;
    return QLatin1Char('(') + area + QStringLiteral(")-") + numero.left(numero.size() - 4) + QLatin1Char('-')
           + numero.right(4);
}

QString cpf(const QString &texto)
{
    bool ok = false;
    const QString d = digitos(texto, SeparadoresCpf, &ok);
    return ok && d.size() == 11 ? d : texto;
}

void caixaFone(QLineEdit *caixa)
{
    caixa->setValidator(new Validador(SeparadoresFone, &fone, caixa));
}

void caixaCpf(QLineEdit *caixa)
{
    caixa->setValidator(new Validador(SeparadoresCpf, &cpf, caixa));
}

} // namespace FoneCpf
