#include "Mensagens.h"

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
    if (currentHook())
        return currentHook()(icon, title, text, buttons);
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationName() : title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace Mensagens
