/*
 * Edits a blood component together with a grid of the recipient and donor blood types accepted for
 * it. CarregaDados fills the boxes and then the grid, where a row's bookmark holds the code of its
 * stored pair, or 0 for a pair not stored yet. Deleting a row just notes that code in mExcluidos,
 * while mLidos keeps the pairs as read. At the save, ValidaDados checks measures, choice and rows,
 * aoGravar gives a new component its code, and gravaOutrasLinhas writes the pairs, comparing with
 * mLidos to detect changes made elsewhere.
 */
#include "registers/frmComSanguineo.h"

#include "registers/ComponenteSanguineo.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/GuardaDoLido.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kTeclaDelete = 46;

RegisterWindow::Definicao definicaoComponente()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Componente Sanguíneo");
    d.plural = QStringLiteral("Componentes Sanguíneos");
    d.tabela = QStringLiteral("COMPONENTE_SANGUINEO");
    d.marca = QStringLiteral("COM_SANGUINEO");
    d.colunas = QStringLiteral("SELECT * FROM COMPONENTE_SANGUINEO ");
    d.carregaPorCodigo = true;
    // Component and pairs go together: a refusal in gravaOutrasLinhas must undo the component too,
    // as its messages say that nothing was written.
    d.transacao = true;
    d.mostraGravado = true;
    d.pesquisa = QStringLiteral("SELECT CODIGO, DESCRICAO AS \"Descrição\", CODIGO_SHT AS \"Código\" "
                                "FROM COMPONENTE_SANGUINEO");
    d.listagem = QStringLiteral("SELECT CODIGO,DESCRICAO,CODIGO_SHT FROM COMPONENTE_SANGUINEO");
    return d;
}

} // namespace

