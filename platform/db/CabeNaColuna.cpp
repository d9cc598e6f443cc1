/*
 * Tests whether a value fits a database column and converts it to the form handed on for that
 * column, or fills a Recusa with the reason it does not. ajusta first turns a missing value into
 * an empty QVariant, then goes by the column's storage to unidades, real, logico or texto. Exact
 * numbers are carried as a whole count of units, the value times ten to the column's places, so
 * limits are compared without rounding. Numbers typed as text are first checked for two possible
 * readings, then rewritten with a plain decimal point. On a refusal the output argument is left as
 * it was, and Recusa::texto words the reason for the user.
 */
#include "platform/db/CabeNaColuna.h"
#include "platform/db/DbInternal.h"
#include "platform/db/TipoDoValor.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace CabeNaColuna {

namespace {

// A storage other than the 16 and 32 bit ones gets the 64 bit limit, so the range means something
// only for the integer storages.
qint64 maximoDaGuarda(Guarda g)
{
    switch (g) {
    case Guarda::Inteiro16: return std::numeric_limits<qint16>::max();
    case Guarda::Inteiro32: return std::numeric_limits<qint32>::max();
    default: return std::numeric_limits<qint64>::max();
    }
}

// The greatest number of units the column takes: what its storage holds,
// and no more digits than it declares. The engine checks only the storage.
qint64 maximoDe(const Coluna &c)
{
    const qint64 guarda = maximoDaGuarda(c.guarda);
    // Ten to the 19th does not fit in a qint64, so from 19 digits on, as with no declared
    // precision, the storage alone sets the limit.
    if (c.digitos <= 0 || c.digitos >= 19)
        return guarda;
    qint64 declarado = 1;
    for (int k = 0; k < c.digitos; ++k)
        declarado *= 10;
    // With 16 bit storage, 4 digits give 9999, while 5 digits give 32767, because 99999 is more
    // than the storage holds.
    return std::min(guarda, declarado - 1);
}

// The least: the storage's, one below its greatest negated; a declared
// precision holds as many digits either side of zero.
qint64 minimoDe(const Coluna &c)
{
    const qint64 maximo = maximoDe(c);
    // When the storage is the limit the range has one more value below zero: -32768 for 16 bits,
    // but -9999 when 4 digits are declared.
    return maximo == maximoDaGuarda(c.guarda) ? -maximo - 1 : -maximo;
}

// Returns false so that a caller can refuse in a single return. It sets only the reason and the
// value; the details that texto() needs for some reasons (casas, minimo, maximo, milhar,
// caracteres) must be filled in by the caller.
bool recusa(Recusa *r, Recusa::Motivo motivo, const QString &valor)
{
    r->motivo = motivo;
    r->valor = valor;
    return false;
}

bool foraDoIntervalo(Recusa *r, const QString &valor, const Coluna &c)
{
    // The limits are counted in units, so they are written back with the column's places: 4 digits
    // with 2 places give "-99.99" and "99.99".
    r->minimo = emUnidades(minimoDe(c), c.casas);
    r->maximo = emUnidades(maximoDe(c), c.casas);
    return recusa(r, Recusa::ForaDoIntervalo, valor);
}

bool ehTexto(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

} // namespace

QString Recusa::texto() const
{
    switch (motivo) {
    case NaoENumero:
        return QStringLiteral("\"%1\" não é um número.").arg(valor);
    case Ambiguo:
        return QStringLiteral("\"%1\" pode ser lido de dois modos, %2 ou %3: escreva-o sem o zero à esquerda.")
            .arg(valor, milhar, decimal);
    case NaoEInteiro:
        return QStringLiteral("\"%1\" não é um número inteiro.").arg(valor);
    case CasasDemais:
        return QStringLiteral("\"%1\" tem mais de %2 casas decimais.").arg(valor).arg(casas);
    case ForaDoIntervalo: {
        // The range as the user writes numbers, with a decimal comma.
        const QString faixa = QStringLiteral("fora do intervalo aceito, de %1 a %2.")
                                  .arg(QString(minimo).replace(QLatin1Char('.'), QLatin1Char(',')),
                                       QString(maximo).replace(QLatin1Char('.'), QLatin1Char(',')));
        // The value is empty when the refusal comes from the foraDoIntervalo that takes only a
        // column; the sentence is then just the range.
        return valor.isEmpty() ? faixa : QStringLiteral("%1 está %2").arg(valor, faixa);
    }
    case NaoELogico:
        return QStringLiteral("\"%1\" não é sim nem não.").arg(valor);
    case TextoLongo:
        return QStringLiteral("o texto \"%1\" tem %2 caracteres, e ali cabem no máximo %3.")
            .arg(valor)
            .arg(caracteres)
            .arg(cabem);
    case Nenhum:
        break;
    }
    return {};
}

// Qt 6's QVariant::isNull() is false for a null text, bytes or date held in
// a QVariant; an invalid time or moment has no value either.
bool nulo(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(v.constData())->isValid();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(v.constData())->isValid();
    default:
        return false;
    }
}

