/*
 * Drives one blood donation through the application's own windows and, after each step, compares
 * what they left in the database, in the stock view and at a local server with exact expected
 * values. A single test function holds the road as a chain of blocks: the donation code, the label
 * and the three component codes found early on are the input of the later blocks. The helper
 * methods read state back through fresh queries or fresh windows, so a check doesn't rest on what
 * the window under test still holds. Message boxes are answered from a prepared list and their
 * texts collected, and globals name the employee at work, so both must be set before the window
 * action that uses them.
 */
#include "donation/Triagem.h"
#include "donation/frmDoacao.h"
#include "donation/frmTriagem.h"
#include "production/frmColeta.h"
#include "production/frmProcessamento.h"
#include "release/EtiquetaBolsa.h"
#include "release/Sorologia.h"
#include "release/clsBolsa.h"
#include "release/frmBolConferencia.h"
#include "release/frmEstoque.h"
#include "release/frmSorResultado.h"
#include "movements/frmBolInutilizacao.h"
#include "movements/frmEmpBolCedida.h"
#include "session/Conexao.h"
#include "transfusion/EnvioSHTTransfusao.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/frmBolDevTransfusao.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/ContagemEstoque.h"
#include "tests/support/EstradaJanelas.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using TestEnv::FakeShtServer;
using TestEnv::ShtAmbiente;

namespace {

// Only registers and people: everything on the road is made by the windows.
const QStringList cadastros = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT, SITUACAO) VALUES (3, 'CURITIBA', 16, 4106902, 'Ativo')",
    "INSERT INTO PROFISSAO (CODIGO, NOME) VALUES (1, 'PROFESSOR')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, NUMERO) VALUES (5, 'ANA', 'Ativo', 5)",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, NUMERO) VALUES (6, 'BIA', 'Ativo', 6)",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO, NUMERO) VALUES (7, 'CIDA', 'Ativo', 7)",
    "INSERT INTO GRUPO_QUESTIONARIO (CODIGO, ORDEM, TITULO, SITUACAO) VALUES (1, 1, 'Saude geral', 'Ativo')",
    "INSERT INTO QUESTIONARIO (CODIGO, GRUPO_QUESTIONARIO, ORDEM, QUESTAO, RESPOSTA_REJEICAO, CAUSA_REJEICAO, "
    "SITUACAO) VALUES (1, 1, 1, 'Esteve gripado?', 'Sim', 8, 'Ativo')",
    "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, VENCIMENTO, "
    "ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Tripla', 'FAB1', 'FABRICA', 'L1', '2020-01-01', "
    "'2090-01-01', 'CPDA-1', 63)",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT='01' WHERE CODIGO=21",
    // The compatibility is the one a new site starts with: red cells of an
    // A+ donor go to an A+ recipient, not to an O+ one.
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW=CODIGO WHERE CODIGO IN (2, 3, 6)",
    "INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO, SEXO, NASCIMENTO) VALUES (71, 'RECEPTOR A', 21, 'Feminino', '1980-01-01')",
    "INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO, SEXO, NASCIMENTO) VALUES (72, 'RECEPTOR O', 11, 'Feminino', '1980-01-01')",
    "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'VENCIDA', '07')",
    "INSERT INTO CONVENIO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'SUS', '1')",
    // The blood bank the platelets are ceded to.
    "INSERT INTO BANCO_SANGUE (CODIGO, NOME) VALUES (43, 'HEMOCENTRO VIZINHO')",
    "UPDATE AGENCIA SET CODIGO_SHT='0001' WHERE CODIGO=1",
    "UPDATE CONFIGURACAO SET RAZAO_SOCIAL='HEMOCENTRO ZELBO LTDA.', ENDERECO='RUA XV, 100', CIDADE=3, "
    "NR_IMUNOLAB='12345', NR_ETIQ_COLETA=4 WHERE SISTEMA=1",
};

/** The bag prompt of the return window, answered as the user types. */
class PesquisaDigitada : public PesquisaBolsaDialogo
{
public:
    explicit PesquisaDigitada(const QString &numero)
        : mNumero(numero)
    {
    }
    // Answers at once with the stored number and returns true, as a user who typed it and
    // accepted. A second prompt would get the same number again.
    bool pedirNumero(const QString &, QString *texto) override
    {
        *texto = mNumero;
        return true;
    }
    // Takes column 0 of the first record as the chosen component. The cursor is moved first
    // because the record set may arrive standing on another record.
    int escolherComponente(const RecordsetPtr &componentes) override
    {
        componentes->MoveFirst();
        return componentes->value(0).toInt();
    }

private:
    QString mNumero;
};

/** The stock view's counts with these components of the road's A+ donation
 *  in stock: 1 in each one's table cell, their sum in the visual view. */
