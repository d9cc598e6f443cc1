/*
 * Builds two register windows, one for the groups of interview questions and one for the questions
 * themselves, on the shared RegisterWindow. Each constructor hands the base a definition with the
 * SQL, captions and report, creates its lists and controls, ties the controls to columns and ends
 * by loading a blank record. The base then saves, searches and prints; added here are the report
 * title, the refresh of the question's pickers and the Enter key in its text.
 */
#include "registers/frmGruQuestao.h"
#include "registers/frmQuestao.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "platform/report/Report.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QPlainTextEdit>

namespace {

// Takes the rows from one source and picks two columns of them: the one the user reads and the one
// whose value is stored. Tying the picker to the record is left to the caller, through liga.
DataCombo *combo(QWidget *dono, const QString &nome, DataSource *fonte, const QString &membro,
                 const QString &lista, const QString &valor)
{
    auto *c = new DataCombo(dono);
    c->setObjectName(nome);
    c->setRowSource(fonte, membro);
    c->setListField(lista);
    c->setBoundColumn(valor);
    return c;
}

SelectList *listaDeValores(QObject *dono, const QString &nome, DbConnection *conexao)
{
    auto *s = new SelectList(dono);
    s->setObjectName(nome);
    s->setConexao(conexao);
    s->Refresh();
    return s;
}

// The base appends " WHERE CODIGO=?" to colunas when it loads a record, so that text can carry no
// WHERE or ORDER BY of its own. marca is the tag by which the binder finds this window's controls,
// not the table's name.
RegisterWindow::Definicao definicaoGrupo()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Grupo da Questão");
    d.plural = QStringLiteral("Grupos de Questões");
    d.tabela = QStringLiteral("GRUPO_QUESTIONARIO");
    d.marca = QStringLiteral("GRUPO_QUESTAO");
    d.colunas = QStringLiteral("SELECT ORDEM, TITULO,SITUACAO FROM GRUPO_QUESTIONARIO ");
    d.pesquisa = QStringLiteral("SELECT CODIGO, TITULO AS \"Título\", SITUACAO AS \"Situação\" "
                                "FROM GRUPO_QUESTIONARIO");
    // Every group, one without questions too.
    d.listagem = QStringLiteral(
        "SELECT GRUPO_QUESTIONARIO.ORDEM AS GORDEM, GRUPO_QUESTIONARIO.TITULO, GRUPO_QUESTIONARIO.SITUACAO AS "
        "GSITUACAO, QUESTIONARIO.ORDEM AS QORDEM, QUESTIONARIO.QUESTAO, QUESTIONARIO.SITUACAO AS QSITUACAO FROM "
        "GRUPO_QUESTIONARIO LEFT JOIN QUESTIONARIO ON QUESTIONARIO.GRUPO_QUESTIONARIO = GRUPO_QUESTIONARIO.CODIGO "
        "ORDER BY GRUPO_QUESTIONARIO.ORDEM ASC, QUESTIONARIO.ORDEM ASC");
    // The question window prints through this same report, so the aliases GORDEM, GSITUACAO,
    // QORDEM and QSITUACAO must stay alike in the two listings. They also keep apart columns that
    // both tables have under one name.
    d.relatorio = QStringLiteral("crpQuestao");
    d.recusaListagemVazia = true;
    return d;
}

