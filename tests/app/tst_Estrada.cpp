#include "donation/Triagem.h"
#include "donation/frmDoacao.h"
#include "donation/frmTriagem.h"
#include "production/frmColeta.h"
#include "production/frmProcessamento.h"
#include "release/Sorologia.h"
#include "release/clsBolsa.h"
#include "release/frmBolConferencia.h"
#include "release/frmSorResultado.h"
#include "movements/frmBolInutilizacao.h"
#include "session/Conexao.h"
#include "transfusion/GradeBolsas.h"
#include "transfusion/frmTraBolsa.h"

#include "controls/CodeBar128Nox.h"
#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/release/FakeFrame.h"
#include "tests/support/ShtAmbiente.h"
#include "tests/support/TestEnv.h"

#include <QLabel>
#include <QTabWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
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
    "ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Dupla', 'FAB1', 'FABRICA', 'L1', '2020-01-01', "
    "'2090-01-01', 'CPDA-1', 63)",
    "UPDATE TIPO_SANGUINEO SET CODIGO_SHT='01' WHERE CODIGO=21",
    // Red cells of an A+ donor may go to an A+ recipient only.
    "INSERT INTO COMPATIBILIDADE_CS (CODIGO, COMPONENTE_SANGUINEO, TIPO_SANGUINEO_RECEPTOR, TIPO_SANGUINEO_DOADOR) "
    "VALUES (1, 2, 21, 21)",
    "UPDATE COMPONENTE_SANGUINEO SET CODIGO_SHTW=CODIGO WHERE CODIGO IN (2, 3)",
    "UPDATE COMPONENTE_SANGUINEO SET DESCRICAO='PLASMA FRESCO CONGELADO - PFC' WHERE CODIGO=3",
    "INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO, SEXO, NASCIMENTO) VALUES (71, 'RECEPTOR A', 21, 'Feminino', '1980-01-01')",
    "INSERT INTO RECEPTOR (CODIGO, NOME, TIPO_SANGUINEO, SEXO, NASCIMENTO) VALUES (72, 'RECEPTOR O', 11, 'Feminino', '1980-01-01')",
    "INSERT INTO MOTIVO_INUTILIZACAO (CODIGO, DESCRICAO, CODIGO_SHT) VALUES (1, 'VENCIDA', '07')",
    "UPDATE AGENCIA SET CODIGO_SHT='0001' WHERE CODIGO=1",
    "UPDATE CONFIGURACAO SET RAZAO_SOCIAL='HEMOCENTRO ZELBO LTDA.', ENDERECO='RUA XV, 100', CIDADE=3, "
    "NR_IMUNOLAB='12345', NR_ETIQ_COLETA=4 WHERE SISTEMA=1",
};

} // namespace

/** One donor's road through the windows on one workstation, over embedded
 *  databases and the local state-system server: reception, screening,
 *  collection with a drawn label, processing of a double bag, serology typed,
 *  conferred and sent by three employees, both release checks, and the red
 *  cells transfused (an incompatible recipient refused first), the plasma
 *  discarded. After each
 *  step the donation's phase and history and the bag's status are read back. */
class tst_Estrada : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void estrada();

private:
    void direitos();
    void responde(QList<QMessageBox::StandardButton> respostas);
    QString fase() { return valor(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toString(); }
    /** The donation's history codes, in the order written. */
    QString historico()
    {
        return valor(QStringLiteral("SELECT LIST(HISTORICO, ',') FROM (SELECT HISTORICO FROM HISTORICO_DOACAO "
                                    "WHERE DOACAO=? ORDER BY DATA, RDB$DB_KEY)"),
                     {mDoacao})
            .toString();
    }
    int envios(const QByteArray &caminho);
    QVariant valor(const QString &sql, const QVariantList &params = {}) { return mAmb.valor(sql, params); }

    ShtAmbiente mAmb;
    std::unique_ptr<FakeFrame> mFrame;
    QStringList mCaixas;
    QList<QMessageBox::StandardButton> mRespostas;
    int mDoacao = -1;
};

