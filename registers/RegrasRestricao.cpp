/*
 * Builds the list of restriction names and checks typed names and limits against it. Names go
 * through chave(), so blanks and case don't matter. normalizaLimite() is strict and prepares text
 * for storage, while leLimite() is lenient and reads a number back from it.
 */
#include "registers/RegrasRestricao.h"

#include <QRegularExpression>

namespace RegrasRestricao {

namespace {

const char *const kSemSexo[] = {
    "IDADE_MINIMA",           "IDADE_MAXIMA",           "CDI",
    "PESO",                   "PULSO_MINIMO",           "PULSO_MAXIMO",
    "PRESSAO_DIASTOLICA_MIN", "PRESSAO_DIASTOLICA_MAX", "PRESSAO_SISTOLICA_MIN",
    "PRESSAO_SISTOLICA_MAX",  "TEMPERATURA",
};

// Stems only: nomes() gives each a HOMEM_ and a MULHER_ form, 11 + 2 × 9 = 29 names in all, and a
// bare stem such as INTERVALO is not known.
const char *const kPorSexo[] = {
    "INTERVALO",         "INTERVALO_ANO",    "INTERVALO_AFERESE", "INTERVALO_MES_AFERESE",
    "INTERVALO_ANO_AFERESE", "HEMATOCRITO_BAIXO", "HEMATOCRITO_ALTO", "HEMOGLOBINA_BAIXO",
    "PLAQUETA_BAIXO",
};

QString chave(const QString &nome) { return nome.trimmed().toUpper(); }

} // namespace

QStringList nomes()
{
    QStringList lista;
    for (const char *n : kSemSexo)
        lista << QString::fromLatin1(n);
    for (const char *prefixo : {"HOMEM_", "MULHER_"})
        for (const char *n : kPorSexo)
            lista << QString::fromLatin1(prefixo) + QString::fromLatin1(n);
    lista.sort();
    return lista;
}

bool conhecida(const QString &nome)
{
    static const QStringList todas = nomes();
    return todas.contains(chave(nome));
}

bool limiteNumerico(const QString &nome) { return chave(nome) != QLatin1String("CDI"); }

bool normalizaLimite(const QString &nome, const QString &texto, QString *valor, QString *erro)
{
    const QString t = texto.trimmed();
    if (!limiteNumerico(nome)) {
        *valor = t;
        return true;
    }
    // Digits are required before the separator and after it, so ",5", "37," and "1.234,5" are
    // refused, as is empty text; valor is then left untouched.
    static const QRegularExpression numero(QStringLiteral("^[+-]?\\d+([.,]\\d+)?$"));
    if (!numero.match(t).hasMatch()) {
        if (erro)
            *erro = QStringLiteral("O valor da restrição %1 deve ser um número (por exemplo 37,5)!")
                        .arg(chave(nome));
        return false;
    }
    *valor = QString(t).replace(QLatin1Char(','), QLatin1Char('.'));
    return true;
}

double leLimite(const QString &valor)
{
    // Reading stops at the first character that doesn't fit: "37.5 kg" gives 37.5, but "37,5"
    // gives 37.
    static const QRegularExpression inicio(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch m = inicio.match(valor);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

} // namespace RegrasRestricao
