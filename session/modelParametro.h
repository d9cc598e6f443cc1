#pragma once

#include <QString>

/** One line of the INI template: a section header, a key with its default,
 *  or a blank line. Chave is the key as written, padded with blanks. */
class modelParametro
{
public:
    modelParametro() = default;
    modelParametro(const QString &grupo, const QString &chave, const QString &valor, bool preservar)
        : mGrupo(grupo), mChave(chave), mValor(valor), mPreservar(preservar) {}

    QString Grupo() const { return mGrupo; }
    void setGrupo(const QString &grupo) { mGrupo = grupo; }
    QString Chave() const { return mChave; }
    void setChave(const QString &chave) { mChave = chave; }
    QString Valor() const { return mValor; }
    void setValor(const QString &valor) { mValor = valor; }
    bool Preservar() const { return mPreservar; }
    void setPreservar(bool preservar) { mPreservar = preservar; }

    /** The line as written: the key, then "=" and the value when there is one. */
    QString Parametro() const
    {
        return mValor.isEmpty() ? mChave : mChave + QLatin1Char('=') + mValor;
    }

private:
    QString mGrupo;
    QString mChave;
    QString mValor;
    bool mPreservar = false;
};