frmComSanguineo::frmComSanguineo(QWidget *parent)
    : RegisterWindow(definicaoComponente(), parent)
{
    setObjectName(QStringLiteral("frmComSanguineo"));
    selCompatibilidade = new SelectList(this);
    selCompatibilidade->setObjectName(QStringLiteral("selCompatibilidade"));
    selCompatibilidade->setConexao(conexao());
    selCompatibilidade->Refresh();

    // The array index is also the number that txtCampo takes: 1 is the description, 8 the SHTWeb
    // code. A change of order here must be carried into posicao, the numeric test in the loop, the
    // connects and medidasPossiveis.
    const char *const campos[9][2] = {
        {"CODIGO_SHT", "Código SHT"},
        {"DESCRICAO", "Descrição"},
        {"PRAZO_VALIDADE", "Prazo de Validade (dias)"},
        {"ARMAZENAMENTO", "Armazenamento"},
        {"DENSIDADE", "Densidade (g/mL)"},
        {"DOADOR_REPOSICAO", "Nº de Doadores de Reposição"},
        {"PESO_BOLSA_VAZIA", "Peso Bolsa Vazia (g)"},
        {"SIGLA", "Sigla"},
        {"CODIGO_SHTW", "Código SHTWeb"},
    };
    // Row, column and number of columns taken: {0, 1, 2} puts the description in row 0 from column
    // 1 across two columns.
    const int posicao[9][3] = {{0, 0, 1}, {0, 1, 2}, {1, 0, 1}, {1, 1, 2}, {2, 0, 1},
                               {2, 1, 1}, {2, 2, 1}, {3, 0, 1}, {3, 1, 1}};
    for (int i = 0; i < 9; ++i) {
        const bool numero = i == 2 || i == 4 || i == 5 || i == 6 || i == 8;
        QLineEdit *caixa = criaCampo(i, QString::fromLatin1(campos[i][0]), RegraTexto::Nenhuma, numero);
        poe(caixa, QString::fromUtf8(campos[i][1]), posicao[i][0], posicao[i][1], posicao[i][2]);
    }
    connect(txtCampo(1), &QLineEdit::returnPressed, this, &frmComSanguineo::txtCampo1_Enter);

    // The production send leaves out a component without a state code, and
    // marks a production of only such components as having nothing to report.
    lblSemCodigoSHTW = new QLabel(
        QStringLiteral("Componente sem Código SHTWeb: não é informado ao SHT na produção das doações."), this);
    lblSemCodigoSHTW->setObjectName(QStringLiteral("lblSemCodigoSHTW"));
    lblSemCodigoSHTW->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblSemCodigoSHTW->setWordWrap(true);
    grade()->addWidget(lblSemCodigoSHTW, 8, 0, 1, 3);
    connect(txtCampo(8), &QLineEdit::textChanged, this, &frmComSanguineo::txtCampo8_Change);

    dcbConclusao = new DataCombo(this);
    dcbConclusao->setObjectName(QStringLiteral("dcbConclusao"));
    dcbConclusao->setListaDeValores(selCompatibilidade, QStringLiteral("SIM_NAO"));
    liga(dcbConclusao, QStringLiteral("COMPATIBILIDADE_RECEPTOR"));
    poe(dcbConclusao, QStringLiteral("Testar Compatibilidade"), 3, 2);

    auto *quadro = new QGroupBox(QStringLiteral("Compatibilidade na Transfusão do Componente"), this);
    quadro->setObjectName(QStringLiteral("fraCompatibilidade"));
    auto *vl = new QVBoxLayout(quadro);
    axgCompatibilidade = new axgrid(quadro);
    axgCompatibilidade->setObjectName(QStringLiteral("axgCompatibilidade"));
    axgCompatibilidade->setToolTip(
        QStringLiteral("Pressione DELETE para excluir a compatibilidade da llinha selecionada."));
    axgCompatibilidade->setMinimumHeight(160);
    // The filter follows the grid's focus, which keyPressEvent needs to know when Enter arrives.
    axgCompatibilidade->installEventFilter(this);
    vl->addWidget(axgCompatibilidade);
    grade()->addWidget(quadro, 9, 0, 1, 3);
    connect(axgCompatibilidade, &axgrid::AfterAddRow, this, &frmComSanguineo::axgCompatibilidade_AfterAddRow);
    connect(axgCompatibilidade, &axgrid::BeforeDeleteRow, this,
            &frmComSanguineo::axgCompatibilidade_BeforeDeleteRow);
    connect(axgCompatibilidade, &axgrid::KeyDown, this, &frmComSanguineo::axgCompatibilidade_KeyDown);
    carrega();
    // QLineEdit emits textChanged just when the text differs, so a component with an empty code
    // loaded into an empty box would leave the notice unset without this call.
    txtCampo8_Change();
}

// --- loading

void frmComSanguineo::CarregaDados(int codigo)
{
    // The grid takes codigoAtual after the base load rather than codigo, so that it follows the
    // component the window really ended up showing.
    RegisterWindow::CarregaDados(codigo);
    carregaGrade(codigoAtual());
}

