/*
 * Fills the shared send window with the texts, queries and send step for transfusions and
 * cessions. abreEnvio turns the chosen filter into a UNION of up to three selections, one per
 * module, and keeps the agency code in mAgencia; iniciaEnvio then clears the memory of the last
 * row, and enviaLinha handles one row per call. That step decides from the pool, code and result
 * of the row sent before it, so it depends on the order the query gives: pool, bag row, module.
 * The two list queries are separate from the run and only feed the screen and the printout.
 */
#include "sht/frmArqBMTSTransfundido.h"

#include "platform/db/DbConnection.h"
#include "platform/db/TravaSemEspera.h"
#include "session/FBDataProvider.h"
#include "session/RunState.h"
#include "sht/LoteFormatos.h"
#include "sht/SHTWeb.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// These texts travel as the DESTINO column, are compared in enviaLinha and go to the client as its
// module. kTransfusao is also the tail of kCedenciaTransfusao, so a contains(kTransfusao) test is
// true for both and false for kCedenciaDevolucao; changing one text changes those tests.
const QString kCedenciaDevolucao = QStringLiteral("Cedencia/Devolucao");
const QString kCedenciaTransfusao = QStringLiteral("Cedencia/Transfusao");
const QString kTransfusao = QStringLiteral("Transfusao");

// The send button starts disabled, so a pending list with rows has to be read before the first
// run.
frmArqLote::Textos textos()
{
    frmArqLote::Textos t;
    t.caption = QStringLiteral("Dados de Transfusões para Envio SHTWeb");
    t.chave = QStringLiteral("mnuFerBMTSTransfundidos");
    t.larguraTwips = 11835;
    t.alturaTwips = 6705;
    t.grupoEnvio = QStringLiteral("Geração do arquivo");
    t.nomePendentes = QStringLiteral("cmdGerarBMTS");
    t.textoPendentes = QStringLiteral("Gerar dados de Transfusões para envio SHTWeb");
    t.nomeEnviados = QStringLiteral("cmdGerarEnviados");
    t.nomeDatas = QStringLiteral("dlsBMTS");
    t.nomeSeletor = QStringLiteral("datBMTS");
    t.textoCheck = QStringLiteral("Somente as transfusões com erros de envio");
    t.checkMarcado = false;
    t.textoEnvio = QStringLiteral("enviar dados para o SHTWeb");
    t.envioHabilitado = false;
    t.instrucoes = QStringLiteral(
        "As transfusões listadas abaixo serão enviadas e os erros de envios anteriores serão excluídos. "
        "Para visualizar os erros deve-se Gerar dados de Envio novamente.");
    t.cabecalhoLista = QStringLiteral("Dados de transfundidos/cedidos no período de referência");
    t.datasEnvio = QStringLiteral("TRANSFUSAO");
    t.colunaDatas = QStringLiteral("DATA");
    t.layout = QStringLiteral("crpLisBMTS");
    t.tituloDescricao = QStringLiteral("Destino");
    t.tituloDescricaoEnviados = QStringLiteral("Receptor");
    t.comentarioPeriodo = false;
    return t;
}

// A pending or sent list that yields no rows leaves sending disabled, while a run that could not
// start leaves it enabled, so the user can correct the period or filter and try again.
frmArqLote::EnvioAposErro aposErro()
{
    frmArqLote::EnvioAposErro e;
    e.pendentes = false;
    e.enviados = false;
    e.envio = true;
    return e;
}

// Opens both list queries and ends in a comma, so the caller must go on with more columns. A bag
// that came by loan shows the label of the loan record, any other the label of its collection.
const QString kInicio = QStringLiteral(
    "SELECT BOLSA_MOVIMENTO.DATA, CASE WHEN BOLSA_ESTOQUE.BOLSA_EMPRESTIMO IS NULL THEN COLETA.ETIQUETA_BOLSA "
    "ELSE BOLSA_EMPRESTIMO.ETIQUETA_BOLSA END AS ETIQUETA_BOLSA, ");
