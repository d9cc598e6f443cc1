#pragma once

#include <QDate>
#include <QString>

class DbConnection;
struct LinhaBolsa;

/** Release verdict of the components of a bag label, or of one component,
 *  for the two-person release conference. Reads only, on the connection it
 *  was given (the shared one by default), so inside the conference's save
 *  transaction it judges what that transaction sees. One object per call. */
class Liberacao
{
public:
    explicit Liberacao(DbConnection *conexao = nullptr);

    int pkCodigo() const { return mPkCodigo; }
    quint32 CorTexto() const { return mCorTexto; }
    bool Autologa() const { return mAutologa; }
    bool Aferese() const { return mAferese; }
    QString Fase() const { return mFase; }
    bool Historico() const { return false; }
    QString GrupoABO() const { return mGrupoABO; }
    /** Why the component may not be released (pkCodigo() below 1): its
     *  phase, and its blood type in brackets. */
    QString Recusa() const { return mFase + QStringLiteral("\n[") + mGrupoABO + QLatin1Char(']'); }
    QString EtiquetaBolsa() const { return mEtiquetaBolsa; }
    QString FkDoacao() const { return QString::number(mFkDoacao); }
    quint8 Fonte() const { return mFonte; }

    /** Judges every component of a label (more than 10 characters) or the
     *  component of a code; false after a message (inexistente: what a
     *  code that finds nothing is told, naming the box it came from). */
    bool Processa(const QString &Codigo, const QString &inexistente = msgInexistente);

    static const QString titulo;
    static const QString msgInexistente;

private:
    bool falha(const QString &texto);
    /** The verdict of a component whose latest movement left it here: by
     *  its expiry, category and donation, in the classifier's words (the
     *  status word and why it is held or rejected); notes what may be
     *  released. */
    QString vereditoDoacao(const LinhaBolsa &linha, qint16 propria, const QDate &hoje, int codigo);

    DbConnection *mConexao = nullptr;
    int mPkCodigo = -1;
    quint32 mCorTexto = 0;
    bool mAutologa = false;
    bool mAferese = false;
    QString mFase;
    QString mGrupoABO;
    QString mEtiquetaBolsa;
    int mFkDoacao = -1;
    quint8 mFonte = 34;
};
