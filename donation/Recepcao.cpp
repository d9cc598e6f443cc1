/*
 * Formats the donor fields of the reception by field index and checks a filled CamposRecepcao
 * against the rules for a donation or for the donor alone. The two parts are independent: the
 * validators judge the values as they stand and do not call the formatters. A validator runs its
 * checks in a fixed order and returns the message of the first one that fails, or an empty string
 * when they all pass. No state is kept between calls, and nothing is displayed from here.
 */
#include "donation/Recepcao.h"

#include "controls/CodeBar128Nox.h"
#include "controls/FoneCpf.h"
#include "controls/Funcoes.h"

#include <QDate>
#include <QStringList>

namespace Recepcao {

namespace {

/** Digits without their leading zeros, as a number reads them. */
QString comoNumero(const QString &t)
{
    // The bound stops before the last character, so "000" gives "0" and an empty text stays empty.
    int i = 0;
    while (i < t.size() - 1 && t[i] == QLatin1Char('0'))
        ++i;
    return t.mid(i);
}

QString formataCep(const QString &texto)
{
    // A dot marks a text already formatted, so formatting "80.010-000" again leaves it unchanged.
    if (texto.isEmpty() || texto.contains(QLatin1Char('.')))
        return texto;
    const QString resto = texto.mid(2);
    if (!SoDigitos(resto))
        return texto;
    // Dropping the zeros and padding back to six brings the part after the prefix to at least six
    // digits, whatever zeros led it: "80010000" splits into "80" and "010000", goes through
    // "10000" back to "010000" and gives "80.010-000". A short "80123" gives "80.000-123".
    QString n = comoNumero(resto);
    if (n.size() < 6)
        n = n.rightJustified(6, QLatin1Char('0'));
    return texto.left(2) + QLatin1Char('.') + n.left(n.size() - 3) + QLatin1Char('-') + n.right(3);
}

/** The checks of the donor's birth date, profession and sex, which the
 *  reception and the donor register make alike and in this order. */
QString validaPessoa(const CamposRecepcao &c)
{
    if (!Funcoes::DataNascimentoValida(c.nascimento))
        return QStringLiteral("Data de nascimento inválida!");
    if (c.profissao <= 0)
        return QStringLiteral("Profissão não escolhida!");
    if (c.sexo.trimmed().isEmpty())
        return QStringLiteral("Sexo não escolhido!");
    return {};
}

} // namespace

bool dataValida(const QString &texto)
{
    // The parse also checks the calendar, so 31/02/2024 is refused; no range is applied, and a
    // future date passes.
    return QDate::fromString(texto, QStringLiteral("dd/MM/yyyy")).isValid();
}

// Everything is lowered first, so capitals inside a word are lost: "MARIA DA SILVA" gives "Maria
// Da Silva". Only white space starts a word, so a letter after a hyphen stays small.
QString Capitaliza(const QString &texto)
{
    QString r = texto.toLower();
    bool inicio = true;
    for (QChar &c : r) {
        if (c.isSpace()) {
            inicio = true;
        } else if (inicio) {
            c = c.toUpper();
            inicio = false;
        }
    }
    return r;
}

QString FormataCampo(int indice, const QString &texto)
{
    // An index without a case of its own is capitalized word by word. The social name is only put
    // in capitals, without the accent removal that the name goes through.
    switch (indice) {
    case Nome:
        return RemoveAcentos(texto, CodeBar128Nox::vbUpperCase);
    case NomeSocial:
        return texto.toUpper();
    case Email:
        return texto.toLower();
    case Documento:
        return Funcoes::FormataDocumento(texto);
    case Cep:
        return texto.isEmpty() ? Capitaliza(texto) : formataCep(texto);
    case Endereco:
    case Bairro:
        // Capitalization comes first, so the abbreviation works on words already in mixed case.
        return texto.isEmpty() ? texto : AbreviaLogradouro(Capitaliza(texto), true);
    case FoneCelular:
    case FoneResidencial:
    case FoneComercial:
        return FoneCpf::fone(texto);
    default:
        return Capitaliza(texto);
    }
}

QString MontaIniciais(const QString &nome)
{
    const QString limpo = RemoveParticulas(nome.trimmed(), QString());
    // This return also protects the at(0) below, which needs at least one character.
    if (limpo.isEmpty())
        return {};
    QString r(limpo.at(0));
    // A letter counts when a space precedes it and it is not a space itself, so a run of spaces
    // adds nothing: "ANA  LIMA" gives "AL".
    for (int i = 1; i < limpo.size(); ++i)
        if (limpo.at(i - 1) == QLatin1Char(' ') && limpo.at(i) != QLatin1Char(' '))
            r += limpo.at(i);
    return r;
}

QString ValidaCampos(const CamposRecepcao &c)
{
    const QString lf(QChar(10));
    if (!dataValida(c.dataDoacao))
        return QStringLiteral("Data da doação inválida!");
    if (c.beneficiario <= 0 || c.beneficiarioTexto.isEmpty())
        return QStringLiteral("Beneficiário não escolhido!");
    if (c.categoria.isEmpty())
        return QStringLiteral("Tipo da doação não escolhida!");
    // The name is what precedes the first hyphen of the beneficiary's text, so "ANA LIMA - 12"
    // matches the donor "ANA LIMA". The comparison is case-sensitive.
    if (c.categoria.contains(QStringLiteral("Autóloga")) &&
        c.beneficiarioTexto.section(QLatin1Char('-'), 0, 0).trimmed() != c.nome.trimmed())
        return QStringLiteral("O Beneficiário da doação AUTÓLOGA deve ser igual ao Doador!");
    // A category starting with "CPH" is the one case accepted without this consultation.
    if (c.cdi.isEmpty() && c.categoria.left(3) != QLatin1String("CPH"))
        return QStringLiteral("Consulta de Impedimentos SHT não realizada!");
    if (c.tipoDocumento.isEmpty())
        return QStringLiteral("Tipo do Documento não pode ser vazio!");
    if (c.documentoUF <= 0)
        return QStringLiteral("Estado do Documento não escolhido!");
    if (c.documento.isEmpty())
        return QStringLiteral("Documento não pode ser vazio!");
    // The number is verified only for type 1 documents of the state in EstadoRG; one from another
    // state just has to be filled in.
    if (c.tipoDocumento.startsWith(QLatin1Char('1'))
        && c.documentoUFSigla.trimmed().compare(QLatin1String(EstadoRG), Qt::CaseInsensitive) == 0
        && !ValidaRG(c.documento))
        return QStringLiteral("Documento de Identidade do Paraná com número inválido!") + lf +
               QStringLiteral("FAVOR VERIFICAR OS NÚMEROS DIGITADOS");
    if (c.tipoDocumento.startsWith(QLatin1Char('5')) && !ValidaCNH(c.documento))
        return QStringLiteral("Carteira de Motorista com número inválido!") + lf +
               QStringLiteral("FAVOR VERIFICAR OS NÚMEROS DIGITADOS");
    if (const QString falha = validaPessoa(c); !falha.isEmpty())
        return falha;
    if (c.pais <= 0)
        return QStringLiteral("País de origem não escolhido!");
    const QString pais = c.paisTexto.trimmed();
    // Code 1 requires "BRASIL" in exactly these capitals and code 2 forbids it; a nationality
    // starting otherwise passes here with whatever country was chosen.
    if ((c.nacionalidade.startsWith(QLatin1Char('1')) && pais != QLatin1String("BRASIL")) ||
        (c.nacionalidade.startsWith(QLatin1Char('2')) && pais == QLatin1String("BRASIL")))
        return QStringLiteral("País de origem incompatível com a nacionalidade!");
    if (c.naturalidade <= 0)
        return QStringLiteral("Naturalidade não escolhida!");
    // Exactly one of the two flags must hold: a Brazilian nationality needs a real birthplace, and
    // a foreign one needs the "OUTRAS" entry.
    const bool outras = c.naturalidadeTexto.toUpper().contains(QLatin1String("OUTRAS"));
    const bool brasil = c.nacionalidade.contains(QLatin1String("Brasil"));
    if (outras && brasil)
        return QStringLiteral("Naturalidade incompatível com a Nacionalidade Brasileira");
    if (!outras && !brasil)
        return QStringLiteral("Naturalidade incompatível com a Nacionalidade, escolha Naturalidade: OUTRAS (ESTRANGEIRO)");
    // Only null is refused, so a birthplace can be chosen and still fail here for want of its
    // municipality.
    if (c.naturalidadeMunicipio.isNull())
        return QStringLiteral("O Município SHT da Naturalidade não está definido!");
    if (c.cidade <= 0)
        return QStringLiteral("Cidade não escolhida!");
    const QString cidade = c.cidadeTexto.toUpper();
    // Catches a state registered as a city, such as "Estado do Paraná", in any case because the
    // text was raised first.
    if (cidade.contains(QLatin1String("ESTADO D")))
        return QStringLiteral("Cidade incorreta!") + lf + cidade + lf +
               QStringLiteral("NÃO É CIDADE - CADASTRE A CIDADE CORRETA!!!");
    if (c.cidadeMunicipio.isNull())
        return QStringLiteral("O Município SHT da Cidade não está definido!");
    return {};
}

// Asks less than ValidaCampos: the donation, document, country and municipality fields are not
// looked at, so a donor accepted here may still be refused there.
QString ValidaDoador(const CamposRecepcao &c)
{
    if (const QString falha = validaPessoa(c); !falha.isEmpty())
        return falha;
    if (c.naturalidade <= 0)
        return QStringLiteral("Naturalidade não escolhida!");
    // City names are stored in capitals: the foreign entry is found in any case.
    const bool outras = c.naturalidadeTexto.contains(QLatin1String("Outras"), Qt::CaseInsensitive);
    const bool brasil = c.nacionalidade.contains(QLatin1String("Brasil"));
    if (!brasil && !outras)
        return QStringLiteral("Naturalidade incompatível com a Nacionalidade, escolha Naturalidade: Outras (Estrangeiro)");
    if (brasil && outras)
        return QStringLiteral("Naturalidade incompatível com a nacionalidade Brasileira");
    if (c.cidade <= 0)
        return QStringLiteral("Cidade não escolhida!");
    return {};
}

} // namespace Recepcao
