#pragma once

class frmTraBolsa;

/** Gives the transfusion window its pool dialog and its state-system send:
 *  the button of the pool grid's first column opens frmPool for the pool of
 *  the current row (a new one on the last row; none for a pool the state
 *  system accepted, which frmPool refuses), saving a new document first, and
 *  reloads the document afterwards; "Enviar Dados para o SHT Web"
 *  runs EnvioSHTTransfusao with the progress bar pbarEnviar, shown only
 *  while a run goes, and reloads the document at its end. */
void LigaPoolEEnvio(frmTraBolsa &janela);
