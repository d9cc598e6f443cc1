/*
 * Decides whether a donor may give a normal, apheresis or autologous donation, by comparing his
 * age and the spacing and number of his past collections with limits kept in the RESTRICAO table.
 * Each check runs through VerificaRestricao, which answers the rejection cause when the rule
 * holds, 0 when it doesn't and -1 when it could not be evaluated; callers must keep these three
 * apart. Age is judged first, and intervals only when age leaves the choice open. The same rules
 * serve two paths: VerificaIntervalo asks the receptionist and hands back the category, while
 * RestricoesDoDoador and CategoriaRecusada ask no question and answer with flags or a refusal
 * text. Rules read inside a transaction are kept in a global until it ends.
 */
#include "donation/Elegibilidade.h"

#include "controls/Funcoes.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "session/RunState.h"

#include "platform/db/DbConnection.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace Elegibilidade {

namespace {

/** A number, or a text that reads wholly as one (either decimal mark). */
bool comoNumero(const QVariant &valor, double *numero)
{
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
        *numero = valor.toDouble();
        return true;
    default:
        break;
    }
    if (valor.typeId() == QMetaType::QString) {
        QString t = valor.toString().trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok && !t.isEmpty()) {
            *numero = d;
            return true;
        }
    }
    return false;
}

// Applies the rule's operator with the measured value on the left and the limit on the right: 15
// with "<" and 16 gives 1. The flag in conhecido separates a comparison that is false from an
// operator that isn't in the list, since both return 0.
template <typename T>
int compara(const QString &condicao, const T &a, const T &b, bool *conhecido)
{
    *conhecido = true;
    if (condicao == QLatin1String("="))
        return a == b;
    if (condicao == QLatin1String(">"))
        return a > b;
    if (condicao == QLatin1String(">="))
        return a >= b;
    if (condicao == QLatin1String("<"))
        return a < b;
    if (condicao == QLatin1String("<="))
        return a <= b;
    if (condicao == QLatin1String("<>"))
        return a != b;
    *conhecido = false;
    return 0;
}

// One row of RESTRICAO. The limit and the cause stay QVariant so that a null column can still be
// told from 0 or an empty text when the rule is evaluated.
struct Regra
{
    QString variavel;
    QVariant valor;
    QString condicao;
    QVariant causa;
};

/** The rules a transaction read, kept until it ends. */
struct RegrasDaTransacao
{
    // The connection the rules were read on; null means nothing is kept. Rules are reused only for
    // this same connection, as another one may see different rows.
    DbConnection *conexao = nullptr;
    QList<Regra> regras;
};
// There is a single slot, so a transaction on a second connection replaces what the first one
// kept; the first then just reads the table again.
RegrasDaTransacao gNaTransacao;

/** The register of rules, read whole (it holds a few dozen). A save checks
 *  several rules in its transaction and reads them there once: its snapshot
 *  would give the same rows again. Outside a transaction the burst's
 *  snapshot gives the same select's rows again without the server. */
bool leRegras(DbConnection *con, QList<Regra> *regras, QString *erro)
{
    if (con->inTransaction() && gNaTransacao.conexao == con) {
        *regras = gNaTransacao.regras;
        return true;
    }
    FBDataProvider dp;
    dp.setFBConexao(con);
    const RecordsetPtr rs = dp.rsOpen(QStringLiteral(
        "SELECT VARIAVEL, VALOR, CONDICAO, CAUSA_REJEICAO FROM RESTRICAO ORDER BY VARIAVEL"));
    if (!rs) {
        *erro = con->lastError();
        return false;
    }
    regras->clear();
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        regras->append({rs->value(0).toString(), rs->value(1), rs->value(2).toString(), rs->value(3)});
    // Kept only while a transaction is open, because its end is what empties the slot. The
    // callback ignores its argument, so commit and rollback both clear it; otherwise a later
    // transaction on this connection would get the old rules.
    if (con->inTransaction()) {
        gNaTransacao = {con, *regras};
        con->onTransactionEnd([](bool) { gNaTransacao = {}; });
    }
    return true;
}

/** The rule the name stands for: the one of that very name, else the first
 *  the name matches as a LIKE pattern would ('_' any one character, '%' any
 *  run), in the order of the names. */
