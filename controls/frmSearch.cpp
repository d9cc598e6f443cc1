#include "controls/frmSearch.h"

#include "session/FBDataProvider.h"
#include "session/Mensagens.h"
#include "controls/CabecalhoDeLinhas.h"
#include "controls/CodeBar128Nox.h"
#include "controls/ConsultaEmEspera.h"
#include "controls/CursorEspera.h"
#include "controls/LarguraColunas.h"
#include "controls/RecordsetTableModel.h"
#include "controls/TeclaAdiante.h"
#include "platform/db/DbConnection.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QRegularExpression>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

const QString frmSearch::Placeholder = QStringLiteral("Clique aqui e digite o texto para pesquisa!");

namespace {

const QString TituloPadrao = QStringLiteral("Pesquisa de informações");

// The registers store an apostrophe as a blank, other sources keep it: the
// one-character wildcard finds the name either way.
// "%" and "_" typed in a key are themselves, not wildcards.
const QString kEscape = QStringLiteral(" ESCAPE '\\'");

QString escapaCuringas(QString texto)
{
    texto.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    texto.replace(QLatin1Char('%'), QLatin1String("\\%"));
    texto.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return texto;
}

// The key as the column would hold it: accents removed, upper case; an
// apostrophe stands for any one character.
QString chaveTexto(const QString &chave)
{
    return RemoveAcentos(chave, CodeBar128Nox::vbUpperCase);
}

QString padraoTexto(const QString &chave)
{
    QStringList partes = chave.split(QLatin1Char('\''));
    for (QString &parte : partes)
        parte = escapaCuringas(RemoveAcentos(parte, CodeBar128Nox::vbUpperCase));
    return QLatin1Char('%') + partes.join(QLatin1Char('_')) + QLatin1Char('%');
}

// Where each character of a SELECT's text stands outside any parenthesis and
// quote: a field's own commas and " AS " (COALESCE(A, B), CAST(X AS ...)) are
// no boundary.
QList<bool> foraDeParenteses(const QString &texto)
{
    QList<bool> fora(texto.size(), false);
    int nivel = 0;
    QChar aspa;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            aspa = c;
        } else if (c == QLatin1Char('(')) {
            ++nivel;
        } else if (c == QLatin1Char(')')) {
            nivel = qMax(0, nivel - 1);
        } else {
            fora[i] = nivel == 0;
        }
    }
    return fora;
}

// The fields of a SELECT's field list, split at its own commas.
QStringList camposDaLista(const QString &lista)
{
    const QList<bool> fora = foraDeParenteses(lista);
    QStringList campos;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < lista.size(); ++i) {
        if (lista.at(i) == QLatin1Char(',') && fora.at(i)) {
            campos << lista.mid(inicio, i - inicio);
            inicio = i + 1;
        }
    }
    campos << lista.mid(inicio);
    return campos;
}

// Where a field's alias begins (its last " AS " outside parentheses), -1 when
// it has none.
int apelidoEm(const QString &campo)
{
    const QList<bool> fora = foraDeParenteses(campo);
    for (qsizetype i = campo.lastIndexOf(QLatin1String(" AS ")); i >= 0;
         i = i > 0 ? campo.lastIndexOf(QLatin1String(" AS "), i - 1) : -1) {
        if (fora.at(i))
            return int(i);
    }
    return -1;
}

// Longest text form of a column that is not text (numbers, dates, times).
constexpr int kTamanhoNaoTexto = 64;
// A key longer than this never matches a column whose size is not known.
constexpr int kTamanhoDesconhecido = 1000;

// The key read as a day-first date (invalid when it is none).
QDate dataDaChave(const QString &chave)
{
    const QString t = chave.trimmed();
    static const struct
    {
        const char *formato;
        bool anoCurto;
    } formatos[] = {
        {"d/M/yyyy", false}, {"d/M/yy", true}, {"d-M-yyyy", false}, {"d-M-yy", true},
        {"d.M.yyyy", false}, {"d.M.yy", true}, {"yyyy-M-d", false},
    };
    for (const auto &f : formatos) {
        QDate data = QDate::fromString(t, QLatin1String(f.formato));
        if (!data.isValid())
            continue;
        if (f.anoCurto && data.year() < 1930)
            data = data.addYears(100);
        return data;
    }
    return {};
}

