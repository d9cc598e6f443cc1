/*
 * Lets a user change his own password, and an editor create, change and delete users and their
 * rights on each module. CarregaDados puts a user in the boxes and remembers the values read;
 * abreModulos opens the module rows, which the check boxes change in memory and gravaPermissoes
 * writes at the save. Users and rights are in the security database behind mSeguranca, employees
 * in the main one behind gConexao. mUsuario, negative for a new user, is the code that saving,
 * deleting and setting a password act on. An editor's change opens a transaction and reads his
 * rights again in it before writing.
 */
#include "admin/frmSenha.h"
#include "controls/ExigeDireito.h"

#include "admin/FonteRecordset.h"
#include "admin/Seguranca.h"
#include "admin/frmDefineSenha.h"
#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/frmSearch.h"
#include "platform/db/GuardaDoLido.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "session/SenhaUsuario.h"
#include "session/SituacaoUsuario.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The one key for this window's rights, asked of the session in AtualizaBotoes and of the database
// in recusaNaTransacao. frmModulo refuses to delete or rename the module of this name.
const QString kChave = QStringLiteral("mnuFerManSenha");
const QString kCaption = QStringLiteral("Manutenção de Usuários/Senhas");
const QString kTituloGravacao = QStringLiteral("Manutenção de Senhas");
const QString kFalhaGravacao = QStringLiteral("Não foi possível gravar dados do usuário!");
const QString kFalhaExclusao = QStringLiteral("Não foi possível excluir os dados!");
const QString kSemFuncionario = QStringLiteral(
    "Escolha o funcionário correspondente ao usuário!\nTodo usuário é de um funcionário: a pessoa que responde pelo "
    "que for feito com ele.");
const QString kSemAlterar = QStringLiteral("Você não tem permissão para alterar usuários!");
const QString kDireitoAlem = QStringLiteral(
    "Este usuário tem permissões que você não tem: você não pode excluí-lo nem alterar o login, a situação ou a "
    "senha dele!");

constexpr int kTamanhoSenha = 25;
constexpr int kTamanhoLogin = 20;

/** The rights in the order of chkPermis: the row's column, the module's
 *  default and the editor's own right. */
struct Direito
{
    const char *coluna;
    const char *padrao;
    const char *editor;
};
// The M and E names are aliases that both abreModulos and gravaPermissoes give in their SELECTs,
// so a right added here needs its aliases there. The index is shared with chkPermis and with each
// Marcas: 2 is ALTERAR in all of them.
constexpr std::array<Direito, 5> kDireitos{{
    {"CONSULTAR", "MC", "EC"},
    {"INCLUIR", "MI", "EI"},
    {"ALTERAR", "MA", "EA"},
    {"EXCLUIR", "ME", "EE"},
    {"IMPRIMIR", "MP", "EP"},
}};

QString colunas(const char *c)
{
    return QString::fromLatin1(c);
}

/** A typed NULL for an integer column. */
QVariant nuloInteiro()
{
    return QVariant(QMetaType::fromType<int>());
}

/** The next user code. A generator left behind the codes in use (users
 *  created with their codes, the administrator among them) moves past them. */
int novoCodigo(DbConnection &db, bool *ok)
{
    // GEN_ID moves the generator on by passo and returns the new value. That is not undone by a
    // rollback, so a refused save may leave a gap in the codes.
    auto gera = [&](int passo) {
        return db.scalar(QStringLiteral("SELECT GEN_ID(\"USUARIO_CODIGO_GEN\",%1) AS NEW_VALUE FROM RDB$DATABASE")
                             .arg(passo),
                         {}, ok).toInt();
    };
    int codigo = gera(1);
    const int maior = db.scalar(QStringLiteral("SELECT COALESCE(MAX(CODIGO),0) FROM USUARIO")).toInt();
    // With the generator at 5 and 9 the highest code in use, the first draw gives 6; the second
    // moves by 9 - 6 + 1 = 4 and gives 10.
    if (*ok && codigo <= maior)
        codigo = gera(maior - codigo + 1);
    return codigo;
}

// Recognises the refusal by the name UQ_USUARIO_LOGIN in the engine's error text, so the database
// must keep that name.
bool loginDuplicado(const QString &erro)
{
    return erro.contains(QLatin1String("UQ_USUARIO_LOGIN"), Qt::CaseInsensitive);
}

/** Whether the security database refused a second active user of an employee. */
bool funcionarioDuplicado(const QString &erro)
{
    return erro.contains(QLatin1String("UQ_USUARIO_FUNCIONARIO"), Qt::CaseInsensitive);
}

/** The refusal of a second active user of funcionario, naming the user who
 *  has him when known. */
QString funcionarioJaUsado(int funcionario, const QString &login = {})
{
    QString nome;
    if (gConexao && gConexao->Aberta())
        nome = gConexao->Ativa()->scalar(QStringLiteral("SELECT NOME FROM FUNCIONARIO WHERE CODIGO=?"),
                                         {funcionario}).toString().trimmed();
    // Without a name, as when the main database is closed, the message shows the code instead:
    // employee 12 appears as "12".
    if (nome.isEmpty())
        nome = QString::number(funcionario);
    return QStringLiteral("O funcionário \"%1\" já tem um usuário ativo%2!\nCada funcionário tem um só usuário "
                          "ativo: quem confere o trabalho de outro é outra pessoa.")
        .arg(nome, login.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(login));
}

/** A refusal inside the save's transaction: rolls back and tells why. */
class Transacao
{
public:
    // The transaction lasts as long as the object: leaving the scope by an early return rolls it
    // back, unless confirma came first.
    explicit Transacao(DbConnection &db) : mDb(db) { mAberta = mDb.BeginTrans(); }
    ~Transacao()
    {
        if (mAberta)
            mDb.RollbackTrans();
    }
    bool aberta() const { return mAberta; }
    bool confirma()
    {
        // Cleared before the commit, so the destructor does not roll back a second time; a failed
        // commit is rolled back here.
        mAberta = false;
        if (mDb.CommitTrans())
            return true;
        mDb.RollbackTrans();
        return false;
    }

private:
    DbConnection &mDb;
    bool mAberta = false;
};

/** Why a change to the users may not go on inside tr: falha when the
 *  transaction did not open, semDireito when the editor, read again there,
 *  lacks direitos; "" when it may go on. */
QString recusaNaTransacao(const Transacao &tr, DbConnection &db, const QString &direitos, const QString &falha,
                          const QString &semDireito)
{
    if (!tr.aberta())
        return falha;
    if (!Seguranca::direitosDoEditor(db, kChave).tem(direitos))
        return semDireito;
    return {};
}

} // namespace