// The loan tables hang on a LEFT JOIN because bags without a loan must stay in the list. It refers
// to BOLSA_MOVIMENTO_BOLSA_ESTOQUE, which has to be joined before this piece.
const QString kEstoque = QStringLiteral(
    "INNER JOIN (BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN (DOACAO INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO) ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
    "LEFT JOIN (BOLSA_EMPRESTIMO INNER JOIN EMPRESTIMO ON EMPRESTIMO.CODIGO=BOLSA_EMPRESTIMO.EMPRESTIMO) "
    "ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO ) "
    "ON BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE ");
const QString kBolsas = QStringLiteral(
    "FROM BOLSA_MOVIMENTO INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE "
    "ON BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO ");
// Starts with AND, so it can only be added to a WHERE that already has a condition.
const QString kComRecusa = QStringLiteral(
    "AND EXISTS (SELECT 1 FROM TEMP_SHT WHERE TEMP_SHT.BOLSA_MOVIMENTO_BOLSA_ESTOQUE=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO) ");

// A null pool becomes an empty text, which sorts first and is what enviaLinha reads as no pool.
// The cast gives the parts of the UNION one column type, and 19 characters is the length of the
// longest module, "Cedencia/Transfusao".
QString selecao(const QString &destino)
{
    return QStringLiteral("SELECT BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO, "
                          "COALESCE(CAST(BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL AS VARCHAR(20)), '') AS POOL, "
                          "CAST('%1' AS VARCHAR(19)) AS DESTINO ")
        .arg(destino);
}

/** The statement that tells a bag row is still to be sent in its module. */
QString aindaPendente(const QString &destino)
{
    // Repeats the pending condition that abreEnvio uses for the same module, so that a row
    // reported since the query ran can be recognised. The two places must change together.
    const QString base = QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO = ? AND ");
    if (destino == kCedenciaDevolucao)
        return base + QStringLiteral("DATA_BMTS IS NULL");
    if (destino == kCedenciaTransfusao)
        return base + QStringLiteral("WS_CODRECEPTOR IS NULL");
    // An empty WS_CODRECEPTOR counts as pending here even with DATA_BMTS filled. A null one does
    // not match the TRIM test, so with DATA_BMTS filled that row is no longer pending as a
    // transfusion.
    return base + QStringLiteral("(DATA_BMTS IS NULL OR TRIM(WS_CODRECEPTOR)='')");
}

} // namespace

frmArqBMTSTransfundido::frmArqBMTSTransfundido(QWidget *parent) : frmArqLote(textos(), aposErro(), parent)
{
    setObjectName(QStringLiteral("frmArqBMTSTransfundido"));
    // The base constructor has already created these widgets; the members are just this window's
    // names for them.
    cmdGerarBMTS = botaoPendentes();
    cmdGerarEnviados = botaoEnviados();
    dlsBMTS = listaDatas();
    datBMTS = seletorDatas();
    auto *lay = qobject_cast<QVBoxLayout *>(grupoEnvio()->layout());
    // The position serves as object name suffix, layout row and index in optFiltro, and abreEnvio
    // reads the filter by that index: 0 all, 1 cessions, 2 transfusions. insertWidget raises i, so
    // the name must be set before it.
    int i = 0;
    for (const QString &texto : {QStringLiteral("Todos"), QStringLiteral("Cedência"), QStringLiteral("Transfundidos")}) {
        auto *opt = new QRadioButton(texto, grupoEnvio());
        opt->setObjectName(QStringLiteral("optFiltro_%1").arg(i));
        lay->insertWidget(i++, opt);
        optFiltro.append(opt);
    }
    optFiltro[0]->setChecked(true);
}

