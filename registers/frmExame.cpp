/*
 * Edits the exams, above all the mark that makes a reactive or inconclusive result reject the
 * donation. ValidaDados settles a change of that mark on a stored exam, keeping the old mark, the
 * wanted one and the date; aoGravar holds it back from the row, and Salvar has gravaMarca write it
 * afterwards. That write and the judging of components in batches run in emEspera, on a thread
 * with its own connection. Batches cut short are taken up by terminaPendentes when the window
 * opens again.
 */
#include "registers/frmExame.h"

#include "controls/CaixaMascarada.h"
#include "controls/DataCombo.h"
#include "controls/NuloDesmarcado.h"
#include "controls/SelectData.h"
#include "platform/db/DbConnection.h"
#include "platform/db/GuardaDoLido.h"
#include "platform/report/Report.h"
#include "session/ConflitoGravacao.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

const QString frmExame::NomeEspera = QStringLiteral("prgMarcaExame");
const QString frmExame::NomeExigencia = QStringLiteral("frmExigenciaExame");
// Handed to ESTOQUE_EXAME_REAVALIA by reavaliaPendentes as the size of a batch; smaller batches
// mean shorter transactions.
int frmExame::Lote = 100;

namespace {

// The same words as the caption of chkCampo[2], quoted in the messages; the two must be changed
// together.
const QString Marca = QStringLiteral("Resultado positivo/alterado bloqueia a emissão");

// Spaces and case do not count: neg in small letters passes, as does an empty default, while POS
// is refused. ValidaDados applies this to an exam with the mark.
bool aceitoComoPadrao(const QString &padrao)
{
    const QString p = padrao.trimmed().toUpper();
    return p.isEmpty() || p == QLatin1String("NEG") || p == QLatin1String("NOR");
}

// " Anti-HCV" after "do exame", "no exame": nothing when the exam has no name yet.
QString nomeDoExame(const QString &nome)
{
    return nome.isEmpty() ? QString() : QLatin1Char(' ') + nome;
}

// The donor's report lists an exam with a legend and a form field of its own.
QString noLaudo()
{
    // Serves as a condition inside the listing's IIF, where COALESCE makes a null field count as
    // empty. registroMostrado tests the same two fields on the record, and the two must agree.
    return QStringLiteral("TRIM(COALESCE(LEGENDA_LAUDO, '')) <> '' AND TRIM(COALESCE(CAMPO_LAUDO, '')) <> ''");
}

RegisterWindow::Definicao definicaoExame()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Exame");
    d.plural = QStringLiteral("Exames");
    d.tabela = QStringLiteral("EXAME");
    d.marca = QStringLiteral("EXAME");
    d.colunas = QStringLiteral("SELECT * FROM EXAME ");
    d.carregaPorCodigo = true;
    d.pesquisa = QStringLiteral("SELECT CODIGO, DESCRICAO AS \"Descrição\", POSICAO_CARTEIRA AS \"Posição carteira\" "
                                "FROM EXAME");
    // The code under "Código", in the register's order; the order with at
    // least two digits before the name; an empty part leaves its place
    // empty instead of blanking the whole line; an exam the donor's report
    // leaves out says so.
    d.listagem = QStringLiteral(
        "SELECT CODIGO, "
        "CASE WHEN ORDEM BETWEEN 0 AND 9 THEN '0' || CAST(ORDEM AS VARCHAR(11)) "
        "ELSE COALESCE(CAST(ORDEM AS VARCHAR(11)), '') END || '-' || COALESCE(DESCRICAO, '') "
        "|| ' - Pos. Cart.: ' || COALESCE(CAST(POSICAO_CARTEIRA AS VARCHAR(11)), '') "
        "|| ' - Situação: ' || COALESCE(EXAME.SITUACAO, '') "
        "|| IIF(%1, ' - Laudo: ' || TRIM(CAMPO_LAUDO), ' - Fora do laudo') AS DESCRICAO, RESULTADO_PADRAO "
        "FROM EXAME ORDER BY EXAME.ORDEM, EXAME.CODIGO")
                      .arg(noLaudo());
    // An order of 7 is listed as 07, 12 as it is, and a null one as nothing before the hyphen.
    // noLaudo goes in at %1, so CAMPO_LAUDO is joined just when it is not empty.
    return d;
}

} // namespace

