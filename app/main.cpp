#include "session/Conexao.h"
#include "app/MainMod.h"
#include "session/RunState.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelbo"));
    QApplication::setApplicationVersion(QStringLiteral(ZELBO_VERSION));
    MainMod::carregaTraducoesQt();
    int resultado = 0;
    if (MainMod::Inicia())
        resultado = app.exec();
    delete gConexao;
    gConexao = nullptr;
    return resultado;
}
