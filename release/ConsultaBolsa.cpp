#include "release/ConsultaBolsa.h"

#include "donation/LiberaCarteira.h"
#include "platform/db/Recordset.h"

namespace ConsultaBolsa {

namespace {

// The donation's first result that rejects it, in the register's order:
// column coluna of it (the exam's name or the result).
QString reagente(const char *coluna, const char *nome)
{
    return QStringLiteral("(SELECT FIRST 1 TRIM(%1) FROM SOROLOGIA_REAGENTE SR INNER JOIN EXAME E ON "
                          "E.CODIGO=SR.EXAME WHERE SR.DOACAO=D.CODIGO AND %2 ORDER BY E.ORDEM, E.CODIGO) AS %3, ")
        .arg(QLatin1String(coluna), CondicaoResultadoReagente(QStringLiteral("SR"), QStringLiteral("E")),
             QLatin1String(nome));
}

QString colunas(bool propria)
{
    QString s = QStringLiteral(
        "BM_BE.CODIGO, BM_BE.POOL, BE.CODIGO AS CODIGOBOLSA, BE.COMPONENTE_SANGUINEO, CS.DESCRICAO, "
        "CS.CODIGO_SHT AS COMPONENTE_SHT, ");
    if (propria)
        s += QStringLiteral(
            "COLETA.ETIQUETA_BOLSA, BE.VENCIMENTO, BE.VOLUME, TS.GRUPO || ' - ' || TS.FATOR_RH AS TIPO_SANGUINEO, "
            "D.CODIGO AS DOACAO, D.FASE, D.CAUSA_REJEICAO, D.RECEPTOR, D.DATA AS DATA_CO, D.CATEGORIA, "
            "D.DIGITADOR, D.SOROLOGIA_CONFERENTE, 1 AS PROPRIA, D.AUTO_EXCLUSAO, "
            // The collection as the system stamped it (history 1 and 8: the
            // collection's saves, and the processing's first), which no
            // window edits.
            "(SELECT MAX(H.DATA) FROM HISTORICO_DOACAO H WHERE H.DOACAO=D.CODIGO AND H.HISTORICO IN (1,8)) "
            "AS REGISTRO_COLETA, ")
             + reagente("E.DESCRICAO", "REAGENTE_EXAME") + reagente("SR.RESULTADO", "REAGENTE_RESULTADO");
    else
        s += QStringLiteral(
            "BEM.ETIQUETA_BOLSA, BE.VENCIMENTO, BE.VOLUME, TS.GRUPO || ' - ' || TS.FATOR_RH AS TIPO_SANGUINEO, "
            "-1 AS DOACAO, 'Encerrada' AS FASE, 0 AS CAUSA_REJEICAO, 0 AS RECEPTOR, BEM.DATA_COLETA AS DATA_CO, "
            "'Voluntário' AS CATEGORIA, 0 AS DIGITADOR, 0 AS SOROLOGIA_CONFERENTE, 0 AS PROPRIA, "
            "CAST(NULL AS VARCHAR(3)) AS AUTO_EXCLUSAO, CAST(NULL AS TIMESTAMP) AS REGISTRO_COLETA, "
            "CAST(NULL AS VARCHAR(60)) AS REAGENTE_EXAME, CAST(NULL AS VARCHAR(80)) AS REAGENTE_RESULTADO, ");
    s += QStringLiteral(
        "DESTINO.DESCRICAO AS DESTINO, DESTINO.CODIGO_SHT AS DESTINO_SHT, BM_BE.CONFIRMADO, BM.AGENCIA, "
        "BM_BE.DATA_DEVOLUCAO, BM.RESERVA, "
        "CASE WHEN BM_BE.BENEFICIAMENTO IS NULL THEN '' ELSE UPPER(BM_BE.BENEFICIAMENTO) END AS BENEFICIAMENTO, "
        "BE.SITUACAO, BE.CONFERENCIA1, BE.CONFERENCIA2 ");
    return s;
}

const char *const origemPropria =
    "FROM BOLSA_ESTOQUE BE INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO=BE.COMPONENTE_SANGUINEO "
    "INNER JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
    "LEFT JOIN COLETA ON COLETA.DOACAO=D.CODIGO "
    "LEFT JOIN TIPO_SANGUINEO TS ON TS.CODIGO=D.TIPO_SANGUINEO ";

const char *const origemRecebida =
    "FROM BOLSA_ESTOQUE BE INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO=BE.COMPONENTE_SANGUINEO "
    "INNER JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO "
    "LEFT JOIN TIPO_SANGUINEO TS ON TS.CODIGO=BEM.TIPO_SANGUINEO ";

const char *const todosMovimentos =
    "LEFT JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE ON BM_BE.BOLSA_ESTOQUE=BE.CODIGO "
    "LEFT JOIN BOLSA_MOVIMENTO BM ON BM.CODIGO=BM_BE.BOLSA_MOVIMENTO "
    "LEFT JOIN DESTINO ON DESTINO.CODIGO=BM.DESTINO ";

// The latest movement row: the greatest code of the component's rows, save
// that a fraction back from the ward gives way to an earlier fraction still
// given (the bag is not whole again while one is out).
const char *const ultimoMovimento =
    "LEFT JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE ON BM_BE.CODIGO=(SELECT FIRST 1 X.CODIGO "
    "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE X WHERE X.BOLSA_ESTOQUE=BE.CODIGO "
    "ORDER BY CASE WHEN X.DATA_DEVOLUCAO IS NOT NULL AND UPPER(COALESCE(X.BENEFICIAMENTO,'')) "
    "CONTAINING 'FRACIONADA' THEN 1 ELSE 0 END, X.CODIGO DESC) "
    "LEFT JOIN BOLSA_MOVIMENTO BM ON BM.CODIGO=BM_BE.BOLSA_MOVIMENTO "
    "LEFT JOIN DESTINO ON DESTINO.CODIGO=BM.DESTINO ";

int inteiro(const Recordset &rs, const char *coluna)
{
    return rs.value(QLatin1String(coluna)).toInt();
}

} // namespace

QString componente()
{
    return QStringLiteral("SELECT ") + colunas(true) + QLatin1String(origemPropria) + QLatin1String(todosMovimentos)
           + QStringLiteral("WHERE BE.CODIGO=? UNION SELECT ") + colunas(false) + QLatin1String(origemRecebida)
           + QLatin1String(todosMovimentos) + QStringLiteral("WHERE BE.CODIGO=? ORDER BY 1 DESC NULLS LAST");
}

QString componentesPropriosComUltimoMovimento(bool porEtiqueta)
{
    return QStringLiteral("SELECT ") + colunas(true) + QLatin1String(origemPropria) + QLatin1String(ultimoMovimento)
           + (porEtiqueta ? QStringLiteral("WHERE COLETA.ETIQUETA_BOLSA=?") : QStringLiteral("WHERE BE.CODIGO=?"))
           + QStringLiteral(" ORDER BY BE.CODIGO");
}

LinhaBolsa linha(const Recordset &rs)
{
    LinhaBolsa l;
    l.propria = inteiro(rs, "PROPRIA") == 1;
    l.descricao = rs.value(QStringLiteral("DESCRICAO")).toString();
    l.vencimento = rs.value(QStringLiteral("VENCIMENTO")).toDate();
    l.situacao = rs.value(QStringLiteral("SITUACAO")).toString();
    l.conferencia1 = inteiro(rs, "CONFERENCIA1");
    l.conferencia2 = inteiro(rs, "CONFERENCIA2");
    l.fase = rs.value(QStringLiteral("FASE")).toString();
    l.categoria = rs.value(QStringLiteral("CATEGORIA")).toString();
    l.causaRejeicao = inteiro(rs, "CAUSA_REJEICAO");
    l.receptor = inteiro(rs, "RECEPTOR");
    l.dataDoacao = rs.value(QStringLiteral("DATA_CO")).toDate();
    l.registroColeta = rs.value(QStringLiteral("REGISTRO_COLETA")).toDate();
    l.autoExclusao = RegraBolsa::autoExcluida(rs.value(QStringLiteral("AUTO_EXCLUSAO")));
    l.digitador = inteiro(rs, "DIGITADOR");
    l.conferenteSorologia = inteiro(rs, "SOROLOGIA_CONFERENTE");
    l.exameReagente = rs.value(QStringLiteral("REAGENTE_EXAME")).toString();
    l.resultadoReagente = rs.value(QStringLiteral("REAGENTE_RESULTADO")).toString();
    l.temMovimento = !rs.value(0).isNull();
    l.destinoSht = rs.value(QStringLiteral("DESTINO_SHT"));
    if (!l.destinoSht.isNull())
        l.destinoSht = l.destinoSht.toString().trimmed();
    l.destino = rs.value(QStringLiteral("DESTINO")).toString();
    l.confirmado = rs.value(QStringLiteral("CONFIRMADO"));
    l.agencia = rs.value(QStringLiteral("AGENCIA"));
    l.devolvido = !rs.value(QStringLiteral("DATA_DEVOLUCAO")).isNull();
    l.reserva = rs.value(QStringLiteral("RESERVA"));
    l.beneficiamento = rs.value(QStringLiteral("BENEFICIAMENTO")).toString();
    return l;
}

namespace {

// The stock condition; with exameFora, as it would read were the exam bound
// first not marked as rejecting.
QString condicaoDoEstoque(bool exameFora)
{
    // Mirrors RegraBolsa::classifica for a component that never moved, seen
    // from the blood bank (own agency 1): code 1 and nothing else.
    return QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE M.BOLSA_ESTOQUE=BE.CODIGO) "
        "AND (BE.SITUACAO IS NULL OR TRIM(BE.SITUACAO)<>'Inutilizado') "
        "AND (D.AUTO_EXCLUSAO IS NULL OR UPPER(TRIM(D.AUTO_EXCLUSAO))<>'SIM') "
        "AND NOT EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE SR INNER JOIN EXAME E ON E.CODIGO=SR.EXAME "
        "WHERE SR.DOACAO=BE.DOACAO AND ")
           + (exameFora ? QStringLiteral("E.CODIGO<>? AND ") : QString())
           + CondicaoResultadoReagente(QStringLiteral("SR"), QStringLiteral("E"))
           + QStringLiteral(") "
        "AND BE.VENCIMENTO>=CAST(? AS DATE) "
        "AND ((BE.DOACAO IS NULL AND BEM.CODIGO IS NOT NULL) "
        " OR (D.FASE IN ('Encerrada','Aguardando Envio SHT') "
        "  AND (D.CAUSA_REJEICAO<=0 OR POSITION('AU -' IN D.CATEGORIA)>0 OR POSITION('Autóloga' IN D.CATEGORIA)>0) "
        "  AND ((D.DATA<=CAST(? AS DATE) AND NOT EXISTS (SELECT 1 FROM HISTORICO_DOACAO H "
        "   WHERE H.DOACAO=D.CODIGO AND H.HISTORICO IN (1,8) AND H.DATA>=DATEADD(1 DAY TO CAST(? AS DATE)))) "
        "   OR (D.DIGITADOR>0 AND D.SOROLOGIA_CONFERENTE>0 "
        "   AND D.DIGITADOR<>D.SOROLOGIA_CONFERENTE AND BE.CONFERENCIA1>0 AND BE.CONFERENCIA2>0 "
        "   AND BE.CONFERENCIA1<>BE.CONFERENCIA2)))) ");
}

} // namespace

