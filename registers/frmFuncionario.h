#pragma once

#include "registers/RegisterWindow.h"

#include <memory>

class Conexao;
class DbConnection;
class DataCombo;
class QLabel;
class SelectList;

/** The employees: name, number, situation and the picture of the signature
 *  printed on donor cards. Deleting an employee also deletes the users of
 *  the security database linked to him, which needs the right to delete
 *  users and never takes the administrator or the user logged in.
 *
 *  One person is one employee with one active user: an employee saved
 *  inactive keeps no active user. His active users go inactive with him,
 *  asked first (which needs the right to change users, and never takes the
 *  administrator or the user logged in); read again inside the save's
 *  transaction, with the employee's row held, so that a user given to him
 *  from another workstation meanwhile refuses the save. */
class frmFuncionario : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmFuncionario(QWidget *parent = nullptr);
    ~frmFuncionario() override;

    void Excluir() override;

    /** Largest signature file taken. */
    static constexpr qint64 kTamanhoMaximoAssinatura = 1024 * 1024;

    /** Takes the signature from an image file into the record on screen
     *  (saved with it); refuses, with a message, a file that is not an
     *  image or is larger than 1 MB. */
    bool carregaAssinatura(const QString &arquivo);

    QLineEdit *mskCampo;
    DataCombo *dcbSituacao;
    QLabel *imgCampo;
    SelectList *selSituacao;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool ValidaDados() override;
    bool gravaOutrasLinhas(DbConnection &db, QString *erro) override;
    bool excluiRegistro(FBDataProvider &dados, int codigo, QString *erro, int *linhas) override;
    void preparaRelatorio(Report &relatorio, bool imprimir) override;

private slots:
    void imgCampo_Click();

private:
    struct Usuario
    {
        int codigo;
        QString login;
    };
    /** The security database's connection, opened again when lost; null
     *  when it cannot be. */
    DbConnection *seguranca();
    /** The users linked to the employee (only the active ones with
     *  soAtivos); false when the security database cannot be read. */
    bool usuariosDo(int funcionario, QList<Usuario> *usuarios, bool soAtivos = false);
    /** Whether the save goes on: an employee saved inactive with active
     *  users takes them with him only when told so ("Não" the default), and
     *  only users the editor may inactivate. */
    bool confirmaUsuariosAtivos();
    /** Whether the save goes on: an active employee named as another one
     *  that is active or has a user (whatever the case, accents and repeated
     *  blanks) is one person twice, and the user is asked first, "Não" the
     *  default. */
    bool confirmaNomeRepetido();

    std::unique_ptr<Conexao> mSeguranca;
    QList<Usuario> mUsuariosAExcluir;
    /** The active users the editor agreed to inactivate with the employee. */
    QList<int> mUsuariosAInativar;
};
