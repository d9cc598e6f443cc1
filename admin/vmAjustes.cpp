/*
 * Looks up and merges duplicate donors, doctors and recipients, changes a donation's phase and
 * purges old donor photos. Look-ups go through myDS, whose answers come back to
 * myDS_ExecuteComplete under the Id they were sent with, while changes run directly on connections
 * from mDados. Photo requests switch myDS to the photo database, so each request sets the mode
 * before it is sent. Registrations, numbers and list choices are copied into mModel, checked by
 * ValidaDados and then read from there. mAtualizacao is a gate that stops a new name search from
 * being sent while it is closed.
 */
#include "admin/vmAjustes.h"

#include "admin/FonteRecordset.h"
#include "admin/Seguranca.h"
#include "admin/viewAjustes.h"
#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/RegistroDoador.h"
#include "controls/clsDataSource.h"
#include "donation/frmDoador.h"
#include "platform/db/TransacaoSemEspera.h"
#include "session/Conexao.h"
#include "session/FrameServices.h"
#include "session/IniKeys.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString kTitulo = QStringLiteral("Ajustes do Sistema");
const QString kValidacao = QStringLiteral("Validação dos dados");
// The permission key of this tool. Refresh uses it to enable buttons and temDireito to check an
// operation, so both must ask for the same key.
const QString kModulo = QStringLiteral("mnuFerAjuSistema");
const QString kAviso = QStringLiteral("Após a união NÃO SERÁ POSSÍVEL REVERTER O PROCESSO");
const QString kCrLf = QStringLiteral("\r\n");

void informa(const QString &titulo, const QString &texto)
{
    Mensagens::show(nullptr, QMessageBox::Information, titulo, texto);
}

// A null gives an empty text; a typed null number converted directly could show up as "0".
QString texto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

/** One record as the merge's preview names it, with what tells two people
 *  apart where the table keeps it. */
struct Descricao
{
    // When false, only texto is filled, with a "not found" wording that the merge shows to the
    // user.
    bool existe = false;
    QString texto;
    QString nascimento; ///< dd/mm/yyyy; empty when unknown
    QString tipo;       ///< the blood group; empty when unknown or not typed
};

// Reads one record and words it for the confirmation. Columns are read by position, so the SELECT
// lists and the indexes below must change together. A table other than DOADOR or MEDICO is read as
// RECEPTOR. A doctor with CRM 1234 in state SP reads "Código 7 - NOME - CRM: 1234/SP"; without a
// CRM that part is left out.
Descricao descricao(DbConnection &db, const QString &tabela, qint64 codigo)
{
    QString sql;
    if (tabela == QLatin1String("DOADOR"))
        sql = QStringLiteral("SELECT CODIGO, NOME, CODIGO_NR, CODIGO_ANO, NASCIMENTO FROM DOADOR WHERE CODIGO=?");
    else if (tabela == QLatin1String("MEDICO"))
        sql = QStringLiteral("SELECT MEDICO.CODIGO, MEDICO.NOME, MEDICO.CRM, ESTADO.SIGLA FROM MEDICO "
                             "LEFT JOIN ESTADO ON ESTADO.CODIGO=MEDICO.CRM_ESTADO WHERE MEDICO.CODIGO=?");
    else
        sql = QStringLiteral("SELECT RECEPTOR.CODIGO, RECEPTOR.NOME, RECEPTOR.NASCIMENTO, RECEPTOR.NOME_MAE, "
                             "CASE WHEN TIPO_SANGUINEO.GRUPO LIKE 'NR%' THEN NULL "
                             "ELSE TIPO_SANGUINEO.GRUPO || ' ' || TIPO_SANGUINEO.FATOR_RH END "
                             "FROM RECEPTOR LEFT JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=RECEPTOR.TIPO_SANGUINEO "
                             "WHERE RECEPTOR.CODIGO=?");
    const RecordsetPtr rs = db.openRecordset(sql, {codigo});
    Descricao d;
    // A query that failed and one without rows both count as not found, which stops the merge.
    d.existe = rs && rs->RecordCount() > 0;
    if (!d.existe) {
        d.texto = QStringLiteral("Código %1 (não encontrado)").arg(codigo);
        return d;
    }
    rs->MoveFirst();
    const auto informado = [](const QString &v) { return v.isEmpty() ? QStringLiteral("não informado") : v; };
    d.texto = QStringLiteral("Código %1 - %2").arg(codigo).arg(texto(rs->value(1)));
    if (tabela == QLatin1String("DOADOR")) {
        if (!rs->value(2).isNull())
            d.texto += QStringLiteral(" - Registro: ") + RegistroDoador::texto(rs->value(2), rs->value(3));
        d.nascimento = TextoData(rs->value(4));
        d.texto += QStringLiteral(" - Nascimento: ") + informado(d.nascimento);
    } else if (tabela == QLatin1String("MEDICO")) {
        if (!rs->value(2).isNull())
            d.texto += QStringLiteral(" - CRM: ") + texto(rs->value(2))
                       + (rs->value(3).isNull() ? QString() : QLatin1Char('/') + texto(rs->value(3)));
    } else {
        d.nascimento = TextoData(rs->value(2));
        // Squeezes repeated blanks, so "A   +" and "A +" compare as equal in diferencas.
        d.tipo = texto(rs->value(4)).simplified();
        d.texto += QStringLiteral(" - Nascimento: ") + informado(d.nascimento) + QStringLiteral(" - Tipo sanguíneo: ")
                   + informado(d.tipo);
        if (!rs->value(3).isNull())
            d.texto += QStringLiteral(" - Mãe: ") + texto(rs->value(3));
    }
    return d;
}

/** What sets the two records apart, one line each ("Nascimento: a / b");
 *  a value known on one side only is no difference. */
