// The transfusion window's paths against the same statements run bare, on a
// database made by zelbo_gendata:
//
//   bench_transfusao --db DIR/Zelbo.fdb [--runs R]
//
// Cases: the recipient search of Novo by name prefix and by chart number
// (the dialog's whole path: statement built, rows read, every cell asked for
// its text), with the window's statements and with the first one (every
// recipient's documents joined, then sorted), which must find the same rows
// in the same order, opening a document (CarregaDados: document, recipient, pickers,
// bag and pool grids, reaction history) and entering a bag by its label in
// the bag grid (PesquisaBolsa, the duplicate check, clsBolsa) followed by its
// claim in a transaction that is rolled back (lock and check again). The bare
// side runs each path's statements with forward-only QSqlQuery loops reading
// every value. Each run is a user's action of its own, in a read snapshot of
// its own. Prints the median wall and CPU times of R runs and their ratios
// (the goal is at most 2). A key that does not find its recipient, a
// document opened without its bags, a message box, a bag refused or not
// claimed, or a run for which the engine read no record (given rows kept
// from an earlier read) stops the run with an error.

#include "bench/BancosDeBench.h"
#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "platform/db/DbConnection.h"
#include "release/ConsultaBolsa.h"
#include "release/RetiradaBolsa.h"
#include "release/SituacaoBolsa.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/frmTraBolsa.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using BancosDeBench::cronometra;
using BancosDeBench::mediana;
using BancosDeBench::Tempo;

/** Reads every value of sql with params; answers the rows. */
int nu(DbConnection &con, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q(con.database());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : params)
        q.addBindValue(v);
    q.exec();
    const int colunas = q.record().count();
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        for (int c = 0; c < colunas; ++c)
            q.value(c);
    }
    return linhas;
}

class Primeiro : public PesquisaBolsaDialogo
{
public:
    bool pedirNumero(const QString &, QString *) override { return false; }
    /** The bag meant when it is listed, else the first. */
    int escolherComponente(const RecordsetPtr &componentes) override
    {
        for (componentes->MoveFirst(); !componentes->Eof(); componentes->MoveNext())
            if (componentes->value(0).toInt() == preferido)
                return preferido;
        componentes->MoveFirst();
        return componentes->value(0).toInt();
    }
    int preferido = 0;
};

// The recipient search as it first was (every recipient's documents joined,
// then the distinct rows sorted), its order among equal names completed as
// the window's: the figure the window's statements are held against.
const QString receptoresAntes = QStringLiteral(
    "SELECT DISTINCT RECEPTOR.CODIGO, RECEPTOR.NOME AS \"Nome do Receptor\", RECEPTOR.NASCIMENTO AS \"Nascimento\", "
    "BOLSA_MOVIMENTO.PRONTUARIO AS \"Prontuário\" FROM RECEPTOR LEFT JOIN BOLSA_MOVIMENTO ON "
    "RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR ORDER BY RECEPTOR.NOME, RECEPTOR.CODIGO, BOLSA_MOVIMENTO.PRONTUARIO ");
const QString extrasAntes =
    QStringLiteral(" CASE WHEN RECEPTOR.FALECIDO=-1 THEN 'Sim' ELSE 'Não' END AS \"Falecido\"");

/** Every value of the rows the dialog shows, a row a line. */
QStringList linhasDoDialogo(const frmSearchDoadorDoacao &dlg)
{
    QStringList r;
    const QAbstractItemModel *m = dlg.dgPesquisa->model();
    for (int l = 0; l < m->rowCount(); ++l) {
        QStringList celulas;
        for (int c = 0; c < m->columnCount(); ++c)
            celulas << m->data(m->index(l, c)).toString();
        r << celulas.join(QLatin1Char('|'));
    }
    return r;
}

// What opening a document reads, as the window reads it (asked for when
// needed: the window's statements are built at start-up in another file).
QStringList abertura()
{
    return {QStringLiteral("SELECT * FROM BOLSA_MOVIMENTO WHERE CODIGO=?"),
            QStringLiteral("SELECT * FROM RECEPTOR WHERE CODIGO=?"), frmTraBolsa::SqlBolsas, frmTraBolsa::SqlPools,
            frmTraBolsa::SqlHistorico};
}

struct Resultado
{
    QList<qint64> caminho, caminhoCpu, nu, nuCpu;
    int linhas = 0;

