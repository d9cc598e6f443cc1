/*
 * Loads a small blood bank fixture into a test database and checks two listing windows against it,
 * from the counts of a query up to the printed text. The fixture is imported once, in a single
 * confirmed transaction, and the tests after it read it. A printing test fills in a window, sends
 * it through the shared print helper, then looks at the text recovered from the PDF or at the
 * message boxes the session collected. Slot order matters: Qt Test runs slots as declared, and the
 * recipient picker test needs the recipients inserted just before it. The last test closes listing
 * windows with Escape.
 */
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/report/Report.h"
#include "reports/PeriodoDatas.h"
#include "reports/frmLisConDoadores.h"
#include "reports/frmLisReposicoes.h"
#include "reports/frmLisTraAgencia.h"
#include "tests/support/LeiturasBanco.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

/** The agency transfusion listing and the replacement listing: their
 *  counts, modes and messages, each printout read back from its PDF. */
class tst_ListagensTransfusao : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv::SessaoDeTeste> mSessao;
    // Each printout replaces this one file in the session's directory, so its text has to be taken
    // before the next print.
    QString mPdf;

    /** The fixture's import under way, when there is one. */
    TestEnv::Importacao *mImportacao = nullptr;

    // Runs one statement by whichever path is open: the import while initTestCase has one under
    // way, the session otherwise, as in muitosReceptores.
    bool executa(const QString &sql, const QVariantList &v = {})
    {
        if (!mImportacao)
            return mSessao->executa(sql, v);
        if (mImportacao->executa(sql, v))
            return true;
        // QVERIFY in the caller reports only that the result was false, so the import's own error
        // text goes to the log here.
        qWarning("%s", qPrintable(mImportacao->erro()));
        return false;
    }
    /** bag: stock code; movimento: document; devolucao: TIPO_DEVOLUCAO or -1 when not returned. */
    void bolsa(int codigo, int componente, int movimento, int devolucao, const QVariant &beneficiamento = {})
    {
        // The bags all come from donation 1 and carry employees 5 and 6 as their two checkers, so
        // both must already be in the fixture.
        QVERIFY(executa(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, "
                                       "CONFERENCIA1, CONFERENCIA2) VALUES (?, 1, ?, '2030-01-01', 5, 6)"),
                        {codigo, componente}));
        // The return date and the return type are filled or left NULL together. Zero is a real
        // type, used for a returned reservation, so only a negative argument means no return: bag
        // 105 passes 0 and gets 20 March 2025, bag 104 passes -1 and gets two NULLs.
        QVERIFY(executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, "
                                       "BENEFICIAMENTO, DATA_DEVOLUCAO, TIPO_DEVOLUCAO) VALUES (?, ?, ?, ?, ?)"),
                        {movimento, codigo, beneficiamento,
                         devolucao < 0 ? QVariant() : QVariant(QDate(2025, 3, 20)),
                         devolucao < 0 ? QVariant() : QVariant(devolucao)}));
    }
    /** The printout of w as text, through the window's print command. */
    QString imprime(DataWindow &w)
    {
        // Stays empty when the window answers with a message and never reaches the report, or when
        // the export fails.
        QString texto;
        // Called with the report while Imprimir runs. Removing the old file first keeps a failed
        // export from leaving an earlier printout to be read. With -layout pdftotext keeps the
        // columns side by side, and "-" sends the text to standard output, from where it lands in
        // texto.
        SaidaRelatorio::setHook([&](Report &r, bool, QWidget *, const QString &) {
            QFile::remove(mPdf);
            if (r.exportPdf(mPdf))
                TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), mPdf, QStringLiteral("-")}, &texto);
        });
        w.Imprimir(true);
        // The lambda refers to a local variable of this call, so it must be unhooked before the
        // method returns.
        SaidaRelatorio::setHook({});
        return texto;
    }

