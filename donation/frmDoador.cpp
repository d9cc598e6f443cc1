/*
 * Edits one donor at a time, holding the main row and the photo in two recordsets on two database
 * connections, each with its own binder. AtualizaDados is the hub: a search, an outside opener, a
 * completed save and a delete lead there, and it reloads both recordsets, refills the controls and
 * refreshes the frame's buttons. The constructor creates the boxes before the CamposDoador helpers
 * place and bind them. A save copies controls into the recordsets, then writes the donor first and
 * the photo second.
 */
#include "donation/frmDoador.h"
#include "donation/FotoDoador.h"
#include "session/ConflitoGravacao.h"
#include "controls/Funcoes.h"

#include "controls/CaixaMascarada.h"
#include "controls/CEP.h"
#include "controls/CodeBar128Nox.h"
#include "controls/CursorEspera.h"
#include "controls/DataCombo.h"
#include "controls/ExigeDireito.h"
#include "controls/RegistroDoador.h"
#include "controls/SelectData.h"
#include "controls/frmConCEP.h"
#include "donation/CamposDoador.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/FrameServices.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// One key serves the rights check, opening the window through the frame and the frame's button
// refresh, so it must stay equal to the name the frame knows.
const QString frmDoador::Chave = QStringLiteral("mnuParDoaDoador");

// The donor search and the postal code dialog both go through this function, so replacing it takes
// the blocking exec() out of both.
std::function<void(QDialog &)> frmDoador::exibeModal = [](QDialog &dlg) { dlg.exec(); };

namespace {

const QString SqlDoador = QStringLiteral("SELECT * FROM DOADOR  WHERE CODIGO=?");
// Runs on the photo connection, whose DOADOR table is a different one from the main database's;
// CODIGO is the value that links the two.
const QString SqlFoto = QStringLiteral("SELECT CODIGO,FOTO FROM DOADOR  WHERE CODIGO=?");
// The inner join lists a donor only when NATURALIDADE matches a CIDADE row, and ExtrasPesquisa
// takes the birthplace name from that same join.
const QString SqlPesquisa = QStringLiteral(
    "SELECT DOADOR.CODIGO, DOADOR.NOME AS \"Nome do Doador\", DOADOR.NASCIMENTO AS \"Nascimento\", ")
    + RegistroDoador::sql() + QStringLiteral(" AS \"Registro\" FROM DOADOR INNER JOIN CIDADE ON "
    "CIDADE.CODIGO=DOADOR.NATURALIDADE ORDER BY DOADOR.NOME, DOADOR.NASCIMENTO, DOADOR.MAE ");
const QString ExtrasPesquisa = QStringLiteral(
    " DOADOR.MAE AS \"Nome da mãe\", DOADOR.PAI AS \"Nome do Pai\", CIDADE.NOME AS \"Naturalidade\", "
    "DOADOR.SEXO AS \"Sexo\" ");


/** The register numbers the social-name and e-mail boxes the other way
 *  round from the reception. */
constexpr CamposDoador::Caixas CaixasDoRegistro{5, 4};

} // namespace

