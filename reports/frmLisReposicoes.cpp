/*
 * Filters by transfusion period, donation period or beneficiary and reports the transfusions the
 * recipients received together with the donations made for them. Imprimir picks one mode from the
 * boxes filled in, builds a filter for each of two statements, reads both and copies their rows
 * into one in-memory recordset, which feeds the report. Index 0 of the date boxes is the donation
 * period and index 1 the transfusion period, in the constructor as in Imprimir. A failed check or
 * read ends the run before anything is emitted.
 */
#include "reports/frmLisReposicoes.h"
#include "controls/FechaComEscape.h"

#include "controls/CaixaMascarada.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "platform/report/Report.h"
#include "reports/CabecalhoUnidade.h"
#include "reports/PeriodoDatas.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/RunState.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kChave = QStringLiteral("mnuFerLisReposicoes");

// Opening of both statements, ending in a comma so that their other columns can follow. The text
// must be the same in both, as their rows land in one Receptor column. Joining a null in SQL gives
// null, so each phone is guarded: without phones the text is "NAME - CITY", with one it is "NAME -
// PHONE - CITY".
const QString kTextoReceptor = QStringLiteral(
    "SELECT RECEPTOR.NOME || ' - ' || CASE WHEN RECEPTOR.FONE_RESIDENCIAL IS NULL THEN '' ELSE "
    "RECEPTOR.FONE_RESIDENCIAL || ' - ' END || CASE WHEN RECEPTOR.FONE_CELULAR IS NULL THEN '' ELSE "
    "RECEPTOR.FONE_CELULAR || ' - ' END || CIDADE.NOME || CASE WHEN RECEPTOR.FALECIDO=-1 THEN ' - Falecido(a) - ' "
    "ELSE '' END AS RECEPTOR, ");

} // namespace

frmLisReposicoes::frmLisReposicoes(QWidget *parent)
    : DataWindow(parent)
{
    setObjectName(QStringLiteral("frmLisReposicoes"));
    setWindowTitle(QStringLiteral("Listagem de Reposições"));
    setChavePermissao(kChave);
    defineComandos({DocCommand::Imprimir});
    FechaComEscape(this);
    setEnterAvanca(true);
    auto *raiz = new QVBoxLayout(this);
    const QStringList quadros = {QStringLiteral("Período da doação"),
                                 QStringLiteral("Novos Receptores - Período da transfusão")};
    datBeneficiario = new SelectData(this);
    datBeneficiario->setObjectName(QStringLiteral("datBeneficiario"));
    dbcBeneficiario = new DataCombo(this);
    dbcBeneficiario->setObjectName(QStringLiteral("dbcBeneficiario"));
    for (int i = 0; i < 2; ++i) {
        auto *q = new QGroupBox(quadros[i], this);
        auto *f = new QFormLayout(q);
        if (i == 0)
            f->addRow(QStringLiteral("Beneficiário (Deixar em branco para mostrar todos)"), dbcBeneficiario);
        mskDataInicial[i] = new QLineEdit(q);
        mskDataInicial[i]->setObjectName(QStringLiteral("mskDataInicial%1").arg(i));
        mskDataFinal[i] = new QLineEdit(q);
        mskDataFinal[i]->setObjectName(QStringLiteral("mskDataFinal%1").arg(i));
        for (QLineEdit *c : {mskDataInicial[i], mskDataFinal[i]})
            CaixaMascarada::aplica(c, CaixaMascarada::Data);
        f->addRow(QStringLiteral("Data Inicial"), mskDataInicial[i]);
        f->addRow(QStringLiteral("Data Final"), mskDataFinal[i]);
        raiz->addWidget(q);
    }
    // Without a connection the window is still built; Imprimir checks again before it reads.
    if (gConexao)
        datBeneficiario->setConexao(gConexao->Ativa());
    // Recipients grow with the years: the whole list only when the box is used.
    dbcBeneficiario->setCargaSobDemanda(QStringLiteral("RECEPTOR.CODIGO"));
    dbcBeneficiario->setRowSource(datBeneficiario, QStringLiteral("RECEPTOR"));
    dbcBeneficiario->setListField(QStringLiteral("RECEPTOR"));
    dbcBeneficiario->setBoundColumn(QStringLiteral("CODIGO"));
    datBeneficiario->Refresh();
    // No selected entry is what Imprimir reads as all beneficiaries, so the selection is cleared
    // once the source has been refreshed.
    dbcBeneficiario->setCurrentIndex(-1);
}

