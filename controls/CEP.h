#pragma once

#include <QString>

/** An address as the postcode lookup hands it back: postcode in its written
 *  form (99.999-999), district, state abbreviation, city ("name - UF") and
 *  street. All parts start empty. */
class CEP
{
public:
    QString ZipPostal() const { return mZipPostal; }
    void setZipPostal(const QString &v) { mZipPostal = v; }
    QString Adress2() const { return mAdress2; }
    void setAdress2(const QString &v) { mAdress2 = v; }
    QString State() const { return mState; }
    void setState(const QString &v) { mState = v; }
    QString City() const { return mCity; }
    void setCity(const QString &v) { mCity = v; }
    QString Adress() const { return mAdress; }
    void setAdress(const QString &v) { mAdress = v; }

private:
    QString mZipPostal;
    QString mAdress2;
    QString mState;
    QString mCity;
    QString mAdress;
};
