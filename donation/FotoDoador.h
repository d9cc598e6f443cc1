#pragma once

#include <QString>

class Recordset;

/** The donor's photo row, in the photo database, written from a window. */
namespace FotoDoador {

/** Writes rs's current row (CODIGO, FOTO): a loaded row as its guarded
 *  record set writes it; a row the window made because the donor had none
 *  when loaded is made by UPDATE OR INSERT, so that the one another
 *  workstation made meanwhile is kept, and its photo is written only when
 *  one was taken here, never over another one stored since. False with the
 *  reason in the user's words in erro (the refusal names "Foto"). */
bool grava(Recordset &rs, QString *erro);

} // namespace FotoDoador
