#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "controls/frmSearch.h"
#include "platform/db/Recordset.h"

#include <QMessageBox>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class axgrid;
class DataCombo;
class DbConnection;
class QLineEdit;
class SelectData;

/** Bags received from another blood bank: a receipt document (date, number,
 *  sending bank, employee) and one grid line per received component. Saving
 *  writes the document, each received bag and the stock component made from
 *  it in one transaction, so a received bag is in stock exactly once. */
class TravaSemEspera;

class frmEmpBolRecebida : public DataWindow
{
    Q_OBJECT
public:
    explicit frmEmpBolRecebida(QWidget *parent = nullptr);

    static const QString caption;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void Excluir() override;
    void aoAtivar() override;

    /** Loads document codigo with its bags, or a new blank one (codigo < 0). */
    void CarregaDados(int codigo);
    bool ValidaDados();
    int codigoAtual() const { return mCodigo; }
    /** The claim a save holds on a label and component while it receives
     *  them: two workstations never receive the same bag at once. */
    static QString chaveRecebimento(const QString &etiqueta, int componente);

    /** The grid columns, numbered as the grid numbers them. */
    enum Coluna { Etiqueta = 1, Componente, Vencimento, Volume, Coleta, Iniciais, Segmento, Tipo };

    QLineEdit *txtData;
    QLineEdit *txtDocumento;
    SelectData *datBancoSangue;
    SelectData *datResponsavel;
    DataCombo *dcbBancoSangue;
    DataCombo *dcbCampo[5] = {};
    axgrid *axgBolsa;

private slots:
    void axgBolsa_AfterAddRow(int &Row);
    void axgBolsa_AfterEdit(int &Row, int &Col, QString &NewValue);
    void axgBolsa_BeforeEdit(int &Row, int &Col, bool &Cancel);
    void axgBolsa_BeforeDeleteRow(int &Row, bool &Cancel);
    void axgBolsa_KeyDown(int &KeyCode, int &Shift);
    void axgBolsa_GotFocus();
    void axgBolsa_LostFocus();

private:
    /** Writes the document and its lines inside the open transaction. */
    bool gravaTudo(DbConnection &db, QString *erro, QString *instrucao);
    QMessageBox::StandardButton aviso(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information,
                                      QMessageBox::StandardButtons botoes = QMessageBox::Ok);
    void vaiPara(int linha, int coluna);
    int linhasAGravar() const;
    /** Claims every line's label and component into travas; false with erro
     *  when another workstation is receiving one of them. */
    bool reivindica(std::vector<std::unique_ptr<TravaSemEspera>> &travas, QString *erro);

    int mCodigo = -1;
    RecordsetPtr mRs;
    Binder mBinder;
    /** Saved lines (received-bag codes) whose component has a movement. */
    QSet<int> mUsadas;
    QHash<int, QVariantList> mLidas; ///< each saved line's values as loaded, by its bag
    QString mChavePesquisa = frmSearch::Placeholder;
    int mCampoPesquisa = 0;
};
