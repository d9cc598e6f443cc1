/*
 * Edits one pool of bags in a transfusion document: its bags and the preparation time, employee,
 * treatment and total volume they share. The pool's number has to be in labNrPool before
 * AtualizaDados runs, which loads the rows, keeps the shared values as read and fills the grid.
 * The grid calls back the rules set in the constructor to accept, fill in and remove bags, and
 * these keep the running total in step. OK validates and writes the pool in one transaction,
 * checked against the values kept at loading; a bag already saved leaves by its own path,
 * excluiSalva.
 */
#include "transfusion/frmPool.h"
#include "session/ConflitoGravacao.h"

#include "controls/CaixaMascarada.h"
#include "controls/DataCombo.h"
#include "controls/Funcoes.h"
#include "controls/SelectData.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/GuardaDoLido.h"
#include "release/RetiradaBolsa.h"
#include "release/clsBolsa.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/LinhasBolsa.h"
#include "transfusion/RemocaoBolsa.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("Pool de Bolsas");
// Both writes and parses the text of mskData, so the input mask must keep to the same layout. The
// acceptance rule also relies on the date being the first 10 characters.
const QString kFormato = QStringLiteral("dd/MM/yyyy HH:mm");

// Sorted as an expression: ordered by the key itself, Firebird walks the whole
// primary-key index of the bag movements instead of the pool's rows. Found by
// the pool's index alone (the document tested as an expression): the
// document's index read beside it grows with the movements of other documents.
const QString kLinhas = QStringLiteral("SELECT ") + LinhasBolsa::colunas
                       + QStringLiteral(", BM_BE.BENEFICIAMENTO, COALESCE(BM_BE.VOLUME_FINAL, 0) AS VOLUME_FINAL, "
                                        "BM_BE.FUNCIONARIO, BM_BE.DATA_HORA_POOL, BM_BE.PROVA_CRUZADA, "
                                        "BOLSA_ESTOQUE.VOLUME AS VOLUME_BOLSA, BM_BE.FILTRO")
                       + LinhasBolsa::origem
                       + QStringLiteral("WHERE BM_BE.POOL=? AND BM_BE.BOLSA_MOVIMENTO + 0=? ORDER BY BM_BE.CODIGO + 0");

/** A volume as shown ("280,60") or typed ("350,5", "350.5"). */
double numeroDe(const QString &texto)
{
    // A comma marks the decimals and turns the points into thousands separators: "1.234,5" becomes
    // 1234.5. Without a comma a point is the decimal one, so "350.5" stays 350.5 and "1.234" is
    // 1.234. Text that is not a number gives 0.
    QString t = texto.trimmed();
    t.remove(QLatin1Char(' '));
    if (t.contains(QLatin1Char(',')))
        t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

} // namespace

