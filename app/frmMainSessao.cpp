#include "app/frmMain.h"

#include "session/AtualizacaoBanco.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "app/MdiArea.h"
#include "session/RunState.h"
#include "app/frmLogin.h"
#include "sht/frmSHTWebJSON.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>

#include <memory>

// Change of user, change of mode and the state-system message log.

bool frmMain::fechaFilhos()
{
    // A hidden child (the message log loaded unseen) is not a window the user
    // works in and stays loaded.
    QList<QPointer<QMdiSubWindow>> abertas;
    for (QMdiSubWindow *sub : mdiArea->subWindowList()) {
        if (sub->isVisible())
            abertas << sub;
    }
    for (const QPointer<QMdiSubWindow> &sub : std::as_const(abertas)) {
        if (sub)
            sub->close();
    }
    for (const QPointer<QMdiSubWindow> &sub : std::as_const(abertas)) {
        // A child kept itself open (unsaved changes the user chose to keep).
        if (sub && sub->isVisible())
            return false;
    }
    return true;
}

void frmMain::TrocaUsuario()
{
    // What was typed in an open window and not saved goes with it: the user
    // says whether to go on, as the program's close asks before it ends.
    bool abertas = false;
    for (QMdiSubWindow *sub : mdiArea->subWindowList())
        abertas = abertas || sub->isVisible();
    if (abertas
        && Mensagens::show(this, QMessageBox::Question, windowTitle(),
                           QStringLiteral("As janelas abertas serão fechadas, e o que foi digitado nelas e não foi "
                                          "salvo será perdido. Deseja realmente trocar de usuário?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    if (!fechaFilhos())
        return;
    gUsuario = 0;
    bool ok = false;
    QString unidade;
    {
        frmLogin login(this);
        const QRect f = frameGeometry();
        const QRect l = login.frameGeometry();
        login.move(f.x() + (f.width() - l.width()) / 2, f.y() + (f.height() - l.height()) / 2);
        login.exec();
        ok = login.OK();
        unidade = login.unidadeEscolhida();
    }
    if (!ok) {
        mSemConfirmacao = true;
        close();
        return;
    }
    // The program keeps its name and version; only the unit may change.
    setWindowTitle(legendaInicial(unidade));
    Load();
}

bool frmMain::TrocaModo(const QString &modo)
{
    auto nova = std::make_unique<Conexao>();
    if (gConexao)
        nova->setParSist(gConexao->ParSist());
    if (!nova->Abrir(modo))
        return false;
    if (!AtualizacaoBanco::confere(*nova->Ativa())) {
        nova->Fechar();
        return false;
    }
    // Windows holding records of the other database must not write them here.
    if (!fechaFilhos()) {
        nova->Fechar();
        return false;
    }
    if (gConexao && gConexao->Aberta())
        gConexao->Fechar();
    delete gConexao;
    gConexao = nova.release();
    gModo = modo;
    mostraServidor(modo);
    marcaModo(modo);
    return true;
}

void frmMain::registraLogSHT(const QString &entrada)
{
    // The first entry loads the log hidden; the "Mensagens ativas" item shows it.
    frmSHTWebJSON *log = frmSHTWebJSON::instancia();
    if (!log) {
        log = new frmSHTWebJSON;
        QMdiSubWindow *sub = adicionaFilho(log);
        sub->hide();
    }
    log->Acrescenta(entrada);
}

void frmMain::MostraStatus(const QString &texto)
{
    if (QLabel *status = mPaineis.value(0))
        status->setText(texto);
}

void frmMain::mostraEsperaSHT(const QString &texto)
{
    QLabel *status = mPaineis.value(0);
    if (!status)
        return;
    if (texto.isEmpty()) {
        status->setText(mStatusAntesDaEspera);
        QApplication::restoreOverrideCursor();
    } else {
        mStatusAntesDaEspera = status->text();
        status->setText(texto);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The exchange blocks the event loop: laid out and painted now, or never.
    if (QLayout *arranjo = sbStatusBar->layout())
        arranjo->activate();
    sbStatusBar->repaint();
}

void frmMain::MensagensAtivas()
{
    // The item's check mark has already been turned over by the click.
    QAction *item = Item(QStringLiteral("mnuVieModMenAtivas"));
    frmSHTWebJSON *log = frmSHTWebJSON::instancia();
    if (!item->isChecked()) {
        if (log) {
            auto *sub = qobject_cast<QMdiSubWindow *>(log->parentWidget());
            if (sub)
                sub->showMinimized();
            else
                log->showMinimized();
        }
        return;
    }
    if (!log) {
        log = new frmSHTWebJSON;
        adicionaFilho(log);
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(log->parentWidget()))
        sub->hide();
}
