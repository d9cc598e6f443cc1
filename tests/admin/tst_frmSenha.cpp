#include "admin/frmDefineSenha.h"
#include "admin/frmSenha.h"
#include "app/frmLogin.h"
#include "controls/CliqueConsumido.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/frmSearch.h"
#include "platform/IniFile.h"
#include "platform/db/GuardaDoLido.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "session/SenhaUsuario.h"
#include "tests/support/CliqueNaTela.h"
#include "tests/support/Piloto.h"
#include "tests/support/ProximoModal.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TransacaoRival.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QScopeGuard>
#include <QTest>

namespace {

// Modules of the test: the window's own, one that grants no printing by
// default, and one the restricted editor does not consult.
constexpr int kManSenha = 141;
constexpr int kTroUsuario = 140;
constexpr int kAjuda = 151;

// Users: 2 edits users, 3 held those rights at login but lost them since,
// 4 and 5 are edited, 5 has rights to copy.
constexpr int kGestor = 2;
constexpr int kDestituido = 3;
constexpr int kAlvo = 4;
constexpr int kModelo = 5;
// 6 holds less than the editor: his login and password are the editor's to reset.
constexpr int kSubordinado = 6;

/** A frame that notes the windows asked of it. */
class FrameQueAnota : public TestEnv::FrameDeTeste
{
public:
    QWidget *abreJanela(const QString &nomeItem) override
    {
        pedidas << nomeItem;
        return nullptr;
    }
    QStringList pedidas;
};

} // namespace

/** The users window on a security database: who may create, change, copy
 *  rights, reset, delete; the rights written; the own password; logins. */
