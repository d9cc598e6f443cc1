#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"

#include <QMessageBox>
#include <QString>

#include <array>
#include <functional>

class DataCombo;
class DataList;
class DbConnection;
class GradeBolsas;
class QDialog;
class QLineEdit;
class Report;
class SelectData;
class axgrid;

/** The cession and return document: on one date, under one responsible
 *  employee, a list of stock components leaves the unit for another agency,
 *  another blood bank or a plasma industry. Printing the document reports its
 *  bags to the state system first.
 *
 *  The save is one transaction that claims every bag newly entered (locked
 *  and checked again at the document's date), so two workstations never cede
 *  one bag, nor cede a bag being transfused. What the state system has
 *  received stays as it is: a sent bag cannot be removed and a document
 *  holding one cannot be deleted. */
class frmEmpBolCedida : public DataWindow
{
    Q_OBJECT
public:
    static const QString Chave;

    explicit frmEmpBolCedida(QWidget *parent = nullptr);
    ~frmEmpBolCedida() override;

    void Novo() override;
    void Abrir() override;
    void Salvar() override { salva(); }
    void Excluir() override;
    /** true prints, false previews; sends the unsent bags first unless
     *  sending is blocked. */
    void Imprimir(bool loImprime) override;
    void aoAtivar() override;

    /** Loads movement Codigo with its bags (any movement, a transfusion
     *  document too), or a new blank document for a negative code. */
    void AtualizaDados(int Codigo);
    /** True: Imprimir asks nothing and sends nothing. */
    void setBloqueiaEnvioSHT(bool bValor) { mBloqueiaEnvio = bValor; }
    bool salva();
    bool ValidaDados();
    /** Sends the unsent bags (unless blocked) and builds the printout of the
     *  loaded document into report; false when there is nothing to print. */
    bool MontaRelatorio(Report &report);

    int Codigo() const { return mCodigo; }
    GradeBolsas *grade() const { return mGrade; }

    /** The blood bank's own number in the state system (a site setting): the
     *  receiving bank of returns and of documents made at an agency. */
    static int bancoProprio();
    /** Previews transfusion document documento as a cession in a window of
     *  its own, asking nothing and sending nothing. */
    static void visualizaTransfusao(int documento);

    /** Shows a modal dialog of this window (the search); tests act as the
     *  user through it. */
    static std::function<void(QDialog &)> exibeModal;

    QLineEdit *txtDocumento;
    QLineEdit *txtData;
    /** The time the bags leave (stored as HORA_TERMINO, sent with the date). */
    QLineEdit *txtHora;
    /** Only element 4 exists: the responsible employee. */
    std::array<DataCombo *, 5> dcbCampo{};
    DataList *dltDestino;
    DataCombo *dcbAgencia;
    DataCombo *dcbBancoSangue;
    DataCombo *dcbIndReceptora;
    axgrid *axgBolsa;

protected:
    void aoFechar() override;

private slots:
    void dltDestino_Click();

private:
    void aviso(const QString &texto, QMessageBox::Icon icone = QMessageBox::Information);
    bool permite(const QString &direito) const;
    QString descricaoDestino() const;
    void HabilitaDestino(bool foco);
    void AtualizaMenu();
    bool gravaTudo(QString *erro);
    /** For a document with bags the state system accepted: the refusal when
     *  the save would change their receiver or date, inside the transaction. */
    QString confereEnviado(DbConnection &db);
    /** Whether the state system already holds the bag of this document. */
    bool enviada(int bolsa) const;

    int mCodigo = -1;
    RecordsetPtr mRs;
    Binder mBinder;
    GradeBolsas *mGrade = nullptr;
    QString mUltimaChave;
    int mUltimoCampo = 0;
    bool mDestinoClicado = false;
    bool mBloqueiaEnvio = false;

    SelectData *datResponsavel;
    SelectData *datDestino;
    SelectData *datAgencia;
    SelectData *datBancoSangue;
    SelectData *datIndReceptora;
};
