#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

/** The one place through which the frame shows its message boxes, so that a
 *  test can answer them without a modal loop. */
namespace MessageHelper {

/** What a replacement receives: icon, title, text, buttons and default. */
struct Request
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using Handler = std::function<QMessageBox::StandardButton(const Request &)>;

/** Shows a modal message box (or hands it to the installed handler) and
 *  answers the button chosen. */
QMessageBox::StandardButton show(QWidget *parent, const Request &request);

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);
/** Yes/No question; No is the default. */
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text);

/** Replaces the message boxes (an empty handler restores them). */
void setHandler(Handler handler);

} // namespace MessageHelper
