#include "controls/ConsultaEmEspera.h"

#include "platform/db/AsyncQuery.h"
#include "platform/db/Recordset.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QTimer>

#include <memory>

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

    QScopedValueRollback<bool> ocupada(mOcupada, true);
    QEventLoop laco;
    bool terminou = false;
    bool mostra = false;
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
    QTimer atraso;
    atraso.setSingleShot(true);
    connect(&atraso, &QTimer::timeout, &laco, [&] {
        mostra = true;
        laco.quit();
    });
    mConsulta->start(origem.params(), sql, valores);
    atraso.start(AtrasoMs);

    std::unique_ptr<QProgressDialog> progresso;
    bool seta = false;
    while (!terminou) {
        if (mostra && !progresso) {
            // Over the first window the user can see: a search run before
            // its dialog shows has only its caller's.
            QWidget *dono = mJanela;
            while (dono && !dono->isVisible())
                dono = dono->parentWidget();
            progresso = std::make_unique<QProgressDialog>(QStringLiteral("Pesquisando, aguarde..."),
                                                          QStringLiteral("Cancelar"), 0, 0, dono ? dono : mJanela);
            progresso->setObjectName(NomeProgresso);
            progresso->setWindowTitle(mJanela->windowTitle());
            progresso->setWindowModality(Qt::ApplicationModal);
            progresso->setAutoClose(false);
            progresso->setMinimumDuration(0);
            connect(progresso.get(), &QProgressDialog::canceled, mConsulta, &AsyncQuery::cancel);
            progresso->show();
            // The wait cursor would hide that Cancelar can be pressed.
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            seta = true;
        }
        // Until the box shows, keys and clicks wait: nothing else may start
        // while this read is under way.
        laco.exec(mostra ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    disconnect(chegada);
    if (seta)
        QApplication::restoreOverrideCursor();

    switch (fim) {
    case AsyncQuery::Done:
        emit origem.ExecuteComplete(true, sql);
        return Pronta;
    case AsyncQuery::Cancelled:
        emit origem.ExecuteComplete(false, sql);
        linhas->reset();
        erro->clear();
        return Cancelada;
    case AsyncQuery::NotConnected:
        return aqui();
    case AsyncQuery::Failed:
        break;
    }
    emit origem.ExecuteComplete(false, sql);
    return Falhou;
}
