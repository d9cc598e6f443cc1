/*
 * Records bags that leave stock for an agency, a blood bank or a receiving industry, or that go
 * back to the blood bank, and prints the document. One BOLSA_MOVIMENTO row, held in mRs and tied
 * to the fields by mBinder, is the document; its bags are BOLSA_MOVIMENTO_BOLSA_ESTOQUE rows,
 * edited through mGrade. AtualizaDados fills both and sets mCodigo, which is -1 for a new
 * document; salva validates, writes everything in one transaction and loads the result again.
 * Printing also sends the unsent bags to the state system, and a filled DATA_BMTS then limits what
 * may still be changed or deleted.
 */
#include "movements/frmEmpBolCedida.h"
#include "session/ConflitoGravacao.h"

#include "controls/CaixaHora.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/ReportOutput.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "controls/frmSearch.h"
#include "platform/db/DbConnection.h"
#include "platform/db/GuardaDoLido.h"
#include "platform/report/Report.h"
#include "release/RetiradaBolsa.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "sht/SHTWeb.h"
#include "transfusion/GradeBolsas.h"

#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTime>

// The same key goes to the window's menu rights and to permite, so the buttons and the checks
// inside the commands ask about the same permission.
const QString frmEmpBolCedida::Chave = QStringLiteral("mnuDadEmpBolCedida");

// Shared by all instances: Abrir hands it to the search dialog as the way to show itself, so
// assigning another function changes how that dialog runs.
std::function<void(QDialog &)> frmEmpBolCedida::exibeModal = [](QDialog &dlg) { dlg.exec(); };

namespace {

// ValidaDados and gravaTudo both parse the date box with this format. They must agree, since
// gravaTudo parses again without checking and relies on the earlier validation.
const QString Formato = QStringLiteral("dd/MM/yyyy");
const QString FormatoHora = QStringLiteral("HH:mm");
const QString SemPermissao = QStringLiteral("Usuário sem permissão para esta operação!");

// Own bags show their donation's label, date and type, received bags their
// own: a received bag has no donation.
const QString SqlBolsas = QStringLiteral(
    "SELECT BOLSA_ESTOQUE.CODIGO, COLETA.ETIQUETA_BOLSA, COMPONENTE_SANGUINEO.DESCRICAO AS COMPONENTE_SANGUINEO, "
    "BOLSA_ESTOQUE.VENCIMENTO, TS_DO.GRUPO || '-' || TS_DO.FATOR_RH AS TIPO_SANGUINEO, DOACAO.DATA AS DATA_CO, "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO AS LINHA FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_ESTOQUE ON "
    "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
    "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO INNER JOIN DOACAO ON "
    "DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO INNER JOIN TIPO_SANGUINEO TS_DO ON TS_DO.CODIGO=DOACAO.TIPO_SANGUINEO "
    "INNER JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO=? "
    "UNION SELECT BOLSA_ESTOQUE.CODIGO, BOLSA_EMPRESTIMO.ETIQUETA_BOLSA, COMPONENTE_SANGUINEO.DESCRICAO AS "
    "COMPONENTE_SANGUINEO, BOLSA_ESTOQUE.VENCIMENTO, TS_BO.GRUPO || '-' || TS_BO.FATOR_RH AS TIPO_SANGUINEO, "
    "BOLSA_EMPRESTIMO.DATA_COLETA AS DATA_CO, BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO AS LINHA FROM "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_ESTOQUE ON "
    "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
    "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO INNER JOIN BOLSA_EMPRESTIMO ON "
    "BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO INNER JOIN TIPO_SANGUINEO TS_BO ON "
    "TS_BO.CODIGO=BOLSA_EMPRESTIMO.TIPO_SANGUINEO WHERE BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO=? "
    "ORDER BY 7");

// %1 takes the unit number, so a unit finds its own documents. The bag code is among the selected
// columns, so a document with three bags gives three rows; DISTINCT removes repeats of the same
// document and bag, not of the document.
const QString SqlPesquisa = QStringLiteral(
    "SELECT DISTINCT BOLSA_MOVIMENTO.CODIGO, BOLSA_MOVIMENTO.DATA AS \"Data\", BOLSA_MOVIMENTO.CODIGO AS "
    "\"Documento\", BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE AS \"Código Bolsa\" FROM BOLSA_MOVIMENTO INNER JOIN "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO=BOLSA_MOVIMENTO.CODIGO INNER "
    "JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO AND (UPPER(DESTINO.DESCRICAO) LIKE '%CEDIDO%' OR "
    "UPPER(DESTINO.DESCRICAO) LIKE '%DEVOL%') WHERE BOLSA_MOVIMENTO.SISTEMA=%1");

// One row per bag. A bag comes from a donation or from a received bag, so both sides are left
// joins and each CASE picks the side by BOLSA_EMPRESTIMO. DESTINO is selected as a blank cast to
// 80 characters to give MontaRelatorio a column wide enough for the receiver's name. The
// configuration is joined by unit, not by a link to the document, so its data repeats on each row;
// it is all null when its city or agency is missing. The parameters are the unit first, then the
// document.
const QString SqlRelatorio = QStringLiteral(
    "SELECT CONFIGURACAO.NOME_FANTASIA_HOSPITAL, CONFIGURACAO.RAZAO_SOCIAL, CONFIGURACAO.ENDERECO, "
    "CIDCONF.NOME || COALESCE(' - ' || ESTCONF.SIGLA, '') AS CID_CONF, CONFIGURACAO.CEP, CONFIGURACAO.TELEFONE, "
    "CONFIGURACAO.SLOGAN, CONFIGURACAO.SOROLOGIA_BOLSA, BOLSA_MOVIMENTO.DATA, BOLSA_MOVIMENTO.CODIGO AS DOCUMENTO, "
    "CAST(' ' AS VARCHAR(80)) AS DESTINO, FUNCIONARIO.NOME AS RESPONSAVEL, DOADOR.CODIGO_NR AS DOADOR_NR, "
    "DOADOR.CODIGO_ANO AS DOADOR_ANO, CASE WHEN BOLSA_ESTOQUE.BOLSA_EMPRESTIMO IS NULL THEN DOADOR.INICIAIS ELSE "
    "BOLSA_EMPRESTIMO.INICIAIS END AS INICIAIS, CASE WHEN BOLSA_ESTOQUE.BOLSA_EMPRESTIMO IS NULL THEN "
    "COLETA.ETIQUETA_BOLSA ELSE BOLSA_EMPRESTIMO.ETIQUETA_BOLSA END AS ETIQUETA_BOLSA, CASE WHEN "
    "BOLSA_ESTOQUE.BOLSA_EMPRESTIMO IS NULL THEN DOACAO.DATA ELSE BOLSA_EMPRESTIMO.DATA_COLETA END AS DATA_DOACAO, "
    "CASE WHEN BOLSA_ESTOQUE.BOLSA_EMPRESTIMO IS NULL THEN TS_DO.GRUPO || '-' || TS_DO.FATOR_RH ELSE TS_BE.GRUPO || "
    "'-' || TS_BE.FATOR_RH END AS TIPO_SANGUINEO, COMPONENTE_SANGUINEO.DESCRICAO AS COMPONENTE_SANGUINEO, CASE WHEN "
    "BOLSA_ESTOQUE.BOLSA_EMPRESTIMO IS NULL THEN COLETA.SEGMENTO_BOLSA ELSE BOLSA_EMPRESTIMO.SEGMENTO_BOLSA END AS "
    "SEGMENTO, BOLSA_ESTOQUE.VOLUME, BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO AS BMBECODIGO, "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_BMTS, BOLSA_MOVIMENTO_BOLSA_ESTOQUE.POOL, AGENCIA.CODIGO_SHT AS AGENCIA "
    "FROM BOLSA_MOVIMENTO INNER JOIN FUNCIONARIO ON FUNCIONARIO.CODIGO=BOLSA_MOVIMENTO.FUNCIONARIO INNER JOIN "
    "BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO=BOLSA_MOVIMENTO.CODIGO INNER "
    "JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO INNER JOIN (BOLSA_ESTOQUE INNER JOIN "
    "COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO) ON "
    "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE LEFT JOIN (BOLSA_EMPRESTIMO INNER JOIN "
    "TIPO_SANGUINEO TS_BE ON TS_BE.CODIGO=BOLSA_EMPRESTIMO.TIPO_SANGUINEO) ON "
    "BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO LEFT JOIN (DOACAO INNER JOIN DOADOR ON "
    "DOADOR.CODIGO=DOACAO.DOADOR INNER JOIN TIPO_SANGUINEO TS_DO ON TS_DO.CODIGO=DOACAO.TIPO_SANGUINEO INNER JOIN "
    "COLETA ON COLETA.DOACAO=DOACAO.CODIGO) ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO LEFT JOIN (CONFIGURACAO INNER "
    "JOIN CIDADE CIDCONF ON CIDCONF.CODIGO=CONFIGURACAO.CIDADE LEFT JOIN ESTADO ESTCONF ON "
    "ESTCONF.CODIGO=CIDCONF.ESTADO INNER JOIN AGENCIA ON AGENCIA.CODIGO=CONFIGURACAO.AGENCIA) ON "
    "CONFIGURACAO.SISTEMA=? WHERE BOLSA_MOVIMENTO.CODIGO=? ORDER BY BOLSA_MOVIMENTO_BOLSA_ESTOQUE.CODIGO");

} // namespace

