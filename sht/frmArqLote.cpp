/*
 * Lists the pending or already sent records of a period and sends the pending ones one by one,
 * with the queries, line texts and send step supplied by derived windows. A list button disables
 * the buttons, reads a recordset and passes it through mostraResultado, which fills the screen and
 * a separate recordset for printing. A run opens its own recordset, calls iniciaEnvio and then
 * lets a timer call passoEnvio once per record, so the window can respond between sends. mAtual
 * holds the current recordset for both uses, and mEmEnvio marks a run in progress, blocking a
 * second run and printing until fimEnvio clears it.
 */
#include "sht/frmArqLote.h"
#include "controls/ExigeDireito.h"

#include "controls/CaixaMascarada.h"
#include "controls/DataCombo.h"
#include "controls/ReportOutput.h"
#include "controls/SelectData.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "session/NomeDaUnidade.h"
#include "session/RunState.h"
#include "sht/SHTWeb.h"
#include "sht/ShtHooks.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

// Factor applied to the pauses between records, shared by all windows of this kind.
double frmArqLote::sEscala = 1.0;

namespace {

const QString kSemDados = QStringLiteral("Não existem dados para serem exibidos nesta competência!");

QLineEdit *caixaData(QWidget *parent, const char *nome)
{
    return CaixaMascarada::nova(parent, QLatin1String(nome), CaixaMascarada::Data);
}

// The send dates listed when the window opens; the older ones follow when
// the user scrolls to the end of the list. Years of daily sends would
// otherwise be read, and laid out, on every opening.
const int kPrimeirasDatas = 50;

// The picker's statement: the dates a list counts, their first ones only
// when primeiras. ENVIO_SHT_DATAS walks them newest first, one step a date;
// each is written as every date of the window is, day and month of two
// digits (the empty entry, for what was never sent, stays empty).
QString membroDatas(const frmArqLote::Textos &t, int primeiras = 0)
{
    // A send on 5 March 2024 is listed as "05/03/2024", the format cmdEnviados_Click parses back.
    // With primeiras at 50 the statement begins "SELECT FIRST 50"; with 0 there is no limit. The
    // list name goes inside quotes in the SQL, so it must be a fixed text of the program.
    return QStringLiteral("SELECT %1CASE WHEN DIA IS NULL THEN DATA_ENVIO ELSE LPAD(EXTRACT(DAY FROM DIA), 2, '0') "
                          "|| '/' || LPAD(EXTRACT(MONTH FROM DIA), 2, '0') || '/' || EXTRACT(YEAR FROM DIA) END "
                          "AS %2 FROM ENVIO_SHT_DATAS('%3')")
        .arg(primeiras > 0 ? QStringLiteral("FIRST %1 ").arg(primeiras) : QString(), t.colunaDatas, t.datasEnvio);
}

} // namespace

