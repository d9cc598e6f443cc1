#pragma once

#include "platform/db/Recordset.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;

/** A patient's blood group is what his transfusions and reservations were
 *  judged against. Before it is changed the window says which of them were
 *  judged against the group he had, and asks; the write names its person,
 *  and the database records every change (RECEPTOR_TIPO_ALTERACAO, by its
 *  trigger, whatever program writes). */
namespace TipoDoReceptor {

/** The documents of receptor that hold bags, one line each, oldest first:
 *  kind, number, date and bags, a bag the group tipoNovo would refuse said
 *  so ("Transfusão nº 2012100 de 10/06/2024: bolsa 20000000011 (CONCENTRADO
 *  DE HEMÁCIAS, O Positivo), incompatível com O Negativo"). salvo, when
 *  positive, is a document left out (the one being saved, judged again).
 *  False with erro when the read fails. */
bool documentos(DbConnection &db, int receptor, const QVariant &tipoNovo, int salvo, QStringList *linhas,
                QString *erro);

/** A blood group in words ("O Positivo"); "sem tipo" for none. */
QString texto(DbConnection &db, const QVariant &tipo);

/** The question before the change of nome's group from antes to depois
 *  (in words), naming the documents linhas judged against it. */
QString pergunta(const QString &nome, const QString &antes, const QString &depois, const QStringList &linhas);

/** The refusal of a save whose patient got documents (another workstation
 *  saved them) after the question named his. */
QString mudouDuranteAPergunta();

/** Names, in the recipient's row rs, the person and the window origem that
 *  write it: the database's record of a change of the group takes them. */
void nomeiaQuemAltera(Recordset &rs, const QString &origem);

} // namespace TipoDoReceptor