// Builds the window in dependency order: widgets, layout, lookup sources, field bindings and the
// grid's rules, and last the lists and an empty document. AtualizaDados uses all of these, so
// nothing it needs may be created after it.
frmEmpBolCedida::frmEmpBolCedida(QWidget *parent)
    : DataWindow(parent)
{
    setObjectName(QStringLiteral("frmEmpBolCedida"));
    setWindowTitle(QStringLiteral("Bolsa Cedida"));
    setChavePermissao(Chave);
    setEnterAvanca(true);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir,
                    DocCommand::Imprimir});

    txtDocumento = nomeia(new QLineEdit(this), QStringLiteral("txtDocumento"));
    txtDocumento->setReadOnly(true);
    txtData = nomeia(new QLineEdit(this), QStringLiteral("txtData"));
    txtHora = nomeia(new QLineEdit(this), QStringLiteral("txtHora"));
    CaixaHora::prepara(txtHora);
    dcbCampo[4] = nomeia(new DataCombo(this), QStringLiteral("dcbCampo(4)"));
    dltDestino = nomeia(new DataList(this), QStringLiteral("dltDestino"));
    dcbAgencia = nomeia(new DataCombo(this), QStringLiteral("dcbAgencia"));
    dcbBancoSangue = nomeia(new DataCombo(this), QStringLiteral("dcbBancoSangue"));
    dcbIndReceptora = nomeia(new DataCombo(this), QStringLiteral("dcbIndReceptora"));
    axgBolsa = nomeia(new axgrid(this), QStringLiteral("axgBolsa"));
    axgBolsa->setToolTip(QStringLiteral("Pressione DELETE para excluir a bolsa da linha selecionada."));

    auto *grade = new QGridLayout(this);
    // Puts the label in row l and its field in row l + 1, so each pair takes two rows. That is why
    // the receivers below start at rows 0, 2 and 4, and why the destination box goes in row 2 of
    // the main grid.
    auto par = [&](QGridLayout *g, int l, const QString &rotulo, QWidget *w, int col, int span = 1) {
        g->addWidget(new QLabel(rotulo, this), l, col);
        g->addWidget(w, l + 1, col, 1, span);
    };
    par(grade, 0, QStringLiteral("Documento"), txtDocumento, 0);
    par(grade, 0, QStringLiteral("Data envio"), txtData, 1);
    par(grade, 0, QStringLiteral("Hora envio"), txtHora, 2);
    par(grade, 0, QStringLiteral("Funcionário responsável"), dcbCampo[4], 3);
    auto *fraDestino = new QGroupBox(this);
    auto *gd = new QGridLayout(fraDestino);
    par(gd, 0, QStringLiteral("Destino"), dltDestino, 0);
    auto *receptores = new QGridLayout;
    par(receptores, 0, QStringLiteral("Agência"), dcbAgencia, 0);
    par(receptores, 2, QStringLiteral("Banco de Sangue"), dcbBancoSangue, 0);
    par(receptores, 4, QStringLiteral("Indústria Receptora"), dcbIndReceptora, 0);
    gd->addLayout(receptores, 1, 1);
    grade->addWidget(fraDestino, 2, 0, 1, 4);
    auto *fraBolsas = new QGroupBox(QStringLiteral("Informações das Bolsas Cedidas"), this);
    auto *gb = new QGridLayout(fraBolsas);
    gb->addWidget(axgBolsa, 0, 0);
    grade->addWidget(fraBolsas, 3, 0, 1, 4);

    DbConnection *db = ConexaoPrincipal();
    auto fonte = [&](SelectData *&s, const QString &nome) {
        s = nomeia(new SelectData(this), nome);
        s->setConexao(db);
    };
    fonte(datResponsavel, QStringLiteral("datResponsavel"));
    fonte(datDestino, QStringLiteral("datDestino"));
    fonte(datIndReceptora, QStringLiteral("datIndReceptora"));
    fonte(datAgencia, QStringLiteral("datAgencia"));
    fonte(datBancoSangue, QStringLiteral("datBancoSangue"));
    datResponsavel->setSqlOrderBy(QStringLiteral("NOME ASC "));
    dcbCampo[4]->setRowSource(datResponsavel, QStringLiteral("SELECT CODIGO, NOME FROM FUNCIONARIO "));
    // The description is more than a label: dltDestino_Click, HabilitaDestino and ValidaDados look
    // in it for IND, AG, BAN and DEV to know which receiver applies. A destination registered with
    // other wording changes how the window behaves.
    datDestino->setSqlWhere(
        QStringLiteral("UPPER(DESCRICAO) LIKE 'CEDIDO%' OR UPPER(DESCRICAO) LIKE 'DEVOL%'"));
    datDestino->setSqlOrderBy(QStringLiteral("DESTINO.DESCRICAO"));
    dltDestino->setRowSource(datDestino, QStringLiteral("SELECT CODIGO, DESCRICAO FROM DESTINO"));
    datIndReceptora->setSqlOrderBy(QStringLiteral("INDUSTRIA_RECEPTORA.NOME"));
    dcbIndReceptora->setRowSource(datIndReceptora, QStringLiteral("SELECT CODIGO, NOME FROM INDUSTRIA_RECEPTORA"));
    datAgencia->setSqlOrderBy(QStringLiteral("AGENCIA.CODIGO_SHT,AGENCIA.NOME"));
    // The text shown here is also what MontaRelatorio prints as the receiver, so the code goes
    // along with the name: code 12 and name Central print as "12 - CENTRAL". The blood bank list
    // is built the same way.
    dcbAgencia->setRowSource(datAgencia,
                             QStringLiteral("SELECT CODIGO, CODIGO_SHT || ' - ' || NOME AS NOME FROM AGENCIA"));
    datBancoSangue->setSqlOrderBy(QStringLiteral("BANCO_SANGUE.CODIGO"));
    dcbBancoSangue->setRowSource(datBancoSangue,
                                 QStringLiteral("SELECT CODIGO, CODIGO || ' - ' || NOME AS NOME FROM BANCO_SANGUE"));

    // The time box is left out on purpose of this list: AtualizaDados fills it and salva writes
    // HORA_TERMINO by hand. A new bound field needs its column here, or it is neither loaded nor
    // saved.
    const std::pair<QWidget *, const char *> campos[] = {
        {txtData, "DATA"},          {dcbCampo[4], "FUNCIONARIO"},       {dltDestino, "DESTINO"},
        {dcbAgencia, "AGENCIA"},    {dcbBancoSangue, "BANCO_SANGUE"},   {dcbIndReceptora, "INDUSTRIA_RECEPTORA"},
    };
    for (const auto &[w, campo] : campos)
        mBinder.liga(w, QLatin1String(campo));

    GradeBolsas::Regras regras;
    regras.titulo = windowTitle();
    regras.fimDuplicada = QStringLiteral("] já incluída");
    // The date is read from the box when a bag is entered, not when the rule is set. A date edited
    // afterwards is not judged again here; gravaTudo passes the final date to RetiradaBolsa for
    // each new bag.
    regras.aceita = [this](clsBolsa &bolsa, const QString &codigo) {
        return bolsa.MatchCedencia(txtData->text(), codigo);
    };
    // Columns 2 to 5 follow the headings given in AtualizaDados, with the label in column 1. The
    // saved rows are filled in that same order, so a moved heading has to be moved in all three
    // places.
    regras.preenche = [this](int l, const clsBolsa &bolsa) {
        axgBolsa->setTextMatrix(l, 2, bolsa.ComponenteSanguineo());
        axgBolsa->setTextMatrix(l, 3, TextoData(bolsa.DataColeta()));
        axgBolsa->setTextMatrix(l, 4, bolsa.Vencimento());
        axgBolsa->setTextMatrix(l, 5, bolsa.TipoSanguineo());
    };
    regras.pergunta = [this](int l) {
        return QStringLiteral("Deseja realmente excluir da listagem a bolsa: \nEtiqueta bolsa: ")
               + axgBolsa->TextMatrix(l, 1) + QStringLiteral("\n Componente: ") + axgBolsa->TextMatrix(l, 2)
               + QStringLiteral("!");
    };
    // Takes a saved bag out of the document straight in the database, without waiting for Salvar.
    // It therefore checks the right to change by itself. marca is the bag's stock code, the one
    // given to adicionaSalva, and each refusal leaves its reason in *erro.
    regras.excluiSalva = [this](int marca, QString *erro) {
        if (!permite(QStringLiteral("A"))) {
            *erro = SemPermissao;
            return false;
        }
        // The printout promises that what was sent stays as it is.
        if (enviada(marca)) {
            *erro = QStringLiteral("Bolsa já enviada ao SHT Web não pode ser excluída!");
            return false;
        }
        int linhas = 0;
        DbConnection *c = ConexaoPrincipal();
        // DATA_BMTS is tested again inside the DELETE because another workstation may send the bag
        // after enviada has answered. In that case no row matches, linhas stays below 1 and the
        // bag is reported as not deleted.
        if (!c->Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=? AND "
                                       "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO=? AND DATA_BMTS IS NULL"),
                        {marca, mCodigo}, &linhas)
            || linhas < 1) {
            *erro = QStringLiteral("Não foi possível excluir a bolsa! Verifique se a mesma foi utilizada em "
                                   "transfusão ou inutilizada!");
            return false;
        }
        return true;
    };
    mGrade = new GradeBolsas(axgBolsa, this, regras, this);
    // While the grid has the focus the window's Enter handling is switched off, and it comes back
    // when the focus leaves.
    connect(mGrade, &GradeBolsas::focoNaGrade, this, [this](bool tem) { setEnterAvanca(!tem); });
    connect(dltDestino, &DataList::Change, this, &frmEmpBolCedida::dltDestino_Click);

    // The lists are loaded before the first document, since AtualizaDados(-1) takes the proposed
    // destination from the records of dltDestino. With the order reversed there would be none to
    // propose.
    for (SelectData *s : {datResponsavel, datDestino, datIndReceptora, datAgencia, datBancoSangue})
        s->Refresh();
    AtualizaDados(-1);
}

