#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "controls/frmListagem.h"
#include "donation/Triagem.h"
#include "donation/frmConWSCDI.h"
#include "donation/frmDoacao.h"
#include "donation/frmTriagem.h"
#include "platform/IniFile.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TravaSemEspera.h"
#include "session/IniKeys.h"
#include "session/Permissao.h"
#include "tests/donation/BaseDoacao.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/FakeShtServer.h"
#include "tests/support/OutraEstacao.h"
#include "tests/support/PontoDoRegistro.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

using TestEnv::FakeShtServer;

namespace {

const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    "INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (1, 'PROFESSOR')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (5, 'ENTREVISTADORA', 'Ativo')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (6, 'OUTRA', 'Ativo')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (60, 'Anemia', '12', 'Temporário', 'Triagem')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (61, 'Hepatite', '30', 'Definitivo', 'Triagem')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (62, 'Gripe', '02', 'Temporário', 'Triagem')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (63, 'Do sistema', '40', 'Definitivo', 'Sistema')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (64, 'Inapto SHT', '5', 'Temporário', 'Triagem')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (65, 'Peso baixo', '6', 'Temporário', 'Triagem')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (66, 'Pulso', '9', 'Temporário', 'Triagem')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (67, 'Pressao', '98', 'Temporário', 'Triagem')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (68, 'Febre', '101', 'Temporário', 'Triagem')",
    "UPDATE OR INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES ('CDI', '=', 'Inap', 64) MATCHING (VARIAVEL)",
    "UPDATE OR INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES ('PESO', '<', '50', 65) MATCHING (VARIAVEL)",
    "UPDATE OR INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES ('PULSO_MINIMO', '<', '50', 66) MATCHING (VARIAVEL)",
    "UPDATE OR INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES ('PULSO_MAXIMO', '>', '100', 66) MATCHING (VARIAVEL)",
    "UPDATE OR INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES ('PRESSAO_DIASTOLICA_MIN', '<', '60', 67) MATCHING (VARIAVEL)",
    "UPDATE OR INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES ('PRESSAO_DIASTOLICA_MAX', '>', '90', 67) MATCHING (VARIAVEL)",
    "UPDATE OR INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES ('PRESSAO_SISTOLICA_MIN', '<', '90', 67) MATCHING (VARIAVEL)",
    "UPDATE OR INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES ('PRESSAO_SISTOLICA_MAX', '>', '180', 67) MATCHING (VARIAVEL)",
    "UPDATE OR INSERT INTO RESTRICAO (VARIAVEL, CONDICAO, VALOR, CAUSA_REJEICAO) VALUES ('TEMPERATURA', '>', '37.5', 68) MATCHING (VARIAVEL)",
    "INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (1, 1, 'Saude geral', 'Ativo')",
    "INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (2, 2, 'Riscos', 'Ativo')",
    "INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (3, 3, 'Antigo', 'Inativo')",
    "INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, RESPOSTA_REJEICAO, CAUSA_REJEICAO, "
    "SITUACAO) VALUES (1, 1, 1, '  Esteve gripado?  ', 'Sim', 62, 'Ativo')",
    "INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, RESPOSTA_REJEICAO, CAUSA_REJEICAO, "
    "SITUACAO) VALUES (2, 1, 2, '" + QString(130, QLatin1Char('x')) + "', 'Sim', NULL, 'Ativo')",
    "INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, RESPOSTA_REJEICAO, CAUSA_REJEICAO, "
    "SITUACAO) VALUES (3, 2, 1, 'Teve hepatite?', 'Sim', 61, 'Ativo')",
    "INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, RESPOSTA_REJEICAO, CAUSA_REJEICAO, "
    "SITUACAO) VALUES (4, 2, 2, 'Retirada', 'Sim', 61, 'Inativo')",
    "INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, RESPOSTA_REJEICAO, CAUSA_REJEICAO, "
    "SITUACAO) VALUES (5, 3, 1, 'De grupo inativo', 'Sim', 61, 'Ativo')",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, NACIONALIDADE, "
    "MAE) VALUES (1, 'MARIA TESTE', '1980-03-05', 'Feminino', 3, 3, 1, 1, '1 - Brasileira', 'ANA')",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, NACIONALIDADE, "
    "BLOQUEADO) VALUES (2, 'JOSE BLOQUEADO', '1970-01-01', 'Masculino', 3, 3, 1, 1, '1 - Brasileira', 1)",
    "INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, PAIS, NACIONALIDADE) "
    "VALUES (3, 'PEDRO HISTORICO', '1975-01-01', 'Masculino', 3, 3, 1, 1, '1 - Brasileira')",
    "ALTER SEQUENCE DOACAO_CODIGO_GEN RESTART WITH 1000",
    "ALTER SEQUENCE DOADOR_CODIGO_GEN RESTART WITH 1000",
};

/** The grid rows of the questionnaire: row of each question. */
constexpr int LinhaGripe = 2;
constexpr int LinhaLonga = 3;
constexpr int LinhaHepatite = 5;

} // namespace