const Regra *achaRegra(const QList<Regra> &regras, const QString &nome)
{
    // The exact name has to be tried first: the names themselves contain '_', which the pattern
    // below takes as any character, so "IDADE_MINIMA" would also match "IDADEXMINIMA" if that
    // sorted earlier.
    for (const Regra &r : regras) {
        if (r.variavel == nome)
            return &r;
    }
    QString padrao;
    // Translates character by character, escaping all but the two wildcards so that other
    // punctuation stays literal. The anchoring below makes the pattern cover the whole name, as
    // LIKE does: "IDADE_MINIMA" doesn't match "IDADE_MINIMA2".
    for (const QChar c : nome) {
        if (c == QLatin1Char('%'))
            padrao += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            padrao += QLatin1Char('.');
        else
            padrao += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression como(QRegularExpression::anchoredPattern(padrao),
                                  QRegularExpression::DotMatchesEverythingOption);
    for (const Regra &r : regras) {
        if (como.match(r.variavel).hasMatch())
            return &r;
    }
    return nullptr;
}

void falhaRestricao(const QString &variavel, const QString &descricao)
{
    Mensagens::show(nullptr, QMessageBox::Information, QStringLiteral("Checagem de restrições à doação"),
                    QStringLiteral("Não foi possível verificar a restrição ") + variavel + QStringLiteral("!") +
                        QChar(10) + descricao);
}

} // namespace

// Finds the rule by its upper-cased name and tests the value against it. A result above 0 is the
// cause of rejection, so a rule describes the refused case: with "<" and limit 16, the value 15
// returns the cause and 16 returns 0. Whenever it returns -1 the user has already been told, so
// callers need no message of their own.
int VerificaRestricao(const QString &variavel, const QVariant &valor)
{
    const QString nome = variavel.toUpper();
    DbConnection *con = ConexaoPrincipal();
    if (!con) {
        falhaRestricao(nome, QStringLiteral("Sem conexão com o banco de dados."));
        return -1;
    }
    // This list must outlive the pointer achaRegra returns, which points into it.
    QList<Regra> regras;
    QString erro;
    if (!leRegras(con, &regras, &erro)) {
        falhaRestricao(nome, erro);
        return -1;
    }
    const Regra *regra = achaRegra(regras, nome);
    // A rule without limit or cause counts as unreadable, not as passed: a null cause would
    // convert to 0, which means "no restriction".
    if (!regra || regra->valor.isNull() || regra->causa.isNull()) {
        falhaRestricao(nome, QStringLiteral("Regra não cadastrada ou incompleta."));
        return -1;
    }
    const QString limite = regra->valor.toString();
    const QString condicao = regra->condicao.trimmed();
    const int causa = regra->causa.toInt();

    bool conhecido = false;
    bool vale = false;
    double numero = 0;
    // The measured value picks the kind of comparison. A numeric one compares as numbers, so 9 is
    // below 10; as texts "9" would come after "10". Anything else is compared as upper-cased text,
    // so case makes no difference.
    if (comoNumero(valor, &numero))
        vale = compara(condicao, numero, LeNumero(limite), &conhecido);
    else
        vale = compara(condicao, valor.toString().toUpper(), limite.toUpper(), &conhecido);
    return conhecido && vale ? causa : 0;
}

// Age in whole years, 0 when either date is invalid.
int Idade(const QDate &nascimento, const QDate &hoje)
{
    if (!nascimento.isValid() || !hoje.isValid())
        return 0;
    qint64 dias = nascimento.daysTo(hoje);
    // On the birthday itself the division can fall just short: from 01/03/2000 to 01/03/2018 there
    // are 6574 days, and 18 x 365.25 is 6574.5, which would give 17. The extra 24 days lift it to
    // 18.06 without reaching the next year.
    if (nascimento.day() == hoje.day() && nascimento.month() == hoje.month())
        dias += 24;
    return int(std::floor(double(dias) / 365.25));
}

