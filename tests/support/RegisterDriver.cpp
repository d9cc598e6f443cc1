/*
 * Drives register windows without the main window: a session opens fresh copies of the databases
 * and sets the login globals, and its frame makes windows through the WindowRegistry and prints to
 * PDF. Dialogs block their caller, so pesquisa and visualiza set up a Piloto step before the call
 * that opens one. Message boxes go through a hook that records and answers them. cicloDeVida joins
 * these pieces, checking each stage both on the window and by a query. The frame, the connection,
 * the rights and the hook are process-wide, so one session is meant to live at a time.
 */
#include "tests/support/RegisterDriver.h"

#include "app/WindowRegistry.h"
#include "controls/frmRelatorio.h"
#include "controls/frmSearch.h"
#include "controls/DocumentWindow.h"
#include "platform/db/DbConnection.h"
#include "registers/RegisterWindow.h"
#include "session/Conexao.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/Piloto.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace TestEnv {

FrameDeTeste::FrameDeTeste()
{
    FrameServices::setInstance(this);
    area.resize(1000, 700);
}

FrameDeTeste::~FrameDeTeste()
{
    // Cleared only while this frame is still the registered one: a frame made later may have taken
    // its place and must stay.
    if (FrameServices::instance() == this)
        FrameServices::setInstance(nullptr);
}

QWidget *FrameDeTeste::abreJanela(const QString &nomeItem)
{
    const WindowRegistry::Entry *entrada = WindowRegistry::find(nomeItem);
    if (!entrada || !entrada->factory)
        return nullptr;
    QWidget *janela = entrada->factory(nomeItem);
    if (!janela)
        return nullptr;
    // A key the factory already set wins; the item's name only fills an empty one.
    if (auto *doc = dynamic_cast<DocumentWindow *>(janela); doc && doc->chavePermissao().isEmpty())
        doc->setChavePermissao(nomeItem);
    QMdiSubWindow *sub = area.addSubWindow(janela);
    // Closing the child deletes it and the window inside, so a caller that keeps the returned
    // pointer past a close needs a QPointer.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // As the frame does: a child made active again re-applies what it needs.
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [sub](Qt::WindowStates antes, Qt::WindowStates depois) {
        // Only the change from inactive to active counts; a resize or a maximize of a child
        // already active must not call aoAtivar again.
        if (!(antes & Qt::WindowActive) && (depois & Qt::WindowActive))
            if (auto *doc = dynamic_cast<DocumentWindow *>(sub->widget()))
                doc->aoAtivar();
    });
    area.show();
    janela->show();
    return janela;
}

FrameComItens::FrameComItens(const QStringList &nomes)
{
    // The area owns the actions and acoes only points at them, so they go with the frame.
    for (const QString &nome : nomes)
        acoes.insert(nome, new QAction(nome, &area));
}

void direitos(const QString &modulo, const QString &chave, const QString &letras)
{
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(modulo, letras.contains(QLatin1Char('I')), letras.contains(QLatin1Char('E')),
                    letras.contains(QLatin1Char('C')), letras.contains(QLatin1Char('P')),
                    letras.contains(QLatin1Char('A')), chave);
}

void FrameDeTeste::imprimeEm(const QString &pdf)
{
    // A file left by an earlier print would pass for the new one: imprimeTexto takes the file's
    // existence as the sign that something was printed.
    QFile::remove(pdf);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
}

SessaoDeTeste::SessaoDeTeste()
{
    // The copies and the INI must be in place before Abrir, which is pointed at them through
    // setPathConf and setArqConf.
    copyAllDatabases(mDir.path());
    writeIni(mDir.path(), mDir.path());
    gConexao = new Conexao;
    gConexao->parSist().setPathConf(mDir.path());
    gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
    if (!gConexao->Abrir(QStringLiteral("Prod")))
        qFatal("cannot open the test database in %s", qPrintable(mDir.path()));
    gModo = QStringLiteral("Prod");
    gUsuario = 1;
    gUsuarioNome = QStringLiteral("Administrador");
    gUnidade = 1;
    capturaCaixas();
}

