/*
 * Carries the operations of the SHT client: settings are read from the INI at creation, getToken
 * opens each operation by restarting its deadline and fetching a token, and HttpRequest runs every
 * exchange within the time left. A send posts its JSON through enviarDados and hands a failed
 * answer to trataRecusa, which stores a refusal in TEMP_SHT and ends in erroEnvio. The flags and
 * the reason left by the last token attempt decide how trataRecusa reads the failure, so it must
 * run before another operation starts. Texts bound for the user or the log pass through limpa
 * first.
 */
#include "sht/SHTWeb.h"

#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "platform/json/Json.h"
#include "platform/net/HttpExchange.h"
#include "sht/SHTWebInterno.h"
#include "sht/ShtHooks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// Answers an empty text when there is no session or no INI yet, so callers treat "no file" and
// "key left blank" alike.
QString lerIni(const QString &chave)
{
    if (!gConexao || !gConexao->ParSist())
        return {};
    return gConexao->parSist().Ler(chave, IniKeys::SHT).trimmed();
}

} // namespace

namespace ShtInterno {

// Strips the status that HttpRequest puts before a failed answer: "400:\r\n{...}" gives
// "\r\n{...}". Only the first colon counts, so those inside the JSON stay; a text without a colon
// comes back whole.
QString aposDoisPontos(const QString &texto)
{
    const qsizetype i = texto.indexOf(QLatin1Char(':'));
    return i < 0 ? texto : texto.mid(i + 1);
}

// Percent-encodes the UTF-8 form for use in a URL: a space becomes %20, and "&" or "/" inside a
// value cannot split the query or the path.
QString codificado(const QString &valor)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

QString primeiraMensagem(const JsonValue &valor)
{
    return valor.isArray() ? valor.at(0).text() : valor.text();
}

JsonValue texto(const QString &valor)
{
    return JsonValue::string(valor);
}

QString campo(const RecordsetPtr &rs, const char *nome)
{
    const QVariant v = rs->value(QString::fromLatin1(nome));
    return v.isNull() ? QString() : v.toString();
}

// Spaces around the digits are accepted and leading zeros drop ("0012" gives 12); an empty,
// non-numeric or overflowing code gives -1.
int numero(const QString &codigo)
{
    bool ok = false;
    const int n = codigo.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Nulls, booleans, lists and objects are refused even with vazioAceito, which only lets a blank
// text through.
bool codigoValido(const JsonValue &valor, bool vazioAceito)
{
    const bool tipo = valor.kind() == JsonValue::Kind::String || valor.kind() == JsonValue::Kind::Number;
    return tipo && (vazioAceito || !valor.text().trimmed().isEmpty());
}

// Cuts to 200 characters before collapsing white space, so the excerpt is one line and may be
// shorter; an answer whose first 200 characters are blank reads as empty.
QString trecho(const QString &resposta)
{
    const QString t = resposta.left(200).simplified();
    return t.isEmpty() ? QStringLiteral("(resposta vazia)") : t;
}

} // namespace ShtInterno

using namespace ShtInterno;

SHTWeb::SHTWeb()
{
    // The mode's item of the frame and gModo change together.
    mTeste = gModo == QLatin1String("Test");
    // The suffix picks the test or production variant of the four keys below; the consumer, bank,
    // agency and time-out keys have no variant.
    const QString sufixo = mTeste ? IniKeys::Test : IniKeys::Prod;
    mClientId = lerIni(IniKeys::ShtClientId + sufixo);
    mClientSecret = lerIni(IniKeys::ShtClientSecret + sufixo);
    mAuthBase = lerIni(IniKeys::ShtAuthBase + sufixo);
    mApiBase = lerIni(IniKeys::ShtApiBase + sufixo);
    // The request paths begin with "/", so a base typed with one or more slashes at its end would
    // otherwise double them.
    while (mAuthBase.endsWith(QLatin1Char('/')))
        mAuthBase.chop(1);
    while (mApiBase.endsWith(QLatin1Char('/')))
        mApiBase.chop(1);
    mConsumerId = lerIni(IniKeys::ShtConsumerId);
    if (mConsumerId.isEmpty())
        mConsumerId = IniKeys::ShtConsumerIdDefault;
    mCodigoBanco = lerIni(IniKeys::CodigoBancoSHT);
    mCodigoAgencia = lerIni(IniKeys::CodigoAgenciaSHT);
    bool ok = false;
    const int segundos = lerIni(IniKeys::ShtTimeout).toInt(&ok);
    // A missing, non-numeric, zero or negative Timeout falls back to 30 seconds, which keeps the
    // deadline of an operation above zero.
    mTimeout = ok && segundos > 0 ? segundos : 30;
}

void SHTWeb::setAgencia(const QString &sValor)
{
    QString agencia = sValor.trimmed();
    // The size test keeps a lone apostrophe from counting as both the opening and the closing one:
    // "'12'" becomes "12", while "'" stays as it is.
    if (agencia.size() >= 2 && agencia.startsWith(QLatin1Char('\'')) && agencia.endsWith(QLatin1Char('\'')))
        agencia = agencia.mid(1, agencia.size() - 2);
    mAgencia = agencia;
}

SHTWeb::Avisar SHTWeb::mostrarEm(QWidget *parent)
{
    // The function keeps parent as a plain pointer, so it must not be called once that window is
    // gone.
    return [parent](const Aviso &aviso) { Mensagens::show(parent, aviso.icone, aviso.titulo, aviso.texto); };
}

QString SHTWeb::Base64EncodeText(const QString &texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (const QChar c : texto)
        bytes.append(c.unicode() < 256 ? char(c.unicode()) : '?');
    return QString::fromLatin1(bytes.toBase64());
}

QString SHTWeb::limpa(const QString &texto) const
{
    // A peer may echo what it was sent; the credentials must not reach a box or the log.
    QString t = texto;
    // The Basic pair is searched too, because the encoded form does not contain the secret as
    // plain text. Texts under 4 characters are skipped: replacing an empty one would put "***"
    // between all characters, and a very short one would blot out ordinary words.
    for (const QString &segredo : {mToken, mClientSecret, Base64EncodeText(mClientId + QLatin1Char(':') + mClientSecret)}) {
        if (segredo.size() >= 4)
            t.replace(segredo, QStringLiteral("***"));
    }
    return t;
}

void SHTWeb::avisa(QMessageBox::Icon icone, const QString &titulo, const QString &texto)
{
    // Cleaned once here, so the kept copy and the one handed to mAvisar are the same. Without an
    // Avisar function the message is only kept.
    const Aviso aviso{icone, titulo, limpa(texto)};
    mAvisos.append(aviso);
    if (mAvisar)
        mAvisar(aviso);
}

void SHTWeb::mostraCorpo(const QString &corpo)
{
    avisa(QMessageBox::NoIcon, QCoreApplication::applicationName(), corpo);
}

DbConnection *SHTWeb::banco() const
{
    // The result can be null when neither connection exists; trataRecusa tests for that before it
    // writes.
    if (mConexao)
        return mConexao;
    return ConexaoPrincipal();
}

int SHTWeb::prazoRestanteMs() const
{
    // The deadline is "forever" only until the first getToken; until then the full time-out
    // applies. Afterwards the floor of 1 ms keeps a used-up deadline from passing zero as the
    // time-out.
    if (mPrazo.isForever())
        return mTimeout * 1000;
    return int(std::max<qint64>(1, mPrazo.remainingTime()));
}

QString SHTWeb::faltaConfiguracao(const QStringList &exigidas) const
{
    // The four environment values are those read at creation, while the keys in exigidas are read
    // from the INI again, so a credential filled in later needs a new object.
    const QString sufixo = mTeste ? IniKeys::Test : IniKeys::Prod;
    // A site that set nothing learns every key at once, not one per attempt.
    const std::pair<QString, QString> doAmbiente[] = {{IniKeys::ShtClientId + sufixo, mClientId},
                                                      {IniKeys::ShtClientSecret + sufixo, mClientSecret},
                                                      {IniKeys::ShtAuthBase + sufixo, mAuthBase},
                                                      {IniKeys::ShtApiBase + sufixo, mApiBase}};
    QStringList faltam;
    for (const auto &[chave, valor] : doAmbiente)
        if (valor.isEmpty())
            faltam << chave;
    for (const QString &chave : exigidas)
        if (lerIni(chave).isEmpty())
            faltam << chave;
    if (faltam.isEmpty())
        return {};
    QString arquivo;
    if (gConexao && gConexao->ParSist())
        arquivo = QFileInfo(gConexao->parSist().fileName()).fileName();
    // The last key is taken off before the join so the list reads naturally: three missing keys
    // give "A, B e C", a single one stands alone.
    const QString ultima = faltam.takeLast();
    return QStringLiteral("O SHT não está configurado neste computador: falta ")
           + (faltam.isEmpty() ? ultima : faltam.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultima)
           + QStringLiteral(" na seção [SHT] do arquivo de configuração")
           + (arquivo.isEmpty() ? QString() : QStringLiteral(" (") + arquivo + QLatin1Char(')'))
           + QStringLiteral(".\nO SHT não foi acessado.");
}

// Only status 200 is success, and resposta then holds the bare body. Any other status gives
// "404:\r\n" plus the body, or the status text when there is none; an exchange that failed gives
// "Error", the code, ": " and a description. getToken and aposDoisPontos cut these texts at the
// first colon, so the layout must stay.
bool SHTWeb::HttpRequest(const QString &url, const QList<Campo> &cabecalhos, QString &resposta,
                         const QString &corpo, const QString &metodo)
{
    const int prazo = prazoRestanteMs();
    // The exchange blocks the window: the frame shows what it waits for.
    ShtHooks::espera(QStringLiteral("Aguardando resposta do SHT (até %1 s)…").arg((prazo + 999) / 1000));
    // The time left is rounded up for the notice (29500 ms shows as 30 s). The notice is cleared
    // right after the exchange, before any return, so no outcome leaves it standing.
    const HttpExchange::Result r = HttpExchange::send(metodo, url, cabecalhos, corpo.toUtf8(), prazo);
    ShtHooks::espera(QString());
    mExpirou = r.timedOut;
    if (!r.exchanged) {
        // Names the whole operation's time-out, not this exchange's share, since the token request
        // may already have used part of it.
        const QString descricao =
            r.timedOut ? QStringLiteral("O SHT não respondeu em %1 s (Timeout da seção [SHT]).").arg(mTimeout)
                       : r.errorText;
        resposta = QStringLiteral("Error") + (r.errorCode >= 0 ? QStringLiteral(" ") : QString())
                   + QString::number(r.errorCode) + QStringLiteral(": ") + descricao;
        return false;
    }
    if (r.status == 200) {
        resposta = r.body;
        return true;
    }
    resposta = QString::number(r.status) + QStringLiteral(":\r\n") + (r.body.isEmpty() ? r.statusText : r.body);
    return false;
}

QString SHTWeb::escopoNaUrl(const QString &escopo) const
{
    return codificado(escopo);
}

// On false mToken is empty and mFalhaToken holds the reason. A box appears for missing settings, a
// failed request or an unreadable answer, but not for a readable answer without a usable token.
bool SHTWeb::getToken(const QString &escopo, const QStringList &exigidas)
{
    // Dropped first, so a failed attempt cannot leave the previous operation's token in use.
    mToken.clear();
    // Every operation starts here: its token and its call share the time-out.
    mPrazo = QDeadlineTimer(std::chrono::seconds(mTimeout));
    mFalhaToken.clear();
    mSemConfiguracao = false;
    if (const QString falta = faltaConfiguracao(exigidas); !falta.isEmpty()) {
        // Told at once, not after a request that cannot go anywhere.
        mFalhaToken = falta;
        mSemConfiguracao = true;
        avisa(QMessageBox::Information, QStringLiteral("Acesso ao sistema SHT"), falta);
        return false;
    }
    const QString url = mAuthBase + QStringLiteral("/centralautenticacao/api/v1/token/jwt")
                        + QStringLiteral("?grant_type=client_credentials&scope=") + escopoNaUrl(escopo);
    const QList<Campo> cabecalhos{
        {QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")},
        {QStringLiteral("Authorization"),
         QStringLiteral("Basic ") + Base64EncodeText(mClientId + QLatin1Char(':') + mClientSecret)}};
    QString resposta;
    QString codigo;
    if (HttpRequest(url, cabecalhos, resposta, QString(), QStringLiteral("POST"))) {
        const JsonValue r = Json::parse(resposta);
        const JsonValue valor = r.value(QStringLiteral("access_token"));
        const QString token = valor.text();
        // The token goes into a header: a line break in it would add headers of the peer's choosing.
        const bool legivel = std::none_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() < 32; });
        if (r.isObject() && legivel) {
            if (valor.isString() && !token.isEmpty()) {
                mToken = token;
                return true;
            }
            // Nothing shown here, but the send that needed it tells why.
            mFalhaToken = valor.isEmpty()    ? QStringLiteral("a resposta não traz \"access_token\".")
                          : valor.isString() ? QStringLiteral("o \"access_token\" da resposta está vazio.")
                                             : QStringLiteral("o \"access_token\" da resposta não é um texto.");
            return false;
        }
        // An unreadable answer is never shown: it may hold the token.
        codigo = QStringLiteral("200");
    } else {
        // "401:\r\n..." is reduced to "401", so the body of a refused token request is not shown.
        // After a time-out the description is added back; the offset of 2 skips the colon and the
        // space.
        const qsizetype dois = resposta.indexOf(QLatin1Char(':'));
        codigo = dois < 0 ? resposta : resposta.left(dois);
        // A silent peer is named as such: its error number alone tells the user nothing.
        if (mExpirou)
            codigo += QLatin1Char('\n') + resposta.mid(dois + 2);
    }
    mFalhaToken = QStringLiteral("Código: ") + codigo;
    avisa(QMessageBox::Information, QStringLiteral("Acesso ao sistema SHT"),
          QStringLiteral("Não foi possível obter chave(token) de acesso!\nCódigo: ") + codigo + QLatin1Char('\n'));
    return false;
}

