#include "app/frmLogin.h"

#include "session/AdministradorPessoa.h"
#include "session/Conexao.h"
#include "platform/db/DbConnection.h"
#include "session/IniKeys.h"
#include "session/NomeDaUnidade.h"
#include "app/MainMod.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "session/SenhaUsuario.h"
#include "session/SituacaoUsuario.h"
#include "session/UsuarioDasEstacoes.h"
#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/LarguraDoTitulo.h"
#include "controls/clsDataSource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

const QString kTitulo = QStringLiteral("Login");

const QString kSqlUnidadesTodas =
    QStringLiteral("SELECT CODIGO,DESCRICAO,NOME FROM SISTEMA WHERE CODIGO<9 ORDER BY DESCRICAO ");
const QString kSqlUnidadesNome =
    QStringLiteral("SELECT CODIGO,DESCRICAO,NOME  FROM SISTEMA WHERE NOME LIKE ? ORDER BY DESCRICAO");
const QString kSqlUsuario = QStringLiteral(
    "SELECT CODIGO, SENHA, NOME, FUNCIONARIO, SITUACAO FROM USUARIO WHERE LOWER(LOGIN)=?");
const QString kSqlDireitosAdministrador = QStringLiteral(
    "SELECT MODULO.NOME,MODULO.DESCRICAO, "
    "MODULO.CONSULTAR, MODULO.ALTERAR, MODULO.INCLUIR, MODULO.EXCLUIR, MODULO.IMPRIMIR "
    "FROM SISTEMA INNER JOIN MODULO_SISTEMA ON SISTEMA.CODIGO=MODULO_SISTEMA.SISTEMA AND SISTEMA.CODIGO=?"
    " INNER JOIN MODULO ON MODULO.CODIGO=MODULO_SISTEMA.MODULO ");
const QString kSqlDireitosUsuario = QStringLiteral(
    "SELECT MODULO.NOME,MODULO.DESCRICAO, "
    "PERMISSAO.CONSULTAR, PERMISSAO.ALTERAR, PERMISSAO.INCLUIR, PERMISSAO.EXCLUIR, PERMISSAO.IMPRIMIR "
    "FROM SISTEMA INNER JOIN MODULO_SISTEMA ON SISTEMA.CODIGO=MODULO_SISTEMA.SISTEMA AND SISTEMA.CODIGO=?"
    " INNER JOIN MODULO ON MODULO.CODIGO=MODULO_SISTEMA.MODULO INNER JOIN PERMISSAO ON PERMISSAO.MODULO=MODULO.CODIGO AND "
    "PERMISSAO.USUARIO=?");

/** Width of USUARIO.LOGIN: a longer login names nobody. */
constexpr int kTamanhoLogin = 20;
const QString kNaoCadastrado = QStringLiteral("Usuário não cadastrado, tente novamente!");

int px(int twips)
{
    return (twips + 7) / 15;
}

bool concedido(const QVariant &valor)
{
    return !valor.isNull() && valor.toInt() != 0;
}

} // namespace

frmLogin::frmLogin(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Label1(new QLabel(QStringLiteral("Unidade"), this))
    , dcbUnidade(new DataCombo(this))
    , lblLabels{new QLabel(QStringLiteral("Login:"), this), new QLabel(QStringLiteral("Senha:"), this)}
    , txtUserName(new QLineEdit(this))
    , txtPassword(new QLineEdit(this))
    , cmdOK(new QPushButton(QStringLiteral("OK"), this))
    , cmdCancel(new QPushButton(QStringLiteral("Cancelar"), this))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Acesso ao Sistema"));
    Label1->setObjectName(QStringLiteral("Label1"));
    dcbUnidade->setObjectName(QStringLiteral("dcbUnidade"));
    lblLabels[0]->setObjectName(QStringLiteral("lblLabels_0"));
    lblLabels[1]->setObjectName(QStringLiteral("lblLabels_1"));
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter moves to the next field; neither button is the default one.
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    // Wide enough that the title bar shows "Acesso ao Sistema" whole; the
    // boxes take the width, the buttons keep to the corners.
    const int largura = qMax(px(3285), larguraDoTitulo(windowTitle()));
    const int caixas = largura - px(3285) + px(3000);
    Label1->setGeometry(px(100), px(36), caixas, px(240));
    dcbUnidade->setGeometry(px(100), px(285), caixas, px(315));
    lblLabels[0]->setGeometry(px(100), px(600), caixas, px(210));
    txtUserName->setGeometry(px(75), px(816), caixas, px(285));
    lblLabels[1]->setGeometry(px(100), px(1224), caixas, px(210));
    txtPassword->setGeometry(px(100), px(1464), caixas, px(285));
    cmdOK->setGeometry(px(100), px(1850), px(1300), px(360));
    cmdCancel->setGeometry(largura - px(3285) + px(1830), px(1850), px(1300), px(360));
    setFixedSize(largura, px(2430));

    setTabOrder(dcbUnidade, txtUserName);
    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    for (QWidget *w : {static_cast<QWidget *>(dcbUnidade), static_cast<QWidget *>(txtUserName),
                       static_cast<QWidget *>(txtPassword), static_cast<QWidget *>(cmdOK),
                       static_cast<QWidget *>(cmdCancel)})
        w->installEventFilter(this);

    myDS = new clsDataSource(this);
    myDS->setObjectName(QStringLiteral("myDS"));
    MainMod::usaIniDoPrograma(mConfig.ParSist());
    MainMod::usaIniDoPrograma(myDS->config().ParSist());

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
    connect(myDS, &clsDataSource::ExecuteComplete, this, &frmLogin::myDS_ExecuteComplete);

    leUnidades();
}

