/*
 * Builds the printouts of one transfusion document. A small dialog yields a choice from 1 to 4, or
 * 0 when cancelled; monta() first checks whether the document may be printed at all and then hands
 * over to one builder per choice. Each builder reads its rows, stops when there are none, loads a
 * report template and attaches the data, some of them rewriting fields in the recordset before
 * that. They share mMsgErro: a builder that returns false leaves the reason there.
 */
#include "transfusion/ImpressaoTransfusao.h"

#include "controls/CodeBar128Nox.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "release/EtiquetaBolsa.h"
#include "release/clsBolsa.h"
#include "session/ResultadoLido.h"
#include "session/RunState.h"

#include <QDateTime>
#include <QHash>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// etiquetas() puts both texts into its SQL between single quotes, so neither may contain an
// apostrophe.
const QString ImpressaoTransfusao::GrupoMisto = QStringLiteral("MISTO");
const QString ImpressaoTransfusao::FatorMisto = QStringLiteral("Tipos diferentes");

// Empty until assigned. Calling an empty std::function throws std::bad_function_call, so test it
// before the call.
std::function<void(int)> ImpressaoTransfusao::imprimeCedencia;

// Held in a variable so that the way of asking can be replaced; beneficiadas() calls whatever is
// set here. The result of exec() is not looked at: however the dialog is closed, the text it holds
// at that moment is returned.
std::function<QString(QWidget *, const QString &)> ImpressaoTransfusao::editaSorologia =
    [](QWidget *janela, const QString &texto) {
        frmConBolDoaAutologa dialogo(janela);
        dialogo.txtCampo->setPlainText(texto);
        dialogo.exec();
        return dialogo.txtCampo->toPlainText();
    };

