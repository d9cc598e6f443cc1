/*
 * Sends a document's pending bag rows to the SHT service, one row per shot of a timer. inicia
 * reads the rows, clears what the last run left and arms the timer; passo decides whether a row is
 * sent, skipped or recorded as refused, moves on and arms the timer again with the pause envia
 * answered; fim shows the recorded refusals and emits terminado. The last result and the cessions
 * not accepted carry over from row to row, so the decisions rest on the order of the query.
 */
#include "transfusion/EnvioSHTTransfusao.h"

#include "platform/db/DbConnection.h"
#include "platform/db/TravaSemEspera.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "sht/SHTWeb.h"
#include "sht/ShtHooks.h"

#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace {

// Shared by every instance, so a change reaches runs already going from their next pause on.
double sEscala = 1.0;

const QString kCedencia = QStringLiteral("Cedencia/Transfusao");
const QString kTransfusao = QStringLiteral("Transfusao");
const QString kErroEnvio = QStringLiteral(" - Erro de envio");

const QString kBolsas = QStringLiteral(
    "FROM BOLSA_MOVIMENTO INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE "
    "ON BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO "
    "INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO ");

// inicia sorts by column position, so the order CODIGO, POOL, DESTINO matters. A null pool becomes
// an empty text, which passo takes as a bag on its own. VARCHAR(19) is the length of
// "Cedencia/Transfusao", the longer destination, and gives both halves of the UNION the same type.
QString selecao(const QString &destino)
{
    return QStringLiteral("SELECT BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO, "
                          "COALESCE(CAST(BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL AS VARCHAR(20)), '') AS POOL, "
                          "CAST('%1' AS VARCHAR(19)) AS DESTINO ")
        .arg(destino);
}

/** What tells, after the claim, that the row is still to be sent as destino. */
QString aindaPendente(const QString &destino)
{
    // These conditions repeat those of inicia's query; a change to one must be made in the other,
    // or listed rows would be taken for already sent.
    const QString base = QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE CODIGO = ? AND "
                                        "DATA_DEVOLUCAO IS NULL AND ");
    if (destino == kCedencia)
        return base + QStringLiteral("WS_CODRECEPTOR IS NULL");
    return base + QStringLiteral("(DATA_BMTS IS NULL OR TRIM(WS_CODRECEPTOR)='')");
}

} // namespace

EnvioSHTTransfusao::EnvioSHTTransfusao(QWidget *janela, QProgressBar *barra, QObject *parent)
    : QObject(parent), mJanela(janela), mBarra(barra), mTimer(new QTimer(this))
{
    // Single shot: the next row is scheduled only after passo has finished the current one, so a
    // slow call never lets steps pile up.
    mTimer->setSingleShot(true);
    connect(mTimer, &QTimer::timeout, this, &EnvioSHTTransfusao::passo);
}

EnvioSHTTransfusao::~EnvioSHTTransfusao() = default;

void EnvioSHTTransfusao::setEscalaPausas(double escala)
{
    sEscala = escala;
}

DbConnection *EnvioSHTTransfusao::banco() const
{
    if (mConexao)
        return mConexao;
    return ConexaoPrincipal();
}

void EnvioSHTTransfusao::aviso(const QString &texto)
{
    Mensagens::show(mJanela, QMessageBox::Information, mJanela ? mJanela->windowTitle() : QString(), texto);
}

