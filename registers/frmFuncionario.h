#pragma once

#include "registers/RegisterWindow.h"

#include <memory>

class Conexao;
class DataCombo;
class QLabel;
class SelectList;

/** The employees: name, number, situation and the picture of the signature
 *  printed on donor cards. Deleting an employee also deletes the users of
 *  the security database linked to him, which needs the right to delete
 *  users and never takes the administrator or the user logged in. */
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
    /** The users linked to the employee; false when the security database
     *  cannot be read. */
    bool usuariosDo(int funcionario, QList<Usuario> *usuarios);
    /** Whether the save goes on: an active employee named as another active
     *  one (whatever the case, accents and repeated blanks) is one person
     *  twice, and the user is asked first, "Não" the default. */
    bool confirmaNomeRepetido();

    std::unique_ptr<Conexao> mSeguranca;
    QList<Usuario> mUsuariosAExcluir;
};
