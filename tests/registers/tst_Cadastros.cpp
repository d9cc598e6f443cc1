/*
 * Drives the lookup-table register windows as a user would and checks the boxes they show, the
 * state they keep and the rows they store. The functions registros, verificacoes, caixasComRegra
 * and gravadosEmOutra return lists of cases; the matching _data slots add an index per case, and
 * the test slot builds the list again and takes the case at that index. The tests share one
 * session, made in initTestCase, so rows written by one slot stay in the database for the slots
 * declared after it. A test usually inserts its rows, opens a window by its menu item, fills it or
 * loads a record by code, calls Salvar or Excluir, and then compares boxes, window and table.
 * Changes by another workstation are made through a second connection taken from the same session.
 */
#include "app/WindowRegistry.h"
#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/SelectData.h"
#include "controls/frmSearch.h"
#include "registers/RegisterWindow.h"
#include "registers/frmCauRejeicao.h"
#include "registers/frmCidade.h"
#include "registers/frmConvenio.h"
#include "registers/frmIndReceptora.h"
#include "registers/frmIntercorrencia.h"
#include "registers/frmMedico.h"
#include "registers/frmReacaoAdversa.h"
#include "session/RunState.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/Piloto.h"
#include "tests/support/RegisterDriver.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QPushButton>
#include <QComboBox>
#include <QTimer>

#include <functional>

using TestEnv::SessaoDeTeste;

