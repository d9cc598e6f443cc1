/*
 * Holds the screening decisions as functions over plain values: what may be saved, which cause
 * rejects the donor, how much blood to collect and how a typed field is rewritten. ValidaDados
 * answers with the first failing message, so the order of its checks decides what the user reads;
 * it reads the typed measures through Medida and ends its vital-sign checks in sinalImpossivel.
 * VerificaRestricoes evaluates no rule itself: it picks the rule names and values and passes them
 * to the function it is given. No state is kept between calls.
 */
#include "donation/Triagem.h"
#include "controls/FoneCpf.h"
#include "controls/Funcoes.h"

#include "donation/Recepcao.h"

#include <QStringList>

#include <cmath>

namespace Triagem {

namespace {

/** A number's digits laid into a pattern of '#' (a digit when there is one)
 *  and '0' (a digit or 0), right to left; digits left over go in front. */
QString formataNumero(const QString &digitos, const QString &padrao)
{
    // Leading zeros are dropped so that only significant digits fill '#' places, and a '0' place
    // puts one back. "012345" in "0##-###" becomes "12345", then "012-345".
    QString numero = digitos;
    while (numero.size() > 1 && numero.startsWith(QLatin1Char('0')))
        numero.remove(0, 1);
    // The loop above keeps one last digit, so "000" arrives here as "0". Emptied, it fills no '#'
    // place and the pattern gives "0-".
    if (numero == QLatin1String("0"))
        numero.clear();
    QString saida;
    int resta = int(numero.size());
    for (int i = int(padrao.size()) - 1; i >= 0; --i) {
        const QChar p = padrao.at(i);
        if (p == QLatin1Char('#') || p == QLatin1Char('0')) {
            if (resta > 0)
                saida.prepend(numero.at(--resta));
            else if (p == QLatin1Char('0'))
                saida.prepend(QLatin1Char('0'));
        } else {
            // Separators are written even when the digits have run out.
            saida.prepend(p);
        }
    }
    // resta now counts the digits that found no place: "1234567" in "0##-###" leaves one, giving
    // "1234-567".
    return numero.left(resta) + saida;
}

int arredonda16(double v)
{
    // Halves round away from zero (120.5 gives 121). The bounds of a signed 16-bit number are
    // applied before the cast, so a huge typed value becomes 32767 instead of overflowing int.
    return int(qBound(-32768.0, std::round(v), 32767.0));
}

/** What a living adult donor can measure, box by box. Beyond it a value is
 *  a slip of the hand (a weight typed without its comma, a height in
 *  centimetres, a pressure in cmHg), never a donor; the bounds are wide on
 *  purpose, as the eligibility rules decide who may give within them. */
struct Faixa
{
    const char *caixa;   ///< the box as the messages name it
    double minimo;
    double maximo;
    const char *unidade;
};

/** The refusal of valor for the range f, "" within it; a box left empty
 *  (0) is the other checks' concern. */
QString foraDaFaixa(const Faixa &f, double valor)
{
    // Both bounds belong to the range: a weight of exactly 30 or 300 passes.
    if (valor == 0 || (valor >= f.minimo && valor <= f.maximo))
        return {};
    return QStringLiteral("%1 (%2) está fora do que um doador pode ter: de %3 a %4 %5. Confira o valor digitado.")
        .arg(QString::fromUtf8(f.caixa), TextoNumero(valor), TextoNumero(f.minimo), TextoNumero(f.maximo),
             QString::fromUtf8(f.unidade));
}

/** The first vital sign of c that is no number or outside what a donor can
 *  have, "". */
QString sinalImpossivel(const Campos &c)
{
    // The order here is the order in which the measures are reported when several are wrong.
    const std::pair<Faixa, QString> medidas[] = {
        {{"O Peso", 30, 300, "kg"}, c.peso},
        {{"A Altura", 1.00, 2.50, "m"}, c.altura},
        {{"A Temperatura", 30, 45, "ºC"}, c.temperatura},
        {{"A Frequência Cardíaca", 20, 250, "batimentos por minuto"}, c.pulso},
    };
    // Text that is not a number gets its own message, because valor could otherwise stay 0 and
    // pass as an empty box. A box of blanks skips that test and passes with 0.
    for (const auto &[faixa, texto] : medidas) {
        double valor = 0;
        if (!texto.trimmed().isEmpty() && !NumeroDigitado(texto, &valor))
            return QStringLiteral("%1 (%2) não é um número. Confira o valor digitado.")
                .arg(QString::fromUtf8(faixa.caixa), texto.trimmed());
        if (const QString falha = foraDaFaixa(faixa, valor); !falha.isEmpty())
            return falha;
    }
    // Without a slash both pressures are 0 and pass here. A pair typed as "12/8" is refused by its
    // first number, since 12 is below 50.
    const Pressao p = LePressao(c.pressao);
    const std::pair<Faixa, double> pressoes[] = {
        {{"A Pressão Arterial máxima (sistólica)", 50, 300, "mm Hg"}, double(p.sistolica)},
        {{"A Pressão Arterial mínima (diastólica)", 20, 200, "mm Hg"}, double(p.diastolica)},
    };
    for (const auto &[faixa, valor] : pressoes)
        if (const QString falha = foraDaFaixa(faixa, valor); !falha.isEmpty())
            return falha;
    return {};
}

} // namespace

double Medida(const QString &texto)
{
    double valor = 0;
    // valor counts only when the whole read succeeded, so whatever a failed read left in it is
    // dropped.
    return NumeroDigitado(texto, &valor) ? valor : 0;
}

Pressao LePressao(const QString &texto)
{
    Pressao p;
    // The first slash splits the text: in "120/80" it is at 3, so left(3) is "120" and mid(4) is
    // "80".
    const int barra = int(texto.indexOf(QLatin1Char('/')));
    if (barra < 0)
        return p;
    p.sistolica = arredonda16(LeNumero(texto.left(barra)));
    p.diastolica = arredonda16(LeNumero(texto.mid(barra + 1)));
    return p;
}

QString ValidaDados(const Campos &c)
{
    if (c.tipoDocumento.isEmpty())
        return QStringLiteral("Tipo do Documento não pode ser vazio!");
    if (c.documento.isEmpty())
        return QStringLiteral("Documento não pode ser vazio!");
    if (!Funcoes::DataNascimentoValida(c.nascimento))
        return QStringLiteral("Data de nascimento inválida!");
    if (c.profissao <= 0)
        return QStringLiteral("Profissão não escolhida!");
    if (c.cidade <= 0)
        return QStringLiteral("Cidade não escolhida!");
    if (c.categoria.isEmpty())
        return QStringLiteral("A Categoria está incorreta!");
    if (c.conclusao.isEmpty())
        return QStringLiteral("A conclusão da entrevista não pode ser vazia!");
    // Bag and vital signs are required only for an acceptance. With another verdict the boxes may
    // stay empty, but what was typed in them is still checked for range further down.
    if (c.conclusao == QLatin1String("Sim")) {
        if (c.bolsa.isEmpty())
            return QStringLiteral("O Tipo de Bolsa está incorreto!");
        // Medida gives 0 for an empty box and for text that is no number, so this one comparison
        // refuses both, as do the three below.
        if (Medida(c.peso) <= 0)
            return QStringLiteral("O Peso está incorreto!");
        if (Medida(c.altura) <= 0)
            return QStringLiteral("A Altura está incorreta!");
        if (Medida(c.temperatura) <= 0)
            return QStringLiteral("A Temperatura está incorreta!");
        if (Medida(c.pulso) <= 0)
            return QStringLiteral("A Frequência Cardíaca está incorreta!");
        // The slash is required on its own account: without it LePressao gives 0 and 0, which the
        // range check lets through.
        if (LeNumero(c.pressao) <= 0 || !c.pressao.contains(QLatin1Char('/')))
            return QStringLiteral("A Pressão Arterial está incorreta!");
        // A chosen cause is a reason to reject, so it contradicts "Sim".
        if (c.causa > 0)
            return QStringLiteral("A conclusão da entrevista está inconsistente!");
        // The bag is looked up as a part of one listed text, case included. An empty bag would be
        // found in any text, but it was refused above.
        if (c.categoria.contains(QLatin1String("Aferese")) &&
            !QStringLiteral("Stem Cell, Plaquetaferese, Plasmaferese").contains(c.bolsa))
            return QStringLiteral("Tipo de bolsa incompatível com Tipo de Doação");
    }
    // Typed with any verdict, a value no donor can have is never stored.
    if (const QString falha = sinalImpossivel(c); !falha.isEmpty())
        return falha;
    if (c.pedeDias && Medida(c.dias) <= 0)
        return QStringLiteral("O número de dias de Impedimento está incorreto!");
    if (c.primeiraVez.isEmpty())
        return QStringLiteral("1a Vez não pode ser vazio!");
    return {};
}

int VerificaRestricoes(const QString &fase, const QString &conclusao, int causaEscolhida,
                       const Sinais &s, const Regra &regra)
{
    if (causaEscolhida > 0)
        return causaEscolhida;
    // This phase runs all the rules whatever the verdict. While waiting for the interview, "Não"
    // leaves only the CDI rule, and "Sim" adds the vital signs after it.
    const bool hematocrito = fase == AguardandoHematocrito;
    QList<std::pair<QString, QVariant>> regras;
    if (fase == AguardandoEntrevista || hematocrito)
        regras.append({QStringLiteral("CDI"), s.cdi.trimmed().left(4)});
    // An acceptance always passes the vital-sign rules, also the one that
    // moves the donor on from the interview.
    if (hematocrito || conclusao == QLatin1String("Sim")) {
        regras.append({QStringLiteral("PESO"), s.peso});
        regras.append({QStringLiteral("PULSO_MINIMO"), s.pulso});
        regras.append({QStringLiteral("PULSO_MAXIMO"), s.pulso});
        regras.append({QStringLiteral("PRESSAO_DIASTOLICA_MIN"), s.pressao.diastolica});
        regras.append({QStringLiteral("PRESSAO_DIASTOLICA_MAX"), s.pressao.diastolica});
        regras.append({QStringLiteral("PRESSAO_SISTOLICA_MIN"), s.pressao.sistolica});
        regras.append({QStringLiteral("PRESSAO_SISTOLICA_MAX"), s.pressao.sistolica});
        regras.append({QStringLiteral("TEMPERATURA"), s.temperatura});
    }
    // The order of the appends decides which cause wins: the first non-zero answer ends the loop
    // and later rules are not evaluated. A negative answer is reduced to -1, so callers have one
    // value to test for a rule that could not be read.
    for (const auto &[nome, valor] : regras) {
        const int c = regra(nome, valor);
        if (c != 0)
            return c < 0 ? -1 : c;
    }
    return 0;
}

int VerificaQuestionario(const QList<Questao> &questoes)
{
    int a = 0;
    for (const Questao &q : questoes) {
        if (q.causa <= 0 || q.resposta != q.rejeicao)
            continue;
        // A definitive cause ends the search at once, even after a temporary one was remembered.
        // Rejecting causes 12 (temporary) and then 7 (definitive) give 7; 12 followed by another
        // temporary one gives 12.
        if (q.tempo == QLatin1String("Definitivo"))
            return q.causa;
        if (a == 0)
            a = q.causa;
    }
    return a;
}

bool PedeDias(const QString &tempo, const QVariant &codigoSht)
{
    if (!tempo.contains(QLatin1String("Temp")))
        return false;
    bool ok = false;
    const int codigo = codigoSht.toString().trimmed().toInt(&ok);
    // A cause without a state code asks for the days like any other.
    if (!ok)
        return true;
    // The commas around the code make it match whole entries only: 10 is looked up as ",10," and 1
    // as ",1,", which is not found inside 102. Going through int first makes "02" count as 2.
    return !QStringLiteral(",2,3,4,5,6,9,98,102,").contains(QLatin1Char(',') + QString::number(codigo) +
                                                              QLatin1Char(','));
}

int VolumeColeta(double peso, bool masculino)
{
    if (peso < 50)
        return 0;
    // At the minimum of 50 kg a man already reaches 9 × 50 = 450, so the cap holds for all men
    // accepted here. For women the weight matters up to 56.25 kg: 52.7 kg gives 421.6, cut to 421.
    return std::min(450, int(std::floor((masculino ? 9 : 8) * peso)));
}

QString FormataCampo(const QString &coluna, const QString &texto)
{
    const QString c = coluna.toUpper();
    if (c == QLatin1String("NOME") || c == QLatin1String("COMPANHEIRO"))
        return texto.toUpper();
    if (c == QLatin1String("DOCUMENTO"))
        return Funcoes::FormataDocumento(texto);
    // "01310100" splits into "01" and "310100" and becomes "01.310-100". Leaving the box again
    // changes nothing: the dot is already there, and the rest, ".310-100", is not digits only, so
    // it is kept as it stands.
    if (c == QLatin1String("CEP")) {
        const QString resto = texto.mid(2);
        return texto.left(2) + (texto.contains(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
               (SoDigitos(resto) ? formataNumero(resto, QStringLiteral("0##-###")) : resto);
    }
    if (c == QLatin1String("FONE_RESIDENCIAL") || c == QLatin1String("FONE_COMERCIAL") ||
        c == QLatin1String("FONE_CELULAR"))
        return FoneCpf::fone(texto);
    // These texts must stay as typed; any column not named in this function falls through to
    // Capitaliza, which would change the case of a free observation.
    static const QStringList inalterados = {QStringLiteral("OBSERVACAO"), QStringLiteral("PESO"),
                                            QStringLiteral("TEMPERATURA"), QStringLiteral("ALTURA"),
                                            QStringLiteral("PULSO"), QStringLiteral("PRESSAO_ARTERIAL")};
    if (inalterados.contains(c))
        return texto;
    return Recepcao::Capitaliza(texto);
}

bool PodeSalvarEncerrada(const QString &grupo)
{
    const QString g = grupo.trimmed();
    // The group is searched as a part of the listed text, case included. The empty test comes
    // first because an empty text is contained in every text.
    return !g.isEmpty() && QStringLiteral("Triagem, Coleta, Todos").contains(g);
}

} // namespace Triagem
