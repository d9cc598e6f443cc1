#pragma once

#include <QWidget>

class QPlainTextEdit;

/** The log of the messages exchanged with the state blood system while
 *  "Mensagens ativas" is on: a child window of the frame, at most one at a
 *  time, loaded hidden and shown when the messages are switched off. */
class frmSHTWebJSON : public QWidget
{
    Q_OBJECT
public:
    explicit frmSHTWebJSON(QWidget *parent = nullptr);
    ~frmSHTWebJSON() override;

    /** The loaded log window, or null. */
    static frmSHTWebJSON *instancia();
    /** Appends a text to the loaded log window; nothing when none is loaded. */
    static void Registra(const QString &texto);
    /** Adds text to the end of the log exactly as it stands (no line break
     *  added). */
    void Acrescenta(const QString &texto);

    QPlainTextEdit *txtMensagem;
};
