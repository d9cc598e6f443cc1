/*
 * Lets a window wait for a read that runs elsewhere, yet handles the result as if the call were
 * synchronous. The read's finished signal fills the caller's rows and error text and ends the
 * local event loop, and its outcome picks the return value. Since that loop lets the user start
 * other actions, a busy flag refuses a second read on the same object. The connection, rows and
 * error text passed in must outlive the call.
 */
#include "controls/ConsultaEmEspera.h"

#include "platform/db/AsyncQuery.h"
#include "platform/db/Recordset.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QScopedValueRollback>

const QString ConsultaEmEspera::NomeProgresso = QStringLiteral("prgConsulta");

ConsultaEmEspera::ConsultaEmEspera(QWidget *janela)
    : QObject(janela), mJanela(janela), mConsulta(new AsyncQuery(this))
{
}

ConsultaEmEspera::~ConsultaEmEspera() = default;

void ConsultaEmEspera::cancela()
{
    if (mOcupada)
        mConsulta->cancel();
}

ConsultaEmEspera::Fim ConsultaEmEspera::executa(DbConnection &origem, const QString &sql,
                                                const QVariantList &valores, RecordsetPtr *linhas, QString *erro)
{
    linhas->reset();
    erro->clear();
    if (mOcupada) {
        *erro = QStringLiteral("Uma pesquisa já está em andamento.");
        return Falhou;
    }
    const auto aqui = [&] {
        *linhas = origem.openRecordset(sql, valores);
        if (!*linhas)
            *erro = origem.lastError();
        return *linhas ? Pronta : Falhou;
    };
    if (!origem.isOpen() || origem.inTransaction())
        return aqui();

    // Cleared on every return, but only after ExecuteComplete is emitted: a slot called directly
    // by that signal still finds the object busy.
    QScopedValueRollback<bool> ocupada(mOcupada, true);
    QEventLoop laco;
    // Needed beside laco.quit(), which has no effect on a loop not yet running: a result that
    // comes before exec() would otherwise be waited for forever.
    bool terminou = false;
    AsyncQuery::Outcome fim = AsyncQuery::Failed;
    const QMetaObject::Connection chegada = connect(
        mConsulta, &AsyncQuery::finished, &laco,
        [&](bool, const RecordsetPtr &rows, const QString &error, AsyncQuery::Outcome outcome) {
            terminou = true;
            fim = outcome;
            *linhas = rows;
            *erro = error;
            laco.quit();
        });
    mConsulta->start(origem.params(), sql, valores);
    // A quick read is waited for as a read on this thread would be: nothing
    // else runs meanwhile and no box flickers.
    if (!mConsulta->wait(AtrasoMs)) {
        // Over the first window the user can see: a search run before its
        // dialog shows has only its caller's.
        QWidget *dono = mJanela;
        while (dono && !dono->isVisible())
            dono = dono->parentWidget();
        QProgressDialog progresso(QStringLiteral("Pesquisando, aguarde..."), QStringLiteral("Cancelar"), 0, 0,
                                  dono ? dono : mJanela);
        progresso.setObjectName(NomeProgresso);
        progresso.setWindowTitle(mJanela->windowTitle());
        progresso.setWindowModality(Qt::ApplicationModal);
        progresso.setAutoClose(false);
        progresso.setMinimumDuration(0);
        // Cancelling does not end the wait by itself; the loop goes on until finished arrives with
        // its outcome.
        connect(&progresso, &QProgressDialog::canceled, mConsulta, &AsyncQuery::cancel);
        progresso.show();
        // The wait cursor would hide that Cancelar can be pressed.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        while (!terminou)
            laco.exec();
        QApplication::restoreOverrideCursor();
    }
    // mConsulta serves later reads too, while the lambda writes into this call's locals, so the
    // link must not outlast the call.
    disconnect(chegada);

    switch (fim) {
    case AsyncQuery::Done:
        // The statement ran through mConsulta, so origem's signal is raised here on its behalf.
        emit origem.ExecuteComplete(true, sql);
        return Pronta;
    case AsyncQuery::Cancelled:
        emit origem.ExecuteComplete(false, sql);
        // A cancelled read leaves neither rows nor error text, so the caller tells it from a
        // failure by the return value.
        linhas->reset();
        erro->clear();
        return Cancelada;
    case AsyncQuery::NotConnected:
        *erro = QStringLiteral("Não foi possível alcançar o banco de dados.\n") + *erro;
        break;
    case AsyncQuery::Failed:
        break;
    }
    emit origem.ExecuteComplete(false, sql);
    return Falhou;
}
