/*
 * Pins down the free functions that read, validate and format what users type: digits and numbers,
 * label and document check digits, names, addresses and dates. The cases sit in tables: Qt Test
 * runs a slot ending in _data first, then its partner once per row, which fetches the columns by
 * name and makes the comparison. The rows record edge decisions as much as normal results, such as
 * which validators accept an empty text and which punctuation is tolerated. The functions are
 * called directly and the rows share no state, so their order does not matter.
 */
#include "controls/CodeBar128Nox.h"
#include "controls/Funcoes.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

/** Check digits, document validators and the text helpers, against the
 *  known numbers and texts of each rule. */
class tst_Funcoes : public QObject
{
    Q_OBJECT
private slots:
    void soNumeros_data();
    void soNumeros();
    void soDigitos_data();
    void soDigitos();
    void leNumero_data();
    void leNumero();
    void numeroDigitado_data();
    void numeroDigitado();
    void digitoEtiqueta_data();
    void digitoEtiqueta();
    void etiquetaDigitada_data();
    void etiquetaDigitada();
    void validaRG_data();
    void validaRG();
    void validaCNH_data();
    void validaCNH();
    void validaCNHSemSufixoPossivel();
    void validaCPF_data();
    void validaCPF();
    void validaCNS_data();
    void validaCNS();
    void removeAcentos_data();
    void removeAcentos();
    void removeParticulas_data();
    void removeParticulas();
    void abreviaLogradouro_data();
    void abreviaLogradouro();
    void textoData_data();
    void textoData();
};

void tst_Funcoes::soNumeros_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("pontuado") << "123.456.789-09" << "12345678909";
    QTest::newRow("letras e brancos") << " RG 12 a 3 " << "123";
    QTest::newRow("sem dígitos") << "abc-./" << "";
    QTest::newRow("vazio") << "" << "";
    // Only 0 to 9 count as digits. QChar::isDigit would also accept the two Arabic-Indic ones
    // here, and the result would no longer be plain ASCII.
    QTest::newRow("dígitos não ASCII") << "١٢3" << "3";
}

void tst_Funcoes::soNumeros()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(SoNumeros(texto), esperado);
}

void tst_Funcoes::soDigitos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("esperado");
    QTest::newRow("dígitos") << "0123456789" << true;
    // An empty text is refused, so a caller may take true to mean at least one digit. Nothing is
    // trimmed or skipped either, as the rows below show.
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("brancos em volta") << " 12 " << false;
    QTest::newRow("sinal") << "-12" << false;
    QTest::newRow("pontuado") << "1.2" << false;
    QTest::newRow("dígitos não ASCII") << "١٢3" << false;
}

void tst_Funcoes::soDigitos()
{
    QFETCH(QString, texto);
    QFETCH(bool, esperado);
    QCOMPARE(SoDigitos(texto), esperado);
}

// Rule limits, weights, pressures and cell counts are all read this way.
void tst_Funcoes::leNumero_data()
{
    // Skips leading blanks, reads the number at the start and ignores what follows, so 50kg gives
    // 50. A text with no number gives 0, which the caller cannot tell from a typed 0;
    // NumeroDigitado can.
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("numero");
    QTest::newRow("ponto") << "37.5" << 37.5;
    QTest::newRow("vírgula") << "37,5" << 37.5;
    QTest::newRow("texto depois") << "50kg" << 50.0;
    QTest::newRow("brancos e unidade") << " 13,5 g" << 13.5;
    QTest::newRow("sem dígitos") << "abc" << 0.0;
    QTest::newRow("vazio") << "" << 0.0;
    QTest::newRow("sinal negativo") << "-2" << -2.0;
    QTest::newRow("sinal positivo") << "+7" << 7.0;
    QTest::newRow("só o sinal") << "-" << 0.0;
    // Comma and point both serve as the decimal mark, but only the first one counts: reading stops
    // at the second, leaving 1.5.
    QTest::newRow("segunda marca para") << "1,5.25" << 1.5;
    QTest::newRow("marca no começo") << ",5" << 0.5;
    QTest::newRow("dígitos não ASCII param") << "12١" << 12.0;
}

void tst_Funcoes::leNumero()
{
    QFETCH(QString, texto);
    QFETCH(double, numero);
    QCOMPARE(LeNumero(texto), numero);
}

