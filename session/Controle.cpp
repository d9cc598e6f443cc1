/*
 * Forwards to Funcoes::Calcula with the arguments unchanged, keeping no state.
 */
#include "session/Controle.h"

#include "session/Funcoes.h"

QString Controle::Calcula(const QString &str, const QString &Tipo, const QString &Formato) const
{
    return Funcoes::Calcula(str, Tipo, Formato);
}
