#pragma once

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariant>

class DataCombo;
class GradeBolsas;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SelectData;
class SelectList;
class axgrid;

/** The pool of a transfusion document ("Pool de Bolsas"): several bags
 *  under one pool number, with one preparation time, processing, final
 *  volume, filter and responsible employee on every row.
 *
 *  OK checks each bag against the recipient's blood type, claims the new
 *  ones (locked and checked again in the save's transaction) and writes the
 *  number and every row in that one transaction. A written bag removed with
 *  Delete leaves the database at once, under the rule of the document's
 *  single bags (RemocaoBolsa), and the other rows take the reduced total
 *  with it. A pool the state system accepted is not opened.
 *
 *  The transfusion window opens it for the current row of its pool grid:
 *  @code
 *      frmPool dlg(this);
 *      dlg.labNrPool->setText(axgPool->TextMatrix(axgPool->Row(), 1));
 *      dlg.datResponsavel->copiaCondicao(*datResponsavel);
 *      dlg.datResponsavel->Refresh();
 *      if (dlg.AtualizaDados(documento, receptor))
 *          dlg.exec();      // then reload the document
 *  @endcode */
class frmPool : public QDialog
{
    Q_OBJECT
public:
    explicit frmPool(QWidget *parent = nullptr);
    ~frmPool() override;

    /** Loads the pool whose number labNrPool shows (a new one when none) of
     *  document movimento, whose recipient is receptor; false, after saying
     *  why, for a pool the state system accepted: it is not to be changed. */
    bool AtualizaDados(int movimento, int receptor);

    /** The pool's total as the window holds it. */
    double volumeFinal() const { return mVolumeFinal; }
    GradeBolsas *gradeBolsas() const { return mGrade; }

    QLabel *labNrPool;
    QLineEdit *mskData;
    QLineEdit *txtVolume_Final;
    DataCombo *dcbBeneficiamento;
    QGroupBox *fraFiltro;
    DataCombo *dcbFiltro;
    DataCombo *dcbResponsavel;
    axgrid *axgBolsa;
    QPushButton *cmdCancelar;
    QPushButton *cmdOk;
    SelectList *selBeneficiamento;
    SelectData *datFiltro;
    SelectData *datResponsavel;

public slots:
    void cmdOk_Click();
    void cmdCancelar_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void dcbBeneficiamento_Click();
    void txtVolume_Final_LostFocus();

private:
    bool ValidaDados();
    /** The writes of OK inside its transaction; false with erro. */
    bool grava(QString *erro);
    void aviso(const QString &texto, int icone);
    void mostraVolume();
    void somaVolume(double delta);
    bool excluiSalva(int marca, QString *erro);

    int mMovimento = -1;
    int mReceptor = -1;
    /** The document's day: the pool's preparation is on it. */
    QDate mDia;
    double mVolumeFinal = 0;
    /** What the pool's bags share, as loaded. */
    struct
    {
        QVariant data;
        QVariant funcionario;
        QVariant beneficiamento;
        QVariant volume;
    } mLido;
    double mUltimoVolume = 0;
    QString mComponenteSHT;
    /** The volume of each bag listed, by component code. */
    QHash<int, double> mVolumes;
    GradeBolsas *mGrade = nullptr;
    bool mEnterAvanca = true;
    bool mFechando = false;
};
