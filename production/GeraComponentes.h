#pragma once

#include <QDate>
#include <QList>
#include <QString>

class DbConnection;

/** The stock components a processed bag yields: the register, the donation's
 *  stock rows and the processing's values in, the statements that bring the
 *  stock rows into line out. Existing rows are updated in place (their codes
 *  are printed on labels and carry the release checks); only a unit that no
 *  longer applies is deleted and only a missing one inserted. */
namespace Producao {

/** A row of the component register as the production reads it. */
struct Componente
{
    int codigo = 0;
    QString descricao;
    QString sigla;
    double densidade = 0;      ///< grams per millilitre; 0 when not registered
    double pesoBolsaVazia = 0; ///< grams
    int prazoValidade = 0;     ///< days
};

/** A stock row the donation already has. */
struct Estoque
{
    int codigo = 0;
    int componente = 0;
};

/** The processing's values at the save. Weights in grams, 0 when not given. */
struct Entrada
{
    bool aferese = false;        ///< platelet or plasma apheresis; whole blood otherwise
    QString divisao;             ///< "Simples", "Dupla", "Tripla", "Quádrupla"
    int unidades = 0;            ///< units produced
    bool encerrando = false;     ///< the save closes the processing
    double sangueTotal = 0;
    double hemacias = 0;
    double plasmaPre = 0;
    double plasmaPos = 0;
    double plaquetas = 0;
    double crio = 0;
    double aferesePeso = 0;
    QString plasmaTipo;          ///< the plasma type chosen ("PFC", "PIC" …)
    bool validade3Dias = false;  ///< platelets keep three days
    QDate dataDoacao;
    QDate vencimentoBolsa;       ///< expiry of the collection bag; null when none
    QString siglaAferese;        ///< abbreviation of the apheresis component
};

/** One statement on BOLSA_ESTOQUE. */
struct Comando
{
    enum Tipo { Insere, Atualiza, Exclui };
    Tipo tipo = Insere;
    int estoque = 0;       ///< the stock row (update, delete)
    int componente = 0;
    double volume = 0;     ///< insert, update
    QDate vencimento;      ///< insert, update
    QString descricao;     ///< the component's description, for messages
};

/** The statements for the processing's values, in component-code order
 *  (rows of one component by their code). A plasma component is kept when
 *  its abbreviation is the chosen type or its description contains it.
 *  A unit the weights announce that several register components take is
 *  stored as the unit's own: the one whose description is the unit's name
 *  (a plasma's, whose abbreviation is the type), not one made from it later.
 *  False with erro when a kept component has no density, the donation date
 *  or the apheresis component is missing, or a unit finds no register
 *  component, or several of which none or more than one is its own: every
 *  unit is stored exactly once. */
bool GeraComponentes(const QList<Componente> &registro, const QList<Estoque> &existentes, const Entrada &entrada,
                     QList<Comando> *comandos, QString *erro);

/** Reads the register, the donation's stock rows and its collection bag's
 *  expiry (into entrada.vencimentoBolsa), computes the statements and runs
 *  them on conexao, inside the transaction the caller opened. A row with a
 *  release check or a movement is never deleted: the run stops there with
 *  the message and the component. The components of a self-excluded
 *  donation are marked unusable. False with erro on any failure. */
bool GravaComponentes(DbConnection &conexao, int doacao, Entrada entrada, QString *erro);

/** The message of a stock statement the database refused. */
inline const char *const FalhaEstoque = "Não foi possível registrar bolsas no estoque! ";

} // namespace Producao
