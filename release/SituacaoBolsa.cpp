#include "release/SituacaoBolsa.h"

namespace RegraBolsa {

namespace {
QDate gHojeFixo;
} // namespace

QDate hoje()
{
    return gHojeFixo.isValid() ? gHojeFixo : QDate::currentDate();
}

void setHoje(const QDate &data)
{
    gHojeFixo = data;
}

bool codigoValido(const QString &texto, int *codigo)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() > 10)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const qint64 valor = t.toLongLong();
    if (valor > 2147483647LL)
        return false;
    if (codigo)
        *codigo = int(valor);
    return true;
}

bool encerrada(const QString &fase)
{
    return fase == QLatin1String("Encerrada") || fase == QLatin1String("Aguardando Envio SHT");
}

bool emSorologia(const QString &fase)
{
    return fase == QLatin1String("Aguardando Sorologia") || fase == QStringLiteral("Aguardando conferência");
}

bool autologa(const QString &categoria)
{
    return categoria.contains(QLatin1String("AU -")) || categoria.contains(QStringLiteral("Autóloga"));
}

bool inutilizada(const QString &situacao)
{
    return situacao.trimmed() == QLatin1String("Inutilizado");
}

bool autoExcluida(const QVariant &autoExclusao)
{
    return !autoExclusao.isNull()
           && autoExclusao.toString().trimmed().compare(QLatin1String("Sim"), Qt::CaseInsensitive) == 0;
}

QString codigoLido(const QString &texto)
{
    QString codigo = texto.trimmed();
    // ISO/IEC 15424: "]", the symbology's letter and a modifier character.
    if (codigo.size() >= 3 && codigo.at(0) == QLatin1Char(']') && codigo.at(1).isLetter()
        && codigo.at(2).isLetterOrNumber())
        codigo = codigo.mid(3).trimmed();
    return codigo.toUpper();
}

bool mesmoCodigo(const QString &guardado, const QString &lido)
{
    return codigoLido(guardado) == codigoLido(lido);
}

bool vencida(const QDate &vencimento, const QDate &data)
{
    // A component without an expiry cannot be shown to be usable.
    return !vencimento.isValid() || vencimento < data;
}

bool reagente(const LinhaBolsa &linha)
{
    // The database judged the text; a row it found is a rejection.
    return !linha.exameReagente.isEmpty();
}

bool pendente(const LinhaBolsa &linha, const QDate &corte)
{
    // Spared as the sign-off is: a donation released before the checks
    // were recorded may never have had its results typed here.
    return !linha.examePendente.isEmpty() && exigeConferencias(linha, corte);
}

QString textoPendente(const QString &exame)
{
    // "Exame" carries the gender: an exam's name may be of either.
    return QStringLiteral("Exame ") + exame.trimmed() + QStringLiteral(" não realizado");
}

bool sorologiaConferida(int digitador, int conferente)
{
    return digitador > 0 && conferente > 0 && digitador != conferente;
}

bool liberadaConferencia(int conferencia1, int conferencia2)
{
    // Two checks by two people: one person twice is not a release.
    return conferencia1 > 0 && conferencia2 > 0 && conferencia1 != conferencia2;
}

bool exigeConferencias(const LinhaBolsa &linha, const QDate &corte)
{
    if (!linha.propria)
        return false;
    const bool datadaAntes = linha.dataDoacao.isValid() && corte.isValid() && linha.dataDoacao <= corte;
    const bool coletadaDepois = linha.registroColeta.isValid() && linha.registroColeta > corte;
    return !datadaAntes || coletadaDepois;
}

namespace {

bool agenciaVazia(const QVariant &agencia)
{
    return agencia.isNull() || agencia.toString().trimmed().isEmpty();
}

// A receipt is pending while the row holds any value but -1.
bool confirmacaoPendente(const QVariant &confirmado)
{
    return !confirmado.isNull() && confirmado.toInt() != -1;
}

bool daAgencia(const QVariant &agencia, qint16 agenciaPropria)
{
    if (agenciaVazia(agencia))
        return agenciaPropria == 1;
    return agencia.toInt() == agenciaPropria;
}

} // namespace

