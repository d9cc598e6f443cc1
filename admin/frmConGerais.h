#pragma once

#include "controls/Binder.h"
#include "controls/DocumentWindow.h"

#include <array>

class DataCombo;
class QLabel;
class QPushButton;
class SelectData;

/** The settings row of the logged-in unit (CONFIGURACAO): the texts that
 *  head printouts and labels, validities, numbers, the unit's own agency,
 *  its responsible physician and its logo. A unit without a row gets one,
 *  keyed by the unit's code, at the first save. Only Salvar is offered.
 *  It shows the site's release cut-off too, which the administrator
 *  changes in a window of its own (frmCorteLiberacao). */
class frmConGerais : public DataWindow
{
    Q_OBJECT
public:
    explicit frmConGerais(QWidget *parent = nullptr);
    ~frmConGerais() override;

    void Salvar() override;
    void aoAtivar() override;

    /** Puts the picture in file arquivo into the row (saved by Salvar); a file
     *  that is no JPEG or GIF, or larger than the limit, is refused. */
    bool carregaImagem(const QString &arquivo);

    /** The record set holding the unit's row. */
    RecordsetPtr registro() const { return mBinder.recordset(); }

    /** Line boxes, but 5, 6 and 7, which take several lines (QPlainTextEdit). */
    std::array<QWidget *, 19> txtCampo;
    SelectData *datCidade;
    SelectData *datAgencia;
    SelectData *datMedico;
    DataCombo *dacCampo;
    DataCombo *dcbAgencia;
    DataCombo *dcbMedicoResponsavel;
    QLabel *imgCampo;
    QLabel *lblCorteLiberacao;
    QPushButton *cmdCorteLiberacao;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void aoFechar() override;

private slots:
    void cmdCorteLiberacao_Click();

private:
    void mostraCorteLiberacao();
    void imgCampo_Click();
    void montaTela();
    void CarregaDados();

    Binder mBinder;
};
