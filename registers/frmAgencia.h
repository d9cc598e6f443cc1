#pragma once

#include "registers/RegisterWindow.h"

/** The transfusion agencies the blood bank serves (AGENCIA): the state
 *  system's code and the name. */
class frmAgencia : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmAgencia(QWidget *parent = nullptr);
};
