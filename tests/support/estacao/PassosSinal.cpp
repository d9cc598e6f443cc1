// A workstation at a logout or a shutdown: tests/app/tst_FimPorSinal sends
// it SIGTERM or SIGHUP while its frame is open over a transaction that wrote.

#include "tests/support/estacao/Passos.h"

#include "app/MainMod.h"
#include "app/frmMain.h"
#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/RunState.h"

#include <QApplication>

namespace {

// "aberta-ate-o-sinal CODIGO": the frame open, a profession CODIGO written
// in a transaction left open, and the program in its event loop, as a desk
// waits for its user. Exit code 0 when the program ended by its event loop
// with the frame closed; 1 when something kept it open.
const Estacao::Registro aberta("aberta-ate-o-sinal", [](const QStringList &args) {
    DbConnection *db = gConexao->Ativa();
    if (!db->BeginTrans()
        || !db->Execute(QStringLiteral("INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (?, 'DA TRANSACAO ABERTA')"),
                        {args.value(0).toInt()})) {
        Estacao::relata(QStringLiteral("ERRO"), db->lastError());
        return 1;
    }
    auto *frame = new frmMain;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->Load();
    frame->show();
    MainMod::aceitaSinaisDeFim();
    Estacao::relata(QStringLiteral("PRONTO"));
    const int codigo = QApplication::exec();
    const bool aberto = frmMain::instance() && frmMain::instance()->isVisible();
    delete frmMain::instance();
    return codigo == 0 && !aberto ? 0 : 1;
});

} // namespace
