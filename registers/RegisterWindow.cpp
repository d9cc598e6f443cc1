/*
 * Runs a register window from a definition of its captions, SQL and report. A derived window
 * builds and tags its controls and calls carrega; this code then loads, shows, saves, deletes,
 * searches and prints the record. One recordset, mRs, holds the row on screen and mCodigo its
 * code, negative while the record is new, and the binder moves values between that row and the
 * controls. Loads after a command or a save all go through CarregaDados. Text rules rewrite an
 * edited box when the focus leaves it or a save starts.
 */
#include "registers/RegisterWindow.h"

#include "controls/CodeBar128Nox.h"
#include "controls/ReportOutput.h"
#include "controls/frmSearch.h"
#include "platform/report/Report.h"
#include "platform/db/ErroBanco.h"
#include "session/ConflitoGravacao.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "session/NomeDaUnidade.h"
#include "session/RunState.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace {
const QString kApagado = QStringLiteral(
    "O registro não foi encontrado: outra estação pode tê-lo excluído ou alterado. "
    "Nada foi gravado.");
} // namespace

RegisterWindow::RegisterWindow(const Definicao &definicao, QWidget *parent)
    : DataWindow(parent), mDef(definicao), mGrade(new QGridLayout)
{
    setWindowTitle(mDef.legenda);
    setEnterAvanca(true);
    // Print and preview only where the register has a listing.
    if (mDef.listagem.isEmpty())
        defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir});
    else
        defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir,
                        DocCommand::Imprimir});
    auto *coluna = new QVBoxLayout(this);
    coluna->addLayout(mGrade);
    coluna->addStretch(1);
    mGrade->setHorizontalSpacing(8);
    mGrade->setVerticalSpacing(2);
    connect(qApp, &QApplication::focusChanged, this, &RegisterWindow::focoMudou);
}

RegisterWindow::~RegisterWindow() = default;

// The window's own connection comes before the program-wide one. The result can be null, so Salvar
// and Excluir test it before they use it.
DbConnection *RegisterWindow::conexao() const
{
    Conexao *c = mConexao ? mConexao : gConexao;
    return c ? c->Ativa() : nullptr;
}

QLineEdit *RegisterWindow::txtCampo(int indice) const
{
    return indice >= 0 && indice < mCampos.size() ? mCampos.at(indice) : nullptr;
}

// --- building the window

QLineEdit *RegisterWindow::criaCampo(int indice, const QString &campo, RegraTexto rule, bool direita)
{
    auto *caixa = new QLineEdit(this);
    caixa->setObjectName(QStringLiteral("txtCampo_%1").arg(indice));
    if (direita)
        caixa->setAlignment(Qt::AlignRight);
    // Boxes may be created in any order: a first box with index 2 makes the list three long, with
    // null at 0 and 1, which txtCampo then returns.
    while (mCampos.size() <= indice)
        mCampos.append(nullptr);
    mCampos[indice] = caixa;
    liga(caixa, campo);
    regra(caixa, rule);
    return caixa;
}

// Only leaves two marks on the control. The binder reads them when carrega runs, looking for the
// definition's marca.
void RegisterWindow::liga(QWidget *controle, const QString &campo)
{
    controle->setProperty("Tag", mDef.marca);
    controle->setProperty("DataField", campo);
}

// NomeProprioNoEnter needs the box's own signal; the other rules are looked up in mRegras when the
// box is left or the record saved.
void RegisterWindow::regra(QLineEdit *caixa, RegraTexto rule)
{
    mRegras.insert(caixa, rule);
    if (rule == RegraTexto::NomeProprioNoEnter)
        connect(caixa, &QLineEdit::returnPressed, this, &RegisterWindow::txtCampo_Enter);
}

// A logical row takes two grid rows, the caption above its control: linha 2 fills rows 4 and 5.
// The control needs its object name beforehand, because the caption's name is made from it. The
// legend is kept for carrega to hand to the binder.
QLabel *RegisterWindow::poe(QWidget *controle, const QString &legenda, int linha, int coluna, int largura)
{
    auto *rotulo = new QLabel(legenda, this);
    rotulo->setObjectName(QStringLiteral("lbl") + controle->objectName());
    rotulo->setBuddy(controle);
    mLegendas.insert(controle, legenda);
    mGrade->addWidget(rotulo, 2 * linha, coluna, 1, largura);
    mGrade->addWidget(controle, 2 * linha + 1, coluna, 1, largura);
    return rotulo;
}

