#include "admin/frmSistema.h"

#include "admin/Seguranca.h"
#include "session/RunState.h"

#include <QLineEdit>

namespace {

RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Sistema");
    d.tabela = QStringLiteral("SISTEMA");
    d.marca = QStringLiteral("SISTEMA");
    d.colunas = QStringLiteral("SELECT * FROM SISTEMA ");
    d.pesquisa = QStringLiteral("SELECT CODIGO, NOME AS \"Nome\" FROM SISTEMA ");
    d.listagem = QStringLiteral("SELECT CODIGO,NOME FROM SISTEMA");
    d.carregaPorCodigo = true;
    d.erroInteiro = true;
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