void tst_Estrada::initTestCase()
{
    QString erro;
    QVERIFY2(mAmb.preparar(&erro), qPrintable(erro));
    for (const char *base : {"ZelboFoto.fdb", "ZelboTeste.fdb", "Kq.fdb", "KqCep.fdb"})
        TestEnv::copyDatabase(QString::fromLatin1(base), mAmb.pasta());
    for (const QString &sql : cadastros)
        QVERIFY2(mAmb.exec(sql, {}, &erro), qPrintable(sql + QStringLiteral(": ") + erro));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    gUnidade = 1;
    gUsuario = 2;
    gFuncionario = 5;
    direitos();
    // Employee 5 may be responsible for a transfusion: its user may add them.
    Conexao seguranca;
    seguranca.parSist().setPathConf(gConexao->parSist().PathConf());
    seguranca.parSist().setArqConf(gConexao->parSist().ArqConf());
    QVERIFY(seguranca.Abrir(QStringLiteral("Security")));
    QVERIFY(seguranca.Ativa()->Execute(QStringLiteral(
        "INSERT INTO USUARIO (CODIGO, LOGIN, NOME, FUNCIONARIO, SITUACAO) VALUES (50, 'resp', 'RESP', 5, 'Ativo')")));
    QVERIFY(seguranca.Ativa()->Execute(
        QStringLiteral("INSERT INTO PERMISSAO (MODULO, USUARIO, INCLUIR) VALUES (43, 50, 1)")));
    mFrame = std::make_unique<FakeFrame>();
    mFrame->pdf = mAmb.pasta() + QStringLiteral("/etiquetas.pdf");
    mAmb.tokenOk();
    mAmb.servidor().script(ShtAmbiente::api("/doacao/v2/dados"),
                           FakeShtServer::json("{\"codDoador\":\"D1\",\"codDoacao\":\"99\"}"));
    mAmb.servidor().script(ShtAmbiente::api("/destino/v2/dados"),
                           FakeShtServer::json("{\"codReceptor\":\"\",\"codDestino\":\"D1\"}"));
    mAmb.servidor().script(ShtAmbiente::api("/producao/v2/dados"), FakeShtServer::json("{\"codProducao\":[\"P7\"]}"));
    frmDoacao::exibeModal = [](QDialog &) {};
    frmTriagem::exibeModal = [](QDialog &) {};
    frmColeta::exibeModal = [](QDialog &) {};
    responde({});
}

void tst_Estrada::cleanupTestCase()
{
    frmDoacao::exibeModal = [](QDialog &d) { d.exec(); };
    frmTriagem::exibeModal = [](QDialog &d) { d.exec(); };
    frmColeta::exibeModal = [](QDialog &d) { d.exec(); };
    Mensagens::setHook({});
    mFrame.reset();
    gPermissao.reset();
}

void tst_Estrada::direitos()
{
    gPermissao = std::make_unique<Permissao>();
    gPermissao->Add(QStringLiteral("Doação"), true, true, true, true, true, frmDoacao::Chave);
    gPermissao->Add(QStringLiteral("Triagem"), true, false, true, true, true, Triagem::Chave);
    gPermissao->Add(QStringLiteral("Coleta"), true, true, true, true, true, frmColeta::Chave);
    gPermissao->Add(QStringLiteral("Processamento"), true, true, true, true, true, frmProcessamento::chave);
    gPermissao->Add(QStringLiteral("Sorologia"), true, true, true, true, true, frmSorResultado::Chave);
    gPermissao->Add(QStringLiteral("Transfusão"), true, true, true, true, true, frmTraBolsa::Chave);
    gPermissao->Add(QStringLiteral("Inutilização"), true, true, true, true, true, QStringLiteral("mnuDadLibInuBolsa"));
    gPermissao->Add(QStringLiteral("Liberação"), true, true, true, true, true, QStringLiteral("mnuDadLibConfBolsa"));
}

void tst_Estrada::responde(QList<QMessageBox::StandardButton> respostas)
{
    mCaixas.clear();
    mRespostas = respostas;
    Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &texto,
                              QMessageBox::StandardButtons botoes) {
        mCaixas << texto;
        if ((botoes & QMessageBox::Yes) && !mRespostas.isEmpty())
            return mRespostas.takeFirst();
        return QMessageBox::Ok;
    });
}

int tst_Estrada::envios(const QByteArray &caminho)
{
    int n = 0;
    for (const FakeShtServer::Request &r : mAmb.servidor().requests())
        n += r.path() == ShtAmbiente::api(caminho);
    return n;
}

