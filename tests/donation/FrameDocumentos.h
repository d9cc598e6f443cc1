#pragma once

#include "session/FileFetch.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <functional>

/** A frame whose download really fetches, from a local server or folder,
 *  into the program's temporary folder, as the program's own frame does. */
class FrameDocumentos : public FakeFrame
{
public:
    bool BaixaArquivo(const QString &arquivo, const QString &url, const QString &local) override
    {
        baixados << arquivo;
        if (aoBaixar)
            aoBaixar();
        QByteArray corpo;
        QString erro;
        const QString destino = QDir(local.isEmpty() ? AppTemp::folder() : local).filePath(arquivo);
        QFile::remove(destino);
        if (!FileFetch::fetch(url + QLatin1Char('/') + arquivo, &corpo, &erro))
            return false;
        QFile f(destino);
        return f.open(QIODevice::WriteOnly) && f.write(corpo) == corpo.size();
    }
    QStringList baixados;
    std::function<void()> aoBaixar;
};
