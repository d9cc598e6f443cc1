/*
 * Makes a Firebird database refuse writes and checks what ErroBanco turns the engine's text into.
 * initTestCase builds a temporary database whose trigger, procedure and table check refuse rows
 * according to their ID and value, and opens the one connection that the later steps share.
 * erroDoMotor sends a row down a chosen write path and hands back the error text from the object
 * that ran it, which textoParaUsuario then translates. The remaining tests mostly feed fixed texts
 * to the same translation, to show which parts are replaced, which are cut and which must stay.
 */
#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransacaoSemEspera.h"
#include "tests/support/TestEnv.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// What a lost connection is told, in full.
const QString perdida = QStringLiteral(
    "A conexão com o banco de dados foi perdida: isto não foi feito. O servidor parou ou não respondeu, a rede "
    "caiu, ou o banco foi fechado para manutenção. Confira se o servidor e a rede estão no ar e tente de novo: o programa se conecta "
    "outra vez sozinho assim que o servidor responder. Feche e abra de novo as janelas que ficaram em branco.");

} // namespace

/** A database's refusal in the user's words: the engine raises each error
 *  itself, through every way a save reaches it (a statement alone, one in
 *  a transaction, a record set's save, the transaction that never waits),
 *  and the text a user reads keeps an exception's message alone, or what
 *  failed without the trace of the procedures and triggers. */
class tst_ErroBanco : public QObject
{
    Q_OBJECT
    QTemporaryDir mDir;
    // Declared after mDir, so it is destroyed first: the connection object is gone before the
    // directory that holds its database file is removed.
    DbConnection mDb;

    // Travels through the test table as an int column and is cast back in textoParaUsuario.
    enum Caminho { Sozinho, EmTransacao, ConjuntoDeRegistros, SemEspera };

