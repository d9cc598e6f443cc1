#include "TestEnv.h"

#include "platform/db/LeituraDireta.h"
#include "platform/db/Recordset.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace TestEnv {

QString sourceDir()
{
    const QByteArray env = qgetenv("ZELBO_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(ZELBO_SOURCE_DIR) : QString::fromLocal8Bit(env);
}

int run(const QString &program, const QStringList &args, QString *output,
        const QByteArray &input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

namespace {

/** Turns the database's forced writes off. A test's databases are thrown
 *  away after it, and a killed process loses nothing without them (only a
 *  machine that stops would): with them every commit waits for the disk,
 *  and the programs that make and upgrade many databases took several
 *  times as long on a busy machine. */
void semEscritaForcada(const QString &path)
{
    QString out;
    const int rc = run(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), path}, &out);
    if (rc != 0)
        qFatal("gfix -write async %s failed (%d): %s", qPrintable(path), rc, qPrintable(out));
}

/** Copies a database file as a test's own: writable by it, by no one else. */
void copiaArquivo(const QString &src, const QString &dst)
{
    QFile::remove(dst);
    if (!QFile::copy(src, dst))
        qFatal("cannot copy %s to %s", qPrintable(src), qPrintable(dst));
    QFile(dst).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

const char *const kBancos[] = {"Zelbo.fdb", "ZelboTeste.fdb", "Kq.fdb", "ZelboFoto.fdb", "KqCep.fdb"};

/** The folder a test run keeps what its programs share (ZELBO_DB_CACHE, set
 *  by CTest); empty for a program run by hand. */
QString pastaDaExecucao()
{
    return qEnvironmentVariable("ZELBO_DB_CACHE");
}

/** Holds an exclusive lock on a file of the run's folder while it lives:
 *  the programs of a run that need the same thing made wait for the one
 *  making it. The kernel lets it go with the process, however it ends. */
class TravaDaExecucao
{
public:
    explicit TravaDaExecucao(const QString &arquivo)
        : mFd(::open(QFile::encodeName(arquivo).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (mFd < 0 || ::flock(mFd, LOCK_EX) != 0)
            qFatal("cannot lock %s", qPrintable(arquivo));
    }
    ~TravaDaExecucao() { ::close(mFd); }
    TravaDaExecucao(const TravaDaExecucao &) = delete;
    TravaDaExecucao &operator=(const TravaDaExecucao &) = delete;

private:
    int mFd;
};

/** Makes, once per run, what feito names in the run's folder: when it is
 *  not there yet, faz() fills a new folder of the run's, which then takes
 *  its name whole, so that no program ever sees it half made. */
void umaVezPorExecucao(const QString &feito, const std::function<void(const QString &)> &faz)
{
    if (QFileInfo::exists(feito))
        return;
    const TravaDaExecucao trava(feito + QStringLiteral(".trava"));
    if (QFileInfo::exists(feito))
        return;
    QTemporaryDir novo(feito + QStringLiteral(".novo-XXXXXX"));
    if (!novo.isValid())
        qFatal("cannot make a folder beside %s", qPrintable(feito));
    faz(novo.path());
    if (::rename(QFile::encodeName(novo.path()).constData(), QFile::encodeName(feito).constData()) != 0)
        qFatal("cannot rename %s to %s", qPrintable(novo.path()), qPrintable(feito));
    novo.setAutoRemove(false);
}

/** A digest of what db/create reads (its scripts, what it sources, the
 *  desks' user it is given): the databases it makes change only when one of
 *  these does. */
QByteArray versaoDoBanco()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QDir db(sourceDir() + QStringLiteral("/db"));
    QStringList arquivos;
    for (const QString &sub : {QString(), QStringLiteral("upgrade.d/"), QStringLiteral("after-steps.d/")})
        for (const QString &f : QDir(db.filePath(sub)).entryList(QDir::Files, QDir::Name))
            arquivos << sub + f;
    hash.addData(QByteArray(usuarioEstacoes));
    for (const QString &f : std::as_const(arquivos)) {
        hash.addData(f.toUtf8());
        hash.addData(readFile(db.filePath(f)));
    }
    return hash.result().toHex().left(16);
}

/** Runs db/create into dir, as the tests' administrator, and turns the
 *  forced writes of what it made off. */
void criaBancos(const QString &dir)
{
    qputenv("ZELBO_ADMIN_PASSWORD", adminPassword);
    QString out;
    const int rc = run(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/db/create"), QStringLiteral("--estacoes-user"),
                                                QString::fromLatin1(usuarioEstacoes), dir}, &out);
    if (rc != 0)
        qFatal("db/create failed (%d): %s", rc, qPrintable(out));
    for (const char *name : kBancos)
        semEscritaForcada(dir + QLatin1Char('/') + QString::fromLatin1(name));
}

} // namespace