frmLogin::~frmLogin() = default;

int frmLogin::larguraDoTitulo(const QString &titulo)
{
    return LarguraDoTitulo(titulo);
}

QString frmLogin::unidadeEscolhida() const
{
    return dcbUnidade->currentText();
}

void frmLogin::Form_Load()
{
    QString sql;
    if (mConfig.ParSist().Ler(IniKeys::OptionsName, IniKeys::System).toUpper() == QLatin1String("YES")) {
        sql = kSqlUnidadesTodas;
    } else {
        sql = kSqlUnidadesNome;
        myDS->setParametros(sql, {mConfig.ParSist().Ler(IniKeys::Name, IniKeys::System)});
    }
    myDS->setId(QStringLiteral("Unidades"));
    dcbUnidade->setListField(QStringLiteral("DESCRICAO"));
    dcbUnidade->setBoundColumn(QStringLiteral("CODIGO"));
    dcbUnidade->setRowSource(myDS, sql);
}

bool frmLogin::leUnidades()
{
    Form_Load();
    if (dcbUnidade->Recordset())
        return true;
    // Nobody logs in without a unit: the user is told why the list is empty
    // (a server that does not answer in the words of a lost connection), and
    // OK reads it again.
    Mensagens::show(this, QMessageBox::Warning, kTitulo,
                    QStringLiteral("Não foi possível ler as unidades.\n") + myDS->connection().lastError());
    return false;
}

bool frmLogin::unidadesLidas() const
{
    const RecordsetPtr unidades = dcbUnidade->Recordset();
    return unidades && unidades->RecordCount() > 0;
}

bool frmLogin::usaALista(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    case QEvent::KeyPress:
        switch (static_cast<const QKeyEvent *>(event)->key()) {
        case Qt::Key_F4:
        case Qt::Key_Space:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

bool frmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    // Units that could not be read (the server did not answer as the
    // window opened) are read again as the user reaches for the list, so
    // that once the server answers he chooses his unit in it; while it
    // still cannot be read he is told, and the list stays closed.
    if (watched == dcbUnidade && usaALista(event) && !unidadesLidas() && !leUnidades())
        return true;
    return QDialog::eventFilter(watched, event);
}

void frmLogin::reject()
{
    cmdCancel_Click();
}

void frmLogin::closeEvent(QCloseEvent *event)
{
    mOK = false;
    QDialog::closeEvent(event);
}

void frmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The border arrives with the window manager's first answer.
    QTimer::singleShot(100, this, [this] {
        const QScreen *tela = screen();
        if (!tela || !isVisible())
            return;
        const QRect area = tela->availableGeometry();
        const QRect moldura = frameGeometry();
        if (area.contains(moldura))
            return;
        move(qBound(area.left(), moldura.left(), qMax(area.left(), area.right() + 1 - moldura.width())),
             qBound(area.top(), moldura.top(), qMax(area.top(), area.bottom() + 1 - moldura.height())));
    });
}

void frmLogin::recusa(const QString &mensagem, QWidget *foco)
{
    Mensagens::show(this, QMessageBox::Information, kTitulo, mensagem);
    if (foco) {
        foco->setFocus();
        if (auto *texto = qobject_cast<QLineEdit *>(foco))
            texto->selectAll();
    }
}

