#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class DbConnection;

/** Counts the rows a connection's attachment has read from the database's
 *  tables (in natural order or through an index) since the object was made,
 *  as the server's monitoring tables tell them (the system tables, read
 *  when a statement is first prepared, left out), and the pages it fetched.
 *  A test of a window's cost checks that it follows what the user asked
 *  for, not the table's size, without timing anything. Pages tell what rows
 *  do not: a walk down a whole index that skips the rows it does not want
 *  reads few rows but many index pages. */
class LeiturasBanco
{
public:
    explicit LeiturasBanco(DbConnection &observada);
    ~LeiturasBanco();

    /** Rows read since construction (or the last recomeca), -1 when the
     *  monitoring tables cannot be read. */
    qint64 lidas();
    /** Pages fetched since construction (or the last recomeca), system
     *  tables' included, -1 when the monitoring tables cannot be read. */
    qint64 paginas();
    void recomeca();

private:
    /** The single value sql (its one parameter the observed attachment)
     *  answers on the monitor, -1 when it cannot be read. */
    qint64 soma(const QString &sql);
    qint64 total();
    qint64 totalPaginas();
    static qint64 diferenca(qint64 agora, qint64 inicio);

    DbConnection &mObservada;
    std::unique_ptr<DbConnection> mMonitor;
    qint64 mAnexo = -1;
    qint64 mInicio = 0;
    qint64 mInicioPaginas = 0;
};

/** The many rows of other documents a long-used database holds, for the
 *  tests of what a window reads: adds documentos documents (codes from
 *  primeiroDocumento up, destination 1, unit 1, dated 01/01/2020) of
 *  linhasPorDocumento rows each to the movements, each row on a new bag of
 *  donation doacao. Quickly: the triggers that keep the stock and the
 *  consumption counts are off while they go in (the consumption leaves them
 *  out, the stock would not hold them). The tables' index statistics are
 *  then computed again, as a database in use has them. */
bool muitasLinhasDeMovimento(DbConnection &db, int doacao, int primeiroDocumento, int documentos,
                             int linhasPorDocumento, QString *erro);

/** The donations of other donors a long-used database holds, for the tests
 *  of what a window reads about one donor: adds doadores donors (codes from
 *  800000 up), each with doacoesPorDoador closed, accepted donations (codes
 *  from 800000000 up, spread over the last nine years), each with
 *  its collection (a label of its own) and a result of each of exames
 *  (resultado, nothing else typed; none when exames is empty). The donors
 *  have no city. The tables' index statistics are then
 *  computed again, as a database in use has them. */
bool muitasDoacoes(DbConnection &db, int doadores, int doacoesPorDoador, const QList<int> &exames,
                   const QString &resultado, QString *erro);

/** What custo measures (rows or pages) once a first run has read what a
 *  statement prepared for the first time reads. */
qint64 medeDepoisDoPreparo(const std::function<qint64()> &custo);