QString isql(const QString &caminho, const QByteArray &comandos)
{
    const QByteArray script = "CONNECT '" + caminho.toUtf8() + "' USER 'SYSDBA';\n" + comandos;
    QString saida;
    const int rc = run(QStringLiteral("isql-fb"),
                       {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"), QStringLiteral("UTF8")},
                       &saida, script);
    return rc == 0 ? QString() : saida;
}

QString templateDatabases()
{
    // Made once per test run, for every program (each copies them), or once
    // per program run by hand.
    static const QString pasta = [] {
        const QString execucao = pastaDaExecucao();
        if (execucao.isEmpty()) {
            static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zelbo-testdb-XXXXXX"));
            criaBancos(dir.path());
            return dir.path();
        }
        QDir().mkpath(execucao);
        const QString feito = execucao + QStringLiteral("/modelos-") + QString::fromLatin1(versaoDoBanco());
        umaVezPorExecucao(feito, criaBancos);
        return feito;
    }();
    return pasta;
}

QString copyDatabase(const QString &fileName, const QString &destDir)
{
    const QString dst = destDir + QLatin1Char('/') + fileName;
    copiaArquivo(templateDatabases() + QLatin1Char('/') + fileName, dst);
    return dst;
}

void copyAllDatabases(const QString &destDir)
{
    for (const char *name : kBancos)
        copyDatabase(QString::fromLatin1(name), destDir);
}

QString demoDatabases(const QString &destDir, bool administrador)
{
    copyAllDatabases(destDir);
    const QDir dir(destDir);
    QString saida;
    const QString gerador = qEnvironmentVariable("ZELBO_BINARY_DIR") + QStringLiteral("/tools/zelbo-demo");
    if (run(gerador, {QStringLiteral("--demo"), dir.filePath(QStringLiteral("Zelbo.fdb"))}, &saida) != 0)
        return QStringLiteral("zelbo-demo: ") + saida;
    if (!administrador)
        return {};
    const QString seguranca = sourceDir() + QStringLiteral("/tools/demo-security.sql");
    if (run(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-i"), seguranca,
                                        dir.filePath(QStringLiteral("Kq.fdb"))},
            &saida) != 0)
        return QStringLiteral("demo-security.sql: ") + saida;
    return {};
}

