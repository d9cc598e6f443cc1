#include "release/ConsultaBolsa.h"

#include "platform/db/Recordset.h"
#include "session/TextoGuardado.h"

#include <QDate>

namespace ConsultaBolsa {

namespace {

// The site's release cut-off, read in the statement that judges by it.
QString corteDoBanco()
{
    return QStringLiteral("(SELECT CL.DATA FROM CORTE_LIBERACAO CL WHERE CL.CODIGO=1)");
}

// movimento false: the movement's document and destination left empty (a
// read that does not join them).
QString colunas(bool propria, bool movimento = true)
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
             + nomeDoExame(QStringLiteral("EJ")) + QStringLiteral(" AS REAGENTE_EXAME, SRJ.RESULTADO AS REAGENTE_RESULTADO, ")
             + nomeDoExame(QStringLiteral("EP"))
             + QStringLiteral(" AS PENDENTE_EXAME, "
                              // Every one, read only where there is a first.
                              "IIF(SRJ.CODIGO IS NULL, NULL, SOROLOGIA_REAGENTES(D.CODIGO)) AS REAGENTES, "
                              "IIF(EP.CODIGO IS NULL, NULL, SOROLOGIA_PENDENTES(D.CODIGO)) AS PENDENTES, ")
             + nomeDoExame(QStringLiteral("EPO")) + QStringLiteral(" AS POUPADO_EXAME, EPO.EXIGIDO_DESDE AS POUPADO_DESDE, ");
    else
        s += QStringLiteral(
            "BEM.ETIQUETA_BOLSA, BE.VENCIMENTO, BE.VOLUME, TS.GRUPO || ' - ' || TS.FATOR_RH AS TIPO_SANGUINEO, "
            "-1 AS DOACAO, 'Encerrada' AS FASE, 0 AS CAUSA_REJEICAO, 0 AS RECEPTOR, BEM.DATA_COLETA AS DATA_CO, "
            "'Voluntário' AS CATEGORIA, 0 AS DIGITADOR, 0 AS SOROLOGIA_CONFERENTE, 0 AS PROPRIA, "
            "CAST(NULL AS VARCHAR(3)) AS AUTO_EXCLUSAO, CAST(NULL AS TIMESTAMP) AS REGISTRO_COLETA, "
            "CAST(NULL AS VARCHAR(80)) AS REAGENTE_EXAME, CAST(NULL AS VARCHAR(80)) AS REAGENTE_RESULTADO, "
            "CAST(NULL AS VARCHAR(80)) AS PENDENTE_EXAME, CAST(NULL AS VARCHAR(8000)) AS REAGENTES, "
            "CAST(NULL AS VARCHAR(8000)) AS PENDENTES, CAST(NULL AS VARCHAR(80)) AS POUPADO_EXAME, "
            "CAST(NULL AS DATE) AS POUPADO_DESDE, ");
    s += movimento ? QStringLiteral("DESTINO.DESCRICAO AS DESTINO, DESTINO.CODIGO_SHT AS DESTINO_SHT, BM_BE.CONFIRMADO, "
                                    "BM.AGENCIA, BM_BE.DATA_DEVOLUCAO, BM.RESERVA, ")
                   : QStringLiteral("CAST(NULL AS VARCHAR(80)) AS DESTINO, CAST(NULL AS VARCHAR(10)) AS DESTINO_SHT, "
                                    "BM_BE.CONFIRMADO, CAST(NULL AS INTEGER) AS AGENCIA, BM_BE.DATA_DEVOLUCAO, "
                                    "CAST(NULL AS INTEGER) AS RESERVA, ");
    s += QStringLiteral(
        "CASE WHEN BM_BE.BENEFICIAMENTO IS NULL THEN '' ELSE UPPER(BM_BE.BENEFICIAMENTO) END AS BENEFICIAMENTO, "
        "BE.SITUACAO, BE.CONFERENCIA1, BE.CONFERENCIA2, ")
         + corteDoBanco() + QStringLiteral(" AS CORTE_LIBERACAO ");
    return s;
}

// The joins of an own component (BE): its donation and, as the database
// finds them, the row of the donation's first result that rejects it, its
// first exam not done and its first exam not done that spares it.
const char *const juncoesProprias =
    "INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO=BE.COMPONENTE_SANGUINEO "
    "INNER JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
    "LEFT JOIN COLETA ON COLETA.DOACAO=D.CODIGO "
    "LEFT JOIN TIPO_SANGUINEO TS ON TS.CODIGO=D.TIPO_SANGUINEO "
    "LEFT JOIN SOROLOGIA_REAGENTE SRJ ON SRJ.CODIGO=SOROLOGIA_REJEICAO(D.CODIGO) "
    "LEFT JOIN EXAME EJ ON EJ.CODIGO=SRJ.EXAME "
    "LEFT JOIN EXAME EP ON EP.CODIGO=SOROLOGIA_PENDENTE(D.CODIGO) "
    "LEFT JOIN EXAME EPO ON EPO.CODIGO=SOROLOGIA_POUPADO(D.CODIGO) ";

const char *const juncoesRecebidas =
    "INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO=BE.COMPONENTE_SANGUINEO "
    "INNER JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO "
    "LEFT JOIN TIPO_SANGUINEO TS ON TS.CODIGO=BEM.TIPO_SANGUINEO ";

QString origem(bool propria)
{
    return QStringLiteral("FROM BOLSA_ESTOQUE BE ") + QLatin1String(propria ? juncoesProprias : juncoesRecebidas);
}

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

// A column of the database's lines, one item each.
QStringList linhas(const Recordset &rs, const char *coluna)
{
    return rs.value(QLatin1String(coluna)).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QString componente()
{
    return QStringLiteral("SELECT ") + colunas(true) + origem(true) + QLatin1String(todosMovimentos)
           + QStringLiteral("WHERE BE.CODIGO=? UNION SELECT ") + colunas(false) + origem(false)
           + QLatin1String(todosMovimentos) + QStringLiteral("WHERE BE.CODIGO=? ORDER BY 1 DESC NULLS LAST");
}

QString componentesPropriosComUltimoMovimento(bool porEtiqueta)
{
    return QStringLiteral("SELECT ") + colunas(true) + origem(true) + QLatin1String(ultimoMovimento)
           + (porEtiqueta ? QStringLiteral("WHERE COLETA.ETIQUETA_BOLSA=?") : QStringLiteral("WHERE BE.CODIGO=?"))
           + QStringLiteral(" ORDER BY BE.CODIGO");
}

QString componentesDoDocumento()
{
    // Read from the document's rows: the outer join keeps them first in the
    // plan (every row has its component), whatever the tables' sizes.
    return QStringLiteral("SELECT ") + colunas(true, false)
           + QStringLiteral("FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE "
                            "LEFT JOIN BOLSA_ESTOQUE BE ON BE.CODIGO=BM_BE.BOLSA_ESTOQUE ")
           + QLatin1String(juncoesProprias) + QStringLiteral("WHERE BM_BE.BOLSA_MOVIMENTO=? ORDER BY BE.CODIGO");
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
    l.resultadoReagente = comoGuardado(rs.value(QStringLiteral("REAGENTE_RESULTADO")).toString());
    l.examePendente = rs.value(QStringLiteral("PENDENTE_EXAME")).toString();
    l.examePoupado = rs.value(QStringLiteral("POUPADO_EXAME")).toString();
    l.exigidoDesde = rs.value(QStringLiteral("POUPADO_DESDE")).toDate();
    l.reagentes = linhas(rs, "REAGENTES");
    for (QString &r : l.reagentes)
        r = comoGuardado(r);
    l.pendentes = linhas(rs, "PENDENTES");
    l.corte = rs.value(QStringLiteral("CORTE_LIBERACAO")).toDate();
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

// Where a component's movements leave it, seen from the blood bank: it
// never moved, or its latest movement (the greatest row) brought it back
// from the ward with the return confirmed, gave only a fraction of it (at
// the bank, or autologous), or ceded or returned it here, confirmed.
QString condicaoDoMovimento()
{
    return QStringLiteral(
        "(NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE M.BOLSA_ESTOQUE=BE.CODIGO) "
        "OR EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M "
        "INNER JOIN BOLSA_MOVIMENTO BM ON BM.CODIGO=M.BOLSA_MOVIMENTO INNER JOIN DESTINO DS ON DS.CODIGO=BM.DESTINO "
        "WHERE M.CODIGO=(SELECT MAX(X.CODIGO) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE X WHERE X.BOLSA_ESTOQUE=BE.CODIGO) "
        "AND ((TRIM(DS.CODIGO_SHT)='01' AND M.DATA_DEVOLUCAO IS NOT NULL AND (M.CONFIRMADO IS NULL OR M.CONFIRMADO=-1)) "
        "OR (TRIM(DS.CODIGO_SHT)='01' AND M.DATA_DEVOLUCAO IS NULL "
        "AND UPPER(COALESCE(M.BENEFICIAMENTO,'')) CONTAINING 'FRACIONADA' "
        "AND (BM.AGENCIA IS NULL OR BM.AGENCIA=1 OR POSITION('AU -' IN D.CATEGORIA)>0 "
        "OR POSITION('Autóloga' IN D.CATEGORIA)>0)) "
        "OR (TRIM(DS.CODIGO_SHT) IN ('02','06','') AND (BM.AGENCIA IS NULL OR BM.AGENCIA=1) "
        "AND (M.CONFIRMADO IS NULL OR M.CONFIRMADO=-1)))))");
}

// The stock condition; with exameFora, as it would read were the exam bound
// first not marked as rejecting.
QString condicaoDoEstoque(bool exameFora)
{
    // Mirrors RegraBolsa::classifica seen from the blood bank (own agency
    // 1): code 1 and nothing else. A test not done holds the component as
    // the missing checks do. Its movements last, as ESTOQUE_AVALIA reads
    // them: most components ever made moved, and few pass the rest.
    return QStringLiteral(
        "(BE.SITUACAO IS NULL OR TRIM(BE.SITUACAO)<>'Inutilizado') "
        "AND (D.AUTO_EXCLUSAO IS NULL OR UPPER(TRIM(D.AUTO_EXCLUSAO))<>'SIM') "
        "AND ")
           + (exameFora ? QStringLiteral("NOT EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE SR INNER JOIN EXAME E "
                                         "ON E.CODIGO=SR.EXAME WHERE SR.DOACAO=BE.DOACAO AND E.CODIGO<>? "
                                         "AND COALESCE(E.BLOQUEIA_CARTEIRA,0)<>0 AND SOROLOGIA_JUIZO(SR.RESULTADO)=2) ")
                        : QStringLiteral("SOROLOGIA_REJEICAO(BE.DOACAO) IS NULL "))
           + QStringLiteral(
        "AND BE.VENCIMENTO>=CAST(? AS DATE) "
        "AND ((BE.DOACAO IS NULL AND BEM.CODIGO IS NOT NULL) "
        " OR (D.FASE IN ('Encerrada','Aguardando Envio SHT') "
        "  AND (D.CAUSA_REJEICAO<=0 OR POSITION('AU -' IN D.CATEGORIA)>0 OR POSITION('Autóloga' IN D.CATEGORIA)>0) "
        "  AND ((D.DATA<=")
           + corteDoBanco()
           + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM HISTORICO_DOACAO H "
        "   WHERE H.DOACAO=D.CODIGO AND H.HISTORICO IN (1,8) AND H.DATA>=DATEADD(1 DAY TO ")
           + corteDoBanco()
           + QStringLiteral("))) "
        "   OR (D.DIGITADOR>0 AND D.SOROLOGIA_CONFERENTE>0 "
        "   AND D.DIGITADOR<>D.SOROLOGIA_CONFERENTE AND BE.CONFERENCIA1>0 AND BE.CONFERENCIA2>0 "
        "   AND BE.CONFERENCIA1<>BE.CONFERENCIA2 AND ")
           + (exameFora
                  // SOROLOGIA_PENDENTE's rule, but for the exam.
                  ? QStringLiteral("NOT EXISTS (SELECT 1 FROM EXAME E LEFT JOIN SOROLOGIA_REAGENTE SR "
                                   "ON SR.DOACAO=D.CODIGO AND SR.EXAME=E.CODIGO WHERE E.CODIGO<>? "
                                   "AND COALESCE(E.BLOQUEIA_CARTEIRA,0)<>0 AND E.SITUACAO='Ativo' "
                                   "AND (E.EXIGIDO_DESDE IS NULL OR D.DATA IS NULL OR D.DATA>=E.EXIGIDO_DESDE) "
                                   "AND IIF(SR.CODIGO IS NULL, 1, SOROLOGIA_JUIZO(SR.RESULTADO))=1)")
                  : QStringLiteral("SOROLOGIA_PENDENTE(D.CODIGO) IS NULL"))
           + QStringLiteral(")))) AND ") + condicaoDoMovimento();
}

} // namespace

QString nomeDoExame(const QString &exame)
{
    return QStringLiteral("COALESCE(NULLIF(TRIM(%1.DESCRICAO),''),'Exame '||%1.CODIGO)").arg(exame);
}

QString condicaoEmEstoque()
{
    return condicaoDoEstoque(false);
}

QVariantList valoresEmEstoque()
{
    return {RegraBolsa::hoje()};
}

QString retidosPeloExame()
{
    // The mark lets out the components its rejecting results keep out,
    // read from the exam's few results other than "NEG" and "NOR" (the
    // range of IX_SOROLOGIA_NAO_NEGATIVA that holds the exam's; "+ 0" keeps
    // the exam's key from leading instead), and those its tests not done
    // hold, all among the kept ones: never every component ever made.
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT BE0.CODIGO FROM SOROLOGIA_REAGENTE SRX "
                          "INNER JOIN BOLSA_ESTOQUE BE0 ON BE0.DOACAO=SRX.DOACAO "
                          "WHERE (CASE WHEN UPPER(TRIM(SRX.RESULTADO)) IN ('NEG', 'NOR') THEN NULL "
                          "ELSE SRX.EXAME * 2147483648 + SRX.CODIGO END) BETWEEN ? AND ? "
                          "UNION SELECT EB.BOLSA_ESTOQUE FROM ESTOQUE_BOLSA EB) C "
                          "INNER JOIN BOLSA_ESTOQUE BE ON BE.CODIGO=C.CODIGO "
                          "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
                          "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO "
                          "WHERE BE.DOACAO IS NOT NULL AND ")
           + condicaoDoEstoque(true) + QStringLiteral(" AND NOT (") + condicaoDoEstoque(false)
           + QLatin1Char(')');
}

