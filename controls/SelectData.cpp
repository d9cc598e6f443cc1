/*
 * Turns a member name into a query and refills one record set with its rows. SolicitaDataMember is
 * the common path: it notes the member, gets the SQL from requestSql and hands it to preenche,
 * which runs it through carrega and shows failureText if that fails. SelectData reads the member
 * as a fixed key, a written SELECT or a table name, while SelectList reads LIST_SOURCE by key. A
 * condition has to be set before the request, because the SQL is built at that moment.
 */
#include "SelectData.h"

#include "ListasDeValores.h"

#include "session/Mensagens.h"
#include "platform/db/DbConnection.h"

#include <QWidget>

namespace {

// The city, recipient and cause descriptions join columns that may be NULL;
// COALESCE keeps a NULL part from blanking the whole text. A city in no
// state ("OUTRAS (ESTRANGEIRO)") is listed by its name alone; a cause whose
// state code the site has not set says so.
const QString kCidadeBase = QStringLiteral(
    "SELECT CIDADE.CODIGO AS CODIGO, CASE CIDADE.CODIGO WHEN 1 THEN ' ' ELSE "
    "COALESCE(CIDADE.NOME, '') || COALESCE(' - ' || ESTADO.%2, '') END AS %1, CIDADE.MUNICIPIO_SHT "
    "FROM CIDADE LEFT JOIN ESTADO ON CIDADE.ESTADO=ESTADO.CODIGO WHERE CIDADE.SITUACAO='Ativo'");

// One fixed picker. The order is kept apart from the select so that BuildSql can put the host's
// condition between them.
struct FixedKey
{
    // Written in upper case, because it is compared exactly with the upper-cased member.
    const char *key;
    QString sql;
    QString order;
    // True when sql already has its WHERE, so a condition is joined with AND. A wrong flag gives a
    // second WHERE, or an AND with no WHERE before it.
    bool endsInWhere;
};

// The list is built on the first call and shared afterwards. Column order matters in each select:
// a list given no column names binds the first column and shows the second, so extra columns such
// as GRUPO go after these.
const QList<FixedKey> &fixedKeys()
{
    // Names in Portuguese order ("PARÁ, PARAÍBA, PARANÁ", "SÃO PAULO" before
    // "SERGIPE"), not in the order of their bytes.
    static const QList<FixedKey> keys = {
        {"UF", QStringLiteral("SELECT CODIGO, SIGLA FROM ESTADO "), QStringLiteral("SIGLA "), false},
        {"ESTADO", QStringLiteral("SELECT CODIGO, ESTADO.DESCRICAO AS ESTADO FROM ESTADO "),
         QStringLiteral("DESCRICAO COLLATE UNICODE "), false},
        {"CIDADE_ESTADO", kCidadeBase.arg(QStringLiteral("CIDADE"), QStringLiteral("DESCRICAO")),
         QStringLiteral("CIDADE.NOME COLLATE UNICODE, ESTADO.DESCRICAO COLLATE UNICODE "), true},
        {"CIDADE", kCidadeBase.arg(QStringLiteral("CIDADE"), QStringLiteral("SIGLA")),
         QStringLiteral("CIDADE.NOME COLLATE UNICODE, ESTADO.SIGLA "), true},
        {"NATURALIDADE", kCidadeBase.arg(QStringLiteral("NATURALIDADE"), QStringLiteral("DESCRICAO")),
         QStringLiteral("CIDADE.NOME COLLATE UNICODE, ESTADO.DESCRICAO COLLATE UNICODE "), true},
        {"PROFISSAO", QStringLiteral("SELECT CODIGO, PROFISSAO.NOME AS PROFISSAO FROM PROFISSAO "),
         QStringLiteral("PROFISSAO.NOME "), false},
        {"FUNCIONARIO", QStringLiteral("SELECT CODIGO, NOME FROM FUNCIONARIO "), QStringLiteral("NOME ASC "), false},
        // LEFT joins: a recipient whose city is missing is still listed, by name.
        {"RECEPTOR", QStringLiteral(
             "SELECT RECEPTOR.CODIGO AS CODIGO, CASE WHEN CIDADE.CODIGO IS NULL OR CIDADE.CODIGO = 1 "
             "THEN RECEPTOR.NOME ELSE RECEPTOR.NOME || ' - ' || COALESCE(CIDADE.NOME, '') || "
             "COALESCE(' - ' || ESTADO.DESCRICAO, '') END AS RECEPTOR FROM RECEPTOR LEFT JOIN (CIDADE LEFT JOIN "
             "ESTADO ON ESTADO.CODIGO=CIDADE.ESTADO) ON CIDADE.CODIGO=RECEPTOR.CIDADE "),
         QStringLiteral("RECEPTOR.NOME, CIDADE.NOME "), false},
        {"CAUSA_REJEICAO", QStringLiteral(
             "SELECT CAUSA_REJEICAO.CODIGO AS CODIGO, CASE CAUSA_REJEICAO.CODIGO WHEN 0 THEN ' ' ELSE "
             "COALESCE(CAUSA_REJEICAO.DESCRICAO, '') || ' - Código SHT: ' || "
             "COALESCE(NULLIF(TRIM(CODIGO_SHT), ''), 'não informado') || "
             "' - ' || COALESCE(TEMPO, '') END AS DESCRICAO, GRUPO, CODIGO_SHT, TEMPO FROM CAUSA_REJEICAO "),
         QStringLiteral("CAUSA_REJEICAO.DESCRICAO "), false},
        {"TIPO_SANGUINEO", QStringLiteral(
             "SELECT TIPO_SANGUINEO.CODIGO AS CODIGO, COALESCE(TIPO_SANGUINEO.GRUPO, '') || ' - ' || "
             "COALESCE(TIPO_SANGUINEO.FATOR_RH, '') AS DESCRICAO FROM TIPO_SANGUINEO"),
         QStringLiteral("TIPO_SANGUINEO.GRUPO ASC, TIPO_SANGUINEO.FATOR_RH ASC "), false},
        {"ORGAO_EMISSOR", QStringLiteral(
             "SELECT CODIGO, COALESCE(SIGLA, '') || ' - ' || COALESCE(DESCRICAO, '') AS DESCRICAO FROM ORGAO_EMISSOR"),
         QStringLiteral("SIGLA ASC, DESCRICAO ASC "), false},
        {"ORGAO_EMISSOR_SIGLA", QStringLiteral("SELECT CODIGO, SIGLA FROM ORGAO_EMISSOR"),
         QStringLiteral("SIGLA ASC"), false},
    };
    return keys;
}

// A value list's own condition: its key's rows.
QString doItem(const QString &key)
{
    return QStringLiteral("ITEM='%1'").arg(key);
}

} // namespace