namespace {

// Accepts only the ASCII digits, not those of other scripts, and refuses an empty text; the
// callers rely on both.
bool soDigitos(QStringView t)
{
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Points grouping thousands with no comma, as a Brazilian types a whole
// number ("1.000", "250.000", "1.000.000"): a first group of one to three
// digits that does not start with 0 ("0.125" is a fraction), then groups
// of exactly three.
bool milharesSemVirgula(const QList<QStringView> &grupos)
{
    if (grupos.size() < 2)
        return false;
    const QStringView primeiro = grupos.first();
    if (!soDigitos(primeiro) || primeiro.size() > 3 || primeiro.startsWith(u'0'))
        return false;
    return std::all_of(grupos.begin() + 1, grupos.end(),
                       [](QStringView g) { return g.size() == 3 && soDigitos(g); });
}

} // namespace

// Rewrites a typed number as an optional minus, digits and a decimal point. A comma settles that
// points group thousands; without one, the points are tried as thousands, then an ambiguous text
// is refused, and last a point is taken as decimal. So "1.234,50" gives "1234.50", "1.000" gives
// "1000" and "12.5" stays "12.5". The order matters: "1.000" would otherwise end as one. numero is
// written only on success.
bool numeroEscrito(const QString &texto, QString *numero)
{
    QStringView t = QStringView(texto).trimmed();
    const bool negativo = t.startsWith(u'-');
    if (negativo || t.startsWith(u'+'))
        t = t.mid(1);
    QStringView inteira = t;
    QStringView decimais;
    QString digitos;
    if (const qsizetype virgula = t.indexOf(u','); virgula >= 0) {
        inteira = t.left(virgula);
        decimais = t.mid(virgula + 1);
        // Before the comma, points only between groups of three digits.
        const QList<QStringView> grupos = inteira.split(u'.');
        for (qsizetype g = 0; g < grupos.size(); ++g) {
            const QStringView grupo = grupos.at(g);
            // A single group may have any length, so "1234,5" passes, but once there are points
            // the first group is held to three digits: "1234.567,8" is refused.
            if (!soDigitos(grupo) || (g > 0 && grupo.size() != 3) || (grupos.size() > 1 && g == 0 && grupo.size() > 3))
                return false;
            digitos += grupo;
        }
    } else if (const QList<QStringView> grupos = t.split(u'.'); milharesSemVirgula(grupos)) {
        for (const QStringView grupo : grupos)
            digitos += grupo;
    } else if (numeroAmbiguo(texto, nullptr, nullptr)) {
        return false;
    } else {
        if (const qsizetype ponto = t.indexOf(u'.'); ponto >= 0) {
            inteira = t.left(ponto);
            decimais = t.mid(ponto + 1);
        }
        if (!soDigitos(inteira))
            return false;
        digitos = inteira.toString();
    }
    // The whole part is shorter than the text only when a separator was found, and then digits
    // must follow it: "12," and "12." are refused. The thousands branch leaves inteira equal to t,
    // so it skips this test.
    if (inteira.size() < t.size() && !soDigitos(decimais))
        return false;
    *numero = (negativo ? QStringLiteral("-") : QString()) + digitos;
    if (!decimais.isEmpty())
        *numero += QLatin1Char('.') + decimais.toString();
    return true;
}

// Tells whether a text has two readings and writes both as the user would type them: "01.500"
// gives "1500" and "1,5", "00.050" gives "50" and "0,05". Either pointer may be null when only the
// answer is wanted. Nothing is written when it returns false.
bool numeroAmbiguo(const QString &texto, QString *milhar, QString *decimal)
{
    QStringView t = QStringView(texto).trimmed();
    const bool negativo = t.startsWith(u'-');
    if (negativo || t.startsWith(u'+'))
        t = t.mid(1);
    // A leading zero before a point and three digits could be either:
    // "01.000" a thousand typed with a zero before it, or one.
    const QList<QStringView> grupos = t.split(u'.');
    // At least two digits are needed before the point, so "0.125" is not ambiguous and stays a
    // fraction.
    if (grupos.size() != 2 || grupos.first().size() < 2 || !grupos.first().startsWith(u'0')
        || grupos.last().size() != 3 || !soDigitos(grupos.first()) || !soDigitos(grupos.last()))
        return false;
    const QString sinal = negativo ? QStringLiteral("-") : QString();
    QString inteira = grupos.first().toString();
    while (inteira.size() > 1 && inteira.startsWith(QLatin1Char('0')))
        inteira.remove(0, 1);
    QString casas = grupos.last().toString();
    while (casas.endsWith(QLatin1Char('0')))
        casas.chop(1);
    if (milhar) {
        QString n = inteira + grupos.last().toString();
        while (n.size() > 1 && n.startsWith(QLatin1Char('0')))
            n.remove(0, 1);
        *milhar = sinal + n;
    }
    if (decimal)
        *decimal = sinal + inteira + (casas.isEmpty() ? QString() : QLatin1Char(',') + casas);
    return true;
}

// Blank text counts as no value for a number or a logical column, but in a text column it is a
// value of its own and is kept.
bool semValor(const QVariant &v, Guarda guarda)
{
    return nulo(v) || (guarda != Guarda::Texto && ehTexto(v) && v.toString().trimmed().isEmpty());
}

Recusa foraDoIntervalo(const Coluna &c)
{
    Recusa r;
    foraDoIntervalo(&r, QString(), c);
    return r;
}

QString valorRecusadoPara(const QString &campo, const QString &porque)
{
    return QStringLiteral("Valor recusado para %1: %2").arg(campo, porque);
}

QString emUnidades(qint64 n, int casas)
{
    QString t = QString::number(n);
    if (casas <= 0)
        return t;
    // The sign is taken off the text, not the number, because the lowest qint64 has no positive
    // counterpart.
    const bool negativo = n < 0;
    if (negativo)
        t.remove(0, 1);
    // Padding to one digit more than the places keeps a zero before the point: 5 units with 2
    // places become "005", then "0.05".
    t = t.rightJustified(casas + 1, QLatin1Char('0'));
    t.insert(t.size() - casas, QLatin1Char('.'));
    return negativo ? QLatin1Char('-') + t : t;
}

namespace {

// The units of numero, a number as the program writes it (a sign, digits, a
// point before the places); exact, so no more places than the column keeps.
// texto is what was given, for a refusal.
bool unidadesDoNumero(QString numero, const QString &texto, const Coluna &c, qint64 *unidades, Recusa *r)
{
    const int casas = qMax(c.casas, 0);
    const QString limpo = texto.trimmed();
    const bool negativo = numero.startsWith(QLatin1Char('-'));
    if (negativo)
        numero.remove(0, 1);
    const qsizetype ponto = numero.indexOf(QLatin1Char('.'));
    QString decimais = ponto < 0 ? QString() : numero.mid(ponto + 1);
    // Zeros at the end add nothing, so they do not count against the places: "1,500" arrives as
    // "1.500" and fits a column of 2 places as 150 units.
    while (decimais.endsWith(QLatin1Char('0')))
        decimais.chop(1);
    if (decimais.size() > casas) {
        r->casas = casas;
        return recusa(r, casas == 0 ? Recusa::NaoEInteiro : Recusa::CasasDemais, texto);
    }
    // The magnitude, checked before each step, up to the most negative
    // number the column takes.
    const quint64 limite = negativo ? quint64(-(minimoDe(c) + 1)) + 1 : quint64(maximoDe(c));
    // The places are filled with zeros so that the digits read straight as units: "12.5" with 2
    // places becomes "1250".
    const QString digitos = numero.left(ponto < 0 ? numero.size() : ponto) + decimais.leftJustified(casas, QLatin1Char('0'));
    quint64 magnitude = 0;
    for (const QChar d : digitos) {
        const quint64 digito = quint64(d.digitValue());
        // The test is done before multiplying, so magnitude cannot overflow. With a limit of 32767
        // and magnitude 3276, a 7 passes (32760 / 10 is 3276) and an 8 is refused (32759 / 10 is
        // 3275). The limit is at least 9, so subtracting a digit does not wrap.
        if (magnitude > (limite - digito) / 10)
            return foraDoIntervalo(r, limpo, c);
        magnitude = magnitude * 10 + digito;
    }
    *unidades = negativo ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

// The units of a number written in a text (numeroEscrito).
bool unidadesDoTexto(const QString &texto, const Coluna &c, qint64 *unidades, Recusa *r)
{
    QString numero;
    // Asked before numeroEscrito, which refuses the same texts without saying why; here the
    // refusal carries both readings.
    if (numeroAmbiguo(texto, &r->milhar, &r->decimal))
        return recusa(r, Recusa::Ambiguo, texto);
    if (!numeroEscrito(texto, &numero))
        return recusa(r, Recusa::NaoENumero, texto);
    return unidadesDoNumero(numero, texto, c, unidades, r);
}

} // namespace

// Gives the value as a count of the column's units, so 12.34 with 2 places is 1234. Texts must be
// exact, real numbers are rounded to the places, and integers are scaled up. unidades is written
// only when the result lies within the column's range.
bool unidades(const QVariant &v, const Coluna &c, qint64 *unidades, Recusa *r)
{
    const qint64 maximo = maximoDe(c);
    const qint64 minimo = minimoDe(c);
    const int casas = qMax(c.casas, 0);
    if (ehTexto(v))
        return unidadesDoTexto(v.toString(), c, unidades, r);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        const QString comoValor = QString::number(d, 'f', casas);
        if (!std::isfinite(d))
            return foraDoIntervalo(r, comoValor, c);
        // The number as it is written (the shortest text that reads back
        // as it), rounded half away from zero at the places kept, as the
        // engine rounds a real number: 0.285 is 0.29, though the double
        // nearest to it is a little less.
        char escrito[400];
        // A float is written by its own overload: widened to double first, 0.1f would come out as
        // 0.10000000149011612 instead of 0.1.
        const std::to_chars_result fim = v.typeId() == QMetaType::Float
            ? std::to_chars(escrito, escrito + sizeof escrito, v.value<float>(), std::chars_format::fixed)
            : std::to_chars(escrito, escrito + sizeof escrito, d, std::chars_format::fixed);
        if (fim.ec != std::errc())
            return foraDoIntervalo(r, comoValor, c);
        QString texto = QString::fromLatin1(escrito, fim.ptr - escrito);
        // The sign is read from the text because the units may be 0 after the cut: -0.006 with 2
        // places is cut to "-0.00" and must still go to -1 unit.
        const bool negativo = texto.startsWith(QLatin1Char('-'));
        const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
        bool sobe = false;
        // The first digit dropped decides the rounding: "0.285" with 2 places is cut to "0.28", or
        // 28 units, and the 5 raises it to 29. Cutting first also keeps unidadesDoNumero from
        // refusing the extra places.
        if (ponto >= 0 && texto.size() - ponto - 1 > casas) {
            sobe = texto.at(ponto + 1 + casas) >= QLatin1Char('5');
            texto.truncate(casas == 0 ? ponto : ponto + 1 + casas);
        }
        // Written by the program, so a point is its decimal point: 1.234 is
        // never read as a thousand.
        qint64 u = 0;
        if (!unidadesDoNumero(texto, texto, c, &u, r)) {
            // The refusal would otherwise show the cut text instead of the value at the column's
            // places.
            r->valor = comoValor;
            return false;
        }
        if (sobe) {
            // The cut number may fit while the rounded one does not: 32767.5 in a 16 bit column
            // without places passes as 32767 and is refused here.
            if (negativo ? u == minimo : u == maximo)
                return foraDoIntervalo(r, comoValor, c);
            u += negativo ? -1 : 1;
        }
        *unidades = u;
        return true;
    }
    if (!TipoDoValor::inteiro(v.typeId()))
        return recusa(r, Recusa::NaoENumero, v.toString());
    // An unsigned number above the qint64 maximum would turn negative in toLongLong, so it is
    // refused before the conversion.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return foraDoIntervalo(r, v.toString(), c);
    }
    qint64 n = v.toLongLong();
    for (int k = 0; k < casas; ++k) {
        // Checked before each multiplication, since signed overflow is undefined. An integer 12 in
        // a column of 2 places becomes 120, then 1200 units.
        if (n > std::numeric_limits<qint64>::max() / 10 || n < std::numeric_limits<qint64>::min() / 10)
            return foraDoIntervalo(r, v.toString(), c);
        n *= 10;
    }
    if (n > maximo || n < minimo)
        return foraDoIntervalo(r, v.toString(), c);
    *unidades = n;
    return true;
}

