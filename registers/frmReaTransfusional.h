#pragma once

#include "registers/RegisterWindow.h"

/** The kinds of transfusion reaction (REACAO_TRANSFUSIONAL): the state
 *  system's code and the description. */
class frmReaTransfusional : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmReaTransfusional(QWidget *parent = nullptr);
};
