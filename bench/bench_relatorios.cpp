// Statistics over one year (plain and monthly) and record books over one
// month, through the windows' path (statement, record set, report data)
// against the same SQL read by a plain forward-only query loop.
//   bench_relatorios --db FILE [--year YYYY] [--month M]
//
// Both sides read the same rows: a statement that fails on either side, a
// window path that reads another count of rows than the loop, or a year (or
// month) without a single row in all stops the run with an error; a
// statement that reads no row of the data is listed without figures.
#include "bench/BancosDeBench.h"
#include "reports/Estatisticas.h"
#include "reports/ExecucaoRelatorio.h"
#include "reports/frmLivro2.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double loopSimples(DbConnection &db, const Consulta &c, int *linhas)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db.database());
    q.setForwardOnly(true);
    q.prepare(c.sql);
    for (const QVariant &v : c.parametros)
        q.addBindValue(v);
    if (!q.exec())
        return -1;
    int n = 0;
    const int cols = q.record().count();
    while (q.next()) {
        for (int i = 0; i < cols; ++i)
            (void)q.value(i);
        ++n;
    }
    *linhas = n;
    return t.nsecsElapsed() / 1e6;
}

double caminhoJanela(DbConnection &db, const Consulta &c, const QString &layout, RecordsetPtr *rs)
{
    QElapsedTimer t;
    t.start();
    QString erro;
    *rs = ExecucaoRelatorio::executa(db, c, &erro);
    if (!*rs) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return -1;
    }
    Report r;
    r.load(layout);
    r.setDataSource(*rs);
    r.prepare();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    BancosDeBench::Aplicacao app(argc, argv);
    QString path;
    int ano = 2020, mes = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i];
        if (a == "--db")
            path = QString::fromLocal8Bit(argv[i + 1]);
        else if (a == "--year")
            ano = QByteArray(argv[i + 1]).toInt();
        else if (a == "--month")
            mes = QByteArray(argv[i + 1]).toInt();
    }
    DbConnection db;
    DbConnectParams p;
    p.path = path;
    if (path.isEmpty() || !db.open(p)) {
        std::fprintf(stderr, "usage: bench_relatorios --db FILE [--year YYYY] [--month M]\n%s\n",
                     qPrintable(db.lastError()));
        return 1;
    }
    std::printf("%-34s %8s %10s %10s %6s\n", "statement", "rows", "loop ms", "window ms", "ratio");
    QString maior;
    RecordsetPtr maiorRs;
    bool falhou = false;
    qint64 linhas = 0;
    const bool sqlApenas = qEnvironmentVariableIsSet("ZELBO_BENCH_SQL");
    auto mede = [&](const QString &nome, const Consulta &c, const QString &layout) {
        if (sqlApenas) {
            // The statements with their values, for the engine's plan.
            QString sql = c.sql;
            for (const QVariant &v : c.parametros)
                sql.replace(sql.indexOf(QLatin1Char('?')), 1,
                            v.typeId() == QMetaType::QDate
                                ? QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'')
                                : v.toString());
            std::printf("%s;\n", qPrintable(sql));
            return;
        }
        int n = 0;
        loopSimples(db, c, &n);   // warm the cache once
        const double base = loopSimples(db, c, &n);
        RecordsetPtr rs;
        const double janela = caminhoJanela(db, c, layout, &rs);
        if (base < 0 || janela < 0 || !rs || rs->RecordCount() != n) {
            std::fprintf(stderr, "%s: the loop read %d rows, the window's path %d%s\n", qPrintable(nome), n,
                         rs ? rs->RecordCount() : -1, base < 0 ? qPrintable(QStringLiteral(" (") + db.lastError() + u')') : "");
            falhou = true;
            return;
        }
        linhas += n;
        // Reading nothing is no figure of either path: shown, not timed.
        if (n == 0)
            std::printf("%-34s %8d %10s %10s %6s  no rows in the data\n", qPrintable(nome), n, "-", "-", "-");
        else
            std::printf("%-34s %8d %10.1f %10.1f %6.2f\n", qPrintable(nome), n, base, janela, janela / qMax(base, 0.001));
        if (rs && (!maiorRs || rs->RecordCount() > maiorRs->RecordCount())) {
            maiorRs = rs;
            maior = layout;
        }
    };
    const QDate de(ano, 1, 1), ate(ano, 12, 31);
    for (const Estatistica *e : Estatisticas::todas())
        for (bool mensal : {false, true}) {
            const QString layout = e->layout.isEmpty() ? QStringLiteral("crpListagem") : e->layout;
            mede(e->modulo.mid(9) + (mensal ? QStringLiteral(" /mes") : QString()),
                 Estatisticas::consulta(*e, mensal, de, ate, 1), layout);
        }
    const QDate mi(ano, mes, 1), mf = mi.addMonths(1).addDays(-1);
    const QList<std::pair<QString, QString>> livros = {
        {QStringLiteral("Coleta"), QStringLiteral("crpLivColeta")},
        {QStringLiteral("Processamento"), QStringLiteral("crpLivProcessamento")},
        {QStringLiteral("Liberacao"), QStringLiteral("crpLivLiberacao")},
        {QStringLiteral("Inutilizado"), QStringLiteral("crpLivInutilizado")},
        {QStringLiteral("Destino de Componente"), QStringLiteral("crpLivDestinoComponente")},
        {QStringLiteral("Transfusão"), QStringLiteral("crpLivTraOvd")},
    };
    for (const auto &[livro, layout] : livros)
        mede(QStringLiteral("livro ") + livro, frmLivro2::MontaSQL(livro, 1, mi, mf), layout);

    if (falhou)
        return 1;
    if (!sqlApenas && linhas == 0) {
        std::fprintf(stderr, "no row in %d (month %d): nothing was measured\n", ano, mes);
        return 1;
    }
    if (maiorRs) {
        QTemporaryDir dir;
        Report r;
        r.load(maior);
        r.setDataSource(maiorRs);
        QElapsedTimer t;
        t.start();
        r.exportPdf(dir.filePath(QStringLiteral("maior.pdf")));
        std::printf("PDF of the largest (%s, %d rows): %.1f ms, %d pages\n", qPrintable(maior),
                    maiorRs->RecordCount(), t.nsecsElapsed() / 1e6, r.pageCount());
    }
    return 0;
}
