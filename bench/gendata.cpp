// Fills a main database (made by db/create) with the volumes of a large blood
// bank: donors, donations with their collection and processing rows, stock
// components and their movements, all consistent with the keys.
//
//   zelbo_gendata [--scale S] [--seed N] DATABASE
//   zelbo_gendata --demo DATABASE
//
// --demo makes a small blood bank to explore (the run command's databases):
// a few hundred donors over the last eighteen months, the registers a site
// keeps (exams, employees, physicians), donations waiting in every phase of
// the road today, serology results, released stock, transfusions, discards,
// cessions, and recent sends still owed to the state system. It keeps the
// keys in place and takes a few seconds.
//
// At scale 1: 1 M donors, 3 M donations (each with COLETA and PROCESSAMENTO),
// 10 M components, 9 M movement rows in about 5.5 M documents, 300 k
// recipients: 35 M rows, a 6 GB database, about 12 minutes on a busy machine.
// It talks to Firebird's client library directly: prepared inserts with bound
// parameters, large transactions, forced writes off and the plain indexes
// inactive while loading.

#include <ibase.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

/** One attachment with one open transaction at a time. */
class FbDatabase
{
public:
    FbDatabase(const std::string &path, bool forcedWrites)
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
        add(isc_dpb_lc_ctype, "UTF8");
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
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Plain indexes of the loaded tables; constraint indexes stay active.
const char *kIndexes[] = {
    "IX_DOADOR_NOME", "IX_DOADOR_NASCIMENTO", "IX_DOADOR_REGISTRO", "IX_DOACAO_DATA", "IX_DOACAO_FASE",
    "IX_DOACAO_DATA_BDDS", "IX_COLETA_DATA_COLETA", "IX_COLETA_ETIQUETA_DESC", "IX_PROCESSAMENTO_DATA", "IX_BOLSA_ESTOQUE_CONFERENCIA1",
    "IX_BOLSA_ESTOQUE_CONFERENCIA2", "IX_BOLSA_ESTOQUE_VENCIMENTO", "IX_BOLSA_MOVIMENTO_DATA",
    "IX_BOLSA_MOVIMENTO_PRONTUARIO", "IX_BOLSA_MOVIMENTO_SISTEMA", "IX_BM_BE_ESTOQUE_CODIGO", "IX_BM_BE_POOL",
    "IX_BM_BE_DATA_BMTS", "IX_BM_BE_DATA_DEVOLUCAO", "IX_RECEPTOR_NOME", "IX_RECEPTOR_NASCIMENTO",
    "IX_RECEPTOR_CPF", "IX_RECEPTOR_CNS"};

void generate(const Options &o)
{
    const auto started = std::chrono::steady_clock::now();
    std::mt19937_64 rng(o.seed);
    auto pick = [&rng](int n) { return int(rng() % uint64_t(n)); };
    auto chance = [&rng](double p) { return double(rng() % 1000000) < p * 1000000.0; };

    const int64_t donors = o.demo ? 300 : std::max<int64_t>(10, std::llround(1000000 * o.scale));
    const int64_t donations = o.demo ? 700 : std::max<int64_t>(30, std::llround(3000000 * o.scale));
    const int64_t recipients = o.demo ? 80 : std::max<int64_t>(10, std::llround(300000 * o.scale));
    const int64_t batchRows = 200000;

    FbDatabase db(o.path, false);
    // A few hundred rows need neither the keys dropped nor the indexes idle.
    Constraints keys({"DOADOR", "RECEPTOR", "DOACAO", "COLETA", "PROCESSAMENTO", "BOLSA_ESTOQUE", "BOLSA_MOVIMENTO",
                      "BOLSA_MOVIMENTO_BOLSA_ESTOQUE"});
    if (!o.demo) {
        for (const char *ix : kIndexes)
            db.exec(std::string("ALTER INDEX ") + ix + " INACTIVE");
        keys.drop(db);
    }
    db.exec("INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'Vencimento', '1')");
    db.exec("INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (2, 'Sorologia reagente', '2')");
    db.exec("ALTER SEQUENCE MOTIVO_INUTILIZACAO_GEN RESTART WITH 2");
    // The serology typist and checker, and the two release checkers.
    db.exec("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (901, 'DIGITADOR SOROLOGIA')");
    db.exec("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (902, 'CONFERENTE SOROLOGIA')");
    // The serology exams of a site; results are written for typed donations.
    struct Exame { int code; const char *name, *standard; };
    const Exame kExames[] = {{1, "HIV 1/2 (Anti-HIV)", "NEG"}, {2, "HBsAg", "NEG"}, {3, "Anti-HBc", "NEG"},
                             {4, "Anti-HCV", "NEG"}, {5, "Doença de Chagas", "NEG"}, {6, "Sífilis", "NEG"},
                             {7, "HTLV I/II", "NEG"}, {8, "Hemoglobina S", "NEG"}};
    if (o.demo) {
        for (const Exame &e : kExames)
            db.exec("INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO) VALUES (" +
                    std::to_string(e.code) + ", " + std::to_string(e.code) + ", '" + e.name + "', '" + e.standard +
                    "', 'Ativo')");
        db.exec("ALTER SEQUENCE EXAME_GEN RESTART WITH 13");
        const char *staff[] = {"MARIA APARECIDA SOUZA", "JOSE CARLOS LIMA", "ANA PAULA FERREIRA", "PEDRO HENRIQUE COSTA"};
        for (int i = 0; i < 4; ++i)
            db.exec("INSERT INTO FUNCIONARIO (CODIGO, NOME, NUMERO, SITUACAO) VALUES (" + std::to_string(i + 1) +
                    ", '" + staff[i] + "', " + std::to_string(1001 + i) + ", 'Ativo')");
        db.exec("UPDATE FUNCIONARIO SET SITUACAO = 'Ativo' WHERE CODIGO IN (901, 902)");
        db.exec("ALTER SEQUENCE FUNCIONARIO_GEN RESTART WITH 902");
        const char *physicians[] = {"CLAUDIA REGINA MOURA", "ROBERTO ALVES PINTO", "LUCIANA DIAS SANTANA"};
        for (int i = 0; i < 3; ++i)
            db.exec("INSERT INTO MEDICO (CODIGO, CRM, NOME) VALUES (" + std::to_string(i + 1) + ", '" +
                    std::to_string(4100 + 37 * i) + "', '" + physicians[i] + "')");
        db.exec("ALTER SEQUENCE MEDICO_GEN RESTART WITH 3");
    }

    db.begin();
    Batch batch(db, batchRows);
    auto progress = [&](const char *what, int64_t n) {
        std::printf("%-28s %10lld rows  %7.1f s\n", what, static_cast<long long>(n), seconds(started));
        std::fflush(stdout);
    };

    std::vector<signed char> donorType(size_t(donors) + 1);
    {
        FbInsert ins(db, "INSERT INTO DOADOR (CODIGO, NOME, MAE, NASCIMENTO, SEXO, CIDADE, NATURALIDADE, CODIGO_NR, CODIGO_ANO, "
                         "INICIAIS, NACIONALIDADE, PAIS, BLOQUEADO, FONE_CELULAR) "
                         "VALUES (?, ?, ?, ?, ?, 1, 1, ?, ?, ?, '1 - Brasileira', 1, 0, ?)");
        for (int64_t i = 1; i <= donors; ++i) {
            const bool male = chance(0.55);
            donorType[size_t(i)] = static_cast<signed char>(kTypes[pick(13)]);
            const std::string first = kFirst[pick(24)], a = kLast[pick(24)], b = kLast[pick(24)];
            const std::string name = first + " " + a + " " + b;
            std::string initials{first[0], a[0], b[0]};
            ins.integer(0, i).text(1, name).text(2, std::string(kFirst[pick(24)]) + " " + b)
                .date(3, julian(1940, 1, 1) + pick(365 * 60)).text(4, male ? "Masculino" : "Feminino")
                .integer(5, i % 100000).integer(6, int(i / 100000) % 100).text(7, initials)
                .text(8, "(84)-9" + std::to_string(10000000 + pick(89999999)));
            ins.run();
            batch.row();
        }
        progress("DOADOR", donors);
    }
    {
        FbInsert ins(db, "INSERT INTO RECEPTOR (CODIGO, NOME, NASCIMENTO, SEXO, TIPO_SANGUINEO, CIDADE, FALECIDO) "
                         "VALUES (?, ?, ?, ?, ?, 1, 0)");
        for (int64_t i = 2; i <= recipients + 1; ++i) {
            ins.integer(0, i).text(1, std::string(kFirst[pick(24)]) + " " + kLast[pick(24)] + " " + kLast[pick(24)])
                .date(2, julian(1930, 1, 1) + pick(365 * 90)).text(3, chance(0.5) ? "Masculino" : "Feminino")
                .integer(4, kTypes[pick(13)]);
            ins.run();
            batch.row();
        }
        progress("RECEPTOR", recipients);
    }

    // Donations spread evenly from 1990 to today; the screening number is the
    // year followed by the count within the year.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    // Donations run up to today, so the last weeks form a current stock:
    // recent donations still in serology, checks not yet made, units unmoved.
    const int todayDay = julian(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    const int lastDay = todayDay;
    const int firstDay = o.demo ? todayDay - 540 : julian(1990, 1, 1);
    FbInsert reagente(db, "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (?, ?, ?, ?)");
    int64_t reagentes = 0;
    // The road's phases in order; the last donations of the demo wait in each.
    const char *kPhases[] = {"Aguardando Entrevista", "Aguardando Coleta", "Aguardando Processamento",
                             "Aguardando Sorologia", "Aguardando conferência", "Aguardando Envio SHT", "Encerrada"};
    const int64_t waiting = o.demo ? 42 : 0;
    FbInsert doacao(db, "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, CATEGORIA, RECEPTOR, FASE, "
                        "CAUSA_REJEICAO, TIPO_SANGUINEO, PESO, IDADE, TIPO_BOLSA, ENVIAR_CARTEIRA, ENVIAR_CARTA, "
                        "CONCLUSAO_TRIAGEM, DATA_BDDS, PRIMEIRA_VEZ, DIGITADOR, SOROLOGIA_CONFERENTE) "
                        "VALUES (?, ?, ?, ?, 'VO - Voluntário', 1, ?, ?, ?, ?, ?, 'Tripla', 'Não', 'Não', ?, ?, ?, ?, ?)");
    FbInsert coleta(db, "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, DATA_COLETA, INTERCORRENCIA, REACAO_ADVERSA, "
                        "HORA_INICIO, HORA_TERMINO, HEMOGLOBINA_PRE, BRACO, HOMOGENEIZADOR) "
                        "VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?, ?)");
    FbInsert proc(db, "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, HORA_FINAL, OCORRENCIA, SANGUE_TOTAL_PESO, "
                      "HEMACIAS_PESO, PLASMA_PESO_PRE, SANGUE_TOTAL_UDS) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?)");
    FbInsert estoque(db, "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, "
                         "CONFERENCIA1, DATA_CONFERENCIA1, CONFERENCIA2, DATA_CONFERENCIA2) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    FbInsert mov(db, "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, HORA_TERMINO, RECEPTOR, AGENCIA, DESTINO, SISTEMA, "
                     "MOTIVO_INUTILIZACAO, PRONTUARIO) VALUES (?, ?, ?, ?, 1, ?, 1, ?, ?)");
    FbInsert bmbe(db, "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO, "
                      "REACAO_TRANSFUSIONAL, DATA_BMTS, PROVA_CRUZADA, BENEFICIAMENTO) VALUES (?, ?, ?, ?, ?, ?, '')");

    struct Component { int code; int days; double volume; };
    // Accepted whole-blood donations give red cells, fresh plasma, platelets
    // and, four times in five, cryoprecipitate: 3.8 components each.
    const Component kMade[] = {{2, 42, 280}, {3, 365, 220}, {6, 5, 50}, {5, 365, 15}};

    int64_t stock = 0, docs = 0, moves = 0, discards = 0, docNumber = 2011999, screenings = 0;
    int year = 0, yearCount = 0;
    // Open transfusion documents of the current day, so that a document holds
    // several bags.
    int64_t openDoc = 0;
    int openDocBags = 0;
    for (int64_t d = 1; d <= donations; ++d) {
        // The demo's waiting donations: six in each phase, of today and yesterday.
        const bool forced = d > donations - waiting;
        const int forcedStage = int((donations - d) % 7);
        const int day = forced ? todayDay - (forcedStage >= 3 ? 1 : 0)
                               : firstDay + int((lastDay - firstDay) * (d - 1) / donations);
        const int y = yearOf(day);
        if (y != year) {
            year = y;
            yearCount = 0;
        }
        ++yearCount;
        if (yearCount > 99999)
            throw std::runtime_error("more than 99999 donations in a year: lower the scale");
        if (d % 500000 == 0)
            progress("DOACAO ...", d);
        const int64_t donor = 1 + int64_t(rng() % uint64_t(donors));
        const bool refused = chance(0.12) && !(forced && forcedStage < 3);
        ++screenings;
        // The last week's donations are still on their way through serology.
        const int age = todayDay - day;
        const int stage = forced ? forcedStage : age < 3 ? 3 : age < 5 ? 4 : age < 7 ? 5 : 6;
        const char *phase = kPhases[stage];
        const bool typed = stage >= 4;
        const bool signedOff = stage >= 5;
        doacao.integer(0, d).integer(1, donor).integer(2, int64_t(year) * 100000 + yearCount).date(3, day)
            .text(4, phase).integer(5, refused ? 5 : 0);
        if (refused)
            doacao.null(6);
        else
            doacao.integer(6, donorType[size_t(donor)]);
        doacao.num(7, 50 + pick(60)).integer(8, 18 + pick(50)).text(9, refused ? "Não" : "Sim").date(10, day + 3)
            .text(11, "Não");
        // The demo's open donations are not sent to the state system yet.
        if (o.demo && stage < 6)
            doacao.null(10);
        if (typed)
            doacao.integer(12, 901);
        else
            doacao.null(12);
        if (signedOff)
            doacao.integer(13, 902);
        else
            doacao.null(13);
        doacao.run();
        batch.row();
        if (o.demo && typed && !refused) {
            for (const Exame &e : kExames) {
                reagente.integer(0, ++reagentes).integer(1, d).integer(2, e.code).text(3, e.standard);
                reagente.run();
            }
        }
        // Before the collection a donation has no bag; a collected one waits
        // for its processing.
        if (stage < 2)
            continue;
        // Every donation has its collection and processing rows; a refused
        // one has them without a label.
        coleta.integer(0, d);
        if (refused) {
            coleta.null(1);
        } else {
            coleta.text(1, labelNumber(int64_t(year) * 1000000 + yearCount));
        }
        coleta.date(2, day).time(3, 7 * 60 + pick(600)).time(4, 7 * 60 + 10 + pick(600))
            .num(5, 12.5 + pick(40) / 10.0).text(6, chance(0.5) ? "Direito" : "Esquerdo").integer(7, 1 + pick(6));
        coleta.run();
        batch.row();
        if (stage < 3)
            continue;
        proc.integer(0, d).date(1, day).time(2, 8 * 60 + pick(500)).time(3, 9 * 60 + pick(500))
            .num(4, 480 + pick(50)).num(5, 280 + pick(40)).num(6, 250 + pick(30)).integer(7, refused ? 0 : 3);
        proc.run();
        batch.row();
        if (refused)
            continue;
        for (const Component &c : kMade) {
            if (c.code == 5 && d % 5 == 0)
                continue;
            ++stock;
            // Signed-off donations are released by two checks, a few not yet.
            const bool checked = signedOff && (age > 10 || !chance(0.3));
            estoque.integer(0, stock).integer(1, d).integer(2, c.code).num(3, c.volume + pick(40))
                .date(4, day + c.days).integer(5, checked ? 901 : 0).date(6, day + 1)
                .integer(7, checked ? 902 : 0).date(8, day + 1);
            estoque.run();
            batch.row();
            // Nine in ten components leave the stock: mostly transfused,
            // some discarded, a few ceded to another service; of the units of
            // the last weeks most are still on the shelf.
            if (!checked || !chance(age < 40 ? 0.3 : 0.9) || day + 1 > todayDay)
                continue;
            const int r = pick(100);
            const int moveDay = std::min(todayDay, day + 1 + pick(std::max(1, std::min(c.days, 30))));
            int64_t doc;
            if (r < 10) {
                doc = ++discards;
                mov.integer(0, doc).date(1, moveDay).time(2, 600).null(3).integer(4, 3).integer(5, 1 + pick(2)).null(6);
                mov.run();
                batch.row();
                ++docs;
            } else if (r < 15 || openDocBags == 0 || openDocBags >= 1 + pick(3)) {
                doc = ++docNumber;
                const bool cession = r < 15;
                mov.integer(0, doc).date(1, moveDay).time(2, 600 + pick(600));
                if (cession)
                    mov.null(3).integer(4, 2).null(5).null(6);
                else
                    mov.integer(3, 2 + int64_t(rng() % uint64_t(recipients))).integer(4, 1).null(5)
                        .text(6, std::to_string(100000 + pick(900000)));
                mov.run();
                batch.row();
                ++docs;
                openDoc = cession ? 0 : doc;
                openDocBags = cession ? 0 : 1;
            } else {
                doc = openDoc;
                ++openDocBags;
            }
            bmbe.integer(0, doc).integer(1, stock).integer(2, -1).integer(3, 0).date(4, moveDay + 1).text(5, "NEG");
            // The demo's moves of the last days are still owed to the state system.
            if (o.demo && moveDay > todayDay - 5)
                bmbe.null(4);
            bmbe.run();
            batch.row();
            ++moves;
        }
    }
    progress("DOACAO, COLETA, PROCESSAMENTO", donations);
    progress("BOLSA_ESTOQUE", stock);
    progress("BOLSA_MOVIMENTO", docs);
    progress("BOLSA_MOVIMENTO_BOLSA_ESTOQUE", moves);
    db.commit();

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

    if (o.demo) {
        db.exec("ALTER SEQUENCE SOROLOGIA_REAGENTE_GEN RESTART WITH " + std::to_string(reagentes));
        std::printf("total %lld rows in %.1f s\n", static_cast<long long>(batch.rows()), seconds(started));
        return;
    }
    const auto indexing = std::chrono::steady_clock::now();
    keys.add(db);
    std::printf("keys added in %.1f s\n", seconds(indexing));
    for (const char *ix : kIndexes)
        db.exec(std::string("ALTER INDEX ") + ix + " ACTIVE");
    std::printf("indexes rebuilt in %.1f s\n", seconds(indexing));
    std::printf("total %lld rows in %.1f s (%.0f rows/s)\n", static_cast<long long>(batch.rows()),
                seconds(started), double(batch.rows()) / seconds(started));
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
        else if (a == "--seed" && i + 1 < argc)
            o.seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (!a.empty() && a[0] != '-' && o.path.empty())
            o.path = a;
        else {
            std::fprintf(stderr, "usage: zelbo_gendata [--scale S] [--seed N] [--demo] DATABASE\n");
            return 2;
        }
    }
    if (o.path.empty() || !(o.scale > 0)) {
        std::fprintf(stderr, "usage: zelbo_gendata [--scale S] [--seed N] [--demo] DATABASE\n");
        return 2;
    }
    try {
        generate(o);
        // Forced writes back on for normal use.
        FbDatabase restore(o.path, true);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zelbo_gendata: %s\n", e.what());
        return 1;
    }
    return 0;
}
