#include "controls/LarguraColunas.h"

#include <QHeaderView>
#include <QTableView>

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
