#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"
#include "donation/CamposDoador.h"
#include "platform/db/Recordset.h"

#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <memory>

class Conexao;
class DataCombo;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

/** The donor register: looks up a registered donor and corrects the donor's
 *  personal data, address and contacts outside a donation, or deletes the
 *  donor. Donors are created only by the reception. The donor's row of the
 *  photo database is kept beside the main row and only shown here. Each
 *  command checks its own right on mnuParDoaDoador. */
class frmDoador : public DataWindow
{
    Q_OBJECT
public:
    static const QString Chave;

    explicit frmDoador(QWidget *parent = nullptr);
    ~frmDoador() override;

    void Abrir() override;
    void Salvar() override;
    void Excluir() override;
    void aoAtivar() override;

    /** Loads donor Codigo (a code of no donor, -1 included, leaves the
     *  window empty). */
    Q_INVOKABLE void AtualizaDados(int Codigo);

    /** Opens a new donor window in the frame on donor Codigo, as the other
     *  windows do it (create, load, AtualizaDados, show); null when the
     *  frame cannot open it. The caller checks the user's rights. */
    static frmDoador *AbreDoador(int Codigo);

    /** The field check before a save: the first failure is shown. */
    bool ValidaDados();

    int Codigo() const { return mCodigo; }

    /** Shows a modal dialog of this window (the donor search); tests
     *  replace it to act as the user. */
    static std::function<void(QDialog &)> exibeModal;

    std::array<QLineEdit *, 13> txtCampo{};   ///< no box 6: the donor has no document here
    QCheckBox *chkCampo;
    QLineEdit *mskDataNascimento;
    QLabel *lblIniciais;
    std::array<DataCombo *, 6> dcbCampo{};
    DataCombo *dcbNaturalidade;
    DataCombo *dcbProfissao;
    DataCombo *dcbPais;
    DataCombo *dcbCidade;
    QLineEdit *txtCodigoNr;
    QLineEdit *txtCodigoAno;
    QLabel *imgCampo;
    QPushButton *cmdCEP;
    std::array<QPushButton *, 4> cmdRefresh{};   ///< 1 profession, 2 city, 3 birthplace

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void aoFechar() override;

private slots:
    void txtCampo_LostFocus(int index);
    void cmdCEP_Click();
    void cmdRefresh_Click(int index);

private:
    bool permite(const char *direito);
    void mensagem(const QString &texto);
    void AtualizaBotoes();
    /** Opens the donor's photo row again: what the photo database holds. */
    void carregaFoto();

    CamposDoador::Fontes mFontes;
    int mCodigo = -1;
    RecordsetPtr mRsDoador;
    RecordsetPtr mRsFoto;
    std::unique_ptr<Conexao> mFoto;
    Binder mBDoador;
    Binder mBFoto;
    QString mSqlWhere;
    QVariantList mParamsWhere;
    QString mAtualizaCombo;
};
