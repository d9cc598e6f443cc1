/*
 * Records the discard of a blood bag as a BOLSA_MOVIMENTO row, and changes or deletes a discard
 * already stored. Novo takes a bag from the prompt and Abrir finds a stored discard; both end in
 * AtualizaDados, which fills the window and sets the shared state. mMovimento above zero means a
 * stored discard, anything else a new one, and this decides how Salvar writes and whether Excluir
 * may run. Salvar checks, asks its questions, writes in one transaction, reloads the window and
 * only then calls Inutilizacao::envia.
 */
#include "movements/frmBolInutilizacao.h"
#include "controls/QuemFez.h"
#include "session/ConflitoGravacao.h"

#include "transfusion/Inutilizacao.h"

#include "controls/RegistroDoador.h"
#include "controls/CaixaHora.h"
#include "controls/CaixaMascarada.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/GuardaDoLido.h"

#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTime>
#include <QVBoxLayout>

// Serves as window title, message title and prompt title, so the three stay the same.
const QString frmBolInutilizacao::caption = QStringLiteral("Inutilização de Bolsas de Sangue");

namespace {

const QString chave = QStringLiteral("mnuDadLibInuBolsa");

// One stock component with what the window shows of its donation or, for a
// received bag, of the received bag.
const QString sqlBolsa = QStringLiteral(
    "SELECT BE.CODIGO, CASE WHEN BE.BOLSA_EMPRESTIMO IS NULL THEN COLETA.ETIQUETA_BOLSA ELSE BEM.ETIQUETA_BOLSA END "
    "AS ETIQUETA_BOLSA, CS.DESCRICAO, BE.VENCIMENTO, "
    "CASE WHEN BE.BOLSA_EMPRESTIMO IS NULL THEN DOACAO.DATA ELSE BEM.DATA_COLETA END AS DATA, "
    "CASE WHEN BE.BOLSA_EMPRESTIMO IS NULL THEN DOADOR.INICIAIS ELSE BEM.INICIAIS END AS INICIAIS, "
    "DOADOR.CODIGO_NR, DOADOR.CODIGO_ANO, "
    "BOLSA.TIPO || ' - ' || BOLSA.FABRICANTE_NOME || ' - ' || EXTRACT(MONTH FROM BOLSA.VENCIMENTO) || '/' || "
    "EXTRACT(YEAR FROM BOLSA.VENCIMENTO) AS BOLSA, INTERCORRENCIA.DESCRICAO AS INTERCORRENCIA, "
    "OCORRENCIA.DESCRICAO AS OCORRENCIA, CAUSA_REJEICAO.DESCRICAO AS CAUSA_REJEICAO "
    "FROM BOLSA_ESTOQUE BE INNER JOIN COMPONENTE_SANGUINEO CS ON CS.CODIGO=BE.COMPONENTE_SANGUINEO "
    "LEFT JOIN DOACAO ON DOACAO.CODIGO=BE.DOACAO LEFT JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR "
    "LEFT JOIN COLETA ON COLETA.DOACAO=DOACAO.CODIGO LEFT JOIN BOLSA ON BOLSA.CODIGO=COLETA.BOLSA "
    "LEFT JOIN INTERCORRENCIA ON INTERCORRENCIA.CODIGO=COLETA.INTERCORRENCIA "
    "LEFT JOIN PROCESSAMENTO ON PROCESSAMENTO.DOACAO=DOACAO.CODIGO "
    "LEFT JOIN OCORRENCIA ON OCORRENCIA.CODIGO=PROCESSAMENTO.OCORRENCIA "
    "LEFT JOIN CAUSA_REJEICAO ON CAUSA_REJEICAO.CODIGO=DOACAO.CAUSA_REJEICAO "
    "LEFT JOIN BOLSA_EMPRESTIMO BEM ON BEM.CODIGO=BE.BOLSA_EMPRESTIMO WHERE BE.CODIGO=?");

// Makes the boxes that only display data. It is called from the constructor's initialiser list,
// which works because the base window is already built and can be their parent. txtData and
// txtHora are made without it, since the user types in them.
QLineEdit *caixa(QWidget *pai, const char *nome)
{
    auto *c = new QLineEdit(pai);
    c->setObjectName(QLatin1String(nome));
    c->setReadOnly(true);
    return c;
}

} // namespace

