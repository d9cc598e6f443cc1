/*
 * Drives the call-up listing window against a test database and compares what it leaves behind:
 * the CSV file, the report's sentence, the message boxes and the number of rows read. Two helpers
 * insert donors and donations; the tests then fill in the window's controls and click its export
 * button. One database session serves the whole class, and most donors a test inserts stay for the
 * tests after it. The order of the slots therefore matters: the filter table expects only the
 * donors of initTestCase, and later tests count on an ANA added halfway. The two tests that insert
 * bulk donors inside a transaction roll them back.
 */
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/Cp1252.h"
#include "platform/report/Report.h"
#include "reports/PeriodoDatas.h"
#include "reports/frmLisConDoadores.h"
#include "tests/support/LeiturasBanco.h"
#include "session/FrameServices.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

/** A frame whose save dialog gives the test's answer (empty: given up) and
 *  keeps what it was asked: title, pattern, proposed name. */
class MolduraDoArquivo : public FrameServices
{
public:
    // The object registers itself, so it must be created before the click that asks for a file.
    // The destructor leaves no instance at all instead of putting an earlier one back, so two of
    // these must not overlap.
    MolduraDoArquivo() { FrameServices::setInstance(this); }
    ~MolduraDoArquivo() override { FrameServices::setInstance(nullptr); }
    void PermissaoMenuBotoes(const QString &) override {}
    QAction *Item(const QString &) const override { return nullptr; }
    QAction *Botao(const QString &) const override { return nullptr; }
    bool DefineImpressora(int, bool, int) override { return false; }
    QPrinter *impressora() override { return nullptr; }
    bool BaixaArquivo(const QString &, const QString &, const QString &) override { return false; }
    bool DefineArquivo(const QString &titulo, QString &arquivo, const QString &tipo, bool abrir) override
    {
        // The question is noted before the answer is applied, because arquivo is also the output:
        // once overwritten, the proposed name would be gone. An entry reads title, pattern, bare
        // file name and mode, as in "Arquivo CSV|*.csv|Doadores.csv|gravar".
        perguntas << titulo + QLatin1Char('|') + tipo + QLatin1Char('|') + QFileInfo(arquivo).fileName()
                         + (abrir ? QStringLiteral("|abrir") : QStringLiteral("|gravar"));
        // Kept with its folder, which the entry above drops, so that arquivoProposto can check the
        // whole path.
        propostos << arquivo;
        // An empty answer plays the user closing the dialog: false is returned and arquivo keeps
        // the proposal.
        if (resposta.isEmpty())
            return false;
        arquivo = resposta;
        return true;
    }
    void Help(const QString &) override {}
    QWidget *abreJanela(const QString &) override { return nullptr; }

    // Empty until a test sets it, so a new frame starts out as a user who gives up.
    QString resposta;
    QStringList perguntas;
    QStringList propostos; ///< the files proposed, whole
};

} // namespace

/** The call-up listing: filters as bound values and whole ages, the
 *  interval rules checked once, the report's sentence and the CSV file. */
class tst_frmLisConDoadores : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv::SessaoDeTeste> mSessao;
    // Last donation code handed out. The bag label and the donation number are derived from it, so
    // they stay distinct across tests; it is not wound back when a transaction is undone.
    int mDoacao = 0;

    // Goes through the session shared by the class, so what it writes is seen by the tests that
    // follow unless a transaction around it is rolled back.
    bool executa(const QString &sql, const QVariantList &v = {}) { return mSessao->executa(sql, v); }

    // Phones left at their default are bound as NULL, not as empty text. QVERIFY returns only from
    // the function it stands in: a failed insert is reported, but the calling test carries on
    // without that donor.
    void doador(int codigo, const QString &nome, const QString &sexo, const QDate &nascimento, int cidade = 1,
                const QVariant &celular = {}, const QVariant &residencial = {}, const QVariant &comercial = {},
                int clube = 0)
    {
        QVERIFY(executa(QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, SEXO, NASCIMENTO, CIDADE, FONE_CELULAR, "
                                       "FONE_RESIDENCIAL, FONE_COMERCIAL, CLUBE_DOADOR) VALUES (?,?,?,?,?,?,?,?,?)"),
                        {codigo, nome, sexo, nascimento, cidade, celular, residencial, comercial, clube}));
    }
    // Writes a closed donation and its collection as a pair under one code. The date is counted
    // back from today, so a donor stays inside or outside a period whatever day the tests run.
    // With etiqueta false the bag label is NULL.
    void coleta(int doador, int diasAtras, bool etiqueta = true, int tipo = 11)
    {
        ++mDoacao;
        QVERIFY(executa(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_SANGUINEO, "
                                       "CATEGORIA) VALUES (?, ?, ?, ?, 'Encerrada', ?, 'Voluntária')"),
                        {mDoacao, doador, 202600000 + mDoacao, QDate::currentDate().addDays(-diasAtras), tipo}));
        QVERIFY(executa(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (?, ?)"),
                        {mDoacao, etiqueta ? QVariant(QString::number(1000 + mDoacao)) : QVariant()}));
    }
    // Exports through the window and returns the names alone, sorted, so the filter tests compare
    // who is listed and not in what order; primeirosNaOrdem covers the order. It cuts at the first
    // comma, so it suits only names that have none.
    QStringList csv(frmLisConDoadores &w, const QString &arquivo)
    {
        w.labArquivo->setText(arquivo);
        // The filter rows share one file name; removing it first keeps the previous row's list
        // from being taken for this one's.
        QFile::remove(arquivo);
        w.cmdGravarCSV->click();
        QStringList nomes;
        const QStringList linhas = Cp1252::decode(TestEnv::readFile(arquivo)).split(QStringLiteral("\r\n"));
        // Starts at 1 to pass over the heading line. The text after the last line break is empty
        // and is dropped below.
        for (int i = 1; i < linhas.size(); ++i)
            if (!linhas[i].isEmpty())
                nomes << linhas[i].section(QLatin1Char(','), 0, 0);
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }

