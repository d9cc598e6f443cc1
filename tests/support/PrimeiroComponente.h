#pragma once

#include "controls/PesquisaBolsa.h"

namespace TestEnv {

/** The bag search's dialogs answered as a test wants them: of several
 *  components of a label the first, and a number is never asked. */
class PrimeiroComponente : public PesquisaBolsaDialogo
{
public:
    bool pedirNumero(const QString &, QString *) override { return false; }
    int escolherComponente(const RecordsetPtr &componentes) override
    {
        componentes->MoveFirst();
        return componentes->value(0).toInt();
    }
};

} // namespace TestEnv
