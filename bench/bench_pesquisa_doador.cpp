// The donor and donation search of the reception against the same statement
// run bare, on a database made by zelbo_gendata (1 M donors at scale 1):
//
//   bench_pesquisa_doador --db PATH [--runs R] [--paint]
//
// For each key (registration number, screening number, name prefix, birth
// date) it times the dialog's whole path (statement built, rows read into
// the record set, every cell of the grid asked for its text as the view
// does when it paints; with --paint the grid is also painted into an image,
// a fixed cost of a few milliseconds) and a forward-only QSqlQuery reading every value of the same
// statement with the same bound values; it prints the median CPU times of R
// runs and their ratio (the goal is at most 2).

#include "bench/BancosDeBench.h"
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

using BancosDeBench::cpuUs;
using BancosDeBench::mediana;

const QString doadores = QStringLiteral(
    "SELECT DOADOR.CODIGO, DOADOR.NOME AS \"Nome do Doador\", DOADOR.NASCIMENTO AS \"Nascimento\", "
    "DOADOR.CODIGO_NR || '.' || DOADOR.CODIGO_ANO AS \"Registro\" FROM DOADOR INNER JOIN CIDADE ON "
    "CIDADE.CODIGO=DOADOR.NATURALIDADE ORDER BY DOADOR.NOME, DOADOR.NASCIMENTO, DOADOR.MAE ");
const QString extras = QStringLiteral(" DOADOR.MAE AS \"Nome da mãe\", DOADOR.PAI AS \"Nome do Pai\", "
                                      "CIDADE.NOME AS \"Naturalidade\", DOADOR.SEXO AS \"Sexo\" ");
const QString doacoes = QStringLiteral(
    "SELECT DOACAO.CODIGO, DOADOR.NOME AS \"Nome do Doador\", DOADOR.NASCIMENTO AS \"Nascimento\", "
    "DOACAO.NUMERO AS \"Nr. Triagem\", DOACAO.DATA AS \"Data Doação\" FROM DOACAO INNER JOIN CAUSA_REJEICAO ON "
    "CAUSA_REJEICAO.CODIGO=DOACAO.CAUSA_REJEICAO INNER JOIN DOADOR ON DOACAO.DOADOR=DOADOR.CODIGO ORDER BY "
    "DOADOR.NOME, DOACAO.DATA DESC");
const QString extrasDoacao =
    QStringLiteral("DOACAO.FASE AS \"Situação\", CAUSA_REJEICAO.DESCRICAO AS \"Causa de Rejeição\"");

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

    const QList<Caso> casos = {
        {"registration", doadores, extras, [&](frmSearchDoadorDoacao &d) { d.txtRegistro->setText(registro); }},
        {"screening number", doacoes, extrasDoacao, [&](frmSearchDoadorDoacao &d) { d.txtTriagem->setText(triagem); }},
        {"name prefix", doadores, extras, [&](frmSearchDoadorDoacao &d) { d.txtNome->setText(prefixo); }},
        {"birth date", doadores, extras, [&](frmSearchDoadorDoacao &d) { d.mskDataNascimento->setText(nascimento); }},
    };

    std::printf("%-18s %6s %12s %12s %12s %7s\n", "key", "rows", "dialog ms", "of it read", "bare ms", "ratio");
    for (const Caso &caso : casos) {
        QList<qint64> dialogo, leitura, nu;
        int linhas = 0;
        // The first pass is not counted: it loads fonts and prepares caches.
        for (int r = -1; r < runs; ++r) {
            frmSearchDoadorDoacao dlg;
            dlg.resize(900, 500);
            QImage tela(dlg.size(), QImage::Format_RGB32);
            const qint64 t0 = cpuUs();
            dlg.setSQL(caso.base, caso.extras);
            dlg.txtNome->setText(frmSearchDoadorDoacao::Placeholder);
            caso.chave(dlg);
            const qint64 tLeitura0 = cpuUs();
            dlg.Procurar();
            const qint64 tLeitura = cpuUs() - tLeitura0;
            QAbstractItemModel *m = dlg.dgPesquisa->model();
            for (int i = 0; i < m->rowCount(); ++i)
                for (int c = 0; c < m->columnCount(); ++c)
                    m->data(m->index(i, c));
            if (pintar) {
                QPainter pintor(&tela);
                dlg.dgPesquisa->render(&pintor);
            }
            const qint64 tDialogo = cpuUs() - t0;
            linhas = m->rowCount();

            const qint64 t1 = cpuUs();
            QSqlQuery q(con->database());
            q.setForwardOnly(true);
            q.prepare(dlg.sqlUltimo());
            for (const QVariant &v : dlg.sqlWhereParams())
                q.addBindValue(v);
            q.exec();
            const int colunas = q.record().count();
            int nuas = 0;
            while (q.next()) {
                ++nuas;
                for (int c = 0; c < colunas; ++c)
                    q.value(c);
            }
            // Both sides read the same rows, some: else nothing comparable
            // was timed.
            if (linhas == 0 || nuas != linhas) {
                std::fprintf(stderr, "%s: the dialog showed %d rows, the statement read %d\n", caso.nome, linhas, nuas);
                return 1;
            }
            if (r >= 0) {
                dialogo << tDialogo;
                leitura << tLeitura;
                nu << cpuUs() - t1;
            }
        }
        const double a = mediana(dialogo) / 1000.0;
        const double b = mediana(nu) / 1000.0;
        std::printf("%-18s %6d %12.2f %12.2f %12.2f %7.2f\n", caso.nome, linhas, a, mediana(leitura) / 1000.0, b,
                    b > 0 ? a / b : 0.0);
    }
    gConexao = nullptr;
    return 0;
}