// The key read as a day-first date and written as Firebird prints dates; a
// key that is no date is searched as typed.
QString padraoData(const QString &chave)
{
    const QDate data = dataDaChave(chave);
    if (data.isValid())
        return QLatin1Char('%') + data.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('%');
    return QLatin1Char('%') + escapaCuringas(chave) + QLatin1Char('%');
}

// Firebird gives a bare placeholder the type of the column it is compared
// with, which would cut a pattern longer than the column (or read it as a
// date); the cast gives it room for the whole pattern.
QString parametro(const QString &padrao)
{
    return QStringLiteral("CAST(? AS VARCHAR(%1))").arg(qMax(qsizetype(1), padrao.size()));
}

} // namespace

frmSearch::frmSearch(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , fraFiltro(new QFrame(this))
    , lblCampo(new QLabel(QStringLiteral("Campo"), fraFiltro))
    , cboCampo(new QComboBox(fraFiltro))
    , lblChave(new QLabel(QStringLiteral("Chave de busca"), fraFiltro))
    , txtChave(new QLineEdit(fraFiltro))
    , cmdPesquisar(new QPushButton(QStringLiteral("Pesquisar"), fraFiltro))
    , cmdCancelar(new QPushButton(QStringLiteral("Cancelar"), fraFiltro))
    , fraResultado(new QGroupBox(QStringLiteral("Resultado da pesquisa"), this))
    , grdResultado(new QTableView(fraResultado))
    , mModelo(new RecordsetTableModel(this))
    , mEspera(new ConsultaEmEspera(this))
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(TituloPadrao);
    fraFiltro->setObjectName(QStringLiteral("fraFiltro"));
    lblCampo->setObjectName(QStringLiteral("lblCampo"));
    cboCampo->setObjectName(QStringLiteral("cboCampo"));
    lblChave->setObjectName(QStringLiteral("lblChave"));
    txtChave->setObjectName(QStringLiteral("txtChave"));
    cmdPesquisar->setObjectName(QStringLiteral("cmdPesquisar"));
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    fraResultado->setObjectName(QStringLiteral("fraResultado"));
    grdResultado->setObjectName(QStringLiteral("grdResultado"));

    // Enter moves between controls here; it never presses a button.
    cmdPesquisar->setAutoDefault(false);
    cmdCancelar->setAutoDefault(false);

    lblCampo->setBuddy(cboCampo);
    lblChave->setBuddy(txtChave);
    auto *filtro = new QGridLayout(fraFiltro);
    filtro->setContentsMargins(6, 4, 6, 4);
    filtro->addWidget(lblCampo, 0, 0);
    filtro->addWidget(cboCampo, 1, 0);
    filtro->addWidget(lblChave, 0, 1);
    filtro->addWidget(txtChave, 1, 1);
    filtro->addWidget(cmdPesquisar, 1, 2);
    filtro->addWidget(cmdCancelar, 1, 3);
    filtro->setColumnStretch(0, 2);
    filtro->setColumnStretch(1, 3);
    fraFiltro->setFrameShape(QFrame::StyledPanel);
    fraFiltro->setFixedHeight(56); // 840 twips

    grdResultado->setToolTip(QStringLiteral("Clique na linha ou pressione Enter para selecionar a informação!"));
    grdResultado->setVerticalHeader(new CabecalhoDeLinhas(grdResultado));
    grdResultado->setModel(mModelo);
    grdResultado->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResultado->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdResultado->setSelectionMode(QAbstractItemView::SingleSelection);
    grdResultado->setTabKeyNavigation(false);
    grdResultado->setEnabled(false);
    auto *resultado = new QVBoxLayout(fraResultado);
    resultado->setContentsMargins(2, 2, 2, 2);
    resultado->addWidget(grdResultado);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(fraFiltro);
    layout->addWidget(fraResultado, 1);
    resize(720, 420);

    for (QWidget *w : {static_cast<QWidget *>(cboCampo), static_cast<QWidget *>(txtChave),
                       static_cast<QWidget *>(cmdPesquisar), static_cast<QWidget *>(cmdCancelar),
                       static_cast<QWidget *>(grdResultado)}) {
        w->installEventFilter(this);
    }
    grdResultado->viewport()->installEventFilter(this);

    connect(cmdPesquisar, &QPushButton::clicked, this, &frmSearch::cmdPesquisar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmSearch::cmdCancelar_Click);
    connect(grdResultado, &QTableView::clicked, this, &frmSearch::grdResultado_Click);
    connect(grdResultado->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &frmSearch::grdResultado_RowColChange);
}

