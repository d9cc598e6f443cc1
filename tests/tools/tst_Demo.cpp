/*
 * Runs a Qt Test suite on an opened demo database in two ways: SQL checks that the stored data
 * exists and is consistent, and application windows that are filled in through their widgets,
 * saved, and checked by reading the database back. initTestCase opens the database and sets the
 * global employee, unit and permissions the windows work with, and installs a message hook that
 * gathers box texts in mCaixas. Test functions run in the order they are declared, and the
 * collection, release check and transfusion tests write to the database, so later ones find it as
 * those left it. Queries go through abre, texto and conta on the active connection, and a missing
 * row reads as empty text or zero.
 */
#include "donation/frmDoacao.h"
#include "donation/frmHisDoacao.h"
#include "donation/frmTriagem.h"
#include "production/EtiquetaNumero.h"
#include "production/frmColeta.h"
#include "production/frmProcessamento.h"
#include "release/SituacaoBolsa.h"
#include "release/clsBolsa.h"
#include "release/frmBolConferencia.h"
#include "release/frmEstoque.h"
#include "release/frmSorResultado.h"
#include "sht/frmArqBDDS.h"
#include "sht/frmArqBMTSInutilizado.h"
#include "sht/frmArqBMTSTransfundido.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/DemoAberto.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTest>

#include <memory>

/** The run command's demo blood bank (tools/zelbo-demo --demo, with the
 *  administrator of tools/demo-security.sql): every phase of the road has
 *  donations waiting and every window of the road has something to show or
 *  work on, read as the window selects it; the reception (with the donor's
 *  photo), screening, history, serology, stock and state-system send windows
 *  open on data, and the demo's user collects a bag, starts its processing,
 *  makes release checks and records a transfusion. With ZELBO_SCREENSHOTS set
 *  to a folder, reception, serology and stock are also saved there as PNG
 *  files (scripts/screenshots.sh). */