QString retidosPelaExigencia()
{
    // Among the kept ones: a component held by the exam is kept too.
    return QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA EB INNER JOIN BOLSA_ESTOQUE BE ON BE.CODIGO=EB.BOLSA_ESTOQUE "
                          "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
                          "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO "
                          "WHERE BE.DOACAO IS NOT NULL AND ")
           + condicaoDoEstoque(false)
           + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE SR WHERE SR.DOACAO=BE.DOACAO "
                            "AND SR.EXAME=? AND SOROLOGIA_JUIZO(SR.RESULTADO)=0) "
                            "AND (EXISTS (SELECT 1 FROM SOROLOGIA_REAGENTE SR WHERE SR.DOACAO=BE.DOACAO "
                            "AND SR.EXAME=? AND SOROLOGIA_JUIZO(SR.RESULTADO)=2) "
                            "OR D.DATA IS NULL OR D.DATA>=CAST(? AS DATE))");
}

QVariantList valoresRetidosPelaExigencia(int exame, const QDate &desde)
{
    return valoresEmEstoque() + QVariantList{exame, exame, desde};
}

QString comoGuardado(const QString &texto)
{
    return TextoGuardado::escrito(texto);
}

QVariantList valoresRetidosPeloExame(int exame)
{
    const qint64 faixa = qint64(exame) * 2147483648LL;
    const QVariantList estoque = valoresEmEstoque();
    return QVariantList{faixa, faixa + 2147483647LL, exame} + estoque + QVariantList{exame} + estoque;
}

} // namespace ConsultaBolsa
