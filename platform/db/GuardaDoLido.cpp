/*
 * Writes back the columns a window changed in a record, but refuses when another station has
 * changed one of those same columns since the window read them. Escrita collects each column's
 * value as read and as edited, and grava locks the row, compares the stored values with both and
 * issues one UPDATE. A column the user left alone is neither compared nor written, so another
 * station's change to it survives. Every comparison goes through mesmoValor, which decides what
 * counts as a change at all, and recusa words the refusal.
 */
#include "GuardaDoLido.h"

#include "DbConnection.h"
#include "Recordset.h"
#include "TipoDoValor.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace GuardaDoLido {

namespace {

// Null, an invalid date or time, and a text that is empty or all spaces count alike as no value.
// Zero is a value.
bool semValor(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    default: break;
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString t = v.toString();
    return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c == QLatin1Char(' '); });
}

bool ehData(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// Trailing spaces don't count as a difference, leading ones do: "AB  " matches "AB", " AB" does
// not.
QString semBrancosAoFim(QString t)
{
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

// A number written in a text, read in the program's plain form ("12",
// "12.5") only: a text the other side holds as a number is compared so.
bool numeroDoTexto(const QVariant &v, double *n)
{
    if (TipoDoValor::numero(v.typeId())) {
        *n = v.toDouble();
        return true;
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    bool ok = false;
    *n = v.toString().trimmed().toDouble(&ok);
    return ok;
}

} // namespace

bool mesmoValor(const QVariant &a, const QVariant &b)
{
    const bool semA = semValor(a);
    const bool semB = semValor(b);
    if (semA || semB)
        return semA && semB;
    if (TipoDoValor::numero(a.typeId()) || TipoDoValor::numero(b.typeId())) {
        double x = 0, y = 0;
        if (!numeroDoTexto(a, &x) || !numeroDoTexto(b, &y))
            return false;
        // Two integers skip the double comparison, which cannot tell neighbours apart above 2^53:
        // 9007199254740993 would equal 9007199254740992.
        if ((a.typeId() == QMetaType::LongLong || a.typeId() == QMetaType::Int)
            && (b.typeId() == QMetaType::LongLong || b.typeId() == QMetaType::Int))
            return a.toLongLong() == b.toLongLong();
        return x == y;
    }
    if (ehData(a) && ehData(b)) {
        // With a plain date on either side just the day counts: 1 May equals 1 May 14:30.
        if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
            return a.toDate() == b.toDate();
        return a.toDateTime() == b.toDateTime();
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return semBrancosAoFim(a.toString()) == semBrancosAoFim(b.toString());
    return a == b;
}

// Needs at least one name, since the last is taken off the list to follow the "e": A, B and C give
// "A", "B" e "C".
QString recusa(const QStringList &nomes)
{
    QStringList entre;
    for (const QString &n : nomes)
        entre << QLatin1Char('"') + n + QLatin1Char('"');
    if (entre.size() == 1)
        return QStringLiteral("O campo %1 foi alterado em outra estação de trabalho depois que esta janela o "
                              "carregou, e nada foi gravado.\nAbra o registro novamente para ver o que está "
                              "gravado antes de gravar.")
            .arg(entre.first());
    const QString ultimo = entre.takeLast();
    return QStringLiteral("Os campos %1 e %2 foram alterados em outra estação de trabalho depois que esta janela os "
                          "carregou, e nada foi gravado.\nAbra o registro novamente para ver o que está gravado "
                          "antes de gravar.")
        .arg(entre.join(QStringLiteral(", ")), ultimo);
}

QString excluido(const QString &registro, bool aoExcluir)
{
    const QString qual = registro.trimmed().isEmpty() ? QStringLiteral("este registro")
                                                      : QStringLiteral("este registro (%1)").arg(registro.trimmed());
    if (aoExcluir)
        return QStringLiteral("Outra estação de trabalho já excluiu %1 depois que esta janela o carregou.").arg(qual);
    return QStringLiteral("Outra estação de trabalho excluiu %1 depois que esta janela o carregou, e nada foi "
                          "gravado.")
        .arg(qual);
}

Escrita::Escrita(const QString &tabela, const QString &chave, const QVariant &valorChave)
    : Escrita(tabela, QStringList{chave}, QVariantList{valorChave})
{
}

// Keys and values pair up by position, because the WHERE clause binds them in that order.
Escrita::Escrita(const QString &tabela, const QStringList &chaves, const QVariantList &valores)
    : mTabela(tabela), mChaves(chaves), mValoresChave(valores)
{
}

void Escrita::poe(const QString &coluna, const QVariant &lido, const QVariant &novo, const QString &nome)
{
    mColunas.append({coluna, lido, novo, nome});
}

// These columns are written without comparison, and just when some column from poe is written too;
// alone they cause no UPDATE and don't count in mudou.
void Escrita::poeJunto(const QString &coluna, const QVariant &valor)
{
    mJuntas.append({coluna, valor});
}

bool Escrita::mudou() const
{
    return std::any_of(mColunas.cbegin(), mColunas.cend(),
                       [](const Coluna &c) { return !mesmoValor(c.lido, c.novo); });
}

Escrita::Resultado Escrita::grava(DbConnection &db, QString *erro)
{
    QList<Coluna> mudadas;
    for (const Coluna &c : std::as_const(mColunas))
        if (!mesmoValor(c.lido, c.novo))
            mudadas << c;
    // The database isn't touched here, so a record deleted meanwhile goes unnoticed when nothing
    // was edited.
    if (mudadas.isEmpty())
        return Gravada;
    QStringList colunas;
    for (const Coluna &c : std::as_const(mudadas))
        colunas << c.nome;
    // The identifiers are the program's own constants.
    const QString onde = mChaves.join(QStringLiteral(" = ? AND ")) + QStringLiteral(" = ?");
    // WITH LOCK keeps other transactions from changing the row until this one ends, so the values
    // compared below still hold at the UPDATE if both run in the same transaction.
    const RecordsetPtr agora =
        db.openRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE %3 WITH LOCK")
                             .arg(colunas.join(QStringLiteral(", ")), mTabela, onde),
                         mValoresChave);
    if (!agora) {
        *erro = db.lastError();
        return Falhou;
    }
    if (agora->Eof())
        return Inexistente;
    agora->MoveFirst();
    QStringList alteradas;
    QStringList sets;
    QVariantList valores;
    for (int k = 0; k < mudadas.size(); ++k) {
        const Coluna &c = mudadas.at(k);
        // Index k fits both lists because the SELECT names the columns in the order of mudadas.
        const QVariant guardado = agora->value(k);
        if (mesmoValor(guardado, c.novo))
            continue; // already as the person left it
        // Say 10 was read and 12 typed: a stored 12 was skipped above, a stored 10 is written, a
        // stored 11 is a conflict.
        if (!mesmoValor(guardado, c.lido))
            alteradas << c.legenda;
        sets << c.nome + QStringLiteral(" = ?");
        valores << c.novo;
    }
    // One conflict refuses the whole save, including the columns that had none.
    if (!alteradas.isEmpty()) {
        *erro = recusa(alteradas);
        return Alterada;
    }
    if (sets.isEmpty())
        return Gravada;
    for (const auto &[coluna, valor] : std::as_const(mJuntas)) {
        sets << coluna + QStringLiteral(" = ?");
        valores << valor;
    }
    // The key values go last, as their placeholders follow those of the SET list.
    valores += mValoresChave;
    int linhas = 0;
    if (!db.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(mTabela, sets.join(QStringLiteral(", ")), onde),
                    valores, &linhas)) {
        *erro = db.lastError();
        return Falhou;
    }
    return linhas > 0 ? Gravada : Inexistente;
}

} // namespace GuardaDoLido
