#pragma once

#include <QDialog>
#include <QString>

class DbConnection;
class QPlainTextEdit;
class QPushButton;
class ReportSectionFormat;

/** Prints (loImprime true) or previews the label of one stock component,
 *  only while its status calls it released and usable (checked here, for
 *  every caller). The stem-cell label serves an autologous stem-cell or
 *  apheresis component (both flags true). */
void ImprimeEtiquetaBolsa(bool loImprime, int componente, int doacao, bool autologa, bool aferese,
                          QWidget *parent = nullptr, DbConnection *conexao = nullptr);

/** What the labels print as the donation's irregular antibody screen: the
 *  result (as every document reads it, ResultadoLido) of the exam whose
 *  report legend is "PAI" (a test not done named so); empty when there is
 *  none. */
QString PaiDaDoacao(DbConnection &con, int doacao);

/** The details-section rule of the standard and processed-bag labels: the
 *  watched field's size by its length, the volume caption and box by
 *  whether it is empty. */
void FormataSection17(ReportSectionFormat &f);

/** Edits the serology text printed on an autologous bag's label. */
class frmConBolDoaAutologa : public QDialog
{
    Q_OBJECT
public:
    explicit frmConBolDoaAutologa(QWidget *parent = nullptr);

    QPlainTextEdit *txtCampo;
    QPushButton *cmdOk;

private slots:
    void cmdOk_Click();
};