RegisterWindow::Definicao definicaoQuestao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Questão");
    d.plural = QStringLiteral("Questões");
    d.tabela = QStringLiteral("QUESTIONARIO");
    d.marca = QStringLiteral("QUESTAO");
    d.colunas = QStringLiteral(
        "SELECT ORDEM, GRUPO_QUESTIONARIO, QUESTAO, RESPOSTA_REJEICAO, CAUSA_REJEICAO, SITUACAO FROM QUESTIONARIO ");
    d.pesquisa = QStringLiteral(
        "SELECT QUESTIONARIO.CODIGO, GRUPO_QUESTIONARIO.TITULO AS \"Título\", QUESTIONARIO.QUESTAO AS \"Questão\", "
        "QUESTIONARIO.ORDEM AS \"Ordem\", QUESTIONARIO.SITUACAO AS \"Situação\" FROM QUESTIONARIO INNER JOIN "
        "GRUPO_QUESTIONARIO ON GRUPO_QUESTIONARIO.CODIGO=QUESTIONARIO.GRUPO_QUESTIONARIO");
    // The inner join leaves out groups without questions, unlike the group window's listing, while
    // the left join keeps a question that names no rejection cause, with DESCRICAO and TEMPO null.
    d.listagem = QStringLiteral(
        "SELECT GRUPO_QUESTIONARIO.ORDEM AS GORDEM, GRUPO_QUESTIONARIO.TITULO, GRUPO_QUESTIONARIO.SITUACAO AS "
        "GSITUACAO, QUESTIONARIO.ORDEM AS QORDEM, QUESTIONARIO.QUESTAO, QUESTIONARIO.SITUACAO AS QSITUACAO, "
        "RESPOSTA_REJEICAO, CAUSA_REJEICAO.DESCRICAO, CAUSA_REJEICAO.TEMPO FROM GRUPO_QUESTIONARIO INNER JOIN "
        "QUESTIONARIO ON QUESTIONARIO.GRUPO_QUESTIONARIO = GRUPO_QUESTIONARIO.CODIGO LEFT JOIN CAUSA_REJEICAO ON "
        "CAUSA_REJEICAO.CODIGO=QUESTIONARIO.CAUSA_REJEICAO ORDER BY GRUPO_QUESTIONARIO.ORDEM ASC, "
        "QUESTIONARIO.ORDEM ASC");
    d.relatorio = QStringLiteral("crpQuestao");
    d.recusaListagemVazia = true;
    return d;
}

const QString kTituloQuestionario = QStringLiteral("Lista de Questões da Entrevista");

} // namespace

// The value list must exist before the picker that reads from it. carrega comes last because it
// binds the controls that liga has tagged by then.
frmGruQuestao::frmGruQuestao(QWidget *parent)
    : RegisterWindow(definicaoGrupo(), parent)
{
    setObjectName(QStringLiteral("frmGruQuestao"));
    selSituacao = listaDeValores(this, QStringLiteral("selSituacao"), conexao());
    poe(criaCampo(0, QStringLiteral("ORDEM"), RegraTexto::Nenhuma, true), QStringLiteral("Ordem"), 0, 0);
    poe(criaCampo(1, QStringLiteral("TITULO")), QStringLiteral("Título"), 0, 1);
    dbcCampo = combo(this, QStringLiteral("dbcCampo"), selSituacao, QStringLiteral("SITUACAO"),
                     QStringLiteral("LISTVALUE"), QStringLiteral("BOUNDVALUE"));
    liga(dbcCampo, QStringLiteral("SITUACAO"));
    poe(dbcCampo, QStringLiteral("Situação"), 0, 2);
    carrega();
}