frmSenha::frmSenha(QWidget *parent)
    : DataWindow(parent)
    , mFonteFuncionarios(new FonteRecordset(QStringLiteral("FUNCIONARIO"), this))
    , mFonteUsuarios(new FonteRecordset(QStringLiteral("USUARIO"), this))
    , mFonteModulos(new FonteRecordset(QStringLiteral("MODULO"), this))
    , mUltimaChave(frmSearch::Placeholder)
{
    setObjectName(QStringLiteral("frmSenha"));
    setWindowTitle(kCaption);
    setChavePermissao(kChave);
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir});
    setEnterAvanca(true);
    montaTela();

    connect(DCFuncionario, &DataCombo::Change, this, &frmSenha::DCFuncionario_Change);
    connect(DCUsuarios, &DataCombo::Change, this, &frmSenha::DCUsuarios_Change);
    connect(DLModulos, &DataList::Change, this, &frmSenha::DLModulos_Change);
    connect(botDefinirSenha, &QPushButton::clicked, this, &frmSenha::botDefinirSenha_Click);
    connect(cmdFuncionario, &QPushButton::clicked, this, &frmSenha::cmdFuncionario_Click);
    // clicked comes from the user, not from setChecked, so AtualizaPermissoes can show a module
    // without writing to its row.
    for (int i = 0; i < int(chkPermis.size()); ++i)
        connect(chkPermis[i], &QCheckBox::clicked, this, [this, i] { chkPermis_Click(i); });

    // Opened before CarregaDados, which dereferences mSeguranca. The window starts with the
    // logged-in user loaded and the tab for his own password in front.
    mSeguranca = Seguranca::abreConexao();
    CarregaDados(gUsuario);
    tabSenhas->setCurrentIndex(0);
    AtualizaBotoes();
}

frmSenha::~frmSenha() = default;

void frmSenha::montaTela()
{
    tabSenhas = new QTabWidget(this);
    tabSenhas->setObjectName(QStringLiteral("tabSenhas"));
    // The index tells the box: 0 to 2 are the current, new and repeated password, 3 the name and 4
    // the login. The other methods rely on these numbers.
    for (int i = 0; i < int(txtCampo.size()); ++i) {
        txtCampo[i] = new QLineEdit(this);
        txtCampo[i]->setObjectName(QStringLiteral("txtCampo_%1").arg(i));
    }
    for (int i = 0; i < 3; ++i) {
        txtCampo[i]->setEchoMode(QLineEdit::Password);
        txtCampo[i]->setMaxLength(kTamanhoSenha);
    }
    txtCampo[4]->setMaxLength(kTamanhoLogin);

    auto *pagSenha = new QWidget;
    auto *gSenha = new QGridLayout(pagSenha);
    const char *rotulos[] = {"Senha atual", "Nova senha", "Digite para verificar"};
    for (int i = 0; i < 3; ++i) {
        gSenha->addWidget(new QLabel(QString::fromUtf8(rotulos[i])), i, 0);
        gSenha->addWidget(txtCampo[i], i, 1);
    }
    gSenha->setRowStretch(3, 1);
    tabSenhas->addTab(pagSenha, QStringLiteral("Senha"));

    auto *pagUsuario = new QWidget;
    auto *vUsuario = new QVBoxLayout(pagUsuario);
    fraUsuario = new QGroupBox(pagUsuario);
    fraUsuario->setObjectName(QStringLiteral("fraUsuario"));
    DCFuncionario = new DataCombo(fraUsuario);
    DCFuncionario->setObjectName(QStringLiteral("DCFuncionario"));
    cmdFuncionario = new QPushButton(QStringLiteral("..."), fraUsuario);
    cmdFuncionario->setObjectName(QStringLiteral("cmdFuncionario"));
    cmdFuncionario->setToolTip(QStringLiteral("Clique aqui para acessar o cadastro de funcionário"));
    cboCampo = new QComboBox(fraUsuario);
    cboCampo->setObjectName(QStringLiteral("cboCampo"));
    // The order counts: index 0 is active and 1 inactive in mostraUsuario and salvaUsuario.
    cboCampo->addItems({QStringLiteral("Ativo"), QStringLiteral("Inativo")});
    DCUsuarios = new DataCombo(fraUsuario);
    DCUsuarios->setObjectName(QStringLiteral("DCUsuarios"));
    botDefinirSenha = new QPushButton(QStringLiteral("Definir senha"), fraUsuario);
    botDefinirSenha->setObjectName(QStringLiteral("botDefinirSenha"));
    auto *gUsuario_ = new QGridLayout(fraUsuario);
    gUsuario_->addWidget(new QLabel(QStringLiteral("Funcionário correspondente")), 0, 0);
    gUsuario_->addWidget(DCFuncionario, 0, 1);
    gUsuario_->addWidget(cmdFuncionario, 0, 2);
    gUsuario_->addWidget(new QLabel(QStringLiteral("Nome usuário")), 1, 0);
    gUsuario_->addWidget(txtCampo[3], 1, 1, 1, 2);
    gUsuario_->addWidget(new QLabel(QStringLiteral("Login")), 2, 0);
    gUsuario_->addWidget(txtCampo[4], 2, 1);
    gUsuario_->addWidget(new QLabel(QStringLiteral("Situação")), 3, 0);
    gUsuario_->addWidget(cboCampo, 3, 1);
    gUsuario_->addWidget(new QLabel(QStringLiteral("Copiar permissões do usuário")), 4, 0);
    gUsuario_->addWidget(DCUsuarios, 4, 1);
    gUsuario_->addWidget(botDefinirSenha, 5, 1);
    vUsuario->addWidget(fraUsuario);

    fraModulos = new QGroupBox(QStringLiteral("Módulos"), pagUsuario);
    fraModulos->setObjectName(QStringLiteral("fraModulos"));
    DLModulos = new DataList(fraModulos);
    DLModulos->setObjectName(QStringLiteral("DLModulos"));
    auto *gModulos = new QGridLayout(fraModulos);
    gModulos->addWidget(DLModulos, 0, 0, 6, 1);
    const char *direitos[] = {"Consultar", "Incluir", "Alterar", "Excluir", "Imprimir"};
    for (int i = 0; i < int(chkPermis.size()); ++i) {
        chkPermis[i] = new QCheckBox(QString::fromLatin1(direitos[i]), fraModulos);
        chkPermis[i]->setObjectName(QStringLiteral("chkPermis_%1").arg(i));
        gModulos->addWidget(chkPermis[i], i, 1);
    }
    vUsuario->addWidget(fraModulos, 1);
    tabSenhas->addTab(pagUsuario, QStringLiteral("Usuário"));

    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(tabSenhas);
    resize(560, 520);

    // The combos show a name and yield a code. The module list shows ROTULO, the label made by
    // rotulaModulos, and yields NOME, by which AtualizaPermissoes finds the row.
    DCFuncionario->setListField(QStringLiteral("NOME"));
    DCFuncionario->setBoundColumn(QStringLiteral("CODIGO"));
    DCFuncionario->setRowSource(mFonteFuncionarios, mFonteFuncionarios->membro());
    DCUsuarios->setListField(QStringLiteral("NOME"));
    DCUsuarios->setBoundColumn(QStringLiteral("CODIGO"));
    DCUsuarios->setRowSource(mFonteUsuarios, mFonteUsuarios->membro());
    DLModulos->setListField(QStringLiteral("ROTULO"));
    DLModulos->setBoundColumn(QStringLiteral("NOME"));
    DLModulos->setRowSource(mFonteModulos, mFonteModulos->membro());
}

