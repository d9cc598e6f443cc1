// Fills a main database (made by db/create) with the volumes of a large blood
// bank: donors, donations with their collection and processing rows, stock
// components and their movements, all consistent with the keys.
//
//   zelbo_gendata [--scale S] [--seed N] DATABASE
//   zelbo_gendata --demo [--fotos PHOTODB] DATABASE
//
// --demo makes a small blood bank to explore (the run command's databases):
// a few hundred donors with addresses and photos (in PHOTODB, by default the
// ZelboFoto.fdb beside DATABASE when there is one) over the last eighteen
// months, the registers a site keeps (exams, employees, physicians, the
// questionnaire, supplies, label ranges, compatibility, health plans),
// donations waiting in every phase of the road today with their screening
// answers and history, serology results, released stock and bags awaiting
// their checks, transfusions (each component to a recipient it fits),
// returns, discards, cessions, and recent sends still owed to the state
// system. It keeps the keys in place and takes a few seconds.
//
// At scale 1: 1 M donors, 3 M donations (each with COLETA and PROCESSAMENTO),
// 10 M components, 9 M movement rows in about 5.5 M documents, 300 k
// recipients: 35 M rows, a 6 GB database, about 12 minutes on a busy machine.
// It talks to Firebird's client library directly: prepared inserts with bound
// parameters, large transactions, forced writes off and the plain indexes
// inactive while loading.

#include <ibase.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string statusText(const ISC_STATUS *status)
{
    std::string text;
    char buf[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!text.empty())
            text += " - ";
        text += buf;
    }
    return text;
}

void check(const ISC_STATUS *status, const char *what)
{
    if (status[0] == 1 && status[1])
        throw std::runtime_error(std::string(what) + ": " + statusText(status));
}

/** The start of an attachment's parameters: the user and password of the
 *  environment, as the engine's own tools take them. */
std::vector<char> dpbDoUsuario()
{
    std::vector<char> dpb{isc_dpb_version1};
    auto add = [&dpb](char tag, const std::string &value) {
        dpb.push_back(tag);
        dpb.push_back(char(value.size()));
        dpb.insert(dpb.end(), value.begin(), value.end());
    };
    const char *user = std::getenv("ISC_USER");
    add(isc_dpb_user_name, user ? user : "SYSDBA");
    if (const char *pw = std::getenv("ISC_PASSWORD"))
        add(isc_dpb_password, pw);
    return dpb;
}

/** One attachment with one open transaction at a time. */
class FbDatabase
{
public:
    FbDatabase(const std::string &path, bool forcedWrites)
    {
        std::vector<char> dpb = dpbDoUsuario();
        const std::string charset = "UTF8";
        dpb.push_back(isc_dpb_lc_ctype);
        dpb.push_back(char(charset.size()));
        dpb.insert(dpb.end(), charset.begin(), charset.end());
        dpb.push_back(isc_dpb_force_write);
        dpb.push_back(1);
        dpb.push_back(forcedWrites ? 1 : 0);
        dpb.push_back(isc_dpb_no_garbage_collect);
        dpb.push_back(0);
        // A page cache of 20000 pages (160 MB) for the load.
        dpb.push_back(isc_dpb_num_buffers);
        dpb.push_back(4);
        const int buffers = 20000;
        for (int i = 0; i < 4; ++i)
            dpb.push_back(char((buffers >> (8 * i)) & 0xff));
        ISC_STATUS_ARRAY st;
        isc_attach_database(st, 0, path.c_str(), &mDb, short(dpb.size()), dpb.data());
        check(st, "attach");
    }

    ~FbDatabase()
    {
        ISC_STATUS_ARRAY st;
        if (mTr)
            isc_rollback_transaction(st, &mTr);
        isc_detach_database(st, &mDb);
    }

    void begin()
    {
        // No transaction-level undo log: a bulk load is never rolled back in part.
        static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait,
                             isc_tpb_no_auto_undo};
        ISC_STATUS_ARRAY st;
        isc_start_transaction(st, &mTr, 1, &mDb, short(sizeof tpb), tpb);
        check(st, "start transaction");
    }

    void commit()
    {
        ISC_STATUS_ARRAY st;
        isc_commit_transaction(st, &mTr);
        check(st, "commit");
    }

    void exec(const std::string &sql)
    {
        ISC_STATUS_ARRAY st;
        const bool own = !mTr;
        if (own)
            begin();
        isc_dsql_execute_immediate(st, &mDb, &mTr, 0, sql.c_str(), 3, nullptr);
        check(st, sql.c_str());
        if (own)
            commit();
    }

    isc_db_handle *db() { return &mDb; }
    isc_tr_handle *tr() { return &mTr; }

private:
    isc_db_handle mDb = 0;
    isc_tr_handle mTr = 0;
};

/** A prepared INSERT whose parameters are set by position, then executed. */
class FbInsert
{
public:
    FbInsert(FbDatabase &db, const std::string &sql) : mDb(db)
    {
        ISC_STATUS_ARRAY st;
        isc_dsql_allocate_statement(st, db.db(), &mStmt);
        check(st, "allocate");
        isc_dsql_prepare(st, db.tr(), &mStmt, 0, sql.c_str(), 3, nullptr);
        check(st, sql.c_str());
        mIn.reset(static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(40))));
        mIn->version = SQLDA_VERSION1;
        mIn->sqln = 40;
        isc_dsql_describe_bind(st, &mStmt, 3, mIn.get());
        check(st, "describe");
        if (mIn->sqld > mIn->sqln)
            throw std::runtime_error("too many parameters");
        mBuf.resize(mIn->sqld);
        mNull.resize(mIn->sqld);
        for (int i = 0; i < mIn->sqld; ++i) {
            XSQLVAR &v = mIn->sqlvar[i];
            const int type = v.sqltype & ~1;
            size_t size = v.sqllen + (type == SQL_VARYING ? 2 : 0);
            mBuf[i].assign(size + 8, 0);
            v.sqldata = mBuf[i].data();
            v.sqltype |= 1; // nullable: every value may be set to NULL
            v.sqlind = &mNull[i];
        }
    }

    ~FbInsert()
    {
        ISC_STATUS_ARRAY st;
        isc_dsql_free_statement(st, &mStmt, DSQL_drop);
    }

    FbInsert &null(int i)
    {
        mNull[i] = -1;
        return *this;
    }

    FbInsert &num(int i, double value)
    {
        XSQLVAR &v = mIn->sqlvar[i];
        mNull[i] = 0;
        const double scaled = value * std::pow(10.0, -v.sqlscale);
        switch (v.sqltype & ~1) {
        case SQL_SHORT: *reinterpret_cast<short *>(v.sqldata) = short(std::llround(scaled)); break;
        case SQL_LONG: *reinterpret_cast<ISC_LONG *>(v.sqldata) = ISC_LONG(std::llround(scaled)); break;
        case SQL_INT64: *reinterpret_cast<ISC_INT64 *>(v.sqldata) = ISC_INT64(std::llround(scaled)); break;
        case SQL_DOUBLE: *reinterpret_cast<double *>(v.sqldata) = value; break;
        case SQL_FLOAT: *reinterpret_cast<float *>(v.sqldata) = float(value); break;
        default: throw std::runtime_error("parameter " + std::to_string(i) + " is not a number");
        }
        return *this;
    }

    FbInsert &integer(int i, int64_t value)
    {
        XSQLVAR &v = mIn->sqlvar[i];
        if (v.sqlscale == 0 && (v.sqltype & ~1) == SQL_INT64) {
            mNull[i] = 0;
            *reinterpret_cast<ISC_INT64 *>(v.sqldata) = value;
            return *this;
        }
        return num(i, double(value));
    }

    FbInsert &text(int i, const std::string &value)
    {
        XSQLVAR &v = mIn->sqlvar[i];
        mNull[i] = 0;
        const size_t n = std::min(value.size(), size_t(v.sqllen));
        if ((v.sqltype & ~1) == SQL_VARYING) {
            *reinterpret_cast<short *>(v.sqldata) = short(n);
            std::memcpy(v.sqldata + 2, value.data(), n);
        } else if ((v.sqltype & ~1) == SQL_TEXT) {
            std::memset(v.sqldata, ' ', v.sqllen);
            std::memcpy(v.sqldata, value.data(), n);
        } else {
            throw std::runtime_error("parameter " + std::to_string(i) + " is not text");
        }
        return *this;
    }

    FbInsert &date(int i, int julianDay)
    {
        mNull[i] = 0;
        XSQLVAR &v = mIn->sqlvar[i];
        if ((v.sqltype & ~1) != SQL_TYPE_DATE)
            throw std::runtime_error("parameter " + std::to_string(i) + " is not a date");
        // ISC_DATE counts days from 17 November 1858 (modified Julian day).
        *reinterpret_cast<ISC_DATE *>(v.sqldata) = ISC_DATE(julianDay - 2400001);
        return *this;
    }

    FbInsert &time(int i, int minutes)
    {
        mNull[i] = 0;
        XSQLVAR &v = mIn->sqlvar[i];
        if ((v.sqltype & ~1) != SQL_TYPE_TIME)
            throw std::runtime_error("parameter " + std::to_string(i) + " is not a time");
        *reinterpret_cast<ISC_TIME *>(v.sqldata) = ISC_TIME(minutes) * 60 * ISC_TIME_SECONDS_PRECISION;
        return *this;
    }

    FbInsert &timestamp(int i, int julianDay, int minutes)
    {
        mNull[i] = 0;
        XSQLVAR &v = mIn->sqlvar[i];
        if ((v.sqltype & ~1) != SQL_TIMESTAMP)
            throw std::runtime_error("parameter " + std::to_string(i) + " is not a timestamp");
        auto *ts = reinterpret_cast<ISC_TIMESTAMP *>(v.sqldata);
        ts->timestamp_date = ISC_DATE(julianDay - 2400001);
        ts->timestamp_time = ISC_TIME(minutes) * 60 * ISC_TIME_SECONDS_PRECISION;
        return *this;
    }

    /** A binary blob written in the open transaction, its id bound. */
    FbInsert &blob(int i, const std::string &bytes)
    {
        mNull[i] = 0;
        XSQLVAR &v = mIn->sqlvar[i];
        if ((v.sqltype & ~1) != SQL_BLOB)
            throw std::runtime_error("parameter " + std::to_string(i) + " is not a blob");
        ISC_STATUS_ARRAY st;
        isc_blob_handle h = 0;
        ISC_QUAD id;
        isc_create_blob2(st, mDb.db(), mDb.tr(), &h, &id, 0, nullptr);
        check(st, "create blob");
        for (size_t at = 0; at < bytes.size(); at += 32000) {
            const size_t n = std::min<size_t>(32000, bytes.size() - at);
            isc_put_segment(st, &h, static_cast<unsigned short>(n), bytes.data() + at);
            check(st, "put segment");
        }
        isc_close_blob(st, &h);
        check(st, "close blob");
        std::memcpy(v.sqldata, &id, sizeof id);
        return *this;
    }

    void run()
    {
        ISC_STATUS_ARRAY st;
        isc_dsql_execute(st, mDb.tr(), &mStmt, 3, mIn.get());
        check(st, "insert");
    }