QMessageBox::StandardButton RegisterWindow::aviso(const QString &texto, QMessageBox::Icon icone,
                                                  QMessageBox::StandardButtons botoes,
                                                  QMessageBox::StandardButton padrao) const
{
    return Mensagens::show(const_cast<RegisterWindow *>(this), icone, mDef.legenda, texto, botoes, padrao);
}

// --- loading

void RegisterWindow::carrega()
{
    mUltimaChave = frmSearch::Placeholder;
    mUltimoCampo = 0;
    // The tags bind the controls first. The loop below then links those with a legend again, and
    // relies on this pass to know their columns.
    mBinder.ligaPorMarca(this, mDef.marca);
    // Messages of the binder name a field by its label.
    for (auto it = mLegendas.cbegin(); it != mLegendas.cend(); ++it) {
        const QString campo = mBinder.campo(it.key());
        if (!campo.isEmpty() && !it.value().isEmpty())
            mBinder.liga(it.key(), campo, it.value());
    }
    CarregaDados(-1);
}

// A negative code asks for a new record, any other for the stored one, read afresh. A code that
// finds no row also ends as a new record, because mCodigo falls back to -1 before the AddNew
// below.
void RegisterWindow::CarregaDados(int codigo)
{
    mCodigo = codigo;
    FBDataProvider dados;
    dados.setFBConexao(conexao());
    const QString porCodigo = mDef.colunas + QStringLiteral(" WHERE CODIGO=?");
    if (codigo < 0) {
        // Only the first load opens a set here; later new records reuse the one at hand. With
        // carregaPorCodigo the query asks for code -1, the window's mark for no record, instead of
        // running colunas without a WHERE.
        if (!mRs) {
            mRs = mDef.carregaPorCodigo ? dados.rsOpen(porCodigo, QVariantList{-1})
                                        : dados.rsOpen(mDef.colunas, true, true);
        } else {
            // A new record starts clean: edits left in the set must not be
            // written by the next save.
            mRs->CancelBatch();
        }
    } else {
        RecordsetPtr lido = dados.rsOpen(porCodigo, QVariantList{codigo});
        if (!lido)
            return;
        mRs = lido;
        if (mRs->RecordCount() == 0)
            mCodigo = -1;
    }
    if (!mRs)
        return;
    // A save writes only what was changed here, never over what another
    // workstation stored since the record was loaded.
    mRs->setGuardaLido(true);
    if (mCodigo < 0) {
        // The row exists before novoRegistro runs, so values set there can land in it and be shown
        // by mostra.
        mRs->AddNew();
        novoRegistro();
    } else {
        mRs->MoveFirst();
    }
    mostra();
}

void RegisterWindow::mostra()
{
    mBinder.setRecordset(mRs);
    QString erro;
    if (!mBinder.carrega(&erro))
        aviso(erro, QMessageBox::Critical);
    registroMostrado();
}

void RegisterWindow::focaApos(QWidget *w)
{
    if (w)
        w->setFocus();
}

// --- commands

void RegisterWindow::Novo()
{
    CarregaDados(-1);
    // A focus target defined for new records is used even when it is null, which leaves the focus
    // where it is; box 0 serves only windows that defined none.
    focaApos(mFocoNovoDefinido ? mFocoNovo.data() : txtCampo(0));
}

void RegisterWindow::Abrir()
{
    auto *moldura = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (moldura)
        moldura->showMinimized();
    {
        // The block destroys the search dialog before the frame is restored. A result of 0 or less
        // keeps the record on screen as it was.
        frmSearch dlg(this);
        dlg.setWindowTitle(QStringLiteral("Pesquisa de ") + mDef.legenda);
        if (mConexao)
            dlg.setCon(mConexao);
        preparaPesquisa(dlg);
        const int codigo = dlg.escolheRegistro(mDef.pesquisa, QStringLiteral("Não foi possível montar pesquisa!"),
                                               mUltimaChave, mUltimoCampo);
        if (codigo > 0)
            CarregaDados(codigo);
    }
    if (moldura)
        moldura->showNormal();
}

