// Component status, release status and stock view against the same SQL run
// bare, on a database made by zelbo_gendata:
//   bench_status --db FILE [--n 10000] [--seed 1]
#include "release/ConsultaBolsa.h"
#include "release/Liberacao.h"
#include "release/clsBolsa.h"
#include "release/frmEstoque.h"

#include "session/Mensagens.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace {

double medir(const std::function<void()> &f)
{
    // Once unmeasured, so both sides find the same pages in the cache.
    f();
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

void linha(const char *nome, double classe, double nua, int n)
{
    std::printf("%-28s %8d  %9.3f s  bare %9.3f s  ratio %5.2f\n", nome, n, classe, nua, nua > 0 ? classe / nua : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString db;
    int n = 10000;
    quint32 seed = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == QLatin1String("--n") && i + 1 < args.size())
            n = args[++i].toInt();
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt();
    }
    if (db.isEmpty()) {
        std::fprintf(stderr, "usage: bench_status --db FILE [--n 10000] [--seed 1]\n");
        return 2;
    }
    DbConnection con;
    DbConnectParams p;
    p.path = db;
    if (!con.open(p)) {
        std::fprintf(stderr, "%s\n", qPrintable(con.lastError()));
        return 1;
    }
    Mensagens::setHook([](QMessageBox::Icon, const QString &, const QString &, QMessageBox::StandardButtons) {
        return QMessageBox::Ok;
    });

    const int maxCodigo = con.scalar(QStringLiteral("SELECT MAX(CODIGO) FROM BOLSA_ESTOQUE")).toInt();
    const int maxDoacao = con.scalar(QStringLiteral("SELECT MAX(CODIGO) FROM DOACAO")).toInt();
    QRandomGenerator rng(seed);
    QStringList codigos, etiquetas;
    for (int i = 0; i < n; ++i)
        codigos << QString::number(1 + rng.bounded(maxCodigo));
    while (etiquetas.size() < n) {
        const QVariant e = con.scalar(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"),
                                      {1 + int(rng.bounded(maxDoacao))});
        if (!e.isNull())
            etiquetas << e.toString();
    }
    std::printf("database %s: %d components, %d donations\n", qPrintable(db), maxCodigo, maxDoacao);

    const QString porEtiqueta = QStringLiteral(
        "SELECT BE.CODIGO, D.CATEGORIA FROM BOLSA_ESTOQUE BE "
        "INNER JOIN (DOACAO D INNER JOIN COLETA ON COLETA.DOACAO=D.CODIGO) ON D.CODIGO=BE.DOACAO "
        "WHERE COLETA.ETIQUETA_BOLSA=? UNION SELECT BE.CODIGO, 'Voluntário' AS CATEGORIA FROM BOLSA_ESTOQUE BE "
        "INNER JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE BEM.ETIQUETA_BOLSA=? ORDER BY 1");
    const QString componente = ConsultaBolsa::componente();

    // MatchConsulta by label: the label query, then each component's query.
    double nua = medir([&] {
        for (const QString &e : etiquetas) {
            RecordsetPtr rs = con.openRecordset(porEtiqueta, {e, e});
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                con.openRecordset(componente, {rs->value(0), rs->value(0)});
        }
    });
    double classe = medir([&] {
        for (const QString &e : etiquetas) {
            clsBolsa b(&con);
            b.MatchConsulta(e);
        }
    });
    linha("MatchConsulta (label)", classe, nua, n);

    const QString porCodigo = QStringLiteral(
        "SELECT BE.CODIGO, COALESCE(D.CATEGORIA, 'Voluntário') AS CATEGORIA FROM BOLSA_ESTOQUE BE "
        "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO WHERE BE.CODIGO=?");
    nua = medir([&] {
        for (const QString &c : codigos) {
            con.openRecordset(porCodigo, {c.toInt()});
            con.openRecordset(componente, {c.toInt(), c.toInt()});
        }
    });
    classe = medir([&] {
        for (const QString &c : codigos) {
            clsBolsa b(&con);
            b.MatchConsulta(c);
        }
    });
    linha("MatchConsulta (code)", classe, nua, n);

    nua = medir([&] {
        for (const QString &c : codigos)
            con.openRecordset(componente, {c.toInt(), c.toInt()});
    });
    classe = medir([&] {
        for (const QString &c : codigos) {
            clsBolsa b(&con);
            b.MatchTransfusao(QStringLiteral("01/01/2030"), c, 0);
        }
    });
    linha("MatchTransfusao", classe, nua, n);
    nua = medir([&] {
        for (const QString &c : codigos)
            con.openRecordset(componente, {c.toInt(), c.toInt()});
    });
    linha("MatchTransfusao (bare again)", classe, nua, n);

    const QString liberacao = ConsultaBolsa::componentesPropriosComUltimoMovimento(false);
    nua = medir([&] {
        for (const QString &c : codigos)
            con.openRecordset(liberacao, {c.toInt()});
    });
    classe = medir([&] {
        for (const QString &c : codigos) {
            Liberacao l(&con);
            l.Processa(c);
        }
    });
    linha("Liberacao::Processa", classe, nua, n);

    const QVariantList datas = ConsultaBolsa::valoresEmEstoque();
    nua = medir([&] {
        con.openRecordset(QStringLiteral("SELECT CODIGO, DESCRICAO FROM COMPONENTE_SANGUINEO ORDER BY CODIGO"));
        con.openRecordset(frmEstoque::sqlTabela(), datas);
    });
    classe = medir([&] {
        frmEstoque w(nullptr, &con);
        w.TipoVisual = false;
        w.AtualizaEstoque();
    });
    linha("stock table view", classe, nua, 1);

    QDate inicio, fim;
    frmEstoque::Periodo(RegraBolsa::hoje(), &inicio, &fim);
    nua = medir([&] { con.openRecordset(frmEstoque::sqlVisual(), datas + QVariantList{inicio, fim}); });
    classe = medir([&] {
        frmEstoque w(nullptr, &con);
        w.TipoVisual = true;
        w.AtualizaEstoque();
    });
    linha("stock visual view", classe, nua, 1);
    return 0;
}
