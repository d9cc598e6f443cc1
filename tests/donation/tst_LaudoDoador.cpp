/*
 * Runs the donor's exam report, its attachment pages and the card letter against a test database,
 * from the choice of field values down to the text of the printed PDF. The first tests call Le,
 * CamposLaudo and CamposAnexo directly; the later ones call EmitirLaudo and EmitirCarEnvCarDoacao,
 * which fetch ODT templates from a local server and hand the result to a fake lp or to a chosen
 * file. The printed pages are then read back with pdftotext. Database, served templates and spool
 * folder live through the whole run, so some tests lean on what an earlier one left: laudoImpresso
 * needs the attachment not yet served, and cartaComCarteira counts the history that laudoImpresso
 * wrote.
 */
#include "donation/LaudoDoador.h"
#include "controls/wForm.h"
#include "platform/docs/Campo.h"
#include "session/FileFetch.h"
#include "session/RunState.h"
#include "tests/donation/BaseDoacao.h"
#include "tests/donation/FrameDocumentos.h"
#include "tests/support/FakeShtServer.h"
#include "tests/support/OdtTemplates.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QWidget>

#include <functional>

using namespace LaudoDoador;
using namespace OdtTemplates;

namespace {

// Donation 1 carries the varied results, donation 2 has a single row (exam 1, 'NEG'), and donation
// 3 has neither typist nor checker. Donation 1 has no row for exam 6, although that exam has the
// default 'NEG', so a default passed off as a result would show. Exams 4 and 5 share page 3 of the
// attachment and both have a LAUDO_RESULTADO, which gives the two attachment prints expected
// later.
const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, CIDADE, ENDERECO, CEP, CODIGO_NR, CODIGO_ANO) VALUES "
    "(1, 'MARIA DA SILVA', '1985-07-20', 'Feminino', 3, 'RUA XV, 10', '80000-000', 4711, 5)",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    // Typed and checked, its card blocked by the PAI below.
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE) VALUES "
    "(1, 1, '2026-03-10', 'Encerrada', 22, 5, 6)",
    // Typed and checked, waiting for the send.
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE) VALUES "
    "(2, 1, '2026-04-11', 'Aguardando Envio SHT', 11, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, TIPO_SANGUINEO) VALUES (3, 1, '2026-05-12', 'Aguardando Coleta', 11)",
    // Single-word exams, general exams (two fields each) and one not reported
    // (in place of the panel a site starts with).
    "DELETE FROM EXAME WHERE CODIGO <> 13",
    // The site reports its own antibody screen (exam 2), not db/create's.
    "UPDATE EXAME SET LEGENDA_LAUDO=NULL, CAMPO_LAUDO=NULL WHERE CODIGO=13",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, CAMPO_LAUDO, POSICAO_LAUDO) VALUES (1, 1, 'HBsAg', 'HBSAG', 1)",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, CAMPO_LAUDO, POSICAO_LAUDO, POSICAO_CARTEIRA, "
    "BLOQUEIA_CARTEIRA) VALUES (2, 2, 'PAI', 'PAI', 2, 2, 1)",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, CAMPO_LAUDO) VALUES (3, 3, 'Eletroforese', 'ELETROFORESE')",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, LEGENDA_LAUDO_GERAL, CAMPO_LAUDO, POSICAO_LAUDO) VALUES "
    "(4, 4, 'Anti-HIV 1/2', 'Anti-HIV', 'AHIVK1', 3)",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, LEGENDA_LAUDO_GERAL, CAMPO_LAUDO, POSICAO_LAUDO) VALUES "
    "(5, 5, 'HTLV I/II', 'HTLV', 'HTLV', 3)",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, LEGENDA_LAUDO_GERAL, CAMPO_LAUDO, RESULTADO_PADRAO) VALUES "
    "(6, 6, 'Chagas', 'Doença de Chagas', 'CHAGAS', 'NEG')",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_CARTEIRA) VALUES (7, 7, 'SÓ NA CARTEIRA')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (1, 1, 1, 'INC')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO, OUTROS) VALUES (2, 1, 2, 'POS', 'anti-D')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (3, 1, 3, 'NOR')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO, LAUDO_RESULTADO, RESULTADO_DO, "
    "REPETICAO_ZC) VALUES (4, 1, 4, 'pos', 'Reagente confirmado', '2,31', '4,50')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO, LAUDO_RESULTADO, RESULTADO_CO) VALUES "
    "(5, 1, 5, 'NEG', 'Indeterminado em duplicata', '0,97')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (6, 2, 1, 'NEG')",
    // Who stands behind the report: the unit's physician, phone and CNPJ.
    "INSERT INTO MEDICO (CODIGO, NOME, CRM, CRM_ESTADO) VALUES (1, 'JULIA ALVES', '12345', 16)",
    "UPDATE CONFIGURACAO SET TELEFONE='(41)-3333-4444', CNPJ='12.345.678/0001-90', MEDICO=1 WHERE SISTEMA=1",
};

