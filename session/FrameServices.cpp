#include "session/FrameServices.h"

#include <QAction>

namespace {
FrameServices *gFrameServices = nullptr;
}

FrameServices::~FrameServices()
{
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

void PermissaoAbrirComoNovo(const QString &chave)
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    frame->PermissaoMenuBotoes(chave);
    QAction *novo = frame->Botao(QStringLiteral("botNovo"));
    if (QAction *abrir = frame->Botao(QStringLiteral("botAbrir")))
        abrir->setEnabled(novo && novo->isEnabled());
}
