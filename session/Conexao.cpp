#include "session/Conexao.h"

#include "session/AtualizacaoBanco.h"
#include "session/Config.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/RunState.h"

#include "platform/AcaoDoUsuario.h"
#include "platform/db/ErroBanco.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

/** Whether Firebird refused the file because another process on this
 *  computer holds it with an engine of its own: with the embedded engine,
 *  another copy of the program. */
bool emUsoNesteComputador(const QString &erro)
{
    return erro.contains(QLatin1String("already opened with engine instance"), Qt::CaseInsensitive);
}

/** The database of params as the user knows its place. */
QString nomeDoBanco(const DbConnectParams &params)
{
    const QString host = params.host.trimmed();
    return host.isEmpty() ? params.path : host + QLatin1Char(':') + params.path;
}

/** Whether the session's main connection reached the server params names:
 *  a refusal of it now means the server or the network went away. */
bool sessaoNoServidor(const DbConnectParams &params, const Conexao *quem)
{
    const QString host = params.host.trimmed();
    return gConexao && gConexao != quem && gConexao->Aberta() && !host.isEmpty()
           && gConexao->Ativa()->params().host.trimmed().compare(host, Qt::CaseInsensitive) == 0;
}

/** An open the engine refused, in the user's words: why, and what of the
 *  INI file to check when the INI is what is wrong. A refusal the engine
 *  gives no known motive for keeps the full report. */
QString falhaDeAbertura(const ConexaoSpec &destino, const QString &grupo, const ParConfig &par, int codigo,
                        const QString &erro)
{
    using ErroBanco::Motivo;
    const Motivo motivo = ErroBanco::motivo(erro);
    if (motivo == Motivo::Outro || motivo == Motivo::EstruturaMudou)
        return destino.failureMessage(codigo, erro);
    QString texto = QStringLiteral("Não foi possível abrir o banco de dados %1.\n").arg(nomeDoBanco(destino.params))
                    // No session reached the server yet: it may be the INI's.
                    + (motivo == Motivo::ConexaoPerdida
                           ? QStringLiteral("O servidor do banco de dados não aceitou a conexão: não está no ar, "
                                            "não respondeu, ou o endereço ou a porta não são os dele.")
                           : ErroBanco::paraUsuario(erro));
    const QString confira = QStringLiteral("\nConfira no arquivo %1, seção [%2] (ou [%3], para as chaves que ela "
                                           "não tiver), ")
                                .arg(par.fileName(), grupo, IniKeys::MainServer);
    switch (motivo) {
    case Motivo::UsuarioRecusado: {
        texto += confira + QStringLiteral("as chaves %1 (o usuário; SYSDBA quando não há) e %2 (a senha; com %2=Default, "
                                          "a senha é a da chave %3)")
                               .arg(IniKeys::UserName, IniKeys::UserPassword, IniKeys::DefaultPassword);
        // Any desk may change the desks' user's own password (the engine
        // lets every user do so), and every other desk is refused then.
        const QString usuario = destino.params.user.trimmed();
        if (!usuario.isEmpty() && usuario.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0)
            texto += QStringLiteral(".\nSe todas as estações são recusadas, a senha do usuário das estações (%1) pode ter "
                                    "sido trocada numa delas: o administrador a repõe no servidor com db/upgrade "
                                    "--estacoes-password")
                         .arg(usuario);
        break;
    }
    case Motivo::BancoInexistente:
        texto += confira + QStringLiteral("as chaves %1 e %2 (a pasta e o arquivo do banco de dados)")
                               .arg(IniKeys::Directory, IniKeys::Name);
        break;
    case Motivo::ConexaoPerdida:
        texto += confira + QStringLiteral("a chave %1 (o endereço do servidor, com /porta quando não é a 3050), e se "
                                          "o servidor está no ar")
                               .arg(IniKeys::Server);
        break;
    default:
        return texto;
    }
    return texto + QLatin1Char('.');
}

/** The description of a server that answered but did not complete the
 *  connection in time: the key that bounds the wait. */
QString alemDoPrazo(const QString &erro, const QString &grupo, const ParConfig &par)
{
    return erro
           + QStringLiteral(" O tempo de espera é o da chave %1 (em segundos; 0 espera sem limite) do arquivo %2, "
                            "seção [%3] (ou [%4], quando ela não a tem).")
                 .arg(IniKeys::ConnectTimeout, par.fileName(), grupo, IniKeys::MainServer);
}

