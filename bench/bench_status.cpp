// Component status, release status and stock view against the same SQL run
// bare, on a database made by zelbo_gendata:
//   bench_status --db FILE [--n 10000] [--seed 1]
//
// The unit is the first whose agency is configured, as at a desk logged in
// there. Both sides do the same reads: the bare side also reads the unit's
// agency wherever the class does. Components looked up for transfusion are
// released ones of the current stock, each judged the day after its
// donation; the release check takes the bank's own components. A call the
// class refuses, or a message box, stops the run with an error: the figure
// would time a refusal, not the work the row names.
#include "release/ConsultaBolsa.h"
#include "release/Liberacao.h"
#include "release/SituacaoBolsa.h"
#include "release/clsBolsa.h"
#include "release/frmEstoque.h"

#include "bench/BancosDeBench.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

int gCaixas = 0;
QString gUltimaCaixa;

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
    std::fflush(stdout);
}

/** Ends the run when the class side refused a call or showed a box. */
void exige(bool feito, const char *caso, const QString &chave, const QString &porque)
{
    if (feito && gCaixas == 0)
        return;
    std::fprintf(stderr, "%s refused %s: %s\n", caso, qPrintable(chave),
                 qPrintable((gCaixas > 0 ? gUltimaCaixa : porque).simplified()));
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    BancosDeBench::Aplicacao app(argc, argv);
    const BancosDeBench::Argumentos args(app.arguments());
    const QString db = args.texto(QStringLiteral("--db"));
    const int n = args.inteiro(QStringLiteral("--n"), 10000);
    const quint32 seed = quint32(args.inteiro(QStringLiteral("--seed"), 1, 0));
    if (db.isEmpty())
        return BancosDeBench::uso("usage: bench_status --db FILE [--n 10000] [--seed 1]\n");
    DbConnection con;
    DbConnectParams p;
    p.path = db;
    if (!con.open(p)) {
        std::fprintf(stderr, "%s\n", qPrintable(con.lastError()));
        return 1;
    }
    Mensagens::setHook([](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons) {
        ++gCaixas;
        gUltimaCaixa = texto;
        return QMessageBox::Ok;
    });

    const QVariant unidade = con.scalar(
        QStringLiteral("SELECT FIRST 1 SISTEMA FROM CONFIGURACAO WHERE AGENCIA IS NOT NULL ORDER BY SISTEMA"));
    if (unidade.isNull()) {
        std::fprintf(stderr, "no unit with its agency configured in %s\n", qPrintable(db));
        return 1;
    }
    gUnidade = qint16(unidade.toInt());
    const QString agencia = QStringLiteral("SELECT AGENCIA FROM CONFIGURACAO WHERE SISTEMA=?");

    const int maxCodigo = con.scalar(QStringLiteral("SELECT MAX(CODIGO) FROM BOLSA_ESTOQUE")).toInt();
    const int maxDoacao = con.scalar(QStringLiteral("SELECT MAX(CODIGO) FROM DOACAO")).toInt();
    QRandomGenerator rng(seed);
    QStringList codigos, proprios, etiquetas;
    for (int i = 0; i < n; ++i)
        codigos << QString::number(1 + rng.bounded(maxCodigo));
    while (proprios.size() < n) {
        const QVariant c = con.scalar(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE CODIGO=? AND DOACAO IS NOT NULL"),
                                      {1 + int(rng.bounded(maxCodigo))});
        if (!c.isNull())
            proprios << c.toString();
    }
    while (etiquetas.size() < n) {
        const QVariant e = con.scalar(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"),
                                      {1 + int(rng.bounded(maxDoacao))});
        if (!e.isNull())
            etiquetas << e.toString();
    }
    // Released components of the current stock that never moved, each with
    // the day after its donation (released and not yet expired then).
    QStringList liberados, dias;
    {
        const RecordsetPtr rs = con.openRecordset(QStringLiteral(
            "SELECT FIRST %1 BE.CODIGO, D.DATA FROM BOLSA_ESTOQUE BE JOIN DOACAO D ON D.CODIGO=BE.DOACAO "
            "JOIN COLETA ON COLETA.DOACAO=BE.DOACAO WHERE D.FASE='Encerrada' AND D.CAUSA_REJEICAO=0 "
            "AND BE.CONFERENCIA1 > 0 AND BE.CONFERENCIA2 > 0 AND NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE X WHERE "
            "X.BOLSA_ESTOQUE=BE.CODIGO) ORDER BY BE.CODIGO DESC").arg(n));
        if (!rs) {
            std::fprintf(stderr, "%s\n", qPrintable(con.lastError()));
            return 1;
        }
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            liberados << rs->value(0).toString();
            dias << rs->value(1).toDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
        }
    }
    if (liberados.isEmpty()) {
        std::fprintf(stderr, "no released component in the stock of %s\n", qPrintable(db));
        return 1;
    }
    std::printf("database %s: unit %d, %d components, %d donations\n", qPrintable(db), int(gUnidade), maxCodigo,
                maxDoacao);

    const QString porEtiqueta = QStringLiteral(
        "SELECT BE.CODIGO, D.CATEGORIA FROM BOLSA_ESTOQUE BE "
        "INNER JOIN (DOACAO D INNER JOIN COLETA ON COLETA.DOACAO=D.CODIGO) ON D.CODIGO=BE.DOACAO "
        "WHERE COLETA.ETIQUETA_BOLSA=? UNION SELECT BE.CODIGO, 'Voluntário' AS CATEGORIA FROM BOLSA_ESTOQUE BE "
        "INNER JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE BEM.ETIQUETA_BOLSA=? ORDER BY 1");
    const QString componente = ConsultaBolsa::componente();

    // MatchConsulta by label: the unit's agency, the label query, then each
    // component's query.
    double nua = medir([&] {
        for (const QString &e : etiquetas) {
            con.scalar(agencia, {int(gUnidade)});
            RecordsetPtr rs = con.openRecordset(porEtiqueta, {e, e});
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                con.openRecordset(componente, {rs->value(0), rs->value(0)});
        }
    });
    double classe = medir([&] {
        for (const QString &e : etiquetas) {
            clsBolsa b(&con);
            exige(b.MatchConsulta(e), "MatchConsulta", e, b.msgErro());
        }
    });
    linha("MatchConsulta (label)", classe, nua, n);

    const QString porCodigo = QStringLiteral(
        "SELECT BE.CODIGO, COALESCE(D.CATEGORIA, 'Voluntário') AS CATEGORIA FROM BOLSA_ESTOQUE BE "
        "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO WHERE BE.CODIGO=?");
    nua = medir([&] {
        for (const QString &c : codigos) {
            con.scalar(agencia, {int(gUnidade)});
            con.openRecordset(porCodigo, {c.toInt()});
            con.openRecordset(componente, {c.toInt(), c.toInt()});
        }
    });
    classe = medir([&] {
        for (const QString &c : codigos) {
            clsBolsa b(&con);
            exige(b.MatchConsulta(c), "MatchConsulta", c, b.msgErro());
        }
    });
    linha("MatchConsulta (code)", classe, nua, n);

    nua = medir([&] {
        for (const QString &c : liberados) {
            con.scalar(agencia, {int(gUnidade)});
            con.openRecordset(componente, {c.toInt(), c.toInt()});
        }
    });
    classe = medir([&] {
        for (qsizetype i = 0; i < liberados.size(); ++i) {
            clsBolsa b(&con);
            exige(b.MatchTransfusao(dias.at(i), liberados.at(i), 0), "MatchTransfusao", liberados.at(i), b.msgErro());
        }
    });
    linha("MatchTransfusao (released)", classe, nua, int(liberados.size()));

    const QString liberacao = ConsultaBolsa::componentesPropriosComUltimoMovimento(false);
    nua = medir([&] {
        for (const QString &c : proprios) {
            con.scalar(agencia, {int(gUnidade)});
            con.openRecordset(liberacao, {c.toInt()});
        }
    });
    classe = medir([&] {
        for (const QString &c : proprios) {
            Liberacao l(&con);
            exige(l.Processa(c), "Liberacao::Processa", c, QString());
        }
    });
    linha("Liberacao::Processa", classe, nua, n);

    nua = medir([&] {
        con.openRecordset(QStringLiteral("SELECT CODIGO, DESCRICAO FROM COMPONENTE_SANGUINEO ORDER BY CODIGO"));
        con.openRecordset(frmEstoque::sqlTabela(), frmEstoque::valoresTabela(RegraBolsa::hoje(), RegraBolsa::dataCorte()));
    });
    classe = medir([&] {
        frmEstoque w(nullptr, &con);
        w.TipoVisual = false;
        w.AtualizaEstoque();
        exige(true, "stock table view", QString(), QString());
    });
    linha("stock table view", classe, nua, 1);

    nua = medir([&] {
        con.openRecordset(frmEstoque::sqlVisual(), frmEstoque::valoresVisual(RegraBolsa::hoje(), RegraBolsa::dataCorte()));
    });
    classe = medir([&] {
        frmEstoque w(nullptr, &con);
        w.TipoVisual = true;
        w.AtualizaEstoque();
        exige(true, "stock visual view", QString(), QString());
    });
    linha("stock visual view", classe, nua, 1);
    Mensagens::setHook({});
    return 0;
}
