#pragma once

#include "controls/CEP.h"
#include "platform/db/Recordset.h"

#include <QDialog>
#include <QVariantList>

#include <functional>
#include <memory>

class Conexao;
class DataCombo;
class DbConnection;
class ParConfig;
class SelectData;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QStandardItemModel;
class QTableView;

/** The postcode lookup: finds streets in the postcode database by postcode or
 *  by city, street and district, and completes the caller's CEP record with
 *  the chosen one, filling only the parts the caller left empty. */
class frmConCEP : public QDialog
{
    Q_OBJECT
public:
    /** Opens a connection of its own to the postcode database through the
     *  INI access of the run's global connection (gConexao). */
    explicit frmConCEP(QWidget *parent = nullptr);
    /** Opens a connection of its own to the postcode database (INI group
     *  "CEP"), reading the INI file through parSist, the global connection's
     *  INI access; a failed open is reported by the connection. */
    explicit frmConCEP(std::shared_ptr<ParConfig> parSist, QWidget *parent = nullptr);
    /** Works on conexao (not owned), a connection to the postcode database. */
    explicit frmConCEP(DbConnection *conexao, QWidget *parent = nullptr);
    ~frmConCEP() override;

    /** Hands over the caller's record and presets the search fields from its
     *  non-empty parts. The record must outlive the dialog. */
    void setCEP(CEP *nCEP);

    /** Runs the search; answers the number of streets found (0 when none or
     *  nothing to search for). With lFinaliza and exactly one street found,
     *  completes the caller's record and closes the dialog. */
    qint16 Procurar(bool lFinaliza);

    /** The written form (99.999-999) of a typed postcode. */
    static QString FormataCEP(const QString &texto);

    /** The postcode button of a window with an address: looks up what the
     *  boxes hold (a single match completes them at once, otherwise the
     *  lookup is shown through exibe, modally) and writes back the street,
     *  district, city and postcode. */
    static void buscaEndereco(QWidget *janela, QLineEdit *cep, QLineEdit *endereco, QLineEdit *bairro,
                              DataCombo *cidade, const std::function<void(QDialog &)> &exibe);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void mskCEP_LostFocus();
    void dcbCidade_LostFocus();
    void cmdProcurar_Click();
    void cmdConfirmar_Click();
    void grdResultado_RowColChange(const QModelIndex &current, const QModelIndex &previous);

private:
    void carrega();
    void montaJanela();
    void escolheCidade();
    int codigoCidade() const;
    int codigoBairro() const;
    void montaCondicao();
    void selecionaLinha(int linha);
    bool trataTecla(int tecla);

    QLineEdit *mskCEP = nullptr;
    DataCombo *dcbCidade = nullptr;
    QLineEdit *txtEndereco = nullptr;
    DataCombo *dcbBairro = nullptr;
    QPushButton *cmdProcurar = nullptr;
    QLabel *lblResultado = nullptr;
    QTableView *grdResultado = nullptr;
    QLineEdit *txtCEP = nullptr;
    QPushButton *cmdConfirmar = nullptr;
    SelectData *datCidade = nullptr;
    SelectData *datBairro = nullptr;

    std::unique_ptr<Conexao> mConexaoPropria;
    DbConnection *mConexao = nullptr;
    CEP mProprio;
    CEP *mCEP = &mProprio;
    CEP mSelecao;
    QString mCondicao;
    QVariantList mParametros;
    RecordsetPtr mResultado;
    QStandardItemModel *mModelo = nullptr;
};
