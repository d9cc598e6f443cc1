#include "donation/DocumentosDoador.h"
#include "app/frmMain.h"
#include "controls/frmRelatorio.h"
#include "donation/frmDoacao.h"
#include "session/Permissao.h"
#include "platform/report/Report.h"
#include "platform/report/NomeDoDocumento.h"
#include "session/RunState.h"
#include "tests/donation/BaseDoacao.h"
#include "tests/release/FakeFrame.h"

#include "tests/support/ProximoModal.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QApplication>
#include <QPrintDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <tuple>

using namespace DocumentosDoador;

Q_DECLARE_METATYPE(DocumentosDoador::LinhaExame)

namespace {

const QDate Dia(2026, 3, 10);   // a Tuesday

const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, ASSINATURA) VALUES (5, 'DIGITADORA', 'Ativo', x'4449474954')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (6, 'SEM ASSINATURA', 'Ativo')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, ASSINATURA) VALUES (7, 'CONFERENTE', 'Ativo', x'434F4E46')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (8, 'DIGITADOR SEM ASSINATURA', 'Ativo')",
    // Card exams: own result over default, the hematocrit, retired, above 12
    // (in place of the panel a site starts with).
    "DELETE FROM EXAME WHERE CODIGO <> 13",
    "INSERT INTO EXAME (CODIGO, ORDEM, POSICAO_CARTEIRA, LEGENDA_CARTEIRA, RESULTADO_PADRAO) VALUES "
    "(1, 1, 1, 'HIV', 'NEG')",
    "INSERT INTO EXAME (CODIGO, ORDEM, POSICAO_CARTEIRA, LEGENDA_CARTEIRA, RESULTADO_PADRAO) VALUES "
    "(2, 2, 2, 'HBsAg', 'NEG')",
    "INSERT INTO EXAME (CODIGO, ORDEM, POSICAO_CARTEIRA, LEGENDA_CARTEIRA, HEMATOCRITO) VALUES "
    "(3, 3, 3, 'Hematócrito', 1)",
    "INSERT INTO EXAME (CODIGO, ORDEM, POSICAO_CARTEIRA, LEGENDA_CARTEIRA, RESULTADO_PADRAO, DATA_INATIVACAO) "
    "VALUES (4, 4, 4, 'Chagas', 'NEG', '2020-01-01')",
    "INSERT INTO EXAME (CODIGO, ORDEM, POSICAO_CARTEIRA, LEGENDA_CARTEIRA, RESULTADO_PADRAO) VALUES "
    "(5, 5, 13, 'OCULTO', 'NEG')",
    "INSERT INTO EXAME (CODIGO, ORDEM, POSICAO_CARTEIRA, LEGENDA_CARTEIRA, RESULTADO_PADRAO, BLOQUEIA_CARTEIRA) "
    "VALUES (6, 6, 0, '', 'NEG', 1)",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, CIDADE, ENDERECO, CODIGO_NR, CODIGO_ANO) VALUES "
    "(1, 'JOSE CARLOS DA SILVA SANTOS', '1980-01-01', 'Masculino', 3, 'RUA XV, 10', 4711, 24)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, HEMATOCRITO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE, SOROLOGIA_CONFERENTE2, DOCUMENTO_TIPO, DOCUMENTO) VALUES (1, 1, '2026-03-10', "
    "'Encerrada', 'VO - Voluntário', 11, 42.4, 8, 6, 7, '1 - RG', '12.345')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '26000000011')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (1, 1, 1, 'INC')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (2, 1, 4, 'POS')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (3, 1, 2, 'NR.')",
    // Another closed donation of his, its card released, for the prints of
    // the results one at a time.
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE, "
    "DOCUMENTO_TIPO, DOCUMENTO) VALUES (6, 1, '2026-03-10', 'Encerrada', 'VO - Voluntário', 11, 8, 6, '1 - RG', "
    "'12.345')",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (8, 6, 2, 'NR.')",
    // A blocked card: a blocking exam with a reactive result.
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, TIPO_SANGUINEO) VALUES "
    "(2, 1, '2025-01-10', 'Encerrada', 'VO - Voluntário', 11)",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (4, 2, 6, 'POS')",
    // Refused at screening: closed, never typed, never tested.
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, CAUSA_REJEICAO) VALUES "
    "(4, 1, '2026-03-10', 'Encerrada', 'VO - Voluntário', 99, 0)",
    // Checked results that block the card.
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, DIGITADOR, SOROLOGIA_CONFERENTE) "
    "VALUES (5, 1, '2025-06-10', 'Encerrada', 'VO - Voluntário', 11, 5, 7)",
    "INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, RESULTADO) VALUES (5, 5, 6, 'POS')",
    // A donor without a city has no card record.
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO) VALUES (2, 'SEM CIDADE', 'Feminino')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, TIPO_SANGUINEO, DOCUMENTO_TIPO, DOCUMENTO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (3, 2, '2026-03-10', 'Encerrada', 11, '2 - CTPS', '99', 5, 7)",
    // The unit's settings row is found by unit, not by the row's own code.
    // The unit is 2: the row whose own code is 2 belongs to unit 3.
    "INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, NOME_FANTASIA, RAZAO_SOCIAL, CIDADE, CNPJ) VALUES "
    "(2, 3, 'Outra Unidade', 'Outra', 3, '1')",
    "INSERT INTO MEDICO (CODIGO, NOME, CRM, CRM_ESTADO) VALUES (1, 'JULIA ALVES', '12345', 16)",
    "INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, NOME_FANTASIA, RAZAO_SOCIAL, ENDERECO, CIDADE, CNPJ, TELEFONE, "
    "MEDICO) VALUES (7, 2, 'Hemocentro Zelbo', 'Fundação Zelbo', 'Av. Central, 1', 3, '12.345.678/0001-90', "
    "'(41)-3333-4444', 1)",
};

/** A text of words, exactly tamanho characters long; desde picks the
 *  first word, so that two such texts differ from their start. */
