/*
 * Shows the release cut-off date and lets the administrator replace it. Carrega is the one place
 * that reads the date, its limit and its last change, and each successful read is announced by
 * corteLido. cmdGravar_Click reads again before judging the typed date, counts the components
 * spared before and after, asks for confirmation, and then updates the row in a transaction that
 * succeeds only if the stored date is still the one read. After the attempt it reads once more, so
 * the window shows what the database holds.
 */
#include "admin/frmCorteLiberacao.h"

#include "admin/Seguranca.h"
#include "controls/CaixaMascarada.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "release/SituacaoBolsa.h"
#include "session/Conexao.h"
#include "session/ConflitoGravacao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QString frmCorteLiberacao::caption = QStringLiteral("Data de Corte da Liberação");

namespace {

/** The administrator, holding the right to change the unit's settings. */
bool podeAlterar()
{
    // Needs both the user code and the right "A" on the settings; with no gPermissao loaded the
    // answer is no.
    return gUsuario == Seguranca::Administrador && gPermissao
           && gPermissao->Verifica(QStringLiteral("mnuParConGerais"), {QStringLiteral("A")});
}

QString textoData(const QDate &data)
{
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

/** "1 componente em estoque", "3 componentes em estoque". */
QString componentes(int n)
{
    // Only 1 is singular, so zero reads "0 componentes em estoque".
    return QString::number(n) + (n == 1 ? QStringLiteral(" componente") : QStringLiteral(" componentes"))
           + QStringLiteral(" em estoque");
}

} // namespace

frmCorteLiberacao::frmCorteLiberacao(QWidget *parent, DbConnection *conexao)
    : QDialog(parent)
    , lblCorte(new QLabel(this))
    , lblAlteracao(new QLabel(this))
    , lblLimite(new QLabel(this))
    , mskData(CaixaMascarada::nova(this, QStringLiteral("mskData"), CaixaMascarada::Data))
    , cmdGravar(new QPushButton(QStringLiteral("Gravar"), this))
    , cmdFechar(new QPushButton(QStringLiteral("Fechar"), this))
    , mConexao(conexao ? conexao : ConexaoPrincipal())
{
    setObjectName(QStringLiteral("frmCorteLiberacao"));
    setWindowTitle(caption);
    lblCorte->setObjectName(QStringLiteral("lblCorte"));
    lblAlteracao->setObjectName(QStringLiteral("lblAlteracao"));
    lblLimite->setObjectName(QStringLiteral("lblLimite"));
    cmdGravar->setObjectName(QStringLiteral("cmdGravar"));
    cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    for (QLabel *l : {lblAlteracao, lblLimite})
        l->setWordWrap(true);

    auto *explica = new QLabel(
        QStringLiteral("As doações com data até a data de corte, cuja coleta o sistema não registrou depois dela, "
                       "dispensam a conferência da sorologia e as duas conferências da liberação: foram liberadas "
                       "antes do uso do programa. A data vale para todas as unidades e estações."),
        this);
    explica->setWordWrap(true);
    auto *grade = new QGridLayout(this);
    grade->addWidget(explica, 0, 0, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("Data de corte"), this), 1, 0);
    grade->addWidget(lblCorte, 1, 1, 1, 2);
    grade->addWidget(lblAlteracao, 2, 0, 1, 3);
    grade->addWidget(lblLimite, 3, 0, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("Nova data de corte"), this), 4, 0);
    grade->addWidget(mskData, 4, 1, 1, 2);
    grade->addWidget(cmdGravar, 5, 1);
    grade->addWidget(cmdFechar, 5, 2);
    cmdGravar->setDefault(true);

    // Connected in the constructor, but the first Carrega below runs before the caller can connect
    // to corteLido. The caller therefore shows its own reading at first.
    connect(cmdGravar, &QPushButton::clicked, this, &frmCorteLiberacao::cmdGravar_Click);
    connect(cmdFechar, &QPushButton::clicked, this, &frmCorteLiberacao::cmdFechar_Click);
    // Only the administrator changes it; anyone who may see the settings
    // may read it.
    mskData->setEnabled(podeAlterar());
    cmdGravar->setEnabled(podeAlterar());
    Carrega();
}

bool frmCorteLiberacao::recusa(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Information, caption, texto);
    return false;
}

bool frmCorteLiberacao::Carrega()
{
    // Cleared first, so a failed read leaves invalid dates and not those of an earlier read.
    mCorte = QDate();
    mLimite = QDate();
    if (!mConexao)
        return recusa(QStringLiteral("Falha de leitura de registros!"));
    // The subquery picks the change with the highest CODIGO. The LEFT JOIN still returns the
    // cut-off when no change is recorded; QUANDO is then null and the label for the last change
    // stays empty.
    const RecordsetPtr rs = mConexao->openRecordset(QStringLiteral(
        "SELECT C.DATA, CORTE_LIBERACAO_LIMITE() AS LIMITE, A.DATA AS QUANDO, A.USUARIO_NOME, A.ORIGEM "
        "FROM CORTE_LIBERACAO C LEFT JOIN CORTE_LIBERACAO_ALTERACAO A "
        "ON A.CODIGO=(SELECT MAX(X.CODIGO) FROM CORTE_LIBERACAO_ALTERACAO X) WHERE C.CODIGO=1"));
    if (!rs || rs->RecordCount() == 0)
        return recusa(QStringLiteral("Falha de leitura de registros!\n") + mConexao->lastError());
    rs->MoveFirst();
    mCorte = rs->value(QStringLiteral("DATA")).toDate();
    mLimite = rs->value(QStringLiteral("LIMITE")).toDate();
    lblCorte->setText(textoData(mCorte));
    emit corteLido(mCorte);
    const QDateTime quando = rs->value(QStringLiteral("QUANDO")).toDateTime();
    lblAlteracao->setText(quando.isValid()
                              ? QStringLiteral("Gravada em %1 por %2: %3.")
                                    .arg(quando.toString(QStringLiteral("dd/MM/yyyy hh:mm")),
                                         rs->value(QStringLiteral("USUARIO_NOME")).toString().trimmed(),
                                         rs->value(QStringLiteral("ORIGEM")).toString().trimmed())
                              : QString());
    lblLimite->setText(QStringLiteral("Ela não pode passar de %1: a véspera da primeira coleta ou conferência da "
                                      "sorologia registrada neste banco, ou ontem.")
                           .arg(textoData(mLimite)));
    return true;
}

