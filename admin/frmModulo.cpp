/*
 * Edits the rows of MODULO and, in a grid, the units each module is linked to through
 * MODULO_SISTEMA. The constructor gives RegisterWindow the table's definition and a connection of
 * this window's own; the rest is done in overridden hooks. registroMostrado fills the grid and
 * keeps the units read in mUnidadesLidas, and a save compares the grid with that set. ValidaDados
 * and aoGravar prepare what gravaOutrasLinhas needs, the name stored before the save and the
 * record's code, so both must have run before it.
 */
#include "admin/frmModulo.h"

#include "admin/Seguranca.h"
#include "controls/axgrid.h"
#include "controls/axgridKeys.h"
#include "controls/frmSearch.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {

const QString kFerramentas = QStringLiteral("mnuFerramentas");
const QString kManSenha = QStringLiteral("mnuFerManSenha");
const QString kModSistema = QStringLiteral("mnuFerModSistema");

bool protegido(const QString &nome)
{
    return nome == kFerramentas || nome == kManSenha || nome == kModSistema;
}

/** The default rights that the administrator's own rights on a protected
 *  module come from: the login grants him the modules' defaults, and the
 *  frame itself grants him the menu and the users window. */
struct PadraoDoAdministrador
{
    const char *coluna;
    const char *nome;
};
// IMPRIMIR is left out, so its default may be unticked on the protected module without refusing
// the save.
constexpr PadraoDoAdministrador kPadroesModSistema[] = {
    {"CONSULTAR", "Consultar"}, {"INCLUIR", "Incluir"}, {"ALTERAR", "Alterar"}, {"EXCLUIR", "Excluir"}};

RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Módulos do Sistema");
    d.plural = QStringLiteral("Módulos do Sistema");
    d.tabela = QStringLiteral("MODULO");
    d.marca = QStringLiteral("MODULO");
    d.colunas = QStringLiteral("SELECT CODIGO, NOME, DESCRICAO, ALTERAR, EXCLUIR, INCLUIR, IMPRIMIR, CONSULTAR FROM MODULO");
    d.pesquisa = QStringLiteral("SELECT MODULO.CODIGO, MODULO.NOME AS \"Nome\", MODULO.DESCRICAO AS \"Descrição\" FROM MODULO");
    d.transacao = true;
    return d;
}

} // namespace

frmModulo::frmModulo(QWidget *parent)
    : RegisterWindow(definicao(), parent)
    , mSeguranca(Seguranca::abreConexao())
{
    setObjectName(QStringLiteral("frmModulo"));
    setChavePermissao(QStringLiteral("mnuFerModSistema"));
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir});
    setConexao(mSeguranca.get());

    poe(criaCampo(0, QStringLiteral("NOME")), QStringLiteral("Nome"), 0, 0);
    poe(criaCampo(1, QStringLiteral("DESCRICAO")), QStringLiteral("Descrição"), 0, 1, 4);
    // The two arrays are paired by index, which is also the box's column in the layout: index 3
    // gives "Excluir", bound to EXCLUIR, in column 3.
    const char *rotulos[] = {"Consultar", "Incluir", "Alterar", "Excluir", "Imprimir"};
    const char *colunas[] = {"CONSULTAR", "INCLUIR", "ALTERAR", "EXCLUIR", "IMPRIMIR"};
    for (int i = 0; i < int(chkCampo.size()); ++i) {
        chkCampo[i] = new QCheckBox(QString::fromLatin1(rotulos[i]), this);
        chkCampo[i]->setObjectName(QStringLiteral("chkCampo_%1").arg(i));
        liga(chkCampo[i], QString::fromLatin1(colunas[i]));
        grade()->addWidget(chkCampo[i], 2, i);
    }

    axgSistema = new axgrid(this);
    axgSistema->setObjectName(QStringLiteral("axgSistema"));
    grade()->addWidget(axgSistema, 3, 0, 1, 5);
    axgSistema->setUseItemData(true);
    axgSistema->Clear();
    axgSistema->setColWidth(1, 280);
    if (DbConnection *db = conexao()) {
        if (RecordsetPtr rs = db->openRecordset(QStringLiteral("SELECT * FROM SISTEMA ORDER BY NOME "))) {
            // The lookup pairs the name shown with the unit's code, and the code is what the other
            // methods read from the cell.
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                axgSistema->AddLookup(1, rs->value(QStringLiteral("NOME")).toString(),
                                      rs->value(QStringLiteral("CODIGO")));
        }
    }
    connect(axgSistema, &axgrid::AfterEdit, this, &frmModulo::axgSistema_AfterEdit);
    connect(axgSistema, &axgrid::KeyDown, this, &frmModulo::axgSistema_KeyDown);

    setFocoAposNovo(nullptr);
    setFocoAposExcluir(nullptr);
    // Runs last because showing a record goes through registroMostrado, which uses axgSistema.
    carrega();
}

