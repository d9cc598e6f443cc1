/*
 * One window serves five kinds of supply batch: anticoagulant, saline, needle, filter and bag. The
 * Tipo given by each small class at the end picks a row of names, from which the queries, messages
 * and constraint name are built, and decides which extra boxes exist. The manufacturing month goes
 * its own way: registroMostrado fills its box from the record, ValidaDados checks the text and
 * aoGravar writes it back. A repeated batch is caught by a count before the save, and by the
 * database's unique constraint if that count missed it.
 */
#include "registers/frmLoteInsumo.h"

#include "controls/CaixaMascarada.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "controls/frmSearch.h"
#include "platform/db/DbConnection.h"
#include "platform/report/Report.h"
#include "registers/MesAno.h"

#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// What sets one kind of batch apart in names: the window's object name, its captions, its table
// and the message for a repeated batch. The captions and the message hold accents and are read as
// UTF-8; the other two are plain ASCII.
struct Membro
{
    const char *janela;
    const char *legenda;
    const char *plural;
    const char *tabela;
    const char *duplicado;
};

// The value of Tipo is the index, unchecked, so the rows must stand in the order of its values and
// a new type needs its row at the matching place.
const Membro &membro(frmLoteInsumo::Tipo tipo)
{
    static const Membro membros[] = {
        {"frmAntCoagulante", "Anticoagulante", "Anticoagulantes", "ANTI_COAGULANTE", "Anticoagulante já cadastrado!"},
        {"frmSolFisiologica", "Solução Fisiológica", "Soluções Fisiológicas", "SOLUCAO_FISIOLOGICA",
         "Solução Fisiológica já cadastrada!"},
        {"frmAgulha", "Agulha", "Agulhas", "AGULHA", "Agulha já cadastrada!"},
        {"frmFiltro", "Filtro", "Filtros", "FILTRO", "Filtro já cadastrado!"},
        {"frmBolsa", "Bolsa", "Bolsas", "BOLSA", "Bolsa já cadastrada!"},
    };
    return membros[int(tipo)];
}

// Takes the type as an argument because it runs while the base class is being built, before mTipo
// has a value.
RegisterWindow::Definicao definicaoLote(frmLoteInsumo::Tipo tipo)
{
    const Membro &m = membro(tipo);
    const QString tabela = QString::fromLatin1(m.tabela);
    const bool bolsa = tipo == frmLoteInsumo::Tipo::Bolsa;
    RegisterWindow::Definicao d;
    d.legenda = QString::fromUtf8(m.legenda);
    d.plural = QString::fromUtf8(m.plural);
    d.tabela = tabela;
    d.marca = tabela;
    if (bolsa) {
        d.colunas = QStringLiteral("SELECT FABRICANTE_NOME,FABRICANTE_CODIGO,FABRICANTE_LOTE,VENCIMENTO,TIPO, "
                                   "ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME, FABRICANTE_DATA FROM BOLSA ");
    } else {
        d.colunas = QStringLiteral("SELECT * FROM %1 ").arg(tabela);
        d.carregaPorCodigo = true;
    }
    // Both places are filled by one arg call: %1 becomes the bag type column, or nothing for the
    // other tables, and %2 the table.
    d.pesquisa = QStringLiteral("SELECT CODIGO, FABRICANTE_NOME AS \"Nome do Fabricante\", %1"
                                "FABRICANTE_CODIGO AS \"Código do Fabricante\", FABRICANTE_LOTE AS "
                                "\"Lote do Fabricante\", VENCIMENTO AS \"Vencimento\" FROM %2")
                     .arg(bolsa ? QStringLiteral("TIPO AS \"Tipo Bolsa\", ") : QString(), tabela);
    // Lot and maker share one column: lot 'A12' of maker 'ACME' is listed as 'A12 - ACME'.
    d.listagem = QStringLiteral("SELECT CODIGO,FABRICANTE_LOTE || ' - ' || FABRICANTE_NOME,FABRICANTE_CODIGO FROM %1 ")
                     .arg(tabela);
    d.erroInteiro = true;
    return d;
}

