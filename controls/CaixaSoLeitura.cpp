/*
 * Recolours line boxes as they turn read-only or editable, through one event filter on the
 * application. The change event leads to a routine that keeps the box's palette in a property and
 * paints its base in the window colour, or puts the kept base colour back. Installing the filter
 * also treats the boxes that are already read-only.
 */
#include "controls/CaixaSoLeitura.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>

namespace CaixaSoLeitura {

namespace {

// The ground the box had while it took typing, given back when it does again.
constexpr char kFundoEditavel[] = "zelboFundoEditavel";

constexpr QPalette::ColorGroup kGrupos[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

void ajusta(QLineEdit *caixa)
{
    // A combo's or a spin box's editor is drawn by its control.
    QWidget *pai = caixa->parentWidget();
    if (qobject_cast<QComboBox *>(pai) || qobject_cast<QAbstractSpinBox *>(pai))
        return;
    QPalette p = caixa->palette();
    const QVariant guardado = caixa->property(kFundoEditavel);
    if (caixa->isReadOnly()) {
        // Saved only when nothing is kept yet: a second pass over a read-only box would otherwise
        // store the window colour as its editable ground.
        if (!guardado.isValid())
            caixa->setProperty(kFundoEditavel, QVariant::fromValue(p));
        for (QPalette::ColorGroup g : kGrupos)
            p.setColor(g, QPalette::Base, p.color(g, QPalette::Window));
    } else {
        if (!guardado.isValid())
            return;
        const QPalette antes = guardado.value<QPalette>();
        for (QPalette::ColorGroup g : kGrupos)
            p.setColor(g, QPalette::Base, antes.color(g, QPalette::Base));
        // An invalid value removes the property, so the next change to read-only saves the palette
        // afresh.
        caixa->setProperty(kFundoEditavel, QVariant());
    }
    caixa->setPalette(p);
}

class Vigia : public QObject
{
protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (evento->type() == QEvent::ReadOnlyChange)
            if (auto *caixa = qobject_cast<QLineEdit *>(alvo))
                ajusta(caixa);
        return false;
    }
};

} // namespace

void vigia()
{
    static Vigia *vigia = nullptr;
    if (vigia || !qApp)
        return;
    vigia = new Vigia;
    vigia->setParent(qApp);
    qApp->installEventFilter(vigia);
    // Boxes made read-only before.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *caixa = qobject_cast<QLineEdit *>(w); caixa && caixa->isReadOnly())
            ajusta(caixa);
}

} // namespace CaixaSoLeitura
