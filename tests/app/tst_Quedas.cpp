#include "release/Sorologia.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"

#include "controls/CodeBar128Nox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransacaoSemEspera.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/Estacao.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TravaDeSalvamento.h"

#include <QLocale>
#include <QTest>
#include <QThread>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// Every table one of the saves below writes. Generators are left out: a
// number a killed save took is lost, as it would be after any rollback.
const QStringList tabelas = {
    "DOACAO",         "DOADOR",          "COLETA",          "PROCESSAMENTO",
    "BOLSA_ESTOQUE",  "HISTORICO_DOACAO", "ETIQUETA",       "SOROLOGIA_REAGENTE",
    "RECEPTOR",       "BOLSA_MOVIMENTO", "BOLSA_MOVIMENTO_BOLSA_ESTOQUE",
};

/** Where a donation is brought before the save that is killed. */
enum Etapa { AntesColeta, AntesProcessamento, AntesSorologia, AntesConferencia, AntesTransfusao };

/** What one row's donation is: its code, the ten digits its bag label is
 *  typed with and the red cells' stock code (0 until processed). */
struct Doacao
{
    int codigo = -1;
    QString numero;
    int bolsa = 0;
};

/** The rows of the tables, each row as text, sorted: equal lists mean equal
 *  contents whatever order the database returns. A table that cannot be
 *  read gives a line "!ERRO …", sorted first. */
QStringList fotografia(DbConnection &db)
{
    QStringList linhas;
    for (const QString &tabela : tabelas) {
        // The names are this file's constants.
        const RecordsetPtr rs = db.openRecordset(QStringLiteral("SELECT * FROM ") + tabela);
        if (!rs) {
            linhas << QStringLiteral("!ERRO ") + tabela + QStringLiteral(": ") + db.lastError();
            continue;
        }
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            QStringList campos;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->value(i);
                campos << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            linhas << tabela + QLatin1Char('|') + campos.join(QLatin1Char('|'));
        }
    }
    linhas.sort();
    return linhas;
}

} // namespace

/** A workstation killed (SIGKILL) in the middle of a save through the
 *  windows: collection, processing, serology typing and conference, and
 *  transfusion. Each row brings a new donor's donation to the phase before
 *  that save with the windows of this process, holds the other workstation's
 *  save with a trigger on a table the save writes late, kills it there, and
 *  reads the database through a new connection once the server has dropped
 *  the dead workstation: it must equal what it was before. The same save in
 *  a new workstation process then goes through, once. Through a Firebird
 *  server on 127.0.0.1: the workstations are processes of their own. */
class tst_Quedas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void queda_data();
    void queda();

private:
    Doacao leva(Etapa ate);
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mAmb.valor(sql, params); }
    /** The server's attachments of workstation processes. */
    int estacoes(DbConnection &db);
    /** Waits until the server has no attachment of a workstation left:
     *  a killed one's transaction is then rolled back. */
    bool semEstacoes(DbConnection &db);
    /** A new connection to the main database, as after a restart. */
    std::unique_ptr<DbConnection> conecta();

    ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    int mDoadores = 0;
};

void tst_Quedas::initTestCase()
{
    if (!TestEnv::ServidorFirebird::disponivel())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QString erro;
    QVERIFY2(mAmb.preparar(&erro, true), qPrintable(erro));
    // Only registers and people: every donation is brought along by the windows.
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mAmb.tokenOk();
    mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                           FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":\"99\"}"));
    mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P7\"]}"));
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
}

void tst_Quedas::cleanupTestCase()
{
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

std::unique_ptr<DbConnection> tst_Quedas::conecta()
{
    auto db = std::make_unique<DbConnection>();
    db->open(mAmb.db().params());
    return db;
}

int tst_Quedas::estacoes(DbConnection &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROCESS "
                                    "CONTAINING 'zelbo_estacao'"))
        .toInt();
}

bool tst_Quedas::semEstacoes(DbConnection &db)
{
    // The server drops a killed workstation's attachment once it finds its
    // link closed (the system closed it with the process).
    while (estacoes(db) > 0)
        QThread::msleep(50);
    return true;
}

#define LEVA_OK(cond)                                                                                                  \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            QTest::qFail(qPrintable(QStringLiteral(#cond " | ") + mEstrada->falha()), __FILE__, __LINE__);           \
            return d;                                                                                                  \
        }                                                                                                              \
    } while (false)