private:
    struct Free { void operator()(XSQLDA *p) const { std::free(p); } };
    FbDatabase &mDb;
    isc_stmt_handle mStmt = 0;
    std::unique_ptr<XSQLDA, Free> mIn;
    std::vector<std::vector<char>> mBuf;
    std::vector<short> mNull;
};

/** A SELECT whose columns are read as text, row by row. */
class FbQuery
{
public:
    FbQuery(FbDatabase &db, const std::string &sql)
    {
        ISC_STATUS_ARRAY st;
        isc_dsql_allocate_statement(st, db.db(), &mStmt);
        check(st, "allocate");
        mOut.reset(static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(20))));
        mOut->version = SQLDA_VERSION1;
        mOut->sqln = 20;
        isc_dsql_prepare(st, db.tr(), &mStmt, 0, sql.c_str(), 3, mOut.get());
        check(st, sql.c_str());
        mBuf.resize(mOut->sqld);
        mNull.resize(mOut->sqld);
        for (int i = 0; i < mOut->sqld; ++i) {
            XSQLVAR &v = mOut->sqlvar[i];
            mBuf[i].assign(size_t(v.sqllen) + 8, 0);
            v.sqldata = mBuf[i].data();
            v.sqlind = &mNull[i];
        }
        isc_dsql_execute(st, db.tr(), &mStmt, 3, nullptr);
        check(st, sql.c_str());
    }

    ~FbQuery()
    {
        ISC_STATUS_ARRAY st;
        isc_dsql_free_statement(st, &mStmt, DSQL_drop);
    }

    bool next()
    {
        ISC_STATUS_ARRAY st;
        const ISC_STATUS rc = isc_dsql_fetch(st, &mStmt, 3, mOut.get());
        if (rc == 100)
            return false;
        check(st, "fetch");
        return true;
    }

    std::string text(int i) const
    {
        const XSQLVAR &v = mOut->sqlvar[i];
        if ((v.sqltype & 1) && mNull[i] < 0)
            return {};
        std::string s;
        switch (v.sqltype & ~1) {
        case SQL_VARYING: s.assign(v.sqldata + 2, size_t(*reinterpret_cast<short *>(v.sqldata))); break;
        case SQL_TEXT: s.assign(v.sqldata, size_t(v.sqllen)); break;
        case SQL_SHORT: s = std::to_string(*reinterpret_cast<short *>(v.sqldata)); break;
        case SQL_LONG: s = std::to_string(*reinterpret_cast<ISC_LONG *>(v.sqldata)); break;
        default: throw std::runtime_error("unexpected column type");
        }
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

private:
    struct Free { void operator()(XSQLDA *p) const { std::free(p); } };
    isc_stmt_handle mStmt = 0;
    std::unique_ptr<XSQLDA, Free> mOut;
    std::vector<std::vector<char>> mBuf;
    std::vector<short> mNull;
};

/** The keys of the loaded tables, dropped before the load and added again
 *  after it: building an index from sorted rows is far faster than keeping it
 *  up to date row by row. */
class Constraints
{
public:
    explicit Constraints(const std::vector<std::string> &tables) : mTables(tables) {}

    void drop(FbDatabase &db)
    {
        std::string in;
        for (const std::string &t : mTables)
            in += (in.empty() ? "'" : ",'") + t + "'";
        db.begin();
        {
            // Foreign keys of the loaded tables and those pointing at them.
            FbQuery q(db, "SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(C.RDB$RELATION_NAME), TRIM(C.RDB$INDEX_NAME), "
                          "TRIM(P.RDB$RELATION_NAME), TRIM(P.RDB$INDEX_NAME), TRIM(R.RDB$DELETE_RULE) "
                          "FROM RDB$RELATION_CONSTRAINTS C "
                          "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
                          "JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
                          "WHERE C.RDB$RELATION_NAME IN (" + in + ") OR P.RDB$RELATION_NAME IN (" + in + ")");
            while (q.next())
                mForeign.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), {}, {}});
        }
        {
            FbQuery q(db, "SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$RELATION_NAME), TRIM(RDB$INDEX_NAME), "
                          "TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS "
                          "WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') AND RDB$RELATION_NAME IN (" + in + ")");
            while (q.next())
                mUnique.push_back({q.text(0), q.text(1), q.text(2), {}, {}, q.text(3), {}, {}});
        }
        for (Constraint &c : mForeign) {
            c.columns = segments(db, c.index);
            c.refColumns = segments(db, c.refIndex);
        }
        for (Constraint &c : mUnique)
            c.columns = segments(db, c.index);
        db.commit();
        for (const Constraint &c : mForeign)
            db.exec("ALTER TABLE " + c.table + " DROP CONSTRAINT " + c.name);
        for (const Constraint &c : mUnique)
            db.exec("ALTER TABLE " + c.table + " DROP CONSTRAINT " + c.name);
    }

    void add(FbDatabase &db)
    {
        for (const Constraint &c : mUnique)
            db.exec("ALTER TABLE " + c.table + " ADD CONSTRAINT " + c.name + " " + c.kind + " (" + c.columns + ")");
        for (const Constraint &c : mForeign) {
            std::string sql = "ALTER TABLE " + c.table + " ADD CONSTRAINT " + c.name + " FOREIGN KEY (" + c.columns +
                              ") REFERENCES " + c.refTable + " (" + c.refColumns + ")";
            if (c.kind == "CASCADE")
                sql += " ON DELETE CASCADE";
            db.exec(sql);
        }
    }

private:
    struct Constraint
    {
        std::string name, table, index, refTable, refIndex, kind; // kind: PK/UNIQUE, or the delete rule
        std::string columns, refColumns;
    };

    static std::string segments(FbDatabase &db, const std::string &index)
    {
        FbQuery q(db, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = '" + index +
                          "' ORDER BY RDB$FIELD_POSITION");
        std::string cols;
        while (q.next())
            cols += (cols.empty() ? "" : ", ") + q.text(0);
        return cols;
    }

    std::vector<std::string> mTables;
    std::vector<Constraint> mForeign, mUnique;
};

