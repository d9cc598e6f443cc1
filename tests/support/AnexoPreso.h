#pragma once

#include "platform/db/DbConnection.h"

#include <QString>

namespace TestEnv {

/** Holds every new attachment to a database in the middle of being made,
 *  as a server busy with it would: an ON CONNECT trigger of the test's own
 *  updates a row that this object keeps locked while it holds. The server
 *  meanwhile says nothing on the attachment and answers everything else.
 *  Only through a Firebird server. The trigger stays (it lets every
 *  attachment through while nothing is held).
 *
 *      TestEnv::AnexoPreso preso(servidor.conexao(caminho));
 *      QVERIFY2(preso.prende(&erro), qPrintable(erro));
 *      … an open() waits here …
 *      preso.solta();   // the attachment is made
 */
class AnexoPreso
{
public:
    explicit AnexoPreso(const DbConnectParams &params);
    ~AnexoPreso();
    AnexoPreso(const AnexoPreso &) = delete;
    AnexoPreso &operator=(const AnexoPreso &) = delete;

    /** Puts the trigger on the database (once) and takes the row; false
     *  with the database's text in erro. */
    bool prende(QString *erro = nullptr);
    /** Lets the attachments held go on; undone, so none of them fails. */
    void solta();

private:
    DbConnection mTrava;
};

} // namespace TestEnv