// Measures the donor's past for one rule type: days since the latest donation for the INTERVALO
// and INTERVALO_AFERESE types, a number of donations for the others. Only donations with a
// labelled bag and an intercurrence whose cause is 0 or less count. Returns -1 when the database
// can't answer.
int FrequenciaDoacoes(const QString &tipo, int doador)
{
    // The donor's own donations by his key, each with its one collection:
    // never every collection read to find his.
    static const QString juncao = QStringLiteral(
        "FROM DOACAO WHERE DOACAO.DOADOR=? AND EXISTS (SELECT 1 FROM COLETA INNER JOIN INTERCORRENCIA ON "
        "INTERCORRENCIA.CODIGO=COLETA.INTERCORRENCIA WHERE COLETA.DOACAO=DOACAO.CODIGO AND "
        "NOT COLETA.ETIQUETA_BOLSA IS NULL AND INTERCORRENCIA.CAUSA_REJEICAO<=0) AND ");
    QString sql;
    // The types without AFERESE put NOT before the LIKE, so normal and apheresis donations are
    // measured apart from one another. A donation without a date yields 999 days.
    if (tipo == QLatin1String("INTERVALO") || tipo == QLatin1String("INTERVALO_AFERESE")) {
        sql = QStringLiteral("SELECT FIRST 1 SKIP 0 CASE WHEN DOACAO.DATA IS NULL THEN 999 ELSE "
                             "CURRENT_DATE - DOACAO.DATA END AS INTERVALO ") +
              juncao + (tipo == QLatin1String("INTERVALO") ? QStringLiteral(" NOT ") : QString()) +
              // "+ 0": the donor's own few donations are sorted, not every
              // donation walked down the date's index for his latest.
              QStringLiteral("UPPER(DOACAO.CATEGORIA) LIKE '%AFERESE%' ORDER BY DOACAO.DATA + 0 DESC ");
    } else if (tipo == QLatin1String("INTERVALO_ANO") || tipo == QLatin1String("INTERVALO_ANO_AFERESE") ||
               tipo == QLatin1String("INTERVALO_MES_AFERESE")) {
        // Counts donations dated from 30 days ago for the monthly type and from 365 days ago for
        // the yearly ones, the limit day included.
        sql = QStringLiteral("SELECT COUNT(*) AS NRDOACOES ") + juncao +
              (tipo == QLatin1String("INTERVALO_ANO") ? QStringLiteral(" NOT ") : QString()) +
              QStringLiteral("UPPER(DOACAO.CATEGORIA) LIKE '%AFERESE%' ") + QStringLiteral(" AND DOACAO.DATA + 0 >= (CURRENT_DATE - ") +
              (tipo == QLatin1String("INTERVALO_MES_AFERESE") ? QStringLiteral("30)") : QStringLiteral("365)"));
    } else {
        return 999;
    }
    DbConnection *con = ConexaoPrincipal();
    if (!con)
        return -1;
    FBDataProvider dp;
    dp.setFBConexao(con);
    const RecordsetPtr rs = dp.rsOpen(sql, QVariantList{doador});
    if (!rs)
        return -1;
    // Only the interval queries can come back empty, since COUNT gives a row even for no
    // donations. 999 then stands for a donor with no earlier donation of that kind.
    if (rs->Eof())
        return 999;
    return rs->value(0).toInt();
}

namespace {

/** The age rules for a birth date "dd/MM/yyyy": the cause of the rule that
 *  holds, 0 for none, -1 when one cannot be read (after its message). */
int regraIdade(const QString &nascimento, const QDate &hoje)
{
    // A text that doesn't parse gives an invalid date and so age 0, which is still put to the
    // rules. The maximum is consulted only when the minimum returned 0, so a cause or a failure of
    // the first is what the caller gets.
    const int idade = Idade(QDate::fromString(nascimento, QStringLiteral("dd/MM/yyyy")), hoje);
    const int r = VerificaRestricao(QStringLiteral("IDADE_MINIMA"), idade);
    return r == 0 ? VerificaRestricao(QStringLiteral("IDADE_MAXIMA"), idade) : r;
}

} // namespace

