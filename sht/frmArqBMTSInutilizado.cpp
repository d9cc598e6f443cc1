/*
 * Lists and sends the bags discarded in a period, those whose movement goes to a destination with
 * state code 3. The constructor hands the texts to frmArqLote, and the overrides supply the
 * queries and the send of one bag, while LoteFormatos shapes the lines and the listing. An unsent
 * bag is one whose DATA_BMTS is null in BOLSA_MOVIMENTO_BOLSA_ESTOQUE; the pending list, the send
 * list and the reservation all test it. The pending list is narrower than what is sent.
 */
#include "sht/frmArqBMTSInutilizado.h"

#include "platform/db/TravaSemEspera.h"
#include "session/FBDataProvider.h"
#include "sht/LoteFormatos.h"
#include "sht/SHTWeb.h"

namespace {

// The titles of the period and sent groups and the text of the check box are not set here, so they
// keep the defaults of Textos. INUTILIZACAO is not a table of the queries below; DATA_BMTS is the
// column abreEnviados filters by.
frmArqLote::Textos textos()
{
    frmArqLote::Textos t;
    t.caption = QStringLiteral("Dados de Inutilizações para Envio SHTWeb");
    t.chave = QStringLiteral("mnuFerBMTSInutilizado");
    t.larguraTwips = 9645;
    t.alturaTwips = 6705;
    t.grupoEnvio = QStringLiteral("Geração do arquivo");
    t.nomePendentes = QStringLiteral("cmdGerar");
    t.textoPendentes = QStringLiteral("Gerar dados de Envio para o período de referência");
    t.nomeEnviados = QStringLiteral("cmdBMTS");
    t.nomeDatas = QStringLiteral("dlsBMTS");
    t.nomeSeletor = QStringLiteral("datBMTS");
    t.textoEnvio = QStringLiteral("&Enviar dados para o SHTWeb");
    t.envioHabilitado = true;
    t.instrucoes = QStringLiteral(
        "As inutilizações listadas abaixo serão enviadas e os erros de envios anteriores serão excluídos. "
        "Para visualizar os erros após o envio deve-se Gerar dados de Envio novamente.");
    t.cabecalhoLista = QStringLiteral("Dados de inutilizações no período de referência");
    t.datasEnvio = QStringLiteral("INUTILIZACAO");
    t.colunaDatas = QStringLiteral("DATA_BMTS");
    t.layout = QStringLiteral("crpLisBMTS");
    t.tituloDescricao = QStringLiteral("Motivo da inutilização");
    return t;
}

frmArqLote::EnvioAposErro aposErro()
{
    frmArqLote::EnvioAposErro e;
    e.pendentes = true;
    e.enviados = true;
    e.envio = false;
    return e;
}

// A bag that came by loan shows the label of its loan record, any other the label of its
// collection. The text ends in a comma because each query adds its own columns after these two.
const QString kInicio = QStringLiteral(
    "SELECT BOLSA_MOVIMENTO.DATA, CASE WHEN BOLSA_ESTOQUE.BOLSA_EMPRESTIMO IS NULL THEN COLETA.ETIQUETA_BOLSA "
    "ELSE BOLSA_EMPRESTIMO.ETIQUETA_BOLSA END AS ETIQUETA_BOLSA, ");
// The inner join to the reason drops discards without one. CODIGO_SHT is compared as a number, so
// "3" and "03" both match. The parenthesis opened before BOLSA_ESTOQUE is closed only in
// kEmprestimo, so the fragments work only in this order, with the join to the donation between
// them.
const QString kMovimento = QStringLiteral(
    "FROM BOLSA_MOVIMENTO INNER JOIN MOTIVO_INUTILIZACAO ON MOTIVO_INUTILIZACAO.CODIGO=BOLSA_MOVIMENTO.MOTIVO_INUTILIZACAO "
    "INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO "
    "INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO AND CAST( DESTINO.CODIGO_SHT AS INTEGER)=3 "
    "INNER JOIN (BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO ");
// The left join keeps bags that were not borrowed. Its last condition ties the whole parenthesised
// group to the movement's bag row.
const QString kEmprestimo = QStringLiteral(
    "LEFT JOIN (BOLSA_EMPRESTIMO INNER JOIN EMPRESTIMO ON EMPRESTIMO.CODIGO=BOLSA_EMPRESTIMO.EMPRESTIMO) "
    "ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO ) "
    "ON BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE ");

} // namespace

frmArqBMTSInutilizado::frmArqBMTSInutilizado(QWidget *parent) : frmArqLote(textos(), aposErro(), parent)
{
    setObjectName(QStringLiteral("frmArqBMTSInutilizado"));
    cmdGerar = botaoPendentes();
    cmdBMTS = botaoEnviados();
    dlsBMTS = listaDatas();
    datBMTS = seletorDatas();
}

// Each refusal becomes " =>date-message" and LIST joins them with commas, so a bag refused twice
// stays one line holding both. Without a refusal MOTIVO is null. Grouping and order go by
// position, so the four plain columns must stay first and the joined text after them.
RecordsetPtr frmArqBMTSInutilizado::abrePendentes(const QDate &inicio, const QDate &fim)
{
    // Own bags with a collection only, of discards with a reason: one line
    // per date, label, reason and component, their refusals joined.
    const QString sql = kInicio
        + QStringLiteral("MOTIVO_INUTILIZACAO.DESCRICAO AS MOTDESCRICAO, COMPONENTE_SANGUINEO.DESCRICAO AS COMPDESCRICAO, "
                         "LIST(' =>' || CAST(TEMP_SHT.DATA AS VARCHAR(10)) || '-' ||TEMP_SHT.MENSAGEM) AS MOTIVO ")
        + kMovimento
        + QStringLiteral("INNER JOIN (DOACAO INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO) ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO ")
        + kEmprestimo
        + QStringLiteral("LEFT JOIN TEMP_SHT ON TEMP_SHT.BOLSA_MOVIMENTO_BOLSA_ESTOQUE=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO "
                         "WHERE BOLSA_MOVIMENTO.DATA BETWEEN ? AND ? AND BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS IS NULL "
                         "GROUP BY 1,2,3,4 ORDER BY 1,2,3,4");
    FBDataProvider dp;
    dp.setFBConexao(conexao());
    return dp.rsOpen(sql, {inicio, fim});
}