// Offers the active employees with a code above 1. The user in mUsuario is left out of the search
// for taken employees, so his own stays in the list; mUsuario must therefore be set before the
// call. With -1, for a new user, no stored user is left out.
void frmSenha::leFuncionarios()
{
    if (!gConexao)
        return;
    // An employee another active user has is not offered: one employee is
    // one user. The users live in the security database, the employees in
    // the main one, so the first are left out by their codes.
    QVariantList outros;
    if (mSeguranca->Aberta()) {
        const RecordsetPtr us = mSeguranca->Ativa()->openRecordset(
            QStringLiteral("SELECT DISTINCT FUNCIONARIO FROM USUARIO WHERE %1 AND FUNCIONARIO>0 AND CODIGO<>?")
                .arg(SituacaoUsuario::condicao(QStringLiteral("SITUACAO"))),
            {mUsuario});
        for (; us && !us->Eof(); us->MoveNext())
            outros << us->value(0).toInt();
    }
    QString sql = QStringLiteral("SELECT CODIGO, NOME FROM FUNCIONARIO WHERE SITUACAO='Ativo' AND CODIGO>1");
    // The engine takes at most 1 500 values in one list.
    for (qsizetype i = 0; i < outros.size(); i += 1000) {
        // Taken codes are cut into lists of 1000: 2300 of them give lists of 1000, 1000 and 300.
        // The placeholders follow the order of outros, which is passed whole as the values.
        const qsizetype n = std::min<qsizetype>(1000, outros.size() - i);
        sql += QStringLiteral(" AND CODIGO NOT IN (?") + QStringLiteral(",?").repeated(n - 1) + QLatin1Char(')');
    }
    sql += QStringLiteral(" ORDER BY NOME ASC ");
    mFonteFuncionarios->setRecordset(gConexao->Ativa()->openRecordset(sql, outros));
}