class tst_Demo : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the test functions. If a check in it fails, none of them run,
    // so what is set up here can be taken for granted by the rest of the class.
    void initTestCase()
    {
        // With the run command's administrator of the demo (scripts/run.sh).
        const QString falha = mDemo.abre();
        // An empty string means the demo opened. Otherwise the text is the reason, shown as the
        // failure message.
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        // Employee 1 is also written out in the queries and expectations below: DIGITADOR<>1,
        // CONFERENCIA1>1 and the value 1 expected after a release check. Changing the employee
        // here means changing those too.
        gFuncionario = 1;
        gUnidade = 1;
        gPermissao = std::make_unique<Permissao>();
        // The key is taken from the window's own constant where there is one, so the grant follows
        // a change of key. The release checks are granted by the literal menu name instead, and
        // that has to be kept in step by hand.
        gPermissao->Add(QStringLiteral("Doação"), true, true, true, true, true, frmDoacao::Chave);
        gPermissao->Add(QStringLiteral("Sorologia"), true, true, true, true, true, frmSorResultado::Chave);
        gPermissao->Add(QStringLiteral("Coleta"), true, true, true, true, true, frmColeta::Chave);
        gPermissao->Add(QStringLiteral("Processamento"), true, true, true, true, true, frmProcessamento::chave);
        gPermissao->Add(QStringLiteral("Liberação"), true, true, true, true, true, QStringLiteral("mnuDadLibConfBolsa"));
        gPermissao->Add(QStringLiteral("Transfusão"), true, true, true, true, true, frmTraBolsa::Chave);
        // A box would stop an unattended run: each one is recorded and fails the test.
        Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &text,
                                  QMessageBox::StandardButtons botoes) {
            // While mSim is above zero, a box that offers Yes is answered with it and leaves no
            // trace in mCaixas. Each answer uses up one, so with mSim at 1 a second question falls
            // through to the lines below and is recorded.
            if ((botoes & QMessageBox::Yes) && mSim > 0) {
                --mSim;
                return QMessageBox::Yes;
            }
            // Any other box is stored and answered with Ok, even when it offered other buttons, so
            // the code that raised it goes on and the failure is reported later by cleanup.
            mCaixas << text;
            return QMessageBox::Ok;
        });
    }

    // Qt Test calls this after each test function and after each data row, so an unexpected box
    // fails the row that raised it. A test that expects a box has to check it and empty mCaixas
    // before it returns, as transfusao does.
    void cleanup()
    {
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        // The installed function captured this object, so it is replaced by an empty one before
        // the object goes away.
        Mensagens::setHook({});
        // The teardown goes in the reverse order of the setup: the permissions are dropped first
        // and the database is closed last.
        gPermissao.reset();
        mDemo.fecha();
    }

    void cadaFaseTemDoacoes_data()
    {
        // Each phase becomes a row of its own, so an empty phase is reported by name. The names
        // carry accents and are compared with the FASE column, hence the reading as UTF-8.
        QTest::addColumn<QString>("fase");
        for (const char *f : {"Aguardando Entrevista", "Aguardando Hematócrito", "Aguardando Coleta",
                              "Aguardando Processamento", "Aguardando Sorologia", "Aguardando conferência",
                              "Aguardando Envio SHT", "Encerrada"})
            QTest::newRow(f) << QString::fromUtf8(f);
    }

    void cadaFaseTemDoacoes()
    {
        // The phase is bound to the query's placeholder. This test runs before
        // coletaEProcessamento, which moves a donation out of 'Aguardando Coleta'.
        QFETCH(QString, fase);
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE FASE=?"), {fase}) > 0);
    }

    // Each donation's history in the order its steps happen, each at a time
    // of its own and none after the demo was made: reception, screening,
    // collection, processing, the serology typed, conferred, then sent and
    // its components checked.
    void historicoNaOrdem_data()
    {
        // Codes in the same inner list have no order between them, so pairs are made only across
        // lists. The twelve codes give 66 pairs, less the one inside {2, 16} and the three inside
        // {18, 19, 20}, which leaves 62 rows, beginning with 2 before 16's successor 3.
        QTest::addColumn<int>("antes");
        QTest::addColumn<int>("depois");
        const QList<QList<int>> caminho = {{2, 16}, {3}, {8}, {1}, {4}, {14}, {7}, {9}, {18, 19, 20}};
        for (int i = 0; i < caminho.size(); ++i)
            for (int j = i + 1; j < caminho.size(); ++j)
                for (int a : caminho.at(i))
                    for (int b : caminho.at(j))
                        QTest::newRow(qPrintable(QStringLiteral("%1 antes de %2").arg(a).arg(b))) << a << b;
    }

    void historicoNaOrdem()
    {
        // The query looks for a counterexample and expects none. It joins the history to itself by
        // donation, A being the earlier step and B the later. With the row 3 before 8, a donation
        // that has step 8 at the very minute and second of step 3 is returned, because the
        // comparison is <=. A donation that lacks either step yields no pair and is not judged
        // here. The text returned names the donation and both times for the failure message.
        QFETCH(int, antes);
        QFETCH(int, depois);
        const QString fora = texto(
            QStringLiteral("SELECT FIRST 1 A.DOACAO || ': ' || A.DATA || ' / ' || B.DATA FROM HISTORICO_DOACAO A "
                           "JOIN HISTORICO_DOACAO B ON B.DOACAO=A.DOACAO WHERE A.HISTORICO=? AND B.HISTORICO=? AND "
                           "B.DATA<=A.DATA ORDER BY A.DOACAO"),
            {antes, depois});
        QVERIFY2(fora.isEmpty(), qPrintable(fora));
    }

    // This covers what historicoNaOrdem leaves out: two steps of the same group, such as 18 and
    // 19, may come in either order but may not share a time. Grouping by donation and time finds
    // any moment that holds more than one entry.
    void historicoCadaUmASuaHora()
    {
        QCOMPARE(texto(QStringLiteral("SELECT FIRST 1 DOACAO || ': ' || DATA FROM HISTORICO_DOACAO "
                                      "GROUP BY DOACAO, DATA HAVING COUNT(*) > 1"),
                       {}),
                 QString());
        // The time is compared with the database server's clock, in the same query, so the clock
        // of the machine running the test does not matter.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DATA > CURRENT_TIMESTAMP")), 0);
    }

    void movimentoDeUmBancoDeSangue_data()
    {
        // Each row is a query whose count must be above zero. Rules that must hold for every
        // record are turned round for this: they select from RDB$DATABASE, Firebird's system table
        // with a single row, under a NOT EXISTS that looks for an offender. The count is then 1
        // when the rule holds and 0 when one record breaks it.
        QTest::addColumn<QString>("sql");
        QTest::newRow("doadores") << QStringLiteral("SELECT COUNT(*) FROM DOADOR");
        // Code 1 is left out here as in the other recipient queries of this class, which ask for
        // RECEPTOR>1 or R.CODIGO>1.
        QTest::newRow("receptores") << QStringLiteral("SELECT COUNT(*) FROM RECEPTOR WHERE CODIGO > 1");
        QTest::newRow("exames") << QStringLiteral("SELECT COUNT(*) FROM EXAME WHERE SITUACAO='Ativo'");
        // Who stands behind the unit's papers: its physician with the CRM,
        // its phone and CNPJ.
        QTest::newRow("responsável pela unidade")
            << QStringLiteral("SELECT COUNT(*) FROM CONFIGURACAO C JOIN MEDICO M ON M.CODIGO=C.MEDICO WHERE "
                              "C.SISTEMA=1 AND TRIM(M.CRM)<>'' AND TRIM(C.TELEFONE)<>'' AND TRIM(C.CNPJ)<>'' "
                              "AND TRIM(C.ENDERECO)<>''");
        // Stock counts as released when both checks are filled, the bag has not expired and no
        // movement holds it. A bag that expires today still counts, because the comparison is >=.
        QTest::newRow("estoque liberado")
            << QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE BE WHERE BE.CONFERENCIA1 > 0 AND BE.CONFERENCIA2 > 0 "
                              "AND BE.VENCIMENTO >= CURRENT_DATE AND NOT EXISTS (SELECT 1 FROM "
                              "BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE M.BOLSA_ESTOQUE=BE.CODIGO)");
        // The destination number goes into the row name as well, so the three rows can be told
        // apart in the report.
        for (int destino : {1, 2, 3})
            QTest::newRow(qPrintable(QStringLiteral("destino %1").arg(destino)))
                << QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE DESTINO=%1").arg(destino);
        // A null sending date is what marks a record as still to be sent, here for movements and
        // in the next row for donations.
        QTest::newRow("destinos a enviar")
            << QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_BMTS IS NULL");
        QTest::newRow("doações a enviar") << QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE DATA_BDDS IS NULL");
        // Comparing with > '' drops blank and null texts alike: a blank is not greater than the
        // empty string, and a comparison with null is not true.
        QTest::newRow("convênios") << QStringLiteral("SELECT COUNT(*) FROM CONVENIO WHERE DESCRICAO>'' AND CODIGO_SHT>''");
        // The state system takes no transfusion without the recipient's link.
        QTest::newRow("toda transfusão com convênio")
            << QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO WHERE "
                              "DESTINO=1 AND NOT EXISTS (SELECT 1 FROM CONVENIO C WHERE C.CODIGO=CONVENIO))");
        // Each city's municipality is a row of the list db/create ships, in the city's state.
        QTest::newRow("toda cidade com município da lista")
            << QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM CIDADE WHERE CODIGO > 2) "
                              "AND NOT EXISTS (SELECT 1 FROM CIDADE C WHERE C.CODIGO > 2 AND NOT EXISTS (SELECT 1 FROM "
                              "MUNICIPIO_SHT M WHERE M.CODIGO=C.MUNICIPIO_SHT AND M.ESTADO=C.ESTADO))");
    }

    void movimentoDeUmBancoDeSangue()
    {
        // The same check serves plain counts and the one-row rules, since both give a positive
        // number when all is well.
        QFETCH(QString, sql);
        QVERIFY(conta(sql) > 0);
    }

    // The red cells' validity fits the bags they are collected in: over the
    // 35 days of CPDA-1 only with an additive solution (SAG-M). The bag
    // label names the serologies done, as the unit's settings word it.
    void cadastrosDoQueSeEntrega()
    {
        // At least one red cell component must go beyond 35 days. That is what makes the demand
        // for SAG-M in the next check meaningful.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM COMPONENTE_SANGUINEO WHERE SIGLA='CH' AND "
                                     "PRAZO_VALIDADE > 35")) > 0);
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA WHERE ANTI_COAGULANTE NOT CONTAINING 'SAG-M'")), 0);
        // The check above counts bags without the additive and expects zero, which an empty table
        // would also give. This one makes sure there were bags to look at.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA")) > 0);
        // Exactly one settings row of system 1 must carry the wording. COALESCE makes a null text
        // count as blank.
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM CONFIGURACAO WHERE SISTEMA=1 AND "
                                      "TRIM(COALESCE(SOROLOGIA_BOLSA, '')) <> ''")), 1);
    }

    // Each kind of the demo's movements holds what its own window writes
    // (besides the table's defaults and what the sends to the state system
    // add): no column only other windows write, and those its window always
    // fills. Bag rows of a transfusion are written by several windows (pool,
    // reaction, return, confirmation), so only the transfusion's own are
    // required of them.
    void movimentosComoAsJanelas_data()
    {
        // tabela and tipo choose the rows to examine, escritas lists the columns that may be
        // filled and sempre those that may not be null. An empty escritas switches off the first
        // of the two checks, and an empty sempre the second.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("escritas"); // empty: any column
        QTest::addColumn<QStringList>("sempre");
        // These conditions name the destination as D, so they work only in a query that joins
        // DESTINO under that alias, as movimentosComoAsJanelas does. They go by the destination's
        // CODIGO_SHT and not by its row number.
        const QString transfusao = QStringLiteral("D.CODIGO_SHT='01'");
        const QString inutilizacao = QStringLiteral("D.CODIGO_SHT='03'");
        const QString cessao = QStringLiteral("D.CODIGO_SHT IN ('02','06')");
        const QString documento = QStringLiteral("BOLSA_MOVIMENTO");
        const QString bolsas = QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE");
        // These are the columns allowed in the bag rows of both disposals and cessions. Each of
        // those kinds adds its own to the list.
        const QStringList envio{"CODIGO", "BOLSA_MOVIMENTO", "BOLSA_ESTOQUE", "DATA_BMTS", "WS_CODRECEPTOR",
                                "WS_CODDESTINO"};
        // When a window starts to write another column, its name has to be added to the first list
        // of its row, or the test reports it as written by another window. The second list holds
        // the columns every record of the kind must have filled.
        QTest::newRow("transfusão")
            << documento << transfusao
            << QStringList{"CODIGO", "DATA", "DATA_SOLICITACAO", "HORA_SOLICITACAO", "HORA", "DATA_TERMINO",
                           "HORA_TERMINO", "RECEPTOR", "PRONTUARIO", "ATENDIMENTO", "AGENCIA", "CONVENIO", "MEDICO",
                           "AP_QUA_ENF", "LEITO", "PAI", "COOMBS_DIRETA", "AUTO_ANTICORPO", "ANTICORPOS",
                           "ANTICORPOS2", "RESPONSAVEL", "FUNCIONARIO", "DESTINO", "SISTEMA"}
            << QStringList{"DATA", "DATA_SOLICITACAO", "DATA_TERMINO", "RECEPTOR", "MEDICO", "RESPONSAVEL",
                           "FUNCIONARIO"};
        QTest::newRow("bolsas da transfusão")
            << bolsas << transfusao << QStringList{} << QStringList{"PROVA_CRUZADA", "FUNCIONARIO"};
        QTest::newRow("inutilização")
            << documento << inutilizacao
            << QStringList{"CODIGO", "DATA", "DESTINO", "FUNCIONARIO", "MOTIVO_INUTILIZACAO", "SISTEMA",
                           "HORA_TERMINO"}
            << QStringList{"DATA", "FUNCIONARIO", "MOTIVO_INUTILIZACAO", "HORA_TERMINO"};
        QTest::newRow("bolsas da inutilização") << bolsas << inutilizacao << (envio + QStringList{"POOL"})
                                                << QStringList{};
        QTest::newRow("cessão")
            << documento << cessao
            << QStringList{"CODIGO", "DATA", "FUNCIONARIO", "DESTINO", "AGENCIA", "BANCO_SANGUE",
                           "INDUSTRIA_RECEPTORA", "SISTEMA", "HORA_TERMINO"}
            << QStringList{"DATA", "FUNCIONARIO", "HORA_TERMINO"};
        QTest::newRow("bolsas da cessão")
            << bolsas << cessao << (envio + QStringList{"CONFIRMADO", "FUNCIONARIO_CONFIRMACAO"}) << QStringList{};
    }

    void movimentosComoAsJanelas()
    {
        // The columns to check are read from the database's own catalogue and not from a list
        // here. A column added to either table is therefore examined without touching this
        // function, and fails the test once the demo fills it for a kind that does not list it.
        QFETCH(QString, tabela);
        QFETCH(QString, tipo);
        QFETCH(QStringList, escritas);
        QFETCH(QStringList, sempre);
        // Both forms call the table under test T and the destination D, so the conditions built
        // below fit either one. The bag rows have no destination of their own and reach it through
        // their movement.
        const QString linhas = tabela == QLatin1String("BOLSA_MOVIMENTO")
            ? QStringLiteral("FROM BOLSA_MOVIMENTO T JOIN DESTINO D ON D.CODIGO=T.DESTINO WHERE ")
            : QStringLiteral("FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE T JOIN BOLSA_MOVIMENTO BM ON "
                             "BM.CODIGO=T.BOLSA_MOVIMENTO JOIN DESTINO D ON D.CODIGO=BM.DESTINO WHERE ");
        // There must be at least one movement of the kind, because the checks below look for
        // offenders and would find none in an empty set.
        QVERIFY(conta(QStringLiteral("SELECT COUNT(*) ") + linhas + tipo) > 0);
        // A column no window of the kind writes holds nothing, or its default.
        const QHash<QString, QString> padrao{{"RESERVA", "0"}, {"AMBULATORIAL", "0"}, {"ANTICORPOS", "-4"},
                                             {"ANTICORPOS2", "-4"}, {"CONFIRMADO", "0"}};
        // Offending columns are gathered first and reported together at the end, so one run shows
        // all of them.
        QStringList alheias, faltam;
        // Firebird keeps catalogue names in blank-padded fields. TRIM gives the bare name, which
        // the comparison with the lists needs.
        const RecordsetPtr colunas = abre(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                                         "WHERE RDB$RELATION_NAME=?"),
                                          {tabela});
        // Without this a table name missing from the catalogue would pass, since the loop would
        // have no column to examine.
        QVERIFY(colunas && !colunas->Eof());
        for (; !colunas->Eof(); colunas->MoveNext()) {
            const QString coluna = colunas->value(0).toString();
            // A column this kind's window may write needs no look at its content. With an empty
            // list every column is skipped here.
            if (escritas.isEmpty() || escritas.contains(coluna))
                continue;
            // For a column with a default, any other content is foreign. RESERVA gives "T.RESERVA
            // IS DISTINCT FROM 0", which is true for 1 and also for null, where a plain <> would
            // not be true for null. A column outside the map must simply be null.
            const QString valor = padrao.contains(coluna)
                ? QStringLiteral("T.%1 IS DISTINCT FROM %2").arg(coluna, padrao.value(coluna))
                : QStringLiteral("T.%1 IS NOT NULL").arg(coluna);
            // A column name cannot be bound as a parameter, so it is put into the text. The
            // condition in tipo is followed directly by AND, without parentheses of its own, so a
            // kind described with a top-level OR would need to bring them.
            if (conta(QStringLiteral("SELECT COUNT(*) ") + linhas + tipo + QStringLiteral(" AND ") + valor) > 0)
                alheias << coluna;
        }
        // This is the opposite check: one record of the kind with a null in a required column is
        // enough to report that column.
        for (const QString &coluna : sempre)
            if (conta(QStringLiteral("SELECT COUNT(*) ") + linhas + tipo + QStringLiteral(" AND T.%1 IS NULL").arg(coluna))
                > 0)
                faltam << coluna;
        QVERIFY2(alheias.isEmpty(), qPrintable(QStringLiteral("escritas por outra janela: ") + alheias.join(u' ')));
        QVERIFY2(faltam.isEmpty(), qPrintable(QStringLiteral("faltam: ") + faltam.join(u' ')));
    }

    // What each window of the road lists or works on, selected as the
    // window selects it (CURRENT_DATE where the window uses today).
    void cadaJanelaTemOQueMostrar_data()
    {
        // Each row is named after the window it stands for and what that window needs, so a
        // failure says which one would open empty.
        QTest::addColumn<QString>("sql");
        // The helper keeps the rows down to a name and a query. The query texts contain accented
        // phase names and are therefore read as UTF-8.
        const auto linha = [](const char *janela, const char *sql) {
            QTest::newRow(janela) << QString::fromUtf8(sql);
        };
        linha("frmDoador: endereço e cidade",
              "SELECT COUNT(*) FROM DOADOR D JOIN CIDADE C ON C.CODIGO=D.CIDADE WHERE D.ENDERECO>'' AND D.BAIRRO>'' "
              "AND D.CEP>'' AND C.NOME>''");
        linha("frmTriagem: questionário",
              "SELECT COUNT(*) FROM GRUPO_QUESTIONARIO G JOIN QUESTIONARIO Q ON Q.GRUPO_QUESTIONARIO=G.CODIGO "
              "WHERE G.SITUACAO='Ativo' AND Q.SITUACAO='Ativo'");
        // EXISTS is used so that a donation counts once, however many answers it has.
        linha("frmTriagem: entrevistas respondidas",
              "SELECT COUNT(*) FROM DOACAO D WHERE D.FASE='Aguardando Hematócrito' AND D.ENTREVISTADOR>0 AND "
              "EXISTS (SELECT 1 FROM QUESTIONARIO_DOACAO QD WHERE QD.DOACAO=D.CODIGO)");
        linha("frmTriagem: doação recusada na entrevista",
              "SELECT COUNT(*) FROM DOACAO WHERE FASE='Encerrada' AND CONCLUSAO_TRIAGEM='Não' AND CAUSA_REJEICAO>0");
        linha("frmColeta: lista de espera",
              "SELECT COUNT(*) FROM DOACAO WHERE FASE IN ('Aguardando Hematócrito','Aguardando Coleta') AND NOT "
              "(TIPO_BOLSA LIKE '%aferese%' OR TIPO_BOLSA LIKE 'Stem%')");
        // A null label is what tells that the bag is still to be collected. coletaEProcessamento
        // takes a donation from this phase.
        linha("frmColeta: hemoglobina medida, bolsa por coletar",
              "SELECT COUNT(*) FROM DOACAO D JOIN COLETA C ON C.DOACAO=D.CODIGO WHERE D.FASE='Aguardando Coleta' "
              "AND D.HEMATOCRITO>0 AND C.ETIQUETA_BOLSA IS NULL");
        linha("frmColeta: lote de bolsa válido", "SELECT COUNT(*) FROM BOLSA WHERE VENCIMENTO>=CURRENT_DATE");
        linha("frmEtiColeta: faixas", "SELECT COUNT(*) FROM ETIQUETA WHERE SITUACAO='Ativo'");
        // The phase name is split over two adjacent literals, which the compiler joins. The blank
        // at the end of the first one is part of 'Aguardando Processamento'.
        linha("frmProcessamento: bolsa coletada por processar",
              "SELECT COUNT(*) FROM DOACAO D JOIN COLETA C ON C.DOACAO=D.CODIGO WHERE D.FASE='Aguardando "
              "Processamento' AND C.ETIQUETA_BOLSA>'' AND NOT EXISTS (SELECT 1 FROM PROCESSAMENTO P WHERE "
              "P.DOACAO=D.CODIGO)");
        linha("frmProcessamento: processamentos",
              "SELECT COUNT(*) FROM PROCESSAMENTO P JOIN COLETA C ON C.DOACAO=P.DOACAO JOIN BOLSA_ESTOQUE BE ON "
              "BE.DOACAO=P.DOACAO WHERE P.RESPONSAVEL>0 AND P.RESPONSAVEL_PROCESSAMENTO>0");
        linha("frmSorResultado: por digitar",
              "SELECT COUNT(*) FROM DOACAO D WHERE D.FASE='Aguardando Sorologia' AND EXISTS (SELECT 1 FROM "
              "BOLSA_ESTOQUE BE WHERE BE.DOACAO=D.CODIGO)");
        // The typist must be someone other than employee 1, so that there is a donation left for
        // the demo's user to confer.
        linha("frmSorResultado: por conferir pelo usuário da demonstração",
              "SELECT COUNT(*) FROM DOACAO D WHERE D.FASE='Aguardando conferência' AND D.DIGITADOR<>1 AND EXISTS "
              "(SELECT 1 FROM SOROLOGIA_REAGENTE R WHERE R.DOACAO=D.CODIGO)");
        // COALESCE treats a null check like zero, so both count as not yet checked. Rejected
        // donations are left out, since 'Encerrada' also holds those refused at the interview.
        linha("frmBolConferencia: primeira conferência",
              "SELECT COUNT(*) FROM BOLSA_ESTOQUE BE JOIN DOACAO D ON D.CODIGO=BE.DOACAO WHERE D.FASE IN "
              "('Encerrada','Aguardando Envio SHT') AND D.CAUSA_REJEICAO=0 AND COALESCE(BE.CONFERENCIA1,0)<=0 "
              "AND BE.VENCIMENTO>=CURRENT_DATE");
        // CONFERENCIA1>1 means the first check was made by an employee other than number 1, so the
        // demo's user can make the second. conferenciasDeLiberacao picks its bag with the same
        // conditions.
        linha("frmBolConferencia: segunda conferência pelo usuário da demonstração",
              "SELECT COUNT(*) FROM BOLSA_ESTOQUE BE WHERE BE.CONFERENCIA1>1 AND COALESCE(BE.CONFERENCIA2,0)<=0 "
              "AND BE.VENCIMENTO>=CURRENT_DATE");
        // A free red cell bag alone is not enough: the donor's type must be registered as fitting
        // the type of at least one recipient. Component 2 is the red cells, here and in the
        // compatibility tests.
        linha("frmTraBolsa: hemácias liberadas e receptor compatível",
              "SELECT COUNT(*) FROM BOLSA_ESTOQUE BE JOIN DOACAO D ON D.CODIGO=BE.DOACAO WHERE "
              "BE.COMPONENTE_SANGUINEO=2 AND BE.CONFERENCIA1>0 AND BE.CONFERENCIA2>0 AND BE.VENCIMENTO>=CURRENT_DATE "
              "AND NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE M.BOLSA_ESTOQUE=BE.CODIGO) AND "
              "EXISTS (SELECT 1 FROM RECEPTOR R JOIN COMPATIBILIDADE_CS C ON C.TIPO_SANGUINEO_RECEPTOR="
              "R.TIPO_SANGUINEO AND C.COMPONENTE_SANGUINEO=2 AND C.TIPO_SANGUINEO_DOADOR=D.TIPO_SANGUINEO)");
        linha("frmTraBolsa: transfusões com médico e responsável",
              "SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE DESTINO=1 AND RECEPTOR>1 AND MEDICO>0 AND RESPONSAVEL>0");
        // The inner query looks for a red cell transfusion whose pair of donor and recipient types
        // is not in the register. One such case turns the count from 1 to 0.
        linha("frmTraBolsa: nenhuma transfusão de hemácias incompatíveis",
              "SELECT COUNT(*) FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO BM JOIN "
              "BOLSA_MOVIMENTO_BOLSA_ESTOQUE M ON M.BOLSA_MOVIMENTO=BM.CODIGO JOIN BOLSA_ESTOQUE BE ON "
              "BE.CODIGO=M.BOLSA_ESTOQUE JOIN DOACAO D ON D.CODIGO=BE.DOACAO JOIN RECEPTOR R ON R.CODIGO=BM.RECEPTOR "
              "WHERE BE.COMPONENTE_SANGUINEO=2 AND BM.DESTINO=1 AND NOT EXISTS (SELECT 1 FROM COMPATIBILIDADE_CS C "
              "WHERE C.COMPONENTE_SANGUINEO=2 AND C.TIPO_SANGUINEO_RECEPTOR=R.TIPO_SANGUINEO AND "
              "C.TIPO_SANGUINEO_DOADOR=D.TIPO_SANGUINEO))");
        // The joins ask that the returned bag can be followed back to the collection it came from,
        // so a return of a bag without a collection does not count.
        linha("frmBolDevTransfusao: devoluções",
              "SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M JOIN BOLSA_MOVIMENTO BM ON "
              "BM.CODIGO=M.BOLSA_MOVIMENTO JOIN BOLSA_ESTOQUE BE ON BE.CODIGO=M.BOLSA_ESTOQUE JOIN COLETA C ON "
              "C.DOACAO=BE.DOACAO WHERE M.DATA_DEVOLUCAO IS NOT NULL AND M.FUNCIONARIO_DEVOLUCAO>0");
        linha("frmBolInutilizacao: inutilizações",
              "SELECT COUNT(*) FROM BOLSA_MOVIMENTO BM JOIN DESTINO D ON D.CODIGO=BM.DESTINO JOIN "
              "MOTIVO_INUTILIZACAO MI ON MI.CODIGO=BM.MOTIVO_INUTILIZACAO WHERE D.CODIGO_SHT='03'");
        // Cessions are recognised by the destination's description in capitals, so the register's
        // wording has to keep the word CEDIDO.
        linha("frmEmpBolCedida: cedidas a uma agência",
              "SELECT COUNT(*) FROM BOLSA_MOVIMENTO BM JOIN DESTINO D ON D.CODIGO=BM.DESTINO WHERE BM.SISTEMA=1 AND "
              "UPPER(D.DESCRICAO) LIKE '%CEDIDO%' AND BM.AGENCIA>1");
        linha("frmEmpBolCedida: cedidas a um banco de sangue",
              "SELECT COUNT(*) FROM BOLSA_MOVIMENTO BM JOIN DESTINO D ON D.CODIGO=BM.DESTINO JOIN BANCO_SANGUE B ON "
              "B.CODIGO=BM.BANCO_SANGUE WHERE BM.SISTEMA=1 AND UPPER(D.DESCRICAO) LIKE '%CEDIDO%'");
        // The twelve codes are the ones historicoNaOrdem puts in order. With all of them present
        // the query returns 12. With only eleven, HAVING removes the one result row and conta
        // gives 0, which fails.
        linha("frmHisDoacao: cada passo registrado",
              "SELECT COUNT(DISTINCT HISTORICO) FROM HISTORICO_DOACAO WHERE HISTORICO IN (1,2,3,4,7,8,9,14,16,18,19,20) "
              "HAVING COUNT(DISTINCT HISTORICO)=12");
        linha("frmHisDoacao: toda doação com histórico",
              "SELECT COUNT(*) FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM DOACAO D WHERE NOT EXISTS "
              "(SELECT 1 FROM HISTORICO_DOACAO H WHERE H.DOACAO=D.CODIGO))");
    }

    void cadaJanelaTemOQueMostrar()
    {
        // As in movimentoDeUmBancoDeSangue, a positive count passes. These queries run before the
        // tests that save through windows.
        QFETCH(QString, sql);
        QVERIFY(conta(sql) > 0);
    }

    // The reception opens a waiting donation with its donor, address and photo.
    void recepcao()
    {
        // conta also serves to read a single number: here it is the highest donation code in the
        // phase. With none waiting the result would be 0.
        const int codigo = conta(QStringLiteral("SELECT MAX(CODIGO) FROM DOACAO WHERE FASE='Aguardando Entrevista'"));
        frmDoacao w;
        w.AtualizaDados(codigo, -1, QString());
        QVERIFY(w.CodigoFK() > 0);
        QVERIFY(!w.txtCampo[0]->text().isEmpty());
        QVERIFY(!w.txtCampo[8]->text().isEmpty());
        QVERIFY(!w.imgCampo->pixmap().isNull());
        // A failed check above returns from the test, so the picture is saved only once the window
        // has shown the donor and the photo.
        salva(&w, QStringLiteral("recepcao.png"));
    }

    // The screening of a waiting donation shows the questionnaire.
    void triagem()
    {
        // This picks the donation that recepcao opened, as long as that test has not changed its
        // phase. It only loads the window and saves nothing.
        const int codigo = conta(QStringLiteral("SELECT MAX(CODIGO) FROM DOACAO WHERE FASE='Aguardando Entrevista'"));
        frmTriagem w;
        w.CarregaDados(codigo);
        QVERIFY(w.axgQuestoes->rows() >= 6);
    }

    // A closed donation's history runs from the reception to the release checks.
    void historico()
    {
        // The donation must have gone the whole way: closed, not rejected, and with a component
        // that has its second check. The age limit takes only donations from more than ten days
        // ago; on the 20th, for example, those dated before the 10th.
        const int codigo = conta(QStringLiteral(
            "SELECT MAX(CODIGO) FROM DOACAO D WHERE FASE='Encerrada' AND CAUSA_REJEICAO=0 AND DATA<CURRENT_DATE-10 AND "
            "EXISTS (SELECT 1 FROM "
            "BOLSA_ESTOQUE BE WHERE BE.DOACAO=D.CODIGO AND BE.CONFERENCIA2>0)"));
        frmHisDoacao w;
        w.Atualiza(codigo);
        // The path in historicoNaOrdem has twelve codes, and this donation is expected to have at
        // least as many entries.
        QVERIFY(w.axgHistorico->rows() >= 12);
        // The grid fetches the texts of the rows it paints: read its record set.
        const RecordsetPtr rs = w.axgHistorico->Recordset();
        // The first and last records are compared by their text, so the order of the record set is
        // checked too and not only its content.
        QVERIFY(rs);
        rs->MoveFirst();
        QVERIFY(rs->value(1).toString().startsWith(QStringLiteral("Recepção gravada")));
        rs->MoveLast();
        QCOMPARE(rs->value(1).toString(), QStringLiteral("Segunda conferência de liberação"));
    }

    // A collection can draw a label from the active range.
    void faixaDeEtiquetas()
    {
        EtiquetaNumero::Saldos saldos;
        QString erro;
        // LeSaldos reports success by its return value and puts the reason for a failure in erro,
        // which becomes the test's message. The total is looked at only after that.
        QVERIFY2(EtiquetaNumero::LeSaldos(*gConexao->Ativa(), -1, &saldos, &erro), qPrintable(erro));
        QVERIFY(saldos.total > 0);
    }

    // A waiting donor's bag is collected with a label drawn from the range
    // and the demo's supplies; the bag then goes into processing.
    void coletaEProcessamento()
    {
        // This test changes the demo: the chosen donation goes from 'Aguardando Coleta' through
        // 'Aguardando Processamento' to 'Processamento'. Each step is confirmed in the database
        // and not in the window.
        const int codigo = conta(QStringLiteral("SELECT MAX(CODIGO) FROM DOACAO WHERE FASE='Aguardando Coleta'"));
        {
            // The inner block destroys the collection window before the processing window is
            // created, so the second one has to get its data from what was saved.
            frmColeta w;
            w.CarregaDados(codigo);
            QVERIFY(w.fraBolsaColeta->isEnabled());
            // Manufacturer code and lot are typed as at the counter. They name one of the demo's
            // supplies, so a change of the supplies has to be repeated here.
            w.txtFabricanteCodigo->setText(QStringLiteral("7891"));
            w.txtFabricanteLote->setText(QStringLiteral("L2408A"));
            w.dcbCampo[4]->setBoundText(1);
            // The same segment is expected in the processing window further down, which ties the
            // two halves of the test together.
            w.txtCampo[2]->setText(QStringLiteral("S1"));
            // The click draws the number and puts it in txtCampo[1]. It is expected to begin with
            // the current year, so a label drawn in 2031 would start with "2031".
            w.cmdGerarEtiqueta->click();
            QVERIFY(w.txtCampo[1]->text().startsWith(QString::number(QDate::currentDate().year())));
            w.Salvar();
        }
        // The result of Salvar is judged by the phase found in the database afterwards. A box
        // raised while saving would also fail the test, through cleanup.
        QCOMPARE(texto(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {codigo}),
                 QStringLiteral("Aguardando Processamento"));
        frmProcessamento w(nullptr, gConexao->Ativa());
        QVERIFY(w.CarregaDados(codigo));
        // This value was typed in the collection window, so finding it here shows that the
        // processing window read the saved collection.
        QCOMPARE(w.txtSegmentoBolsa->text(), QStringLiteral("S1"));
        // The end lies after the start, twelve minutes later. Both employee lists get employee 3,
        // who is not the demo's own user.
        w.txtHoraInicio->setText(QStringLiteral("08:00"));
        w.txtHoraTermino->setText(QStringLiteral("08:12"));
        w.txtHomogeneizador->setText(QStringLiteral("2"));
        w.dcbFunResColeta[0]->setBoundText(3);
        w.dcbFunResColeta[1]->setBoundText(3);
        // Unlike the collection window's Salvar, Grava tells whether it succeeded, so it is
        // checked directly before the phase is read back.
        QVERIFY(w.Grava());
        QCOMPARE(texto(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {codigo}),
                 QStringLiteral("Processamento"));
    }

    // The demo's user (employee 1) makes the first release check of a bag
    // and the second of one that another employee checked first.
    void conferenciasDeLiberacao()
    {
        // The columns are used by position below: 0 the bag, 1 its label, 2 the manufacturer's
        // code, 3 the lot and 4 the segment. Changing their order here means changing the indexes
        // where the fields are typed.
        const RecordsetPtr primeira = abre(QStringLiteral(
            "SELECT FIRST 1 BE.CODIGO, C.ETIQUETA_BOLSA, B.FABRICANTE_CODIGO, B.FABRICANTE_LOTE, C.SEGMENTO_BOLSA FROM "
            "BOLSA_ESTOQUE BE JOIN DOACAO D ON D.CODIGO=BE.DOACAO JOIN COLETA C ON C.DOACAO=D.CODIGO JOIN BOLSA B ON "
            "B.CODIGO=C.BOLSA WHERE D.FASE='Encerrada' AND COALESCE(BE.CONFERENCIA1,0)<=0 AND "
            "BE.VENCIMENTO>=CURRENT_DATE ORDER BY BE.CODIGO DESC"));
        QVERIFY(primeira && !primeira->Eof());
        // The bag for the second check must have been checked first by someone other than employee
        // 1, which is why the condition is >1 and not >0.
        const RecordsetPtr segunda = abre(QStringLiteral(
            "SELECT FIRST 1 BE.CODIGO, C.ETIQUETA_BOLSA FROM BOLSA_ESTOQUE BE JOIN COLETA C ON C.DOACAO=BE.DOACAO "
            "WHERE BE.CONFERENCIA1>1 AND COALESCE(BE.CONFERENCIA2,0)<=0 AND BE.VENCIMENTO>=CURRENT_DATE "
            "ORDER BY BE.CODIGO DESC"));
        QVERIFY(segunda && !segunda->Eof());
        // The fake frame stands in for the main window. Its flag and the state of its menu action
        // decide which check the user may make. It is set before the window is created, because
        // the window has the first check's fields enabled right after construction.
        FakeFrame frame;
        frame.primeira = true;
        frame.acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(true);
        frmBolConferencia w(nullptr, gConexao->Ativa());
        QVERIFY(w.fraPrimeira->isEnabled());
        // For the first check the bag is identified by label and code, and then confirmed by the
        // manufacturer's code, the lot and the segment, all as recorded at its collection.
        w.txtInput[0]->setText(primeira->value(1).toString());
        w.txtInput[1]->setText(primeira->value(0).toString());
        w.txtInput[9]->setText(primeira->value(2).toString());
        w.txtInput[3]->setText(primeira->value(3).toString());
        w.txtInput[4]->setText(primeira->value(4).toString());
        w.Salvar();
        // The column holds the code of the employee who checked, so 1 is the gFuncionario set in
        // initTestCase and not a yes or no flag.
        QCOMPARE(conta(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {primeira->value(0)}),
                 1);

        // The right is switched from the first check to the second while the window stays open.
        // Novo comes after the change, so that the window takes up the new state before the second
        // frame is tested.
        frame.primeira = false;
        frame.acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(false);
        w.Novo();
        QVERIFY(w.fraSegunda->isEnabled());
        // The second check has its own tab, which is made current before the fields are filled and
        // saved.
        w.sstConferencia->setCurrentIndex(1);
        // Here the label and the bag's code are enough. The manufacturer's data is typed only for
        // the first check.
        w.txtInput[6]->setText(segunda->value(1).toString());
        w.txtInput[2]->setText(segunda->value(0).toString());
        w.Salvar();
        QCOMPARE(conta(QStringLiteral("SELECT CONFERENCIA2 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {segunda->value(0)}),
                 1);
    }

    // Each component the demo transfuses goes by its own compatibility: the
    // register the transfusion window checks holds it (and no pair the rule
    // refuses), and no transfusion of the demo breaks it.
    void transfusoesPelaCompatibilidade_data()
    {
        // The codes are those of COMPONENTE_SANGUINEO and choose the branch in regra. Whole blood
        // has its register checked like the others, but is expected to have no transfusion.
        QTest::addColumn<int>("componente");
        QTest::addColumn<bool>("transfundido"); // the demo transfuses it
        QTest::newRow("sangue total") << 1 << false;
        QTest::newRow("hemácias") << 2 << true;
        QTest::newRow("plasma fresco") << 3 << true;
        QTest::newRow("crioprecipitado") << 5 << true;
        QTest::newRow("plaquetas") << 6 << true;
    }

    void transfusoesPelaCompatibilidade()
    {
        QFETCH(int, componente);
        QFETCH(bool, transfundido);
        // The component itself must be marked as matched by the recipient's type, besides having
        // its pairs registered.
        QCOMPARE(texto(QStringLiteral("SELECT COMPATIBILIDADE_RECEPTOR FROM COMPONENTE_SANGUINEO WHERE CODIGO=?"),
                       {componente}),
                 QStringLiteral("Sim"));
        const QString pares = QStringLiteral(
            "SELECT COUNT(*) FROM COMPATIBILIDADE_CS C JOIN TIPO_SANGUINEO TD ON TD.CODIGO=C.TIPO_SANGUINEO_DOADOR "
            "JOIN TIPO_SANGUINEO TR ON TR.CODIGO=C.TIPO_SANGUINEO_RECEPTOR WHERE C.COMPONENTE_SANGUINEO=?");
        // There must be registered pairs, since the next check counts wrong ones and would also
        // pass on an empty register.
        QVERIFY(conta(pares, {componente}) > 0);
        // NOT has to cover the whole rule, which works because regra returns its conditions in
        // parentheses. The joins provide the aliases TD and TR that it uses.
        QCOMPARE(conta(pares + QStringLiteral(" AND NOT ") + regra(componente), {componente}), 0);
        // The donor's type comes through the bag's donation and the recipient's through the
        // movement, under the same aliases TD and TR, so the same rule can be appended.
        const QString transfusoes = QStringLiteral(
            "SELECT COUNT(*) FROM BOLSA_MOVIMENTO BM JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE M ON "
            "M.BOLSA_MOVIMENTO=BM.CODIGO JOIN BOLSA_ESTOQUE BE ON BE.CODIGO=M.BOLSA_ESTOQUE JOIN DOACAO D ON "
            "D.CODIGO=BE.DOACAO JOIN RECEPTOR R ON R.CODIGO=BM.RECEPTOR JOIN TIPO_SANGUINEO TD ON "
            "TD.CODIGO=D.TIPO_SANGUINEO JOIN TIPO_SANGUINEO TR ON TR.CODIGO=R.TIPO_SANGUINEO WHERE BM.DESTINO=1 AND "
            "BE.COMPONENTE_SANGUINEO=?");
        // Comparing two booleans covers both cases: red cells must have at least one transfusion,
        // and whole blood must have none.
        QCOMPARE(conta(transfusoes, {componente}) > 0, transfundido);
        QCOMPARE(conta(transfusoes + QStringLiteral(" AND NOT ") + regra(componente), {componente}), 0);
        // The check above used the rule written in this class. This one uses the register, so a
        // transfusion whose pair fits the rule but was not registered is still found.
        QCOMPARE(conta(transfusoes + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM COMPATIBILIDADE_CS C WHERE "
                                                    "C.COMPONENTE_SANGUINEO=BE.COMPONENTE_SANGUINEO AND "
                                                    "C.TIPO_SANGUINEO_DOADOR=TD.CODIGO AND "
                                                    "C.TIPO_SANGUINEO_RECEPTOR=TR.CODIGO)"),
                       {componente}),
                 0);
    }

    // The demo's user records the transfusion of a released bag to a
    // recipient of a fitting blood type, himself responsible, with the
    // recipient's convênio; a bag the recipient's type may not receive is
    // refused first, as its number is typed.
    void transfusao_data()
    {
        // The two components follow different rules, and each row uses up a bag of its own kind,
        // so one does not take the other's bag.
        QTest::addColumn<int>("componente");
        QTest::newRow("hemácias") << 2;
        QTest::newRow("plasma fresco") << 3;
    }

    void transfusao()
    {
        // The query pairs each free, released bag with each recipient above code 1 and ends in
        // AND, so a condition must follow it. The two checks must be by different employees. With
        // FIRST 1 and the order added below, the result is the bag with the highest code and, for
        // it, the recipient with the lowest.
        QFETCH(int, componente);
        const QString liberada = QStringLiteral(
            "SELECT FIRST 1 BE.CODIGO, R.CODIGO, R.NASCIMENTO, R.SEXO FROM BOLSA_ESTOQUE BE JOIN DOACAO D ON "
            "D.CODIGO=BE.DOACAO JOIN TIPO_SANGUINEO TD ON TD.CODIGO=D.TIPO_SANGUINEO JOIN RECEPTOR R ON R.CODIGO>1 "
            "JOIN TIPO_SANGUINEO TR ON TR.CODIGO=R.TIPO_SANGUINEO WHERE BE.COMPONENTE_SANGUINEO=? AND "
            "D.FASE='Encerrada' AND BE.CONFERENCIA1>0 AND BE.CONFERENCIA2>0 AND BE.CONFERENCIA1<>BE.CONFERENCIA2 AND "
            "BE.VENCIMENTO>=CURRENT_DATE AND NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE "
            "M.BOLSA_ESTOQUE=BE.CODIGO) AND ");
        const QString ordem = QStringLiteral(" ORDER BY BE.CODIGO DESC, R.CODIGO");
        // This finds a pair the rule refuses, and the next query one that both the rule and the
        // register accept. Both are read before any window opens, so the demo must offer one of
        // each for the component.
        const RecordsetPtr recusado = abre(liberada + QStringLiteral("NOT ") + regra(componente) + ordem, {componente});
        QVERIFY(recusado && !recusado->Eof());
        const RecordsetPtr par = abre(liberada + regra(componente) + QStringLiteral(
                                          " AND EXISTS (SELECT 1 FROM COMPATIBILIDADE_CS C WHERE "
                                          "C.COMPONENTE_SANGUINEO=BE.COMPONENTE_SANGUINEO AND "
                                          "C.TIPO_SANGUINEO_DOADOR=TD.CODIGO AND C.TIPO_SANGUINEO_RECEPTOR=TR.CODIGO)")
                                          + ordem,
                                      {componente});
        QVERIFY(par && !par->Eof());
        // The same steps serve the refused and the accepted pair, so the two differ only in the
        // blood types. The result is empty when the transfusion was saved, or otherwise names the
        // step that stopped it.
        const auto transfunde = [&](const RecordsetPtr &rs) {
            const int bolsa = rs->value(0).toInt();
            frmTraBolsa w;
            w.show();
            EstradaJanelas::preencheReceptor(w, rs->value(1).toInt(), 1);
            // The recipient's own birth date and sex.
            w.mskNascimento->setText(rs->value(2).toDate().toString(QStringLiteral("dd/MM/yyyy")));
            w.dcbSexo->setBoundText(rs->value(3));
            // The list of responsible employees is searched for employee 1, so a user who is not
            // offered gets a message of his own.
            bool oferecido = false;
            if (const RecordsetPtr r = w.dcbResponsavel->Recordset())
                for (r->MoveFirst(); !r->Eof(); r->MoveNext())
                    oferecido = oferecido || r->value(0).toInt() == 1;
            if (!oferecido)
                return QStringLiteral("responsável não oferecido");
            // The first convênio of the window's own list is chosen, so the test does not depend
            // on a particular code. An empty list ends the attempt with its own message.
            const RecordsetPtr convenios = w.dcbConvenio->Recordset();
            if (!convenios || convenios->Eof())
                return QStringLiteral("lista de convênios vazia");
            convenios->MoveFirst();
            w.dcbConvenio->setBoundText(convenios->value(0));
            // The bag is entered before saving. For the refused pair the attempt must end here,
            // with the window's box already recorded by the hook.
            if (!EstradaJanelas::entraBolsa(w, bolsa))
                return QStringLiteral("bolsa recusada na grade");
            // One question may come up during the save and is answered with Yes. The count goes
            // back to zero right after, so that an unused answer cannot confirm a later question.
            mSim = 1;
            const bool salvo = w.salva();
            mSim = 0;
            return salvo ? QString() : QStringLiteral("não gravada");
        };
        // The code is kept for the query that makes sure the refused bag was not attached to any
        // movement.
        const int incompativel = recusado->value(0).toInt();
        QCOMPARE(transfunde(recusado), QStringLiteral("bolsa recusada na grade"));
        // A refusal alone could have another cause, so the recorded box must also name the
        // compatibility.
        QVERIFY2(mCaixas.join(QLatin1Char('|')).contains(QStringLiteral("não é compatível")),
                 qPrintable(mCaixas.join(QLatin1Char('|'))));
        // This box was expected. Left in the list it would make cleanup fail the row.
        mCaixas.clear();
        QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=?"),
                       {incompativel}),
                 0);

        const int bolsa = par->value(0).toInt();
        // The accepted pair was chosen before the refused attempt and is still free, because that
        // attempt ended before anything was saved.
        const QString falha = transfunde(par);
        QVERIFY2(falha.isEmpty(), qPrintable(falha + QLatin1Char('|') + mCaixas.join(QLatin1Char('|'))));
        // The result is checked from the application's side by the bag's situation, and then in
        // the table by the convênio stored with the movement.
        clsBolsa b(gConexao->Ativa());
        QVERIFY(b.MatchConsulta(QString::number(bolsa)));
        QCOMPARE(int(b.Situacao()), int(TRANSFUNDIDA));
        // The query selects the convênio's code and not a count, so a value above zero means the
        // transfusion is linked to one.
        QVERIFY(conta(QStringLiteral("SELECT BM.CONVENIO FROM BOLSA_MOVIMENTO BM JOIN BOLSA_MOVIMENTO_BOLSA_ESTOQUE M "
                                     "ON M.BOLSA_MOVIMENTO=BM.CODIGO WHERE M.BOLSA_ESTOQUE=?"),
                      {bolsa})
                > 0);
    }

    // Bags of each kind are what the system's own rule says of them.
    void situacaoDasBolsas_data()
    {
        // Here each query gives the code of one bag, the highest of its kind, and situacao is what
        // clsBolsa must say of it.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("situacao");
        // The texts are joined in order: bolsa ends in AND and needs a condition, which is 1=1
        // where the movement alone decides. movida leaves a parenthesis open after its own AND, so
        // each row that uses it has to add a condition and close it.
        const QString bolsa = QStringLiteral("SELECT MAX(BE.CODIGO) FROM BOLSA_ESTOQUE BE JOIN DOACAO D ON "
                                             "D.CODIGO=BE.DOACAO WHERE BE.VENCIMENTO>=CURRENT_DATE AND ");
        const QString semMovimento = QStringLiteral(
            " AND NOT EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M WHERE M.BOLSA_ESTOQUE=BE.CODIGO)");
        const QString movida = QStringLiteral(
            " AND EXISTS (SELECT 1 FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE M JOIN BOLSA_MOVIMENTO BM ON "
            "BM.CODIGO=M.BOLSA_MOVIMENTO WHERE M.BOLSA_ESTOQUE=BE.CODIGO AND ");
        QTest::newRow("em sorologia") << bolsa + QStringLiteral("D.FASE='Aguardando Sorologia'")
                                      << int(AGUARDANDO_SOROLOGIA);
        QTest::newRow("por conferir")
            << bolsa + QStringLiteral("D.FASE='Encerrada' AND COALESCE(BE.CONFERENCIA1,0)<=0") + semMovimento
            << int(AGUARDANDO_LIBERACAO);
        QTest::newRow("liberada") << bolsa + QStringLiteral("BE.CONFERENCIA2>0") + semMovimento << int(LIBERADA);
        QTest::newRow("transfundida") << bolsa + QStringLiteral("1=1") + movida +
                                             QStringLiteral("BM.DESTINO=1 AND M.DATA_DEVOLUCAO IS NULL)")
                                      << int(TRANSFUNDIDA);
        // A returned bag still has its movement, yet it is expected to be released again. The
        // return date is what separates it from the transfused bag in the row before.
        QTest::newRow("devolvida ao estoque")
            << bolsa + QStringLiteral("1=1") + movida + QStringLiteral("M.DATA_DEVOLUCAO IS NOT NULL)") << int(LIBERADA);
        QTest::newRow("inutilizada") << bolsa + QStringLiteral("1=1") + movida + QStringLiteral("BM.DESTINO=3)")
                                     << int(DESTINADA);
        QTest::newRow("cedida a uma agência") << bolsa + QStringLiteral("1=1") + movida + QStringLiteral("BM.AGENCIA=2)")
                                              << int(INDISPONIVEL_AGENCIA);
    }

    void situacaoDasBolsas()
    {
        QFETCH(QString, sql);
        QFETCH(int, situacao);
        // MAX over no rows gives null, which conta turns into 0, so a kind the demo does not have
        // fails on the next line and not inside clsBolsa.
        const int codigo = conta(sql);
        QVERIFY(codigo > 0);
        clsBolsa b(gConexao->Ativa());
        QVERIFY(b.MatchConsulta(QString::number(codigo)));
        QCOMPARE(int(b.Situacao()), situacao);
    }

    // Each state-system send window lists what is owed over the last month,
    // its check box as it opens.
    void envios_data()
    {
        // The row holds the window's name, from which envios decides the class to create.
        QTest::addColumn<QString>("janela");
        for (const char *j : {"frmArqBDDS", "frmArqBMTSTransfundido", "frmArqBMTSInutilizado"})
            QTest::newRow(j) << QString::fromLatin1(j);
    }

    void envios()
    {
        QFETCH(QString, janela);
        // The three windows are handled through their common base, so the steps below are written
        // once. A new name in the data needs a branch of its own, because the last one takes
        // whatever is left.
        std::unique_ptr<frmArqLote> w;
        if (janela == QLatin1String("frmArqBDDS"))
            w = std::make_unique<frmArqBDDS>();
        else if (janela == QLatin1String("frmArqBMTSTransfundido"))
            w = std::make_unique<frmArqBMTSTransfundido>();
        else
            w = std::make_unique<frmArqBMTSInutilizado>();
        // Both dates come from the same reading of the clock and are typed in the format of the
        // window's fields. On 31 March the period would begin on 1 March.
        const QDate hoje = QDate::currentDate();
        w->mskDataInicial->setText(hoje.addDays(-30).toString(QStringLiteral("dd/MM/yyyy")));
        w->mskDataFinal->setText(hoje.toString(QStringLiteral("dd/MM/yyyy")));
        w->botaoPendentes()->click();
        // A text that is not a number reads as 0 and fails as well. The window's own text area is
        // used as the message, since it may tell why nothing was listed.
        QVERIFY2(w->lblNrRegistros->text().toInt() > 0, qPrintable(w->rtbBDDS->toPlainText()));
    }

    // The serology of a typed donation shows its exams and their results.
    void sorologia()
    {
        const int codigo = conta(QStringLiteral("SELECT MAX(CODIGO) FROM DOACAO WHERE FASE='Aguardando conferência'"));
        frmSorResultado w;
        w.CarregaDoacao(codigo);
        // The phase shown is compared with the phase the donation was selected by, so it is clear
        // that this donation was loaded.
        QCOMPARE(w.lblFase->text(), QStringLiteral("Aguardando conferência"));
        QVERIFY(w.axgResultados->rows() >= 8);
        QCOMPARE(w.axgResultados->TextMatrix(1, 2), QStringLiteral("NEG"));
        // Tall enough for the whole exam table.
        w.resize(880, 600 + 14 * w.axgResultados->rows());
        salva(&w, QStringLiteral("sorologia.png"));
    }

    // The stock, as a table and as the menu opens it, counts released bags.
    void estoque()
    {
        frmEstoque tabela(nullptr, gConexao->Ativa());
        // The kind of view is chosen before the stock is loaded, here and for the second window.
        tabela.TipoVisual = false;
        tabela.AtualizaEstoque();
        // The quantities are summed from the third column on, leaving the first two out. A cell
        // without an item is passed over, and one without a number adds 0.
        int bolsas = 0;
        for (int r = 0; r < tabela.dbgEstoque->rowCount(); ++r)
            for (int c = 2; c < tabela.dbgEstoque->columnCount(); ++c)
                if (QTableWidgetItem *item = tabela.dbgEstoque->item(r, c))
                    bolsas += item->text().toInt();
        QVERIFY(bolsas > 0);
        salva(&tabela, QStringLiteral("estoque-tabela.png"));
        // The visual form gets no check of its numbers. It only has to load without raising a box
        // and, when pictures are asked for, to be saved.
        frmEstoque visual(nullptr, gConexao->Ativa());
        visual.TipoVisual = true;
        visual.AtualizaEstoque();
        salva(&visual, QStringLiteral("estoque.png"));
    }