void SessaoDeTeste::capturaCaixas()
{
    Mensagens::setHook([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                              QMessageBox::StandardButtons botoes) {
        caixas.append({icon, title, text});
        // A queued answer the box does not offer stays first in line. With respostas {No} and
        // resposta Yes, an OK-only box gets OK, the next Yes/No box gets No, and the one after it
        // Yes.
        if (!respostas.isEmpty() && (botoes & respostas.first()))
            return respostas.takeFirst();
        if (botoes & resposta)
            return resposta;
        // Without an OK button the whole set is returned, which for a box of one button is that
        // button.
        return botoes & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::StandardButton(int(botoes));
    });
}

SessaoDeTeste::~SessaoDeTeste()
{
    // The hook holds this and must not outlive it. Both connections are closed here, in the body,
    // because the members go afterwards and mDir then removes the folder with the database files.
    mDono.close();
    Mensagens::setHook({});
    delete gConexao;
    gConexao = nullptr;
}

DbConnection &SessaoDeTeste::db() const
{
    return *gConexao->Ativa();
}

// The caller owns the connection. A failed open ends the whole test program through qFatal, so the
// result is never null.
std::unique_ptr<DbConnection> SessaoDeTeste::outraEstacao() const
{
    auto outra = std::make_unique<DbConnection>();
    if (!outra->open(embedded(mDir.path() + QStringLiteral("/Zelbo.fdb"))))
        qFatal("second connection: %s", qPrintable(outra->lastError()));
    return outra;
}

QStringList SessaoDeTeste::textos() const
{
    QStringList t;
    for (const Caixa &c : caixas)
        t << c.text;
    return t;
}

bool SessaoDeTeste::executa(const QString &sql, const QVariantList &params) const
{
    QString erro;
    if (mDono.executaNaConexao(db(), sql, params, &erro))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(erro));
    return false;
}

QVariant SessaoDeTeste::valor(const QString &sql, const QVariantList &params) const
{
    bool ok = false;
    const QVariant v = db().scalar(sql, params, &ok);
    // An error only warns, and the caller still gets v; a check such as toInt() cannot tell the
    // failure from a real value.
    if (!ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(db().lastError()));
    return v;
}

// Abrir returns only when its dialog closes, so the step is ready before the call and every path
// through it that finds a frmSearch closes that dialog. A QVERIFY2 failing inside the step leaves
// the step, not this function.
bool pesquisa(RegisterWindow &janela, const QString &chave, int campo)
{
    bool escolheu = false;
    Piloto piloto({[&](QWidget *modal) {
        auto *dlg = qobject_cast<frmSearch *>(modal);
        QVERIFY2(dlg, modal->metaObject()->className());
        if (chave.isEmpty()) {
            dlg->cmdCancelar->click();
            return;
        }
        dlg->txtChave->setText(chave);
        dlg->cboCampo->setCurrentIndex(campo);
        dlg->cmdPesquisar->click();
        QTableView *grade = dlg->grdResultado;
        // The search may itself have closed the dialog or found nothing; the click needs a visible
        // grid with at least one row.
        if (dlg->isVisible() && grade->model() && grade->model()->rowCount() > 0) {
            const QPoint ponto = grade->visualRect(grade->model()->index(0, 1)).center();
            QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
            // Counts as chosen only if the click accepted the dialog. If it is still open it is
            // cancelled below, or Abrir would not return.
            escolheu = dlg->result() == QDialog::Accepted;
        }
        if (dlg->isVisible())
            dlg->cmdCancelar->click();
    }});
    janela.Abrir();
    return escolheu;
}

RegisterWindow *abreRegistro(FrameDeTeste &frame, const QString &item)
{
    // Null also when the item opens a window of another kind; that window then stays open in the
    // frame.
    return dynamic_cast<RegisterWindow *>(frame.abreJanela(item));
}