frmEmpBolCedida::~frmEmpBolCedida() = default;

void frmEmpBolCedida::aviso(const QString &texto, QMessageBox::Icon icone)
{
    Mensagens::show(this, icone, windowTitle(), texto);
}

bool frmEmpBolCedida::permite(const QString &direito) const
{
    return gPermissao && gPermissao->Verifica(Chave, {direito});
}

// Reads this unit's own blood bank code from the settings. A missing connection or a value that is
// no number gives 0, which ValidaDados treats as no blood bank chosen.
int frmEmpBolCedida::bancoProprio()
{
    if (!gConexao)
        return 0;
    return gConexao->parSist().Ler(IniKeys::CodigoBancoSHT, IniKeys::SHT).trimmed().toInt();
}

// A bag counts as sent once DATA_BMTS is filled in its row of this document. Excluir,
// confereEnviado and MontaRelatorio go by the same column.
bool frmEmpBolCedida::enviada(int bolsa) const
{
    return ConexaoPrincipal()
               ->scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? "
                                       "AND BOLSA_ESTOQUE=? AND NOT DATA_BMTS IS NULL"),
                        {mCodigo, bolsa})
               .toInt()
           > 0;
}

// Upper case is needed because the callers search for capital fragments such as "IND". With no row
// selected the text is empty, no fragment matches and HabilitaDestino leaves all three receivers
// disabled.
QString frmEmpBolCedida::descricaoDestino() const
{
    const QModelIndex i = dltDestino->currentIndex();
    return i.isValid() ? i.data().toString().toUpper() : QString();
}