RecordsetPtr frmArqBMTSTransfundido::abrePendentes(const QDate &inicio, const QDate &fim)
{
    // INNER keeps the bags that have a stored refusal, LEFT keeps the others too, with no reason
    // to show. LIST joins several refusals into one MOTIVO, which is why the grouping covers the
    // four columns before it. The radio buttons have no part in this list.
    const QString junta = chkInclusaoTotal->isChecked() ? QStringLiteral("INNER") : QStringLiteral("LEFT");
    const QString sql = kInicio
        + QStringLiteral("DESTINO.DESCRICAO AS DESTINO, COMPONENTE_SANGUINEO.DESCRICAO AS COMPDESCRICAO, "
                         "LIST(' =>' || CAST(TEMP_SHT.DATA AS VARCHAR(10)) || '-' ||TEMP_SHT.MENSAGEM) AS MOTIVO ")
        + kBolsas + QStringLiteral("INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO ") + kEstoque + junta
        + QStringLiteral(" JOIN TEMP_SHT ON TEMP_SHT.BOLSA_MOVIMENTO_BOLSA_ESTOQUE=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO "
                         "WHERE BOLSA_MOVIMENTO.RESERVA=0 AND BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_DEVOLUCAO IS NULL "
                         "AND DESTINO.CODIGO_WSHT <> 2 AND BOLSA_MOVIMENTO.DATA BETWEEN ? AND ? "
                         "AND (BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS IS NULL OR TRIM(BOLSA_MOVIMENTO_BOLSA_ESTOQUE.WS_CODRECEPTOR)='') "
                         "AND BOLSA_MOVIMENTO.SISTEMA=? GROUP BY 1,2,3,4 ORDER BY 1,2,3,4");
    FBDataProvider dp;
    dp.setFBConexao(conexao());
    return dp.rsOpen(sql, {inicio, fim, int(gUnidade)});
}

// The recipient's name comes under the alias DESTINO, so the same line formatting serves both
// lists.
RecordsetPtr frmArqBMTSTransfundido::abreEnviados(const QDate &dia)
{
    // Only movements with a recipient are listed.
    const QString sql = kInicio
        + QStringLiteral("RECEPTOR.NOME AS DESTINO, COMPONENTE_SANGUINEO.DESCRICAO AS COMPDESCRICAO, '' AS MENSAGEM "
                         "FROM BOLSA_MOVIMENTO INNER JOIN RECEPTOR ON RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR "
                         "INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO "
                         "INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO ")
        + kEstoque + QStringLiteral("WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS = ? ORDER BY 1,2,3,4");
    FBDataProvider dp;
    dp.setFBConexao(conexao());
    return dp.rsOpen(sql, {dia});
}

QString frmArqBMTSTransfundido::linhaPendente(const RecordsetPtr &rs)
{
    return LoteFormatos::linhaBolsa(rs, QStringLiteral("DESTINO"));
}

QString frmArqBMTSTransfundido::linhaEnviado(const RecordsetPtr &rs)
{
    return LoteFormatos::linhaBolsa(rs, QStringLiteral("DESTINO"));
}

QList<FieldDef> frmArqBMTSTransfundido::camposListagem() const
{
    return LoteFormatos::camposBolsa();
}

void frmArqBMTSTransfundido::linhaListagem(const RecordsetPtr &rs, bool, const RecordsetPtr &listagem)
{
    LoteFormatos::linhaListagemBolsa(rs, listagem);
}

