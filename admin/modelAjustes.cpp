/*
 * Keeps one record of adjustment values in a recordset built by hand, and reads its fields back as
 * integers, with -1 for no usable number.
 */
#include "admin/modelAjustes.h"

modelAjustes::modelAjustes()
{
    mRs = Recordset::create({
        {QStringLiteral("CodigoMantido"), FieldTypes::adBigInt},
        {QStringLiteral("RegistroMantido"), FieldTypes::adVarChar, 10},
        {QStringLiteral("CodigoExcluido"), FieldTypes::adBigInt},
        {QStringLiteral("RegistroExcluido"), FieldTypes::adVarChar, 10},
        {QStringLiteral("PeriodoFotos"), FieldTypes::adInteger},
        {QStringLiteral("CadastroExcluido"), FieldTypes::adInteger},
        {QStringLiteral("CadastroMantido"), FieldTypes::adInteger},
        {QStringLiteral("DoacaoNumero"), FieldTypes::adBigInt},
    });
    // The setValue below needs this row to exist as the current one.
    mRs->AddNew();
    mRs->setValue(QStringLiteral("PeriodoFotos"), 24);
    mRs->Update();
}

qint64 modelAjustes::numero(const QString &campo) const
{
    const QVariant v = mRs->value(campo);
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // Text "12" gives 12, "12a" gives -1; a stored -1 looks the same as null.
    return v.isNull() || !ok ? -1 : n;
}