// --- loading

void frmEmpBolCedida::AtualizaDados(int Codigo)
{
    // Without a connection the window keeps what it had, mCodigo included.
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    mCodigo = Codigo;
    // The query is run for -1 as well: its empty result still has the table's columns, which
    // AddNew needs for a new row.
    mRs = db->openRecordset(QStringLiteral("SELECT * FROM BOLSA_MOVIMENTO  WHERE CODIGO=?"), {Codigo});
    if (!mRs) {
        aviso(db->lastError());
        return;
    }
    // A save writes only what was changed here, never over what another
    // workstation stored since.
    mRs->setGuardaLido(true);
    // A code that is no longer in the table also opens a new document. If document 120 was deleted
    // elsewhere, the result is at its end, mCodigo becomes -1 and a later save inserts instead of
    // updating.
    const bool novo = Codigo < 0 || mRs->Eof();
    if (novo) {
        mCodigo = -1;
        mRs->AddNew();
        // SqlPesquisa filters by this column, so a document saved without it would not be found by
        // the search.
        mRs->setValue(QStringLiteral("SISTEMA"), int(gUnidade));
    }

    axgrid *g = axgBolsa;
    g->Clear();
    GradeBolsas::colunas(g, QStringLiteral("Nº Etiqueta Bolsa|Componente Sanguíneo|Coleta|Vencimento|Tipo sanguíneo"),
                         {110, 190, 70, 75, 100}, [](int c) { return c < 3; }, {3, 4});
    mGrade->inicia();
    if (!novo) {
        // The document code is passed twice because each half of the UNION has its own parameter.
        // The rows come ordered by the code of the link row, not by the bag's code.
        if (const RecordsetPtr rs = db->openRecordset(SqlBolsas, {mCodigo, mCodigo})) {
            // The query returns the expiry before the collection date while the grid shows them
            // the other way round, hence index 5 ahead of index 3. Index 0, the stock code, goes
            // along as the row's mark for excluiSalva.
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                mGrade->adicionaSalva(QStringList{rs->value(1).toString(), rs->value(2).toString(),
                                                  TextoData(rs->value(5)), TextoData(rs->value(3)),
                                                  rs->value(4).toString()},
                                      rs->value(0).toInt());
        } else {
            aviso(db->lastError());
        }
    }
    mGrade->terminaCarga();

    if (novo) {
        // The proposals are written to the recordset and not to the fields: mBinder.carrega below
        // copies them to the screen, and would overwrite anything typed into the fields here.
        mRs->setValue(QStringLiteral("DATA"), QDate::currentDate());
        mRs->setValue(QStringLiteral("FUNCIONARIO"), int(gFuncionario));
        // With no destination listed the document opens without one.
        if (const RecordsetPtr destinos = dltDestino->Recordset(); destinos && destinos->RecordCount() > 0) {
            if (gUnidade <= 1) {
                destinos->MoveFirst();
            } else {
                // The list is sorted by description, so with names in capitals a DEVOL entry comes
                // after the CEDIDO ones. Units above 1 thus start with a return, if one is listed,
                // and with their own blood bank as receiver.
                destinos->MoveLast();
                mRs->setValue(QStringLiteral("BANCO_SANGUE"), bancoProprio());
            }
            mRs->setValue(QStringLiteral("DESTINO"), destinos->value(QStringLiteral("CODIGO")));
        }
    }
    mBinder.setRecordset(mRs);
    QString erro;
    if (!mBinder.carrega(&erro))
        aviso(erro);
    // The time the bags leave is proposed with the document, as its date: the
    // person sees it and changes it; a document stored without one shows none.
    const QVariant hora = mRs->value(QStringLiteral("HORA_TERMINO"));
    txtHora->setText(novo ? QTime::currentTime().toString(FormatoHora)
                          : (hora.isNull() ? QString() : hora.toTime().toString(FormatoHora)));
    txtDocumento->setText(novo ? QString() : QString::number(mCodigo));
    // This name identifies the record in messages, such as "Bolsa Cedida nº 120"; confereEnviado
    // uses it when the document turns out to be gone.
    mRs->setNomeRegistro(novo ? QString() : windowTitle() + QStringLiteral(" nº ") + QString::number(mCodigo));
    // Runs after the binder has selected the destination, which decides the receiver to enable.
    // False keeps the focus where it is while a document loads.
    HabilitaDestino(false);
    AtualizaMenu();
}

