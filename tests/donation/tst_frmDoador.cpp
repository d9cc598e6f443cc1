#include "donation/frmDoador.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "session/Permissao.h"
#include "tests/donation/BaseDoacao.h"
#include "tests/support/Digitacao.h"
#include "tests/support/PontoDoRegistro.h"
#include "tests/release/FakeFrame.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Rows are written in order of dependence: city and profession before the donors that name them,
// the donation after its donor. State 16, country 1 and city 2, which later tests use, are not
// inserted here and have to come with the database. Donation 10 is what makes the deletion of
// donor 1 fail, and registration 4711/24 is the one donor 2 later tries to take.
const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    "INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (1, 'PROFESSOR')",
    // Donor 1 has a donation; donors 2 and 3 none, and no photo row.
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, NACIONALIDADE, "
    "CODIGO_NR, CODIGO_ANO) VALUES (1, 'JOAO DOADOR', '1980-01-01', 'Masculino', 3, 3, 1, 1, '1 - Brasileira', "
    "4711, 24)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE) VALUES (10, 1, CURRENT_DATE - 10, 'Encerrada')",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, NACIONALIDADE) "
    "VALUES (2, 'ANA SEM DOACAO', '1990-05-05', 'Feminino', 3, 3, 1, 1, '1 - Brasileira')",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, NACIONALIDADE) "
    "VALUES (3, 'PIERRE ETRANGER', '1970-02-02', 'Masculino', 3, 3, 1, 1, '2 - Estrangeira')",
};

} // namespace

/** The donor register on fresh main and photo databases. */
class tst_frmDoador : public QObject
{
    Q_OBJECT
private slots:
    // The registration number reads number "." year.
    void registroComPonto()
    {
        frmDoador w;
        // The helper returns a text that describes the problem, empty when there is none, so the
        // text itself serves as the failure message.
        const QString falta = TestEnv::registroSemPonto(&w, w.txtCodigoNr, w.txtCodigoAno);
        QVERIFY2(falta.isEmpty(), qPrintable(falta));
    }

    void initTestCase()
    {
        // The main database has to be open first: foto() builds its path from the folder of mBase.
        // Donor 1 gets a photo row without a picture, which lets the deletion test check that a
        // refused deletion keeps the photo row too.
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        QVERIFY(foto().Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO, FOTO, DATA) VALUES (1, NULL, '2001-01-01')")));
        // Full rights are the normal state for the tests; direitos takes one away and puts this
        // set back.
        direitosDe(QStringLiteral("CAE"));
    }
    void cleanupTestCase()
    {
        // The last function set in exibeModal is the one from direitos, which refers to a local
        // variable that no longer exists, so the normal modal call is put back here. The photo
        // connection closes before mBase because its file lies in the folder of mBase.
        frmDoador::exibeModal = [](QDialog &d) { d.exec(); };
        gPermissao.reset();
        mFoto.close();
        mBase.fecha();
    }
    void init() { mBase.captura(); }

    // Opened from the menu, no donor is shown and a save writes nothing.
    void abreVazio()
    {
        frmDoador w;
        QCOMPARE(w.Codigo(), -1);
        QVERIFY(w.txtCampo[0]->text().isEmpty());
        // The birth date is the first thing refused on an empty form. Comparing the whole list
        // also proves that the save stops at this one message and does not go on to report the
        // profession or the sex.
        w.Salvar();
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Data de nascimento inválida!")});
    }

    // A donor found in the search is shown, changed and saved; the donor
    // without a photo row gets one, dated by the database.
    void abreAlteraGrava()
    {
        // Takes the place of the modal loop and does what a user would do: type a name, search,
        // select the first row. Column 0 of the result holds the donor code, and Abrir reads the
        // choice from xCodigo, so 2 there makes the window load donor 2.
        frmDoador::exibeModal = [](QDialog &d) {
            auto *dlg = qobject_cast<frmSearchDoadorDoacao *>(&d);
            QVERIFY(dlg);
            // isHidden() is true only for a widget hidden explicitly, so it works here although
            // the dialog itself has not been shown; isVisible() would be false for any field.
            QVERIFY(dlg->txtTriagem->isHidden());
            dlg->txtNome->setText(QStringLiteral("ANA"));
            dlg->sqlWhere.clear();
            QVERIFY(dlg->Procurar());
            dlg->dgPesquisa->setCurrentIndex(dlg->dgPesquisa->model()->index(0, 1));
            dlg->xCodigo = dlg->getColValue(0).toInt();
        };
        frmDoador w;
        w.Abrir();
        QCOMPARE(w.Codigo(), 2);
        QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("ANA SEM DOACAO"));
        QCOMPARE(w.dcbCampo[0]->BoundText().toString(), QStringLiteral("Feminino"));
        QCOMPARE(w.mskDataNascimento->text(), QStringLiteral("05/05/1990"));