// Here the donation is joined on the left, so borrowed bags that were sent appear too. Nothing is
// grouped: two bags with the same date, label, reason and component are two lines, where the
// pending list shows one.
RecordsetPtr frmArqBMTSInutilizado::abreEnviados(const QDate &dia)
{
    const QString sql = kInicio
        + QStringLiteral("MOTIVO_INUTILIZACAO.DESCRICAO AS MOTDESCRICAO, COMPONENTE_SANGUINEO.DESCRICAO AS COMPDESCRICAO, "
                         "'' AS MENSAGEM ")
        + kMovimento
        + QStringLiteral("LEFT JOIN (DOACAO INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO) ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO ")
        + kEmprestimo
        + QStringLiteral("WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS = ? ORDER BY 1,2,3,4");
    FBDataProvider dp;
    dp.setFBConexao(conexao());
    return dp.rsOpen(sql, {dia});
}

// Both kinds of line take their description from MOTDESCRICAO, so the two queries must keep that
// alias.
QString frmArqBMTSInutilizado::linhaPendente(const RecordsetPtr &rs)
{
    return LoteFormatos::linhaBolsa(rs, QStringLiteral("MOTDESCRICAO"));
}

QString frmArqBMTSInutilizado::linhaEnviado(const RecordsetPtr &rs)
{
    return LoteFormatos::linhaBolsa(rs, QStringLiteral("MOTDESCRICAO"));
}

// The fields and the rows that fill them in linhaListagem come from the same helper unit and have
// to agree.
QList<FieldDef> frmArqBMTSInutilizado::camposListagem() const
{
    return LoteFormatos::camposBolsa();
}

// The pending flag is ignored: both lists print through the same row format.
void frmArqBMTSInutilizado::linhaListagem(const RecordsetPtr &rs, bool, const RecordsetPtr &listagem)
{
    LoteFormatos::linhaListagemBolsa(rs, listagem);
}

RecordsetPtr frmArqBMTSInutilizado::abreEnvio(const QDate &inicio, const QDate &fim, QString &)
{
    // Every unsent bag row of a discard of the period, with or without a
    // reason and whatever the bag's origin.
    FBDataProvider dp;
    // One row for each bag, not for each listed line: two bags merged into one line of the pending
    // list are two sends, and a borrowed bag is sent though that list leaves it out.
    dp.setFBConexao(conexao());
    return dp.rsOpen(
        QStringLiteral("SELECT BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO, BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL, "
                       "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE "
                       "FROM BOLSA_MOVIMENTO INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE "
                       "ON BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO "
                       "INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO AND CAST( DESTINO.CODIGO_SHT AS INTEGER)=3 "
                       "WHERE BOLSA_MOVIMENTO.DATA BETWEEN ? AND ? AND BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS IS NULL "
                       "ORDER BY 1"),
        {inicio, fim});
}

// Works on one bag row: reserve it, delete its old refusals, send, and describe the outcome. The
// line shows the stock bag's code, while the lock, the deletion and the send use the code of the
// movement's bag row.
frmArqLote::Passo frmArqBMTSInutilizado::enviaLinha(const RecordsetPtr &rs)
{
    const int codigo = rs->value(QStringLiteral("CODIGO")).toInt();
    Passo p;
    p.linha = rs->value(QStringLiteral("BOLSA_ESTOQUE")).toString();
    TravaSemEspera trava;
    // The key is the prefix and the row's code, such as "BMBE:42"; the prefix keeps it apart from
    // a key of another table with the same number. The query checks again that the bag is unsent,
    // as the list may have aged.
    const Reserva r = reserva(trava, QStringLiteral("BMBE:") + QString::number(codigo),
                              QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO = ? "
                                             "AND DATA_BMTS IS NULL"),
                              {codigo});
    if (r != Reserva::Livre) {
        p.linha += QStringLiteral(" - ") + textoReserva(r);
        return p;
    }
    // Old refusals go before the send, so that one stored by this attempt survives. If they cannot
    // be deleted the bag is not sent.
    if (!apagaRecusas(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), codigo)) {
        p.linha += QStringLiteral(" - Erro de exclusão de dados");
        return p;
    }
    SHTWeb cliente;
    preparaCliente(cliente, QStringLiteral("Inutilizacao"));
    // The client takes the flag as the text "True" or "False", and what counts is whether POOL is
    // filled, not its value. It is set before enviarDestino, which starts the send.
    cliente.setPool(rs->value(QStringLiteral("POOL")).isNull() ? QStringLiteral("False") : QStringLiteral("True"));
    cliente.enviarDestino(codigo);
    if (cliente.Retorno()) {
        p.linha += QStringLiteral(" - Sucesso...");
        p.pausaMs = 500;
    } else {
        p.linha += QStringLiteral(" - ") + textoFalha(cliente);
        p.pausaMs = 1000;
        // Only a missing token asks to end the run; a refusal of this bag leaves the flag false.
        p.encerra = cliente.semToken();
    }
    return p;
}
