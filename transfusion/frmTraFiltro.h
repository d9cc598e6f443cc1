#pragma once

#include <QDialog>

class DataCombo;
class QGroupBox;
class QLineEdit;
class QPushButton;
class SelectData;

/** The processing of one bag before it is transfused: when it was done and,
 *  for a split bag, the final volume, for a leukocyte-depleted one, the
 *  filter. The bag grid shows it modally and reads the answers back. */
class frmTraFiltro : public QDialog
{
    Q_OBJECT
public:
    explicit frmTraFiltro(QWidget *parent = nullptr);

    /** True after OK with valid answers; false after Cancel or a refused OK. */
    bool ValidaCampos() const { return mValida; }
    /** The bag's volume before processing: the final volume's upper bound. */
    void setVolume(double volume) { mVolume = volume; }
    /** The final volume typed, once accepted (0 before). */
    double volumeFinal() const { return mVolumeFinal; }

    QGroupBox *fraData;
    QLineEdit *mskData;
    QGroupBox *fraVolume;
    QLineEdit *txtVolume_Final;
    QGroupBox *fraFiltro;
    DataCombo *dcbFiltro;
    SelectData *datFiltro;
    QPushButton *cmdOk;
    QPushButton *cmdCancelar;

private slots:
    void cmdOk_Click();
    void cmdCancelar_Click();

private:
    bool mValida = false;
    double mVolume = 0;
    double mVolumeFinal = 0;
};