QStringList diferencas(const Descricao &mantido, const Descricao &excluido)
{
    QStringList linhas;
    // For "A +" and "O +" this adds "Tipo sanguíneo: A + / O +"; for an empty value and "O +" it
    // adds nothing. Doctors carry neither value, so they yield no differences, and donors can
    // differ by birth date alone.
    const auto compara = [&](const QString &nome, const QString &a, const QString &b) {
        if (!a.isEmpty() && !b.isEmpty() && a != b)
            linhas << nome + QStringLiteral(": ") + a + QStringLiteral(" / ") + b;
    };
    compara(QStringLiteral("Tipo sanguíneo"), mantido.tipo, excluido.tipo);
    compara(QStringLiteral("Nascimento"), mantido.nascimento, excluido.nascimento);
    return linhas;
}

} // namespace

// What varies between the three merges: the table and the texts. executaUniao holds the common
// procedure, and takes the reference columns from passosDaUniao by the table's name.
struct vmAjustes::Uniao
{
    QString tabela;
    QString mensagemExclusao;
    QString pergunta;
    QString tituloPergunta;
    QString sucesso;
    QString tituloResultado;
};

// Prepares the data source with the session's configuration paths, when there is a session
// connection, and sends its answers to a single slot. The connection is made here, before any
// request can be sent.
vmAjustes::vmAjustes(QObject *parent)
    : QObject(parent)
    , myDS(std::make_unique<clsDataSource>())
{
    if (gConexao && gConexao->ParSist()) {
        myDS->config().ParSist().setPathConf(gConexao->parSist().PathConf());
        myDS->config().ParSist().setArqConf(gConexao->parSist().ArqConf());
    }
    myDS->setModo(gModo);
    connect(myDS.get(), &clsDataSource::ExecuteComplete, this, &vmAjustes::myDS_ExecuteComplete);
}

vmAjustes::~vmAjustes() = default;

// Lists the columns that point to a record of the table, each with the message for a failed
// update. The preview counts and the updates both work from this list. Another table that refers
// to donors, doctors or recipients has to be added here, or its rows would still point to the
// deleted code or block the deletion.
QList<PassoUniao> vmAjustes::passosDaUniao(const QString &tabela)
{
    if (tabela == QLatin1String("DOADOR"))
        return {{QStringLiteral("DOACAO"), QStringLiteral("DOADOR"),
                 QStringLiteral("Não foi possível atualizar os dados das DOAÇÕES!")}};
    if (tabela == QLatin1String("MEDICO"))
        return {{QStringLiteral("CONFIGURACAO"), QStringLiteral("MEDICO"),
                 QStringLiteral("Não foi possível atualizar os dados das CONFIGURAÇÕES!")},
                {QStringLiteral("SANGRIA"), QStringLiteral("MEDICO"),
                 QStringLiteral("Não foi possível atualizar os dados das SANGRIAS!")},
                {QStringLiteral("BOLSA_MOVIMENTO"), QStringLiteral("MEDICO"),
                 QStringLiteral("Não foi possível atualizar os dados das TRANSFUSÕES!")}};
    if (tabela == QLatin1String("RECEPTOR"))
        return {{QStringLiteral("DOACAO"), QStringLiteral("RECEPTOR"),
                 QStringLiteral("Não foi possível atualizar os dados das DOAÇÕES!")},
                {QStringLiteral("BOLSA_MOVIMENTO"), QStringLiteral("RECEPTOR"),
                 QStringLiteral("Não foi possível atualizar os dados das TRANSFUSÕES!")}};
    return {};
}

// A month counts as 30 days: 24 months go back 720 days, 12 go back 360 and 6 go back 180. Photos
// dated on the resulting day are included, since the queries compare with <=.
QDate vmAjustes::corteDasFotos(int meses, const QDate &hoje)
{
    return hoje.addDays(-30 * qint64(meses));
}

void vmAjustes::Initialization()
{
    Refresh();
}

// Puts the model's values into the boxes and sets the buttons by the user's rights. The period
// goes into the model even without a view.
void vmAjustes::Refresh()
{
    if (mView) {
        mView->cboPeriodoFoto->setCurrentIndex(0);
        mView->txtDoadorRegistro[0]->setText(texto(mModel.valor(QStringLiteral("RegistroMantido"))));
        mView->txtDoadorRegistro[1]->setText(texto(mModel.valor(QStringLiteral("RegistroExcluido"))));
        const qint64 numero = mModel.numero(QStringLiteral("DoacaoNumero"));
        mView->txtDoacaoNumero->setText(numero > 0 ? QString::number(numero) : QString());
        // The destructive buttons follow the user's rights; each operation
        // checks them again when it runs.
        const bool excluir = gPermissao && gPermissao->Verifica(kModulo, {QStringLiteral("E")});
        const bool alterar = gPermissao && gPermissao->Verifica(kModulo, {QStringLiteral("A")});
        const bool administrador = gUsuario == Seguranca::Administrador;
        mView->cmdDoadorUnir->setEnabled(excluir || administrador);
        mView->cmdManutencaoFotos[1]->setEnabled(excluir || administrador);
        for (QPushButton *b : mView->cmdUnir)
            b->setEnabled(excluir || administrador);
        // The right is kept as a property because this button also depends on the donation number;
        // DoacaoGet reads it when the number is acceptable.
        mView->cmdDoacaoAtualiza->setProperty("direito", alterar || administrador);
    }
    // Matches the first entry of the period combo, selected above, so model and screen agree
    // before the user touches the combo.
    mModel.poe(QStringLiteral("PeriodoFotos"), 24);
}

// Copies one box into the model, chosen by the model's field name; other names are ignored. A
// donation number that is not a whole number is stored as null, which numero() returns as -1 and
// ValidaDados refuses.
void vmAjustes::lerCampoDoView(const QString &campo)
{
    if (!mView)
        return;
    if (campo == QLatin1String("RegistroMantido"))
        mModel.poe(campo, mView->txtDoadorRegistro[0]->text().trimmed().left(10));
    else if (campo == QLatin1String("RegistroExcluido"))
        mModel.poe(campo, mView->txtDoadorRegistro[1]->text().trimmed().left(10));
    else if (campo == QLatin1String("DoacaoNumero")) {
        bool ok = false;
        const qint64 n = mView->txtDoacaoNumero->text().trimmed().toLongLong(&ok);
        mModel.poe(campo, ok ? QVariant(n) : QVariant());
    }
}

