#pragma once

#include <QDialog>

#include <array>

class QLabel;

/** A page of pictures that open the site's analysis dashboards in the web
 *  browser (INI keys Analise1 to Analise3 of section Others): one for each
 *  address the site set, named by where it leads; without any, a line says
 *  how to set them. */
class frmAnaInformacoes : public QDialog
{
    Q_OBJECT
public:
    explicit frmAnaInformacoes(QWidget *parent = nullptr);

    /** The address opened by a picture (0 to 2); empty when not set. */
    QString endereco(int indice) const;

    std::array<QLabel *, 3> imgAnalise;
    QLabel *lblSemAnalise; ///< shown while the site has set no address

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void imgAnalise_Click(int indice);

    std::array<QString, 3> mEnderecos;
};
