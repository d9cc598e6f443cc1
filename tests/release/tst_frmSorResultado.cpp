#include "release/Sorologia.h"
#include "release/frmSorResultado.h"

#include "controls/DataCombo.h"
#include "donation/DataDoacao.h"
#include "controls/axgrid.h"
#include "controls/axgridCells.h"
#include "platform/db/DbConnection.h"
#include "platform/db/TravaSemEspera.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/ResultadoLido.h"
#include "session/RunState.h"
#include "sht/ShtHooks.h"
#include "controls/PesquisaBolsa.h"
#include "donation/frmHisDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/CaixasNoTeclado.h"
#include "tests/support/CaixasRespondidas.h"
#include "tests/support/LeiturasBanco.h"
#include "tests/support/PontoDoRegistro.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QFontMetrics>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include "controls/DataSource.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <array>

using namespace Sorologia;
using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// Donations, collections, processing and stock rows are seeded directly in
// the phases the serology meets them.
const char *const kSementes[] = {
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (5, 'DIGITA')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (6, 'CONFERE')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (7, 'ENVIA')",
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (10, 'CURITIBA', 16, 4106902, 'Ativo')",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '05' WHERE CODIGO = 11",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT = '01' WHERE CODIGO = 21",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW = CODIGO WHERE CODIGO IN (2, 3)",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (40, 'Sífilis', '40', "
    "'Definitivo', 'Sorologia')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (41, 'Gripe', '9', "
    "'Temporário', 'Todos')",
    "INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES (42, 'Viagem', '50', "
    "'Temporário', 'Triagem')",
    "INSERT INTO DOADOR (CODIGO, NOME, SEXO, NASCIMENTO, MAE, NACIONALIDADE, PAIS, NATURALIDADE, INICIAIS, "
    "CODIGO_NR, CODIGO_ANO, BLOQUEADO) VALUES (1, 'MARIA', 'Feminino', '1980-03-05', 'ANA', '1 - Brasileira', 1, 10, "
    "'M', 123, 24, 0)",
    // The test's own exam register in place of the panel a site starts with.
    "DELETE FROM EXAME WHERE CODIGO<>13",
    "UPDATE EXAME SET SITUACAO='Inativo' WHERE CODIGO=13",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, POSICAO_CARTEIRA, BLOQUEIA_CARTEIRA, SITUACAO) "
    "VALUES (1, 1, 'HIV', 'NEG', 1, 1, 'Ativo')",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO) VALUES (2, 2, 'Aglutininas', 'NR.', 'Ativo')",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO) VALUES (3, 3, 'Hemolisinas', 'NR.', 'Ativo')",
    // The register's hematocrit: its row shows the donation's, as the card prints it.
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, SITUACAO, HEMATOCRITO) VALUES (4, 4, 'Hematócrito', 'Ativo', 1)",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, LEGENDA_CARTEIRA, MULTIPLOS_RESULTADOS, SITUACAO) "
    "VALUES (5, 5, 'Fenotipagem', 'NR.', 'FENOTIPAGEM', -1, 'Ativo')",
    "INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO) VALUES (6, 6, 'Antigo', 'NR.', 'Inativo')",
    // Earlier donations of the donor: the first has no phenotype, the second one.
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, TIPO_SANGUINEO) "
    "VALUES (1, 1, 1, '2023-01-01', 'Encerrada', 'VO - Voluntário', 21)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, TIPO_SANGUINEO) "
    "VALUES (2, 1, 2, '2023-06-01', 'Encerrada', 'VO - Voluntário', 21)",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO, OUTROS) VALUES (2, 5, 'NR.', 'Rh1 Kell- ')",
};

const int D = 10; // the donation under test

/** Where the user clicks a cell of the grid. */
QPoint centro(axgrid *g, int row, int col)
{
    return g->CellOrigin(row, col) + QPoint(g->ColWidth(col) / 2, g->RowHeight(row) / 2);
}

/** The key goes where the focus is, as the user's would. */
void tecla(axgrid *g, int key)
{
    QWidget *alvo = QApplication::focusWidget() ? QApplication::focusWidget() : g;
    QTest::keyClick(alvo, Qt::Key(key));
}

enum class Saida { Tab, Clique, Enter };

/** The user clicks a cell, types texto and leaves the cell as saida says. */
void digitaNaCelula(axgrid *g, int row, int col, const QString &texto, Saida saida)
{
    QTest::mouseClick(g->picGrid(), Qt::LeftButton, {}, centro(g, row, col));
    for (const QChar ch : texto)
        tecla(g, ch.toLatin1());

    if (saida == Saida::Tab)
        tecla(g, Qt::Key_Tab);
    else if (saida == Saida::Enter)
        tecla(g, Qt::Key_Return);
    else
        QTest::mouseClick(g->picGrid(), Qt::LeftButton, {}, centro(g, 1, 3));
}

struct Caixa
{
    QMessageBox::Icon icone;
    QString texto;
};

} // namespace

/** The serology window and its save on a fresh database and the local state
 *  system: the grid, the row decisions, who may do what in which phase, a
 *  second workstation, the sends and a failure at each statement. */
class tst_frmSorResultado : public QObject
{
    Q_OBJECT
private slots:
    void registroComPonto();
    void initTestCase();
    void init();
    void cleanup();

