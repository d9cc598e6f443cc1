/*
 * Keeps a grid of bags in step with its row bookmarks, whose sign tells saved from unsaved, the
 * per-row vectors and the labels shown for entered codes. A typed label goes from
 * grade_AfterEdit() to entrada(), which looks it up, refuses duplicates, lets the window's rules
 * judge and fill the row, and adds the next entry row. Delete goes from grade_KeyDown() through
 * removeAtual() and remove() to the grid, where grade_BeforeDeleteRow() deletes the record or
 * cancels. A load calls inicia(), adicionaSalva() per saved row, then terminaCarga(): the row
 * loops leave out the last row as the entry row.
 */
#include "transfusion/GradeBolsas.h"

#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "controls/axgridKeys.h"
#include "release/clsBolsa.h"
#include "session/Mensagens.h"

#include <QMetaObject>
#include <QWidget>

// Without a parent the grid itself becomes the owner, so this object goes when the grid does.
GradeBolsas::GradeBolsas(axgrid *grade, QWidget *janela, Regras regras, QObject *parent)
    : QObject(parent ? parent : grade)
    , mGrade(grade)
    , mJanela(janela)
    , mRegras(std::move(regras))
{
    mFracionada.resize(1);
    mFiltro.resize(1);
    mVolume.resize(1);
    connect(mGrade, &axgrid::AfterAddRow, this, &GradeBolsas::grade_AfterAddRow);
    connect(mGrade, &axgrid::AfterEdit, this, &GradeBolsas::grade_AfterEdit);
    connect(mGrade, &axgrid::BeforeEdit, this, &GradeBolsas::grade_BeforeEdit);
    connect(mGrade, &axgrid::BeforeDeleteRow, this, &GradeBolsas::grade_BeforeDeleteRow);
    connect(mGrade, &axgrid::KeyDown, this, &GradeBolsas::grade_KeyDown);
    connect(mGrade, &axgrid::GotFocus, this, &GradeBolsas::grade_GotFocus);
    connect(mGrade, &axgrid::LostFocus, this, &GradeBolsas::grade_LostFocus);
}

// --- loading

void GradeBolsas::inicia()
{
    // The loop needs the old row count, so it runs before Clear().
    for (int r = 1; r <= mGrade->rows(); ++r)
        mGrade->setRowBookmark(r, 0);
    mGrade->Clear();
    // The entry row is added by this object, never by the grid on its own:
    // an edit opened on the empty last row must not leave a second one.
    mGrade->setAutoNewRow(false);
    mFracionada = QVector<qint16>(1, 0);
    mFiltro = QVector<qint16>(1, 0);
    mVolume = QVector<double>(1, 0);
    mEtiquetas.clear();
}

void GradeBolsas::setVolume(int linha, double ml)
{
    if (linha < 1)
        return;
    // Grows on demand, filling with zeros: setting row 5 on the one-element vector makes six
    // elements, and volume() gives 0 for rows 1 to 4.
    if (mVolume.size() <= linha)
        mVolume.resize(linha + 1);
    mVolume[linha] = ml;
}

void GradeBolsas::colunas(axgrid *g, const QString &titulos, std::initializer_list<int> larguras,
                          const std::function<bool(int)> &editavel, std::initializer_list<int> inteiras)
{
    g->AutoSetup(0, int(larguras.size()), true, true, titulos);
    int c = 0;
    for (const int largura : larguras) {
        g->setColWidth(++c, largura);
        if (editavel)
            g->setColAllowEdit(c, editavel(c));
    }
    // The bag's label (or the pool's number) is checked against the bag in
    // the user's hand: it always shows whole.
    if (g->Cols() >= 1)
        g->setColInteira(1, true);
    for (const int c : inteiras)
        if (c >= 1 && c <= g->Cols())
            g->setColInteira(c, true);
}

int GradeBolsas::adicionaSalva(const QString &textos, int marca)
{
    mGrade->AddItem(textos);
    // Has to follow AddItem(), since grade_AfterAddRow() writes 0 into a new row's bookmark.
    mGrade->setRowBookmark(mGrade->rows(), marca);
    return mGrade->rows();
}

void GradeBolsas::terminaCarga()
{
    mGrade->AddItem(QString());
    mGrade->setRowBookmark(mGrade->rows(), 0);
    mGrade->setRow(1);
    mGrade->setCol(1);
}

int GradeBolsas::marca(int linha) const
{
    // A bookmark that was not set converts to 0 and so reads as an entry row.
    return mGrade->RowBookmark(linha).toInt();
}

QList<int> GradeBolsas::novas() const
{
    QList<int> linhas;
    // Stops before the entry row. Bookmarks 12, -7 and 0 give row 2 here and row 1 in salvas().
    for (int r = 1; r < mGrade->rows(); ++r)
        if (marca(r) < 0)
            linhas << r;
    return linhas;
}