frmSearch::~frmSearch() = default;

// --- settings

void frmSearch::textoDaColuna(int i, std::function<QString(const QVariant &)> texto)
{
    mModelo->setTextoDaColuna(i, std::move(texto));
}

void frmSearch::ColWidth(quint8 i, double NewValue)
{
    if (i < MaxColunas)
        mLargura[i] = qint16(std::lround(NewValue));
}

void frmSearch::ColType(quint8 i, const QString &xTextNumberDate)
{
    if (i < MaxColunas)
        mTipo[i] = xTextNumberDate;
}

void frmSearch::HideFilter()
{
    fraFiltro->hide();
}

qint16 frmSearch::CountRows() const
{
    return mRs ? qint16(mRs->RecordCount()) : qint16(0);
}

// --- preparing the query

bool frmSearch::setSQL(const QString &sqlValor, const QString &sqlFieldsAdd)
{
    const QString maiusculo = sqlValor.toUpper();
    int from = -1;
    for (int hit = maiusculo.indexOf(QLatin1String("FROM"), 3); hit >= 0;
         hit = maiusculo.indexOf(QLatin1String("FROM"), hit + 1)) {
        from = hit;
    }
    const QString campos = from > 0 ? sqlValor.left(from - 1) : QString();
    if (campos.isEmpty()) {
        Mensagens::show(this, QMessageBox::Information, TituloPadrao,
                        QStringLiteral("Não foi possível definir a pesquisa!"));
        return false;
    }

    cboCampo->clear();
    mExpressao.fill(QString());
    std::array<int, MaxColunas> colunaDaEntrada{};
    if (bKeysALL)
        cboCampo->addItem(QStringLiteral("Todos os campos"));
    int entrada = cboCampo->count();
    const QStringList pecas = camposDaLista(campos);
    for (int p = 1; p < pecas.size() && entrada < MaxColunas; ++p, ++entrada) {
        colunaDaEntrada[size_t(entrada)] = p;
        const QString peca = pecas.at(p).trimmed();
        const int as = apelidoEm(peca);
        QString nome = peca;
        QString expressao = peca;
        if (as >= 0) {
            expressao = peca.left(as);
            if (peca.contains(QLatin1Char('"')))
                nome = peca.left(peca.size() - 1).mid(as + 5);
            else
                nome = peca.mid(as + 4);
        }
        cboCampo->addItem(nome);
        mExpressao[size_t(entrada)] = expressao;
    }
    cboCampo->setCurrentIndex(0);

    QString sql = sqlValor;
    if (!sqlFieldsAdd.isEmpty())
        sql.insert(from - 1, QLatin1Char(',') + sqlFieldsAdd + QLatin1Char(' '));
    if (sql.toUpper().contains(QLatin1String(" FIRST ")))
        mSqlBase = sql;
    else
        mSqlBase = QStringLiteral("SELECT FIRST 100 SKIP 0 ") + sql.mid(6);
    conheceTamanhos(colunaDaEntrada);
    mIndexado.fill(false);
    if (DbConnection *conexao = con(); conexao && conexao->isOpen())
        conheceIndices(*conexao, sqlValor);
    return true;
}

// --- searching

