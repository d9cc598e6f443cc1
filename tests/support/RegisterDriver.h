#pragma once

#include "session/FrameServices.h"
#include "session/Mensagens.h"

#include <QList>
#include <QMdiArea>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class DbConnection;
class RegisterWindow;

namespace TestEnv {

/** A frame standing in for the main window while windows run alone: the
 *  printer is a PDF file, abreJanela opens the registered window of an item
 *  as a child of its own MDI area, rights are the test's business. */
class FrameDeTeste : public FrameServices
{
public:
    FrameDeTeste();
    ~FrameDeTeste() override;

    void PermissaoMenuBotoes(const QString &modulo) override { chaves << modulo; }
    QAction *Item(const QString &) const override { return nullptr; }
    QAction *Botao(const QString &) const override { return nullptr; }
    bool DefineImpressora(int, bool, int) override { return true; }
    QPrinter *impressora() override { return &printer; }
    bool BaixaArquivo(const QString &, const QString &, const QString &) override { return false; }
    bool DefineArquivo(const QString &, QString &, const QString &, bool) override { return false; }
    void Help(const QString &) override {}
    QWidget *abreJanela(const QString &nomeItem) override;

    /** Where the next print goes (a PDF file). */
    void imprimeEm(const QString &pdf);

    QStringList chaves;
    QPrinter printer{QPrinter::HighResolution};
    QMdiArea area;
};

/** One message box the program showed. */
struct Caixa
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

/** A logged-in run on fresh copies of the databases: gConexao open on the
 *  main database, user 1 (or another), the stand-in frame registered, the
 *  message boxes recorded and answered (Yes when offered, else OK). */
class SessaoDeTeste
{
public:
    SessaoDeTeste();
    ~SessaoDeTeste();

    QString dir() const { return mDir.path(); }
    /** The main database's open connection (gConexao's). */
    DbConnection &db() const;
    /** A second connection to the same database, as another workstation. */
    std::unique_ptr<DbConnection> outraEstacao() const;
    /** Runs a statement; fails the test on error. */
    bool executa(const QString &sql, const QVariantList &params = {}) const;
    QVariant valor(const QString &sql, const QVariantList &params = {}) const;

    QList<Caixa> caixas;
    QMessageBox::StandardButton resposta = QMessageBox::Yes;
    FrameDeTeste frame;

private:
    QTemporaryDir mDir;
};

/** Runs the window's Abrir, typing key into the search dialog (field: the
 *  field chooser's index) and choosing the first row found; answers whether
 *  a row was chosen. An empty key cancels the dialog. */
bool pesquisa(RegisterWindow &janela, const QString &chave, int campo = 0);

/** Prints the window's listing into a PDF file and answers its text as
 *  pdftotext reads it (empty when nothing was printed). */
QString imprimeTexto(RegisterWindow &janela, FrameDeTeste &frame, const QString &pdf);

/** Previews the window's listing, closing the viewer at once; answers the
 *  viewer's caption (empty when no viewer opened). */
QString visualiza(RegisterWindow &janela);

} // namespace TestEnv
