#include "platform/db/DbConnection.h"
#include "platform/db/ErroBanco.h"
#include "tests/release/FixtureBolsas.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TransacaoRival.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A donation of donor 2 typed by 5 and signed by 6, closed, with a released
// component (both release checks) and its bag's segment: recorded whole, as
// an import leaves it (the owner's: the desks record no donation already
// signed).
const int D = 30;
const int Bolsa = 3001;
const char *const kDoacaoAssinada[] = {
    "INSERT INTO DOACAO (CODIGO, DOADOR, NUMERO, DATA, FASE, CATEGORIA, CAUSA_REJEICAO, TIPO_SANGUINEO, HEMATOCRITO, "
    "CLASSIFICACAO_TRIAGEM, DIGITADOR, SOROLOGIA_CONFERENTE, RECEPTOR) VALUES (30, 2, 30, '2024-06-05', ?, ?, ?, 11, ?, "
    "'Primeira', 5, ?, 71)",
    "INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, SEGMENTO_BOLSA) VALUES (30, '10000000300', 'S1')",
    "INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) SELECT 30, CODIGO, 'NEG' FROM EXAME "
    "WHERE SITUACAO = 'Ativo' AND COALESCE(BLOQUEIA_CARTEIRA, 0) <> 0",
    "INSERT INTO BOLSA_ESTOQUE (CODIGO, DOACAO, COMPONENTE_SANGUINEO, VENCIMENTO, CONFERENCIA1, CONFERENCIA2) "
    "VALUES (3001, 30, 2, '2024-07-01', 5, 6)",
};

} // namespace

/** The rules the database keeps on a donation's serology, whatever program
 *  writes it: what the signing transaction may not change (and no statement
 *  switches off), a sign-off taken away by any later change of what it
 *  signed, and the characters a result of an exam that rejects may hold.
 *  The writes are a database tool's, through a second connection. */
class tst_SorologiaNoBanco : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void transacaoDaConferencia_data();
    void transacaoDaConferencia();
    void conferenciaDesfeita_data();
    void conferenciaDesfeita();
    void cphPorUmMomento();
    void conferenciaEResultadoAoMesmoTempo_data();
    void conferenciaEResultadoAoMesmoTempo();
    void caractereForaDoLatin1_data();
    void caractereForaDoLatin1();

private:
    QString linha(const QString &sql) { return TestEnv::linhas(mCon, sql).join(QLatin1Char('\n')); }
    /** Runs comandos in one transaction of the tool's connection: true when
     *  every one ran and it committed; else false with the refusal in erro,
     *  the transaction rolled back. */
    bool naFerramenta(const QStringList &comandos, QString *erro) { return em(mFerramenta, comandos, erro); }
    /** The same through the databases' owner's attachment: what the
     *  triggers refuse, they refuse to him too. */
    bool peloDono(const QStringList &comandos, QString *erro) { return em(mDono, comandos, erro); }
    bool em(DbConnection &conexao, const QStringList &comandos, QString *erro);

    QTemporaryDir mDir;
    DbConnection mCon;
    DbConnection mFerramenta;
    DbConnection mDono;
    int mExame = 0; // the first exam that rejects
    QString mNomeExame;
};

void tst_SorologiaNoBanco::initTestCase()
{
    QVERIFY(FixtureBolsas::abre(mCon, mDir.path()));
    QVERIFY(mFerramenta.open(mCon.params()));
    QVERIFY(mDono.open(TestEnv::dono(mCon.params().path)));
    mExame = mCon.scalar(QStringLiteral("SELECT FIRST 1 CODIGO FROM EXAME WHERE SITUACAO='Ativo' AND "
                                        "COALESCE(BLOQUEIA_CARTEIRA,0)<>0 ORDER BY ORDEM, CODIGO")).toInt();
    mNomeExame = mCon.scalar(QStringLiteral("SELECT TRIM(DESCRICAO) FROM EXAME WHERE CODIGO=?"), {mExame}).toString();
    QVERIFY(mExame > 0);
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO FUNCIONARIO (CODIGO, NOME) VALUES (7, 'OUTRO')")));
    QVERIFY(mCon.Execute(QStringLiteral("INSERT INTO DOADOR (CODIGO, NOME) VALUES (2, 'DOADOR DOIS')")));
}

