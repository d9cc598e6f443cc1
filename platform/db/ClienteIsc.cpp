/*
 * Turns a list of QVariants into the input message of a Firebird statement, and reads back status
 * texts, row counts and column descriptions. The constructor places each value in its own type
 * through poe; ajustaA may then have the prepared statement described and refit the slots through
 * converte, which refuses what does not fit and notes the values that go as BLOBs. escreveBlobs
 * comes after it, because it works from those notes, and puts the BLOB ids in the message. Each
 * slot points into buffers the object owns, so the object must outlive the execution.
 */
#include "platform/db/ClienteIsc.h"

#include "platform/db/CabeNaColuna.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cmath>
#include <cstdlib>

namespace {

// Firebird counts days from 17 November 1858 and time in 1/10000 s.
const qint64 kDiaZero = QDate(1858, 11, 17).toJulianDay();

// Day zero gives 0 and the day after it 1; 1 January 1900 gives 15020.
ISC_DATE dataIsc(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kDiaZero);
}

ISC_TIME horaIsc(const QTime &t)
{
    // A millisecond is ten units, so one second (1000 ms) gives 10000. The last millisecond of a
    // day gives 863999990, which still fits 32 bits.
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

// What the described input keeps, for the rule of what fits.
CabeNaColuna::Coluna colunaDe(const XSQLVAR &descrito)
{
    using CabeNaColuna::Guarda;
    CabeNaColuna::Coluna c;
    // The description's scale is a negative power of ten: -2 means two places kept.
    c.casas = -descrito.sqlscale;
    // The low bit of sqltype only says that the value may be null; it is cleared before the type
    // is compared.
    switch (descrito.sqltype & ~1) {
    case SQL_SHORT: c.guarda = Guarda::Inteiro16; break;
    case SQL_LONG: c.guarda = Guarda::Inteiro32; break;
    case SQL_INT64: c.guarda = Guarda::Inteiro64; break;
    case SQL_FLOAT: c.guarda = Guarda::Real32; break;
    case SQL_DOUBLE: c.guarda = Guarda::Real64; break;
    case SQL_BOOLEAN: c.guarda = Guarda::Logico; break;
    case SQL_TEXT:
    case SQL_VARYING:
        c.guarda = Guarda::Texto;
        // sqllen is in bytes and the low byte of the sub type is the character set: at four bytes
        // a character, 40 bytes are a place for 10 characters.
        c.caracteres = descrito.sqllen / DbInternal::bytesPerChar(descrito.sqlsubtype & 0xFF);
        c.casas = 0;
        break;
    default: break;
    }
    return c;
}

} // namespace

// The message starts zeroed, with room for one variable even when there are no values. mDados and
// mInd get their final size before poe runs, because the message keeps the addresses of their
// elements: resizing either vector later would leave those pointers dangling.
EntradaIsc::EntradaIsc(const QVariantList &valores)
    : mValores(valores), mAjustados(valores), mDados(size_t(valores.size()))
{
    const int n = int(valores.size());
    mDa = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n > 0 ? n : 1)));
    mDa->version = SQLDA_VERSION1;
    mDa->sqln = short(n);
    mDa->sqld = short(n);
    mInd.resize(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        poe(i, valores.at(i));
}

