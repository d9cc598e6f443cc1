#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace TestEnv {

/** Why the registration number in janela does not read number "." year, as
 *  the lists and labels show it: its two boxes on one line with a point
 *  between them. Empty when it does. Shows janela. */
inline QString registroSemPonto(QWidget *janela, QLineEdit *numero, QLineEdit *ano)
{
    auto *ponto = janela->findChild<QLabel *>(QStringLiteral("lblPontoRegistro"));
    if (!ponto)
        return QStringLiteral("nothing between the boxes");
    if (ponto->text() != QLatin1String("."))
        return QStringLiteral("between the boxes: ") + ponto->text();
    janela->show();
    QApplication::processEvents();
    const auto esquerda = [janela](QWidget *w) { return w->mapTo(janela, QPoint(0, 0)).x(); };
    const auto meio = [janela](QWidget *w) { return w->mapTo(janela, QPoint(0, w->height() / 2)).y(); };
    if (!(esquerda(numero) + numero->width() <= esquerda(ponto)
          && esquerda(ponto) + ponto->width() <= esquerda(ano)))
        return QStringLiteral("the point is not between the boxes");
    if (meio(ponto) < numero->mapTo(janela, QPoint(0, 0)).y() || meio(ponto) > meio(numero) + numero->height() / 2)
        return QStringLiteral("the point is not on the boxes' line");
    return {};
}

} // namespace TestEnv
