/*
 * Keeps the dispatches of blood bags sent out for irradiation: one RADIOLOGIA row per dispatch and
 * one BOLSA_RADIOLOGIA row per bag in it. AtualizaDados puts a dispatch, or a blank one, into the
 * recordset, the bound fields and the grid; opening, saving and deleting lead back to it. On a
 * save the fields go through mBinder into mRs, and gravaTudo then writes the dispatch and its
 * newly entered bags in one transaction. mCodigo is the shared state: it stays negative until a
 * stored dispatch is loaded, and deleting, printing and taking off a saved bag all work on the
 * dispatch it names.
 */
#include "movements/frmEnvBolRadiologia.h"
#include "session/ConflitoGravacao.h"

#include "transfusion/GradeBolsas.h"

#include "controls/CaixaMascarada.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/ReportOutput.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "release/RetiradaBolsa.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"

#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Serves as window title, message title and grid title, and as the start of the record's name and
// of the search title, so a change here shows in all of them.
const QString frmEnvBolRadiologia::caption = QStringLiteral("Envio para Irradiação");

namespace {

// The permission key of this window: the menu update and each right asked for in this code go by
// it.
const QString chave = QStringLiteral("mnuDadTraBolIrradiacao");

// Both halves start from the dispatch's bags, and their inner joins part them: the first keeps
// bags with a donation, the second bags with a BOLSA_EMPRESTIMO row. Each half has its own
// parameter, so the dispatch code is bound twice. The stock code must stay the first column,
// because the loader reads it by position. A bag without a blood type still comes out, with that
// column null.
const QString sqlBolsas = QStringLiteral(
    "SELECT BOLSA_ESTOQUE.CODIGO, COLETA.ETIQUETA_BOLSA, COMPONENTE_SANGUINEO.DESCRICAO AS COMPONENTE_SANGUINEO, "
    "BOLSA_ESTOQUE.VENCIMENTO, TS_DO.GRUPO || '-' || TS_DO.FATOR_RH AS TIPO_SANGUINEO, DOACAO.DATA AS DATA_CO "
    "FROM BOLSA_RADIOLOGIA INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BOLSA_RADIOLOGIA.BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
    "LEFT JOIN TIPO_SANGUINEO TS_DO ON TS_DO.CODIGO=DOACAO.TIPO_SANGUINEO "
    "LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO WHERE BOLSA_RADIOLOGIA.RADIOLOGIA=? "
    "UNION SELECT BOLSA_ESTOQUE.CODIGO, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA, COMPONENTE_SANGUINEO.DESCRICAO, "
    "BOLSA_ESTOQUE.VENCIMENTO, TS_BO.GRUPO || '-' || TS_BO.FATOR_RH AS TIPO_SANGUINEO, "
    "BOLSA_EMPRESTIMO.DATA_COLETA AS DATA_CO "
    "FROM BOLSA_RADIOLOGIA INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BOLSA_RADIOLOGIA.BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
    "LEFT JOIN TIPO_SANGUINEO TS_BO ON TS_BO.CODIGO=BOLSA_EMPRESTIMO.TIPO_SANGUINEO "
    "WHERE BOLSA_RADIOLOGIA.RADIOLOGIA=?");

// The sheet: one row per bag. The employee is left-joined, so a dispatch
// recorded by a user without an employee code still prints.
const QString sqlFolha = QStringLiteral(
    "SELECT CONFIGURACAO.NOME_FANTASIA_HOSPITAL, CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.ENDERECO, "
    "CIDADE.NOME || COALESCE(' - ' || ESTADO.SIGLA, '') AS CID_CONF, CONFIGURACAO.CEP, CONFIGURACAO.TELEFONE, CONFIGURACAO.SLOGAN, "
    "RADIOLOGIA.DATA, RADIOLOGIA.DOCUMENTO, FUNCIONARIO.NOME AS RESPONSAVEL, "
    "CASE WHEN BEM.CODIGO IS NULL THEN DOADOR.INICIAIS ELSE BEM.INICIAIS END AS INICIAIS, "
    "CASE WHEN BEM.CODIGO IS NULL THEN COLETA.ETIQUETA_BOLSA ELSE BEM.ETIQUETA_BOLSA END AS ETIQUETA_BOLSA, "
    "CASE WHEN BEM.CODIGO IS NULL THEN TS_DO.GRUPO || '-' || TS_DO.FATOR_RH "
    " ELSE TS_BE.GRUPO || '-' || TS_BE.FATOR_RH END AS TIPO_SANGUINEO, "
    "COMPONENTE_SANGUINEO.DESCRICAO AS COMPONENTE_SANGUINEO, "
    "CASE WHEN BEM.CODIGO IS NULL THEN COLETA.SEGMENTO_BOLSA ELSE BEM.SEGMENTO_BOLSA END AS SEGMENTO, "
    "BOLSA_ESTOQUE.VOLUME "
    "FROM RADIOLOGIA LEFT JOIN FUNCIONARIO ON FUNCIONARIO.CODIGO=RADIOLOGIA.FUNCIONARIO "
    "INNER JOIN BOLSA_RADIOLOGIA ON BOLSA_RADIOLOGIA.RADIOLOGIA=RADIOLOGIA.CODIGO "
    "INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BOLSA_RADIOLOGIA.BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
    "LEFT JOIN TIPO_SANGUINEO TS_BE ON TS_BE.CODIGO=BEM.TIPO_SANGUINEO "
    "LEFT JOIN DOACAO ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO "
    "LEFT JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
    "LEFT JOIN TIPO_SANGUINEO TS_DO ON TS_DO.CODIGO=DOACAO.TIPO_SANGUINEO "
    "LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO "
    "LEFT JOIN CONFIGURACAO ON CONFIGURACAO.SISTEMA=? "
    "LEFT JOIN CIDADE ON CIDADE.CODIGO=CONFIGURACAO.CIDADE "
    "LEFT JOIN ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO "
    "WHERE RADIOLOGIA.CODIGO=?");

// Without a permission object the answer is no, so a missing session denies the action.
bool direito(const QString &letra)
{
    return gPermissao && gPermissao->Verifica(chave, {letra});
}

// A text that is not a real date in this format gives an invalid QDate: 05/03/2024 is 5 March,
// while 31/02/2024 is invalid. Callers test isValid.
QDate dataDe(const QString &texto)
{
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// The order of the steps matters: the fields are bound and the grid helper is created before the
// closing call to AtualizaDados, which uses both.
frmEnvBolRadiologia::frmEnvBolRadiologia(QWidget *parent)
    : DataWindow(parent)
    , txtData(new QLineEdit(this))
    , txtDocumento(new QLineEdit(this))
    , datResponsavel(new SelectData(this))
    , dcbFuncionario(new DataCombo(this))
    , axgBolsa(new axgrid(this))
{
    setObjectName(QStringLiteral("frmEnvBolRadiologia"));
    setWindowTitle(caption);
    setChavePermissao(chave);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir,
                    DocCommand::Imprimir});
    setEnterAvanca(true);