Doacao tst_Quedas::leva(Etapa ate)
{
    Doacao d;
    const int n = ++mDoadores;
    d.numero = QString::number(QDate::currentDate().year()) + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
    EstradaJanelas &estrada = *mEstrada;
    d.codigo = estrada.aguardandoColeta(QStringLiteral("DOADOR QUEDA ") + QChar(char16_t(u'A' + n)),
                                        QString::number(12340 + n));
    LEVA_OK(d.codigo > 0);
    if (ate == AntesColeta)
        return d;
    const QString etiqueta = estrada.coleta(d.codigo, d.numero);
    LEVA_OK(etiqueta == DigitoEtiqueta(d.numero.toLongLong()));
    LEVA_OK(estrada.pesagem(d.codigo));
    if (ate == AntesProcessamento)
        return d;
    d.bolsa = estrada.fracionamento(d.codigo);
    LEVA_OK(d.bolsa > 0);
    if (ate == AntesSorologia)
        return d;
    LEVA_OK(estrada.digitacao(d.codigo));
    if (ate == AntesConferencia)
        return d;
    LEVA_OK(estrada.conferencia(d.codigo));
    LEVA_OK(estrada.sorologiaEnviada(d.codigo));
    LEVA_OK(estrada.liberacao(etiqueta, d.bolsa));
    clsBolsa b(&mAmb.db());
    LEVA_OK(b.MatchConsulta(QString::number(d.bolsa)));
    LEVA_OK(b.Situacao() == quint8(LIBERADA));
    return d;
}

void tst_Quedas::queda_data()
{
    QTest::addColumn<int>("etapa");
    QTest::addColumn<QString>("passo");
    QTest::addColumn<int>("funcionario");
    // The table whose trigger holds the save, and rows the save wrote before
    // it (each statement takes the donation's code): another transaction
    // that never waits finds them held at that moment.
    QTest::addColumn<QString>("trava");
    QTest::addColumn<QStringList>("presas");
    QTest::addColumn<QString>("fase");
    QTest::addColumn<QString>("historicoNovo");
    // A statement on the donation's code whose text shows the save's rows.
    QTest::addColumn<QString>("conta");
    QTest::addColumn<QString>("esperado");
    // What the window asks on the way (answered Yes); nothing else is shown.
    QTest::addColumn<QStringList>("perguntas");

    const QString doacao = QStringLiteral("UPDATE DOACAO SET FASE=FASE WHERE CODIGO=?");
    const QString coleta = QStringLiteral("UPDATE COLETA SET SEGMENTO_BOLSA=SEGMENTO_BOLSA WHERE DOACAO=?");
    const QString doador =
        QStringLiteral("UPDATE DOADOR SET NOME=NOME WHERE CODIGO=(SELECT DOADOR FROM DOACAO WHERE CODIGO=?)");

    // Donation and collection rows first, the history row last.
    QTest::newRow("coleta") << int(AntesColeta) << "queda-coleta" << 5 << "HISTORICO_DOACAO"
                            << QStringList{doacao, coleta} << "Aguardando Processamento" << "8"
                            << "SELECT COUNT(*) || ':' || MIN(BOLSA) || ':' || MIN(SEGMENTO_BOLSA) FROM COLETA "
                               "WHERE DOACAO=? AND ETIQUETA_BOLSA IS NOT NULL"
                            << "1:1:S1" << QStringList{};
    // Donation, processing and history rows first, the stock rows last.
    QTest::newRow("processamento")
        << int(AntesProcessamento) << "queda-processamento" << 5 << "BOLSA_ESTOQUE"
        << QStringList{doacao, QStringLiteral("UPDATE PROCESSAMENTO SET DOACAO=DOACAO WHERE DOACAO=?")}
        << Sorologia::AguardandoSorologia << "14"
        << "SELECT LIST(COMPONENTE_SANGUINEO) FROM (SELECT COMPONENTE_SANGUINEO FROM BOLSA_ESTOQUE "
           "WHERE DOACAO=? ORDER BY COMPONENTE_SANGUINEO)"
        << "2,3" << QStringList{QStringLiteral("Deseja encerrar o processamento ?")};
    // Donation, donor, collection and results first, the history row last.
    QTest::newRow("sorologia") << int(AntesSorologia) << "queda-sorologia" << 5 << "HISTORICO_DOACAO"
                               << QStringList{doacao, doador, coleta} << Sorologia::AguardandoConferencia << "7"
                               << "SELECT TIPO_SANGUINEO || ':' || DIGITADOR || ':' || "
                                  "COALESCE(SOROLOGIA_CONFERENTE, 0) FROM DOACAO WHERE CODIGO=?"
                               << "21:5:0" << QStringList{};
    // The conference writes its sign-off alone: the donation row, then the
    // history row.
    QTest::newRow("conferencia") << int(AntesConferencia) << "queda-conferencia" << 6 << "HISTORICO_DOACAO"
                                 << QStringList{doacao} << Sorologia::AguardandoEnvio << "9"
                                 << "SELECT TIPO_SANGUINEO || ':' || DIGITADOR || ':' || SOROLOGIA_CONFERENTE "
                                    "FROM DOACAO WHERE CODIGO=?"
                                 << "21:5:6" << QStringList{};
    // Recipient, document and the bag's claim (its stock row locked) first,
    // the document's bag row last.
    QTest::newRow("transfusao")
        << int(AntesTransfusao) << "queda-transfusao" << 5 << "BOLSA_MOVIMENTO_BOLSA_ESTOQUE"
        << QStringList{QStringLiteral("UPDATE BOLSA_ESTOQUE SET VOLUME=VOLUME WHERE DOACAO=? AND "
                                      "COMPONENTE_SANGUINEO=2")}
        << Sorologia::Encerrada << ""
        << "SELECT COUNT(*) || ':' || MIN(BM.RECEPTOR) || ':' || MIN(BMB.CONFIRMADO) FROM "
           "BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMB JOIN BOLSA_MOVIMENTO BM ON BM.CODIGO=BMB.BOLSA_MOVIMENTO JOIN "
           "BOLSA_ESTOQUE BE ON BE.CODIGO=BMB.BOLSA_ESTOQUE WHERE BE.DOACAO=?"
        << "1:71:-1" << QStringList{};
}

