/*
 * Runs the employee register: it describes the record to the base window, builds the fields and
 * adds rules to saving and deleting. Employees and their users sit in two databases, so the window
 * keeps a second connection, mSeguranca, beside its own. Both operations work in two stages:
 * ValidaDados or Excluir reads the users, checks rights and notes the codes, then
 * gravaOutrasLinhas or excluiRegistro acts on those noted users alone. The lists
 * mUsuariosAInativar and mUsuariosAExcluir carry the decision between the stages, so each is
 * cleared before a new decision is made.
 */
#include "registers/frmFuncionario.h"

#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "session/SituacaoUsuario.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>

namespace {

RegisterWindow::Definicao definicaoFuncionario()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Funcionário");
    d.plural = QStringLiteral("Funcionários");
    d.tabela = QStringLiteral("FUNCIONARIO");
    d.marca = QStringLiteral("FUNCIONARIO");
    d.colunas = QStringLiteral("SELECT CODIGO, NOME, NUMERO, ASSINATURA, SITUACAO FROM FUNCIONARIO ");
    d.carregaPorCodigo = true;
    d.pesquisa = QStringLiteral("SELECT CODIGO, NOME AS \"Nome\", NUMERO AS \"Número\" FROM FUNCIONARIO");
    // Employee 0 is the workflow windows' blank "nobody", not a person.
    d.listagem = QStringLiteral(
        "SELECT CODIGO, NOME, NUMERO, SITUACAO FROM FUNCIONARIO WHERE CODIGO > 0 ORDER BY NOME ASC, SITUACAO ASC ");
    d.relatorio = QStringLiteral("crpFuncionario");
    d.recusaListagemVazia = true;
    // Employee 0 is the blank choice of the workflow windows.
    d.fixos = {0};
    // An employee saved inactive takes his users with him inside the save.
    d.transacao = true;
    return d;
}

// A plain join for the deletion messages: unlike usuariosAtivos, it neither quotes nor trims the
// logins.
QString nomes(const QList<QString> &logins) { return QStringList(logins).join(QStringLiteral(", ")); }

// The permission entry for maintaining users. Inactivating them asks it for right "A", while
// deleting them in Excluir asks for "E".
const QString kManSenha = QStringLiteral("mnuFerManSenha");

/** "o usuário ativo "ana"" or "os usuários ativos "ana", "ana2"". */
QString usuariosAtivos(const QStringList &logins)
{
    // Each login is trimmed and quoted before the join, so {"ana ", "bia"} reads: os usuários
    // ativos "ana", "bia". The singular form needs exactly one login.
    QStringList entre;
    for (const QString &l : logins)
        entre << QStringLiteral("\"%1\"").arg(l.trimmed());
    return logins.size() == 1 ? QStringLiteral("o usuário ativo %1").arg(entre.constFirst())
                              : QStringLiteral("os usuários ativos %1").arg(entre.join(QStringLiteral(", ")));
}

} // namespace