// Rebuilds the grid from nothing: columns, blood type lists, stored pairs, then one empty row.
// Pairs edited but not saved are thrown away, along with the deletions noted so far. Without a
// connection it stops once the columns are set up.
void frmComSanguineo::carregaGrade(int componente)
{
    axgrid *g = axgCompatibilidade;
    mExcluidos.clear();
    mLidos.clear();
    mNomesTipos.clear();
    // With the bookmarks at 0 first, BeforeDeleteRow would find no stored code to put in
    // mExcluidos, should clearing the grid raise it.
    for (int r = 1; r <= g->rows(); ++r)
        g->setRowBookmark(r, 0);
    g->Clear();
    const QStringList titulos{QStringLiteral("Tipo sanguíneo do receptor"),
                              QStringLiteral("Tipo sanguíneo do doador")};
    g->AutoSetup(0, 2, true, true, titulos.join(QLatin1Char('|')));
    // Each header whole on its one line, in the headers' own font: cut
    // short, the two would read alike.
    for (int c : {1, 2}) {
        g->setColInteira(c, true);
        g->setColWidth(c, c == 1 ? 170 : 150);
    }
    // The cells are filled with type codes and read back through TextMatrix as codes; the lookups
    // below supply the names shown.
    g->setUseItemData(true);
    DbConnection *db = conexao();
    if (!db)
        return;
    // An entry without a name, code 0, heads both lists, for a cell where no type is chosen;
    // linhasAGravar and ValidaDados take 0 as not filled in.
    g->AddLookup(1, QString(), 0);
    g->AddLookup(2, QString(), 0);
    if (RecordsetPtr tipos = db->openRecordset(QStringLiteral(
            "SELECT CODIGO, GRUPO || ' - ' ||FATOR_RH AS NOME FROM TIPO_SANGUINEO ORDER BY GRUPO, FATOR_RH"))) {
        for (tipos->MoveFirst(); !tipos->Eof(); tipos->MoveNext()) {
            g->AddLookup(1, tipos->value(1).toString(), tipos->value(0));
            g->AddLookup(2, tipos->value(1).toString(), tipos->value(0));
            mNomesTipos.insert(tipos->value(0).toInt(), tipos->value(1).toString());
        }
    }
    // Switched off while the stored rows go in, so that the grid adds no row of its own between
    // them.
    g->setAutoNewRow(false);
    if (RecordsetPtr pares = db->openRecordset(
            QStringLiteral("SELECT CODIGO, TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR FROM COMPATIBILIDADE_CS "
                           "WHERE COMPONENTE_SANGUINEO=? ORDER BY CODIGO"),
            {componente})) {
        for (pares->MoveFirst(); !pares->Eof(); pares->MoveNext()) {
            g->AddItem(pares->value(1).toString() + QLatin1Char('\t') + pares->value(2).toString());
            // Set after AddItem, since AfterAddRow puts 0 on an added row and the stored pair's
            // code must be what remains.
            g->setRowBookmark(g->rows(), pares->value(0).toInt());
            mLidos.insert(pares->value(0).toInt(), Par{pares->value(1).toInt(), pares->value(2).toInt()});
        }
    }
    // The empty row in which a new pair is entered.
    g->AddItem(QString());
    g->setRowBookmark(g->rows(), 0);
    g->setAutoNewRow(true);
    g->setRow(1);
    g->setCol(1);
}

int frmComSanguineo::linhasAGravar() const
{
    // The last row counts as the empty entry row when it has no recipient: of 4 rows, 3 are then
    // saved, or 4 if the last one has its recipient chosen. With no rows the result is 0.
    const int n = axgCompatibilidade->rows();
    if (n > 0 && axgCompatibilidade->TextMatrix(n, 1).toInt() <= 0)
        return n - 1;
    return n;
}

// --- saving

