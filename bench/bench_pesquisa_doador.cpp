// The donor and donation search of the reception against the same statement
// run bare, on a database made by zelbo_gendata (1 M donors at scale 1):
//
//   bench_pesquisa_doador --db PATH [--runs R] [--paint]
//
// For each key (registration number, screening number, name prefix, a first
// name alone, two letters, birth date) it times the dialog's whole path with the reception's own search
// statements (statement built, rows read into the record set, every cell of
// the grid asked for its text as the view does when it paints; with --paint
// the grid is also painted into an image, a fixed cost of a few
// milliseconds) and a forward-only QSqlQuery reading every value of the same
// statement with the same bound values. Each run is a user's action of its
// own, in a read snapshot of its own: a run for which the engine read no
// record (given rows kept from an earlier read) stops with an error. Prints
// the median wall and CPU times of R runs and their ratios (the goal is at
// most 2; for a first name alone and for two letters, which match tens of
// thousands of donors at scale 1, under 100 ms and at most 1.5).

#include "bench/BancosDeBench.h"
#include "donation/frmDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/RunState.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>

namespace {

using BancosDeBench::cronometra;
using BancosDeBench::mediana;
using BancosDeBench::Tempo;

double razao(qint64 a, qint64 b)
{
    return b > 0 ? double(a) / double(b) : 0.0;
}

/** Ends the run when the engine read no record for a side's timed run. */
void leu(qint64 lidos, const char *caso, const char *lado)
{
    if (lidos > 0)
        return;
    std::fprintf(stderr, "%s: the engine read no record for the %s side's run\n", caso, lado);
    std::exit(1);
}

struct Caso
{
    const char *nome;
    QString base;
    QString extras;
    std::function<void(frmSearchDoadorDoacao &)> chave;
};

} // namespace