// Builds the widgets, gives the pickers their sources and sets the grid's rules; the pool itself
// comes later with AtualizaDados. Members are initialised in the order the class declares them, so
// fraFiltro must be declared before dcbFiltro, which takes it as its parent.
frmPool::frmPool(QWidget *parent)
    : QDialog(parent),
      labNrPool(new QLabel(this)),
      mskData(new QLineEdit(this)),
      txtVolume_Final(new QLineEdit(this)),
      dcbBeneficiamento(new DataCombo(this)),
      fraFiltro(new QGroupBox(QStringLiteral("Filtro"), this)),
      dcbFiltro(new DataCombo(fraFiltro)),
      dcbResponsavel(new DataCombo(this)),
      axgBolsa(new axgrid(this)),
      cmdCancelar(new QPushButton(QStringLiteral("&Cancelar"), this)),
      cmdOk(new QPushButton(QStringLiteral("&Ok"), this)),
      selBeneficiamento(new SelectList(this)),
      datFiltro(new SelectData(this)),
      datResponsavel(new SelectData(this))
{
    setObjectName(QStringLiteral("frmPool"));
    setWindowTitle(kTitulo);
    // Only OK and Cancel end it.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
    labNrPool->setObjectName(QStringLiteral("labNrPool"));
    mskData->setObjectName(QStringLiteral("mskData"));
    CaixaMascarada::aplica(mskData, CaixaMascarada::DataHora);
    txtVolume_Final->setObjectName(QStringLiteral("txtVolume_Final"));
    txtVolume_Final->setAlignment(Qt::AlignCenter);
    dcbBeneficiamento->setObjectName(QStringLiteral("dcbBeneficiamento"));
    fraFiltro->setObjectName(QStringLiteral("fraFiltro"));
    dcbFiltro->setObjectName(QStringLiteral("dcbFiltro"));
    dcbResponsavel->setObjectName(QStringLiteral("dcbResponsavel"));
    axgBolsa->setObjectName(QStringLiteral("axgBolsa"));
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    selBeneficiamento->setObjectName(QStringLiteral("selBeneficiamento"));
    datFiltro->setObjectName(QStringLiteral("datFiltro"));
    datResponsavel->setObjectName(QStringLiteral("datResponsavel"));
    QFont grande = labNrPool->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.8);
    grande.setBold(true);
    labNrPool->setFont(grande);
    labNrPool->setAlignment(Qt::AlignCenter);

    DbConnection *db = ConexaoPrincipal();
    // The connection has to be in place before the Refresh at the end of the constructor, which
    // comes last so that it sees each picker's query, filter and order already set.
    for (PickerSource *f : std::initializer_list<PickerSource *>{selBeneficiamento, datFiltro, datResponsavel})
        f->setConexao(db);
    selBeneficiamento->setSqlOrderBy(QStringLiteral("ITEM, VALOR"));
    dcbBeneficiamento->setRowSource(selBeneficiamento, QStringLiteral("BENEFICIAMENTO_BOLSA"));
    dcbBeneficiamento->setListField(QStringLiteral("LISTVALUE"));
    dcbBeneficiamento->setBoundColumn(QStringLiteral("BOUNDVALUE"));
    datFiltro->setSqlWhere(QStringLiteral("SITUACAO='Ativo'"));
    dcbFiltro->setRowSource(datFiltro, QStringLiteral("SELECT CODIGO, FABRICANTE_LOTE || '-' || VENCIMENTO || '-' || "
                                                      "FABRICANTE_NOME AS DESCRICAO FROM FILTRO"));
    dcbFiltro->setListField(QStringLiteral("DESCRICAO"));
    dcbFiltro->setBoundColumn(QStringLiteral("CODIGO"));
    datResponsavel->setSqlWhere(QStringLiteral("SITUACAO='Ativo'"));
    dcbResponsavel->setRowSource(datResponsavel, QStringLiteral("FUNCIONARIO"));
    dcbResponsavel->setListField(QStringLiteral("NOME"));
    dcbResponsavel->setBoundColumn(QStringLiteral("CODIGO"));

    auto *numero = new QGroupBox(QStringLiteral("Número do Pool"), this);
    (new QVBoxLayout(numero))->addWidget(labNrPool);
    auto *cabecalho = new QGridLayout;
    cabecalho->addWidget(numero, 0, 0, 2, 1);
    cabecalho->addWidget(new QLabel(QStringLiteral("Data/Hora de  preparo"), this), 0, 1);
    cabecalho->addWidget(mskData, 1, 1);
    cabecalho->addWidget(new QLabel(QStringLiteral("Volume final"), this), 0, 2);
    cabecalho->addWidget(txtVolume_Final, 1, 2);
    cabecalho->addWidget(new QLabel(QStringLiteral("Beneficiamento"), this), 2, 0);
    cabecalho->addWidget(dcbBeneficiamento, 3, 0);
    (new QVBoxLayout(fraFiltro))->addWidget(dcbFiltro);
    cabecalho->addWidget(fraFiltro, 2, 1, 2, 1);
    cabecalho->addWidget(new QLabel(QStringLiteral("Responsável:"), this), 2, 2);
    cabecalho->addWidget(dcbResponsavel, 3, 2);
    auto *abas = new QTabWidget(this);
    abas->addTab(axgBolsa, QStringLiteral("Bolsas de Hemocomponentes"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(cmdCancelar);
    botoes->addWidget(cmdOk);
    auto *principalLayout = new QVBoxLayout(this);
    principalLayout->addLayout(cabecalho);
    principalLayout->addWidget(abas, 1);
    principalLayout->addLayout(botoes);
    fraFiltro->setVisible(false);
    resize(760, 460);

    GradeBolsas::Regras regras;
    regras.titulo = kTitulo;
    // Reads the date and mReceptor when a bag is entered, not when the rule is built, so a date
    // changed in the window counts for the next bag. From "dd/MM/yyyy HH:mm" the first 10
    // characters are the day alone.
    regras.aceita = [this](clsBolsa &bolsa, const QString &codigo) {
        return bolsa.MatchTransfusao(mskData->text().left(10), codigo, mReceptor);
    };
    regras.preenche = [this](int linha, const clsBolsa &bolsa) {
        // A bag replaced in its row takes its volume out of the total.
        const int anterior = mGrade->marca(linha);
        // A negative mark is a bag not saved yet, and GradeBolsas::codigo turns it into the bag's
        // code, the key of mVolumes. With a total of 500, replacing an unsaved bag of 200 by one
        // of 250 gives 300 here and 550 after the new volume is added below.
        if (anterior < 0)
            somaVolume(-mVolumes.value(GradeBolsas::codigo(anterior)));
        axgBolsa->setTextMatrix(linha, 2, bolsa.ComponenteSanguineo());
        axgBolsa->setTextMatrix(linha, 3, bolsa.Vencimento());
        axgBolsa->setTextMatrix(linha, 4, bolsa.TipoSanguineo());
        axgBolsa->setTextMatrix(linha, 5, bolsa.Volume());
        if (bolsa.ComponenteSHT().toInt() == 6)
            axgBolsa->setTextMatrix(linha, 6, QStringLiteral("NR."));
        // Kept for grava, which passes it to the procedure that numbers a new pool; the last bag
        // filled in decides.
        mComponenteSHT = bolsa.ComponenteSHT();
        // Held until bolsaAceita, whose arguments carry the bag's code but not its volume. The
        // entry made there in mVolumes is what lets the bag be subtracted later, when it is
        // replaced or removed.
        mUltimoVolume = bolsa.VolumeMl();
        somaVolume(mUltimoVolume);
    };
    regras.excluiSalva = [this](int marca, QString *erro) { return excluiSalva(marca, erro); };
    regras.pergunta = [this](int linha) {
        return QStringLiteral("Deseja realmente excluir a bolsa: \nEtiqueta bolsa: ") + axgBolsa->TextMatrix(linha, 1)
               + QStringLiteral("\n Componente: ") + axgBolsa->TextMatrix(linha, 2) + QStringLiteral("!");
    };
    mGrade = new GradeBolsas(axgBolsa, this, regras, this);
    // While the grid has the focus, Enter is not used by keyPressEvent to move to the next field.
    connect(mGrade, &GradeBolsas::focoNaGrade, this, [this](bool tem) { mEnterAvanca = !tem; });
    connect(mGrade, &GradeBolsas::bolsaAceita, this, [this](int, int codigo) { mVolumes.insert(codigo, mUltimoVolume); });
    // Subtracts unsaved bags only. For a saved one (mark not negative) excluiSalva has already
    // lowered the total, and doing it here too would take the volume out twice.
    connect(mGrade, &GradeBolsas::linhaRemovida, this, [this](int, int marca) {
        if (marca < 0)
            somaVolume(-mVolumes.value(GradeBolsas::codigo(marca)));
    });
    connect(cmdOk, &QPushButton::clicked, this, &frmPool::cmdOk_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmPool::cmdCancelar_Click);
    connect(dcbBeneficiamento, QOverload<int>::of(&QComboBox::activated), this, &frmPool::dcbBeneficiamento_Click);
    connect(txtVolume_Final, &QLineEdit::editingFinished, this, &frmPool::txtVolume_Final_LostFocus);

    for (PickerSource *f : std::initializer_list<PickerSource *>{selBeneficiamento, datFiltro, datResponsavel})
        f->Refresh();
}

frmPool::~frmPool() = default;

void frmPool::aviso(const QString &texto, int icone)
{
    Mensagens::show(this, QMessageBox::Icon(icone), kTitulo, texto);
}

void frmPool::mostraVolume()
{
    txtVolume_Final->setText(TextoNumero(mVolumeFinal, 2));
}

// Adds a bag's volume, or takes it out when delta is negative. The total can also be typed by hand
// and so be smaller than the bags' sum; it therefore stops at 0: a typed 100 less a bag of 280
// gives 0, not -180.
void frmPool::somaVolume(double delta)
{
    mVolumeFinal = qMax(0.0, mVolumeFinal + delta);
    mostraVolume();
}

// Loads the pool whose number is in labNrPool, for the given document and recipient. An empty or
// non-numeric label counts as 0 and opens a new pool. Returns false, after telling the user, when
// the pool has already been sent; the fields and the grid are then left unloaded, so the window
// should not be used for editing.
bool frmPool::AtualizaDados(int movimento, int receptor)
{
    mMovimento = movimento;
    mReceptor = receptor;
    mVolumes.clear();
    DbConnection *db = ConexaoPrincipal();
    const qlonglong pool = labNrPool->text().trimmed().toLongLong();
    // What the state system accepted is known there as it was sent.
    if (const QString enviado = db && pool > 0 ? RemocaoBolsa::envioDoPool(*db, movimento, pool) : QString();
        !enviado.isEmpty()) {
        aviso(RemocaoBolsa::poolEnviado(enviado), QMessageBox::Information);
        return false;
    }
    // The pool is prepared on its document's day, as the database holds it.
    mDia = db ? db->scalar(QStringLiteral("SELECT DATA FROM BOLSA_MOVIMENTO WHERE CODIGO=?"), {movimento}).toDate()
              : QDate();
    const RecordsetPtr rs = db ? db->openRecordset(kLinhas, {pool, movimento}) : RecordsetPtr();
    const bool existe = rs && rs->RecordCount() > 0;
    // What grava later compares with the database to notice another workstation's change. The
    // first row is enough, since the pool's rows carry the same shared values. A new pool leaves
    // them all invalid, and excluiSalva tests for that.
    mLido = {};
    if (existe) {
        rs->MoveFirst();
        mLido = {rs->value(QStringLiteral("DATA_HORA_POOL")), rs->value(QStringLiteral("FUNCIONARIO")),
                 rs->value(QStringLiteral("BENEFICIAMENTO")), rs->value(QStringLiteral("VOLUME_FINAL"))};
    }
    if (!existe) {
        const QDateTime agora = QDateTime::currentDateTime();
        // The document's day with the present time: a document of the 3rd opened on the 4th at
        // 14:20 proposes the 3rd at 14:20. ValidaDados refuses another day, so the plain current
        // date would fail for an older document. Without a document date the current day is used
        // and that check is skipped.
        mskData->setText((mDia.isValid() ? QDateTime(mDia, agora.time()) : agora).toString(kFormato));
        dcbResponsavel->setBoundText(gFuncionario);
        mVolumeFinal = 0;
        fraFiltro->setVisible(false);
    } else {
        rs->MoveFirst();
        mskData->setText(rs->value(QStringLiteral("DATA_HORA_POOL")).toDateTime().toString(kFormato));
        const QString beneficiamento = rs->value(QStringLiteral("BENEFICIAMENTO")).toString();
        dcbBeneficiamento->setBoundText(beneficiamento);
        dcbResponsavel->setBoundText(rs->value(QStringLiteral("FUNCIONARIO")));
        mVolumeFinal = rs->value(QStringLiteral("VOLUME_FINAL")).toDouble();
        // The stored filter is shown, so that bags added now carry it too.
        const int filtro = rs->value(QStringLiteral("FILTRO")).toInt();
        // Visibility carries meaning here: ValidaDados requires a filter only while the group is
        // shown, and grava takes 0 for it when hidden. A stored filter therefore shows the group
        // even if the treatment's name would not.
        fraFiltro->setVisible(beneficiamento.toUpper().contains(QLatin1String("DELEUCOTIZADA")) || filtro > 0);
        if (filtro > 0)
            dcbFiltro->setBoundText(filtro);
    }
    mostraVolume();

    GradeBolsas::colunas(axgBolsa,
                         QStringLiteral("Nº Etiqueta Bolsa|Componente Sanguíneo|Vencimento|Tipo sanguíneo|Volume|"
                                        "Prova Cruzada "),
                         {80, 190, 80, 100, 80, 150}, [](int c) { return c == 1 || c == 6; }, {3, 5});
    axgBolsa->RemoveLookup(6);
    // The first entry is empty, so a bag can stay without a cross-match result. The results read
    // from the list follow, numbered from 1.
    axgBolsa->AddLookup(6, QString());
    if (const RecordsetPtr lista = db ? db->openRecordset(QStringLiteral(
                                            "SELECT VALOR AS CODIGO, VALOR AS NOME FROM LIST_SOURCE WHERE ITEM LIKE "
                                            "'RESULTADOS_RECEPTOR' AND NOT VALOR LIKE 'INDETERMINADO' ORDER BY VALOR "))
                                      : RecordsetPtr()) {
        int i = 0;
        for (lista->MoveFirst(); !lista->Eof(); lista->MoveNext())
            axgBolsa->AddLookup(6, lista->value(0).toString(), ++i);
    }
    // Saved rows are added between inicia and terminaCarga, after the columns and the lookup of
    // column 6 have been set.
    mGrade->inicia();
    if (existe) {
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const int codigo = rs->value(0).toInt();
            const double volume = rs->value(QStringLiteral("VOLUME_BOLSA")).toDouble();
            // Only remembered, not added to mVolumeFinal: the stored total was read above and
            // already stands for these bags. excluiSalva looks the volume up here by the bag's
            // code.
            mVolumes.insert(codigo, volume);
            const QVariant vencimento = rs->value(QStringLiteral("VENCIMENTO"));
            mGrade->adicionaSalva(QStringList{rs->value(QStringLiteral("ETIQUETA_BOLSA")).toString(),
                                              rs->value(QStringLiteral("COMPONENTE_SANGUINEO")).toString(),
                                              vencimento.isNull() ? QString()
                                                                  : vencimento.toDate().toString(QStringLiteral("dd/MM/yyyy")),
                                              rs->value(QStringLiteral("TIPO_SANGUINEO")).toString(),
                                              TextoNumero(volume, 2), rs->value(QStringLiteral("PROVA_CRUZADA")).toString()},
                                  codigo);
        }
    }
    mGrade->terminaCarga();
    return true;
}

