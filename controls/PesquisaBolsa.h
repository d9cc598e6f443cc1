#pragma once

#include "platform/db/Recordset.h"

#include <QString>

class DbConnection;

/** What the bag lookup asks of the user: the number and, among several
 *  components, the one meant. The default shows the program's dialogs; tests
 *  and special callers install their own. Messages go through the program's
 *  message helper (Mensagens). */
class PesquisaBolsaDialogo
{
public:
    virtual ~PesquisaBolsaDialogo();

    /** The input box, prompt as message and title, texto as its default.
     *  False when the user cancels. */
    virtual bool pedirNumero(const QString &prompt, QString *texto);

    /** Lets the user choose one of several components, captioned "Escolha de
     *  Componentes". componentes: the component code (column 0, not shown)
     *  and the columns to show. Answers the chosen code, 0 when the user
     *  cancels, or a negative value when the chooser cannot be built. */
    virtual int escolherComponente(const RecordsetPtr &componentes);

    /** The dialogs PesquisaBolsa uses when none is passed: the installed
     *  one, or the default. */
    static PesquisaBolsaDialogo &atual();
    /** Installs dialogo (nullptr: back to the default); answers the previous one. */
    static PesquisaBolsaDialogo *instalar(PesquisaBolsaDialogo *dialogo);
};

namespace Funcoes {

/** Resolves a bag label (11 or more characters: its last 11), a pool number
 *  (10), a screening number (8 or 9) or a component code (1 to 7) into a
 *  donation code (porDoacao) or a stock component code, asking with prompt
 *  when digitado is empty and letting the user choose among several
 *  components. Answers the code as text, or "0". */
QString PesquisaBolsa(const QString &prompt, bool porDoacao, const QString &digitado,
                      DbConnection &conexao, PesquisaBolsaDialogo &dialogo);

/** The same with the installed dialogs. */
QString PesquisaBolsa(const QString &prompt, bool porDoacao, const QString &digitado,
                      DbConnection &conexao);

/** The same on the main database of the run (gConexao), as the windows call
 *  it; "0" when there is no connection. */
QString PesquisaBolsa(const QString &prompt, bool porDoacao, const QString &digitado = {});

} // namespace Funcoes

using Funcoes::PesquisaBolsa;
