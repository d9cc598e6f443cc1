#pragma once

#include "platform/db/DbConnection.h"

#include <QObject>
#include <QVariantList>

class AsyncQuery;
class QWidget;

/** Runs one read off the GUI thread, on a connection of its own to the
 *  database of a window's connection. A quick read is simply waited for; one
 *  that outlasts a short delay gets a progress box with "Cancelar" (modal to
 *  the whole program) and is waited for in a local event loop, so windows
 *  keep painting and timers keep firing. Cancelar stops the statement in the
 *  engine and gives the user control back within about a second, even from
 *  a server that does not answer (the read's worker is then left to end by
 *  itself). */
class ConsultaEmEspera : public QObject
{
    Q_OBJECT
public:
    enum Fim { Pronta, Falhou, Cancelada };

    /** How long a read is waited for before the progress box shows. */
    static constexpr int AtrasoMs = 400;
    /** The progress box's object name. */
    static const QString NomeProgresso;

    /** janela: whose title the progress box takes and over which it shows. */
    explicit ConsultaEmEspera(QWidget *janela);
    ~ConsultaEmEspera() override;

    /** Reads sql with valores from origem's database and returns when the
     *  read is over: the rows, the failure's text or cancelled. origem
     *  reports it by ExecuteComplete as its own statements. A connection in a
     *  transaction reads on itself (another attachment would not see its
     *  uncommitted rows). When the second connection cannot be opened the
     *  read fails, erro saying so: read on the window's connection it could
     *  be neither shown as under way nor given up. */
    Fim executa(DbConnection &origem, const QString &sql, const QVariantList &valores, RecordsetPtr *linhas,
                QString *erro);
    /** Stops the read under way, if any (its window was closed). */
    void cancela();
    bool ocupada() const { return mOcupada; }

private:
    QWidget *mJanela;
    AsyncQuery *mConsulta;
    bool mOcupada = false;
};