// Overrides of the derived class cannot be reached while the base is being constructed, so what
// differs between windows at this stage comes in through textos and aposErro.
frmArqLote::frmArqLote(const Textos &textos, const EnvioAposErro &aposErro, QWidget *parent)
    : DataWindow(parent), mTextos(textos), mAposErro(aposErro)
{
    setObjectName(QStringLiteral("frm"));
    setWindowTitle(textos.caption);
    setChavePermissao(textos.chave);
    defineComandos({DocCommand::Imprimir});
    setEnterAvanca(true);
    // Sizes are given in twips, 15 to a pixel at 96 dpi: 11835 by 6705 becomes 789 by 447 pixels.
    resize(textos.larguraTwips / 15, textos.alturaTwips / 15);

    mGrupoPeriodo = new QGroupBox(textos.grupoPeriodo, this);
    mskDataInicial = caixaData(mGrupoPeriodo, "mskDataInicial");
    mskDataFinal = caixaData(mGrupoPeriodo, "mskDataFinal");
    auto *gp = new QGridLayout(mGrupoPeriodo);
    gp->addWidget(new QLabel(QStringLiteral("Data Inicial"), mGrupoPeriodo), 0, 0);
    gp->addWidget(new QLabel(QStringLiteral("Data Final"), mGrupoPeriodo), 0, 1);
    gp->addWidget(mskDataInicial, 1, 0);
    gp->addWidget(mskDataFinal, 1, 1);
    // The check box is created only for windows that give it a text, so a derived class may read
    // chkInclusaoTotal only if its textos fill textoCheck.
    if (!textos.textoCheck.isEmpty()) {
        chkInclusaoTotal = new QCheckBox(textos.textoCheck, mGrupoPeriodo);
        chkInclusaoTotal->setObjectName(QStringLiteral("chkInclusaoTotal"));
        chkInclusaoTotal->setChecked(textos.checkMarcado);
        gp->addWidget(chkInclusaoTotal, 2, 0, 1, 2);
    }
    mPendentes = new QPushButton(textos.textoPendentes, mGrupoPeriodo);
    mPendentes->setObjectName(textos.nomePendentes);
    gp->addWidget(mPendentes, 3, 0, 1, 2);

    mGrupoEnviados = new QGroupBox(textos.grupoEnviados, this);
    mSeletor = new SelectData(this);
    mSeletor->setObjectName(textos.nomeSeletor);
    mDatas = new DataList(mGrupoEnviados);
    mDatas->setObjectName(textos.nomeDatas);
    mEnviados = new QPushButton(QStringLiteral("Gerar dados enviados"), mGrupoEnviados);
    mEnviados->setObjectName(textos.nomeEnviados);
    auto *ge = new QVBoxLayout(mGrupoEnviados);
    ge->addWidget(new QLabel(QStringLiteral("Data do envio"), mGrupoEnviados));
    ge->addWidget(mDatas);
    ge->addWidget(mEnviados);

    mGrupoEnvio = new QGroupBox(textos.grupoEnvio, this);
    lblNomeArquivo = new QLabel(textos.instrucoes, mGrupoEnvio);
    lblNomeArquivo->setObjectName(QStringLiteral("lblNomeArquivo"));
    lblNomeArquivo->setAlignment(Qt::AlignCenter);
    lblNomeArquivo->setWordWrap(true);
    cmdGravarArquivo = new QPushButton(textos.textoEnvio, mGrupoEnvio);
    cmdGravarArquivo->setObjectName(QStringLiteral("cmdGravarArquivo"));
    cmdGravarArquivo->setEnabled(textos.envioHabilitado);
    auto *gv = new QVBoxLayout(mGrupoEnvio);
    gv->addWidget(lblNomeArquivo);
    gv->addWidget(cmdGravarArquivo);

    rtbBDDS = new QTextEdit(this);
    rtbBDDS->setObjectName(QStringLiteral("rtbBDDS"));
    rtbBDDS->setReadOnly(true);
    // The lines are padded with spaces into columns, which stay aligned only without wrapping and
    // in a fixed-width font. The style hint asks for another monospaced font where Courier New is
    // not installed.
    rtbBDDS->setLineWrapMode(QTextEdit::NoWrap);
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::Monospace);
    rtbBDDS->setFont(fixa);
    lblNrRegistros = new QLabel(QStringLiteral("000000"), this);
    lblNrRegistros->setObjectName(QStringLiteral("lblNrRegistros"));
    QFont grande = lblNrRegistros->font();
    grande.setPointSizeF(13.5);
    lblNrRegistros->setFont(grande);

    auto *topo = new QHBoxLayout;
    topo->addWidget(mGrupoPeriodo);
    topo->addWidget(mGrupoEnviados);
    topo->addWidget(mGrupoEnvio);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(new QLabel(QStringLiteral("Número de registros:"), this));
    rodape->addWidget(lblNrRegistros);
    rodape->addStretch();
    auto *principal = new QVBoxLayout(this);
    principal->addLayout(topo);
    principal->addWidget(new QLabel(textos.cabecalhoLista, this));
    principal->addWidget(rtbBDDS, 1);
    principal->addLayout(rodape);

    mTimer = new QTimer(this);
    // Single shot, because passoEnvio starts it again after finishing a record. A slow send
    // therefore delays the next one instead of letting timeouts pile up.
    mTimer->setSingleShot(true);

    connect(mPendentes, &QPushButton::clicked, this, &frmArqLote::cmdPendentes_Click);
    connect(mEnviados, &QPushButton::clicked, this, &frmArqLote::cmdEnviados_Click);
    connect(cmdGravarArquivo, &QPushButton::clicked, this, &frmArqLote::cmdGravarArquivo_Click);
    connect(mTimer, &QTimer::timeout, this, &frmArqLote::passoEnvio);

    // The send dates are read once: a date written by a run shows in a
    // window opened afterwards.
    setConexao(nullptr);
}

frmArqLote::~frmArqLote() = default;

// Null selects the main connection. The picker receives the resolved connection before the date
// statements are set, and the first 50 dates are given apart from the full list. The same column
// is shown and bound, so BoundText returns the date as displayed. The this-> is needed because the
// parameter hides the method.
void frmArqLote::setConexao(DbConnection *conexao)
{
    mConexao = conexao;
    mSeletor->setConexao(this->conexao());
    mDatas->setPrimeiraParte(membroDatas(mTextos, kPrimeirasDatas));
    mDatas->setRowSource(mSeletor, membroDatas(mTextos));
    mDatas->setListField(mTextos.colunaDatas);
    mDatas->setBoundColumn(mTextos.colunaDatas);
}