// Receives the answer to each myDS request and chooses the action by Id. Some Ids are also the
// names of model fields, so the strings must match those used by the senders. The cursor is put on
// the first row before any value is read.
void vmAjustes::myDS_ExecuteComplete(const QString &Id, float adStatus, const RecordsetPtr &pRecordset)
{
    if (adStatus != 1.0f || !pRecordset) {
        informa(kTitulo, QStringLiteral("Falha de acesso aos dados de ") + Id);
        return;
    }
    if (pRecordset->RecordCount() == 0)
        return;
    pRecordset->MoveFirst();
    const RecordsetPtr &rs = pRecordset;
    if (Id == QLatin1String("RegistroMantido") || Id == QLatin1String("RegistroExcluido")) {
        const int i = Id == QLatin1String("RegistroMantido") ? 0 : 1;
        // DoadorVerMais and DoadorUnir work with this code, not with the registration typed in the
        // box.
        mModel.poe(i == 0 ? QStringLiteral("CodigoMantido") : QStringLiteral("CodigoExcluido"),
                   rs->value(QStringLiteral("CODIGO")).toLongLong());
        if (mView) {
            mView->labDoadorNome[i]->setText(texto(rs->value(QStringLiteral("NOME"))));
            mView->LabDoadorMae[i]->setText(texto(rs->value(QStringLiteral("MAE"))));
            mView->labDoadorNascimento[i]->setText(TextoData(rs->value(QStringLiteral("NASCIMENTO"))));
        }
    } else if (Id == QLatin1String("PeriodoFotos")) {
        mostraFotos(rs);
    } else if (Id == QLatin1String("LimpezaFotos")) {
        limpaFotos(rs);
    } else if (Id == QLatin1String("AtualizaMedicos") || Id == QLatin1String("AtualizaBeneficiarios")) {
        const int i = Id == QLatin1String("AtualizaMedicos") ? 0 : 1;
        if (mView) {
            // Both lists offer the same rows, so each source gets its own clone of the answer.
            mView->fonteMantido[i]->setRecordset(rs->Clone());
            mView->fonteExcluido[i]->setRecordset(rs->Clone());
        }
        // Opens the gate that Atualiza closed when it sent the search, so the next key can search
        // again.
        mAtualizacao = true;
    } else if (Id == QLatin1String("DoacaoGet")) {
        if (mView) {
            mView->labDoacaoDoador->setText(texto(rs->value(QStringLiteral("NOME"))));
            mView->labDoacaoSituacao->setText(texto(rs->value(QStringLiteral("FASE"))));
        }
    }
}

// Splits a registration into number and year: "123.24" gives 123 and 24, and blanks around it are
// accepted. At most nine digits are taken for the number, so it fits an int. The outputs are not
// written when the form does not match.
bool vmAjustes::leRegistro(const QString &texto, int *nr, int *ano)
{
    static const QRegularExpression forma(QStringLiteral("^\\s*(\\d{1,9})\\.(\\d{1,4})\\s*$"));
    const QRegularExpressionMatch m = forma.match(texto);
    if (!m.hasMatch())
        return false;
    *nr = m.captured(1).toInt();
    *ano = m.captured(2).toInt();
    return *ano <= 32767;
}

// Checks the input of the named operation and tells the user what is missing. For the doctor and
// recipient merges it also stores the lists' choices in the model, so it has to run before those
// codes are read. An unknown name is refused with a message.
bool vmAjustes::ValidaDados(const QString &operacao)
{
    QString falha;
    if (operacao == QLatin1String("RegistroMantido") || operacao == QLatin1String("RegistroExcluido")) {
        const QString registro = texto(mModel.valor(operacao));
        // A text without a dot, such as an empty box or "123", is refused without a message,
        // because this check runs whenever the box loses the focus.
        if (!registro.contains(QLatin1Char('.')))
            return false;
        int nr = 0;
        int ano = 0;
        if (!leRegistro(registro, &nr, &ano))
            falha = QStringLiteral("Registro inválido! Informe o número e o ano do registro (NR.AA).");
    } else if (operacao == QLatin1String("Union")) {
        // Values up to 0 mean no record: -1 is what numero() gives for a missing value and what a
        // finished merge stores.
        if (mModel.numero(QStringLiteral("CodigoMantido")) <= 0)
            falha = QStringLiteral("Doador a ser MANTIDO não selecionado!");
        else if (mModel.numero(QStringLiteral("CodigoExcluido")) <= 0)
            falha = QStringLiteral("Doador a ser EXCLUÍDO não selecionado!");
    } else if (operacao == QStringLiteral("Médico") || operacao == QStringLiteral("Beneficiário")) {
        // Each tab merges only what its own lists chose.
        const int i = operacao == QStringLiteral("Médico") ? 0 : 1;
        // No list, no selection or a text that is not a number all become -1, which the checks
        // below refuse.
        const auto escolha = [](DataList *lista) -> QVariant {
            if (!lista)
                return -1;
            bool ok = false;
            const int codigo = lista->BoundText().toInt(&ok);
            return ok ? codigo : -1;
        };
        mModel.poe(QStringLiteral("CadastroMantido"), escolha(mView ? mView->dlsMantido[i] : nullptr));
        mModel.poe(QStringLiteral("CadastroExcluido"), escolha(mView ? mView->dlsExcluido[i] : nullptr));
        // The operation's name is also the start of the message, as in "Médico a ser MANTIDO não
        // selecionado!", so it must remain a readable word.
        if (mModel.numero(QStringLiteral("CadastroMantido")) <= 0)
            falha = operacao + QStringLiteral(" a ser MANTIDO não selecionado!");
        else if (mModel.numero(QStringLiteral("CadastroExcluido")) <= 0)
            falha = operacao + QStringLiteral(" a ser EXCLUÍDO não selecionado!");
    } else if (operacao == QLatin1String("DoacaoGet")) {
        if (mModel.numero(QStringLiteral("DoacaoNumero")) <= 0)
            falha = QStringLiteral("Número da doação inválido!");
    } else if (operacao == QLatin1String("DoacaoUpdate")) {
        if (mModel.numero(QStringLiteral("DoacaoNumero")) <= 0)
            falha = QStringLiteral("Número da doação inválido!");
        else if (mView && mView->cboDoacaoSituacao->currentText().trimmed().isEmpty())
            falha = QStringLiteral("Nova Situação não pode ser vazia!");
    } else {
        falha = QStringLiteral("Campo inexistente: ") + operacao;
    }
    if (falha.isEmpty())
        return true;
    informa(kValidacao, falha);
    return false;
}

