/*
 * Holds one pointer to the registered frame, which it does not own, and routes the enabling of
 * menu items and toolbar buttons through it. Each helper looks up the frame and then the action on
 * every call, and skips whichever is null. The base class answers for frames that do not override
 * its optional services.
 */
#include "session/FrameServices.h"

#include <QAction>

namespace {
FrameServices *gFrameServices = nullptr;
}

FrameServices::~FrameServices()
{
    // A frame already replaced through setInstance must not unregister its successor; the current
    // one clears the pointer so that no later call reaches a destroyed object.
    if (gFrameServices == this)
        gFrameServices = nullptr;
}

FrameServices *FrameServices::instance()
{
    return gFrameServices;
}

void FrameServices::setInstance(FrameServices *frame)
{
    gFrameServices = frame;
}

QString FrameServices::caminhoItem(const QString &) const
{
    return {};
}

void FrameServices::MostraStatus(const QString &) {}

bool FrameServices::preparaImpressao(QPrinter &, const QString &, bool *perguntado)
{
    *perguntado = false;
    return true;
}

void HabilitaItem(const QString &nome, bool on)
{
    if (FrameServices *frame = FrameServices::instance())
        if (QAction *a = frame->Item(nome))
            a->setEnabled(on);
}

void HabilitaBotao(const QString &chave, bool on)
{
    if (FrameServices *frame = FrameServices::instance())
        if (QAction *a = frame->Botao(chave))
            a->setEnabled(on);
}

void HabilitaComando(const QString &item, const QString &botao, bool on)
{
    HabilitaItem(item, on);
    if (!botao.isEmpty())
        HabilitaBotao(botao, on);
}

void HabilitaComando(const QString &item, const QString &botao, bool on, const QString &motivo)
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    for (QAction *a : {frame->Item(item), botao.isEmpty() ? nullptr : frame->Botao(botao)}) {
        if (!a)
            continue;
        // The overload without motivo leaves tips alone, so a reason set here stays until this
        // overload runs again.
        a->setEnabled(on);
        // The command's own tips, kept the first time a reason takes their
        // place: the reason shows over the button and in the status bar.
        const char *propria = "dicaPropria";
        const char *propriaStatus = "statusProprio";
        // An unset property is invalid while a stored empty tip is valid, so disabling twice with
        // reasons "A" and "B" never saves "A" as the command's own tip.
        if (!a->property(propria).isValid())
            a->setProperty(propria, a->toolTip());
        if (!a->property(propriaStatus).isValid())
            a->setProperty(propriaStatus, a->statusTip());
        const bool comMotivo = !on && !motivo.isEmpty();
        a->setToolTip(comMotivo ? motivo : a->property(propria).toString());
        a->setStatusTip(comMotivo ? motivo : a->property(propriaStatus).toString());
    }
}

void PermissaoAbrirComoNovo(const QString &chave)
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    frame->PermissaoMenuBotoes(chave);
    // Read after PermissaoMenuBotoes, which sets the state copied here; without a new button, open
    // is disabled.
    QAction *novo = frame->Botao(QStringLiteral("botNovo"));
    if (QAction *abrir = frame->Botao(QStringLiteral("botAbrir")))
        abrir->setEnabled(novo && novo->isEnabled());
}
