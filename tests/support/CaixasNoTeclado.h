#pragma once

#include "tests/support/CaixasRespondidas.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace TestEnv {

/** Answers the real message boxes a call shows, as a user would: each box
 *  in turn takes the next answer, 0 being Enter (the box's default button)
 *  and any other a button clicked; a box past the answers is closed. Records
 *  each box's text and whether "Não" was its default.
 *
 *      TestEnv::CaixasNoTeclado caixas({0});   // Enter on the first box
 *      caixas.durante([&] { w.Salvar(); });
 *      QVERIFY(caixas.padraoNao.value(0));
 */
class CaixasNoTeclado
{
public:
    explicit CaixasNoTeclado(QList<int> respostas) : mRespostas(std::move(respostas)) {}

    void durante(const std::function<void()> &chamada)
    {
        const CaixasReais reais;
        QTimer responde;
        QObject::connect(&responde, &QTimer::timeout, [this] {
            auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!caixa || !caixa->isVisible())
                return;
            textos << caixa->text();
            padraoNao << (caixa->defaultButton() == caixa->button(QMessageBox::No));
            if (textos.size() > mRespostas.size())
                return caixa->reject();
            const int resposta = mRespostas.at(textos.size() - 1);
            if (resposta == 0)
                QTest::keyClick(caixa, Qt::Key_Return);
            else
                caixa->button(QMessageBox::StandardButton(resposta))->click();
        });
        responde.start(10);
        chamada();
        responde.stop();
    }

    QStringList textos;
    QList<bool> padraoNao;

private:
    QList<int> mRespostas;
};

} // namespace TestEnv
