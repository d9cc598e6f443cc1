// Component status, release status and stock view against the same SQL run
// bare, on a database made by zelbo_gendata:
//   bench_status --db FILE [--n 10000] [--seed 1]
//
// The unit is the first whose agency is configured, as at a desk logged in
// there. Both sides do the same reads: the bare side also reads the unit's
// agency wherever the class does. Components looked up for transfusion are
// released ones of the current stock, each judged the day after its
// donation; the release check takes the bank's own components. Each call is
// a user's action of its own, in a read snapshot of its own, timed on its
// own; a row prints the sum of its calls' wall and CPU times on both sides.
// A call the class refuses, a message box, or a side whose calls the engine
// read fewer records for than there were calls (given rows kept from an
// earlier read) stops the run with an error: the figure would time a
// refusal or a memory, not the work the row names.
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
#include <QRandomGenerator>
#include <QStringList>
#include <QTableWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using BancosDeBench::Tempo;

int gCaixas = 0;
QString gUltimaCaixa;

/** Times a side's calls on one connection, each after the end of a user's
 *  action; counts what the engine read for them. */
class Medidor
{
public:
    explicit Medidor(DbConnection &con) : mCon(con) {}
    bool abre() { return mLeituras.abre(mCon); }

    /** All the calls once unmeasured, so both sides find the same pages in
     *  the cache, then measured one by one. */
    Tempo medir(const char *caso, const char *lado, int chamadas, const std::function<void(int)> &chamada)
    {
        for (int i = 0; i < chamadas; ++i) {
            BancosDeBench::fimDaAcao(mCon);
            chamada(i);
        }
        Tempo t;
        const qint64 antes = mLeituras.lidos();
        for (int i = 0; i < chamadas; ++i) {
            BancosDeBench::fimDaAcao(mCon);
            t += BancosDeBench::cronometra([&] { chamada(i); });
        }
        const qint64 lidos = mLeituras.lidos() - antes;
        if (lidos < chamadas) {
            std::fprintf(stderr, "%s, %s side: the engine read %lld records for %d calls\n", caso, lado,
                         static_cast<long long>(lidos), chamadas);
            std::exit(1);
        }
        return t;
    }

private:
    DbConnection &mCon;
    BancosDeBench::LeiturasDoBanco mLeituras;
};

