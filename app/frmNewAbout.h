#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class clsDataSource;

/** The full-screen splash shown from the opening of the database until the
 *  main window is up. Its background picture comes from NEW_BACKGROUND of
 *  the security database; a copy at 95 % of the picture's width and 80 % of
 *  its height (picDestino) becomes the main window's background. */
class frmNewAbout : public QWidget
{
    Q_OBJECT
public:
    explicit frmNewAbout(QWidget *parent = nullptr);

    /** The scaled copy for the main window's background; empty when the
     *  splash had no picture. */
    QPixmap imagemFundo() const { return mDestino; }

    QLabel *Imagem;
    QLabel *imgBackground;
    QLabel *imgSlogan;
    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblAviso;
    QLabel *picOrigem;
    QLabel *picDestino;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void Form_Activate();

    clsDataSource *mFonte = nullptr;
    QPixmap mOrigem;
    QPixmap mDestino;
    bool mAtivado = false;
};
