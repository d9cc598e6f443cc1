#include "platform/db/LeituraDireta.h"

#include "platform/db/ClienteIsc.h"
#include "platform/db/DbInternal.h"
#include "platform/db/EsperaNoServidor.h"
#include "platform/db/PrecisaoDeclarada.h"

#include <QDataStream>
#include <QIODevice>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

static_assert(sizeof(isc_stmt_handle) == sizeof(unsigned int), "handles kept as unsigned int");
static_assert(sizeof(isc_tr_handle) == sizeof(unsigned int), "handles kept as unsigned int");

namespace {

const QDate kDiaZero(1858, 11, 17);

template <typename T>
T le(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

QTime horaDe(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

// The type the driver gives a column's nulls and values.
QMetaType tipoDe(short tipo, short escala)
{
    switch (tipo) {
    case SQL_SHORT:
    case SQL_LONG:
        return escala < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<int>();
    case SQL_INT64:
        return escala < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<qlonglong>();
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QMetaType::fromType<double>();
    case SQL_TIMESTAMP:
        return QMetaType::fromType<QDateTime>();
    case SQL_TYPE_TIME:
        return QMetaType::fromType<QTime>();
    case SQL_TYPE_DATE:
        return QMetaType::fromType<QDate>();
    case SQL_BLOB:
        return QMetaType::fromType<QByteArray>();
    case SQL_BOOLEAN:
        return QMetaType::fromType<bool>();
    default:
        return QMetaType::fromType<QString>();
    }
}

} // namespace

struct LeituraDireta::Saida
{
    std::vector<char> da; // the XSQLDA
    std::vector<QByteArray> dados;
    std::vector<short> ind;
    std::vector<QByteArray> blobs;

    XSQLDA *sqlda() { return reinterpret_cast<XSQLDA *>(da.data()); }
    const XSQLDA *sqlda() const { return reinterpret_cast<const XSQLDA *>(da.data()); }

    void reserva(short n)
    {
        da.assign(XSQLDA_LENGTH(n), 0);
        sqlda()->version = SQLDA_VERSION1;
        sqlda()->sqln = n;
    }
};

struct PreparadosDaConexao::Preparado
{
    unsigned int comando = 0;
    std::unique_ptr<LeituraDireta::Saida> saida;
    QList<DbInternal::ColumnInfo> colunas;
    quint64 uso = 0;
    qint64 preparadoEm = 0; // steady clock, ms
    int tipo = 0;
};

namespace {

// Enough for the selects of every window a desk uses in a while: a desk
// going through the windows of a donation from reception to transfusion
// reads about 200, over and over, and a smaller list would have dropped
// each one just before its next read. The server holds about 15 KB for a
// simple select (more for a large one), and all of them go when the desk
// stops reading for a while.
constexpr qsizetype kMaximoPreparados = 512;
// A statement goes on reading the structure it was prepared on: prepared
// again after this long, whatever another workstation changed.
constexpr qint64 kVidaMs = 60 * 1000;

// Changes of the structure run by the program.
std::atomic<quint64> gEstrutura{0};

// The caches alive, by thread, for the changes of structure run on it.
std::mutex gRegistroMutex;
std::vector<std::pair<PreparadosDaConexao *, Qt::HANDLE>> gRegistro;

// How far a test moved the clock forward (adiantaRelogio).
std::atomic<qint64> gAdiantamentoMs{0};

qint64 agoraMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count()
           + gAdiantamentoMs.load();
}

// Where the comment starting at i ends (i itself if none starts there).
qsizetype aposComentario(const QString &sql, qsizetype i)
{
    if (sql.mid(i, 2) == QLatin1String("--")) {
        const qsizetype fim = sql.indexOf(QLatin1Char('\n'), i);
        return fim < 0 ? sql.size() : fim + 1;
    }
    if (sql.mid(i, 2) == QLatin1String("/*")) {
        const qsizetype fim = sql.indexOf(QLatin1String("*/"), i + 2);
        return fim < 0 ? sql.size() : fim + 2;
    }
    return i;
}

// The text as the engine reads its words: each comment a blank, literals
// and quoted names as they are. False when a comment or a literal is left
// open: the text cannot be read for sure.
bool semComentarios(const QString &sql, QString *texto)
{
    texto->clear();
    texto->reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype fim = sql.indexOf(c, i + 1);
            if (fim < 0)
                return false;
            *texto += QStringView(sql).mid(i, fim + 1 - i);
            i = fim + 1;
        } else if (const qsizetype depois = aposComentario(sql, i); depois > i) {
            if (sql.mid(i, 2) == QLatin1String("/*") && sql.indexOf(QLatin1String("*/"), i + 2) < 0)
                return false;
            *texto += QLatin1Char(' ');
            i = depois;
        } else {
            *texto += c;
            ++i;
        }
    }
    return true;
}

