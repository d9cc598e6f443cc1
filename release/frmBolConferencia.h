#pragma once

#include "controls/DocumentWindow.h"
#include "controls/frmSearch.h"

#include <QMap>
#include <QString>
#include <QVariant>

class DbConnection;
class QComboBox;
class QFrame;
class QLineEdit;
class QTabWidget;

/** The two release checks of a stock component: a first employee (holding the
 *  first-check right) reads label, code, maker code, batch and segment off the
 *  bag; another employee reads label and code again. Each check stores its
 *  employee and date on the component and a donation history row. */
class frmBolConferencia : public DataWindow
{
    Q_OBJECT
public:
    explicit frmBolConferencia(QWidget *parent = nullptr, DbConnection *conexao = nullptr);

    static const QString caption;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void Imprimir(bool loImprime) override;
    void aoAtivar() override { AtualizaMenu(); }

    void CarregaBolsa(int componente, int componente1, int componente2);
    /** True when the typed values of the tab in front match the stored ones. */
    bool ValidaDados();

    /** Records check 1 or 2 of the typed code for employee, in one transaction
     *  with its history row, re-checking there everything the Enter step
     *  checks; answers false after showing why. */
    static bool GravaConferencia(DbConnection *conexao, int conferencia, const QString &codigo, int funcionario,
                                 bool direitoPrimeira, QWidget *parent = nullptr);
    /** The refusal of a check state, empty when the check may be made. */
    static QString recusaEstado(int conferencia, const QString &codigo, const QVariant &c1, const QVariant &c2,
                                int funcionario);
    /** Whether the user holds the first-check right. */
    static bool direitoPrimeira();

    int componente() const { return mComponente; }

    QTabWidget *sstConferencia;
    QFrame *fraPrimeira;
    QFrame *fraSegunda;
    QMap<int, QLineEdit *> txtInput;
    QLineEdit *txtCampo[2];
    QComboBox *dcbFuncionario1;
    QComboBox *dcbFuncionario2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void aoFechar() override;

private slots:
    void sstConferencia_Click();
    void txtInput_KeyPress(int index);
    void txtInput_LostFocus(int index);

private:
    void AtualizaMenu();
    bool falha(const QString &texto);
    /** A box's text as read off the bag: without a reader's symbology
     *  identifier, in capitals; a label's number its last 11 characters. */
    QString lido(int index) const;
    void mostraFuncionario(QComboBox *combo, const QVariant &codigo);
    bool isencaoSegmento(int doacao, bool *autologa = nullptr);

    DbConnection *mConexao;
    int mComponente = -1;
    int mComponente1 = -1;
    int mComponente2 = -1;
    int mDoacao = 0;
    bool mAutologa = false;
    bool mIsencao = false;
    QString mChavePesquisa = frmSearch::Placeholder;
    int mColunaPesquisa = 0;
};
