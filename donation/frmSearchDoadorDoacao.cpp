/*
 * Finds a donor, a donation or a recipient by registration, number, or name and birth date, and
 * hands back the first column of the chosen row in xCodigo. setSQL prepares the base query,
 * montaCondicao turns the boxes into a condition with its values, and Procurar joins the two, runs
 * the query and fills the grid. sqlWhere and mParams belong together and must change together.
 * Procurar reads the boxes only while sqlWhere is empty, so a caller can preset a remembered
 * condition and the search button clears it first. A pick ends in escolhe; cancelling leaves
 * xCodigo at zero.
 */
#include "donation/frmSearchDoadorDoacao.h"

#include "donation/Elegibilidade.h"
#include "donation/Recepcao.h"
#include "controls/CabecalhoDeLinhas.h"
#include "controls/CaixaMascarada.h"
#include "controls/CodeBar128Nox.h"
#include "controls/ConsultaEmEspera.h"
#include "controls/CursorEspera.h"
#include "controls/LarguraColunas.h"
#include "controls/RecordsetTableModel.h"
#include "controls/RegistroDoador.h"
#include "controls/TeclaAdiante.h"
#include "controls/frmSearch.h"
#include "session/Conexao.h"
#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "session/RunState.h"

#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <cmath>

// A reference and not a copy: it can be bound before frmSearch's string is constructed, so the
// order in which the two source files initialise their statics does not matter.
const QString &frmSearchDoadorDoacao::Placeholder = frmSearch::Placeholder;