// --- destination

void frmEmpBolCedida::dltDestino_Click()
{
    // Clears the receivers that do not fit the new destination, so that a document does not keep
    // two of them. For a return such as "DEVOLUÇÃO" the blood bank is first cleared, as the text
    // has no BAN, and then set to the unit's own; the two steps cannot be swapped.
    const QString d = descricaoDestino();
    if (!d.contains(QLatin1String("BAN")))
        dcbBancoSangue->setBoundText(QVariant());
    // A return always goes back to the blood bank.
    if (d.contains(QLatin1String("DEV")))
        dcbBancoSangue->setBoundText(bancoProprio());
    if (!d.contains(QLatin1String("AG")))
        dcbAgencia->setBoundText(QVariant());
    if (!d.contains(QLatin1String("IND")))
        dcbIndReceptora->setBoundText(QVariant());
    // The flag is passed with its earlier value and set afterwards, so from the second call on the
    // focus moves to the enabled receiver.
    HabilitaDestino(mDestinoClicado);
    mDestinoClicado = true;
}

// Leaves at most one receiver enabled. The first match wins, in the order IND, AG, then BAN or
// DEV: a description with both IND and AG enables the industry alone. ValidaDados tests in the
// same order, and the two have to change together or the person is asked for a field that is
// disabled.
void frmEmpBolCedida::HabilitaDestino(bool foco)
{
    for (DataCombo *c : {dcbAgencia, dcbBancoSangue, dcbIndReceptora})
        c->setEnabled(false);
    const QString d = descricaoDestino();
    DataCombo *escolhido = nullptr;
    if (d.contains(QLatin1String("IND")))
        escolhido = dcbIndReceptora;
    else if (d.contains(QLatin1String("AG")))
        escolhido = dcbAgencia;
    else if (d.contains(QLatin1String("BAN")) || d.contains(QLatin1String("DEV")))
        escolhido = dcbBancoSangue;
    if (escolhido) {
        escolhido->setEnabled(true);
        if (foco)
            escolhido->setFocus();
    }
}

void frmEmpBolCedida::AtualizaMenu()
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    // The general rights of the window are applied first and the print commands adjusted after, so
    // the narrower rule is the last one set: a document without a code has nothing to print.
    frame->PermissaoMenuBotoes(chavePermissao());
    // Printing sends to the state system: it needs the right to print too.
    const bool imprime = mCodigo > 0 && permite(QStringLiteral("P"));
    HabilitaComando(QStringLiteral("mnuArqImprimir"), QStringLiteral("botImprimir"), imprime);
    HabilitaComando(QStringLiteral("mnuArqVisImpressao"), QStringLiteral("botVisualizar"), imprime);
    // The first three letters of the industry shown decide whether the two extra buttons appear. A
    // button the frame does not have is skipped.
    const bool lfb = dcbIndReceptora->currentText().left(3) == QLatin1String("LFB");
    for (const char *botao : {"botLFBRelatorio", "botLFBArquivo"})
        if (QAction *a = frame->Botao(QLatin1String(botao)))
            a->setVisible(lfb);
}