// The order matters: box rule, validation, controls into the set, aoGravar, then the database. A
// failure on the way returns before CarregaDados, so the user's entries are not replaced by a
// reload.
void RegisterWindow::Salvar()
{
    if (!mRs)
        return;
    // A command from the frame's menu or toolbar leaves the focus in the box:
    // its rule applies as if the user had left it.
    if (auto *caixa = qobject_cast<QLineEdit *>(focusWidget()))
        aplicaRegraDaCaixa(caixa);
    if (!ValidaDados())
        return;
    QString erro;
    // The binder's refusal (a text too long) is the window's own message.
    if (!mBinder.grava(&erro)) {
        aviso(erro);
        if (QWidget *controle = mBinder.controleComErro())
            controle->setFocus();
        return;
    }
    // The set already holds the entries at this point, and it has not yet been written by
    // UpdateBatch.
    aoGravar();
    DbConnection *db = conexao();
    bool ok = db != nullptr;
    if (ok && mDef.transacao) {
        // The record and its other rows are stored together: each step runs only if the one before
        // it succeeded, the commit comes last, and a failure leads to the rollback.
        ok = db->BeginTrans();
        if (!ok)
            erro = db->lastError();
        if (ok && !mRs->UpdateBatch()) {
            ok = false;
            erro = mBinder.erroDaGravacao();
        }
        if (ok)
            ok = gravaOutrasLinhas(*db, &erro);
        if (ok && !db->CommitTrans()) {
            ok = false;
            erro = db->lastError();
        }
        if (!ok && db->inTransaction())
            db->RollbackTrans();
    } else if (ok) {
        ok = mRs->UpdateBatch();
        if (!ok)
            erro = mBinder.erroDaGravacao();
        else
            ok = gravaOutrasLinhas(*db, &erro);
    }
    if (!ok) {
        erro = erroDeGravacao(erro);
        // Lost to another workstation: the window's words, whole, not the database's.
        if (ConflitoGravacao::perda(erro) != ConflitoGravacao::Perda::Nenhuma) {
            aviso(ConflitoGravacao::texto(erro));
            return;
        }
        // Shows what follows the first colon: "Erro: valor inválido" is cut to " valor inválido".
        // erroInteiro keeps the whole text, and so does a text without a colon.
        const qsizetype doisPontos = erro.indexOf(QLatin1Char(':'));
        aviso(mDef.erroInteiro || doisPontos < 0 ? erro : erro.mid(doisPontos + 1));
        return;
    }
    // A typed key changed and saved is the record's code from now on, so a
    // later delete finds it.
    const int campo = mRs->fieldIndex(QStringLiteral("CODIGO"));
    const QVariant chave = campo >= 0 ? mRs->value(campo) : QVariant();
    // After a new record the window goes blank for the next one, unless the definition asks for
    // mostraGravado and the set gives a key. gravado is not called on the blank path.
    if (mCodigo < 0 && !(mDef.mostraGravado && !chave.isNull())) {
        CarregaDados(-1);
        return;
    }
    if (!chave.isNull())
        mCodigo = chave.toInt();
    // Shown as stored, another workstation's change the save kept included:
    // the next save's reference.
    CarregaDados(mCodigo);
    gravado();
}