void frmLogin::cmdOK_Click()
{
    mAceito.reset();
    mDireitosCarregados = false;

    // Units that could not be read (the server did not answer as the window
    // opened) are read again: the user logs in once the server answers,
    // without starting the program again.
    if (!unidadesLidas() && !leUnidades())
        return;

    const QVariant unidade = dcbUnidade->BoundText();
    if (unidade.isNull() || !unidade.isValid()) {
        recusa(QStringLiteral("Escolha a unidade, tente novamente!"), dcbUnidade);
        return;
    }

    const QString login = RemoveAcentos(txtUserName->text().trimmed(), CodeBar128Nox::vbLowerCase);
    if (login.isEmpty() || login.size() > kTamanhoLogin) {
        recusa(kNaoCadastrado, txtUserName);
        return;
    }
    myDS->setParametros(kSqlUsuario, {login});
    myDS->Recordset(kSqlUsuario, QStringLiteral("User"));
    // Only a user accepted by this very attempt goes on to the rights.
    if (!mAceito)
        return;
    mAceito->unidade = qint16(unidade.toInt());

    const bool administrador = mAceito->codigo == UsuarioAdministrador;
    const QString sql = administrador ? kSqlDireitosAdministrador : kSqlDireitosUsuario;
    QVariantList valores{int(mAceito->unidade)};
    if (!administrador)
        valores << mAceito->codigo;
    myDS->setParametros(sql, valores);
    myDS->Recordset(sql, QStringLiteral("Permissao"));
    if (!mDireitosCarregados)
        mAceito.reset();
}

void frmLogin::cmdCancel_Click()
{
    mOK = false;
    hide();
}

void frmLogin::myDS_ExecuteComplete(const QString &Id, float adStatus, const RecordsetPtr &pRecordset)
{
    if (adStatus != 1.0f || !pRecordset) {
        Mensagens::show(this, QMessageBox::Information, kTitulo,
                        QStringLiteral("Falha de acesso aos dados de ") + Id);
        mOK = false;
        return;
    }
    if (Id == QLatin1String("Unidades")) {
        nomeiaUnidades(pRecordset);
        const QString nome = mConfig.ParSist().Ler(IniKeys::Name, IniKeys::System);
        for (pRecordset->MoveFirst(); !pRecordset->Eof(); pRecordset->MoveNext()) {
            if (pRecordset->value(QStringLiteral("NOME")).toString() == nome) {
                dcbUnidade->setBoundText(pRecordset->value(0));
                break;
            }
        }
    } else if (Id == QLatin1String("User")) {
        confereUsuario(pRecordset);
    } else if (Id == QLatin1String("Permissao")) {
        carregaPermissao(pRecordset);
    }
}

void frmLogin::nomeiaUnidades(const RecordsetPtr &rs)
{
    // The list shows each unit by the name its settings give it; one whose
    // settings cannot be read, or name nothing, keeps the security
    // database's description.
    if (!gConexao || !gConexao->Ativa())
        return;
    const QHash<int, QString> nomes = NomeDaUnidade::todas(*gConexao->Ativa());
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const auto nome = nomes.constFind(rs->value(QStringLiteral("CODIGO")).toInt());
        if (nome != nomes.constEnd())
            rs->setValue(QStringLiteral("DESCRICAO"), *nome);
    }
}

void frmLogin::confereUsuario(const RecordsetPtr &rs)
{
    rs->MoveFirst();
    if (rs->Eof()) {
        recusa(kNaoCadastrado, txtUserName);
        return;
    }
    // Only an active user logs in, as the rights and the one-user rule
    // count him: a situation stored otherwise by an older site is neither.
    switch (SituacaoUsuario::de(rs->value(QStringLiteral("SITUACAO")))) {
    case SituacaoUsuario::Situacao::Ativo:
        break;
    case SituacaoUsuario::Situacao::Inativo:
        recusa(QStringLiteral("Usuário inativo, consulte o Administrador do sistema!"), txtUserName);
        return;
    case SituacaoUsuario::Situacao::Outra:
        recusa(QStringLiteral("A situação do usuário não é Ativo nem Inativo, consulte o Administrador do sistema!"),
               txtUserName);
        return;
    }
    const QString armazenada = rs->value(QStringLiteral("SENHA")).toString();
    const SenhaUsuario::Conferencia conferencia =
        SenhaUsuario::ConfereSenhaArmazenada(txtPassword->text(), armazenada);
    if (conferencia == SenhaUsuario::Conferencia::Recusada) {
        recusa(QStringLiteral("Senha inválida, tente novamente!"), txtPassword);
        return;
    }
    // One person is one employee: a user whose employee is inactive is
    // somebody who no longer works here. The administrator, who sets that
    // right, is let in.
    const int codigo = rs->value(QStringLiteral("CODIGO")).toInt();
    if (codigo != UsuarioAdministrador && funcionarioInativo(rs->value(QStringLiteral("FUNCIONARIO")).toInt())) {
        recusa(QStringLiteral("O funcionário deste usuário está inativo, consulte o Administrador do sistema!"),
               txtUserName);
        return;
    }
    mAceito = std::make_unique<Aceito>();
    mAceito->codigo = codigo;
    if (conferencia == SenhaUsuario::Conferencia::AceitaRefazer)
        refazHash(mAceito->codigo, armazenada);
    mAceito->nome = rs->value(QStringLiteral("NOME")).toString();
    const QVariant funcionario = rs->value(QStringLiteral("FUNCIONARIO"));
    mAceito->funcionario = funcionario.isNull() ? 0 : funcionario.toInt();
}