namespace {

/** How the life-cycle test fills one register: where the name lands and
 *  how it is stored after the window's text rule. */
using Registro = TestEnv::CicloDeRegistro;

// Puts text in box number indice of the window. The focus is set first, so the box typed in before
// loses it, and a rule that box applies on leaving runs as it would for a person. The text is set
// whole and the focus stays here, so the next save starts with this box still focused.
void digita(RegisterWindow &w, int indice, const QString &texto)
{
    QLineEdit *caixa = w.txtCampo(indice);
    // A failed QVERIFY returns from this helper alone, not from the test that called it. A caller
    // that must not go on has to ask QTest::currentTestFailed, as verificacao does after preparing
    // its case.
    QVERIFY(caixa);
    caixa->setFocus();
    caixa->setText(texto);
}


// Expected stored form for a register that only changes case: accents and blanks at the ends are
// kept.
QString maiusculas(const QString &t) { return t.toUpper(); }
// Expected stored form of a normalised name: trimmed first, then passed through RemoveAcentos in
// upper case. The industry register keeps outer blanks, as its check with "INDUSTRIA SAO PAULO "
// shows, so there this function agrees with the window only for names without blanks at the ends.
QString semAcentos(const QString &t) { return RemoveAcentos(t.trimmed(), CodeBar128Nox::vbUpperCase); }
// For registers that store the name as it was typed. It stands in the same place as the other
// rules, so the life cycle can call a rule without asking whether there is one.
QString comoDigitado(const QString &t) { return t; }

// Selects a row of a picker by its bound value, not by its position or by the text on view, for
// example 13 for a state or "Sim" for a yes/no list.
void escolhe(DataCombo *combo, const QVariant &valor)
{
    QVERIFY(combo);
    combo->setBoundText(valor);
    // An index of -1 means that no row is selected. Without this check a value absent from the
    // list would surface later as a puzzling refusal by the save; here the failure names the
    // value.
    QVERIFY2(combo->currentIndex() >= 0, qPrintable(valor.toString()));
}

// Gives access to the members of one concrete window. The cast is to a reference, so a window of
// another class throws std::bad_cast instead of giving a null pointer that a caller would have to
// test.
template <typename W>
W &como(RegisterWindow &w)
{
    return dynamic_cast<W &>(w);
}

// The state as a user picks it, which lists its municipalities.
void escolheEstado(RegisterWindow &w, int estado)
{
    DataCombo *uf = como<frmCidade>(w).dacCampo;
    uf->setBoundText(estado);
    QVERIFY(uf->currentIndex() >= 0);
    // Qt emits activated for a choice made by the user, not for one made in code, so it is raised
    // by hand. The municipality picker depends on it: a test that sets the state without it could
    // not then pick a municipality of that state.
    emit uf->activated(uf->currentIndex());
}

/** Each register's listing, headed by the register's plural. */
QString tituloDaLista(const QString &item)
{
    // Built once, on the first call, and kept for the later ones. An item that is not a key gives
    // an empty title, which is what the receiving industry register gets.
    static const QHash<QString, QString> titulos = {
        {QStringLiteral("mnuParTraAgencia"), QStringLiteral("Lista de Agências")},
        {QStringLiteral("mnuParDoaBanSangue"), QStringLiteral("Lista de Bancos de Sangue")},
        {QStringLiteral("mnuParTraConvenio"), QStringLiteral("Lista de Convênios")},
        {QStringLiteral("mnuParTraDestino"), QStringLiteral("Lista de Destinos")},
        {QStringLiteral("mnuParLibMotInutilizacao"), QStringLiteral("Lista de Motivos de Inutilização")},
        {QStringLiteral("mnuParProOcorrencia"), QStringLiteral("Lista de Ocorrências")},
        {QStringLiteral("mnuDadCadProfissao"), QStringLiteral("Lista de Profissões")},
        {QStringLiteral("mnuParTraReaTransfusional"), QStringLiteral("Lista de Reações Transfusionais")},
        {QStringLiteral("mnuParDoaCauRejeicao"), QStringLiteral("Lista de Causas de Rejeição")},
        {QStringLiteral("mnuParColIntercorrencia"), QStringLiteral("Lista de Intercorrências")},
        {QStringLiteral("mnuDadCadCidade"), QStringLiteral("Lista de Cidades")},
        {QStringLiteral("mnuParTraMedico"), QStringLiteral("Lista de Médicos")},
        {QStringLiteral("mnuParColReaAdversa"), QStringLiteral("Lista de Reações Adversas")},
    };
    return titulos.value(item);
}

// The registers for the life-cycle test: menu item, table, name column, how to fill a new record
// with a given name, and the rule that turns the typed name into the stored one. The filling must
// satisfy every check the window makes on saving, since the record is meant to be accepted.
// Positions matter: pickersRelidosAoReativar takes entry 8, the rejection causes, by index, so an
// entry added before it moves that one.
QList<Registro> registros()
{
    using W = RegisterWindow;
    QList<Registro> lista{
        {"mnuParTraAgencia", "AGENCIA", "NOME",
         [](W &w, const QString &nome) { digita(w, 0, "1234"); digita(w, 1, nome); }, &W::nomeProprio},
        {"mnuParDoaBanSangue", "BANCO_SANGUE", "NOME",
         [](W &w, const QString &nome) { digita(w, 0, "7001"); digita(w, 1, nome); }, &W::nomeProprio},
        {"mnuParTraConvenio", "CONVENIO", "DESCRICAO",
         [](W &w, const QString &nome) {
             // Here the bound value is the whole text, and the whole text is what CODIGO_SHT
             // stores; the check "convênio em maiúsculas" reads back "1 - SUS" from that column.
             escolhe(como<frmConvenio>(w).DataCombo1, QStringLiteral("2 - Convênio"));
             digita(w, 1, nome);
         },
         &maiusculas},
        {"mnuParTraDestino", "DESTINO", "DESCRICAO",
         [](W &w, const QString &nome) { digita(w, 0, "02"); digita(w, 1, nome); digita(w, 2, "9"); },
         &comoDigitado},
        {"mnuParLibMotInutilizacao", "MOTIVO_INUTILIZACAO", "DESCRICAO",
         [](W &w, const QString &nome) { digita(w, 0, "77"); digita(w, 1, nome); }, &W::nomeProprio},
        {"mnuParProOcorrencia", "OCORRENCIA", "DESCRICAO",
         [](W &w, const QString &nome) { digita(w, 0, nome); }, &comoDigitado},
        {"mnuDadCadProfissao", "PROFISSAO", "NOME",
         [](W &w, const QString &nome) { digita(w, 0, nome); }, &comoDigitado},
        {"mnuParTraReaTransfusional", "REACAO_TRANSFUSIONAL", "DESCRICAO",
         [](W &w, const QString &nome) { digita(w, 0, "12"); digita(w, 1, nome); }, &W::nomeProprio},
        {"mnuParDoaCauRejeicao", "CAUSA_REJEICAO", "DESCRICAO",
         [](W &w, const QString &nome) {
             // Each of the five inputs is needed, because the save refuses a cause that lacks its
             // code, description, time, group or a settled check box. The check box opens
             // partially checked, which counts as undefined, so it has to be set as well.
             auto &c = como<frmCauRejeicao>(w);
             digita(w, 0, "55");
             escolhe(c.dbcTempo, QStringLiteral("Temporário"));
             escolhe(c.dbcGrupo, QStringLiteral("Coleta"));
             c.chkCampo->setCheckState(Qt::Checked);
             digita(w, 1, nome);
         },
         &comoDigitado},
        {"mnuParColIntercorrencia", "INTERCORRENCIA", "DESCRICAO",
         [](W &w, const QString &nome) {
             // With a cause chosen the save asks nothing. Left without one it would first ask
             // whether to store the record without a cause, and a box would appear in the cycle.
             escolhe(como<frmIntercorrencia>(w).dcbCausaRejeicao, 9);
             digita(w, 0, nome);
         },
         &comoDigitado},
        {"mnuDadCadCidade", "CIDADE", "NOME",
         [](W &w, const QString &nome) { escolheEstado(w, 20); digita(w, 0, nome); }, &semAcentos},
        {"mnuParTraMedico", "MEDICO", "NOME",
         [](W &w, const QString &nome) { digita(w, 0, "12.345-6"); escolhe(como<frmMedico>(w).dacCampo, 13);
                                         // A C.R.M. number without its state is refused, so the
                                         // filling gives both before the name.
                                         digita(w, 1, nome); },
         &semAcentos},
        {"mnuParColReaAdversa", "REACAO_ADVERSA", "DESCRICAO",
         [](W &w, const QString &nome) {
             escolhe(como<frmReacaoAdversa>(w).dcbReacaoVagal, QStringLiteral("Sim"));
             digita(w, 0, nome);
         },
         &comoDigitado},
        {"mnuParLibIndReceptora", "INDUSTRIA_RECEPTORA", "NOME",
         [](W &w, const QString &nome) {
             // The city is required: with the name alone the save ends in "Cidade não
             // selecionada!".
             escolhe(como<frmIndReceptora>(w).dacCampo_0, 2);
             digita(w, 0, nome);
         },
         &semAcentos, {}, {}, 0, false},
    };
    // The loop variable is a reference, so the titles land in the list itself; a copy would leave
    // each titulo as it was.
    for (Registro &r : lista)
        r.titulo = tituloDaLista(r.item);
    return lista;
}


/** One check or text rule: what is typed (by user usuario) and either the
 *  message shown, with its icon, or the value stored. */
struct Verificacao
{
    // Label of the data row, which is also how a single case can be picked on the command line of
    // the test program.
    const char *nome;
    QString item;
    // Fills the open window just before the save. It also receives the session, so a case can
    // change the database behind the window, as the duplicate bank number and the erased city do.
    std::function<void(SessaoDeTeste &, RegisterWindow &)> prepara;
    QString mensagem;                   ///< empty: saved without a message
    // Compared only when a message is expected. Cases that save without a message still pass an
    // icon, because the fields are filled by position and the query comes after it.
    QMessageBox::Icon icone = QMessageBox::Critical;
    QString consulta{};                 ///< SELECT of the stored value
    // Compared as text with the result of consulta, so a number here matches a column that comes
    // back as another numeric type or as a string.
    QVariant gravado{};
    // Put in gUsuario before the window opens. The city register shows the difference: user 1 may
    // save a city without a municipality, user 2 may not.
    int usuario = 1;
};

/** The provider's description of the refusal of sql on another connection. */
QString recusa(SessaoDeTeste &s, const QString &sql, const QVariantList &params)
{
    // The statement runs on a second connection, so the error text is obtained without touching
    // the window's own connection. Success gives an empty string, which the caller treats as a
    // failed expectation.
    auto outra = s.outraEstacao();
    if (outra->Execute(sql, params))
        return {};
    return outra->lastError();
}

// The cases of the verificacao test, run in this order over one database. Names and codes differ
// from case to case where a row is stored, so that each query finds the row of its own case and
// not one left by an earlier case.
QList<Verificacao> verificacoes()
{
    using W = RegisterWindow;
    using S = SessaoDeTeste;
    const auto info = QMessageBox::Information;
    return {
        {"ocorrência em branco", "mnuParProOcorrencia", [](S &, W &w) { digita(w, 0, "   "); },
         "Descrição não pode ser vazia!", info},
        {"ocorrência guarda os brancos", "mnuParProOcorrencia", [](S &, W &w) { digita(w, 0, "  Hemólise  "); },
         {}, info, "SELECT DESCRICAO FROM OCORRENCIA WHERE DESCRICAO LIKE '%Hemólise%'", "  Hemólise  "},
        {"profissão em branco", "mnuDadCadProfissao", [](S &, W &w) { digita(w, 0, "   "); },
         "Nome da profissão não pode ser vazio!"},
        {"profissão aparada", "mnuDadCadProfissao", [](S &, W &w) { digita(w, 0, "  pedreiro  "); },
         {}, info, "SELECT NOME FROM PROFISSAO WHERE NOME LIKE '%pedreiro%'", "pedreiro"},
        {"profissão com Enter", "mnuDadCadProfissao",
         [](S &, W &w) {
             // Return takes the text through the box's rule before the save: "mestre DE obras" is
             // stored as "Mestre De Obras". The case above saves "  pedreiro  " with the focus
             // still in the box and gets "pedreiro", trimmed but without a capital.
             digita(w, 0, "mestre DE obras");
             QTest::keyClick(w.txtCampo(0), Qt::Key_Return);
         },
         {}, info, "SELECT NOME FROM PROFISSAO WHERE UPPER(NOME) LIKE '%MESTRE%'", "Mestre De Obras"},
        {"convênio em maiúsculas", "mnuParTraConvenio",
         [](S &, W &w) {
             // The description is typed first and the focus then goes to the picker, so the box is
             // left before the save. The query joins two columns with "|", which lets one
             // comparison cover both: "PLANO BOM" and "1 - SUS".
             digita(w, 1, "plano bom");
             como<frmConvenio>(w).DataCombo1->setFocus();
             escolhe(como<frmConvenio>(w).DataCombo1, QStringLiteral("1 - SUS"));
         },
         {}, info, "SELECT DESCRICAO || '|' || CODIGO_SHT FROM CONVENIO WHERE DESCRICAO LIKE '%BOM%'",
         "PLANO BOM|1 - SUS"},
        {"destino como digitado", "mnuParTraDestino",
         [](S &, W &w) { digita(w, 0, "05"); digita(w, 2, "44"); digita(w, 1, "destino qualquer"); },
         {}, info, "SELECT DESCRICAO || '|' || CODIGO_SHT || '|' || CODIGO_WSHT FROM DESTINO WHERE CODIGO_WSHT=44",
         "destino qualquer|05|44"},
        {"banco com número já usado", "mnuParDoaBanSangue",
         [](S &s, W &w) {
             // The row is inserted after the window opened with a new record, so the typed number
             // 8001 collides with it only when the save reaches the database.
             s.executa("INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (8001, 'Primeiro')");
             digita(w, 0, "8001");
             digita(w, 1, "Segundo");
         },
         // A key another record holds: the window's words, not the database's.
         "Já existe um registro gravado com estes dados, talvez por outra estação de trabalho, e nada foi "
         "gravado.\nConfira os dados antes de gravar novamente.",
         info},
        {"causa sem código SHT", "mnuParDoaCauRejeicao",
         [](S &, W &w) { digita(w, 1, "Febre"); digita(w, 0, "  "); }, "Código SHT inválido!"},
        {"causa sem descrição", "mnuParDoaCauRejeicao",
         [](S &, W &w) { digita(w, 0, "12"); digita(w, 1, "  "); }, "Descrição não pode ser vazia!"},
        {"causa sem tempo", "mnuParDoaCauRejeicao",
         [](S &, W &w) { digita(w, 0, "12"); digita(w, 1, "Febre"); }, "Tempo não escolhido!"},
        {"causa sem grupo", "mnuParDoaCauRejeicao",
         [](S &, W &w) {
             // The checks of a cause run one after another and the first that fails gives the
             // message. With code "12" and "Febre" alone the time is missed; with the time added
             // it is the group; with the group added too, as in the next case, it is the undecided
             // check box. A case must fill what is checked before the field it is about.
             digita(w, 0, "12");
             digita(w, 1, "Febre");
             escolhe(como<frmCauRejeicao>(w).dbcTempo, QStringLiteral("Definitivo"));
         },
         "Grupo não escolhido!"},
        {"causa indefinida ao abrir", "mnuParDoaCauRejeicao",
         [](S &, W &w) {
             auto &c = como<frmCauRejeicao>(w);
             // The third state of the check box stands for "not decided yet", and the save refuses
             // it. If the window opened with the box unchecked, the message expected below could
             // not appear.
             QCOMPARE(c.chkCampo->checkState(), Qt::PartiallyChecked);
             digita(w, 0, "12");
             escolhe(c.dbcTempo, QStringLiteral("Definitivo"));
             escolhe(c.dbcGrupo, QStringLiteral("Triagem"));
             digita(w, 1, "Febre");
         },
         "Individualiza não definido!"},
        {"causa após Novo", "mnuParDoaCauRejeicao",
         [](S &, W &w) {
             auto &c = como<frmCauRejeicao>(w);
             // Novo leaves the check box unchecked, not partially checked, so the same filling
             // that was refused in the case before is now accepted and stores 0.
             w.Novo();
             QCOMPARE(c.chkCampo->checkState(), Qt::Unchecked);
             digita(w, 0, "12");
             escolhe(c.dbcTempo, QStringLiteral("Definitivo"));
             escolhe(c.dbcGrupo, QStringLiteral("Triagem"));
             digita(w, 1, "Febre alta");
         },
         {}, info, "SELECT INDIVIDUALIZA_RELATORIO FROM CAUSA_REJEICAO WHERE DESCRICAO='Febre alta'", 0},
        {"cidade sem acentos", "mnuDadCadCidade",
         [](S &, W &w) { escolheEstado(w, 20); digita(w, 0, "  são joão d'aliança àgua "); },
         {}, info, "SELECT NOME || '|' || ESTADO || '|' || SITUACAO FROM CIDADE WHERE NOME LIKE 'SAO JOAO%'",
         "SAO JOAO D ALIANCA ÀGUA|20|Ativo"},
        {"cidade sem nome", "mnuDadCadCidade", [](S &, W &w) { digita(w, 0, "   "); },
         "Nome da cidade não pode ser vazio!"},
        {"cidade sem estado, usuário", "mnuDadCadCidade",
         [](S &, W &w) {
             // The state is emptied explicitly, since a new city can start in the state of the
             // city named in the unit's settings and the check would then not be reached.
             como<frmCidade>(w).dacCampo->setBoundText(QVariant());
             digita(w, 0, "Lugar");
         },
         "Estado não selecionado", QMessageBox::Critical, {}, {}, 2},
        {"cidade sem município, usuário", "mnuDadCadCidade",
         [](S &, W &w) { escolheEstado(w, 20); digita(w, 0, "Lugar"); },
         "Município (Sistema SHT) não pode ser vazio!", QMessageBox::Critical, {}, {}, 2},
        {"cidade com município, usuário", "mnuDadCadCidade",
         [](S &, W &w) {
             // State before municipality: picking the state fills the municipality list, and
             // 2400208 is among the rows of state 20. In the other order the picker would have no
             // such row to select.
             escolheEstado(w, 20);
             escolhe(como<frmCidade>(w).dcbMunicipio, 2400208);
             digita(w, 0, "Lugar Certo");
         },
         {}, info, "SELECT MUNICIPIO_SHT FROM CIDADE WHERE NOME='LUGAR CERTO'", 2400208, 2},
        {"cidade sem município, administrador", "mnuDadCadCidade",
         [](S &, W &w) { digita(w, 0, "Lugar do Administrador"); },
         {}, info, "SELECT COUNT(*) FROM CIDADE WHERE NOME='LUGAR DO ADMINISTRADOR' AND MUNICIPIO_SHT IS NULL", 1},
        {"médico com C.R.M. sem estado", "mnuParTraMedico",
         [](S &, W &w) { digita(w, 0, "123"); digita(w, 1, ""); }, "Estado do C.R.M. não selecionado"},
        {"médico de nome em branco", "mnuParTraMedico",
         [](S &, W &w) { digita(w, 1, "    "); }, "Nome não pode ser vazio!"},
        {"médico normalizado", "mnuParTraMedico",
         [](S &, W &w) {
             // Two rules meet here. The C.R.M. loses its punctuation, "12.345-6" becoming
             // "123456", and the name loses outer blanks and accents while its apostrophe turns
             // into a blank, "  joão d'ávila " becoming "JOAO D AVILA".
             digita(w, 0, "12.345-6");
             escolhe(como<frmMedico>(w).dacCampo, 13);
             digita(w, 1, "  joão d'ávila ");
         },
         {}, info, "SELECT CRM || '|' || CRM_ESTADO FROM MEDICO WHERE NOME='JOAO D AVILA'", "123456|13"},
        {"médico sem C.R.M.", "mnuParTraMedico", [](S &, W &w) { digita(w, 1, "Sem Registro"); },
         {}, info, "SELECT COUNT(*) FROM MEDICO WHERE NOME='SEM REGISTRO' AND CRM_ESTADO IS NULL", 1},
        {"reação sem descrição", "mnuParColReaAdversa",
         [](S &, W &w) {
             // The picker is filled so that the blank description is the one thing left to refuse;
             // the case below does the reverse.
             escolhe(como<frmReacaoAdversa>(w).dcbReacaoVagal, QStringLiteral("Não"));
             digita(w, 0, "  ");
         },
         "Descrição inválida!"},
        {"reação sem vagal", "mnuParColReaAdversa", [](S &, W &w) { digita(w, 0, "Tontura"); },
         "Reação Vagal não selecionada!"},
        {"indústria sem nome", "mnuParLibIndReceptora",
         [](S &, W &w) { escolhe(como<frmIndReceptora>(w).dacCampo_0, 2); digita(w, 0, " "); },
         "Nome não pode ser vazio!", info},
        {"indústria sem cidade", "mnuParLibIndReceptora", [](S &, W &w) { digita(w, 0, "Fábrica"); },
         "Cidade não selecionada!", info},
        {"indústria em maiúsculas sem aparar", "mnuParLibIndReceptora",
         [](S &, W &w) { escolhe(como<frmIndReceptora>(w).dacCampo_0, 2); digita(w, 0, "indústria são paulo "); },
         {}, info, "SELECT NOME FROM INDUSTRIA_RECEPTORA WHERE NOME LIKE 'INDUSTRIA SAO%'", "INDUSTRIA SAO PAULO "},
        {"indústria de cidade apagada", "mnuParLibIndReceptora",
         [](S &s, W &w) {
             // The order makes the orphan: the city is inserted, the picker is read again so that
             // it offers 9001, the city is chosen, and only then deleted. The window now holds a
             // code no row has, and the database refuses the insert. The expected text "=9001"
             // tells verificacao to get the wording from the database itself.
             s.executa("INSERT INTO CIDADE (CODIGO, NOME, ESTADO) VALUES (9001, 'EFEMERA', 20)");
             como<frmIndReceptora>(w).datCidade->Refresh();
             escolhe(como<frmIndReceptora>(w).dacCampo_0, 9001);
             s.executa("DELETE FROM CIDADE WHERE CODIGO=9001");
             digita(w, 0, "Fabrica Orfa");
         },
         "=9001", info},
    };
}

/** Loads a record as the window's own routine does (rows a search cannot
 *  offer: code 0). */
struct Carrega : RegisterWindow
{
    // Naming CarregaDados through the derived class gives access to it, and the resulting pointer
    // belongs to RegisterWindow, so it can be called on any register window. No Carrega object is
    // ever made; the type exists for this expression.
    static void codigo(RegisterWindow &w, int codigo) { (w.*(&Carrega::CarregaDados))(codigo); }
};

// The bound values of a picker in row order. A position in the result is therefore also a row of
// the combo, which causasDaIntercorrencia uses to go from a value to its text.
QList<QVariant> valoresDaLista(DataCombo *combo)
{
    QList<QVariant> valores;
    for (int i = 0; i < combo->count(); ++i)
        valores << combo->listModel()->boundAt(i);
    return valores;
}

// A register window sits inside an MDI subwindow, which is its parent widget, and the area
// activates subwindows, not their contents. The tests use it to return to a window opened earlier.
void ativa(QMdiArea &area, RegisterWindow *w)
{
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
}

// Callers keep the result in a QPointer, which becomes null if the window is destroyed, for
// example after closeAllSubWindows.
RegisterWindow *abre(TestEnv::FrameDeTeste &frame, const QString &item)
{
    return TestEnv::abreRegistro(frame, item);
}

/** A box with a text rule, its record stored otherwise than the rule
 *  writes, and the box the person clicks next (typed into on the second
 *  desk). */
struct CaixaComRegra
{
    // Start of the row label; caixaSoClicada_data makes two rows from it, one for a single desk
    // and one for two.
    const char *nome;
    QString item;
    QString tabela;
    QString fixture;        ///< the record 990 (or 1, restored after)
    QString caixa;          ///< the ruled box
    // Column behind the ruled box. The test reads it after the save, and in the rows with two
    // desks the other desk writes to it.
    QString coluna;
    QString guardado;       ///< as stored
    QString outra;          ///< the box clicked next
    // Column behind the box clicked next, read back to see that what was typed there was stored.
    QString colunaOutra;
    QString digitado;       ///< typed there on the second desk
    QString desfaz{};       ///< puts a seeded row back
};

// The stored text must differ from what the box's rule would write, or the test could not tell a
// kept value from a rewritten one. 'HOSPITAL CENTRAL' would become 'Hospital Central' in the
// agency register, and 'João da Silva' would become 'JOAO DA SILVA' among the physicians. The
// restriction case has no fixture: it uses the existing row 1, and its last field is the statement
// that puts that row back.
QList<CaixaComRegra> caixasComRegra()
{
    return {
        {"funcionário", "mnuDadCadFuncionario", "FUNCIONARIO",
         "INSERT INTO FUNCIONARIO (CODIGO, NOME, NUMERO, SITUACAO) VALUES (990, 'PEDRO HENRIQUE COSTA', '102', "
         "'Ativo')",
         "txtCampo_0", "NOME", "PEDRO HENRIQUE COSTA", "mskCampo", "NUMERO", "202"},
        {"agência", "mnuParTraAgencia", "AGENCIA",
         "INSERT INTO AGENCIA (CODIGO, CODIGO_SHT, NOME) VALUES (990, '55', 'HOSPITAL CENTRAL')", "txtCampo_1",
         "NOME", "HOSPITAL CENTRAL", "txtCampo_0", "CODIGO_SHT", "56"},
        {"motivo de inutilização", "mnuParLibMotInutilizacao", "MOTIVO_INUTILIZACAO",
         "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (990, 'BOLSA ROMPIDA', '77')",
         "txtCampo_1", "DESCRICAO", "BOLSA ROMPIDA", "txtCampo_0", "CODIGO_SHT", "78"},
        {"médico", "mnuParTraMedico", "MEDICO",
         "INSERT INTO MEDICO (CODIGO, CRM, CRM_ESTADO, NOME) VALUES (990, '12345', 13, 'João da Silva')",
         "txtCampo_1", "NOME", "João da Silva", "txtCampo_0", "CRM", "54321"},
        {"filtro", "mnuParTraFiltro", "FILTRO",
         "INSERT INTO FILTRO (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, VENCIMENTO, SITUACAO) "
         "VALUES (990, 'f-1', 'fabricante x', 'l-1', '2030-01-01', 'Ativo')",
         "txtCampo_1", "FABRICANTE_NOME", "fabricante x", "txtCampo_2", "FABRICANTE_LOTE", "L-2"},
        {"restrição", "mnuParRestricoes", "RESTRICAO", {}, "txtCampo_2", "MENSAGEM", "Idade inferior a 16 anos",
         "txtCampo_1", "VALOR", "17",
         "UPDATE RESTRICAO SET VALOR='16', MENSAGEM='Idade inferior a 16 anos' WHERE CODIGO=1"},
    };
}

/** A record another desk changed after this window loaded it: the column
 *  that desk wrote, shown in a text box here, and what this desk changes
 *  (nothing where the register has nothing else to change). */
struct GravadoEmOutra
{
    const char *nome;
    QString item;
    QString tabela;
    QString fixture;        ///< the record 990
    // Object name of the box, looked up with findChild, so it has to match the name set in the
    // window.
    QString caixa;          ///< the box of the column the other desk wrote
    QString coluna;
    // Written in the form the register's own rule would give, for example 'JOAO DE OUTRA' for a
    // physician, and compared both with the column and with the text of the box.
    QString deOutra;        ///< what the other desk stored, as the box shows it
    // Acts on a column other than the one the second desk wrote, so both changes can be kept. It
    // is empty for registers such as occurrences and professions, and the test tests it before the
    // call.
    std::function<void(RegisterWindow &)> muda{};
    QString consulta{};     ///< what this desk changed, as stored
    QVariant gravado{};
    // It stays 990 except for the blood bank, where box 0 holds the key itself: typing 991 there
    // moves the record to that code.
    int codigo = 990;       ///< the record's code after the save
};

// One case per register for mostraOGuardado. The fixture always inserts row 990, the other desk
// changes one text column of it, and this desk changes another field where there is one.
QList<GravadoEmOutra> gravadosEmOutra()
{
    // Builds the change "put this text in that box" for the cases below. The two pointers are
    // copied into the returned function; they point to string literals, which last as long as the
    // program, so the function may outlive this call.
    auto texto = [](const char *caixa, const char *valor) {
        return [=](RegisterWindow &w) {
            auto *t = w.findChild<QLineEdit *>(QString::fromLatin1(caixa));
            QVERIFY(t);
            t->setFocus();
            t->setText(QString::fromUtf8(valor));
        };
    };
    // The agency case, traced: row 990 has code '55' and 'Hospital Central'. The other desk stores
    // 'Hospital De Outra' while this one types 56. After the save both must be in the row, and the
    // name box here must show 'Hospital De Outra'.
    return {
        {"agência", "mnuParTraAgencia", "AGENCIA",
         "INSERT INTO AGENCIA (CODIGO, CODIGO_SHT, NOME) VALUES (990, '55', 'Hospital Central')", "txtCampo_1",
         "NOME", "Hospital De Outra", texto("txtCampo_0", "56"), "SELECT CODIGO_SHT FROM AGENCIA WHERE CODIGO=990",
         "56"},
        {"banco de sangue", "mnuParDoaBanSangue", "BANCO_SANGUE",
         "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (990, 'Hemocentro')", "txtCampo_1", "NOME",
         "Hemocentro De Outra", texto("txtCampo_0", "991"), "SELECT COUNT(*) FROM BANCO_SANGUE WHERE CODIGO=991", 1,
         991},
        {"convênio", "mnuParTraConvenio", "CONVENIO",
         "INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (990, 'PLANO BOM', '2 - Convênio')",
         "txtCampo_1", "DESCRICAO", "PLANO DE OUTRA",
         [](RegisterWindow &w) { escolhe(como<frmConvenio>(w).DataCombo1, QStringLiteral("1 - SUS")); },
         "SELECT CODIGO_SHT FROM CONVENIO WHERE CODIGO=990", "1 - SUS"},
        {"destino", "mnuParTraDestino", "DESTINO",
         "INSERT INTO DESTINO (CODIGO, DESCRICAO, CODIGO_SHT, CODIGO_WSHT) VALUES (990, 'Destino', '02', 9)",
         "txtCampo_1", "DESCRICAO", "Destino de outra", texto("txtCampo_2", "8"),
         "SELECT CODIGO_WSHT FROM DESTINO WHERE CODIGO=990", 8},
        {"motivo de inutilização", "mnuParLibMotInutilizacao", "MOTIVO_INUTILIZACAO",
         "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (990, 'Bolsa Rompida', '77')",
         "txtCampo_1", "DESCRICAO", "Rompida Em Outra", texto("txtCampo_0", "78"),
         "SELECT CODIGO_SHT FROM MOTIVO_INUTILIZACAO WHERE CODIGO=990", "78"},
        {"ocorrência", "mnuParProOcorrencia", "OCORRENCIA",
         "INSERT INTO OCORRENCIA (CODIGO, DESCRICAO) VALUES (990, 'Hemólise')", "txtCampo_0", "DESCRICAO",
         "Hemólise de outra"},
        {"profissão", "mnuDadCadProfissao", "PROFISSAO", "INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (990, 'Pedreiro')",
         "txtCampo_0", "NOME", "Pedreiro de outra"},
        {"reação transfusional", "mnuParTraReaTransfusional", "REACAO_TRANSFUSIONAL",
         "INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (990, 'Febre', '12')", "txtCampo_1",
         "DESCRICAO", "Febre De Outra", texto("txtCampo_0", "13"),
         "SELECT CODIGO_SHT FROM REACAO_TRANSFUSIONAL WHERE CODIGO=990", "13"},
        {"causa de rejeição", "mnuParDoaCauRejeicao", "CAUSA_REJEICAO",
         "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO, INDIVIDUALIZA_RELATORIO) VALUES "
         "(990, 'Febre', '55', 'Temporário', 'Coleta', 0)",
         "txtCampo_1", "DESCRICAO", "Febre de outra", texto("txtCampo_0", "56"),
         "SELECT CODIGO_SHT FROM CAUSA_REJEICAO WHERE CODIGO=990", "56"},
        {"intercorrência", "mnuParColIntercorrencia", "INTERCORRENCIA",
         "INSERT INTO INTERCORRENCIA (CODIGO, DESCRICAO, CAUSA_REJEICAO) VALUES (990, 'Desmaio', 0)", "txtCampo_0",
         "DESCRICAO", "Desmaio de outra",
         [](RegisterWindow &w) { escolhe(como<frmIntercorrencia>(w).dcbCausaRejeicao, 9); },
         "SELECT CAUSA_REJEICAO FROM INTERCORRENCIA WHERE CODIGO=990", 9},
        {"cidade", "mnuDadCadCidade", "CIDADE",
         "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, SITUACAO) VALUES (990, 'LUGAR', 20, 'Ativo')", "txtCampo_0",
         "NOME", "LUGAR DE OUTRA"},
        {"médico", "mnuParTraMedico", "MEDICO",
         "INSERT INTO MEDICO (CODIGO, CRM, CRM_ESTADO, NOME) VALUES (990, '12345', 13, 'JOAO')", "txtCampo_1", "NOME",
         "JOAO DE OUTRA", texto("txtCampo_0", "54321"), "SELECT CRM FROM MEDICO WHERE CODIGO=990", "54321"},
        {"reação adversa", "mnuParColReaAdversa", "REACAO_ADVERSA",
         "INSERT INTO REACAO_ADVERSA (CODIGO, DESCRICAO, VAGAL) VALUES (990, 'Tontura', 'Não')", "txtCampo_0",
         "DESCRICAO", "Tontura de outra",
         [](RegisterWindow &w) { escolhe(como<frmReacaoAdversa>(w).dcbReacaoVagal, QStringLiteral("Sim")); },
         "SELECT VAGAL FROM REACAO_ADVERSA WHERE CODIGO=990", "Sim"},
        {"indústria receptora", "mnuParLibIndReceptora", "INDUSTRIA_RECEPTORA",
         "INSERT INTO INDUSTRIA_RECEPTORA (CODIGO, NOME, CIDADE) VALUES (990, 'INDUSTRIA', 1)", "txtCampo_0", "NOME",
         "INDUSTRIA DE OUTRA"},
        {"agulha", "mnuParColAgulha", "AGULHA",
         "INSERT INTO AGULHA (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, VENCIMENTO) VALUES (990, "
         "'A-1', 'FABRICA', 'L-1', '2030-01-01')",
         "txtCampo_1", "FABRICANTE_NOME", "FABRICA DE OUTRA", texto("txtCampo_2", "L-2"),
         "SELECT FABRICANTE_LOTE FROM AGULHA WHERE CODIGO=990", "L-2"},
        {"funcionário", "mnuDadCadFuncionario", "FUNCIONARIO",
         "INSERT INTO FUNCIONARIO (CODIGO, NOME, NUMERO, SITUACAO) VALUES (990, 'Pedro Costa', '102', 'Ativo')",
         "txtCampo_0", "NOME", "Pedro Costa De Outra", texto("mskCampo", "202"),
         "SELECT NUMERO FROM FUNCIONARIO WHERE CODIGO=990", "202"},
        {"grupo de questões", "mnuParTriGruQuestao", "GRUPO_QUESTIONARIO",
         "INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (990, 90, 'Viagens', 'Ativo')",
         "txtCampo_1", "TITULO", "Viagens de outra", texto("txtCampo_0", "91"),
         "SELECT ORDEM FROM GRUPO_QUESTIONARIO WHERE CODIGO=990", 91},
    };
}

} // namespace