QMap<QString, int> emEstoque(const QList<int> &componentes)
{
    // Builds the map that estoque() has to equal. For example {3, 6} gives "3/A pos" = 1, "6/A
    // pos" = 1 and "visual/21" = 2.
    QMap<QString, int> contagem;
    for (int c : componentes)
        contagem.insert(QString::number(c) + QStringLiteral("/A pos"), 1);
    // With no components the map stays empty and gets no zero entry, because estoque() leaves zero
    // counts out and the two maps are compared whole.
    if (!componentes.isEmpty())
        contagem.insert(QStringLiteral("visual/21"), int(componentes.size()));
    return contagem;
}

} // namespace

/** One donor's road through the windows on one workstation, over embedded
 *  databases and the local state-system server: reception, screening,
 *  collection with a drawn label, processing of a triple bag, serology typed,
 *  conferred and sent by three employees, both release checks of the three
 *  components, the red cells' bag label printed (its barcode read back), the
 *  red cells transfused (an incompatible recipient refused first) and
 *  returned to stock, the plasma discarded, the platelets ceded. After each
 *  step the donation's phase and history, the bags' status, the stock view's
 *  counts and the state-system sends are read back. */
class tst_Estrada : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // One slot for the whole road: a failed check returns from it, so no later step runs on a
    // donation that stopped halfway.
    void estrada();

private:
    void direitos();
    void responde(QList<QMessageBox::StandardButton> respostas);
    QString fase() { return valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toString(); }
    /** The donation's history codes, in the order written. */
    QString historico()
    {
        // The inner query sorts before LIST joins the codes. Entries written at the same DATA are
        // told apart by the record key, without which their order could change from run to run.
        return valor(QStringLiteral("SELECT LIST(HISTORICO, ',') FROM (SELECT HISTORICO FROM HISTORICO_DOACAO "
                                    "WHERE DOACAO=? ORDER BY DATA, RDB$DB_KEY)"),
                     {mDoacao})
            .toString();
    }
    int envios(const QByteArray &caminho);
    /** The destination sends received, in order: "destination/component" each. */
    QStringList destinos();
    /** What the stock view shows, read from its two views: "component/type"
     *  for each table cell that is not 0, "visual/type" for each type's count. */
    QMap<QString, int> estoque();
    /** The barcodes read from the first page of a PDF file, sorted. */
    /** The component's status as clsBolsa reads it now (255: not found). */
    quint8 situacao(int componente)
    {
        // A new object for each call, so the status comes from the database and not from an object
        // filled before a window saved.
        clsBolsa b(&mAmb.db());
        return b.MatchConsulta(QString::number(componente)) ? b.Situacao() : quint8(255);
    }
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mAmb.valor(sql, params); }

    ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    // Filled through the pointer given out in responde(). This list and the answers below must
    // therefore live as long as that message handling is in place.
    QStringList mCaixas;
    QList<QMessageBox::StandardButton> mRespostas;
    // Set by the reception step. fase() and historico() bind it in their queries, so they tell
    // nothing useful before then.
    int mDoacao = -1;
};

// Prepares one environment for the whole road. The order matters: the working folder must exist
// before databases are copied into it, and the registers must be in before a window looks them up.
void tst_Estrada::initTestCase()
{
    QString erro;
    QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    for (const char *base : {"ZelboFoto.fdb", "ZelboTeste.fdb", "Kq.fdb", "KqCep.fdb"})
        TestEnv::copyDatabase(QString::fromLatin1(base), mAmb.pasta());
    // Stops at the first statement that fails and shows it with the database's error, since later
    // rows refer to earlier ones, as the recipients and the questionnaire do.
    for (const QString &sql : cadastros)
        QVERIFY2(mAmb.exec(sql, {}, &erro), qPrintable(sql + QStringLiteral(": ") + erro));
    // Set before any window is built, because the default reaches only the QLocale objects
    // default-constructed after this call.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    gUnidade = 1;
    gUsuario = 2;
    // Employee 5 is at work from here on. The steps that need a second or third person change this
    // global and put 5 back afterwards.
    gFuncionario = 5;
    direitos();
    QVERIFY2(EstradaJanelas::responsavel(&erro), qPrintable(erro));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mAmb.respostasDaEstrada();
    // The three windows get an empty modal function, so showing one of them returns at once
    // instead of waiting in exec() for a user who isn't there.
    frmDoacao::exibeModal = [](QDialog &) {};
    frmTriagem::exibeModal = [](QDialog &) {};
    frmColeta::exibeModal = [](QDialog &) {};
    EnvioSHTTransfusao::setEscalaPausas(0);
    responde({});
}

// Puts back the state shared by the whole process: the modal functions run exec() again, and the
// message hook goes before the members it may point into are destroyed.
void tst_Estrada::cleanupTestCase()
{
    frmDoacao::exibeModal = [](QDialog &d) { d.exec(); };
    frmTriagem::exibeModal = [](QDialog &d) { d.exec(); };
    frmColeta::exibeModal = [](QDialog &d) { d.exec(); };
    Mensagens::setHook({});
    mFrame.reset();
    gPermissao.reset();
}

