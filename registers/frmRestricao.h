#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class QComboBox;
class SelectData;
class SelectList;

/** The eligibility rules: a limit and a condition per rule name, and the
 *  rejection cause when the condition holds. Only the names the program
 *  evaluates are offered, and a numeric rule's limit is stored with a
 *  decimal point, as the evaluator reads it. */
class frmRestricao : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmRestricao(QWidget *parent = nullptr);

    void aoAtivar() override;

    /** The rule name (txtCampo_0), chosen from the names evaluated. */
    QComboBox *cboVariavel;
    DataCombo *dacCampo[2];
    SelectData *datCausaRejeicao;
    SelectList *selCondicao;

protected:
    bool ValidaDados() override;
};
