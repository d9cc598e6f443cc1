#pragma once

#include "reports/frmPeriodo.h"

#include <functional>
#include <memory>

class Report;

/** Donor listings over a period of donation dates: adverse reactions,
 *  donor cards to send, donation frequency, the donor ranking and
 *  self-exclusions, chosen by the menu item that opened the window. */
class frmLisIntDatas : public frmPeriodo
{
    Q_OBJECT
public:
    explicit frmLisIntDatas(QWidget *parent = nullptr);
    ~frmLisIntDatas() override;

    /** Chooses the listing by its menu item's name (also the key). */
    void setModulo(const QString &sModulo);
    QString modulo() const { return mModulo; }

    /** The listing's statement over the period (the ranking takes at most
     *  quantidade donors); empty for an unknown listing. */
    static Consulta MontaSQL(const QString &modulo, const QDate &de, const QDate &ate, int unidade,
                             int quantidade = 20);

    /** The input box of the ranking: answers false when cancelled. Tests
     *  replace it. */
    using Pergunta = std::function<bool(const QString &titulo, const QString &prompt, QString &resposta)>;
    static void setPergunta(Pergunta pergunta);

protected:
    bool preparaConsulta(const QDate &de, const QDate &ate, Consulta &consulta) override;
    void imprimeLinhas(const RecordsetPtr &linhas, bool imprimir) override;

private:
    QString mModulo;
    std::unique_ptr<Report> mRelatorio;
};