FaseBolsa etapaDoacao(const LinhaBolsa &linha, qint16 agenciaPropria, const QDate &data, int receptor,
                      const QDate &corte)
{
    // A self-excluded donation's bags, or a reactive one's, are never
    // usable, whatever the rest says and whenever they were made: a
    // reactive result rejects even before a cause is chosen for it.
    if (inutilizada(linha.situacao) || linha.autoExclusao || reagente(linha))
        return REJEITADA;
    if (encerrada(linha.fase)) {
        if (vencida(linha.vencimento, data))
            return VENCIDA;
        const bool exige = exigeConferencias(linha, corte);
        // Closed without the serology signed off by a second person: closed at
        // collection or processing, never tested.
        if (exige && !sorologiaConferida(linha.digitador, linha.conferenteSorologia))
            return AGUARDANDO_SOROLOGIA;
        const bool conferida = !exige || liberadaConferencia(linha.conferencia1, linha.conferencia2);
        if (autologa(linha.categoria)) {
            if (receptor > 0 && receptor != linha.receptor)
                return AUTOLOGA;
            if (pendente(linha, corte))
                return EXAME_NAO_REALIZADO;
            return conferida ? LIBERADA : AGUARDANDO_LIBERACAO;
        }
        if (linha.causaRejeicao > 0)
            return REJEITADA;
        if (pendente(linha, corte))
            return EXAME_NAO_REALIZADO;
        if (!daAgencia(linha.agencia, agenciaPropria))
            return INDISPONIVEL_AGENCIA;
        return conferida ? LIBERADA : AGUARDANDO_LIBERACAO;
    }
    if (emSorologia(linha.fase))
        return AGUARDANDO_SOROLOGIA;
    return INDISPONIVEL;
}

FaseBolsa classificaPeloMovimento(const LinhaBolsa &linha, qint16 agenciaPropria, const QDate &data, int receptor,
                                  const QDate &corte)
{
    const FaseBolsa etapa1 = etapaDoacao(linha, agenciaPropria, data, receptor, corte);
    if (!linha.temMovimento)
        return etapa1;
    const QString tipo = linha.destinoSht.isNull() ? QString() : linha.destinoSht.toString();
    if (!linha.destinoSht.isNull() && tipo == QLatin1String("01")) {
        // Back from the ward: in stock again only once its receipt is
        // confirmed. A returned bag is the transfusing agency's again, and
        // the blood bank's (own agency 1) whichever agency transfused it.
        if (linha.devolvido) {
            if (confirmacaoPendente(linha.confirmado))
                return DEVOLUCAO_NAO_CONFIRMADA;
            if (agenciaPropria == 1 && etapa1 == INDISPONIVEL_AGENCIA) {
                LinhaBolsa doBanco = linha;
                doBanco.agencia = QVariant();
                return etapaDoacao(doBanco, agenciaPropria, data, receptor, corte);
            }
            return etapa1;
        }
        // Only a fraction given: the rest is judged as if in stock.
        if (linha.beneficiamento.contains(QLatin1String("FRACIONADA")))
            return etapa1;
        return (!linha.reserva.isNull() && linha.reserva.toInt() == 0) ? TRANSFUNDIDA : RESERVADA;
    }
    if (!linha.destinoSht.isNull()
        && (tipo == QLatin1String("02") || tipo == QLatin1String("06") || tipo.isEmpty())) {
        if (!agenciaVazia(linha.agencia) && linha.agencia.toInt() != agenciaPropria)
            return INDISPONIVEL_AGENCIA;
        if (confirmacaoPendente(linha.confirmado))
            return CEDENCIA_NAO_CONFIRMADA;
        return etapa1;
    }
    return DESTINADA;
}

FaseBolsa classifica(const LinhaBolsa &linha, qint16 agenciaPropria, const QDate &data, int receptor,
                     const QDate &corte)
{
    const FaseBolsa fase = classificaPeloMovimento(linha, agenciaPropria, data, receptor, corte);
    // Held here for a patient or on its way back: what its donation says
    // comes first, so that a rejection after the reservation shows.
    if (fase != RESERVADA && fase != DEVOLUCAO_NAO_CONFIRMADA && fase != CEDENCIA_NAO_CONFIRMADA)
        return fase;
    const std::optional<FaseBolsa> doacao = recusaDaDoacao(linha, corte);
    return doacao ? *doacao : fase;
}

std::optional<FaseBolsa> recusaDaDoacao(const LinhaBolsa &linha, const QDate &corte)
{
    if (inutilizada(linha.situacao) || linha.autoExclusao || reagente(linha))
        return REJEITADA;
    if (encerrada(linha.fase) && linha.causaRejeicao > 0 && !autologa(linha.categoria))
        return REJEITADA;
    if (pendente(linha, corte))
        return EXAME_NAO_REALIZADO;
    return std::nullopt;
}

std::optional<QString> destinoLiberacao(const LinhaBolsa &linha, qint16 agenciaPropria)
{
    if (!linha.temMovimento)
        return std::nullopt;
    const QString tipo = linha.destinoSht.isNull() ? QString() : linha.destinoSht.toString();
    // Given, reserved, discarded, lent or returned elsewhere and not back.
    if ((linha.destinoSht.isNull() || tipo != QLatin1String("02")) && !linha.devolvido)
        return linha.destino;
    // Ceded to another agency.
    if (!agenciaVazia(linha.agencia) && linha.agencia.toInt() != agenciaPropria && !linha.devolvido)
        return linha.destino;
    if (confirmacaoPendente(linha.confirmado))
        return QStringLiteral("Devolução não confirmada");
    return std::nullopt;
}

