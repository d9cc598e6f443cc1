/*
 * Prints one agency's transfusions over a period. The constructor builds the two date boxes and
 * the agency combo, whose bound value is the agency code. Imprimir checks both inputs, has
 * MontaSQL build the statement with its bound values, runs it, and hands the rows to the report
 * layout together with the unit's heading. An input that does not pass, a failed query, an empty
 * result or a layout that does not load ends the run before anything is emitted. The connection
 * comes from the session's gConexao, which may be null and is tested before each use.
 */
#include "reports/frmLisTraAgencia.h"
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
#include <QLineEdit>

namespace {
// One constant serves both the window's permission key and the check on activation, so the two
// cannot drift apart.
const QString kChave = QStringLiteral("mnuFerTraAgencia");
}

frmLisTraAgencia::frmLisTraAgencia(QWidget *parent)
    : DataWindow(parent)
{
    setObjectName(QStringLiteral("frmLisTraAgencia"));
    setWindowTitle(QStringLiteral("Transfusões por Agência"));
    setChavePermissao(kChave);
    defineComandos({DocCommand::Imprimir});
    FechaComEscape(this);
    setEnterAvanca(true);
    auto *f = new QFormLayout(this);
    mskDataInicial = new QLineEdit(this);
    mskDataInicial->setObjectName(QStringLiteral("mskDataInicial"));
    CaixaMascarada::aplica(mskDataInicial, CaixaMascarada::Data);
    mskDataFinal = new QLineEdit(this);
    mskDataFinal->setObjectName(QStringLiteral("mskDataFinal"));
    CaixaMascarada::aplica(mskDataFinal, CaixaMascarada::Data);
    datAgencia = new SelectData(this);
    datAgencia->setObjectName(QStringLiteral("datAgencia"));
    datAgencia->setSqlOrderBy(QStringLiteral("NOME"));
    dcbAgencia = new DataCombo(this);
    dcbAgencia->setObjectName(QStringLiteral("dcbAgencia"));
    f->addRow(QStringLiteral("Data Inicial"), mskDataInicial);
    f->addRow(QStringLiteral("Data Final"), mskDataFinal);
    f->addRow(QStringLiteral("Agência"), dcbAgencia);
    // The window can be built without a session; the data source then simply gets no connection.
    if (gConexao)
        datAgencia->setConexao(gConexao->Ativa());
    // The alias NOME is what the combo lists, for example "12 - Norte", and it must match the list
    // field below. CODIGO is the value BoundText returns to Imprimir.
    const QString membro = QStringLiteral("SELECT CODIGO, CODIGO_SHT || ' - ' || NOME AS NOME FROM AGENCIA");
    dcbAgencia->setRowSource(datAgencia, membro);
    dcbAgencia->setListField(QStringLiteral("NOME"));
    dcbAgencia->setBoundColumn(QStringLiteral("CODIGO"));
    datAgencia->Refresh();
    // Clearing the choice after the list is loaded makes the user pick an agency: Imprimir reads
    // index -1 as agency 0 and refuses it.
    dcbAgencia->setCurrentIndex(-1);
}

void frmLisTraAgencia::aoAtivar()
{
    PermissaoAbrirComoNovo(kChave);
}

void frmLisTraAgencia::Imprimir(bool loImprime)
{
    QDate de, ate;
    // de and ate are used only once the check has passed.
    if (!PeriodoDatas::confere(this, mskDataInicial, mskDataFinal, {}, &de, &ate))
        return;
    // No selection gives 0, and so does a bound text that is not a number, since toInt returns 0
    // on failure. Both stop at the check below, so valid codes start at 1.
    const int agencia = dcbAgencia->currentIndex() >= 0 ? dcbAgencia->BoundText().toInt() : 0;
    const auto mensagem = [this](const QString &texto) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
    };
    if (agencia <= 0) {
        mensagem(QStringLiteral("Agência não selecionada!"));
        return;
    }
    if (!gConexao || !gConexao->Ativa())
        return;
    DbConnection &db = *gConexao->Ativa();
    const Consulta c = MontaSQL(agencia, de, ate);
    const RecordsetPtr linhas = db.openRecordset(c.sql, c.parametros);
    // A null recordset is a failed query and shows the database's error; a query that ran but
    // found nothing is told apart by the record count below.
    if (!linhas) {
        mensagem(db.lastError());
        return;
    }
    if (linhas->RecordCount() == 0) {
        mensagem(QStringLiteral("Não existem dados para o período selecionado!"));
        return;
    }
    Report relatorio;
    if (!relatorio.load(QStringLiteral("crpLisTraAgencia"))) {
        mensagem(relatorio.errorString());
        return;
    }
    relatorio.setDataSource(linhas, CabecalhoUnidade::le(db, gUnidade, false));
    relatorio.prepare();
    relatorio.setComment(PeriodoDatas::comentario(mskDataInicial, mskDataFinal));
    relatorio.setAuthor(gUsuarioNome);
    relatorio.setTitle(QStringLiteral("Listagem de Transfusões - Agência: ") + dcbAgencia->currentText());
    SaidaRelatorio::emite(relatorio, loImprime, this, windowTitle());
}