void tst_SorologiaNoBanco::init()
{
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    const QString funcao = QString::fromLatin1(QTest::currentTestFunction());
    const bool cph = tag.startsWith(QStringLiteral("CPH"));
    const bool autologa = tag.startsWith(QStringLiteral("AU "));
    const bool semColeta = tag.startsWith(QStringLiteral("sem coleta"));
    // Rejected by its hematocrit; or typed and not yet signed, nothing of it
    // in stock.
    const bool rejeitada = funcao == QLatin1String("cphPorUmMomento");
    const bool aConferir = funcao == QLatin1String("conferenciaEResultadoAoMesmoTempo");
    QVERIFY(mDono.BeginTrans());
    QVERIFY2(mDono.Execute(QString::fromUtf8(kDoacaoAssinada[0]),
                           {cph ? QStringLiteral("Aguardando Coleta")
                                : aConferir ? QStringLiteral("Aguardando conferência") : QStringLiteral("Encerrada"),
                            cph        ? QStringLiteral("CPH - Células")
                            : autologa ? QStringLiteral("AU - Autóloga")
                                       : QStringLiteral("VO - Voluntário"),
                            rejeitada ? 1 : 0, rejeitada ? 30 : 45, aConferir ? QVariant() : QVariant(6)}),
             qPrintable(mDono.lastError()));
    for (size_t i = 1; i < std::size(kDoacaoAssinada) - (aConferir ? 1 : 0); ++i)
        if (i != 1 || !semColeta)
            QVERIFY2(mDono.Execute(QString::fromUtf8(kDoacaoAssinada[i])), qPrintable(mDono.lastError()));
    QVERIFY(mDono.CommitTrans());
    // Recorded whole, it keeps its sign-off.
    QCOMPARE(linha(QStringLiteral("SELECT DIGITADOR, SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=30")),
             aConferir ? QStringLiteral("5|<nulo>") : QStringLiteral("5|6"));
}

void tst_SorologiaNoBanco::cleanup()
{
    for (DbConnection *c : {&mCon, &mFerramenta, &mDono})
        if (c->inTransaction())
            c->RollbackTrans();
    // The owner's: the desks delete no signed donation.
    for (const char *sql : {"DELETE FROM BOLSA_ESTOQUE WHERE DOACAO=30", "DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=30",
                            "DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=10", "DELETE FROM COLETA WHERE DOACAO=30",
                            "DELETE FROM DOACAO WHERE CODIGO=30", "UPDATE DOADOR SET BLOQUEADO=0 WHERE CODIGO IN (1, 2)",
                            "UPDATE SOROLOGIA_REAGENTE SET RESULTADO='NEG' WHERE DOACAO=2"})
        QVERIFY2(mDono.Execute(QString::fromLatin1(sql)), qPrintable(mDono.lastError()));
}

void tst_SorologiaNoBanco::cleanupTestCase()
{
    mDono.close();
    mFerramenta.close();
    mCon.close();
}

bool tst_SorologiaNoBanco::em(DbConnection &conexao, const QStringList &comandos, QString *erro)
{
    erro->clear();
    if (!conexao.BeginTrans()) {
        *erro = conexao.lastError();
        return false;
    }
    for (const QString &c : comandos)
        if (!conexao.Execute(c)) {
            *erro = ErroBanco::paraUsuario(conexao.lastError());
            conexao.RollbackTrans();
            return false;
        }
    if (!conexao.CommitTrans()) {
        *erro = conexao.lastError();
        return false;
    }
    return true;
}