/** Every register of the lookup tables driven as a user does, over a fresh
 *  database: a new record saved, searched, opened, changed, saved again,
 *  printed and deleted; the pattern's faults mended on the way. */
class tst_Cadastros : public QObject
{
    Q_OBJECT
private slots:
    // One session serves the whole class, so the database is set up once. The slots that follow
    // run in the order of their declaration and find what the earlier ones left there.
    void initTestCase()
    {
        mSessao = std::make_unique<SessaoDeTeste>();
        WindowRegistry::registerAll();
    }
    // The windows are closed while the session, whose frame holds them, still exists; only then is
    // the session destroyed.
    void cleanupTestCase()
    {
        mSessao->frame.area.closeAllSubWindows();
        mSessao.reset();
    }
    // Runs before every data row, not just every slot. An empty box list is what lets a test
    // compare caixas.size() with an exact count, and the answer Yes is what makes the question
    // asked by Excluir lead to a deletion attempt.
    void init() { mSessao->caixas.clear(); mSessao->resposta = QMessageBox::Yes; }

    void cicloDeVida_data();
    void cicloDeVida();
    void verificacao_data();
    void verificacao();
    void pesquisaLembraAChave();
    void linhasFixas_data();
    void linhasFixas();
    void intercorrenciaZeroSemCausa();
    void bancoComNumeroTrocado();
    void causasDaIntercorrencia();
    void pickersRelidosAoReativar();
    void cidades();
    void cabecalhosDasListagens();
    void listagensVaziasRecusadas();
    void textoMaiorQueACampoRecusado();
    // This group and the later slots insert the rows they need, because listagensVaziasRecusadas,
    // declared above, has emptied three tables by then.
    void registroApagadoPorOutraEstacao();
    void emUsoNaBolsaMovimentada_data();
    void emUsoNaBolsaMovimentada();
    void regraDaCaixaComFocoAntesDeSalvar();
    void exclusaoRecusadaDizPorque_data();
    void exclusaoRecusadaDizPorque();
    void enterNaoExclui();
    void intercorrenciaSemCausaPergunta_data();
    void intercorrenciaSemCausaPergunta();
    void caixaSoClicada_data();
    void caixaSoClicada();
    void mostraOGuardado_data();
    void mostraOGuardado();

private:
    // Held by pointer so that it can be created in initTestCase and destroyed in cleanupTestCase,
    // before the test object itself goes.
    std::unique_ptr<SessaoDeTeste> mSessao;
};

