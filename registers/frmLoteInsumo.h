#pragma once

#include "registers/RegisterWindow.h"

class DataCombo;
class DataList;
class SelectList;

/** A register of supply batches (anticoagulant, saline, needles, filters,
 *  collection bags): maker, maker's code, batch, month of manufacture and
 *  expiry. One maker's code and batch is stored once per table. The five
 *  windows below differ only by their table and a few fields. */
class frmLoteInsumo : public RegisterWindow
{
    Q_OBJECT
public:
    enum class Tipo { AntiCoagulante, SolucaoFisiologica, Agulha, Filtro, Bolsa };

    /** The month of manufacture (txtCampo_4), shown as "jan/2024". */
    QLineEdit *txtMesAno;
    /** The expiry date, dd/MM/yyyy with "_" placeholders. */
    QLineEdit *mskCampo;
    /** Bag type (bags only). */
    DataCombo *dbcCampo = nullptr;
    SelectList *selTipoBolsa = nullptr;
    /** Situation (filters only). */
    DataList *dlSituacao = nullptr;
    SelectList *selSituacao = nullptr;

    Tipo tipo() const { return mTipo; }
    /** The message of a batch already stored. */
    QString mensagemDuplicado() const;

protected:
    frmLoteInsumo(Tipo tipo, QWidget *parent);

    void registroMostrado() override;
    bool ValidaDados() override;
    void aoGravar() override;
    QString erroDeGravacao(const QString &erro) const override;
    void preparaPesquisa(frmSearch &pesquisa) override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;

private:
    bool ehBolsa() const { return mTipo == Tipo::Bolsa; }

    Tipo mTipo;
};

class frmAntCoagulante : public frmLoteInsumo
{
    Q_OBJECT
public:
    explicit frmAntCoagulante(QWidget *parent = nullptr);
};

class frmSolFisiologica : public frmLoteInsumo
{
    Q_OBJECT
public:
    explicit frmSolFisiologica(QWidget *parent = nullptr);
};

class frmAgulha : public frmLoteInsumo
{
    Q_OBJECT
public:
    explicit frmAgulha(QWidget *parent = nullptr);
};

class frmFiltro : public frmLoteInsumo
{
    Q_OBJECT
public:
    explicit frmFiltro(QWidget *parent = nullptr);
};

class frmBolsa : public frmLoteInsumo
{
    Q_OBJECT
public:
    explicit frmBolsa(QWidget *parent = nullptr);
};
