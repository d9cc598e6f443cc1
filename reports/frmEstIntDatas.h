#pragma once

#include "reports/frmPeriodo.h"

#include <memory>

class QCheckBox;
class Report;
struct Estatistica;

/** Statistics between dates: one statistic, chosen by the menu item that
 *  opened the window, printed over a period, per date or per month. */
class frmEstIntDatas : public frmPeriodo
{
    Q_OBJECT
public:
    explicit frmEstIntDatas(QWidget *parent = nullptr);
    ~frmEstIntDatas() override;

    /** Chooses the statistic by its menu item's name (also the key). */
    void setModulo(const QString &sModulo);
    QString modulo() const { return mModulo; }

    QCheckBox *chkMes = nullptr;

protected:
    bool preparaConsulta(const QDate &de, const QDate &ate, Consulta &consulta) override;
    void imprimeLinhas(const RecordsetPtr &linhas, bool imprimir) override;
    void descartaPreparo() override;

private:
    /** Makes the statistic's report (a shipped layout, or the layout file
     *  fetched again); false after the message when the file cannot be had. */
    bool PreparaEstatistica(const Estatistica &estatistica, bool mensal);
    void AtualizaMenu();

    QString mModulo;
    std::unique_ptr<Report> mRelatorio;
};
