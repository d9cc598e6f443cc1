#include "app/EncaixeJanela.h"

#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QVBoxLayout>

#include <algorithm>

namespace EncaixeJanela {

namespace {

// Room around a caption beyond what the style's label takes.
constexpr int kFolgaLegenda = 8;

} // namespace

int larguraDaLegenda(const QMdiSubWindow *sub)
{
    QString legenda = sub->windowTitle();
    if (legenda.isEmpty() && sub->widget())
        legenda = sub->widget()->windowTitle();
    QStyleOptionTitleBar opcao;
    opcao.initFrom(sub);
    opcao.subControls = QStyle::SC_All;
    opcao.titleBarFlags = sub->windowFlags();
    opcao.titleBarState = Qt::WindowActive;
    opcao.state |= QStyle::State_Active;
    // The sub-window draws its caption in this font; bold is the wider one.
    QFont fonte = QApplication::font("QMdiSubWindowTitleBar");
    fonte.setBold(true);
    opcao.fontMetrics = QFontMetrics(fonte);
    opcao.text = legenda;
    // What the buttons and borders take, measured on a wide title bar.
    const int largura = 4000;
    opcao.rect = QRect(0, 0, largura, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opcao, sub));
    const QRect rotulo = sub->style()->subControlRect(QStyle::CC_TitleBar, &opcao, QStyle::SC_TitleBarLabel, sub);
    return largura - rotulo.width() + opcao.fontMetrics.horizontalAdvance(legenda) + kFolgaLegenda;
}

namespace {

// What the window asks: its layout's minimum and the reach of the controls
// it places itself.
QSize necessidade(const QWidget *janela)
{
    QSize precisa = janela->minimumSizeHint().expandedTo(QSize(0, 0));
    const QRect controles = janela->childrenRect();
    if (controles.isValid())
        precisa = precisa.expandedTo(QSize(controles.right() + 1, controles.bottom() + 1));
    return precisa;
}

// Fusion draws a scroll bar's thumb lighter than its groove: a long thumb
// leaves a short stretch of darker groove beside it, which reads as the
// thumb, and the bar seems to run backwards. The window's bars draw their
// thumb darker than the groove.
class PuxadorEscuro : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl controle, const QStyleOptionComplex *opcao, QPainter *pintor,
                            const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(controle, opcao, pintor, widget);
        if (controle != CC_ScrollBar || !(opcao->state & State_Enabled) || !(opcao->subControls & SC_ScrollBarSlider))
            return;
        const QRect puxador = subControlRect(controle, opcao, SC_ScrollBarSlider, widget);
        if (puxador.isEmpty())
            return;
        const bool puxado = (opcao->state & State_Sunken) && (opcao->activeSubControls & SC_ScrollBarSlider);
        pintor->save();
        pintor->setPen(opcao->palette.color(QPalette::Dark));
        pintor->setBrush(opcao->palette.color(puxado ? QPalette::Dark : QPalette::Mid));
        pintor->drawRect(puxador.adjusted(1, 1, -2, -2));
        pintor->restore();
    }
};

// Moves the window's controls into a scroll area that fills it, so that a
// window larger than the work area shows whole by scrolling.
void rola(QWidget *janela)
{
    auto *conteudo = new QWidget;
    if (QLayout *layout = janela->layout()) {
        // Takes the layout with the controls it places.
        conteudo->setLayout(layout);
    } else {
        conteudo->setMinimumSize(necessidade(janela));
        const QList<QWidget *> filhos = janela->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *filho : filhos) {
            if (filho->isWindow())
                continue;
            const bool visivel = !filho->isHidden();
            filho->setParent(conteudo);
            filho->setVisible(visivel);
        }
    }
    auto *rolagem = new QScrollArea(janela);
    rolagem->setObjectName(QStringLiteral("rolagemJanela"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setWidget(conteudo);
    auto *estilo = new PuxadorEscuro(QApplication::style()->name());
    estilo->setParent(rolagem);
    rolagem->horizontalScrollBar()->setStyle(estilo);
    rolagem->verticalScrollBar()->setStyle(estilo);
    auto *raiz = new QVBoxLayout(janela);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(rolagem);
}

} // namespace

void encaixa(QMdiSubWindow *sub)
{
    QMdiArea *area = sub->mdiArea();
    QWidget *janela = sub->widget();
    if (!area || !janela || sub->isMaximized() || sub->isMinimized())
        return;
    const QSize livre = area->viewport()->size();
    const QMargins m = sub->contentsMargins();
    const QSize borda(m.left() + m.right(), m.top() + m.bottom());

    QSize precisa = necessidade(janela);
    if (precisa.width() + borda.width() > livre.width() || precisa.height() + borda.height() > livre.height()) {
        rola(janela);
        precisa = necessidade(janela);
    }
    QSize alvo = (janela->size().expandedTo(precisa) + borda);
    alvo.setWidth(std::max(alvo.width(), larguraDaLegenda(sub)));
    alvo = alvo.boundedTo(livre);
    if (alvo != sub->size())
        sub->resize(alvo);

    const QPoint dentro(std::clamp(sub->x(), 0, std::max(0, livre.width() - sub->width())),
                        std::clamp(sub->y(), 0, std::max(0, livre.height() - sub->height())));
    if (dentro != sub->pos())
        sub->move(dentro);
}

} // namespace EncaixeJanela
