#include "app/MainMod.h"
#include "app/frmAgradecimento.h"
#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "admin/frmConGerais.h"
#include "admin/frmSenha.h"
#include "donation/frmDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "donation/frmTriagem.h"
#include "movements/frmBolInutilizacao.h"
#include "production/frmColeta.h"
#include "production/frmEtiColeta.h"
#include "production/frmProcessamento.h"
#include "registers/RegisterWindow.h"
#include "release/SituacaoBolsa.h"
#include "release/clsBolsa.h"
#include "release/frmBolConferencia.h"
#include "release/frmSorResultado.h"
#include "reports/PeriodoDatas.h"
#include "reports/frmLivro2.h"
#include "transfusion/EnvioSHTTransfusao.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/DataCombo.h"
#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "controls/frmSearch.h"
#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/report/Report.h"
#include "session/Conexao.h"
#include "session/Funcoes.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/FakeShtServer.h"
#include "tests/support/Piloto.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/CaminhoPelaMoldura.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

using CaminhoPelaMoldura::Digita;
using CaminhoPelaMoldura::entra;
using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

/** The README's text, its section "Site set-up" and that section's
 *  checklist: the numbered items, each one line of words. */
struct Leiame
{
    QString texto;
    QString secao;
    QStringList itens;

    bool le()
    {
        QFile arquivo(TestEnv::sourceDir() + QStringLiteral("/README.md"));
        if (!arquivo.open(QIODevice::ReadOnly))
            return false;
        texto = QString::fromUtf8(arquivo.readAll());
        const qsizetype inicio = texto.indexOf(QStringLiteral("\n## Site set-up\n"));
        if (inicio < 0)
            return false;
        const qsizetype fim = texto.indexOf(QStringLiteral("\n## "), inicio + 1);
        secao = texto.mid(inicio, fim < 0 ? -1 : fim - inicio);
        // The first numbered list of the section: an item runs on through
        // its indented lines.
        const QStringList linhas = secao.split(QLatin1Char('\n'));
        static const QRegularExpression numero(QStringLiteral("^(\\d+)\\. (.*)$"));
        bool dentro = false;
        for (const QString &linha : linhas) {
            const QRegularExpressionMatch m = numero.match(linha);
            if (m.hasMatch() && m.captured(1).toInt() == itens.size() + 1) {
                itens << m.captured(2);
                dentro = true;
            } else if (dentro && (linha.startsWith(QLatin1Char(' ')) || linha.isEmpty())) {
                itens.last() += QLatin1Char(' ') + linha.trimmed();
            } else if (dentro) {
                break;
            }
        }
        for (QString &item : itens)
            item = item.simplified();
        return !itens.isEmpty();
    }
};

/** What the box offers, for a failure's message. */
QString oferta(QComboBox *caixa, const QString &texto)
{
    if (!caixa)
        return QStringLiteral("no such box");
    QStringList oferecidos;
    for (int i = 0; i < caixa->count() && i < 30; ++i)
        oferecidos << caixa->itemText(i);
    return QStringLiteral("%1: \"%2\" is not offered%3 (%4)")
        .arg(caixa->objectName(), texto, caixa->isEnabled() ? QString() : QStringLiteral(", the box is off"),
             oferecidos.join(QStringLiteral(" | ")));
}

} // namespace

/** The entry shown as texto chosen in the box, as a user's click does. */
#define ESCOLHE(caixa, texto) QVERIFY2(escolhe((caixa), (texto)), qPrintable(oferta((caixa), (texto))))

/** A new site's first day, as the README's site set-up tells it: on the
 *  databases db/create made (not the demo's) and the README's example INI,
 *  with the state system's keys pointing at the tests' fake state system,
 *  the administrator walks the checklist through the real frame, one slot
 *  per item in the README's order, then takes the site's first donor from
 *  reception to a transfused bag, a discard and the transfusion book, a
 *  second user of the site conferring the serology and making a release
 *  check. Each window is opened by its menu item; the menu paths and the
 *  captions a slot uses must be named, as the program shows them, in the
 *  README's item it walks. */
class tst_PrimeiroDia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // The checklist.
    void bancosDeDados();
    void ini();
    void unidade();
    void funcionarios();
    void usuarios();
    void profissoes();
    void cidades();
    void paises();
    void beneficiario();
    void lotesDeBolsa();
    void faixaDeEtiquetas();
    void exames();
    void tiposSanguineos();
    void componentes();
    void agencia();
    void convenios();
    void medicos();
    void motivosDeInutilizacao();
    void questionario();

    // The first donor.
    void recepcao();
    void triagem();
    void coleta();
    void processamento();
    void sorologia();
    void conferencia();
    void liberacao();
    void transfusao();
    void inutilizacao();
    void livroDeTransfusao();

private:
    /** The README checklist's item n (from 1) is the one this slot walks:
     *  every menu item the slot opens, and every caption of the boxes it
     *  fills or reads in a register, must be named in it. */
    void passo(int n);
    void aciona(const char *item);
    template <typename T> T *janela() { return mFrame ? dynamic_cast<T *>(mFrame->janelaAtiva()) : nullptr; }
    void fecha() { aciona("mnuArqFechar"); }
    void salva() { aciona("mnuArqSalvar"); }
    void trocaUsuario(const QString &usuario, const QString &senha);
    /** The control a register window shows under that caption. */
    QWidget *campo(const QString &legenda);
    void digita(const QString &legenda, const QString &texto);
    /** Types texto into the box as a user does, then leaves it with Tab
     *  when sai. */
    void digitaEm(QLineEdit *caixa, const QString &texto, bool sai = true);
    /** Arquivo > Abrir (Ctrl+O) in the register on screen: chave typed in the
     *  search, and the first row found clicked, or the first whose cells,
     *  each between '|', hold linha; whether a record was opened. */
    bool pesquisa(const QString &chave, const QString &linha = {});
    /** The entry shown as texto chosen in the box, as a click on it does. */
    static bool escolhe(QComboBox *caixa, const QString &texto);
    void escolhe(const QString &legenda, const QString &texto);
    /** The next message boxes expected, in order: each shows a text
     *  containing trecho and is answered with resposta. */
    void espera(const QString &trecho, QMessageBox::StandardButton resposta = QMessageBox::Ok);
    /** The next modal window that shows is answered by passo. */
    void esperaJanela(std::function<void(QWidget *)> passo) { mJanelas.append(std::move(passo)); }
    /** One turn of the guard over the modal windows. */
    void guarda();
    /** The boxes no step expected, and the expected ones that never came. */
    QString foraDoEsperado();
    void responde(QDialog &d);
    QString fase();
    /** What the state system received on that path, in order. */
    QList<QJsonObject> enviados(const QByteArray &caminho) const;
    QVariant valor(const QString &sql, const QVariantList &params = {});

    QTemporaryDir mDir;
    Leiame mLeiame;
    FakeShtServer mSht;
    std::unique_ptr<TestEnv::ServidorFirebird> mFirebird;
    QString mBases; ///< the databases' folder (the server's, through one)
    QPointer<frmMain> mFrame;
    Digita mDigita;

    struct Esperada
    {
        QString trecho;
        QMessageBox::StandardButton resposta;
    };
    QList<Esperada> mEsperadas;
    QStringList mInesperadas;
    /** The modal windows expected, in order: each takes the next one that
     *  shows. Any other is closed at once and counts as unexpected. */
    QList<std::function<void(QWidget *)>> mJanelas;
    QTimer mGuarda;
    QPointer<QWidget> mModal;
    int mVoltas = 0; ///< the guard's turns with mModal still open
    int mPasso = 0;
    bool mQuebrado = false;
    QStringList mCaminhos; ///< menu paths the running slot opened
    QStringList mLegendas; ///< captions of the boxes it filled or read

    // What the site registers and the donor's road share.
    QString mFuncionario2;
    /** The person who uses admin, employee 1, named by the README's command. */
    QString mAdministrador;
    /** The unit's legend of the serologies on the bag label, as the README words it. */
    const QString mSorologias = QStringLiteral("Sorologias não reagentes: HIV 1/2, HBsAg, Anti-HBc, Anti-HCV, Doença de "
                                               "Chagas, Sífilis, HTLV I/II.");
    QString mCidade;
    QString mProfissao;
    QString mSolicitacao;
    QString mReceptor;
    QString mConvenio;
    QString mMedico;
    QString mMotivo;
    QString mNomeDoador;
    int mDoacao = 0;
    QString mEtiqueta;
    int mBolsa = 0;
    int mPlasma = 0;
};

