#pragma once

class QTableView;

/** Widens each visible column of tabela that is narrower than its header's
 *  text, so that no header shows cut; wider columns keep their width. */
void AlargaColunasAosCabecalhos(QTableView *tabela);
