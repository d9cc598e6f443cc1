#pragma once

#include <QString>
#include <QVariantList>

class DbConnection;
class SHTWeb;
class TravaSemEspera;

/** The claim every sender of a record to the state system takes first, so
 *  that two workstations (a batch run and a workflow window, or two of
 *  either) never both send it: the record's key is claimed without waiting,
 *  then the record is read again to see whether it is still unsent. */
namespace ReservaEnvio {

enum class Resultado { Livre, Ocupada, JaEnviada, Falhou };

/** Claims chave on db without waiting, then runs pendente (a statement that
 *  answers a row while the record is still to be sent): Livre when it does,
 *  and the claim then holds until trava is released. */
Resultado reserva(TravaSemEspera &trava, DbConnection &db, const QString &chave, const QString &pendente,
                  const QVariantList &params);
/** The outcome as a batch log says it (empty for Livre). */
QString texto(Resultado r);
/** What a workflow window tells its user when it could not send (empty
 *  when it sent or nothing was left to send). */
QString aviso(Resultado r);

/** The key of a donation, shared by every sender of donations. */
QString chaveDoacao(int codigo);

/** A workflow window's send of a donation it has just closed, under the
 *  donation's claim: the donation when still unsent and, with producao,
 *  then its production when still unreported. On Livre the sends ran and
 *  aceito tells whether all of them were accepted; on JaEnviada another
 *  workstation had already reported it all (aceito true). */
Resultado enviaDoacao(SHTWeb &sht, DbConnection &db, int codigo, bool producao, bool *aceito);

} // namespace ReservaEnvio
