/*
 * Walks one blood donation through the application's own windows, reception to stock view, and
 * records how long each step takes. Processo prepares what the windows find in the process: unit,
 * user, employee, rights, frame and a local server with scripted replies. It must be alive while
 * Estrada::donor() runs, since the release step casts the current frame to FakeFrame.
 * Estrada::abre() opens the workstation's databases, and donor() then hands codes read from one
 * stage to the next: donation, label, bag. Message boxes tie the steps together: answers are
 * queued in mRespostas, texts gather in mCaixas, and after a step those texts, the donation's
 * phase or the window's result decide whether the walk goes on.
 */
#include "bench/EstradaDeBench.h"

#include "donation/frmDoacao.h"
#include "donation/frmTriagem.h"
#include "movements/frmBolInutilizacao.h"
#include "production/frmColeta.h"
#include "production/frmProcessamento.h"
#include "release/Sorologia.h"
#include "release/clsBolsa.h"
#include "release/frmBolConferencia.h"
#include "release/frmEstoque.h"
#include "release/frmSorResultado.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Conexao.h"
#include "session/ConflitoGravacao.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/FakeShtServer.h"
#include "tests/support/ServidorFirebird.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>

using TestEnv::FakeShtServer;

namespace EstradaDeBench {

namespace {

using BancosDeBench::cpuUs;

// Registers and people, the same on both databases; codes clear of what
// zelbo_gendata writes. Re-running on the same database changes nothing.
const QStringList cadastros = {
    "UPDATE OR INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (3, 'CURITIBA', 16, "
    "4106902, 'Ativo') MATCHING (CODIGO)",
    "UPDATE OR INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (1, 'PROFESSOR') MATCHING (CODIGO)",
    "UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, NUMERO) VALUES (5, 'ANA', 'Ativo', 5) MATCHING (CODIGO)",
    "UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, NUMERO) VALUES (6, 'BIA', 'Ativo', 6) MATCHING (CODIGO)",
    "UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, NUMERO) VALUES (7, 'CIDA', 'Ativo', 7) MATCHING (CODIGO)",
    "UPDATE OR INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (1, 1, 'Saude geral', "
    "'Ativo') MATCHING (CODIGO)",
    "UPDATE OR INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, RESPOSTA_REJEICAO, "
    "CAUSA_REJEICAO, SITUACAO) VALUES (1, 1, 1, 'Esteve gripado?', 'Sim', 8, 'Ativo') MATCHING (CODIGO)",
    "UPDATE OR INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, "
    "FABRICANTE_DATA, VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Dupla', 'FAB1', 'FABRICA', "
    "'L1', '2020-01-01', '2090-01-01', 'CPDA-1', 63) MATCHING (CODIGO)",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT='01' WHERE CODIGO=21",
    "UPDATE OR INSERT INTO COMPATIBILIDADE_CS (CODIGO, COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, "
    "TIPO_SANGUINEO_DOADOR) VALUES (1, 2, 21, 21) MATCHING (CODIGO)",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW=CODIGO WHERE CODIGO IN (2, 3)",
    "UPDATE OR INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'VENCIDA', '07') "
    "MATCHING (CODIGO)",
    "UPDATE AGENCIA SET CODIGO_SHT='0001' WHERE CODIGO=1",
    "UPDATE CONFIGURACAO SET RAZAO_SOCIAL='HEMOCENTRO ZELBO LTDA.', ENDERECO='RUA XV, 100', CIDADE=3, "
    "NR_IMUNOLAB='12345', NR_ETIQ_COLETA=4 WHERE SISTEMA=1",
};
/** The codes of the road's recipients, apart from any a site or the
 *  generated data gives out. */
constexpr int kPrimeiroReceptor = 2000001;
// Both ends are inclusive, which gives 999,999 codes. novosReceptores() looks for the greatest
// code only between them, so recipients numbered elsewhere never shift the sequence.
constexpr int kUltimoReceptor = 2999999;

/** Enter pressed on a box, as the user ends a field. */
void enter(QWidget *w)
{
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and the box has handled both by the time this function returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

// donor() picks its steps by position, 0 to 21, and the text is the key of the maps in Tempos.
// Inserting or moving an entry means renumbering the uses in donor(); otherwise times land under
// the wrong name.
const QStringList passos = {
    QStringLiteral("recepção: abre"),
    QStringLiteral("recepção: salva"),
    QStringLiteral("triagem: carrega"),
    QStringLiteral("triagem: salva"),
    QStringLiteral("coleta: carrega"),
    QStringLiteral("coleta: hematócrito"),
    QStringLiteral("coleta: etiqueta"),
    QStringLiteral("coleta: salva"),
    QStringLiteral("processamento: carrega"),
    QStringLiteral("processamento: 3 gravações"),
    QStringLiteral("processamento: fecha"),
    QStringLiteral("sorologia: carrega"),
    QStringLiteral("sorologia: tipagem"),
    QStringLiteral("sorologia: conferência"),
    QStringLiteral("sorologia: envio"),
    QStringLiteral("liberação: 1ª conferência"),
    QStringLiteral("liberação: 2ª conferência"),
    QStringLiteral("transfusão: bolsa"),
    QStringLiteral("transfusão: salva"),
    QStringLiteral("inutilização: salva"),
    QStringLiteral("consulta de bolsa"),
    QStringLiteral("estoque: carrega"),
};

// Sets process-wide state, so it has to run before the first window is built. The employee set
// here is only the starting one: donor() switches it where a second or third person must act, and
// goes back to 5 afterwards.
Processo::Processo(const QString &pdf)
{
    gUnidade = 1;
    gUsuario = 2;
    gFuncionario = 5;
    EstradaJanelas::direitos();
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = pdf;
    // Nobody is there to close a modal dialog, so one that really ran would stop the walk. The
    // empty functions make each of these windows carry on at once.
    frmDoacao::exibeModal = [](QDialog &) {};
    frmTriagem::exibeModal = [](QDialog &) {};
    frmColeta::exibeModal = [](QDialog &) {};

    // Replies are registered by path: one for the token and one for each kind of record sent. A
    // window that starts calling another path needs its reply scripted here too.
    mSht = std::make_unique<FakeShtServer>();
    mSht->script("/centralautenticacao/api/v1/token/jwt",
                 FakeShtServer::json(R"({"access_token":"eyTOKEN.abc.123","expires_in":300})"));
    mSht->script("/sesa/shtnovo/doacao/v2/dados", FakeShtServer::json(R"({"codDoador":"D1","codDoacao":"99"})"));
    mSht->script("/sesa/shtnovo/destino/v2/dados", FakeShtServer::json(R"({"codReceptor":"","codDestino":"D1"})"));
    mSht->script("/sesa/shtnovo/producao/v2/dados", FakeShtServer::json(R"({"codProducao":["P7"]})"));
}

// Defined here and not in the header because the header only forward-declares FakeFrame and
// FakeShtServer, and unique_ptr needs the complete types to delete them. The rights are dropped
// first, then the members go in reverse order: server, then frame.
Processo::~Processo()
{
    gPermissao.reset();
}

bool novosReceptores(DbConnection &db, int quantos, int *primeiro, QString *erro)
{
    // MAX over no rows gives null, and the numbering then starts at the first code. With 2000005
    // as the greatest and quantos 3, primeiro becomes 2000006 and the rows made are 2000006 to
    // 2000008.
    const QVariant maior = db.scalar(QStringLiteral("SELECT MAX(CODIGO) FROM RECEPTOR WHERE CODIGO BETWEEN ? AND ?"),
                                     {kPrimeiroReceptor, kUltimoReceptor});
    *primeiro = maior.isNull() ? kPrimeiroReceptor : maior.toInt() + 1;
    // Tests the last code of the whole block before anything is inserted. With primeiro 2999998
    // and quantos 3 the last would be 3000000, so the call is refused and no row is written.
    if (*primeiro + quantos - 1 > kUltimoReceptor) {
        *erro = QStringLiteral("RECEPTOR: the road's codes are used up");
        return false;
    }
    // Codes no recipient ever held: the movements' foreign key on RECEPTOR
    // leaves them with no history to read.
    for (int i = 0; i < quantos; ++i) {
        // The code is also part of the name, so a recipient seen in a window can be traced back to
        // its row. Blood type 21 is the one the compatibility register pairs with itself for
        // component 2.
        if (!db.Execute(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO, SEXO, NASCIMENTO) "
                                       "VALUES (?, ?, 21, 'Feminino', '1980-01-01')"),
                        {*primeiro + i, QStringLiteral("RECEPTOR ESTRADA %1").arg(*primeiro + i)})) {
            *erro = QStringLiteral("RECEPTOR: ") + db.lastError();
            return false;
        }
    }
    return true;
}

// Keeps a reference to sht, which must outlive this object because abre() asks it for its address.
// A receptor of 0 is kept as a mark that donor() still has to make one.
Estrada::Estrada(const QString &pasta, FakeShtServer &sht, const QString &servidor, int estacao, int receptor)
    : mEstacao(pasta, servidor), mSht(sht), mNumeroEstacao(estacao), mReceptor(receptor)
{
}

// Closing here also takes the box hook away while mCaixas and mRespostas still exist; the hook was
// given their addresses.
Estrada::~Estrada()
{
    fecha();
}

// Returns the first column of the first row, or an invalid QVariant if the query fails or finds
// nothing. Callers rely on that turning into 0 or an empty text, which their checks then treat as
// a failure.
QVariant Estrada::valor(const QString &sql, const QVariantList &params)
{
    const RecordsetPtr rs = db().openRecordset(sql, params);
    return rs && !rs->Eof() ? rs->value(0) : QVariant();
}

// Reads the phase from the database and not from the window, so a match shows that the save was
// really written.
QString Estrada::fase(int doacao)
{
    return valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {doacao}).toString();
}

