#pragma once

#include "registers/RegisterWindow.h"

#include <QSet>

#include <array>
#include <memory>

class Conexao;
class QCheckBox;
class axgrid;

/** The modules on which rights are granted (MODULO), with their default
 *  rights and the units that offer them (MODULO_SISTEMA), saved together in
 *  one transaction. The modules that reach this window and the users window
 *  cannot be deleted, renamed or taken from unit 1, and this window's module
 *  keeps its default "C": nobody could administer the system otherwise.
 *  A save adds and removes only the units added and removed here: another
 *  workstation's change to the module's units meanwhile stays. */
class frmModulo : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmModulo(QWidget *parent = nullptr);
    ~frmModulo() override;

    void Excluir() override;

    std::array<QCheckBox *, 5> chkCampo;
    axgrid *axgSistema;

protected:
    void novoRegistro() override;
    void registroMostrado() override;
    void aoGravar() override;
    bool ValidaDados() override;
    bool gravaOutrasLinhas(DbConnection &db, QString *erro) override;
    void preparaPesquisa(frmSearch &dlg) override;

private slots:
    void axgSistema_AfterEdit(int &Row, int &Col, QString &NewValue);
    void axgSistema_KeyDown(int &KeyCode, int &Shift);

private:
    QString nomeGravado(int codigo) const;

    std::unique_ptr<Conexao> mSeguranca;
    /** The units of the grid's codes, as its rows hold them now. */
    QSet<int> unidadesDaGrade() const;

    /** The units the module on screen had when it was loaded. */
    QSet<int> mUnidadesLidas;
    /** The name stored for the module on screen when the save began. */
    QString mNomeAnterior;
};
