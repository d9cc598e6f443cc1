#include "controls/FoneCpf.h"

#include "controls/Funcoes.h"

#include <QLineEdit>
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

} // namespace

QString fone(const QString &texto)
{
    const QString t = texto.trimmed();
    bool ok = false;
    QString d = digitos(t, SeparadoresFone, &ok);
    const int mais = int(t.count(QLatin1Char('+')));
    if (!ok || d.isEmpty() || mais > 1 || (mais == 1 && !t.startsWith(QLatin1Char('+'))))
        return texto;
    // Brazil's country code; a number of another country is kept as typed.
    if (mais == 1) {
        if (!d.startsWith(QLatin1String("55")))
            return texto;
        d.remove(0, 2);
    }
    // A trunk prefix: the number reads the same without its leading zeros.
    while (d.startsWith(QLatin1Char('0')))
        d.remove(0, 1);
    if (d.size() < 8 || d.size() > 11)
        return texto;
    // A mobile has nine digits after the area code, a landline eight.
    const int meio = d.size() % 2 == 1 ? 5 : 4;
    const QString area = d.left(d.size() - meio - 4);
    return QLatin1Char('(') + area + QStringLiteral(")-") + d.mid(area.size(), meio) + QLatin1Char('-') + d.right(4);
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