bool EnvioSHTTransfusao::inicia(int documento)
{
    if (mEmAndamento)
        return false;
    DbConnection *db = banco();
    if (!db)
        return false;
    const RecordsetPtr ag = db->openRecordset(
        QStringLiteral("SELECT AGENCIA.CODIGO_SHT FROM CONFIGURACAO INNER JOIN AGENCIA "
                       "ON AGENCIA.CODIGO=CONFIGURACAO.AGENCIA WHERE CONFIGURACAO.SISTEMA=?"),
        {int(gUnidade)});
    // No recordset means the query failed and shows the database's error; an empty one means the
    // unit has no agency set.
    if (!ag || ag->Eof()) {
        aviso(ag ? QStringLiteral("A unidade não tem agência nas configurações!") : db->lastError());
        return false;
    }
    // The own agency's code goes as a value, quotes or not.
    mAgencia = ag->value(0).toString().trimmed();

    const QString pendente = QStringLiteral(
        "WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_DEVOLUCAO IS NULL AND BOLSA_MOVIMENTO.CODIGO=? ");
    QString sql = selecao(kTransfusao) + kBolsas + pendente
                  + QStringLiteral("AND (BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS IS NULL OR "
                                   "TRIM(BOLSA_MOVIMENTO_BOLSA_ESTOQUE.WS_CODRECEPTOR)='') ");
    QVariantList params{documento};
    // The destination differs between the halves, so the UNION keeps both: a bag 10 from another
    // agency can give a cession row and a transfusion row. The parameters follow the order of the
    // question marks: document, document, agency.
    if (gUnidade == 1) {
        sql += QStringLiteral(" UNION ") + selecao(kCedencia) + kBolsas
               + QStringLiteral("INNER JOIN AGENCIA ON AGENCIA.CODIGO=BOLSA_MOVIMENTO.AGENCIA ") + pendente
               + QStringLiteral("AND BOLSA_MOVIMENTO_BOLSA_ESTOQUE.WS_CODRECEPTOR IS NULL "
                                "AND NOT AGENCIA.CODIGO_SHT=? ");
        params << documento << mAgencia;
    }
    // Bags without a pool first; a bag's cession before its transfusion.
    sql += QStringLiteral(" ORDER BY 2,3,1");
    FBDataProvider dados;
    dados.setFBConexao(db);
    mLinhas = dados.rsOpen(sql, params);
    if (!mLinhas)
        return false;
    if (mLinhas->RecordCount() == 0) {
        mLinhas.reset();
        aviso(QStringLiteral("Não existem dados para serem enviados!"));
        return false;
    }
    mDocumento = documento;
    mUltimoCodigo = 0;
    // "0000" stands for "no pool" here and in envia.
    mUltimoPool = QStringLiteral("0000");
    mUltimoResultado.clear();
    mFalhou = false;
    mCessoesPendentes.clear();
    mPoolsPendentes.clear();
    if (mBarra) {
        mBarra->setMaximum(mLinhas->RecordCount());
        mBarra->setValue(0);
        mBarra->setVisible(true);
    }
    mEmAndamento = true;
    mLinhas->MoveFirst();
    // Even the first row waits for the event loop, so inicia returns before anything is sent.
    mTimer->start(0);
    return true;
}

void EnvioSHTTransfusao::interrompe()
{
    if (mEmAndamento)
        fim(false);
}

// Refusals go through the TEMP_SHT table, from which fim reads them back for the closing message.
void EnvioSHTTransfusao::gravaRecusa(int codigo, const QString &texto)
{
    if (DbConnection *db = banco())
        db->Execute(QStringLiteral("INSERT INTO TEMP_SHT (MENSAGEM, BOLSA_MOVIMENTO_BOLSA_ESTOQUE) VALUES (?, ?)"),
                    {texto, codigo});
}

void EnvioSHTTransfusao::passo()
{
    if (!mEmAndamento || !mLinhas || mLinhas->Eof()) {
        fim(true);
        return;
    }
    const int codigo = mLinhas->value(QStringLiteral("CODIGO")).toInt();
    const QString pool = mLinhas->value(QStringLiteral("POOL")).toString().trimmed();
    const QString destino = mLinhas->value(QStringLiteral("DESTINO")).toString().trimmed();
    const bool cedencia = destino == kCedencia;
    // The wording of the results is part of the logic: those with "Erro" count as failures, while
    // " - Já enviado" and " - Em envio por outra estação" do not.
    const bool ultimaFalhou = mUltimoResultado.contains(QLatin1String("Erro"));

    bool envia;
    bool cessaoPendente = false;
    bool cessaoFalhou = false;
    if (pool.isEmpty()) {
        // A transfusion waits for its own cession, wherever that stood in
        // the run.
        cessaoPendente = !cedencia && mCessoesPendentes.contains(codigo);
        cessaoFalhou = cessaoPendente && mCessoesPendentes.value(codigo);
        envia = cedencia || !cessaoPendente;
    } else {
        cessaoPendente = !cedencia && mPoolsPendentes.contains(pool);
        cessaoFalhou = cessaoPendente && mPoolsPendentes.value(pool);
        // Rows of one pool come together, so comparing with the last pool sent keeps it to one
        // report: with bags 7 and 8 in a pool, 7 is sent and 8 only passes by.
        envia = pool != mUltimoPool && (cedencia || (!ultimaFalhou && !cessaoPendente));
    }
    int pausa = 0;
    if (envia) {
        // The local envia hides the method, hence this->.
        pausa = this->envia(codigo, pool, destino);
    } else if (cessaoFalhou) {
        gravaRecusa(codigo, kErroEnvio);
        mFalhou = true;
    } else if (ultimaFalhou && !cessaoPendente) {
        gravaRecusa(codigo, mUltimoResultado);
    }
    if (mBarra)
        mBarra->setValue(mBarra->value() + 1);
    mLinhas->MoveNext();
    // The run ends right after the last row, without its pause; rows not sent have a pause of 0.
    if (mLinhas->Eof())
        fim(true);
    else
        mTimer->start(int(pausa * sEscala));
}

