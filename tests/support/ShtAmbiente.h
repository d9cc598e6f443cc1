#pragma once

#include "tests/support/FakeShtServer.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/TestEnv.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

class DbConnection;

namespace TestEnv {

/** What a test of the state-system client needs: a fresh main database (the
 *  template's, opened as the run state's gConexao in mode "Prod"), an INI
 *  whose section SHT points both environments at a FakeShtServer, and that
 *  server. The test environment uses its own client identifier and secret,
 *  so a request tells which environment sent it.
 *
 *      TestEnv::ShtAmbiente amb;              // in the test class
 *      QVERIFY(amb.preparar());               // initTestCase
 *      amb.tokenOk();                         // the next tokens succeed
 *      amb.servidor().script(amb.api("/doacao/v2/dados"), FakeShtServer::json(...));
 *
 *  With ZELBO_FIREBIRD_SERVIDOR set in the environment the same databases are
 *  opened through a Firebird server instance of the test's own (a second
 *  CTest entry runs a test that way), so every connection the run state
 *  makes from the INI goes through the network. */
class ShtAmbiente
{
public:
    static constexpr const char *clientIdProd = "0123456789abcdef0123456789abcdef";
    static constexpr const char *secretProd = "Se5r3tPr";
    static constexpr const char *clientIdTest = "fedcba9876543210fedcba9876543210";
    static constexpr const char *secretTest = "Se5r3tTs";
    static constexpr const char *token = "eyTOKEN.abc.123";
    static constexpr const char *codigoBanco = "42";
    static constexpr const char *codigoAgencia = "4242";

    ShtAmbiente() = default;
    ~ShtAmbiente();
    ShtAmbiente(const ShtAmbiente &) = delete;
    ShtAmbiente &operator=(const ShtAmbiente &) = delete;

    /** Copies the database, writes the INI and opens gConexao; false with
     *  the reason in erro. With servidor (or ZELBO_FIREBIRD_SERVIDOR set)
     *  through a Firebird server instance of the test's own. */
    bool preparar(QString *erro = nullptr, bool servidor = false);
    /** The Firebird server the INI points at, or null when embedded. */
    ServidorFirebird *servidorFirebird() const { return mFirebird.get(); }

    FakeShtServer &servidor() { return mServidor; }
    DbConnection &db();
    QString pasta() const { return mDir.path(); }

    /** Writes a key of section SHT (an empty value removes it). */
    void setIni(const QString &chave, const QString &valor);

    /** The token path and an API path as the server sees them. */
    static QByteArray caminhoToken();
    static QByteArray api(const QByteArray &caminho);
    /** Scripts the token path to answer the token. */
    void tokenOk();
    /** The token, and the answers a donation, a destination and a production
     *  sent on the road get: the state system's codes D1/99, R1/D1 and P7. */
    void respostasDaEstrada();

    /** Runs a fixture's statement on the program's connection, or as the
     *  databases' owner where only the owner may (Dono::executaNaConexao);
     *  false with the database's text in erro. */
    bool exec(const QString &sql, const QVariantList &params = {}, QString *erro = nullptr);
    /** Runs each of the fixture's statements in turn; false at the first
     *  that fails, with the database's text and the statement in erro. */
    template <typename Lista>
    bool semeia(const Lista &sementes, QString *erro)
    {
        QStringList sqls;
        for (const char *sql : sementes)
            sqls << QString::fromUtf8(sql);
        return TestEnv::semeia(db(), sqls, erro);
    }
    /** The first column of the first row, or an invalid value. */
    QVariant valor(const QString &sql, const QVariantList &params = {});

private:
    QTemporaryDir mDir;
    FakeShtServer mServidor;
    std::unique_ptr<ServidorFirebird> mFirebird;
    Dono mDono;
};

} // namespace TestEnv
