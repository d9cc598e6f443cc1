#include "platform/db/TravaSemEspera.h"

#include "platform/db/DbConnection.h"

#include <QSqlDriver>
#include <QVariant>

#include <ibase.h>

#include <cstdlib>

namespace {

// The driver's transactions wait for a conflicting one to end; this one
// must answer at once, so it is started here with NO WAIT.
char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};

QString textoDoStatus(const ISC_STATUS *status)
{
    QString texto;
    char buf[512];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!texto.isEmpty())
            texto += QLatin1Char('\n');
        texto += QString::fromLocal8Bit(buf);
    }
    return texto;
}

bool conflito(const ISC_STATUS *status)
{
    for (int i = 0; i < 20 && status[i] != isc_arg_end; i += 2) {
        if (status[i] == isc_arg_gds
            && (status[i + 1] == isc_lock_conflict || status[i + 1] == isc_deadlock
                || status[i + 1] == isc_update_conflict || status[i + 1] == isc_unique_key_violation
                || status[i + 1] == isc_no_dup))
            return true;
    }
    return false;
}

static_assert(sizeof(isc_tr_handle) == sizeof(unsigned int), "transaction handle kept as unsigned int");

} // namespace

TravaSemEspera::~TravaSemEspera()
{
    libera();
}

TravaSemEspera::Resultado TravaSemEspera::obtem(DbConnection &conn, const QString &chave)
{
    libera();
    mErro.clear();
    const QVariant h = conn.database().driver() ? conn.database().driver()->handle() : QVariant();
    // The driver hands its attachment handle by value.
    if (!conn.isOpen() || !h.isValid() || h.metaType().sizeOf() != int(sizeof(isc_db_handle))) {
        mErro = QStringLiteral("Conexão sem acesso ao banco de dados.");
        return Falhou;
    }
    isc_db_handle banco = *static_cast<const isc_db_handle *>(h.constData());
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &banco, short(sizeof kTpb), kTpb)) {
        mErro = textoDoStatus(status);
        return Falhou;
    }

    QByteArray valor = chave.toUtf8();
    XSQLDA *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(1)));
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    da->sqld = 1;
    XSQLVAR &v = da->sqlvar[0];
    v.sqltype = SQL_TEXT;
    v.sqllen = short(valor.size());
    v.sqldata = valor.data();
    v.sqlind = nullptr;
    const char *sql = "UPDATE OR INSERT INTO SHT_ENVIO_TRAVA (CHAVE) VALUES (?) MATCHING (CHAVE)";
    const ISC_STATUS falha = isc_dsql_execute_immediate(status, &banco, &tr, 0, sql, SQL_DIALECT_V6, da);
    std::free(da);
    if (falha) {
        const bool ocupada = conflito(status);
        mErro = textoDoStatus(status);
        ISC_STATUS_ARRAY s2{};
        isc_rollback_transaction(s2, &tr);
        return ocupada ? Ocupada : Falhou;
    }
    mTransacao = tr;
    return Obtida;
}

void TravaSemEspera::libera()
{
    if (!mTransacao)
        return;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = mTransacao;
    isc_rollback_transaction(status, &tr);
    mTransacao = 0;
}
