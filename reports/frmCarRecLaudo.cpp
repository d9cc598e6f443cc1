/*
 * Lists donations for the letter about their report, lets the user mark them and issues one letter
 * for each marked row by mail merge. geraLista fills the grid from mLista and gives each row its
 * record's position as bookmark; refreshing a row, opening the donor and printing find the record
 * through it, so grid and recordset must be replaced together. Imprimir writes the marked rows to
 * a data file, merges it with the fetched template and, after a real print, records the history
 * and clears the flag in one transaction.
 */
#include "reports/frmCarRecLaudo.h"

#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/ReportOutput.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "controls/wForm.h"
#include "donation/LaudoDoador.h"
#include "platform/docs/MergeData.h"
#include "session/Conexao.h"
#include "session/FileFetch.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/RunState.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString kChave = QStringLiteral("mnuFerCarRecLaudo");
// The caption of cmdSimNao is also its state: cmdSimNao_Click looks for "Sim" in it to know what
// to mark next, so a new wording must keep that word.
const QString kMarcarSim = QStringLiteral("Marcar todos com \"Sim\"");

// Donors without a city still get their letter: the city joins are outer.
const QString kLista = QStringLiteral(
    "SELECT DOACAO.CODIGO, DOACAO.DOADOR, DOACAO.NUMERO, DOACAO.DATA, DOADOR.NOME, DOADOR.ENDERECO, DOADOR.BAIRRO, "
    "DOADOR.CEP, DOADOR.SEXO, CIDADE.NOME AS CIDADE, ESTADO.DESCRICAO, ESTADO.SIGLA "
    "FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR LEFT JOIN CIDADE ON CIDADE.CODIGO=DOADOR.CIDADE "
    "LEFT JOIN ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO ");

