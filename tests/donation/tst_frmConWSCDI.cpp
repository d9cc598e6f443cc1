/*
 * Drives the deferral query dialog as a user would: fills its boxes, clicks its buttons, picks
 * rows, and checks what it asks, shows and hands back. The query itself is a static function slot,
 * replaced for the run by a lambda that records each request in mPedidos and answers a fixed table
 * of four rows. Message boxes go to mBase, which is reset together with mPedidos before each test,
 * so a test sees its own traffic. The last tests leave the dialog and check ConclusaoCDI, which
 * turns the handed-over text into a screening conclusion and a cause.
 */
#include "donation/frmConWSCDI.h"
#include "tests/donation/BaseDoacao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

namespace {

// One call of the query with the arguments as the dialog passed them, so that a test can check
// converted values, such as F for Feminino.
struct Pedido
{
    QString nascimento, sexo, nome;
    bool usarAno = false;
};

/** The table the state system's client answers. */
RecordsetPtr tabela(const QList<QStringList> &linhas)
{
    // The order counts: cells are filled by position, the choice test reads field 5 as the
    // details, and the dialog hides that column.
    RecordsetPtr rs = Recordset::create({{QStringLiteral("Nascimento"), FieldTypes::adVarChar, 12},
                                         {QStringLiteral("Nome do Doador"), FieldTypes::adVarChar, 120},
                                         {QStringLiteral("Impedimento"), FieldTypes::adVarChar, 12},
                                         {QStringLiteral("Tipo"), FieldTypes::adVarChar, 30},
                                         {QStringLiteral("Banco Impedimento"), FieldTypes::adVarChar, 120},
                                         {QStringLiteral("Detalhes"), FieldTypes::adVarChar, 1000}});
    for (const QStringList &l : linhas) {
        rs->AddNew();
        // value() gives an empty string past the end of a short list, so a row with fewer than six
        // cells is still filled.
        for (int c = 0; c < 6; ++c)
            rs->setValue(c, l.value(c));
        rs->Update();
    }
    // After the loop the current record is the last one added; the reader must start at the first.
    rs->MoveFirst();
    return rs;
}

// escolhaDaLinha addresses these rows by position: 0 has no deferral and is fit, 1 carries a date
// and a bank and is unfit, 2 and 3 have no birth date and are messages, which give no assessment.
// A row put in between would shift that test's data.
const QList<QStringList> resposta = {
    {"05/03/1980", "MARIA DA SILVA", "", "", "", "Doador: MARIA DA SILVA\n"},
    {"05/03/1980", "MARIA SOUZA", "10/01/2024", "Temporário", "HEMOCENTRO X", "Doador: MARIA SOUZA\n"},
    {"", "Nenhum doador encontrado", "", "", "", "Nenhum doador encontrado"},
    {"", "Erro de acesso ao SHT", "", "", "", "Verifique o acesso à internet! Tente novamente!"},
};

} // namespace