namespace {

// The whole text must be a number, blanks around it aside: " 12 " gives 12, while "12a" and an
// empty text give false and leave 0 in *valor.
bool inteiro(const QString &texto, qint64 *valor)
{
    bool ok = false;
    *valor = texto.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

frmSearchDoadorDoacao::frmSearchDoadorDoacao(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      lblNome(new QLabel(QStringLiteral("Doador"), this)),
      txtNome(new QLineEdit(this)),
      lblDataNascimento(new QLabel(QStringLiteral("Data Nascimento"), this)),
      mskDataNascimento(CaixaMascarada::nova(this, QStringLiteral("mskDataNascimento"), CaixaMascarada::Data)),
      lblRegistro(new QLabel(QStringLiteral("Registro"), this)),
      txtRegistro(new QLineEdit(this)),
      lblTriagem(new QLabel(QStringLiteral("Nº da Triagem"), this)),
      txtTriagem(new QLineEdit(this)),
      botPesquisar(new QPushButton(QStringLiteral("&Procurar"), this)),
      botCancelar(new QPushButton(QStringLiteral("&Cancelar"), this)),
      dgPesquisa(new QTableView(this)),
      mModelo(new RecordsetTableModel(this)), mEspera(new ConsultaEmEspera(this))
{
    setObjectName(QStringLiteral("frmSearchDoadorDoacao"));
    setWindowTitle(QStringLiteral("Pesquisa de Doador/Doação"));
    const std::pair<QWidget *, const char *> nomes[] = {
        {lblNome, "lblNome"},         {txtNome, "txtNome"},           {lblDataNascimento, "lblDataNascimento"},
        {mskDataNascimento, "mskDataNascimento"}, {lblRegistro, "lblRegistro"}, {txtRegistro, "txtRegistro"},
        {lblTriagem, "lblTriagem"},   {txtTriagem, "txtTriagem"},     {botPesquisar, "botPesquisar"},
        {botCancelar, "botCancelar"}, {dgPesquisa, "dgPesquisa"},
    };
    for (const auto &[w, n] : nomes)
        w->setObjectName(QLatin1String(n));
    txtNome->setToolTip(QStringLiteral(
        "Utilize % para busca avançada (Ex: %josé, encontraria \"José Maria e Maria José\")"));
    // The hint shows in the empty box, never as a name in it: a search by
    // the registration or the number leaves the box empty. Callers that set
    // the hint as the text get the empty box.
    txtNome->setPlaceholderText(Placeholder);
    connect(txtNome, &QLineEdit::textChanged, this, [this](const QString &texto) {
        // Clearing emits textChanged again, but that second call no longer finds the hint, so the
        // recursion ends there.
        if (texto == Placeholder)
            txtNome->clear();
    });
    dgPesquisa->setToolTip(QStringLiteral("Clique na linha ou pressione Enter para selecionar a informação!"));
    dgPesquisa->setVerticalHeader(new CabecalhoDeLinhas(dgPesquisa));
    dgPesquisa->setModel(mModelo);
    dgPesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgPesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid is enabled only while it holds found rows; Procurar switches it after each search
    // it runs, and dgPesquisa_Click checks it.
    dgPesquisa->setEnabled(false);

    auto *grade = new QGridLayout(this);
    grade->addWidget(lblNome, 0, 0);
    grade->addWidget(txtNome, 1, 0);
    grade->addWidget(lblDataNascimento, 0, 1);
    grade->addWidget(mskDataNascimento, 1, 1);
    grade->addWidget(lblRegistro, 0, 2);
    grade->addWidget(txtRegistro, 1, 2);
    grade->addWidget(lblTriagem, 0, 3);
    grade->addWidget(txtTriagem, 1, 3);
    grade->addWidget(botPesquisar, 1, 4);
    grade->addWidget(botCancelar, 1, 5);
    grade->addWidget(dgPesquisa, 2, 0, 1, 6);
    resize(760, 420);

    // eventFilter handles Enter for these five and the birth date's loss of focus; a new input box
    // must be added here to take part.
    for (QWidget *w : {static_cast<QWidget *>(txtNome), static_cast<QWidget *>(mskDataNascimento),
                       static_cast<QWidget *>(txtRegistro), static_cast<QWidget *>(txtTriagem),
                       static_cast<QWidget *>(dgPesquisa)})
        w->installEventFilter(this);

    connect(botPesquisar, &QPushButton::clicked, this, &frmSearchDoadorDoacao::botPesquisar_Click);
    connect(botCancelar, &QPushButton::clicked, this, &frmSearchDoadorDoacao::botCancelar_Click);
    connect(dgPesquisa, &QTableView::clicked, this, &frmSearchDoadorDoacao::dgPesquisa_Click);
}

frmSearchDoadorDoacao::~frmSearchDoadorDoacao() = default;

// Besides the labels, mReceptor changes the columns montaCondicao compares and stops the age
// warning in eventFilter.
void frmSearchDoadorDoacao::setFindReceptor(bool)
{
    mReceptor = true;
    lblNome->setText(QStringLiteral("Nome do Receptor"));
    lblRegistro->setText(QStringLiteral("Nº do Prontuário"));
    lblTriagem->hide();
    txtTriagem->hide();
}

// The percentage is added to the width Procurar works out from the field size: 0 keeps it, 50
// makes it half as wide again. It takes effect at the next search, so set it before Procurar.
void frmSearchDoadorDoacao::ColWidth(quint8 i, qint16 percent)
{
    mLargura[i] = percent;
}

// Without a current row the first one is read. An empty result or a column out of range gives an
// invalid QVariant. Columns count from 0, the hidden code.
QVariant frmSearchDoadorDoacao::getColValue(qint16 col) const
{
    const QModelIndex atual = dgPesquisa->currentIndex();
    const int linha = atual.isValid() ? atual.row() : 0;
    if (linha < 0 || linha >= mModelo->rowCount() || col < 0 || col >= mModelo->columnCount())
        return {};
    return mModelo->value(linha, col);
}

const QString frmSearchDoadorDoacao::MarcaCondicao = QStringLiteral("/*CONDICAO*/");
// The name made an expression: no index is read down it.
const QString frmSearchDoadorDoacao::OrdemDoadoresSemNome =
    QStringLiteral("ORDER BY DOADOR.NOME || '', DOADOR.NASCIMENTO, DOADOR.MAE");

// sqlValor must begin with "SELECT", as its first six characters are cut off to insert the row
// limit. Extra fields go before the last FROM, which needs a blank in front: "SELECT A FROM B"
// with "C" becomes "SELECT A,C  FROM B". An empty query is refused and leaves the earlier mBase in
// place.
bool frmSearchDoadorDoacao::setSQL(const QString &sqlValor, const QString &sqlFieldsAdd)
{
    if (sqlValor.isEmpty()) {
        Mensagens::show(this, QMessageBox::Information, QStringLiteral("Pesquisa de informações"),
                        QStringLiteral("Não foi possível definir a pesquisa!"));
        return false;
    }
    QString sql = sqlValor;
    if (!sqlFieldsAdd.isEmpty()) {
        const int de = sql.toUpper().lastIndexOf(QLatin1String("FROM"));
        if (de >= 2)
            sql = sql.left(de - 1) + QLatin1Char(',') + sqlFieldsAdd + QLatin1Char(' ') + sql.mid(de - 1);
    }
    // A query that brings its own FIRST keeps it; others return at most 100 rows, however broad
    // the search.
    if (!sql.toUpper().contains(QLatin1String(" FIRST ")))
        sql = QStringLiteral("SELECT FIRST 100 SKIP 0 ") + sql.mid(6);
    mBase = sql;
    return true;
}

// The first filled box decides: the registration, then the number, and only then name and birth
// date, which may be combined. It returns false just for a registration or number that cannot be
// read; with nothing usable typed it returns true and leaves sqlWhere empty, a case Procurar tests
// for itself.
bool frmSearchDoadorDoacao::montaCondicao()
{
    QStringList partes;
    mParams.clear();
    mPorRegistro = false;
    const QString registro = txtRegistro->text().trimmed();
    const QString triagem = txtTriagem->text().trimmed();
    if (!registro.isEmpty()) {
        mPorRegistro = true;
        if (mReceptor) {
            partes << QStringLiteral("BOLSA_MOVIMENTO.PRONTUARIO=?");
            mParams << registro;
        } else {
            qint64 nr = 0;
            qint64 ano = 0;
            const int ponto = registro.indexOf(QLatin1Char('.'));
            // "1234" finds that number in every year, "1234.15" only number 1234 of year 15. Both
            // sides of the point must be numbers, so "1234." is refused.
            if (ponto < 0) {
                if (!inteiro(registro, &nr))
                    return false;
                partes << QStringLiteral("DOADOR.CODIGO_NR=?");
                mParams << nr;
            } else {
                if (!inteiro(registro.left(ponto), &nr) || !inteiro(registro.mid(ponto + 1), &ano))
                    return false;
                // This year typed whole is the registration of its two digits.
                QString semAno;
                if (const QVariant doisDigitos = RegistroDoador::anoDigitado(registro.mid(ponto + 1), &semAno);
                    doisDigitos.isValid())
                    ano = doisDigitos.toInt();
                partes << QStringLiteral("DOADOR.CODIGO_NR=? AND DOADOR.CODIGO_ANO=?");
                mParams << nr << ano;
            }
        }
    } else if (!triagem.isEmpty()) {
        qint64 numero = 0;
        if (!inteiro(triagem, &numero))
            return false;
        partes << QStringLiteral("DOACAO.NUMERO=?");
        mParams << numero;
    } else {
        const QString nome = txtNome->text();
        if (!nome.trimmed().isEmpty()) {
            const QString chave = RemoveAcentos(nome, CodeBar128Nox::vbUpperCase);
            const QString coluna = mReceptor ? QStringLiteral("RECEPTOR.NOME") : QStringLiteral("DOADOR.NOME");
            // A plain beginning uses the name's index; "%" asks for a pattern.
            if (chave.contains(QLatin1Char('%'))) {
                partes << coluna + QStringLiteral(" LIKE ?");
                // The closing "%" is added here, so "%JOSE" becomes "%JOSE%" and finds the name in
                // any position.
                mParams << chave + QLatin1Char('%');
            } else {
                partes << coluna + QStringLiteral(" STARTING WITH ?");
                mParams << chave;
            }
        }
        // A date typed in part is not valid and simply stays out of the condition; it raises no
        // error.
        const QDate nascimento = QDate::fromString(mskDataNascimento->text(), QStringLiteral("dd/MM/yyyy"));
        if (nascimento.isValid()) {
            partes << (mReceptor ? QStringLiteral("RECEPTOR.NASCIMENTO=?") : QStringLiteral("DOADOR.NASCIMENTO=?"));
            mParams << nascimento;
        }
    }
    sqlWhere = partes.join(QStringLiteral(" AND "));
    return true;
}

// where and params go in as the last condition used and come back as the new one, but only after a
// pick; a cancelled search returns 0 and leaves both untouched. The search runs before the dialog
// is shown, so the remembered list is already there. exibe must return only once the dialog has
// closed, because xCodigo is read right after it.
int frmSearchDoadorDoacao::PesquisaLembrada(const QString &sqlValor, const QString &sqlFieldsAdd, QString &where,
                                            QVariantList &params, const std::function<void(QDialog &)> &exibe,
                                            const QString &tituloFalha)
{
    if (!setSQL(sqlValor, sqlFieldsAdd)) {
        Mensagens::show(parentWidget(), QMessageBox::Information, tituloFalha,
                        QStringLiteral("Não foi possível montar pesquisa!"));
        return 0;
    }
    txtNome->clear();
    setSqlWhere(where, params);
    Procurar();
    exibe(*this);
    if (xCodigo <= 0)
        return 0;
    where = sqlWhere;
    params = sqlWhereParams();
    return xCodigo;
}

// True means the grid holds at least one row. False covers the rest: a query still running,
// nothing to search for, unreadable input, a cancelled or failed query, and an empty result.
bool frmSearchDoadorDoacao::Procurar()
{
    if (mEspera->ocupada())
        return false;
    mCancelada = false;
    CursorEspera espera;
    if (sqlWhere.isEmpty()) {
        if (!montaCondicao()) {
            sqlWhere.clear();
            mParams.clear();
            dgPesquisa->setEnabled(false);
            Mensagens::show(this, QMessageBox::NoIcon, windowTitle(), QStringLiteral("Valor de busca inválido!"));
            return false;
        }
        // With no condition the query is not run at all, and the grid keeps what it showed.
        if (sqlWhere.isEmpty())
            return false;
    }
    const QString condicao = QLatin1Char('(') + sqlWhere + QLatin1Char(')');
    QVariantList valores = mParams;
    QString base = mPorRegistro && !mBaseRegistro.isEmpty() ? mBaseRegistro : mBase;
    // The test reads the condition's text and not the name box, so it also holds for a condition
    // preset by the caller. Without a name, the text from the last ORDER BY on is replaced by
    // mOrdemSemNome, if one is set.
    const bool porNome = sqlWhere.contains(QLatin1String(" STARTING WITH ")) || sqlWhere.contains(QLatin1String(" LIKE "));
    if (const int ordem = base.lastIndexOf(QLatin1String("ORDER BY")); !porNome && !mOrdemSemNome.isEmpty() && ordem > 0)
        base = base.left(ordem) + mOrdemSemNome;
    if (const qsizetype marcas = base.count(MarcaCondicao)) {
        // The caller placed the condition itself, once or more: each place
        // gets it with its own values.
        mUltimo = base;
        mUltimo.replace(MarcaCondicao, condicao);
        // Values are bound by position, and valores already holds one set. Two marks with the
        // values 1234 and 15 need 1234, 15, 1234, 15.
        for (qsizetype m = 1; m < marcas; ++m)
            valores += mParams;
    } else {
        const QString conector =
            base.contains(QLatin1String("WHERE")) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
        // The character before ORDER BY lands in both halves, which keeps the blank after the
        // closing bracket. WHERE and ORDER BY are matched in capitals, so the base query must
        // write them that way.
        const int ordem = base.indexOf(QLatin1String("ORDER BY"));
        mUltimo = ordem > 0 ? base.left(ordem) + conector + condicao + base.mid(ordem - 1)
                            : base + conector + condicao;
    }

    RecordsetPtr rs;
    DbConnection *conexao = ConexaoPrincipal();
    if (conexao && condicao.contains(QLatin1String(" LIKE "))) {
        // A name pattern is looked for in every name of the table.
        QString erro;
        switch (mEspera->executa(*conexao, mUltimo, valores, &rs, &erro)) {
        case ConsultaEmEspera::Pronta:
            break;
        // mCancelada lets botPesquisar_Click tell a cancelled search from one that found nothing,
        // and so keep quiet.
        case ConsultaEmEspera::Cancelada:
            mCancelada = true;
            mRs.reset();
            mModelo->setRecordset(Recordset::create({}));
            dgPesquisa->setEnabled(false);
            return false;
        // rs is then handled by the null check further down, which empties and disables the grid.
        case ConsultaEmEspera::Falhou:
            FBDataProvider::avisaFalhaLeitura(mUltimo, erro);
            break;
        }
    } else if (conexao) {
        FBDataProvider dp;
        dp.setFBConexao(conexao);
        rs = dp.rsOpen(mUltimo, valores);
    }
    mRs = rs;
    mModelo->setRecordset(rs ? rs : Recordset::create({}));
    if (!rs) {
        dgPesquisa->setEnabled(false);
        Mensagens::show(this, QMessageBox::NoIcon, windowTitle(), QStringLiteral("Valor de busca inválido!"));
        return false;
    }
    const int colunas = mModelo->columnCount();
    // Column 0 carries the code escolhe returns; it is hidden from the user but must stay first in
    // the base query.
    if (colunas > 0)
        dgPesquisa->setColumnHidden(0, true);
    // A font sized in pixels reports no point size, hence the fallback. A field of 40 characters
    // at 8.25 points with 0 percent gives 5 * 40 * 8.25 = 1650 twips, which at 96 dpi (1440 twips
    // to the inch) is 110 pixels.
    const double pontos = dgPesquisa->font().pointSizeF() > 0 ? dgPesquisa->font().pointSizeF() : 8.25;
    const double pixelsPorTwip = dgPesquisa->logicalDpiX() / 1440.0;
    for (int c = 1; c < colunas && c < 256; ++c) {
        const Field campo = rs->Fields(c);
        if (campo.Type() == FieldTypes::adVarChar) {
            const double twips = 5.0 * campo.DefinedSize() * pontos * (1.0 + mLargura[size_t(c)] / 100.0);
            dgPesquisa->setColumnWidth(c, qMax(0, int(std::lround(twips * pixelsPorTwip))));
        }
    }
    AlargaColunasAosCabecalhos(dgPesquisa);
    // A registration or a date read in part reads as another.
    AlargaColunasAosValores(dgPesquisa);
    const bool achou = rs->RecordCount() > 0;
    dgPesquisa->setEnabled(achou);
    return achou;
}

// A row outside the list, such as the -1 eventFilter sends when nothing is current, is ignored.
// The row is made current so that getColValue reads the chosen one, on column 1 because column 0
// is hidden. xCodigo is set before closing, as the caller reads it once the dialog ends.
void frmSearchDoadorDoacao::escolhe(int row)
{
    if (row < 0 || row >= mModelo->rowCount())
        return;
    dgPesquisa->setCurrentIndex(mModelo->index(row, qMin(1, mModelo->columnCount() - 1)));
    xCodigo = mModelo->value(row, 0).toInt();
    hide();
    setResult(QDialog::Accepted);
    done(QDialog::Accepted);
}

void frmSearchDoadorDoacao::botPesquisar_Click()
{
    // Without this Procurar would repeat the last condition and ignore what is in the boxes now.
    sqlWhere.clear();
    mParams.clear();
    if (Procurar()) {
        dgPesquisa->setFocus();
        // Making the first row current lets Enter pick it at once.
        dgPesquisa->setCurrentIndex(mModelo->index(0, qMin(1, mModelo->columnCount() - 1)));
        return;
    }
    if (mCancelada)
        return;
    Mensagens::show(this, QMessageBox::Information, windowTitle(),
                    QStringLiteral("Não foi encontrada nenhuma informação para a chave selecionada!"));
}

void frmSearchDoadorDoacao::botCancelar_Click()
{
    reject();
}

// Zero is what PesquisaLembrada takes as no choice; without it a code from an earlier use of the
// dialog would be returned again.
void frmSearchDoadorDoacao::reject()
{
    xCodigo = 0;
    QDialog::reject();
}

// Picking and cancelling both pass through here, so a query still running is stopped before the
// dialog closes.
void frmSearchDoadorDoacao::done(int r)
{
    mEspera->cancela();
    QDialog::done(r);
}

void frmSearchDoadorDoacao::dgPesquisa_Click(const QModelIndex &index)
{
    if (dgPesquisa->isEnabled() && index.isValid())
        escolhe(index.row());
}

void frmSearchDoadorDoacao::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        botCancelar_Click();
        return;
    }
    // F12 closes through FechaPorTecla, so the code is cleared here as well and does not depend on
    // reject.
    if (event->key() == Qt::Key_F12) {
        xCodigo = 0;
        FechaPorTecla(this, event);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Enter picks the current row in the grid and moves on to the next field in the boxes. Returning
// true keeps the key from QDialog, which would otherwise press the default button.
bool frmSearchDoadorDoacao::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(event);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        if (enter && watched == dgPesquisa) {
            escolhe(dgPesquisa->currentIndex().isValid() ? dgPesquisa->currentIndex().row() : -1);
            return true;
        }
        if (enter) {
            // montaCondicao splits number and year at a point, so "1234,15" is turned into
            // "1234.15" first.
            if (watched == txtRegistro)
                txtRegistro->setText(txtRegistro->text().replace(QLatin1Char(','), QLatin1Char('.')));
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == mskDataNascimento && !mReceptor) {
        Elegibilidade::AvisoMenorIdade(QDate::fromString(mskDataNascimento->text(), QStringLiteral("dd/MM/yyyy")));
    }
    return QDialog::eventFilter(watched, event);
}
