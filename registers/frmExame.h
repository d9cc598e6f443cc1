#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class QCheckBox;
class SelectList;

/** The serology exams: their order at result entry, default result, and
 *  where each goes on the donor card and on the exam report. The window
 *  opens on a new exam, as the other registers do. */
class frmExame : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmExame(QWidget *parent = nullptr);

    DataCombo *dcbConclusao;
    QCheckBox *chkCampo[3];
    QLineEdit *Text1;
    SelectList *selResultadoPadrao;

protected:
    void novoRegistro() override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;
};
