/*
 * Exercises the maintenance window as a user would, by typing, focus changes and clicks, and
 * judges the result by the message boxes the session recorded and by the rows left in two
 * databases. The main database is reached through the session, the photo database through mFoto.
 * Before each test the tables are emptied and a new window is built; only then are the recorded
 * boxes cleared and the answers set, so a test counts just the boxes it causes. A merge shows its
 * preview as the first box and its outcome as the last, and confirmations are answered Yes unless
 * a test scripts other answers. Rights are tried by changing gUsuario: user 1 is allowed, user 77
 * is refused.
 */
#include "admin/FonteRecordset.h"
#include "admin/viewAjustes.h"
#include "app/WindowRegistry.h"
#include "admin/vmAjustes.h"
#include "controls/DataCombo.h"
#include "donation/frmDoador.h"
#include "platform/db/DbConnection.h"
#include "session/RunState.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

/** The maintenance tool: look-ups, the search gate, the three merges (one
 *  transaction each, every foreign key moved), the photo purge and the
 *  donation phase change, with the rights each needs. */
class tst_viewAjustes : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv::SessaoDeTeste> mSessao;
    // Built anew in init and destroyed in cleanup, so neither a chosen record nor an open search
    // gate passes from one test to the next.
    std::unique_ptr<viewAjustes> w;
    DbConnection mFoto;

    bool executa(const QString &sql, const QVariantList &v = {}) { return mSessao->executa(sql, v); }
    // Reads the first value as a number, not only counts: "SELECT DOADOR FROM DOACAO" gives the
    // donor's code, which tells something only while the table holds a single donation.
    int conta(const QString &sql, const QVariantList &v = {}) { return mSessao->valor(sql, v).toInt(); }
    // All box texts in the order shown, for comparing the whole run at once or for explaining a
    // failed check.
    QStringList textos() const
    {
        QStringList t;
        for (const auto &c : mSessao->caixas)
            t << c.text;
        return t;
    }
    bool mostrou(const QString &parte) const
    {
        for (const auto &c : mSessao->caixas)
            if (c.text.contains(parte))
                return true;
        return false;
    }
    // Sends the focus event straight to the control, so the window need not be shown or active.
    // sendEvent runs the handlers before it returns, and the effects can be checked on the next
    // line.
    static void foco(QWidget *controle, QEvent::Type tipo)
    {
        QFocusEvent e(tipo, Qt::OtherFocusReason);
        QApplication::sendEvent(controle, &e);
    }
    // The number and the year make up the register typed in the window: 1234 and 19 are found as
    // "1234.19". The mother's name is built from the donor's and the birth date is fixed, so
    // consultaDoador knows what the panel must show. A failed check ends only this helper; the
    // test is marked as failed and its caller goes on.
    void doador(int codigo, const QString &nome, int nr, int ano)
    {
        QVERIFY(executa(QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, MAE, NASCIMENTO, CODIGO_NR, CODIGO_ANO) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {codigo, nome, QStringLiteral("MAE DE ") + nome, QDate(1980, 5, 17), nr, ano}));
    }
    // The donor must exist first, since DOADOR is a foreign key. The date is the database's own
    // current day, and receptor, when left out, goes in as an empty value.
    void doacao(int codigo, int doador, int numero, const QString &fase, const QVariant &receptor = {})
    {
        QVERIFY(executa(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, RECEPTOR) "
                                       "VALUES (?, ?, ?, CURRENT_DATE, ?, ?)"),
                        {codigo, doador, numero, fase, receptor}));
    }
    // Side 0 is the donor to keep, side 1 the one to remove. Setting the text is not enough: the
    // look-up is made to run by the box losing the focus.
    void registro(int lado, const QString &texto)
    {
        w->txtDoadorRegistro[lado]->setText(texto);
        foco(w->txtDoadorRegistro[lado], QEvent::FocusOut);
    }
    /** Searches through the box as typed, then picks kept and excluded. */
    void escolhe(int aba, const QString &chave, int mantido, int excluido)
    {
        // The order matters: focus opens the search gate, the text is put in, and a key press sets
        // the search going. setText causes no key event, so End is pressed, a key that leaves the
        // text as it is.
        foco(w->txtSearch[aba], QEvent::FocusIn);
        w->txtSearch[aba]->setText(chave);
        QTest::keyClick(w->txtSearch[aba], Qt::Key_End);
        // The picks come last because the search is what fills both lists; they are made by code,
        // not by row.
        w->dlsMantido[aba]->setBoundText(mantido);
        w->dlsExcluido[aba]->setBoundText(excluido);
    }

