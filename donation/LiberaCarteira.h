#pragma once

#include <QString>

/** Whether the donor of a donation may receive a donor card, from the
 *  donation's serology results and the card settings of their exams: each
 *  card position is accepted when its results are (exams joined by "and" or
 *  "or" at one position), and every position must be. A result is accepted
 *  when it is "NR.", "NEG", "NOR" or empty (trimmed, any case) and the
 *  database does not judge it a rejection (SOROLOGIA_JUIZO: a look-alike
 *  letter, a blank it does not trim), or when its exam does not block the
 *  card. Only a serology typed and checked by two
 *  different people vouches for anything: without it (a donor refused at
 *  screening, a bag closed before its tests) no card. A checked serology
 *  without results (a clean one stores none) may; code 0 or less, or a
 *  failed read, may not. */
bool LiberaCarteira(int doacao);

/** Whether the donation's serology was typed and checked by two different
 *  people, read now: without it no result vouches for anything. */
bool SorologiaConferida(int doacao);

/** Whether the donation has results to report: its serology typed and
 *  checked by two different people and its blood type found (a group other
 *  than "NR"). */
bool ResultadosConferidos(int doacao);

/** The results' half of the rule alone, whether or not the serology was
 *  checked: what the serology's own save judges while it is being checked. */
bool ResultadosLiberamCarteira(int doacao);

/** Whether a result lets the card through: "NR.", "NEG" or "NOR", or empty
 *  (trimmed, any case). The card's own reading: whether a result rejects
 *  the donation or holds its components the database judges
 *  (SOROLOGIA_ESTADO). */
bool ResultadoAceito(const QString &resultado);