namespace {

constexpr const char *kSenhaConferente = "Conf-2026";

/** The rights the README's checklist gives the second user. */
const CaminhoPelaMoldura::Direitos kDireitosConferente[] = {
    {"Arquivo", "C"},
    {"Dados", "C"},
    {"Sorologia (Dados > Sorologia)", "CA"},
    {"Liberação (Dados > Liberação)", "C"},
    {"Liberação (Dados > Liberação > Liberação)", "CIA"},
    {"Liberação para 1ª conferência (Dados > Liberação > Liberação para 1ª conferência)", "C"},
    {"Ferramentas", "C"},
    {"Trocar de Usuário (Ferramentas > Trocar de Usuário)", "C"},
};

/** The password the site gave its server's SYSDBA: a word of its own, with
 *  the characters an INI file might take for something else. */
QString senhaDoServidor()
{
    return QStringLiteral("Hemo;cent#ro=PE 2026");
}

/** The password the site gave the desks' user: the one the workstations'
 *  INI holds. */
QString senhaDasEstacoes()
{
    return QStringLiteral("Balc;ao#1=PE");
}

QString semE(QString texto)
{
    return texto.remove(QLatin1Char('&')).trimmed();
}

} // namespace

void tst_PrimeiroDia::initTestCase()
{
    QVERIFY(mDir.isValid());
    QVERIFY2(mLeiame.le(), "README.md: no checklist in the section \"Site set-up\"");
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mDir.path());

    Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &texto,
                              QMessageBox::StandardButtons botoes) {
        if (!mEsperadas.isEmpty() && texto.contains(mEsperadas.first().trecho))
            return mEsperadas.takeFirst().resposta;
        mInesperadas << texto;
        // Nothing unexpected is agreed to.
        for (QMessageBox::StandardButton b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
            if (botoes & b)
                return b;
        return QMessageBox::NoButton;
    });
    mGuarda.setInterval(5);
    connect(&mGuarda, &QTimer::timeout, this, &tst_PrimeiroDia::guarda);
    mGuarda.start();
    PesquisaBolsaDialogo::instalar(&mDigita);
    frmDoacao::exibeModal = [this](QDialog &d) { responde(d); };
    frmTriagem::exibeModal = [this](QDialog &d) { responde(d); };
    frmColeta::exibeModal = [this](QDialog &d) { responde(d); };
    frmSorResultado::exibeModal = [this](QDialog &d) { responde(d); };
    frmTraBolsa::exibeModal = [this](QDialog &d) { responde(d); };
}

void tst_PrimeiroDia::init()
{
    // Each step stands on the ones before it.
    if (mQuebrado)
        QSKIP("an earlier step failed");
    mCaminhos.clear();
    mLegendas.clear();
}

void tst_PrimeiroDia::cleanup()
{
    const QString fora = foraDoEsperado();
    if (QTest::currentTestFailed() || !fora.isEmpty())
        mQuebrado = true;
    QVERIFY2(fora.isEmpty(), qPrintable(fora));
    if (mPasso > 0) {
        const QString item = mLeiame.itens.value(mPasso - 1);
        for (const QString &nome : mCaminhos + mLegendas)
            QVERIFY2(item.contains(nome),
                     qPrintable(QStringLiteral("README, item %1 of the site's checklist does not name %2: %3")
                                    .arg(mPasso)
                                    .arg(nome, item)));
    }
}

