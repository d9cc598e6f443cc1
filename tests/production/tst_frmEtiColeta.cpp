/*
 * Drives the label-range window through its real controls and checks what it says, stores and
 * shows, with a fake server scripted to answer and a real database behind it. A test typically
 * scripts the server or inserts rows, builds the window, types a request number and clicks or
 * saves, then compares the captured messages, the ETIQUETA table, the request log and the labels.
 * The environment, the permission and the message hook are set up once and shared, while the
 * messages, the ranges and the server are cleared before each test or data row. The script and any
 * competing row have to be in place before the click, because the results are read as soon as it
 * returns.
 */
#include "production/frmEtiColeta.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "platform/db/DbConnection.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TransacaoRival.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {
// Builds a label number as the year followed by six digits: year 2024 and n 500 give 2024000500.
// The product is taken in 64 bits because an int would overflow from year 2148 on, and n has to
// stay below 1000000 or it would run into the next year.
QString numero(int ano, int n)
{
    return QString::number(qint64(ano) * 1000000 + n);
}
// The body of a granted range, with both ends sent as JSON strings: faixa(2024, 1, 500) yields
// numInicial "2024000001" and numFinal "2024000500".
QByteArray faixa(int ano, int inicial, int final)
{
    return QStringLiteral("{\"numInicial\":\"%1\",\"numFinal\":\"%2\"}")
        .arg(numero(ano, inicial), numero(ano, final))
        .toUtf8();
}
} // namespace

/** The label-range window against the local state-system server: the
 *  request, its refusals, the balances and the listing. */