QList<int> GradeBolsas::salvas() const
{
    QList<int> linhas;
    for (int r = 1; r < mGrade->rows(); ++r)
        if (marca(r) > 0)
            linhas << r;
    return linhas;
}

// --- messages and focus

int GradeBolsas::aviso(const QString &texto, int botoes)
{
    // No is the default button, so a hasty Enter does not confirm a removal.
    if (botoes)
        return Mensagens::show(mJanela, QMessageBox::Question, mRegras.titulo, texto,
                               QMessageBox::StandardButtons(botoes), QMessageBox::No);
    return Mensagens::show(mJanela, QMessageBox::Information, mRegras.titulo, texto);
}

bool GradeBolsas::minimizada() const
{
    return mJanela && mJanela->window()->isMinimized();
}

void GradeBolsas::abreEntrada()
{
    // The grid is still inside the edit that raised the event: the next edit
    // can only open after it.
    QPointer<axgrid> grade = mGrade;
    QMetaObject::invokeMethod(
        this,
        [grade] {
            // Tested when the queued call runs, not when it is posted: by then the grid may be
            // gone, another edit open or the current row changed.
            if (grade && !grade->Editing() && grade->Row() >= 1)
                grade->EditCell(grade->Row(), 1);
        },
        Qt::QueuedConnection);
}

// --- grid events

void GradeBolsas::grade_AfterAddRow(int &Row)
{
    mGrade->setRowBookmark(Row, 0);
    if (mFracionada.size() < Row + 1) {
        mFracionada.resize(Row + 1);
        mFiltro.resize(Row + 1);
    }
}

void GradeBolsas::grade_AfterEdit(int &Row, int &Col, QString &NewValue)
{
    if (Col != 1 || !mRegras.aceita)
        return;
    entrada(Row, NewValue);
}

bool GradeBolsas::entrada(int linha, const QString &texto)
{
    if (texto.trimmed().isEmpty() || linha < 1 || linha > mGrade->rows())
        return false;
    const int anterior = marca(linha);
    // A text that is not taken never stays shown: beside the bag the row
    // still holds (and that the save would store) it gives way to that bag's
    // label, in the entry row to nothing, so that it is not judged again at
    // every change of focus.
    const auto restaura = [&] {
        if (anterior <= 0)
            mGrade->setTextMatrix(linha, 1, anterior < 0 ? mEtiquetas.value(codigo(anterior)) : QString());
    };
    const int cod = PesquisaBolsa(mRegras.prompt, false, texto).toInt();
    if (cod < 1) {
        restaura();
        return false;
    }

    QString recusa;
    if (mRegras.fracionada && mFracionada.size() <= linha)
        mFracionada.resize(linha + 1);
    for (int r = 1; r < mGrade->rows(); ++r) {
        // Codes are compared without their sign, so bag 12 is found both as saved 12 and as
        // unsaved -12. Typing a bag again in its own row is no duplicate.
        if (r == linha || codigo(marca(r)) != cod)
            continue;
        if (mRegras.fracionada && r < mFracionada.size() && mFracionada.at(r) > 0) {
            // Another portion of a fractionated bag.
            mFracionada[linha] = 1;
            // The search goes on, because a further row of the same bag that is not fractionated
            // still refuses it.
            continue;
        }
        recusa = mGrade->TextMatrix(r, 2) + QStringLiteral(" [") + texto + mRegras.fimDuplicada;
        break;
    }

    bool aceita = false;
    if (!recusa.isEmpty()) {
        restaura();
        aviso(recusa);
    } else {
        clsBolsa bolsa;
        if (mRegras.aceita(bolsa, QString::number(cod))) {
            mGrade->setTextMatrix(linha, 1, bolsa.EtiquetaBolsa());
            if (mRegras.preenche)
                mRegras.preenche(linha, bolsa);
            // Read back from the cell, as preenche may have replaced the label; a later refusal in
            // this row then restores what was really shown.
            mEtiquetas.insert(cod, mGrade->TextMatrix(linha, 1));
            mGrade->setRowBookmark(linha, -cod);
            // Only a bag typed into the entry row uses it up; replacing an unsaved bag higher up
            // adds nothing. Either way row linha + 1 exists for setRow().
            if (linha == mGrade->rows())
                mGrade->AddItem(QString());
            mGrade->Refresh();
            mGrade->setRow(linha + 1);
            aceita = true;
            emit bolsaAceita(linha, cod);
        } else {
            restaura();
            aviso(bolsa.msgErro());
        }
    }
    if (mRegras.focoMinimizada || !minimizada()) {
        mGrade->SetFocus();
        mGrade->setCol(1);
        abreEntrada();
    } else {
        mGrade->setCol(1);
    }
    return aceita;
}

