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

bool Liberacao::Processa(const QString &Codigo)
{
    if (!mConexao)
        return falha(msgInexistente);
    bool ok = false;
    const QVariant agencia = mConexao->scalar(QStringLiteral("SELECT AGENCIA FROM CONFIGURACAO WHERE SISTEMA=?"),
                                              {int(gUnidade)}, &ok);
    if (!ok || agencia.isNull())
        return falha(QStringLiteral("A agência desta unidade não está configurada!"));
    const qint16 propria = qint16(agencia.toInt());

    const QString entrada = Codigo.trimmed();
    const bool etiqueta = entrada.size() > 10;
    int codigo = 0;
    RecordsetPtr rs;
    if (etiqueta && entrada.size() <= 11)
        rs = mConexao->openRecordset(ConsultaBolsa::componentesPropriosComUltimoMovimento(true), {entrada});
    else if (!etiqueta && RegraBolsa::codigoValido(entrada, &codigo))
        rs = mConexao->openRecordset(ConsultaBolsa::componentesPropriosComUltimoMovimento(false), {codigo});
    else
        return falha(msgInexistente);
    if (!rs)
        return falha(mConexao->lastError());
    if (rs->RecordCount() == 0)
        return falha(msgInexistente);

    rs->MoveFirst();
    mGrupoABO = rs->value(QStringLiteral("TIPO_SANGUINEO")).toString();
    mEtiquetaBolsa = rs->value(QStringLiteral("ETIQUETA_BOLSA")).toString();
    mFkDoacao = rs->value(QStringLiteral("DOACAO")).toInt();
    if (rs->RecordCount() > 1)
        mFonte = 28;

    const QDate hoje = RegraBolsa::hoje();
    const QDate corte = RegraBolsa::dataCorte();
    for (; !rs->Eof(); rs->MoveNext()) {
        const LinhaBolsa linha = ConsultaBolsa::linha(*rs);
        const int codigoLinha = rs->value(QStringLiteral("CODIGOBOLSA")).toInt();
        // The same status as everywhere else, told in the conference's words:
        // a movement that took the unit away first, then the donation.
        const FaseBolsa fase = RegraBolsa::classifica(linha, propria, hoje, -1, corte);
        QString veredito;
        switch (fase) {
        case DESTINADA:
        case TRANSFUNDIDA:
        case RESERVADA:
            veredito = QLatin1Char('(') + linha.destino.toUpper() + QLatin1Char(')');
            mCorTexto = RegraBolsa::vermelho;
            break;
        case CEDENCIA_NAO_CONFIRMADA:
            veredito = QStringLiteral("(DEVOLUÇÃO NÃO CONFIRMADA)");
            mCorTexto = RegraBolsa::vermelho;
            break;
        case INDISPONIVEL_AGENCIA:
            if (linha.temMovimento) {
                veredito = QLatin1Char('(') + linha.destino.toUpper() + QLatin1Char(')');
                mCorTexto = RegraBolsa::vermelho;
                break;
            }
            [[fallthrough]]; // never moved: at the blood bank, judged by the donation
        case LIBERADA:
        case AGUARDANDO_LIBERACAO:
        case AUTOLOGA:
            if (RegraBolsa::autologa(linha.categoria)) {
                veredito = QStringLiteral("(AUTÓLOGA)");
                mAutologa = true;
                mAferese = linha.categoria.contains(QLatin1String("CPH"));
            } else {
                veredito = QStringLiteral("(LIBERADO)");
                mCorTexto = RegraBolsa::preto;
            }
            mPkCodigo = codigoLinha;
            break;
        case VENCIDA:
            veredito = QStringLiteral("(VENCIDO)");
            mCorTexto = RegraBolsa::vermelho;
            break;
        case REJEITADA:
            veredito = QStringLiteral("(REJEITADO)");
            mCorTexto = RegraBolsa::vermelho;
            break;
        case AGUARDANDO_SOROLOGIA:
        case INDISPONIVEL:
            veredito = QStringLiteral("(AGUARDANDO SOROLOGIA)");
            mCorTexto = RegraBolsa::preto;
            break;
        }
        mFase += linha.descricao.trimmed() + QLatin1Char('[') + QString::number(codigoLinha) + QStringLiteral("]\n")
                 + veredito + QLatin1Char('\n');
    }
    return true;
}
