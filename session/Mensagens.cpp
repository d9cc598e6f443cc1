#include "Mensagens.h"

#include "platform/db/ErroBanco.h"

#include <QApplication>

#include <utility>

namespace Mensagens {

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

// Whether this session has told its user that the connection was lost.
bool &perdidaDita()
{
    static bool dita = false;
    return dita;
}

/** The answer of a box not shown: the one that goes no further. */
QMessageBox::StandardButton semCaixa(QMessageBox::StandardButtons buttons)
{
    for (const QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort,
                                                QMessageBox::Ok})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}
} // namespace

void conexaoRestabelecida()
{
    perdidaDita() = false;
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
    // Once the user knows the connection is gone, what fails after it for
    // that reason tells nothing new: every read and save would say it again.
    if (ErroBanco::conexaoPerdida(text)) {
        if (perdidaDita())
            return semCaixa(buttons);
        perdidaDita() = true;
    }
    // Every window shows the database's refusals here, whatever path the
    // error took to it.
    const QString semComando = ErroBanco::semComando(text);
    const QString texto = ErroBanco::paraUsuario(semComando);
    if (texto != semComando && (icon == QMessageBox::Information || icon == QMessageBox::NoIcon))
        icon = QMessageBox::Warning;
    if (currentHook())
        return currentHook()(icon, title, texto, buttons);
    if (defaultHook())
        return defaultHook()(icon, title, texto, buttons);
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationName() : title, texto, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace Mensagens
