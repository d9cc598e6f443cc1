#include "session/Mensagens.h"
#include "tests/support/Piloto.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

// Linked into every test program (tests/CMakeLists.txt): a message box shown
// while no test answers it (no hook of the test's own is set) fails the test
// at once with its text, and goes no further, instead of waiting offscreen
// for a person who never comes. So does one shown by start-up code, such as
// a connection's failure. And once a test function has failed, a modal
// window still open is closed: the step that was to answer it may be the
// one that failed, and the test then ends instead of waiting on it.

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

// Runs in the event loops a modal window's exec() turns.
void fechaAposFalha()
{
    auto *vigia = new QTimer(QCoreApplication::instance());
    vigia->setInterval(50);
    QObject::connect(vigia, &QTimer::timeout, [] {
        if (!QTest::currentTestFunction() || !QTest::currentTestFailed()
            || !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        if (QWidget *modal = QApplication::activeModalWidget())
            Piloto::fecha(modal);
    });
    vigia->start();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(respondeInesperadas)
Q_COREAPP_STARTUP_FUNCTION(fechaAposFalha)
