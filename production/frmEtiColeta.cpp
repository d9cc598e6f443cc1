/*
 * Registers ranges of label numbers, one row of ETIQUETA per request, on top of RegisterWindow.
 * The user types a request number; cmdFaixaSUS_Click() asks SHTWeb for its range, fills the two
 * read-only number fields and calls Salvar(). ValidaDados() checks the fields, gravaOutrasLinhas()
 * looks for an overlapping range under a lock, and erroDeGravacao() words the database errors. A
 * codigoAtual() below zero means the range is not recorded yet, which makes several of these
 * checks stricter. The outcome of the transaction comes back to Salvar() through mGravou.
 */
#include "production/frmEtiColeta.h"
#include "controls/ExigeDireito.h"
#include "session/ConflitoGravacao.h"

#include "production/EtiquetaNumero.h"

#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/report/Report.h"
#include "session/RunState.h"
#include "sht/SHTWeb.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

const QString frmEtiColeta::Chave = QStringLiteral("mnuFerEtiColeta");

namespace {

// ValidaDados() reads the date field with this pattern, so the field has to show 5 March 2024 as
// 05/03/2024.
const QString Formato = QStringLiteral("dd/MM/yyyy");

// A free function because the constructor passes its result to the base class, before any member
// of this window exists. In the listing, COALESCE is needed because joining text to a null gives
// null, which would blank the whole range column for a row without an employee.
RegisterWindow::Definicao definicao()
{
    RegisterWindow::Definicao d;
    d.legenda = QStringLiteral("Solicitação de Etiquetas");
    d.plural = QStringLiteral("Solicitações de Etiquetas");
    d.tabela = QStringLiteral("ETIQUETA");
    d.marca = QStringLiteral("ETIQUETA");
    d.colunas = QStringLiteral("SELECT * FROM ETIQUETA ");
    d.carregaPorCodigo = true;
    d.erroInteiro = true;
    // A new range is checked against the stored ones before it is kept.
    d.transacao = true;
    d.pesquisa = QStringLiteral("SELECT CODIGO, SOLICITACAO AS \"Solicitação\", DATA AS \"Data\", NUMERO_INICIAL AS "
                                "\"Número inicial\", SITUACAO AS \"Situação\" FROM ETIQUETA ORDER BY DATA DESC");
    // A range whose employee is gone is still listed.
    d.listagem = QStringLiteral(
        "SELECT ETIQUETA.CODIGO, NUMERO_INICIAL || '-' || NUMERO_FINAL || ' - ' || ETIQUETA.SITUACAO || ' - ' || "
        "COALESCE(FUNCIONARIO.NOME, '') AS FAIXA_RESPONSAVEL, SOLICITACAO || ' - ' || EXTRACT(DAY FROM DATA) || '/' "
        "|| EXTRACT(MONTH FROM DATA) || '/' || EXTRACT(YEAR FROM DATA) AS SOLICITACAO FROM ETIQUETA LEFT JOIN "
        "FUNCIONARIO ON FUNCIONARIO.CODIGO=ETIQUETA.FUNCIONARIO ORDER BY CODIGO DESC");
    return d;
}

// The empty test comes first because all_of is true for an empty text.
bool soDigitos(const QString &texto)
{
    return !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}

// A request is a number: "077" is request 77, stored and compared as "77"
// (the database stores it so too, whoever writes it). Other text is kept.
QString numeroDaSolicitacao(const QString &texto)
{
    // Trimming comes before the digit test, so " 077 " still counts as a number. An empty text
    // comes back empty.
    const QString t = texto.trimmed();
    if (!soDigitos(t))
        return t;
    // Counts the leading zeros: "077" gives 1 and leaves "77". "000" gives 3, its whole length,
    // and becomes "0" rather than an empty text.
    const qsizetype zeros = std::find_if(t.begin(), t.end(), [](QChar c) { return c != QLatin1Char('0'); }) - t.begin();
    return zeros == t.size() ? QStringLiteral("0") : t.mid(zeros);
}

} // namespace

