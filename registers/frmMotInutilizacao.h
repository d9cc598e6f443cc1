#pragma once

#include "registers/RegisterWindow.h"

/** The reasons for discarding a component (MOTIVO_INUTILIZACAO): the reason
 *  and its code in the state system. */
class frmMotInutilizacao : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmMotInutilizacao(QWidget *parent = nullptr);
};