// The pause is in milliseconds: 0 when the service was not called, 500 after an accepted report,
// 1000 after a refused one.
int EnvioSHTTransfusao::envia(int codigo, const QString &pool, const QString &destino)
{
    const bool cedencia = destino == kCedencia;
    mUltimoCodigo = codigo;
    mUltimoPool = pool.isEmpty() ? QStringLiteral("0000") : pool;
    // Notes a cession that did not go through, under the bag's code or its pool, for passo to find
    // at the transfusion row; a transfusion notes nothing, since no later row depends on it.
    const auto cessaoNaoAceita = [&](bool falhou) {
        if (!cedencia)
            return;
        if (pool.isEmpty())
            mCessoesPendentes.insert(codigo, falhou);
        else
            mPoolsPendentes.insert(pool, falhou);
    };
    DbConnection *db = banco();
    // The same keys as the batch window: a pool is claimed whole.
    TravaSemEspera trava;
    const QString chave = pool.isEmpty() ? QStringLiteral("BMBE:") + QString::number(codigo)
                                         : QStringLiteral("POOL:") + pool;
    // A missing connection counts as a failed claim and returns below, so the code after it can
    // use db freely.
    const TravaSemEspera::Resultado r = db ? trava.obtem(*db, chave) : TravaSemEspera::Falhou;
    if (r != TravaSemEspera::Obtida) {
        // Another workstation is sending it: this run leaves it to that one.
        mUltimoResultado = r == TravaSemEspera::Ocupada ? QStringLiteral(" - Em envio por outra estação")
                                                        : QStringLiteral(" - Erro de bloqueio de dados");
        if (r == TravaSemEspera::Falhou) {
            mFalhou = true;
            gravaRecusa(codigo, mUltimoResultado);
        }
        cessaoNaoAceita(r == TravaSemEspera::Falhou);
        return 0;
    }
    // Read after the claim: a workstation that sent it first has written
    // its mark before letting the claim go.
    const RecordsetPtr pendente = db->openRecordset(aindaPendente(destino), {codigo});
    // No row means the mark is already there. For a cession that is as good as accepted, so it is
    // not noted and its transfusion may follow.
    if (!pendente || pendente->Eof()) {
        mUltimoResultado = pendente ? QStringLiteral(" - Já enviado") : QStringLiteral(" - Erro de leitura de dados");
        if (!pendente) {
            mFalhou = true;
            cessaoNaoAceita(true);
        }
        return 0;
    }
    // Clears the row's refusals from earlier attempts, so the closing message does not repeat
    // them; done under the claim, just before the new attempt.
    if (!db->Execute(QStringLiteral("DELETE FROM TEMP_SHT WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE=?"), {codigo})) {
        mUltimoResultado = QStringLiteral(" - Erro de exclusão de dados");
        gravaRecusa(codigo, mUltimoResultado);
        mFalhou = true;
        cessaoNaoAceita(true);
        return 0;
    }
    SHTWeb cliente;
    cliente.setAgencia(mAgencia);
    cliente.setPool(pool);
    cliente.setModulo(destino);
    cliente.setMensagem(ShtHooks::mensagensAtivas());
    if (mJanela)
        cliente.setAvisar(SHTWeb::mostrarEm(mJanela));
    cliente.setConexao(db);
    cliente.enviarDestino(codigo);
    if (cliente.Retorno()) {
        mUltimoResultado = QStringLiteral(" - Sucesso");
        return 500;
    }
    mUltimoResultado = kErroEnvio;
    mFalhou = true;
    cessaoNaoAceita(true);
    return 1000;
}

void EnvioSHTTransfusao::fim(bool recarregar)
{
    mTimer->stop();
    if (!mEmAndamento)
        return;
    // Cleared before the message and the signal, so a repeated call returns above and a slot on
    // terminado can start another run.
    mEmAndamento = false;
    mLinhas.reset();
    // An interrupted run ends without the message, even if rows had failed.
    if (recarregar && mFalhou) {
        FBDataProvider dados;
        dados.setFBConexao(banco());
        // LIST joins all the refusals of a bag into one text, giving one row per bag of the
        // document.
        const RecordsetPtr msgs = dados.rsOpen(
            QStringLiteral("SELECT TEMP_SHT.BOLSA_MOVIMENTO_BOLSA_ESTOQUE, LIST(' =>'|| CAST(TEMP_SHT.DATA AS "
                           "VARCHAR(10)) || '-' ||TEMP_SHT.MENSAGEM) AS MENSAGEM FROM BOLSA_MOVIMENTO INNER JOIN "
                           "BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO.CODIGO="
                           "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO INNER JOIN TEMP_SHT ON "
                           "TEMP_SHT.BOLSA_MOVIMENTO_BOLSA_ESTOQUE=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO "
                           "WHERE BOLSA_MOVIMENTO.CODIGO=? GROUP BY 1"),
            QVariantList{mDocumento});
        QString texto;
        if (msgs) {
            for (msgs->MoveFirst(); !msgs->Eof(); msgs->MoveNext())
                texto += msgs->value(1).toString();
        }
        if (!texto.isEmpty())
            aviso(texto);
    }
    if (mBarra)
        mBarra->setVisible(false);
    emit terminado(recarregar);
}