// Puts a user on screen, or with a negative code an empty form for a new one, and resets what a
// save compares with. The order matters: mUsuario is set first because leFuncionarios and the list
// of users to copy from read it.
void frmSenha::CarregaDados(int codigo)
{
    mUsuario = codigo;
    int mostrado = codigo;
    DbConnection *db = mSeguranca->Aberta() ? mSeguranca->Ativa() : nullptr;
    if (codigo < 0) {
        for (QLineEdit *t : txtCampo)
            t->clear();
        cboCampo->setCurrentIndex(0);
        mNomeLido = mLoginLido = mSituacaoLida = QVariant();
        mNomeMostrado.clear();
        mLoginMostrado.clear();
        mSituacaoMostrada = 0;
        DCFuncionario->setBoundText(QVariant());
        txtCampo[3]->setEnabled(true);
        DCFuncionario->setEnabled(true);
        leFuncionarios();
        // A new user is shown with the rights of the logged-in user as a start; gravaPermissoes
        // considers each of them at the save, since mUsuario is negative.
        mostrado = gUsuario;
    } else {
        const bool achou = mostraUsuario(codigo);
        // achou is true only when mostraUsuario read a row, which needs an open connection, so db
        // is not null here.
        const QVariant funcionario =
            achou ? db->scalar(QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO=?"), {codigo}) : QVariant();
        leFuncionarios();
        DCFuncionario->setBoundText(funcionario);
        txtCampo[3]->setEnabled(false);
        // A user's employee stays his; one without may be given one, so that
        // what he does is recorded as done by somebody.
        DCFuncionario->setEnabled(achou && funcionario.toInt() <= 0);
    }

    abreModulos(mostrado);

    RecordsetPtr outros = db ? db->openRecordset(
                                   QStringLiteral("SELECT CODIGO, NOME FROM USUARIO WHERE %1 AND CODIGO>1 AND "
                                                  "CODIGO<>? ORDER BY NOME ASC ")
                                       .arg(SituacaoUsuario::condicao(QStringLiteral("SITUACAO"))),
                                   {mUsuario})
                             : RecordsetPtr();
    mFonteUsuarios->setRecordset(outros);
    DCUsuarios->setBoundText(QVariant());
    mCopia = false;
}

// Keeps two versions of each value: the one read, which a save hands on as the expected stored
// value, and the one the box shows, which tells whether it was edited. Without a row the boxes are
// emptied, the situation shows inactive and false is returned.
bool frmSenha::mostraUsuario(int codigo)
{
    DbConnection *db = mSeguranca->Aberta() ? mSeguranca->Ativa() : nullptr;
    const RecordsetPtr rs =
        db ? db->openRecordset(QStringLiteral("SELECT NOME, LOGIN, SITUACAO FROM USUARIO WHERE CODIGO=?"), {codigo})
           : RecordsetPtr();
    const bool achou = rs && rs->RecordCount() > 0;
    if (achou)
        rs->MoveFirst();
    mNomeLido = achou ? rs->value(0) : QVariant();
    mLoginLido = achou ? rs->value(1) : QVariant();
    mSituacaoLida = achou ? rs->value(2) : QVariant();
    txtCampo[3]->setText(mNomeLido.toString());
    txtCampo[4]->setText(mLoginLido.toString());
    cboCampo->setCurrentIndex(achou && SituacaoUsuario::ativo(mSituacaoLida) ? 0 : 1);
    // Read back from the boxes because a box may change what it is given: a stored login of 24
    // characters shows 20. Compared with the 20, an untouched box counts as unchanged.
    mNomeMostrado = txtCampo[3]->text();
    mLoginMostrado = txtCampo[4]->text();
    mSituacaoMostrada = cboCampo->currentIndex();
    return achou;
}

// Opens one row per module of the current unit with the marks of usuario, who may be the user on
// screen or one being copied. The LEFT JOIN keeps modules for which he has no PERMISSAO row, so
// they can be granted too.
void frmSenha::abreModulos(int usuario)
{
    // An editor other than the administrator sees only the modules he may
    // consult himself, with his own rights beside the shown user's.
    const bool administrador = gUsuario == Seguranca::Administrador;
    QString sql = QStringLiteral(
        "SELECT MODULO.CODIGO AS MCOD, PERMISSAO.USUARIO AS PCOD, MODULO.NOME, MODULO.DESCRICAO, "
        "MODULO.CONSULTAR AS MC,MODULO.EXCLUIR AS ME,MODULO.ALTERAR AS MA,MODULO.INCLUIR AS MI,MODULO.IMPRIMIR AS MP, "
        "PERMISSAO.CONSULTAR, PERMISSAO.EXCLUIR, PERMISSAO.ALTERAR, PERMISSAO.INCLUIR, PERMISSAO.IMPRIMIR, "
        "CAST(MODULO.DESCRICAO AS VARCHAR(400)) AS ROTULO, ");
    // The administrator gets 1 for each editor's right, so AtualizaPermissoes can read the same
    // aliases for him as for others.
    sql += administrador
        ? QStringLiteral("1 AS EC, 1 AS EE, 1 AS EA, 1 AS EI, 1 AS EP ")
        : QStringLiteral("EDITOR.CONSULTAR AS EC, EDITOR.EXCLUIR AS EE, EDITOR.ALTERAR AS EA, "
                         "EDITOR.INCLUIR AS EI, EDITOR.IMPRIMIR AS EP ");
    sql += QStringLiteral(
        "FROM MODULO INNER JOIN MODULO_SISTEMA ON MODULO_SISTEMA.MODULO=MODULO.CODIGO AND MODULO_SISTEMA.SISTEMA=? "
        "LEFT JOIN PERMISSAO ON MODULO.CODIGO=PERMISSAO.MODULO AND PERMISSAO.USUARIO=? ");
    QVariantList valores{int(gUnidade), usuario};
    if (!administrador) {
        sql += QStringLiteral("INNER JOIN PERMISSAO EDITOR ON EDITOR.MODULO=MODULO.CODIGO AND EDITOR.USUARIO=? "
                              "AND EDITOR.CONSULTAR<>0 ");
        valores << gUsuario;
    }
    sql += QStringLiteral("ORDER BY MODULO.DESCRICAO");
    mModulos = mSeguranca->Aberta() ? mSeguranca->Ativa()->openRecordset(sql, valores) : RecordsetPtr();
    // Labels are set before the list receives the rows, and the marks are recorded before a click
    // can change them.
    rotulaModulos();
    guardaCarregados();
    mFonteModulos->setRecordset(mModulos);
    // The boxes show, and a tick changes, the module the list shows chosen:
    // the one chosen before where the rows hold it, else the first.
    if (!DLModulos->currentIndex().isValid() && mModulos && mModulos->RecordCount() > 0) {
        mModulos->MoveFirst();
        DLModulos->setBoundText(mModulos->value(QStringLiteral("NOME")));
    }
    // The loops above ran the cursor past the last row, while chkPermis_Click writes to the
    // current one: this call brings it to the module shown. An empty name stands for the first
    // row, or for none when there are no rows.
    AtualizaPermissoes(DLModulos->currentIndex().isValid() ? DLModulos->BoundText().toString() : QString());
}

void frmSenha::rotulaModulos()
{
    FrameServices *frame = FrameServices::instance();
    if (!mModulos || !frame)
        return;
    // Several modules share a description ("Liberação" is a menu, its item
    // and two more elsewhere): the menu path tells them apart. A module the
    // menu has is named as its item reads there; another keeps its stored
    // description.
    for (mModulos->MoveFirst(); !mModulos->Eof(); mModulos->MoveNext()) {
        const QString caminho = frame->caminhoItem(mModulos->value(QStringLiteral("NOME")).toString().trimmed());
        if (caminho.isEmpty())
            continue;
        // For "Dados > Cadastro > Funcionário" the item is "Funcionário" and the label
        // "Funcionário (Dados > Cadastro > Funcionário)". A path of one part is its own label.
        const QString item = caminho.section(QStringLiteral(" > "), -1);
        mModulos->setValue(QStringLiteral("ROTULO"),
                           item == caminho ? item : QStringLiteral("%1 (%2)").arg(item, caminho));
    }
}

// Records each module's five marks as opened, the base against which gravaPermissoes finds what
// the editor changed. The old marks go first, so none of a user shown earlier remains.
void frmSenha::guardaCarregados()
{
    mCarregados.clear();
    if (!mModulos)
        return;
    for (mModulos->MoveFirst(); !mModulos->Eof(); mModulos->MoveNext()) {
        Marcas &m = mCarregados[mModulos->value(QStringLiteral("MCOD")).toInt()];
        for (int i = 0; i < int(kDireitos.size()); ++i)
            m[size_t(i)] = Seguranca::concedido(mModulos->value(colunas(kDireitos[size_t(i)].coluna)));
    }
}

// Moves the shared cursor of mModulos to the module called nome and shows its marks. If the name
// is not found, the cursor stays at the end, the boxes are cleared and locked, and chkPermis_Click
// has no row to write to.
void frmSenha::AtualizaPermissoes(const QString &nome)
{
    bool naLinha = mModulos && mModulos->RecordCount() > 0;
    if (naLinha) {
        mModulos->MoveFirst();
        if (!nome.isEmpty()) {
            while (!mModulos->Eof() && mModulos->value(QStringLiteral("NOME")).toString() != nome)
                mModulos->MoveNext();
            naLinha = !mModulos->Eof();
        }
    }
    for (int i = 0; i < int(chkPermis.size()); ++i) {
        QCheckBox *caixa = chkPermis[i];
        if (!naLinha) {
            caixa->setChecked(false);
            caixa->setEnabled(false);
            continue;
        }
        const Direito &d = kDireitos[i];
        caixa->setChecked(Seguranca::concedido(mModulos->value(colunas(d.coluna))));
        // A box opens when the editor holds the right himself and the module grants it by default;
        // for the administrator the default does not count. An editor with INCLUIR on a module
        // whose MI is 0 therefore sees that box locked, the administrator does not.
        caixa->setEnabled(Seguranca::concedido(mModulos->value(colunas(d.editor)))
                          && (gUsuario == Seguranca::Administrador
                              || Seguranca::concedido(mModulos->value(colunas(d.padrao)))));
    }
}

// Opens or locks both groups by the session's rights, and Salvar later reads the lock on
// fraUsuario to choose what to save. It also completes the return from the employee register that
// cmdFuncionario_Click began.
void frmSenha::AtualizaBotoes()
{
    const bool podeEditar = gUsuario == Seguranca::Administrador
        || (gPermissao && gPermissao->Verifica(kChave, {QStringLiteral("I")}));
    if (FrameServices *frame = FrameServices::instance()) {
        // The toolbar's open button follows "I": only editors look users up.
        QAction *novo = frame->Botao(QStringLiteral("botNovo"));
        if (QAction *abrir = frame->Botao(QStringLiteral("botAbrir")); abrir && novo)
            abrir->setEnabled(novo->isEnabled());
    }
    fraUsuario->setEnabled(podeEditar);
    fraModulos->setEnabled(podeEditar);
    if (mRetornando) {
        const QVariant escolhido = DCFuncionario->BoundText();
        leFuncionarios();
        DCFuncionario->setBoundText(escolhido);
    }
    mRetornando = false;
}

void frmSenha::aoAtivar()
{
    AtualizaBotoes();
}

void frmSenha::aoFechar()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
}