/** The value of the number a text starts with (blanks before it skipped),
 *  0 when it starts with none. */
double numeroInicial(const QString &texto)
{
    static const QRegularExpression numero(QStringLiteral("^\\s*[+-]?\\d+([.,]\\d+)?"));
    const QRegularExpressionMatch m = numero.match(texto);
    return m.hasMatch() ? m.captured(0).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble() : 0.0;
}

} // namespace

frmLoteInsumo::frmLoteInsumo(Tipo tipo, QWidget *parent)
    : RegisterWindow(definicaoLote(tipo), parent)
    , mTipo(tipo)
{
    setObjectName(QString::fromLatin1(membro(tipo).janela));
    const RegraTexto maiusculas = RegraTexto::Maiusculas;
    const bool filtro = tipo == Tipo::Filtro;
    // The maker's name is upper case for every type, but its code and lot only for filters;
    // elsewhere they stay as typed, which matters to the duplicate count, as it compares the text
    // with =.
    const RegraTexto outras = filtro ? maiusculas : RegraTexto::Nenhuma;

    poe(criaCampo(0, QStringLiteral("FABRICANTE_CODIGO"), outras), QStringLiteral("Código do Fabricante"), 0, 0);
    poe(criaCampo(1, QStringLiteral("FABRICANTE_NOME"), maiusculas), QStringLiteral("Nome do Fabricante"), 0, 1, 2);
    poe(criaCampo(2, QStringLiteral("FABRICANTE_LOTE"), outras), QStringLiteral("Lote"), 1, 0);

    // The month box is read and written by the window, in Portuguese
    // whatever the workstation's language.
    txtMesAno = new QLineEdit(this);
    // Carries the number 4, which the criaCampo calls skip, but is not one of their boxes and is
    // tied to no column. Code must reach it through txtMesAno.
    txtMesAno->setObjectName(QStringLiteral("txtCampo_4"));
    poe(txtMesAno, ehBolsa() ? QStringLiteral("Mês/Ano Fabricação") : QStringLiteral("Fabricação"), 1, 1);

    mskCampo = new QLineEdit(this);
    mskCampo->setObjectName(QStringLiteral("mskCampo"));
    CaixaMascarada::aplica(mskCampo, CaixaMascarada::Data);
    liga(mskCampo, QStringLiteral("VENCIMENTO"));
    poe(mskCampo, QStringLiteral("Vencimento"), 1, 2);

    // These boxes, and fields 3 and 5, are made only for bags, so other code must test ehBolsa()
    // before using them.
    if (ehBolsa()) {
        selTipoBolsa = new SelectList(this);
        selTipoBolsa->setObjectName(QStringLiteral("selTipoBolsa"));
        selTipoBolsa->setConexao(conexao());
        selTipoBolsa->Refresh();
        dbcCampo = new DataCombo(this);
        dbcCampo->setObjectName(QStringLiteral("dbcCampo"));
        dbcCampo->setListaDeValores(selTipoBolsa, QStringLiteral("TIPO_BOLSA"));
        liga(dbcCampo, QStringLiteral("TIPO"));
        poe(dbcCampo, QStringLiteral("Tipo"), 2, 0);
        poe(criaCampo(3, QStringLiteral("ANTI_COAGULANTE")), QStringLiteral("Anticoagulante"), 2, 1);
        poe(criaCampo(5, QStringLiteral("ANTI_COAGULANTE_VOLUME"), RegraTexto::Nenhuma, true),
            QStringLiteral("Volume Anticoagulante (mL)"), 2, 2);
    }
    // The situation list is made only for filters; the other types have no such box.
    if (filtro) {
        selSituacao = new SelectList(this);
        selSituacao->setObjectName(QStringLiteral("selSituacao"));
        selSituacao->setConexao(conexao());
        selSituacao->Refresh();
        auto *quadro = new QGroupBox(QStringLiteral("Situação"), this);
        auto *vl = new QVBoxLayout(quadro);
        dlSituacao = new DataList(quadro);
        dlSituacao->setObjectName(QStringLiteral("dlSituacao"));
        dlSituacao->setListaDeValores(selSituacao, QStringLiteral("SITUACAO"));
        vl->addWidget(dlSituacao);
        liga(dlSituacao, QStringLiteral("SITUACAO"));
        grade()->addWidget(quadro, 6, 0, 1, 3);
    }
    // Loading comes last because registroMostrado writes to txtMesAno, which must exist before a
    // record is shown.
    carrega();
}