bool frmLogin::funcionarioInativo(int funcionario)
{
    if (funcionario <= 0 || !gConexao || !gConexao->Aberta())
        return false;
    const RecordsetPtr rs = gConexao->Ativa()->openRecordset(
        QStringLiteral("SELECT SITUACAO FROM FUNCIONARIO WHERE CODIGO=?"), {funcionario});
    if (!rs || rs->RecordCount() == 0)
        return false;
    rs->MoveFirst();
    // Only one stored inactive: an older site's empty situation lets in.
    return SituacaoUsuario::de(rs->value(0)) == SituacaoUsuario::Situacao::Inativo;
}

void frmLogin::avisaDono()
{
    // The administrator, who sets the desks up, is told once a run that
    // this one connects as the databases' owner.
    static bool avisado = false;
    if (avisado || gUsuario != UsuarioAdministrador || !gConexao || !gConexao->Ativa())
        return;
    const QString aviso = UsuarioDasEstacoes::aviso(*gConexao->Ativa());
    if (aviso.isEmpty())
        return;
    avisado = true;
    Mensagens::show(this, QMessageBox::Warning, QStringLiteral("Usuário do banco de dados"), aviso);
}

void frmLogin::avisaAdministrador()
{
    if (gUsuario != UsuarioAdministrador || !gConexao || !gConexao->Ativa())
        return;
    DbConnection &db = *gConexao->Ativa();
    const QString aviso = AdministradorPessoa::aviso(db);
    if (aviso.isEmpty())
        return;
    Mensagens::show(this, QMessageBox::Warning, QStringLiteral("Funcionário do administrador"), aviso);
    // Not recorded, it is told again at the next login.
    AdministradorPessoa::dado(db, gUsuario);
}

void frmLogin::refazHash(int codigo, const QString &armazenada)
{
    // An older form is accepted this once: the hash takes its place. Only the
    // value just checked is replaced; a failure leaves it for the next login.
    const QString hash = GeraHashSenha(txtPassword->text());
    if (hash.isEmpty())
        return;
    myDS->connection().Execute(QStringLiteral("UPDATE USUARIO SET SENHA=? WHERE CODIGO=? AND SENHA=?"),
                               {hash, codigo, armazenada});
}

void frmLogin::carregaPermissao(const RecordsetPtr &rs)
{
    if (!mAceito)
        return;
    auto permissao = std::make_unique<Permissao>();
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        // A module listed twice keeps its first row.
        permissao->Add(rs->value(QStringLiteral("DESCRICAO")).toString(),
                       concedido(rs->value(QStringLiteral("INCLUIR"))),
                       concedido(rs->value(QStringLiteral("EXCLUIR"))),
                       concedido(rs->value(QStringLiteral("CONSULTAR"))),
                       concedido(rs->value(QStringLiteral("IMPRIMIR"))),
                       concedido(rs->value(QStringLiteral("ALTERAR"))),
                       rs->value(QStringLiteral("NOME")).toString());
    }
    if (permissao->Count() == 0) {
        if (mAceito->codigo == UsuarioAdministrador)
            recusa(QStringLiteral("A unidade escolhida não possui módulos, escolha outra unidade!"),
                   dcbUnidade);
        else
            recusa(QStringLiteral("Usuário com acesso restrito aos módulos!"), txtUserName);
        return;
    }

    gUsuario = mAceito->codigo;
    gUsuarioNome = mAceito->nome;
    gFuncionario = mAceito->funcionario;
    gUnidade = mAceito->unidade;
    gPermissao = std::move(permissao);
    mDireitosCarregados = true;
    mOK = true;
    avisaDono();
    avisaAdministrador();
    hide();
}