void tst_SorologiaNoBanco::transacaoDaConferencia_data()
{
    QTest::addColumn<QStringList>("comandos"); // one transaction, the last refused
    QTest::addColumn<QString>("recusa");       // what the refusal says
    const QString assina = QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6, FASE='Aguardando Envio SHT' "
                                          "WHERE CODIGO=2");
    const QString reagente = QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=2 AND EXAME="
                                            "(SELECT MIN(EXAME) FROM SOROLOGIA_REAGENTE WHERE DOACAO=2)");
    const auto apaga = [](const char *marca) {
        return QStringLiteral("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = RDB$SET_CONTEXT('USER_TRANSACTION', "
                              "'%1', NULL); END").arg(QLatin1String(marca));
    };
    const QString so = QStringLiteral("A conferência da sorologia registra só quem conferiu");
    QTest::newRow("marca apagada e resultado depois")
        << QStringList{assina, apaga("ZELBO_SOROLOGIA_CONFERIDA"), reagente} << so;
    QTest::newRow("marca apagada e conferência depois do resultado")
        << QStringList{reagente, apaga("ZELBO_SOROLOGIA_DIGITADA"), assina} << so;
    QTest::newRow("marca apagada e bloqueio depois")
        << QStringList{assina, apaga("ZELBO_SOROLOGIA_CONFERIDA"),
                       QStringLiteral("UPDATE DOADOR SET BLOQUEADO=1 WHERE CODIGO=1")}
        << so;
    // The desks' user may not write the marks at all; the owner, who may,
    // is refused by the trigger.
    QTest::newRow("marcas da transação apagadas")
        << QStringList{assina, QStringLiteral("DELETE FROM SOROLOGIA_MARCA_TRANSACAO")}
        << QStringLiteral("no permission for DELETE access to TABLE SOROLOGIA_MARCA_TRANSACAO");
    QTest::newRow("marcas da transação apagadas pelo dono")
        << QStringList{assina, QStringLiteral("DELETE FROM SOROLOGIA_MARCA_TRANSACAO")}
        << QStringLiteral("As marcas da conferência da sorologia nesta transação não se alteram nem se apagam.");
    // A donation not yet collected, whose date is not fixed.
    QTest::newRow("data depois")
        << QStringList{QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6, FASE='Aguardando Envio SHT' "
                                      "WHERE CODIGO=10"),
                       QStringLiteral("UPDATE DOACAO SET DATA=DATA-400 WHERE CODIGO=10")}
        << so;
    QTest::newRow("hematócrito na mesma instrução")
        << QStringList{QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6, HEMATOCRITO=38 WHERE CODIGO=2")} << so;
    QTest::newRow("classificação antes")
        << QStringList{QStringLiteral("UPDATE DOACAO SET CLASSIFICACAO_TRIAGEM='Retorno' WHERE CODIGO=2"), assina} << so;
    QTest::newRow("doador na mesma instrução")
        << QStringList{QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6, DOADOR=2 WHERE CODIGO=2")} << so;
    QTest::newRow("receptor depois")
        << QStringList{assina, QStringLiteral("UPDATE DOACAO SET RECEPTOR=71 WHERE CODIGO=2")} << so;
    QTest::newRow("autoexclusão depois")
        << QStringList{assina, QStringLiteral("UPDATE DOACAO SET AUTO_EXCLUSAO='Sim' WHERE CODIGO=2")} << so;
    // The desks may not delete a processed collection at all.
    QTest::newRow("coleta excluída depois pelo dono")
        << QStringList{assina, QStringLiteral("DELETE FROM COLETA WHERE DOACAO=2")} << so;
    QTest::newRow("coleta excluída e incluída antes pelo dono")
        << QStringList{QStringLiteral("DELETE FROM COLETA WHERE DOACAO=2"),
                       QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA) VALUES (2, '10000000022')"), assina}
        << so;
}

// In the transaction that records a checker, what the typist saves stays as
// it is, every field the conference compares; no statement of it switches
// that off.
void tst_SorologiaNoBanco::transacaoDaConferencia()
{
    QFETCH(QStringList, comandos);
    QFETCH(QString, recusa);
    const QString antes = linha(QStringLiteral("SELECT FASE, SOROLOGIA_CONFERENTE, DATA, HEMATOCRITO FROM DOACAO "
                                               "WHERE CODIGO=2"));
    DbConnection &ferramenta =
        QString::fromUtf8(QTest::currentDataTag()).endsWith(QStringLiteral("pelo dono")) ? mDono : mFerramenta;
    QVERIFY(ferramenta.BeginTrans());
    for (int i = 0; i < comandos.size(); ++i) {
        const bool ok = ferramenta.Execute(comandos.at(i));
        if (i + 1 < comandos.size()) {
            QVERIFY2(ok, qPrintable(comandos.at(i) + QLatin1Char(' ') + ferramenta.lastError()));
            continue;
        }
        QVERIFY2(!ok, qPrintable(comandos.at(i)));
        const QString erro = ErroBanco::paraUsuario(ferramenta.lastError());
        QVERIFY2(erro.startsWith(recusa), qPrintable(erro));
    }
    QVERIFY(ferramenta.RollbackTrans());
    QCOMPARE(linha(QStringLiteral("SELECT FASE, SOROLOGIA_CONFERENTE, DATA, HEMATOCRITO FROM DOACAO WHERE CODIGO=2")),
             antes);
}

void tst_SorologiaNoBanco::conferenciaDesfeita_data()
{
    QTest::addColumn<QString>("comando");   // a later transaction of a database tool
    QTest::addColumn<bool>("dono");         // run by the owner: the desks may not write it at all
    QTest::addColumn<QString>("alteracao"); // what the record of the sign-off taken away says; empty: kept
    QTest::addColumn<QString>("digitador"); // the typist after it
    QTest::addColumn<QString>("fase");      // the phase after it, when taken away
    const auto linha = [](const char *tag, const QString &comando, const QString &alteracao, const QString &digitador,
                          bool dono = false, const QString &fase = QStringLiteral("Aguardando conferência")) {
        QTest::newRow(tag) << comando << dono << alteracao << digitador << fase;
    };
    const QString nulo = QStringLiteral("<nulo>");

    const QString hiv = QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='%1' WHERE DOACAO=30 AND EXAME=%2");
    const QString exame = QString::number(mExame);
    // The values a record writes are quoted: none reads as more of it.
    const QString resultado = QStringLiteral("Resultado do exame \"") + mNomeExame + QStringLiteral("\": ");
    linha("resultado reagente", hiv.arg(QStringLiteral("POS"), exame), resultado + QStringLiteral("\"NEG\" → \"POS\""),
          nulo);
    linha("teste não realizado", hiv.arg(QStringLiteral("NR."), exame),
          resultado + QStringLiteral("\"NEG\" → \"NR.\""), nulo);
    linha("resultado excluído", QStringLiteral("DELETE FROM SOROLOGIA_REAGENTE WHERE DOACAO=30 AND EXAME=") + exame,
          resultado + QStringLiteral("excluído \"NEG\""), nulo);
    const QString outro = mCon.scalar(QStringLiteral("SELECT TRIM(DESCRICAO) FROM EXAME WHERE CODIGO=8")).toString();
    linha("resultado incluído",
          QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (30, 8, 'POS')"),
          QStringLiteral("Resultado do exame \"") + outro + QStringLiteral("\": incluído \"POS\""), nulo);
    linha("leitura", QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO_DO='0,9' WHERE DOACAO=30 AND EXAME=") + exame,
          resultado + QStringLiteral("leituras ou laudo alterados"), nulo);
    linha("resultado que escreve outra frase", hiv.arg(QStringLiteral("NEG\"; conferência mantida: \"NEG"), exame),
          resultado + QStringLiteral("\"NEG\" → \"NEG\"\"; conferência mantida: \"\"NEG\""), nulo);
    const QString campo = QStringLiteral("UPDATE DOACAO SET %1 WHERE CODIGO=30");
    const QString dados = QStringLiteral("Dados da doação alterados: ");
    linha("causa retirada",
          QStringLiteral("EXECUTE BLOCK AS BEGIN UPDATE DOACAO SET CAUSA_REJEICAO=1 WHERE CODIGO=30; "
                         "UPDATE DOACAO SET CAUSA_REJEICAO=0 WHERE CODIGO=30; END"),
          dados + QStringLiteral("Causa da rejeição"), nulo);
    linha("grupo", campo.arg(QStringLiteral("TIPO_SANGUINEO=12")), dados + QStringLiteral("Grupo Sanguíneo"), nulo);
    linha("motivo da tipagem", campo.arg(QStringLiteral("TIPAGEM_NR='Hemólise'")),
          dados + QStringLiteral("Motivo NR Tipagem"), nulo);
    linha("dias", campo.arg(QStringLiteral("WS_TEMPOIMPEDIMENTO=30")), dados + QStringLiteral("Dias"), nulo);
    linha("uso específico", campo.arg(QStringLiteral("USO_ESPECIFICO=1")), dados + QStringLiteral("Bolsa de uso específico"),
          nulo);
    linha("classificação", campo.arg(QStringLiteral("CLASSIFICACAO_TRIAGEM='Retorno'")),
          dados + QStringLiteral("Classificação"), nulo);
    linha("hematócrito", campo.arg(QStringLiteral("HEMATOCRITO=38")), dados + QStringLiteral("Hematócrito"), nulo);
    linha("digitador igual ao conferente", campo.arg(QStringLiteral("DIGITADOR=6")), dados + QStringLiteral("Digitador"),
          QStringLiteral("6"));
    linha("quem alterou nomeado", campo.arg(QStringLiteral("TIPO_SANGUINEO=12, DIGITADOR=7")),
          dados + QStringLiteral("Grupo Sanguíneo, Digitador"), QStringLiteral("7"));
    linha("segmento", QStringLiteral("UPDATE COLETA SET SEGMENTO_BOLSA='S9' WHERE DOACAO=30"),
          QStringLiteral("Nr. Segmento: \"S1\" → \"S9\""), nulo);
    linha("tipo da doação", campo.arg(QStringLiteral("CATEGORIA='AU - Autóloga'")),
          dados + QStringLiteral("Tipo da Doação"), nulo);
    // What else the sign-off covers: the donor, an autologous donation's
    // patient, a self-exclusion taken back, a phase set back, the donor's
    // block taken off, the collection row itself.
    linha("doador", campo.arg(QStringLiteral("DOADOR=1")), dados + QStringLiteral("Doador"), nulo);
    linha("AU receptor da autóloga", campo.arg(QStringLiteral("RECEPTOR=72")), dados + QStringLiteral("Receptor"), nulo);
    linha("autoexclusão retirada",
          QStringLiteral("EXECUTE BLOCK AS BEGIN UPDATE DOACAO SET AUTO_EXCLUSAO='Sim' WHERE CODIGO=30; "
                         "UPDATE DOACAO SET AUTO_EXCLUSAO='Não' WHERE CODIGO=30; END"),
          dados + QStringLiteral("Autoexclusão"), nulo, true);
    linha("fase recuada", campo.arg(QStringLiteral("FASE='Aguardando Sorologia'")), dados + QStringLiteral("Fase"), nulo,
          false, QStringLiteral("Aguardando Sorologia"));
    linha("bloqueio do doador retirado",
          QStringLiteral("EXECUTE BLOCK AS BEGIN UPDATE DOADOR SET BLOQUEADO=1 WHERE CODIGO=2; "
                         "UPDATE DOADOR SET BLOQUEADO=0 WHERE CODIGO=2; END"),
          QStringLiteral("Bloqueio do doador retirado"), nulo);
    linha("coleta excluída e incluída de novo",
          QStringLiteral("EXECUTE BLOCK AS BEGIN DELETE FROM COLETA WHERE DOACAO=30; INSERT INTO COLETA (DOACAO, "
                         "ETIQUETA_BOLSA, SEGMENTO_BOLSA) VALUES (30, '10000000300', 'S1'); END"),
          QStringLiteral("Coleta excluída: Etiqueta \"10000000300\", Nr. Segmento \"S1\""), nulo, true);
    linha("sem coleta, coleta incluída",
          QStringLiteral("INSERT INTO COLETA (DOACAO, ETIQUETA_BOLSA, SEGMENTO_BOLSA) VALUES (30, '10000000300', 'S1')"),
          QStringLiteral("Coleta incluída: Etiqueta \"10000000300\", Nr. Segmento \"S1\""), nulo);
    linha("etiqueta", QStringLiteral("UPDATE COLETA SET ETIQUETA_BOLSA='10000000301' WHERE DOACAO=30"),
          QStringLiteral("Etiqueta: \"10000000300\" → \"10000000301\""), nulo, true);
    // What the record says changed is the triggers' own: no statement of
    // the transaction says it for them.
    linha("motivo dito pela instrução",
          QStringLiteral("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = RDB$SET_CONTEXT('USER_TRANSACTION', "
                         "'ZELBO_CONFERENCIA_DESFEITA', 'Nada alterado'); UPDATE DOACAO SET SOROLOGIA_CONFERENTE=NULL, "
                         "FASE='Aguardando conferência' WHERE CODIGO=30; END"),
          QStringLiteral("Conferência retirada na gravação da doação"), QStringLiteral("5"));
    linha("conferência retirada por quem grava",
          campo.arg(QStringLiteral("SOROLOGIA_CONFERENTE=NULL, DIGITADOR=7, FASE='Aguardando conferência'")),
          QStringLiteral("Conferência retirada na gravação da doação: Digitador"), QStringLiteral("7"));
    // What the sign-off does not cover, or leaves as it was; a rejection
    // added later only narrows it, and so do a self-exclusion and a block
    // set, and the phase's steps after the conference.
    linha("observação", campo.arg(QStringLiteral("OBSERVACAO='x'")), QString(), QStringLiteral("5"));
    linha("rejeição acrescentada", campo.arg(QStringLiteral("CAUSA_REJEICAO=1, WS_TEMPOIMPEDIMENTO=30")), QString(),
          QStringLiteral("5"));
    linha("resultado regravado igual", hiv.arg(QStringLiteral("NEG"), exame), QString(), QStringLiteral("5"));
    linha("resultado de outra doação",
          QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=2 AND EXAME=") + exame, QString(),
          QStringLiteral("5"));
    linha("bloqueio do doador", QStringLiteral("UPDATE DOADOR SET BLOQUEADO=1 WHERE CODIGO=2"), QString(),
          QStringLiteral("5"));
    linha("autoexclusão marcada", campo.arg(QStringLiteral("AUTO_EXCLUSAO='Sim'")), QString(), QStringLiteral("5"));
    linha("receptor de doação voluntária", campo.arg(QStringLiteral("RECEPTOR=72")), QString(), QStringLiteral("5"));
    linha("fase do envio", campo.arg(QStringLiteral("FASE='Aguardando Envio SHT'")), QString(), QStringLiteral("5"));
    // A stem-cell donation is signed before its collection and processing,
    // which record their own hematocrit, cause and segment, and their
    // phases; its results stay signed.
    linha("CPH hematócrito da coleta", campo.arg(QStringLiteral("HEMATOCRITO=38")), QString(), QStringLiteral("5"));
    linha("CPH causa da coleta",
          campo.arg(QStringLiteral("CAUSA_REJEICAO=1, TIPAGEM_NR='9 - Doação não realizada', FASE='Encerrada'")),
          QString(), QStringLiteral("5"));
    linha("CPH segmento", QStringLiteral("UPDATE COLETA SET SEGMENTO_BOLSA='S9' WHERE DOACAO=30"), QString(),
          QStringLiteral("5"));
    linha("CPH fase do processamento", campo.arg(QStringLiteral("FASE='Aguardando Processamento'")), QString(),
          QStringLiteral("5"));
    linha("CPH fase recuada", campo.arg(QStringLiteral("FASE='Aguardando Sorologia'")), dados + QStringLiteral("Fase"),
          nulo, false, QStringLiteral("Aguardando Sorologia"));
    linha("CPH tipo da doação", campo.arg(QStringLiteral("CATEGORIA='VO - Voluntário'")),
          dados + QStringLiteral("Tipo da Doação"), nulo);
    linha("CPH resultado reagente", hiv.arg(QStringLiteral("POS"), exame),
          resultado + QStringLiteral("\"NEG\" → \"POS\""), nulo);
}

// Once a donation is signed, any later change of what its typist saves, or
// of what else the sign-off covers, takes the sign-off away in the same
// transaction, whatever program writes it: back to "Aguardando
// conferência" (or the earlier phase it was set back to), typed by whoever
// the write names (nobody: typed again before anyone confers it), its
// component out of the stock, and the sign-off taken away recorded with the
// connection's user. Each write committed, then read back as the owner.
void tst_SorologiaNoBanco::conferenciaDesfeita()
{
    QFETCH(QString, comando);
    QFETCH(bool, dono);
    QFETCH(QString, alteracao);
    QFETCH(QString, digitador);
    QFETCH(QString, fase);
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    const QString faseAntes = tag.startsWith(QStringLiteral("CPH")) ? QStringLiteral("Aguardando Coleta")
                                                                    : QStringLiteral("Encerrada");
    const int emEstoque = tag.startsWith(QStringLiteral("CPH")) ? 0 : 1;
    const QString estoque = QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=3001");
    QCOMPARE(mCon.scalar(estoque).toInt(), emEstoque);
    const int desfeitas = mCon.scalar(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM "
                                                     "SOROLOGIA_CONFERENCIA_DESFEITA")).toInt();
    QString erro;
    QVERIFY2(dono ? peloDono({comando}, &erro) : naFerramenta({comando}, &erro), qPrintable(erro));
    DbConnection &quemGravou = dono ? mDono : mFerramenta;
    const QString quem = quemGravou.scalar(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).toString().trimmed();
    const auto comoDono = [this](const QString &sql) { return TestEnv::linhas(mDono, sql).join(QLatin1Char('\n')); };
    const QString registro = comoDono(QStringLiteral(
        "SELECT FASE_ANTES, DIGITADOR_ANTES, CONFERENTE_ANTES, DIGITADOR, ALTERACAO, TRIM(USUARIO_BANCO) "
        "FROM SOROLOGIA_CONFERENCIA_DESFEITA WHERE DOACAO=30 AND CODIGO>%1").arg(desfeitas));
    if (alteracao.isEmpty()) {
        QCOMPARE(comoDono(QStringLiteral("SELECT FASE, DIGITADOR, SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=30"))
                     .section(QLatin1Char('|'), 1),
                 QStringLiteral("5|6"));
        QCOMPARE(registro, QString());
        return;
    }
    QCOMPARE(comoDono(QStringLiteral("SELECT FASE, DIGITADOR, SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=30")),
             QStringLiteral("%1|%2|<nulo>").arg(fase, digitador));
    QCOMPARE(registro, QStringList({faseAntes, QStringLiteral("5"), QStringLiteral("6"), digitador, alteracao, quem})
                           .join(QLatin1Char('|')));
    QCOMPARE(comoDono(estoque), QStringLiteral("0"));
    // The record of it is kept as written: the desks' user may not write
    // it, and the owner, who may, is refused by its trigger.
    QVERIFY(!naFerramenta({QStringLiteral("DELETE FROM SOROLOGIA_CONFERENCIA_DESFEITA")}, &erro));
    QCOMPARE(erro, QStringLiteral("no permission for DELETE access to TABLE SOROLOGIA_CONFERENCIA_DESFEITA"));
    QVERIFY(!peloDono({QStringLiteral("DELETE FROM SOROLOGIA_CONFERENCIA_DESFEITA")}, &erro));
    QCOMPARE(erro, QStringLiteral("O registro das conferências da sorologia desfeitas não se altera nem se apaga."));
}

