#pragma once

#include "release/SituacaoBolsa.h"

#include "platform/db/Recordset.h"

#include <QString>
#include <QVariant>

#include <functional>

class DbConnection;
class QWidget;

/** One stock component and its current status, for the windows that accept or
 *  refuse it (query, transfusion, discard, reaction, cession, return). Create
 *  one per check. It reads on the connection it was given (the shared one by
 *  default) and therefore inside that connection's open transaction: a save
 *  reruns its check there, on what the transaction sees. Nothing is written. */
class clsBolsa
{
public:
    /** Chooses, among the fractions of a bag given in a transfusion, the
     *  movement row to return: the statement lists them (first column the
     *  movement row code; the codes in it are read from the database, never
     *  typed); answers the chosen code, below 1 when cancelled, or -2 when
     *  the statement could not be set up. */
    using EscolhaFracao = std::function<int(const QString &sql)>;

    explicit clsBolsa(DbConnection *conexao = nullptr);

    quint32 CorTexto() const { return mCorTexto; }
    bool Autologa() const { return mAutologa; }
    bool Aferese() const { return mAferese; }
    QString Fase() const { return mFase; }
    bool Historico() const { return false; }
    quint8 Fonte() const { return mFonte; }
    QString msgErro() const { return mMsgErro; }
    void setMsgErro(const QString &texto) { mMsgErro = texto; }
    QString FkDoacao() const { return QString::number(mFkDoacao); }
    int Pool() const { return mPool; }
    QString EtiquetaBolsa() const { return mEtiquetaBolsa; }
    QString ComponenteSanguineo() const { return mComponenteSanguineo; }
    QString ComponenteSHT() const { return mComponenteSHT; }
    qint16 ComponenteCodigo() const { return mComponenteCodigo; }
    int MovimentoCodigo() const { return mMovimentoCodigo; }
    QString TipoSanguineo() const { return mTipoSanguineo; }
    QString Vencimento() const { return mVencimento; }
    QString Volume() const { return mVolume; }
    /** The stored volume in ml: what a save writes (Volume() is for display). */
    double VolumeMl() const { return mVolumeMl; }
    int Codigo() const { return mCodigo; }
    void setCodigo(int codigo) { mCodigo = codigo; }
    QVariant DataColeta() const { return mDataColeta; }
    QVariant ImprimirEtiqueta() const { return mImprimirEtiqueta; }
    /** The status code of the last classification; 255 before any. */
    quint8 Situacao() const { return mSituacao; }
    qint16 agenciaPropria() const { return mAgencia; }

    bool MatchConsulta(const QString &Codigo);
    /** fkReceptor is the recipient's full code: a narrower type would let a
     *  large code match another recipient's autologous bag. */
    bool MatchTransfusao(const QString &Data, const QString &Codigo, int fkReceptor);
    /** A reservation confirmed as given at Data to fkReceptor: true when
     *  movimento (the reservation's row) is still the component's latest
     *  movement and the component, judged as if in stock, is released for
     *  the recipient then (not expired, not rejected, checked). */
    bool MatchConfirmacaoReserva(const QString &Data, const QString &Codigo, int fkReceptor, int movimento);
    bool MatchInutilizacao(const QString &Codigo);
    bool MatchReacaoTransfusional(const QString &Codigo);
    bool MatchCedencia(const QString &Data, const QString &Codigo);
    bool MatchDevolucaoTransfusao(const QString &Codigo);

    /** The chooser of MatchDevolucaoTransfusao (the search dialog by default). */
    void setEscolhaFracao(EscolhaFracao escolha) { mEscolha = std::move(escolha); }

    static const QString msgInexistente;
    static const QString msgImpressaoRecusada;

private:
    /** Classifies a component at data for receptor; false (msgErro set) when
     *  the code is not a component or the date is not one. */
    bool classifica(const QString &codigo, const QDate &data, int receptor);
    bool abre(const QString &codigo);
    /** The message of the read that failed last: the database's words, not
     *  a bag that is not there. */
    QString falhaLeitura() const;
    void CarregaCampos();
    bool aceita(const QString &Data, const QString &Codigo, int receptor, std::initializer_list<int> aceitos);

    DbConnection *mConexao = nullptr;
    qint16 mAgencia = 0;
    bool mAgenciaLida = false;
    // The database's text of the last read that failed; empty while they answer.
    QString mErroLeitura;
    RecordsetPtr mRs;
    QString mTexto;
    EscolhaFracao mEscolha;

    quint32 mCorTexto = 0;
    bool mAutologa = false;
    bool mAferese = false;
    QString mFase;
    quint8 mFonte = 34;
    QString mMsgErro;
    int mFkDoacao = -1;
    int mPool = -1;
    QString mEtiquetaBolsa;
    QString mComponenteSanguineo;
    QString mComponenteSHT;
    qint16 mComponenteCodigo = 0;
    int mMovimentoCodigo = -1;
    QString mTipoSanguineo;
    QString mVencimento;
    QString mVolume;
    double mVolumeMl = 0;
    int mCodigo = -1;
    QVariant mDataColeta;
    QVariant mImprimirEtiqueta = false;
    quint8 mSituacao = 255;
};

/** Why the bags of document documento (a transfusion, reservation or
 *  cession) may not be printed as fit for use (a label, the request, a
 *  cession's document): the first whose donation is rejected or holds an
 *  exam not done (RegraBolsa::recusaDaDoacao), whatever its movements say,
 *  with its status text naming the exam and its result; the read's failure;
 *  or empty when every bag may. Reads on conexao. */
QString RecusaImpressaoDocumento(DbConnection &conexao, int documento);

/** A window's "new" by bag: asks for a label, component code or pool until
 *  aceita takes the answer or the user gives none. aceita gets a fresh
 *  clsBolsa and the answer; its refusal is shown (janela, titulo) with the
 *  bag's message and the asking goes on. A negative answer ends the asking,
 *  or asks again when repeteNegativo. */
void PedeBolsa(QWidget *janela, const QString &titulo,
               const std::function<bool(clsBolsa &bolsa, const QString &codigo)> &aceita,
               bool repeteNegativo = false);