void createDatabase(const QString &path, const QString &sql)
{
    // Each script is run once per test run (once per program run by hand),
    // into a database of its own, and copied for every call: programs and
    // their cases often start from the same earlier schema.
    static QTemporaryDir doPrograma(QDir::tempPath() + QStringLiteral("/zelbo-testscript-XXXXXX"));
    static QHash<QByteArray, QString> porScript;
    static QMutex mutex;
    const QMutexLocker trava(&mutex);
    const auto isql = [](const QString &arquivo, const QString &script) {
        QString out;
        const int rc = run(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"),
                           QStringLiteral("-ch"), QStringLiteral("UTF8")}, &out, script.toUtf8());
        if (rc != 0 || !QFile::exists(arquivo))
            qFatal("cannot create %s (%d): %s", qPrintable(arquivo), rc, qPrintable(out));
    };
    // The desks' user gets what db/create would give it over what the
    // script made, so the tests connect as a desk here too; what is given
    // to isql after the connection is the script's whole text, and its key.
    const QString texto = sql + QStringLiteral("\nCOMMIT;\n")
                          + QString::fromUtf8(readFile(sourceDir() + QStringLiteral("/db/estacoes.sql")));
    const QByteArray chave = QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1).toHex();
    QString &feito = porScript[chave];
    if (feito.isEmpty()) {
        const QString execucao = pastaDaExecucao();
        const QString scripts = execucao.isEmpty() ? doPrograma.path() : execucao + QStringLiteral("/scripts");
        QDir().mkpath(scripts);
        const QString pasta = scripts + QLatin1Char('/') + QString::fromLatin1(chave);
        // Every script starts from an empty database, made once.
        const QString vazio = scripts + QStringLiteral("/vazio");
        umaVezPorExecucao(vazio, [&isql](const QString &novo) {
            const QString arquivo = novo + QStringLiteral("/banco.fdb");
            isql(arquivo, QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PAGE_SIZE 8192 "
                                         "DEFAULT CHARACTER SET UTF8;\nCOMMIT;\n").arg(arquivo));
            semEscritaForcada(arquivo);
        });
        umaVezPorExecucao(pasta, [&isql, &texto, &vazio](const QString &novo) {
            const QString arquivo = novo + QStringLiteral("/banco.fdb");
            copiaArquivo(vazio + QStringLiteral("/banco.fdb"), arquivo);
            isql(arquivo, QStringLiteral("CONNECT '%1' USER 'SYSDBA';\n").arg(arquivo) + texto);
        });
        feito = pasta + QStringLiteral("/banco.fdb");
    }
    copiaArquivo(feito, path);
}

QString mainSchema()
{
    return QString::fromUtf8(readFile(sourceDir() + QStringLiteral("/db/main.sql")));
}

