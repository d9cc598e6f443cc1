#include "Mensagens.h"

#include "platform/AcaoDoUsuario.h"
#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"

#include <QApplication>

#include <utility>

namespace Mensagens {

const QString TituloConexao = QStringLiteral("Conexão com o arquivo de dados");

namespace {
Hook &currentHook()
{
    static Hook hook;
    return hook;
}

Hook &defaultHook()
{
    static Hook hook;
    return hook;
}

/** What the boxes told of the connections lost. */
struct Perdas
{
    quint64 vistas = 0;        // DbConnection::perdas() as the action under way began
    quint64 acaoDita = 0;      // the action whose box told of a loss (0: none)
    bool ditaPorInteiro = false; // the full text was told since a connection came back
    quint64 reconexoes = 0;    // DbConnection::reconexoes() when it was
};

Perdas &perdas()
{
    static Perdas p;
    return p;
}

/** Whether the database's words in texto say it cannot be used now. */
bool semBanco(const QString &texto)
{
    const ErroBanco::Motivo m = ErroBanco::motivo(texto);
    return m == ErroBanco::Motivo::ConexaoPerdida || m == ErroBanco::Motivo::BancoFechado;
}

/** The user's words for why the database cannot be used, from the engine's
 *  in motor: a lost connection in full until it is said, then briefly,
 *  until a connection comes back. */
QString textoDaPerda(const QString &motor)
{
    Perdas &p = perdas();
    if (ErroBanco::motivo(motor) != ErroBanco::Motivo::ConexaoPerdida)
        return ErroBanco::motivoParaUsuario(ErroBanco::semComando(motor));
    const quint64 reconexoes = DbConnection::reconexoes();
    const bool breve = p.ditaPorInteiro && p.reconexoes == reconexoes;
    p.ditaPorInteiro = true;
    p.reconexoes = reconexoes;
    return ErroBanco::conexaoPerdidaParaUsuario(breve);
}

QMessageBox::StandardButton exibe(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &texto,
                                  QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // The box's own event loop is part of the action that shows it.
    const AcaoDoUsuario::Caixa caixa;
    if (currentHook())
        return currentHook()(icon, title, texto, buttons);
    if (defaultHook())
        return defaultHook()(icon, title, texto, buttons);
    // A program without widgets has no one to show a box to.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return respostaSemCaixa(buttons);
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationName() : title, texto, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

// An action that failed for a lost connection without a box (a window left
// blank, a list left empty) says so as it ends: an empty window is not one
// with nothing to show.
void fimDaAcao()
{
    Perdas &p = perdas();
    if (DbConnection::perdas() != p.vistas && p.acaoDita != AcaoDoUsuario::numero())
        show(nullptr, QMessageBox::Warning, TituloConexao, DbConnection::motivoDaPerda());
    p.vistas = DbConnection::perdas();
}

[[maybe_unused]] const bool kVigiaAcoes = (AcaoDoUsuario::aCadaFim(&fimDaAcao), true);

} // namespace

QMessageBox::StandardButton respostaSemCaixa(QMessageBox::StandardButtons buttons)
{
    for (const QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort,
                                                QMessageBox::Ok})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}

void conexaoRestabelecida()
{
    perdas().ditaPorInteiro = false;
}

void setHook(Hook hook)
{
    currentHook() = std::move(hook);
}

Hook setHookPadrao(Hook hook)
{
    return std::exchange(defaultHook(), std::move(hook));
}

QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                 const QString &text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
    // An action that failed because the database cannot be used shows one
    // box, which says so: what its failure cascades into (a list left
    // empty, "not found", the next read's failure) tells nothing true.
    Perdas &p = perdas();
    const bool noTexto = semBanco(text);
    if (noTexto || DbConnection::perdas() != p.vistas) {
        const quint64 acao = AcaoDoUsuario::numero();
        if (p.acaoDita == acao)
            return respostaSemCaixa(buttons);
        p.acaoDita = acao;
        AcaoDoUsuario::marcaFim();
        exibe(parent, QMessageBox::Warning, title.isEmpty() ? TituloConexao : title,
              textoDaPerda(noTexto ? text : DbConnection::motivoDaPerda()), QMessageBox::Ok, QMessageBox::NoButton);
        return respostaSemCaixa(buttons);
    }
    // Every window shows the database's refusals here, whatever path the
    // error took to it.
    const QString semComando = ErroBanco::semComando(text);
    const QString texto = ErroBanco::paraUsuario(semComando);
    if (texto != semComando && (icon == QMessageBox::Information || icon == QMessageBox::NoIcon))
        icon = QMessageBox::Warning;
    return exibe(parent, icon, title, texto, buttons, defaultButton);
}

} // namespace Mensagens
