/*
 * Checks three results of a transfusion against each other in two stages. regraQuebrada picks the
 * rules by the PAI value and answers the message of the first one broken; ConsistenciaPAI then
 * looks at the field that message blames and, if it is empty, asks for the first empty field
 * instead. The two are tied by the message's first word, so the name given to falha must stay a
 * single word that ConsistenciaPAI knows.
 */
#include "transfusion/ConsistenciaPAI.h"

#include <QLatin1String>

#include <utility>

namespace {

const QString kNR = QStringLiteral("NR.");

QString falha(const char *campo, const char *regra)
{
    return QString::fromUtf8(campo) + QStringLiteral(" com valor inconsistente!\n") + QString::fromUtf8(regra);
}

QString regraQuebrada(const QString &pai, const QString &cd, const QString &aac, bool reacao)
{
    if (pai == kNR) {
        if (reacao)
            return falha("PAI", "Transfusão com Reação Transfusional cadastrada o PAI não pode ser Não Realizada!");
        if (cd != kNR)
            return falha("COOMBS",
                         "Transfusão com PAI não realizada o COOMBS não pode ter valor diferente de Não Realizado!");
        if (aac != kNR)
            return falha("AAC", "Transfusão com PAI não realizada o AAC não pode ter valor diferente de Não Realizado!");
        return {};
    }
    // The PAI is sought inside the text, so "NEGATIVO", "-20h" and an empty value all land here;
    // the match is case-sensitive.
    if (QStringLiteral("NEGATIVO, -20h").contains(pai)) {
        // The reaction turns the Coombs rule round: with one the Coombs must differ from "NR.",
        // without one it must be "NR.".
        if (reacao && cd == kNR)
            return falha("COOMBS", "Transfusão com Reação Transfusional cadastrada e PAI negativo o COOMBS não pode "
                                   "ser Não Realizado!");
        if (!reacao && cd != kNR)
            return falha("COOMBS",
                         "Transfusão com PAI negativo o COOMBS não pode ter valor diferente de Não Realizado!");
        if (aac != kNR)
            return falha("AAC", "Transfusão com PAI negativo ou com Reação Transfusional, o AAC não pode ter valor "
                                "diferente de Não Realizado!");
        return {};
    }
    if (pai == QLatin1String("POSITIVO")) {
        if (reacao && aac != kNR)
            return falha("AAC", "Transfusão com Reação Transfusional cadastrada o AAC não pode ter valor diferente de "
                                "Não Realizado!");
        if (!reacao && aac == kNR)
            return falha("AAC", "Transfusão com PAI positivo o AAC não pode ter valor Não Realizado!");
        if (cd == kNR)
            return falha("COOMBS", "Transfusão com PAI positivo ou com Reação Transfusional, o COOMBS não pode ter "
                                   "valor Não Realizado!");
    }
    // A PAI outside the three cases breaks no rule.
    return {};
}

} // namespace

QString ConsistenciaPAI(const QString &pai, const QString &cd, const QString &aac, bool reacao)
{
    const QString falhou = regraQuebrada(pai, cd, aac, reacao);
    if (falhou.isEmpty())
        return {};
    // A rule broken by a box left empty asks for it by name: an empty PAI
    // reads as negative, so with an empty Coombs the PAI is asked first.
    const QString campo = falhou.section(QLatin1Char(' '), 0, 0);
    // With PAI empty, AAC "NR." and no reaction, a Coombs of "POSITIVO" is blamed and, being
    // filled, keeps the rule's message; an empty Coombs is blamed too, but the answer becomes "PAI
    // não escolhido!".
    const QString &valor = campo == QLatin1String("PAI") ? pai : campo == QLatin1String("COOMBS") ? cd : aac;
    if (!valor.trimmed().isEmpty())
        return falhou;
    const std::pair<const char *, const QString *> caixas[] = {{"PAI", &pai}, {"COOMBS", &cd}, {"AAC", &aac}};
    for (const auto &[nome, texto] : caixas)
        if (texto->trimmed().isEmpty())
            return QString::fromUtf8(nome) + QStringLiteral(" não escolhido!");
    return falhou;
}