// Resolved on each call, so a window without its own connection follows the main one. The result
// can be null, and the helpers below test for that.
DbConnection *frmArqLote::conexao() const
{
    if (mConexao)
        return mConexao;
    return ConexaoPrincipal();
}

void frmArqLote::setEscalaPausas(double escala)
{
    sEscala = escala;
}

int frmArqLote::pausa(int ms) const
{
    // With a scale of 0.1 a pause of 500 ms becomes 50 ms; with 0 the next record follows as soon
    // as the event loop is free. Fractions are cut off.
    return int(ms * sEscala);
}

void frmArqLote::aviso(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
}

void frmArqLote::botoes(bool pendentes, bool enviados, bool envio)
{
    mPendentes->setEnabled(pendentes);
    mEnviados->setEnabled(enviados);
    cmdGravarArquivo->setEnabled(envio);
}

// Shows one warning at a time, for the first problem found. The dates may be used only when the
// result is true, since both are overwritten even on failure.
bool frmArqLote::periodo(QDate &inicio, QDate &fim)
{
    const QString formato = QStringLiteral("dd/MM/yyyy");
    // An incomplete box or an impossible day such as 31/02 gives an invalid date here.
    inicio = QDate::fromString(mskDataInicial->text(), formato);
    fim = QDate::fromString(mskDataFinal->text(), formato);
    if (!inicio.isValid()) {
        aviso(QStringLiteral("Data inicial inválida!"));
        return false;
    }
    if (!fim.isValid()) {
        aviso(QStringLiteral("Data final inválida!"));
        return false;
    }
    // Equal dates pass, which makes a period of one day.
    if (inicio > fim) {
        aviso(QStringLiteral("Intervalo de datas inválido!"));
        return false;
    }
    return true;
}

// Needs a non-null recordset. The screen text and the print recordset are filled in the same pass,
// so the printout has the rows and order of the screen. rs is left at its end.
void frmArqLote::mostraLista(const RecordsetPtr &rs, bool pendentes)
{
    rtbBDDS->clear();
    mListagem = Recordset::create(camposListagem());
    mListagemPendentes = pendentes;
    QStringList linhas;
    lblNrRegistros->setText(QStringLiteral("0"));
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        linhas.append(pendentes ? linhaPendente(rs) : linhaEnviado(rs));
        linhaListagem(rs, pendentes, mListagem);
        lblNrRegistros->setText(QString::number(linhas.size()));
    }
    // The text is set once, after the loop, so the editor does not lay itself out again for each
    // record.
    rtbBDDS->setPlainText(linhas.join(QLatin1Char('\n')));
}

// Keeps the list just read as the current one and shows it; an empty list is
// announced and given back as none, so the buttons treat it as nothing read.
RecordsetPtr frmArqLote::mostraResultado(RecordsetPtr rs, bool pendentes)
{
    // A null rs is not announced here and leaves the old text on the screen, but the print
    // recordset is dropped so that text can no longer be printed.
    mAtual = rs;
    if (!rs) {
        mListagem.reset();
    } else if (rs->RecordCount() == 0) {
        rtbBDDS->clear();
        mListagem.reset();
        aviso(kSemDados);
        // Clears the local pointer that is returned; mAtual still holds the empty recordset.
        rs.reset();
    } else {
        mostraLista(rs, pendentes);
    }
    return rs;
}

void frmArqLote::cmdPendentes_Click()
{
    // The buttons stay off while the list is read. Each way out must reach one of the botoes calls
    // at the end, or the window would remain locked.
    botoes(false, false, false);
    QDate inicio, fim;
    RecordsetPtr rs;
    if (periodo(inicio, fim)) {
        rs = abrePendentes(inicio, fim);
        // What the list was read for, printed with it: the boxes may have
        // been changed, or emptied, since.
        mPeriodoListagem = QStringLiteral("Período: %1 a %2")
                               .arg(inicio.toString(QStringLiteral("dd/MM/yyyy")), fim.toString(QStringLiteral("dd/MM/yyyy")));
        rs = mostraResultado(rs, true);
    }
    // With rows to show, sending is enabled; otherwise the derived window's aposErro decides.
    if (rs)
        botoes(true, true, true);
    else
        botoes(true, true, mAposErro.pendentes);
}

