#include "session/Conexao.h"
#include "app/MainMod.h"
#include "session/RunState.h"
#include "platform/Versao.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelbo"));
    QApplication::setApplicationVersion(Versao::programa());
    // The program speaks Brazilian Portuguese on any machine (a server's
    // LANG=C included): numbers, dates and Qt's own boxes take that form.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    MainMod::carregaTraducoesQt();
    int resultado = 0;
    if (MainMod::Inicia())
        resultado = app.exec();
    delete gConexao;
    gConexao = nullptr;
    return resultado;
}
