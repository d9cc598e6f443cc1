#pragma once

#include "controls/PesquisaBolsa.h"

#include <QString>
#include <QStringList>

#include <span>
#include <utility>

class DbConnection;
class QDialog;
class frmLogin;
class frmMain;
class frmSenha;

/** What the walks through the real frame (the demo's road, a site's first
 *  day) do alike, as their user does it: logging in, typing a bag's number,
 *  choosing a menu item, setting a user's rights, answering the dialogs of
 *  a donation's road. A step that fails records the failure in the running
 *  test and returns; the caller stops on QTest::currentTestFailed(). */
namespace CaminhoPelaMoldura {

/** The login dialog filled and confirmed. */
void entra(frmLogin &login, const QString &usuario, const QString &senha);

/** The bag number typed where a window asks for it. */
class Digita : public PesquisaBolsaDialogo
{
public:
    QString numero;
    bool pedirNumero(const QString &, QString *texto) override
    {
        if (numero.isEmpty())
            return false;
        // Typed once: asked again, the user gives up.
        *texto = std::exchange(numero, {});
        return true;
    }
};

/** The menu item of the frame as the user chooses it: its key pressed where
 *  the focus is, or, for an item without one, clicked once it is enabled.
 *  An item that does nothing fails with what the status bar says. */
void aciona(frmMain &moldura, const char *item);

/** A module as the users window lists it and the boxes ticked on it (C
 *  Consultar, I Incluir, A Alterar, E Excluir, P Imprimir), nothing else. */
struct Direitos
{
    const char *modulo;
    const char *direitos;
};

/** The rights set in the users window on screen: each module picked by what
 *  the list shows, as the user reads it, and its boxes ticked or unticked.
 *  The modules given any, each as "key:letters", sorted, in marcados. */
void marcaDireitos(frmSenha &w, std::span<const Direitos> direitos, QStringList *marcados);

/** The rights the security database holds for the user of that login, each
 *  module given any as "name:letters", sorted (the error when it cannot be
 *  read). */
QStringList direitosGravados(DbConnection &seguranca, const QString &login);

/** The dialogs of a donation's road answered as every walk answers them:
 *  the deferral query "Apto", and the donation's row in the listing of
 *  donations. Whether d was one of them. */
bool respondeNaEstrada(QDialog &d, int doacao);

} // namespace CaminhoPelaMoldura