    txtData->setObjectName(QStringLiteral("txtData"));
    CaixaMascarada::aplica(txtData, CaixaMascarada::Data);
    txtDocumento->setObjectName(QStringLiteral("txtDocumento"));
    // The number is given out by gravaTudo when a new dispatch is first saved, so the user cannot
    // type it.
    txtDocumento->setReadOnly(true);
    dcbFuncionario->setObjectName(QStringLiteral("dcbFuncionario"));
    datResponsavel->setObjectName(QStringLiteral("datResponsavel"));
    axgBolsa->setObjectName(QStringLiteral("axgBolsa"));
    axgBolsa->setMinimumHeight(200);

    auto *campos = new QGridLayout;
    campos->addWidget(new QLabel(QStringLiteral("Data envio"), this), 0, 0);
    campos->addWidget(txtData, 1, 0);
    campos->addWidget(new QLabel(QStringLiteral("Funcionário responsável"), this), 0, 1);
    campos->addWidget(dcbFuncionario, 1, 1);
    campos->addWidget(new QLabel(QStringLiteral("Documento"), this), 0, 2);
    campos->addWidget(txtDocumento, 1, 2);
    auto *quadro = new QGroupBox(QStringLiteral("Informações das Bolsas Enviadas para Irradiação"), this);
    auto *vl = new QVBoxLayout(quadro);
    vl->addWidget(axgBolsa);
    auto *raiz = new QVBoxLayout(this);
    raiz->addLayout(campos);
    raiz->addWidget(quadro);

