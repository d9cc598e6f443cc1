/*
 * Turns letras into a list of one-character rights and has the session's permission object verify
 * them on the window's key; a refusal is shown to the user before false is returned.
 */
#include "controls/ExigeDireito.h"

#include "controls/DocumentWindow.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QStringList>

bool exigeDireito(DataWindow &janela, const QString &letras)
{
    QStringList pedidas;
    for (const QChar c : letras)
        pedidas << QString(c);
    const QString chave = janela.chavePermissao();
    // Refusal is the default: no permission object, an empty key or empty letras all end in the
    // message.
    if (gPermissao && !chave.isEmpty() && !pedidas.isEmpty() && gPermissao->Verifica(chave, pedidas))
        return true;
    Mensagens::show(&janela, QMessageBox::Information, janela.windowTitle(),
                    QStringLiteral("Usuário sem permissão para esta operação!"));
    return false;
}