// True lets the reception go on. The category comes back empty when age sets no restriction, or
// autologous when an age rule holds and the receptionist confirms that kind of donation.
bool VerificaIdade(const QString &nascimento, QString *categoria, const QDate &hoje)
{
    categoria->clear();
    const int r = regraIdade(nascimento, hoje);
    // A rule that cannot be read must not let anyone through unchecked.
    if (r < 0)
        return false;
    if (r > 0) {
        const auto resposta = Mensagens::show(
            nullptr, QMessageBox::Question, TituloRecepcao,
            QStringLiteral("Esse doador só pode fazer doação AUTÓLOGA. Essa é uma doação AUTÓLOGA ?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (resposta != QMessageBox::Yes)
            return false;
        *categoria = Autologa;
    }
    return true;
}

namespace {

/** Evaluates the rules of a chain in order while none holds; -1 ends it,
 *  also for a measurement that could not be read: -1 days or collections
 *  would pass a rule it should meet. */
int cadeia(const QString &prefixo, const QStringList &tipos, int doador)
{
    int r = 0;
    for (const QString &tipo : tipos) {
        const int medida = FrequenciaDoacoes(tipo, doador);
        if (medida < 0)
            return -1;
        // The measurement takes the bare type while the rule takes the prefixed name: "INTERVALO"
        // is measured, "HOMEM_INTERVALO" is looked up. The first cause found ends the chain, so
        // later rules are neither measured nor reported.
        r = VerificaRestricao(prefixo + tipo, medida);
        if (r != 0)
            break;
    }
    return r;
}

/** The interval rules of the donor's sex: the normal result in *n and the
 *  apheresis one in *a (a cause, 0, or -1 when unreadable). False when
 *  either could not be read. */
bool intervalos(int doador, const QString &sexo, int *n, int *a)
{
    // Any text other than exactly "Masculino" uses the MULHER_ rules.
    const QString prefixo = sexo == QLatin1String("Masculino") ? QStringLiteral("HOMEM_") : QStringLiteral("MULHER_");
    *a = 0;
    *n = cadeia(prefixo, {QStringLiteral("INTERVALO"), QStringLiteral("INTERVALO_ANO")}, doador);
    if (*n < 0)
        return false;
    *a = cadeia(prefixo,
                {QStringLiteral("INTERVALO_AFERESE"), QStringLiteral("INTERVALO_MES_AFERESE"),
                 QStringLiteral("INTERVALO_ANO_AFERESE")},
                doador);
    return *a >= 0;
}

} // namespace

// Gathers the donor's restrictions as flags, without asking anything. An age restriction leaves
// only autologous donation, so the intervals are then not read; nor are they for a key below 1,
// which has no donations to measure.
Restricoes RestricoesDoDoador(int doador, const QString &sexo, const QString &nascimento, const QDate &hoje)
{
    Restricoes r;
    const int idade = regraIdade(nascimento, hoje);
    r.lidas = idade >= 0;
    r.soAutologa = idade > 0;
    if (!r.lidas || r.soAutologa || doador < 1)
        return r;
    int n = 0;
    int a = 0;
    r.lidas = intervalos(doador, sexo, &n, &a);
    // At most one of the three flags is set: causes n=5 and a=0 set semNormal, while 5 and 7 set
    // soAutologa. After a failed read a is -1 and semNormal may still be set, so lidas has to be
    // tested before the flags.
    r.soAutologa = n > 0 && a > 0;
    r.semNormal = n > 0 && a <= 0;
    r.semAferese = a > 0 && n <= 0;
    return r;
}

bool ehAferese(const QString &categoria)
{
    return categoria.toUpper().contains(QLatin1String("AFERESE"));
}

// Recognises an autologous category by either spelling, the "AU -" mark or the word; unlike
// ehAferese, it is case sensitive.
bool ehAutologa(const QString &categoria)
{
    return categoria.contains(QLatin1String("AU -")) || categoria.contains(QStringLiteral("Autóloga"));
}

// Returns the reason the category is refused, empty when it is accepted. Failed reads come first,
// because their flags would look like a donor without restrictions. Autologous comes next, as none
// of the restrictions below applies to it.
QString CategoriaRecusada(const Restricoes &r, const QString &categoria)
{
    if (!r.lidas)
        return QStringLiteral("Não foi possível checar as restrições de idade e intervalo do doador: "
                              "a doação não foi gravada.");
    if (ehAutologa(categoria))
        return {};
    if (r.soAutologa)
        return QStringLiteral("Esse doador só pode fazer doação AUTÓLOGA.");
    if (r.semNormal && !ehAferese(categoria))
        return QStringLiteral("Esse doador só pode fazer doação AUTÓLOGA ou AFÉRESE.");
    if (r.semAferese && ehAferese(categoria))
        return QStringLiteral("Esse doador só pode fazer doação normal.");
    return {};
}

QString CategoriaRecusada(int doador, const QString &sexo, const QString &nascimento, const QString &categoria,
                          const QDate &hoje)
{
    return CategoriaRecusada(RestricoesDoDoador(doador, sexo, nascimento, hoje), categoria);
}

// 1 when the donation has a labelled bag, 0 when it has none, -1 when that could not be read.
// Without a connection ok stays false, so that case also gives -1.
int Coletada(int doacao)
{
    DbConnection *con = ConexaoPrincipal();
    bool ok = false;
    const QVariant n = con ? con->scalar(QStringLiteral("SELECT COUNT(*) FROM COLETA WHERE DOACAO=? AND "
                                                        "ETIQUETA_BOLSA IS NOT NULL"),
                                         {doacao}, &ok)
                           : QVariant();
    if (!ok)
        return -1;
    return n.toInt() > 0 ? 1 : 0;
}

// Checks the category before a donation is saved; an empty answer lets it through. Once the
// donation is collected the rules are skipped, because its own collection can count in
// FrequenciaDoacoes and the donor would be refused for the very donation being saved. A new
// donation, with key 0, has no collection to look up.
QString ConfereCategoria(int doacao, int doador, const QString &sexo, const QString &nascimento,
                         const QString &categoria)
{
    const int coletada = doacao > 0 ? Coletada(doacao) : 0;
    if (coletada < 0)
        return QStringLiteral("Não foi possível verificar a coleta da doação: a doação não foi gravada.");
    if (coletada > 0)
        return {};
    return CategoriaRecusada(doador, sexo, nascimento, categoria);
}

// The interactive check: true lets the donation go on, false stops it. The category returns filled
// when the answers settle it, and empty when there is no restriction or a normal donation was
// confirmed.
bool VerificaIntervalo(int doador, const QString &sexo, QString *categoria, const QString &nascimento,
                       const QDate &hoje)
{
    if (!VerificaIdade(nascimento, categoria, hoje))
        return false;
    // VerificaIdade cleared the category at its start, so a filled one means autologous was just
    // confirmed, and the intervals no longer matter.
    if (!categoria->isEmpty())
        return true;
    if (doador < 1)
        return true;

    int n = 0;
    int a = 0;
    if (!intervalos(doador, sexo, &n, &a))
        return false;
    if (n <= 0 && a <= 0)
        return true;

    // Only real causes are looked up, with one marker for each code: n=5 and a=7 give IN(?,?),
    // while n=5 and a=0 give IN(?).
    QVariantList codigos;
    if (n > 0)
        codigos << n;
    if (a > 0)
        codigos << a;
    QString marcas = QStringLiteral("?");
    if (codigos.size() > 1)
        marcas += QStringLiteral(",?");
    FBDataProvider dp;
    dp.setFBConexao(ConexaoPrincipal());
    const RecordsetPtr rs =
        dp.rsOpen(QStringLiteral("SELECT CODIGO, DESCRICAO FROM CAUSA_REJEICAO WHERE CODIGO IN(") + marcas +
                      QStringLiteral(")"),
                  codigos);
    // Without the causes the receptionist cannot be told why: refuse.
    if (!rs)
        return false;
    const QString lf2 = QStringLiteral("\n\n");
    QString msg = QStringLiteral("Doação com a seguinte restrição:") + lf2;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        msg += rs->value(0).toInt() == n ? QStringLiteral("Doação normal: ") : QStringLiteral("Doação Aférese: ");
        msg += rs->value(1).toString() + lf2;
    }

    if (n > 0 && a > 0) {
        msg += QStringLiteral("Esse doador só pode fazer doação AUTÓLOGA. Essa é uma doação AUTÓLOGA ?");
        if (Mensagens::show(nullptr, QMessageBox::Question, TituloRecepcao, msg, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes)
            return false;
        *categoria = Autologa;
        return true;
    }
    // Only apheresis is barred here. Yes leaves the category empty, for the receptionist to go on
    // with a normal donation; No stops it.
    if (a > 0) {
        msg += QStringLiteral("Esse doador só pode fazer doação normal. Essa é uma doação normal ?");
        return Mensagens::show(nullptr, QMessageBox::Question, TituloRecepcao, msg,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    }
    // Only normal donation is barred here, which leaves two choices, so the buttons carry them:
    // Yes sets autologous, No sets apheresis, and anything else cancels with the category still
    // empty.
    msg += QStringLiteral("Esse doador só pode fazer doação AUTÓLOGA ou AFÉRESE.") + lf2 +
           QStringLiteral("Escolha uma das opções: ") + lf2 + QStringLiteral("SIM = para uma doação AUTÓLOGA\n") +
           QStringLiteral("NÃO = para uma doação AFÉRESE\n") + QStringLiteral("CANCELAR = para Cancelar a doação.");
    switch (Mensagens::show(nullptr, QMessageBox::Question, TituloRecepcao, msg,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        *categoria = Autologa;
        return true;
    case QMessageBox::No:
        *categoria = Aferese;
        return true;
    default:
        return false;
    }
}

// Warns about a donor under 18. The date is tested first because Idade gives 0 for an invalid one,
// which would pass for a minor.
void AvisoMenorIdade(const QDate &nascimento, const QDate &hoje)
{
    if (!nascimento.isValid() || Idade(nascimento, hoje) >= 18)
        return;
    // No asks the same question again; Yes or Cancel ends the loop. The answer isn't returned, so
    // the caller can't tell those two apart.
    while (Mensagens::show(nullptr, QMessageBox::Question, QStringLiteral("Idade do Doador"),
                           QStringLiteral("Doador menor de 18 anos!") + QChar(10) +
                               QStringLiteral("O DOADOR ESTÁ ACOMPANHADO DO RESPONSÁVEL ?"),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                           QMessageBox::No) == QMessageBox::No) {
    }
}

} // namespace Elegibilidade
