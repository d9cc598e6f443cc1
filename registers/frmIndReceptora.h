#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class SelectData;

/** The industries that receive bags of plasma (INDUSTRIA_RECEPTORA): the
 *  name and the city. It has no printout. */
class frmIndReceptora : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmIndReceptora(QWidget *parent = nullptr);

    SelectData *datCidade;
    DataCombo *dacCampo_0;

    /** No printout: the register's list is not printed for the industries. */
    void Imprimir(bool) override {}

protected:
    void aoAtivar() override;
    bool ValidaDados() override;
};
