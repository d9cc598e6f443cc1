/*
 * Checks that BaixaArquivo fetches a file over HTTP, over FTP or from a local folder, stores it
 * byte for byte, and on failure returns false with one critical message. The HTTP server runs in
 * its own thread for the whole test run and records the paths asked for, while the FTP server
 * lives only inside its one test. Before each test a new frame is built and a hook gathers the
 * message boxes as text in mMensagens, so no person has to close a box. Either server must be
 * started with inicia before its porta is used in an address.
 */
#include "session/FileFetch.h"
#include "session/Mensagens.h"
#include "session/RunState.h"
#include "app/frmMain.h"
#include "tests/support/PortaRecusada.h"
#include "tests/support/TestEnv.h"

#include <QtTest>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

namespace {

/** A small HTTP server on 127.0.0.1 in a thread of its own, since the
 *  download blocks the GUI thread while it runs. */
class ServidorHttp : public QThread
{
public:
    struct Resposta
    {
        int status = 200;
        QByteArray corpo;
    };

    ~ServidorHttp() override
    {
        // An idle run looks at mParar about every 50 ms, so this ends quickly. The wait has to
        // finish before the members are destroyed, because run still uses them.
        mParar = true;
        wait();
    }

    void inicia(const QHash<QByteArray, Resposta> &rotas)
    {
        // The routes are in place before the thread starts, which is why run reads them without
        // the lock. A second call while the thread runs would change them under it.
        mRotas = rotas;
        start();
        // Blocks until run has stored the port; without this, porta could still return 0.
        mPronto.acquire();
    }
    quint16 porta() const { return mPorta; }
    QList<QByteArray> pedidos() const
    {
        // The server thread may be appending at this moment, so the caller gets a copy made under
        // the lock.
        QMutexLocker trava(&mTrava);
        return mPedidos;
    }

protected:
    void run() override
    {
        // Created inside run so that it belongs to this thread, which drives it with blocking
        // waits instead of an event loop.
        QTcpServer servidor;
        // Port 0 lets the system pick a free port. If listening fails, serverPort gives 0, which
        // initTestCase checks for.
        servidor.listen(QHostAddress::LocalHost, 0);
        mPorta = servidor.serverPort();
        mPronto.release();
        while (!mParar) {
            if (!servidor.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> s(servidor.nextPendingConnection());
            QByteArray pedido;
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the headers, or until two seconds pass without data.
            while (!pedido.contains("\r\n\r\n") && s->waitForReadyRead(2000))
                pedido += s->readAll();
            // "GET /modelos/carta.dot HTTP/1.1" gives "/modelos/carta.dot" at index 1. An empty
            // request gives an empty path, which is recorded and answered with 404 like other
            // unknown paths.
            const QByteArray caminho = pedido.split(' ').value(1);
            {
                // Recorded before the answer is sent, so a test whose download has returned finds
                // its path in pedidos.
                QMutexLocker trava(&mTrava);
                mPedidos << caminho;
            }
            const Resposta r = mRotas.value(caminho, Resposta{404, "Not Found"});
            QByteArray saida = "HTTP/1.1 " + QByteArray::number(r.status)
                               + (r.status == 200 ? " OK" : " Error") + "\r\nContent-Length: "
                               + QByteArray::number(r.corpo.size()) + "\r\nConnection: close\r\n\r\n" + r.corpo;
            s->write(saida);
            s->waitForBytesWritten(2000);
            s->disconnectFromHost();
            // With nothing left to send, disconnectFromHost may already have closed the socket,
            // and waiting on an unconnected one is an error in Qt.
            if (s->state() != QAbstractSocket::UnconnectedState)
                s->waitForDisconnected(2000);
        }
    }

private:
    QHash<QByteArray, Resposta> mRotas;
    // Written by the server thread and read by the test thread.
    std::atomic<quint16> mPorta{0};
    std::atomic<bool> mParar{false};
    QSemaphore mPronto;
    mutable QMutex mTrava;
    QList<QByteArray> mPedidos;
};

/** A minimal FTP server on 127.0.0.1 (one file, passive mode), in a thread
 *  of its own like the HTTP one. */
class ServidorFtp : public QThread
{
public:
    ~ServidorFtp() override
    {
        // atende does not look at mParar, so a client that keeps its control connection open
        // delays the wait until it has been silent for two seconds.
        mParar = true;
        wait();
    }

