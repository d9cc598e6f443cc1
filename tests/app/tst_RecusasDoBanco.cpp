/*
 * Provokes saves that the database must refuse and checks what the user is then told and what
 * stays stored. initTestCase receives two donors through the windows and inserts an old donation
 * with two bags. Each data row names a window, the SQL that brings the refusal about, the SQL that
 * undoes it and the words expected. The test method applies the setup, fills and saves the window
 * while mCaixas collects its message boxes, undoes the setup, and only then judges the last box
 * and counts the rows. The rows share one database, so each must leave it as it found it.
 */
#include "tests/support/EstradaJanelas.h"

#include "donation/frmDoacao.h"
#include "movements/frmBolInutilizacao.h"
#include "transfusion/frmBolDevTransfusao.h"

#include "controls/DataCombo.h"
#include "platform/db/DbConnection.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/ShtAmbiente.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

/** A save the database refuses is told in the user's words, with the
 *  warning icon, whichever window met it: the schema's own exceptions
 *  (a registration another donor holds, the discards' numbering reaching
 *  the documents') say their message alone, and an error the windows do
 *  not expect (a check the test adds) says what failed without the
 *  engine's trace. */
class tst_RecusasDoBanco : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void recusaComAsPalavrasDoUsuario_data();
    void recusaComAsPalavrasDoUsuario();

private:
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mAmb.valor(sql, params); }
    // A failure is reported with the SQL and the engine's error. QVERIFY2 returns from this helper
    // only, so the calling method goes on to its next statement.
    void executa(const QString &sql)
    {
        QString erro;
        QVERIFY2(mAmb.exec(sql, {}, &erro), qPrintable(sql + QStringLiteral(": ") + erro));
    }

    TestEnv::ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    std::unique_ptr<EstradaJanelas> mEstrada;
    TestEnv::CaixasRespondidas mCaixas;
    // Donation of the second donor, whom the "reception" row loads and then gives the first
    // donor's registration.
    int mDoacaoOutro = 0;
    // Key of the row that ties bag 901 to document 10, which the return window loads.
    int mLinhaTransfundida = 0;
    // Registration of the first donor, number and year, kept as text because it is typed into the
    // boxes.
    QString mNr;
    QString mAno;
};

