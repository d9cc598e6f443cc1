/*
 * Builds and prints the label of one stock component, after checking that its status allows one.
 * ImprimeEtiquetaBolsa drives the work: it gathers the donation's exam texts, reads one wide row
 * with the statement from sqlEtiqueta, overwrites columns of that row and hands it to a report.
 * The stem-cell layout and the standard one differ in both the statement and the report file, so
 * the two choices must agree. The row must be complete before the report receives it. For an
 * autologous component that is not stem-cell, a dialog lets the user edit the serology text first.
 */
#include "release/EtiquetaBolsa.h"

#include "release/clsBolsa.h"

#include "controls/CodeBar128Nox.h"
#include "controls/ReportOutput.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/ResultadoLido.h"
#include "session/RunState.h"
#include "session/TextoGuardado.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString titulo = QStringLiteral("Impressão de Etiqueta de Bolsas");
// Appended to the instruction text on the stem-cell label, and to the serology text offered in the
// dialog for other autologous components.
const QString autologo = QStringLiteral("APENAS PARA USO AUTÓLOGO");

// Returns the label's statement for one component. Both variants bind the same two values in the
// same order, but not the same columns: NASCIMENTO exists only in the stem-cell one, so code
// reading it must stay under that flag.
QString sqlEtiqueta(bool celulaTronco)
{
    // The state is joined to the city inside COALESCE because concatenating a null gives null: a
    // city without a state prints as "Campinas" rather than losing its name, and with one as
    // "Campinas - SP".
    QString sql = QStringLiteral(
        "SELECT  CONFIGURACAO.NOME_FANTASIA, CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.ENDERECO,CIDADE2.NOME || "
        "COALESCE(' - ' || ESTADO2.SIGLA, '') AS CID_CONF, CONFIGURACAO.CEP AS CEP_C, CONFIGURACAO.TELEFONE, "
        "CONFIGURACAO.INSTRUCAO_BOLSA, CONFIGURACAO.SOROLOGIA_BOLSA, CONFIGURACAO.SLOGAN, "
        "COLETA.ETIQUETA_BOLSA, COLETA.ETIQUETA_BOLSA AS ETIQUETA_CODE, COMPONENTE_SANGUINEO.DESCRICAO AS "
        "COMPONENTE, COMPONENTE_SANGUINEO.ARMAZENAMENTO, ");
    // The standard label takes the donation's date and the donor's initials, with the full name
    // only when the category contains "Autóloga"; the stem-cell one takes the processing date and
    // always the full name. SANGUE_TOTAL_PESO is a computed value under the column's own name: a
    // stored 510.88 comes out as (510.88-90.88)/1.05 = 400.
    if (!celulaTronco)
        sql += QStringLiteral(
            "BOLSA_ESTOQUE.VOLUME, TIPO_SANGUINEO.FATOR_RH, TIPO_SANGUINEO.GRUPO, BOLSA_ESTOQUE.VENCIMENTO, "
            "DOACAO.DATA, DOACAO.CATEGORIA, CAST('' AS VARCHAR(80)) AS PAI, "
            "CASE WHEN DOACAO.CATEGORIA LIKE '%Autóloga%' THEN DOADOR.NOME ELSE DOADOR.INICIAIS END AS INICIAIS, "
            "DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO,"
            "(PROCESSAMENTO.SANGUE_TOTAL_PESO-90.88)/1.05 AS SANGUE_TOTAL_PESO, COLETA.HORA_INICIO, "
            "BOLSA.FABRICANTE_NOME, BOLSA.FABRICANTE_LOTE, BOLSA.VENCIMENTO AS VENCIMENTO_BOLSA, "
            "BOLSA.ANTI_COAGULANTE, BOLSA.ANTI_COAGULANTE_VOLUME, BOLSA.TIPO, "
            "CAST(BOLSA_ESTOQUE.CODIGO AS VARCHAR(20)) AS COMPONENTE_CODE, ");
    else
        sql += QStringLiteral(
            "BOLSA_ESTOQUE.VOLUME, TIPO_SANGUINEO.FATOR_RH, TIPO_SANGUINEO.GRUPO, BOLSA_ESTOQUE.VENCIMENTO, "
            "PROCESSAMENTO.DATA, DOACAO.CATEGORIA, CAST('' AS VARCHAR(80)) AS PAI, "
            "CAST(DOADOR.NOME AS VARCHAR(120)) AS INICIAIS, DOADOR.NASCIMENTO, DOADOR.CODIGO_ANO,"
            "COLETA.CD34_PRE, PROCESSAMENTO.HORA_FINAL, "
            "BOLSA.FABRICANTE_NOME, BOLSA.FABRICANTE_LOTE, BOLSA.VENCIMENTO AS VENCIMENTO_BOLSA, "
            "'10% DMSO + PLASMA' AS ANTI_COAGULANTE, BOLSA.ANTI_COAGULANTE_VOLUME, BOLSA.TIPO, "
            "CAST(BOLSA_ESTOQUE.CODIGO AS VARCHAR(20)) AS COMPONENTE_CODE, ");
    // LIKE without a wildcard matches the single letter 'a' alone; any other classification, or a
    // null one, gives an empty text.
    sql += QStringLiteral(
        "CASE WHEN DOACAO.CLASSIFICACAO_TRIAGEM LIKE 'a' THEN 'a' ELSE '' END AS CLASSIFICACAO_TRIAGEM, "
        "DOACAO.USO_ESPECIFICO, ");
    // The serology texts are set on the row after the query, never written
    // into the statement.
    sql += celulaTronco
        ? QStringLiteral("CAST('' AS VARCHAR(8)) AS HEMOLISINAS, CASE WHEN PROCESSAMENTO.SANGUE_TOTAL_UDS>1 THEN "
                         "'CRIOPRESERVADO - ALIQUOTADO' ELSE 'CRIOPRESERVADO' END AS BENEFICIAMENTO, ")
        : QStringLiteral("CAST('' AS VARCHAR(8)) AS HEMOLISINAS, '' AS BENEFICIAMENTO, ");
    // The inner joins mean that a component whose donation lacks a processing, collection, bag or
    // blood type row yields no row, and so no label. The configuration is left-joined: without a
    // match the heading columns are null but the row remains. The system number is bound first,
    // then the component code.
    sql += QStringLiteral(
        "CAST('' AS VARCHAR(200)) AS FENOTIPAGEM "
        "FROM BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
        "INNER JOIN (DOACAO INNER JOIN DOADOR ON DOACAO.DOADOR=DOADOR.CODIGO INNER JOIN PROCESSAMENTO ON "
        "PROCESSAMENTO.DOACAO=DOACAO.CODIGO  "
        "INNER JOIN (COLETA INNER JOIN BOLSA ON BOLSA.CODIGO=COLETA.BOLSA) ON DOACAO.CODIGO=COLETA.DOACAO ) ON "
        "DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
        "INNER JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO "
        "LEFT JOIN ( CONFIGURACAO INNER JOIN ( CIDADE CIDADE2 LEFT JOIN ESTADO ESTADO2 ON "
        "ESTADO2.CODIGO=CIDADE2.ESTADO ) "
        "ON CIDADE2.CODIGO=CONFIGURACAO.CIDADE) ON CONFIGURACAO.SISTEMA=? WHERE BOLSA_ESTOQUE.Codigo=?");
    return sql;
}

