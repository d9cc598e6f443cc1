#include "tests/support/LeiturasBanco.h"

#include "platform/db/DbConnection.h"
#include "tests/support/TestEnv.h"

#include <QStringList>
#include <QVariant>

LeiturasBanco::LeiturasBanco(DbConnection &observada) : mObservada(observada), mMonitor(std::make_unique<DbConnection>())
{
    const QVariant anexo = mObservada.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    if (anexo.isValid() && mMonitor->open(mObservada.params()))
        mAnexo = anexo.toLongLong();
    recomeca();
}

LeiturasBanco::~LeiturasBanco() = default;

qint64 LeiturasBanco::soma(const QString &sql)
{
    if (mAnexo < 0)
        return -1;
    // Each statement of the monitor runs in a transaction of its own, so
    // the monitoring tables are read afresh every time.
    bool ok = false;
    const QVariant n = mMonitor->scalar(sql, {mAnexo}, &ok);
    return ok ? n.toLongLong() : -1;
}

qint64 LeiturasBanco::total()
{
    // The data's tables only: a statement prepared for the first time reads
    // the system tables' metadata, which says nothing of the data's size.
    return soma(
        QStringLiteral("SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) "
                       "FROM MON$ATTACHMENTS A JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID "
                       "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                       "WHERE A.MON$ATTACHMENT_ID = ? AND T.MON$TABLE_NAME NOT STARTING WITH 'RDB$' "
                       "AND T.MON$TABLE_NAME NOT STARTING WITH 'MON$' AND T.MON$TABLE_NAME NOT STARTING WITH 'SEC$'"));
}

qint64 LeiturasBanco::totalPaginas()
{
    return soma(QStringLiteral("SELECT COALESCE(SUM(I.MON$PAGE_FETCHES), 0) FROM MON$ATTACHMENTS A "
                               "JOIN MON$IO_STATS I ON I.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = ?"));
}

void LeiturasBanco::recomeca()
{
    mInicio = total();
    mInicioPaginas = totalPaginas();
}

qint64 LeiturasBanco::lidas()
{
    return diferenca(total(), mInicio);
}

qint64 LeiturasBanco::paginas()
{
    return diferenca(totalPaginas(), mInicioPaginas);
}

qint64 LeiturasBanco::diferenca(qint64 agora, qint64 inicio)
{
    return agora < 0 || inicio < 0 ? -1 : agora - inicio;
}

bool muitasLinhasDeMovimento(DbConnection &db, int doacao, int primeiroDocumento, int documentos,
                             int linhasPorDocumento, QString *erro)
{
    // The stock triggers judge a bag again at every row, and the exits'
    // judge each row leaving: thousands of rows would take minutes. The bags
    // have no expiry and are moved, so neither would hold them anyway: these
    // rows stand for what a long-used database holds, not for a movement
    // made now. A database made from main.sql alone has no such triggers.
    // All of it is the owner's to do.
    TestEnv::Dono dono;
    QString falha;
    const auto gatilhos = [&](const char *estado) {
        return dono.executa(db,
                            QStringLiteral("EXECUTE BLOCK AS DECLARE NOME VARCHAR(63); BEGIN FOR SELECT "
                                           "RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN "
                                           "('ESTOQUE_BM_BE_AI', 'ESTOQUE_BOLSA_ESTOQUE_AI', 'BM_BE_SAIDA') "
                                           "INTO :NOME DO EXECUTE STATEMENT 'ALTER TRIGGER ' || TRIM(NOME) || ' %1'; END")
                                .arg(QLatin1String(estado)),
                            {}, &falha);
    };
    // A bag of its own for each row, as a bag is given once; their codes
    // from 800000000 up stay clear of the fixtures' and the generator's.
    const QString enche = QStringLiteral(
        "EXECUTE BLOCK (DOACAO INTEGER = ?, PRIMEIRO INTEGER = ?, DOCUMENTOS INTEGER = ?, LINHAS INTEGER = ?) AS "
        "DECLARE I INTEGER = 0; DECLARE J INTEGER; DECLARE BOLSA INTEGER; BEGIN WHILE (I < DOCUMENTOS) DO BEGIN "
        "INSERT INTO BOLSA_MOVIMENTO (CODIGO, DESTINO, SISTEMA, DATA) VALUES (:PRIMEIRO + :I, 1, 1, '2020-01-01'); "
        "J = 0; WHILE (J < LINHAS) DO BEGIN "
        "BOLSA = 800000000 + :I * :LINHAS + :J; "
        "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO) VALUES (:BOLSA, :DOACAO, "
        "(SELECT MIN(CODIGO) FROM COMPONENTE_SANGUINEO)); "
        "INSERT INTO BOLSA_MOVIMENTO_BOLSA_ESTOQUE (BOLSA_MOVIMENTO, BOLSA_ESTOQUE) VALUES (:PRIMEIRO + :I, :BOLSA); "
        "J = J + 1; END I = I + 1; END END");
    const QString estatisticas = QStringLiteral(
        "EXECUTE BLOCK AS DECLARE INDICE VARCHAR(63); BEGIN FOR SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE "
        "RDB$RELATION_NAME IN ('BOLSA_ESTOQUE', 'BOLSA_MOVIMENTO', 'BOLSA_MOVIMENTO_BOLSA_ESTOQUE') INTO :INDICE DO "
        "EXECUTE STATEMENT 'SET STATISTICS INDEX ' || TRIM(INDICE); END");
    const bool ok = gatilhos("INACTIVE")
                    && dono.executa(db, enche, {doacao, primeiroDocumento, documentos, linhasPorDocumento}, &falha)
                    && gatilhos("ACTIVE") && dono.executa(db, estatisticas, {}, &falha);
    if (!ok) {
        if (erro)
            *erro = falha;
        gatilhos("ACTIVE");
    }
    return ok;
}

