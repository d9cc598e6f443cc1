#include "app/frmMain.h"
#include "controls/frmRelatorio.h"
#include "donation/DocumentosDoador.h"
#include "donation/LaudoDoador.h"
#include "donation/frmDoacao.h"
#include "release/EtiquetaBolsa.h"
#include "release/SituacaoBolsa.h"
#include "reports/frmLivro2.h"
#include "session/FrameServices.h"
#include "session/RunState.h"
#include "tests/donation/BaseDoacao.h"
#include "tests/support/Piloto.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Judged on 10/06/2024: donation 1 closed and clean (its card released, its
// bag 42 released by two checks), donation 2 closed with HBsAg reactive (its
// card held: the exam report is its document).
const QStringList fixture = {
    "INSERT INTO CIDADE (CODIGO, NOME, ESTADO, MUNICIPIO_SHT) VALUES (3, 'CURITIBA', 16, 4106902)",
    // Who stands behind the exam report: the unit's physician, phone and CNPJ.
    "INSERT INTO MEDICO (CODIGO, NOME, CRM, CRM_ESTADO) VALUES (1, 'JULIA ALVES', '12345', 16)",
    "UPDATE CONFIGURACAO SET NOME_FANTASIA='Hemocentro Zelbo', RAZAO_SOCIAL='Fundação Zelbo', CIDADE=3, "
    "INSTRUCAO_BOLSA='Transfundir com equipo. ', SOROLOGIA_BOLSA='Sorologia não reagente. ', "
    "TELEFONE='(41)-3333-4444', CNPJ='12.345.678/0001-90', MEDICO=1 WHERE SISTEMA=1",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (5, 'ANA DIGITA', 'Ativo')",
    "INSERT INTO FUNCIONARIO (CODIGO, NOME, SITUACAO) VALUES (6, 'BIA CONFERE', 'Ativo')",
    "INSERT INTO DOADOR (CODIGO, NOME, INICIAIS, NASCIMENTO, SEXO, CIDADE, ENDERECO, CODIGO_NR, CODIGO_ANO) VALUES "
    "(1, 'JOSE CARLOS DA SILVA SANTOS', 'JCSS', '1980-01-01', 'Masculino', 3, 'RUA XV, 10', 4711, 24)",
    "INSERT INTO BOLSA (CODIGO, TIPO, FABRICANTE_CODIGO, FABRICANTE_NOME, FABRICANTE_LOTE, FABRICANTE_DATA, "
    "VENCIMENTO, ANTI_COAGULANTE, ANTI_COAGULANTE_VOLUME) VALUES (1, 'Tripla', '7891', 'FABRICANTE X', 'L1', "
    "'2024-01-01', '2026-01-01', 'CPDA-1', 63)",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, HEMATOCRITO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE, TIPO_BOLSA, DOCUMENTO_TIPO, DOCUMENTO) VALUES (1, 1, 101, '2024-06-01', 'Encerrada', "
    "'VO - Voluntário', 11, 42.4, 5, 6, 'Tripla', '1 - RG', '12.345')",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, BOLSA, SEGMENTO_BOLSA, HORA_INICIO) "
    "VALUES (1, '10000000011', 1, 'S1', '08:15')",
    "INSERT INTO PROCESSAMENTO (DOACAO, DATA, HORA_FINAL, SANGUE_TOTAL_PESO, SANGUE_TOTAL_UDS) "
    "VALUES (1, '2024-06-01', '11:00', 500, 1)",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (42, 1, 2, 280, '2024-07-01', 5, 6)",
    // Not checked: its label is refused.
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VOLUME, VENCIMENTO) "
    "VALUES (43, 1, 3, 200, '2025-01-01')",
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, TIPO_SANGUINEO, DIGITADOR, "
    "SOROLOGIA_CONFERENTE, CAUSA_REJEICAO) VALUES (2, 1, 102, '2024-06-02', 'Encerrada', 'VO - Voluntário', 22, 5, 6, "
    "(SELECT MIN(CODIGO) FROM CAUSA_REJEICAO WHERE GRUPO='Sorologia'))",
    // Each exam of the panel on the card in a place of its own.
    "UPDATE EXAME SET POSICAO_CARTEIRA=CODIGO, LEGENDA_CARTEIRA=DESCRICAO WHERE CODIGO <= 8",
    // Every exam of the panel typed: negative, but HBsAg on donation 2.
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) SELECT D.CODIGO, E.CODIGO, "
    "CASE WHEN D.CODIGO=2 AND E.CODIGO=2 THEN 'POS' ELSE 'NEG' END FROM DOACAO D CROSS JOIN EXAME E "
    "WHERE E.SITUACAO='Ativo'",
};

