#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class SelectData;

/** The physicians who request transfusions (MEDICO): the council
 *  registration number with its state, and the name. The transfusion window
 *  opens it for a quick addition. */
class frmMedico : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmMedico(QWidget *parent = nullptr);

    SelectData *datEstado;
    DataCombo *dacCampo;

protected:
    bool ValidaDados() override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;
};