QString longo(int tamanho, int desde = 0)
{
    static const char *const palavras[] = {"JOSEFINA", "APARECIDA", "CONCEICAO", "DOS", "SANTOS", "PEREIRA",
                                           "ALBUQUERQUE", "VASCONCELOS", "NASCIMENTO", "CAVALCANTI", "MAGALHAES",
                                           "FIGUEIREDO", "BITTENCOURT"};
    QString t;
    for (int i = desde; t.size() < tamanho; ++i)
        t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1String(palavras[i % 13]);
    t.truncate(tamanho);
    // A text ending in a blank would be stored without it.
    if (t.endsWith(QLatin1Char(' ')))
        t[t.size() - 1] = QLatin1Char('X');
    return t;
}

/** The row of a one-row record set as texts by field name. */
QString campo(const RecordsetPtr &rs, const char *nome)
{
    return rs->value(QLatin1String(nome)).toString();
}

} // namespace

/** The donor card, attendance certificate and donor label on a seeded main
 *  database, built as records and printed to PDF. */
class tst_DocumentosDoador : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        gUnidade = 2;
        gFuncionario = 5;
        gUsuario = 2;
        gUsuarioNome = QStringLiteral("Operador");
        mJanela.setWindowTitle(QStringLiteral("Recepção de Doadores"));
    }
    void cleanupTestCase() { mBase.fecha(); }
    void init()
    {
        mBase.captura();
        mFrame = std::make_unique<FakeFrame>();
        mFrame->pdf = mBase.pasta() + QStringLiteral("/saida.pdf");
        QFile::remove(mFrame->pdf);
        gUsuario = 2;
    }
    void cleanup()
    {
        mFechaVisualizacao.reset();
        mFrame.reset();
    }

    void abreviaNome_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("abreviado");
        QTest::newRow("connector and middle names") << "MARIA APARECIDA DA SILVA SANTOS" << "MARIA A. DA S. SANTOS";
        QTest::newRow("E and DE") << "JOSE E MARIA DE SOUZA LIMA" << "JOSE E M. DE S. LIMA";
        QTest::newRow("DOS") << "JOAO DOS SANTOS" << "JOAO DOS SANTOS";
        QTest::newRow("two words") << "ANA SOUZA" << "ANA SOUZA";
        QTest::newRow("blanks around") << "  PEDRO PAULO ALVES " << "PEDRO P. ALVES";
        QTest::newRow("lower-case connector is a word") << "LUIZ da COSTA NETO" << "LUIZ d. C. NETO";
    }
    void abreviaNome()
    {
        QFETCH(QString, nome);
        QFETCH(QString, abreviado);
        QCOMPARE(AbreviaNome(nome), abreviado);
    }

    // The exam lines: each exam's stored result, a test not done ("NR.")
    // as not done and never as the default, the hematocrit on the exam
    // marked as such, a retired exam's stored result, position 13 never.
    void linhasDeExame()
    {
        const RecordsetPtr rs = RegistroCarteira(1);
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->FieldCount(), 32);
        QStringList exames;
        for (int i = 1; i <= 12; ++i)
            exames << rs->value(QStringLiteral("EXAME%1").arg(i)).toString();
        QCOMPARE(exames, (QStringList{"HIV INC", "HBsAg NÃO REALIZADO", "Hematócrito 42%", "Chagas POS", " ", " ", " ", " ",
                                      " ", " ", " ", " "}));
        QCOMPARE(campo(rs, "NOME"), QStringLiteral("JOSE C. DA S. SANTOS"));
        QCOMPARE(campo(rs, "CIDADE"), QStringLiteral("CURITIBA - PR"));
        // The heading names the unit's blood bank, not the donor's city.
        QCOMPARE(campo(rs, "HEMOCENTRO"), QStringLiteral("Hemocentro Zelbo - Telefone: (41)-3333-4444"));
        QCOMPARE(campo(rs, "UNIDADE_ENDERECO"), QStringLiteral("Av. Central, 1 - CURITIBA - PR"));
        QCOMPARE(campo(rs, "RESPONSAVEL"), QStringLiteral("JULIA ALVES - CRM 12345/PR"));
        QCOMPARE(campo(rs, "SEXO"), QStringLiteral("MASCULINO"));
        QCOMPARE(campo(rs, "CODIGO_NR"), QStringLiteral("4711"));
        QCOMPARE(campo(rs, "GRUPO_SANGUINEO"), QStringLiteral("O"));
        // The typist and the first checker have no signature: the second's is taken.
        QCOMPARE(rs->value(QStringLiteral("ASSINATURA")).toByteArray(), QByteArray("CONF"));
    }

    // The card prints what the donation holds for an exam, read back from
    // the printed card: a test not done (typed "NR.", or emptied) as not
    // done, never the exam's default; a character that does not read as
    // itself written out.
    void exameNaCarteira_data()
    {
        QTest::addColumn<QString>("resultado");   // HBsAg's stored result (exam 2, not marked)
        QTest::addColumn<QString>("linha");
        QTest::newRow("NR.") << "NR." << "HBsAg NÃO REALIZADO";
        QTest::newRow("nr. em minúsculas") << "nr." << "HBsAg NÃO REALIZADO";
        QTest::newRow("esvaziado") << "" << "HBsAg NÃO REALIZADO";
        QTest::newRow("NEG") << "NEG" << "HBsAg NEG";
        QTest::newRow("E cirílico") << QStringLiteral("N\u0415G") << "HBsAg N<U+0415>G";
    }
    void exameNaCarteira()
    {
        QFETCH(QString, resultado);
        QFETCH(QString, linha);
        // Typed and conferred so, and back.
        const auto volta = qScopeGuard([this] {
            TestEnv::gravaAssinada(*mBase.db(), 6, [this] {
                return mBase.executa({"UPDATE SOROLOGIA_REAGENTE SET RESULTADO='NR.' WHERE CODIGO=8"});
            });
        });
        QVERIFY(TestEnv::gravaAssinada(*mBase.db(), 6, [&] {
            return mBase.db()->Execute(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO=? WHERE CODIGO=8"),
                                       {resultado});
        }));
        QVERIFY(ImprimeCarteira(6, true, &mJanela));
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString impresso = pdf().simplified();
        QVERIFY2(impresso.contains(linha), qPrintable(linha + QStringLiteral(" not in: ") + impresso));
        if (linha != QLatin1String("HBsAg NEG"))
            QVERIFY2(!impresso.contains(QLatin1String("HBsAg NEG")), qPrintable(impresso));
    }

    // An exam added to the register after the donation was typed, at card
    // position 6, read back from the printed card: with no row it was not
    // done, whatever its default; with a row it prints the row, also
    // without a default (only the exam marked as the hematocrit prints the
    // donation's hematocrit).
    void exameAcrescentado_data()
    {
        QTest::addColumn<QString>("padrao");     // the new exam's default; empty: none
        QTest::addColumn<bool>("marcado");       // it rejects the donation
        QTest::addColumn<QString>("resultado");  // stored for donation 6; "-": no row
        QTest::addColumn<QString>("linha");
        QTest::newRow("sem linha, padrão NEG") << "NEG" << false << "-" << "NAT HIV/HCV NÃO REALIZADO";
        QTest::newRow("sem linha, sem padrão") << "" << false << "-" << "NAT HIV/HCV NÃO REALIZADO";
        QTest::newRow("marcado sem padrão, digitado NEG") << "" << true << "NEG" << "NAT HIV/HCV NEG";
    }
    void exameAcrescentado()
    {
        QFETCH(QString, padrao);
        QFETCH(bool, marcado);
        QFETCH(QString, resultado);
        QFETCH(QString, linha);
        // Donation 6 has a hematocrit, which only the hematocrit's line
        // prints.
        QVERIFY(TestEnv::gravaAssinada(*mBase.db(), 6, [this] {
            return mBase.executa({"UPDATE DOACAO SET HEMATOCRITO=44 WHERE CODIGO=6"});
        }));
        const auto volta = qScopeGuard([this] {
            TestEnv::gravaAssinada(*mBase.db(), 6, [this] {
                return mBase.executa({"DELETE FROM SOROLOGIA_REAGENTE WHERE CODIGO=9",
                                      "UPDATE DOACAO SET HEMATOCRITO=NULL WHERE CODIGO=6"});
            });
            mBase.executa({"DELETE FROM EXAME WHERE CODIGO=7"});
        });
        QVERIFY(mBase.db()->Execute(
            QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, POSICAO_CARTEIRA, LEGENDA_CARTEIRA, RESULTADO_PADRAO, "
                           "BLOQUEIA_CARTEIRA, SITUACAO) VALUES (7, 7, 6, 'NAT HIV/HCV', ?, ?, 'Ativo')"),
            {padrao.isEmpty() ? QVariant() : QVariant(padrao), marcado ? 1 : 0}));
        if (resultado != QLatin1String("-"))
            QVERIFY(TestEnv::gravaAssinada(*mBase.db(), 6, [&] {
                return mBase.db()->Execute(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, "
                                                          "RESULTADO) VALUES (9, 6, 7, ?)"),
                                           {resultado});
            }));
        QVERIFY(ImprimeCarteira(6, true, &mJanela));
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString impresso = pdf().simplified();
        QVERIFY2(impresso.contains(linha), qPrintable(linha + QStringLiteral(" not in: ") + impresso));
        QVERIFY2(impresso.contains(QStringLiteral("Hematócrito 44%")), qPrintable(impresso));
        QVERIFY2(!impresso.contains(QLatin1String("NAT HIV/HCV 44%")), qPrintable(impresso));
        if (!linha.endsWith(QLatin1String("NEG")))
            QVERIFY2(!impresso.contains(QLatin1String("NAT HIV/HCV NEG")), qPrintable(impresso));
    }

    // A result of an exam marked as rejecting, stored before the database
    // refused such texts, that only looks like "NEG": the database rejects
    // the donation for it, so the card is not released, and its record
    // reads the database's judgement with the text written out.
    void resultadoQueRejeitaNaCarteira_data()
    {
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("linha");
        const auto caso = [](const char *nome, const QString &texto, const char *escrito) {
            QTest::newRow(nome) << texto << QStringLiteral("Anti-HCV REAG/INC (%1)").arg(QLatin1String(escrito));
        };
        caso("largura total", QStringLiteral("\uFF2E\uFF25\uFF27"), "<U+FF2E><U+FF25><U+FF27>");
        caso("E cirílico", QStringLiteral("N\u0415G"), "N<U+0415>G");
        caso("acento combinado", QStringLiteral("NE\u0301G"), "NE<U+0301>G");
        caso("U+202E", QStringLiteral("\u202ENEG"), "<U+202E>NEG");
        caso("U+2066", QStringLiteral("\u2066NEG"), "<U+2066>NEG");
        caso("U+2028", QStringLiteral("NEG\u2028"), "NEG<U+2028>");
        caso("U+3000", QStringLiteral("NEG\u3000"), "NEG<U+3000>");
        caso("U+E0020", QStringLiteral("NEG") + QString::fromUcs4(U"\U000E0020"), "NEG<U+E0020>");
    }
    void resultadoQueRejeitaNaCarteira()
    {
        QFETCH(QString, resultado);
        QFETCH(QString, linha);
        // Exam 6 blocks the card and rejects the donation; it goes on the card
        // at position 5. Stored as a database tool did while it was not marked.
        // Typed and conferred so, and back.
        const auto volta = qScopeGuard([this] {
            TestEnv::gravaAssinada(*mBase.db(), 6, [this] {
                return mBase.executa({"DELETE FROM SOROLOGIA_REAGENTE WHERE CODIGO=7"});
            });
            mBase.executa({"UPDATE EXAME SET POSICAO_CARTEIRA=0, LEGENDA_CARTEIRA='' WHERE CODIGO=6"});
        });
        QVERIFY(mBase.executa({"UPDATE EXAME SET POSICAO_CARTEIRA=5, LEGENDA_CARTEIRA='Anti-HCV', "
                               "BLOQUEIA_CARTEIRA=0 WHERE CODIGO=6"}));
        const bool gravou = TestEnv::gravaAssinada(*mBase.db(), 6, [&] {
            return mBase.db()->Execute(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (CODIGO, DOACAO, EXAME, "
                                                      "RESULTADO) VALUES (7, 6, 6, ?)"),
                                       {resultado});
        });
        QVERIFY(mBase.executa({"UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=6"}));
        QVERIFY(gravou);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT SOROLOGIA_JUIZO(RESULTADO) FROM SOROLOGIA_REAGENTE WHERE CODIGO=7"))
                     .toInt(),
                 2);
        QVERIFY(!ImprimeCarteira(6, true, &mJanela));
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("A carteira de doação não está liberada para esta doação!")});
        QVERIFY(!QFile::exists(mFrame->pdf));
        const RecordsetPtr rs = RegistroCarteira(6);
        QVERIFY(rs && rs->RecordCount() == 1);
        QCOMPARE(campo(rs, "EXAME5"), linha);
    }

    void linhasDeExameOrdem_data()
    {
        QTest::addColumn<QList<LinhaExame>>("linhas");
        QTest::addColumn<QString>("primeira");
        const LinhaExame a{QStringLiteral("NEG"), QStringLiteral("NEG"), QStringLiteral("A"), 1};
        const LinhaExame aPropria{QStringLiteral("NEG"), QStringLiteral("REAG"), QStringLiteral("A"), 1};
        const LinhaExame b{QStringLiteral("NR"), QStringLiteral("X"), QStringLiteral("B"), 1};
        QTest::newRow("own result after the default") << QList<LinhaExame>{a, aPropria, a} << "A REAG";
        QTest::newRow("first exam's text stays") << QList<LinhaExame>{aPropria, b} << "B REAG";
        QTest::newRow("a later exam's default gives way") << QList<LinhaExame>{b, LinhaExame{"X", "Y", "C", 1}}
                                                           << "C Y";
    }
    void linhasDeExameOrdem()
    {
        QFETCH(QList<LinhaExame>, linhas);
        QFETCH(QString, primeira);
        QCOMPARE(LinhasExames(linhas).value(0), primeira);
    }

    void proximaDoacao_data()
    {
        QTest::addColumn<QString>("sexo");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QList<int>>("coletas");      // days before the donation, labelled
        QTest::addColumn<QList<int>>("semEtiqueta");  // days before, without a label
        QTest::addColumn<int>("dias");                // next date, days after the donation
        QTest::addColumn<QString>("sexoCartao");
        QTest::newRow("man") << "Masculino" << "VO - Voluntário" << QList<int>{0} << QList<int>{} << 61 << "MASCULINO";
        QTest::newRow("woman") << "Feminino" << "VO - Voluntário" << QList<int>{0} << QList<int>{} << 91 << "FEMININO";
        QTest::newRow("apheresis") << "Masculino" << "AF - Aferese" << QList<int>{0, 100, 200, 250} << QList<int>{}
                                   << 2 << "Aférese";
        QTest::newRow("man, four in the year") << "Masculino" << "VO - Voluntário" << QList<int>{0, 100, 200, 300}
                                               << QList<int>{} << 66 << "MASCULINO";
        QTest::newRow("man, three in the year") << "Masculino" << "VO - Voluntário" << QList<int>{0, 200, 300}
                                                << QList<int>{} << 61 << "MASCULINO";
        QTest::newRow("man, one before the window") << "Masculino" << "VO - Voluntário"
                                                    << QList<int>{0, 100, 200, 306} << QList<int>{} << 61
                                                    << "MASCULINO";
        QTest::newRow("woman, three in the year") << "Feminino" << "VO - Voluntário" << QList<int>{0, 150, 270}
                                                  << QList<int>{} << 96 << "FEMININO";
        QTest::newRow("unlabelled collections") << "Masculino" << "VO - Voluntário" << QList<int>{0}
                                                << QList<int>{100, 200, 300} << 61 << "MASCULINO";
    }
    void proximaDoacao()
    {
        QFETCH(QString, sexo);
        QFETCH(QString, categoria);
        QFETCH(QList<int>, coletas);
        QFETCH(QList<int>, semEtiqueta);
        QFETCH(int, dias);
        QFETCH(QString, sexoCartao);
        const int doador = ++mProximo;
        QVERIFY(mBase.db()->Execute(
            QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, SEXO, CIDADE) VALUES (?, 'ANA PAULA SOUZA', ?, 3)"),
            {doador, sexo}));
        int primeira = 0;
        const auto doacao = [&](int antes, bool etiqueta) {
            const int codigo = ++mProximo;
            if (!primeira)
                primeira = codigo;
            QVERIFY(mBase.db()->Execute(QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, "
                                                       "TIPO_SANGUINEO) VALUES (?, ?, ?, 'Encerrada', ?, 11)"),
                                        {codigo, doador, Dia.addDays(-antes), categoria}));
            QVERIFY(mBase.db()->Execute(QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (?, ?)"),
                                        {codigo, etiqueta ? QVariant(QString::number(codigo)) : QVariant()}));
        };
        for (int antes : coletas)
            doacao(antes, true);
        for (int antes : semEtiqueta)
            doacao(antes, false);
        const RecordsetPtr rs = RegistroCarteira(primeira);
        QVERIFY(rs && rs->RecordCount() == 1);
        QCOMPARE(rs->value(QStringLiteral("PROXIMA_DOACAO")).toDate(), Dia.addDays(dias));
        QCOMPARE(campo(rs, "SEXO"), sexoCartao);
        QCOMPARE(campo(rs, "NOME"), QStringLiteral("ANA PAULA SOUZA"));
    }

    // Printed: read back from the PDF, history 12 written once.
    void carteiraImpressa()
    {
        QVERIFY(ImprimeCarteira(1, true, &mJanela));
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString texto = pdf();
        for (const char *parte : {"JOSE C. DA S. SANTOS", "HIV INC", "Hematócrito 42%", "10/05/2026", "CURITIBA - PR"})
            QVERIFY2(texto.contains(QString::fromUtf8(parte)), parte);
        QVERIFY(!texto.contains(QLatin1String("OCULTO")));
        QCOMPARE(historicos(1, 12), 1);
    }

    // A preview is no card handed over; the administrator always previews.
    void carteiraVisualizadaSemHistorico()
    {
        const int antes = historicos(1, 12);
        QString legenda;
        fechaVisualizacao(&legenda);
        gUsuario = 1;
        EmitirCarteira(1, &mJanela);
        QCOMPARE(mFrame->dialogos, 0);
        QCOMPARE(legenda, QStringLiteral("Carteira de Doador"));
        QVERIFY(!QFile::exists(mFrame->pdf));
        QCOMPARE(historicos(1, 12), antes);

        // Anyone else's goes to the program's printer, with no dialog.
        gUsuario = 2;
        EmitirCarteira(1, &mJanela);
        QCOMPARE(mFrame->dialogos, 0);
        QVERIFY2(pdf().contains(QLatin1String("JOSE C. DA S. SANTOS")), qPrintable(pdf()));
        QCOMPARE(historicos(1, 12), antes + 1);
    }

    // The administrator's card: no printer dialog, and Imprimir in the
    // preview prints on the program's printer (here a PDF file); the card
    // printed is recorded.
    void carteiraDoAdministradorImpressaNaEscolhida()
    {
        const int antes = historicos(1, 12);
        int outrosDialogos = 0;
        QString legenda;
        const ProximoModal aoAbrir([&] {
            auto *visor = qobject_cast<frmRelatorio *>(QApplication::activeModalWidget());
            if (!visor)
                return;
            legenda = visor->windowTitle();
            // A second printer dialog is counted and cancelled.
            QTimer vigia;
            connect(&vigia, &QTimer::timeout, this, [&] {
                if (auto *dialogo = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
                    ++outrosDialogos;
                    dialogo->reject();
                }
            });
            vigia.start(10);
            for (QAction *a : visor->findChildren<QAction *>())
                if (a->text() == QLatin1String("Imprimir"))
                    a->trigger();
            visor->reject();
        });
        gUsuario = 1;
        EmitirCarteira(1, &mJanela);
        QCOMPARE(legenda, QStringLiteral("Carteira de Doador"));
        QCOMPARE(mFrame->dialogos, 0);
        QCOMPARE(outrosDialogos, 0);
        QVERIFY2(pdf().contains(QLatin1String("JOSE C. DA S. SANTOS")), qPrintable(pdf()));
        QCOMPARE(historicos(1, 12), antes + 1);
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
    }

    // The exam report is offered for a closed donation whose checked results
    // block the card; anywhere else the button says why, and the command
    // says it too, without asking for a printer.
    void laudoOferecido_data()
    {
        QTest::addColumn<int>("doacao");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("checked results block the card") << 5 << "";
        QTest::newRow("refused at screening, no results")
            << 4 << "Esta doação não tem resultados de exames conferidos: não há laudo de exames a emitir.";
        QTest::newRow("blocked, but never checked")
            << 2 << "Esta doação não tem resultados de exames conferidos: não há laudo de exames a emitir.";
        QTest::newRow("results release the card")
            << 1 << "A carteira de doação desta doação está liberada: o laudo de exames é emitido quando os "
                    "resultados bloqueiam a carteira.";
    }
    void laudoOferecido()
    {
        QFETCH(int, doacao);
        QFETCH(QString, motivo);
        frmDoacao w;
        w.AtualizaDados(doacao, -1, QString());
        mBase.captura();
        QAction *botao = mFrame->Botao(QStringLiteral("botLaudo"));
        QAction *item = mFrame->Item(QStringLiteral("mnuArqLaudo"));
        QCOMPARE(botao->isEnabled(), motivo.isEmpty());
        QCOMPARE(item->isEnabled(), motivo.isEmpty());
        if (motivo.isEmpty())
            return;
        QCOMPARE(botao->toolTip(), motivo);
        // Hovered, the button and the menu item say it in the status bar too.
        QCOMPARE(botao->statusTip(), motivo);
        QCOMPARE(item->statusTip(), motivo);
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Doação"), false, false, true, true, false, frmDoacao::Chave);
        w.EmitirLaudo();
        gPermissao.reset();
        QCOMPARE(mBase.textos(), QStringList{motivo});
        QCOMPARE(mFrame->dialogos, 0);
    }

    // The card and its letter are offered where the donation's checked
    // results release the card; anywhere else their buttons and menu items
    // say why, over the button and in the status bar, as the report's do.
    void carteiraOferecida_data()
    {
        QTest::addColumn<int>("doacao");
        QTest::addColumn<QString>("motivo");
        const QString semConferencia = QStringLiteral(
            "Esta doação não tem resultados de exames conferidos: a carteira de doação não é emitida.");
        QTest::newRow("results release the card") << 1 << "";
        QTest::newRow("refused at screening, no results") << 4 << semConferencia;
        QTest::newRow("blocked, but never checked") << 2 << semConferencia;
        QTest::newRow("checked results block the card")
            << 5 << "Os resultados desta doação bloqueiam a carteira de doação: o laudo de exames é emitido em seu "
                    "lugar.";
    }
    void carteiraOferecida()
    {
        QFETCH(int, doacao);
        QFETCH(QString, motivo);
        frmDoacao w;
        w.AtualizaDados(doacao, -1, QString());
        const QString carta =
            motivo.isEmpty() ? QString() : QStringLiteral("A carta de envio acompanha a carteira de doação. ") + motivo;
        for (const auto &[item, botao, dica] : {std::tuple{"mnuArqCarDoacao", "botCarDoacao", motivo},
                                                std::tuple{"mnuArqCarEnvCarDoacao", "botCarEnvCarDoacao", carta}}) {
            QAction *b = mFrame->Botao(QLatin1String(botao));
            QAction *i = mFrame->Item(QLatin1String(item));
            QVERIFY(b && i);
            QCOMPARE(b->isEnabled(), dica.isEmpty());
            QCOMPARE(i->isEnabled(), dica.isEmpty());
            if (dica.isEmpty()) {
                QVERIFY(b->statusTip().isEmpty());
                continue;
            }
            for (QAction *a : {b, i}) {
                QCOMPARE(a->toolTip(), dica);
                QCOMPARE(a->statusTip(), dica);
            }
        }
    }

    void carteiraRecusada_data()
    {
        QTest::addColumn<int>("doacao");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("blocked by the serology") << 2 << "A carteira de doação não está liberada para esta doação!";
        QTest::newRow("not saved") << -1 << "A carteira de doação não está liberada para esta doação!";
        QTest::newRow("refused at screening") << 4 << "A carteira de doação não está liberada para esta doação!";
        QTest::newRow("donor without city") << 3 << "Não existem dados para serem apresentados!";
    }
    void carteiraRecusada()
    {
        QFETCH(int, doacao);
        QFETCH(QString, mensagem);
        QVERIFY(!ImprimeCarteira(doacao, true, &mJanela));
        QCOMPARE(mBase.textos(), QStringList{mensagem});
        QCOMPARE(mBase.caixas.at(0).titulo, QStringLiteral("Recepção de Doadores"));
        QVERIFY(!QFile::exists(mFrame->pdf));
        QCOMPARE(historicos(doacao, 12), 0);
        // The command says why without asking for a printer first.
        mBase.captura();
        EmitirCarteira(doacao, &mJanela);
        QCOMPARE(mBase.textos(), QStringList{mensagem});
        QCOMPARE(mFrame->dialogos, 0);
        QVERIFY(!QFile::exists(mFrame->pdf));
    }

    // The sentence says "hoje" only when the certificate is made on the
    // donation's day; later it names that day, the one it is dated.
    void fraseDoAtestado_data()
    {
        QTest::addColumn<int>("doacao");
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QString>("frase");
        const QString inicio = QString(15, QLatin1Char(' ')) + QStringLiteral("Atestamos para os devidos fins que ");
        // Donations without a collection: a collected one's date is fixed.
        QTest::newRow("man, printed the same day")
            << 6 << QDate::currentDate()
            << inicio + "JOSE CARLOS DA SILVA SANTOS, portador do documento de identificação RG "
                        "12.345, compareceu hoje em nosso serviço para fins de ";
        QTest::newRow("woman, printed the same day")
            << 3 << QDate::currentDate()
            << inicio + "SEM CIDADE, portadora do documento de identificação CTPS 99, compareceu "
                        "hoje em nosso serviço para fins de ";
        QTest::newRow("man, printed later")
            << 6 << Dia
            << inicio + "JOSE CARLOS DA SILVA SANTOS, portador do documento de identificação RG "
                        "12.345, compareceu em nosso serviço no dia 10/03/2026 para fins de ";
    }
    void fraseDoAtestado()
    {
        QFETCH(int, doacao);
        QFETCH(QDate, dia);
        QFETCH(QString, frase);
        const QDate antes = mBase.valor(QStringLiteral("SELECT DATA FROM DOACAO WHERE CODIGO=?"), {doacao}).toDate();
        const auto volta = qScopeGuard([&] {
            mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET DATA=? WHERE CODIGO=?"), {antes, doacao});
        });
        QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET DATA=? WHERE CODIGO=?"), {dia, doacao}));
        QString numero;
        const RecordsetPtr rs = RegistroAtestado(doacao, nullptr, &numero);
        QVERIFY(rs && rs->RecordCount() == 1);
        QCOMPARE(campo(rs, "TEXTO"), frase);
        QCOMPARE(campo(rs, "DATA"), QLocale(QLocale::Portuguese, QLocale::Brazil).toString(dia, QLocale::LongFormat));
        QCOMPARE(campo(rs, "NOME_FANTASIA"), QStringLiteral("HEMOCENTRO ZELBO"));
        QCOMPARE(campo(rs, "RAZAO_SOCIAL"), QStringLiteral("FUNDAÇÃO ZELBO"));
        QCOMPARE(campo(rs, "CID_CONF"), QStringLiteral("CURITIBA - PR"));
        QCOMPARE(campo(rs, "CNPJ"), QStringLiteral("CNPJ 12.345.678/0001-90"));
        QVERIFY(!numero.isEmpty());
    }

    // The administrator's certificate goes to the printer, anyone else's to
    // the preview; no printer dialog.
    void atestadoEmPdf()
    {
        gUsuario = 1;
        QVERIFY(EmitirAtestado(1, &mJanela));
        QCOMPARE(mFrame->dialogos, 0);
        const QString texto = pdf();
        // The spaced title comes back from the PDF with its own spacing.
        QVERIFY(QString(texto).remove(QLatin1Char(' ')).contains(QLatin1String("ATESTADO")));
        for (const char *parte : {"HEMOCENTRO ZELBO", "Atestamos para os devidos fins que",
                                  "10 de março de 2026", "CNPJ 12.345.678/0001-90"})
            QVERIFY2(texto.contains(QString::fromUtf8(parte)), parte);
        QVERIFY(!texto.contains(QLatin1String("Outra Unidade")));
        // Printed after the donation's day, it states that day, the one it
        // is dated; the sentence runs on to its end in one paragraph, with
        // no gap.
        QVERIFY2(texto.simplified().contains(QStringLiteral("compareceu em nosso serviço no dia 10/03/2026 para fins "
                                                            "de doação voluntária de sangue.")),
                 qPrintable(texto));
        QVERIFY(!texto.contains(QLatin1String("hoje")));
        QString comColunas;
        TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), mFrame->pdf, QStringLiteral("-")},
                     &comColunas);
        const QStringList linhas = comColunas.split(QLatin1Char('\n'));
        qsizetype inicio = -1, fim = -1;
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            if (inicio < 0 && linhas.at(i).contains(QLatin1String("Atestamos")))
                inicio = i;
            if (linhas.at(i).contains(QLatin1String("sangue.")))
                fim = i;
        }
        QVERIFY2(inicio >= 0 && fim > inicio, qPrintable(comColunas));
        for (qsizetype i = inicio; i <= fim; ++i)
            QVERIFY2(!linhas.at(i).trimmed().isEmpty(), qPrintable(comColunas));
        // It says where it went; printed there again, it asks first.
        const QString arquivo = QDir::toNativeSeparators(mFrame->pdf);
        QCOMPARE(mFrame->status, QStringList{QStringLiteral("Impressão gravada no arquivo %1.").arg(arquivo)});
        QVERIFY(mBase.caixas.isEmpty());
        QFile::remove(mFrame->pdf);
        QFile outro(mFrame->pdf);
        QVERIFY(outro.open(QIODevice::WriteOnly) && outro.write("etiqueta do doador") > 0);
        outro.close();
        mBase.captura({QMessageBox::No});
        mFrame->guardaArquivo = true;
        QVERIFY(!EmitirAtestado(1, &mJanela));
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?").arg(arquivo)});
        QVERIFY(outro.open(QIODevice::ReadOnly));
        QCOMPARE(outro.readAll(), QByteArray("etiqueta do doador"));
        QCOMPARE(mFrame->status.size(), 1);
        mBase.captura();

        QFile::remove(mFrame->pdf);
        gUsuario = 2;
        QString legenda;
        fechaVisualizacao(&legenda);
        QVERIFY(EmitirAtestado(1, &mJanela));
        QCOMPARE(legenda, QStringLiteral("A T E S T A D O"));
        QVERIFY(!QFile::exists(mFrame->pdf));

        QVERIFY(!EmitirAtestado(-1, &mJanela));
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Não existem dados para serem apresentados!")});
    }

    void etiquetaDoador()
    {
        QVERIFY(ImprimirEtiquetaDoador(1, true, &mJanela));
        QCOMPARE(mFrame->dialogos, 0);
        const QString texto = pdf();
        const QString numero = mBase.valor(QStringLiteral("SELECT NUMERO FROM DOACAO WHERE CODIGO=1")).toString();
        for (const QString &parte : {QStringLiteral("Hemocentro Zelbo"), numero,
                                     QStringLiteral("JOSE CARLOS DA SILVA SANTOS"), QStringLiteral("01/01/1980")})
            QVERIFY2(texto.contains(parte), qPrintable(parte));
        QVERIFY(texto.contains(QRegularExpression(QStringLiteral("Sexo:\\s*M\\b"))));

        // Test mode previews; a unit without settings still has its label.
        QFile::remove(mFrame->pdf);
        gUnidade = 9;
        const RecordsetPtr rs = RegistroEtiqueta(1);
        QVERIFY(rs && rs->RecordCount() == 1);
        QVERIFY(campo(rs, "NOME_FANTASIA").isEmpty());
        QString legenda = QStringLiteral("nenhuma");
        fechaVisualizacao(&legenda);
        QVERIFY(ImprimirEtiquetaDoador(1, false, &mJanela));
        gUnidade = 2;
        QVERIFY(legenda != QLatin1String("nenhuma"));
        QVERIFY(!QFile::exists(mFrame->pdf));
        QCOMPARE(mFrame->dialogos, 0);
        QVERIFY(mBase.caixas.isEmpty());
    }

    // A donor and a unit whose every text is as long as its column holds:
    // each document prints every one of them from its start, whole or cut
    // with "…" at its end, never empty; the certificate's sentence whole.
    void textosMaisLongos_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::newRow("donor label") << "etiqueta";
        QTest::newRow("donor card") << "carteira";
        QTest::newRow("certificate") << "atestado";
    }
    void textosMaisLongos()
    {
        QFETCH(QString, documento);
        const QString nome = longo(100), endereco = longo(100, 3), bairro = longo(60, 6), cidade = longo(60, 9);
        const QString fantasia = longo(80, 2), razao = longo(80, 5), sede = longo(80, 8);
        const QString tipo = QStringLiteral("7 - ") + longo(56, 4), documentoNr = QStringLiteral("1234567890").repeated(3);
        if (!mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO=900")).toInt()) {
            QVERIFY(mBase.db()->Execute(
                QStringLiteral("INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (900, ?, 16, 4106903)"),
                {cidade}));
            QVERIFY(mBase.db()->Execute(
                QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, CIDADE, ENDERECO, BAIRRO, CODIGO_NR, "
                               "CODIGO_ANO) VALUES (900, ?, '1980-01-01', 'Feminino', 900, ?, ?, 99999, 24)"),
                {nome, endereco, bairro}));
            // Signed, as a site's import records it.
            TestEnv::Importacao importacao(*mBase.db());
            QVERIFY2(importacao.executa(
                         QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, "
                                        "HEMATOCRITO, DIGITADOR, SOROLOGIA_CONFERENTE, DOCUMENTO_TIPO, DOCUMENTO) VALUES "
                                        "(900, 900, '2026-03-10', 'Encerrada', 'VO - Voluntário', 11, 42.4, 5, 7, ?, ?)"),
                         {tipo, documentoNr})
                         && importacao.confirma(),
                     qPrintable(importacao.erro()));
            QVERIFY(mBase.db()->Execute(
                QStringLiteral("INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, NOME_FANTASIA, RAZAO_SOCIAL, ENDERECO, CIDADE, "
                               "CEP, TELEFONE, FAX, CNPJ) VALUES (900, 900, ?, ?, ?, 900, '80000-000', '(41)3201-1234', "
                               "'(41)3201-4321', '12.345.678/0001-90')"),
                {fantasia, razao, sede}));
        }
        QStringList inteiros, textos;
        gUnidade = 900;
        if (documento == QLatin1String("etiqueta")) {
            QVERIFY(ImprimirEtiquetaDoador(900, true, &mJanela));
            textos = {fantasia, nome};
        } else if (documento == QLatin1String("carteira")) {
            QVERIFY(ImprimeCarteira(900, true, &mJanela));
            textos = {cidade + QStringLiteral(" - PR"), AbreviaNome(nome), endereco, bairro};
        } else {
            gUsuario = 1;
            QVERIFY(EmitirAtestado(900, &mJanela));
            textos = {fantasia.toUpper(), razao.toUpper(), sede, cidade + QStringLiteral(" - PR")};
            inteiros = {nome, tipo.mid(4) + QLatin1Char(' ') + documentoNr, QStringLiteral("doação voluntária de sangue.")};
        }
        gUnidade = 2;
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        // pdftotext joins a line ending in a hyphen to the next one without it.
        const QString impresso = pdf().simplified().replace(QStringLiteral(" - "), QStringLiteral(" "));
        for (const QString &t : inteiros)
            QVERIFY2(impresso.contains(t), qPrintable(t + QStringLiteral(" not whole in:\n") + impresso));
        for (QString t : textos) {
            t.replace(QStringLiteral(" - "), QStringLiteral(" "));
            qsizetype parte = t.size();
            while (parte > 0 && !impresso.contains(t.left(parte).trimmed() + (parte < t.size() ? QStringLiteral("…") : QString())))
                --parte;
            QVERIFY2(parte >= qMin<qsizetype>(t.size(), 8), qPrintable(t + QStringLiteral(" printed empty in:\n") + impresso));
        }
    }

    // On a computer without printers, the frame's own choice: "Imprimir para
    // arquivo (PDF)" chosen once in Arquivo > Configurar Impressora is where
    // every direct print goes after it; its file, which the dialog left as a
    // folder, is asked once in the frame's dialog, named after the document
    // in that folder, and kept; replacing it is asked once a print.
    void pdfEscolhidoNaMoldura()
    {
        mFrame.reset();
        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("Atestado.pdf"));
        auto moldura = std::make_unique<frmMain>();
        const auto semMoldura = qScopeGuard([&moldura] {
            moldura->setSemConfirmacao(true);
            moldura->close();
            moldura.reset();
            FrameServices::setInstance(nullptr);
        });
        moldura->setLeitorIni([](const QString &, const QString &) { return QString(); });
        moldura->show();
        QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty());

        QStringList impressoras;
        int dialogos = 0;
        QString folha;
        std::unique_ptr<ProximoModal> aoAbrir;
        const auto respondeImpressora = [&](const QString &arquivoDoDialogo) {
            aoAbrir = std::make_unique<ProximoModal>([&, arquivoDoDialogo] {
                auto *d = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
                QVERIFY(d);
                ++dialogos;
                auto *lista = d->findChild<QComboBox *>(QStringLiteral("printers"));
                auto *nome = d->findChild<QLineEdit *>(QStringLiteral("filename"));
                QVERIFY(lista && nome);
                for (int i = 0; i < lista->count(); ++i)
                    impressoras << lista->itemText(i);
                lista->setCurrentIndex(lista->count() - 1);
                folha = nome->text();
                if (!arquivoDoDialogo.isEmpty())
                    nome->setText(arquivoDoDialogo);
                QMetaObject::invokeMethod(d, "accept");
            });
        };

        // The choice: a PDF file, the dialog's box naming only the folder.
        respondeImpressora(pasta.path() + QLatin1Char('/'));
        moldura->Item(QStringLiteral("mnuArqConImpressora"))->trigger();
        QCOMPARE(impressoras.size(), 1);

        // The administrator's certificate goes straight there: its file is
        // asked once, proposed as the document's name in that folder.
        gUsuario = 1;
        respondeImpressora({});
        QVERIFY(EmitirAtestado(1, &mJanela));
        QCOMPARE(dialogos, 2);
        QCOMPARE(folha, arquivo);
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(textoDe(arquivo).remove(QLatin1Char(' ')).contains(QLatin1String("ATESTADO")));

        // Printed again: the same file, not asked for again; its replacement
        // is asked once.
        mBase.captura({QMessageBox::Yes});
        QVERIFY(EmitirAtestado(1, &mJanela));
        QCOMPARE(dialogos, 2);
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?")
                                                 .arg(QDir::toNativeSeparators(arquivo))});

        // The donor label goes into it too, with no dialog: its replacement
        // asked once.
        mBase.captura({QMessageBox::Yes});
        QVERIFY(ImprimirEtiquetaDoador(1, true, &mJanela));
        QCOMPARE(dialogos, 2);
        QCOMPARE(mBase.textos().size(), 1);
        QVERIFY(textoDe(arquivo).contains(QLatin1String("JOSE CARLOS DA SILVA SANTOS")));
        QVERIFY(!textoDe(arquivo).remove(QLatin1Char(' ')).contains(QLatin1String("ATESTADO")));
    }

    // A document's name for its file: a title of spaced letters as its word.
    void nomeDoArquivo_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("titulo"); // empty: the layout's own
        QTest::addColumn<QString>("nome");
        QTest::newRow("letras espacadas") << "crpAtestadoDoador" << "A T E S T A D O" << "Atestado";
        QTest::newRow("duas palavras espacadas") << "crpAtestadoDoador" << "L I V R O  D E  D O A D O R E S"
                                                 << "Livro de doadores";
        QTest::newRow("titulo comum") << "crpAtestadoDoador" << "Ficha de Doação" << "Ficha de Doação";
        QTest::newRow("barra no titulo") << "crpAtestadoDoador" << "Entrada/Saída" << "EntradaSaída";
        QTest::newRow("sem titulo") << "crpEtiquetaDoador" << "" << "EtiquetaDoador";
    }
    void nomeDoArquivo()
    {
        QFETCH(QString, layout);
        QFETCH(QString, titulo);
        QFETCH(QString, nome);
        Report r;
        QVERIFY(r.load(layout));
        if (!titulo.isEmpty())
            r.setTitle(titulo);
        QCOMPARE(nomeDoDocumento(r), nome);
    }

    // The reception routes the documents of its donation, each behind the
    // print right.
    void comandosDaRecepcao()
    {
        frmDoacao w;
        w.AtualizaDados(1, -1, QString());
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Doação"), false, false, true, false, false, frmDoacao::Chave);
        w.EmitirCarteira();
        w.EmitirCarEnvCarDoacao();
        w.EmitirLaudo();
        w.EmitirAtestado();
        w.ImprimirEtiquetaDoador(true);
        QCOMPARE(mBase.textos(), QStringList(5, QStringLiteral("Usuário sem permissão para esta operação!")));
        QCOMPARE(mFrame->dialogos, 0);

        mBase.captura();
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Doação"), false, false, true, true, false, frmDoacao::Chave);
        gUsuario = 1;
        w.EmitirAtestado();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(pdf().simplified().contains(QLatin1String("JOSE CARLOS DA SILVA SANTOS")));
        gPermissao.reset();
    }

private:
    static QString textoDe(const QString &arquivo)
    {
        QString out;
        TestEnv::run(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")}, &out);
        return out;
    }
    QString pdf() const
    {
        QString out;
        TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &out);
        return out;
    }
    int historicos(int doacao, int codigo)
    {
        return mBase.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=? AND HISTORICO=?"),
                           {doacao, codigo})
            .toInt();
    }
    /** Closes the next preview window and keeps its caption. */
    void fechaVisualizacao(QString *legenda)
    {
        mFechaVisualizacao = std::make_unique<ProximoModal>([legenda] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                *legenda = w->windowTitle();
                w->close();
            }
        });
    }

    std::unique_ptr<ProximoModal> mFechaVisualizacao;
    BaseDoacao mBase;
    std::unique_ptr<FakeFrame> mFrame;
    QWidget mJanela;
    int mProximo = 1000;
};

QTEST_MAIN(tst_DocumentosDoador)
#include "tst_DocumentosDoador.moc"