    void carregaGrade();
    void exameInativoDepoisDeDigitada();
    void hematocritoSoDoExameMarcado_data();
    void hematocritoSoDoExameMarcado();
    void naoRealizadoNumaPalavra();
    void presetNegPoupaDigitado();
    void decisoes_data();
    void decisoes();
    void gravaLinhas();
    void resultadoEsvaziado_data();
    void resultadoEsvaziado();
    void padraoGuardadoComoDigitado();
    void resultadoDigitadoFica_data();
    void resultadoDigitadoFica();
    void regras_data();
    void regras();
    void digitadorComConferencia();
    void conferenciaDeQuemNaoDigitou();
    void digitadorDesconhecido();
    void digitacaoSemFuncionario();
    void outraEstacao();
    void duasConferencias();
    void reaberturaDepoisDeOutraConferencia();
    void bancoRecusaMesmaPessoa();
    void conferenciaSoLeitura();
    void conferenciaSoAssina();
    void conferenciaDeExameAcrescentado();
    void ninguemDigitouAinda();
    void conferenciaAlterada_data();
    void conferenciaAlterada();
    void conferenciaNaoConfirmada_data();
    void conferenciaNaoConfirmada();
    void digitacaoSobreJanelaVelha_data();
    void digitacaoSobreJanelaVelha();
    void bloqueioDoDoador_data();
    void bloqueioDoDoador();
    void bancoRecusaAlteracaoNaConferencia_data();
    void bancoRecusaAlteracaoNaConferencia();
    void caractereInvisivelRecusado_data();
    void caractereInvisivelRecusado();
    void marcaDeOrdemGuardada();
    void regraDaCarteira_data();
    void regraDaCarteira();
    void cartaEAutoExclusao();
    void causaDoReagente_data();
    void causaDoReagente();
    void avisoTipagem();
    void tipagemDiferente_data();
    void tipagemDiferente();
    void falhaEmCadaComando_data();
    void falhaEmCadaComando();
    void falhaNaCarta();
    void novoPorEtiqueta();
    void menuPorEstadoEDireito();
    void abrirEHistorico();
    void envioAceito();
    void envioRecusado();
    void envioSoRegistraEnvio_data();
    void envioSoRegistraEnvio();
    void envioPorOutraEstacao();
    void doacaoJaEnviada();
    void reabertaJaAceita();
    void envioSemProcessamento();
    void envioSemSht_data();
    void envioSemSht();
    void historicoDoEnvio_data();
    void historicoDoEnvio();
    void botoesPorFase();
    void dataDaDoacaoColetada();
    void usoEspecificoDeDoisEstados();
    // Last: it adds many donations of other donors.
    void leSoAsDoacoesDoDoador();

private:
    void doacao(const QString &fase, const QString &categoria = QStringLiteral("VO - Voluntário"),
                const QVariant &digitador = {}, const QVariant &conferente = {}, bool fechado = true);
    void respostas(QList<QMessageBox::StandardButton> r) { mRespostas = r; }
    QVariant valor(const QString &sql) { return mAmb.valor(sql); }
    QString fase() { return valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=10")).toString(); }
    QList<int> historicos();
    /** The record versions of what a conference must not write: the
     *  donation's results, its donor and its collection. */
    QString versoes();
    /** Loads the donation under test in w as employee 6, who may confer it. */
    void comoConferente(frmSorResultado &w);
    /** Another workstation commits sql on a connection of its own. */
    bool outraGrava(const QString &sql);
    /** The rows of what another workstation may store on the donation under
     *  test after a window loaded it (HIV loaded as hiv, with a row), what
     *  the window's box calls it and where it is read back; one set of rows
     *  for each variante (a column of that name, in the rows' tags). */
    void mudancasDeOutra(const QString &hiv, const QStringList &variantes = {QString()});
    /** What the window shows of the donation under test that is not what is
     *  stored; empty when it shows what is stored. */
    QString difereDoGuardado(frmSorResultado &w);
    /** A second donation of the donor (11), closed: typed by 6, checked by 7. */
    void segundaDoacao();
    QStringList textos() const;
    /** The save of the donation under test as the window would ask it, its row as stored. */
    Gravacao gravacao(Pedido pedido, int funcionario, bool direito);
    bool grava(Pedido pedido, int funcionario, bool direito = false, QString *erro = nullptr,
               QString *nova = nullptr);
    void scriptAceito();

    ShtAmbiente mAmb;
    QList<Caixa> mCaixas;
    QList<QMessageBox::StandardButton> mRespostas;
};

void tst_frmSorResultado::initTestCase()
{
    QString erro;
    QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    for (const char *sql : kSementes)
        QVERIFY2(mAmb.exec(QString::fromUtf8(sql), {}, &erro), qPrintable(erro + QLatin1Char(' ') + QLatin1String(sql)));
}

void tst_frmSorResultado::init()
{
    for (const char *sql : {"DELETE FROM TEMP_SHT", "DELETE FROM HISTORICO_DOACAO", "DELETE FROM BOLSA_ESTOQUE",
                            "DELETE FROM PROCESSAMENTO", "DELETE FROM COLETA",
                            "DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO IN (10, 11)",
                            "DELETE FROM DOACAO WHERE CODIGO IN (10, 11)",
                            "UPDATE DOADOR SET BLOQUEADO=0"})
        QVERIFY(mAmb.exec(QString::fromLatin1(sql)));
    mAmb.servidor().reset();
    mAmb.setIni(QStringLiteral("AuthBaseProd"), mAmb.servidor().baseUrl());
    mAmb.setIni(QStringLiteral("Timeout"), QStringLiteral("5"));
    gModo = QStringLiteral("Prod");
    gFuncionario = 5;
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Sorologia"), true, true, true, true, true, frmSorResultado::Chave);
    mCaixas.clear();
    mRespostas.clear();
    Mensagens::setHook([this](QMessageBox::Icon icon, const QString &, const QString &text,
                              QMessageBox::StandardButtons) {
        mCaixas.append({icon, text});
        return mRespostas.isEmpty() ? QMessageBox::Ok : mRespostas.takeFirst();
    });
}

void tst_frmSorResultado::cleanup()
{
    Mensagens::setHook({});
    gPermissao.reset();
}

void tst_frmSorResultado::doacao(const QString &fase, const QString &categoria, const QVariant &digitador,
                                 const QVariant &conferente, bool fechado)
{
    // One transaction of the owner, as a site's import records it (the
    // desks record no donation already signed): a donation recorded signed
    // is signed with the results it was recorded with.
    TestEnv::Importacao importacao(mAmb.db());
    QVERIFY2(importacao.executa(QStringLiteral(
                 "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, "
                 "ORGAO_EMISSOR, DOCUMENTO_ESTADO, CAUSA_REJEICAO, TIPO_SANGUINEO, HEMATOCRITO, DIGITADOR, "
                 "SOROLOGIA_CONFERENTE) VALUES (10, 1, 10, '2024-03-07', ?, ?, '1 - RG', '123', 1, 16, 0, 21, 45, ?, ?)"),
                 {fase, categoria, digitador, conferente}),
             qPrintable(importacao.erro()));
    QVERIFY2(importacao.executa(
                 QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, SEGMENTO_BOLSA) VALUES (10, '10000000010', 'S1')")),
             qPrintable(importacao.erro()));
    QVERIFY2(importacao.executa(QStringLiteral("INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, HORA_FINAL) "
                                               "VALUES (10, '2024-03-07', '10:00', ?)"),
                                {fechado ? QVariant(QStringLiteral("11:00")) : QVariant()}),
             qPrintable(importacao.erro()));
    QVERIFY2(importacao.executa(QStringLiteral("INSERT INTO BOLSA_ESTOQUE (DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO) "
                                               "VALUES (10, 2, '2024-04-10')")),
             qPrintable(importacao.erro()));
    // Typed, it holds the row of its exam that rejects, as the typist's
    // save stores it.
    if (fase == AguardandoConferencia || fase == AguardandoEnvio || fase == Encerrada)
        QVERIFY2(importacao.executa(
                     QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, 1, 'NEG')")),
                 qPrintable(importacao.erro()));
    QVERIFY2(importacao.confirma(), qPrintable(importacao.erro()));
}

void tst_frmSorResultado::comoConferente(frmSorResultado &w)
{
    gFuncionario = 6;
    w.CarregaDoacao(D);
    QVERIFY(w.cmdConferir->isEnabled());
}

bool tst_frmSorResultado::outraGrava(const QString &sql)
{
    DbConnection outra;
    if (!outra.open(TestEnv::embedded(mAmb.db().params().path)))
        return false;
    const bool ok = outra.Execute(sql);
    if (!ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(outra.lastError()));
    outra.close();
    return ok;
}

void tst_frmSorResultado::mudancasDeOutra(const QString &hiv, const QStringList &variantes)
{
    QTest::addColumn<QString>("variante");
    QTest::addColumn<QString>("outra");    // what another connection commits after the load
    QTest::addColumn<QString>("nome");     // what the window's box names
    QTest::addColumn<QString>("guardado"); // where what it stored is read back
    const QString hivGuardado = QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1");
    const QString doacao = QStringLiteral("SELECT %1 FROM DOACAO WHERE CODIGO=10");
    const QList<std::array<QString, 4>> linhas = {
        {QStringLiteral("resultado"),
         QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='INC' WHERE DOACAO=10 AND EXAME=1"),
         QStringLiteral("HIV (%1 → INC)").arg(hiv), hivGuardado},
        {QStringLiteral("resultado apagado"),
         QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1"),
         QStringLiteral("HIV (%1 → sem resultado)").arg(hiv),
         QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1")},
        {QStringLiteral("resultado incluído"),
         QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, 3, 'POS')"),
         QStringLiteral("Hemolisinas (sem resultado → POS)"),
         QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=3")},
        {QStringLiteral("grupo sanguíneo"), QStringLiteral("UPDATE DOACAO SET TIPO_SANGUINEO=11 WHERE CODIGO=10"),
         QStringLiteral("Grupo Sanguíneo"), doacao.arg(QLatin1String("TIPO_SANGUINEO"))},
        {QStringLiteral("causa"), QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=41 WHERE CODIGO=10"),
         QStringLiteral("Causa da rejeição"), doacao.arg(QLatin1String("CAUSA_REJEICAO"))},
        {QStringLiteral("dias"), QStringLiteral("UPDATE DOACAO SET WS_TEMPOIMPEDIMENTO=30 WHERE CODIGO=10"),
         QStringLiteral("Dias"), doacao.arg(QLatin1String("WS_TEMPOIMPEDIMENTO"))},
        {QStringLiteral("uso específico"), QStringLiteral("UPDATE DOACAO SET USO_ESPECIFICO=1 WHERE CODIGO=10"),
         QStringLiteral("Bolsa de uso específico"), doacao.arg(QLatin1String("USO_ESPECIFICO"))},
        {QStringLiteral("segmento"), QStringLiteral("UPDATE COLETA SET SEGMENTO_BOLSA='S9' WHERE DOACAO=10"),
         QStringLiteral("Segmento"), QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=10")},
        {QStringLiteral("bloqueio do doador"), QStringLiteral("UPDATE DOADOR SET BLOQUEADO=1 WHERE CODIGO=1"),
         QStringLiteral("Bloquear doador para doações"), QStringLiteral("SELECT BLOQUEADO FROM DOADOR WHERE CODIGO=1")},
    };
    for (const QString &variante : variantes)
        for (const auto &l : linhas)
            QTest::newRow(qPrintable(variante.isEmpty() ? l[0] : variante + QStringLiteral(", ") + l[0]))
                << variante << l[1] << l[2] << l[3];
}

QString tst_frmSorResultado::difereDoGuardado(frmSorResultado &w)
{
    QStringList difere;
    const auto confere = [&](const char *oque, const QString &mostrado, const QString &sql) {
        const QString guardado = valor(sql).toString().trimmed();
        if (mostrado.trimmed() != guardado)
            difere << QStringLiteral("%1: %2 / %3").arg(QLatin1String(oque), mostrado, guardado);
    };
    const auto numero = [](const QVariant &v) { return QString::number(v.toInt()); };
    // Without a row, typed: shown as not done; before the typing, the
    // default; a "NR." stored or default in the grid's words.
    const auto mostrado = [](const QString &sql) {
        return QStringLiteral("SELECT IIF(UPPER(TRIM(R))='NR.', 'NÃO REALIZADO', R) FROM (%1)").arg(sql);
    };
    confere("HIV", w.axgResultados->TextMatrix(1, 2),
            mostrado(QStringLiteral("SELECT COALESCE((SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND "
                                    "EXAME=1), IIF(FASE='Aguardando Sorologia', 'NEG', 'NÃO REALIZADO')) AS R FROM "
                                    "DOACAO WHERE CODIGO=10")));
    confere("Hemolisinas", w.axgResultados->TextMatrix(3, 2),
            mostrado(QStringLiteral("SELECT COALESCE((SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND "
                                    "EXAME=3), IIF(FASE='Aguardando Sorologia', 'NR.', 'NÃO REALIZADO')) AS R FROM "
                                    "DOACAO WHERE CODIGO=10")));
    confere("grupo", numero(w.dcbGrupoSanguineo->BoundText()),
            QStringLiteral("SELECT COALESCE(TIPO_SANGUINEO, 0) FROM DOACAO WHERE CODIGO=10"));
    confere("causa", numero(w.dcbCausaRejeicao->BoundText()),
            QStringLiteral("SELECT COALESCE(CAUSA_REJEICAO, 0) FROM DOACAO WHERE CODIGO=10"));
    confere("uso específico", w.chkCampo[0]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
            QStringLiteral("SELECT COALESCE(USO_ESPECIFICO, 0) FROM DOACAO WHERE CODIGO=10"));
    confere("bloqueio", w.chkCampo[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
            QStringLiteral("SELECT COALESCE(BLOQUEADO, 0) FROM DOADOR WHERE CODIGO=1"));
    confere("segmento", w.txtCampo[1]->text(), QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=10"));
    confere("fase", w.lblFase->text(), QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=10"));
    return difere.join(QStringLiteral("; "));
}

void tst_frmSorResultado::segundaDoacao()
{
    // Signed, as a site's import records it.
    TestEnv::Importacao importacao(mAmb.db());
    for (const char *sql :
         {"INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, DOCUMENTO_TIPO, DOCUMENTO, ORGAO_EMISSOR, "
          "DOCUMENTO_ESTADO, CAUSA_REJEICAO, TIPO_SANGUINEO, HEMATOCRITO, DIGITADOR, SOROLOGIA_CONFERENTE) VALUES (11, 1, "
          "11, '2024-03-07', 'Encerrada', 'VO - Voluntário', '1 - RG', '123', 1, 16, 0, 21, 45, 6, 7)",
          "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, SEGMENTO_BOLSA) VALUES (11, '10000000011', 'S1')",
          "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA, HORA_FINAL) VALUES (11, '2024-03-07', '10:00', '11:00')",
          "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (11, 1, 'NEG')"})
        QVERIFY2(importacao.executa(QString::fromUtf8(sql)), qPrintable(importacao.erro()));
    QVERIFY2(importacao.confirma(), qPrintable(importacao.erro()));
}

QString tst_frmSorResultado::versoes()
{
    return valor(QStringLiteral(
                     "SELECT (SELECT LIST(V, ',') FROM (SELECT SR.RDB$RECORD_VERSION AS V FROM SOROLOGIA_REAGENTE SR "
                     "WHERE SR.DOACAO=10 ORDER BY SR.CODIGO)) || '|' || "
                     "(SELECT RDB$RECORD_VERSION FROM DOADOR WHERE CODIGO=1) || '|' || "
                     "(SELECT RDB$RECORD_VERSION FROM COLETA WHERE DOACAO=10) FROM RDB$DATABASE"))
        .toString();
}

QList<int> tst_frmSorResultado::historicos()
{
    QList<int> codigos;
    const RecordsetPtr rs = mAmb.db().openRecordset(
        QStringLiteral("SELECT HISTORICO FROM HISTORICO_DOACAO WHERE DOACAO=10 ORDER BY DATA"));
    for (; rs && !rs->Eof(); rs->MoveNext())
        codigos << rs->value(0).toInt();
    return codigos;
}

QStringList tst_frmSorResultado::textos() const
{
    QStringList t;
    for (const Caixa &c : mCaixas)
        t << c.texto;
    return t;
}

Gravacao tst_frmSorResultado::gravacao(Pedido pedido, int funcionario, bool direito)
{
    Gravacao g;
    g.doacao = D;
    g.doador = 1;
    g.pedido = pedido;
    g.faseCarregada = fase();
    g.funcionario = funcionario;
    g.direitoReabrir = direito;
    g.segmento = QStringLiteral("S1");
    g.rsDoacao = mAmb.db().openRecordset(
        QStringLiteral("SELECT CODIGO, FASE, DIGITADOR, SOROLOGIA_CONFERENTE, SOROLOGIA_CONFERENTE2, CAUSA_REJEICAO, "
                       "AUTO_EXCLUSAO FROM DOACAO WHERE CODIGO=?"),
        {D});
    if (g.rsDoacao)
        g.rsDoacao->MoveFirst();
    return g;
}

bool tst_frmSorResultado::grava(Pedido pedido, int funcionario, bool direito, QString *erro, QString *nova)
{
    const Gravacao g = gravacao(pedido, funcionario, direito);
    QString e;
    const bool ok = Sorologia::Grava(&mAmb.db(), g, &e, nova);
    if (erro)
        *erro = e;
    return ok;
}

void tst_frmSorResultado::scriptAceito()
{
    mAmb.tokenOk();
    mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                           FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":\"99\"}"));
    mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P7\"]}"));
}

// --- loading and the grid

void tst_frmSorResultado::carregaGrade()
{
    doacao(AguardandoSorologia, QStringLiteral("VO - Voluntário"), 6, 5);
    QVERIFY(TestEnv::gravaAssinada(mAmb.db(), D, [this] {
        return mAmb.exec(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO, RESULTADO_DO) "
                                        "VALUES (10, 1, 'POS ', '0,9 ')"));
    }));
    frmSorResultado w;
    w.CarregaDoacao(D);
    axgrid *g = w.axgResultados;
    QCOMPARE(g->Cols(), 11);
    QCOMPARE(g->TextMatrix(0, 11), QStringLiteral("Laudo"));
    // The headers over the result, the readings and the reference range ("Especificação") show whole.
    for (int c = 2; c <= 10; ++c) {
        const QString cabecalho = g->TextMatrix(0, c).trimmed();
        QVERIFY2(QFontMetrics(g->FontFixed()).horizontalAdvance(cabecalho) + 2 * axgrid::MargemTexto <= g->ColWidth(c),
                 qPrintable(QStringLiteral("%1: %2 px").arg(cabecalho).arg(g->ColWidth(c))));
    }
    // Active exams only, in their order; the stored result is trimmed, its
    // other values shown as stored.
    QCOMPARE(g->rows(), 5);
    QCOMPARE(g->TextMatrix(1, 1), QStringLiteral("HIV"));
    QCOMPARE(g->TextMatrix(1, 2), QStringLiteral("POS"));
    QCOMPARE(g->TextMatrix(1, 3), QStringLiteral("0,9 "));
    QCOMPARE(g->TextMatrix(2, 2), ResultadoLido::TextoNaoRealizado);   // its default "NR."
    QCOMPARE(g->TextMatrix(4, 1), QStringLiteral("Hematócrito"));
    QCOMPARE(g->TextMatrix(4, 2), QStringLiteral("45%"));  // as the card prints it
    // The phenotype of the earliest donation that has one.
    QCOMPARE(g->TextMatrix(5, 10), QStringLiteral("Rh1 Kell-"));
    QCOMPARE(g->CellBackColor(6, 5), qint32(0xFFFF00));
    QCOMPARE(g->CellBackColor(10, 5), qint32(0xC0C0C0));
    QCOMPARE(g->CellBackColor(3, 1), qint32(0xC0C0C0));
    QCOMPARE(g->CellBackColor(10, 4), qint32(0xC0C0C0));
    QVERIFY(!g->ColAllowEdit(1));
    QVERIFY(g->ColHasLookup(2));
    QVERIFY(g->ColHasLookup(11));
    // Back in "Aguardando Sorologia": the people start anew; nobody typed
    // it yet, and the boxes say who will be named.
    for (DataCombo *c : {w.dcbDigitador, w.dcbSorologiaConferente, w.dcbSorologiaConferente2}) {
        QVERIFY(c->BoundText().isNull());
        QCOMPARE(c->currentText(), QString());
    }
    QCOMPARE(w.dcbDigitador->placeholderText(), QStringLiteral("(quem gravar a digitação)"));
    QCOMPARE(w.lblFase->text(), AguardandoSorologia);
    QCOMPARE(w.labEtiquetaBolsa->text(), QStringLiteral("10000000010"));
    QCOMPARE(w.txtCodigoNr->text(), QStringLiteral("123"));
    // Typing the hematocrit changes its row at once.
    w.txtCampo[2]->setText(QStringLiteral("47"));
    QCOMPARE(g->TextMatrix(4, 2), QStringLiteral("47%"));
    // A temporary cause asks for days unless its state code is excluded;
    // no cause never does.
    QVERIFY(w.txtCampo[6]->isHidden());
    w.dcbCausaRejeicao->setBoundText(101);
    w.dcbCausaRejeicao->avisaMudanca();
    QVERIFY(!w.txtCampo[6]->isHidden());
    w.dcbCausaRejeicao->setBoundText(41);
    w.dcbCausaRejeicao->avisaMudanca();
    QVERIFY(w.txtCampo[6]->isHidden());
}

void tst_frmSorResultado::exameInativoDepoisDeDigitada()
{
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, 6, 'POS')")));
    frmSorResultado w;
    w.CarregaDoacao(D);
    QCOMPARE(w.axgResultados->rows(), 7);
    QCOMPARE(w.axgResultados->TextMatrix(6, 1), QStringLiteral("Antigo"));
    QCOMPARE(w.axgResultados->TextMatrix(6, 2), QStringLiteral("POS"));
}

// The hematocrit shows on the row of the exam the register marks as the
// hematocrit, whatever its name, as the card prints it; an exam of that
// name without the mark is an exam as any other: nothing before the typing
// (it has no default), not done once typed without a row of it.
void tst_frmSorResultado::hematocritoSoDoExameMarcado_data()
{
    QTest::addColumn<QString>("fase");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("marcado");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("marcado, digitação") << AguardandoSorologia << "Hematócrito" << true << "45%";
    QTest::newRow("marcado, conferência") << AguardandoConferencia << "Hematócrito" << true << "45%";
    QTest::newRow("marcado com outro nome") << AguardandoConferencia << "Htc" << true << "45%";
    QTest::newRow("sem marca, digitação") << AguardandoSorologia << "Hematócrito" << false << "";
    QTest::newRow("sem marca, conferência") << AguardandoConferencia << "Hematócrito" << false << "NÃO REALIZADO";
    QTest::newRow("sem marca, encerrada") << Encerrada << "HEMATÓCRITO" << false << "NÃO REALIZADO";
}

void tst_frmSorResultado::hematocritoSoDoExameMarcado()
{
    QFETCH(QString, fase);
    QFETCH(QString, nome);
    QFETCH(bool, marcado);
    QFETCH(QString, mostrado);
    const auto volta = qScopeGuard([this] {
        mAmb.exec(QStringLiteral("UPDATE EXAME SET DESCRICAO='Hematócrito', HEMATOCRITO=1 WHERE CODIGO=4"));
    });
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE EXAME SET DESCRICAO=?, HEMATOCRITO=? WHERE CODIGO=4"),
                      {nome, marcado ? QVariant(1) : QVariant()}));
    doacao(fase, QStringLiteral("VO - Voluntário"), fase == AguardandoSorologia ? QVariant() : QVariant(5),
           fase == Encerrada ? QVariant(6) : QVariant());
    frmSorResultado w;
    if (fase == AguardandoConferencia)
        comoConferente(w);
    else
        w.CarregaDoacao(D);
    QCOMPARE(w.axgResultados->TextMatrix(4, 1), nome);
    QCOMPARE(w.axgResultados->TextMatrix(4, 2), mostrado);
    if (fase != AguardandoSorologia)
        return;
    // The typist's save stores no row of either: the hematocrit is the
    // donation's, and nothing was typed for the other.
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(this->fase(), AguardandoConferencia);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=4")).toInt(), 0);
    QCOMPARE(w.axgResultados->TextMatrix(4, 2), marcado ? QStringLiteral("45%") : QStringLiteral("NÃO REALIZADO"));
}

