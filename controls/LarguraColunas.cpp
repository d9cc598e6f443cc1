#include "controls/LarguraColunas.h"

#include <QAbstractItemModel>
#include <QHeaderView>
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
    for (int c = 0; c < modelo->columnCount(); ++c) {
        if (tabela->isColumnHidden(c))
            continue;
        int precisa = 0;
        for (int r = 0; r < modelo->rowCount(); ++r) {
            const QModelIndex indice = modelo->index(r, c);
            const QString texto = indice.data(Qt::DisplayRole).toString();
            if (texto.isEmpty() || std::any_of(texto.cbegin(), texto.cend(), [](QChar ch) { return ch.isSpace(); }))
                continue;
            precisa = qMax(precisa, tabela->sizeHintForIndex(indice).width() + linhaDaGrade);
        }
        precisa = qMin(precisa, limite);
        if (tabela->columnWidth(c) < precisa)
            tabela->setColumnWidth(c, precisa);
    }
}