void frmEmpBolCedida::aoAtivar()
{
    // The menu is redone on each activation, but the lists are read again for a new document only;
    // a saved one returns below with its selections untouched.
    AtualizaMenu();
    if (mCodigo > 0)
        return;
    // Destinations, agencies and industries added meanwhile show up.
    const QVariant destino = dltDestino->BoundText();
    const QVariant agencia = dcbAgencia->BoundText();
    const QVariant industria = dcbIndReceptora->BoundText();
    for (SelectData *s : {datDestino, datAgencia, datIndReceptora})
        s->Refresh();
    // The choices were read before the refresh and are put back here. The destination goes first:
    // a Change from it runs dltDestino_Click, which can clear the agency and the industry, so
    // those two are restored after it.
    dltDestino->setBoundText(destino);
    dcbAgencia->setBoundText(agencia);
    dcbIndReceptora->setBoundText(industria);
}

// The empty key takes this window's rights off the shared menu. Once mRs is released, salva
// returns false at its first test.
void frmEmpBolCedida::aoFechar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
    mRs.reset();
}

// --- commands

void frmEmpBolCedida::Novo()
{
    AtualizaDados(-1);
    txtData->setFocus();
}

void frmEmpBolCedida::Abrir()
{
    if (!permite(QStringLiteral("C")))
        return;
    frmSearch dlg(this);
    dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + windowTitle());
    if (!dlg.setSQL(SqlPesquisa.arg(int(gUnidade)))) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Pesquisa de registro"),
                        QStringLiteral("Não foi possível montar pesquisa!"));
        return;
    }
    // The last search key and field are handed over so the next search can start from them. A
    // result of 0 or less leaves the open document as it is.
    if (const int codigo = dlg.escolheLembrado(mUltimaChave, mUltimoCampo, exibeModal); codigo > 0)
        AtualizaDados(codigo);
}

void frmEmpBolCedida::Excluir()
{
    if (mCodigo <= 0)
        return;
    if (!permite(QStringLiteral("E"))) {
        aviso(SemPermissao);
        return;
    }
    if (Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Deseja realmente excluir a informação?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    DbConnection *db = ConexaoPrincipal();
    // The sent bags are checked and the document deleted in one transaction:
    // a print sending meanwhile cannot slip between them.
    bool ok = db->BeginTrans();
    // The count runs only if the transaction began, and ok then tells whether the query itself
    // worked. Without that, a failed count would read as 0 bags sent and let the deletion go on.
    const int enviadas = ok ? db->scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                                        "BOLSA_MOVIMENTO=? AND NOT DATA_BMTS IS NULL"),
                                         {mCodigo}, &ok)
                                  .toInt()
                            : 0;
    if (ok && enviadas > 0) {
        // Rolled back before the message, so the transaction does not stay open while the person
        // reads it.
        db->RollbackTrans();
        aviso(QStringLiteral("Documento com bolsas enviadas ao SHT Web não pode ser excluído!"),
              QMessageBox::Critical);
        return;
    }
    // The conditions stop at the first failure, so a failed begin, count, delete or commit all end
    // in the same rollback and message.
    if (!ok || !db->Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {mCodigo})
        || !db->CommitTrans()) {
        db->RollbackTrans();
        aviso(QStringLiteral("Não foi possível excluir os dados!"), QMessageBox::Critical);
        return;
    }
    AtualizaDados(-1);
}

// Stops at the first problem and shows it, so one message appears per attempt. An empty choice has
// a null value, which converts to 0 and fails the "<= 0" tests.
bool frmEmpBolCedida::ValidaDados()
{
    const auto falha = [this](const QString &texto) {
        aviso(texto, QMessageBox::Critical);
        return false;
    };
    if (!QDate::fromString(txtData->text().trimmed(), Formato).isValid())
        return falha(QStringLiteral("Data de envio inválida!"));
    if (!CaixaHora::le(txtHora->text()).isValid())
        return falha(QStringLiteral("Hora de envio inválida!"));
    if (dltDestino->BoundText().toInt() <= 0)
        return falha(QStringLiteral("Destino do sangue não pode ser vazio!"));
    const QString d = descricaoDestino();
    if (d.contains(QLatin1String("IND"))) {
        if (dcbIndReceptora->BoundText().toInt() <= 0)
            return falha(QStringLiteral("Indústria receptora não escolhida!"));
    } else if (d.contains(QLatin1String("AG"))) {
        if (dcbAgencia->BoundText().toInt() <= 0)
            return falha(QStringLiteral("Agência não escolhida!"));
        // A unit cannot cede to itself: with agency 7 in its configuration, choosing 7 is refused.
        // If no agency is configured there is nothing to compare and the choice stands.
        const QVariant propria = ConexaoPrincipal()->scalar(QStringLiteral("SELECT AGENCIA FROM CONFIGURACAO WHERE SISTEMA=?"),
                                                   {int(gUnidade)});
        if (!propria.isNull() && propria.toInt() == dcbAgencia->BoundText().toInt())
            return falha(QStringLiteral("Agência própria não pode ser escolhida."));
    } else if (dcbBancoSangue->BoundText().toInt() <= 0) {
        return falha(QStringLiteral("Banco de Sangue não escolhido!"));
    }
    // The rows' bookmarks say whether any bag is listed: an appended empty
    // row is no bag.
    if (mGrade->novas().isEmpty() && mGrade->salvas().isEmpty())
        return falha(QStringLiteral("A lista de bolsas está vazia!"));
    return true;
}