int frmCorteLiberacao::poupados(const QDate &data)
{
    // Tells a count of zero, which is a valid answer, from a query that failed.
    bool ok = false;
    const QVariant n = mConexao->scalar(QStringLiteral("SELECT N FROM CORTE_LIBERACAO_POUPADOS(?, ?)"),
                                        {data, RegraBolsa::hoje()}, &ok);
    return ok ? n.toInt() : -1;
}

void frmCorteLiberacao::cmdGravar_Click()
{
    if (!podeAlterar()) {
        recusa(QStringLiteral("Somente o administrador altera a data de corte da liberação!"));
        return;
    }
    // An incomplete entry or an impossible day such as 31/02/2024 gives an invalid date and is
    // refused below, before anything is read.
    const QDate nova = QDate::fromString(CaixaMascarada::valor(mskData), QStringLiteral("dd/MM/yyyy"));
    if (!nova.isValid()) {
        recusa(QStringLiteral("Digite a nova data de corte como dd/mm/aaaa!"));
        mskData->setFocus();
        return;
    }
    // Judged on what is stored now, not on what the window read earlier.
    if (!Carrega())
        return;
    if (nova == mCorte) {
        recusa(QStringLiteral("A data de corte da liberação já é %1.").arg(textoData(nova)));
        return;
    }
    // The limit itself is allowed: with a limit of 10/03/2024, that day is accepted and 11/03/2024
    // is refused.
    if (nova > mLimite) {
        recusa(QStringLiteral("A data de corte da liberação não pode passar de %1: a véspera da primeira coleta ou "
                              "conferência da sorologia registrada neste banco, ou ontem.")
                   .arg(textoData(mLimite)));
        mskData->setFocus();
        return;
    }
    // Both dates are counted by the same query, so the question can set the new number beside the
    // current one. If either count is missing the change stops, because the user would confirm
    // without knowing its effect.
    const int agora = poupados(mCorte);
    const int depois = poupados(nova);
    if (agora < 0 || depois < 0) {
        recusa(QStringLiteral("Falha de leitura de registros!\n") + mConexao->lastError());
        return;
    }
    const QString pergunta =
        QStringLiteral("Alterar a data de corte da liberação de %1 para %2, em todas as unidades?\n\n"
                       "Com a nova data, %3 sem a conferência da sorologia, sem as duas conferências da liberação ou "
                       "com exame não realizado %4 liberados por ela (com a atual, %5).")
            .arg(textoData(mCorte), textoData(nova), componentes(depois),
                 depois == 1 ? QStringLiteral("fica") : QStringLiteral("ficam"), QString::number(agora));
    // "Não" is the default button, so Enter pressed by habit changes nothing.
    if (Mensagens::show(this, QMessageBox::Question, caption, pergunta, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Holds the date shown in the question. The UPDATE must compare with this one, and Carrega
    // overwrites mCorte.
    const QDate antes = mCorte;
    QString aviso;
    const bool gravou = ConflitoGravacao::gravaEmTransacao(
        *mConexao,
        [&](QString *erro) {
            // Receives the number of rows changed, which is how a lost race is noticed: the
            // statement itself runs without error even when its WHERE finds no row.
            int linhas = 0;
            // Guarded by the value read: of two changes at once, the second
            // is told and reads the first.
            if (!mConexao->Execute(QStringLiteral("UPDATE CORTE_LIBERACAO SET DATA=?, USUARIO=?, USUARIO_NOME=?, "
                                                  "FUNCIONARIO=?, ORIGEM=? WHERE CODIGO=1 AND DATA=?"),
                                   {nova, gUsuario, gUsuarioNome, gFuncionario > 0 ? QVariant(gFuncionario) : QVariant(),
                                    QStringLiteral("Parâmetros > Configurações Gerais"), antes},
                                   &linhas))
                return false;
            // Suppose two stations read 01/01/2024 and the first saves 05/01/2024. The second's
            // UPDATE still looks for 01/01/2024, changes 0 rows and ends here with this message;
            // returning false reports the change as not made.
            if (linhas != 1)
                *erro = QStringLiteral("A data de corte da liberação foi alterada em outra estação enquanto esta "
                                       "janela estava aberta: ela foi lida de novo. Confira-a e grave de novo, se "
                                       "ainda for o caso.");
            return linhas == 1;
        },
        &aviso);
    // After a refusal the typed date stays in the box, so it can be saved again once the user has
    // looked at the new values.
    if (!gravou)
        recusa(aviso);
    else
        mskData->clear();
    // Runs after success and failure alike: it shows the new change in the one case and the other
    // station's date in the other, and also updates the settings window through corteLido.
    Carrega();
}

void frmCorteLiberacao::cmdFechar_Click()
{
    // Only closes the dialog; a change already saved stays saved.
    reject();
}
