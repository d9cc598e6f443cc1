#pragma once

#include "controls/DocumentWindow.h"

#include <array>

class DataCombo;
class QLineEdit;
class SelectData;

/** "Listagem de Reposições": per recipient, the components transfused with
 *  the replacement donations they call for, and the donations made for the
 *  recipient, each counting or not. */
class frmLisReposicoes : public DataWindow
{
    Q_OBJECT
public:
    explicit frmLisReposicoes(QWidget *parent = nullptr);

    void Imprimir(bool loImprime) override;
    void aoAtivar() override;

    SelectData *datBeneficiario;
    DataCombo *dbcBeneficiario;
    /** 0: the donation period, 1: the transfusion period of new recipients. */
    std::array<QLineEdit *, 2> mskDataInicial{};
    std::array<QLineEdit *, 2> mskDataFinal{};
};