    void junta(const Tempo &janela, const Tempo &nua)
    {
        caminho << janela.parede;
        caminhoCpu << janela.cpu;
        nu << nua.parede;
        nuCpu << nua.cpu;
    }
};

double razao(qint64 a, qint64 b)
{
    return b > 0 ? double(a) / double(b) : 0.0;
}

void imprime(const char *nome, const Resultado &r)
{
    const qint64 a = mediana(r.caminho), aCpu = mediana(r.caminhoCpu);
    const qint64 b = mediana(r.nu), bCpu = mediana(r.nuCpu);
    std::printf("%-22s %6d %10.2f %10.2f %10.2f %10.2f %7.2f %7.2f\n", nome, r.linhas, a / 1000.0, aCpu / 1000.0,
                b / 1000.0, bCpu / 1000.0, razao(a, b), razao(aCpu, bCpu));
}

/** Ends the run when the engine read no record for a side's timed run. */
void leu(qint64 lidos, const char *caso, const char *lado)
{
    if (lidos > 0)
        return;
    std::fprintf(stderr, "%s: the engine read no record for the %s side's run\n", caso, lado);
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    BancosDeBench::Aplicacao app(argc, argv);
    const BancosDeBench::Argumentos args(app.arguments());
    const int runs = args.inteiro(QStringLiteral("--runs"), 7);
    const QString db = args.texto(QStringLiteral("--db"));
    if (db.isEmpty() || !QFile::exists(db) || QFileInfo(db).fileName() != QLatin1String("Zelbo.fdb"))
        return BancosDeBench::uso("usage: bench_transfusao --db DIR/Zelbo.fdb [--runs R]\n"
                                  "  DIR: a db/create folder whose Zelbo.fdb zelbo_gendata filled\n");
    // A desk of the folder: the window also reads the security database
    // (who may be responsible for a transfusion).
    BancosDeBench::Estacao estacao(QFileInfo(db).absolutePath());
    if (!estacao.abre()) {
        std::fprintf(stderr, "%s did not open\n", qPrintable(db));
        return 1;
    }
    gUnidade = 1;
    DbConnection &con = estacao.db();
    QString ultimaMensagem;
    int caixas = 0;
    Mensagens::setHook([&](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons) {
        ultimaMensagem = texto;
        ++caixas;
        return QMessageBox::Ok;
    });
    Primeiro primeiro;
    PesquisaBolsaDialogo::instalar(&primeiro);

    // A transfusion document with several bags, its recipient and chart.
    const RecordsetPtr doc = con.openRecordset(QStringLiteral(
        "SELECT FIRST 1 SKIP 200 BM.CODIGO, BM.RECEPTOR, BM.PRONTUARIO, SUBSTRING(R.NOME FROM 1 FOR 6) FROM "
        "BOLSA_MOVIMENTO BM JOIN RECEPTOR R ON R.CODIGO=BM.RECEPTOR JOIN DESTINO D ON D.CODIGO=BM.DESTINO WHERE "
        "D.CODIGO_SHT='01' AND BM.PRONTUARIO IS NOT NULL AND (SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE X "
        "WHERE X.BOLSA_MOVIMENTO=BM.CODIGO) > 1"));
    // A bag of the current stock that never moved, with its label.
    const RecordsetPtr bolsa = con.openRecordset(QStringLiteral(
        "SELECT FIRST 1 SKIP 100 BE.CODIGO, COLETA.ETIQUETA_BOLSA, D.DATA FROM BOLSA_ESTOQUE BE JOIN DOACAO D ON "
        "D.CODIGO=BE.DOACAO JOIN COLETA ON COLETA.DOACAO=BE.DOACAO WHERE D.FASE='Encerrada' AND D.CAUSA_REJEICAO=0 "
        "AND BE.CONFERENCIA1 > 0 AND BE.CONFERENCIA2 > 0 AND NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE X WHERE "
        "X.BOLSA_ESTOQUE=BE.CODIGO) ORDER BY BE.CODIGO DESC"));
    if (!doc || doc->Eof() || !bolsa || bolsa->Eof()) {
        std::fprintf(stderr, "no transfusion document or stock bag in %s\n", qPrintable(db));
        return 1;
    }
    const int documento = doc->value(0).toInt();
    const int receptor = doc->value(1).toInt();
    const QString prontuario = doc->value(2).toString();
    const QString prefixo = doc->value(3).toString().trimmed();
    const int codigoBolsa = bolsa->value(0).toInt();
    const QString etiqueta = bolsa->value(1).toString();
    primeiro.preferido = codigoBolsa;
    // Judged the day after its donation: released and not expired.
    RegraBolsa::setHoje(bolsa->value(2).toDate().addDays(1));
    const QString dia = RegraBolsa::hoje().toString(QStringLiteral("dd/MM/yyyy"));

    BancosDeBench::LeiturasDoBanco leituras;
    if (!leituras.abre(con))
        return 1;
    std::printf("%-22s %6s %10s %10s %10s %10s %7s %7s\n", "case", "rows", "window ms", "cpu ms", "bare ms", "cpu ms",
                "ratio", "cpu");

    // The dialog's whole path with the window's statements (antes: the
    // first statement); the rows found, for the check that both agree.
    const auto pesquisa = [&](const char *nome, bool antes,
                              const std::function<void(frmSearchDoadorDoacao &)> &chave, QStringList *achadas) {
        Resultado r;
        QList<qint64> leitura, leituraCpu;
        for (int i = -1; i < runs; ++i) {
            frmSearchDoadorDoacao dlg;
            dlg.resize(900, 500);
            BancosDeBench::fimDaAcao(con);
            qint64 lidos = leituras.lidos();
            Tempo procura;
            const Tempo t = cronometra([&] {
                dlg.setFindReceptor(true);
                if (antes) {
                    dlg.setSQL(receptoresAntes, extrasAntes);
                } else {
                    dlg.setSQL(frmTraBolsa::SqlPesquisaReceptor(), {});
                    dlg.setSQLRegistro(frmTraBolsa::SqlPesquisaReceptorPorProntuario());
                }
                dlg.txtNome->setText(frmSearchDoadorDoacao::Placeholder);
                chave(dlg);
                procura = cronometra([&] { dlg.Procurar(); });
                QAbstractItemModel *m = dlg.dgPesquisa->model();
                for (int l = 0; l < m->rowCount(); ++l)
                    for (int c = 0; c < m->columnCount(); ++c)
                        m->data(m->index(l, c));
            });
            leu(leituras.lidos() - lidos, nome, "window");
            r.linhas = dlg.dgPesquisa->model()->rowCount();
            *achadas = linhasDoDialogo(dlg);
            // The condition's values at each place the statement holds it.
            QVariantList valores;
            const QVariantList daCondicao = dlg.sqlWhereParams();
            while (valores.size() < dlg.sqlUltimo().count(QLatin1Char('?')) && !daCondicao.isEmpty())
                valores += daCondicao;
            int nuas = 0;
            lidos = leituras.lidos();
            const Tempo tNu = cronometra([&] { nuas = nu(con, dlg.sqlUltimo(), valores); });
            leu(leituras.lidos() - lidos, nome, "bare");
            if (i >= 0) {
                r.junta(t, tNu);
                leitura << procura.parede;
                leituraCpu << procura.cpu;
            }
            if (nuas != r.linhas) {
                std::fprintf(stderr, "%s: the dialog showed %d rows, its statement read bare %d\n", nome, r.linhas, nuas);
                std::exit(1);
            }
        }
        imprime(nome, r);
        std::printf("%-22s %6s %10.2f %10.2f  of it the dialog's search\n", "", "", mediana(leitura) / 1000.0,
                    mediana(leituraCpu) / 1000.0);
    };
    // Both ways find the same rows in the same order, some (the chart: its
    // recipient's); else the figures time something else.
    const auto compara = [&](const char *caso, const QStringList &antes, const QStringList &agora, bool doReceptor) {
        const QString codigo = QString::number(receptor) + QLatin1Char('|');
        const bool achou = doReceptor ? std::any_of(agora.cbegin(), agora.cend(),
                                                    [&](const QString &l) { return l.startsWith(codigo); })
                                      : !agora.isEmpty();
        if (achou && antes == agora)
            return true;
        std::fprintf(stderr, "%s: %s (first statement %lld rows, window %lld)\n", caso,
                     achou ? "the rows differ" : "not found", static_cast<long long>(antes.size()),
                     static_cast<long long>(agora.size()));
        return false;
    };
    const auto porNome = [&](frmSearchDoadorDoacao &d) { d.txtNome->setText(prefixo); };
    const auto porProntuario = [&](frmSearchDoadorDoacao &d) { d.txtRegistro->setText(prontuario); };
    QStringList antes, agora;
    pesquisa("recipient name prefix", false, porNome, &agora);
    pesquisa("  first statement", true, porNome, &antes);
    if (!compara("recipient name prefix", antes, agora, false))
        return 1;
    pesquisa("recipient chart", false, porProntuario, &agora);
    pesquisa("  first statement", true, porProntuario, &antes);
    if (!compara("recipient chart", antes, agora, true))
        return 1;

    {
        Resultado r;
        frmTraBolsa janela;
        const QStringList sql = abertura();
        for (int i = -1; i < runs; ++i) {
            BancosDeBench::fimDaAcao(con);
            qint64 lidos = leituras.lidos();
            const Tempo t = cronometra([&] { janela.CarregaDados(documento, -1); });
            leu(leituras.lidos() - lidos, "open document", "window");
            r.linhas = janela.axgBolsa->rows() - 1;
            lidos = leituras.lidos();
            const Tempo tNu = cronometra([&] {
                nu(con, sql.at(0), {documento});
                nu(con, sql.at(1), {receptor});
                nu(con, sql.at(2), {documento});
                nu(con, sql.at(3), {documento});
                nu(con, sql.at(4), {receptor});
            });
            leu(leituras.lidos() - lidos, "open document", "bare");
            if (i >= 0)
                r.junta(t, tNu);
        }
        if (r.linhas < 2 || caixas > 0) {
            std::fprintf(stderr, "open document %d: %d bag rows%s%s\n", documento, r.linhas,
                         caixas > 0 ? ", a message: " : "", qPrintable(ultimaMensagem.simplified()));
            return 1;
        }
        imprime("open document", r);
    }

    {
        Resultado r;
        frmTraBolsa janela;
        bool aceita = false;
        for (int i = -1; i < runs; ++i) {
            janela.CarregaDados(-1, receptor);
            janela.mskData->setText(dia);
            BancosDeBench::fimDaAcao(con);
            qint64 lidos = leituras.lidos();
            const Tempo t = cronometra([&] {
                aceita = janela.grade()->entrada(1, etiqueta);
                con.BeginTrans();
                RetiradaBolsa retirada(con);
                const bool retirou =
                    retirada.retira(codigoBolsa, RetiradaBolsa::Transfusao, RegraBolsa::hoje(), receptor);
                con.RollbackTrans();
                aceita = aceita && retirou;
            });
            leu(leituras.lidos() - lidos, "bag entry + claim", "window");
            r.linhas = aceita ? 1 : 0;
            lidos = leituras.lidos();
            const Tempo tNu = cronometra([&] {
                nu(con, QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE INNER JOIN COLETA ON "
                                       "COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO WHERE COLETA.ETIQUETA_BOLSA=?"),
                   {etiqueta});
                nu(con, QStringLiteral("SELECT BOLSA_ESTOQUE.CODIGO, COMPONENTE_SANGUINEO.DESCRICAO FROM BOLSA_ESTOQUE "
                                       "INNER JOIN COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO INNER JOIN "
                                       "COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
                                       "WHERE COLETA.ETIQUETA_BOLSA=?"),
                   {etiqueta});
                nu(con, QStringLiteral("SELECT AGENCIA FROM CONFIGURACAO WHERE SISTEMA=?"), {1});
                nu(con, ConsultaBolsa::componente(), {codigoBolsa, codigoBolsa});
                con.BeginTrans();
                nu(con, QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE CODIGO=? WITH LOCK"), {codigoBolsa});
                nu(con, QStringLiteral("SELECT AGENCIA FROM CONFIGURACAO WHERE SISTEMA=?"), {1});
                nu(con, ConsultaBolsa::componente(), {codigoBolsa, codigoBolsa});
                con.RollbackTrans();
            });
            leu(leituras.lidos() - lidos, "bag entry + claim", "bare");
            if (i >= 0)
                r.junta(t, tNu);
        }
        if (!aceita) {
            std::fprintf(stderr, "bag entry refused: %s\n", qPrintable(ultimaMensagem.simplified()));
            return 1;
        }
        imprime("bag entry + claim", r);
    }
    PesquisaBolsaDialogo::instalar(nullptr);
    Mensagens::setHook({});
    gConexao = nullptr;
    return 0;
}