void tst_Estrada::estrada()
{
    // Reception: a new donor and the donation.
    {
        frmDoacao w;
        w.AtualizaDados(-1, -1, QString());
        w.dcbBeneficiario->setBoundText(1);
        w.dcbCategoria->setBoundText(QStringLiteral("VO - Voluntário"));
        w.lblCDI->setText(QStringLiteral("Apto"));
        w.dcbTipoDocumento->setBoundText(QStringLiteral("1 - RG"));
        w.dcbDocumentoUF->setBoundText(16);
        w.txtCampo[6]->setText(QStringLiteral("12345"));
        w.txtCampo[0]->setText(QStringLiteral("CARLOS ESTRADA"));
        w.mskDataNascimento->setText(QStringLiteral("01/01/1990"));
        w.dcbProfissao->setBoundText(1);
        w.dcbCampo[0]->setBoundText(QStringLiteral("Masculino"));
        w.dcbPais->setBoundText(1);
        w.dcbCampo[5]->setBoundText(QStringLiteral("1 - Brasileira"));
        w.dcbNaturalidade->setBoundText(3);
        w.dcbCidade->setBoundText(3);
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        mDoacao = w.Codigo();
        QVERIFY(mDoacao > 0);
        QCOMPARE(fase(), QStringLiteral("Aguardando Entrevista"));
        QCOMPARE(historico(), QStringLiteral("16"));
    }

    // Screening: accepted at the interview.
    {
        frmTriagem w;
        w.CarregaDados(mDoacao);
        QCOMPARE(w.txtCampo[0]->text(), QStringLiteral("CARLOS ESTRADA"));
        w.dcbConclusao->setBoundText(QStringLiteral("Sim"));
        w.dcbBolsa->setBoundText(QStringLiteral("Dupla"));
        w.txtCampo[1]->setText(QStringLiteral("75"));
        w.txtCampo[2]->setText(QStringLiteral("1,75"));
        w.txtCampo[3]->setText(QStringLiteral("36,5"));
        w.txtCampo[4]->setText(QStringLiteral("70"));
        w.txtCampo[5]->setText(QStringLiteral("120/80"));
        w.axgQuestoes->setTextMatrix(2, 2, QStringLiteral("Não"));
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), QStringLiteral("Aguardando Hematócrito"));
        QCOMPARE(historico(), QStringLiteral("16,3"));
        QCOMPARE(valor(QStringLiteral("SELECT CONCLUSAO_TRIAGEM FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toString(),
                 QStringLiteral("Sim"));
    }

    // Collection: hematocrit, bag, and a label drawn by the window.
    QString etiqueta;
    {
        frmColeta w;
        w.CarregaDados(mDoacao);
        w.txtHematocrito->setText(QStringLiteral("44"));
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), QStringLiteral("Aguardando Coleta"));
        QCOMPARE(historico(), QStringLiteral("16,3,8"));
        QVERIFY(w.fraBolsaColeta->isEnabled());
        w.txtFabricanteCodigo->setText(QStringLiteral("FAB1"));
        w.txtFabricanteLote->setText(QStringLiteral("L1"));
        w.dcbCampo[4]->setBoundText(1);
        w.txtCampo[2]->setText(QStringLiteral("S1"));
        w.txtCampo[1]->setText(QString::number(QDate::currentDate().year()) + QStringLiteral("000001"));
        w.cmdGerarEtiqueta->click();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        etiqueta = w.txtCampo[1]->text();
        QCOMPARE(etiqueta, DigitoEtiqueta(qint64(QDate::currentDate().year()) * 1000000 + 1));
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), QStringLiteral("Aguardando Processamento"));
        QCOMPARE(historico(), QStringLiteral("16,3,8,8"));
        QCOMPARE(valor(QStringLiteral("SELECT ETIQUETA_BOLSA FROM COLETA WHERE DOACAO=?"), {mDoacao}).toString(),
                 etiqueta);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_ESTOQUE WHERE DOACAO=?"), {mDoacao}).toInt(), 0);
    }

    // Processing: the whole blood weighed into stock, then closed.
    int bolsa = 0;
    {
        frmProcessamento w(nullptr, &mAmb.db());
        QVERIFY(w.CarregaDados(mDoacao));
        QCOMPARE(w.txtSegmentoBolsa->text(), QStringLiteral("S1"));
        w.txtHoraInicio->setText(QStringLiteral("08:00"));
        w.txtHoraTermino->setText(QStringLiteral("08:20"));
        w.txtHomogeneizador->setText(QStringLiteral("3"));
        w.dcbFunResColeta[0]->setBoundText(5);
        w.dcbFunResColeta[1]->setBoundText(6);
        QVERIFY2(w.Grava(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), QStringLiteral("Processamento"));
        w.txtCampo[0]->setText(QStringLiteral("450"));
        QTest::keyClick(w.txtCampo[0], Qt::Key_Return);
        QVERIFY2(w.Grava(), qPrintable(mCaixas.join('|')));
        // The double bag split into red cells and fresh frozen plasma.
        w.txtCampo[1]->setText(QStringLiteral("300"));
        w.dcbPlasmaTipo->setBoundText(QStringLiteral("PFC"));
        w.txtCampo[2]->setText(QStringLiteral("250"));
        QTest::keyClick(w.txtCampo[2], Qt::Key_Return);
        QVERIFY2(w.Grava(), qPrintable(mCaixas.join('|')));
        QCOMPARE(valor(QStringLiteral("SELECT LIST(COMPONENTE_SANGUINEO) FROM (SELECT COMPONENTE_SANGUINEO FROM "
                                      "BOLSA_ESTOQUE WHERE DOACAO=? ORDER BY COMPONENTE_SANGUINEO)"),
                       {mDoacao})
                     .toString(),
                 QStringLiteral("2,3"));
        bolsa = valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND COMPONENTE_SANGUINEO=2"),
                      {mDoacao})
                    .toInt();
        QVERIFY(bolsa > 0);
        responde({QMessageBox::Yes});
        w.cmdConferir->click();
        QCOMPARE(fase(), QStringLiteral("Aguardando Sorologia"));
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14"));
        responde({});
    }
    {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(bolsa)));
        QCOMPARE(b.Situacao(), quint8(AGUARDANDO_SOROLOGIA));
        QCOMPARE(b.EtiquetaBolsa(), etiqueta);
    }
    // Nothing closed yet: no donation or production send so far.
    QCOMPARE(envios("/doacao/v2/dados"), 0);
    QCOMPARE(envios("/producao/v2/dados"), 0);

    // Serology: typed by one employee, conferred by another, sent by a third.
    {
        frmSorResultado w;
        w.CarregaDoacao(mDoacao);
        QCOMPARE(w.labEtiquetaBolsa->text(), etiqueta);
        w.dcbGrupoSanguineo->setBoundText(21);
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), Sorologia::AguardandoConferencia);
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14,10"));
    }
    {
        gFuncionario = 6;
        frmSorResultado w;
        w.CarregaDoacao(mDoacao);
        QVERIFY(w.cmdConferir->isEnabled());
        w.cmdConferir->click();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(fase(), Sorologia::AguardandoEnvio);
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14,10,9"));
    }
    {
        gFuncionario = 7;
        frmSorResultado w;
        w.CarregaDoacao(mDoacao);
        QVERIFY(w.cmdReConferir->isEnabled());
        responde({QMessageBox::Yes});
        w.cmdReConferir->click();
        QCOMPARE(mCaixas.size(), 1); // the question
        QCOMPARE(fase(), Sorologia::Encerrada);
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14,10,9,18"));
        QCOMPARE(valor(QStringLiteral("SELECT TIPO_SANGUINEO FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toInt(), 21);
        gFuncionario = 5;
        responde({});
    }
    // The donation and production sends arrived, each once.
    QCOMPARE(envios("/doacao/v2/dados"), 1);
    QCOMPARE(envios("/producao/v2/dados"), 1);
    QCOMPARE(valor(QStringLiteral("SELECT WS_CODPRODUCAO FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toString(),
             QStringLiteral("P7"));
    QCOMPARE(valor(QStringLiteral("SELECT WS_CODDOACAO FROM DOACAO WHERE CODIGO=?"), {mDoacao}).toString(),
             QStringLiteral("99"));
    {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(bolsa)));
        QCOMPARE(b.Situacao(), quint8(AGUARDANDO_LIBERACAO));
    }

    // Release: the first check by one employee, the second by another.
    {
        mFrame->primeira = true;
        mFrame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(true);
        frmBolConferencia w(nullptr, &mAmb.db());
        QVERIFY(w.fraPrimeira->isEnabled());
        w.txtInput[0]->setText(etiqueta);
        w.txtInput[1]->setText(QString::number(bolsa));
        w.txtInput[9]->setText(QStringLiteral("FAB1"));
        w.txtInput[3]->setText(QStringLiteral("L1"));
        w.txtInput[4]->setText(QStringLiteral("S1"));
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14,10,9,18,19"));
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(bolsa)));
        QCOMPARE(b.Situacao(), quint8(AGUARDANDO_LIBERACAO));

        gFuncionario = 6;
        mFrame->primeira = false;
        mFrame->acao(QStringLiteral("mnuDadLibLibPriConferencia"))->setEnabled(false);
        w.Novo();
        QVERIFY(w.fraSegunda->isEnabled());
        w.sstConferencia->setCurrentIndex(1);
        w.txtInput[6]->setText(etiqueta);
        w.txtInput[2]->setText(QString::number(bolsa));
        w.Salvar();
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join('|')));
        QCOMPARE(historico(), QStringLiteral("16,3,8,8,1,4,4,14,10,9,18,19,20"));
        gFuncionario = 5;
    }
    QCOMPARE(fase(), Sorologia::Encerrada);
    {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(bolsa)));
        QCOMPARE(b.Situacao(), quint8(LIBERADA));
    }

    // Transfusion: an O+ recipient is refused, then an A+ one receives it.
    auto transfunde = [&](int receptor) {
        auto w = std::make_unique<frmTraBolsa>();
        w->show();
        w->CarregaDados(-1, receptor);
        w->mskNascimento->setText(QStringLiteral("01/01/1980"));
        w->dcbSexo->setBoundText(QStringLiteral("Feminino"));
        if (w->dcbAgencia->isEnabled())
            w->dcbAgencia->setBoundText(1);
        w->dcbResponsavel->setBoundText(5);
        for (int i : {0, 1, 2})
            w->dcbResultadosReceptor[size_t(i)]->setBoundText(QStringLiteral("NR."));
        const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        for (QLineEdit *data : {w->mskData, w->mskDataTransfusao, w->mskDataTermino})
            data->setText(hoje);
        axgrid *g = w->axgBolsa;
        const int linha = g->rows();
        QCoreApplication::processEvents();
        g->EditCell(linha, 1);
        auto *editor = static_cast<QLineEdit *>(g->txtEdit());
        editor->setText(QString::number(bolsa));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        const bool entrou = w->grade()->marca(linha) < 0;
        if (entrou)
            g->setTextMatrix(linha, 8, QStringLiteral("NEGATIVO"));
        return entrou && w->salva();
    };
    QVERIFY(!transfunde(72));
    QVERIFY2(mCaixas.join('|').contains(QStringLiteral("não é compatível")), qPrintable(mCaixas.join('|')));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE WHERE BOLSA_ESTOQUE=?"), {bolsa})
                 .toInt(),
             0);
    {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(bolsa)));
        QCOMPARE(b.Situacao(), quint8(LIBERADA));
    }
    responde({QMessageBox::Yes});
    QVERIFY2(transfunde(71), qPrintable(mCaixas.join('|')));
    QCOMPARE(valor(QStringLiteral("SELECT BM.RECEPTOR FROM BOLSA_MOVIMENTO_BOLSA_ESTOQUE BMB JOIN BOLSA_MOVIMENTO BM "
                                  "ON BM.CODIGO=BMB.BOLSA_MOVIMENTO WHERE BMB.BOLSA_ESTOQUE=?"),
                   {bolsa})
                 .toInt(),
             71);
    {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(bolsa)));
        QCOMPARE(b.Situacao(), quint8(TRANSFUNDIDA));
    }
    QCOMPARE(fase(), Sorologia::Encerrada);

    // Discard: the plasma of the same donation leaves stock once.
    const int plasma = valor(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND COMPONENTE_SANGUINEO=3"),
                             {mDoacao})
                           .toInt();
    QVERIFY(plasma > 0);
    const int destinos = envios("/destino/v2/dados");
    {
        frmBolInutilizacao w;
        w.AtualizaDados(-1, plasma, -1);
        QCOMPARE(w.txtEtiqueta->text(), etiqueta);
        w.dcbMotivo->setBoundText(1);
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
    QCOMPARE(envios("/destino/v2/dados"), destinos + 1);
    {
        clsBolsa b(&mAmb.db());
        QVERIFY(b.MatchConsulta(QString::number(plasma)));
        QCOMPARE(b.Situacao(), quint8(DESTINADA));
    }
    QCOMPARE(envios("/doacao/v2/dados"), 1);
    QCOMPARE(envios("/producao/v2/dados"), 1);
}

QTEST_MAIN(tst_Estrada)
#include "tst_Estrada.moc"