frmQuestao::frmQuestao(QWidget *parent)
    : RegisterWindow(definicaoQuestao(), parent)
{
    setObjectName(QStringLiteral("frmQuestao"));
    selSituacao = listaDeValores(this, QStringLiteral("selSituacao"), conexao());
    selResposta = listaDeValores(this, QStringLiteral("selResposta"), conexao());
    datGrupo = new SelectData(this);
    datGrupo->setObjectName(QStringLiteral("datGrupo"));
    datGrupo->setConexao(conexao());
    datCausaRejeicao = new SelectData(this);
    datCausaRejeicao->setObjectName(QStringLiteral("datCausaRejeicao"));
    datCausaRejeicao->setConexao(conexao());
    datCausaRejeicao->setSqlOrderBy(QStringLiteral("CAUSA_REJEICAO.DESCRICAO "));
    // Filled now as well, so that the record loaded before the first
    // activation shows its group and cause.
    datGrupo->Refresh();
    datCausaRejeicao->Refresh();

    dcbCampo[0] = combo(this, QStringLiteral("dcbCampo_0"), datGrupo, QStringLiteral("GRUPO_QUESTIONARIO"),
                        QStringLiteral("TITULO"), QStringLiteral("CODIGO"));
    liga(dcbCampo[0], QStringLiteral("GRUPO_QUESTIONARIO"));
    poe(dcbCampo[0], QStringLiteral("Grupo da Questão"), 0, 0);
    dcbCampo[1] = combo(this, QStringLiteral("dcbCampo_1"), selSituacao, QStringLiteral("SITUACAO"),
                        QStringLiteral("LISTVALUE"), QStringLiteral("BOUNDVALUE"));
    liga(dcbCampo[1], QStringLiteral("SITUACAO"));
    poe(dcbCampo[1], QStringLiteral("Situação"), 0, 1);
    poe(criaCampo(0, QStringLiteral("ORDEM"), RegraTexto::Nenhuma, true), QStringLiteral("Ordem"), 0, 2);
    // A multi-line editor, so it is tied with liga directly and not made by criaCampo: txtCampo(1)
    // returns null in this window, and the base's text rules, which act on QLineEdit, do not reach
    // it.
    txtQuestao = new QPlainTextEdit(this);
    txtQuestao->setObjectName(QStringLiteral("txtCampo_1"));
    txtQuestao->setTabChangesFocus(true);
    txtQuestao->installEventFilter(this);
    liga(txtQuestao, QStringLiteral("QUESTAO"));
    poe(txtQuestao, QStringLiteral("Questão"), 1, 0, 3);
    // Qt takes the order of creation as the tab order, so the answer, index 3, is built before the
    // cause, index 2, to match their places in the row.
    dcbCampo[3] = combo(this, QStringLiteral("dcbCampo_3"), selResposta, QStringLiteral("SIM_NAO"),
                        QStringLiteral("LISTVALUE"), QStringLiteral("BOUNDVALUE"));
    liga(dcbCampo[3], QStringLiteral("RESPOSTA_REJEICAO"));
    poe(dcbCampo[3], QStringLiteral("Resposta Rejeição"), 2, 0);
    dcbCampo[2] = combo(this, QStringLiteral("dcbCampo_2"), datCausaRejeicao, QStringLiteral("CAUSA_REJEICAO"),
                        QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO"));
    liga(dcbCampo[2], QStringLiteral("CAUSA_REJEICAO"));
    poe(dcbCampo[2], QStringLiteral("Causa Rejeição Associada"), 2, 1, 2);
    carrega();
}

// The situation and answer lists stay as the constructor read them; only the two pickers fed by
// other registers are read again.
void frmQuestao::aoAtivar()
{
    RegisterWindow::aoAtivar();
    // Groups and causes added meanwhile in their windows appear in the lists.
    datGrupo->Refresh();
    datCausaRejeicao->Refresh();
}

// Runs after the base has set its own title, "Lista de Grupos de Questões", and replaces it, so
// the printouts of both windows carry the same heading.
void frmGruQuestao::preparaRelatorio(Report &relatorio, bool)
{
    relatorio.setTitle(kTituloQuestionario);
}

void frmQuestao::preparaRelatorio(Report &relatorio, bool)
{
    relatorio.setTitle(kTituloQuestionario);
}

bool frmQuestao::eventFilter(QObject *watched, QEvent *event)
{
    // Enter reaches the question first and then moves on, as in every box.
    if (watched == txtQuestao && event->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad carries KeypadModifier and still counts; with Shift, Ctrl or
        // Alt held the key does not move the focus.
        if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)
            && !(tecla->modifiers() & ~Qt::KeypadModifier))
            QTimer::singleShot(0, this, [this] { focusNextChild(); });
    }
    // The key is not consumed here. The zero timer fires only when the event loop runs again,
    // after the key has been delivered.
    return RegisterWindow::eventFilter(watched, event);
}
