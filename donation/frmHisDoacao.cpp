/*
 * Reads one of two fixed lists, the events of a donation or the movements of a bag label, into a
 * three-column grid. Atualiza and AtualizaMovimentacao hold just the SQL, its values and the
 * column widths, and pass them to mostra, which does the reading and fills the grid. The dialog
 * keeps no result besides the one bound to the grid, so a later successful call replaces the list.
 */
#include "donation/frmHisDoacao.h"

#include "controls/axgrid.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/RunState.h"

#include <QPushButton>
#include <QVBoxLayout>

// The window flags ask for a title bar without a close button, which leaves "&Voltar" and Escape
// as the ways out.
frmHisDoacao::frmHisDoacao(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      axgHistorico(new axgrid(this)),
      cmdVoltar(new QPushButton(QStringLiteral("&Voltar"), this))
{
    setObjectName(QStringLiteral("frmHisDoacao"));
    setWindowTitle(QStringLiteral("Histórico da doação"));
    axgHistorico->setObjectName(QStringLiteral("axgHistorico"));
    cmdVoltar->setObjectName(QStringLiteral("cmdVoltar"));
    axgHistorico->setColHeader(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(axgHistorico);
    layout->addWidget(cmdVoltar, 0, Qt::AlignRight);
    resize(640, 360);
    connect(cmdVoltar, &QPushButton::clicked, this, &frmHisDoacao::cmdVoltar_Click);
}

// Without a main connection, or when rsOpen gives null, the grid stays as it was. The reference to
// an array of three makes the compiler refuse a width list of another length, which the loop below
// relies on. The widths go to grid columns 1 to 3, so larguras[0] belongs to column 1.
void frmHisDoacao::mostra(const QString &sql, const QVariantList &params, const int (&larguras)[3])
{
    FBDataProvider dp;
    dp.setFBConexao(ConexaoPrincipal());
    const RecordsetPtr lido = dp.FBConexao() ? dp.rsOpen(sql, params) : nullptr;
    if (!lido)
        return;
    axgHistorico->setRecordset(lido);
    axgHistorico->setDAO(true);
    for (int i = 0; i < 3; ++i)
        axgHistorico->setColWidth(i + 1, larguras[i]);
    axgHistorico->Refresh();
}

// The LEFT JOIN keeps an event that has no employee, with an empty "Responsável"; an inner join
// would drop it from the log.
void frmHisDoacao::Atualiza(int Codigo)
{
    static const int larguras[3] = {110, 305, 183};
    mostra(QStringLiteral("SELECT DATA AS \"Data\", HISTORICO.DESCRICAO AS \"Operação\", FUNCIONARIO.NOME AS "
                          "\"Responsável\" FROM HISTORICO INNER JOIN HISTORICO_DOACAO ON "
                          "HISTORICO.CODIGO=HISTORICO_DOACAO.HISTORICO LEFT JOIN FUNCIONARIO ON "
                          "HISTORICO_DOACAO.FUNCIONARIO=FUNCIONARIO.CODIGO WHERE HISTORICO_DOACAO.DOACAO=? "
                          "ORDER BY DATA"),
           {Codigo}, larguras);
}

// The same label is looked for in COLETA and in BOLSA_EMPRESTIMO, so Codigo is bound twice, once
// for each half of the UNION. Both halves share destino and juncao, which keeps their columns
// matched; a change to one column must suit both.
void frmHisDoacao::AtualizaMovimentacao(const QString &Codigo)
{
    static const int larguras[3] = {300, 100, 198};
    // Movement 2011999 shows its text alone, while 2012000 shows "2012000 - " before it. A return
    // date gives "Reserva devolvida" whatever RESERVA holds; without one, RESERVA = 0 gives the
    // destination's name and another value "Reserva".
    static const QString destino = QStringLiteral(
        "CASE WHEN BOLSA_MOVIMENTO.CODIGO < 2012000 THEN '' ELSE CAST(BOLSA_MOVIMENTO.CODIGO AS VARCHAR(9)) || ' - ' "
        "END || CASE WHEN BOLSA_MOVIMENTO.RESERVA = 0 AND BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_DEVOLUCAO IS NULL "
        "THEN DESTINO.DESCRICAO WHEN BOLSA_MOVIMENTO_BOLSA_ESTOQUE.DATA_DEVOLUCAO IS NULL THEN CAST('Reserva' AS VARCHAR(60)) "
        "ELSE CAST('Reserva devolvida' AS VARCHAR(60)) END");
    // The closing space is needed: each half continues straight on with its own INNER JOIN.
    static const QString juncao = QStringLiteral(
        "FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE INNER JOIN BOLSA_MOVIMENTO ON "
        "BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO INNER JOIN DESTINO ON "
        "DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO INNER JOIN BOLSA_ESTOQUE ON "
        "BOLSA_ESTOQUE.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE INNER JOIN COMPONENTE_SANGUINEO ON "
        "COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO ");
    mostra(QStringLiteral("SELECT COLETA.ETIQUETA_BOLSA || ' - ' || COMPONENTE_SANGUINEO.DESCRICAO AS "
                          "\"Etiqueta Bolsa\", BOLSA_MOVIMENTO.DATA AS \"Data\", ") +
               destino + QStringLiteral(" AS \"Documento - Destino\" ") + juncao +
               QStringLiteral("INNER JOIN COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO WHERE "
                              "COLETA.ETIQUETA_BOLSA=? UNION SELECT BOLSA_EMPRESTIMO.ETIQUETA_BOLSA || ' - ' || "
                              "COMPONENTE_SANGUINEO.DESCRICAO, BOLSA_MOVIMENTO.DATA, ") +
               destino + QLatin1Char(' ') + juncao +
               QStringLiteral("INNER JOIN BOLSA_EMPRESTIMO ON BOLSA_EMPRESTIMO.CODIGO=BOLSA_ESTOQUE.BOLSA_EMPRESTIMO "
                              "WHERE BOLSA_EMPRESTIMO.ETIQUETA_BOLSA=? ORDER BY 1,2"),
           {Codigo, Codigo}, larguras);
    // Firebird's names are shorter than this heading.
    axgHistorico->setTextMatrix(0, 1, QStringLiteral("Etiqueta Bolsa - Componente sanguíneo"));
}

void frmHisDoacao::cmdVoltar_Click()
{
    done(QDialog::Accepted);
}
