#pragma once

#include "session/ParConfig.h"
#include "platform/db/DbConnection.h"

#include <QString>

#include <memory>

/** The connection to the database of one group of the INI file. Abrir reads
 *  the group's keys (falling back to section MainServer), derives the
 *  database password and opens a new connection; only when that succeeded
 *  does it replace the one held so far. Failures are shown to the user here
 *  and never carry the user or the password. */
class Conexao
{
public:
    Conexao();
    /** A window's connection (AbrirDaJanela) is given back rather than closed. */
    ~Conexao();
    Conexao(const Conexao &) = delete;
    Conexao &operator=(const Conexao &) = delete;

    /** The connection string of the last successful Abrir (password masked). */
    QString strConexao() const { return mStrConexao; }

    /** The INI access; windows opening a second connection share the main one's. */
    void setParSist(std::shared_ptr<ParConfig> par);
    std::shared_ptr<ParConfig> ParSist() const { return mParSist; }
    ParConfig &parSist() const { return *mParSist; }

    void setAberta(bool aberta) { mAberta = aberta; }
    bool Aberta() const { return mAberta; }

    /** The database connection; never null, open after a successful Abrir. */
    DbConnection *Ativa() const { return mAtiva.get(); }

    void Fechar();

    /** Opens the database of group grupo; answers whether this open succeeded
     *  (Aberta tells whether a connection is held). */
    bool Abrir(const QString &grupo);

    /** Abrir for a connection of a window's own beside the main one. Through
     *  a server it takes, when there is one, a connection to the same
     *  database with the same login that a window closed earlier and that
     *  still answers; and closing gives it back, open, for the next window
     *  (unless a transaction is open on it), kept by the main connection.
     *  A new attachment costs several trips to the server and its check of
     *  the login; and while a database has none left the server closes it,
     *  so that another workstation's window opening meanwhile waits a second
     *  or more. */
    bool AbrirDaJanela(const QString &grupo);

    /** Opens conexao as DbConnection::open does. Through a server, on the
     *  program's window thread, an attachment that takes longer than
     *  DbConnection::EsperaVisivelMs shows the wait with "Cancelar"
     *  meanwhile, as the connections' own waits do: Cancelar gives it up at
     *  once (DbConnection::Desistencia::Usuario). */
    static bool abreComEspera(DbConnection &conexao, const DbConnectParams &params);
    /** The wait's box (a QProgressDialog) object name. */
    static const QString NomeEspera;

private:
    bool abre(const QString &grupo, bool daJanela);
    void devolve();

    std::shared_ptr<ParConfig> mParSist;
    std::unique_ptr<DbConnection> mAtiva;
    bool mAberta = false;
    bool mDaJanela = false; // given back when closed
    QString mStrConexao;
};

/** A connection of its own to the photo database (group "FOTO"), on the main
 *  connection's INI access; null while there is no main connection. */
std::unique_ptr<Conexao> AbreConexaoFoto();