// A test not done reads one way in the grid, "NÃO REALIZADO", whether the
// typist left the default, a row holds "NR." or the exam has no row; the
// pick list offers it in those words. What is stored stays as stored: a
// conference signs it and writes nothing, a typing of "NÃO REALIZADO"
// stores "NR.".
void tst_frmSorResultado::naoRealizadoNumaPalavra()
{
    doacao(AguardandoSorologia);
    {
        frmSorResultado w;
        w.CarregaDoacao(D);
        axgrid *g = w.axgResultados;
        QCOMPARE(g->TextMatrix(2, 2), ResultadoLido::TextoNaoRealizado);   // Aglutininas, its default "NR."
        QStringList lista;
        for (const clsLookup &l : g->Lookups())
            if (l.Column() == 2)
                lista << l.value();
        QVERIFY2(lista.contains(ResultadoLido::TextoNaoRealizado), qPrintable(lista.join(QLatin1Char(','))));
        QVERIFY2(!lista.contains(QStringLiteral("NR.")), qPrintable(lista.join(QLatin1Char(','))));
        g->setTextMatrix(3, 2, ResultadoLido::TextoNaoRealizado);   // Hemolisinas, chosen so
        g->setTextMatrix(1, 2, QStringLiteral("NEG"));
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
        QCOMPARE(fase(), AguardandoConferencia);
    }
    QCOMPARE(valor(QStringLiteral("SELECT LIST(EXAME || ':' || TRIM(RESULTADO), ' ') FROM (SELECT EXAME, RESULTADO "
                                  "FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 ORDER BY EXAME)"))
                 .toString(),
             QStringLiteral("1:NEG 2:NR. 3:NR. 5:NR."));
    // A row stored in another case, and an exam without a row.
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='nr.' WHERE DOACAO=10 AND EXAME=3")));
    QVERIFY(mAmb.exec(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=2")));
    frmSorResultado w;
    comoConferente(w);
    for (int linha : {2, 3, 5})
        QCOMPARE(w.axgResultados->TextMatrix(linha, 2), ResultadoLido::TextoNaoRealizado);
    const QString antes = versoes();
    w.cmdConferir->click();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoEnvio);
    QCOMPARE(versoes(), antes);
}

void tst_frmSorResultado::presetNegPoupaDigitado()
{
    doacao(AguardandoSorologia);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET TIPO_SANGUINEO=11 WHERE CODIGO=10")));
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, 3, 'POS')")));
    frmSorResultado w;
    w.CarregaDoacao(D);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    axgrid *g = w.axgResultados;
    // Group O: the agglutinins take "NEG"; the stored haemolysin stays.
    w.dcbGrupoSanguineo->setFocus();
    g->setFocus();
    QCOMPARE(g->TextMatrix(2, 2), QStringLiteral("NEG"));
    QCOMPARE(g->TextMatrix(3, 2), QStringLiteral("POS"));
    QCOMPARE(g->Row(), 2);
    QCOMPARE(g->Col(), 2);
    // A result typed afterwards survives the next focus.
    g->setTextMatrix(2, 2, QStringLiteral("POS"));
    w.dcbGrupoSanguineo->setFocus();
    g->setFocus();
    QCOMPARE(g->TextMatrix(2, 2), QStringLiteral("POS"));

    // Group A: nothing changes and the first row is current.
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET TIPO_SANGUINEO=21 WHERE CODIGO=10")));
    w.CarregaDoacao(D);
    w.dcbGrupoSanguineo->setFocus();
    g->setFocus();
    QCOMPARE(g->TextMatrix(2, 2), ResultadoLido::TextoNaoRealizado);
    QCOMPARE(g->Row(), 1);
}

// --- the rows a save writes

void tst_frmSorResultado::decisoes_data()
{
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<int>("reagente");
    QTest::addColumn<int>("coluna");   // the column given texto (2 = the result)
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("acao");
    QTest::addColumn<bool>("espelho"); // the row shows a value of the donation (the hematocrit)
    QTest::addColumn<bool>("comoMostrado"); // the save keeps the row as shown (a rejecting exam's reactive default)
    const int I = int(Acao::Insere), U = int(Acao::Atualiza), X = int(Acao::Exclui), N = int(Acao::Nenhuma);
    QTest::newRow("padrão, nada guardado") << "NR." << 0 << 2 << "NR." << N << false << false;
    QTest::newRow("padrão guardado volta ao padrão") << "NR." << 9 << 2 << "NR." << X << false << false;
    QTest::newRow("resultado diferente") << "NR." << 0 << 2 << "POS" << I << false << false;
    QTest::newRow("resultado diferente guardado") << "NR." << 9 << 2 << "POS" << U << false << false;
    QTest::newRow("DO") << "NR." << 0 << 3 << "0,8" << I << false << false;
    QTest::newRow("CO da repetição") << "NR." << 0 << 8 << "1,1" << I << false << false;
    QTest::newRow("ZC") << "NR." << 9 << 5 << "x" << U << false << false;
    QTest::newRow("laudo") << "NR." << 0 << 11 << "Positivo" << I << false << false;
    QTest::newRow("só brancos") << "NR." << 9 << 4 << "   " << X << false << false;
    QTest::newRow("padrão com brancos") << "NR." << 0 << 2 << "NR. " << N << false << false;
    // An exam without a default keeps what is typed, and nothing once emptied.
    QTest::newRow("sem padrão, digitado") << "" << 0 << 2 << "POS" << I << false << false;
    QTest::newRow("sem padrão guardado") << "" << 9 << 2 << "POS" << U << false << false;
    QTest::newRow("sem padrão, só DO") << "" << 0 << 3 << "0,8" << I << false << false;
    QTest::newRow("sem padrão esvaziado") << "" << 9 << 2 << " " << X << false << false;
    QTest::newRow("sem padrão, nada") << "" << 0 << 2 << "" << N << false << false;
    // The hematocrit shown in the grid is the donation's, never a result.
    QTest::newRow("espelho do hematócrito") << "" << 0 << 2 << "45%" << N << true << false;
    QTest::newRow("espelho guardado") << "" << 9 << 2 << "40%" << X << true << false;
    // A default the database does not accept, left as shown: stored as typed.
    QTest::newRow("padrão reagente mostrado") << "POS" << 0 << 2 << "POS" << I << false << true;
    QTest::newRow("padrão reagente já guardado") << "POS" << 9 << 2 << "POS" << U << false << true;
    QTest::newRow("padrão não realizado mostrado") << "NR." << 0 << 2 << "NR." << I << false << true;
    QTest::newRow("vazio, sem padrão, nada a guardar") << "" << 0 << 2 << "" << N << false << true;
    QTest::newRow("padrão esvaziado mostrado") << "NR." << 0 << 2 << "" << I << false << true;
    QTest::newRow("espelho nunca") << "" << 0 << 2 << "45%" << N << true << true;
}

void tst_frmSorResultado::decisoes()
{
    QFETCH(QString, padrao);
    QFETCH(int, reagente);
    QFETCH(int, coluna);
    QFETCH(QString, texto);
    QFETCH(int, acao);
    QFETCH(bool, espelho);
    QFETCH(bool, comoMostrado);
    LinhaExame l;
    l.padrao = padrao;
    l.espelho = espelho;
    l.reagente = reagente;
    l.celulas = QStringList(10);
    l.celulas[0] = padrao;
    l.celulas[coluna - 2] = texto;
    QCOMPARE(int(Sorologia::acao(l, comoMostrado)), acao);
}

void tst_frmSorResultado::gravaLinhas()
{
    doacao(AguardandoSorologia);
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, 2, 'POS')")));
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, 4, '40%')")));
    frmSorResultado w;
    w.CarregaDoacao(D);
    axgrid *g = w.axgResultados;
    g->setTextMatrix(1, 2, QStringLiteral(" POS "));              // HIV: inserted, trimmed
    g->setTextMatrix(1, 10, QStringLiteral("d'Ávila"));         // an apostrophe
    g->setTextMatrix(2, 2, QStringLiteral("NR."));              // back to the default: stored as shown
    g->setTextMatrix(3, 7, QStringLiteral("1,2"));              // only a repeated run: inserted
    // A reactive HIV is saved with its cause only: the cause's question.
    w.dcbCausaRejeicao->setBoundText(40);
    respostas({QMessageBox::Yes});
    w.Salvar();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(textos().constFirst().startsWith(QStringLiteral("Doação rejeitada pela seguinte causa:\n")),
             qPrintable(textos().join(QLatin1Char('|'))));
    QVERIFY2(textos().constFirst().contains(QStringLiteral("\n\nConfirma a rejeição desta doação?")),
             qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(valor(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1")).toString(),
             QStringLiteral("POS"));
    QCOMPARE(valor(QStringLiteral("SELECT OUTROS FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1")).toString(),
             QStringLiteral("d'Ávila"));
    QCOMPARE(valor(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=2")).toString(),
             QStringLiteral("NR."));
    QCOMPARE(valor(QStringLiteral("SELECT REPETICAO_DO_TUBO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=3"))
                 .toString(),
             QStringLiteral("1,2"));
    QCOMPARE(valor(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=3")).toString(),
             QStringLiteral("NR."));
    // An exam without a default never keeps a row.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=4")).toInt(), 0);
    // Reloaded: the typist's first save, history 7 ("Sorologia digitada").
    QCOMPARE(w.lblFase->text(), AguardandoConferencia);
    QCOMPARE(historicos(), QList<int>{7});
    QCOMPARE(valor(QStringLiteral("SELECT DIGITADOR FROM DOACAO WHERE CODIGO=10")).toInt(), 5);
    QCOMPARE(w.axgResultados->TextMatrix(1, 10), QStringLiteral("d'Ávila"));
    // Updated in place on the next save.
    w.axgResultados->setTextMatrix(1, 2, QStringLiteral("INC"));
    respostas({QMessageBox::Yes});
    w.Salvar();
    QCOMPARE(valor(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1")).toString(),
             QStringLiteral("INC"));
    // A correction: history 10 ("Sorologia alterada").
    QCOMPARE(historicos(), (QList<int>{7, 10}));
}

void tst_frmSorResultado::resultadoEsvaziado_data()
{
    QTest::addColumn<int>("apaga");
    QTest::newRow("Delete") << int(Qt::Key_Delete);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
}

// A result is emptied as the user would, on its pick list cell: stored
// empty, and of an exam that rejects it is a test not done, which the
// conference names and refuses.
void tst_frmSorResultado::resultadoEsvaziado()
{
    QFETCH(int, apaga);
    doacao(AguardandoSorologia);
    frmSorResultado w;
    w.CarregaDoacao(D);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    axgrid *g = w.axgResultados;
    for (const int linha : {1, 3}) { // HIV, which rejects; Hemolisinas, which does not
        QVERIFY(!g->TextMatrix(linha, 2).isEmpty());
        QTest::mouseClick(g->picGrid(), Qt::LeftButton, {}, centro(g, linha, 2));
        if (QApplication::activePopupWidget())
            tecla(g, Qt::Key_Escape);
        tecla(g, apaga);
        QCOMPARE(g->TextMatrix(linha, 2), QString());
    }
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoConferencia);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1 AND "
                                  "RESULTADO<>''")).toInt(),
             0);
    QCOMPARE(valor(QStringLiteral("SELECT '<' || RESULTADO || '>' FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=3"))
                 .toString(),
             QStringLiteral("<>"));
    QString erro;
    QVERIFY(!grava(Pedido::Conferencia, 6, false, &erro));
    QVERIFY2(erro.contains(QStringLiteral("\nExame HIV não realizado\n")), qPrintable(erro));
    QCOMPARE(fase(), AguardandoConferencia);
}

// The default an exam shows is what the grid offers: left as shown it is
// stored as typed, for every exam in use, and a later save never deletes
// it for equalling the default; the hematocrit the grid shows is the
// donation's, and an exam out of use keeps no row nobody typed.
void tst_frmSorResultado::padraoGuardadoComoDigitado()
{
    doacao(AguardandoSorologia);
    frmSorResultado w;
    w.CarregaDoacao(D);
    QCOMPARE(w.axgResultados->TextMatrix(1, 2), QStringLiteral("NEG"));
    QCOMPARE(w.axgResultados->TextMatrix(2, 2), ResultadoLido::TextoNaoRealizado);
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    const QString hiv = QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1");
    const QString aglutininas = QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=2");
    const QString linhas = QStringLiteral("SELECT LIST(EXAME, ',') FROM (SELECT EXAME FROM SOROLOGIA_REAGENTE "
                                          "WHERE DOACAO=10 ORDER BY EXAME)");
    QCOMPARE(valor(hiv).toString(), QStringLiteral("NEG"));
    QCOMPARE(valor(aglutininas).toString(), QStringLiteral("NR."));
    QCOMPARE(valor(linhas).toString(), QStringLiteral("1,2,3,5"));
    // Typed, the donation lists the exams out of use too: the typist's
    // next save leaves them without a row.
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(valor(hiv).toString(), QStringLiteral("NEG"));
    QCOMPARE(valor(aglutininas).toString(), QStringLiteral("NR."));
    QCOMPARE(valor(linhas).toString(), QStringLiteral("1,2,3,5"));
    // A later default moves nothing: the row stays what was typed.
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='NOR' WHERE CODIGO=1")));
    auto padrao = qScopeGuard([&] { mAmb.exec(QStringLiteral("UPDATE EXAME SET RESULTADO_PADRAO='NEG' WHERE CODIGO=1")); });
    w.CarregaDoacao(D);
    QCOMPARE(w.axgResultados->TextMatrix(1, 2), QStringLiteral("NEG"));
    w.Salvar();
    QCOMPARE(valor(hiv).toString(), QStringLiteral("NEG"));
}

// A result typed in the grid, of an exam with or without a default, stays
// in its cell however the user leaves it, is stored and shown back, and a
// later save keeps it.
void tst_frmSorResultado::resultadoDigitadoFica_data()
{
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<int>("saida");
    for (const char *padrao : {"", "NEG"}) {
        const QString nome = *padrao ? QStringLiteral("com padrão") : QStringLiteral("sem padrão");
        QTest::newRow(qPrintable(nome + QStringLiteral(", Tab"))) << QString::fromLatin1(padrao) << int(Saida::Tab);
        QTest::newRow(qPrintable(nome + QStringLiteral(", clique fora")))
            << QString::fromLatin1(padrao) << int(Saida::Clique);
        QTest::newRow(qPrintable(nome + QStringLiteral(", Enter"))) << QString::fromLatin1(padrao) << int(Saida::Enter);
    }
}

void tst_frmSorResultado::resultadoDigitadoFica()
{
    QFETCH(QString, padrao);
    QFETCH(int, saida);
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO) "
                                     "VALUES (9, 9, 'Eletroforese', ?, 'Ativo')"),
                      {padrao.isEmpty() ? QVariant() : QVariant(padrao)}));
    const auto semExame = qScopeGuard([this] {
        mAmb.exec(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE EXAME=9"));
        mAmb.exec(QStringLiteral("DELETE FROM EXAME WHERE CODIGO=9"));
    });
    doacao(AguardandoSorologia);
    frmSorResultado w;
    w.CarregaDoacao(D);
    w.resize(1000, 900); // every exam's row in sight, as on a user's screen
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    axgrid *g = w.axgResultados;
    const int linha = g->rows();
    QVERIFY(g->CellOrigin(linha, 2).y() + g->RowHeight(linha) <= g->picGrid()->height());
    QCOMPARE(g->TextMatrix(linha, 1), QStringLiteral("Eletroforese"));
    QCOMPARE(g->TextMatrix(linha, 2), padrao);
    digitaNaCelula(g, linha, 2, QStringLiteral("P"), Saida(saida));
    QCOMPARE(g->TextMatrix(linha, 2), QStringLiteral("POS"));

    // Shown back as loaded again (a typed donation lists every exam).
    const auto mostrado = [g] {
        for (int r = 1; r <= g->rows(); ++r)
            if (g->TextMatrix(r, 1) == QLatin1String("Eletroforese"))
                return g->TextMatrix(r, 2);
        return QStringLiteral("<sem linha>");
    };
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(w.lblFase->text(), AguardandoConferencia);
    const QString guardado = QStringLiteral("SELECT TRIM(RESULTADO) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=9");
    QCOMPARE(valor(guardado).toString(), QStringLiteral("POS"));
    QCOMPARE(mostrado(), QStringLiteral("POS"));
    // The typist's next save keeps it.
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(valor(guardado).toString(), QStringLiteral("POS"));
    QCOMPARE(mostrado(), QStringLiteral("POS"));
}

// --- who may do what