void frmArqLote::cmdEnviados_Click()
{
    botoes(false, false, false);
    const QString escolhida = mDatas->BoundText().toString().trimmed();
    const QDate dia = QDate::fromString(escolhida, QStringLiteral("dd/MM/yyyy"));
    RecordsetPtr rs;
    // The empty entry of the picker, which stands for records never sent, is refused here along
    // with a missing choice.
    if (escolhida.isEmpty() || !dia.isValid()) {
        aviso(QStringLiteral("Data não selecionada!"));
    } else {
        rs = abreEnviados(dia);
        mPeriodoListagem = QStringLiteral("Enviados em %1").arg(dia.toString(QStringLiteral("dd/MM/yyyy")));
        rs = mostraResultado(rs, false);
    }
    // The records listed have already been sent, so a successful list turns the send button off
    // until a pending list is read or a run attempt allows it.
    if (rs)
        botoes(true, true, false);
    else
        botoes(true, true, mAposErro.enviados);
}

void frmArqLote::cmdGravarArquivo_Click()
{
    if (!exigeDireito(*this, QStringLiteral("A")))
        return;
    // Stops a second start from resetting the counters and the recordset under a run in progress.
    if (mEmEnvio)
        return;
    botoes(false, false, false);
    // The run binds its period as the lists do, so it is checked as theirs.
    QDate inicio, fim;
    RecordsetPtr rs;
    if (periodo(inicio, fim)) {
        QString erro;
        rs = abreEnvio(inicio, fim, erro);
        // The run walks mAtual, so it replaces the recordset of the last list. What is sent comes
        // from abreEnvio with the period now in the boxes, not from the lines that were on the
        // screen.
        mAtual = rs;
        // The listing describes a list, not a run.
        mListagem.reset();
        // A null recordset without a text in erro ends quietly; the buttons are still restored
        // below.
        if (!rs) {
            if (!erro.isEmpty())
                aviso(erro);
        } else {
            rtbBDDS->clear();
            if (rs->RecordCount() == 0) {
                aviso(kSemDados);
                rs.reset();
            }
        }
    }
    if (!rs) {
        botoes(true, true, mAposErro.envio);
        return;
    }
    // The run state is complete before the timer starts. iniciaEnvio comes after abreEnvio, so an
    // override must not clear what abreEnvio stored for the run.
    mEmEnvio = true;
    mPasso = 0;
    mTotal = rs->RecordCount();
    lblNrRegistros->setText(QStringLiteral("0"));
    rs->MoveFirst();
    iniciaEnvio();
    // A zero delay sends the first record from the event loop, after this click has been handled.
    mTimer->start(0);
}

void frmArqLote::passoEnvio()
{
    // mEmEnvio may have been cleared while the previous record was being sent, for example by
    // closing the window from inside enviaLinha. That step still restarts the timer, and this test
    // ends the run.
    if (!mEmEnvio || !mAtual || mAtual->Eof()) {
        fimEnvio();
        return;
    }
    // The record is sent and logged before the cursor moves, so the Eof tests below ask whether
    // another one remains.
    const Passo p = enviaLinha(mAtual);
    ++mPasso;
    registraNoLog(p.linha);
    lblNrRegistros->setText(contadorEnvio(mPasso, mTotal));
    mAtual->MoveNext();
    // With 10 records and the token failing on the third, mPasso is 3 and the log reports 7 not
    // sent. If it fails on the last record there is nothing left to report and the run ends
    // normally.
    if (p.encerra && !mAtual->Eof()) {
        // Without a token every record would fail the same way, each with its box.
        registraNoLog(QStringLiteral("Envio interrompido: sem chave de acesso (token) ao SHT; "
                                     "%1 registro(s) restante(s) não enviado(s).")
                          .arg(mTotal - mPasso));
        fimEnvio();
    } else if (mAtual->Eof())
        fimEnvio();
    else
        mTimer->start(pausa(p.pausaMs));
}

