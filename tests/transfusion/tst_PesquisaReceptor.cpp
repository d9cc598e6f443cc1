#include "transfusion/frmTraBolsa.h"

#include "donation/frmSearchDoadorDoacao.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include "tests/support/RegisterDriver.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using TestEnv::SessaoDeTeste;

namespace {

// The recipient search as it first was: every recipient's documents joined,
// then the distinct rows sorted. Its order among equal names was the
// engine's sort's (not a stable one), so the reference completes it with the
// code and the chart, the order the window promises.
const QString kAntiga = QStringLiteral(
    "SELECT DISTINCT RECEPTOR.CODIGO, RECEPTOR.NOME AS \"Nome do Receptor\", RECEPTOR.NASCIMENTO AS \"Nascimento\", "
    "BOLSA_MOVIMENTO.PRONTUARIO AS \"Prontuário\" FROM RECEPTOR LEFT JOIN BOLSA_MOVIMENTO ON "
    "RECEPTOR.CODIGO=BOLSA_MOVIMENTO.RECEPTOR ORDER BY RECEPTOR.NOME, RECEPTOR.CODIGO, BOLSA_MOVIMENTO.PRONTUARIO ");
const QString kAntigaExtras =
    QStringLiteral(" CASE WHEN RECEPTOR.FALECIDO=-1 THEN 'Sim' ELSE 'Não' END AS \"Falecido\"");

/** The keys typed into the dialog. */
struct Chave
{
    QString nome, nascimento, prontuario;
};

void digita(frmSearchDoadorDoacao &dlg, const Chave &c)
{
    dlg.txtNome->setText(c.nome.isEmpty() ? frmSearchDoadorDoacao::Placeholder : c.nome);
    dlg.mskDataNascimento->setText(c.nascimento);
    dlg.txtRegistro->setText(c.prontuario);
}

/** Every cell of the rows the dialog shows, a row a line. */
QStringList linhas(const frmSearchDoadorDoacao &dlg)
{
    QStringList r;
    const QAbstractItemModel *m = dlg.dgPesquisa->model();
    for (int l = 0; l < m->rowCount(); ++l) {
        QStringList celulas;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QVariant v = m->data(m->index(l, c));
            celulas << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        r << celulas.join(QLatin1Char('|'));
    }
    return r;
}

} // namespace

/** The recipient search of a new transfusion document gives the rows the
 *  first statement gave, in the same order, whatever key is typed: equal
 *  names, recipients without documents or with several (a chart repeated,
 *  another, none), null birth dates and death marks, more than 100 names
 *  before the one sought. */
class tst_PesquisaReceptor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void mesmasLinhas_data();
    void mesmasLinhas();

private:
    std::unique_ptr<SessaoDeTeste> mSessao;
};