frmBolInutilizacao::frmBolInutilizacao(QWidget *parent)
    : DataWindow(parent)
    , txtEtiqueta(caixa(this, "txtEtiqueta"))
    , txtComponente(new QPlainTextEdit(this))
    , txtVencimento(caixa(this, "txtVencimento"))
    , txtPool(caixa(this, "txtPool"))
    , txtDataDoacao(caixa(this, "txtDataDoacao"))
    , txtIniciais(caixa(this, "txtIniciais"))
    , txtRegistro(caixa(this, "txtRegistro"))
    , txtBolsa(caixa(this, "txtBolsa"))
    , txtIntercorrencia(caixa(this, "txtIntercorrencia"))
    , txtOcorrencia(caixa(this, "txtOcorrencia"))
    , txtCausaRejeicao(caixa(this, "txtCausaRejeicao"))
    , txtData(new QLineEdit(this))
    , txtHora(new QLineEdit(this))
    , datMotivo(new SelectData(this))
    , datFuncionario(new SelectData(this))
    , datDestino(new SelectData(this))
    , dcbMotivo(new DataCombo(this))
    , dcbFuncionario(new DataCombo(this))
    , dcbDestino(new DataCombo(this))
{
    setObjectName(QStringLiteral("frmBolInutilizacao"));
    setWindowTitle(caption);
    setChavePermissao(chave);
    QuemFez::registra(this, QStringLiteral("o funcionário responsável pela inutilização"));
    defineComandos({DocCommand::Novo, DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir});
    setEnterAvanca(true);

    txtComponente->setObjectName(QStringLiteral("txtComponente"));
    txtComponente->setReadOnly(true);
    txtComponente->setMaximumHeight(48);
    txtData->setObjectName(QStringLiteral("txtData"));
    CaixaMascarada::aplica(txtData, CaixaMascarada::Data);
    txtHora->setObjectName(QStringLiteral("txtHora"));
    CaixaHora::prepara(txtHora);
    dcbMotivo->setObjectName(QStringLiteral("dcbMotivo"));
    dcbFuncionario->setObjectName(QStringLiteral("dcbFuncionario"));
    dcbDestino->setObjectName(QStringLiteral("dcbDestino"));
    // The discard always records the user who saves it.
    dcbFuncionario->setEnabled(false);
    // Hidden but still in use: it holds the destination code that AtualizaDados sets and
    // ValidaDados checks.
    dcbDestino->setVisible(false);

    auto *grade = new QGridLayout(this);
    const auto par = [&](const QString &rotulo, QWidget *w, int linha, int coluna, int largura = 1) {
        grade->addWidget(new QLabel(rotulo, this), linha * 2, coluna, 1, largura);
        grade->addWidget(w, linha * 2 + 1, coluna, 1, largura);
    };
    par(QStringLiteral("Etiqueta Bolsa"), txtEtiqueta, 0, 0);
    par(QStringLiteral("Componente sanguíneo"), txtComponente, 0, 1, 2);
    par(QStringLiteral("Vencimento"), txtVencimento, 0, 3);
    par(QStringLiteral("Pool"), txtPool, 1, 0);
    par(QStringLiteral("Data"), txtDataDoacao, 1, 1);
    par(QStringLiteral("Iniciais"), txtIniciais, 1, 2);
    par(QStringLiteral("Registro"), txtRegistro, 1, 3);
    par(QStringLiteral("Bolsa/Fabricante/Vencimento"), txtBolsa, 2, 0, 2);
    par(QStringLiteral("Intercorrência"), txtIntercorrencia, 2, 2, 2);
    par(QStringLiteral("Ocorrências"), txtOcorrencia, 3, 0, 2);
    par(QStringLiteral("Causa da rejeição"), txtCausaRejeicao, 3, 2, 2);
    par(QStringLiteral("Data"), txtData, 4, 0);
    par(QStringLiteral("Hora"), txtHora, 4, 1);
    par(QStringLiteral("Motivo da inutilização"), dcbMotivo, 4, 2, 2);
    par(QStringLiteral("Funcionário responsável"), dcbFuncionario, 5, 0, 2);
    grade->addWidget(dcbDestino, 11, 2);

    DbConnection *db = ConexaoPrincipal();
    for (SelectData *s : {datMotivo, datFuncionario, datDestino})
        s->setConexao(db);
    // Restricts the destinations to SHT code '03', the same code Abrir uses to recognise a
    // discard.
    datDestino->setSqlWhere(QStringLiteral("CODIGO_SHT='03'"));
    // The user picks by description and SHT code, while the value bound below stays the reason's
    // own CODIGO.
    dcbMotivo->setRowSource(datMotivo, QStringLiteral("SELECT CODIGO, DESCRICAO || ' - CÓDIGO SHT: ' || CODIGO_SHT AS "
                                                      "MOTIVO FROM  MOTIVO_INUTILIZACAO"));
    dcbMotivo->setListField(QStringLiteral("MOTIVO"));
    dcbFuncionario->setRowSource(datFuncionario, QStringLiteral("SELECT CODIGO, NOME FROM FUNCIONARIO"));
    dcbFuncionario->setListField(QStringLiteral("NOME"));
    dcbDestino->setRowSource(datDestino, QStringLiteral("DESTINO"));
    dcbDestino->setListField(QStringLiteral("DESCRICAO"));
    // With CODIGO bound, BoundText() yields the number that is stored, not the text on display.
    for (DataCombo *c : {dcbMotivo, dcbFuncionario, dcbDestino})
        c->setBoundColumn(QStringLiteral("CODIGO"));
    // The lists are read once their sources and columns are set, and before AtualizaDados below
    // selects entries in them.
    for (SelectData *s : {datMotivo, datFuncionario, datDestino})
        s->Refresh();

    AtualizaDados(-1, -1, -1);
}