namespace {

/** What the rows of each table that refers to a register are, in the
 *  user's words (in "O registro está em uso em …"). */
QString usoDaTabela(const QString &tabela)
{
    static const QHash<QString, QString> palavras = {
        {QStringLiteral("BOLSA_EMPRESTIMO"), QStringLiteral("bolsas recebidas de outros serviços")},
        {QStringLiteral("BOLSA_ESTOQUE"), QStringLiteral("bolsas")},
        {QStringLiteral("BOLSA_MOVIMENTO"), QStringLiteral("transfusões, cessões e inutilizações de bolsas")},
        {QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
         QStringLiteral("bolsas de transfusões, cessões e inutilizações")},
        {QStringLiteral("BOLSA_MOV_REACAO_TRA"), QStringLiteral("reações transfusionais registradas")},
        {QStringLiteral("B_MOV_R_TRA_B_MOV_B_EST"), QStringLiteral("reações transfusionais registradas")},
        {QStringLiteral("BOLSA_RADIOLOGIA"), QStringLiteral("irradiações de bolsas")},
        {QStringLiteral("RADIOLOGIA"), QStringLiteral("irradiações de bolsas")},
        {QStringLiteral("CIDADE"), QStringLiteral("cidades")},
        {QStringLiteral("COLETA"), QStringLiteral("coletas")},
        {QStringLiteral("COMPATIBILIDADE_CS"), QStringLiteral("compatibilidades de componentes")},
        {QStringLiteral("CONFIGURACAO"), QStringLiteral("configurações do sistema")},
        {QStringLiteral("DOACAO"), QStringLiteral("doações")},
        {QStringLiteral("DOADOR"), QStringLiteral("doadores")},
        {QStringLiteral("EMPRESTIMO"), QStringLiteral("recebimentos de bolsas de outros serviços")},
        {QStringLiteral("ETIQUETA"), QStringLiteral("solicitações de etiquetas")},
        {QStringLiteral("HISTORICO_DOACAO"), QStringLiteral("históricos de doações")},
        {QStringLiteral("INDUSTRIA_RECEPTORA"), QStringLiteral("indústrias receptoras")},
        {QStringLiteral("INTERCORRENCIA"), QStringLiteral("intercorrências")},
        {QStringLiteral("MEDICO"), QStringLiteral("médicos")},
        {QStringLiteral("MUNICIPIO_SHT"), QStringLiteral("municípios")},
        {QStringLiteral("PROCESSAMENTO"), QStringLiteral("processamentos")},
        {QStringLiteral("QUESTIONARIO"), QStringLiteral("questões da triagem")},
        {QStringLiteral("QUESTIONARIO_DOACAO"), QStringLiteral("respostas de triagens")},
        {QStringLiteral("RECEPTOR"), QStringLiteral("receptores")},
        {QStringLiteral("RESTRICAO"), QStringLiteral("restrições")},
        {QStringLiteral("SANGRIA"), QStringLiteral("sangrias")},
        {QStringLiteral("SOROLOGIA_REAGENTE"), QStringLiteral("sorologias")},
        {QStringLiteral("TEMP_SHT"), QStringLiteral("envios ao SHT")},
    };
    // The name is trimmed and uppercased before the lookup, so a key added above must be in
    // capitals. A table not listed is reported as "outros registros".
    return palavras.value(tabela.trimmed().toUpper(), QStringLiteral("outros registros"));
}

/** Why the database refused a deletion, in the user's words: the record is
 *  in use, and by what; any other refusal as the database gave it. */
QString motivoDaRecusa(const QString &erro)
{
    const QString tabela = ErroBanco::tabelaQueUsa(erro);
    if (!tabela.isEmpty())
        return QStringLiteral("O registro está em uso em %1.").arg(usoDaTabela(tabela));
    return erro;
}

} // namespace

// A placeholder cannot stand for a table name in SQL, so the name comes from the definition and
// only the code is bound. The row count goes back apart from the result, which lets Excluir tell a
// refusal from a record that is gone.
bool RegisterWindow::excluiRegistro(FBDataProvider &dados, int codigo, QString *erro, int *linhas)
{
    const bool ok = dados.rsSQL(QStringLiteral("DELETE FROM ") + mDef.tabela + QStringLiteral(" WHERE CODIGO=?"),
                                {codigo}, erro);
    *linhas = dados.RecordsAffected();
    return ok;
}

