#include "admin/frmSistema.h"

#include "admin/Seguranca.h"
#include "platform/db/DbConnection.h"
#include "session/IniKeys.h"
#include "session/RunState.h"

#include <QLineEdit>

namespace {

RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Sistema");
    d.plural = QStringLiteral("Sistemas");
    d.tabela = QStringLiteral("SISTEMA");
    d.marca = QStringLiteral("SISTEMA");
    d.colunas = QStringLiteral("SELECT * FROM SISTEMA ");
    d.pesquisa = QStringLiteral("SELECT CODIGO, NOME AS \"Nome\" FROM SISTEMA ");
    d.listagem = QStringLiteral("SELECT CODIGO,NOME FROM SISTEMA");
    d.carregaPorCodigo = true;
    d.erroInteiro = true;
    d.transacao = true;
    // The main unit: the blood bank itself.
    d.fixos = {1};
    return d;
}

} // namespace

frmSistema::frmSistema(QWidget *parent)
    : RegisterWindow(definicao(), parent)
    , mSeguranca(Seguranca::abreConexao())
{
    setObjectName(QStringLiteral("frmSistema"));
    setChavePermissao(QStringLiteral("mnuFerSistema"));
    setConexao(mSeguranca.get());
    poe(criaCampo(0, QStringLiteral("NOME")), QStringLiteral("Nome"), 0, 0);
    setFocoAposNovo(nullptr);
    setFocoAposExcluir(nullptr);
    carrega();
}

frmSistema::~frmSistema() = default;

void frmSistema::Excluir()
{
    // The unit this very session runs in.
    if (codigoAtual() > 0 && codigoAtual() == gUnidade) {
        aviso(QStringLiteral("A unidade em uso não pode ser excluída!"));
        return;
    }
    RegisterWindow::Excluir();
}

bool frmSistema::gravaOutrasLinhas(DbConnection &db, QString *erro)
{
    if (!gConexao)
        return true;
    // The login lists the units whose name matches the INI file's system
    // name, unless it is told to list them all: unit 1 and the unit in use
    // must stay in that list, checked on what this transaction wrote.
    ParConfig &ini = gConexao->parSist();
    if (ini.Ler(IniKeys::OptionsName, IniKeys::System).toUpper() == QLatin1String("YES"))
        return true;
    const int unidade = codigoAtual();
    if (unidade != 1 && unidade != gUnidade)
        return true;
    bool ok = false;
    const int listada = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SISTEMA WHERE CODIGO=? AND NOME LIKE ?"),
                                  {unidade, ini.Ler(IniKeys::Name, IniKeys::System)}, &ok).toInt();
    if (ok && listada > 0)
        return true;
    *erro = unidade == 1
        ? QStringLiteral("A unidade principal não pode receber este nome: ela deixaria de aparecer no login!")
        : QStringLiteral("A unidade em uso não pode receber este nome: ela deixaria de aparecer no login!");
    return false;
}