/** A box's text as a whole number; -1 when it is not one. */
int inteiro(const QLineEdit *caixa)
{
    // Six digits at most, so toInt cannot overflow. " 12 " gives 12, while an empty box, "-3" and
    // "1234567" give -1.
    static const QRegularExpression digitos(QStringLiteral("^\\s*(\\d{1,6})\\s*$"));
    const QRegularExpressionMatch m = digitos.match(caixa->text());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Reads the record that rs stands on, so the caller positions it first. A null column becomes an
// empty text, for the grid and the letter alike.
QString texto(const RecordsetPtr &rs, const char *campo)
{
    const QVariant v = rs->value(QString::fromLatin1(campo));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Builds the widgets, then the donor box with its data source, and connects the signals last, so
// that none of this set-up reaches the handlers.
frmCarRecLaudo::frmCarRecLaudo(QWidget *parent)
    : DataWindow(parent)
{
    setObjectName(QStringLiteral("frmCarRecLaudo"));
    setWindowTitle(QStringLiteral("Carta para Recebimento de Laudo"));
    setChavePermissao(kChave);
    defineComandos({DocCommand::Imprimir});
    setEnterAvanca(true);

    auto *raiz = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    // Starts empty, so cmdGerarLista_Click refuses until a limit is typed; the list of one donor
    // accepts the empty box.
    nrLinhas = new QLineEdit(this);
    nrLinhas->setObjectName(QStringLiteral("nrLinhas"));
    nrCopias = new QLineEdit(QStringLiteral("2"), this);
    nrCopias->setObjectName(QStringLiteral("nrCopias"));
    datDoador = new SelectData(this);
    datDoador->setObjectName(QStringLiteral("datDoador"));
    cboDoador = new DataCombo(this);
    cboDoador->setObjectName(QStringLiteral("cboDoador"));
    f->addRow(QStringLiteral("Número máximo de registros"), nrLinhas);
    f->addRow(QStringLiteral("Número de cópias"), nrCopias);
    f->addRow(QStringLiteral("Doador"), cboDoador);
    raiz->addLayout(f);
    auto *botoes = new QHBoxLayout;
    cmdGerarLista = new QPushButton(QStringLiteral("Gerar lista de doadores para envio de carta de recebimento"), this);
    cmdGerarLista->setObjectName(QStringLiteral("cmdGerarLista"));
    cmdGerarListaDoador = new QPushButton(QStringLiteral("Gerar lista de cartas do doador selecionado"), this);
    cmdGerarListaDoador->setObjectName(QStringLiteral("cmdGerarListaDoador"));
    cmdSimNao = new QPushButton(kMarcarSim, this);
    cmdSimNao->setObjectName(QStringLiteral("cmdSimNao"));
    botoes->addWidget(cmdGerarLista);
    botoes->addWidget(cmdGerarListaDoador);
    botoes->addWidget(cmdSimNao);
    raiz->addLayout(botoes);
    auto *contagem = new QHBoxLayout;
    contagem->addWidget(new QLabel(QStringLiteral("Número de registros encontrados:"), this));
    lblNrRegistros = new QLabel(QStringLiteral("000000"), this);
    lblNrRegistros->setObjectName(QStringLiteral("lblNrRegistros"));
    contagem->addWidget(lblNrRegistros);
    contagem->addStretch();
    raiz->addLayout(contagem);
    pgbRegistros = new QProgressBar(this);
    pgbRegistros->setObjectName(QStringLiteral("pgbRegistros"));
    pgbRegistros->hide();
    raiz->addWidget(pgbRegistros);
    axgLista = new axgrid(this);
    axgLista->setObjectName(QStringLiteral("axgLista"));
    axgLista->setToolTip(
        QStringLiteral("Para alterar dados utilize o DUPLO CLIQUE do mouse ou pressione ENTER na linha desejada!"));
    axgLista->setAutoNewRow(false);
    raiz->addWidget(axgLista, 1);

    if (DbConnection *db = ConexaoPrincipal())
        datDoador->setConexao(db);
    // "|| ''" keeps the mark's index out where the donor is the narrow start:
    // its "Não" covers nearly every donation.
    datDoador->setSqlWhere(QStringLiteral("DOACAO.ENVIAR_CARTA || ''='Não'"));
    datDoador->setSqlOrderBy(QStringLiteral("DOADOR.NOME ASC"));
    // Every donor who ever gave: the list only when the user reaches the box.
    cboDoador->setCargaSobDemanda(QStringLiteral("DOADOR.CODIGO"));
    cboDoador->setRowSource(datDoador, QStringLiteral("SELECT DISTINCT DOADOR.CODIGO, DOADOR.NOME FROM DOADOR INNER "
                                                      "JOIN DOACAO ON DOACAO.DOADOR=DOADOR.CODIGO"));
    cboDoador->setListField(QStringLiteral("NOME"));
    cboDoador->setBoundColumn(QStringLiteral("CODIGO"));
    datDoador->Refresh();
    // Starts with no donor chosen, so cmdGerarListaDoador_Click asks for one instead of taking
    // whichever comes first.
    cboDoador->setCurrentIndex(-1);

    connect(cmdGerarLista, &QPushButton::clicked, this, &frmCarRecLaudo::cmdGerarLista_Click);
    connect(cmdGerarListaDoador, &QPushButton::clicked, this, &frmCarRecLaudo::cmdGerarListaDoador_Click);
    connect(cmdSimNao, &QPushButton::clicked, this, &frmCarRecLaudo::cmdSimNao_Click);
    connect(axgLista, &axgrid::Click, this, &frmCarRecLaudo::axgLista_Click);
    connect(axgLista, &axgrid::DblClick, this, &frmCarRecLaudo::axgLista_DblClick);
    connect(axgLista, &axgrid::KeyDown, this, &frmCarRecLaudo::axgLista_KeyDown);
    connect(axgLista, &axgrid::KeyUp, this, &frmCarRecLaudo::axgLista_KeyUp);
    connect(axgLista, &axgrid::GotFocus, this, &frmCarRecLaudo::axgLista_GotFocus);
}

frmCarRecLaudo::~frmCarRecLaudo() = default;

QString frmCarRecLaudo::arquivoDados()
{
    // The donors' names and addresses: in the program's private folder, as
    // the template, never in the temporary folder everybody shares.
    const QString pasta = AppTemp::folder();
    // Without a private folder the path stays empty, and Imprimir treats that as a failed write. A
    // bare file name would put the donors' data in the working directory.
    return pasta.isEmpty() ? QString() : QDir(pasta).filePath(QStringLiteral("ovd_recepcao_carta_receber_laudo.txt"));
}

void frmCarRecLaudo::mensagem(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
}

void frmCarRecLaudo::aoAtivar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(kChave);
    // Comes after the permissions, so this call has the last word on the Open command.
    HabilitaComando(QStringLiteral("mnuArqAbrir"), QStringLiteral("botAbrir"), false);
}

// Gives up the rows too: abreDoador, axgLista_GotFocus and Imprimir test mLista first and stop
// when it is null.
void frmCarRecLaudo::aoFechar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
    mLista.reset();
}