frmFuncionario::frmFuncionario(QWidget *parent)
    : RegisterWindow(definicaoFuncionario(), parent)
{
    setObjectName(QStringLiteral("frmFuncionario"));
    // Its own connection to the security database, for the employee's users.
    mSeguranca = std::make_unique<Conexao>();
    // The security database is found through the same configuration path and file as the program's
    // main connection. Without gConexao it stays closed here, and seguranca() tries again when the
    // users are needed.
    if (gConexao) {
        mSeguranca->parSist().setPathConf(gConexao->parSist().PathConf());
        mSeguranca->parSist().setArqConf(gConexao->parSist().ArqConf());
        mSeguranca->AbrirDaJanela(QStringLiteral("Security"));
    }
    // Created and filled before dcbSituacao, which takes its list of values from it.
    selSituacao = new SelectList(this);
    selSituacao->setObjectName(QStringLiteral("selSituacao"));
    selSituacao->setConexao(conexao());
    selSituacao->Refresh();

    poe(criaCampo(0, QStringLiteral("NOME"), RegraTexto::NomeProprio), QStringLiteral("Nome"), 0, 0, 2);
    mskCampo = new QLineEdit(this);
    mskCampo->setObjectName(QStringLiteral("mskCampo"));
    mskCampo->setMaxLength(64);
    liga(mskCampo, QStringLiteral("NUMERO"));
    poe(mskCampo, QStringLiteral("Número"), 1, 0);
    dcbSituacao = new DataCombo(this);
    dcbSituacao->setObjectName(QStringLiteral("dcbSituacao"));
    dcbSituacao->setListaDeValores(selSituacao, QStringLiteral("SITUACAO"));
    liga(dcbSituacao, QStringLiteral("SITUACAO"));
    poe(dcbSituacao, QStringLiteral("Situação"), 1, 1);
    imgCampo = new QLabel(this);
    imgCampo->setObjectName(QStringLiteral("imgCampo"));
    imgCampo->setFrameShape(QFrame::Box);
    // The picture is stretched to the fixed 360 by 60 box without keeping its proportions; this
    // affects the display only, as the stored bytes are those of the file.
    imgCampo->setScaledContents(true);
    imgCampo->setFixedSize(360, 60);
    imgCampo->setToolTip(QStringLiteral("Clique aqui para alterar a imagem"));
    // A QLabel has no click signal, so the click is caught in eventFilter.
    imgCampo->installEventFilter(this);
    liga(imgCampo, QStringLiteral("ASSINATURA"));
    poe(imgCampo, QStringLiteral("Assinatura digital"), 2, 0, 2);
    // Comes last, when each field has been created and bound to its column.
    carrega();
}

frmFuncionario::~frmFuncionario() = default;

// Turns a mouse release over the signature into a click. The event is still passed on to the base
// class, so its own filtering keeps working.
bool frmFuncionario::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgCampo && event->type() == QEvent::MouseButtonRelease)
        imgCampo_Click();
    return RegisterWindow::eventFilter(watched, event);
}

void frmFuncionario::imgCampo_Click()
{
    FrameServices *frame = FrameServices::instance();
    QString arquivo;
    // Without the frame's services, or when no file is chosen, the signature on screen stays as it
    // was.
    if (!frame
        || !frame->DefineArquivo(QStringLiteral("Abrir.."), arquivo, QStringLiteral("*.bmp;*.png;*.jpg;*.jpeg"),
                                 true))
        return;
    carregaAssinatura(arquivo);
}

// Puts the bytes of an image file in the signature field, and returns false after a warning when
// the file is too big or can't be decoded. The checks come before setImagem, so a refused file
// leaves the present signature untouched.
bool frmFuncionario::carregaAssinatura(const QString &arquivo)
{
    // Tested before anything is read, so that a huge file is not loaded just to be refused. A file
    // that doesn't exist has size 0, passes here and is refused below for having no bytes.
    if (QFileInfo(arquivo).size() > kTamanhoMaximoAssinatura) {
        aviso(QStringLiteral("A imagem da assinatura deve ter no máximo 1 MB!"), QMessageBox::Critical);
        return false;
    }
    // One byte more than the limit is asked for: a file that grew after the size test gives limit
    // + 1 bytes and is refused, instead of being silently cut at the limit.
    QFile f(arquivo);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.read(kTamanhoMaximoAssinatura + 1);
    // canRead() only looks for a recognisable format; read() decodes the whole picture, which also
    // turns down a file with a good header and broken contents.
    QImageReader leitor(arquivo);
    if (bytes.isEmpty() || bytes.size() > kTamanhoMaximoAssinatura || !leitor.canRead() || leitor.read().isNull()) {
        aviso(QStringLiteral("O arquivo escolhido não é uma imagem válida!"), QMessageBox::Critical);
        return false;
    }
    // Shown at once; stored with the record at the next save.
    return Binder::setImagem(imgCampo, bytes);
}