// sDados is both input and output: the JSON body goes in, and the answer or the failure text of
// HttpRequest comes back. It is empty when no token was obtained.
bool SHTWeb::enviarDados(const QString &caminho, QString &sDados, const QString &escopo)
{
    // For the agency scope the token is requested under the bank scope, while the address of the
    // call below still carries the agency scope.
    const QString escopoToken =
        escopo == QLatin1String("shtnovo.ws.agencia") ? QStringLiteral("shtnovo.ws.banco") : escopo;
    mSemToken = false;
    if (!getToken(escopoToken)) {
        // No exchange took place: there is no answer to read as a refusal.
        mSemToken = true;
        sDados.clear();
        return false;
    }
    const QString url = mApiBase + QStringLiteral("/sesa/shtnovo") + caminho
                        + QStringLiteral("?grant_type=client_credentials&scope=") + escopoNaUrl(escopo);
    const QList<Campo> cabecalhos{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                  {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + mToken},
                                  {QStringLiteral("consumerId"), mConsumerId}};
    const QString corpo = sDados;
    return HttpRequest(url, cabecalhos, sDados, corpo, QStringLiteral("POST"));
}

// Must be built after getToken has succeeded, since it copies the current mToken. The queries are
// GETs without a body, hence no Content-Type.
QList<Campo> SHTWeb::cabecalhosConsulta() const
{
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + mToken},
            {QStringLiteral("consumerId"), mConsumerId}};
}

