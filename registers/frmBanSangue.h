#pragma once

#include "registers/RegisterWindow.h"

/** Other blood banks, partners of cessions, loans and returns (BANCO_SANGUE):
 *  the bank's number in the state system, typed as the key, and its name. */
class frmBanSangue : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmBanSangue(QWidget *parent = nullptr);
};