void GradeBolsas::grade_BeforeEdit(int &Row, int &Col, bool &Cancel)
{
    if (!mRegras.protegeSalvas || marca(Row) <= 0)
        return;
    Cancel = true;
    // Copied before the message box, because Row and Col are references into the grid's event and
    // the cell is selected again afterwards.
    const int linha = Row;
    const int coluna = Col;
    aviso(QStringLiteral("Não é possível alterar os dados dessa bolsa!\n"
                         "Você deve removê-la pressionando DELETE e inserir a bolsa desejada!"));
    mGrade->SetFocus();
    mGrade->setRow(linha);
    mGrade->setCol(coluna);
}

void GradeBolsas::grade_KeyDown(int &KeyCode, int &Shift)
{
    Q_UNUSED(Shift);
    if (KeyCode != axgridKeys::vbKeyDelete)
        return;
    // A zeroed key code tells the grid that the key has been dealt with.
    KeyCode = 0;
    removeAtual();
}

void GradeBolsas::removeAtual()
{
    axgrid *g = mGrade;
    if (g->Row() >= g->rows()) {
        aviso(QStringLiteral("A última linha da tabela não pode ser eliminada!"));
        g->SetFocus();
        if (!mRegras.mantemCelula) {
            g->setRow(g->rows());
            g->setCol(1);
        }
        return;
    }
    const int linha = g->Row();
    const int coluna = g->Col();
    g->setCol(2);
    const QString pergunta = mRegras.pergunta
                                 ? mRegras.pergunta(linha)
                                 : QStringLiteral("Deseja realmente excluir a bolsa: \nEtiqueta bolsa: ")
                                       + g->TextMatrix(linha, 1) + QStringLiteral("\n Componente: ")
                                       + g->TextMatrix(linha, 2) + QLatin1Char('!');
    if (aviso(pergunta, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        g->setCol(coluna);
        return;
    }
    // Read before remove(), which shifts the bookmarks.
    const int salva = marca(linha);
    if (remove(linha) && salva > 0) {
        // The deletion took every saved portion of the bag in this document:
        // the grid shows none of them any more.
        mSemBanco = true;
        // Runs bottom up because a removal moves the lower rows up: with matches in rows 2 and 3,
        // removing row 2 first would bring the other to row 2 while r goes on to 3. An unsaved row
        // has a negative bookmark and does not match.
        for (int r = g->rows() - 1; r >= 1; --r)
            if (marca(r) == salva)
                remove(r);
        mSemBanco = false;
    }
    g->SetFocus();
    if (!mRegras.mantemCelula) {
        g->setRow(1);
        g->setCol(1);
    }
}

bool GradeBolsas::remove(int linha)
{
    QList<QVariant> marcas;
    // Starts at row 0 so that list index and row number agree. Removing row 1 from bookmarks 12,
    // -7, 0 then writes marcas[2] = -7 to row 1 and marcas[3] = 0 to row 2.
    for (int r = 0; r <= mGrade->rows(); ++r)
        marcas << mGrade->RowBookmark(r);
    const int antes = mGrade->rows();
    mGrade->RemoveItem(linha);
    // An unchanged row count means the removal was cancelled, so the bookmarks must stay as they
    // are.
    if (mGrade->rows() >= antes)
        return false;
    // The grid moves the cells up but not the bookmarks.
    for (int r = linha; r <= mGrade->rows(); ++r)
        mGrade->setRowBookmark(r, r + 1 < marcas.size() ? marcas.at(r + 1) : QVariant(0));
    mGrade->setRowBookmark(mGrade->rows(), 0);
    return true;
}

void GradeBolsas::grade_BeforeDeleteRow(int &Row, bool &Cancel)
{
    const int m = marca(Row);
    if (m > 0 && !mSemBanco) {
        QString erro;
        // Without an excluiSalva rule a saved row cannot be removed. A failure with an empty erro
        // cancels silently.
        if (!mRegras.excluiSalva || !mRegras.excluiSalva(m, &erro)) {
            if (!erro.isEmpty())
                aviso(erro);
            Cancel = true;
            return;
        }
    }
    // Sent before the vectors shift, so a receiver can still read volume(Row) of the row that
    // goes.
    emit linhaRemovida(Row, m);
    // Closes the gap: {0,1,0,1} with Row 1 becomes {0,0,1}, element 0 staying in place.
    for (int r = Row; r + 1 < mFracionada.size(); ++r) {
        mFracionada[r] = mFracionada.at(r + 1);
        mFiltro[r] = mFiltro.at(r + 1);
    }
    if (mFracionada.size() > 1) {
        mFracionada.removeLast();
        mFiltro.removeLast();
    }
    // This vector grows only through setVolume(), so it may end before Row.
    if (Row < mVolume.size())
        mVolume.remove(Row);
}

void GradeBolsas::grade_GotFocus()
{
    emit focoNaGrade(true);
    // An empty first label means that no bag is listed yet, so typing can start at once.
    if (mGrade->rows() >= 1 && mGrade->TextMatrix(1, 1).isEmpty() && !mGrade->Editing()) {
        mGrade->setRow(1);
        mGrade->setCol(1);
        abreEntrada();
    }
}

void GradeBolsas::grade_LostFocus()
{
    emit focoNaGrade(false);
}
