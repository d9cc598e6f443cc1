#pragma once

#include <QDialog>

#include <array>

class QLabel;

/** A page of pictures that open the site's analysis dashboards in the web
 *  browser (INI keys Analise1 to Analise3 of section Others). */
class frmAnaInformacoes : public QDialog
{
    Q_OBJECT
public:
    explicit frmAnaInformacoes(QWidget *parent = nullptr);

    /** The address opened by a picture (0 to 2); empty when not set. */
    QString endereco(int indice) const;

    std::array<QLabel *, 5> imgAnalise;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void imgAnalise_Click(int indice);

    std::array<QString, 3> mEnderecos;
};
