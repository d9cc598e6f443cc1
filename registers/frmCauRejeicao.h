#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class QCheckBox;
class SelectList;

/** The causes for which a donor is deferred or a donation, collection or
 *  component rejected (CAUSA_REJEICAO). Cause 0 is the blank choice: every
 *  donation without a rejection holds it. */
class frmCauRejeicao : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmCauRejeicao(QWidget *parent = nullptr);

    SelectList *selTempo;
    SelectList *selGrupo;
    DataCombo *dbcTempo;
    DataCombo *dbcGrupo;
    QCheckBox *chkCampo;

protected:
    void novoRegistro() override;
    bool ValidaDados() override;

private:
    bool mCarregada = false;
};
