#pragma once

#include <QString>

/** The password digest as an object, for the connection that keeps one: it
 *  derives the database password from the INI value. Users' passwords never
 *  go through it; they are hashed by SenhaUsuario (which reads the digest
 *  only to accept, once, a SENHA carried over from before hashing). */
class Controle
{
public:
    /** Same as Funcoes::Calcula. */
    QString Calcula(const QString &str, const QString &Tipo, const QString &Formato) const;
};