// Runs the whole save: rights, validation, fields to recordset, database, reload. A false return
// comes before the reload, so the typed data and the new bags stay on screen for another attempt.
bool frmEmpBolCedida::salva()
{
    if (!mRs)
        return false;
    // The right depends on the document: a saved one needs A, a new one I.
    if (!permite(mCodigo > 0 ? QStringLiteral("A") : QStringLiteral("I"))) {
        aviso(SemPermissao);
        return false;
    }
    if (!ValidaDados())
        return false;
    QString erro;
    // This changes the recordset in memory; the table is written later by UpdateBatch in
    // gravaTudo.
    if (!mBinder.grava(&erro)) {
        aviso(erro);
        return false;
    }
    // Written only when the person changed it.
    const QTime hora = CaixaHora::le(txtHora->text());
    if (!GuardaDoLido::mesmoValor(mRs->value(QStringLiteral("HORA_TERMINO")), hora))
        mRs->setValue(QStringLiteral("HORA_TERMINO"), hora);
    DbConnection *db = ConexaoPrincipal();
    CursorEspera espera;
    // gravaTudo neither begins nor commits: the transaction belongs to this call, and the
    // document, its bags and the stock withdrawal have to stand or fall together.
    if (!ConflitoGravacao::gravaEmTransacao(*db, [this](QString *falha) { return gravaTudo(falha); }, &erro)) {
        aviso(erro);
        return false;
    }
    // The code is taken from the recordset because gravaTudo may just have assigned it. Reloading
    // turns the new rows into saved ones, so the next save does not insert them again.
    AtualizaDados(mRs->value(QStringLiteral("CODIGO")).toInt());
    return true;
}

bool frmEmpBolCedida::gravaTudo(QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    // A new document's code is null, which reads as 0, and it gets its number here. It is needed
    // before the write because each bag row inserted below refers to it.
    if (mRs->value(QStringLiteral("CODIGO")).toInt() < 1) {
        bool ok = false;
        const QVariant codigo = db->scalar(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_CODIGO_DOC"), {}, &ok);
        if (!ok) {
            *erro = db->lastError();
            return false;
        }
        mRs->setValue(QStringLiteral("CODIGO"), codigo);
    }
    // Must come before UpdateBatch: confereEnviado compares the stored row with the recordset, and
    // after the write the two would be equal. A new document has no sent bags and skips it.
    if (mCodigo > 0) {
        *erro = confereEnviado(*db);
        if (!erro->isEmpty())
            return false;
    }
    if (!mRs->UpdateBatch()) {
        *erro = mBinder.erroDaGravacao();
        return false;
    }
    const int documento = mRs->value(QStringLiteral("CODIGO")).toInt();
    const QDate data = QDate::fromString(txtData->text().trimmed(), Formato);
    RetiradaBolsa retirada(*db);
    // Only the rows added since the load are handled; the saved ones already have their link row.
    // One refused bag ends the save with its reason, even if those before it were accepted.
    for (int linha : mGrade->novas()) {
        const int bolsa = GradeBolsas::codigo(mGrade->marca(linha));
        // Another workstation may have ceded, transfused or discarded the bag
        // since it was entered.
        if (!retirada.retira(bolsa, RetiradaBolsa::Cedencia, data)) {
            *erro = retirada.msgErro();
            return false;
        }
        if (!db->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO,BOLSA_ESTOQUE) "
                                        "VALUES(?,?) "),
                         {documento, bolsa})) {
            *erro = QStringLiteral("Não foi possível atualizar a tabela Bolsas movimento do estoque!");
            return false;
        }
    }
    return true;
}

// Returns an empty text when the save may go on, otherwise the message to show. It has to run
// inside the save's transaction, since the lock it takes lasts as long as that transaction.
QString frmEmpBolCedida::confereEnviado(DbConnection &db)
{
    // The rows are held until the save ends: a send from the printout on
    // another workstation waits for it, and one already made is seen here.
    if (!db.openRecordset(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? "
                                         "WITH LOCK"),
                          {mCodigo}))
        return db.lastError();
    bool ok = false;
    const int enviadas = db.scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                                  "BOLSA_MOVIMENTO=? AND NOT DATA_BMTS IS NULL"),
                                   {mCodigo}, &ok)
                             .toInt();
    if (!ok)
        return db.lastError();
    // With no bag sent yet, any field may still change and the comparison below is skipped.
    if (enviadas == 0)
        return {};
    // The state system holds the receiver and the date it accepted.
    const RecordsetPtr antes = db.openRecordset(
        QStringLiteral("SELECT DATA, DESTINO, AGENCIA, BANCO_SANGUE, INDUSTRIA_RECEPTORA, HORA_TERMINO FROM "
                       "BOLSA_MOVIMENTO WHERE CODIGO=?"),
        {mCodigo});
    if (!antes)
        return db.lastError();
    if (antes->RecordCount() == 0)
        return GuardaDoLido::excluido(mRs->nomeRegistro());
    antes->MoveFirst();
    // The responsible employee is not compared, so it can still be corrected after the bags were
    // sent.
    bool mudou = antes->value(QStringLiteral("DATA")).toDate() != mRs->value(QStringLiteral("DATA")).toDate()
                 || !GuardaDoLido::mesmoValor(antes->value(QStringLiteral("HORA_TERMINO")),
                                              mRs->value(QStringLiteral("HORA_TERMINO")));
    // Compared as numbers so that null and 0 count as the same empty receiver: an agency stored as
    // null and now 0 is no change, while 3 becoming 5 is.
    for (const char *campo : {"DESTINO", "AGENCIA", "BANCO_SANGUE", "INDUSTRIA_RECEPTORA"})
        mudou = mudou
                || antes->value(QLatin1String(campo)).toInt() != mRs->value(QLatin1String(campo)).toInt();
    if (mudou)
        return QStringLiteral("Documento com bolsas enviadas ao SHT Web: o destino, o receptor, a data e a hora não "
                              "podem ser alterados!");
    return {};
}