// The one reading of a typed number, which every check and every save of
// a typed number makes: the whole text or nothing.
void tst_Funcoes::numeroDigitado_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("numero");
    QTest::addColumn<double>("valor");
    QTest::newRow("vírgula") << "0,50" << true << 0.5;
    QTest::newRow("ponto") << " 12.5 " << true << 12.5;
    QTest::newRow("inteiro com vírgula") << "250,75" << true << 250.75;
    QTest::newRow("sufixo") << "12x" << false << 0.0;
    QTest::newRow("milhar") << "1.250,5" << true << 1250.5;
    QTest::newRow("mil sem vírgula") << "1.000" << true << 1000.0;
    // Without a comma, a point followed by exactly three digits marks thousands, so this is 12500,
    // while 12.5 above stays a decimal.
    QTest::newRow("doze mil e quinhentos") << "12.500" << true << 12500.0;
    QTest::newRow("mil e meio") << "1.000,5" << true << 1000.5;
    // Once a comma is present it is the decimal mark, and points may only group thousands before
    // it.
    QTest::newRow("ponto depois da vírgula") << "1,250.5" << false << 0.0;
    QTest::newRow("vazio") << "" << false << 0.0;
    QTest::newRow("negativo") << "-3" << true << -3.0;
    // A lone 0 cannot lead a group of thousands, so here the point is decimal even with three
    // places after it.
    QTest::newRow("fração") << "0.125" << true << 0.125;
    QTest::newRow("zero à frente de uma casa") << "01.5" << true << 1.5;
    // A thousand with a zero typed before it, or one with three places?
    QTest::newRow("zero à frente de milhares") << "01.000" << false << 0.0;
    QTest::newRow("zero à frente de doze e meio") << "012.500" << false << 0.0;
    QTest::newRow("zero à frente de menos mil") << "-01.000" << false << 0.0;
}

void tst_Funcoes::numeroDigitado()
{
    QFETCH(QString, texto);
    QFETCH(bool, numero);
    QFETCH(double, valor);
    // A value no row expects: it shows that a refused text leaves the caller's variable untouched.
    double lido = -42;
    QCOMPARE(NumeroDigitado(texto, &lido), numero);
    QCOMPARE(lido, numero ? valor : -42.0);
}

void tst_Funcoes::digitoEtiqueta_data()
{
    QTest::addColumn<qint64>("numero");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("2012000001") << qint64(2012000001) << "20120000012";
    QTest::newRow("1234567890") << qint64(1234567890) << "12345678905";
    // Label bodies of ten digits pass the 32-bit range.
    QTest::newRow("acima de 2^31") << qint64(2147483648LL) << "21474836487";
    QTest::newRow("9999999999") << qint64(9999999999LL) << "99999999999";
    // A computed digit of 10 or 11 has no single-digit form, and both are written as 0, here and
    // in the next row.
    QTest::newRow("d 11 dá 0") << qint64(2000000000) << "20000000000";
    QTest::newRow("d 10 dá 0") << qint64(2000000006) << "20000000060";
    // The body is not padded in the result: 12 comes back as three characters, not eleven.
    QTest::newRow("curto, posições ausentes valem 0") << qint64(12) << "120";
}

void tst_Funcoes::digitoEtiqueta()
{
    QFETCH(qint64, numero);
    QFETCH(QString, esperado);
    QCOMPARE(DigitoEtiqueta(numero), esperado);
}

void tst_Funcoes::etiquetaDigitada_data()
{
    QTest::addColumn<QString>("digitada");
    QTest::addColumn<bool>("valida");
    QTest::newRow("correta") << "20120000012" << true;
    QTest::newRow("dígito trocado") << "20120000013" << false;
    // The last two body digits are swapped and the check digit 2 is kept. A plain sum of digits
    // would miss this; weights by position catch it.
    QTest::newRow("corpo trocado") << "20120000102" << false;
}

// The collection and received-bag windows test a typed label this way.
void tst_Funcoes::etiquetaDigitada()
{
    QFETCH(QString, digitada);
    QFETCH(bool, valida);
    // The check digit is recomputed from the first ten characters and the whole text compared, so
    // a label with extra characters after the eleventh fails too.
    QCOMPARE(DigitoEtiqueta(digitada.left(10).toLongLong()) == digitada, valida);
}

