#include "donation/DocumentosDoador.h"
#include "donation/LaudoDoador.h"
#include "donation/LiberaCarteira.h"
#include "release/EtiquetaBolsa.h"
#include "session/RunState.h"
#include "tests/donation/BaseDoacao.h"
#include "tests/donation/FrameDocumentos.h"

#include <QFile>
#include <QScopeGuard>
#include <QWidget>

namespace {

// On db/create's registers as they come: donation 1 found reactive for
// HBsAg (its card held, its report due), anti-HCV not done; donation 2
// clean, its red cells released. Every exam of the panel stored as the
// serology's save stores it.
const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS, NASCIMENTO, SEXO, CIDADE, CODIGO_NR, CODIGO_ANO) VALUES "
    "(1, 'ANA PEREIRA', 'AP', '1990-02-03', 'Feminino', 3, 100, 26)",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) SELECT 1, 1, 1, CURRENT_DATE - 3, 'Encerrada', 'VO - Voluntário', CODIGO, 21, 5, 6 "
    "FROM CAUSA_REJEICAO WHERE DESCRICAO = 'Sorologia reagente/inconclusiva: HBsAg'",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE) VALUES (2, 1, 2, CURRENT_DATE - 2, 'Encerrada', 'VO - Voluntário', 0, 21, 5, 6)",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) SELECT D.CODIGO, E.CODIGO, "
    "CASE WHEN D.CODIGO = 1 AND E.CODIGO = 2 THEN 'POS' WHEN D.CODIGO = 1 AND E.CODIGO = 4 THEN 'NR.' "
    "ELSE E.RESULTADO_PADRAO END FROM DOACAO D CROSS JOIN EXAME E WHERE E.SITUACAO = 'Ativo'",
    "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
    "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Tripla', '7891', 'JP FARMA', 'L2408A', "
    "CURRENT_DATE - 100, CURRENT_DATE + 300, 'CPDA-1', 63)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO) "
    "VALUES (2, '26000000022', 1, 'S2', '08:15')",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA_FINAL, SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS) "
    "VALUES (2, CURRENT_DATE - 2, '11:00', 500, 1)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, "
    "CONFERENCIA2) VALUES (21, 2, 2, 280, CURRENT_DATE + 30, 5, 6)",
    // The unit's register, as Parâmetros > Configurações Gerais fills it.
    "INSERT INTO MEDICO (CODIGO, NOME, CRM, CRM_ESTADO) VALUES (1, 'JULIA ALVES', '12345', 16)",
    "UPDATE CONFIGURACAO SET NOME_FANTASIA='Hemocentro de Curitiba', ENDERECO='Rua das Flores, 100', "
    "CEP='80010-000', CIDADE=3, TELEFONE='(41)-3333-4444', CNPJ='12.345.678/0001-90', MEDICO=1 WHERE SISTEMA=1",
};

} // namespace

/** A new site's donor documents on the registers db/create gives it and the
 *  program's own templates (templates/): the exam report lists every exam
 *  of the panel with its result, the card prints each one, and the bag
 *  label finds the irregular antibody screen. Each print read back. */