void linha(const char *nome, const Tempo &classe, const Tempo &nua, int n)
{
    std::printf("%-28s %8d %10.3f %10.3f %10.3f %10.3f %7.2f %7.2f\n", nome, n, classe.parede / 1e6, classe.cpu / 1e6,
                nua.parede / 1e6, nua.cpu / 1e6, nua.parede > 0 ? double(classe.parede) / double(nua.parede) : 0.0,
                nua.cpu > 0 ? double(classe.cpu) / double(nua.cpu) : 0.0);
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

/** Ends the run when the bare side's read failed or found nothing. */
RecordsetPtr comLinhas(DbConnection &con, const RecordsetPtr &rs, const char *caso, const QVariant &chave)
{
    if (rs && !rs->Eof())
        return rs;
    std::fprintf(stderr, "%s, bare side: %s for %s\n", caso, rs ? "no rows" : qPrintable(con.lastError()),
                 qPrintable(chave.toString()));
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

    Medidor medidor(con);
    if (!medidor.abre())
        return 1;
    std::printf("%-28s %8s %10s %10s %10s %10s %7s %7s\n", "case", "calls", "class s", "cpu s", "bare s", "cpu s",
                "ratio", "cpu");

    const QString porEtiqueta = QStringLiteral(
        "SELECT BE.CODIGO, D.CATEGORIA FROM BOLSA_ESTOQUE BE "
        "INNER JOIN (DOACAO D INNER JOIN COLETA ON COLETA.DOACAO=D.CODIGO) ON D.CODIGO=BE.DOACAO "
        "WHERE COLETA.ETIQUETA_BOLSA=? UNION SELECT BE.CODIGO, 'Voluntário' AS CATEGORIA FROM BOLSA_ESTOQUE BE "
        "INNER JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE BEM.ETIQUETA_BOLSA=? ORDER BY 1");
    const QString componente = ConsultaBolsa::componente();

    // MatchConsulta by label: the unit's agency, the label query, then each
    // component's query.
    const char *caso = "MatchConsulta (label)";
    Tempo nua = medidor.medir(caso, "bare", n, [&](int i) {
        const QString &e = etiquetas.at(i);
        con.scalar(agencia, {int(gUnidade)});
        RecordsetPtr rs = comLinhas(con, con.openRecordset(porEtiqueta, {e, e}), caso, e);
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            comLinhas(con, con.openRecordset(componente, {rs->value(0), rs->value(0)}), caso, rs->value(0));
    });
    Tempo classe = medidor.medir(caso, "class", n, [&](int i) {
        clsBolsa b(&con);
        exige(b.MatchConsulta(etiquetas.at(i)), "MatchConsulta", etiquetas.at(i), b.msgErro());
    });
    linha(caso, classe, nua, n);

    const QString porCodigo = QStringLiteral(
        "SELECT BE.CODIGO, COALESCE(D.CATEGORIA, 'Voluntário') AS CATEGORIA FROM BOLSA_ESTOQUE BE "
        "LEFT JOIN DOACAO D ON D.CODIGO=BE.DOACAO WHERE BE.CODIGO=?");
    caso = "MatchConsulta (code)";
    nua = medidor.medir(caso, "bare", n, [&](int i) {
        const int c = codigos.at(i).toInt();
        con.scalar(agencia, {int(gUnidade)});
        comLinhas(con, con.openRecordset(porCodigo, {c}), caso, c);
        comLinhas(con, con.openRecordset(componente, {c, c}), caso, c);
    });
    classe = medidor.medir(caso, "class", n, [&](int i) {
        clsBolsa b(&con);
        exige(b.MatchConsulta(codigos.at(i)), "MatchConsulta", codigos.at(i), b.msgErro());
    });
    linha(caso, classe, nua, n);

    caso = "MatchTransfusao (released)";
    const int nLiberados = int(liberados.size());
    nua = medidor.medir(caso, "bare", nLiberados, [&](int i) {
        const int c = liberados.at(i).toInt();
        con.scalar(agencia, {int(gUnidade)});
        comLinhas(con, con.openRecordset(componente, {c, c}), caso, c);
    });
    classe = medidor.medir(caso, "class", nLiberados, [&](int i) {
        clsBolsa b(&con);
        exige(b.MatchTransfusao(dias.at(i), liberados.at(i), 0), "MatchTransfusao", liberados.at(i), b.msgErro());
    });
    linha(caso, classe, nua, nLiberados);

    const QString liberacao = ConsultaBolsa::componentesPropriosComUltimoMovimento(false);
    caso = "Liberacao::Processa";
    nua = medidor.medir(caso, "bare", n, [&](int i) {
        const int c = proprios.at(i).toInt();
        con.scalar(agencia, {int(gUnidade)});
        comLinhas(con, con.openRecordset(liberacao, {c}), caso, c);
    });
    classe = medidor.medir(caso, "class", n, [&](int i) {
        Liberacao l(&con);
        exige(l.Processa(proprios.at(i)), "Liberacao::Processa", proprios.at(i), QString());
    });
    linha(caso, classe, nua, n);

    caso = "stock table view";
    nua = medidor.medir(caso, "bare", 1, [&](int) {
        comLinhas(con, con.openRecordset(QStringLiteral("SELECT CODIGO, DESCRICAO FROM COMPONENTE_SANGUINEO ORDER BY CODIGO")),
                  caso, {});
        comLinhas(con,
                  con.openRecordset(frmEstoque::sqlTabela(),
                                    frmEstoque::valoresTabela(RegraBolsa::hoje())),
                  caso, {});
    });
    classe = medidor.medir(caso, "class", 1, [&](int) {
        frmEstoque w(nullptr, &con);
        w.TipoVisual = false;
        w.AtualizaEstoque();
        exige(w.dbgEstoque->rowCount() > 0, caso, QString(), QStringLiteral("no rows"));
    });
    linha(caso, classe, nua, 1);

    caso = "stock visual view";
    nua = medidor.medir(caso, "bare", 1, [&](int) {
        comLinhas(con,
                  con.openRecordset(frmEstoque::sqlVisual(),
                                    frmEstoque::valoresVisual(RegraBolsa::hoje())),
                  caso, {});
    });
    classe = medidor.medir(caso, "class", 1, [&](int) {
        frmEstoque w(nullptr, &con);
        w.TipoVisual = true;
        w.AtualizaEstoque();
        exige(true, caso, QString(), QString());
    });
    linha(caso, classe, nua, 1);
    Mensagens::setHook({});
    return 0;
}
