/*
 * Releases blood bags in two checks, one tab each, made by two different employees on the same
 * stock component. The boxes, kept in txtInput by number, are normalised as they are typed, and a
 * component code is looked up as soon as Enter is pressed. A save first compares the typed answers
 * with the stored bag in ValidaDados; GravaConferencia then repeats the release verdict and the
 * state test inside a transaction and writes the check with its history row. CarregaBolsa reloads
 * the window from the database afterwards. The members mComponente1 and mComponente2 tell which
 * tabs hold a loaded component, and AtualizaMenu opens a tab for typing only while its own is
 * below 1.
 */
#include "release/frmBolConferencia.h"
#include "controls/QuemFez.h"

#include "release/EtiquetaBolsa.h"
#include "release/Liberacao.h"
#include "release/SituacaoBolsa.h"

#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

const QString frmBolConferencia::caption = QStringLiteral("Liberação de Bolsas de Sangue");

namespace {

// The permission key of the whole window: the constructor, the menu refresh and the rights tested
// by direito share it. The first check has a further key of its own, in direitoPrimeira.
const QString chave = QStringLiteral("mnuDadLibConfBolsa");

// The joins are inner ones, so a component whose donation has no blood type yet gives no row here
// although it is in BOLSA_ESTOQUE. ValidaDados counts on that and asks Liberacao for the reason
// when the result is empty. Columns are read by name, so the aliases must stay as they are.
const QString sqlVisao = QStringLiteral(
    "SELECT BOLSA_ESTOQUE.CODIGO,COLETA.ETIQUETA_BOLSA,UPPER(BOLSA.FABRICANTE_CODIGO) AS FABRICANTE_CODIGO, "
    "UPPER(BOLSA.FABRICANTE_LOTE) AS FABRICANTE_LOTE, COMPONENTE_SANGUINEO.DESCRICAO, "
    "UPPER(COLETA.SEGMENTO_BOLSA) AS SEGMENTO_BOLSA, TIPO_SANGUINEO FROM BOLSA_ESTOQUE "
    "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
    "INNER JOIN (DOACAO INNER JOIN (COLETA INNER JOIN BOLSA ON BOLSA.CODIGO=COLETA.BOLSA) ON "
    "COLETA.DOACAO=DOACAO.CODIGO INNER JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=DOACAO.TIPO_SANGUINEO ) "
    "ON DOACAO.CODIGO=BOLSA_ESTOQUE.DOACAO WHERE BOLSA_ESTOQUE.CODIGO=?");

const QString msgGravar = QStringLiteral("Não foi possível gravar a conferência!\nPor favor tente mais tarde!");
/** What the component boxes say of a code that finds no component: their
 *  own field, whatever the label's boxes would say. */
const QString msgComponente = QStringLiteral("Número do Componente Sanguíneo inválido ou inexistente!");

// A check column that is NULL reads as 0, so one test, above 0, tells a check that was made from
// one that was not.
int numero(const QVariant &v)
{
    return v.isNull() ? 0 : v.toInt();
}

// Without a permission object the answer is no, so the buttons that depend on it stay off.
bool direito(const QString &letra)
{
    return gPermissao && gPermissao->Verifica(chave, {letra});
}

} // namespace