void tst_frmSorResultado::regras_data()
{
    QTest::addColumn<int>("pedido");
    QTest::addColumn<QString>("faseInicial");
    QTest::addColumn<QString>("categoria");
    QTest::addColumn<int>("digitador");
    QTest::addColumn<int>("conferente");
    QTest::addColumn<int>("usuario");
    QTest::addColumn<bool>("direito");
    QTest::addColumn<bool>("fechado");
    QTest::addColumn<QString>("faseFinal");  // empty: refused
    QTest::addColumn<int>("historico");
    const int T = int(Pedido::Digitacao), C = int(Pedido::Conferencia), E = int(Pedido::Envio),
              R = int(Pedido::Reabertura);
    const QString VO = QStringLiteral("VO - Voluntário"), CPH = QStringLiteral("CPH - Células");
    QTest::newRow("digitação") << T << AguardandoSorologia << VO << 0 << 0 << 5 << false << true
                               << AguardandoConferencia << 7;
    QTest::newRow("digitação sem processamento") << T << AguardandoSorologia << VO << 0 << 0 << 5 << false << false
                                                 << "" << 0;
    QTest::newRow("digitação CPH sem processamento") << T << AguardandoHematocrito << CPH << 0 << 0 << 5 << false
                                                     << false << AguardandoConferencia << 7;
    // A correction: "Sorologia alterada".
    QTest::newRow("correção pelo digitador") << T << AguardandoConferencia << VO << 5 << 0 << 5 << false << true
                                             << AguardandoConferencia << 10;
    QTest::newRow("correção por outro") << T << AguardandoConferencia << VO << 5 << 0 << 6 << false << true << "" << 0;
    // Typed by nobody known, the serology could never count as checked.
    QTest::newRow("digitação sem funcionário") << T << AguardandoConferencia << VO << 0 << 0 << 0 << false << true
                                               << "" << 0;
    QTest::newRow("primeira digitação sem funcionário") << T << AguardandoSorologia << VO << 0 << 0 << 0 << false
                                                        << true << "" << 0;
    QTest::newRow("reabertura sem funcionário") << R << Encerrada << VO << 5 << 6 << 0 << true << true << "" << 0;
    // Typed once by nobody known: whoever types it now becomes its typist,
    // and none may check it before.
    QTest::newRow("digitação de digitador desconhecido") << T << AguardandoConferencia << VO << 0 << 0 << 6 << false
                                                         << true << AguardandoConferencia << 10;
    QTest::newRow("conferência de digitador desconhecido") << C << AguardandoConferencia << VO << 0 << 0 << 6
                                                           << false << true << "" << 0;
    QTest::newRow("digitação depois de conferida") << T << AguardandoEnvio << VO << 5 << 6 << 7 << false << true
                                                   << "" << 0;
    QTest::newRow("digitação encerrada") << T << Encerrada << VO << 5 << 6 << 5 << true << true << "" << 0;
    QTest::newRow("conferência") << C << AguardandoConferencia << VO << 5 << 0 << 6 << false << true
                                 << AguardandoEnvio << 9;
    QTest::newRow("conferência pelo digitador") << C << AguardandoConferencia << VO << 5 << 0 << 5 << false << true
                                                << "" << 0;
    QTest::newRow("conferência sem funcionário") << C << AguardandoConferencia << VO << 5 << 0 << 0 << false << true
                                                 << "" << 0;
    QTest::newRow("conferência CPH") << C << AguardandoConferencia << CPH << 5 << 0 << 6 << false << false
                                     << AguardandoColeta << 9;
    QTest::newRow("conferência repetida") << C << AguardandoEnvio << VO << 5 << 6 << 6 << false << true
                                          << AguardandoEnvio << 9;
    QTest::newRow("conferência repetida por outro") << C << AguardandoEnvio << VO << 5 << 6 << 7 << false << true
                                                    << "" << 0;
    QTest::newRow("conferência em Aguardando Sorologia") << C << AguardandoSorologia << VO << 0 << 0 << 6 << false
                                                         << true << "" << 0;
    QTest::newRow("conferência encerrada") << C << Encerrada << VO << 5 << 6 << 6 << false << true << "" << 0;
    // The send's own row waits for the state system (historicoDoEnvio).
    QTest::newRow("envio") << E << AguardandoEnvio << VO << 5 << 6 << 7 << false << true << Encerrada << 0;
    QTest::newRow("envio fora de fase") << E << AguardandoConferencia << VO << 5 << 0 << 7 << false << true << "" << 0;
    QTest::newRow("envio CPH") << E << AguardandoEnvio << CPH << 5 << 6 << 7 << false << true << "" << 0;
    QTest::newRow("envio sem processamento") << E << AguardandoEnvio << VO << 5 << 6 << 7 << false << false << "" << 0;
    QTest::newRow("reabertura") << R << Encerrada << VO << 5 << 6 << 6 << true << true << AguardandoConferencia << 6;
    QTest::newRow("reabertura antes do envio") << R << AguardandoEnvio << VO << 5 << 6 << 7 << true << true
                                               << AguardandoConferencia << 6;
    QTest::newRow("reabertura sem direito") << R << Encerrada << VO << 5 << 6 << 7 << false << true << "" << 0;
    QTest::newRow("reabertura fora de fase") << R << AguardandoConferencia << VO << 5 << 0 << 7 << true << true
                                             << "" << 0;
}

void tst_frmSorResultado::regras()
{
    QFETCH(int, pedido);
    QFETCH(QString, faseInicial);
    QFETCH(QString, categoria);
    QFETCH(int, digitador);
    QFETCH(int, conferente);
    QFETCH(int, usuario);
    QFETCH(bool, direito);
    QFETCH(bool, fechado);
    QFETCH(QString, faseFinal);
    QFETCH(int, historico);
    doacao(faseInicial, categoria, digitador > 0 ? QVariant(digitador) : QVariant(),
           conferente > 0 ? QVariant(conferente) : QVariant(), fechado);
    QString erro, nova;
    const bool ok = grava(Pedido(pedido), usuario, direito, &erro, &nova);
    QVERIFY(!mAmb.db().inTransaction());
    if (faseFinal.isEmpty()) {
        QVERIFY(!ok);
        QVERIFY(!erro.isEmpty());
        QCOMPARE(fase(), faseInicial);
        QVERIFY(historicos().isEmpty());
        return;
    }
    QVERIFY2(ok, qPrintable(erro));
    QCOMPARE(nova, faseFinal);
    QCOMPARE(fase(), faseFinal);
    QCOMPARE(historicos(), historico ? QList<int>{historico} : QList<int>{});
    // The step's person is the one logged in.
    const char *coluna = pedido == int(Pedido::Conferencia) ? "SOROLOGIA_CONFERENTE"
                         : pedido == int(Pedido::Envio)     ? "SOROLOGIA_CONFERENTE2"
                                                            : "DIGITADOR";
    const QVariant quem = valor(QStringLiteral("SELECT %1 FROM DOACAO WHERE CODIGO=10").arg(QLatin1String(coluna)));
    QCOMPARE(quem.isNull() ? 0 : quem.toInt(), usuario);
    if (pedido == int(Pedido::Reabertura) || pedido == int(Pedido::Digitacao))
        QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10")).isNull());
}

void tst_frmSorResultado::digitadorComConferencia()
{
    // The typist's window offers no conference, but a save carrying the
    // request is judged again in the save.
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(!w.cmdConferir->isEnabled());
    w.cmdConferir->setEnabled(true);
    w.cmdConferir->click();
    QCOMPARE(textos(), QStringList{QStringLiteral("A conferência não pode ser registrada por quem digitou os resultados!")});
    QCOMPARE(fase(), AguardandoConferencia);
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY(historicos().isEmpty());
}

// Typed by one employee, checked by another: the typist's window offers no
// conference, the other's does, with the people shown as they are.
void tst_frmSorResultado::conferenciaDeQuemNaoDigitou()
{
    doacao(AguardandoSorologia);
    frmSorResultado w;
    w.CarregaDoacao(D);
    w.Salvar();
    QCOMPARE(fase(), AguardandoConferencia);
    QVERIFY(!w.cmdConferir->isEnabled());
    gFuncionario = 6;
    w.CarregaDoacao(D);
    QVERIFY(w.cmdConferir->isEnabled());
    QCOMPARE(w.dcbDigitador->BoundText().toInt(), 5);
    // Who confers is named once the database records him.
    QVERIFY(w.dcbSorologiaConferente->BoundText().isNull());
    w.cmdConferir->click();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoEnvio);
    QCOMPARE(w.dcbSorologiaConferente->BoundText().toInt(), 6);
    QCOMPARE(valor(QStringLiteral("SELECT DIGITADOR || '/' || SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10"))
                 .toString(),
             QStringLiteral("5/6"));
}

// A donation whose typing recorded nobody (typed by a user without an
// employee) is not anyone's to check: the user who loads it is not taken
// for its typist, he types it as its typist, and another checks it.
void tst_frmSorResultado::digitadorDesconhecido()
{
    doacao(AguardandoConferencia);
    gFuncionario = 6;
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(!w.cmdConferir->isEnabled());
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(valor(QStringLiteral("SELECT DIGITADOR FROM DOACAO WHERE CODIGO=10")).toInt(), 6);
    QCOMPARE(historicos(), QList<int>{10});
    gFuncionario = 7;
    w.CarregaDoacao(D);
    QVERIFY(w.cmdConferir->isEnabled());
    QCOMPARE(w.dcbDigitador->BoundText().toInt(), 6);
    w.cmdConferir->click();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoEnvio);
    QCOMPARE(valor(QStringLiteral("SELECT DIGITADOR || '/' || SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10"))
                 .toString(),
             QStringLiteral("6/7"));
}

// A user without an employee is told why his typing cannot be saved, and
// where that is set right; nothing is written.
void tst_frmSorResultado::digitacaoSemFuncionario()
{
    doacao(AguardandoSorologia);
    gFuncionario = 0;
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(w.dcbDigitador->BoundText().isNull());
    w.axgResultados->setTextMatrix(1, 2, QStringLiteral("POS"));
    w.Salvar();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(textos().constFirst().contains(QStringLiteral("Manutenção de Usuários/Senhas")), qPrintable(textos().join('|')));
    QCOMPARE(fase(), AguardandoSorologia);
    QVERIFY(valor(QStringLiteral("SELECT DIGITADOR FROM DOACAO WHERE CODIGO=10")).isNull());
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10")).toInt(), 0);
    QCOMPARE(w.axgResultados->TextMatrix(1, 2), QStringLiteral("POS"));
}

void tst_frmSorResultado::outraEstacao()
{
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    gFuncionario = 6;
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(w.cmdConferir->isEnabled());
    QVERIFY(w.dcbSorologiaConferente->BoundText().isNull());
    // Meanwhile the typist reopens it on another workstation and corrects it.
    DbConnection outra;
    QVERIFY(outra.open(TestEnv::embedded(mAmb.db().params().path)));
    QVERIFY(outra.Execute(QStringLiteral("UPDATE DOACAO SET FASE='Aguardando Sorologia' WHERE CODIGO=10")));
    outra.close();
    w.cmdConferir->click();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(mCaixas.first().texto.startsWith(QStringLiteral("A doação foi alterada em outra estação")),
             qPrintable(mCaixas.first().texto));
    QCOMPARE(fase(), AguardandoSorologia);
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY(historicos().isEmpty());
}

void tst_frmSorResultado::duasConferencias()
{
    // Two checkers load the same typed donation; only the first one's
    // conference is recorded.
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    gFuncionario = 6;
    frmSorResultado a;
    a.CarregaDoacao(D);
    gFuncionario = 7;
    frmSorResultado b;
    b.CarregaDoacao(D);
    gFuncionario = 6;
    a.cmdConferir->click();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    gFuncionario = 7;
    b.cmdConferir->click();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY(mCaixas.first().texto.startsWith(QStringLiteral("A doação foi alterada em outra estação")));
    QCOMPARE(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10")).toInt(), 6);
    QCOMPARE(historicos(), QList<int>{9});
}

void tst_frmSorResultado::reaberturaDepoisDeOutraConferencia()
{
    // The checker registers the conference again (the phase stays) after
    // another workstation loaded the donation to reopen it: the reopening
    // was judged on what no longer holds and is refused.
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    gPermissao->Add(QStringLiteral("Reabrir"), false, false, true, false, false,
                    QStringLiteral("mnuDadSorLibGraResultado"));
    gFuncionario = 7;
    frmSorResultado b;
    b.CarregaDoacao(D);
    gFuncionario = 6;
    frmSorResultado a;
    a.CarregaDoacao(D);
    QVERIFY(a.cmdConferir->isEnabled());
    a.cmdConferir->click();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    gFuncionario = 7;
    QVERIFY(!b.cmdLiberaGravacao->isHidden());
    b.cmdLiberaGravacao->click();
    b.Salvar();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY(mCaixas.first().texto.startsWith(QStringLiteral("A doação foi alterada em outra estação")));
    QCOMPARE(fase(), AguardandoEnvio);
    QCOMPARE(historicos(), QList<int>{9});
    // Loaded again, it reopens.
    mCaixas.clear();
    b.CarregaDoacao(D);
    b.cmdLiberaGravacao->click();
    b.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoConferencia);
    QCOMPARE(historicos().size(), 2);
    QCOMPARE(historicos().count(6), 1);
}

void tst_frmSorResultado::bancoRecusaMesmaPessoa()
{
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    QVERIFY(!mAmb.exec(QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=5 WHERE CODIGO=10")));
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6 WHERE CODIGO=10")));
}

// While only the conference is offered, the window shows what was typed
// and takes nothing: the results, the typing's boxes, the segment and the
// hematocrit; the typist's own window takes them.
void tst_frmSorResultado::conferenciaSoLeitura()
{
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    frmSorResultado w;
    comoConferente(w);
    QVERIFY(!w.fraSorologia->isEnabled());
    QVERIFY(!w.axgResultados->isEnabled());
    QVERIFY(w.txtCampo[1]->isReadOnly());
    QVERIFY(w.txtCampo[2]->isReadOnly());
    gFuncionario = 5;
    w.CarregaDoacao(D);
    QVERIFY(!w.cmdConferir->isEnabled());
    QVERIFY(w.fraSorologia->isEnabled());
    QVERIFY(!w.txtCampo[1]->isReadOnly());
    QVERIFY(!w.txtCampo[2]->isReadOnly());
}

// A conference nobody changed writes its sign-off and nothing else: the
// results, the donor and the collection keep their stored versions.
void tst_frmSorResultado::conferenciaSoAssina()
{
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, 3, 'POS')")));
    const QString antes = versoes();
    frmSorResultado w;
    comoConferente(w);
    w.cmdConferir->click();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoEnvio);
    QCOMPARE(valor(QStringLiteral("SELECT DIGITADOR || '/' || SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10"))
                 .toString(),
             QStringLiteral("5/6"));
    QCOMPARE(historicos(), QList<int>{9});
    QCOMPARE(versoes(), antes);
}

// An exam added to the register after the typing (its default NEG): the
// conference shows it as not done, never its default, and signs what is
// stored, storing nothing of it.
void tst_frmSorResultado::conferenciaDeExameAcrescentado()
{
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO EXAME (CODIGO, ORDEM, DESCRICAO, RESULTADO_PADRAO, SITUACAO) "
                                     "VALUES (7, 7, 'Anti-HTLV', 'NEG', 'Ativo')")));
    const auto volta = qScopeGuard([this] { mAmb.exec(QStringLiteral("DELETE FROM EXAME WHERE CODIGO=7")); });
    frmSorResultado w;
    comoConferente(w);
    int linha = 0;
    for (int r = 1; r <= w.axgResultados->rows(); ++r)
        if (w.axgResultados->TextMatrix(r, 1) == QLatin1String("Anti-HTLV"))
            linha = r;
    QVERIFY(linha > 0);
    QCOMPARE(w.axgResultados->TextMatrix(linha, 2), QStringLiteral("NÃO REALIZADO"));
    w.cmdConferir->click();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoEnvio);
    QCOMPARE(valor(QStringLiteral("SELECT LIST(EXAME || ':' || TRIM(RESULTADO)) FROM SOROLOGIA_REAGENTE "
                                  "WHERE DOACAO=10"))
                 .toString(),
             QStringLiteral("1:NEG"));
}

