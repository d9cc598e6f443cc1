#include "app/EncaixeJanela.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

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

void encaixa(QMdiSubWindow *sub)
{
    QMdiArea *area = sub->mdiArea();
    QWidget *janela = sub->widget();
    if (!area || !janela || sub->isMaximized() || sub->isMinimized())
        return;
    const QSize livre = area->viewport()->size();
    const QMargins m = sub->contentsMargins();
    const QSize borda(m.left() + m.right(), m.top() + m.bottom());

    // What the window asks: its layout's minimum and the reach of the
    // controls it places itself.
    QSize precisa = janela->minimumSizeHint().expandedTo(QSize(0, 0));
    const QRect controles = janela->childrenRect();
    if (controles.isValid())
        precisa = precisa.expandedTo(QSize(controles.right() + 1, controles.bottom() + 1));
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