// Builds both tabs and ends in the empty state through CarregaBolsa. A null conexao falls back to
// the main connection, and that one may be null too, which is why the methods that read test
// mConexao first.
frmBolConferencia::frmBolConferencia(QWidget *parent, DbConnection *conexao)
    : DataWindow(parent)
    , sstConferencia(new QTabWidget(this))
    , fraPrimeira(new QFrame)
    , fraSegunda(new QFrame)
    , dcbFuncionario1(new QComboBox(fraPrimeira))
    , dcbFuncionario2(new QComboBox(fraSegunda))
    , mConexao(conexao ? conexao : ConexaoPrincipal())
{
    setObjectName(QStringLiteral("frmBolConferencia"));
    setWindowTitle(caption);
    setChavePermissao(chave);
    QuemFez::registra(this, QStringLiteral("quem fez as conferências de liberação, que sem ele não podem ser gravadas"));
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Imprimir});
    setEnterAvanca(true);
    sstConferencia->setObjectName(QStringLiteral("sstConferencia"));
    fraPrimeira->setObjectName(QStringLiteral("fraPrimeira"));
    fraSegunda->setObjectName(QStringLiteral("fraSegunda"));
    sstConferencia->addTab(fraPrimeira, QStringLiteral("Primeira Conferência"));
    sstConferencia->addTab(fraSegunda, QStringLiteral("Segunda Conferência"));
    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(sstConferencia);

    // indice is the key in txtInput and the number the rest of the code uses, so it cannot be
    // changed here alone: txtInput_KeyPress finds the component's name box as five times the
    // code's box (1 gives 5, 2 gives 10). A box with digitada false is read-only and skipped by
    // the key and focus handlers.
    struct Caixa { int indice; QFrame *frame; const char *titulo; bool digitada; };
    const Caixa caixas[] = {
        {0, fraPrimeira, "Número da Etiqueta do SUS", true},
        {1, fraPrimeira, "Número do Componente Sanguíneo", true},
        {9, fraPrimeira, "Código do Fabricante", true},
        {3, fraPrimeira, "Lote do Fabricante", true},
        {4, fraPrimeira, "Segmento", true},
        {5, fraPrimeira, "Componente sanguíneo", false},
        {6, fraSegunda, "Número da Etiqueta do SUS", true},
        {2, fraSegunda, "Número do Componente Sanguíneo", true},
        {10, fraSegunda, "Componente sanguíneo", false},
        {7, fraSegunda, "Segmento", false},
    };
    auto *grade1 = new QGridLayout(fraPrimeira);
    auto *grade2 = new QGridLayout(fraSegunda);
    for (const Caixa &c : caixas) {
        auto *grade = c.frame == fraPrimeira ? grade1 : grade2;
        auto *box = new QLineEdit(c.frame);
        box->setObjectName(QStringLiteral("txtInput_%1").arg(c.indice));
        box->setReadOnly(!c.digitada);
        box->installEventFilter(this);
        txtInput.insert(c.indice, box);
        // Taken before anything is added: the label makes the grid grow, and a second rowCount()
        // would put the box one row below its label.
        const int linha = grade->rowCount();
        grade->addWidget(new QLabel(QString::fromUtf8(c.titulo), c.frame), linha, 0);
        grade->addWidget(box, linha, 1);
    }
    for (int i = 0; i < 2; ++i) {
        QFrame *frame = i == 0 ? fraPrimeira : fraSegunda;
        auto *grade = i == 0 ? grade1 : grade2;
        txtCampo[i] = new QLineEdit(frame);
        txtCampo[i]->setObjectName(QStringLiteral("txtCampo_%1").arg(i));
        txtCampo[i]->setReadOnly(true);
        QComboBox *combo = i == 0 ? dcbFuncionario1 : dcbFuncionario2;
        combo->setObjectName(i == 0 ? QStringLiteral("dcbFuncionario1") : QStringLiteral("dcbFuncionario2"));
        // Shows who made the check, once it is recorded; a check always
        // records the logged-in user and the day, so nothing is picked here,
        // and until then the boxes say so.
        combo->setEnabled(false);
        combo->setPlaceholderText(QStringLiteral("(quem gravar a conferência)"));
        txtCampo[i]->setPlaceholderText(QStringLiteral("(dia em que a conferência for gravada)"));
        const int linha = grade->rowCount();
        grade->addWidget(new QLabel(QStringLiteral("Data"), frame), linha, 0);
        grade->addWidget(txtCampo[i], linha, 1);
        grade->addWidget(new QLabel(QStringLiteral("Funcionário responsável"), frame), linha + 1, 0);
        grade->addWidget(combo, linha + 1, 1);
    }
    // Connected after the tabs were added, because adding the first tab already emits
    // currentChanged and the handler should not run on a half-built window.
    connect(sstConferencia, &QTabWidget::currentChanged, this, &frmBolConferencia::sstConferencia_Click);
    CarregaBolsa(-1, -1, -1);
}

namespace {

/** A name longer than its box shows its start (setText leaves the cursor at
 *  the end, which scrolls the start away); the tip holds the whole name. */
void mostraComponente(QLineEdit *caixa, const QString &nome)
{
    caixa->setText(nome);
    caixa->setCursorPosition(0);
    caixa->setToolTip(nome);
}

} // namespace

