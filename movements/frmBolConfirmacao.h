#pragma once

#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"

#include <QString>
#include <QVariant>

#include <array>
#include <functional>

class DataCombo;
class DbConnection;
class QCheckBox;
class QDialog;
class QLineEdit;
class SelectData;

/** The receiving unit confirms, bag by bag, that a transferred bag (a
 *  cession or a return addressed to it) arrived, and by whom. At the blood
 *  bank the transfers are those addressed to its own number in the state
 *  system, at an agency those addressed to the agency. Transfusion rows of
 *  the unit's own documents (reservations, pools) are never listed: their
 *  confirmation belongs to the transfusion document. */
class frmBolConfirmacao : public DataWindow
{
    Q_OBJECT
public:
    static const QString Chave;

    explicit frmBolConfirmacao(QWidget *parent = nullptr);
    ~frmBolConfirmacao() override;

    /** The list of bags awaiting receipt. */
    void Novo() override;
    /** The search of the confirmed bags. */
    void Abrir() override;
    void Salvar() override { salva(); }
    void aoAtivar() override;

    bool salva();
    /** Loads bag row Codigo (a BOLSA_MOVIMENTO_BOLSA_ESTOQUE code). */
    void CarregaMovimento(int Codigo);
    int Codigo() const { return mCodigo; }

    /** The awaiting list's and the search's statements for this unit. */
    QString sqlAguardando() const;
    QString sqlConfirmadas() const;

    /** Shows a modal dialog (the list, the search); tests act through it. */
    static std::function<void(QDialog &)> exibeModal;

    /** 3 label, 4 expiry, 5 component; the others do not exist. */
    std::array<QLineEdit *, 6> txtCampo{};
    QCheckBox *chkConfirmacao;
    DataCombo *dcbFuncionario;

protected:
    void aoFechar() override;

private:
    bool permite(const QString &direito) const;
    void AtualizaMenu();
    /** The condition naming this unit as the transfers' addressee. */
    QString destinatario() const;

    int mCodigo = -1;
    QVariant mConfirmadoLido; ///< the row's receipt as loaded
    bool mOferece = true;
    int mAgencia = 0;
    int mBanco = 0;
    QString mUltimaChave;
    int mUltimoCampo = 0;
    SelectData *datFuncionario;
};
