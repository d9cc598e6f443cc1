/*
 * Drives the discard batch window through its own buttons and checks the results on screen, in the
 * database, in the printed listing and in the requests a fake server received. One environment is
 * prepared and seeded for the whole run, while the rows linking movements to stock bags are
 * rebuilt before each test, because sending stamps DATA_BMTS on them. A test scripts the server's
 * answers first, fills in the period, clicks, waits for the sending to end where there is any, and
 * then compares the text box, the counter, the tables and the captured messages.
 */
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/report/Report.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "sht/frmArqBMTSInutilizado.h"
#include "tests/support/MessageLog.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// Shared by all tests and left in place between them, with parent rows ahead of the rows that
// refer to them. Stock bags 1 and 2 come from one donation, labelled 123, and differ only in
// component; stock bag 4 came on loan with label R-123. The expected texts below depend on these
// values.
const char *const kSementes[] = {
    // Released: typed by 5, signed off by 6 and checked by both, the results
    // recorded with the donations (TestEnv::semeia), the bags in date.
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    "UPDATE AGENCIA SET CODIGO_SHT = '0001' WHERE CODIGO = 1",
    "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'VENCIDA', '07')",
    "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (55, 'Outro banco')",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '05' WHERE CODIGO = 11",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = CODIGO WHERE CODIGO IN (2, 3, 4, 5, 6, 7, 8)",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, TIPO_BOLSA, DIGITADOR, SOROLOGIA_CONFERENTE) "
    "VALUES (1, 1, 1, '2024-05-01', 'Encerrada', 'Sangue Total', 5, 6)",
    TestEnv::resultadosDigitados,
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (1, '123')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (1, 1, 2, '2030-01-01', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (2, 1, 3, '2030-01-01', 5, 6)",
    "INSERT INTO EMPRESTIMO (CODIGO, DATA, DOCUMENTO, BANCO_SANGUE) VALUES (1, '2024-05-01', 'R1', 55)",
    "INSERT INTO BOLSA_EMPRESTIMO (CODIGO, EMPRESTIMO, ETIQUETA_BOLSA, DATA_COLETA, INICIAIS, SEGMENTO_BOLSA, TIPO_SANGUINEO) "
    "VALUES (1, 1, 'R-123', '2024-04-30', 'AB', 'S1', 11)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, BOLSA_EMPRESTIMO, COMPONENTE_SANGUINEO, VENCIMENTO) VALUES (4, 1, 6, '2030-01-01')",
    // Movement 1: a discard with a reason; 2: a discard without one; 3: a transfusion.
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, HORA_TERMINO, DESTINO, MOTIVO_INUTILIZACAO, SISTEMA) "
    "VALUES (1, '2024-05-10', '09:30', 3, 1, 1)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, HORA_TERMINO, DESTINO, SISTEMA) VALUES (2, '2024-05-10', '09:30', 3, 1)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, HORA_TERMINO, DESTINO, SISTEMA) VALUES (3, '2024-05-10', '09:30', 1, 1)",
};

} // namespace

/** The discard batch window over a fake state system: what its pending list
 *  shows and what its run sends (more than the list), pools, stored
 *  refusals, the sent list and the printed listing. */