// Finds the watched box by its pointer to get its number. Enter, from the main keys or the keypad,
// runs the lookup, and leaving the box only normalises it. The event is not consumed: it goes on
// to DataWindow, which still sees the Enter key.
bool frmBolConferencia::eventFilter(QObject *watched, QEvent *event)
{
    for (auto it = txtInput.cbegin(); it != txtInput.cend(); ++it) {
        if (it.value() != watched)
            continue;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                txtInput_KeyPress(it.key());
        } else if (event->type() == QEvent::FocusOut) {
            txtInput_LostFocus(it.key());
        }
        break;
    }
    return DataWindow::eventFilter(watched, event);
}

// Returns false so that a validation can show its message and fail in one statement.
bool frmBolConferencia::falha(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Critical, caption, texto);
    return false;
}

// Clears the combo first; with a null code it stays empty and shows its placeholder. The
// employee's code is kept as the item's data behind the name.
void frmBolConferencia::mostraFuncionario(QComboBox *combo, const QVariant &codigo)
{
    combo->clear();
    if (codigo.isNull() || !mConexao)
        return;
    const QVariant nome = mConexao->scalar(QStringLiteral("SELECT NOME FROM FUNCIONARIO WHERE CODIGO=?"),
                                           {codigo.toInt()});
    combo->addItem(nome.toString(), codigo);
    // A box with a placeholder shows it until an item is chosen.
    combo->setCurrentIndex(0);
}

// Tells whether the bag's segment need not be compared. A donation that cannot be read gives
// false, so the comparison is made in case of doubt; autologa is then left as the caller had it.
bool frmBolConferencia::isencaoSegmento(int doacao, bool *autologa)
{
    if (!mConexao)
        return false;
    RecordsetPtr rs = mConexao->openRecordset(
        QStringLiteral("SELECT TIPO_BOLSA,CATEGORIA FROM DOACAO WHERE CODIGO=?"), {doacao});
    if (!rs || rs->RecordCount() == 0)
        return false;
    rs->MoveFirst();
    if (autologa)
        *autologa = rs->value(1).toString().contains(QStringLiteral("Autóloga"), Qt::CaseInsensitive);
    // The test looks for the type inside the list, not the reverse, so "plasmaferese" is found
    // whatever its case. Every string contains the empty one, hence the separate test for an empty
    // type.
    const QString tipo = rs->value(0).toString().trimmed();
    // A bag without a type is not exempt: its segment is compared.
    return !tipo.isEmpty()
           && QStringLiteral("Stem Cell, Plaquetaferese, Plasmaferese").contains(tipo, Qt::CaseInsensitive);
}

