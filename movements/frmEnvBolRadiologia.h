#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "controls/frmSearch.h"
#include "platform/db/Recordset.h"

#include <QMessageBox>
#include <QString>

class axgrid;
class DataCombo;
class DbConnection;
class GradeBolsas;
class QLineEdit;
class SelectData;

/** A dispatch of stock components to irradiation: a numbered document with
 *  its date, responsible employee and bags, and its control sheet. It writes
 *  no movement and changes no component's status. */
class frmEnvBolRadiologia : public DataWindow
{
    Q_OBJECT
public:
    explicit frmEnvBolRadiologia(QWidget *parent = nullptr);

    static const QString caption;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void Excluir() override;
    void Imprimir(bool loImprime) override;
    void aoAtivar() override { AtualizaMenu(); }

    /** Loads dispatch codigo, or a new one (codigo < 0). */
    void AtualizaDados(int codigo);
    bool ValidaDados();
    int codigoAtual() const { return mCodigo; }
    GradeBolsas *grade() const { return mGrade; }

    QLineEdit *txtData;
    QLineEdit *txtDocumento;
    SelectData *datResponsavel;
    DataCombo *dcbFuncionario;
    axgrid *axgBolsa;

private:
    void AtualizaMenu();
    bool gravaTudo(DbConnection &db, QString *erro);
    QMessageBox::StandardButton aviso(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information,
                                      QMessageBox::StandardButtons botoes = QMessageBox::Ok);

    int mCodigo = -1;
    RecordsetPtr mRs;
    Binder mBinder;
    GradeBolsas *mGrade;
    QString mChavePesquisa = frmSearch::Placeholder;
    int mCampoPesquisa = 0;
};