void tst_Cadastros::cicloDeVida_data()
{
    // The column holds an index because a Registro carries functions, which are simpler to fetch
    // from the list again than to pass through test data. The list is the same on each call, so an
    // index keeps its meaning.
    QTest::addColumn<int>("indice");
    const QList<Registro> lista = registros();
    for (int i = 0; i < lista.size(); ++i)
        QTest::newRow(qPrintable(lista.at(i).item)) << i;
}

void tst_Cadastros::cicloDeVida()
{
    QFETCH(int, indice);
    TestEnv::cicloDeVida(*mSessao, registros().at(indice));
}

void tst_Cadastros::verificacao_data()
{
    QTest::addColumn<int>("indice");
    const QList<Verificacao> lista = verificacoes();
    for (int i = 0; i < lista.size(); ++i)
        QTest::newRow(lista.at(i).nome) << i;
}

// Runs one case of verificacoes: set the user, open the window, prepare, save, and then expect
// either exactly one box or no box and a stored value.
void tst_Cadastros::verificacao()
{
    QFETCH(int, indice);
    const Verificacao v = verificacoes().at(indice);
    SessaoDeTeste &s = *mSessao;
    // Set before the window opens, so that both its opening and its save see the same user.
    gUsuario = v.usuario;
    QPointer<RegisterWindow> w = abre(s.frame, v.item);
    QVERIFY(w);
    // Qt gives the keyboard focus only within an active window. Without the wait, the rules tied
    // to entering and leaving a box might not run in the cases that move the focus.
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    v.prepara(s, *w);
    // A check that failed inside prepara has ended only that function. Going on would save a
    // half-filled window and report a second, misleading failure.
    if (QTest::currentTestFailed())
        return;

    // The provider's refusal: "*" expects it after its first ":", "=" whole.
    QString esperada = v.mensagem;
    // Some refusals are worded by the database, so the text is asked of it instead of being
    // written here. For "=9001" the mark is cut off, 9001 becomes a number, and a second
    // connection tries to insert an industry in that city. It has to come after prepara, which is
    // what deletes the city; before that the insert would be accepted.
    if (esperada.startsWith(QLatin1Char('*')) || esperada.startsWith(QLatin1Char('='))) {
        const bool inteira = esperada.startsWith(QLatin1Char('='));
        const QString descricao = inteira
            ? recusa(s, QStringLiteral("INSERT INTO INDUSTRIA_RECEPTORA (NOME, CIDADE) VALUES ('X', ?)"),
                     {esperada.mid(1).toInt()})
            : recusa(s, QStringLiteral("INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (?, 'X')"),
                     {esperada.mid(1).toInt()});
        // An empty description means that the statement went through, so there is no refusal to
        // compare with.
        QVERIFY(!descricao.isEmpty());
        esperada = inteira ? descricao : descricao.mid(descricao.indexOf(QLatin1Char(':')) + 1);
    }
    // Boxes raised while the case was being prepared do not count; from here the list holds what
    // the save shows.
    s.caixas.clear();
    w->Salvar();
    // Restored straight after the save and ahead of the comparisons, since a failing QCOMPARE
    // leaves the function at once and the next test would run as the wrong user.
    gUsuario = 1;
    if (!esperada.isEmpty()) {
        // The count is checked first: it shows that one message was enough, and it makes the at(0)
        // calls below valid.
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(s.caixas.at(0).text, esperada);
        QCOMPARE(s.caixas.at(0).icon, v.icone);
        QCOMPARE(s.caixas.at(0).title, w->windowTitle());
    } else {
        // value(0) gives an empty entry when the list is empty, where at(0) would be out of range.
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
        QCOMPARE(s.valor(v.consulta).toString(), v.gravado.toString());
    }
    w->close();
}