private slots:
    void initTestCase()
    {
        mSessao = std::make_unique<TestEnv::SessaoDeTeste>();
        // A user who may print the listing and write its file.
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Convocação"), true, true, true, true, true,
                        QStringLiteral("mnuFerLisConDoadores"));
        const QDate hoje = QDate::currentDate();
        QVERIFY(executa(QStringLiteral("INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (3, 'CAMPINAS', 25, 'Ativo')")));
        // The birthdays sit on the edges of an age. BRUNO turns 60 today and counts as 60; CARLA
        // turns 60 tomorrow and is still 59; DIEGO turns 61 tomorrow and is still 60; EDU turns 18
        // today.
        doador(1, QStringLiteral("ANA"), QStringLiteral("Feminino"), hoje.addYears(-30), 3, QStringLiteral("9999-0001"));
        doador(2, QStringLiteral("BRUNO"), QStringLiteral("Masculino"), hoje.addYears(-60), 1, {}, QStringLiteral("3333-0002"),
               {}, 1);
        doador(3, QStringLiteral("CARLA"), QStringLiteral("Feminino"), hoje.addYears(-60).addDays(1));
        doador(4, QStringLiteral("DIEGO"), QStringLiteral("Masculino"), hoje.addYears(-61).addDays(1));
        doador(5, QStringLiteral("EDU"), QStringLiteral("Masculino"), hoje.addYears(-18));
        doador(6, QStringLiteral("FABIO"), QStringLiteral("Masculino"), hoje.addYears(-40));
        doador(7, QStringLiteral("GIL"), QStringLiteral("Masculino"), hoje.addYears(-40));
        // ANA is the only donor of type 21, the others taking the default 11, so the type filters
        // must give her alone.
        coleta(1, 100, true, 21);
        coleta(2, 100);
        coleta(3, 100);
        // A second donation within the year, which makes CARLA the only donor to pass a minimum of
        // two.
        coleta(3, 200);
        coleta(4, 100);
        coleta(5, 100);
        coleta(6, 30);         // too recent: the interval rule holds him back
        coleta(7, 100, false); // no bag label: never a counted donation
    }

    // Runs before each test and each data row, so a count of one box means one box from that row
    // alone.
    void init() { mSessao->caixas.clear(); }

    // The first column is a small command that filtros() splits at the colons: "doacoes:2:3" is at
    // least 2 donations in 3 years, and a fourth part adds the blood type. The names are in
    // alphabetical order because csv() sorts them. An empty sentence means the report's sentence
    // is not compared for that row.
    void filtros_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("doadores");
        QTest::addColumn<QString>("sentenca");
        QTest::newRow("none") << "" << QStringList{"ANA", "BRUNO", "CARLA", "DIEGO", "EDU"}
                              << "Relação com os 100 primeiros doadores";
        QTest::newRow("ages 60 to 60") << "idade:60:60" << QStringList{"BRUNO", "DIEGO"}
                                       << "Relação com os 100 primeiros doadores com idade entre 60 e 60";
        QTest::newRow("ages 18 to 18") << "idade:18:18" << QStringList{"EDU"} << "";
        QTest::newRow("ages 18 to 59") << "idade:18:59" << QStringList{"ANA", "CARLA", "EDU"} << "";
        QTest::newRow("club") << "clube" << QStringList{"BRUNO"}
                              << "Relação com os 100 primeiros doadores pertencentes ao Clube do Doador";
        QTest::newRow("sex") << "sexo" << QStringList{"ANA", "CARLA"}
                             << "Relação com os 100 primeiros doadores do sexo feminino";
        QTest::newRow("city") << "cidade" << QStringList{"ANA"}
                              << "Relação com os 100 primeiros doadores de CAMPINAS - SP";
        QTest::newRow("type") << "tipo" << QStringList{"ANA"} << "";
        QTest::newRow("two in a year") << "doacoes:2:1" << QStringList{"CARLA"}
                                       << "Relação com os 100 primeiros doadores com o mínimo de 2 doações no último ano";
        QTest::newRow("two in three years") << "doacoes:2:3" << QStringList{"CARLA"}
                                            << "Relação com os 100 primeiros doadores com o mínimo de 2 doações nos "
                                               "últimos 3 anos";
        // Both numbers are 1, so both halves of the sentence go singular: "1 doação" and "no
        // último ano". The next row keeps the first half singular and turns the second plural.
        QTest::newRow("one in a year") << "doacoes:1:1" << QStringList{"ANA", "BRUNO", "CARLA", "DIEGO", "EDU"}
                                       << "Relação com os 100 primeiros doadores com o mínimo de 1 doação no último ano";
        QTest::newRow("one in two years") << "doacoes:1:2" << QStringList{"ANA", "BRUNO", "CARLA", "DIEGO", "EDU"}
                                          << "Relação com os 100 primeiros doadores com o mínimo de 1 doação nos "
                                             "últimos 2 anos";
        // The %1 stands for the type's text as the combo shows it, filled in by filtros() once the
        // window has loaded its list.
        QTest::newRow("one in a year of a type") << "doacoes:1:1:tipo" << QStringList{"ANA"}
                                                 << "Relação com os 100 primeiros doadores de tipo sanguíneo "
                                                    + QStringLiteral("%1, com o mínimo de 1 doação no último ano");
        QTest::newRow("initials") << "iniciais" << QStringList{"ANA", "EDU"}
                                  << "Relação com os 100 primeiros doadores com as iniciais 'A', 'E'";
    }

    // Applies one filter, then takes both outputs from the same window: the file tells who was
    // selected, the report tells how the selection is put into words.
    void filtros()
    {
        QFETCH(QString, filtro);
        QFETCH(QStringList, doadores);
        QFETCH(QString, sentenca);
        frmLisConDoadores w;
        // Splitting the empty filter still gives one empty part, so partes[0] exists for the
        // "none" row and no branch is taken.
        const QStringList partes = filtro.split(QLatin1Char(':'));
        if (partes[0] == QLatin1String("idade")) {
            w.txtIdade[0]->setText(partes[1]);
            w.txtIdade[1]->setText(partes[2]);
        } else if (filtro == QLatin1String("clube")) {
            w.chkClubeDoador->setChecked(true);
        } else if (filtro == QLatin1String("sexo")) {
            w.cboSexo->setCurrentIndex(1);
        } else if (filtro == QLatin1String("cidade")) {
            // 3 is the code of CAMPINAS, inserted by initTestCase; ANA is the one donor living
            // there.
            w.dcbCidade->setBoundText(3);
        } else if (filtro == QLatin1String("tipo")) {
            w.dcbTipoSanguineo->setBoundText(21);
        } else if (partes[0] == QLatin1String("doacoes")) {
            w.txtDoacoes[0]->setText(partes[1]);
            w.txtDoacoes[1]->setText(partes[2]);
            if (partes.size() > 3)
                w.dcbTipoSanguineo->setBoundText(21);
        } else if (filtro == QLatin1String("iniciais")) {
            // The item number matches the letter's place in the alphabet: 1 is A, 5 is E, and
            // further on 10 is J and 19 is S. Item 0 is not A, so the numbers must not be shifted
            // to start from zero.
            w.lisInicial->item(1)->setCheckState(Qt::Checked);
            w.lisInicial->item(5)->setCheckState(Qt::Checked);
        }
        QCOMPARE(csv(w, mSessao->dir() + QStringLiteral("/c.csv")), doadores);
        QVERIFY(mSessao->caixas.isEmpty());

        QString comentario;
        int linhas = -1;
        // The hook receives the report. linhas is only a mark: it stays at -1 if the hook is not
        // reached or the report has no name, and becomes 0 otherwise.
        SaidaRelatorio::setHook([&](Report &r, bool, QWidget *, const QString &) {
            comentario = r.Comment();
            linhas = r.name().isEmpty() ? -1 : 0;
        });
        w.Imprimir(false);
        // Removed before the comparisons, since a failed one returns at once and would leave
        // behind a hook that refers to this function's dead locals.
        SaidaRelatorio::setHook({});
        QCOMPARE(linhas, 0);
        if (!sentenca.isEmpty())
            QCOMPARE(comentario, sentenca.contains(QLatin1String("%1"))
                                     ? sentenca.arg(w.dcbTipoSanguineo->currentText())
                                     : sentenca);
    }

    /** The words between the boxes follow the numbers typed. */
    void palavrasDasDoacoes_data()
    {
        QTest::addColumn<QString>("doacoes");
        QTest::addColumn<QString>("anos");
        QTest::addColumn<QString>("palavras");
        // Boxes with nothing typed take the plural on both sides, the same words as for numbers
        // above one.
        QTest::newRow("empty") << "" << "" << "doações nos últimos [] anos";
        QTest::newRow("one in one") << "1" << "1" << "doação no último [] ano";
        QTest::newRow("three in one") << "3" << "1" << "doações no último [] ano";
        QTest::newRow("one in two") << "1" << "2" << "doação nos últimos [] anos";
        QTest::newRow("three in two") << "3" << "2" << "doações nos últimos [] anos";
    }

    void palavrasDasDoacoes()
    {
        QFETCH(QString, doacoes);
        QFETCH(QString, anos);
        QFETCH(QString, palavras);
        frmLisConDoadores w;
        w.txtDoacoes[0]->setText(doacoes);
        w.txtDoacoes[1]->setText(anos);
        // The [] marks where the second box stands between the two labels, so one string checks
        // both words and their sides.
        QCOMPARE(w.lblDoacoes[0]->text() + QStringLiteral(" [] ") + w.lblDoacoes[1]->text(), palavras);
    }

    // The dates follow from whole ages. For 18 to 60 on 15 March 2024, "ate" is 2024 - 18 = 2006,
    // the birth date of someone turning 18 that day. "de" is 2024 - 60 - 1 = 1963, the birth date
    // of someone turning 61 that day, who is already too old; the range must therefore begin after
    // "de" and include "ate".
    void faixaDeIdade_data()
    {
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<int>("menor");
        QTest::addColumn<int>("maior");
        QTest::addColumn<QDate>("de");
        QTest::addColumn<QDate>("ate");
        QTest::newRow("18 to 60") << QDate(2024, 3, 15) << 18 << 60 << QDate(1963, 3, 15) << QDate(2006, 3, 15);
        QTest::newRow("60 to 60") << QDate(2024, 3, 15) << 60 << 60 << QDate(1963, 3, 15) << QDate(1964, 3, 15);
        // 2006 and 2005 have no 29 February, so both ends fall back to the 28th.
        QTest::newRow("29 February") << QDate(2024, 2, 29) << 18 << 18 << QDate(2005, 2, 28) << QDate(2006, 2, 28);
    }

    void faixaDeIdade()
    {
        QFETCH(QDate, hoje);
        QFETCH(int, menor);
        QFETCH(int, maior);
        QFETCH(QDate, de);
        QFETCH(QDate, ate);
        QDate d, a;
        frmLisConDoadores::faixaNascimento(menor, maior, hoje, &d, &a);
        QCOMPARE(d, de);
        QCOMPARE(a, ate);
    }

    // Each row has one fault, so the message tells which check answered. In the last row 18 is a
    // good age by itself; it is the missing upper age that makes the interval invalid.
    void recusas_data()
    {
        QTest::addColumn<QString>("qtde");
        QTest::addColumn<QString>("idade0");
        QTest::addColumn<QString>("idade1");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("count with text") << "10 x" << "" << "" << "Quantidade de doadores inválida!";
        QTest::newRow("count zero") << "0" << "" << "" << "Quantidade de doadores inválida!";
        QTest::newRow("lowest age") << "10" << "1a" << "" << "Idade inicial inválida!";
        QTest::newRow("lowest without highest") << "10" << "18" << "" << "Intervalo de idades inválido!";
    }

    // The file is filled beforehand with "antigo". Finding it unchanged shows that a refused
    // listing stops before the old file is emptied, and the button must be enabled again so that
    // the user can correct the value and retry.
    void recusas()
    {
        QFETCH(QString, qtde);
        QFETCH(QString, idade0);
        QFETCH(QString, idade1);
        QFETCH(QString, mensagem);
        frmLisConDoadores w;
        w.txtQtde->setText(qtde);
        w.txtIdade[0]->setText(idade0);
        w.txtIdade[1]->setText(idade1);
        const QString arquivo = mSessao->dir() + QStringLiteral("/r.csv");
        TestEnv::writeFile(arquivo, "antigo");
        w.labArquivo->setText(arquivo);
        w.cmdGravarCSV->click();
        QCOMPARE(mSessao->caixas.size(), 1);
        QCOMPARE(mSessao->caixas.first().text, mensagem);
        QCOMPARE(TestEnv::readFile(arquivo), QByteArray("antigo"));
        QVERIFY(w.cmdGravarCSV->isEnabled());
    }

    // Renaming the row makes the women's interval rule impossible to find. The listing must then
    // name the missing variable in a single box and leave the old file alone, not go on without
    // the rule.
    void regraAusente()
    {
        QVERIFY(executa(QStringLiteral("UPDATE RESTRICAO SET VARIAVEL='MULHER_INTERVALO_X' WHERE VARIAVEL='MULHER_INTERVALO'")));
        frmLisConDoadores w;
        const QString arquivo = mSessao->dir() + QStringLiteral("/m.csv");
        TestEnv::writeFile(arquivo, "antigo");
        w.labArquivo->setText(arquivo);
        w.cmdGravarCSV->click();
        // Put back before the checks: a failed check leaves the function, and the tests after it
        // would run without the rule.
        QVERIFY(executa(QStringLiteral("UPDATE RESTRICAO SET VARIAVEL='MULHER_INTERVALO' WHERE VARIAVEL='MULHER_INTERVALO_X'")));
        QCOMPARE(mSessao->caixas.size(), 1);
        QVERIFY(mSessao->caixas.first().text.contains(QStringLiteral("MULHER_INTERVALO")));
        QCOMPARE(TestEnv::readFile(arquivo), QByteArray("antigo"));
    }

    /** The file's place is asked for before the first file is written, and
     *  the window says where it went; then the same place serves again. */
    void arquivoPerguntado()
    {
        MolduraDoArquivo moldura;
        const QString pastaAntes = QDir::currentPath();
        // The window starts with a bare file name. With the session's folder as the current one, a
        // file written there by mistake would land where the check below looks for it.
        QVERIFY(QDir::setCurrent(mSessao->dir()));
        frmLisConDoadores w;
        QCOMPARE(w.labArquivo->text(), QStringLiteral("Doadores.csv"));

        // No answer has been set, so this click is a user giving up: asked once, no file, no
        // message, and the button ready for another try.
        w.cmdGravarCSV->click();
        QCOMPARE(moldura.perguntas, QStringList{QStringLiteral("Arquivo CSV|*.csv|Doadores.csv|gravar")});
        QVERIFY(!QFile::exists(QDir(mSessao->dir()).filePath(QStringLiteral("Doadores.csv"))));
        QVERIFY(mSessao->caixas.isEmpty());
        QVERIFY(w.cmdGravarCSV->isEnabled());

        const QString escolhido = QDir::toNativeSeparators(mSessao->dir() + QStringLiteral("/convocacao.csv"));
        moldura.resposta = escolhido;
        w.cmdGravarCSV->click();
        // Restored as soon as the export is done, ahead of the checks, so that a failure does not
        // leave later tests in another folder.
        QVERIFY(QDir::setCurrent(pastaAntes));
        QVERIFY(TestEnv::readFile(escolhido).startsWith("NOME,TELEFONE\r\n"));
        QCOMPARE(w.labArquivo->text(), escolhido);
        QVERIFY2(w.labProgresso->text().contains(escolhido), qPrintable(w.labProgresso->text()));
        QVERIFY(mSessao->caixas.isEmpty());

        // Third click: the place is already chosen, so the list of questions must stay empty while
        // the removed file comes back.
        moldura.perguntas.clear();
        QFile::remove(escolhido);
        w.cmdGravarCSV->click();
        QCOMPARE(moldura.perguntas, QStringList());
        QVERIFY(QFile::exists(escolhido));
    }

    /** The file proposed is a whole path in a folder that exists: the
     *  user's documents folder, or the home folder where there is none. */
    void arquivoProposto_data()
    {
        QTest::addColumn<bool>("documentos");
        QTest::newRow("documents folder") << true;
        QTest::newRow("no documents folder") << false;
    }

    void arquivoProposto()
    {
        QFETCH(bool, documentos);
        QTemporaryDir casa;
        QVERIFY(casa.isValid());
        // The null state of these values is needed later: qgetenv gives a null array for an unset
        // variable, and the guard then unsets it again instead of setting it to empty.
        const QByteArray home = qgetenv("HOME");
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        // A guard and not plain lines at the end, because a failed check returns early and the
        // changed environment would reach the remaining tests.
        const auto volta = qScopeGuard([&] {
            qputenv("HOME", home);
            if (config.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", config);
        });
        qputenv("HOME", casa.path().toLocal8Bit());
        // XDG settings can name a documents folder of their own. Pointing them into the new, empty
        // home leaves the Documents folder, made or not made below, to decide the case.
        qputenv("XDG_CONFIG_HOME", casa.filePath(QStringLiteral(".config")).toLocal8Bit());
        if (documentos)
            QVERIFY(QDir(casa.path()).mkdir(QStringLiteral("Documents")));

        MolduraDoArquivo moldura;
        frmLisConDoadores w;
        w.cmdArquivo->click();
        QCOMPARE(moldura.propostos.size(), 1);
        const QString proposto = moldura.propostos.first();
        QVERIFY2(QFileInfo(proposto).isAbsolute(), qPrintable(proposto));
        // The proposal uses the system's separators, so it is turned back to slashes before it is
        // compared with Qt's path.
        QCOMPARE(QDir::fromNativeSeparators(proposto),
                 casa.filePath(documentos ? QStringLiteral("Documents/Doadores.csv") : QStringLiteral("Doadores.csv")));
    }

    void arquivoByteAByte()
    {
        const QDate hoje = QDate::currentDate();
        // The comma in the name forces quotes around the cell. With both numbers present, the home
        // phone is the one expected in the file, not the work phone.
        doador(20, QStringLiteral("SILVA, JOÃO"), QStringLiteral("Masculino"), hoje.addYears(-30), 1, {},
               QStringLiteral("3333-2020"), QStringLiteral("4444-2020"));
        // The quotes in the name must be doubled inside a quoted cell. Only the work phone is
        // filled in, so that is the one listed.
        doador(21, QStringLiteral("JOSÉ \"ZÉ\" ÇAR"), QStringLiteral("Masculino"), hoje.addYears(-30), 1, {}, {},
               QStringLiteral("4444-2121"));
        coleta(20, 100);
        coleta(21, 100);
        frmLisConDoadores w;
        w.lisInicial->item(10)->setCheckState(Qt::Checked); // J
        w.lisInicial->item(19)->setCheckState(Qt::Checked); // S
        const QString arquivo = mSessao->dir() + QStringLiteral("/b.csv");
        w.labArquivo->setText(arquivo);
        w.cmdGravarCSV->click();
        // Compared as raw bytes to fix the code page too: É is C9, Ç is C7 and Ã is C3, one byte
        // each. The literal is cut after \xC7 because the A of "AR" is a hexadecimal digit and
        // would be read as part of the escape.
        QCOMPARE(TestEnv::readFile(arquivo),
                 QByteArray("NOME,TELEFONE\r\n\"JOS\xC9 \"\"Z\xC9\"\" \xC7" "AR\",4444-2121\r\n\"SILVA, JO\xC3O\",3333-2020\r\n"));
        QCOMPARE(w.labProgresso->text(), QStringLiteral("Arquivo gerado com sucesso em ") + QDir::toNativeSeparators(arquivo));
    }

    // The first qtde donors in the grouping's order, the name then the
    // phones: two donors of one name come in the order of their phones.
    void primeirosNaOrdem()
    {
        // This ANA has a higher code than the first one but a lower phone, 9999-0000 against
        // 9999-0001, so she comes first only if the phone decides. She stays in the database, and
        // later tests expect both.
        doador(30, QStringLiteral("ANA"), QStringLiteral("Feminino"), QDate::currentDate().addYears(-30), 1,
               QStringLiteral("9999-0000"));
        coleta(30, 100);
        frmLisConDoadores w;
        w.txtQtde->setText(QStringLiteral("3"));
        const QString arquivo = mSessao->dir() + QStringLiteral("/o.csv");
        w.labArquivo->setText(arquivo);
        w.cmdGravarCSV->click();
        QCOMPARE(Cp1252::decode(TestEnv::readFile(arquivo)),
                 QStringLiteral("NOME,TELEFONE\r\nANA,9999-0000\r\nANA,9999-0001\r\nBRUNO,3333-0002\r\n"));
    }

    // With a number of donations in a period, the period's donations are
    // counted once: the donors ahead in name order whose donations are older
    // are not read one by one.
    void periodoContadoUmaVez()
    {
        DbConnection &db = mSessao->db();
        // Inside a transaction the list reads on the window's connection,
        // where its reads are counted; undone at the end.
        QVERIFY(db.BeginTrans());
        // Declared before the window, so it runs after the window is destroyed, and also when a
        // check fails.
        const auto desfaz = qScopeGuard([&db] { db.RollbackTrans(); });
        for (int i = 0; i < 300; ++i) {
            // "AAA 000" to "AAA 299" come before ANA by name, but their donations are 500 days old
            // and fall outside the one year asked for.
            doador(2000 + i, QStringLiteral("AAA %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Masculino"),
                   QDate::currentDate().addYears(-40));
            coleta(2000 + i, 500);
        }
        frmLisConDoadores w;
        w.txtQtde->setText(QStringLiteral("2"));
        w.txtDoacoes[0]->setText(QStringLiteral("1"));
        w.txtDoacoes[1]->setText(QStringLiteral("1"));
        const QString arquivo = mSessao->dir() + QStringLiteral("/p.csv");
        w.labArquivo->setText(arquivo);
        // Created just before the click, so the inserts and the opening of the window stay out of
        // the count.
        LeiturasBanco leituras(db);
        w.cmdGravarCSV->click();
        const qint64 lidas = leituras.lidas();
        // Looking at the 300 older donors one at a time would take at least 300 reads, so a limit
        // of 200 tells the two ways apart.
        QVERIFY2(lidas >= 0 && lidas < 200, qPrintable(QString::number(lidas)));
        QCOMPARE(Cp1252::decode(TestEnv::readFile(arquivo)),
                 QStringLiteral("NOME,TELEFONE\r\nANA,9999-0000\r\nANA,9999-0001\r\n"));
        QVERIFY(mSessao->caixas.isEmpty());
    }

    // With a number of donations in a period, the collections and causes
    // read are those of the donors who gave that many: most donors of a
    // year gave once, and the period's donations are read once.
    void periodoLeColetasSoDeQuemDoouOBastante()
    {
        DbConnection &db = mSessao->db();
        // Inside a transaction the list reads on the window's connection,
        // where its reads are counted; undone at the end.
        QVERIFY(db.BeginTrans());
        const auto desfaz = qScopeGuard([&db] { db.RollbackTrans(); });
        // Gives the rows read by one export, or -1 when the file is not exactly CARLA with an
        // empty phone. The "> 0" checks on the result therefore cover the listing as well as the
        // count.
        const auto lidas = [&] {
            frmLisConDoadores w;
            w.txtDoacoes[0]->setText(QStringLiteral("2"));
            w.txtDoacoes[1]->setText(QStringLiteral("1"));
            const QString arquivo = mSessao->dir() + QStringLiteral("/d.csv");
            w.labArquivo->setText(arquivo);
            LeiturasBanco leituras(db);
            w.cmdGravarCSV->click();
            const qint64 n = leituras.lidas();
            return Cp1252::decode(TestEnv::readFile(arquivo)) == QStringLiteral("NOME,TELEFONE\r\nCARLA,\r\n") ? n
                                                                                                          : -1;
        };
        const qint64 antes = medeDepoisDoPreparo(lidas);
        QVERIFY2(antes > 0, qPrintable(QString::number(antes)));
        // 1 500 donors of one donation each over nine years: 166 in the last.
        QString erro;
        QVERIFY2(muitasDoacoes(db, 1500, 1, {}, QString(), &erro), qPrintable(erro));
        // Counts the added donations that really fall within the year, by their high codes, so the
        // limit below follows the data and not an assumed number.
        const qint64 doAno = db.scalar(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE CODIGO >= 800000000 AND "
                                                      "DATA > DATEADD(-1 YEAR TO CURRENT_DATE)"))
                                 .toLongLong();
        // With few donations in the year the limit below would prove little.
        QVERIFY2(doAno > 100, qPrintable(QString::number(doAno)));
        const qint64 depois = medeDepoisDoPreparo(lidas);
        QVERIFY2(depois > 0, qPrintable(QString::number(depois)));
        // Allows one and a half reads per added donation of the year: with 166 of them, fewer than
        // 249 more. Reading each donation and its collection too would add at least 332.
        QVERIFY2(depois - antes < doAno * 3 / 2,
                 qPrintable(QStringLiteral("%1 -> %2 (%3 donations in the year)").arg(antes).arg(depois).arg(doAno)));
        QVERIFY(mSessao->caixas.isEmpty());
    }

    // Listing a few donors reads about as many rows, however many donors
    // the blood bank has.
    void leiturasSeguemAQuantidade()
    {
        // Inserted outside a transaction, so these 400 donors remain for the next test. ZULU sorts
        // after ANA, so none of them belongs among the two asked for.
        for (int i = 0; i < 400; ++i) {
            doador(1000 + i, QStringLiteral("ZULU %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Masculino"),
                   QDate::currentDate().addYears(-40));
            coleta(1000 + i, 100);
        }
        frmLisConDoadores w;
        w.txtQtde->setText(QStringLiteral("2"));
        const QString arquivo = mSessao->dir() + QStringLiteral("/l.csv");
        w.labArquivo->setText(arquivo);
        // In a transaction, so that the list reads where it is counted.
        QVERIFY(mSessao->db().BeginTrans());
        LeiturasBanco leituras(mSessao->db());
        w.cmdGravarCSV->click();
        const qint64 lidas = leituras.lidas();
        // Ended before the checks, so that a failed one does not leave the transaction open.
        QVERIFY(mSessao->db().RollbackTrans());
        QVERIFY(lidas >= 0);
        // One read for each ZULU donor would already reach 400.
        QVERIFY2(lidas < 400, qPrintable(QString::number(lidas)));
        QCOMPARE(Cp1252::decode(TestEnv::readFile(arquivo)),
                 QStringLiteral("NOME,TELEFONE\r\nANA,9999-0000\r\nANA,9999-0001\r\n"));
    }

    /** Cells a spreadsheet would run as formulas are written as text; a name
     *  the file's code page cannot hold is counted for the user. */
    void celulasDePlanilha()
    {
        const QDate hoje = QDate::currentDate();
        doador(40, QStringLiteral("=2+3 MARIA"), QStringLiteral("Feminino"), hoje.addYears(-30), 1,
               QStringLiteral("=1+1"));
        doador(41, QStringLiteral("+55 KARLA"), QStringLiteral("Feminino"), hoje.addYears(-30), 1,
               QStringLiteral("@SOMA(A1)"));
        doador(42, QStringLiteral("-LUIZA"), QStringLiteral("Feminino"), hoje.addYears(-30), 1,
               QStringLiteral("-3333"));
        doador(43, QStringLiteral("@NINA"), QStringLiteral("Feminino"), hoje.addYears(-30), 1,
               QStringLiteral("+55 11 3333"));
        doador(44, QStringLiteral("ŁUKASZ"), QStringLiteral("Masculino"), hoje.addYears(-30), 1,
               QStringLiteral("9999-4444"));
        // A tab or a carriage return before a formula: a spreadsheet skips it.
        doador(45, QStringLiteral("\t=TEREZA"), QStringLiteral("Feminino"), hoje.addYears(-30), 1,
               QStringLiteral("\r=9999"));
        doador(46, QStringLiteral("\r+URSULA"), QStringLiteral("Feminino"), hoje.addYears(-30), 1,
               QStringLiteral("\t-3333"));
        for (int d = 40; d <= 46; ++d)
            coleta(d, 100);
        frmLisConDoadores w;
        // The 400 ZULU donors are still there, so the count is raised well above all the donors
        // inserted so far; otherwise some of these seven could be cut off.
        w.txtQtde->setText(QStringLiteral("1000"));
        const QString arquivo = mSessao->dir() + QStringLiteral("/f.csv");
        w.labArquivo->setText(arquivo);
        mSessao->caixas.clear();
        w.cmdGravarCSV->click();
        const QByteArray b = TestEnv::readFile(arquivo);
        // Each pattern holds the line breaks on both sides, so it matches a whole row wherever it
        // was sorted. An apostrophe goes before the cell's first character, even a tab or carriage
        // return; cells with a carriage return are quoted as well, those with a tab are not. Ł has
        // no place in the code page and becomes "?".
        for (const char *linha : {"\r\n'=2+3 MARIA,'=1+1\r\n", "\r\n'+55 KARLA,'@SOMA(A1)\r\n",
                                  "\r\n'-LUIZA,'-3333\r\n", "\r\n'@NINA,'+55 11 3333\r\n",
                                  "\r\n?UKASZ,9999-4444\r\n", "\r\n'\t=TEREZA,\"'\r=9999\"\r\n",
                                  "\r\n\"'\r+URSULA\",'\t-3333\r\n"})
            QVERIFY2(b.contains(linha), b.constData());
        QVERIFY(b.startsWith("NOME,TELEFONE\r\n"));
        // The lost letter does not stop the export: the file is complete, and one box tells the
        // user that 1 name was affected.
        QCOMPARE(mSessao->caixas.size(), 1);
        QVERIFY2(mSessao->caixas.first().text.startsWith(QStringLiteral("1 nome(s) com letras")),
                 qPrintable(mSessao->caixas.first().text));
    }
};

QTEST_MAIN(tst_frmLisConDoadores)
#include "tst_frmLisConDoadores.moc"