frmEtiColeta::frmEtiColeta(QWidget *parent)
    : RegisterWindow(definicao(), parent),
      cmdFaixaSUS(new QPushButton(QStringLiteral("Solicitar Faixa de Número do SUS no Sistema SHT"), this)),
      lblSaldo(new QLabel(QStringLiteral("Saldo da solicitação: 0"), this)),
      lblSaldoTotal(new QLabel(QStringLiteral("Saldo em estoque total: 0"), this)),
      dcbFuncionario(new DataCombo(this)),
      datFuncionario(new SelectData(this))
{
    setObjectName(QStringLiteral("frmEtiColeta"));
    setChavePermissao(Chave);
    setEnterAvanca(true);
    cmdFaixaSUS->setObjectName(QStringLiteral("cmdFaixaSUS"));
    lblSaldo->setObjectName(QStringLiteral("lblSaldo"));
    lblSaldoTotal->setObjectName(QStringLiteral("lblSaldoTotal"));
    dcbFuncionario->setObjectName(QStringLiteral("dcbFuncionario"));
    datFuncionario->setObjectName(QStringLiteral("datFuncionario"));
    QFont destaque = lblSaldoTotal->font();
    destaque.setBold(true);
    destaque.setPointSize(destaque.pointSize() + 2);
    lblSaldoTotal->setFont(destaque);
    lblSaldoTotal->setStyleSheet(QStringLiteral("color: #800000; background: #ffffc0;"));

    // The first argument is the index by which txtCampo() finds the field again in the checks: 0
    // request, 1 date, 2 first number, 3 last number. Changing one means changing both places.
    QLineEdit *solicitacao = criaCampo(0, QStringLiteral("SOLICITACAO"), RegraTexto::Nenhuma, true);
    QLineEdit *data = criaCampo(1, QStringLiteral("DATA"));
    QLineEdit *inicial = criaCampo(2, QStringLiteral("NUMERO_INICIAL"), RegraTexto::Nenhuma, true);
    QLineEdit *final = criaCampo(3, QStringLiteral("NUMERO_FINAL"), RegraTexto::Nenhuma, true);
    QLineEdit *situacao = criaCampo(4, QStringLiteral("SITUACAO"));
    situacao->setAlignment(Qt::AlignCenter);
    // Read-only stops typing but not setText(), by which cmdFaixaSUS_Click() fills the range.
    for (QLineEdit *travada : {data, inicial, final, situacao})
        travada->setReadOnly(true);
    // The same ten characters that ValidaDados() demands. The limit also cuts text set by code.
    inicial->setMaxLength(10);
    final->setMaxLength(10);
    datFuncionario->setConexao(conexao());
    // The list shows NOME, while the value tied to the FUNCIONARIO column is CODIGO.
    dcbFuncionario->setRowSource(datFuncionario, QStringLiteral("FUNCIONARIO"));
    dcbFuncionario->setListField(QStringLiteral("NOME"));
    dcbFuncionario->setBoundColumn(QStringLiteral("CODIGO"));
    liga(dcbFuncionario, QStringLiteral("FUNCIONARIO"));

    poe(solicitacao, QStringLiteral("Solicitação"), 0, 0);
    poe(data, QStringLiteral("Data"), 0, 1);
    grade()->addWidget(cmdFaixaSUS, 1, 2, 1, 2);
    poe(inicial, QStringLiteral("Número Inicial"), 2, 0);
    poe(final, QStringLiteral("Número Final"), 2, 1);
    poe(situacao, QStringLiteral("Situação"), 2, 2);
    poe(dcbFuncionario, QStringLiteral("Funcionário Responsável"), 4, 0, 3);
    grade()->addWidget(lblSaldo, 6, 0, 1, 2);
    grade()->addWidget(lblSaldoTotal, 7, 0, 1, 3);
    setFocoAposNovo(solicitacao);
    setFocoAposExcluir(solicitacao);

    connect(cmdFaixaSUS, &QPushButton::clicked, this, &frmEtiColeta::cmdFaixaSUS_Click);
    // Comes last, so that whatever loading shows finds the fields, the employee list and the
    // balance labels already built.
    carrega();
}

void frmEtiColeta::novoRegistro()
{
    registro()->setValue(QStringLiteral("DATA"), QDate::currentDate());
    registro()->setValue(QStringLiteral("FUNCIONARIO"), gFuncionario);
    registro()->setValue(QStringLiteral("SITUACAO"), QStringLiteral("Ativo"));
}

void frmEtiColeta::registroMostrado()
{
    // A saved range cannot be requested again.
    cmdFaixaSUS->setEnabled(codigoAtual() < 0);
    AtualizaSaldos();
}

