#include "app/EncaixeJanela.h"

#include <QApplication>
#include <QGridLayout>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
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

// Room a layout keeps around and between its boxes when the window would
// not fit the area otherwise.
constexpr int kMargemJusta = 4;
constexpr int kEspacoJusto = 3;

// Tightens every layout of the window to kMargemJusta around its boxes and
// kEspacoJusto between them, where it kept more: on a small screen the
// window shows its boxes closer together rather than scroll.
void aperta(QWidget *janela)
{
    QList<QLayout *> layouts = janela->findChildren<QLayout *>();
    if (janela->layout() && !layouts.contains(janela->layout()))
        layouts << janela->layout();
    for (QLayout *layout : std::as_const(layouts)) {
        const QMargins m = layout->contentsMargins();
        layout->setContentsMargins(std::min(m.left(), kMargemJusta), std::min(m.top(), kMargemJusta),
                                   std::min(m.right(), kMargemJusta), std::min(m.bottom(), kMargemJusta));
        if (auto *grade = qobject_cast<QGridLayout *>(layout)) {
            grade->setHorizontalSpacing(std::min(grade->horizontalSpacing(), kEspacoJusto));
            grade->setVerticalSpacing(std::min(grade->verticalSpacing(), kEspacoJusto));
        } else if (layout->spacing() > kEspacoJusto) {
            layout->setSpacing(kEspacoJusto);
        }
    }
}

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

namespace {

// A maximised window takes the room the area gives it, whatever it needs:
// what it needs beyond that scrolls.
void encaixaMaximizada(QMdiSubWindow *sub, QWidget *janela)
{
    // A window's minimum would make its sub-window larger than the area.
    const QRect area = sub->mdiArea()->viewport()->rect();
    const QMargins m = sub->contentsMargins();
    const QSize livre = area.size().shrunkBy(m);
    const auto cabe = [&] {
        const QSize precisa = necessidade(janela);
        return precisa.width() <= livre.width() && precisa.height() <= livre.height();
    };
    if (!cabe()) {
        aperta(janela);
        if (QLayout *layout = janela->layout())
            layout->activate();
        if (!cabe() && !janela->findChild<QScrollArea *>(QStringLiteral("rolagemJanela"), Qt::FindDirectChildrenOnly))
            rola(janela);
    }
    if (sub->geometry() != area)
        sub->setGeometry(area);
}

// Whether the window needs more room than it has.
bool precisaMais(const QWidget *janela)
{
    const QSize precisa = necessidade(janela);
    return precisa.width() > janela->width() || precisa.height() > janela->height();
}

// Fits its sub-window again whenever it is maximised, restored or, while
// maximised, resized with the area, and whenever its window comes to need
// more than it has (a grid filled with a record's rows): Qt gives a
// restored window back the size it had, and a maximised one the area's,
// neither asking what it needs.
class Acompanhante : public QObject
{
public:
    static constexpr const char *Nome = "encaixeAcompanhante";

    explicit Acompanhante(QMdiSubWindow *sub) : QObject(sub), mSub(sub)
    {
        setObjectName(QLatin1String(Nome));
        sub->installEventFilter(this);
        if (QWidget *janela = sub->widget())
            janela->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        const bool sub = alvo == mSub
                         && (evento->type() == QEvent::WindowStateChange
                             || (evento->type() == QEvent::Resize && mSub->isMaximized()));
        const bool janela =
            alvo == mSub->widget() && evento->type() == QEvent::LayoutRequest && precisaMais(mSub->widget());
        if ((sub || janela) && !mPendente) {
            // After Qt has placed it for its new state.
            mPendente = true;
            QTimer::singleShot(0, this, [this] {
                mPendente = false;
                encaixa(mSub);
            });
        }
        return false;
    }

private:
    QMdiSubWindow *mSub;
    bool mPendente = false;
};

} // namespace

void encaixa(QMdiSubWindow *sub)
{
    QMdiArea *area = sub->mdiArea();
    QWidget *janela = sub->widget();
    if (!area || !janela || sub->isMinimized())
        return;
    if (!sub->findChild<QObject *>(QLatin1String(Acompanhante::Nome), Qt::FindDirectChildrenOnly))
        new Acompanhante(sub);
    if (sub->isMaximized()) {
        encaixaMaximizada(sub, janela);
        return;
    }
    const QSize livre = area->viewport()->size();
    const QMargins m = sub->contentsMargins();
    const QSize borda(m.left() + m.right(), m.top() + m.bottom());

    const auto cabe = [&](QSize precisa, Qt::Orientation lado) {
        return lado == Qt::Horizontal ? precisa.width() + borda.width() <= livre.width()
                                      : precisa.height() + borda.height() <= livre.height();
    };
    QSize precisa = necessidade(janela);
    if (!cabe(precisa, Qt::Horizontal) || !cabe(precisa, Qt::Vertical)) {
        aperta(janela);
        // Laid out again within the room the area leaves (the layout first
        // lowers the window's minimum to its own).
        QLayout *layout = janela->layout();
        if (layout)
            layout->activate();
        janela->resize(janela->size().boundedTo(livre - borda).expandedTo(janela->minimumSizeHint()));
        if (layout)
            layout->activate();
        precisa = necessidade(janela);
    }
    QSize alvo = janela->size();
    if (!cabe(precisa, Qt::Horizontal) || !cabe(precisa, Qt::Vertical)) {
        // A bar along one side takes room from the other: the window is
        // given that room too, so that one bar does not bring the other.
        const int barra = janela->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, janela);
        if (!cabe(precisa, Qt::Vertical))
            alvo.setWidth(std::max(alvo.width(), precisa.width() + barra));
        if (!cabe(precisa, Qt::Horizontal))
            alvo.setHeight(std::max(alvo.height(), precisa.height() + barra));
        rola(janela);
        precisa = necessidade(janela);
    }
    alvo = alvo.expandedTo(precisa) + borda;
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
