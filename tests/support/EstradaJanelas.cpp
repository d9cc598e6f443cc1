/*
 * Drives the real windows of a blood bank from donor reception to a released bag, typing into
 * their fields and checking each result in the database. Each step starts with responde(), which
 * empties the list of message boxes and sets the coming answers, then opens a window, fills it,
 * saves, and ends by comparing the stored state with what was expected. The windows read
 * process-wide globals such as gFuncionario, so steps that need a certain employee swap it and put
 * it back. prepara() sets up the data and globals the steps rely on, and the steps have to run in
 * road order because each loads what the previous one stored.
 */
#include "tests/support/EstradaJanelas.h"

#include "donation/Triagem.h"
#include "donation/frmDoacao.h"
#include "donation/frmTriagem.h"
#include "production/frmColeta.h"
#include "production/frmProcessamento.h"
#include "release/Sorologia.h"
#include "release/frmBolConferencia.h"
#include "release/frmSorResultado.h"
#include "movements/frmBolInutilizacao.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// prepara() runs these statements in list order, and the fills below repeat their codes and texts:
// city 3, profession 1, bag register 1 with FAB1 and L1, discard reason 1. Change a value here and
// the fill that types it must change too.
QStringList EstradaJanelas::cadastros()
{
    // The label numbers are the year followed by six digits, so in 2031 the range would run from
    // 2031000001 to 2031009999.
    const QString ano = QString::number(QDate::currentDate().year());
    return {
        "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (3, 'CURITIBA', 16, 4106902, "
        "'Ativo')",
        "INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (1, 'PROFESSOR')",
        "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, NUMERO) VALUES (5, 'ANA', 'Ativo', 5)",
        "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, NUMERO) VALUES (6, 'BIA', 'Ativo', 6)",
        "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, NUMERO) VALUES (7, 'CIDA', 'Ativo', 7)",
        "INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (1, 1, 'Saude geral', 'Ativo')",
        "INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, RESPOSTA_REJEICAO, CAUSA_REJEICAO, "
        "SITUACAO) VALUES (1, 1, 1, 'Esteve gripado?', 'Sim', 8, 'Ativo')",
        "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
        "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Dupla', 'FAB1', 'FABRICA', 'L1', "
        "'2020-01-01', '2090-01-01', 'CPDA-1', 63)",
        // The range the collections draw their bag labels from.
        "INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) VALUES (1, 'S1', "
        "CURRENT_DATE, " + ano + "000001, " + ano + "009999)",
        // The compatibility is the one a new site starts with.
        "UPDATE TIPO_SANGUINEO SET CODIGO_SHT='01' WHERE CODIGO=21",
        "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW=CODIGO WHERE CODIGO IN (2, 3)",
        "INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO, SEXO, NASCIMENTO) VALUES (71, 'RECEPTOR A', 21, "
        "'Feminino', '1980-01-01')",
        "INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO, SEXO, NASCIMENTO) VALUES (72, 'RECEPTOR O', 11, "
        "'Feminino', '1980-01-01')",
        "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'VENCIDA', '07')",
        "UPDATE AGENCIA SET CODIGO_SHT='0001' WHERE CODIGO=1",
        "UPDATE CONFIGURACAO SET RAZAO_SOCIAL='HEMOCENTRO ZELBO LTDA.', ENDERECO='RUA XV, 100', CIDADE=3, "
        "NR_IMUNOLAB='12345', NR_ETIQ_COLETA=4 WHERE SISTEMA=1",
    };
}

// Replaces the static exibeModal of three windows with one that does nothing, so a dialog they
// open cannot block the test waiting for a user. These handlers and the message hook belong to the
// whole process, so of two objects alive together the one that called responde() last receives the
// boxes.
EstradaJanelas::EstradaJanelas(DbConnection &db, FakeFrame &frame)
    : mDb(db), mFrame(frame)
{
    frmDoacao::exibeModal = [](QDialog &) {};
    frmTriagem::exibeModal = [](QDialog &) {};
    frmColeta::exibeModal = [](QDialog &) {};
    responde({});
}

// Puts back handlers that execute the dialog, and clears the hook because it holds pointers to
// mCaixas and mRespostas, which die with this object.
EstradaJanelas::~EstradaJanelas()
{
    frmDoacao::exibeModal = [](QDialog &d) { d.exec(); };
    frmTriagem::exibeModal = [](QDialog &d) { d.exec(); };
    frmColeta::exibeModal = [](QDialog &d) { d.exec(); };
    Mensagens::setHook({});
}