QString frmLoteInsumo::mensagemDuplicado() const
{
    return QString::fromUtf8(membro(mTipo).duplicado);
}

// With no record the month box is emptied, so the month of the record shown before does not stay
// on screen.
void frmLoteInsumo::registroMostrado()
{
    const RecordsetPtr rs = registro();
    txtMesAno->setText(rs ? MesAno::texto(rs->value(QStringLiteral("FABRICANTE_DATA")).toDate()) : QString());
}

// Stops at the first failure, shows it and puts the cursor in the box at fault. The checks on the
// boxes come first, and the database is asked only when they all pass.
bool frmLoteInsumo::ValidaDados()
{
    // Returns false so that each check can show its message and leave in one statement; a null box
    // means no field is to blame, as with a database error.
    auto recusa = [this](const QString &texto, QWidget *caixa) {
        aviso(texto, QMessageBox::Critical);
        if (caixa)
            caixa->setFocus();
        return false;
    };
    const QString mesInvalido = QStringLiteral("Mês/Ano de fabricação inválido!");
    if (txtCampo(0)->text().isEmpty())
        return recusa(QStringLiteral("Código do Fabricante não pode ser vazio!"), txtCampo(0));
    if (txtCampo(1)->text().isEmpty())
        return recusa(QStringLiteral("Nome do Fabricante não pode ser vazio!"), txtCampo(1));
    if (txtCampo(2)->text().isEmpty())
        return recusa(QStringLiteral("Lote do Fabricante não pode ser vazio!"), txtCampo(2));
    // Only a bag must have its manufacturing month; for the other types an empty one is accepted.
    if (ehBolsa()) {
        if (txtCampo(3)->text().isEmpty())
            return recusa(QStringLiteral("Anti-coagulante da Bolsa não pode ser vazio!"), txtCampo(3));
        if (txtMesAno->text().isEmpty())
            return recusa(mesInvalido, txtMesAno);
        // Empty text, "abc", "0" and "-5" all fail, as their leading number is not above zero,
        // while "63 mL" passes.
        if (!(numeroInicial(txtCampo(5)->text()) > 0))
            return recusa(QStringLiteral("Volume de Anti-coagulante da Bolsa não pode ser vazio!"), txtCampo(5));
    }
    // The date must exist in full: 31/02/2025 is refused. A date already past is accepted, since
    // only validity is tested.
    if (!QDate::fromString(mskCampo->text(), QStringLiteral("dd/MM/yyyy")).isValid())
        return recusa(QStringLiteral("Data de vencimento inválida!"), mskCampo);
    // A month typed that cannot be read is refused rather than dropped.
    if (!txtMesAno->text().trimmed().isEmpty() && !MesAno::le(txtMesAno->text()).isValid())
        return recusa(mesInvalido, txtMesAno);
    // The count is for new records only; it would find a stored batch itself. If an edit makes a
    // stored batch equal to another, the refusal comes from the database and erroDeGravacao words
    // it.
    if (codigoAtual() > 0)
        return true;
    if (!conexao())
        return false;
    bool ok = false;
    // A table name cannot be a bound parameter, so it is put into the text from the fixed rows of
    // membro; what the user typed goes in as parameters.
    const int qtde = conexao()
                         ->scalar(QStringLiteral("SELECT COUNT(*) AS QTDE FROM %1 WHERE FABRICANTE_CODIGO=? AND "
                                                 "FABRICANTE_LOTE=?")
                                      .arg(QString::fromLatin1(membro(mTipo).tabela)),
                                  {txtCampo(0)->text(), txtCampo(2)->text()}, &ok)
                         .toInt();
    // Tested before the count, so that a failed query is not read as "no such batch".
    if (!ok)
        return recusa(conexao()->lastError(), nullptr);
    if (qtde > 0)
        return recusa(mensagemDuplicado(), txtCampo(2));
    return true;
}