int upgradeDatabases(const QString &dir, QString *output)
{
    return run(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/db/upgrade"), dir}, output);
}

DbConnectParams embedded(const QString &path)
{
    DbConnectParams p;
    p.path = path;
    p.user = QString::fromLatin1(usuarioEstacoes);
    return p;
}

DbConnectParams dono(const QString &path)
{
    DbConnectParams p = embedded(path);
    p.user = QStringLiteral("SYSDBA");
    return p;
}

bool Dono::executa(DbConnection &conexao, const QString &sql, const QVariantList &params, QString *erro)
{
    DbConnectParams p = conexao.params();
    const QString banco = p.host + QLatin1Char(':') + p.path;
    if (!mDono.isOpen() || banco != mBanco) {
        mDono.close();
        p.user = QStringLiteral("SYSDBA");
        mBanco = banco;
        if (!mDono.open(p)) {
            if (erro)
                *erro = mDono.lastError();
            return false;
        }
    }
    // What conexao holds of the database lets the change through, as its
    // own would: its read snapshot ends, and what it kept prepared goes.
    conexao.endReadTransaction();
    PreparadosDaConexao::mudaEstrutura(sql);
    bool feito = mDono.Execute(sql, params);
    // What it made is the desks' too, as the run of db/upgrade that brings
    // a step gives it.
    static const QRegularExpression cria(QStringLiteral("^\\s*(RE)?CREATE\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (feito && cria.match(sql).hasMatch())
        feito = daDireitosAsEstacoes(mDono);
    if (!feito && erro)
        *erro = mDono.lastError();
    conexao.endReadTransaction();
    return feito;
}

bool Dono::executaNaConexao(DbConnection &conexao, const QString &sql, const QVariantList &params, QString *erro)
{
    if (conexao.Execute(sql, params))
        return true;
    const QString recusa = conexao.lastError();
    // A write the database refuses to the desks is a site's past, written
    // by the owner as its import: alone, outside a transaction of conexao
    // (one there is the fixture's own, and would be split).
    if (recusadaAsEstacoes(recusa) && !conexao.inTransaction())
        return executa(conexao, sql, params, erro);
    if (!recusa.contains(QLatin1String("no permission for")) && !recusa.contains(QLatin1String("no privilege"))) {
        if (erro)
            *erro = recusa;
        return false;
    }
    return executa(conexao, sql, params, erro);
}

bool daDireitosAsEstacoes(DbConnection &dono)
{
    // db/estacoes.sql's statements as isql runs them: each up to its
    // terminator, which SET TERM changes; its COMMITs are the transaction's.
    static const QStringList comandos = [] {
        QStringList lista;
        QString atual;
        QString fim = QStringLiteral(";");
        const QString texto = QString::fromUtf8(readFile(sourceDir() + QStringLiteral("/db/estacoes.sql")));
        for (const QString &linha : texto.split(QLatin1Char('\n'))) {
            const QString limpa = linha.trimmed();
            if (atual.isEmpty() && (limpa.isEmpty() || limpa.startsWith(QLatin1String("--"))))
                continue;
            if (limpa.startsWith(QLatin1String("SET TERM "), Qt::CaseInsensitive)) {
                fim = limpa.mid(9, 1);
                continue;
            }
            atual += linha + QLatin1Char('\n');
            if (!limpa.endsWith(fim))
                continue;
            atual = atual.trimmed();
            atual.chop(fim.size());
            if (atual.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0)
                lista << atual;
            atual.clear();
        }
        return lista;
    }();
    for (const QString &comando : comandos) {
        if (!dono.BeginTrans())
            return false;
        if (!dono.Execute(comando) || !dono.CommitTrans()) {
            if (dono.inTransaction())
                dono.RollbackTrans();
            return false;
        }
    }
    return true;
}

bool comoDono(DbConnection &conexao, const QString &sql, const QVariantList &params, QString *erro)
{
    Dono dono;
    return dono.executa(conexao, sql, params, erro);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

QString writeIni(const QString &destDir, const QString &dbDir, const QString &server)
{
    const QString path = destDir + QStringLiteral("/Zelbo.ini");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    const QString text = QStringLiteral(
        "[File]\r\nVersion=1.0.2\r\n\r\n"
        "[System]\r\nOptionsName =No\r\nName        =%\r\nModo        =Prod\r\n\r\n"
        "[MainServer]\r\nDirectory      =%1\r\nUserName       =%3\r\nServer         =%2\r\n"
        "UserPassword   =Kumbarelodi\r\nConnect        =ODBCFirebird\r\nConnectTimeout =30\r\n\r\n"
        "[Security]\r\nName        =Kq.fdb\r\n\r\n"
        "[Prod]\r\nName        =Zelbo.fdb\r\n\r\n"
        "[Foto]\r\nName        =ZelboFoto.fdb\r\n\r\n"
        "[CEP]\r\nName        =KqCep.fdb\r\n\r\n"
        "[Test]\r\nName        =ZelboTeste.fdb\r\n\r\n"
        "[Others]\r\nDelTemp        =Sim\r\n").arg(dbDir, server, QString::fromLatin1(usuarioEstacoes));
    f.write(text.toLatin1());
    return path;
}

QStringList codigosDeBarras(const QString &pdf)
{
    QTemporaryDir pasta;
    const QString base = pasta.filePath(QStringLiteral("pagina"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf, base});
    QStringList lidas;
    for (const QString &png : QDir(pasta.path()).entryList({QStringLiteral("pagina*.png")}, QDir::Files, QDir::Name)) {
        QString out;
        run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), pasta.filePath(png)}, &out);
        // zbarimg may print a D-Bus complaint before the data.
        for (const QString &l : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!l.trimmed().contains(QLatin1Char(' ')))
                lidas << l.trimmed();
    }
    return lidas;
}

bool ate(const std::function<bool()> &feito, const std::function<bool()> &podeVir)
{
    while (!feito()) {
        if (podeVir && !podeVir())
            return feito();
        QTest::qWait(20);
    }
    return true;
}

namespace {
const char *const kGatilhosDeData[] = {"HISTORICO_DOACAO_DATA", "BOLSA_ESTOQUE_DATA_CONFERENCIA"};
} // namespace

DatasImportadas::DatasImportadas(DbConnection &conexao)
    : mConexao(conexao)
{
    mOk = true;
    for (const char *gatilho : kGatilhosDeData)
        mOk = mDono.executa(mConexao, QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(QLatin1String(gatilho))) && mOk;
}

DatasImportadas::~DatasImportadas()
{
    for (const char *gatilho : kGatilhosDeData)
        if (!mDono.executa(mConexao, QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(QLatin1String(gatilho))))
            qWarning("DatasImportadas: %s não voltou a ficar ativo", gatilho);
}

bool DatasImportadas::data(const QString &sql)
{
    static const QRegularExpression datada(
        QStringLiteral(R"(\bHISTORICO_DOACAO\b.*\bDATA\b|\bDATA_CONFERENCIA[12]\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return datada.match(sql).hasMatch();
}

bool semeia(DbConnection &db, const QStringList &sqls, QString *erro)
{
    static const QRegularExpression esquema(QStringLiteral(R"(^\s*(CREATE|ALTER|DROP|RECREATE|GRANT|REVOKE)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const bool aberta = db.inTransaction();
    const auto falha = [&](const QString &sql) {
        if (erro)
            *erro = db.lastError() + QLatin1Char(' ') + sql;
        if (!aberta && db.inTransaction())
            db.RollbackTrans();
        return false;
    };
    // What the desks' user may not do (the structure, the logs only the
    // databases write) the owner does, as Dono::executaNaConexao.
    Dono dono;
    // A fixture's dates are a site's past, kept as an import keeps them.
    std::optional<DatasImportadas> datas;
    if (std::any_of(sqls.begin(), sqls.end(), &DatasImportadas::data)) {
        datas.emplace(db);
        if (!datas->ok()) {
            if (erro)
                *erro = QStringLiteral("as datas do histórico e das conferências não ficaram como escritas");
            return false;
        }
    }
    // The run of data statements under way: recorded again as the owner's,
    // whole, when the desks may not record it.
    QStringList corrida;
    bool comoDono = false;
    const auto fechaCorrida = [&]() {
        const bool ok = !comoDono || importa(db, corrida, erro);
        corrida.clear();
        comoDono = false;
        return ok;
    };
    for (const QString &sql : sqls) {
        const bool ddl = esquema.match(sql).hasMatch();
        if (ddl && !fechaCorrida())
            return false;
        if (!aberta && ddl && db.inTransaction() && !db.CommitTrans())
            return falha(sql);
        if (comoDono) {
            corrida << sql;
            continue;
        }
        if (!aberta && !ddl && !db.inTransaction() && !db.BeginTrans())
            return falha(sql);
        if (db.Execute(sql)) {
            if (ddl)
                corrida.clear();
            else
                corrida << sql;
            continue;
        }
        QString recusa = db.lastError();
        if (recusa.contains(QLatin1String("no permission for")) || recusa.contains(QLatin1String("no privilege"))) {
            if (dono.executa(db, sql, {}, &recusa))
                continue;
        } else if (!aberta && recusadaAsEstacoes(recusa)) {
            db.RollbackTrans();
            corrida << sql;
            comoDono = true;
            continue;
        }
        if (erro)
            *erro = recusa + QLatin1Char(' ') + sql;
        if (!aberta && db.inTransaction())
            db.RollbackTrans();
        return false;
    }
    if (!fechaCorrida())
        return false;
    if (!aberta && db.inTransaction() && !db.CommitTrans())
        return falha(QString());
    return true;
}

bool importa(DbConnection &conexao, const QStringList &sqls, QString *erro)
{
    Importacao importacao(conexao);
    bool ok = true;
    for (const QString &sql : sqls)
        if (!(ok = importacao.executa(sql)))
            break;
    ok = ok && importacao.confirma();
    if (!ok && erro)
        *erro = importacao.erro();
    return ok;
}

Importacao::Importacao(DbConnection &conexao)
    : mConexao(conexao)
{
    DbConnectParams p = conexao.params();
    p.user = QStringLiteral("SYSDBA");
    conexao.endReadTransaction();
    if (!mDono.open(p) || !mDono.BeginTrans())
        mErro = mDono.lastError();
}

Importacao::~Importacao()
{
    if (mDono.inTransaction())
        mDono.RollbackTrans();
}

bool Importacao::executa(const QString &sql, const QVariantList &params)
{
    if (!mErro.isEmpty())
        return false;
    if (mDono.Execute(sql, params))
        return true;
    mErro = mDono.lastError() + QLatin1Char(' ') + sql;
    return false;
}

bool Importacao::confirma()
{
    if (!mErro.isEmpty())
        return false;
    if (!mDono.CommitTrans()) {
        mErro = mDono.lastError();
        return false;
    }
    mConexao.endReadTransaction();
    return true;
}

bool recusadaAsEstacoes(const QString &erro)
{
    return erro.contains(QLatin1String("E_GRAVACAO_RECUSADA"));
}

bool assinaSorologia(DbConnection &db, int doacao, int digitador, int conferente, const QString &fase,
                     QString *erro)
{
    const bool ok =
        !db.inTransaction()
        && db.Execute(QStringLiteral("UPDATE DOACAO SET DIGITADOR=?, SOROLOGIA_CONFERENTE=NULL, FASE=? WHERE CODIGO=?"),
                      {digitador, fase, doacao})
        && db.Execute(QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=? WHERE CODIGO=?"), {conferente, doacao});
    if (!ok && erro)
        *erro = db.inTransaction() ? QStringLiteral("transação aberta") : db.lastError();
    return ok;
}

bool gravaAssinada(DbConnection &db, int doacao, const std::function<bool()> &escrita, QString *erro)
{
    const RecordsetPtr antes = db.openRecordset(
        QStringLiteral("SELECT DIGITADOR, SOROLOGIA_CONFERENTE, FASE FROM DOACAO WHERE CODIGO=?"), {doacao});
    if (!antes || antes->Eof()) {
        if (erro)
            *erro = antes ? QStringLiteral("doação %1 inexistente").arg(doacao) : db.lastError();
        return false;
    }
    antes->MoveFirst();
    const int digitador = antes->value(0).toInt();
    const int conferente = antes->value(1).toInt();
    const QString fase = antes->value(2).toString();
    if (!escrita()) {
        if (erro)
            *erro = db.lastError();
        return false;
    }
    if (digitador <= 0 || conferente <= 0
        || db.scalar(QStringLiteral("SELECT SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=?"), {doacao}).toInt()
               == conferente)
        return true;
    return assinaSorologia(db, doacao, digitador, conferente, fase, erro);
}

bool gravaConferida(DbConnection &db, int bolsa, const std::function<bool()> &escrita, QString *erro)
{
    const RecordsetPtr antes =
        db.openRecordset(QStringLiteral("SELECT CONFERENCIA1, CONFERENCIA2 FROM BOLSA_ESTOQUE WHERE CODIGO=?"), {bolsa});
    if (!antes || antes->Eof()) {
        if (erro)
            *erro = antes ? QStringLiteral("componente %1 inexistente").arg(bolsa) : db.lastError();
        return false;
    }
    antes->MoveFirst();
    const QVariant primeira = antes->value(0);
    const QVariant segunda = antes->value(1);
    if (!escrita()) {
        if (erro)
            *erro = db.lastError();
        return false;
    }
    if (db.Execute(QStringLiteral("UPDATE BOLSA_ESTOQUE SET CONFERENCIA1=?, CONFERENCIA2=? WHERE CODIGO=? AND "
                                  "(CONFERENCIA1 IS DISTINCT FROM ? OR CONFERENCIA2 IS DISTINCT FROM ?)"),
                   {primeira, segunda, bolsa, primeira, segunda}))
        return true;
    if (erro)
        *erro = db.lastError();
    return false;
}

QStringList linhas(DbConnection &db, const QString &sql)
{
    QStringList resultado;
    const RecordsetPtr rs = db.openRecordset(sql);
    if (!rs)
        return {db.lastError()};
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList valores;
        for (int i = 0; i < rs->FieldCount(); ++i)
            valores << (rs->value(i).isNull() ? QStringLiteral("<nulo>") : rs->value(i).toString());
        resultado << valores.join(QLatin1Char('|'));
    }
    return resultado;
}

} // namespace TestEnv