// Gives the open security connection, trying to open it again if it is closed. The result is null
// when that fails, so callers must test it.
DbConnection *frmFuncionario::seguranca()
{
    if (!mSeguranca->Aberta() && gConexao) {
        mSeguranca->parSist().setPathConf(gConexao->parSist().PathConf());
        mSeguranca->parSist().setArqConf(gConexao->parSist().ArqConf());
        mSeguranca->AbrirDaJanela(QStringLiteral("Security"));
    }
    return mSeguranca->Aberta() ? mSeguranca->Ativa() : nullptr;
}

// Fills usuarios with the employee's users in order of code; soAtivos leaves out those not active.
// The return value tells whether the reading worked: true with an empty list means he has no
// users, false means it isn't known, and callers must not take the second for the first.
bool frmFuncionario::usuariosDo(int funcionario, QList<Usuario> *usuarios, bool soAtivos)
{
    usuarios->clear();
    DbConnection *db = seguranca();
    if (!db)
        return false;
    RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT CODIGO, LOGIN FROM USUARIO WHERE FUNCIONARIO=? %1 ORDER BY CODIGO")
            .arg(soAtivos ? QStringLiteral("AND ") + SituacaoUsuario::condicao(QStringLiteral("SITUACAO")) : QString()),
        {funcionario});
    if (!rs)
        return false;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        usuarios->append({rs->value(0).toInt(), rs->value(1).toString()});
    return true;
}

// Runs the two questions of a save. At most one is asked: the first concerns only an employee
// being made inactive, the second only one who is not.
bool frmFuncionario::ValidaDados()
{
    // Cleared on each attempt, so that a yes given to an earlier save, or for another employee,
    // can't inactivate anyone now.
    mUsuariosAInativar.clear();
    return confirmaUsuariosAtivos() && confirmaNomeRepetido();
}