QString frmSearch::condicao(QVariantList *params) const
{
    const QString chave = txtChave->text();
    // A key longer than its column's text can never match: no statement
    // gets a parameter the column could not hold.
    auto cabe = [&](size_t i, const QString &texto) {
        const int limite = mTamanho[i] > 0 ? mTamanho[i] : kTamanhoDesconhecido;
        return texto.size() <= limite;
    };
    const QString nunca = QStringLiteral(" 1=0");
    const int indice = cboCampo->currentIndex();
    if (bKeysALL && indice <= 0) {
        const QString padrao = padraoTexto(chave);
        const QString texto = chaveTexto(chave);
        QStringList partes;
        for (int i = 1; i < cboCampo->count() && i < MaxColunas; ++i) {
            if (!cabe(size_t(i), texto)) {
                partes << nunca;
                continue;
            }
            partes << comparada(size_t(i)) + QStringLiteral(" LIKE ") + parametro(padrao) + kEscape;
            params->append(padrao);
        }
        return partes.join(QLatin1String(" OR "));
    }
    const size_t i = size_t(qMax(indice, 0));
    if (i >= size_t(MaxColunas) || mExpressao[i].isEmpty())
        return QString();
    if (mTipo[i] == QLatin1String("Date")) {
        const QString padrao = padraoData(chave);
        if (!cabe(i, padrao.mid(1, padrao.size() - 2)))
            return nunca;
        params->append(padrao);
        return mExpressao[i] + QStringLiteral(" LIKE ") + parametro(padrao) + kEscape;
    }
    if (!cabe(i, chaveTexto(chave)))
        return nunca;
    const QString padrao = padraoTexto(chave);
    params->append(padrao);
    return comparada(i) + QStringLiteral(" LIKE ") + parametro(padrao) + kEscape;
}

QString frmSearch::condicaoExata(QVariantList *params, bool *depoisComoDigitada) const
{
    static const QRegularExpression numero(QStringLiteral("^\\d{1,18}$"));
    const QString chave = txtChave->text().trimmed();
    const int indice = cboCampo->currentIndex();
    if (bKeysALL && indice <= 0) {
        // Only the main table's columns: an OR across tables, or on the
        // inner side of an outer join, leaves the table to be read whole.
        if (!numero.match(chave).hasMatch())
            return {};
        QStringList partes;
        for (int e = 1; e < cboCampo->count() && e < MaxColunas; ++e) {
            if (!mIndexado[size_t(e)])
                continue;
            partes << mExpressao[size_t(e)] + QStringLiteral(" = CAST(? AS BIGINT)");
            params->append(chave.toLongLong());
        }
        if (partes.isEmpty())
            return {};
        *depoisComoDigitada = true;
        return partes.join(QLatin1String(" OR "));
    }
    const size_t i = size_t(qMax(indice, 0));
    if (i >= size_t(MaxColunas) || mExpressao[i].isEmpty())
        return {};
    if (mTipo[i] == QLatin1String("Date")) {
        const QDate data = dataDaChave(chave);
        if (!data.isValid())
            return {};
        // The same rows as the day's text inside the column's, date or time.
        *depoisComoDigitada = false;
        params->append(data);
        params->append(data.addDays(1));
        return mExpressao[i] + QStringLiteral(" >= CAST(? AS DATE) AND ") + mExpressao[i]
               + QStringLiteral(" < CAST(? AS DATE)");
    }
    if (!mInteiro[i] || !numero.match(chave).hasMatch())
        return {};
    *depoisComoDigitada = true;
    params->append(chave.toLongLong());
    return mExpressao[i] + QStringLiteral(" = CAST(? AS BIGINT)");
}

bool frmSearch::exataPeloIndice() const
{
    const int indice = cboCampo->currentIndex();
    if (bKeysALL && indice <= 0)
        return true; // only the columns an index of the main table leads
    const size_t i = size_t(qMax(indice, 0));
    return i < size_t(MaxColunas) && mIndexado[i];
}

QString frmSearch::comparada(size_t i) const
{
    // Accents and case count for nothing on the column's side as on the
    // key's: "tecnica" finds "Técnica". A column of unknown size (a text
    // blob) keeps the plain upper case.
    if (mTamanho[i] <= 0)
        return QStringLiteral(" UPPER(") + mExpressao[i] + QLatin1Char(')');
    return QStringLiteral(" CAST(%1 AS VARCHAR(%2) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI")
        .arg(mExpressao[i])
        .arg(mTamanho[i]);
}

QString frmSearch::comCondicao(const QString &cond) const
{
    if (cond.isEmpty())
        return mSqlBase;
    const QString juncao = mSqlBase.contains(QLatin1String("WHERE"))
                               ? QStringLiteral(" AND (") + cond + QLatin1Char(')')
                               : QStringLiteral(" WHERE ") + cond;
    const int ordem = mSqlBase.indexOf(QLatin1String("ORDER BY"));
    return ordem >= 0 ? mSqlBase.left(ordem) + juncao + mSqlBase.mid(ordem) : mSqlBase + juncao;
}