/** The real print dialog, answered as a user would: the PDF entry chosen, the
 *  file typed (empty: the box left as the dialog proposes it) and the dialog's
 *  Print button pressed. proposto: what the box held. */
Piloto::Passo escolhePdf(const QString &arquivo, QString *proposto = nullptr)
{
    return [arquivo, proposto](QWidget *modal) {
        auto *d = qobject_cast<QPrintDialog *>(modal);
        QVERIFY2(d, modal->metaObject()->className());
        auto *lista = d->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *nome = d->findChild<QLineEdit *>(QStringLiteral("filename"));
        auto *botoes = d->findChild<QDialogButtonBox *>();
        QVERIFY(lista && nome && botoes);
        lista->setCurrentIndex(lista->count() - 1);
        if (proposto)
            *proposto = nome->text();
        if (!arquivo.isEmpty())
            nome->setText(arquivo);
        // Pressed once the step is over (the dialog is up: a call queued to
        // it, no timer): a box the dialog shows then (a file it refuses) is a
        // modal window of its own, which no step takes.
        QMetaObject::invokeMethod(botoes->button(QDialogButtonBox::Ok), &QPushButton::click, Qt::QueuedConnection);
    };
}

QString textoDe(const QString &pdf)
{
    QString out;
    TestEnv::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &out);
    return out.simplified();
}

} // namespace

/** Printing on a computer without printers (a CUPS client only): the choice
 *  made in the real frame's Arquivo > Configurar Impressora, a PDF file, is
 *  where every direct print goes, with no dialog in between (the preview's
 *  Imprimir too); with no choice made, the first print asks it once, the
 *  document's own name proposed in the folder last used; a refusal comes
 *  before any of it. Each print is read back from its file. */