frmImpTransfusao::frmImpTransfusao(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImpTransfusao"));
    setWindowTitle(QStringLiteral("Impressão da Transfusão"));
    auto *v = new QVBoxLayout(this);
    const char *const textos[] = {"Imprimir o PEDIDO DE TRANSFUSÃO", "Imprimir o ETIQUETAS DE TRANSFUSÃO",
                                  "Imprimir o ETIQUETAS DE POOL", "Imprimir o ETIQUETAS DE BOLSAS BENEFICIADAS"};
    for (int i = 0; i < 4; ++i) {
        // The literals hold accented letters as UTF-8 bytes, hence fromUtf8().
        optImprimir[size_t(i)] = new QRadioButton(QString::fromUtf8(textos[i]), this);
        optImprimir[size_t(i)]->setObjectName(QStringLiteral("optImprimir(%1)").arg(i));
        v->addWidget(optImprimir[size_t(i)]);
        // toggled also fires for the button being switched off, so only the one switched on sets
        // the choice. The value is i + 1 because 0 is kept for a cancelled dialog.
        connect(optImprimir[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                mEscolha = i + 1;
        });
    }
    // Has to come after the connections: this toggle is what sets mEscolha to 1, and a user who
    // just presses Ok relies on it.
    optImprimir[0]->setChecked(true);
    cmdImprimir = new QPushButton(QStringLiteral("&Ok"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    v->addWidget(cmdImprimir);
    v->addWidget(cmdCancelar);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmImpTransfusao::cmdImprimir_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmImpTransfusao::cmdCancelar_Click);
}

void frmImpTransfusao::cmdImprimir_Click()
{
    accept();
}

void frmImpTransfusao::cmdCancelar_Click()
{
    reject();
}

// Overridden because Escape and the window's close button end here as well as Cancel. All of them
// must leave 0, or the caller would go on to print the option still selected.
void frmImpTransfusao::reject()
{
    mEscolha = 0;
    QDialog::reject();
}

namespace {

const QString SemDados = QStringLiteral("Não existem dados para serem apresentados!");

// Bare column list without a comma at either end, so each query adds its own. In SQL a NULL
// operand makes a whole concatenation NULL; the COALESCE around the state part keeps the city's
// name when the city has no state.
const QString Unidade = QStringLiteral(
    "CONFIGURACAO.NOME_FANTASIA, CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.ENDERECO, CIDADE.NOME || "
    "COALESCE(' - ' || ESTADO.SIGLA, '') AS CID_CONF, CONFIGURACAO.CEP AS CEP_C, CONFIGURACAO.TELEFONE, CONFIGURACAO.SLOGAN");
// Goes with Unidade, whose CIDADE and ESTADO columns need these joins. It starts and ends with a
// space, as the queries append to it directly.
const QString UnidadeJuncao = QStringLiteral(
    " FROM CONFIGURACAO LEFT JOIN CIDADE ON CIDADE.CODIGO=CONFIGURACAO.CIDADE LEFT JOIN ESTADO ON "
    "ESTADO.CODIGO=CIDADE.ESTADO ");

// What every line of the request and of the transfusion labels reads from
// the document. Health plan, physician and antibodies may be missing: the
// request is still printed.
const QString Documento = QStringLiteral(
    " FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_MOVIMENTO ON "
    "BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO INNER JOIN BOLSA_ESTOQUE ON "
    "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
    "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO LEFT JOIN AGENCIA ON "
    "AGENCIA.CODIGO=BOLSA_MOVIMENTO.AGENCIA LEFT JOIN CONVENIO ON CONVENIO.CODIGO=BOLSA_MOVIMENTO.CONVENIO LEFT "
    "JOIN MEDICO ON MEDICO.CODIGO=BOLSA_MOVIMENTO.MEDICO LEFT JOIN FUNCIONARIO ON "
    "FUNCIONARIO.CODIGO=BOLSA_MOVIMENTO.RESPONSAVEL LEFT JOIN RECEPTOR ON RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR "
    "LEFT JOIN TIPO_SANGUINEO TS_RE ON TS_RE.CODIGO=RECEPTOR.TIPO_SANGUINEO LEFT JOIN ANTICORPOS AC1 ON "
    "AC1.CODIGO=BOLSA_MOVIMENTO.ANTICORPOS LEFT JOIN ANTICORPOS AC2 ON AC2.CODIGO=BOLSA_MOVIMENTO.ANTICORPOS2 LEFT "
    "JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO LEFT JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR LEFT JOIN "
    "COLETA ON COLETA.DOACAO=DOACAO.CODIGO LEFT JOIN BOLSA_EMPRESTIMO ON "
    "BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO LEFT JOIN TIPO_SANGUINEO TS_BO ON "
    "TS_BO.CODIGO=COALESCE(DOACAO.TIPO_SANGUINEO, BOLSA_EMPRESTIMO.TIPO_SANGUINEO) ");

// Turns the configured multi-line text into one line behind a fixed opening. Dropping the line
// feed and turning the carriage return into a space leaves one space per Windows line break. With
// normal set, a full stop is put between "Normal" and "Pesquisa"; this has to follow the
// line-break steps, since "Normal\r\nPesquisa" only then reads "Normal Pesquisa".
QString serologia(QString texto, bool normal)
{
    texto.remove(QLatin1Char('\n'));
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (normal)
        texto.replace(QStringLiteral("Normal Pesquisa"), QStringLiteral("Normal. Pesquisa"));
    return QStringLiteral("Todos os hemocomponentes acima apresentam sorologia negativa para: ") + texto;
}

} // namespace

// documento is the key of the BOLSA_MOVIMENTO row; the builders bind it in their queries. janela
// is the parent given to the serology dialog.
ImpressaoTransfusao::ImpressaoTransfusao(DbConnection &conexao, int documento, QWidget *janela)
    : mConexao(conexao)
    , mDocumento(documento)
    , mJanela(janela)
{
}

// A null result means that the query failed, with the reason already in mMsgErro, so callers only
// need to return false. A query that finds no rows is not a failure here; the builders test
// RecordCount() for that.
RecordsetPtr ImpressaoTransfusao::abre(const QString &sql, const QVariantList &params)
{
    RecordsetPtr rs = mConexao.openRecordset(sql, params);
    if (!rs)
        mMsgErro = QStringLiteral("Falha de leitura de registros!\n") + mConexao.lastError();
    return rs;
}

bool ImpressaoTransfusao::monta(int escolha, Report &report)
{
    // Cleared first so that a message from an earlier call is not shown for this one.
    mMsgErro.clear();
    // Every printout of the document presents its bags as fit for the
    // patient: none while one of them is of a rejected donation or of one
    // whose exam was not done, judged now.
    if (escolha >= Pedido && escolha <= EtiquetaBeneficiada) {
        // A non-empty answer is the refusal itself and is passed on as the error text. Since the
        // test sits before the switch, no builder can be reached without it.
        mMsgErro = RecusaImpressaoDocumento(mConexao, mDocumento);
        if (!mMsgErro.isEmpty())
            return false;
    }
    switch (escolha) {
    case Pedido:
        return pedido(report);
    case EtiquetaTransfusao:
        return etiquetas(report);
    case EtiquetaPool:
        return pools(report);
    case EtiquetaBeneficiada:
        return beneficiadas(report);
    // A choice outside the four, such as the 0 of a cancelled dialog, returns false with mMsgErro
    // empty, which tells it apart from a failure.
    default:
        return false;
    }
}

bool ImpressaoTransfusao::pedido(Report &report)
{
    // Reads the unit's own data and its responsible physician. The CASE parts stop a missing
    // registration or state from making the whole text NULL: registration 123 gives "name - CRM:
    // 123", and with the state SP "name - CRM/SP: 123".
    RecordsetPtr cabecalho = abre(
        QStringLiteral("SELECT ") + Unidade
            + QStringLiteral(", CONFIGURACAO.SOROLOGIA_BOLSA, CASE WHEN MEDICO.CODIGO IS NULL THEN '' ELSE MEDICO.NOME "
                             "|| ' - CRM' || CASE WHEN MEDICO.CRM_ESTADO IS NULL THEN '' ELSE '/' || EM.SIGLA END || "
                             "': ' || CASE WHEN MEDICO.CRM IS NULL THEN '' ELSE MEDICO.CRM END END AS MEDICO ")
            + UnidadeJuncao
            + QStringLiteral("LEFT JOIN MEDICO ON MEDICO.CODIGO=CONFIGURACAO.MEDICO LEFT JOIN ESTADO EM ON "
                             "EM.CODIGO=MEDICO.CRM_ESTADO WHERE CONFIGURACAO.SISTEMA=?"),
        {int(gUnidade)});
    if (!cabecalho)
        return false;
    // Rewrites the serology text in the recordset that is later given to the report; without a
    // configuration row the loop does nothing.
    for (cabecalho->MoveFirst(); !cabecalho->Eof(); cabecalho->MoveNext()) {
        cabecalho->setValue(QStringLiteral("SOROLOGIA_BOLSA"),
                            serologia(cabecalho->value(QStringLiteral("SOROLOGIA_BOLSA")).toString(), true));
        cabecalho->Update();
    }
    // A bag comes either from a donation or from a loan, so label, segment and initials are taken
    // from whichever of the two is there, and the donor's number and year stay blank for a loan.
    // The volume is VOLUME_FINAL only for a bag outside a pool whose processing text contains
    // FRAC; otherwise it is the stock volume.
    const QString colunas = QStringLiteral(
        "SELECT BOLSA_MOVIMENTO.DATA, BOLSA_MOVIMENTO.HORA, BOLSA_MOVIMENTO.PRONTUARIO, BOLSA_MOVIMENTO.ATENDIMENTO, "
        "AGENCIA.NOME AS AGENCIA, BOLSA_MOVIMENTO.AP_QUA_ENF, BOLSA_MOVIMENTO.LEITO, CONVENIO.DESCRICAO AS CONVENIO, "
        "MEDICO.NOME AS MEDICO, RECEPTOR.NOME AS RECEPTOR, RECEPTOR.NASCIMENTO AS DATA_NASC, RECEPTOR.SEXO, "
        "TS_RE.GRUPO, TS_RE.FATOR_RH, BOLSA_MOVIMENTO.PAI, BOLSA_MOVIMENTO.COOMBS_DIRETA AS COOMBS_DIRETO, "
        "BOLSA_MOVIMENTO.AUTO_ANTICORPO, AC1.TIPO AS ANT1_TIPO, AC1.SOBRESCRITO AS ANT1_SOBRESCRITO, AC1.SUBSCRITO AS "
        "ANT1_SUBSCRITO, AC2.TIPO AS ANT2_TIPO, AC2.SOBRESCRITO AS ANT2_SOBRESCRITO, AC2.SUBSCRITO AS ANT2_SUBSCRITO, "
        "COMPONENTE_SANGUINEO.DESCRICAO || CASE WHEN BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL IS NULL THEN '' ELSE ' (Pool:' "
        "|| BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL || ')' END AS COMPONENTE, CASE WHEN BOLSA_ESTOQUE.BOLSA_EMPRESTIMO IS "
        "NULL THEN CAST(DOADOR.CODIGO_NR AS VARCHAR(20)) ELSE '' END AS DOADOR_NR, CASE WHEN "
        "BOLSA_ESTOQUE.BOLSA_EMPRESTIMO IS NULL THEN CAST(DOADOR.CODIGO_ANO AS VARCHAR(20)) ELSE '' END AS "
        "DOADOR_ANO, COALESCE(DOADOR.INICIAIS, BOLSA_EMPRESTIMO.INICIAIS) AS DOADOR_INICIAIS, "
        "COALESCE(COLETA.ETIQUETA_BOLSA, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA) AS ETIQUETA_BOLSA, "
        "COALESCE(COLETA.SEGMENTO_BOLSA, BOLSA_EMPRESTIMO.SEGMENTO_BOLSA) AS SEGMENTO_BOLSA, TS_BO.GRUPO AS "
        "BOLSA_GRUPO, TS_BO.FATOR_RH AS BOLSA_FATOR_RH, BOLSA_MOVIMENTO_BOLSA_ESTOQUE.PROVA_CRUZADA, CASE WHEN "
        "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL IS NULL AND UPPER(BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BENEFICIAMENTO) LIKE "
        "'%FRAC%' THEN BOLSA_MOVIMENTO_BOLSA_ESTOQUE.VOLUME_FINAL ELSE BOLSA_ESTOQUE.VOLUME END AS BOLSA_VOLUME, "
        "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BENEFICIAMENTO AS BOLSA_BENEFIC, BOLSA_MOVIMENTO.DATA_TERMINO AS EXAME_DATA, "
        "BOLSA_MOVIMENTO.HORA_TERMINO AS EXAME_HORA, FUNCIONARIO.NOME AS EXAME_RESPONSAVEL, "
        "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO ");
    // The sort goes by column position: 34 is BOLSA_BENEFIC and 38 the row's CODIGO, so bags with
    // the same processing stand together in order of entry key. A column inserted before these in
    // colunas shifts the numbers and changes the order without any error.
    RecordsetPtr linhas = abre(colunas + Documento
                                   + QStringLiteral(" WHERE BOLSA_MOVIMENTO.CODIGO=? ORDER BY 34, 38"),
                               {mDocumento});
    if (!linhas)
        return false;
    // Tested before the template is loaded, so an empty document gives a message and not a blank
    // page.
    if (linhas->RecordCount() == 0) {
        mMsgErro = SemDados;
        return false;
    }
    if (!report.load(QStringLiteral("crpTraBolsas"))) {
        mMsgErro = report.errorString();
        return false;
    }
    report.setTitle(QStringLiteral("PEDIDO DE TRANSFUSÕES SANGUÍNEAS"));
    report.setAuthor(gUsuarioNome);
    report.setComment(QStringLiteral("Documento Nº ") + QString::number(mDocumento));
    // The bag rows go first and the unit's heading second; the report takes them as two separate
    // sources.
    report.setDataSource(linhas, cabecalho);
    return true;
}

bool ImpressaoTransfusao::etiquetas(Report &report)
{
    RecordsetPtr cabecalho = abre(QStringLiteral("SELECT CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.SLOGAN FROM "
                                                 "CONFIGURACAO WHERE CONFIGURACAO.SISTEMA=?"),
                                  {int(gUnidade)});
    if (!cabecalho)
        return false;
    // Columns 5 to 11 of both halves of the UNION ALL below. The halves are matched by position,
    // so sharing one text keeps them in line.
    const QString comuns = QStringLiteral(
        "RECEPTOR.NOME AS RECEPTOR, TS_RE.GRUPO, TS_RE.FATOR_RH, AGENCIA.NOME AS AGENCIA, BOLSA_MOVIMENTO.LEITO, "
        "BOLSA_MOVIMENTO.AP_QUA_ENF, BOLSA_MOVIMENTO.PRONTUARIO");
    // Columns 14 to 16 of both halves. The GROUP BY of the pool half lists 1 to 11 and 14 to 16,
    // leaving out 12 and 13 because those are the MIN/MAX blood type; a column added to comuns or
    // here needs these numbers adjusted.
    const QString fim = QStringLiteral(
        "BOLSA_MOVIMENTO.DATA_TERMINO AS EXAME_DATA, BOLSA_MOVIMENTO.HORA_TERMINO AS EXAME_HORA, FUNCIONARIO.NOME AS "
        "EXAME_RESPONSAVEL");
    // A pool's label names the blood type its bags share; bags of different
    // types are said to differ, never reported as one of them.
    const QString sql =
        QStringLiteral("SELECT COALESCE(COLETA.ETIQUETA_BOLSA, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA) AS ETIQUETA_BOLSA, "
                       "COMPONENTE_SANGUINEO.DESCRICAO AS COMPONENTE, COALESCE(BOLSA_MOVIMENTO_BOLSA_ESTOQUE.VOLUME_FINAL, "
                       "BOLSA_ESTOQUE.VOLUME) AS VOLUME, BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BENEFICIAMENTO, ")
        + comuns + QStringLiteral(", TS_BO.GRUPO AS BO_GRUPO, TS_BO.FATOR_RH AS BO_FATOR_RH, ") + fim + Documento
        + QStringLiteral("WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL IS NULL AND BOLSA_MOVIMENTO.CODIGO=? UNION ALL "
                         "SELECT CAST(BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL AS VARCHAR(20)), 'POOL DE ' || "
                         "COMPONENTE_SANGUINEO.DESCRICAO, BOLSA_MOVIMENTO_BOLSA_ESTOQUE.VOLUME_FINAL, "
                         "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BENEFICIAMENTO, ")
        + comuns
        + QStringLiteral(", CASE WHEN MIN(TS_BO.CODIGO)=MAX(TS_BO.CODIGO) THEN MIN(TS_BO.GRUPO) ELSE '%1' END, CASE "
                         "WHEN MIN(TS_BO.CODIGO)=MAX(TS_BO.CODIGO) THEN MIN(TS_BO.FATOR_RH) ELSE '%2' END, ")
              .arg(GrupoMisto, FatorMisto)
        + fim + Documento
        + QStringLiteral("WHERE NOT BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL IS NULL AND BOLSA_MOVIMENTO.CODIGO=? GROUP BY "
                         "1,2,3,4,5,6,7,8,9,10,11,14,15,16");
    // The document number is bound twice, once for the single bags and once for the pools. In the
    // pool half two bags with type code 3 give MIN = MAX and their own group, while codes 3 and 5
    // give GrupoMisto and FatorMisto.
    RecordsetPtr linhas = abre(sql, {mDocumento, mDocumento});
    if (!linhas)
        return false;
    if (linhas->RecordCount() == 0) {
        mMsgErro = SemDados;
        return false;
    }
    if (!report.load(QStringLiteral("crpEtiquetaTransfusao"))) {
        mMsgErro = report.errorString();
        return false;
    }
    report.setDataSource(linhas, cabecalho);
    return true;
}

// Prints one label per pool with its composition, its expiry and its number as a barcode. Two
// fields are overwritten on the way: DATA_HORA_POOL is read as the preparation time and leaves as
// the expiry, and CODIGO leaves as barcode text.
bool ImpressaoTransfusao::pools(Report &report)
{
    RecordsetPtr cabecalho = abre(QStringLiteral("SELECT ") + Unidade
                                      + QStringLiteral(", CONFIGURACAO.VALIDADE_POOL, CONFIGURACAO.INSTRUCAO_BOLSA ")
                                      + UnidadeJuncao + QStringLiteral("WHERE CONFIGURACAO.SISTEMA=?"),
                                  {int(gUnidade)});
    if (!cabecalho)
        return false;
    // LIST joins the pool's bags into one text such as " 101[A +], 102[O neg]", its default
    // separator being a comma. The GROUP BY names the five columns before it, so rows of a pool
    // that differ in one of them, for instance in VOLUME_FINAL, come out as separate labels.
    RecordsetPtr linhas = abre(
        QStringLiteral(
            "SELECT CAST(BM_BE.POOL AS VARCHAR(20)) AS CODIGO, 'POOL DE ' || CS.DESCRICAO AS COMPONENTE, "
            "BM_BE.VOLUME_FINAL, BM_BE.DATA_HORA_POOL, BM_BE.BENEFICIAMENTO, LIST(' ' || "
            "COALESCE(COLETA.ETIQUETA_BOLSA, BEM.ETIQUETA_BOLSA) || '[' || TRIM(TS.GRUPO || CASE WHEN "
            "TS.FATOR_RH='Positivo' THEN ' +' ELSE ' neg' END) || ']') AS COMPOSICAO FROM "
            "BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE INNER JOIN BOLSA_MOVIMENTO B_M ON B_M.CODIGO=BM_BE.BOLSA_MOVIMENTO "
            "INNER JOIN BOLSA_ESTOQUE BE ON BE.CODIGO=BM_BE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO CS ON "
            "CS.CODIGO=BE.COMPONENTE_SANGUINEO LEFT JOIN DOACAO ON DOACAO.CODIGO=BE.DOACAO LEFT JOIN COLETA ON "
            "COLETA.DOACAO=DOACAO.CODIGO LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO LEFT JOIN "
            "TIPO_SANGUINEO TS ON TS.CODIGO=COALESCE(DOACAO.TIPO_SANGUINEO, BEM.TIPO_SANGUINEO) WHERE NOT BM_BE.POOL "
            "IS NULL AND B_M.CODIGO=? GROUP BY 1,2,3,4,5"),
        {mDocumento});
    if (!linhas)
        return false;
    if (linhas->RecordCount() == 0) {
        mMsgErro = SemDados;
        return false;
    }
    // Validity in hours. It stays 0 without a configuration row, and the label then shows the
    // preparation time itself.
    int validade = 0;
    if (cabecalho->RecordCount() > 0) {
        cabecalho->MoveFirst();
        validade = cabecalho->value(QStringLiteral("VALIDADE_POOL")).toInt();
    }
    for (linhas->MoveFirst(); !linhas->Eof(); linhas->MoveNext()) {
        const QVariant preparo = linhas->value(QStringLiteral("DATA_HORA_POOL"));
        // A pool prepared at 08:00 with a validity of 4 gets 4 * 3600 = 14400 seconds more and
        // shows 12:00. A missing time stays empty. The product is taken in 64 bits so that a large
        // validity cannot overflow an int.
        if (!preparo.isNull())
            linhas->setValue(QStringLiteral("DATA_HORA_POOL"), preparo.toDateTime().addSecs(qint64(validade) * 3600));
        // Trimmed first, because a blank left at either end would become part of the barcode.
        linhas->setValue(QStringLiteral("CODIGO"), Code128B(linhas->value(QStringLiteral("CODIGO")).toString().trimmed()));
        linhas->Update();
    }
    if (!report.load(QStringLiteral("crpEtiquetaPool"))) {
        mMsgErro = report.errorString();
        return false;
    }
    report.setDataSource(linhas, cabecalho);
    return true;
}

// Prints a label for each bag of the document that has a processing text. The inner join to DOACAO
// leaves out bags without a donation, whereas the configuration is joined with LEFT JOIN, so its
// absence only blanks those columns. That join's parameter stands before the WHERE, hence the unit
// is bound first and the document second. PAI and HEMOLISINA are selected as blank casts whose
// widths must hold what the loop writes into them.
bool ImpressaoTransfusao::beneficiadas(Report &report)
{
    // Sorted as an expression: ordered by the key itself, Firebird walks the
    // whole primary-key index of the bag movements instead of the document's rows.
    RecordsetPtr linhas = abre(
        QStringLiteral(
            "SELECT CONFIGURACAO.NOME_FANTASIA, CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.ENDERECO, CIDADE.NOME || ' - ' "
            "|| ESTADO.SIGLA AS CID_CONF, CONFIGURACAO.CEP AS CEP_C, CONFIGURACAO.TELEFONE, CONFIGURACAO.INSTRUCAO_BOLSA, "
            "CONFIGURACAO.SOROLOGIA_BOLSA, CONFIGURACAO.SLOGAN, COLETA.ETIQUETA_BOLSA, CAST(COLETA.ETIQUETA_BOLSA AS "
            "VARCHAR(40)) AS ETIQUETA_CODE, CS.DESCRICAO AS COMPONENTE, CS.ARMAZENAMENTO, COALESCE(BM_BE.VOLUME_FINAL, "
            "BE.VOLUME) AS VOLUME, TS.FATOR_RH, TS.GRUPO, BM_BE.DATA_HORA_BENEFICIAMENTO, DOACAO.DATA, "
            "DOACAO.CATEGORIA, CAST('' AS VARCHAR(80)) AS PAI, CASE WHEN DOACAO.CATEGORIA LIKE '%Autóloga%' THEN "
            "DOADOR.NOME ELSE DOADOR.INICIAIS END AS INICIAIS, DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO, "
            "(PROCESSAMENTO.SANGUE_TOTAL_PESO-90.88)/1.05 AS SANGUE_TOTAL_PESO, COLETA.HORA_INICIO, "
            "BOLSA.FABRICANTE_NOME, BOLSA.FABRICANTE_LOTE, BOLSA.VENCIMENTO AS VENCIMENTO_BOLSA, BOLSA.ANTI_COAGULANTE, "
            "BOLSA.ANTI_COAGULANTE_VOLUME, BOLSA.TIPO, CAST(BE.CODIGO AS VARCHAR(40)) AS COMPONENTE_CODE, CASE WHEN "
            "DOACAO.CLASSIFICACAO_TRIAGEM='a' THEN 'a' ELSE '' END AS CLASSIFICACAO_TRIAGEM, DOACAO.USO_ESPECIFICO, "
            "CAST('       ' AS VARCHAR(7)) AS HEMOLISINA, '(' || BM_BE.BENEFICIAMENTO || ')' AS BENEFICIAMENTO, "
            "DOACAO.CODIGO AS FKDOACAO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE INNER JOIN BOLSA_ESTOQUE BE ON "
            "BE.CODIGO=BM_BE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO=BE.COMPONENTE_SANGUINEO "
            "INNER JOIN DOACAO ON DOACAO.CODIGO=BE.DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR INNER JOIN "
            "COLETA ON COLETA.DOACAO=DOACAO.CODIGO INNER JOIN TIPO_SANGUINEO TS ON TS.CODIGO=DOACAO.TIPO_SANGUINEO "
            "LEFT JOIN PROCESSAMENTO ON PROCESSAMENTO.DOACAO=DOACAO.CODIGO LEFT JOIN BOLSA ON BOLSA.CODIGO=COLETA.BOLSA "
            "LEFT JOIN (CONFIGURACAO LEFT JOIN CIDADE ON CIDADE.CODIGO=CONFIGURACAO.CIDADE LEFT JOIN ESTADO ON "
            "ESTADO.CODIGO=CIDADE.ESTADO) ON CONFIGURACAO.SISTEMA=? WHERE TRIM(BM_BE.BENEFICIAMENTO)<>'' AND "
            "BM_BE.BOLSA_MOVIMENTO=? ORDER BY BM_BE.CODIGO + 0"),
        {int(gUnidade), mDocumento});
    if (!linhas)
        return false;
    if (linhas->RecordCount() == 0) {
        mMsgErro = SemDados;
        return false;
    }
    // Hours again, as in pools(); a missing value converts to 0.
    const int validade = mConexao
                             .scalar(QStringLiteral("SELECT CONFIGURACAO.VALIDADE_BENEFICIAMENTO FROM CONFIGURACAO "
                                                    "WHERE CONFIGURACAO.SISTEMA=?"),
                                     {int(gUnidade)})
                             .toInt();
    // Each autologous donation has its own serology: the text is asked once
    // per donation, never carried over to another donor's bag.
    QHash<int, QString> sorologias;
    // Remembers whether an autologous bag got a non-empty serology text, which decides a font size
    // after the loop.
    bool serologiaEditada = false;
    for (linhas->MoveFirst(); !linhas->Eof(); linhas->MoveNext()) {
        const int doacao = linhas->value(QStringLiteral("FKDOACAO")).toInt();
        // Compared in capitals so that "Autóloga" matches in whatever case it was stored;
        // toUpper() also raises the accented letter.
        if (linhas->value(QStringLiteral("CATEGORIA")).toString().toUpper().contains(QStringLiteral("AUTÓLOGA"))) {
            // Asked on the first bag of a donation and reused for its others. The test is
            // contains() and not an empty text, so a text the user cleared on purpose is not asked
            // for again.
            if (!sorologias.contains(doacao))
                sorologias.insert(doacao,
                                  editaSorologia(mJanela, linhas->value(QStringLiteral("SOROLOGIA_BOLSA")).toString()));
            linhas->setValue(QStringLiteral("SOROLOGIA_BOLSA"), sorologias.value(doacao));
            serologiaEditada = serologiaEditada || !sorologias.value(doacao).isEmpty();
        }
        // As the bag's own label reads it; a character written out, or a test
        // not done, is kept whole.
        const QString pai = PaiDaDoacao(mConexao, doacao);
        // Cutting to three letters turns "Negativo" into "Neg", but would leave only "<U+" of a
        // written-out character such as "<U+00B5>", and would make the not-done text unreadable.
        const bool inteiro = pai.contains(QLatin1String("<U+")) || pai == ResultadoLido::TextoNaoRealizado;
        linhas->setValue(QStringLiteral("PAI"), inteiro ? pai : pai.left(3));
        // NULL also converts to 0, so both end as an empty field and the label does not show a 0.
        if (linhas->value(QStringLiteral("USO_ESPECIFICO")).toInt() == 0)
            linhas->setValue(QStringLiteral("USO_ESPECIFICO"), QVariant());
        // LIKE without wildcards is a plain comparison here, so only a result of exactly POS after
        // trimming counts. 'Hemol +' has seven characters, just what the HEMOLISINA column was
        // cast to hold. Without a matching exam the scalar is null and toString() writes an empty
        // text.
        const QVariant hemolisina = mConexao.scalar(
            QStringLiteral("SELECT FIRST 1 CASE WHEN TRIM(RESULTADO) LIKE 'POS' THEN 'Hemol +' ELSE '' END FROM "
                           "SOROLOGIA_REAGENTE INNER JOIN EXAME ON EXAME.CODIGO=SOROLOGIA_REAGENTE.EXAME AND "
                           "UPPER(EXAME.LEGENDA_LAUDO) LIKE 'HEMOLISINAS' WHERE SOROLOGIA_REAGENTE.DOACAO=?"),
            {doacao});
        linhas->setValue(QStringLiteral("HEMOLISINA"), hemolisina.toString());
        // The barcode goes into its own column, leaving ETIQUETA_BOLSA readable beside it.
        linhas->setValue(QStringLiteral("ETIQUETA_CODE"),
                         Code128B(linhas->value(QStringLiteral("ETIQUETA_BOLSA")).toString().trimmed()));
        // Pads the code to at least six digits before encoding: 1234 becomes "001234", while
        // 1234567 keeps its seven.
        linhas->setValue(QStringLiteral("COMPONENTE_CODE"),
                         Code128B(QStringLiteral("%1").arg(linhas->value(QStringLiteral("COMPONENTE_CODE")).toString()
                                                               .trimmed().toLongLong(),
                                                           6, 10, QLatin1Char('0'))));
        // Turns the processing time into the expiry: a validity of 48 adds 172800 seconds, two
        // days. Without a time the field stays empty.
        const QVariant benef = linhas->value(QStringLiteral("DATA_HORA_BENEFICIAMENTO"));
        if (!benef.isNull())
            linhas->setValue(QStringLiteral("DATA_HORA_BENEFICIAMENTO"),
                             benef.toDateTime().addSecs(qint64(validade) * 3600));
        // Completes the changes to this row before the cursor moves to the next.
        linhas->Update();
    }
    if (!report.load(QStringLiteral("crpEtiquetaBolsaBeneficiada"))) {
        mMsgErro = report.errorString();
        return false;
    }
    // Sizes can be set only after load(), because the fields belong to the loaded template. The
    // smaller donor field applies to the whole printout as soon as one bag has an entered text.
    if (serologiaEditada)
        report.setObjectFontSize(QStringLiteral("fldDoador"), 7);
    report.setObjectFontSize(QStringLiteral("fldComponente"), 10);
    // A single source is enough, since the query repeats the unit's data in every row.
    report.setDataSource(linhas);
    return true;
}