    // The list of employees needs its connection and sort order before Refresh fetches it.
    datResponsavel->setConexao(ConexaoPrincipal());
    datResponsavel->setSqlOrderBy(QStringLiteral("NOME ASC "));
    dcbFuncionario->setRowSource(datResponsavel, QStringLiteral("FUNCIONARIO"));
    dcbFuncionario->setListField(QStringLiteral("NOME"));
    dcbFuncionario->setBoundColumn(QStringLiteral("CODIGO"));
    datResponsavel->Refresh();

    // The second argument is a column of RADIOLOGIA, which AtualizaDados reads with SELECT *; a
    // renamed column must be renamed here too.
    mBinder.liga(txtData, QStringLiteral("DATA"), QStringLiteral("Data envio"));
    mBinder.liga(txtDocumento, QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"));
    mBinder.liga(dcbFuncionario, QStringLiteral("FUNCIONARIO"), QStringLiteral("Funcionário responsável"));

    // The rules capture this and not values, so mCodigo and the date are read when a rule runs.
    // One set of rules therefore serves each dispatch the window loads later.
    GradeBolsas::Regras regras;
    regras.titulo = caption;
    // A bag is judged against the date in the field at that moment, even if the date has not been
    // saved yet.
    regras.aceita = [this](clsBolsa &bolsa, const QString &codigo) {
        return bolsa.MatchCedencia(txtData->text(), codigo);
    };
    // Columns 2 to 5 must keep the order of the headings set in AtualizaDados. Column 1 is left
    // alone, since it holds the label.
    regras.preenche = [this](int linha, const clsBolsa &bolsa) {
        axgBolsa->setTextMatrix(linha, 2, bolsa.ComponenteSanguineo());
        axgBolsa->setTextMatrix(linha, 3, bolsa.DataColeta().toString());
        axgBolsa->setTextMatrix(linha, 4, bolsa.Vencimento());
        axgBolsa->setTextMatrix(linha, 5, bolsa.TipoSanguineo());
    };
    // The row is deleted from the database at once and does not wait for Salvar. A missing right,
    // a missing connection and a failed statement all end in the same message.
    regras.excluiSalva = [this](int marca, QString *erro) {
        // Taking a saved bag off the dispatch changes the document.
        DbConnection *db = ConexaoPrincipal();
        if (direito(QStringLiteral("A")) && db
            && db->Execute(QStringLiteral("DELETE FROM BOLSA_RADIOLOGIA WHERE BOLSA_ESTOQUE=? AND "
                                          "BOLSA_RADIOLOGIA.RADIOLOGIA=?"),
                           {marca, mCodigo}))
            return true;
        *erro = QStringLiteral("Não foi possível excluir a bolsa! Verifique se a mesma foi utilizada em transfusão ou "
                               "inutilizada!");
        return false;
    };
    regras.pergunta = [this](int linha) {
        return QStringLiteral("Deseja realmente excluir da listagem a bolsa: \nEtiqueta bolsa: ")
               + axgBolsa->TextMatrix(linha, 1) + QStringLiteral("\n Componente: ") + axgBolsa->TextMatrix(linha, 2)
               + QLatin1Char('!');
    };
    regras.fimDuplicada = QStringLiteral("] já incluída");
    mGrade = new GradeBolsas(axgBolsa, this, regras, this);
    // While the grid has the focus, Enter no longer advances to the next field, which leaves the
    // key to the grid.
    connect(mGrade, &GradeBolsas::focoNaGrade, this, [this](bool tem) { setEnterAvanca(!tem); });

    // The window opens on a blank dispatch, so mRs and the grid are set up before the user acts.
    AtualizaDados(-1);
}

// When the question offers No, No is handed over as the preset button, so a hasty Enter does not
// confirm a deletion.
QMessageBox::StandardButton frmEnvBolRadiologia::aviso(const QString &texto, QMessageBox::Icon icone,
                                                       QMessageBox::StandardButtons botoes)
{
    return Mensagens::show(this, icone, caption, texto, botoes,
                           botoes.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::NoButton);
}

void frmEnvBolRadiologia::AtualizaMenu()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(chave);
    // Only a stored dispatch can be printed, because the sheet is read from the database. The four
    // items are set after the frame has applied the general permissions, so this stricter
    // condition has the last word.
    const bool imprime = mCodigo > 0 && direito(QStringLiteral("P"));
    HabilitaItem(QStringLiteral("mnuArqImprimir"), imprime);
    HabilitaItem(QStringLiteral("mnuArqVisImpressao"), imprime);
    HabilitaBotao(QStringLiteral("botImprimir"), imprime);
    HabilitaBotao(QStringLiteral("botVisualizar"), imprime);
}

