#include "AcaoDoUsuario.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <vector>

namespace AcaoDoUsuario {

namespace {

struct Estado
{
    std::atomic<quint64> numero{1}; // read by the connections of any thread
    int caixas = 0;       // boxes open inside the action
    bool marcado = false; // the action's end is awaited
    bool adiado = false;  // it came while a box was open
    std::vector<std::function<void()>> aoFim;
    std::vector<std::function<void()>> sempre;
};

Estado &estado()
{
    static Estado e;
    return e;
}

void termina();

// The end comes with the next event the thread's loop handles.
void aguarda()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &termina, Qt::QueuedConnection);
}

void termina()
{
    Estado &e = estado();
    if (e.caixas > 0) {
        e.adiado = true;
        return;
    }
    e.marcado = false;
    // The watchers see the action that ends (a box they show is part of it).
    const std::vector<std::function<void()>> sempre = e.sempre;
    for (const auto &f : sempre)
        f();
    ++e.numero;
    const std::vector<std::function<void()>> fins = std::move(e.aoFim);
    e.aoFim.clear();
    for (const auto &f : fins)
        f();
}

} // namespace

bool naThreadPrincipal()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

quint64 numero()
{
    return estado().numero;
}

void marcaFim()
{
    if (!naThreadPrincipal())
        return;
    Estado &e = estado();
    if (e.marcado)
        return;
    e.marcado = true;
    aguarda();
}

void aoFim(std::function<void()> f)
{
    if (!naThreadPrincipal() || !f)
        return;
    estado().aoFim.push_back(std::move(f));
    marcaFim();
}

void aCadaFim(std::function<void()> f)
{
    if (f)
        estado().sempre.push_back(std::move(f));
}

Caixa::Caixa()
{
    if (naThreadPrincipal())
        ++estado().caixas;
}

Caixa::~Caixa()
{
    if (!naThreadPrincipal())
        return;
    Estado &e = estado();
    if (--e.caixas == 0 && e.adiado) {
        e.adiado = false;
        aguarda();
    }
}

} // namespace AcaoDoUsuario
