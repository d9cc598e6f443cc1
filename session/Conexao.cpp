#include "session/Conexao.h"

#include "session/Config.h"
#include "session/RunState.h"

namespace {

/** Whether Firebird refused the file because another process on this
 *  computer holds it with an engine of its own: with the embedded engine,
 *  another copy of the program. */
bool emUsoNesteComputador(const QString &erro)
{
    return erro.contains(QLatin1String("already opened with engine instance"), Qt::CaseInsensitive);
}

/** Through a server, keeps an attachment to the database of params open as
 *  long as principal lives (a child of it): when the last attachment to a
 *  database goes, the server closes it, and an attach that comes meanwhile
 *  (another workstation opening a window) waits for that, a second or more. */
void mantemAberto(DbConnection *principal, const DbConnectParams &params)
{
    if (!principal || params.host.trimmed().isEmpty())
        return;
    const QString nome = QStringLiteral("mantido:") + params.host.trimmed() + QLatin1Char(':') + params.path;
    if (auto *antigo = principal->findChild<DbConnection *>(nome, Qt::FindDirectChildrenOnly)) {
        if (antigo->isOpen())
            return;
        delete antigo;
    }
    auto *mantido = new DbConnection(principal);
    mantido->setObjectName(nome);
    if (!mantido->open(params))
        delete mantido;
}

} // namespace

Conexao::Conexao()
    : mParSist(std::make_shared<ParConfig>()),
      mAtiva(std::make_unique<DbConnection>())
{
}

Conexao::~Conexao() = default;

void Conexao::setParSist(std::shared_ptr<ParConfig> par)
{
    if (par)
        mParSist = std::move(par);
}

void Conexao::Fechar()
{
    mAtiva->close();
    mAberta = false;
}

bool Conexao::Abrir(const QString &grupo)
{
    const ConexaoSpec destino = Config::build(*mParSist, grupo, false);
    mStrConexao = destino.driver;
    if (!destino.ok()) {
        Config::showFailure(destino.failureMessage(destino.errorCode, destino.errorText));
        return false;
    }
    auto fresh = std::make_unique<DbConnection>();
    if (!fresh->open(destino.params)) {
        Config::showFailure(emUsoNesteComputador(fresh->lastError())
                                ? QStringLiteral("O programa já está aberto neste computador: o banco de dados %1 "
                                                 "está em uso por outra cópia dele.\nUse a janela que já está "
                                                 "aberta, ou feche-a antes de abrir o programa de novo.")
                                      .arg(destino.params.path)
                                : destino.failureMessage(fresh->lastErrorCode(), fresh->lastError()));
        return false;
    }
    if (mAberta)
        mAtiva->close();
    mAtiva = std::move(fresh);
    mAberta = true;
    mStrConexao = destino.connectionString();
    return true;
}

std::unique_ptr<Conexao> AbreConexaoFoto()
{
    if (!gConexao)
        return nullptr;
    auto foto = std::make_unique<Conexao>();
    foto->setParSist(gConexao->ParSist());
    // Each window opens and closes a connection of its own.
    if (foto->Abrir(QStringLiteral("FOTO")))
        mantemAberto(gConexao->Ativa(), foto->Ativa()->params());
    return foto;
}