private slots:
    void initTestCase()
    {
        mSessao = std::make_unique<TestEnv::SessaoDeTeste>();
        WindowRegistry::registerAll(); // "Ver mais..." opens the donor register by its item
        // The photos live in a database file apart from the main one, so they need a connection of
        // their own, and a merge cannot cover both in one local transaction.
        QVERIFY2(mFoto.open(TestEnv::embedded(mSessao->dir() + QStringLiteral("/ZelboFoto.fdb"))),
                 qPrintable(mFoto.lastError()));
    }

    void init()
    {
        gUsuario = 1;
        // Rows that refer to others go first, then the donors, physicians and recipients they
        // point at; the other way round the foreign keys would stand in the way. CONFIGURACAO
        // keeps its rows and only lets go of its physician, because unirMedicos needs them.
        for (const char *t : {"DELETE FROM BOLSA_MOVIMENTO", "DELETE FROM SANGRIA", "DELETE FROM DOACAO",
                              "DELETE FROM DOADOR", "UPDATE CONFIGURACAO SET MEDICO=NULL", "DELETE FROM MEDICO",
                              "DELETE FROM RECEPTOR"})
            QVERIFY(executa(QString::fromLatin1(t)));
        QVERIFY(mFoto.Execute(QStringLiteral("DELETE FROM DOADOR")));
        // The window comes before the clearing of the boxes, so anything shown while it is built
        // is not counted. With respostas empty and resposta at Yes, a test that sets neither gets
        // its merge confirmed.
        w = std::make_unique<viewAjustes>();
        mSessao->caixas.clear();
        mSessao->resposta = QMessageBox::Yes;
        mSessao->respostas.clear();
    }

    // Runs after a failed test too, so the window is gone before the next init empties the tables
    // under it.
    void cleanup()
    {
        w.reset();
        gUsuario = 1;
    }

    void consultaDoador_data()
    {
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("verMais");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("found") << "1234.19" << "ANA" << true << "";
        QTest::newRow("of two that year") << "77.20" << "BRUNO" << true << "";
        // Without a point the text is let pass in silence: nobody is looked up and no box appears.
        // With a point the part before it must be a number, or the box is shown.
        QTest::newRow("no point") << "1234" << "" << false << "";
        QTest::newRow("no number") << ".19" << "" << false << "Registro inválido!";
        QTest::newRow("letters") << "12a.19" << "" << false << "Registro inválido!";
    }

    void consultaDoador()
    {
        QFETCH(QString, registro);
        QFETCH(QString, nome);
        QFETCH(bool, verMais);
        QFETCH(QString, mensagem);
        doador(1, QStringLiteral("ANA"), 1234, 19);
        doador(2, QStringLiteral("BRUNO"), 77, 20);
        // The database refuses a number another donor of that year holds.
        doador(3, QStringLiteral("CARLA"), 78, 20);
        // The fetched text has the same name as the helper and hides it, hence "this->".
        this->registro(0, registro);
        QCOMPARE(w->labDoadorNome[0]->text(), nome);
        // The window is never shown, so isVisible would be false in every case; isVisibleTo tells
        // whether the button would be seen if the window were.
        QCOMPARE(w->cmdVermais[0]->isVisibleTo(w.get()), verMais);
        if (mensagem.isEmpty()) {
            QVERIFY2(mSessao->caixas.isEmpty(), qPrintable(textos().join('|')));
        } else {
            QCOMPARE(mSessao->caixas.size(), 1);
            QVERIFY(mSessao->caixas.first().text.startsWith(mensagem));
            QCOMPARE(mSessao->caixas.first().title, QStringLiteral("Validação dos dados"));
        }
        // Only the rows that find a donor have a panel to compare; the expected texts follow from
        // what the doador helper wrote.
        if (!nome.isEmpty()) {
            QCOMPARE(w->LabDoadorMae[0]->text(), QStringLiteral("MAE DE ") + nome);
            QCOMPARE(w->labDoadorNascimento[0]->text(), QStringLiteral("17/05/1980"));
        }
    }

    // With no donor looked up on that side the click ends in a single box, and no donor window is
    // created.
    void verMaisSemDoador()
    {
        w->cmdVermais[1]->click();
        QCOMPARE(mSessao->caixas.size(), 1);
        QVERIFY(!w->viewModel()->ultimaJanelaDoador());
    }

    /** Each click opens another donor window, 250 twips further on. */
    void verMais()
    {
        doador(1, QStringLiteral("ANA"), 1234, 19);
        doador(2, QStringLiteral("BRUNO"), 1235, 19);
        registro(0, QStringLiteral("1234.19"));
        registro(1, QStringLiteral("1235.19"));
        QList<QPoint> posicoes;
        // The sides alternate 0, 1, 0, so donor 1 is opened twice. The third click must still make
        // a third window and not bring the first one forward.
        for (int i = 0; i < 3; ++i) {
            w->cmdVermais[i % 2]->click();
            QWidget *janela = w->viewModel()->ultimaJanelaDoador();
            QVERIFY(janela);
            QCOMPARE(qobject_cast<frmDoador *>(janela)->Codigo(), i % 2 + 1);
            // The donor form sits inside a sub-window of the main area, and it is that frame which
            // gets placed, so the position is read from the parent.
            posicoes << janela->parentWidget()->pos();
        }
        // At 15 twips to the pixel, 250, 500 and 750 twips are 16.67, 33.33 and 50 pixels, cut to
        // 16, 33 and 50. The offset is thus worked out from the total each time; adding up a cut
        // 16 would give 32 and 48.
        QCOMPARE(posicoes, (QList<QPoint>{{16, 16}, {33, 33}, {50, 50}}));
        QCOMPARE(mSessao->frame.area.subWindowList().size(), 3);
        QVERIFY(mSessao->caixas.isEmpty());
    }

    void portaDaPesquisa_data()
    {
        QTest::addColumn<QString>("passos"); // F focus in, O focus out, letters typed
        QTest::addColumn<QStringList>("pesquisas");
        // The first two letters each bring a search, the third brings none. The keys are expected
        // in capitals although they are typed in small letters.
        QTest::newRow("three letters") << "Fabe" << QStringList{"A", "AB"};
        // Return after "ab" reports no further search: A and AB are all the signal carries.
        QTest::newRow("enter searches the whole") << "Fab\n" << QStringList{"A", "AB"};
        // Q finds no physician, so the gate shuts and the next two letters search nothing.
        QTest::newRow("nothing found closes") << "Fqqq" << QStringList{"Q"};
        // The second q meets a shut gate and is not searched. Leaving the box and entering it
        // again opens the gate, and the last q then searches QQ.
        QTest::newRow("focus again reopens") << "FqqOFq" << QStringList{"Q", "QQ"};
        // No focus event comes first here: a letter typed into the empty box is searched all the
        // same, but the one after it is not.
        QTest::newRow("empty box opens") << "ab" << QStringList{"A"};
    }

    void portaDaPesquisa()
    {
        QFETCH(QString, passos);
        QFETCH(QStringList, pesquisas);
        // Both names begin with AB, so the keys A and AB find rows and keep the gate open, while a
        // key with Q finds none.
        QVERIFY(executa(QStringLiteral("INSERT INTO MEDICO (CODIGO, NOME) VALUES (10, 'ABEL SOUZA')")));
        QVERIFY(executa(QStringLiteral("INSERT INTO MEDICO (CODIGO, NOME) VALUES (11, 'ABNER LIMA')")));
        // The signal's second argument is the key that was searched; the list of them is what the
        // test compares, so a search too many fails as surely as one too few.
        QSignalSpy spy(w->viewModel(), &vmAjustes::pesquisaFeita);
        QLineEdit *caixa = w->txtSearch[0];
        caixa->clear();
        // Capital F and O are commands and the line feed stands for Return; everything else is
        // typed as it is, which is why the rows use small letters for text.
        for (const QChar c : passos) {
            if (c == QLatin1Char('F'))
                foco(caixa, QEvent::FocusIn);
            else if (c == QLatin1Char('O'))
                foco(caixa, QEvent::FocusOut);
            else if (c == QLatin1Char('\n'))
                QTest::keyClick(caixa, Qt::Key_Return);
            else
                QTest::keyClick(caixa, c.toLatin1());
        }
        QStringList feitas;
        for (const auto &args : spy)
            feitas << args.at(1).toString();
        QCOMPARE(feitas, pesquisas);
    }

    void unirDoadores()
    {
        doador(1, QStringLiteral("ANA"), 1234, 19);
        doador(2, QStringLiteral("ANA DUPLICADA"), 1235, 19);
        doacao(1, 2, 202600001, QStringLiteral("Encerrada"));
        doacao(2, 2, 202600002, QStringLiteral("Encerrada"));
        registro(0, QStringLiteral("1234.19"));
        registro(1, QStringLiteral("1235.19"));
        // The look-ups must have been silent, otherwise the boxes counted after the click would
        // not all belong to the merge.
        QVERIFY(mSessao->caixas.isEmpty());
        w->cmdDoadorUnir->click();
        QCOMPARE(mSessao->caixas.size(), 2);
        const QString previa = mSessao->caixas.at(0).text;
        // The preview names the donor to be removed, his register, and for each table and column
        // the number of rows that will move: two donations here.
        QVERIFY2(previa.contains(QStringLiteral("ANA DUPLICADA")) && previa.contains(QStringLiteral("1235.19"))
                     && previa.contains(QStringLiteral("DOACAO.DOADOR: 2")),
                 qPrintable(previa));
        QCOMPARE(mSessao->caixas.at(0).title, QStringLiteral("União de Doadores"));
        QVERIFY(mSessao->caixas.at(1).text.startsWith(QStringLiteral("União das doações realizadas com SUCESSO!")));
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE DOADOR=1")), 2);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=2")), 0);
        QVERIFY(w->txtDoadorRegistro[1]->text().isEmpty());
        // The screen and the model must both forget the removed donor. A code left in the model
        // would let the next click act on a donor that no longer exists.
        QCOMPARE(w->viewModel()->model().numero(QStringLiteral("CodigoExcluido")), -1);
        // The excluded donor is gone: his panel shows nothing of him.
        QVERIFY(w->labDoadorNome[1]->text().isEmpty());
        QVERIFY(w->labDoadorNascimento[1]->text().isEmpty());
        QVERIFY(w->LabDoadorMae[1]->text().isEmpty());
        QCOMPARE(w->labDoadorNome[0]->text(), QStringLiteral("ANA"));

        // A second click has no excluded donor any more.
        mSessao->caixas.clear();
        w->cmdDoadorUnir->click();
        QCOMPARE(textos(), QStringList{QStringLiteral("Doador a ser EXCLUÍDO não selecionado!")});
    }

    /** A signed donation moved to the kept donor goes back to the checker:
     *  the preview says how many, the merge is made, and the database takes
     *  each sign-off away and records it. */
    void unirDoadoresComDoacaoAssinada()
    {
        doador(1, QStringLiteral("ANA"), 1234, 19);
        doador(2, QStringLiteral("ANA DUPLICADA"), 1235, 19);
        // The signed donation is removed through comoDono on every way out, a failed check
        // included, instead of being left for the DELETE in init.
        auto apaga = qScopeGuard([&] { TestEnv::comoDono(mSessao->db(), QStringLiteral("DELETE FROM DOACAO")); });
        QString erro;
        QVERIFY2(TestEnv::importa(mSessao->db(),
                                  {QStringLiteral("UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (2, 'CONFERE') "
                                                  "MATCHING (CODIGO)"),
                                   QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, "
                                                  "DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (1, 2, 202600001, CURRENT_DATE, "
                                                  "'Encerrada', 'VO - Voluntário', 1, 2)")},
                                  &erro),
                 qPrintable(erro));
        // The highest code so far, 0 for an empty table. init does not empty this table and
        // situacaoDaDoacaoAssinada also uses donation 1, so only rows with a higher code belong to
        // this merge.
        const int registrados = conta(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM SOROLOGIA_CONFERENCIA_DESFEITA"));
        registro(0, QStringLiteral("1234.19"));
        registro(1, QStringLiteral("1235.19"));
        w->cmdDoadorUnir->click();
        QCOMPARE(mSessao->caixas.size(), 2);
        QVERIFY2(mSessao->caixas.at(0).text.contains(QStringLiteral("Doações do doador excluído com a sorologia "
                                                                    "conferida: 1. Ao passarem ao doador mantido, elas "
                                                                    "perdem a conferência")),
                 qPrintable(mSessao->caixas.at(0).text));
        QVERIFY(mSessao->caixas.at(1).text.startsWith(QStringLiteral("União das doações realizadas com SUCESSO!")));
        // linhas gives one text per row, the columns joined by a bar and nulls written as <nulo>.
        // The donation was closed with both people filled in; now it has the kept donor, waits for
        // the check and names neither of them.
        QCOMPARE(TestEnv::linhas(mSessao->db(), QStringLiteral("SELECT DOADOR, FASE, DIGITADOR, SOROLOGIA_CONFERENTE "
                                                               "FROM DOACAO WHERE CODIGO=1")),
                 QStringList{QStringLiteral("1|Aguardando conferência|<nulo>|<nulo>")});
        QCOMPARE(TestEnv::linhas(mSessao->db(), QStringLiteral("SELECT ALTERACAO FROM SOROLOGIA_CONFERENCIA_DESFEITA "
                                                               "WHERE DOACAO=1 AND CODIGO>%1").arg(registrados)),
                 QStringList{QStringLiteral("Dados da doação alterados: Doador")});
    }

    /** Nothing of the removed donor stays in the photo database: the kept
     *  donor keeps his photo, or takes the removed one's (with the day it
     *  was taken) when he has none. */
    void unirDoadoresFotos_data()
    {
        // An empty array means that no photo row is written at all, not a row with an empty photo.
        QTest::addColumn<QByteArray>("fotoMantido");
        QTest::addColumn<QByteArray>("fotoExcluido");
        QTest::addColumn<QByteArray>("fica"); // the kept donor's photo afterwards; empty: none
        QTest::newRow("both have one") << QByteArray("mantido") << QByteArray("excluido") << QByteArray("mantido");
        QTest::newRow("kept only") << QByteArray("mantido") << QByteArray() << QByteArray("mantido");
        QTest::newRow("removed only") << QByteArray() << QByteArray("excluido") << QByteArray("excluido");
        QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray();
    }

    void unirDoadoresFotos()
    {
        QFETCH(QByteArray, fotoMantido);
        QFETCH(QByteArray, fotoExcluido);
        QFETCH(QByteArray, fica);
        // The days differ so that the date read at the end tells whose photo was kept and whether
        // its own date came along with it.
        const QDate diaMantido(2024, 3, 9);
        const QDate diaExcluido(2023, 7, 21);
        doador(1, QStringLiteral("ANA"), 1234, 19);
        doador(2, QStringLiteral("ANA DUPLICADA"), 1235, 19);
        doacao(1, 2, 202600001, QStringLiteral("Encerrada"));
        if (!fotoMantido.isEmpty())
            QVERIFY(mFoto.Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO, FOTO, DATA) VALUES (1, ?, ?)"),
                                  {fotoMantido, diaMantido}));
        if (!fotoExcluido.isEmpty())
            QVERIFY(mFoto.Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO, FOTO, DATA) VALUES (2, ?, ?)"),
                                  {fotoExcluido, diaExcluido}));
        registro(0, QStringLiteral("1234.19"));
        registro(1, QStringLiteral("1235.19"));
        w->cmdDoadorUnir->click();
        QCOMPARE(mSessao->caixas.size(), 2);
        // Compared as a whole, not by its beginning: when the photos are dealt with, nothing may
        // follow these two lines. unirDoadoresFotoRecusada covers the longer text.
        QCOMPARE(mSessao->caixas.at(1).text,
                 QStringLiteral("União das doações realizadas com SUCESSO!\nDoador em duplicidade excluído!"));
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=2")), 0);

        QCOMPARE(mFoto.scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=2")).toInt(), 0);
        const RecordsetPtr foto = mFoto.openRecordset(QStringLiteral("SELECT FOTO, DATA FROM DOADOR WHERE CODIGO=1"));
        QVERIFY(foto);
        // When neither donor had a photo, the merge must not leave an empty row for the kept one.
        QCOMPARE(foto->RecordCount(), fica.isEmpty() ? 0 : 1);
        if (!fica.isEmpty()) {
            foto->MoveFirst();
            QCOMPARE(foto->value(0).toByteArray(), fica);
            // The date follows the photo. For "removed only" the kept donor had none, so fica
            // differs from fotoMantido and the day expected is 21 July 2023.
            QCOMPARE(foto->value(1).toDate(), fica == fotoMantido ? diaMantido : diaExcluido);
        }
    }

    /** The photo database refuses (another workstation holds the removed
     *  donor's photo): the merge of the donations is done and said to be,
     *  and the same box says what was not done to the photos and why. */
    void unirDoadoresFotoRecusada()
    {
        doador(1, QStringLiteral("ANA"), 1234, 19);
        doador(2, QStringLiteral("ANA DUPLICADA"), 1235, 19);
        doacao(1, 2, 202600001, QStringLiteral("Encerrada"));
        QVERIFY(mFoto.Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO, FOTO, DATA) VALUES (2, 'excluido', ?)"),
                              {QDate(2023, 7, 21)}));
        DbConnection outra;
        QVERIFY2(outra.open(TestEnv::embedded(mSessao->dir() + QStringLiteral("/ZelboFoto.fdb"))),
                 qPrintable(outra.lastError()));
        // The change is left uncommitted on purpose: the open transaction holds the row, and it
        // must stay open until the merge has been tried.
        QVERIFY(outra.BeginTrans());
        QVERIFY(outra.Execute(QStringLiteral("UPDATE DOADOR SET FOTO='outra' WHERE CODIGO=2")));

        registro(0, QStringLiteral("1234.19"));
        registro(1, QStringLiteral("1235.19"));
        w->cmdDoadorUnir->click();
        QCOMPARE(mSessao->caixas.size(), 2);
        const auto &fim = mSessao->caixas.at(1);
        // A warning and not an error: the main database has already taken the merge, and only the
        // photos were left as they were.
        QCOMPARE(fim.icon, QMessageBox::Warning);
        const QString feito = QStringLiteral("União das doações realizadas com SUCESSO!\n"
                                             "Doador em duplicidade excluído!\n\n"
                                             "O banco de fotos não foi atualizado: a foto do doador excluído "
                                             "continua nele e a do doador mantido não mudou.\n");
        QVERIFY2(fim.text.startsWith(feito), qPrintable(fim.text));
        // The database's own wording is not fixed, so only its presence is checked, by more than
        // ten characters after the known text.
        QVERIFY(fim.text.size() > feito.size() + 10); // the database's reason follows
        QCOMPARE(conta(QStringLiteral("SELECT DOADOR FROM DOACAO")), 1);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=2")), 0);
        // The other station lets go before the photo table is read, so the counts show what the
        // merge left and not a change still pending.
        QVERIFY(outra.RollbackTrans());
        // Nothing half done: the photo is where it was, the kept donor has none.
        QCOMPARE(mFoto.scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=2")).toInt(), 1);
        QCOMPARE(mFoto.scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=1")).toInt(), 0);
    }

    void unirRecusado_data()
    {
        QTest::addColumn<QString>("excluido");
        QTest::addColumn<int>("usuario");
        QTest::addColumn<QString>("mensagem");
        // Both sides look up donor 1, so kept and removed are the same person; donor 2 and his
        // donation are there only to prove that nothing was touched.
        QTest::newRow("kept is excluded") << "1234.19" << 1 << "são o mesmo";
        QTest::newRow("no right") << "1235.19" << 77 << "permissão";
    }

    void unirRecusado()
    {
        QFETCH(QString, excluido);
        QFETCH(int, usuario);
        QFETCH(QString, mensagem);
        doador(1, QStringLiteral("ANA"), 1234, 19);
        doador(2, QStringLiteral("ANA DUPLICADA"), 1235, 19);
        doacao(1, 2, 202600001, QStringLiteral("Encerrada"));
        registro(0, QStringLiteral("1234.19"));
        registro(1, excluido);
        // The user changes only after both look-ups, so the missing right is met by the merge
        // itself.
        gUsuario = usuario;
        w->cmdDoadorUnir->click();
        QCOMPARE(mSessao->caixas.size(), 1); // no confirmation asked
        QVERIFY2(mSessao->caixas.first().text.contains(mensagem), qPrintable(textos().join('|')));
        // Both donors remain, and the second figure is not a count but the donation's donor code,
        // still 2.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOADOR")), 2);
        QCOMPARE(conta(QStringLiteral("SELECT DOADOR FROM DOACAO")), 2);
    }

    void unirMedicos()
    {
        QVERIFY(executa(QStringLiteral("INSERT INTO MEDICO (CODIGO, NOME, CRM, CRM_ESTADO) VALUES (10, 'ABEL SOUZA', '123', 25)")));
        QVERIFY(executa(QStringLiteral("INSERT INTO MEDICO (CODIGO, NOME) VALUES (11, 'ABEL SOUSA')")));
        QVERIFY(executa(QStringLiteral("UPDATE CONFIGURACAO SET MEDICO=11")));
        QVERIFY(executa(QStringLiteral("INSERT INTO SANGRIA (MEDICO) VALUES (11)")));
        QVERIFY(executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, MEDICO) VALUES (1, 1, 1, 11)")));
        QVERIFY(executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, MEDICO) VALUES (2, 1, 1, 11)")));
        // The number of CONFIGURACAO rows comes with the database, so it is read and not assumed;
        // each of them was pointed at physician 11 and must end up at 10.
        const int configuracoes = conta(QStringLiteral("SELECT COUNT(*) FROM CONFIGURACAO"));
        escolhe(0, QStringLiteral("abel"), 10, 11);
        // The key "abel" in small letters finds both ABEL SOUZA and ABEL SOUSA.
        QCOMPARE(w->dlsMantido[0]->model()->rowCount(), 2);

        // A recipient merge never acts on the physicians chosen.
        w->cmdUnir[1]->click();
        QCOMPARE(textos(), QStringList{QStringLiteral("Beneficiário a ser MANTIDO não selecionado!")});
        mSessao->caixas.clear();

        w->cmdUnir[0]->click();
        QCOMPARE(mSessao->caixas.size(), 2);
        const QString previa = mSessao->caixas.at(0).text;
        // The preview counts the rows of each referring column apart, and shows the council number
        // of the one kept; what follows the slash is left open by the check.
        QVERIFY2(previa.contains(QStringLiteral("BOLSA_MOVIMENTO.MEDICO: 2"))
                     && previa.contains(QStringLiteral("SANGRIA.MEDICO: 1"))
                     && previa.contains(QStringLiteral("CRM: 123/")),
                 qPrintable(previa));
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE MEDICO=10")), 2);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM SANGRIA WHERE MEDICO=10")), 1);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM CONFIGURACAO WHERE MEDICO=10")), configuracoes);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM MEDICO WHERE CODIGO=11")), 0);
        // After the merge the search starts afresh: lists and box are empty, so the removed
        // physician cannot be picked again.
        QCOMPARE(w->dlsMantido[0]->model()->rowCount(), 0);
        QVERIFY(w->txtSearch[0]->text().isEmpty());
    }

    void unirBeneficiarios()
    {
        // One name has the accent and the other does not, yet the single key "joao" must list
        // both, or recipient 20 could not be picked.
        QVERIFY(executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME) VALUES (20, 'JOÃO PEREIRA')")));
        QVERIFY(executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, NOME_MAE) VALUES (21, 'JOAO PEREIRA', 'MARIA')")));
        doador(1, QStringLiteral("ANA"), 1, 26);
        doacao(1, 1, 202600001, QStringLiteral("Encerrada"), 21);
        QVERIFY(executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RECEPTOR) VALUES (1, 1, 1, 21)")));
        escolhe(1, QStringLiteral("joao"), 20, 21);
        w->cmdUnir[1]->click();
        QCOMPARE(mSessao->caixas.size(), 2);
        QVERIFY(mSessao->caixas.at(0).text.contains(QStringLiteral("Mãe: MARIA")));
        QVERIFY(mSessao->caixas.at(1).text.startsWith(QStringLiteral("Atualização dos beneficiários realizadas")));
        // Recipient 21 was used by a donation and by a bag movement; both must now name 20, the
        // only recipient left.
        QCOMPARE(conta(QStringLiteral("SELECT RECEPTOR FROM DOACAO")), 20);
        QCOMPARE(conta(QStringLiteral("SELECT RECEPTOR FROM BOLSA_MOVIMENTO")), 20);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR")), 1);
    }

    /** Each side names its blood group and birth date; two recipients that
     *  differ in either are merged only when the user says so twice. */
    void unirBeneficiariosDiferentes_data()
    {
        QTest::addColumn<int>("tipoExcluido");
        QTest::addColumn<QDate>("nascimentoExcluido");
        QTest::addColumn<QStringList>("diferencas"); // named by the second question; empty: none asked
        QTest::addColumn<int>("segunda");           // the answer to it
        // The kept recipient has group 11, shown as O Positivo, and was born on 11/12/1971. Each
        // difference is written with the kept value first and the removed one after the slash.
        QTest::newRow("other group, refused") << 12 << QDate(1971, 12, 11)
                                              << QStringList{"Tipo sanguíneo: O Positivo / O Negativo"}
                                              << int(QMessageBox::No);
        QTest::newRow("other birth date, confirmed") << 11 << QDate(1980, 10, 10)
                                                     << QStringList{"Nascimento: 11/12/1971 / 10/10/1980"}
                                                     << int(QMessageBox::Yes);
        QTest::newRow("both differ, refused") << 12 << QDate(1980, 10, 10)
                                              << QStringList{"Tipo sanguíneo: O Positivo / O Negativo",
                                                             "Nascimento: 11/12/1971 / 10/10/1980"}
                                              << int(QMessageBox::No);
        // With nothing different there is no second question, so the answer in the last column is
        // never asked for.
        QTest::newRow("same person") << 11 << QDate(1971, 12, 11) << QStringList{} << int(QMessageBox::Yes);
    }

    void unirBeneficiariosDiferentes()
    {
        QFETCH(int, tipoExcluido);
        QFETCH(QDate, nascimentoExcluido);
        QFETCH(QStringList, diferencas);
        QFETCH(int, segunda);
        QVERIFY(executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, NASCIMENTO, TIPO_SANGUINEO) "
                                       "VALUES (20, 'JOAO PEREIRA', ?, 11)"),
                        {QDate(1971, 12, 11)}));
        QVERIFY(executa(QStringLiteral("INSERT INTO RECEPTOR (CODIGO, NOME, NASCIMENTO, TIPO_SANGUINEO) "
                                       "VALUES (21, 'JOAO PEREIRA', ?, ?)"),
                        {nascimentoExcluido, tipoExcluido}));
        QVERIFY(executa(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RECEPTOR) VALUES (1, 1, 1, 21)")));
        escolhe(1, QStringLiteral("joao"), 20, 21);

        // The list shows both, each with its group and its birth date as written here.
        QStringList lista;
        for (int r = 0; r < w->dlsMantido[1]->model()->rowCount(); ++r)
            lista << w->dlsMantido[1]->model()->index(r, 0).data().toString();
        // Recipient 20 is expected in the first row and 21 in the second, so the two can be told
        // apart although they share a name.
        QVERIFY2(lista.size() == 2 && lista.at(0).contains(QStringLiteral("DN: 11/12/1971"))
                     && lista.at(0).contains(QStringLiteral("O Positivo")),
                 qPrintable(lista.join('|')));
        QVERIFY2(lista.at(1).contains(nascimentoExcluido.toString(QStringLiteral("dd/MM/yyyy"))),
                 qPrintable(lista.join('|')));

        // Answers are given in the order the questions come: Yes to the preview, then the row's
        // own answer to the question about the differences.
        mSessao->respostas = {QMessageBox::Yes, QMessageBox::StandardButton(segunda)};
        w->cmdUnir[1]->click();
        const QString previa = mSessao->caixas.at(0).text;
        QVERIFY2(previa.contains(QStringLiteral("Código 20 - JOAO PEREIRA - Nascimento: 11/12/1971 - "
                                                "Tipo sanguíneo: O Positivo")),
                 qPrintable(previa));
        const bool unidos = diferencas.isEmpty() || segunda == QMessageBox::Yes;
        // One box for the preview, one more if something differs, and one for the outcome if the
        // merge is made. The same person gives 1 + 1 = 2, a refused difference 2 + 0 = 2, a
        // confirmed one 2 + 1 = 3.
        QCOMPARE(mSessao->caixas.size(), (diferencas.isEmpty() ? 1 : 2) + (unidos ? 1 : 0));
        if (!diferencas.isEmpty()) {
            const QString outra = mSessao->caixas.at(1).text;
            for (const QString &d : diferencas)
                QVERIFY2(outra.contains(d), qPrintable(outra));
            // The question may name only what really differs; equal groups or equal dates must not
            // be mentioned.
            QCOMPARE(outra.contains(QStringLiteral("Tipo sanguíneo")), tipoExcluido != 11);
            QCOMPARE(outra.contains(QStringLiteral("Nascimento")), nascimentoExcluido != QDate(1971, 12, 11));
        }
        // A refusal at the second question leaves everything in place: the movement still names 21
        // and both recipients exist.
        QCOMPARE(conta(QStringLiteral("SELECT RECEPTOR FROM BOLSA_MOVIMENTO")), unidos ? 20 : 21);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM RECEPTOR")), unidos ? 1 : 2);
    }

    /** Another workstation holds the row the merge deletes last: the merge
     *  stops at once, nothing of it stays, and it can run again later. */
    void falhaNoMeioDaUniao()
    {
        doador(1, QStringLiteral("ANA"), 1234, 19);
        doador(2, QStringLiteral("ANA DUPLICADA"), 1235, 19);
        doacao(1, 2, 202600001, QStringLiteral("Encerrada"));
        auto outra = mSessao->outraEstacao();
        QVERIFY(outra->BeginTrans());
        // The uncommitted change holds the donor's row. Moving the donations can still succeed,
        // but deleting the donor cannot, so the failure comes when part of the work is already
        // done.
        QVERIFY(outra->Execute(QStringLiteral("UPDATE DOADOR SET NOME='ANA D.' WHERE CODIGO=2")));

        registro(0, QStringLiteral("1234.19"));
        registro(1, QStringLiteral("1235.19"));
        w->cmdDoadorUnir->click();
        QCOMPARE(mSessao->caixas.size(), 2);
        QVERIFY2(mSessao->caixas.at(1).text.startsWith(QStringLiteral("Não foi possível excluir o DOADOR selecionado!\n")),
                 qPrintable(mSessao->caixas.at(1).text));
        // The fixed sentence with its line feed is 47 characters long, so more than 50 means that
        // something was added to it.
        QVERIFY(mSessao->caixas.at(1).text.size() > 50); // the database's reason follows
        // The donation is back with donor 2: the move made before the failed delete was undone
        // along with it.
        QCOMPARE(conta(QStringLiteral("SELECT DOADOR FROM DOACAO")), 2);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOADOR")), 2);

        QVERIFY(outra->RollbackTrans());
        mSessao->caixas.clear();
        // Nothing is typed again: a failed merge must leave both donors selected, so that one more
        // click is enough once the row is free.
        w->cmdDoadorUnir->click();
        QVERIFY(mSessao->caixas.last().text.startsWith(QStringLiteral("União das doações realizadas com SUCESSO!")));
        QCOMPARE(conta(QStringLiteral("SELECT DOADOR FROM DOACAO")), 1);
    }

    /** Every foreign key to a merged table is moved by its merge. */
    void chavesEstrangeirasCobertas()
    {
        // Asks the database for its foreign keys to the three tables, one row per key column: the
        // table pointed at, then the table and column that point. Names are trimmed because the
        // system tables pad them with blanks.
        const RecordsetPtr rs = mSessao->db().openRecordset(QStringLiteral(
            "SELECT TRIM(PK.RDB$RELATION_NAME), TRIM(FK.RDB$RELATION_NAME), TRIM(SEG.RDB$FIELD_NAME) "
            "FROM RDB$REF_CONSTRAINTS REF "
            "JOIN RDB$RELATION_CONSTRAINTS FK ON FK.RDB$CONSTRAINT_NAME=REF.RDB$CONSTRAINT_NAME "
            "JOIN RDB$RELATION_CONSTRAINTS PK ON PK.RDB$CONSTRAINT_NAME=REF.RDB$CONST_NAME_UQ "
            "JOIN RDB$INDEX_SEGMENTS SEG ON SEG.RDB$INDEX_NAME=FK.RDB$INDEX_NAME "
            "WHERE PK.RDB$RELATION_NAME IN ('DOADOR', 'MEDICO', 'RECEPTOR')"));
        QVERIFY(rs);
        // An empty result would pass the loop below without checking anything, so a minimum of
        // keys is demanded first.
        QVERIFY(rs->RecordCount() >= 6);
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const QString alvo = rs->value(0).toString();
            const QString tabela = rs->value(1).toString();
            const QString coluna = rs->value(2).toString();
            bool coberta = false;
            // The steps come from the same list the view model offers for that table. A foreign
            // key added to the database without a step for it fails here, with its name in the
            // message.
            for (const PassoUniao &p : vmAjustes::passosDaUniao(alvo))
                coberta = coberta || (p.tabela == tabela && p.coluna == coluna);
            QVERIFY2(coberta, qPrintable(QStringLiteral("%1.%2 -> %3 is not moved by the merge").arg(tabela, coluna, alvo)));
        }
    }

    void corteDasFotos()
    {
        // Months count as 30 days, not by the calendar: 24 make 720 days and 6 make 180. From 13
        // December 2026 the first gives 23 December 2024, ten days later than two calendar years
        // back, which is what the last check holds on to.
        const QDate hoje(2026, 12, 13);
        QCOMPARE(vmAjustes::corteDasFotos(24, hoje), hoje.addDays(-720));
        QCOMPARE(vmAjustes::corteDasFotos(6, hoje), hoje.addDays(-180));
        QVERIFY(vmAjustes::corteDasFotos(24, hoje) > hoje.addYears(-2));
    }

    void fotos_data()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<int>("antigas");
        // With the ages used in fotos, the cut at 720 days takes 725 and 800; the cut at 360 takes
        // 361, 700, 725 and 800; the cut at 180 leaves only the photo of 100 days.
        QTest::newRow("2 years") << 0 << 2;
        QTest::newRow("1 year") << 1 << 4;
        QTest::newRow("6 months") << 2 << 5;
    }

    void fotos()
    {
        QFETCH(int, indice);
        QFETCH(int, antigas);
        // The ages 181 and 361 lie just past a cut, and 700 and 725 on either side of the longest
        // one, so a limit worked out by the calendar would give other counts. Codes run from 1 in
        // this order, the older the higher.
        const QList<int> dias = {100, 181, 361, 700, 725, 800};
        for (int i = 0; i < dias.size(); ++i)
            QVERIFY(mFoto.Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO, FOTO, DATA) VALUES (?, ?, ?)"),
                                  {i + 1, QByteArray("x"), QDate::currentDate().addDays(-dias[i])}));
        w->cboPeriodoFoto->setCurrentIndex(indice);
        // The period is chosen first and the combo then loses the focus, as it would when the user
        // moves on to the button.
        foco(w->cboPeriodoFoto, QEvent::FocusOut);
        w->cmdManutencaoFotos[0]->click();
        // isHidden looks only at the panel's own state, so it works although the window itself is
        // never shown.
        QVERIFY2(!w->fraFotosAtualiza->isHidden(), qPrintable(textos().join('|')));
        QVERIFY2(w->txtResultadoFotos->toPlainText().contains(QStringLiteral("Total de fotos no banco de dados: 6")),
                 qPrintable(w->txtResultadoFotos->toPlainText()));
        QVERIFY(w->txtResultadoFotos->toPlainText().contains(QStringLiteral("Fotos a serem eliminadas: %1").arg(antigas)));

        // The oldest photo to go is taken again at the counter while the purge runs.
        const int retomada = dias.size() - antigas + 1;
        DbConnection balcao;
        QVERIFY(balcao.open(TestEnv::embedded(mSessao->dir() + QStringLiteral("/ZelboFoto.fdb"))));
        // The first step of the progress bar is the moment to act in the middle of the purge. The
        // survey is over by then and had counted this photo as old, so the purge must notice the
        // change by itself.
        connect(w->pgbManutencaoFotos, &QProgressBar::valueChanged, this, [&](int valor) {
            if (valor == 1)
                QVERIFY(balcao.Execute(QStringLiteral("UPDATE DOADOR SET FOTO=? WHERE CODIGO=?"),
                                       {QByteArray("nova"), retomada}));
        });
        w->cmdManutencaoFotos[1]->click();
        // One more than the survey foretold stays: for two years 6 - 2 = 4 recent photos plus the
        // one taken again, 5 in all.
        QCOMPARE(mFoto.scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt(), dias.size() - antigas + 1);
        QCOMPARE(mFoto.scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=?"), {retomada}).toInt(), 1);
        const QString relato = w->txtResultadoFotos->toPlainText();
        QVERIFY2(relato.contains(QStringLiteral("Foto: %1 mantida").arg(retomada)), qPrintable(relato));
        QVERIFY(relato.endsWith(QStringLiteral("==> Limpeza concluída! <==")));
        // A finished purge locks its button, so the same result cannot be run twice.
        QVERIFY(!w->cmdManutencaoFotos[1]->isEnabled());
        QVERIFY(w->pgbManutencaoFotos->isHidden());
    }

    void fotosTabelaVazia()
    {
        w->cmdManutencaoFotos[0]->click();
        QVERIFY(w->txtResultadoFotos->toPlainText().contains(QStringLiteral("Total de fotos no banco de dados: 0")));
        const QString antes = w->txtResultadoFotos->toPlainText();
        // With nothing to remove the second button does nothing: the report stays as it was and
        // the button remains enabled, unlike after a real purge.
        w->cmdManutencaoFotos[1]->click();
        QCOMPARE(w->txtResultadoFotos->toPlainText(), antes);
        QVERIFY(w->cmdManutencaoFotos[1]->isEnabled());
    }

    void fotosSemDireito()
    {
        // At 1000 days the photo is older than the longest period, so only the missing right can
        // explain that it stays.
        QVERIFY(mFoto.Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO, FOTO, DATA) VALUES (1, 'x', ?)"),
                              {QDate::currentDate().addDays(-1000)}));
        gUsuario = 77;
        w->cmdManutencaoFotos[1]->click();
        QCOMPARE(mSessao->caixas.size(), 1);
        QCOMPARE(mFoto.scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR")).toInt(), 1);
    }

    void situacaoDaDoacao_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<int>("usuario");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("fase");
        QTest::newRow("changed") << "202600001" << 1 << "Situação atualizada com sucesso!" << "Aguardando Coleta";
        // Here and in the next two rows the phase column holds the phase the donation began with,
        // since a refused change must not touch it.
        QTest::newRow("unknown number") << "999" << 1 << "Nenhuma doação encontrada com o número 999!" << "Aguardando Sorologia";
        QTest::newRow("no right") << "202600001" << 77 << "Você não tem permissão" << "Aguardando Sorologia";
        QTest::newRow("zero") << "0" << 1 << "Número da doação inválido!" << "Aguardando Sorologia";
    }

    void situacaoDaDoacao()
    {
        QFETCH(QString, numero);
        QFETCH(int, usuario);
        QFETCH(QString, mensagem);
        QFETCH(QString, fase);
        doador(1, QStringLiteral("ANA"), 1, 26);
        doacao(1, 1, 202600001, QStringLiteral("Aguardando Sorologia"));
        w->txtDoacaoNumero->setText(numero);
        foco(w->txtDoacaoNumero, QEvent::FocusOut);
        // Zero turns the button off at once. An unknown number such as 999 leaves it on and is
        // reported by the update.
        QCOMPARE(w->cmdDoacaoAtualiza->isEnabled(), numero != QLatin1String("0"));
        if (numero == QLatin1String("202600001")) {
            QCOMPARE(w->labDoacaoDoador->text(), QStringLiteral("ANA"));
            QCOMPARE(w->labDoacaoSituacao->text(), QStringLiteral("Aguardando Sorologia"));
        }
        w->cboDoacaoSituacao->setCurrentText(QStringLiteral("Aguardando Coleta"));
        // The user changes after the look-up, and the boxes are cleared, so what follows belongs
        // to the update alone.
        gUsuario = usuario;
        mSessao->caixas.clear();
        // Called on the view model and not through the button, which is disabled for zero: the
        // update has to refuse a bad number by itself.
        w->viewModel()->DoacaoUpdate();
        // The last box is compared because a change that goes through shows its question first,
        // while a refusal may be the only box.
        QVERIFY2(mSessao->caixas.last().text.startsWith(mensagem), qPrintable(textos().join('|')));
        QCOMPARE(mSessao->valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=1")).toString(), fase);
        if (mensagem.startsWith(QLatin1String("Situação"))) {
            const QString pergunta = mSessao->caixas.first().text;
            QVERIFY(pergunta.contains(QStringLiteral("Situação atual: Aguardando Sorologia")));
            QVERIFY(pergunta.contains(QStringLiteral("Nova situação: Aguardando Coleta")));
            // After the change the window shows the new phase, and the list of phases goes back to
            // its first entry.
            QCOMPARE(w->labDoacaoSituacao->text(), QStringLiteral("Aguardando Coleta"));
            QCOMPARE(w->cboDoacaoSituacao->currentIndex(), 0);
        }
    }

    // A signed donation set back before its conference: the question says
    // so, and the database takes the sign-off away, records it and leaves
    // the phase the tool gave; the serology is typed and conferred again.
    void situacaoDaDoacaoAssinada()
    {
        doador(1, QStringLiteral("ANA"), 1, 26);
        // As in the donor merge, the signed donation is taken away by the guard even when a check
        // fails.
        auto apaga = qScopeGuard([&] { TestEnv::comoDono(mSessao->db(), QStringLiteral("DELETE FROM DOACAO")); });
        QString erro;
        QVERIFY2(TestEnv::importa(mSessao->db(),
                                  {QStringLiteral("UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (2, 'CONFERE') "
                                                  "MATCHING (CODIGO)"),
                                   QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, "
                                                  "DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (1, 1, 202600001, CURRENT_DATE, "
                                                  "'Encerrada', 'VO - Voluntário', 1, 2)")},
                                  &erro),
                 qPrintable(erro));
        // Marks where the log ends now, so that a row left by another test for donation 1 is not
        // mistaken for this one.
        const int registrados = conta(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM SOROLOGIA_CONFERENCIA_DESFEITA"));
        w->txtDoacaoNumero->setText(QStringLiteral("202600001"));
        foco(w->txtDoacaoNumero, QEvent::FocusOut);
        w->cboDoacaoSituacao->setCurrentText(QStringLiteral("Aguardando Sorologia"));
        w->viewModel()->DoacaoUpdate();
        QCOMPARE(textos().size(), 2);
        QVERIFY2(textos().first().contains(QStringLiteral("A sorologia desta doação está conferida: a volta a uma "
                                                          "situação anterior à conferência retira a conferência")),
                 qPrintable(textos().first()));
        QCOMPARE(textos().last(), QStringLiteral("Situação atualizada com sucesso!"));
        // The phase is the one chosen in the window. In the donor merge, where none is chosen, the
        // same loss of the sign-off leads to "Aguardando conferência".
        QCOMPARE(TestEnv::linhas(mSessao->db(), QStringLiteral("SELECT FASE, DIGITADOR, SOROLOGIA_CONFERENTE FROM "
                                                               "DOACAO WHERE CODIGO=1")),
                 QStringList{QStringLiteral("Aguardando Sorologia|<nulo>|<nulo>")});
        // The log keeps what was lost, the former phase and employee 2 who had signed, and names
        // the field that caused it: Fase here, Doador in the merge.
        QCOMPARE(TestEnv::linhas(mSessao->db(), QStringLiteral("SELECT FASE_ANTES, CONFERENTE_ANTES, ALTERACAO FROM "
                                                               "SOROLOGIA_CONFERENCIA_DESFEITA WHERE DOACAO=1 AND "
                                                               "CODIGO>%1").arg(registrados)),
                 QStringList{QStringLiteral("Encerrada|2|Dados da doação alterados: Fase")});
    }
};

// Provides a main function with the application object that widgets need; the .moc include after
// it is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_viewAjustes)
#include "tst_viewAjustes.moc"
