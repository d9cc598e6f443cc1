// The search dialog over the transfusion documents of a database made by
// zelbo_gendata (5.5 M documents at scale 1), through the window's Abrir:
//
//   bench_pesquisa --db PATH [--runs R] [--cancel-after MS]
//
// It prints the wall time of opening a connection (what a search read on a
// connection of its own adds), the wall and CPU times of a document number
// searched in its own entry and in "Todos os campos", and, for a key looked
// for inside every column (the whole table's cost), how long the search
// takes to end after its progress box's Cancelar is pressed.

#include "bench/BancosDeBench.h"
#include "controls/ConsultaEmEspera.h"
#include "controls/frmSearch.h"
#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "transfusion/frmTraBolsa.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

using BancosDeBench::cpuUs;
using BancosDeBench::mediana;

struct Busca
{
    qint64 paredeUs = 0;
    qint64 cpuUs = 0;
    int linhas = 0;
    int comandos = 0;
    double aposCancelarMs = -1;
};

// Opens the window's search with campo and chave and runs it as the user's
// Pesquisar does; with cancelarApos > 0 presses the progress box's Cancelar
// after that many milliseconds.
Busca busca(DbConnection &con, const QString &campo, const QString &chave, int cancelarApos = 0)
{
    Busca r;
    frmTraBolsa::exibeModal = [&](QDialog &d) {
        auto &dlg = static_cast<frmSearch &>(d);
        dlg.cboCampo->setCurrentIndex(dlg.cboCampo->findText(campo));
        dlg.txtChave->setText(chave);
        QElapsedTimer cancelado;
        QTimer relogio;
        if (cancelarApos > 0) {
            relogio.setSingleShot(true);
            QObject::connect(&relogio, &QTimer::timeout, [&] {
                auto *p = dlg.findChild<QProgressDialog *>(ConsultaEmEspera::NomeProgresso);
                if (auto *botao = p ? p->findChild<QPushButton *>() : nullptr) {
                    cancelado.start();
                    botao->click();
                }
            });
            relogio.start(cancelarApos);
        }
        const auto contagem = QObject::connect(&con, &DbConnection::ExecuteComplete, [&r] { ++r.comandos; });
        QElapsedTimer parede;
        parede.start();
        const qint64 t0 = cpuUs();
        dlg.Procurar();
        r.cpuUs = cpuUs() - t0;
        r.paredeUs = parede.nsecsElapsed() / 1000;
        if (cancelado.isValid())
            r.aposCancelarMs = cancelado.nsecsElapsed() / 1e6;
        QObject::disconnect(contagem);
        r.linhas = dlg.CountRows();
    };
    frmTraBolsa janela;
    janela.Abrir();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    BancosDeBench::Aplicacao app(argc, argv);
    const BancosDeBench::Argumentos args(app.arguments());
    const int runs = args.inteiro(QStringLiteral("--runs"), 5);
    const int cancelarApos = args.inteiro(QStringLiteral("--cancel-after"), 3000);
    Conexao global;
    if (const int saida = BancosDeBench::abreBancoDaLinha(args, global, "usage: bench_pesquisa --db DATABASE [--runs R] [--cancel-after MS]\n"
                                  "  DATABASE: a main database filled by zelbo_gendata\n"); saida != 0)
        return saida;
    const QString db = args.texto(QStringLiteral("--db"));
    gUnidade = 1;
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Transfusão"), false, false, true, false, false, frmTraBolsa::Chave);
    Mensagens::setHook([](QMessageBox::Icon, const QString &, const QString &, QMessageBox::StandardButtons) {
        return QMessageBox::Ok;
    });
    DbConnection &con = *global.Ativa();
    const QVariant documento = con.scalar(QStringLiteral(
        "SELECT FIRST 1 SKIP 1000 BM.CODIGO FROM BOLSA_MOVIMENTO BM JOIN RECEPTOR R ON R.CODIGO=BM.RECEPTOR "
        "ORDER BY BM.CODIGO DESC"));
    if (!documento.isValid()) {
        std::fprintf(stderr, "no transfusion document in %s\n", qPrintable(db));
        return 1;
    }

    QList<qint64> anexos;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        DbConnection outra;
        if (!outra.open(con.params())) {
            std::fprintf(stderr, "%s\n", qPrintable(outra.lastError()));
            return 1;
        }
        outra.close();
        anexos << t.nsecsElapsed() / 1000;
    }
    std::printf("connection opened and closed: median %.1f ms wall (%d runs)\n\n", mediana(anexos) / 1000.0, runs);

    std::printf("%-40s %6s %9s %12s %12s\n", "case", "rows", "commands", "wall ms", "cpu ms");
    const auto porNumero = [&](const char *nome, const QString &campo) {
        QList<qint64> parede;
        QList<qint64> cpu;
        Busca r;
        for (int i = -1; i < runs; ++i) {
            r = busca(con, campo, documento.toString());
            if (i >= 0) {
                parede << r.paredeUs;
                cpu << r.cpuUs;
            }
        }
        std::printf("%-40s %6d %9d %12.1f %12.1f\n", nome, r.linhas, r.comandos, mediana(parede) / 1000.0,
                    mediana(cpu) / 1000.0);
        return r.linhas > 0;
    };
    // A number that finds no document times nothing.
    if (!porNumero("document number in \"Documento\"", QStringLiteral("Documento"))
        || !porNumero("document number in \"Todos os campos\"", QStringLiteral("Todos os campos"))) {
        std::fprintf(stderr, "document %s was not found\n", qPrintable(documento.toString()));
        return 1;
    }

    const Busca c = busca(con, QStringLiteral("Todos os campos"), QStringLiteral("QXZW"), cancelarApos);
    std::printf("\nkey inside every column, Cancelar after %d ms: search ended %.1f ms after Cancelar "
                "(%.1f ms in all, %d rows, %d commands)\n",
                cancelarApos, c.aposCancelarMs, c.paredeUs / 1000.0, c.linhas, c.comandos);
    return c.aposCancelarMs >= 0 && c.aposCancelarMs < 1000 ? 0 : 1;
}
