/*
 * Looks up a blood bag from a scanned or typed label and shows its phase and blood type in large
 * letters. Enter in the box runs Consulta, which asks a fresh clsBolsa and copies its answers into
 * the member fields. AtualizaMenu then derives from those fields and the user's rights which
 * commands are offered. Printing and the donation history work on the fields of the last query,
 * while the movement history uses the box's text at the moment of the call.
 */
#include "release/frmLibConBolsa.h"

#include "donation/frmHisDoacao.h"

#include "release/EtiquetaBolsa.h"
#include "release/clsBolsa.h"

#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

const QString frmLibConBolsa::caption = QStringLiteral("Consulta de Bolsa Processada");

namespace {

const QString chave = QStringLiteral("mnuDadLibConBolsa");

// A twip is 1/1440 inch, here turned into pixels at 96 per inch. The integer division drops the
// fraction: px(9000) is 600, px(50) is 3 and px(120) is 8.
int px(int twips)
{
    return twips * 96 / 1440;
}

// The lowest byte is red, the next green, the third blue, the reverse of the usual RRGGBB reading:
// 0x0000FF gives pure red. Bits above the third byte are dropped.
QColor corVb(quint32 cor)
{
    return QColor(int(cor & 0xFF), int((cor >> 8) & 0xFF), int((cor >> 16) & 0xFF));
}

} // namespace

// Members are initialised in the header's order, whatever is written here: fraLiberacao has to
// come before the widgets it parents, and mConexao before mBolsa, which is built from it. The
// first clsBolsa has no bag, but it lets AtualizaMenu run from aoAtivar before any query without a
// null check.
frmLibConBolsa::frmLibConBolsa(QWidget *parent, DbConnection *conexao)
    : DataWindow(parent)
    , fraLiberacao(new QFrame(this))
    , Label1(new QLabel(QStringLiteral("Número do Componente/Etiqueta-Bolsa"), fraLiberacao))
    , txtEtiquetaBolsa(new QLineEdit(fraLiberacao))
    , lblFase(new QLabel(fraLiberacao))
    , labTipoSanguineo(new QLabel(fraLiberacao))
    , mConexao(conexao ? conexao : ConexaoPrincipal())
    , mBolsa(std::make_unique<clsBolsa>(mConexao))
{
    setObjectName(QStringLiteral("frmLibConBolsa"));
    setWindowTitle(caption);
    setChavePermissao(chave);
    defineComandos({DocCommand::Imprimir, DocCommand::ConsultarHistorico});
    fraLiberacao->setObjectName(QStringLiteral("fraLiberacao"));
    Label1->setObjectName(QStringLiteral("Label1"));
    txtEtiquetaBolsa->setObjectName(QStringLiteral("txtEtiquetaBolsa"));
    lblFase->setObjectName(QStringLiteral("lblFase"));
    labTipoSanguineo->setObjectName(QStringLiteral("labTipoSanguineo"));
    for (QLabel *l : {Label1, lblFase, labTipoSanguineo})
        l->setAlignment(Qt::AlignCenter);
    txtEtiquetaBolsa->setAlignment(Qt::AlignCenter);
    QFont grande = font();
    grande.setPointSize(24);
    grande.setBold(true);
    txtEtiquetaBolsa->setFont(grande);
    labTipoSanguineo->setFont(grande);
    QFont fase(QStringLiteral("Times New Roman"));
    fase.setPointSizeF(27.75);
    fase.setBold(true);
    lblFase->setFont(fase);
    lblFase->setWordWrap(true);
    auto *layout = new QVBoxLayout(fraLiberacao);
    layout->addWidget(Label1);
    layout->addWidget(txtEtiquetaBolsa);
    layout->addWidget(lblFase, 1);
    layout->addWidget(labTipoSanguineo);
    // The frame is 600 by 400 pixels and belongs to no layout of the window, so resizeEvent has to
    // place it.
    fraLiberacao->resize(px(9000), px(6000));
    txtEtiquetaBolsa->installEventFilter(this);
}

frmLibConBolsa::~frmLibConBolsa() = default;

bool frmLibConBolsa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtEtiquetaBolsa) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                txtEtiquetaBolsa_KeyPress();
                return true; // Enter stays in the box, ready for the next scan
            }
        } else if (event->type() == QEvent::FocusIn) {
            txtEtiquetaBolsa_GotFocus();
        }
    }
    // Only Enter is swallowed. Other keys and the focus event go on, so the box still does its own
    // handling of them.
    return DataWindow::eventFilter(watched, event);
}

void frmLibConBolsa::txtEtiquetaBolsa_KeyPress()
{
    if (!txtEtiquetaBolsa->text().isEmpty())
        Consulta();
}

void frmLibConBolsa::txtEtiquetaBolsa_GotFocus()
{
    txtEtiquetaBolsa->selectAll();
}