// Returns null with erro filled when the unit's agency cannot be read. If the final query itself
// gives null, erro stays empty and the caller shows no message of its own.
RecordsetPtr frmArqBMTSTransfundido::abreEnvio(const QDate &inicio, const QDate &fim, QString &erro)
{
    DbConnection *db = conexao();
    const RecordsetPtr ag = db ? db->openRecordset(
                                     QStringLiteral("SELECT AGENCIA.CODIGO_SHT FROM CONFIGURACAO INNER JOIN AGENCIA "
                                                    "ON AGENCIA.CODIGO=CONFIGURACAO.AGENCIA WHERE CONFIGURACAO.SISTEMA=?"),
                                     {int(gUnidade)})
                               : RecordsetPtr();
    if (!ag || ag->Eof()) {
        erro = ag ? QStringLiteral("A unidade não tem agência nas configurações!") : db->lastError();
        return {};
    }
    // Kept for the whole run: it excludes the unit's own agency below and is handed to the client
    // with each row sent.
    mAgencia = ag->value(0).toString().trimmed();

    const bool cedencia = !optFiltro[2]->isChecked();
    const bool transfundidos = !optFiltro[1]->isChecked();
    // Each bag row once per module: its stored refusals are asked for, not
    // joined, so several messages never repeat it.
    const QString recusa = chkInclusaoTotal->isChecked() ? kComRecusa : QString();
    const QString periodo = QStringLiteral("AND BOLSA_MOVIMENTO.DATA BETWEEN ? AND ? ");
    QStringList partes;
    QVariantList params;
    if (cedencia) {
        // The parameters are bound by position, so each part must append its values in the order
        // of its question marks: start, end, then unit or agency.
        partes << selecao(kCedenciaDevolucao) + kBolsas
                + QStringLiteral("INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO "
                                 "WHERE DESTINO.CODIGO_WSHT IN (3,4,5,6) ")
                + periodo
                + QStringLiteral("AND BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS IS NULL AND BOLSA_MOVIMENTO.SISTEMA=? ")
                + recusa;
        params << inicio << fim << int(gUnidade);
    }
    if (transfundidos) {
        const QString transfusao = QStringLiteral(
            "WHERE DESTINO.CODIGO_WSHT=1 AND BOLSA_MOVIMENTO.RESERVA=0 "
            "AND BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_DEVOLUCAO IS NULL ");
        // Only unit 1 reports the cession that precedes a transfusion elsewhere. SISTEMA is
        // written as 1 in the text, so the third value bound is the agency code, not the unit.
        if (gUnidade == 1) {
            partes << selecao(kCedenciaTransfusao) + kBolsas
                    + QStringLiteral("INNER JOIN AGENCIA ON AGENCIA.CODIGO=BOLSA_MOVIMENTO.AGENCIA "
                                     "INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO ")
                    + transfusao + periodo
                    + QStringLiteral("AND BOLSA_MOVIMENTO_BOLSA_ESTOQUE.WS_CODRECEPTOR IS NULL "
                                     "AND BOLSA_MOVIMENTO.SISTEMA=1 AND NOT AGENCIA.CODIGO_SHT=? ")
                    + recusa;
            params << inicio << fim << mAgencia;
        }
        // A bag row pending in both modules comes from this part as well as the previous one. The
        // rows differ in DESTINO, so UNION keeps both.
        partes << selecao(kTransfusao) + kBolsas
                + QStringLiteral("INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO ") + transfusao + periodo
                + QStringLiteral("AND (BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS IS NULL "
                                 "OR TRIM(BOLSA_MOVIMENTO_BOLSA_ESTOQUE.WS_CODRECEPTOR)='') "
                                 "AND BOLSA_MOVIMENTO.SISTEMA=? ")
                + recusa;
        params << inicio << fim << int(gUnidade);
    }
    // Bags without a pool first; a bag row that is a cession to an agency
    // and a transfusion comes as the cession first.
    FBDataProvider dp;
    dp.setFBConexao(db);
    // The numbers are column positions, since the order applies to the whole UNION: pool, code,
    // module. enviaLinha compares a row with the one before it, so rows of a pool or bag row must
    // stay together.
    return dp.rsOpen(partes.join(QStringLiteral(" UNION ")) + QStringLiteral(" ORDER BY 2,1,3"), params);
}

void frmArqBMTSTransfundido::iniciaEnvio()
{
    // Starting values that hold nothing back: code 0 differs from a real first code and "Sucesso"
    // does not contain "Erro". mAgencia is left alone because abreEnvio has just set it.
    mUltimoPool = QStringLiteral("0000");
    mUltimoCodigo = 0;
    mUltimoResultado = QStringLiteral("Sucesso");
}

