#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class QPlainTextEdit;
class SelectData;
class SelectList;

/** The questions of the screening questionnaire: group, order, the answer
 *  that rejects the donor and the cause it implies. */
class frmQuestao : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmQuestao(QWidget *parent = nullptr);

    void aoAtivar() override;

    DataCombo *dcbCampo[4];
    QPlainTextEdit *txtQuestao;
    SelectData *datGrupo;
    SelectData *datCausaRejeicao;
    SelectList *selSituacao;
    SelectList *selResposta;

protected:
    void preparaRelatorio(Report &relatorio, bool imprimir) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