// The statement's first word, past blanks, parentheses and comments.
QStringView primeiraPalavra(const QString &sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        if (sql.at(i).isSpace() || sql.at(i) == QLatin1Char('(')) {
            ++i;
        } else if (const qsizetype depois = aposComentario(sql, i); depois > i) {
            i = depois;
        } else {
            break;
        }
    }
    qsizetype fim = i;
    while (fim < n && (sql.at(fim).isLetterOrNumber() || sql.at(fim) == QLatin1Char('_')))
        ++fim;
    return QStringView(sql).mid(i, fim - i);
}

// Whether the statement's first word is one of palavras.
bool comecaCom(const QString &sql, std::initializer_list<QLatin1StringView> palavras)
{
    const QStringView palavra = primeiraPalavra(sql);
    return std::any_of(palavras.begin(), palavras.end(),
                       [&](QLatin1StringView p) { return palavra.compare(p, Qt::CaseInsensitive) == 0; });
}

void liberaComando(unsigned int handle)
{
    ISC_STATUS_ARRAY status{};
    isc_stmt_handle comando = handle;
    isc_dsql_free_statement(status, &comando, DSQL_drop);
}

bool mesmasColunas(const QList<DbInternal::ColumnInfo> &a, const QList<DbInternal::ColumnInfo> &b)
{
    bool iguais = a.size() == b.size();
    for (qsizetype i = 0; iguais && i < a.size(); ++i)
        iguais = a[i].alias == b[i].alias && a[i].sqlType == b[i].sqlType && a[i].scale == b[i].scale
                 && a[i].length == b[i].length;
    return iguais;
}

} // namespace

PreparadosDaConexao::PreparadosDaConexao(unsigned int banco) : mBanco(banco), mGeracao(gEstrutura.load())
{
    std::lock_guard<std::mutex> lock(gRegistroMutex);
    gRegistro.emplace_back(this, QThread::currentThreadId());
}

PreparadosDaConexao::~PreparadosDaConexao()
{
    {
        std::lock_guard<std::mutex> lock(gRegistroMutex);
        std::erase_if(gRegistro, [this](const auto &r) { return r.first == this; });
    }
    esvazia();
}

bool PreparadosDaConexao::atual() const
{
    return mGeracao == gEstrutura.load();
}

void PreparadosDaConexao::esvazia()
{
    const EsperaNoServidor espera(mBanco);
    mFechada = true;
    for (const auto &p : std::as_const(mPreparados))
        liberaComando(p->comando);
    mPreparados.clear();
}

void PreparadosDaConexao::mudaEstrutura(const QString &sql)
{
    if (!comecaCom(sql, {QLatin1StringView("CREATE"), QLatin1StringView("ALTER"), QLatin1StringView("DROP"),
                         QLatin1StringView("RECREATE"), QLatin1StringView("COMMENT"), QLatin1StringView("GRANT"),
                         QLatin1StringView("REVOKE"), QLatin1StringView("DECLARE")}))
        return;
    ++gEstrutura;
    std::lock_guard<std::mutex> lock(gRegistroMutex);
    for (const auto &[cache, thread] : gRegistro)
        if (thread == QThread::currentThreadId())
            cache->esvazia();
}

quint64 PreparadosDaConexao::mudancasDeEstrutura()
{
    return gEstrutura.load();
}

void PreparadosDaConexao::adiantaRelogio(qint64 ms)
{
    gAdiantamentoMs += ms;
}

std::shared_ptr<PreparadosDaConexao::Preparado> PreparadosDaConexao::toma(const QString &sql)
{
    // Taken out while it reads: a read of the same text meanwhile prepares
    // one of its own.
    std::shared_ptr<Preparado> preparado = mPreparados.take(sql);
    // Past its bound it is not run again, however recently it was last used.
    if (preparado && agoraMs() - preparado->preparadoEm > kVidaMs) {
        liberaComando(preparado->comando);
        return nullptr;
    }
    return preparado;
}

void PreparadosDaConexao::devolve(const QString &sql, std::shared_ptr<Preparado> preparado)
{
    if (mFechada || !atual() || mPreparados.contains(sql) || agoraMs() - preparado->preparadoEm > kVidaMs) {
        liberaComando(preparado->comando);
        return;
    }
    preparado->uso = ++mUsos;
    mPreparados.insert(sql, std::move(preparado));
    while (mPreparados.size() > kMaximoPreparados) {
        auto velho = mPreparados.begin();
        for (auto it = mPreparados.begin(); it != mPreparados.end(); ++it)
            if ((*it)->uso < (*velho)->uso)
                velho = it;
        liberaComando((*velho)->comando);
        mPreparados.erase(velho);
    }
}

LeituraDireta::LeituraDireta(unsigned int banco, unsigned int transacao, std::shared_ptr<LidasNoInstantaneo> lidas,
                             std::shared_ptr<PreparadosDaConexao> preparados, bool naTransacao)
    : mBanco(banco), mTransacao(transacao), mSaida(std::make_unique<Saida>()), mLidas(std::move(lidas)),
      mPreparados(std::move(preparados)), mNaTransacao(naTransacao)
{
}

bool LeituraDireta::temCursor() const
{
    return mTipo == isc_info_sql_stmt_select || mTipo == isc_info_sql_stmt_select_for_upd;
}