// --- loading

void frmEnvBolRadiologia::AtualizaDados(int codigo)
{
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    FBDataProvider dp;
    dp.setFBConexao(db);
    // The query runs for a blank dispatch too: code -1 finds no row, but the recordset gets the
    // columns AddNew needs.
    RecordsetPtr rs = dp.rsOpen(QStringLiteral("SELECT * FROM RADIOLOGIA  WHERE CODIGO=?"), QVariantList{codigo});
    if (!rs)
        return;
    // The members change only once the query has succeeded; after a failed one the window still
    // holds the previous dispatch and its code together.
    mCodigo = codigo;
    mRs = rs;
    // A save writes only what was changed here, never over what another
    // workstation stored since.
    mRs->setGuardaLido(true);
    if (codigo < 0)
        mRs->AddNew();
    else
        mRs->MoveFirst();
    // A stored dispatch with document number 57 is named "Envio para Irradiação nº 57". A new one,
    // or one whose row was not found, gets an empty name.
    mRs->setNomeRegistro(codigo < 0 || mRs->Eof()
                             ? QString()
                             : caption + QStringLiteral(" nº ") + mRs->value(QStringLiteral("DOCUMENTO")).toString());

    // The grid is reset, given its columns, filled with the saved bags and then closed with
    // terminaCarga; the steps must keep this order.
    mGrade->inicia();
    GradeBolsas::colunas(axgBolsa,
                         QStringLiteral("Nº Etiqueta Bolsa|Componente Sanguíneo|Coleta|Vencimento|Tipo sanguíneo"),
                         {110, 190, 70, 75, 100}, {}, {3, 4});
    if (RecordsetPtr bolsas = dp.rsOpen(sqlBolsas, QVariantList{codigo, codigo})) {
        // A null date turns into an invalid QDate, whose text is empty, so the cell stays blank.
        const auto dia = [&](const char *c) {
            return bolsas->value(QLatin1String(c)).toDate().toString(QStringLiteral("dd/MM/yyyy"));
        };
        // The stock code in column 0 goes along as the row's mark. It comes back as marca in
        // excluiSalva, which deletes by it.
        for (bolsas->MoveFirst(); !bolsas->Eof(); bolsas->MoveNext())
            mGrade->adicionaSalva(QStringList{bolsas->value(QStringLiteral("ETIQUETA_BOLSA")).toString(),
                                              bolsas->value(QStringLiteral("COMPONENTE_SANGUINEO")).toString(),
                                              dia("DATA_CO"), dia("VENCIMENTO"),
                                              bolsas->value(QStringLiteral("TIPO_SANGUINEO")).toString()},
                                  bolsas->value(0).toInt());
    }
    mGrade->terminaCarga();
    // Collection date, expiry and blood type come from the bag itself, so they are not open to
    // typing.
    for (int c = 3; c <= 5; ++c)
        axgBolsa->setColAllowEdit(c, false);

    // The defaults go into the recordset before mBinder loads the fields, or they would not be
    // shown. A user without an employee code gets a null employee, not 0.
    if (codigo < 0) {
        mRs->setValue(QStringLiteral("DATA"), QDate::currentDate());
        mRs->setValue(QStringLiteral("FUNCIONARIO"), gFuncionario > 0 ? QVariant(gFuncionario) : QVariant());
    }
    mBinder.setRecordset(mRs);
    mBinder.carrega();
    // This comes last because the print items depend on the mCodigo set above.
    AtualizaMenu();
}

void frmEnvBolRadiologia::Novo()
{
    AtualizaDados(-1);
    txtData->setFocus();
}