// Adds the rights for the return and the cession to those of the shared road. The shared call
// comes first: gPermissao is dereferenced right after it, and nothing else in this class creates
// it.
void tst_Estrada::direitos()
{
    EstradaJanelas::direitos();
    gPermissao->Add(QStringLiteral("Devolução"), true, true, true, true, true, QStringLiteral("mnuDadLibDevTransfusao"));
    gPermissao->Add(QStringLiteral("Bolsas Cedidas"), true, true, true, true, true, frmEmpBolCedida::Chave);
}

// Starts a new stretch of observation: earlier texts are dropped and the given answers replace
// those left over. It must be called before the action that asks, and again after an expected
// message, or the next check for an empty mCaixas would fail on the old text.
void tst_Estrada::responde(QList<QMessageBox::StandardButton> respostas)
{
    mCaixas.clear();
    mRespostas = respostas;
    EstradaJanelas::respondeCaixas(&mCaixas, &mRespostas);
}

// Counts the requests to one path over the server's whole list. The list isn't cleared here, so a
// result of 1 late in the road means once since the start.
int tst_Estrada::envios(const QByteArray &caminho)
{
    int n = 0;
    for (const FakeShtServer::Request &r : mAmb.servidor().requests())
        n += r.path() == ShtAmbiente::api(caminho);
    return n;
}

QStringList tst_Estrada::destinos()
{
    QStringList vistos;
    for (const FakeShtServer::Request &r : mAmb.servidor().requests()) {
        // The server's list also holds the donation and production sends, which have no place in
        // the destination order.
        if (r.path() != ShtAmbiente::api("/destino/v2/dados"))
            continue;
        // A body that isn't valid JSON gives an empty object and thus the entry "/". A broken send
        // is therefore still listed and makes the comparison fail.
        const QJsonObject d = QJsonDocument::fromJson(r.body).object();
        QStringList componentes;
        for (const QJsonValue &b : d.value(QStringLiteral("bolsas")).toArray())
            componentes << b.toObject().value(QStringLiteral("codComponente")).toString();
        // Destination "1" with one bag of component "2" becomes "1/2"; a second bag of component
        // "3" in the same send would make it "1/2+3". Both values must be JSON strings, as
        // toString() gives an empty text for a number.
        vistos << d.value(QStringLiteral("destino")).toString() + QLatin1Char('/') + componentes.join(QLatin1Char('+'));
    }
    return vistos;
}

QMap<QString, int> tst_Estrada::estoque()
{
    QMap<QString, int> vistos;
    // Each of the two views gets its own window, with TipoVisual set before AtualizaEstoque()
    // reads the counts.
    frmEstoque tabela(nullptr, &mAmb.db());
    tabela.TipoVisual = false;
    tabela.AtualizaEstoque();
    const QTableWidget *g = tabela.dbgEstoque;
    // Column 0 holds the component code and the counts begin at column 2, so column 1 is skipped.
    // Text that isn't a number converts to 0 and is left out like a real zero.
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 2; c < g->columnCount(); ++c)
            if (const int n = g->item(r, c)->text().toInt())
                vistos.insert(g->item(r, 0)->text() + QLatin1Char('/') + g->horizontalHeaderItem(c)->text(), n);
    frmEstoque visual(nullptr, &mAmb.db());
    visual.TipoVisual = true;
    visual.AtualizaEstoque();
    // The count is read from a dynamic property of each type's picture. A property that was not
    // set converts to 0 and adds no entry.
    for (int tipo : frmEstoque::tipos)
        if (const int n = visual.picEstoque.value(tipo)->property("estoque").toInt())
            vistos.insert(QStringLiteral("visual/%1").arg(tipo), n);
    // What the view read must also be what the direct statements count now.
    const QString diferenca = ContagemEstoque::diferenca(mAmb.db());
    // A difference becomes a key of its own with the value -1. No map built by emEstoque() has
    // such an entry, so each stock comparison on the road also checks the view against the direct
    // statements.
    if (!diferenca.isEmpty())
        vistos.insert(diferenca, -1);
    return vistos;
}

