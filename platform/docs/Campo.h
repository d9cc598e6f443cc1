#pragma once

#include <QString>

/** A name and value pair: a form field of a word-processor document and the
 *  text to put into it, or a header of a web request and its value. */
class Campo
{
public:
    Campo() = default;
    Campo(const QString &nome, const QString &valor) : mNome(nome), mValor(valor) {}

    QString Valor() const { return mValor; }
    void setValor(const QString &valor) { mValor = valor; }
    QString Nome() const { return mNome; }
    void setNome(const QString &nome) { mNome = nome; }

private:
    QString mNome;
    QString mValor;
};
