#pragma once

#include <QString>
#include <QVariant>

/** What "active" is for a user of the security database (USUARIO.SITUACAO),
 *  in the one place every reader takes it from: the login, the rights read
 *  again for a change, the users window, the one-user-per-employee rule and
 *  the lists of who holds a right.
 *
 *  A user is active when his situation, without the blanks around it and
 *  whatever its case, is "Ativo"; inactive when so it is "Inativo". Any
 *  other (NULL, empty, another word an older site stored) is neither: such
 *  a user is not active, so he does not log in, holds no right and has no
 *  employee in the rule; db/upgrade names him. The security database's
 *  unique index UQ_USUARIO_FUNCIONARIO reads the same condition (condicao)
 *  over SITUACAO, and db/create and db/upgrade make it so. */
namespace SituacaoUsuario {

enum class Situacao { Ativo, Inativo, Outra };

/** The situation a stored value stands for. */
Situacao de(const QVariant &situacao);
inline bool ativo(const QVariant &situacao) { return de(situacao) == Situacao::Ativo; }

/** The rule as an SQL condition on the column named coluna (a name of the
 *  caller's own, never a value typed), as the index reads it:
 *  "UPPER(TRIM(coluna)) = 'ATIVO'". */
QString condicao(const QString &coluna);

/** The stored words of each situation, as the users window writes them. */
inline const QString Ativo = QStringLiteral("Ativo");
inline const QString Inativo = QStringLiteral("Inativo");

} // namespace SituacaoUsuario