void tst_Funcoes::validaRG_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    // From the right, the body 1234567 gives 7*2 + 6*3 + 5*4 + 4*5 + 3*6 + 2*7 + 1*2 = 106. The
    // remainder by 11 is 7, and 11 - 7 = 4 is the check digit.
    QTest::newRow("12345674") << "12345674" << true;
    QTest::newRow("com traço") << "1234567-4" << true;
    QTest::newRow("com pontos") << "12.345.67-4" << true;
    QTest::newRow("12345675") << "12345675" << false;
    // A text without digits passes, unlike in ValidaCPF and ValidaCNS, so a caller that requires
    // the number must test for empty itself.
    QTest::newRow("vazio") << "" << true;
    QTest::newRow("sem dígitos") << "RG" << true;
    // The single digit is the check digit of an empty body: the sum is 0, 11 - 0 = 11 is written
    // as 0, and so 5 fails below.
    QTest::newRow("só 0") << "0" << true;
    QTest::newRow("só 5") << "5" << false;
    // Weights run 2..7 and start again at 2 for the eighth digit from the right.
    QTest::newRow("corpo de 9 dígitos") << "1234567890" << false;
    QTest::newRow("corpo de 9 dígitos, correto") << "1234567892" << true;
}

void tst_Funcoes::validaRG()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QCOMPARE(ValidaRG(texto), valido);
}

void tst_Funcoes::validaCNH_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::newRow("d1 1, d2 9") << "10000000091" << true;
    // The suffix is compared as d2 * 10 + d1. For body 123456780, weights 10 down to 2 give 192
    // and d1 = 11 - 5 = 6; weights 2 up to 10 give 240 and d2 = 11 - 9 = 2, hence 26.
    QTest::newRow("d1 6, d2 2") << "12345678026" << true;
    // d1 keeps its 10 or 11 instead of becoming 0, so it fills both places: 0 * 10 + 10 = 10. Only
    // d2 is reduced to 0.
    QTest::newRow("d1 10, d2 0") << "12345678910" << true;
    QTest::newRow("d1 11, d2 0") << "98765432111" << true;
    QTest::newRow("dígito errado") << "12345678027" << false;
    QTest::newRow("dígitos invertidos") << "12345678062" << false;
    QTest::newRow("pontuado") << "123.456.780-26" << true;
    // Fewer than 11 digits get leading zeros: a body of zeros has d1 11 and d2 0.
    QTest::newRow("curto válido") << "11" << true;
    QTest::newRow("curto inválido") << "91" << false;
}

void tst_Funcoes::validaCNH()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QCOMPARE(ValidaCNH(texto), valido);
}

// Body 100000094 has d1 10 and d2 9: its check value 100 has no two-digit form.
void tst_Funcoes::validaCNHSemSufixoPossivel()
{
    // Trying each suffix also catches a check that keeps just the last two digits of 100 and
    // accepts 00. The suffix is padded to two places because a shorter text would get zeros on its
    // left, shifting the body.
    for (int sufixo = 0; sufixo <= 99; ++sufixo) {
        const QString texto = QStringLiteral("100000094") + QStringLiteral("%1").arg(sufixo, 2, 10, QLatin1Char('0'));
        QVERIFY2(!ValidaCNH(texto), qPrintable(texto));
    }
}

void tst_Funcoes::validaCPF_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    // Weights 10 down to 2 give 210, remainder 1, so the first digit is 0. Weights 11 down to 2,
    // with that 0 included, give 255, remainder 2, so the second is 11 - 2 = 9.
    QTest::newRow("12345678909") << "12345678909" << true;
    QTest::newRow("pontuado") << "123.456.789-09" << true;
    QTest::newRow("outro válido") << "529.982.247-25" << true;
    QTest::newRow("primeiro dígito errado") << "12345678919" << false;
    QTest::newRow("segundo dígito errado") << "12345678908" << false;
    QTest::newRow("10 dígitos") << "1234567890" << false;
    QTest::newRow("12 dígitos") << "123456789090" << false;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("brancos") << "   " << false;
    // The digits are those of a valid number, so stripping everything else first would wrongly
    // accept it. Only the usual dots, dash and outer blanks are tolerated.
    QTest::newRow("letras entre os dígitos") << "529X982Y247Z25" << false;
    QTest::newRow("barras") << "529/982/247/25" << false;
    QTest::newRow("brancos em volta") << " 529.982.247-25 " << true;
    // Eleven equal digits satisfy both check digits: for 1 the sums are 54 and 65, each with
    // remainder 10, giving 1 and 1. They need a refusal of their own.
    for (char c = '0'; c <= '9'; ++c)
        QTest::addRow("repetido %c", c) << QString(11, QLatin1Char(c)) << false;
}