// Shows a message under the window's caption and returns the button pressed. Where No is offered
// it is passed as the default, so a stray Enter does not discard or delete anything.
QMessageBox::StandardButton frmBolInutilizacao::aviso(const QString &texto, QMessageBox::Icon icone,
                                                      QMessageBox::StandardButtons botoes)
{
    return Mensagens::show(this, icone, caption, texto, botoes,
                           botoes.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::NoButton);
}

// Deleting needs both a stored discard and right "E"; without a permission object it stays off. It
// is set after the general menu rights, which could otherwise switch it back.
void frmBolInutilizacao::AtualizaMenu()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(chave);
    const bool exclui = mMovimento > 0 && gPermissao && gPermissao->Verifica(chave, {QStringLiteral("E")});
    HabilitaItem(QStringLiteral("mnuArqExcluir"), exclui);
    HabilitaBotao(QStringLiteral("botExcluir"), exclui);
}

// --- loading

void frmBolInutilizacao::AtualizaDados(int BolsaMovimento, int BolsaEstoque, qint64 Pool)
{
    // Three kinds of call arrive here. (-1, -1, -1) empties the window, (-1, bag, pool) prepares a
    // new discard, and (movement, bag, -1) loads a stored one, whose pool is then read from the
    // database. The three members must be set before the rest, because the lines below and
    // AtualizaMenu() use them.
    mMovimento = BolsaMovimento;
    mBolsa = BolsaEstoque;
    // Zero and negative numbers all become -1, so "no pool" has one form and mPool > 0 is a
    // sufficient test.
    mPool = Pool > 0 ? Pool : -1;
    DbConnection *db = ConexaoPrincipal();
    FBDataProvider dp;
    dp.setFBConexao(db);

    QVariant motivo;
    // A session without an employee gives an empty value, which leaves the box blank instead of
    // looking for code 0.
    QVariant funcionario = gFuncionario > 0 ? QVariant(gFuncionario) : QVariant();
    QDate data = QDate::currentDate();
    // A new discard's time is proposed as its date is: the person sees it
    // and changes it. A discard stored without one shows none.
    QVariant hora = QTime::fromString(QTime::currentTime().toString(QStringLiteral("HH:mm")), QStringLiteral("HH:mm"));
    if (db && BolsaMovimento > 0) {
        if (RecordsetPtr m = dp.rsOpen(QStringLiteral("SELECT DATA, MOTIVO_INUTILIZACAO, FUNCIONARIO, HORA_TERMINO FROM "
                                                      "BOLSA_MOVIMENTO WHERE CODIGO=?"),
                                       QVariantList{BolsaMovimento});
            m && m->RecordCount() > 0) {
            // The stored values replace all the proposals, empty ones included, so a discard saved
            // without a time is not shown with the present one.
            m->MoveFirst();
            data = m->value(0).toDate();
            motivo = m->value(1);
            funcionario = m->value(2);
            hora = m->value(3);
        }
    }
    // These three are the starting point Salvar compares with when it changes a stored discard. A
    // new discard has nothing to compare, so they stay empty.
    mDataLida = BolsaMovimento > 0 ? QVariant(data) : QVariant();
    mMotivoLido = motivo;
    mHoraLida = BolsaMovimento > 0 ? hora : QVariant();
    if (db && BolsaMovimento > 0) {
        // The pool is kept with the bag's row inside the movement, not with the movement, so both
        // codes are needed to find it. This replaces the value taken from the argument; NULL
        // becomes -1.
        const QVariant pool = db->scalar(QStringLiteral("SELECT POOL FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                                        "BOLSA_MOVIMENTO=? AND BOLSA_ESTOQUE=?"),
                                         {BolsaMovimento, BolsaEstoque});
        mPool = pool.isNull() ? -1 : pool.toLongLong();
    }

    // Without a bag code no query is made and b stays empty, which the next lines treat like a bag
    // that was not found.
    RecordsetPtr b = db && BolsaEstoque > 0 ? dp.rsOpen(sqlBolsa, QVariantList{BolsaEstoque}) : RecordsetPtr();
    const bool tem = b && b->RecordCount() > 0;
    if (tem)
        b->MoveFirst();
    // Gives an empty value for each column when there is no bag row, so the same statements that
    // fill the boxes also clear them.
    const auto v = [&](const char *c) { return tem ? b->value(QLatin1String(c)) : QVariant(); };
    txtEtiqueta->setText(v("ETIQUETA_BOLSA").toString());
    txtComponente->setPlainText(v("DESCRICAO").toString());
    txtVencimento->setText(TextoData(v("VENCIMENTO")));
    txtPool->setText(mPool > 0 ? QString::number(mPool) : QString());
    txtDataDoacao->setText(TextoData(v("DATA")));
    txtIniciais->setText(v("INICIAIS").toString());
    txtRegistro->setText(RegistroDoador::texto(v("CODIGO_NR"), v("CODIGO_ANO")));
    txtBolsa->setText(v("BOLSA").toString());
    txtIntercorrencia->setText(v("INTERCORRENCIA").toString());
    txtOcorrencia->setText(v("OCORRENCIA").toString());
    txtCausaRejeicao->setText(v("CAUSA_REJEICAO").toString());

    // An invalid date turns into an empty text, so a stored discard without a date shows a blank
    // box.
    txtData->setText(data.toString(QStringLiteral("dd/MM/yyyy")));
    txtHora->setText(hora.isNull() ? QString() : hora.toTime().toString(QStringLiteral("HH:mm")));
    dcbMotivo->setBoundText(motivo);
    dcbFuncionario->setBoundText(funcionario);
    // The destination is looked up afresh for new and stored discards alike, not taken from the
    // loaded movement.
    if (db)
        dcbDestino->setBoundText(Inutilizacao::destino(*db));
    // Comes last because the delete right depends on the mMovimento set above.
    AtualizaMenu();
}

// Asks for a bag and opens a new discard for it. If the prompt ends without an accepted bag, the
// code is still -1 and the window is emptied, even if a stored discard was showing.
void frmBolInutilizacao::Novo()
{
    // The window stays in view behind its prompt: minimised, it would seem
    // not to have opened.
    int aceito = -1;
    qint64 pool = -1;
    // The callback's result tells the prompt whether the code was accepted. Code and pool are
    // copied out inside it, only after MatchInutilizacao() agrees, because the bag object belongs
    // to the prompt.
    PedeBolsa(this, caption, [&](clsBolsa &bolsa, const QString &codigo) {
        if (!bolsa.MatchInutilizacao(codigo))
            return false;
        aceito = bolsa.Codigo();
        pool = bolsa.Pool();
        return true;
    });
    AtualizaDados(-1, aceito, pool);
}

// Works in two steps, since the search returns the stock bag's code while the window needs the
// movement that discarded it.
void frmBolInutilizacao::Abrir()
{
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    frmSearch pesquisa(this);
    pesquisa.setWindowTitle(QStringLiteral("Pesquisa de ") + caption);
    pesquisa.ColWidth(1, 80);
    pesquisa.bKeysALL = false;
    const int escolhido = pesquisa.escolheRegistro(
        QStringLiteral("SELECT BOLSA_ESTOQUE.CODIGO, COLETA.ETIQUETA_BOLSA AS \"Nº Etiqueta Bolsa\", "
                       "COMPONENTE_SANGUINEO.DESCRICAO AS \"Componente sanguíneo\", BOLSA_ESTOQUE.CODIGO AS "
                       "\"Código componente\", BM_BE.POOL AS \"Pool\" FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BM_BE "
                       "INNER JOIN BOLSA_MOVIMENTO ON BOLSA_MOVIMENTO.CODIGO=BM_BE.BOLSA_MOVIMENTO "
                       "INNER JOIN DESTINO ON DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO "
                       "INNER JOIN BOLSA_ESTOQUE ON BOLSA_ESTOQUE.CODIGO=BM_BE.BOLSA_ESTOQUE "
                       "INNER JOIN COMPONENTE_SANGUINEO ON COMPONENTE_SANGUINEO.CODIGO=BOLSA_ESTOQUE.COMPONENTE_SANGUINEO "
                       "INNER JOIN COLETA ON COLETA.DOACAO=BOLSA_ESTOQUE.DOACAO WHERE DESTINO.CODIGO_SHT LIKE '03' "),
        QStringLiteral("Não foi possível montar pesquisa!"), mChavePesquisa, mCampoPesquisa);
    if (escolhido > 0) {
        // A bag may appear in more than one discard movement; the highest code wins. With
        // movements 410 and 522 for the same bag, 522 is opened.
        const int movimento =
            db->scalar(QStringLiteral("SELECT FIRST 1 BOLSA_MOVIMENTO.CODIGO FROM BOLSA_MOVIMENTO INNER JOIN DESTINO ON "
                                      "DESTINO.CODIGO=BOLSA_MOVIMENTO.DESTINO AND DESTINO.CODIGO_SHT LIKE '03' INNER JOIN "
                                      "BOLSA_MOVIMENTO_BOLSA_ESTOQUE ON "
                                      "BOLSA_MOVIMENTO.CODIGO=BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_MOVIMENTO WHERE "
                                      "BOLSA_MOVIMENTO_BOLSA_ESTOQUE.BOLSA_ESTOQUE=? ORDER BY BOLSA_MOVIMENTO.CODIGO DESC"),
                       {escolhido})
                .toInt();
        // The pool is left at -1 because AtualizaDados reads it from the stored row.
        AtualizaDados(movimento, escolhido, -1);
    }
}

// --- checks and saving

bool frmBolInutilizacao::ValidaDados()
{
    // Shows the message and yields false in one step, so each check can return at once and the
    // user sees only the first problem. ValidaDados changes nothing itself.
    const auto falha = [this](const QString &texto) {
        aviso(texto, QMessageBox::Critical);
        return false;
    };
    // Rejects days that do not exist, such as 31/02/2024. Salvar parses the same text with the
    // same format, so its date is valid once this has passed.
    if (!QDate::fromString(txtData->text().trimmed(), QStringLiteral("dd/MM/yyyy")).isValid())
        return falha(QStringLiteral("Data da inutilização inválida!"));
    // Uses the reader Salvar uses later, so what is accepted here is also what gets stored.
    if (!CaixaHora::le(txtHora->text()).isValid())
        return falha(QStringLiteral("Hora da inutilização inválida!"));
    // An empty choice converts to 0, so this one test covers both nothing selected and a useless
    // code.
    if (dcbMotivo->BoundText().toInt() <= 0)
        return falha(QStringLiteral("Motivo da inutilização não pode ser vazio!"));
    // The user cannot correct this in the window, as the box is hidden. The message therefore
    // points to the destination register, where an entry with SHT code '03' has to exist.
    if (dcbDestino->BoundText().toInt() <= 0)
        return falha(QStringLiteral("O destino da bolsa está incorreto. Verifique no cadastro de Destino se existe a "
                                    "opção de Código SHT '03' "));
    // A discard without a bag would be a movement of nothing.
    if (mBolsa <= 0)
        return falha(QStringLiteral("Nenhuma bolsa foi escolhida para a inutilização!"));
    return true;
}

// Saves a new discard or the changes to a stored one. Leaving at a failed check, at an answer
// other than Yes or at a transaction that will not start writes nothing.
void frmBolInutilizacao::Salvar(int BolsaEstoque)
{
    DbConnection *db = ConexaoPrincipal();
    if (!db)
        return;
    // A bag named by the caller counts only for a new discard. The bag of a stored one is fixed,
    // so the argument is then ignored.
    if (BolsaEstoque > 0 && mMovimento <= 0)
        mBolsa = BolsaEstoque;
    if (!ValidaDados())
        return;
    if (aviso(QStringLiteral("A bolsa será INUTILIZADA com o seguinte motivo:\n") + dcbMotivo->currentText()
                  + QStringLiteral("\n\nConfirma a inutilização ? "),
              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Taken once here, because the reload at the end gives mMovimento a new value.
    const bool novo = mMovimento <= 0;
    // Every question before the transaction: nothing waits on the user while
    // the bags are held.
    bool todoPool = false;
    if (novo && mPool > 0)
        todoPool = aviso(QStringLiteral("A bolsa pertence ao Pool nº ") + QString::number(mPool) + QStringLiteral(" de ")
                             + txtComponente->toPlainText() + QStringLiteral("\nConfirma a INUTILIZAÇÃO para todas as "
                                                                             "bolsas deste Pool?"),
                         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes;

    const QDate data = QDate::fromString(txtData->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
    const int motivo = dcbMotivo->BoundText().toInt();
    const QTime hora = CaixaHora::le(txtHora->text());
    CursorEspera espera;
    if (!db->BeginTrans()) {
        aviso(db->lastError());
        return;
    }
    // Declared outside the branches because codigo() and deixadas() are read after the commit.
    Inutilizacao inu(*db);
    QString erro;
    if (novo) {
        inu.data = data;
        inu.hora = hora;
        inu.motivo = motivo;
        // The logged-in user is recorded, not the code shown in the disabled box.
        inu.funcionario = gFuncionario;
        inu.sistema = gUnidade;
        inu.bolsa = mBolsa;
        inu.pool = mPool;
        inu.todoPool = todoPool;
        // Runs inside the transaction opened above and leaves the commit to this method. Its error
        // text is what sends the code to the rollback.
        if (!inu.grava())
            erro = inu.erro();
    } else {
        // The date, time and reason written only where changed here, and not
        // over another workstation's; who changed them goes with them.
        GuardaDoLido::Escrita escrita(QStringLiteral("BOLSA_MOVIMENTO"), QStringLiteral("CODIGO"), mMovimento);
        // Each call gets the value loaded, the value now in the window and the field's caption. If
        // only the reason went from 4 to 7, the date and time are left alone, and the reason is
        // written together with the user.
        escrita.poe(QStringLiteral("DATA"), mDataLida, data, QStringLiteral("Data da inutilização"));
        escrita.poe(QStringLiteral("HORA_TERMINO"), mHoraLida, hora, QStringLiteral("Hora da inutilização"));
        escrita.poe(QStringLiteral("MOTIVO_INUTILIZACAO"), mMotivoLido, motivo, QStringLiteral("Motivo da inutilização"));
        escrita.poeJunto(QStringLiteral("FUNCIONARIO"), gFuncionario > 0 ? QVariant(gFuncionario) : QVariant());
        // The outcome itself is not kept: the test below looks only at erro, which grava() was
        // given to fill. A row that no longer exists gets its own text here.
        switch (escrita.grava(*db, &erro)) {
        case GuardaDoLido::Escrita::Gravada:
        case GuardaDoLido::Escrita::Alterada:
        case GuardaDoLido::Escrita::Falhou: break;
        case GuardaDoLido::Escrita::Inexistente: erro = QStringLiteral("A inutilização não existe mais!"); break;
        }
    }
    // The commit is attempted only when no error was reported. If it is the commit that fails, the
    // database's error is read before the rollback can replace it.
    if (!erro.isEmpty() || !db->CommitTrans()) {
        if (erro.isEmpty())
            erro = db->lastError();
        db->RollbackTrans();
        // The window is not reloaded after a failure, so what the user typed is still there for
        // another try.
        aviso(ConflitoGravacao::texto(erro));
        return;
    }
    const int movimento = novo ? inu.codigo() : mMovimento;
    // Copied before the reload, which sets mPool anew, because the two steps after it still need
    // the number the discard was made with.
    const qint64 pool = mPool;
    // Reloading also renews the remembered date, time and reason, so a second save compares with
    // what was just stored.
    AtualizaDados(movimento, mBolsa, -1);
    // Finds the row that ties this bag to the movement, since envia() takes that row's code and
    // not the movement's.
    const int linha = db->scalar(QStringLiteral("SELECT CODIGO FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_MOVIMENTO=? "
                                                "AND BOLSA_ESTOQUE=?"),
                                 {movimento, mBolsa})
                          .toInt();
    // Called after the commit, so it works on stored data and nothing it does can hold or undo the
    // transaction.
    Inutilizacao::envia(linha, pool > 0, this);
    // Reported last because the discard is already stored: the message informs about the bags
    // listed and no longer stops anything.
    if (!inu.deixadas().isEmpty())
        aviso(Inutilizacao::textoDeixadas(pool, inu.deixadas()));
}

// Deletes the loaded discard after one confirmation. With none loaded it does nothing.
void frmBolInutilizacao::Excluir()
{
    DbConnection *db = ConexaoPrincipal();
    if (!db || mMovimento <= 0)
        return;
    QString pergunta = QStringLiteral("Deseja realmente excluir a informação?");
    // Counts the movement's bag rows that carry a DATA_BMTS. One is enough to add the warning to
    // the question, but the deletion is still offered.
    const int enviadas = db->scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                                   "BOLSA_MOVIMENTO=? AND DATA_BMTS IS NOT NULL"),
                                    {mMovimento})
                             .toInt();
    if (enviadas > 0)
        pergunta += QStringLiteral("\nEsta inutilização já foi aceita pelo SHT: a exclusão não será comunicada ao SHT.");
    if (aviso(pergunta, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (db->Execute(QStringLiteral("DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {mMovimento})) {
        // Empties the window, so mMovimento no longer names the deleted row and the delete
        // commands go off with it.
        AtualizaDados(-1, -1, -1);
        return;
    }
    // Reached only when the DELETE failed; the discard stays loaded as it was.
    aviso(QStringLiteral("Não foi possível excluir os dados!"));
}
