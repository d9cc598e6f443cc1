#pragma once

#include <QString>
#include <QVariant>

/** What the reception does to the values typed: the formatting of each text
 *  box as it is left, the donor's initials, and the check run before a save.
 *  Pure functions over texts; the window reads its controls into
 *  CamposRecepcao and shows the message answered. */
namespace Recepcao {

/** Indexes of the reception's text boxes (txtCampo(i)). */
enum Campo {
    Nome = 0, Pai = 1, Mae = 2, FoneCelular = 3, NomeSocial = 4, Email = 5, Documento = 6,
    Cep = 7, Endereco = 8, Bairro = 9, FoneResidencial = 10, FoneComercial = 11, Ramal = 12,
};

/** The text of box indice after it is left (the phones: FoneCpf::fone). */
QString FormataCampo(int indice, const QString &texto);

/** Every word with its first letter in upper case and the rest in lower. */
QString Capitaliza(const QString &texto);

/** The initials of a name: the first letter of each word once the
 *  particles (da, de, do, das, dos, e) are removed. */
QString MontaIniciais(const QString &nome);

/** The values the save's check reads. Codes are the pickers' bound values
 *  (0 when none is chosen), texts what they show; the municipality codes are
 *  null when the chosen city has none. */
struct CamposRecepcao
{
    QString dataDoacao;           ///< the date box's text, dd/MM/yyyy
    int beneficiario = 0;
    QString beneficiarioTexto;
    QString categoria;
    QString nome;                 ///< the donor's name box
    QString cdi;                  ///< the deferred-donor query's outcome
    QString tipoDocumento;
    int documentoUF = 0;
    QString documentoUFSigla;     ///< the document state's initials in the register
    QString documento;
    QString nascimento;           ///< the birth-date box's text
    int profissao = 0;
    QString sexo;
    int pais = 0;
    QString paisTexto;
    QString nacionalidade;
    int naturalidade = 0;
    QString naturalidadeTexto;
    QVariant naturalidadeMunicipio;
    int cidade = 0;
    QString cidadeTexto;
    QVariant cidadeMunicipio;
};

/** The initials of the state whose identity-card numbers carry the check
 *  digit tested (Paraná): codes differ between registers, initials do not. */
inline constexpr char EstadoRG[] = "PR";

/** The message of the first check that fails, "" when all pass. */
QString ValidaCampos(const CamposRecepcao &c);

/** The donor register's check of the donor's fields of c (birth date,
 *  profession, sex, birthplace against nationality, city): the message of
 *  the first that fails, "" when all pass. Its texts of the birthplace check
 *  are the register's own. */
QString ValidaDoador(const CamposRecepcao &c);

/** Whether texto is a valid date written dd/MM/yyyy. */
bool dataValida(const QString &texto);

} // namespace Recepcao
