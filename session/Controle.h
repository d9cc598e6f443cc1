#pragma once

#include <QString>

/** The password digest as an object, for the classes that keep one (the
 *  connection and the windows that set users' passwords). */
class Controle
{
public:
    /** Same as Funcoes::Calcula. */
    QString Calcula(const QString &str, const QString &Tipo, const QString &Formato) const;
};
