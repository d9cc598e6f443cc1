#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class QCheckBox;
class SelectList;

/** The serology exams: their order at result entry, default result, and
 *  where each goes on the donor card and on the exam report. The window
 *  opens without a record: until Novo or Abrir there is nothing to save. */
class frmExame : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmExame(QWidget *parent = nullptr);

    void Novo() override;
    void Salvar() override;

    /** Whether Novo or Abrir gave the window a record. */
    bool temRegistro() const { return mTemRegistro; }

    DataCombo *dcbConclusao;
    QCheckBox *chkCampo[3];
    QLineEdit *Text1;
    SelectList *selResultadoPadrao;

protected:
    void CarregaDados(int codigo) override;
    void novoRegistro() override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;

private:
    bool mTemRegistro = false;
};
