#include "platform/report/NomeDoDocumento.h"

#include "platform/report/Report.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

QString nomeDoDocumento(const Report &report)
{
    QStringList words;
    // Words of spaced letters are set apart by more than one blank.
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    for (const QString &part : report.Title().trimmed().split(gap, Qt::SkipEmptyParts)) {
        const QStringList pieces = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool spaced = pieces.size() > 1
                            && std::all_of(pieces.cbegin(), pieces.cend(), [](const QString &p) { return p.size() == 1; });
        words << (spaced ? pieces.join(QString()) : pieces.join(QLatin1Char(' ')));
    }
    QString name = words.join(QLatin1Char(' '));
    // A heading in capitals names its document as a word is written.
    if (!name.isEmpty() && name == name.toUpper() && name != name.toLower())
        name = name.left(1) + name.mid(1).toLower();
    if (name.isEmpty()) {
        name = report.name();
        if (name.startsWith(QLatin1String("crp")))
            name = name.mid(3);
    }
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\:*?\"<>|]"));
    return name.remove(forbidden).trimmed();
}