// Starts a step with a clean slate: boxes noted so far are forgotten and the given answers replace
// what was left in the queue. Read mCaixas before calling this if its texts are still needed.
void Estrada::responde(QList<QMessageBox::StandardButton> respostas)
{
    mCaixas.clear();
    mRespostas = respostas;
}

// For steps that should pass in silence: a single box of whatever kind counts as failure. The
// reason joins the step's name and the texts, as in "coleta: salva: text one|text two".
bool Estrada::semCaixas(const QString &passo, QString *erro)
{
    if (mCaixas.isEmpty())
        return true;
    *erro = passo + QStringLiteral(": ") + mCaixas.join(QLatin1Char('|'));
    return false;
}

// Recognises a lost race by the text of the boxes: two messages compared whole, plus any text
// holding the phrase below. If the application rewords that phrase, such a box stops being retried
// and ends the walk as an ordinary failure.
bool Estrada::perdeuCorrida() const
{
    return std::any_of(mCaixas.cbegin(), mCaixas.cend(), [](const QString &c) {
        return c == ConflitoGravacao::alterado() || c == ConflitoGravacao::duplicado()
               || c.contains(QStringLiteral("outra estação"));
    });
}

bool Estrada::abre(QString *erro, bool cadastra)
{
    // Comes before the opening, so that boxes raised while the databases open are already noted
    // here instead of waiting for a user.
    ativa();
    const bool aberta = mEstacao.abre([this](const QString &ini) {
        // The settings for both suffixes, production and test, point to the same local server, so
        // whichever environment the windows select, their requests stay on this machine.
        for (const QString &sufixo : {IniKeys::Prod, IniKeys::Test}) {
            IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtClientId + sufixo,
                              QStringLiteral("0123456789abcdef0123456789abcdef"));
            IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtClientSecret + sufixo, QStringLiteral("Se5r3tPr"));
            IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtAuthBase + sufixo, mSht.baseUrl());
            IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtApiBase + sufixo, mSht.baseUrl());
        }
        IniFile::setValue(ini, IniKeys::SHT, IniKeys::CodigoBancoSHT, QStringLiteral("42"));
        IniFile::setValue(ini, IniKeys::SHT, IniKeys::CodigoAgenciaSHT, QStringLiteral("4242"));
        IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtTimeout, QStringLiteral("5"));
    });
    if (!aberta) {
        *erro = QStringLiteral("the main database of %1 did not open").arg(mEstacao.pasta());
        return false;
    }
    // Everything below writes rows shared by all workstations of the database: registers, label
    // range, and the user in the security database. A workstation opened without cadastra depends
    // on another having written them.
    if (!cadastra)
        return true;
    // Runs in list order and stops at the first failure, with the statement itself in erro. Keep
    // rows that others refer to ahead of them, as the question group is ahead of its question.
    for (const QString &sql : cadastros) {
        if (!db().Execute(sql)) {
            *erro = sql + QStringLiteral(": ") + db().lastError();
            return false;
        }
    }
    // This year's label range, the state system's grant.
    const qint64 ano = QDate::currentDate().year();
    // For 2025 the range is 2025000001 to 2025999999. The row is matched on code 1, so a run in a
    // later year replaces the old range instead of adding a second one.
    if (!db().Execute(QStringLiteral("UPDATE OR INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, "
                                     "NUMERO_FINAL, SITUACAO) VALUES (1, 'ESTRADA', CURRENT_DATE, ?, ?, 'Ativo') "
                                     "MATCHING (CODIGO)"),
                      {ano * 1000000 + 1, ano * 1000000 + 999999})) {
        *erro = QStringLiteral("ETIQUETA: ") + db().lastError();
        return false;
    }
    // Employee 5 may be responsible for a transfusion: its user may add them.
    Conexao seguranca;
    // The security database is reached through a connection of its own, set up from the Zelbo.ini
    // in the workstation's temporary folder.
    seguranca.parSist().setPathConf(mEstacao.temporaria());
    seguranca.parSist().setArqConf(QStringLiteral("Zelbo.ini"));
    // The || chain stops at the first failure: the permission is written only once user 50 exists,
    // and lastError() then belongs to the statement that failed.
    if (!seguranca.Abrir(QStringLiteral("Security"))
        || !seguranca.Ativa()->Execute(QStringLiteral("UPDATE OR INSERT INTO USUARIO (CODIGO, LOGIN, NOME, "
                                                      "FUNCIONARIO, SITUACAO) VALUES (50, 'resp', 'RESP', 5, "
                                                      "'Ativo') MATCHING (CODIGO)"))
        || !seguranca.Ativa()->Execute(QStringLiteral("UPDATE OR INSERT INTO PERMISSAO (MODULO, USUARIO, INCLUIR) "
                                                      "VALUES (43, 50, 1) MATCHING (MODULO, USUARIO)"))) {
        *erro = QStringLiteral("security database: ") + seguranca.Ativa()->lastError();
        return false;
    }
    seguranca.Fechar();
    // Called again after the second connection was used, so that the caller gets this workstation
    // back as the current one.
    ativa();
    return true;
}

