// An exam's mark "Resultado positivo/alterado bloqueia a emissão" taken off
// and put back, on a database whose serology results zelbo_gendata (or a
// site) wrote:
//   bench_marca_exame --db FILE [--exame 4] [--n 3] [--lote 100]
//
// Each round changes the mark twice in each of two ways, so that the
// database ends as it began: as the exam register makes it (the mark alone,
// then ESTOQUE_EXAME_REAVALIA judging the components a few donations per
// transaction, --lote of them) and as a database tool makes it (the mark and
// every component in one transaction). For each change it prints the wall
// and CPU time (the embedded engine runs in this process), the longest
// transaction that held components locked (another workstation saving one
// of them waits at most that long) and how many components entered (+) or
// left (-) the kept stock; then the medians. It stops with an error when
// the exam has no result other than "NEG" or "NOR" (a change would judge
// nothing), when a change did not store the mark, when the two ways moved a
// different number of components, or when a round did not leave the kept
// stock as it found it.
#include "bench/BancosDeBench.h"
#include "platform/db/DbConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

using BancosDeBench::Tempo;

struct Mudanca
{
    Tempo tempo;
    qint64 maiorTransacao = 0; ///< µs
    int estoque = 0;
};

bool falha(DbConnection &db, const char *onde)
{
    std::fprintf(stderr, "%s: %s\n", onde, qPrintable(db.lastError()));
    if (db.inTransaction())
        db.RollbackTrans();
    return false;
}

int somaDoEstoque(DbConnection &db)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(SUM(N), 0) FROM ESTOQUE_MUDANCA")).toInt();
}

/** One transaction of statements, timed; false after printing why. */
bool transacao(DbConnection &db, const QString &sql, const QVariantList &valores, qint64 *maior)
{
    QElapsedTimer relogio;
    relogio.start();
    if (!db.BeginTrans() || !db.Execute(sql, valores) || !db.CommitTrans())
        return falha(db, qPrintable(sql.left(40)));
    *maior = qMax(*maior, relogio.nsecsElapsed() / 1000);
    return true;
}