void tst_PesquisaReceptor::initTestCase()
{
    mSessao = std::make_unique<SessaoDeTeste>();
    gUnidade = 1;
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Transfusão"), true, false, true, false, false, frmTraBolsa::Chave);
    // 150 recipients named before all others, without documents.
    QVERIFY(mSessao->executa(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 150) DO BEGIN "
        "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, FALECIDO) VALUES (1000 + :I, 'AAA ' || LPAD(:I, 3, '0'), 1, 0); "
        "I = I + 1; END END")));
    const char *const linhasFixas[] = {
        // Equal names, codes not in name order; one with several documents
        // (a chart twice, another, none), one with none, one with a null
        // birth date.
        "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, NASCIMENTO, FALECIDO) VALUES (20, 'ANA SOUZA', 1, '1980-01-01', 0)",
        "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, NASCIMENTO, FALECIDO) VALUES (11, 'ANA SOUZA', 1, '1980-01-01', 0)",
        "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, NASCIMENTO, FALECIDO) VALUES (14, 'ANA SOUZA', 1, NULL, 0)",
        "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, NASCIMENTO, FALECIDO) VALUES (15, 'ANA SOUZA', 1, '1979-03-04', 0)",
        // Deceased, and a null death mark.
        "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, NASCIMENTO, FALECIDO) VALUES (12, 'ANA SILVA', 1, NULL, -1)",
        "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, NASCIMENTO, FALECIDO) VALUES (13, 'BRUNO LIMA', 1, '1980-01-01', NULL)",
        // Past the first 100 names, sharing a chart with the first ones.
        "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, NASCIMENTO, FALECIDO) VALUES (16, 'ZELIA ROCHA', 1, '1990-02-02', 0)",
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
        "VALUES (101, 1, 1, '2024-06-01', 11, 'P2', 1)",
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
        "VALUES (102, 1, 1, '2024-06-02', 11, 'P1', 1)",
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
        "VALUES (103, 1, 1, '2024-06-03', 11, NULL, 1)",
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
        "VALUES (104, 1, 1, '2024-06-04', 11, 'P1', 1)",
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
        "VALUES (105, 1, 1, '2024-06-05', 12, 'P1', 1)",
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
        "VALUES (106, 1, 1, '2024-06-06', 13, 'X9', 1)",
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
        "VALUES (107, 1, 1, '2024-06-07', 15, 'A1', 1)",
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
        "VALUES (108, 1, 1, '2024-06-08', 16, 'P1', 1)",
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA, RECEPTOR, PRONTUARIO, AGENCIA) "
        "VALUES (109, 1, 1, '2024-06-09', 16, 'P1', 1)",
    };
    for (const char *sql : linhasFixas)
        QVERIFY(mSessao->executa(QString::fromUtf8(sql)));
}

void tst_PesquisaReceptor::cleanupTestCase()
{
    frmTraBolsa::exibeModal = [](QDialog &dlg) { dlg.exec(); };
    gPermissao.reset();
    mSessao.reset();
}

void tst_PesquisaReceptor::mesmasLinhas_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("nascimento");
    QTest::addColumn<QString>("prontuario");
    QTest::addColumn<int>("esperadas");
    QTest::newRow("name prefix, equal names") << QStringLiteral("ana") << QString() << QString() << 7;
    QTest::newRow("name pattern") << QStringLiteral("%souza") << QString() << QString() << 6;
    QTest::newRow("past the first 100 names") << QStringLiteral("aaa") << QString() << QString() << 100;
    QTest::newRow("name after 150 others") << QStringLiteral("zélia") << QString() << QString() << 1;
    QTest::newRow("chart of several recipients") << QString() << QString() << QStringLiteral("P1") << 3;
    QTest::newRow("chart of one") << QString() << QString() << QStringLiteral("X9") << 1;
    QTest::newRow("chart found nowhere") << QString() << QString() << QStringLiteral("NADA") << 0;
    QTest::newRow("birth date") << QString() << QStringLiteral("01/01/1980") << QString() << 5;
    QTest::newRow("name and birth date") << QStringLiteral("ana") << QStringLiteral("01/01/1980") << QString() << 4;
}

void tst_PesquisaReceptor::mesmasLinhas()
{
    QFETCH(QString, nome);
    QFETCH(QString, nascimento);
    QFETCH(QString, prontuario);
    QFETCH(int, esperadas);
    const Chave chave{nome, nascimento, prontuario};

    frmSearchDoadorDoacao antiga;
    antiga.setFindReceptor(true);
    QVERIFY(antiga.setSQL(kAntiga, kAntigaExtras));
    digita(antiga, chave);
    antiga.Procurar();
    const QStringList referencia = linhas(antiga);
    QCOMPARE(referencia.size(), esperadas);

    // The window's own search, as the user runs it from Novo.
    QStringList achadas;
    int buscas = 0;
    frmTraBolsa::exibeModal = [&](QDialog &d) {
        auto &dlg = static_cast<frmSearchDoadorDoacao &>(d);
        digita(dlg, chave);
        mSessao->caixas.clear();
        dlg.botPesquisar->click();
        achadas = linhas(dlg);
        ++buscas;
        dlg.xCodigo = 0;
    };
    frmTraBolsa janela;
    janela.Novo();
    QCOMPARE(buscas, 1);
    QCOMPARE(achadas, referencia);
}

QTEST_MAIN(tst_PesquisaReceptor)
#include "tst_PesquisaReceptor.moc"