QString palavra(FaseBolsa fase, const LinhaBolsa &linha)
{
    switch (fase) {
    case DESTINADA: return QLatin1Char('(') + linha.destino.toUpper() + QLatin1Char(')');
    case LIBERADA:
        return autologa(linha.categoria) ? QStringLiteral("(AUTÓLOGA/LIBERADA)") : QStringLiteral("(LIBERADA)");
    case INDISPONIVEL_AGENCIA: return QStringLiteral("(INDISPONÍVEL PARA ESSA AGÊNCIA)");
    case TRANSFUNDIDA: return QStringLiteral("(TRANSFUNDIDA)");
    case CEDENCIA_NAO_CONFIRMADA: return QStringLiteral("(CEDÊNCIA/DEVOLUÇÃO NÃO CONFIRMADA)");
    case RESERVADA: return QStringLiteral("(RESERVADA)");
    case VENCIDA: return QStringLiteral("(VENCIDA)");
    case AGUARDANDO_SOROLOGIA:
    case EXAME_NAO_REALIZADO: return QStringLiteral("(AGUARDANDO SOROLOGIA)");
    case AUTOLOGA: return QStringLiteral("(AUTÓLOGA)");
    case REJEITADA: return QStringLiteral("(REJEITADA)");
    case INDISPONIVEL: return QStringLiteral("(INDISPONÍVEL)");
    case AGUARDANDO_LIBERACAO: return QStringLiteral("(AGUARDANDO LIBERAÇÃO)");
    case DEVOLUCAO_NAO_CONFIRMADA: return QStringLiteral("(DEVOLUÇÃO NÃO CONFIRMADA)");
    }
    return {};
}

namespace {

// The exams not done, or the first one where the list was not read.
QStringList naoRealizados(const LinhaBolsa &linha)
{
    QStringList m;
    for (const QString &exame : linha.pendentes)
        m << textoPendente(exame);
    if (m.isEmpty() && !linha.examePendente.isEmpty())
        m << textoPendente(linha.examePendente);
    return m;
}

} // namespace

QStringList motivos(FaseBolsa fase, const LinhaBolsa &linha)
{
    switch (fase) {
    case REJEITADA: {
        if (!reagente(linha))
            return {};
        QStringList m;
        for (const QString &r : linha.reagentes)
            m << r.trimmed();
        if (m.isEmpty())
            m << linha.exameReagente.trimmed() + QStringLiteral(": ") + linha.resultadoReagente.trimmed();
        return m;
    }
    case EXAME_NAO_REALIZADO:
        return naoRealizados(linha);
    case AGUARDANDO_SOROLOGIA:
        // Before the typing every exam is still to be done: the typing is
        // what is missing.
        if (linha.digitador <= 0)
            return {QStringLiteral("Sorologia não digitada")};
        if (linha.conferenteSorologia <= 0)
            return naoRealizados(linha) << QStringLiteral("Conferência da sorologia não registrada");
        if (linha.conferenteSorologia == linha.digitador)
            return naoRealizados(linha)
                   << QStringLiteral("Sorologia digitada e conferida pelo mesmo funcionário");
        return naoRealizados(linha);
    case AGUARDANDO_LIBERACAO:
        if (linha.conferencia1 <= 0 && linha.conferencia2 <= 0)
            return {QStringLiteral("1ª e 2ª conferências da liberação não registradas")};
        if (linha.conferencia1 <= 0)
            return {QStringLiteral("1ª conferência da liberação não registrada")};
        if (linha.conferencia2 <= 0)
            return {QStringLiteral("2ª conferência da liberação não registrada")};
        if (linha.conferencia1 == linha.conferencia2)
            return {QStringLiteral("1ª e 2ª conferências da liberação feitas pelo mesmo funcionário")};
        return {};
    default:
        return {};
    }
}

QString texto(FaseBolsa fase, const LinhaBolsa &linha, const QString &codigo)
{
    QString t = linha.descricao.trimmed() + QStringLiteral(" [") + codigo + QStringLiteral("]\n") + palavra(fase, linha);
    for (const QString &m : motivos(fase, linha))
        t += QLatin1Char('\n') + m;
    // Not held for a test the donation was spared: the reason is said.
    if (fase != REJEITADA && !linha.examePoupado.isEmpty())
        t += QStringLiteral("\nExame ") + linha.examePoupado.trimmed() + QStringLiteral(" não exigido (doação anterior a ")
             + linha.exigidoDesde.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(')');
    return t;
}

} // namespace RegraBolsa
