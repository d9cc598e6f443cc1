#pragma once

class Conexao;
class DbConnection;

/** Where a dialog reads its records from: a connection object, an open
 *  database connection (neither owned), or, when neither was given, the
 *  global connection of the run. Dialogs inherit it as their setCon/con. */
class OrigemConexao
{
public:
    void setCon(Conexao *conexao)
    {
        mConexao = conexao;
        mAtiva = nullptr;
    }
    void setCon(DbConnection *conexao)
    {
        mAtiva = conexao;
        mConexao = nullptr;
    }
    DbConnection *con() const;

private:
    Conexao *mConexao = nullptr;
    DbConnection *mAtiva = nullptr;
};