// The grid's rule for removing a bag that is already in the database; marca is the bag's code, the
// key of mVolumes. It returns false with the reason in erro when the permission is missing or the
// removal fails, and the totals in memory are then untouched. With no permission object loaded the
// answer is also a refusal.
bool frmPool::excluiSalva(int marca, QString *erro)
{
    if (!gPermissao || !gPermissao->Verifica(QStringLiteral("mnuDadLibTraBolsa"), {QStringLiteral("A")})) {
        *erro = QStringLiteral("Usuário sem permissão para esta operação!");
        return false;
    }
    const qlonglong pool = labNrPool->text().trimmed().toLongLong();
    const double novoTotal = qMax(0.0, mVolumeFinal - mVolumes.value(marca));
    // The bag goes as a single bag of the document goes, and the rows left
    // keep the pool's total right.
    // The total the rows left keep loses the bag's volume, whatever another
    // workstation made of it.
    const double volume = mVolumes.value(marca);
    *erro = RemocaoBolsa::remove(*ConexaoPrincipal(), mMovimento, marca, pool, [&](DbConnection &db) {
        // An empty string tells RemocaoBolsa::remove that this step went well; text is the error
        // to report. Subtracting in SQL works on the total stored at that moment: if another
        // workstation made it 600, a bag of 200 leaves 400, whatever this window shows.
        return db.Execute(QStringLiteral("UPDATE BOLSA_MOVIMENTO_BOLSA_ESTOQUE SET VOLUME_FINAL=MAXVALUE(0, "
                                         "COALESCE(VOLUME_FINAL, 0) - ?) WHERE POOL=? AND BOLSA_MOVIMENTO=?"),
                          {volume, pool, mMovimento})
                   ? QString()
                   : ConflitoGravacao::texto(db.lastError());
    });
    if (!erro->isEmpty())
        return false;
    // linhaRemovida takes unsaved bags' volumes only: this one is taken here.
    mVolumeFinal = novoTotal;
    // The value kept as read has to follow the row just updated, or the next save would take this
    // window's own removal for somebody else's change. With 500 read and 520 typed, removing a bag
    // of 200 leaves 300 as read and 320 in the window, so the typed difference is still written.
    if (mLido.volume.isValid())
        mLido.volume = qMax(0.0, mLido.volume.toDouble() - volume);
    mostraVolume();
    return true;
}

