// The donation and production sends of SHTWeb.
#include "sht/SHTWeb.h"

#include "platform/db/DbConnection.h"
#include "platform/json/Json.h"
#include "sht/SHTWebInterno.h"

#include <QDate>
#include <QTime>

using namespace ShtInterno;

namespace {

// Two scope names in one text, separated by a space. The donation and production sends share it,
// while the destination send asks for a different scope.
const QString kEscopoEnvio = QStringLiteral("shtnovo.ws.enviar shtnovo.ws.banco");

// iCodigo is a DOACAO.CODIGO here, hence the key column. Title, separator, key column and error
// codes match envioProducao; the labels and the options set last are what differ.
SHTWeb::Envio envioDoacao()
{
    SHTWeb::Envio e;
    e.titulo = QStringLiteral("Atualização de dados da Bolsa");
    e.rotuloFalha = QStringLiteral("Falha no envio da doação: ");
    e.rotuloGravado = QStringLiteral("Não foi possível enviar dados da DOACÃO!");
    e.separador = QStringLiteral("-");
    e.colunaChave = QStringLiteral("DOACAO");
    e.erroFalha = 1;
    e.erroRecusa = 6;
    e.semApostrofos = true;
    e.ligaVerErros = true;
    e.fimGravacao = QStringLiteral("\n");
    return e;
}

// Sets textoInteiro in place of the three options of envioDoacao; a field not assigned here keeps
// the default of Envio.
SHTWeb::Envio envioProducao()
{
    SHTWeb::Envio e;
    e.titulo = QStringLiteral("Atualização de dados da Bolsa");
    e.rotuloFalha = QStringLiteral("Falha no envio da produção:");
    e.rotuloGravado = QStringLiteral("Não foi possível enviar dados da PRODUÇÃO!");
    e.separador = QStringLiteral("-");
    e.colunaChave = QStringLiteral("DOACAO");
    e.erroFalha = 1;
    e.erroRecusa = 6;
    e.textoInteiro = true;
    return e;
}

// A NULL date becomes an empty text, so its field is sent blank; 5 March 2024 gives "05/03/2024".
QString data(const QVariant &valor)
{
    return valor.isNull() ? QString() : valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Keeps the characters 0 to 9 and drops the rest: "12.345.678-9" becomes "123456789". The range
// test is on purpose narrower than QChar::isDigit, which also accepts digits of other scripts.
QString soNumeros(const QString &texto)
{
    QString out;
    for (const QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    }
    return out;
}

// For these types enviarProducao reports a single component, however many bags the donation has in
// stock.
const QStringList kTiposUmComponente{QStringLiteral("Stem Cell"), QStringLiteral("Plaquetaferese"),
                                     QStringLiteral("Plasmaferese")};

} // namespace

// Builds the donor object with the donation nested in it under "doacao", from one query for the
// donation, one for the donor and, for apheresis, one for the component. A gap returns false with
// the reason in erro, before doador is assigned. It only reads, so it can be repeated once the
// record is corrected.
bool SHTWeb::corpoDoacao(int iCodigo, JsonValue &doador, QString &erro)
{
    DbConnection *db = banco();
    if (!db) {
        erro = QStringLiteral("Sem conexão com o banco de dados.");
        return false;
    }
    const RecordsetPtr rd = db->openRecordset(QStringLiteral(
        "SELECT D.DATA, (SELECT C.ETIQUETA_BOLSA FROM COLETA C WHERE C.DOACAO = D.CODIGO) AS ETIQUETA_BOLSA, "
        "T.CODIGO_SHT AS TIPO_SHT, D.TIPAGEM_NR, "
        "CR.CODIGO_SHT AS CAUSA_SHT, D.CAUSA_REJEICAO, CR.DESCRICAO AS CAUSA_DESCRICAO, D.WS_TEMPOIMPEDIMENTO, "
        "D.DOCUMENTO_TIPO, D.CATEGORIA, D.AUTO_EXCLUSAO "
        "FROM DOACAO D INNER JOIN TIPO_SANGUINEO T ON T.CODIGO = D.TIPO_SANGUINEO "
        "INNER JOIN CAUSA_REJEICAO CR ON CR.CODIGO = D.CAUSA_REJEICAO "
        "WHERE D.CODIGO = ?"),
        {iCodigo});
    // The inner joins need a blood type and a rejection cause register, so a donation lacking
    // either also ends here as not found. The bag label comes from a subquery, and a donation
    // without a collection still passes.
    if (!rd || rd->Eof()) {
        erro = rd ? QStringLiteral("Doação %1 não encontrada para envio.").arg(iCodigo) : db->lastError();
        return false;
    }
    const QString autoExclusao = campo(rd, "AUTO_EXCLUSAO").left(1);
    const QString causaBruta = campo(rd, "CAUSA_SHT").trimmed();
    // The raw code is kept apart because the apheresis test below needs it even when the cause
    // sent is blank. Code "9" is sent as "9"; code "00", or a self-exclusion "S" with whatever
    // code, sends blank.
    const QString causa = causaBruta == QLatin1String("00") || autoExclusao == QLatin1String("S")
                              ? QString() : causaBruta;
    // A cause whose state code the site has not set would reach the state
    // system as a donation rejected for nothing.
    if (causa.isEmpty() && autoExclusao != QLatin1String("S") && numero(campo(rd, "CAUSA_REJEICAO")) > 0) {
        // Reached with, for example, cause 12 whose code is blank or "00". Cause 0 passes with a
        // blank code, and so does a self-excluded donation.
        erro = QStringLiteral("A causa de rejeição \"%1\" da doação não tem Código SHT: informe-o em Parâmetros > "
                              "Doação > Causa Rejeição e envie a doação de novo.")
                   .arg(campo(rd, "CAUSA_DESCRICAO").trimmed());
        return false;
    }
    const QString numBolsa = campo(rd, "ETIQUETA_BOLSA");
    const QString tipoDocumento = campo(rd, "DOCUMENTO_TIPO").left(1);
    const QString tipoDoacao = campo(rd, "CATEGORIA").left(2);

    JsonValue doacao = JsonValue::object();
    doacao.insert(QStringLiteral("bancoSangue"), texto(mCodigoBanco));
    doacao.insert(QStringLiteral("dataDoacao"), texto(data(rd->value(QStringLiteral("DATA")))));
    doacao.insert(QStringLiteral("numBolsa"), texto(numBolsa));
    doacao.insert(QStringLiteral("numDoacaoIsbt"), texto({}));
    doacao.insert(QStringLiteral("tipoSangue"), texto(campo(rd, "TIPO_SHT")));
    doacao.insert(QStringLiteral("motivoTipoSangue"), texto(campo(rd, "TIPAGEM_NR").left(1)));
    doacao.insert(QStringLiteral("causaRejeicao"), texto(causa));
    doacao.insert(QStringLiteral("motivoCausaRejeicao"), texto({}));
    doacao.insert(QStringLiteral("tempoImpedimento"), texto(campo(rd, "WS_TEMPOIMPEDIMENTO")));
    doacao.insert(QStringLiteral("tipoDocumento"), texto(tipoDocumento));
    doacao.insert(QStringLiteral("tipoDoacao"), texto(tipoDoacao));
    doacao.insert(QStringLiteral("autoExclusao"), texto(autoExclusao));

    // An apheresis donation with its bag reports its component, unless it was
    // rejected for a cause that means no component was made.
    const int codigoCausa = causaBruta == QLatin1String("00") ? -1 : numero(causaBruta);
    // Needs a label and category AF or AD. Such a donation rejected with code 9 or 102 sends no
    // component, with code 15 it does; the raw code is used, so self-exclusion does not change
    // this.
    const bool aferese = codigoCausa != 9 && codigoCausa != 102 && !numBolsa.isEmpty()
                         && (tipoDoacao == QLatin1String("AF") || tipoDoacao == QLatin1String("AD"));
    if (aferese) {
        // The bag with the lowest stock code stands for the donation, as one component is
        // reported.
        const RecordsetPtr rc = db->openRecordset(QStringLiteral(
            "SELECT FIRST 1 CS.CODIGO_SHTW, P.AFERESE_DIVISAO FROM PROCESSAMENTO P "
            "INNER JOIN BOLSA_ESTOQUE B ON B.DOACAO = P.DOACAO "
            "INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO = B.COMPONENTE_SANGUINEO "
            "WHERE P.DOACAO = ? ORDER BY B.CODIGO"),
            {iCodigo});
        // No processed component stops the whole donation, so it is not sent with the component
        // missing.
        if (!rc || rc->Eof()) {
            erro = rc ? QStringLiteral("A doação de aférese %1 não tem componente processado.").arg(iCodigo)
                      : db->lastError();
            return false;
        }
        const QString componente = campo(rc, "CODIGO_SHTW");
        // For component "0" the componentesAferese key is left out altogether, unlike the other
        // keys of the donation, which are sent blank when they have no value.
        if (componente != QLatin1String("0")) {
            JsonValue item = JsonValue::object();
            item.insert(QStringLiteral("codComponente"), texto(componente));
            // Only component 13 answers this field, with "N"; the others leave it blank.
            item.insert(QStringLiteral("convalescente"), texto(numero(componente) == 13 ? QStringLiteral("N") : QString()));
            item.insert(QStringLiteral("tipoBolsa"), texto(campo(rc, "AFERESE_DIVISAO").left(1)));
            JsonValue lista = JsonValue::array();
            lista.append(item);
            doacao.insert(QStringLiteral("componentesAferese"), lista);
        }
    }

    const RecordsetPtr rp = db->openRecordset(QStringLiteral(
        "SELECT DR.NOME, DR.NOME_SOCIAL, DR.SEXO, DR.NASCIMENTO, DR.MAE, DR.PAI, D.DOCUMENTO, "
        "E.SIGLA AS UF, D.ORGAO_EMISSOR, DR.NACIONALIDADE, P.SIGLA AS PAIS, CI.MUNICIPIO_SHT, DR.EMAIL "
        "FROM DOACAO D INNER JOIN DOADOR DR ON DR.CODIGO = D.DOADOR "
        "INNER JOIN CIDADE CI ON CI.CODIGO = DR.NATURALIDADE "
        "INNER JOIN ESTADO E ON E.CODIGO = D.DOCUMENTO_ESTADO "
        "INNER JOIN PAIS P ON P.CODIGO = DR.PAIS "
        "WHERE D.CODIGO = ?"),
        {iCodigo});
    // City of birth, country and the document's state are inner joins, so a gap in one of them
    // hides the donor completely. The message names the three because the query cannot tell which
    // one failed.
    if (!rp || rp->Eof()) {
        erro = rp ? QStringLiteral("Doador da doação %1 incompleto: naturalidade, país ou estado do documento.").arg(iCodigo)
                  : db->lastError();
        return false;
    }
    // The position in the list is the document type. Positions 0 and 1 are fillers: there is no
    // type 0, and type 1 goes to the rg fields, so a new entry must keep this order.
    static const QStringList chavesDocumento{QString(), QString(), QStringLiteral("ctps"),
                                             QStringLiteral("passaporte"), QStringLiteral("registroMilitar"),
                                             QStringLiteral("cnh"), QStringLiteral("rne"),
                                             QStringLiteral("registroClasse")};
    // The size test turns an empty document type into -1, which the range check then refuses.
    const int tipo = tipoDocumento.size() == 1 ? numero(tipoDocumento) : -1;
    // Another value would match none of the document fields below, and the donor would go out
    // without a document number.
    if (tipo < 1 || tipo > 7) {
        erro = QStringLiteral("Tipo de documento inválido para o SHT: \"%1\".").arg(campo(rd, "DOCUMENTO_TIPO"));
        return false;
    }
    const QString documento = soNumeros(campo(rp, "DOCUMENTO"));
    const QString nacionalidade = campo(rp, "NACIONALIDADE").left(1);
    const QString municipio = campo(rp, "MUNICIPIO_SHT");
    const QString orgao = campo(rp, "ORGAO_EMISSOR");

    // The last check is behind, so from here on the object is only filled. Keys without a value
    // are sent as blank text, not left out.
    doador = JsonValue::object();
    doador.insert(QStringLiteral("nomeDoador"), texto(campo(rp, "NOME")));
    doador.insert(QStringLiteral("nomeSocial"), texto(campo(rp, "NOME_SOCIAL")));
    doador.insert(QStringLiteral("sexo"), texto(campo(rp, "SEXO").left(1)));
    doador.insert(QStringLiteral("dataNascimento"), texto(data(rp->value(QStringLiteral("NASCIMENTO")))));
    doador.insert(QStringLiteral("nomeMae"), texto(campo(rp, "MAE")));
    doador.insert(QStringLiteral("nomePai"), texto(campo(rp, "PAI")));
    // Number, state and issuer go to the rg fields for type 1 alone; for the other types all three
    // are blank.
    doador.insert(QStringLiteral("rg"), texto(tipo == 1 ? documento : QString()));
    doador.insert(QStringLiteral("ufRg"), texto(tipo == 1 ? campo(rp, "UF") : QString()));
    doador.insert(QStringLiteral("orgaoEmissorRg"), texto(tipo == 1 ? orgao : QString()));
    doador.insert(QStringLiteral("nacionalidade"), texto(nacionalidade));
    // Nationality "1" sends no country of origin, although the query still needs the donor's
    // country register.
    doador.insert(QStringLiteral("paisOrigem"),
                  texto(nacionalidade == QLatin1String("1") ? QString() : campo(rp, "PAIS")));
    // A city code of "0" counts as no code and is sent blank.
    doador.insert(QStringLiteral("municipioNaturalidade"),
                  texto(municipio == QLatin1String("0") ? QString() : municipio));
    for (const char *vazio : {"celular", "telefone"})
        doador.insert(QString::fromLatin1(vazio), texto({}));
    doador.insert(QStringLiteral("email"), texto(campo(rp, "EMAIL")));
    for (const char *vazio : {"cep", "uf", "codMunicipio", "logradouro", "numLogradouro", "complemento",
                              "bairro", "cpf", "cns"})
        doador.insert(QString::fromLatin1(vazio), texto({}));
    // Exactly one field carries the number. For type 5 the loop fills cnh and blanks the other
    // five, and rg is blank as well; for type 1 the loop blanks all six.
    for (int t = 2; t <= 7; ++t)
        doador.insert(chavesDocumento.at(t), texto(t == tipo ? documento : QString()));
    // The issuer is sent for types 1 and 7 only, each in its own field.
    doador.insert(QStringLiteral("orgaoEmissorRegistroClasse"), texto(tipo == 7 ? orgao : QString()));
    doador.insert(QStringLiteral("doacao"), doacao);
    return true;
}

// Returns true, and sets mRetorno, only when the state accepted the donation and its row was
// marked. False therefore also covers a donation that was accepted but could not be marked; error
// 7 tells that case apart. mRetorno is not cleared here.
bool SHTWeb::enviarDoacao(int iCodigo)
{
    const Envio envio = envioDoacao();
    JsonValue doador;
    QString erro;
    if (!corpoDoacao(iCodigo, doador, erro)) {
        erroEnvio(envio, 0, erro);
        return false;
    }
    // enviarDados replaces this text with the answer, so the body has to be shown before the call.
    QString dados = Json::write(doador, false);
    if (mMensagem)
        mostraCorpo(dados);
    if (!enviarDados(QStringLiteral("/doacao/v2/dados"), dados, kEscopoEnvio)) {
        trataRecusa(envio, iCodigo, dados);
        return false;
    }
    // A 200 of another shape (a gateway's page, an empty or partial object)
    // is no acceptance: the donation stays pending.
    const JsonValue resposta = Json::parse(dados);
    const JsonValue codDoador = resposta.value(QStringLiteral("codDoador"));
    const JsonValue codDoacao = resposta.value(QStringLiteral("codDoacao"));
    // Unlike the recipient code of a destination, neither code may be empty here.
    if (!resposta.isObject() || !codigoValido(codDoador) || !codigoValido(codDoacao)) {
        erroEnvio(envio, 0, QStringLiteral("Resposta do SHT sem os códigos esperados (codDoador e codDoacao): ")
                                + trecho(dados));
        return false;
    }
    // Kept in a variable because the failure message below quotes the statement.
    const QString sql = QStringLiteral(
        "UPDATE DOACAO SET DATA_BDDS = CURRENT_DATE, WS_CODDOADOR = ?, WS_CODDOACAO = ? WHERE CODIGO = ?");
    DbConnection *db = banco();
    int linhas = 0;
    // CODIGO picks one donation, so a row count other than 1 is a failure even when the statement
    // ran. The connection is fetched again after the send and may be null, which ends in the same
    // error.
    if (db && db->Execute(sql, {codDoador.text(), codDoacao.text(), iCodigo}, &linhas) && linhas == 1) {
        mRetorno = true;
        return true;
    }
    // Accepted by the state but not marked here: the user must know.
    mVerErros = true;
    const QString erroBanco = db ? db->lastError() : QString();
    // Two texts are passed: the first carries the statement and the database error, the second
    // says that the donation was accepted and only the marks are absent.
    erroEnvio(envio, 7, QStringLiteral("Não foi possível atualizar dados no SHT!\n") + sql + QLatin1Char('\n') + erroBanco,
              QStringLiteral("aceita pelo SHT, mas as marcas de envio não foram gravadas: ") + erroBanco);
    return false;
}

// Gathers the components, sends them under the bag's label and stores the production code
// returned. With no component to report it stores "999999" and sends nothing. The result is left
// in mRetorno, mProducaoSemEnvio and mSemCodigo, of which only the last two are reset here.
void SHTWeb::enviarProducao(int iCodigo)
{
    const Envio envio = envioProducao();
    // Cleared before the first possible return, so an early failure does not show the values of
    // the donation handled before.
    mProducaoSemEnvio = false;
    mSemCodigo.clear();
    DbConnection *db = banco();
    if (!db) {
        erroEnvio(envio, 0, QStringLiteral("Sem conexão com o banco de dados."));
        return;
    }
    const RecordsetPtr rt = db->openRecordset(QStringLiteral("SELECT TIPO_BOLSA FROM DOACAO WHERE CODIGO = ?"),
                                              {iCodigo});
    if (!rt || rt->Eof()) {
        erroEnvio(envio, 0, rt ? QStringLiteral("Doação %1 não encontrada para envio.").arg(iCodigo) : db->lastError());
        return;
    }
    // Apheresis and stem-cell bags make one component; an empty kind is whole blood.
    const bool umComponente = kTiposUmComponente.contains(campo(rt, "TIPO_BOLSA"));
    // NOT IN also drops components whose code is NULL, because in SQL a comparison with NULL is
    // not true. Such components vanish from this result without an error, which is why the next
    // query looks them up by name.
    const RecordsetPtr rc = db->openRecordset(QStringLiteral(
        "SELECT CS.CODIGO_SHTW, P.DATA, P.HORA FROM PROCESSAMENTO P "
        "INNER JOIN BOLSA_ESTOQUE B ON B.DOACAO = P.DOACAO "
        "INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO = B.COMPONENTE_SANGUINEO "
        "WHERE P.DOACAO = ? AND CS.CODIGO_SHTW NOT IN (1, 6) ORDER BY B.CODIGO"),
        {iCodigo});
    if (!rc) {
        erroEnvio(envio, 0, db->lastError());
        return;
    }
    // A component without a state code is left out of the production (and
    // with none left, the production is marked "999999" unsent): say which.
    const RecordsetPtr rs = db->openRecordset(QStringLiteral(
        "SELECT DISTINCT CS.DESCRICAO FROM PROCESSAMENTO P "
        "INNER JOIN BOLSA_ESTOQUE B ON B.DOACAO = P.DOACAO "
        "INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO = B.COMPONENTE_SANGUINEO "
        "WHERE P.DOACAO = ? AND CS.CODIGO_SHTW IS NULL ORDER BY 1"),
        {iCodigo});
    // This list only informs the user, so a failed query leaves it empty and the production still
    // goes on.
    for (; rs && !rs->Eof(); rs->MoveNext())
        mSemCodigo.append(campo(rs, "DESCRICAO").trimmed());
    const QString sqlCodigo = QStringLiteral("UPDATE DOACAO SET WS_CODPRODUCAO = ? WHERE CODIGO = ?");
    // Both endings store their code through here: the one returned by the state and the "999999"
    // of a production with nothing to send. Exactly one row must change for mRetorno to become
    // true.
    const auto gravaCodigo = [&](const QString &codigo) {
        int linhas = 0;
        if (db->Execute(sqlCodigo, {codigo, iCodigo}, &linhas) && linhas == 1)
            mRetorno = true;
        else
            erroEnvio(envio, 5, QStringLiteral("Não foi possível atualizar dados de Produção no SHT!"),
                      QStringLiteral("aceita pelo SHT, mas o código da produção não foi gravado: ") + db->lastError());
    };
    // A donation whose components all have code 1, 6 or none ends here. mProducaoSemEnvio lets the
    // caller tell this result from a real send, since mRetorno becomes true in both.
    if (rc->Eof()) {
        mProducaoSemEnvio = true;
        gravaCodigo(QStringLiteral("999999"));
        return;
    }
    JsonValue componentes = JsonValue::array();
    for (; !rc->Eof(); rc->MoveNext()) {
        const QString codigo = campo(rc, "CODIGO_SHTW");
        const QVariant dia = rc->value(QStringLiteral("DATA"));
        // One row without a date abandons the whole production, so a partial list is not sent.
        if (dia.isNull()) {
            erroEnvio(envio, 0, QStringLiteral("Processamento da doação %1 sem data.").arg(iCodigo));
            return;
        }
        const QVariant hora = rc->value(QStringLiteral("HORA"));
        JsonValue item = JsonValue::object();
        item.insert(QStringLiteral("codComponente"), texto(codigo));
        const int n = numero(codigo);
        // Components 5 and 13 answer "N"; the others leave the field blank.
        item.insert(QStringLiteral("convalescente"), texto(n == 13 || n == 5 ? QStringLiteral("N") : QString()));
        // Processing on 5 March 2024 at 08:15 gives "05/03/2024 08:15:00", and a missing time
        // becomes midnight.
        item.insert(QStringLiteral("dtHrProducao"),
                    texto(data(dia) + QLatin1Char(' ')
                          + (hora.isNull() ? QStringLiteral("00:00:00") : hora.toTime().toString(QStringLiteral("HH:mm:ss")))));
        componentes.append(item);
        // The rows come in order of stock code, so the one kept is the bag with the lowest.
        if (umComponente)
            break;
    }
    const RecordsetPtr re = db->openRecordset(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO = ?"),
                                              {iCodigo});
    // The label identifies the bag in the body, so a donation without a collection cannot be sent.
    if (!re || re->Eof()) {
        erroEnvio(envio, 0, re ? QStringLiteral("Doação %1 sem coleta.").arg(iCodigo) : db->lastError());
        return;
    }
    JsonValue producao = JsonValue::object();
    producao.insert(QStringLiteral("numBolsa"), texto(campo(re, "ETIQUETA_BOLSA")));
    producao.insert(QStringLiteral("componentes"), componentes);
    // The body is codBanco plus a "producao" list, which here holds one entry: the bag label with
    // its list of components.
    JsonValue lista = JsonValue::array();
    lista.append(producao);
    JsonValue corpo = JsonValue::object();
    corpo.insert(QStringLiteral("codBanco"), texto(mCodigoBanco));
    corpo.insert(QStringLiteral("producao"), lista);

    QString dados = Json::write(corpo, false);
    if (mMensagem)
        mostraCorpo(dados);
    if (!enviarDados(QStringLiteral("/producao/v2/dados"), dados, kEscopoEnvio)) {
        trataRecusa(envio, iCodigo, dados);
        return;
    }
    // The code may come as a plain value or inside a list: "123" and ["123"] both give 123, and
    // further entries of a list are ignored.
    const JsonValue resposta = Json::parse(dados).value(QStringLiteral("codProducao"));
    const JsonValue codigo = resposta.isArray() ? resposta.at(0) : resposta;
    // An answer without a usable code stores nothing, so WS_CODPRODUCAO keeps its former value.
    if (!codigoValido(codigo)) {
        erroEnvio(envio, 0, QStringLiteral("Resposta do SHT sem código de produção (codProducao): ") + trecho(dados));
        return;
    }
    gravaCodigo(codigo.text());
}