class tst_frmSenha : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    QStringList mMensagens;
    DbConnection mSeg;

    TestEnv::Dono mDono;

    // A fixture's statement: one the desks' user may not run (a delete the
    // program never makes) is the owner's.
    void executa(const QString &sql, const QVariantList &valores = {})
    {
        QString erro;
        QVERIFY2(mDono.executaNaConexao(mSeg, sql, valores, &erro), qPrintable(erro + QLatin1Char('\n') + sql));
    }

    QHash<QString, QString> mHashes;

    /** An active employee, Ana Lima (40), for a user to be given. */
    void funcionariaAna()
    {
        QVERIFY(gConexao->Ativa()->Execute(QStringLiteral(
            "UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (40, 'Ana Lima', 'Ativo') MATCHING (CODIGO)")));
    }

    static void escolheAna(frmSenha &w) { escolheFuncionario(w, 40); }

    /** An active employee, for a new user made after it (every user is an
     *  employee's). */
    void funcionario(int codigo, const QString &nome)
    {
        QVERIFY(gConexao->Ativa()->Execute(QStringLiteral("UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) "
                                                          "VALUES (?, ?, 'Ativo') MATCHING (CODIGO)"),
                                           {codigo, nome}));
    }

    static void escolheFuncionario(frmSenha &w, int codigo)
    {
        w.DCFuncionario->setBoundText(codigo);
        emit w.DCFuncionario->Change();
    }

    void usuario(int codigo, const QString &login, const QString &senha)
    {
        // Hashing is slow on purpose: once per password for the whole run.
        if (!mHashes.contains(senha))
            mHashes.insert(senha, GeraHashSenha(senha));
        executa(QStringLiteral("INSERT INTO USUARIO (CODIGO, LOGIN, SENHA, NOME, SITUACAO) VALUES (?, ?, ?, ?, 'Ativo')"),
                {codigo, login, mHashes.value(senha), QStringLiteral("Nome ") + login});
    }

    void direito(int usuario, int modulo, const QString &letras)
    {
        auto f = [&](char c) { return letras.contains(QLatin1Char(c)) ? 1 : 0; };
        executa(QStringLiteral("UPDATE OR INSERT INTO PERMISSAO (MODULO, USUARIO, CONSULTAR, ALTERAR, INCLUIR, "
                               "EXCLUIR, IMPRIMIR) VALUES (?, ?, ?, ?, ?, ?, ?) MATCHING (USUARIO, MODULO)"),
                {modulo, usuario, f('C'), f('A'), f('I'), f('E'), f('P')});
    }

    /** A user's rights on a module as letters; "-" without a row. */
    QString letras(int usuario, int modulo)
    {
        RecordsetPtr rs = mSeg.openRecordset(
            QStringLiteral("SELECT CONSULTAR, INCLUIR, ALTERAR, EXCLUIR, IMPRIMIR FROM PERMISSAO "
                           "WHERE USUARIO=? AND MODULO=?"), {usuario, modulo});
        if (!rs || rs->RecordCount() == 0)
            return QStringLiteral("-");
        rs->MoveFirst();
        QString s;
        const char *l = "CIAEP";
        for (int i = 0; i < 5; ++i)
            if (rs->value(i).toInt() != 0)
                s += QLatin1Char(l[i]);
        return s;
    }

    QVariant valor(const QString &sql, const QVariantList &valores = {})
    {
        return mSeg.scalar(sql, valores);
    }

    /** Logs editor in with the rights he had at login. */
    void entra(int editor)
    {
        gUsuario = editor;
        gUnidade = 1;
        gPermissao = std::make_unique<Permissao>();
        if (editor == 1) {
            gPermissao->Add(QStringLiteral("x"), true, true, true, true, true, QStringLiteral("mnuFerManSenha"));
            return;
        }
        gPermissao->Add(QStringLiteral("x"), true, true, true, false, true, QStringLiteral("mnuFerManSenha"));
        gPermissao->Add(QStringLiteral("y"), true, false, true, false, false, QStringLiteral("mnuFerTroUsuario"));
    }

    bool mensagem(const QString &trecho) const
    {
        for (const QString &m : mMensagens)
            if (m.contains(trecho))
                return true;
        return false;
    }

    /** The users search open on screen, searched for the login "modelo";
     *  null when none is open. */
    static frmSearch *pesquisaModelo()
    {
        auto *dlg = qobject_cast<frmSearch *>(QApplication::activeModalWidget());
        if (!dlg)
            return nullptr;
        dlg->txtChave->setText(QStringLiteral("modelo"));
        dlg->cboCampo->setCurrentIndex(dlg->cboCampo->findText(QStringLiteral("Login")));
        dlg->cmdPesquisar->click();
        return dlg;
    }

    void escolheModulo(frmSenha &w, int modulo)
    {
        const QString nome = valor(QStringLiteral("SELECT NOME FROM MODULO WHERE CODIGO=?"), {modulo}).toString();
        w.DLModulos->setBoundText(nome);
        emit w.DLModulos->Change();
    }

    void marca(frmSenha &w, int modulo, const QString &letras)
    {
        escolheModulo(w, modulo);
        const char *l = "CIAEP";
        for (int i = 0; i < 5; ++i) {
            QCheckBox *c = w.chkPermis[i];
            if (c->isEnabled() && c->isChecked() != letras.contains(QLatin1Char(l[i])))
                c->click();
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        TestEnv::copyAllDatabases(mDir.path());
        TestEnv::writeIni(mDir.path(), mDir.path());
        IniFile::setValue(mDir.filePath(QStringLiteral("Zelbo.ini")), QStringLiteral("System"),
                          QStringLiteral("OptionsName"), QStringLiteral("No"));
        IniFile::setValue(mDir.filePath(QStringLiteral("Zelbo.ini")), QStringLiteral("System"),
                          QStringLiteral("Name"), QStringLiteral("%"));
        Mensagens::setHook([this](QMessageBox::Icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons botoes) {
            mMensagens << title + QLatin1Char('|') + text;
            return botoes.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        QVERIFY2(mSeg.open(TestEnv::embedded(mDir.filePath(QStringLiteral("Kq.fdb")))), qPrintable(mSeg.lastError()));
        // Printing on this module is not the module's to grant.
        executa(QStringLiteral("UPDATE MODULO SET IMPRIMIR=0 WHERE CODIGO=?"), {kTroUsuario});

        gConexao = new Conexao;
        gConexao->parSist().setPathConf(mDir.path());
        gConexao->parSist().setArqConf(QStringLiteral("Zelbo.ini"));
        QVERIFY(gConexao->Abrir(QStringLiteral("Prod")));
        gModo = QStringLiteral("Prod");
        // As the program's frame does: a dialog closed by a click keeps the
        // rest of the double click from the window beneath.
        CliqueConsumido::vigiaDialogos();
    }

    void cleanupTestCase()
    {
        Mensagens::setHook({});
        delete gConexao;
        gConexao = nullptr;
    }

    void init()
    {
        mMensagens.clear();
        executa(QStringLiteral("DELETE FROM USUARIO WHERE CODIGO>1"));
        usuario(kGestor, QStringLiteral("gestor"), QStringLiteral("g"));
        usuario(kDestituido, QStringLiteral("destituido"), QStringLiteral("d"));
        usuario(kAlvo, QStringLiteral("alvo"), QStringLiteral("a"));
        usuario(kModelo, QStringLiteral("modelo"), QStringLiteral("m"));
        usuario(kSubordinado, QStringLiteral("subordinado"), QStringLiteral("s"));
        direito(kGestor, kManSenha, QStringLiteral("CIAE"));
        direito(kGestor, kTroUsuario, QStringLiteral("CI"));
        direito(kDestituido, kManSenha, QStringLiteral("C"));
        direito(kDestituido, kTroUsuario, QStringLiteral("CI"));
        direito(kAlvo, kAjuda, QStringLiteral("C"));
        direito(kModelo, kTroUsuario, QStringLiteral("CIAEP"));
        direito(kModelo, kAjuda, QStringLiteral("CIAEP"));
        direito(kModelo, kManSenha, QStringLiteral("C"));
        direito(kSubordinado, kTroUsuario, QStringLiteral("C"));
    }

    /** Every change re-reads the editor's rights as it runs; nobody touches
     *  the administrator but himself, nobody deletes or inactivates himself. */
    void acoes_data()
    {
        QTest::addColumn<int>("editor");
        QTest::addColumn<QString>("acao");
        QTest::addColumn<bool>("permitido");
        const struct { const char *nome; int codigo; bool temDireito; } editores[] = {
            {"admin", 1, true}, {"editor", kGestor, true}, {"rights taken away", kDestituido, false}};
        for (const auto &e : editores) {
            for (const char *acao : {"create", "change", "copy", "reset", "delete"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(e.nome), QLatin1String(acao))))
                    << e.codigo << QString::fromLatin1(acao) << e.temDireito;
            // User 4 holds a right the restricted editors lack.
            QTest::newRow(qPrintable(QStringLiteral("%1 deletes a user holding more").arg(QLatin1String(e.nome))))
                << e.codigo << "delete richer" << (e.codigo == 1);
            QTest::newRow(qPrintable(QStringLiteral("%1 edits user 1").arg(QLatin1String(e.nome))))
                << e.codigo << "user 1" << (e.codigo == 1);
            QTest::newRow(qPrintable(QStringLiteral("%1 deletes self").arg(QLatin1String(e.nome))))
                << e.codigo << "delete self" << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 inactivates self").arg(QLatin1String(e.nome))))
                << e.codigo << "inactivate self" << false;
        }
    }

    void acoes()
    {
        QFETCH(int, editor);
        QFETCH(QString, acao);
        QFETCH(bool, permitido);
        entra(editor);
        frmSenha w;
        QVERIFY(w.fraUsuario->isEnabled());
        w.tabSenhas->setCurrentIndex(1);
        const int usuarios = valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO")).toInt();

        if (acao == QLatin1String("create")) {
            funcionario(42, QStringLiteral("Novo Usuário"));
            w.Novo();
            escolheFuncionario(w, 42);
            w.txtCampo[4]->setText(QStringLiteral("novo"));
            Piloto p({Piloto::senha(QStringLiteral("segredo"), QStringLiteral("segredo"))});
            w.Salvar();
            QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE LOGIN='novo'")).toInt(), permitido ? 1 : 0);
            QCOMPARE(w.usuarioAtual() > 0, permitido);
        } else if (acao == QLatin1String("change")) {
            w.carregaUsuario(kSubordinado);
            w.txtCampo[4]->setText(QStringLiteral("outro"));
            w.Salvar();
            QCOMPARE(valor(QStringLiteral("SELECT LOGIN FROM USUARIO WHERE CODIGO=?"), {kSubordinado}).toString(),
                     permitido ? QStringLiteral("outro") : QStringLiteral("subordinado"));
        } else if (acao == QLatin1String("copy")) {
            w.carregaUsuario(kAlvo);
            w.DCUsuarios->setBoundText(kModelo);
            emit w.DCUsuarios->Change();
            QVERIFY(w.modoCopia());
            w.Salvar();
            QCOMPARE(letras(kAlvo, kTroUsuario) != QLatin1String("-"), permitido);
        } else if (acao == QLatin1String("reset")) {
            w.carregaUsuario(kSubordinado);
            Piloto p({Piloto::senha(QStringLiteral("Nova"), QStringLiteral("Nova"))});
            w.botDefinirSenha->click();
            const QString hash = valor(QStringLiteral("SELECT SENHA FROM USUARIO WHERE CODIGO=?"), {kSubordinado}).toString();
            QCOMPARE(ConfereSenha(QStringLiteral("nova"), hash), permitido);
            QCOMPARE(ConfereSenha(QStringLiteral("s"), hash), !permitido);
        } else if (acao == QLatin1String("delete") || acao == QLatin1String("delete richer")) {
            const int alvo = acao == QLatin1String("delete") ? kSubordinado : kAlvo;
            const int modulo = alvo == kAlvo ? kAjuda : kTroUsuario;
            w.carregaUsuario(alvo);
            w.Excluir();
            QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO")).toInt(), usuarios - (permitido ? 1 : 0));
            QCOMPARE(letras(alvo, modulo) == QLatin1String("-"), permitido);
        } else if (acao == QLatin1String("user 1")) {
            w.carregaUsuario(1);
            QCOMPARE(w.usuarioAtual() == 1, permitido);
        } else if (acao == QLatin1String("delete self")) {
            w.carregaUsuario(editor);
            w.Excluir();
            QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO")).toInt(), usuarios);
        } else if (acao == QLatin1String("inactivate self")) {
            w.carregaUsuario(editor);
            w.cboCampo->setCurrentIndex(1);
            w.Salvar();
            QCOMPARE(valor(QStringLiteral("SELECT SITUACAO FROM USUARIO WHERE CODIGO=?"), {editor}).toString(),
                     QStringLiteral("Ativo"));
        }
        QVERIFY2(permitido || !mMensagens.isEmpty(), "a refusal says why");
        // The module the restricted editor does not see keeps its rights.
        if (editor != 1)
            QCOMPARE(letras(kAlvo, kAjuda), QStringLiteral("C"));
    }

    /** What an editor other than the administrator writes: only the modules
     *  he consults, only the rights he holds there and the module allows. */
    void direitosGravados_data()
    {
        QTest::addColumn<int>("editor");
        QTest::addColumn<bool>("copia");
        QTest::addColumn<QString>("trocaUsuario"); // written on module 140
        QTest::addColumn<QString>("manSenha");     // on module 141
        QTest::addColumn<QString>("ajuda");        // on module 151
        QTest::newRow("editor ticks all") << kGestor << false << "CI" << "CIAE" << "C";
        QTest::newRow("editor copies") << kGestor << true << "CI" << "C" << "C";
        QTest::newRow("admin ticks all") << 1 << false << "CIAEP" << "CIAEP" << "CIAEP";
        QTest::newRow("admin copies") << 1 << true << "CIAEP" << "C" << "CIAEP";
    }

    void direitosGravados()
    {
        QFETCH(int, editor);
        QFETCH(bool, copia);
        entra(editor);
        frmSenha w;
        w.tabSenhas->setCurrentIndex(1);
        w.carregaUsuario(kAlvo);
        if (copia) {
            w.DCUsuarios->setBoundText(kModelo);
            emit w.DCUsuarios->Change();
        } else {
            for (int m : {kTroUsuario, kManSenha, kAjuda})
                marca(w, m, QStringLiteral("CIAEP"));
        }
        w.Salvar();
        QVERIFY2(mensagem(QStringLiteral("Dados gravados com sucesso!")), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QTEST(letras(kAlvo, kTroUsuario), "trocaUsuario");
        QTEST(letras(kAlvo, kManSenha), "manSenha");
        QTEST(letras(kAlvo, kAjuda), "ajuda");
        // Saved twice (copy mode stays on): the same rows, not new ones.
        w.Salvar();
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM PERMISSAO WHERE USUARIO=? AND MODULO=?"),
                       {kAlvo, kTroUsuario}).toInt(), 1);
        QTEST(letras(kAlvo, kTroUsuario), "trocaUsuario");
    }

    /** Taking over a user who holds more: an editor may not reset the
     *  password, nor change the login or situation, of a user holding a right
     *  he lacks himself (he would then log in as him). */
    void quemTemMaisDireitos_data()
    {
        QTest::addColumn<int>("editor");
        QTest::addColumn<int>("alvo");
        QTest::addColumn<QString>("acao");
        QTest::addColumn<bool>("permitido");
        for (const char *acao : {"reset", "login", "situation"}) {
            const QString a = QString::fromLatin1(acao);
            QTest::newRow(qPrintable(QStringLiteral("editor, user with more rights, %1").arg(a)))
                << kGestor << kModelo << a << false;
            QTest::newRow(qPrintable(QStringLiteral("editor, user with one right more, %1").arg(a)))
                << kGestor << kAlvo << a << false;
            QTest::newRow(qPrintable(QStringLiteral("editor, user with fewer rights, %1").arg(a)))
                << kGestor << kSubordinado << a << true;
            QTest::newRow(qPrintable(QStringLiteral("admin, user with more rights, %1").arg(a)))
                << 1 << kModelo << a << true;
        }
        QTest::newRow("editor resets his own password") << kGestor << kGestor << "reset" << true;
    }

    void quemTemMaisDireitos()
    {
        QFETCH(int, editor);
        QFETCH(int, alvo);
        QFETCH(QString, acao);
        QFETCH(bool, permitido);
        entra(editor);
        frmSenha w;
        w.tabSenhas->setCurrentIndex(1);
        w.carregaUsuario(alvo);
        QCOMPARE(w.usuarioAtual(), alvo);
        const auto coluna = [&](const char *c) {
            return valor(QStringLiteral("SELECT %1 FROM USUARIO WHERE CODIGO=?").arg(QLatin1String(c)), {alvo}).toString();
        };
        const QString login = coluna("LOGIN");
        const QString senha = coluna("SENHA");
        if (acao == QLatin1String("reset")) {
            Piloto p({Piloto::senha(QStringLiteral("Tomada"), QStringLiteral("Tomada"))});
            w.botDefinirSenha->click();
            QVERIFY(TestEnv::ate([&] { return p.restantes() == 0; }));
            QCOMPARE(ConfereSenha(QStringLiteral("tomada"), coluna("SENHA")), permitido);
        } else if (acao == QLatin1String("login")) {
            w.txtCampo[4]->setText(QStringLiteral("tomado"));
            w.Salvar();
            QCOMPARE(coluna("LOGIN"), permitido ? QStringLiteral("tomado") : login);
        } else {
            w.cboCampo->setCurrentIndex(1);
            w.Salvar();
            QCOMPARE(coluna("SITUACAO"), permitido ? QStringLiteral("Inativo") : QStringLiteral("Ativo"));
        }
        if (!permitido) {
            QCOMPARE(coluna("SENHA"), senha);
            QVERIFY2(mensagem(QStringLiteral("tem permissões que você não tem")),
                     qPrintable(mMensagens.join(QLatin1Char('\n'))));
        }
    }

    /** Two editors with the same user loaded: each save writes only the
     *  rights its editor changed, so neither undoes the other's grant. */
    void doisEditoresDoMesmoUsuario_data()
    {
        QTest::addColumn<int>("editor");
        QTest::addColumn<int>("moduloA");
        QTest::addColumn<QString>("marcasA");
        QTest::addColumn<int>("moduloB");
        QTest::addColumn<QString>("marcasB");
        QTest::addColumn<QString>("trocaUsuario"); // then on module 140
        QTest::addColumn<QString>("ajuda");        // and on module 151
        QTest::newRow("admin, two modules") << 1 << kTroUsuario << "CI" << kAjuda << "CIAEP" << "CI" << "CIAEP";
        QTest::newRow("admin, one module, two rights") << 1 << kTroUsuario << "C" << kTroUsuario << "P"
                                                        << "CP" << "C";
        QTest::newRow("admin, one grants, the other takes away") << 1 << kAjuda << "CI" << kAjuda << ""
                                                                  << "-" << "I";
        QTest::newRow("editor after admin") << kGestor << kAjuda << "CA" << kTroUsuario << "CI" << "CI" << "CA";
    }

    void doisEditoresDoMesmoUsuario()
    {
        QFETCH(int, editor);
        QFETCH(int, moduloA);
        QFETCH(QString, marcasA);
        QFETCH(int, moduloB);
        QFETCH(QString, marcasB);
        entra(1);
        frmSenha a;
        a.tabSenhas->setCurrentIndex(1);
        a.carregaUsuario(kAlvo);
        entra(editor);
        frmSenha b;
        b.tabSenhas->setCurrentIndex(1);
        b.carregaUsuario(kAlvo);

        entra(1);
        marca(a, moduloA, marcasA);
        a.Salvar();
        entra(editor);
        marca(b, moduloB, marcasB);
        b.Salvar();
        QCOMPARE(mMensagens.count(QStringLiteral("Manutenção de Senhas|Dados gravados com sucesso!")), 2);
        QTEST(letras(kAlvo, kTroUsuario), "trocaUsuario");
        QTEST(letras(kAlvo, kAjuda), "ajuda");
    }

    void senhaPropria_data()
    {
        QTest::addColumn<QString>("atual");
        QTest::addColumn<QString>("nova");
        QTest::addColumn<QString>("confirma");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("trocou");
        QTest::newRow("current empty") << "" << "x1" << "x1" << "A senha atual não pode ser vazia!" << false;
        QTest::newRow("new empty") << "g" << "" << "x1" << "A nova senha não pode ser vazia!" << false;
        QTest::newRow("new only blanks") << "g" << "  " << "  " << "A nova senha não pode ser vazia!" << false;
        QTest::newRow("confirmation empty") << "g" << "x1" << "" << "A confirmação da senha não pode ser vazia!" << false;
        QTest::newRow("mismatch") << "g" << "x1" << "x2" << "A nova senha e a confirmação da senha são diferentes!" << false;
        QTest::newRow("wrong current") << "errada" << "x1" << "x1" << "A senha atual não confere!" << false;
        QTest::newRow("success, current in capitals") << " G " << "x1" << "x1" << "Senha alterada com sucesso!" << true;
    }

    void senhaPropria()
    {
        QFETCH(QString, atual);
        QFETCH(QString, nova);
        QFETCH(QString, confirma);
        QFETCH(bool, trocou);
        entra(kGestor);
        frmSenha w;
        w.txtCampo[0]->setText(atual);
        w.txtCampo[1]->setText(nova);
        w.txtCampo[2]->setText(confirma);
        w.Salvar();
        QCOMPARE(mMensagens.size(), 1);
        QTEST(mMensagens.first().section(QLatin1Char('|'), 1), "mensagem");
        const QString hash = valor(QStringLiteral("SELECT SENHA FROM USUARIO WHERE CODIGO=?"), {kGestor}).toString();
        QCOMPARE(ConfereSenha(QStringLiteral("X1"), hash), trocou);
        QCOMPARE(ConfereSenha(QStringLiteral("g"), hash), !trocou);
        QCOMPARE(w.txtCampo[0]->text().isEmpty(), trocou || atual.isEmpty());
    }

    void senhaPropriaSemDireitoDeEditar()
    {
        // Without "I" the user tab's save changes the own password.
        entra(kDestituido);
        gPermissao->item(QStringLiteral("mnuFerManSenha"))->setIncluir(false);
        frmSenha w;
        QVERIFY(!w.fraUsuario->isEnabled());
        w.tabSenhas->setCurrentIndex(1);
        w.txtCampo[0]->setText(QStringLiteral("d"));
        w.txtCampo[1]->setText(QStringLiteral("nova"));
        w.txtCampo[2]->setText(QStringLiteral("nova"));
        w.Salvar();
        QVERIFY(ConfereSenha(QStringLiteral("nova"),
                             valor(QStringLiteral("SELECT SENHA FROM USUARIO WHERE CODIGO=?"), {kDestituido}).toString()));
    }

    void dialogoDeSenha_data()
    {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("confirma");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("blanks") << "   " << "   " << false;
        QTest::newRow("no confirmation") << "abc" << "" << false;
        QTest::newRow("mismatch") << "abc" << "abd" << false;
        QTest::newRow("typed twice") << "abc" << "abc" << true;
    }

    void dialogoDeSenha()
    {
        QFETCH(QString, senha);
        QFETCH(QString, confirma);
        QFETCH(bool, aceito);
        frmDefineSenha d;
        d.txtSenha->setText(senha);
        d.txtConfirma->setText(confirma);
        d.cmdOK->click();
        QCOMPARE(d.result() == QDialog::Accepted, aceito);
        QCOMPARE(mMensagens.isEmpty(), aceito);
    }

    void logins_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("gravado"); // empty: refused
        QTest::newRow("accents and blanks") << " João Conceição " << "joao conceicao";
        QTest::newRow("capitals") << "MARIA" << "maria";
        QTest::newRow("taken") << "Gestor" << "";
        QTest::newRow("taken with accents") << "gêstor" << "";
        QTest::newRow("empty") << "   " << "";
    }

    void logins()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, gravado);
        entra(1);
        frmSenha w;
        w.tabSenhas->setCurrentIndex(1);
        w.carregaUsuario(kAlvo);
        w.txtCampo[4]->setText(digitado);
        w.Salvar();
        const QString login = valor(QStringLiteral("SELECT LOGIN FROM USUARIO WHERE CODIGO=?"), {kAlvo}).toString();
        QCOMPARE(login, gravado.isEmpty() ? QStringLiteral("alvo") : gravado);
        if (gravado.isEmpty())
            QVERIFY(!mMensagens.isEmpty() && !mensagem(QStringLiteral("sucesso")));
        if (digitado == QLatin1String("Gestor"))
            QVERIFY(mensagem(QStringLiteral("já pertence a outro usuário")));
    }

    void novoUsuarioEntraPeloLogin()
    {
        entra(1);
        {
            funcionario(42, QStringLiteral("José Araújo"));
            frmSenha w;
            w.Novo();
            escolheFuncionario(w, 42);
            w.txtCampo[4]->setText(QStringLiteral("José "));
            marca(w, kAjuda, QStringLiteral("C"));
            Piloto p({Piloto::senha(QStringLiteral("Senha Forte"), QStringLiteral("Senha Forte"))});
            w.Salvar();
            QVERIFY2(w.usuarioAtual() > kModelo, qPrintable(mMensagens.join(QLatin1Char('\n'))));
        }
        frmLogin login;
        login.dcbUnidade->setBoundText(1);
        login.txtUserName->setText(QStringLiteral("josé"));
        login.txtPassword->setText(QStringLiteral("senha forte"));
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
        QVERIFY2(login.OK(), qPrintable(mMensagens.join(QLatin1Char('\n'))));
        QCOMPARE(gUsuarioNome, QStringLiteral("José Araújo"));
        QVERIFY(gPermissao->Verifica(QStringLiteral("mnuHelpAbout"), {QStringLiteral("C")}));
    }

    /** A new user starts with the ticks stored for the editor himself, as
     *  the README says, and is stored with them: none from an administrator
     *  who, needing none, has none stored. */
    void novoUsuarioComAsMarcasDoEditor_data()
    {
        QTest::addColumn<int>("editor");
        QTest::addColumn<QString>("doAdministrador"); // the ticks stored for user 1
        QTest::addColumn<QString>("marcas");
        QTest::newRow("admin, none stored") << 1 << "" << "";
        QTest::newRow("admin, ticks stored") << 1 << "CI" << "CI";
        QTest::newRow("editor") << int(kGestor) << "" << "CI";
    }

    void novoUsuarioComAsMarcasDoEditor()
    {
        QFETCH(int, editor);
        QFETCH(QString, doAdministrador);
        QFETCH(QString, marcas);
        if (!doAdministrador.isEmpty())
            direito(1, kTroUsuario, doAdministrador);
        entra(editor);
        const auto marcasDe = [](frmSenha &w) {
            QString s;
            const char *l = "CIAEP";
            for (int i = 0; i < 5; ++i)
                if (w.chkPermis[i]->isChecked())
                    s += QLatin1Char(l[i]);
            return s;
        };
        {
            funcionario(42, QStringLiteral("Marcado"));
            frmSenha w;
            w.Novo();
            escolheModulo(w, kTroUsuario);
            QCOMPARE(marcasDe(w), marcas);
            escolheFuncionario(w, 42);
            w.txtCampo[4]->setText(QStringLiteral("marcado"));
            Piloto p({Piloto::senha(QStringLiteral("x"), QStringLiteral("x"))});
            w.Salvar();
            QVERIFY2(w.usuarioAtual() > kSubordinado, qPrintable(mMensagens.join(QLatin1Char('\n'))));
            const QString gravadas = letras(w.usuarioAtual(), kTroUsuario);
            QCOMPARE(gravadas == QLatin1String("-") ? QString() : gravadas, marcas);
        }
        executa(QStringLiteral("DELETE FROM PERMISSAO WHERE USUARIO=1"));
    }

    void novoUsuarioSemSenhaNaoEGravado()
    {
        entra(1);
        frmSenha w;
        w.Novo();
        w.txtCampo[4]->setText(QStringLiteral("sem"));
        Piloto p({Piloto::senha(QString(), QString())});
        w.Salvar();
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE LOGIN='sem'")).toInt(), 0);
        QCOMPARE(w.usuarioAtual(), -1);
    }

    /** Choosing an employee names a new user after him and links him;
     *  choosing none gives the name back to the editor. */
    void funcionarioDoNovoUsuario()
    {
        funcionariaAna();
        entra(1);
        frmSenha w;
        w.Novo();
        escolheAna(w);
        QCOMPARE(w.txtCampo[3]->text(), QStringLiteral("Ana Lima"));
        QVERIFY(!w.txtCampo[3]->isEnabled());
        w.DCFuncionario->setBoundText(QVariant());
        emit w.DCFuncionario->Change();
        QVERIFY(w.txtCampo[3]->text().isEmpty());
        QVERIFY(w.txtCampo[3]->isEnabled());

        escolheAna(w);
        w.txtCampo[4]->setText(QStringLiteral("ana"));
        Piloto p({Piloto::senha(QStringLiteral("x"), QStringLiteral("x"))});
        w.Salvar();
        QCOMPARE(valor(QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE LOGIN='ana'")).toInt(), 40);
        QCOMPARE(valor(QStringLiteral("SELECT NOME FROM USUARIO WHERE LOGIN='ana'")).toString(), QStringLiteral("Ana Lima"));
    }

    /** A site's first employee (the register numbers it after the
     *  administrator's own) can be given to a user. */
    void primeiroFuncionarioDoSite()
    {
        QVERIFY(gConexao->Ativa()->Execute(QStringLiteral(
            "INSERT INTO FUNCIONARIO (NOME, SITUACAO) VALUES ('Primeira Do Site', 'Ativo')")));
        const auto semFuncionaria = qScopeGuard([] {
            gConexao->Ativa()->Execute(QStringLiteral("DELETE FROM FUNCIONARIO WHERE NOME='Primeira Do Site'"));
        });
        entra(1);
        frmSenha w;
        w.Novo();
        QVERIFY(w.DCFuncionario->findText(QStringLiteral("Primeira Do Site")) >= 0);
        // The administrator's own employee is his already.
        QCOMPARE(w.DCFuncionario->findText(QStringLiteral("Administrador")), -1);
    }

    /** A user saved without an employee can be given one later, keeping his
     *  name; one who has an employee keeps him. An older site's 0 is no
     *  employee either: the window says saved only when the one chosen is. */
    void funcionarioDeUsuarioSemFuncionario_data()
    {
        QTest::addColumn<QVariant>("guardado");
        QTest::newRow("nenhum") << QVariant(QMetaType::fromType<int>());
        QTest::newRow("funcionário 0") << QVariant(0);
    }

    void funcionarioDeUsuarioSemFuncionario()
    {
        QFETCH(QVariant, guardado);
        funcionariaAna();
        executa(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO=? WHERE CODIGO=?"), {guardado, kAlvo});
        entra(1);
        frmSenha w;
        w.tabSenhas->setCurrentIndex(1);
        w.carregaUsuario(kAlvo);
        QVERIFY(w.DCFuncionario->isEnabled());
        escolheAna(w);
        QCOMPARE(w.txtCampo[3]->text(), QStringLiteral("Nome alvo"));
        w.Salvar();
        QCOMPARE(valor(QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO=?"), {kAlvo}).toInt(), 40);
        QCOMPARE(valor(QStringLiteral("SELECT NOME FROM USUARIO WHERE CODIGO=?"), {kAlvo}).toString(),
                 QStringLiteral("Nome alvo"));
        QCOMPARE(mMensagens, QStringList{QStringLiteral("Manutenção de Senhas|Dados gravados com sucesso!")});
        w.carregaUsuario(kAlvo);
        QVERIFY(!w.DCFuncionario->isEnabled());
        QCOMPARE(w.DCFuncionario->BoundText().toInt(), 40);
    }

    /** One employee is one active user. The list offers an employee only
     *  when no other active user has him (the shown user's own stays); the
     *  save reads it again and refuses a second active user with a clear
     *  box, whether the user is new, given an employee later or made active
     *  again, and saves nothing. */
    void umUsuarioPorFuncionario_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::newRow("novo usuário") << "novo";
        QTest::newRow("funcionário dado depois") << "depois";
        QTest::newRow("usuário ativado de novo") << "reativado";
    }

    void umUsuarioPorFuncionario()
    {
        QFETCH(QString, caminho);
        funcionariaAna();
        const QString usuarios = QStringLiteral(
            "SELECT LIST(CODIGO || ':' || COALESCE(FUNCIONARIO, 0) || ':' || SITUACAO || ':' || LOGIN, ',') FROM "
            "(SELECT CODIGO, FUNCIONARIO, SITUACAO, LOGIN FROM USUARIO ORDER BY CODIGO)");
        entra(1);
        // The list offers Ana to a new user while no active user has her,
        // and after an inactive one got her.
        executa(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO=40, SITUACAO='Inativo' WHERE CODIGO=?"), {kSubordinado});
        frmSenha w;
        w.Novo();
        QVERIFY(w.DCFuncionario->findText(QStringLiteral("Ana Lima")) >= 0);
        if (caminho == QLatin1String("depois")) {
            w.carregaUsuario(kAlvo);
            QVERIFY(w.DCFuncionario->isEnabled());
        } else if (caminho == QLatin1String("reativado")) {
            w.carregaUsuario(kSubordinado);
            QCOMPARE(w.DCFuncionario->BoundText().toInt(), 40);
        }
        // Meanwhile another editor gives her to an active user: the list
        // read again leaves her out, but for that user himself.
        executa(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO=40 WHERE CODIGO=?"), {kModelo});
        {
            frmSenha outra;
            outra.Novo();
            QCOMPARE(outra.DCFuncionario->findText(QStringLiteral("Ana Lima")), -1);
            outra.carregaUsuario(kModelo);
            QCOMPARE(outra.DCFuncionario->BoundText().toInt(), 40);
            QCOMPARE(outra.DCFuncionario->currentText(), QStringLiteral("Ana Lima"));
        }
        const QString antes = valor(usuarios).toString();

        std::unique_ptr<Piloto> p;
        if (caminho == QLatin1String("novo")) {
            escolheAna(w);
            w.txtCampo[4]->setText(QStringLiteral("ana"));
            p = std::make_unique<Piloto>(QList<Piloto::Passo>{Piloto::senha(QStringLiteral("x"), QStringLiteral("x"))});
        } else if (caminho == QLatin1String("depois")) {
            escolheAna(w);
        } else {
            w.cboCampo->setCurrentIndex(0);
        }
        w.Salvar();
        QCOMPARE(mMensagens, QStringList{QStringLiteral(
                                 "Manutenção de Senhas|O funcionário \"Ana Lima\" já tem um usuário ativo (\"modelo\")!\n"
                                 "Cada funcionário tem um só usuário ativo: quem confere o trabalho de outro é "
                                 "outra pessoa.")});
        QCOMPARE(valor(usuarios).toString(), antes);
    }

    /** Two editors give one employee to two new users at once: the second
     *  save waits on the first's row and, once it is committed, refuses. */
    void doisEditoresDoMesmoFuncionario()
    {
        funcionariaAna();
        entra(1);
        frmSenha w;
        w.Novo();
        escolheAna(w);
        w.txtCampo[4]->setText(QStringLiteral("ana"));
        TestEnv::TransacaoRival outro(mSeg.params(),
                                      QStringLiteral("INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) "
                                                     "VALUES (90, 'ana.lima', 'Ana Lima', ?, 'Ativo')"),
                                      {40}, QStringLiteral("INSERT INTO USUARIO (CODIGO,NOME"));
        QVERIFY2(outro.pronta(), qPrintable(outro.erro()));
        Piloto p({Piloto::senha(QStringLiteral("x"), QStringLiteral("x"))});
        w.Salvar();
        QVERIFY2(outro.terminou(), qPrintable(outro.erro()));
        QCOMPARE(mMensagens, QStringList{QStringLiteral(
                                 "Manutenção de Senhas|O funcionário \"Ana Lima\" já tem um usuário ativo!\n"
                                 "Cada funcionário tem um só usuário ativo: quem confere o trabalho de outro é "
                                 "outra pessoa.")});
        QCOMPARE(valor(QStringLiteral("SELECT LIST(LOGIN) FROM USUARIO WHERE FUNCIONARIO=40")).toString(),
                 QStringLiteral("ana.lima"));
        QCOMPARE(w.usuarioAtual(), -1);
    }

    /** Every user is somebody's: a new user with no employee chosen (the
     *  list left empty, as Escape leaves it) is refused before his password
     *  is asked, and nothing is stored. */
    void novoUsuarioSemFuncionario()
    {
        funcionariaAna();
        entra(1);
        frmSenha w;
        w.Novo();
        escolheAna(w);
        w.DCFuncionario->setBoundText(QVariant());
        emit w.DCFuncionario->Change();
        w.txtCampo[4]->setText(QStringLiteral("ninguem"));
        const QString antes = valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO")).toString();
        // No password dialog is expected: a modal window fails the test.
        Piloto p({});
        w.Salvar();
        QCOMPARE(mMensagens, QStringList{QStringLiteral(
                                 "Manutenção de Senhas|Escolha o funcionário correspondente ao usuário!\nTodo usuário "
                                 "é de um funcionário: a pessoa que responde pelo que for feito com ele.")});
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO")).toString(), antes);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE LOGIN='ninguem'")).toInt(), 0);
        QCOMPARE(w.usuarioAtual(), -1);
    }

    /** An active user's employee is active, read again in the save: an
     *  employee inactivated from another workstation after the window chose
     *  him refuses a new user for him, and a user of his made active again
     *  is refused too; nothing is stored. */
    void usuarioDeFuncionarioInativo_data()
    {
        QTest::addColumn<bool>("novo");
        QTest::newRow("novo usuário") << true;
        QTest::newRow("usuário ativado de novo") << false;
    }

    void usuarioDeFuncionarioInativo()
    {
        QFETCH(bool, novo);
        funcionariaAna();
        const auto ativa = qScopeGuard([this] { funcionariaAna(); });
        entra(1);
        if (!novo)
            executa(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO=40, SITUACAO='Inativo' WHERE CODIGO=?"), {kAlvo});
        frmSenha w;
        std::unique_ptr<Piloto> p;
        if (novo) {
            w.Novo();
            escolheAna(w);
            w.txtCampo[4]->setText(QStringLiteral("ana"));
            p = std::make_unique<Piloto>(QList<Piloto::Passo>{Piloto::senha(QStringLiteral("x"), QStringLiteral("x"))});
        } else {
            w.tabSenhas->setCurrentIndex(1);
            w.carregaUsuario(kAlvo);
            QCOMPARE(w.DCFuncionario->BoundText().toInt(), 40);
            w.cboCampo->setCurrentIndex(0);
        }
        // Another workstation inactivates her.
        QVERIFY(gConexao->Ativa()->Execute(QStringLiteral("UPDATE FUNCIONARIO SET SITUACAO='Inativo' WHERE CODIGO=40")));
        const QString antes = valor(QStringLiteral("SELECT LIST(CODIGO || ':' || SITUACAO, ',') FROM USUARIO")).toString();
        w.Salvar();
        QCOMPARE(mMensagens,
                 QStringList{QStringLiteral("Manutenção de Senhas|O funcionário \"Ana Lima\" está inativo, e um usuário "
                                            "ativo é de um funcionário ativo: ative o funcionário (Dados > Cadastro > "
                                            "Funcionário) ou grave o usuário como inativo. Nada foi gravado.")});
        QCOMPARE(valor(QStringLiteral("SELECT LIST(CODIGO || ':' || SITUACAO, ',') FROM USUARIO")).toString(), antes);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE LOGIN='ana'")).toInt(), 0);
    }

    /** The employee register inactivating Ana on another workstation holds
     *  her row as the save gives her a new user: the save waits for it and
     *  then refuses, and no user of hers is stored. */
    void funcionarioInativadoDuranteAGravacao()
    {
        funcionariaAna();
        const auto ativa = qScopeGuard([this] { funcionariaAna(); });
        entra(1);
        frmSenha w;
        w.Novo();
        escolheAna(w);
        w.txtCampo[4]->setText(QStringLiteral("ana"));
        TestEnv::TransacaoRival outra(gConexao->Ativa()->params(),
                                      QStringLiteral("UPDATE FUNCIONARIO SET SITUACAO='Inativo' WHERE CODIGO=?"), {40},
                                      QStringLiteral("WITH LOCK"));
        QVERIFY2(outra.pronta(), qPrintable(outra.erro()));
        Piloto p({Piloto::senha(QStringLiteral("x"), QStringLiteral("x"))});
        w.Salvar();
        QVERIFY2(outra.terminou(), qPrintable(outra.erro()));
        QCOMPARE(mMensagens.size(), 1);
        QVERIFY2(mMensagens.at(0).contains(QStringLiteral("Nada foi gravado"), Qt::CaseInsensitive),
                 qPrintable(mMensagens.at(0)));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE FUNCIONARIO=40")).toInt(), 0);
        QCOMPARE(w.usuarioAtual(), -1);
    }

    /** "..." asks the frame for the employee register; back in the window,
     *  an employee added there can be chosen, and the choice made stays. */
    void cadastroDeFuncionario()
    {
        entra(1);
        FrameQueAnota frame;
        FrameServices::setInstance(&frame);
        frmSenha w;
        w.Novo();
        w.cmdFuncionario->click();
        QCOMPARE(frame.pedidas, QStringList{QStringLiteral("mnuDadCadFuncionario")});
        QVERIFY(gConexao->Ativa()->Execute(QStringLiteral(
            "UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (41, 'Bruno Reis', 'Ativo') MATCHING (CODIGO)")));
        QCOMPARE(w.DCFuncionario->findText(QStringLiteral("Bruno Reis")), -1);
        w.aoAtivar();
        FrameServices::setInstance(nullptr);
        QVERIFY(w.DCFuncionario->findText(QStringLiteral("Bruno Reis")) >= 0);
    }

    /** Another workstation gave the user an employee after the window read
     *  him: the save keeps the stored one, so it says so instead of saved. */
    void funcionarioDadoEmOutraEstacao()
    {
        funcionariaAna();
        entra(1);
        frmSenha w;
        w.tabSenhas->setCurrentIndex(1);
        w.carregaUsuario(kAlvo);
        QVERIFY(w.DCFuncionario->isEnabled());
        escolheAna(w);
        executa(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO=41 WHERE CODIGO=?"), {kAlvo});
        w.Salvar();
        QCOMPARE(mMensagens, QStringList{QStringLiteral(
                                 "Manutenção de Senhas|O usuário já tem outro funcionário, gravado em outra estação "
                                 "de trabalho: abra o usuário de novo para vê-lo.")});
        QCOMPARE(valor(QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO=?"), {kAlvo}).toInt(), 41);
    }

    /** Two logins of one name are told apart in the search: each shows its
     *  situation and its employee, by the employee's name. */
    void pesquisaComSituacaoEFuncionario()
    {
        funcionariaAna();
        QVERIFY(gConexao->Ativa()->Execute(QStringLiteral(
            "UPDATE OR INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (41, 'Ana Paula Lima', 'Ativo') "
            "MATCHING (CODIGO)")));
        executa(QStringLiteral("UPDATE USUARIO SET NOME='Ana Lima', FUNCIONARIO=40 WHERE CODIGO=?"), {kAlvo});
        executa(QStringLiteral("UPDATE USUARIO SET NOME='Ana Lima', FUNCIONARIO=41, SITUACAO='Inativo' WHERE CODIGO=?"),
                {kSubordinado});
        entra(1);
        frmSenha w;
        QStringList titulos;
        QStringList linhas;
        const ProximoModal aoAbrir([&] {
            auto *dlg = qobject_cast<frmSearch *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->txtChave->setText(QStringLiteral("Ana Lima"));
            dlg->cboCampo->setCurrentIndex(dlg->cboCampo->findText(QStringLiteral("Nome")));
            dlg->cmdPesquisar->click();
            const QAbstractItemModel *m = dlg->grdResultado->model();
            for (int c = 1; m && c < m->columnCount(); ++c)
                titulos << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; m && r < m->rowCount(); ++r) {
                QStringList celulas;
                for (int c = 1; c < m->columnCount(); ++c)
                    celulas << m->index(r, c).data().toString();
                linhas << celulas.join(QLatin1Char('|'));
            }
            dlg->cmdCancelar->click();
        });
        w.Abrir();
        QCOMPARE(titulos.size(), 4);
        QCOMPARE(titulos.mid(2), (QStringList{QStringLiteral("Situação"), QStringLiteral("Funcionário")}));
        linhas.sort();
        QCOMPARE(linhas, (QStringList{QStringLiteral("Ana Lima|alvo|Ativo|Ana Lima"),
                                      QStringLiteral("Ana Lima|subordinado|Inativo|Ana Paula Lima")}));
    }

    /** After Abrir the boxes show the rights of the module the list shows
     *  chosen, for the user opened: a tick then lands on that module. */
    void abrirMostraOModuloEscolhido()
    {
        entra(1);
        frmSenha w;
        w.tabSenhas->setCurrentIndex(1);
        escolheModulo(w, kTroUsuario);
        const ProximoModal aoAbrir([&] {
            frmSearch *dlg = pesquisaModelo();
            if (!dlg)
                return;
            QTableView *grade = dlg->grdResultado;
            QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                              grade->visualRect(grade->model()->index(0, 1)).center());
            if (dlg->isVisible())
                dlg->reject();
        });
        w.Abrir();
        QCOMPARE(w.txtCampo[4]->text(), QStringLiteral("modelo"));
        const QString nome = w.DLModulos->BoundText().toString();
        QVERIFY(!nome.isEmpty());
        const int modulo = valor(QStringLiteral("SELECT CODIGO FROM MODULO WHERE NOME=?"), {nome}).toInt();
        QString marcadas;
        const char *l = "CIAEP";
        for (int i = 0; i < 5; ++i)
            if (w.chkPermis[i]->isChecked())
                marcadas += QLatin1Char(l[i]);
        QCOMPARE(marcadas.isEmpty() ? QStringLiteral("-") : marcadas, letras(kModelo, modulo));
        // A tick lands on the module shown, and only there.
        const QString antes = letras(kModelo, kAjuda);
        w.chkPermis[4]->click();
        w.Salvar();
        QCOMPARE(letras(kModelo, modulo).contains(QLatin1Char('P')), !marcadas.contains(QLatin1Char('P')));
        if (modulo != kAjuda)
            QCOMPARE(letras(kModelo, kAjuda), antes);
    }

    /** The users search double-clicked on a row over the rights' boxes: the
     *  search closes at the first click and the window comes back under the
     *  mouse, and the rest of the double click ticks or unticks nothing. */
    void duploCliqueNaPesquisaNaoMarcaDireito()
    {
        entra(1);
        frmSenha w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.tabSenhas->setCurrentIndex(1);
        escolheModulo(w, kTroUsuario);
        QCheckBox *consultar = w.chkPermis[0];
        const QPoint alvo = consultar->mapToGlobal(consultar->rect().center());
        const ulong t = CliqueNaTela::instante();
        int tomados = 0; // of the first click, by the search
        const ProximoModal aoAbrir([&] {
            frmSearch *dlg = pesquisaModelo();
            if (!dlg)
                return;
            dlg->grdResultado->setCurrentIndex({});
            tomados = CliqueNaTela::primeiroCliqueNaPesquisa(*dlg, alvo, t);
            if (dlg->isVisible())
                dlg->reject();
        });
        w.Abrir();
        QCOMPARE(w.txtCampo[4]->text(), QStringLiteral("modelo"));
        QVERIFY(tomados > 0);
        QVERIFY(consultar->isVisible());
        QCOMPARE(consultar->mapToGlobal(consultar->rect().center()), alvo);
        const bool marcado = consultar->isChecked();
        if (tomados == 1)
            CliqueNaTela::envia(w.windowHandle(), QEvent::MouseButtonRelease, alvo, t + 50);
        CliqueNaTela::envia(w.windowHandle(), QEvent::MouseButtonPress, alvo, t + 150);
        CliqueNaTela::envia(w.windowHandle(), QEvent::MouseButtonRelease, alvo, t + 200);
        QCOMPARE(consultar->isChecked(), marcado);
        const int modulo = valor(QStringLiteral("SELECT CODIGO FROM MODULO WHERE NOME=?"),
                                 {w.DLModulos->BoundText()}).toInt();
        QCOMPARE(marcado, letras(kModelo, modulo).contains(QLatin1Char('C')));
        // A click of its own, later, ticks as ever.
        CliqueNaTela::envia(w.windowHandle(), QEvent::MouseButtonPress, alvo, t + 5000);
        CliqueNaTela::envia(w.windowHandle(), QEvent::MouseButtonRelease, alvo, t + 5050);
        QCOMPARE(consultar->isChecked(), !marcado);
    }

    /** "Active" is read one way (trimmed, whatever its case, "Ativo") by the
     *  rights read again at a change and by the one-user rule, as by the
     *  login: an editor stored "ATIVO" holds his rights, one stored
     *  otherwise none. */
    void ativoDeUmSoJeito_data()
    {
        QTest::addColumn<QVariant>("situacao");
        QTest::addColumn<bool>("ativo");
        QTest::newRow("Ativo") << QVariant(QStringLiteral("Ativo")) << true;
        QTest::newRow("em capitais") << QVariant(QStringLiteral("ATIVO")) << true;
        QTest::newRow("com brancos") << QVariant(QStringLiteral(" ativo ")) << true;
        QTest::newRow("nula") << QVariant(QMetaType::fromType<QString>()) << false;
        QTest::newRow("outra palavra") << QVariant(QStringLiteral("Licença")) << false;
        QTest::newRow("inativo em capitais") << QVariant(QStringLiteral("INATIVO")) << false;
    }

    void ativoDeUmSoJeito()
    {
        QFETCH(QVariant, situacao);
        QFETCH(bool, ativo);
        funcionariaAna();
        executa(QStringLiteral("UPDATE USUARIO SET SITUACAO=? WHERE CODIGO=?"), {situacao, kGestor});
        entra(kGestor);
        {
            funcionario(42, QStringLiteral("Novo Nome"));
            frmSenha w;
            w.Novo();
            escolheFuncionario(w, 42);
            w.txtCampo[4]->setText(QStringLiteral("novo"));
            Piloto p({Piloto::senha(QStringLiteral("x"), QStringLiteral("x"))});
            w.Salvar();
            QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE LOGIN='novo'")).toInt(), ativo ? 1 : 0);
            QVERIFY(!mMensagens.isEmpty());
            QCOMPARE(mMensagens.last(), QStringLiteral("Manutenção de Senhas|")
                                            + (ativo ? QStringLiteral("Dados gravados com sucesso!")
                                                     : QStringLiteral("Você não tem permissão para alterar usuários!")));
        }
        // Ana is the editor's employee: another user takes her only where
        // he is not active.
        executa(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO=40 WHERE CODIGO=?"), {kGestor});
        mMensagens.clear();
        entra(1);
        frmSenha w;
        w.Novo();
        QCOMPARE(w.DCFuncionario->findText(QStringLiteral("Ana Lima")) >= 0, !ativo);
        escolheAna(w);
        w.txtCampo[4]->setText(QStringLiteral("ana"));
        Piloto p({Piloto::senha(QStringLiteral("x"), QStringLiteral("x"))});
        w.Salvar();
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE LOGIN='ana'")).toInt(), ativo ? 0 : 1);
        QVERIFY(!mMensagens.isEmpty());
        QCOMPARE(mMensagens.last(),
                 QStringLiteral("Manutenção de Senhas|")
                     + (ativo ? QStringLiteral("O funcionário \"Ana Lima\" já tem um usuário ativo (\"gestor\")!\n"
                                               "Cada funcionário tem um só usuário ativo: quem confere o trabalho de "
                                               "outro é outra pessoa.")
                              : QStringLiteral("Dados gravados com sucesso!")));
    }

    void administradorProtegido()
    {
        entra(1);
        frmSenha w;
        w.tabSenhas->setCurrentIndex(1);
        QCOMPARE(w.usuarioAtual(), 1);
        w.cboCampo->setCurrentIndex(1);
        w.Salvar();
        w.cboCampo->setCurrentIndex(0);
        w.txtCampo[4]->clear();
        w.Salvar();
        w.Excluir();
        QCOMPARE(valor(QStringLiteral("SELECT SITUACAO || LOGIN FROM USUARIO WHERE CODIGO=1")).toString(),
                 QStringLiteral("Ativoadmin"));
        QCOMPARE(mMensagens.size(), 3);
    }

    /** After its save the window shows the user's rights as stored: a right
     *  another desk gave him meanwhile is shown ticked, and kept by the
     *  next save. */
    void direitoDeOutraEstacaoMostrado()
    {
        entra(1);
        frmSenha w;
        w.tabSenhas->setCurrentIndex(1);
        w.carregaUsuario(kAlvo);
        escolheModulo(w, kTroUsuario);
        QVERIFY(!w.chkPermis[0]->isChecked());
        direito(kAlvo, kTroUsuario, QStringLiteral("CI"));
        marca(w, kAjuda, QStringLiteral("CI"));
        w.Salvar();
        QCOMPARE(mMensagens, QStringList{QStringLiteral("Manutenção de Senhas|Dados gravados com sucesso!")});
        QCOMPARE(letras(kAlvo, kTroUsuario), QStringLiteral("CI"));
        QCOMPARE(letras(kAlvo, kAjuda), QStringLiteral("CI"));
        escolheModulo(w, kTroUsuario);
        QVERIFY(w.chkPermis[0]->isChecked());
        QVERIFY(w.chkPermis[1]->isChecked());
        // Unticked here now, it is taken away.
        w.chkPermis[1]->click();
        mMensagens.clear();
        w.Salvar();
        QCOMPARE(mMensagens, QStringList{QStringLiteral("Manutenção de Senhas|Dados gravados com sucesso!")});
        QCOMPARE(letras(kAlvo, kTroUsuario), QStringLiteral("C"));
    }

    /** Another workstation stores the user's login or situation after this
     *  window loaded him. A save here (a right ticked, or nothing) keeps
     *  what it did not change and shows it; a login changed here too is
     *  refused, naming it, and nothing is written. */
    void gravaSobreAlterado_data()
    {
        QTest::addColumn<QString>("outra");   // on user 4; empty: nothing
        QTest::addColumn<QString>("login");   // typed here; empty: left as shown
        QTest::addColumn<bool>("inativa");    // chosen here
        QTest::addColumn<bool>("direito");    // "Incluir" ticked here on the help module
        QTest::addColumn<QString>("recusa");  // the box named; empty: saved
        QTest::addColumn<QString>("guardado"); // LOGIN|SITUACAO after
        const QString inativo = QStringLiteral("UPDATE USUARIO SET SITUACAO='Inativo' WHERE CODIGO=4");
        const QString outroLogin = QStringLiteral("UPDATE USUARIO SET LOGIN='outro' WHERE CODIGO=4");
        QTest::newRow("inativado lá, direito aqui") << inativo << "" << false << true << "" << "alvo|Inativo";
        QTest::newRow("inativado lá, nada aqui") << inativo << "" << false << false << "" << "alvo|Inativo";
        QTest::newRow("inativado lá e aqui") << inativo << "" << true << false << "" << "alvo|Inativo";
        QTest::newRow("login lá, direito aqui") << outroLogin << "" << false << true << "" << "outro|Ativo";
        QTest::newRow("login lá e aqui") << outroLogin << "meu" << false << true << "Login" << "outro|Ativo";
        QTest::newRow("nada lá, login aqui") << "" << "meu" << false << false << "" << "meu|Ativo";
    }

    void gravaSobreAlterado()
    {
        QFETCH(QString, outra);
        QFETCH(QString, login);
        QFETCH(bool, inativa);
        QFETCH(bool, direito);
        QFETCH(QString, recusa);
        QFETCH(QString, guardado);
        entra(1);
        frmSenha w;
        w.tabSenhas->setCurrentIndex(1);
        w.carregaUsuario(kAlvo);
        QCOMPARE(w.txtCampo[4]->text(), QStringLiteral("alvo"));
        if (!outra.isEmpty())
            executa(outra);
        if (!login.isEmpty())
            w.txtCampo[4]->setText(login);
        if (inativa)
            w.cboCampo->setCurrentIndex(1);
        if (direito)
            marca(w, kAjuda, QStringLiteral("CI"));
        w.Salvar();
        QCOMPARE(valor(QStringLiteral("SELECT TRIM(LOGIN) || '|' || TRIM(SITUACAO) FROM USUARIO WHERE CODIGO=?"),
                       {kAlvo}).toString(),
                 guardado);
        if (recusa.isEmpty()) {
            QCOMPARE(mMensagens, QStringList{QStringLiteral("Manutenção de Senhas|Dados gravados com sucesso!")});
            QCOMPARE(letras(kAlvo, kAjuda), direito ? QStringLiteral("CI") : QStringLiteral("C"));
            // Shown as stored, the other workstation's change included.
            QCOMPARE(w.txtCampo[4]->text() + QLatin1Char('|') + w.cboCampo->currentText(), guardado);
        } else {
            QCOMPARE(mMensagens, QStringList{QStringLiteral("Manutenção de Senhas|") + GuardaDoLido::recusa({recusa})});
            QCOMPARE(letras(kAlvo, kAjuda), QStringLiteral("C"));
        }
    }
};

QTEST_MAIN(tst_frmSenha)
#include "tst_frmSenha.moc"
