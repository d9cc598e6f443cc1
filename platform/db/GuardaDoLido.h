#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;

/** What a window loaded is written back only where its person changed it,
 *  and only over what is still stored: another workstation (or any program)
 *  may have stored a value of the same row since the window loaded it. The
 *  save reads the row again under lock in its own transaction; a value the
 *  person changed that is stored otherwise now (and not already as the
 *  person left it) refuses the whole save, naming it. The record sets do the
 *  same for their rows (Recordset::setGuardaLido); Escrita serves a save
 *  that writes its own UPDATE. */
namespace GuardaDoLido {

/** Whether a value read now is the one read before: both without a value
 *  (NULL or an empty text), texts equal but for trailing blanks (as
 *  Firebird compares them), numbers of equal value, else equal. */
bool mesmoValor(const QVariant &a, const QVariant &b);

/** The refusal of a save over values stored since the window loaded them,
 *  named as the user reads them ("Celular", …): a whole sentence with no ":"
 *  (windows show the text after one). */
QString recusa(const QStringList &nomes);

/** The refusal of a save (or, aoExcluir, a delete) of a row another
 *  workstation (or any program) deleted since the window loaded it, as the
 *  user reads it. registro names the row in the user's words ("Bolsa Cedida
 *  nº 2012005"); empty, the row is "este registro". A whole sentence with no
 *  ":". */
QString excluido(const QString &registro = {}, bool aoExcluir = false);

/** One row of a table as a window loaded it and as its person left it.
 *
 *      GuardaDoLido::Escrita e(QStringLiteral("BOLSA_MOVIMENTO"), QStringLiteral("CODIGO"), documento);
 *      e.poe(QStringLiteral("PAI"), paiLido, pai, QStringLiteral("P.A.I."));
 *      if (e.grava(db, &erro) != GuardaDoLido::Escrita::Gravada) …
 */
class Escrita
{
public:
    enum Resultado {
        Gravada,    ///< written, or nothing to write
        Alterada,   ///< a changed value is stored otherwise now: nothing written, erro names it
        Inexistente,///< the row is gone: nothing written
        Falhou,     ///< the database refused: erro holds its text
    };

    /** The row of tabela whose chave holds valorChave (identifiers are the
     *  program's constants, never outside input). */
    Escrita(const QString &tabela, const QString &chave, const QVariant &valorChave);
    /** The rows of tabela whose chaves hold valores, which hold the same
     *  values (a pool's bags): compared on the first, all written. */
    Escrita(const QString &tabela, const QStringList &chaves, const QVariantList &valores);

    /** coluna as the window loaded it (lido) and as the person left it
     *  (novo), named nome in a refusal. Written only when they differ. */
    void poe(const QString &coluna, const QVariant &lido, const QVariant &novo, const QString &nome);
    /** coluna written with valor whenever a guarded column is written (who
     *  and when of the change), never compared. */
    void poeJunto(const QString &coluna, const QVariant &valor);

    /** Whether the person changed a value. */
    bool mudou() const;

    /** In db's open transaction: reads the changed columns under lock,
     *  refuses when one is stored otherwise than loaded and than left, and
     *  writes those stored otherwise than left (with the poeJunto columns).
     *  erro is set for Alterada (the refusal) and Falhou (the database's
     *  text). Nothing changed: Gravada without a trip to the server. */
    Resultado grava(DbConnection &db, QString *erro);

private:
    struct Coluna
    {
        QString nome;
        QVariant lido;
        QVariant novo;
        QString legenda;
    };
    QString mTabela;
    QStringList mChaves;
    QVariantList mValoresChave;
    QList<Coluna> mColunas;
    QList<std::pair<QString, QVariant>> mJuntas;
};

} // namespace GuardaDoLido
