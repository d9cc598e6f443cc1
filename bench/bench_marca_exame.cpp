// An exam's mark "Resultado positivo/alterado bloqueia a emissão" taken off
// and put back, on a database whose serology results zelbo_gendata (or a
// site) wrote:
//   bench_marca_exame --db FILE [--exame 4] [--n 3]
//
// Each round changes the mark twice, so that the database ends as it began,
// each change with its commit in a transaction of its own, as the exam
// register writes it; it prints each change's wall and CPU time (the
// embedded engine runs in this process), the components of the donations
// whose result of the exam is other than "NEG" or "NOR" (those the change
// judges again) and how many entered or left the kept stock, then the
// medians. It stops with an error when the exam has no such result (the
// change would judge nothing), when a change did not store the mark, or
// when a round did not leave the kept stock as it found it.
#include "bench/BancosDeBench.h"
#include "platform/db/DbConnection.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

using BancosDeBench::Tempo;

struct Mudanca
{
    Tempo tempo;
    int estoque = 0; ///< components that entered (+) or left (-) the kept stock
};

bool falha(DbConnection &db, const char *onde)
{
    std::fprintf(stderr, "%s: %s\n", onde, qPrintable(db.lastError()));
    return false;
}

/** Sets the exam's mark in a transaction of its own and commits. */
bool muda(DbConnection &db, int exame, int marca, Mudanca *m)
{
    const QString soma = QStringLiteral("SELECT COALESCE(SUM(N), 0) FROM ESTOQUE_MUDANCA");
    bool ok = true;
    m->tempo = BancosDeBench::cronometra([&] {
        ok = db.BeginTrans();
        const int antes = ok ? db.scalar(soma, {}, &ok).toInt() : 0;
        int linhas = 0;
        ok = ok && db.Execute(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=? WHERE CODIGO=?"), {marca, exame},
                              &linhas);
        if (ok && linhas != 1) {
            std::fprintf(stderr, "the exam %d was not found\n", exame);
            ok = false;
        }
        if (ok)
            m->estoque = db.scalar(soma, {}, &ok).toInt() - antes;
        ok = ok && db.CommitTrans();
    });
    if (!ok) {
        if (db.inTransaction())
            db.RollbackTrans();
        return falha(db, "the mark's change");
    }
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
        return BancosDeBench::uso("uso: bench_marca_exame --db ARQUIVO [--exame 4] [--n 3]\n");
    const int exame = args.inteiro(QStringLiteral("--exame"), 4);
    const int n = args.inteiro(QStringLiteral("--n"), 3);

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
                != 0
            ? 1
            : 0;
    if (!ok) {
        falha(db, "the exam");
        return 1;
    }
    const QString nome =
        db.scalar(QStringLiteral("SELECT TRIM(DESCRICAO) FROM EXAME WHERE CODIGO=?"), {exame}).toString();
    const int resultados =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE EXAME=?"), {exame}).toInt();
    const int foraDeNegativo = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE EXAME=? AND "
                                                        "UPPER(TRIM(RESULTADO)) NOT IN ('NEG', 'NOR')"),
                                         {exame})
                                   .toInt();
    const int componentes = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE SR INNER JOIN "
                                                     "BOLSA_ESTOQUE BE ON BE.DOACAO=SR.DOACAO WHERE SR.EXAME=? AND "
                                                     "UPPER(TRIM(SR.RESULTADO)) NOT IN ('NEG', 'NOR')"),
                                      {exame})
                                .toInt();
    std::printf("exame %d (%s): %d resultados, %d fora de NEG/NOR, %d componentes julgados a cada mudança\n", exame,
                qPrintable(nome), resultados, foraDeNegativo, componentes);
    if (componentes <= 0) {
        std::fprintf(stderr, "the exam has no component of a result other than NEG or NOR: nothing to judge\n");
        return 1;
    }
    db.endReadTransaction();

    const char *const nomes[2] = {marcaInicial ? "desmarca" : "marca", marcaInicial ? "marca" : "desmarca"};
    QList<qint64> paredes[2], cpus[2];
    for (int r = 1; r <= n; ++r) {
        Mudanca ida, volta;
        if (!muda(db, exame, 1 - marcaInicial, &ida) || !muda(db, exame, marcaInicial, &volta))
            return 1;
        if (ida.estoque + volta.estoque != 0) {
            std::fprintf(stderr, "round %d: the kept stock changed by %d and %d\n", r, ida.estoque, volta.estoque);
            return 1;
        }
        const Mudanca *m[2] = {&ida, &volta};
        for (int i = 0; i < 2; ++i) {
            std::printf("rodada %d %-8s parede %6s ms  cpu %6s ms  estoque %+d\n", r, nomes[i],
                        qPrintable(ms(m[i]->tempo.parede)), qPrintable(ms(m[i]->tempo.cpu)), m[i]->estoque);
            paredes[i] << m[i]->tempo.parede;
            cpus[i] << m[i]->tempo.cpu;
        }
        std::fflush(stdout);
    }
    for (int i = 0; i < 2; ++i)
        std::printf("mediana %-8s parede %6s ms  cpu %6s ms\n", nomes[i],
                    qPrintable(ms(BancosDeBench::mediana(paredes[i]))), qPrintable(ms(BancosDeBench::mediana(cpus[i]))));
    return 0;
}