// Before the typing nobody typed, conferred or sent the serology: no
// employee is named, and each box says who will be.
void tst_frmSorResultado::ninguemDigitouAinda()
{
    doacao(AguardandoSorologia);
    frmSorResultado w;
    w.CarregaDoacao(D);
    QCOMPARE(w.lblFase->text(), AguardandoSorologia);
    for (DataCombo *c : {w.dcbDigitador, w.dcbSorologiaConferente, w.dcbSorologiaConferente2}) {
        QVERIFY(c->BoundText().isNull());
        QCOMPARE(c->currentText(), QString());
        QVERIFY(c->placeholderText().startsWith(QStringLiteral("(quem ")));
    }
    // The typist is named once his save is stored.
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(w.dcbDigitador->BoundText().toInt(), 5);
    QCOMPARE(w.dcbDigitador->currentText(), QStringLiteral("DIGITA"));
}

void tst_frmSorResultado::conferenciaAlterada_data()
{
    mudancasDeOutra(QStringLiteral("POS"), {QStringLiteral("outra estação")});
    // The window itself shows other than what is stored (whatever made it
    // so: it takes no typing in a conference).
    const QString doacao = QStringLiteral("SELECT %1 FROM DOACAO WHERE CODIGO=10");
    const std::array<QString, 3> naJanela[] = {
        {QStringLiteral("resultado"), QStringLiteral("HIV (NEG → POS)"),
         QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1")},
        {QStringLiteral("grupo sanguíneo"), QStringLiteral("Grupo Sanguíneo"), doacao.arg(QLatin1String("TIPO_SANGUINEO"))},
        {QStringLiteral("segmento"), QStringLiteral("Segmento"),
         QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=10")},
        {QStringLiteral("bloqueio do doador"), QStringLiteral("Bloquear doador para doações"),
         QStringLiteral("SELECT BLOQUEADO FROM DOADOR WHERE CODIGO=1")},
        {QStringLiteral("uso específico"), QStringLiteral("Bolsa de uso específico"),
         doacao.arg(QLatin1String("USO_ESPECIFICO"))},
        {QStringLiteral("causa"), QStringLiteral("Causa da rejeição"), doacao.arg(QLatin1String("CAUSA_REJEICAO"))},
    };
    for (const auto &l : naJanela)
        QTest::newRow(qPrintable(QStringLiteral("na janela, ") + l[0])) << QStringLiteral("janela") << l[0] << l[1]
                                                                         << l[2];
}

// Typed "POS" with its cause by employee 5 and loaded by employee 6 to
// confer; what the window showed is no longer what is stored (another
// connection committed since the load, or the window shows other than it
// loaded): the conference writes nothing, one box names what changed, and
// the window shows what is stored, the conference offered again.
void tst_frmSorResultado::conferenciaAlterada()
{
    QFETCH(QString, variante);
    QFETCH(QString, outra);
    QFETCH(QString, nome);
    QFETCH(QString, guardado);
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=10 AND EXAME=1")));
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=40 WHERE CODIGO=10")));
    frmSorResultado w;
    comoConferente(w);
    QCOMPARE(w.axgResultados->TextMatrix(1, 2), QStringLiteral("POS"));
    if (variante != QStringLiteral("janela"))
        QVERIFY(outraGrava(outra));
    else if (outra == QStringLiteral("resultado"))
        w.axgResultados->setTextMatrix(1, 2, QStringLiteral("NEG"));
    else if (outra == QStringLiteral("grupo sanguíneo"))
        w.dcbGrupoSanguineo->setBoundText(11);
    else if (outra == QStringLiteral("segmento"))
        w.txtCampo[1]->setText(QStringLiteral("S2"));
    else if (outra == QStringLiteral("bloqueio do doador"))
        w.chkCampo[1]->setChecked(true);
    else if (outra == QStringLiteral("uso específico"))
        w.chkCampo[0]->setChecked(true);
    else if (outra == QStringLiteral("causa"))
        w.dcbCausaRejeicao->setBoundText(41);
    const QVariant antes = valor(guardado);
    const QString faseAntes = fase();
    // The cause's question, and the typing unlike the donor's last one.
    respostas({QMessageBox::Yes, QMessageBox::Yes});
    w.cmdConferir->click();
    QStringList caixas = textos();
    caixas.removeIf([](const QString &t) {
        return t.startsWith(QStringLiteral("Doação rejeitada pela seguinte causa"))
               || t.startsWith(QStringLiteral("Tipagem"));
    });
    QCOMPARE(caixas.size(), 1);
    QVERIFY2(caixas.first().contains(nome) && caixas.first().contains(QStringLiteral("conferência não foi registrada")),
             qPrintable(caixas.first()));
    QCOMPARE(valor(guardado), antes);
    QCOMPARE(fase(), faseAntes);
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10")).isNull());
    QCOMPARE(valor(QStringLiteral("SELECT DIGITADOR FROM DOACAO WHERE CODIGO=10")).toInt(), 5);
    QVERIFY(historicos().isEmpty());
    const QString difere = difereDoGuardado(w);
    QVERIFY2(difere.isEmpty(), qPrintable(difere));
    QVERIFY(w.cmdConferir->isEnabled());
}

void tst_frmSorResultado::conferenciaNaoConfirmada_data()
{
    QTest::addColumn<bool>("tipagem"); // else the cause
    QTest::newRow("tipagem diferente da anterior") << true;
    QTest::newRow("causa da rejeição") << false;
}

// The checker asked to confirm what was typed (a blood group unlike the
// donor's last one, the cause that rejects the donation) who answers "Não"
// leaves it unsigned, and is told so; the conference is offered as loaded,
// and the frame's save, whatever is answered, signs nothing.
void tst_frmSorResultado::conferenciaNaoConfirmada()
{
    QFETCH(bool, tipagem);
    FakeFrame frame;
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    if (tipagem) {
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET TIPO_SANGUINEO=11 WHERE CODIGO=10")));
    } else {
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=10 AND EXAME=1")));
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=40 WHERE CODIGO=10")));
    }
    frmSorResultado w;
    frame.PermissaoMenuBotoes(frmSorResultado::Chave);
    comoConferente(w);
    w.aoAtivar();
    QAction *salvar = frame.Item(QStringLiteral("mnuArqSalvar"));
    QVERIFY(!salvar->isEnabled());
    respostas({QMessageBox::No});
    w.cmdConferir->click();
    QCOMPARE(mCaixas.size(), 2);
    QVERIFY2(mCaixas.at(0).texto.startsWith(tipagem ? QStringLiteral("Tipagem sanguínea não confere com a anterior!")
                                                    : QStringLiteral("Doação rejeitada pela seguinte causa")),
             qPrintable(mCaixas.at(0).texto));
    QVERIFY2(mCaixas.at(1).texto.startsWith(QStringLiteral("A conferência não foi registrada")),
             qPrintable(mCaixas.at(1).texto));
    QCOMPARE(fase(), AguardandoConferencia);
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY(historicos().isEmpty());
    QVERIFY(w.cmdConferir->isEnabled());
    QVERIFY(!salvar->isEnabled());
    // Ctrl+S all the same, "Sim" to every question: no conference.
    mCaixas.clear();
    respostas({QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes});
    w.Salvar();
    QCOMPARE(fase(), AguardandoConferencia);
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY(!historicos().contains(9));
}

// The typist's correction (or a reopening's typing) on a window loaded
// before another connection stored something: nothing is written, one box
// names what changed, and what the user typed stays in the window.
void tst_frmSorResultado::digitacaoSobreJanelaVelha_data()
{
    mudancasDeOutra(QStringLiteral("NEG"), {QStringLiteral("correção"), QStringLiteral("reabertura")});
}

void tst_frmSorResultado::digitacaoSobreJanelaVelha()
{
    QFETCH(QString, variante);
    QFETCH(QString, outra);
    QFETCH(QString, nome);
    QFETCH(QString, guardado);
    const bool reabertura = variante == QLatin1String("reabertura");
    doacao(reabertura ? Encerrada : AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5,
           reabertura ? QVariant(6) : QVariant());
    if (reabertura) {
        gPermissao->Add(QStringLiteral("Reabrir"), false, false, true, false, false,
                        QStringLiteral("mnuDadSorLibGraResultado"));
        gFuncionario = 7;
    }
    frmSorResultado w;
    w.CarregaDoacao(D);
    if (reabertura)
        w.cmdLiberaGravacao->click();
    QVERIFY(w.fraSorologia->isEnabled());
    QCOMPARE(w.axgResultados->TextMatrix(2, 1), QStringLiteral("Aglutininas"));
    w.axgResultados->setTextMatrix(2, 2, QStringLiteral("POS"));
    QVERIFY(outraGrava(outra));
    const QVariant antes = valor(guardado);
    const QString faseAntes = fase();
    w.Salvar();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(mCaixas.first().texto.contains(nome), qPrintable(mCaixas.first().texto));
    QCOMPARE(valor(guardado), antes);
    QCOMPARE(fase(), faseAntes);
    QVERIFY(historicos().isEmpty());
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=2")).toInt(), 0);
    QCOMPARE(w.axgResultados->TextMatrix(2, 2), QStringLiteral("POS"));
}

void tst_frmSorResultado::bloqueioDoDoador_data()
{
    QTest::addColumn<int>("pedido");
    QTest::addColumn<bool>("outraJanela"); // the other donation's window blocks the donor after this one loaded
    QTest::addColumn<bool>("estaJanela");  // the user ticks the box in this window
    const int T = int(Pedido::Digitacao), C = int(Pedido::Conferencia), E = int(Pedido::Envio);
    QTest::newRow("digitação, bloqueado na outra janela") << T << true << false;
    QTest::newRow("digitação, bloqueado nas duas") << T << true << true;
    QTest::newRow("conferência, bloqueado na outra janela") << C << true << false;
    QTest::newRow("envio, bloqueado na outra janela") << E << true << false;
    QTest::newRow("digitação, ninguém mexeu") << T << false << false;
    QTest::newRow("digitação, bloqueado nesta janela") << T << false << true;
}

// The donor's block is the donor's, shared by his donations' windows: a
// save writes it only when its user changed the box, and refuses, naming
// it, when it changed since the window loaded. Two windows of one program,
// on two donations of the donor; the other one blocks him by its reopening.
void tst_frmSorResultado::bloqueioDoDoador()
{
    QFETCH(int, pedido);
    QFETCH(bool, outraJanela);
    QFETCH(bool, estaJanela);
    const Pedido p = Pedido(pedido);
    // Employee 5 types the donation, confers what 6 typed, or sends what 6
    // typed and 7 conferred.
    doacao(p == Pedido::Digitacao     ? AguardandoSorologia
           : p == Pedido::Conferencia ? AguardandoConferencia
                                      : AguardandoEnvio,
           QStringLiteral("VO - Voluntário"), p == Pedido::Digitacao ? QVariant() : QVariant(6),
           p == Pedido::Envio ? QVariant(7) : QVariant());
    segundaDoacao();
    gPermissao->Add(QStringLiteral("Reabrir"), false, false, true, false, false,
                    QStringLiteral("mnuDadSorLibGraResultado"));
    scriptAceito();
    const QString bloqueado = QStringLiteral("SELECT BLOQUEADO FROM DOADOR WHERE CODIGO=1");
    const QString versao = QStringLiteral("SELECT RDB$RECORD_VERSION FROM DOADOR WHERE CODIGO=1");
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(!w.chkCampo[1]->isChecked());
    const QString faseAntes = fase();
    if (outraJanela) {
        frmSorResultado outra;
        outra.CarregaDoacao(11);
        QVERIFY(!outra.cmdLiberaGravacao->isHidden());
        outra.cmdLiberaGravacao->click();
        outra.chkCampo[1]->setChecked(true);
        outra.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
        QCOMPARE(valor(bloqueado).toInt(), 1);
    }
    const QVariant versaoAntes = valor(versao);
    if (estaJanela)
        w.chkCampo[1]->setChecked(true);
    switch (p) {
    case Pedido::Digitacao:
        w.Salvar();
        break;
    case Pedido::Conferencia:
        QVERIFY(w.cmdConferir->isEnabled());
        w.cmdConferir->click();
        break;
    default:
        QVERIFY(w.cmdReConferir->isEnabled());
        respostas({QMessageBox::Yes});
        w.cmdReConferir->click();
        break;
    }
    QStringList caixas = textos();
    caixas.removeIf([](const QString &t) { return t.startsWith(QStringLiteral("Após o envio dos dados")); });
    QCOMPARE(valor(bloqueado).toInt(), outraJanela || estaJanela ? 1 : 0);
    if (!outraJanela) {
        QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('|'))));
        QCOMPARE(fase(), AguardandoConferencia);
        // Untouched, it is not written at all.
        if (!estaJanela)
            QCOMPARE(valor(versao), versaoAntes);
        return;
    }
    QCOMPARE(caixas.size(), 1);
    QVERIFY2(caixas.first().contains(QStringLiteral("Bloquear doador para doações")), qPrintable(caixas.first()));
    QCOMPARE(fase(), faseAntes);
    QVERIFY(historicos().isEmpty());
    QVERIFY(mAmb.servidor().requests().isEmpty());
}

