/*
 * Shows the rows of one or two SELECTs in grids and closes with the code of the row the user
 * picks. Gaining activation loads the lists through carrega, which hides the first column of the
 * SELECT and keeps it as each row's bookmark. Clicks, Enter and typed characters from either grid
 * go to shared handlers that receive the matching Lista. These set xCodigo from the current row's
 * bookmark and end the dialog as accepted. The texts sql and sql2, the column extras and
 * colPosiciona must be set before the load or key press that uses them.
 */
#include "controls/frmListagem.h"

#include "session/FBDataProvider.h"
#include "controls/CursorEspera.h"
#include "controls/RecordsetTableModel.h"
#include "controls/TeclaAdiante.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <utility>

namespace {

// Design sizes, in twips.
constexpr int Margem = 150;
constexpr int Topo = 60;
constexpr int LarguraLista = 11340;
constexpr int AlturaLista1 = 3840;
constexpr int AlturaLista2 = 1836;
constexpr int AlturaLegenda = 285;
constexpr int EspacoLista2 = 20;

constexpr qint32 CinzaClaro = 0xC0C0C0;

} // namespace

frmListagem::frmListagem(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , grdLista1(new axgrid(this))
    , lblLista2(new QLabel(QStringLiteral("Coleta de doações de plasmaférese, plaquetaférese e células-tronco"), this))
    , grdLista2(new axgrid(this))
    , tmrAtualiza(new QTimer(this))
{
    setObjectName(QStringLiteral("frmListagem"));
    setWindowTitle(QStringLiteral("Aguarde...Carregando dados!"));
    grdLista1->setObjectName(QStringLiteral("grdLista1"));
    lblLista2->setObjectName(QStringLiteral("lblLista2"));
    grdLista2->setObjectName(QStringLiteral("grdLista2"));
    tmrAtualiza->setObjectName(QStringLiteral("tmrAtualiza"));

    configuraGrade(grdLista1);
    configuraGrade(grdLista2);
    lblLista2->setAlignment(Qt::AlignCenter);
    lblLista2->setFrameShape(QFrame::Box);
    QFont legenda = lblLista2->font();
    legenda.setPointSizeF(9.75);
    lblLista2->setFont(legenda);
    lblLista2->hide();
    grdLista2->hide();
    mLista1.grade = grdLista1;
    mLista2.grade = grdLista2;

    // One minute between refreshes. The constructor sets the interval but does not start the
    // timer.
    tmrAtualiza->setInterval(60000);
    resize(twips(LarguraLista + 2 * Margem), twips(Topo + AlturaLista1 + AlturaLegenda + EspacoLista2
                                                      + AlturaLista2 + 2 * Topo));

    grdLista1->installEventFilter(this);
    grdLista2->installEventFilter(this);
    // The filter sits on each grid and on its picGrid widget, so a key press sent to either passes
    // Form_KeyDown first.
    grdLista1->picGrid()->installEventFilter(this);
    grdLista2->picGrid()->installEventFilter(this);

    connect(grdLista1, &axgrid::Click, this, &frmListagem::grdLista1_Click);
    connect(grdLista1, &axgrid::KeyDown, this, &frmListagem::grdLista1_KeyDown);
    connect(grdLista1, &axgrid::KeyPress, this, &frmListagem::grdLista1_KeyPress);
    connect(grdLista2, &axgrid::Click, this, &frmListagem::grdLista2_Click);
    connect(grdLista2, &axgrid::KeyDown, this, &frmListagem::grdLista2_KeyDown);
    connect(grdLista2, &axgrid::KeyPress, this, &frmListagem::grdLista2_KeyPress);
    connect(tmrAtualiza, &QTimer::timeout, this, &frmListagem::tmrAtualiza_Timer);
}

frmListagem::~frmListagem() = default;

void frmListagem::configuraGrade(axgrid *grade)
{
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setPointSizeF(8.25);
    grade->setFont(fonte);
    fonte.setBold(true);
    grade->setFontFixed(fonte);
    grade->setRowHeader(false);
    grade->setColHeader(true);
    grade->setGridSolid(true);
    grade->setGridLineColor(CinzaClaro);
    grade->setBackColorFixed(CinzaClaro);
    grade->setSelectionMode(1);
    grade->setAllowSelection(false);
    grade->setAllowUserResizing(false);
    grade->setAutoHeightRow(false);
}

int frmListagem::twips(int valor) const
{
    // A twip is 1/1440 inch: 150 twips at 96 dpi are 10 pixels. Integer division drops the
    // fraction, and the horizontal dpi serves heights too.
    return valor * logicalDpiX() / 1440;
}

// --- settings

void frmListagem::setListagem2(bool bValor)
{
    mListagem2 = bValor;
    lblLista2->setVisible(bValor);
    grdLista2->setVisible(bValor);
    posicionaListas();
}

void frmListagem::ColWidht(qint16 Col, qint16 NewValue)
{
    // The array has 101 entries so that a shown column's number, counted from 1, is its index.
    // Numbers outside 1 to 100 are ignored.
    if (Col >= 1 && Col <= 100)
        mLarguraExtra[size_t(Col)] = NewValue;
}

// --- loading

void frmListagem::Atualiza()
{
    carrega(mLista1, sql);
}

void frmListagem::Atualiza2()
{
    carrega(mLista2, sql2);
}

// Fills one grid from its SELECT. Answers false only when the read fails; an empty result is a
// success, so Form_Activate does not take it for a failure.
bool frmListagem::carrega(Lista &lista, const QString &sqlLista)
{
    CursorEspera espera;
    axgrid *grade = lista.grade;
    FBDataProvider dados;
    dados.setFBConexao(con());
    lista.rs = dados.rsOpen(sqlLista);
    if (!lista.rs) {
        // After a failed read the grid is left with no columns and disabled, so rows of an earlier
        // load cannot be picked.
        grade->AutoSetup(0, 0, false, true, QString());
        grade->setEnabled(false);
        return false;
    }
    const RecordsetPtr &rs = lista.rs;

    QStringList cabecalho;
    // Starts at 1 because field 0 is the code, not shown. A SELECT of four fields gives three
    // columns, and shown column c is field c.
    for (int c = 1; c < rs->FieldCount(); ++c)
        cabecalho << rs->Fields(c).Name();

    grade->setEnabled(true);
    grade->AutoSetup(0, qMax(0, rs->FieldCount() - 1), false, true, cabecalho.join(QLatin1Char('|')));
    grade->setAllowUserResizing(false);
    grade->setSelectionMode(1);
    for (int c = 1; c <= grade->Cols(); ++c) {
        grade->setColAllowEdit(c, false);
        if (c <= 100)
            grade->setColWidth(c, grade->ColWidth(c) + mLarguraExtra[size_t(c)]);
    }

    if (rs->RecordCount() == 0) {
        grade->setEnabled(false);
        return true;
    }
    grade->setRedraw(false);
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList linha;
        for (int c = 1; c < rs->FieldCount(); ++c)
            linha << RecordsetTableModel::texto(rs->value(c));
        grade->AddItem(linha.join(QLatin1Char('\t')));
        // The row just added is the last one, so rows() is its number. The bookmark is the only
        // link from a grid row back to its code.
        grade->setRowBookmark(grade->rows(), rs->value(0));
    }
    grade->setRedraw(true);
    return true;
}

