/*
 * Edits the cities, tying a state picker to a municipality picker whose list is narrowed to the
 * chosen state. Picking a state passes through dacCampo_Change, which lists that state's
 * municipalities and empties the one shown; registroMostrado then puts a loaded city's own
 * municipality back. A new city starts with the state that estadoDoSite reads from the unit's
 * settings. ValidaDados holds back an incomplete city before it is saved.
 */
#include "registers/frmCidade.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "platform/db/DbConnection.h"
#include "session/RunState.h"

#include <QGridLayout>
#include <QLineEdit>

namespace {
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Cidade");
    d.plural = QStringLiteral("Cidades");
    d.tabela = QStringLiteral("CIDADE");
    d.marca = QStringLiteral("CIDADE");
    d.colunas = QStringLiteral("SELECT * FROM CIDADE ");
    d.carregaPorCodigo = true;
    d.pesquisa = QStringLiteral("SELECT CIDADE.CODIGO, CIDADE.NOME AS \"Nome\", ESTADO.SIGLA AS UF FROM CIDADE "
                                "LEFT JOIN ESTADO ON CIDADE.ESTADO=ESTADO.CODIGO");
    // A city with no municipality still gets its line, as a hyphen followed by its name, because
    // the CASE turns the missing name into an empty text; joined with a null, the whole text would
    // be null.
    d.listagem = QStringLiteral(
        "SELECT CASE WHEN MUNICIPIO_SHT IS NULL THEN '' ELSE MUNICIPIO_SHT.NOME END || '-' || CIDADE.NOME,"
        "ESTADO.SIGLA || ' - ' || ESTADO.DESCRICAO FROM CIDADE LEFT JOIN ESTADO ON CIDADE.ESTADO=ESTADO.CODIGO "
        "LEFT JOIN MUNICIPIO_SHT ON MUNICIPIO_SHT.CODIGO=CIDADE.MUNICIPIO_SHT");
    d.relatorio = QStringLiteral("crpCidade");
    // City 1 is the blank choice of every city picker.
    d.fixos = {1};
    return d;
}
} // namespace

frmCidade::frmCidade(QWidget *parent)
    : RegisterWindow(definicao(), parent), datEstado(new SelectData(this)), datMunicipio(new SelectData(this)),
      dacCampo(new DataCombo(this)), dcbMunicipio(new DataCombo(this))
{
    setObjectName(QStringLiteral("frmCidade"));
    datMunicipio->setObjectName(QStringLiteral("datMunicipio"));
    datEstado->setObjectName(QStringLiteral("datEstado"));
    datMunicipio->setConexao(conexao());
    datEstado->setConexao(conexao());
    // Listed once a state is known.
    datMunicipio->setSqlWhere(QStringLiteral("ESTADO=?"), {estadoDoSite()});
    dacCampo->setObjectName(QStringLiteral("dacCampo"));
    dacCampo->setRowSource(datEstado, QStringLiteral("ESTADO"));
    dcbMunicipio->setObjectName(QStringLiteral("dcbMunicipio"));
    dcbMunicipio->setRowSource(datMunicipio, QStringLiteral("MUNICIPIO_SHT"));
    dcbMunicipio->setListField(QStringLiteral("NOME"));
    dcbMunicipio->setBoundColumn(QStringLiteral("CODIGO"));
    liga(dacCampo, QStringLiteral("ESTADO"));
    liga(dcbMunicipio, QStringLiteral("MUNICIPIO_SHT"));

    poe(criaCampo(0, QStringLiteral("NOME"), RegraTexto::AparaSemAcentos), QStringLiteral("Nome"), 0, 0);
    poe(dacCampo, QStringLiteral("UF"), 0, 1);
    poe(dcbMunicipio, QStringLiteral("Município (Sistema SHT)"), 1, 0, 2);
    grade()->setColumnStretch(0, 2);
    grade()->setColumnStretch(1, 1);
    // Connected before carrega, so that the first city shown already passes its state through
    // dacCampo_Change.
    connect(dacCampo, &DataCombo::Change, this, &frmCidade::dacCampo_Change);
    resize(560, 150);
    carrega();
}

void frmCidade::AtualizaDados(int codigo)
{
    CarregaDados(codigo);
}

QVariant frmCidade::estadoDoSite() const
{
    // Cities 1 and 2 (the blank one and the foreign one) are nobody's state.
    DbConnection *db = conexao();
    if (!db)
        return {};
    // The inner join yields no row when the unit's settings name no city, and the filter drops
    // codes 1 and 2; the caller then gets a null state.
    const QVariant estado = db->scalar(
        QStringLiteral("SELECT FIRST 1 CIDADE.ESTADO FROM CONFIGURACAO INNER JOIN CIDADE ON "
                       "CIDADE.CODIGO=CONFIGURACAO.CIDADE WHERE CONFIGURACAO.SISTEMA=? AND CIDADE.CODIGO>2"),
        {int(gUnidade)});
    return estado.isValid() ? estado : QVariant();
}

void frmCidade::novoRegistro()
{
    const QVariant estado = estadoDoSite();
    registro()->setValue(QStringLiteral("ESTADO"), estado);
    // Without a state no municipality is listed, nor one left from the city
    // shown before.
    if (estado.isNull()) {
        // ESTADO=? with a null matches no row in SQL, so the list comes out empty. dacCampo_Change
        // cannot do this, as it returns early when the state is empty.
        datMunicipio->setSqlWhere(QStringLiteral("ESTADO=?"), {QVariant()});
        datMunicipio->Refresh();
    }
}

void frmCidade::registroMostrado()
{
    // Showing the state emptied the municipality: a loaded city gets its own back.
    const QVariant municipio = registro()->value(QStringLiteral("MUNICIPIO_SHT"));
    if (codigoAtual() > 0 && !municipio.isNull())
        dcbMunicipio->setBoundText(municipio);
}

void frmCidade::dacCampo_Change()
{
    const QVariant estado = dacCampo->BoundText();
    if (estado.isNull() || estado.toString().isEmpty())
        return;
    // The list is narrowed to the new state and the old choice dropped with it: a municipality of
    // the former state has no place under the new one.
    datMunicipio->setSqlWhere(QStringLiteral("ESTADO=?"), {estado});
    datMunicipio->Refresh();
    dcbMunicipio->setBoundText(QVariant());
}

bool frmCidade::ValidaDados()
{
    QString falha;
    // A user code of 1 or less may save a city with a name alone; for the others, state and
    // municipality need codes above 0. The first failure found is the one told.
    const bool administrador = gUsuario <= 1;
    if (txtCampo(0)->text().trimmed().isEmpty())
        falha = QStringLiteral("Nome da cidade não pode ser vazio!");
    else if (!administrador && dacCampo->BoundText().toInt() <= 0)
        falha = QStringLiteral("Estado não selecionado");
    else if (!administrador && dcbMunicipio->BoundText().toInt() <= 0)
        falha = QStringLiteral("Município (Sistema SHT) não pode ser vazio!");
    if (falha.isEmpty())
        return true;
    aviso(falha, QMessageBox::Critical);
    return false;
}