// Adds the key's condition to the host's own: "VALOR<>'A'" with key X becomes "VALOR<>'A' AND
// ITEM='X'". The search for text already there keeps repeated requests for the same key from
// growing the condition.
void condicaoDaLista(QString *where, const QString &key)
{
    const QString condition = doItem(key);
    if (where->isEmpty())
        *where = condition;
    else if (!where->contains(condition))
        *where += QStringLiteral(" AND ") + condition;
}

// Climbs from obj itself through its parents to the first widget and takes the title of that
// widget's top-level window; empty when no widget is found.
QString hostCaption(const QObject *obj)
{
    for (const QObject *o = obj; o; o = o->parent()) {
        if (const auto *w = qobject_cast<const QWidget *>(o))
            return w->window()->windowTitle();
    }
    return {};
}

SelectData::SelectData(QObject *parent) : PickerSource(parent) {}

// Condition and values are replaced together, as the values fill the condition's placeholders in
// order.
void SelectData::setSqlWhere(const QString &where, const QVariantList &params)
{
    mSqlWhere = where;
    mWhereParams = params;
}

// The outputs are written only on a match; BuildSql relies on this to go on with its other cases.
bool SelectData::fixedKey(const QString &upperMember, QString *sql, QString *order, bool *endsInWhere)
{
    for (const FixedKey &k : fixedKeys()) {
        if (upperMember == QLatin1String(k.key)) {
            *sql = k.sql;
            *order = k.order;
            *endsInWhere = k.endsInWhere;
            return true;
        }
    }
    return false;
}

