/*
 * Builds the maintenance window and turns its events into calls on the view model it owns. The
 * constructor lays out the donation box and the three tabs, creates the view model, and then
 * connects the buttons and installs the event filter, because the handlers use mVm without a null
 * check. Clicks arrive as signals; focus and key events arrive through eventFilter, which finds
 * the control by its address and passes its index on. Results travel the other way: the view model
 * writes straight into the public controls, so those must exist before it is initialised.
 */
#include "admin/viewAjustes.h"

#include "admin/FonteRecordset.h"
#include "admin/vmAjustes.h"
#include "controls/DataCombo.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A sunken label used as a read-only field; the minimum height keeps its frame looking like a
// field while the text is empty.
QLabel *rotuloComBorda(QWidget *pai, const QString &nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumHeight(20);
    return l;
}

} // namespace

// This is real text inside the box, not a Qt placeholder, so the search handlers compare against
// it to tell an untouched box from a typed name. Changing it here changes both sides of that
// comparison.
QString viewAjustes::textoPesquisa()
{
    return QStringLiteral("Digite aqui o NOME ou parte do nome...");
}

viewAjustes::viewAjustes(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewAjustes"));
    setWindowTitle(QStringLiteral("Ajustes do Sistema"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Closing deletes the object, so the window has to be created with new and no pointer to it
    // may be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // Integer division gives 593 by 596 pixels; the width may grow further down, once the tab
    // captions are known.
    resize(8900 / 15, 8950 / 15); // twips at 96 dots per inch

    auto *raiz = new QVBoxLayout(this);

    // Donation phase, above the tabs.
    auto *situacao = new QGroupBox(QStringLiteral("Situação de Doações"), this);
    auto *gs = new QGridLayout(situacao);
    txtDoacaoNumero = new QLineEdit(situacao);
    txtDoacaoNumero->setObjectName(QStringLiteral("txtDoacaoNumero"));
    txtDoacaoNumero->setAlignment(Qt::AlignCenter);
    auto *labNumero = new QLabel(QStringLiteral("Número da doação"), situacao);
    labNumero->setToolTip(QStringLiteral("Formata yyyy00000"));
    labDoacaoSituacao = rotuloComBorda(situacao, QStringLiteral("labDoacaoSituacao"));
    labDoacaoSituacao->setAlignment(Qt::AlignCenter);
    QFont f = labDoacaoSituacao->font();
    f.setPointSize(12);
    labDoacaoSituacao->setFont(f);
    labDoacaoDoador = rotuloComBorda(situacao, QStringLiteral("labDoacaoDoador"));
    cboDoacaoSituacao = new QComboBox(situacao);
    cboDoacaoSituacao->setObjectName(QStringLiteral("cboDoacaoSituacao"));
    // The blank first entry means that nothing is chosen, and the view model refuses it. The other
    // captions are written to DOACAO.FASE exactly as they stand here, so rewording one changes the
    // stored value too.
    cboDoacaoSituacao->addItems({QString(), QStringLiteral("Aguardando Entrevista"), QStringLiteral("Aguardando Coleta"),
                                 QStringLiteral("Aguardando Processamento"), QStringLiteral("Aguardando Sorologia")});
    cmdDoacaoAtualiza = new QPushButton(QStringLiteral("Atualizar situação"), situacao);
    cmdDoacaoAtualiza->setObjectName(QStringLiteral("cmdDoacaoAtualiza"));
    // Stays disabled until DoacaoGet accepts a donation number and the user has the right to
    // alter.
    cmdDoacaoAtualiza->setEnabled(false);
    gs->addWidget(labNumero, 0, 0);
    gs->addWidget(txtDoacaoNumero, 1, 0);
    gs->addWidget(labDoacaoSituacao, 1, 1);
    gs->addWidget(new QLabel(QStringLiteral("Doador"), situacao), 2, 0);
    gs->addWidget(labDoacaoDoador, 2, 1);
    gs->addWidget(new QLabel(QStringLiteral("Nova situação"), situacao), 3, 0);
    gs->addWidget(cboDoacaoSituacao, 3, 1);
    gs->addWidget(cmdDoacaoAtualiza, 4, 1);
    raiz->addWidget(situacao);

    tabView = new QTabWidget(this);
    tabView->setObjectName(QStringLiteral("tabView"));
    const QStringList titulos = {QStringLiteral("União de Doadores Duplicados"),
                                 QStringLiteral("Manutenção das Fotos Doadores"),
                                 QStringLiteral("Manutenção de Cadastros duplicados")};
    const QStringList dicas = {QStringLiteral("Realiza a união de doadores duplicados"),
                               QStringLiteral("Libera espaço no banco de fotos dos doadores"),
                               QStringLiteral("Realiza a exclusão de cadastros duplicados no sistema")};
    for (int i = 0; i < 3; ++i) {
        fraTab[i] = new QFrame(tabView);
        fraTab[i]->setObjectName(QStringLiteral("fraTab%1").arg(i));
        tabView->addTab(fraTab[i], titulos[i]);
        tabView->setTabToolTip(i, dicas[i]);
    }
    raiz->addWidget(tabView, 1);
    montaPagina1();
    montaPagina2();
    montaPagina3();
    // Every tab shows its whole caption: no scroll arrows, and the window
    // opens (and stays) as wide as the tabs need.
    tabView->setUsesScrollButtons(false);
    tabView->setElideMode(Qt::ElideNone);
    resize(qMax(width(), minimumSizeHint().width()), height());

    // The order matters: Initialization fills controls through the view pointer, so all pages must
    // be built and setView called before it. Without a view, Refresh would skip the boxes and the
    // rights of the buttons.
    mVm = std::make_unique<vmAjustes>();
    mVm->setView(this);
    mVm->Initialization();

    connect(tabView, &QTabWidget::currentChanged, this, &viewAjustes::tabView_Click);
    connect(cmdDoacaoAtualiza, &QPushButton::clicked, this, &viewAjustes::cmdDoacaoAtualiza_Click);
    connect(cmdDoadorUnir, &QPushButton::clicked, this, &viewAjustes::cmdDoadorUnir_Click);
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value, since the loop variable is gone by the time a button is
        // clicked.
        connect(cmdVermais[i], &QPushButton::clicked, this, [this, i] { cmdVermais_Click(i); });
        connect(cmdManutencaoFotos[i], &QPushButton::clicked, this, [this, i] { cmdManutencaoFotos_Click(i); });
        connect(cmdUnir[i], &QPushButton::clicked, this, [this, i] { cmdUnir_Click(i); });
    }
    // Focus and key events come through the filter; Enter moves on as Tab.
    const QList<QWidget *> filtrados = findChildren<QWidget *>();
    // The search is recursive but covers just the widgets that exist at this moment; a control
    // added later needs its own installEventFilter to get the Enter and focus handling.
    for (QWidget *w : filtrados)
        w->installEventFilter(this);
    tabView->setCurrentIndex(0);
}

// Defined here because the header only forward-declares vmAjustes, and unique_ptr needs the
// complete type to delete it. The view model goes first; the child controls are deleted afterwards
// by the QWidget destructor.
viewAjustes::~viewAjustes() = default;

// Builds two equal groups. Index 0 is the donor who stays and index 1 the one to be deleted, and
// the view model relies on the same numbering.
void viewAjustes::montaPagina1()
{
    auto *pagina = new QVBoxLayout(fraTab[0]);
    const QStringList titulos = {QStringLiteral("Doador a ser MANTIDO"), QStringLiteral("Doador a ser EXCLUÍDO")};
    for (int i = 0; i < 2; ++i) {
        auto *quadro = new QGroupBox(titulos[i], fraTab[0]);
        auto *g = new QFormLayout(quadro);
        txtDoadorRegistro[i] = new QLineEdit(quadro);
        txtDoadorRegistro[i]->setObjectName(QStringLiteral("txtDoadorRegistro%1").arg(i));
        txtDoadorRegistro[i]->setAlignment(Qt::AlignCenter);
        // The view model cuts the text to the same 10 characters when it reads the box; change
        // both together.
        txtDoadorRegistro[i]->setMaxLength(10);
        labDoadorNome[i] = rotuloComBorda(quadro, QStringLiteral("labDoadorNome%1").arg(i));
        labDoadorNascimento[i] = rotuloComBorda(quadro, QStringLiteral("labDoadorNascimento%1").arg(i));
        LabDoadorMae[i] = rotuloComBorda(quadro, QStringLiteral("LabDoadorMae%1").arg(i));
        cmdVermais[i] = new QPushButton(QStringLiteral("Ver mais..."), quadro);
        cmdVermais[i]->setObjectName(QStringLiteral("cmdVermais%1").arg(i));
        // Shown by DoadorRegistro once the registration has a valid form.
        cmdVermais[i]->hide();
        auto *linha = new QHBoxLayout;
        linha->addWidget(txtDoadorRegistro[i]);
        linha->addWidget(cmdVermais[i]);
        g->addRow(QStringLiteral("Registro"), linha);
        g->addRow(QStringLiteral("Nome"), labDoadorNome[i]);
        g->addRow(QStringLiteral("Nascimento"), labDoadorNascimento[i]);
        g->addRow(QStringLiteral("Nome da Mãe"), LabDoadorMae[i]);
        pagina->addWidget(quadro);
    }
    cmdDoadorUnir = new QPushButton(QStringLiteral("Unir doadores selecionados"), fraTab[0]);
    cmdDoadorUnir->setObjectName(QStringLiteral("cmdDoadorUnir"));
    pagina->addWidget(cmdDoadorUnir);
    pagina->addStretch();
}

// Builds the photo page: a period, a button that counts the old photos, and a result group that
// holds the report and the purge button. The purge is thus out of reach until a count has been
// shown.
void viewAjustes::montaPagina2()
{
    auto *pagina = new QVBoxLayout(fraTab[1]);
    auto *linha = new QHBoxLayout;
    cboPeriodoFoto = new QComboBox(fraTab[1]);
    cboPeriodoFoto->setObjectName(QStringLiteral("cboPeriodoFoto"));
    // The item data is the age in months, handed to the view model as a number. Refresh selects
    // the first entry and stores 24 itself, so the first entry has to remain the one worth 24.
    cboPeriodoFoto->addItem(QStringLiteral("Há mais de 2 anos"), 24);
    cboPeriodoFoto->addItem(QStringLiteral("Há mais de 1 ano"), 12);
    cboPeriodoFoto->addItem(QStringLiteral("Há mais de 6 meses"), 6);
    linha->addWidget(new QLabel(QStringLiteral("Período"), fraTab[1]));
    linha->addWidget(cboPeriodoFoto, 1);
    pagina->addLayout(linha);
    for (int i = 0; i < 2; ++i) {
        cmdManutencaoFotos[i] = new QPushButton(fraTab[1]);
        cmdManutencaoFotos[i]->setObjectName(QStringLiteral("cmdManutencaoFotos%1").arg(i));
    }
    cmdManutencaoFotos[0]->setText(QStringLiteral("Verificar Fotos Antigas de Doadores"));
    cmdManutencaoFotos[1]->setText(QStringLiteral("Limpar fotos selecionadas"));
    pagina->addWidget(cmdManutencaoFotos[0]);
    fraFotosAtualiza = new QGroupBox(QStringLiteral("Informações verificadas"), fraTab[1]);
    fraFotosAtualiza->setObjectName(QStringLiteral("fraFotosAtualiza"));
    auto *q = new QVBoxLayout(fraFotosAtualiza);
    txtResultadoFotos = new QPlainTextEdit(fraFotosAtualiza);
    txtResultadoFotos->setObjectName(QStringLiteral("txtResultadoFotos"));
    txtResultadoFotos->setReadOnly(true);
    pgbManutencaoFotos = new QProgressBar(fraFotosAtualiza);
    pgbManutencaoFotos->setObjectName(QStringLiteral("pgbManutencaoFotos"));
    pgbManutencaoFotos->hide();
    cmdManutencaoFotos[1]->setParent(fraFotosAtualiza);
    q->addWidget(txtResultadoFotos, 1);
    q->addWidget(pgbManutencaoFotos);
    q->addWidget(cmdManutencaoFotos[1]);
    // mostraFotos shows the group when the count arrives, and each new count hides it again first.
    fraFotosAtualiza->hide();
    pagina->addWidget(fraFotosAtualiza, 1);
    pagina->addStretch();
}

// Builds the doctors page (index 0) and the recipients page (index 1) in one loop. Each has a
// search box above two lists, both filled by the same search, where the user picks the record to
// keep and the one to delete.
void viewAjustes::montaPagina3()
{
    auto *pagina = new QVBoxLayout(fraTab[2]);
    SSTab1 = new QTabWidget(fraTab[2]);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    pagina->addWidget(SSTab1);
    const QStringList abas = {QStringLiteral("Médicos"), QStringLiteral("Beneficiário")};
    const QStringList quem = {QStringLiteral("Médico"), QStringLiteral("Beneficiário")};
    const QStringList botoes = {QStringLiteral("Unir médicos selecionados"),
                                QStringLiteral("Unir beneficiários selecionados")};
    for (int i = 0; i < 2; ++i) {
        auto *aba = new QWidget(SSTab1);
        auto *g = new QVBoxLayout(aba);
        txtSearch[i] = new QLineEdit(textoPesquisa(), aba);
        txtSearch[i]->setObjectName(QStringLiteral("txtSearch%1").arg(i));
        g->addWidget(txtSearch[i]);
        auto *listas = new QGridLayout;
        dlsMantido[i] = new DataList(aba);
        dlsMantido[i]->setObjectName(QStringLiteral("dlsMantido%1").arg(i));
        dlsExcluido[i] = new DataList(aba);
        dlsExcluido[i]->setObjectName(QStringLiteral("dlsExcluido%1").arg(i));
        fonteMantido[i] = new FonteRecordset(QStringLiteral("Mantido"), this);
        fonteExcluido[i] = new FonteRecordset(QStringLiteral("Excluido"), this);
        for (auto [lista, fonte] : {std::pair{dlsMantido[i], fonteMantido[i]}, std::pair{dlsExcluido[i], fonteExcluido[i]}}) {
            // The searches must return columns with these two names: NOME is the text shown, and
            // CODIGO is what BoundText gives the view model as the choice.
            lista->setListField(QStringLiteral("NOME"));
            lista->setBoundColumn(QStringLiteral("CODIGO"));
            lista->setRowSource(fonte, fonte->membro());
        }
        listas->addWidget(new QLabel(quem[i] + QStringLiteral(" a ser MANTIDO"), aba), 0, 0);
        listas->addWidget(new QLabel(quem[i] + QStringLiteral(" a ser EXCLUÍDO"), aba), 0, 1);
        listas->addWidget(dlsMantido[i], 1, 0);
        listas->addWidget(dlsExcluido[i], 1, 1);
        g->addLayout(listas, 1);
        cmdUnir[i] = new QPushButton(botoes[i], aba);
        cmdUnir[i]->setObjectName(QStringLiteral("cmdUnir%1").arg(i));
        g->addWidget(cmdUnir[i]);
        SSTab1->addTab(aba, abas[i]);
    }
}

// Handles the events of every filtered child. Apart from Enter, which is consumed, events go on to
// the control after the handler has run, so typing and focus changes work as usual.
bool viewAjustes::eventFilter(QObject *watched, QEvent *event)
{
    // Gives the position of the watched control in an array, or -1 when it is not there. Being
    // generic, it serves arrays of different control types.
    const auto indice = [watched](const auto &controles) -> int {
        for (int i = 0; i < int(controles.size()); ++i)
            if (watched == controles[i])
                return i;
        return -1;
    };
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *tecla = static_cast<QKeyEvent *>(event);
        // Handled before the key changes the text, as the search gate expects.
        if (const int i = indice(txtSearch); i >= 0)
            txtSearch_KeyDown(i);
        // Enter is swallowed here, so on a button it moves the focus instead of clicking. In a
        // search box the search above has already run, so Enter looks for the complete text.
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (const int i = indice(txtSearch); i >= 0)
            txtSearch_GotFocus(i);
        break;
    case QEvent::FocusOut:
        // Closing the tool, or going to the menu or another window, is no
        // look-up: the user did not finish the box.
        if (saiDaJanela(static_cast<QFocusEvent *>(event)->reason()))
            break;
        if (watched == txtDoacaoNumero)
            txtDoacaoNumero_LostFocus();
        else if (watched == cboPeriodoFoto)
            cboPeriodoFoto_LostFocus();
        else if (const int i = indice(txtDoadorRegistro); i >= 0)
            txtDoadorRegistro_LostFocus(i);
        else if (const int j = indice(txtSearch); j >= 0)
            txtSearch_LostFocus(j);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Popup focus counts as leaving too, so opening a combo's list does not run its handler. The flag
// covers the remaining case, where the window is being hidden and the focus reason does not tell.
bool viewAjustes::saiDaJanela(Qt::FocusReason motivo) const
{
    if (motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason || motivo == Qt::MenuBarFocusReason)
        return true;
    return mOculta;
}

// Clears the flag so that look-ups work again when a hidden window is shown once more.
void viewAjustes::showEvent(QShowEvent *event)
{
    mOculta = false;
    QWidget::showEvent(event);
}

void viewAjustes::hideEvent(QHideEvent *event)
{
    // Closing hides the tool before its focused box loses the focus.
    mOculta = true;
    QWidget::hideEvent(event);
}

// The range check also covers the -1 that Qt sends when no tab is current.
void viewAjustes::tabView_Click(int index)
{
    if (index >= 0 && index < 3)
        fraTab[index]->raise();
}

void viewAjustes::txtDoacaoNumero_LostFocus()
{
    mVm->DoacaoGet();
}

void viewAjustes::cmdDoacaoAtualiza_Click()
{
    mVm->DoacaoUpdate();
}

void viewAjustes::txtDoadorRegistro_LostFocus(int index)
{
    mVm->DoadorRegistro(index);
}

void viewAjustes::cmdVermais_Click(int index)
{
    mVm->DoadorVerMais(index);
}

void viewAjustes::cmdDoadorUnir_Click()
{
    mVm->DoadorUnir();
}

// The photo buttons read the period from the model, not from the combo, so a new choice counts
// from the moment the combo loses the focus.
void viewAjustes::cboPeriodoFoto_LostFocus()
{
    mVm->AtualizaPeriodo(cboPeriodoFoto->currentData().toInt());
}

void viewAjustes::cmdManutencaoFotos_Click(int index)
{
    mVm->ManutencaoFotos(index);
}

// Removes the prompt so the user types into an empty box, and opens the search gate for the first
// key.
void viewAjustes::txtSearch_GotFocus(int index)
{
    if (txtSearch[index]->text() == textoPesquisa())
        txtSearch[index]->clear();
    mVm->setAtualizacao(true);
}

// Sees the text as it was before the current key. Typing A, N, A: the first key finds an empty box
// and just opens the gate, the second can search for "A" and the third for "AN"; Enter then can
// search for "ANA".
void viewAjustes::txtSearch_KeyDown(int index)
{
    const QString texto = txtSearch[index]->text();
    if (texto.isEmpty() || texto == textoPesquisa()) {
        mVm->setAtualizacao(true);
        return;
    }
    mVm->Atualiza(index, texto);
}

// A box left blank gets its prompt back and the gate is closed until the box is entered again. A
// typed name stays, together with the lists it filled.
void viewAjustes::txtSearch_LostFocus(int index)
{
    if (txtSearch[index]->text().trimmed().isEmpty()) {
        mVm->setAtualizacao(false);
        txtSearch[index]->setText(textoPesquisa());
    }
}

void viewAjustes::cmdUnir_Click(int index)
{
    mVm->Unir(index);
}
