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
    foto->Abrir(QStringLiteral("FOTO"));
    return foto;
}
