#include "controls/LarguraColunas.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSet>
#include <QTableView>

#include <algorithm>

void AlargaColunasAosCabecalhos(QTableView *tabela)
{
    QHeaderView *cabecalho = tabela->horizontalHeader();
    for (int c = 0; c < cabecalho->count(); ++c) {
        if (tabela->isColumnHidden(c))
            continue;
        const int texto = cabecalho->sectionSizeHint(c);
        if (cabecalho->sectionSize(c) < texto)
            tabela->setColumnWidth(c, texto);
    }
}

void AlargaColunasAosValores(QTableView *tabela)
{
    const QAbstractItemModel *modelo = tabela->model();
    if (!modelo)
        return;
    // Before the view is laid out its window's width is the best bound known.
    const int limite = tabela->isVisible() ? tabela->viewport()->width() : tabela->window()->width();
    const int linhaDaGrade = tabela->showGrid() ? 1 : 0;
    const QFontMetrics medidas = tabela->fontMetrics();
    for (int c = 0; c < modelo->columnCount(); ++c) {
        if (tabela->isColumnHidden(c))
            continue;
        // A cell's hint is its text's width and margins the same for every
        // cell: only the widest text of the column is laid out as a cell
        // (laying out each one was most of a search's work after its read).
        int maior = -1;
        QModelIndex maisLargo;
        // A text repeated down the column (a sex, a blood group, a town) in
        // the view's own font is measured once.
        QSet<QString> medidos;
        for (int r = 0; r < modelo->rowCount(); ++r) {
            const QModelIndex indice = modelo->index(r, c);
            const QString texto = indice.data(Qt::DisplayRole).toString();
            if (texto.isEmpty() || std::any_of(texto.cbegin(), texto.cend(), [](QChar ch) { return ch.isSpace(); }))
                continue;
            const QVariant fonte = indice.data(Qt::FontRole);
            if (!fonte.isValid() && medidos.contains(texto))
                continue;
            const int largura = fonte.isValid() ? QFontMetrics(fonte.value<QFont>()).horizontalAdvance(texto)
                                                : medidas.horizontalAdvance(texto);
            if (!fonte.isValid())
                medidos.insert(texto);
            if (largura > maior) {
                maior = largura;
                maisLargo = indice;
            }
        }
        int precisa = maisLargo.isValid() ? tabela->sizeHintForIndex(maisLargo).width() + linhaDaGrade : 0;
        precisa = qMin(precisa, limite);
        if (tabela->columnWidth(c) < precisa)
            tabela->setColumnWidth(c, precisa);
    }
}