void tst_Funcoes::validaCPF()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QCOMPARE(ValidaCPF(texto), valido);
}

void tst_Funcoes::validaCNS_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    // The digits weighted 15 down to 1 must add up to a multiple of 11: here 1*15 + 7*1 = 22, and
    // 7*15 + 5 = 110 for the provisional number below.
    QTest::newRow("definitivo") << "100000000000007" << true;
    // The first eleven digits give 1*15 + 6*5 = 45, remainder 1, which would need a check digit of
    // 10. The ending 001 adds 2, and 11 - 47 mod 11 = 8 completes it.
    QTest::newRow("definitivo, resto 1 termina 18") << "100000000060018" << true;
    QTest::newRow("provisório") << "700000000000005" << true;
    QTest::newRow("com brancos") << "100 0000 0000 0007" << true;
    // The weighted sum is 0, a multiple of 11, so the sum alone would let this through.
    QTest::newRow("quinze zeros") << "000000000000000" << false;
    QTest::newRow("dígitos 12-13 não 00") << "100000000001007" << false;
    QTest::newRow("dígito errado") << "100000000000008" << false;
    QTest::newRow("resto 1 sem 18") << "100000000060010" << false;
    QTest::newRow("provisório errado") << "700000000000006" << false;
    QTest::newRow("14 dígitos") << "10000000000007" << false;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("brancos") << "  " << false;
}

void tst_Funcoes::validaCNS()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QCOMPARE(ValidaCNS(texto), valido);
}

void tst_Funcoes::removeAcentos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("conversao");
    QTest::addColumn<QString>("esperado");
    // The apostrophe becomes a blank rather than vanishing, which splits the word in two.
    QTest::newRow("maiúsculas") << "São João d'Água" << int(CodeBar128Nox::vbUpperCase) << "SAO JOAO D AGUA";
    QTest::newRow("minúsculas") << "São João d'Água" << int(CodeBar128Nox::vbLowerCase) << "sao joao d agua";
    QTest::newRow("cedilha e til") << "Conceição Ônix Pôr Íris Úrsula Érico Ângela"
        << int(CodeBar128Nox::vbUpperCase) << "CONCEICAO ONIX POR IRIS URSULA ERICO ANGELA";
    // Only the case changes for these letters; a text compared with the result must keep their
    // accents too.
    QTest::newRow("À e Ü ficam") << "à Ü ñ" << int(CodeBar128Nox::vbUpperCase) << "À Ü Ñ";
    QTest::newRow("À e Ü ficam, minúsculas") << "À Ü" << int(CodeBar128Nox::vbLowerCase) << "à ü";
}

void tst_Funcoes::removeAcentos()
{
    QFETCH(QString, texto);
    QFETCH(int, conversao);
    QFETCH(QString, esperado);
    QCOMPARE(RemoveAcentos(texto, CodeBar128Nox::ConversaoCaixa(conversao)), esperado);
}

void tst_Funcoes::removeParticulas_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("substituto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("vazio") << "MARIA DA SILVA DOS SANTOS" << "" << "MARIA SILVA SANTOS";
    // The substitute takes the place of the particle and the blank before it, so it sticks to the
    // previous word and one blank remains.
    QTest::newRow("%") << "MARIA DA SILVA DOS SANTOS" << "%" << "MARIA% SILVA% SANTOS";
    QTest::newRow("e") << "JOSE E MARIA" << "" << "JOSE MARIA";
    QTest::newRow("qualquer caixa") << "Rua Da Paz" << "%" << "Rua% Paz";
    QTest::newRow("das, de, do") << "rua das flores de maio do sol" << "%" << "rua% flores% maio% sol";
    // The two particles share the blank between them, so a single pass that consumes the blanks on
    // both sides would leave the second one behind.
    QTest::newRow("repetida") << "MARIA DA DA SILVA" << "" << "MARIA SILVA";
    QTest::newRow("no início não conta") << "DA SILVA" << "" << "DA SILVA";
    QTest::newRow("no fim não conta") << "SILVA DOS" << "" << "SILVA DOS";
    QTest::newRow("aparada") << "  ANA DE SOUZA  " << "" << "ANA SOUZA";
    QTest::newRow("dentro de palavra não") << "DAVI DANTAS" << "" << "DAVI DANTAS";
}