bool real(const QVariant &v, const Coluna &c, double *real, Recusa *r)
{
    bool ok = false;
    double d = 0;
    if (QString numero; !ehTexto(v))
        d = v.toDouble(&ok);
    else if (numeroAmbiguo(v.toString(), &r->milhar, &r->decimal))
        return recusa(r, Recusa::Ambiguo, v.toString());
    else if (numeroEscrito(v.toString(), &numero))
        d = QLocale::c().toDouble(numero, &ok);
    // ok is still false when numeroEscrito refused the text, so this one test covers that, a
    // failed conversion, and infinity or NaN.
    if (!ok || !std::isfinite(d))
        return recusa(r, Recusa::NaoENumero, v.toString());
    // Only the size is checked against a 32 bit real; digits it cannot hold are no reason to
    // refuse.
    if (c.guarda == Guarda::Real32 && std::abs(d) > double(std::numeric_limits<float>::max())) {
        r->minimo = QString::number(-double(std::numeric_limits<float>::max()));
        r->maximo = QString::number(double(std::numeric_limits<float>::max()));
        return recusa(r, Recusa::ForaDoIntervalo, v.toString());
    }
    *real = d;
    return true;
}

// Takes a bool as it is, another non-text value as true when it is not zero, and a text by its
// words in any letter case, then as a whole number. A text such as "1.5" is refused, although the
// number 1.5 is true.
bool logico(const QVariant &v, bool *logico, Recusa *r)
{
    if (v.typeId() == QMetaType::Bool) {
        *logico = v.toBool();
        return true;
    }
    if (!ehTexto(v)) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return recusa(r, Recusa::NaoELogico, v.toString());
        *logico = d != 0;
        return true;
    }
    const QString t = v.toString().trimmed().toLower();
    static const QStringList sim{QStringLiteral("s"), QStringLiteral("sim"), QStringLiteral("t"),
                                 QStringLiteral("true"), QStringLiteral("v"), QStringLiteral("verdadeiro")};
    static const QStringList nao{QStringLiteral("n"), QStringLiteral("não"), QStringLiteral("nao"),
                                 QStringLiteral("f"), QStringLiteral("false"), QStringLiteral("falso")};
    if (sim.contains(t)) {
        *logico = true;
        return true;
    }
    if (nao.contains(t)) {
        *logico = false;
        return true;
    }
    // A number written in a text, as a check box stores one (-1 too).
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok) {
        *logico = n != 0;
        return true;
    }
    return recusa(r, Recusa::NaoELogico, v.toString());
}