    void inicia(const QByteArray &nome, const QByteArray &conteudo)
    {
        mNome = nome;
        mConteudo = conteudo;
        start();
        mPronto.acquire();
    }
    quint16 porta() const { return mPorta; }

protected:
    void run() override
    {
        QTcpServer controle;
        controle.listen(QHostAddress::LocalHost, 0);
        mPorta = controle.serverPort();
        mPronto.release();
        while (!mParar) {
            if (!controle.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> s(controle.nextPendingConnection());
            atende(*s);
        }
    }

private:
    // Serves one control connection until QUIT, a disconnect or two seconds of silence. A client
    // must send EPSV before each RETR, because a finished transfer closes the data listener.
    void atende(QTcpSocket &s)
    {
        auto responde = [&s](const QByteArray &linha) {
            s.write(linha + "\r\n");
            s.waitForBytesWritten(2000);
        };
        QTcpServer dados;
        responde("220 pronto");
        while (s.state() == QAbstractSocket::ConnectedState) {
            if (!s.canReadLine() && !s.waitForReadyRead(2000))
                return;
            while (s.canReadLine()) {
                const QByteArray linha = s.readLine().trimmed();
                // Only the first space splits the line: "SIZE carta.dot" gives SIZE and
                // "carta.dot", while "PWD" has no space and is a command without argument.
                const qsizetype espaco = linha.indexOf(' ');
                const QByteArray comando = (espaco < 0 ? linha : linha.left(espaco)).toUpper();
                const QByteArray argumento = espaco < 0 ? QByteArray() : linha.mid(espaco + 1);
                if (comando == "USER")
                    responde("331 senha");
                else if (comando == "PASS")
                    responde("230 ok");
                else if (comando == "PWD")
                    responde("257 \"/\"");
                else if (comando == "CWD")
                    responde(argumento == "modelos" ? "250 ok" : "550 sem pasta");
                else if (comando == "TYPE")
                    responde("200 ok");
                else if (comando == "EPSV") {
                    // The data port listens before it is announced, so the client can connect as
                    // soon as it reads the reply. Port 50000 would be sent as "(|||50000|)".
                    dados.listen(QHostAddress::LocalHost, 0);
                    responde("229 passivo (|||" + QByteArray::number(dados.serverPort()) + "|)");
                } else if (comando == "SIZE")
                    responde(argumento == mNome ? "213 " + QByteArray::number(mConteudo.size()) : "550 nao ha");
                else if (comando == "RETR") {
                    // Refused before the 150 reply, so the server does not wait for a data
                    // connection that has nothing to carry.
                    if (argumento != mNome) {
                        responde("550 nao ha");
                        continue;
                    }
                    responde("150 enviando");
                    if (dados.waitForNewConnection(2000)) {
                        std::unique_ptr<QTcpSocket> d(dados.nextPendingConnection());
                        d->write(mConteudo);
                        d->waitForBytesWritten(2000);
                        // Closing the data connection is what tells the client that the file has
                        // ended, so it comes before the 226 reply.
                        d->disconnectFromHost();
                        if (d->state() != QAbstractSocket::UnconnectedState)
                            d->waitForDisconnected(2000);
                    }
                    // The listener has to be closed before the next EPSV can listen again.
                    dados.close();
                    responde("226 fim");
                } else if (comando == "QUIT") {
                    responde("221 tchau");
                    return;
                } else
                    responde("502 nao");
            }
        }
    }

    QByteArray mNome;
    QByteArray mConteudo;
    std::atomic<quint16> mPorta{0};
    std::atomic<bool> mParar{false};
    QSemaphore mPronto;
};

// The length is explicit because the text holds a NUL, where a plain C string would end. It is 30
// bytes up to the second line break, then the NUL, the five of "bytes" and 0xff: 37. Changing the
// text means changing the number.
const QByteArray kModelo("{\\rtf1 modelo\r\nsegunda linha\r\n\0bytes\xff", 37);

} // namespace

class tst_BaixaArquivo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void arquivo();
    void substituiArquivoExistente();
    void pastaInformada();
    void falhas_data();
    void falhas();
    void servidorInacessivel();
    void caminhoLocal();
    void ftp();
    void nomesForaDaPasta_data();
    void nomesForaDaPasta();
    void modeloAusenteNomeiaAChave_data();
    void modeloAusenteNomeiaAChave();

private:
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/modelos").arg(mServidor.porta()); }

