#pragma once

#include <QString>

/** The agreement of a transfusion's antibody screen (PAI) with its direct
 *  Coombs (CD) and auto-antibody (AAC) results, given whether a reaction was
 *  recorded for one of its bags. "NR." means not done; a PAI found inside
 *  "NEGATIVO, -20h" (an empty one too) is negative. Answers the two-line
 *  message of the first disagreement, or an empty text; a disagreement of a
 *  box left empty asks instead for the first empty box by name ("PAI não
 *  escolhido!"). Whoever writes PAI or CD of a document (the transfusion and
 *  reaction windows) applies it, so that the document can be saved again. */
QString ConsistenciaPAI(const QString &pai, const QString &cd, const QString &aac, bool reacao);