        w.txtCampo[0]->setText(QStringLiteral("ana maria de sá"));
        // The window is never shown, so no real focus change happens. The event is sent by hand
        // because the texts are normalised when a box loses the focus. The accent goes and the
        // initials skip the particle: "ana maria de sá" becomes "ANA MARIA DE SA" and gives A, M,
        // S.
        QFocusEvent saida(QEvent::FocusOut);
        QCoreApplication::sendEvent(w.txtCampo[0], &saida);
        QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("ANA MARIA DE SA"));
        QCOMPARE(w.lblIniciais->text(), QStringLiteral("AMS"));
        w.txtCampo[4]->setText(QStringLiteral("Ana@Exemplo.COM"));
        QCoreApplication::sendEvent(w.txtCampo[4], &saida);
        QCOMPARE(w.txtCampo[4]->text(), QStringLiteral("ana@exemplo.com"));
        w.chkCampo->setChecked(true);
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        // In SQL a NULL in any part makes the whole concatenation NULL, so this one comparison
        // also proves that none of the four columns was left unset. The final 1 is the ticked
        // check box.
        QCOMPARE(mBase.valor(QStringLiteral("SELECT NOME || '|' || INICIAIS || '|' || EMAIL || '|' || CLUBE_DOADOR "
                                            "FROM DOADOR WHERE CODIGO=2"))
                     .toString(),
                 QStringLiteral("ANA MARIA DE SA|AMS|ana@exemplo.com|1"));
        // The fixture gave donor 2 no photo row, so finding a date here proves that the save
        // created one.
        QCOMPARE(foto().scalar(QStringLiteral("SELECT DATA FROM DOADOR WHERE CODIGO=2")).toDate(),
                 QDate::currentDate());

        // The next search starts from the last condition.
        frmDoador::exibeModal = [](QDialog &d) {
            auto *dlg = qobject_cast<frmSearchDoadorDoacao *>(&d);
            QVERIFY(dlg->sqlWhere.contains(QLatin1String("NOME")));
            // A code of 0 means that nothing was chosen. Abrir must then leave the window as it
            // was, which is why donor 2 is still expected below.
            dlg->xCodigo = 0;
        };
        w.Abrir();
        QCOMPARE(w.Codigo(), 2);
    }

    void validacao_data()
    {
        // The column campo selects the widget that validacao changes; a name not handled there
        // falls through to the city picker, as "cidade" does. An empty QVariant clears a choice.
        // 31/02/1990 has the right shape but is no real date.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("birth date") << "nascimento" << QVariant("31/02/1990") << "Data de nascimento inválida!";
        QTest::newRow("profession") << "profissao" << QVariant() << "Profissão não escolhida!";
        QTest::newRow("sex") << "sexo" << QVariant() << "Sexo não escolhido!";
        QTest::newRow("birthplace") << "naturalidade" << QVariant() << "Naturalidade não escolhida!";
        // Donor 2 keeps the birthplace CURITIBA (3) while the nationality turns foreign. The next
        // row is the reverse: the nationality stays Brazilian and the birthplace becomes city 2,
        // the entry for places abroad.
        QTest::newRow("foreigner born here")
            << "nacionalidade" << QVariant("2 - Estrangeira")
            << "Naturalidade incompatível com a Nacionalidade, escolha Naturalidade: Outras (Estrangeiro)";
        QTest::newRow("brazilian born abroad") << "naturalidade" << QVariant(2)
                                               << "Naturalidade incompatível com a nacionalidade Brasileira";
        QTest::newRow("city") << "cidade" << QVariant() << "Cidade não escolhida!";
    }
    void validacao()
    {
        QFETCH(QString, campo);
        QFETCH(QVariant, valor);
        QFETCH(QString, mensagem);
        frmDoador w;
        w.AtualizaDados(2);
        // The stored donor must pass first. That way the refusal further down can come only from
        // the one field changed in between, and the list of messages must hold exactly that one.
        QVERIFY(w.ValidaDados());
        if (campo == QLatin1String("nascimento"))
            w.mskDataNascimento->setText(valor.toString());
        else if (campo == QLatin1String("profissao"))
            w.dcbProfissao->setBoundText(valor);
        else if (campo == QLatin1String("sexo"))
            w.dcbCampo[0]->setBoundText(valor);
        else if (campo == QLatin1String("naturalidade"))
            w.dcbNaturalidade->setBoundText(valor);
        else if (campo == QLatin1String("nacionalidade"))
            w.dcbCampo[5]->setBoundText(valor);
        else
            w.dcbCidade->setBoundText(valor);
        QVERIFY(!w.ValidaDados());
        QCOMPARE(mBase.textos(), QStringList{mensagem});
        QCOMPARE(mBase.caixas.at(0).icone, QMessageBox::Critical);
        QCOMPARE(mBase.caixas.at(0).titulo, QStringLiteral("Doador"));
    }

    // Cities are stored in capitals: a foreigner born in "OUTRAS
    // (ESTRANGEIRO)" is saved.
    void estrangeiroNaturalidadeEmMaiusculas()
    {
        frmDoador w;
        w.AtualizaDados(3);
        // The fixture stores donor 3 as a foreigner born in city 3, a pair that the validation
        // refuses, so the birthplace has to change before the save can pass. Only the start of the
        // text is compared, which is enough to show that code 2 is the entry meant.
        w.dcbNaturalidade->setBoundText(2);
        QCOMPARE(w.dcbNaturalidade->currentText().left(6), QStringLiteral("OUTRAS"));
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT NATURALIDADE FROM DOADOR WHERE CODIGO=3")).toInt(), 2);
    }

    // The phones are stored as the reception stores them: pasted ones too,
    // also when the box still has the focus at the save.
    void telefonesComoNaRecepcao()
    {
        frmDoador w;
        w.AtualizaDados(2);
        // Boxes 10, 3 and 11 are the home, mobile and business phones. Only the first is left
        // before the save; the other two must be formatted by Salvar itself. Other characters are
        // dropped and the digits regrouped: "41x99999y8888" becomes 41, 99999 and 8888, stored as
        // "(41)-99999-8888", while a number with ten digits gets a middle group of four.
        TestEnv::digita(w.txtCampo[10], QStringLiteral("41 3333-4444"), TestEnv::Entrada::Colada);
        TestEnv::sai(w.txtCampo[10]);
        TestEnv::digita(w.txtCampo[3], QStringLiteral("41x99999y8888"));
        TestEnv::digita(w.txtCampo[11], QStringLiteral("(41) 3222.1111"), TestEnv::Entrada::Colada);
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT FONE_RESIDENCIAL || '|' || FONE_CELULAR || '|' || FONE_COMERCIAL "
                                            "FROM DOADOR WHERE CODIGO=2"))
                     .toString(),
                 QStringLiteral("(41)-3333-4444|(41)-99999-8888|(41)-3222-1111"));
    }

    // The photo database refuses the photo row: the donor row stays written,
    // the failure is told and the window shows what is stored.
    void fotoRecusadaAposDoador()
    {
        // The exception must exist before the trigger that raises it. From here on each new photo
        // row is refused, while the main database accepts writes as usual.
        QVERIFY(TestEnv::comoDono(foto(), QStringLiteral("CREATE EXCEPTION SEM_FOTO 'Foto recusada pelo teste'")));
        QVERIFY(TestEnv::comoDono(foto(), QStringLiteral("CREATE TRIGGER RECUSA_FOTO FOR DOADOR BEFORE INSERT AS BEGIN "
                                              "EXCEPTION SEM_FOTO; END")));
        QVERIFY(mBase.executa({"INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, "
                               "PROFISSAO, NACIONALIDADE) VALUES (5, 'SEM FOTO AINDA', '1980-01-01', 'Masculino', 3, "
                               "3, 1, '1 - Brasileira')"}));
        frmDoador w;
        w.AtualizaDados(5);
        w.txtCampo[1]->setText(QStringLiteral("PAI GRAVADO"));
        w.Salvar();
        // One box is expected, with the words of the database in it. The main row and the photo
        // row are not written as one unit: PAI is stored although the photo row is missing.
        QCOMPARE(mBase.caixas.size(), 1);
        QVERIFY(mBase.caixas.at(0).texto.contains(QStringLiteral("Foto recusada pelo teste")));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT PAI FROM DOADOR WHERE CODIGO=5")).toString(),
                 QStringLiteral("PAI GRAVADO"));
        QCOMPARE(foto().scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=5")).toInt(), 0);
        QVERIFY(w.imgCampo->pixmap().isNull());
        // The trigger goes first, since Firebird does not drop an exception that a trigger still
        // uses. Both must be gone before the second save below and before later tests that insert
        // photo rows.
        QVERIFY(TestEnv::comoDono(foto(), QStringLiteral("DROP TRIGGER RECUSA_FOTO")));
        QVERIFY(TestEnv::comoDono(foto(), QStringLiteral("DROP EXCEPTION SEM_FOTO")));

        // The next save writes the photo row.
        mBase.captura();
        // The same window is saved again without being reloaded, so the failed attempt must not
        // have left it believing that the photo row exists.
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(foto().scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=5")).toInt(), 1);
    }

    // A registration another donor holds is refused by the database with
    // its words, naming the holder; the donor keeps his own.
    void registroDeOutroDoador()
    {
        // Read at run time and not written as a constant, because earlier tests have already saved
        // donor 2. Without a registration the concatenation is NULL and reads as an empty string,
        // and the comparison at the end still holds.
        const QString antes = mBase.valor(QStringLiteral("SELECT CODIGO_NR || '.' || CODIGO_ANO FROM DOADOR "
                                                         "WHERE CODIGO=2")).toString();
        frmDoador w;
        w.AtualizaDados(2);
        // The boxes refuse typing, but setText() works on a read-only QLineEdit, so the test can
        // produce a clash that a user could not type here.
        w.txtCodigoNr->setText(QStringLiteral("4711"));
        w.txtCodigoAno->setText(QStringLiteral("24"));
        w.Salvar();
        QCOMPARE(mBase.caixas.size(), 1);
        QVERIFY2(mBase.caixas.at(0).texto.contains(
                     QStringLiteral("O registro 4711.24 já é do doador JOAO DOADOR (código 1)")),
                 qPrintable(mBase.caixas.at(0).texto));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT CODIGO_NR || '.' || CODIGO_ANO FROM DOADOR WHERE CODIGO=2"))
                     .toString(),
                 antes);
    }

    void exclusaoRecusadaComDoacoes()
    {
        frmDoador w;
        w.AtualizaDados(1);
        // The queued Yes answers the confirmation. That question is captured as a box as well, so
        // the refusal is looked for as the last text and not as the only one.
        mBase.captura({QMessageBox::Yes});
        w.Excluir();
        QCOMPARE(mBase.textos().last(), QStringLiteral("Não foi possível excluir os dados!"));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=1")).toInt(), 1);
        // The photo row must survive too: a deletion that began with the photo would lose it here
        // although the donor stays.
        QCOMPARE(foto().scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=1")).toInt(), 1);
        QCOMPARE(w.Codigo(), 1);

        // Answering No deletes nothing.
        mBase.captura({QMessageBox::No});
        w.Excluir();
        // The one box is the question itself; a second would mean that the deletion had been
        // tried.
        QCOMPARE(mBase.caixas.size(), 1);
    }

    // The photo row cannot be deleted: the donor is gone all the same, that
    // is told, and the window empties.
    void exclusaoComFalhaNaFoto()
    {
        QVERIFY(mBase.executa({"INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, "
                               "PROFISSAO) VALUES (4, 'SAI SEM FOTO', '1980-01-01', 'Masculino', 3, 3, 1)"}));
        // Donor 4 has no donation, so the main database lets him go, and the photo row gives the
        // trigger below something to refuse.
        QVERIFY(foto().Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO) VALUES (4)")));
        QVERIFY(TestEnv::comoDono(foto(), QStringLiteral("CREATE EXCEPTION FICA_FOTO 'fica'")));
        QVERIFY(TestEnv::comoDono(foto(), QStringLiteral("CREATE TRIGGER FICA_FOTO FOR DOADOR BEFORE DELETE AS BEGIN "
                                              "EXCEPTION FICA_FOTO; END")));
        frmDoador w;
        w.AtualizaDados(4);
        mBase.captura({QMessageBox::Yes});
        w.Excluir();
        QCOMPARE(mBase.textos().last(), QStringLiteral("Não foi possível excluir a Foto do Doador!"));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=4")).toInt(), 0);
        // The code goes back to -1, the same state as a window just opened, so a later save cannot
        // address the deleted donor.
        QCOMPARE(w.Codigo(), -1);
        QVERIFY(w.txtCampo[0]->text().isEmpty());
        // The photo row left behind can be deleted only once the trigger is dropped, so the
        // clean-up keeps this order.
        QVERIFY(TestEnv::comoDono(foto(), QStringLiteral("DROP TRIGGER FICA_FOTO")));
        QVERIFY(TestEnv::comoDono(foto(), QStringLiteral("DROP EXCEPTION FICA_FOTO")));
        QVERIFY(foto().Execute(QStringLiteral("DELETE FROM DOADOR WHERE CODIGO=4")));
    }

    void direitos_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("direitos");
        // Each row leaves out just the letter its command needs: C for Abrir, A for Salvar, E for
        // Excluir. The two that remain show that the other rights do not make up for it.
        QTest::newRow("Abrir without C") << "Abrir" << "AE";
        QTest::newRow("Salvar without A") << "Salvar" << "CE";
        QTest::newRow("Excluir without E") << "Excluir" << "CA";
    }
    void direitos()
    {
        QFETCH(QString, comando);
        QFETCH(QString, direitos);
        int pesquisas = 0;
        // Counts the search dialogs instead of showing them. It refers to a local variable, so a
        // later test that opens the search must first set an exibeModal of its own.
        frmDoador::exibeModal = [&pesquisas](QDialog &) { ++pesquisas; };
        frmDoador w;
        w.AtualizaDados(2);
        // The rights are reduced after the donor is loaded, so the command must look at gPermissao
        // when it runs and not when the window was created. The queued Yes would let a deletion go
        // through if the check were missing, and the row count below would show it.
        direitosDe(direitos);
        mBase.captura({QMessageBox::Yes});
        if (comando == QLatin1String("Abrir"))
            w.Abrir();
        else if (comando == QLatin1String("Salvar"))
            w.Salvar();
        else
            w.Excluir();
        // Full rights come back before the checks, because a failing QCOMPARE leaves the function
        // at once and the next tests would run with the reduced set.
        direitosDe(QStringLiteral("CAE"));
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Usuário sem permissão para esta operação!")});
        QCOMPARE(pesquisas, 0);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=2")).toInt(), 1);
    }

    // The registration is the reception's: here nothing typed enters its
    // boxes, and they do not look like boxes to type in.
    void registroSoParaLer()
    {
        frmDoador w;
        w.AtualizaDados(1);
        // The boxes can take the focus only in a window that is shown.
        w.show();
        for (QLineEdit *caixa : {w.txtCodigoNr, w.txtCodigoAno}) {
            const QString antes = caixa->text();
            caixa->setFocus();
            QTest::keyClicks(caixa, QStringLiteral("99"));
            QCOMPARE(caixa->text(), antes);
            // Base is the background of an input field and Window that of the form around it:
            // equal colours make the box look like plain text. The next check compares with the
            // name box, which can be edited, so a style where both colours are the same cannot
            // pass unnoticed.
            QCOMPARE(caixa->palette().color(QPalette::Base), caixa->palette().color(QPalette::Window));
            QVERIFY(caixa->palette().color(QPalette::Base) != w.txtCampo[0]->palette().color(QPalette::Base));
        }
    }

    // Other windows open a donor through the frame.
    void abertoPorOutraJanela()
    {
        FakeFrame frame;
        // The frame calls this to create the window asked for. AbreDoador then returns that window
        // with the donor loaded, and the unique_ptr owns it; being declared after the frame, it is
        // destroyed before it.
        frame.abre = [](const QString &) -> QWidget * { return new frmDoador; };
        std::unique_ptr<frmDoador> w(frmDoador::AbreDoador(1));
        QVERIFY(w);
        QCOMPARE(frame.abertas, QStringList{frmDoador::Chave});
        QCOMPARE(w->txtCampo[0]->text(), QStringLiteral("JOAO DOADOR"));
        QCOMPARE(w->txtCodigoNr->text(), QStringLiteral("4711"));
        QVERIFY(w->txtCodigoNr->isReadOnly());
    }

    // After a quick addition the picker keeps its choice and finds the new entry.
    void inclusaoRapida()
    {
        FakeFrame frame;
        frmDoador w;
        w.AtualizaDados(1);
        const QString antes = w.dcbProfissao->currentText();
        w.cmdRefresh[1]->click();
        w.cmdRefresh[3]->click();
        QCOMPARE(frame.abertas, (QStringList{"mnuDadCadProfissao", "mnuDadCadCidade"}));
        // Plays the part of the registration window: the city is written directly, and aoAtivar,
        // run when the window becomes active again, has to read the lists anew. The birthplace is
        // compared by its code 3, because a new entry may shift the positions in the list.
        QVERIFY(mBase.executa({"INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (9, 'NOVA CIDADE', "
                               "16, 1)"}));
        w.aoAtivar();
        QVERIFY(w.dcbNaturalidade->findText(QStringLiteral("NOVA CIDADE"), Qt::MatchStartsWith) >= 0);
        QCOMPARE(w.dcbNaturalidade->BoundText().toInt(), 3);
        QCOMPARE(w.dcbProfissao->currentText(), antes);
    }

    // Two workstations on a donor without a photo row: both saves go
    // through (the row made once, no key refused), and the later window
    // shows what the other stored meanwhile.
    void duasEstacoesSemFoto()
    {
        QVERIFY(mBase.executa({"INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, "
                               "PROFISSAO, NACIONALIDADE) VALUES (6, 'DUAS ESTACOES', '1980-01-01', 'Masculino', 3, "
                               "3, 1, '1 - Brasileira')"}));
        // Both windows load donor 6 before either saves, so b still holds an empty mobile phone
        // and the knowledge that no photo row exists. Its save must neither insert a second photo
        // row nor write the empty phone over the one a has stored; only its own change, PAI, may
        // go in.
        frmDoador a;
        a.AtualizaDados(6);
        frmDoador b;
        b.AtualizaDados(6);
        TestEnv::digita(a.txtCampo[3], QStringLiteral("41999998888"));
        a.Salvar();
        b.txtCampo[1]->setText(QStringLiteral("PAI DA SEGUNDA"));
        b.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(foto().scalar(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=6")).toInt(), 1);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT FONE_CELULAR || '|' || PAI FROM DOADOR WHERE CODIGO=6")).toString(),
                 QStringLiteral("(41)-99999-8888|PAI DA SEGUNDA"));
        QCOMPARE(b.txtCampo[3]->text(), QStringLiteral("(41)-99999-8888"));
    }

private:
    void direitosDe(const QString &letras)
    {
        // Replaces the whole set, so rights given earlier do not add up. The entry is filed under
        // frmDoador::Chave, and a letter absent from the text means that right is refused.
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Doador"), false, letras.contains(QLatin1Char('E')),
                        letras.contains(QLatin1Char('C')), false, letras.contains(QLatin1Char('A')),
                        frmDoador::Chave);
    }
    DbConnection &foto()
    {
        // Opened at the first call and then reused. mBase must be open already, as the file is in
        // its folder, and a call after cleanupTestCase would open the connection again.
        if (!mFoto.isOpen())
            mFoto.open(TestEnv::embedded(mBase.pasta() + QStringLiteral("/ZelboFoto.fdb")));
        return mFoto;
    }

    // Members are destroyed in reverse order, so the photo connection goes before the database
    // whose folder it uses.
    BaseDoacao mBase;
    DbConnection mFoto;
};

// The tests create widgets and so need the QApplication that this macro sets up in a Qt Widgets
// build. The .moc is included because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_frmDoador)
#include "tst_frmDoador.moc"