LeituraDireta::~LeituraDireta()
{
    const EsperaNoServidor espera(mBanco);
    soltaComando();
}

void LeituraDireta::soltaComando()
{
    if (!mComando)
        return;
    ISC_STATUS_ARRAY status{};
    isc_stmt_handle comando = mComando;
    bool guarda = mPreparados && mPronto && !mFalhou && mPreparados->banco() == mBanco;
    // The cursor closed with the next packet to the server: no round trip.
    if (mCursorAberto && isc_dsql_free_statement(status, &comando, DSQL_close))
        guarda = false;
    if (guarda) {
        auto p = std::make_shared<PreparadosDaConexao::Preparado>();
        p->comando = mComando;
        p->saida = std::move(mSaida);
        p->colunas = mColunas;
        p->preparadoEm = mPreparadoEm;
        p->tipo = mTipo;
        mPreparados->devolve(mSql, std::move(p));
        mSaida = std::make_unique<Saida>();
    } else {
        liberaComando(mComando);
    }
    mComando = 0;
    mCursorAberto = mPronto = mDoPreparado = mLinhaUnica = false;
}

bool LeituraDireta::mudaLinhas(const QString &sql)
{
    return comecaCom(sql, {QLatin1StringView("INSERT"), QLatin1StringView("UPDATE"), QLatin1StringView("DELETE"),
                           QLatin1StringView("MERGE")});
}

