#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class QPlainTextEdit;
class SelectList;

/** The blood types: ABO group and Rh factor, the state system's code and a
 *  free compatibility text. The types with a fixed meaning in the workflow
 *  (11 to 42 and 99) keep their group and factor, and no two types share
 *  them. */
class frmTipSanguineo : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmTipSanguineo(QWidget *parent = nullptr);

    /** The codes whose group and factor the workflow relies on. */
    static bool codigoFixo(int codigo);

    DataCombo *dbcCampo[2];
    QPlainTextEdit *txtCompatibilidade;
    SelectList *selGrupo;
    SelectList *selfatorRH;

protected:
    void registroMostrado() override;
    bool ValidaDados() override;
};