void tst_Estrada::estrada()
{
    // Reception: a new donor and the donation.
    {
        frmDoacao w;
        EstradaJanelas::preencheDoador(w, QStringLiteral("CARLOS ESTRADA"), QStringLiteral("12345"));
        w.Salvar();
        // A step without expected questions must leave no message box; if one came up, its text
        // becomes the failure message.
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        // The code has to be taken before the checks below, because the query helpers bind
        // mDoacao.
        mDoacao = w.Codigo();
        QVERIFY(mDoacao > 0);
        QCOMPARE(fase(), QStringLiteral("Aguardando Entrevista"));
        // The expected history is always the full list, so an extra, lost or reordered entry fails
        // at the step that caused it.
        QCOMPARE(historico(), QStringLiteral("16"));
        QCOMPARE(estoque(), emEstoque({}));
    }

    // Screening: accepted at the interview.
    {
        frmTriagem w;
        w.CarregaDados(mDoacao);
        QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("CARLOS ESTRADA"));
        // The bag type chosen here is what the processing window must show later as
        // DivisaoBolsa().
        EstradaJanelas::preencheTriagem(w, QStringLiteral("Tripla"));
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), QStringLiteral("Aguardando Hematócrito"));
        QCOMPARE(historico(), QStringLiteral("16,3"));
        QCOMPARE(estoque(), emEstoque({}));
        QCOMPARE(valor(QStringLiteral("SELECT CONCLUSAO_TRIAGEM FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toString(),
                 QStringLiteral("Sim"));
    }

    // Collection: hematocrit, bag, and a label drawn by the window.
    QString etiqueta;
    {
        // One window is saved twice. The first save, with only the haematocrit, opens the bag
        // part; the second stores the bag and the label. Each save adds its own 8 to the history.
        frmColeta w;
        w.CarregaDados(mDoacao);
        w.txtHematocrito->setText(QStringLiteral("44"));
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), QStringLiteral("Aguardando Coleta"));
        QCOMPARE(historico(), QStringLiteral("16,3,8"));
        QCOMPARE(estoque(), emEstoque({}));
        // The bag fields must have opened through the save alone, since the donation isn't loaded
        // again before they are filled.
        QVERIFY(w.fraBolsaColeta->isEnabled());
        EstradaJanelas::preencheColeta(w);
        // Year and sequence typed as one number: in 2030 the text is "2030000001". The click then
        // replaces it with the finished label, which is why the label is read from the field
        // afterwards.
        w.txtCampo[1]->setText(QString::number(QDate::currentDate().year()) + QStringLiteral("000001"));
        w.cmdGerarEtiqueta->click();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        etiqueta = w.txtCampo[1]->text();
        // The same number by arithmetic: 2030 * 1000000 + 1 = 2030000001. It is computed in 64
        // bits because a 32-bit int ends at 2147483647, which the product would pass from the year
        // 2148 on.
        QCOMPARE(etiqueta, DigitoEtiqueta(qint64(QDate::currentDate().year()) * 1000000 + 1));
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), QStringLiteral("Aguardando Processamento"));
        QCOMPARE(historico(), QStringLiteral("16,3,8,8"));
        QCOMPARE(estoque(), emEstoque({}));
        QCOMPARE(valor(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"), {mDoacao}).toString(),
                 etiqueta);
        // Collection alone creates no stock rows; the components come from the processing step,
        // which relies on starting from none.
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=?"), {mDoacao}).toInt(), 0);
    }

    // Processing: the whole blood weighed into stock, then closed.
    int bolsa = 0;
    // The three codes are declared outside the block because the release, transfusion, return,
    // discard and cession steps all work on them.
    int plasma = 0;
    int plaquetas = 0;
    {
        frmProcessamento w(nullptr, &mAmb.db());
        QVERIFY(w.CarregaDados(mDoacao));
        QCOMPARE(w.txtSegmentoBolsa->text(), QStringLiteral("S1"));
        QCOMPARE(w.DivisaoBolsa(), QStringLiteral("Tripla"));
        w.txtHoraInicio->setText(QStringLiteral("08:00"));
        w.txtHoraTermino->setText(QStringLiteral("08:20"));
        w.txtHomogeneizador->setText(QStringLiteral("3"));
        w.dcbFunResColeta[0]->setBoundText(5);
        w.dcbFunResColeta[1]->setBoundText(6);
        // The first of three saves with this window: it stores times and employees and moves the
        // phase on. The whole blood and its split follow in saves of their own.
        QVERIFY2(w.Grava(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), QStringLiteral("Processamento"));
        w.txtCampo[0]->setText(QStringLiteral("450"));
        // setText() alone emits neither returnPressed nor editingFinished. The key press makes the
        // window react as it does to a typed weight.
        QTest::keyClick(w.txtCampo[0], Qt::Key_Return);
        QVERIFY2(w.Grava(), qPrintable(mCaixas.join('|')));
        QCOMPARE(estoque(), emEstoque({}));
        // The triple bag split into red cells, fresh frozen plasma and platelets.
        w.txtCampo[1]->setText(QStringLiteral("300"));
        w.dcbPlasmaTipo->setBoundText(QStringLiteral("PFC"));
        w.txtCampo[2]->setText(QStringLiteral("250"));
        w.txtCampo[3]->setText(QStringLiteral("200"));
        w.txtCampo[4]->setText(QStringLiteral("60"));
        QTest::keyClick(w.txtCampo[4], Qt::Key_Return);
        // The Return in the last volume field has to bring the unit count up to 3, one for each
        // component, before the save.
        QCOMPARE(w.lblSangueTotalUDS->text(), QStringLiteral("3"));
        QVERIFY2(w.Grava(), qPrintable(mCaixas.join('|')));
        QCOMPARE(valor(QStringLiteral("SELECT LIST(COMPONENTE_SANGUINEO) FROM (SELECT COMPONENTE_SANGUINEO FROM "
                                      "BOLSA_ESTOQUE WHERE DOACAO=? ORDER BY COMPONENTE_SANGUINEO)"),
                       {mDoacao})
                     .toString(),
                 QStringLiteral("2,3,6"));
        // Finds the bag of one component type of this donation. A result that is null or invalid
        // converts to 0, which the check on the three codes refuses.
        const auto componente = [this](int tipo) {
            return valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND COMPONENTE_SANGUINEO=?"),
                         {mDoacao, tipo})
                .toInt();
        };
        bolsa = componente(2);
        plasma = componente(3);
        plaquetas = componente(6);
        QVERIFY(bolsa > 0 && plasma > 0 && plaquetas > 0);
        QCOMPARE(estoque(), emEstoque({}));
        // Closing asks a question, so the answer is put in place before the click. The question's
        // text is cleared at the end of the block.
        responde({QMessageBox::Yes});
        w.cmdConferir->click();
        QCOMPARE(fase(), QStringLiteral("Aguardando Sorologia"));
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14"));
        responde({});
    }
    // Red cells, plasma, platelets: the order must stay that of the type list 2, 3, 6 in the
    // second release check, which pairs the two by index.
    const QList<int> componentes = {bolsa, plasma, plaquetas};
    for (int c : componentes)
        QCOMPARE(situacao(c), quint8(AGUARDANDO_SOROLOGIA));
    {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(bolsa)));
        QCOMPARE(b.EtiquetaBolsa(), etiqueta);
    }
    QCOMPARE(estoque(), emEstoque({}));
    // Nothing closed yet: no donation or production send so far.
    QCOMPARE(envios("/doacao/v2/dados"), 0);
    QCOMPARE(envios("/producao/v2/dados"), 0);

    // A bag whose donation has no serology yet is refused at its release
    // check, saying why, and nothing of the check is recorded.
    {
        // The frame tells the window which of the two checks is being made, so it is set before
        // Novo(). The action is switched off again at the end, leaving the real first check to set
        // up its own state.
        mFrame->primeira = true;
        mFrame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(true);
        frmBolConferencia w(nullptr, &mAmb.db());
        w.Novo();
        EstradaJanelas::preenchePrimeiraConferencia(w, etiqueta, bolsa);
        w.Salvar();
        QVERIFY2(mCaixas.join('|').contains(QStringLiteral("SOROLOGIA"), Qt::CaseInsensitive),
                 qPrintable(mCaixas.join('|')));
        // A refusal has to leave the database as it was: no first check on the bag, no new history
        // entry and the same status.
        QVERIFY(valor(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {bolsa}).isNull());
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14"));
        QCOMPARE(situacao(bolsa), quint8(AGUARDANDO_SOROLOGIA));
        mFrame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(false);
        responde({});
    }

    // Serology: typed by one employee, conferred by another, sent by a third.
    {
        frmSorResultado w;
        w.CarregaDoacao(mDoacao);
        QCOMPARE(w.labEtiquetaBolsa->text(), etiqueta);
        // Type 21 is also that of recipient 71 and the one in the key "visual/21", so the later
        // compatibility and stock checks depend on it.
        w.dcbGrupoSanguineo->setBoundText(21);
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), Sorologia::AguardandoConferencia);
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14,7"));
        QCOMPARE(estoque(), emEstoque({}));
    }
    {
        // Changed before the window is built and loaded, so that the confer button is judged for
        // an employee other than the one who typed the result.
        gFuncionario = 6;
        frmSorResultado w;
        w.CarregaDoacao(mDoacao);
        QVERIFY(w.cmdConferir->isEnabled());
        w.cmdConferir->click();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), Sorologia::AguardandoEnvio);
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14,7,9"));
        QCOMPARE(estoque(), emEstoque({}));
    }
    {
        gFuncionario = 7;
        frmSorResultado w;
        w.CarregaDoacao(mDoacao);
        QVERIFY(w.cmdReConferir->isEnabled());
        // The send asks for confirmation. The new answer list also empties mCaixas, so the size of
        // 1 below counts this question alone.
        responde({QMessageBox::Yes});
        w.cmdReConferir->click();
        QCOMPARE(mCaixas.size(), 1); // the question
        QCOMPARE(fase(), Sorologia::Encerrada);
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14,7,9,18"));
        QCOMPARE(valor(QStringLiteral("SELECT TIPO_SANGUINEO FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toInt(), 21);
        gFuncionario = 5;
        responde({});
    }
    // The donation and production sends arrived, each once.
    QCOMPARE(envios("/doacao/v2/dados"), 1);
    QCOMPARE(envios("/producao/v2/dados"), 1);
    // The send must also leave its mark: the donation has to hold a production and a donation code
    // afterwards.
    QCOMPARE(valor(QStringLiteral("SELECT WS_CODPRODUCAO FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toString(),
             QStringLiteral("P7"));
    QCOMPARE(valor(QStringLiteral("SELECT WS_CODDOACAO FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toString(),
             QStringLiteral("99"));
    // Closed and signed off, but not in stock before both release checks.
    for (int c : componentes)
        QCOMPARE(situacao(c), quint8(AGUARDANDO_LIBERACAO));
    QCOMPARE(estoque(), emEstoque({}));

    // Release: the first checks of the three components by one employee, the
    // second checks by another; each counts in stock once both are made.
    QString historia = QStringLiteral("16,3,8,8,1,4,4,14,7,9,18");
    {
        mFrame->primeira = true;
        mFrame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(true);
        // One window serves all six checks, with Novo() starting each of them. The employee and
        // the frame's mode change halfway while it stays open.
        frmBolConferencia w(nullptr, &mAmb.db());
        for (int c : componentes) {
            w.Novo();
            QVERIFY(w.fraPrimeira->isEnabled());
            w.txtInput[0]->setText(etiqueta);
            w.txtInput[1]->setText(QString::number(c));
            // Manufacturer and lot repeat the seeded BOLSA row, and the segment is the one the
            // processing window showed. The first check compares the bag in hand with these
            // records.
            w.txtInput[9]->setText(QStringLiteral("FAB1"));
            w.txtInput[3]->setText(QStringLiteral("L1"));
            w.txtInput[4]->setText(QStringLiteral("S1"));
            w.Salvar();
            QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
            // The expected history grows along with the loop: 11 codes before the release, 14
            // after the three first checks and 17 after the three second ones.
            historia += QStringLiteral(",19");
            QCOMPARE(historico(), historia);
            QCOMPARE(situacao(c), quint8(AGUARDANDO_LIBERACAO));
            QCOMPARE(estoque(), emEstoque({}));
        }

        gFuncionario = 6;
        // With primeira off, the next Novo() has to enable the second check's fields instead of
        // the first's.
        mFrame->primeira = false;
        mFrame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(false);
        const QList<int> tipos = {2, 3, 6};
        QList<int> liberados;
        for (int i = 0; i < componentes.size(); ++i) {
            w.Novo();
            QVERIFY(w.fraSegunda->isEnabled());
            w.sstConferencia->setCurrentIndex(1);
            w.txtInput[6]->setText(etiqueta);
            w.txtInput[2]->setText(QString::number(componentes[i]));
            w.Salvar();
            QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
            historia += QStringLiteral(",20");
            QCOMPARE(historico(), historia);
            QCOMPARE(situacao(componentes[i]), quint8(LIBERADA));
            // Stock grows by one bag a round. After the second round the list is {2, 3}, which
            // expects a 1 in two table cells and a visual count of 2.
            liberados << tipos[i];
            QCOMPARE(estoque(), emEstoque(liberados));
        }
        // Employee 5 again: the return step looks for this number as the one who took the bag
        // back.
        gFuncionario = 5;
    }
    QCOMPARE(fase(), Sorologia::Encerrada);

    // The released red cells' bag label, printed to the frame's PDF printer:
    // its barcodes read back as the label and the component code.
    {
        // A file name not used before, so that the existence check can't be met by an earlier
        // print.
        mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiqueta-bolsa.pdf");
        // The count is remembered rather than taken as 0; printing must leave it unchanged, that
        // is, open no dialog.
        const int dialogos = mFrame->dialogos;
        ImprimeEtiquetaBolsa(true, bolsa, mDoacao, false, false, nullptr, &mAmb.db());
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(mFrame->dialogos, dialogos);
        QVERIFY(QFile::exists(mFrame->pdf));
        QStringList lidas = TestEnv::codigosDeBarras(mFrame->pdf);
        lidas.sort();
        QVERIFY2(lidas.contains(etiqueta), qPrintable(lidas.join('|')));
        // The component code is padded with zeros to six digits, so 42 is expected as "000042".
        // Both lists are sorted because the order in which the barcodes are read doesn't matter.
        QStringList esperadas{etiqueta, QStringLiteral("%1").arg(bolsa, 6, 10, QLatin1Char('0'))};
        esperadas.sort();
        QCOMPARE(lidas, esperadas);
        QCOMPARE(situacao(bolsa), quint8(LIBERADA));
        QCOMPARE(estoque(), emEstoque({2, 3, 6}));
        QCOMPARE(historico(), historia);
    }
    QCOMPARE(destinos(), QStringList());

    // Transfusion: an O+ recipient is refused, then an A+ one receives it and
    // the document is sent to the state system.
    std::unique_ptr<frmTraBolsa> documento;
    // Fills in a transfusion document for one recipient and tells whether the bag was accepted and
    // the document saved; a refused bag ends it before salva(). The window is kept in documento
    // because the send is started from it later, and a second call replaces the first window.
    auto transfunde = [&](int receptor) {
        documento = std::make_unique<frmTraBolsa>();
        frmTraBolsa *w = documento.get();
        w->show();
        EstradaJanelas::preencheReceptor(*w, receptor);
        w->dcbConvenio->setBoundText(1);
        return EstradaJanelas::entraBolsa(*w, bolsa) && w->salva();
    };
    QVERIFY(!transfunde(72));
    QVERIFY2(mCaixas.join('|').contains(QStringLiteral("não é compatível")), qPrintable(mCaixas.join('|')));
    // The refused attempt must leave no movement row, or the bag would count as moved before its
    // real transfusion.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=?"), {bolsa})
                 .toInt(),
             0);
    QCOMPARE(situacao(bolsa), quint8(LIBERADA));
    QCOMPARE(estoque(), emEstoque({2, 3, 6}));
    // Also drops the refusal's text, so that a failure of the second attempt shows only its own
    // messages.
    responde({QMessageBox::Yes});
    QVERIFY2(transfunde(71), qPrintable(mCaixas.join('|')));
    QCOMPARE(valor(QStringLiteral("SELECT BM.RECEPTOR FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMB JOIN BOLSA_MOVIMENTO BM "
                                  "ON BM.CODIGO=BMB.BOLSA_MOVIMENTO WHERE BMB.BOLSA_ESTOQUE=?"),
                   {bolsa})
                 .toInt(),
             71);
    QCOMPARE(situacao(bolsa), quint8(TRANSFUNDIDA));
    QCOMPARE(estoque(), emEstoque({3, 6}));
    {
        QVERIFY(documento->cmdEnviar->isEnabled());
        // The sender is a child of the document window and goes with it, so documento must stay
        // alive until the wait below is over.
        auto *envio = documento->findChild<EnvioSHTTransfusao *>();
        QVERIFY(envio);
        responde({});
        documento->cmdEnviar->click();
        // The send goes on after click() returns. Messages, the button and the server's list are
        // meaningful only once it is no longer under way.
        QVERIFY(TestEnv::ate([envio] { return !envio->emAndamento(); }));
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QVERIFY(!documento->cmdEnviar->isEnabled());
        documento.reset();
    }
    QCOMPARE(destinos(), QStringList{QStringLiteral("1/2")});
    QCOMPARE(fase(), Sorologia::Encerrada);
    QCOMPARE(historico(), historia);

    // Return: the red cells come back from the ward fit for use, to stock.
    {
        PesquisaDigitada digitada(QString::number(bolsa));
        // The prompt is exchanged only around Novo(), which asks for the bag. No check stands
        // between the two calls, so an early return can't leave a pointer to the local object
        // installed.
        PesquisaBolsaDialogo *anterior = PesquisaBolsaDialogo::instalar(&digitada);
        frmBolDevTransfusao w;
        w.Novo();
        PesquisaBolsaDialogo::instalar(anterior);
        QVERIFY2(w.linha() > 0, qPrintable(mCaixas.join('|')));
        QCOMPARE(w.txtCampo[3]->text(), etiqueta);
        // The first option is the one stored as TIPO_DEVOLUCAO=0, which the query after this block
        // looks for.
        QVERIFY(w.optTipo[0]->isChecked());
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QVERIFY(!w.pendente());
    }
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=? AND "
                                  "DATA_DEVOLUCAO=? AND TIPO_DEVOLUCAO=0 AND FUNCIONARIO_DEVOLUCAO=5"),
                   {bolsa, QDate::currentDate()})
                 .toInt(),
             1);
    QCOMPARE(situacao(bolsa), quint8(LIBERADA));
    // The stock view counts only components that never moved: the returned
    // red cells may be transfused again but stay out of its counts.
    QCOMPARE(estoque(), emEstoque({3, 6}));
    // The return itself sends no destination, so the list still ends with the transfusion.
    QCOMPARE(destinos(), QStringList{QStringLiteral("1/2")});
    QCOMPARE(fase(), Sorologia::Encerrada);
    QCOMPARE(historico(), historia);

    // Discard: the plasma of the same donation leaves stock once.
    {
        frmBolInutilizacao w;
        w.AtualizaDados(-1, plasma, -1);
        QCOMPARE(w.txtEtiqueta->text(), etiqueta);
        w.dcbMotivo->setBoundText(1);
        // Two questions come up before the discard is stored, hence two answers.
        responde({QMessageBox::Yes, QMessageBox::Yes});
        w.Salvar();
        QVERIFY2(w.movimento() > 0, qPrintable(mCaixas.join('|')));
        responde({});
    }
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMB JOIN BOLSA_MOVIMENTO BM ON "
                                  "BM.CODIGO=BMB.BOLSA_MOVIMENTO WHERE BMB.BOLSA_ESTOQUE=? AND BM.DESTINO=3"),
                   {plasma})
                 .toInt(),
             1);
    QCOMPARE(situacao(plasma), quint8(DESTINADA));
    QCOMPARE(estoque(), emEstoque({6}));
    // The send numbers destinations differently from the table: the discard is DESTINO=3 in
    // BOLSA_MOVIMENTO but "2" in the send, followed by component 3. The cession below is DESTINO=5
    // and goes out as "3".
    QCOMPARE(destinos(), (QStringList{QStringLiteral("1/2"), QStringLiteral("2/3")}));
    QCOMPARE(fase(), Sorologia::Encerrada);
    QCOMPARE(historico(), historia);

    // Cession: the platelets go to another blood bank; printing the document
    // sends them to the state system.
    {
        frmEmpBolCedida w;
        w.show();
        w.Novo();
        QAbstractItemModel *m = w.dltDestino->model();
        // The destination is found by its shown text, so its place in the list may change. The
        // enabled blood bank field then confirms that the choice took effect.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == QStringLiteral("CEDIDO A BANCO DE SANGUE"))
                w.dltDestino->setCurrentIndex(m->index(r, 0));
        QVERIFY(w.dcbBancoSangue->isEnabled());
        w.dcbBancoSangue->setBoundText(43);
        axgrid *g = w.axgBolsa;
        // Events still queued from showing and filling the window run before the cell editor
        // opens; the second call lets the effects of Return finish before the document is saved.
        QCoreApplication::processEvents();
        g->EditCell(g->rows(), 1);
        // The cast isn't checked at run time: if the grid's editor stops being a QLineEdit, this
        // line has to change with it.
        auto *editor = static_cast<QLineEdit *>(g->txtEdit());
        editor->setText(QString::number(plaquetas));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY2(w.salva(), qPrintable(mCaixas.join('|')));
        QVERIFY(w.Codigo() > 0);
        QCOMPARE(situacao(plaquetas), quint8(CEDENCIA_NAO_CONFIRMADA));
        QCOMPARE(estoque(), emEstoque({}));
        // Saving the cession changes status and stock but sends nothing; the third destination
        // must appear only after the print.
        QCOMPARE(destinos(), (QStringList{QStringLiteral("1/2"), QStringLiteral("2/3")}));

        mFrame->pdf = mAmb.pasta() + QStringLiteral("/cedencia.pdf");
        responde({QMessageBox::Yes});
        w.Imprimir(true);
        QCOMPARE(mCaixas.size(), 1); // the question
        QString folha;
        // Runs the external pdftotext tool, which the machine must have. The last "-" sends the
        // text to standard output, where it is captured for the search.
        TestEnv::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), mFrame->pdf, QStringLiteral("-")}, &folha);
        for (const QString &parte : {etiqueta, QStringLiteral("43 - HEMOCENTRO VIZINHO")})
            QVERIFY2(folha.contains(parte), qPrintable(parte + QLatin1Char('\n') + folha));
        responde({});
    }
    // DATA_BMTS must be filled as well, so a row that was saved but not marked by the print's send
    // doesn't count.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMB JOIN BOLSA_MOVIMENTO BM ON "
                                  "BM.CODIGO=BMB.BOLSA_MOVIMENTO WHERE BMB.BOLSA_ESTOQUE=? AND BM.DESTINO=5 AND "
                                  "BM.BANCO_SANGUE=43 AND NOT BMB.DATA_BMTS IS NULL"),
                   {plaquetas})
                 .toInt(),
             1);
    // The send leaves the platelets' status as the save set it, and the other two components keep
    // theirs.
    QCOMPARE(situacao(plaquetas), quint8(CEDENCIA_NAO_CONFIRMADA));
    QCOMPARE(situacao(bolsa), quint8(LIBERADA));
    QCOMPARE(situacao(plasma), quint8(DESTINADA));
    QCOMPARE(estoque(), emEstoque({}));
    // Every destination once, in the road's order; the donation and
    // production sends still once.
    QCOMPARE(destinos(), (QStringList{QStringLiteral("1/2"), QStringLiteral("2/3"), QStringLiteral("3/6")}));
    QCOMPARE(envios("/doacao/v2/dados"), 1);
    QCOMPARE(envios("/producao/v2/dados"), 1);
    QCOMPARE(fase(), Sorologia::Encerrada);
    QCOMPARE(historico(), historia);
}

// Supplies main() with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_Estrada)
#include "tst_Estrada.moc"