// Builds a new Permissao in place of the current one, so rights added to gPermissao earlier are
// lost.
void EstradaJanelas::direitos()
{
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Doação"), true, true, true, true, true, frmDoacao::Chave);
    gPermissao->Add(QStringLiteral("Triagem"), true, false, true, true, true, Triagem::Chave);
    gPermissao->Add(QStringLiteral("Coleta"), true, true, true, true, true, frmColeta::Chave);
    gPermissao->Add(QStringLiteral("Processamento"), true, true, true, true, true, frmProcessamento::chave);
    gPermissao->Add(QStringLiteral("Sorologia"), true, true, true, true, true, frmSorResultado::Chave);
    gPermissao->Add(QStringLiteral("Transfusão"), true, true, true, true, true, frmTraBolsa::Chave);
    gPermissao->Add(QStringLiteral("Inutilização"), true, true, true, true, true, QStringLiteral("mnuDadLibInuBolsa"));
    gPermissao->Add(QStringLiteral("Liberação"), true, true, true, true, true, QStringLiteral("mnuDadLibConfBolsa"));
}

// Opens a connection of its own to the Security database, found through the INI folder and file of
// gConexao, which therefore has to be set up first. User 50 is tied to employee 5, the default
// responsavel of preencheReceptor(). The first statement that fails ends it, and erro must point
// to a string.
bool EstradaJanelas::responsavel(QString *erro)
{
    Conexao seguranca;
    seguranca.parSist().setPathConf(gConexao->parSist().PathConf());
    seguranca.parSist().setArqConf(gConexao->parSist().ArqConf());
    if (!seguranca.Abrir(QStringLiteral("Security"))) {
        *erro = QStringLiteral("no Security database");
        return false;
    }
    for (const char *sql : {"INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) VALUES (50, 'resp', "
                            "'RESP', 5, 'Ativo')",
                            "INSERT INTO PERMISSAO (MODULO, USUARIO, INCLUIR) VALUES (43, 50, 1)"}) {
        if (!seguranca.Ativa()->Execute(QString::fromLatin1(sql))) {
            *erro = QString::fromLatin1(sql) + QStringLiteral(": ") + seguranca.Ativa()->lastError();
            return false;
        }
    }
    return true;
}

// The globals are set only after every statement of cadastros() has run. On a failed statement
// erro holds its SQL followed by the database's reason, so erro may not be null.
bool EstradaJanelas::prepara(TestEnv::ShtAmbiente &amb, QString *erro)
{
    for (const char *base : {"ZelboFoto.fdb", "ZelboTeste.fdb", "Kq.fdb", "KqCep.fdb"})
        TestEnv::copyDatabase(QString::fromLatin1(base), amb.pasta());
    for (const QString &sql : cadastros()) {
        if (!amb.exec(sql, {}, erro)) {
            *erro = sql + QStringLiteral(": ") + *erro;
            return false;
        }
    }
    // preencheTriagem() types decimals with a comma, such as 1,75 and 36,5, as this locale writes
    // them.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    gUnidade = 1;
    gUsuario = 2;
    gFuncionario = 5;
    direitos();
    return responsavel(erro);
}

// The -1 codes and the empty text make w start a new donor and donation before the typing begins.
void EstradaJanelas::preencheDoador(frmDoacao &w, const QString &nome, const QString &documento)
{
    w.AtualizaDados(-1, -1, QString());
    digitaDoador(w, nome, documento);
}