/** The deferred-donor query window over a scripted state-system answer. */
class tst_frmConWSCDI : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        // The lambda holds this, so cleanupTestCase empties the slot before the test object goes.
        frmConWSCDI::consulta() = [this](const QString &n, const QString &s, const QString &nome, bool ano) {
            mPedidos << Pedido{n, s, nome, ano};
            return tabela(resposta);
        };
    }
    void cleanupTestCase()
    {
        frmConWSCDI::consulta() = {};
        mBase.fecha();
    }
    void init()
    {
        mBase.captura();
        mPedidos.clear();
    }

    void chaves_data()
    {
        QTest::addColumn<QString>("nascimento");
        QTest::addColumn<bool>("usarAno");
        QTest::addColumn<QString>("sexo");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("mensagem");
        // 31 February has the right shape but is no day of the calendar, so the digits alone do
        // not pass.
        QTest::newRow("bad date") << "31/02/1980" << false << "Feminino" << "MARIA" << "Data de nascimento inválida!";
        // Searching by year alone does not excuse a zero day and month.
        QTest::newRow("bad date, year only") << "00/00/1980" << true << "Feminino" << "MARIA" << "Data de nascimento inválida!";
        QTest::newRow("no sex") << "05/03/1980" << false << "" << "MARIA" << "Sexo não selecionado!";
        // Five characters typed, three once the blanks at the ends are dropped: the length is
        // taken after trimming, and the next row shows that four pass.
        QTest::newRow("three letters") << "05/03/1980" << false << "Feminino" << " ANA "
                                       << "Nome do Doador não pode ser vazio!\nNome muito curto!";
        QTest::newRow("four letters") << "05/03/1980" << true << "Feminino" << "MARI" << "";
    }
    void chaves()
    {
        QFETCH(QString, nascimento);
        QFETCH(bool, usarAno);
        QFETCH(QString, sexo);
        QFETCH(QString, nome);
        QFETCH(QString, mensagem);
        frmConWSCDI dlg;
        dlg.mskDataNascimento->setText(nascimento);
        dlg.chkUsarAno->setChecked(usarAno);
        dlg.cboSexo->setCurrentIndex(dlg.cboSexo->findText(sexo));
        dlg.txtNome->setText(nome);
        dlg.botPesquisar->click();
        if (mensagem.isEmpty()) {
            QVERIFY(mBase.caixas.isEmpty());
            QCOMPARE(mPedidos.size(), 1);
            QCOMPARE(mPedidos.at(0).sexo, QStringLiteral("F"));
            QCOMPARE(mPedidos.at(0).usarAno, usarAno);
            QCOMPARE(dlg.dgPesquisa->model()->rowCount(), 4);
            // Column 5 is hidden from the grid, yet its text still feeds rtbInformacoes when a row
            // is chosen.
            QVERIFY(dlg.dgPesquisa->isColumnHidden(5));
        } else {
            QCOMPARE(mBase.textos(), QStringList{mensagem});
            // A refused form must not reach the state system at all.
            QVERIFY(mPedidos.isEmpty());
        }
    }

    void escolhaDaLinha_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<QString>("avaliacao");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("banco");
        QTest::newRow("fit") << 0 << "Apto" << "" << "";
        QTest::newRow("deferred") << 1 << "Inapto" << "10/01/2024" << "HEMOCENTRO X";
        QTest::newRow("message row") << 2 << "" << "" << "";
        QTest::newRow("access error") << 3 << "" << "" << "";
    }
    void escolhaDaLinha()
    {
        QFETCH(int, linha);
        QFETCH(QString, avaliacao);
        QFETCH(QString, data);
        QFETCH(QString, banco);
        frmConWSCDI dlg;
        pesquisa(dlg);
        // Start from another row so that the choice always changes rows.
        dlg.dgPesquisa->setCurrentIndex(dlg.dgPesquisa->model()->index(linha == 1 ? 0 : 1, 1));
        dlg.dgPesquisa->setCurrentIndex(dlg.dgPesquisa->model()->index(linha, 1));
        QCOMPARE(dlg.cboAvaliacao->currentText(), avaliacao);
        QCOMPARE(dlg.txtData->text(), data);
        QCOMPARE(dlg.txtBanco->text(), banco);
        // The details follow the row even when it is a message, for which the other three boxes
        // stay empty.
        QCOMPARE(dlg.rtbInformacoes->toPlainText(), resposta.at(linha).at(5));
    }

    void confirmacao_data()
    {
        QTest::addColumn<QString>("avaliacao");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("empty") << "" << "" << "" << "A avaliação não pode ser vazia!" << "";
        QTest::newRow("unfit by hand") << "Inapto" << "" << ""
                                       << "A Data e o Banco de Sangue não podem ser vazia para doadores inaptos!" << "";
        QTest::newRow("unfit, no bank") << "Inapto" << "10/01/2024" << ""
                                        << "A Data e o Banco de Sangue não podem ser vazia para doadores inaptos!" << "";
        QTest::newRow("fit with a deferral") << "Apto" << "10/01/2024" << "HEMOCENTRO X"
                                             << "A Data e o Banco de Sangue não pode ser preenchida para doadores aptos!"
                                             << "";
        // For a fit donor the date and the bank are refused when both are filled; the date alone
        // passes, and the empty bank leaves its place after the last dash.
        QTest::newRow("fit, date without bank") << "Apto" << "10/01/2024" << "" << "" << "Apto - 10/01/2024 - ";
        QTest::newRow("fit") << "Apto" << "" << "" << "" << "Apto";
        QTest::newRow("unfit") << "Inapto" << "10/01/2024" << "HEMOCENTRO X" << ""
                               << "Inapto - 10/01/2024 - HEMOCENTRO X";
    }
    void confirmacao()
    {
        QFETCH(QString, avaliacao);
        QFETCH(QString, data);
        QFETCH(QString, banco);
        QFETCH(QString, mensagem);
        QFETCH(QString, resultado);
        frmConWSCDI dlg;
        dlg.cboAvaliacao->setCurrentIndex(dlg.cboAvaliacao->findText(avaliacao));
        dlg.txtData->setText(data);
        dlg.txtBanco->setText(banco);
        dlg.cmdConfirmar->click();
        QCOMPARE(mBase.textos(), mensagem.isEmpty() ? QStringList{} : QStringList{mensagem});
        QCOMPARE(dlg.confirmado(), mensagem.isEmpty());
        QCOMPARE(dlg.resultado(), resultado);
    }

    // Esc and the close button hand nothing over.
    void escNadaEntrega()
    {
        frmConWSCDI dlg;
        pesquisa(dlg);
        dlg.dgPesquisa->setCurrentIndex(dlg.dgPesquisa->model()->index(1, 1));
        // Shown first, or the check that Esc hid the window would hold without the key.
        dlg.show();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.confirmado());
        QCOMPARE(dlg.resultado(), QString());
        dlg.show();
        dlg.close();
        QCOMPARE(dlg.resultado(), QString());
    }

    void conclusaoDaTriagem_data()
    {
        QTest::addColumn<QString>("cdi");
        QTest::addColumn<QString>("conclusao");
        QTest::addColumn<int>("causa");
        QTest::newRow("unfit") << "Inapto - 10/01/2024 - X" << "Não" << 4;
        QTest::newRow("fit") << "Apto" << "Sim" << 0;
        QTest::newRow("empty") << "" << "Sim" << 0;
    }
    void conclusaoDaTriagem()
    {
        QFETCH(QString, cdi);
        QFETCH(QString, conclusao);
        QFETCH(int, causa);
        QString c;
        QCOMPARE(ConclusaoCDI(cdi, &c), causa);
        QCOMPARE(c, conclusao);
    }

    // Without its rule the query gives no verdict, never "Sim".
    void conclusaoSemRegra()
    {
        QVERIFY(mBase.executa({"UPDATE RESTRICAO SET VARIAVEL='X_CDI' WHERE VARIAVEL='CDI'"}));
        // Not empty, so that the check below sees ConclusaoCDI clear it.
        QString c = QStringLiteral("x");
        const int r = ConclusaoCDI(QStringLiteral("Apto"), &c);
        // The rule goes back before the comparisons: a failing QCOMPARE leaves the function at
        // once, and whatever ran later would lack the rule.
        QVERIFY(mBase.executa({"UPDATE RESTRICAO SET VARIAVEL='CDI' WHERE VARIAVEL='X_CDI'"}));
        QCOMPARE(r, -1);
        QCOMPARE(c, QString());
    }

private:
    // Runs a valid search, leaving the four rows in the grid. A failing check returns from this
    // helper and not from its caller, so the test goes on, already marked as failed.
    void pesquisa(frmConWSCDI &dlg)
    {
        dlg.mskDataNascimento->setText(QStringLiteral("05/03/1980"));
        dlg.cboSexo->setCurrentIndex(dlg.cboSexo->findText(QStringLiteral("Feminino")));
        dlg.txtNome->setText(QStringLiteral("MARIA"));
        dlg.botPesquisar->click();
        QVERIFY(mBase.caixas.isEmpty());
    }

    BaseDoacao mBase;
    QList<Pedido> mPedidos;
};

QTEST_MAIN(tst_frmConWSCDI)
#include "tst_frmConWSCDI.moc"