// Returns void so that a caller can show the message and leave in one statement, "return
// informa(...)".
void informa(QWidget *parent, const QString &texto)
{
    Mensagens::show(parent, QMessageBox::Information, titulo, texto);
}

} // namespace

// The ordering puts an exam with a result (0) before one without (1), then follows the exam's
// order and code. An inactive exam with a result therefore wins over an active one without. The
// donation is bound twice, for the placeholders in the ResultadoLido pieces.
QString PaiDaDoacao(DbConnection &con, int doacao)
{
    // The exam the site prints as "PAI" (its report legend); of two such
    // exams, the one the donation holds a result of, else the one in use.
    const QVariant pai = con.scalar(
        QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE EXAME.LEGENDA_LAUDO='PAI' AND "
                       "(SOROLOGIA_REAGENTE.CODIGO IS NOT NULL OR EXAME.SITUACAO='Ativo') "
                       "ORDER BY IIF(SOROLOGIA_REAGENTE.CODIGO IS NULL, 1, 0), EXAME.ORDEM, EXAME.CODIGO")
            .arg(ResultadoLido::sql(), ResultadoLido::tabelas()),
        {doacao, doacao});
    // Null is tested first, so a donation with no exam to show is not reported as a test not done.
    if (!pai.isNull() && ResultadoLido::naoRealizado(pai.toString()))
        return ResultadoLido::TextoNaoRealizado;
    return TextoGuardado::escrito(TextoGuardado::aparado(pai.toString()));
}