// Follows the search key and field through the life of one window: the placeholder before any
// search, the key and column after a successful one, and the same two after a search that was
// cancelled or found nothing to open.
void tst_Cadastros::pesquisaLembraAChave()
{
    SessaoDeTeste &s = *mSessao;
    QVERIFY(s.executa(QStringLiteral("INSERT INTO AGENCIA (CODIGO, NOME) VALUES (950, 'Lembrada')")));
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParTraAgencia"));
    // A new record is not deleted and nothing is asked.
    w->Excluir();
    QVERIFY(s.caixas.isEmpty());
    // Until a search has succeeded, the remembered key is the search window's placeholder text and
    // not an empty string.
    QCOMPARE(w->ultimaChave(), frmSearch::Placeholder);
    // A record left by Novo is dropped: the next save writes only the one on screen.
    digita(*w, 1, QStringLiteral("Abandonada"));
    w->Novo();
    QCOMPARE(w->txtCampo(1)->text(), QString());
    digita(*w, 1, QStringLiteral("Mantida"));
    w->Salvar();
    QVERIFY(s.caixas.isEmpty());
    // Both names are counted together, so a total of 1 shows that 'Mantida' was stored and
    // 'Abandonada' was not.
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM AGENCIA WHERE NOME IN ('Abandonada', 'Mantida')")).toInt(), 1);

    // The key is in capitals while the stored name is 'Lembrada', so the match must ignore case.
    // The last argument is the field to search by, and ultimoCampo has to give it back.
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("LEMBRADA"), 1));
    QCOMPARE(w->codigoAtual(), 950);
    QCOMPARE(w->ultimoCampo(), 1);

    // The next search opens with the same key and field, its rows listed;
    // cancelled, it changes nothing.
    QString chave;
    // The starting values of -1 cannot come from an open dialog, so a callback that did not run
    // shows up in the comparisons after the block.
    int campo = -1;
    int linhas = -1;
    {
        // Abrir opens a modal dialog and does not return until it is closed, so the steps are
        // handed over beforehand and run while it is open. The dialog's state is copied out here
        // and compared later, once it is gone.
        Piloto piloto({[&](QWidget *modal) {
            auto *dlg = qobject_cast<frmSearch *>(modal);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Pesquisa de Agência"));
            chave = dlg->txtChave->text();
            campo = dlg->cboCampo->currentIndex();
            linhas = dlg->CountRows();
            // Cancelling is what lets Abrir return; it must also leave record 950 on screen.
            dlg->cmdCancelar->click();
        }});
        w->Abrir();
        // Zero steps left proves that the dialog did open; otherwise the test could pass without
        // having looked at it.
        QCOMPARE(piloto.restantes(), 0);
    }
    QCOMPARE(chave, QStringLiteral("LEMBRADA"));
    QCOMPARE(campo, 1);
    QCOMPARE(linhas, 1);
    QCOMPARE(w->codigoAtual(), 950);
    // A search with an empty key reports false, and it must disturb neither the loaded record nor
    // the remembered key.
    QVERIFY(!TestEnv::pesquisa(*w, QString()));
    QCOMPARE(w->codigoAtual(), 950);
    QCOMPARE(w->ultimaChave(), QStringLiteral("LEMBRADA"));
    w->close();
}

void tst_Cadastros::linhasFixas_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<int>("codigo");
    // These rows are already in the database, and a search does not offer those with code 0, which
    // is why the test loads each by its code.
    QTest::newRow("causa 0") << "mnuParDoaCauRejeicao" << "CAUSA_REJEICAO" << 0;
    QTest::newRow("intercorrência 0") << "mnuParColIntercorrencia" << "INTERCORRENCIA" << 0;
    QTest::newRow("reação adversa 0") << "mnuParColReaAdversa" << "REACAO_ADVERSA" << 0;
    QTest::newRow("cidade 1") << "mnuDadCadCidade" << "CIDADE" << 1;
}

void tst_Cadastros::linhasFixas()
{
    QFETCH(QString, item);
    QFETCH(QString, tabela);
    QFETCH(int, codigo);
    SessaoDeTeste &s = *mSessao;
    QPointer<RegisterWindow> w = abre(s.frame, item);
    Carrega::codigo(*w, codigo);
    QCOMPARE(w->codigoAtual(), codigo);
    w->Excluir();
    // A single box means that the refusal comes in place of the usual question: the user is not
    // asked to confirm a deletion that cannot happen.
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Este registro é usado pelo sistema e não pode ser excluído!"));
    QCOMPARE(w->codigoAtual(), codigo);
    // The table name goes in through arg because SQL takes parameters for values, not for names;
    // the code is a bound parameter.
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODIGO=?").arg(tabela), {codigo}).toInt(), 1);
    w->close();
}

// Row 0 of the intercurrences must keep cause 0. Choosing cause 9 for it is refused with a
// critical box and the column stays 0, while a change of its description is accepted.
void tst_Cadastros::intercorrenciaZeroSemCausa()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParColIntercorrencia"));
    Carrega::codigo(*w, 0);
    escolhe(como<frmIntercorrencia>(*w).dcbCausaRejeicao, 9);
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).icon, QMessageBox::Critical);
    QCOMPARE(s.valor(QStringLiteral("SELECT CAUSA_REJEICAO FROM INTERCORRENCIA WHERE CODIGO=0")).toInt(), 0);
    // Its name may still change.
    s.caixas.clear();
    // The refused choice is still in the picker, so the blank cause is chosen again before the
    // second save; with 9 left there it would be refused for the same reason.
    escolhe(como<frmIntercorrencia>(*w).dcbCausaRejeicao, 0);
    digita(*w, 0, QStringLiteral("Nenhuma intercorrência"));
    w->Salvar();
    QVERIFY(s.caixas.isEmpty());
    QCOMPARE(s.valor(QStringLiteral("SELECT DESCRICAO FROM INTERCORRENCIA WHERE CODIGO=0")).toString(),
             QStringLiteral("Nenhuma intercorrência"));

    // One saved without a cause is found by the search.
    w->Novo();
    digita(*w, 0, QStringLiteral("Hematoma pequeno"));
    // No cause is chosen here, so the save asks its question, and the session's default answer,
    // Yes, lets the record be stored with cause 0.
    w->Salvar();
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("HEMATOMA PEQ")));
    // More than 0 shows that a newly stored record was found and not the fixed row 0. A search
    // that dropped records with the blank cause would fail one line earlier.
    QVERIFY(w->codigoAtual() > 0);
    w->close();
}

// In this register the number typed in box 0 is the key. Changing 8101 to 8102 and saving must
// move the record, and the window must then work with the new key.
void tst_Cadastros::bancoComNumeroTrocado()
{
    SessaoDeTeste &s = *mSessao;
    QVERIFY(s.executa(QStringLiteral("INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (8101, 'Trocavel')")));
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParDoaBanSangue"));
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("TROCAVEL")));
    QCOMPARE(w->codigoAtual(), 8101);
    digita(*w, 0, QStringLiteral("8102"));
    w->Salvar();
    QVERIFY(s.caixas.isEmpty());
    QCOMPARE(w->codigoAtual(), 8102);
    w->Excluir();
    // The one box is the delete question, answered Yes. The code -1 afterwards means that the
    // window holds a new record.
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(w->codigoAtual(), -1);
    // Both numbers are counted. If the save had inserted 8102 and left 8101 behind, deleting the
    // current record would leave one row.
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM BANCO_SANGUE WHERE CODIGO IN (8101, 8102)")).toInt(), 0);
    w->close();
}

// The picker offers only part of the causes: codes 0, 4 and 9 must be listed, 1 and 101 must not.
// The blank cause, code 0, is shown as a single space and not as an empty text.
void tst_Cadastros::causasDaIntercorrencia()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParColIntercorrencia"));
    const QList<QVariant> causas = valoresDaLista(como<frmIntercorrencia>(*w).dcbCausaRejeicao);
    for (int triagemColetaTodos : {0, 4, 9})
        QVERIFY(causas.contains(QVariant(triagemColetaTodos)));
    for (int sistemaSorologia : {1, 101})
        QVERIFY(!causas.contains(QVariant(sistemaSorologia)));
    QCOMPARE(como<frmIntercorrencia>(*w).dcbCausaRejeicao->itemText(causas.indexOf(QVariant(0))),
             QStringLiteral(" "));
    w->close();
}

// Pickers are read again when their window becomes active, not when another window saves. Two
// windows are opened first, a cause and a city are added in two others, and the lists are compared
// before and after the return to each of the first two.
void tst_Cadastros::pickersRelidosAoReativar()
{
    SessaoDeTeste &s = *mSessao;
    // Activation is what is being tested, so the MDI area has to be visible and active.
    s.frame.area.show();
    QVERIFY(QTest::qWaitForWindowActive(&s.frame.area));
    QPointer<RegisterWindow> intercorrencia = abre(s.frame, QStringLiteral("mnuParColIntercorrencia"));
    QPointer<RegisterWindow> industria = abre(s.frame, QStringLiteral("mnuParLibIndReceptora"));
    escolhe(como<frmIntercorrencia>(*intercorrencia).dcbCausaRejeicao, 9);

    // A cause added in the cause window, a city in the city window.
    QPointer<RegisterWindow> causa = abre(s.frame, QStringLiteral("mnuParDoaCauRejeicao"));
    // Entry 8 of registros is the rejection causes; its filling supplies the fields that the
    // window demands besides the name.
    registros().at(8).preenche(*causa, QStringLiteral("Causa Nova de Coleta"));
    causa->Salvar();
    QPointer<RegisterWindow> cidade = abre(s.frame, QStringLiteral("mnuDadCadCidade"));
    // The state is set by hand because a new city needs one. The name is typed as "Cidade Nova"
    // and looked up below as 'CIDADE NOVA', the form in which the register stores it.
    escolheEstado(*cidade, 17);
    digita(*cidade, 0, QStringLiteral("Cidade Nova"));
    cidade->Salvar();
    QVERIFY(s.caixas.isEmpty());
    const QVariant novaCausa = s.valor(QStringLiteral("SELECT CODIGO FROM CAUSA_REJEICAO WHERE DESCRICAO='Causa Nova de Coleta'"));
    const QVariant novaCidade = s.valor(QStringLiteral("SELECT CODIGO FROM CIDADE WHERE NOME='CIDADE NOVA'"));
    // Both lists must still lack the new rows at this point. That is what lets the checks below
    // credit the activation with the reading.
    QVERIFY(!valoresDaLista(como<frmIntercorrencia>(*intercorrencia).dcbCausaRejeicao).contains(novaCausa));
    QVERIFY(!valoresDaLista(como<frmIndReceptora>(*industria).dacCampo_0).contains(novaCidade));

    ativa(s.frame.area, intercorrencia);
    QVERIFY(valoresDaLista(como<frmIntercorrencia>(*intercorrencia).dcbCausaRejeicao).contains(novaCausa));
    // Reading the list again must not lose the user's choice: cause 9, picked before the new cause
    // existed, is still selected.
    QCOMPARE(como<frmIntercorrencia>(*intercorrencia).dcbCausaRejeicao->BoundText().toInt(), 9);
    ativa(s.frame.area, industria);
    QVERIFY(valoresDaLista(como<frmIndReceptora>(*industria).dacCampo_0).contains(novaCidade));
    s.frame.area.closeAllSubWindows();
}

