/*
 * Runs the blood bank's release, label, cession and serology code against one opened demo database
 * and reads the outcome back through SQL, a printed PDF and the form's widgets. Qt Test calls the
 * slots in declaration order, and they share both the database and the list of captured message
 * boxes. The checks on untouched demo data therefore come before liberadaComAntiHbc, which stores
 * a reactive result and leaves it there. The typed-in case comes last because it is the one that
 * adds a message box to the list.
 */
#include "donation/LiberaCarteira.h"
#include "release/Sorologia.h"
#include "release/SituacaoBolsa.h"
#include "release/EtiquetaBolsa.h"
#include "release/clsBolsa.h"
#include "release/frmSorResultado.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/ContagemEstoque.h"
#include "tests/support/DemoAberto.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemView>
#include <QDate>
#include <QTest>

/** The demo blood bank as a quality manager tries it: its panel marks the
 *  infectious markers as rejecting and prints each exam on the card; a
 *  reactive anti-HBc stored on a released donation rejects its bags in F7,
 *  refuses them to a cession and takes them out of the stock counts; typed
 *  in the serology without a cause, it is refused. */
class tst_ReagenteNaDemo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void painel();
    void etiquetaComPai();
    void liberadasComTodosOsExames();
    void liberadaComAntiHbc();
    void digitadaSemCausa();

private:
    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        return gConexao->Ativa()->scalar(sql, params);
    }

    TestEnv::DemoAberto mDemo;
    // Texts of the message boxes shown so far, oldest first. No test clears it, so each isEmpty
    // check also covers the tests before it, and the count of 1 in digitadaSemCausa holds only if
    // they raised none.
    QStringList mCaixas;
};

void tst_ReagenteNaDemo::initTestCase()
{
    const QString falha = mDemo.abre();
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    gUnidade = 1;
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Sorologia"), true, true, true, true, true, frmSorResultado::Chave);
    // Answering Ok at once keeps a box from waiting for a user who isn't there.
    Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &texto, QMessageBox::StandardButtons) {
        mCaixas << texto;
        return QMessageBox::Ok;
    });
}

void tst_ReagenteNaDemo::cleanupTestCase()
{
    // The hook captured this, so it is taken out before the test object goes away.
    Mensagens::setHook({});
    gPermissao.reset();
    mDemo.fecha();
}

void tst_ReagenteNaDemo::painel()
{
    // The inner query sorts before LIST joins the codes, which gives the text a fixed order to
    // compare. The flag counts as set for anything but 0.
    QCOMPARE(valor(QStringLiteral("SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM EXAME WHERE "
                                  "BLOQUEIA_CARTEIRA<>0 ORDER BY CODIGO)"))
                 .toString(),
             QStringLiteral("1,2,3,4,5,6,7"));
    // Exams at position 0 are left out. TRIM drops padding around the legend, which would
    // otherwise end up inside the joined text.
    QCOMPARE(valor(QStringLiteral("SELECT LIST(POSICAO_CARTEIRA || ':' || TRIM(LEGENDA_CARTEIRA), ',') FROM "
                                  "(SELECT POSICAO_CARTEIRA, LEGENDA_CARTEIRA FROM EXAME WHERE POSICAO_CARTEIRA>0 "
                                  "ORDER BY POSICAO_CARTEIRA)"))
                 .toString(),
             QStringLiteral("1:HIV,2:HBsAg,3:Anti-HBc,4:Anti-HCV,5:Chagas,6:Sífilis,7:HTLV,8:Hb S"));
}

