#pragma once

#include "controls/OrigemConexao.h"
#include "platform/db/Recordset.h"

#include <QDialog>
#include <QPointF>
#include <QString>

#include <array>

class QLabel;
class QTimer;
class axgrid;

/** The pick list of waiting records: one SELECT shown in one list, or two in
 *  two lists one above the other. The user picks a row by a click or by
 *  Enter, optionally after finding it by typing; xCodigo answers the picked
 *  row's code (the SELECT's first column), below 1 when nothing was picked.
 *  The lists are loaded each time the dialog becomes active, from the
 *  connection given by setCon (not owned); unset, the global connection. */
class frmListagem : public QDialog, public OrigemConexao
{
    Q_OBJECT
public:
    explicit frmListagem(QWidget *parent = nullptr);
    ~frmListagem() override;

    /** Shows or hides the second list. */
    void setListagem2(bool bValor);
    bool Listagem2() const { return mListagem2; }
    /** Pixels added to the automatic width of shown column Col (1 to 100) of
     *  both lists at their next load. */
    void ColWidht(qint16 Col, qint16 NewValue);
    /** Loads list 1 from sql. */
    void Atualiza();
    /** Loads list 2 from sql2. */
    void Atualiza2();

    QString sql;
    QString sql2;
    qint16 colPosiciona = 0;
    int xCodigo = 0;

    axgrid *grdLista1;
    QLabel *lblLista2;
    axgrid *grdLista2;
    QTimer *tmrAtualiza;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void grdLista1_Click();
    void grdLista1_KeyDown(int &KeyCode, int &Shift);
    void grdLista1_KeyPress(int &KeyAscii);
    void grdLista2_Click();
    void grdLista2_KeyDown(int &KeyCode, int &Shift);
    void grdLista2_KeyPress(int &KeyAscii);
    void tmrAtualiza_Timer();

private:
    /** What the dialog keeps for each of its lists. */
    struct Lista
    {
        axgrid *grade = nullptr;
        RecordsetPtr rs;
        bool achouBusca = false; // type-ahead has found a row in this list
    };

    void Form_Activate();
    bool Form_KeyDown(QKeyEvent *event);
    bool carrega(Lista &lista, const QString &sqlLista);
    void configuraGrade(axgrid *grade);
    void posicionaListas();
    int twips(int valor) const;

    void clique(Lista &lista);
    void cliqueDoMouse(Lista &lista);
    void enter(Lista &lista, int &KeyCode);
    void digita(Lista &lista, int &KeyAscii);

    Lista mLista1;
    Lista mLista2;
    bool mListagem2 = false;
    std::array<qint16, 101> mLarguraExtra{};
    QString mBusca;
    bool mCarregando = false;
    bool mFalhou = false;
};
