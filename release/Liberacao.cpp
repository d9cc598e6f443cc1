/*
 * Judges the stock components found under a scanned label or a typed code, and builds the text
 * that reports them. Processa reads the unit's agency, fetches the rows and takes each in turn:
 * RegraBolsa::destinoLiberacao looks at the latest movement, and only a component it lets pass
 * goes on to vereditoDoacao. Verdicts are appended to mFase, and a releasable component leaves its
 * code in mPkCodigo, which stays -1 when none qualifies.
 */
#include "release/Liberacao.h"

#include "release/ConsultaBolsa.h"
#include "release/SituacaoBolsa.h"

#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

const QString Liberacao::titulo = QStringLiteral("Liberação de Bolsas");
const QString Liberacao::msgInexistente = QStringLiteral("Número da Etiqueta Bolsa inválido ou inexistente!");

Liberacao::Liberacao(DbConnection *conexao)
    : mConexao(conexao ? conexao : ConexaoPrincipal())
{
}

bool Liberacao::falha(const QString &texto)
{
    Mensagens::show(nullptr, QMessageBox::Information, titulo, texto);
    return false;
}

QString Liberacao::vereditoDoacao(const LinhaBolsa &linha, qint16 propria, const QDate &hoje, int codigo)
{
    // Receptor -1 names no patient, so an autologous component is not turned away here for being
    // meant for someone else.
    FaseBolsa fase = RegraBolsa::etapaDoacao(linha, propria, hoje, -1, linha.corte);
    switch (fase) {
    case INDISPONIVEL_AGENCIA:
        if (linha.temMovimento) {
            // Back at another agency: not this unit's to release.
            mCorTexto = RegraBolsa::vermelho;
            return QLatin1Char('(') + linha.destino.toUpper() + QLatin1Char(')');
        }
        // etapaDoacao tests the agency after expiry, sign-off, rejection and pending exams, so a
        // component that gets here has passed them. In a unit of agency 5, a component with no
        // movement names no agency, which counts as agency 1's, and so reads INDISPONIVEL_AGENCIA.
        [[fallthrough]]; // never moved: at the blood bank, judged by the donation
    case LIBERADA:
    case AGUARDANDO_LIBERACAO:
    case AUTOLOGA:
        mPkCodigo = codigo;
        if (RegraBolsa::autologa(linha.categoria)) {
            mAutologa = true;
            mAferese = linha.categoria.contains(QLatin1String("CPH"));
            return QStringLiteral("(AUTÓLOGA)");
        }
        mCorTexto = RegraBolsa::preto;
        // What the checks release, in the word F7 gives a released bag.
        return RegraBolsa::palavra(LIBERADA, linha);
    case VENCIDA:
    case REJEITADA:
        mCorTexto = RegraBolsa::vermelho;
        break;
    case INDISPONIVEL:
        // Not yet at the serology: held as the serology holds it.
        fase = AGUARDANDO_SOROLOGIA;
        [[fallthrough]];
    case EXAME_NAO_REALIZADO:
    case AGUARDANDO_SOROLOGIA:
        mCorTexto = RegraBolsa::preto;
        break;
    case DESTINADA:
    case TRANSFUNDIDA:
    case CEDENCIA_NAO_CONFIRMADA:
    case RESERVADA:
    case DEVOLUCAO_NAO_CONFIRMADA:
        // the donation alone never gives these
        mCorTexto = RegraBolsa::vermelho;
        return RegraBolsa::palavra(INDISPONIVEL, linha);
    }
    // A donation in an earlier phase with digitador 0 arrives as AGUARDANDO_SOROLOGIA and gives
    // "(AGUARDANDO SOROLOGIA)", then "Sorologia não digitada" on the next line.
    return (QStringList{RegraBolsa::palavra(fase, linha)} + RegraBolsa::motivos(fase, linha)).join(QLatin1Char('\n'));
}

bool Liberacao::Processa(const QString &Codigo, const QString &inexistente)
{
    if (!mConexao)
        return falha(inexistente);
    bool ok = false;
    const QVariant agencia = mConexao->scalar(QStringLiteral("SELECT AGENCIA FROM CONFIGURACAO WHERE SISTEMA=?"),
                                              {int(gUnidade)}, &ok);
    // A read that failed says so, not that the unit has no agency.
    if (!ok)
        return falha(mConexao->lastError());
    if (agencia.isNull())
        return falha(QStringLiteral("A agência desta unidade não está configurada!"));
    const qint16 propria = qint16(agencia.toInt());

    const QString entrada = Codigo.trimmed();
    // Up to 10 characters are a code, exactly 11 a label, and 12 or more find nothing.
    // codigoValido also refuses letters and values above 2147483647, so 2147483648 is answered
    // with inexistente without a query.
    const bool etiqueta = entrada.size() > 10;
    int codigo = 0;
    RecordsetPtr rs;
    if (etiqueta && entrada.size() <= 11)
        rs = mConexao->openRecordset(ConsultaBolsa::componentesPropriosComUltimoMovimento(true), {entrada});
    else if (!etiqueta && RegraBolsa::codigoValido(entrada, &codigo))
        rs = mConexao->openRecordset(ConsultaBolsa::componentesPropriosComUltimoMovimento(false), {codigo});
    else
        return falha(inexistente);
    if (!rs)
        return falha(mConexao->lastError());
    if (rs->RecordCount() == 0)
        return falha(inexistente);

    rs->MoveFirst();
    mGrupoABO = rs->value(QStringLiteral("TIPO_SANGUINEO")).toString();
    mEtiquetaBolsa = rs->value(QStringLiteral("ETIQUETA_BOLSA")).toString();
    mFkDoacao = rs->value(QStringLiteral("DOACAO")).toInt();
    if (rs->RecordCount() > 1)
        mFonte = 28;

    // Read once, so that every component of a label is judged against the same day even across
    // midnight.
    const QDate hoje = RegraBolsa::hoje();
    for (; !rs->Eof(); rs->MoveNext()) {
        const LinhaBolsa linha = ConsultaBolsa::linha(*rs);
        const int codigoLinha = rs->value(QStringLiteral("CODIGOBOLSA")).toInt();
        QString veredito;
        // First the latest movement, then the donation, in the conference's
        // words.
        if (const std::optional<QString> destino = RegraBolsa::destinoLiberacao(linha, propria)) {
            veredito = QLatin1Char('(') + destino->toUpper() + QLatin1Char(')');
            mCorTexto = RegraBolsa::vermelho;
        } else {
            veredito = vereditoDoacao(linha, propria, hoje, codigoLinha);
        }
        // The text accumulates and no member is reset, so a second call on the same object would
        // add to the first call's verdicts.
        mFase += linha.descricao.trimmed() + QStringLiteral(" [") + QString::number(codigoLinha) + QStringLiteral("]\n")
                 + veredito + QLatin1Char('\n');
    }
    // True means the rows were judged, not that a component may be released; pkCodigo() tells
    // that.
    return true;
}