void frmSearch::conheceTamanhos(const std::array<int, MaxColunas> &colunaDaEntrada)
{
    mTamanho.fill(0);
    mInteiro.fill(false);
    txtChave->setMaxLength(32767);
    DbConnection *conexao = con();
    if (!conexao || !conexao->isOpen())
        return;
    // The columns of the query, without its rows; a failure here is left for
    // the search itself to report.
    const RecordsetPtr rs = conexao->openRecordset(comCondicao(QStringLiteral("1=0")));
    if (!rs)
        return;
    int maior = 0;
    for (int e = 0; e < MaxColunas; ++e) {
        const int c = colunaDaEntrada[size_t(e)];
        if (c <= 0 || c >= rs->FieldCount())
            continue;
        const Field campo = rs->Fields(c);
        const bool texto = campo.Type() == FieldTypes::adVarChar || campo.Type() == FieldTypes::adChar;
        mInteiro[size_t(e)] = campo.Type() == FieldTypes::adSmallInt || campo.Type() == FieldTypes::adInteger
                              || campo.Type() == FieldTypes::adBigInt;
        mTamanho[size_t(e)] = texto ? campo.DefinedSize()
                              : campo.Type() == FieldTypes::adLongVarChar ? 0
                                                                          : kTamanhoNaoTexto;
        maior = mTamanho[size_t(e)] > 0 && maior >= 0 ? qMax(maior, mTamanho[size_t(e)]) : -1;
    }
    // The key box takes no more than the widest column holds, but always the
    // placeholder: cut short, it would be searched as a key.
    if (maior > 0)
        txtChave->setMaxLength(qMax(maior, int(Placeholder.size())));
}

void frmSearch::conheceIndices(DbConnection &conexao, const QString &sqlValor)
{
    // The table the last FROM starts with, and the name it goes by there.
    const QString maiusculo = sqlValor.toUpper();
    const int from = int(maiusculo.lastIndexOf(QLatin1String("FROM")));
    if (from < 3)
        return;
    const QString origem = maiusculo.mid(from + 4);
    // The main table does not lead the rows of these joins.
    static const QRegularExpression juncaoExterna(QStringLiteral("\\b(RIGHT|FULL)\\b"));
    if (juncaoExterna.match(origem).hasMatch())
        return;
    static const QRegularExpression tabela(
        QStringLiteral("^\\s+([A-Z_][A-Z0-9_$]*)(?:\\s+(?:AS\\s+)?([A-Z_][A-Z0-9_$]*))?"));
    const QRegularExpressionMatch m = tabela.match(origem);
    if (!m.hasMatch())
        return;
    const QString nome = m.captured(1);
    QString apelido = m.captured(2);
    static const QStringList palavras = {
        QStringLiteral("LEFT"),  QStringLiteral("INNER"), QStringLiteral("JOIN"),    QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("WHERE"), QStringLiteral("ORDER"), QStringLiteral("GROUP"),
        QStringLiteral("PLAN"),  QStringLiteral("ROWS"),  QStringLiteral("UNION"),   QStringLiteral("HAVING"),
    };
    if (palavras.contains(apelido))
        apelido.clear();

    static const QRegularExpression coluna(QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*)\\.([A-Za-z_][A-Za-z0-9_$]*)$"));
    QStringList candidatas(MaxColunas);
    bool alguma = false;
    for (int e = 0; e < MaxColunas; ++e) {
        if (!mInteiro[size_t(e)])
            continue;
        const QRegularExpressionMatch c = coluna.match(mExpressao[size_t(e)].trimmed());
        const QString dona = c.captured(1).toUpper();
        if (c.hasMatch() && (dona == nome || (!apelido.isEmpty() && dona == apelido))) {
            candidatas[e] = c.captured(2).toUpper();
            alguma = true;
        }
    }
    if (!alguma)
        return;
    const RecordsetPtr rs = conexao.openRecordset(
        QStringLiteral("SELECT DISTINCT TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON "
                       "S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = ? AND "
                       "S.RDB$FIELD_POSITION = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0"),
        {nome});
    if (!rs)
        return;
    QStringList lideres;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        lideres << rs->value(0).toString();
    for (int e = 0; e < MaxColunas; ++e)
        mIndexado[size_t(e)] = !candidatas.at(e).isEmpty() && lideres.contains(candidatas.at(e));
}