void tst_Quedas::queda()
{
    QFETCH(int, etapa);
    QFETCH(QString, passo);
    QFETCH(int, funcionario);
    QFETCH(QString, trava);
    QFETCH(QStringList, presas);
    QFETCH(QString, fase);
    QFETCH(QString, historicoNovo);
    QFETCH(QString, conta);
    QFETCH(QString, esperado);
    QFETCH(QStringList, perguntas);

    const Doacao d = leva(Etapa(etapa));
    if (QTest::currentTestFailed())
        return;
    const QStringList args = etapa == AntesColeta      ? QStringList{QString::number(d.codigo), d.numero}
                             : etapa == AntesTransfusao ? QStringList{QString::number(d.bolsa), QStringLiteral("71")}
                                                        : QStringList{QString::number(d.codigo)};
    const QString faseAntes = valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d.codigo}).toString();
    const QString historicoAntes = mEstrada->historico(d.codigo);
    quint8 situacaoAntes = 0;
    if (d.bolsa > 0) {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(d.bolsa)));
        situacaoAntes = b.Situacao();
    }
    const auto antes = conecta();
    const QStringList foto = fotografia(*antes);
    QVERIFY2(!foto.isEmpty() && !foto.constFirst().startsWith(QLatin1String("!ERRO")), qPrintable(foto.value(0)));
    // What is compared must show what the save writes.
    QCOMPARE(antes->scalar(conta, {d.codigo}).toString() == esperado, false);

    // The save held on its late table, the rows before it already written.
    {
        QString erro;
        TestEnv::TravaDeSalvamento t(mAmb.db().params());
        QVERIFY2(t.arma(trava, &erro), qPrintable(erro));
        TestEnv::Estacao estacao(mAmb.pasta(), 2, funcionario);
        estacao.inicia(passo, args);
        QVERIFY2(t.chegou([&] { return estacao.rodando(); }), qPrintable(estacao.saida()));
        QVERIFY2(estacao.relato(QStringLiteral("FIM")).isNull(), qPrintable(estacao.saida()));
        const auto outra = conecta();
        QVERIFY(estacoes(*outra) > 0);
        for (const QString &sql : presas) {
            TransacaoSemEspera tr;
            QVERIFY(tr.inicia(*outra));
            QVERIFY2(tr.executa(sql, {d.codigo}) == TransacaoSemEspera::Ocupada, qPrintable(sql + " " + tr.erro()));
        }
        estacao.mata();
        t.solta();
    }

    // After the restart: nothing of the killed save.
    {
        const auto depois = conecta();
        QVERIFY(semEstacoes(*depois));
        const QStringList agora = fotografia(*depois);
        for (const QString &linha : agora)
            QVERIFY2(foto.contains(linha), qPrintable(QStringLiteral("written by the killed save: ") + linha));
        for (const QString &linha : foto)
            QVERIFY2(agora.contains(linha), qPrintable(QStringLiteral("lost by the killed save: ") + linha));
        QCOMPARE(agora, foto);
        // The save below runs without the trava.
        QCOMPARE(depois->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE "
                                               "RDB$TRIGGER_NAME='TRAVA_TESTE_TRG'"))
                     .toInt(),
                 0);
        QCOMPARE(depois->scalar(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d.codigo}).toString(),
                 faseAntes);
    }
    if (d.bolsa > 0) {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(d.bolsa)));
        QCOMPARE(b.Situacao(), situacaoAntes);
    }

    // The window saves again, once, on a new workstation.
    TestEnv::Estacao estacao(mAmb.pasta(), 2, funcionario);
    estacao.inicia(passo, args);
    QVERIFY2(estacao.termina() == 0, qPrintable(estacao.saida()));
    QVERIFY2(estacao.mensagens() == perguntas, qPrintable(estacao.saida()));
    const auto depois = conecta();
    QCOMPARE(depois->scalar(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {d.codigo}).toString(), fase);
    QCOMPARE(mEstrada->historico(d.codigo),
             historicoNovo.isEmpty() ? historicoAntes : historicoAntes + QLatin1Char(',') + historicoNovo);
    QCOMPARE(depois->scalar(conta, {d.codigo}).toString(), esperado);
    QCOMPARE(depois->scalar(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"), {d.codigo}).toString(),
             DigitoEtiqueta(d.numero.toLongLong()));
    if (etapa == AntesTransfusao) {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(d.bolsa)));
        QCOMPARE(b.Situacao(), quint8(TRANSFUNDIDA));
    }
}

QTEST_MAIN(tst_Quedas)
#include "tst_Quedas.moc"