void tst_PrimeiroDia::cleanupTestCase()
{
    if (mFrame) {
        mFrame->setSemConfirmacao(true);
        mFrame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PesquisaBolsaDialogo::instalar(nullptr);
    for (auto *modal : {&frmDoacao::exibeModal, &frmTriagem::exibeModal, &frmColeta::exibeModal,
                        &frmSorResultado::exibeModal, &frmTraBolsa::exibeModal})
        *modal = [](QDialog &d) { d.exec(); };
    SaidaRelatorio::setHook({});
    Mensagens::setHook({});
    mGuarda.stop();
    gPermissao.reset();
    delete gConexao;
    gConexao = nullptr;
}

void tst_PrimeiroDia::passo(int n)
{
    QVERIFY2(n > mPasso || (n == mPasso && n == mLeiame.itens.size()),
             qPrintable(QStringLiteral("item %1 walked after item %2").arg(n).arg(mPasso)));
    QVERIFY2(n <= mLeiame.itens.size(),
             qPrintable(QStringLiteral("the README's checklist has %1 items, not %2")
                            .arg(mLeiame.itens.size())
                            .arg(n)));
    mPasso = n;
}

// 1. The databases, made by the README's command (on the test's own
// Firebird server when ZELBO_FIREBIRD_SERVIDOR is set), in a shell whose
// locale is C, as a server's often is.
void tst_PrimeiroDia::bancosDeDados()
{
    passo(1);
    const QString item = mLeiame.itens.value(0);
    QStringList argumentos{TestEnv::sourceDir() + QStringLiteral("/db/create")};
    mBases = mDir.path();
    if (qEnvironmentVariableIsSet("ZELBO_FIREBIRD_SERVIDOR")) {
        QVERIFY2(TestEnv::ServidorFirebird::disponivel(), "no Firebird server installed (firebird3.0-server)");
        mFirebird = std::make_unique<TestEnv::ServidorFirebird>();
        QString erro;
        QVERIFY2(mFirebird->iniciar(&erro, QStringLiteral("SYSDBA"), senhaDoServidor()), qPrintable(erro));
        mBases = mFirebird->pasta();
        argumentos << QStringLiteral("--host") << mFirebird->host() << QStringLiteral("--user")
                   << QStringLiteral("SYSDBA") << QStringLiteral("--password")
                   << senhaDoServidor() << QStringLiteral("--estacoes-user") << QStringLiteral("ZELBO_ESTACAO")
                   << QStringLiteral("--estacoes-password") << senhaDasEstacoes();
        for (const char *parte : {"--host SERVER --user SYSDBA --password",
                                  "--estacoes-user ZELBO_ESTACAO --estacoes-password", "/srv/zelbo"})
            QVERIFY2(item.contains(QLatin1String(parte)),
                     qPrintable(QLatin1String(parte) + QStringLiteral(": ") + item));
    } else {
        QVERIFY2(item.contains(QStringLiteral("' /srv/zelbo")), qPrintable(item));
    }
    QVERIFY2(item.contains(QStringLiteral("ZELBO_ADMIN_PASSWORD=")), qPrintable(item));
    // Employee 1 is the person who uses admin, as the command names him:
    // not db/create's default of the test environment.
    static const QRegularExpression nome(QStringLiteral("db/create --admin-nome '([^']+)'"));
    const QRegularExpressionMatch m = nome.match(item);
    QVERIFY2(m.hasMatch(), qPrintable(item));
    mAdministrador = m.captured(1);
    QVERIFY(mAdministrador != QStringLiteral("Administrador"));
    argumentos << QStringLiteral("--admin-nome") << mAdministrador << mBases;
    QProcess criacao;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    ambiente.insert(QStringLiteral("ZELBO_ADMIN_PASSWORD"), QString::fromLatin1(TestEnv::adminPassword));
    criacao.setProcessEnvironment(ambiente);
    criacao.setProcessChannelMode(QProcess::MergedChannels);
    criacao.start(QStringLiteral("bash"), argumentos);
    QVERIFY(criacao.waitForFinished(300000));
    const QString saida = QString::fromLocal8Bit(criacao.readAll());
    QVERIFY2(criacao.exitStatus() == QProcess::NormalExit && criacao.exitCode() == 0, qPrintable(saida));
}

// 2. The INI: the README's example, the site's folder in it, and the state
// system's keys the README names; the program starts from it and the
// administrator logs in.
void tst_PrimeiroDia::ini()
{
    passo(2);
    const qsizetype inicio = mLeiame.secao.indexOf(QStringLiteral("```ini\n"));
    const qsizetype fim = mLeiame.secao.indexOf(QStringLiteral("```"), inicio + 6);
    QVERIFY(inicio > 0 && fim > inicio);
    QString texto = mLeiame.secao.mid(inicio + 7, fim - inicio - 7);
    QVERIFY(texto.contains(QStringLiteral("=/srv/zelbo\n")));
    texto.replace(QStringLiteral("=/srv/zelbo\n"), QLatin1Char('=') + mBases + QLatin1Char('\n'));
    // One example for both: the embedded engine checks no password, so the
    // example's stays; through a server, its name and the password
    // db/create was given, as is.
    static const QRegularExpression servidor(QStringLiteral("\nServer( *)=\n"));
    static const QRegularExpression senha(QStringLiteral("\nDefaultPassword( *)=[^\n]+\n"));
    QVERIFY2(texto.contains(servidor) && texto.contains(senha), qPrintable(texto));
    static const QRegularExpression padrao(QStringLiteral("\nUserPassword *=Default\n"));
    QVERIFY2(texto.contains(padrao), qPrintable(texto));
    // The workstations connect as the desks' user step 1 made.
    static const QRegularExpression estacoes(QStringLiteral("\nUserName *=ZELBO_ESTACAO\n"));
    QVERIFY2(texto.contains(estacoes), qPrintable(texto));
    if (mFirebird) {
        for (const char *parte : {"`Server`", "`UserName`", "`UserPassword=Default`", "`DefaultPassword`"})
            QVERIFY2(mLeiame.itens.value(1).contains(QLatin1String(parte)), parte);
        texto.replace(servidor, QStringLiteral("\nServer\\1=") + mFirebird->host() + QLatin1Char('\n'));
        texto.replace(senha, QStringLiteral("\nDefaultPassword\\1=") + senhaDasEstacoes() + QLatin1Char('\n'));
    }
    const QString arquivo = mDir.filePath(QStringLiteral("Zelbo.ini"));
    TestEnv::writeFile(arquivo, texto.toUtf8());
    const QString base = mSht.baseUrl();
    const QList<std::pair<QString, QString>> sht = {
        {QStringLiteral("ClientIdProd"), QString::fromLatin1(ShtAmbiente::clientIdProd)},
        {QStringLiteral("ClientSecretProd"), QString::fromLatin1(ShtAmbiente::secretProd)},
        {QStringLiteral("AuthBaseProd"), base},
        {QStringLiteral("ApiBaseProd"), base},
        {QStringLiteral("CodigoBancoSHT"), QString::fromLatin1(ShtAmbiente::codigoBanco)},
        {QStringLiteral("CodigoAgenciaSHT"), QString::fromLatin1(ShtAmbiente::codigoAgencia)},
    };
    for (const auto &[chave, valor] : sht) {
        QVERIFY2(mLeiame.secao.contains(QLatin1Char('`') + chave + QLatin1Char('`')), qPrintable(chave));
        QVERIFY(IniFile::setValue(arquivo, IniKeys::SHT, chave, valor));
    }
    QVERIFY(IniFile::setValue(arquivo, IniKeys::SHT, IniKeys::ShtTimeout, QStringLiteral("10")));
    mSht.script(ShtAmbiente::caminhoToken(),
                FakeShtServer::json(QByteArray(R"({"access_token":")") + ShtAmbiente::token
                                    + R"(","expires_in":300})"));

    // The program starts from its folder, and the administrator logs in at
    // the unit the INI's system names (the thank-you window that follows
    // the first login is closed).
    QVariant unidade;
    esperaJanela([&unidade](QWidget *modal) {
        auto *login = qobject_cast<frmLogin *>(modal);
        QVERIFY(login);
        unidade = login->dcbUnidade->BoundText();
        entra(*login, QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
    });
    mFrame = MainMod::Inicia(mDir.path(), QStringLiteral("Zelbo"));
    gAgradecimento = false;
    QVERIFY2(mFrame, qPrintable(foraDoEsperado()));
    QVERIFY(mJanelas.isEmpty());
    QCOMPARE(unidade.toInt(), 1);
    QCOMPARE(gFuncionario, 1);
    QVERIFY(QTest::qWaitForWindowActive(mFrame));
}

// 3. The unit: its city registered, then its name, address and city in the
// unit's settings, which every printout's heading shows.
void tst_PrimeiroDia::unidade()
{
    passo(3);
    aciona("mnuDadCadCidade");
    QVERIFY(janela<RegisterWindow>());
    digita(QStringLiteral("Nome"), QStringLiteral("Recife"));
    escolhe(QStringLiteral("UF"), QStringLiteral("PERNAMBUCO"));
    escolhe(QStringLiteral("Município (Sistema SHT)"), QStringLiteral("Recife"));
    salva();
    fecha();

    aciona("mnuParConGerais");
    auto *w = janela<frmConGerais>();
    QVERIFY(w);
    const std::pair<int, const char *> campos[] = {
        {0, "Nome Fantasia do Banco de Sangue"}, {1, "Razão Social"}, {2, "Endereço"}, {3, "CEP"}, {4, "Telefone"}};
    const QStringList textos{QStringLiteral("Hemocentro do Recife"), QStringLiteral("Fundação Hemocentro do Recife"),
                             QStringLiteral("Rua Joaquim Nabuco, 171"), QStringLiteral("52011-000"),
                             QStringLiteral("81 3182-4600")};
    for (int i = 0; i < 5; ++i) {
        // The window's captions are its own labels, without buddies.
        mLegendas << QString::fromUtf8(campos[i].second);
        auto *caixa = qobject_cast<QLineEdit *>(w->txtCampo[size_t(campos[i].first)]);
        QVERIFY2(caixa, campos[i].second);
        digitaEm(caixa, textos.at(i), false);
    }
    mLegendas << QStringLiteral("Cidade");
    // The serologies the bag label names: db/create leaves them to the site.
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_BOLSA FROM CONFIGURACAO WHERE SISTEMA=1")).toString().isEmpty());
    const QString legenda = QStringLiteral("Sorologias Identificadas na Etiqueta da Bolsa");
    mLegendas << legenda;
    auto *sorologias = qobject_cast<QPlainTextEdit *>(w->txtCampo[7]);
    QVERIFY2(sorologias, qPrintable(legenda));
    sorologias->setFocus();
    // Key by key, accented letters as a Brazilian keyboard gives them.
    for (const QChar c : mSorologias) {
        if (c.unicode() < 128)
            QTest::keyClick(sorologias, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, sorologias, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // What db/create gave lies in no state: only the site's own city has one.
    w->dacCampo->completaLista();
    for (int i = 0; i < w->dacCampo->count(); ++i) {
        const QString cidade = w->dacCampo->itemText(i);
        QVERIFY2(!cidade.contains(QLatin1String(" - ")) || cidade == QStringLiteral("RECIFE - PE"), qPrintable(cidade));
    }
    ESCOLHE(w->dacCampo, QStringLiteral("RECIFE - PE"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT SOROLOGIA_BOLSA FROM CONFIGURACAO WHERE SISTEMA=1")).toString(), mSorologias);
    // The unit's phone, as every phone is stored.
    QCOMPARE(valor(QStringLiteral("SELECT TELEFONE FROM CONFIGURACAO WHERE SISTEMA=1")).toString(),
             QStringLiteral("(81)-3182-4600"));
    QCOMPARE(valor(QStringLiteral("SELECT C.NOME || ' - ' || E.SIGLA || ' / ' || F.NOME_FANTASIA || ' / ' || "
                                  "F.RAZAO_SOCIAL FROM CONFIGURACAO F JOIN CIDADE C ON C.CODIGO=F.CIDADE "
                                  "JOIN ESTADO E ON E.CODIGO=C.ESTADO WHERE F.SISTEMA=1"))
                 .toString(),
             QStringLiteral("RECIFE - PE / Hemocentro do Recife / Fundação Hemocentro do Recife"));
    fecha();
}

// 4. The site's employees, one for each person who works (employee 1 is the
// administrator's own).
void tst_PrimeiroDia::funcionarios()
{
    passo(4);
    aciona("mnuDadCadFuncionario");
    auto *w = janela<RegisterWindow>();
    QVERIFY(w);
    mFuncionario2 = QStringLiteral("José Carlos Lima");
    digita(QStringLiteral("Nome"), QStringLiteral("JOSÉ CARLOS LIMA"));
    digita(QStringLiteral("Número"), QStringLiteral("2"));
    escolhe(QStringLiteral("Situação"), QStringLiteral("Ativo"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT CODIGO || '/' || SITUACAO FROM FUNCIONARIO WHERE NOME=?"), {mFuncionario2})
                 .toString(),
             QStringLiteral("2/Ativo"));
    // The administrator's own employee, named by db/create, numbered as well.
    QVERIFY(pesquisa(mAdministrador));
    QCOMPARE(w->codigoAtual(), 1);
    digita(QStringLiteral("Número"), QStringLiteral("1"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT NUMERO FROM FUNCIONARIO WHERE CODIGO=1")).toInt(), 1);
    fecha();
}

// 5. A user for each employee, with the rights of what he does.
void tst_PrimeiroDia::usuarios()
{
    passo(5);
    aciona("mnuFerManSenha");
    auto *w = janela<frmSenha>();
    QVERIFY(w);
    aciona("mnuArqNovo");
    ESCOLHE(w->DCFuncionario, mFuncionario2);
    QCOMPARE(w->txtCampo[3]->text(), mFuncionario2);
    w->txtCampo[4]->setText(QStringLiteral("jose"));
    for (const auto &d : kDireitosConferente) {
        const QString rotulo = QString::fromUtf8(d.modulo);
        QVERIFY2(mLeiame.itens.value(4).contains(rotulo.section(QStringLiteral(" ("), 0, 0)), qPrintable(rotulo));
    }
    QStringList esperados;
    CaminhoPelaMoldura::marcaDireitos(*w, kDireitosConferente, &esperados);
    if (QTest::currentTestFailed())
        return;
    const QString senha = QString::fromLatin1(kSenhaConferente);
    esperaJanela(Piloto::senha(senha, senha));
    espera(QStringLiteral("Dados gravados com sucesso!"));
    salva();
    // What he holds is what the README ticks, nothing more, as the second
    // employee.
    DbConnection seguranca;
    const QString kq = mBases + QStringLiteral("/Kq.fdb");
    DbConnectParams banco = TestEnv::embedded(kq);
    if (mFirebird) {
        banco = mFirebird->conexao(kq);
        banco.password = senhaDoServidor();
    }
    QVERIFY(seguranca.open(banco));
    QCOMPARE(CaminhoPelaMoldura::direitosGravados(seguranca, QStringLiteral("jose")), esperados);
    QCOMPARE(seguranca.scalar(QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE LOGIN='jose'")).toInt(), 2);
    seguranca.close();
    fecha();
}

// 6. Professions: the donor's is one of the register's.
void tst_PrimeiroDia::profissoes()
{
    passo(6);
    aciona("mnuDadCadProfissao");
    QVERIFY(janela<RegisterWindow>());
    mProfissao = QStringLiteral("Professora");
    digita(QStringLiteral("Nome"), mProfissao);
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PROFISSAO WHERE NOME=?"), {mProfissao}).toInt(), 1);
    fecha();
}

// 7. Cities: the donor's city and birthplace, each with its municipality of
// the state system.
void tst_PrimeiroDia::cidades()
{
    passo(7);
    aciona("mnuDadCadCidade");
    QVERIFY(janela<RegisterWindow>());
    mCidade = QStringLiteral("JABOATAO DOS GUARARAPES");
    digita(QStringLiteral("Nome"), QStringLiteral("Jaboatão dos Guararapes"));
    escolhe(QStringLiteral("UF"), QStringLiteral("PERNAMBUCO"));
    escolhe(QStringLiteral("Município (Sistema SHT)"), QStringLiteral("Jaboatão dos Guararapes"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT C.MUNICIPIO_SHT || '/' || E.SIGLA FROM CIDADE C JOIN ESTADO E ON "
                                  "E.CODIGO=C.ESTADO WHERE C.NOME=?"),
                   {mCidade})
                 .toString(),
             QStringLiteral("2607901/PE"));
    fecha();
}

// 8. Countries: db/create's BRASIL is the country of origin of a Brazilian.
void tst_PrimeiroDia::paises()
{
    passo(8);
    QCOMPARE(valor(QStringLiteral("SELECT LIST(NOME) FROM PAIS")).toString(), QStringLiteral("BRASIL"));
}

// 9. The recipients: the placeholder a donation for nobody in particular
// names, and the site's patients in the register.
void tst_PrimeiroDia::beneficiario()
{
    passo(9);
    aciona("mnuDadCadReceptor");
    QVERIFY(janela<RegisterWindow>());
    mReceptor = QStringLiteral("MARIA DAS DORES SILVA");
    digita(QStringLiteral("Nome"), QStringLiteral("Maria das Dores Silva"));
    escolhe(QStringLiteral("Sexo"), QStringLiteral("Feminino"));
    digita(QStringLiteral("Nome da Mãe"), QStringLiteral("Joana Silva"));
    digita(QStringLiteral("C.P.F. nº"), QStringLiteral("529.982.247-25"));
    escolhe(QStringLiteral("Cidade"), mCidade + QStringLiteral(" - PE"));
    auto *w = janela<RegisterWindow>();
    auto *nascimento = w->findChild<QLineEdit *>(QStringLiteral("mskNascimento"));
    QVERIFY(nascimento && nascimento->isVisible());
    nascimento->setText(QStringLiteral("12/03/1950"));
    ESCOLHE(w->findChild<DataCombo *>(QStringLiteral("dcbTipoSanguineo")), QStringLiteral("A  -  Positivo"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT TIPO_SANGUINEO FROM RECEPTOR WHERE NOME=?"), {mReceptor}).toInt(), 21);
    fecha();
    QCOMPARE(valor(QStringLiteral("SELECT NOME FROM RECEPTOR WHERE CODIGO=1")).toString(),
             QStringLiteral("SEM BENEFICIARIO ESPECIFICO"));
}

// 10. Bag lots: the maker's code and lot printed on the bags collection uses.
void tst_PrimeiroDia::lotesDeBolsa()
{
    passo(10);
    aciona("mnuParTriBolsa");
    QVERIFY(janela<RegisterWindow>());
    digita(QStringLiteral("Código do Fabricante"), QStringLiteral("7896"));
    digita(QStringLiteral("Nome do Fabricante"), QStringLiteral("JP Farma"));
    digita(QStringLiteral("Lote"), QStringLiteral("L2601A"));
    digita(QStringLiteral("Mês/Ano Fabricação"),
           QDate::currentDate().addMonths(-2).toString(QStringLiteral("MM/yyyy")));
    digita(QStringLiteral("Vencimento"), QDate::currentDate().addYears(2).toString(QStringLiteral("dd/MM/yyyy")));
    escolhe(QStringLiteral("Tipo"), QStringLiteral("Dupla"));
    digita(QStringLiteral("Anticoagulante"), QStringLiteral("CPD/SAG-M"));
    digita(QStringLiteral("Volume Anticoagulante (mL)"), QStringLiteral("63"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT TIPO FROM BOLSA WHERE FABRICANTE_CODIGO='7896' AND FABRICANTE_LOTE='L2601A'"))
                 .toString(),
             QStringLiteral("Dupla"));
    fecha();
}

// 11. The label range the state system granted, asked for by the number of
// its authorisation.
void tst_PrimeiroDia::faixaDeEtiquetas()
{
    passo(11);
    const qint64 ano = QDate::currentDate().year();
    mSht.script(ShtAmbiente::api("/numeroSus/v2/faixa"),
                FakeShtServer::json(QStringLiteral("{\"numInicial\":\"%1\",\"numFinal\":\"%2\"}")
                                        .arg(ano * 1000000 + 1)
                                        .arg(ano * 1000000 + 500)
                                        .toUtf8()));
    aciona("mnuFerEtiColeta");
    auto *w = janela<frmEtiColeta>();
    QVERIFY(w);
    mSolicitacao = QStringLiteral("4711");
    digita(QStringLiteral("Solicitação"), mSolicitacao);
    espera(QStringLiteral("Solicitação incluída com sucesso!"));
    w->cmdFaixaSUS->click();
    QCOMPARE(foraDoEsperado(), QString());
    QCOMPARE(valor(QStringLiteral("SELECT NUMERO_FINAL - NUMERO_INICIAL FROM ETIQUETA WHERE SOLICITACAO=?"),
                   {mSolicitacao})
                 .toInt(),
             499);
    fecha();
}

// 12. The exams: db/create's panel, each with its default result, which
// the antibody screen shows.
void tst_PrimeiroDia::exames()
{
    passo(12);
    aciona("mnuParSorExame");
    auto *w = janela<RegisterWindow>();
    QVERIFY(w);
    QVERIFY(pesquisa(QStringLiteral("Pesquisa de Anticorpos Irregulares")));
    QCOMPARE(w->codigoAtual(), 13);
    auto *padrao = qobject_cast<QComboBox *>(campo(QStringLiteral("Resultado Padrão")));
    QVERIFY(padrao);
    QCOMPARE(padrao->currentText(), QStringLiteral("NEG"));
    fecha();
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM EXAME WHERE SITUACAO='Ativo' AND RESULTADO_PADRAO='NEG'"))
                 .toInt(),
             9);
    // The infectious markers reject; hemoglobin S and the screen do not.
    QCOMPARE(valor(QStringLiteral("SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM EXAME WHERE "
                                  "BLOQUEIA_CARTEIRA<>0 ORDER BY CODIGO)"))
                 .toString(),
             QStringLiteral("1,2,3,4,5,6,7"));
    // db/create's serology causes leave their state code to the site; the
    // cause for anti-HCV gets it.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM CAUSA_REJEICAO WHERE GRUPO='Sorologia' AND DESCRICAO "
                                  "STARTING WITH 'Sorologia reagente/inconclusiva: ' AND TRIM(CODIGO_SHT)=''"))
                 .toInt(),
             7);
    aciona("mnuParDoaCauRejeicao");
    auto *causa = janela<RegisterWindow>();
    QVERIFY(causa);
    QVERIFY(pesquisa(QStringLiteral("Anti-HCV"), QStringLiteral("|Sorologia reagente/inconclusiva: Anti-HCV|")));
    digita(QStringLiteral("Código SHT"), QStringLiteral("31"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT CODIGO_SHT FROM CAUSA_REJEICAO WHERE DESCRICAO='Sorologia "
                                  "reagente/inconclusiva: Anti-HCV' AND GRUPO='Sorologia'"))
                 .toString(),
             QStringLiteral("31"));
    fecha();
}

// 13. The blood types' codes in the state system.
void tst_PrimeiroDia::tiposSanguineos()
{
    passo(13);
    aciona("mnuParDoaTipSanguineo");
    auto *w = janela<RegisterWindow>();
    QVERIFY(w);
    QVERIFY(pesquisa(QStringLiteral("Positivo"), QStringLiteral("|A|Positivo|")));
    QCOMPARE(w->codigoAtual(), 21);
    digita(QStringLiteral("Código"), QStringLiteral("01"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT CODIGO_SHT FROM TIPO_SANGUINEO WHERE CODIGO=21")).toString(),
             QStringLiteral("01"));
    fecha();
}

// 14. The blood components: each one's code in the state system, and the
// compatibility db/create ships, checked by the transfusion for the
// components whose "Testar Compatibilidade" is on.
void tst_PrimeiroDia::componentes()
{
    passo(14);
    aciona("mnuParProComSanguineo");
    auto *w = janela<RegisterWindow>();
    QVERIFY(w);
    const struct
    {
        const char *descricao;
        const char *codigo;
        const char *testa;
    } componentes[] = {{"CONCENTRADO DE HEMÁCIAS", "2", "Sim"}, {"PLASMA FRESCO CONGELADO", "3", "Não"}};
    for (const auto &c : componentes) {
        QVERIFY(pesquisa(QString::fromUtf8(c.descricao)));
        auto *testa = qobject_cast<QComboBox *>(campo(QStringLiteral("Testar Compatibilidade")));
        QVERIFY(testa);
        QCOMPARE(testa->currentText(), QString::fromUtf8(c.testa));
        auto *compatibilidade = w->findChild<axgrid *>(QStringLiteral("axgCompatibilidade"));
        QVERIFY(compatibilidade && compatibilidade->rows() > 8);
        digita(QStringLiteral("Código SHTWeb"), QString::fromLatin1(c.codigo));
        salva();
        QCOMPARE(valor(QStringLiteral("SELECT CODIGO_SHTW FROM COMPONENTE_SANGUINEO WHERE DESCRICAO=?"),
                       {QString::fromUtf8(c.descricao)})
                     .toString(),
                 QString::fromLatin1(c.codigo));
    }
    fecha();
}

// 15. The agency: the blood bank's own, as the transfusion lists it (its
// code in the state system, then its name).
void tst_PrimeiroDia::agencia()
{
    passo(15);
    aciona("mnuParTraAgencia");
    auto *w = janela<RegisterWindow>();
    QVERIFY(w);
    QVERIFY(pesquisa(QStringLiteral("Banco de Sangue")));
    digita(QStringLiteral("Código SHT"), QString::fromLatin1(ShtAmbiente::codigoAgencia));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT CODIGO_SHT FROM AGENCIA WHERE CODIGO=1")).toString(),
             QString::fromLatin1(ShtAmbiente::codigoAgencia));
    fecha();
}

// 16. Convênios: who pays for a transfusion.
void tst_PrimeiroDia::convenios()
{
    passo(16);
    aciona("mnuParTraConvenio");
    QVERIFY(janela<RegisterWindow>());
    mConvenio = QStringLiteral("SUS");
    escolhe(QStringLiteral("Código SHT"), QStringLiteral("1 - SUS"));
    digita(QStringLiteral("Descrição"), mConvenio);
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM CONVENIO WHERE DESCRICAO=?"), {mConvenio}).toInt(), 1);
    fecha();
}

// 17. Physicians: who asks for a transfusion, and who answers for the unit.
void tst_PrimeiroDia::medicos()
{
    passo(17);
    aciona("mnuParTraMedico");
    QVERIFY(janela<RegisterWindow>());
    digita(QStringLiteral("C.R.M. (Somente números)"), QStringLiteral("12345"));
    // The registration's state, in the box beside it.
    ESCOLHE(janela<RegisterWindow>()->findChild<DataCombo *>(QStringLiteral("dacCampo")), QStringLiteral("PE"));
    mMedico = QStringLiteral("Paulo Roberto Souza");
    digita(QStringLiteral("Nome"), mMedico);
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM MEDICO WHERE CRM='12345'")).toInt(), 1);
    fecha();
    // The one who answers for the unit, chosen in its settings.
    aciona("mnuParConGerais");
    auto *w = janela<frmConGerais>();
    QVERIFY(w);
    mLegendas << QStringLiteral("Médico(a) Responsável");
    const QString nome = valor(QStringLiteral("SELECT NOME FROM MEDICO WHERE CRM='12345'")).toString();
    ESCOLHE(w->dcbMedicoResponsavel, nome + QStringLiteral(" - CRM: 12345"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT M.CRM FROM CONFIGURACAO C JOIN MEDICO M ON M.CODIGO=C.MEDICO "
                                  "WHERE C.SISTEMA=1"))
                 .toString(),
             QStringLiteral("12345"));
    fecha();
}

// 18. Discard reasons, each with its state code.
void tst_PrimeiroDia::motivosDeInutilizacao()
{
    passo(18);
    aciona("mnuParLibMotInutilizacao");
    QVERIFY(janela<RegisterWindow>());
    mMotivo = QStringLiteral("Bolsa Rompida");
    digita(QStringLiteral("Nome"), mMotivo);
    digita(QStringLiteral("Código SHT"), QStringLiteral("05"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT CODIGO_SHT FROM MOTIVO_INUTILIZACAO WHERE DESCRICAO=?"), {mMotivo})
                 .toString(),
             QStringLiteral("05"));
    fecha();
}

// 19. The screening questionnaire: a group, then its questions.
void tst_PrimeiroDia::questionario()
{
    passo(19);
    aciona("mnuParTriGruQuestao");
    QVERIFY(janela<RegisterWindow>());
    digita(QStringLiteral("Ordem"), QStringLiteral("1"));
    digita(QStringLiteral("Título"), QStringLiteral("Saúde geral"));
    escolhe(QStringLiteral("Situação"), QStringLiteral("Ativo"));
    salva();
    fecha();
    aciona("mnuParTriQuestao");
    auto *w = janela<RegisterWindow>();
    QVERIFY(w);
    escolhe(QStringLiteral("Grupo da Questão"), QStringLiteral("Saúde geral"));
    escolhe(QStringLiteral("Situação"), QStringLiteral("Ativo"));
    digita(QStringLiteral("Ordem"), QStringLiteral("1"));
    auto *questao = qobject_cast<QPlainTextEdit *>(campo(QStringLiteral("Questão")));
    QVERIFY(questao);
    questao->setPlainText(QStringLiteral("Teve febre nos últimos 7 dias?"));
    escolhe(QStringLiteral("Resposta Rejeição"), QStringLiteral("Sim"));
    escolhe(QStringLiteral("Causa Rejeição Associada"),
            QStringLiteral("Temperatura elevada - Código SHT: 99 - Temporário"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM QUESTIONARIO WHERE SITUACAO='Ativo'")).toInt(), 1);
    fecha();
}

// The first donor, new to the site: Dados > Doação (F2), "Cancelar" in the
// search, his data typed.
void tst_PrimeiroDia::recepcao()
{
    passo(20);
    mNomeDoador = QStringLiteral("CARLOS ALBERTO NUNES");
    aciona("mnuDadDoacao");
    auto *w = janela<frmDoacao>();
    QVERIFY(w);
    ESCOLHE(w->dcbBeneficiario, QStringLiteral("SEM BENEFICIARIO ESPECIFICO"));
    ESCOLHE(w->dcbCategoria, QStringLiteral("VO - Voluntário"));
    ESCOLHE(w->dcbTipoDocumento, QStringLiteral("1 - RG"));
    digitaEm(w->txtCampo[6], QStringLiteral("PE-1.234.567"));
    ESCOLHE(w->dcbDocumentoUF, QStringLiteral("PERNAMBUCO"));
    digitaEm(w->txtCampo[0], mNomeDoador);
    digitaEm(w->mskDataNascimento, QStringLiteral("15/05/1988"));
    ESCOLHE(w->dcbCampo[0], QStringLiteral("Masculino"));
    ESCOLHE(w->dcbCampo[5], QStringLiteral("1 - Brasileira"));
    ESCOLHE(w->dcbPais, QStringLiteral("BRASIL"));
    ESCOLHE(w->dcbProfissao, mProfissao);
    ESCOLHE(w->dcbNaturalidade, mCidade + QStringLiteral(" - PERNAMBUCO"));
    ESCOLHE(w->dcbCidade, mCidade + QStringLiteral(" - PE"));
    aciona("mnuArqCDI");
    QCOMPARE(w->lblCDI->text(), QStringLiteral("Apto"));
    salva();
    mDoacao = valor(QStringLiteral("SELECT MAX(D.CODIGO) FROM DOACAO D JOIN DOADOR P ON P.CODIGO=D.DOADOR WHERE "
                                   "P.NOME=?"),
                    {mNomeDoador})
                  .toInt();
    QVERIFY(mDoacao > 0);
    QCOMPARE(fase(), QStringLiteral("Aguardando Entrevista"));
    fecha();
}

void tst_PrimeiroDia::triagem()
{
    passo(20);
    aciona("mnuDadTriagem");
    auto *w = janela<frmTriagem>();
    QVERIFY(w);
    QCOMPARE(w->Codigo(), mDoacao);
    ESCOLHE(w->dcbConclusao, QStringLiteral("Sim"));
    ESCOLHE(w->dcbBolsa, QStringLiteral("Dupla"));
    digitaEm(w->txtCampo[1], QStringLiteral("75"));
    digitaEm(w->txtCampo[2], QStringLiteral("1,75"));
    digitaEm(w->txtCampo[3], QStringLiteral("36,5"));
    digitaEm(w->txtCampo[4], QStringLiteral("70"));
    digitaEm(w->txtCampo[5], QStringLiteral("120/80"));
    int respondidas = 0;
    for (int r = 1; r <= w->axgQuestoes->rows(); ++r) {
        if (w->axgQuestoes->TextMatrix(r, 1) == QStringLiteral("Teve febre nos últimos 7 dias?")) {
            w->axgQuestoes->setTextMatrix(r, 2, QStringLiteral("Não"));
            ++respondidas;
        }
    }
    QCOMPARE(respondidas, 1);
    salva();
    QCOMPARE(fase(), QStringLiteral("Aguardando Hematócrito"));
    fecha();
}

void tst_PrimeiroDia::coleta()
{
    passo(20);
    aciona("mnuDadColeta");
    auto *w = janela<frmColeta>();
    QVERIFY(w);
    QCOMPARE(w->Codigo(), mDoacao);
    digitaEm(w->txtHematocrito, QStringLiteral("44"));
    salva();
    QCOMPARE(fase(), QStringLiteral("Aguardando Coleta"));
    digitaEm(w->txtFabricanteCodigo, QStringLiteral("7896"));
    digitaEm(w->txtFabricanteLote, QStringLiteral("L2601A"), false);
    QTest::keyClick(w->txtFabricanteLote, Qt::Key_Return);
    QVERIFY(w->dcbCampo[4]->BoundText().toInt() > 0);
    digitaEm(w->txtCampo[2], QStringLiteral("S1"));
    w->cmdGerarEtiqueta->click();
    mEtiqueta = w->txtCampo[1]->text();
    QVERIFY2(!mEtiqueta.isEmpty(), qPrintable(foraDoEsperado()));
    salva();
    QCOMPARE(fase(), QStringLiteral("Aguardando Processamento"));
    fecha();
}

void tst_PrimeiroDia::processamento()
{
    passo(20);
    mDigita.numero = mEtiqueta;
    aciona("mnuDadProcessamento");
    auto *w = janela<frmProcessamento>();
    QVERIFY(w);
    digitaEm(w->txtHoraInicio, QStringLiteral("08:00"));
    digitaEm(w->txtHoraTermino, QStringLiteral("0820"));
    digitaEm(w->txtHomogeneizador, QStringLiteral("3"));
    ESCOLHE(w->dcbFunResColeta[0], QStringLiteral("1 - ") + mAdministrador);
    ESCOLHE(w->dcbFunResColeta[1], QStringLiteral("2 - ") + mFuncionario2);
    salva();
    QCOMPARE(fase(), QStringLiteral("Processamento"));
    digitaEm(w->txtCampo[0], QStringLiteral("450"), false);
    QTest::keyClick(w->txtCampo[0], Qt::Key_Return);
    salva();
    digitaEm(w->txtCampo[1], QStringLiteral("300"));
    ESCOLHE(w->dcbPlasmaTipo, QStringLiteral("PFC"));
    digitaEm(w->txtCampo[2], QStringLiteral("250"), false);
    QTest::keyClick(w->txtCampo[2], Qt::Key_Return);
    salva();
    espera(QString(), QMessageBox::Yes);
    w->cmdConferir->click();
    QCOMPARE(foraDoEsperado(), QString());
    QCOMPARE(fase(), QStringLiteral("Aguardando Sorologia"));
    mBolsa = valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND COMPONENTE_SANGUINEO=2"),
                   {mDoacao})
                 .toInt();
    mPlasma = valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND COMPONENTE_SANGUINEO=3"),
                    {mDoacao})
                  .toInt();
    QVERIFY(mBolsa > 0 && mPlasma > 0);
    fecha();
}

void tst_PrimeiroDia::sorologia()
{
    passo(20);
    mDigita.numero = mEtiqueta;
    aciona("mnuDadSorResultado");
    auto *w = janela<frmSorResultado>();
    QVERIFY(w);
    QCOMPARE(w->lblFase->text(), QStringLiteral("Aguardando Sorologia"));
    ESCOLHE(w->dcbGrupoSanguineo, QStringLiteral("A - Positivo"));
    salva();
    QCOMPARE(fase(), QStringLiteral("Aguardando conferência"));
    fecha();
}

void tst_PrimeiroDia::conferencia()
{
    passo(20);
    trocaUsuario(QStringLiteral("jose"), QString::fromLatin1(kSenhaConferente));
    QCOMPARE(gFuncionario, 2);
    mDigita.numero = mEtiqueta;
    aciona("mnuDadSorResultado");
    auto *w = janela<frmSorResultado>();
    QVERIFY(w);
    QCOMPARE(w->lblFase->text(), QStringLiteral("Aguardando conferência"));
    QVERIFY(w->cmdConferir->isEnabled());
    w->cmdConferir->click();
    QCOMPARE(foraDoEsperado(), QString());
    QCOMPARE(fase(), QStringLiteral("Aguardando Envio SHT"));
    mSht.script(ShtAmbiente::api("/doacao/v2/dados"),
                FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":\"99\"}"));
    mSht.script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P7\"]}"));
    QVERIFY(w->cmdReConferir->isEnabled());
    espera(QStringLiteral("TEM CERTEZA DO ENVIO?"), QMessageBox::Yes);
    w->cmdReConferir->click();
    QCOMPARE(foraDoEsperado(), QString());
    QCOMPARE(fase(), QStringLiteral("Encerrada"));
    // The state system got the donation with the blood type's code, and the
    // production of the two components with theirs.
    const QList<QJsonObject> doacoes = enviados("/doacao/v2/dados");
    QCOMPARE(doacoes.size(), 1);
    QCOMPARE(doacoes.first().value(QStringLiteral("doacao")).toObject().value(QStringLiteral("tipoSangue")).toString(),
             QStringLiteral("01"));
    const QList<QJsonObject> producoes = enviados("/producao/v2/dados");
    QCOMPARE(producoes.size(), 1);
    const QByteArray producao = QJsonDocument(producoes.first()).toJson(QJsonDocument::Compact);
    for (const char *codigo : {"2", "3"})
        QVERIFY2(producao.contains(QByteArray("\"codComponente\":\"") + codigo + '"')
                     || producao.contains(QByteArray("\"codComponente\":") + codigo),
                 producao.constData());
    fecha();
}

void tst_PrimeiroDia::liberacao()
{
    passo(20);
    aciona("mnuDadLibConfBolsa");
    auto *w = janela<frmBolConferencia>();
    QVERIFY(w);
    QVERIFY(w->fraPrimeira->isEnabled());
    w->txtInput[0]->setText(mEtiqueta);
    w->txtInput[1]->setText(QString::number(mBolsa));
    w->txtInput[9]->setText(QStringLiteral("7896"));
    w->txtInput[3]->setText(QStringLiteral("L2601A"));
    w->txtInput[4]->setText(QStringLiteral("S1"));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {mBolsa}).toInt(), 2);
    fecha();

    trocaUsuario(QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
    QCOMPARE(gFuncionario, 1);
    aciona("mnuDadLibConfBolsa");
    w = janela<frmBolConferencia>();
    QVERIFY(w);
    w->sstConferencia->setCurrentIndex(1);
    w->txtInput[6]->setText(mEtiqueta);
    w->txtInput[2]->setText(QString::number(mBolsa));
    salva();
    QCOMPARE(valor(QStringLiteral("SELECT CONFERENCIA2 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {mBolsa}).toInt(), 1);
    fecha();
    clsBolsa b(gConexao->Ativa());
    QVERIFY(b.MatchConsulta(QString::number(mBolsa)));
    QCOMPARE(int(b.Situacao()), int(LIBERADA));
    // Who did each step is somebody: the interviewer and the typist the
    // administrator's employee, the serology's checker the second user's,
    // and every step of the history an employee of the site.
    QCOMPARE(valor(QStringLiteral("SELECT ENTREVISTADOR || '/' || DIGITADOR || '/' || SOROLOGIA_CONFERENTE FROM "
                                  "DOACAO WHERE CODIGO=?"),
                   {mDoacao})
                 .toString(),
             QStringLiteral("1/1/2"));
    const RecordsetPtr historico = gConexao->Ativa()->openRecordset(
        QStringLiteral("SELECT FUNCIONARIO FROM HISTORICO_DOACAO WHERE DOACAO=?"), {mDoacao});
    QVERIFY(historico && !historico->Eof());
    int passos = 0;
    for (historico->MoveFirst(); !historico->Eof(); historico->MoveNext(), ++passos)
        QVERIFY2(QList<int>({1, 2}).contains(historico->value(0).toInt()), qPrintable(historico->value(0).toString()));
    QVERIFY(passos >= 8);
}

// Dados > Liberação > Transfusão de Bolsa (F9): the patient registered
// earlier receives the red cells.
void tst_PrimeiroDia::transfusao()
{
    passo(20);
    aciona("mnuDadLibTraBolsa");
    auto *w = janela<frmTraBolsa>();
    QVERIFY(w);
    QCOMPARE(w->txtCampo[0]->text(), mReceptor);
    digitaEm(w->txtCampo[2], QStringLiteral("PRT123"));
    ESCOLHE(w->dcbAgencia, QString::fromLatin1(ShtAmbiente::codigoAgencia) + QStringLiteral(" - Banco de Sangue"));
    ESCOLHE(w->dcbConvenio, mConvenio);
    ESCOLHE(w->dcbMedico, mMedico.toUpper());
    ESCOLHE(w->dcbResultadosReceptor[2], QStringLiteral("NEGATIVO"));
    ESCOLHE(w->dcbResultadosReceptor[1], QStringLiteral("NR."));
    ESCOLHE(w->dcbResultadosReceptor[0], QStringLiteral("NR."));
    ESCOLHE(w->dcbResponsavel, mAdministrador);
    axgrid *g = w->axgBolsa;
    const int linha = g->rows();
    QCoreApplication::processEvents();
    g->EditCell(linha, 1);
    auto *editor = static_cast<QLineEdit *>(g->txtEdit());
    editor->setText(QString::number(mBolsa));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(foraDoEsperado(), QString());
    g->setTextMatrix(linha, 8, QStringLiteral("NEGATIVO"));
    salva();
    clsBolsa b(gConexao->Ativa());
    QVERIFY(b.MatchConsulta(QString::number(mBolsa)));
    QCOMPARE(int(b.Situacao()), int(TRANSFUNDIDA));
    // "Enviar Dados para o SHT Web": the transfusion goes to the state system.
    mSht.script(ShtAmbiente::api("/destino/v2/dados"),
                FakeShtServer::json("{\"codReceptor\":\"R1\",\"codDestino\":\"D1\"}"));
    QVERIFY(w->cmdEnviar->isEnabled());
    auto *envio = w->findChild<EnvioSHTTransfusao *>();
    QVERIFY(envio);
    w->cmdEnviar->click();
    QVERIFY(TestEnv::ate([envio] { return !envio->emAndamento(); }));
    QCOMPARE(foraDoEsperado(), QString());
    QVERIFY(!w->cmdEnviar->isEnabled());
    const QList<QJsonObject> destinos = enviados("/destino/v2/dados");
    QCOMPARE(destinos.size(), 1);
    QCOMPARE(destinos.first().value(QStringLiteral("destino")).toString(), QStringLiteral("1"));
    QCOMPARE(destinos.first().value(QStringLiteral("codAgencia")).toString(),
             QString::fromLatin1(ShtAmbiente::codigoAgencia));
    QCOMPARE(destinos.first().value(QStringLiteral("bolsas")).toArray().first().toObject().value(
                 QStringLiteral("codComponente")).toString(),
             QStringLiteral("2"));
    fecha();
}

// Dados > Liberação > Inutilização de Bolsa (F8): the plasma, for a reason of
// the site's register.
void tst_PrimeiroDia::inutilizacao()
{
    passo(20);
    mDigita.numero = QString::number(mPlasma);
    aciona("mnuDadLibInuBolsa");
    auto *w = janela<frmBolInutilizacao>();
    QVERIFY(w);
    QCOMPARE(w->txtEtiqueta->text(), mEtiqueta);
    ESCOLHE(w->dcbMotivo, mMotivo + QStringLiteral(" - CÓDIGO SHT: 05"));
    espera(QStringLiteral("INUTILIZADA"), QMessageBox::Yes);
    salva();
    QVERIFY2(w->movimento() > 0, qPrintable(foraDoEsperado()));
    // Sent to the state system with the reason's code.
    const QList<QJsonObject> destinos = enviados("/destino/v2/dados");
    QCOMPARE(destinos.size(), 2);
    QCOMPARE(destinos.last().value(QStringLiteral("motivoInutilizacao")).toString(), QStringLiteral("05"));
    QCOMPARE(destinos.last().value(QStringLiteral("bolsas")).toArray().first().toObject().value(
                 QStringLiteral("codComponente")).toString(),
             QStringLiteral("3"));
    fecha();
}

// Ferramentas > Livros > Transfusão: today's book lists the transfusion.
void tst_PrimeiroDia::livroDeTransfusao()
{
    passo(20);
    const QString pdf = mDir.filePath(QStringLiteral("livro.pdf"));
    SaidaRelatorio::setHook([pdf](Report &r, bool, QWidget *, const QString &) { QVERIFY(r.exportPdf(pdf)); });
    aciona("mnuFerLivTransfusao");
    auto *w = janela<frmLivro2>();
    QVERIFY(w);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    digitaEm(w->mskDataInicial, hoje);
    digitaEm(w->mskDataFinal, hoje);
    QSignalSpy fim(w, &frmPeriodo::execucaoConcluida);
    aciona("mnuArqVisImpressao");
    QVERIFY(!fim.isEmpty() || fim.wait(60000));
    SaidaRelatorio::setHook({});
    QString texto;
    TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &texto);
    // The red cells given to the patient, each value as it was typed or
    // stored; the plasma discarded is not in the book.
    texto = texto.simplified();
    for (const QString &parte : {QStringLiteral("Paciente: ") + mReceptor, QStringLiteral("Registro: PRT123"),
                                 QStringLiteral("Médico: ") + mMedico.toUpper(), QStringLiteral("Categoria: SUS"),
                                 QStringLiteral("Componente: CONCENTRADO DE HEMÁCIAS"),
                                 QStringLiteral("Iniciais: CAN Etiqueta Bolsa: ") + mEtiqueta,
                                 QStringLiteral("PAI Comp.: NEG Volume: 277,78 mL Responsável: ") + mAdministrador})
        QVERIFY2(texto.contains(parte), qPrintable(parte + QLatin1Char('\n') + texto));
    QVERIFY2(!texto.contains(QStringLiteral("PLASMA")), qPrintable(texto));
    fecha();
    // The README's checklist has no item the walk left out.
    QCOMPARE(mPasso, int(mLeiame.itens.size()));
}

// --- helpers

void tst_PrimeiroDia::aciona(const char *item)
{
    QVERIFY2(mFrame, "the program has ended");
    const QString caminho = mFrame->caminhoItem(QString::fromLatin1(item)).trimmed();
    if (!caminho.startsWith(QStringLiteral("Arquivo >")))
        mCaminhos << caminho;
    CaminhoPelaMoldura::aciona(*mFrame, item);
    if (QTest::currentTestFailed())
        return;
    const QString fora = foraDoEsperado();
    QVERIFY2(fora.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(item), fora)));
}

void tst_PrimeiroDia::guarda()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A connection's wait goes by itself, however long the server takes.
    if (modal && !Piloto::ePasso(modal))
        return;
    if (!modal || modal != mModal) {
        mModal = modal;
        mVoltas = 0;
        if (!modal)
            return;
        if (auto *agradecimento = qobject_cast<frmAgradecimento *>(modal)) {
            // The greeting after the first login, not a question.
            agradecimento->reject();
            return;
        }
        if (!mJanelas.isEmpty()) {
            mJanelas.takeFirst()(modal);
            return;
        }
        mInesperadas << QStringLiteral("(window) ") + modal->windowTitle();
    } else if (++mVoltas < 1000) {
        // Answered, it may take the loop some turns to close.
        return;
    } else {
        mInesperadas << QStringLiteral("(window left open) ") + modal->windowTitle();
    }
    Piloto::fecha(modal);
}

void tst_PrimeiroDia::trocaUsuario(const QString &usuario, const QString &senha)
{
    esperaJanela([usuario, senha](QWidget *modal) {
        auto *login = qobject_cast<frmLogin *>(modal);
        QVERIFY(login);
        entra(*login, usuario, senha);
    });
    aciona("mnuFerTroUsuario");
    QVERIFY(mFrame && mFrame->isVisible());
}

bool tst_PrimeiroDia::pesquisa(const QString &chave, const QString &linha)
{
    auto *w = janela<RegisterWindow>();
    if (!w)
        return false;
    esperaJanela([chave, linha](QWidget *modal) {
        auto *dlg = qobject_cast<frmSearch *>(modal);
        QVERIFY(dlg);
        dlg->txtChave->setText(chave);
        dlg->cmdPesquisar->click();
        QTableView *grade = dlg->grdResultado;
        const QAbstractItemModel *m = grade->model();
        for (int r = 0; dlg->isVisible() && m && r < m->rowCount(); ++r) {
            QString celulas = QStringLiteral("|");
            for (int c = 0; c < m->columnCount(); ++c)
                celulas += m->index(r, c).data().toString() + QLatin1Char('|');
            if (!linha.isEmpty() && !celulas.contains(linha))
                continue;
            const QPoint ponto = grade->visualRect(m->index(r, 1)).center();
            QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
            break;
        }
        if (dlg->isVisible())
            dlg->cmdCancelar->click();
    });
    aciona("mnuArqAbrir");
    return !QTest::currentTestFailed() && w->codigoAtual() > 0;
}

QWidget *tst_PrimeiroDia::campo(const QString &legenda)
{
    mLegendas << legenda;
    QWidget *w = mFrame ? mFrame->janelaAtiva() : nullptr;
    if (!w)
        return nullptr;
    for (QLabel *rotulo : w->findChildren<QLabel *>())
        if (rotulo->buddy() && semE(rotulo->text()) == legenda)
            return rotulo->buddy();
    return nullptr;
}

void tst_PrimeiroDia::digita(const QString &legenda, const QString &texto)
{
    auto *caixa = qobject_cast<QLineEdit *>(campo(legenda));
    QVERIFY2(caixa, qPrintable(legenda));
    digitaEm(caixa, texto, false);
}

void tst_PrimeiroDia::digitaEm(QLineEdit *caixa, const QString &texto, bool sai)
{
    QVERIFY(caixa);
    QVERIFY2(caixa->isEnabled() && !caixa->isReadOnly(), qPrintable(caixa->objectName()));
    caixa->setFocus();
    caixa->selectAll();
    // Typed key by key, accented letters as a Brazilian keyboard gives them.
    for (const QChar c : texto) {
        if (c.unicode() < 128)
            QTest::keyClick(caixa, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, caixa, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    if (sai)
        QTest::keyClick(caixa, Qt::Key_Tab);
}

bool tst_PrimeiroDia::escolhe(QComboBox *caixa, const QString &texto)
{
    if (!caixa || !caixa->isEnabled())
        return false;
    if (auto *dados = qobject_cast<DataCombo *>(caixa))
        dados->completaLista();
    const int i = caixa->findText(texto);
    if (i < 0)
        return false;
    caixa->setCurrentIndex(i);
    emit caixa->activated(i);
    return true;
}

void tst_PrimeiroDia::escolhe(const QString &legenda, const QString &texto)
{
    auto *caixa = qobject_cast<QComboBox *>(campo(legenda));
    QVERIFY2(caixa, qPrintable(legenda));
    QVERIFY2(escolhe(caixa, texto), qPrintable(legenda + QStringLiteral(", ") + oferta(caixa, texto)));
}

void tst_PrimeiroDia::espera(const QString &trecho, QMessageBox::StandardButton resposta)
{
    mEsperadas.append({trecho, resposta});
}

QString tst_PrimeiroDia::foraDoEsperado()
{
    QStringList fora = std::exchange(mInesperadas, {});
    for (const Esperada &e : std::exchange(mEsperadas, {}))
        fora << QStringLiteral("(expected, never shown) ") + e.trecho;
    if (!mJanelas.isEmpty())
        fora << QStringLiteral("(%1 windows expected, never shown)").arg(std::exchange(mJanelas, {}).size());
    return fora.join(QLatin1Char('\n'));
}

void tst_PrimeiroDia::responde(QDialog &d)
{
    if (auto *busca = qobject_cast<frmSearchDoadorDoacao *>(&d)) {
        if (busca->windowTitle().contains(QStringLiteral("Receptor"))) {
            // The patient registered earlier, found by name.
            busca->txtNome->setText(mReceptor);
            busca->botPesquisar->click();
            auto *grade = busca->findChild<QTableView *>(QStringLiteral("dgPesquisa"));
            QVERIFY(grade && grade->model()->rowCount() == 1);
            const QModelIndex i = grade->model()->index(0, 0);
            grade->setCurrentIndex(i);
            emit grade->clicked(i);
            return;
        }
        // A donor new to the site: his birth date, then "Cancelar".
        busca->mskDataNascimento->setText(QStringLiteral("15/05/1988"));
        busca->botCancelar->click();
    } else if (!CaminhoPelaMoldura::respondeNaEstrada(d, mDoacao)) {
        mInesperadas << QStringLiteral("(dialog) ") + d.windowTitle();
    }
}

QList<QJsonObject> tst_PrimeiroDia::enviados(const QByteArray &caminho) const
{
    QList<QJsonObject> corpos;
    for (const FakeShtServer::Request &r : mSht.requests())
        if (r.path() == ShtAmbiente::api(caminho))
            corpos << QJsonDocument::fromJson(r.body).object();
    return corpos;
}

QString tst_PrimeiroDia::fase()
{
    return valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toString();
}

QVariant tst_PrimeiroDia::valor(const QString &sql, const QVariantList &params)
{
    const RecordsetPtr rs = gConexao->Ativa()->openRecordset(sql, params);
    if (!rs || rs->Eof())
        return {};
    rs->MoveFirst();
    return rs->value(0);
}

int main(int argc, char *argv[])
{
    // A server's locale for the program, as the site's first day had it;
    // the program speaks Brazilian Portuguese all the same, as it sets
    // itself up to at its start.
    const QByteArray lang = qgetenv("LANG"), lcAll = qgetenv("LC_ALL");
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    QApplication app(argc, argv);
    const auto volta = [](const char *nome, const QByteArray &valor) {
        if (valor.isNull())
            qunsetenv(nome);
        else
            qputenv(nome, valor);
    };
    volta("LANG", lang);
    volta("LC_ALL", lcAll);
    QApplication::setApplicationName(QStringLiteral("Zelbo"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    MainMod::carregaTraducoesQt();
    tst_PrimeiroDia teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_PrimeiroDia.moc"