// Decides whether an employee may go inactive together with his active users. It only asks and
// notes the codes in mUsuariosAInativar; the users are changed later, in gravaOutrasLinhas.
// Unreadable users, a protected user, a missing right or a "no" stop the save and put the focus
// back on the situation.
bool frmFuncionario::confirmaUsuariosAtivos()
{
    const int codigo = codigoAtual();
    // A record without a positive code has no users to look for, and a situation other than
    // inactive takes nobody along.
    if (codigo <= 0 || SituacaoUsuario::de(dcbSituacao->BoundText()) != SituacaoUsuario::Situacao::Inativo)
        return true;
    auto recusa = [this](const QString &texto) {
        aviso(texto);
        dcbSituacao->setFocus();
        return false;
    };
    QList<Usuario> usuarios;
    if (!usuariosDo(codigo, &usuarios, true))
        return recusa(QStringLiteral("Não foi possível ler os usuários do funcionário no banco de dados de "
                                     "segurança: nada foi gravado!"));
    if (usuarios.isEmpty())
        return true;
    QStringList logins;
    for (const Usuario &u : std::as_const(usuarios)) {
        logins << u.login;
        // One protected user refuses the whole change, even if the others could go: user 1, or the
        // user now logged in, who would otherwise lock himself out.
        if (u.codigo == 1 || u.codigo == gUsuario)
            return recusa(QStringLiteral("O funcionário tem o usuário ativo \"%1\", que não pode ser inativado (%2): "
                                         "o funcionário não foi inativado!")
                              .arg(u.login.trimmed(), u.codigo == 1 ? QStringLiteral("administrador")
                                                                    : QStringLiteral("usuário em uso")));
    }
    if (!gPermissao || !gPermissao->Verifica(kManSenha, {QStringLiteral("A")}))
        return recusa(QStringLiteral("O funcionário tem %1, e você não tem o direito de alterar usuários: o "
                                     "funcionário não foi inativado!")
                          .arg(usuariosAtivos(logins)));
    const QString pergunta =
        QStringLiteral("O funcionário tem %1.\nUm funcionário inativo não tem usuário ativo: quem não trabalha mais "
                       "aqui não entra no programa.\n\nInativar também %2?")
            .arg(usuariosAtivos(logins), logins.size() == 1 ? QStringLiteral("o usuário") : QStringLiteral("os usuários"));
    // "No" is the default button, so a hasty Enter doesn't inactivate users.
    if (aviso(pergunta, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes) {
        dcbSituacao->setFocus();
        return false;
    }
    // Codes are noted, not a mere yes: with 7 and 9 agreed here, a user 12 activated before the
    // write is not covered by the answer.
    for (const Usuario &u : std::as_const(usuarios))
        mUsuariosAInativar << u.codigo;
    return true;
}

// Inactivates the agreed users as part of the employee's save. With no code, no stored row or a
// situation other than inactive there is nothing to do and it returns true; false refuses the
// save, with the reason in erro.
bool frmFuncionario::gravaOutrasLinhas(DbConnection &db, QString *erro)
{
    const int codigo = codigoAtual();
    if (codigo <= 0)
        return true;
    // The employee's row held to the end of the save: a user given to him
    // from another workstation waits for it, and then reads the situation
    // stored here (the users window holds the row the same way).
    const RecordsetPtr rs =
        db.openRecordset(QStringLiteral("SELECT SITUACAO FROM FUNCIONARIO WHERE CODIGO=? WITH LOCK"), {codigo});
    if (!rs) {
        *erro = db.lastError();
        return false;
    }
    if (rs->RecordCount() == 0)
        return true;
    rs->MoveFirst();
    // Judged by the row as read under the lock, not by what the combo shows.
    if (SituacaoUsuario::de(rs->value(0)) != SituacaoUsuario::Situacao::Inativo)
        return true;
    // The users are in another database, so their updates need a transaction of their own,
    // separate from that of db.
    DbConnection *kq = seguranca();
    if (!kq || !kq->BeginTrans()) {
        *erro = QStringLiteral("Não foi possível ler os usuários do funcionário no banco de dados de segurança, e "
                               "nada foi gravado.");
        return false;
    }
    // Read again here: only the users the editor agreed to go inactive;
    // another one active now refuses the save.
    const RecordsetPtr us = kq->openRecordset(
        QStringLiteral("SELECT CODIGO, LOGIN FROM USUARIO WHERE FUNCIONARIO=? AND %1 ORDER BY CODIGO")
            .arg(SituacaoUsuario::condicao(QStringLiteral("SITUACAO"))),
        {codigo});
    // A failed reading makes ok false, which also keeps the loop condition from touching a null
    // us. A failed update ends the loop the same way.
    bool ok = us != nullptr;
    QStringList outros;
    for (us ? us->MoveFirst() : void(); ok && !us->Eof(); us->MoveNext()) {
        const int usuario = us->value(0).toInt();
        // User 1 and the current user are tested again, whatever the list holds.
        if (!mUsuariosAInativar.contains(usuario) || usuario == 1 || usuario == gUsuario) {
            outros << us->value(1).toString();
            continue;
        }
        ok = kq->Execute(QStringLiteral("UPDATE USUARIO SET SITUACAO=? WHERE CODIGO=?"),
                         {SituacaoUsuario::Inativo, usuario});
    }
    // Undoes updates already made in this loop. With only 7 agreed and 7 and 9 active, 7 is
    // updated, 9 lands in outros, and the rollback leaves both active.
    if (ok && !outros.isEmpty()) {
        kq->RollbackTrans();
        *erro = QStringLiteral("O funcionário tem %1 (dado em outra estação de trabalho depois da pergunta), e nada "
                               "foi gravado. Grave de novo para responder por ele.")
                    .arg(usuariosAtivos(outros));
        return false;
    }
    // The commit is tried only if the reading and each update worked.
    if (!ok || !kq->CommitTrans()) {
        *erro = QStringLiteral("Não foi possível inativar os usuários do funcionário, e nada foi gravado.");
        // The transaction may already be closed after a failed commit, so it is rolled back only
        // if still open.
        if (kq->inTransaction())
            kq->RollbackTrans();
        return false;
    }
    return true;
}

// Asks before saving a second employee with the same name. Both names go through NomeComparavel,
// so the comparison is between their normalised forms, and the record being edited is left out by
// its code.
bool frmFuncionario::confirmaNomeRepetido()
{
    // An employee's situation is read as a user's; one being inactivated
    // makes no second person.
    if (SituacaoUsuario::de(dcbSituacao->BoundText()) == SituacaoUsuario::Situacao::Inativo)
        return true;
    const QString nome = NomeComparavel(txtCampo(0)->text());
    DbConnection *db = conexao();
    if (nome.isEmpty() || !db)
        return true;
    // An inactive employee who has a user (active or not) is a person too:
    // the users live in the security database, read by their employees.
    QHash<int, QString> comUsuario;
    // With the security database closed the map stays empty, and only active namesakes are
    // counted. With several users for one employee, the insert keeps the last: users 5 "ana" and 9
    // "bia" of the same employee leave "bia".
    if (mSeguranca->Aberta()) {
        const RecordsetPtr us = mSeguranca->Ativa()->openRecordset(
            QStringLiteral("SELECT FUNCIONARIO, LOGIN FROM USUARIO WHERE FUNCIONARIO>0 ORDER BY CODIGO"));
        for (us ? us->MoveFirst() : void(); us && !us->Eof(); us->MoveNext())
            comUsuario.insert(us->value(0).toInt(), us->value(1).toString().trimmed());
    }
    // Employee 0 is the blank choice of the workflow windows, nobody.
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT CODIGO, NOME, NUMERO, SITUACAO FROM FUNCIONARIO WHERE CODIGO>0 AND CODIGO<>? "
                       "ORDER BY CODIGO"),
        {codigoAtual()});
    QStringList outros;
    QString nomeDoOutro;
    for (rs ? rs->MoveFirst() : void(); rs && !rs->Eof(); rs->MoveNext()) {
        const int outro = rs->value(0).toInt();
        const bool ativo = SituacaoUsuario::ativo(rs->value(3));
        // An active namesake counts with or without a user; an inactive one counts only if he has
        // a user.
        if ((!ativo && !comUsuario.contains(outro)) || NomeComparavel(rs->value(1).toString()) != nome)
            continue;
        // With several namesakes the message quotes the name as spelled in the last one, while
        // outros describes each of them.
        nomeDoOutro = rs->value(1).toString().trimmed();
        const QVariant numero = rs->value(2);
        QString quem = QStringLiteral("código %1, %2")
                           .arg(QString::number(outro), numero.isNull()
                                                            ? QStringLiteral("sem número")
                                                            : QStringLiteral("número %1").arg(numero.toString()));
        // Gives, for instance: código 12, número 345, inativo, do usuário "ana".
        if (!ativo)
            quem += QStringLiteral(", inativo, do usuário \"%1\"").arg(comUsuario.value(outro));
        outros << quem;
    }
    if (outros.isEmpty())
        return true;
    const QString texto =
        QStringLiteral("Já existe funcionário com o nome \"%1\" (%2).\nUma pessoa é um só funcionário: quem "
                       "confere o trabalho de outro precisa ser outra pessoa.\n\nGravar mesmo assim este funcionário "
                       "com o mesmo nome?")
            .arg(nomeDoOutro, outros.join(QStringLiteral("; ")));
    if (aviso(texto, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
        return true;
    txtCampo(0)->setFocus();
    return false;
}

// Checks that the employee's users can be deleted with him before the base class starts the
// deletion. It changes nothing itself: the approved users wait in mUsuariosAExcluir for
// excluiRegistro.
void frmFuncionario::Excluir()
{
    mUsuariosAExcluir.clear();
    const int codigo = codigoAtual();
    if (codigo > 0) {
        auto recusa = [this](const QString &texto) {
            aviso(texto);
            if (txtCampo(0))
                txtCampo(0)->setFocus();
        };
        QList<Usuario> usuarios;
        if (!usuariosDo(codigo, &usuarios)) {
            recusa(QStringLiteral("Não foi possível ler os usuários do funcionário no banco de dados de "
                                  "segurança: nada foi excluído!"));
            return;
        }
        if (!usuarios.isEmpty()) {
            QList<QString> logins;
            for (const Usuario &u : usuarios)
                logins << u.login;
            if (!gPermissao || !gPermissao->Verifica(QStringLiteral("mnuFerManSenha"), {QStringLiteral("E")})) {
                recusa(QStringLiteral("O funcionário tem os usuários %1, e você não tem o direito de excluir "
                                      "usuários: nada foi excluído!")
                           .arg(nomes(logins)));
                return;
            }
            // The whole list is checked before anything is deleted, so one protected user keeps
            // the employee and the rest of his users too.
            for (const Usuario &u : usuarios) {
                if (u.codigo == 1 || u.codigo == gUsuario) {
                    recusa(QStringLiteral("O funcionário tem o usuário %1, que não pode ser excluído (%2): nada "
                                          "foi excluído!")
                               .arg(u.login, u.codigo == 1 ? QStringLiteral("administrador")
                                                           : QStringLiteral("usuário em uso")));
                    return;
                }
            }
        }
        // Set only after each check has passed; the early returns above leave the list empty.
        mUsuariosAExcluir = usuarios;
    }
    RegisterWindow::Excluir();
    // Emptied whatever the outcome, so a later deletion can't pick up this employee's users.
    mUsuariosAExcluir.clear();
}

// Deletes the employee's row and then the approved users. Once the row is gone it returns true
// even if users remain: that is told in a warning and doesn't turn the deletion into a failure.
bool frmFuncionario::excluiRegistro(FBDataProvider &dados, int codigo, QString *erro, int *linhas)
{
    // The employee first: workflow rows that refer to him refuse it, and
    // then his users stay.
    if (!RegisterWindow::excluiRegistro(dados, codigo, erro, linhas) || *linhas == 0)
        return false;
    if (mUsuariosAExcluir.isEmpty())
        return true;
    // Only the users checked above: one linked meanwhile is left, and told.
    DbConnection *seguranca = mSeguranca->Aberta() ? mSeguranca->Ativa() : nullptr;
    // The conditions are repeated in the DELETE itself: a user moved to another employee since the
    // check no longer matches FUNCIONARIO and stays, as do user 1 and the current user.
    for (const Usuario &u : std::as_const(mUsuariosAExcluir)) {
        if (seguranca)
            seguranca->Execute(QStringLiteral("DELETE FROM USUARIO WHERE CODIGO=? AND FUNCIONARIO=? AND CODIGO<>1 "
                                              "AND CODIGO<>?"),
                               {u.codigo, codigo, gUsuario});
    }
    // Success is judged by reading the users again, not by the result of each DELETE, which also
    // reveals a user linked in the meantime.
    QList<Usuario> restantes;
    const bool lidos = usuariosDo(codigo, &restantes);
    if (!lidos || !restantes.isEmpty()) {
        QList<QString> logins;
        // When the users can't be read again, the message names all that were to be deleted, since
        // it isn't known which are left.
        for (const Usuario &u : lidos ? restantes : mUsuariosAExcluir)
            logins << u.login;
        aviso(QStringLiteral("O funcionário foi excluído, mas não foi possível excluir os usuários: %1!")
                  .arg(nomes(logins)));
    }
    return true;
}

void frmFuncionario::preparaRelatorio(Report &relatorio, bool)
{
    relatorio.setTitle(QStringLiteral("Listagem de Funcionários"));
}
