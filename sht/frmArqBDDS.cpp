/*
 * Lists closed donations still lacking their donation date or production code at the state system,
 * and sends them one row at a time. The constructor hands texts and settings to frmArqLote; the
 * overrides supply the queries, the text of each line and the send of one row. A donation's module
 * (Triagem, Coleta or Sorologia) is worked out in SQL from the COLETA and PROCESSAMENTO rows it
 * has, and decides what is sent. The conditions on DATA_BDDS and WS_CODPRODUCAO stand in the
 * pending list, the send list and the reservation of enviaLinha, so they have to change together.
 */
#include "sht/frmArqBDDS.h"

#include "platform/db/DbConnection.h"
#include "platform/db/TravaSemEspera.h"
#include "session/FBDataProvider.h"
#include "sht/LoteFormatos.h"
#include "sht/SHTWeb.h"

#include <QCheckBox>

namespace {

// Sizes are in twips, 1440 to the inch: at 96 dpi a pixel is 15 twips, so 9570 by 6990 is 638 by
// 466 pixels. DOACAO and DATA_BDDS name the same table and column that abreEnviados filters by, so
// a change to one needs the other.
frmArqLote::Textos textos()
{
    frmArqLote::Textos t;
    t.caption = QStringLiteral("Dados de Doações para Envio SHTWeb");
    t.chave = QStringLiteral("mnuFerArqBDDS");
    t.larguraTwips = 9570;
    t.alturaTwips = 6990;
    t.grupoPeriodo = QStringLiteral("Dados para reenvio");
    t.grupoEnviados = QStringLiteral("Conferência de envios");
    t.grupoEnvio = QStringLiteral("Envio de dados SHT");
    t.nomePendentes = QStringLiteral("cmdGerar");
    t.textoPendentes = QStringLiteral("&Gerar lista de doações não enviadas ");
    t.nomeEnviados = QStringLiteral("cmdBDDS");
    t.nomeDatas = QStringLiteral("dlsBDDS");
    t.nomeSeletor = QStringLiteral("datBDDS");
    t.textoCheck = QStringLiteral("Somente as doações com erros de envio");
    t.checkMarcado = true;
    t.textoEnvio = QStringLiteral("&Enviar dados para o SHTWeb");
    t.envioHabilitado = false;
    t.instrucoes = QStringLiteral(
        "As doações listadas abaixo e ENCERRADAS serão enviadas e os erros de envios anteriores serão excluídos. "
        "Para visualizar os erros após o envio deve-se Gerar lista de doações não enviadas novamente.");
    t.cabecalhoLista = QStringLiteral("Dados de doações no período de referência");
    t.datasEnvio = QStringLiteral("DOACAO");
    t.colunaDatas = QStringLiteral("DATA_BDDS");
    t.layout = QStringLiteral("crpLisBDDS");
    return t;
}

frmArqLote::EnvioAposErro aposErro()
{
    frmArqLote::EnvioAposErro e;
    e.pendentes = false;
    e.enviados = true;
    e.envio = false;
    return e;
}

// The three workflow steps that close a donation, in the module the client
// is told. Each select brings the same columns.
const QString kColunas = QStringLiteral(
    "DOACAO.CODIGO, DOACAO.DATA, DOACAO.NUMERO, TEMP_SHT.MENSAGEM, COLETA.ETIQUETA_BOLSA, DOADOR.NOME, "
    "DOADOR.NASCIMENTO, DOADOR.SEXO, TIPO_SANGUINEO.GRUPO, TIPO_SANGUINEO.FATOR_RH ");
// Left joins, so a donation without a donor or a blood type still shows in the pending list, with
// those columns null. The trailing space matters: the fragments are glued together as they stand.
const QString kDoador = QStringLiteral(
    "LEFT JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
    "LEFT JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO ");
// Holds two placeholders and includes both end days. It is used once in each select of a union, so
// a query of three selects binds six values.
const QString kPeriodo = QStringLiteral("AND DOACAO.DATA BETWEEN ? AND ? ");

// The components a production left out for want of a state code: until a
// site fills them in the register, a production may be marked without a send.
QString semCodigo(const SHTWeb &cliente)
{
    // An empty list yields an empty text and leaves the caller's success line as it is. Otherwise
    // the text starts with a space, because enviaLinha appends it straight after "Sucesso...".
    const QStringList componentes = cliente.componentesSemCodigo();
    if (componentes.isEmpty())
        return {};
    return (cliente.producaoSemEnvio() ? QStringLiteral(" produção marcada 999999 sem envio; componentes sem código SHTWeb: ")
                                       : QStringLiteral(" componentes sem código SHTWeb, não enviados: "))
        + componentes.join(QStringLiteral(", "));
}

// The outer trim removes the joining space when a part is missing: "A" and "POS" give "A POS", "A"
// and a null factor give "A", and two nulls give an empty text.
QString tipagem(const RecordsetPtr &rs)
{
    return (rs->value(QStringLiteral("GRUPO")).toString().trimmed() + QLatin1Char(' ')
            + rs->value(QStringLiteral("FATOR_RH")).toString().trimmed())
        .trimmed();
}

} // namespace

