/*
 * Checks the reception's plain functions, with no window or database: FormataCampo, MontaIniciais
 * and ValidaCampos. The validation tests take a passing set of fields from validos, spoil it with
 * quebra and compare the message returned. One number n ties the parts together: case n in quebra,
 * entry n - 1 in mensagens and the row "check n". A new check therefore means changing the switch,
 * the table and the loop limits together, in the order in which ValidaCampos tests the fields.
 */
#include "donation/Recepcao.h"
#include "controls/CodeBar128Nox.h"
#include "controls/Funcoes.h"

#include <QTest>

using namespace Recepcao;

namespace {

// Builds a new reception that passes the whole check, as the "all pass" row confirms. Callers get
// their own copy and may alter it freely. The fields must stay consistent with each other, for
// example nationality 1 with country BRASIL, or another check would speak before the one under
// test.
CamposRecepcao validos()
{
    CamposRecepcao c;
    c.dataDoacao = QStringLiteral("10/10/2024");
    c.beneficiario = 1;
    c.beneficiarioTexto = QStringLiteral("SEM BENEFICIARIO ESPECIFICO");
    c.categoria = QStringLiteral("VO - Voluntário");
    c.nome = QStringLiteral("JOSE DA SILVA");
    c.cdi = QStringLiteral("Apto");
    c.tipoDocumento = QStringLiteral("1 - RG");
    c.documentoUF = 16;
    // Accepted as it stands because documentoUFSigla is not set here. Case 9 sets it, and then the
    // number itself is examined.
    c.documento = QStringLiteral("123");
    c.nascimento = QStringLiteral("01/01/1980");
    c.profissao = 1;
    c.sexo = QStringLiteral("Masculino");
    c.pais = 1;
    c.paisTexto = QStringLiteral("BRASIL");
    c.nacionalidade = QStringLiteral("1 - Brasileira");
    c.naturalidade = 3;
    c.naturalidadeTexto = QStringLiteral("CURITIBA - PARANÁ");
    c.naturalidadeMunicipio = 4106902;
    c.cidade = 3;
    c.cidadeTexto = QStringLiteral("CURITIBA - PR");
    c.cidadeMunicipio = 4106902;
    return c;
}

/** Breaks check n (1 to 22) of an otherwise valid reception. */
void quebra(CamposRecepcao &c, int n)
{
    switch (n) {
    // Well formed, but February has no day 31.
    case 1: c.dataDoacao = QStringLiteral("31/02/2024"); break;
    case 2: c.beneficiario = 0; break;
    case 3: c.categoria.clear(); break;
    // Needs two fields: the autologous category and a beneficiary unlike the donor. The name
    // differs from JOSE DA SILVA just in letter case, which already counts as different. The same
    // name in capitals passes in casosDeFronteira.
    case 4:
        c.categoria = QStringLiteral("AU - Autóloga");
        c.beneficiarioTexto = QStringLiteral("Jose da Silva - CURITIBA - PARANÁ");
        break;
    case 5: c.cdi.clear(); break;
    case 6: c.tipoDocumento.clear(); break;
    case 7: c.documentoUF = 0; break;
    case 8: c.documento.clear(); break;
    // The state has to be EstadoRG for the number to be checked as an RG, so both fields change.
    case 9: c.documentoUFSigla = QString::fromLatin1(EstadoRG); c.documento = QStringLiteral("123456780"); break;
    // The type selects the driver's licence check, so it changes along with the number.
    case 10: c.tipoDocumento = QStringLiteral("5 - CNH"); c.documento = QStringLiteral("12345678900"); break;
    // The date mask with nothing filled in.
    case 11: c.nascimento = QStringLiteral("__/__/____"); break;
    case 12: c.profissao = 0; break;
    case 13: c.sexo.clear(); break;
    case 14: c.pais = 0; break;
    // Clashes with nationality 1 from validos, which requires BRASIL.
    case 15: c.paisTexto = QStringLiteral("ARGENTINA"); break;
    case 16: c.naturalidade = 0; break;
    // The foreign birthplace is refused because the nationality is still Brazilian.
    case 17: c.naturalidadeTexto = QStringLiteral("Outras (Estrangeiro) - PARANÁ"); break;
    // Here the birthplace stays CURITIBA and becomes the wrong one. The text after the digit
    // matters: "3 - Brasil naturalizado" passes with the same birthplace in casosDeFronteira.
    case 18: c.nacionalidade = QStringLiteral("3 - Naturalizado"); break;
    // A null QVariant stands for a municipality that is not defined.
    case 19: c.naturalidadeMunicipio = QVariant(); break;
    case 20: c.cidade = 0; break;
    // Names a state where a city is expected. The message repeats the text in capitals.
    case 21: c.cidadeTexto = QStringLiteral("Estado do Paraná - PR"); break;
    case 22: c.cidadeMunicipio = QVariant(); break;
    // Reached with 0, which leaves the reception valid for the "all pass" row.
    default: break;
    }
}

// Expected texts in the order of the checks, with check n at index n - 1. The literals are UTF-8,
// so they are read with QString::fromUtf8.
const char *const mensagens[] = {
    "Data da doação inválida!",
    "Beneficiário não escolhido!",
    "Tipo da doação não escolhida!",
    "O Beneficiário da doação AUTÓLOGA deve ser igual ao Doador!",
    "Consulta de Impedimentos SHT não realizada!",
    "Tipo do Documento não pode ser vazio!",
    "Estado do Documento não escolhido!",
    "Documento não pode ser vazio!",
    "Documento de Identidade do Paraná com número inválido!\nFAVOR VERIFICAR OS NÚMEROS DIGITADOS",
    "Carteira de Motorista com número inválido!\nFAVOR VERIFICAR OS NÚMEROS DIGITADOS",
    "Data de nascimento inválida!",
    "Profissão não escolhida!",
    "Sexo não escolhido!",
    "País de origem não escolhido!",
    "País de origem incompatível com a nacionalidade!",
    "Naturalidade não escolhida!",
    "Naturalidade incompatível com a Nacionalidade Brasileira",
    "Naturalidade incompatível com a Nacionalidade, escolha Naturalidade: OUTRAS (ESTRANGEIRO)",
    "O Município SHT da Naturalidade não está definido!",
    "Cidade não escolhida!",
    "Cidade incorreta!\nESTADO DO PARANÁ - PR\nNÃO É CIDADE - CADASTRE A CIDADE CORRETA!!!",
    "O Município SHT da Cidade não está definido!",
};

} // namespace