// Combos are set by their bound value, not by the text shown, so the codes must exist in the
// database: city 3 and profession 1 come from cadastros(), and 16 is the state that city is
// registered in.
void EstradaJanelas::digitaDoador(frmDoacao &w, const QString &nome, const QString &documento)
{
    w.dcbBeneficiario->setBoundText(1);
    w.dcbCategoria->setBoundText(QStringLiteral("VO - Voluntário"));
    w.lblCDI->setText(QStringLiteral("Apto"));
    w.dcbTipoDocumento->setBoundText(QStringLiteral("1 - RG"));
    w.dcbDocumentoUF->setBoundText(16);
    // A Paraná card is checked: the number typed gets its check digit.
    QString cartao = documento;
    // Tries documento as it stands, then with one digit added, each time starting again from
    // documento. For 1234567 the candidates are 1234567, 12345670, 12345671 and so on, and the
    // first that ValidaRG() accepts is typed. A number that is already valid stays unchanged.
    for (int digito = 0; digito <= 9 && !ValidaRG(cartao); ++digito)
        cartao = documento + QString::number(digito);
    w.txtCampo[6]->setText(cartao);
    w.txtCampo[0]->setText(nome);
    w.mskDataNascimento->setText(QStringLiteral("01/01/1990"));
    w.dcbProfissao->setBoundText(1);
    w.dcbCampo[0]->setBoundText(QStringLiteral("Masculino"));
    w.dcbPais->setBoundText(1);
    w.dcbCampo[5]->setBoundText(QStringLiteral("1 - Brasileira"));
    w.dcbNaturalidade->setBoundText(3);
    w.dcbCidade->setBoundText(3);
}

void EstradaJanelas::preencheTriagem(frmTriagem &w, const QString &bolsa)
{
    w.dcbConclusao->setBoundText(QStringLiteral("Sim"));
    w.dcbBolsa->setBoundText(bolsa);
    w.txtCampo[1]->setText(QStringLiteral("75"));
    w.txtCampo[2]->setText(QStringLiteral("1,75"));
    w.txtCampo[3]->setText(QStringLiteral("36,5"));
    w.txtCampo[4]->setText(QStringLiteral("70"));
    w.txtCampo[5]->setText(QStringLiteral("120/80"));
    // The question in cadastros() rejects the donor on "Sim", so this has to be the other answer
    // for the screening to be accepted.
    w.axgQuestoes->setTextMatrix(2, 2, QStringLiteral("Não"));
}

// Names the bag registered as BOLSA 1 in cadastros(). preenchePrimeiraConferencia() types the same
// manufacturer code, lot and segment again, so the two fills must stay equal.
void EstradaJanelas::preencheColeta(frmColeta &w)
{
    w.txtFabricanteCodigo->setText(QStringLiteral("FAB1"));
    w.txtFabricanteLote->setText(QStringLiteral("L1"));
    w.dcbCampo[4]->setBoundText(1);
    w.txtCampo[2]->setText(QStringLiteral("S1"));
}

// Birth date and sex repeat what cadastros() stores for recipients 71 and 72. For another
// recipient they would replace the loaded values.
void EstradaJanelas::preencheReceptor(frmTraBolsa &w, int receptor, int responsavel)
{
    w.CarregaDados(-1, receptor);
    w.mskNascimento->setText(QStringLiteral("01/01/1980"));
    w.dcbSexo->setBoundText(QStringLiteral("Feminino"));
    // The agency is chosen only where the window leaves the field open to the user.
    if (w.dcbAgencia->isEnabled())
        w.dcbAgencia->setBoundText(1);
    w.dcbResponsavel->setBoundText(responsavel);
    for (size_t i : {0, 1, 2})
        w.dcbResultadosReceptor[i]->setBoundText(QStringLiteral("NR."));
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    for (QLineEdit *data : {w.mskData, w.mskDataTransfusao, w.mskDataTermino})
        data->setText(hoje);
}

// Goes through the grid's own editor and a Return key, because setting the cell text directly
// would bypass what the grid does when a user enters a bag.
bool EstradaJanelas::entraBolsa(frmTraBolsa &w, int bolsa)
{
    axgrid *g = w.axgBolsa;
    // Taken before the edit, so it still names the edited row if the entry changes the number of
    // rows.
    const int linha = g->rows();
    QCoreApplication::processEvents();
    g->EditCell(linha, 1);
    auto *editor = static_cast<QLineEdit *>(g->txtEdit());
    editor->setText(QString::number(bolsa));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // A marca of 0 or more counts as a bag not taken, and the row is then left without a test
    // result.
    if (w.grade()->marca(linha) >= 0)
        return false;
    g->setTextMatrix(linha, 8, QStringLiteral("NEGATIVO"));
    return true;
}

// The recipient goes in first, so the bag is entered with the recipient already loaded in the
// window.
bool EstradaJanelas::preencheTransfusao(frmTraBolsa &w, int bolsa, int receptor)
{
    preencheReceptor(w, receptor);
    return entraBolsa(w, bolsa);
}