void tst_frmSorResultado::bancoRecusaAlteracaoNaConferencia_data()
{
    QTest::addColumn<QStringList>("comandos"); // in one transaction, in order
    QTest::addColumn<bool>("recusa");          // the last one is refused
    const QString assina = QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6, FASE='Aguardando Envio SHT' "
                                          "WHERE CODIGO=10");
    const QString resultado = QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=10 AND EXAME=1");
    const QString doador = QStringLiteral("UPDATE DOADOR SET BLOQUEADO=1 WHERE CODIGO=1");
    const QString segmento = QStringLiteral("UPDATE COLETA SET SEGMENTO_BOLSA='S9' WHERE DOACAO=10");
    QTest::newRow("a conferência só") << QStringList{assina} << false;
    QTest::newRow("resultado depois") << QStringList{assina, resultado} << true;
    QTest::newRow("resultado antes") << QStringList{resultado, assina} << true;
    QTest::newRow("resultado apagado depois")
        << QStringList{assina, QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1")} << true;
    QTest::newRow("resultado incluído antes")
        << QStringList{QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, 2, 'POS')"),
                       assina}
        << true;
    QTest::newRow("causa na mesma instrução")
        << QStringList{QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6, CAUSA_REJEICAO=40 WHERE CODIGO=10")}
        << true;
    QTest::newRow("tipagem na mesma instrução")
        << QStringList{QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6, TIPO_SANGUINEO=11 WHERE CODIGO=10")}
        << true;
    QTest::newRow("digitador na mesma instrução")
        << QStringList{QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6, DIGITADOR=7 WHERE CODIGO=10")}
        << true;
    QTest::newRow("dias depois")
        << QStringList{assina, QStringLiteral("UPDATE DOACAO SET WS_TEMPOIMPEDIMENTO=30 WHERE CODIGO=10")} << true;
    QTest::newRow("motivo da tipagem depois")
        << QStringList{assina, QStringLiteral("UPDATE DOACAO SET TIPAGEM_NR='Hemólise' WHERE CODIGO=10")} << true;
    QTest::newRow("uso específico antes")
        << QStringList{QStringLiteral("UPDATE DOACAO SET USO_ESPECIFICO=1 WHERE CODIGO=10"), assina} << true;
    QTest::newRow("bloqueio do doador depois") << QStringList{assina, doador} << true;
    QTest::newRow("bloqueio do doador antes") << QStringList{doador, assina} << true;
    QTest::newRow("segmento depois") << QStringList{assina, segmento} << true;
    QTest::newRow("segmento antes") << QStringList{segmento, assina} << true;
    QTest::newRow("resultado de outra doação")
        << QStringList{assina, QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET OUTROS='x' WHERE DOACAO=2")} << false;
    QTest::newRow("resultado regravado igual")
        << QStringList{assina, QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO=RESULTADO WHERE DOACAO=10")}
        << false;
}

// Whatever program signs a conference, the database refuses in that
// transaction any change of what the typist stored, before or after the
// sign-off.
void tst_frmSorResultado::bancoRecusaAlteracaoNaConferencia()
{
    QFETCH(QStringList, comandos);
    QFETCH(bool, recusa);
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    DbConnection &db = mAmb.db();
    QVERIFY(db.BeginTrans());
    auto desfaz = qScopeGuard([&] {
        if (db.inTransaction())
            db.RollbackTrans();
    });
    for (int i = 0; i < comandos.size(); ++i) {
        const bool ok = db.Execute(comandos.at(i));
        if (i + 1 < comandos.size() || !recusa) {
            QVERIFY2(ok, qPrintable(comandos.at(i) + QLatin1Char(' ') + db.lastError()));
            continue;
        }
        QVERIFY2(!ok, qPrintable(comandos.at(i)));
        QVERIFY2(db.lastError().contains(QStringLiteral("A conferência da sorologia registra só quem conferiu")),
                 qPrintable(db.lastError()));
    }
}

void tst_frmSorResultado::caractereInvisivelRecusado_data()
{
    QTest::addColumn<int>("caractere");
    QTest::addColumn<int>("exame");
    QTest::addColumn<bool>("recusa");
    for (const int c : {0xFEFF, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2060, 0x00AD, 0x0001, 0x001F, 0x007F,
                        0x0080, 0x0085, 0x009F})
        QTest::addRow("U+%04X no HIV", c) << c << 1 << true;
    // An exam that does not reject keeps what it is given; a blank is no such character.
    QTest::newRow("U+FEFF nas Aglutininas") << 0xFEFF << 2 << false;
    QTest::newRow("tabulação no HIV") << 0x0009 << 1 << false;
}

// A result of an exam that rejects holds no format or control character:
// refused, naming the exam and the character, wherever it is written from.
void tst_frmSorResultado::caractereInvisivelRecusado()
{
    QFETCH(int, caractere);
    QFETCH(int, exame);
    QFETCH(bool, recusa);
    doacao(AguardandoSorologia);
    const QString texto = QChar(char16_t(caractere)) + QStringLiteral("NEG");
    QString erro;
    const bool ok = mAmb.exec(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, ?, ?)"),
                              {exame, texto}, &erro);
    if (!recusa) {
        QVERIFY2(ok, qPrintable(erro));
        return;
    }
    QVERIFY(!ok);
    const QString codigo = QStringLiteral("U+%1").arg(caractere, 4, 16, QLatin1Char('0')).toUpper();
    QVERIFY2(erro.contains(QStringLiteral("O resultado do exame HIV tem um caractere invisível ou de controle (%1 na "
                                          "posição 1)")
                               .arg(codigo)),
             qPrintable(erro));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10")).toInt(), 0);
}

// A result stored with a leading byte order mark (by a database tool,
// before the database refused it) is read and shown as stored: the
// conference compares it as it is, signs nothing, and the refusal writes
// the mark out; the row stays.
void tst_frmSorResultado::marcaDeOrdemGuardada()
{
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    const QString comMarca = QChar(u'\uFEFF') + QStringLiteral("NEG");
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=0 WHERE CODIGO=1")));
    const bool gravou = mAmb.exec(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO=? WHERE DOACAO=10 AND EXAME=1"),
                                  {comMarca});
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE EXAME SET BLOQUEIA_CARTEIRA=1 WHERE CODIGO=1")));
    QVERIFY(gravou);
    const QString guardado = QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=1");
    QCOMPARE(valor(guardado).toString(), comMarca);
    frmSorResultado w;
    comoConferente(w);
    QCOMPARE(w.axgResultados->TextMatrix(1, 2), comMarca);
    QVERIFY(w.lblReagente->text().contains(QStringLiteral("HIV (<U+FEFF>NEG)")));
    w.cmdConferir->click();
    w.dcbCausaRejeicao->hidePopup();
    QCOMPARE(mCaixas.size(), 1);
    QVERIFY2(mCaixas.first().texto.startsWith(QStringLiteral("Resultado reagente/inconclusivo em HIV"))
                 && mCaixas.first().texto.contains(QStringLiteral("Resultado digitado: <U+FEFF>NEG.")),
             qPrintable(mCaixas.first().texto));
    QCOMPARE(fase(), AguardandoConferencia);
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10")).isNull());
    QCOMPARE(valor(guardado).toString(), comMarca);
}

void tst_frmSorResultado::regraDaCarteira_data()
{
    QTest::addColumn<QString>("categoria");
    QTest::newRow("voluntária") << QStringLiteral("VO - Voluntário");
    QTest::newRow("autóloga") << QStringLiteral("AU - Autóloga");
}

void tst_frmSorResultado::regraDaCarteira()
{
    // A rejecting exam reads positive: no conference without a cause,
    // whatever the category.
    QFETCH(QString, categoria);
    doacao(AguardandoConferencia, categoria, 5);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) "
                                     "VALUES (10, 1, 'POS') MATCHING (DOACAO, EXAME)")));
    QString erro;
    QVERIFY(!grava(Pedido::Conferencia, 6, false, &erro));
    QCOMPARE(erro, QStringLiteral("Resultado reagente/inconclusivo em HIV: escolha a causa da rejeição…\n"
                                  "Resultado digitado: POS.\nNenhum componente desta doação pode ser liberado, "
                                  "transfundido ou cedido."));
    QCOMPARE(fase(), AguardandoConferencia);
    // With its cause it goes through.
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=40 WHERE CODIGO=10")));
    QVERIFY2(grava(Pedido::Conferencia, 6, false, &erro), qPrintable(erro));
}

void tst_frmSorResultado::cartaEAutoExclusao()
{
    // The send closes it; the refused card asks for the report letter.
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    // Reactive, with its cause: typed and conferred so.
    QVERIFY(TestEnv::gravaAssinada(mAmb.db(), D, [this] {
        return mAmb.exec(QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) "
                                        "VALUES (10, 1, 'POS') MATCHING (DOACAO, EXAME)"))
               && mAmb.exec(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=40 WHERE CODIGO=10"));
    }));
    QString erro;
    QVERIFY2(grava(Pedido::Envio, 7, false, &erro), qPrintable(erro));
    QCOMPARE(valor(QStringLiteral("SELECT ENVIAR_CARTA FROM DOACAO WHERE CODIGO=10")).toString(), QStringLiteral("Sim"));
    // A flag already set is left alone.
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET ENVIAR_CARTA='Não', FASE='Aguardando Envio SHT' WHERE CODIGO=10")));
    QVERIFY2(grava(Pedido::Envio, 7, false, &erro), qPrintable(erro));
    QCOMPARE(valor(QStringLiteral("SELECT ENVIAR_CARTA FROM DOACAO WHERE CODIGO=10")).toString(), QStringLiteral("Não"));
    // The self-exclusion as the cause marks the donation self-excluded.
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET FASE='Aguardando Envio SHT' WHERE CODIGO=10")));
    QVERIFY(TestEnv::gravaAssinada(mAmb.db(), D, [this] {
        return mAmb.exec(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=10"))
               && mAmb.exec(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=101 WHERE CODIGO=10"));
    }));
    QVERIFY2(grava(Pedido::Envio, 7, false, &erro), qPrintable(erro));
    QCOMPARE(valor(QStringLiteral("SELECT AUTO_EXCLUSAO FROM DOACAO WHERE CODIGO=10")).toString(), QStringLiteral("Sim"));
}

void tst_frmSorResultado::causaDoReagente_data()
{
    QTest::addColumn<int>("pedido");
    QTest::addColumn<QString>("resultado"); // HIV's
    QTest::addColumn<int>("causa");
    QTest::addColumn<QString>("recusa");    // empty: saved
    const QString autoExclusao = QStringLiteral("Resultado reagente/inconclusivo em HIV: a autoexclusão não é causa");
    const QString outroExame = QStringLiteral("A causa da rejeição escolhida, \"Sorologia reagente/inconclusiva: "
                                              "Aglutininas\", é de Aglutininas, mas o resultado reagente/inconclusivo "
                                              "desta doação é de HIV (POS).\n\nConfirma essa causa?");
    const QString semReagente = QStringLiteral("A causa da rejeição escolhida, \"Sorologia reagente/inconclusiva: "
                                               "Aglutininas\", é de Aglutininas, mas esta doação não tem resultado "
                                               "reagente/inconclusivo de Aglutininas.\n\nConfirma essa causa?");
    for (const Pedido p : {Pedido::Digitacao, Pedido::Conferencia}) {
        const char *nome = p == Pedido::Digitacao ? "digitação" : "conferência";
        QTest::addRow("%s, auto-exclusão", nome) << int(p) << "POS" << 101 << autoExclusao;
        QTest::addRow("%s, outro exame", nome) << int(p) << "POS" << 43 << outroExame;
        QTest::addRow("%s, sem reagente", nome) << int(p) << "NEG" << 43 << semReagente;
        QTest::addRow("%s, do próprio exame", nome) << int(p) << "POS" << 44 << QString();
        QTest::addRow("%s, sem nome de exame", nome) << int(p) << "POS" << 40 << QString();
    }
    QTest::addRow("auto-exclusão sem reagente") << int(Pedido::Digitacao) << "NEG" << 101 << QString();
}

// The save judges the cause against the results it stored, at every
// request: the self-exclusion is refused as the cause of a reactive result,
// asking the causes again; a cause of the serology naming another exam of
// the register and none of the reactive ones is a question, saved only once
// confirmed.
void tst_frmSorResultado::causaDoReagente()
{
    QFETCH(int, pedido);
    QFETCH(QString, resultado);
    QFETCH(int, causa);
    QFETCH(QString, recusa);
    for (const char *sql : {"UPDATE OR INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES "
                            "(43, 'Sorologia reagente/inconclusiva: Aglutininas', '99', 'Definitivo', 'Sorologia') "
                            "MATCHING (CODIGO)",
                            "UPDATE OR INSERT INTO CAUSA_REJEICAO (CODIGO, DESCRICAO, CODIGO_SHT, TEMPO, GRUPO) VALUES "
                            "(44, 'Sorologia reagente/inconclusiva: HIV', '99', 'Definitivo', 'Sorologia') "
                            "MATCHING (CODIGO)"})
        QVERIFY(mAmb.exec(QString::fromUtf8(sql)));
    const bool conferencia = Pedido(pedido) == Pedido::Conferencia;
    doacao(conferencia ? AguardandoConferencia : AguardandoSorologia, QStringLiteral("VO - Voluntário"),
           conferencia ? QVariant(5) : QVariant());
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) "
                                     "VALUES (10, 1, ?) MATCHING (DOACAO, EXAME)"),
                      {resultado}));
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=? WHERE CODIGO=10"), {causa}));
    const QString antes = fase();
    Gravacao g = gravacao(Pedido(pedido), conferencia ? 6 : 5, false);
    QVERIFY(g.rsDoacao);
    QString erro, pergunta;
    bool pedeCausa = false;
    const bool gravou = Sorologia::Grava(&mAmb.db(), g, &erro, nullptr, &pedeCausa, &pergunta);
    if (recusa.isEmpty()) {
        QVERIFY2(gravou, qPrintable(erro));
        QVERIFY(fase() != antes);
        return;
    }
    QVERIFY(!gravou);
    QVERIFY2(erro.startsWith(recusa), qPrintable(erro));
    QCOMPARE(fase(), antes);
    const bool questao = recusa.startsWith(QStringLiteral("A causa"));
    QCOMPARE(pergunta, questao ? recusa : QString());
    QCOMPARE(pedeCausa, !questao);
    if (!questao)
        return;
    // Confirmed, the same save goes through.
    g.causaConfirmada = true;
    QVERIFY2(Sorologia::Grava(&mAmb.db(), g, &erro), qPrintable(erro));
    QVERIFY(fase() != antes);
}

void tst_frmSorResultado::avisoTipagem()
{
    // Earlier donations were A+; this one is typed O+: a question, then saved.
    doacao(AguardandoSorologia);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET TIPO_SANGUINEO=11 WHERE CODIGO=10")));
    frmSorResultado w;
    w.CarregaDoacao(D);
    respostas({QMessageBox::Yes});
    w.Salvar();
    QCOMPARE(textos(), QStringList{QStringLiteral("Tipagem sanguínea não confere com a anterior!\nTipagem anterior: "
                                                  "A - Positivo\nTipagem informada: O - Positivo\n\n"
                                                  "Confirma a tipagem informada?")});
    QCOMPARE(mCaixas.at(0).icone, QMessageBox::Question);
    QCOMPARE(fase(), AguardandoConferencia);
    // The cause question answered No at the conference signs nothing, and says so.
    w.dcbCausaRejeicao->setBoundText(40);
    respostas({QMessageBox::Yes, QMessageBox::No});
    mCaixas.clear();
    w.cmdConferir->setEnabled(true);
    gFuncionario = 6;
    w.cmdConferir->click();
    QCOMPARE(mCaixas.size(), 3);
    QVERIFY(mCaixas.at(1).texto.endsWith(QStringLiteral("Após a gravação não será possível alterar os dados.")));
    QVERIFY2(mCaixas.at(2).texto.startsWith(QStringLiteral("A conferência não foi registrada")),
             qPrintable(mCaixas.at(2).texto));
    QCOMPARE(fase(), AguardandoConferencia);
}

// A type unlike the donor's previous one is saved only on "Sim", chosen in
// the typing, and signed only on "Sim" at the conference: the real box,
// whose Enter answers its default "Não".
void tst_frmSorResultado::tipagemDiferente_data()
{
    QTest::addColumn<bool>("conferencia");
    QTest::addColumn<int>("resposta"); // 0 Enter, else the button clicked
    QTest::addColumn<bool>("salva");
    QTest::newRow("digitação, Enter") << false << 0 << false;
    QTest::newRow("digitação, Não") << false << int(QMessageBox::No) << false;
    QTest::newRow("digitação, Sim") << false << int(QMessageBox::Yes) << true;
    QTest::newRow("conferência, Enter") << true << 0 << false;
    QTest::newRow("conferência, Não") << true << int(QMessageBox::No) << false;
    QTest::newRow("conferência, Sim") << true << int(QMessageBox::Yes) << true;
}

