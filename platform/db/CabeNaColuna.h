#pragma once

#include <QString>
#include <QVariant>

/** What fits in a column, and as what it is stored: the one rule that every
 *  way of writing a value follows (a statement's values bound through the
 *  client library, a record set's fields, a bound box), so that a value is
 *  stored the same, or refused for the same reason, whichever way it goes.
 *
 *  - A null value (a null text, date or bytes too, an invalid time or
 *    moment) is NULL; so is a blank text where no text goes.
 *  - A number written in a text is read one way (numeroEscrito), typed by
 *    a user or written by the program, for every numeric column.
 *  - A whole number or a NUMERIC/DECIMAL is a whole number of units of
 *    10^-casas within what its storage holds, and a NUMERIC/DECIMAL within
 *    the digits it declares (a NUMERIC(6,3) up to 999.999, though its
 *    storage would hold 2147483.647): never wrapped round. Written
 *    in a text it is exact, so it has no more places than the column keeps;
 *    a real number is rounded to them as it is written (0.285, not the
 *    double a little below it), half away from zero, as the engine rounds.
 *  - A BOOLEAN takes true/false, a number (zero is false) or a text that
 *    says yes or no ("S", "N", "sim", "não", "true", "false", "1", "0"...).
 *  - A text fits in its place counted in characters (not UTF-16 units); blanks
 *    past it are dropped, as the engine drops them, anything else is refused. */
namespace CabeNaColuna {

/** How a column stores its values. */
enum class Guarda {
    Outro,     ///< dates, times, BLOBs: not checked here
    Inteiro16, ///< SMALLINT, NUMERIC(4,x)
    Inteiro32, ///< INTEGER, NUMERIC(9,x)
    Inteiro64, ///< BIGINT, NUMERIC(18,x)
    Real32,    ///< FLOAT
    Real64,    ///< DOUBLE PRECISION
    Logico,    ///< BOOLEAN
    Texto,     ///< CHAR, VARCHAR
};

struct Coluna
{
    Guarda guarda = Guarda::Outro;
    int casas = 0;      ///< places kept by a NUMERIC/DECIMAL
    int caracteres = 0; ///< a text's place; 0 without limit
    /** The digits a NUMERIC/DECIMAL declares (its precision, places
     *  included); 0 for a column that declares none, held to its storage. */
    int digitos = 0;
};

/** Why a value does not fit. */
struct Recusa
{
    enum Motivo {
        Nenhum,
        NaoENumero,      ///< "12a", "1,5e2"
        Ambiguo,         ///< "01.000": a thousand or one
        NaoEInteiro,     ///< places where a whole number goes
        CasasDemais,     ///< more places than the column keeps
        ForaDoIntervalo, ///< beyond what the storage holds
        NaoELogico,
        TextoLongo,
    };
    Motivo motivo = Nenhum;
    QString valor;     ///< as given
    QString minimo;    ///< ForaDoIntervalo: the range, written exactly (a point before the places)
    QString maximo;
    int casas = 0;     ///< CasasDemais
    int caracteres = 0; ///< TextoLongo: the text's
    int cabem = 0;     ///< TextoLongo: the place's
    QString milhar;    ///< Ambiguo: the text read as thousands ("1000")
    QString decimal;   ///< Ambiguo: read with a decimal point, as a user writes it ("1")

    /** The reason in the user's words, ending with a full stop. */
    QString texto() const;
};

/** A number as it is typed or written in a text: a sign, digits and a decimal comma, points grouping
 *  the thousands before it three digits to a group ("1.234,5"); with no comma, points grouping them the
 *  same way after a first group of one to three digits not starting with 0 ("1.000", "1.000.000"); or
 *  digits and one decimal point otherwise ("472.5", "0.125", "1234.567"). Blanks around it are ignored.
 *  numero gets it as the program writes it, a point before the places ("1234.5"); false for anything
 *  else ("1,234.5", "12,5.3", "1.000.00", "1,5e2", "12,"), which is never read in part, and for a text
 *  that could be read either way: a leading zero, a point and three digits ("01.000", "012.500": a
 *  thousand or one?). A double the program holds is never written in a text to be read here, so its
 *  point stays the decimal one. */
bool numeroEscrito(const QString &texto, QString *numero);
/** Whether texto is such a number that could be read either way; milhar
 *  gets it read as thousands ("1000", "12500"), decimal with its point as
 *  the decimal one, as a user writes it ("1", "12,5"). */
bool numeroAmbiguo(const QString &texto, QString *milhar, QString *decimal);

/** Whether v holds no value: NULL where it goes. */
bool nulo(const QVariant &v);
/** Whether v goes as NULL to a column stored as guarda: null, or a blank
 *  text where no text goes. */
bool semValor(const QVariant &v, Guarda guarda);

/** The units of 10^-casas that v stands for in a whole number or
 *  NUMERIC/DECIMAL column; false with recusa when it is none, or one the
 *  column cannot hold. v is not null. */
bool unidades(const QVariant &v, const Coluna &c, qint64 *unidades, Recusa *recusa);
/** A real number for a FLOAT or DOUBLE PRECISION column. */
bool real(const QVariant &v, const Coluna &c, double *real, Recusa *recusa);
/** The truth of v for a BOOLEAN column. */
bool logico(const QVariant &v, bool *logico, Recusa *recusa);
/** The text stored for v in a text column: blanks past its place dropped. */
bool texto(const QString &v, const Coluna &c, QString *texto, Recusa *recusa);

/** The refusal of a value beyond what column c takes, the value itself
 *  not known (the database refused it): the range alone. */
Recusa foraDoIntervalo(const Coluna &c);

/** A value refused for campo (a column or a block's parameter), as a box
 *  says it, porque being the reason (Recusa::texto). */
QString valorRecusadoPara(const QString &campo, const QString &porque);

/** n units of 10^-casas, written exactly with a point before the places. */
QString emUnidades(qint64 n, int casas);

/** v as it goes to the column c: NULL (an invalid QVariant), a whole number
 *  as qlonglong, a NUMERIC/DECIMAL as double, or as its exact text when a
 *  double cannot hold it, a real as double, a truth as bool, a text as the
 *  text stored; any other column takes v as it is. False with recusa when
 *  it does not fit. */
bool ajusta(const QVariant &v, const Coluna &c, QVariant *ajustado, Recusa *recusa);

} // namespace CabeNaColuna