// Flattens a form to "name=value" strings so that one comparison checks names, values and order
// together.
QStringList pares(const DadosForm &d)
{
    QStringList out;
    // The form's items are numbered from 1, so the loop runs up to and including Count().
    for (int i = 1; i <= d.Count(); ++i)
        out << d.item(i)->Nome() + QLatin1Char('=') + d.item(i)->Valor();
    return out;
}

// Puts the field's name as plain text before the field itself, so the printed page reads "HBSAG:
// INCONCLUSIVO" and a test can tell which field a value landed in.
QString campos(const QStringList &nomes)
{
    QString body;
    for (const QString &n : nomes)
        body += paragraph(n + QStringLiteral(": ") + formField(n));
    return body;
}

} // namespace

/** The exam report, its attachment and the letter sent with the card, filled
 *  from test templates fetched from a local server and printed through a
 *  stand-in spooler. */
class tst_LaudoDoador : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        // The unit whose register the fixture fills.
        gUnidade = 1;
        gFuncionario = 0;
        // The lp script below is written after this call, so that nothing the call sets up can
        // replace it. The script names its copies by counting those already there: with two
        // impresso files in the folder, the next print becomes impresso-3.pdf. Deleting the copies
        // therefore restarts the numbering at 1, while lp.log has to be deleted separately.
        installFakeSpooler(mBase.pasta());
        setPendingPolls(mBase.pasta(), 0);
        // Every print is kept, not only the last.
        TestEnv::writeFile(mBase.pasta() + QStringLiteral("/bin/lp"),
                           "#!/bin/sh\n"
                           "n=$(ls \"$ZELBO_FAKE_SPOOL\"/impresso-*.pdf 2>/dev/null | wc -l)\n"
                           "n=$((n + 1))\n"
                           "echo \"$*\" >> \"$ZELBO_FAKE_SPOOL/lp.log\"\n"
                           "for a; do last=$a; done\n"
                           "cp \"$last\" \"$ZELBO_FAKE_SPOOL/impresso-$n.pdf\"\n"
                           "echo 'request id is Fila-42 (1 file(s))'\n");
        // Writing the script does not make it executable, and without the execute bit it could not
        // be run as the lp command.
        QFile::setPermissions(mBase.pasta() + QStringLiteral("/bin/lp"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // These hooks are shared by the program's forms, and the warning one captures this test
        // object, so cleanupTestCase has to reset them. Warnings go to mAvisos instead of opening
        // a window that would wait for a click.
        wForm::Hooks &h = wForm::hooks();
        h.warning = [this](QWidget *, const QString &, const QString &text) { mAvisos << text; };
        h.pollIntervalMs = 1;
        // The server's scripted paths in escreveModelos and servirAnexo start with the same
        // "/modelos/"; change both together or the templates will not be found.
        gDocumentReport = mServidor.baseUrl() + QStringLiteral("/modelos");
        mJanela.setWindowTitle(QStringLiteral("Recepção de Doadores"));
    }
    void cleanupTestCase()
    {
        wForm::resetHooks();
        mBase.fecha();
    }
    // Messages, warnings and the frame's records start afresh for each test and each data row. The
    // database, the scripted templates and the spool folder do not, so a test that counts prints
    // deletes lp.log itself.
    void init()
    {
        mBase.captura();
        mAvisos.clear();
        mFrame = std::make_unique<FrameDocumentos>();
    }
    void cleanup() { mFrame.reset(); }

    // The general report's fields in order: "INC" is not a negative, a
    // lower-case "pos" is positive, the factor's words by its text.
    void camposDoLaudo()
    {
        Identificacao id;
        QList<ExameLaudo> exames;
        QVERIFY(Le(1, &id, &exames));
        bool confirmado = false;
        const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        // Order counts here as well as content. A general exam fills two fields: a reactive result
        // goes to the one ending in P and leaves the other empty (AHIVK1, AHIVK1P), any other
        // result does the reverse (HTLV, HTLVP). HTLV stays "NÃO REAGENTE" although its row has a
        // confirmation text, since the word comes from RESULTADO. Registration 4711 of year 5
        // reads "4711.05", the year padded to two digits.
        QCOMPARE(pares(CamposLaudo(id, exames, &confirmado)),
                 (QStringList{"Sexo=Feminino", "Nome=MARIA DA SILVA", "Registro=4711.05", "Nascimento=20/07/1985",
                              "DataDoacao=10/03/2026", "GRUPO_SANGUINEO=A", "FATOR_RH=(D): NEGATIVO",
                              "HBSAG=INCONCLUSIVO", "PAI=REAGENTE", "PAI_ANTICORPO=Anticorpos: anti-D",
                              "ELETROFORESE=Hemoglobina", "AHIVK1=", "AHIVK1P=Anti-HIV: Reagente confirmado(*)",
                              "HTLV=HTLV:  NÃO REAGENTE", "HTLVP=", "CHAGAS=Doença de Chagas:  NÃO REALIZADO",
                              "CHAGASP=", "LAUDO_ANEXO=(*) Confirmado em duplicata (ver laudo em anexo).",
                              "DataLaudo=" + hoje}));
        QVERIFY(confirmado);

        // Without rows: the defaults, an exam with none a test not done, no
        // attachment.
        QVERIFY(Le(2, &id, &exames));
        // The flag enters this call still true from donation 1, so the check after it shows that
        // CamposLaudo also clears it and does not merely set it.
        const QStringList sem = pares(CamposLaudo(id, exames, &confirmado));
        QVERIFY(!confirmado);
        QVERIFY(sem.contains(QStringLiteral("FATOR_RH=(D): POSITIVO")));
        QVERIFY(sem.contains(QStringLiteral("HBSAG=NEGATIVO")));
        QVERIFY(sem.contains(QStringLiteral("PAI=NÃO REALIZADO")));
        QVERIFY(sem.contains(QStringLiteral("ELETROFORESE=NÃO REALIZADO")));
        QVERIFY(sem.contains(QStringLiteral("HTLV=HTLV:  NÃO REALIZADO")));
        QVERIFY(sem.contains(QStringLiteral("LAUDO_ANEXO=")));
        // Seven identity fields, then HBSAG, PAI, PAI_ANTICORPO and ELETROFORESE, two for each of
        // the three general exams, and LAUDO_ANEXO with DataLaudo: 7 + 4 + 6 + 2 = 19. Exams 7 and
        // 13 add nothing, having no report legend or field. The count also shows that Le replaced
        // donation 1's exams in the list rather than adding to them.
        QCOMPARE(sem.size(), 19);
    }

    // Exam 13's default is never a result: a typed serology without its row
    // reads not done, and the Laudo of a donation nobody typed shows nothing
    // for it.
    void padraoSoDigitado_data()
    {
        QTest::addColumn<int>("doacao");
        QTest::addColumn<QString>("campo");
        // Donation 2 has a DIGITADOR but no row for exam 13; donation 3 has no DIGITADOR at all.
        // That difference alone decides between "NÃO REALIZADO" and an empty value.
        QTest::newRow("digitada") << 2 << "PAI13=NÃO REALIZADO";
        QTest::newRow("sem digitador") << 3 << "PAI13=";
    }
    void padraoSoDigitado()
    {
        QFETCH(int, doacao);
        QFETCH(QString, campo);
        QVERIFY(mBase.executa({"UPDATE EXAME SET LEGENDA_LAUDO='PAI 13', CAMPO_LAUDO='PAI13', "
                               "RESULTADO_PADRAO='NEG' WHERE CODIGO=13"}));
        // Runs even when a check below returns early. With its legend and field back to NULL, exam
        // 13 drops out of the report again, as the other tests expect.
        const auto desfaz = qScopeGuard([this] {
            mBase.executa({"UPDATE EXAME SET LEGENDA_LAUDO=NULL, CAMPO_LAUDO=NULL WHERE CODIGO=13"});
        });
        Identificacao id;
        QList<ExameLaudo> exames;
        QVERIFY(Le(doacao, &id, &exames));
        QVERIFY(pares(CamposLaudo(id, exames)).contains(campo));
    }

    // One word for each result on the report, wherever the exam is printed:
    // an exam that rejects donations (or has a general legend) reads its
    // reactivity, any other what was found, in one gender; the weak D too.
    void palavraDoResultado_data()
    {
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("simples");
        QTest::addColumn<QString>("marcado");
        QTest::addColumn<QString>("geral");
        QTest::addColumn<QString>("naLista");    // the marked one, listed in EXAMES
        QTest::newRow("NEG") << "NEG" << "NEGATIVO" << "NÃO REAGENTE" << "L:  NÃO REAGENTE" << "M: NÃO REAGENTE";
        QTest::newRow("NOR") << "NOR" << "NEGATIVO" << "NÃO REAGENTE" << "L:  NÃO REAGENTE" << "M: NÃO REAGENTE";
        QTest::newRow("NR.") << "NR." << "NÃO REALIZADO" << "NÃO REALIZADO" << "L:  NÃO REALIZADO"
                             << "M: NÃO REALIZADO";
        QTest::newRow("INC") << "INC" << "INCONCLUSIVO" << "INCONCLUSIVO" << "L:  INCONCLUSIVO" << "M: INCONCLUSIVO";
        // The general column is empty because a reactive result moves to the exam's second field,
        // which this test does not read.
        QTest::newRow("pos") << "pos" << "POSITIVO" << "REAGENTE" << "" << "M: REAGENTE";
        QTest::newRow("other words") << "INDETERMINADO" << "INDETERMINADO" << "INDETERMINADO" << "L:  INDETERMINADO"
                                     << "M: INDETERMINADO";
    }
    void palavraDoResultado()
    {
        QFETCH(QString, resultado);
        QFETCH(QString, simples);
        QFETCH(QString, marcado);
        QFETCH(QString, geral);
        QFETCH(QString, naLista);
        // The same result is given to three exams that differ in one trait each: s is plain, m
        // rejects donations, g has a general legend. Any difference in wording therefore comes
        // from that trait.
        ExameLaudo s;
        s.campo = QStringLiteral("S");
        s.legendaLaudo = QStringLiteral("S");
        s.resultado = resultado;
        ExameLaudo m = s;
        m.campo = QStringLiteral("M");
        m.legendaLaudo = QStringLiteral("M");
        m.rejeita = true;
        ExameLaudo g = s;
        g.campo = QStringLiteral("G");
        g.legendaGeral = QStringLiteral("L");
        const DadosForm d = CamposLaudo({}, {s, m, g});
        // Items 1 to 7 are the identity fields, so the exams start at 8 in the order given: s, m,
        // then the first of g's two fields.
        QCOMPARE(d.item(8)->Valor(), simples);
        QCOMPARE(d.item(9)->Valor(), marcado);
        QCOMPARE(d.item(10)->Valor(), geral);
        // Through a template that has no field of its own for the marked one.
        const QStringList modelo{QStringLiteral("S"), CampoExames};
        // Given a template's field names, CamposLaudo returns values for those alone, so the
        // identity fields drop out and S moves from item 8 to item 1. The template has no field M,
        // and that exam is written into the CampoExames list with its legend.
        const DadosForm l = CamposLaudo({}, {s, m}, modelo);
        QCOMPARE(l.item(1)->Valor(), simples);
        QCOMPARE(l.item(2)->Valor(), naLista);
        Identificacao id;
        id.dFraco = resultado;
        // Item 7 is FATOR_RH. The D factor itself is left unset, which accounts for the gap after
        // "(D):", and the weak D takes the plain wording, never the reactive one: "pos" gives
        // "POSITIVO".
        QCOMPARE(CamposLaudo(id, {}).item(7)->Valor(), QStringLiteral("(D):  - (D fraco): ") + simples);
    }

    void camposDoAnexo_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QStringList>("esperados");
        QTest::newRow("page 1") << 1 << "HBSAG"
                                << QStringList{"LAUDO_RESULTADO=C", "RESULTADO_DO=1", "RESULTADO_CO=2",
                                               "RESULTADO_ZC=3", "REPETICAO_DO=4", "REPETICAO_CO=5", "REPETICAO_ZC=6"};
        // Pages 2 and 4 take one field, the confirmation text with the exam's free text in
        // brackets, and none of the six readings.
        QTest::newRow("page 2") << 2 << "PAI" << QStringList{"LAUDO_RESULTADO=C(livre)"};
        QTest::newRow("page 3, AHIVK1") << 3 << "AHIVK1"
                                        << QStringList{"LAUDO_RESULTADO=C", "RESULTADO_DO=1", "RESULTADO_CO=2",
                                                       "RESULTADO_ZC=3", "REPETICAO_DO=4", "REPETICAO_CO=5",
                                                       "REPETICAO_ZC=6"};
        // Page 3 is shared by two exams. AHIVK1 uses the plain field names and another exam on
        // that page the _K2 ones, so the name of the field, not the page, picks the block.
        QTest::newRow("page 3, other") << 3 << "HTLV"
                                       << QStringList{"LAUDO_RESULTADO_K2=C", "RESULTADO_DO_K2=1", "RESULTADO_CO_K2=2",
                                                      "RESULTADO_ZC_K2=3", "REPETICAO_DO_K2=4", "REPETICAO_CO_K2=5",
                                                      "REPETICAO_ZC_K2=6"};
        QTest::newRow("page 4") << 4 << "X" << QStringList{"LAUDO_RESULTADO=C(livre)"};
        QTest::newRow("no page") << 0 << "X" << QStringList{};
    }
    void camposDoAnexo()
    {
        QFETCH(int, pagina);
        QFETCH(QString, campo);
        QFETCH(QStringList, esperados);
        // The members are filled by position, so a member added to or moved within ExameLaudo
        // shifts these values. The readings are numbered 1 to 6 to expose any swap between DO, CO
        // and ZC or between result and repetition.
        ExameLaudo e{QStringLiteral("Legenda"), {}, pagina, campo, QStringLiteral("POS"), QStringLiteral("C"),
                     "1", "2", "3", "4", "5", "6", QStringLiteral("livre")};
        const QStringList p = pares(CamposAnexo({}, e));
        QCOMPARE(p.mid(0, 7), (QStringList{"Sexo=", "Nome=", "Registro=", "Nascimento=", "DataDoacao=",
                                          "DataLaudo=" + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                                          "EXAME=Legenda"}));
        // The first seven entries identify donor and exam whatever the page; what follows depends
        // on it. Page 0 leaves this remainder empty.
        QCOMPARE(p.mid(7), esperados);
    }

    // The report, then one page 3 per confirmed exam; history 13 only once
    // the attachment printed.
    void laudoImpresso()
    {
        escreveModelos();
        QFile::remove(mBase.pasta() + QStringLiteral("/lp.log"));
        // The attachment is missing on the server: the report prints, no history.
        EmitirLaudo(1, &mJanela);
        // Both names are recorded although the server has no attachment to give yet: the request
        // was made, its failure did not stop the report, and no warning was raised.
        QCOMPARE(mFrame->baixados, (QStringList{ModeloLaudo, ModeloAnexo}));
        QCOMPARE(lp().size(), 1);
        QCOMPARE(historicos(13), 0);
        QVERIFY2(mAvisos.isEmpty(), qPrintable(mAvisos.join(QLatin1Char('|'))));
        // The fetched template must not stay behind in the temporary folder after printing.
        QVERIFY(!QFile::exists(QDir(AppTemp::folder()).filePath(ModeloLaudo)));
        // The value built by CamposLaudo has two spaces after the legend ("HTLV:  NÃO REAGENTE"),
        // but textoDe collapses runs of white space, so the texts searched for here have one.
        const QString geral = texto(1, 1);
        for (const char *parte : {"HBSAG: INCONCLUSIVO", "PAI_ANTICORPO: Anticorpos: anti-D",
                                  "AHIVK1P: Anti-HIV: Reagente confirmado(*)", "HTLV: HTLV: NÃO REAGENTE",
                                  "Confirmado em duplicata"})
            QVERIFY2(geral.contains(QString::fromUtf8(parte)), qPrintable(geral));
        QVERIFY(!geral.contains(QLatin1String("NEGATIVA")));

        servirAnexo();
        EmitirLaudo(1, &mJanela);
        const QStringList impressoes = lp();
        // One job from the first call, then the report and two attachment pages from the second.
        // The log list counts from 0 and the saved copies from 1: impressoes.at(2) and texto(3,
        // ...) are the same job.
        QCOMPARE(impressoes.size(), 4);
        // The option, not the random folder name, which may hold "-P" too.
        QVERIFY2(!impressoes.at(1).split(QLatin1Char(' ')).contains(QLatin1String("-P")),
                 qPrintable(impressoes.join(QLatin1Char('|'))));
        QVERIFY2(impressoes.at(2).contains(QLatin1String("-P 3")), qPrintable(impressoes.at(2)));
        QVERIFY2(impressoes.at(3).contains(QLatin1String("-P 3")), qPrintable(impressoes.at(3)));
        // The fake lp copies the whole file it is handed and ignores -P, so the exam's values have
        // to be looked up on page 3 of the copy.
        const QString ahiv = texto(3, 3);
        QVERIFY2(ahiv.contains(QLatin1String("LAUDO_RESULTADO: Reagente confirmado")), qPrintable(ahiv));
        QVERIFY2(ahiv.contains(QLatin1String("RESULTADO_DO: 2,31")), qPrintable(ahiv));
        QVERIFY2(ahiv.contains(QLatin1String("EXAME: Anti-HIV 1/2")), qPrintable(ahiv));
        const QString htlv = texto(4, 3);
        QVERIFY2(htlv.contains(QLatin1String("LAUDO_RESULTADO_K2: Indeterminado em duplicata")), qPrintable(htlv));
        QVERIFY2(htlv.contains(QLatin1String("RESULTADO_CO_K2: 0,97")), qPrintable(htlv));
        // The two exams are printed from the same template, so text of the first must not be
        // carried into the second one's page.
        QVERIFY2(!htlv.contains(QLatin1String("Reagente confirmado")), qPrintable(htlv));
        // Two attachment pages were printed, yet the history gets one entry for the issue, not one
        // per page.
        QCOMPARE(historicos(13), 1);
        QVERIFY2(mAvisos.isEmpty(), qPrintable(mAvisos.join(QLatin1Char('|'))));
    }

    // The letter with the card: eight fields, an unrecorded district empty.
    void cartaComCarteira()
    {
        escreveModelos();
        QFile::remove(mBase.pasta() + QStringLiteral("/lp.log"));
        // With the old copies gone the numbering restarts, and the letter is impresso-1.pdf.
        for (const QString &f : QDir(mBase.pasta()).entryList({QStringLiteral("impresso-*.pdf")}))
            QFile::remove(mBase.pasta() + QLatin1Char('/') + f);
        EmitirCarEnvCarDoacao(2, &mJanela);
        QVERIFY2(mAvisos.isEmpty(), qPrintable(mAvisos.join(QLatin1Char('|'))));
        QCOMPARE(lp().size(), 1);
        const QString carta = texto(1, 1);
        for (const char *parte : {"Nome: MARIA DA SILVA", "Endereço: RUA XV, 10", "CidadeEstado: CURITIBA - PR",
                                  "CEP: 80000-000", "DataDoação: 11/04/2026"})
            QVERIFY2(carta.contains(QString::fromUtf8(parte)), qPrintable(carta));
        // Bairro comes right before CEP in the test template, so an empty district leaves the two
        // labels with nothing but space between them.
        QVERIFY2(carta.contains(QRegularExpression(QStringLiteral("Bairro:\\s+CEP:"))), qPrintable(carta));
        // This entry is the one laudoImpresso left for donation 1. The letter is for donation 2,
        // which historicos does not count, so the figure holds only when laudoImpresso has run
        // before.
        QCOMPARE(historicos(13), 1);
    }

    // "Imprimir para arquivo (PDF)" chosen in the print dialog: the whole
    // document goes to that file, the report with its attachment pages, and
    // never to the spooler.
    void paraArquivo_data()
    {
        QTest::addColumn<bool>("laudo");
        QTest::addColumn<QStringList>("paginas");
        QTest::newRow("laudo")
            << true << QStringList{"HBSAG: INCONCLUSIVO", "EXAME: Anti-HIV 1/2", "EXAME: HTLV I/II"};
        QTest::newRow("carta") << false << QStringList{"Nome: MARIA DA SILVA"};
    }
    void paraArquivo()
    {
        QFETCH(bool, laudo);
        QFETCH(QStringList, paginas);
        escreveModelos();
        servirAnexo();
        QFile::remove(mBase.pasta() + QStringLiteral("/lp.log"));
        mFrame->pdf = mBase.pasta() + QStringLiteral("/escolhido.pdf");
        QFile::remove(mFrame->pdf);
        // Counted beforehand because earlier tests may already have left entries for donation 1.
        const int antes = historicos(13);
        if (laudo)
            EmitirLaudo(1, &mJanela);
        else
            EmitirCarEnvCarDoacao(2, &mJanela);
        QVERIFY2(mAvisos.isEmpty(), qPrintable(mAvisos.join(QLatin1Char('|'))));
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(mFrame->dialogos, 0);
        QCOMPARE(lp(), QStringList());
        // The report gives three pages: itself and one for each confirmed exam. The attachment
        // template has four pages, so the count also shows that its other pages were left out of
        // the file.
        QCOMPARE(paginasDe(mFrame->pdf), paginas.size());
        for (int i = 0; i < paginas.size(); ++i) {
            const QString pagina = textoDe(mFrame->pdf, i + 1);
            QVERIFY2(pagina.contains(paginas.at(i)), qPrintable(pagina));
        }
        QCOMPARE(historicos(13), antes + (laudo ? 1 : 0));
    }

    // Documents about the results only for closed donations.
    void doacaoAberta()
    {
        EmitirLaudo(3, &mJanela);
        EmitirCarEnvCarDoacao(3, &mJanela);
        // Donation 3 is still waiting for collection. Each document has its own refusal, and the
        // empty download list below shows that it comes before any template is fetched.
        QCOMPARE(mBase.textos(), (QStringList{"O laudo de exames só é emitido para doações encerradas!",
                                              "A carteira de doação não está liberada para esta doação!"}));
        QVERIFY(mFrame->baixados.isEmpty());
    }

    // A donation gone by the time it is read (deleted on another
    // workstation): said, and no printer asked for.
    void doacaoExcluida_data()
    {
        QTest::addColumn<bool>("laudo");
        QTest::newRow("laudo") << true;
        QTest::newRow("carta") << false;
    }
    void doacaoExcluida()
    {
        QFETCH(bool, laudo);
        escreveModelos();
        QFile::remove(mBase.pasta() + QStringLiteral("/lp.log"));
        // Like 2 (for the report, its card blocked as 1's), deleted by another
        // workstation once a document of it is chosen.
        QVERIFY(mBase.executa({"UPDATE OR INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, TIPO_SANGUINEO, DIGITADOR, "
                               "SOROLOGIA_CONFERENTE) VALUES (4, 1, '2026-04-12', 'Aguardando Envio SHT', 11, 5, 6) "
                               "MATCHING (CODIGO)",
                               laudo ? "UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) "
                                       "VALUES (7, 4, 2, 'POS') MATCHING (CODIGO)"
                                     : "UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) "
                                       "VALUES (7, 4, 1, 'NEG') MATCHING (CODIGO)"}));
        // The frame calls this on a download, which falls after the donation has passed the check
        // for issuing and before its data is read for printing. The serology rows go first because
        // they refer to the donation. Both data rows recreate donation 4, hence the UPDATE OR
        // INSERT above.
        mFrame->aoBaixar = [this] {
            mBase.executa({"DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=4", "DELETE FROM DOACAO WHERE CODIGO=4"});
        };
        if (laudo)
            EmitirLaudo(4, &mJanela);
        else
            EmitirCarEnvCarDoacao(4, &mJanela);
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Não existem dados para serem apresentados!")});
        QCOMPARE(mFrame->dialogos, 0);
        QCOMPARE(lp().size(), 0);
    }