// The codes in fixos are refused before the user is asked anything. A new record matches neither
// branch, and only the focus moves.
void RegisterWindow::Excluir()
{
    if (mCodigo >= 0 && mDef.fixos.contains(mCodigo)) {
        aviso(QStringLiteral("Este registro é usado pelo sistema e não pode ser excluído!"));
    } else if (mCodigo > 0
               && aviso(QStringLiteral("Deseja realmente excluir a informação?"), QMessageBox::Information,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
        FBDataProvider dados;
        DbConnection *db = conexao();
        dados.setFBConexao(db);
        QString erro;
        // Only a count of exactly 0 is taken as a missing record; a count left at -1 passes as a
        // deletion.
        int linhas = -1;
        bool ok = db && (!mDef.transacao || db->BeginTrans());
        ok = ok && excluiRegistro(dados, mCodigo, &erro, &linhas);
        const bool achou = ok && linhas != 0;
        // A delete that found no row is rolled back like a refused one. A commit that fails turns
        // ok false and is reported below with the refusals.
        if (db && mDef.transacao && db->inTransaction()) {
            if (achou)
                ok = db->CommitTrans();
            else
                db->RollbackTrans();
        }
        if (!ok) {
            // When the transaction could not start or commit, the delete has left no text, and the
            // connection's last error is used.
            if (erro.isEmpty() && db)
                erro = db->lastError();
            const QString motivo = motivoDaRecusa(erro).trimmed();
            aviso(QStringLiteral("Não foi possível excluir os dados!")
                  + (motivo.isEmpty() ? QString() : QLatin1Char('\n') + motivo));
        }
        else if (!achou)
            aviso(kApagado);
        else
            CarregaDados(-1);
    }
    focaApos(mFocoExcluirDefinido ? mFocoExcluir.data() : txtCampo(0));
}

void RegisterWindow::Imprimir(bool imprimir)
{
    if (mDef.listagem.isEmpty())
        return;
    FBDataProvider dados;
    dados.setFBConexao(conexao());
    const RecordsetPtr linhas = dados.dsOpen(mDef.listagem);
    if (!linhas)
        return;
    if (mDef.recusaListagemVazia && linhas->RecordCount() == 0) {
        aviso(QStringLiteral("Não existem dados para serem apresentados!"));
        return;
    }
    Report relatorio;
    if (!relatorio.load(mDef.relatorio)) {
        aviso(relatorio.errorString(), QMessageBox::Critical);
        return;
    }
    // The heading names the unit, as every printout's.
    relatorio.setDataSource(linhas, conexao() ? NomeDaUnidade::cabecalho(*conexao(), gUnidade) : RecordsetPtr());
    // Title and author are set before preparaRelatorio so that a window can replace them there,
    // and prepare follows once they are final.
    relatorio.setTitle(QStringLiteral("Lista de ") + mDef.plural);
    relatorio.setAuthor(gUsuarioNome);
    preparaRelatorio(relatorio, imprimir);
    relatorio.prepare();
    if (imprimir)
        outputReportWithPrinterDialog(relatorio, false, this);
    else
        outputReport(relatorio, ReportOutput::Preview, this);
}

// --- text rules

QString RegisterWindow::nomeProprio(const QString &texto)
{
    QString s = texto;
    // A word begins only after a blank, so "ANA-MARIA DA SILVA" becomes "Ana-maria Da Silva".
    bool inicio = true;
    for (QChar &c : s) {
        if (c.isSpace()) {
            inicio = true;
            continue;
        }
        c = inicio ? c.toUpper() : c.toLower();
        inicio = false;
    }
    return s;
}

// NomeProprioNoEnter gives the text back untouched, since its work is done in txtCampo_Enter.
// AparaSemAcentos differs from MaiusculasSemAcentos only in trimming the ends first.
QString RegisterWindow::aplicaRegra(RegraTexto rule, const QString &texto)
{
    switch (rule) {
    case RegraTexto::NomeProprio: return nomeProprio(texto);
    case RegraTexto::Maiusculas: return texto.toUpper();
    case RegraTexto::MaiusculasSemAcentos: return RemoveAcentos(texto, CodeBar128Nox::vbUpperCase);
    case RegraTexto::AparaSemAcentos: return RemoveAcentos(texto.trimmed(), CodeBar128Nox::vbUpperCase);
    case RegraTexto::Nenhuma:
    case RegraTexto::NomeProprioNoEnter:
        break;
    }
    return texto;
}

// Needs a box that has a rule and was edited, so stored text the user did not touch is not
// rewritten. setText is spared when nothing changes, since it resets the cursor and the undo
// history.
void RegisterWindow::aplicaRegraDaCaixa(QLineEdit *caixa)
{
    const auto it = mRegras.constFind(caixa);
    if (it == mRegras.constEnd() || !Binder::editada(caixa))
        return;
    const QString novo = aplicaRegra(*it, caixa->text());
    if (novo != caixa->text())
        caixa->setText(novo);
}

// Acts only when the focus goes from one of this window's boxes to another widget inside it. When
// the application loses the focus, agora is null and the box stays as typed; Salvar applies the
// rule to the box that still holds the focus.
void RegisterWindow::focoMudou(QWidget *antes, QWidget *agora)
{
    auto *caixa = qobject_cast<QLineEdit *>(antes);
    if (caixa && agora && agora != caixa && isAncestorOf(caixa) && isAncestorOf(agora))
        aplicaRegraDaCaixa(caixa);
}

// regra connects this to the boxes under NomeProprioNoEnter. The box is found through sender(), so
// the slot does its work only when called by a signal.
void RegisterWindow::txtCampo_Enter()
{
    auto *caixa = qobject_cast<QLineEdit *>(sender());
    if (caixa && Binder::editada(caixa))
        caixa->setText(nomeProprio(caixa->text()));
}