void tst_Funcoes::removeParticulas()
{
    QFETCH(QString, nome);
    QFETCH(QString, substituto);
    QFETCH(QString, esperado);
    QCOMPARE(RemoveParticulas(nome, substituto), esperado);
}

void tst_Funcoes::abreviaLogradouro_data()
{
    QTest::addColumn<QString>("endereco");
    QTest::addColumn<bool>("expandir");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("expande") << "AV. BRASIL, 100 - JD. AMERICA" << true << "Avenida BRASIL, 100 - Jardim AMERICA";
    // Removal takes out just the abbreviation. The blanks around it stay, hence the leading blank
    // and the double one before AMERICA.
    QTest::newRow("remove") << "AV. BRASIL, 100 - JD. AMERICA" << false << " BRASIL, 100 -  AMERICA";
    QTest::newRow("sem abreviaturas") << "  Rua das Flores, 12  " << true << "Rua das Flores, 12";
    QTest::newRow("qualquer caixa") << "r. sete de setembro" << true << "Rua sete de setembro";
    QTest::newRow("todas") << "CJ. HAB. PQ. RD. PÇ. X" << true << "Conjunto Habitacional Parque Rodovia Praça X";
    QTest::newRow("pç minúsculo") << "pç. da sé" << true << "Praça da sé";
    QTest::newRow("colada") << "AV.PAULISTA" << true << "AvenidaPAULISTA";
    // A title or a word ending in R. is not a street type.
    QTest::newRow("DR. fica") << "R. DR. ARNALDO" << true << "Rua DR. ARNALDO";
    // TR. has to be taken as a whole: matching the R. inside it would give TRua.
    QTest::newRow("TR. é travessa") << "TR. DAS ROSAS" << true << "Travessa DAS ROSAS";
    QTest::newRow("RD. é rodovia") << "RD. ANHANGUERA" << true << "Rodovia ANHANGUERA";
    QTest::newRow("SR. fica sem expandir") << "PÇ. SR. BOM JESUS" << false << " SR. BOM JESUS";
    // A comma also counts as a word start, not only a blank or the beginning of the text.
    QTest::newRow("depois de vírgula") << "X,R. Y" << true << "X,Rua Y";
}

void tst_Funcoes::abreviaLogradouro()
{
    QFETCH(QString, endereco);
    QFETCH(bool, expandir);
    QFETCH(QString, esperado);
    QCOMPARE(AbreviaLogradouro(endereco, expandir), esperado);
}

void tst_Funcoes::textoData_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("date") << QVariant(QDate(2026, 12, 6)) << "06/12/2026";
    QTest::newRow("last day") << QVariant(QDate(1999, 12, 31)) << "31/12/1999";
    QTest::newRow("year of three digits") << QVariant(QDate(987, 1, 2)) << "02/01/0987";
    QTest::newRow("year one") << QVariant(QDate(1, 3, 4)) << "04/03/0001";
    QTest::newRow("year 9999") << QVariant(QDate(9999, 12, 31)) << "31/12/9999";
    // Years that do not fit in four digits are expected to come out as QDate::toString writes
    // them, here and in the next row.
    QTest::newRow("year 10000") << QVariant(QDate(10000, 1, 1)) << QDate(10000, 1, 1).toString(QStringLiteral("dd/MM/yyyy"));
    QTest::newRow("before Christ") << QVariant(QDate(-44, 3, 15)) << QDate(-44, 3, 15).toString(QStringLiteral("dd/MM/yyyy"));
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(0, 0))) << "02/01/2026";
    QTest::newRow("invalid date") << QVariant(QDate()) << QString();
    QTest::newRow("null") << QVariant(QMetaType(QMetaType::QDate)) << QString();
}

void tst_Funcoes::textoData()
{
    QFETCH(QVariant, valor);
    QFETCH(QString, esperado);
    QCOMPARE(TextoData(valor), esperado);
    // For dates both functions must agree, including the empty text for an invalid or null one.
    QCOMPARE(TextoValor(valor), esperado);
}

// Nothing here uses widgets or fonts, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_Funcoes)
#include "tst_Funcoes.moc"
