#pragma once

#include "registers/RegisterWindow.h"

/** The donors' professions (PROFISSAO). The reception and donor windows open
 *  it for a quick addition. */
class frmProfissao : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmProfissao(QWidget *parent = nullptr);

protected:
    bool ValidaDados() override;
};