// The gate before a user is loaded by search, saved, deleted or given a password. It shows the
// refusal itself, so callers just return; the -1 of a new user passes.
bool frmSenha::podeMexerEm(int alvo, const QString &titulo)
{
    if (alvo == Seguranca::Administrador && gUsuario != Seguranca::Administrador) {
        Mensagens::show(this, QMessageBox::Information, titulo,
                        QStringLiteral("Somente o administrador pode alterar o usuário administrador!"));
        return false;
    }
    return true;
}

void frmSenha::carregaUsuario(int codigo)
{
    if (!podeMexerEm(codigo, kCaption))
        return;
    CarregaDados(codigo);
}

// Prepares an unsaved user. A password and a copy wait for a stored one: salvaUsuario asks for the
// first password itself and enables both controls again after the save.
void frmSenha::Novo()
{
    tabSenhas->setCurrentIndex(1);
    CarregaDados(-1);
    botDefinirSenha->setEnabled(false);
    DCUsuarios->setEnabled(false);
    txtCampo[3]->setFocus();
}

void frmSenha::Abrir()
{
    QWidget *quadro = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    quadro->showMinimized();
    {
        frmSearch dlg(this);
        if (mSeguranca->Aberta())
            dlg.setCon(mSeguranca->Ativa());
        // Only the administrator looks himself up. Two logins of one name
        // are told apart by their situation and employee, whose name is in
        // the main database: the search shows it by the user's code of it,
        // and does not search it.
        QString sql = QStringLiteral("SELECT USUARIO.CODIGO, USUARIO.NOME AS \"Nome\", USUARIO.LOGIN AS \"Login\", "
                                     "USUARIO.SITUACAO AS \"Situação\" "
                                     "FROM USUARIO");
        if (gUsuario != Seguranca::Administrador)
            sql += QStringLiteral(" WHERE USUARIO.CODIGO>1");
        // Column 4 is the employee's code, after CODIGO, name, login and situation as 0 to 3. The
        // names are read once into the lambda; a null code shows as blank and one without a name
        // as the number.
        dlg.textoDaColuna(4, [nomes = nomesDosFuncionarios()](const QVariant &codigo) {
            return codigo.isNull() ? QString() : nomes.value(codigo.toInt(), codigo.toString());
        });
        const int codigo = dlg.escolheRegistro(sql, QStringLiteral("Não foi possível montar pesquisa!"),
                                               mUltimaChave, mUltimoCampo,
                                               QStringLiteral("USUARIO.FUNCIONARIO AS \"Funcionário\""));
        if (codigo > 0)
            carregaUsuario(codigo);
    }
    quadro->showNormal();
}

// Takes inactive employees too, so that users who still point to one are shown with his name.
QHash<int, QString> frmSenha::nomesDosFuncionarios()
{
    QHash<int, QString> nomes;
    const RecordsetPtr rs = gConexao ? gConexao->Ativa()->openRecordset(
                                           QStringLiteral("SELECT CODIGO, NOME FROM FUNCIONARIO"))
                                     : RecordsetPtr();
    for (; rs && !rs->Eof(); rs->MoveNext())
        nomes.insert(rs->value(0).toInt(), rs->value(1).toString().trimmed());
    return nomes;
}

void frmSenha::Salvar()
{
    // The tab alone does not decide: whoever may not edit users has fraUsuario locked and saves
    // his own password from either tab.
    if (tabSenhas->currentIndex() == 0 || !fraUsuario->isEnabled())
        salvaSenhaPropria();
    else
        salvaUsuario();
}

// Changes the password of the logged-in user, whoever is loaded on the other tab. The typed boxes
// are checked first, then the current password against the stored one, and the new hash is written
// in a single statement.
void frmSenha::salvaSenhaPropria()
{
    auto recusa = [this](const QString &texto, int foco) {
        Mensagens::show(this, QMessageBox::Information, QString(), texto);
        if (foco >= 0)
            txtCampo[foco]->setFocus();
    };
    if (txtCampo[0]->text().isEmpty())
        return recusa(QStringLiteral("A senha atual não pode ser vazia!"), 0);
    // Blanks alone are no password: the hash ignores them.
    if (SenhaUsuario::NormalizaSenha(txtCampo[1]->text()).isEmpty())
        return recusa(QStringLiteral("A nova senha não pode ser vazia!"), 1);
    if (txtCampo[2]->text().isEmpty())
        return recusa(QStringLiteral("A confirmação da senha não pode ser vazia!"), 2);
    if (txtCampo[1]->text() != txtCampo[2]->text())
        return recusa(QStringLiteral("A nova senha e a confirmação da senha são diferentes!"), 1);
    if (!mSeguranca->Aberta())
        return recusa(kFalhaGravacao, -1);

    DbConnection &db = *mSeguranca->Ativa();
    bool ok = false;
    const QString armazenada =
        db.scalar(QStringLiteral("SELECT SENHA FROM USUARIO WHERE CODIGO=?"), {gUsuario}, &ok).toString();
    if (!ok || !ConfereSenha(txtCampo[0]->text(), armazenada))
        return recusa(QStringLiteral("A senha atual não confere!"), 0);
    const QString hash = GeraHashSenha(txtCampo[1]->text());
    // Stays away from 1 when the stored password no longer equals armazenada, because the WHERE
    // then matches no row; the save is refused.
    int linhas = 0;
    // Only over the password just checked: a change made meanwhile elsewhere wins.
    if (hash.isEmpty()
        || !db.Execute(QStringLiteral("UPDATE USUARIO SET SENHA=? WHERE CODIGO=? AND SENHA=?"),
                       {hash, gUsuario, armazenada}, &linhas)
        || linhas != 1)
        return recusa(kFalhaGravacao, -1);
    for (int i = 0; i < 3; ++i)
        txtCampo[i]->clear();
    Mensagens::show(this, QMessageBox::Information, QString(), QStringLiteral("Senha alterada com sucesso!"));
}