// The QVERIFY and QCOMPARE macros return from this function only, so a caller with more steps has
// to check for a failure itself. The boxes must be empty on entry, and s must answer Yes to the
// deletion's question.
void cicloDeVida(SessaoDeTeste &s, const CicloDeRegistro &r)
{
    // A QPointer, since the frame deletes the window when it closes.
    QPointer<RegisterWindow> w = abreRegistro(s.frame, r.item);
    QVERIFY(w);
    // Text rules apply when the focus leaves a box: the window is the active one.
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    QCOMPARE(w->codigoAtual(), -1);
    const QString legenda = w->windowTitle();
    // Table and column go into the text and the name is bound. It is always compared as r.gravado
    // gives it, because the stored form may differ from the typed mixed case.
    const QString contagem = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(r.tabela, r.coluna);

    // New, then saved: a fresh empty record stays on screen.
    const QString primeiro = QStringLiteral("zulu CICLO primeiro");
    r.preenche(*w, primeiro);
    w->Salvar();
    // value(0) gives an empty Caixa when there is none, so building the message cannot run off the
    // list.
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(s.valor(contagem, {r.gravado(primeiro)}).toInt(), 1);
    const int codigo =
        s.valor(QStringLiteral("SELECT CODIGO FROM %1 WHERE %2=?").arg(r.tabela, r.coluna), {r.gravado(primeiro)})
            .toInt();

    // Searched and opened.
    const QString chave = r.chave ? r.chave(primeiro) : QStringLiteral("ZULU CICLO");
    QVERIFY(pesquisa(*w, chave, r.campoPesquisa));
    QCOMPARE(w->codigoAtual(), codigo);
    QCOMPARE(w->ultimaChave(), chave);
    QVERIFY(w->isVisible());

    // Changed and saved: the same record stays on screen.
    const QString segundo = QStringLiteral("zulu CICLO segundo");
    r.preenche(*w, segundo);
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    QCOMPARE(w->codigoAtual(), codigo);
    // One row under the new name and none under the old show that the record was updated, not
    // added a second time.
    QCOMPARE(s.valor(contagem, {r.gravado(segundo)}).toInt(), 1);
    QCOMPARE(s.valor(contagem, {r.gravado(primeiro)}).toInt(), 0);

    // A window offers print and preview exactly when it has a listing.
    QCOMPARE(w->oferece(DocCommand::Imprimir), r.imprime);
    // Printed: the listing holds the record under its title.
    if (r.imprime) {
        const QString titulo = r.titulo;
        QVERIFY2(!titulo.isEmpty(), "the listing's title is not given");
        const QString texto = imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/ciclo.pdf"));
        QVERIFY2(texto.contains(titulo), qPrintable(texto));
        QVERIFY2(texto.contains(r.gravado(segundo)), qPrintable(texto));
        QCOMPARE(visualiza(*w), titulo);
    } else {
        // Asked to print or preview, it puts nothing out.
        QCOMPARE(imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/ciclo.pdf")), QString());
        QCOMPARE(visualiza(*w), QString());
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    }

    // Deleted after the question.
    w->Excluir();
    // No box came up before this point, so the only one recorded is the question.
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Deseja realmente excluir a informação?"));
    QCOMPARE(s.caixas.at(0).title, legenda);
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(s.valor(contagem, {r.gravado(segundo)}).toInt(), 0);
    w->close();
}

QString imprimeTexto(RegisterWindow &janela, FrameDeTeste &frame, const QString &pdf)
{
    frame.imprimeEm(pdf);
    janela.Imprimir(true);
    if (!QFile::exists(pdf))
        return {};
    QString texto;
    // The "-" sends pdftotext's output to stdout, which run collects in texto.
    run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &texto);
    return texto;
}

QString visualiza(RegisterWindow &janela)
{
    QString titulo;
    // The viewer is modal: rejecting it lets Imprimir(false) return. If none opens the step does
    // not run and titulo stays empty.
    Piloto piloto({[&](QWidget *modal) {
        auto *viewer = qobject_cast<frmRelatorio *>(modal);
        QVERIFY2(viewer, modal->metaObject()->className());
        titulo = viewer->windowTitle();
        viewer->reject();
    }});
    janela.Imprimir(false);
    return titulo;
}

} // namespace TestEnv
