/*
 * Runs each stock view's kept-count statement and its direct counterpart, turns both results into
 * maps and describes the pairs that differ. linhas() reads, compara() judges and texto() prints;
 * diferenca() joins the reports of the two views.
 */
#include "tests/support/ContagemEstoque.h"

#include "release/SituacaoBolsa.h"
#include "release/frmEstoque.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QMap>
#include <QStringList>

namespace ContagemEstoque {

namespace {

/** A count statement's rows, "col1/.../colN-1" -> the last column, zeros left out. */
QMap<QString, int> linhas(DbConnection &con, const QString &sql, const QVariantList &valores)
{
    QMap<QString, int> m;
    RecordsetPtr rs = con.openRecordset(sql, valores);
    // The failure travels as an ordinary entry, so texto() can print the database's text like a
    // count.
    if (!rs)
        return {{QStringLiteral("falhou: ") + con.lastError(), -1}};
    const int n = rs->FieldCount();
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList chave;
        for (int c = 0; c < n - 1; ++c)
            chave << rs->value(c).toString();
        // A row (A, 2, 5) becomes "A/2" -> 5. With zeros dropped, a row kept at 0 equals a group
        // the other statement doesn't return.
        if (rs->value(n - 1).toInt() != 0)
            m.insert(chave.join(QLatin1Char('/')), rs->value(n - 1).toInt());
    }
    return m;
}

QString texto(const QMap<QString, int> &m)
{
    QStringList partes;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        partes << it.key() + QLatin1Char('=') + QString::number(it.value());
    return partes.join(QLatin1Char(' '));
}

QString compara(const QString &nome, const QMap<QString, int> &mantida, const QMap<QString, int> &direta)
{
    // QMap sorts by key, so the order in which the rows came doesn't matter.
    if (mantida == direta)
        return {};
    return nome + QStringLiteral(": mantida [") + texto(mantida) + QStringLiteral("] direta [") + texto(direta)
           + QStringLiteral("]\n");
}

} // namespace

QString diferenca(DbConnection &con)
{
    // Taken once for all four statements, so that midnight passing between them can't make the
    // counts differ.
    const QDate hoje = RegraBolsa::hoje();
    return compara(QStringLiteral("tabela"), linhas(con, frmEstoque::sqlTabela(), frmEstoque::valoresTabela(hoje)),
                   linhas(con, frmEstoque::sqlTabelaDireta(), frmEstoque::valoresTabelaDireta(hoje)))
           + compara(QStringLiteral("visual"), linhas(con, frmEstoque::sqlVisual(), frmEstoque::valoresVisual(hoje)),
                     linhas(con, frmEstoque::sqlVisualDireta(), frmEstoque::valoresVisualDireta(hoje)));
}

} // namespace ContagemEstoque
