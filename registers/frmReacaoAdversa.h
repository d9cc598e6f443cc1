#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class SelectList;

/** The adverse reactions a donor can have at collection (REACAO_ADVERSA),
 *  vagal or not. Reaction 0 stands for none. */
class frmReacaoAdversa : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmReacaoAdversa(QWidget *parent = nullptr);

    SelectList *selReacaoVagal;
    DataCombo *dcbReacaoVagal;

protected:
    bool ValidaDados() override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;
};
