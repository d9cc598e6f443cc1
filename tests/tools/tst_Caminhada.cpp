#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "admin/frmSenha.h"
#include "donation/frmDoacao.h"
#include "donation/frmSearchDoadorDoacao.h"
#include "donation/frmTriagem.h"
#include "production/frmColeta.h"
#include "production/frmProcessamento.h"
#include "release/SituacaoBolsa.h"
#include "release/clsBolsa.h"
#include "release/frmEstoque.h"
#include "release/frmBolConferencia.h"
#include "release/frmLibConBolsa.h"
#include "release/frmSorResultado.h"

#include "controls/DataCombo.h"
#include "controls/DataSource.h"
#include "controls/PesquisaBolsa.h"
#include "controls/axgrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "session/Conexao.h"
#include "session/Mensagens.h"
#include "session/Permissao.h"
#include "session/RunState.h"
#include "tests/support/DemoAberto.h"
#include "tests/support/Piloto.h"
#include "tests/support/TestEnv.h"
#include "tests/tools/CaminhoPelaMoldura.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

using CaminhoPelaMoldura::Digita;
using CaminhoPelaMoldura::entra;

namespace {

constexpr const char *kSenhaConferente = "Conf-2024";

/** The second user's rights as the README's step 6 ticks them.
 *  "Transfusão de Bolsa" comes ticked from the administrator's own rights
 *  and is unticked. */
const CaminhoPelaMoldura::Direitos kDireitosConferente[] = {
    {"Arquivo", "C"},
    {"Dados", "C"},
    {"Sorologia (Dados > Sorologia)", "CA"},
    {"Liberação (Dados > Liberação)", "C"},
    {"Liberação (Dados > Liberação > Liberação)", "CIA"},
    {"Liberação para 1ª conferência (Dados > Liberação > Liberação para 1ª conferência)", "C"},
    {"Transfusão de Bolsa (Dados > Liberação > Transfusão de Bolsa)", ""},
    {"Ferramentas", "C"},
    {"Trocar de Usuário (Ferramentas > Trocar de Usuário)", "C"},
};

} // namespace

/** The README's walk along the road on the run command's demo databases
 *  (zelbo-demo --demo, tools/demo-security.sql), through the real frame:
 *  the administrator (the demo's employee 1) takes one donor of the demo
 *  from reception through screening, collection and processing to the
 *  serology typed, makes a second user for another employee, who confers
 *  the serology, sends it and makes the first release check; back as the
 *  administrator, the second check, and the bag query shows it released.
 *  Each step opens its window by its menu item and fills what a user fills;
 *  the steps run in order and share the donation. */