// Each bag adds 1 to exactly one of the three sums. Not returned, it is transfused when RESERVA is
// 0 and reserved otherwise; returned, it is a returned reservation when TIPO_DEVOLUCAO is 0 and
// transfused otherwise. A reserved document with three bags, one kept, one returned with type 0
// and one with type 1, gives 1, 1 and 1.
Consulta frmLisTraAgencia::MontaSQL(int agencia, const QDate &de, const QDate &ate)
{
    Consulta c;
    QVariantList &p = c.parametros;
    // The agency's placeholder comes first in the text, so its value must be in the list before
    // the period filter appends its own.
    p << agencia;
    // A bag without processing text keeps its component's name.
    c.sql = QStringLiteral(
        "SELECT BM.DATA, MEDICO.NOME, CONVENIO.DESCRICAO , BM.PRONTUARIO, BM.ATENDIMENTO, BM.LEITO, BM.AP_QUA_ENF, "
        "RE.NOME || ' - ' || BM.CODIGO || CASE WHEN BM.AMBULATORIAL=0 THEN '' ELSE CAST(' - Ambulatorial' AS VARCHAR(16)) END AS NOME, "
        "RE.NASCIMENTO, COMPONENTE_SANGUINEO.DESCRICAO || CASE WHEN COALESCE(BMBE.BENEFICIAMENTO, '')='' THEN '' "
        "ELSE '(' || BMBE.BENEFICIAMENTO || ')' END AS COMPONENTE,"
        "SUM(CASE WHEN BMBE.DATA_DEVOLUCAO IS NULL THEN CASE WHEN BM.RESERVA=0 THEN 0 ELSE 1 END ELSE 0 END) as RESERVADO, "
        "SUM(CASE WHEN BMBE.DATA_DEVOLUCAO IS NULL THEN 0 ELSE CASE WHEN BMBE.TIPO_DEVOLUCAO=0 THEN 1 ELSE 0 END END) "
        "as RESERVA_DEVOLVIDA, "
        "SUM(CASE WHEN BMBE.DATA_DEVOLUCAO IS NULL THEN CASE WHEN BM.RESERVA=0 THEN 1 ELSE 0 END ELSE CASE WHEN "
        "BMBE.TIPO_DEVOLUCAO=0 THEN 0 ELSE 1 END END) as TRANSFUNDIDO "
        "FROM BOLSA_MOVIMENTO BM INNER JOIN RECEPTOR RE ON RE.CODIGO=BM.RECEPTOR "
        "INNER JOIN MEDICO ON MEDICO.CODIGO=BM.MEDICO INNER JOIN CONVENIO ON CONVENIO.CODIGO=BM.CONVENIO "
        "INNER JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMBE ON BM.CODIGO=BMBE.BOLSA_MOVIMENTO "
        "INNER JOIN BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
        "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO ON BOLSA_ESTOQUE.CODIGO=BMBE.BOLSA_ESTOQUE "
        "WHERE BM.AGENCIA=? AND ")
        + PeriodoDatas::filtro(QStringLiteral("BM.DATA"), de, ate, p) + QStringLiteral(" GROUP BY 1,2,3,4,5,6,7,8,9,10 ");
    // The grouping goes by position: columns 1 to 10 are the plain ones and the sums follow, so a
    // new plain column must go before the sums and be added to the list. Column 8 holds the
    // document's number, which keeps two documents of one recipient apart.
    return c;
}
