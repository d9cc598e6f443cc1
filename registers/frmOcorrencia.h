#pragma once

#include "registers/RegisterWindow.h"

/** The occurrences that processing records against a donation (OCORRENCIA). */
class frmOcorrencia : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmOcorrencia(QWidget *parent = nullptr);

protected:
    bool ValidaDados() override;
};
