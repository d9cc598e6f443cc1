#pragma once

class QTableView;

/** Widens each visible column of tabela that is narrower than its header's
 *  text, so that no header shows cut; wider columns keep their width. */
void AlargaColunasAosCabecalhos(QTableView *tabela);

/** Widens each visible column of tabela to its widest value that has no
 *  blank (a bag label, a code, a document number, a date): such a value read
 *  in part reads as another. A column grows no wider than the view shows;
 *  a value still wider, and any longer description, ends in "…". */
void AlargaColunasAosValores(QTableView *tabela);