private:
    /** Whether a donor's type (TD, a TIPO_SANGUINEO row) fits a recipient's
     *  (TR) for the component: red cells by the donor's red cells, plasma
     *  and cryoprecipitate by the donor's plasma (a group O recipient takes
     *  any), platelets by their plasma and, carrying red cells, by Rh; whole
     *  blood by both. */
    static QString regra(int componente)
    {
        // Each piece has its own parentheses so it can be combined with others and follow a NOT.
        // Red cells and plasma run in opposite directions: from a donor A to a recipient AB the
        // red cells fit, since TR.GRUPO is 'AB', but plasma does not, as the groups differ, the
        // donor is not AB and the recipient is not O.
        const QString hemacias = QStringLiteral("(TD.GRUPO='O' OR TD.GRUPO=TR.GRUPO OR TR.GRUPO='AB')");
        const QString plasma = QStringLiteral("(TD.GRUPO=TR.GRUPO OR TD.GRUPO='AB' OR TR.GRUPO='O')");
        // An Rh negative donor fits either recipient, while a positive one needs a positive
        // recipient.
        const QString rh = QStringLiteral("(TD.FATOR_RH='Negativo' OR TR.FATOR_RH='Positivo')");
        // Whole blood asks for the same group, the one case in which both the red cell and the
        // plasma rule hold for equal and unequal factors alike only with Rh added. The default
        // serves components 3 and 5, which ignore Rh, and would also take any new code.
        switch (componente) {
        case 1: return QStringLiteral("(TD.GRUPO=TR.GRUPO AND ") + rh + QLatin1Char(')');
        case 2: return QLatin1Char('(') + hemacias + QStringLiteral(" AND ") + rh + QLatin1Char(')');
        case 6: return QLatin1Char('(') + plasma + QStringLiteral(" AND ") + rh + QLatin1Char(')');
        default: return plasma;
        }
    }

    // The result stands on its first row, or at the end when nothing was found. It may also be
    // null, so callers check both before reading. The provider is local to the call, while the
    // record set is handed on to the caller.
    RecordsetPtr abre(const QString &sql, const QVariantList &params = {})
    {
        FBDataProvider dp;
        dp.setFBConexao(gConexao->Ativa());
        RecordsetPtr rs = dp.rsOpen(sql, params);
        if (rs && !rs->Eof())
            rs->MoveFirst();
        return rs;
    }

    // This gives the first column of the first row as text. No row gives an empty string, which
    // the history checks read as no offender found.
    QString texto(const QString &sql, const QVariantList &params)
    {
        FBDataProvider dp;
        dp.setFBConexao(gConexao->Ativa());
        const RecordsetPtr rs = dp.rsOpen(sql, params);
        return rs && !rs->Eof() ? rs->value(0).toString() : QString();
    }

    // The first column of the first row is read as a number, so it serves for counts and for
    // single codes. No row or a null value gives 0, which is why callers test for a value above
    // zero.
    int conta(const QString &sql, const QVariantList &params = {})
    {
        FBDataProvider dp;
        dp.setFBConexao(gConexao->Ativa());
        const RecordsetPtr rs = dp.rsOpen(sql, params);
        return rs && !rs->Eof() ? rs->value(0).toInt() : 0;
    }

    static void salva(QWidget *w, const QString &nome)
    {
        // Without the variable nothing is shown or written, so the tests do the same checks in
        // both cases.
        const QString pasta = qEnvironmentVariable("ZELBO_SCREENSHOTS");
        if (pasta.isEmpty())
            return;
        // The window is shown and the pending events are handled first, so that it is laid out and
        // painted before it is grabbed.
        w->show();
        QCoreApplication::processEvents();
        // The folder is made when missing. A failed check in this helper marks the test as failed
        // but returns only from the helper, so the calling test goes on.
        QVERIFY(QDir().mkpath(pasta));
        QVERIFY(w->grab().save(QDir(pasta).filePath(nome)));
    }

    // The demo stays open as a member for the whole run. initTestCase opens it and cleanupTestCase
    // closes it.
    TestEnv::DemoAberto mDemo;
    // Texts of the boxes raised since the list was last emptied. The hook adds to it, cleanup
    // requires it to be empty and transfusao empties it after the refusal it expects.
    QStringList mCaixas;
    int mSim = 0; ///< questions still to be answered Yes
};

// QTEST_MAIN creates the application object the widgets need and runs the class. The class is
// declared in this source with Q_OBJECT, so the generated moc code has to be included after it.
QTEST_MAIN(tst_Demo)
#include "tst_Demo.moc"