// A signed donation rejected by its hematocrit does not come back released
// through a moment as a stem-cell donation: the category is signed too, and
// its change takes the sign-off away. Each write is a desk's, committed.
void tst_SorologiaNoBanco::cphPorUmMomento()
{
    QCOMPARE(mCon.scalar(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=3001")).toInt(), 0);
    const int desfeitas = mCon.scalar(QStringLiteral("SELECT COALESCE(MAX(CODIGO), 0) FROM "
                                                     "SOROLOGIA_CONFERENCIA_DESFEITA")).toInt();
    QString erro;
    for (const char *sql : {"UPDATE DOACAO SET CATEGORIA='CPH - Autólogo' WHERE CODIGO=30",
                            "UPDATE DOACAO SET CAUSA_REJEICAO=0, HEMATOCRITO=45 WHERE CODIGO=30",
                            "UPDATE DOACAO SET CATEGORIA='VO - Voluntário' WHERE CODIGO=30"})
        QVERIFY2(naFerramenta({QString::fromUtf8(sql)}, &erro), qPrintable(erro));
    const auto dono = [this](const QString &sql) { return TestEnv::linhas(mDono, sql).join(QLatin1Char('\n')); };
    QCOMPARE(dono(QStringLiteral("SELECT FASE, DIGITADOR, SOROLOGIA_CONFERENTE FROM DOACAO WHERE CODIGO=30")),
             QStringLiteral("Aguardando conferência|<nulo>|<nulo>"));
    QCOMPARE(dono(QStringLiteral("SELECT ALTERACAO FROM SOROLOGIA_CONFERENCIA_DESFEITA WHERE DOACAO=30 AND CODIGO>%1")
                      .arg(desfeitas)),
             QStringLiteral("Dados da doação alterados: Tipo da Doação"));
    QCOMPARE(dono(QStringLiteral("SELECT COUNT(*) FROM ESTOQUE_BOLSA WHERE BOLSA_ESTOQUE=3001")), QStringLiteral("0"));
}

void tst_SorologiaNoBanco::conferenciaEResultadoAoMesmoTempo_data()
{
    QTest::addColumn<bool>("conferenciaPrimeiro"); // the sign-off's transaction is open when the result is written
    QTest::newRow("conferência aberta, resultado depois") << true;
    QTest::newRow("resultado aberto, conferência depois") << false;
}

// Two desks at once, nothing of the donation in stock: one signs it in a
// transaction still open while the other writes an HIV POS result. The
// second waits for the first and is refused: the donation never stands
// signed over a result its checker did not see.
void tst_SorologiaNoBanco::conferenciaEResultadoAoMesmoTempo()
{
    QFETCH(bool, conferenciaPrimeiro);
    const QString assina = QStringLiteral("UPDATE DOACAO SET SOROLOGIA_CONFERENTE=6, FASE='Aguardando Envio SHT' "
                                          "WHERE CODIGO=30");
    const QString reagente = QStringLiteral("UPDATE SOROLOGIA_REAGENTE SET RESULTADO='POS' WHERE DOACAO=30 AND EXAME=")
                             + QString::number(mExame);
    const QString primeiro = conferenciaPrimeiro ? assina : reagente;
    const QString segundo = conferenciaPrimeiro ? reagente : assina;
    bool gravou = false;
    QString erro;
    {
        TestEnv::TransacaoRival rival(mCon.params(), primeiro, {}, segundo.left(30));
        QVERIFY2(rival.pronta(), qPrintable(rival.erro()));
        gravou = mFerramenta.Execute(segundo);
        erro = mFerramenta.lastError();
        QVERIFY2(rival.terminou(), qPrintable(rival.erro()));
    }
    QVERIFY2(!gravou, "as duas gravações passaram");
    QVERIFY2(erro.contains(QLatin1String("concurrent"), Qt::CaseInsensitive)
                 || erro.contains(QLatin1String("deadlock"), Qt::CaseInsensitive),
             qPrintable(erro));
    QCOMPARE(TestEnv::linhas(mDono, QStringLiteral("SELECT COALESCE(D.SOROLOGIA_CONFERENTE, 0), TRIM(SR.RESULTADO) "
                                                   "FROM DOACAO D INNER JOIN SOROLOGIA_REAGENTE SR ON SR.DOACAO=D.CODIGO "
                                                   "WHERE D.CODIGO=30 AND SR.EXAME=%1").arg(mExame))
                 .join(QLatin1Char('\n')),
             conferenciaPrimeiro ? QStringLiteral("6|NEG") : QStringLiteral("0|POS"));
}

void tst_SorologiaNoBanco::caractereForaDoLatin1_data()
{
    QTest::addColumn<QString>("resultado");
    QTest::addColumn<bool>("rejeita"); // of an exam that rejects
    QTest::addColumn<QString>("achado"); // empty: stored
    QTest::newRow("largura total") << QStringLiteral("ＮＥＧ") << true << "U+FF2E na posição 1";
    QTest::newRow("cirílico") << QStringLiteral("N\u0415G") << true << "U+0415 na posição 2";
    QTest::newRow("acento solto") << QStringLiteral("NE\u0301G") << true << "U+0301 na posição 3";
    QTest::newRow("texto invertido") << QStringLiteral("\u202ENEG") << true << "U+202E na posição 1";
    QTest::newRow("isolado") << QStringLiteral("NEG\u2066") << true << "U+2066 na posição 4";
    QTest::newRow("separador de linha") << QStringLiteral("NE\u2028G") << true << "U+2028 na posição 3";
    QTest::newRow("espaço ideográfico") << QStringLiteral("NE\u3000G") << true << "U+3000 na posição 3";
    QTest::newRow("além do plano básico") << QStringLiteral("NEG") + QString::fromUcs4(U"\U000E0020", 1) << true
                                         << "U+E0020 na posição 4";
    QTest::newRow("acentos do Latin-1") << QStringLiteral("NÃO REAGENTE 1:32 µ") << true << "";
    QTest::newRow("exame que não rejeita") << QStringLiteral("ＮＥＧ") << false << "";
}

// A new result of an exam that rejects holds printable Latin-1 only,
// whatever program writes it: refused, naming the exam and the character.
void tst_SorologiaNoBanco::caractereForaDoLatin1()
{
    QFETCH(QString, resultado);
    QFETCH(bool, rejeita);
    QFETCH(QString, achado);
    const int exame = rejeita ? mExame : 8;
    const QString nome = mCon.scalar(QStringLiteral("SELECT TRIM(DESCRICAO) FROM EXAME WHERE CODIGO=?"), {exame})
                             .toString();
    QVERIFY(!nome.isEmpty());
    const bool gravou = mFerramenta.Execute(
        QStringLiteral("INSERT INTO SOROLOGIA_REAGENTE (DOACAO, EXAME, RESULTADO) VALUES (10, ?, ?)"), {exame, resultado});
    if (achado.isEmpty()) {
        QVERIFY2(gravou, qPrintable(mFerramenta.lastError()));
        QCOMPARE(mCon.scalar(QStringLiteral("SELECT RESULTADO FROM SOROLOGIA_REAGENTE WHERE DOACAO=10 AND EXAME=?"),
                             {exame}).toString(),
                 resultado);
        return;
    }
    QVERIFY(!gravou);
    QCOMPARE(ErroBanco::paraUsuario(mFerramenta.lastError()),
             QStringLiteral("O resultado do exame ") + nome
                 + QStringLiteral(" tem um caractere fora das letras, algarismos e sinais do Latin-1 (") + achado
                 + QStringLiteral("): ele se lê como outro, não como é julgado. Digite o resultado de novo."));
    QCOMPARE(mCon.scalar(QStringLiteral("SELECT COUNT(*) FROM SOROLOGIA_REAGENTE WHERE DOACAO=10")).toInt(), 0);
}

QTEST_GUILESS_MAIN(tst_SorologiaNoBanco)
#include "tst_SorologiaNoBanco.moc"
