/*
 * Builds the SQL of each statistic from a fixed table of menu items and a chain of branches keyed
 * by the same menu item. A caller finds an entry with busca or lists them with todas, then hands
 * it to consulta, which assembles the text, appends the bound values in the order of their '?'
 * marks and, for most monthly runs, wraps the result in a sorting query. Entry and branch are tied
 * only by the modulo text, so an entry without a branch yields an empty statement. Nothing here
 * touches the database.
 */
#include "reports/Estatisticas.h"

#include <QList>

namespace {

using namespace Qt::StringLiterals;

// The list is built on the first call and lives until the program ends, so the addresses that
// busca and todas give out stay valid as long as nobody changes it.
const QList<Estatistica> &catalogo()
{
    // The values go by position into the fields of Estatistica, so a field added in the middle
    // shifts them. In the entry of mnuFerEstColTipDoacao, "0, false, false, true" sets formula to
    // 0, leaves formulaSoNaoSimples and semMeses off and turns mesesSemEfeito on. An entry fills
    // either layout or arquivo, not both.
    static const QList<Estatistica> lista = {
        {u"mnuFerEstTriReiEnfermeira"_s, u"Estatística: REJEIÇÕES POR ENTREVISTADOR(A)"_s,
         u"crpEstTriReiEnfermeira"_s, {}, {}, 2},
        {u"mnuFerEstColGenDoadores"_s, u"Estatística: GÊNERO DOS DOADORES"_s, u"crpEstGenDoadores"_s, {}, {}, 7},
        {u"mnuFerEstColIdaDoador"_s, u"Estatística: IDADE DO DOADOR"_s, u"crpEstIdaDoador"_s, {}, {}, 7},
        {u"mnuFerEstColIntercorrencias"_s, u"Estatística: INTERCORRÊNCIAS DURANTE AS DOAÇÕES DE SANGUE"_s,
         u"crpEstIntercorrencias"_s, {}, {}, 3},
        {u"mnuFerEstColReaAdversas"_s, u"Estatística: REAÇÕES ADVERSAS DURANTE AS DOAÇÕES DE SANGUE"_s,
         u"crpEstIntercorrencias"_s, {}, {}, 3},
        {u"mnuFerEstColInaDoacao"_s, u"Estatística: INAPTIDÕES PARA DOAÇÃO DE SANGUE"_s, {},
         u"crpEstInaDoacao.rpt"_s, u"crpEstInaDoaResumido.rpt"_s, 2, true},
        {u"mnuFerEstColFluIntFlebotomista"_s, u"Estatística: FLUXO INTERROMPIDO POR FLEBOTOMISTA"_s,
         u"crpEstFluIntFlebotomista"_s, {}, {}, 2},
        {u"mnuFerEstColTipDoacao"_s, u"Estatística: TIPO DE DOAÇÃO"_s, u"crpEstTipDoacao"_s, {}, {}, 0, false,
         false, true},
        {u"mnuFerEstColTipBolsa"_s, u"Estatística: TIPO DE BOLSA COLETADA"_s, {}, u"crpEstTipBolsa.rpt"_s,
         u"crpEstTipBolResumido.rpt"_s},
        {u"mnuFerEstColVolHomogeneizador"_s, u"Estatística: VOLUME COLETADO POR HOMOGENEIZADOR"_s, {},
         u"crpEstVolHomogeneizador.rpt"_s, u"crpEstVolHomResumido.rpt"_s},
        {u"mnuFerEstProHemProduzidos"_s, u"Estatística: HEMOCOMPONENTES PRODUZIDOS"_s, {},
         u"crpEstHemProduzidos.rpt"_s, u"crpEstHemProResumido.rpt"_s},
        {u"mnuFerEstProHemInutilizados"_s, u"Estatística: HEMOCOMPONENTES INUTILIZADOS"_s, {},
         u"crpEstHemInutilizados.rpt"_s, {}, 0, false, true},
        {u"mnuFerEstProProFuncionario"_s, u"Estatística: PRODUÇÃO DOS FUNCIONÁRIOS"_s, {},
         u"crpEstProFuncionario.rpt"_s, u"crpEstProFunResumido.rpt"_s},
        {u"mnuFerEstImuTipSanguinea"_s, u"Estatística: TIPAGEM SANGUÍNEA DE DOADORES"_s, {},
         u"crpEstImuHemTipagem.rpt"_s, u"crpEstImuHemTipResumido.rpt"_s},
        {u"mnuFerEstProUniPlasmas"_s, u"Estatística: UNIDADES DE PLASMA PRODUZIDAS"_s, {},
         u"crpEstProHemPlaProcessados.rpt"_s, u"crpEstProHemPlaProResumido.rpt"_s},
    };
    return lista;
}

/** The period column: the date itself, or its month as text written as a
 *  month ("3/2010"), for every layout: "1/3/2010" would read as a day. */
QString periodo(const QString &tabela, bool mensal, bool alias = false)
{
    if (!mensal)
        return tabela + u".DATA"_s + (alias ? u" AS DATA"_s : QString());
    // Being an expression, the month needs a name of its own whatever alias says: emOrdemDoTempo
    // sorts by a column called DATA.
    return u"EXTRACT(MONTH FROM "_s + tabela + u".DATA) || '/' || EXTRACT(YEAR FROM "_s + tabela + u".DATA) AS DATA"_s;
}

/** A monthly statement's rows in the order of time: by the grouping columns
 *  before the month (a name, a reason), by the month's year and number, then
 *  by the grouping columns after it; the month's text alone would put 1/2026
 *  before 10/2025. posicao is the month column's place, grupos the number of
 *  grouping columns. */
QString emOrdemDoTempo(const QString &sql, int posicao, int grupos)
{
    // With posicao 2 and grupos 3 the order is 1, year, month, 3; with posicao 1 and grupos 1 both
    // loops add nothing and only year and month remain. The numbers are column places, which
    // SELECT * carries over unchanged from the inner statement.
    QStringList ordem;
    for (int i = 1; i < posicao; ++i)
        ordem << QString::number(i);
    // For "10/2025" the slash is at position 3: the year is read from position 4 and the month is
    // the first 2 characters. The casts make 2 sort before 10, which text would not.
    ordem << u"CAST(SUBSTRING(DATA FROM POSITION('/' IN DATA) + 1) AS INTEGER)"_s
          << u"CAST(SUBSTRING(DATA FROM 1 FOR POSITION('/' IN DATA) - 1) AS INTEGER)"_s;
    for (int i = posicao + 1; i <= grupos; ++i)
        ordem << QString::number(i);
    // The statement becomes a derived table so that the sort can compute on the DATA alias, which
    // also holds for a statement made of UNION parts. The '?' marks keep their order, so the bound
    // values stay as they are.
    return u"SELECT * FROM ("_s + sql + u") MESES ORDER BY "_s + ordem.join(u", "_s);
}

// A donation is done when its collection has a bag label and the
// collection's intercurrence carries no rejection cause above 0.
const QString Feita = u"CASE WHEN COLETA.ETIQUETA_BOLSA IS NULL THEN 0 ELSE "
                      u"CASE WHEN INTERCORRENCIA.CAUSA_REJEICAO>0 THEN 0 ELSE 1 END END"_s;
// The exact complement of Feita: for each row one gives 1 and the other 0, and a change to one
// test must be made in both. A null CAUSA_REJEICAO is not above 0, so with a bag label present it
// falls to the ELSE and counts as done.
const QString NaoFeita = u"CASE WHEN COLETA.ETIQUETA_BOLSA IS NULL THEN 1 ELSE "
                         u"CASE WHEN INTERCORRENCIA.CAUSA_REJEICAO>0 THEN 1 ELSE 0 END END"_s;

// A row whose test comes out null goes to the ELSE and adds 0, so a donor with no SEXO counts
// neither as 'Masculino' nor as 'Feminino'.
QString somaSe(const QString &teste, const QString &valor, const QString &alias)
{
    return u"SUM(CASE WHEN "_s + teste + u" THEN "_s + valor + u" ELSE 0 END ) AS "_s + alias;
}

// The parentheses join COLETA to INTERCORRENCIA first and attach the pair by LEFT JOIN: a donation
// without a collection stays, with a null ETIQUETA_BOLSA, and NaoFeita counts it. An inner join
// there would leave the not-done columns without those donations.
const QString DoacaoColeta = u"FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR LEFT JOIN (COLETA "
                             u"INNER JOIN INTERCORRENCIA ON INTERCORRENCIA.CODIGO=COLETA.INTERCORRENCIA) ON "
                             u"COLETA.DOACAO=DOACAO.CODIGO"_s;

} // namespace

