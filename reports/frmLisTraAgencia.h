#pragma once

#include "controls/DocumentWindow.h"
#include "reports/PeriodoDatas.h"

class DataCombo;
class QLineEdit;
class SelectData;

/** The transfusions of one agency over a period: per document and
 *  component, the bags reserved, reserved and returned, and transfused. */
class frmLisTraAgencia : public DataWindow
{
    Q_OBJECT
public:
    explicit frmLisTraAgencia(QWidget *parent = nullptr);

    void Imprimir(bool loImprime) override;
    void aoAtivar() override;

    /** The listing's statement: agency and period bound. */
    static Consulta MontaSQL(int agencia, const QDate &de, const QDate &ate);

    QLineEdit *mskDataInicial;
    QLineEdit *mskDataFinal;
    SelectData *datAgencia;
    DataCombo *dcbAgencia;
};