class tst_ImpressosDoSite : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        gUnidade = 1;
        gUsuario = 2;
        gFuncionario = 5;
        gUsuarioNome = QStringLiteral("Operador");
        gDocumentReport = TestEnv::sourceDir() + QStringLiteral("/templates");
        mJanela.setWindowTitle(QStringLiteral("Recepção de Doadores"));
    }
    void cleanupTestCase() { mBase.fecha(); }
    void init()
    {
        mBase.captura();
        mFrame = std::make_unique<FrameDocumentos>();
        mFrame->pdf = mBase.pasta() + QStringLiteral("/impresso.pdf");
        QFile::remove(mFrame->pdf);
    }
    void cleanup() { mFrame.reset(); }

    // The report of the reactive donation: each exam's line, in words.
    void laudoListaOPainel()
    {
        QVERIFY(!LiberaCarteira(1));
        LaudoDoador::EmitirLaudo(1, &mJanela);
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString texto = impresso();
        for (const char *linha : {"Anti-HIV 1/2: NÃO REAGENTE", "HBsAg: REAGENTE", "Anti-HBc: NÃO REAGENTE",
                                  "Anti-HCV: NÃO REALIZADO", "Doença de Chagas: NÃO REAGENTE", "Sífilis: NÃO REAGENTE",
                                  "HTLV I/II: NÃO REAGENTE", "Hemoglobina S: NEGATIVO",
                                  "Pesquisa de anticorpos irregulares: NEGATIVO", "ANA PEREIRA"})
            QVERIFY2(texto.contains(QString::fromUtf8(linha)), qPrintable(QString::fromUtf8(linha) + " in " + texto));
    }

    // The report names the unit that issues it, from its register, and the
    // physician who signs it, under a line to sign on.
    void laudoNomeiaAUnidade()
    {
        LaudoDoador::EmitirLaudo(1, &mJanela);
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString texto = impresso();
        for (const char *parte : {"Hemocentro de Curitiba", "Rua das Flores, 100 - CEP 80010-000 - CURITIBA - PR",
                                  "Telefone: (41)-3333-4444", "CNPJ: 12.345.678/0001-90",
                                  "JULIA ALVES - CRM 12345/PR Médico(a) responsável", "_____"})
            QVERIFY2(texto.contains(QString::fromUtf8(parte)), qPrintable(QString::fromUtf8(parte) + " in " + texto));
    }

    // An exam marked as rejecting, added to the panel after the template
    // was made and given no field in it: the report lists it with its
    // result, the template untouched.
    void laudoComExameNovo()
    {
        const auto desfaz = qScopeGuard([this] {
            TestEnv::gravaAssinada(*mBase.db(), 1, [this] {
                return mBase.executa({"DELETE FROM SOROLOGIA_REAGENTE WHERE EXAME=90"});
            });
            mBase.executa({"DELETE FROM EXAME WHERE CODIGO=90"});
        });
        QVERIFY(mBase.executa({"INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, BLOQUEIA_CARTEIRA, SITUACAO, "
                               "RESULTADO_PADRAO) VALUES (90, 90, 'NAT HIV/HCV', 1, 'Ativo', 'NEG')"}));
        QString erro;
        QVERIFY2(TestEnv::gravaAssinada(*mBase.db(), 1, [this] {
                     return mBase.executa({"INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) "
                                           "VALUES (1, 90, 'NEG')"});
                 }, &erro),
                 qPrintable(erro));
        LaudoDoador::EmitirLaudo(1, &mJanela);
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString texto = impresso();
        for (const char *linha : {"NAT HIV/HCV: NÃO REAGENTE", "HBsAg: REAGENTE"})
            QVERIFY2(texto.contains(QString::fromUtf8(linha)), qPrintable(QString::fromUtf8(linha) + " in " + texto));
    }

    // The letter sent with the card greets the donor by sex, names no sex
    // after the name, and is signed by the unit: its name, address and phone.
    void cartaSaudaPeloSexo_data()
    {
        QTest::addColumn<QString>("sexo");   // empty: not recorded
        QTest::addColumn<QString>("saudacao");
        QTest::newRow("feminino") << "Feminino" << "Prezada doadora,";
        QTest::newRow("masculino") << "Masculino" << "Prezado doador,";
        QTest::newRow("sem sexo") << "" << "Prezado(a) doador(a),";
    }
    void cartaSaudaPeloSexo()
    {
        QFETCH(QString, sexo);
        QFETCH(QString, saudacao);
        const auto volta = qScopeGuard([this] { mBase.executa({"UPDATE DOADOR SET SEXO='Feminino' WHERE CODIGO=1"}); });
        QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOADOR SET SEXO=? WHERE CODIGO=1"),
                                    {sexo.isEmpty() ? QVariant() : QVariant(sexo)}));
        LaudoDoador::EmitirCarEnvCarDoacao(2, &mJanela);
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString texto = impresso();
        for (const QString &parte : {saudacao, QStringLiteral("ANA PEREIRA"),
                                     QStringLiteral("Atenciosamente, Hemocentro de Curitiba Rua das Flores, 100 - "
                                                    "CEP 80010-000 - CURITIBA - PR Telefone: (41)-3333-4444")})
            QVERIFY2(texto.contains(parte), qPrintable(parte + " in " + texto));
        QVERIFY2(!texto.contains(QLatin1String("(Feminino)")) && !texto.contains(QLatin1String("(Masculino)")),
                 qPrintable(texto));
    }

    // The clean donation's card: each exam at its place, with its result,
    // under the name, phone and address of the blood bank that issued it,
    // its responsible physician named on the "Responsável" line.
    void carteiraListaOPainel()
    {
        QVERIFY(DocumentosDoador::ImprimeCarteira(2, true, &mJanela));
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const QString texto = impresso();
        for (const char *linha : {"CARTEIRA DE DOADOR DE SANGUE Hemocentro de Curitiba - Telefone: (41)-3333-4444 "
                                  "Rua das Flores, 100 - CEP 80010-000 - CURITIBA - PR",
                                  "HIV NEG", "HBsAg NEG", "Anti-HBc NEG", "Anti-HCV NEG", "Chagas NEG", "Sífilis NEG",
                                  "HTLV NEG", "Hb S NEG", "JULIA ALVES - CRM 12345/PR Responsável"})
            QVERIFY2(texto.contains(QString::fromUtf8(linha)), qPrintable(QString::fromUtf8(linha) + " in " + texto));
    }

    // The released red cells' label: the antibody screen under "PAI:".
    void etiquetaComPai()
    {
        ImprimeEtiquetaBolsa(true, 21, 2, false, false, &mJanela);
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(QFile::exists(mFrame->pdf));
        QString texto;
        TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), mFrame->pdf, QStringLiteral("-")},
                     &texto);
        bool pai = false;
        for (const QString &linha : texto.split(QLatin1Char('\n')))
            pai = pai || linha.simplified().startsWith(QLatin1String("PAI: NEG"));
        QVERIFY2(pai, qPrintable(texto));
    }

private:
    QString impresso() const
    {
        QString out;
        TestEnv::run(QStringLiteral("pdftotext"), {mFrame->pdf, QStringLiteral("-")}, &out);
        return out.simplified();
    }

    BaseDoacao mBase;
    std::unique_ptr<FrameDocumentos> mFrame;
    QWidget mJanela;
};

QTEST_MAIN(tst_ImpressosDoSite)
#include "tst_ImpressosDoSite.moc"