    // The engine's text of the insert of (id, v), through caminho.
    QString erroDoMotor(Caminho caminho, int id, int v)
    {
        const QString sql = QStringLiteral("INSERT INTO T (ID, V) VALUES (?, ?)");
        switch (caminho) {
        case Sozinho:
            // An empty result means the row was accepted; the caller treats that as a failure,
            // since each row it sends is meant to be refused.
            if (mDb.Execute(sql, {id, v}))
                return {};
            return mDb.lastError();
        case EmTransacao: {
            // A failed start is labelled instead of returned empty, so it cannot pass for the
            // refusal under test: the later comparison fails and shows this text.
            if (!mDb.BeginTrans())
                return QStringLiteral("no transaction: ") + mDb.lastError();
            const bool ok = mDb.Execute(sql, {id, v});
            // Copied before the rollback, so that nothing RollbackTrans does to the connection's
            // last error can reach the result. The rollback runs on success too, so even an
            // accepted row would not stay in T.
            const QString erro = mDb.lastError();
            mDb.RollbackTrans();
            return ok ? QString() : erro;
        }
        case ConjuntoDeRegistros: {
            // No test row has ID 0, so this opens empty and only supplies the columns for AddNew.
            // The insert is then made by UpdateBatch, and its refusal is read from the record set,
            // not from the connection.
            const RecordsetPtr rs = mDb.openRecordset(QStringLiteral("SELECT ID, V FROM T WHERE ID=0"));
            if (!rs)
                return QStringLiteral("no record set: ") + mDb.lastError();
            rs->AddNew();
            rs->setValue(QStringLiteral("ID"), id);
            rs->setValue(QStringLiteral("V"), v);
            if (rs->UpdateBatch())
                return {};
            return rs->lastError();
        }
        case SemEspera: {
            // This path keeps its own error text, so it is read from t while t is still in scope.
            // A result other than Feito counts as a refusal.
            TransacaoSemEspera t;
            if (!t.inicia(mDb))
                return QStringLiteral("no transaction: ") + t.erro();
            if (t.executa(sql, {id, v}) == TransacaoSemEspera::Feito)
                return {};
            return t.erro();
        }
        }
        // Reached only by a value outside the enum, since each of the four cases returns by
        // itself.
        return {};
    }

private slots:
    void initTestCase()
    {
        const QString path = mDir.path() + QStringLiteral("/e.fdb");
        // The ID picks the refusal. With 2 the trigger calls the procedure, which raises the
        // exception with words built at run time; with 3 the trigger raises it with its declared
        // words; with 4 it divides by zero. Another ID passes the trigger and is left to the check
        // V > 0. SET TERM changes the terminator so that the semicolons inside the bodies do not
        // end the CREATE statements.
        TestEnv::createDatabase(path, QStringLiteral(
            "CREATE EXCEPTION E_RECUSA 'Recusado - como declarado.';\n"
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER, CONSTRAINT CK_T_POSITIVO CHECK (V > 0));\n"
            "SET TERM ^ ;\n"
            "CREATE PROCEDURE CONFERE (ID INTEGER) AS\n"
            "BEGIN\n"
            "  IF (ID = 2) THEN\n"
            "    EXCEPTION E_RECUSA 'O valor ' || ID || ' já é de outro - escolha outro.';\n"
            "END^\n"
            "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT AS\n"
            "DECLARE VARIABLE ZERO INTEGER = 0;\n"
            "BEGIN\n"
            "  EXECUTE PROCEDURE CONFERE(NEW.ID);\n"
            "  IF (NEW.ID = 3) THEN EXCEPTION E_RECUSA;\n"
            "  IF (NEW.ID = 4) THEN NEW.V = 1 / ZERO;\n"
            "END^\n"
            "SET TERM ; ^\n"));
        QVERIFY(mDb.open(TestEnv::embedded(path)));
    }

    void textoParaUsuario_data()
    {
        QTest::addColumn<int>("caminho");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("v");
        // The whole text for an exception; otherwise a part of what failed.
        QTest::addColumn<bool>("excecao");
        QTest::addColumn<QString>("texto");
        const struct
        {
            const char *nome;
            int id;
            int v;
            bool excecao;
            const char *texto;
        } casos[] = {
            {"exception with its words, from a procedure in a trigger", 2, 1, true,
             "O valor 2 já é de outro - escolha outro."},
            {"exception with its declared words", 3, 1, true, "Recusado - como declarado."},
            {"engine error in a trigger", 4, 1, false, "divide by zero"},
            {"check of the table", 5, -1, false, "CK_T_POSITIVO"},
        };
        const struct
        {
            const char *nome;
            Caminho caminho;
        } caminhos[] = {{"alone", Sozinho},
                        {"in a transaction", EmTransacao},
                        {"record set", ConjuntoDeRegistros},
                        {"no wait", SemEspera}};
        // Crosses the 4 refusals with the 4 paths into 16 rows, named like "check of the table, no
        // wait". The same expected text serves all paths, so a path that words its error
        // differently shows up here.
        for (const auto &c : casos)
            for (const auto &w : caminhos)
                QTest::addRow("%s, %s", c.nome, w.nome)
                    << int(w.caminho) << c.id << c.v << c.excecao << QString::fromUtf8(c.texto);
    }
    void textoParaUsuario()
    {
        QFETCH(int, caminho);
        QFETCH(int, id);
        QFETCH(int, v);
        QFETCH(bool, excecao);
        QFETCH(QString, texto);
        const QString motor = erroDoMotor(Caminho(caminho), id, v);
        QVERIFY2(!motor.isEmpty(), "the engine took the row");
        const QString usuario = ErroBanco::paraUsuario(motor);
        // An exception's text must match whole, which also proves that nothing of the engine's
        // wrapping is left. For other errors only a fragment is required, so the trace is looked
        // for separately.
        if (excecao) {
            QCOMPARE(usuario, texto);
        } else {
            QVERIFY2(usuario.contains(texto), qPrintable(usuario));
            for (const char *rastro : {"At trigger", "At procedure", "line:"})
                QVERIFY2(!usuario.contains(QLatin1String(rastro)), qPrintable(usuario));
        }
        // The window's own words around the error stay.
        QCOMPARE(ErroBanco::paraUsuario(QStringLiteral("Não foi possível gravar!\n") + motor),
                 QStringLiteral("Não foi possível gravar!\n") + usuario);
    }

    // A statement a window put in its text never reaches the user; what the
    // window and the engine said stays.
    void semComando_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("usuario");
        // Stands in the middle of the expected result too: a text about an unknown table is not
        // reworded, only the statement before it goes.
        const QString motor = QStringLiteral("Dynamic SQL Error - SQL error code = -204 - Table unknown - NENHUMA");
        QTest::newRow("failed read")
            << QStringLiteral("Falha de leitura de registros!\nSQL=SELECT NOME FROM NENHUMA WHERE CODIGO=?\n") + motor
            << QStringLiteral("Falha de leitura de registros!\n") + motor;
        // Only the first line carries the SQL= mark. The cut must go on through the FROM, WHERE
        // and ORDER BY lines and stop right before the engine's text.
        QTest::newRow("statement over lines")
            << QStringLiteral("Falha de leitura de registros!\nSQL=SELECT NOME\nFROM NENHUMA\n  WHERE CODIGO=?\n"
                              "ORDER BY NOME\n") + motor
            << QStringLiteral("Falha de leitura de registros!\n") + motor;
        // Here no SQL= announces the statement; its line simply begins with SELECT. The list's
        // name appears both in the window's sentence and in the statement, and only the first
        // stays.
        QTest::newRow("list of values")
            << QStringLiteral("Não foi possível ler a lista TIPAGEM_NR\nSELECT VALOR FROM LIST_SOURCE WHERE "
                              "ITEM='TIPAGEM_NR' ORDER BY ITEM,VALOR\n") + motor
            << QStringLiteral("Não foi possível ler a lista TIPAGEM_NR\n") + motor;
        // Both changes apply to one text: the statement is dropped and the engine's line becomes
        // the lost connection message.
        QTest::newRow("a statement and a lost connection")
            << QStringLiteral("Falha de leitura de registros!\nSQL=SELECT 1 FROM RDB$DATABASE\n"
                              "Error reading data from the connection.")
            << QStringLiteral("Falha de leitura de registros!\n") + perdida;
    }
    void semComando()
    {
        QFETCH(QString, texto);
        QFETCH(QString, usuario);
        QCOMPARE(ErroBanco::paraUsuario(texto), usuario);
    }

    // A database a desk cannot use as it expects, said with what to do:
    // the engine's text goes from the start of its line, the window's own
    // words before it stay.
    void motivo_data()
    {
        QTest::addColumn<QString>("motor");
        QTest::addColumn<int>("motivo");
        QTest::addColumn<QString>("palavras");
        // The text comes from the engine itself, by reading a column T does not have. It is copied
        // and then cleared, so the expected failure does not linger on the shared connection.
        QVERIFY(!mDb.openRecordset(QStringLiteral("SELECT NAO_HA FROM T")));
        const QString semColuna = mDb.lastError();
        mDb.clearError();
        QTest::newRow("a column another program dropped")
            << semColuna << int(ErroBanco::Motivo::EstruturaMudou)
            << "A estrutura do banco de dados mudou enquanto a janela estava aberta (o banco foi atualizado): "
               "feche a janela e abra-a de novo.";
        // The word shutdown does not decide the motive alone: said of the database it is
        // BancoFechado, while "connection shutdown" and "Firebird server is shutdown" below are
        // ConexaoPerdida. The file's path must not reach the user.
        QTest::newRow("the database shut down for an upgrade")
            << "database /srv/zelbo/Zelbo.fdb shutdown" << int(ErroBanco::Motivo::BancoFechado)
            << "O banco de dados está fechado para uma atualização: isto não foi feito; tente de novo quando ela terminar.";
        // The server or the network gone, however the engine or the
        // connection says it: one motive.
        const std::pair<const char *, const char *> perdidas[] = {
            {"the connection shut by the upgrade", "connection shutdown"},
            {"the server's process ended", "Error writing data to the connection."},
            {"the connection reset", "Error reading data from the connection.\n-Connection reset by peer"},
            {"no server at the address", "Unable to complete network request to host \"127.0.0.1\".\n"
                                         "-Failed to establish a connection."},
            {"the server shutting down", "Firebird server is shutdown"},
            {"the connection's probe refused", "Não foi possível conectar ao servidor 127.0.0.1/3050: "
                                               "Connection refused"},
            {"the server silent", "O servidor 127.0.0.1/3050 não respondeu em 2 s."},
        };
        // Two of these texts run over a second line that starts with a dash; both lines must give
        // way to the single message.
        for (const auto &[linha, motor] : perdidas)
            QTest::newRow(linha) << QString::fromUtf8(motor) << int(ErroBanco::Motivo::ConexaoPerdida) << perdida;
        // With no known motive the engine's text is returned as it came.
        QTest::newRow("another error")
            << "lock conflict on no wait transaction" << int(ErroBanco::Motivo::Outro)
            << "lock conflict on no wait transaction";
    }
    void motivo()
    {
        QFETCH(QString, motor);
        QFETCH(int, motivo);
        QFETCH(QString, palavras);
        QCOMPARE(int(ErroBanco::motivo(motor)), motivo);
        QCOMPARE(ErroBanco::paraUsuario(motor), palavras);
        // Words now stand on both sides of the error. The line after it must survive even when the
        // error itself has two lines, so the replacement has to stop at the error's own last line.
        QCOMPARE(ErroBanco::paraUsuario(QStringLiteral("Falha de leitura de registros!\n") + motor
                                        + QStringLiteral("\nConfira a bolsa.")),
                 QStringLiteral("Falha de leitura de registros!\n") + palavras + QStringLiteral("\nConfira a bolsa."));
    }

    // Texts that are no error of the engine pass unchanged.
    void outrosTextosIntactos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("window's own") << QStringLiteral("Doador sem registro!\n\nConfira a data: 01/02/2026.");
        QTest::newRow("engine error without trace")
            << QStringLiteral("lock conflict on no wait transaction - deadlock - "
                              "update conflicts with concurrent update");
        // Has the word exception, a number and a dash inside a plain sentence, which must not be
        // cut down as if the engine had raised it.
        QTest::newRow("word exception in a sentence") << QStringLiteral("A exception 3 do cadastro - veja o manual.");
        // "Connection refused" also ends one of the lost connection texts in motivo_data, but here
        // it belongs to another service, so the database message must not replace it.
        QTest::newRow("another client's connection")
            << QStringLiteral("Falha ao enviar ao SHT: Connection refused. Login failed - No such file or directory");
        // The second line shares its first five letters with SELECT; only the whole word may start
        // a statement.
        QTest::newRow("words of a statement in a sentence")
            << QStringLiteral("Selecione a bolsa.\nSELECIONE DE NOVO quando o leitor voltar.");
    }
    void outrosTextosIntactos()
    {
        QFETCH(QString, texto);
        QCOMPARE(ErroBanco::paraUsuario(texto), texto);
    }
};

// Supplies a main without a GUI application. The moc include below is needed because the Q_OBJECT
// class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(tst_ErroBanco)
#include "tst_ErroBanco.moc"