bool frmComSanguineo::medidasPossiveis()
{
    // A typed number as it will be stored; a text that is none is the
    // save's to refuse, naming the box.
    const auto lido = [](const QString &texto, const QString &unidade) {
        double v = 0;
        NumeroDigitado(texto, &v);
        // The text is repeated alone when TextoNumero gives the same back; otherwise the message
        // shows both what was typed and the number read, with its unit.
        const QString numero = TextoNumero(v);
        const QString comUnidade = unidade.isEmpty() ? numero : numero + QLatin1Char(' ') + unidade;
        return numero == texto.trimmed() ? texto.trimmed()
                                         : QStringLiteral("%1, lido como %2").arg(texto.trimmed(), comUnidade);
    };
    // The first box whose number is not one the component can have is
    // refused, naming what was read and what may be typed.
    const auto fora = [this, &lido](int caixa, bool (*possivel)(double), const QString &unidade,
                                    const std::function<QString(const QString &)> &texto) {
        double v = 0;
        QLineEdit *c = txtCampo(caixa);
        // A text that is no number passes here, and so does a number that is possible; true means
        // the box was refused and has the focus with its text selected.
        if (!NumeroDigitado(c->text(), &v) || possivel(v))
            return false;
        aviso(texto(lido(c->text(), unidade)), QMessageBox::Critical);
        c->setFocus();
        c->selectAll();
        return true;
    };
    using namespace ComponenteSanguineo;
    // The test and the limits named in the message both come from ComponenteSanguineo. The first
    // refusal ends the check, in the order density, bag weight, donors.
    if (fora(4, densidadePossivel, QStringLiteral("g/mL"), [](const QString &lido) {
            return QStringLiteral("A Densidade (g/mL) informada (%1) não é a de um componente sanguíneo: informe "
                                  "de %2 a %3 g/mL, ou deixe vazio!")
                .arg(lido, TextoNumero(DensidadeMinima, 3), TextoNumero(DensidadeMaxima, 3));
        }))
        return false;
    if (fora(6, pesoBolsaVaziaPossivel, QStringLiteral("g"), [](const QString &lido) {
            return QStringLiteral("O Peso Bolsa Vazia (g) informado (%1) não é o de uma bolsa: informe de %2 a %3 g "
                                  "(0 quando os pesos são tomados com a balança tarada na bolsa), ou deixe vazio!")
                .arg(lido, TextoNumero(PesoBolsaVaziaMinimo), TextoNumero(PesoBolsaVaziaMaximo));
        }))
        return false;
    if (fora(5, doadoresReposicaoPossiveis, QString(), [](const QString &lido) {
            return QStringLiteral("O Nº de Doadores de Reposição informado (%1) não é o que se pede por uma bolsa do "
                                  "componente: informe de %2 a %3 doadores, ou deixe vazio!")
                .arg(lido)
                .arg(DoadoresReposicaoMinimo)
                .arg(DoadoresReposicaoMaximo);
        }))
        return false;
    return true;
}

bool frmComSanguineo::ValidaDados()
{
    if (!medidasPossiveis())
        return false;
    // The transfusion accepts every pair unless the test is asked for: the
    // choice must be made.
    const QString teste = dcbConclusao->BoundText().toString();
    if (teste.compare(QStringLiteral("Sim"), Qt::CaseInsensitive) != 0
        && teste.compare(QStringLiteral("Não"), Qt::CaseInsensitive) != 0) {
        aviso(QStringLiteral("Informe em Testar Compatibilidade se a transfusão do componente deve testar a "
                             "compatibilidade (Sim ou Não)!"),
              QMessageBox::Critical);
        dcbConclusao->setFocus();
        return false;
    }
    // A row counted by linhasAGravar must have both types. A last row with a recipient but no
    // donor is counted and so refused here, under its number, which starts at 1.
    const int n = linhasAGravar();
    for (int r = 1; r <= n; ++r) {
        if (axgCompatibilidade->TextMatrix(r, 1).toInt() <= 0 || axgCompatibilidade->TextMatrix(r, 2).toInt() <= 0) {
            aviso(QStringLiteral("Informe o tipo sanguíneo do receptor e o do doador na linha %1 da "
                                 "compatibilidade!")
                      .arg(r),
                  QMessageBox::Critical);
            axgCompatibilidade->SetFocus();
            return false;
        }
    }
    return true;
}

