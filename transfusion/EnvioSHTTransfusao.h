#pragma once

#include "platform/db/Recordset.h"

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QString>

class DbConnection;
class QProgressBar;
class QTimer;
class QWidget;

/** The state-system send of one transfusion document ("Enviar Dados para o
 *  SHT Web"): every bag row the state system has not accepted yet is
 *  reported as a transfusion, and at the blood bank's unit a bag of another
 *  agency first as a cession to that agency; a pool is one report.
 *
 *  The run goes one row per timer step, with its pauses between the calls,
 *  so the window keeps answering. Each row is claimed without waiting and
 *  its sent mark read again before it goes (the batch window claims the same
 *  keys), so two workstations never both send it. A transfusion whose
 *  cession failed, or was not sent, in the run is held back. */
class EnvioSHTTransfusao : public QObject
{
    Q_OBJECT
public:
    /** janela titles the messages and owns the client's boxes; barra (may be
     *  null) shows the progress while a run goes. */
    EnvioSHTTransfusao(QWidget *janela, QProgressBar *barra, QObject *parent = nullptr);
    ~EnvioSHTTransfusao() override;

    /** Starts the run for the document; false (after its message) when
     *  there is nothing to send or the rows cannot be read. */
    bool inicia(int documento);
    bool emAndamento() const { return mEmAndamento; }
    /** Stops the run between rows (the window closes). */
    void interrompe();
    /** The connection read and written (gConexao's when unset). */
    void setConexao(DbConnection *conexao) { mConexao = conexao; }

    /** Scales the pauses between calls (tests: 0). */
    static void setEscalaPausas(double escala);

signals:
    /** The run ended; recarregar: the document is to be loaded again. */
    void terminado(bool recarregar);

private slots:
    void passo();

private:
    DbConnection *banco() const;
    void aviso(const QString &texto);
    void gravaRecusa(int codigo, const QString &texto);
    /** Sends one row; answers the pause before the next one. */
    int envia(int codigo, const QString &pool, const QString &destino);
    void fim(bool recarregar);

    QPointer<QWidget> mJanela;
    QPointer<QProgressBar> mBarra;
    QTimer *mTimer;
    DbConnection *mConexao = nullptr;
    bool mEmAndamento = false;
    int mDocumento = 0;
    RecordsetPtr mLinhas;
    QString mAgencia;
    int mUltimoCodigo = 0;
    QString mUltimoPool;
    QString mUltimoResultado;
    bool mFalhou = false;
    /** Bag rows and pools whose cession this run did not get accepted:
     *  true when it failed, false when another workstation holds it. */
    QHash<int, bool> mCessoesPendentes;
    QHash<QString, bool> mPoolsPendentes;
};
