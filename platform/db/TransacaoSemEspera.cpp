#include "platform/db/TransacaoSemEspera.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbInternal.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <ibase.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};

static_assert(sizeof(isc_tr_handle) == sizeof(unsigned int), "handles kept as unsigned int");

QString textoDoStatus(const ISC_STATUS *status)
{
    QString texto;
    char buf[512];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!texto.isEmpty())
            texto += QLatin1Char('\n');
        texto += QString::fromUtf8(buf);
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

/** The input message of one statement: each value in the type it has here;
 *  the engine converts it to the column's. */
class Entrada
{
public:
    explicit Entrada(const QVariantList &valores)
        : mDados(valores.size())
    {
        const int n = int(valores.size());
        mDa = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n > 0 ? n : 1)));
        mDa->version = SQLDA_VERSION1;
        mDa->sqln = short(n);
        mDa->sqld = short(n);
        mInd.resize(std::size_t(n), 0);
        for (int i = 0; i < n; ++i)
            poe(i, valores.at(i));
    }
    ~Entrada() { std::free(mDa); }
    Entrada(const Entrada &) = delete;
    Entrada &operator=(const Entrada &) = delete;

    XSQLDA *da() const { return mDa->sqld ? mDa : nullptr; }

private:
    void poe(int i, const QVariant &v)
    {
        XSQLVAR &x = mDa->sqlvar[i];
        QByteArray &buf = mDados[i];
        x.sqlind = &mInd[std::size_t(i)];
        x.sqlscale = 0;
        if (!v.isValid() || v.isNull()) {
            mInd[std::size_t(i)] = -1;
            buf = QByteArray(1, '\0');
            x.sqltype = SQL_TEXT + 1;
            x.sqllen = 1;
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Bool: {
                const qint64 n = v.toLongLong();
                buf = QByteArray(reinterpret_cast<const char *>(&n), sizeof n);
                x.sqltype = SQL_INT64 + 1;
                x.sqllen = sizeof n;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = v.toDouble();
                buf = QByteArray(reinterpret_cast<const char *>(&d), sizeof d);
                x.sqltype = SQL_DOUBLE + 1;
                x.sqllen = sizeof d;
                break;
            }
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                tm t{};
                t.tm_year = d.year() - 1900;
                t.tm_mon = d.month() - 1;
                t.tm_mday = d.day();
                ISC_DATE data;
                isc_encode_sql_date(&t, &data);
                buf = QByteArray(reinterpret_cast<const char *>(&data), sizeof data);
                x.sqltype = SQL_TYPE_DATE + 1;
                x.sqllen = sizeof data;
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
                tm t{};
                t.tm_year = dt.date().year() - 1900;
                t.tm_mon = dt.date().month() - 1;
                t.tm_mday = dt.date().day();
                t.tm_hour = dt.time().hour();
                t.tm_min = dt.time().minute();
                t.tm_sec = dt.time().second();
                ISC_TIMESTAMP ts;
                isc_encode_timestamp(&t, &ts);
                buf = QByteArray(reinterpret_cast<const char *>(&ts), sizeof ts);
                x.sqltype = SQL_TIMESTAMP + 1;
                x.sqllen = sizeof ts;
                break;
            }
            default:
                buf = v.toString().toUtf8();
                x.sqltype = SQL_TEXT + 1;
                x.sqllen = short(buf.size());
                break;
            }
        }
        x.sqldata = buf.data();
    }

    XSQLDA *mDa = nullptr;
    std::vector<QByteArray> mDados;
    std::vector<short> mInd;
};

/** Rows the executed statement inserted, updated or deleted. */
int linhasAfetadas(ISC_STATUS *status, isc_stmt_handle *stmt)
{
    char pedido[] = {isc_info_sql_records};
    char resposta[64]{};
    if (isc_dsql_sql_info(status, stmt, sizeof pedido, pedido, sizeof resposta, resposta))
        return -1;
    if (resposta[0] != isc_info_sql_records)
        return -1;
    int total = 0;
    const char *p = resposta + 3;
    const char *fim = resposta + sizeof resposta;
    while (p < fim && *p != isc_info_end) {
        const char item = *p++;
        const short tam = short(isc_vax_integer(p, 2));
        p += 2;
        const int valor = int(isc_vax_integer(p, tam));
        p += tam;
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count
            || item == isc_info_req_delete_count)
            total += valor;
    }
    return total;
}

} // namespace

TransacaoSemEspera::~TransacaoSemEspera()
{
    desfaz();
}

bool TransacaoSemEspera::inicia(DbConnection &conn)
{
    desfaz();
    mErro.clear();
    isc_db_handle banco = conn.isOpen() ? DbInternal::attachment(conn.database()) : 0;
    if (!banco) {
        mErro = QStringLiteral("Conexão sem acesso ao banco de dados.");
        return false;
    }
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &banco, short(sizeof kTpb), kTpb)) {
        mErro = textoDoStatus(status);
        return false;
    }
    mBanco = banco;
    mTransacao = tr;
    return true;
}

TransacaoSemEspera::Resultado TransacaoSemEspera::executa(const QString &sql, const QVariantList &valores,
                                                          int *linhas)
{
    if (linhas)
        *linhas = -1;
    if (!mTransacao) {
        mErro = QStringLiteral("Nenhuma transação aberta.");
        return Falhou;
    }
    isc_db_handle banco = mBanco;
    isc_tr_handle tr = mTransacao;
    ISC_STATUS_ARRAY status{};
    isc_stmt_handle stmt = 0;
    const QByteArray texto = sql.toUtf8();
    Entrada entrada(valores);
    Resultado r = Feito;
    if (isc_dsql_allocate_statement(status, &banco, &stmt)
        || isc_dsql_prepare(status, &tr, &stmt, 0, texto.constData(), SQL_DIALECT_V6, nullptr)
        || isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, entrada.da())) {
        r = conflito(status) ? Ocupada : Falhou;
        mErro = textoDoStatus(status);
    } else if (linhas) {
        *linhas = linhasAfetadas(status, &stmt);
    }
    if (stmt) {
        ISC_STATUS_ARRAY s2{};
        isc_dsql_free_statement(s2, &stmt, DSQL_drop);
    }
    return r;
}

bool TransacaoSemEspera::confirma()
{
    if (!mTransacao)
        return false;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = mTransacao;
    if (isc_commit_transaction(status, &tr)) {
        mErro = textoDoStatus(status);
        desfaz();
        return false;
    }
    mTransacao = 0;
    return true;
}

void TransacaoSemEspera::desfaz()
{
    if (!mTransacao)
        return;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = mTransacao;
    isc_rollback_transaction(status, &tr);
    mTransacao = 0;
}