// Creates the user when mUsuario is negative, else updates him, and writes his rights in the same
// transaction. Checks that need no database come first, then the password dialog, and after it the
// transactions are opened, so the dialog holds nothing. The main database is merely read, with a
// lock on the employee's row. A refusal before tr.confirma leaves the undoing to the destructor of
// tr.
void frmSenha::salvaUsuario()
{
    // The main database's hold on the user's employee (below), let go
    // before any message, so that no workstation waits on an open box.
    std::unique_ptr<Transacao> trPrincipal;
    auto recusa = [this, &trPrincipal](const QString &texto, QWidget *foco = nullptr) {
        trPrincipal.reset();
        Mensagens::show(this, QMessageBox::Information, kTituloGravacao, texto);
        if (foco)
            foco->setFocus();
    };
    if (!podeMexerEm(mUsuario, kTituloGravacao))
        return;
    const QString nome = txtCampo[3]->text().trimmed();
    // Stored as the login window looks it up, so "João " logs in as typed.
    const QString login = RemoveAcentos(txtCampo[4]->text().trimmed(), CodeBar128Nox::vbLowerCase);
    const bool inativo = cboCampo->currentIndex() == 1;
    const QString situacao = inativo ? SituacaoUsuario::Inativo : SituacaoUsuario::Ativo;
    if (login.isEmpty())
        return recusa(QStringLiteral("Login não pode ser vazio!"), txtCampo[4]);
    if (inativo && mUsuario == Seguranca::Administrador)
        return recusa(QStringLiteral("O administrador não pode ser inativado!"), cboCampo);
    if (inativo && mUsuario == gUsuario)
        return recusa(QStringLiteral("Você não pode inativar o seu próprio usuário!"), cboCampo);
    if (!mSeguranca->Aberta())
        return recusa(kFalhaGravacao);
    // Every user is somebody's: a new one is saved only with his employee.
    if (mUsuario < 0 && DCFuncionario->BoundText().toInt() <= 0)
        return recusa(kSemFuncionario, DCFuncionario);

    QString hash;
    if (mUsuario < 0) {
        QString senha;
        if (!frmDefineSenha::pede(this, &senha))
            return;
        hash = GeraHashSenha(senha);
        if (hash.isEmpty())
            return recusa(kFalhaGravacao);
    }

    DbConnection &db = *mSeguranca->Ativa();
    Transacao tr(db);
    if (const QString r = recusaNaTransacao(tr, db, QStringLiteral("IA"), kFalhaGravacao, kSemAlterar); !r.isEmpty())
        return recusa(r);
    const QString jaUsado = QStringLiteral("O login \"%1\" já pertence a outro usuário!").arg(login);
    // LOWER on the stored side finds logins kept with capitals: "MARIA" already takes "maria". The
    // user's own row is left out, so saving him unchanged is no duplicate.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE LOWER(LOGIN)=? AND CODIGO<>?"),
                  {login, mUsuario}).toInt() > 0)
        return recusa(jaUsado, txtCampo[4]);

    // Only what was changed here is written, each over the value loaded: a
    // box left as shown keeps what is stored, another workstation's change
    // included.
    const bool loginMudou = txtCampo[4]->text() != mLoginMostrado;
    const bool situacaoMudou = cboCampo->currentIndex() != mSituacaoMostrada;
    // Login and situation are what is guarded here; the name and the rights may still be saved,
    // the latter under the limits of gravaPermissoes.
    if (mUsuario > 0 && (loginMudou || situacaoMudou) && Seguranca::alvoTemDireitoAlem(db, mUsuario))
        return recusa(kDireitoAlem);

    // One employee is one active user, read again here: the user's stored
    // employee stays his, else the one chosen. Two editors racing meet at
    // the unique index UQ_USUARIO_FUNCIONARIO: the later save waits on the
    // other's row and fails below.
    const int escolhido = DCFuncionario->isEnabled() ? DCFuncionario->BoundText().toInt() : 0;
    // Stored 7 and nothing chosen gives 7; stored 0 and 9 chosen gives 9; stored 7 and 9 chosen is
    // refused.
    int funcionario = escolhido;
    if (mUsuario > 0) {
        const int guardado =
            db.scalar(QStringLiteral("SELECT FUNCIONARIO FROM USUARIO WHERE CODIGO=?"), {mUsuario}).toInt();
        if (guardado > 0) {
            // Given meanwhile from another workstation: the window's choice
            // would not be what the user keeps.
            if (escolhido > 0 && escolhido != guardado)
                return recusa(QStringLiteral("O usuário já tem outro funcionário, gravado em outra estação de "
                                             "trabalho: abra o usuário de novo para vê-lo."));
            funcionario = guardado;
        }
    }
    if (mUsuario < 0 && funcionario <= 0)
        return recusa(kSemFuncionario, DCFuncionario);
    // An active user's employee is active, read in the main database with
    // his row held until this save ends: an employee inactivated meanwhile
    // from another workstation refuses the save, and one being inactivated
    // waits for it and then finds this user.
    DbConnection *principal = gConexao && gConexao->Aberta() ? gConexao->Ativa() : nullptr;
    if (!inativo && funcionario > 0) {
        if (!principal)
            return recusa(kFalhaGravacao);
        trPrincipal = std::make_unique<Transacao>(*principal);
        // A null recordset means the transaction or the lock was not obtained, an empty one that
        // the employee is gone; the messages tell the two apart. WITH LOCK holds the row until
        // trPrincipal ends.
        const RecordsetPtr f =
            trPrincipal->aberta()
                ? principal->openRecordset(
                      QStringLiteral("SELECT NOME, SITUACAO FROM FUNCIONARIO WHERE CODIGO=? WITH LOCK"), {funcionario})
                : RecordsetPtr();
        if (!f)
            return recusa(QStringLiteral("Não foi possível ler o funcionário do usuário (outra estação de trabalho pode "
                                         "estar gravando-o): nada foi gravado. Grave de novo."));
        if (f->RecordCount() == 0)
            return recusa(QStringLiteral("O funcionário do usuário não está mais cadastrado: nada foi gravado!"),
                          DCFuncionario->isEnabled() ? DCFuncionario : nullptr);
        f->MoveFirst();
        if (SituacaoUsuario::de(f->value(1)) == SituacaoUsuario::Situacao::Inativo)
            return recusa(QStringLiteral("O funcionário \"%1\" está inativo, e um usuário ativo é de um funcionário "
                                         "ativo: ative o funcionário (Dados > Cadastro > Funcionário) ou grave o "
                                         "usuário como inativo. Nada foi gravado.")
                              .arg(f->value(0).toString().trimmed()),
                          cboCampo);
    }
    if (!inativo && funcionario > 0) {
        // Reads a login to name in the message; no row leaves it empty and the save goes on. For a
        // new user, -1 leaves nobody out.
        const QString outro = db.scalar(QStringLiteral("SELECT FIRST 1 LOGIN FROM USUARIO WHERE FUNCIONARIO=? AND "
                                                       "%1 AND CODIGO<>?")
                                            .arg(SituacaoUsuario::condicao(QStringLiteral("SITUACAO"))),
                                        {funcionario, mUsuario})
                                  .toString()
                                  .trimmed();
        if (!outro.isEmpty())
            return recusa(funcionarioJaUsado(funcionario, outro), DCFuncionario->isEnabled() ? DCFuncionario : nullptr);
    }

    int codigo = mUsuario;
    int linhas = 0;
    bool ok = false;
    if (mUsuario < 0) {
        codigo = novoCodigo(db, &ok);
        ok = ok && codigo > 0
            && db.Execute(QStringLiteral("INSERT INTO USUARIO (CODIGO,NOME,LOGIN,SENHA,SITUACAO,FUNCIONARIO) "
                                         "VALUES (?,?,?,?,?,?)"),
                          {codigo, nome, login, hash, situacao, escolhido > 0 ? QVariant(escolhido) : nuloInteiro()},
                          &linhas);
    } else {
        GuardaDoLido::Escrita e(QStringLiteral("USUARIO"), QStringLiteral("CODIGO"), codigo);
        // An untouched box hands on the value read, not the box's text: a stored "Maria " stays
        // so, although nome is trimmed.
        e.poe(QStringLiteral("NOME"), mNomeLido, txtCampo[3]->text() == mNomeMostrado ? mNomeLido : QVariant(nome),
              QStringLiteral("Nome usuário"));
        e.poe(QStringLiteral("LOGIN"), mLoginLido, loginMudou ? QVariant(login) : mLoginLido, QStringLiteral("Login"));
        e.poe(QStringLiteral("SITUACAO"), mSituacaoLida, situacaoMudou ? QVariant(situacao) : mSituacaoLida,
              QStringLiteral("Situação"));
        QString erroEscrita;
        switch (e.grava(db, &erroEscrita)) {
        case GuardaDoLido::Escrita::Gravada:
            ok = true;
            break;
        // The guard's own message is shown and nothing is committed. Falhou goes on instead to the
        // common check below, which looks for the names of the unique indexes in the error.
        case GuardaDoLido::Escrita::Alterada:
            return recusa(erroEscrita);
        case GuardaDoLido::Escrita::Inexistente:
            return recusa(QStringLiteral("O usuário foi excluído em outra estação de trabalho depois que esta janela "
                                         "o carregou, e nada foi gravado."));
        case GuardaDoLido::Escrita::Falhou:
            ok = false;
            break;
        }
        // An employee is written only to a user who has none, as stored now:
        // an older site's 0 is none too, and takes the one chosen.
        linhas = 1;
        // IIF decides on the stored row at the moment of writing: 7 stays 7, while 0 or null takes
        // escolhido. Without a choice linhas keeps the 1 set above and passes the check.
        if (ok && escolhido > 0)
            ok = db.Execute(QStringLiteral("UPDATE USUARIO SET FUNCIONARIO=IIF(FUNCIONARIO>0,FUNCIONARIO,?) "
                                           "WHERE CODIGO=?"),
                            {escolhido, codigo}, &linhas);
    }
    if (!ok || linhas != 1) {
        // Another workstation may have taken the login or the employee in
        // the meantime.
        if (loginDuplicado(db.lastError()))
            return recusa(jaUsado, txtCampo[4]);
        if (funcionarioDuplicado(db.lastError()))
            return recusa(funcionarioJaUsado(funcionario), DCFuncionario->isEnabled() ? DCFuncionario : nullptr);
        return recusa(kFalhaGravacao);
    }
    QString erro;
    // The commit is reached only if the rights were written, and the employee's row is let go
    // after it, so he cannot be inactivated between the check and the stored user. Ending
    // trPrincipal with a rollback loses nothing, as it wrote nothing.
    const bool gravou = gravaPermissoes(db, codigo, &erro) && tr.confirma();
    trPrincipal.reset();
    if (!gravou) {
        // The loops moved the rows' cursor: back to the module shown.
        AtualizaPermissoes(DLModulos->BoundText().toString());
        return recusa(QStringLiteral("Não foi possível atualizar as permissões de acesso!"));
    }

    // Set after the commit: when a save fails, a new user keeps -1 and the next try is again an
    // insert.
    mUsuario = codigo;
    // Shown as stored, another workstation's kept change included (a right
    // it gave too), and the next save's reference.
    mostraUsuario(codigo);
    mCopia = false;
    DCUsuarios->setBoundText(QVariant());
    // Reopens the rows, so mCarregados holds the marks as stored and the next save compares with
    // them.
    abreModulos(codigo);
    botDefinirSenha->setEnabled(true);
    DCUsuarios->setEnabled(true);
    recusa(QStringLiteral("Dados gravados com sucesso!"));
}