// The base is constructed first, from textos(), so its widgets can be fetched here. The four
// members are the form's own names for them, not further widgets.
frmArqBDDS::frmArqBDDS(QWidget *parent) : frmArqLote(textos(), aposErro(), parent)
{
    setObjectName(QStringLiteral("frmArqBDDS"));
    cmdGerar = botaoPendentes();
    cmdBDDS = botaoEnviados();
    dlsBDDS = listaDatas();
    datBDDS = seletorDatas();
}

RecordsetPtr frmArqBDDS::abrePendentes(const QDate &inicio, const QDate &fim)
{
    // With the box checked the inner join keeps just the donations that have a stored refusal;
    // unchecked, the left join also brings those never refused, with a null MENSAGEM.
    const QString junta = chkInclusaoTotal->isChecked() ? QStringLiteral(" INNER ") : QStringLiteral(" LEFT ");
    const QString temp = junta + QStringLiteral(" JOIN TEMP_SHT ON DOACAO.CODIGO=TEMP_SHT.DOACAO ");
    // No COLETA row makes a donation "Triagem", a COLETA row without PROCESSAMENTO makes it
    // "Coleta", and a PROCESSAMENTO row makes it "Sorologia". Only the last also accepts a filled
    // DATA_BDDS, when the production code is still null. A donation with two different refusals
    // gives two lines, as the join to TEMP_SHT repeats it. The final order goes by column
    // position: date, number, module, message. A column added before these shifts the positions.
    const QString sql =
        QStringLiteral("SELECT 'Triagem' AS MODULO, ") + kColunas + QStringLiteral("FROM DOACAO ") + kDoador
        + QStringLiteral("LEFT JOIN COLETA ON DOACAO.CODIGO=COLETA.DOACAO ") + temp
        + QStringLiteral("WHERE DOACAO.FASE = 'Encerrada' AND DOACAO.DATA_BDDS IS NULL AND COLETA.DOACAO IS NULL ")
        + kPeriodo
        + QStringLiteral("UNION SELECT 'Coleta' AS MODULO, ") + kColunas + QStringLiteral("FROM DOACAO ") + kDoador
        + QStringLiteral("INNER JOIN COLETA ON DOACAO.CODIGO=COLETA.DOACAO "
                         "LEFT JOIN PROCESSAMENTO ON PROCESSAMENTO.DOACAO=DOACAO.CODIGO ")
        + temp
        + QStringLiteral("WHERE DOACAO.FASE = 'Encerrada' AND DOACAO.DATA_BDDS IS NULL AND PROCESSAMENTO.DOACAO IS NULL ")
        + kPeriodo
        + QStringLiteral("UNION SELECT 'Sorologia' AS MODULO, ") + kColunas + QStringLiteral("FROM DOACAO ") + kDoador
        + QStringLiteral("INNER JOIN PROCESSAMENTO ON PROCESSAMENTO.DOACAO=DOACAO.CODIGO "
                         "LEFT JOIN COLETA ON DOACAO.CODIGO=COLETA.DOACAO ")
        + temp
        + QStringLiteral("WHERE DOACAO.FASE = 'Encerrada' AND (DOACAO.DATA_BDDS IS NULL OR DOACAO.WS_CODPRODUCAO IS NULL) ")
        + kPeriodo + QStringLiteral("ORDER BY 3, 4, 1, 5");
    FBDataProvider dp;
    dp.setFBConexao(conexao());
    // The period is bound three times, one pair for each select, in the order of the text.
    return dp.rsOpen(sql, {inicio, fim, inicio, fim, inicio, fim});
}