frmExame::frmExame(QWidget *parent)
    : RegisterWindow(definicaoExame(), parent)
{
    setObjectName(QStringLiteral("frmExame"));
    selResultadoPadrao = new SelectList(this);
    selResultadoPadrao->setObjectName(QStringLiteral("selResultadoPadrao"));
    selResultadoPadrao->setConexao(conexao());
    selResultadoPadrao->Refresh();

    QLineEdit *ordem = criaCampo(3, QStringLiteral("ORDEM"), RegraTexto::Nenhuma, true);
    poe(ordem, QStringLiteral("Ordem"), 0, 0);
    poe(criaCampo(0, QStringLiteral("DESCRICAO")), QStringLiteral("Descrição"), 0, 1, 2);
    dcbConclusao = new DataCombo(this);
    dcbConclusao->setObjectName(QStringLiteral("dcbConclusao"));
    dcbConclusao->setListaDeValores(selResultadoPadrao, QStringLiteral("RESULTADOS"));
    // A default is a typing aid: it may go back to none.
    dcbConclusao->setEsvaziavel(true);
    dcbConclusao->setToolTip(QStringLiteral("Delete ou Backspace deixa o exame sem resultado padrão."));
    liga(dcbConclusao, QStringLiteral("RESULTADO_PADRAO"));
    poe(dcbConclusao, QStringLiteral("Resultado Padrão"), 1, 0);
    const char *const flags[4][2] = {
        {"MULTIPLOS_RESULTADOS", "Possui múltiplos resultados na digitação"},
        {"UNIAO_TIPO_AND", "União do tipo E com os exames da mesma posição para a liberação da emissão"},
        {"BLOQUEIA_CARTEIRA", "Resultado positivo/alterado bloqueia a emissão"},
        {"HEMATOCRITO", "É o hematócrito: a carteira mostra o hematócrito da doação nesta linha"},
    };
    // The index is used elsewhere: chkCampo[2] is the mark that rejects the donation, read in
    // ValidaDados. The columns here are those novoRegistro clears.
    for (int i = 0; i < 4; ++i) {
        chkCampo[i] = new QCheckBox(QString::fromUtf8(flags[i][1]), this);
        chkCampo[i]->setObjectName(QStringLiteral("chkCampo_%1").arg(i));
        // An exam without a stored flag does not have it.
        chkCampo[i]->setProperty(NuloDesmarcado, true);
        liga(chkCampo[i], QString::fromLatin1(flags[i][0]));
    }
    grade()->addWidget(chkCampo[0], 3, 1, 1, 2);

    const QString dicaPosicao =
        QStringLiteral("Definindo a posição como zero o exame não é impresso na carteira de doador!");
    auto *carteira = new QGroupBox(QStringLiteral("Dados para emissão da carteira de doação"), this);
    auto *gc = new QGridLayout(carteira);
    QLineEdit *legenda = criaCampo(1, QStringLiteral("LEGENDA_CARTEIRA"));
    QLineEdit *posicao = criaCampo(2, QStringLiteral("POSICAO_CARTEIRA"), RegraTexto::Nenhuma, true);
    posicao->setToolTip(dicaPosicao);
    gc->addWidget(new QLabel(QStringLiteral("Legenda"), carteira), 0, 0);
    gc->addWidget(legenda, 1, 0);
    gc->addWidget(new QLabel(QStringLiteral("Posição"), carteira), 0, 1);
    gc->addWidget(posicao, 1, 1);
    gc->addWidget(chkCampo[1], 2, 0, 1, 2);
    gc->addWidget(chkCampo[2], 3, 0, 1, 2);
    // The caption speaks of the card only; what the mark does to the
    // donation is said beside it.
    const QString dicaBloqueia = QStringLiteral(
        "Marcado, um resultado reagente ou inconclusivo deste exame também rejeita a doação: nenhum componente "
        "dela é liberado, transfundido, cedido ou contado no estoque.");
    chkCampo[2]->setToolTip(dicaBloqueia);
    lblBloqueia = new QLabel(dicaBloqueia, carteira);
    lblBloqueia->setObjectName(QStringLiteral("lblBloqueia"));
    lblBloqueia->setWordWrap(true);
    gc->addWidget(lblBloqueia, 4, 0, 1, 2);
    lblExigidoDesde = new QLabel(carteira);
    lblExigidoDesde->setObjectName(QStringLiteral("lblExigidoDesde"));
    lblExigidoDesde->setWordWrap(true);
    gc->addWidget(lblExigidoDesde, 5, 0, 1, 2);
    // Only the marked exam prints the hematocrit: an exam without a default
    // prints its own result.
    chkCampo[3]->setToolTip(QStringLiteral("Sem esta marca, a carteira mostra o resultado do exame, nunca o "
                                           "hematócrito, tenha ele resultado padrão ou não."));
    gc->addWidget(chkCampo[3], 6, 0, 1, 2);
    grade()->addWidget(carteira, 4, 0, 1, 3);

    auto *laudo = new QGroupBox(QStringLiteral("Dados para emissão do laudo"), this);
    auto *gl = new QGridLayout(laudo);
    QLineEdit *individual = criaCampo(5, QStringLiteral("LEGENDA_LAUDO"));
    QLineEdit *pagina = criaCampo(4, QStringLiteral("POSICAO_LAUDO"), RegraTexto::Nenhuma, true);
    pagina->setToolTip(dicaPosicao);
    QLineEdit *campoWord = criaCampo(6, QStringLiteral("CAMPO_LAUDO"));
    QLineEdit *geral = criaCampo(7, QStringLiteral("LEGENDA_LAUDO_GERAL"));
    gl->addWidget(new QLabel(QStringLiteral("Legenda individual"), laudo), 0, 0);
    gl->addWidget(individual, 1, 0);
    gl->addWidget(new QLabel(QStringLiteral("Página"), laudo), 0, 1);
    gl->addWidget(pagina, 1, 1);
    gl->addWidget(new QLabel(QStringLiteral("Campo no modelo do laudo"), laudo), 2, 0);
    gl->addWidget(campoWord, 3, 0);
    gl->addWidget(new QLabel(QStringLiteral("Legenda geral"), laudo), 2, 1);
    gl->addWidget(geral, 3, 1);
    lblLaudo = new QLabel(laudo);
    lblLaudo->setObjectName(QStringLiteral("lblLaudo"));
    lblLaudo->setWordWrap(true);
    gl->addWidget(lblLaudo, 4, 0, 1, 2);
    grade()->addWidget(laudo, 5, 0, 1, 3);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    liga(Text1, QStringLiteral("DATA_INATIVACAO"));
    poe(Text1, QStringLiteral("Data da inativação"), 3, 0);

    setFocoAposNovo(ordem);
    setFocoAposExcluir(txtCampo(0));
    // Runs after the boxes, checks and labels exist, since registroMostrado writes to the labels.
    carrega();
    // A change of a mark cut before its components were all judged again is
    // finished here, once the window shows.
    QTimer::singleShot(0, this, &frmExame::terminaPendentes);
}