bool muda(DbConnection &db, int exame, int marca, int lote, bool emLotes, Mudanca *m)
{
    const int antes = somaDoEstoque(db);
    bool ok = true;
    m->tempo = BancosDeBench::cronometra([&] {
        if (!emLotes) {
            ok = transacao(db, QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=? WHERE CODIGO=?"), {marca, exame},
                           &m->maiorTransacao);
            return;
        }
        qint64 marcaSo = 0;
        ok = transacao(db,
                       QStringLiteral("EXECUTE BLOCK (MARCA SMALLINT = ?, EXAME INTEGER = ?) AS BEGIN "
                                      "RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELBO_MARCA_EM_LOTES', '1'); "
                                      "UPDATE EXAME SET BLOQUEIA_CARTEIRA = :MARCA WHERE CODIGO = :EXAME; END"),
                       {marca, exame}, &marcaSo);
        while (ok && db.scalar(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_EXAME_PENDENTE WHERE EXAME=?"), {exame})
                             .toInt()
                         > 0)
            ok = transacao(db, QStringLiteral("EXECUTE PROCEDURE ESTOQUE_EXAME_REAVALIA(?, ?)"), {exame, lote},
                           &m->maiorTransacao);
    });
    if (!ok)
        return false;
    bool lido = false;
    const int marcaGravada =
        db.scalar(QStringLiteral("SELECT COALESCE(BLOQUEIA_CARTEIRA, 0) FROM EXAME WHERE CODIGO=?"), {exame}, &lido)
            .toInt();
    if (!lido || (marcaGravada != 0) != (marca != 0)) {
        std::fprintf(stderr, "the mark of exam %d was not stored\n", exame);
        return false;
    }
    m->estoque = somaDoEstoque(db) - antes;
    return true;
}

QString ms(qint64 us)
{
    return QString::number(double(us) / 1000.0, 'f', 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BancosDeBench::Argumentos args(app.arguments());
    const QString arquivo = args.texto(QStringLiteral("--db"));
    if (arquivo.isEmpty())
        return BancosDeBench::uso("uso: bench_marca_exame --db ARQUIVO [--exame 4] [--n 3] [--lote 100]\n");
    const int exame = args.inteiro(QStringLiteral("--exame"), 4);
    const int n = args.inteiro(QStringLiteral("--n"), 3);
    const int lote = args.inteiro(QStringLiteral("--lote"), 100);

    DbConnection db;
    DbConnectParams p;
    p.path = arquivo;
    if (!db.open(p)) {
        falha(db, "open");
        return 1;
    }
    bool ok = false;
    const int marcaInicial =
        db.scalar(QStringLiteral("SELECT COALESCE(BLOQUEIA_CARTEIRA, 0) FROM EXAME WHERE CODIGO=?"), {exame}, &ok)
                .toInt()
            != 0;
    if (!ok) {
        falha(db, "the exam");
        return 1;
    }
    const QString nome =
        db.scalar(QStringLiteral("SELECT TRIM(DESCRICAO) FROM EXAME WHERE CODIGO=?"), {exame}).toString();
    const int resultados =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE EXAME=?"), {exame}).toInt();
    const QString outros = QStringLiteral("FROM SOROLOGIA_REAGENTE SR INNER JOIN BOLSA_ESTOQUE BE ON "
                                          "BE.DOACAO=SR.DOACAO WHERE SR.EXAME=? AND UPPER(TRIM(SR.RESULTADO)) "
                                          "NOT IN ('NEG', 'NOR')");
    const int doacoes = db.scalar(QStringLiteral("SELECT COUNT(DISTINCT SR.DOACAO) ") + outros, {exame}).toInt();
    const int componentes = db.scalar(QStringLiteral("SELECT COUNT(*) ") + outros, {exame}).toInt();
    std::printf("exame %d (%s): %d resultados; %d doações com resultado fora de NEG/NOR, %d componentes julgados "
                "a cada mudança; lotes de %d doações\n",
                exame, qPrintable(nome), resultados, doacoes, componentes, lote);
    if (componentes <= 0) {
        std::fprintf(stderr, "the exam has no component of a result other than NEG or NOR: nothing to judge\n");
        return 1;
    }

    const char *const nomes[2] = {marcaInicial ? "desmarca" : "marca", marcaInicial ? "marca" : "desmarca"};
    const char *const modos[2] = {"em lotes", "inteira"};
    QList<qint64> paredes[2][2], cpus[2][2], maiores[2][2];
    for (int r = 1; r <= n; ++r) {
        int movidos[2] = {0, 0};
        for (int modo = 0; modo < 2; ++modo) {
            Mudanca ida, volta;
            if (!muda(db, exame, !marcaInicial, lote, modo == 0, &ida)
                || !muda(db, exame, marcaInicial, lote, modo == 0, &volta))
                return 1;
            if (ida.estoque + volta.estoque != 0) {
                std::fprintf(stderr, "round %d, %s: the kept stock changed by %d and %d\n", r, modos[modo],
                             ida.estoque, volta.estoque);
                return 1;
            }
            movidos[modo] = ida.estoque;
            const Mudanca *m[2] = {&ida, &volta};
            for (int i = 0; i < 2; ++i) {
                std::printf("rodada %d %-8s %-8s parede %6s ms  cpu %6s ms  maior transação %6s ms  estoque %+d\n", r,
                            modos[modo], nomes[i], qPrintable(ms(m[i]->tempo.parede)),
                            qPrintable(ms(m[i]->tempo.cpu)), qPrintable(ms(m[i]->maiorTransacao)), m[i]->estoque);
                paredes[modo][i] << m[i]->tempo.parede;
                cpus[modo][i] << m[i]->tempo.cpu;
                maiores[modo][i] << m[i]->maiorTransacao;
            }
            std::fflush(stdout);
        }
        if (movidos[0] != movidos[1]) {
            std::fprintf(stderr, "round %d: in batches %d components moved, whole %d\n", r, movidos[0], movidos[1]);
            return 1;
        }
    }
    for (int modo = 0; modo < 2; ++modo)
        for (int i = 0; i < 2; ++i)
            std::printf("mediana %-8s %-8s parede %6s ms  cpu %6s ms  maior transação %6s ms\n", modos[modo], nomes[i],
                        qPrintable(ms(BancosDeBench::mediana(paredes[modo][i]))),
                        qPrintable(ms(BancosDeBench::mediana(cpus[modo][i]))),
                        qPrintable(ms(BancosDeBench::mediana(maiores[modo][i]))));
    return 0;
}
