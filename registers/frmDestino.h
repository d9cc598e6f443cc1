#pragma once

#include "registers/RegisterWindow.h"

/** The destinations of component movements (DESTINO): the movement's kind,
 *  its name and the destination number the state system receives. */
class frmDestino : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmDestino(QWidget *parent = nullptr);
};