// Walks the city register through its starting state, the municipalities that follow the state,
// loading by code, a code without a city, and the printout. The steps build on each other, and the
// unit's settings are changed on the way.
void tst_Cadastros::cidades()
{
    SessaoDeTeste &s = *mSessao;
    // The name differs from that of the municipality 3106200, Belo Horizonte, so the printout can
    // show which of the two is printed where.
    s.executa(QStringLiteral("INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (9100, 'CONTAGEM', 13, 3106200)"));
    const QVariant cidadeDaUnidade = s.valor(QStringLiteral("SELECT CIDADE FROM CONFIGURACAO WHERE SISTEMA=1"));
    // The unit's city is shared by the later tests. The guard puts it back even when a comparison
    // fails and leaves the function early.
    const auto volta = qScopeGuard([&s, cidadeDaUnidade] {
        s.executa(QStringLiteral("UPDATE CONFIGURACAO SET CIDADE=? WHERE SISTEMA=1"), {cidadeDaUnidade});
    });
    // Updates the settings row of system 1, or creates it when there is none, so that the plain
    // UPDATE further down has a row to change. It runs before the window opens, because the window
    // takes its starting state from these settings.
    QVERIFY(s.executa(QStringLiteral("UPDATE OR INSERT INTO CONFIGURACAO (CODIGO, SISTEMA, CIDADE) VALUES (1, 1, NULL) "
                                     "MATCHING (SISTEMA)")));
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuDadCadCidade"));
    auto &c = como<frmCidade>(*w);

    // A unit whose settings name no city: a new city has no state, and no
    // municipality is listed until one is chosen.
    QVERIFY(c.dacCampo->BoundText().toString().isEmpty());
    QVERIFY(valoresDaLista(c.dcbMunicipio).isEmpty());

    // A new city starts in the state of the unit's own city, with its
    // municipalities, none chosen.
    QVERIFY(s.executa(QStringLiteral("UPDATE CONFIGURACAO SET CIDADE=9100 WHERE SISTEMA=1")));
    // The settings changed while the window was open. Novo has to read them again for the state to
    // become 13, the state of city 9100.
    w->Novo();
    QCOMPARE(c.dacCampo->BoundText().toInt(), 13);
    QCOMPARE(c.dacCampo->currentText(), QStringLiteral("MINAS GERAIS"));
    QVERIFY(valoresDaLista(c.dcbMunicipio).contains(QVariant(3106200)));
    // The municipality belongs to state 20. Its absence shows that the list is limited to the
    // chosen state.
    QVERIFY(!valoresDaLista(c.dcbMunicipio).contains(QVariant(2400208)));
    QCOMPARE(c.dcbMunicipio->currentIndex(), -1);
    escolheEstado(*w, 20);
    QVERIFY(valoresDaLista(c.dcbMunicipio).contains(QVariant(2400208)));

    // Another state lists its own municipalities and empties the choice.
    escolhe(c.dcbMunicipio, 2400208);
    // The row is found by its text this time and activated as a user's choice would be, with a
    // municipality of the former state still selected.
    const int minas = c.dacCampo->findText(QStringLiteral("MINAS GERAIS"));
    QVERIFY(minas >= 0);
    c.dacCampo->setCurrentIndex(minas);
    emit c.dacCampo->activated(minas);
    const QList<QVariant> mg = valoresDaLista(c.dcbMunicipio);
    // Minas Gerais has 853 municipalities, so the exact count shows a complete list without rows
    // of another state.
    QCOMPARE(mg.size(), 853);
    QVERIFY(mg.contains(QVariant(3106200)));
    QVERIFY(!mg.contains(QVariant(2400208)));
    // -1 means nothing is chosen: the municipality picked for state 20 must not remain selected
    // under another state.
    QCOMPARE(c.dcbMunicipio->currentIndex(), -1);

    // A city loaded shows its state and municipality.
    c.AtualizaDados(9100);
    QCOMPARE(w->codigoAtual(), 9100);
    QCOMPARE(c.dacCampo->BoundText().toInt(), 13);
    QCOMPARE(c.dcbMunicipio->currentText(), QStringLiteral("Belo Horizonte"));

    // A code that matches no city (the reception's empty picker) is a new city.
    c.AtualizaDados(0);
    QVERIFY(s.caixas.isEmpty());
    // The code -1 marks a new record, so city 9100, loaded just before, can no longer be
    // overwritten by the save below. The state goes back to 13, as after Novo.
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(w->txtCampo(0)->text(), QString());
    QCOMPARE(c.dacCampo->BoundText().toInt(), 13);
    digita(*w, 0, QStringLiteral("Cidade Sem Par"));
    // Saved as user 1, who may leave out the municipality; with user 2 this save would be refused.
    w->Salvar();
    QVERIFY(s.caixas.isEmpty());
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM CIDADE WHERE NOME='CIDADE SEM PAR'")).toInt(), 1);

    // The printout: municipality, "-" and the city; state and description.
    const QString texto = TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/cidades.pdf"));
    QVERIFY2(texto.contains(QStringLiteral("Belo Horizonte-CONTAGEM")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("MG - MINAS GERAIS")), qPrintable(texto));
    w->close();
}

// Checks the column headings and one printed value in the listings of physicians and adverse
// reactions. On failure the whole extracted text is reported, since a heading can be there but
// broken up in the extraction.
void tst_Cadastros::cabecalhosDasListagens()
{
    SessaoDeTeste &s = *mSessao;
    QVERIFY(s.executa(QStringLiteral("INSERT INTO MEDICO (NOME, CRM, CRM_ESTADO) VALUES ('DOUTOR LISTADO', '4321', 13)")));
    QPointer<RegisterWindow> medico = abre(s.frame, QStringLiteral("mnuParTraMedico"));
    QString texto = TestEnv::imprimeTexto(*medico, s.frame, s.dir() + QStringLiteral("/medicos.pdf"));
    QVERIFY2(texto.contains(QStringLiteral("C.R.M.")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("4321")), qPrintable(texto));
    medico->close();
    QPointer<RegisterWindow> reacao = abre(s.frame, QStringLiteral("mnuParColReaAdversa"));
    texto = TestEnv::imprimeTexto(*reacao, s.frame, s.dir() + QStringLiteral("/reacoes.pdf"));
    QVERIFY2(texto.contains(QStringLiteral("Reação Vagal")), qPrintable(texto));
    reacao->close();
}

void tst_Cadastros::listagensVaziasRecusadas()
{
    SessaoDeTeste &s = *mSessao;
    // The three tables are emptied for good, which the slots declared after this one have to allow
    // for. Each DELETE must succeed, so no remaining row may refer to these records.
    for (const char *tabela : {"PROFISSAO", "DESTINO", "OCORRENCIA"})
        QVERIFY(s.executa(QStringLiteral("DELETE FROM ") + QLatin1String(tabela)));
    for (const char *item : {"mnuDadCadProfissao", "mnuParTraDestino"}) {
        s.caixas.clear();
        QPointer<RegisterWindow> w = abre(s.frame, QLatin1String(item));
        const QString pdf = s.dir() + QStringLiteral("/vazia.pdf");
        // An empty result means that nothing was printed; the single box then gives the reason.
        QCOMPARE(TestEnv::imprimeTexto(*w, s.frame, pdf), QString());
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(s.caixas.at(0).text, QStringLiteral("Não existem dados para serem apresentados!"));
        w->close();
    }
    // The others print a listing without rows.
    s.caixas.clear();
    // With OCORRENCIA empty too, this register still prints: the heading is there and no box
    // appears. The refusal belongs to particular registers and not to printing in general.
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParProOcorrencia"));
    const QString texto = TestEnv::imprimeTexto(*w, s.frame, s.dir() + QStringLiteral("/ocorrencias.pdf"));
    QVERIFY(s.caixas.isEmpty());
    QVERIFY2(texto.contains(QStringLiteral("Lista de Ocorrências")), qPrintable(texto));
    w->close();
}

// The limit is 80 characters and the text has 81, the shortest that is too long. The message has
// to give both numbers and the label of the field.
void tst_Cadastros::textoMaiorQueACampoRecusado()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParTraAgencia"));
    // A name longer than the column is refused by the binder before the database.
    digita(*w, 1, QString(81, QLatin1Char('a')));
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).icon, QMessageBox::Information);
    // Shown whole, naming the field by its label.
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("O texto informado em Nome tem 81 caracteres; o campo aceita no "
                                                 "máximo 80. Nada foi gravado: encurte o texto."));
    // Nothing was stored, so the window still holds a new record, and the text stays uncut for the
    // user to shorten.
    QCOMPARE(w->codigoAtual(), -1);
    QCOMPARE(w->txtCampo(1)->text().size(), 81);
    w->close();
}

// Another workstation deletes the row while it is open here. Saving must neither insert it again
// nor seem to succeed, and deleting must say that nothing was found; in both cases the window
// keeps the record and the text typed.
void tst_Cadastros::registroApagadoPorOutraEstacao()
{
    SessaoDeTeste &s = *mSessao;
    QVERIFY(s.executa(QStringLiteral("INSERT INTO AGENCIA (CODIGO, NOME, CODIGO_SHT) VALUES (901, 'Apagada', '9')")));
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParTraAgencia"));
    QVERIFY(TestEnv::pesquisa(*w, QStringLiteral("APAGADA")));
    QCOMPARE(w->codigoAtual(), 901);
    {
        // The second connection does its work after the window has loaded row 901, so the window
        // cannot know of the deletion before it saves.
        auto outra = s.outraEstacao();
        QVERIFY(outra->Execute(QStringLiteral("DELETE FROM AGENCIA WHERE CODIGO=901")));
    }
    // Saved here: the row is gone, said so, and the record stays.
    digita(*w, 1, QStringLiteral("Ainda Aqui"));
    w->Salvar();
    QCOMPARE(s.caixas.size(), 1);
    QCOMPARE(s.caixas.at(0).text, QStringLiteral("Outra estação de trabalho excluiu este registro depois que esta "
                                                 "janela o carregou, e nada foi gravado."));
    QCOMPARE(w->codigoAtual(), 901);
    QCOMPARE(w->txtCampo(1)->text(), QStringLiteral("Ainda Aqui"));

    // Deleted here: nothing matched, said so, and the record stays.
    s.caixas.clear();
    w->Excluir();
    // Two boxes: the delete question, answered Yes, and then the notice. That is why the text is
    // read at index 1.
    QCOMPARE(s.caixas.size(), 2);
    QVERIFY(s.caixas.at(1).text.startsWith(QStringLiteral("O registro não foi encontrado")));
    QCOMPARE(w->codigoAtual(), 901);
    QCOMPARE(w->txtCampo(1)->text(), QStringLiteral("Ainda Aqui"));
    w->close();
}

// A filter batch or a reaction kind that a transfused bag names is kept: the
// delete ends in the register's message and the record stays on screen.
void tst_Cadastros::emUsoNaBolsaMovimentada_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("cadastro");
    // Column of BOLSA_MOVIMENTO_BOLSA_ESTOQUE that names the register's row. It is put into the
    // INSERT of the test, so each case links the bag through its own column.
    QTest::addColumn<QString>("coluna");
    QTest::newRow("filtro") << "mnuParTraFiltro" << "FILTRO"
                            << "INSERT INTO FILTRO (CODIGO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, "
                               "VENCIMENTO, SITUACAO) VALUES (950, 'F950', 'FILTROS', 'L950', '2030-01-01', 'Ativo')"
                            << "FILTRO";
    QTest::newRow("reação transfusional") << "mnuParTraReaTransfusional" << "REACAO_TRANSFUSIONAL"
                                          << "INSERT INTO REACAO_TRANSFUSIONAL (CODIGO, DESCRICAO, CODIGO_SHT) "
                                             "VALUES (950, 'FEBRE EM USO', '1')"
                                          << "REACAO_TRANSFUSIONAL";
}