// --- printout and sending

bool frmEmpBolCedida::MontaRelatorio(Report &report)
{
    // Prepares the report and, unless sending is blocked, sends the bags on the way. Each false
    // return has already shown its message, so Imprimir just stops.
    DbConnection *db = ConexaoPrincipal();
    // The document says its bags' serology is negative: none goes (nor is
    // sent) while one of them is of a rejected donation or of one whose
    // exam was not done, judged now.
    const QString recusa = RecusaImpressaoDocumento(*db, mCodigo);
    if (!recusa.isEmpty()) {
        aviso(recusa);
        return false;
    }
    RecordsetPtr rs = db->openRecordset(SqlRelatorio, {int(gUnidade), mCodigo});
    if (!rs) {
        Mensagens::show(this, QMessageBox::Critical, QStringLiteral("Acesso a registros"),
                        QStringLiteral("Falha de leitura de registros!\n") + db->lastError());
        return false;
    }
    if (rs->RecordCount() == 0) {
        aviso(QStringLiteral("Não existem dados para o período selecionado!"));
        return false;
    }
    rs->MoveFirst();
    // The text comes from the unit's configuration, the same on each row, so the first one is
    // enough. Line feeds are dropped before carriage returns become spaces, which turns a CR LF
    // pair into a single space.
    QString sorologia = rs->value(QStringLiteral("SOROLOGIA_BOLSA")).toString();
    sorologia.remove(QLatin1Char('\n'));
    sorologia.replace(QLatin1Char('\r'), QLatin1Char(' '));
    sorologia.replace(QStringLiteral("Pesquisa"), QStringLiteral(". Pesquisa"));
    sorologia = QStringLiteral("Todos os hemocomponentes acima apresentam sorologia negativa para: ") + sorologia;

    // The first receiver filled in is used, in this order; dltDestino_Click clears those that do
    // not fit the destination. With none chosen the blank from the query stays.
    QString destino = QStringLiteral(" ");
    if (dcbAgencia->BoundText().toInt() > 0)
        destino = dcbAgencia->currentText().toUpper();
    else if (dcbBancoSangue->BoundText().toInt() > 0)
        destino = dcbBancoSangue->currentText().toUpper();
    else if (dcbIndReceptora->BoundText().toInt() > 0)
        destino = dcbIndReceptora->currentText().toUpper();

    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        // Rows with DATA_BMTS filled are skipped, so printing again sends just what is still
        // pending. The sender is created anew per bag, so the pool setting of one does not carry
        // over to the next.
        if (!mBloqueiaEnvio && rs->value(QStringLiteral("DATA_BMTS")).isNull()) {
            SHTWeb sht;
            sht.setAvisar(SHTWeb::mostrarEm(this));
            // The own agency's code goes as a value, never spliced into SQL.
            sht.setAgencia(rs->value(QStringLiteral("AGENCIA")).toString());
            sht.setPool(rs->value(QStringLiteral("POOL")).isNull() ? QStringLiteral("False")
                                                                    : QStringLiteral("True"));
            sht.setModulo(QStringLiteral("Cedencia/Devolucao"));
            sht.setMensagem(false);
            // Identifies the link row between document and bag, not the bag's stock code.
            sht.enviarDestino(rs->value(QStringLiteral("BMBECODIGO")).toInt());
        }
        // Done for each row, sent now or not, because the report reads these texts from the rows
        // themselves.
        rs->setValue(QStringLiteral("DESTINO"), destino);
        rs->setValue(QStringLiteral("SOROLOGIA_BOLSA"), sorologia);
        rs->Update();
    }
    if (!report.load(QStringLiteral("crpBolCedida"))) {
        aviso(report.errorString());
        return false;
    }
    report.setDataSource(rs);
    report.prepare();
    report.setAuthor(gUsuarioNome);
    return true;
}

// loImprime chooses between the printer dialog and the preview, but both go through MontaRelatorio
// first: a preview also sends the pending bags unless sending is blocked. Hence the confirmation
// below is asked in both cases.
void frmEmpBolCedida::Imprimir(bool loImprime)
{
    if (mCodigo <= 0)
        return;
    // The transfusion window's preview (sending blocked) is under its own
    // right to print.
    if (!mBloqueiaEnvio && !permite(QStringLiteral("P"))) {
        aviso(SemPermissao);
        return;
    }
    if (!mBloqueiaEnvio
        && Mensagens::show(this, QMessageBox::Question, QStringLiteral("Impressão de Cedências"),
                           QStringLiteral("As informações digitadas nessa CEDÊNCIA serão enviadas para o sistema SHT "
                                          "Web. \nApós o envio não poderão ser alteradas.\nConfirma o envio e a "
                                          "impressão dessa cedência?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    Report report;
    if (!MontaRelatorio(report))
        return;
    if (loImprime)
        outputReportWithPrinterDialog(report, false, this);
    else
        outputReport(report, ReportOutput::Preview, this);
}

// Uses a temporary window as the loader for another window's preview. The block has to be set
// before Imprimir, otherwise the person would be asked to confirm and the bags would be sent. If
// the document does not exist, AtualizaDados leaves mCodigo at -1 and Imprimir returns without
// output.
void frmEmpBolCedida::visualizaTransfusao(int documento)
{
    frmEmpBolCedida cedencia;
    cedencia.setWindowState(Qt::WindowMinimized);
    cedencia.setBloqueiaEnvioSHT(true);
    cedencia.AtualizaDados(documento);
    cedencia.Imprimir(false);
}