void frmArqLote::registraNoLog(const QString &linha)
{
    // Inserting at the start puts the newest result on top. A cursor of its own leaves the
    // editor's cursor alone and can write although the editor is read-only for the user.
    QTextCursor cursor(rtbBDDS->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(linha + QLatin1Char('\n'));
}

// Can be called at any time: outside a run it just stops the timer, so envioTerminado is emitted
// once per run even if closing follows the normal end.
void frmArqLote::fimEnvio()
{
    mTimer->stop();
    if (!mEmEnvio)
        return;
    mEmEnvio = false;
    botoes(true, true, true);
    emit envioTerminado();
}

void frmArqLote::aoFechar()
{
    // A step is never cut in half: closing stops the run between records.
    fimEnvio();
}

// Without a connection the answer is Falhou, which a caller must treat like any result other than
// Livre: do not send.
frmArqLote::Reserva frmArqLote::reserva(TravaSemEspera &trava, const QString &chave, const QString &pendente,
                                        const QVariantList &params)
{
    DbConnection *db = conexao();
    return db ? ReservaEnvio::reserva(trava, *db, chave, pendente, params) : Reserva::Falhou;
}

QString frmArqLote::textoReserva(Reserva r)
{
    return ReservaEnvio::texto(r);
}

// A column name cannot be bound as a parameter, so coluna is joined into the SQL and must be a
// fixed name from the code. The code itself is bound. No connection counts as failure.
bool frmArqLote::apagaRecusas(const QString &coluna, int codigo)
{
    DbConnection *db = conexao();
    return db && db->Execute(QStringLiteral("DELETE FROM TEMP_SHT WHERE ") + coluna + QStringLiteral(" = ?"), {codigo});
}

// Each call adds a row, so a bag row can hold several refusals until apagaRecusas removes them.
// The text is cut to 1000 characters.
void frmArqLote::gravaRecusa(int codigoBolsa, const QString &texto)
{
    if (DbConnection *db = conexao())
        db->Execute(QStringLiteral("INSERT INTO TEMP_SHT (MENSAGEM, BOLSA_MOVIMENTO_BOLSA_ESTOQUE) VALUES (?, ?)"),
                    {texto.left(1000), codigoBolsa});
}

// Sets what is common to all sends; agency, pool and the send itself are left to the caller. The
// const_cast is there because this method is const while the message box needs the window as a
// modifiable parent.
void frmArqLote::preparaCliente(SHTWeb &cliente, const QString &modulo) const
{
    const bool ativas = ShtHooks::mensagensAtivas();
    cliente.setModulo(modulo.trimmed());
    cliente.setMensagem(ativas);
    cliente.setVerErros(ativas);
    cliente.setConexao(conexao());
    // With VerErros off the client still shows what it always shows: a
    // failed token, a refused donation, a donation accepted but not marked.
    cliente.setAvisar(SHTWeb::mostrarEm(const_cast<frmArqLote *>(this)));
}

// The text starts with "Erro de envio" with or without a reason. Derived windows look for "Erro"
// in the result to hold back related records, so the beginning must stay.
QString frmArqLote::textoFalha(const SHTWeb &cliente)
{
    const QString motivo = cliente.motivoFalha();
    return motivo.isEmpty() ? QStringLiteral("Erro de envio") : QStringLiteral("Erro de envio: ") + motivo;
}

bool frmArqLote::montaRelatorio(Report &report)
{
    // Starting a run drops the print recordset, so after a run a list must be read again before
    // printing.
    if (!mListagem || mListagem->RecordCount() == 0) {
        aviso(QStringLiteral("Não há dados para imprimir. Gere uma lista antes."));
        return false;
    }
    if (!report.load(mTextos.layout)) {
        aviso(report.errorString());
        return false;
    }
    mListagem->MoveFirst();
    // The heading names the unit, as every printout's.
    report.setDataSource(mListagem, gConexao && gConexao->Ativa()
                                        ? NomeDaUnidade::cabecalho(*gConexao->Ativa(), gUnidade)
                                        : RecordsetPtr());
    // The sent list uses its own column title if the window has one. For transfusions the third
    // column reads "Destino" when pending and "Receptor" when sent; with no title at all the
    // layout's text stays.
    const QString descricao = !mListagemPendentes && !mTextos.tituloDescricaoEnviados.isEmpty()
                                  ? mTextos.tituloDescricaoEnviados
                                  : mTextos.tituloDescricao;
    if (!descricao.isEmpty())
        report.setTextObject(QStringLiteral("Coluna3"), descricao);
    report.setTitle(QStringLiteral("Listagem de ") + windowTitle());
    if (mTextos.comentarioPeriodo)
        report.setComment(mPeriodoListagem);
    report.setAuthor(gUsuarioNome);
    report.prepare();
    return true;
}

// Printing is withdrawn during a run, when there is no list to print; the other commands follow
// the base window.
bool frmArqLote::oferece(DocCommand comando) const
{
    return !(mEmEnvio && comando == DocCommand::Imprimir) && DataWindow::oferece(comando);
}

void frmArqLote::Imprimir(bool imprimir)
{
    // Repeats the test made in oferece, for calls that arrive without asking it first.
    if (mEmEnvio)
        return;
    Report report;
    if (!montaRelatorio(report))
        return;
    // On the program's printer, chosen in Arquivo > Configurar Impressora,
    // as every other list prints.
    if (imprimir)
        outputReportWithPrinterDialog(report, false, this);
    else
        outputReport(report, ReportOutput::Preview, this);
}