// Shows the filter only for a treatment whose name contains this word, in any letter case. The
// signal behind it comes from a choice made by the user, not from setBoundText, which is why
// AtualizaDados sets the visibility itself.
void frmPool::dcbBeneficiamento_Click()
{
    fraFiltro->setVisible(dcbBeneficiamento->currentText().toUpper().contains(QLatin1String("DELEUCOTIZADA")));
}

// Reading the untouched text back would round the total to the two decimals shown: 280.604 appears
// as 280,60 and would become 280.6.
void frmPool::txtVolume_Final_LostFocus()
{
    // The total as shown is already the number: only a typed one is read.
    if (txtVolume_Final->text() != TextoNumero(mVolumeFinal, 2))
        mVolumeFinal = numeroDe(txtVolume_Final->text());
}

// Checks in a fixed order and reports the first failure only, so the user meets one message at a
// time. It looks at the window alone; whatever depends on the database, such as blood types or
// bags removed elsewhere, is checked in grava inside the transaction. isVisibleTo asks whether the
// filter group is shown within this window, regardless of the window's own visibility.
bool frmPool::ValidaDados()
{
    static const QRegularExpression inicio(QStringLiteral("^[0-9.]*"));
    const QString lido = inicio.match(txtVolume_Final->text().trimmed()).captured(0);
    QString falha;
    if (lido.toDouble() <= 0)
        falha = QStringLiteral("Volume final incorreto!");
    else if (dcbBeneficiamento->BoundText().toString().isEmpty())
        falha = QStringLiteral("Beneficiamento não escolhido!");
    else if (dcbResponsavel->BoundText().toString().isEmpty())
        falha = QStringLiteral("Responsável não pode ser vazio!");
    else if (!QDateTime::fromString(mskData->text(), kFormato).isValid())
        falha = QStringLiteral("Data/Hora inválida!");
    else if (mDia.isValid() && QDateTime::fromString(mskData->text(), kFormato).date() != mDia)
        falha = QStringLiteral("A data/hora de preparo do pool (") + mskData->text()
                + QStringLiteral(") não é do dia do documento (") + mDia.toString(QStringLiteral("dd/MM/yyyy"))
                + QStringLiteral(").");
    else if (fraFiltro->isVisibleTo(this) && dcbFiltro->BoundText().toString().isEmpty())
        falha = QStringLiteral("Filtro não pode ser vazio!");
    else if (mGrade->novas().isEmpty() && mGrade->salvas().isEmpty())
        falha = QStringLiteral("A lista de bolsas está vazia!");
    if (!falha.isEmpty()) {
        aviso(falha, QMessageBox::Critical);
        return false;
    }
    return true;
}