    // Shared by all the tests, so its list of requests keeps growing; tests look at the last entry
    // or compare sizes before and after.
    ServidorHttp mServidor;
    std::unique_ptr<frmMain> mFrame;
    QStringList mMensagens;
};

void tst_BaixaArquivo::initTestCase()
{
    // The hook set in init expects this name as the title of the failure boxes.
    QCoreApplication::setApplicationName("Zelbo");
    // "/modelos/falta.dot" has no route, which is how falhas gets its 404.
    mServidor.inicia({
        {"/modelos/carta.dot", {200, kModelo}},
        {"/modelos/pagina.dot", {200, "<!doctype HTML PUBLIC>\n<html><body>erro</body></html>\n"}},
        {"/modelos/pagina2.dot", {200, "<!DocType Html>"}},
        {"/modelos/vazio.dot", {200, ""}},
        {"/modelos/html-no-meio.dot", {200, "linha um\n<!DOCTYPE HTML>\n"}},
        {"/modelos/erro-html.dot", {500, "<!DOCTYPE HTML>\n<p>erro</p>"}},
    });
    QVERIFY(mServidor.porta() != 0);
}

void tst_BaixaArquivo::cleanupTestCase()
{
    AppTemp::cleanUp();
}

void tst_BaixaArquivo::init()
{
    // init runs before each data row as well, so messages do not carry over from one row to the
    // next.
    mMensagens.clear();
    // Returning Ok at once keeps a box from blocking the run. A box with another icon or title
    // gets a prefix that makes an exact comparison fail.
    Mensagens::setHook([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                              QMessageBox::StandardButtons) {
        // Failures are shown critical, under the program's title.
        mMensagens << (icon == QMessageBox::Critical && title == QStringLiteral("Zelbo")
                           ? text : QStringLiteral("unexpected box: ") + text);
        return QMessageBox::Ok;
    });
    mFrame = std::make_unique<frmMain>();
}

void tst_BaixaArquivo::cleanup()
{
    // The frame goes while the hook is still set, so a box shown during its destruction would not
    // open on screen.
    mFrame.reset();
    Mensagens::setHook({});
}

void tst_BaixaArquivo::arquivo()
{
    // Without a third argument the file goes to the program's temporary folder; the next test
    // passes an empty QString for the same result.
    QVERIFY(mFrame->BaixaArquivo("carta.dot", base()));
    QVERIFY(mMensagens.isEmpty());
    QCOMPARE(mServidor.pedidos().last(), QByteArray("/modelos/carta.dot"));
    QFile f(QDir(AppTemp::folder()).filePath("carta.dot"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The line breaks, the NUL and the 0xff would show any text conversion or early cut.
    QCOMPARE(f.readAll(), kModelo);

    // The program's temporary folder is its own, inside the system's.
    QVERIFY(AppTemp::folder().startsWith(QDir::tempPath() + "/"));
    QVERIFY(AppTemp::folder() != QDir::tempPath());
}

void tst_BaixaArquivo::substituiArquivoExistente()
{
    const QString destino = QDir(AppTemp::folder()).filePath("carta.dot");
    QFile antigo(destino);
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    // The old file is longer than the 37 bytes of the new one, so writing over it without
    // truncating would leave a tail of x and fail the comparison.
    antigo.write(QByteArray(500, 'x'));
    antigo.close();

    QVERIFY(mFrame->BaixaArquivo("carta.dot", base(), QString()));
    QFile f(destino);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), kModelo);
}

void tst_BaixaArquivo::pastaInformada()
{
    QTemporaryDir pasta;
    // The address ends in a slash here, and the path requested must still have a single one before
    // the name.
    QVERIFY(mFrame->BaixaArquivo("carta.dot", base() + "/", pasta.path()));
    QCOMPARE(mServidor.pedidos().last(), QByteArray("/modelos/carta.dot"));
    QFile f(pasta.filePath("carta.dot"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), kModelo);
}

void tst_BaixaArquivo::falhas_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QString>("mensagem");