bool LeituraDireta::serve(const QString &sql)
{
    // A select or a common table expression (anything else would be
    // prepared in vain)...
    if (!comecaCom(sql, {QLatin1StringView("SELECT"), QLatin1StringView("WITH")}))
        return false;
    // ...that locks no row, steps no generator and reads no monitoring table
    // (whose snapshot would last as long as the transaction). A select that
    // writes all the same fails here with naoCabe() and nothing changed.
    // Read as the engine reads it: a comment between the words hides none.
    static const QRegularExpression fora(
        QStringLiteral("MON\\$|\\bGEN_ID\\s*\\(|\\bNEXT\\s+VALUE\\s+FOR\\b|\\bWITH\\s+LOCK\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString palavras;
    return semComentarios(sql, &palavras) && !palavras.contains(fora);
}

bool LeituraDireta::guardavel(const QString &sql)
{
    // The clock, a random value or a procedure (whose body may read either)
    // can give other rows to the same select in the same snapshot.
    static const QRegularExpression muda(
        QStringLiteral("\\bCURRENT_|\\bLOCALTIME|'(NOW|TODAY|TOMORROW|YESTERDAY)'|\\bRAND\\s*\\(|\\bGEN_UUID\\b|"
                       "\\bRDB\\$GET_CONTEXT\\b|\\b(FROM|JOIN)\\s+[A-Z0-9_$\"]+\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    QString palavras;
    return semComentarios(sql, &palavras) && !palavras.contains(muda);
}

bool LeituraDireta::falha(const intptr_t *status)
{
    mFalhou = true;
    // A read-only transaction refuses any write before it is made.
    mNaoCabe = !mNaTransacao && statusTemIsc(status, isc_read_only_trans);
    mErro = textoDoStatusIsc(status);
    mCodigo = int(isc_sqlcode(status));
    return false;
}

bool LeituraDireta::prepara(const QString &sql, QList<DbInternal::ColumnInfo> *colunas)
{
    const EsperaNoServidor espera(mBanco);
    colunas->clear();
    if (mComando && (mSql != sql || mCursorAberto))
        soltaComando();
    mFalhou = mNaoCabe = false;
    mErro.clear();
    mCodigo = 0;
    mSql = sql;
    mPreparoAdiado = false;
    mGuardavel = mLidas && guardavel(sql);
    if (mGuardavel) {
        // Prepared on the server only if the values are new to the snapshot.
        const auto conhecidas = mLidas->colunas.constFind(sql);
        if (conhecidas != mLidas->colunas.cend()) {
            *colunas = *conhecidas;
            mPreparoAdiado = true;
            return true;
        }
    }
    if (!preparaNoServidor(sql, colunas))
        return false;
    if (mGuardavel)
        mLidas->colunas.insert(sql, *colunas);
    return true;
}

bool LeituraDireta::preparaNoServidor(const QString &sql, QList<DbInternal::ColumnInfo> *colunas, bool guardado)
{
    colunas->clear();
    mPronto = false;
    if (!mComando && guardado && mPreparados) {
        if (const auto p = mPreparados->toma(sql)) {
            if (!mNaTransacao && p->tipo != isc_info_sql_stmt_select) {
                // Kept from a save's transaction: no read of this one.
                mPreparados->devolve(sql, p);
                mFalhou = mNaoCabe = true;
                return false;
            }
            mTipo = p->tipo;
            mComando = p->comando;
            mSaida = std::move(p->saida);
            *colunas = mColunas = p->colunas;
            mPreparadoEm = p->preparadoEm;
            mDoPreparado = mPronto = true;
            return true;
        }
    }
    mDoPreparado = false;
    ISC_STATUS_ARRAY status{};
    isc_db_handle banco = mBanco;
    isc_tr_handle tr = mTransacao;
    isc_stmt_handle comando = mComando;
    if (!comando && isc_dsql_allocate_statement(status, &banco, &comando))
        return falha(status);
    mComando = comando;

    Saida &s = *mSaida;
    s.reserva(32);
    const QByteArray texto = sql.toUtf8();
    if (isc_dsql_prepare(status, &tr, &comando, 0, texto.constData(), SQL_DIALECT_V6, s.sqlda()))
        return falha(status);
    if (s.sqlda()->sqld > s.sqlda()->sqln) {
        s.reserva(s.sqlda()->sqld);
        if (isc_dsql_describe(status, &comando, SQL_DIALECT_V6, s.sqlda()))
            return falha(status);
    }

    // The client has the statement's type from the prepare: no round trip.
    char pedido[] = {isc_info_sql_stmt_type};
    char resposta[16]{};
    if (isc_dsql_sql_info(status, &comando, sizeof pedido, pedido, sizeof resposta, resposta))
        return falha(status);
    const short tam = resposta[0] == isc_info_sql_stmt_type ? short(isc_vax_integer(resposta + 1, 2)) : 0;
    mTipo = tam > 0 ? int(isc_vax_integer(resposta + 3, tam)) : 0;
    if (mNaTransacao) {
        // The program's transaction is ended by the program, never by a
        // statement of its own.
        if (mTipo == 0 || mTipo == isc_info_sql_stmt_start_trans || mTipo == isc_info_sql_stmt_commit
            || mTipo == isc_info_sql_stmt_rollback) {
            mFalhou = true;
            mErro = QStringLiteral("Uma gravação não inicia nem encerra transações por instrução.");
            return false;
        }
    } else if (mTipo != isc_info_sql_stmt_select) {
        mFalhou = mNaoCabe = true;
        return false;
    }

    XSQLDA *da = s.sqlda();
    const int n = da->sqld;
    s.dados.assign(size_t(n), QByteArray());
    s.ind.assign(size_t(n), 0);
    s.blobs.assign(size_t(n), QByteArray());
    colunas->reserve(n);
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        const short tipo = short(v.sqltype & ~1);
        s.dados[size_t(i)] = QByteArray(v.sqllen + (tipo == SQL_VARYING ? 2 : 0) + 1, '\0');
        v.sqldata = s.dados[size_t(i)].data();
        v.sqlind = &s.ind[size_t(i)];
        colunas->append(colunaIsc(v));
    }
    mColunas = *colunas;
    mPreparadoEm = agoraMs();
    mPronto = true;
    return true;
}

bool LeituraDireta::executa(const QVariantList &valores)
{
    const EsperaNoServidor espera(mBanco);
    mUsaMemoria = false;
    mIndice = -1;
    mChave.clear();
    mGuardando.clear();
    mTamanho = 0;
    if (mGuardavel) {
        QByteArray chave = mSql.toUtf8();
        chave += '\0';
        {
            QDataStream valoresEmBytes(&chave, QIODevice::Append);
            valoresEmBytes << valores;
        }
        const auto lida = mLidas->lidas.constFind(chave);
        if (lida != mLidas->lidas.cend() && (lida->completa || mSoAPrimeira)) {
            mMemoria = *lida;
            mUsaMemoria = true;
            return true;
        }
        mChave = chave;
    }
    if (mPreparoAdiado) {
        QList<DbInternal::ColumnInfo> colunas;
        if (!preparaNoServidor(mSql, &colunas))
            return false;
        mPreparoAdiado = false;
        if (!mesmasColunas(colunas, mLidas->colunas.value(mSql))) {
            // The table changed under the snapshot's earlier read of it.
            mFalhou = true;
            mErro = QStringLiteral("As colunas da consulta mudaram durante a leitura.");
            mLidas->colunas.remove(mSql);
            return false;
        }
    }
    mValores = valores;
    if (executaNoServidor())
        return true;
    // In a save's transaction a failure is the save's to hear: running the
    // statement again would wait again on the row another one holds.
    return !mNaTransacao && !mNaoCabe && !mRecusado && mDoPreparado && preparaDeNovo() && executaNoServidor();
}

bool LeituraDireta::executaNoServidor()
{
    mLeuDoServidor = mRecusado = false;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = mTransacao;
    isc_stmt_handle comando = mComando;
    EntradaIsc entrada(mValores);
    // Where each value goes is read from the text only when one goes to a
    // NUMERIC/DECIMAL.
    std::optional<QList<PrecisaoDeclarada::Destino>> destinos;
    if (mNaTransacao && !mChaveDoBanco.isEmpty()) {
        entrada.limitaDigitos([&](int i, QString *nome) {
            if (!destinos)
                destinos = PrecisaoDeclarada::destinos(mSql);
            if (i >= destinos->size() || !destinos->at(i).conhecido())
                return 0;
            const PrecisaoDeclarada::Destino &d = destinos->at(i);
            *nome = d.nome;
            return PrecisaoDeclarada::digitos(mChaveDoBanco, mBanco, mTransacao, d);
        });
    }
    if (!entrada.ajustaA(comando, status, EntradaIsc::AoTipoEsperado)) {
        if (entrada.recusa().isEmpty())
            return falha(status);
        // Refused here, whichever way it would have gone: nothing to run.
        mFalhou = mRecusado = true;
        mErro = entrada.recusa();
        return false;
    }
    if (!entrada.cabe() && mNaTransacao && !entrada.escreveBlobs(mBanco, tr, status))
        return falha(status);
    if (!entrada.cabe()) {
        mFalhou = true;
        mNaoCabe = !mNaTransacao;
        if (mNaTransacao)
            mErro = QStringLiteral("Um valor é longo demais para a instrução.");
        return false;
    }
    if (temCursor()) {
        // A select's execution goes with its first fetch: one round trip.
        if (isc_dsql_execute(status, &tr, &comando, SQL_DIALECT_V6, entrada.da()))
            return falha(status);
        mCursorAberto = true;
        return true;
    }
    XSQLDA *saida = mSaida->sqlda()->sqld > 0 ? mSaida->sqlda() : nullptr;
    if (isc_dsql_execute2(status, &tr, &comando, SQL_DIALECT_V6, entrada.da(), saida))
        return falha(status);
    mLinhaUnica = saida != nullptr;
    return true;
}

int LeituraDireta::digitosDeclarados(const QString &tabela, const QString &coluna) const
{
    PrecisaoDeclarada::Destino d;
    d.tabela = tabela;
    d.coluna = coluna;
    return PrecisaoDeclarada::digitos(mChaveDoBanco, mBanco, mTransacao, d);
}

int LeituraDireta::linhasAfetadas()
{
    if (!mComando)
        return -1;
    const EsperaNoServidor espera(mBanco);
    ISC_STATUS_ARRAY status{};
    isc_stmt_handle comando = mComando;
    return linhasAfetadasIsc(status, &comando);
}

bool LeituraDireta::preparaDeNovo()
{
    // A kept statement that failed before its first row: the database's
    // structure may have changed since it was prepared, so it is prepared
    // again, as a new text would be, and must still give the columns the
    // caller was told.
    liberaComando(mComando);
    mComando = 0;
    mCursorAberto = mPronto = mDoPreparado = false;
    mSaida = std::make_unique<Saida>();
    mFalhou = mNaoCabe = false;
    mErro.clear();
    mCodigo = 0;
    const QList<DbInternal::ColumnInfo> ditas = mColunas;
    QList<DbInternal::ColumnInfo> colunas;
    if (!preparaNoServidor(mSql, &colunas, false))
        return false;
    if (!mesmasColunas(colunas, ditas)) {
        mFalhou = true;
        mErro = QStringLiteral("As colunas da consulta mudaram durante a leitura.");
        return false;
    }
    return true;
}

bool LeituraDireta::proxima()
{
    if (mUsaMemoria) {
        if (++mIndice >= mMemoria.linhas.size())
            return false;
        mLinha = mMemoria.linhas.at(mIndice);
        return true;
    }
    const EsperaNoServidor espera(mBanco);
    XSQLDA *da = mSaida->sqlda();
    if (!temCursor()) {
        // The one row a statement with no cursor gave with its execution.
        if (!mLinhaUnica)
            return false;
        mLinhaUnica = false;
        for (int i = 0; i < da->sqld; ++i) {
            if ((da->sqlvar[i].sqltype & ~1) == SQL_BLOB && !leBlob(i))
                return false;
        }
        mLinha.resize(da->sqld);
        for (int i = 0; i < da->sqld; ++i)
            mLinha[i] = converte(i);
        return true;
    }
    ISC_STATUS_ARRAY status{};
    isc_stmt_handle comando = mComando;
    const ISC_STATUS r = isc_dsql_fetch(status, &comando, SQL_DIALECT_V6, da);
    if (r == 100) {
        guarda(true);
        return false;
    }
    if (r) {
        // A kept statement's execution fails at its first fetch.
        if (!mNaTransacao && mDoPreparado && !mLeuDoServidor && !statusTemIsc(status, isc_read_only_trans)) {
            if (preparaDeNovo() && executaNoServidor())
                return proxima();
            mChave.clear();
            return false;
        }
        mChave.clear();
        return falha(status);
    }
    mLeuDoServidor = true;
    for (int i = 0; i < da->sqld; ++i) {
        if ((da->sqlvar[i].sqltype & ~1) == SQL_BLOB && !leBlob(i)) {
            mChave.clear();
            return false;
        }
    }
    mLinha.resize(da->sqld);
    for (int i = 0; i < da->sqld; ++i)
        mLinha[i] = converte(i);
    if (!mChave.isEmpty()) {
        // Only small results are kept: a burst reads lists and rows, and
        // the snapshot's memory stays small.
        constexpr qsizetype kMaximo = 256 * 1024;
        mGuardando.append(mLinha);
        for (const QVariant &v : std::as_const(mLinha)) {
            mTamanho += 16;
            if (v.typeId() == QMetaType::QString)
                mTamanho += 2 * v.toString().size();
            else if (v.typeId() == QMetaType::QByteArray)
                mTamanho += v.toByteArray().size();
        }
        if (mTamanho > kMaximo) {
            mChave.clear();
            mGuardando.clear();
        } else if (mSoAPrimeira) {
            guarda(false);
        }
    }
    return true;
}

void LeituraDireta::guarda(bool completa)
{
    constexpr qsizetype kMaximoDoInstantaneo = 4 * 1024 * 1024;
    if (mChave.isEmpty() || !mLidas || mLidas->tamanho + mTamanho > kMaximoDoInstantaneo) {
        mChave.clear();
        return;
    }
    LidasNoInstantaneo::Lida &lida = mLidas->lidas[mChave];
    if (!lida.completa) {
        mLidas->tamanho += mTamanho;
        lida.linhas = std::move(mGuardando);
        lida.completa = completa;
    }
    mGuardando.clear();
    mChave.clear();
}

bool LeituraDireta::leBlob(int i)
{
    QByteArray &blob = mSaida->blobs[size_t(i)];
    blob.clear();
    if (mSaida->ind[size_t(i)] < 0)
        return true;
    ISC_STATUS_ARRAY status{};
    isc_db_handle banco = mBanco;
    isc_tr_handle tr = mTransacao;
    isc_blob_handle handle = 0;
    ISC_QUAD id = le<ISC_QUAD>(mSaida->dados[size_t(i)].constData());
    if (isc_open_blob2(status, &banco, &tr, &handle, &id, 0, nullptr))
        return falha(status);
    char parte[32767];
    for (;;) {
        unsigned short lidos = 0;
        const ISC_STATUS r = isc_get_segment(status, &handle, &lidos, sizeof parte, parte);
        if (r && r != isc_segment)
            break;
        blob.append(parte, lidos);
    }
    const bool fim = status[1] == isc_segstr_eof;
    ISC_STATUS_ARRAY status2{};
    if (!fim) {
        falha(status);
        isc_cancel_blob(status2, &handle);
        return false;
    }
    if (isc_close_blob(status2, &handle))
        return falha(status2);
    return true;
}

QVariant LeituraDireta::valor(int i) const
{
    return i >= 0 && i < mLinha.size() ? mLinha.at(i) : QVariant();
}

namespace {

// Every power of ten a NUMERIC's scale asks for (up to 18 places), each held
// exactly by a double.
constexpr double kPotenciasDeDez[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                      1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

} // namespace

QVariant LeituraDireta::converte(int i) const
{
    const XSQLDA *da = mSaida->sqlda();
    if (i < 0 || i >= da->sqld)
        return QVariant();
    const XSQLVAR &v = da->sqlvar[i];
    const short tipo = short(v.sqltype & ~1);
    const short escala = v.sqlscale;
    if (mSaida->ind[size_t(i)] < 0)
        return QVariant(tipoDe(tipo, escala));
    const char *p = mSaida->dados[size_t(i)].constData();
    // Divided by the power of ten, which a double holds exactly: the number
    // its digits write (27778 hundredths are 277.78). Multiplied by a
    // hundredth, which no double holds, it may be off in its last bit and
    // print as 277.78000000000003. The powers come from a table: reckoned
    // for every value, they cost a third of a NUMERIC column's read.
    auto escalado = [escala](qint64 n) {
        if (escala >= 0)
            return QVariant();
        const int casas = -escala;
        return QVariant(double(n) / (casas < int(std::size(kPotenciasDeDez)) ? kPotenciasDeDez[casas]
                                                                             : std::pow(10.0, casas)));
    };
    switch (tipo) {
    case SQL_TEXT:
        return DbInternal::textoUtf8(p, v.sqllen);
    case SQL_VARYING:
        return DbInternal::textoUtf8(p + 2, le<short>(p));
    case SQL_SHORT: {
        const short n = le<short>(p);
        return escala < 0 ? escalado(n) : QVariant(int(n));
    }
    case SQL_LONG: {
        const qint32 n = le<qint32>(p);
        return escala < 0 ? escalado(n) : QVariant(int(n));
    }
    case SQL_INT64: {
        const qint64 n = le<qint64>(p);
        return escala < 0 ? escalado(n) : QVariant(qlonglong(n));
    }
    case SQL_FLOAT:
        return double(le<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return le<double>(p);
    case SQL_TYPE_DATE:
        return kDiaZero.addDays(le<ISC_DATE>(p));
    case SQL_TYPE_TIME:
        return horaDe(le<ISC_TIME>(p));
    case SQL_TIMESTAMP: {
        const ISC_TIMESTAMP ts = le<ISC_TIMESTAMP>(p);
        return QDateTime(kDiaZero.addDays(ts.timestamp_date), horaDe(ts.timestamp_time));
    }
    case SQL_BLOB:
        return mSaida->blobs[size_t(i)];
    case SQL_BOOLEAN:
        return bool(*p);
    default:
        return QVariant();
    }
}

namespace {

// What draws or writes in one database, what reads the clock or a random
// value, and the answers already given.
struct QueMudam
{
    QSet<QString> nomes;
    QSet<QString> variam;
    quint64 estrutura = 0; // gEstrutura when read
    qint64 lidoEm = 0;     // steady clock, ms
    QHash<QString, LeiturasQueMudam::Efeito> respostas; // by select text
};

std::mutex gQueMudamMutex;
QHash<QString, std::shared_ptr<QueMudam>> gQueMudam; // by database

// Each view, procedure, function and table with what it reads, and, marked
// -1, those that depend on a generator (14; a view's use of one is not among
// its dependencies: its source says it), whose body writes (dynamic SQL may
// write too) or draws; marked -2, those whose source reads the clock or a
// random value, and the functions and procedures whose body is not in the
// database. A table reads what its computed columns read (3: the column's
// domain). The sources are searched by the server: no blob travels, and a
// word in a comment only costs a read where it can write.
QString textoQueMudam()
{
    auto busca = [](const char *fonte, std::initializer_list<const char *> palavras, bool numera) {
        QStringList ou;
        for (const char *p : palavras)
            ou << QStringLiteral("%1 CONTAINING '%2'").arg(QLatin1String(fonte), QString::fromLatin1(p).replace(QLatin1Char('\''), QLatin1String("''")));
        // NEXT VALUE FOR may be written across lines.
        if (numera)
            ou << QStringLiteral("(%1 CONTAINING 'NEXT' AND %1 CONTAINING 'VALUE')").arg(QLatin1String(fonte));
        return QLatin1Char('(') + ou.join(QLatin1String(" OR ")) + QLatin1Char(')');
    };
    const auto escreve = {"GEN_ID", "INSERT", "UPDATE", "DELETE", "MERGE", "EXECUTE STATEMENT"};
    const auto relogio = {"CURRENT_", "LOCALTIME", "'NOW'", "'TODAY'", "'TOMORROW'", "'YESTERDAY'", "RAND",
                          "GEN_UUID", "RDB$GET_CONTEXT"};
    // A package's functions and procedures are named through the package
    // (PACOTE.FUNCAO): the package stands for them all, its body searched
    // whole; what reads one of them depends on the package (18 its
    // header, 19 its body), but a view keeps no such dependency: its
    // source says it.
    return QStringLiteral("SELECT TRIM(RDB$DEPENDENT_NAME), IIF(RDB$DEPENDED_ON_TYPE = 14, -1, 0), "
                          "TRIM(COALESCE(RDB$PACKAGE_NAME, RDB$DEPENDED_ON_NAME)) FROM RDB$DEPENDENCIES "
                          "WHERE RDB$DEPENDENT_TYPE IN (1, 5, 15, 18, 19) "
                          "AND RDB$DEPENDED_ON_TYPE IN (0, 1, 5, 14, 15, 18, 19) "
                          "UNION ALL SELECT TRIM(C.RDB$RELATION_NAME), IIF(D.RDB$DEPENDED_ON_TYPE = 14, -1, 0), "
                          "TRIM(COALESCE(D.RDB$PACKAGE_NAME, D.RDB$DEPENDED_ON_NAME)) FROM RDB$DEPENDENCIES D "
                          "JOIN RDB$RELATION_FIELDS C ON C.RDB$FIELD_SOURCE = D.RDB$DEPENDENT_NAME "
                          "WHERE D.RDB$DEPENDENT_TYPE = 3 AND D.RDB$DEPENDED_ON_TYPE IN (0, 1, 5, 14, 15, 18, 19) "
                          "UNION ALL SELECT TRIM(RDB$RELATION_NAME), IIF(%1, -1, -2), '' FROM RDB$RELATIONS "
                          "WHERE RDB$VIEW_BLR IS NOT NULL AND (%1 OR %5) "
                          "UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME), IIF(%2, -1, -2), '' FROM RDB$PROCEDURES "
                          "WHERE RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                          "AND (%2 OR %6 OR RDB$PROCEDURE_SOURCE IS NULL) "
                          "UNION ALL SELECT TRIM(RDB$FUNCTION_NAME), IIF(%3, -1, -2), '' FROM RDB$FUNCTIONS "
                          "WHERE RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                          "AND (%3 OR %7 OR RDB$FUNCTION_SOURCE IS NULL) "
                          "UNION ALL SELECT TRIM(RDB$PACKAGE_NAME), IIF(%4, -1, -2), '' FROM RDB$PACKAGES "
                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND (%4 OR %8) "
                          "UNION ALL SELECT TRIM(C.RDB$RELATION_NAME), -2, '' FROM RDB$RELATION_FIELDS C "
                          "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = C.RDB$FIELD_SOURCE "
                          "WHERE F.RDB$COMPUTED_BLR IS NOT NULL AND %9 "
                          "UNION ALL SELECT TRIM(V.RDB$RELATION_NAME), 0, TRIM(P.RDB$PACKAGE_NAME) "
                          "FROM RDB$RELATIONS V JOIN RDB$PACKAGES P "
                          "ON V.RDB$VIEW_SOURCE CONTAINING TRIM(P.RDB$PACKAGE_NAME) WHERE V.RDB$VIEW_BLR IS NOT NULL")
        .arg(busca("RDB$VIEW_SOURCE", {"GEN_ID"}, true), busca("RDB$PROCEDURE_SOURCE", escreve, true),
             busca("RDB$FUNCTION_SOURCE", escreve, true), busca("RDB$PACKAGE_BODY_SOURCE", escreve, true),
             busca("RDB$VIEW_SOURCE", relogio, false), busca("RDB$PROCEDURE_SOURCE", relogio, false),
             busca("RDB$FUNCTION_SOURCE", relogio, false), busca("RDB$PACKAGE_BODY_SOURCE", relogio, false),
             busca("F.RDB$COMPUTED_SOURCE", relogio, false));
}

std::shared_ptr<QueMudam> leQueMudam(unsigned int banco, unsigned int transacao)
{
    auto r = std::make_shared<QueMudam>();
    r->estrutura = gEstrutura.load();
    r->lidoEm = agoraMs();
    LeituraDireta l(banco, transacao);
    QList<DbInternal::ColumnInfo> colunas;
    static const QString texto = textoQueMudam();
    if (!l.prepara(texto, &colunas) || !l.executa({}))
        return nullptr;
    QHash<QString, QStringList> leitores; // of each object, those that read it
    QStringList mudam;
    QStringList variam;
    while (l.proxima()) {
        const int marca = l.valor(1).toInt();
        if (marca == -1)
            mudam << l.valor(0).toString();
        else if (marca == -2)
            variam << l.valor(0).toString();
        else
            leitores[l.valor(2).toString()] << l.valor(0).toString();
    }
    if (l.falhou())
        return nullptr;
    // And whatever reads one of them, however far removed.
    const auto fecha = [&](QStringList pendentes, QSet<QString> *nomes) {
        while (!pendentes.isEmpty()) {
            const QString nome = pendentes.takeLast();
            if (!nomes->contains(nome)) {
                nomes->insert(nome);
                pendentes += leitores.value(nome);
            }
        }
    };
    fecha(mudam, &r->nomes);
    fecha(variam, &r->variam);
    return r;
}

// Whether sql names one of nomes: its names outside literals and comments,
// unquoted ones in capitals, as the engine keeps them.
bool nomeia(const QString &sql, const QSet<QString> &nomes)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype fim = sql.indexOf(c, i + 1);
            if (fim < 0)
                return false;
            if (c == QLatin1Char('"') && nomes.contains(sql.mid(i + 1, fim - i - 1)))
                return true;
            i = fim + 1;
        } else if (const qsizetype depois = aposComentario(sql, i); depois > i) {
            i = depois;
        } else if (c.isLetter()) {
            qsizetype fim = i + 1;
            while (fim < n && (sql.at(fim).isLetterOrNumber() || sql.at(fim) == QLatin1Char('_')
                               || sql.at(fim) == QLatin1Char('$')))
                ++fim;
            if (nomes.contains(sql.mid(i, fim - i).toUpper()))
                return true;
            i = fim;
        } else if (c.isDigit()) {
            // A number, or a name's tail after a digit: never a name.
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == QLatin1Char('_')))
                ++i;
        } else {
            ++i;
        }
    }
    return false;
}

} // namespace