void frmEnvBolRadiologia::Abrir()
{
    showMinimized();
    frmSearch pesquisa(this);
    pesquisa.setWindowTitle(QStringLiteral("Pesquisa de ") + caption);
    // The search columns count from 0: CODIGO is 0 and DATA is 1.
    pesquisa.ColType(1, QStringLiteral("Date"));
    // The bag code is among the selected columns, so DISTINCT does not fold a dispatch into one
    // row: one with three bags is listed three times, each row giving the same code. The inner
    // join leaves out dispatches without bags.
    const int escolhido = pesquisa.escolheRegistro(
        QStringLiteral("SELECT DISTINCT RADIOLOGIA.CODIGO, DATA AS \"Data\", DOCUMENTO AS \"Documento\", "
                       "BOLSA_RADIOLOGIA.BOLSA_ESTOQUE AS \"Código Bolsa\" FROM RADIOLOGIA INNER JOIN BOLSA_RADIOLOGIA ON "
                       "BOLSA_RADIOLOGIA.RADIOLOGIA=RADIOLOGIA.CODIGO"),
        QStringLiteral("Não foi possível montar pesquisa!"), mChavePesquisa, mCampoPesquisa);
    // Zero or less means nothing was chosen, and the dispatch on screen stays as it was.
    if (escolhido > 0)
        AtualizaDados(escolhido);
    showNormal();
}

// --- checks and saving

bool frmEnvBolRadiologia::ValidaDados()
{
    if (!dataDe(txtData->text()).isValid()) {
        aviso(QStringLiteral("Data de envio inválida!"), QMessageBox::Critical);
        txtData->setFocus();
        return false;
    }
    // The rows say what the dispatch holds, not the texts: a refused text
    // left in a row is no bag.
    if (mGrade->novas().isEmpty() && mGrade->salvas().isEmpty()) {
        aviso(QStringLiteral("A lista de bolsas está vazia!"), QMessageBox::Critical);
        axgBolsa->SetFocus();
        return false;
    }
    return true;
}