frmArqLote::Passo frmArqBMTSTransfundido::enviaLinha(const RecordsetPtr &rs)
{
    const int codigo = rs->value(QStringLiteral("CODIGO")).toInt();
    const QString pool = rs->value(QStringLiteral("POOL")).toString().trimmed();
    const QString destino = rs->value(QStringLiteral("DESTINO")).toString().trimmed();
    const bool comPool = !pool.isEmpty();
    const QString codigoTexto = QString::number(codigo);
    Passo p;
    p.linha = destino.leftJustified(19);

    // A pool goes once, by its first row; the transfusion of a bag row goes
    // only after its cession was accepted. A failure holds back the rows of
    // its own pool or bag row only.
    bool envia = true;
    // For example, if the cession of bag row 41, without a pool, ends in "Erro", the transfusion
    // row 41 is held; row 42 has another code and goes. With a pool, the first row goes and the
    // following ones of that pool are held whatever its result was.
    if (destino == kCedenciaDevolucao)
        envia = true;
    else if (!comPool)
        envia = destino == kCedenciaTransfusao || codigo != mUltimoCodigo
            || !mUltimoResultado.contains(QLatin1String("Erro"));
    else
        envia = pool != mUltimoPool;
    if (!envia) {
        // A held row takes over the result of the row sent for it, and stores it as its own
        // refusal if it was an error. The memory is not changed, so further rows of the same pool
        // are held as well.
        if (mUltimoResultado.contains(QLatin1String("Erro")))
            gravaRecusa(codigo, mUltimoResultado);
        p.linha += mUltimoResultado;
        return p;
    }

    // Set before the attempt, so an attempt that fails or finds the record reserved still counts
    // as the pool's turn.
    mUltimoPool = comPool ? pool : QStringLiteral("0000");
    mUltimoCodigo = codigo;
    // Transfusion modules reserve the whole pool, because one send stands for all its rows;
    // otherwise the bag row is reserved. trava is local to this method, so it stays in scope
    // through the deletion and the send.
    const bool porPool = comPool && destino.contains(kTransfusao);
    TravaSemEspera trava;
    const Reserva r = reserva(trava, porPool ? QStringLiteral("POOL:") + pool : QStringLiteral("BMBE:") + codigoTexto,
                              aindaPendente(destino), {codigo});
    // Nothing has been deleted or sent yet, so the refusals stored earlier stay as they were.
    if (r != Reserva::Livre) {
        mUltimoResultado = QStringLiteral(" - ") + codigoTexto + QStringLiteral(" - ") + textoReserva(r);
        p.linha += mUltimoResultado;
        return p;
    }
    // Old refusals go before the send, so nothing stored during it is deleted with them. If the
    // deletion fails the row is not sent, and the word "Erro" in the text holds back its dependent
    // rows.
    if (!apagaRecusas(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"), codigo)) {
        mUltimoResultado = QStringLiteral(" - ") + codigoTexto + QStringLiteral(" - Erro de exclusão de dados");
        gravaRecusa(codigo, mUltimoResultado);
        p.linha += mUltimoResultado;
        return p;
    }
    SHTWeb cliente;
    preparaCliente(cliente, destino);
    cliente.setAgencia(mAgencia);
    // For pool 123 the transfusion modules receive "123", or an empty text without a pool;
    // Cedencia/Devolucao receives just "True" or "False".
    cliente.setPool(destino.contains(kTransfusao) ? pool : (comPool ? QStringLiteral("True") : QStringLiteral("False")));
    cliente.enviarDestino(codigo);
    if (cliente.Retorno()) {
        mUltimoResultado = QStringLiteral(" - Sucesso...");
        p.pausaMs = 500;
    } else {
        // textoFalha starts with "Erro", the word the hold-back test looks for in the next row.
        mUltimoResultado = QStringLiteral(" - ") + codigoTexto + QStringLiteral(" - ") + textoFalha(cliente);
        p.pausaMs = 1000;
        // Without a token the remaining rows cannot go either, so passoEnvio is told to end the
        // run.
        p.encerra = cliente.semToken();
    }
    p.linha += mUltimoResultado;
    return p;
}
