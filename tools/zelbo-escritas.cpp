// What the program writes, read from its own sources: the columns its
// statements update and the tables they delete from, for the desks' user's
// rights (db/estacoes.sql keeps the list between its two marks).
//
//   zelbo-escritas SOURCES           prints the list
//   zelbo-escritas --grava SOURCES   writes it into SOURCES/db/estacoes.sql

#include "tools/EscritasDoPrograma.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool grava = args.removeAll(QStringLiteral("--grava")) > 0;
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "uso: zelbo-escritas [--grava] PASTA_DAS_FONTES\n";
        return 2;
    }
    const QString fontes = args.first();
    QString erro;
    const EscritasDoPrograma::Escritas escritas = EscritasDoPrograma::le(fontes, &erro);
    if (!erro.isEmpty()) {
        err << erro << '\n';
        return 1;
    }
    const QString lista = EscritasDoPrograma::sql(escritas);
    if (!grava) {
        QTextStream(stdout) << lista;
        return 0;
    }
    const QString caminho = fontes + QStringLiteral("/db/estacoes.sql");
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        err << "não foi possível ler " << caminho << '\n';
        return 1;
    }
    QString texto = QString::fromUtf8(f.readAll());
    f.close();
    if (!EscritasDoPrograma::poeNoTexto(&texto, lista)) {
        err << caminho << " não tem as marcas da lista\n";
        return 1;
    }
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto.toUtf8()) < 0) {
        err << "não foi possível gravar " << caminho << '\n';
        return 1;
    }
    return 0;
}