void frmCarRecLaudo::cmdGerarLista_Click()
{
    const int limite = inteiro(nrLinhas);
    // Refuses 0 as well as the -1 that inteiro gives for an empty or malformed box.
    if (limite <= 0) {
        mensagem(QStringLiteral("O número de registros não pode ser vazio!"));
        return;
    }
    geraLista(false, limite);
}

void frmCarRecLaudo::cmdGerarListaDoador_Click()
{
    // With nothing selected the code becomes 0, which the test below refuses together with any
    // text that is not a number.
    const int doador = cboDoador->currentIndex() >= 0 ? cboDoador->BoundText().toInt() : 0;
    if (doador <= 0) {
        mensagem(QStringLiteral("Favor escolher um doador na lista acima!"));
        return;
    }
    // geraLista takes the donor from this member, not from an argument, so it must be set before
    // the call.
    mDoadorDaLista = doador;
    // An empty box gives -1, raised to 0, and geraLista then stops after the first row. As this
    // list runs by NUMERO downwards, that row is the donor's highest-numbered donation.
    geraLista(true, qMax(0, inteiro(nrLinhas)));
}

// Queries first and touches the grid only when the query worked, so after a failure the old rows
// still match the old mLista. It then rebuilds the columns, adds up to limite rows and highlights
// the first one.
void frmCarRecLaudo::geraLista(bool doDoador, int limite)
{
    DbConnection *principal = ConexaoPrincipal();
    if (!principal)
        return;
    // Button and cursor are changed until the end: a new return below this point has to restore
    // both, as the error path does.
    cmdGerarLista->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DbConnection &db = *principal;
    // The general list takes the donations still marked 'Sim'. The donor's list takes those marked
    // 'Não', the value Imprimir writes after a print, so a letter already issued can be printed
    // again.
    const RecordsetPtr rs =
        doDoador ? db.openRecordset(kLista + QStringLiteral("WHERE DOACAO.ENVIAR_CARTA || ''='Não' AND DOADOR.CODIGO=? "
                                                            "ORDER BY DOACAO.NUMERO DESC"),
                                    {mDoadorDaLista})
                 // Few donations are marked: found by the mark's index and
                 // sorted, not by walking every number ("+ 0").
                 : db.openRecordset(kLista + QStringLiteral("WHERE DOACAO.ENVIAR_CARTA='Sim' ORDER BY DOACAO.NUMERO + 0"));
    if (!rs) {
        QApplication::restoreOverrideCursor();
        cmdGerarLista->setEnabled(true);
        mensagem(QStringLiteral("Não foi possível ler a lista!\n") + db.lastError());
        return;
    }
    mLista = rs;
    mListaDoDoador = doDoador;
    // The label shows all the records found, even if the limit lists fewer: 42 appears as 000042.
    const int total = rs->RecordCount();
    lblNrRegistros->setText(QStringLiteral("%1").arg(total, 6, 10, QLatin1Char('0')));
    axgLista->Clear();
    axgLista->AutoSetup(0, 8, false, true,
                        QStringLiteral("Data|Doador|Endereço|Bairro|C.E.P.|Cidade|UF|Imprimir"));
    // Only column 8, the print mark, can be edited, and its two lookup values are the texts that
    // cmdSimNao_Click writes; Imprimir looks for "Sim" exactly.
    for (int c = 1; c <= 7; ++c)
        axgLista->setColAllowEdit(c, false);
    axgLista->setColAllowEdit(8, true);
    axgLista->AddLookup(8, QStringLiteral("Sim"));
    axgLista->AddLookup(8, QStringLiteral("Não"));
    if (total > 0) {
        const int larguras[] = {65, 195, 220, 190, 70, 130, 25, 50};
        for (int c = 1; c <= 8; ++c)
            axgLista->setColWidth(c, larguras[c - 1]);
        axgLista->setAutoNewRow(false);
        pgbRegistros->setMaximum(total);
        pgbRegistros->show();
        for (int i = 1; i <= total; ++i) {
            axgLista->AddItem(QString());
            // The bookmark is the record's position in mLista, counted from 1. preencheLinha reads
            // it, so it must be set before that call.
            axgLista->setRowBookmark(i, i);
            preencheLinha(i);
            // Every row starts unmarked, so no letter is printed without a choice by the user.
            axgLista->setTextMatrix(i, 8, QStringLiteral("Não"));
            pgbRegistros->setValue(i);
            // The limit is tested after each row: an empty limit lists one.
            if (limite <= i)
                break;
        }
        pgbRegistros->hide();
    }
    if (axgLista->rows() > 0)
        axgLista->setRow(1);
    // The rows are new and carry no highlight. If the old number were kept and happened to be 1,
    // destaca would take row 1 as already painted and return.
    mDestacada = 0;
    destaca();
    cmdGerarLista->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

// Moves mLista to the row's record and rewrites columns 1 to 7. Column 8 is left alone, so
// refreshing a row keeps the user's mark.
void frmCarRecLaudo::preencheLinha(int linha)
{
    mLista->setAbsolutePosition(axgLista->RowBookmark(linha).toInt());
    const QVariant data = mLista->value(QStringLiteral("DATA"));
    axgLista->setTextMatrix(linha, 1, TextoData(data));
    axgLista->setTextMatrix(linha, 2, texto(mLista, "NOME"));
    axgLista->setTextMatrix(linha, 3, texto(mLista, "ENDERECO"));
    axgLista->setTextMatrix(linha, 4, texto(mLista, "BAIRRO"));
    axgLista->setTextMatrix(linha, 5, texto(mLista, "CEP"));
    axgLista->setTextMatrix(linha, 6, texto(mLista, "CIDADE"));
    axgLista->setTextMatrix(linha, 7, texto(mLista, "SIGLA"));
}

// Moves the inverted colours to the current row. Going from row 3 to row 5 it paints 3 black on
// white and 5 white on black, and stores 5 in mDestacada; a second call on the same row does
// nothing.
void frmCarRecLaudo::destaca()
{
    const int atual = axgLista->Row();
    if (axgLista->rows() == 0 || atual == mDestacada || atual < 1)
        return;
    // With no earlier highlight the current row stands in for it. The loop paints the earlier row
    // first, so even then the row ends up inverted.
    const int anterior = mDestacada > 0 ? mDestacada : atual;
    constexpr qint32 branco = 0xFFFFFF;
    constexpr qint32 preto = 0x000000;
    for (int c = 1; c <= axgLista->Cols(); ++c) {
        // The remembered row may lie beyond the end of a list that has become shorter.
        if (anterior <= axgLista->rows()) {
            axgLista->setCellBackColor(c, anterior, branco);
            axgLista->setCellForeColor(c, anterior, preto);
        }
        axgLista->setCellBackColor(c, atual, preto);
        axgLista->setCellForeColor(c, atual, branco);
    }
    mDestacada = atual;
}

void frmCarRecLaudo::axgLista_Click()
{
    destaca();
}

// Acts on the release of the key, because destaca reads the row the grid stands on at that moment.
void frmCarRecLaudo::axgLista_KeyUp(int &KeyCode, int &)
{
    if (KeyCode == Qt::Key_Up || KeyCode == Qt::Key_Down)
        destaca();
}

void frmCarRecLaudo::axgLista_KeyDown(int &KeyCode, int &)
{
    if (KeyCode == Qt::Key_Return || KeyCode == Qt::Key_Enter)
        abreDoador();
}

void frmCarRecLaudo::axgLista_DblClick()
{
    abreDoador();
}

// Opens the donor's window on the selected row and notes the row in mReaberta, so that
// axgLista_GotFocus refreshes it when the user comes back. Without a frame it does nothing.
void frmCarRecLaudo::abreDoador()
{
    if (!mLista || axgLista->rows() == 0 || axgLista->Row() < 1)
        return;
    FrameServices *frame = FrameServices::instance();
    QAction *item = frame ? frame->Item(QStringLiteral("mnuParDoaDoador")) : nullptr;
    // Only an item that exists and is disabled refuses access; a missing item lets the call go on
    // to abreJanela, whose null result ends it.
    if (item && !item->isEnabled()) {
        mensagem(QStringLiteral("Você não possui direitos para acessar o cadastro de doador!"));
        return;
    }
    mLista->setAbsolutePosition(axgLista->RowBookmark(axgLista->Row()).toInt());
    const int doador = mLista->value(QStringLiteral("DOADOR")).toInt();
    QWidget *janela = frame ? frame->abreJanela(QStringLiteral("mnuParDoaDoador")) : nullptr;
    if (!janela)
        return;
    // The method is looked up by name and argument type at run time: renaming AtualizaDados in the
    // other window breaks this call without any compile error.
    QMetaObject::invokeMethod(janela, "AtualizaDados", Q_ARG(int, doador));
    mReaberta = axgLista->Row();
}

// Does its work only on the first focus after abreDoador, since mReaberta is then set; at other
// times it returns before any query.
void frmCarRecLaudo::axgLista_GotFocus()
{
    if (mReaberta < 0 || !mLista)
        return;
    // A different count after the new read means that the positions kept as bookmarks may lead to
    // other records, so the list is built again, with its marks back at "Não". With the same count
    // only the reopened row is rewritten and the marks stay.
    const int antes = mLista->RecordCount();
    mLista->Requery();
    if (mLista->RecordCount() == antes && mReaberta <= axgLista->rows()) {
        preencheLinha(mReaberta);
    } else {
        geraLista(false, qMax(1, inteiro(nrLinhas)));
    }
    // Back to "no row", so later focus changes do not query again.
    mReaberta = -1;
}

// Writes the mark to all the rows and then offers the opposite one. It changes the grid only: the
// database is written in Imprimir, after a print.
void frmCarRecLaudo::cmdSimNao_Click()
{
    const bool sim = cmdSimNao->text().contains(QStringLiteral("Sim"));
    for (int i = 1; i <= axgLista->rows(); ++i)
        axgLista->setTextMatrix(i, 8, sim ? QStringLiteral("Sim") : QStringLiteral("Não"));
    cmdSimNao->setText(sim ? QStringLiteral("Marcar todos com \"Não\"") : kMarcarSim);
}

// Works in three stages: collect the marked rows, issue the letters, record them. With loImprime
// false it previews the same letters and leaves the database as it is. The question before a print
// has No as its default button.
void frmCarRecLaudo::Imprimir(bool loImprime)
{
    // Only a print marks the letters as sent: a preview has nothing to confirm.
    if (loImprime
        && Mensagens::show(this, QMessageBox::Question, windowTitle(),
                           QStringLiteral("A impressão marcará como já enviadas somente as cartas dos doadores "
                                          "marcados com \"Sim\" na coluna Imprimir!\n"
                                          "Após essa operação esses nomes não aparecerão mais na listagem!\n"
                                          "Deseja continuar?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    if (!mLista)
        return mensagem(QStringLiteral("Não existe doador selecionado para ser impresso! Para imprimir defina como "
                                       "SIM na coluna Imprimir."));

    // The run's own connection (to the shared one's database): other windows
    // keep working on the shared one, and a rollback here never takes theirs.
    DbConnection propria;
    DbConnection *db = &propria;
    DbConnection *principal = ConexaoPrincipal();
    if (!principal || !propria.open(principal->params())) {
        mensagem(QStringLiteral("Não foi possível conectar ao banco de dados!\n") + propria.lastError());
        return;
    }
    QString erro;
    // Each letter is signed by the unit, as its register names it.
    LaudoDoador::Unidade unidade;
    if (!LaudoDoador::LeUnidade(&unidade, db))
        return;
    // Names and values are matched by place: the twelve fields here and the twelve values of each
    // record below must keep the same order. Estado takes the state's DESCRICAO, whereas the grid
    // shows its SIGLA.
    MergeData carta;
    carta.fields = {QStringLiteral("Nome"), QStringLiteral("Endereço"), QStringLiteral("Bairro"),
                    QStringLiteral("CEP"), QStringLiteral("Cidade"), QStringLiteral("Estado"),
                    QStringLiteral("Sexo"), QStringLiteral("DataDoação"), QStringLiteral("DataEnvio"),
                    QStringLiteral("UNIDADE"), QStringLiteral("UNIDADE_ENDERECO"), QStringLiteral("UNIDADE_TELEFONE")};
    // Filled in the same pass as the letters, one code for each record, so that exactly the
    // donations in the data file are recorded afterwards.
    QVariantList doacoes;
    for (int i = 1; i <= axgLista->rows(); ++i) {
        if (axgLista->TextMatrix(i, 8) != QLatin1String("Sim"))
            continue;
        mLista->setAbsolutePosition(axgLista->RowBookmark(i).toInt());
        const QVariant data = mLista->value(QStringLiteral("DATA"));
        carta.records.append({texto(mLista, "NOME"), texto(mLista, "ENDERECO"), texto(mLista, "BAIRRO"),
                              texto(mLista, "CEP"), texto(mLista, "CIDADE"), texto(mLista, "DESCRICAO"),
                              texto(mLista, "SEXO"),
                              TextoData(data),
                              QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), unidade.nome,
                              unidade.endereco, unidade.telefone});
        doacoes.append(mLista->value(QStringLiteral("CODIGO")));
    }
    // A list with all rows at "Não" ends here, before any file is written or fetched.
    if (carta.records.isEmpty()) {
        mensagem(QStringLiteral("Não existe doador selecionado para ser impresso! Para imprimir defina como SIM na "
                                "coluna Imprimir."));
        return;
    }
    // Zero or an unreadable number of copies ends the run below, before the data file is written.
    const int copias = inteiro(nrCopias);
    FrameServices *frame = FrameServices::instance();
    // The frame fetches into the program's own temporary folder when given no folder.
    const QString caminhoModelo = QDir(AppTemp::folder()).filePath(modelo());
    const QString dados = arquivoDados();
    if (copias < 1)
        return;
    // Whatever an earlier run left at that name (a link included) goes first.
    QFile::remove(dados);
    if (dados.isEmpty() || !carta.write(dados, &erro)) {
        mensagem(QStringLiteral("Não foi possível gravar os dados das cartas!\n") + erro);
        return;
    }
    // The merge has read the data once it returns: the file goes then.
    const auto apagaDados = qScopeGuard([dados] { QFile::remove(dados); });
    // From here on every return goes through the guard above, so a failed fetch or a refused
    // printer also removes the donors' data.
    if (!frame || !frame->BaixaArquivo(modelo(), gDocumentReport, QString()))
        return;
    // The program's printer, or the file it was set to print into: asked
    // once where no choice was made, as every print without a dialog.
    QPrinter *saida = frame->impressora();
    // A printer is required only for a print; a preview does not ask for one.
    if (loImprime && (!saida || !preparaSaidaDireta(*saida, QStringLiteral("Cartas para receber o laudo"), this)))
        return;
    wForm documento(this);
    documento.setDocumento(caminhoModelo);
    documento.setSaida(saida);
    const bool feito = documento.ImprimeMalaDireta(dados, loImprime, copias, true);
    // saida is not null here: a print without a printer has already returned above.
    if (feito && loImprime)
        informaSaidaDireta(*saida);
    // A preview sends no letter: nothing is recorded for it.
    const bool impresso = feito && loImprime;
    // History and flags are written once the letters went out, all or none:
    // a transaction held open while the printer works would lock these
    // donations, and a write on one of them on the shared connection
    // meanwhile would wait for this run, which waits for the GUI thread.
    bool gravado = impresso && db->BeginTrans();
    // The first failure sets gravado to false and ends the loop, and a failed INSERT keeps its
    // UPDATE from running. The commit below is then skipped, so no donation is left with only half
    // of its record.
    for (int i = 0; gravado && i < doacoes.size(); ++i)
        gravado = db->Execute(QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) "
                                             "VALUES (11,?,?)"),
                              {gFuncionario, doacoes[i]})
                  && db->Execute(QStringLiteral("UPDATE DOACAO SET ENVIAR_CARTA='Não' WHERE CODIGO=?"), {doacoes[i]});
    if (gravado && db->CommitTrans()) {
        // The donor box lists donations marked 'Não', so the letters just recorded can add names
        // and shift the places. The choice is therefore found again by its text, and becomes none
        // if the text is not there.
        const QString mostrado = cboDoador->currentText();
        datDoador->Refresh();
        cboDoador->setCurrentIndex(cboDoador->findText(mostrado));
    } else if (impresso) {
        // The cause is read before the rollback, which could replace the connection's last error
        // with its own.
        const QString causa = db->lastError();
        if (db->inTransaction())
            db->RollbackTrans();
        // The letters are out: without a word they would go out again.
        mensagem(QStringLiteral("%1 carta(s) emitida(s), mas não foi possível registrar o envio!\n%2\n"
                                "As doações continuam marcadas para envio de carta: confira-as antes de "
                                "emitir novamente.")
                     .arg(doacoes.size())
                     .arg(causa));
    } else if (db->inTransaction()) {
        db->RollbackTrans();
    }
    // The preview is closed by now: nothing holds the template.
    QFile::remove(caminhoModelo);
}