    // The first three rows are answered with status 200 and fail for their content, so their
    // message carries no code. With an error status the code is shown, even when the body is an
    // HTML page.
    const QString erro = "Ocorreu um erro durante a transferência do arquivo:";
    QTest::newRow("HTML page") << "pagina.dot" << erro;
    QTest::newRow("HTML page, mixed case") << "pagina2.dot" << erro;
    QTest::newRow("empty body") << "vazio.dot" << erro;
    QTest::newRow("404 with a plain body") << "falta.dot" << erro + " HTTP 404";
    QTest::newRow("500 with a page") << "erro-html.dot" << erro + " HTTP 500";
}

void tst_BaixaArquivo::falhas()
{
    QFETCH(QString, arquivo);
    QFETCH(QString, mensagem);

    const QString destino = QDir(AppTemp::folder()).filePath(arquivo);
    QFile antigo(destino);
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    // Puts an earlier file in place, so the last check proves that a failed download removes it.
    antigo.write("anterior");
    antigo.close();

    QVERIFY(!mFrame->BaixaArquivo(arquivo, base()));
    QCOMPARE(mMensagens, QStringList{mensagem + "\nArquivo procurado: " + base() + "/" + arquivo});
    // Neither the old file nor the answer is left under the expected name.
    QVERIFY(!QFile::exists(destino));
}