void tst_frmSorResultado::tipagemDiferente()
{
    QFETCH(bool, conferencia);
    QFETCH(int, resposta);
    QFETCH(bool, salva);
    const QString antes = conferencia ? AguardandoConferencia : AguardandoSorologia;
    doacao(antes, QStringLiteral("VO - Voluntário"), conferencia ? QVariant(5) : QVariant());
    // Typed O+ by employee 5, checked by 6; or chosen so by 5 now.
    if (conferencia)
        QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET TIPO_SANGUINEO=11 WHERE CODIGO=10")));
    gFuncionario = conferencia ? 6 : 5;
    frmSorResultado w;
    w.CarregaDoacao(D);
    if (!conferencia) {
        w.dcbGrupoSanguineo->setBoundText(11);
        w.dcbGrupoSanguineo->avisaMudanca();
    }

    // Every box is the real one: the first is answered as the row says, any
    // other is noted and closed.
    TestEnv::CaixasNoTeclado caixas({resposta});
    caixas.durante([&] {
        if (conferencia)
            w.cmdConferir->click();
        else
            w.Salvar();
    });

    QCOMPARE(caixas.textos.value(0), QStringLiteral("Tipagem sanguínea não confere com a anterior!\nTipagem anterior: "
                                                    "A - Positivo\nTipagem informada: O - Positivo\n\n"
                                                    "Confirma a tipagem informada?"));
    QVERIFY(caixas.padraoNao.value(0));
    QCOMPARE(valor(QStringLiteral("SELECT TIPO_SANGUINEO FROM DOACAO WHERE CODIGO=10")).toInt(),
             salva || conferencia ? 11 : 21);
    // Not confirmed by the checker: unsigned, and the box after the
    // question says so.
    const bool naoConfirmada = conferencia && !salva;
    QCOMPARE(caixas.textos.size(), naoConfirmada ? 2 : 1);
    if (naoConfirmada)
        QVERIFY2(caixas.textos.at(1).startsWith(QStringLiteral("A conferência não foi registrada")),
                 qPrintable(caixas.textos.at(1)));
    if (salva)
        QVERIFY2(fase() != antes, qPrintable(fase()));
    else
        QCOMPARE(fase(), antes);
    const QVariant conferente = valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=10"));
    QCOMPARE(conferente.isNull() ? 0 : conferente.toInt(), conferencia && salva ? 6 : 0);
    // The typist stays whoever typed: the checker typed nothing.
    const QVariant digitador = valor(QStringLiteral("SELECT DIGITADOR FROM DOACAO WHERE CODIGO=10"));
    QCOMPARE(digitador.isNull() ? 0 : digitador.toInt(), conferencia || salva ? 5 : 0);
}

void tst_frmSorResultado::falhaEmCadaComando_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("evento");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("doação") << "DOACAO" << "UPDATE" << "";
    QTest::newRow("doador") << "DOADOR" << "UPDATE" << "Não foi possível BLOQUEAR o doador!";
    QTest::newRow("coleta") << "COLETA" << "UPDATE" << "Não foi possível atualizar o Segmento!";
    QTest::newRow("resultado") << "SOROLOGIA_REAGENTE" << "INSERT" << "Não foi possível registrar sorologia do exame:HIV\n";
    QTest::newRow("histórico") << "HISTORICO_DOACAO" << "INSERT" << "Não foi possível registrar o histórico!";
}

void tst_frmSorResultado::falhaEmCadaComando()
{
    QFETCH(QString, tabela);
    QFETCH(QString, evento);
    QFETCH(QString, mensagem);
    doacao(AguardandoSorologia);
    frmSorResultado w;
    w.CarregaDoacao(D);
    w.chkCampo[0]->setChecked(true);
    w.axgResultados->setTextMatrix(1, 2, QStringLiteral("NOR")); // other than the default: a row to insert
    w.chkCampo[1]->setChecked(true);
    w.txtCampo[1]->setText(QStringLiteral("S2"));
    QVERIFY(mAmb.exec(QStringLiteral("CREATE EXCEPTION E_TESTE 'falha forçada'")));
    QVERIFY(mAmb.exec(QStringLiteral("CREATE TRIGGER T_TESTE FOR %1 BEFORE %2 AS BEGIN EXCEPTION E_TESTE; END")
                          .arg(tabela, evento)));
    w.Salvar();
    QVERIFY(mAmb.exec(QStringLiteral("DROP TRIGGER T_TESTE")));
    QVERIFY(mAmb.exec(QStringLiteral("DROP EXCEPTION E_TESTE")));
    QCOMPARE(mCaixas.size(), 1);
    if (mensagem.isEmpty())
        QVERIFY2(mCaixas.first().texto.contains(QStringLiteral("falha forçada")), qPrintable(mCaixas.first().texto));
    else
        QCOMPARE(mCaixas.first().texto, mensagem);
    QVERIFY(!mAmb.db().inTransaction());
    QCOMPARE(fase(), AguardandoSorologia);
    QVERIFY(valor(QStringLiteral("SELECT USO_ESPECIFICO FROM DOACAO WHERE CODIGO=10")).isNull());
    QCOMPARE(valor(QStringLiteral("SELECT BLOQUEADO FROM DOADOR WHERE CODIGO=1")).toInt(), 0);
    QCOMPARE(valor(QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=10")).toString(), QStringLiteral("S1"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10")).toInt(), 0);
    QVERIFY(historicos().isEmpty());
    // The typed values stay: a retry saves them.
    mCaixas.clear();
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoConferencia);
    QCOMPARE(valor(QStringLiteral("SELECT BLOQUEADO FROM DOADOR WHERE CODIGO=1")).toInt(), 1);
    QCOMPARE(valor(QStringLiteral("SELECT SEGMENTO_BOLSA FROM COLETA WHERE DOACAO=10")).toString(), QStringLiteral("S2"));
}

void tst_frmSorResultado::falhaNaCarta()
{
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    // Reactive, with its cause: typed and conferred so.
    QVERIFY(TestEnv::gravaAssinada(mAmb.db(), D, [this] {
        return mAmb.exec(QStringLiteral("UPDATE OR INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) "
                                        "VALUES (10, 1, 'POS') MATCHING (DOACAO, EXAME)"))
               && mAmb.exec(QStringLiteral("UPDATE DOACAO SET CAUSA_REJEICAO=40 WHERE CODIGO=10"));
    }));
    QVERIFY(mAmb.exec(QStringLiteral("ALTER TABLE DOACAO ADD CONSTRAINT CK_TESTE_CARTA CHECK (ENVIAR_CARTA IS NULL)")));
    QString erro;
    const bool ok = grava(Pedido::Envio, 7, false, &erro);
    QVERIFY(mAmb.exec(QStringLiteral("ALTER TABLE DOACAO DROP CONSTRAINT CK_TESTE_CARTA")));
    QVERIFY(!ok);
    QCOMPARE(erro, QStringLiteral("Não foi possível atualizar Doação para Enviar Carta !"));
    QCOMPARE(fase(), AguardandoEnvio);
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE2 FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY(historicos().isEmpty());
}

namespace {
struct Digita : PesquisaBolsaDialogo
{
    QString numero;
    bool pedirNumero(const QString &, QString *texto) override
    {
        *texto = numero;
        return !numero.isEmpty();
    }
};
} // namespace

void tst_frmSorResultado::novoPorEtiqueta()
{
    doacao(AguardandoSorologia);
    Digita digita;
    PesquisaBolsaDialogo *antes = PesquisaBolsaDialogo::instalar(&digita);
    frmSorResultado w;
    digita.numero = QStringLiteral("10000000010");
    w.Novo();
    QCOMPARE(w.doacao(), D);
    QCOMPARE(w.lblFase->text(), AguardandoSorologia);
    // Cancelled: the donation on screen stays.
    digita.numero.clear();
    w.Novo();
    QCOMPARE(w.doacao(), D);
    QCOMPARE(w.labEtiquetaBolsa->text(), QStringLiteral("10000000010"));
    PesquisaBolsaDialogo::instalar(antes);
}

void tst_frmSorResultado::menuPorEstadoEDireito()
{
    FakeFrame frame;
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    frmSorResultado w;
    QAction *salvar = frame.Item(QStringLiteral("mnuArqSalvar"));
    QAction *historico = frame.Item(QStringLiteral("mnuArqHistorico"));
    frame.PermissaoMenuBotoes(frmSorResultado::Chave);
    w.aoAtivar();
    QVERIFY(!salvar->isEnabled());      // nothing loaded
    QVERIFY(!historico->isEnabled());
    w.CarregaDoacao(D);                 // the typist
    QVERIFY(salvar->isEnabled());
    QVERIFY(historico->isEnabled());
    QVERIFY(frame.Botao(QStringLiteral("botDoacao"))->isVisible());
    gFuncionario = 6;                   // another: the conference, not the save
    w.CarregaDoacao(D);
    QVERIFY(w.cmdConferir->isEnabled());
    QVERIFY(!salvar->isEnabled());
    gFuncionario = 5;                   // without the change right: nothing
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Sorologia"), false, false, true, false, false, frmSorResultado::Chave);
    frame.PermissaoMenuBotoes(frmSorResultado::Chave);
    w.CarregaDoacao(D);
    QVERIFY(!salvar->isEnabled());
    QVERIFY(frame.Item(QStringLiteral("mnuArqAbrir"))->isEnabled());
    w.Salvar();
    QCOMPARE(textos(), QStringList{QStringLiteral("Usuário sem permissão para esta operação!")});
    QCOMPARE(fase(), AguardandoConferencia);
}

void tst_frmSorResultado::abrirEHistorico()
{
    doacao(AguardandoSorologia);
    QVERIFY(mAmb.exec(QStringLiteral("INSERT INTO HISTORICO_DOACAO (HISTORICO, FUNCIONARIO, DOACAO) VALUES (14, 5, 10)")));
    int historicoLinhas = -1;
    const auto antes = frmSorResultado::exibeModal;
    frmSorResultado::exibeModal = [&](QDialog &d) {
        if (auto *busca = qobject_cast<frmSearchDoadorDoacao *>(&d)) {
            busca->txtNome->setText(QStringLiteral("MARIA"));
            busca->sqlWhere.clear();
            if (busca->Procurar()) {
                busca->dgPesquisa->setCurrentIndex(busca->dgPesquisa->model()->index(0, 1));
                busca->xCodigo = busca->getColValue(0).toInt();
            }
        } else if (auto *his = qobject_cast<frmHisDoacao *>(&d)) {
            historicoLinhas = his->axgHistorico->rows();
        }
    };
    frmSorResultado w;
    w.Abrir();
    QCOMPARE(w.doacao(), D);
    w.ConsultarHistorico();
    frmSorResultado::exibeModal = antes;
    QCOMPARE(historicoLinhas, 1);
}

// --- the sends

void tst_frmSorResultado::envioAceito()
{
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    scriptAceito();
    gFuncionario = 7;
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(w.cmdReConferir->isEnabled());
    // Who sends is named once the database records him.
    QVERIFY(w.dcbSorologiaConferente2->BoundText().isNull());
    QVERIFY(!w.fraSorologia->isEnabled());
    respostas({QMessageBox::Yes});
    w.cmdReConferir->click();
    QCOMPARE(textos().size(), 1); // the question
    QCOMPARE(fase(), Encerrada);
    QCOMPARE(w.lblFase->text(), Encerrada);
    QCOMPARE(valor(QStringLiteral("SELECT WS_CODDOACAO FROM DOACAO WHERE CODIGO=10")).toString(), QStringLiteral("99"));
    QCOMPARE(valor(QStringLiteral("SELECT WS_CODPRODUCAO FROM DOACAO WHERE CODIGO=10")).toString(), QStringLiteral("P7"));
    QCOMPARE(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE2 FROM DOACAO WHERE CODIGO=10")).toInt(), 7);
    QCOMPARE(historicos(), QList<int>{18});
    QCOMPARE(w.Label13->text(), QStringLiteral("P7"));
    QCOMPARE(w.dcbSorologiaConferente2->BoundText().toInt(), 7);
    QVERIFY(!w.cmdReConferir->isEnabled());
}

void tst_frmSorResultado::envioRecusado()
{
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    mAmb.tokenOk();
    mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                           FakeShtServer::status(400, "Bad Request", "{\"mensagem\":[\"Doador inválido\"]}"));
    frmSorResultado w;
    w.CarregaDoacao(D);
    respostas({QMessageBox::Yes});
    w.cmdReConferir->click();
    QCOMPARE(fase(), AguardandoEnvio);
    QCOMPARE(w.lblFase->text(), AguardandoEnvio);
    QCOMPARE(historicos(), QList<int>{});
    QCOMPARE(valor(QStringLiteral("SELECT MENSAGEM FROM TEMP_SHT WHERE DOACAO=10")).toString(),
             QStringLiteral("Sorologia-Doador inválido"));
    QVERIFY(valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY(w.cmdReConferir->isEnabled());
    // Not sent: nobody is its sender, in the database nor in the window.
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE2 FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY(w.dcbSorologiaConferente2->BoundText().isNull());
}

void tst_frmSorResultado::envioSoRegistraEnvio_data()
{
    mudancasDeOutra(QStringLiteral("NEG"));
    QTest::newRow("nada mudou") << QString() << QString() << QString() << QString();
}

// Typed by 5 and conferred by 6, sent by 7: the send writes its sender, the
// phase and, once the state system took it, its history; nothing the typist
// stored. Whatever another connection stored after the window loaded is not
// sent nor overwritten: one box names it, and the window shows what is stored.
void tst_frmSorResultado::envioSoRegistraEnvio()
{
    QFETCH(QString, outra);
    QFETCH(QString, nome);
    QFETCH(QString, guardado);
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    scriptAceito();
    gFuncionario = 7;
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(w.cmdReConferir->isEnabled());
    const QString antes = versoes();
    if (!outra.isEmpty())
        QVERIFY(outraGrava(outra));
    const QVariant gravado = guardado.isEmpty() ? QVariant() : valor(guardado);
    const QString faseAntes = fase();
    respostas({QMessageBox::Yes});
    w.cmdReConferir->click();
    if (outra.isEmpty()) {
        QCOMPARE(textos().size(), 1); // the question
        QCOMPARE(fase(), Encerrada);
        QCOMPARE(versoes(), antes);
        QCOMPARE(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE2 FROM DOACAO WHERE CODIGO=10")).toInt(), 7);
        QCOMPARE(historicos(), QList<int>{18});
        return;
    }
    QCOMPARE(textos().size(), 2); // the question, then what changed
    QVERIFY2(textos().last().contains(nome), qPrintable(textos().last()));
    QCOMPARE(valor(guardado), gravado);
    QCOMPARE(fase(), faseAntes);
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE2 FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY(!historicos().contains(18));
    QVERIFY(mAmb.servidor().requests().isEmpty());
    const QString difere = difereDoGuardado(w);
    QVERIFY2(difere.isEmpty(), qPrintable(difere));
}

// A batch run on another workstation holds the donation's claim when the
// serology closes it: this window sends nothing, says so, and leaves the
// donation closed and unsent for that run (not back to awaiting the send).
void tst_frmSorResultado::envioPorOutraEstacao()
{
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    scriptAceito();
    DbConnection outra;
    QVERIFY(outra.open(mAmb.db().params()));
    TravaSemEspera trava;
    QCOMPARE(trava.obtem(outra, QStringLiteral("DOACAO:10")), TravaSemEspera::Obtida);
    gFuncionario = 7;
    frmSorResultado w;
    w.CarregaDoacao(D);
    respostas({QMessageBox::Yes});
    w.cmdReConferir->click();
    QVERIFY(mAmb.servidor().requests().isEmpty());
    QCOMPARE(fase(), Encerrada);
    QVERIFY(valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY2(textos().join(QLatin1Char('|')).contains(QStringLiteral("outra estação")), qPrintable(textos().join('|')));
}

void tst_frmSorResultado::doacaoJaEnviada()
{
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET DATA_BDDS='2024-03-08', WS_CODDOACAO='88' WHERE CODIGO=10")));
    scriptAceito();
    frmSorResultado w;
    w.CarregaDoacao(D);
    respostas({QMessageBox::Yes});
    w.cmdReConferir->click();
    QCOMPARE(fase(), Encerrada);
    QStringList caminhos;
    for (const auto &r : mAmb.servidor().requests())
        if (r.path() != ShtAmbiente::caminhoToken())
            caminhos << QString::fromLatin1(r.path());
    QCOMPARE(caminhos, QStringList{QStringLiteral("/sesa/shtnovo/producao/v2/dados")});
    QCOMPARE(valor(QStringLiteral("SELECT WS_CODDOACAO FROM DOACAO WHERE CODIGO=10")).toString(), QStringLiteral("88"));
}

void tst_frmSorResultado::reabertaJaAceita()
{
    // Accepted whole, then reopened and checked again: the send closes it
    // without calling the state system.
    doacao(Encerrada, QStringLiteral("VO - Voluntário"), 5, 6);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET DATA_BDDS='2024-03-08', WS_CODDOACAO='88', "
                                     "WS_CODPRODUCAO='P1' WHERE CODIGO=10")));
    gPermissao->Add(QStringLiteral("Reabrir"), false, false, true, false, false,
                    QStringLiteral("mnuDadSorLibGraResultado"));
    gFuncionario = 7;
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(!w.cmdLiberaGravacao->isHidden());
    QVERIFY(!w.fraSorologia->isEnabled());
    w.cmdLiberaGravacao->click();
    QVERIFY(w.fraSorologia->isEnabled());
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoConferencia);
    QCOMPARE(valor(QStringLiteral("SELECT DIGITADOR FROM DOACAO WHERE CODIGO=10")).toInt(), 7);
    gFuncionario = 6;
    w.CarregaDoacao(D);
    w.cmdConferir->click();
    QCOMPARE(fase(), AguardandoEnvio);
    gFuncionario = 5;
    w.CarregaDoacao(D);
    QVERIFY(w.cmdReConferir->isEnabled());
    respostas({QMessageBox::Yes});
    w.cmdReConferir->click();
    QCOMPARE(fase(), Encerrada);
    QVERIFY(mAmb.servidor().requests().isEmpty());
    QCOMPARE(historicos(), (QList<int>{6, 9, 18}));
}

