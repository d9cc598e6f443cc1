/*
 * Fills the history window in its two ways, from a donation code and from a bag label, and
 * compares the rows of its grid with a fixture loaded once. The tests read the rows through
 * linhas, which turns a record set into lines such as "a|b|c". They write nothing to the database,
 * so their order does not matter.
 */
#include "donation/frmHisDoacao.h"
#include "controls/axgrid.h"
#include "tests/donation/BaseDoacao.h"

#include <QTest>

namespace {

// The history rows are inserted with the later time first, so the expected order can come only
// from sorting. Employee 0 is not inserted here, and his name is expected to be empty. The
// movement codes lie on both sides of 2012000, where the expected text changes.
const QStringList fixture = {
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (5, 'ANA', 'Ativo')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (6, 'BIA', 'Ativo')",
    "INSERT INTO DOADOR (CODIGO, NOME) VALUES (1, 'DOADOR')",
    // Released: typed, signed off and checked twice, its bags in date when they left.
    "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, DIGITADOR, SOROLOGIA_CONFERENTE) "
    "VALUES (10, 1, '2024-01-10', 'Encerrada', 5, 6)",
    TestEnv::resultadosDigitados,
    "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) VALUES (3, 5, 10, '2024-01-10 10:00:00')",
    "INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO, DATA) VALUES (16, 0, 10, '2024-01-10 08:00:00')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (10, '20000000001')",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (101, 10, 2, '2024-03-10', 5, 6)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (102, 10, 3, '2024-03-10', 5, 6)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, SISTEMA, RESERVA) VALUES (2011999, '2024-02-01', 1, 1, 0)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, SISTEMA, RESERVA) VALUES (2012000, '2024-02-02', 1, 1, 0)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, SISTEMA, RESERVA) VALUES (2012001, '2024-02-03', 1, 1, 1)",
    "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DATA, DESTINO, SISTEMA, RESERVA) VALUES (2012002, '2024-02-04', 1, 1, 0)",
    // A fraction of each bag goes first (a bag leaves whole only once).
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, BENEFICIAMENTO) "
    "VALUES (2011999, 101, 'Fracionada')",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (2012000, 101)",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, BENEFICIAMENTO) "
    "VALUES (2012001, 102, 'Fracionada')",
    "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, DATA_DEVOLUCAO) "
    "VALUES (2012002, 102, '2024-02-05')",
};

QStringList linhas(const axgrid &g)
{
    // The grid fetches the texts of the rows it paints: read its record set.
    QStringList r;
    // A grid without a record set and one with an empty set both give an empty list. The loop
    // moves the cursor of the set obtained from the grid and leaves it at the end.
    const RecordsetPtr rs = g.Recordset();
    if (!rs)
        return r;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList celulas;
        for (int col = 0; col < 3; ++col)
            celulas << rs->value(col).toString();
        r << celulas.join(QLatin1Char('|'));
    }
    return r;
}

} // namespace

/** The donation history and the movements of a bag label. */
class tst_frmHisDoacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
    }
    void cleanupTestCase() { mBase.fecha(); }
    void init() { mBase.captura(); }

    void historicoMaisAntigoPrimeiro()
    {
        frmHisDoacao dlg;
        dlg.Atualiza(10);
        const QStringList r = linhas(*dlg.axgHistorico);
        QCOMPARE(r.size(), 2);
        QCOMPARE(dlg.axgHistorico->rows(), 2);
        // The ends of the lines are compared, which leaves the format of the date open. The first
        // line, from 08:00, ends in a bare separator because employee 0 has no name; the one from
        // 10:00 ends with ANA, employee 5.
        QVERIFY2(r.at(0).endsWith(QStringLiteral("|Recepção gravada com novo doador|")), qPrintable(r.at(0)));
        QVERIFY2(r.at(1).endsWith(QStringLiteral("|Triagem gravada|ANA")), qPrintable(r.at(1)));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Histórico da doação"));
    }

    void semHistorico()
    {
        frmHisDoacao dlg;
        // No donation has this code: the grid must be empty and no message may appear.
        dlg.Atualiza(-1);
        QCOMPARE(dlg.axgHistorico->rows(), 0);
        QVERIFY(linhas(*dlg.axgHistorico).isEmpty());
        QVERIFY(mBase.caixas.isEmpty());
    }

    void movimentacao()
    {
        frmHisDoacao dlg;
        dlg.AtualizaMovimentacao(QStringLiteral("20000000001"));
        const QStringList r = linhas(*dlg.axgHistorico);
        QVERIFY2(mBase.caixas.isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|')).right(400)));
        QCOMPARE(r.size(), 4);
        QCOMPARE(dlg.axgHistorico->rows(), 4);
        QVERIFY2(r.at(0).startsWith(QStringLiteral("20000000001 - CONCENTRADO DE HEMÁCIAS|")), qPrintable(r.at(0)));
        // The separator in front matters: movement 2011999 shows its destination without a number,
        // while 2012000, the next one, shows "2012000 - TRANSFUSÃO".
        QVERIFY2(r.at(0).endsWith(QStringLiteral("|TRANSFUSÃO")), qPrintable(r.at(0)));
        QVERIFY2(r.at(1).endsWith(QStringLiteral("|2012000 - TRANSFUSÃO")), qPrintable(r.at(1)));
        QVERIFY2(r.at(2).endsWith(QStringLiteral("|2012001 - Reserva")), qPrintable(r.at(2)));
        // This movement has RESERVA 0, and its return date is what sets it apart from the
        // transfusion 2012000.
        QVERIFY2(r.at(3).endsWith(QStringLiteral("|2012002 - Reserva devolvida")), qPrintable(r.at(3)));
        QVERIFY(mBase.caixas.isEmpty());

        // The quotes must be matched as part of the label. Put straight into the SQL they would
        // close the literal and add ''='', which is true for any row. The same window is used
        // again, so the four earlier rows must also disappear.
        dlg.AtualizaMovimentacao(QStringLiteral("' OR ''='"));
        QCOMPARE(dlg.axgHistorico->rows(), 0);
    }

private:
    BaseDoacao mBase;
};

QTEST_MAIN(tst_frmHisDoacao)
#include "tst_frmHisDoacao.moc"