private:
    // Builds the templates on the first call and returns at once on later ones, with mModelos as
    // the mark. The attachment is built here but not served, so that laudoImpresso can first print
    // without it.
    void escreveModelos()
    {
        if (!mModelos.isEmpty())
            return;
        const QString pasta = mBase.pasta();
        // These are the 19 names CamposLaudo yields for the fixture. A new reported exam in the
        // fixture needs its field here too, or its value has no place of its own on the page.
        const QStringList laudo{"Sexo", "Nome", "Registro", "Nascimento", "DataDoacao", "GRUPO_SANGUINEO",
                                "FATOR_RH", "HBSAG", "PAI", "PAI_ANTICORPO", "ELETROFORESE", "AHIVK1", "AHIVK1P",
                                "HTLV", "HTLVP", "CHAGAS", "CHAGASP", "LAUDO_ANEXO", "DataLaudo"};
        write(pasta + QStringLiteral("/laudo.odt"), campos(laudo));
        const QStringList carta{"Sexo", "Nome", "Endereço", "Bairro", "CEP", "CidadeEstado", "DataDoação", "DataEnvio"};
        write(pasta + QStringLiteral("/carta.odt"), campos(carta));
        // The attachment: pages 1 and 2 without fields, page 3 with the
        // identity, the first block and the second (_K2) block.
        const QStringList leituras{"LAUDO_RESULTADO", "RESULTADO_DO", "RESULTADO_CO", "RESULTADO_ZC",
                                   "REPETICAO_DO", "REPETICAO_CO", "REPETICAO_ZC"};
        QStringList k2;
        for (const QString &l : leituras)
            k2 << l + QStringLiteral("_K2");
        write(pasta + QStringLiteral("/anexo.odt"),
              paragraph(QStringLiteral("Página um")) + paragraph(QStringLiteral("Página dois"), QStringLiteral("Q"))
                  + paragraph(QStringLiteral("Página três"), QStringLiteral("Q"))
                  + campos({"Sexo", "Nome", "Registro", "Nascimento", "DataDoacao", "DataLaudo", "EXAME"})
                  + campos(leituras) + campos(k2) + paragraph(QStringLiteral("Página quatro"), QStringLiteral("Q")),
              pageBreakStyle(QStringLiteral("Q")));
        mModelos = {{ModeloLaudo, TestEnv::readFile(pasta + QStringLiteral("/laudo.odt"))},
                    {ModeloCarta, TestEnv::readFile(pasta + QStringLiteral("/carta.odt"))},
                    {ModeloAnexo, TestEnv::readFile(pasta + QStringLiteral("/anexo.odt"))}};
        for (const QString &m : {ModeloLaudo, ModeloCarta})
            mServidor.script("/modelos/" + m.toUtf8(), TestEnv::FakeShtServer::status(200, "OK", mModelos.value(m)));
    }
    void servirAnexo()
    {
        mServidor.script("/modelos/" + ModeloAnexo.toUtf8(),
                         TestEnv::FakeShtServer::status(200, "OK", mModelos.value(ModeloAnexo)));
    }
    QStringList lp() const { return lines(mBase.pasta() + QStringLiteral("/lp.log")); }
    QString texto(int impressao, int pagina) const
    {
        return textoDe(mBase.pasta() + QStringLiteral("/impresso-%1.pdf").arg(impressao), pagina);
    }
    // Returns 0 when pdfinfo reports no page count, as for a file that was not created, so the
    // caller's comparison fails instead of reading a missing page.
    static int paginasDe(const QString &pdf)
    {
        QString out;
        TestEnv::run(QStringLiteral("pdfinfo"), {pdf}, &out);
        static const QRegularExpression paginas(QStringLiteral("Pages:\\s+(\\d+)"));
        const QRegularExpressionMatch m = paginas.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    // First and last page are set to the same number to get a single page, and "-" sends the text
    // to the output. Line breaks become single spaces, so a phrase that wraps in the PDF can still
    // be matched whole.
    static QString textoDe(const QString &pdf, int pagina)
    {
        QString out;
        TestEnv::run(QStringLiteral("pdftotext"),
                     {QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"), QString::number(pagina),
                      pdf, QStringLiteral("-")},
                     &out);
        return out.simplified();
    }
    // Counts for donation 1 alone, whichever donation the calling test prints.
    int historicos(int codigo)
    {
        return mBase.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=1 AND HISTORICO=?"),
                           {codigo})
            .toInt();
    }

    BaseDoacao mBase;
    TestEnv::FakeShtServer mServidor;
    std::unique_ptr<FrameDocumentos> mFrame;
    QMap<QString, QByteArray> mModelos;
    // Holds what the form warning hook reports; messages caught by the database fixture are read
    // through mBase.textos(), so a test that expects silence may have to check both.
    QStringList mAvisos;
    QWidget mJanela;
};

// Creates the application object before the test object, which the QWidget member requires, and
// runs the test slots in the order they are declared, on which the shared state relies.
QTEST_MAIN(tst_LaudoDoador)
#include "tst_LaudoDoador.moc"