// How many connections to one database closed windows leave open: a desk
// seldom has more windows on it open at once.
constexpr int kOciosasPorBanco = 2;

bool mesmoBanco(const DbConnectParams &a, const DbConnectParams &b)
{
    return a.host.trimmed() == b.host.trimmed() && a.path == b.path && a.user == b.user && a.password == b.password;
}

/** The main connection, which keeps the connections closed windows left
 *  open (children of it: they go when it goes); null when there is none. */
DbConnection *guardiaDasOciosas(const Conexao *exceto)
{
    if (!gConexao || gConexao == exceto || !gConexao->Aberta() || !gConexao->Ativa()->isOpen())
        return nullptr;
    return gConexao->Ativa();
}

const QString kOciosa = QStringLiteral("ociosa");

/** The connections to params' database that guardia keeps. */
QList<DbConnection *> ociosas(const DbConnection *guardia, const DbConnectParams &params)
{
    QList<DbConnection *> todas = guardia->findChildren<DbConnection *>(kOciosa, Qt::FindDirectChildrenOnly);
    todas.removeIf([&](const DbConnection *c) { return !mesmoBanco(c->params(), params); });
    return todas;
}

/** A connection to params' database a closed window left open and that
 *  still answers; those that do not are closed. */
std::unique_ptr<DbConnection> tomaOciosa(const DbConnectParams &params, const Conexao *quem)
{
    DbConnection *guardia = guardiaDasOciosas(quem);
    if (!guardia || params.host.trimmed().isEmpty())
        return nullptr;
    for (DbConnection *c : ociosas(guardia, params)) {
        c->setParent(nullptr);
        c->setObjectName({});
        std::unique_ptr<DbConnection> ociosa(c);
        if (ociosa->isOpen() && ociosa->responde()) {
            ociosa->clearError();
            return ociosa;
        }
    }
    return nullptr;
}

/** The wait for the server, with texto and Cancelar (desiste), until
 *  acabou(): a box modal to the whole program, over the active window. The
 *  wait is part of the action under way: an action that lost the
 *  connection meanwhile does not end inside it, and tells the loss in its
 *  one box. Without widgets it is only waited for. */
void mostraEspera(const QString &texto, const std::function<bool()> &acabou, const std::function<void()> &desiste)
{
    const AcaoDoUsuario::Caixa naAcao;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        while (!acabou())
            QThread::msleep(10);
        return;
    }
    QProgressDialog espera(texto, QStringLiteral("Cancelar"), 0, 0, QApplication::activeWindow());
    espera.setObjectName(Conexao::NomeEspera);
    espera.setWindowTitle(Mensagens::TituloConexao);
    espera.setWindowModality(Qt::ApplicationModal);
    espera.setAutoClose(false);
    espera.setAutoReset(false);
    espera.setMinimumDuration(0);
    QObject::connect(&espera, &QProgressDialog::canceled, &espera, desiste);
    espera.show();
    // The wait cursor would hide that Cancelar can be pressed.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QEventLoop laco;
    QTimer olha;
    olha.setInterval(10);
    QObject::connect(&olha, &QTimer::timeout, &laco, [&] {
        if (acabou())
            laco.quit();
    });
    olha.start();
    if (!acabou())
        laco.exec();
    QApplication::restoreOverrideCursor();
}

// A window's reads on a server that does not answer at once show it.
[[maybe_unused]] const bool kEsperaVisivel = (DbConnection::defineEsperaVisivel(&mostraEspera), true);

} // namespace

const QString Conexao::NomeEspera = QStringLiteral("prgConexao");

bool Conexao::abreComEspera(DbConnection &conexao, const DbConnectParams &params)
{
    if (params.host.trimmed().isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance())
        || !AcaoDoUsuario::naThreadPrincipal())
        return conexao.open(params);
    // Opened on a thread of its own, so that this one can show the wait; a
    // quick attachment is waited for as any call is: nothing else runs
    // meanwhile and no box flickers.
    std::atomic<bool> desiste{false};
    return DbConnection::aguardaComEspera(
        QStringLiteral("Aguardando o servidor %1 completar a conexão...").arg(params.host.trimmed()),
        DbConnection::EsperaVisivelMs, [&] { return conexao.open(params, &desiste); }, [&desiste] { desiste = true; });
}

Conexao::Conexao()
    : mParSist(std::make_shared<ParConfig>()),
      mAtiva(std::make_unique<DbConnection>())
{
}

