#pragma once

#include <QDialog>

class QLabel;

/** The acknowledgements: shown once after the first login of a run and on
 *  each double click on the main window's background. The names are the
 *  site's (INI keys Idealizadores and Colaboradores of section Others). */
class frmAgradecimento : public QDialog
{
    Q_OBJECT
public:
    explicit frmAgradecimento(QWidget *parent = nullptr);
    ~frmAgradecimento() override;

    QLabel *lblTexto;
    QLabel *lblIdealizadores;
    QLabel *labIdealizadores;
    QLabel *lblColaboradores;
    QLabel *labColaboradores;
    QLabel *lblFrase;
    QLabel *imgFoto;

private:
    void Form_Load();
};