namespace Estatisticas {

// Compares the whole text, case included. The result points into the fixed list, so the caller
// must not delete it.
const Estatistica *busca(const QString &modulo)
{
    for (const Estatistica &e : catalogo())
        if (e.modulo == modulo)
            return &e;
    return nullptr;
}

QList<const Estatistica *> todas()
{
    QList<const Estatistica *> lista;
    // The entry is taken by reference so that the address is that of the list's own element, not
    // of a copy that ends with the loop round.
    for (const Estatistica &e : catalogo())
        lista << &e;
    return lista;
}

// Picks the branch by est.modulo and lets text and bound values grow together in c. An unknown
// modulo passes through all the tests and returns an empty sql with no values, which the caller
// has to expect.
Consulta consulta(const Estatistica &est, bool mensal, const QDate &de, const QDate &ate, int unidade)
{
    Consulta c;
    QVariantList &p = c.parametros;
    const QString &m = est.modulo;
    // Where the month column stands and how many columns group the rows.
    int posicaoMes = 2;
    int grupos = 2;
    // Turned off by the branches whose rows hold no month text, so that the sort by month at the
    // end leaves them alone.
    bool temMes = true;
    // Each call both returns the text and appends two dates to p, so it must run once for each
    // BETWEEN written, and after any value whose '?' stands earlier.
    auto filtro = [&](const QString &coluna) { return PeriodoDatas::filtro(coluna, de, ate, p); };

    if (m == u"mnuFerEstTriReiEnfermeira"_s) {
        // A donation without a classification is not one classified "SIM".
        c.sql = u"SELECT FUNCIONARIO.NOME, "_s + periodo(u"DOACAO"_s, mensal, true)
                + u", COUNT(*) AS QTDE, SUM(CASE WHEN UPPER(DOACAO.CLASSIFICACAO_TRIAGEM) LIKE 'SIM' THEN 1 "
                  u"ELSE 0 END) AS NREJEICAO FROM FUNCIONARIO INNER JOIN (DOACAO INNER JOIN DOADOR ON "
                  u"DOADOR.CODIGO=DOACAO.DOADOR) ON FUNCIONARIO.CODIGO=DOACAO.ENTREVISTADOR WHERE "_s
                + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1,2"_s;
    } else if (m == u"mnuFerEstColGenDoadores"_s || m == u"mnuFerEstColIdaDoador"_s) {
        // Two statistics share one shape: tests a and b, each summed over done and not-done
        // donations, in the order of nomes. At the age boundary, 29 counts under a and 30 under b.
        const bool genero = m == u"mnuFerEstColGenDoadores"_s;
        const QString a = genero ? u"DOADOR.SEXO='Masculino'"_s : u"DOACAO.IDADE<=29"_s;
        const QString b = genero ? u"DOADOR.SEXO='Feminino'"_s : u"DOACAO.IDADE>29"_s;
        const QStringList nomes = genero ? QStringList{u"NR_DOACAO_M"_s, u"NR_DOACAO_F"_s, u"NR_NDOACAO_M"_s,
                                                       u"NR_NDOACAO_F"_s}
                                         : QStringList{u"D_18A29"_s, u"D_ACIMA29"_s, u"ND_18A29"_s,
                                                       u"ND_ACIMA29"_s};
        c.sql = u"SELECT "_s + periodo(u"DOACAO"_s, mensal) + u", "_s + somaSe(a, Feita, nomes[0])
                + u", "_s + somaSe(b, Feita, nomes[1]) + u", "_s + somaSe(a, NaoFeita, nomes[2]) + u", "_s
                + somaSe(b, NaoFeita, nomes[3]) + u" "_s + DoacaoColeta + u" WHERE "_s
                + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1"_s;
        // The month is the first and only grouping column here, so the monthly sort is by year and
        // month number alone.
        posicaoMes = 1;
        grupos = 1;
    } else if (m == u"mnuFerEstColIntercorrencias"_s || m == u"mnuFerEstColReaAdversas"_s) {
        // t serves both as the table's name and as the COLETA column that refers to it, as in
        // REACAO_ADVERSA.CODIGO=COLETA.REACAO_ADVERSA; the two must keep the same name.
        const QString t = m == u"mnuFerEstColIntercorrencias"_s ? u"INTERCORRENCIA"_s : u"REACAO_ADVERSA"_s;
        const QString per = periodo(u"DOACAO"_s, mensal);
        const QString juncao = u"(COLETA INNER JOIN (DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR) "
                               u"ON DOACAO.CODIGO=COLETA.DOACAO)"_s;
        // The first half counts men and women for each description and date, with TOTAL at 0. The
        // second half joins on t.CODIGO>=0, which names no COLETA column, so each reason meets
        // every collected donation: with 40 of them on a date, its row for that date has TOTAL 40.
        // Both halves need the same columns in the same order. filtro runs twice and binds four
        // values; as both calls add the same pair, their order within the expression does not
        // matter.
        c.sql = u"SELECT "_s + t + u".DESCRICAO, "_s + per
                + u", 0 AS TOTAL, SUM(CASE WHEN DOADOR.SEXO='Masculino' THEN 1 ELSE 0 END) AS MQTDE, "
                  u"SUM(CASE WHEN DOADOR.SEXO='Feminino' THEN 1 ELSE 0 END) AS FQTDE FROM "_s
                + t + u" INNER JOIN "_s + juncao + u" ON "_s + t + u".CODIGO=COLETA."_s + t + u" AND COLETA."_s
                + t + u">0 WHERE "_s + t + u".CODIGO>0 AND "_s + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1,2"_s
                + u" UNION SELECT CASE WHEN "_s + t + u".CODIGO=0 THEN 'Nenhuma' ELSE "_s + t
                + u".DESCRICAO END AS DESCRICAO, "_s + per + u", COUNT(*) AS TOTAL, 0 AS MQTDE, 0 AS FQTDE FROM "_s
                + t + u" LEFT JOIN "_s + juncao + u" ON "_s + t + u".CODIGO>=0 WHERE "_s + t + u".CODIGO>0 AND "_s
                + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1,2"_s;
    } else if (m == u"mnuFerEstColInaDoacao"_s) {
        // Causes with INDIVIDUALIZA_RELATORIO at 0 are merged before grouping, because GROUP BY 1
        // works on the CASE result: they share one 'Outras' row for each date and sex. QTDE sums
        // NaoFeita, so a donation that was done adds 0 even though it has a cause.
        c.sql = u"SELECT CASE WHEN CAUSA_REJEICAO.INDIVIDUALIZA_RELATORIO=0 THEN 'Outras' ELSE "
                u"CAUSA_REJEICAO.DESCRICAO END AS DESCRICAO, "_s
                + periodo(u"DOACAO"_s, mensal) + u", DOADOR.SEXO, SUM("_s + NaoFeita
                + u") AS QTDE FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR INNER JOIN "
                  u"CAUSA_REJEICAO ON CAUSA_REJEICAO.CODIGO=DOACAO.CAUSA_REJEICAO LEFT JOIN (COLETA INNER JOIN "
                  u"INTERCORRENCIA ON INTERCORRENCIA.CODIGO=COLETA.INTERCORRENCIA) ON COLETA.DOACAO=DOACAO.CODIGO "
                  u"WHERE "_s
                + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1,2,3"_s;
        // Cause, month and sex group the rows, so the monthly sort is cause, year, month, sex.
        grupos = 3;
    } else if (m == u"mnuFerEstColFluIntFlebotomista"_s) {
        // QTDE counts the collections of the employee in FUNCIONARIO_PUNCAO and NRPUNCAO those
        // whose intercurrence text starts with FLUXO, so rewording that description in the
        // database changes the figures. Donations without a collection are left out by the inner
        // joins.
        c.sql = u"SELECT FUNCIONARIO.NOME, "_s + periodo(u"DOACAO"_s, mensal, true)
                + u", COUNT(*) AS QTDE, SUM(CASE WHEN UPPER(INTERCORRENCIA.DESCRICAO) LIKE 'FLUXO%' THEN 1 ELSE 0 "
                  u"END) AS NRPUNCAO FROM FUNCIONARIO INNER JOIN (COLETA INNER JOIN (DOACAO INNER JOIN DOADOR ON "
                  u"DOADOR.CODIGO=DOACAO.DOADOR) ON DOACAO.CODIGO=COLETA.DOACAO INNER JOIN INTERCORRENCIA ON "
                  u"INTERCORRENCIA.CODIGO=COLETA.INTERCORRENCIA) ON FUNCIONARIO.CODIGO=COLETA.FUNCIONARIO_PUNCAO "
                  u"WHERE "_s
                + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1,2"_s;
    } else if (m == u"mnuFerEstColTipDoacao"_s) {
        // Kinds: a directed donation (category naming "Específica") is of the
        // third kind whatever the donor's history; any other is a first-time
        // donation when marked so, else a repeat one.
        const QString esp = u"COALESCE(UPPER(DOACAO.CATEGORIA), '') LIKE '%ESPEC%'"_s;
        // The COALESCE inside esp matters here: with a null category LIKE would be null, NOT would
        // keep it null, and the donation would drop out of all three kinds.
        const QString vez = u"NOT "_s + esp + u" AND DOACAO.PRIMEIRA_VEZ='Sim'"_s;
        // IS DISTINCT FROM treats null as a plain value, so a donation with an empty PRIMEIRA_VEZ
        // counts as a repeat one, where <> would lose it.
        const QString rep = u"NOT "_s + esp + u" AND DOACAO.PRIMEIRA_VEZ IS DISTINCT FROM 'Sim'"_s;
        auto soma = [&](const QString &tipo, const QString &valor, const QString &alias) {
            return u"SUM(CASE WHEN "_s + tipo + u" THEN "_s + valor + u" ELSE 0 END) AS "_s + alias;
        };
        c.sql = u"SELECT CONFIGURACAO.RAZAO_SOCIAL, DOACAO.DATA, "_s + soma(vez, Feita, u"D_1VEZ"_s) + u", "_s
                + soma(vez, NaoFeita, u"ND_1VEZ"_s) + u", "_s + soma(rep, Feita, u"D_REP"_s) + u", "_s
                + soma(rep, NaoFeita, u"ND_REP"_s) + u", "_s + soma(esp, Feita, u"D_ESP"_s) + u", "_s
                + soma(esp, NaoFeita, u"ND_ESP"_s) + u" "_s + DoacaoColeta
                + u" LEFT JOIN CONFIGURACAO ON CONFIGURACAO.SISTEMA=?"_s;
        // The unit must be bound before the dates, since its '?' stands in the join, ahead of the
        // WHERE. That is why filtro is called in a later statement and not inside the expression
        // above.
        p << unidade;
        c.sql += u" WHERE "_s + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1,2"_s;
        // The rows are grouped by the full date even when mensal is set, and the month sort would
        // try to cut a real date at a slash.
        temMes = false;
    } else if (m == u"mnuFerEstColTipBolsa"_s) {
        c.sql = u"SELECT BOLSA.TIPO, "_s + periodo(u"DOACAO"_s, mensal)
                + u", COUNT(*) AS QTDE FROM DOACAO INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO INNER JOIN "
                  u"BOLSA ON BOLSA.CODIGO=COLETA.BOLSA WHERE "_s
                + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1,2"_s;
    } else if (m == u"mnuFerEstColVolHomogeneizador"_s) {
        // The leading zero makes the text sort like the number: 7 becomes 'HEMOMIX:07' and 12
        // becomes 'HEMOMIX:12'. The join to COMPONENTE_SANGUINEO names no donation, so the density
        // is that of the component with CODIGO_SHT '01' for all rows; without such a component the
        // quotient, and so the average, is null.
        c.sql = u"SELECT CASE WHEN COLETA.HOMOGENEIZADOR>9 THEN 'HEMOMIX:' || CAST(COLETA.HOMOGENEIZADOR AS "
                u"VARCHAR(02)) ELSE 'HEMOMIX:0' || CAST(COLETA.HOMOGENEIZADOR AS VARCHAR(01)) END  AS HEMOMIX, "_s
                + periodo(u"DOACAO"_s, mensal)
                + u", AVG((PROCESSAMENTO.SANGUE_TOTAL_PESO-90.88)/COMPONENTE_SANGUINEO.DENSIDADE) AS QTDE FROM "
                  u"DOACAO INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO INNER JOIN PROCESSAMENTO ON "
                  u"PROCESSAMENTO.DOACAO=DOACAO.CODIGO LEFT JOIN COMPONENTE_SANGUINEO ON "
                  u"COMPONENTE_SANGUINEO.CODIGO_SHT='01' WHERE "_s
                + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1,2"_s;
    } else if (m == u"mnuFerEstProHemProduzidos"_s) {
        // Counts stock bags, not donations: one donation split into three components adds 1 to
        // each of them. The date is that of the processing, in both the column and the filter.
        c.sql = u"SELECT COMPONENTE_SANGUINEO.DESCRICAO, "_s + periodo(u"PROCESSAMENTO"_s, mensal)
                + u", COUNT(*) AS QTDE FROM PROCESSAMENTO INNER JOIN BOLSA_ESTOQUE ON "
                  u"BOLSA_ESTOQUE.DOACAO=PROCESSAMENTO.DOACAO INNER JOIN COMPONENTE_SANGUINEO ON "
                  u"COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO WHERE "_s
                + filtro(u"PROCESSAMENTO.DATA"_s) + u" GROUP BY 1,2"_s;
    } else if (m == u"mnuFerEstProHemInutilizados"_s) {
        // The period applies to the date of the bag's movement, not to that of the processing. The
        // inner joins keep only the movements that have a reason.
        c.sql = u"SELECT COMPONENTE_SANGUINEO.DESCRICAO AS COMPONENTE, MOTIVO_INUTILIZACAO.DESCRICAO AS MOTIVO, "
                u"COUNT(*) AS QTDE FROM PROCESSAMENTO INNER JOIN BOLSA_ESTOQUE ON "
                u"BOLSA_ESTOQUE.DOACAO=PROCESSAMENTO.DOACAO INNER JOIN COMPONENTE_SANGUINEO ON "
                u"COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO INNER JOIN "
                u"BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE=BOLSA_ESTOQUE.CODIGO "
                u"INNER JOIN BOLSA_MOVIMENTO ON BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO=BOLSA_MOVIMENTO.CODIGO "
                u"INNER JOIN MOTIVO_INUTILIZACAO ON BOLSA_MOVIMENTO.MOTIVO_INUTILIZACAO=MOTIVO_INUTILIZACAO.CODIGO "
                u"WHERE "_s
                + filtro(u"BOLSA_MOVIMENTO.DATA"_s) + u" GROUP BY 1,2"_s;
        // The columns are component, reason and count: there is no DATA for the month sort to use.
        temMes = false;
    } else if (m == u"mnuFerEstProProFuncionario"_s) {
        c.sql = u"SELECT FUNCIONARIO.NOME, "_s + periodo(u"PROCESSAMENTO"_s, mensal)
                + u", SUM(SANGUE_TOTAL_UDS) AS QTDE FROM PROCESSAMENTO INNER JOIN FUNCIONARIO ON "
                  u"FUNCIONARIO.CODIGO=PROCESSAMENTO.RESPONSAVEL_PROCESSAMENTO WHERE "_s
                + filtro(u"PROCESSAMENTO.DATA"_s) + u" GROUP BY 1,2"_s;
    } else if (m == u"mnuFerEstImuTipSanguinea"_s) {
        c.sql = u"SELECT TIPO_SANGUINEO.GRUPO || ' - ' || TIPO_SANGUINEO.FATOR_RH AS DESCRICAO, "_s
                + periodo(u"DOACAO"_s, mensal)
                + u", COUNT(*) AS QTDE FROM DOACAO INNER JOIN TIPO_SANGUINEO ON "
                  u"TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO AND TIPO_SANGUINEO.CODIGO <> 99 WHERE "_s
                + filtro(u"DOACAO.DATA"_s) + u" GROUP BY 1,2"_s;
    } else if (m == u"mnuFerEstProUniPlasmas"_s) {
        // limite holds the comparison with its operator, as the boundary differs: a CRIOP% bag of
        // exactly 40.0 gets the lower label, a PLASMA FRESCO% bag of exactly 150.0 the upper one.
        // These texts are pasted into the SQL, not bound, so they must stay constants without
        // quotes.
        struct Classe { const char *limite, *menor, *maior, *componente; };
        const Classe classes[] = {
            {"<=40.0", " 10 A 40ml", " > 40ml", "CRIOP%"},
            {"<150.0", " < 150ml", " >= 150ml", "PLASMA FRESCO%"},
            {"<140.0", " < 140ml", " >= 140ml", "PLASMA ISENTO%"},
            {"<150.0", " < 150ml", " >= 150ml", "PLASMA NORMAL%"},
        };
        QStringList partes;
        // Each class gives one part without its leading SELECT, which the join below supplies.
        // Each round calls filtro once, so the four parts bind eight values.
        for (const Classe &k : classes) {
            partes << u"COMPONENTE_SANGUINEO.DESCRICAO || CASE WHEN BOLSA_ESTOQUE.VOLUME"_s
                          + QString::fromLatin1(k.limite) + u" THEN '"_s + QString::fromLatin1(k.menor)
                          + u"' ELSE '"_s + QString::fromLatin1(k.maior) + u"' END AS DESCRICAO, "_s
                          + periodo(u"PROCESSAMENTO"_s, mensal)
                          + u", COUNT(*) AS QTDE FROM BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
                            u"COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO INNER JOIN PROCESSAMENTO "
                            u"ON PROCESSAMENTO.DOACAO=BOLSA_ESTOQUE.DOACAO WHERE COMPONENTE_SANGUINEO.DESCRICAO LIKE '"_s
                          + QString::fromLatin1(k.componente) + u"' AND "_s + filtro(u"PROCESSAMENTO.DATA"_s)
                          + u" GROUP BY 1,2"_s;
        }
        c.sql = u"SELECT "_s + partes.join(u" UNION SELECT "_s);
    }
    // Done last, when the statement is whole. The test for empty text keeps an unknown modulo
    // recognisable, as wrapping nothing would give a statement that looks filled in.
    if (mensal && temMes && !c.sql.isEmpty())
        c.sql = emOrdemDoTempo(c.sql, posicaoMes, grupos);
    return c;
}

} // namespace Estatisticas