void tst_RecusasDoBanco::initTestCase()
{
    QString erro;
    QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    QVERIFY2(EstradaJanelas::prepara(mAmb, &erro), qPrintable(erro));
    gPermissao->Add(QStringLiteral("Devolução"), true, true, true, true, true,
                    QStringLiteral("mnuDadLibDevTransfusao"));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mEstrada = std::make_unique<EstradaJanelas>(mAmb.db(), *mFrame);
    // The value returned is the donation's CODIGO, as the query below uses it. Zero or less means
    // the reception failed, and falha() tells why.
    const int doacao = mEstrada->recepcao(QStringLiteral("DONO DO REGISTRO"), QStringLiteral("81234"));
    QVERIFY2(doacao > 0, qPrintable(mEstrada->falha()));
    // The column goes in through %1 because SQL cannot bind an identifier; the donation is bound
    // to the question mark.
    const QString doador = QStringLiteral("SELECT D.%1 FROM DOADOR D JOIN DOACAO DC ON DC.DOADOR=D.CODIGO "
                                          "WHERE DC.CODIGO=?");
    mNr = valor(doador.arg(QStringLiteral("CODIGO_NR")), {doacao}).toString();
    mAno = valor(doador.arg(QStringLiteral("CODIGO_ANO")), {doacao}).toString();
    mDoacaoOutro = mEstrada->recepcao(QStringLiteral("OUTRO DOADOR"), QStringLiteral("81235"));
    QVERIFY2(mDoacaoOutro > 0, qPrintable(mEstrada->falha()));
    // Two bags of a donation closed long ago: 902 in stock, 901 given in
    // transfusion document 10, to be returned.
    for (const char *sql :
         {"INSERT INTO DOADOR (CODIGO, NOME, INICIAIS) VALUES (900, 'DOADOR ANTIGO', 'DA')",
          "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, "
          "TIPO_BOLSA) VALUES (900, 900, 900, '2017-01-10', 'Encerrada', 'Voluntário', 0, 11, 'Sangue Total')",
          "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (900, '20170000011')",
          "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
          "VALUES (901, 900, 2, 280, '2030-01-01')",
          "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
          "VALUES (902, 900, 3, 200, '2030-01-01')",
          "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, RESERVA, DATA) VALUES (10, 1, 1, 0, CURRENT_DATE)",
          "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, CONFIRMADO) "
          "VALUES (10, 901, -1)"})
        executa(QString::fromUtf8(sql));
    // The INSERT gives this row no CODIGO, so the key is read back. Document 10 has a single bag,
    // hence a single row.
    mLinhaTransfundida =
        valor(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=10")).toInt();
}

void tst_RecusasDoBanco::cleanupTestCase()
{
    Mensagens::setHook({});
    // Goes before mFrame, since it was built over *mFrame.
    mEstrada.reset();
    mFrame.reset();
    gPermissao.reset();
}

void tst_RecusasDoBanco::recusaComAsPalavrasDoUsuario_data()
{
    QTest::addColumn<QString>("janela");
    // What sets the refusal up before the save, and undoes it after.
    QTest::addColumn<QString>("prepara");
    QTest::addColumn<QString>("desfaz");
    // The words the user reads.
    QTest::addColumn<QString>("palavras");
    // The number set here is the one the expected message quotes, 2012000, so the two change
    // together. The second statement takes the sequence back to 1000 for the rows that follow.
    const QString numeracao = QStringLiteral("ALTER SEQUENCE BOLSA_MOVIMENTO_CODIGO_GEN RESTART WITH 2012000");
    const QString volta = QStringLiteral("ALTER SEQUENCE BOLSA_MOVIMENTO_CODIGO_GEN RESTART WITH 1000");
    const QString numeracaoTexto =
        QStringLiteral("A numeração das inutilizações chegou à dos documentos de transfusão e cessão (2012000): a "
                       "inutilização não foi gravada.");
    QTest::newRow("reception, new donor with another's registration")
        << "new reception" << QString() << QString() << "já é do doador DONO DO REGISTRO";
    QTest::newRow("reception, known donor given another's registration")
        << "reception" << QString() << QString() << "já é do doador DONO DO REGISTRO";
    QTest::newRow("discard, numbering at the documents'") << "discard" << numeracao << volta << numeracaoTexto;
    QTest::newRow("return discarded, numbering at the documents'")
        << "return" << numeracao << volta << numeracaoTexto;
    // Forbids reason 1, while a NULL reason passes, as SQL treats an unknown CHECK. The windows
    // have no words of their own for this constraint, so its name is what the box must contain.
    QTest::newRow("discard, a check of the table")
        << "discard"
        << "ALTER TABLE BOLSA_MOVIMENTO ADD CONSTRAINT CK_TESTE_DESCARTE CHECK (MOTIVO_INUTILIZACAO <> 1)"
        << "ALTER TABLE BOLSA_MOVIMENTO DROP CONSTRAINT CK_TESTE_DESCARTE" << "CK_TESTE_DESCARTE";
}

// Runs one row: setup, window, undoing, then the checks. The window lives inside its branch and is
// destroyed before the setup is undone.
void tst_RecusasDoBanco::recusaComAsPalavrasDoUsuario()
{
    QFETCH(QString, janela);
    QFETCH(QString, prepara);
    QFETCH(QString, desfaz);
    QFETCH(QString, palavras);
    if (!prepara.isEmpty())
        executa(prepara);
    mCaixas.captura({QMessageBox::Yes, QMessageBox::Yes});
    // Takes both "reception" and "new reception"; the exact name then chooses between filling in a
    // new donor and loading the known one.
    if (janela.endsWith(QLatin1String("reception"))) {
        frmDoacao w;
        if (janela == QLatin1String("new reception"))
            EstradaJanelas::preencheDoador(w, QStringLiteral("NOVO DOADOR"), QStringLiteral("81236"));
        else
            w.AtualizaDados(mDoacaoOutro, -1, QString());
        // Typed after the window is filled, so that it replaces the registration AtualizaDados
        // loaded for the known donor.
        w.txtCodigoNr->setText(mNr);
        w.txtCodigoAno->setText(mAno);
        w.Salvar();
    } else if (janela == QLatin1String("discard")) {
        frmBolInutilizacao w;
        EstradaJanelas::preencheInutilizacao(w, 902);
        w.Salvar();
    } else if (janela == QLatin1String("return")) {
        frmBolDevTransfusao w;
        w.CarregaDados(mLinhaTransfundida);
        // click() also emits clicked, which setChecked() would not, so the window reacts as it
        // does to a user. The discard reason is chosen after it.
        w.optTipo[1]->click();
        w.dcbMotivoInutilizacao->setBoundText(1);
        w.Salvar();
    }
    // The hook is cleared and the setup undone before the first check, because a failed QVERIFY
    // leaves the method at once and would pass the altered sequence or constraint on to the next
    // row.
    Mensagens::setHook({});
    if (!desfaz.isEmpty())
        executa(desfaz);

    QVERIFY(!mCaixas.caixas.isEmpty());
    // Only the last box is judged; those before it may be questions answered Yes.
    const auto &caixa = mCaixas.caixas.last();
    QVERIFY2(caixa.texto.contains(palavras), qPrintable(caixa.texto));
    // Traces of the engine's own error: the schema's exception names and its call stack. The
    // comparison is case-sensitive.
    for (const char *motor : {"exception", "E_REGISTRO_DOADOR", "E_NUMERACAO_INUTILIZACAO", "At procedure",
                              "At trigger", "line:"})
        QVERIFY2(!caixa.texto.contains(QLatin1String(motor)), qPrintable(caixa.texto));
    QCOMPARE(caixa.icone, QMessageBox::Warning);
    // Nothing of the refused save stays.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO WHERE CODIGO<>10")).toInt(), 0);
    // One row is the first donor himself. A count of 2 would mean that the refused save had stored
    // his registration for someone else.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM DOADOR WHERE CODIGO_NR=? AND CODIGO_ANO=?"), {mNr, mAno})
                 .toInt(),
             1);
}

// The moc output is included below because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_RecusasDoBanco)
#include "tst_RecusasDoBanco.moc"