void SHTWeb::erroEnvio(const Envio &envio, int numero, const QString &descricao, const QString &motivo)
{
    // The reason is recorded whether or not a box is shown, so a batch with mVerErros off can
    // still log it.
    mMotivo = limpa(motivo.isEmpty() ? descricao : motivo).simplified();
    if (mVerErros)
        avisa(QMessageBox::Information, envio.titulo, QString::number(numero) + QStringLiteral(": ") + descricao);
    mRetorno = false;
}

void SHTWeb::trataRecusa(const Envio &envio, int iCodigo, const QString &resposta)
{
    // Tested before mSemToken because missing settings raise both flags. mVerErros is switched off
    // just for this call, so the reason is recorded without a second box, and then restored.
    if (mSemConfiguracao) {
        // Its box has told it already; a second one would say less.
        const bool verErros = std::exchange(mVerErros, false);
        erroEnvio(envio, envio.erroFalha, mFalhaToken);
        mVerErros = verErros;
        return;
    }
    if (mSemToken) {
        const QString motivo = QStringLiteral("Não foi possível obter chave(token) de acesso! ") + mFalhaToken;
        erroEnvio(envio, envio.erroFalha, envio.rotuloFalha + QLatin1Char('\n') + motivo, motivo);
        return;
    }
    // A refusal such as "400:\r\n{"mensagem":["X"]}" is parsed from the part after the status and
    // yields "X". Anything without a text or list under "mensagem" is reported as a plain failure
    // and stores no row.
    const QString cortado = aposDoisPontos(resposta);
    const QString testado = envio.textoInteiro ? resposta : cortado;
    const JsonValue recusa = Json::parse(cortado);
    const JsonValue lista = recusa.value(QStringLiteral("mensagem"));
    if (!testado.contains(QLatin1String("mensagem")) || !(lista.isArray() || lista.isString())) {
        // A status without text or body still names itself.
        const QString razao = !testado.trimmed().isEmpty() ? testado
                              : !resposta.trimmed().isEmpty() ? resposta.trimmed()
                                                              : QStringLiteral("sem resposta do SHT");
        erroEnvio(envio, envio.erroFalha, envio.rotuloFalha + QLatin1Char('\n') + razao,
                  envio.rotuloFalha + (resposta.trimmed().isEmpty() ? razao : resposta));
        return;
    }
    // The stored row is listed later: no credential goes into it either.
    QString msg = limpa(primeiraMensagem(lista));
    if (envio.semApostrofos)
        msg.remove(QLatin1Char('\''));
    // Set before erroEnvio so that this refusal shows its box; it stays on for later sends of the
    // same object.
    if (envio.ligaVerErros)
        mVerErros = true;
    // Only the stored row is cut to 1000 characters, module and separator included; the box and
    // the reason keep the full message.
    const QString linha = (mModulo + envio.separador + msg).left(1000);
    DbConnection *db = banco();
    // The key column's name is joined into the statement because a placeholder can only stand for
    // a value. A null connection counts as a row not stored, and the message still reaches the
    // user below.
    const bool gravou =
        db && db->Execute(QStringLiteral("INSERT INTO TEMP_SHT (MENSAGEM, ") + envio.colunaChave
                              + QStringLiteral(") VALUES (?, ?)"),
                          {linha, iCodigo});
    const QString motivo = QStringLiteral("recusada pelo SHT: ") + msg;
    if (gravou)
        erroEnvio(envio, envio.erroRecusa, envio.rotuloGravado + QLatin1Char('\n') + msg, motivo);
    else
        erroEnvio(envio, envio.erroRecusa,
                  QStringLiteral("Não foi possível gravar mensagem de erro!\n") + msg + envio.fimGravacao,
                  motivo + QStringLiteral(" (mensagem não gravada)"));
}

QString SHTWeb::registra(const QString &entrada)
{
    // Only the logged copy is cleaned; the caller gets its own text back unchanged.
    ShtHooks::log(limpa(entrada));
    return entrada;
}