void tst_Cadastros::emUsoNaBolsaMovimentada()
{
    QFETCH(QString, item);
    QFETCH(QString, tabela);
    QFETCH(QString, cadastro);
    QFETCH(QString, coluna);
    SessaoDeTeste &s = *mSessao;
    // The rows of a transfusion, the destination included: the registers'
    // own tests change the fixed ones.
    const auto limpa = [&s, &tabela] {
        // Rows that refer to others go first: the movement, then the stocked bag, its donation and
        // the donor. The bag's line in the movement has no statement of its own, so the cleaning
        // relies on it going with the movement.
        for (const char *sql :
             {"DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=2012950", "DELETE FROM BOLSA_ESTOQUE WHERE CODIGO=950",
              "DELETE FROM DOACAO WHERE CODIGO=950", "DELETE FROM DOADOR WHERE CODIGO=950",
              "DELETE FROM DESTINO WHERE CODIGO=950", "DELETE FROM COMPONENTE_SANGUINEO WHERE CODIGO=950"})
            QVERIFY(s.executa(QString::fromLatin1(sql)));
        // The register's row is last, because it cannot be deleted while the bag still names it.
        QVERIFY(s.executa(QStringLiteral("DELETE FROM %1 WHERE CODIGO=950").arg(tabela)));
    };
    // Run at the start as well, since both data rows use the same codes and a row left over from a
    // failed run would make the inserts collide.
    limpa();
    // The reverse order of the cleaning: each row is inserted after the rows it refers to, ending
    // with the line that ties bag 950 of movement 2012950 to the record under test.
    for (const QString &sql :
         {cadastro, QStringLiteral("INSERT INTO DESTINO (CODIGO, DESCRICAO, CODIGO_SHT, CODIGO_WSHT) "
                                   "VALUES (950, 'TRANSFUSÃO DE TESTE', '01', 1)"),
          QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (950, 'DOADOR')"),
          // Released before the program was in use (up to the release
          // cut-off): a transfusion may take its bag.
          QStringLiteral("INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE) VALUES (950, 950, '2017-01-10', 'Encerrada')"),
          QStringLiteral("INSERT INTO COMPONENTE_SANGUINEO (CODIGO, DESCRICAO) VALUES (950, 'COMPONENTE DE TESTE')"),
          QStringLiteral("INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO) "
                         "VALUES (950, 950, 950, '2099-12-31')"),
          QStringLiteral("INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA) VALUES (2012950, 950, 1)"),
          QStringLiteral("INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE, %1) "
                         "VALUES (2012950, 950, 950)").arg(coluna)})
        QVERIFY(s.executa(sql));
    QPointer<RegisterWindow> w = abre(s.frame, item);
    Carrega::codigo(*w, 950);
    QCOMPARE(w->codigoAtual(), 950);
    w->Excluir();
    // The first box is the question, answered Yes; the second is the refusal. The deletion is thus
    // really attempted, and the record survives both on screen and in the table.
    QCOMPARE(s.caixas.size(), 2);
    QCOMPARE(s.caixas.at(1).text, QStringLiteral("Não foi possível excluir os dados!\n"
                                                 "O registro está em uso em bolsas de transfusões, cessões e "
                                                 "inutilizações."));
    QCOMPARE(w->codigoAtual(), 950);
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODIGO=950").arg(tabela)).toInt(), 1);
    w->close();
    limpa();
}

void tst_Cadastros::exclusaoRecusadaDizPorque_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("tabela");
    // The register's row 950 and the rows that use it.
    QTest::addColumn<QStringList>("linhas");
    // The rows to remove afterwards, the register's last.
    QTest::addColumn<QStringList>("limpa");
    // Just the part that differs between the cases. The test puts the common sentence "Não foi
    // possível excluir os dados!" and a line break before it.
    QTest::addColumn<QString>("motivo");
    // The link here is the movement's own MEDICO column. The movement also needs a destination,
    // which is why a DESTINO row comes with it.
    QTest::newRow("physician of a transfusion")
        << "mnuParTraMedico" << "MEDICO"
        << QStringList{"INSERT INTO MEDICO (CODIGO, NOME) VALUES (950, 'MÉDICO EM USO')",
                       "INSERT INTO DESTINO (CODIGO, DESCRICAO, CODIGO_SHT, CODIGO_WSHT) "
                       "VALUES (950, 'TRANSFUSÃO DE TESTE', '01', 1)",
                       "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, MEDICO) VALUES (2012950, 950, 1, 950)"}
        << QStringList{"DELETE FROM BOLSA_MOVIMENTO WHERE CODIGO=2012950", "DELETE FROM DESTINO WHERE CODIGO=950",
                       "DELETE FROM MEDICO WHERE CODIGO=950"}
        << "O registro está em uso em transfusões, cessões e inutilizações de bolsas.";
    QTest::newRow("component of a bag")
        << "mnuParProComSanguineo" << "COMPONENTE_SANGUINEO"
        << QStringList{"INSERT INTO COMPONENTE_SANGUINEO (CODIGO, DESCRICAO) VALUES (950, 'COMPONENTE EM USO')",
                       "INSERT INTO DOADOR (CODIGO, NOME) VALUES (950, 'DOADOR')",
                       "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE) VALUES (950, 950, CURRENT_DATE, 'Encerrada')",
                       "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (950, 950, 950)"}
        << QStringList{"DELETE FROM BOLSA_ESTOQUE WHERE CODIGO=950", "DELETE FROM DOACAO WHERE CODIGO=950",
                       "DELETE FROM DOADOR WHERE CODIGO=950", "DELETE FROM COMPONENTE_SANGUINEO WHERE CODIGO=950"}
        << "O registro está em uso em bolsas.";
    // The shortest chain: profession 950 and a donor that names it. The removal goes the other
    // way, donor first, since the profession cannot go while the donor uses it.
    QTest::newRow("profession of a donor")
        << "mnuDadCadProfissao" << "PROFISSAO"
        << QStringList{"INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (950, 'PROFISSÃO EM USO')",
                       "INSERT INTO DOADOR (CODIGO, NOME, PROFISSAO) VALUES (950, 'DOADOR', 950)"}
        << QStringList{"DELETE FROM DOADOR WHERE CODIGO=950", "DELETE FROM PROFISSAO WHERE CODIGO=950"}
        << "O registro está em uso em doadores.";
    QTest::newRow("cause of a donation's rejection")
        << "mnuParDoaCauRejeicao" << "CAUSA_REJEICAO"
        << QStringList{"INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) "
                       "VALUES (950, 'CAUSA EM USO', '99', '0', 'Triagem')",
                       "INSERT INTO DOADOR (CODIGO, NOME) VALUES (950, 'DOADOR')",
                       "INSERT INTO DOACAO (CODIGO, DOADOR, DATA, FASE, CAUSA_REJEICAO) "
                       "VALUES (950, 950, CURRENT_DATE, 'Encerrada', 950)"}
        << QStringList{"DELETE FROM DOACAO WHERE CODIGO=950", "DELETE FROM DOADOR WHERE CODIGO=950",
                       "DELETE FROM CAUSA_REJEICAO WHERE CODIGO=950"}
        << "O registro está em uso em doações.";
}

// A deletion the database refuses because other rows use the record keeps
// the record and says by what it is used, after the window's own words.
void tst_Cadastros::exclusaoRecusadaDizPorque()
{
    QFETCH(QString, item);
    QFETCH(QString, tabela);
    QFETCH(QStringList, linhas);
    QFETCH(QStringList, limpa);
    QFETCH(QString, motivo);
    SessaoDeTeste &s = *mSessao;
    for (const QString &sql : linhas)
        QVERIFY(s.executa(sql));
    // Cleans up on every way out from here on. All the cases use code 950, so rows left by a
    // failed case would make the inserts of the next one collide.
    const auto desfaz = qScopeGuard([&] {
        for (const QString &sql : limpa)
            s.executa(sql);
    });
    QPointer<RegisterWindow> w = abre(s.frame, item);
    // Loaded by code, which keeps the test independent of the search and of the name the record
    // has.
    Carrega::codigo(*w, 950);
    QCOMPARE(w->codigoAtual(), 950);
    w->Excluir();
    QCOMPARE(s.caixas.size(), 2);
    QCOMPARE(s.caixas.at(1).text, QStringLiteral("Não foi possível excluir os dados!\n") + motivo);
    QCOMPARE(w->codigoAtual(), 950);
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODIGO=950").arg(tabela)).toInt(), 1);
    w->close();
}

// Enter on the delete question answers its default, No: nothing goes.
void tst_Cadastros::enterNaoExclui()
{
    SessaoDeTeste &s = *mSessao;
    QVERIFY(s.executa(QStringLiteral("INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (951, 'PROFISSÃO MANTIDA')")));
    // Destroyed after the objects declared below it, so the capture of boxes is switched on again
    // only when the real box and the pilot are gone. The tests that follow depend on that capture
    // to read messages and answer questions.
    const auto desfaz = qScopeGuard([&] {
        s.executa(QStringLiteral("DELETE FROM PROFISSAO WHERE CODIGO=951"));
        s.capturaCaixas();
    });
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuDadCadProfissao"));
    Carrega::codigo(*w, 951);
    QCOMPARE(w->codigoAtual(), 951);
    // The real box, answered from the keyboard.
    QString pergunta;
    // A named object, so that it lasts until the end of the function; as an unnamed temporary it
    // would be gone before Excluir shows its box.
    const TestEnv::CaixasReais reais;
    // Excluir waits inside the modal box, so the key press has to be prepared before the call.
    // Return presses the default button, and the row still being there afterwards shows that the
    // default is not Yes.
    Piloto piloto({[&pergunta](QWidget *modal) {
        auto *caixa = qobject_cast<QMessageBox *>(modal);
        QVERIFY(caixa);
        pergunta = caixa->text();
        QTest::keyClick(caixa, Qt::Key_Return);
    }});
    w->Excluir();
    QCOMPARE(piloto.restantes(), 0);
    QCOMPARE(pergunta, QStringLiteral("Deseja realmente excluir a informação?"));
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM PROFISSAO WHERE CODIGO=951")).toInt(), 1);
    QCOMPARE(w->codigoAtual(), 951);
    w->close();
}

// The agency name gets its capitals in either of two ways: on leaving the box, or on saving with
// the focus still in it. The second is the case under test, because a click on a toolbar need not
// take the focus away.
void tst_Cadastros::regraDaCaixaComFocoAntesDeSalvar()
{
    SessaoDeTeste &s = *mSessao;
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParTraAgencia"));
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    // Leaving the box for another of the window applies the rule.
    w->txtCampo(0)->setFocus();
    w->txtCampo(0)->setText(QStringLiteral("99"));
    // Return moves on to the next box, as the focus check on box 1 confirms.
    QTest::keyClick(w->txtCampo(0), Qt::Key_Return);
    QVERIFY(w->txtCampo(1)->hasFocus());
    w->txtCampo(1)->setText(QStringLiteral("hOSPITAL  sÃO jOSÉ d'ávila"));
    // Saved from the toolbar with the focus still in the box.
    w->Salvar();
    QVERIFY(s.caixas.isEmpty());
    // The expected text shows the limits of the rule: each word gets a capital and the rest small
    // letters, the double blank is kept, and the letter after the apostrophe stays small,
    // "d'ávila" becoming "D'ávila".
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM AGENCIA WHERE NOME=?"),
                     {QStringLiteral("Hospital  São José D'ávila")}).toInt(), 1);
    w->close();
}