// The box hook goes along with the run state: it fills this object's lists. When several Estrada
// objects share a process, call this before driving one of them, or its boxes end up in another's
// lists.
void Estrada::ativa()
{
    mEstacao.ativa();
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
}

void Estrada::fecha()
{
    // The hook is removed only if this workstation is the current one; otherwise it belongs to
    // another Estrada that is still in use. The test comes before the closing because it asks
    // about the state the closing ends.
    if (mEstacao.atual())
        Mensagens::setHook({});
    mEstacao.fecha();
}

// Starting mDesde does double duty: it is the clock for the statements, and its being valid makes
// donor() print a heading for each step.
void Estrada::listaSql(int ms)
{
    mDesde.start();
    QObject::connect(&db(), &DbConnection::ExecuteComplete, &db(), [this, ms](bool, const QString &sql) {
        // Measures from the end of the previous statement, or from the start of the step, so the
        // figure includes the program's own work in between. With ms 5, a gap of 7300 µs is
        // printed as 7.30 ms and one of 4900 µs is not; ms 0 lists every statement.
        const qint64 t = mDesde.nsecsElapsed() / 1000;
        mDesde.restart();
        if (t >= ms * 1000)
            std::printf("  %8.2f ms  %s\n", t / 1000.0, qPrintable(sql.simplified()));
    });
}

