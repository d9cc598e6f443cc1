#pragma once

#include "registers/RegisterWindow.h"

#include <QHash>

class DataCombo;
class QLabel;
class SelectList;
class axgrid;

/** The blood components and, per component, the recipient and donor blood
 *  types a transfusion of it accepts. The pairs are written with the
 *  component in one transaction; a pair removed from the grid leaves the
 *  database only when the component is saved. A save writes only the pairs
 *  changed, added or removed here, and refuses, naming the row, one that
 *  another workstation changed or removed since the grid was loaded. */
class frmComSanguineo : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmComSanguineo(QWidget *parent = nullptr);

    /** Codes of the stored pairs removed from the grid, deleted at the save. */
    QList<int> paresExcluidos() const { return mExcluidos; }

    DataCombo *dcbConclusao;
    SelectList *selCompatibilidade;
    axgrid *axgCompatibilidade;
    /** Shown while the component has no state code (CODIGO_SHTW). */
    QLabel *lblSemCodigoSHTW = nullptr;

protected:
    void CarregaDados(int codigo) override;
    bool ValidaDados() override;
    void aoGravar() override;
    bool gravaOutrasLinhas(DbConnection &db, QString *erro) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void txtCampo1_Enter();
    void txtCampo8_Change();
    void axgCompatibilidade_AfterAddRow(int &Row);
    void axgCompatibilidade_BeforeDeleteRow(int &Row, bool &Cancel);
    void axgCompatibilidade_KeyDown(int &KeyCode, int &Shift);

private:
    void carregaGrade(int componente);
    /** Refuses (after its message) a density or an empty-bag weight that no
     *  blood component or bag has. */
    bool medidasPossiveis();
    /** The grid rows that hold a pair: all but an empty last row. */
    int linhasAGravar() const;

    /** A stored pair as the grid loaded it. */
    struct Par
    {
        int receptor = 0;
        int doador = 0;
    };
    /** The pairs as loaded, by their codes. */
    QHash<int, Par> mLidos;
    /** The blood types' names by code, as the grid's lists show them. */
    QHash<int, QString> mNomesTipos;
    QList<int> mExcluidos;
    bool mGradeComFoco = false;
};