class tst_ImpressaoSemImpressora : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty());
        // The folder a PDF is first proposed in: the user's own.
        QVERIFY(mCasa.isValid());
        qputenv("HOME", QFile::encodeName(mCasa.path()));
        QVERIFY(mBase.abre());
        QVERIFY(mBase.executa(fixture));
        gUnidade = 1;
        gFuncionario = 5;
        gUsuarioNome = QStringLiteral("Operador");
        RegraBolsa::setHoje(QDate(2024, 6, 10));
        gDocumentReport = QStringLiteral(ZELBO_SOURCE_DIR) + QStringLiteral("/templates");
        mJanela.setWindowTitle(QStringLiteral("Recepção de Doadores"));
    }
    void cleanupTestCase() { mBase.fecha(); }
    void init()
    {
        for (const QString &pdf : QDir(mCasa.path()).entryList({QStringLiteral("*.pdf")}))
            QFile::remove(QDir(mCasa.path()).filePath(pdf));
        gUsuario = 2;
        mMoldura = std::make_unique<frmMain>();
        mMoldura->setLeitorIni([](const QString &, const QString &) { return QString(); });
        mMoldura->show();
        mBase.captura();
    }
    void cleanup()
    {
        mMoldura->setSemConfirmacao(true);
        mMoldura->close();
        mMoldura.reset();
        FrameServices::setInstance(nullptr);
    }

    // Arquivo > Configurar Impressora: "Imprimir para arquivo (PDF)" with a
    // file typed, or with the file the dialog proposes. Then the atestado,
    // the card, the donor label, the bag label and the exam report each go
    // into that file with no dialog, replacing what is there when the user
    // says so, and tell in the status panel where they went.
    void escolhaDaMoldura_data()
    {
        QTest::addColumn<QString>("digitado"); // empty: the box as proposed
        QTest::addColumn<QString>("arquivo");  // the file every print goes into
        QTest::newRow("com arquivo") << "/pasta/impressos.pdf" << "/pasta/impressos.pdf";
        QTest::newRow("sem arquivo") << "" << "/Impressão.pdf";
    }
    void escolhaDaMoldura()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, arquivo);
        QTemporaryDir pasta;
        QVERIFY(QDir().mkpath(pasta.filePath(QStringLiteral("pasta"))));
        if (!digitado.isEmpty())
            digitado = pasta.path() + digitado;
        arquivo = (digitado.isEmpty() ? mCasa.path() : pasta.path()) + arquivo;
        QFile::remove(arquivo);
        QString proposto;
        {
            Piloto piloto({escolhePdf(digitado, &proposto)});
            mMoldura->Item(QStringLiteral("mnuArqConImpressora"))->trigger();
            QCOMPARE(piloto.restantes(), 0);
        }

        struct Impressao
        {
            const char *nome;
            std::function<bool(QWidget *)> imprime;
            const char *texto;
        };
        const QList<Impressao> impressoes{
            {"atestado", [](QWidget *w) { gUsuario = 1; return DocumentosDoador::EmitirAtestado(1, w); },
             "Atestamos para os devidos fins"},
            {"carteira", [](QWidget *w) { DocumentosDoador::EmitirCarteira(1, w); return true; }, "JOSE C. DA S. SANTOS"},
            {"etiqueta do doador", [](QWidget *w) { return DocumentosDoador::ImprimirEtiquetaDoador(1, true, w); },
             "JOSE CARLOS DA SILVA SANTOS"},
            {"etiqueta da bolsa", [](QWidget *w) { ImprimeEtiquetaBolsa(true, 42, 1, false, false, w); return true; },
             "10000000011"},
            {"laudo", [](QWidget *w) { LaudoDoador::EmitirLaudo(2, w); return true; }, "LAUDO DE EXAMES DO DOADOR"},
        };
        bool existe = false;
        for (const Impressao &i : impressoes) {
            gUsuario = 2;
            mBase.captura({QMessageBox::Yes});
            // No step: any dialog fails the print.
            Piloto nenhum({});
            QVERIFY2(i.imprime(&mJanela), i.nome);
            QCOMPARE(mBase.textos(), existe ? QStringList{QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?")
                                                              .arg(QDir::toNativeSeparators(arquivo))}
                                            : QStringList());
            QVERIFY2(textoDe(arquivo).contains(QString::fromUtf8(i.texto)), qPrintable(i.nome + (": " + textoDe(arquivo))));
            QCOMPARE(status(), QStringLiteral("Impressão gravada no arquivo %1.").arg(QDir::toNativeSeparators(arquivo)));
            // A label's bars are read back as its numbers.
            if (QByteArray(i.nome) == "etiqueta da bolsa") {
                QStringList barras = TestEnv::codigosDeBarras(arquivo);
                barras.sort();
                QCOMPARE(barras, (QStringList{QStringLiteral("000042"), QStringLiteral("10000000011")}));
            }
            existe = true;
        }
        // Nothing printed, nothing chosen before: the dialog proposed a file
        // of a name of its own in the user's folder.
        QCOMPARE(proposto, mCasa.path() + QStringLiteral("/Impressão.pdf"));
    }

    // With no choice made, the first direct print asks it once: the frame's
    // dialog, the document's own name proposed in the user's folder; the
    // prints after it go there without asking, and the next print's
    // proposal, once the choice is changed, is in the folder last used.
    void primeiraImpressaoPergunta()
    {
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("atestado de hoje.pdf"));
        QString proposto;
        gUsuario = 1;
        {
            Piloto piloto({escolhePdf(arquivo, &proposto)});
            QVERIFY(DocumentosDoador::EmitirAtestado(1, &mJanela));
            QCOMPARE(piloto.restantes(), 0);
        }
        QCOMPARE(proposto, mCasa.path() + QStringLiteral("/Atestado.pdf"));
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(textoDe(arquivo).contains(QStringLiteral("Atestamos para os devidos fins")));

        // Asked once: the donor label goes there too.
        gUsuario = 2;
        mBase.captura({QMessageBox::Yes});
        {
            Piloto nenhum({});
            QVERIFY(DocumentosDoador::ImprimirEtiquetaDoador(1, true, &mJanela));
        }
        QVERIFY(textoDe(arquivo).contains(QLatin1String("JOSE CARLOS DA SILVA SANTOS")));

        // The frame's dialog again: the file chosen is shown as it is.
        {
            Piloto piloto({[&proposto](QWidget *modal) {
                auto *nome = modal->findChild<QLineEdit *>(QStringLiteral("filename"));
                QVERIFY(nome);
                proposto = nome->text();
                Piloto::fecha(modal);
            }});
            mMoldura->Item(QStringLiteral("mnuArqConImpressora"))->trigger();
        }
        QCOMPARE(proposto, arquivo);
    }

    // The administrator's card and a user's atestado are previewed first:
    // the preview's Imprimir goes to the frame's choice with no dialog, a
    // file renamed in Arquivo > Configurar Impressora included; the card so
    // printed is recorded.
    void visualizadoImprimeNaEscolha_data()
    {
        QTest::addColumn<int>("usuario");
        QTest::addColumn<bool>("carteira");
        QTest::addColumn<QString>("texto");
        QTest::newRow("carteira do administrador") << 1 << true << "JOSE C. DA S. SANTOS";
        QTest::newRow("atestado de um usuário") << 2 << false << "Atestamos para os devidos fins";
    }
    void visualizadoImprimeNaEscolha()
    {
        QFETCH(int, usuario);
        QFETCH(bool, carteira);
        QFETCH(QString, texto);
        QTemporaryDir pasta;
        const QString primeiro = pasta.filePath(QStringLiteral("primeiro.pdf"));
        const QString renomeado = pasta.filePath(QStringLiteral("renomeado.pdf"));
        for (const QString &arquivo : {primeiro, renomeado}) {
            Piloto piloto({escolhePdf(arquivo)});
            mMoldura->Item(QStringLiteral("mnuArqConImpressora"))->trigger();
        }
        const int antes = historicos(12);
        gUsuario = usuario;
        QString legenda;
        {
            Piloto piloto({[&legenda](QWidget *modal) {
                auto *visor = qobject_cast<frmRelatorio *>(modal);
                QVERIFY2(visor, modal->metaObject()->className());
                legenda = visor->windowTitle();
                // Once the step is over (a call queued to the viewer, no
                // timer): a dialog Imprimir shows is a modal window of its
                // own, which no step takes.
                QMetaObject::invokeMethod(visor, [visor] {
                    for (QAction *a : visor->findChildren<QAction *>())
                        if (a->text() == QLatin1String("Imprimir"))
                            a->trigger();
                    visor->reject();
                }, Qt::QueuedConnection);
            }});
            if (carteira)
                DocumentosDoador::EmitirCarteira(1, &mJanela);
            else
                QVERIFY(DocumentosDoador::EmitirAtestado(1, &mJanela));
            QCOMPARE(piloto.restantes(), 0);
        }
        QVERIFY(!legenda.isEmpty());
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY(!QFile::exists(primeiro));
        QVERIFY2(textoDe(renomeado).contains(texto), qPrintable(textoDe(renomeado)));
        QCOMPARE(historicos(12), antes + (carteira ? 1 : 0));
    }

    // A book printed from its window (Ferramentas > Livros) asks where it
    // goes, as every list does: the frame's dialog, the book's own name
    // proposed in the folder last used, whatever file a label went into
    // before (left as it was); a file that exists is replaced only when the
    // user says so in the dialog, and never asked about twice.
    void livroPerguntaOndeImprimir()
    {
        QTemporaryDir pasta;
        const QString etiqueta = pasta.filePath(QStringLiteral("etiqueta.pdf"));
        {
            Piloto piloto({escolhePdf(etiqueta)});
            mMoldura->Item(QStringLiteral("mnuArqConImpressora"))->trigger();
        }
        {
            Piloto nenhum({});
            ImprimeEtiquetaBolsa(true, 42, 1, false, false, &mJanela);
        }
        QFile arquivoEtiqueta(etiqueta);
        QVERIFY(arquivoEtiqueta.open(QIODevice::ReadOnly));
        const QByteArray daEtiqueta = arquivoEtiqueta.readAll();
        arquivoEtiqueta.close();
        QVERIFY(!daEtiqueta.isEmpty());

        const QString livroPdf = pasta.filePath(QStringLiteral("Livro de Coleta.pdf"));
        frmLivro2 livro;
        livro.setGuardaPosicao(false);
        livro.setWindowTitle(QStringLiteral("Livro de Coleta"));
        livro.setLivro(QStringLiteral("Coleta"));
        livro.mskDataInicial->setText(QStringLiteral("01/06/2024"));
        livro.mskDataFinal->setText(QStringLiteral("30/06/2024"));
        QSignalSpy fim(&livro, &frmPeriodo::execucaoConcluida);
        QString proposto;
        {
            Piloto piloto({escolhePdf(QString(), &proposto)});
            livro.Imprimir(true);
            QVERIFY(TestEnv::ate([&] { return !fim.isEmpty(); }));
            QCOMPARE(piloto.restantes(), 0);
        }
        QCOMPARE(proposto, livroPdf);
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
        QVERIFY2(textoDe(livroPdf).contains(QLatin1String("JOSE CARLOS DA SILVA SANTOS")), qPrintable(textoDe(livroPdf)));
        QCOMPARE(status(), QStringLiteral("Impressão gravada no arquivo %1.").arg(QDir::toNativeSeparators(livroPdf)));
        QVERIFY(arquivoEtiqueta.open(QIODevice::ReadOnly));
        QCOMPARE(arquivoEtiqueta.readAll(), daEtiqueta);
        arquivoEtiqueta.close();

        // Printed again: asked again; the file that is there now is replaced
        // only when the user says so.
        const auto marca = [&livroPdf] {
            QFile f(livroPdf);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("marca") == 5;
        };
        for (const bool substitui : {false, true}) {
            QVERIFY(marca());
            QString pergunta;
            QList<Piloto::Passo> passos{escolhePdf(QString()), [&pergunta, substitui](QWidget *modal) {
                                            auto *caixa = qobject_cast<QMessageBox *>(modal);
                                            QVERIFY2(caixa, modal->metaObject()->className());
                                            pergunta = caixa->text();
                                            caixa->button(substitui ? QMessageBox::Yes : QMessageBox::No)->click();
                                        }};
            // Declined: the dialog is back, and is cancelled.
            if (!substitui)
                passos << [](QWidget *modal) { Piloto::fecha(modal); };
            const qsizetype antes = fim.size();
            {
                Piloto piloto(passos);
                livro.Imprimir(true);
                QVERIFY(TestEnv::ate([&] { return fim.size() > antes; }));
                QCOMPARE(piloto.restantes(), 0);
            }
            QVERIFY2(pergunta.contains(livroPdf), qPrintable(pergunta));
            QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
            QFile f(livroPdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll() == "marca", !substitui);
        }
        QVERIFY2(textoDe(livroPdf).contains(QLatin1String("JOSE CARLOS DA SILVA SANTOS")), qPrintable(textoDe(livroPdf)));
    }

    // The README's list of the prints without a dialog is the program's:
    // the documents and labels this test prints with no step, and those the
    // other windows' tests print so; no list or book is among them.
    void listaDoReadme()
    {
        QFile leiame(TestEnv::sourceDir() + QStringLiteral("/README.md"));
        QVERIFY(leiame.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString texto = QString::fromUtf8(leiame.readAll()).simplified();
        const QString inicio = QStringLiteral("- A print without a dialog (");
        const qsizetype de = texto.indexOf(inicio);
        const qsizetype ate = texto.indexOf(QStringLiteral(") goes where"), de);
        QVERIFY2(de >= 0 && ate > de, "README.md: no bullet \"A print without a dialog (...) goes where\"");
        QStringList itens = texto.mid(de + inicio.size(), ate - de - inicio.size())
                                .replace(QStringLiteral(", and "), QStringLiteral(", "))
                                .split(QStringLiteral(", "));
        const QStringList programa{
            "the atestado printed by the administrator", // escolhaDaMoldura
            "the donor's card printed by any other user", // escolhaDaMoldura
            "the donor's label",                          // escolhaDaMoldura
            "the bag and transfusion labels",             // escolhaDaMoldura, the transfusion windows' tests
            "the exam report and the card's letter",      // escolhaDaMoldura, tst_LaudoDoador
            "the letters of Ferramentas > Cartas",        // tst_frmCarRecLaudo
            "the collection and processing labels",       // tst_frmColeta, tst_frmProcessamento
            "Imprimir in a preview",                      // visualizadoImprimeNaEscolha
        };
        QCOMPARE(itens, programa);
        for (const QString &i : std::as_const(itens))
            QVERIFY2(!i.contains(QLatin1String("book")) && !i.contains(QLatin1String("list")), qPrintable(i));
    }

    // Arquivo > Configurar Impressora makes a choice, printing nothing: the
    // dialog says so.
    void configurarImpressoraEscolhe()
    {
        QString titulo;
        QString botao;
        {
            Piloto piloto({[&](QWidget *modal) {
                auto *botoes = modal->findChild<QDialogButtonBox *>();
                QVERIFY(botoes && botoes->button(QDialogButtonBox::Ok));
                titulo = modal->windowTitle();
                botao = botoes->button(QDialogButtonBox::Ok)->text().remove(QLatin1Char('&'));
                Piloto::fecha(modal);
            }});
            mMoldura->Item(QStringLiteral("mnuArqConImpressora"))->trigger();
            QCOMPARE(piloto.restantes(), 0);
        }
        QCOMPARE(titulo, QStringLiteral("Configurar Impressora"));
        QCOMPARE(botao, QStringLiteral("OK"));
        // A print that asks where it goes still reads as a print.
        gUsuario = 1;
        {
            Piloto piloto({[&](QWidget *modal) {
                auto *botoes = modal->findChild<QDialogButtonBox *>();
                QVERIFY(botoes && botoes->button(QDialogButtonBox::Ok));
                titulo = modal->windowTitle();
                Piloto::fecha(modal);
            }});
            QVERIFY(!DocumentosDoador::EmitirAtestado(1, &mJanela));
            QCOMPARE(piloto.restantes(), 0);
        }
        QVERIFY(titulo != QStringLiteral("Configurar Impressora"));
        QVERIFY2(mBase.textos().isEmpty(), qPrintable(mBase.textos().join(QLatin1Char('|'))));
    }

    // In the frame, the reception's Laudo of a donation whose card is
    // released is off and says why, over its button and in the status bar.
    void laudoIndisponivelDizPorque()
    {
        auto *doacao = new frmDoacao;
        mMoldura->adicionaFilho(doacao);
        doacao->AtualizaDados(1, -1, QString());
        QAction *botao = mMoldura->Botao(QStringLiteral("botLaudo"));
        QAction *item = mMoldura->Item(QStringLiteral("mnuArqLaudo"));
        QVERIFY(botao->isVisible());
        QVERIFY(!botao->isEnabled());
        QVERIFY(!item->isEnabled());
        const QString motivo = LaudoDoador::MotivoSemLaudo(1);
        QVERIFY(motivo.startsWith(QStringLiteral("A carteira de doação desta doação está liberada")));
        for (QAction *a : {botao, item}) {
            QCOMPARE(a->toolTip(), motivo);
            QCOMPARE(a->statusTip(), motivo);
        }
        // The toolbar's button itself carries them.
        auto *barra = mMoldura->findChild<QToolBar *>(QStringLiteral("tbBarra"));
        QVERIFY(barra);
        QWidget *naBarra = barra->widgetForAction(botao);
        QVERIFY(naBarra);
        QCOMPARE(naBarra->toolTip(), motivo);
        QCOMPARE(naBarra->statusTip(), motivo);
        // Donation 2's card is held: the report is offered, with its own tip.
        doacao->AtualizaDados(2, -1, QString());
        QVERIFY(botao->isEnabled());
        QCOMPARE(botao->toolTip(), QStringLiteral("Laudo"));
        QVERIFY(botao->statusTip().isEmpty());
    }

    // A print refused (a bag not released, a card held) says so before any
    // dialog, with no choice made yet, and writes nothing.
    void recusaAntesDeDialogo_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("recusa");
        QTest::newRow("etiqueta da bolsa") << "etiqueta da bolsa"
                                           << "Etiqueta não impressa: o componente não está liberado para uso!";
        QTest::newRow("carteira") << "carteira" << "A carteira de doação não está liberada para esta doação!";
        QTest::newRow("laudo") << "laudo" << "A carteira de doação desta doação está liberada";
    }
    void recusaAntesDeDialogo()
    {
        QFETCH(QString, documento);
        QFETCH(QString, recusa);
        {
            Piloto nenhum({});
            if (documento == QLatin1String("etiqueta da bolsa"))
                ImprimeEtiquetaBolsa(true, 43, 1, false, false, &mJanela);
            else if (documento == QLatin1String("carteira"))
                DocumentosDoador::EmitirCarteira(2, &mJanela);
            else
                LaudoDoador::EmitirLaudo(1, &mJanela);
        }
        QCOMPARE(mBase.textos().size(), 1);
        QVERIFY2(mBase.textos().first().startsWith(recusa), qPrintable(mBase.textos().first()));
        QVERIFY(QDir(mCasa.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
    }

private:
    QString status() const
    {
        const QList<QLabel *> paineis = mMoldura->findChildren<QLabel *>();
        for (QLabel *p : paineis)
            if (p->text().startsWith(QStringLiteral("Impressão")))
                return p->text();
        return {};
    }
    int historicos(int codigo)
    {
        return mBase.valor(QStringLiteral("SELECT COUNT(*) FROM HISTORICO_DOACAO WHERE DOACAO=1 AND HISTORICO=?"),
                           {codigo})
            .toInt();
    }

    QTemporaryDir mCasa;
    BaseDoacao mBase;
    std::unique_ptr<frmMain> mMoldura;
    QWidget mJanela;
};

QTEST_MAIN(tst_ImpressaoSemImpressora)
#include "tst_ImpressaoSemImpressora.moc"
