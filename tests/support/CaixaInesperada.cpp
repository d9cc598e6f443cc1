#include "session/Mensagens.h"

#include <QTest>

// Linked into every test program (tests/CMakeLists.txt): a message box shown
// while no test answers it (no hook of the test's own is set) fails the test
// at once with its text, and goes no further, instead of waiting offscreen
// for a person who never comes. So does one shown by start-up code, such as
// a connection's failure.

namespace {

QMessageBox::StandardButton inesperada(QMessageBox::Icon, const QString &titulo, const QString &texto,
                                       QMessageBox::StandardButtons botoes)
{
    const QByteArray relato = QStringLiteral("a message box no test expected: [%1] %2").arg(titulo, texto).toUtf8();
    if (QTest::currentTestFunction())
        QTest::qFail(relato.constData(), __FILE__, __LINE__);
    else
        qFatal("%s", relato.constData());
    return Mensagens::respostaSemCaixa(botoes);
}

void respondeInesperadas()
{
    Mensagens::setHookPadrao(inesperada);
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(respondeInesperadas)