class tst_frmEtiColeta : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. Each QVERIFY returns on failure, so a later step can count on
    // the earlier ones, and Qt Test runs no test if this function fails.
    void initTestCase()
    {
        QString erro;
        QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
        // Code 5 is used by the window's employee combo, by the ranges inserted with FUNCIONARIO 5
        // and by the listing, which prints this name. init() leaves the row in place.
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (5, 'ROSA TECNICA', "
                                         "'Ativo')")));
        // Has to match the employee inserted above: a new window preselects this code and stores
        // it with the range.
        gFuncionario = 5;
        // A user who may request ranges.
        gPermissao = std::make_unique<Permissao>();
        gPermissao->Add(QStringLiteral("Etiquetas"), true, true, true, true, true, frmEtiColeta::Chave);
        // Messages are appended in the order they are raised, so a test can compare the whole list
        // and catch an extra one. Returning Yes lets the code go on without anybody at the
        // keyboard.
        Mensagens::setHook([this](QMessageBox::Icon, const QString &titulo, const QString &texto,
                                  QMessageBox::StandardButtons) {
            mTextos << texto;
            mTitulos << titulo;
            return QMessageBox::Yes;
        });
    }
    void cleanupTestCase()
    {
        // The hook holds a pointer to this object, so it is taken out before the object is
        // destroyed.
        Mensagens::setHook({});
        gPermissao.reset();
    }
    // Qt Test calls this before each test function and again before each data row. Deleting the
    // ranges does not turn back the generator ETIQUETA_GEN, so no test may count on the code a new
    // range will get.
    void init()
    {
        mTextos.clear();
        mTitulos.clear();
        QVERIFY(mAmb.exec(QStringLiteral("DELETE FROM ETIQUETA")));
        // Several tests require an empty request log, which a request left from an earlier row
        // would spoil.
        mAmb.servidor().reset();
        mAmb.tokenOk();
    }

    // Each row gives the typed request, the server's answer, the last message expected, the number
    // of ranges stored and whether the server is asked at all.
    void solicita_data()
    {
        // The window refuses a range that starts in another year, so the accepted rows have to
        // follow the current date and cannot use a fixed year.
        const int ano = QDate::currentDate().year();
        QTest::addColumn<QString>("pedido");
        QTest::addColumn<FakeShtServer::Response>("resposta");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("gravadas");
        QTest::addColumn<bool>("perguntou");
        QTest::newRow("accepted") << "77" << FakeShtServer::json(faixa(ano, 1, 500))
                                  << "Solicitação incluída com sucesso!\nSaldo do estoque atualizado!" << 1 << true;
        // A request is a number: stored without its leading zeros.
        QTest::newRow("leading zeros") << " 0077" << FakeShtServer::json(faixa(ano, 1, 500))
                                       << "Solicitação incluída com sucesso!\nSaldo do estoque atualizado!" << 1
                                       << true;
        QTest::newRow("refused") << "78"
                                 << FakeShtServer::status(404, "Not Found", "{\"mensagem\":\"Solicitação inexistente\"}")
                                 << "Solicitação da Faixa do SUS inválida no sistema SHT!\nSolicitação inexistente" << 0
                                 << true;
        // The server grants this range without an error, and it is the window that turns it down
        // after reading the answer: asked, but nothing stored.
        QTest::newRow("previous year") << "79" << FakeShtServer::json(faixa(ano - 1, 1, 500))
                                       << "O valor do Número Inicial está incorreto!" << 0 << true;
        // Both ends are the same number, which the window does not take as a range.
        QTest::newRow("not a range") << "80" << FakeShtServer::json(faixa(ano, 5, 5))
                                     << "Os valores não constituem uma faixa!" << 0 << true;
        // A good answer is scripted here too, so an empty request log shows that the window
        // stopped on the number itself, before any call.
        QTest::newRow("zero") << "0" << FakeShtServer::json(faixa(ano, 1, 500))
                              << "Número da Solicitação Autorizada é inválido!\nObtenha um número de solicitação "
                                 "válido no sistema SHT!"
                              << 0 << false;
        QTest::newRow("not all digits") << "12a" << FakeShtServer::json(faixa(ano, 1, 500))
                                        << "Número da Solicitação Autorizada é inválido!\nObtenha um número de "
                                           "solicitação válido no sistema SHT!"
                                        << 0 << false;
    }
    void solicita()
    {
        QFETCH(QString, pedido);
        QFETCH(FakeShtServer::Response, resposta);
        QFETCH(QString, mensagem);
        QFETCH(int, gravadas);
        QFETCH(bool, perguntou);
        // Scripted before the click, since the click performs the whole request.
        mAmb.servidor().script(ShtAmbiente::api("/numeroSus/v2/faixa"), resposta);
        frmEtiColeta w;
        // What a new window offers before anything is typed: the request button enabled, the
        // situation set to "Ativo" and the current employee chosen.
        QVERIFY(w.cmdFaixaSUS->isEnabled());
        QCOMPARE(w.txtCampo(4)->text(), QStringLiteral("Ativo"));
        QCOMPARE(w.dcbFuncionario->BoundText().toInt(), 5);
        w.txtCampo(0)->setText(pedido);
        // click() returns after the window's handler has run, so the checks below need no waiting.
        w.cmdFaixaSUS->click();
        // value() gives an empty string when no message was raised, so the comparison fails
        // cleanly where last() would be invalid on an empty list. Earlier messages are not
        // compared.
        QCOMPARE(mTextos.value(mTextos.size() - 1), mensagem);
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA")).toInt(), gravadas);
        QCOMPARE(!mAmb.servidor().requests().isEmpty(), perguntou);
        if (gravadas) {
            // Joining the columns checks them in one query, and a NULL in one of them would make
            // the whole result NULL and fail. Both accepted rows expect request 77, so " 0077"
            // must have lost its blank and zeros. In 2024 the text would be 77/Ativo/5/2024000500.
            QCOMPARE(mAmb.valor(QStringLiteral("SELECT SOLICITACAO || '/' || SITUACAO || '/' || FUNCIONARIO || '/' || "
                                               "NUMERO_FINAL FROM ETIQUETA"))
                         .toString(),
                     QStringLiteral("77/Ativo/5/%1").arg(numero(QDate::currentDate().year(), 500)));
            // A new range is on screen and the total counts the one saved.
            QCOMPARE(w.codigoAtual(), -1);
            // Both ends count: from 1 to 500 is 500 - 1 + 1 = 500 labels.
            QCOMPARE(w.lblSaldoTotal->text(), QStringLiteral("Saldo Total em Estoque: 500"));
            QCOMPARE(w.lblSaldo->text(), QStringLiteral("Saldo da solicitação: Nenhuma"));
        } else {
            QCOMPARE(w.codigoAtual(), -1);
        }
    }

    // A save before the state system was asked says that no range was
    // granted (the range's boxes take no typing), and stores nothing.
    void salvarSemFaixa()
    {
        // Salvar() is called directly, without the button that asks the server, so the boxes for
        // the two ends are still empty.
        frmEtiColeta w;
        QVERIFY(w.txtCampo(2)->isReadOnly());
        QVERIFY(w.txtCampo(3)->isReadOnly());
        w.txtCampo(0)->setText(QStringLiteral("77"));
        w.Salvar();
        QCOMPARE(mTextos, QStringList{QStringLiteral("Nenhuma faixa foi concedida a esta solicitação!\nPressione "
                                                     "\"Solicitar Faixa de Número do SUS no Sistema SHT\" para "
                                                     "obter do sistema SHT a faixa que ele concedeu à "
                                                     "solicitação.")});
        QVERIFY(mAmb.servidor().requests().isEmpty());
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA")).toInt(), 0);
        QCOMPARE(w.codigoAtual(), -1);
    }

    // A request already recorded is not asked again, however it is typed.
    void pedidoRepetido_data()
    {
        // Three spellings of the stored request 77. The window has to reduce them to the same
        // number before it looks for a duplicate.
        QTest::addColumn<QString>("pedido");
        QTest::newRow("as stored") << "77";
        QTest::newRow("leading zero") << "077";
        QTest::newRow("blanks and zeros") << " 0077 ";
    }
    void pedidoRepetido()
    {
        QFETCH(QString, pedido);
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO ETIQUETA (SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                                         "VALUES ('77', CURRENT_DATE, ?, ?)"),
                          {numero(QDate::currentDate().year(), 1).toLongLong(),
                           numero(QDate::currentDate().year(), 9).toLongLong()}));
        // The server stands ready to grant the range, so only the window's own lookup can keep the
        // request from being sent.
        mAmb.servidor().script(ShtAmbiente::api("/numeroSus/v2/faixa"),
                               FakeShtServer::json(faixa(QDate::currentDate().year(), 1, 9)));
        frmEtiColeta w;
        w.txtCampo(0)->setText(pedido);
        w.cmdFaixaSUS->click();
        QCOMPARE(mTextos, QStringList{QStringLiteral("Esta solicitação já possui faixa registrada!")});
        QVERIFY(mAmb.servidor().requests().isEmpty());
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA")).toInt(), 1);
        // Numbers 1 to 9 make 9 labels, so the stored range still counts once.
        QCOMPARE(w.lblSaldoTotal->text(), QStringLiteral("Saldo Total em Estoque: 9"));
    }

    // A site whose INI does not reach the state system is told once which
    // keys to set, and nothing is asked or stored.
    void semSHTConfigurado_data()
    {
        // Each row lists the INI keys to blank; the others keep their working values.
        QTest::addColumn<QStringList>("vazias");
        const QStringList todas{QStringLiteral("ClientIdProd"), QStringLiteral("ClientSecretProd"),
                                QStringLiteral("AuthBaseProd"), QStringLiteral("ApiBaseProd"),
                                QStringLiteral("CodigoBancoSHT")};
        QTest::newRow("nothing set") << todas;
        QTest::newRow("addresses missing") << QStringList{QStringLiteral("AuthBaseProd"), QStringLiteral("ApiBaseProd")};
        QTest::newRow("bank's code missing") << QStringList{QStringLiteral("CodigoBancoSHT")};
    }
    void semSHTConfigurado()
    {
        QFETCH(QStringList, vazias);
        // The working value of each key. It serves both to restore the blanked keys and as the
        // full list of names to look for in the message.
        const QHash<QString, QString> valores{
            {QStringLiteral("ClientIdProd"), QString::fromLatin1(ShtAmbiente::clientIdProd)},
            {QStringLiteral("ClientSecretProd"), QString::fromLatin1(ShtAmbiente::secretProd)},
            {QStringLiteral("AuthBaseProd"), mAmb.servidor().baseUrl()},
            {QStringLiteral("ApiBaseProd"), mAmb.servidor().baseUrl()},
            {QStringLiteral("CodigoBancoSHT"), QString::fromLatin1(ShtAmbiente::codigoBanco)}};
        // A failed check returns from the function at once, so the restore is tied to leaving the
        // scope. It is set up before the keys are blanked; otherwise an early return could leave
        // the later tests without a configuration.
        const auto volta = qScopeGuard([&] {
            for (const QString &chave : vazias)
                mAmb.setIni(chave, valores.value(chave));
        });
        for (const QString &chave : vazias)
            mAmb.setIni(chave, QString());
        mAmb.servidor().script(ShtAmbiente::api("/numeroSus/v2/faixa"),
                               FakeShtServer::json(faixa(QDate::currentDate().year(), 1, 500)));
        frmEtiColeta w;
        w.txtCampo(0)->setText(QStringLiteral("77"));
        w.cmdFaixaSUS->click();
        QCOMPARE(mTextos.size(), 1);
        const QString texto = mTextos.constFirst();
        QVERIFY2(texto.startsWith(QStringLiteral("O SHT não está configurado neste computador")), qPrintable(texto));
        // Checks both directions: a blanked key must be named and a working one must not. With the
        // two addresses blank, AuthBaseProd and ApiBaseProd have to appear and the other three may
        // not.
        for (const QString &chave : valores.keys())
            QVERIFY2(texto.contains(chave) == vazias.contains(chave), qPrintable(chave + QStringLiteral(": ") + texto));
        QVERIFY2(texto.contains(QStringLiteral("seção [SHT] do arquivo de configuração (Zelbo.ini)")), qPrintable(texto));
        QVERIFY(mAmb.servidor().requests().isEmpty());
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA")).toInt(), 0);
        // The start of the range stays empty, as nothing was granted.
        QVERIFY(w.txtCampo(2)->text().isEmpty());
        QCOMPARE(w.codigoAtual(), -1);
    }

    // A range that overlaps one stored under another request is refused,
    // naming that request, whether it was stored before or by another
    // workstation while this one saved: then this save loses the turn, and
    // asked again it is refused by name. Nothing of it is stored.
    void faixaSobreposta_data()
    {
        QTest::addColumn<bool>("aoMesmoTempo");
        QTest::newRow("stored before") << false;
        QTest::newRow("stored at the same time") << true;
    }
    void faixaSobreposta()
    {
        QFETCH(bool, aoMesmoTempo);
        const int ano = QDate::currentDate().year();
        // Numbers 400 to 900 share 400 to 500 with the range 1 to 500 that the server grants to
        // request 77. The same statement serves both cases: run directly, or inside the rival
        // transaction.
        const QString insere = QStringLiteral("INSERT INTO ETIQUETA (SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                                              "VALUES ('78', CURRENT_DATE, %1, %2)")
                                   .arg(numero(ano, 400), numero(ano, 900));
        const QString recusa = QStringLiteral("Esta faixa coincide com a faixa registrada da solicitação 78!\nEsta "
                                              "faixa não foi gravada.");
        mAmb.servidor().script(ShtAmbiente::api("/numeroSus/v2/faixa"), FakeShtServer::json(faixa(ano, 1, 500)));
        frmEtiColeta w;
        w.txtCampo(0)->setText(QStringLiteral("77"));
        if (aoMesmoTempo) {
            // The other workstation's save, as the window makes it: its turn
            // taken, its range inserted, both held until the commit.
            TestEnv::TransacaoRival outra(mAmb.db().params(),
                                          QStringLiteral("EXECUTE BLOCK AS DECLARE C INTEGER; BEGIN SELECT CODIGO "
                                                         "FROM ETIQUETA_GRAVACAO WITH LOCK INTO :C; %1; END")
                                              .arg(insere),
                                          {}, QStringLiteral("ETIQUETA_GRAVACAO"));
            // The rival must already hold its lock when the window saves, or the two saves would
            // not collide.
            QVERIFY2(outra.pronta(), qPrintable(outra.erro()));
            w.cmdFaixaSUS->click();
            QVERIFY2(outra.terminou(), qPrintable(outra.erro()));
            QCOMPARE(mTextos, QStringList{QStringLiteral("Outra estação de trabalho gravou uma faixa ao mesmo tempo, "
                                                         "e esta não foi gravada.\nConfira as faixas registradas "
                                                         "antes de gravar novamente.")});
            // Cleared so that the comparison after the second click sees only that click's
            // message.
            mTextos.clear();
        } else {
            QVERIFY(mAmb.exec(insere));
        }
        // The first attempt when the range was stored before, the second when the rival won the
        // turn. By now the other range is committed in both cases, so the same refusal naming
        // request 78 is expected.
        w.cmdFaixaSUS->click();
        QCOMPARE(mTextos, QStringList{recusa});
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT LIST(SOLICITACAO) FROM ETIQUETA")).toString(), QStringLiteral("78"));
        QCOMPARE(w.codigoAtual(), -1);
        // The granted start stays on screen after the refusal, although nothing was saved.
        QCOMPARE(w.txtCampo(2)->text(), numero(ano, 1));
    }

    // Two workstations storing a range at the same moment: the one that
    // waited on the other's row is told so in the window's words, keeps the
    // range on screen and stores nothing. The other took either the code this
    // save would be given, or a code of its own for the same request.
    void duasEstacoesAoMesmoTempo_data()
    {
        // This column holds SQL text that is pasted into the rival's INSERT, not a value to bind.
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("pedido");
        QTest::addColumn<QString>("mensagem");
        // GEN_ID with step 0 reads the generator without moving it, so adding 1 gives the code the
        // window's save will draw next. If the generator stands at 7, both sides use 8. The
        // requests differ, 78 against 77, so the clash is on the code alone.
        QTest::newRow("same code") << "GEN_ID(ETIQUETA_GEN, 0) + 1" << "78"
                                   << "Outra estação de trabalho gravou uma faixa ao mesmo tempo, e esta não foi "
                                      "gravada.\nConfira as faixas registradas antes de gravar novamente.";
        // Step 1 advances the generator, so the rival has a code of its own and the clash is on
        // request 77 alone.
        QTest::newRow("same request") << "GEN_ID(ETIQUETA_GEN, 1)" << "77"
                                      << "Esta solicitação já possui faixa registrada!\nOutra estação de trabalho "
                                         "a gravou ao mesmo tempo, e esta faixa não foi gravada.";
    }
    void duasEstacoesAoMesmoTempo()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, pedido);
        QFETCH(QString, mensagem);
        const int ano = QDate::currentDate().year();
        mAmb.servidor().script(ShtAmbiente::api("/numeroSus/v2/faixa"), FakeShtServer::json(faixa(ano, 1, 500)));
        frmEtiColeta w;
        w.txtCampo(0)->setText(QStringLiteral("77"));
        {
            // The rival's range, 501 to 900, starts right after the granted 1 to 500. They do not
            // overlap, so the overlap refusal cannot be what stops the save.
            TestEnv::TransacaoRival outra(
                mAmb.db().params(),
                QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                               "VALUES (%1, ?, CURRENT_DATE, ?, ?)")
                    .arg(codigo),
                {pedido, numero(ano, 501).toLongLong(), numero(ano, 900).toLongLong()},
                QStringLiteral("INSERT INTO \"ETIQUETA\""));
            QVERIFY2(outra.pronta(), qPrintable(outra.erro()));
            w.cmdFaixaSUS->click();
            // Checks that the rival completed its work, since the outcome below depends on its row
            // being stored.
            QVERIFY2(outra.terminou(), qPrintable(outra.erro()));
        }
        QCOMPARE(mTextos, QStringList{mensagem});
        // The result equals one entry only when a single row exists, so this shows both that the
        // rival's range is there and that the window's is not. In 2024 the first row expects
        // 78/2024000501.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT LIST(SOLICITACAO || '/' || NUMERO_INICIAL) FROM ETIQUETA"))
                     .toString(),
                 pedido + QLatin1Char('/') + numero(ano, 501));
        QCOMPARE(w.txtCampo(0)->text(), QStringLiteral("77"));
        QCOMPARE(w.txtCampo(2)->text(), numero(ano, 1));
        QCOMPARE(w.codigoAtual(), -1);
        // Once the other range is seen, the request is refused before the
        // state system is asked again.
        if (pedido == QLatin1String("77")) {
            mTextos.clear();
            // The first click did reach the server, so its log is emptied to make the check below
            // speak of the second click alone.
            mAmb.servidor().reset();
            w.cmdFaixaSUS->click();
            QCOMPARE(mTextos, QStringList{QStringLiteral("Esta solicitação já possui faixa registrada!")});
            QVERIFY(mAmb.servidor().requests().isEmpty());
        }
    }

    // A saved range given the request of another range is refused in the
    // same words, and keeps what it had.
    void edicaoParaPedidoJaRegistrado()
    {
        // Codes are given explicitly here so that the window can load a range by its code. The two
        // ranges, 1 to 100 and 101 to 200, do not overlap, which leaves the repeated request as
        // the only conflict.
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, "
                                         "NUMERO_FINAL, FUNCIONARIO) VALUES (40, '12', CURRENT_DATE, ?, ?, 5)"),
                          {numero(QDate::currentDate().year(), 1).toLongLong(),
                           numero(QDate::currentDate().year(), 100).toLongLong()}));
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, "
                                         "NUMERO_FINAL, FUNCIONARIO) VALUES (41, '13', CURRENT_DATE, ?, ?, 5)"),
                          {numero(QDate::currentDate().year(), 101).toLongLong(),
                           numero(QDate::currentDate().year(), 200).toLongLong()}));
        frmEtiColeta w;
        // Loads the saved range and makes it the current one, so Salvar() changes row 41 and does
        // not add a new one.
        w.AtualizaDados(41);
        w.txtCampo(0)->setText(QStringLiteral("12"));
        w.Salvar();
        QCOMPARE(mTextos,
                 QStringList{QStringLiteral("Esta solicitação já possui faixa registrada!\nA alteração não foi gravada.")});
        // LIST's order is the engine's: each range read by its key.
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA")).toInt(), 2);
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT SOLICITACAO FROM ETIQUETA WHERE CODIGO = 40")).toString(),
                 QStringLiteral("12"));
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT SOLICITACAO FROM ETIQUETA WHERE CODIGO = 41")).toString(),
                 QStringLiteral("13"));
        QCOMPARE(w.codigoAtual(), 41);
        // The box keeps the refused number the user typed, while the table still holds 13.
        QCOMPARE(w.txtCampo(0)->text(), QStringLiteral("12"));
    }

    // An old range is edited in a later year; its balance and the total are
    // read again after the save.
    void edicaoDeFaixaAntiga()
    {
        // A fixed range from 2020: the rule that a newly granted range must start in the current
        // year must not stop a later edit of a saved one.
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO ETIQUETA (CODIGO, SOLICITACAO, DATA, NUMERO_INICIAL, "
                                         "NUMERO_FINAL, FUNCIONARIO) VALUES (40, '12', '2020-02-03', 2020000001, "
                                         "2020000100, 5)")));
        frmEtiColeta w;
        w.AtualizaDados(40);
        // A range already saved cannot be requested again, so the button is off.
        QVERIFY(!w.cmdFaixaSUS->isEnabled());
        // 2020000100 - 2020000001 + 1 = 100.
        QCOMPARE(w.lblSaldo->text(), QStringLiteral("Saldo da solicitação: 100"));
        // Inserted behind the open window, which has no way to know of it. The total can reach 100
        // + 50 = 150 only if the save reads it from the table again.
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO ETIQUETA (SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL) "
                                         "VALUES ('13', CURRENT_DATE, 2021000001, 2021000050)")));
        w.txtCampo(0)->setText(QStringLiteral("12345"));
        w.Salvar();
        QCOMPARE(mTextos, QStringList{QStringLiteral("Solicitação incluída com sucesso!\nSaldo do estoque atualizado!")});
        QCOMPARE(mAmb.valor(QStringLiteral("SELECT SOLICITACAO FROM ETIQUETA WHERE CODIGO=40")).toString(),
                 QStringLiteral("12345"));
        QCOMPARE(w.lblSaldoTotal->text(), QStringLiteral("Saldo Total em Estoque: 150"));
    }

    // Prints the listing to a PDF and reads its text back, so the check covers what reaches the
    // page.
    void listagem()
    {
        QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO ETIQUETA (SOLICITACAO, DATA, NUMERO_INICIAL, NUMERO_FINAL, "
                                         "FUNCIONARIO, SITUACAO) VALUES ('4321', '2024-03-07', 2024000001, 2024000200, "
                                         "5, 'Inativo')")));
        FakeFrame frame;
        frame.pdf = mAmb.pasta() + QStringLiteral("/faixas.pdf");
        // A PDF left by an earlier run would satisfy the existence check below.
        QFile::remove(frame.pdf);
        frmEtiColeta w;
        w.Imprimir(true);
        // The captured messages are shown on failure, as they may tell why no PDF was made.
        QVERIFY2(QFile::exists(frame.pdf), qPrintable(mTextos.join('|')));
        QString texto;
        // The dash makes pdftotext write to standard output, which is collected in texto. The tool
        // has to be installed where the tests run.
        TestEnv::run(QStringLiteral("pdftotext"), {frame.pdf, QStringLiteral("-")}, &texto);
        // Runs of blanks and line breaks become single blanks, so the phrases match however the
        // page spaces them.
        texto = texto.simplified();
        // The expected text shows the stored values as printed: the two ends joined by a dash, the
        // employee's name in place of code 5, and 2024-03-07 as 7/3/2024 without leading zeros.
        for (const char *parte : {"Lista de Solicitações de Etiquetas", "Faixa da solicitação", "Nº da solicitação",
                                  "2024000001-2024000200 - Inativo - ROSA TECNICA", "4321 - 7/3/2024"})
            QVERIFY2(texto.contains(QString::fromUtf8(parte)), qPrintable(QString::fromUtf8(parte) + " in " + texto));
    }

private:
    // One database and one server for the whole run. What a test changes outside the ETIQUETA
    // table and the server, such as INI keys, it has to put back itself.
    ShtAmbiente mAmb;
    // Message texts filled by the hook since the last clear.
    QStringList mTextos;
    QStringList mTitulos;
};

// With Qt Widgets in use, this main creates the QApplication that the window needs before it can
// be built. The moc output is included below because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_MAIN(tst_frmEtiColeta)
#include "tst_frmEtiColeta.moc"