// A released bag's label prints the donation's irregular antibody screen
// under "PAI:", the exam the panel's legends name so; read back.
void tst_ReagenteNaDemo::etiquetaComPai()
{
    // Ordering by code makes FIRST 1 pick the same bag on each run, as long as that bag has not
    // expired by today.
    const RecordsetPtr rs = gConexao->Ativa()->openRecordset(QStringLiteral(
        "SELECT FIRST 1 BE.CODIGO, BE.DOACAO FROM ESTOQUE_BOLSA EB JOIN BOLSA_ESTOQUE BE ON "
        "BE.CODIGO=EB.BOLSA_ESTOQUE JOIN DOACAO D ON D.CODIGO=BE.DOACAO WHERE EB.DATA_DOACAO IS NULL AND "
        "D.FASE='Encerrada' AND D.CATEGORIA NOT LIKE '%Aut%' AND BE.VENCIMENTO>CURRENT_DATE ORDER BY BE.CODIGO"));
    QVERIFY(rs && !rs->Eof());
    rs->MoveFirst();
    FakeFrame frame;
    // The path is set before printing because the label is read back from this file.
    frame.pdf = mDemo.arquivo(QStringLiteral("etiqueta.pdf"));
    ImprimeEtiquetaBolsa(true, rs->value(0).toInt(), rs->value(1).toInt(), false, false);
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
    QString texto;
    // With -layout a caption and its value stay on one text line, and "-" sends the text to
    // standard output, which lands in texto.
    TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), frame.pdf, QStringLiteral("-")}, &texto);
    bool pai = false;
    // simplified() folds runs of spaces, so "PAI:     NEG" on the label still matches "PAI: NEG".
    for (const QString &linha : texto.split(QLatin1Char('\n')))
        pai = pai || linha.simplified().startsWith(QLatin1String("PAI: NEG"));
    QVERIFY2(pai, qPrintable(texto));
}

// Every bag the demo presents as released had each exam that rejects
// done: none of them is held by a test not done, and the stock counts them.
void tst_ReagenteNaDemo::liberadasComTodosOsExames()
{
    // Gives -1 when the query fails, so an SQL error cannot pass for the count of 0 expected
    // below.
    const auto conta = [](const QString &sql) {
        bool ok = false;
        const int n = gConexao->Ativa()->scalar(sql, {}, &ok).toInt();
        return ok ? n : -1;
    };
    // Without a donated bag in stock, the zero count that follows would hold while proving
    // nothing.
    QVERIFY(conta(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA EB JOIN BOLSA_ESTOQUE BE ON "
                                 "BE.CODIGO=EB.BOLSA_ESTOQUE WHERE EB.DATA_DOACAO IS NULL AND BE.DOACAO IS NOT NULL"))
            > 0);
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA EB JOIN BOLSA_ESTOQUE BE ON "
                                  "BE.CODIGO=EB.BOLSA_ESTOQUE WHERE BE.DOACAO IS NOT NULL AND "
                                  "SOROLOGIA_PENDENTE(BE.DOACAO) IS NOT NULL")),
             0);
    // Nor a closed donation whose serology was signed off.
    QCOMPARE(conta(QStringLiteral("SELECT COUNT(*) FROM DOACAO D WHERE D.FASE IN ('Encerrada','Aguardando Envio SHT') "
                                  "AND D.SOROLOGIA_CONFERENTE>0 AND SOROLOGIA_PENDENTE(D.CODIGO) IS NOT NULL")),
             0);
    const QString diferenca = ContagemEstoque::diferenca(*gConexao->Ativa());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

