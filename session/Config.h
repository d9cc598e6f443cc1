#pragma once

#include "session/ParConfig.h"
#include "platform/db/DbConnection.h"

#include <QString>

/** What one database group of the INI file gives: the clauses of its
 *  connection string and the parameters that open it. The password clause is
 *  kept masked; the password itself lives only in params. */
struct ConexaoSpec
{
    QString driver;
    QString user;
    QString password;
    QString database;
    DbConnectParams params;
    int errorCode = 0;      ///< 0 when the group gave a usable connection
    static constexpr int SemArquivo = 3; ///< errorCode: the INI file is missing, errorText says so
    static constexpr int ChaveInvalida = 4; ///< errorCode: a key holds what it cannot hold, errorText says which
    QString errorText;

    bool ok() const { return errorCode == 0; }
    /** What the user is told of a group that gave no usable connection: a
     *  missing INI file or a key that cannot be read as such, anything else
     *  as failureMessage. */
    QString falha() const;
    QString connectionString() const { return driver + user + password + database; }
    /** The failure message of a connection to this group. */
    QString failureMessage(int code, const QString &description) const;
};

/** Builds the connection string of a database group without opening it, for
 *  the classes that open connections of their own. Every key a group leaves
 *  empty comes from section MainServer. */
class Config
{
public:
    Config();

    /** The connection string of group DatabaseKey (the group named by Modo when
     *  empty); params, when given, receives what opens it. On failure shows the
     *  connection message and answers the empty text. */
    QString strConexao(const QString &DatabaseKey = {}, DbConnectParams *params = nullptr);

    /** Key Modo of section System, read anew at each call. */
    QString Modo();

    ParConfig &ParSist() { return mParSist; }

    /** Reads the group's keys through par (setting its Grupo) and derives the
     *  connection. withDialect adds "Dialect=3; " after the password clause. */
    static ConexaoSpec build(ParConfig &par, const QString &group, bool withDialect);

    /** Shows the connection failure message. */
    static void showFailure(const QString &text);

private:
    ParConfig mParSist;
};
