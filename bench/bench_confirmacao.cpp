// The awaiting list of the transfer confirmation at the blood bank and at an
// agency against the same statement run bare, on a database made by
// zelbo_gendata:
//
//   bench_confirmacao --db PATH [--runs R]
//
// The window's path: the list dialog reads the statement and fills its grid,
// every cell asked for its text. The bare side reads every value of the same
// statement forward through the client library, in the run's transaction.
// The blood bank's own number is the bank that most unconfirmed rows are
// addressed to, the agency the one with most. The synthetic data confirms
// every transfer: inside a transaction that is rolled back at the end, a
// quarter of the transfer rows are made unconfirmed, half of the transfers
// are addressed to a blood bank and half to another agency, and an agency
// unit is set up.
// Prints the median CPU times of R runs and their ratio (the goal is at most 2).

#include "bench/BancosDeBench.h"
#include "controls/axgrid.h"
#include "controls/frmListagem.h"
#include "movements/frmBolConfirmacao.h"
#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "platform/db/LeituraDireta.h"
#include "session/Conexao.h"
#include "session/IniKeys.h"
#include "session/RunState.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <time.h>

namespace {

using BancosDeBench::cpuUs;
using BancosDeBench::mediana;

int nu(DbConnection &con, const QString &sql)
{
    // In the run's own transaction, whose set-up the list sees too (a query
    // of the driver's would run apart from it and see none of it).
    const std::unique_ptr<LeituraDireta> c = con.comandoNaTransacao();
    QList<DbInternal::ColumnInfo> colunas;
    if (!c || !c->prepara(sql, &colunas) || !c->executa({}))
        return 0;
    int linhas = 0;
    while (c->proxima()) {
        ++linhas;
        for (int i = 0; i < colunas.size(); ++i)
            c->valor(i);
    }
    return linhas;
}

/** The list's figures; false, after printing why, when either side read no
 *  row or they read different rows. */
bool mede(const char *nome, DbConnection &con, int runs)
{
    frmBolConfirmacao janela;
    const QString sql = janela.sqlAguardando();
    QList<qint64> caminho, bare;
    int linhas = 0, nuas = 0;
    for (int i = -1; i < runs; ++i) {
        frmListagem dlg;
        const qint64 t0 = cpuUs();
        dlg.sql = sql;
        dlg.Atualiza();
        axgrid *g = dlg.grdLista1;
        for (int r = 1; r <= g->rows(); ++r)
            for (int c = 0; c <= g->Cols(); ++c)
                g->TextMatrix(r, c);
        const qint64 t = cpuUs() - t0;
        linhas = g->rows();
        const qint64 t1 = cpuUs();
        nuas = nu(con, sql);
        if (i >= 0) {
            caminho << t;
            bare << cpuUs() - t1;
        }
    }
    if (linhas == 0 || linhas != nuas) {
        std::fprintf(stderr, "%s: the list showed %d rows, the statement read %d\n", nome, linhas, nuas);
        return false;
    }
    const double a = mediana(caminho) / 1000.0;
    const double b = mediana(bare) / 1000.0;
    std::printf("%-14s %6d %12.2f %12.2f %7.2f\n", nome, linhas, a, b, b > 0 ? a / b : 0.0);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    BancosDeBench::Aplicacao app(argc, argv);
    const BancosDeBench::Argumentos args(app.arguments());
    const int runs = args.inteiro(QStringLiteral("--runs"), 7);
    QTemporaryDir ini;
    Conexao global;
    global.parSist().setPathConf(ini.path());
    global.parSist().setArqConf(QStringLiteral("Zelbo.ini"));
    if (const int saida = BancosDeBench::abreBancoDaLinha(args, global, "usage: bench_confirmacao --db DATABASE [--runs R]\n");
        saida != 0)
        return saida;
    DbConnection &con = *global.Ativa();
    con.BeginTrans();
    if (con.scalar(QStringLiteral("SELECT COUNT(*) FROM BANCO_SANGUE")).toInt() == 0)
        con.Execute(QStringLiteral("INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (42, 'PROPRIO')"));
    const int banco = con.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM BANCO_SANGUE ORDER BY CODIGO")).toInt();
    const QString transferencias = QStringLiteral(
        "SELECT CODIGO FROM BOLSA_MOVIMENTO WHERE DESTINO IN (SELECT CODIGO FROM DESTINO WHERE CODIGO_SHT IN "
        "('02','06'))");
    con.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET CONFIRMADO=0 WHERE MOD(CODIGO,4)=0 AND "
                               "BOLSA_MOVIMENTO IN (")
                + transferencias + QLatin1Char(')'));
    con.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET BANCO_SANGUE=? WHERE MOD(CODIGO,2)=0 AND CODIGO IN (")
                    + transferencias + QLatin1Char(')'),
                {banco});
    // The other half goes to an agency other than the bank's own (agency 1).
    if (con.scalar(QStringLiteral("SELECT COUNT(*) FROM AGENCIA WHERE CODIGO>1")).toInt() == 0)
        con.Execute(QStringLiteral("INSERT INTO AGENCIA (CODIGO, NOME) VALUES (9001, 'AGENCIA')"));
    con.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO SET AGENCIA=(SELECT MIN(CODIGO) FROM AGENCIA WHERE CODIGO>1) "
                               "WHERE MOD(CODIGO,2)=1 AND CODIGO IN (")
                + transferencias + QLatin1Char(')'));
    // Agency 1 is the blood bank itself.
    const auto maisFrequente = [&](const char *coluna, int acimaDe) {
        return con
            .scalar(QStringLiteral("SELECT FIRST 1 BM.%1 FROM BOLSA_MOVIMENTO BM JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE X ON "
                                   "X.BOLSA_MOVIMENTO=BM.CODIGO WHERE X.CONFIRMADO=0 AND BM.%1>%2 GROUP BY "
                                   "BM.%1 ORDER BY COUNT(*) DESC")
                        .arg(QLatin1String(coluna))
                        .arg(acimaDe))
            .toInt();
    };
    IniFile::setValue(global.parSist().fileName(), IniKeys::SHT, IniKeys::CodigoBancoSHT,
                      QString::number(maisFrequente("BANCO_SANGUE", 0)));
    std::printf("%-14s %6s %12s %12s %7s\n", "case", "rows", "window ms", "bare ms", "ratio");
    gUnidade = 1;
    if (!mede("blood bank", con, runs)) {
        con.RollbackTrans();
        return 1;
    }
    const int agencia = maisFrequente("AGENCIA", 1);
    con.Execute(QStringLiteral("INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, AGENCIA) VALUES (32001, 32001, ?)"),
                {agencia > 1 ? agencia : 2});
    gUnidade = 32001;
    const bool mediu = mede("agency", con, runs);
    con.RollbackTrans();
    if (!mediu)
        return 1;
    gConexao = nullptr;
    return 0;
}