void frmExame::novoRegistro()
{
    // A new exam starts with its flags clear.
    for (const char *campo : {"MULTIPLOS_RESULTADOS", "UNIAO_TIPO_AND", "BLOQUEIA_CARTEIRA", "HEMATOCRITO"})
        registro()->setValue(QString::fromLatin1(campo), 0);
}

// The notices follow the record and not the boxes: ticking the mark or emptying a legend changes
// nothing here until the exam is shown again.
void frmExame::registroMostrado()
{
    const RecordsetPtr rs = registro();
    const bool exige = rs && !rs->Eof() && rs->value(QStringLiteral("BLOQUEIA_CARTEIRA")).toInt() != 0
                       && rs->value(QStringLiteral("SITUACAO")).toString().trimmed() == QLatin1String("Ativo");
    // A null date means no starting point, which the label words as required in all donations.
    const QDate desde = exige ? rs->value(QStringLiteral("EXIGIDO_DESDE")).toDate() : QDate();
    lblExigidoDesde->setText(
        !exige ? QString()
        : desde.isValid()
            ? QStringLiteral("Exigido nas doações de %1 em diante: as anteriores estão dispensadas dele.")
                  .arg(desde.toString(QStringLiteral("dd/MM/yyyy")))
            : QStringLiteral("Exigido em todas as doações."));
    lblExigidoDesde->setVisible(exige);
    // What the donor's report leaves out, as stored.
    const bool foraDoLaudo = rs && !rs->Eof()
                             && (rs->value(QStringLiteral("LEGENDA_LAUDO")).toString().trimmed().isEmpty()
                                 || rs->value(QStringLiteral("CAMPO_LAUDO")).toString().trimmed().isEmpty());
    lblLaudo->setText(foraDoLaudo ? QStringLiteral("O laudo de exames do doador não lista este exame: falta a legenda "
                                                   "individual ou o campo no modelo do laudo.")
                                  : QString());
    lblLaudo->setVisible(foraDoLaudo);
}