// The first check uses inputs 0, 1, 9, 3 and 4. The second check in liberacao() has its own
// inputs, 6 and 2, for the same label and bag.
void EstradaJanelas::preenchePrimeiraConferencia(frmBolConferencia &w, const QString &etiqueta, int bolsa)
{
    w.txtInput[0]->setText(etiqueta);
    w.txtInput[1]->setText(QString::number(bolsa));
    w.txtInput[9]->setText(QStringLiteral("FAB1"));
    w.txtInput[3]->setText(QStringLiteral("L1"));
    w.txtInput[4]->setText(QStringLiteral("S1"));
}

// Reason 1 is the 'VENCIDA' row of cadastros().
void EstradaJanelas::preencheInutilizacao(frmBolInutilizacao &w, int bolsa)
{
    w.AtualizaDados(-1, bolsa, -1);
    w.dcbMotivo->setBoundText(1);
}

// The hook keeps both pointers, so the two lists must outlive it or the hook must be replaced
// first.
void EstradaJanelas::respondeCaixas(QStringList *caixas, QList<QMessageBox::StandardButton> *respostas)
{
    Mensagens::setHook([caixas, respostas](QMessageBox::Icon, const QString &, const QString &texto,
                                           QMessageBox::StandardButtons botoes) {
        *caixas << texto;
        // Only a box offering Yes uses up an answer. With one Yes in the list, the first question
        // gets Yes and a second gets OK, so an unexpected question is not agreed to.
        if ((botoes & QMessageBox::Yes) && !respostas->isEmpty())
            return respostas->takeFirst();
        return QMessageBox::Ok;
    });
}

// Also installs the hook again, which takes the boxes back if a test has set a hook of its own in
// between. Called in the middle of a step, it drops the boxes shown so far.
void EstradaJanelas::responde(const QList<QMessageBox::StandardButton> &respostas)
{
    mCaixas.clear();
    mRespostas = respostas;
    respondeCaixas(&mCaixas, &mRespostas);
}

// A single box is enough to fail the step, even when the phase is right. mFalha is written only on
// failure and not cleared on success, so it keeps the last stop. Several boxes are joined with a
// bar, as in "first text|second text".
bool EstradaJanelas::chegou(const char *passo, int doacao, const QString &esperada)
{
    const QString atual = fase(doacao);
    if (mCaixas.isEmpty() && atual == esperada)
        return true;
    mFalha = QStringLiteral("%1 (doação %2, fase %3): %4")
                 .arg(QLatin1String(passo), QString::number(doacao), atual, mCaixas.join(QLatin1Char('|')));
    return false;
}

// Read from the database and not from a window, so a step passes only on what was stored.
QString EstradaJanelas::fase(int doacao)
{
    return mDb.scalar(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {doacao}).toString();
}

// The inner query sorts before LIST joins the codes with commas. RDB$DB_KEY decides the order of
// rows with the same DATA.
QString EstradaJanelas::historico(int doacao)
{
    return mDb
        .scalar(QStringLiteral("SELECT LIST(HISTORICO, ',') FROM (SELECT HISTORICO FROM HISTORICO_DOACAO "
                               "WHERE DOACAO=? ORDER BY DATA, RDB$DB_KEY)"),
                {doacao})
        .toString();
}

// The donation has no code before Salvar(), so Codigo() is asked only afterwards.
int EstradaJanelas::recepcao(const QString &nome, const QString &documento)
{
    responde({});
    frmDoacao w;
    preencheDoador(w, nome, documento);
    w.Salvar();
    const int doacao = w.Codigo();
    return chegou("recepção", doacao, QStringLiteral("Aguardando Entrevista")) ? doacao : -1;
}

// Like the other steps, it opens a window of its own and loads the donation by code, so nothing
// typed in an earlier step is carried over except through the database.
bool EstradaJanelas::triagem(int doacao)
{
    responde({});
    frmTriagem w;
    w.CarregaDados(doacao);
    preencheTriagem(w, QStringLiteral("Dupla"));
    w.Salvar();
    return chegou("triagem", doacao, QStringLiteral("Aguardando Hematócrito"));
}

