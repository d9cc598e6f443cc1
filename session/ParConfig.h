#pragma once

#include <QString>

/** Access to the INI file beside the executable: reads and writes single keys
 *  and writes or upgrades the file from the built-in template at start-up.
 *  Chave and Grupo are defaults for calls that leave them empty; Ler leaves
 *  the value it read in Valor. */
class ParConfig
{
public:
    ParConfig();

    /** Upgrades a file of version "1.0.1" to the template, keeping its
     *  preserved keys: the old file stays with ".old" appended, and a message
     *  says so. Writes nothing else: a missing file, or one without a
     *  version, stays as it is. False with error when a file could not be
     *  read or written. */
    bool VerifyUpdate(QString *error = nullptr);

    /** Writes one value; each empty argument takes Valor, Chave or Grupo. An
     *  empty value removes the key. */
    void Gravar(const QString &sValor = {}, const QString &sChave = {}, const QString &sGrupo = {});

    /** Reads one value into Valor and answers it; each empty argument takes
     *  Chave or Grupo. */
    QString Ler(const QString &sChave = {}, const QString &sGrupo = {});

    void setValor(const QString &valor) { mValor = valor; }
    QString Valor() const { return mValor; }
    void setChave(const QString &chave) { mChave = chave; }
    QString Chave() const { return mChave; }
    void setGrupo(const QString &grupo) { mGrupo = grupo; }
    QString Grupo() const { return mGrupo; }
    void setPathConf(const QString &path) { mPathConf = path; }
    QString PathConf() const { return mPathConf; }
    void setArqConf(const QString &arq) { mArqConf = arq; }
    QString ArqConf() const { return mArqConf; }
    void setAppNome(const QString &nome) { mAppNome = nome; }
    QString AppNome() const { return mAppNome; }

    /** The INI file name of an executable in a folder: its name followed by
     *  ".ini"; only when the folder holds no such file, one of that name in
     *  other letter case that it holds (the first in character order). */
    static QString nomeArquivo(const QString &pasta, const QString &executavel);

    /** What the user is told when the INI file does not exist (naming it and
     *  where an example is shown); empty when it does. */
    QString faltaArquivo() const;

    /** PathConf and ArqConf joined. */
    QString fileName() const;

private:
    QString mValor;
    QString mChave;
    QString mGrupo;
    QString mPathConf;
    QString mArqConf;
    QString mAppNome;
};
