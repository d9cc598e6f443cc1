#pragma once

/** Whether the donor of a donation may receive a donor card, from the
 *  donation's serology results and the card settings of their exams: each
 *  card position is accepted when its results are (exams joined by "and" or
 *  "or" at one position), and every position must be. A result is accepted
 *  when it is "NR.", "NEG", "NOR" or empty (trimmed, any case), or when its
 *  exam does not block the card. A donation without results (a clean
 *  serology stores none) may; code 0 or less, or a failed read, may not. */
bool LiberaCarteira(int doacao);
