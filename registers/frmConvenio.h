#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class SelectList;

/** The health plans (payers) of transfusions (CONVENIO): the patient's link
 *  sent to the state system, chosen from a value list, and the plan's name. */
class frmConvenio : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmConvenio(QWidget *parent = nullptr);

    SelectList *selVinculoPaciente;
    DataCombo *DataCombo1;
};