void tst_BaixaArquivo::servidorInacessivel()
{
    const TestEnv::PortaRecusada fechado;
    const quint16 porta = fechado.porta();
    QVERIFY(porta != 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(porta);

    QVERIFY(!mFrame->BaixaArquivo("carta.dot", url));
    QCOMPARE(mMensagens.size(), 1);
    // The reason between these two parts is not compared; only the fixed opening and the address
    // are.
    QVERIFY(mMensagens.first().startsWith("Ocorreu um erro durante a transferência do arquivo: "));
    QVERIFY(mMensagens.first().endsWith("\nArquivo procurado: " + url + "/carta.dot"));

    // Only network and local sources are fetched.
    mMensagens.clear();
    QVERIFY(!mFrame->BaixaArquivo("carta.dot", "gopher://127.0.0.1/x"));
    QCOMPARE(mMensagens.size(), 1);
}

void tst_BaixaArquivo::caminhoLocal()
{
    // A report path beside the program is a plain folder.
    QTemporaryDir origem;
    QFile f(origem.filePath("crpEstatistica.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\"layout\": 1}\n");
    f.close();

    QVERIFY(mFrame->BaixaArquivo("crpEstatistica.json", origem.path()));
    QFile copia(QDir(AppTemp::folder()).filePath("crpEstatistica.json"));
    QVERIFY(copia.open(QIODevice::ReadOnly));
    QCOMPARE(copia.readAll(), QByteArray("{\"layout\": 1}\n"));

    QVERIFY(!mFrame->BaixaArquivo("inexistente.json", origem.path()));
    // A count of one also shows that the successful copy above raised no message.
    QCOMPARE(mMensagens.size(), 1);
    QVERIFY(mMensagens.first().endsWith("\nArquivo procurado: " + origem.path() + "/inexistente.json"));

    // A line with HTML after the first one is data.
    mMensagens.clear();
    QVERIFY(mFrame->BaixaArquivo("html-no-meio.dot", base()));
    QVERIFY(mMensagens.isEmpty());
}

void tst_BaixaArquivo::ftp()
{
    ServidorFtp servidor;
    servidor.inicia("carta.dot", kModelo);
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/modelos").arg(servidor.porta());

    QVERIFY(mFrame->BaixaArquivo("carta.dot", url));
    QVERIFY(mMensagens.isEmpty());
    QFile f(QDir(AppTemp::folder()).filePath("carta.dot"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), kModelo);

    // The server answers 550 to both SIZE and RETR for this name, and the user must see a single
    // message.
    QVERIFY(!mFrame->BaixaArquivo("falta.dot", url));
    QCOMPARE(mMensagens.size(), 1);
    QVERIFY(mMensagens.first().endsWith("\nArquivo procurado: " + url + "/falta.dot"));
}

void tst_BaixaArquivo::nomesForaDaPasta_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("parent folder") << "../vitima.dot";
    // The folder is not known when the table is built, so the test replaces %RAIZ% with it.
    QTest::newRow("absolute path") << "%RAIZ%/vitima.dot";
    QTest::newRow("folder part") << "sub/../../vitima.dot";
    QTest::newRow("Windows folder part") << "..\\vitima.dot";
    QTest::newRow("drive") << "C:vitima.dot";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("empty") << "";
}

void tst_BaixaArquivo::nomesForaDaPasta()
{
    // Only a plain file name is joined to the folder: nothing outside it is
    // written, nor deleted when the download fails, and nothing is asked.
    QFETCH(QString, nome);
    QTemporaryDir raiz;
    // The subfolder must exist for "sub/../../vitima.dot" to resolve: from "pasta" it goes down
    // one level and up two, ending at the victim file beside "pasta".
    QVERIFY(QDir(raiz.path()).mkpath("pasta/sub"));
    nome.replace("%RAIZ%", raiz.path());
    const QString vitima = raiz.filePath("vitima.dot");
    QFile f(vitima);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("meu");
    f.close();
    // Earlier tests have left requests in the list, so only its growth tells whether this name
    // reached the server.
    const qsizetype pedidos = mServidor.pedidos().size();

    QVERIFY(!mFrame->BaixaArquivo(nome, base(), raiz.filePath("pasta")));
    QCOMPARE(mMensagens, QStringList{"Nome de arquivo inválido: " + nome + "\n" + base()});
    QCOMPARE(TestEnv::readFile(vitima), QByteArray("meu"));
    QCOMPARE(mServidor.pedidos().size(), pedidos);
    // Only files are listed, so the "sub" folder made above does not count.
    QCOMPARE(QDir(raiz.filePath("pasta")).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

// A template missing where the INI sends the program: the message names the
// file looked for and the key that says where templates live, and says when
// the key is empty.
void tst_BaixaArquivo::modeloAusenteNomeiaAChave_data()
{
    QTest::addColumn<bool>("vazia");
    QTest::newRow("empty key") << true;
    QTest::newRow("folder without the template") << false;
}

void tst_BaixaArquivo::modeloAusenteNomeiaAChave()
{
    QFETCH(bool, vazia);
    QTemporaryDir pasta;
    const QString antes = gDocumentReport;
    gDocumentReport = vazia ? QString() : pasta.path();
    // A failed QVERIFY returns from the function at once; the guard restores the global on that
    // path too, so later tests see the original value.
    const auto volta = qScopeGuard([antes] { gDocumentReport = antes; });
    QVERIFY(!mFrame->BaixaArquivo("ovd_recepcao_carta_enviar_carteira_doacao.doc", gDocumentReport));
    QCOMPARE(mMensagens.size(), 1);
    const QStringList linhas = mMensagens.first().split('\n');
    QCOMPARE(linhas.size(), 3);
    QVERIFY2(linhas.at(0).startsWith("Ocorreu um erro durante a transferência do arquivo: "), qPrintable(linhas.at(0)));
    // With the key empty the address part vanishes and the line reads "Arquivo procurado: /"
    // followed by the name.
    QCOMPARE(linhas.at(1), "Arquivo procurado: " + gDocumentReport + "/ovd_recepcao_carta_enviar_carteira_doacao.doc");
    QVERIFY2(linhas.at(2).startsWith("O endereço vem da chave DocumentReport da seção [Others] de "),
             qPrintable(linhas.at(2)));
    // Compared with the flag, so the ending must be present for an empty key and absent for a
    // folder that merely lacks the template.
    QCOMPARE(linhas.at(2).endsWith(", que está vazia."), vazia);
}

QTEST_MAIN(tst_BaixaArquivo)
#include "tst_BaixaArquivo.moc"