void frmListagem::Form_Activate()
{
    // A failed read shows the helper's message; coming back from it must not
    // read (and fail) again, or the dialog would never get out of the loop.
    if (mFalhou) {
        mFalhou = false;
        return;
    }
    // While this is set, changeEvent ignores activation changes, so a message box raised by a
    // failing read cannot start a second load inside this one.
    mCarregando = true;
    bool ok = carrega(mLista1, sql);
    // The call stands before "&& ok" so that the second list is read even when the first one
    // failed.
    if (mListagem2)
        ok = carrega(mLista2, sql2) && ok;
    mCarregando = false;
    mFalhou = !ok;
}

void frmListagem::tmrAtualiza_Timer()
{
    Atualiza();
}

void frmListagem::changeEvent(QEvent *event)
{
    // The event also comes when the window loses activation; isActiveWindow lets only the gain of
    // it load the lists.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !mCarregando)
        Form_Activate();
    QDialog::changeEvent(event);
}

// --- placement

void frmListagem::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    posicionaListas();
}

void frmListagem::posicionaListas()
{
    // Works out the geometry from the current window size, so it runs on each resize and whenever
    // the second list is shown or hidden.
    const int esquerda = twips(Margem);
    int largura = twips(LarguraLista);
    // Wider than 700 twips, the lists follow the window, less a margin of 150 twips on each side.
    // At 96 dpi the initial 776 pixels leave 756, the design width of the list.
    if (width() > twips(700))
        largura = width() - twips(300);
    int altura1 = twips(AlturaLista1);
    // Only a single list grows with the window's height. With two, the first keeps its design
    // height, 256 pixels at 96 dpi, to leave room for the caption and the second list.
    if (height() > twips(1000) && !mListagem2)
        altura1 = height() - twips(150);
    grdLista1->setGeometry(esquerda, twips(Topo), largura, altura1);
    // QRect::bottom() is the last row inside the rectangle, so the caption starts one pixel below
    // it.
    const int legenda = grdLista1->geometry().bottom() + 1;
    lblLista2->setGeometry(esquerda, legenda, largura, twips(AlturaLegenda));
    grdLista2->setGeometry(esquerda, legenda + twips(AlturaLegenda) + twips(EspacoLista2), largura,
                           twips(AlturaLista2));
}

