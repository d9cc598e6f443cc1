/*
 * Classifies a stored situation and supplies the matching SQL condition; both ignore letter case
 * and surrounding spaces, and must change together.
 */
#include "session/SituacaoUsuario.h"

namespace SituacaoUsuario {

namespace {

// Blanks as the engine's TRIM takes them: spaces only.
QStringView semBrancos(QStringView t)
{
    // A tab is not removed, so a tab followed by "Ativo" ends as Outra.
    while (t.startsWith(QLatin1Char(' ')))
        t = t.mid(1);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

} // namespace

Situacao de(const QVariant &situacao)
{
    if (situacao.isNull() || !situacao.isValid())
        return Situacao::Outra;
    // Kept in a named variable because t only points into it.
    const QString texto = situacao.toString();
    const QStringView t = semBrancos(texto);
    if (t.compare(Ativo, Qt::CaseInsensitive) == 0)
        return Situacao::Ativo;
    if (t.compare(Inativo, Qt::CaseInsensitive) == 0)
        return Situacao::Inativo;
    return Situacao::Outra;
}

QString condicao(const QString &coluna)
{
    return QStringLiteral("UPPER(TRIM(%1)) = 'ATIVO'").arg(coluna);
}

} // namespace SituacaoUsuario