// Rewrites slot i in the type the statement described. True means the slot is ready or waits for
// escreveBlobs; false means mRecusa holds the reason. The same step records in mAjustados what a
// number, truth, text or NULL became.
bool EntradaIsc::converte(int i, const QVariant &v, const XSQLVAR &descrito)
{
    const short tipo = short(descrito.sqltype & ~1);
    const short escala = descrito.sqlscale;
    const bool emTexto = tipo == SQL_TEXT || tipo == SQL_VARYING;
    const bool ehTexto = v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
    // A blank text where a number, date or time goes has none: NULL, as a
    // record set stores it.
    const bool semValor = CabeNaColuna::nulo(v) || (ehTexto && !emTexto && tipo != SQL_BLOB && v.toString().trimmed().isEmpty());
    if (semValor || tipo == SQL_BLOB || tipo == SQL_ARRAY) {
        if (!semValor) {
            mCabe = false; // the driver writes a BLOB first, in a transaction that writes
            if (tipo == SQL_BLOB)
                mBlobs.emplace_back(i, descrito.sqlsubtype);
        }
        // The slot keeps a usable content meanwhile: NULL, or the value in its own type until
        // escreveBlobs replaces it with a BLOB id.
        poe(i, semValor ? QVariant() : v);
        if (semValor)
            mAjustados[i] = QVariant();
        return true;
    }
    XSQLVAR &x = mDa->sqlvar[i];
    QByteArray &buf = mDados[size_t(i)];
    mInd[size_t(i)] = 0;
    x.sqlind = &mInd[size_t(i)];
    x.sqlscale = escala;
    x.sqlsubtype = descrito.sqlsubtype;
    // Copies the value's bytes into the slot's own buffer, as the local it comes from is gone when
    // the message is sent. The odd type code (tipo + 1) makes the client library read the
    // indicator.
    auto guarda = [&](const auto &valor) {
        buf = QByteArray(reinterpret_cast<const char *>(&valor), sizeof valor);
        x.sqltype = short(tipo + 1);
        x.sqllen = short(sizeof valor);
    };
    // Where the value goes, for the message.
    QString campo = QString::fromUtf8(descrito.sqlname, descrito.sqlname_length).trimmed();
    CabeNaColuna::Coluna coluna = colunaDe(descrito);
    // A NUMERIC or DECIMAL (sub type 1 or 2 of a whole number) holds no
    // more digits than it declares, which its description does not say.
    const bool numerico = (tipo == SQL_SHORT || tipo == SQL_LONG || tipo == SQL_INT64)
        && (descrito.sqlsubtype == 1 || descrito.sqlsubtype == 2);
    // The digits come from the callback given to limitaDigitos; without one, digitos stays 0 and
    // only the storage limits the number. The callback's name serves only when the description
    // brings none.
    if (numerico && mDigitos) {
        QString nome;
        coluna.digitos = mDigitos(i, &nome);
        if (campo.isEmpty())
            campo = nome;
    }
    // Returns false so that a case can refuse and leave in one statement. Without a name the value
    // is told by its position, counted from 1: index 0 is "1º".
    auto recusa = [&](const QString &porque) {
        mRecusa = campo.isEmpty() ? QStringLiteral("Valor recusado (%1º da instrução): %2").arg(i + 1).arg(porque)
                                  : CabeNaColuna::valorRecusadoPara(campo, porque);
        return false;
    };
    CabeNaColuna::Recusa porque;
    switch (tipo) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // A whole number of units of 10^escala (NUMERIC/DECIMAL), within
        // what the column stores: the driver would wrap it round.
        qint64 unidades = 0;
        if (!CabeNaColuna::unidades(v, coluna, &unidades, &porque))
            return recusa(porque.texto());
        // As the driver carries it back to the same units (a double holds
        // 2^53 of them exactly).
        mAjustados[i] = escala == 0 ? QVariant(qlonglong(unidades)) : QVariant(double(unidades) / std::pow(10.0, -escala));
        // unidades has already held the number to the column's storage, so these narrower casts
        // lose nothing.
        if (tipo == SQL_INT64)
            guarda(unidades);
        else if (tipo == SQL_LONG)
            guarda(qint32(unidades));
        else
            guarda(qint16(unidades));
        break;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        double d = 0;
        if (!CabeNaColuna::real(v, coluna, &d, &porque))
            return recusa(porque.texto());
        mAjustados[i] = d;
        if (tipo == SQL_FLOAT)
            guarda(float(d));
        else
            guarda(d);
        break;
    }
    case SQL_TYPE_DATE: {
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (!d.isValid())
            return recusa(QStringLiteral("\"%1\" não é uma data.").arg(v.toString()));
        guarda(dataIsc(d));
        break;
    }
    case SQL_TYPE_TIME: {
        const QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
        if (!t.isValid())
            return recusa(QStringLiteral("\"%1\" não é uma hora.").arg(v.toString()));
        guarda(horaIsc(t));
        break;
    }
    case SQL_TIMESTAMP: {
        // A bare date stands for the start of its day; a text is read by QVariant's own
        // conversion, and refused when that gives no valid moment.
        const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        if (!dt.isValid())
            return recusa(QStringLiteral("\"%1\" não é uma data e hora.").arg(v.toString()));
        ISC_TIMESTAMP ts;
        ts.timestamp_date = dataIsc(dt.date());
        ts.timestamp_time = horaIsc(dt.time());
        guarda(ts);
        break;
    }
    case SQL_BOOLEAN: {
        bool b = false;
        if (!CabeNaColuna::logico(v, &b, &porque))
            return recusa(porque.texto());
        mAjustados[i] = b;
        guarda(char(b ? 1 : 0));
        break;
    }
    case SQL_TEXT:
    case SQL_VARYING: {
        // Its place is counted in characters of the column's character set
        // (the description gives bytes): a text cut would be stored changed,
        // or find what it was not asked for.
        QString t;
        if (!CabeNaColuna::texto(v.toString(), coluna, &t, &porque))
            return recusa(porque.texto());
        mAjustados[i] = t;
        // The place was checked in characters, but the message's length is in bytes: "ação" is 4
        // characters and 6 bytes. It goes as SQL_TEXT even to a VARCHAR, since SQL_VARYING data
        // would need a length in front.
        buf = t.toUtf8();
        x.sqltype = SQL_TEXT + 1;
        x.sqllen = short(buf.size());
        break;
    }
    // The remaining types go in the value's own type for the engine to convert. poe sets the data
    // pointer itself, hence the return here.
    default:
        poe(i, v);
        return true;
    }
    // Taken only now, because each case above replaced the buffer and with it the address of its
    // bytes.
    x.sqldata = buf.data();
    return true;
}