// For member "uf" and condition "CODIGO>1" the result is the UF select, then WHERE CODIGO>1, then
// ORDER BY SIGLA. For "cidade" the same condition follows AND, since that select already filters
// on SITUACAO.
QString SelectData::BuildSql(const QString &member)
{
    const QString upper = member.toUpper();
    QString base;
    QString order;
    bool endsInWhere = false;
    if (fixedKey(upper, &base, &order, &endsInWhere)) {
        // A fixed key brings its own order, replacing what mSqlOrderBy held.
        mSqlOrderBy = order;
    } else if (upper.startsWith(QLatin1String("SELECT"))) {
        // Run as written: upper-casing would change its string literals.
        base = member;
    } else {
        base = QStringLiteral("SELECT * FROM ") + member;
    }
    QString sql = base;
    // A written SELECT counts as having no WHERE, so a condition can be added only to one that has
    // none.
    if (!mSqlWhere.isEmpty())
        sql += (endsInWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + mSqlWhere;
    if (!mSqlOrderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + mSqlOrderBy;
    return sql;
}

QString SelectData::requestSql(const QString &member, QVariantList *params)
{
    *params = mWhereParams;
    return BuildSql(member);
}

QString SelectData::failureText(const QString &sql, const QString &error) const
{
    // The arg call with several strings replaces all the markers in one pass, so a "%2" inside the
    // error or the SQL is left as it is.
    return QStringLiteral("%1\nNão foi possível estabelecer uma conexão com DataMember:%2\n%3")
        .arg(error, mDataMember, sql);
}

// The member is noted before the connection is checked, so Refresh can announce it later even when
// this request answers null. requestSql gets the member as the caller spelt it, because a written
// SELECT may hold literals whose case matters.
RecordsetPtr PickerSource::SolicitaDataMember(const QString &member)
{
    mDataMember = member.toUpper();
    if (mDataMember.isEmpty() || !mConexao || !mConexao->isOpen())
        return {};
    QVariantList params;
    const QString sql = requestSql(member, &params);
    return preenche(sql, params);
}

RecordsetPtr PickerSource::preenche(const QString &sql, const QVariantList &params)
{
    // The boxes and the window hold this very object: refill it in place.
    if (!carrega(sql, params))
        Mensagens::show(nullptr, QMessageBox::NoIcon, hostCaption(this),
                        failureText(sql, mConexao->lastError()));
    // The same object is returned after a failure too, so a non-null answer does not mean that the
    // query worked.
    return mRecordset;
}

// Reads the member's rows narrowed to one key value by lending BuildSql a longer condition. With
// "A=1 OR B=2" and key column CODIGO it becomes "(A=1 OR B=2) AND CODIGO=?"; without the
// parentheses the key would bind only to B=2. The key's placeholder comes last, so its value is
// appended after the host's own.
RecordsetPtr SelectData::SolicitaLinha(const QString &member, const QString &keyColumn, const QVariant &value)
{
    mDataMember = member.toUpper();
    if (mDataMember.isEmpty() || !mConexao || !mConexao->isOpen())
        return {};
    const QString condicao = mSqlWhere;
    mSqlWhere = (condicao.isEmpty() ? QString() : QStringLiteral("(") + condicao + QStringLiteral(") AND "))
                + keyColumn + QStringLiteral("=?");
    const QString sql = BuildSql(member);
    // The host's condition is put back at once, so the next request for the whole list is not
    // narrowed to this row.
    mSqlWhere = condicao;
    // A null value matches no row: the box shows nothing chosen.
    return preenche(sql, mWhereParams + QVariantList{value});
}

bool PickerSource::carrega(const QString &sql, const QVariantList &params)
{
    return mRecordset->Open(*mConexao, sql, params);
}

// Runs no query itself: it only announces the last member requested, and stays silent while there
// has been none.
void PickerSource::Refresh()
{
    if (!mDataMember.isEmpty())
        emit dataMemberChanged(mDataMember);
}

SelectList::SelectList(QObject *parent) : PickerSource(parent) {}

// VALOR is selected under two names because the text is both what is bound and what is shown. The
// key's condition is merged into mSqlWhere, which carrega then examines, so this has to run before
// it.
QString SelectList::BuildSql(const QString &key)
{
    mDataMember = key.toUpper();
    condicaoDaLista(&mSqlWhere, mDataMember);
    mSqlOrderBy = QStringLiteral("ITEM,VALOR");
    return QStringLiteral("SELECT VALOR AS BOUNDVALUE, VALOR AS LISTVALUE FROM LIST_SOURCE  WHERE ")
        + mSqlWhere + QStringLiteral(" ORDER BY ") + mSqlOrderBy;
}

bool SelectList::carrega(const QString &sql, const QVariantList &params)
{
    // BuildSql has just made sql (ordered as the shared read is, with no
    // placeholders): the key's whole list unless the host added a condition.
    if (mSqlWhere != doItem(mDataMember))
        return PickerSource::carrega(sql, params);
    return ListasDeValores::abre(*mRecordset, *mConexao, mDataMember, sql);
}

// The parameter list is left empty, so a condition added to a value list has to carry its values
// in its own text.
QString SelectList::requestSql(const QString &member, QVariantList *)
{
    return BuildSql(member);
}

// trimmed removes the line break left at the end when the database gives no error text.
QString SelectList::failureText(const QString &sql, const QString &error) const
{
    // The database's words say why (a lost connection is told once).
    return QStringLiteral("Não foi possível estabelecer uma conexão com DataMember:%1\n%2\n%3")
        .arg(mDataMember, sql, error)
        .trimmed();
}