// Decides in stages: the default must be acceptable, a new exam needs a date if marked, an
// unchanged mark passes, and a changed one is checked against the database. Only the last case
// sets mMarcaPedida, which makes the later steps write the mark apart from the row.
bool frmExame::ValidaDados()
{
    // -1 stands for no change of mark. The fields are cleared here because an earlier save,
    // refused or done, may have left values in them.
    mMarcaGravada = mMarcaPedida = -1;
    mExigidoDesde = QDate();
    mGravou = false;
    const QString nome = txtCampo(0)->text().trimmed();
    const bool marcado = chkCampo[2]->checkState() == Qt::Checked;
    // A default stands for a result nobody typed: on an exam that rejects,
    // it would reject every donation, or leave one not tested as clean.
    const QString padrao = dcbConclusao->currentText().trimmed();
    if (marcado && !aceitoComoPadrao(padrao)) {
        aviso(QStringLiteral("O resultado padrão do exame%1 é \"%2\": um exame marcado \"%3\" só pode ter \"NEG\" "
                             "ou \"NOR\" como resultado padrão (ou nenhum).")
                  .arg(nomeDoExame(nome), padrao, Marca),
              QMessageBox::Critical);
        return false;
    }
    // A new exam is active: marked, it applies from a date on.
    if (codigoAtual() < 0)
        return !marcado || perguntaExigencia(nome, &mExigidoDesde);
    // A mark not changed here is left as it is stored, whatever another
    // workstation made of it since the exam was loaded.
    const RecordsetPtr lido = registro();
    if (!lido || lido->Eof() || (lido->value(QStringLiteral("BLOQUEIA_CARTEIRA")).toInt() != 0) == marcado)
        return true;
    // The mark as stored now: it is what the change undoes.
    DbConnection *db = conexao();
    const RecordsetPtr gravado =
        db ? db->openRecordset(QStringLiteral("SELECT COALESCE(BLOQUEIA_CARTEIRA, 0), SITUACAO FROM EXAME "
                                              "WHERE CODIGO=?"),
                               {codigoAtual()})
           : RecordsetPtr();
    if (!gravado || gravado->Eof())
        return true;
    gravado->MoveFirst();
    // Brought to 0 or 1 to compare with the box. A stored 0 with the box ticked gives
    // mMarcaGravada 0 and mMarcaPedida 1; a 1 found where 1 is wanted means another workstation
    // has made the change already, and no separate write is needed.
    const int antes = gravado->value(0).toInt() != 0 ? 1 : 0;
    if (antes == (marcado ? 1 : 0))
        return true;
    const bool ativo = gravado->value(1).toString().trimmed() == QLatin1String("Ativo");
    if (antes && ativo && !confirmaDesmarcar(nome)) {
        // Not confirmed: the mark shows as it stays.
        chkCampo[2]->setChecked(true);
        return false;
    }
    if (!antes && ativo && !perguntaExigencia(nome, &mExigidoDesde))
        return false;
    mMarcaGravada = antes;
    mMarcaPedida = marcado ? 1 : 0;
    return true;
}