// Looks up the donor of one registration box. The text goes from the box to the model, is checked,
// split into number and year and sent as a query; myDS_ExecuteComplete then fills the labels and
// the donor's code.
void vmAjustes::DoadorRegistro(int index)
{
    if (index < 0 || index > 1)
        return;
    const QString id = index == 0 ? QStringLiteral("RegistroMantido") : QStringLiteral("RegistroExcluido");
    lerCampoDoView(id);
    if (!ValidaDados(id)) {
        if (mView)
            mView->cmdVermais[index]->hide();
        return;
    }
    if (mView)
        mView->cmdVermais[index]->show();
    int nr = 0;
    int ano = 0;
    // The result needs no check, because ValidaDados has just accepted the same text.
    leRegistro(texto(mModel.valor(id)), &nr, &ano);
    myDS->setModo(gModo);
    // The first of several donors with one registration, always the same one.
    const QString sql = QStringLiteral(
        "SELECT CODIGO, NOME, MAE, NASCIMENTO FROM DOADOR WHERE CODIGO_NR=? AND CODIGO_ANO=? ORDER BY CODIGO");
    myDS->setParametros(sql, {nr, ano});
    myDS->Recordset(sql, id);
}

// Opens the donor form for the donor found on that side and places each new form further down and
// to the right than the last.
void vmAjustes::DoadorVerMais(int index)
{
    const qint64 codigo = mModel.numero(index == 0 ? QStringLiteral("CodigoMantido") : QStringLiteral("CodigoExcluido"));
    if (codigo <= 0) {
        informa(kTitulo, QStringLiteral("Nenhum doador encontrado para este registro."));
        return;
    }
    frmDoador *janela = frmDoador::AbreDoador(int(codigo));
    if (!janela)
        return;
    // The offset adds up in twips and is converted afterwards. Starting from 0, the windows land
    // at 16, 33 and 50 pixels; converting each step first would give 16, 32 and 48.
    mDeslocamento += 250;
    const int px = mDeslocamento / 15; // twips at 96 dots per inch
    // Inside an MDI area the frame has to move, since the form's own position is relative to that
    // frame.
    QWidget *moldura = qobject_cast<QMdiSubWindow *>(janela->parentWidget()) ? janela->parentWidget() : janela;
    moldura->move(px, px);
    mUltimaJanelaDoador = janela;
}

// Searches doctors (0) or recipients (1) by a part of the name. While the gate is closed the call
// is dropped, not queued, so fast typing does not pile up queries; a later key searches with the
// text typed by then.
void vmAjustes::Atualiza(int index, const QString &textoChave)
{
    if (!mAtualizacao || index < 0 || index > 1)
        return;
    myDS->setModo(gModo);
    mAtualizacao = false;
    // The key is put in upper case because the queries compare it with UPPER of the name; "silva"
    // becomes the pattern "%SILVA%", which matches anywhere in the name.
    const QString chave = RemoveAcentos(textoChave, CodeBar128Nox::vbUpperCase);
    QString sql;
    QString id;
    if (index == 0) {
        id = QStringLiteral("AtualizaMedicos");
        // The alias NOME is the column the lists display. The CASE expressions turn missing parts
        // into empty text, because joining a NULL with || would make the whole caption NULL.
        sql = QStringLiteral(
            "SELECT MEDICO.CODIGO, NOME || ' - CRM: ' || CASE WHEN CRM IS NULL THEN '' ELSE CRM || CASE WHEN "
            "CRM_ESTADO IS NULL THEN '' ELSE '/' || ESTADO.SIGLA END END AS NOME FROM MEDICO LEFT JOIN ESTADO ON "
            "ESTADO.CODIGO=MEDICO.CRM_ESTADO WHERE UPPER(NOME) LIKE ? ORDER BY 1 ASC");
    } else {
        id = QStringLiteral("AtualizaBeneficiarios");
        // Birth date and blood group tell apart two people of one name.
        sql = QStringLiteral(
            "SELECT RECEPTOR.CODIGO, RECEPTOR.NOME || CASE WHEN NASCIMENTO IS NULL THEN '' ELSE ' - DN: ' || "
            "LPAD(EXTRACT(DAY FROM NASCIMENTO), 2, '0') || '/' || LPAD(EXTRACT(MONTH FROM NASCIMENTO), 2, '0') || "
            "'/' || EXTRACT(YEAR FROM NASCIMENTO) END || "
            "CASE WHEN TIPO_SANGUINEO.GRUPO IS NULL OR TIPO_SANGUINEO.GRUPO LIKE 'NR%' THEN '' "
            "ELSE ' - ' || TRIM(TIPO_SANGUINEO.GRUPO) || ' ' || TRIM(TIPO_SANGUINEO.FATOR_RH) END || "
            "CASE WHEN NOME_MAE IS NULL THEN '' ELSE ' - MÃE: ' || NOME_MAE END AS NOME FROM RECEPTOR "
            "LEFT JOIN TIPO_SANGUINEO ON TIPO_SANGUINEO.CODIGO=RECEPTOR.TIPO_SANGUINEO "
            "WHERE UPPER(RECEPTOR.NOME) LIKE ? ORDER BY 1 ASC");
    }
    emit pesquisaFeita(index, chave);
    myDS->setParametros(sql, {QLatin1Char('%') + chave + QLatin1Char('%')});
    myDS->Recordset(sql, id);
}