/** The reception's field formatting, initials and save check. */
class tst_Recepcao : public QObject
{
    Q_OBJECT
private slots:
    void formatacao_data()
    {
        // The field constants are stored as int, because QFETCH must ask for exactly the type the
        // column was declared with.
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("formatado");
        // The donor's name loses its accents, and the apostrophe becomes a blank. The social name
        // in the next row keeps its accent.
        QTest::newRow("name") << int(Nome) << "josé d'ávila" << "JOSE D AVILA";
        QTest::newRow("social name") << int(NomeSocial) << "zé" << "ZÉ";
        QTest::newRow("e-mail") << int(Email) << "Jose@Mail.COM" << "jose@mail.com";
        // Eight digits are split 2, 3 and 3: 80, 010 and 000.
        QTest::newRow("postcode digits") << int(Cep) << "80010000" << "80.010-000";
        QTest::newRow("postcode zeros") << int(Cep) << "12000000" << "12.000-000";
        QTest::newRow("postcode formatted") << int(Cep) << "80.010-000" << "80.010-000";
        QTest::newRow("postcode empty") << int(Cep) << "" << "";
        // Text that is not a postcode comes back as typed, without being cut or emptied.
        QTest::newRow("postcode letters") << int(Cep) << "80ABC" << "80ABC";
        // The abbreviation is written out, and the words get a capital first letter whatever case
        // they were typed in.
        QTest::newRow("street") << int(Endereco) << "av. BRASIL, 10" << "Avenida Brasil, 10";
        QTest::newRow("district") << int(Bairro) << "jd. das flores" << "Jardim Das Flores";
        // Ten digits split into 2, 4 and 4. Eleven split into 2, 5 and 4, the extra digit going to
        // the middle group.
        QTest::newRow("phone ten digits") << int(FoneResidencial) << "4133334444" << "(41)-3333-4444";
        QTest::newRow("phone eleven digits") << int(FoneCelular) << "41999998888" << "(41)-99999-8888";
        QTest::newRow("phone eleven digits, work") << int(FoneComercial) << "41999998888" << "(41)-99999-8888";
        // An older mobile number is left alone, with no ninth digit put in.
        QTest::newRow("stored ten-digit mobile stays") << int(FoneCelular) << "(41)-9999-8888" << "(41)-9999-8888";
        // Without an area code the parentheses stay, but empty.
        QTest::newRow("phone eight digits") << int(FoneComercial) << "33334444" << "()-3333-4444";
        QTest::newRow("phone formatted stays") << int(FoneResidencial) << "(41)-3333-4444" << "(41)-3333-4444";
        QTest::newRow("phone empty") << int(FoneResidencial) << "" << "";
        QTest::newRow("father") << int(Pai) << "JOAO DA SILVA" << "Joao Da Silva";
        QTest::newRow("document") << int(Documento) << "mg-12.345.678" << "MG-12.345.678";
    }
    void formatacao()
    {
        QFETCH(int, campo);
        QFETCH(QString, digitado);
        QFETCH(QString, formatado);
        QCOMPARE(FormataCampo(campo, digitado), formatado);
        // Formatting a value twice must equal formatting it once, since a stored value can pass
        // through again. "()-3333-4444", for one, must not gain or lose anything.
        QCOMPARE(FormataCampo(campo, formatado), formatado);
    }