// Fills both tabs from the database and sets the members that decide what may be edited and
// printed. A negative componente with negative tab codes empties the window.
void frmBolConferencia::CarregaBolsa(int componente, int componente1, int componente2)
{
    mComponente = componente;
    // A component of 0 or more takes over both tabs: CarregaBolsa(57, -1, -1) shows 57 in each.
    // The separate codes count only when componente is negative.
    if (componente >= 0) {
        componente1 = componente;
        componente2 = componente;
    }
    mComponente1 = componente1;
    mComponente2 = componente2;
    RecordsetPtr conf;
    if (mConexao && componente > 0)
        conf = mConexao->openRecordset(
            QStringLiteral("SELECT CODIGO, CONFERENCIA1, CONFERENCIA2, DATA_CONFERENCIA1, DATA_CONFERENCIA2, "
                           "COMPONENTE_SANGUINEO, DOACAO FROM BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE.CODIGO=?"),
            {componente});
    const bool temConf = conf && conf->RecordCount() > 0;
    if (temConf)
        conf->MoveFirst();
    // What a check types from the bag shows only once that check is made:
    // shown before, it would be copied instead of read.
    const bool feita[2] = {temConf && numero(conf->value(1)) > 0, temConf && numero(conf->value(2)) > 0};

    // Box numbers by tab: label, component code, maker's code, lot, component name, with -1 where
    // the second tab has no such box. The loop uses only the first two and the last position;
    // boxes 9, 3, 4 and 7 are addressed directly.
    const int indices[2][5] = {{0, 1, 9, 3, 5}, {6, 2, -1, -1, 10}};
    for (int aba = 0; aba < 2; ++aba) {
        const int comp = aba == 0 ? componente1 : componente2;
        RecordsetPtr visao;
        if (mConexao && comp >= 1)
            visao = mConexao->openRecordset(sqlVisao, {comp});
        const bool tem = visao && visao->RecordCount() > 0;
        if (tem)
            visao->MoveFirst();
        // valor gives the stored text, or an empty one when there is no row. resposta adds the
        // condition that this tab's check was made, so use it for whatever the checker must read
        // off the bag himself.
        auto valor = [&](const char *campo) { return tem ? visao->value(QString::fromLatin1(campo)).toString() : QString(); };
        auto resposta = [&](const char *campo) { return feita[aba] ? valor(campo) : QString(); };
        txtInput[indices[aba][0]]->setText(resposta("ETIQUETA_BOLSA"));
        // The code and the component's name identify the bag and are shown even while the check is
        // pending.
        txtInput[indices[aba][1]]->setText(tem ? valor("CODIGO") : QString());
        if (aba == 0) {
            txtInput[9]->setText(resposta("FABRICANTE_CODIGO"));
            txtInput[3]->setText(resposta("FABRICANTE_LOTE"));
            txtInput[4]->setText(resposta("SEGMENTO_BOLSA"));
        } else {
            // The segment the first check confirmed.
            txtInput[7]->setText(feita[0] ? valor("SEGMENTO_BOLSA") : QString());
        }
        mostraComponente(txtInput[indices[aba][4]], valor("DESCRICAO"));
        // A check's day and checker only once it is made: a day stored
        // without its checker is no check.
        QComboBox *combo = aba == 0 ? dcbFuncionario1 : dcbFuncionario2;
        // conf may be null, but feita is true only when conf has a row, so testing it first
        // protects the reads here and below. Columns 1 and 2 of conf are the checkers, 3 and 4
        // their days.
        const QVariant data = comp >= 1 && feita[aba] ? conf->value(aba == 0 ? 3 : 4) : QVariant();
        txtCampo[aba]->setText(data.isNull() ? QString() : data.toDate().toString(QStringLiteral("dd/MM/yyyy")));
        mostraFuncionario(combo, comp >= 1 && feita[aba] ? conf->value(aba == 0 ? 1 : 2) : QVariant());
    }
    // The donation and its exemption are kept for Imprimir, which reads neither again. A negative
    // component resets both.
    if (componente > 0 && temConf) {
        mDoacao = conf->value(6).toInt();
        mIsencao = isencaoSegmento(mDoacao, &mAutologa);
    } else if (componente < 0) {
        mDoacao = 0;
        mIsencao = false;
    }
    // Comes last because it decides from mComponente, mComponente1 and mComponente2 as set above.
    AtualizaMenu();
}

// Opens or closes the window for typing and sets the save and print commands. It must run after
// each change of tab or of loaded component.
void frmBolConferencia::AtualizaMenu()
{
    const bool segunda = sstConferencia->currentIndex() == 1;
    // Only the visible tab counts, and it is open while it has no loaded component. With 57 loaded
    // in both tabs neither can be edited or saved; Novo sets them back to -1 and opens them.
    const bool aberto = (segunda && mComponente2 < 1) || (!segunda && mComponente1 < 1);
    if (FrameServices *frame = FrameServices::instance()) {
        // Goes before the single settings below so that they have the last word.
        frame->PermissaoMenuBotoes(chave);
        HabilitaBotao(QStringLiteral("botSalvar"), aberto && direito(QStringLiteral("A")));
        if (!aberto)
            HabilitaItem(QStringLiteral("mnuArqSalvar"), false);
        // The label prints only for a loaded component and the print right.
        const bool imprime = mComponente > 0 && direito(QStringLiteral("P"));
        for (const char *n : {"mnuArqImprimir", "mnuArqVisImpressao"})
            HabilitaItem(QString::fromLatin1(n), imprime);
        for (const char *n : {"botImprimir", "botVisualizar"})
            HabilitaBotao(QString::fromLatin1(n), imprime);
    }
    // The first tab also needs its own right, whereas the second depends only on being open. This
    // runs without a frame as well, since the tabs do not depend on the menus.
    fraPrimeira->setEnabled(direitoPrimeira() && aberto);
    fraSegunda->setEnabled(aberto);
}