void vmAjustes::AtualizaPeriodo(int valor)
{
    mModel.poe(QStringLiteral("PeriodoFotos"), valor);
}

// Shows the phase and donor of the typed donation and decides whether the update button is
// available. It runs when the number box loses the focus and again after a successful update.
void vmAjustes::DoacaoGet()
{
    lerCampoDoView(QStringLiteral("DoacaoNumero"));
    // An empty box asks for nothing: there is nothing to tell the user.
    const bool vazia = mView && mView->txtDoacaoNumero->text().trimmed().isEmpty();
    if (vazia || !ValidaDados(QStringLiteral("DoacaoGet"))) {
        if (mView)
            mView->cmdDoacaoAtualiza->setEnabled(false);
        return;
    }
    // A well-formed number is enough to enable the button; whether the donation exists is checked
    // in DoacaoUpdate.
    if (mView)
        mView->cmdDoacaoAtualiza->setEnabled(mView->cmdDoacaoAtualiza->property("direito").toBool());
    myDS->setModo(gModo);
    const QString sql = QStringLiteral(
        "SELECT FASE, NOME FROM DOACAO INNER JOIN DOADOR ON DOADOR.CODIGO=DOACAO.DOADOR WHERE NUMERO=?");
    myDS->setParametros(sql, {mModel.numero(QStringLiteral("DoacaoNumero"))});
    myDS->Recordset(sql, QStringLiteral("DoacaoGet"));
}

// Reads the user's rights again from the security database instead of relying on the button state
// set when the window opened. The administrator passes without that look-up. When the database
// cannot be opened the operation is refused with the same message as a missing right.
bool vmAjustes::temDireito(const QString &letra, const QString &titulo)
{
    if (gUsuario == Seguranca::Administrador)
        return true;
    const std::unique_ptr<Conexao> seguranca = Seguranca::abreConexao();
    if (seguranca->Aberta() && seguranca->Ativa() && Seguranca::direitosDoEditor(*seguranca->Ativa(), kModulo).tem(letra))
        return true;
    informa(titulo, QStringLiteral("Você não tem permissão para realizar esta operação!"));
    return false;
}

// Merges the two donors found by registration. Only the deleted side is cleared afterwards, so
// another duplicate can be merged into the same kept donor without typing it again.
void vmAjustes::DoadorUnir()
{
    if (!ValidaDados(QStringLiteral("Union")))
        return;
    const Uniao uniao{QStringLiteral("DOADOR"), QStringLiteral("Não foi possível excluir o DOADOR selecionado!"),
                      QStringLiteral("Tem certeza que deseja UNIR as doações desses dois doadores?"),
                      QStringLiteral("União de Doadores"),
                      QStringLiteral("União das doações realizadas com SUCESSO!\nDoador em duplicidade excluído!"),
                      QStringLiteral("União de doadores")};
    if (!executaUniao(uniao, mModel.numero(QStringLiteral("CodigoMantido")),
                      mModel.numero(QStringLiteral("CodigoExcluido"))))
        return;
    // Without this the model would still name the deleted donor, and a second click would pass the
    // "Union" check.
    mModel.poe(QStringLiteral("CodigoExcluido"), -1);
    mModel.poe(QStringLiteral("RegistroExcluido"), QString());
    if (mView) {
        mView->txtDoadorRegistro[1]->clear();
        mView->labDoadorNome[1]->clear();
        mView->labDoadorNascimento[1]->clear();
        mView->LabDoadorMae[1]->clear();
        mView->cmdVermais[1]->hide();
    }
}

// The index is that of the inner tabs: doctors first, then recipients.
void vmAjustes::Unir(int index)
{
    if (index == 0)
        UnirMedicos();
    else if (index == 1)
        UnirBeneficiarios();
}

void vmAjustes::UnirMedicos()
{
    if (!ValidaDados(QStringLiteral("Médico")))
        return;
    const Uniao uniao{QStringLiteral("MEDICO"), QStringLiteral("Não foi possível excluir o MÉDICO selecionado!"),
                      QStringLiteral("Tem certeza que deseja UNIR os médicos selecionados?"),
                      QStringLiteral("Atualização de médicos"),
                      QStringLiteral("Atualização dos médicos realizadas com SUCESSO!") + kCrLf
                          + QStringLiteral("Médico em duplicidade excluído!"),
                      QStringLiteral("Atualização de médicos")};
    // The codes passed on through the model are those that ValidaDados took from this page's lists
    // just above.
    uneCadastros(0, uniao);
}

void vmAjustes::UnirBeneficiarios()
{
    if (!ValidaDados(QStringLiteral("Beneficiário")))
        return;
    const Uniao uniao{QStringLiteral("RECEPTOR"),
                      QStringLiteral("Não foi possível excluir o BENEFICIÁRIO selecionado!"),
                      QStringLiteral("Tem certeza que deseja UNIR os beneficiários selecionados?"),
                      QStringLiteral("União de beneficiários"),
                      QStringLiteral("Atualização dos beneficiários realizadas com SUCESSO!") + kCrLf
                          + QStringLiteral("Beneficiário em duplicidade excluído!"),
                      QStringLiteral("União de beneficiários")};
    uneCadastros(1, uniao);
}