LeiturasQueMudam::Efeito LeiturasQueMudam::efeito(const QString &chave, unsigned int banco, unsigned int transacao,
                                                  const QString &sql)
{
    std::shared_ptr<QueMudam> conhecidos;
    {
        std::lock_guard<std::mutex> lock(gQueMudamMutex);
        conhecidos = gQueMudam.value(chave);
        if (conhecidos && conhecidos->estrutura == gEstrutura.load() && agoraMs() - conhecidos->lidoEm <= kVidaMs) {
            const auto resposta = conhecidos->respostas.constFind(sql);
            if (resposta != conhecidos->respostas.cend())
                return *resposta;
        } else {
            conhecidos.reset();
        }
    }
    if (!conhecidos) {
        // Read with the lock released: another thread's reads go on meanwhile.
        conhecidos = leQueMudam(banco, transacao);
        if (!conhecidos)
            return Nada;
    }
    const Efeito efeito = nomeia(sql, conhecidos->nomes) ? Muda : nomeia(sql, conhecidos->variam) ? Varia : Nada;
    std::lock_guard<std::mutex> lock(gQueMudamMutex);
    auto &guardados = gQueMudam[chave];
    if (!guardados || guardados->lidoEm < conhecidos->lidoEm)
        guardados = conhecidos;
    // Texts that hold their values grow the answers without end: start over.
    if (guardados->respostas.size() >= 4096)
        guardados->respostas.clear();
    guardados->respostas.insert(sql, efeito);
    return efeito;
}
