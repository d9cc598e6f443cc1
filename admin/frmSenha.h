#pragma once

#include "controls/DocumentWindow.h"
#include "platform/db/Recordset.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>

class Conexao;
class DataCombo;
class DataList;
class DbConnection;
class FonteRecordset;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

/** Users and passwords: tab "Senha" changes the logged-in user's own
 *  password; tab "Usuário" creates, changes and deletes users and sets their
 *  rights on the modules of the logged-in unit, for editors holding "I" on
 *  the window's module. Every change checks the editor's rights again as it
 *  runs; an editor other than the administrator sees and grants only what he
 *  holds himself. */
class frmSenha : public DataWindow
{
    Q_OBJECT
public:
    explicit frmSenha(QWidget *parent = nullptr);
    ~frmSenha() override;

    void Novo() override;
    void Abrir() override;
    void Salvar() override;
    void Excluir() override;
    void aoAtivar() override;

    /** USUARIO.CODIGO of the user on tab "Usuário"; -1 for a new user. */
    int usuarioAtual() const { return mUsuario; }
    bool modoCopia() const { return mCopia; }
    /** The module rows with the shown user's rights. */
    RecordsetPtr modulos() const { return mModulos; }
    /** Loads a user as the search would (tests, and Abrir). */
    void carregaUsuario(int codigo);

    QTabWidget *tabSenhas;
    std::array<QLineEdit *, 5> txtCampo;
    QGroupBox *fraUsuario;
    DataCombo *DCFuncionario;
    QPushButton *cmdFuncionario;
    QComboBox *cboCampo;
    DataCombo *DCUsuarios;
    QPushButton *botDefinirSenha;
    QGroupBox *fraModulos;
    DataList *DLModulos;
    std::array<QCheckBox *, 5> chkPermis;

private slots:
    void DCFuncionario_Change();
    void DCUsuarios_Change();
    void DLModulos_Change();
    void botDefinirSenha_Click();
    void cmdFuncionario_Click();
    void chkPermis_Click(int index);

protected:
    void aoFechar() override;

private:
    void montaTela();
    void CarregaDados(int codigo);
    /** Reads user codigo's name, login and situation as stored now and shows
     *  them, as the next save's reference; false when he is gone. */
    bool mostraUsuario(int codigo);
    void abreModulos(int usuario);
    void AtualizaPermissoes(const QString &nome);
    /** The main database's employees by code, for the users search. */
    static QHash<int, QString> nomesDosFuncionarios();
    void AtualizaBotoes();
    void leFuncionarios();

    void salvaSenhaPropria();
    void salvaUsuario();
    /** Writes the module rows for usuario inside the open transaction. */
    bool gravaPermissoes(DbConnection &db, int usuario, QString *erro);
    /** Refuses (after its message) what no editor may do to user alvo. */
    bool podeMexerEm(int alvo, const QString &titulo);
    /** Notes the rights shown as loaded, to tell the editor's changes. */
    void guardaCarregados();
    /** Names each module row as the list shows it: its description and,
     *  where the frame's menus hold it, its menu path. */
    void rotulaModulos();

    std::unique_ptr<Conexao> mSeguranca;
    FonteRecordset *mFonteFuncionarios;
    FonteRecordset *mFonteUsuarios;
    FonteRecordset *mFonteModulos;
    RecordsetPtr mModulos;
    using Marcas = std::array<bool, 5>;
    QHash<int, Marcas> mCarregados;
    int mUsuario = -1;
    /** The user's columns as loaded (the save writes only the changed ones)
     *  and the boxes as they showed them. */
    QVariant mNomeLido;
    QVariant mLoginLido;
    QVariant mSituacaoLida;
    QString mNomeMostrado;
    QString mLoginMostrado;
    int mSituacaoMostrada = 0;
    bool mCopia = false;
    bool mRetornando = false;
    QString mUltimaChave;
    int mUltimoCampo = 0;
};