// Creates, fills and closes one BLOB for each value converte noted, then makes the slot carry its
// id. The ids belong to the given transaction, so the statement must run in that same one.
bool EntradaIsc::escreveBlobs(isc_db_handle banco, isc_tr_handle transacao, ISC_STATUS *status)
{
    for (const auto &[i, subtipo] : mBlobs) {
        const QVariant &v = mValores.at(i);
        const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        isc_blob_handle blob = 0;
        ISC_QUAD id{};
        if (isc_create_blob2(status, &banco, &transacao, &blob, &id, 0, nullptr))
            return false;
        for (qsizetype feito = 0; feito < bytes.size();) {
            // A segment's length is an unsigned short, so the bytes go in pieces: 70000 become
            // 32000, 32000 and 6000. An empty value writes no segment and leaves an empty BLOB.
            const auto parte = static_cast<unsigned short>(qMin<qsizetype>(bytes.size() - feito, 32000));
            if (isc_put_segment(status, &blob, parte, bytes.constData() + feito)) {
                // The half-written BLOB is cancelled with a status vector of its own, so that
                // status still tells why the write failed.
                ISC_STATUS_ARRAY s2{};
                isc_cancel_blob(s2, &blob);
                return false;
            }
            feito += parte;
        }
        if (isc_close_blob(status, &blob))
            return false;
        XSQLVAR &x = mDa->sqlvar[i];
        QByteArray &buf = mDados[size_t(i)];
        buf = QByteArray(reinterpret_cast<const char *>(&id), sizeof id);
        mInd[size_t(i)] = 0;
        x.sqltype = SQL_BLOB + 1;
        x.sqllen = short(sizeof id);
        x.sqlscale = 0;
        x.sqlsubtype = subtipo;
        x.sqldata = buf.data();
        x.sqlind = &mInd[size_t(i)];
    }
    // Forgotten once written, so that a second call does not write them again.
    mBlobs.clear();
    mCabe = true;
    // poe marks a text too long by a length of 0 over a buffer that is not empty. A truly empty
    // text has an empty buffer and a NULL a negative indicator, so neither is mistaken for one.
    for (int i = 0; i < mDa->sqld; ++i) {
        if (mDa->sqlvar[i].sqllen == 0 && (mDa->sqlvar[i].sqltype & ~1) == SQL_TEXT && mInd[size_t(i)] >= 0
            && !mDados[size_t(i)].isEmpty())
            mCabe = false; // a text too long for a message, with no BLOB to go in
    }
    return true;
}

