// The two queries of SHTWeb: deferred donors and SUS number ranges.
#include "sht/SHTWeb.h"

#include "session/IniKeys.h"
#include "session/RunState.h"
#include "platform/json/Json.h"
#include "sht/SHTWebInterno.h"

#include <QCoreApplication>

using namespace ShtInterno;

namespace {

// Two scopes parted by a space, which escopoNaUrl turns into %20 in both the token request and the
// query.
const QString kEscopoConsulta = QStringLiteral("shtnovo.ws.consultar shtnovo.ws.banco");

// One column of the deferred donors' table. The size serves twice: as the field's width and as the
// length adicionaLinha cuts a value to.
struct Coluna
{
    const char *nome;
    int tamanho;
};
// The order is part of the contract: adicionaLinha fills fields by position, so each row built in
// getImpedidos must list its values in this order.
const Coluna kColunas[] = {{"Nascimento", 12},   {"Nome do Doador", 120},    {"Impedimento", 12},
                           {"Tipo", 30},         {"Banco Impedimento", 120}, {"Detalhes", 1000}};

RecordsetPtr tabelaVazia()
{
    QList<FieldDef> campos;
    for (const Coluna &c : kColunas)
        campos.append({QString::fromUtf8(c.nome), FieldTypes::adVarChar, c.tamanho});
    return Recordset::create(campos);
}

// Expects at most as many values as kColunas has entries, since the index reads that table too. A
// value longer than its column loses its end: a name keeps its first 120 characters.
void adicionaLinha(const RecordsetPtr &rs, const QStringList &valores)
{
    rs->AddNew();
    for (int i = 0; i < valores.size(); ++i)
        rs->setValue(i, valores.at(i).left(kColunas[i].tamanho));
    rs->Update();
}

/** The alerts of one alert object, separated by commas. */
QString linhaAlertas(const JsonValue &alerta)
{
    const JsonValue lista = alerta.value(QStringLiteral("alertas"));
    if (!lista.isArray())
        return lista.text();
    // Joined without a space, so "A" and "B" give "A,B"; an empty list gives an empty text.
    QStringList textos;
    for (int i = 0; i < lista.size(); ++i)
        textos.append(lista.at(i).text());
    return textos.join(QLatin1Char(','));
}

/** The alert objects of a group: one object or a list of them (anything
 *  else, an empty list included, holds none). False when a list holds
 *  something that is not an alert object. */
bool alertasDe(const JsonValue &grupo, QList<JsonValue> &alertas)
{
    if (grupo.isObject()) {
        alertas.append(grupo);
        return true;
    }
    if (!grupo.isArray())
        return true;
    // On false the entries before the bad one are already in alertas; the callers drop the whole
    // answer then, so they are never used.
    for (int i = 0; i < grupo.size(); ++i) {
        if (!grupo.at(i).isObject())
            return false;
        alertas.append(grupo.at(i));
    }
    return true;
}

// Appends to texto line by line, so on false it holds an unfinished text that the caller must
// discard. It fails only on a malformed alert list; an absent group just adds no lines.
bool detalhes(const JsonValue &p, QString &texto)
{
    const auto v = [&p](const char *chave) { return p.value(QString::fromLatin1(chave)).text(); };
    const auto linha = [&texto](const QString &l) { texto += l + QLatin1Char('\n'); };
    linha(QStringLiteral("Doador: ") + v("nomeDoador"));
    linha(QStringLiteral("Tipo sanguíneo: ") + v("tipoSangue"));
    linha(QStringLiteral("Nome Social: ") + v("nomeSocial"));
    linha(QStringLiteral("Sexo: ") + v("sexo"));
    linha(QStringLiteral("Nascimento: ") + v("dataNascimento"));
    linha(QStringLiteral("Naturalidade: ") + v("naturalidade"));
    linha(QStringLiteral("Mãe: ") + v("nomeMae"));
    linha(QStringLiteral("Documentos: ") + v("documentos"));
    linha(QStringLiteral("Data última doação: ") + v("dataUltimaDoacao"));
    linha(QStringLiteral("Banco última doação: ") + v("bancoUltimaDoacao"));
    linha(QStringLiteral("Data Impedimento: ") + v("dataImpedimento"));
    linha(QStringLiteral("Banco Impedimento: ") + v("bancoImpedimento"));
    linha(QStringLiteral("Tipo Impedimento: ") + v("codSituacao") + QStringLiteral(" - ") + v("situacao"));

    // These two groups share one layout, a blank line, the title, the release date and the alerts,
    // and the title is repeated for each alert. The apheresis group differs and is handled after
    // the loop.
    const struct
    {
        const char *chave;
        const char *titulo;
    } grupos[] = {{"alertasGerais", "Alertas Gerais: "}, {"alertasSangueTotal", "Alertas Sangue Total: "}};
    for (const auto &g : grupos) {
        QList<JsonValue> alertas;
        if (!alertasDe(p.value(QString::fromLatin1(g.chave)), alertas))
            return false;
        for (const JsonValue &a : alertas) {
            linha(QString());
            linha(QString::fromLatin1(g.titulo));
            linha(QStringLiteral("Data Liberação: ") + a.value(QStringLiteral("dataLiberacao")).text());
            linha(linhaAlertas(a));
        }
    }
    const JsonValue aferese = p.value(QStringLiteral("alertasAferese"));
    QList<JsonValue> alertas;
    if (!alertasDe(aferese, alertas))
        return false;
    // A single apheresis alert is read straight from the value, release date before component;
    // alertasDe above has put the same object in the list, so this case must be tested before the
    // list's.
    if (aferese.isObject()) {
        linha(QString());
        linha(QStringLiteral("Alertas Aférese: "));
        linha(QStringLiteral("Data Liberação: ") + aferese.value(QStringLiteral("dataLiberacao")).text());
        linha(QStringLiteral("Componente: ") + aferese.value(QStringLiteral("componente")).text());
        linha(linhaAlertas(aferese));
    } else if (!alertas.isEmpty()) {
        // A list gets one heading for all its alerts, and here the component comes before the
        // release date.
        linha(QString());
        linha(QStringLiteral("Alertas Aférese: "));
        for (const JsonValue &a : alertas) {
            linha(QStringLiteral("Componente: ") + a.value(QStringLiteral("componente")).text());
            linha(QStringLiteral("Data Liberação: ") + a.value(QStringLiteral("dataLiberacao")).text());
            linha(linhaAlertas(a));
        }
    }
    return true;
}

} // namespace