// The state of the menu item decides when there is one; the permission is asked directly only
// without a frame or without that item.
bool frmBolConferencia::direitoPrimeira()
{
    if (FrameServices *frame = FrameServices::instance())
        if (QAction *a = frame->Item(QStringLiteral("mnuDadLibLibPriConferencia")))
            return a->isEnabled();
    return gPermissao && gPermissao->Verifica(QStringLiteral("mnuDadLibLibPriConferencia"), {QStringLiteral("C")});
}

// Says why a check may not be made given the recorded checkers c1 and c2, or gives an empty text
// when it may. With c1 = 7 and c2 null, employee 7 is refused the second check and employee 9 is
// accepted. It reads nothing itself, so the early warnings and the save share the same rules.
QString frmBolConferencia::recusaEstado(int conferencia, const QString &codigo, const QVariant &c1,
                                        const QVariant &c2, int funcionario)
{
    if (conferencia == 2) {
        if (numero(c1) <= 0)
            return QStringLiteral("Primeira conferência para o componente ") + codigo + QStringLiteral(" não realizada!");
        if (numero(c2) > 0)
            return QStringLiteral("Segunda Conferência para o componente ") + codigo + QStringLiteral(" já realizada!");
        if (numero(c1) == funcionario)
            return QStringLiteral("A primeira conferência do componente ") + codigo
                   + QStringLiteral(" foi feita por este funcionário: a segunda conferência precisa ser feita por "
                                    "outro funcionário!");
        return {};
    }
    if (numero(c1) > 0)
        return QStringLiteral("Primeira Conferência para o componente ") + codigo + QStringLiteral(" já realizada!");
    return {};
}

