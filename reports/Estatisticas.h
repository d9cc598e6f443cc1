#pragma once

#include "reports/PeriodoDatas.h"

#include <QString>

/** One statistic of the statistics window, chosen by its menu item. */
struct Estatistica
{
    QString modulo;
    QString legenda;            ///< the window caption
    QString layout;             ///< a shipped layout; empty for a layout file
    QString arquivo;            ///< layout file of the plain variant
    QString arquivoMensal;      ///< layout file of the monthly variant
    int formula = 0;            ///< formula field that tells whether months are grouped
    bool formulaSoNaoSimples = false; ///< the plain file's formula always "'Não'"
    bool semMeses = false;      ///< no monthly variant: the box is hidden
    bool mesesSemEfeito = false;///< one statement whatever the box says: the box is hidden
};

namespace Estatisticas {

/** The statistic of a menu item, or null (the window then makes none). */
const Estatistica *busca(const QString &modulo);

/** The statistic's statement over the period, plain or per month. */
Consulta consulta(const Estatistica &estatistica, bool mensal, const QDate &de, const QDate &ate, int unidade);

/** Every statistic, in menu order. */
QList<const Estatistica *> todas();

} // namespace Estatisticas
