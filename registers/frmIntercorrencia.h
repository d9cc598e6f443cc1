#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class SelectData;

/** The events that can happen at a collection (INTERCORRENCIA), each with the
 *  rejection cause it implies. Every new collection starts with
 *  intercurrence 0, which must stay without a cause. */
class frmIntercorrencia : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmIntercorrencia(QWidget *parent = nullptr);

    SelectData *datCausaRejeicao;
    DataCombo *dcbCausaRejeicao;

protected:
    void aoAtivar() override;
    bool ValidaDados() override;
    void aoGravar() override;

private:
    /** The save goes on without a cause chosen, its person asked. */
    bool mSemCausa = false;
};