private slots:
    // Runs once, before the tests. Movement 10 is a plain transfusion for MARIA and 11 her
    // outpatient reservation; 12 is JOSE's at another agency and 13 is JOSE's in April. A March
    // listing of agency 3 must therefore show 10 and 11 and leave out the other two.
    void initTestCase()
    {
        // The session comes first, since both the PDF path and the import's connection are taken
        // from it.
        mSessao = std::make_unique<TestEnv::SessaoDeTeste>();
        mPdf = mSessao->dir() + QStringLiteral("/l.pdf");
        // One transaction of the owner, as a site's import records it (the
        // desks record no donation already signed, no bag already checked):
        // donation 1, released (typed, signed off and its bags checked),
        // recorded whole with its results.
        TestEnv::Importacao importacao(mSessao->db());
        // From here executa and bolsa write through the import. The pointer aims at a local
        // object, so the guard clears it on every way out, the early return of a failed QVERIFY
        // included, and later tests fall back to the session.
        mImportacao = &importacao;
        const auto fim = qScopeGuard([this] { mImportacao = nullptr; });
        // The statements run in array order, so a row comes before those that name its code:
        // employees 5 and 6 before donation 1, recipients 71 and 72 before their movements.
        for (const char *sql : {
                 "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
                 "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
                 "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (3, 'CAMPINAS', 25, 'Ativo')",
                 "INSERT INTO AGENCIA (CODIGO, NOME, CODIGO_SHT) VALUES (3, 'AGENCIA TRES', '03')",
                 "INSERT INTO AGENCIA (CODIGO, NOME, CODIGO_SHT) VALUES (4, 'AGENCIA QUATRO', '04')",
                 "INSERT INTO MEDICO (CODIGO, NOME) VALUES (1, 'DR CARLOS')",
                 "INSERT INTO CONVENIO (CODIGO, DESCRICAO) VALUES (1, 'SUS')",
                 // O+, as the donation: its red cells fit them.
                 "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, NASCIMENTO, FALECIDO, TIPO_SANGUINEO) VALUES (71, 'MARIA', 3, "
                 "'1950-01-02', 0, 11)",
                 "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, FONE_CELULAR, FALECIDO, TIPO_SANGUINEO) VALUES (72, 'JOSE', 3, "
                 "'9999-7272', -1, 11)",
                 "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR UM')",
                 "INSERT INTO DOADOR (CODIGO, NOME) VALUES (2, 'DOADOR DOIS')",
                 "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_SANGUINEO, DIGITADOR, "
                 "SOROLOGIA_CONFERENTE) VALUES (1, 1, 202500001, '2025-03-01', 'Encerrada', 11, 5, 6)",
                 TestEnv::resultadosDigitados,
                 "UPDATE COMPONENTE_SANGUINEO SET DOADOR_REPOSICAO=2 WHERE CODIGO=2",
                 // transfusion at agency 3 in the period
                 "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, AGENCIA, DATA, RESERVA, AMBULATORIAL, RECEPTOR, "
                 "MEDICO, CONVENIO) VALUES (10, 1, 1, 3, '2025-03-10', 0, 0, 71, 1, 1)",
                 // reservation, outpatient
                 "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, AGENCIA, DATA, RESERVA, AMBULATORIAL, RECEPTOR, "
                 "MEDICO, CONVENIO) VALUES (11, 1, 1, 3, '2025-03-11', -1, -1, 71, 1, 1)",
                 // another agency, and one out of the period
                 "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, AGENCIA, DATA, RESERVA, AMBULATORIAL, RECEPTOR, "
                 "MEDICO, CONVENIO) VALUES (12, 1, 1, 4, '2025-03-10', 0, 0, 72, 1, 1)",
                 "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, AGENCIA, DATA, RESERVA, AMBULATORIAL, RECEPTOR, "
                 "MEDICO, CONVENIO) VALUES (13, 1, 1, 3, '2025-04-10', 0, 0, 72, 1, 1)"})
            QVERIFY(executa(QString::fromUtf8(sql)));
        // Bags 101 and 102 both count as transfused under the plain component name, one never
        // returned and the other returned with type 1, which makes the 0/0/2 expected in
        // contagensPorAgencia. The processing of 103 gives it a line of its own, 0/0/1.
        bolsa(101, 2, 10, -1);                          // transfused, processing NULL
        bolsa(102, 2, 10, 1, QString());                // returned as transfused, processing ''
        bolsa(103, 2, 10, -1, QStringLiteral("IRRADIADA"));
        // Movement 11 is a reservation, so its bags fall in the other two columns: 104 as reserved
        // and 105, returned with type 0, as a returned reservation. Together they make 1/1/0.
        bolsa(104, 3, 11, -1);                          // reserved
        bolsa(105, 3, 11, 0);                           // reservation returned
        bolsa(106, 2, 12, -1);
        bolsa(107, 2, 13, -1);
        // Bags 120 to 122 join bag 106 in movement 12, making the four units that the replacement
        // listing prints as 04.
        for (int i = 0; i < 3; ++i)
            bolsa(120 + i, 2, 12, -1);
        // donations made for the recipients
        QVERIFY(executa(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, RECEPTOR, CONCLUSAO_TRIAGEM) "
                                       "VALUES (2, 2, 202500002, '2025-03-05', 'Encerrada', 72, 'Sim')")));
        QVERIFY(executa(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, INTERCORRENCIA) VALUES (2, '10000000022', 0)")));
        // Donation 3 has 'Não' where donation 2 has 'Sim', and no collection row goes with it.
        QVERIFY(executa(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, RECEPTOR, CONCLUSAO_TRIAGEM) "
                                       "VALUES (3, 2, 202500003, '2025-03-06', 'Encerrada', 72, 'Não')")));
        // Confirmed only after the last row, so that the tests find the fixture complete.
        QVERIFY2(importacao.confirma(), qPrintable(importacao.erro()));
    }

    // Runs before each data row as well, so a test that expects exactly one box does not count
    // those left by the row before.
    void init() { mSessao->caixas.clear(); }

    // Runs the listing's query without its window and compares the whole result. A surplus key
    // fails as surely as a wrong count, so JOSE's movements 12 and 13 are tested by their absence.
    void contagensPorAgencia()
    {
        const Consulta c = frmLisTraAgencia::MontaSQL(3, QDate(2025, 3, 1), QDate(2025, 3, 31));
        const RecordsetPtr rs = mSessao->db().openRecordset(c.sql, c.parametros);
        QVERIFY2(rs, qPrintable(mSessao->db().lastError()));
        QMap<QString, QString> linhas;
        // The key joins the recipient text and the component, the value the three counts. Column 7
        // is read by position and so depends on the order of the SELECT list, unlike the columns
        // read by name. QMap sorts its keys, so the order of the rows is not tested.
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            linhas[rs->value(7).toString() + QLatin1Char('|') + rs->value(QStringLiteral("COMPONENTE")).toString()] =
                QStringLiteral("%1/%2/%3").arg(rs->value(QStringLiteral("RESERVADO")).toInt())
                    .arg(rs->value(QStringLiteral("RESERVA_DEVOLVIDA")).toInt())
                    .arg(rs->value(QStringLiteral("TRANSFUNDIDO")).toInt());
        const QMap<QString, QString> esperado{
            {QStringLiteral("MARIA - 10|CONCENTRADO DE HEMÁCIAS"), QStringLiteral("0/0/2")},
            {QStringLiteral("MARIA - 10|CONCENTRADO DE HEMÁCIAS(IRRADIADA)"), QStringLiteral("0/0/1")},
            {QStringLiteral("MARIA - 11 - Ambulatorial|PLASMA FRESCO CONGELADO"), QStringLiteral("1/1/0")},
        };
        QCOMPARE(linhas, esperado);
    }

    // An empty message marks the row that has to print. Each other row has a single cause for its
    // message: the inverted period comes with a valid agency, the missing agency with a valid
    // period. Agency 0 leaves the combo untouched.
    void agencia_data()
    {
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("ate");
        QTest::addColumn<int>("agencia");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("printed") << "01/03/2025" << "31/03/2025" << 3 << "";
        QTest::newRow("inverted") << "31/03/2025" << "01/03/2025" << 3 << "Intervalo de datas inválido!";
        QTest::newRow("no agency") << "01/03/2025" << "31/03/2025" << 0 << "Agência não selecionada!";
        QTest::newRow("empty period") << "01/01/2020" << "31/01/2020" << 3 << "Não existem dados para o período selecionado!";
    }

    void agencia()
    {
        QFETCH(QString, de);
        QFETCH(QString, ate);
        QFETCH(int, agencia);
        QFETCH(QString, mensagem);
        frmLisTraAgencia w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Transfusões por Agência"));
        w.mskDataInicial->setText(de);
        w.mskDataFinal->setText(ate);
        if (agencia > 0)
            w.dcbAgencia->setBoundText(agencia);
        const QString texto = imprime(w);
        if (mensagem.isEmpty()) {
            QVERIFY(mSessao->caixas.isEmpty());
            QVERIFY2(texto.contains(QStringLiteral("Agência: 03 - AGENCIA TRES")), qPrintable(texto));
            QVERIFY(texto.contains(QStringLiteral("(IRRADIADA)")));
            QVERIFY(texto.contains(QStringLiteral("Ambulatorial")));
            // JOSE's movement 12 belongs to agency 4 and his movement 13 to April, so his name
            // here would mean that the agency or the period filter let a row through.
            QVERIFY(!texto.contains(QStringLiteral("JOSE")));
        } else {
            // Exactly one box: the window has to stop at its first complaint.
            QCOMPARE(mSessao->caixas.size(), 1);
            QCOMPARE(mSessao->caixas.first().text, mensagem);
            QCOMPARE(mSessao->caixas.first().title, QStringLiteral("Transfusões por Agência"));
        }
    }

    // The dates form two pairs, donation and transfusion, and recipient 0 means none chosen. A row
    // gives either the message expected or the pieces of text the printout must contain, never
    // both.
    void reposicoes_data()
    {
        QTest::addColumn<QString>("doacaoDe");
        QTest::addColumn<QString>("doacaoAte");
        QTest::addColumn<QString>("transfusaoDe");
        QTest::addColumn<QString>("transfusaoAte");
        QTest::addColumn<int>("receptor");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QStringList>("textos");
        QTest::newRow("no filter") << "" << "" << "" << "" << 0
                                   << "Escolha um filtro para a emissão do Relatório!" << QStringList{};
        // A lone end date already counts as a filter, so the complaint is about the missing start
        // and not about the lack of a filter.
        QTest::newRow("only transfusion end") << "" << "" << "" << "31/03/2025" << 0
                                              << "Data inicial Transfusão inválida!" << QStringList{};
        QTest::newRow("donation inverted") << "31/03/2025" << "01/03/2025" << "" << "" << 0
                                           << "Intervalo de datas Doação inválido!" << QStringList{};
        QTest::newRow("no transfusion") << "" << "" << "01/01/2020" << "31/01/2020" << 0
                                        << "Não existe transfusões para o período selecionado!" << QStringList{};
        // "Falecido(a)" answers to JOSE, whose FALECIDO is -1; MARIA, the other recipient in this
        // period, has 0.
        QTest::newRow("transfusion period")
            << "" << "" << "01/03/2025" << "31/03/2025" << 0 << ""
            << QStringList{"02 CONCENTRADO DE HEM", "04 CONCENTRADO DE HEM", "Falecido(a)", "DOADOR DOIS",
                           "Período de Transfusões 01/03/2025 a 31/03/2025"};
        // With no dates at all, JOSE's four bags of March (movement 12) and his single bag of
        // April (movement 13) are both listed, as 04 and 01.
        QTest::newRow("recipient") << "" << "" << "" << "" << 72 << ""
                                   << QStringList{"04 CONCENTRADO DE HEM", "01 CONCENTRADO DE HEM", "DOADOR DOIS"};
    }

    void reposicoes()
    {
        QFETCH(QString, doacaoDe);
        QFETCH(QString, doacaoAte);
        QFETCH(QString, transfusaoDe);
        QFETCH(QString, transfusaoAte);
        QFETCH(int, receptor);
        QFETCH(QString, mensagem);
        QFETCH(QStringList, textos);
        frmLisReposicoes w;
        // Index 0 of the date fields is the donation period, index 1 the transfusion period.
        w.mskDataInicial[0]->setText(doacaoDe);
        w.mskDataFinal[0]->setText(doacaoAte);
        w.mskDataInicial[1]->setText(transfusaoDe);
        w.mskDataFinal[1]->setText(transfusaoAte);
        if (receptor > 0)
            w.dbcBeneficiario->setBoundText(receptor);
        const QString texto = imprime(w);
        if (!mensagem.isEmpty()) {
            QCOMPARE(mSessao->caixas.size(), 1);
            QCOMPARE(mSessao->caixas.first().text, mensagem);
            return;
        }
        // The list is empty when this check passes, and QVERIFY2 may build its message even then.
        // value(0) returns a default entry in that case, where first() needs a list with something
        // in it.
        QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(mSessao->caixas.value(0).text));
        for (const QString &t : textos)
            QVERIFY2(texto.contains(t), qPrintable(t + QStringLiteral(" not in:\n") + texto));
    }

    /** More recipients than a pasted list of codes could carry. */
    void muitosReceptores()
    {
        // Adds recipients 1000 to 2599, each with one movement in June 2024. The codes stay clear
        // of 71, 72 and 10 to 13, and the month lies outside the periods used by the other tests.
        // The rows are left in place for beneficiarioSobDemanda.
        QVERIFY(executa(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1600) DO BEGIN "
            "INSERT INTO RECEPTOR (CODIGO, NOME, CIDADE, FALECIDO) VALUES (1000 + :I, 'R' || :I, 3, 0); "
            "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, AGENCIA, DATA, RESERVA, AMBULATORIAL, RECEPTOR) "
            "VALUES (1000 + :I, 1, 1, 3, '2024-06-10', 0, 0, 1000 + :I); I = I + 1; END END")));
        frmLisReposicoes w;
        w.mskDataInicial[1]->setText(QStringLiteral("01/06/2024"));
        w.mskDataFinal[1]->setText(QStringLiteral("30/06/2024"));
        imprime(w);
        // No bag rows: nothing to list, but the statement ran.
        QCOMPARE(mSessao->caixas.size(), 1);
        // In reposicoes a period without movements gets a different message, "Não existe
        // transfusões...". This one tells that the movements were found and only their bags are
        // lacking.
        QCOMPARE(mSessao->caixas.first().text, QStringLiteral("Não existem dados para o período selecionado!"));
    }

    /** The beneficiary picker costs a keyed read when the window opens, not
     *  every recipient ever registered; reached by the user it lists them all. */
    void beneficiarioSobDemanda()
    {
        // At least 1602 recipients: 2 from the fixture and 1600 from muitosReceptores. The limit
        // below is then 400 reads or more, far under a read of the whole table.
        const qint64 receptores = mSessao->valor(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR")).toLongLong();
        QVERIFY2(receptores > 1000, "needs the many recipients of muitosReceptores");
        qint64 lidas = -1;
        {
            // The counter is created before the window so that reads made while it is being built
            // are included. Its figure is taken before the combo is touched, because selecting and
            // opening the list may read more.
            LeiturasBanco leituras(mSessao->db());
            frmLisReposicoes w;
            w.show();
            QCoreApplication::processEvents();
            lidas = leituras.lidas();
            // Checked on its own, since a negative figure would also pass the upper limit on the
            // next line.
            QVERIFY(lidas >= 0);
            QVERIFY2(lidas < receptores / 4, qPrintable(QString::number(lidas)));
            w.dbcBeneficiario->setBoundText(72);
            // The selected code must show its name although the list has not been opened yet.
            QCOMPARE(w.dbcBeneficiario->currentText().left(6), QStringLiteral("JOSE -"));
            w.dbcBeneficiario->showPopup();
            QCOMPARE(w.dbcBeneficiario->count(), int(receptores));
            w.dbcBeneficiario->hidePopup();
            // Opening and filling the list must not lose the selection made before it.
            QCOMPARE(w.dbcBeneficiario->BoundText().toInt(), 72);
        }
    }

    /** Escape closes the listing windows: pressed where the window puts the
     *  focus when it opens, and in each of its controls. */
    void escapeFecha_data()
    {
        // The names are matched in escapeFecha, where one that fits neither of the first two
        // comparisons gives the agency window.
        QTest::addColumn<QString>("janela");
        QTest::newRow("call-up") << "convocacao";
        QTest::newRow("replacements") << "reposicoes";
        QTest::newRow("agency") << "agencia";
    }

    void escapeFecha()
    {
        QFETCH(QString, janela);
        const auto cria = [&janela]() -> QWidget * {
            if (janela == QLatin1String("convocacao"))
                return new frmLisConDoadores;
            if (janela == QLatin1String("reposicoes"))
                return new frmLisReposicoes;
            return new frmLisTraAgencia;
        };
        // An empty name stands for the control the window gives the focus.
        QStringList controles{QString()};
        {
            // This window serves only to collect control names. Escape destroys the window it
            // closes, so each control is then tried in a new one and looked up there by name.
            const std::unique_ptr<QWidget> w(cria());
            // Keeps the widgets that Tab can reach, that have a name to be found by, and that hold
            // the focus themselves; one with a focus proxy would pass it on to another widget.
            for (const QWidget *c : w->findChildren<QWidget *>())
                if ((c->focusPolicy() & Qt::TabFocus) && !c->objectName().isEmpty() && !c->focusProxy())
                    controles << c->objectName();
        }
        // The list starts with the empty entry, so more than 3 means at least three controls were
        // found and the loop really tries something.
        QVERIFY(controles.size() > 3);
        for (const QString &controle : std::as_const(controles)) {
            QMdiArea area;
            QWidget *w = cria();
            w->setAttribute(Qt::WA_DeleteOnClose);
            // The QPointer turns null when the frame is destroyed, so the wait below can look at
            // it without touching a deleted object. When a control is skipped, the area on the
            // stack deletes the frame and the window with it.
            QPointer<QMdiSubWindow> moldura = area.addSubWindow(w);
            moldura->setAttribute(Qt::WA_DeleteOnClose);
            area.show();
            moldura->show();
            area.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&area));
            if (!controle.isEmpty()) {
                auto *alvo = w->findChild<QWidget *>(controle);
                QVERIFY(alvo);
                // A hidden or disabled control cannot take the focus, so there is nowhere to press
                // the key.
                if (!alvo->isVisible() || !alvo->isEnabled())
                    continue;
                alvo->setFocus();
            }
            QWidget *foco = QApplication::focusWidget();
            QVERIFY2(foco && w->isAncestorOf(foco), qPrintable(controle));
            const QString nome = controle.isEmpty() ? QStringLiteral("opening focus ") + foco->metaObject()->className()
                                                    : controle;
            QTest::keyClick(foco, Qt::Key_Escape);
            // A closed frame may be gone already or only hidden and awaiting deletion, so either
            // state counts as closed.
            QVERIFY2(TestEnv::ate([&] { return moldura.isNull() || !moldura->isVisible(); }),
                     qPrintable(nome));
        }
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it, in
// the same translation unit.
QTEST_MAIN(tst_ListagensTransfusao)
#include "tst_ListagensTransfusao.moc"
