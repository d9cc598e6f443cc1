#pragma once

#include "platform/db/Recordset.h"
#include "platform/docs/Campo.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class DbConnection;
class JsonValue;

/** The client of the state blood-transfusion system (SHT): asks the
 *  authentication centre for a token before every operation, then sends a
 *  donation, its component production or a bag's destination, or asks for
 *  deferred donors or a range of SUS bag numbers.
 *
 *  One object per record: the environment (test or production, from the run
 *  state's mode) is fixed when it is created. Requests block the caller until
 *  the answer or the time-out; the INI's Timeout bounds each operation, its
 *  token included, and ShtHooks::espera tells the frame while it waits.
 *
 *  The client shows nothing itself. Every message the user must see becomes
 *  an Aviso: handed at once to the Avisar function when one is set (a window
 *  sets mostrarEm(this)), and kept in Avisos(). Neither the secret nor the
 *  token ever appears in an Aviso or a log entry. */
class SHTWeb
{
public:
    struct Aviso
    {
        QMessageBox::Icon icone = QMessageBox::Information;
        QString titulo;
        QString texto;
    };
    using Avisar = std::function<void(const Aviso &)>;

    SHTWeb();

    void setModulo(const QString &sValor) { mModulo = sValor; }
    void setPool(const QString &sValor) { mPool = sValor; }
    QString SUSInicial() const { return mSUSInicial; }
    QString SUSFinal() const { return mSUSFinal; }
    void setMensagem(bool sValor) { mMensagem = sValor; }
    void setVerErros(bool sValor) { mVerErros = sValor; }
    bool Retorno() const { return mRetorno; }
    /** Why the last send failed, on one line (also when no box showed it):
     *  a batch run logs it. */
    QString motivoFalha() const { return mMotivo; }
    /** The last send failed for want of a token: the next would too. */
    bool semToken() const { return mSemToken; }
    /** The last production send marked "999999" without a request. */
    bool producaoSemEnvio() const { return mProducaoSemEnvio; }
    /** The donation's components that the last production send left out
     *  for want of a state code (COMPONENTE_SANGUINEO.CODIGO_SHTW). */
    QStringList componentesSemCodigo() const { return mSemCodigo; }
    /** The own agency's state code; apostrophes around it (an SQL literal, as
     *  callers hand it) are dropped. */
    void setAgencia(const QString &sValor);

    /** Deferred donors by name, sex and birth date ("dd/mm/yyyy"; only its
     *  year with bUsarAno): a table of six text columns (Nascimento, Nome do
     *  Doador, Impedimento, Tipo, Banco Impedimento, Detalhes), or null after
     *  a failure (an Aviso tells it). */
    RecordsetPtr getImpedidos(const QString &sDataNascimento, const QString &sSexo,
                              const QString &sNome, bool bUsarAno);
    /** Sends a donation and its donor; true when the state system accepted it
     *  and the donation was marked as sent. */
    bool enviarDoacao(int iCodigo);
    /** Sends the component production of a donation; Retorno tells. */
    void enviarProducao(int iCodigo);
    /** Sends the destination of a movement bag (or of its whole pool);
     *  Retorno tells. */
    void enviarDestino(int iCodigo);
    /** Asks for the SUS number range of an authorised request; on true the
     *  range stands in SUSInicial and SUSFinal. */
    bool getNumeroSUS(const QString &sCodigo);

    void setAvisar(Avisar avisar) { mAvisar = std::move(avisar); }
    /** The connection its reads and marks go through (gConexao's active one
     *  when unset); a batch window sending on a connection of its own. */
    void setConexao(DbConnection *conexao) { mConexao = conexao; }
    /** Avisar that shows each Aviso as a message box over parent. */
    static Avisar mostrarEm(QWidget *parent);
    QList<Aviso> Avisos() const { return mAvisos; }

    /** The test environment was chosen at creation. */
    bool ambienteTeste() const { return mTeste; }
    /** What the user is told when the INI leaves empty a key a send needs;
     *  empty when all are set. Lets a window check before it writes. */
    QString faltaConfiguracaoEnvio() const { return faltaConfiguracao({}); }

    /** Standard Base64 of the text's characters taken as bytes (codes above
     *  255 as "?"). */
    static QString Base64EncodeText(const QString &texto);

    /** How a send handles its answer (internal to the client). */
    struct Envio;

private:

    /** Asks for a token; first, every key of the INI the operation needs
     *  (the credentials and addresses of this environment, and exigidas)
     *  must be set, or the user is told which are missing. */
    bool getToken(const QString &escopo, const QStringList &exigidas = {});
    bool enviarDados(const QString &caminho, QString &sDados, const QString &escopo);
    bool HttpRequest(const QString &url, const QList<Campo> &cabecalhos, QString &resposta,
                     const QString &corpo, const QString &metodo);
    QString escopoNaUrl(const QString &escopo) const;
    /** What the user is told when the INI leaves empty a key the operation
     *  needs (exigidas: keys of section SHT beyond this environment's
     *  credentials and addresses); empty when all are set. */
    QString faltaConfiguracao(const QStringList &exigidas) const;
    int prazoRestanteMs() const;
    QList<Campo> cabecalhosConsulta() const;

    void avisa(QMessageBox::Icon icone, const QString &titulo, const QString &texto);
    void mostraCorpo(const QString &corpo);
    /** Ends a send with error numero: its box when VerErros; motivo (the
     *  description when empty) becomes motivoFalha. */
    void erroEnvio(const Envio &envio, int numero, const QString &descricao, const QString &motivo = {});
    void trataRecusa(const Envio &envio, int iCodigo, const QString &resposta);
    QString limpa(const QString &texto) const;
    /** Appends an entry to the frame's log; answers it. */
    QString registra(const QString &entrada);
    DbConnection *banco() const;

    // The bodies, built from the database; false with the failure's text.
    bool corpoDoacao(int iCodigo, JsonValue &doador, QString &erro);
    bool corpoDestino(int iCodigo, JsonValue &destino, QString &erro);

    bool mTeste = false;
    QString mClientId;
    QString mClientSecret;
    QString mAuthBase;
    QString mApiBase;
    QString mConsumerId;
    QString mCodigoBanco;
    QString mCodigoAgencia;
    int mTimeout = 30;
    // One operation (its token and its call) ends within mTimeout.
    QDeadlineTimer mPrazo{QDeadlineTimer::Forever};

    QString mToken;
    QString mModulo;
    QString mPool = QStringLiteral("False");
    QString mAgencia;
    bool mMensagem = false;
    bool mVerErros = true;
    bool mRetorno = false;
    QString mMotivo;
    bool mSemToken = false;
    bool mSemConfiguracao = false;
    bool mExpirou = false; // the last exchange ran out of time
    QString mFalhaToken;
    bool mProducaoSemEnvio = false;
    QStringList mSemCodigo;
    QString mSUSInicial;
    QString mSUSFinal;

    Avisar mAvisar;
    QList<Aviso> mAvisos;
    DbConnection *mConexao = nullptr;
};
