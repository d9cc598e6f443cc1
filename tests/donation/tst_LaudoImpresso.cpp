#include "donation/LaudoDoador.h"
#include "controls/wForm.h"
#include "platform/docs/Campo.h"
#include "session/RunState.h"
#include "tests/donation/BaseDoacao.h"
#include "tests/donation/FrameDocumentos.h"
#include "tests/support/OdtTemplates.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QWidget>

using namespace LaudoDoador;
using namespace OdtTemplates;

namespace {

// Donation 1: A negative, typed and checked, its card held by the reactive
// anti-HIV. Donation 2: O positive.
const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, CIDADE, CODIGO_NR, CODIGO_ANO) VALUES "
    "(1, 'MARIA DA SILVA', '1985-07-20', 'Feminino', 3, 4711, 5)",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE) VALUES "
    "(1, 1, '2026-03-10', 'Encerrada', 22, 5, 6)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE) VALUES "
    "(2, 1, '2026-04-10', 'Encerrada', 11, 5, 6)",
    "DELETE FROM EXAME WHERE CODIGO <> 13",
    // The site reports its own antibody screen (exam 4), not db/create's.
    "UPDATE EXAME SET LEGENDA_LAUDO=NULL, CAMPO_LAUDO=NULL WHERE CODIGO=13",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, LEGENDA_LAUDO_GERAL, CAMPO_LAUDO, RESULTADO_PADRAO) VALUES "
    "(1, 1, 'HBsAg', 'HBsAg', 'HBSAG', 'NEG')",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, LEGENDA_LAUDO_GERAL, CAMPO_LAUDO, RESULTADO_PADRAO) VALUES "
    "(2, 2, 'Anti-HCV', 'Anti-HCV', 'HCV', 'NEG')",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, LEGENDA_LAUDO_GERAL, CAMPO_LAUDO, RESULTADO_PADRAO, "
    "POSICAO_CARTEIRA, LEGENDA_CARTEIRA, BLOQUEIA_CARTEIRA) VALUES (3, 3, 'Anti-HIV 1/2', 'Anti-HIV', 'AHIV', 'NEG', "
    "1, 'HIV', 1)",
    "INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, CAMPO_LAUDO) VALUES (4, 4, 'PAI', 'PAI')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (1, 1, 1, 'INC')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (2, 1, 2, 'NR.')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (3, 1, 3, 'POS')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (4, 1, 4, 'NR.')",
    // Who stands behind the report: the unit's physician, phone and CNPJ.
    "INSERT INTO MEDICO (CODIGO, NOME, CRM, CRM_ESTADO) VALUES (1, 'JULIA ALVES', '12345', 16)",
    "UPDATE CONFIGURACAO SET TELEFONE='(41)-3333-4444', CNPJ='12.345.678/0001-90', MEDICO=1 WHERE SISTEMA=1",
};

const QStringList camposDoModelo = {"Sexo", "Nome", "Registro", "Nascimento", "DataDoacao", "GRUPO_SANGUINEO",
                                    "FATOR_RH", "HBSAG", "HBSAGP", "HCV", "HCVP", "AHIV", "AHIVP", "PAI",
                                    "PAI_ANTICORPO", "LAUDO_ANEXO", "DataLaudo"};

QString campos(const QStringList &nomes)
{
    QString body;
    for (const QString &n : nomes)
        body += paragraph(n + QStringLiteral(": ") + formField(n));
    return body;
}

QString valor(const DadosForm &d, const QString &nome)
{
    for (int i = 1; i <= d.Count(); ++i)
        if (d.item(i)->Nome() == nome)
            return d.item(i)->Valor();
    return QStringLiteral("(sem o campo %1)").arg(nome);
}

} // namespace

/** The donor's exam report says what was found and nothing else: a test not
 *  done is "NÃO REALIZADO", a reactive one without a confirmation is
 *  reactive with no mark pointing to a page that is not there, the weak D
 *  only where its result was typed; printed into the frame's PDF file and
 *  read back. */
