/*
 * Builds the SQL fragments that read an exam's result for a donation, and interprets the values
 * they return. sql() is the base: sqlImpresso() and sqlJuizo() wrap its expression, and sqlPai()
 * places the printed form in a subselect. The functions only compose text, so the aliases passed
 * in must exist in the enclosing statement, as those of tabelas() do by default.
 */
#include "session/ResultadoLido.h"

namespace ResultadoLido {

QString tabelas()
{
    return QStringLiteral("EXAME LEFT JOIN SOROLOGIA_REAGENTE ON SOROLOGIA_REAGENTE.EXAME=EXAME.CODIGO AND "
                          "SOROLOGIA_REAGENTE.DOACAO=? LEFT JOIN DOACAO ON DOACAO.CODIGO=?");
}

QString sql(const QString &exame, const QString &sorologia, const QString &doacao)
{
    // The exam's alias stays in the signature: sqlJuizo() reads its mark.
    Q_UNUSED(exame);
    // The order of the branches matters: an existing row wins even when DIGITADOR is null. A row
    // holding only blanks gives 'NR.', a missing row gives NULL until DIGITADOR is filled and
    // 'NR.' afterwards.
    return QStringLiteral("(CASE WHEN %1.CODIGO IS NOT NULL THEN COALESCE(NULLIF(TRIM(%1.RESULTADO), ''), 'NR.') "
                          "WHEN %2.DIGITADOR IS NULL THEN NULL ELSE 'NR.' END)")
        .arg(sorologia, doacao);
}

QString sqlImpresso(const QString &exame, const QString &sorologia, const QString &doacao)
{
    const QString r = sql(exame, sorologia, doacao);
    return QStringLiteral("IIF(UPPER(%1) = 'NR.', '%2', %1)").arg(r, TextoNaoRealizado);
}

QString sqlJuizo(const QString &exame, const QString &sorologia, const QString &doacao)
{
    return QStringLiteral("IIF(COALESCE(%1.BLOQUEIA_CARTEIRA, 0) <> 0, SOROLOGIA_JUIZO(%2), NULL)")
        .arg(exame, sql(exame, sorologia, doacao));
}

Juizo juizo(const QVariant &coluna)
{
    // Tested before the conversion, because toInt() turns a null into 0, which would read as
    // Aceito.
    if (coluna.isNull())
        return SemJuizo;
    switch (coluna.toInt()) {
    case 0: return Aceito;
    case 1: return NaoRealizado;
    // Any number other than 0 and 1 counts as a rejection, so an unforeseen code is not taken for
    // an acceptance.
    default: return Rejeita;
    }
}

bool naoRealizado(const QString &resultado)
{
    const QString r = resultado.trimmed();
    return r.isEmpty() || r.compare(QLatin1String("NR."), Qt::CaseInsensitive) == 0;
}

QString mostrado(const QString &resultado)
{
    return resultado.trimmed().compare(QLatin1String("NR."), Qt::CaseInsensitive) == 0 ? TextoNaoRealizado
                                                                                         : resultado;
}

QString textoHematocrito(const QVariant &hematocrito)
{
    bool ok = false;
    const double valor = hematocrito.toDouble(&ok);
    // For example, 38.6 becomes "39%"; a null or a text that is no number gives an empty string.
    return hematocrito.isNull() || !ok ? QString() : QString::number(qRound(valor)) + QLatin1Char('%');
}

QString sqlPai(const QString &doacao)
{
    // The sort puts exams with a row for this donation (0) before those without (1), then follows
    // ORDEM and CODIGO, and FIRST 1 keeps the top one. An inactive exam is therefore considered
    // only when the donation has a row for it.
    return QStringLiteral("(SELECT FIRST 1 %1 FROM EXAME E_PAI LEFT JOIN SOROLOGIA_REAGENTE SR_PAI ON "
                          "SR_PAI.EXAME=E_PAI.CODIGO AND SR_PAI.DOACAO=%2.CODIGO WHERE E_PAI.LEGENDA_LAUDO='PAI' AND "
                          "(SR_PAI.CODIGO IS NOT NULL OR E_PAI.SITUACAO='Ativo') "
                          "ORDER BY IIF(SR_PAI.CODIGO IS NULL, 1, 0), E_PAI.ORDEM, E_PAI.CODIGO)")
        .arg(sqlImpresso(QStringLiteral("E_PAI"), QStringLiteral("SR_PAI"), doacao), doacao);
}

} // namespace ResultadoLido