void tst_ReagenteNaDemo::liberadaComAntiHbc()
{
    // A released red cells bag still in stock.
    const RecordsetPtr rs = gConexao->Ativa()->openRecordset(QStringLiteral(
        "SELECT FIRST 1 BE.CODIGO, BE.DOACAO FROM ESTOQUE_BOLSA EB JOIN BOLSA_ESTOQUE BE ON "
        "BE.CODIGO=EB.BOLSA_ESTOQUE JOIN DOACAO D ON D.CODIGO=BE.DOACAO WHERE EB.DATA_DOACAO IS NULL AND "
        "D.FASE='Encerrada' AND BE.VENCIMENTO>CURRENT_DATE+3 ORDER BY BE.CODIGO DESC"));
    QVERIFY(rs && !rs->Eof());
    rs->MoveFirst();
    const QString bolsa = rs->value(0).toString();
    const int doacao = rs->value(1).toInt();
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    {
        // The bag and the card are both accepted first, so the refusals further down can be put
        // down to the result stored in between.
        clsBolsa b;
        QVERIFY2(b.MatchCedencia(hoje, bolsa), qPrintable(b.msgErro()));
    }
    QVERIFY(LiberaCarteira(doacao));

    // Written straight to the table, past the serology form, on a donation already closed.
    QVERIFY(gConexao->Ativa()->Execute(
        QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=? AND EXAME=3"), {doacao}));
    clsBolsa consulta;
    QVERIFY(consulta.MatchConsulta(bolsa));
    QVERIFY2(consulta.Fase().contains(QStringLiteral("(REJEITADA)\nAnti-HBc: POS")), qPrintable(consulta.Fase()));
    clsBolsa cedencia;
    QVERIFY(!cedencia.MatchCedencia(hoje, bolsa));
    QVERIFY2(cedencia.msgErro().contains(QStringLiteral("Anti-HBc: POS")), qPrintable(cedencia.msgErro()));
    // The test never deletes this row itself; it has to disappear as a consequence of the stored
    // result.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=?"), {bolsa}).toInt(), 0);
    const QString diferenca = ContagemEstoque::diferenca(*gConexao->Ativa());
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    // The card the letters go with is held back too.
    QVERIFY(!LiberaCarteira(doacao));
    // The refusals above come back as return values and msgErro, without a box.
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
}

void tst_ReagenteNaDemo::digitadaSemCausa()
{
    // MIN over no rows is NULL, which toInt turns into 0; the check below then stops the test.
    const int doacao = valor(QStringLiteral("SELECT MIN(D.CODIGO) FROM DOACAO D JOIN PROCESSAMENTO P ON "
                                            "P.DOACAO=D.CODIGO WHERE D.FASE='Aguardando Sorologia' AND "
                                            "P.HORA_FINAL IS NOT NULL"))
                           .toInt();
    QVERIFY(doacao > 0);
    gFuncionario = 901;
    frmSorResultado w;
    w.show();
    w.CarregaDoacao(doacao);
    QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
    // The donor's earlier type, or A+ for a first donation.
    const QVariant anterior = valor(
        QStringLiteral("SELECT FIRST 1 A.TIPO_SANGUINEO FROM DOACAO A JOIN DOACAO D ON D.DOADOR=A.DOADOR WHERE "
                       "D.CODIGO=? AND A.CODIGO<D.CODIGO AND A.TIPO_SANGUINEO<>99 ORDER BY A.CODIGO DESC"),
        {doacao});
    // Exactly one box is expected after saving, so the blood type must not give cause for a
    // second.
    w.dcbGrupoSanguineo->setBoundText(anterior.isNull() ? QVariant(21) : anterior);
    // Stays -1 if no row names the exam. Data rows count from 1, with the exam's name in column 1
    // and its result in column 2.
    int linha = -1;
    for (int r = 1; r <= w.axgResultados->rows(); ++r)
        if (w.axgResultados->TextMatrix(r, 1) == QLatin1String("Anti-HBc"))
            linha = r;
    QVERIFY(linha > 0);
    w.axgResultados->setTextMatrix(linha, 2, QStringLiteral("POS"));
    w.Salvar();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(mCaixas.first().startsWith(
                 QStringLiteral("Resultado reagente/inconclusivo em Anti-HBc: escolha a causa da rejeição…\n")),
             qPrintable(mCaixas.join(QLatin1Char('|'))));
    // The refused save must leave the donation in the phase it was picked in.
    QCOMPARE(valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {doacao}).toString(),
             Sorologia::AguardandoSorologia);
    // The refusal also drops down the list of causes, so the user can choose straight away.
    QVERIFY(w.dcbCausaRejeicao->view()->isVisible());
    bool oferecida = false;
    // Only the start of the entry is compared; what follows the dash is free to vary.
    for (int i = 0; i < w.dcbCausaRejeicao->count(); ++i)
        oferecida = oferecida
                    || w.dcbCausaRejeicao->itemText(i).startsWith(
                        QStringLiteral("Sorologia reagente/inconclusiva: Anti-HBc - "));
    QVERIFY(oferecida);
    w.dcbCausaRejeicao->hidePopup();
}

// The form and its popup need the full application object this macro creates. The moc include is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_ReagenteNaDemo)
#include "tst_ReagenteNaDemo.moc"
