#pragma once

#include <QMetaType>

/** Which of Qt's types a value read or bound holds, told one way wherever
 *  the record-set layer must tell a number from a text or a date. */
namespace TipoDoValor {

/** A whole number of any of Qt's widths, a character code or a truth value. */
inline bool inteiro(int tipo)
{
    switch (tipo) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

/** A whole number (inteiro) or a floating-point one. */
inline bool numero(int tipo)
{
    return inteiro(tipo) || tipo == QMetaType::Float || tipo == QMetaType::Double;
}

} // namespace TipoDoValor
