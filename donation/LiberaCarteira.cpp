#include "donation/LiberaCarteira.h"

#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/RunState.h"

#include <QMap>
#include <QString>

bool ResultadoAceito(const QString &resultado)
{
    const QString r = resultado.trimmed().toUpper();
    return r.isEmpty() || r == QLatin1String("NR.") || r == QLatin1String("NEG") || r == QLatin1String("NOR");
}

namespace {

// Without a serology typed and checked by two people there are no results
// to vouch for: a donor refused at screening or a bag closed before its
// tests gets no card.
const QString SqlConferida = QStringLiteral(
    "SELECT 1 FROM DOACAO WHERE CODIGO=? AND DIGITADOR>0 AND SOROLOGIA_CONFERENTE>0 "
    "AND DIGITADOR<>SOROLOGIA_CONFERENTE");

bool sorologiaConferida(FBDataProvider &dp, int doacao)
{
    const RecordsetPtr rs = dp.rsOpen(SqlConferida, QVariantList{doacao});
    return rs && !rs->Eof();
}

bool resultadosAceitos(FBDataProvider &dp, int doacao)
{
    // Rows of one position in a fixed order, so that "and"/"or" joins the
    // same exams every time.
    const RecordsetPtr rs = dp.rsOpen(
        // A blocking exam's result is judged by the database, as the
        // rejection is: a text that only looks like "NEG" blocks the card.
        QStringLiteral("SELECT EXAME.POSICAO_CARTEIRA, EXAME.UNIAO_TIPO_AND, EXAME.BLOQUEIA_CARTEIRA, "
                       "TRIM(SOROLOGIA_REAGENTE.RESULTADO), SOROLOGIA_JUIZO(SOROLOGIA_REAGENTE.RESULTADO) "
                       "FROM SOROLOGIA_REAGENTE INNER JOIN EXAME ON "
                       "EXAME.CODIGO=SOROLOGIA_REAGENTE.EXAME WHERE SOROLOGIA_REAGENTE.DOACAO=? "
                       "ORDER BY EXAME.POSICAO_CARTEIRA, EXAME.ORDEM, EXAME.CODIGO"),
        QVariantList{doacao});
    if (!rs)
        return false;
    struct Posicao
    {
        bool aceita = false;
        QString ultimo;
    };
    QMap<int, Posicao> posicoes;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const int pos = rs->value(0).toInt();
        const bool uniaoE = rs->value(1).toInt() != 0;
        const bool bloqueia = rs->value(2).toInt() != 0;
        const QString resultado = rs->value(3).toString();
        const bool veredito = !bloqueia || (ResultadoAceito(resultado) && rs->value(4).toInt() != 2);
        // Exams off the card are no group a site chose to join by "or":
        // each of them is judged alone, so a reactive one is never outvoted
        // by an unrelated clean result.
        if (pos == 0) {
            if (!veredito)
                return false;
            continue;
        }
        Posicao &p = posicoes[pos];
        if (p.ultimo.isEmpty())
            p.aceita = veredito;
        else
            p.aceita = uniaoE ? (p.aceita && veredito) : (p.aceita || veredito);
        p.ultimo = resultado;
    }
    for (const Posicao &p : std::as_const(posicoes))
        if (!p.aceita)
            return false;
    return true;
}

// The shared connection for a donation's rows; false for no donation.
bool conecta(FBDataProvider &dp, int doacao)
{
    if (doacao <= 0 || !gConexao)
        return false;
    dp.setFBConexao(gConexao->Ativa());
    return true;
}

} // namespace

bool LiberaCarteira(int doacao)
{
    FBDataProvider dp;
    return conecta(dp, doacao) && sorologiaConferida(dp, doacao) && resultadosAceitos(dp, doacao);
}

bool SorologiaConferida(int doacao)
{
    FBDataProvider dp;
    return conecta(dp, doacao) && sorologiaConferida(dp, doacao);
}

bool ResultadosConferidos(int doacao)
{
    FBDataProvider dp;
    if (!conecta(dp, doacao))
        return false;
    // A group "NR" is the type a refused donation is sent with, never typed.
    const RecordsetPtr rs = dp.rsOpen(
        SqlConferida + QStringLiteral(" AND EXISTS (SELECT 1 FROM TIPO_SANGUINEO WHERE "
                                      "TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO AND "
                                      "TIPO_SANGUINEO.GRUPO NOT LIKE 'NR%')"),
        QVariantList{doacao});
    return rs && !rs->Eof();
}

bool ResultadosLiberamCarteira(int doacao)
{
    FBDataProvider dp;
    return conecta(dp, doacao) && resultadosAceitos(dp, doacao);
}