QString condicaoEmEstoque()
{
    return condicaoDoEstoque(false);
}

QVariantList valoresEmEstoque()
{
    const QDate corte = RegraBolsa::dataCorte();
    return {RegraBolsa::hoje(), corte, corte};
}

QString retidosPeloExame()
{
    // Read from the exam's few results other than "NEG" and "NOR", the
    // range of the index of exactly that expression that holds the exam's
    // (IX_SOROLOGIA_NAO_NEGATIVA), not from every result of it nor every
    // component ever made; "+ 0" keeps the exam's key from leading instead.
    return QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE SRX INNER JOIN EXAME EX ON EX.CODIGO=SRX.EXAME+0 "
                          "INNER JOIN BOLSA_ESTOQUE BE ON BE.DOACAO=SRX.DOACAO "
                          "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
                          "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO "
                          "WHERE (CASE WHEN UPPER(TRIM(SRX.RESULTADO)) IN ('NEG', 'NOR') THEN NULL "
                          "ELSE SRX.EXAME * 2147483648 + SRX.CODIGO END) BETWEEN ? AND ? AND ")
           + CondicaoResultadoReagente(QStringLiteral("SRX"), QStringLiteral("EX")) + QStringLiteral(" AND ")
           + condicaoDoEstoque(true);
}

QVariantList valoresRetidosPeloExame(int exame)
{
    const qint64 faixa = qint64(exame) * 2147483648LL;
    return QVariantList{faixa, faixa + 2147483647LL, exame} + valoresEmEstoque();
}

} // namespace ConsultaBolsa