// Runs inside the transaction opened by Salvar. Returning false with erro filled abandons
// everything written so far, including bags already handled in the loop. The dispatch is written
// first because the bag rows carry its code.
bool frmEnvBolRadiologia::gravaTudo(DbConnection &db, QString *erro)
{
    if (mCodigo < 1) {
        bool ok = false;
        // RDB$DATABASE has exactly one row, so the generator advances by one. Firebird generators
        // stand outside transactions: a save that fails afterwards leaves a gap in the codes, and
        // no code is given out twice.
        const QVariant codigo = db.scalar(QStringLiteral("SELECT GEN_ID(RADIOLOGIA_CODIGO_GEN,1) FROM RDB$DATABASE"), {}, &ok);
        if (!ok) {
            *erro = db.lastError();
            return false;
        }
        const QVariant documento = db.scalar(QStringLiteral("SELECT CODIGO FROM RADIOLOGIA_CODIGO_DOC"), {}, &ok);
        if (!ok) {
            *erro = db.lastError();
            return false;
        }
        // Both keys must be in the recordset before UpdateBatch, which writes the row from it.
        mRs->setValue(QStringLiteral("CODIGO"), codigo);
        mRs->setValue(QStringLiteral("DOCUMENTO"), documento);
    }
    if (!mRs->UpdateBatch()) {
        *erro = mBinder.erroDaGravacao();
        return false;
    }
    // The code is read back from the recordset, since mCodigo is still negative while a new
    // dispatch is being saved.
    const int codigo = mRs->value(QStringLiteral("CODIGO")).toInt();
    const QDate data = QDate::fromString(txtData->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
    RetiradaBolsa retirada(db);
    // Only newly entered rows are handled. Saved bags already have their BOLSA_RADIOLOGIA row and
    // would otherwise be inserted a second time.
    for (int linha : mGrade->novas()) {
        const int bolsa = GradeBolsas::codigo(mGrade->marca(linha));
        // What was judged when the bag was entered is judged again here: a
        // result or a movement saved since on another workstation counts.
        if (!retirada.retira(bolsa, RetiradaBolsa::Cedencia, data)) {
            *erro = retirada.msgErro();
            return false;
        }
        if (!db.Execute(QStringLiteral("INSERT INTO BOLSA_RADIOLOGIA (RADIOLOGIA,BOLSA_ESTOQUE) VALUES(?,?) "),
                        {codigo, bolsa})) {
            // A refusal that recusaDoBanco recognises in the database error is shown in its own
            // words; an empty result falls back to the general message.
            const QString recusa = RetiradaBolsa::recusaDoBanco(db.lastError());
            *erro = recusa.isEmpty() ? QStringLiteral("Não foi possível atualizar a tabela Bolsas irradiadas!") : recusa;
            return false;
        }
    }
    return true;
}

void frmEnvBolRadiologia::Salvar()
{
    DbConnection *db = ConexaoPrincipal();
    if (!db || !mRs || !ValidaDados())
        return;
    QString erro;
    // The typed values must be in mRs before the transaction starts. If they cannot be taken over,
    // the save ends here with nothing written.
    if (!mBinder.grava(&erro)) {
        aviso(erro);
        return;
    }
    CursorEspera espera;
    if (!ConflitoGravacao::gravaEmTransacao(*db, [&](QString *falha) { return gravaTudo(*db, falha); }, &erro)) {
        // mCodigo changes only in AtualizaDados, so it still tells a new dispatch from a stored
        // one after the failure. A stored one keeps its code and number.
        if (mCodigo < 1) {
            // The next attempt takes a new key and number.
            mRs->setValue(QStringLiteral("CODIGO"), QVariant());
            mRs->setValue(QStringLiteral("DOCUMENTO"), QVariant());
        }
        aviso(erro);
        return;
    }
    // Reloading turns the new rows into saved ones, so a second save does not insert them again.
    // It also sets mCodigo, which makes printing and deleting possible.
    AtualizaDados(mRs->value(QStringLiteral("CODIGO")).toInt());
}

void frmEnvBolRadiologia::Excluir()
{
    DbConnection *db = ConexaoPrincipal();
    if (!db || mCodigo <= 0)
        return;
    if (aviso(QStringLiteral("Deseja realmente excluir a informação?"), QMessageBox::Information,
              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    int linhas = 0;
    // Only the dispatch row is named here; what happens to its bag rows is left to the database.
    // The count in linhas is needed because a DELETE that matches no row still succeeds.
    if (!db->Execute(QStringLiteral("DELETE FROM RADIOLOGIA WHERE CODIGO=?"), {mCodigo}, &linhas)) {
        aviso(QStringLiteral("Não foi possível excluir os dados!"), QMessageBox::Critical);
        return;
    }
    // Already gone: the window keeps what it shows.
    if (linhas != 1) {
        aviso(QStringLiteral("O envio não foi encontrado: outra estação pode tê-lo excluído. Nada foi excluído."));
        return;
    }
    // A blank dispatch replaces the deleted one, so mCodigo no longer points to a row that is
    // gone.
    AtualizaDados(-1);
}

// --- the control sheet

void frmEnvBolRadiologia::Imprimir(bool loImprime)
{
    DbConnection *db = ConexaoPrincipal();
    // The right is asked for again here, so the check does not rest on the menu items being
    // disabled.
    if (!db || mCodigo <= 0 || !direito(QStringLiteral("P")))
        return;
    FBDataProvider dp;
    dp.setFBConexao(db);
    // The values follow the order of the question marks in the text: the unit for the CONFIGURACAO
    // join first, then the dispatch. The sheet shows what is stored, so changes not yet saved are
    // missing from it.
    RecordsetPtr rs = dp.rsOpen(sqlFolha, QVariantList{int(gUnidade), mCodigo});
    if (!rs)
        return;
    // The bags are inner-joined in the query, so a dispatch without bags gives no rows and ends
    // here.
    if (rs->RecordCount() == 0) {
        aviso(QStringLiteral("Não existem dados para o período selecionado!"));
        return;
    }
    Report report;
    if (!report.load(QStringLiteral("crpEnvRadiologia"))) {
        aviso(report.errorString());
        return;
    }
    report.setDataSource(rs);
    report.setAuthor(gUsuarioNome);
    outputReportWithPrinterDialog(report, !loImprime, this);
}