// Matches one exact day of DATA_BDDS. COLETA is joined on the left so that a donation closed
// before any collection still appears; linhaEnviado and linhaListagem then fill in its label.
RecordsetPtr frmArqBDDS::abreEnviados(const QDate &dia)
{
    FBDataProvider dp;
    dp.setFBConexao(conexao());
    return dp.rsOpen(
        QStringLiteral("SELECT DOACAO.DATA, DOACAO.WS_CODDOACAO, DOACAO.WS_CODPRODUCAO, COLETA.ETIQUETA_BOLSA, "
                       "DOACAO.NUMERO AS TRIAGEM, DOADOR.NOME, DOACAO.CODIGO, DOADOR.NASCIMENTO, DOADOR.SEXO, "
                       "TIPO_SANGUINEO.GRUPO, TIPO_SANGUINEO.FATOR_RH "
                       "FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
                       "LEFT JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO "
                       "LEFT JOIN COLETA ON DOACAO.CODIGO=COLETA.DOACAO "
                       "WHERE DOACAO.DATA_BDDS = ? ORDER BY DOACAO.DATA, DOACAO.NUMERO"),
        {dia});
}

QString frmArqBDDS::linhaPendente(const RecordsetPtr &rs)
{
    // MENSAGEM is null when the left join found no refusal; it reads as an empty text and the line
    // says "Não enviado" instead.
    const QString msg = rs->value(QStringLiteral("MENSAGEM")).toString();
    return rs->value(QStringLiteral("DATA")).toDate().toString(QStringLiteral("dd/MM/yy")) + QLatin1Char(' ')
        + rs->value(QStringLiteral("NUMERO")).toString() + QLatin1Char(' ')
        + (msg.isEmpty() ? QStringLiteral("Não enviado") : msg);
}

QString frmArqBDDS::linhaEnviado(const RecordsetPtr &rs)
{
    QString etiqueta = rs->value(QStringLiteral("ETIQUETA_BOLSA")).toString();
    // A missing label becomes eleven nines before it is formatted, so the column is never blank in
    // the sent list.
    if (etiqueta.trimmed().isEmpty())
        etiqueta = QStringLiteral("99999999999");
    // The name is cut to 36 characters and padded to 37, which leaves at least one space before
    // the codes and keeps them aligned: a name of 50 letters gives 36 plus one space, one of 3
    // letters gives 3 plus 34.
    return rs->value(QStringLiteral("DATA")).toDate().toString(QStringLiteral("dd/MM/yy")) + QLatin1Char(' ')
        + LoteFormatos::etiqueta(etiqueta) + QLatin1Char(' ') + rs->value(QStringLiteral("TRIAGEM")).toString()
        + QLatin1Char(' ') + rs->value(QStringLiteral("NOME")).toString().left(36).leftJustified(37)
        + rs->value(QStringLiteral("WS_CODDOACAO")).toString() + QLatin1Char(' ')
        + rs->value(QStringLiteral("WS_CODPRODUCAO")).toString();
}

// The text widths here are the same numbers that linhaListagem cuts its values to (20, 15, 10, 80,
// 255). Narrowing a field needs the matching cut there, or a long value no longer fits.
QList<FieldDef> frmArqBDDS::camposListagem() const
{
    using namespace FieldTypes;
    // The donation's and the birth's days are dates: no midnight printed.
    return {{QStringLiteral("DATA"), adDBDate},            {QStringLiteral("ETIQUETA_BOLSA"), adVarChar, 20},
            {QStringLiteral("TIPAGEM"), adVarChar, 15},    {QStringLiteral("CODIGO_SUS"), adVarChar, 5},
            {QStringLiteral("DATA_NAS"), adDBDate},        {QStringLiteral("SEXO"), adVarChar, 10},
            {QStringLiteral("NOME"), adVarChar, 80},       {QStringLiteral("CODIGO"), adInteger},
            {QStringLiteral("FASE"), adVarChar, 80},       {QStringLiteral("MOTIVO"), adVarChar, 255}};
}

