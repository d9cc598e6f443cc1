#pragma once

#include <QList>
#include <QString>

/** The digits a NUMERIC/DECIMAL declares, and where each value of a
 *  statement is stored, so that every way of storing a value holds it to
 *  them (CabeNaColuna::Coluna::digitos). The engine keeps such a column in
 *  a whole number of its storage and checks only that: a NUMERIC(6,3)
 *  takes 1030.000 without a word. */
namespace PrecisaoDeclarada {

/** Where the value of one '?' of a statement is stored. */
struct Destino
{
    QString tabela;  ///< with coluna: the table's column it is stored in
    QString coluna;
    QString dominio; ///< a block's parameter declared of a domain
    int digitos = 0; ///< a block's parameter declared NUMERIC/DECIMAL(digitos, …)
    QString nome;    ///< the column or parameter, as a refusal names it

    bool conhecido() const { return !coluna.isEmpty() || !dominio.isEmpty() || digitos > 0; }
};

/** For each '?' of sql, in order, where its value is stored: a column of an
 *  INSERT's, UPDATE OR INSERT's or MERGE's column list whose value is that
 *  '?' alone, a column an UPDATE's or MERGE's SET gives that '?' alone, or
 *  the parameter an EXECUTE BLOCK declares for it; nothing for any other
 *  (a condition, an expression). The text is read as the engine reads it:
 *  comments and literals skipped, unquoted names in capitals. */
QList<Destino> destinos(const QString &sql);

/** The digits the place d names declares (a block's parameter its own, a
 *  column or domain of the database named chave, its server and path); 0
 *  when it declares none or cannot be learned. A database's are read once
 *  through the attachment banco in its open transaction transacao, again
 *  after the program changed a structure and a minute later, and shared by
 *  the program's connections, on any thread. */
int digitos(const QString &chave, unsigned int banco, unsigned int transacao, const Destino &d);

} // namespace PrecisaoDeclarada