// Counts, then asks, with No as the default button. A failed count does not stop the question, it
// just changes the sentence about the stock.
bool frmExame::confirmaDesmarcar(const QString &nome)
{
    // Counted on a connection of its own too: on a site with years of
    // results the count takes seconds.
    int retidos = -1;
    // mRetidos may be unset; retidos then stays at -1, as after a failed count, while 0, 1 and
    // more have wordings of their own.
    if (mRetidos) {
        // Copied for the worker thread, so that it touches no member of the window; retidos can go
        // by reference because emEspera returns after the thread has ended.
        const Retidos conta = mRetidos;
        const int exame = codigoAtual();
        QString erro;
        emEspera(QStringLiteral("Contando os componentes em estoque que a marca retém. Aguarde…"),
                 [&retidos, conta, exame](DbConnection &db, QString *) {
                     retidos = conta(db, exame);
                     return retidos >= 0;
                 },
                 &erro);
    }
    QString estoque;
    if (retidos < 0)
        estoque = QStringLiteral("Não foi possível contar os componentes em estoque que ficam disponíveis por isso.");
    else if (retidos == 0)
        estoque = QStringLiteral("Nenhum componente em estoque fica disponível por isso agora.");
    else if (retidos == 1)
        estoque = QStringLiteral("1 componente em estoque fica disponível por isso.");
    else
        estoque = QStringLiteral("%1 componentes em estoque ficam disponíveis por isso.").arg(retidos);
    const QString texto =
        QStringLiteral("Desmarcar \"%1\" no exame%2?\n\nUm resultado reagente ou inconclusivo dele deixa de "
                       "rejeitar a doação.\n%3\n\nA gravação julga de novo os componentes de todas as doações com "
                       "resultado deste exame e pode demorar.")
            .arg(Marca, nomeDoExame(nome), estoque);
    return aviso(texto, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// Returns true with *desde set to today or an earlier date; on Cancel *desde is left alone and
// ValidaDados stops the save.
bool frmExame::perguntaExigencia(const QString &nome, QDate *desde)
{
    QDialog dlg(this);
    dlg.setObjectName(NomeExigencia);
    dlg.setWindowTitle(windowTitle());
    auto *texto = new QLabel(
        QStringLiteral("O exame%1 passa a rejeitar a doação de um resultado reagente ou inconclusivo, e a doação sem "
                       "o resultado dele digitado fica retida.\n\nDe que data de doação em diante ele é exigido? "
                       "As doações anteriores a ela ficam dispensadas dele.")
            .arg(nomeDoExame(nome)),
        &dlg);
    texto->setWordWrap(true);
    QLineEdit *data = CaixaMascarada::nova(&dlg, QStringLiteral("mskExigidoDesde"), CaixaMascarada::Data);
    data->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    auto *retidos = new QLabel(&dlg);
    retidos->setObjectName(QStringLiteral("lblRetidos"));
    retidos->setWordWrap(true);
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    botoes->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    botoes->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancelar"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    auto *g = new QGridLayout(&dlg);
    g->addWidget(texto, 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Exigido nas doações desde"), &dlg), 1, 0);
    g->addWidget(data, 1, 1);
    g->addWidget(retidos, 2, 0, 1, 2);
    g->addWidget(botoes, 3, 0, 1, 2);
    const int exame = codigoAtual();
    // A date still to come would spare every donation until then.
    const auto lida = [data] {
        // A text that is no date gives an invalid QDate, and a date after today is turned into one
        // too, so isValid alone decides for both.
        const QDate d = QDate::fromString(CaixaMascarada::valor(data), QStringLiteral("dd/MM/yyyy"));
        return d <= QDate::currentDate() ? d : QDate();
    };
    const auto conta = [&] {
        const QDate d = lida();
        botoes->button(QDialogButtonBox::Ok)->setEnabled(d.isValid());
        if (!d.isValid()) {
            // Read again without the limit of today, to tell a future date from a text that is no
            // date.
            const QDate digitada = QDate::fromString(CaixaMascarada::valor(data), QStringLiteral("dd/MM/yyyy"));
            retidos->setText(digitada.isValid()
                                 ? QStringLiteral("Um exame não é exigido desde uma data depois de hoje: digite hoje "
                                                  "ou uma data anterior.")
                                 : QStringLiteral("Digite uma data válida."));
            return;
        }
        DbConnection *db = conexao();
        // Counted on the window's own connection at each change of the text that leaves a usable
        // date; -1 when there is no way to count.
        const int n = mRetidosDesde && db ? mRetidosDesde(*db, exame, d) : -1;
        retidos->setText(n < 0    ? QStringLiteral("Não foi possível contar os componentes em estoque que ele reteria.")
                         : n == 0 ? QStringLiteral("Nenhum componente em estoque fica retido por ele agora.")
                         : n == 1 ? QStringLiteral("1 componente em estoque fica retido até que o resultado dele seja "
                                                   "digitado.")
                                  : QStringLiteral("%1 componentes em estoque ficam retidos até que o resultado dele "
                                                   "seja digitado.")
                                        .arg(n));
    };
    // The first count is asked for directly, because today's date was put in the box before
    // textChanged was connected.
    conta();
    connect(data, &QLineEdit::textChanged, &dlg, conta);
    connect(botoes, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted || !lida().isValid())
        return false;
    *desde = lida();
    return true;
}

// Offers to create a rejection cause for an exam just marked. It stays silent if the exam has no
// name, if the count fails, or if a Sorologia cause already holds the name: CONTAINING ignores
// case and finds hcv inside a longer description.
void frmExame::ofereceCausa(const QString &nome)
{
    DbConnection *db = conexao();
    bool ok = false;
    // The order counts: scalar sets ok, so !ok must be tested after it. Without that test a failed
    // query could pass for a missing cause.
    if (nome.isEmpty() || !db
        || db->scalar(QStringLiteral("SELECT COUNT(*) FROM CAUSA_REJEICAO WHERE GRUPO='Sorologia' AND "
                                     "DESCRICAO CONTAINING ?"),
                      {nome}, &ok)
                   .toInt()
               > 0
        || !ok)
        return;
    // As db/create makes the panel's: the site sets its state-system code.
    const QString causa = QStringLiteral("Sorologia reagente/inconclusiva: ") + nome;
    if (aviso(QStringLiteral("Nenhuma causa de rejeição da sorologia nomeia o exame %1: sem uma, um resultado "
                             "reagente ou inconclusivo dele não pode ser gravado.\n\nCriar a causa \"%2\" "
                             "(definitiva, grupo Sorologia)? O código SHT dela é ajustado em Parâmetros > Doação > "
                             "Causa de Rejeição.")
                  .arg(nome, causa),
              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    // The new description contains the exam's name, so the count above finds it next time and the
    // question is not put again.
    if (!db->Execute(QStringLiteral("INSERT INTO CAUSA_REJEICAO (DESCRICAO, CODIGO_SHT, TEMPO, GRUPO, "
                                    "INDIVIDUALIZA_RELATORIO) VALUES (?, '', 'Definitivo', 'Sorologia', 1)"),
                     {causa}))
        aviso(QStringLiteral("A causa não foi criada:\n") + db->lastError(), QMessageBox::Warning);
}

// The two cases exclude each other: a pending change puts the stored mark back in the row and
// leaves the date to gravaMarca, while a new marked exam has no pending change and takes mark and
// date along in its own row.
void frmExame::aoGravar()
{
    // The mark is written by itself after the rest (gravaMarca): the row
    // keeps it as stored, and the date goes with it.
    if (mMarcaPedida >= 0)
        registro()->setValue(QStringLiteral("BLOQUEIA_CARTEIRA"), mMarcaGravada);
    else if (mExigidoDesde.isValid())
        registro()->setValue(QStringLiteral("EXIGIDO_DESDE"), mExigidoDesde);
}

// Writes no rows: being called tells Salvar that the save got past the checks, as mGravou was
// cleared in ValidaDados.
bool frmExame::gravaOutrasLinhas(DbConnection &, QString *)
{
    mGravou = true;
    return true;
}

// Saves the row through the base window, then writes a pending mark, then offers the cause. The
// mark comes second because it has a transaction of its own on another connection.
void frmExame::Salvar()
{
    // A new exam is shown empty once saved.
    const QString nome = txtCampo(0)->text().trimmed();
    RegisterWindow::Salvar();
    if (!mGravou)
        return;
    const bool marcou = mExigidoDesde.isValid();
    if (mMarcaPedida >= 0) {
        const int codigo = codigoAtual();
        QString erro;
        const bool gravou = gravaMarca(&erro);
        if (!gravou)
            aviso(QStringLiteral("O exame foi gravado, mas a marca \"%1\" ficou como estava:\n%2").arg(Marca, erro),
                  QMessageBox::Warning);
        mMarcaPedida = -1;
        // Reloaded whether or not the mark was written: the row was saved with the old mark, and
        // the window must show what the database holds now.
        CarregaDados(codigo);
        if (!gravou)
            return;
    }
    if (marcou)
        ofereceCausa(nome);
}

// Writes the mark in a short transaction of its own and, once that is committed, has the pending
// components judged. The values are copied first, because the work runs on another thread.
bool frmExame::gravaMarca(QString *erro)
{
    const int codigo = codigoAtual();
    const int marca = mMarcaPedida;
    const int antes = mMarcaGravada;
    const QVariant desde = mExigidoDesde.isValid() ? QVariant(mExigidoDesde) : QVariant();
    return emEspera(QStringLiteral("Gravando a marca \"%1\" no exame%2: os componentes das doações com resultado "
                                   "dele são julgados de novo. Aguarde…")
                        .arg(Marca, nomeDoExame(txtCampo(0)->text().trimmed())),
                    [codigo, marca, antes, desde](DbConnection &db, QString *falha) {
                        // The mark alone (with the date it applies from),
                        // with the record of its components still to judge
                        // (ESTOQUE_EXAME_PENDENTE), then those; only over
                        // the mark the change undoes.
                        int linhas = 0;
                        // ZELBO_MARCA_EM_LOTES is set for this transaction alone, so it must go in
                        // the same one as the UPDATE and before it. The && chain stops at the
                        // first step that fails. When unmarking, desde is null and COALESCE keeps
                        // the stored date.
                        const bool ok =
                            db.BeginTrans()
                            && db.Execute(QStringLiteral("EXECUTE BLOCK AS BEGIN "
                                                         "RDB$SET_CONTEXT('USER_TRANSACTION', 'ZELBO_MARCA_EM_LOTES', "
                                                         "'1'); END"))
                            && db.Execute(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA = ?, "
                                                         "EXIGIDO_DESDE = COALESCE(?, EXIGIDO_DESDE) "
                                                         "WHERE CODIGO = ? AND COALESCE(BLOQUEIA_CARTEIRA, 0) = ?"),
                                          {marca, desde, codigo, antes}, &linhas);
                        // linhas is 0 when the WHERE no longer finds the old mark, because it was
                        // changed after ValidaDados read it. That gives the guard's refusal; other
                        // failures give the database's error, read before the rollback can replace
                        // it.
                        if (!ok || linhas != 1 || !db.CommitTrans()) {
                            *falha = ok && linhas != 1
                                         ? GuardaDoLido::recusa({Marca})
                                         : db.lastError();
                            if (db.inTransaction())
                                db.RollbackTrans();
                            return false;
                        }
                        // From here the mark stands, whatever happens to the batches: what they
                        // leave undone stays in ESTOQUE_EXAME_PENDENTE for terminaPendentes.
                        return reavaliaPendentes(db, falha);
                    },
                    erro);
}

void frmExame::terminaPendentes()
{
    DbConnection *db = conexao();
    bool ok = false;
    // A failed count is passed over in silence, as is an empty table; the next opening of the
    // window looks again.
    if (!db || db->scalar(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_EXAME_PENDENTE"), {}, &ok).toInt() == 0 || !ok)
        return;
    QString erro;
    if (!emEspera(QStringLiteral("Uma mudança da marca \"%1\" foi interrompida: os componentes das doações com "
                                 "resultado do exame são julgados de novo. Aguarde…")
                      .arg(Marca),
                  reavaliaPendentes, &erro))
        aviso(QStringLiteral("Os componentes de uma mudança da marca \"%1\" ainda não foram todos julgados de novo "
                             "(o estoque os conta um a um até lá):\n%2")
                  .arg(Marca, erro),
              QMessageBox::Warning);
}

// Works through the pending changes with one transaction per batch, so that locks are brief and a
// finished batch stays finished. Returns true when no exam is left, and false with *erro set when
// a failure is not one to repeat. It uses nothing of the window but Lote, as it runs on emEspera's
// thread.
bool frmExame::reavaliaPendentes(DbConnection &db, QString *erro)
{
    for (;;) {
        bool ok = false;
        // Asked anew in each round: an exam stays at the head until its record is gone from the
        // table, then the next code follows.
        const QVariant exame =
            db.scalar(QStringLiteral("SELECT FIRST 1 EXAME FROM ESTOQUE_EXAME_PENDENTE ORDER BY EXAME"), {}, &ok);
        if (!ok) {
            *erro = db.lastError();
            return false;
        }
        if (exame.isNull())
            return true;
        if (!db.BeginTrans()) {
            *erro = db.lastError();
            return false;
        }
        if (db.Execute(QStringLiteral("EXECUTE PROCEDURE ESTOQUE_EXAME_REAVALIA(?, ?)"), {exame, Lote})
            && db.CommitTrans())
            continue;
        // Taken before the rollback, which may overwrite the last error. A failed commit arrives
        // here just like a failed procedure.
        const QString falha = db.lastError();
        if (db.inTransaction())
            db.RollbackTrans();
        // Lost to a workstation that held one of the components, or to
        // another finishing the same change: the same few again.
        if (ConflitoGravacao::perda(falha) != ConflitoGravacao::Perda::Alterado) {
            *erro = falha;
            return false;
        }
    }
}

// Runs trabalho on a thread with its own connection and returns its result when the thread has
// ended. If the window has no connection, it returns false and leaves *erro as it was.
bool frmExame::emEspera(const QString &texto, const Trabalho &trabalho, QString *erro)
{
    DbConnection *db = conexao();
    if (!db)
        return false;
    const DbConnectParams params = db->params();
    // The worker writes only to what it shares with this function, which
    // waits for it.
    struct Fim
    {
        // Atomic because the waiting loop reads it while the thread runs; ok and erro are plain,
        // being read after the final wait has returned.
        std::atomic<bool> acabou{false};
        bool ok = false;
        QString erro;
    };
    Fim fim;
    QEventLoop laco;
    const std::unique_ptr<QThread> fio(QThread::create([&fim, &laco, &trabalho, params] {
        DbConnection conexao;
        if (!conexao.open(params))
            fim.erro = conexao.lastError();
        else
            fim.ok = trabalho(conexao, &fim.erro);
        // Set before quit is posted: a quit that comes while the loop is not running has no
        // effect, and then acabou is what ends the wait. Queued, because laco belongs to the
        // window's thread.
        fim.acabou = true;
        QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    fio->start();
    // A quick change is waited for as any save: no box flickers.
    if (!fio->wait(AtrasoMs)) {
        // A range of 0 to 0 shows a busy bar, and the empty button text leaves out Cancel: the
        // work cannot be called off from here.
        QProgressDialog espera(texto, QString(), 0, 0, this);
        espera.setObjectName(NomeEspera);
        espera.setWindowTitle(windowTitle());
        espera.setWindowModality(Qt::ApplicationModal);
        espera.setAutoClose(false);
        espera.setAutoReset(false);
        espera.setMinimumDuration(0);
        espera.show();
        // The flag, not the return of exec, decides: if the loop ends before the thread reports
        // its end, it is entered again.
        while (!fim.acabou)
            laco.exec();
    }
    // Needed on both paths: the thread must be through with fim, laco and trabalho before they go
    // out of scope.
    fio->wait();
    if (!fim.ok && erro)
        *erro = fim.erro;
    return fim.ok;
}

// Heads the two text columns of the printed listing; the definition's query gives their values,
// the composed description and the default result.
void frmExame::preparaRelatorio(Report &relatorio, bool)
{
    relatorio.setTextObject(QStringLiteral("Coluna1"), QStringLiteral("Descrição"));
    relatorio.setTextObject(QStringLiteral("Coluna2"), QStringLiteral("Res. Padrão"));
}