// --- picking

void frmListagem::clique(Lista &lista)
{
    // An empty grid leaves -1 here, yet the dialog still closes as accepted: callers must test
    // xCodigo, not the dialog's result.
    xCodigo = -1;
    if (lista.grade->rows() > 0)
        xCodigo = lista.grade->RowBookmark(lista.grade->Row()).toInt();
    done(QDialog::Accepted);
}

// Takes the current row and closes. With type-ahead on (colPosiciona above 0) a row counts only
// once a search has matched in this list; until then Enter answers -1 even though the grid has
// rows.
void frmListagem::enter(Lista &lista, int &KeyCode)
{
    KeyCode = 0;
    xCodigo = -1;
    // After a type-ahead find the user may still move with the arrows: the
    // row the user ends on is the one meant, and type-ahead keeps it current.
    if (colPosiciona <= 0 ? lista.grade->rows() > 0 : lista.achouBusca)
        xCodigo = lista.grade->RowBookmark(lista.grade->Row()).toInt();
    done(QDialog::Accepted);
}

// Adds the character to the search text and goes to the first row whose column colPosiciona
// contains it, matching case. Typing "M" and then "A" looks for "M", then for "MA", each time from
// row 1. Without a match the current row stays.
void frmListagem::digita(Lista &lista, int &KeyAscii)
{
    const int tecla = KeyAscii;
    KeyAscii = 0;
    // Enter and Escape arrive as characters too and must not become part of the search text.
    if (tecla == 13 || tecla == 27)
        return;
    mBusca += QChar(tecla);
    if (colPosiciona <= 0)
        return;
    axgrid *grade = lista.grade;
    for (int r = 1; r <= grade->rows(); ++r) {
        if (grade->TextMatrix(r, colPosiciona).contains(mBusca)) {
            grade->setRow(r);
            lista.achouBusca = true;
            return;
        }
    }
}

void frmListagem::grdLista1_Click()
{
    cliqueDoMouse(mLista1);
}

void frmListagem::grdLista2_Click()
{
    cliqueDoMouse(mLista2);
}

void frmListagem::cliqueDoMouse(Lista &lista)
{
    // The list closes under the mouse: the rest of a double click goes to no
    // window behind it (CliqueConsumido::vigiaDialogos).
    clique(lista);
}

void frmListagem::grdLista1_KeyDown(int &KeyCode, int &)
{
    // Key 13 is Enter; any other key is left unchanged for the grid.
    if (KeyCode == 13)
        enter(mLista1, KeyCode);
}

void frmListagem::grdLista2_KeyDown(int &KeyCode, int &)
{
    if (KeyCode == 13)
        enter(mLista2, KeyCode);
}

void frmListagem::grdLista1_KeyPress(int &KeyAscii)
{
    digita(mLista1, KeyAscii);
}

void frmListagem::grdLista2_KeyPress(int &KeyAscii)
{
    digita(mLista2, KeyAscii);
}

// --- keys of the window

bool frmListagem::Form_KeyDown(QKeyEvent *event)
{
    return FechaPorTecla(this, event);
}

void frmListagem::keyPressEvent(QKeyEvent *event)
{
    if (!Form_KeyDown(event))
        QDialog::keyPressEvent(event);
}

bool frmListagem::eventFilter(QObject *watched, QEvent *event)
{
    // Runs before the grid handles the key. A key Form_KeyDown takes stops here; the others go on
    // to the grid, where Enter picks and characters search.
    if (event->type() == QEvent::KeyPress && Form_KeyDown(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}