int frmSearch::escolheRegistro(const QString &sqlValor, const QString &erroMontar, QString &ultimaChave,
                               int &ultimoCampo, const QString &sqlFieldsAdd)
{
    if (!setSQL(sqlValor, sqlFieldsAdd)) {
        Mensagens::show(parentWidget(), QMessageBox::Information, QStringLiteral("Pesquisa de registro"), erroMontar);
        return 0;
    }
    txtChave->setText(ultimaChave);
    cboCampo->setCurrentIndex(ultimoCampo);
    Procurar();
    exec();
    if (xCodigo <= 0)
        return 0;
    ultimaChave = txtChave->text();
    ultimoCampo = cboCampo->currentIndex();
    return xCodigo;
}

int frmSearch::escolheLembrado(QString &ultimaChave, int &ultimoCampo, const std::function<void(QDialog &)> &exibe)
{
    txtChave->setText(ultimaChave.isEmpty() ? Placeholder : ultimaChave);
    if (ultimoCampo >= 0 && ultimoCampo < cboCampo->count())
        cboCampo->setCurrentIndex(ultimoCampo);
    Procurar();
    exibe(*this);
    if (xCodigo <= 0)
        return 0;
    ultimaChave = txtChave->text();
    ultimoCampo = cboCampo->currentIndex();
    return xCodigo;
}

RecordsetPtr frmSearch::abre(const QString &sql, const QVariantList &params, bool foraDaTela)
{
    DbConnection *conexao = con();
    if (!foraDaTela || !conexao) {
        FBDataProvider dados;
        dados.setFBConexao(conexao);
        return dados.rsOpen(sql, params);
    }
    RecordsetPtr rs;
    QString erro;
    switch (mEspera->executa(*conexao, sql, params, &rs, &erro)) {
    case ConsultaEmEspera::Pronta:
        return rs;
    case ConsultaEmEspera::Cancelada:
        // The user's own doing: no message.
        return {};
    case ConsultaEmEspera::Falhou:
        break;
    }
    FBDataProvider::avisaFalhaLeitura(sql, erro);
    return {};
}

bool frmSearch::Procurar()
{
    if (txtChave->text() == Placeholder || mEspera->ocupada())
        return false;
    CursorEspera espera;

    RecordsetPtr rs;
    QVariantList params;
    bool comoDigitada = true;
    // A whole number or a date in a column of that kind is found by the
    // column's index; a number found nowhere is then looked for inside.
    if (const QString exata = condicaoExata(&params, &comoDigitada); !exata.isEmpty()) {
        // A column no index of the main table leads (a joined table's, or a
        // date) may still be read whole: off the screen, where it can be given up.
        rs = abre(comCondicao(exata), params, !exataPeloIndice());
        // A read given up or failed ends the search: the read inside would
        // open a second box over a closed dialog, or tell the failure twice.
        if (!rs || rs->RecordCount() > 0)
            comoDigitada = false;
    }
    if (comoDigitada) {
        params.clear();
        rs = abre(comCondicao(condicao(&params)), params, true);
    }
    mostraResultado(rs);
    if (!rs)
        return false;
    if (rs->RecordCount() == 0) {
        Mensagens::show(this, QMessageBox::Information, windowTitle(),
                        QStringLiteral("Não foi encontrada nenhuma informação para a chave selecionada!"));
        return false;
    }
    return true;
}