// Fills one row of the printed listing from either query. The two bring different columns: MODULO
// and MENSAGEM exist only in the pending one, WS_CODDOACAO and WS_CODPRODUCAO only in the sent
// one, hence the branch on pendentes.
void frmArqBDDS::linhaListagem(const RecordsetPtr &rs, bool pendentes, const RecordsetPtr &listagem)
{
    listagem->AddNew();
    listagem->setValue(QStringLiteral("DATA"), rs->value(QStringLiteral("DATA")).toDate());
    QString etiqueta = rs->value(QStringLiteral("ETIQUETA_BOLSA")).toString();
    // Only a sent donation gets the nines; a pending one without a label prints blank.
    if (!pendentes && etiqueta.trimmed().isEmpty())
        etiqueta = QStringLiteral("99999999999");
    listagem->setValue(QStringLiteral("ETIQUETA_BOLSA"), etiqueta.left(20));
    listagem->setValue(QStringLiteral("TIPAGEM"), tipagem(rs).left(15));
    listagem->setValue(QStringLiteral("CODIGO_SUS"), QString());
    const QDate nascimento = rs->value(QStringLiteral("NASCIMENTO")).toDate();
    // A null birth date turns into an invalid QDate; it is stored as a null value rather than as
    // an invalid date.
    listagem->setValue(QStringLiteral("DATA_NAS"), nascimento.isValid() ? QVariant(nascimento) : QVariant());
    listagem->setValue(QStringLiteral("SEXO"), rs->value(QStringLiteral("SEXO")).toString().left(10));
    listagem->setValue(QStringLiteral("NOME"), rs->value(QStringLiteral("NOME")).toString().left(80));
    listagem->setValue(QStringLiteral("CODIGO"), rs->value(QStringLiteral("CODIGO")));
    if (pendentes) {
        const QString msg = rs->value(QStringLiteral("MENSAGEM")).toString();
        // Trimmed because the union pads the shorter module names with spaces.
        listagem->setValue(QStringLiteral("FASE"), rs->value(QStringLiteral("MODULO")).toString().trimmed());
        listagem->setValue(QStringLiteral("MOTIVO"), (msg.isEmpty() ? QStringLiteral("Não enviado") : msg).left(255));
    } else {
        listagem->setValue(QStringLiteral("FASE"), QStringLiteral("Enviada"));
        // Codes 12 and 34 give "Doação 12 / Produção 34". A production code that is still null
        // leaves nothing after "Produção".
        listagem->setValue(QStringLiteral("MOTIVO"), (QStringLiteral("Doação ") + rs->value(QStringLiteral("WS_CODDOACAO")).toString()
                                                     + QStringLiteral(" / Produção ")
                                                     + rs->value(QStringLiteral("WS_CODPRODUCAO")).toString())
                                                        .left(255));
    }
    listagem->Update();
}

// Follows the module rules of abrePendentes but leaves TEMP_SHT out, so a donation with two
// refusals, two lines in the list, is a single row here and is not sent twice for it. Rows come by
// donation code, then module.
RecordsetPtr frmArqBDDS::abreEnvio(const QDate &inicio, const QDate &fim, QString &erro)
{
    Q_UNUSED(erro);
    // Every pending donation of the period, whatever the check box says.
    const QString sql =
        QStringLiteral("SELECT 'Triagem' AS MODULO, DOACAO.CODIGO, DOACAO.DATA_BDDS FROM DOACAO "
                       "LEFT JOIN COLETA ON DOACAO.CODIGO=COLETA.DOACAO "
                       "WHERE DOACAO.FASE = 'Encerrada' AND DOACAO.DATA_BDDS IS NULL AND COLETA.DOACAO IS NULL ")
        + kPeriodo
        + QStringLiteral("UNION SELECT 'Coleta' AS MODULO, DOACAO.CODIGO, DOACAO.DATA_BDDS "
                         "FROM DOACAO INNER JOIN COLETA ON DOACAO.CODIGO=COLETA.DOACAO "
                         "LEFT JOIN PROCESSAMENTO ON PROCESSAMENTO.DOACAO=DOACAO.CODIGO "
                         "WHERE DOACAO.FASE = 'Encerrada' AND DOACAO.DATA_BDDS IS NULL AND PROCESSAMENTO.DOACAO IS NULL ")
        + kPeriodo
        + QStringLiteral("UNION SELECT 'Sorologia' AS MODULO, DOACAO.CODIGO, DOACAO.DATA_BDDS "
                         "FROM DOACAO INNER JOIN PROCESSAMENTO ON PROCESSAMENTO.DOACAO=DOACAO.CODIGO "
                         "WHERE DOACAO.FASE = 'Encerrada' AND (DOACAO.DATA_BDDS IS NULL OR DOACAO.WS_CODPRODUCAO IS NULL) ")
        + kPeriodo + QStringLiteral("ORDER BY 2, 1");
    FBDataProvider dp;
    dp.setFBConexao(conexao());
    return dp.rsOpen(sql, {inicio, fim, inicio, fim, inicio, fim});
}