// There are three outcomes. Without a token the caller gets a table with one row that tells of the
// access error, not null. A failed query or a malformed answer gives null after an Aviso.
// Otherwise the table has one row per entry and may be empty, so a non-null result does not prove
// that the query ran.
RecordsetPtr SHTWeb::getImpedidos(const QString &sDataNascimento, const QString &sSexo, const QString &sNome,
                                  bool bUsarAno)
{
    RecordsetPtr tabela = tabelaVazia();
    if (!getToken(kEscopoConsulta)) {
        adicionaLinha(tabela, {QString(), QStringLiteral("Erro de acesso ao SHT"), QString(), QString(), QString(),
                               QStringLiteral("Verifique o acesso à internet! Tente novamente!")});
        tabela->MoveFirst();
        return tabela;
    }
    // With bUsarAno only the last four characters of the date go out, "05/03/1980" giving "1980",
    // which relies on the year standing last.
    const QString url =
        mApiBase + QStringLiteral("/sesa/shtnovo/doacao/v2/doadoresImpedidos") + QStringLiteral("?nomeDoador=")
        + codificado(sNome.trimmed()) + QStringLiteral("&sexo=") + codificado(sSexo)
        + (bUsarAno ? QStringLiteral("&anoNascimento=") + codificado(sDataNascimento.right(4))
                    : QStringLiteral("&dataNascimento=") + codificado(sDataNascimento))
        + QStringLiteral("&scope=") + escopoNaUrl(kEscopoConsulta);
    const QString titulo = QStringLiteral("Atualização de dados da Bolsa");
    QString resposta;
    if (!HttpRequest(url, cabecalhosConsulta(), resposta, QString(), QStringLiteral("GET"))) {
        avisa(QMessageBox::Information, titulo,
              QStringLiteral("Não foi possível fazer a pesquisa! Por favor tente mais tarde!\n") + resposta);
        return nullptr;
    }
    // The raw answer is shown and logged only when both conditions hold; the search then goes on
    // as usual.
    if (gUsuario == 1 && mMensagem) {
        avisa(QMessageBox::NoIcon, QCoreApplication::applicationName(), resposta);
        registra(resposta);
    }

    // Nulls read as empty texts and "[]" as nobody; the strings stay as sent.
    JsonValue lista = Json::parse(resposta);
    // A lone object is wrapped in a list, so one donor or one message takes the same path through
    // the loop as many.
    if (lista.isObject()) {
        JsonValue um = JsonValue::array();
        um.append(lista);
        lista = um;
    }
    const QString invalida = QStringLiteral("A resposta do SHT não tem o formato esperado.");
    if (!lista.isArray()) {
        avisa(QMessageBox::Information, titulo, invalida);
        return nullptr;
    }
    // The result is all or nothing: one malformed entry returns null and discards the rows already
    // added, so a partial list is never taken for a complete one.
    for (int i = 0; i < lista.size(); ++i) {
        const JsonValue p = lista.at(i);
        if (!p.isObject()) {
            avisa(QMessageBox::Information, titulo, invalida);
            return nullptr;
        }
        // An object with at most one member is read as a message rather than a donor. Its text
        // fills both the name column, cut to 120 characters, and the details, cut to 1000, and the
        // loop goes on to the next entry.
        if (p.size() <= 1) {
            const QString msg = primeiraMensagem(p.value(QStringLiteral("mensagensRetorno")));
            adicionaLinha(tabela, {QString(), msg, QString(), QString(), QString(), msg});
            continue;
        }
        QString texto;
        if (!detalhes(p, texto)) {
            avisa(QMessageBox::Information, titulo, invalida);
            return nullptr;
        }
        const auto v = [&p](const char *chave) { return p.value(QString::fromLatin1(chave)).text(); };
        // The type column gets the situation's text alone; its code appears only in the details,
        // as "code - text".
        adicionaLinha(tabela, {v("dataNascimento"), v("nomeDoador"), v("dataImpedimento"), v("situacao"),
                               v("bancoImpedimento"), texto});
    }
    // Leaves the cursor on the first row instead of the last one added; an empty table has no row
    // to move to.
    if (tabela->RecordCount() > 0)
        tabela->MoveFirst();
    return tabela;
}

