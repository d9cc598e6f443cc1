#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class SelectData;

/** The cities of addresses and birthplaces (CIDADE), each with its state and
 *  the municipality under which the state system knows it. City 1 is the
 *  blank city. Other windows open it for a quick addition or correction;
 *  the reception loads a city into it with AtualizaDados. */
class frmCidade : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmCidade(QWidget *parent = nullptr);

    /** Loads the city of codigo, or a new city (the site's state, see
     *  estadoDoSite) for a negative code
     *  or one that matches no city. Invokable: the windows of later folders
     *  open this one through the frame and call it by name. */
    Q_INVOKABLE void AtualizaDados(int codigo);

    SelectData *datEstado;
    SelectData *datMunicipio;
    DataCombo *dacCampo;
    DataCombo *dcbMunicipio;

protected:
    void novoRegistro() override;
    void registroMostrado() override;
    bool ValidaDados() override;

private slots:
    void dacCampo_Change();

private:
    /** The state of the city in this unit's settings (Configurações
     *  Gerais), where a new city starts; null when the unit names none. */
    QVariant estadoDoSite() const;
};