void frmSearch::mostraResultado(const RecordsetPtr &rs)
{
    // A click left over from an earlier result must not pick from this one.
    mArmado = false;
    mRs = rs;
    mModelo->setRecordset(rs);
    const int colunas = mModelo->columnCount();
    if (colunas > 0)
        grdResultado->setColumnHidden(0, true);
    const double pontos = grdResultado->font().pointSizeF() > 0 ? grdResultado->font().pointSizeF() : 8.25;
    const double pixelsPorTwip = grdResultado->logicalDpiX() / 1440.0;
    const int padrao = grdResultado->horizontalHeader()->defaultSectionSize();
    for (int c = 1; c < colunas; ++c) {
        const Field campo = rs->Fields(c);
        if (campo.Type() == FieldTypes::adVarChar && c < MaxColunas) {
            const double twips = 5.0 * campo.DefinedSize() * pontos * (1.0 + mLargura[size_t(c)] / 100.0);
            grdResultado->setColumnWidth(c, qMax(0, int(std::lround(twips * pixelsPorTwip))));
        } else {
            grdResultado->setColumnWidth(c, padrao);
        }
    }
    AlargaColunasAosCabecalhos(grdResultado);
    AlargaColunasAosValores(grdResultado);
    grdResultado->setEnabled(rs && rs->RecordCount() > 0);
    grdResultado->viewport()->update();
}

// --- picking

void frmSearch::escolheLinha(int row)
{
    if (!isVisible() || row < 0 || row >= mModelo->rowCount())
        return;
    xCodigo = mModelo->value(row, 0).toInt();
    done(QDialog::Accepted);
}

void frmSearch::cmdPesquisar_Click()
{
    // The hint is never looked for: asked by the user, the search runs on an
    // empty key (every row).
    if (txtChave->text() == Placeholder)
        txtChave->clear();
    if (!Procurar())
        return;
    grdResultado->setFocus();
    grdResultado->setCurrentIndex(mModelo->index(0, qMin(1, mModelo->columnCount() - 1)));
    if (CountRows() == 1 && bEscapeUnique) {
        xCodigo = mModelo->value(0, 0).toInt();
        done(QDialog::Accepted);
        TeclaAdiante(parentWidget(), Qt::Key_Return);
    }
}

void frmSearch::done(int r)
{
    mEspera->cancela();
    QDialog::done(r);
}

void frmSearch::cmdCancelar_Click()
{
    xCodigo = 0;
    reject();
}

void frmSearch::closeEvent(QCloseEvent *event)
{
    // Escape and F12 keep the code, as they always did; the close button is Cancelar.
    xCodigo = 0;
    QDialog::closeEvent(event);
}

void frmSearch::grdResultado_Click(const QModelIndex &index)
{
    if (mArmado && index.isValid())
        escolheLinha(index.row());
}

void frmSearch::grdResultado_RowColChange(const QModelIndex &current, const QModelIndex &)
{
    if (mArmado && current.isValid() && CountRows() > 0)
        escolheLinha(current.row());
}

void frmSearch::grdResultado_MouseDown()
{
    if (grdResultado->isEnabled())
        mArmado = true;
}

bool frmSearch::grdResultado_KeyDown(QKeyEvent *)
{
    if (mModelo->rowCount() > 0) {
        const QModelIndex atual = grdResultado->currentIndex();
        escolheLinha(atual.isValid() ? atual.row() : 0);
    }
    return true;
}

void frmSearch::txtChave_GotFocus()
{
    if (txtChave->text() == Placeholder)
        txtChave->clear();
}

void frmSearch::txtChave_LostFocus()
{
    if (txtChave->text().isEmpty())
        txtChave->setText(Placeholder);
}

bool frmSearch::Form_KeyDown(QKeyEvent *event)
{
    if (FechaPorTecla(this, event))
        return true;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (grdResultado->hasFocus())
            return grdResultado_KeyDown(event);
        focusNextChild();
        return true;
    default:
        return false;
    }
}

void frmSearch::keyPressEvent(QKeyEvent *event)
{
    if (!Form_KeyDown(event))
        QDialog::keyPressEvent(event);
}

bool frmSearch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key typed while the box shows the hint replaces it.
        if (watched == txtChave && txtChave->text() == Placeholder
            && !static_cast<QKeyEvent *>(event)->text().isEmpty()
            && static_cast<QKeyEvent *>(event)->text().at(0).isPrint())
            txtChave->clear();
        return Form_KeyDown(static_cast<QKeyEvent *>(event));
    case QEvent::FocusIn:
        if (watched == txtChave)
            txtChave_GotFocus();
        break;
    case QEvent::FocusOut:
        if (watched == txtChave)
            txtChave_LostFocus();
        break;
    case QEvent::MouseButtonPress:
        if (watched == grdResultado->viewport())
            grdResultado_MouseDown();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