Conexao::~Conexao()
{
    if (mDaJanela)
        devolve();
}

void Conexao::setParSist(std::shared_ptr<ParConfig> par)
{
    if (par)
        mParSist = std::move(par);
}

void Conexao::Fechar()
{
    if (mDaJanela)
        devolve();
    else
        mAtiva->close();
    mAberta = false;
}

void Conexao::devolve()
{
    mDaJanela = false;
    DbConnection *guardia = guardiaDasOciosas(this);
    // A transaction left open is not the next window's: closing undoes it.
    if (!mAberta || !guardia || mAtiva->params().host.trimmed().isEmpty() || !mAtiva->isOpen()
        || mAtiva->inTransaction() || ociosas(guardia, mAtiva->params()).size() >= kOciosasPorBanco) {
        mAtiva->close();
        return;
    }
    mAtiva->clearError();
    mAtiva->setObjectName(kOciosa);
    mAtiva.release()->setParent(guardia);
    mAtiva = std::make_unique<DbConnection>();
}

bool Conexao::Abrir(const QString &grupo)
{
    return abre(grupo, false);
}

bool Conexao::AbrirDaJanela(const QString &grupo)
{
    return abre(grupo, true);
}

bool Conexao::abre(const QString &grupo, bool daJanela)
{
    const ConexaoSpec destino = Config::build(*mParSist, grupo, false);
    mStrConexao = destino.driver;
    if (!destino.ok()) {
        Config::showFailure(destino.falha());
        return false;
    }
    std::unique_ptr<DbConnection> fresh = daJanela ? tomaOciosa(destino.params, this) : nullptr;
    if (!fresh)
        fresh = std::make_unique<DbConnection>();
    if (!fresh->isOpen() && !abreComEspera(*fresh, destino.params)) {
        // The user gave up: nothing he does not know.
        if (fresh->desistencia() == DbConnection::Desistencia::Usuario)
            return false;
        if (ErroBanco::conexaoPerdida(fresh->lastError()) && sessaoNoServidor(destino.params, this)) {
            // Told as what it is (a lost connection, in the box's own words),
            // once per action: the INI has not changed. A window that needs
            // it does not open blank.
            DbConnection::notaPerdaNaAcao(fresh->lastError());
            Mensagens::show(nullptr, QMessageBox::Warning, Mensagens::TituloConexao, fresh->lastError());
            return false;
        }
        const DbConnection::Desistencia desistiu = fresh->desistencia();
        // A wait the INI's bound ended names that key.
        const QString erro = desistiu == DbConnection::Desistencia::Prazo
                                 ? alemDoPrazo(fresh->lastError(), grupo, *mParSist)
                                 : fresh->lastError();
        QString aviso = emUsoNesteComputador(erro)
                            ? QStringLiteral("O programa já está aberto neste computador: o banco de dados %1 "
                                             "está em uso por outra cópia dele.\nUse a janela que já está "
                                             "aberta, ou feche-a antes de abrir o programa de novo.")
                                  .arg(destino.params.path)
                            : falhaDeAbertura(destino, grupo, *mParSist, fresh->lastErrorCode(), erro);
        // How long it was waited for, which the engine's motive leaves out.
        if ((desistiu == DbConnection::Desistencia::ServidorMudo || desistiu == DbConnection::Desistencia::Prazo)
            && ErroBanco::conexaoPerdida(erro))
            aviso += QLatin1Char('\n') + erro;
        Config::showFailure(aviso);
        return false;
    }
    if (mAberta)
        Fechar();
    mAtiva = std::move(fresh);
    // The main database may have been upgraded while the connection was
    // lost: the program works only on one of its own version.
    mAtiva->setConfereAoReatar([](DbConnection &db) {
        return gConexao && gConexao->Ativa() == &db ? AtualizacaoBanco::pendencia(db) : QString();
    });
    mAberta = true;
    mDaJanela = daJanela;
    mStrConexao = destino.connectionString();
    Mensagens::conexaoRestabelecida();
    return true;
}

std::unique_ptr<Conexao> AbreConexaoFoto()
{
    if (!gConexao)
        return nullptr;
    auto foto = std::make_unique<Conexao>();
    foto->setParSist(gConexao->ParSist());
    // Each window has a connection of its own while it is open.
    foto->AbrirDaJanela(QStringLiteral("FOTO"));
    return foto;
}
