/*
 * Formats, parses and shows a registration made of a number and a year. numero and ano each render
 * one part, texto joins them and mostra puts them in two boxes; the record set overloads only
 * fetch the two columns and pass them on. sql builds the same text inside the database, so a
 * change of format has to be made there as well.
 */
#include "controls/RegistroDoador.h"

#include "platform/db/Recordset.h"

#include <QDate>
#include <QLineEdit>
#include <QPalette>

namespace RegistroDoador {

QString numero(const QVariant &numero)
{
    return numero.isNull() || !numero.isValid() ? QString() : QString::number(numero.toLongLong());
}

QString ano(const QVariant &ano)
{
    if (ano.isNull() || !ano.isValid())
        return {};
    const qlonglong a = ano.toLongLong();
    // 7 becomes "07" and 26 stays "26"; a value outside 0 to 9 is written as it is.
    return a >= 0 && a <= 9 ? QLatin1Char('0') + QString::number(a) : QString::number(a);
}

QVariant anoDigitado(const QString &texto, QString *erro)
{
    erro->clear();
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    // isDigit alone also accepts digits of other scripts, hence the test for ASCII. Four
    // characters at most keep toInt from overflowing.
    bool numero = t.size() <= 4;
    for (const QChar c : t)
        numero = numero && c.isDigit() && c.unicode() < 128;
    // -1 lies outside both accepted ranges, so text that is not a number ends in the same error as
    // a number like 150.
    const int a = numero ? t.toInt() : -1;
    if (a >= 0 && a <= 99)
        return a;
    // The year of the registration is the year minus 2000.
    if (a >= 2000 && a <= 2099)
        return a - 2000;
    const int este = QDate::currentDate().year();
    *erro = QStringLiteral("O ano do registro \"%1\" não serve: o ano do registro tem dois dígitos, o ano menos 2000 "
                           "(%2 para %3).")
                .arg(t)
                .arg(este % 100)
                .arg(este);
    return {};
}

QString texto(const QVariant &nr, const QVariant &aa)
{
    const QString n = numero(nr);
    if (n.isEmpty())
        return {};
    const QString a = ano(aa);
    return a.isEmpty() ? n : n + QLatin1Char('.') + a;
}

// The inner COALESCE covers the point together with the year, so a NULL year drops both. A NULL
// number makes the whole concatenation NULL.
QString sql(const QString &tabela)
{
    // The same rules as ano(): a year of one digit gets its 0.
    return QStringLiteral("(CAST(%1.CODIGO_NR AS VARCHAR(11)) || COALESCE('.' || IIF(%1.CODIGO_ANO BETWEEN 0 AND 9, "
                          "'0' || %1.CODIGO_ANO, CAST(%1.CODIGO_ANO AS VARCHAR(6))), ''))")
        .arg(tabela);
}

namespace {

QVariant coluna(const std::shared_ptr<Recordset> &doador, const char *nome)
{
    return doador ? doador->value(QLatin1String(nome)) : QVariant();
}

} // namespace

QString texto(const std::shared_ptr<Recordset> &doador)
{
    return texto(coluna(doador, "CODIGO_NR"), coluna(doador, "CODIGO_ANO"));
}

void mostra(QLineEdit *caixaNumero, QLineEdit *caixaAno, const QVariant &nr, const QVariant &aa)
{
    caixaNumero->setText(numero(nr));
    caixaAno->setText(ano(aa));
}

void mostra(QLineEdit *caixaNumero, QLineEdit *caixaAno, const std::shared_ptr<Recordset> &doador)
{
    mostra(caixaNumero, caixaAno, coluna(doador, "CODIGO_NR"), coluna(doador, "CODIGO_ANO"));
}

void soLeitura(QLineEdit *caixaNumero, QLineEdit *caixaAno)
{
    for (QLineEdit *caixa : {caixaNumero, caixaAno}) {
        caixa->setReadOnly(true);
        QPalette p = caixa->palette();
        // Each colour group has its own Base, so all three are set to keep the look when the
        // window loses focus or the box is disabled.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(g, QPalette::Base, p.color(g, QPalette::Window));
        caixa->setPalette(p);
    }
}

} // namespace RegistroDoador
