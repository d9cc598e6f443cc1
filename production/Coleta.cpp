/*
 * Decides what a blood collection may do at its current phase: which input is refused, which phase
 * follows, and which commands and frames open. The functions keep no state between calls; answers
 * depend on the arguments, and only the duplicate-label check in ValidaDados queries the database.
 * Bag kind and phase text drive most of the decisions: EstadoComandos combines PodeSalvar,
 * PodeExcluir and TipoBolsa, while HabilitaQuadros and the field check share AfereseOuCelula.
 */
#include "production/Coleta.h"

#include "production/EtiquetaNumero.h"

#include "controls/Funcoes.h"
#include "donation/Triagem.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QDate>
#include <QStringList>

namespace Coleta {

int TipoBolsa(const QString &tipoBolsa)
{
    // The list is searched for the argument, not the reverse, so an empty text gives 1. Since
    // AfereseOuCelula searches the same way, an empty kind also needs the three supplies but no
    // segment.
    if (QStringLiteral("Plaquetaferese, Plasmaferese").contains(tipoBolsa))
        return 1;
    return tipoBolsa == StemCell ? 2 : 0;
}

bool AfereseOuCelula(const QString &tipoBolsa)
{
    return QStringLiteral("Stem Cell, Plaquetaferese, Plasmaferese").contains(tipoBolsa);
}

QString ValidaDados(const Campos &c, DbConnection &db)
{
    // A cause skips every check below, the duplicate-label lookup included.
    if (c.causa > 0)
        return {};
    // A hematocrit is a percentage: the refusal says how the text was read
    // (a thousands point, a decimal comma) and what it may be.
    const double hematocrito = Triagem::Medida(c.hematocrito);
    // Only the exact phase "Hematócrito" accepts 100; "Aguardando Hematócrito" has the 99.99
    // limit.
    const double maximo = c.fase == Hematocrito ? 100 : 99.99;
    if (hematocrito < 0 || hematocrito > maximo)
        return QStringLiteral("Hematócrito com valor incorreto: \"%1\" foi lido como %2 %, fora de 0 a %3 %. Confira o "
                              "valor digitado.")
            .arg(c.hematocrito.trimmed(), TextoNumero(hematocrito), TextoNumero(maximo));
    if (c.fase == Hematocrito) {
        if (c.hematocrito.trimmed().isEmpty() && c.hemoglobinaPre.trimmed().isEmpty())
            return QStringLiteral("Hematócrito ou Hemoglobina deve ser preenchido!");
        if (c.tipoBolsa == QLatin1String("Plaquetaferese") && c.plaquetaPre.trimmed().isEmpty())
            return QStringLiteral("Plaquetas deve ser preenchido!");
    }
    // With the bag frame disabled, neither label, segment nor supplies are judged.
    if (!c.quadroBolsa)
        return {};
    if (c.fabricanteCodigo.trimmed().isEmpty() || c.fabricanteLote.trimmed().isEmpty())
        return QStringLiteral("Código do Fabricante e Lote do Fabricante não podem ser vazios!");
    // A stem cell label skips the format check but still goes through the duplicate lookup below.
    if (c.tipoBolsa != StemCell && !EtiquetaNumero::EtiquetaValida(c.etiqueta))
        return EtiquetaInvalida;
    if (c.segmento.trimmed().isEmpty() && !AfereseOuCelula(c.tipoBolsa))
        return QStringLiteral("Segmento inválido!");
    // The query does not exclude the donation being edited, so an unchanged label must skip it or
    // the donation would be reported as its own duplicate.
    if (c.etiqueta != c.etiquetaGravada && !c.etiqueta.trimmed().isEmpty()) {
        const RecordsetPtr rs = db.openRecordset(
            QStringLiteral("SELECT DOACAO.NUMERO, DOACAO.DATA, DOADOR.NOME FROM DOACAO INNER JOIN DOADOR ON "
                           "DOADOR.CODIGO=DOACAO.DOADOR INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO WHERE "
                           "COLETA.ETIQUETA_BOLSA=?"),
            {c.etiqueta});
        // A failed read refuses the save, since uniqueness could not be established.
        if (!rs)
            return QStringLiteral("Falha de leitura de registros!\n") + db.lastError();
        if (!rs->Eof())
            return QStringList{QStringLiteral("Número Etiqueta Bolsa já utilizada!"),
                               QStringLiteral("Remova primeiro o número da etiqueta bolsa da doação abaixo."),
                               QStringLiteral("Triagem: ") + rs->value(0).toString() + QStringLiteral(" - Data da doação: ")
                                   + rs->value(1).toDate().toString(QStringLiteral("dd/MM/yyyy")),
                               QStringLiteral("Doador: ") + rs->value(2).toString()}
                .join(QLatin1Char('\n'));
    }
    // The codes share their index with Insumos: {4, 0, 7} stops at index 1 and names "Solução
    // Fisiológica".
    if (AfereseOuCelula(c.tipoBolsa))
        for (int i = 0; i < 3; ++i)
            if (c.insumo[i] <= 0)
                return Insumos[i] + QStringLiteral(" não selecionado!");
    return {};
}

QString NovaFase(bool causa, bool hematocritoOuHemoglobina, bool etiqueta, const QString &tipoBolsa)
{
    if (causa)
        return Encerrada;
    // No save leaves a donation where no window saves its kind: the
    // collection refuses a stem cell at the hematocrit step, and the
    // processing takes its hematocrit and haemoglobin.
    if (hematocritoOuHemoglobina || TipoBolsa(tipoBolsa) == 2)
        return etiqueta ? AguardandoProcessamento : AguardandoColeta;
    // A label alone does not advance the phase: whole blood with a label but neither measurement
    // stays here.
    return Hematocrito;
}

bool PodeSalvar(const QString &fase, const QString &tipoBolsa, const QString &grupoCausa)
{
    if (fase == AguardandoColeta || fase == FaseColeta || fase == AguardandoProcessamento)
        return true;
    if (fase == AguardandoHematocrito || fase == Hematocrito)
        return TipoBolsa(tipoBolsa) != 2;
    if (fase == Encerrada) {
        const QString g = grupoCausa.trimmed();
        return g == QLatin1String("Coleta") || g == QLatin1String("Todos");
    }
    return false;
}

bool PodeExcluir(const QString &fase, const QString &grupoCausa)
{
    if (fase == AguardandoHematocrito || fase == Hematocrito || fase == AguardandoColeta || fase == FaseColeta
        || fase == AguardandoProcessamento)
        return true;
    if (fase == Encerrada) {
        const QString g = grupoCausa.trimmed();
        return g == QLatin1String("Triagem") || g == QLatin1String("Coleta");
    }
    return false;
}

Comandos EstadoComandos(bool carregada, const QString &fase, const QString &tipoBolsa, int marcador,
                        bool temEtiqueta, const QString &grupoCausa)
{
    Comandos c;
    if (!carregada)
        return c;
    c.salvar = PodeSalvar(fase, tipoBolsa, grupoCausa);
    c.excluir = marcador > 0 && PodeExcluir(fase, grupoCausa);
    // A stored row prints only with a label; without one, only a stem cell still awaiting
    // hematocrit prints.
    c.imprimir = marcador > 0 ? temEtiqueta : (TipoBolsa(tipoBolsa) == 2 && fase == AguardandoHematocrito);
    c.historico = true;
    c.doacao = true;
    return c;
}

Quadros HabilitaQuadros(bool carregada, const QString &fase, const QString &tipoBolsa)
{
    Quadros q;
    if (!carregada)
        return q;
    const bool afereseOuCelula = AfereseOuCelula(tipoBolsa);
    // Matching by substring also takes in the longer names: "Aguardando Coleta" contains "Coleta",
    // and "Aguardando Hematócrito" contains "Hematócrito". "Processamento" alone and "Encerrada"
    // match nothing, so their frames stay closed.
    const bool atendimento = fase.contains(AguardandoProcessamento) || fase.contains(FaseColeta)
                             || fase.contains(Hematocrito);
    const bool bolsa = fase.contains(FaseColeta) || fase == AguardandoProcessamento;
    q.hematocrito = atendimento;
    q.preAferese = atendimento && afereseOuCelula;
    q.bolsa = bolsa;
    q.insumos = bolsa && afereseOuCelula;
    q.conclusao = atendimento || bolsa;
    return q;
}

bool PedeDias(const QString &tempo, const QString &codigoSht)
{
    if (tempo != QStringLiteral("Temporário"))
        return false;
    const QString codigo = QString::number(qint64(LeNumero(codigoSht)));
    // The commas around the code force a whole-number match: ",10," is not found, although "10"
    // begins "101" and "102".
    return !QStringLiteral(",2,3,4,5,6,9,98,101,102,").contains(QLatin1Char(',') + codigo + QLatin1Char(','));
}

QString TipagemNr(const QString &codigoSht)
{
    // The state code 9 selects the text starting with 2; every other code gets the text starting
    // with 9.
    return qint64(LeNumero(codigoSht)) == 9 ? QStringLiteral("2 - Material insuficiente")
                                          : QStringLiteral("9 - Doação não realizada");
}

} // namespace Coleta