    void iniciais_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("iniciais");
        QTest::newRow("particle da") << "JOSE DA SILVA" << "JS";
        // DAS and DE are skipped, leaving M, G and S.
        QTest::newRow("das and de") << "MARIA DAS GRACAS DE SOUZA" << "MGS";
        // The empty piece between two blanks must not add an initial.
        QTest::newRow("two blanks") << "JOSE  CARLOS" << "JC";
        QTest::newRow("one word") << "PELE" << "P";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("outer blanks and e") << "  ANA E PAULO  " << "AP";
    }
    void iniciais()
    {
        QFETCH(QString, nome);
        QFETCH(QString, iniciais);
        QCOMPARE(MontaIniciais(nome), iniciais);
    }

    void validacao_data()
    {
        QTest::addColumn<int>("checagem");
        QTest::addColumn<QString>("mensagem");
        // An empty message means that the reception passed.
        QTest::newRow("all pass") << 0 << QString();
        for (int n = 1; n <= 22; ++n)
            QTest::addRow("check %d", n) << n << QString::fromUtf8(mensagens[n - 1]);
    }
    void validacao()
    {
        QFETCH(int, checagem);
        QFETCH(QString, mensagem);
        // Guards for cases 9 and 10: if these two numbers were valid, quebra would not break
        // anything there.
        QVERIFY(!ValidaRG(QStringLiteral("123456780")));
        QVERIFY(!ValidaCNH(QStringLiteral("12345678900")));
        CamposRecepcao c = validos();
        quebra(c, checagem);
        QCOMPARE(ValidaCampos(c), mensagem);
    }

    // With several faults the first in the order is told.
    void primeiraFalha()
    {
        // Check 22 is broken in each round together with an earlier one, whose message must win.
        // Case 22 changes just cidadeMunicipio, which no other case touches, so the two faults do
        // not cancel out. The loop starts at 21 because 22 has no later check to compete with.
        for (int n = 21; n >= 1; --n) {
            CamposRecepcao c = validos();
            quebra(c, 22);
            quebra(c, n);
            QCOMPARE(ValidaCampos(c), QString::fromUtf8(mensagens[n - 1]));
        }
    }

    void casosDeFronteira_data()
    {
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("cdi");
        QTest::addColumn<QString>("beneficiario");
        QTest::addColumn<QString>("nacionalidade");
        QTest::addColumn<QString>("pais");
        QTest::addColumn<bool>("passa");
        // The leading blank and the city after the dash are ignored when the beneficiary is
        // compared with the donor.
        QTest::newRow("autologous, same name") << "AU - Autóloga" << "Apto" << " JOSE DA SILVA - CURITIBA" << "1 - Brasileira" << "BRASIL" << true;
        // The CPH category passes with cdi empty. The next row shows that VO does not.
        QTest::newRow("CPH without query") << "CPH - Células" << "" << "X" << "1 - Brasileira" << "BRASIL" << true;
        QTest::newRow("other without query") << "VO - Voluntário" << "" << "X" << "1 - Brasileira" << "BRASIL" << false;
        QTest::newRow("nationality 3, any country") << "VO - Voluntário" << "Apto" << "X" << "3 - Brasil naturalizado" << "PERU" << true;
        QTest::newRow("nationality 2 and Brazil") << "VO - Voluntário" << "Apto" << "X" << "2 - Estrangeira" << "BRASIL" << false;
    }
    void casosDeFronteira()
    {
        QFETCH(QString, categoria);
        QFETCH(QString, cdi);
        QFETCH(QString, beneficiario);
        QFETCH(QString, nacionalidade);
        QFETCH(QString, pais);
        QFETCH(bool, passa);
        CamposRecepcao c = validos();
        c.categoria = categoria;
        c.cdi = cdi;
        c.beneficiarioTexto = beneficiario;
        c.nacionalidade = nacionalidade;
        c.paisTexto = pais;
        // Compares passing or failing alone; the message texts are compared in validacao.
        QCOMPARE(ValidaCampos(c).isEmpty(), passa);
    }
};

// No application object is created, so tests added here cannot use widgets.
QTEST_APPLESS_MAIN(tst_Recepcao)
#include "tst_Recepcao.moc"