class tst_frmArqBMTSInutilizado : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        QVERIFY2(mAmb.semeia(kSementes, &erro), qPrintable(erro));
        mAmb.setIni(QStringLiteral("Timeout"), QStringLiteral("5"));
        gModo = QStringLiteral("Prod");
        gUnidade = 1;
        frmArqLote::setEscalaPausas(0);
        // A user who may send.
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Envio"), true, true, true, true, true, QStringLiteral("mnuFerBMTSInutilizado"));
    }

    // Runs before each test, so no test depends on what an earlier one sent or had refused. The
    // tuples read link code, movement, stock bag and pool; an empty QVariant binds NULL, so only
    // link 2 belongs to a pool. Link codes and stock bag codes differ: link 3 is stock bag 4, and
    // link 4 is stock bag 1 again.
    void init()
    {
        for (const char *sql : {"DELETE FROM TEMP_SHT", "DELETE FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE",
                                "ALTER SEQUENCE BM_BE_CODIGO_GEN RESTART WITH 0"})
            QVERIFY(mAmb.exec(QString::fromLatin1(sql)));
        // Own bags with a reason (one pooled), a received bag, a discard
        // without reason, and a transfusion.
        for (const auto &[codigo, movimento, estoque, pool] :
             {std::tuple{1, 1, 1, QVariant()}, {2, 1, 2, QVariant(900)}, {3, 1, 4, QVariant()}, {4, 2, 1, QVariant()},
              {5, 3, 2, QVariant()}})
            QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (CODIGO, BOLSA_MOVIMENTO, BOLSA_ESTOQUE, POOL) "
                                             "VALUES (?, ?, ?, ?)"),
                              {codigo, movimento, estoque, pool}));
        mAmb.servidor().reset();
        mAmb.tokenOk();
        mMsgs.capture();
    }
    // Qt Test calls this even after a failed check, so message capture never outlasts the test
    // that started it.
    void cleanup() { mMsgs.release(); }

    void pendingListAndPrint()
    {
        // Two refusals for the same link row, both of which the printed listing must show.
        for (const char *m : {"primeira", "segunda"})
            QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO TEMP_SHT (BOLSA_MOVIMENTO_BOLSA_ESTOQUE, MENSAGEM, DATA) "
                                             "VALUES (1, ?, '2024-05-11')"),
                              {QLatin1String(m)}));
        frmArqBMTSInutilizado w;
        // A run may start before any list.
        QVERIFY(w.cmdGravarArquivo->isEnabled());
        periodo(w);
        w.cmdGerar->click();
        QVERIFY2(mMsgs.isEmpty(), qPrintable(mMsgs.value(0).text));
        // Links 1 and 2 share date, label and reason but have components 2 and 3, hence two lines.
        // Link 5 is missing too, being a transfusion.
        const QStringList linhas = w.rtbBDDS->toPlainText().split(QLatin1Char('\n'));
        // One line per date, label, reason and component: the received bag
        // and the discard without reason are not listed.
        QCOMPARE(linhas.size(), 2);
        // The donation's label 123 is padded with zeros to 11 digits.
        QVERIFY2(linhas[0].startsWith(QStringLiteral("10/05/2024 - 00000000123 - VENCIDA - ")), qPrintable(linhas[0]));
        // The prefix checked above takes 37 characters (10 + 3 + 11 + 3 + 7 + 3), which leaves 74
        // for the rest of the line.
        QCOMPARE(linhas[0].size(), 111);
        QCOMPARE(w.lblNrRegistros->text(), QStringLiteral("2"));

        Report r;
        QVERIFY(w.montaRelatorio(r));
        const QString texto = pdfTexto(r);
        for (const char *esperado : {"Listagem de Dados de Inutilizações para Envio SHTWeb", "Período: 01/05/2024 a 31/05/2024",
                                     "VENCIDA", "=>2024-05-11-primeira", "=>2024-05-11-segunda", "Registros: 2"})
            QVERIFY2(texto.contains(QString::fromUtf8(esperado)), qPrintable(QString::fromUtf8(esperado) + "\n" + texto));
        // Each column's header names its own content.
        QVERIFY2(texto.contains(QStringLiteral("Motivo da inutilização")) && texto.contains(QStringLiteral("Recusas do SHT")),
                 qPrintable(texto));
        // The count is case sensitive and covers the whole page, so it fails if the refusals
        // column is headed "Motivo" as well.
        QCOMPARE(texto.count(QStringLiteral("Motivo")), 1);
    }

    void tokenFailureEndsTheRun()
    {
        // Drops the good token answer that init() scripted; the 500 below then meets the first
        // token request.
        mAmb.servidor().reset();
        mAmb.servidor().script(ShtAmbiente::caminhoToken(), FakeShtServer::status(500, "Internal Server Error"));
        frmArqBMTSInutilizado w;
        periodo(w);
        w.cmdGravarArquivo->click();
        QVERIFY(TestEnv::ate([&w] { return !w.emEnvio(); }));
        // The token request is the only one: without a token no discard reaches the server.
        QCOMPARE(mAmb.servidor().requests().size(), 1);
        QCOMPARE(mMsgs.size(), 1);
        QCOMPARE(mMsgs[0].text, QStringLiteral("Não foi possível obter chave(token) de acesso!\nCódigo: 500\n"));
        const QStringList linhas = w.rtbBDDS->toPlainText().split(QLatin1Char('\n'));
        // Newest line first: the interruption, then the failure of stock bag 1, then the empty
        // piece after the last line break. Links 2 to 4 leave no line because the run stops at the
        // first token failure.
        QCOMPARE(linhas.size(), 3);
        QVERIFY2(linhas[0].startsWith(QLatin1String("Envio interrompido")), qPrintable(linhas[0]));
        QVERIFY2(linhas[1].startsWith(QLatin1String("1 - Erro de envio: ")) && linhas[1].contains(QLatin1String("token")),
                 qPrintable(linhas[1]));
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_BMTS IS NOT NULL")).toInt(), 0);
    }

    void runSendsEveryUnsentDiscard()
    {
        // An old refusal for link 1, which is accepted in this run; the TEMP_SHT check further
        // down proves that it is gone afterwards.
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO TEMP_SHT (BOLSA_MOVIMENTO_BOLSA_ESTOQUE, MENSAGEM) VALUES (1, 'velha')")));
        // The pooled bag is refused, the others accepted.
        const QByteArray ok = "{\"codReceptor\":\"\",\"codDestino\":\"X\"}";
        // Answers are consumed in the order scripted, so they fall to links 1, 2 and 3. Link 4
        // needs none, as it is never posted.
        mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"), FakeShtServer::json(ok));
        mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                               FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"pool recusado\"]}"));
        mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"), FakeShtServer::json(ok));
        frmArqBMTSInutilizado w;
        periodo(w);
        w.cmdGravarArquivo->click();
        // Sending can still be under way when the click returns, so the results are read only once
        // emEnvio() turns false.
        QVERIFY(TestEnv::ate([&w] { return !w.emEnvio(); }));
        QVERIFY2(mMsgs.isEmpty(), qPrintable(mMsgs.value(0).text));
        // Four discard rows, the transfusion left out; newest line first,
        // each naming the stock bag. The discard without a reason is tried,
        // but the client will not send a discard it cannot describe.
        const QStringList log = w.rtbBDDS->toPlainText().split(QLatin1Char('\n'));
        // Read from the bottom, the lines are links 1, 2, 3 and 4, shown as stock bags 1, 2, 4 and
        // 1. The fifth entry is the empty piece after the last line break.
        QCOMPARE(log.size(), 5);
        QVERIFY2(log[0].startsWith(QLatin1String("1 - Erro de envio: Movimento da bolsa ")), qPrintable(log[0]));
        QCOMPARE(log.mid(1),
                 QStringList({"4 - Sucesso...", "2 - Erro de envio: recusada pelo SHT: pool recusado", "1 - Sucesso...", ""}));
        // Counts the discards tried, failures included, whereas the pending list counted 2 for the
        // same data.
        QCOMPARE(w.lblNrRegistros->text(), QStringLiteral("4"));
        const auto reqs = mAmb.servidor().requests();
        QStringList pools;
        // Token requests are recorded too, so only posts to the data path are examined. Link 2,
        // with pool 900, is the one that must say True.
        for (const auto &r : reqs)
            if (r.path() == ShtAmbiente::api("/destino/v2/dados"))
                pools << (r.body.contains("\"pool\":\"True\"") ? QStringLiteral("True") : QStringLiteral("False"));
        QCOMPARE(pools, QStringList({"False", "True", "False"}));
        // Only the server's refusal is stored, under the link code and with a prefix. Link 4
        // failed before it was posted and leaves no row.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT LIST(BOLSA_MOVIMENTO_BOLSA_ESTOQUE || ':' || MENSAGEM) FROM TEMP_SHT")).toString(),
                 QStringLiteral("2:Inutilizacao - pool recusado"));
        // Links 1 and 3 were accepted and dated. The refused 2 and the unsent 4 stay open for
        // another run, and 5 is a transfusion; the inner ORDER BY fixes the order of the joined
        // codes.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT LIST(CODIGO) FROM (SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE DATA_BMTS IS NULL ORDER BY CODIGO)")).toString(),
                 QStringLiteral("2,4,5"));
        QVERIFY(w.cmdGerar->isEnabled() && w.cmdBMTS->isEnabled() && w.cmdGravarArquivo->isEnabled());
        // Nothing to print after a run.
        Report r;
        QVERIFY(!w.montaRelatorio(r));

        // The sent list of a window opened afterwards, bags on loan included.
        frmArqBMTSInutilizado outra;
        // Clears the capture so that value(0) below is the message of this click.
        mMsgs.clear();
        outra.cmdBMTS->click();
        QCOMPARE(mMsgs.value(0).text, QStringLiteral("Data não selecionada!"));
        QVERIFY(outra.cmdGravarArquivo->isEnabled());
        // The date list shows days and months without leading zeros, so the search text must be
        // built the same way.
        const QString hoje = QDate::currentDate().toString(QStringLiteral("d/M/yyyy"));
        const auto achados = outra.dlsBMTS->model()->match(outra.dlsBMTS->model()->index(0, 0), Qt::DisplayRole, hoje);
        // match() stops at its first hit by default, so 1 means that today's date was found, not
        // that it is unique.
        QCOMPARE(achados.size(), 1);
        outra.dlsBMTS->setCurrentIndex(achados.first());
        outra.cmdBMTS->click();
        const QStringList linhas = outra.rtbBDDS->toPlainText().split(QLatin1Char('\n'));
        // Links 1 and 3, the two accepted above. The loan label is shown as stored, without zero
        // padding.
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas[0].startsWith(QStringLiteral("10/05/2024 - 00000000123 - VENCIDA - ")), qPrintable(linhas[0]));
        QVERIFY2(linhas[1].startsWith(QStringLiteral("10/05/2024 - R-123 - VENCIDA - ")), qPrintable(linhas[1]));
        // Showing the sent list turns sending off, while a new pending list can still be asked
        // for.
        QVERIFY(outra.cmdGerar->isEnabled() && !outra.cmdGravarArquivo->isEnabled());
    }

private:
    // Covers the whole of May 2024, so the seeded movements of 10/05/2024 fall inside it.
    static void periodo(frmArqLote &w)
    {
        w.mskDataInicial->setText(QStringLiteral("01/05/2024"));
        w.mskDataFinal->setText(QStringLiteral("31/05/2024"));
    }

    // Exports the report and reads it back as text, with -layout keeping the columns side by side.
    // The temporary folder goes away on return, so the text is extracted before that. If the
    // export fails, the error text is returned instead and appears in the caller's failed check.
    static QString pdfTexto(Report &r)
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
        if (!r.exportPdf(pdf))
            return r.errorString();
        QString out;
        TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out);
        return out;
    }

    ShtAmbiente mAmb;
    TestEnv::MessageLog mMsgs;
};

// The moc include has to follow the class, because Q_OBJECT is used in a source file rather than a
// header.
QTEST_MAIN(tst_frmArqBMTSInutilizado)
#include "tst_frmArqBMTSInutilizado.moc"