/** An intercurrence saved with no cause chosen is no choice of the blank
 *  cause: the save asks first ("Não" the default) and stores the blank
 *  cause only when told so; the blank cause chosen asks nothing. */
void tst_Cadastros::intercorrenciaSemCausaPergunta_data()
{
    QTest::addColumn<QVariant>("causa"); // chosen; null: none
    QTest::addColumn<int>("resposta");   // to the question; 0: none asked
    QTest::addColumn<QVariant>("gravada"); // null: nothing saved
    // A null QVariant and one holding 0 mean different things: no choice at all, and the blank
    // cause chosen. Both can end as 0 in the table, but only the first leads to the question.
    QTest::newRow("nenhuma, Sim") << QVariant() << int(QMessageBox::Yes) << QVariant(0);
    QTest::newRow("nenhuma, Não") << QVariant() << int(QMessageBox::No) << QVariant();
    QTest::newRow("em branco escolhida") << QVariant(0) << 0 << QVariant(0);
    QTest::newRow("uma escolhida") << QVariant(9) << 0 << QVariant(9);
}

void tst_Cadastros::intercorrenciaSemCausaPergunta()
{
    QFETCH(QVariant, causa);
    QFETCH(int, resposta);
    QFETCH(QVariant, gravada);
    SessaoDeTeste &s = *mSessao;
    // The row's label makes the name unique, so the counts below see just this row's record. The
    // register stores the description as typed, so the same text finds it again.
    const QString nome = QStringLiteral("Sem Causa ") + QString::fromUtf8(QTest::currentDataTag());
    QPointer<RegisterWindow> w = abre(s.frame, QStringLiteral("mnuParColIntercorrencia"));
    const auto limpa = qScopeGuard([&] {
        w->close();
        s.executa(QStringLiteral("DELETE FROM INTERCORRENCIA WHERE DESCRICAO=?"), {nome});
    });
    if (!causa.isNull())
        escolhe(como<frmIntercorrencia>(*w).dcbCausaRejeicao, causa);
    digita(*w, 0, nome);
    // Takes the place of the Yes set by init, which runs again before the next row. Zero stands
    // for "no question expected" and leaves the answer as it was.
    if (resposta)
        s.resposta = QMessageBox::StandardButton(resposta);
    w->Salvar();
    if (resposta) {
        QCOMPARE(s.caixas.size(), 1);
        QCOMPARE(s.caixas.at(0).icon, QMessageBox::Question);
        QCOMPARE(s.caixas.at(0).text,
                 QStringLiteral("Nenhuma causa de rejeição foi escolhida.\nSem causa, a intercorrência não rejeita a "
                                "coleta em que for registrada.\n\nGravar a intercorrência sem causa de rejeição?"));
    } else {
        QVERIFY2(s.caixas.isEmpty(), qPrintable(s.caixas.value(0).text));
    }
    // With the answer No nothing may be stored at all, not even with another cause. The cause is
    // therefore read only when a row is expected.
    QCOMPARE(s.valor(QStringLiteral("SELECT COUNT(*) FROM INTERCORRENCIA WHERE DESCRICAO=?"), {nome}).toInt(),
             gravada.isNull() ? 0 : 1);
    if (!gravada.isNull())
        QCOMPARE(s.valor(QStringLiteral("SELECT CAUSA_REJEICAO FROM INTERCORRENCIA WHERE DESCRICAO=?"), {nome}).toInt(),
                 gravada.toInt());
}

/** A box only clicked through, nothing typed, keeps what is stored however
 *  its text rule would write it: the save writes nothing of it. On two desks
 *  the same click neither refuses the save over the other desk's change of
 *  that field nor loses what this desk typed in another box. */
void tst_Cadastros::caixaSoClicada_data()
{
    QTest::addColumn<int>("indice");
    QTest::addColumn<bool>("duasEstacoes");
    const QList<CaixaComRegra> lista = caixasComRegra();
    // Two rows for each case, so the six cases give twelve. The same index serves both and the
    // flag tells whether a second desk takes part.
    for (int i = 0; i < lista.size(); ++i) {
        QTest::addRow("%s, só clicada", lista.at(i).nome) << i << false;
        QTest::addRow("%s, duas estações", lista.at(i).nome) << i << true;
    }
}

void tst_Cadastros::caixaSoClicada()
{
    QFETCH(int, indice);
    QFETCH(bool, duasEstacoes);
    const CaixaComRegra r = caixasComRegra().at(indice);
    SessaoDeTeste &s = *mSessao;
    // Without a fixture the case works on the existing row 1; otherwise on row 990, which the
    // fixture inserts.
    const int codigo = r.fixture.isEmpty() ? 1 : 990;
    if (!r.fixture.isEmpty())
        QVERIFY(s.executa(r.fixture));
    // The windows close before the row is removed or put back, so no open window still holds a
    // record that is gone. Row 1 is restored by its own statement and not deleted, since other
    // code may need it.
    const auto limpa = qScopeGuard([&] {
        s.frame.area.closeAllSubWindows();
        if (r.fixture.isEmpty())
            s.executa(r.desfaz);
        else
            s.executa(QStringLiteral("DELETE FROM %1 WHERE CODIGO=990").arg(r.tabela));
    });
    const QString coluna = QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO=?").arg(r.coluna, r.tabela);
    QPointer<RegisterWindow> w = abre(s.frame, r.item);
    QVERIFY(w);
    // Clicks give the focus only in the active window.
    s.frame.area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.frame.area));
    Carrega::codigo(*w, codigo);
    QCOMPARE(w->codigoAtual(), codigo);
    auto *caixa = w->findChild<QLineEdit *>(r.caixa);
    QVERIFY(caixa);
    // Loading must show the text as stored. A rule applied at this stage would already change it
    // before any click.
    QCOMPARE(caixa->text(), r.guardado);
    const QString deOutra = QStringLiteral("Texto De Outra Estacao");
    if (duasEstacoes) {
        // Written after the window loaded the row, so the window still holds the old text when it
        // saves.
        auto outra = s.outraEstacao();
        QVERIFY(outra->Execute(QStringLiteral("UPDATE %1 SET %2=? WHERE CODIGO=?").arg(r.tabela, r.coluna),
                               {deOutra, codigo}));
    }

    // Into the box and out of it, as a person going through it.
    QTest::mouseClick(caixa, Qt::LeftButton);
    // If the click had not given the focus, leaving the box would test nothing.
    QVERIFY(caixa->hasFocus());
    auto *proxima = w->findChild<QLineEdit *>(r.outra);
    QVERIFY(proxima);
    QTest::mouseClick(proxima, Qt::LeftButton);
    QVERIFY(proxima->hasFocus());
    // The box has been entered and left by now. The rule must not have touched a text that nobody
    // edited.
    QCOMPARE(caixa->text(), r.guardado);
    if (duasEstacoes) {
        // The old content is selected so that the first key replaces it. Key presses are used
        // because they count as typing, unlike a text set in code.
        proxima->selectAll();
        QTest::keyClicks(proxima, r.digitado);
    }
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.textos().join(QLatin1Char('\n'))));
    // For the agency with two desks: the name was loaded as 'HOSPITAL CENTRAL' and the other desk
    // stored 'Texto De Outra Estacao'. Here only the code is typed, 56. The save must write the
    // code alone, leave the other desk's name in the table, and show that name in the box.
    QCOMPARE(s.valor(coluna, {codigo}).toString(), duasEstacoes ? deOutra : r.guardado);
    QCOMPARE(caixa->text(), duasEstacoes ? deOutra : r.guardado);
    if (duasEstacoes)
        QCOMPARE(s.valor(QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO=?").arg(r.colunaOutra, r.tabela), {codigo})
                     .toString(),
                 r.digitado);
}

/** After a save the register shows its record as stored, another desk's
 *  change kept by the save included, and that is the next save's
 *  reference: the field the other desk wrote is saved again from here
 *  without a refusal. */
void tst_Cadastros::mostraOGuardado_data()
{
    QTest::addColumn<int>("indice");
    const QList<GravadoEmOutra> lista = gravadosEmOutra();
    for (int i = 0; i < lista.size(); ++i)
        QTest::newRow(lista.at(i).nome) << i;
}

// Two saves from one window. The first must keep the other desk's change and show it; the second
// changes that same field, and succeeds only if the window now compares with what is stored and
// not with what it first loaded.
void tst_Cadastros::mostraOGuardado()
{
    QFETCH(int, indice);
    const GravadoEmOutra r = gravadosEmOutra().at(indice);
    SessaoDeTeste &s = *mSessao;
    QVERIFY(s.executa(r.fixture));
    const auto limpa = qScopeGuard([&] {
        s.frame.area.closeAllSubWindows();
        // Both codes are removed because the blood bank ends at 991 while a failure could leave it
        // at 990. For the other registers the two are the same.
        s.executa(QStringLiteral("DELETE FROM %1 WHERE CODIGO IN (990, ?)").arg(r.tabela), {r.codigo});
    });
    QPointer<RegisterWindow> w = abre(s.frame, r.item);
    QVERIFY(w);
    Carrega::codigo(*w, 990);
    QCOMPARE(w->codigoAtual(), 990);
    auto *caixa = w->findChild<QLineEdit *>(r.caixa);
    QVERIFY(caixa);
    {
        // The change comes between loading and saving, on a column that this desk leaves alone in
        // the first save.
        auto outra = s.outraEstacao();
        QVERIFY(outra->Execute(QStringLiteral("UPDATE %1 SET %2=? WHERE CODIGO=990").arg(r.tabela, r.coluna),
                               {r.deOutra}));
    }
    if (r.muda)
        r.muda(*w);
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.textos().join(QLatin1Char('\n'))));
    const QString coluna = QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO=?").arg(r.coluna, r.tabela);
    QCOMPARE(s.valor(coluna, {r.codigo}).toString(), r.deOutra);
    if (!r.consulta.isEmpty())
        QCOMPARE(s.valor(r.consulta), r.gravado);
    // For the blood bank the window has to follow its record from 990 to 991; otherwise the second
    // save would look for a row that no longer exists.
    QCOMPARE(w->codigoAtual(), r.codigo);
    QCOMPARE(caixa->text(), r.deOutra);

    // The other desk's field changed here now goes through.
    caixa->setFocus();
    caixa->setText(QStringLiteral("SEGUNDA VERSAO"));
    // Had the window kept the text it loaded as its reference, this save would find a different
    // value in the table and refuse to overwrite the other desk's change.
    w->Salvar();
    QVERIFY2(s.caixas.isEmpty(), qPrintable(s.textos().join(QLatin1Char('\n'))));
    // Compared in capitals because the registers store the text by different rules: as typed, in
    // upper case, or as "Segunda Versao".
    QCOMPARE(s.valor(coluna, {r.codigo}).toString().toUpper(), QStringLiteral("SEGUNDA VERSAO"));
}

// Supplies main with a QApplication, which the windows need, and runs the slots. The class is
// declared in a source file, so the moc output has to be included below for its slots to be known.
QTEST_MAIN(tst_Cadastros)
#include "tst_Cadastros.moc"