frmDoador::frmDoador(QWidget *parent)
    : DataWindow(parent),
      chkCampo(new QCheckBox(QStringLiteral("Clube do doador"), this)),
      mskDataNascimento(CaixaMascarada::nova(this, QStringLiteral("mskDataNascimento"), CaixaMascarada::Data)),
      lblIniciais(new QLabel(this)),
      dcbNaturalidade(novo<DataCombo>(this, QStringLiteral("dcbNaturalidade"))),
      dcbProfissao(novo<DataCombo>(this, QStringLiteral("dcbProfissao"))),
      dcbPais(novo<DataCombo>(this, QStringLiteral("dcbPais"))),
      dcbCidade(novo<DataCombo>(this, QStringLiteral("dcbCidade"))),
      txtCodigoNr(novo<QLineEdit>(this, QStringLiteral("txtCodigoNr"))),
      txtCodigoAno(novo<QLineEdit>(this, QStringLiteral("txtCodigoAno"))),
      imgCampo(new QLabel(this)),
      cmdCEP(new QPushButton(QStringLiteral("..."), this)),
      mFontes(this)
{
    setObjectName(QStringLiteral("frmDoador"));
    setWindowTitle(QStringLiteral("Doador"));
    setChavePermissao(Chave);
    setEnterAvanca(true);
    defineComandos({DocCommand::Abrir, DocCommand::Salvar, DocCommand::Excluir});

    // Slot 6 stays null in this window, so a loop over txtCampo has to test the pointer before
    // using it.
    for (int i = 0; i < int(txtCampo.size()); ++i)
        if (i != 6)
            txtCampo[size_t(i)] = novo<QLineEdit>(this, QStringLiteral("txtCampo(%1)").arg(i));
    for (int i = 0; i < int(dcbCampo.size()); ++i)
        dcbCampo[size_t(i)] = novo<DataCombo>(this, QStringLiteral("dcbCampo(%1)").arg(i));
    // Numbering starts at 1 because the index tells cmdRefresh_Click which list to renew: 1 the
    // profession, 2 the city, 3 the birthplace.
    for (int i = 1; i < int(cmdRefresh.size()); ++i) {
        auto *b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(QStringLiteral("cmdRefresh(%1)").arg(i));
        cmdRefresh[size_t(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { cmdRefresh_Click(i); });
    }
    chkCampo->setObjectName(QStringLiteral("chkCampo"));
    lblIniciais->setObjectName(QStringLiteral("lblIniciais"));
    imgCampo->setObjectName(QStringLiteral("imgCampo"));
    imgCampo->setScaledContents(true);
    // The divisions are exact and give a box of 102 by 139 pixels; with scaled contents, a photo
    // of any size is stretched to fill it.
    imgCampo->setFixedSize(1530 / 15, 2085 / 15);
    imgCampo->setFrameShape(QFrame::Box);
    cmdCEP->setObjectName(QStringLiteral("cmdCEP"));
    cmdCEP->setToolTip(QStringLiteral("Clique aqui para busca de CEP"));
    // The registration number is the reception's: shown large, never edited.
    QFont grande = txtCodigoNr->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    for (QLineEdit *c : {txtCodigoNr, txtCodigoAno})
        c->setFont(grande);
    RegistroDoador::soLeitura(txtCodigoNr, txtCodigoAno);

    auto *grade = new QGridLayout(this);
    int linha = 0;
    // Puts the label on row linha and the control on the row below, so a band of fields takes two
    // rows and linha must grow by 2 before the next. It reads linha by reference, so the current
    // value counts at each call.
    auto par = [&](const QString &rotulo, QWidget *w, int col, int span = 1) {
        grade->addWidget(new QLabel(rotulo, this), linha, col);
        grade->addWidget(w, linha + 1, col, 1, span);
    };
    CamposDoador::poeIdentificacao(*this, grade, linha, CaixasDoRegistro);
    linha += 4;
    par(QStringLiteral("Pai"), txtCampo[1], 0, 2);
    par(QStringLiteral("Mãe"), txtCampo[2], 2, 2);
    grade->addWidget(chkCampo, linha + 1, 4);
    linha += 2;
    par(QStringLiteral("Naturalidade"), dcbNaturalidade, 0, 2);
    grade->addWidget(cmdRefresh[3], linha + 1, 2);
    par(QStringLiteral("Estado Civil"), dcbCampo[3], 3);
    par(QStringLiteral("Raça"), dcbCampo[2], 4);
    linha += 2;
    par(QStringLiteral("Escolaridade"), dcbCampo[4], 0);
    par(QStringLiteral("Profissão"), dcbProfissao, 1);
    grade->addWidget(cmdRefresh[1], linha + 1, 2);
    par(QStringLiteral("Religião"), dcbCampo[1], 3);
    par(QStringLiteral("Nacionalidade"), dcbCampo[5], 4);
    par(QStringLiteral("País de origem"), dcbPais, 5);
    linha += 2;
    CamposDoador::poeEndereco(*this, grade, linha);
    linha += 2;
    par(QStringLiteral("Cidade"), dcbCidade, 0, 2);
    grade->addWidget(cmdRefresh[2], linha + 1, 2);
    par(QStringLiteral("E-mail"), txtCampo[4], 3, 3);
    linha += 2;
    CamposDoador::poeFones(*this, grade, linha);

    CamposDoador::prepara(*this, mFontes, ConexaoPrincipal());
    auto campos = CamposDoador::colunas(*this, CaixasDoRegistro);
    // The club box joins the columns the helper returns, so the loop below binds it to mBDoador
    // and it is loaded and saved with the rest of the row.
    campos.emplace_back(chkCampo, "CLUBE_DOADOR");
    for (const auto &[w, campo] : campos) {
        w->setProperty("Tag", QStringLiteral("DOADOR"));
        mBDoador.liga(w, QLatin1String(campo));
    }
    imgCampo->setProperty("Tag", QStringLiteral("FOTO"));
    mBFoto.liga(imgCampo, QStringLiteral("FOTO"));

    // These filters are what lets eventFilter see a box lose focus; without them
    // txtCampo_LostFocus would not run.
    for (QLineEdit *caixa : txtCampo)
        if (caixa)
            caixa->installEventFilter(this);
    connect(cmdCEP, &QPushButton::clicked, this, &frmDoador::cmdCEP_Click);

    // The photo database has a connection of its own, one per window.
    mFoto = AbreConexaoFoto();
    mFontes.atualiza();
}

frmDoador::~frmDoador() = default;

// Returns null when there is no frame or when the frame's window is not a frmDoador; qobject_cast
// passes a null through. Otherwise the window comes back with the requested donor loaded.
frmDoador *frmDoador::AbreDoador(int Codigo)
{
    FrameServices *frame = FrameServices::instance();
    auto *w = frame ? qobject_cast<frmDoador *>(frame->abreJanela(Chave)) : nullptr;
    if (w)
        w->AtualizaDados(Codigo);
    return w;
}

void frmDoador::mensagem(const QString &texto)
{
    Mensagens::show(this, QMessageBox::Information, windowTitle(), texto);
}

// The letters used here are C before a search, A before a save and E before a delete.
bool frmDoador::permite(const char *direito)
{
    return exigeDireito(*this, QLatin1String(direito));
}

// --- loading

void frmDoador::AtualizaDados(int Codigo)
{
    // Set first because carregaFoto reads mCodigo, not the parameter, for its query and for a new
    // photo row.
    mCodigo = Codigo;
    FBDataProvider dp;
    dp.setFBConexao(ConexaoPrincipal());
    mRsDoador = dp.rsOpen(SqlDoador, QVariantList{Codigo});
    // The donor's row is every donation's: a save writes only what was
    // changed here, and never over what another workstation stored since.
    if (mRsDoador)
        mRsDoador->setGuardaLido(true);
    mBDoador.setRecordset(mRsDoador);
    mBDoador.carrega();
    if (mRsDoador)
        RegistroDoador::mostra(txtCodigoNr, txtCodigoAno, mRsDoador);
    carregaFoto();
    AtualizaBotoes();
}

void frmDoador::carregaFoto()
{
    // Dropped before the connection test, so that with the photo database closed the binder
    // receives null rather than the previous donor's photo, and Salvar skips the photo steps.
    mRsFoto.reset();
    if (mFoto && mFoto->Aberta()) {
        FBDataProvider foto;
        foto.setFBConexao(mFoto->Ativa());
        mRsFoto = foto.rsOpen(SqlFoto, QVariantList{mCodigo});
        if (mRsFoto)
            mRsFoto->setGuardaLido(true);
    }
    // A donor without a photo row gets one at the next save (made there so
    // that another workstation's, made meanwhile, is kept).
    const bool doador = mRsDoador && !mRsDoador->Eof();
    // The donor test matters after a delete: AtualizaDados(-1) finds no donor, so no photo row is
    // prepared for code -1.
    if (mRsFoto && mRsFoto->Eof() && doador) {
        mRsFoto->AddNew();
        mRsFoto->setValue(QStringLiteral("CODIGO"), mCodigo);
    }
    mBFoto.setRecordset(mRsFoto);
    mBFoto.carrega();
}

// --- commands

void frmDoador::Abrir()
{
    if (!permite("C"))
        return;
    frmSearchDoadorDoacao dlg(this);
    dlg.txtTriagem->hide();
    dlg.lblTriagem->hide();
    dlg.setWindowTitle(QStringLiteral("Pesquisa de Doador"));
    dlg.ColWidth(2, 280);
    dlg.setOrdemSemNome(frmSearchDoadorDoacao::OrdemDoadoresSemNome);
    // A result of 0 leaves the loaded donor on screen. The where clause and its parameters are
    // members, so they outlive this dialog and are handed to the next search.
    if (const int codigo = dlg.PesquisaLembrada(SqlPesquisa, ExtrasPesquisa, mSqlWhere, mParamsWhere, exibeModal,
                                                QStringLiteral("Pesquisa de doador")))
        AtualizaDados(codigo);
    txtCampo[0]->setFocus();
}

bool frmDoador::ValidaDados()
{
    // An empty text means the data passed; otherwise it is the message to show. The user has been
    // told by the time false is returned, so the caller just stops.
    const QString falha = Recepcao::ValidaDoador(CamposDoador::le(*this));
    if (falha.isEmpty())
        return true;
    Mensagens::show(this, QMessageBox::Critical, windowTitle(), falha);
    return false;
}

void frmDoador::Salvar()
{
    if (!permite("A") || !ValidaDados())
        return;
    if (!mRsDoador || mRsDoador->Eof()) {
        mensagem(QStringLiteral("Nenhum doador carregado!"));
        return;
    }
    // Comes before the batch so that whatever it sets in the donor recordset goes out in the same
    // UpdateBatch.
    CamposDoador::montaIniciais(*this, *mRsDoador);
    QString erro;
    // Both binders must succeed before UpdateBatch runs, so a photo value that is refused also
    // holds back the donor's row. Without a photo recordset only the donor is copied.
    if (!mBDoador.grava(&erro) || (mRsFoto && !mBFoto.grava(&erro))) {
        mensagem(erro);
        return;
    }
    CursorEspera espera;
    // A failure returns without reloading, which leaves the user's entries on screen.
    if (!mRsDoador->UpdateBatch()) {
        mensagem(ConflitoGravacao::texto(mBDoador.erroDaGravacao()));
        return;
    }
    // The photo database shares no transaction with the main one: a photo
    // that could not be written is told.
    if (QString falha; mRsFoto && !FotoDoador::grava(*mRsFoto, &falha))
        mensagem(QStringLiteral("Os dados do doador foram gravados, mas não foi possível gravar a foto:\n") + falha);
    // Shown as stored, another workstation's kept change included.
    AtualizaDados(mCodigo);
}

void frmDoador::Excluir()
{
    // With no donor loaded the code is -1, and the command ends silently before the right is even
    // checked.
    if (mCodigo <= 0 || !permite("E"))
        return;
    if (Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Deseja realmente excluir a informação?"),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    FBDataProvider dp;
    dp.setFBConexao(ConexaoPrincipal());
    // A statement that runs but removes no row, for example because the donor was already deleted
    // elsewhere, counts as a failure too, and the photo is then left alone.
    if (!dp.rsSQL(QStringLiteral("DELETE FROM DOADOR WHERE CODIGO=?"), {mCodigo}) || dp.RecordsAffected() < 1) {
        mensagem(QStringLiteral("Não foi possível excluir os dados!"));
        return;
    }
    // Starts as whether the photo connection is open, so a closed one leads straight to the
    // message below. Once open, the statement's success decides; the row count is not consulted,
    // so a donor without a photo row raises no message.
    bool fotoExcluida = mFoto && mFoto->Aberta();
    if (fotoExcluida) {
        FBDataProvider foto;
        foto.setFBConexao(mFoto->Ativa());
        fotoExcluida = foto.rsSQL(QStringLiteral("DELETE FROM DOADOR WHERE CODIGO=?"), {mCodigo});
    }
    if (!fotoExcluida)
        mensagem(QStringLiteral("Não foi possível excluir a Foto do Doador!"));
    // The donor row is gone either way: the window shows what is stored.
    AtualizaDados(-1);
}

// --- frame

void frmDoador::AtualizaBotoes()
{
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(Chave);
}

void frmDoador::aoAtivar()
{
    // Empty unless a refresh button was used since the last reread, so ordinary activations query
    // nothing.
    if (mAtualizaCombo.isEmpty())
        return;
    // Profession has its own combo; "Cidade" and "Naturalidade" both take the other branch, since
    // both lists come from the city register.
    if (mAtualizaCombo == QLatin1String("Profissao"))
        dcbProfissao->releMantendoTexto();
    else
        CamposDoador::releCidades(*this);
    mAtualizaCombo.clear();
}

void frmDoador::aoFechar()
{
    // The empty key replaces this window's own, so the frame's buttons stop following its rights
    // once it closes.
    if (FrameServices *frame = FrameServices::instance())
        frame->PermissaoMenuBotoes(QString());
    mRsDoador.reset();
    mRsFoto.reset();
}

// --- fields

bool frmDoador::eventFilter(QObject *watched, QEvent *event)
{
    // The focus loss is handled here but not consumed: the event still goes on to DataWindow and
    // to the box itself.
    if (event->type() == QEvent::FocusOut)
        for (int i = 0; i < int(txtCampo.size()); ++i)
            if (txtCampo[size_t(i)] && watched == txtCampo[size_t(i)])
                txtCampo_LostFocus(i);
    return DataWindow::eventFilter(watched, event);
}

void frmDoador::txtCampo_LostFocus(int index)
{
    // Must receive the same box numbering as the layout and the binding, because boxes 4 and 5 are
    // swapped relative to the reception.
    CamposDoador::formataAoSair(txtCampo[size_t(index)], index, CaixasDoRegistro, lblIniciais);
}

// Not frmConCEP::buscaEndereco: here the street and district boxes keep
// what they hold even when the lookup finds a single address.
void frmDoador::cmdCEP_Click()
{
    CursorEspera espera;
    frmConCEP dlg(this);
    CEP cep;
    const QString postal = txtCampo[7]->text();
    // A box holding just ".." counts as having no postal code, so the dots do not become a search
    // term.
    cep.setZipPostal(postal.trimmed() == QLatin1String("..") ? QString() : postal);
    // Only the text before the first comma is searched: "Rua das Flores, 120" is looked up as "Rua
    // das Flores", without the house number.
    cep.setAdress(AbreviaLogradouro(txtCampo[8]->text().section(QLatin1Char(','), 0, 0), true));
    cep.setAdress2(AbreviaLogradouro(txtCampo[9]->text(), true));
    // City codes of 1 or below, and an empty selection, which converts to 0, leave the city out of
    // the search.
    cep.setCity(dcbCidade->BoundText().toInt() > 1 ? dcbCidade->currentText() : QString());
    dlg.setCEP(&cep);
    // Exactly one match needs no choice, so the dialog is shown for any other result.
    if (dlg.Procurar(true) != 1) {
        // Takes the wait cursor off while the user works in the dialog. It is pushed back
        // afterwards because Qt keeps override cursors on a stack, and espera still has its own to
        // remove at the end.
        QApplication::restoreOverrideCursor();
        exibeModal(dlg);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (txtCampo[8]->text().isEmpty())
        txtCampo[8]->setText(cep.Adress());
    if (txtCampo[9]->text().isEmpty())
        txtCampo[9]->setText(cep.Adress2());
    // findText gives -1 for a name missing from the list, and the city already chosen then stays.
    const int cidade = dcbCidade->findText(cep.City());
    if (cidade >= 0)
        dcbCidade->setCurrentIndex(cidade);
    // Unlike the street and district, the postal code is replaced even when the box was already
    // filled.
    txtCampo[7]->setText(cep.ZipPostal());
}

void frmDoador::cmdRefresh_Click(int index)
{
    FrameServices *frame = FrameServices::instance();
    if (!frame)
        return;
    // Indexes 2 and 3 open the same city register. The name noted next is what makes aoAtivar
    // reread the lists when the user comes back to this window.
    frame->abreJanela(index == 1 ? QStringLiteral("mnuDadCadProfissao") : QStringLiteral("mnuDadCadCidade"));
    mAtualizaCombo = index == 1 ? QStringLiteral("Profissao")
                     : index == 2 ? QStringLiteral("Cidade")
                                  : QStringLiteral("Naturalidade");
}