bool texto(const QString &s, const Coluna &c, QString *texto, Recusa *r)
{
    const qsizetype cabem = c.caracteres;
    qsizetype caracteres = 0;
    qsizetype ate = s.size(); // UTF-16 units of the first cabem characters
    for (qsizetype k = 0; k < s.size(); ++k) {
        // A low surrogate is the second half of a character already counted, so a pair counts as
        // one and the cut does not fall inside it.
        if (!s.at(k).isLowSurrogate() && ++caracteres == cabem + 1)
            ate = k;
    }
    if (cabem <= 0 || caracteres <= cabem) {
        *texto = s;
        return true;
    }
    const QStringView alem = QStringView(s).mid(ate);
    // Only spaces may be dropped past the limit. With room for 3, "abc  " is stored as "abc",
    // while "abcd" is refused with the counts 4 and 3.
    for (const QChar ch : alem) {
        if (ch != QLatin1Char(' ')) {
            r->caracteres = int(caracteres);
            r->cabem = int(cabem);
            return recusa(r, Recusa::TextoLongo, s);
        }
    }
    *texto = s.left(ate);
    return true;
}

bool ajusta(const QVariant &v, const Coluna &c, QVariant *ajustado, Recusa *r)
{
    // Comes before the conversions, which would refuse a blank text as not a number or not a
    // logical value.
    if (semValor(v, c.guarda)) {
        *ajustado = QVariant();
        return true;
    }
    switch (c.guarda) {
    case Guarda::Inteiro16:
    case Guarda::Inteiro32:
    case Guarda::Inteiro64: {
        // The type handed back depends on the units: without places an integer, with 2 places 1234
        // becomes the double 12.34, and 9007199254740993, past 2^53, becomes the text
        // "90071992547409.93" so that no digit is lost.
        qint64 u = 0;
        if (!unidades(v, c, &u, r))
            return false;
        // A double holds every whole number up to 2^53 exactly, and the
        // nearest to a number of places of one.
        if (c.casas <= 0)
            *ajustado = QVariant(qlonglong(u));
        else if (u <= (qint64(1) << 53) && u >= -(qint64(1) << 53))
            *ajustado = QVariant(double(u) / std::pow(10.0, c.casas));
        else
            *ajustado = QVariant(emUnidades(u, c.casas));
        return true;
    }
    case Guarda::Real32:
    case Guarda::Real64: {
        double d = 0;
        if (!real(v, c, &d, r))
            return false;
        *ajustado = QVariant(d);
        return true;
    }
    case Guarda::Logico: {
        bool b = false;
        if (!logico(v, &b, r))
            return false;
        *ajustado = QVariant(b);
        return true;
    }
    case Guarda::Texto: {
        QString t;
        // Held in a variable of its own so that the pointer passed on the next line stays valid
        // during the call.
        const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
        const QString s = v.typeId() == QMetaType::QByteArray ? DbInternal::textoUtf8(bytes.constData(), bytes.size())
                                                              : v.toString();
        if (!texto(s, c, &t, r))
            return false;
        *ajustado = QVariant(t);
        return true;
    }
    // No rule is applied to this storage: the value goes on unchanged.
    case Guarda::Outro:
        break;
    }
    *ajustado = v;
    return true;
}

} // namespace CabeNaColuna