// Shows the balance of the current range and that of the whole stock. Without a connection, or
// when the read fails, a fresh Saldos replaces whatever the read may have left half filled.
void frmEtiColeta::AtualizaSaldos()
{
    EtiquetaNumero::Saldos s;
    DbConnection *db = conexao();
    if (!db || !EtiquetaNumero::LeSaldos(*db, codigoAtual(), &s))
        s = EtiquetaNumero::Saldos{};
    lblSaldo->setText(EtiquetaNumero::TextoSaldo(QStringLiteral("Saldo da solicitação: "), s.faixa));
    lblSaldoTotal->setText(EtiquetaNumero::TextoSaldo(QStringLiteral("Saldo Total em Estoque: "), s.total));
}

// Stops at the first problem, shows its message and returns false. It also rewrites the request
// field without leading zeros, so the form compared elsewhere is the one saved.
bool frmEtiColeta::ValidaDados()
{
    auto falha = [this](const QString &texto) {
        aviso(texto, QMessageBox::Critical);
        return false;
    };
    if (txtCampo(0)->text().trimmed().isEmpty())
        return falha(QStringLiteral("Solicitação não pode ser vazia!"));
    txtCampo(0)->setText(numeroDaSolicitacao(txtCampo(0)->text()));
    // A date that is not in the calendar, such as 31/02/2024, gives an invalid QDate and stops
    // here.
    const QDate data = QDate::fromString(txtCampo(1)->text().trimmed(), Formato);
    if (!data.isValid())
        return falha(QStringLiteral("Data não existe!"));
    if (data > QDate::currentDate())
        return falha(QStringLiteral("Data inválida!"));
    // The year test is for a range being recorded: an old range may still be
    // edited in a later year.
    const bool nova = codigoAtual() < 0;
    // Ten digits, and for a new range the first four must be the current year. In 2025, 2025000001
    // passes either way, while 2024000001 passes only for a range already recorded.
    auto numeroCerto = [nova](const QString &n) {
        return n.size() == 10 && soDigitos(n) && (!nova || n.left(4).toInt() == QDate::currentDate().year());
    };
    const QString inicial = txtCampo(2)->text().trimmed();
    const QString final = txtCampo(3)->text().trimmed();
    // Nobody types a range: it comes only from the state system.
    if (nova && inicial.isEmpty() && final.isEmpty())
        return falha(QStringLiteral("Nenhuma faixa foi concedida a esta solicitação!\nPressione \"Solicitar Faixa "
                                    "de Número do SUS no Sistema SHT\" para obter do sistema SHT a faixa que ele "
                                    "concedeu à solicitação."));
    // A new range with just one end filled gets past the test above and is refused here or at the
    // next check, since an empty text is not ten digits long.
    if (!numeroCerto(inicial))
        return falha(QStringLiteral("O valor do Número Inicial está incorreto!"));
    if (!numeroCerto(final))
        return falha(QStringLiteral("O valor do Número Final está incorreto!"));
    // Equal ends are refused too, so a range holds at least two numbers. Ten digits can exceed a
    // 32-bit integer, hence toLongLong().
    if (inicial.toLongLong() >= final.toLongLong())
        return falha(QStringLiteral("Os valores não constituem uma faixa!"));
    return true;
}

bool frmEtiColeta::gravaOutrasLinhas(DbConnection &db, QString *erro)
{
    if (codigoAtual() < 0) {
        // New ranges are saved one at a time: the one row of
        // ETIQUETA_GRAVACAO is held to the commit, so a range another
        // workstation stored meanwhile is either seen here or makes this
        // save lose the lock.
        RecordsetPtr vez = db.openRecordset(QStringLiteral("SELECT CODIGO FROM ETIQUETA_GRAVACAO WITH LOCK"));
        // No recordset means the lock was not obtained or the read failed. The database text goes
        // to the caller, and erroDeGravacao() can tell a lost lock from other errors.
        if (!vez) {
            *erro = db.lastError();
            return false;
        }
        const QVariant codigo = registro()->value(QStringLiteral("CODIGO"));
        // Two ranges overlap when each starts no later than the other ends. Against a stored
        // 2025000100 to 2025000199, a new 2025000150 to 2025000249 is found, while one starting at
        // 2025000200 is not; a single shared number is enough. CODIGO<>? keeps the record from
        // colliding with itself.
        RecordsetPtr outra = db.openRecordset(
            QStringLiteral("SELECT FIRST 1 SOLICITACAO FROM ETIQUETA WHERE CODIGO<>? AND NUMERO_INICIAL<=? AND "
                           "NUMERO_FINAL>=? ORDER BY CODIGO"),
            {codigo, registro()->value(QStringLiteral("NUMERO_FINAL")),
             registro()->value(QStringLiteral("NUMERO_INICIAL"))});
        if (!outra) {
            *erro = db.lastError();
            return false;
        }
        if (!outra->Eof()) {
            outra->MoveFirst();
            *erro = QStringLiteral("Esta faixa coincide com a faixa registrada da solicitação %1!\nEsta faixa não "
                                   "foi gravada.")
                        .arg(outra->value(0).toString().trimmed());
            return false;
        }
    }
    // Registered for new and edited ranges alike, once the checks have passed. Only the end of the
    // transaction tells whether the rows were kept, so mGravou is set there and not here.
    db.onTransactionEnd([this](bool gravou) { mGravou = gravou; });
    return true;
}