void frmComSanguineo::aoGravar()
{
    if (codigoAtual() >= 1)
        return;
    // A generator kept at least at the greatest code: two workstations never
    // take the same one, and the codes go on after the greatest.
    DbConnection *db = conexao();
    if (!db)
        return;
    bool ok = false;
    const qlonglong maior =
        db->scalar(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM COMPONENTE_SANGUINEO"), {}, &ok).toLongLong();
    // GEN_ID with 0 reads the generator without moving it.
    const qlonglong atual =
        db->scalar(QStringLiteral("SELECT GEN_ID(COMPONENTE_SANGUINEO_GEN, 0) FROM RDB$DATABASE")).toLongLong();
    // With a greatest code of 40 and the generator at 37, 3 is added here and the next call yields
    // 41. A generator already ahead, say at 45, is left alone and yields 46. If the greatest code
    // could not be read, nothing is added.
    if (ok && atual < maior)
        db->scalar(QStringLiteral("SELECT GEN_ID(COMPONENTE_SANGUINEO_GEN, %1) FROM RDB$DATABASE").arg(maior - atual));
    const QVariant codigo = db->scalar(QStringLiteral("SELECT GEN_ID(COMPONENTE_SANGUINEO_GEN, 1) FROM RDB$DATABASE"));
    // gravaOutrasLinhas reads the code back from the record to link the new component's pairs.
    registro()->setValue(QStringLiteral("CODIGO"), codigo);
}

namespace {

QString paraVer()
{
    return QStringLiteral("\nAbra o registro novamente para ver o que está gravado antes de gravar.");
}

} // namespace

bool frmComSanguineo::gravaOutrasLinhas(DbConnection &db, QString *erro)
{
    // Only the pairs changed, added or removed here are written, each over
    // the pair as loaded: the transfusion accepts a bag by its pair, so a
    // pair corrected elsewhere is never put back from this grid.
    const int componente = registro()->value(QStringLiteral("CODIGO")).toInt();
    // These are codes of stored pairs alone, as BeforeDeleteRow leaves out rows with bookmark 0.
    // The deletions go before the rows still in the grid.
    for (int codigo : std::as_const(mExcluidos)) {
        const Par lido = mLidos.value(codigo);
        // WITH LOCK holds the pair until the transaction ends, so that it cannot change between
        // the comparison below and the DELETE.
        const RecordsetPtr agora = db.openRecordset(
            QStringLiteral("SELECT TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR FROM COMPATIBILIDADE_CS "
                           "WHERE CODIGO=? AND COMPONENTE_SANGUINEO=? WITH LOCK"),
            {codigo, componente});
        if (!agora) {
            *erro = QStringLiteral("Não foi possível excluir a compatibilidade! ");
            return false;
        }
        if (agora->Eof())
            continue; // removed elsewhere too
        agora->MoveFirst();
        // Compared with the pair as loaded, not as last edited in the grid: a pair altered here
        // and then removed is still deleted if the database holds the loaded one.
        if (agora->value(0).toInt() != lido.receptor || agora->value(1).toInt() != lido.doador) {
            *erro = QStringLiteral("A compatibilidade excluída (receptor %1, doador %2) foi alterada em outra "
                                   "estação de trabalho depois que esta janela a carregou, e nada foi gravado.")
                        .arg(mNomesTipos.value(lido.receptor), mNomesTipos.value(lido.doador))
                + paraVer();
            return false;
        }
        // The database says why (a reservation the pair lets stand).
        if (!db.Execute(QStringLiteral("DELETE FROM COMPATIBILIDADE_CS WHERE CODIGO=? AND COMPONENTE_SANGUINEO=?"),
                        {codigo, componente})) {
            *erro = QStringLiteral("Não foi possível excluir a compatibilidade! ") + db.lastError();
            return false;
        }
    }
    const int n = linhasAGravar();
    for (int r = 1; r <= n; ++r) {
        const int receptor = axgCompatibilidade->TextMatrix(r, 1).toInt();
        const int doador = axgCompatibilidade->TextMatrix(r, 2).toInt();
        const int marca = axgCompatibilidade->RowBookmark(r).toInt();
        // A bookmark of 0 marks a row entered here, which has no loaded pair to compare with and
        // is simply inserted.
        if (marca <= 0) {
            if (!db.Execute(QStringLiteral("INSERT INTO COMPATIBILIDADE_CS (COMPONENTE_SANGUINEO,"
                                           "TIPO_SANGUINEO_RECEPTOR,TIPO_SANGUINEO_DOADOR) VALUES(?,?,?)"),
                            {componente, receptor, doador})) {
                *erro = QStringLiteral("Não foi possível incluir a compatibilidade!");
                return false;
            }
            continue;
        }
        const Par lido = mLidos.value(marca);
        // The write carries the loaded and the current value of both columns, so that the guard
        // can tell a pair changed here from one changed elsewhere; the labels name the row in its
        // refusal.
        GuardaDoLido::Escrita e(QStringLiteral("COMPATIBILIDADE_CS"), QStringLiteral("CODIGO"), marca);
        e.poe(QStringLiteral("TIPO_SANGUINEO_RECEPTOR"), lido.receptor, receptor,
              QStringLiteral("Tipo sanguíneo do receptor na linha %1").arg(r));
        e.poe(QStringLiteral("TIPO_SANGUINEO_DOADOR"), lido.doador, doador,
              QStringLiteral("Tipo sanguíneo do doador na linha %1").arg(r));
        QString recusa;
        // Just Gravada lets the loop go on; the other outcomes set the message and return false,
        // which stops the save midway through the rows.
        switch (e.grava(db, &recusa)) {
        case GuardaDoLido::Escrita::Gravada:
            break;
        case GuardaDoLido::Escrita::Alterada:
            *erro = recusa;
            return false;
        case GuardaDoLido::Escrita::Inexistente:
            *erro = QStringLiteral("A compatibilidade da linha %1 foi excluída em outra estação de trabalho depois "
                                   "que esta janela a carregou, e nada foi gravado.")
                        .arg(r)
                + paraVer();
            return false;
        case GuardaDoLido::Escrita::Falhou:
            *erro = QStringLiteral("Não foi possível atualizar a tabela de compatibilidade! ") + recusa;
            return false;
        }
    }
    return true;
}

// --- keys and the grid

void frmComSanguineo::txtCampo1_Enter()
{
    // Upper-cased just when the box was edited, so that pressing Enter on a loaded description
    // leaves it as stored.
    if (Binder::editada(txtCampo(1)))
        txtCampo(1)->setText(txtCampo(1)->text().toUpper());
}

void frmComSanguineo::txtCampo8_Change()
{
    lblSemCodigoSHTW->setVisible(txtCampo(8)->text().trimmed().isEmpty());
}

bool frmComSanguineo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == axgCompatibilidade) {
        if (event->type() == QEvent::FocusIn)
            mGradeComFoco = true;
        else if (event->type() == QEvent::FocusOut)
            mGradeComFoco = false;
    }
    return RegisterWindow::eventFilter(watched, event);
}