// Writes the marks of the rows in mModulos for usuario, inside the caller's transaction. A false
// return, with the engine's message in *erro, leaves the rollback to the caller. The loop moves
// the shared cursor, which the caller has to place again.
bool frmSenha::gravaPermissoes(DbConnection &db, int usuario, QString *erro)
{
    if (!mModulos)
        return true;
    // Each module is read again here: the editor grants only the rights that
    // he holds now and the module allows; any other right of the user stays
    // as stored, and a module the editor no longer consults is left alone.
    const QString leitura = QStringLiteral(
        "SELECT M.CONSULTAR AS MC, M.INCLUIR AS MI, M.ALTERAR AS MA, M.EXCLUIR AS ME, M.IMPRIMIR AS MP, "
        "A.CONSULTAR, A.INCLUIR, A.ALTERAR, A.EXCLUIR, A.IMPRIMIR, "
        "E.CONSULTAR AS EC, E.INCLUIR AS EI, E.ALTERAR AS EA, E.EXCLUIR AS EE, E.IMPRIMIR AS EP "
        "FROM MODULO M INNER JOIN MODULO_SISTEMA MS ON MS.MODULO=M.CODIGO AND MS.SISTEMA=? "
        "LEFT JOIN PERMISSAO A ON A.MODULO=M.CODIGO AND A.USUARIO=? "
        "LEFT JOIN PERMISSAO E ON E.MODULO=M.CODIGO AND E.USUARIO=? WHERE M.CODIGO=?");
    const bool administrador = gUsuario == Seguranca::Administrador;
    // Only the rights this editor changed since the load are his to write:
    // another editor may have granted the others meanwhile. A new user and
    // a copy take every row shown.
    const bool todas = mCopia || mUsuario < 0;
    for (mModulos->MoveFirst(); !mModulos->Eof(); mModulos->MoveNext()) {
        const int modulo = mModulos->value(QStringLiteral("MCOD")).toInt();
        const Marcas carregadas = mCarregados.value(modulo);
        Marcas mudou{};
        bool algumaMudou = todas;
        for (int i = 0; i < int(kDireitos.size()); ++i) {
            // Loaded with CONSULTAR alone and now ticked for INCLUIR too, a module has just index
            // 1 changed; CONSULTAR is then written back as stored.
            mudou[size_t(i)] = todas
                || Seguranca::concedido(mModulos->value(colunas(kDireitos[size_t(i)].coluna))) != carregadas[size_t(i)];
            algumaMudou = algumaMudou || mudou[size_t(i)];
        }
        if (!algumaMudou)
            continue;
        const RecordsetPtr atual = db.openRecordset(leitura, {int(gUnidade), usuario, gUsuario, modulo});
        if (!atual) {
            *erro = db.lastError();
            return false;
        }
        // No row: the module was deleted or taken from this unit since the rows were opened, and
        // is passed over without failing the save.
        if (atual->RecordCount() == 0)
            continue;
        atual->MoveFirst();
        if (!administrador && !Seguranca::concedido(atual->value(QStringLiteral("EC"))))
            continue;
        // The five marks are appended in the order of kDireitos, which must stay the order of the
        // columns in the INSERT.
        QVariantList valores{modulo, usuario};
        for (int i = 0; i < int(kDireitos.size()); ++i) {
            const Direito &d = kDireitos[size_t(i)];
            // If the editor ticked EXCLUIR but has lost that right since, concede is false and the
            // stored mark is written instead of the ticked one.
            const bool concede = mudou[size_t(i)]
                && (administrador
                    || (Seguranca::concedido(atual->value(colunas(d.editor)))
                        && Seguranca::concedido(atual->value(colunas(d.padrao)))));
            const bool marcado = concede ? Seguranca::concedido(mModulos->value(colunas(d.coluna)))
                                         : Seguranca::concedido(atual->value(colunas(d.coluna)));
            valores << (marcado ? 1 : 0);
        }
        // MATCHING makes one statement serve both cases: a first right for this user and module
        // inserts the row, a later one updates it.
        if (!db.Execute(QStringLiteral("UPDATE OR INSERT INTO PERMISSAO "
                                       "(MODULO,USUARIO,CONSULTAR,INCLUIR,ALTERAR,EXCLUIR,IMPRIMIR) "
                                       "VALUES (?,?,?,?,?,?,?) MATCHING (USUARIO,MODULO)"),
                        valores)) {
            *erro = db.lastError();
            return false;
        }
    }
    return true;
}

