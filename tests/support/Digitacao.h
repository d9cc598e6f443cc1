#pragma once

#include <QClipboard>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>

namespace TestEnv {

/** How the user puts a text into a box. */
enum class Entrada {
    Digitada, ///< key by key
    Colada,   ///< Ctrl+V from the clipboard
};

/** Replaces the text of caixa as the user would, typed or pasted; nothing
 *  else (the focus stays, the box is not left). */
inline void digita(QLineEdit *caixa, const QString &texto, Entrada como = Entrada::Digitada)
{
    caixa->setFocus();
    caixa->selectAll();
    if (como == Entrada::Digitada) {
        QTest::keyClicks(caixa, texto);
    } else {
        QGuiApplication::clipboard()->setText(texto);
        QTest::keySequence(caixa, QKeySequence::Paste);
    }
}

/** The focus leaves caixa for the next control, as Tab does. */
inline void sai(QLineEdit *caixa)
{
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(caixa, &saida);
}

} // namespace TestEnv