// The range is written only on success, so after false SUSInicial and SUSFinal still hold what an
// earlier call left. The module set by setModulo is part of the address and must be set before
// this call.
bool SHTWeb::getNumeroSUS(const QString &sCodigo)
{
    QString descricao;
    // The range is asked in the blood bank's name.
    if (getToken(kEscopoConsulta, {IniKeys::CodigoBancoSHT})) {
        const QString url = mApiBase + QStringLiteral("/sesa/shtnovo/numeroSus/v2/") + codificado(mModulo)
                            + QStringLiteral("?bancoSangue=") + codificado(mCodigoBanco)
                            + QStringLiteral("&codSolicitacao=") + codificado(sCodigo)
                            + QStringLiteral("&scope=") + escopoNaUrl(kEscopoConsulta);
        QString resposta;
        if (HttpRequest(url, cabecalhosConsulta(), resposta, QString(), QStringLiteral("GET"))) {
            const JsonValue faixa = Json::parse(resposta);
            if (faixa.isObject()) {
                // Each end is kept as text, so leading zeros in a text value survive, and is cut
                // to 10 characters.
                mSUSInicial = faixa.value(QStringLiteral("numInicial")).text().left(10);
                mSUSFinal = faixa.value(QStringLiteral("numFinal")).text().left(10);
                return true;
            }
            descricao = QStringLiteral("A resposta do SHT não tem o formato esperado.");
        } else {
            // A refusal in JSON contributes its first message. An answer without "mensagem", such
            // as a time-out's "Error" text, is shown whole, status included.
            const JsonValue recusa = Json::parse(aposDoisPontos(resposta));
            descricao = recusa.contains(QStringLiteral("mensagem"))
                            ? primeiraMensagem(recusa.value(QStringLiteral("mensagem")))
                            : resposta;
        }
    } else if (mSemConfiguracao) {
        // Its box named the keys to set: the request itself was never made.
        return false;
    }
    // Also reached when the token failed for a reason other than missing settings; descricao is
    // then empty and this box follows the one getToken may have raised.
    avisa(QMessageBox::Information, QStringLiteral("Checagem no SHT"),
          QStringLiteral("Solicitação da Faixa do SUS inválida no sistema SHT!\n") + descricao);
    return false;
}