// Deletes the user on screen after the plain refusals and the question, which is asked before the
// transaction opens so that no lock waits on the answer. For an unsaved user nothing happens.
void frmSenha::Excluir()
{
    if (mUsuario <= 0)
        return;
    auto recusa = [this](const QString &texto) {
        Mensagens::show(this, QMessageBox::Information, kCaption, texto);
    };
    if (!podeMexerEm(mUsuario, kCaption))
        return;
    if (mUsuario == Seguranca::Administrador)
        return recusa(QStringLiteral("O administrador não pode ser excluído!"));
    if (mUsuario == gUsuario)
        return recusa(QStringLiteral("Você não pode excluir o seu próprio usuário!"));
    if (Mensagens::show(this, QMessageBox::Information, kCaption,
                        QStringLiteral("Deseja realmente excluir a informação?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    if (!mSeguranca->Aberta())
        return recusa(kFalhaExclusao);

    DbConnection &db = *mSeguranca->Ativa();
    {
        Transacao tr(db);
        if (const QString r = recusaNaTransacao(tr, db, QStringLiteral("IE"), kFalhaExclusao,
                                                QStringLiteral("Você não tem permissão para excluir usuários!"));
            !r.isEmpty())
            return recusa(r);
        // Deleting such a user would take away rights the editor cannot give back.
        if (Seguranca::alvoTemDireitoAlem(db, mUsuario))
            return recusa(kDireitoAlem);
        if (!db.Execute(QStringLiteral("DELETE FROM USUARIO WHERE CODIGO=?"), {mUsuario}) || !tr.confirma())
            return recusa(kFalhaExclusao);
    }
    Novo();
}

// Sets the loaded user's password without asking for the current one. The right is checked before
// the dialog opens and read again in the transaction, as it may have changed while the dialog was
// open.
void frmSenha::botDefinirSenha_Click()
{
    if (!exigeDireito(*this, QStringLiteral("IA")))
        return;
    if (mUsuario <= 0 || !podeMexerEm(mUsuario, QString()))
        return;
    auto recusa = [this](const QString &texto) {
        Mensagens::show(this, QMessageBox::Information, QString(), texto);
    };
    QString senha;
    if (!frmDefineSenha::pede(this, &senha))
        return;
    const QString hash = GeraHashSenha(senha);
    if (hash.isEmpty() || !mSeguranca->Aberta())
        return recusa(kFalhaGravacao);
    DbConnection &db = *mSeguranca->Ativa();
    Transacao tr(db);
    if (const QString r = recusaNaTransacao(tr, db, QStringLiteral("IA"), kFalhaGravacao, kSemAlterar); !r.isEmpty())
        return recusa(r);
    if (Seguranca::alvoTemDireitoAlem(db, mUsuario))
        return recusa(kDireitoAlem);
    int linhas = 0;
    // linhas is 0 when the user was deleted meanwhile; confirma is then not reached and the
    // destructor rolls back.
    if (!db.Execute(QStringLiteral("UPDATE USUARIO SET SENHA=? WHERE CODIGO=?"), {hash, mUsuario}, &linhas)
        || linhas != 1 || !tr.confirma())
        return recusa(kFalhaGravacao);
    recusa(QStringLiteral("Senha alterada com sucesso!"));
}

// For a new user the name follows the employee: a choice fills the box and locks it, no choice
// empties and frees it.
void frmSenha::DCFuncionario_Change()
{
    // A saved user keeps his name.
    if (mUsuario > 0)
        return;
    if (DCFuncionario->BoundText().toInt() > 0) {
        txtCampo[3]->setText(DCFuncionario->currentText());
        txtCampo[3]->setEnabled(false);
    } else {
        txtCampo[3]->clear();
        txtCampo[3]->setEnabled(true);
    }
}

// Shows the chosen user's marks in the rows while mUsuario stays the user on screen; nothing is
// stored until the save. Clearing the combo, as the save does, returns at once.
void frmSenha::DCUsuarios_Change()
{
    if (DCUsuarios->currentText().isEmpty() || DCUsuarios->BoundText().toInt() <= 0)
        return;
    abreModulos(DCUsuarios->BoundText().toInt());
    // Needed because abreModulos has just recorded the copied marks as loaded: compared with them
    // no right would look changed, and nothing would be written.
    mCopia = true;
}

void frmSenha::DLModulos_Change()
{
    AtualizaPermissoes(DLModulos->BoundText().toString());
}

void frmSenha::cmdFuncionario_Click()
{
    // Tells the next AtualizaBotoes, run when this window is activated again, to read the
    // employees anew.
    mRetornando = true;
    if (FrameServices *frame = FrameServices::instance())
        frame->abreJanela(QStringLiteral("mnuDadCadFuncionario"));
}

void frmSenha::chkPermis_Click(int index)
{
    if (!mModulos || mModulos->Eof() || mModulos->Bof())
        return;
    // Changes the row in memory; salvaUsuario writes it later. The cursor stands on the module
    // shown, placed there by AtualizaPermissoes.
    mModulos->setValue(colunas(kDireitos[index].coluna), chkPermis[index]->isChecked() ? 1 : 0);
}
