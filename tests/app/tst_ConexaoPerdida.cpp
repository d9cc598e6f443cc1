#include "donation/frmTriagem.h"
#include "release/frmBolConferencia.h"
#include "release/frmLibConBolsa.h"
#include "release/frmSorResultado.h"

#include "platform/db/DbConnection.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

/** The workstation's connection shut under its open windows, as
 *  db/upgrade --fechar-conexoes shuts it (the server's shutdown with force 0,
 *  then the database in use again): the user is told once that the
 *  connection was lost and what to do, whatever the windows try next, and no
 *  box claims a bag or a donation is missing because a read failed, nor
 *  shows a statement. Through a Firebird server of the test's own. */
class tst_ConexaoPerdida : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void perdidaDitaUmaVez();

private:
    /** Runs gfix on the main database through the test's server. */
    bool gfix(const QStringList &args);

    TestEnv::ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    TestEnv::CaixasRespondidas mCaixas;
    int mTriagem = 0;
};

bool tst_ConexaoPerdida::gfix(const QStringList &args)
{
    const DbConnectParams p = gConexao->Ativa()->params();
    QString saida;
    const bool ok = TestEnv::run(QStringLiteral("gfix"),
                                 QStringList{QStringLiteral("-user"), p.user, QStringLiteral("-password"), p.password}
                                     + args + QStringList{p.host + QLatin1Char(':') + p.path},
                                 &saida)
                    == 0;
    if (!ok)
        qWarning("gfix %s: %s", qPrintable(args.join(QLatin1Char(' '))), qPrintable(saida));
    return ok;
}

void tst_ConexaoPerdida::initTestCase()
{
    if (!TestEnv::ServidorFirebird::disponivel())
        QSKIP("no Firebird server installed (firebird3.0-server)");
    QString erro;
    QVERIFY2(mAmb.preparar(&erro, true), qPrintable(erro));
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
    mTriagem = mEstrada->recepcao(QStringLiteral("DOADOR EM TRIAGEM"), QStringLiteral("81237"));
    QVERIFY2(mTriagem > 0, qPrintable(mEstrada->falha()));
    // A donation closed long ago and its bag 901 in stock.
    const char *sementes[] = {
        "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS) VALUES (900, 'DOADOR ANTIGO', 'DA')",
        "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, "
        "TIPO_BOLSA) VALUES (900, 900, 900, '2017-01-10', 'Encerrada', 'Voluntário', 0, 11, 'Sangue Total')",
        "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (900, '20170000011')",
        "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
        "VALUES (901, 900, 2, 280, '2030-01-01')"};
    QVERIFY2(mAmb.semeia(sementes, &erro), qPrintable(erro));
}

void tst_ConexaoPerdida::cleanupTestCase()
{
    Mensagens::setHook({});
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

void tst_ConexaoPerdida::perdidaDitaUmaVez()
{
    mCaixas.captura();
    frmLibConBolsa consulta;
    consulta.txtEtiquetaBolsa->setText(QStringLiteral("901"));
    QTest::keyClick(consulta.txtEtiquetaBolsa, Qt::Key_Return);
    QVERIFY2(!consulta.lblFase->text().isEmpty(), qPrintable(mCaixas.textos().join(QLatin1Char('|'))));
    frmBolConferencia conferencia;
    frmTriagem triagem;
    triagem.CarregaDados(mTriagem);
    EstradaJanelas::preencheTriagem(triagem, QStringLiteral("Dupla"));
    QVERIFY2(mCaixas.caixas.isEmpty(), qPrintable(mCaixas.textos().join(QLatin1Char('|'))));

    // The upgrade closes every attachment and puts the database back in use.
    QVERIFY(gfix({QStringLiteral("-shut"), QStringLiteral("single"), QStringLiteral("-force"), QStringLiteral("0")}));
    QVERIFY(gfix({QStringLiteral("-online")}));

    // The same bag again, its release check, the serology of a donation,
    // the screening's save.
    consulta.txtEtiquetaBolsa->setText(QStringLiteral("901"));
    QTest::keyClick(consulta.txtEtiquetaBolsa, Qt::Key_Return);
    conferencia.txtInput[0]->setText(QStringLiteral("20170000011"));
    conferencia.txtInput[1]->setText(QStringLiteral("901"));
    QTest::keyClick(conferencia.txtInput[1], Qt::Key_Return);
    {
        frmSorResultado sorologia;
        sorologia.CarregaDoacao(900);
    }
    triagem.Salvar();
    Mensagens::setHook({});

    const QStringList textos = mCaixas.textos();
    const QString todos = textos.join(QStringLiteral("\n----\n"));
    QVERIFY2(textos.size() == 1, qPrintable(todos));
    QVERIFY2(textos.constFirst().contains(QStringLiteral("A conexão com o banco de dados foi perdida")),
             qPrintable(todos));
    for (const char *errado :
         {"inexistente", "não existe", "não está configurada", "SELECT", "SQL=", "DataMember", "shutdown"})
        QVERIFY2(!todos.contains(QLatin1String(errado), Qt::CaseInsensitive), qPrintable(todos));
}

QTEST_MAIN(tst_ConexaoPerdida)
#include "tst_ConexaoPerdida.moc"