int linhasAfetadasIsc(ISC_STATUS *status, isc_stmt_handle *comando)
{
    char pedido[] = {isc_info_sql_records};
    char resposta[64]{};
    if (isc_dsql_sql_info(status, comando, sizeof pedido, pedido, sizeof resposta, resposta))
        return -1;
    if (resposta[0] != isc_info_sql_records)
        return -1;
    int total = 0;
    // Skips the item's code (one byte) and the length of the whole block (two bytes).
    const char *p = resposta + 3;
    const char *fim = resposta + sizeof resposta;
    while (p < fim && *p != isc_info_end) {
        const char item = *p++;
        // Each count is a code byte, a two-byte length and the number, lowest byte first: a length
        // of 4 and the bytes 7, 0, 0, 0 give 7. Rows merely selected are reported too, and are
        // stepped over without being added.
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

// Only the message came from calloc; the buffers and indicators free themselves. Copying is
// deleted, so it is freed once.
EntradaIsc::~EntradaIsc()
{
    std::free(mDa);
}

// Fills slot i by the value's own type, with no knowledge of the column. The constructor calls it
// for each value, and converte for those it leaves as they are or turns into NULL.
void EntradaIsc::poe(int i, const QVariant &v)
{
    XSQLVAR &x = mDa->sqlvar[i];
    QByteArray &buf = mDados[size_t(i)];
    x.sqlind = &mInd[size_t(i)];
    x.sqlscale = 0;
    auto guarda = [&](const auto &valor, short tipo) {
        buf = QByteArray(reinterpret_cast<const char *>(&valor), sizeof valor);
        x.sqltype = short(tipo + 1);
        x.sqllen = short(sizeof valor);
    };
    if (CabeNaColuna::nulo(v)) {
        // A negative indicator means NULL; the type and the single byte are there only to keep the
        // slot well formed.
        mInd[size_t(i)] = -1;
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
        case QMetaType::Bool:
            // A bool goes as 0 or 1 in a BIGINT, which is why one bound for a BOOLEAN needs
            // ajustaA.
            guarda(qint64(v.toLongLong()), SQL_INT64);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            guarda(v.toDouble(), SQL_DOUBLE);
            break;
        case QMetaType::QDate:
            guarda(dataIsc(v.toDate()), SQL_TYPE_DATE);
            break;
        case QMetaType::QTime:
            guarda(horaIsc(v.toTime()), SQL_TYPE_TIME);
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP ts;
            ts.timestamp_date = dataIsc(dt.date());
            ts.timestamp_time = horaIsc(dt.time());
            guarda(ts, SQL_TIMESTAMP);
            break;
        }
        default:
            // A type not listed above, an unsigned 64-bit number for one, goes as its text. The
            // limit is in bytes of UTF-8, so 20000 letters "ç" (40000 bytes) pass it; sqllen is a
            // short and could not hold such a length.
            buf = v.toString().toUtf8();
            if (buf.size() > 32000)
                mCabe = false;
            x.sqltype = SQL_TEXT + 1;
            x.sqllen = short(mCabe ? buf.size() : 0);
            break;
        }
    }
    x.sqldata = buf.data();
}

bool EntradaIsc::ajustaA(isc_stmt_handle comando, ISC_STATUS *status, Ajuste ajuste)
{
    const int n = mDa->sqld;
    if (n == 0)
        return true;
    std::vector<char> memoria(XSQLDA_LENGTH(n), 0);
    auto *descritos = reinterpret_cast<XSQLDA *>(memoria.data());
    descritos->version = SQLDA_VERSION1;
    descritos->sqln = short(n);
    // Answered by the client from what the prepare brought: no round trip.
    if (isc_dsql_describe_bind(status, &comando, SQL_DIALECT_V6, descritos))
        return false;
    // sqld is what the statement really takes, which may be more or fewer than the values given:
    // the loop stops at the smaller. It also stops at the first refusal, leaving the earlier slots
    // already fitted.
    for (int i = 0; i < n && i < descritos->sqld; ++i) {
        const QVariant &v = mValores.at(i);
        if ((ajuste != SoLogicos || v.typeId() == QMetaType::Bool) && !converte(i, v, descritos->sqlvar[i]))
            return false;
    }
    return true;
}

QString textoDoStatusIsc(const ISC_STATUS *status, const QString &separador)
{
    QString texto;
    char buf[512];
    const ISC_STATUS *p = status;
    // fb_interpret moves p on to the next message at each call and returns 0 after the last.
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!texto.isEmpty())
            texto += separador;
        texto += QString::fromUtf8(buf);
    }
    return texto;
}

bool statusTemIsc(const ISC_STATUS *status, ISC_STATUS codigo)
{
    // Walks entry by entry, a tag and then its argument, so that a number among the arguments is
    // not taken for an error code. Stopping one short of the end keeps p[1] inside the vector.
    for (const ISC_STATUS *p = status; p < status + ISC_STATUS_LENGTH - 1 && *p != isc_arg_end;) {
        if (*p == isc_arg_gds && p[1] == codigo)
            return true;
        p += *p == isc_arg_cstring ? 3 : 2; // a counted string takes its length and its text
    }
    return false;
}

DbInternal::ColumnInfo colunaIsc(const XSQLVAR &v)
{
    DbInternal::ColumnInfo c;
    c.alias = QString::fromUtf8(v.aliasname, v.aliasname_length);
    c.relation = QString::fromUtf8(v.relname, v.relname_length).trimmed();
    c.column = QString::fromUtf8(v.sqlname, v.sqlname_length).trimmed();
    c.sqlType = short(v.sqltype & ~1);
    c.subType = v.sqlsubtype;
    c.scale = v.sqlscale;
    c.length = v.sqllen;
    c.nullable = (v.sqltype & 1) != 0;
    // An expression keeps no base column; Firebird may still name its relation.
    if (c.column.isEmpty() || c.relation.isEmpty()) {
        // Both are cleared together, so a caller finds a full base column or none; the alias
        // stays.
        c.column.clear();
        c.relation.clear();
    }
    return c;
}