void frmBolConferencia::sstConferencia_Click()
{
    AtualizaMenu();
    // The employee of a component's first check turning to its second is
    // told at once why it is not for him (the database refuses both by one
    // employee), rather than finding its save off.
    if (sstConferencia->currentIndex() != 1 || mComponente2 < 1 || !mConexao)
        return;
    RecordsetPtr rs = mConexao->openRecordset(
        QStringLiteral("SELECT CONFERENCIA1, CONFERENCIA2 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {mComponente2});
    if (!rs || rs->RecordCount() == 0)
        return;
    rs->MoveFirst();
    // A first check not made reads as 0, so gFuncionario must be above 0 or a user without an
    // employee code would match it. With these three conditions met, recusaEstado gets past its
    // first two refusals and returns the one about the same employee.
    if (gFuncionario > 0 && numero(rs->value(0)) == gFuncionario && numero(rs->value(1)) <= 0)
        Mensagens::show(this, QMessageBox::Information, caption,
                        recusaEstado(2, QString::number(mComponente2), rs->value(0), rs->value(1), gFuncionario));
}

// Runs when Enter is pressed in a box. The text is normalised in any editable box; only the
// component codes, boxes 1 and 2, are looked up, so that a refusal comes before the remaining
// fields are typed. Nothing is written, and the save repeats these tests.
void frmBolConferencia::txtInput_KeyPress(int index)
{
    QLineEdit *box = txtInput.value(index);
    if (box->isReadOnly())
        return;
    const QString texto = lido(index);
    box->setText(texto);
    if ((index != 1 && index != 2) || texto.isEmpty())
        return;
    const int conferencia = index == 1 ? 1 : 2;
    Liberacao lib(mConexao);
    if (!lib.Processa(texto, msgComponente))
        return;
    QString recusa;
    int codigo = 0;
    RecordsetPtr rs;
    // A pkCodigo below 1 means the component is not released, and Recusa holds the reason.
    // Otherwise the query runs inside the next condition, once codigoValido has accepted the code.
    // There a null rs with a code above 0 is reported as a failed read, and an empty result as a
    // component that does not exist.
    if (lib.pkCodigo() < 1) {
        recusa = lib.Recusa();
    } else if (!RegraBolsa::codigoValido(texto, &codigo)
               || !(rs = mConexao->openRecordset(
                        QStringLiteral("SELECT CONFERENCIA1, CONFERENCIA2, COMPONENTE_SANGUINEO.DESCRICAO, "
                                       "UPPER(SEGMENTO_BOLSA) AS SEGMENTO_BOLSA FROM BOLSA_ESTOQUE INNER JOIN "
                                       "COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE."
                                       "COMPONENTE_SANGUINEO INNER JOIN COLETA ON BOLSA_ESTOQUE.DOACAO=COLETA.DOACAO "
                                       "WHERE BOLSA_ESTOQUE.CODIGO=?"),
                        {codigo}))
               || rs->RecordCount() == 0) {
        // A read that failed says so, not that the bag is not there.
        recusa = codigo > 0 && !rs ? QStringLiteral("Falha de leitura de registros!\n") + mConexao->lastError()
                                   : msgComponente;
    } else {
        rs->MoveFirst();
        recusa = recusaEstado(conferencia, texto, rs->value(0), rs->value(1), gFuncionario);
    }
    // The box is emptied so that a refused code does not stay there to be saved.
    if (!recusa.isEmpty()) {
        Mensagens::show(this, QMessageBox::Information, caption, recusa);
        box->clear();
        box->setFocus();
        return;
    }
    // Box 1 fills box 5 and box 2 fills box 10, the component names of the two tabs.
    mostraComponente(txtInput[index * 5], rs->value(2).toString());
    // The second check is shown the segment the first confirmed; the first
    // types it from the bag.
    if (conferencia == 2)
        txtInput[7]->setText(rs->value(3).toString());
    mAutologa = lib.Autologa();
}

// Normalises what was typed when the box is left without Enter. The text is set only when it
// differs, since setText moves the cursor and clears the undo history.
void frmBolConferencia::txtInput_LostFocus(int index)
{
    QLineEdit *box = txtInput[index];
    if (box->isReadOnly())
        return;
    const QString texto = lido(index);
    if (texto != box->text())
        box->setText(texto);
}

// Gives the text of a box as the checks use it, without changing the box. For the label boxes, 0
// and 6, only the last 11 characters count: "00012345678901" becomes "12345678901". A shorter text
// is kept whole and left for the comparison to refuse.
QString frmBolConferencia::lido(int index) const
{
    // A barcode reader may send its symbology identifier ("]C1") before
    // what it reads, into any box of the check.
    QString texto = RegraBolsa::codigoLido(txtInput[index]->text());
    // A scanned label carries a prefix before the 11 characters of the number.
    if ((index == 0 || index == 6) && texto.size() > 11)
        texto = texto.right(11);
    return texto;
}

// Compares the visible tab with the stored bag and shows what is wrong; true means the save may go
// on. It does not look at who made which check: that belongs to GravaConferencia.
bool frmBolConferencia::ValidaDados()
{
    const bool segunda = sstConferencia->currentIndex() == 1;
    const QString textoCodigo = lido(segunda ? 2 : 1);
    int codigo = 0;
    if (!RegraBolsa::codigoValido(textoCodigo, &codigo) || codigo <= 0)
        return falha(QStringLiteral("Código do componente incorreto!"));
    RecordsetPtr rs = mConexao ? mConexao->openRecordset(sqlVisao, {codigo}) : RecordsetPtr();
    // A null recordset is a failed read and shows the database's text; one without rows is handled
    // apart below.
    if (!rs)
        return falha(mConexao ? mConexao->lastError() : msgComponente);
    if (rs->RecordCount() == 0) {
        // A bag that is there but may not be released yet (its donation has
        // no serology, so no blood type) is told why, as its code typed with
        // Enter tells; only one that is not there is "inexistente".
        Liberacao lib(mConexao);
        if (!lib.Processa(textoCodigo, msgComponente))
            return false;
        if (lib.pkCodigo() < 1)
            return falha(lib.Recusa());
        return falha(msgComponente);
    }
    rs->MoveFirst();
    // Each field that differs is named, never what is stored: the check is
    // of the bag in the checker's hands.
    QStringList erradas;
    // Set together with the first entry of erradas, so it is not null whenever that list has
    // something in it.
    QLineEdit *primeira = nullptr;
    // A stored NULL gives nothing to compare and the field is passed over. Barcode fields go
    // through mesmoCodigo with the box's raw text; the others must equal the stored text in upper
    // case after lido has normalised the box.
    auto confere = [&](const char *campo, int indice, bool codigoDeBarras, const QString &msg) {
        const QVariant guardado = rs->value(QString::fromLatin1(campo));
        QLineEdit *caixa = txtInput[indice];
        if (guardado.isNull()
            || (codigoDeBarras ? RegraBolsa::mesmoCodigo(guardado.toString(), caixa->text())
                               : guardado.toString().toUpper() == lido(indice)))
            return;
        erradas << msg;
        if (!primeira)
            primeira = caixa;
    };
    const QString etiqueta = QStringLiteral("Número da Etiqueta do SUS incorreto!");
    if (segunda) {
        // The component code has already selected the row, so the label number is what remains to
        // compare in the second check.
        confere("ETIQUETA_BOLSA", 6, false, etiqueta);
    } else {
        confere("ETIQUETA_BOLSA", 0, false, etiqueta);
        // The maker's code is read off the bag's barcode, often by a reader.
        confere("FABRICANTE_CODIGO", 9, true, QStringLiteral("Código do Fabricante incorreto!"));
        confere("FABRICANTE_LOTE", 3, false, QStringLiteral("Lote do Fabricante incorreto!"));
        // sqlVisao does not bring the donation, hence this read. If it gives nothing the code
        // becomes 0, and unless a donation has that code isencaoSegmento answers false and the
        // segment is compared.
        const QVariant doacao =
            mConexao->scalar(QStringLiteral("SELECT DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {codigo});
        if (!isencaoSegmento(doacao.toInt()))
            confere("SEGMENTO_BOLSA", 4, false, QStringLiteral("O Segmento da bolsa está incorreto!"));
    }
    if (erradas.isEmpty())
        return true;
    // One message lists all the differing fields, one to a line, and the focus goes to the first
    // of them.
    falha(erradas.join(QLatin1Char('\n')));
    primeira->setFocus();
    return false;
}

// Records one check, or shows why not and returns false. It works only from its parameters and not
// from the boxes. Refusals that need no reading come before the transaction; after BeginTrans each
// way out must be a commit or go through desfaz, or the transaction would stay open.
bool frmBolConferencia::GravaConferencia(DbConnection *conexao, int conferencia, const QString &codigo,
                                         int funcionario, bool direitoPrimeira, QWidget *parent)
{
    auto recusa = [&](const QString &texto) {
        Mensagens::show(parent, QMessageBox::Information, caption, texto);
        return false;
    };
    if (!conexao)
        return recusa(msgGravar);
    // A checker of 0 or less would be written as a check that numero and the SQL guards read as
    // not made.
    if (funcionario <= 0)
        return recusa(QStringLiteral("O usuário não está cadastrado como funcionário: a conferência não pode ser gravada!"));
    if (conferencia == 1 && !direitoPrimeira)
        return recusa(QStringLiteral("O usuário não tem permissão para a primeira conferência!"));
    int pk = 0;
    if (!RegraBolsa::codigoValido(codigo, &pk) || pk <= 0)
        return recusa(QStringLiteral("Código do componente incorreto!"));
    if (!conexao->BeginTrans())
        return recusa(msgGravar);
    // Rolls back before showing the message, so the transaction is not held while the user reads
    // it. An empty text rolls back without a message.
    auto desfaz = [&](const QString &texto) {
        conexao->RollbackTrans();
        return texto.isEmpty() ? false : recusa(texto);
    };
    // The verdict and the check state are read again here, inside the save.
    Liberacao lib(conexao);
    if (!lib.Processa(codigo))
        return desfaz({});
    // Covers both a refused component, whose pkCodigo is below 1, and a verdict that is about
    // another component than the one to be updated.
    if (lib.pkCodigo() != pk)
        return desfaz(lib.Recusa());
    RecordsetPtr rs = conexao->openRecordset(
        QStringLiteral("SELECT CONFERENCIA1, CONFERENCIA2, DOACAO FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {pk});
    if (!rs || rs->RecordCount() == 0)
        return desfaz(Liberacao::msgInexistente);
    rs->MoveFirst();
    // The state may have changed since the code was typed, so the rules are applied again to the
    // row just read.
    const QString estado = recusaEstado(conferencia, codigo.trimmed(), rs->value(0), rs->value(1), funcionario);
    if (!estado.isEmpty())
        return desfaz(estado);
    const int doacao = rs->value(2).toInt();
    // Guarded so that of two workstations saving the same check only the
    // first one changes the row.
    const QString sql = conferencia == 1
        ? QStringLiteral("UPDATE BOLSA_ESTOQUE SET DATA_CONFERENCIA1=?, CONFERENCIA1=? WHERE CODIGO=? "
                         "AND COALESCE(CONFERENCIA1,0)<=0 AND COALESCE(CONFERENCIA2,0)<>?")
        : QStringLiteral("UPDATE BOLSA_ESTOQUE SET DATA_CONFERENCIA2=?, CONFERENCIA2=? WHERE CODIGO=? "
                         "AND COALESCE(CONFERENCIA1,0)>0 AND CONFERENCIA1<>? AND COALESCE(CONFERENCIA2,0)<=0");
    int linhas = 0;
    // The employee goes in twice: as the value stored and in the condition that the other check is
    // not his. If another workstation has recorded the check since the read above, no row matches,
    // linhas is 0 and the save is undone.
    if (!conexao->Execute(sql, {RegraBolsa::hoje(), funcionario, pk, funcionario}, &linhas) || linhas != 1)
        return desfaz(msgGravar);
    // The history row, 19 for the first check and 20 for the second, is in the same transaction:
    // neither is kept without the other.
    if (!conexao->Execute(QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO,FUNCIONARIO,DOACAO) VALUES(?,?,?)"),
                          {conferencia == 1 ? 19 : 20, funcionario, doacao}))
        return desfaz(QStringLiteral("Não foi possível registrar o histórico!"));
    if (!conexao->CommitTrans())
        return desfaz(msgGravar);
    return true;
}

// ValidaDados and GravaConferencia show their own refusals, so Salvar just stops and leaves the
// typed text for correction.
void frmBolConferencia::Salvar()
{
    if (!ValidaDados())
        return;
    const bool segunda = sstConferencia->currentIndex() == 1;
    const QString codigo = lido(segunda ? 2 : 1);
    if (!GravaConferencia(mConexao, segunda ? 2 : 1, codigo, gFuncionario, direitoPrimeira(), this))
        return;
    // Reloading shows the recorded checker and day and closes both tabs, since the saved component
    // is now loaded in them. Novo opens them for the next bag.
    const int pk = codigo.toInt();
    if (segunda)
        CarregaBolsa(pk, mComponente1, pk);
    else
        CarregaBolsa(pk, pk, -1);
}

// Empties both tabs and makes them editable again. The focus goes to the label box only if the
// user may make the first check.
void frmBolConferencia::Novo()
{
    CarregaBolsa(-1, -1, -1);
    if (fraPrimeira->isEnabled())
        txtInput[0]->setFocus();
}

// Loads a component picked in the search, for viewing and printing; being loaded, it cannot be
// typed over.
void frmBolConferencia::Abrir()
{
    frmSearch busca(this);
    busca.setWindowTitle(QStringLiteral("Pesquisa de ") + caption);
    busca.bKeysALL = false;
    busca.bEscapeUnique = true;
    busca.ColWidth(1, 150);
    busca.ColWidth(2, 150);
    // CODIGO is selected twice, the second time under a heading meant for the user.
    if (!busca.setSQL(QStringLiteral(
            "SELECT BOLSA_ESTOQUE.CODIGO, BOLSA_ESTOQUE.CODIGO AS \"Código componente\", COLETA.ETIQUETA_BOLSA AS "
            "\"Nº Etiqueta Bolsa\", COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente sanguíneo\" FROM BOLSA_ESTOQUE "
            "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
            "INNER JOIN COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO "))) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Pesquisa de registro"),
                        QStringLiteral("Não foi possível montar pesquisa!"));
        return;
    }
    busca.txtChave->setText(mChavePesquisa);
    busca.cboCampo->setCurrentIndex(mColunaPesquisa);
    busca.exec();
    // The search key and column are remembered only when something was chosen; a cancelled search
    // changes neither them nor the loaded component.
    if (busca.xCodigo > 0) {
        mChavePesquisa = busca.txtChave->text();
        mColunaPesquisa = busca.cboCampo->currentIndex();
        CarregaBolsa(busca.xCodigo, -1, -1);
    }
}

// Works from what CarregaBolsa left in the members, not from the boxes. AtualizaMenu enables the
// print commands only when mComponente is above 0.
void frmBolConferencia::Imprimir(bool loImprime)
{
    ImprimeEtiquetaBolsa(loImprime, mComponente, mDoacao, mAutologa, mIsencao, this, mConexao);
}

// Passes an empty key in place of this window's own, so the menus no longer follow its
// permissions.
void frmBolConferencia::aoFechar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
}