// Writes the pool in one transaction: checks first, then the values shared by the saved rows, then
// the new bags. Once it has begun, every failure rolls it back and returns false with the text in
// erro, so the window can stay open for another try. New rows come last because they copy the
// shared values as stored after the update.
bool frmPool::grava(QString *erro)
{
    DbConnection *db = ConexaoPrincipal();
    if (!db || !db->BeginTrans()) {
        *erro = db ? db->lastError() : QString();
        return false;
    }
    // The common way out on failure. The caller's text, often built from lastError, is already
    // complete before the rollback runs, so the rollback cannot replace it. The test allows for a
    // transaction that has already ended.
    const auto falha = [db, erro](const QString &texto) {
        *erro = ConflitoGravacao::texto(texto);
        if (db->inTransaction())
            db->RollbackTrans();
        return false;
    };
    const QDateTime preparo = QDateTime::fromString(mskData->text(), kFormato);
    const QVariant funcionario = dcbResponsavel->BoundText();
    const QString beneficiamento = dcbBeneficiamento->BoundText().toString();
    const QVariant filtro = fraFiltro->isVisibleTo(this) ? dcbFiltro->BoundText() : QVariant(0);

    // Every bag against the recipient's blood type, as this transaction sees it.
    bool lido = false;
    const int tipoReceptor =
        db->scalar(QStringLiteral("SELECT TIPO_SANGUINEO FROM RECEPTOR WHERE CODIGO=?"), {mReceptor}, &lido).toInt();
    // The flag decides, not the number: a blood type that is null also converts to 0.
    if (!lido)
        return falha(db->lastError());
    // Saved bags are checked again along with the new ones, and all of them before the first
    // write.
    QList<int> linhas = mGrade->salvas();
    linhas += mGrade->novas();
    for (int linha : std::as_const(linhas)) {
        QString erroLeitura;
        const QString recusa = RetiradaBolsa::incompatibilidade(*db, GradeBolsas::codigo(mGrade->marca(linha)),
                                                                tipoReceptor, QVariant(), &erroLeitura);
        // A failed read comes before the verdict, because an empty recusa means compatible only if
        // the data could be read.
        if (!erroLeitura.isEmpty())
            return falha(erroLeitura);
        if (!recusa.isEmpty())
            return falha(recusa);
    }

    qlonglong pool = labNrPool->text().trimmed().toLongLong();
    if (pool > 0) {
        // Held until the end: a send accepted meanwhile waits for this save or stops it.
        const QString enviado = RemocaoBolsa::envioDoPool(*db, mMovimento, pool, true, &lido);
        if (!lido)
            return falha(db->lastError());
        if (!enviado.isEmpty())
            return falha(RemocaoBolsa::poolEnviado(enviado));
    } else {
        // Reached only by a pool without a number, which has no saved rows either, so the update
        // of shared values below is skipped and the new bags take what is in the window.
        const QVariant numero = db->scalar(QStringLiteral("SELECT CODIGO FROM BM_BE_CODIGO_POOL(?)"), {mComponenteSHT},
                                           &lido);
        if (!lido || numero.isNull())
            return falha(QStringLiteral("Não foi possível obter o número do Pool!\n") + db->lastError());
        pool = numero.toLongLong();
        // The number stays with the window: a retry writes the same pool.
        labNrPool->setText(QString::number(pool));
    }

    const QDate dia = preparo.date();
    RetiradaBolsa retirada(*db);
    const QString gravacao = QStringLiteral("Não foi possível atualizar a tabela Bolsas movimento do POOL!\n");
    for (int linha : mGrade->salvas()) {
        const int bolsa = mGrade->marca(linha);
        bool lida = false;
        // A saved row on the screen may have left the pool since it was loaded. A count of 0 stops
        // the save, so that the pool is not written with a total that still includes that bag.
        const int ficou = db->scalar(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE "
                                                    "BOLSA_MOVIMENTO=? AND BOLSA_ESTOQUE=? AND POOL=?"),
                                     {mMovimento, bolsa, pool}, &lida)
                              .toInt();
        if (!lida)
            return falha(gravacao + db->lastError());
        if (ficou == 0)
            return falha(gravacao + QStringLiteral("A bolsa ") + axgBolsa->TextMatrix(linha, 1)
                         + QStringLiteral(" foi retirada do pool por outra estação."));
    }
    // What the pool's bags share, written only where changed here and never
    // over what another workstation stored since; the bags added take it as
    // it is stored then.
    QVariantList comum{preparo, funcionario, beneficiamento, mVolumeFinal};
    if (!mGrade->salvas().isEmpty()) {
        // Each column goes in with the value read at loading, the value wanted now and the label
        // for a message. If 500 was read and the window now has 750, the total is written; if
        // another workstation has stored 600 meanwhile, the save ends in Alterada.
        GuardaDoLido::Escrita escrita(QStringLiteral("BOLSA_MOVIMENTO_BOLSA_ESTOQUE"),
                                      {QStringLiteral("POOL"), QStringLiteral("BOLSA_MOVIMENTO")}, {pool, mMovimento});
        escrita.poe(QStringLiteral("DATA_HORA_POOL"), mLido.data, preparo, QStringLiteral("Data/Hora de preparo"));
        escrita.poe(QStringLiteral("FUNCIONARIO"), mLido.funcionario, funcionario, QStringLiteral("Responsável"));
        escrita.poe(QStringLiteral("BENEFICIAMENTO"), mLido.beneficiamento, beneficiamento,
                    QStringLiteral("Beneficiamento"));
        escrita.poe(QStringLiteral("VOLUME_FINAL"), mLido.volume, mVolumeFinal, QStringLiteral("Volume final"));
        QString recusa;
        switch (escrita.grava(*db, &recusa)) {
        case GuardaDoLido::Escrita::Gravada: break;
        case GuardaDoLido::Escrita::Alterada:
            *erro = recusa;
            db->RollbackTrans();
            return false;
        case GuardaDoLido::Escrita::Inexistente:
        case GuardaDoLido::Escrita::Falhou: return falha(gravacao + recusa);
        }
        const RecordsetPtr guardado = db->openRecordset(
            QStringLiteral("SELECT FIRST 1 DATA_HORA_POOL, FUNCIONARIO, BENEFICIAMENTO, VOLUME_FINAL FROM "
                           "BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE POOL=? AND BOLSA_MOVIMENTO=?"),
            {pool, mMovimento});
        if (!guardado || guardado->Eof())
            return falha(gravacao + db->lastError());
        guardado->MoveFirst();
        // By position: the SELECT above, comum and the INSERT below all use the order date,
        // employee, treatment, volume. A change to one needs the same change in the others.
        for (int i = 0; i < comum.size(); ++i)
            comum[i] = guardado->value(i);
    }
    for (int linha : mGrade->novas()) {
        // Unsaved rows carry a negative mark, so the code has to be taken out of it before it is
        // used as a key. The claim and the insert share the transaction: if a later bag fails, the
        // earlier claims are undone too.
        const int bolsa = GradeBolsas::codigo(mGrade->marca(linha));
        // Claimed here: of two workstations pooling one bag, one wins.
        if (!retirada.retira(bolsa, RetiradaBolsa::Transfusao, dia, mReceptor))
            return falha(retirada.msgErro());
        if (!db->Execute(QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO,BOLSA_ESTOQUE,POOL,"
                                        "DATA_HORA_POOL,FUNCIONARIO,BENEFICIAMENTO,VOLUME_FINAL,REACAO_TRANSFUSIONAL,"
                                        "CONFIRMADO,PROVA_CRUZADA,FILTRO) VALUES (?,?,?,?,?,?,?,0,0,?,?)"),
                         {mMovimento, bolsa, pool, comum.at(0), comum.at(1), comum.at(2), comum.at(3),
                          axgBolsa->TextMatrix(linha, 6), filtro.toString().isEmpty() ? QVariant(0) : filtro})) {
            // An empty result means the error is not a refusal recusaDoBanco recognises, and the
            // general message with the database's own text is shown instead.
            const QString recusa = RetiradaBolsa::recusaDoBanco(db->lastError());
            return falha(recusa.isEmpty() ? gravacao + db->lastError() : recusa);
        }
    }
    if (!db->CommitTrans())
        return falha(gravacao + db->lastError());
    return true;
}