void frmLisReposicoes::aoAtivar()
{
    PermissaoAbrirComoNovo(kChave);
}

void frmLisReposicoes::Imprimir(bool loImprime)
{
    // Returns void, which lets a failed check show its text and leave Imprimir in a single return
    // statement.
    const auto mensagem = [this](const QString &texto) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
    };
    // Zero stands for no beneficiary chosen; the mode and the filters below depend on it.
    const int receptor = dbcBeneficiario->currentIndex() >= 0 ? dbcBeneficiario->BoundText().toInt() : 0;
    enum Modo { Transfusao, Doacao, Receptor } modo;
    // The first period with either box filled decides: transfusion dates win over donation dates,
    // and the beneficiary alone sets the mode only when all four boxes are empty. One date is
    // enough to pick a mode, so a half-filled period meets the checks below instead of being
    // passed over.
    if (!CaixaMascarada::vazia(mskDataInicial[1]) || !CaixaMascarada::vazia(mskDataFinal[1]))
        modo = Transfusao;
    else if (!CaixaMascarada::vazia(mskDataInicial[0]) || !CaixaMascarada::vazia(mskDataFinal[0]))
        modo = Doacao;
    else if (receptor > 0)
        modo = Receptor;
    else {
        mensagem(QStringLiteral("Escolha um filtro para a emissão do Relatório!"));
        return;
    }
    QDate de, ate;
    // Beneficiary mode has no period: both dates stay invalid, and no statement binds them in that
    // mode.
    if (modo != Receptor) {
        const int q = modo == Transfusao ? 1 : 0;
        const QString nome = modo == Transfusao ? QStringLiteral("Transfusão") : QStringLiteral("Doação");
        de = PeriodoDatas::leData(mskDataInicial[q]->text());
        if (!de.isValid())
            return mensagem(QStringLiteral("Data inicial %1 inválida!").arg(nome));
        ate = PeriodoDatas::leData(mskDataFinal[q]->text());
        if (!ate.isValid())
            return mensagem(QStringLiteral("Data final %1 inválida!").arg(nome));
        // Equal dates pass and give a one-day period, since BETWEEN includes both ends.
        if (de > ate)
            return mensagem(QStringLiteral("Intervalo de datas %1 inválido!").arg(nome));
    }
    if (!gConexao || !gConexao->Ativa())
        return;
    DbConnection &db = *gConexao->Ativa();

    // The recipients of a period as a subquery: a pasted list of codes
    // would outgrow what the database takes.
    QString filtroT, filtroD;
    QVariantList pT, pD;
    if (modo == Transfusao) {
        // Finds who was transfused in the period, not which rows to show: both filters test only
        // the recipient, so the listing holds these people's transfusions and donations of any
        // date. Each use brings two markers, hence the same two values for both statements.
        const QString lista = QStringLiteral(
            "(SELECT DISTINCT BOLSA_MOVIMENTO.RECEPTOR FROM BOLSA_MOVIMENTO WHERE NOT BOLSA_MOVIMENTO.RECEPTOR IS NULL "
            "AND BOLSA_MOVIMENTO.DATA BETWEEN ? AND ?)");
        // Looks for a single row, so that an empty period gets its own message before the two
        // large statements run.
        const QVariant existe = db.scalar(QStringLiteral("SELECT FIRST 1 1 FROM BOLSA_MOVIMENTO WHERE NOT "
                                                         "BOLSA_MOVIMENTO.RECEPTOR IS NULL AND "
                                                         "BOLSA_MOVIMENTO.DATA BETWEEN ? AND ?"),
                                          {de, ate});
        if (!existe.isValid())
            return mensagem(QStringLiteral("Não existe transfusões para o período selecionado!"));
        filtroT = QStringLiteral(" WHERE BOLSA_MOVIMENTO.RECEPTOR IN ") + lista;
        filtroD = QStringLiteral(" WHERE DOACAO.RECEPTOR IN ") + lista;
        pT = pD = {de, ate};
    } else if (modo == Doacao && receptor > 0) {
        // The dates limit only the donations; the beneficiary's transfusions come from any date.
        // pD follows the markers of filtroD: two dates, then the code.
        filtroT = QStringLiteral(" WHERE BOLSA_MOVIMENTO.RECEPTOR = ?");
        pT = {receptor};
        filtroD = QStringLiteral(" WHERE DOACAO.DATA BETWEEN ? AND ? AND DOACAO.RECEPTOR=?");
        pD = {de, ate, receptor};
    } else if (modo == Doacao) {
        // With no beneficiary, the period's donations choose the recipients, whose transfusions
        // are again taken from any date. RECEPTOR>1 leaves out null as well as codes 0 and 1.
        filtroT = QStringLiteral(" WHERE BOLSA_MOVIMENTO.RECEPTOR IN (SELECT DISTINCT DOACAO.RECEPTOR FROM DOACAO "
                                 "WHERE DOACAO.RECEPTOR>1 AND DOACAO.DATA BETWEEN ? AND ?)");
        pT = {de, ate};
        filtroD = QStringLiteral(" WHERE DOACAO.DATA BETWEEN ? AND ? ");
        pD = {de, ate};
    } else {
        filtroT = QStringLiteral(" WHERE BOLSA_MOVIMENTO.RECEPTOR=?");
        filtroD = QStringLiteral(" WHERE DOACAO.RECEPTOR=?");
        pT = pD = {receptor};
    }
    // One row per recipient text, agency, date and component, counting bags not given back. Two
    // bags of a component whose DOADOR_REPOSICAO is 2 give QTDE 2 and NR_DOACAO 4. The GROUP BY
    // numbers point at the first five columns, so the two aggregates must stay after them.
    const QString sqlT = kTextoReceptor + QStringLiteral(
        "AGENCIA.NOME AS AGENCIA, 'I - Transfusões' AS GRUPO, BOLSA_MOVIMENTO.DATA, COMPONENTE_SANGUINEO.DESCRICAO AS "
        "NOME, sum(COMPONENTE_SANGUINEO.DOADOR_REPOSICAO) AS NR_DOACAO, COUNT(*) AS QTDE "
        "FROM BOLSA_MOVIMENTO INNER JOIN (RECEPTOR INNER JOIN CIDADE ON CIDADE.CODIGO=RECEPTOR.CIDADE) ON "
        "RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR INNER JOIN AGENCIA ON AGENCIA.CODIGO=BOLSA_MOVIMENTO.AGENCIA "
        "INNER JOIN (BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN (BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
        "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO) ON "
        "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE) ON "
        "BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO AND "
        "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_DEVOLUCAO IS NULL ") + filtroT + QStringLiteral(" GROUP BY 1,2,3,4,5 ");
    // NR_DOACAO is 1 for a donation that counts and 0 for one that doesn't. Because of the inner
    // join inside the LEFT JOIN, a donation without a collection, or whose collection matches no
    // INTERCORRENCIA, brings a null ETIQUETA_BOLSA: it scores 0 but is still listed.
    const QString sqlD = kTextoReceptor + QStringLiteral(
        "'II - Doações' AS GRUPO, DOACAO.DATA, DOADOR.NOME, CASE WHEN (DOACAO.CONCLUSAO_TRIAGEM='Não' OR "
        "INTERCORRENCIA.CAUSA_REJEICAO>0 OR COLETA.ETIQUETA_BOLSA IS NULL) THEN 0 ELSE 1 END AS NR_DOACAO "
        "FROM (DOACAO INNER JOIN (RECEPTOR INNER JOIN CIDADE ON CIDADE.CODIGO=RECEPTOR.CIDADE) ON "
        "RECEPTOR.CODIGO=DOACAO.RECEPTOR INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR) LEFT JOIN (COLETA INNER "
        "JOIN INTERCORRENCIA ON INTERCORRENCIA.CODIGO=COLETA.INTERCORRENCIA) ON COLETA.DOACAO=DOACAO.CODIGO ")
        + filtroD + QStringLiteral(" ORDER BY 1,2,3,4 ");
    const RecordsetPtr t = db.openRecordset(sqlT, pT);
    // Skipped when the first read fails, so that lastError still speaks of the statement that
    // failed.
    const RecordsetPtr d = t ? db.openRecordset(sqlD, pD) : RecordsetPtr();
    if (!t || !d)
        return mensagem(db.lastError());

    // Text columns without a limit: the longest recipient text always fits.
    RecordsetPtr linhas = Recordset::create({{QStringLiteral("Receptor"), FieldTypes::adVarChar},
                                             {QStringLiteral("Agencia"), FieldTypes::adVarChar},
                                             {QStringLiteral("Grupo"), FieldTypes::adVarChar},
                                             {QStringLiteral("Data"), FieldTypes::adDBDate},
                                             {QStringLiteral("Nome"), FieldTypes::adVarChar},
                                             {QStringLiteral("NR_Doacao"), FieldTypes::adInteger}});
    // Both loops trim the recipient through this, so the same person has the same text among
    // transfusions and donations.
    const auto texto = [](const RecordsetPtr &rs, const char *campo) {
        return rs->value(QString::fromLatin1(campo)).toString().trimmed();
    };
    for (t->MoveFirst(); !t->Eof(); t->MoveNext()) {
        linhas->AddNew();
        linhas->setValue(0, texto(t, "RECEPTOR"));
        linhas->setValue(1, texto(t, "AGENCIA"));
        linhas->setValue(2, t->value(QStringLiteral("GRUPO")).toString());
        linhas->setValue(3, t->value(QStringLiteral("DATA")));
        // The count leads the component's name, padded with zeros to two digits: 3 gives "03 ", 12
        // gives "12 ", and 100 is not cut.
        linhas->setValue(4, QStringLiteral("%1 ").arg(t->value(QStringLiteral("QTDE")).toInt(), 2, 10, QLatin1Char('0'))
                                + t->value(QStringLiteral("NOME")).toString());
        linhas->setValue(5, t->value(QStringLiteral("NR_DOACAO")).toInt());
        linhas->Update();
    }
    for (d->MoveFirst(); !d->Eof(); d->MoveNext()) {
        linhas->AddNew();
        linhas->setValue(0, texto(d, "RECEPTOR"));
        // sqlD has no agency column; an empty text fills the place so that both kinds of row share
        // the same positions.
        linhas->setValue(1, QString());
        linhas->setValue(2, d->value(QStringLiteral("GRUPO")).toString());
        linhas->setValue(3, d->value(QStringLiteral("DATA")));
        linhas->setValue(4, d->value(QStringLiteral("NOME")).toString());
        linhas->setValue(5, d->value(QStringLiteral("NR_DOACAO")).toInt());
        linhas->Update();
    }
    // Needed even after the earlier look for transfusions: a period whose bags were all returned
    // passes that test yet may yield no rows here.
    if (linhas->RecordCount() == 0)
        return mensagem(QStringLiteral("Não existem dados para o período selecionado!"));

    // Local to each run, so a comment set for one period can't linger in a later run by
    // beneficiary, which sets none.
    Report relatorio;
    if (!relatorio.load(QStringLiteral("crpReposicoes")))
        return mensagem(relatorio.errorString());
    relatorio.setDataSource(linhas, CabecalhoUnidade::le(db, gUnidade, true));
    relatorio.prepare();
    if (modo == Transfusao) {
        QString c = QStringLiteral("Período de Transfusões ") + mskDataInicial[1]->text() + QStringLiteral(" a ")
                    + mskDataFinal[1]->text();
        if (!CaixaMascarada::vazia(mskDataInicial[0]))
            c += QStringLiteral(" - Doações de ") + mskDataInicial[0]->text() + QStringLiteral(" a ")
                 + mskDataFinal[0]->text();
        relatorio.setComment(c);
    } else if (modo == Doacao) {
        relatorio.setComment(QStringLiteral("Período de Doações de ") + mskDataInicial[0]->text()
                             + QStringLiteral(" a ") + mskDataFinal[0]->text());
    }
    if (!loImprime)
        relatorio.setAuthor(gUsuarioNome);
    SaidaRelatorio::emite(relatorio, loImprime, this, relatorio.Title());
}
