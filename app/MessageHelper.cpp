/*
 * Sends message boxes through show(), which passes the request to the installed handler if there
 * is one and otherwise runs a modal QMessageBox. The three shortcuts merely fill in a Request. The
 * handler lives in a function-local static, built at its first use.
 */
#include "app/MessageHelper.h"

namespace {
MessageHelper::Handler &installed()
{
    static MessageHelper::Handler handler;
    return handler;
}
} // namespace

namespace MessageHelper {

QMessageBox::StandardButton show(QWidget *parent, const Request &request)
{
    // A handler gets the request alone; parent plays no part then.
    if (installed())
        return installed()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    // With NoButton the choice of the default is left to Qt.
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text)
{
    return show(parent, {QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text)
{
    return show(parent, {QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok});
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text)
{
    return show(parent, {QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No});
}

void setHandler(Handler handler)
{
    installed() = std::move(handler);
}

} // namespace MessageHelper
