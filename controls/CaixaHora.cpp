/*
 * Parses a typed time of day and hooks a line box so that a valid time typed without a colon is
 * rewritten as HH:mm once editing finishes.
 */
#include "controls/CaixaHora.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace CaixaHora {

void prepara(QLineEdit *caixa)
{
    caixa->setPlaceholderText(QString::fromLatin1(Forma));
    caixa->setToolTip(QStringLiteral("Hora no formato hh:mm, ou quatro dígitos: 0810 é 08:10"));
    QObject::connect(caixa, &QLineEdit::editingFinished, caixa, [caixa] {
        const QString t = caixa->text().trimmed();
        const QTime h = le(t);
        if (h.isValid() && !t.contains(QLatin1Char(':')))
            caixa->setText(h.toString(QStringLiteral("HH:mm")));
    });
}

QTime le(const QString &texto)
{
    static const QRegularExpression digitos(QStringLiteral("^\\d{3,4}$"));
    QString t = texto.trimmed();
    // Three digits get a leading zero before the colon goes in: "810" becomes "0810", then
    // "08:10". "2575" becomes "25:75", which no format below accepts.
    if (digitos.match(t).hasMatch())
        t = t.rightJustified(4, QLatin1Char('0')).insert(2, QLatin1Char(':'));
    for (const char *f : {"HH:mm", "H:mm", "HH:mm:ss", "H:mm:ss"}) {
        const QTime h = QTime::fromString(t, QString::fromLatin1(f));
        if (h.isValid())
            return h;
    }
    return {};
}

} // namespace CaixaHora