/** The screening window on fresh databases and a local state system. */
class tst_frmTriagem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        const QString ini = mBase.pasta() + QStringLiteral("/Zelbo.ini");
        for (const QString &sufixo : {IniKeys::Prod, IniKeys::Test}) {
            IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtClientId + sufixo, QStringLiteral("id"));
            IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtClientSecret + sufixo, QStringLiteral("segredo"));
            IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtAuthBase + sufixo, mSht.baseUrl());
            IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtApiBase + sufixo, mSht.baseUrl());
        }
        IniFile::setValue(ini, IniKeys::SHT, IniKeys::CodigoBancoSHT, QStringLiteral("42"));
        IniFile::setValue(ini, IniKeys::SHT, IniKeys::ShtTimeout, QStringLiteral("5"));
        gModo = QStringLiteral("Prod");
        gFuncionario = 5;
        direitos(QStringLiteral("IACP"));
    }
    void cleanupTestCase()
    {
        frmTriagem::exibeModal = [](QDialog &d) { d.exec(); };
        gPermissao.reset();
        mBase.fecha();
    }
    void init()
    {
        mBase.captura();
        mSht.reset();
        mSht.script("/centralautenticacao/api/v1/token/jwt", FakeShtServer::json(R"({"access_token":"T"})"));
        mSht.script("/sesa/shtnovo/doacao/v2/dados", FakeShtServer::json(R"({"codDoador":"D1","codDoacao":7})"));
        frmTriagem::exibeModal = [](QDialog &) {};
    }

    // --- loading

    void novoListaAguardandoEntrevista()
    {
        const int aguardando = doacao(QStringLiteral("Aguardando Entrevista"));
        doacao(QStringLiteral("Aguardando Hematócrito"));
        QList<int> listados;
        frmTriagem::exibeModal = [&](QDialog &d) {
            auto *lista = qobject_cast<frmListagem *>(&d);
            QVERIFY(lista);
            QCOMPARE(lista->windowTitle(), QStringLiteral("Lista de doadores aguardando a triagem"));
            lista->Atualiza();
            for (int r = 1; r <= lista->grdLista1->rows(); ++r)
                listados << lista->grdLista1->RowBookmark(r).toInt();
            lista->xCodigo = aguardando;
        };
        frmTriagem w;
        w.aoAtivar();
        QVERIFY(listados.contains(aguardando));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE FASE <> 'Aguardando Entrevista' AND "
                                            "CODIGO IN (%1)").arg(junta(listados))).toInt(), 0);
        QCOMPARE(w.Codigo(), aguardando);
        QCOMPARE(w.CodigoFK(), 1);
        QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("MARIA TESTE"));
        QCOMPARE(w.labFase->text(), QStringLiteral("Aguardando Entrevista"));
        QVERIFY(w.cmdAutoExclusao->isHidden());

        // Nothing picked: later activations do not list again.
        int vezes = 0;
        frmTriagem::exibeModal = [&](QDialog &) { ++vezes; };
        frmTriagem vazio;
        vazio.aoAtivar();
        vazio.aoAtivar();
        QCOMPARE(vezes, 1);
    }

    // The donor's registration number is shown as number "." year.
    void registroDoDoador()
    {
        QVERIFY(mBase.executa({"UPDATE DOADOR SET CODIGO_NR=301, CODIGO_ANO=26 WHERE CODIGO=1"}));
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        QVERIFY(mBase.executa({"UPDATE DOADOR SET CODIGO_NR=NULL, CODIGO_ANO=NULL WHERE CODIGO=1"}));
        QCOMPARE(w.txtCodigoNr->text(), QStringLiteral("301"));
        QCOMPARE(w.txtCodigoAno->text(), QStringLiteral("26"));
        const QString falta = TestEnv::registroSemPonto(&w, w.txtCodigoNr, w.txtCodigoAno);
        QVERIFY2(falta.isEmpty(), qPrintable(falta));
    }

    // The blood pressure box shows its form before anything is typed.
    void formaDaPressao()
    {
        frmTriagem w;
        QCOMPARE(w.txtCampo[5]->placeholderText(), QStringLiteral("120/80"));
    }

    void questionarioNaGrade()
    {
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        QVERIFY(mBase.executa({QStringLiteral("INSERT INTO QUESTIONARIO_DOACAO (DOACAO, QUESTIONARIO, RESPOSTA, "
                                              "ESPECIFICACAO) VALUES (%1, 3, 'Sim', 'em 2010')").arg(codigo)}));
        frmTriagem w;
        w.CarregaDados(codigo);
        axgrid *g = w.axgQuestoes;
        QCOMPARE(g->rows(), 5);
        QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("Questões"));
        const QStringList col1 = {"Saude geral", "Esteve gripado?", QString(130, QLatin1Char('x')), "Riscos",
                                  "Teve hepatite?"};
        for (int r = 1; r <= 5; ++r)
            QCOMPARE(g->TextMatrix(r, 1), col1.at(r - 1));
        QCOMPARE(g->TextMatrix(1, 2), QString());
        QCOMPARE(g->CellBackColor(3, 4), qint32(0xFFFF00));
        QVERIFY(g->CellFontBold(1, 1));
        QCOMPARE(g->TextMatrix(LinhaGripe, 2), QStringLiteral("Não"));
        QCOMPARE(g->TextMatrix(LinhaHepatite, 2), QStringLiteral("Sim"));
        QCOMPARE(g->TextMatrix(LinhaHepatite, 3), QStringLiteral("em 2010"));
        QCOMPARE(g->RowHeight(LinhaGripe), 15);
        QCOMPARE(g->RowHeight(LinhaLonga), 30);
        QVERIFY(!g->ColAllowEdit(1));
        QVERIFY(g->ColAllowEdit(2));
    }

    void destaqueDaLinha()
    {
        frmTriagem w;
        w.CarregaDados(doacao(QStringLiteral("Aguardando Entrevista")));
        axgrid *g = w.axgQuestoes;
        auto cor = [g](int r) { return g->CellBackColor(2, r); };
        g->setRow(LinhaGripe);
        QVERIFY(QMetaObject::invokeMethod(&w, "axgQuestoes_Click"));
        QCOMPARE(cor(LinhaGripe), qint32(0xFFFF00));
        QVERIFY(cor(LinhaLonga) != qint32(0xFFFF00));
        g->setRow(1);
        QVERIFY(QMetaObject::invokeMethod(&w, "axgQuestoes_Click"));
        QCOMPARE(cor(LinhaGripe), qint32(0xFFFFFF));
        QCOMPARE(cor(1), qint32(0xFFFF00));
        g->setRow(LinhaLonga);
        QVERIFY(QMetaObject::invokeMethod(&w, "axgQuestoes_Click"));
        QCOMPARE(cor(1), qint32(0xFFFFFF));
        QCOMPARE(cor(LinhaLonga), qint32(0xFFFF00));
    }

    void entrevistador_data()
    {
        QTest::addColumn<QString>("fase");
        QTest::addColumn<QVariant>("gravado");
        QTest::addColumn<int>("esperado");
        QTest::newRow("interview: current user") << "Aguardando Entrevista" << QVariant(6) << 5;
        QTest::newRow("later: kept") << "Aguardando Hematócrito" << QVariant(6) << 6;
        QTest::newRow("later, none: current user") << "Aguardando Hematócrito" << QVariant() << 5;
    }
    void entrevistador()
    {
        QFETCH(QString, fase);
        QFETCH(QVariant, gravado);
        QFETCH(int, esperado);
        const int codigo = doacao(fase);
        QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET ENTREVISTADOR=? WHERE CODIGO=?"),
                                    {gravado, codigo}));
        frmTriagem w;
        w.CarregaDados(codigo);
        QCOMPARE(w.dcbCampo[8]->BoundText().toInt(), esperado);
        QVERIFY(!w.dcbCampo[8]->isEnabled());
    }

    void outrasDoacoes()
    {
        const int atual = doacao(QStringLiteral("Aguardando Entrevista"), 3);
        frmTriagem w;
        w.CarregaDados(atual);
        QVERIFY(!w.axgDoacoes->DAOMode());
        QCOMPARE(w.axgDoacoes->Cols(), 5);
        const int primeira = doacao(QStringLiteral("Encerrada"), 3);
        QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET ENTREVISTADOR=6, CONCLUSAO_TRIAGEM='Não', "
                                                   "CAUSA_REJEICAO=60, COMPANHEIRO='ANTIGO' WHERE CODIGO=?"),
                                    {primeira}));
        w.CarregaDados(atual);
        QVERIFY(w.axgDoacoes->DAOMode());
        const RecordsetPtr rs = w.axgDoacoes->Recordset();
        QCOMPARE(rs->RecordCount(), 1);
        rs->MoveFirst();
        QCOMPARE(rs->value(QStringLiteral("Companheiro")).toString(), QStringLiteral("ANTIGO"));
        QCOMPARE(rs->value(QStringLiteral("Conclusão da entrevista")).toString(), QStringLiteral("Aceito: Não - Anemia"));
        QCOMPARE(rs->value(QStringLiteral("Entrevistador(a)")).toString(), QStringLiteral("OUTRA"));
    }

    // An interview saved by a user without an employee code keeps no
    // interviewer: it still shows among the donor's earlier interviews.
    void entrevistaSemEntrevistador()
    {
        const int primeira = doacao(QStringLiteral("Aguardando Entrevista"), 3);
        gFuncionario = 0;
        const auto volta = qScopeGuard([] { gFuncionario = 5; });
        {
            frmTriagem w;
            w.CarregaDados(primeira);
            preenche(w, QStringLiteral("Sim"), QStringLiteral("60"), QStringLiteral("120/80"));
            w.txtCampo[19]->setText(QStringLiteral("SEM CODIGO"));
            w.Salvar();
            QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        }
        QVERIFY(valorDoacao(primeira, "ENTREVISTADOR").isNull());
        QCOMPARE(valorDoacao(primeira, "FASE").toString(), QStringLiteral("Aguardando Hematócrito"));
        const int atual = doacao(QStringLiteral("Aguardando Entrevista"), 3);
        frmTriagem w;
        w.CarregaDados(atual);
        QVERIFY(w.axgDoacoes->DAOMode());
        const RecordsetPtr rs = w.axgDoacoes->Recordset();
        bool achada = false;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            if (rs->value(QStringLiteral("Companheiro")).toString() != QLatin1String("SEM CODIGO"))
                continue;
            achada = true;
            QCOMPARE(rs->value(QStringLiteral("Entrevistador(a)")).toString(), QString());
        }
        QVERIFY(achada);
    }

    void menuPorDireitos_data()
    {
        QTest::addColumn<QString>("letras");
        QTest::addColumn<QString>("fase");
        QTest::addColumn<int>("causa");
        QTest::addColumn<QString>("ligados");
        QTest::newRow("all rights") << "IACP" << "Aguardando Entrevista" << 0 << "Novo Abrir Salvar";
        QTest::newRow("consult only") << "C" << "Aguardando Entrevista" << 0 << "Abrir";
        QTest::newRow("closed by screening") << "IACP" << "Encerrada" << 60 << "Novo Abrir Salvar";
        QTest::newRow("closed by the system") << "IACP" << "Encerrada" << 63 << "Novo Abrir";
    }
    void menuPorDireitos()
    {
        QFETCH(QString, letras);
        QFETCH(QString, fase);
        QFETCH(int, causa);
        QFETCH(QString, ligados);
        const int codigo = doacao(fase);
        QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=? WHERE CODIGO=?"), {causa, codigo}));
        FakeFrame frame;
        direitos(letras);
        frmTriagem w;
        w.CarregaDados(codigo);
        direitos(QStringLiteral("IACP"));
        QStringList on;
        for (const char *c : {"Novo", "Abrir", "Salvar", "Excluir", "Imprimir"}) {
            const QString nome = QLatin1String(c);
            if (frame.Item(QStringLiteral("mnuArq") + nome)->isEnabled())
                on << nome;
            QCOMPARE(frame.Botao(QStringLiteral("bot") + nome)->isEnabled(),
                     frame.Item(QStringLiteral("mnuArq") + nome)->isEnabled());
        }
        QCOMPARE(on.join(QLatin1Char(' ')), ligados);
        QVERIFY(!frame.Item(QStringLiteral("mnuArqVisImpressao"))->isEnabled());
        QVERIFY(frame.Item(QStringLiteral("mnuArqHistorico"))->isEnabled());
    }

    void consultaCDI_data()
    {
        QTest::addColumn<QString>("avaliacao");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("veredito");
        QTest::addColumn<int>("causa");
        QTest::newRow("fit") << "Apto" << "Apto" << "Sim" << 0;
        QTest::newRow("deferred") << "Inapto" << "Inapto - 10/01/2024 - HEMO X" << "Não" << 64;
    }
    void consultaCDI()
    {
        QFETCH(QString, avaliacao);
        QFETCH(QString, rotulo);
        QFETCH(QString, veredito);
        QFETCH(int, causa);
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        frmTriagem::exibeModal = [&](QDialog &d) {
            auto *c = qobject_cast<frmConWSCDI *>(&d);
            QVERIFY(c);
            QCOMPARE(c->txtNome->text(), QStringLiteral("MARIA"));
            QCOMPARE(c->cboSexo->currentText(), QStringLiteral("Feminino"));
            c->cboAvaliacao->setCurrentText(avaliacao);
            if (avaliacao == QLatin1String("Inapto")) {
                c->txtData->setText(QStringLiteral("10/01/2024"));
                c->txtBanco->setText(QStringLiteral("HEMO X"));
            }
            c->cmdConfirmar->click();
        };
        w.ConsultarCDI();
        QCOMPARE(w.lblCDI->text(), rotulo);
        QCOMPARE(w.dcbConclusao->currentText(), veredito);
        QCOMPARE(w.dcbCausaRejeicao->BoundText().toInt(), causa);
    }

    void bloqueadoEntraUmaVez()
    {
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"), 2);
        frmTriagem w;
        w.CarregaDados(codigo);
        w.CarregaDados(codigo);
        QCOMPARE(mBase.textos(), QStringList(2, QStringLiteral("Doador BLOQUEADO para doações!")));
        QCOMPARE(w.txtObservacao->toPlainText().count(QStringLiteral("Doador BLOQUEADO para doações.")), 1);
    }

    // A new donor saved at reception with any year: the screening asks "1a
    // Vez" where reception could not tell (another year, or an empty text
    // already stored), and the interview is saved with the answer chosen.
    void primeiraVezDaRecepcao_data()
    {
        QTest::addColumn<QString>("ano");
        QTest::addColumn<bool>("vazioGuardado");
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<QString>("guardado");
        const int ano = QDate::currentDate().year();
        const QString passado = QString::number(ano - 1);
        QTest::newRow("last year typed whole") << passado << false << true << "Não";
        QTest::newRow("last year's two digits") << passado.right(2) << false << true << "Não";
        QTest::newRow("an old year") << "3" << false << true << "Não";
        QTest::newRow("this year") << QString::number(ano) << false << false << "Sim";
        QTest::newRow("no year") << "" << false << false << "Sim";
        QTest::newRow("empty text stored") << passado << true << true << "Não";
    }
    void primeiraVezDaRecepcao()
    {
        QFETCH(QString, ano);
        QFETCH(bool, vazioGuardado);
        QFETCH(bool, pergunta);
        QFETCH(QString, guardado);
        static int documento = 7100;
        gPermissao->Add(QStringLiteral("Doação"), true, true, true, true, true, frmDoacao::Chave);
        frmDoacao::exibeModal = [](QDialog &) {};
        const auto volta = qScopeGuard([this] {
            frmDoacao::exibeModal = [](QDialog &d) { d.exec(); };
            direitos(QStringLiteral("IACP"));
        });
        int codigo = 0;
        {
            frmDoacao recepcao;
            const QString numero = QString::number(++documento);
            EstradaJanelas::preencheDoador(recepcao, QStringLiteral("DOADOR ") + numero, numero);
            recepcao.txtCodigoAno->setText(ano);
            recepcao.Salvar();
            QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
            codigo = recepcao.Codigo();
        }
        QVERIFY(codigo > 0);
        if (vazioGuardado)
            QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET PRIMEIRA_VEZ='' WHERE CODIGO=?"), {codigo}));
        frmTriagem w;
        w.CarregaDados(codigo);
        QCOMPARE(w.dcbPrimeiraVez->isEnabled(), pergunta);
        if (pergunta) {
            QCOMPARE(w.dcbPrimeiraVez->currentText(), QString());
            w.dcbPrimeiraVez->setBoundText(guardado);
        } else {
            QCOMPARE(w.dcbPrimeiraVez->currentText(), guardado);
        }
        preenche(w, QStringLiteral("Sim"), QStringLiteral("60"), QStringLiteral("120/80"));
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Aguardando Hematócrito"));
        QCOMPARE(valorDoacao(codigo, "PRIMEIRA_VEZ").toString(), guardado);
    }

    // --- checks and verdict

    void validaDados_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("all good") << "" << "" << "";
        QTest::newRow("document type") << "tipoDocumento" << "" << "Tipo do Documento não pode ser vazio!";
        QTest::newRow("document") << "documento" << "" << "Documento não pode ser vazio!";
        QTest::newRow("birth date") << "nascimento" << "31/02/1980" << "Data de nascimento inválida!";
        QTest::newRow("profession") << "profissao" << "0" << "Profissão não escolhida!";
        QTest::newRow("city") << "cidade" << "0" << "Cidade não escolhida!";
        QTest::newRow("category") << "categoria" << "" << "A Categoria está incorreta!";
        QTest::newRow("no verdict") << "conclusao" << "" << "A conclusão da entrevista não pode ser vazia!";
        QTest::newRow("bag") << "bolsa" << "" << "O Tipo de Bolsa está incorreto!";
        QTest::newRow("weight") << "peso" << "abc" << "O Peso está incorreto!";
        QTest::newRow("height") << "altura" << "0" << "A Altura está incorreta!";
        QTest::newRow("temperature") << "temperatura" << "" << "A Temperatura está incorreta!";
        QTest::newRow("pulse") << "pulso" << "" << "A Frequência Cardíaca está incorreta!";
        QTest::newRow("pressure without slash") << "pressao" << "120" << "A Pressão Arterial está incorreta!";
        QTest::newRow("cause with Sim") << "causa" << "60" << "A conclusão da entrevista está inconsistente!";
        QTest::newRow("apheresis bag") << "categoria" << "AF - Aferese"
                                       << "Tipo de bolsa incompatível com Tipo de Doação";
        QTest::newRow("days") << "dias" << "0" << "O número de dias de Impedimento está incorreto!";
        QTest::newRow("first time") << "primeiraVez" << "" << "1a Vez não pode ser vazio!";
        QTest::newRow("Não needs no vital signs") << "naoSemSinais" << "" << "";
    }
    void validaDados()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, mensagem);
        Triagem::Campos c;
        c.tipoDocumento = QStringLiteral("1 - RG");
        c.documento = QStringLiteral("123");
        c.nascimento = QStringLiteral("05/03/1980");
        c.profissao = 1;
        c.cidade = 3;
        c.categoria = QStringLiteral("VO - Voluntário");
        c.conclusao = QStringLiteral("Sim");
        c.bolsa = QStringLiteral("Simples");
        c.peso = QStringLiteral("70,5");
        c.altura = QStringLiteral("1.70");
        c.temperatura = QStringLiteral("36.5");
        c.pulso = QStringLiteral("70");
        c.pressao = QStringLiteral("120/80");
        c.primeiraVez = QStringLiteral("Sim");
        const QHash<QString, std::function<void()>> muda = {
            {"tipoDocumento", [&] { c.tipoDocumento = valor; }}, {"documento", [&] { c.documento = valor; }},
            {"nascimento", [&] { c.nascimento = valor; }},       {"profissao", [&] { c.profissao = valor.toInt(); }},
            {"cidade", [&] { c.cidade = valor.toInt(); }},       {"categoria", [&] { c.categoria = valor; }},
            {"conclusao", [&] { c.conclusao = valor; }},         {"bolsa", [&] { c.bolsa = valor; }},
            {"peso", [&] { c.peso = valor; }},                   {"altura", [&] { c.altura = valor; }},
            {"temperatura", [&] { c.temperatura = valor; }},     {"pulso", [&] { c.pulso = valor; }},
            {"pressao", [&] { c.pressao = valor; }},             {"causa", [&] { c.causa = valor.toInt(); }},
            {"dias", [&] { c.pedeDias = true; c.dias = valor; }},
            {"primeiraVez", [&] { c.primeiraVez = valor; }},
            {"naoSemSinais", [&] {
                 c.conclusao = QStringLiteral("Não");
                 c.bolsa = c.peso = c.pressao = QString();
                 c.causa = 60;
             }},
        };
        if (muda.contains(campo))
            muda.value(campo)();
        QCOMPARE(Triagem::ValidaDados(c), mensagem);
    }

    void veredito_data()
    {
        QTest::addColumn<QString>("fase");
        QTest::addColumn<QString>("conclusao");
        QTest::addColumn<QString>("peso");
        QTest::addColumn<QString>("pressao");
        QTest::addColumn<QString>("cdi");
        QTest::addColumn<int>("causaManual");
        QTest::addColumn<QString>("gripe");
        QTest::addColumn<QString>("hepatite");
        QTest::addColumn<bool>("semRegraTemperatura");
        QTest::addColumn<QString>("veredito");
        QTest::addColumn<int>("causa");
        QTest::addColumn<QString>("faseFinal");

        const QString ae = QStringLiteral("Aguardando Entrevista");
        const QString ah = QStringLiteral("Aguardando Hematócrito");
        QTest::newRow("fit at the interview") << ae << "Sim" << "70" << "120/80" << "Apto" << 0 << "Não" << "Não"
                                              << false << "Sim" << 0 << ah;
        QTest::newRow("CDI rejects") << ae << "Sim" << "70" << "120/80" << "Inapto - 01/01/2024 - X" << 0 << "Não"
                                     << "Não" << false << "Não" << 64 << "Encerrada";
        QTest::newRow("weight checked at the interview") << ae << "Sim" << "45" << "120/80" << "Apto" << 0 << "Não"
                                                         << "Não" << false << "Não" << 65 << "Encerrada";
        QTest::newRow("pressure checked") << ah << "Sim" << "70" << "200/80" << "Apto" << 0 << "Não" << "Não"
                                          << false << "Não" << 67 << "Encerrada";
        QTest::newRow("fit at the haematocrit keeps its phase") << ah << "Sim" << "70" << "120/80" << "Apto" << 0
                                                                << "Não" << "Não" << false << "Sim" << 0 << ah;
        QTest::newRow("hand-picked cause skips the rules") << ae << "Não" << "" << "" << "Inapto" << 60 << "Sim"
                                                           << "Não" << false << "Não" << 60 << "Encerrada";
        QTest::newRow("temporary answer") << ae << "Sim" << "70" << "120/80" << "Apto" << 0 << "Sim" << "Não"
                                          << false << "Não" << 62 << "Encerrada";
        QTest::newRow("definitive answer wins") << ae << "Sim" << "70" << "120/80" << "Apto" << 0 << "Sim" << "Sim"
                                                << false << "Não" << 61 << "Encerrada";
        QTest::newRow("refusal without cause") << ae << "Não" << "" << "" << "Apto" << 0 << "Não" << "Não"
                                               << false << "Não" << 0 << "Encerrada";
        QTest::newRow("missing rule stops the save") << ae << "Sim" << "70" << "120/80" << "Apto" << 0 << "Não"
                                                     << "Não" << true << "Sim" << 0 << ae;
    }
    void veredito()
    {
        QFETCH(QString, fase);
        QFETCH(QString, conclusao);
        QFETCH(QString, peso);
        QFETCH(QString, pressao);
        QFETCH(QString, cdi);
        QFETCH(int, causaManual);
        QFETCH(QString, gripe);
        QFETCH(QString, hepatite);
        QFETCH(bool, semRegraTemperatura);
        QFETCH(QString, veredito);
        QFETCH(int, causa);
        QFETCH(QString, faseFinal);

        const int codigo = doacao(fase);
        QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET CONSULTA_CDI=? WHERE CODIGO=?"), {cdi, codigo}));
        if (semRegraTemperatura)
            QVERIFY(mBase.executa({"UPDATE RESTRICAO SET VARIAVEL='X_TEMPERATURA' WHERE VARIAVEL='TEMPERATURA'"}));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, conclusao, peso, pressao);
        if (causaManual) {
            w.dcbCausaRejeicao->setBoundText(causaManual);
            w.txtCampo[6]->setText(QStringLiteral("30"));
        }
        w.axgQuestoes->setTextMatrix(LinhaGripe, 2, gripe);
        w.axgQuestoes->setTextMatrix(LinhaHepatite, 2, hepatite);
        mBase.captura({QMessageBox::Yes});
        w.Salvar();
        if (semRegraTemperatura)
            QVERIFY(mBase.executa({"UPDATE RESTRICAO SET VARIAVEL='TEMPERATURA' WHERE VARIAVEL='X_TEMPERATURA'"}));

        QCOMPARE(w.dcbConclusao->currentText(), veredito);
        QCOMPARE(w.dcbCausaRejeicao->BoundText().toInt(), causa);
        QCOMPARE(mBase.valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {codigo}).toString(), faseFinal);
        if (faseFinal != fase)
            QCOMPARE(mBase.valor(QStringLiteral("SELECT CAUSA_REJEICAO FROM DOACAO WHERE CODIGO=?"), {codigo}).toInt(),
                     causa);
        const bool perguntou = !mBase.caixas.isEmpty() && mBase.caixas.first().icone == QMessageBox::Question;
        QCOMPARE(perguntou, causa > 0);
    }

    // A refusal the user does not confirm writes nothing.
    void recusaNaoConfirmada()
    {
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, QStringLiteral("Sim"), QStringLiteral("45"), QStringLiteral("120/80"));
        mBase.captura({QMessageBox::No});
        w.Salvar();
        QCOMPARE(w.dcbConclusao->currentText(), QStringLiteral("Não"));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {codigo}).toString(),
                 QStringLiteral("Aguardando Entrevista"));
        QCOMPARE(mSht.requests().size(), 0);
    }

    // --- save

    void salvaAceite()
    {
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, QStringLiteral("Sim"), QStringLiteral("60"), QStringLiteral("120/80"));
        w.axgQuestoes->setTextMatrix(LinhaLonga, 2, QStringLiteral("Sim"));
        w.axgQuestoes->setTextMatrix(LinhaGripe, 3, QStringLiteral("detalhe ' com apóstrofo"));
        w.txtCampo[0]->setText(QStringLiteral("MARIA NOVA"));
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Aguardando Hematócrito"));
        QCOMPARE(valorDoacao(codigo, "IDADE").toInt(), idadeEsperada());
        QCOMPARE(valorDoacao(codigo, "COLETA_VOLUME").toDouble(), 450.0);
        QCOMPARE(valorDoacao(codigo, "COLETA_PESO").toDouble(), 472.5);
        QCOMPARE(valorDoacao(codigo, "ENTREVISTADOR").toInt(), 5);
        QVERIFY(valorDoacao(codigo, "TIPAGEM_NR").isNull());
        QCOMPARE(mBase.valor(QStringLiteral("SELECT NOME FROM DOADOR WHERE CODIGO=1")).toString(),
                 QStringLiteral("MARIA NOVA"));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=? AND HISTORICO=3"),
                             {codigo}).toInt(), 1);
        QCOMPARE(respostas(codigo), QStringLiteral("1:Não:detalhe ' com apóstrofo|2:Sim:"));
        QCOMPARE(mSht.requests().size(), 0);

        // An answer set back to "Não" without detail updates its row.
        w.axgQuestoes->setTextMatrix(LinhaLonga, 2, QStringLiteral("Não"));
        w.Salvar();
        QCOMPARE(respostas(codigo), QStringLiteral("1:Não:detalhe ' com apóstrofo|2:Não:"));
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Aguardando Hematócrito"));
        mBase.executa({"UPDATE DOADOR SET NOME='MARIA TESTE' WHERE CODIGO=1"});
    }

    // A question whose rejecting answer is "Não" keeps that answer in the
    // record, left unanswered or not, whether it turned the donor away or
    // (without a cause) only flagged him.
    void respostaDeRejeicaoNao_data()
    {
        QTest::addColumn<QVariant>("causa");
        QTest::addColumn<QString>("fase");
        QTest::newRow("sem causa") << QVariant() << QStringLiteral("Aguardando Hematócrito");
        QTest::newRow("com causa") << QVariant(62) << QStringLiteral("Encerrada");
    }
    void respostaDeRejeicaoNao()
    {
        QFETCH(QVariant, causa);
        QFETCH(QString, fase);
        QVERIFY(mBase.db()->Execute(
            QStringLiteral("UPDATE QUESTIONARIO SET RESPOSTA_REJEICAO='Não', CAUSA_REJEICAO=? WHERE CODIGO=2"), {causa}));
        const auto volta = qScopeGuard([this] {
            mBase.executa({"UPDATE QUESTIONARIO SET RESPOSTA_REJEICAO='Sim', CAUSA_REJEICAO=NULL WHERE CODIGO=2"});
        });
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, QStringLiteral("Sim"), QStringLiteral("60"), QStringLiteral("120/80"));
        QCOMPARE(w.axgQuestoes->TextMatrix(LinhaLonga, 2), QStringLiteral("Não"));
        mBase.captura({QMessageBox::Yes});
        w.Salvar();
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), fase);
        QCOMPARE(respostas(codigo), QStringLiteral("2:Não:"));
    }

    // The interview, its answers and its history entry are stored together
    // or not at all: a save the database refuses any of them leaves the
    // donation as it was, and the typing stays for the next save.
    void recusaDesfazTudo_data()
    {
        QTest::addColumn<QString>("gatilho");
        QTest::addColumn<QString>("detalhe");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("resposta") << QStringLiteral("CREATE TRIGGER RECUSA_TESTE FOR QUESTIONARIO_DOACAO BEFORE INSERT "
                                                    "POSITION 5 AS BEGIN IF (NEW.ESPECIFICACAO = 'FALHA') THEN "
                                                    "EXCEPTION RECUSA_TESTE; END")
                                  << QStringLiteral("FALHA") << QStringLiteral("Não foi possível registrar questionário");
        QTest::newRow("histórico") << QStringLiteral("CREATE TRIGGER RECUSA_TESTE FOR HISTORICO_DOACAO BEFORE INSERT "
                                                     "POSITION 5 AS BEGIN IF (NEW.HISTORICO = 3) THEN "
                                                     "EXCEPTION RECUSA_TESTE; END")
                                   << QString() << QStringLiteral("Não foi possível registrar o histórico!");
    }

    void recusaDesfazTudo()
    {
        QFETCH(QString, gatilho);
        QFETCH(QString, detalhe);
        QFETCH(QString, aviso);
        QVERIFY(mBase.executa({QStringLiteral("CREATE EXCEPTION RECUSA_TESTE 'Recusado pelo teste'"), gatilho}));
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, QStringLiteral("Sim"), QStringLiteral("60"), QStringLiteral("120/80"));
        w.txtCampo[0]->setText(QStringLiteral("NOME PERDIDO"));
        if (!detalhe.isEmpty())
            w.axgQuestoes->setTextMatrix(LinhaLonga, 3, detalhe);
        w.Salvar();
        QCOMPARE(mBase.caixas.size(), 1);
        QVERIFY2(mBase.caixas.at(0).texto.contains(aviso), qPrintable(mBase.caixas.at(0).texto));
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Aguardando Entrevista"));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT NOME FROM DOADOR WHERE CODIGO=1")).toString(),
                 QStringLiteral("MARIA TESTE"));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=?"), {codigo}).toInt(), 0);
        QVERIFY(mBase.executa({"DROP TRIGGER RECUSA_TESTE", "DROP EXCEPTION RECUSA_TESTE"}));

        mBase.captura();
        if (!detalhe.isEmpty())
            w.axgQuestoes->setTextMatrix(LinhaLonga, 3, QStringLiteral("ok"));
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Aguardando Hematócrito"));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=? AND HISTORICO=3"),
                             {codigo}).toInt(), 1);
        mBase.executa({"UPDATE DOADOR SET NOME='MARIA TESTE' WHERE CODIGO=1"});
    }

    void recusaEnviadaUmaVez_data()
    {
        QTest::addColumn<QString>("bolsa");
        QTest::addColumn<bool>("jaEnviada");
        QTest::addColumn<int>("envios");
        QTest::newRow("sent") << "Simples" << false << 1;
        QTest::newRow("already sent") << "Simples" << true << 0;
        QTest::newRow("stem cell") << "Stem Cell" << false << 0;
    }
    void recusaEnviadaUmaVez()
    {
        QFETCH(QString, bolsa);
        QFETCH(bool, jaEnviada);
        QFETCH(int, envios);
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        if (jaEnviada)
            QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET DATA_BDDS=CURRENT_DATE WHERE CODIGO=?"), {codigo}));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, QStringLiteral("Não"), QString(), QString());
        w.dcbBolsa->setBoundText(bolsa);
        w.dcbCausaRejeicao->setBoundText(61);
        mBase.captura({QMessageBox::Yes});
        w.Salvar();
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Encerrada"));
        QCOMPARE(valorDoacao(codigo, "TIPAGEM_NR").toString(), QStringLiteral("9 - Doação não realizada"));
        QCOMPARE(contaEnvios(), envios);
        if (envios) {
            QCOMPARE(valorDoacao(codigo, "WS_CODDOACAO").toString(), QStringLiteral("7"));
            QCOMPARE(w.Label31->text(), QStringLiteral("7"));
            // Saved again (its cause allows it): not sent twice.
            mBase.captura({QMessageBox::Yes});
            w.Salvar();
            QCOMPARE(contaEnvios(), 1);
        }
    }

    // A batch run on another workstation holds the donation's claim: the
    // save sends nothing and says so; the run that holds it sends it. A
    // donation that workstation marked sent since it was loaded is not sent
    // again either.
    void recusaEmEnvioPorOutraEstacao_data()
    {
        QTest::addColumn<bool>("marcadaNaOutra");
        QTest::newRow("claimed by the other") << false;
        QTest::newRow("sent by the other since loaded") << true;
    }
    void recusaEmEnvioPorOutraEstacao()
    {
        QFETCH(bool, marcadaNaOutra);
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        DbConnection outra;
        QVERIFY(outra.open(mBase.db()->params()));
        TravaSemEspera trava;
        frmTriagem w;
        w.CarregaDados(codigo);
        if (marcadaNaOutra)
            QVERIFY(outra.Execute(QStringLiteral("UPDATE DOACAO SET DATA_BDDS=CURRENT_DATE WHERE CODIGO=?"), {codigo}));
        else
            QCOMPARE(trava.obtem(outra, QStringLiteral("DOACAO:") + QString::number(codigo)), TravaSemEspera::Obtida);
        preenche(w, QStringLiteral("Não"), QString(), QString());
        w.dcbBolsa->setBoundText(QStringLiteral("Simples"));
        w.dcbCausaRejeicao->setBoundText(61);
        mBase.captura({QMessageBox::Yes});
        w.Salvar();
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Encerrada"));
        QCOMPARE(contaEnvios(), 0);
        if (!marcadaNaOutra) {
            QVERIFY(valorDoacao(codigo, "DATA_BDDS").isNull());
            const QString caixas = mBase.textos().join(QLatin1Char('|'));
            QVERIFY2(caixas.contains(QStringLiteral("outra estação")), qPrintable(caixas));
        }
    }

    // A donor refused here never reaches a serology: the reception offers no
    // card and no card letter for that donation, and neither is printed.
    void recusadaSemCarteira()
    {
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        {
            frmTriagem w;
            w.CarregaDados(codigo);
            preenche(w, QStringLiteral("Não"), QString(), QString());
            w.dcbCausaRejeicao->setBoundText(61);
            mBase.captura({QMessageBox::Yes});
            w.Salvar();
        }
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Encerrada"));
        QCOMPARE(valorDoacao(codigo, "TIPO_SANGUINEO").toInt(), 99);

        FakeFrame frame;
        gPermissao->Add(QStringLiteral("Doação"), true, true, true, true, true, frmDoacao::Chave);
        frmDoacao recepcao;
        recepcao.AtualizaDados(codigo, -1, QString());
        QVERIFY(!frame.acao(QStringLiteral("mnuArqCarDoacao"))->isEnabled());
        QVERIFY(!frame.acao(QStringLiteral("botCarDoacao"))->isEnabled());
        QVERIFY(!frame.acao(QStringLiteral("mnuArqCarEnvCarDoacao"))->isEnabled());
        QVERIFY(!frame.acao(QStringLiteral("botCarEnvCarDoacao"))->isEnabled());
        mBase.captura();
        recepcao.EmitirCarteira();
        recepcao.EmitirCarEnvCarDoacao();
        QCOMPARE(mBase.textos(),
                 QStringList(2, QStringLiteral("A carteira de doação não está liberada para esta doação!")));
        QCOMPARE(mBase.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=? AND HISTORICO=12"),
                             {codigo})
                     .toInt(),
                 0);
        direitos(QStringLiteral("IACP"));
    }

    // The state system refuses: the donation stays unsent, the refusal is
    // kept under the module "Triagem", and the save itself stands.
    void recusaDoEstado()
    {
        mSht.reset();
        mSht.script("/centralautenticacao/api/v1/token/jwt", FakeShtServer::json(R"({"access_token":"T"})"));
        mSht.script("/sesa/shtnovo/doacao/v2/dados",
                    FakeShtServer::status(400, "Bad Request", R"({"mensagem":["Documento inválido"]})"));
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, QStringLiteral("Não"), QString(), QString());
        w.dcbCausaRejeicao->setBoundText(61);
        mBase.captura({QMessageBox::Yes});
        w.Salvar();
        QCOMPARE(contaEnvios(), 1);
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Encerrada"));
        QVERIFY(valorDoacao(codigo, "DATA_BDDS").isNull());
        const QString linha =
            mBase.valor(QStringLiteral("SELECT MENSAGEM FROM TEMP_SHT WHERE DOACAO=?"), {codigo}).toString();
        QVERIFY2(linha.startsWith(QStringLiteral("Triagem")), qPrintable(linha));
        QVERIFY2(linha.contains(QStringLiteral("Documento inválido")), qPrintable(linha));
    }

    void direitos_data()
    {
        QTest::addColumn<QString>("letras");
        QTest::addColumn<bool>("grava");
        QTest::newRow("with A") << "IACP" << true;
        QTest::newRow("without A") << "ICP" << false;
    }
    void direitos()
    {
        QFETCH(QString, letras);
        QFETCH(bool, grava);
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, QStringLiteral("Sim"), QStringLiteral("60"), QStringLiteral("120/80"));
        direitos(letras);
        w.Salvar();
        direitos(QStringLiteral("IACP"));
        QCOMPARE(valorDoacao(codigo, "FASE").toString() == QStringLiteral("Aguardando Hematócrito"), grava);
    }

    // Two workstations interview the same donor: the second save finds the
    // donation moved on and writes nothing.
    void duasEstacoes()
    {
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem a;
        frmTriagem b;
        a.CarregaDados(codigo);
        b.CarregaDados(codigo);
        preenche(a, QStringLiteral("Sim"), QStringLiteral("60"), QStringLiteral("120/80"));
        preenche(b, QStringLiteral("Não"), QString(), QString());
        b.dcbCausaRejeicao->setBoundText(61);
        a.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        mBase.captura({QMessageBox::Yes});
        b.Salvar();
        QVERIFY(mBase.textos().last().contains(QStringLiteral("alterada em outra estação")));
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Aguardando Hematócrito"));
        QCOMPARE(valorDoacao(codigo, "CAUSA_REJEICAO").toInt(), 0);
        QCOMPARE(contaEnvios(), 0);
    }

    // The window loaded, another workstation stored a value of the donor or
    // of the donation, then Salvar: a box the person changed too is refused
    // by name and nothing is written; one the person left alone keeps the
    // other's value.
    void gravaSobreAlterado_data()
    {
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("outra");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("caixa");
        const QString celular = QStringLiteral("SELECT FONE_CELULAR FROM DOADOR WHERE CODIGO=1");
        QTest::newRow("celular nas duas") << 9 << QStringLiteral("(84)-99999-0000")
                                          << QStringLiteral("UPDATE DOADOR SET FONE_CELULAR='(84)-99123-4567' WHERE CODIGO=1")
                                          << celular << QStringLiteral("(84)-99123-4567") << QStringLiteral("\"Celular\"");
        QTest::newRow("celular só na outra") << -1 << QString()
                                             << QStringLiteral("UPDATE DOADOR SET FONE_CELULAR='(84)-99123-4567' WHERE CODIGO=1")
                                             << celular << QStringLiteral("(84)-99123-4567") << QString();
        QTest::newRow("nome nas duas") << 0 << QStringLiteral("MARIA DA JANELA")
                                       << QStringLiteral("UPDATE DOADOR SET NOME='MARIA DA OUTRA' WHERE CODIGO=1")
                                       << QStringLiteral("SELECT NOME FROM DOADOR WHERE CODIGO=1")
                                       << QStringLiteral("MARIA DA OUTRA") << QStringLiteral("\"Nome\"");
        QTest::newRow("peso nas duas") << 1 << QStringLiteral("61")
                                       << QStringLiteral("UPDATE DOACAO SET PESO=72 WHERE CODIGO={d}")
                                       << QStringLiteral("SELECT PESO FROM DOACAO WHERE CODIGO={d}")
                                       << QStringLiteral("72") << QStringLiteral("\"Peso (kg)\"");
    }
    void gravaSobreAlterado()
    {
        QFETCH(int, campo);
        QFETCH(QString, digitado);
        QFETCH(QString, outra);
        QFETCH(QString, consulta);
        QFETCH(QString, esperado);
        QFETCH(QString, caixa);
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, QStringLiteral("Sim"), QStringLiteral("60"), QStringLiteral("120/80"));
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        const auto restaura = qScopeGuard([&] {
            mBase.executa({"UPDATE DOADOR SET NOME='MARIA TESTE', FONE_CELULAR=NULL WHERE CODIGO=1"});
        });

        const QString d = QString::number(codigo);
        QString erro;
        QVERIFY2(TestEnv::gravaDeOutraEstacao(mBase.db()->params(), {outra.replace(QStringLiteral("{d}"), d)}, &erro),
                 qPrintable(erro));
        if (campo >= 0)
            w.txtCampo[size_t(campo)]->setText(digitado);
        w.txtObservacao->setPlainText(QStringLiteral("nota da janela"));
        w.Salvar();
        if (caixa.isEmpty()) {
            QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
            QCOMPARE(valorDoacao(codigo, "OBSERVACAO").toString(), QStringLiteral("nota da janela"));
        } else {
            QVERIFY2(TestEnv::recusouAlterado(mBase.textos(), caixa), qPrintable(mBase.textos().join(QLatin1Char('|'))));
            QVERIFY(valorDoacao(codigo, "OBSERVACAO").toString() != QStringLiteral("nota da janela"));
        }
        QCOMPARE(mBase.valor(consulta.replace(QStringLiteral("{d}"), d)).toString(), esperado);
    }

    void semDireitoDeIncluirNaoLista()
    {
        int vezes = 0;
        frmTriagem::exibeModal = [&](QDialog &) { ++vezes; };
        direitos(QStringLiteral("C"));
        frmTriagem w;
        w.aoAtivar();
        direitos(QStringLiteral("IACP"));
        QCOMPARE(vezes, 0);
        QVERIFY(mBase.caixas.isEmpty());
    }

    void semDoacaoNadaFaz()
    {
        frmTriagem w;
        w.Salvar();
        QVERIFY(mBase.caixas.isEmpty());
    }

    // A closed donation may be saved again only when its own cause allows.
    void encerradaPelaPropriaCausa_data()
    {
        QTest::addColumn<int>("causa");
        QTest::addColumn<bool>("grava");
        QTest::newRow("Triagem") << 60 << true;
        QTest::newRow("Sistema") << 63 << false;
    }
    void encerradaPelaPropriaCausa()
    {
        QFETCH(int, causa);
        QFETCH(bool, grava);
        const int codigo = doacao(QStringLiteral("Encerrada"));
        QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=?, CONCLUSAO_TRIAGEM='Não', "
                                                   "WS_TEMPOIMPEDIMENTO=10, DATA_BDDS=CURRENT_DATE WHERE CODIGO=?"),
                                    {causa, codigo}));
        frmTriagem w;
        w.CarregaDados(codigo);
        // The picker's source standing elsewhere changes nothing.
        w.dcbCausaRejeicao->setBoundText(causa == 60 ? 63 : 60);
        w.dcbCausaRejeicao->setBoundText(causa);
        w.txtCampo[19]->setText(QStringLiteral("COMPANHEIRO"));
        mBase.captura({QMessageBox::Yes});
        w.Salvar();
        QCOMPARE(valorDoacao(codigo, "COMPANHEIRO").toString() == QLatin1String("COMPANHEIRO"), grava);
    }

    // --- events

    void diasPorCausa_data()
    {
        QTest::addColumn<int>("causa");
        QTest::addColumn<bool>("visivel");
        QTest::newRow("definitive") << 61 << false;
        QTest::newRow("temporary, code 12") << 60 << true;
        QTest::newRow("temporary, code 02") << 62 << false;
        QTest::newRow("temporary, code 98") << 67 << false;
        QTest::newRow("temporary, code 101") << 68 << true;
        QTest::newRow("blank") << 0 << false;
    }
    void diasPorCausa()
    {
        QFETCH(int, causa);
        QFETCH(bool, visivel);
        frmTriagem w;
        w.CarregaDados(doacao(QStringLiteral("Aguardando Entrevista")));
        w.dcbCausaRejeicao->setBoundText(60);
        QMetaObject::invokeMethod(&w, "dcbCausaRejeicao_Change");
        w.txtCampo[6]->setText(QStringLiteral("15"));
        w.dcbCausaRejeicao->setBoundText(causa);
        QMetaObject::invokeMethod(&w, "dcbCausaRejeicao_Change");
        QCOMPARE(!w.txtCampo[6]->isHidden(), visivel);
        QCOMPARE(w.txtCampo[6]->text().isEmpty(), !visivel);
    }

    void idadeNaDataDaDoacao_data()
    {
        QTest::addColumn<QString>("nascimento");
        QTest::addColumn<QString>("idade");
        QTest::newRow("birthday") << "10/06/1990" << "34";
        QTest::newRow("day before") << "11/06/1990" << "33";
        QTest::newRow("invalid") << "31/02/1990" << "";
    }
    void idadeNaDataDaDoacao()
    {
        QFETCH(QString, nascimento);
        QFETCH(QString, idade);
        const int codigo = doacao(QStringLiteral("Aguardando Hematócrito"));
        QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET DATA='2024-06-10', IDADE=NULL WHERE CODIGO=?"),
                                    {codigo}));
        frmTriagem w;
        w.CarregaDados(codigo);
        QCOMPARE(w.labIdade->text(), QString());
        w.mskDataNascimento->setText(nascimento);
        QCOMPARE(w.labIdade->text(), idade);
    }

    void volumeAColetar_data()
    {
        QTest::addColumn<QString>("sexo");
        QTest::addColumn<QString>("peso");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("gramas");
        QTest::newRow("49.9") << "Feminino" << "49.9" << "" << "";
        QTest::newRow("woman 50") << "Feminino" << "50" << "400" << "420";
        QTest::newRow("man 50") << "Masculino" << "50" << "450" << "472,5";
        QTest::newRow("woman 56.25") << "Feminino" << "56.25" << "450" << "472,5";
        QTest::newRow("woman 55") << "Feminino" << "55" << "440" << "462";
        QTest::newRow("heavy") << "Masculino" << "120" << "450" << "472,5";
    }
    void volumeAColetar()
    {
        QFETCH(QString, sexo);
        QFETCH(QString, peso);
        QFETCH(QString, volume);
        QFETCH(QString, gramas);
        frmTriagem w;
        w.CarregaDados(doacao(QStringLiteral("Aguardando Entrevista")));
        w.dcbCampo[0]->setBoundText(sexo);
        w.txtCampo[1]->setText(QStringLiteral("80"));
        w.txtCampo[1]->setText(peso);
        QCOMPARE(w.lblColetaVolume->text(), volume);
        // The Brazilian form whatever the machine's locale.
        QCOMPARE(w.lblColetaPeso->text(), gramas);
    }

    // A weight, height, temperature, pulse or pressure no living adult can
    // have is refused naming its box, whatever the verdict, and nothing of
    // the interview is stored; at the edges of what a donor can have the
    // save goes on to the screening's own rules.
    void sinaisImpossiveis_data()
    {
        QTest::addColumn<QString>("conclusao");
        QTest::addColumn<int>("caixa");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("recusa"); // "" = the value passes
        const QString sim = QStringLiteral("Sim");
        const auto fora = [](const char *caixa, const char *valor, const char *faixa) {
            return QStringLiteral("%1 (%2) está fora do que um doador pode ter: %3. Confira o valor digitado.")
                .arg(QString::fromUtf8(caixa), QString::fromUtf8(valor), QString::fromUtf8(faixa));
        };
        QTest::newRow("weight 1500") << sim << 1 << "1500" << fora("O Peso", "1500", "de 30 a 300 kg");
        QTest::newRow("weight without its comma") << sim << 1 << "725" << fora("O Peso", "725", "de 30 a 300 kg");
        QTest::newRow("weight 29,9") << sim << 1 << "29,9" << fora("O Peso", "29,9", "de 30 a 300 kg");
        QTest::newRow("weight 30") << sim << 1 << "30" << "";
        QTest::newRow("weight 300") << sim << 1 << "300" << "";
        QTest::newRow("weight 300,1") << sim << 1 << "300,1" << fora("O Peso", "300,1", "de 30 a 300 kg");
        // Checked as it would be stored: a slip with a point after the comma
        // is no number, never 72,5 checked and 72,53 stored.
        QTest::newRow("weight 72,5.3") << sim << 1 << "72,5.3" << "O Peso está incorreto!";
        QTest::newRow("weight 72,5.3, refused donor")
            << "Não" << 1 << "72,5.3" << "O Peso (72,5.3) não é um número. Confira o valor digitado.";
        QTest::newRow("weight 1.072,5") << sim << 1 << "1.072,5" << fora("O Peso", "1072,5", "de 30 a 300 kg");
        QTest::newRow("weight 72.5") << sim << 1 << "72.5" << "";
        QTest::newRow("height 1,7.5") << sim << 2 << "1,7.5" << "A Altura está incorreta!";
        QTest::newRow("weight 1500, refused donor") << "Não" << 1 << "1500" << fora("O Peso", "1500", "de 30 a 300 kg");
        QTest::newRow("height in centimetres") << sim << 2 << "175" << fora("A Altura", "175", "de 1 a 2,5 m");
        QTest::newRow("height 0,99") << sim << 2 << "0,99" << fora("A Altura", "0,99", "de 1 a 2,5 m");
        QTest::newRow("height 1") << sim << 2 << "1" << "";
        QTest::newRow("height 2,5") << sim << 2 << "2,5" << "";
        QTest::newRow("height 2,51") << sim << 2 << "2,51" << fora("A Altura", "2,51", "de 1 a 2,5 m");
        QTest::newRow("temperature 29,9") << sim << 3 << "29,9" << fora("A Temperatura", "29,9", "de 30 a 45 ºC");
        QTest::newRow("temperature 30") << sim << 3 << "30" << "";
        QTest::newRow("temperature 45") << sim << 3 << "45" << "";
        QTest::newRow("temperature 365") << sim << 3 << "365" << fora("A Temperatura", "365", "de 30 a 45 ºC");
        QTest::newRow("pulse 19") << sim << 4 << "19"
                                  << fora("A Frequência Cardíaca", "19", "de 20 a 250 batimentos por minuto");
        QTest::newRow("pulse 20") << sim << 4 << "20" << "";
        QTest::newRow("pulse 250") << sim << 4 << "250" << "";
        QTest::newRow("pulse 251") << sim << 4 << "251"
                                   << fora("A Frequência Cardíaca", "251", "de 20 a 250 batimentos por minuto");
        QTest::newRow("pressure in cmHg") << sim << 5 << "12/8"
                                          << fora("A Pressão Arterial máxima (sistólica)", "12", "de 50 a 300 mm Hg");
        QTest::newRow("systolic 49") << sim << 5 << "49/40"
                                     << fora("A Pressão Arterial máxima (sistólica)", "49", "de 50 a 300 mm Hg");
        QTest::newRow("pressure 50/20") << sim << 5 << "50/20" << "";
        QTest::newRow("pressure 300/200") << sim << 5 << "300/200" << "";
        QTest::newRow("systolic 301") << sim << 5 << "301/80"
                                      << fora("A Pressão Arterial máxima (sistólica)", "301", "de 50 a 300 mm Hg");
        QTest::newRow("diastolic 19") << sim << 5 << "120/19"
                                      << fora("A Pressão Arterial mínima (diastólica)", "19", "de 20 a 200 mm Hg");
        QTest::newRow("diastolic 201") << sim << 5 << "250/201"
                                       << fora("A Pressão Arterial mínima (diastólica)", "201", "de 20 a 200 mm Hg");
    }
    void sinaisImpossiveis()
    {
        QFETCH(QString, conclusao);
        QFETCH(int, caixa);
        QFETCH(QString, valor);
        QFETCH(QString, recusa);
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, conclusao, QStringLiteral("70"), QStringLiteral("120/80"));
        if (conclusao != QLatin1String("Sim"))
            w.dcbCausaRejeicao->setBoundText(60);
        w.txtCampo[size_t(caixa)]->setText(valor);
        // A rule of the screening's own that the edge meets is not confirmed.
        mBase.captura({QMessageBox::No});
        w.Salvar();
        const QString validacao = QStringLiteral("Não foi possível validar os dados!\n");
        if (recusa.isEmpty()) {
            for (const QString &t : mBase.textos())
                QVERIFY2(!t.startsWith(validacao), qPrintable(t));
            return;
        }
        QCOMPARE(mBase.textos(), QStringList{validacao + recusa});
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Aguardando Entrevista"));
        QVERIFY(valorDoacao(codigo, "PESO").isNull());
        QVERIFY(valorDoacao(codigo, "COLETA_VOLUME").isNull());
    }

    void formatos_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("formatado");
        QTest::newRow("name") << "NOME" << "maria da silva" << "MARIA DA SILVA";
        QTest::newRow("companion") << "COMPANHEIRO" << "joão" << "JOÃO";
        QTest::newRow("postcode digits") << "CEP" << "80010000" << "80.010-000";
        QTest::newRow("postcode formatted") << "CEP" << "80.010-000" << "80.010-000";
        QTest::newRow("phone digits") << "FONE_CELULAR" << "4132221111" << "(41)-3222-1111";
        QTest::newRow("phone text") << "FONE_RESIDENCIAL" << "(41)-3222-1111" << "(41)-3222-1111";
        QTest::newRow("mobile eleven digits") << "FONE_CELULAR" << "41999998888" << "(41)-99999-8888";
        QTest::newRow("mobile formatted") << "FONE_CELULAR" << "(41)-99999-8888" << "(41)-99999-8888";
        QTest::newRow("weight") << "PESO" << "70,5" << "70,5";
        QTest::newRow("notes") << "OBSERVACAO" << "tudo bem" << "tudo bem";
        QTest::newRow("mother") << "MAE" << "ANA DE SOUZA" << "Ana De Souza";
        QTest::newRow("document") << "DOCUMENTO" << "mg-12.345.678" << "MG-12.345.678";
    }
    void formatos()
    {
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        QFETCH(QString, formatado);
        QCOMPARE(Triagem::FormataCampo(coluna, texto), formatado);
    }

    // --- self-exclusion release, a second connection acting as the terminal

    void liberacaoRespondida_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<bool>("termina");
        QTest::newRow("Res") << "Res" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("null is no answer") << "<null>" << false;
        QTest::newRow("other text is no answer") << "Xyz" << false;
    }
    void liberacaoRespondida()
    {
        QFETCH(QString, resposta);
        QFETCH(bool, termina);
        const int codigo = doacao(QStringLiteral("Aguardando Hematócrito"));
        frmTriagem w;
        w.CarregaDados(codigo);
        QVERIFY(!w.cmdAutoExclusao->isHidden());
        QTest::mouseClick(w.cmdAutoExclusao, Qt::LeftButton);
        QCOMPARE(lib(codigo), QStringLiteral("Lib"));
        QVERIFY(!w.cmdAutoExclusao->isEnabled());
        QVERIFY(w.timAuto->isActive());
        tique(w);
        QCOMPARE(w.codigoAguardado(), codigo);
        const QString sql = resposta == QLatin1String("<null>")
                                ? QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO_LIB=NULL WHERE CODIGO=?")
                                : QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO_LIB='%1' WHERE CODIGO=?").arg(resposta);
        QVERIFY(terminal()->Execute(sql, {codigo}));
        tique(w);
        QCOMPARE(w.codigoAguardado() == 0, termina);
        QCOMPARE(w.cmdAutoExclusao->isEnabled(), termina);
        QCOMPARE(w.timAuto->isActive(), !termina);
        QCOMPARE(lib(codigo), resposta);
    }

    void liberacaoRetiradaApos30()
    {
        const int codigo = doacao(QStringLiteral("Aguardando Hematócrito"));
        frmTriagem w;
        w.CarregaDados(codigo);
        QTest::mouseClick(w.cmdAutoExclusao, Qt::LeftButton);
        for (int i = 0; i < 30; ++i)
            tique(w);
        QCOMPARE(lib(codigo), QStringLiteral("Lib"));
        tique(w);
        QCOMPARE(lib(codigo), QString());
        QCOMPARE(w.codigoAguardado(), codigo);
        tique(w);
        QCOMPARE(w.codigoAguardado(), 0);
        QVERIFY(w.cmdAutoExclusao->isEnabled());
    }

    void liberacaoJanelaFechada()
    {
        const int codigo = doacao(QStringLiteral("Aguardando Hematócrito"));
        {
            frmTriagem w;
            w.CarregaDados(codigo);
            QTest::mouseClick(w.cmdAutoExclusao, Qt::LeftButton);
            tique(w);
            w.close();
            QCOMPARE(lib(codigo), QString());
        }
        // An answer that arrived is never overwritten.
        const int outra = doacao(QStringLiteral("Aguardando Hematócrito"));
        {
            frmTriagem w;
            w.CarregaDados(outra);
            QTest::mouseClick(w.cmdAutoExclusao, Qt::LeftButton);
            QVERIFY(terminal()->Execute(QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO_LIB='Res' WHERE CODIGO=?"),
                                        {outra}));
        }
        QCOMPARE(lib(outra), QStringLiteral("Res"));
    }

    void liberacaoTrocaDeDoacao()
    {
        const int primeira = doacao(QStringLiteral("Aguardando Hematócrito"));
        const int segunda = doacao(QStringLiteral("Aguardando Hematócrito"));
        frmTriagem w;
        w.CarregaDados(primeira);
        QTest::mouseClick(w.cmdAutoExclusao, Qt::LeftButton);
        tique(w);
        // Another workstation asks for the second donation meanwhile.
        QVERIFY(terminal()->Execute(QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO_LIB='Lib' WHERE CODIGO=?"),
                                    {segunda}));
        w.CarregaDados(segunda);
        QCOMPARE(lib(primeira), QString());
        QCOMPARE(lib(segunda), QStringLiteral("Lib"));
        QCOMPARE(w.codigoAguardado(), 0);
        QVERIFY(!w.timAuto->isActive());
        for (int i = 0; i < 35; ++i)
            tique(w);
        QCOMPARE(lib(segunda), QStringLiteral("Lib"));
    }

    // An under-age donor: the interview keeps the autologous category that
    // reception imposed and may not make the donation a volunteer one.
    void categoriaProibidaRecusada()
    {
        QVERIFY(mBase.executa({"INSERT INTO DOADOR (CODIGO, NOME, NASCIMENTO, SEXO, NATURALIDADE, CIDADE, PROFISSAO, "
                               "PAIS, NACIONALIDADE) VALUES (4, 'LUCAS MENOR', DATEADD(-15 YEAR TO CURRENT_DATE), "
                               "'Masculino', 3, 3, 1, 1, '1 - Brasileira')"}));
        const int codigo = doacao(QStringLiteral("Aguardando Entrevista"), 4);
        QVERIFY(mBase.db()->Execute(QStringLiteral("UPDATE DOACAO SET CATEGORIA='AU - Autóloga' WHERE CODIGO=?"),
                                    {codigo}));
        frmTriagem w;
        w.CarregaDados(codigo);
        preenche(w, QStringLiteral("Sim"), QStringLiteral("60"), QStringLiteral("120/80"));
        w.dcbCategoria->setBoundText(QStringLiteral("VO - Voluntário"));
        mBase.captura();
        w.Salvar();
        QCOMPARE(mBase.textos(), QStringList{QStringLiteral("Esse doador só pode fazer doação AUTÓLOGA.")});
        QCOMPARE(valorDoacao(codigo, "CATEGORIA").toString(), QStringLiteral("AU - Autóloga"));
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Aguardando Entrevista"));
        QCOMPARE(w.dcbCategoria->BoundText().toString(), QStringLiteral("VO - Voluntário"));

        // Kept autologous, the same interview is saved.
        w.dcbCategoria->setBoundText(QStringLiteral("AU - Autóloga"));
        mBase.captura();
        w.Salvar();
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QCOMPARE(valorDoacao(codigo, "FASE").toString(), QStringLiteral("Aguardando Hematócrito"));
        QVERIFY(mBase.db()->Execute(QStringLiteral("DELETE FROM DOACAO WHERE CODIGO=?"), {codigo}));
        QVERIFY(mBase.executa({"DELETE FROM DOADOR WHERE CODIGO=4"}));
    }