int julian(int y, int m, int d)
{
    const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

int yearOf(int jd)
{
    // Inverse of julian() for the year only.
    const int a = jd + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
    const int d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
    return 100 * b + d - 4800 + m / 10;
}

/** A bag label: ten digits and their check digit (weights 3 2 7 6 5 4 3 2 on
 *  the third to tenth digits, modulo 11). */
std::string labelNumber(int64_t body)
{
    const std::string s = std::to_string(body);
    static const int weights[] = {3, 2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 8 && i + 2 < int(s.size()); ++i)
        sum += (s[size_t(i) + 2] - '0') * weights[i];
    int d = 11 - sum % 11;
    if (d >= 10)
        d = 0;
    return s + char('0' + d);
}

/** Commits every `every` rows so that transactions stay large but bounded. */
class Batch
{
public:
    Batch(FbDatabase &db, int64_t every) : mDb(db), mEvery(every) {}
    void row()
    {
        if (++mRows % mEvery == 0) {
            mDb.commit();
            mDb.begin();
        }
    }
    int64_t rows() const { return mRows; }

private:
    FbDatabase &mDb;
    int64_t mEvery;
    int64_t mRows = 0;
};

/** A donor's photo for the demo: a plain drawn head and shoulders, PNG. */
std::string retrato(bool male, uint64_t seed)
{
    std::mt19937_64 r(seed);
    static const QColor fundos[] = {QColor(0xdd, 0xe6, 0xee), QColor(0xe8, 0xe4, 0xda), QColor(0xdf, 0xea, 0xe0)};
    static const QColor peles[] = {QColor(0xf1, 0xc2, 0x9a), QColor(0xd9, 0xa0, 0x70), QColor(0xa8, 0x6b, 0x45),
                                   QColor(0x7a, 0x4a, 0x2c), QColor(0xe8, 0xb5, 0x8c)};
    static const QColor cabelos[] = {QColor(0x2b, 0x1d, 0x14), QColor(0x4a, 0x2e, 0x1a), QColor(0x11, 0x11, 0x11),
                                     QColor(0x8a, 0x6a, 0x3c), QColor(0x9a, 0x9a, 0x9a)};
    static const QColor roupas[] = {QColor(0x2f, 0x5d, 0x8a), QColor(0x8a, 0x2f, 0x3c), QColor(0x3c, 0x7a, 0x4a),
                                    QColor(0x55, 0x55, 0x60), QColor(0xc0, 0x8a, 0x2a)};
    const QColor pele = peles[r() % 5], cabelo = cabelos[r() % 5];
    QImage img(96, 120, QImage::Format_RGB32);
    img.fill(fundos[r() % 3]);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (!male) {
        p.setBrush(cabelo);
        p.drawRoundedRect(QRectF(23, 20, 50, 66), 20, 20);
    }
    p.setBrush(roupas[r() % 5]);
    p.drawEllipse(QRectF(10, 90, 76, 70));
    p.setBrush(pele);
    p.drawRect(QRectF(40, 66, 16, 28));
    p.drawEllipse(QRectF(29, 24, 38, 48));
    p.setBrush(cabelo);
    p.drawChord(QRectF(27, 19, 42, male ? 26 : 32), 0, 180 * 16);
    p.setBrush(QColor(0x30, 0x2a, 0x28));
    p.drawEllipse(QPointF(41, 46), 2.2, 2.2);
    p.drawEllipse(QPointF(55, 46), 2.2, 2.2);
    p.setPen(QPen(QColor(0x9a, 0x4a, 0x40), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(41, 53, 14, 9), 200 * 16, 140 * 16);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

const char *kFirst[] = {"MARIA", "JOSE", "ANA", "JOAO", "FRANCISCA", "ANTONIO", "ANTONIA", "FRANCISCO",
                        "ADRIANA", "CARLOS", "JULIANA", "PAULO", "MARCIA", "PEDRO", "FERNANDA", "LUCAS",
                        "PATRICIA", "LUIZ", "ALINE", "MARCOS", "SANDRA", "RAFAEL", "CAMILA", "GABRIEL"};
const char *kLast[] = {"SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES", "PEREIRA",
                       "LIMA", "GOMES", "COSTA", "RIBEIRO", "MARTINS", "CARVALHO", "ALMEIDA", "LOPES",
                       "SOARES", "FERNANDES", "VIEIRA", "BARBOSA", "ROCHA", "DIAS", "NASCIMENTO", "ANDRADE"};
const int kTypes[] = {11, 11, 11, 11, 21, 21, 21, 31, 41, 12, 22, 32, 42};

struct Options
{
    double scale = 1.0;
    unsigned seed = 20261213;
    bool demo = false;
    std::string path;
    std::string photos; // the photo database (demo only)
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Plain indexes of the loaded tables; constraint indexes stay active.
const char *kIndexes[] = {
    "IX_DOADOR_NOME_ORDEM", "IX_DOADOR_NASCIMENTO", "IX_DOACAO_DATA", "IX_DOACAO_FASE",
    "IX_DOACAO_DATA_BDDS", "IX_COLETA_DATA_COLETA", "IX_COLETA_ETIQUETA_DESC", "IX_PROCESSAMENTO_DATA", "IX_BOLSA_ESTOQUE_CONFERENCIA1",
    "IX_BOLSA_ESTOQUE_CONFERENCIA2", "IX_BOLSA_ESTOQUE_VENCIMENTO", "IX_BOLSA_MOVIMENTO_DATA",
    "IX_BOLSA_MOVIMENTO_PRONTUARIO", "IX_BOLSA_MOVIMENTO_SISTEMA", "IX_BM_BE_ESTOQUE_CODIGO", "IX_BM_BE_POOL",
    "IX_BM_BE_DATA_BMTS", "IX_BM_BE_DATA_DEVOLUCAO", "IX_RECEPTOR_NOME", "IX_RECEPTOR_NASCIMENTO",
    "IX_RECEPTOR_CPF", "IX_RECEPTOR_CNS"};

/** The triggers that keep the stock view's counts: idle while loading, the
 *  counts filled once at the end (ESTOQUE_PREENCHE). None in a database made
 *  before they existed. */
std::vector<std::string> stockTriggers(FbDatabase &db)
{
    std::vector<std::string> names;
    db.begin();
    {
        FbQuery q(db, "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH 'ESTOQUE_' "
                      "AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$TRIGGER_INACTIVE = 0");
        while (q.next())
            names.push_back(q.text(0));
    }
    db.commit();
    return names;
}

/** The triggers that judge a row against what was written before it in
 *  other transactions (a signed donation's results changed later, a
 *  component leaving the stock, a result's characters): idle while loading,
 *  which writes each donation whole but across the batches' commits. None in
 *  a database made before them. */
std::vector<std::string> guardTriggers(FbDatabase &db)
{
    std::vector<std::string> names;
    db.begin();
    {
        FbQuery q(db, "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('DOACAO_INSERIDA', "
                      "'DOACAO_CONFERENCIA_DESFEITA', 'DOACAO_CONFERENCIA_REGISTRADA', 'SOROLOGIA_REAGENTE_DESFAZ', "
                      "'COLETA_CONFERENCIA_DESFEITA', 'SOROLOGIA_REAGENTE_LATIN1', 'BM_BE_SAIDA', "
                      "'BOLSA_MOVIMENTO_SAIDA', 'BOLSA_RADIOLOGIA_SAIDA') AND RDB$TRIGGER_INACTIVE = 0");
        while (q.next())
            names.push_back(q.text(0));
    }
    db.commit();
    return names;
}

/** The triggers that number a donor and check his number against the
 *  others': idle while loading (each synthetic donor gets a number of his
 *  own, and without the key's index each check would read every donor), the
 *  years' counts then set past the numbers given. */
std::vector<std::string> registrationTriggers(FbDatabase &db)
{
    std::vector<std::string> names;
    db.begin();
    {
        FbQuery q(db, "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH "
                      "'DOADOR_REGISTRO_' AND RDB$RELATION_NAME = 'DOADOR' AND RDB$TRIGGER_INACTIVE = 0");
        while (q.next())
            names.push_back(q.text(0));
    }
    db.commit();
    return names;
}

/** Inverse of julian(): the date as Firebird reads it in SQL text. */
std::string isoDate(int jd)
{
    const int a = jd + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
    const int d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10),
                  e - (153 * m + 2) / 5 + 1);
    return text;
}

/** A mobile of the state as the windows store it, "(84)-9NNNN-NNNN". */
std::string celular(int body)
{
    const std::string n = std::to_string(10000000 + body);
    return "(84)-9" + n.substr(0, 4) + "-" + n.substr(4);
}

/** An identity card number with a check digit (modulo 11, weights 2 to 7
 *  from the right), so that it would pass even the check the reception
 *  makes of Paraná's cards. */
std::string identidade(int body)
{
    const std::string digits = std::to_string(body);
    int sum = 0, weight = 2;
    for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
        sum += (*d - '0') * weight;
        weight = weight == 7 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    return digits + char('0' + (r > 1 ? 11 - r : 0));
}

/** Whether a component of a donor's type may go to a recipient's type. Red
 *  cells by their antigens (group O to anyone, anyone to group AB; Rh
 *  positive to Rh positive only); plasma and cryoprecipitate by the donor's
 *  antibodies (the recipient's own group or AB, any group to group O);
 *  platelets by their plasma and, as they carry some red cells, by Rh;
 *  whole blood by both, so of the recipient's own group. */
bool componentFits(int component, int donor, int recipient)
{
    const int dg = donor / 10, rg = recipient / 10;
    const bool rh = donor % 10 == 2 || recipient % 10 == 1;
    const bool plasma = dg == rg || dg == 4 || rg == 1;
    switch (component) {
    case 1: return dg == rg && rh;
    case 2: return (dg == 1 || dg == rg || rg == 4) && rh;
    case 6:
    case 7: return plasma && rh;
    default: return plasma;
    }
}

// The components a site transfuses by a compatibility: whole blood, red
// cells, the plasmas (fresh, normal, apheresis, cryo-poor), cryoprecipitate
// and the platelets.
const int kTransfused[] = {1, 2, 3, 4, 5, 6, 7, 8, 11};

/** One row of a donation's history: its code, who made it and when, in
 *  minutes from the Julian day's start. */
struct Evento
{
    int historico = 0;
    int funcionario = 0;
    int64_t minuto = 0;
};

/** A donation's history as the windows write it, from its steps given in
 *  the order they happen, each at the day and minute it would: in that
 *  order and each at a minute of its own (a step at or before the one
 *  before it follows it by a minute), and none after now (the last steps,
 *  due later, are moved back before it, still in order). Writes the rows
 *  and answers how many. */
int64_t gravaEventos(FbInsert &ins, int64_t doacao, std::vector<Evento> &eventos, int hoje, int agora)
{
    for (size_t i = 1; i < eventos.size(); ++i)
        eventos[i].minuto = std::max(eventos[i].minuto, eventos[i - 1].minuto + 1);
    int64_t limite = int64_t(hoje) * 1440 + agora - 1;
    for (size_t i = eventos.size(); i-- > 0;) {
        eventos[i].minuto = std::min(eventos[i].minuto, limite);
        limite = eventos[i].minuto - 1;
    }
    for (const Evento &e : eventos) {
        ins.integer(0, e.historico).integer(1, e.funcionario).integer(2, doacao)
            .timestamp(3, int(e.minuto / 1440), int(e.minuto % 1440));
        ins.run();
    }
    const int64_t n = int64_t(eventos.size());
    eventos.clear();
    return n;
}

/** One stored serology result: the exam's result and, where the lab read
 *  them, the analyser's readings (optical density, cut-off, grey zone) and
 *  those of the repeat from the bag and the tube, with the report's word.
 *  The columns take no NULL: what was not read is empty. */
struct Resultado
{
    int exame = 0;
    std::string resultado, lido, corte, zonaCinza, repeticaoBolsa, repeticaoTubo, repeticaoCorte, laudo;

    /** A result typed alone, without readings. */
    static Resultado so(int exame, const std::string &resultado)
    {
        Resultado r;
        r.exame = exame;
        r.resultado = resultado;
        return r;
    }
};

const char *const kSqlResultado =
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO, RESULTADO_DO, RESULTADO_CO, RESULTADO_ZC, "
    "REPETICAO_DO_BOLSA, REPETICAO_DO_TUBO, REPETICAO_CO, LAUDO_RESULTADO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

void gravaResultado(FbInsert &ins, int64_t codigo, int64_t doacao, const Resultado &r)
{
    ins.integer(0, codigo).integer(1, doacao).integer(2, r.exame).text(3, r.resultado).text(4, r.lido)
        .text(5, r.corte).text(6, r.zonaCinza).text(7, r.repeticaoBolsa).text(8, r.repeticaoTubo)
        .text(9, r.repeticaoCorte).text(10, r.laudo);
    ins.run();
}

/** The serology of the large data as a site's laboratory types it, for
 *  every donation whose sample reached it: each rejecting exam of the
 *  register stored with the analyser's readings (so the serology window
 *  keeps its row), any other exam only when it differs from its default;
 *  reactive and inconclusive results at a few tenths of a percent per
 *  marker, as blood banks here discard for them, and the history rows of
 *  the typing, the conference and the send. A donation a reactive or
 *  inconclusive result of a rejecting exam rejects gets the serology's
 *  cause of that exam ("Sorologia reagente/inconclusiva: …", the first
 *  such exam in the register's order, as the window asks for one). Its
 *  draws come from a generator of its own. */
class SorologiaSintetica
{
public:
    SorologiaSintetica(FbDatabase &db, Batch &batch, unsigned seed)
        : mRng(seed), mBatch(batch), mResultado(db, kSqlResultado),
          mHistorico(db, "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) VALUES (?, ?, ?, ?)")
    {
        std::vector<std::pair<std::string, int>> causas;
        {
            FbQuery q(db, "SELECT CODIGO, TRIM(DESCRICAO) FROM CAUSA_REJEICAO WHERE GRUPO = 'Sorologia'");
            while (q.next())
                causas.push_back({q.text(1), std::stoi(q.text(0))});
        }
        FbQuery q(db, "SELECT CODIGO, TRIM(DESCRICAO), TRIM(COALESCE(RESULTADO_PADRAO, '')), "
                      "CAST(COALESCE(BLOQUEIA_CARTEIRA, 0) AS INTEGER) FROM EXAME WHERE SITUACAO = 'Ativo' "
                      "ORDER BY ORDEM, CODIGO");
        while (q.next()) {
            Exame e;
            e.codigo = std::stoi(q.text(0));
            e.padrao = q.text(2).empty() ? "NEG" : q.text(2);
            e.rejeita = q.text(3) != "0";
            // Out of every 10 000 donations: anti-HBc and syphilis most,
            // HTLV least; hemoglobin S is the trait of a few in a hundred.
            static const int kTaxas[][3] = {{1, 20, 10}, {2, 15, 5}, {3, 90, 30}, {4, 20, 10},
                                            {5, 15, 10}, {6, 60, 10}, {7, 10, 10}, {8, 250, 0}};
            e.reagentes = e.rejeita ? 20 : 40;
            e.inconclusivos = e.rejeita ? 10 : 0;
            for (const auto &t : kTaxas)
                if (t[0] == e.codigo) {
                    e.reagentes = t[1];
                    e.inconclusivos = t[2];
                }
            e.corte = 250 + 20 * (e.codigo % 7);
            if (e.rejeita) {
                const std::string nome = "Sorologia reagente/inconclusiva: " + q.text(1);
                for (const auto &[descricao, codigo] : causas)
                    if (descricao == nome)
                        e.causa = codigo;
                if (e.causa == 0)
                    throw std::runtime_error("no cause of rejection \"" + nome + "\" for a rejecting exam");
            }
            mExames.push_back(e);
        }
    }

    /** Draws a donation's results; the cause of rejection they lead to, or 0. */
    int sorteia()
    {
        mSorteados.clear();
        int causa = 0;
        for (const Exame &e : mExames) {
            const int n = int(mRng() % 10000);
            const bool reagente = n < e.reagentes, inconclusivo = !reagente && n < e.reagentes + e.inconclusivos;
            if (!e.rejeita && !reagente && !inconclusivo)
                continue;
            Resultado r;
            r.exame = e.codigo;
            r.resultado = reagente ? "POS" : inconclusivo ? "INC" : e.padrao;
            if (e.rejeita) {
                // Readings in thousandths of the optical density: the
                // negative well under the cut-off, the inconclusive in its
                // grey zone (a tenth either side), the reactive above.
                const int corte = e.corte;
                const auto leitura = [&](bool r2, bool i2) {
                    const int x = r2 ? corte * 12 / 10 + int(mRng() % uint64_t(corte * 8))
                                : i2 ? corte * 9 / 10 + int(mRng() % uint64_t(corte / 5))
                                     : 20 + int(mRng() % uint64_t(corte / 2));
                    return decimal(x);
                };
                r.lido = leitura(reagente, inconclusivo);
                r.corte = decimal(corte);
                r.zonaCinza = decimal(corte * 9 / 10);
                if (reagente || inconclusivo) {
                    // Repeated in duplicate, from the bag and from the tube.
                    r.repeticaoBolsa = leitura(reagente, inconclusivo);
                    r.repeticaoTubo = leitura(reagente, inconclusivo);
                    r.repeticaoCorte = r.corte;
                    if (causa == 0)
                        causa = e.causa;
                }
            }
            if (reagente || inconclusivo)
                r.laudo = reagente ? "Positivo" : "Inconclusivo";
            mSorteados.push_back(r);
        }
        return causa;
    }

    /** Writes the drawn results of a donation and its serology history:
     *  typed and checked the day after it, sent two days later, in that
     *  order and before now. */
    void grava(int64_t doacao, int dia, int hoje, int agora, bool conferida, bool enviada, int digitador,
               int conferente)
    {
        for (const Resultado &r : mSorteados) {
            gravaResultado(mResultado, ++mCodigo, doacao, r);
            mBatch.row();
        }
        std::vector<Evento> eventos;
        const auto evento = [&](int historico, int funcionario, int diaDoEvento, int minutos) {
            eventos.push_back({historico, funcionario, int64_t(diaDoEvento) * 1440 + minutos});
        };
        evento(7, digitador, dia + 1, 9 * 60 + int(mRng() % 60));
        if (conferida)
            evento(9, conferente, dia + 1, 11 * 60 + int(mRng() % 60));
        if (enviada)
            evento(18, conferente, dia + 3, 8 * 60 + int(mRng() % 60));
        for (int64_t n = gravaEventos(mHistorico, doacao, eventos, hoje, agora); n > 0; --n)
            mBatch.row();
    }

    int64_t resultados() const { return mCodigo; }

private:
    struct Exame
    {
        int codigo = 0;
        std::string padrao;
        bool rejeita = false;
        int reagentes = 0, inconclusivos = 0; // per 10 000 donations
        int corte = 0;                        // the kit's cut-off, thousandths
        int causa = 0;
    };

    /** Thousandths written as the lab types them: "0,085". */
    static std::string decimal(int milesimos)
    {
        char texto[24];
        std::snprintf(texto, sizeof texto, "%d,%03d", milesimos / 1000, milesimos % 1000);
        return texto;
    }

    std::mt19937_64 mRng;
    Batch &mBatch;
    FbInsert mResultado, mHistorico;
    std::vector<Exame> mExames;
    std::vector<Resultado> mSorteados;
    int64_t mCodigo = 0;
};

struct DemoQuestion
{
    int code, group;
    const char *text, *refusing;
    int cause;
};
const DemoQuestion kQuestions[] = {
    {1, 1, "Está se sentindo bem hoje?", "Não", 12},
    {2, 1, "Teve febre ou gripe nos últimos 7 dias?", "Sim", 8},
    {3, 1, "Fez uso de algum medicamento nos últimos 7 dias?", "Sim", 13},
    {4, 1, "Fez tatuagem, piercing ou maquiagem definitiva nos últimos 12 meses?", "Sim", 14},
    {5, 2, "Teve mais de um(a) parceiro(a) sexual nos últimos 12 meses?", "Sim", 15},
    {6, 2, "Fez uso de drogas ilícitas injetáveis?", "Sim", 15}};

const char *kStreets[] = {"RUA JOÃO PESSOA", "AV. PRUDENTE DE MORAIS", "RUA APODI", "AV. HERMES DA FONSECA",
                          "RUA MOSSORÓ", "AV. SALGADO FILHO", "RUA SÃO JOSÉ", "AV. ROBERTO FREIRE"};
const char *kDistricts[] = {"LAGOA NOVA", "PONTA NEGRA", "TIROL", "PETRÓPOLIS",
                            "ALECRIM", "CIDADE ALTA", "CANDELÁRIA", "NEÓPOLIS"};

/** The demo's registers: what a working site keeps besides its donors. */
void demoRegisters(FbDatabase &db, int todayDay)
{
    const char *cities[][3] = {{"3", "NATAL", "2408102"}, {"4", "PARNAMIRIM", "2403251"}, {"5", "MOSSORÓ", "2408003"}};
    for (const auto &c : cities)
        db.exec(std::string("INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (") + c[0] +
                ", '" + c[1] + "', 20, " + c[2] + ", 'Ativo')");
    db.exec("ALTER SEQUENCE CIDADE_GEN RESTART WITH 5");
    // Who stands behind the unit's papers: its physician (with the CRM),
    // phone and CNPJ, as the exam report needs them.
    db.exec("UPDATE CONFIGURACAO SET RAZAO_SOCIAL='HEMOCENTRO DEMONSTRAÇÃO ZELBO', NOME_FANTASIA='Hemocentro Zelbo', "
            "ENDERECO='AV. ALEXANDRINO DE ALENCAR, 1800', CEP='59015-350', CIDADE=3, NR_IMUNOLAB='2408', "
            "TELEFONE='(84)-3232-6700', CNPJ='08.241.754/0001-45', MEDICO=1, "
            "SOROLOGIA_BOLSA='Sorologias não reagentes: HIV 1/2, HBsAg, Anti-HBc, Anti-HCV, Doença de Chagas, "
            "Sífilis, HTLV I/II.' WHERE SISTEMA=1");
    const char *professions[] = {"PROFESSOR(A)", "ESTUDANTE", "COMERCIANTE", "MOTORISTA", "ENFERMEIRO(A)",
                                 "AUXILIAR ADMINISTRATIVO", "PEDREIRO", "ANALISTA DE SISTEMAS"};
    for (int i = 0; i < 8; ++i)
        db.exec("INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (" + std::to_string(i + 1) + ", '" + professions[i] + "')");
    db.exec("ALTER SEQUENCE PROFISSAO_GEN RESTART WITH 8");
    // The screening questionnaire and the causes its answers lead to (codes
    // of their own: the register's generator stays past db/create's causes).
    const char *causes[][2] = {{"12", "Condições de saúde inadequadas no dia"}, {"13", "Uso de medicamento impeditivo"},
                               {"14", "Tatuagem ou piercing há menos de 12 meses"},
                               {"15", "Comportamento de risco para IST"}};
    for (const auto &c : causes)
        db.exec(std::string("INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO, "
                            "INDIVIDUALIZA_RELATORIO) VALUES (") + c[0] + ", '" + c[1] + "', '99', 'Temporário', "
                "'Triagem', 1)");
    db.exec("INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (1, 1, 'Condições de saúde', 'Ativo')");
    db.exec("INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (2, 2, 'Comportamento de risco', "
            "'Ativo')");
    db.exec("ALTER SEQUENCE GRUPO_QUESTIONARIO_GEN RESTART WITH 2");
    for (const DemoQuestion &q : kQuestions)
        db.exec("INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, RESPOSTA_REJEICAO, "
                "CAUSA_REJEICAO, SITUACAO) VALUES (" + std::to_string(q.code) + ", " + std::to_string(q.group) + ", " +
                std::to_string(q.code) + ", '" + q.text + "', '" + q.refusing + "', " + std::to_string(q.cause) +
                ", 'Ativo')");
    db.exec("ALTER SEQUENCE QUESTIONARIO_GEN RESTART WITH " + std::to_string(std::size(kQuestions)));
    // Supplies of the collection room: bags, anticoagulant, saline, needles.
    // The bags keep the red cells in an additive solution (SAG-M): the 42
    // days db/create gives them; CPDA-1 alone would keep them 35.
    const std::string made = "'" + isoDate(todayDay - 200) + "'", expires = "'" + isoDate(todayDay + 500) + "'";
    db.exec("INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
            "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Tripla', '7891', 'JP FARMA', 'L2408A', " +
            made + ", " + expires + ", 'CPD/SAG-M', 63)");
    db.exec("INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
            "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (2, 'Dupla', '7892', 'JP FARMA', 'L2408B', " +
            made + ", " + expires + ", 'CPD/SAG-M', 63)");
    db.exec("ALTER SEQUENCE BOLSA_GEN RESTART WITH 2");
    for (const char *t : {"ANTI_COAGULANTE", "SOLUCAO_FISIOLOGICA", "AGULHA"}) {
        db.exec(std::string("INSERT INTO ") + t + " (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, "
                "FABRICANTE_DATA, VENCIMENTO) VALUES (1, '4410', 'LABORATÓRIO NORDESTE', 'N1', " + made + ", " +
                expires + ")");
        db.exec(std::string("ALTER SEQUENCE ") + t + "_GEN RESTART WITH 1");
    }
    // Every component transfused goes to a compatible recipient only, and
    // the transfusion window checks each one against the pairs db/create
    // ships (those of componentFits).
    std::string transfused;
    for (int component : kTransfused)
        transfused += (transfused.empty() ? "" : ", ") + std::to_string(component);
    db.exec("UPDATE COMPONENTE_SANGUINEO SET COMPATIBILIDADE_RECEPTOR = 'Sim' WHERE CODIGO IN (" + transfused + ")");
    // The recipients' links with the public system, a health plan or none.
    db.exec("INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'SUS', '1 - SUS')");
    db.exec("INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (2, 'PARTICULAR', '3 - Particular')");
    db.exec("INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (3, 'PLANO DE SAÚDE DOS SERVIDORES', "
            "'2 - Convênio')");
    db.exec("ALTER SEQUENCE CONVENIO_GEN RESTART WITH 3");
    // Where ceded bags go: an agency of a hospital and another blood bank.
    db.exec("INSERT INTO AGENCIA (CODIGO, CODIGO_SHT, NOME) VALUES (2, '0002', 'AGÊNCIA TRANSFUSIONAL HOSPITAL "
            "SÃO LUCAS')");
    db.exec("ALTER SEQUENCE AGENCIA_GEN RESTART WITH 2");
    db.exec("INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (1, 'HEMOCENTRO REGIONAL DE MOSSORÓ')");
    // The panel db/create ships, as the donor card prints it: each exam at a
    // place of its own, all of them needed; the infectious markers block the
    // card and reject the donation when reactive or inconclusive.
    const char *cardLegends[] = {"HIV", "HBsAg", "Anti-HBc", "Anti-HCV", "Chagas", "Sífilis", "HTLV", "Hb S"};
    for (int i = 0; i < 8; ++i)
        db.exec("UPDATE EXAME SET POSICAO_CARTEIRA = " + std::to_string(i + 1) + ", LEGENDA_CARTEIRA = '" +
                cardLegends[i] + "', UNIAO_TIPO_AND = 1, BLOQUEIA_CARTEIRA = " + (i < 7 ? "1" : "0") +
                " WHERE CODIGO = " + std::to_string(i + 1));
}

void generate(const Options &o)
{
    const auto started = std::chrono::steady_clock::now();
    std::mt19937_64 rng(o.seed);
    auto pick = [&rng](int n) { return int(rng() % uint64_t(n)); };
    auto chance = [&rng](double p) { return double(rng() % 1000000) < p * 1000000.0; };
    // Draws for the demo's extras only, so the large data stays as it was.
    auto demoPick = [&](int n) { return o.demo ? pick(n) : 0; };

    const int64_t donors = o.demo ? 300 : std::max<int64_t>(10, std::llround(1000000 * o.scale));
    const int64_t donations = o.demo ? 700 : std::max<int64_t>(30, std::llround(3000000 * o.scale));
    const int64_t recipients = o.demo ? 80 : std::max<int64_t>(10, std::llround(300000 * o.scale));
    const int64_t batchRows = 200000;

    // Donations run up to today, so the last weeks form a current stock:
    // recent donations still in serology, checks not yet made, units unmoved.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    const int todayDay = julian(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    // The events of today's donations happened before now.
    const int nowMinutes = today.tm_hour * 60 + today.tm_min;

    FbDatabase db(o.path, false);
    // A few hundred rows need neither the keys dropped nor the indexes idle.
    Constraints keys({"DOADOR", "RECEPTOR", "DOACAO", "COLETA", "PROCESSAMENTO", "BOLSA_ESTOQUE", "BOLSA_MOVIMENTO",
                      "BOLSA_MOVIMENTO_BOLSA_ESTOQUE", "SOROLOGIA_REAGENTE", "HISTORICO_DOACAO"});
    const std::vector<std::string> triggers = o.demo ? std::vector<std::string>{} : stockTriggers(db);
    const std::vector<std::string> numbering = o.demo ? std::vector<std::string>{} : registrationTriggers(db);
    const std::vector<std::string> guards = o.demo ? std::vector<std::string>{} : guardTriggers(db);
    if (!o.demo) {
        for (const char *ix : kIndexes)
            db.exec(std::string("ALTER INDEX ") + ix + " INACTIVE");
        for (const std::string &t : triggers)
            db.exec("ALTER TRIGGER " + t + " INACTIVE");
        for (const std::string &t : numbering)
            db.exec("ALTER TRIGGER " + t + " INACTIVE");
        for (const std::string &t : guards)
            db.exec("ALTER TRIGGER " + t + " INACTIVE");
        keys.drop(db);
    }
    db.exec("INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'Vencimento', '1')");
    db.exec("INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (2, 'Sorologia reagente', '2')");
    db.exec("ALTER SEQUENCE MOTIVO_INUTILIZACAO_GEN RESTART WITH 2");
    // The serology typist and checker, and the two release checkers.
    db.exec("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (901, 'DIGITADOR SOROLOGIA')");
    db.exec("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (902, 'CONFERENTE SOROLOGIA')");
    // The serology panel db/create ships; results are written for typed
    // donations.
    struct Exame { int code; const char *name, *standard; };
    const Exame kExames[] = {{1, "HIV 1/2 (Anti-HIV)", "NEG"}, {2, "HBsAg", "NEG"}, {3, "Anti-HBc", "NEG"},
                             {4, "Anti-HCV", "NEG"}, {5, "Doença de Chagas", "NEG"}, {6, "Sífilis", "NEG"},
                             {7, "HTLV I/II", "NEG"}, {8, "Hemoglobina S", "NEG"}};
    if (o.demo) {
        // Reception (1), screening (2), collection (3) and processing (4);
        // 1 and 2 also make the first release check, 3 and 4 the second.
        // Employee 1, the administrator's own, is the demo's receptionist.
        const char *staff[] = {"MARIA APARECIDA SOUZA", "JOSE CARLOS LIMA", "ANA PAULA FERREIRA", "PEDRO HENRIQUE COSTA"};
        for (int i = 0; i < 4; ++i)
            db.exec("UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME, NUMERO, SITUACAO) VALUES (" +
                    std::to_string(i + 1) + ", '" + staff[i] + "', " + std::to_string(1001 + i) +
                    ", 'Ativo') MATCHING (CODIGO)");
        db.exec("UPDATE FUNCIONARIO SET SITUACAO = 'Ativo' WHERE CODIGO IN (901, 902)");
        db.exec("ALTER SEQUENCE FUNCIONARIO_GEN RESTART WITH 902");
        const char *physicians[] = {"CLAUDIA REGINA MOURA", "ROBERTO ALVES PINTO", "LUCIANA DIAS SANTANA"};
        for (int i = 0; i < 3; ++i)
            db.exec("INSERT INTO MEDICO (CODIGO, CRM, CRM_ESTADO, NOME) VALUES (" + std::to_string(i + 1) + ", '" +
                    std::to_string(4100 + 37 * i) + "', 20, '" + physicians[i] + "')");
        db.exec("ALTER SEQUENCE MEDICO_GEN RESTART WITH 3");
        demoRegisters(db, todayDay);
    }

    db.begin();
    Batch batch(db, batchRows);
    auto progress = [&](const char *what, int64_t n) {
        std::printf("%-28s %10lld rows  %7.1f s\n", what, static_cast<long long>(n), seconds(started));
        std::fflush(stdout);
    };

    std::vector<signed char> donorType(size_t(donors) + 1);
    std::vector<int> donorBirth(size_t(donors) + 1);
    std::vector<char> donorMale(size_t(donors) + 1);
    {
        FbInsert ins(db, "INSERT INTO DOADOR (CODIGO, NOME, MAE, NASCIMENTO, SEXO, CIDADE, NATURALIDADE, CODIGO_NR, CODIGO_ANO, "
                         "INICIAIS, NACIONALIDADE, PAIS, BLOQUEADO, FONE_CELULAR, CEP, ENDERECO, BAIRRO, PROFISSAO, "
                         "ESTADO_CIVIL, RACA, ESCOLARIDADE, RELIGIAO) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '1 - Brasileira', 1, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int64_t i = 1; i <= donors; ++i) {
            const bool male = chance(0.55);
            donorType[size_t(i)] = static_cast<signed char>(kTypes[pick(13)]);
            donorMale[size_t(i)] = male;
            // The first names alternate women's and men's: the demo's donor
            // and mother get one of theirs.
            const int given = pick(24);
            const std::string first = kFirst[o.demo ? (given & ~1) | (male ? 1 : 0) : given];
            const std::string a = kLast[pick(24)], b = kLast[pick(24)];
            const std::string name = first + " " + a + " " + b;
            std::string initials{first[0], a[0], b[0]};
            const int motherGiven = pick(24);
            const std::string mother = std::string(kFirst[o.demo ? motherGiven & ~1 : motherGiven]) + " " + b;
            // The demo's donors are of an age to donate.
            const int born = o.demo ? todayDay - 365 * 19 - pick(365 * 45) : julian(1940, 1, 1) + pick(365 * 60);
            donorBirth[size_t(i)] = born;
            ins.integer(0, i).text(1, name).text(2, mother)
                .date(3, born).text(4, male ? "Masculino" : "Feminino")
                // Registrations 1 to 100000 of each year: one donor each.
                .integer(7, (i - 1) % 100000 + 1)
                .integer(8, o.demo ? yearOf(todayDay - 540 + int(i * 540 / donors)) % 100 : int((i - 1) / 100000) % 100)
                .text(9, initials)
                .text(10, celular(pick(89999999)));
            if (o.demo) {
                // Most live in the capital, the rest in two towns of the state.
                const int city = i % 5 == 0 ? 4 : i % 11 == 0 ? 5 : 3;
                static const char *const races[] = {"Parda", "Branca", "Preta", "Parda", "Amarela"};
                static const char *const schooling[] = {"Médio completo", "Superior completo",
                                                        "Fundamental completo", "Superior incompleto"};
                static const char *const religions[] = {"Católica", "Evangélica", "Nenhuma", "Espírita"};
                ins.integer(5, city).integer(6, i % 3 == 0 ? 5 : 3)
                    .text(11, (city == 3 ? "590" : city == 4 ? "591" : "596") + std::to_string(10 + pick(89)) + "-" +
                                  std::to_string(100 + pick(899)))
                    .text(12, std::string(kStreets[pick(8)]) + ", " + std::to_string(10 + pick(2000)))
                    .text(13, kDistricts[pick(8)]).integer(14, 1 + pick(8))
                    .text(15, chance(0.5) ? "Casado(a)" : "Solteiro(a)").text(16, races[pick(5)])
                    .text(17, schooling[pick(4)]).text(18, religions[pick(4)]);
            } else {
                ins.integer(5, 1).integer(6, 1).null(11).null(12).null(13).null(14).null(15).null(16).null(17)
                    .null(18);
            }
            ins.run();
            batch.row();
        }
        progress("DOADOR", donors);
    }
    std::vector<signed char> recipientType(size_t(recipients) + 2);
    {
        FbInsert ins(db, "INSERT INTO RECEPTOR (CODIGO, NOME, NASCIMENTO, SEXO, TIPO_SANGUINEO, CIDADE, FALECIDO) "
                         "VALUES (?, ?, ?, ?, ?, ?, 0)");
        for (int64_t i = 2; i <= recipients + 1; ++i) {
            if (o.demo) {
                const bool male = chance(0.5);
                const int given = (pick(24) & ~1) | (male ? 1 : 0);
                const std::string a = kLast[pick(24)], b = kLast[pick(24)];
                ins.integer(0, i).text(1, std::string(kFirst[given]) + " " + a + " " + b)
                    .date(2, julian(1930, 1, 1) + pick(365 * 90)).text(3, male ? "Masculino" : "Feminino");
            } else {
                ins.integer(0, i).text(1, std::string(kFirst[pick(24)]) + " " + kLast[pick(24)] + " " + kLast[pick(24)])
                    .date(2, julian(1930, 1, 1) + pick(365 * 90)).text(3, chance(0.5) ? "Masculino" : "Feminino");
            }
            recipientType[size_t(i)] = static_cast<signed char>(kTypes[pick(13)]);
            ins.integer(4, recipientType[size_t(i)]).integer(5, o.demo ? 3 : 1);
            ins.run();
            batch.row();
        }
        progress("RECEPTOR", recipients);
    }

    // Donations spread evenly from 1990 to today; the screening number is the
    // year followed by the count within the year.
    const int lastDay = todayDay;
    const int firstDay = o.demo ? todayDay - 540 : julian(1990, 1, 1);
    FbInsert reagente(db, kSqlResultado);
    int64_t reagentes = 0;
    // The large data's serology, drawn apart from the rest.
    std::unique_ptr<SorologiaSintetica> sorologia;
    if (!o.demo)
        sorologia = std::make_unique<SorologiaSintetica>(db, batch, o.seed * 7 + 3);
    // The road's phases in order; the last donations of the demo wait in each.
    enum Stage { Entrevista, Hematocrito, AColeta, AProcessamento, ASorologia, AConferencia, AEnvio, Encerrada, Etapas };
    const char *kPhases[Etapas] = {"Aguardando Entrevista", "Aguardando Hematócrito", "Aguardando Coleta",
                                   "Aguardando Processamento", "Aguardando Sorologia", "Aguardando conferência",
                                   "Aguardando Envio SHT", "Encerrada"};
    const int64_t waiting = o.demo ? 6 * Etapas : 0;
    FbInsert doacao(db, "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, CATEGORIA, RECEPTOR, FASE, "
                        "CAUSA_REJEICAO, TIPO_SANGUINEO, PESO, IDADE, TIPO_BOLSA, ENVIAR_CARTEIRA, ENVIAR_CARTA, "
                        "CONCLUSAO_TRIAGEM, DATA_BDDS, PRIMEIRA_VEZ, DIGITADOR, SOROLOGIA_CONFERENTE, ENTREVISTADOR, "
                        "ALTURA, PULSO, PRESSAO_ARTERIAL, TEMPERATURA, HEMATOCRITO, WS_CODDOADOR, WS_CODDOACAO, "
                        "WS_CODPRODUCAO, DOCUMENTO_TIPO, DOCUMENTO, DOCUMENTO_ESTADO, ORGAO_EMISSOR, "
                        "SOROLOGIA_CONFERENTE2) "
                        "VALUES (?, ?, ?, ?, 'VO - Voluntário', 1, ?, ?, ?, ?, ?, ?, 'Não', 'Não', ?, ?, ?, ?, ?, "
                        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    FbInsert coleta(db, "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, DATA_COLETA, INTERCORRENCIA, REACAO_ADVERSA, "
                        "HORA_INICIO, HORA_TERMINO, HEMOGLOBINA_PRE, BRACO, HOMOGENEIZADOR, SEGMENTO_BOLSA, BOLSA, "
                        "ANTI_COAGULANTE, SOLUCAO_FISIOLOGICA, AGULHA, FUNCIONARIO_PUNCAO, FUNCIONARIO_RETIRADA) "
                        "VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    FbInsert proc(db, "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, HORA_FINAL, OCORRENCIA, SANGUE_TOTAL_PESO, "
                      "HEMACIAS_PESO, PLASMA_PESO_PRE, SANGUE_TOTAL_UDS, RESPONSAVEL, RESPONSAVEL_PROCESSAMENTO, "
                      "PLASMA_TIPO) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)");
    FbInsert estoque(db, "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, "
                         "CONFERENCIA1, DATA_CONFERENCIA1, CONFERENCIA2, DATA_CONFERENCIA2) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Each kind of movement with the columns its window writes: a discard
    // its reason and employee, a cession its destination and employee, a
    // transfusion its request, recipient, physician and the one responsible
    // (who also signs each bag's row).
    FbInsert mov(db, "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, HORA_TERMINO, RECEPTOR, AGENCIA, DESTINO, SISTEMA, "
                     "MOTIVO_INUTILIZACAO, PRONTUARIO, BANCO_SANGUE, MEDICO, RESPONSAVEL, FUNCIONARIO, DATA_TERMINO, "
                     "CONVENIO, DATA_SOLICITACAO, HORA_SOLICITACAO, HORA) "
                     "VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    FbInsert bmbe(db, "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO, "
                      "REACAO_TRANSFUSIONAL, DATA_BMTS, PROVA_CRUZADA, DATA_DEVOLUCAO, TIPO_DEVOLUCAO, "
                      "FUNCIONARIO_DEVOLUCAO, WS_CODRECEPTOR, WS_CODDESTINO, BENEFICIAMENTO, FUNCIONARIO, "
                      "FUNCIONARIO_CONFIRMACAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The demo's event log, as the windows write it at each step.
    std::unique_ptr<FbInsert> historico, questao, recusa;
    if (o.demo) {
        historico = std::make_unique<FbInsert>(
            db, "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) VALUES (?, ?, ?, ?)");
        questao = std::make_unique<FbInsert>(
            db, "INSERT INTO QUESTIONARIO_DOACAO (CODIGO, DOACAO, QUESTIONARIO, RESPOSTA) VALUES (?, ?, ?, ?)");
        recusa = std::make_unique<FbInsert>(db, "INSERT INTO TEMP_SHT (MENSAGEM, DOACAO) VALUES (?, ?)");
    }
    int64_t historicos = 0, questoes = 0;
    // The history of the donation at hand, written once all its steps are in.
    std::vector<Evento> eventos;
    int64_t doacaoDosEventos = 0;
    const auto gravaHistorico = [&] {
        if (historico && !eventos.empty())
            historicos += gravaEventos(*historico, doacaoDosEventos, eventos, todayDay, nowMinutes);
    };

    struct Component { int code; int days; double volume; };
    // Accepted whole-blood donations give red cells, fresh plasma, platelets
    // and, four times in five, cryoprecipitate: 3.8 components each.
    const Component kMade[] = {{2, 42, 280}, {3, 365, 220}, {6, 5, 50}, {5, 365, 15}};

    int64_t stock = 0, docs = 0, moves = 0, discards = 0, docNumber = 2011999, screenings = 0;
    int year = 0, yearCount = 0;
    // The label numbers used in each year, for the demo's label ranges.
    std::vector<std::pair<int, int>> labelYears;
    // Open transfusion documents of the current day, so that a document holds
    // several bags.
    int64_t openDoc = 0, openRecipient = 0;
    int openDocBags = 0, openDocDay = 0;
    std::vector<int> lastDonation(size_t(donors) + 1, 0);
    int pendingRefusals = 0, returns = 0, recentMoves = 0;
    for (int64_t d = 1; d <= donations; ++d) {
        gravaHistorico();
        doacaoDosEventos = d;
        // The demo's waiting donations: six in each phase, of today and yesterday.
        const bool forced = d > donations - waiting;
        const int forcedStage = int((donations - d) % Etapas);
        const int day = forced ? todayDay - (forcedStage >= ASorologia ? 1 : 0)
                               : firstDay + int((lastDay - firstDay) * (d - 1) / (donations - waiting));
        const int y = yearOf(day);
        if (y != year) {
            year = y;
            yearCount = 0;
            labelYears.push_back({y, 0});
        }
        ++yearCount;
        if (yearCount > 99999)
            throw std::runtime_error("more than 99999 donations in a year: lower the scale");
        if (d % 500000 == 0)
            progress("DOACAO ...", d);
        int64_t donor = 1 + int64_t(rng() % uint64_t(donors));
        // A demo donor comes back after the interval the rules ask (and a
        // first-time donor's donation says so).
        for (int tries = 0; o.demo && tries < 30 && lastDonation[size_t(donor)] > 0 &&
                            day - lastDonation[size_t(donor)] < (donorMale[size_t(donor)] ? 100 : 130);
             ++tries)
            donor = 1 + int64_t(rng() % uint64_t(donors));
        const bool firstTime = lastDonation[size_t(donor)] == 0;
        lastDonation[size_t(donor)] = day;
        const int age = todayDay - day;
        // The demo refuses at the interview: the donation closes there, and
        // at least one refusal of the last days is still to be sent.
        bool refused = chance(0.12) && !(forced && (o.demo || forcedStage < ASorologia));
        if (o.demo && !forced && age < 5 && pendingRefusals == 0)
            refused = true;
        ++screenings;
        // The last week's donations are still on their way through serology.
        int stage = forced ? forcedStage : age < 3 ? ASorologia : age < 5 ? AConferencia : age < 7 ? AEnvio : Encerrada;
        if (o.demo && refused)
            stage = Encerrada;
        const char *phase = kPhases[stage];
        const bool screened = !o.demo || stage >= Hematocrito;
        const bool processed = !(o.demo && refused) && stage >= ASorologia;
        // A donor refused at the interview gave no sample for the serology.
        const bool typed = stage >= AConferencia && !refused;
        const bool signedOff = stage >= AEnvio && !refused;
        const int causaSorologia = sorologia && typed ? sorologia->sorteia() : 0;
        // Sent to the state system: the demo's recent refusals are still owed.
        const bool sent = o.demo ? stage == Encerrada && !(refused && age < 5) : true;
        const int sentDay = std::min(todayDay, day + 3);
        // Minutes of the day at which the donation's steps happened.
        int clock = o.demo ? 7 * 60 + pick(540) : 0;
        if (day == todayDay)
            clock = std::max(0, std::min(clock, nowMinutes - 90));
        const std::string number = std::to_string(int64_t(year) * 100000 + yearCount);
        doacao.integer(0, d).integer(1, donor).integer(2, int64_t(year) * 100000 + yearCount).date(3, day)
            .text(4, phase).integer(5, refused ? (o.demo ? 8 : 5) : causaSorologia);
        if (refused || (o.demo && !typed))
            doacao.null(6);
        else
            doacao.integer(6, donorType[size_t(donor)]);
        if (screened)
            doacao.num(7, 50 + pick(60)).text(9, "Tripla").text(10, refused ? "Não" : "Sim");
        else
            doacao.null(7).null(9).null(10);
        doacao.integer(8, o.demo ? (day - donorBirth[size_t(donor)]) / 365 : 18 + pick(50));
        // The day it was sent with who sent it: never one without the other.
        if (sent)
            doacao.date(11, o.demo ? sentDay : day + 3).integer(28, 902);
        else
            doacao.null(11).null(28);
        doacao.text(12, o.demo && firstTime ? "Sim" : "Não");
        if (typed)
            doacao.integer(13, 901);
        else
            doacao.null(13);
        if (signedOff)
            doacao.integer(14, 902);
        else
            doacao.null(14);
        if (o.demo && screened) {
            doacao.integer(15, 2).num(16, 1.50 + pick(40) / 100.0).integer(17, 60 + pick(35))
                .text(18, std::to_string(110 + 10 * pick(3)) + "/" + std::to_string(70 + 10 * pick(2)))
                .num(19, refused ? 37.9 : 36.0 + pick(9) / 10.0);
        } else {
            doacao.null(15).null(16).null(17).null(18).null(19);
        }
        if (o.demo && stage >= AColeta && !refused)
            doacao.num(20, 40 + pick(10));
        else
            doacao.null(20);
        if (o.demo && sent)
            doacao.text(21, "D" + std::to_string(donor)).text(22, number);
        else
            doacao.null(21).null(22);
        if (o.demo && sent && processed)
            doacao.text(23, "P" + number);
        else
            doacao.null(23);
        // The demo's donors show their identity card at the reception.
        if (o.demo)
            doacao.text(24, "1 - RG").text(25, identidade(1000000 + donor * 7919 % 8000000)).integer(26, 20)
                .integer(27, 1);
        else
            doacao.null(24).null(25).null(26).integer(27, 0);
        doacao.run();
        batch.row();
        if (o.demo && refused && !sent && pendingRefusals++ < 1) {
            // The state system turned the last send of this refusal down.
            recusa->text(0, "Triagem-Data de nascimento do doador não confere com o cadastro nacional")
                .integer(1, d);
            recusa->run();
        }
        // The steps in the order they happen, each when it would; written in
        // that order and before now (gravaEventos).
        auto evento = [&](int code, int employee, int dayOffset, int minutes) {
            if (o.demo)
                eventos.push_back({code, employee, int64_t(day + dayOffset) * 1440 + minutes});
        };
        evento(firstTime ? 16 : 2, 1, 0, clock);
        if (o.demo && screened) {
            evento(3, 2, 0, clock + 15);
            for (const DemoQuestion &q : kQuestions) {
                // A refused donor had a fever; everyone else answered clear.
                const bool fever = refused && q.cause == 8;
                questao->integer(0, ++questoes).integer(1, d).integer(2, q.code)
                    .text(3, fever ? q.refusing : std::string(q.refusing) == "Sim" ? "Não" : "Sim");
                questao->run();
            }
        }
        if (o.demo && typed) {
            for (const Exame &e : kExames)
                gravaResultado(reagente, ++reagentes, d, Resultado::so(e.code, e.standard));
            // The irregular antibody screen the database comes with.
            gravaResultado(reagente, ++reagentes, d, Resultado::so(13, "NEG"));
        }
        if (o.demo && !refused && stage >= AColeta)
            evento(8, 3, 0, clock + 25);
        // Before the collection a donation has no bag; a collected one waits
        // for its processing. The demo's donors waiting for the bag have had
        // their hemoglobin measured.
        if (o.demo && stage == AColeta && !refused) {
            coleta.integer(0, d).null(1).null(2).null(3).null(4).num(5, 13.0 + pick(30) / 10.0)
                .text(6, chance(0.5) ? "Direito" : "Esquerdo").null(7).null(8).null(9).null(10).null(11).null(12)
                .null(13).null(14);
            coleta.run();
            batch.row();
        }
        if (stage < AProcessamento || (o.demo && refused))
            continue;
        // Every donation has its collection and processing rows; a refused
        // one has them without a label.
        coleta.integer(0, d);
        if (refused) {
            coleta.null(1);
        } else {
            coleta.text(1, labelNumber(int64_t(year) * 1000000 + yearCount));
            labelYears.back().second = yearCount;
        }
        coleta.date(2, day).time(3, 7 * 60 + pick(600)).time(4, 7 * 60 + 10 + pick(600))
            .num(5, (o.demo ? 13.0 : 12.5) + pick(40) / 10.0).text(6, chance(0.5) ? "Direito" : "Esquerdo")
            .integer(7, 1 + pick(6));
        if (o.demo)
            coleta.text(8, "S" + std::to_string(10000 + pick(89999))).integer(9, 1).integer(10, 1).integer(11, 1)
                .integer(12, 1).integer(13, 3).integer(14, 3);
        else
            coleta.null(8).null(9).null(10).null(11).null(12).null(13).null(14);
        coleta.run();
        batch.row();
        evento(8, 3, 0, clock + 40);
        if (stage < ASorologia)
            continue;
        proc.integer(0, d).date(1, day).time(2, 8 * 60 + pick(500)).time(3, 9 * 60 + pick(500))
            .num(4, 480 + pick(50)).num(5, 280 + pick(40)).num(6, 250 + pick(30)).integer(7, refused ? 0 : 3);
        if (o.demo)
            proc.integer(8, 3).integer(9, 4).text(10, "PFC");
        else
            proc.null(8).null(9).null(10);
        proc.run();
        batch.row();
        evento(1, 3, 0, clock + 90);
        evento(4, 4, 0, clock + 150);
        evento(14, 4, 0, clock + 180);
        if (typed)
            evento(7, 901, 1, 9 * 60 + demoPick(60));
        if (signedOff)
            evento(9, 902, 1, 11 * 60 + demoPick(60));
        if (o.demo && sent && processed)
            evento(18, 902, 3, 8 * 60 + demoPick(60));
        if (sorologia && typed)
            sorologia->grava(d, day, todayDay, nowMinutes, signedOff, stage == Encerrada, 901, 902);
        if (refused)
            continue;
        if (causaSorologia > 0) {
            // Processed before its serology came back, a donation the
            // serology rejects has its components made, never released, and
            // once closed discarded for it in one document.
            const int discardDay = std::min(todayDay, day + 3);
            int64_t doc = 0;
            if (stage == Encerrada) {
                doc = ++discards;
                mov.integer(0, doc).date(1, discardDay).time(2, 600).null(3).integer(4, 1).integer(5, 3)
                    .integer(6, 2).null(7).null(8).null(9).null(10).null(11).null(12).null(13).null(14).null(15)
                    .null(16);
                // The demo's discard names who made it, as the window does.
                if (o.demo)
                    mov.integer(11, 1);
                mov.run();
                batch.row();
                ++docs;
            }
            for (const Component &c : kMade) {
                if (c.code == 5 && d % 5 == 0)
                    continue;
                ++stock;
                // Never checked: no checker, and no day of a check.
                estoque.integer(0, stock).integer(1, d).integer(2, c.code).num(3, c.volume).date(4, day + c.days)
                    .integer(5, 0).null(6).integer(7, 0).null(8);
                estoque.run();
                batch.row();
                if (doc == 0)
                    continue;
                bmbe.integer(0, doc).integer(1, stock).integer(2, 0).null(3).date(4, std::min(todayDay, discardDay + 1))
                    .null(5).null(6).null(7).null(8).null(9).null(10).null(11).null(12).null(13);
                bmbe.run();
                batch.row();
                ++moves;
            }
            continue;
        }
        for (const Component &c : kMade) {
            if (c.code == 5 && d % 5 == 0)
                continue;
            ++stock;
            // Signed-off donations are released by two checks, a few not yet;
            // in the demo a few recent ones have had only the first.
            const bool checked = signedOff && (age > 10 || !chance(0.3));
            const bool firstOnly = o.demo && signedOff && !checked && chance(0.5);
            const int checkDay = o.demo ? sentDay : day + 1;
            // A bag with only its first check was checked by employee 2, so
            // that the demo's user (employee 1) can make the second.
            const int checker1 = o.demo ? (firstOnly ? 2 : 1 + pick(2)) : 901, checker2 = o.demo ? 3 + pick(2) : 902;
            // A check's day only with its checker.
            estoque.integer(0, stock).integer(1, d).integer(2, c.code).num(3, c.volume + pick(40))
                .date(4, day + c.days).integer(5, checked || firstOnly ? checker1 : 0)
                .integer(7, checked ? checker2 : 0);
            if (checked || firstOnly)
                estoque.date(6, checkDay);
            else
                estoque.null(6);
            if (checked)
                estoque.date(8, checkDay);
            else
                estoque.null(8);
            estoque.run();
            batch.row();
            if (checked || firstOnly)
                evento(19, checker1, 3, 14 * 60 + int(stock % 60));
            if (checked)
                evento(20, checker2, 3, 15 * 60 + int(stock % 60));
            // Nine in ten components leave the stock: mostly transfused,
            // some discarded, a few ceded to another service; of the units of
            // the last weeks most are still on the shelf.
            if (!checked || !chance(age < 40 ? 0.3 : 0.9) || day + 1 > todayDay)
                continue;
            int r = pick(100);
            const int moveDay = std::min(todayDay, day + 1 + pick(std::max(1, std::min(c.days, 30))));
            const bool recent = o.demo && moveDay > todayDay - 5;
            // Of the demo's moves owed to the state system, the first is a
            // discard and the next two cessions, so that each send has some.
            if (recent && recentMoves < 3)
                r = recentMoves == 0 ? 0 : recentMoves == 1 ? 10 : 13;
            // Every component goes to a recipient its compatibility fits.
            const auto fits = [&](int64_t recipient) {
                return componentFits(c.code, donorType[size_t(donor)], recipientType[size_t(recipient)]);
            };
            const bool cession = r >= 10 && r < 15;
            // A bag joins the open transfusion only while in date on its day.
            const bool newDoc =
                r >= 10 && (cession || openDocBags == 0 || openDocBags >= 1 + pick(3) || !fits(openRecipient)
                            || openDocDay > day + c.days);
            // A new transfusion's recipient; with none the component fits the
            // bag stays on the shelf.
            int64_t recipient = 0;
            if (newDoc && !cession) {
                recipient = 2 + int64_t(rng() % uint64_t(recipients));
                for (int tries = 0; tries < 40 && !fits(recipient); ++tries)
                    recipient = 2 + int64_t(rng() % uint64_t(recipients));
                for (int64_t other = 2; other <= recipients + 1 && !fits(recipient); ++other)
                    recipient = other;
                if (!fits(recipient))
                    continue;
            }
            recentMoves += recent;
            int64_t doc;
            bool transfusion = false;
            if (r < 10) {
                doc = ++discards;
                // The demo's discards as the discard window writes them: no
                // agency, the employee who discarded. The large data's
                // discards for a reactive serology are its rejected
                // donations' only.
                mov.integer(0, doc).date(1, moveDay).time(2, 600).null(3).integer(4, 1).integer(5, 3)
                    .integer(6, o.demo ? 1 + pick(2) : 1).null(7).null(8).null(9).null(10).null(11).null(12)
                    .null(13).null(14).null(15).null(16);
                if (o.demo)
                    mov.null(4).integer(11, 1);
                mov.run();
                batch.row();
                ++docs;
            } else if (newDoc) {
                doc = ++docNumber;
                mov.integer(0, doc).date(1, moveDay).time(2, 600 + pick(600)).null(13).null(14).null(15).null(16);
                if (cession && o.demo && r < 12) {
                    // To another blood bank.
                    mov.null(3).null(4).integer(5, 5).null(6).null(7).integer(8, 1).null(9).null(10)
                        .integer(11, 1).null(12);
                } else if (cession) {
                    mov.null(3).integer(4, o.demo ? 2 : 1).integer(5, 2).null(6).null(7).null(8).null(9).null(10);
                    if (o.demo)
                        mov.integer(11, 1).null(12);
                    else
                        mov.null(11).null(12);
                } else {
                    mov.integer(3, recipient).integer(4, 1).integer(5, 1).null(6)
                        .text(7, std::to_string(100000 + pick(900000)));
                    openRecipient = recipient;
                    // The demo's recipients are mostly of the public system.
                    if (o.demo) {
                        mov.null(8).integer(9, 1 + pick(3)).integer(10, 1).integer(11, 1).date(12, moveDay)
                            .integer(13, pick(10) < 7 ? 1 : 2 + pick(2));
                        // Asked for an hour or so before it began.
                        mov.date(14, moveDay).time(15, 480 + int(doc % 60)).time(16, 540 + int(doc % 60));
                    }
                    else
                        mov.null(8).null(9).null(10).null(11).null(12);
                }
                mov.run();
                batch.row();
                ++docs;
                openDoc = cession ? 0 : doc;
                openDocBags = cession ? 0 : 1;
                openDocDay = moveDay;
                transfusion = !cession;
            } else {
                doc = openDoc;
                ++openDocBags;
                transfusion = true;
            }
            bmbe.integer(0, doc).integer(1, stock).integer(2, -1).integer(3, 0).date(4, moveDay + 1).text(5, "NEG")
                .text(11, "").null(12).null(13);
            if (o.demo && transfusion) {
                bmbe.integer(12, 1);
            } else if (o.demo) {
                // A discarded or ceded bag's row holds only what the send to
                // the state system adds; a cession's receipt is confirmed.
                bmbe.null(3).null(5).null(11);
                if (cession)
                    bmbe.integer(13, 1);
                else
                    bmbe.integer(2, 0);
            }
            // The demo's moves of the last days are still owed to the state system.
            if (recent)
                bmbe.null(4);
            // A few red cells of the last weeks came back unused from the ward.
            if (o.demo && transfusion && c.code == 2 && age < 20 && (returns < 2 || chance(0.2))) {
                bmbe.date(6, std::min(todayDay, moveDay + 1)).integer(7, 0).integer(8, 3);
                ++returns;
            } else {
                bmbe.null(6).null(7).null(8);
            }
            if (o.demo && !recent && transfusion)
                bmbe.text(9, "R" + std::to_string(doc));
            else
                bmbe.null(9);
            if (o.demo && !recent)
                bmbe.text(10, "T" + std::to_string(stock));
            else
                bmbe.null(10);
            bmbe.run();
            batch.row();
            ++moves;
        }
    }
    gravaHistorico();
    progress("DOACAO, COLETA, PROCESSAMENTO", donations);
    progress("BOLSA_ESTOQUE", stock);
    progress("BOLSA_MOVIMENTO", docs);
    progress("BOLSA_MOVIMENTO_BOLSA_ESTOQUE", moves);
    if (o.demo)
        progress("HISTORICO_DOACAO", historicos);
    if (sorologia)
        progress("SOROLOGIA_REAGENTE", sorologia->resultados());
    db.commit();
    historico.reset();
    questao.reset();
    recusa.reset();

    if (discards >= 2012000 || stock >= 10000000)
        std::printf("note: discard documents or component codes passed the lengths the program tells apart\n");
    db.exec("ALTER SEQUENCE DOADOR_CODIGO_GEN RESTART WITH " + std::to_string(donors));
    db.exec("ALTER SEQUENCE DOACAO_CODIGO_GEN RESTART WITH " + std::to_string(donations));
    db.exec("ALTER SEQUENCE RECEPTOR_CODIGO_GEN RESTART WITH " + std::to_string(recipients + 1));
    db.exec("ALTER SEQUENCE BOLSA_ESTOQUE_GEN RESTART WITH " + std::to_string(stock));
    db.exec("ALTER SEQUENCE BOLSA_MOVIMENTO_CODIGO_GEN RESTART WITH " + std::to_string(discards));
    db.exec("ALTER SEQUENCE BOLSA_MOVIMENTO_DOC_GEN RESTART WITH " + std::to_string(docNumber));
    db.exec("ALTER SEQUENCE DOACAO_NUMERO_GEN RESTART WITH " +
            std::to_string(int64_t(year) * 100000 + yearCount));
    if (sorologia)
        db.exec("ALTER SEQUENCE SOROLOGIA_REAGENTE_GEN RESTART WITH " + std::to_string(sorologia->resultados()));

    if (o.demo) {
        db.exec("ALTER SEQUENCE SOROLOGIA_REAGENTE_GEN RESTART WITH " + std::to_string(reagentes));
        db.exec("ALTER SEQUENCE QUESTIONARIO_DOACAO_GEN RESTART WITH " + std::to_string(questoes));
        // The state system turned down the last send of one transfused bag.
        db.exec("INSERT INTO TEMP_SHT (MENSAGEM, BOLSA_MOVIMENTO_BOLSA_ESTOQUE) SELECT FIRST 1 "
                "'Transfusao - Receptor sem Cartão Nacional de Saúde informado', M.CODIGO FROM "
                "BOLSA_MOVIMENTO_BOLSA_ESTOQUE M JOIN BOLSA_MOVIMENTO B ON B.CODIGO=M.BOLSA_MOVIMENTO "
                "WHERE B.DESTINO=1 AND M.DATA_BMTS IS NULL AND M.DATA_DEVOLUCAO IS NULL ORDER BY M.CODIGO");
        // The label ranges granted by the state system: each past year's used
        // up, this year's with numbers left for the collection room.
        int range = 0;
        for (const auto &[labelYear, used] : labelYears) {
            ++range;
            const bool current = labelYear == yearOf(todayDay);
            const int64_t base = int64_t(labelYear) * 1000000;
            const int64_t last = current ? base + 2000 : base + std::max(used, 1);
            db.exec("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL, SITUACAO, "
                    "FUNCIONARIO, ULTIMO_NUMERO) VALUES (" + std::to_string(range) + ", '" +
                    std::to_string(labelYear) + "/00" + std::to_string(range) + "', '" +
                    isoDate(julian(labelYear, 1, 2)) + "', " + std::to_string(base + 1) + ", " +
                    std::to_string(last) + ", '" + (current ? "Ativo" : "Inativo") + "', 3, " +
                    (used > 0 ? std::to_string(base + used) : std::string("NULL")) + ")");
        }
        db.exec("ALTER SEQUENCE ETIQUETA_GEN RESTART WITH " + std::to_string(range));
        if (!o.photos.empty()) {
            // Photos live in their own database, keyed by the donor's code, and
            // are written once the donors are: a failed fill leaves none behind.
            // A photo database kept from an earlier demo gets them again.
            FbDatabase fotos(o.photos, true);
            fotos.begin();
            {
                FbInsert ins(fotos, "UPDATE OR INSERT INTO DOADOR (CODIGO, FOTO) VALUES (?, ?) MATCHING (CODIGO)");
                for (int64_t i = 1; i <= donors; ++i) {
                    ins.integer(0, i).blob(1, retrato(donorMale[size_t(i)], o.seed + uint64_t(i)));
                    ins.run();
                }
            }
            fotos.commit();
            progress("DOADOR (fotos)", donors);
        }
        std::printf("total %lld rows in %.1f s\n", static_cast<long long>(batch.rows()), seconds(started));
        return;
    }
    const auto indexing = std::chrono::steady_clock::now();
    keys.add(db);
    std::printf("keys added in %.1f s\n", seconds(indexing));
    for (const char *ix : kIndexes)
        db.exec(std::string("ALTER INDEX ") + ix + " ACTIVE");
    std::printf("indexes rebuilt in %.1f s\n", seconds(indexing));
    if (!numbering.empty()) {
        db.exec("MERGE INTO DOADOR_REGISTRO R USING (SELECT CODIGO_ANO AS ANO, MAX(CODIGO_NR) AS NR FROM DOADOR "
                "WHERE CODIGO_ANO >= 0 AND CODIGO_NR > 0 GROUP BY CODIGO_ANO) D ON R.ANO = D.ANO "
                "WHEN MATCHED THEN UPDATE SET ULTIMO = MAXVALUE(R.ULTIMO, D.NR) "
                "WHEN NOT MATCHED THEN INSERT (ANO, ULTIMO) VALUES (D.ANO, D.NR)");
        for (const std::string &t : numbering)
            db.exec("ALTER TRIGGER " + t + " ACTIVE");
    }
    for (const std::string &t : guards)
        db.exec("ALTER TRIGGER " + t + " ACTIVE");
    if (!triggers.empty()) {
        for (const std::string &t : triggers)
            db.exec("ALTER TRIGGER " + t + " ACTIVE");
        db.exec("EXECUTE PROCEDURE ESTOQUE_PREENCHE");
        std::printf("stock counts filled in %.1f s\n", seconds(indexing));
    }
    std::printf("total %lld rows in %.1f s (%.0f rows/s)\n", static_cast<long long>(batch.rows()),
                seconds(started), double(batch.rows()) / seconds(started));
}

/** Sweeps the database once the load is done: every table read through
 *  and whatever row version no transaction can see any more removed. The
 *  stock counts' fill deletes a change row per component it judged (about a
 *  million at scale 1) and the load's attachment does not collect garbage,
 *  so otherwise the first read of the stock after the load removes them
 *  itself, seconds on a desk; a sweep also moves the oldest interesting
 *  transaction past the load. The attachment asks for the sweep; the engine
 *  runs it before the attach returns. */
void sweep(const std::string &path)
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<char> dpb = dpbDoUsuario();
    dpb.push_back(isc_dpb_sweep);
    dpb.push_back(1);
    dpb.push_back(isc_dpb_records);
    ISC_STATUS_ARRAY st;
    isc_db_handle db = 0;
    isc_attach_database(st, 0, path.c_str(), &db, short(dpb.size()), dpb.data());
    check(st, "sweep");
    isc_detach_database(st, &db);
    check(st, "detach after the sweep");
    std::printf("swept in %.1f s\n", seconds(started));
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scale" && i + 1 < argc)
            o.scale = std::atof(argv[++i]);
        else if (a == "--demo")
            o.demo = true;
        else if (a == "--fotos" && i + 1 < argc)
            o.photos = argv[++i];
        else if (a == "--seed" && i + 1 < argc)
            o.seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (!a.empty() && a[0] != '-' && o.path.empty())
            o.path = a;
        else {
            std::fprintf(stderr, "usage: zelbo_gendata [--scale S] [--seed N] [--demo] [--fotos PHOTODB] DATABASE\n");
            return 2;
        }
    }
    if (o.path.empty() || !(o.scale > 0)) {
        std::fprintf(stderr, "usage: zelbo_gendata [--scale S] [--seed N] [--demo] [--fotos PHOTODB] DATABASE\n");
        return 2;
    }
    // The demo's photos go to the photo database beside the main one.
    if (o.demo && o.photos.empty()) {
        const std::filesystem::path beside = std::filesystem::path(o.path).parent_path() / "ZelboFoto.fdb";
        if (std::filesystem::exists(beside))
            o.photos = beside.string();
    }
    try {
        generate(o);
        // Before forced writes are back: the sweep writes every data page
        // it marks swept, ten times slower each written through to disk.
        sweep(o.path);
        // Forced writes back on for normal use.
        FbDatabase restore(o.path, true);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zelbo_gendata: %s\n", e.what());
        return 1;
    }
    return 0;
}
