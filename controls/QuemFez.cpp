/*
 * Tags a window with a text, kept as a dynamic property on the widget itself, and turns that text
 * into a notice when the logged-in user has no employee. registra has to run before aviso, because
 * an unmarked window gives an empty notice.
 */
#include "controls/QuemFez.h"

#include "session/RunState.h"

#include <QVariant>
#include <QWidget>

namespace QuemFez {

namespace {

const char *const kPropriedade = "zelboQuemFez";

} // namespace

void registra(QWidget *janela, const QString &oQue)
{
    if (janela)
        janela->setProperty(kPropriedade, oQue);
}

QString comoLigar()
{
    return QStringLiteral(
        "Peça ao administrador que ligue o usuário a um funcionário em Ferramentas > Manutenção de Usuários/Senhas.");
}

QString oQue(const QWidget *janela)
{
    return janela ? janela->property(kPropriedade).toString() : QString();
}

QString aviso(const QWidget *janela)
{
    const QString registrado = oQue(janela);
    // A gFuncionario of zero or less counts as no employee.
    if (registrado.isEmpty() || gFuncionario > 0)
        return {};
    return QStringLiteral("O usuário %1 não está ligado a um funcionário: esta janela não tem como registrar %2.\n")
               .arg(gUsuarioNome.trimmed(), registrado) +
           comoLigar();
}

} // namespace QuemFez
