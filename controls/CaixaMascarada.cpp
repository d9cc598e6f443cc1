/*
 * Builds line boxes on Qt input masks and tells an untouched box from a filled one. The window's
 * mask is translated to Qt's syntax when applied. A box counts as empty when its text is blank or
 * equals what a fresh box with the same mask returns, and both the value and the cursor placement
 * rest on that test.
 */
#include "controls/CaixaMascarada.h"

#include <QEvent>
#include <QHash>
#include <QLineEdit>

namespace CaixaMascarada {

namespace {

QString mascaraQt(const char *mascara)
{
    QString qt;
    for (const QChar c : QString::fromLatin1(mascara)) {
        // Characters that Qt reads as mask codes are escaped so they stay literals; "##.###-###"
        // becomes "99.999-999;_".
        if (c == u'#')
            qt += u'9';
        else if (QStringLiteral("AaNnXx90DdHhBb><!\\[]{};").contains(c))
            qt += u'\\' + QString(c);
        else
            qt += c;
    }
    return qt + QStringLiteral(";_");
}

// The text of an empty box of a mask: its literals alone.
QString textoVazio(const QString &mascaraQt)
{
    // Kept per mask, since each miss builds a throwaway line box. For the date mask the text is
    // "//", as Qt leaves the blanks out.
    static QHash<QString, QString> vazios;
    auto it = vazios.constFind(mascaraQt);
    if (it == vazios.constEnd()) {
        QLineEdit caixa;
        caixa.setInputMask(mascaraQt);
        it = vazios.insert(mascaraQt, caixa.text());
    }
    return *it;
}

// A click in an empty box puts the cursor at its start: typed from where
// the click fell, "12031958" would fill the mask from its middle.
class CursorNoInicio : public QObject
{
public:
    explicit CursorNoInicio(QLineEdit *caixa) : QObject(caixa), mCaixa(caixa)
    {
        setObjectName(QStringLiteral("CursorNoInicio"));
        caixa->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (alvo == mCaixa
            && (evento->type() == QEvent::MouseButtonRelease || evento->type() == QEvent::MouseButtonDblClick)
            && !mCaixa->hasSelectedText() && vazia(mCaixa))
            mCaixa->setCursorPosition(0);
        return false;
    }

private:
    QLineEdit *mCaixa;
};

} // namespace

void aplica(QLineEdit *caixa, const char *mascara)
{
    caixa->setInputMask(mascaraQt(mascara));
    caixa->clear();
    // The object name marks a box that already has its filter, so a second mask adds no other.
    if (!caixa->findChild<QObject *>(QStringLiteral("CursorNoInicio"), Qt::FindDirectChildrenOnly))
        new CursorNoInicio(caixa);
}

QLineEdit *nova(QWidget *pai, const QString &nome, const char *mascara)
{
    auto *caixa = new QLineEdit(pai);
    caixa->setObjectName(nome);
    aplica(caixa, mascara);
    return caixa;
}

bool vazia(const QLineEdit *caixa)
{
    const QString texto = caixa->text();
    if (texto.trimmed().isEmpty())
        return true;
    return !caixa->inputMask().isEmpty() && texto == textoVazio(caixa->inputMask());
}

QString valor(const QLineEdit *caixa)
{
    return vazia(caixa) ? QString() : caixa->text();
}

} // namespace CaixaMascarada