// Runs the merge for a page with lists and resets that page when it succeeds. After a refusal or a
// failure the choices stay, so the user can try again.
void vmAjustes::uneCadastros(int index, const Uniao &uniao)
{
    if (!executaUniao(uniao, mModel.numero(QStringLiteral("CadastroMantido")),
                      mModel.numero(QStringLiteral("CadastroExcluido"))))
        return;
    // The deleted record is gone: nothing stays chosen and the page's search starts over.
    mModel.poe(QStringLiteral("CadastroExcluido"), -1);
    mModel.poe(QStringLiteral("CadastroMantido"), -1);
    if (mView) {
        mView->txtSearch[index]->clear();
        mView->fonteMantido[index]->setRecordset(nullptr);
        mView->fonteExcluido[index]->setRecordset(nullptr);
        // When the box takes the focus, the view's focus handler opens the search gate, so the
        // next name can be typed at once.
        mView->txtSearch[index]->setFocus();
    }
}

// Merges two records of one table: check the right, describe both, ask, then move the references
// and delete the duplicate in one transaction. It returns true once that transaction is committed,
// even if the photos could not be updated afterwards, because the callers must then forget the
// deleted record. Each earlier exit returns false and leaves the data as it was.
bool vmAjustes::executaUniao(const Uniao &uniao, qint64 mantido, qint64 excluido)
{
    // Deleting the kept record while its references stay would lose them.
    if (mantido == excluido) {
        informa(kValidacao, QStringLiteral("O registro a ser MANTIDO e o registro a ser EXCLUÍDO são o mesmo!"));
        return false;
    }
    if (!temDireito(QStringLiteral("E"), uniao.tituloResultado))
        return false;
    QString erro;
    DbConnection *db = mDados.Connection(gModo, &erro);
    if (!db) {
        informa(uniao.tituloResultado, QStringLiteral("Não foi possível conectar ao banco de dados!\n") + erro);
        return false;
    }

    // The confirmation shows what will happen: both records and the rows moved.
    const Descricao dMantido = descricao(*db, uniao.tabela, mantido);
    const Descricao dExcluido = descricao(*db, uniao.tabela, excluido);
    if (!dMantido.existe || !dExcluido.existe) {
        informa(uniao.tituloResultado, QStringLiteral("Registro não encontrado no banco de dados!\n")
                                           + (dMantido.existe ? dExcluido.texto : dMantido.texto));
        return false;
    }
    // Table and column names cannot be SQL parameters, so they are inserted into the statements as
    // text. They come from the fixed list in passosDaUniao; the codes are passed as parameters.
    const QList<PassoUniao> passos = passosDaUniao(uniao.tabela);
    QString previa = QStringLiteral("MANTIDO: ") + dMantido.texto + QLatin1Char('\n') + QStringLiteral("EXCLUÍDO: ")
                     + dExcluido.texto + QStringLiteral("\n\nRegistros a transferir:");
    for (const PassoUniao &p : passos) {
        // The counts inform the user and are taken before the transaction, so the updates may move
        // a different number of rows if others are working meanwhile.
        const QVariant n = db->scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(p.tabela, p.coluna), {excluido});
        previa += QStringLiteral("\n  %1.%2: %3").arg(p.tabela, p.coluna, n.toString());
    }
    // A donation moved to another donor loses its serology's sign-off in
    // the database: the question says how many go back to the checker.
    if (uniao.tabela == QLatin1String("DOADOR")) {
        const int assinadas = db->scalar(QStringLiteral("SELECT COUNT(*) FROM DOACAO WHERE DOADOR=? AND "
                                                        "SOROLOGIA_CONFERENTE > 0"),
                                         {excluido})
                                  .toInt();
        if (assinadas > 0)
            previa += QStringLiteral("\n\nDoações do doador excluído com a sorologia conferida: %1. Ao passarem ao "
                                     "doador mantido, elas perdem a conferência (o que fica registrado), e a "
                                     "sorologia de cada uma é digitada e conferida de novo.")
                          .arg(assinadas);
    }
    // No is the default button, so pressing Enter without reading does not merge.
    const auto resposta = Mensagens::show(nullptr, QMessageBox::NoIcon, uniao.tituloPergunta,
                                          previa + QStringLiteral("\n\n") + uniao.pergunta + QLatin1Char('\n')
                                              + kAviso,
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (resposta != QMessageBox::Yes)
        return false;
    // Records that differ in blood group or birth date may be two people:
    // moving one's transfusions onto the other cannot be undone.
    if (const QStringList diferentes = diferencas(dMantido, dExcluido); !diferentes.isEmpty()) {
        const auto outra = Mensagens::show(
            nullptr, QMessageBox::Warning, uniao.tituloPergunta,
            QStringLiteral("Os registros escolhidos têm dados diferentes (MANTIDO / EXCLUÍDO):\n")
                + diferentes.join(QLatin1Char('\n'))
                + QStringLiteral("\n\nPodem ser pessoas diferentes. Deseja UNIR assim mesmo?\n") + kAviso,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (outra != QMessageBox::Yes)
            return false;
    }

    // All or nothing, and never waiting for a row another workstation holds.
    TransacaoSemEspera t;
    if (!t.inicia(*db)) {
        informa(uniao.tituloResultado, QStringLiteral("Não foi possível iniciar a transação!\n") + t.erro());
        return false;
    }
    // The reason is read before the rollback, so that the rollback cannot replace it in the
    // message.
    const auto falhou = [&](const QString &mensagem) {
        const QString motivo = t.erro();
        t.desfaz();
        informa(uniao.tituloResultado, mensagem + QLatin1Char('\n') + motivo);
        return false;
    };
    // References move before the record is deleted, since a deletion first would leave them
    // pointing to nothing or be refused by a foreign key. For a doctor, one step becomes "UPDATE
    // SANGRIA SET MEDICO=? WHERE MEDICO=?", with the kept code first and the deleted code second.
    for (const PassoUniao &p : passos) {
        if (t.executa(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(p.tabela, p.coluna), {mantido, excluido})
            != TransacaoSemEspera::Feito)
            return falhou(p.mensagem);
    }
    int linhas = 0;
    if (t.executa(QStringLiteral("DELETE FROM %1 WHERE CODIGO=?").arg(uniao.tabela), {excluido}, &linhas)
        != TransacaoSemEspera::Feito)
        return falhou(uniao.mensagemExclusao);
    // A delete that ran but found no row means the record went away after the preview; the updates
    // are rolled back as well.
    if (linhas != 1)
        return falhou(uniao.mensagemExclusao);
    if (!t.confirma()) {
        informa(uniao.tituloResultado, uniao.mensagemExclusao + QLatin1Char('\n') + t.erro());
        return false;
    }
    // The photos live in a database of their own: the merge above stands
    // whatever happens there, and the box says both.
    if (uniao.tabela == QLatin1String("DOADOR")) {
        // An empty text means the photos were dealt with; otherwise the text explains what was not
        // done and is shown below the success message.
        if (const QString fotos = uneFotos(mantido, excluido); !fotos.isEmpty()) {
            Mensagens::show(nullptr, QMessageBox::Warning, uniao.tituloResultado,
                            uniao.sucesso + QStringLiteral("\n\n") + fotos);
            return true;
        }
    }
    informa(uniao.tituloResultado, uniao.sucesso);
    return true;
}

// Gives the deleted donor's photo to the kept donor and removes the old row; returns an empty text
// on success. A kept donor who already has a row in the photo database retains it, and the other
// photo is just deleted. When there is no photo to move, both statements affect no rows and the
// result is still a success.
QString vmAjustes::uneFotos(qint64 mantido, qint64 excluido)
{
    const QString naoFeito = QStringLiteral("O banco de fotos não foi atualizado: a foto do doador excluído "
                                            "continua nele e a do doador mantido não mudou.\n");
    QString erro;
    DbConnection *db = mDados.Connection(IniKeys::Foto, &erro);
    if (!db)
        return naoFeito + erro;
    // Copy and deletion share one transaction, so a failed deletion does not leave the same photo
    // under both codes, and the text in naoFeito holds after a rollback.
    TransacaoSemEspera t;
    if (!t.inicia(*db))
        return naoFeito + t.erro();
    // Copied rather than moved: an update would date the photo today, and
    // the purge goes by the day a photo was taken.
    if (t.executa(QStringLiteral("INSERT INTO DOADOR (CODIGO, FOTO, DATA) SELECT CAST(? AS INTEGER), FOTO, DATA "
                                 "FROM DOADOR WHERE CODIGO=? AND NOT EXISTS "
                                 "(SELECT 1 FROM DOADOR MANTIDO WHERE MANTIDO.CODIGO=?)"),
                  {mantido, excluido, mantido})
            != TransacaoSemEspera::Feito
        || t.executa(QStringLiteral("DELETE FROM DOADOR WHERE CODIGO=?"), {excluido}) != TransacaoSemEspera::Feito) {
        const QString motivo = t.erro();
        t.desfaz();
        return naoFeito + motivo;
    }
    if (!t.confirma())
        return naoFeito + t.erro();
    return {};
}

// Index 0 counts the old photos; index 1 asks for confirmation and requests the list of codes to
// purge. Both only send a request here, and the work goes on in mostraFotos or limpaFotos when the
// answer arrives.
void vmAjustes::ManutencaoFotos(int index)
{
    if (index == 0) {
        myDS->setModo(IniKeys::Foto);
        if (mView) {
            mView->cmdManutencaoFotos[1]->setEnabled(true);
            mView->fraFotosAtualiza->hide();
        }
        // Kept in a member because limpaFotos needs the same date in its deletes, after this
        // method has ended.
        mCorteUsado = corteDasFotos(int(mModel.numero(QStringLiteral("PeriodoFotos"))));
        // A row without a date counts as old here and in the purge. With an empty table the answer
        // is still one row, where TOTAL is 0 and FOTOS is NULL.
        const QString sql = QStringLiteral(
            "SELECT COUNT(*) AS TOTAL, SUM(CASE WHEN DATA <= ? OR DATA IS NULL THEN 1 ELSE 0 END) AS FOTOS "
            "FROM DOADOR");
        myDS->setParametros(sql, {mCorteUsado});
        myDS->Recordset(sql, QStringLiteral("PeriodoFotos"));
        return;
    }
    if (index != 1)
        return;
    const QString titulo = QStringLiteral("Manutenção de Fotos");
    if (!temDireito(QStringLiteral("E"), titulo))
        return;
    myDS->setModo(IniKeys::Foto);
    const auto resposta = Mensagens::show(
        nullptr, QMessageBox::Question, titulo,
        QStringLiteral("IMPORTANTE: Esse procedimento exclui as fotos permanentemente do banco de dados e não "
                       "poderá ser revertido.\nDeseja realmente continuar?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (resposta != QMessageBox::Yes)
        return;
    mCorteUsado = corteDasFotos(int(mModel.numero(QStringLiteral("PeriodoFotos"))));
    // Fetches only the codes; the deletion goes row by row, so progress can be shown and a failure
    // reported for the photo concerned.
    const QString sql = QStringLiteral("SELECT CODIGO FROM DOADOR WHERE DATA <= ? OR DATA IS NULL ORDER BY CODIGO");
    myDS->setParametros(sql, {mCorteUsado});
    myDS->Recordset(sql, QStringLiteral("LimpezaFotos"));
}

void vmAjustes::mostraFotos(const RecordsetPtr &rs)
{
    if (!mView)
        return;
    const QVariant fotos = rs->value(QStringLiteral("FOTOS"));
    // The estimate takes ten photos per megabyte and drops the fraction: 250 photos give 25 and 7
    // give 0. A NULL count leaves the figure blank.
    const QString espaco = fotos.isNull() ? QString() : QString::number(fotos.toLongLong() / 10);
    mView->fraFotosAtualiza->show();
    mView->txtResultadoFotos->setPlainText(
        kCrLf + QStringLiteral("Total de fotos no banco de dados: ") + texto(rs->value(QStringLiteral("TOTAL")))
        + kCrLf + kCrLf + QStringLiteral("Fotos a serem eliminadas: ") + texto(fotos) + kCrLf + kCrLf
        + QStringLiteral("Espaço aproximado a ser liberado: ") + espaco + QStringLiteral(" MBytes"));
}

// Deletes the listed photos one at a time, adding problems to the report on the screen. No
// transaction is begun around the loop, so a failed row does not undo the others and the run
// continues with the next code.
void vmAjustes::limpaFotos(const RecordsetPtr &rs)
{
    if (!mView)
        return;
    QString erro;
    DbConnection *db = mDados.Connection(IniKeys::Foto, &erro);
    if (!db) {
        informa(QStringLiteral("Manutenção de Fotos"),
                QStringLiteral("Não foi possível conectar ao banco de fotos!\n") + erro);
        return;
    }
    QProgressBar *barra = mView->pgbManutencaoFotos;
    // The count is above 0 here, since the slot returns early on an empty answer; a range of 0 to
    // 0 would turn the bar into a busy indicator.
    barra->setRange(0, rs->RecordCount());
    barra->show();
    QString relato = mView->txtResultadoFotos->toPlainText();
    int posicao = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        barra->setValue(++posicao);
        // Lets the bar and the report repaint during the loop, while holding back clicks and keys
        // that could start another operation in the middle of it.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QVariant codigo = rs->value(QStringLiteral("CODIGO"));
        // A photo retaken since the list was read is new again: it stays.
        int linhas = 0;
        if (!db->Execute(QStringLiteral("DELETE FROM DOADOR WHERE CODIGO=? AND (DATA <= ? OR DATA IS NULL)"),
                         {codigo, mCorteUsado}, &linhas)) {
            relato += kCrLf + QStringLiteral("Foto: ") + codigo.toString() + QStringLiteral(" não removida!");
            // The failure is already in the report; clearing it keeps it from being taken for an
            // error of the next row.
            db->clearError();
        } else if (linhas == 0) {
            relato += kCrLf + QStringLiteral("Foto: ") + codigo.toString()
                      + QStringLiteral(" mantida (atualizada após a verificação).");
        }
        mView->txtResultadoFotos->setPlainText(relato);
    }
    barra->hide();
    relato += kCrLf + kCrLf + QStringLiteral("==> Limpeza concluída! <==");
    mView->txtResultadoFotos->setPlainText(relato);
    // The list has been worked through; a new count enables the button again.
    mView->cmdManutencaoFotos[1]->setEnabled(false);
}

// Changes the phase of the typed donation after checking the input, the right and the user's
// answer. The donation is read again from the database, so the question shows the phase stored now
// and not the one on the label.
void vmAjustes::DoacaoUpdate()
{
    lerCampoDoView(QStringLiteral("DoacaoNumero"));
    if (!ValidaDados(QStringLiteral("DoacaoUpdate")))
        return;
    const QString titulo = QStringLiteral("Ajustes do sistema");
    if (!temDireito(QStringLiteral("A"), titulo))
        return;
    QString erro;
    DbConnection *db = mDados.Connection(gModo, &erro);
    if (!db) {
        informa(titulo, QStringLiteral("Não foi possível conectar ao banco de dados!\n") + erro);
        return;
    }
    const qint64 numero = mModel.numero(QStringLiteral("DoacaoNumero"));
    const QString nova = mView ? mView->cboDoacaoSituacao->currentText() : QString();
    // COALESCE turns a missing sign-off into 0, so values above 0 alone bring the extra warning
    // into the question.
    const RecordsetPtr rs = db->openRecordset(
        QStringLiteral("SELECT FASE, COALESCE(SOROLOGIA_CONFERENTE, 0) FROM DOACAO WHERE NUMERO=?"), {numero});
    const QString semDoacao = QStringLiteral("Nenhuma doação encontrada com o número %1!").arg(numero);
    if (!rs || rs->Eof()) {
        informa(titulo, semDoacao);
        return;
    }
    rs->MoveFirst();
    const QVariant atual = rs->value(0);
    // The database takes the serology's sign-off away from a donation set
    // back before its conference: the question says so beforehand.
    const QString assinada =
        rs->value(1).toInt() > 0
            ? QStringLiteral("\n\nA sorologia desta doação está conferida: a volta a uma situação anterior à "
                             "conferência retira a conferência (o que fica registrado), e a sorologia é digitada e "
                             "conferida de novo.")
            : QString();
    // Donor, current phase and new phase are filled in by a single arg call, so a percent sign
    // followed by a digit in one of them is not taken for another placeholder.
    const auto resposta = Mensagens::show(
        nullptr, QMessageBox::Question, QStringLiteral("Alteração da Situação da Doação"),
        QStringLiteral("Deseja realmente alterar a Situação da doação: \n\nNúmero: %1\nDoador: %2\n"
                       "Situação atual: %3\nNova situação: %4")
                .arg(numero)
                .arg(mView ? mView->labDoacaoDoador->text() : QString(), texto(atual), nova)
            + assinada,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (resposta != QMessageBox::Yes)
        return;
    int linhas = 0;
    if (!db->Execute(QStringLiteral("UPDATE DOACAO SET FASE=? WHERE NUMERO=?"), {nova, numero}, &linhas)) {
        informa(titulo, QStringLiteral("Não foi possível atualizar a doação!\n") + db->lastError());
        return;
    }
    // The statement ran but matched nothing: the donation was removed while the question was open.
    if (linhas == 0) {
        informa(titulo, semDoacao);
        return;
    }
    informa(titulo, QStringLiteral("Situação atualizada com sucesso!"));
    // Back to the blank entry, so that a second click is refused until a new phase is chosen.
    if (mView)
        mView->cboDoacaoSituacao->setCurrentIndex(0);
    // Reads the donation again so the label shows the phase that was stored.
    DoacaoGet();
}