// Recognises the duplicate request by the constraint name inside the error text, so renaming that
// constraint in the database would lose the message. Errors that are neither this nor a lost
// concurrent save are returned unchanged.
QString frmEtiColeta::erroDeGravacao(const QString &erro) const
{
    // A request has one range. A new range's request was found free before
    // the state system was asked, so another workstation recorded it since;
    // a saved range was given the request of another.
    if (erro.contains(QLatin1String("UQ_ETIQUETA_SOLICITACAO"), Qt::CaseInsensitive))
        return codigoAtual() < 0 ? QStringLiteral("Esta solicitação já possui faixa registrada!\nOutra estação de "
                                                  "trabalho a gravou ao mesmo tempo, e esta faixa não foi gravada.")
                                 : QStringLiteral("Esta solicitação já possui faixa registrada!\nA alteração não "
                                                  "foi gravada.");
    if (ConflitoGravacao::perda(erro) == ConflitoGravacao::Perda::Nenhuma)
        return erro;
    return QStringLiteral("Outra estação de trabalho gravou uma faixa ao mesmo tempo, e esta não foi gravada.\n"
                          "Confira as faixas registradas antes de gravar novamente.");
}

void frmEtiColeta::Salvar()
{
    // Cleared first because it may still be true from an earlier save. A save that stops before
    // gravaOutrasLinhas() finishes never registers the callback, and so shows no success message.
    mGravou = false;
    RegisterWindow::Salvar();
    if (!mGravou)
        return;
    AtualizaSaldos();
    aviso(QStringLiteral("Solicitação incluída com sucesso!\nSaldo do estoque atualizado!"));
}

void frmEtiColeta::preparaRelatorio(Report &relatorio, bool)
{
    relatorio.setTextObject(QStringLiteral("Coluna1"), QStringLiteral("Faixa da solicitação"));
    relatorio.setTextObject(QStringLiteral("Coluna2"), QStringLiteral("Nº da solicitação"));
}

// Runs the cheap local checks first, the right to include, the number and the duplicate, and asks
// the state system only when all pass.
void frmEtiColeta::cmdFaixaSUS_Click()
{
    if (!exigeDireito(*this, QStringLiteral("I")))
        return;
    // The duplicate query below compares this form, so typing "077" finds a stored "77". Zero is
    // refused, as is a number too long for 64 bits, which toLongLong() turns into 0.
    const QString pedido = numeroDaSolicitacao(txtCampo(0)->text());
    if (!soDigitos(pedido) || pedido.toLongLong() <= 0) {
        aviso(QStringLiteral("Número da Solicitação Autorizada é inválido!\nObtenha um número de solicitação válido "
                             "no sistema SHT!"));
        return;
    }
    // A request already recorded would give the same range twice.
    if (DbConnection *db = conexao();
        db && db->scalar(QStringLiteral("SELECT COUNT(*) FROM ETIQUETA WHERE SOLICITACAO=?"), {pedido}).toInt() > 0) {
        aviso(QStringLiteral("Esta solicitação já possui faixa registrada!"));
        return;
    }
    txtCampo(0)->setText(pedido);
    SHTWeb sht;
    sht.setModulo(QStringLiteral("faixa"));
    sht.setAvisar(SHTWeb::mostrarEm(this));
    // On failure the range fields stay as they were and nothing is saved.
    if (!sht.getNumeroSUS(pedido))
        return;
    txtCampo(2)->setText(sht.SUSInicial());
    txtCampo(3)->setText(sht.SUSFinal());
    // The range is saved at once, without another click, and still goes through the checks of a
    // normal save.
    Salvar();
}
