/*
 * Asks for a new password twice and hands it to the caller, without storing it. Callers use pede,
 * which runs the dialog and reads the text only after it was accepted. cmdOK_Click is the only way
 * to acceptance, so a password returned by pede has passed its checks.
 */
#include "admin/frmDefineSenha.h"

#include "session/Mensagens.h"
#include "session/SenhaUsuario.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kTamanhoSenha = 25;
}

frmDefineSenha::frmDefineSenha(QWidget *parent)
    : QDialog(parent)
    , lblSenha(new QLabel(QStringLiteral("Nova senha"), this))
    , txtSenha(new QLineEdit(this))
    , lblConfirma(new QLabel(QStringLiteral("Digite para verificar"), this))
    , txtConfirma(new QLineEdit(this))
    , cmdOK(new QPushButton(QStringLiteral("OK"), this))
    , cmdCancelar(new QPushButton(QStringLiteral("Cancelar"), this))
{
    setObjectName(QStringLiteral("frmDefineSenha"));
    setWindowTitle(QStringLiteral("Definir nova senha"));
    txtSenha->setObjectName(QStringLiteral("txtSenha"));
    txtConfirma->setObjectName(QStringLiteral("txtConfirma"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    for (QLineEdit *t : {txtSenha, txtConfirma}) {
        t->setEchoMode(QLineEdit::Password);
        t->setMaxLength(kTamanhoSenha);
    }
    // Enter in either box counts as OK and goes through the same checks.
    cmdOK->setDefault(true);

    auto *grade = new QGridLayout(this);
    grade->addWidget(lblSenha, 0, 0);
    grade->addWidget(txtSenha, 0, 1, 1, 2);
    grade->addWidget(lblConfirma, 1, 0);
    grade->addWidget(txtConfirma, 1, 1, 1, 2);
    grade->addWidget(cmdOK, 2, 1);
    grade->addWidget(cmdCancelar, 2, 2);

    connect(cmdOK, &QPushButton::clicked, this, &frmDefineSenha::cmdOK_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmDefineSenha::cmdCancelar_Click);
}

QString frmDefineSenha::senha() const
{
    return txtSenha->text();
}

bool frmDefineSenha::pede(QWidget *parent, QString *senha)
{
    frmDefineSenha dlg(parent);
    // On cancel *senha is left unchanged, so the caller must look at the result before using it.
    // The pointer must not be null.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *senha = dlg.senha();
    return true;
}

void frmDefineSenha::cmdOK_Click()
{
    // Leaves the dialog open with the focus on the box to correct; returning its call ends the
    // slot before accept().
    auto recusa = [this](const QString &texto, QLineEdit *foco) {
        Mensagens::show(this, QMessageBox::Information, QString(), texto);
        foco->setFocus();
    };
    // Blanks alone are no password: the hash ignores them.
    if (SenhaUsuario::NormalizaSenha(txtSenha->text()).isEmpty())
        return recusa(QStringLiteral("A nova senha não pode ser vazia!"), txtSenha);
    // Tested before the comparison, so a forgotten confirmation gets its own message and not the
    // one about different passwords.
    if (txtConfirma->text().isEmpty())
        return recusa(QStringLiteral("A confirmação da senha não pode ser vazia!"), txtConfirma);
    // Compared exactly as typed: "abc" and "abc " count as different.
    if (txtSenha->text() != txtConfirma->text())
        return recusa(QStringLiteral("A nova senha e a confirmação da senha são diferentes!"), txtSenha);
    accept();
}

void frmDefineSenha::cmdCancelar_Click()
{
    reject();
}