// Defined here because the header merely forward-declares Conexao, and unique_ptr needs the
// complete type to delete it.
frmModulo::~frmModulo() = default;

// Reads the name from the database, not from the box on screen, so a name typed but not yet saved
// does not count. Codes of 0 or less and a missing connection give an empty string.
QString frmModulo::nomeGravado(int codigo) const
{
    DbConnection *db = conexao();
    return codigo > 0 && db
        ? db->scalar(QStringLiteral("SELECT NOME FROM MODULO WHERE CODIGO=?"), {codigo}).toString()
        : QString();
}

void frmModulo::novoRegistro()
{
    // A new module starts with no default right.
    for (const char *c : {"CONSULTAR", "INCLUIR", "ALTERAR", "EXCLUIR", "IMPRIMIR"})
        registro()->setValue(QString::fromLatin1(c), 0);
}

void frmModulo::registroMostrado()
{
    axgSistema->Clear();
    // Emptied before the query: for a new module the set stays empty, so a save finds no unit to
    // delete and takes each unit in the grid as added.
    mUnidadesLidas.clear();
    RecordsetPtr rs;
    if (codigoAtual() > 0 && conexao()) {
        rs = conexao()->openRecordset(
            QStringLiteral("SELECT MODULO_SISTEMA.*, SISTEMA.NOME FROM MODULO_SISTEMA INNER JOIN SISTEMA ON "
                           "SISTEMA.CODIGO=MODULO_SISTEMA.SISTEMA WHERE MODULO_SISTEMA.MODULO=?"),
            {codigoAtual()});
    }
    if (!rs || rs->RecordCount() == 0) {
        axgSistema->setAutoNewRow(false);
        axgSistema->AddItem(QString());
        axgSistema->setAutoNewRow(true);
        return;
    }
    axgSistema->setTextMatrix(0, 1, QStringLiteral("Sistema"));
    axgSistema->setAutoNewRow(false);
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        axgSistema->AddItem(QString());
        axgSistema->setTextMatrix(axgSistema->rows(), 1, rs->value(QStringLiteral("SISTEMA")).toString());
        mUnidadesLidas.insert(rs->value(QStringLiteral("SISTEMA")).toInt());
    }
    // An empty row stands ready for the next unit.
    axgSistema->AddItem(QString());
    axgSistema->setAutoNewRow(true);
}

// Refuses nothing; it takes the stored name before the save replaces it. If mnuFerManSenha is
// renamed to X, the old name kept here is what lets gravaOutrasLinhas find that no module bears it
// any more.
bool frmModulo::ValidaDados()
{
    mNomeAnterior = nomeGravado(codigoAtual());
    return true;
}

void frmModulo::aoGravar()
{
    // The units are written under the module's code: a new module takes it
    // from the generator before the save.
    if (registro()->value(QStringLiteral("CODIGO")).isNull() && conexao()) {
        bool ok = false;
        const QVariant codigo =
            conexao()->scalar(QStringLiteral("SELECT GEN_ID(MODULO_CODIGO_GEN,1) FROM RDB$DATABASE"), {}, &ok);
        if (ok)
            registro()->setValue(QStringLiteral("CODIGO"), codigo.toInt());
    }
}