// Returns at the first step that fails, with the times of the finished steps already added to
// tempos. Each stage's window lives in its own block, so it is destroyed before the next stage
// opens. Filling in fields mostly happens between the timed calls, so that typing by the bench is
// not counted.
bool Estrada::donor(int n, Tempos *tempos, QString *erro)
{
    // Made on the first donor, the untimed warm-up, so that a road opened
    // only to write the registers makes none.
    if (mReceptor == 0 && !novosReceptores(db(), 1, &mReceptor, erro))
        return false;
    QElapsedTimer relogio;
    // Runs one step under both clocks. The step is passed as a function because it may have to run
    // more than once, so what it does must bear repeating.
    auto mede = [&](const QString &passo, auto &&fazer) {
        const qint64 cpu = cpuUs();
        relogio.start();
        if (mDesde.isValid()) {
            // The statements listed next are the step's.
            std::printf("  -- %s\n", qPrintable(passo));
            std::fflush(stdout);
            mDesde.restart();
        }
        // Copied before the step runs, because the boxes work on mRespostas itself and a repeat
        // needs the same answers again.
        const QList<QMessageBox::StandardButton> respostas = mRespostas;
        fazer();
        // A save another workstation won is saved again, as its user would,
        // and counted; the time includes the attempts.
        for (int vez = 0; vez < 5 && perdeuCorrida(); ++vez) {
            // At most five repeats, six attempts in all. A save that loses twice and then succeeds
            // counts 2 refusals and the time of three attempts. If the last attempt loses too, its
            // box stays in mCaixas for the caller's check.
            ++tempos->recusas[passo];
            // Also empties mCaixas; without that the old conflict text would still be there and
            // the loop would repeat a step that had succeeded.
            responde(respostas);
            fazer();
        }
        // Adds to what is there, so one Tempos passed for several donors holds totals and not
        // averages. Nanoseconds are divided down to µs to match cpuUs().
        tempos->parede[passo] += relogio.nsecsElapsed() / 1000;
        tempos->cpu[passo] += cpuUs() - cpu;
    };
    responde({});

    // Reception: a new donor and the donation.
    int doacao = -1;
    {
        // Declared outside the timed call so that building the window is measured while the window
        // itself survives for the typing and the save.
        std::unique_ptr<frmDoacao> w;
        mede(passos[0], [&] {
            w = std::make_unique<frmDoacao>();
            w->AtualizaDados(-1, -1, QString());
        });
        // Gives each donor its own name and number. For workstation 2, n = 3 and a clock of
        // 1700012345 s, the name is "CARLOS ESTRADA D 2" and the number is 200000000 + 7100000 +
        // 123450 + 3 = 207223453. The workstation's term is far larger than the rest, so numbers
        // from two workstations do not meet.
        EstradaJanelas::digitaDoador(
            *w,
            QStringLiteral("CARLOS ESTRADA ") + QChar(u'A' + n % 26)
                + (mNumeroEstacao > 0 ? QStringLiteral(" %1").arg(mNumeroEstacao) : QString()),
            QString::number(qint64(mNumeroEstacao) * 100000000 + 7100000
                            + QDateTime::currentSecsSinceEpoch() % 100000 * 10 + n));
        mede(passos[1], [&] { w->Salvar(); });
        if (!semCaixas(passos[1], erro))
            return false;
        // The code given by the save is what every later stage loads by; zero or less means no
        // donation was written.
        doacao = w->Codigo();
        if (doacao <= 0 || fase(doacao) != QStringLiteral("Aguardando Entrevista")) {
            *erro = QStringLiteral("reception: no donation saved");
            return false;
        }
    }

    // Screening: accepted at the interview.
    {
        std::unique_ptr<frmTriagem> w;
        mede(passos[2], [&] {
            w = std::make_unique<frmTriagem>();
            w->CarregaDados(doacao);
        });
        EstradaJanelas::preencheTriagem(*w, QStringLiteral("Dupla"));
        mede(passos[3], [&] { w->Salvar(); });
        if (!semCaixas(passos[3], erro))
            return false;
        if (fase(doacao) != QStringLiteral("Aguardando Hematócrito")) {
            *erro = QStringLiteral("screening: phase ") + fase(doacao);
            return false;
        }
    }

    // Collection: hematocrit, bag and a label drawn from the range.
    QString etiqueta;
    {
        std::unique_ptr<frmColeta> w;
        mede(passos[4], [&] {
            w = std::make_unique<frmColeta>();
            w->CarregaDados(doacao);
        });
        w->txtHematocrito->setText(QStringLiteral("44"));
        // The same window is saved twice. This first save covers the hematocrit alone, and the bag
        // and label are filled in only after it.
        mede(passos[5], [&] { w->Salvar(); });
        if (!semCaixas(passos[5], erro))
            return false;
        EstradaJanelas::preencheColeta(*w);
        // Emptied after the helper has filled the form, so that the label read below is the one
        // the button produced. The release checks type this same label later.
        w->txtCampo[1]->clear();
        mede(passos[6], [&] { w->cmdGerarEtiqueta->click(); });
        if (!semCaixas(passos[6], erro))
            return false;
        etiqueta = w->txtCampo[1]->text();
        mede(passos[7], [&] { w->Salvar(); });
        if (!semCaixas(passos[7], erro))
            return false;
        if (fase(doacao) != QStringLiteral("Aguardando Processamento")) {
            *erro = QStringLiteral("collection: phase ") + fase(doacao);
            return false;
        }
    }

    // Processing: times and staff, the whole blood, the components; closed.
    int bolsa = 0;
    {
        std::unique_ptr<frmProcessamento> w;
        bool carregou = false;
        mede(passos[8], [&] {
            w = std::make_unique<frmProcessamento>(nullptr, &db());
            carregou = w->CarregaDados(doacao);
        });
        w->txtHoraInicio->setText(QStringLiteral("08:00"));
        w->txtHoraTermino->setText(QStringLiteral("08:20"));
        w->txtHomogeneizador->setText(QStringLiteral("3"));
        w->dcbFunResColeta[0]->setBoundText(5);
        w->dcbFunResColeta[1]->setBoundText(6);
        // Starts from the result of the load, so a donation that did not load skips all three
        // saves and is reported by the check below. Each save likewise runs only if the one before
        // it succeeded.
        bool gravou = carregou;
        mede(passos[9], [&] {
            gravou = gravou && w->Grava();
            w->txtCampo[0]->setText(QStringLiteral("450"));
            // setText sends no key events, so Enter is pressed to end the field as a user would
            // before saving.
            enter(w->txtCampo[0]);
            gravou = gravou && w->Grava();
            w->txtCampo[1]->setText(QStringLiteral("300"));
            w->dcbPlasmaTipo->setBoundText(QStringLiteral("PFC"));
            w->txtCampo[2]->setText(QStringLiteral("250"));
            enter(w->txtCampo[2]);
            gravou = gravou && w->Grava();
        });
        if (!gravou) {
            *erro = QStringLiteral("processing: ") + mCaixas.join(QLatin1Char('|'));
            return false;
        }
        // Component 2 is the red cells, the bag that is released, transfused and looked up further
        // on. A missing row gives 0, which the check after the closing catches.
        bolsa = valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND COMPONENTE_SANGUINEO=2"),
                      {doacao})
                    .toInt();
        responde({QMessageBox::Yes});
        mede(passos[10], [&] { w->cmdConferir->click(); });
        // Drops the confirmation just answered, so that the next silent step does not take it for
        // a failure. Whether the closing worked is therefore judged by the phase and not by the
        // boxes.
        responde({});
        if (bolsa <= 0 || fase(doacao) != QStringLiteral("Aguardando Sorologia")) {
            *erro = QStringLiteral("processing: phase ") + fase(doacao);
            return false;
        }
    }

    // Serology: typed by one employee, conferred by another, sent by a third.
    {
        gFuncionario = 5;
        std::unique_ptr<frmSorResultado> w;
        mede(passos[11], [&] {
            w = std::make_unique<frmSorResultado>();
            w->CarregaDoacao(doacao);
        });
        w->dcbGrupoSanguineo->setBoundText(21);
        mede(passos[12], [&] { w->Salvar(); });
        if (!semCaixas(passos[12], erro))
            return false;
    }
    {
        // The employee changes before the window is built. Here and in the sending step the window
        // is built and loaded inside the timed call, so these times include the loading, and a
        // repeat begins with freshly read data.
        gFuncionario = 6;
        mede(passos[13], [&] {
            frmSorResultado w;
            w.CarregaDoacao(doacao);
            w.cmdConferir->click();
        });
        if (!semCaixas(passos[13], erro))
            return false;
    }
    {
        gFuncionario = 7;
        responde({QMessageBox::Yes});
        mede(passos[14], [&] {
            frmSorResultado w;
            w.CarregaDoacao(doacao);
            w.cmdReConferir->click();
        });
        gFuncionario = 5;
        responde({});
        // The sending step raises a confirmation, so semCaixas() cannot judge it; the closed phase
        // in the database does.
        if (fase(doacao) != Sorologia::Encerrada) {
            *erro = QStringLiteral("serology: phase ") + fase(doacao);
            return false;
        }
    }

    // Release: the first check by one employee, the second by another.
    {
        // The cast is unchecked and holds because Processo installs a FakeFrame. The flag and the
        // menu action are changed together, on for the first check and off for the second.
        auto *frame = static_cast<FakeFrame *>(FrameServices::instance());
        frame->primeira = true;
        frame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(true);
        frmBolConferencia w(nullptr, &db());
        w.txtInput[0]->setText(etiqueta);
        w.txtInput[1]->setText(QString::number(bolsa));
        // Manufacturer code and lot are those of the bag register written by abre(); change them
        // there and here together.
        w.txtInput[9]->setText(QStringLiteral("FAB1"));
        w.txtInput[3]->setText(QStringLiteral("L1"));
        w.txtInput[4]->setText(QStringLiteral("S1"));
        mede(passos[15], [&] { w.Salvar(); });
        if (!semCaixas(passos[15], erro))
            return false;
        gFuncionario = 6;
        frame->primeira = false;
        frame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(false);
        // One window serves both checks. The second uses the other tab and its own boxes: 6 for
        // the label and 2 for the bag, where the first used 0 and 1.
        w.Novo();
        w.sstConferencia->setCurrentIndex(1);
        w.txtInput[6]->setText(etiqueta);
        w.txtInput[2]->setText(QString::number(bolsa));
        mede(passos[16], [&] { w.Salvar(); });
        // Put back before the boxes are tested, so that the early return also leaves employee 5 in
        // place.
        gFuncionario = 5;
        if (!semCaixas(passos[16], erro))
            return false;
    }

    // Transfusion of the red cells to an A+ recipient.
    {
        auto w = std::make_unique<frmTraBolsa>();
        w->show();
        // Every donor walked by this object uses the same recipient, so that recipient's history
        // grows by one transfusion per donor.
        EstradaJanelas::preencheReceptor(*w, mReceptor);
        bool entrou = false;
        mede(passos[17], [&] { entrou = EstradaJanelas::entraBolsa(*w, bolsa); });
        if (!entrou) {
            *erro = QStringLiteral("transfusion: bag not entered: ") + mCaixas.join(QLatin1Char('|'));
            return false;
        }
        responde({QMessageBox::Yes});
        bool salvou = false;
        mede(passos[18], [&] { salvou = w->salva(); });
        responde({});
        if (!salvou) {
            *erro = QStringLiteral("transfusion: not saved: ") + mCaixas.join(QLatin1Char('|'));
            return false;
        }
    }

    // Discard: the plasma of the same donation.
    const int plasma =
        valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND COMPONENTE_SANGUINEO=3"), {doacao})
            .toInt();
    {
        frmBolInutilizacao w;
        EstradaJanelas::preencheInutilizacao(w, plasma);
        // Two answers are queued, one for each confirmation the save may ask. Success is read from
        // the movement's code and not from the boxes, which are cleared first.
        responde({QMessageBox::Yes, QMessageBox::Yes});
        mede(passos[19], [&] { w.Salvar(); });
        responde({});
        if (w.movimento() <= 0) {
            *erro = QStringLiteral("discard: not saved: ") + mCaixas.join(QLatin1Char('|'));
            return false;
        }
    }

    // The bag looked up (transfused), then the stock view.
    bool achou = false;
    quint8 situacao = 0;
    mede(passos[20], [&] {
        clsBolsa b(&db());
        achou = b.MatchConsulta(QString::number(bolsa));
        situacao = b.Situacao();
    });
    // Finding the bag is not enough: its status must be transfused, which confirms through a fresh
    // read that the transfusion step reached the stock.
    if (!achou || situacao != TRANSFUNDIDA) {
        *erro = QStringLiteral("bag lookup: status %1").arg(situacao);
        return false;
    }
    // The window is created, filled and destroyed inside the step, so all three are in the time.
    // Nothing is checked afterwards; this step is only measured.
    mede(passos[21], [&] {
        frmEstoque w(nullptr, &db());
        w.AtualizaEstoque();
    });
    return true;
}

// Tells a server that is not installed apart from one that fails to start, each with its own
// message on stderr. The caller owns the server object and has to keep it for as long as the
// databases are used.
bool iniciaServidor(TestEnv::ServidorFirebird &servidor)
{
    if (!TestEnv::ServidorFirebird::disponivel()) {
        std::fprintf(stderr, "no Firebird server installed (package firebird3.0-server)\n");
        return false;
    }
    QString erro;
    if (!servidor.iniciar(&erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return false;
    }
    return true;
}

} // namespace EstradaDeBench
