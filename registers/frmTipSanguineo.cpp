/*
 * Edits the blood types and guards their pairs of group and factor. A list of fixed codes, kept in
 * the window's description, is used twice: registroMostrado locks the two combos when such a type
 * is shown, and ValidaDados compares the chosen pair with the stored one. ValidaDados also asks
 * the database whether another type already has the pair.
 */
#include "registers/frmTipSanguineo.h"

#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "platform/db/DbConnection.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

RegisterWindow::Definicao definicaoTipo()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Tipo Sanguíneo");
    d.plural = QStringLiteral("Tipos Sanguíneos");
    d.tabela = QStringLiteral("TIPO_SANGUINEO");
    d.marca = QStringLiteral("TIPO_SANGUINEO");
    d.colunas = QStringLiteral("SELECT * FROM TIPO_SANGUINEO ");
    d.pesquisa = QStringLiteral("SELECT CODIGO, GRUPO AS \"Grupo Sanguíneo\", FATOR_RH AS \"Fator Rh\", "
                                "CODIGO_SHT AS \"Código SUS\" FROM TIPO_SANGUINEO");
    // A type without compatibility text is still listed with its group and
    // factor.
    d.listagem = QStringLiteral(
        "SELECT CODIGO, CAST(GRUPO AS VARCHAR(20)) || ' - ' || CAST(FATOR_RH AS VARCHAR(20)) "
        "|| COALESCE(ASCII_CHAR(10) || 'Compatibilidades:' || ASCII_CHAR(10) || COMPATIBILIDADE, '') AS TIPO, "
        "CODIGO_SHT FROM TIPO_SANGUINEO");
    // codigoFixo reads this same list, so a code added here also has its group and factor locked.
    d.fixos = {11, 12, 21, 22, 31, 32, 41, 42, 99};
    return d;
}

} // namespace

frmTipSanguineo::frmTipSanguineo(QWidget *parent)
    : RegisterWindow(definicaoTipo(), parent)
{
    setObjectName(QStringLiteral("frmTipSanguineo"));
    selfatorRH = new SelectList(this);
    selfatorRH->setObjectName(QStringLiteral("selfatorRH"));
    selfatorRH->setConexao(conexao());
    selfatorRH->Refresh();
    selGrupo = new SelectList(this);
    selGrupo->setObjectName(QStringLiteral("selGrupo"));
    selGrupo->setConexao(conexao());
    selGrupo->Refresh();

    poe(criaCampo(0, QStringLiteral("CODIGO_SHT")), QStringLiteral("Código"), 0, 0);
    // Index 0 is the group and 1 the factor; ValidaDados reads them by these positions.
    dbcCampo[0] = nomeia(new DataCombo(this), QStringLiteral("dbcCampo_0"));
    dbcCampo[0]->setListaDeValores(selGrupo, QStringLiteral("TIPO_SANGUINEO"));
    liga(dbcCampo[0], QStringLiteral("GRUPO"));
    poe(dbcCampo[0], QStringLiteral("Grupo"), 0, 1);
    dbcCampo[1] = nomeia(new DataCombo(this), QStringLiteral("dbcCampo_1"));
    dbcCampo[1]->setListaDeValores(selfatorRH, QStringLiteral("FATOR_RH"));
    liga(dbcCampo[1], QStringLiteral("FATOR_RH"));
    poe(dbcCampo[1], QStringLiteral("Fator Rh"), 0, 2);
    txtCompatibilidade = new QPlainTextEdit(this);
    txtCompatibilidade->setObjectName(QStringLiteral("txtcampo_1"));
    // Enter starts a new line here: the box takes the key itself.
    txtCompatibilidade->setTabChangesFocus(true);
    liga(txtCompatibilidade, QStringLiteral("COMPATIBILIDADE"));
    // The form of the text, in words: the caption names the field only.
    txtCompatibilidade->setToolTip(
        QStringLiteral("Uma linha por componente: o código SHT do componente, um hífen e os códigos SHT dos tipos "
                       "sanguíneos compatíveis, separados por barra (ex.: 02-21/11)"));
    poe(txtCompatibilidade, QStringLiteral("Compatibilidades"), 1, 0, 3);
    // Loaded last and from this body: the combos exist by now, and a virtual call reaches this
    // class's registroMostrado, which it would not from the base constructor.
    carrega();
}

bool frmTipSanguineo::codigoFixo(int codigo)
{
    // Built at the first call and kept for later ones. Code 11 gives true, 13 gives false.
    static const QList<int> fixos = definicaoTipo().fixos;
    return fixos.contains(codigo);
}

void frmTipSanguineo::registroMostrado()
{
    // Labels print the group of the stored code: a fixed type's group and
    // factor are not to be changed.
    const bool fixo = codigoFixo(codigoAtual());
    // Set both ways, so that going from type 11 to one outside the list enables the combos again.
    dbcCampo[0]->setEnabled(!fixo);
    dbcCampo[1]->setEnabled(!fixo);
}

bool frmTipSanguineo::ValidaDados()
{
    const QString grupo = dbcCampo[0]->BoundText().toString();
    const QString fator = dbcCampo[1]->BoundText().toString();
    if (grupo.isEmpty() || fator.isEmpty()) {
        aviso(QStringLiteral("Informe o grupo e o fator RH!"), QMessageBox::Critical);
        return false;
    }
    DbConnection *db = conexao();
    // The checks below need the database; without a connection the save is refused.
    if (!db)
        return false;
    const int codigo = codigoAtual();
    if (codigoFixo(codigo)) {
        RecordsetPtr atual =
            db->openRecordset(QStringLiteral("SELECT GRUPO, FATOR_RH FROM TIPO_SANGUINEO WHERE CODIGO=?"), {codigo});
        // The pair is compared with the stored row instead of relying on the combos being
        // disabled. A failed read or a missing row refuses the save too, since the pair cannot
        // then be confirmed. The null test comes first because the others use the recordset.
        if (!atual || atual->RecordCount() == 0 || atual->value(0).toString() != grupo
            || atual->value(1).toString() != fator) {
            aviso(QStringLiteral("O grupo e o fator RH deste tipo sanguíneo são fixos no sistema e não podem ser "
                                 "alterados!"),
                  QMessageBox::Critical);
            return false;
        }
    }
    bool ok = false;
    // The record's own code is left out of the count, so a type saved with its pair unchanged does
    // not find itself. If type 50 were given the pair of type 21, the count would be at least 1
    // and the save refused.
    const int iguais = db->scalar(QStringLiteral("SELECT COUNT(*) FROM TIPO_SANGUINEO WHERE GRUPO=? AND FATOR_RH=? "
                                                 "AND CODIGO<>?"),
                                  {grupo, fator, codigo}, &ok)
                           .toInt();
    if (!ok || iguais > 0) {
        // A failed query also refuses the save; ok then picks the database's error over the
        // message about a duplicate.
        aviso(ok ? QStringLiteral("Já existe um tipo sanguíneo com o grupo %1 e o fator RH %2!").arg(grupo, fator)
                 : db->lastError(),
              QMessageBox::Critical);
        return false;
    }
    return true;
}