bool frmModulo::gravaOutrasLinhas(DbConnection &db, QString *erro)
{
    const int codigo = registro()->value(QStringLiteral("CODIGO")).toInt();
    int linhas = axgSistema->rows();
    // The last row may be the empty one kept ready and is then not counted. An empty row higher up
    // is, and fails the number test below.
    if (linhas > 0 && axgSistema->TextMatrix(linhas, 1).trimmed().isEmpty())
        --linhas;
    QSet<int> vistas;
    for (int r = 1; r <= linhas; ++r) {
        bool numero = false;
        const int unidade = axgSistema->TextMatrix(r, 1).toInt(&numero);
        // Checked over the whole grid before the first write: units 1, 2, 2 are refused at row 3.
        if (!numero || vistas.contains(unidade)) {
            *erro = QStringLiteral(":Não foi possível incluir os sistemas!");
            return false;
        }
        vistas.insert(unidade);
    }
    // Only the units added or removed here are written: another
    // workstation's change to the others since the load stays.
    const QSet<int> agora = unidadesDaGrade();
    // With units 1 and 2 loaded and 2 and 3 in the grid, this loop deletes 1, the next inserts 3,
    // and 2 is not touched.
    for (int unidade : mUnidadesLidas - agora) {
        if (!db.Execute(QStringLiteral("DELETE FROM MODULO_SISTEMA WHERE MODULO=? AND SISTEMA=?"), {codigo, unidade})) {
            *erro = QStringLiteral(":Não foi possível retirar os sistemas!");
            return false;
        }
    }
    for (int unidade : agora - mUnidadesLidas) {
        if (!db.Execute(QStringLiteral("UPDATE OR INSERT INTO MODULO_SISTEMA (MODULO,SISTEMA) VALUES(?,?) "
                                       "MATCHING (MODULO,SISTEMA)"),
                        {codigo, unidade})) {
            *erro = QStringLiteral(":Não foi possível incluir os sistemas!");
            return false;
        }
    }
    // Checked on what this transaction wrote: the modules that open this
    // window and the users window stay reachable from unit 1.
    const QString novo = registro()->value(QStringLiteral("NOME")).toString();
    // The old name catches a rename, the new one a change to the module under its present name. A
    // new module has an empty old name, which protegido passes over.
    for (const QString &nome : {mNomeAnterior, novo}) {
        if (!protegido(nome))
            continue;
        const RecordsetPtr rs = db.openRecordset(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM MODULO_SISTEMA WHERE MODULO_SISTEMA.MODULO=MODULO.CODIGO "
                           "AND MODULO_SISTEMA.SISTEMA=1), MODULO.CONSULTAR, MODULO.INCLUIR, MODULO.ALTERAR, "
                           "MODULO.EXCLUIR FROM MODULO WHERE MODULO.NOME=?"),
            {nome});
        const QString inicio = QStringLiteral(":O módulo %1 é usado pelo sistema e ").arg(nome);
        if (!rs || rs->RecordCount() == 0) {
            *erro = inicio + QStringLiteral("não pode ser renomeado!");
            return false;
        }
        rs->MoveFirst();
        if (rs->value(0).toInt() == 0) {
            *erro = inicio + QStringLiteral("não pode ser retirado da unidade 1!");
            return false;
        }
        if (nome != kModSistema)
            continue;
        for (const PadraoDoAdministrador &p : kPadroesModSistema) {
            if (!Seguranca::concedido(rs->value(QString::fromLatin1(p.coluna)))) {
                *erro = inicio + QStringLiteral("deve manter o direito padrão %1!").arg(QString::fromLatin1(p.nome));
                return false;
            }
        }
    }
    return true;
}

// Cells that are not numbers, the ready empty row among them, are skipped. Equal codes merge in
// the set, which is why gravaOutrasLinhas looks for duplicates row by row first.
QSet<int> frmModulo::unidadesDaGrade() const
{
    QSet<int> unidades;
    for (int r = 1; r <= axgSistema->rows(); ++r) {
        bool numero = false;
        const int unidade = axgSistema->TextMatrix(r, 1).toInt(&numero);
        if (numero)
            unidades.insert(unidade);
    }
    return unidades;
}

void frmModulo::preparaPesquisa(frmSearch &dlg)
{
    // Descriptions are long: their column is widened.
    dlg.ColWidth(2, 40);
}

void frmModulo::Excluir()
{
    // Judged by the stored name, so typing another name over a protected module does not open the
    // way to deleting it.
    const QString nome = nomeGravado(codigoAtual());
    if (protegido(nome)) {
        aviso(QStringLiteral("O módulo %1 é usado pelo sistema e não pode ser excluído!").arg(nome));
        return;
    }
    RegisterWindow::Excluir();
}

void frmModulo::axgSistema_AfterEdit(int &Row, int &, QString &NewValue)
{
    // One empty row always stands ready at the end.
    if (Row == axgSistema->rows() && !NewValue.isEmpty())
        axgSistema->AddItem(QString());
}

void frmModulo::axgSistema_KeyDown(int &KeyCode, int &)
{
    if (KeyCode == axgridKeys::vbKeyDelete) {
        // Removes the row from the grid alone; the link in the database goes at the next save, as
        // a unit loaded but no longer present. Row 0, the heading, stays.
        if (axgSistema->Row() >= 1)
            axgSistema->RemoveItem(axgSistema->Row());
    } else if (KeyCode == axgridKeys::vbKeyReturn) {
        KeyCode = 0;
    }
}