private:
    /** A new donation of donor doador in phase fase, ready to be screened. */
    int doacao(const QString &fase, int doador = 1)
    {
        const QVariant codigo = mBase.valor(QStringLiteral("SELECT GEN_ID(DOACAO_CODIGO_GEN,1) FROM RDB$DATABASE"));
        if (!mBase.db()->Execute(
                QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, "
                               "DOCUMENTO_ESTADO, ORGAO_EMISSOR, ALTURA, RECEPTOR, CONSULTA_CDI, PRIMEIRA_VEZ, "
                               "ENVIAR_CARTEIRA) VALUES (?, ?, CURRENT_DATE, ?, 'VO - Voluntário', '1 - RG', '123', "
                               "16, 0, 1.7, 1, 'Apto', 'Sim', 'Não')"),
                {codigo, doador, fase}))
            qWarning("%s", qPrintable(mBase.db()->lastError()));
        return codigo.toInt();
    }
    void preenche(frmTriagem &w, const QString &conclusao, const QString &peso, const QString &pressao)
    {
        w.dcbConclusao->setBoundText(conclusao);
        w.dcbBolsa->setBoundText(QStringLiteral("Simples"));
        w.txtCampo[1]->setText(peso);
        w.txtCampo[2]->setText(QStringLiteral("1,70"));
        w.txtCampo[3]->setText(conclusao == QLatin1String("Sim") ? QStringLiteral("36,5") : QString());
        w.txtCampo[4]->setText(conclusao == QLatin1String("Sim") ? QStringLiteral("70") : QString());
        w.txtCampo[5]->setText(pressao);
    }
    QVariant valorDoacao(int codigo, const char *coluna)
    {
        return mBase.valor(QStringLiteral("SELECT %1 FROM DOACAO WHERE CODIGO=?").arg(QLatin1String(coluna)), {codigo});
    }
    QString respostas(int codigo)
    {
        return mBase.valor(QStringLiteral("SELECT LIST(QUESTIONARIO || ':' || RESPOSTA || ':' || COALESCE(ESPECIFICACAO, ''), '|') "
                                          "FROM (SELECT * FROM QUESTIONARIO_DOACAO WHERE DOACAO=? ORDER BY QUESTIONARIO)"),
                           {codigo}).toString();
    }
    int idadeEsperada() const
    {
        const QDate n(1980, 3, 5);
        const QDate h = QDate::currentDate();
        return h.year() - n.year() - ((h.month() < n.month() || (h.month() == n.month() && h.day() < n.day())) ? 1 : 0);
    }
    int contaEnvios() const
    {
        int n = 0;
        for (const auto &r : mSht.requests())
            n += r.path() == "/sesa/shtnovo/doacao/v2/dados";
        return n;
    }
    static QString junta(const QList<int> &codigos)
    {
        QStringList t;
        for (int c : codigos)
            t << QString::number(c);
        return t.isEmpty() ? QStringLiteral("-1") : t.join(QLatin1Char(','));
    }
    void direitos(const QString &letras)
    {
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Triagem"), letras.contains(QLatin1Char('I')), false,
                        letras.contains(QLatin1Char('C')), letras.contains(QLatin1Char('P')),
                        letras.contains(QLatin1Char('A')), Triagem::Chave);
    }
    static void tique(frmTriagem &w) { QVERIFY(QMetaObject::invokeMethod(&w, "timAuto_Timer")); }
    /** The request column as the terminal reads it; "<null>" for NULL. */
    QString lib(int codigo)
    {
        const RecordsetPtr rs = terminal()->openRecordset(
            QStringLiteral("SELECT AUTO_EXCLUSAO_LIB FROM DOACAO WHERE CODIGO=?"), {codigo});
        if (!rs || rs->Eof())
            return QStringLiteral("?");
        return rs->value(0).isNull() ? QStringLiteral("<null>") : rs->value(0).toString();
    }
    /** The self-exclusion terminal: a connection of its own to the database. */
    DbConnection *terminal()
    {
        if (!mTerminal) {
            mTerminal = std::make_unique<DbConnection>();
            if (!mTerminal->open(TestEnv::embedded(mBase.pasta() + QStringLiteral("/Zelbo.fdb"))))
                qWarning("%s", qPrintable(mTerminal->lastError()));
        }
        return mTerminal.get();
    }

    BaseDoacao mBase;
    FakeShtServer mSht;
    std::unique_ptr<DbConnection> mTerminal;
};

QTEST_MAIN(tst_frmTriagem)
#include "tst_frmTriagem.moc"
