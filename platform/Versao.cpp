/*
 * Orders two dotted version texts part by part and supplies the program's own name and version.
 * One literal holds the version, and the padded text for the update check is derived from it.
 */
#include "Versao.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVersionNumber>

namespace Versao {

int compare(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const int n = qMax(pa.size(), pb.size());
    for (int i = 0; i < n; ++i) {
        const QString sa = i < pa.size() ? pa.at(i).trimmed() : QString();
        const QString sb = i < pb.size() ? pb.at(i).trimmed() : QString();
        bool okA = true, okB = true;
        // The conversion also fails on a number too large for 64 bits, and such a part is then
        // ordered as text.
        const qulonglong na = sa.isEmpty() ? 0 : sa.toULongLong(&okA);
        const qulonglong nb = sb.isEmpty() ? 0 : sb.toULongLong(&okB);
        if (okA && okB) {
            if (na != nb)
                return na < nb ? -1 : 1;
            continue;
        }
        if (okA != okB)
            return okA ? -1 : 1;
        const int c = QString::compare(sa, sb);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

bool valida(const QString &v)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    return form.match(v).hasMatch();
}

QString produto()
{
    return QStringLiteral("Zelbo");
}

QString programa()
{
    return QStringLiteral("1.0.2");
}

QString current()
{
    // Parsed back into numbers so that only the third is padded: "1.0.2" becomes "1.0.002", which
    // compare still finds equal.
    const QVersionNumber v = QVersionNumber::fromString(programa());
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion())
        .arg(v.microVersion(), 3, 10, QLatin1Char('0'));
}

} // namespace Versao
