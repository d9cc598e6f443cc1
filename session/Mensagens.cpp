#include "Mensagens.h"

#include "platform/db/ErroBanco.h"

#include <QApplication>

namespace Mensagens {

namespace {
Hook &currentHook()
{
    static Hook hook;
    return hook;
}
} // namespace

void setHook(Hook hook)
{
    currentHook() = std::move(hook);
}

QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                 const QString &text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
    // Every window shows the database's refusals here, whatever path the
    // error took to it.
    const QString texto = ErroBanco::paraUsuario(text);
    if (texto != text && (icon == QMessageBox::Information || icon == QMessageBox::NoIcon))
        icon = QMessageBox::Warning;
    if (currentHook())
        return currentHook()(icon, title, texto, buttons);
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationName() : title, texto, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace Mensagens