void tst_frmSorResultado::envioSemProcessamento()
{
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6, false);
    frmSorResultado w;
    w.CarregaDoacao(D);
    w.cmdReConferir->click();
    QCOMPARE(textos(), QStringList{QStringLiteral("O Processamento não foi encerrado!\nSomente após o encerramento do "
                                                  "processamento é possível enviar os dados!")});
    QCOMPARE(fase(), AguardandoEnvio);
    QVERIFY(mAmb.servidor().requests().isEmpty());
}

// A site whose INI names no state system is told so at once, naming where
// to set it; a state system that never answers is reported within the INI's
// time-out, the window showing meanwhile what it waits for.
void tst_frmSorResultado::envioSemSht_data()
{
    QTest::addColumn<bool>("semEndereco");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("sem endereço") << true << QStringLiteral("AuthBaseProd na seção [SHT]");
    QTest::newRow("SHT mudo") << false << QStringLiteral("O SHT não respondeu em 1 s");
}

void tst_frmSorResultado::envioSemSht()
{
    QFETCH(bool, semEndereco);
    QFETCH(QString, aviso);
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    mAmb.setIni(QStringLiteral("Timeout"), QStringLiteral("1"));
    if (semEndereco)
        mAmb.setIni(QStringLiteral("AuthBaseProd"), QString());
    else
        mAmb.servidor().script(ShtAmbiente::caminhoToken(), FakeShtServer::stall());
    QStringList esperas;
    bool cursorDeEspera = true;
    ShtHooks::setEspera([&](const QString &texto) {
        esperas << texto;
        if (!texto.isEmpty())
            cursorDeEspera = cursorDeEspera && QApplication::overrideCursor()
                             && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    frmSorResultado w;
    w.CarregaDoacao(D);
    const QString antes = versoes();
    respostas({QMessageBox::Yes});
    w.cmdReConferir->click();
    ShtHooks::setEspera({});
    QVERIFY2(textos().join(QLatin1Char('|')).contains(aviso), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoEnvio);
    // Nothing stays written of a send that did not go: no sender, and
    // nothing the typist stored.
    QVERIFY(valor(QStringLiteral("SELECT SOROLOGIA_CONFERENTE2 FROM DOACAO WHERE CODIGO=10")).isNull());
    QVERIFY(valor(QStringLiteral("SELECT ENVIAR_CARTA FROM DOACAO WHERE CODIGO=10")).isNull());
    QCOMPARE(versoes(), antes);
    if (semEndereco) {
        QCOMPARE(esperas, QStringList());
        QVERIFY(mAmb.servidor().requests().isEmpty());
    } else {
        QCOMPARE(esperas, (QStringList{QStringLiteral("Aguardando resposta do SHT (até 1 s)…"), QString()}));
        QVERIFY(cursorDeEspera);
    }
}

// The donation's history says the serology was sent only once the state
// system took it: a send with no state system, refused, or whose production
// was refused leaves no such row (the donation waits for the send again);
// the send that goes through writes it once, by its sender.
void tst_frmSorResultado::historicoDoEnvio_data()
{
    QTest::addColumn<QString>("falha");
    QTest::newRow("accepted") << QString();
    QTest::newRow("no state system") << QStringLiteral("sem SHT");
    QTest::newRow("donation refused") << QStringLiteral("doacao");
    QTest::newRow("production refused") << QStringLiteral("producao");
}

void tst_frmSorResultado::historicoDoEnvio()
{
    QFETCH(QString, falha);
    doacao(AguardandoEnvio, QStringLiteral("VO - Voluntário"), 5, 6);
    const QByteArray recusa = "{\"mensagem\":[\"Recusada\"]}";
    if (falha == QLatin1String("sem SHT")) {
        mAmb.setIni(QStringLiteral("AuthBaseProd"), QString());
    } else if (falha == QLatin1String("doacao")) {
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                               FakeShtServer::status(400, "Bad Request", recusa));
    } else if (falha == QLatin1String("producao")) {
        mAmb.tokenOk();
        mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                               FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":\"99\"}"));
        mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"),
                               FakeShtServer::status(400, "Bad Request", recusa));
    } else {
        scriptAceito();
    }
    gFuncionario = 7;
    frmSorResultado w;
    w.CarregaDoacao(D);
    respostas({QMessageBox::Yes});
    w.cmdReConferir->click();
    if (!falha.isEmpty()) {
        QCOMPARE(fase(), AguardandoEnvio);
        QVERIFY(valor(QStringLiteral("SELECT WS_CODPRODUCAO FROM DOACAO WHERE CODIGO=10")).isNull());
        QCOMPARE(historicos(), QList<int>{});
        // Sent again, and taken this time.
        mAmb.servidor().reset();
        mAmb.setIni(QStringLiteral("AuthBaseProd"), mAmb.servidor().baseUrl());
        scriptAceito();
        w.CarregaDoacao(D);
        QVERIFY(w.cmdReConferir->isEnabled());
        respostas({QMessageBox::Yes});
        w.cmdReConferir->click();
    }
    QCOMPARE(fase(), Encerrada);
    QVERIFY(!valor(QStringLiteral("SELECT DATA_BDDS FROM DOACAO WHERE CODIGO=10")).isNull());
    QCOMPARE(valor(QStringLiteral("SELECT WS_CODPRODUCAO FROM DOACAO WHERE CODIGO=10")).toString(), QStringLiteral("P7"));
    QCOMPARE(historicos(), QList<int>{18});
    QCOMPARE(valor(QStringLiteral("SELECT FUNCIONARIO FROM HISTORICO_DOACAO WHERE DOACAO=10")).toInt(), 7);
}

void tst_frmSorResultado::botoesPorFase()
{
    doacao(AguardandoConferencia, QStringLiteral("CPH - Células"), 5);
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(!w.cmdConferir->isEnabled());      // the typist
    gFuncionario = 6;
    w.CarregaDoacao(D);
    QVERIFY(w.cmdConferir->isEnabled());
    w.cmdConferir->click();
    QCOMPARE(fase(), AguardandoColeta);
    QCOMPARE(historicos(), QList<int>{9});
    QVERIFY(!w.cmdReConferir->isEnabled());     // never sent from here
    // Without the change right nothing is offered.
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Sorologia"), false, false, true, false, false, frmSorResultado::Chave);
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE DOACAO SET FASE='Aguardando conferência', SOROLOGIA_CONFERENTE=NULL "
                                     "WHERE CODIGO=10")));
    w.CarregaDoacao(D);
    QVERIFY(!w.cmdConferir->isEnabled());
}

// A collected donation's date is the collection's: the box no longer takes
// it, and a save that brings another one is refused whole.
void tst_frmSorResultado::dataDaDoacaoColetada()
{
    doacao(AguardandoConferencia, QStringLiteral("VO - Voluntário"), 5);
    gFuncionario = 6;
    frmSorResultado w;
    w.CarregaDoacao(D);
    QVERIFY(w.mskDataDoacao->isReadOnly());
    QVERIFY(w.cmdConferir->isEnabled());
    // Typed around the box: the conference must not go through with it.
    w.mskDataDoacao->setText(QStringLiteral("01/01/2017"));
    w.cmdConferir->click();
    QVERIFY2(textos().join(QLatin1Char('|')).contains(DataDoacao::msgFixa), qPrintable(textos().join('|')));
    QCOMPARE(fase(), AguardandoConferencia);
    QCOMPARE(valor(QStringLiteral("SELECT DATA FROM DOACAO WHERE CODIGO=10")).toDate(), QDate(2024, 3, 7));
    QCOMPARE(valor(QStringLiteral("SELECT COALESCE(SOROLOGIA_CONFERENTE, 0) FROM DOACAO WHERE CODIGO=10")).toInt(), 0);
    QVERIFY(historicos().isEmpty());

    // The save alone refuses it too, whoever fills its row.
    Gravacao g;
    g.doacao = D;
    g.doador = 1;
    g.pedido = Pedido::Conferencia;
    g.faseCarregada = AguardandoConferencia;
    g.funcionario = 6;
    g.segmento = QStringLiteral("S1");
    g.rsDoacao = mAmb.db().openRecordset(
        QStringLiteral("SELECT CODIGO, DATA, FASE, DIGITADOR, SOROLOGIA_CONFERENTE, SOROLOGIA_CONFERENTE2, "
                       "CAUSA_REJEICAO, AUTO_EXCLUSAO FROM DOACAO WHERE CODIGO=?"),
        {D});
    QVERIFY(g.rsDoacao);
    g.rsDoacao->MoveFirst();
    g.rsDoacao->setValue(QStringLiteral("DATA"), QDate(2017, 1, 1));
    QString erro;
    QVERIFY(!Sorologia::Grava(&mAmb.db(), g, &erro));
    QCOMPARE(erro, DataDoacao::msgFixa);
    QCOMPARE(fase(), AguardandoConferencia);

    // Loaded again, with its own date, the conference goes through.
    mCaixas.clear();
    w.CarregaDoacao(D);
    QCOMPARE(w.mskDataDoacao->text(), QStringLiteral("07/03/2024"));
    w.cmdConferir->click();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join('|')));
    QCOMPARE(fase(), AguardandoEnvio);

    // Before any collection (a stem-cell serology) the date is still typed.
    QVERIFY(mAmb.exec(QStringLiteral("DELETE FROM COLETA WHERE DOACAO=10")));
    w.CarregaDoacao(D);
    QVERIFY(!w.mskDataDoacao->isReadOnly());
}

// The window reads about the donor his own donations, however many the
// site holds of others: the load looks for his first phenotype, the typist's
// save for his last typing. Rows read, not time: a walk down every result
// or donation in key order, that skips the others', shows as their count.
void tst_frmSorResultado::leSoAsDoacoesDoDoador()
{
    // The donor has no phenotype: the lookup finds nothing after looking
    // at all he has, as for most donors.
    QVERIFY(mAmb.exec(QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=2")));
    const auto devolve = qScopeGuard([this] {
        mAmb.exec(QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO, OUTROS) "
                                 "VALUES (2, 5, 'NR.', 'Rh1 Kell- ')"));
    });
    const auto custo = [this] {
        init();
        doacao(AguardandoSorologia);
        frmSorResultado w;
        LeiturasBanco leituras(mAmb.db());
        w.CarregaDoacao(D);
        w.dcbGrupoSanguineo->setBoundText(21);
        w.Salvar();
        const qint64 lidas = leituras.lidas();
        return fase() == AguardandoConferencia && mCaixas.isEmpty() ? lidas : -1;
    };
    const qint64 antes = medeDepoisDoPreparo(custo);
    QVERIFY2(antes > 0, qPrintable(textos().join(QLatin1Char('|'))));

    // 400 donors of two donations each, every donation with its phenotype
    // among its results.
    QString erro;
    QVERIFY2(muitasDoacoes(mAmb.db(), 400, 2, {1, 5}, QStringLiteral("NR."), &erro), qPrintable(erro));
    QVERIFY(mAmb.exec(QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET OUTROS='Rh1' WHERE EXAME=5 AND DOACAO>=800000000")));
    const auto limpa = qScopeGuard([this] {
        for (const char *tabela : {"SOROLOGIA_REAGENTE", "COLETA"})
            mAmb.exec(QStringLiteral("DELETE FROM %1 WHERE DOACAO>=800000000").arg(QLatin1String(tabela)));
        mAmb.exec(QStringLiteral("DELETE FROM DOACAO WHERE CODIGO>=800000000"));
        mAmb.exec(QStringLiteral("DELETE FROM DOADOR WHERE CODIGO>=800000"));
    });
    const qint64 depois = medeDepoisDoPreparo(custo);
    QVERIFY2(depois > 0, qPrintable(textos().join(QLatin1Char('|'))));
    QVERIFY2(depois - antes < 20, qPrintable(QStringLiteral("%1 -> %2").arg(antes).arg(depois)));
}

// The registration number reads number "." year.
// "Bolsa de uso específico" has two states: a donation that never had it
// shows it clear and keeps it NULL, as the exam register's boxes do; the
// user's clicks go between ticked and clear only.
void tst_frmSorResultado::usoEspecificoDeDoisEstados()
{
    doacao(AguardandoSorologia);
    frmSorResultado w;
    w.show();
    w.CarregaDoacao(D);
    QCheckBox *caixa = w.chkCampo[0];
    QCOMPARE(caixa->text(), QStringLiteral("Bolsa de uso específico"));
    QVERIFY(!caixa->isTristate());
    QCOMPARE(caixa->checkState(), Qt::Unchecked);
    w.Salvar();
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
    QCOMPARE(fase(), AguardandoConferencia);
    QVERIFY(valor(QStringLiteral("SELECT USO_ESPECIFICO FROM DOACAO WHERE CODIGO=10")).isNull());
    QCOMPARE(caixa->checkState(), Qt::Unchecked);

    QStyleOptionButton opcao;
    opcao.initFrom(caixa);
    opcao.text = caixa->text();
    const QPoint marca = caixa->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opcao, caixa).center();
    QTest::mouseClick(caixa, Qt::LeftButton, {}, marca);
    QCOMPARE(caixa->checkState(), Qt::Checked);
    w.Salvar();
    QCOMPARE(valor(QStringLiteral("SELECT USO_ESPECIFICO FROM DOACAO WHERE CODIGO=10")).toInt(), 1);
    QTest::mouseClick(caixa, Qt::LeftButton, {}, marca);
    QCOMPARE(caixa->checkState(), Qt::Unchecked);
    w.Salvar();
    QCOMPARE(valor(QStringLiteral("SELECT USO_ESPECIFICO FROM DOACAO WHERE CODIGO=10")).toInt(), 0);
    QVERIFY2(mCaixas.isEmpty(), qPrintable(textos().join(QLatin1Char('|'))));
}

void tst_frmSorResultado::registroComPonto()
{
    frmSorResultado w;
    const QString falta = TestEnv::registroSemPonto(&w, w.txtCodigoNr, w.txtCodigoAno);
    QVERIFY2(falta.isEmpty(), qPrintable(falta));
}

QTEST_MAIN(tst_frmSorResultado)
#include "tst_frmSorResultado.moc"