// Uses the same window as coleta(), which opens it a second time once this value has moved the
// donation on.
bool EstradaJanelas::hematocrito(int doacao)
{
    responde({});
    frmColeta w;
    w.CarregaDados(doacao);
    w.txtHematocrito->setText(QStringLiteral("44"));
    w.Salvar();
    return chegou("hematócrito", doacao, QStringLiteral("Aguardando Coleta"));
}

// The && chain stops at the first step that fails, so falha() names that step and the later
// windows are not opened.
int EstradaJanelas::aguardandoColeta(const QString &nome, const QString &documento)
{
    const int doacao = recepcao(nome, documento);
    return doacao > 0 && triagem(doacao) && hematocrito(doacao) ? doacao : -1;
}

QString EstradaJanelas::coleta(int doacao, const QString &numero)
{
    responde({});
    frmColeta w;
    w.CarregaDados(doacao);
    preencheColeta(w);
    if (!numero.isEmpty())
        w.txtCampo[1]->setText(numero);
    // Clicked for a typed number as well as for an empty field. The label is then read back from
    // the field, so the caller gets what the window holds and not merely what was passed in.
    w.cmdGerarEtiqueta->click();
    const QString etiqueta = w.txtCampo[1]->text();
    w.Salvar();
    if (!chegou("coleta", doacao, QStringLiteral("Aguardando Processamento")))
        return {};
    return etiqueta;
}

// Saves twice: first the times and the two employees, which begins the processing, then the
// weight.
bool EstradaJanelas::pesagem(int doacao)
{
    responde({});
    frmProcessamento w(nullptr, &mDb);
    // No step leaves a donation in phase "?", so here chegou() serves to record the failure with
    // the boxes shown.
    if (!w.CarregaDados(doacao) && !chegou("pesagem", doacao, QStringLiteral("?")))
        return false;
    w.txtHoraInicio->setText(QStringLiteral("08:00"));
    w.txtHoraTermino->setText(QStringLiteral("08:20"));
    w.txtHomogeneizador->setText(QStringLiteral("3"));
    w.dcbFunResColeta[0]->setBoundText(5);
    w.dcbFunResColeta[1]->setBoundText(6);
    // A false Grava() is fatal only if chegou() disagrees too. With the donation already in
    // "Processamento" and no box shown, the step goes on.
    if (!w.Grava() && !chegou("pesagem", doacao, QStringLiteral("Processamento")))
        return false;
    w.txtCampo[0]->setText(QStringLiteral("450"));
    QTest::keyClick(w.txtCampo[0], Qt::Key_Return);
    // When Grava() succeeds and the phase is right, boxes shown on the way do not fail the step.
    // Otherwise chegou() decides, and it also demands an empty list.
    if (w.Grava() && fase(doacao) == QStringLiteral("Processamento"))
        return true;
    return chegou("pesagem", doacao, QStringLiteral("Processamento"));
}

