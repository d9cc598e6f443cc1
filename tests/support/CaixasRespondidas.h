#pragma once

#include "session/Mensagens.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace TestEnv {

/** Scripted answers to the message boxes: once captura() runs, each box is
 *  recorded and a question takes the next answer of the script, OK once it
 *  is used up. The owner clears the hook (Mensagens::setHook({})) when done. */
class CaixasRespondidas
{
public:
    struct Caixa
    {
        QMessageBox::Icon icone;
        QString titulo;
        QString texto;
        QMessageBox::StandardButtons botoes;
    };

    /** Records every box from now on; answers from respostas in order. */
    void captura(QList<QMessageBox::StandardButton> respostas = {})
    {
        caixas.clear();
        mRespostas = respostas;
        Mensagens::setHook([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons buttons) {
            caixas.append({icon, title, text, buttons});
            if (!mRespostas.isEmpty())
                return mRespostas.takeFirst();
            return QMessageBox::Ok;
        });
    }
    /** The texts of the boxes recorded, in order. */
    QStringList textos() const
    {
        QStringList t;
        for (const Caixa &c : caixas)
            t << c.texto;
        return t;
    }

    QList<Caixa> caixas;

private:
    QList<QMessageBox::StandardButton> mRespostas;
};

/** While it lives a box no hook answers is shown for real, for a test that
 *  answers it as a user would (from the keyboard); otherwise such a box
 *  fails the test (CaixaInesperada.cpp). */
class CaixasReais
{
public:
    CaixasReais() : mAntes(Mensagens::setHookPadrao({})) { Mensagens::setHook({}); }
    ~CaixasReais() { Mensagens::setHookPadrao(std::move(mAntes)); }
    CaixasReais(const CaixasReais &) = delete;
    CaixasReais &operator=(const CaixasReais &) = delete;

private:
    Mensagens::Hook mAntes;
};

} // namespace TestEnv