class tst_LaudoImpresso : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        // The unit whose register the fixture fills.
        gUnidade = 1;
        gFuncionario = 5;
        write(mBase.pasta() + QLatin1Char('/') + ModeloLaudo, campos(camposDoModelo));
        gDocumentReport = mBase.pasta();
        mJanela.setWindowTitle(QStringLiteral("Recepção de Doadores"));
    }
    void cleanupTestCase() { mBase.fecha(); }
    void init()
    {
        mBase.captura();
        mFrame = std::make_unique<FrameDocumentos>();
        mFrame->pdf = mBase.pasta() + QStringLiteral("/laudo.pdf");
    }
    void cleanup() { mFrame.reset(); }

    // Printed: each result in its words, read back from the file; where it
    // went is told.
    void laudoImpresso()
    {
        EmitirLaudo(1, &mJanela);
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QString texto;
        TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &texto);
        texto = texto.simplified();
        for (const char *parte : {"FATOR_RH: (D): NEGATIVO", "HBSAG: HBsAg: INCONCLUSIVO",
                                  "HCV: Anti-HCV: NÃO REALIZADO", "AHIVP: Anti-HIV: REAGENTE", "PAI: NÃO REALIZADO",
                                  "Nome: MARIA DA SILVA"})
            QVERIFY2(texto.contains(QString::fromUtf8(parte)), qPrintable(QString::fromUtf8(parte) + " in " + texto));
        for (const char *ausente : {"NÃO REAGENTE", "fraco", "(*)", "NEGATIVA"})
            QVERIFY2(!texto.contains(QString::fromUtf8(ausente)), qPrintable(QString::fromUtf8(ausente) + " in " + texto));
        QCOMPARE(mFrame->status,
                 QStringList{QStringLiteral("Impressão gravada no arquivo %1.").arg(QDir::toNativeSeparators(mFrame->pdf))});
    }

    // Every report printed is in the donation's history, by whom printed it,
    // as the card's print is: one without a confirmed result too.
    void laudoNoHistorico()
    {
        const QString deQuem = QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=1 AND HISTORICO=13 "
                                              "AND FUNCIONARIO=5");
        const int antes = historicos(1, 13);
        const int dele = mBase.valor(deQuem).toInt();
        EmitirLaudo(1, &mJanela);
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(QFile::exists(mFrame->pdf));
        QCOMPARE(historicos(1, 13), antes + 1);
        QCOMPARE(mBase.valor(deQuem).toInt(), dele + 1);
    }

    // Without the unit's responsible physician (with the CRM), phone or
    // CNPJ the report is not issued: the box says what to fill and where,
    // nothing is printed or recorded.
    void laudoSemResponsavel_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("motivo");
        const QString inicio = QStringLiteral("O laudo de exames não é emitido sem o(a) médico(a) responsável (com o "
                                              "C.R.M.), o telefone e o CNPJ da unidade.");
        const QString gerais = QStringLiteral(" Preencha em Parâmetros > Configurações Gerais: %1.");
        QTest::newRow("sem médico") << "UPDATE CONFIGURACAO SET MEDICO=NULL WHERE SISTEMA=1"
                                    << inicio + gerais.arg(QStringLiteral("Médico(a) Responsável"));
        QTest::newRow("sem telefone") << "UPDATE CONFIGURACAO SET TELEFONE=' ' WHERE SISTEMA=1"
                                      << inicio + gerais.arg(QStringLiteral("Telefone"));
        QTest::newRow("sem CNPJ") << "UPDATE CONFIGURACAO SET CNPJ=NULL WHERE SISTEMA=1"
                                  << inicio + gerais.arg(QStringLiteral("CNPJ"));
        QTest::newRow("nada") << "UPDATE CONFIGURACAO SET MEDICO=NULL, TELEFONE=NULL, CNPJ=NULL WHERE SISTEMA=1"
                              << inicio + gerais.arg(QStringLiteral("Médico(a) Responsável, Telefone, CNPJ"));
        QTest::newRow("médico sem CRM")
            << "UPDATE MEDICO SET CRM=NULL WHERE CODIGO=1"
            << inicio + QStringLiteral(" Preencha o C.R.M. de JULIA ALVES em Parâmetros > Transfusão > Médico.");
        QTest::newRow("sem CRM nem CNPJ")
            << "UPDATE CONFIGURACAO SET CNPJ=NULL WHERE SISTEMA=1; UPDATE MEDICO SET CRM='' WHERE CODIGO=1"
            << inicio + gerais.arg(QStringLiteral("CNPJ"))
                   + QStringLiteral(" Preencha o C.R.M. de JULIA ALVES em Parâmetros > Transfusão > Médico.");
    }
    void laudoSemResponsavel()
    {
        QFETCH(QString, sql);
        QFETCH(QString, motivo);
        QFile::remove(mFrame->pdf);
        const auto volta = qScopeGuard([this] {
            mBase.executa({"UPDATE MEDICO SET CRM='12345' WHERE CODIGO=1",
                           "UPDATE CONFIGURACAO SET TELEFONE='(41)-3333-4444', CNPJ='12.345.678/0001-90', MEDICO=1 "
                           "WHERE SISTEMA=1"});
        });
        QVERIFY(mBase.executa(sql.split(QStringLiteral("; "))));
        const int antes = historicos(1, 13);
        QCOMPARE(MotivoSemLaudo(1), motivo);
        EmitirLaudo(1, &mJanela);
        QCOMPARE(mBase.textos(), QStringList{motivo});
        QVERIFY(!QFile::exists(mFrame->pdf));
        QVERIFY(mFrame->status.isEmpty());
        QCOMPARE(historicos(1, 13), antes);
    }

    // The Rh line: the D typing, and the weak D after it only where its
    // result was typed.
    void fatorRh_data()
    {
        QTest::addColumn<int>("doacao");
        QTest::addColumn<QString>("dFraco"); // typed for the donation; empty: none
        QTest::addColumn<QString>("linha");
        QTest::newRow("negativo sem D fraco") << 1 << "" << "(D): NEGATIVO";
        QTest::newRow("negativo, D fraco positivo") << 1 << "POS" << "(D): NEGATIVO - (D fraco): POSITIVO";
        QTest::newRow("negativo, D fraco negativo") << 1 << "NEG" << "(D): NEGATIVO - (D fraco): NEGATIVO";
        QTest::newRow("negativo, D fraco não realizado") << 1 << "NR." << "(D): NEGATIVO - (D fraco): NÃO REALIZADO";
        QTest::newRow("positivo") << 2 << "" << "(D): POSITIVO";
        QTest::newRow("positivo, D fraco digitado") << 2 << "NEG" << "(D): POSITIVO - (D fraco): NEGATIVO";
    }
    void fatorRh()
    {
        QFETCH(int, doacao);
        QFETCH(QString, dFraco);
        QFETCH(QString, linha);
        // The register's weak D exam (its report field D_FRACO), typed or
        // not (a site may type it for any donor).
        QVERIFY(mBase.executa({"INSERT INTO EXAME (CODIGO, ORDEM, LEGENDA_LAUDO, CAMPO_LAUDO) "
                               "VALUES (5, 5, 'D fraco', 'D_FRACO')"}));
        // Written and removed as the donation's typist and checker would
        // leave it: typed and conferred again.
        const auto semDFraco = qScopeGuard([this, doacao] {
            TestEnv::gravaAssinada(*mBase.db(), doacao, [this] {
                return mBase.executa({"DELETE FROM SOROLOGIA_REAGENTE WHERE EXAME=5"});
            });
            mBase.executa({"DELETE FROM EXAME WHERE CODIGO=5"});
        });
        if (!dFraco.isEmpty()) {
            QString erro;
            QVERIFY2(TestEnv::gravaAssinada(*mBase.db(), doacao, [&] {
                         return mBase.db()->Execute(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, "
                                                                   "EXAME, RESULTADO) VALUES (9, ?, 5, ?)"),
                                                    {doacao, dFraco});
                     }, &erro),
                     qPrintable(erro));
        }
        Identificacao id;
        QList<ExameLaudo> exames;
        QVERIFY(Le(doacao, &id, &exames));
        const DadosForm d = CamposLaudo(id, exames);
        QCOMPARE(valor(d, QStringLiteral("FATOR_RH")), linha);
        // The weak D is no field of its own.
        QCOMPARE(valor(d, QStringLiteral("D_FRACO")), QStringLiteral("(sem o campo D_FRACO)"));
        QCOMPARE(d.Count(), camposDoModelo.size());
    }

    // What donation 2 (typed, no row stored) reads for anti-HCV: a row with
    // an empty result is a test not done, and so is no row, whatever the
    // exam's default (an exam added after the typing): only a stored result
    // is one.
    void exameNaoRealizado_data()
    {
        QTest::addColumn<QString>("linha");   // the result stored; "-": no row
        QTest::addColumn<QString>("padrao");  // the exam's default
        QTest::addColumn<bool>("marcado");    // the exam blocks the card
        QTest::addColumn<QString>("hcv");
        QTest::newRow("linha vazia") << "" << "NEG" << true << "Anti-HCV:  NÃO REALIZADO";
        QTest::newRow("linha vazia de um exame não marcado") << "" << "NEG" << false << "Anti-HCV:  NÃO REALIZADO";
        QTest::newRow("NR.") << "NR." << "NEG" << true << "Anti-HCV:  NÃO REALIZADO";
        QTest::newRow("sem linha, marcado sem padrão") << "-" << "" << true << "Anti-HCV:  NÃO REALIZADO";
        QTest::newRow("sem linha, sem padrão") << "-" << "" << false << "Anti-HCV:  NÃO REALIZADO";
        QTest::newRow("sem linha, padrão negativo") << "-" << "NEG" << false << "Anti-HCV:  NÃO REALIZADO";
        QTest::newRow("NEG") << "NEG" << "" << true << "Anti-HCV:  NÃO REAGENTE";
    }
    void exameNaoRealizado()
    {
        QFETCH(QString, linha);
        QFETCH(QString, padrao);
        QFETCH(bool, marcado);
        QFETCH(QString, hcv);
        QVERIFY(mBase.db()->Execute(
            QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO=?, BLOQUEIA_CARTEIRA=? WHERE CODIGO=2"),
            {padrao.isEmpty() ? QVariant() : QVariant(padrao), marcado ? 1 : 0}));
        // Each result written and removed as the donation's typist and
        // checker would leave it: typed and conferred again.
        const auto desfaz = qScopeGuard([this] {
            TestEnv::gravaAssinada(*mBase.db(), 2, [this] {
                return mBase.executa({"DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=2",
                                      "UPDATE EXAME SET RESULTADO_PADRAO='NEG', BLOQUEIA_CARTEIRA=NULL WHERE CODIGO=2"});
            });
        });
        if (linha != QLatin1String("-")) {
            QString erro;
            QVERIFY2(TestEnv::gravaAssinada(*mBase.db(), 2, [&] {
                         return mBase.db()->Execute(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, "
                                                                   "EXAME, RESULTADO) VALUES (8, 2, 2, ?)"),
                                                    {linha});
                     }, &erro),
                     qPrintable(erro));
        }
        Identificacao id;
        QList<ExameLaudo> exames;
        QVERIFY(Le(2, &id, &exames));
        QCOMPARE(valor(CamposLaudo(id, exames), QStringLiteral("HCV")), hcv);
    }

    // A result of an exam marked as rejecting, stored before the database
    // refused such texts, that only looks like a negative: the report reads
    // what the database judged, the text written out, never "NÃO REAGENTE";
    // read back from the print.
    void resultadoQueRejeita_data()
    {
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("escrito");
        QTest::newRow("largura total") << QStringLiteral("\uFF2E\uFF25\uFF27") << "<U+FF2E><U+FF25><U+FF27>";
        QTest::newRow("E cirílico") << QStringLiteral("N\u0415G") << "N<U+0415>G";
        QTest::newRow("U+202E") << QStringLiteral("\u202ENEG") << "<U+202E>NEG";
        QTest::newRow("U+3000") << QStringLiteral("NEG\u3000") << "NEG<U+3000>";
        QTest::newRow("U+E0020") << QStringLiteral("NEG") + QString::fromUcs4(U"\U000E0020") << "NEG<U+E0020>";
        QTest::newRow("Não Reagente") << QStringLiteral("Não Reagente") << "Não Reagente";
    }
    void resultadoQueRejeita()
    {
        QFETCH(QString, resultado);
        QFETCH(QString, escrito);
        // Exam 3 (anti-HIV) rejects; stored as a database tool did while it
        // was not marked.
        // Typed and conferred so, and back.
        const auto volta = qScopeGuard([this] {
            mBase.executa({"UPDATE EXAME SET BLOQUEIA_CARTEIRA=0 WHERE CODIGO=3"});
            TestEnv::gravaAssinada(*mBase.db(), 1, [this] {
                return mBase.executa({"UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE CODIGO=3"});
            });
            mBase.executa({"UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=3"});
        });
        QVERIFY(mBase.executa({"UPDATE EXAME SET BLOQUEIA_CARTEIRA=0 WHERE CODIGO=3"}));
        const bool gravou = TestEnv::gravaAssinada(*mBase.db(), 1, [&] {
            return mBase.db()->Execute(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO=? WHERE CODIGO=3"),
                                       {resultado});
        });
        QVERIFY(mBase.executa({"UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=3"}));
        QVERIFY(gravou);
        EmitirLaudo(1, &mJanela);
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QString texto;
        TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &texto);
        texto = texto.simplified();
        const QString linha = QStringLiteral("AHIV: Anti-HIV: REAGENTE/INCONCLUSIVO (resultado digitado: %1)").arg(escrito);
        QVERIFY2(texto.contains(linha), qPrintable(linha + QStringLiteral(" not in ") + texto));
        QVERIFY2(!texto.contains(QStringLiteral("NÃO REAGENTE")), qPrintable(texto));
    }

    // A report whose template would leave out an exam marked as rejecting
    // (no field of its own, no list of the other exams) is not printed as if
    // complete: a box names the exam and the field the template needs, and
    // no file is written. With the list in the template, it is printed there.
    void exameQueRejeitaForaDoLaudo()
    {
        QFile::remove(mFrame->pdf);
        const auto volta = qScopeGuard([this] {
            mBase.executa({"DELETE FROM EXAME WHERE CODIGO=6"});
            write(mBase.pasta() + QLatin1Char('/') + ModeloLaudo, campos(camposDoModelo));
        });
        QVERIFY(mBase.executa({"INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, BLOQUEIA_CARTEIRA, SITUACAO) "
                               "VALUES (6, 6, 'NAT HIV/HCV', 1, 'Ativo')"}));
        Identificacao id;
        QList<ExameLaudo> exames;
        QVERIFY(Le(1, &id, &exames));
        QCOMPARE(ExamesForaDoModelo(exames, camposDoModelo), QStringList{QStringLiteral("NAT HIV/HCV")});
        EmitirLaudo(1, &mJanela);
        QCOMPARE(mBase.textos(),
                 QStringList{QStringLiteral(
                     "O laudo de exames não foi emitido: o exame NAT HIV/HCV, marcado \"Resultado positivo/alterado "
                     "bloqueia a emissão\", não tem lugar no modelo do laudo (%1), e o laudo sairia sem ele. O "
                     "modelo precisa do campo EXAMES, a lista dos exames sem campo próprio, ou do campo de cada "
                     "exame (Parâmetros > Sorologia > Exame, \"Dados para emissão do laudo\").")
                                 .arg(ModeloLaudo)});
        QVERIFY(!QFile::exists(mFrame->pdf));
        QVERIFY(mFrame->status.isEmpty());

        mBase.captura();
        write(mBase.pasta() + QLatin1Char('/') + ModeloLaudo, campos(camposDoModelo + QStringList{CampoExames}));
        QVERIFY(ExamesForaDoModelo(exames, camposDoModelo + QStringList{CampoExames}).isEmpty());
        EmitirLaudo(1, &mJanela);
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QString texto;
        TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &texto);
        QVERIFY2(texto.simplified().contains(QStringLiteral("EXAMES: NAT HIV/HCV: NÃO REALIZADO")), qPrintable(texto));
    }

    // While the word processor makes the report a wait shows, and goes.
    void esperaDoProcessadorDeTexto()
    {
        bool vista = false;
        QTimer vigia;
        vigia.setInterval(5);
        connect(&vigia, &QTimer::timeout, this, [&vista] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == wForm::NomeEspera && w->isVisible() && qobject_cast<QProgressDialog *>(w))
                    vista = true;
        });
        vigia.start();
        EmitirLaudo(1, &mJanela);
        vigia.stop();
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(QFile::exists(mFrame->pdf));
        QVERIFY(vista);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!(w->objectName() == wForm::NomeEspera && w->isVisible()));
    }

private:
    int historicos(int doacao, int codigo)
    {
        return mBase.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=? AND HISTORICO=?"),
                           {doacao, codigo})
            .toInt();
    }

    BaseDoacao mBase;
    std::unique_ptr<FrameDocumentos> mFrame;
    QWidget mJanela;
};

QTEST_MAIN(tst_LaudoImpresso)
#include "tst_LaudoImpresso.moc"
