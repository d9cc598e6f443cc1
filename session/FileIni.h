#pragma once

#include "session/modelParametro.h"

#include <QList>
#include <QString>
#include <QVariant>

/** The built-in INI template: every section and key the program reads, in
 *  the order, padding and defaults a new file is written with. */
class FileIni
{
public:
    FileIni();

    /** The template's version, "1.0.2". */
    QVariant Version() const;
    QList<modelParametro> &Body() { return mBody; }
    const QList<modelParametro> &Body() const { return mBody; }

    /** Writes every line of Body to sFile (replacing it), Windows-1252, CR LF. */
    bool CreateFile(const QString &sFile, QString *error = nullptr) const;

    /** Builds Body anew with the template's lines. */
    void Inicialization();

private:
    void AddParametro(const QString &grupo, const QString &chave, const QString &valor, bool preservar);
    void AddSection(const QString &grupo);
    void AddKey(const QString &grupo, const QString &chave, int width, const QString &valor,
                bool preservar = false);

    QList<modelParametro> mBody;
};