// Each call sets both outcomes of every property, so nothing set for an earlier section carries
// over to the next.
void FormataSection17(ReportSectionFormat &f)
{
    const QString vigiado = f.value(QStringLiteral("fldBeneficiamento"));
    // The length is taken untrimmed: 40 characters still print at size 9, 41 drop to 8. The
    // emptiness test below does trim, so a field of blanks counts as empty.
    f.setFontSize(QStringLiteral("fldBeneficiamento"), vigiado.size() > 40 ? 8 : 9);
    const bool vazio = vigiado.trimmed().isEmpty();
    f.setText(QStringLiteral("txtVolume"), vazio ? QStringLiteral("Volume:") : QStringLiteral("Vol.:"));
    f.setWidth(QStringLiteral("fldVolume"), vazio ? 760 : 930);
    // The volume's box is closed on all four sides; the report keeps it
    // around the whole text, however long the volume.
    const int linha = vazio ? 1 : 0;
    f.setBorders(QStringLiteral("fldVolume"), linha, linha, linha, linha);
}

// The widgets are children of the dialog, which deletes them. The text field is public because the
// caller fills it before exec() and reads it afterwards.
frmConBolDoaAutologa::frmConBolDoaAutologa(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , txtCampo(new QPlainTextEdit(this))
    , cmdOk(new QPushButton(QStringLiteral("&OK"), this))
{
    setObjectName(QStringLiteral("frmConBolDoaAutologa"));
    setWindowTitle(QStringLiteral("Sorologias Identificadas na Etiqueta da Bolsa"));
    txtCampo->setObjectName(QStringLiteral("txtCampo"));
    txtCampo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    auto *cabecalho = new QLabel(QStringLiteral("Esta é uma doação AUTÓLOGA com sorologia positiva: Digite e/ou altere "
                                                "as informações que deverão ser impressas na bolsa."), this);
    QFont negrito = cabecalho->font();
    negrito.setBold(true);
    cabecalho->setFont(negrito);
    cabecalho->setWordWrap(true);
    auto *nota = new QLabel(QStringLiteral("OBSERVAÇÃO: O texto deve ter no máximo 7 linhas para se ajustar na etiqueta."),
                            this);
    nota->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cabecalho);
    layout->addWidget(txtCampo);
    layout->addWidget(nota);
    layout->addWidget(cmdOk);
    connect(cmdOk, &QPushButton::clicked, this, &frmConBolDoaAutologa::cmdOk_Click);
}

void frmConBolDoaAutologa::cmdOk_Click()
{
    accept();
}