void frmComSanguineo::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter belongs to the grid while it has the focus; accepted here, it does not reach the base
    // window's own handling of keys.
    if (enter && mGradeComFoco) {
        event->accept();
        return;
    }
    RegisterWindow::keyPressEvent(event);
}

void frmComSanguineo::axgCompatibilidade_AfterAddRow(int &Row)
{
    // A row added by the grid has no stored pair; 0 makes gravaOutrasLinhas insert it.
    axgCompatibilidade->setRowBookmark(Row, 0);
}

void frmComSanguineo::axgCompatibilidade_BeforeDeleteRow(int &Row, bool &Cancel)
{
    // A stored pair leaves the database with the component's save, not now:
    // closing the window unsaved keeps it.
    const int marca = axgCompatibilidade->RowBookmark(Row).toInt();
    // The test with contains keeps a code from being noted twice if the event comes again for the
    // same pair.
    if (marca > 0 && !mExcluidos.contains(marca))
        mExcluidos.append(marca);
    Cancel = false;
}

void frmComSanguineo::axgCompatibilidade_KeyDown(int &KeyCode, int &Shift)
{
    if (KeyCode != kTeclaDelete)
        return;
    // KeyCode is a reference: zeroed, it tells the grid that the key has been dealt with.
    KeyCode = 0;
    axgrid *g = axgCompatibilidade;
    // The last row is the entry row, which must stay for new pairs.
    if (g->Row() == g->rows()) {
        aviso(QStringLiteral("A última linha da tabela não pode ser eliminada!"));
        g->SetFocus();
        g->setRow(g->rows());
        g->setCol(1);
        return;
    }
    const int coluna = g->Col();
    g->setCol(2);
    if (aviso(QStringLiteral("Deseja realmente excluir a compatibilidade? "), QMessageBox::Question,
              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes) {
        g->setCol(coluna);
        return;
    }
    // Goes through BeforeDeleteRow, where a stored pair's code is noted for the save.
    g->RemoveItemWithBookmark(g->Row());
    g->SetFocus();
    g->setRow(1);
    g->setCol(1);
}