void frmLoteInsumo::aoGravar()
{
    // The box shows the month only: a month left as stored, or typed as the
    // same month, keeps the stored day, and another workstation's change.
    const QDate guardada = registro()->value(QStringLiteral("FABRICANTE_DATA")).toDate();
    const QDate mes = MesAno::le(txtMesAno->text());
    // With 17/03/2024 stored, March 2024 in the box returns here and the 17th is kept; April 2024
    // goes on to be written. An invalid month can only be an empty box, as ValidaDados refused
    // unreadable text: it returns when nothing is stored, and otherwise clears the stored date to
    // null.
    if (mes.isValid() ? guardada.isValid() && guardada.year() == mes.year() && guardada.month() == mes.month()
                      : !guardada.isValid())
        return;
    registro()->setValue(QStringLiteral("FABRICANTE_DATA"), mes.isValid() ? QVariant(mes) : QVariant());
}

// For needles the name looked for is UQ_AGULHA_LOTE, so the constraint in the database must follow
// this pattern or the raw error is shown. Other errors pass unchanged.
QString frmLoteInsumo::erroDeGravacao(const QString &erro) const
{
    // Another workstation stored the same batch after the check.
    if (erro.contains(QStringLiteral("UQ_%1_LOTE").arg(QString::fromLatin1(membro(mTipo).tabela)), Qt::CaseInsensitive))
        return mensagemDuplicado();
    return erro;
}

// The bag search selects one column more, the type, and so has a fifth width; a column added to
// the query in definicaoLote needs its width here.
void frmLoteInsumo::preparaPesquisa(frmSearch &pesquisa)
{
    if (ehBolsa()) {
        pesquisa.ColWidth(1, -20);
        pesquisa.ColWidth(2, 20);
        pesquisa.ColWidth(3, 100);
        pesquisa.ColWidth(4, 80);
        pesquisa.ColWidth(5, -30);
    } else {
        pesquisa.ColWidth(1, -20);
        pesquisa.ColWidth(2, 20);
        pesquisa.ColWidth(3, 100);
        pesquisa.ColWidth(4, 80);
    }
}

// The titles belong to the two columns that the listing selects after CODIGO: lot and maker
// joined, then the maker's code.
void frmLoteInsumo::preparaRelatorio(Report &relatorio, bool)
{
    relatorio.setTextObject(QStringLiteral("Coluna1"), QStringLiteral("Lote - Fabricante"));
    relatorio.setTextObject(QStringLiteral("Coluna2"), QStringLiteral("Cód. Fab."));
}

// The classes below only pass their type; the differences between the windows are decided in
// frmLoteInsumo.
frmAntCoagulante::frmAntCoagulante(QWidget *parent) : frmLoteInsumo(Tipo::AntiCoagulante, parent) {}
frmSolFisiologica::frmSolFisiologica(QWidget *parent) : frmLoteInsumo(Tipo::SolucaoFisiologica, parent) {}
frmAgulha::frmAgulha(QWidget *parent) : frmLoteInsumo(Tipo::Agulha, parent) {}
frmFiltro::frmFiltro(QWidget *parent) : frmLoteInsumo(Tipo::Filtro, parent) {}
frmBolsa::frmBolsa(QWidget *parent) : frmLoteInsumo(Tipo::Bolsa, parent) {}