// Sends one donation in a fixed order: reserve it, see what is still missing, delete its old
// refusals, send, and describe the outcome in the returned step. Leaving early at the reservation
// or the deletion means nothing was sent.
frmArqLote::Passo frmArqBDDS::enviaLinha(const RecordsetPtr &rs)
{
    const QString modulo = rs->value(QStringLiteral("MODULO")).toString();
    const QString nome = modulo.trimmed();
    const int codigo = rs->value(QStringLiteral("CODIGO")).toInt();
    // The module as the statement gives it: the union pads it to its longest.
    Passo p;
    // Nine is the length of "Sorologia", so the results line up: "Coleta" gets three spaces and
    // "Triagem" two.
    p.linha = modulo.leftJustified(9);

    const bool sorologia = nome == QLatin1String("Sorologia");
    // Declared at method level so that it lives until the return and spans both the deletion and
    // the send.
    TravaSemEspera trava;
    // The query repeats the condition of the send list for this one donation, since the list may
    // be old by the time its row is reached. For Sorologia a missing production code is enough;
    // for the others the donation itself must be unsent.
    const Reserva r = reserva(
        trava, ReservaEnvio::chaveDoacao(codigo),
        QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO = ? AND FASE = 'Encerrada' AND ")
            + (sorologia ? QStringLiteral("(DATA_BDDS IS NULL OR WS_CODPRODUCAO IS NULL)") : QStringLiteral("DATA_BDDS IS NULL")),
        {codigo});
    if (r != Reserva::Livre) {
        p.linha += QStringLiteral("- ") + textoReserva(r);
        return p;
    }
    // Read again: another workstation may have sent the donation itself
    // since the run's list was read, leaving only its production.
    const bool jaEnviada = !conexao()->scalar(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO = ?"), {codigo}).isNull();
    // Done before the send, so that a refusal found afterwards belongs to this attempt. Deleting
    // later would also remove the new one.
    if (!apagaRecusas(QStringLiteral("DOACAO"), codigo)) {
        p.linha += QStringLiteral("- Erro de exclusão de dados");
        return p;
    }
    SHTWeb cliente;
    preparaCliente(cliente, nome);
    // The production follows only when enviarDoacao returns true. With DATA_BDDS already filled
    // the donation is skipped and just the production goes; Triagem and Coleta rows have no
    // production to send.
    if (sorologia && !jaEnviada) {
        if (cliente.enviarDoacao(codigo))
            cliente.enviarProducao(codigo);
    } else if (sorologia) {
        cliente.enviarProducao(codigo);
    } else {
        cliente.enviarDoacao(codigo);
    }
    if (cliente.Retorno()) {
        // A success can still name components left out for want of a code, so the operator sees
        // them on the same line.
        p.linha += QStringLiteral("- Sucesso...") + semCodigo(cliente);
        p.pausaMs = 500;
    } else {
        p.linha += QStringLiteral("- ") + textoFalha(cliente);
        p.pausaMs = 2000;
        // Only a missing token asks for the end of the run; after another failure the flag is
        // false and the next donation can be tried.
        p.encerra = cliente.semToken();
    }
    return p;
}

// The third of twelve rows reads "3/12".
QString frmArqBDDS::contadorEnvio(int i, int n) const
{
    return QString::number(i) + QLatin1Char('/') + QString::number(n);
}