// Checks the component, collects the exam texts, reads the row, loads the report, edits the row
// and only then sends it out. Each early return leaves before anything is printed.
void ImprimeEtiquetaBolsa(bool loImprime, int componente, int doacao, bool autologa, bool aferese, QWidget *parent,
                          DbConnection *conexao)
{
    // Callers may pass their own connection; otherwise the main one serves the status check and
    // all the queries alike.
    DbConnection *con = conexao ? conexao : ConexaoPrincipal();
    const QString semDados = QStringLiteral("Não existem dados para serem apresentados!");
    if (!con || componente < 1)
        return informa(parent, semDados);
    // Only a released component that is still usable gets its label, whoever
    // asks: the status is read here, now.
    clsBolsa bolsa(con);
    if (!bolsa.MatchConsulta(QString::number(componente)))
        return;
    if (!bolsa.ImprimirEtiqueta().toBool())
        return informa(parent, QStringLiteral("Etiqueta não impressa: o componente não está liberado para uso!\n")
                                   + bolsa.Fase().trimmed());
    // The donation is taken from the component just checked, not from the argument, so the exam
    // texts belong to the same donation as the label.
    Q_UNUSED(doacao);
    const int doacaoBolsa = bolsa.FkDoacao().toInt();

    const QString pai = PaiDaDoacao(*con, doacaoBolsa);
    // Stays empty when the donation has no result for the phenotyping exam.
    QString fenotipo;
    if (RecordsetPtr rs = con->openRecordset(
            QStringLiteral("SELECT OUTROS FROM SOROLOGIA_REAGENTE INNER JOIN EXAME ON "
                           "EXAME.CODIGO=SOROLOGIA_REAGENTE.EXAME WHERE EXAME.LEGENDA_CARTEIRA='FENOTIPAGEM' "
                           "AND SOROLOGIA_REAGENTE.DOACAO = ?"),
            {doacaoBolsa});
        rs && rs->RecordCount() > 0) {
        rs->MoveFirst();
        fenotipo = rs->value(0).toString();
    }
    QString hemolisina;
    // The result is trimmed before the comparison, so ' POS ' gives 'Hemol +' while 'NEG' gives an
    // empty text.
    if (RecordsetPtr rs = con->openRecordset(
            QStringLiteral("SELECT CASE WHEN TRIM(RESULTADO) LIKE 'POS' THEN 'Hemol +' ELSE '' END FROM "
                           "SOROLOGIA_REAGENTE INNER JOIN EXAME ON EXAME.CODIGO=SOROLOGIA_REAGENTE.EXAME AND "
                           "UPPER(EXAME.LEGENDA_LAUDO) LIKE 'HEMOLISINAS' WHERE SOROLOGIA_REAGENTE.DOACAO = ?"),
            {doacaoBolsa});
        rs && rs->RecordCount() > 0) {
        rs->MoveFirst();
        hemolisina = rs->value(0).toString();
    }

    // Both flags are needed. An autologous component without apheresis gets the standard layout
    // and the dialog; apheresis alone gets the standard layout without it.
    const bool celulaTronco = autologa && aferese;
    RecordsetPtr rs = con->openRecordset(sqlEtiqueta(celulaTronco), {int(gUnidade), componente});
    if (!rs || rs->RecordCount() == 0)
        return informa(parent, semDados);
    rs->MoveFirst();

    Report report;
    // Loaded before the dialog opens, so a report that cannot be read stops the work before the
    // user is asked to type.
    if (!report.load(celulaTronco ? QStringLiteral("crpEtiquetaBolsaSC") : QStringLiteral("crpEtiquetaBolsa")))
        return informa(parent, report.errorString());

    if (celulaTronco) {
        rs->setValue(QStringLiteral("INSTRUCAO_BOLSA"),
                     rs->value(QStringLiteral("INSTRUCAO_BOLSA")).toString().trimmed() + autologo);
        // The birth date joins the name in the same column, as in "NAME - Nasc.:05/03/1980".
        rs->setValue(QStringLiteral("INICIAIS"),
                     rs->value(QStringLiteral("INICIAIS")).toString() + QStringLiteral(" - Nasc.:")
                         + rs->value(QStringLiteral("NASCIMENTO")).toDate().toString(QStringLiteral("dd/MM/yyyy")));
    } else if (autologa) {
        // The dialog lives on the stack, so its text must be copied to the row inside this block.
        frmConBolDoaAutologa dialogo(parent);
        dialogo.txtCampo->setPlainText(rs->value(QStringLiteral("SOROLOGIA_BOLSA")).toString().trimmed() + autologo);
        dialogo.exec();
        rs->setValue(QStringLiteral("SOROLOGIA_BOLSA"), dialogo.txtCampo->toPlainText());
    }
    // From here the columns that the statement selected as empty placeholders receive the texts
    // gathered above.
    rs->setValue(QStringLiteral("PAI"), pai);
    // A flag: the label says it only when it is set.
    if (rs->value(QStringLiteral("USO_ESPECIFICO")).toInt() == 0)
        rs->setValue(QStringLiteral("USO_ESPECIFICO"), QVariant());
    rs->setValue(QStringLiteral("HEMOLISINAS"), hemolisina);
    rs->setValue(QStringLiteral("FENOTIPAGEM"), fenotipo);
    // Trimmed before encoding, since a space is a character of its own in Code 128 and would add
    // bars. ETIQUETA_BOLSA keeps the readable text beside the encoded copy.
    rs->setValue(QStringLiteral("ETIQUETA_CODE"), Code128B(rs->value(QStringLiteral("ETIQUETA_BOLSA")).toString().trimmed()));
    // The code is padded with zeros to six digits before encoding: 1234 becomes 001234, while a
    // seven-digit code keeps all its digits.
    rs->setValue(QStringLiteral("COMPONENTE_CODE"),
                 Code128B(QStringLiteral("%1").arg(rs->value(QStringLiteral("COMPONENTE_CODE")).toString().trimmed().toLongLong(),
                                                   6, 10, QLatin1Char('0'))).trimmed());
    // Closes the edits to the row before the report is given the recordset.
    rs->Update();

    // Tests autologa alone, so it applies to the stem-cell layout and to the standard autologous
    // one.
    if (autologa)
        report.setObjectFontSize(QStringLiteral("fldDoador"), 7);
    // The stem-cell report keeps the formatting of its own file; only the standard layout has this
    // section adjusted while printing.
    if (!celulaTronco)
        report.setFormatHook(QStringLiteral("Section17"), FormataSection17);
    report.setDataSource(rs);
    report.setAuthor(gUsuarioNome);
    // The program's printer, the choice of Arquivo > Configurar Impressora.
    outputReport(report, loImprime ? ReportOutput::Direct : ReportOutput::Preview, parent);
}
