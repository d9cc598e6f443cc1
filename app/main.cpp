#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelbo"));
    QApplication::setApplicationVersion(QStringLiteral(ZELBO_VERSION));
    QLabel window(QStringLiteral("Zelbo %1 — bases de dados prontas.").arg(QStringLiteral(ZELBO_VERSION)));
    window.setMinimumSize(400, 120);
    window.setAlignment(Qt::AlignCenter);
    window.show();
    return app.exec();
}