int main(int argc, char **argv)
{
    BancosDeBench::Aplicacao app(argc, argv);
    const BancosDeBench::Argumentos args(app.arguments(), {QStringLiteral("--paint")});
    const int runs = args.inteiro(QStringLiteral("--runs"), 7);
    const bool pintar = args.chave(QStringLiteral("--paint"));
    Conexao global;
    if (const int saida = BancosDeBench::abreBancoDaLinha(args, global, "usage: bench_pesquisa_doador --db DATABASE [--runs R] [--paint]\n"
                                  "  DATABASE: a main database filled by zelbo_gendata\n"); saida != 0)
        return saida;
    const QString db = args.texto(QStringLiteral("--db"));
    DbConnection *con = global.Ativa();

    // Keys of a real donor and donation of the data set.
    const RecordsetPtr amostra = con->openRecordset(QStringLiteral(
        "SELECT FIRST 1 SKIP 5000 DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO, DOADOR.NASCIMENTO, DOACAO.NUMERO, "
        "SUBSTRING(DOADOR.NOME FROM 1 FOR 9) FROM DOACAO JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR"));
    if (!amostra || amostra->Eof()) {
        std::fprintf(stderr, "no donation in %s\n", qPrintable(db));
        return 1;
    }
    const QString registro = amostra->value(0).toString() + QLatin1Char('.') + amostra->value(1).toString();
    const QString nascimento = amostra->value(2).toDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString triagem = amostra->value(3).toString();
    const QString prefixo = amostra->value(4).toString().trimmed();

    const QString doadores = frmDoacao::SqlDaPesquisaDoador();
    const QString extras = frmDoacao::ExtrasDaPesquisaDoador();
    const QString doacoes = frmDoacao::SqlDaPesquisaDoacao();
    const QString extrasDoacao = frmDoacao::ExtrasDaPesquisaDoacao();
    const QList<Caso> casos = {
        {"registration", doadores, extras, [&](frmSearchDoadorDoacao &d) { d.txtRegistro->setText(registro); }},
        {"screening number", doacoes, extrasDoacao, [&](frmSearchDoadorDoacao &d) { d.txtTriagem->setText(triagem); }},
        {"name prefix", doadores, extras, [&](frmSearchDoadorDoacao &d) { d.txtNome->setText(prefixo); }},
        {"first name", doadores, extras, [&](frmSearchDoadorDoacao &d) { d.txtNome->setText(QStringLiteral("MARCIA")); }},
        {"two letters", doadores, extras, [&](frmSearchDoadorDoacao &d) { d.txtNome->setText(QStringLiteral("MA")); }},
        {"birth date", doadores, extras, [&](frmSearchDoadorDoacao &d) { d.mskDataNascimento->setText(nascimento); }},
    };

    BancosDeBench::LeiturasDoBanco leituras;
    if (!leituras.abre(*con))
        return 1;
    std::printf("%-18s %6s %10s %10s %10s %10s %10s %7s %7s\n", "key", "rows", "dialog ms", "cpu ms", "of it read",
                "bare ms", "cpu ms", "ratio", "cpu");
    for (const Caso &caso : casos) {
        QList<qint64> dialogo, dialogoCpu, leitura, nu, nuCpu;
        int linhas = 0;
        // The first pass is not counted: it loads fonts and prepares caches.
        for (int r = -1; r < runs; ++r) {
            frmSearchDoadorDoacao dlg;
            dlg.resize(900, 500);
            QImage tela(dlg.size(), QImage::Format_RGB32);
            BancosDeBench::fimDaAcao(*con);
            qint64 lidos = leituras.lidos();
            Tempo procura;
            const Tempo t = cronometra([&] {
                dlg.setSQL(caso.base, caso.extras);
                // As the reception asks for its donors' search.
                if (caso.base == doadores)
                    dlg.setOrdemSemNome(frmSearchDoadorDoacao::OrdemDoadoresSemNome);
                dlg.txtNome->setText(frmSearchDoadorDoacao::Placeholder);
                caso.chave(dlg);
                procura = cronometra([&] { dlg.Procurar(); });
                QAbstractItemModel *m = dlg.dgPesquisa->model();
                for (int i = 0; i < m->rowCount(); ++i)
                    for (int c = 0; c < m->columnCount(); ++c)
                        m->data(m->index(i, c));
                if (pintar) {
                    QPainter pintor(&tela);
                    dlg.dgPesquisa->render(&pintor);
                }
            });
            leu(leituras.lidos() - lidos, caso.nome, "dialog");
            linhas = dlg.dgPesquisa->model()->rowCount();

            BancosDeBench::fimDaAcao(*con);
            lidos = leituras.lidos();
            int nuas = 0;
            const Tempo tNu = cronometra([&] {
                QSqlQuery q(con->database());
                q.setForwardOnly(true);
                q.prepare(dlg.sqlUltimo());
                for (const QVariant &v : dlg.sqlWhereParams())
                    q.addBindValue(v);
                q.exec();
                const int colunas = q.record().count();
                while (q.next()) {
                    ++nuas;
                    for (int c = 0; c < colunas; ++c)
                        q.value(c);
                }
            });
            leu(leituras.lidos() - lidos, caso.nome, "bare");
            // Both sides read the same rows, some: else nothing comparable
            // was timed.
            if (linhas == 0 || nuas != linhas) {
                std::fprintf(stderr, "%s: the dialog showed %d rows, the statement read %d\n", caso.nome, linhas, nuas);
                return 1;
            }
            if (r >= 0) {
                dialogo << t.parede;
                dialogoCpu << t.cpu;
                leitura << procura.parede;
                nu << tNu.parede;
                nuCpu << tNu.cpu;
            }
        }
        const qint64 a = mediana(dialogo), aCpu = mediana(dialogoCpu);
        const qint64 b = mediana(nu), bCpu = mediana(nuCpu);
        std::printf("%-18s %6d %10.2f %10.2f %10.2f %10.2f %10.2f %7.2f %7.2f\n", caso.nome, linhas, a / 1000.0,
                    aCpu / 1000.0, mediana(leitura) / 1000.0, b / 1000.0, bCpu / 1000.0, razao(a, b), razao(aCpu, bCpu));
    }
    gConexao = nullptr;
    return 0;
}
