#include "ListasDeValores.h"

#include "platform/db/DbConnection.h"
#include "platform/db/LeituraDireta.h"
#include "platform/db/Recordset.h"

#include <QThread>

#include <memory>

namespace {

// Every list at once, with the columns a list's own select has: the item
// is its hidden key, by which each list is taken.
const QString kTodas =
    QStringLiteral("SELECT VALOR AS BOUNDVALUE, VALOR AS LISTVALUE FROM LIST_SOURCE ORDER BY ITEM,VALOR");

// A site that keeps more values than this reads each list on its own: a
// whole read per window would then cost more than the trips it saves.
constexpr int kMaisLinhas = 5000;

/** What a connection read of the lists, and in which snapshot. */
class TodasAsListas : public QObject
{
public:
    using QObject::QObject;
    std::weak_ptr<const void> instantaneo;
    RecordsetPtr todas;
    bool cadaUma = false; // the whole read cannot serve this connection
};

TodasAsListas *daConexao(DbConnection &conn)
{
    const QString nome = QStringLiteral("listasDeValores");
    for (QObject *filho : conn.children()) {
        if (filho->objectName() == nome) {
            if (auto *t = dynamic_cast<TodasAsListas *>(filho))
                return t;
        }
    }
    auto *t = new TodasAsListas(&conn);
    t->setObjectName(nome);
    return t;
}

} // namespace

bool ListasDeValores::abre(Recordset &rs, DbConnection &conn, const QString &item, const QString &sql)
{
    if (conn.inTransaction() || QThread::currentThread() != conn.thread()
        || InstantaneosDeLeitura::escopo() != InstantaneosDeLeitura::PorRajada)
        return rs.Open(conn, sql);
    TodasAsListas *t = daConexao(conn);
    if (t->cadaUma)
        return rs.Open(conn, sql);
    std::shared_ptr<const void> agora = conn.instantaneoDeLeitura();
    if (!agora || t->instantaneo.lock() != agora) {
        RecordsetPtr todas = conn.openRecordset(kTodas);
        // The snapshot that read ran in, if it is still the next read's.
        agora = conn.instantaneoDeLeitura();
        if (!todas || !agora)
            return rs.Open(conn, sql);
        if (todas->RecordCount() > kMaisLinhas) {
            t->cadaUma = true;
            return rs.Open(conn, sql);
        }
        t->todas = todas;
        t->instantaneo = agora;
    }
    if (rs.OpenFiltrado(*t->todas, QStringLiteral("ITEM"), item, conn, sql))
        return true;
    t->cadaUma = true;
    t->todas.reset();
    return rs.Open(conn, sql);
}