void frmLibConBolsa::Consulta()
{
    // Text of 11 characters or fewer is searched as typed. A 14-character scan such as
    // ABC12345678901 is cut to 12345678901.
    QString texto = txtEtiquetaBolsa->text();
    // A scanned label carries a prefix before the 11 characters of the number.
    if (texto.size() > 11)
        texto = texto.right(11);
    // A new object for each query keeps values of the previous bag from showing through when the
    // new text matches nothing.
    mBolsa = std::make_unique<clsBolsa>(mConexao);
    mHistorico = mBolsa->MatchConsulta(texto);
    txtEtiquetaBolsa->setText(mHistorico ? mBolsa->EtiquetaBolsa() : texto);
    mComponente = mBolsa->Codigo();
    mAutologa = mBolsa->Autologa();
    mAferese = mBolsa->Aferese();
    mDoacao = mBolsa->FkDoacao().toInt();
    lblFase->setText(mBolsa->Fase());
    QPalette paleta = lblFase->palette();
    paleta.setColor(QPalette::WindowText, corVb(mBolsa->CorTexto()));
    lblFase->setPalette(paleta);
    labTipoSanguineo->setText(mBolsa->TipoSanguineo());
    // This has to follow setText, because the size is fitted by measuring the text already in the
    // label.
    ajustaFase(mBolsa->Fonte());
    txtEtiquetaBolsa->selectAll();
    AtualizaMenu();
}

// Starts at the given size and goes down two points at a time until the wrapped text fits or the
// size is 10 or less. From 28 it tries 26, 24 and so on to 10; from 11 it can end at 9. Text too
// long even then keeps that smallest size.
void frmLibConBolsa::ajustaFase(int pontos)
{
    QFont fonte = lblFase->font();
    fonte.setPointSize(pontos);
    lblFase->setFont(fonte);
    // The layout is brought up to date first, otherwise contentsRect could still give the geometry
    // from before the font changed.
    if (QLayout *layout = fraLiberacao->layout())
        layout->activate();
    const int largura = lblFase->contentsRect().width();
    while (fonte.pointSize() > 10 && lblFase->heightForWidth(largura) > lblFase->contentsRect().height()) {
        fonte.setPointSize(fonte.pointSize() - 2);
        lblFase->setFont(fonte);
    }
}

void frmLibConBolsa::AtualizaMenu()
{
    // Worked out before the frame is looked for, so that Imprimir obeys it even without a frame.
    // The tests run left to right, and a missing permission object or item counts as no right.
    mImprime = mBolsa->ImprimirEtiqueta().toBool() && mComponente >= 1 && gPermissao
               && gPermissao->item(chave) && gPermissao->item(chave)->Imprimir();
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    frame->PermissaoMenuBotoes(chave);
    HabilitaComando(QStringLiteral("mnuArqNovo"), QStringLiteral("botNovo"), false);
    HabilitaComando(QStringLiteral("mnuArqAbrir"), QStringLiteral("botAbrir"), false);
    HabilitaItem(QStringLiteral("mnuArqVisImpressao"), mImprime);
    HabilitaItem(QStringLiteral("mnuArqImprimir"), mImprime);
    HabilitaBotao(QStringLiteral("botVisualizar"), mImprime);
    HabilitaBotao(QStringLiteral("botImprimir"), mImprime);
    HabilitaItem(QStringLiteral("mnuArqHistorico"), mHistorico);
    if (QAction *b = frame->Botao(QStringLiteral("botHistorico")))
        b->setVisible(mHistorico);
}

void frmLibConBolsa::Imprimir(bool loImprime)
{
    // The commands may be stale (a right changed, a call by name): the label
    // itself checks the component's status again.
    if (!mImprime)
        return;
    ImprimeEtiquetaBolsa(loImprime, mComponente, mDoacao, mAutologa, mAferese, this, mConexao);
}

void frmLibConBolsa::ConsultarHistorico()
{
    if (!mHistorico)
        return;
    const auto escolha = Mensagens::show(
        this, QMessageBox::Question, caption,
        QStringLiteral("Escolha uma das opções: \n\n SIM - Para visualizar o histórico da DOAÇÃO. \n"
                       " NÃO - Para visualizar o histórico da MOVIMENTAÇÃO.\n CANCELAR - Para retornar."),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    // Cancel, or closing the question, opens nothing.
    if (escolha != QMessageBox::Yes && escolha != QMessageBox::No)
        return;
    mostraHistorico(this, escolha == QMessageBox::Yes, mDoacao, txtEtiquetaBolsa->text());
}

std::function<void(QWidget *, bool, int, const QString &)> frmLibConBolsa::mostraHistorico =
    [](QWidget *parent, bool daDoacao, int doacao, const QString &etiqueta) {
        frmHisDoacao dlg(parent);
        if (daDoacao)
            dlg.Atualiza(doacao);
        else
            dlg.AtualizaMovimentacao(etiqueta);
        dlg.exec();
    };

// Centres the frame and keeps the window from getting smaller than it. With the 600 by 400 frame,
// an 800 by 600 window puts it at (100, 97), and a 500 by 300 window grows to 603 by 408. That
// resize raises this event again, but the sizes then agree and it stops. A minimised or maximised
// window is never resized.
void frmLibConBolsa::resizeEvent(QResizeEvent *event)
{
    DataWindow::resizeEvent(event);
    const int largura = std::max(fraLiberacao->width() + px(50), width());
    const int altura = std::max(fraLiberacao->height() + px(120), height());
    fraLiberacao->move((largura - fraLiberacao->width()) / 2, (altura - px(100) - fraLiberacao->height()) / 2);
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && (largura != width() || altura != height()))
        resize(largura, altura);
}

void frmLibConBolsa::aoFechar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
}
