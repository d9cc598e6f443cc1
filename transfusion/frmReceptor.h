#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class DbConnection;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SelectData;
class SelectList;

/** The recipients (patients) register, RECEPTOR. The birth date, blood
 *  type, CNS and observations (the information frame) are shown and asked
 *  for only from users who may change transfusions; then the mother's name
 *  and a valid CPF are required too. A group changed after transfusions or
 *  reservations is asked first, naming them, and recorded by the database.
 *  The donation window opens it for a quick addition of a beneficiary. */
class frmReceptor : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmReceptor(QWidget *parent = nullptr);

    /** Loads the recipient of codigo for editing (a quick edit from another
     *  window). */
    Q_INVOKABLE void AtualizaDados(int codigo) { CarregaDados(codigo); }

    bool informacoesVisiveis() const { return mInformacoes; }
    void Salvar() override;

    DataCombo *dcbSexo;
    DataCombo *dcbCidade;
    DataCombo *dcbTipoSanguineo;
    QCheckBox *chkCampo_0;
    QPushButton *cmdCEP;
    QGroupBox *fraInformacoes;
    QLineEdit *mskNascimento;
    QPlainTextEdit *txtObservacoes;
    SelectData *datCidade;
    SelectData *datTipoSanguineo;
    SelectList *selSexo;

    /** The postcode as written: two digits, a point, three digits, a dash
     *  and three digits; a text that already holds a point stays. */
    static QString formataCEP(const QString &texto);

protected:
    void CarregaDados(int codigo) override;
    void novoRegistro() override;
    void registroMostrado() override;
    bool ValidaDados() override;
    void aoGravar() override;
    bool gravaOutrasLinhas(DbConnection &db, QString *erro) override;
    void gravado() override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;

private slots:
    void cmdCEP_Click();
    void txtCep_Validate();
    void focoMudou(QWidget *antes, QWidget *agora);

private:
    /** Whether tipo is another blood group than the one loaded, of a saved
     *  recipient whose group this user sees. */
    bool tipoMudou(const QVariant &tipo) const;
    /** A changed group of a recipient with transfusions or reservations:
     *  says which were judged against the group loaded and asks. */
    bool confirmaTipo();

    bool mInformacoes = false;
    QVariant mTipoLido;
    /** The documents the last question named (none: not asked). */
    QStringList mDocumentosDoTipo;
    /** Opened without the right to add: nothing to save until a recipient
     *  is opened. */
    bool mSemRegistro = false;
};