bool muitasDoacoes(DbConnection &db, int doadores, int doacoesPorDoador, const QList<int> &exames,
                   const QString &resultado, QString *erro)
{
    // Spread over the last nine years, a donor's at even intervals: the
    // donations of a day belong to many donors. All after the release
    // cut-off of the databases the tests make (26/09/2017), as a desk
    // records them: those up to it are a site's past.
    const QString enche = QStringLiteral(
        "EXECUTE BLOCK (DOADORES INTEGER = ?, POR_DOADOR INTEGER = ?, RESULTADO VARCHAR(80) = ?) AS "
        "DECLARE I INTEGER = 0; DECLARE J INTEGER; DECLARE DOACAO INTEGER; BEGIN "
        "WHILE (I < DOADORES) DO BEGIN "
        "INSERT INTO DOADOR (CODIGO, NOME, SEXO, NASCIMENTO, BLOQUEADO) VALUES (800000 + :I, 'DOADOR ' || :I, "
        "'Feminino', '1980-01-01', 0); "
        "J = 0; WHILE (J < POR_DOADOR) DO BEGIN "
        "DOACAO = 800000000 + :J * :DOADORES + :I; "
        "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO) "
        "VALUES (:DOACAO, 800000 + :I, :DOACAO, CURRENT_DATE - (:J * :DOADORES + :I) * 3285 / (:DOADORES * :POR_DOADOR), "
        "'Encerrada', 'VO - Voluntário', 0, 21); "
        "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (:DOACAO, '8' || :DOACAO || '0'); "
        "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) SELECT :DOACAO, CODIGO, :RESULTADO FROM EXAME "
        "WHERE CODIGO IN (%1); "
        "J = J + 1; END I = I + 1; END END");
    QStringList codigos;
    for (const int exame : exames)
        codigos << QString::number(exame);
    const QString estatisticas = QStringLiteral(
        "EXECUTE BLOCK AS DECLARE INDICE VARCHAR(63); BEGIN FOR SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE "
        "RDB$RELATION_NAME IN ('DOADOR', 'DOACAO', 'COLETA', 'SOROLOGIA_REAGENTE') INTO :INDICE DO "
        "EXECUTE STATEMENT 'SET STATISTICS INDEX ' || TRIM(INDICE); END");
    if (codigos.isEmpty())
        codigos << QStringLiteral("NULL");
    // The rows on db, in its transaction if it holds one (a test undoes
    // them); the statistics, set by the owner only, apart.
    TestEnv::Dono dono;
    QString falha;
    const bool cheio = db.Execute(enche.arg(codigos.join(QLatin1Char(','))), {doadores, doacoesPorDoador, resultado});
    if (!cheio)
        falha = db.lastError();
    const bool ok = cheio && dono.executa(db, estatisticas, {}, &falha);
    if (!ok && erro)
        *erro = falha;
    return ok;
}

qint64 medeDepoisDoPreparo(const std::function<qint64()> &custo)
{
    custo();
    return custo();
}
