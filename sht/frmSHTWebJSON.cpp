/*
 * Holds a read-only text log that the rest of the program reaches through one guarded pointer, set
 * when the window is built, so that callers can write to it without knowing whether it is loaded.
 */
#include "sht/frmSHTWebJSON.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
QPointer<frmSHTWebJSON> gLog;
} // namespace

frmSHTWebJSON::frmSHTWebJSON(QWidget *parent)
    : QWidget(parent)
    , txtMensagem(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmSHTWebJSON"));
    setWindowTitle(QStringLiteral("SHTWeb JSON"));
    txtMensagem->setObjectName(QStringLiteral("txtMensagem"));
    txtMensagem->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtMensagem);
    // 5500 by 4000 twips: the log stays readable however the frame tiles it.
    setMinimumSize(367, 267);
    resize(600, 400);
    gLog = this;
}

frmSHTWebJSON::~frmSHTWebJSON()
{
    // Cleared only by the window it names: if a newer one has taken the pointer over, the end of
    // the older one leaves it reachable.
    if (gLog == this)
        gLog = nullptr;
}

frmSHTWebJSON *frmSHTWebJSON::instancia()
{
    return gLog;
}

void frmSHTWebJSON::Acrescenta(const QString &texto)
{
    // A cursor of its own appends without using the box's cursor and selection.
    QTextCursor fim(txtMensagem->document());
    fim.movePosition(QTextCursor::End);
    fim.insertText(texto);
}

void frmSHTWebJSON::Registra(const QString &texto)
{
    if (gLog)
        gLog->txtMensagem->appendPlainText(texto);
}