// Permission, validation and writing follow in that order, and a failure in any of them leaves the
// window open with its contents. mFechando is set before accept so that a close event raised on
// the way out is let through.
void frmPool::cmdOk_Click()
{
    if (!gPermissao || !gPermissao->Verifica(QStringLiteral("mnuDadLibTraBolsa"), {QStringLiteral("A")})) {
        aviso(QStringLiteral("Usuário sem permissão para esta operação!"), QMessageBox::Information);
        return;
    }
    if (!ValidaDados())
        return;
    QString erro;
    if (!grava(&erro)) {
        aviso(erro, QMessageBox::Information);
        return;
    }
    mFechando = true;
    accept();
}

// Anything but Yes keeps the window open, including dismissing the question.
void frmPool::cmdCancelar_Click()
{
    if (Mensagens::show(this, QMessageBox::Question, kTitulo,
                        QStringLiteral("As alterações realizadas serão perdidas. Deseja continuar?"),
                        QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    mFechando = true;
    reject();
}

// Refuses every close that did not come through OK or Cancel, which set mFechando first; a close
// asked for by the window system would otherwise skip the question about lost changes.
void frmPool::closeEvent(QCloseEvent *event)
{
    if (!mFechando)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// QDialog would reject on Esc without asking, so the key stops here. Enter moves to the next field
// instead of pressing the dialog's default button, except while the grid has the focus; other keys
// keep QDialog's handling.
void frmPool::keyPressEvent(QKeyEvent *event)
{
    const int k = event->key();
    if (k == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && mEnterAvanca) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
