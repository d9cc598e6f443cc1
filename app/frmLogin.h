#pragma once

#include "session/Config.h"
#include "platform/db/Recordset.h"

#include <QDialog>

#include <array>
#include <memory>

class DataCombo;
class QLabel;
class QLineEdit;
class QPushButton;
class clsDataSource;
class Permissao;

/** Logs a user in to one unit: lists the units of the security database,
 *  checks the login and password against USUARIO, loads the user's rights in
 *  the chosen unit and, only when all of that succeeded, fills the run state.
 *  The caller shows it modally and reads OK once it is hidden. */
class frmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);
    ~frmLogin() override;

    /** True only after a user was accepted and the rights were loaded. */
    bool OK() const { return mOK; }
    /** The chosen unit as the unit chooser shows it: its name (NomeDaUnidade). */
    QString unidadeEscolhida() const;
    /** The width a dialog needs for its whole title: the title in a title
     *  bar's font (bold, at least 11 points) and room for the window
     *  manager's icon and buttons. */
    static int larguraDoTitulo(const QString &titulo);

    QLabel *Label1;
    DataCombo *dcbUnidade;
    std::array<QLabel *, 2> lblLabels;
    QLineEdit *txtUserName;
    QLineEdit *txtPassword;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    /** Once the window manager has added its border, moves the window back
     *  onto the screen if the border took it past an edge. */
    void showEvent(QShowEvent *event) override;

private:
    /** The user accepted by the current attempt, not yet in the run state. */
    struct Aceito
    {
        int codigo = 0;
        QString nome;
        int funcionario = 0;
        qint16 unidade = 0;
    };

    void Form_Load();
    /** Lists the units; false, the user told why, when they cannot be read. */
    bool leUnidades();
    /** Whether the list holds the units. */
    bool unidadesLidas() const;
    /** Whether event on the unit list opens it or moves in it. */
    static bool usaALista(const QEvent *event);
    void recusa(const QString &mensagem, QWidget *foco);

    void cmdOK_Click();
    void cmdCancel_Click();
    void myDS_ExecuteComplete(const QString &Id, float adStatus, const RecordsetPtr &pRecordset);

    /** Names each unit listed as its settings do (NomeDaUnidade). */
    void nomeiaUnidades(const RecordsetPtr &rs);
    void confereUsuario(const RecordsetPtr &rs);
    /** Whether the main database holds employee funcionario as inactive
     *  (false for none, one it does not hold, or one of no situation). */
    static bool funcionarioInativo(int funcionario);
    /** Stores the Argon2id hash of the typed password in place of an older form. */
    void refazHash(int codigo, const QString &armazenada);
    void carregaPermissao(const RecordsetPtr &rs);
    /** Tells the administrator, once a run, that the program connects as
     *  the databases' owner rather than as the desks' user. */
    void avisaDono();
    /** Tells the administrator, once (the database remembers it), that
     *  employee 1, whom admin is linked to, must be the person who uses it. */
    void avisaAdministrador();

    clsDataSource *myDS = nullptr;
    Config mConfig;
    bool mOK = false;
    std::unique_ptr<Aceito> mAceito;
    bool mDireitosCarregados = false;
};