class tst_Caminhada : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The unit the run command's INI names, offered at the login.
        const QString falha = mDemo.abre(true, QStringLiteral("ZelboRecepção"));
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
        Mensagens::setHook([this](QMessageBox::Icon, const QString &, const QString &texto,
                                  QMessageBox::StandardButtons botoes) {
            mCaixas << texto;
            if ((botoes & QMessageBox::Yes) && mSim > 0) {
                --mSim;
                return QMessageBox::Yes;
            }
            return (botoes & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        });
        PesquisaBolsaDialogo::instalar(&mDigita);
        frmDoacao::exibeModal = [this](QDialog &d) { responde(d); };
        frmTriagem::exibeModal = [this](QDialog &d) { responde(d); };
        frmColeta::exibeModal = [this](QDialog &d) { responde(d); };
        frmSorResultado::exibeModal = [this](QDialog &d) { responde(d); };

        // The administrator logs in as the program starts.
        {
            frmLogin login;
            entra(login, QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
            QVERIFY2(login.OK(), qPrintable(mCaixas.join(QLatin1Char('|'))));
        }
        QCOMPARE(gFuncionario, 1);
        mFrame = std::make_unique<frmMain>();
        mFrame->resize(1366, 768);
        mFrame->show();
        QVERIFY(QTest::qWaitForWindowActive(mFrame.get()));
        mFrame->Load();
    }

    void cleanup()
    {
        const QStringList caixas = std::exchange(mCaixas, {});
        QVERIFY2(caixas.isEmpty(), qPrintable(caixas.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        if (mFrame) {
            mFrame->setSemConfirmacao(true);
            mFrame->close();
            mFrame.reset();
        }
        PesquisaBolsaDialogo::instalar(nullptr);
        for (auto *modal : {&frmDoacao::exibeModal, &frmTriagem::exibeModal, &frmColeta::exibeModal,
                            &frmSorResultado::exibeModal})
            *modal = [](QDialog &d) { d.exec(); };
        Mensagens::setHook({});
        gPermissao.reset();
        mDemo.fecha();
    }

    // The keys the walk names are those of the menu items.
    void teclas_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("tecla");
        const char *itens[][2] = {{"mnuDadDoacao", "F2"},         {"mnuDadTriagem", "F3"},
                                  {"mnuDadColeta", "F4"},         {"mnuDadProcessamento", "F5"},
                                  {"mnuDadSorResultado", "F6"},   {"mnuDadLibConfBolsa", "Ctrl+F7"},
                                  {"mnuDadLibConBolsa", "F7"},    {"mnuFerTroUsuario", "F12"},
                                  {"mnuArqNovo", "Ctrl+N"},       {"mnuArqSalvar", "Ctrl+S"},
                                  {"mnuArqCDI", "Ctrl+F6"}};
        for (const auto &i : itens)
            QTest::newRow(i[0]) << QString::fromLatin1(i[0]) << QString::fromLatin1(i[1]);
    }

    void teclas()
    {
        QFETCH(QString, item);
        QFETCH(QString, tecla);
        QAction *a = mFrame->Item(item);
        QVERIFY(a);
        QCOMPARE(a->shortcut(), QKeySequence(tecla));
    }

    // Dados > Doação (F2) opens the donor search; the donor picked gets a
    // new donation, saved after the deferral query (Ctrl+F6, "Apto").
    void recepcao()
    {
        // A donor of the demo whose last donation is old enough.
        const RecordsetPtr doador = abre(QStringLiteral(
            "SELECT FIRST 1 D.CODIGO, D.NOME FROM DOADOR D WHERE D.NASCIMENTO BETWEEN CURRENT_DATE-365*50 AND "
            "CURRENT_DATE-365*20 AND EXISTS (SELECT 1 FROM DOACAO X WHERE X.DOADOR=D.CODIGO) AND NOT EXISTS "
            "(SELECT 1 FROM DOACAO X WHERE X.DOADOR=D.CODIGO AND (X.DATA>CURRENT_DATE-365 OR X.CAUSA_REJEICAO>0 "
            "OR X.FASE<>'Encerrada')) ORDER BY D.CODIGO"));
        QVERIFY(doador && !doador->Eof());
        mDoador = doador->value(0).toInt();
        mNomeDoador = doador->value(1).toString();
        aciona("mnuDadDoacao");
        auto *w = janela<frmDoacao>();
        QVERIFY(w);
        QVERIFY2(mBuscouDoador, "F2 não abriu a pesquisa de doador");
        QVERIFY2(w->CodigoFK() == mDoador, qPrintable(mCaixas.join(QLatin1Char('|'))));
        // The kind of donation, unless the donor's history set it.
        if (w->dcbCategoria->currentText().isEmpty())
            w->dcbCategoria->setBoundText(QStringLiteral("VO - Voluntário"));
        w->dcbBeneficiario->setBoundText(1);
        aciona("mnuArqCDI");
        QCOMPARE(w->lblCDI->text(), QStringLiteral("Apto"));
        aciona("mnuArqSalvar");
        mDoacao = conta(QStringLiteral("SELECT MAX(CODIGO) FROM DOACAO WHERE DOADOR=? AND FASE='Aguardando Entrevista'"),
                        {mDoador});
        QVERIFY2(mDoacao > 0, qPrintable(mCaixas.join(QLatin1Char('|'))));
        fecha();
    }

    // Dados > Triagem (F3) lists the donations awaiting the interview.
    void triagem()
    {
        QVERIFY(mDoacao > 0);
        aciona("mnuDadTriagem");
        auto *w = janela<frmTriagem>();
        QVERIFY(w);
        QCOMPARE(w->Codigo(), mDoacao);
        w->dcbConclusao->setBoundText(QStringLiteral("Sim"));
        w->dcbBolsa->setBoundText(QStringLiteral("Dupla"));
        w->txtCampo[1]->setText(QStringLiteral("75"));
        w->txtCampo[2]->setText(QStringLiteral("1,75"));
        w->txtCampo[3]->setText(QStringLiteral("36,5"));
        w->txtCampo[4]->setText(QStringLiteral("70"));
        w->txtCampo[5]->setText(QStringLiteral("120/80"));
        // Every question answered as a fit donor answers it.
        const RecordsetPtr q = abre(QStringLiteral("SELECT QUESTAO, RESPOSTA_REJEICAO FROM QUESTIONARIO WHERE SITUACAO='Ativo'"));
        QHash<QString, QString> respostas;
        for (; q && !q->Eof(); q->MoveNext())
            respostas.insert(q->value(0).toString(),
                             q->value(1).toString() == QLatin1String("Sim") ? QStringLiteral("Não") : QStringLiteral("Sim"));
        int respondidas = 0;
        for (int r = 1; r <= w->axgQuestoes->rows(); ++r) {
            const QString resposta = respostas.value(w->axgQuestoes->TextMatrix(r, 1));
            if (!resposta.isEmpty()) {
                w->axgQuestoes->setTextMatrix(r, 2, resposta);
                ++respondidas;
            }
        }
        QCOMPARE(respondidas, int(respostas.size()));
        aciona("mnuArqSalvar");
        QCOMPARE(fase(), QStringLiteral("Aguardando Hematócrito"));
        fecha();
    }

    // Dados > Coleta (F4) lists the donations awaiting collection: the
    // haematocrit saved, then the bag's maker code and batch typed (a lot of
    // the bag lot register) and its label drawn with "...".
    void coleta()
    {
        QVERIFY(mDoacao > 0);
        aciona("mnuDadColeta");
        auto *w = janela<frmColeta>();
        QVERIFY(w);
        QCOMPARE(w->Codigo(), mDoacao);
        w->txtHematocrito->setText(QStringLiteral("44"));
        aciona("mnuArqSalvar");
        QCOMPARE(fase(), QStringLiteral("Aguardando Coleta"));
        QCOMPARE(w->Codigo(), mDoacao);
        const RecordsetPtr lote = abre(QStringLiteral(
            "SELECT FIRST 1 CODIGO, FABRICANTE_CODIGO, FABRICANTE_LOTE FROM BOLSA WHERE VENCIMENTO>=CURRENT_DATE "
            "AND TIPO='Dupla' ORDER BY CODIGO"));
        QVERIFY(lote && !lote->Eof());
        // The maker code and batch printed on the bag, Enter: the bag lot.
        w->txtFabricanteCodigo->setText(lote->value(1).toString());
        w->txtFabricanteLote->setText(lote->value(2).toString());
        QTest::keyClick(w->txtFabricanteLote, Qt::Key_Return);
        QCOMPARE(w->dcbCampo[4]->BoundText().toInt(), lote->value(0).toInt());
        w->txtCampo[2]->setText(QStringLiteral("S1"));
        w->cmdGerarEtiqueta->click();
        mEtiqueta = w->txtCampo[1]->text();
        QVERIFY2(!mEtiqueta.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
        aciona("mnuArqSalvar");
        QVERIFY2(fase() == QStringLiteral("Aguardando Processamento"), qPrintable(fase()));
        fecha();
    }

    // Dados > Processamento (F5) asks for the bag's label: the bag weighed,
    // split into red cells and plasma and closed.
    void processamento()
    {
        QVERIFY(!mEtiqueta.isEmpty());
        mDigita.numero = mEtiqueta;
        aciona("mnuDadProcessamento");
        auto *w = janela<frmProcessamento>();
        QVERIFY(w);
        w->txtHoraInicio->setText(QStringLiteral("08:00"));
        // Four digits are hours and minutes, as the README says.
        w->txtHoraTermino->setText(QStringLiteral("0820"));
        w->txtHomogeneizador->setText(QStringLiteral("3"));
        w->dcbFunResColeta[0]->setBoundText(1);
        w->dcbFunResColeta[1]->setBoundText(2);
        aciona("mnuArqSalvar");
        QCOMPARE(fase(), QStringLiteral("Processamento"));
        w->txtCampo[0]->setText(QStringLiteral("450"));
        QTest::keyClick(w->txtCampo[0], Qt::Key_Return);
        aciona("mnuArqSalvar");
        w->txtCampo[1]->setText(QStringLiteral("300"));
        w->dcbPlasmaTipo->setBoundText(QStringLiteral("PFC"));
        w->txtCampo[2]->setText(QStringLiteral("250"));
        QTest::keyClick(w->txtCampo[2], Qt::Key_Return);
        aciona("mnuArqSalvar");
        QVERIFY(mCaixas.isEmpty());
        mSim = 1;
        w->cmdConferir->click();
        QCOMPARE(mSim, 0);
        tiraPergunta();
        QCOMPARE(fase(), QStringLiteral("Aguardando Sorologia"));
        mBolsa = conta(QStringLiteral("SELECT CODIGO FROM BOLSA_ESTOQUE WHERE DOACAO=? AND COMPONENTE_SANGUINEO=2"),
                       {mDoacao});
        QVERIFY(mBolsa > 0);
        fecha();
    }

    // Dados > Sorologia (F6) asks for the label: the results typed and saved
    // at once (results that reject nothing ask no question).
    void sorologia()
    {
        QVERIFY(mBolsa > 0);
        mDigita.numero = mEtiqueta;
        aciona("mnuDadSorResultado");
        auto *w = janela<frmSorResultado>();
        QVERIFY(w);
        QCOMPARE(fase(), QStringLiteral("Aguardando Sorologia"));
        QCOMPARE(w->lblFase->text(), fase());
        // The group the donor's earlier donations were typed with.
        const int tipo = conta(QStringLiteral("SELECT FIRST 1 TIPO_SANGUINEO FROM DOACAO WHERE DOADOR=? AND "
                                              "CODIGO<? AND TIPO_SANGUINEO<>99 ORDER BY CODIGO DESC"),
                               {mDoador, mDoacao});
        w->dcbGrupoSanguineo->setBoundText(tipo > 0 ? tipo : 21);
        aciona("mnuArqSalvar");
        QVERIFY2(mCaixas.isEmpty(), qPrintable(mCaixas.join(QLatin1Char('|'))));
        QCOMPARE(fase(), QStringLiteral("Aguardando conferência"));
        fecha();
    }

    // Ferramentas > Manutenção de Usuários/Senhas: a user for another
    // employee of the demo, with the rights of the conference and release.
    void segundoUsuario()
    {
        aciona("mnuFerManSenha");
        auto *w = janela<frmSenha>();
        QVERIFY(w);
        aciona("mnuArqNovo");
        w->DCFuncionario->setBoundText(2);
        emit w->DCFuncionario->Change();
        QVERIFY(!w->txtCampo[3]->text().isEmpty());
        w->txtCampo[4]->setText(QStringLiteral("jose"));
        QStringList esperados;
        CaminhoPelaMoldura::marcaDireitos(*w, kDireitosConferente, &esperados);
        if (QTest::currentTestFailed())
            return;
        const QString senha = QString::fromLatin1(kSenhaConferente);
        Piloto piloto({Piloto::senha(senha, senha)});
        aciona("mnuArqSalvar");
        QCOMPARE(piloto.restantes(), 0);
        QCOMPARE(mCaixas, QStringList{QStringLiteral("Dados gravados com sucesso!")});
        mCaixas.clear();
        // What he holds is exactly what the README ticks.
        DbConnection seguranca;
        QVERIFY(seguranca.open(TestEnv::embedded(mDemo.arquivo(QStringLiteral("Kq.fdb")))));
        QCOMPARE(CaminhoPelaMoldura::direitosGravados(seguranca, QStringLiteral("jose")), esperados);
        fecha();
    }

    // Ferramentas > Trocar de Usuário (F12) as the new user; Sorologia (F6)
    // on the label: "Registrar conferência dos dados", then "Enviar dados
    // para o SHT WEB", which without a state system leaves the donation
    // "Aguardando Envio SHT".
    void conferencia()
    {
        trocaUsuario(QStringLiteral("jose"), QString::fromLatin1(kSenhaConferente));
        QCOMPARE(gFuncionario, 2);
        mDigita.numero = mEtiqueta;
        aciona("mnuDadSorResultado");
        auto *w = janela<frmSorResultado>();
        QVERIFY(w);
        QCOMPARE(w->lblFase->text(), QStringLiteral("Aguardando conferência"));
        QVERIFY(w->cmdConferir->isEnabled());
        mSim = 1;
        w->cmdConferir->click();
        mSim = 0;
        tiraPergunta();
        QCOMPARE(fase(), QStringLiteral("Aguardando Envio SHT"));
        QVERIFY(w->cmdReConferir->isEnabled());
        mSim = 1;
        w->cmdReConferir->click();
        mSim = 0;
        // The question, then at once why nothing was sent: the demo's INI
        // names no state system.
        QVERIFY2(mCaixas.size() >= 2
                     && mCaixas.last().contains(QStringLiteral("O SHT não está configurado")),
                 qPrintable(mCaixas.join(QLatin1Char('|'))));
        mCaixas.clear();
        QCOMPARE(fase(), QStringLiteral("Aguardando Envio SHT"));
        fecha();

        // Sent again by opening it once more in Sorologia: the send is
        // offered there.
        mDigita.numero = mEtiqueta;
        aciona("mnuDadSorResultado");
        w = janela<frmSorResultado>();
        QVERIFY(w);
        QCOMPARE(w->lblFase->text(), QStringLiteral("Aguardando Envio SHT"));
        QVERIFY(w->cmdReConferir->isEnabled());
        fecha();
    }

    // Dados > Liberação > Liberação (Ctrl+F7), first check by the new user:
    // label, component code, maker code, batch and segment typed from the bag.
    void primeiraLiberacao()
    {
        QVERIFY(mBolsa > 0);
        aciona("mnuDadLibConfBolsa");
        auto *w = janela<frmBolConferencia>();
        QVERIFY(w);
        QVERIFY(w->fraPrimeira->isEnabled());
        const RecordsetPtr c = abre(QStringLiteral(
            "SELECT B.FABRICANTE_CODIGO, B.FABRICANTE_LOTE, C.SEGMENTO_BOLSA FROM COLETA C JOIN BOLSA B ON "
            "B.CODIGO=C.BOLSA WHERE C.DOACAO=?"), {mDoacao});
        QVERIFY(c && !c->Eof());
        w->txtInput[0]->setText(mEtiqueta);
        w->txtInput[1]->setText(QString::number(mBolsa));
        w->txtInput[9]->setText(c->value(0).toString());
        w->txtInput[3]->setText(c->value(1).toString());
        w->txtInput[4]->setText(c->value(2).toString());
        aciona("mnuArqSalvar");
        QCOMPARE(conta(QStringLiteral("SELECT CONFERENCIA1 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {mBolsa}), 2);
        fecha();
    }

    // Back as the administrator (F12): the second check, and Dados >
    // Liberação > Consulta de Bolsa (F7) shows the bag released.
    void segundaLiberacao()
    {
        trocaUsuario(QStringLiteral("admin"), QString::fromLatin1(TestEnv::adminPassword));
        QCOMPARE(gFuncionario, 1);
        aciona("mnuDadLibConfBolsa");
        auto *w = janela<frmBolConferencia>();
        QVERIFY(w);
        w->sstConferencia->setCurrentIndex(1);
        w->txtInput[6]->setText(mEtiqueta);
        w->txtInput[2]->setText(QString::number(mBolsa));
        aciona("mnuArqSalvar");
        QCOMPARE(conta(QStringLiteral("SELECT CONFERENCIA2 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {mBolsa}), 1);
        fecha();

        aciona("mnuDadLibConBolsa");
        auto *consulta = janela<frmLibConBolsa>();
        QVERIFY(consulta);
        consulta->txtEtiquetaBolsa->setText(QString::number(mBolsa));
        QTest::keyClick(consulta->txtEtiquetaBolsa, Qt::Key_Return);
        QVERIFY2(consulta->lblFase->text().contains(QStringLiteral("(LIBERADA)")), qPrintable(consulta->lblFase->text()));
        clsBolsa b(gConexao->Ativa());
        QVERIFY(b.MatchConsulta(QString::number(mBolsa)));
        QCOMPARE(int(b.Situacao()), int(LIBERADA));
        QCOMPARE(consulta->lblFase->text(), b.Fase());
        fecha();
    }

    // The discard reasons the README says the demo brings, and nothing more.
    void motivosDeInutilizacao()
    {
        QCOMPARE(texto(QStringLiteral("SELECT LIST(DESCRICAO, '|') FROM (SELECT DESCRICAO FROM MOTIVO_INUTILIZACAO "
                                      "ORDER BY CODIGO)"),
                       {}),
                 QStringLiteral("Vencimento|Sorologia reagente"));
    }

    // The visual stock view: one picture per blood type.
    void estoqueVisual()
    {
        const RecordsetPtr tipos =
            abre(QStringLiteral("SELECT CODIGO FROM TIPO_SANGUINEO WHERE GRUPO <> 'NR' ORDER BY CODIGO"));
        QList<int> codigos;
        for (; tipos && !tipos->Eof(); tipos->MoveNext())
            codigos << tipos->value(0).toInt();
        frmEstoque w;
        QCOMPARE(w.picEstoque.keys(), codigos);
    }

private:
    void aciona(const char *item) { CaminhoPelaMoldura::aciona(*mFrame, item); }

    template <typename T> T *janela() { return dynamic_cast<T *>(mFrame->janelaAtiva()); }

    void fecha()
    {
        aciona("mnuArqFechar");
        QCoreApplication::processEvents();
    }

    void trocaUsuario(const QString &usuario, const QString &senha)
    {
        Piloto piloto({[usuario, senha](QWidget *modal) {
            if (auto *login = qobject_cast<frmLogin *>(modal))
                entra(*login, usuario, senha);
        }});
        aciona("mnuFerTroUsuario");
        QCOMPARE(piloto.restantes(), 0);
        QVERIFY2(mFrame->isVisible(), qPrintable(mCaixas.join(QLatin1Char('|'))));
    }

    /** The modal dialogs the windows show through their hooks, answered as
     *  the user of the walk answers them. */
    void responde(QDialog &d)
    {
        if (auto *busca = qobject_cast<frmSearchDoadorDoacao *>(&d)) {
            mBuscouDoador = true;
            busca->txtNome->setText(mNomeDoador);
            busca->botPesquisar->click();
            auto *grade = busca->findChild<QTableView *>(QStringLiteral("dgPesquisa"));
            for (int r = 0; grade && r < grade->model()->rowCount(); ++r) {
                const QModelIndex i = grade->model()->index(r, 0);
                if (i.data().toInt() == mDoador) {
                    grade->setCurrentIndex(i);
                    emit grade->clicked(i);
                    return;
                }
            }
            busca->botCancelar->click();
        } else {
            CaminhoPelaMoldura::respondeNaEstrada(d, mDoacao);
        }
    }

    /** Drops the one question the step answered. */
    void tiraPergunta()
    {
        if (!mCaixas.isEmpty())
            mCaixas.removeFirst();
    }

    QString fase()
    {
        return texto(QStringLiteral("SELECT FASE FROM DOACAO WHERE CODIGO=?"), {mDoacao});
    }

    RecordsetPtr abre(const QString &sql, const QVariantList &params = {})
    {
        RecordsetPtr rs = gConexao->Ativa()->openRecordset(sql, params);
        if (rs && !rs->Eof())
            rs->MoveFirst();
        return rs;
    }

    QString texto(const QString &sql, const QVariantList &params)
    {
        const RecordsetPtr rs = abre(sql, params);
        return rs && !rs->Eof() ? rs->value(0).toString() : QString();
    }

    int conta(const QString &sql, const QVariantList &params = {})
    {
        const RecordsetPtr rs = abre(sql, params);
        return rs && !rs->Eof() ? rs->value(0).toInt() : 0;
    }

    TestEnv::DemoAberto mDemo;
    std::unique_ptr<frmMain> mFrame;
    Digita mDigita;
    QStringList mCaixas;
    int mSim = 0; ///< questions still to be answered Yes
    bool mBuscouDoador = false;
    int mDoador = 0;
    QString mNomeDoador;
    int mDoacao = 0;
    QString mEtiqueta;
    int mBolsa = 0;
};

QTEST_MAIN(tst_Caminhada)
#include "tst_Caminhada.moc"
