#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class SelectList;

/** The groups of the screening questionnaire, in the order asked. */
class frmGruQuestao : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmGruQuestao(QWidget *parent = nullptr);

    DataCombo *dbcCampo;
    SelectList *selSituacao;

protected:
    void preparaRelatorio(Report &relatorio, bool imprimir) override;
};