int EstradaJanelas::fracionamento(int doacao)
{
    responde({});
    frmProcessamento w(nullptr, &mDb);
    if (!w.CarregaDados(doacao) && !chegou("fracionamento", doacao, QStringLiteral("?")))
        return -1;
    w.txtCampo[1]->setText(QStringLiteral("300"));
    w.dcbPlasmaTipo->setBoundText(QStringLiteral("PFC"));
    w.txtCampo[2]->setText(QStringLiteral("250"));
    QTest::keyClick(w.txtCampo[2], Qt::Key_Return);
    if (!w.Grava() && !chegou("fracionamento", doacao, QStringLiteral("Processamento")))
        return -1;
    // A new start for the closing: boxes from the save are dropped, and the one Yes is for the
    // question that cmdConferir asks.
    responde({QMessageBox::Yes});
    w.cmdConferir->click();
    // Only the question.
    if (mCaixas.size() == 1)
        mCaixas.clear();
    // Two or more boxes were left in the list above, so they fail here. A disabled cmdConferir
    // ignores the click, and the unchanged phase then shows it.
    if (!chegou("fracionamento", doacao, Sorologia::AguardandoSorologia))
        return -1;
    // Component 2 is the red cells, the bag that the release and transfusion steps go on with.
    const QVariant bolsa = mDb.scalar(
        QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND COMPONENTE_SANGUINEO=2"), {doacao});
    return bolsa.isNull() ? -1 : bolsa.toInt();
}

int EstradaJanelas::processamento(int doacao)
{
    return pesagem(doacao) ? fracionamento(doacao) : -1;
}

// The employee is swapped before the window is built and restored after the inner block has
// destroyed it, so the window lives wholly under employee 5. The caller's value comes back
// whatever the outcome.
bool EstradaJanelas::digitacao(int doacao)
{
    const int funcionario = gFuncionario;
    responde({});
    {
        gFuncionario = 5;
        frmSorResultado w;
        w.CarregaDoacao(doacao);
        w.dcbGrupoSanguineo->setBoundText(21);
        w.Salvar();
    }
    gFuncionario = funcionario;
    return chegou("digitação", doacao, Sorologia::AguardandoConferencia);
}

// Runs as employee 6, not the 5 who typed the results. If the button is disabled nothing is
// clicked, and the phase check reports the failure.
bool EstradaJanelas::conferencia(int doacao)
{
    const int funcionario = gFuncionario;
    responde({});
    {
        gFuncionario = 6;
        frmSorResultado w;
        w.CarregaDoacao(doacao);
        if (w.cmdConferir->isEnabled())
            w.cmdConferir->click();
    }
    gFuncionario = funcionario;
    return chegou("conferência", doacao, Sorologia::AguardandoEnvio);
}

bool EstradaJanelas::sorologiaConferida(int doacao)
{
    return digitacao(doacao) && conferencia(doacao);
}

// A third employee, 7, confirms with cmdReConferir, and the single Yes answers its question. One
// box is therefore expected and forgiven, while a second one fails the step.
bool EstradaJanelas::sorologiaEnviada(int doacao)
{
    const int funcionario = gFuncionario;
    responde({QMessageBox::Yes});
    gFuncionario = 7;
    {
        frmSorResultado w;
        w.CarregaDoacao(doacao);
        if (w.cmdReConferir->isEnabled())
            w.cmdReConferir->click();
    }
    gFuncionario = funcionario;
    // Only the question.
    if (mCaixas.size() == 1)
        mCaixas.clear();
    return chegou("envio", doacao, Sorologia::Encerrada);
}

// Release does not show in the donation's phase, so this step does not use chegou() but reads the
// two checkers from the bag itself.
bool EstradaJanelas::liberacao(const QString &etiqueta, int bolsa)
{
    const int funcionario = gFuncionario;
    responde({});
    gFuncionario = 5;
    // The frame's flag and menu action tell the window which of the two checks it is doing, so
    // they are set before it is built and switched before Novo() starts the second.
    mFrame.primeira = true;
    mFrame.acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(true);
    frmBolConferencia w(nullptr, &mDb);
    preenchePrimeiraConferencia(w, etiqueta, bolsa);
    w.Salvar();
    // The second check is skipped once the first has shown a box, so the recorded message is the
    // one that stopped the first.
    if (mCaixas.isEmpty()) {
        gFuncionario = 6;
        mFrame.primeira = false;
        mFrame.acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(false);
        w.Novo();
        w.sstConferencia->setCurrentIndex(1);
        w.txtInput[6]->setText(etiqueta);
        w.txtInput[2]->setText(QString::number(bolsa));
        w.Salvar();
    }
    gFuncionario = funcionario;
    const RecordsetPtr rs = mDb.openRecordset(
        QStringLiteral("SELECT CONFERENCIA1, CONFERENCIA2 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {bolsa});
    // Both saves must have stored their own employee, 5 for the first check and 6 for the second.
    // A missing bag fails as well.
    if (mCaixas.isEmpty() && rs && !rs->Eof() && rs->value(0).toInt() == 5 && rs->value(1).toInt() == 6)
        return true;
    mFalha = QStringLiteral("liberação da bolsa %1: ").arg(bolsa) + mCaixas.join(QLatin1Char('|'));
    return false;
}

// The label from coleta() and the component code from processamento() are both kept, because
// liberacao() needs the pair.
int EstradaJanelas::bolsaLiberada(const QString &nome, const QString &documento)
{
    const int doacao = aguardandoColeta(nome, documento);
    if (doacao <= 0)
        return -1;
    const QString etiqueta = coleta(doacao);
    if (etiqueta.isEmpty())
        return -1;
    const int bolsa = processamento(doacao);
    if (bolsa <= 0 || !sorologiaConferida(doacao) || !sorologiaEnviada(doacao) || !liberacao(etiqueta, bolsa))
        return -1;
    return bolsa;
}
