#pragma once

#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "tests/support/TestEnv.h"

#include <QHash>
#include <QList>
#include <QMdiArea>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>

#include <functional>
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

/** The stand-in frame with menu items and toolbar buttons of those names,
 *  so that a test reads what a window enables. */
class FrameComItens : public FrameDeTeste
{
public:
    explicit FrameComItens(const QStringList &nomes);

    QAction *Item(const QString &nome) const override { return acoes.value(nome); }
    QAction *Botao(const QString &nome) const override { return acoes.value(nome); }

    QHash<QString, QAction *> acoes;
};

/** The user holds only letras (of "IECPA") on the module of that key. */
void direitos(const QString &modulo, const QString &chave, const QString &letras);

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
    /** Records and answers the message boxes again (the constructor does;
     *  a test that let a real box show calls it after). */
    void capturaCaixas();
    /** Runs a fixture's statement on the program's connection, or as the
     *  databases' owner where only the owner may (Dono::executaNaConexao);
     *  false, with a warning, on error. */
    bool executa(const QString &sql, const QVariantList &params = {}) const;
    QVariant valor(const QString &sql, const QVariantList &params = {}) const;
    /** The texts of the boxes recorded, in order. */
    QStringList textos() const;

    QList<Caixa> caixas;
    QMessageBox::StandardButton resposta = QMessageBox::Yes;
    /** Answers taken in turn, each by the first box that offers it, before resposta. */
    QList<QMessageBox::StandardButton> respostas;
    FrameDeTeste frame;

private:
    QTemporaryDir mDir;
    mutable Dono mDono;
};

/** The register window the frame opens for the menu item (null when the
 *  item opens none). */
RegisterWindow *abreRegistro(FrameDeTeste &frame, const QString &item);

/** One register driven through its life cycle by cicloDeVida. */
struct CicloDeRegistro
{
    QString item;     ///< the menu item that opens the window
    QString tabela;
    QString coluna;   ///< the column the typed name is stored in
    std::function<void(RegisterWindow &, const QString &)> preenche; ///< types a record under that name
    std::function<QString(const QString &)> gravado;                 ///< the stored form of a typed name
    std::function<QString(const QString &)> chave{};  ///< the search key of a typed name; none: "ZULU CICLO"
    QString titulo{};         ///< the listing's title (the register's plural: "Lista de Agências")
    int campoPesquisa = 0;    ///< the search chooser's entry for the key
    bool imprime = true;      ///< false: the window offers no listing
};

/** The register's life cycle as a user drives it through s's frame: a new
 *  record saved (a fresh empty one stays on screen), searched and opened,
 *  changed and saved again (the same record stays), its listing printed and
 *  previewed under its title, and deleted after the question. Fails the
 *  running test at the first difference. */
void cicloDeVida(SessaoDeTeste &s, const CicloDeRegistro &r);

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
