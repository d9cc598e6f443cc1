#pragma once

#include "platform/db/Recordset.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

/** Formats shared by the batch windows' lines. */
namespace LoteFormatos {

/** A bag label of digits zero-padded to eleven; any other text as it is. */
inline QString etiqueta(const QString &texto)
{
    const QString t = texto.trimmed();
    bool digitos = !t.isEmpty();
    for (const QChar c : t)
        digitos = digitos && c.isDigit();
    return digitos ? t.rightJustified(11, QLatin1Char('0')) : t;
}


/** A line of the bag lists: date, label, description, component, padded to
 *  111 characters (a longer line is kept whole). */
inline QString linhaBolsa(const RecordsetPtr &rs, const QString &colunaDescricao)
{
    const QString linha = rs->value(QStringLiteral("DATA")).toDate().toString(QStringLiteral("dd/MM/yyyy"))
        + QStringLiteral(" - ") + etiqueta(rs->value(QStringLiteral("ETIQUETA_BOLSA")).toString())
        + QStringLiteral(" - ") + rs->value(colunaDescricao).toString() + QStringLiteral(" - ")
        + rs->value(QStringLiteral("COMPDESCRICAO")).toString();
    return linha.leftJustified(111);
}

/** The fields of the bag listing layout. */
inline QList<FieldDef> camposBolsa()
{
    using namespace FieldTypes;
    return {{QStringLiteral("DATA"), adDBTimeStamp},
            {QStringLiteral("ETIQUETA_BOLSA"), adVarChar, 20},
            {QStringLiteral("MOTDESCRICAO"), adVarChar, 60},
            {QStringLiteral("COMPDESCRICAO"), adVarChar, 60},
            {QStringLiteral("MOTIVO"), adVarChar, 255}};
}

/** One listing row from a list row, filled by position. */
inline void linhaListagemBolsa(const RecordsetPtr &rs, const RecordsetPtr &listagem)
{
    listagem->AddNew();
    listagem->setValue(0, QDateTime(rs->value(0).toDate(), QTime(0, 0)));
    listagem->setValue(1, rs->value(1).toString().left(20));
    listagem->setValue(2, rs->value(2).toString().left(60));
    listagem->setValue(3, rs->value(3).toString().left(60));
    listagem->setValue(4, rs->FieldCount() > 4 ? rs->value(4).toString().left(255) : QString());
    listagem->Update();
}

} // namespace LoteFormatos
