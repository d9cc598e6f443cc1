#pragma once

#include "controls/DocumentWindow.h"

#include <functional>
#include <memory>

class DbConnection;
class QFrame;
class QLabel;
class QLineEdit;
class clsBolsa;

/** The state of a bag at the counter: a scanned label or a typed component
 *  code shows, in large letters, the status of every component found and the
 *  blood group; a single released component's label can be printed, and the
 *  donation or movement history opened. Writes nothing. */
class frmLibConBolsa : public DataWindow
{
    Q_OBJECT
public:
    explicit frmLibConBolsa(QWidget *parent = nullptr, DbConnection *conexao = nullptr);
    ~frmLibConBolsa() override;

    static const QString caption;

    /** Shows the history chosen (the donation's, or the bag label's
     *  movements) in the donation history dialog, modally; tests replace it. */
    static std::function<void(QWidget *parent, bool daDoacao, int doacao, const QString &etiqueta)> mostraHistorico;

    void Imprimir(bool loImprime) override;
    void ConsultarHistorico() override;
    void aoAtivar() override { AtualizaMenu(); }

    /** The query of the box's text (what Enter does). */
    void Consulta();

    int componente() const { return mComponente; }
    int doacao() const { return mDoacao; }
    bool historicoPermitido() const { return mHistorico; }
    /** Whether the label commands are offered. */
    bool imprimePermitido() const { return mImprime; }

    QFrame *fraLiberacao;
    QLabel *Label1;
    QLineEdit *txtEtiquetaBolsa;
    QLabel *lblFase;
    QLabel *labTipoSanguineo;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void aoFechar() override;

private slots:
    void txtEtiquetaBolsa_KeyPress();
    void txtEtiquetaBolsa_GotFocus();

private:
    void AtualizaMenu();
    /** The phase in the bank's type size, made smaller until every bag's
     *  line fits the box: none is cut off above (under the label box) or
     *  below. */
    void ajustaFase(int pontos);

    DbConnection *mConexao;
    int mComponente = -1;
    int mDoacao = -1;
    bool mAutologa = false;
    bool mAferese = false;
    bool mHistorico = false;
    bool mImprime = false;
    std::unique_ptr<clsBolsa> mBolsa;
};
