#pragma once

#include "registers/RegisterWindow.h"

#include <memory>

class Conexao;

/** The units of the installation (SISTEMA, security database): what a user
 *  logs into. Unit 1 and the unit in use cannot be deleted, nor renamed out
 *  of the login's list. */
class frmSistema : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmSistema(QWidget *parent = nullptr);
    ~frmSistema() override;

    void Excluir() override;

protected:
    bool gravaOutrasLinhas(DbConnection &db, QString *erro) override;

private:
    std::unique_ptr<Conexao> mSeguranca;
};
