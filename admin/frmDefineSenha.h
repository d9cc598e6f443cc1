#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

/** Asks the editor for a user's password, typed twice: a new user's first
 *  password and the one "Definir senha" sets. */
class frmDefineSenha : public QDialog
{
    Q_OBJECT
public:
    explicit frmDefineSenha(QWidget *parent = nullptr);

    /** The password typed, once accepted. */
    QString senha() const;

    /** Shows the dialog modally; true with senha set when confirmed. */
    static bool pede(QWidget *parent, QString *senha);

    QLabel *lblSenha;
    QLineEdit *txtSenha;
    QLabel *lblConfirma;
    QLineEdit *txtConfirma;
    QPushButton *cmdOK;
    QPushButton *cmdCancelar;

private slots:
    void cmdOK_Click();
    void cmdCancelar_Click();
};
