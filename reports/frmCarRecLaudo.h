#pragma once

#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"

class axgrid;
class DataCombo;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SelectData;

/** "Carta para Recebimento de Laudo": the donations whose donors must come
 *  for their exam report, merged into the letter template and printed in one
 *  run that records history 11 and clears each donation's flag, all or
 *  nothing. The run writes on a connection of its own, so that work other
 *  windows do on the shared one meanwhile is never rolled back with it. */
class frmCarRecLaudo : public DataWindow
{
    Q_OBJECT
public:
    explicit frmCarRecLaudo(QWidget *parent = nullptr);
    ~frmCarRecLaudo() override;

    void Imprimir(bool loImprime) override;
    void aoAtivar() override;

    /** The letters' template and data file names. */
    static QString modelo() { return QStringLiteral("ovd_recepcao_carta_receber_laudo.doc"); }
    static QString arquivoDados();

    axgrid *axgLista;
    QLineEdit *nrLinhas;
    QLineEdit *nrCopias;
    SelectData *datDoador;
    DataCombo *cboDoador;
    QLabel *lblNrRegistros;
    QProgressBar *pgbRegistros;
    QPushButton *cmdGerarLista;
    QPushButton *cmdGerarListaDoador;
    QPushButton *cmdSimNao;

private slots:
    void cmdGerarLista_Click();
    void cmdGerarListaDoador_Click();
    void cmdSimNao_Click();
    void axgLista_Click();
    void axgLista_DblClick();
    void axgLista_KeyDown(int &KeyCode, int &Shift);
    void axgLista_KeyUp(int &KeyCode, int &Shift);
    void axgLista_GotFocus();

protected:
    void aoFechar() override;

private:
    /** Reads the list (the awaiting one, or one donor's) and fills the grid
     *  up to limite rows. */
    void geraLista(bool doDoador, int limite);
    void preencheLinha(int linha);
    void destaca();
    void abreDoador();
    void mensagem(const QString &texto);

    RecordsetPtr mLista;
    bool mListaDoDoador = false;
    int mDoadorDaLista = 0;
    int mDestacada = 0;
    int mReaberta = -1;
};
