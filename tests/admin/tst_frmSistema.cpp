/*
 * Drives the units window through its fields and its save and delete calls, then reads the SISTEMA
 * table back over a connection of its own. One test session and the security database in its
 * directory are opened once and shared, so table rows and the INI file carry over from one test to
 * the next. Before each test only the recorded message boxes and gUnidade, the unit in use, are
 * set back; the window's refusals depend on the latter.
 */
#include "admin/frmSistema.h"
#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "session/RunState.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

/** The units window: the register cycle on the security database; the main
 *  unit and the unit in use are kept. */
class tst_frmSistema : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv::SessaoDeTeste> mSessao;
    DbConnection mSeg;

    QVariant valor(const QString &sql, const QVariantList &valores = {})
    {
        return mSeg.scalar(sql, valores);
    }

private slots:
    void initTestCase()
    {
        mSessao = std::make_unique<TestEnv::SessaoDeTeste>();
        QVERIFY2(mSeg.open(TestEnv::embedded(mSessao->dir() + QStringLiteral("/Kq.fdb"))), qPrintable(mSeg.lastError()));
    }

    void init()
    {
        mSessao->caixas.clear();
        gUnidade = 1;
    }

    void ciclo()
    {
        frmSistema w;
        QCOMPARE(w.codigoAtual(), -1);
        w.txtCampo(0)->setText(QStringLiteral("ZelboLeste"));
        w.Salvar();
        // Saving a new unit raises no box and empties the window: code -1 and a blank field again.
        // The new code therefore has to be read from the table by name.
        QVERIFY(mSessao->caixas.isEmpty());
        QCOMPARE(w.codigoAtual(), -1);
        QVERIFY(w.txtCampo(0)->text().isEmpty());
        const int codigo = valor(QStringLiteral("SELECT CODIGO FROM SISTEMA WHERE NOME='ZelboLeste'")).toInt();
        QVERIFY(codigo > 1);
        // The login lists units by DESCRICAO, which this window does not edit.
        QCOMPARE(valor(QStringLiteral("SELECT DESCRICAO FROM SISTEMA WHERE CODIGO=?"), {codigo}).toString(),
                 QStringLiteral("ZelboLeste"));

        // The new unit is no longer current, so a search must bring it back; a part of the name in
        // capitals, LESTE for ZelboLeste, is enough. Saving a unit that was found keeps it
        // current, unlike saving a new one.
        QVERIFY(TestEnv::pesquisa(w, QStringLiteral("LESTE"), 1));
        QCOMPARE(w.codigoAtual(), codigo);
        w.txtCampo(0)->setText(QStringLiteral("ZelboOeste"));
        w.Salvar();
        QCOMPARE(w.codigoAtual(), codigo);
        QCOMPARE(valor(QStringLiteral("SELECT NOME FROM SISTEMA WHERE CODIGO=?"), {codigo}).toString(),
                 QStringLiteral("ZelboOeste"));

        w.Excluir();
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SISTEMA WHERE CODIGO=?"), {codigo}).toInt(), 0);
        QCOMPARE(w.codigoAtual(), -1);
    }

    void unidadesMantidas_data()
    {
        QTest::addColumn<int>("unidade");
        QTest::addColumn<int>("logada");
        // Unit 1 is tried while unit 2 is logged in, so being the main unit is the only ground for
        // keeping it.
        QTest::newRow("main unit") << 1 << 2;
        QTest::newRow("unit in use") << 3 << 3;
    }

    void unidadesMantidas()
    {
        QFETCH(int, unidade);
        QFETCH(int, logada);
        // Makes the row or rewrites its name, so the test runs whatever earlier ones left under
        // that code.
        mSeg.Execute(QStringLiteral("UPDATE OR INSERT INTO SISTEMA (CODIGO, NOME) VALUES (?, ?) MATCHING (CODIGO)"),
                     {unidade, QStringLiteral("Unidade%1").arg(unidade)});
        gUnidade = qint16(logada);
        frmSistema w;
        QVERIFY(TestEnv::pesquisa(w, valor(QStringLiteral("SELECT NOME FROM SISTEMA WHERE CODIGO=?"), {unidade}).toString(), 1));
        QCOMPARE(w.codigoAtual(), unidade);
        w.Excluir();
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SISTEMA WHERE CODIGO=?"), {unidade}).toInt(), 1);
        QCOMPARE(mSessao->caixas.size(), 1);
        QCOMPARE(w.codigoAtual(), unidade);
    }

    /** The login lists the units whose name matches the system name of the
     *  INI file: the main unit and the unit in use keep such a name. */
    void renomeadasForaDoLogin_data()
    {
        QTest::addColumn<int>("unidade");
        QTest::addColumn<int>("logada");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("main unit out of the list") << 1 << 2 << "Outro" << false;
        QTest::newRow("main unit within the list") << 1 << 2 << "ZelboNorte" << true;
        QTest::newRow("unit in use out of the list") << 3 << 3 << "Outro" << false;
        // Unit 3 again, but with unit 1 logged in: neither main nor in use, it may take a name the
        // pattern does not match.
        QTest::newRow("another unit out of the list") << 3 << 1 << "Outro" << true;
    }

    void renomeadasForaDoLogin()
    {
        QFETCH(int, unidade);
        QFETCH(int, logada);
        QFETCH(QString, nome);
        QFETCH(bool, aceito);
        const QString ini = mSessao->dir() + QStringLiteral("/Zelbo.ini");
        IniFile::setValue(ini, QStringLiteral("System"), QStringLiteral("Name"), QStringLiteral("Zelbo%"));
        // A failed check returns from the test at once, so a guard puts the pattern back to % on
        // every way out.
        const auto volta = qScopeGuard([&] {
            IniFile::setValue(ini, QStringLiteral("System"), QStringLiteral("Name"), QStringLiteral("%"));
        });
        mSeg.Execute(QStringLiteral("UPDATE OR INSERT INTO SISTEMA (CODIGO, NOME) VALUES (?, ?) MATCHING (CODIGO)"),
                     {unidade, QStringLiteral("ZelboUnidade%1").arg(unidade)});
        const QString antes = valor(QStringLiteral("SELECT NOME FROM SISTEMA WHERE CODIGO=?"), {unidade}).toString();
        gUnidade = qint16(logada);
        frmSistema w;
        QVERIFY(TestEnv::pesquisa(w, antes, 1));
        QCOMPARE(w.codigoAtual(), unidade);
        w.txtCampo(0)->setText(nome);
        w.Salvar();
        QCOMPARE(valor(QStringLiteral("SELECT NOME FROM SISTEMA WHERE CODIGO=?"), {unidade}).toString(),
                 aceito ? nome : antes);
        // An accepted name raises no box at all; a refused one must raise one that mentions the
        // login.
        QCOMPARE(mSessao->caixas.isEmpty(), aceito);
        if (!aceito) {
            QVERIFY(mSessao->caixas.first().text.contains(QStringLiteral("login")));
            QCOMPARE(w.txtCampo(0)->text(), nome);
        }
        mSeg.Execute(QStringLiteral("UPDATE SISTEMA SET NOME=? WHERE CODIGO=?"), {antes, unidade});
    }
};

QTEST_MAIN(tst_frmSistema)
#include "tst_frmSistema.moc"
